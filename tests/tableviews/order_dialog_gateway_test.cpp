// The order window as a trader meets it in the demo market: opened on a bid
// of an order book with Add Buy Order (a buy below the market), the number fields answer the editing
// keys and refuse a fraction of a lot, the window keeps its size from side
// to side, the change figure follows the book's price, and the buy below
// the market it sends is reported in a box as high as its one line.
#include "support/TableFixture.h"

#include "app/ShellRegistry.h"
#include "connection/ConnectionDialogs.h"
#include "connection/ConnectionHost.h"
#include "connection/NoticeDialogs.h"
#include "controls/NumEdit.h"
#include "core/ScaledDecimal.h"
#include "session/RequestSocket.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/OrderCommands.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewCommands.h"
#include "tests/support/Screenshot.h"
#include "tools/gateway/Market.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>

namespace {

template <class W>
W* Ctl(QWidget* window, int id)
{
    return window->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}

void SelectRow(CMteView* view, int row)
{
    QItemSelectionModel* selection = view->List()->selectionModel();
    selection->clearSelection();
    selection->select(view->List()->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->setCurrentIndex(view->List()->model()->index(row, 0), QItemSelectionModel::NoUpdate);
}

// Pixels of a widget's area in a picture of its window close to a colour.
int PixelsNear(const QImage& picture, const QRect& area, const QColor& colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                     + std::abs(c.blue() - colour.blue())
                 < 24;
        }
    return n;
}

class OrderDialogInTheDemo : public CTableFixture {
protected:
    void SetUp() override
    {
        CTableFixture::SetUp();
        // The order windows' boxes reach the shell's reply box, as in the
        // terminal.
        m_previousHook = GetResponseBoxHook();
        SetResponseBoxHook(ShowResponseBox);
    }
    void TearDown() override
    {
        SetOrderDialogRunner({});
        SetDialogRunner(m_previousRunner);
        SetResponseBoxHook(m_previousHook);
        CTableFixture::TearDown();
    }
    DialogRunner m_previousRunner;
    ResponseBoxHook m_previousHook;
};

TEST_F(OrderDialogInTheDemo, ABuyBelowTheMarketFromTheBook)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* book = OpenBookByEnter(QStringLiteral("BRVK"));
    ASSERT_NE(book, nullptr);
    CMteView* view = book->View();
    ASSERT_TRUE(PumpUntil([&] { return view->Model()->rowCount() > 2; }));
    int bidRow = -1;
    for (int i = 0; i < view->Model()->rowCount() && bidRow < 0; ++i)
        if (auto* q = dynamic_cast<CLQuotation*>(view->Model()->RowAt(i)); q && q->BUYSELL == QLatin1String("B"))
            bidRow = i;
    ASSERT_GE(bidRow, 0);
    const CLQuotation bid = *dynamic_cast<CLQuotation*>(view->Model()->RowAt(bidRow));
    const CLSecurity* security = Slot0().FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    ASSERT_NE(security, nullptr);
    ASSERT_GT(security->OFFER, bid.PRICE) << "a bid is below the market";
    SelectRow(view, bidRow);

    // The reply box the order's success comes in.
    QString boxText;
    m_previousRunner = SetDialogRunner([&](QDialog& dialog) {
        auto* box = dynamic_cast<CResponseBox*>(&dialog);
        if (!box)
            return m_previousRunner ? m_previousRunner(dialog) : dialog.exec();
        box->OnInitDialog();
        box->show();
        QCoreApplication::processEvents();
        auto* text = Ctl<QPlainTextEdit>(box, CResponseBox::IDC_MESSAGE);
        boxText = text->toPlainText();
        EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);
        EXPECT_LT(text->viewport()->height(), 2 * text->fontMetrics().height() + 2 * text->document()->documentMargin())
            << "one line, no empty area under it";
        EXPECT_FALSE(SaveScreenshot(box, QStringLiteral("order_dialog_demo_placed")).isEmpty());
        box->accept();
        return int(QDialog::Accepted);
    });

    bool ran = false;
    SetOrderDialogRunner([&](QDialog& dialog) {
        ran = true;
        dialog.show();
        QCoreApplication::processEvents();
        CNumEdit* amount = Ctl<CNumEdit>(&dialog, 1113);
        CNumEdit* price = Ctl<CNumEdit>(&dialog, 1115);
        QPushButton* ok = Ctl<QPushButton>(&dialog, 1);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Demo: Add Order (Buy)"));
        EXPECT_EQ(price->m_nValue, bid.PRICE);
        // The change figure stands against the book's price from the start.
        const int64_t reference = security->WAPRICE > 0 ? security->WAPRICE : security->OPEN;
        if (reference > 0) {
            const int64_t change = (bid.PRICE - reference) * 10000 / reference;
            EXPECT_EQ(Ctl<QLabel>(&dialog, 1120)->text(), FormatScaledSigned(change, 2, false, true) + u'%');
        }

        // Ctrl+A selects the amount; the price pasted into it stays as
        // pasted, in the error colour, and OK says why it is greyed.
        amount->setFocus();
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
        QApplication::sendEvent(amount, &selectAll);
        EXPECT_EQ(amount->selectedText(), amount->text());
        EXPECT_FALSE(QToolTip::isVisible()) << "no word pops up for an editing key";
        QGuiApplication::clipboard()->setText(QStringLiteral("2412.55241255"));
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        QApplication::sendEvent(amount, &paste);
        EXPECT_EQ(amount->text(), QStringLiteral("2412.55241255"));
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_EQ(ok->toolTip(), QStringLiteral("The amount takes whole lots only"));
        QCoreApplication::processEvents();
        const QImage picture = dialog.grab().toImage();
        const QRect field(amount->mapTo(&dialog, QPoint(0, 0)), amount->size());
        EXPECT_GT(PixelsNear(picture, field.adjusted(3, 3, -3, -3), QColor(0xFF, 0xB8, 0xB8)), field.width() * 4)
            << "the amount is painted in the error colour";
        EXPECT_GT(PixelsNear(picture, QRect(field.left(), field.top(), field.width(), 2), QColor(0xD0, 0, 0)),
                  field.width() / 2)
            << "with a red frame";
        EXPECT_FALSE(SaveScreenshot(&dialog, QStringLiteral("order_dialog_demo_fractional_lots")).isEmpty());

        // Sell and back to Buy: the window never gets narrower.
        const QSize opened = dialog.size();
        QTest::mouseClick(Ctl<QPushButton>(&dialog, 1112), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_GE(dialog.width(), opened.width());
        EXPECT_GE(dialog.height(), opened.height());
        EXPECT_EQ(amount->text(), QStringLiteral("2412.55241255")) << "the pasted text stays as pasted";
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_FALSE(SaveScreenshot(&dialog, QStringLiteral("order_dialog_demo_sell")).isEmpty());
        const QSize sold = dialog.size();
        QTest::mouseClick(Ctl<QPushButton>(&dialog, 1110), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.size(), sold);

        // One whole lot goes out at the bid's price.
        QApplication::sendEvent(amount, &selectAll);
        QTest::keyClicks(amount, QStringLiteral("1"));
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_TRUE(ok->toolTip().isEmpty());
        EXPECT_FALSE(SaveScreenshot(&dialog, QStringLiteral("order_dialog_demo_buy")).isEmpty());
        QTest::mouseClick(ok, Qt::LeftButton);
        return dialog.result();
    });
    RunViewCommand(*view, 36007);   // Add Buy Order, at the bid's price
    ASSERT_TRUE(ran);

    const QList<gateway::JournalEntry> journal = m_gate.Journal();
    ASSERT_FALSE(journal.isEmpty());
    const gateway::JournalEntry& order = journal.back();
    EXPECT_EQ(order.name, QStringLiteral("ORDER"));
    EXPECT_EQ(order.Field(QStringLiteral("QUANTITY")).toLongLong(), 1);
    EXPECT_EQ(order.Field(QStringLiteral("PRICE")).toLongLong(), bid.PRICE);
    ASSERT_GT(order.result, 0);
    EXPECT_EQ(boxText, QStringLiteral("Order %1 placed").arg(order.result));
}

} // namespace
