/*
 * Keeps the on/off filters of table windows in one static table, which pairs each command id with
 * an int field of CTableBase, the work that follows a flip and the rule for enabling it. A static
 * initializer at the end registers callbacks for running, state and greying reason, and a creator
 * for each popup. A command goes from its id through FindSwitch to the field in the view's
 * replica, flips it and then re-filters or requests the table as its Run value says. The flags
 * live in the replica, so without one nothing is flipped and the switches are greyed.
 */
#include "tableviews/FilterCommands.h"

#include "core/iface/MicexCodes.h"
#include "tablemodel/TableBase.h"
#include "tableviews/FilterSelectors.h"
#include "tableviews/MteView.h"
#include "tableviews/ViewCommands.h"
#include "tableviews/ViewContextMenu.h"

#include <QApplication>
#include <QMenu>

#include <initializer_list>
#include <vector>

namespace {

// What a switch command does after the flip.
enum class Run {
    Toggle,       // wait cursor, re-filter, title, bottom pane
    ToggleCodes,  // the same, the security-code list rebuilt first for the tables named
    Short,        // re-filter and title only
    NoFilter,     // as Toggle without the wait cursor
    NewRow,       // the flip only
    Connection,   // the flip, then the table is requested anew
};

// Who may use a switch.
enum class Rule {
    Filter,     // bound and No Filter off
    Always,     // enabled whenever the table is there
    Settlement, // as Filter, and only CROSSRATES or a slot of the currency market
    Bound,      // bound
};

struct Switch {
    int id;
    // A pointer to member, so one static table serves all replicas: `table->*field` picks the int
    // inside the table at hand. The fields must therefore stay plain ints of CTableBase itself.
    int CTableBase::*field;
    Run run;
    Rule rule;
    // ToggleCodes: the table codes whose security-code list depends on it;
    // empty for every table.
    std::vector<int> codes;
};

constexpr int kSec = TableCode::SECURITIES;
constexpr int kCross = TableCode::CROSSRATES;
constexpr int kAssets = TableCode::ASSETS;
constexpr int kIndRisk = TableCode::IND_RISK_RATES;

// The vector is built on the first call, so it is ready even when another static initializer asks
// for it. It never changes afterwards, which keeps the pointers handed out by FindSwitch good.
const std::vector<Switch>& Switches()
{
    using T = CTableBase;
    // The last column counts only with ToggleCodes, where an empty list means every table: 34110
    // rebuilds the security list in any window. 34073 names kSec alone, so in a window with
    // another table code it re-filters without a rebuild. With the other Run values the list is
    // not read.
    static const std::vector<Switch> all = {
        {34023, &T::ShowAll, Run::NoFilter, Rule::Always, {}},
        {34024, &T::FindNewRow, Run::NewRow, Rule::Always, {}},
        {34021, &T::FilterChecked, Run::Toggle, Rule::Filter, {}},
        {34310, &T::FilterHot, Run::Toggle, Rule::Filter, {}},
        {34036, &T::FilterNonZero, Run::ToggleCodes, Rule::Filter, {kSec, kCross}},
        {34073, &T::FilterBid, Run::ToggleCodes, Rule::Filter, {kSec}},
        {34074, &T::FilterOffer, Run::ToggleCodes, Rule::Filter, {kSec}},
        {34110, &T::FilterFutures, Run::ToggleCodes, Rule::Filter, {}},
        {34111, &T::FilterOptions, Run::ToggleCodes, Rule::Filter, {}},
        {34112, &T::FilterStandard, Run::ToggleCodes, Rule::Filter, {}},
        {34115, &T::FilterMainSpot, Run::ToggleCodes, Rule::Filter, {}},
        {34245, &T::FilterUSD, Run::ToggleCodes, Rule::Filter, {kCross}},
        {34246, &T::FilterEUR, Run::ToggleCodes, Rule::Filter, {kCross}},
        {34247, &T::FilterGBP, Run::ToggleCodes, Rule::Filter, {kCross}},
        {34248, &T::FilterCHF, Run::ToggleCodes, Rule::Filter, {kCross}},
        {34249, &T::FilterJPY, Run::ToggleCodes, Rule::Filter, {kCross}},
        {34250, &T::FilterCNY, Run::ToggleCodes, Rule::Filter, {kCross}},
        {34251, &T::FilterHKD, Run::ToggleCodes, Rule::Filter, {kCross}},
        {34252, &T::FilterTRY, Run::ToggleCodes, Rule::Filter, {kCross}},
        {34253, &T::FilterUAH, Run::ToggleCodes, Rule::Filter, {kCross}},
        {34254, &T::FilterBYN, Run::ToggleCodes, Rule::Filter, {kCross}},
        {34255, &T::FilterKZT, Run::ToggleCodes, Rule::Filter, {kCross}},
        {34256, &T::FilterGLD, Run::ToggleCodes, Rule::Filter, {kCross}},
        {34257, &T::FilterSLV, Run::ToggleCodes, Rule::Filter, {kCross}},
        {34270, &T::FilterTOD, Run::ToggleCodes, Rule::Settlement, {kSec, kCross}},
        {34271, &T::FilterTOM, Run::ToggleCodes, Rule::Settlement, {kSec, kCross}},
        {34301, &T::FilterBonds, Run::ToggleCodes, Rule::Filter, {kAssets}},
        {34302, &T::FilterCurrency, Run::ToggleCodes, Rule::Filter, {kAssets, kIndRisk}},
        {34303, &T::FilterShares, Run::ToggleCodes, Rule::Filter, {kAssets, kIndRisk}},
        {34017, &T::FilterActive, Run::Toggle, Rule::Filter, {}},
        {34018, &T::FilterPartial, Run::Toggle, Rule::Filter, {}},
        {34019, &T::FilterExecuted, Run::Toggle, Rule::Filter, {}},
        {34020, &T::FilterRemoved, Run::Toggle, Rule::Filter, {}},
        {34048, &T::FilterCleared, Run::Toggle, Rule::Filter, {}},
        {34049, &T::FilterUnconfirmed, Run::Toggle, Rule::Filter, {}},
        {34050, &T::FilterDenied, Run::Toggle, Rule::Filter, {}},
        {34051, &T::FilterFailed, Run::Toggle, Rule::Filter, {}},
        {34064, &T::FilterExpired, Run::Toggle, Rule::Filter, {}},
        {34044, &T::FilterInactive, Run::Toggle, Rule::Filter, {}},
        {34046, &T::FilterStopLoss, Run::Toggle, Rule::Filter, {}},
        {34047, &T::FilterTakeProfit, Run::Toggle, Rule::Filter, {}},
        {34043, &T::FilterActivated, Run::Toggle, Rule::Filter, {}},
        {34079, &T::FilterPrevious, Run::Toggle, Rule::Filter, {}},
        {34015, &T::FilterBuy, Run::Toggle, Rule::Filter, {}},
        {34016, &T::FilterSell, Run::Toggle, Rule::Filter, {}},
        {34052, &T::FilterIn, Run::Toggle, Rule::Filter, {}},
        {34053, &T::FilterOut, Run::Toggle, Rule::Filter, {}},
        {34054, &T::FilterLocal, Run::Toggle, Rule::Filter, {}},
        {34059, &T::FilterMyTrades, Run::Toggle, Rule::Filter, {}},
        {34055, &T::FilterPlain, Run::Short, Rule::Filter, {}},
        {34028, &T::FilterEnableSubRef, Run::Short, Rule::Filter, {}},
        {34029, &T::FilterDirectAccess, Run::Short, Rule::Filter, {}},
        {34030, &T::FilterRemoteAdmin, Run::Short, Rule::Filter, {}},
        {34032, &T::FilterDisabled, Run::Short, Rule::Filter, {}},
        {34033, &T::FilterViewOnly, Run::Short, Rule::Filter, {}},
        {34037, &T::FilterFirmAdmin, Run::Short, Rule::Filter, {}},
        {34067, &T::FilterMT, Run::Short, Rule::Filter, {}},
        {34056, &T::FilterML, Run::Short, Rule::Filter, {}},
        {34306, &T::FilterMX, Run::Short, Rule::Filter, {}},
        {34068, &T::FilterControlAccount, Run::Short, Rule::Filter, {}},
        {34069, &T::FilterKeyActive, Run::Short, Rule::Filter, {}},
        {34070, &T::FilterKeyCompromised, Run::Short, Rule::Filter, {}},
        {34072, &T::FilterKeyExpired, Run::Short, Rule::Filter, {}},
        {34071, &T::FilterKeySuspended, Run::Short, Rule::Filter, {}},
        {34127, &T::FilterNormal, Run::Short, Rule::Filter, {}},
        {34128, &T::FilterRestriction, Run::Short, Rule::Filter, {}},
        {34129, &T::FilterMarginCall, Run::Short, Rule::Filter, {}},
        {34130, &T::FilterEnforcedClosure, Run::Short, Rule::Filter, {}},
        {34126, &T::FilterUndefined, Run::Short, Rule::Filter, {}},
        {34125, &T::FilterNone, Run::Short, Rule::Filter, {}},
        {59636, &T::ShowConnections, Run::Connection, Rule::Bound, {}},
        {59637, &T::ShowDeadConnections, Run::Connection, Rule::Bound, {}},
        {59638, &T::ShowSuspendedConnections, Run::Connection, Rule::Bound, {}},
    };
    return all;
}

// A linear search in which the first match wins, so an id must stand in the table once. Callers
// have to handle null, which means that the id is no switch.
const Switch* FindSwitch(int id)
{
    for (const Switch& s : Switches())
        if (s.id == id)
            return &s;
    return nullptr;
}

// Called for ToggleCodes switches only. For 34302 with {kAssets, kIndRisk} it is true in those two
// tables and false in SECURITIES; for 34111 with no codes it is true everywhere.
bool CodesApply(const Switch& s, int tableCode)
{
    if (s.codes.empty())
        return true;
    for (int code : s.codes)
        if (code == tableCode)
            return true;
    return false;
}

// Re-filters the list from scratch and shows the new count.
void Refilter(CMteView& view, bool bottomPane)
{
    // The rows are filtered before the title and the bottom pane are updated, so that both are
    // made from the new set of rows and not from the one before the flip.
    if (CTableBase* table = view.Replica())
        table->RefreshView(true, true);
    view.UpdateTitle();
    if (bottomPane)
        view.UpdateBottomPane();
}

// Qt stacks override cursors, so each set needs exactly one restore. The destructor gives it on
// every way out of the scope, and copying is forbidden because a copy would restore a second time.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The popups of the context menus, one per table.
const FilterMenuItem kSep{0, nullptr};
const FilterMenuItem kNoFilter{34023, "No Filter"};
const FilterMenuItem kFutures{34110, "Futures"}, kOptions{34111, "Options"}, kT4{34112, "T+4"},
    kMainSpot{34115, "Main Spot"};
const FilterMenuItem kBuy{34015, "Buy"}, kSell{34016, "Sell"}, kPrevious{34079, "Previous"};
const FilterMenuItem kChecked{34021, "Checked"}, kRemoved{34020, "Removed"}, kActive{34017, "Active"},
    kExecuted{34019, "Executed"};
const FilterMenuItem kCleared{34048, "Cleared"}, kUnconfirmed{34049, "Unconfirmed"}, kDenied{34050, "Denied"},
    kFailed{34051, "Failed"};
// One id may carry different texts: 34036 reads "Trades Number > 0" here but "Non-Zero" in the
// HOLDING popup, which writes its item out for that reason. The same holds for 34050, "Denied"
// here above and "Rejected" in STOPORDERS.
const FilterMenuItem kNonZero{34036, "Trades Number > 0"}, kBid{34073, "Bid > 0"}, kOffer{34074, "Offer > 0"};
const FilterMenuItem kToday{34270, "Today"}, kTomorrow{34271, "Tomorrow"};

// Adds the common tail of the popups. Items({kChecked}) gives three items: Checked, a separator
// and No Filter. Items({}), used for EVENTS, gives No Filter alone, since a separator at the top
// would divide nothing.
std::vector<FilterMenuItem> Items(std::initializer_list<FilterMenuItem> items)
{
    std::vector<FilterMenuItem> v(items);
    if (!v.empty())
        v.push_back(kSep);
    v.push_back(kNoFilter);
    return v;
}

} // namespace

const std::vector<FilterMenu>& FilterMenus()
{
    // Static because the registration at the end keeps pointers to these entries for the life of
    // the program; the vector must not be changed once it is built. The table names also form the
    // popup names, so a renamed entry changes the name under which a context menu finds it.
    static const std::vector<FilterMenu> menus = {
        {"ORDERS",
         Items({kActive, {34018, "Partial"}, kExecuted, kRemoved, kBuy, kSell, kSep, kCleared, kUnconfirmed, kDenied,
                kFailed, kSep, kPrevious, kSep, kFutures, kOptions, kT4, kMainSpot})},
        {"TRADES", Items({kBuy, kSell, kSep, kPrevious, kSep, kFutures, kOptions, kT4, kMainSpot})},
        {"SECURITIES",
         Items({kChecked, kNonZero, kBid, kOffer, kSep, kFutures, kOptions, kT4, kMainSpot, kSep, kToday, kTomorrow})},
        {"HOLDING", Items({{34036, "Non-Zero"}, kSep, kFutures, kOptions, kT4, kMainSpot})},
        {"SVR_CLIENTS",
         Items({{34055, "Plain"}, {34028, "Enable SubRef"}, {34029, "Direct Access"}, {34030, "Remote Admin"},
                {34032, "Disabled"}, {34033, "View Only"}, {34037, "Firm Admin"}, {34067, "MT"}, {34056, "ML"},
                {34306, "MX"}, {34068, "Control Account"}})},
        {"ALL_TRADES", Items({kChecked, {34059, "My Trades"}, kSep, kPrevious, kSep, kFutures, kOptions, kT4, kMainSpot})},
        {"STOPORDERS",
         Items({{34044, "Inactive"}, {34046, "Stop Loss"}, {34047, "Take Profit"}, kSep, {34043, "Activated"}, kRemoved,
                {34050, "Rejected"}, {34064, "Expired"}, kSep, kBuy, kSell, kSep, kFutures, kOptions, kT4, kMainSpot})},
        {"INDEXES", Items({kChecked})},
        {"NEGDEALS",
         Items({kActive, kExecuted, kRemoved, kBuy, kSell, kSep, {34052, "Input"}, {34053, "Output"}, {34054, "Local"},
                kSep, kCleared, kUnconfirmed, kDenied, kFailed, kSep, kPrevious, kSep, kFutures, kOptions, kT4,
                kMainSpot})},
        {"EVENTS", Items({})},
        {"KEYS", Items({{34069, "Active"}, {34070, "Compromised"}, {34072, "Expired"}, {34071, "Suspended"}})},
        {"POSITIONS",
         Items({{34127, "Normal"}, {34128, "Restriction"}, {34129, "Margin Call"}, {34130, "Enforced Closure"},
                {34126, "Undefined"}, {34125, "None"}})},
        {"CROSSRATES",
         Items({kChecked, kNonZero, kBid, kOffer, kSep, {34245, "United States Dollar"}, {34246, "Euro"},
                {34247, "Pound Sterling"}, {34248, "Swiss Franc"}, {34249, "Japanese Yen"}, {34250, "Chinese Yuan"},
                {34251, "Hong Kong Dollar"}, {34252, "Turkish Lira"}, {34253, "Ukrainian Hryvnia"},
                {34254, "Belarusian ruble"}, {34255, "Kazakhstani Tenge"}, {34256, "Gold"}, {34257, "Silver"}, kSep,
                kToday, kTomorrow})},
        {"ASSETS", Items({{34303, "Shares"}, {34301, "Bonds"}, {34302, "Currency"}})},
    };
    return menus;
}

// The checks and greying are a snapshot taken while the popup is built, so it has to be created
// anew each time it is shown. No action is connected here: the command id travels in the action's
// data for whoever handles the choice.
QMenu* CreateFilterPopup(CMteView& view, const FilterMenu& popup, QWidget* parent)
{
    auto* sub = new QMenu(parent);
    sub->setTitle(QStringLiteral("Filter"));
    // The same name as the one used for registration, such as "FilterORDERS" for the ORDERS popup.
    sub->setObjectName(QStringLiteral("Filter") + QLatin1String(popup.table));
    for (const FilterMenuItem& item : popup.items) {
        if (item.id == 0) {
            sub->addSeparator();
            continue;
        }
        QAction* a = sub->addAction(QString::fromLatin1(item.text));
        a->setData(item.id);
        bool enabled = false, checked = false;
        // Asks the common view command state rather than FilterCommandState, so the item shows
        // what the registered command reports for this view.
        ViewCommandState(view, item.id, enabled, checked);
        a->setCheckable(true);
        // setChecked can emit toggled but not triggered, so setting the initial mark does not
        // count as a choice of the item.
        a->setChecked(checked);
        a->setEnabled(enabled);
    }
    return sub;
}

// The pointer leads into `table` itself and is good only as long as that table lives. Writing
// through it changes the flag alone: the rows, the title and the selectors stay as they are until
// something re-filters them.
int* FilterSwitch(CTableBase& table, int id)
{
    const Switch* s = FindSwitch(id);
    return s ? &(table.*(s->field)) : nullptr;
}

// Both results are cleared first, so an id that is no switch comes out disabled and unchecked
// instead of keeping the caller's old values.
void FilterCommandState(CMteView& view, int id, bool& enabled, bool& checked)
{
    enabled = false;
    checked = false;
    const Switch* s = FindSwitch(id);
    CTableBase* table = view.Replica();
    if (!s)
        return;
    // The mark is read before the rule is applied, so a greyed switch still shows its setting.
    // With ShowAll 1 and FilterBuy 1, Buy is checked but disabled, and it takes effect again once
    // No Filter is off.
    if (table)
        checked = table->*(s->field) != 0;
    switch (s->rule) {
    case Rule::Always:
        // The switch lives in the table's rows: none, nothing to switch.
        enabled = table != nullptr;
        break;
    case Rule::Bound:
        enabled = table != nullptr;
        break;
    // ShowAll is the field of No Filter itself. That switch has the rule Always, since under this
    // rule it would grey itself once turned on and could not be turned off again.
    case Rule::Filter:
        enabled = table && !table->ShowAll;
        break;
    case Rule::Settlement:
        // The CROSSRATES table passes in any session; other tables need a session whose market is
        // MICEX_CUR. The session is tested for null before its market name is asked for.
        enabled = table && !table->ShowAll
                  && (view.TableCode() == TableCode::CROSSRATES
                      || (table->Session() && table->Session()->MarketName() == QLatin1String("MICEX_CUR")));
        break;
    }
}

QString FilterGreyedReason(CMteView& view, int id)
{
    bool enabled = false, checked = false;
    // The reason starts from the same state that greys the item, so an enabled switch has no
    // reason. The tests below go from the widest cause to the narrowest: Today in a window outside
    // the currency market with No Filter on reports No Filter first.
    FilterCommandState(view, id, enabled, checked);
    const Switch* s = FindSwitch(id);
    if (enabled || !s)
        return QString();
    const CTableBase* table = view.Replica();
    if (!table)
        return QStringLiteral("The table has no rows from the session yet");
    if (table->ShowAll && s->rule != Rule::Bound && s->rule != Rule::Always)
        return QStringLiteral("No Filter is on: every row shows");
    if (s->rule == Rule::Settlement)
        return QStringLiteral("Only cross rates and the currency market settle today or tomorrow");
    return QString();
}

// The rule of the switch is not tested here; enabling is left to FilterCommandState. An unknown id
// or a view without a replica ends the call with nothing changed.
void RunFilterCommand(CMteView& view, int id)
{
    const Switch* s = FindSwitch(id);
    CTableBase* table = view.Replica();
    if (!s || !table)
        return;
    int& field = table->*(s->field);
    switch (s->run) {
    case Run::NewRow:
        // Here as in the other cases any non-zero value becomes 0 and 0 becomes 1, so after a flip
        // the field holds exactly 0 or 1.
        field = field == 0 ? 1 : 0;
        return;
    case Run::Connection:
        field = field == 0 ? 1 : 0;
        // These switches do not go through Refilter: the refresh command fetches the table again,
        // and it must run after the flip so that it finds the new value.
        view.OnCommand(viewcmd::RefreshTable);
        return;
    case Run::Short:
        field = field == 0 ? 1 : 0;
        Refilter(view, false);
        return;
    case Run::NoFilter:
        field = field == 0 ? 1 : 0;
        Refilter(view, true);
        // ShowAll also decides whether the selector combos take input, so they are greyed or
        // enabled along with it. No other switch touches that condition.
        UpdateFilterSelectors(view);
        return;
    case Run::Toggle:
    case Run::ToggleCodes: {
        // Lives to the end of the block, so the wait cursor covers both the rebuild of the
        // security list and the re-filtering.
        WaitCursor wait;
        field = field == 0 ? 1 : 0;
        // Comes after the flip because the list entries are chosen by the switch fields. Turning
        // on 34245 in CROSSRATES sets FilterUSD to 1 first, and only then can the refilled list
        // take in names that start with USD.
        if (s->run == Run::ToggleCodes && CodesApply(*s, view.TableCode()))
            FillSecCodeFilter(view);
        Refilter(view, true);
        return;
    }
    }
}

// The ids come in the order of the switch table, not sorted by number.
std::vector<int> FilterCommandIds()
{
    std::vector<int> ids;
    for (const Switch& s : Switches())
        ids.push_back(s.id);
    return ids;
}

namespace {

// The switches join every table window's commands.
const bool registered = [] {
    // Runs during static initialization. The lambda keeps the address of the menu entry, not of a
    // loop copy, which holds because `popup` is a reference into the static vector.
    for (const FilterMenu& popup : FilterMenus()) {
        const FilterMenu* p = &popup;
        RegisterViewPopup(QStringLiteral("Filter") + QLatin1String(popup.table),
                          [p](CMteView& view, QWidget* parent) { return CreateFilterPopup(view, *p, parent); });
    }
    // The callbacks capture only the id and look the switch up again on each call. All three use
    // the same id, so state, reason and action speak of the same field.
    for (const Switch& s : Switches()) {
        RegisterViewCommand(
            s.id, [id = s.id](CMteView& view) { RunFilterCommand(view, id); },
            [id = s.id](CMteView& view, bool& enabled, bool& checked) { FilterCommandState(view, id, enabled, checked); });
        RegisterViewCommandReason(s.id, [id = s.id](CMteView& view) { return FilterGreyedReason(view, id); });
    }
    return true;
}();

} // namespace
