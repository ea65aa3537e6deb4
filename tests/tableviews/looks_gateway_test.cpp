// How the terminal looks to a trader who starts it with a new profile on a
// 1680x1050 screen: each window opens at a size that shows its columns
// whole, no text of a heading or a cell is cut, headings are words rather
// than field names, and the toolbars show pictures. Every window is saved
// under screenshots/looks/ to be looked at.
#include "controls/LoopGuard.h"
#include "support/TableFixture.h"

#include "controls/ListCtrlEx.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/FieldChooserDlg.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewCommands.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QScreen>
#include <QTableView>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <map>

namespace {

// The offscreen platform of this suite has one 1680x1050 screen.
class ScreenEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance())
            return;
        m_config.setFileTemplate(QDir::tempPath() + QStringLiteral("/looks-screen-XXXXXX.json"));
        ASSERT_TRUE(m_config.open());
        m_config.write(R"({"screens": [{"name": "looks", "x": 0, "y": 0, "width": 1680, "height": 1050,
                           "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        m_config.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + m_config.fileName().toLocal8Bit());
        static int argc = 1;
        static char name[] = "looks_tests";
        static char* argv[] = {name, nullptr};
        new CGuardedApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }

private:
    QTemporaryFile m_config;
};
[[maybe_unused]] ::testing::Environment* const g_screen = ::testing::AddGlobalTestEnvironment(new ScreenEnvironment);

void Shot(QWidget* widget, const QString& name)
{
    EXPECT_FALSE(SaveScreenshot(widget, QStringLiteral("looks/") + name).isEmpty()) << name.toStdString();
}

// The header's spacing on either side of a heading.
constexpr int kHeadingMargins = 2 * 4;

// Every heading in words and whole, every cell text whole; the window
// scrolls sideways only when the main window is too narrow for it.
void ExpectTidyTable(CChildFrame* frame)
{
    SCOPED_TRACE(frame->WindowKind().toStdString());
    const CMteView* view = frame->View();
    const QTableView* list = view->List();
    const CTableListModel* model = view->Model();
    const QHeaderView* header = list->horizontalHeader();
    const QFontMetrics cells = list->fontMetrics();
    const QFontMetrics headings = header->fontMetrics();
    ASSERT_GT(model->HeaderColumnCount(), 0);
    for (int h = 0; h < model->HeaderColumnCount(); ++h) {
        const BASEFIELD* f = model->FieldAt(h);
        ASSERT_NE(f, nullptr);
        SCOPED_TRACE(f->fieldName.toStdString());
        const QString heading = model->headerData(h, Qt::Horizontal).toString();
        EXPECT_NE(heading, f->fieldName) << "a heading in words";
        EXPECT_EQ(model->headerData(h, Qt::Horizontal, Qt::ToolTipRole).toString(), heading);
        const int width = header->sectionSize(h);
        // Numbers' headings as well as texts'; a picture heading shows no text.
        if (!((f->format & HDF_IMAGE) && !(f->format & HDF_STRING))) {
            EXPECT_LE(headings.horizontalAdvance(heading) + kHeadingMargins, width) << "heading cut: " << heading.toStdString();
        }
        for (int row = 0; row < std::min(model->rowCount(), 50); ++row) {
            const QString text = model->data(model->index(row, h)).toString().trimmed();
            EXPECT_LE(cells.horizontalAdvance(text) + model->CellPadding(), width) << "cut: " << text.toStdString();
        }
    }
    const QMdiArea* area = frame->mdiArea();
    ASSERT_NE(area, nullptr);
    if (header->length() > list->viewport()->width()) {
        EXPECT_GE(frame->geometry().right() + 1, area->viewport()->width() - 1) << "columns out of view";
    }
    EXPECT_LE(frame->geometry().right() + 1, area->viewport()->width()) << "the window runs out of the main window";
    // The filter bar's buttons and filters all in view, none behind the
    // extension arrow, unless the main window is too narrow for them.
    const auto* bar = frame->findChild<QToolBar*>(QStringLiteral("ctl32777"));
    if (bar && bar->isVisible() && frame->geometry().right() + 1 < area->viewport()->width()) {
        for (QAction* action : bar->actions()) {
            const QWidget* item = bar->widgetForAction(action);
            if (item && !action->isSeparator()) {
                EXPECT_TRUE(item->isVisible()) << "behind the bar's arrow: " << action->text().toStdString();
            }
        }
    }
}

// Every shown column of a tool window's list in view.
void ExpectListInView(const CListCtrlEx* list)
{
    const QHeaderView* header = list->horizontalHeader();
    EXPECT_LE(header->length(), list->viewport()->width()) << list->window()->windowTitle().toStdString();
}

class Looks : public CTableFixture {
protected:
    void SetUp() override
    {
        m_screen = QRect(0, 0, 1680, 1050);
        CTableFixture::SetUp();
        // A new profile: the main window opens as it does the first time.
        Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 1); });
    }

    CChildFrame* Open(const QString& table)
    {
        CChildFrame* frame = TableFrame(table) ? TableFrame(table) : OpenTable(table);
        PumpUntil([&] { return (frame = TableFrame(table)) && frame->View(); });
        return frame;
    }

    // An order of the slot's own client; `cross` buys at the offer, so that
    // it trades, else it waits below the market.
    void PlaceOrder(bool cross)
    {
        const CLSecurity* brvk = Slot0().FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
        ASSERT_NE(brvk, nullptr);
        QString reply;
        ASSERT_GT(BuyOneLot(QStringLiteral("BRVK"), cross ? int32_t(brvk->OFFER) + 100 : int32_t(brvk->BID) - 500, &reply), 0)
            << reply.toStdString();
    }

    // A stop order far from the market.
    void PlaceStopOrder()
    {
        CRequestSocket& s = Slot0();
        const CLSecurity* brvk = s.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
        ASSERT_NE(brvk, nullptr);
        const QString far = FormatScaledPrice(*brvk, int64_t(brvk->LAST) * 3);
        QString reply, numbers;
        ASSERT_GT(s.ExecuteTransaction(QStringLiteral("STOPORDER"),
                                       TransactionParams(s.m_brokerIface, QStringLiteral("STOPORDER"),
                                              {{"ACCOUNT", "L01-00000F00"}, {"BUYSELL", "B"}, {"MKTLIMIT", "L"},
                                               {"SECBOARD", "TQBR"}, {"SECCODE", "BRVK"}, {"PRICE", far},
                                               {"QUANTITY", "1"}, {"ALERTPRICE", far}, {"BROKERREF", "demo"}}),
                                       reply, numbers),
                  0)
            << reply.toStdString();
    }

    static QString FormatScaledPrice(const CLSecurity& s, int64_t value)
    {
        QString digits = QString::number(value);
        if (s.DECIMALS > 0) {
            digits = digits.rightJustified(s.DECIMALS + 1, QLatin1Char('0'));
            digits.insert(digits.size() - s.DECIMALS, QLatin1Char('.'));
        }
        return digits;
    }

    // Shows the window's rows and waits until it is loaded.
    void WaitLoaded(CChildFrame* frame, int rows = 0)
    {
        EXPECT_TRUE(PumpUntil([&] {
            return !frame->windowTitle().contains(QStringLiteral("Loading")) && frame->View()->Model()->rowCount() >= rows;
        })) << frame->windowTitle().toStdString();
        PumpEvents();
    }
};

TEST_F(Looks, EveryWindowOfANewProfileOpensTidy)
{
    ASSERT_TRUE(StartReady());
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1680, 1050));
    // The first start fills the screen.
    EXPECT_TRUE(Frame().isMaximized());
    CChildFrame* securities = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (securities = TableFrame(QStringLiteral("SECURITIES"))) && securities->View(); }));
    WaitLoaded(securities, 1);
    ExpectTidyTable(securities);
    Shot(&Frame(), QStringLiteral("main_securities"));
    Shot(securities, QStringLiteral("securities"));

    // The order book: its three columns and ten quotes a side.
    CChildFrame* book = OpenBookByEnter(QStringLiteral("BRVK"));
    ASSERT_NE(book, nullptr);
    WaitLoaded(book, 20);
    ExpectTidyTable(book);
    EXPECT_EQ(book->View()->Model()->HeaderColumnCount(), 3);
    EXPECT_GE(book->View()->List()->viewport()->height(), 20 * book->View()->List()->verticalHeader()->defaultSectionSize());
    Shot(book, QStringLiteral("orderbook"));
    // With the trader's own orders and volumes, in three columns and in two.
    RunViewCommand(*book->View(), viewcmd::ExtendedData);
    WaitLoaded(book, 20);
    ExpectTidyTable(book);
    Shot(book, QStringLiteral("orderbook_extended"));
    RunViewCommand(*book->View(), viewcmd::TechDetail);
    WaitLoaded(book, 10);
    ExpectTidyTable(book);
    Shot(book, QStringLiteral("orderbook_extended_two_columns"));
    RunViewCommand(*book->View(), viewcmd::TechDetail);
    RunViewCommand(*book->View(), viewcmd::ExtendedData);
    WaitLoaded(book, 20);

    // A window in the background counts its rows as they come.
    CChildFrame* orders = Open(QStringLiteral("ORDERS"));
    ASSERT_NE(orders, nullptr);
    WaitLoaded(orders);
    Frame().MdiArea()->setActiveSubWindow(securities);
    PlaceOrder(false);
    PlaceOrder(true);
    EXPECT_TRUE(PumpUntil([&] { return orders->windowTitle().endsWith(QStringLiteral("(2/2)")); }))
        << orders->windowTitle().toStdString();
    PlaceStopOrder();
    const struct {
        const char* table;
        int rows;
    } tables[] = {{"ORDERS", 2}, {"TRADES", 1}, {"STOPORDERS", 1}, {"POSITIONS", 1}, {"FIRM_HOLDING_TOTAL", 1}, {"INDEXES", 1}};
    for (const auto& t : tables) {
        CChildFrame* frame = Open(QString::fromLatin1(t.table));
        ASSERT_NE(frame, nullptr) << t.table;
        WaitLoaded(frame, t.rows);
        ExpectTidyTable(frame);
        Shot(frame, QString::fromLatin1(t.table).toLower());
    }
    Shot(&Frame(), QStringLiteral("main_all"));

    Frame().MdiArea()->setActiveSubWindow(securities);
    PumpEvents();
    const struct {
        ToolWindow which;
        const char* name;
    } tools[] = {{ToolWindow::ConnectionManager, "connection_manager"},
                 {ToolWindow::EventViewer, "event_viewer"},
                 {ToolWindow::FieldChooser, "field_chooser"}};
    for (const auto& t : tools) {
        QWidget* tool = Frame().ToolWindowOf(t.which);
        ASSERT_NE(tool, nullptr);
        tool->show();
        ASSERT_TRUE(PumpUntil([tool] { return tool->isVisible(); }));
        PumpEvents();
        for (const CListCtrlEx* list : tool->findChildren<CListCtrlEx*>())
            ExpectListInView(list);
        if (t.which == ToolWindow::EventViewer) {
            // The events' texts show whole while the screen has room for them.
            const CListCtrlEx* list = tool->findChild<CListCtrlEx*>();
            ASSERT_NE(list, nullptr);
            constexpr int kEvent = 7;
            const bool atScreenEdge = tool->frameGeometry().right() + 1 >= tool->screen()->availableGeometry().right() + 1;
            ASSERT_GT(list->model()->rowCount(), 0);
            for (int row = 0; row < list->model()->rowCount() && !atScreenEdge; ++row) {
                const QString text = list->model()->index(row, kEvent).data().toString();
                EXPECT_LE(list->fontMetrics().horizontalAdvance(text), list->horizontalHeader()->sectionSize(kEvent))
                    << "cut: " << text.toStdString();
            }
        }
        Shot(tool, QString::fromLatin1(t.name));
    }

    // The Standard bar's "Child Toolbar" hides and shows the active
    // window's filter bar.
    Frame().MdiArea()->setActiveSubWindow(securities);
    ASSERT_TRUE(securities->BarShown());
    EXPECT_TRUE(App().Commands().State(32777).checked);
    ASSERT_TRUE(App().Commands().Execute(32777));
    EXPECT_FALSE(securities->BarShown());
    ASSERT_TRUE(App().Commands().Execute(32777));
    EXPECT_TRUE(securities->BarShown());
    // A table window has no status bar of its own.
    EXPECT_FALSE(App().Commands().State(32776).enabled);

    // Modal windows are taken while they run, once they are up and laid out.
    QString modalTitle;
    auto shootModal = [&modalTitle](const QString& name) {
        auto* poll = new QTimer(QApplication::instance());
        poll->setInterval(50);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, name, &modalTitle] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            modalTitle = modal->windowTitle();
            Shot(modal, name);
            modal->close();
        });
        poll->start();
    };
    shootModal(QStringLiteral("slots_editor"));
    ASSERT_TRUE(App().Commands().Execute(39003));
    EXPECT_FALSE(modalTitle.isEmpty());
    modalTitle.clear();
    shootModal(QStringLiteral("about"));
    ASSERT_TRUE(App().Commands().Execute(57664));
    EXPECT_FALSE(modalTitle.isEmpty());
}

// A hidden field keeps its row in the chooser: the row under the pointer is
// still the one just clicked, and the next click hides the field meant.
TEST_F(Looks, TheFieldChoosersRowsStayPutWhenAFieldIsHidden)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* securities = TableFrame(QStringLiteral("SECURITIES"));
    ASSERT_NE(securities, nullptr);
    Frame().MdiArea()->setActiveSubWindow(securities);
    auto* chooser = dynamic_cast<CFieldChooserDlg*>(Frame().ToolWindowOf(ToolWindow::FieldChooser));
    ASSERT_NE(chooser, nullptr);
    chooser->SetView(securities->View());
    chooser->show();
    ASSERT_TRUE(PumpUntil([chooser] { return chooser->isVisible(); }));
    PumpEvents();
    QStringList before;
    for (int r = 0; r < chooser->FieldList()->GetItemCount(); ++r)
        before << QString::number(chooser->FieldOfRow(r));
    const int shownColumns = securities->View()->Model()->HeaderColumnCount();
    // A click on the picture of a row shows or hides its field.
    auto click = [chooser](int row) {
        CListCtrlEx* list = chooser->FieldList();
        const QRect cell = list->visualRect(list->model()->index(row, CFieldChooserDlg::ColVisible));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + 6, cell.center().y()));
        PumpEvents();
    };
    // Hiding the fields of rows 3 and 4, one click after the other.
    click(3);
    click(4);
    QStringList after;
    for (int r = 0; r < chooser->FieldList()->GetItemCount(); ++r)
        after << QString::number(chooser->FieldOfRow(r));
    EXPECT_EQ(after, before);
    EXPECT_EQ(securities->View()->Model()->HeaderColumnCount(), shownColumns - 2);
    Shot(chooser, QStringLiteral("field_chooser_two_hidden"));
    // Shown again, each goes back to its place.
    click(4);
    click(3);
    EXPECT_EQ(securities->View()->Model()->HeaderColumnCount(), shownColumns);
    const int third = securities->View()->List()->horizontalHeader()->logicalIndex(3);
    EXPECT_EQ(securities->View()->Model()->FieldAt(third), &securities->View()->Replica()->m_fields[size_t(before[3].toInt())]);
}

} // namespace
