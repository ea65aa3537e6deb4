// Orders > Prepare Orders... as a trader works it in the demo terminal:
// Normal and Address prepare an order in the order window and an address
// order in the deal window (nothing goes to the exchange until Activate),
// Change opens the row's window again, Activate sends it; Save and Load
// start in the program's data folder, never in the folder it was started
// from, and a saved list loads back. Every window is reached by clicks on
// the menu bar, the dialog's buttons and its rows.
// Pictures land under the screenshot folder's orders/.
#include "tests/support/DemoTerminal.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"

#include "controls/FileDialogEx.h"
#include "controls/ListCtrlEx.h"
#include "orders/DealWindow.h"
#include "orders/OrderWindow.h"
#include "orders/PrepareOrdersDlg.h"
#include "platform/DataFolder.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

using demo::CDemoTerminal;

QString Shot(QWidget* widget, const QString& name)
{
    const QString path = CDemoTerminal::Shot(widget, QStringLiteral("orders/") + name);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
    return path;
}

std::string Canonical(const QString& folder)
{
    return QFileInfo(folder).canonicalFilePath().toStdString();
}

// Acts once on the next modal window of a class when it is the one on top
// (the window it was opened from is passed over); the watch ends with the
// object, so a window that never comes leaves nothing behind.
template <class D>
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(D&)> act) : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* d = dynamic_cast<D*>(QApplication::activeModalWidget()); d && d->isVisible()) {
                m_timer.stop();
                m_bMet = true;
                m_act(*d);
            }
        });
        m_timer.start(10);
    }
    bool Met() const { return m_bMet; }

private:
    std::function<void(D&)> m_act;
    QTimer m_timer;
    bool m_bMet = false;
};

// Selects the whole text of an edit with a click and Ctrl+A and types over it.
void TypeOver(QLineEdit* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    ClickControl(edit);
    realinput::Key(edit, Qt::Key_A, Qt::ControlModifier);
    realinput::Type(edit, text);
}

// OK of an order or deal window once it offers it; a window that OK leaves
// open fails the test and is closed, so that the run goes on.
void ConfirmWith(QDialog& window, const QString& shot)
{
    auto* ok = DialogCtl<QPushButton>(window, 1);
    const bool offered = ok && CDemoTerminal::PumpUntil([&] { return ok->isEnabled(); }, 10000);
    Shot(&window, shot);
    if (!offered) {
        ADD_FAILURE() << "OK is not offered in \"" << window.windowTitle().toStdString() << '"';
        window.reject();
        return;
    }
    const QPointer<QDialog> alive(&window);
    ClickControl(ok);
    if (alive && alive->isVisible()) {
        ADD_FAILURE() << "OK left \"" << alive->windowTitle().toStdString() << "\" open";
        alive->reject();
    }
}

// What the order window showed when it opened, and whether it prepared.
struct OrderWindowSeen {
    bool opened = false;
    bool prepareOnly = false;
    QString quantity;
};

// The order window that the next click opens: the amount and the price
// typed, then OK.
void FillOrderWindow(COrderDlg1& window, const QString& quantity, const QString& price, OrderWindowSeen& seen,
                     const QString& shot)
{
    seen.opened = true;
    seen.prepareOnly = window.m_bPrepareOnly;
    auto* amount = DialogCtl<QLineEdit>(window, 1113);
    auto* limit = DialogCtl<QLineEdit>(window, 1115);
    if (!amount || !limit) {
        window.reject();
        return;
    }
    seen.quantity = amount->text();
    TypeOver(amount, quantity);
    TypeOver(limit, price);
    ConfirmWith(window, shot);
}

class PrepareOrders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Started from a folder of its own, which no file dialog of the
        // program has a reason to open in.
        ASSERT_TRUE(m_startedFrom.isValid());
        m_oldCurrent = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_startedFrom.path()));
        QString error;
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        m_demo.Frame().showMaximized();
        CRequestSocket& slot = m_demo.Slot();
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
            const CLSecurity* s = slot.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
            return s && s->OFFER > 0;
        }));
    }

    void TearDown() override
    {
        if (m_demo.Running()) {
            EXPECT_TRUE(m_demo.Exit());
        }
        QDir::setCurrent(m_oldCurrent);
    }

    // A price of TQBR BRVK a tenth below the best offer, as typed: a buy
    // there rests in the queue.
    QString RestingBuyPrice() const
    {
        const CLSecurity* s = m_demo.Slot().FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
        if (!s)
            return QString();
        const int64_t step = std::max<int64_t>(1, s->MINSTEP);
        const int64_t price = (s->OFFER - s->OFFER / 10) / step * step;
        double scale = 1;
        for (int i = 0; i < s->DECIMALS; ++i)
            scale *= 10;
        return QString::number(double(price) / scale, 'f', s->DECIMALS);
    }

    // The security last chosen in a table, which a new order starts from.
    void ChooseSecurity(const char* board, const char* code)
    {
        m_demo.Slot().m_strCurrentBoardID = QString::fromLatin1(board);
        m_demo.Slot().m_strCurrentSecCode = QString::fromLatin1(code);
    }

    // Orders > Prepare Orders... from the menu bar; `act` works the dialog
    // and the dialog is closed by its Close button afterwards.
    void InPrepareOrders(const std::function<void(CPrepareOrdersDlg&)>& act)
    {
        bool closed = false;
        ModalWatch<CPrepareOrdersDlg> watch([&](CPrepareOrdersDlg& dialog) {
            const QPointer<CPrepareOrdersDlg> alive(&dialog);
            act(dialog);
            if (alive && alive->isVisible())
                ClickControl(DialogCtl<QPushButton>(*alive, 2));
            closed = !alive || !alive->isVisible();
            if (!closed)
                alive->reject();
        });
        ASSERT_TRUE(m_demo.Choose({QStringLiteral("Orders"), QStringLiteral("Prepare Orders...")}));
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return watch.Met() && !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(closed) << "Close did not close Prepare Orders";
    }

    // A click on a button of the dialog that opens an order window, and what
    // became of it: `fill` answers the window.
    template <class W>
    bool ClickOpening(CPrepareOrdersDlg& dialog, int button, const std::function<void(W&)>& fill)
    {
        ModalWatch<W> watch(fill);
        QPushButton* b = DialogCtl<QPushButton>(dialog, button);
        if (!b)
            return false;
        EXPECT_TRUE(b->isEnabled()) << '"' << b->text().toStdString() << "\" is greyed";
        ClickControl(b);
        // The window runs inside the click; none that opens later is taken.
        CDemoTerminal::PumpFor(100);
        return watch.Met();
    }

    int JournalCount(const char* transaction) const
    {
        int n = 0;
        for (const gateway::JournalEntry& entry : m_demo.Gateway().Journal())
            n += entry.name == QLatin1String(transaction) ? 1 : 0;
        return n;
    }

    QTemporaryDir m_startedFrom;
    QString m_oldCurrent;
    CDemoTerminal m_demo;
};

TEST_F(PrepareOrders, NormalPreparesInTheOrderWindowChangeOpensTheRowAgainAndActivateSendsIt)
{
    ChooseSecurity("TQBR", "BRVK");
    const QString price = RestingBuyPrice();
    OrderWindowSeen added, changed;
    int rowsAdded = -1;
    QString typeAdded, statusAdded, codeAdded, nameAdded;
    int64_t quantityAdded = 0, quantityChanged = 0;
    int ordersSentWhilePreparing = -1;
    QString statusSent;
    InPrepareOrders([&](CPrepareOrdersDlg& dialog) {
        Shot(&dialog, QStringLiteral("prepare_orders_opened"));
        ClickOpening<COrderDlg1>(dialog, 1501, [&](COrderDlg1& w) {
            FillOrderWindow(w, QStringLiteral("3"), price, added, QStringLiteral("prepare_orders_order_window"));
        });
        rowsAdded = dialog.RowCount();
        if (rowsAdded != 1)
            return;
        CPreparedOrder* item = dialog.RowItem(0);
        typeAdded = item->OrderClass;
        statusAdded = item->Status;
        codeAdded = item->SECCODE;
        nameAdded = item->ShortName;
        quantityAdded = item->QUANTITY;
        Shot(&dialog, QStringLiteral("prepare_orders_normal_added"));

        ClickListRow(dialog.List(), 0);
        ClickOpening<COrderDlg1>(dialog, 1502, [&](COrderDlg1& w) {
            FillOrderWindow(w, QStringLiteral("5"), price, changed, QStringLiteral("prepare_orders_order_window_change"));
        });
        quantityChanged = dialog.RowCount() == 1 ? dialog.RowItem(0)->QUANTITY : 0;
        ordersSentWhilePreparing = JournalCount("ORDER");

        // The row the window built is one the exchange takes.
        ClickListRow(dialog.List(), 0);
        ClickControl(DialogCtl<QPushButton>(dialog, 1));
        CDemoTerminal::PumpUntil([&] { return !dialog.Activating(); });
        statusSent = dialog.RowCount() == 1 ? dialog.RowItem(0)->Status : QString();
        Shot(&dialog, QStringLiteral("prepare_orders_activated"));
    });

    ASSERT_TRUE(added.opened) << "Normal opened no order window";
    EXPECT_TRUE(added.prepareOnly) << "the order window would send the order";
    ASSERT_EQ(rowsAdded, 1) << "OK of the order window added no row";
    EXPECT_EQ(typeAdded.toStdString(), "N");
    EXPECT_EQ(statusAdded.toStdString(), "O");
    EXPECT_EQ(codeAdded.toStdString(), "BRVK");
    EXPECT_FALSE(nameAdded.isEmpty()) << "the row names its security";
    EXPECT_EQ(quantityAdded, 3);

    ASSERT_TRUE(changed.opened) << "Change opened no order window";
    EXPECT_TRUE(changed.prepareOnly);
    EXPECT_EQ(changed.quantity.toStdString(), "3") << "the window opened on the row";
    EXPECT_EQ(quantityChanged, 5);
    EXPECT_EQ(ordersSentWhilePreparing, 0) << "preparing sent an order";

    EXPECT_EQ(statusSent.toStdString(), "M") << "Activate did not send the prepared order";
    EXPECT_EQ(JournalCount("ORDER"), 1);
}

TEST_F(PrepareOrders, AddressPreparesAnAddressOrderInTheDealWindow)
{
    ChooseSecurity("PTEQ", "BRVK");
    // The demo market files every security under the market FNDT: the
    // trader's filter of the address orders' markets takes it in.
    m_demo.Slot().m_strNegDealMarkets += QStringLiteral(",FNDT");
    bool opened = false, prepareOnly = false;
    int rows = -1;
    QString type, side, firm, board;
    int64_t quantity = 0;
    InPrepareOrders([&](CPrepareOrdersDlg& dialog) {
        ClickOpening<COrderDlg2>(dialog, 1503, [&](COrderDlg2& w) {
            opened = true;
            prepareOnly = w.m_bPrepareOnly;
            ClickControl(DialogCtl<QRadioButton>(w, 1020));
            // The counterparty is typed where the window names none yet.
            if (auto* counterparty = DialogCtl<QComboBox>(w, 1124); counterparty && counterparty->currentText().isEmpty()) {
                ClickControl(counterparty->lineEdit());
                realinput::Type(counterparty->lineEdit(), QStringLiteral("Lindqvist"));
            }
            TypeOver(DialogCtl<QLineEdit>(w, 1113), QStringLiteral("4"));
            ConfirmWith(w, QStringLiteral("prepare_orders_deal_window"));
        });
        rows = dialog.RowCount();
        if (rows == 1) {
            const CPreparedOrder* item = dialog.RowItem(0);
            type = item->OrderClass;
            side = item->BUYSELL;
            firm = item->CPFIRMID;
            board = item->SECBOARD;
            quantity = item->QUANTITY;
        }
        Shot(&dialog, QStringLiteral("prepare_orders_address_added"));
    });

    ASSERT_TRUE(opened) << "Address opened no deal window";
    EXPECT_TRUE(prepareOnly) << "the deal window would send the deal";
    ASSERT_EQ(rows, 1) << "OK of the deal window added no row";
    EXPECT_EQ(type.toStdString(), "A");
    EXPECT_EQ(side.toStdString(), "S");
    EXPECT_EQ(board.toStdString(), "PTEQ");
    EXPECT_FALSE(firm.isEmpty()) << "the row names its counterparty";
    EXPECT_EQ(quantity, 4);
    EXPECT_EQ(JournalCount("NEGDEAL"), 0) << "preparing sent the deal";
}

TEST_F(PrepareOrders, SaveAndLoadStartInTheDataFolderAndASavedListLoadsBack)
{
    ChooseSecurity("TQBR", "BRVK");
    const QString price = RestingBuyPrice();
    const QString dataFolder = AppDataFolder();
    const QString file = QDir(dataFolder).filePath(QStringLiteral("morning.txt"));
    QString savedFrom, loadedFrom;
    int rowsPrepared = -1, rowsRemoved = -1, rowsLoaded = -1;
    int64_t quantityLoaded = 0;

    // The file dialog that the next click opens: the folder it opened in,
    // and the name typed there with Enter.
    QStringList filtersShown;
    auto answerFileDialog = [&](QString& openedIn, const QString& name, const QString& shot) {
        WhenModalDialog<CFileDialogEx>([&openedIn, &filtersShown, name, shot](CFileDialogEx& f) {
            openedIn = f.directory().absolutePath();
            filtersShown << f.selectedNameFilter();
            Shot(&f, shot);
            auto* edit = f.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!edit) {
                ADD_FAILURE() << "the file dialog has no name field";
                f.reject();
                return;
            }
            edit->setFocus();
            realinput::Key(edit, Qt::Key_A, Qt::ControlModifier);
            realinput::Type(edit, name);
            realinput::Key(edit, Qt::Key_Return);
        });
    };

    InPrepareOrders([&](CPrepareOrdersDlg& dialog) {
        OrderWindowSeen seen;
        ClickOpening<COrderDlg1>(dialog, 1501, [&](COrderDlg1& w) {
            FillOrderWindow(w, QStringLiteral("2"), price, seen, QStringLiteral("prepare_orders_order_window_to_save"));
        });
        rowsPrepared = dialog.RowCount();
        if (rowsPrepared != 1)
            return;
        ClickListRow(dialog.List(), 0);
        answerFileDialog(savedFrom, QStringLiteral("morning"), QStringLiteral("prepare_orders_save_dialog"));
        ClickControl(DialogCtl<QPushButton>(dialog, 1507));
        CDemoTerminal::PumpUntil([&] { return QFileInfo::exists(file); }, 10000);

        ClickListRow(dialog.List(), 0);
        ClickControl(DialogCtl<QPushButton>(dialog, 1100));
        rowsRemoved = dialog.RowCount();

        answerFileDialog(loadedFrom, QStringLiteral("morning.txt"), QStringLiteral("prepare_orders_load_dialog"));
        ClickControl(DialogCtl<QPushButton>(dialog, 1504));
        rowsLoaded = dialog.RowCount();
        quantityLoaded = rowsLoaded == 1 ? dialog.RowItem(0)->QUANTITY : 0;
        Shot(&dialog, QStringLiteral("prepare_orders_loaded"));
    });

    ASSERT_EQ(rowsPrepared, 1);
    EXPECT_EQ(Canonical(savedFrom), Canonical(dataFolder)) << "Save started elsewhere";
    EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_EQ(rowsRemoved, 0) << "Remove left the row";
    EXPECT_EQ(Canonical(loadedFrom), Canonical(dataFolder)) << "Load started elsewhere";
    EXPECT_EQ(filtersShown.join(QStringLiteral(" | ")).toStdString(), "Text File (*.txt) | Text File (*.txt)")
        << "the dialogs offer the text files first";
    EXPECT_EQ(rowsLoaded, 1) << "the saved list did not load back";
    EXPECT_EQ(quantityLoaded, 2);
    EXPECT_TRUE(m_startedFrom.isValid() && QDir(m_startedFrom.path()).isEmpty())
        << "a file went into the folder the program was started from";
}

} // namespace
