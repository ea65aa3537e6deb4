#pragma once
// The help pages the program opens: one table for every window, dialog and
// options page that answers F1 or has a Help button. Openers take their page
// from here and nowhere else, so that the pages built in under ":/help/" can
// be checked against everything the program asks for.
#include <QString>

#include <span>

// Who opens a page.
enum class HelpFor {
    Contents,            // "Help Topics"; windows without a page of their own
    MainProperties,
    OptionsConnection,   // the options sheet's pages, in tab order
    OptionsMonitor,
    OptionsTables,
    OptionsOrders,
    OptionsExport,
    OptionsLock,
    OptionsEvents,
    TableWindow,         // by the window's table
    TableStatistics,
    ConnectDialog,
    ConnectionManager,
    OrderEntry,          // the order dialog entering a new order
    OrderChange,         // the order dialog changing an order
    AddressOrder,        // the negotiated-deal dialog
    OrderCalculator,
    Instruments,
    ChartIndicators,     // the indicators dialog of history charts
    ChartPane,           // the history chart's options sheet, by its active page
    ChartMarkers,
    ChartTimeMarkers,
    ChartTrendlines,
    ChartLegend,
    ChartSeries,
    ChartIndicator,      // an indicator's parameters, by the indicator's id
};

struct HelpTopic {
    HelpFor opener;
    const char* page;       // "page.htm" or "page.htm#anchor"
    const char* table;      // TableWindow: the table; null on the row for every other table
    int indicator;          // ChartIndicator: the indicator's id; -1 on other rows
    bool indicatorSection;  // the page lies in the indicator section ("inds/")
};

// Every row, in table order.
std::span<const HelpTopic> HelpTopics();

// The page of an opener that has one page (every opener but TableWindow and
// ChartIndicator).
QString HelpPage(HelpFor opener);
// The page of a table window: its table's row, else the row for every other
// table.
QString TableHelpPage(const QString& table);
// The row of an indicator's parameters; null for an indicator without help
// (the price series, ids the charts do not know).
const HelpTopic* IndicatorHelpTopic(int indicatorId);
// The page below the help folder, as the help window resolves it: the
// indicator section's pages carry "inds/" in front.
QString HelpTopicPath(const HelpTopic& topic);
