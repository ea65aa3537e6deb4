/*
 * Finds the help page of a window, dialog, table or chart indicator by scanning one constant table
 * from top to bottom. The small row builders fill the columns that a kind of row does not use, so
 * the lookups can rely on the null table and the indicator -1. HelpPage, TableHelpPage and
 * IndicatorHelpTopic search the same rows by opener, table name and indicator id, and
 * HelpTopicPath turns a found row into a path below the help folder. The rows are compile-time
 * constants, so pointers and spans into them stay valid for the whole run.
 */
#include "resources/HelpTopics.h"

namespace {

using H = HelpFor;

constexpr HelpTopic Page(HelpFor opener, const char* page)
{
    return {opener, page, nullptr, -1, false};
}

// A null table name makes this the fallback row, which TableHelpPage uses when no named row
// matches.
constexpr HelpTopic Table(const char* table, const char* page)
{
    return {HelpFor::TableWindow, page, table, -1, false};
}

// An indicator whose page lies in the indicator section.
constexpr HelpTopic Indicator(int id, const char* page)
{
    // The final true makes HelpTopicPath add the folder, so page names here are written without
    // it.
    return {HelpFor::ChartIndicator, page, nullptr, id, true};
}

// An indicator that the chart's main page describes.
constexpr HelpTopic MainPageIndicator(int id)
{
    return {HelpFor::ChartIndicator, "graf118main.htm", nullptr, id, false};
}

// For an opener, a table name or an indicator id the first matching row wins, so a second one
// further down is not reached. Text must be Latin-1, because the lookups convert it with
// fromLatin1.
constexpr HelpTopic kTopics[] = {
    Page(H::Contents, "mainL.htm"),
    Page(H::MainProperties, "main_props.htm"),
    Page(H::OptionsConnection, "nastr.htm#con"),
    Page(H::OptionsMonitor, "nastr.htm#disp"),
    Page(H::OptionsTables, "nastr.htm#tabl"),
    Page(H::OptionsOrders, "nastr.htm#word"),
    Page(H::OptionsExport, "nastr.htm#exl"),
    Page(H::OptionsLock, "nastr.htm#bloc"),
    Page(H::OptionsEvents, "nastr.htm#events"),

    Table("BOARDS", "wrez.htm"),
    Table("SECURITIES", "wfin.htm"),
    Table("LIQUID_SECURITIES", "liquid_securities.htm"),
    Table("ORDERBOOK", "wkot.htm"),
    Table("ORDERS", "word.htm"),
    Table("NEGDEALS", "wneg.htm"),
    Table("STOPORDERS", "wstord.htm"),
    Table("TRADES", "wtrd.htm"),
    Table("ALL_TRADES", "watrd.htm"),
    Table("POSITIONS", "wmon.htm"),
    Table("RISK_INFO", "risk_info.htm"),
    Table("FIRM_HOLDING_TOTAL", "wstk.htm"),
    Table("BCMESSAGES", "wmes.htm"),
    Table("INDEXES", "wind.htm"),
    Table("NEWS", "wnew.htm"),
    Table("RATING", "wrat.htm"),
    Table("PLOT", "graf118main.htm"),
    Table("CHART", "graf118main.htm"),
    Table(nullptr, "main.htm"),

    Page(H::TableStatistics, "wtables.htm"),
    Page(H::ConnectDialog, "ustL.htm#connect"),
    Page(H::ConnectionManager, "wcon.htm"),
    Page(H::OrderEntry, "word.htm#vvod"),
    Page(H::OrderChange, "word.htm#chng"),
    Page(H::AddressOrder, "wstord.htm#vvod"),
    Page(H::OrderCalculator, "word.htm#calc"),
    Page(H::Instruments, "wupr.htm"),
    Page(H::ChartIndicators, "graf118-ind.htm#inds"),

    Page(H::ChartPane, "graf118nastr.htm#ustpr"),
    Page(H::ChartMarkers, "graf118nastr.htm#gorm"),
    Page(H::ChartTimeMarkers, "graf118nastr.htm#verm"),
    Page(H::ChartTrendlines, "graf118nastr.htm#tren"),
    Page(H::ChartLegend, "graf118nastr.htm#prregin"),
    Page(H::ChartSeries, "graf118-ind.htm#prin"),

    Indicator(1, "vol.htm"),
    Indicator(2, "ma.htm"),
    Indicator(3, "macd.htm"),
    Indicator(4, "stoch.htm"),
    Indicator(5, "rsi.htm"),
    Indicator(6, "ad.htm"),
    Indicator(7, "cad.htm"),
    Indicator(8, "mom.htm"),
    MainPageIndicator(9),   // Volume Oscillator
    Indicator(10, "obv.htm"),
    Indicator(11, "nvi.htm"),
    Indicator(12, "pvi.htm"),
    Indicator(13, "dm.htm"),   // +DI, -DI, DX, ADX and ADXR share one page
    Indicator(14, "dm.htm"),
    Indicator(15, "dm.htm"),
    Indicator(16, "dm.htm"),
    Indicator(17, "dm.htm"),
    Indicator(18, "cci.htm"),
    Indicator(19, "mfi.htm"),
    Indicator(20, "roc.htm"),
    Indicator(21, "bb.htm"),
    Indicator(22, "lri.htm"),
    Indicator(23, "tsf.htm"),
    Indicator(24, "atr.htm"),
    Indicator(25, "trix.htm"),
    Indicator(26, "fo.htm"),
    Indicator(27, "lrs.htm"),
    MainPageIndicator(28),  // Ultimate Oscillator
    Indicator(29, "aroon.htm"),
    MainPageIndicator(30),  // Vertical Horizontal Filter
    Indicator(31, "pc.htm"),
    Indicator(32, "po.htm"),
    Indicator(33, "ama.htm"),
    Indicator(34, "sar.htm"),
    Indicator(35, "qstk.htm"),
    Indicator(36, "cmo.htm"),
    MainPageIndicator(37),  // Williams' Accumulation/Distribution
    Indicator(38, "efi.htm"),
    Indicator(39, "kc.htm"),
    MainPageIndicator(40),  // Williams' %R
    Indicator(41, "smi.htm"),
    Indicator(91, "ikh.htm"),
};

} // namespace

std::span<const HelpTopic> HelpTopics()
{
    return kTopics;
}

// Suits openers with a single row. For TableWindow it would stop at the first such row and give
// "wrez.htm" whatever the table, which is why tables and indicators have lookups of their own.
QString HelpPage(HelpFor opener)
{
    for (const HelpTopic& topic : kTopics)
        if (topic.opener == opener)
            return QString::fromLatin1(topic.page);
    return QString();
}

QString TableHelpPage(const QString& table)
{
    const HelpTopic* other = nullptr;
    for (const HelpTopic& topic : kTopics) {
        if (topic.opener != HelpFor::TableWindow)
            continue;
        // The fallback row is only remembered, not returned, so a named row wins even when it
        // stands below it. "TRADES" gives "wtrd.htm"; a name without a row gives "main.htm". The
        // comparison is case-sensitive.
        if (!topic.table)
            other = &topic;
        else if (table == QLatin1String(topic.table))
            return QString::fromLatin1(topic.page);
    }
    return other ? QString::fromLatin1(other->page) : QString();
}

// The result points into the static table and must not be freed. Ids 42 to 90 have no row and give
// null; so does -1, because the opener is tested as well as the id.
const HelpTopic* IndicatorHelpTopic(int indicatorId)
{
    for (const HelpTopic& topic : kTopics)
        if (topic.opener == HelpFor::ChartIndicator && topic.indicator == indicatorId)
            return &topic;
    return nullptr;
}

QString HelpTopicPath(const HelpTopic& topic)
{
    const QString page = QString::fromLatin1(topic.page);
    // Id 3 becomes "inds/macd.htm", while id 9, described on the chart's main page, stays
    // "graf118main.htm".
    return topic.indicatorSection ? QStringLiteral("inds/") + page : page;
}
