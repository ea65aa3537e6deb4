// All Trades filtered on one security through its filter bar, as a trader
// filters it from the main window's menus: a security whose short name
// holds a comma and quotes (the demo's Древа,"А") is one security like a
// plain one (Karelin), its trades listed and Convert Data offered; the
// filter the window saved at exit comes back with the window.
// Pictures land under the screenshot folder's tableviews/.
#include "tests/support/DemoTerminal.h"

#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Trade.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "controls/ComboBoxAuto.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QMenu>
#include <QTableView>

#include <functional>

namespace {

using demo::CDemoTerminal;

constexpr int kConvertData = 34041;

const QString kBoard = QStringLiteral("TQBR");

struct Named {
    QString name;  // as the filter bar's list shows it
    QString code;
};

const Named kCommaAndQuotes{QString::fromUtf8("Древа,\"А\""), QStringLiteral("DRVA")};
const Named kPlain{QStringLiteral("Karelin"), QStringLiteral("KRLN")};

QString Shot(QWidget* widget, const QString& name)
{
    const QString path = CDemoTerminal::Shot(widget, QStringLiteral("tableviews/") + name);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
    return path;
}

CChildFrame* AllTradesWindow(const CDemoTerminal& demo)
{
    for (QMdiSubWindow* w : demo.Windows())
        if (auto* frame = qobject_cast<CChildFrame*>(w);
            frame && frame->TableName() == QLatin1String("ALL_TRADES") && frame->View() && frame->isVisible())
            return frame;
    return nullptr;
}

// The trades of the security the replica holds (those a filter on it shows).
int TradesOf(CRequestSocket& slot, const Named& security)
{
    int n = 0;
    for (const CItem* row : slot.m_ALL_TRADES) {
        const auto* t = dynamic_cast<const CLBaseTrade*>(row);
        if (t && t->IsVisible() && t->SECBOARD.trimmed() == kBoard && t->SECCODE.trimmed() == security.code)
            ++n;
    }
    return n;
}

// What the window lists: the number of rows, and whether every one is a
// trade of the security.
struct Listed {
    int rows = 0;
    bool allOfIt = true;
};

Listed ListedOf(CMteView& view, const Named& security)
{
    Listed l;
    CTableListModel& model = *view.Model();
    for (int r = 0; r < model.rowCount(); ++r) {
        const auto* t = dynamic_cast<const CLBaseTrade*>(model.RowAt(r));
        ++l.rows;
        l.allOfIt = l.allOfIt && t && t->SECBOARD.trimmed() == kBoard && t->SECCODE.trimmed() == security.code;
    }
    return l;
}

// Whether Convert Data stands enabled in the menu a right click on the
// list opens, as the trader sees it there; the menu is closed again.
bool ConvertDataOffered(CMteView& view, const QString& shot)
{
    QTableView* list = view.List();
    const QModelIndex first = list->model()->index(0, 0);
    list->scrollTo(first);
    bool enabled = false;
    QString why;
    const bool opened = realinput::PressRight(list->viewport(), list->visualRect(first).center(), [&](QMenu& menu) {
        for (QAction* a : menu.actions())
            if (!a->isSeparator() && !a->menu() && a->data().toInt() == kConvertData)
                enabled = a->isEnabled();
        Shot(&menu, shot);
        menu.close();
    }, &why);
    EXPECT_TRUE(opened) << why.toStdString();
    return enabled;
}

class AllTradesFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        m_demo.Frame().showMaximized();
    }

    // The security chosen in the filter bar's list, as a trader picks it,
    // and the window listing every trade of it and no other.
    void FilterOn(CChildFrame& frame, const Named& security)
    {
        PickChoice(frame.SecurityFilter(), security.name);
        CMteView& view = *frame.View();
        CRequestSocket& slot = m_demo.Slot();
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
            const Listed l = ListedOf(view, security);
            return l.rows > 0 && l.rows == TradesOf(slot, security);
        }, 20000)) << security.name.toStdString() << ": " << ListedOf(view, security).rows << " rows listed of "
                   << TradesOf(slot, security) << " trades";
        EXPECT_TRUE(ListedOf(view, security).allOfIt) << security.name.toStdString();
        EXPECT_EQ(frame.SecurityFilter()->currentText(), security.name);
    }

    CDemoTerminal m_demo;
};

TEST_F(AllTradesFilter, ANameWithACommaAndQuotesNamesOneSecurityAndItsFilterComesBack)
{
    QString why;
    ASSERT_TRUE(realinput::ChooseFromMenuBar(m_demo.Frame().menuBar(), {QStringLiteral("Tables"), QStringLiteral("All Trades")},
                                             realinput::By::Mouse, &why))
        << why.toStdString();
    CChildFrame* frame = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (frame = AllTradesWindow(m_demo)) != nullptr; }));
    frame->showMaximized();
    CRequestSocket& slot = m_demo.Slot();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        return TradesOf(slot, kCommaAndQuotes) > 0 && TradesOf(slot, kPlain) > 0;
    })) << "the market has not traded both securities";

    PickChoice(frame->BoardFilter(), kBoard);
    FilterOn(*frame, kPlain);
    EXPECT_TRUE(ConvertDataOffered(*frame->View(), QStringLiteral("all_trades_filter_plain_menu")));

    FilterOn(*frame, kCommaAndQuotes);
    Shot(frame, QStringLiteral("all_trades_filter_comma_and_quotes"));
    EXPECT_TRUE(ConvertDataOffered(*frame->View(), QStringLiteral("all_trades_filter_comma_and_quotes_menu")));
    const QString saved = frame->View()->Replica()->FilterSecCode;

    // The window and its filter as the terminal left them at exit.
    ASSERT_TRUE(m_demo.Exit());
    QString error;
    ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (frame = AllTradesWindow(m_demo)) != nullptr; }))
        << "All Trades did not come back";
    CMteView& view = *frame->View();
    ASSERT_NE(view.Replica(), nullptr);
    EXPECT_EQ(view.Replica()->FilterBoardID, kBoard);
    EXPECT_EQ(view.Replica()->FilterSecCode, saved);
    CRequestSocket& again = m_demo.Slot();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        const Listed l = ListedOf(view, kCommaAndQuotes);
        return l.rows > 0 && l.rows == TradesOf(again, kCommaAndQuotes);
    }, 20000)) << ListedOf(view, kCommaAndQuotes).rows << " rows listed of " << TradesOf(again, kCommaAndQuotes);
    EXPECT_TRUE(ListedOf(view, kCommaAndQuotes).allOfIt);
    EXPECT_EQ(frame->SecurityFilter()->currentText(), kCommaAndQuotes.name);
    EXPECT_TRUE(ConvertDataOffered(view, QStringLiteral("all_trades_filter_read_back_menu")));
    Shot(frame, QStringLiteral("all_trades_filter_read_back"));
    EXPECT_TRUE(m_demo.Exit());
}

} // namespace
