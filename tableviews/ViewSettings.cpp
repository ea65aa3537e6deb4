/*
 * Loads the settings of one table window from the profile into its ViewOptions and its CTableBase,
 * and saves them back. ReadViewSettings first gathers defaults through ReadViewDefaults, then
 * reads the window's own values; a missing one takes a fixed value, a default or what the replica
 * already holds, so the replica must carry its initial values before the call. The filter switches
 * run through lists of key name and member pointer shared by reading and writing, which keeps both
 * sides on the same keys. Two independent calculations stand at the end: a text colour for a
 * background and the volume of a trade.
 */
#include "tableviews/ViewSettings.h"

#include "platform/Profile.h"
#include "tablemodel/TableBase.h"

#include <initializer_list>

namespace {

bool IsOrderbook(const QString& table)
{
    return table == QLatin1String("ORDERBOOK");
}

bool OneOf(const QString& table, std::initializer_list<const char*> names)
{
    // An exact, case-sensitive comparison, so table names must arrive in capitals as listed.
    for (const char* n : names)
        if (table == QLatin1String(n))
            return true;
    return false;
}

// One integer switch of the replica's filter with its read default.
struct Switch {
    const char* name;
    // A pointer to member, applied with r.*s.member, lets one list entry serve both the read and
    // the write of that field.
    int CTableBase::*member;
    int fallback;   // -1: the replica's current value
};

// The table-specific groups, in their saved order.
std::vector<Switch> TableSwitches(const QString& table)
{
    // Stays empty for a table without a group of its own, and the loops over it then do nothing.
    std::vector<Switch> s;
    if (OneOf(table, {"ORDERS", "STOPORDERS", "TRADES"})) {
        // Everything is shown until the user narrows it, except that the two switches with default
        // 0, FilterPrevious and FilterMyTrades, start off.
        s = {{"FilterActive", &CTableBase::FilterActive, 1},       {"FilterPartial", &CTableBase::FilterPartial, 1},
             {"FilterExecuted", &CTableBase::FilterExecuted, 1},   {"FilterInactive", &CTableBase::FilterInactive, 1},
             {"FilterStopLoss", &CTableBase::FilterStopLoss, 1},   {"FilterTakeProfit", &CTableBase::FilterTakeProfit, 1},
             {"FilterActivated", &CTableBase::FilterActivated, 1}, {"FilterRemoved", &CTableBase::FilterRemoved, 1},
             {"FilterCleared", &CTableBase::FilterCleared, 1},     {"FilterDenied", &CTableBase::FilterDenied, 1},
             {"FilterExpired", &CTableBase::FilterExpired, 1},     {"FilterFailed", &CTableBase::FilterFailed, 1},
             {"FilterUnconfirmed", &CTableBase::FilterUnconfirmed, 1},
             {"FilterPrevious", &CTableBase::FilterPrevious, 0},   {"FilterBuy", &CTableBase::FilterBuy, 1},
             {"FilterSell", &CTableBase::FilterSell, 1},           {"FilterIn", &CTableBase::FilterIn, 1},
             {"FilterOut", &CTableBase::FilterOut, 1},             {"FilterLocal", &CTableBase::FilterLocal, 1},
             {"FilterMyTrades", &CTableBase::FilterMyTrades, 0}};
    } else if (table == QLatin1String("ALL_TRADES")) {
        s = {{"FilterPrevious", &CTableBase::FilterPrevious, 0}, {"FilterMyTrades", &CTableBase::FilterMyTrades, 0}};
    } else if (table == QLatin1String("CROSSRATES")) {
        // With -1 a key that was never saved leaves the replica's switch as it stands, so the
        // starting choice is the replica's and not fixed here.
        s = {{"FilterUSD", &CTableBase::FilterUSD, -1}, {"FilterEUR", &CTableBase::FilterEUR, -1},
             {"FilterGBP", &CTableBase::FilterGBP, -1}, {"FilterCHF", &CTableBase::FilterCHF, -1},
             {"FilterJPY", &CTableBase::FilterJPY, -1}, {"FilterCNY", &CTableBase::FilterCNY, -1},
             {"FilterHKD", &CTableBase::FilterHKD, -1}, {"FilterTRY", &CTableBase::FilterTRY, -1},
             {"FilterUAH", &CTableBase::FilterUAH, -1}, {"FilterBYN", &CTableBase::FilterBYN, -1},
             {"FilterKZT", &CTableBase::FilterKZT, -1}, {"FilterGLD", &CTableBase::FilterGLD, -1},
             {"FilterSLV", &CTableBase::FilterSLV, -1}, {"FilterTOD", &CTableBase::FilterTOD, -1},
             {"FilterTOM", &CTableBase::FilterTOM, -1}};
    } else if (table == QLatin1String("SECURITIES")) {
        // The same two members as for CROSSRATES, but here a missing key turns them on whatever
        // the replica held.
        s = {{"FilterTOD", &CTableBase::FilterTOD, 1}, {"FilterTOM", &CTableBase::FilterTOM, 1}};
    } else if (table == QLatin1String("ASSETS")) {
        s = {{"FilterBonds", &CTableBase::FilterBonds, -1},
             {"FilterCurrency", &CTableBase::FilterCurrency, -1},
             {"FilterShares", &CTableBase::FilterShares, -1}};
    } else if (table == QLatin1String("IND_RISK_RATES")) {
        // FilterFutures is also among the common switches, which are read first with default 1.
        // Its -1 here therefore falls back to the value just read, and a missing key ends as 1.
        s = {{"FilterShares", &CTableBase::FilterShares, -1},
             {"FilterFutures", &CTableBase::FilterFutures, -1},
             {"FilterCurrency", &CTableBase::FilterCurrency, 1}};
    }
    return s;
}

// The switches every table keeps, in their saved order (Extended and its
// kin come after, with the order-book defaults).
const Switch kCommonSwitches[] = {
    {"FilterChecked", &CTableBase::FilterChecked, 0}, {"FilterHot", &CTableBase::FilterHot, 0},
    {"FilterNonZero", &CTableBase::FilterNonZero, 0}, {"FilterBid", &CTableBase::FilterBid, 0},
    {"FilterOffer", &CTableBase::FilterOffer, 0},     {"FilterFutures", &CTableBase::FilterFutures, 1},
    {"FilterOptions", &CTableBase::FilterOptions, 1}, {"FilterStandard", &CTableBase::FilterStandard, 1},
    {"FilterMainSpot", &CTableBase::FilterMainSpot, 0}, {"ShowAll", &CTableBase::ShowAll, 0},
    {"FindNewRow", &CTableBase::FindNewRow, 0},
};

bool HasTimeFlags(const QString& table)
{
    // Asked by both the read and the write, so the two time keys exist only for tables that read
    // them back.
    return OneOf(table, {"ORDERS", "STOPORDERS", "TRADES", "ALL_TRADES", "RISK_RATES"});
}

int ReadInt(const CProfile& p, const QString& key, const char* name, int fallback)
{
    return p.GetProfileInt(key, QString::fromLatin1(name), fallback);
}

COLORREF ReadColour(const CProfile& p, const QString& key, const char* name, COLORREF fallback)
{
    // The profile holds integers, so a colour passes through int and back; the cast keeps its
    // bits, also for a value that turns negative as an int.
    return COLORREF(p.GetProfileInt(key, QString::fromLatin1(name), int(fallback)));
}

int CheckedGridStyle(int style)
{
    return style >= 1 && style <= 4 ? style : 3;
}

} // namespace

bool ColoredRowsByDefault(const QString& table)
{
    return OneOf(table, {"SECURITIES", "CROSSRATES", "POSITIONS", "CLR_POSITIONS", "RISK_RATES", "IND_RISK_RATES",
                         "RISK_INFO", "ASSETS", "ORDERBOOK", "INDEXES", "BCMESSAGES"});
}

ViewDefaults ReadViewDefaults(const CProfile& p, const QString& key, const QString& table)
{
    ViewDefaults d;
    const SystemColours& system = GetSystemColours();
    d.MaxSize = ReadInt(p, key, "MaxSize", 20);
    // A stored depth of 0 or below would leave no rows to show, so 20 replaces it: -5 becomes 20,
    // while 1 stays.
    if (d.MaxSize < 1)
        d.MaxSize = 20;
    d.TechDetail = ReadInt(p, key, "TechDetail", 0);
    d.TurnOver = ReadInt(p, key, "TurnOver", 0);
    d.Extended = ReadInt(p, key, "Extended", 0);
    d.ExtendedMode = ReadInt(p, key, "ExtendedMode", 0);
    d.Extended2 = ReadInt(p, key, "Extended2", 0);
    d.AnchorSelection = ReadInt(p, key, "AnchorSelection", 0);
    d.MinStepMode = ReadInt(p, key, "MinStepMode", 0);
    d.Grid = ReadInt(p, key, "Grid", 1);
    d.GridlinesStyle = CheckedGridStyle(ReadInt(p, key, "GridlinesStyle", 3));
    d.DragGrid = ReadInt(p, key, "DragGrid", 0);
    d.DoubleBuffering = ReadInt(p, key, "DoubleBuffering", 1);
    d.GridColor = ReadColour(p, key, "GridColor", kAutomaticColour);
    // Text and background default to the system's current colours, not to the automatic value the
    // struct starts with; only the grid colour stays automatic.
    d.TextColor = ReadColour(p, key, "TextColor", system.windowText);
    d.BkgColor = ReadColour(p, key, "BkgColor", system.window);
    d.Header = ReadInt(p, key, "Header", 1);
    d.ShowSelAlways = ReadInt(p, key, "ShowSelAlways", 0);
    d.UseSystemFont = ReadInt(p, key, "UseSystemFont", 1);
    d.ShowSystemMenu = ReadInt(p, key, "ShowSystemMenu", IsOrderbook(table) ? 0 : 1);
    return d;
}

void ReadViewSettings(const CProfile& p, const ViewKeys& keys, const QString& table, bool optionsMarket,
                      ViewOptions& o, CTableBase& r)
{
    const bool book = IsOrderbook(table);
    // Read before the window's own values, since it supplies their fallbacks. For tables other
    // than order books the defaults key is the window's own key, so the display fallbacks simply
    // repeat the window's stored values.
    const ViewDefaults d = ReadViewDefaults(p, keys.defaults, table);
    const QString& k = keys.windowRead;

    o.TechDetail = ReadInt(p, k, "TechDetail", book ? d.TechDetail : 0);
    if (book) {
        r.FindBestBuy = ReadInt(p, k, "FindBestBuy", 0);
        r.FindBestSell = ReadInt(p, k, "FindBestSell", 0);
        r.AnchorSelection = ReadInt(p, k, "AnchorSelection", d.AnchorSelection);
        r.MinStepMode = ReadInt(p, k, "MinStepMode", d.MinStepMode);
    }
    // Outside the options market the value is forced to 0 and a stored one is ignored.
    o.Alternate = optionsMarket ? ReadInt(p, k, "Alternate", 0) : 0;
    o.MaxSize = ReadInt(p, k, "MaxSize", book ? d.MaxSize : INT_MAX);
    // Checked again because the window's own value can be bad even when the default is good. With
    // a default of 50, a stored 0 gives 50 in an order book and no limit elsewhere.
    if (o.MaxSize < 1)
        o.MaxSize = book ? d.MaxSize : INT_MAX;
    o.TurnOver = ReadInt(p, k, "TurnOver", book ? d.TurnOver : 0);
    // 31 characters is what a Windows font record holds beside its terminator; OnSetBottomFont
    // cuts the name to the same length.
    o.BottomFaceName = p.GetProfileString(k, QStringLiteral("BottomFaceName"), QStringLiteral("MS Sans Serif")).left(31);
    // Only the low byte counts, as a character set is one byte: a stored 460 reads as 204.
    o.BottomCharSet = ReadInt(p, k, "BottomCharSet", 0) & 0xFF;
    r.FilterBoardID = p.GetProfileString(k, QStringLiteral("FilterBoardID"), QString());
    r.FilterBoardsWc = ReadInt(p, k, "FilterBoardsWc", 1);
    r.FilterSecCode = p.GetProfileString(k, QStringLiteral("FilterSecCode"), QString());
    r.FilterSecsWc = ReadInt(p, k, "FilterSecsWc", 1);
    // Must run before the table's own group, whose fallback can be a value set here.
    for (const Switch& s : kCommonSwitches)
        r.*s.member = ReadInt(p, k, s.name, s.fallback);
    r.Extended = ReadInt(p, k, "Extended", book ? d.Extended : 0);
    r.ExtendedMode = ReadInt(p, k, "ExtendedMode", book ? d.ExtendedMode : 0);
    r.Extended2 = ReadInt(p, k, "Extended2", book ? d.Extended2 : 0);
    // A negative fallback passes the member's current value as the default, so a missing key
    // changes nothing.
    for (const Switch& s : TableSwitches(table))
        r.*s.member = ReadInt(p, k, s.name, s.fallback < 0 ? r.*s.member : s.fallback);
    if (HasTimeFlags(table)) {
        const bool risk = table == QLatin1String("RISK_RATES");
        // Compared with 0 before the narrowing, so a stored 256 becomes 1; a bare cast to uint8_t
        // would make it 0. RISK_RATES has fixed defaults, while the other tables keep the
        // replica's flags.
        r.ShowMicroseconds = uint8_t(ReadInt(p, k, "ShowMicroseconds", risk ? 0 : r.ShowMicroseconds) != 0);
        r.ShowDate = uint8_t(ReadInt(p, k, "ShowDate", risk ? 1 : r.ShowDate) != 0);
    }
    if (table == QLatin1String("POSITIONS"))
        r.CurrCode = p.GetProfileString(k, QStringLiteral("CurrCode"), r.CurrCode);
    o.Header = ReadInt(p, k, "Header", d.Header);
    o.ShowSelAlways = ReadInt(p, k, "ShowSelAlways", d.ShowSelAlways);

    // Taken from the table's key rather than the window's, so order books of different securities
    // share one export setting.
    o.AutoExport = ReadInt(p, keys.table, "AutoExport", 0);
    o.AutoExportPeriod = ReadInt(p, keys.table, "AutoExportPeriod", 60);

    o.Grid = ReadInt(p, k, "Grid", d.Grid);
    // A bad style gives 3, not the default's style: with a default of 2, a stored 7 still reads as
    // 3.
    o.GridlinesStyle = CheckedGridStyle(ReadInt(p, k, "GridlinesStyle", d.GridlinesStyle));
    o.DragGrid = ReadInt(p, k, "DragGrid", d.DragGrid);
    r.ColoredRows = ReadInt(p, k, "ColoredRows", ColoredRowsByDefault(table) ? 1 : 0);
    r.FastRedraw = ReadInt(p, k, "FastRedraw", 1);
    o.DoubleBuffering = ReadInt(p, k, "DoubleBuffering", d.DoubleBuffering);
    o.GridColor = ReadColour(p, k, "GridColor", d.GridColor);
    o.TextColor = ReadColour(p, k, "TextColor", d.TextColor);
    o.BkgColor = ReadColour(p, k, "BkgColor", d.BkgColor);

    o.BottomFixedPitch = ReadInt(p, keys.table, "BottomFixedPitch", 0);

    o.UseSystemFont = ReadInt(p, k, "UseSystemFont", d.UseSystemFont);
    QByteArray lf;
    // A record of any other length is dropped whole, leaving LF empty, which WriteViewSettings in
    // turn does not save.
    o.LF = p.GetProfileBinary(k, QStringLiteral("LF"), lf) && lf.size() == kLogFontSize ? lf : QByteArray();
    o.ShowSystemMenu = ReadInt(p, k, "ShowSystemMenu", d.ShowSystemMenu);
}

void WriteViewSettings(CProfile& p, const ViewKeys& keys, const QString& table, bool optionsMarket,
                       const ViewOptions& o, const CTableBase& r)
{
    // Writing goes to the slot's own section, which can differ from the start-up section that was
    // read.
    const QString& k = keys.windowWrite;
    auto write = [&](const char* name, int value) { p.WriteProfileInt(k, QString::fromLatin1(name), value); };
    if (IsOrderbook(table)) {
        write("FindBestBuy", r.FindBestBuy);
        write("FindBestSell", r.FindBestSell);
        write("AnchorSelection", r.AnchorSelection);
        write("MinStepMode", r.MinStepMode);
    }
    write("TechDetail", o.TechDetail);
    write("SpaceID", o.SpaceID);
    // Elsewhere Alternate was forced to 0 on reading, so writing it would overwrite a stored
    // choice.
    if (optionsMarket)
        write("Alternate", o.Alternate);
    write("MaxSize", o.MaxSize);
    write("TurnOver", o.TurnOver);
    p.WriteProfileString(k, QStringLiteral("FilterBoardID"), r.FilterBoardID);
    write("FilterBoardsWc", r.FilterBoardsWc);
    p.WriteProfileString(k, QStringLiteral("FilterSecCode"), r.FilterSecCode);
    write("FilterSecsWc", r.FilterSecsWc);
    for (const Switch& s : kCommonSwitches)
        write(s.name, r.*s.member);
    write("Extended", r.Extended);
    write("ExtendedMode", r.ExtendedMode);
    write("Extended2", r.Extended2);
    write("Header", o.Header);
    write("ShowSelAlways", o.ShowSelAlways);
    write("Grid", o.Grid);
    write("GridlinesStyle", o.GridlinesStyle);
    write("DragGrid", o.DragGrid);
    write("ColoredRows", r.ColoredRows);
    write("FastRedraw", r.FastRedraw);
    write("DoubleBuffering", o.DoubleBuffering);
    write("GridColor", int(o.GridColor));
    write("TextColor", int(o.TextColor));
    write("BkgColor", int(o.BkgColor));
    // Without a full record nothing is written, and one already stored under the key stays.
    if (o.LF.size() == kLogFontSize)
        p.WriteProfileBinary(k, QStringLiteral("LF"), o.LF);
    write("UseSystemFont", o.UseSystemFont);
    write("ShowSystemMenu", o.ShowSystemMenu);
    if (table == QLatin1String("NEWS"))
        write("BottomFixedPitch", o.BottomFixedPitch);
    // For IND_RISK_RATES this writes FilterFutures a second time, with the same value.
    for (const Switch& s : TableSwitches(table))
        write(s.name, r.*s.member);
    if (HasTimeFlags(table)) {
        write("ShowMicroseconds", r.ShowMicroseconds);
        write("ShowDate", r.ShowDate);
    }
    if (table == QLatin1String("POSITIONS"))
        p.WriteProfileString(k, QStringLiteral("CurrCode"), r.CurrCode);
}

COLORREF AutomaticTextColour(COLORREF background)
{
    // Green weighs three parts of five, and the result stays within 0 to 255. Pure green gives 765
    // / 5 = 153 and so black text; pure blue gives 255 / 5 = 51 and so light text.
    const int brightness = (GetRValue(background) + 3 * GetGValue(background) + GetBValue(background)) / 5;
    if (brightness >= 128)
        return RGB(0, 0, 0);
    // Adding 144 keeps the grey well apart from the background: black gives 144, and 51 gives 195.
    // From 112 on the sum would pass 255, the most a colour byte holds, so white is used; 111
    // gives exactly 255.
    const int c = brightness >= 112 ? 255 : brightness + 144;
    return RGB(c, c, c);
}

int64_t TradeVolumeByMode(int mode, int64_t a, int64_t b, int64_t quantity, int64_t value)
{
    // Mode 1 multiplies before the integer division, so the fraction is lost only once: 7 with a =
    // 10 and b = 4 gives 70 / 4 = 17, where dividing first would give 10.
    switch (mode) {
    case 0:
        return quantity;
    case 1:
        // A lot divider of 0 would divide by zero: it counts as 1.
        return quantity * a / (b == 0 ? 1 : b);
    case 2:
        return value;
    default:
        return 0;
    }
}
