// One clock for a trade's and an order's time, with the exchange's clock
// hours away from this machine's and the time settings of the options: the
// time "Remove Orders..." lists for an order is the one the Orders window
// shows, and the time Convert Data writes for a trade is the one All
// Trades shows. After the removal the list says what became of each order,
// and its headings stand whole. Everything is reached from the main
// window's menus and the windows' context menus, as a trader reaches it.
// Pictures land under the screenshot folder's tableviews/.
#include "tests/support/DemoTerminal.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/OwnOrder.h"
#include "tests/support/RealInput.h"
#include "tests/support/XlsxReader.h"

#include "controls/ComboBoxAuto.h"
#include "controls/FileDialogEx.h"
#include "controls/FlatHeaderCtrl.h"
#include "controls/ListCtrlEx.h"
#include "core/iface/MicexCodes.h"
#include "orders/SelectOrdersDlg.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tablemodel/Columns.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tables/rows/TransactionParams.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tableviews/export/dialogs/ConvertDataDlg.h"
#include "tableviews/export/dialogs/DialogIds.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <typeinfo>

namespace {

using demo::CDemoTerminal;

// The time settings of the options' Monitor page, as the profile keeps them.
struct Clock {
    const char* name;
    int mode;    // "TimeZoneMode": 0 automatic, 1 local time, 2 offset
    int hours;   // "TimeZoneOffset"
};

void PrintTo(const Clock& c, std::ostream* os)
{
    *os << c.name;
}

QString Shot(QWidget* widget, const QString& name)
{
    const QString path = CDemoTerminal::Shot(widget, QStringLiteral("tableviews/") + name);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
    return path;
}

// The next modal dialog of a class without a meta-object of its own, acted
// on once it is the one on top (a dialog it opens from is passed over).
template <class D>
void WhenModal(const std::function<void(D&)>& act)
{
    auto* timer = new QTimer;
    QElapsedTimer started;
    started.start();
    QObject::connect(timer, &QTimer::timeout, [timer, started, act] {
        if (auto* d = dynamic_cast<D*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(*d);
        } else if (started.elapsed() > testwait::kHangMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal " << typeid(D).name();
        }
    });
    timer->start(10);
}

// The column of a table window that shows a field; -1 when not shown.
int ColumnOf(CTableListModel& model, const char* field)
{
    for (int c = 0; c < model.columnCount(); ++c)
        if (const BASEFIELD* f = model.FieldAt(c); f && f->fieldName == QLatin1String(field))
            return c;
    return -1;
}

// The text a table window shows in a row's column; the row is looked for
// among the rows it lists.
QString CellOf(CTableListModel& model, const CItem* row, int column)
{
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.RowAt(r) == row)
            return model.data(model.index(r, column), Qt::DisplayRole).toString();
    return QString();
}

class OneClock : public ::testing::TestWithParam<Clock> {
protected:
    void SetUp() override
    {
        // The exchange hours away from this machine, near its midday.
        demo::DemoTerminalOptions options;
        options.clockOffsetMinutes = demo::HoursAwayNearMiddayMinutes();
        QString error;
        ASSERT_TRUE(m_demo.StartServers(options, &error)) << error.toStdString();
        ASSERT_TRUE(m_demo.WriteProfile(&error)) << error.toStdString();
        const Clock clock = GetParam();
        m_demo.EditProfile([clock](CProfile& p) {
            p.WriteProfileInt(QStringLiteral("Timer\\00"), QStringLiteral("TimeZoneMode"), clock.mode);
            p.WriteProfileInt(QStringLiteral("Timer\\00"), QStringLiteral("TimeZoneOffset"), clock.hours);
        });
        ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
        ASSERT_EQ(m_demo.Slot().m_nTimeZoneMode, clock.mode);
        // The clock difference the login measured.
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return std::abs(m_demo.Slot().TimeSettings().clockDifference) > 3000; }))
            << "the exchange's clock stands where this machine's does";
        m_demo.Frame().showMaximized();
    }

    CChildFrame* TableWindow(const QString& table)
    {
        return m_demo.TableWindow(table);
    }

    CChildFrame* OpenTable(const QString& item, const QString& table)
    {
        QString why;
        if (!realinput::ChooseFromMenuBar(m_demo.Frame().menuBar(), {QStringLiteral("Tables"), item},
                                          realinput::By::Mouse, &why)) {
            ADD_FAILURE() << item.toStdString() << ": " << why.toStdString();
            return nullptr;
        }
        CChildFrame* frame = nullptr;
        CDemoTerminal::PumpUntil([&] { return (frame = TableWindow(table)) != nullptr; });
        if (frame)
            frame->showMaximized();
        return frame;
    }

    // A buy of one lot of TQBR BRVK a tenth below the best offer, resting
    // in the queue: its number, or 0 (the failure reported).
    int64_t PlaceRestingBuy()
    {
        CRequestSocket& slot = m_demo.Slot();
        const CLSecurity* security = nullptr;
        if (!CDemoTerminal::PumpUntil([&] {
                return (security = slot.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false)) != nullptr
                       && security->OFFER > 1000;
            })) {
            ADD_FAILURE() << "no offer for TQBR BRVK";
            return 0;
        }
        const int32_t step = std::max<int32_t>(1, security->MINSTEP);
        const int32_t price = int32_t(security->OFFER - security->OFFER / 10) / step * step;
        const CLOrder order = OwnOneLotBuy(slot, *security, price);
        QString reply, numbers;
        const int64_t number = slot.ExecuteTransaction(
            QStringLiteral("ORDER"),
            BuildTransactionParams(slot.m_exchangeIface, TableCode::ORDER, order, order.PriceDecimals), reply, numbers);
        if (number <= 0)
            ADD_FAILURE() << reply.toStdString();
        return std::max<int64_t>(number, 0);
    }

    CDemoTerminal m_demo;
};

TEST_P(OneClock, RemoveOrdersListsAnOrderAtTheTimeTheOrdersWindowShowsAndSaysWhatItRemoved)
{
    CChildFrame* frame = OpenTable(QStringLiteral("Orders"), QStringLiteral("ORDERS"));
    ASSERT_NE(frame, nullptr);
    const int64_t first = PlaceRestingBuy();
    const int64_t second = PlaceRestingBuy();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    CTableListModel& model = *frame->View()->Model();
    const CLOrder* order = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        order = nullptr;
        for (int r = 0; r < model.rowCount(); ++r)
            if (const auto* o = dynamic_cast<const CLOrder*>(model.RowAt(r)); o && o->ORDERNO == first)
                order = o;
        return order != nullptr && model.rowCount() >= 2;
    })) << "the orders did not reach the window";
    const int timeColumn = ColumnOf(model, "ORDERTIME");
    ASSERT_GE(timeColumn, 0) << "the Orders window shows no time";
    const QString shown = CellOf(model, order, timeColumn);
    ASSERT_FALSE(shown.isEmpty());
    Shot(frame, QStringLiteral("one_clock_orders_%1").arg(QString::fromLatin1(GetParam().name)));

    QString listed, before, after;
    int listedCount = 0;
    bool headingsWhole = true;
    QStringList clipped;
    WhenModal<CSelectOrdersDlg>([&](CSelectOrdersDlg& select) {
        // Every active order, not the clicked one alone.
        CheckByClick(DialogCtl<QCheckBox>(select, 1234), false);
        WhenModal<COrdersList>([&](COrdersList& list) {
            CListCtrlEx* rows = list.List();
            for (int r = 0; r < int(list.m_items.size()); ++r)
                if (list.m_items[size_t(r)]->ORDERNO == first)
                    listed = rows->GetItemText(r, kWdColTime);
            // Each heading whole in its column, at the size the list opens.
            CFlatHeaderCtrl* header = rows->GetFlatHeader();
            for (int c = 0; c < rows->GetColumnCount(); ++c) {
                const FlatHeaderItem item = header->GetItem(c);
                if (header->GetItemWidth(item, false) + 2 * header->Spacing() > rows->GetColumnWidth(c)) {
                    headingsWhole = false;
                    clipped << item.text;
                }
            }
            before = list.SummaryText();
            listedCount = int(list.m_items.size());
            Shot(&list, QStringLiteral("one_clock_remove_orders_%1").arg(QString::fromLatin1(GetParam().name)));
            ClickControl(DialogCtl<QPushButton>(list, 1));
            CDemoTerminal::PumpUntil([&] { return !list.Running(); });
            after = list.SummaryText();
            Shot(&list, QStringLiteral("one_clock_removed_%1").arg(QString::fromLatin1(GetParam().name)));
            EscapeFrom(list);
        });
        ClickControl(DialogCtl<QPushButton>(select, 1));
        // The list's end brings the trader back here.
        EscapeFrom(select);
    });
    QTableView* list = frame->View()->List();
    int row = -1;
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.RowAt(r) == order)
            row = r;
    ASSERT_GE(row, 0);
    ASSERT_TRUE(realinput::ClickRow(list, row));
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    const realinput::MenuResult chosen =
        realinput::RightClickAndChoose(list->viewport(), at, {QStringLiteral("Remove Orders...")});
    ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return !after.isEmpty() && !QApplication::activeModalWidget(); }));

    EXPECT_EQ(listed.toStdString(), shown.toStdString()) << "the order's time in Remove Orders and in the Orders window";
    EXPECT_TRUE(headingsWhole) << "cut: " << clipped.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(before.startsWith(QStringLiteral("Number of orders to be deleted: "))) << before.toStdString();
    // The slot's orders are the two placed here: both listed, both removed.
    EXPECT_EQ(listedCount, 2);
    EXPECT_TRUE(after.contains(QStringLiteral("Removed: %1").arg(listedCount))) << after.toStdString();
    EXPECT_TRUE(after.startsWith(QStringLiteral("Number of orders to be deleted: 0."))) << after.toStdString();
    EXPECT_TRUE(m_demo.Exit());
}

TEST_P(OneClock, ConvertDataWritesATradeAtTheTimeAllTradesShows)
{
    CChildFrame* frame = OpenTable(QStringLiteral("All Trades"), QStringLiteral("ALL_TRADES"));
    ASSERT_NE(frame, nullptr);
    CMteView& view = *frame->View();
    CTableListModel& model = *view.Model();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return model.rowCount() > 10; }));
    PickChoice(frame->BoardFilter(), QStringLiteral("TQBR"));
    PickChoice(frame->SecurityFilter(), QStringLiteral("Karelin"));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return model.rowCount() > 0; }));
    const int timeColumn = ColumnOf(model, "TRADETIME");
    ASSERT_GE(timeColumn, 0) << "All Trades shows no time";
    // The trade the workbook's first row stands for: the first of the
    // security in the table, with one row per trade.
    const CLBaseTrade* trade = nullptr;
    for (CItem* row : m_demo.Slot().m_ALL_TRADES) {
        const auto* t = dynamic_cast<const CLBaseTrade*>(row);
        if (t && t->SECBOARD.trimmed() == QLatin1String("TQBR") && t->SECCODE.trimmed() == QLatin1String("KRLN")) {
            trade = t;
            break;
        }
    }
    ASSERT_NE(trade, nullptr);
    const QString shown = CellOf(model, trade, timeColumn);
    ASSERT_FALSE(shown.isEmpty()) << "All Trades does not list the security's first trade";
    Shot(frame, QStringLiteral("one_clock_all_trades_%1").arg(QString::fromLatin1(GetParam().name)));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("karelin.xlsx"));
    bool saved = false;
    WhenModalDialog<CConvertDataDlg>([&](CConvertDataDlg& d) {
        auto* edit = DialogCtl<QLineEdit>(d, ExportDialogIds::kTicker);
        if (edit->text().trimmed().isEmpty()) {
            ClickControl(edit);
            realinput::Type(edit, QStringLiteral("KRLN"));
        }
        // One row per trade.
        auto* minutes = DialogCtl<QLineEdit>(d, ExportDialogIds::kMinutesPerBar);
        ClickControl(minutes);
        realinput::Key(minutes, Qt::Key_A, Qt::ControlModifier);
        realinput::Type(minutes, QStringLiteral("0"));
        WhenModalDialog<CFileDialogEx>([&](CFileDialogEx& f) {
            auto* name = f.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = f.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
            if (!name || !save) {
                ADD_FAILURE() << "the save dialog has no name field or no Save button";
                f.reject();
                return;
            }
            ClickControl(name);
            realinput::Key(name, Qt::Key_A, Qt::ControlModifier);
            realinput::Type(name, file);
            ClickControl(save);
            saved = true;
        });
        ClickControl(DialogCtl<QPushButton>(d, ExportDialogIds::kOk));
    });
    QTableView* list = view.List();
    const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
    const realinput::MenuResult chosen = realinput::RightClickAndChoose(list->viewport(), at, {QStringLiteral("Convert Data")});
    ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();
    ASSERT_TRUE(saved);

    xlsx::Workbook book;
    QString error;
    ASSERT_TRUE(book.Load(file, &error)) << error.toStdString();
    EXPECT_EQ(book.Text(QStringLiteral("D3")).toStdString(), shown.toStdString())
        << "the trade's time in the workbook and in All Trades";
    EXPECT_TRUE(m_demo.Exit());
}

INSTANTIATE_TEST_SUITE_P(TimeSettings, OneClock,
                         ::testing::Values(Clock{"Automatic", 0, 0}, Clock{"Offset", 2, 3}),
                         [](const ::testing::TestParamInfo<Clock>& info) { return std::string(info.param.name); });

} // namespace
