// The Table Properties dialog of table windows against the local gateway:
// the sections each table gets, a new order-book depth that reopens the book
// at the gateway, Apply To All reaching the slot's other books only, filter
// texts and switches applied together, and the defaults it stores and loads.
#include "support/TableFixture.h"

#include "app/Options.h"
#include "controls/PropertyGrid.h"
#include "controls/ToolBarEx.h"
#include "platform/Exceptions.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/Screenshot.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/FilterCommands.h"
#include "tableviews/MteView.h"
#include "tableviews/OrderbookOptions.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewCommands.h"
#include "tableviews/ViewSettings.h"
#include "tools/gateway/GatewayWire.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QCheckBox>
#include <QMenu>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <atomic>
#include <mutex>

namespace {

// Adds two tools to the fixture: a record of the depths the gateway was asked for, and an edit of
// one property by its caption. The tests build the dialog directly over a window's table and view
// and call OnInitDialog themselves, as no modal loop does it for them.
class TableProperties : public CTableFixture {
protected:
    // Records the depth of every ORDERBOOK open the gateway receives.
    void WatchBookOpens()
    {
        // Takes the place of the sink set in SetUp, so after this call the fixture's close and
        // refresh counts stand still and HoldOpen holds nothing.
        m_gate.SetRequestSink([this](const gateway::Request& r) {
            if (r.name == QLatin1String("ORDERBOOK") && r.headers.contains(QStringLiteral("MaxSize"))) {
                // The sink may run on a gateway thread while the test polls Depths, so both sides
                // take the lock.
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_depths << r.headers.value(QStringLiteral("MaxSize")).toInt();
            }
        });
    }
    QList<int> Depths()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_depths;
    }
    static void Edit(COrderbookOptions& d, const QString& caption, const std::function<void(CPropertyGrid&, int)>& set)
    {
        const int id = d.ItemOf(caption);
        // A failed assertion here leaves this helper only, and the calling test goes on without
        // the edit.
        ASSERT_GE(id, 0) << caption.toStdString();
        set(*d.Grid(), id);
        // The setter is called from code, not by a user's edit, so the change is announced to the
        // dialog explicitly.
        d.Grid()->SendPropertyChanged(id, 0);
    }

    std::mutex m_mutex;
    QList<int> m_depths;
};

// Opens one dialog each for a securities table, a trades table and an order book. Each sits in its
// own block, so it is gone before the next window is opened.
TEST_F(TableProperties, EachTableShowsItsSections)
{
    ASSERT_TRUE(StartReady());
    CMteView* securities = TableFrame(QStringLiteral("SECURITIES"))->View();
    {
        COrderbookOptions d(m_nSlot, securities->Replica(), securities);
        d.OnInitDialog();
        EXPECT_EQ(d.SectionTitles(), (QStringList{QStringLiteral("Filters"), QStringLiteral("Common")}));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Demo: Table Properties"));
        // The dialog has not been shown yet, so isVisible would be false for any control;
        // isVisibleTo tells whether the box would appear along with the dialog.
        EXPECT_FALSE(d.findChild<QCheckBox*>(QStringLiteral("ctl1428"))->isVisibleTo(&d));
        // The apply button is disabled while nothing has been changed.
        EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("ctl1708"))->isEnabled());
        d.Grid()->ExpandAll(true);
        d.show();
        PumpEvents();
        SaveScreenshot(&d, QStringLiteral("tableviews_table_properties"));
    }
    CChildFrame* trades = OpenTable(QStringLiteral("ALL_TRADES"));
    ASSERT_NE(trades, nullptr);
    {
        COrderbookOptions d(m_nSlot, trades->View()->Replica(), trades->View());
        d.OnInitDialog();
        EXPECT_EQ(d.SectionTitles(),
                  (QStringList{QStringLiteral("Filters"), QStringLiteral("Table Data"), QStringLiteral("Common")}));
        EXPECT_GE(d.ItemOf(QStringLiteral("Show Own Trades Only")), 0);
        EXPECT_GE(d.ItemOf(QStringLiteral("Show Previous Data")), 0);
    }
    CChildFrame* book = OpenBookByEnter(QStringLiteral("BRVK"));
    ASSERT_NE(book, nullptr);
    {
        COrderbookOptions d(m_nSlot, book->View()->Replica(), book->View());
        d.OnInitDialog();
        EXPECT_EQ(d.SectionTitles(), (QStringList{QStringLiteral("Specific"), QStringLiteral("Common")}));
        // The box that was hidden for SECURITIES is offered for an order book.
        EXPECT_TRUE(d.findChild<QCheckBox*>(QStringLiteral("ctl1428"))->isVisibleTo(&d));
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("ctl1653"))->text(), QStringLiteral("TQBR"));
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("ctl1654"))->text().trimmed(), QStringLiteral("Brenvik"));
        d.Grid()->ExpandAll(true);
        d.show();
        PumpEvents();
        SaveScreenshot(&d, QStringLiteral("tableviews_table_properties_orderbook"));
    }
    // A slot that does not exist is refused.
    EXPECT_THROW(COrderbookOptions(1000, securities->Replica(), securities), CInvalidArgException);
}

// Works in two rounds on two open books. The first applies a depth of 7 to one book and leaves the
// other at 20; the second turns on Apply To All and checks that the other book follows while the
// SECURITIES window keeps its header.
TEST_F(TableProperties, NewDepthReopensTheBookAndApplyToAllReachesTheOtherBooksOnly)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* first = OpenBookByEnter(QStringLiteral("BRVK"));
    CChildFrame* second = OpenBookByEnter(QStringLiteral("KRLN"));
    ASSERT_TRUE(first && second);
    CMteView* securities = TableFrame(QStringLiteral("SECURITIES"))->View();
    // Rows in the first book show that its original opening has been answered, so a depth of 7
    // recorded later comes from the reopening.
    ASSERT_TRUE(PumpUntil([&] { return first->View()->Model()->rowCount() > 0; }));
    WatchBookOpens();
    // Taken before any dialog is applied, for the comparison at the end.
    const int securitiesHeader = securities->Options().Header;
    {
        COrderbookOptions d(m_nSlot, first->View()->Replica(), first->View());
        d.OnInitDialog();
        d.show();   // its controls are clicked
        // The mouse click below is a real input event and needs the window to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        Edit(d, QStringLiteral("Maximum Size"), [](CPropertyGrid& g, int id) { g.SetItemInt(id, 7); });
        EXPECT_TRUE(d.IsModified());
        EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("ctl1708"))->isEnabled());
        EXPECT_EQ(first->View()->Options().MaxSize, 20) << "nothing applies before Apply";
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("ctl1708")), Qt::LeftButton);
        EXPECT_FALSE(d.IsModified());
        EXPECT_EQ(first->View()->Options().MaxSize, 7);
        EXPECT_EQ(second->View()->Options().MaxSize, 20) << "Apply To All was off";
    }
    // The request reaches the gateway some time after the click, so the record is polled and not
    // read once.
    EXPECT_TRUE(PumpUntil([&] { return Depths().contains(7); })) << "the book was not reopened at depth 7";

    {
        // A new dialog starts from the first book's present options, so its depth already reads 7
        // although this round does not edit it.
        COrderbookOptions d(m_nSlot, first->View()->Replica(), first->View());
        d.OnInitDialog();
        d.show();   // its controls are clicked
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        CheckByClick(d.findChild<QCheckBox*>(QStringLiteral("ctl1428")));
        Edit(d, QStringLiteral("Show Header"), [](CPropertyGrid& g, int id) { g.SetItemBool(id, false); });
        Edit(d, QStringLiteral("Anchor Selection"), [](CPropertyGrid& g, int id) { g.SetItemBool(id, true); });
        d.Apply();
    }
    for (CChildFrame* book : {first, second}) {
        EXPECT_EQ(book->View()->Options().Header, 0);
        EXPECT_FALSE(book->View()->List()->horizontalHeader()->isVisible());
        // The header is a view option and the anchor is kept in the table, so the two checks cover
        // both places an edit can land.
        EXPECT_EQ(book->View()->Replica()->AnchorSelection, 1);
    }
    // The depth was not edited in this round, yet it went from 20 to 7 here: Apply To All carries
    // the whole set of options, not just the two changed ones.
    EXPECT_EQ(second->View()->Options().MaxSize, 7) << "the other book took every option";
    EXPECT_EQ(securities->Options().Header, securitiesHeader) << "no window but order books";
}

// Checks that several edits wait for one Apply and then reach the table, the view and the filter
// bar together.
TEST_F(TableProperties, FiltersApplyTogetherAndStarClearsTheBoards)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = TableFrame(QStringLiteral("SECURITIES"));
    CMteView* view = frame->View();
    CTableBase& t = *view->Replica();
    // Gives the filters known starting values, so that each check after Apply sees a real change:
    // the board from TQBR to empty, the two switches from 0 to 1.
    t.FilterBoardID = QStringLiteral("TQBR");
    t.FilterFutures = 0;
    t.FilterOptions = 0;
    COrderbookOptions d(m_nSlot, &t, view);
    d.OnInitDialog();
    // The star means every board, which the table stores as an empty filter text.
    Edit(d, QStringLiteral("Boards Filter"), [](CPropertyGrid& g, int id) { g.SetItemText(id, QStringLiteral("*")); });
    Edit(d, QStringLiteral("Filter Futures"), [](CPropertyGrid& g, int id) { g.SetItemBool(id, true); });
    Edit(d, QStringLiteral("Filter Options"), [](CPropertyGrid& g, int id) { g.SetItemBool(id, true); });
    // Gridlines Type shows the default style 3 as its third entry.
    const int type = d.ItemOf(QStringLiteral("Gridlines Type"));
    int entry = -1;
    ASSERT_TRUE(d.Grid()->GetItemInt(type, entry));
    // Entries count from 0 and styles from 1, so style 3 shows as entry 2.
    EXPECT_EQ(entry, view->Options().GridlinesStyle - 1);
    // Entry 3 is therefore style 4, as checked after Apply.
    Edit(d, QStringLiteral("Gridlines Type"), [](CPropertyGrid& g, int id) { g.SetItemInt(id, 3); });
    d.Apply();
    EXPECT_TRUE(t.FilterBoardID.isEmpty());
    EXPECT_EQ(t.FilterFutures, 1);
    EXPECT_EQ(t.FilterOptions, 1);
    EXPECT_EQ(view->Options().GridlinesStyle, 4) << "Standard";
    // The bar's buttons carry their command in the action's data. Both must show as checked,
    // though the switches were changed in the dialog and not on the bar.
    for (QAction* a : frame->FilterBar()->actions())
        if (a->data().toInt() == filtercmd::Futures || a->data().toInt() == filtercmd::Options) {
            EXPECT_TRUE(a->isChecked()) << a->text().toStdString();
        }

    // With Auto Apply a change applies at once.
    d.findChild<QCheckBox*>(QStringLiteral("ctl1332"))->setChecked(true);
    // Apply is not called this time; the edit alone has to bring the table's switch from 1 back to
    // 0 and leave the dialog unmodified.
    Edit(d, QStringLiteral("Filter Futures"), [](CPropertyGrid& g, int id) { g.SetItemBool(id, false); });
    EXPECT_EQ(t.FilterFutures, 0);
    EXPECT_FALSE(d.IsModified());
}

// Saves edited values as the defaults, looks at the stored keys, then loads them into a second
// dialog.
TEST_F(TableProperties, SaveAsDefaultLeavesTheWorkspaceAndGridToEachWindow)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* book = OpenBookByEnter(QStringLiteral("BRVK"));
    ASSERT_NE(book, nullptr);
    CMteView* view = book->View();
    const QString key = view->Keys().defaults;
    ASSERT_TRUE(key.endsWith(QStringLiteral("_Default"))) << key.toStdString();
    {
        COrderbookOptions d(m_nSlot, view->Replica(), view);
        d.OnInitDialog();
        Edit(d, QStringLiteral("Maximum Size"), [](CPropertyGrid& g, int id) { g.SetItemInt(id, 12); });
        Edit(d, QStringLiteral("Space ID"), [](CPropertyGrid& g, int id) { g.SetItemInt(id, 3); });
        Edit(d, QStringLiteral("Show Gridlines"), [](CPropertyGrid& g, int id) { g.SetItemBool(id, false); });
        // Saving takes the values as edited in the dialog, without an Apply: the depth of 12 is
        // stored although the window was not given it.
        d.OnMenuCommand(COrderbookOptions::ID_SAVE_DEFAULT);
    }
    CProfile* profile = AppProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->GetProfileInt(key, QStringLiteral("MaxSize"), -1), 12);
    EXPECT_EQ(profile->GetProfileInt(key, QStringLiteral("GridlinesStyle"), -1), view->Options().GridlinesStyle);
    // Reading with -1 as the default tells a missing key from a stored one. Space ID was edited to
    // 3 and the grid lines switched off, yet neither may be written.
    EXPECT_EQ(profile->GetProfileInt(key, QStringLiteral("SpaceID"), -1), -1);
    EXPECT_EQ(profile->GetProfileInt(key, QStringLiteral("Grid"), -1), -1);
    QByteArray record;
    EXPECT_TRUE(profile->GetProfileBinary(key, QStringLiteral("LF"), record));
    // The font is stored as one binary record, whose length must match exactly.
    EXPECT_EQ(record.size(), kLogFontSize);

    // Loading reads them with their defaults: workspace 0, grid lines on.
    profile->WriteProfileInt(key, QStringLiteral("MaxSize"), 15);
    // The stored depth was just changed from 12 to 15, so a 15 in this dialog can only have come
    // from the profile.
    COrderbookOptions d(m_nSlot, view->Replica(), view);
    d.OnInitDialog();
    d.OnMenuCommand(COrderbookOptions::ID_LOAD_DEFAULT);
    // Loading fills the dialog and does not apply anything, so the values count as unsaved edits.
    EXPECT_TRUE(d.IsModified());
    EXPECT_EQ(d.Values().MaxSize, 15);
    // Neither key was stored, so these come from the loader's own defaults and not from the 3 and
    // the false edited earlier.
    EXPECT_EQ(d.Values().SpaceID, 0);
    EXPECT_EQ(d.Values().Grid, 1);
    // The loaded depth must also show in the property grid, not just in the dialog's values.
    int depth = 0;
    ASSERT_TRUE(d.Grid()->GetItemInt(d.ItemOf(QStringLiteral("Maximum Size")), depth));
    EXPECT_EQ(depth, 15);
}

// The system menu's item of a frame, by its command.
QAction* SystemMenuItem(CChildFrame& frame, int id)
{
    // An action without data, such as a plain separator, reads as 0, so the id looked for must not
    // be 0.
    for (QAction* a : frame.systemMenu()->actions())
        if (a->data().toInt() == id)
            return a;
    return nullptr;
}

// A frame's system menu opened by a right click on its title bar, and the
// item clicked in it.
void ChooseFromSystemMenu(CChildFrame& frame, QAction* item)
{
    // The height comes from the frame's own style, so the click lands on the title bar whatever
    // the style. A frame 400 wide with a 24 high bar is clicked at (200, 12).
    const int titleHeight = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &frame);
    const QPoint title(frame.width() / 2, titleHeight / 2);
    QString why;
    bool chosen = false;
    // The function passed in runs while the menu is open. Two results are kept because the menu
    // may open and the item still not be chosen; either step can put its reason in the text.
    const bool opened = realinput::PressRight(&frame, title, [&](QMenu& menu) {
        EXPECT_EQ(&menu, frame.systemMenu());
        chosen = realinput::ChooseInOpenMenu(&menu, realinput::PathTo(&menu, item), realinput::By::Mouse, &why);
    }, &why);
    EXPECT_TRUE(opened && chosen) << why.toStdString();
}

// Opens the properties four ways, by command and by system menu under each options style, and
// checks which window comes up. It also compares the system menu of a plain table with that of an
// order book.
TEST_F(TableProperties, TheCommandAndTheSystemMenuOpenTheDialogOrTheSheetByOptionsStyle)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = TableFrame(QStringLiteral("SECURITIES"));
    CMteView* view = frame->View();
    bool enabled = false, checked = false;
    ViewCommandState(*view, viewcmd::TableProperties, enabled, checked);
    EXPECT_TRUE(enabled);
    QAction* menuItem = SystemMenuItem(*frame, viewcmd::TableProperties);
    ASSERT_NE(menuItem, nullptr);
    EXPECT_EQ(menuItem->text(), QStringLiteral("Table Properties..."));
    EXPECT_EQ(SystemMenuItem(*frame, 34119), nullptr) << "security properties are an order book's";
    const QList<QAction*> items = frame->systemMenu()->actions();
    // Asserted first because the next line reads the item before the last, which needs at least
    // two.
    ASSERT_GE(items.size(), 2);
    EXPECT_TRUE(items[items.size() - 2]->isSeparator());

    // What is modal while it runs: its kind, title, the sheet's page, and
    // whether the application names it as its options window.
    struct Seen {
        QString kind, title;
        int page = -1;
        bool published = false;
    };
    // Looked for from inside whatever loop runs while it is up: the system
    // menu's item opens it under the menu's own handler, below this test.
    auto run = [&](const std::function<void()>& open) {
        Seen seen;
        // The call to open does not return while the modal window is up. The timer still fires
        // inside that window's event loop, which is how it can be inspected and closed.
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // Nothing modal is up yet, for example while the menu is still being worked; the next
            // tick looks again.
            if (!modal)
                return;
            // Stopped before the window is closed, so that one window is recorded once.
            watch.stop();
            seen.kind = QString::fromLatin1(modal->metaObject()->className());
            seen.title = modal->windowTitle();
            if (auto* sheet = qobject_cast<COptions*>(modal))
                seen.page = sheet->ActiveIndex();
            // Read while the window is still up, as the pointer has to be empty again after it
            // ends.
            seen.published = App().m_pOptionsWindow.data() == modal;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        watch.start();
        open();
        // Covers an open that brought up no modal window, where the timer is still running; the
        // kind then stays empty and the check on it fails.
        watch.stop();
        EXPECT_EQ(App().m_pOptionsWindow.data(), nullptr) << "cleared when it ends";
        return seen;
    };
    struct Case {
        const char* name;
        int newStyle;
        bool fromMenu;
        const char* kind;
        int page;
    };
    // The new style gives the dialog, which has no pages, so its page stays -1. The old style
    // gives the options sheet, opened at page index 2.
    const Case cases[] = {
        {"command, new style", 1, false, "COrderbookOptions", -1},
        {"system menu, new style", 1, true, "COrderbookOptions", -1},
        {"system menu, old style", 0, true, "COptions", 2},
        {"command, old style", 0, false, "COptions", 2},
    };
    for (const Case& c : cases) {
        // Set on the running terminal before each case, so the choice must be made when the
        // command runs and not at the start.
        App().m_settings.newOptionsStyle = c.newStyle;
        const Seen seen = run([&] {
            if (c.fromMenu)
                ChooseFromSystemMenu(*frame, menuItem);
            else
                RunViewCommand(*view, viewcmd::TableProperties);
        });
        EXPECT_EQ(seen.kind, QString::fromLatin1(c.kind)) << c.name;
        EXPECT_EQ(seen.page, c.page) << c.name << ": the tables page";
        // Only the dialog's title is compared; for the sheet the kind and page are enough.
        if (c.newStyle) {
            EXPECT_EQ(seen.title, QStringLiteral("Demo: Table Properties")) << c.name;
        }
        EXPECT_TRUE(seen.published) << c.name;
    }
    App().m_settings.newOptionsStyle = 1;
    // The dialog keeps its layout for the next time.
    EXPECT_EQ(AppProfile()->GetProfileInt(QStringLiteral("Dialogs\\OrderbookOptions"), QStringLiteral("ExpandCommon"), -1),
              0);

    // An order book's frame also offers its security's properties.
    CChildFrame* book = OpenBookByEnter(QStringLiteral("BRVK"));
    ASSERT_NE(book, nullptr);
    ASSERT_NE(SystemMenuItem(*book, viewcmd::TableProperties), nullptr);
    // The same id was missing from the SECURITIES frame's menu above, so the item depends on the
    // kind of window.
    QAction* security = SystemMenuItem(*book, 34119);
    ASSERT_NE(security, nullptr);
    EXPECT_EQ(security->text(), QStringLiteral("Security Properties..."));
}

} // namespace
