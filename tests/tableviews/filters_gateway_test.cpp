// The filter switches and selectors of table windows against the local
// gateway: the popups of each table with their items, switches that
// re-filter and count anew, cross rates kept by currency and settlement,
// No Filter greying the rest, and the board and security selectors with
// their wildcard rules and market lists.
#include "support/TableFixture.h"

#include "app/MainFrame.h"
#include "controls/ComboBoxAuto.h"
#include "controls/CommandIds.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Clearing.h"
#include "tables/rows/Security.h"
#include "tests/support/Screenshot.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/FilterCommands.h"
#include "tableviews/FilterSelectors.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewCommands.h"
#include "tableviews/ViewContextMenu.h"
#include "tests/support/ModalDialog.h"

#include <QMenu>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

// The popups as the menu resource holds them; "/" is a separator.
const std::vector<std::pair<const char*, QStringList>>& ExpectedPopups()
{
    // Compared with FilterMenus() by index, so the tables must stand in the same order as there;
    // the currency count further down relies on CROSSRATES being entry 12.
    static const std::vector<std::pair<const char*, QStringList>> popups = {
        {"ORDERS", {"Active", "Partial", "Executed", "Removed", "Buy", "Sell", "/", "Cleared", "Unconfirmed", "Denied",
                    "Failed", "/", "Previous", "/", "Futures", "Options", "T+4", "Main Spot", "/", "No Filter"}},
        {"TRADES", {"Buy", "Sell", "/", "Previous", "/", "Futures", "Options", "T+4", "Main Spot", "/", "No Filter"}},
        {"SECURITIES", {"Checked", "Trades Number > 0", "Bid > 0", "Offer > 0", "/", "Futures", "Options", "T+4",
                        "Main Spot", "/", "Today", "Tomorrow", "/", "No Filter"}},
        {"HOLDING", {"Non-Zero", "/", "Futures", "Options", "T+4", "Main Spot", "/", "No Filter"}},
        {"SVR_CLIENTS", {"Plain", "Enable SubRef", "Direct Access", "Remote Admin", "Disabled", "View Only",
                         "Firm Admin", "MT", "ML", "MX", "Control Account", "/", "No Filter"}},
        {"ALL_TRADES",
         {"Checked", "My Trades", "/", "Previous", "/", "Futures", "Options", "T+4", "Main Spot", "/", "No Filter"}},
        {"STOPORDERS", {"Inactive", "Stop Loss", "Take Profit", "/", "Activated", "Removed", "Rejected", "Expired", "/",
                        "Buy", "Sell", "/", "Futures", "Options", "T+4", "Main Spot", "/", "No Filter"}},
        {"INDEXES", {"Checked", "/", "No Filter"}},
        {"NEGDEALS", {"Active", "Executed", "Removed", "Buy", "Sell", "/", "Input", "Output", "Local", "/", "Cleared",
                      "Unconfirmed", "Denied", "Failed", "/", "Previous", "/", "Futures", "Options", "T+4", "Main Spot",
                      "/", "No Filter"}},
        {"EVENTS", {"No Filter"}},
        {"KEYS", {"Active", "Compromised", "Expired", "Suspended", "/", "No Filter"}},
        {"POSITIONS", {"Normal", "Restriction", "Margin Call", "Enforced Closure", "Undefined", "None", "/", "No Filter"}},
        {"CROSSRATES", {"Checked", "Trades Number > 0", "Bid > 0", "Offer > 0", "/", "United States Dollar", "Euro",
                        "Pound Sterling", "Swiss Franc", "Japanese Yen", "Chinese Yuan", "Hong Kong Dollar",
                        "Turkish Lira", "Ukrainian Hryvnia", "Belarusian ruble", "Kazakhstani Tenge", "Gold", "Silver",
                        "/", "Today", "Tomorrow", "/", "No Filter"}},
        {"ASSETS", {"Shares", "Bonds", "Currency", "/", "No Filter"}},
    };
    return popups;
}

TEST(FilterMenus, FourteenPopupsHoldTheirItemsInOrder)
{
    const std::vector<FilterMenu>& menus = FilterMenus();
    const std::vector<int> ids = FilterCommandIds();
    // Both sizes are asserted before the loop, which indexes the two lists side by side.
    ASSERT_EQ(menus.size(), 14u);
    ASSERT_EQ(ExpectedPopups().size(), 14u);
    for (size_t i = 0; i < menus.size(); ++i) {
        EXPECT_STREQ(menus[i].table, ExpectedPopups()[i].first);
        QStringList items;
        for (const FilterMenuItem& item : menus[i].items) {
            // A separator is an entry with id 0 and becomes a slash, so the comparison also covers
            // where the groups of a popup are divided.
            items << (item.id == 0 ? QStringLiteral("/") : QString::fromLatin1(item.text));
            // Every item is a switch the windows carry out.
            if (item.id != 0) {
                // Exactly one: a missing id would be an item that does nothing, a repeated one an
                // ambiguous command.
                EXPECT_EQ(std::count(ids.begin(), ids.end(), item.id), 1) << item.text;
            }
        }
        EXPECT_EQ(items, ExpectedPopups()[i].second) << menus[i].table;
    }
    // The cross-rate popup offers the thirteen currencies.
    int currencies = 0;
    // Adds 1 for each id from USD to SLV, which works only while the currency ids form one
    // unbroken range.
    for (const FilterMenuItem& item : menus[12].items)
        currencies += item.id >= filtercmd::USD && item.id <= filtercmd::SLV;
    EXPECT_EQ(currencies, 13);
}

// Helpers for windows whose filters are switched by command. They ask the view and its table
// afresh at each call and keep nothing, so a value always belongs to the moment of the call, and a
// test can compare it right after RunViewCommand.
class FilterWindows : public CTableFixture {
protected:
    // Null when the window is not open, so that tests can assert on it and not crash.
    CMteView* Securities()
    {
        CChildFrame* frame = TableFrame(QStringLiteral("SECURITIES"));
        return frame ? frame->View() : nullptr;
    }
    static bool Enabled(CMteView& view, int id)
    {
        bool enabled = false, checked = false;
        ViewCommandState(view, id, enabled, checked);
        return enabled;
    }
    static bool Checked(CMteView& view, int id)
    {
        bool enabled = false, checked = false;
        ViewCommandState(view, id, enabled, checked);
        return checked;
    }
    // The replica's rows that pass, counted at the same moment as the list.
    static int CountRows(CMteView& view, const std::function<bool(const CLSecurity&)>& pass)
    {
        // An independent count to hold against the list: it walks all rows of the table and
        // applies the test's own condition, without using the filter switches. Rows that are not
        // securities or not visible are left out, as the list is expected to do.
        int n = 0;
        const CTableList& rows = *view.Replica();
        for (qsizetype i = 0; i < rows.GetCount(); ++i)
            if (auto* s = dynamic_cast<const CLSecurity*>(rows.GetAt(i)); s && s->IsVisible() && pass(*s))
                ++n;
        return n;
    }
    // Rows shown over rows held, as the window title ends: 5 shown out of 8 gives (5/8).
    static QString TitleCount(CMteView& view)
    {
        return QStringLiteral("(%1/%2)").arg(view.Model()->rowCount()).arg(view.Replica()->GetCount());
    }
    static QStringList ComboItems(QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
};

TEST_F(FilterWindows, ActivitySwitchesCombineByOrAndTheTitleCountFollows)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = Securities();
    ASSERT_NE(view, nullptr);
    CTableBase& t = *view->Replica();
    // Start from every activity switch off.
    for (int id : {filtercmd::NonZero, filtercmd::Bid, filtercmd::Offer})
        if (Checked(*view, id))
            RunViewCommand(*view, id);
    // With all three off no activity condition applies. If one were still on, the counts below
    // would measure a different combination.
    ASSERT_FALSE(t.FilterNonZero || t.FilterBid || t.FilterOffer);
    const int all = view->Model()->rowCount();
    // Checks the counting helper as well: with nothing to filter by, list and helper must agree
    // before they are compared under a switch.
    EXPECT_EQ(all, CountRows(*view, [](const CLSecurity&) { return true; }));

    RunViewCommand(*view, filtercmd::NonZero);
    EXPECT_EQ(t.FilterNonZero, 1);
    EXPECT_TRUE(Checked(*view, filtercmd::NonZero));
    const int traded = view->Model()->rowCount();
    EXPECT_EQ(traded, CountRows(*view, [](const CLSecurity& s) { return s.NUMTRADES >= 1; }));
    EXPECT_TRUE(view->Title().endsWith(TitleCount(*view))) << view->Title().toStdString();

    // Bid > 0 widens the list: a security with trades or a bid shows.
    RunViewCommand(*view, filtercmd::Bid);
    const int tradedOrBid = view->Model()->rowCount();
    // The two conditions are joined by or. A security with no trades and a bid of 5 is out under
    // the first switch alone and comes in with the second, so the count can only stay or grow.
    EXPECT_EQ(tradedOrBid, CountRows(*view, [](const CLSecurity& s) { return s.NUMTRADES >= 1 || s.BID >= 1; }));
    EXPECT_GE(tradedOrBid, traded);
    EXPECT_TRUE(view->Title().endsWith(TitleCount(*view)));

    // Switches the row test does not read flip, re-filter and keep the rows.
    for (int id : {34055, 34069, 34127}) {
        // Finds the field behind a command id. The pointer stays on the table's own field, so
        // reading it again after the command shows the flip.
        int* field = FilterSwitch(t, id);
        ASSERT_NE(field, nullptr);
        const int before = *field;
        const int rows = view->Model()->rowCount();
        RunViewCommand(*view, id);
        EXPECT_EQ(*field, before ? 0 : 1) << id;
        EXPECT_EQ(view->Model()->rowCount(), rows) << id;
    }
    SaveScreenshot(TableFrame(QStringLiteral("SECURITIES")), QStringLiteral("tableviews_securities_filtered"));
}

TEST_F(FilterWindows, NoFilterGreysTheSwitchesAndSelectorsAndOffRestoresThem)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = Securities();
    ASSERT_NE(view, nullptr);
    CChildFrame* frame = TableFrame(QStringLiteral("SECURITIES"));
    ASSERT_TRUE(frame->BoardFilter() && frame->SecurityFilter());
    CTableBase& t = *view->Replica();
    // Set directly in the table and not through commands, so nothing is re-filtered yet; the test
    // needs them only as state that No Filter has to leave alone.
    t.FilterChecked = 1;
    t.FilterFutures = 1;
    EXPECT_TRUE(frame->BoardFilter()->isEnabled());
    RunViewCommand(*view, filtercmd::NoFilter);
    EXPECT_EQ(t.ShowAll, 1);
    // Checked and Futures are still set at this point, yet every visible row has to show.
    EXPECT_EQ(view->Model()->rowCount(), CountRows(*view, [](const CLSecurity&) { return true; }));
    for (int id : FilterCommandIds()) {
        // The exceptions from greying: No Filter itself, or it could not be turned off again; New
        // Row Search; and the ids from 59636 up.
        const bool stays = id == filtercmd::NoFilter || id == filtercmd::NewRowSearch || id >= 59636;
        EXPECT_EQ(Enabled(*view, id), stays) << id;
    }
    EXPECT_FALSE(frame->BoardFilter()->isEnabled());
    EXPECT_FALSE(frame->SecurityFilter()->isEnabled());
    // New Row Search still switches.
    const int findNew = t.FindNewRow;
    RunViewCommand(*view, filtercmd::NewRowSearch);
    EXPECT_NE(t.FindNewRow, findNew);
    // A greyed switch does not run.
    RunViewCommand(*view, filtercmd::Checked);
    // Running the command of a greyed switch must change nothing: the field keeps the 1 it was
    // given at the start.
    EXPECT_EQ(t.FilterChecked, 1);

    RunViewCommand(*view, filtercmd::NoFilter);
    EXPECT_EQ(t.ShowAll, 0);
    EXPECT_TRUE(frame->BoardFilter()->isEnabled());
    EXPECT_TRUE(Enabled(*view, filtercmd::Checked));
    // No Filter covers the switches without clearing them, so both come back pressed.
    EXPECT_TRUE(Checked(*view, filtercmd::Checked));
    EXPECT_TRUE(Checked(*view, filtercmd::Futures));

    // The popup of the context menu shows the same states.
    QMenu menu;
    BuildViewContextMenu(*view, menu, -1);
    // The popup is found by its object name, made of Filter and the table's name.
    QMenu* popup = menu.findChild<QMenu*>(QStringLiteral("FilterSECURITIES"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->title(), QStringLiteral("Filter"));
    int checkedItems = 0;
    for (QAction* a : popup->actions())
        if (a->data().toInt() == filtercmd::Checked || a->data().toInt() == filtercmd::Futures)
            checkedItems += a->isChecked();
    // Each of the two items adds 1 if it is checked, so 2 means both are there and both are on.
    EXPECT_EQ(checkedItems, 2);
}

// The buttons of a window's filter bar show what their commands may do now,
// whatever changed it: a command chosen in the context menu, the selection,
// or the main window's commands; a greyed one says why in its tooltip and
// status tip. A button left enabled after its command went dead did nothing
// when clicked.
TEST_F(FilterWindows, BarButtonsFollowCommandsRunElsewhereAndGreyedOnesSayWhy)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = TableFrame(QStringLiteral("SECURITIES"));
    ASSERT_NE(frame, nullptr);
    CMteView& view = *frame->View();
    // Opened beside SECURITIES because Remove acts on an order and is tested on the bar of an
    // ORDERS window.
    CChildFrame* orders = OpenTable(QStringLiteral("ORDERS"));
    ASSERT_NE(orders, nullptr);
    // Finds a bar button by its command id, null if the bar has none; callers assert on it before
    // use.
    auto button = [](CChildFrame* f, int id) -> QAction* {
        for (QAction* a : f->FilterBar()->actions())
            if (CommandId(a) == id)
                return a;
        return nullptr;
    };
    const int buy = 36007, remove = 36002;
    // One step and the state one button must have afterwards. The step may act on anything but the
    // bar, since the point is that the bar follows changes made elsewhere.
    struct Case {
        const char* what;
        std::function<void()> step;   // never through the bar
        CChildFrame* window;
        int id;
        bool enabled;
        bool flips;   // the step turns the button's pressed state over
        const char* reason;
    };
    // The order matters, as each case starts from what the one before left behind: No Filter is on
    // for the first two and off from the third, and Futures is pressed and then released. Today
    // appears twice to show which reason wins: No Filter is named first, and the market is named
    // only once that is off.
    const std::vector<Case> cases = {
        {"No Filter from the context menu greys the switches",
         [&] { RunViewCommand(view, filtercmd::NoFilter); }, frame, filtercmd::Checked, false, false,
         "No Filter is on: every row shows"},
        {"the settlement switch says the same first", [] {}, frame, filtercmd::Today, false, false,
         "No Filter is on: every row shows"},
        {"No Filter off again", [&] { RunViewCommand(view, filtercmd::NoFilter); }, frame, filtercmd::Checked, true,
         false, ""},
        {"outside the currency market Today says where it works", [] {}, frame, filtercmd::Today, false, false,
         "Only cross rates and the currency market settle today or tomorrow"},
        {"a switch from the menu presses its button", [&] { RunViewCommand(view, filtercmd::Futures); }, frame,
         filtercmd::Futures, true, true, ""},
        {"and lets it go", [&] { RunViewCommand(view, filtercmd::Futures); }, frame, filtercmd::Futures, true, true,
         ""},
        {"Buy without a selected security", [&] { view.List()->clearSelection(); }, frame, buy, false, false,
         "Select one security first"},
        {"Buy with one selected", [&] { view.List()->selectRow(0); }, frame, buy, true, false, ""},
        {"Remove without an order selected", [&] { orders->View()->List()->clearSelection(); }, orders, remove, false,
         false, "Select one active order first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QAction* a = button(c.window, c.id);
        ASSERT_NE(a, nullptr);
        // Read before the step, so that flips can be judged as a change and not as a fixed value.
        const bool pressed = a->isChecked();
        c.step();
        PumpEvents();
        bool enabled = false, checked = false;
        // The command is asked directly as well. A wrong expectation fails on the first check, a
        // bar that lags behind its command on the second.
        ViewCommandState(*c.window->View(), c.id, enabled, checked);
        EXPECT_EQ(enabled, c.enabled) << "the command itself";
        EXPECT_EQ(a->isEnabled(), c.enabled);
        EXPECT_EQ(a->isChecked(), checked);
        EXPECT_EQ(a->isChecked() != pressed, c.flips);
        const QString reason = QString::fromLatin1(c.reason);
        EXPECT_EQ(a->statusTip(), reason);
        // An enabled button shows its plain text; a greyed one adds the reason after a colon.
        EXPECT_EQ(a->toolTip(), reason.isEmpty() ? a->text() : a->text() + QStringLiteral(": ") + reason);
    }
    SaveScreenshot(frame, QStringLiteral("tableviews_filter_bar_follows"));

    // The main window's command update brings the bar up to date at once:
    // a login without the right to trade greys Buy.
    view.List()->selectRow(0);
    PumpEvents();
    // Makes sure that the selection has enabled Buy, so the grey state that follows can only come
    // from the right.
    ASSERT_TRUE(button(frame, buy)->isEnabled());
    Slot0().m_bRight7 = 1;
    // No events are pumped between this call and the check, so the bar has to be updated inside
    // the call.
    Frame().UpdateCommandUI();
    EXPECT_FALSE(button(frame, buy)->isEnabled());
    EXPECT_EQ(button(frame, buy)->statusTip(), QStringLiteral("This login may not trade"));
    // The slot's right is put back and the button must recover, which shows the reason is not
    // remembered.
    Slot0().m_bRight7 = 0;
    Frame().UpdateCommandUI();
    EXPECT_TRUE(button(frame, buy)->isEnabled());
}

TEST_F(FilterWindows, CrossRatesKeepTheSwitchedCurrenciesAndSettlements)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = OpenTable(QStringLiteral("CROSSRATES"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    // At least two rows are needed, one to show and one to be held back.
    ASSERT_TRUE(PumpUntil([&] { return view->Replica()->GetCount() >= 2; }));
    CTableBase& t = *view->Replica();
    if (t.FilterNonZero)
        RunViewCommand(*view, filtercmd::NonZero);
    // A new window: dollars for tomorrow only.
    ASSERT_GT(view->Model()->rowCount(), 0);
    for (int row = 0; row < view->Model()->rowCount(); ++row) {
        auto* s = dynamic_cast<CLSecurity*>(view->Model()->RowAt(row));
        ASSERT_NE(s, nullptr);
        const QString name = s->SHORTNAME.trimmed();
        EXPECT_TRUE(name.startsWith(QStringLiteral("USD"))) << name.toStdString();
        // Both endings count as tomorrow for the settlement switch.
        EXPECT_TRUE(name.endsWith(QStringLiteral("TOM")) || name.endsWith(QStringLiteral("TMS"))) << name.toStdString();
    }
    // Shows that the filter removes something; without it the loop above would also pass on a
    // table of dollars only.
    EXPECT_LT(view->Model()->rowCount(), int(t.GetCount())) << "the euro row stays out";
    // Today and Tomorrow are offered in every cross-rate window, not in a
    // securities window of another market.
    EXPECT_TRUE(Enabled(*view, filtercmd::Today));
    // Same slot, same command, different table: the answer depends on the window.
    EXPECT_FALSE(Enabled(*Securities(), filtercmd::Today));

    RunViewCommand(*view, 34246);  // Euro
    // Dollar and euro together make up the whole table, so nothing is left hidden.
    EXPECT_EQ(view->Model()->rowCount(), int(t.GetCount()));
    RunViewCommand(*view, filtercmd::USD);
    RunViewCommand(*view, 34246);
    // Switching off every currency shows nothing, whereas the activity switches show everything
    // when all of them are off.
    EXPECT_EQ(view->Model()->rowCount(), 0) << "every currency off";
    EXPECT_TRUE(view->Title().endsWith(QStringLiteral("(0/%1)").arg(t.GetCount()))) << view->Title().toStdString();
}

TEST_F(FilterWindows, BoardSelectorKeepsBoardsByWildcardOrByName)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = Securities();
    CChildFrame* frame = TableFrame(QStringLiteral("SECURITIES"));
    ASSERT_TRUE(view && frame);
    // The selectors are named ctl followed by their command id.
    QComboBox* boards = frame->findChild<QComboBox*>(QStringLiteral("ctl34013"));
    QComboBox* codes = frame->findChild<QComboBox*>(QStringLiteral("ctl34014"));
    ASSERT_TRUE(boards && codes);
    CTableBase& t = *view->Replica();
    if (t.FilterNonZero)
        RunViewCommand(*view, filtercmd::NonZero);
    // Called directly to fill the list now, so the items can be checked without opening the
    // drop-down.
    FillBoardsFilter(*view);
    EXPECT_EQ(boards->itemText(0), QStringLiteral("*"));
    EXPECT_TRUE(ComboItems(boards).contains(QStringLiteral("TQOB")));

    auto boardsShown = [&] {
        QSet<QString> shown;
        for (int row = 0; row < view->Model()->rowCount(); ++row)
            if (auto* s = dynamic_cast<CLSecurity*>(view->Model()->RowAt(row)))
                shown.insert(s->SECBOARD.trimmed());
        return shown;
    };
    // Changing the text is enough: the filter is checked on the next line, with no Enter key and
    // no events pumped in between.
    boards->setEditText(QStringLiteral("TQ*"));
    EXPECT_EQ(t.FilterBoardID, QStringLiteral("TQ*"));
    EXPECT_EQ(boardsShown(), (QSet<QString>{QStringLiteral("TQBR"), QStringLiteral("TQOB")}));
    // The security list follows the boards.
    EXPECT_EQ(codes->count(), 1 + view->Model()->rowCount());
    SaveScreenshot(frame, QStringLiteral("tableviews_board_filter"));

    boards->setEditText(QStringLiteral("*"));
    // The star is not stored; an empty FilterBoardID is what means all boards.
    EXPECT_TRUE(t.FilterBoardID.isEmpty());
    EXPECT_GT(boardsShown().size(), 2);

    // Without wildcards the text is a list of names; "-" takes one out.
    t.FilterBoardsWc = 0;
    boards->setEditText(QStringLiteral("TQBR -TQOB"));
    EXPECT_EQ(boardsShown(), QSet<QString>{QStringLiteral("TQBR")});
    boards->setEditText(QStringLiteral("TQ*"));
    // With wildcards off the star is an ordinary character, so the text that kept two boards
    // before now matches none.
    EXPECT_EQ(view->Model()->rowCount(), 0) << "no board is named TQ*";

    // Choosing the first item clears the filter.
    boards->setCurrentIndex(0);
    // Qt emits activated only when a user picks an item, not when code sets the index, so the
    // signal is sent by hand.
    emit boards->activated(0);
    EXPECT_TRUE(t.FilterBoardID.isEmpty());
}

TEST_F(FilterWindows, SecurityListNamesCodesWithoutNamesAndMarksExports)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = Securities();
    ASSERT_NE(view, nullptr);
    CRequestSocket& s = Slot0();
    CTableBase& t = *view->Replica();
    // Neither field needs a refresh here: SecCodeFilterEntries is handed the table and has to
    // apply its filters itself.
    t.FilterNonZero = 0;
    t.FilterBoardID = QStringLiteral("TQBR");
    // Looks a code up on board TQBR only, with blanks trimmed on both sides of the text; null if
    // the slot does not hold it.
    auto find = [&](const char* code) -> CLSecurity* {
        for (qsizetype i = 0; i < s.m_SECURITIES.GetCount(); ++i)
            if (auto* sec = dynamic_cast<CLSecurity*>(s.m_SECURITIES.GetAt(i));
                sec && sec->SECBOARD.trimmed() == QLatin1String("TQBR") && sec->SECCODE.trimmed() == QLatin1String(code))
                return sec;
        return nullptr;
    };
    CLSecurity* brvk = find("BRVK");
    CLSecurity* krln = find("KRLN");
    ASSERT_TRUE(brvk && krln);
    brvk->PersonalExport = 1;
    const QString shortName = krln->SHORTNAME;
    // These are the slot's live rows. The name is emptied just for the one call that builds the
    // entries and put back straight after, before any check, so the window does not go on with a
    // nameless security.
    krln->SHORTNAME.clear();
    const std::vector<SelectorEntry> entries = SecCodeFilterEntries(s, t, QStringLiteral("SECURITIES"));
    krln->SHORTNAME = shortName;
    brvk->PersonalExport = 0;
    QStringList texts;
    for (const SelectorEntry& e : entries) {
        texts << e.text;
        // Each entry has to carry the row it stands for, not only its text.
        EXPECT_NE(e.row, nullptr);
    }
    // The two forms of an entry that differ from the plain name: a security marked for export gets
    // a suffix, and one without a short name shows its code in brackets.
    EXPECT_TRUE(texts.contains(QStringLiteral("Brenvik [exp]"))) << texts.join(u',').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("[KRLN]"))) << texts.join(u',').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("GovLn26011"))) << "a bond of another board";
}

TEST_F(FilterWindows, OrdersWindowOffersTheBoardsOfItsMarketsOnly)
{
    ASSERT_TRUE(StartReady());
    // Set before the window opens, because its board list is read right after opening. One name is
    // in lower case and the text has blanks at both ends, and the list must come out as expected
    // all the same.
    Slot0().m_strOrderMarkets = QStringLiteral(" fond,CURR,MIX,FNDT ");
    CChildFrame* frame = OpenTable(QStringLiteral("ORDERS"));
    ASSERT_NE(frame, nullptr);
    QComboBox* boards = frame->findChild<QComboBox*>(QStringLiteral("ctl34013"));
    ASSERT_NE(boards, nullptr);
    EXPECT_EQ(ComboItems(boards), (QStringList{QStringLiteral("*"), QStringLiteral("TQBR"), QStringLiteral("TQOB"),
                                               QStringLiteral("EQRP"), QStringLiteral("CETS")}));
    // The broker-reference selector offers only "*"; typing filters.
    QComboBox* refs = frame->findChild<QComboBox*>(QStringLiteral("ctl34022"));
    ASSERT_NE(refs, nullptr);
    EXPECT_EQ(ComboItems(refs), QStringList{QStringLiteral("*")});
    refs->setEditText(QStringLiteral("C01"));
    // The list offers nothing to choose from, but typed text still goes into the table's client
    // filter.
    EXPECT_EQ(frame->View()->Replica()->m_strClientFilter, QStringLiteral("C01"));
}

TEST_F(FilterWindows, ClearingWindowKeepsTheTypedOrChosenShift)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = OpenTable(QStringLiteral("CLR_POSITIONS"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    CTableBase& t = *view->Replica();
    // Two rows at least, as one is moved to shift -1 and another must remain in shift 0.
    ASSERT_TRUE(PumpUntil([&] { return t.GetCount() >= 2; }));
    QComboBox* shifts = frame->findChild<QComboBox*>(QStringLiteral("ctl34243"));
    ASSERT_NE(shifts, nullptr);
    EXPECT_EQ(shifts->toolTip(), QStringLiteral("Shifts Filter"));
    // The first item stands for no filter. The entry m1 is how the list writes shift -1, as the
    // typed filter below shows.
    EXPECT_EQ(ComboItems(shifts), (QStringList{QStringLiteral("*"), QStringLiteral("m1"), QStringLiteral("0"),
                                               QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(shifts->currentIndex(), 0);
    // One position of the shift before, the rest of shift 0.
    const qsizetype total = t.GetCount();
    // The shifts are written straight into the rows, so the outcome does not depend on what the
    // gateway sent.
    for (qsizetype i = 0; i < total; ++i)
        static_cast<CLClrPositions*>(t.GetAt(i))->SHIFT = 0;
    auto* previous = static_cast<CLClrPositions*>(t.GetAt(0));
    previous->SHIFT = -1;
    auto shown = [&] {
        std::vector<int32_t> out;
        for (int row = 0; row < view->Model()->rowCount(); ++row)
            out.push_back(static_cast<CLClrPositions*>(view->Model()->RowAt(row))->SHIFT);
        return out;
    };
    shifts->setEditText(QStringLiteral("m1"));
    EXPECT_EQ(t.m_strShiftFilter, QStringLiteral("m1"));
    // The text m1 has to be read as -1: only the first row passes, and the title counts 1 of all
    // rows.
    EXPECT_EQ(shown(), std::vector<int32_t>{-1});
    EXPECT_TRUE(view->Title().endsWith(QStringLiteral("(1/%1)").arg(total))) << view->Title().toStdString();
    SaveScreenshot(frame, QStringLiteral("tableviews_clearing_shift_filter"));

    // Item 2 is the text 0, after the star and m1. This takes the path of a choice from the list,
    // where the lines before tested typing.
    PickChoice(shifts, shifts->itemText(2));
    EXPECT_EQ(t.m_strShiftFilter, QStringLiteral("0"));
    // All rows but the first, each of shift 0: with 5 positions, four zeros.
    EXPECT_EQ(shown(), std::vector<int32_t>(size_t(total - 1), 0));

    shifts->setEditText(QStringLiteral("*"));
    // As with the boards, the star is kept as an empty filter.
    EXPECT_TRUE(t.m_strShiftFilter.isEmpty());
    EXPECT_EQ(view->Model()->rowCount(), int(total));

    // No Filter greys it like the other selectors; the list shows a stored shift.
    RunViewCommand(*view, filtercmd::NoFilter);
    EXPECT_FALSE(shifts->isEnabled());
    RunViewCommand(*view, filtercmd::NoFilter);
    EXPECT_TRUE(shifts->isEnabled());
    t.m_strShiftFilter = QStringLiteral("2");
    // Filling the list must also select the entry of the shift already stored in the table, so the
    // selector agrees with the filter in force.
    FillShiftsFilter(*view);
    EXPECT_EQ(shifts->currentText(), QStringLiteral("2"));
    // Windows of other tables have no shifts selector.
    EXPECT_EQ(TableFrame(QStringLiteral("SECURITIES"))->ShiftsFilter(), nullptr);
}

TEST_F(FilterWindows, FuturesCodesCommandFollowsTheSelectorRuleAndChangesNothing)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = Securities();
    ASSERT_NE(view, nullptr);
    const int rows = view->Model()->rowCount();
    EXPECT_TRUE(Enabled(*view, kFuturesCodesFilter));
    RunViewCommand(*view, kFuturesCodesFilter);
    // The command is offered and can be run, but must leave the rows as they were.
    EXPECT_EQ(view->Model()->rowCount(), rows);
    RunViewCommand(*view, filtercmd::NoFilter);
    EXPECT_FALSE(Enabled(*view, kFuturesCodesFilter));
    // Turns No Filter off again, so the window is left as it was found.
    RunViewCommand(*view, filtercmd::NoFilter);
}

TEST_F(FilterWindows, CurrencyListIsTheSameEachTimeAndDefaultClearsTheCode)
{
    ASSERT_TRUE(StartReady());
    CRequestSocket& s = Slot0();
    // The slot's own table, which is also the one the POSITIONS window opened later works on; that
    // is why a choice in the window can be checked through this reference.
    CTableBase& positions = s.m_POSITIONS;
    positions.CurrCode = QStringLiteral("RUB");
    auto texts = [&] {
        QStringList list;
        // Marks the selected entry with a star, so text and selection are compared in one string.
        for (const SelectorEntry& e : CurrencySelectorEntries(s, positions))
            list << e.text + (e.selected ? QStringLiteral("*") : QString());
        return list;
    };
    const QStringList first = texts();
    ASSERT_GE(first.size(), 2);
    EXPECT_EQ(first.at(0), QStringLiteral("(default)"));
    EXPECT_EQ(first.at(1), QStringLiteral("RUB*"));
    // A second call must give the same list, so building it may neither add to an earlier one nor
    // depend on it.
    EXPECT_EQ(texts(), first);
    positions.CurrCode.clear();
    // An empty code is what selects the first entry; there is no separate flag for the default.
    EXPECT_EQ(texts().at(0), QStringLiteral("(default)*"));

    // The window's selector fills its list whenever it drops down, by the
    // mouse or the keyboard; the first item clears the code.
    CChildFrame* frame = OpenTable(QStringLiteral("POSITIONS"));
    ASSERT_NE(frame, nullptr);
    QComboBox* currency = frame->findChild<QComboBox*>(QStringLiteral("ctl34305"));
    ASSERT_NE(currency, nullptr);
    EXPECT_FALSE(currency->isEditable());
    positions.CurrCode = QStringLiteral("RUB");
    QStringList shown;
    // The first round opens the list by mouse, the second by F4. Clearing the box before each
    // makes sure that the items come from that opening and not from an earlier one.
    for (int round = 0; round < 2; ++round) {
        currency->clear();
        if (round == 0)
            QTest::mouseClick(currency, Qt::LeftButton);
        else
            QTest::keyClick(currency, Qt::Key_F4);
        // Closed again, so the next round really opens it and does not act on an open popup.
        currency->hidePopup();
        // The clear also removed the selection, so the refill has to find RUB again from the
        // table's code.
        EXPECT_EQ(currency->currentText(), QStringLiteral("RUB")) << round;
        if (round == 0)
            shown = ComboItems(currency);
        else
            EXPECT_EQ(ComboItems(currency), shown) << "the same items each time";
    }
    EXPECT_EQ(shown.value(0), QStringLiteral("(default)"));
    PickChoice(currency, currency->itemText(0));
    EXPECT_TRUE(positions.CurrCode.isEmpty());
    SaveScreenshot(frame, QStringLiteral("tableviews_positions_currency"));
}

// A slot on the currency market, where a same-day dollar trades beside the
// next-day one.
class CurrencyMarketWindows : public FilterWindows {
protected:
    // Prepares the gateway before the base class sets up, so the slot already meets the changed
    // scenario when it logs in.
    void SetUp() override
    {
        gateway::Scenario scenario = gateway::Scenario::Demo();
        scenario.loginHeaders[QStringLiteral("Server")] = QStringLiteral("MICEX_CUR");
        // A scenario may leave its securities empty. The demo list is then put in, because the
        // loop needs the next-day dollar as a pattern to copy.
        if (scenario.securities.isEmpty())
            scenario.securities = gateway::DemoSecurities();
        for (const gateway::SecuritySetup& usd : std::as_const(scenario.securities)) {
            if (usd.code != QLatin1String("USD000UTSTOM"))
                continue;
            // A copy with its own code and names; all other settings stay those of the next-day
            // dollar.
            gateway::SecuritySetup today = usd;
            today.code = QStringLiteral("USD000UTSTOD");
            today.name = QStringLiteral("US dollar, same day");
            today.shortName = QStringLiteral("USDRUB_TOD");
            scenario.securities.append(today);
            // Needed right after the append: growing the list can move its elements, which would
            // leave the loop's iterator and reference invalid.
            break;
        }
        m_gate.ChangeScenario(std::move(scenario));
        FilterWindows::SetUp();
    }
    // Sorted, so a comparison tests which rows show and not the order the window puts them in.
    static QStringList ShortNames(CMteView& view)
    {
        QStringList names;
        for (int row = 0; row < view.Model()->rowCount(); ++row)
            if (auto* s = dynamic_cast<CLSecurity*>(view.Model()->RowAt(row)))
                names << s->SHORTNAME.trimmed();
        names.sort();
        return names;
    }
};

TEST_F(CurrencyMarketWindows, SecuritiesFollowTheSettlementSwitches)
{
    ASSERT_TRUE(StartReady());
    // The market name comes from the Server entry of the login headers set above; the settlement
    // switches are offered in this window because of it.
    EXPECT_EQ(Slot0().MarketName(), QStringLiteral("MICEX_CUR"));
    CMteView* view = Securities();
    ASSERT_NE(view, nullptr);
    CTableBase& t = *view->Replica();
    // Only the settlement switches decide which rows show.
    t.FilterBoardID.clear();
    t.FilterSecCode.clear();
    for (int id : {filtercmd::NonZero, filtercmd::Bid, filtercmd::Offer})
        if (Checked(*view, id))
            RunViewCommand(*view, id);
    EXPECT_TRUE(Enabled(*view, filtercmd::Today));
    EXPECT_TRUE(Enabled(*view, filtercmd::Tomorrow));

    const QString usdTod = QStringLiteral("USDRUB_TOD"), usdTom = QStringLiteral("USDRUB_TOM"),
                  eurTom = QStringLiteral("EURRUB_TOM");
    // Each switch lets through its own settlement: Today alone leaves the same-day dollar,
    // Tomorrow alone the next-day dollar and euro. With both off nothing passes, which differs
    // from having no filter. The rows are listed in sorted order, as ShortNames returns them.
    const struct {
        bool today, tomorrow;
        QStringList rows;
    } cases[] = {
        {true, true, {eurTom, usdTod, usdTom}},
        {false, true, {eurTom, usdTom}},
        {true, false, {usdTod}},
        {false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("Today %1, Tomorrow %2").arg(c.today).arg(c.tomorrow).toStdString());
        // The command turns a switch over and cannot set it, so it is run only where the present
        // state differs from the wanted one.
        if (Checked(*view, filtercmd::Today) != c.today)
            RunViewCommand(*view, filtercmd::Today);
        if (Checked(*view, filtercmd::Tomorrow) != c.tomorrow)
            RunViewCommand(*view, filtercmd::Tomorrow);
        // Asserted before the rows are compared, so a switch that failed to move is not mistaken
        // for a wrong filter.
        ASSERT_EQ(t.FilterTOD, int(c.today));
        ASSERT_EQ(t.FilterTOM, int(c.tomorrow));
        // Shares, whose names carry no settlement code, stay out throughout.
        EXPECT_EQ(ShortNames(*view), c.rows);
        // The second number counts the whole table, shares included, and therefore stays the same
        // in all four cases.
        EXPECT_TRUE(view->Title().endsWith(QStringLiteral("(%1/%2)").arg(c.rows.size()).arg(t.GetCount())))
            << view->Title().toStdString();
        // The security selector offers the same settlements.
        QStringList offered;
        for (const SelectorEntry& e : SecCodeFilterEntries(Slot0(), t, QStringLiteral("SECURITIES")))
            offered << e.text;
        offered.sort();
        // Compared after sorting, like the rows: the selector must not offer a security that the
        // window would hide, nor leave out one that it shows.
        EXPECT_EQ(offered, c.rows);
        if (c.today && c.tomorrow)
            SaveScreenshot(TableFrame(QStringLiteral("SECURITIES")), QStringLiteral("tableviews_currency_securities_filtered"));
    }
}

} // namespace
