#pragma once
// The saved settings of a table window: its display options, table options
// and its replica's filter switches and texts, read when the window binds
// and written when it closes, under the slot's document sections. Stored
// values are untrusted: a grid-line style outside 1-4 reads as 3, a depth
// below 1 as its default, a stored font only when it is exactly one font
// record.
#include "controls/LogFont.h"
#include "tablemodel/CellColors.h"

#include <QByteArray>
#include <QFont>
#include <QString>

#include <climits>
#include <cstdint>

class CProfile;
class CTableBase;

// The registry keys of one window (see the Documents sections).
struct ViewKeys {
    QString windowRead;   // start-up section + table (+ security for order books)
    QString defaults;     // order books: start-up section + "ORDERBOOK\_Default"; others windowRead
    QString table;        // start-up section + table
    QString windowWrite;  // the slot's own section + table (+ security)
};

struct ViewOptions {
    // Display.
    int Header = 1;
    int ShowSelAlways = 0;
    int Grid = 1;
    int GridlinesStyle = 3;
    int DragGrid = 0;
    int DoubleBuffering = 1;
    COLORREF GridColor = kAutomaticColour;
    COLORREF TextColor = kAutomaticColour;
    COLORREF BkgColor = kAutomaticColour;
    int UseSystemFont = 1;
    QByteArray LF;        // the stored font record, 92 bytes or empty
    int ShowSystemMenu = 1;
    // Table.
    int TechDetail = 0;
    int Alternate = 0;
    int MaxSize = INT_MAX;
    int TurnOver = 0;
    int SpaceID = 0;
    // Bottom pane.
    QString BottomFaceName = QStringLiteral("MS Sans Serif");
    int BottomCharSet = 0;
    int BottomHeight = 0;   // tenths of a point, 0 the pane's own size; never saved
    int BottomFixedPitch = 0;
    // Export.
    int AutoExport = 0;
    int AutoExportPeriod = 60;
};

// The defaults of the display and order-book options (the defaults key).
struct ViewDefaults {
    int MaxSize = 20;
    int TechDetail = 0, TurnOver = 0, Extended = 0, ExtendedMode = 0, Extended2 = 0, AnchorSelection = 0,
        MinStepMode = 0;
    int Grid = 1, GridlinesStyle = 3, DragGrid = 0, DoubleBuffering = 1;
    COLORREF GridColor = kAutomaticColour;
    COLORREF TextColor = kAutomaticColour;
    COLORREF BkgColor = kAutomaticColour;
    int Header = 1, ShowSelAlways = 0, UseSystemFont = 1, ShowSystemMenu = 1;
};

// The tables whose rows are coloured by default.
bool ColoredRowsByDefault(const QString& table);

ViewDefaults ReadViewDefaults(const CProfile& profile, const QString& key, const QString& table);
// Reads every value of the window into the options and the replica's
// filter; `optionsMarket` is the slot's market number 5.
void ReadViewSettings(const CProfile& profile, const ViewKeys& keys, const QString& table, bool optionsMarket,
                      ViewOptions& options, CTableBase& replica);
void WriteViewSettings(CProfile& profile, const ViewKeys& keys, const QString& table, bool optionsMarket,
                       const ViewOptions& options, const CTableBase& replica);

// The text colour of automatic text on a background (0x00BBGGRR, never
// automatic): black on light backgrounds, a light grey or white on dark ones.
COLORREF AutomaticTextColour(COLORREF background);

// The volume of one trade for the bar conversion: mode 0 the quantity, 1 the
// quantity times a over b (b 0 counts as 1), 2 the value, else 0.
int64_t TradeVolumeByMode(int mode, int64_t a, int64_t b, int64_t quantity, int64_t value);
