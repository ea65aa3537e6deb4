// Texts a trader reads whole on the demo: the headings of Prepare Orders as
// it first opens, and the reason a greyed button of the Securities window's
// bar gives. The menus are opened and their items chosen by clicks.
#include "app/MainFrame.h"
#include "controls/ListCtrlEx.h"
#include "controls/ToolBarEx.h"
#include "orders/PrepareOrdersDlg.h"
#include "orders/PreparedOrder.h"
#include "tableviews/ChildFrame.h"
#include "tests/support/DemoTerminal.h"
#include "tests/support/RealInput.h"
#include "tests/support/ModalDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

using demo::CDemoTerminal;

// Once the Prepare Orders window is the modal one, `act` runs on it (the
// window is no QObject class of its own: found by its C++ type).
void WhenPrepareOrdersShows(std::function<void(CPrepareOrdersDlg&)> act)
{
    auto* timer = new QTimer;
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(timer, &QTimer::timeout, [timer, waited, act] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = dynamic_cast<CPrepareOrdersDlg*>(modal);
        const bool late = waited->elapsed() > testwait::kHangMs;
        if (!(dialog && dialog->isVisible()) && !late)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog && dialog->isVisible()) {
            act(*dialog);
            return;
        }
        ADD_FAILURE() << "Prepare Orders did not open";
        if (modal)
            modal->close();
    });
    timer->start(10);
}

class ReadWhole : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        m_demo.Frame().showMaximized();
        CDemoTerminal::PumpFor(100);
    }

    CDemoTerminal m_demo;
};

TEST_F(ReadWhole, PrepareOrdersOpensWithEveryHeadingWhole)
{
    bool shown = false;
    WhenPrepareOrdersShows([&](CPrepareOrdersDlg& dialog) {
        shown = true;
        CListCtrlEx* list = dialog.List();
        QHeaderView* header = list->horizontalHeader();
        const QFontMetrics metrics(header->font());
        const QFontMetrics cells(list->font());
        for (int column = 0; column < kPreparedColumnCount; ++column) {
            const QString heading = PreparedColumnHeading(column);
            EXPECT_GE(header->sectionSize(column), metrics.horizontalAdvance(heading) + 8)
                << heading.toStdString() << " is cut";
        }
        // The B/S column holds "Buy" or "Sell": no room left half empty.
        const int side = FindPreparedColumn(QStringLiteral("BUYSELL"));
        EXPECT_LE(header->sectionSize(side),
                  std::max(metrics.horizontalAdvance(PreparedColumnHeading(side)),
                           cells.horizontalAdvance(QStringLiteral("Sell")))
                      + metrics.horizontalAdvance(QStringLiteral("0000")) + 2);
        CDemoTerminal::Shot(&dialog, QStringLiteral("app/prepare-orders-headings"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    ASSERT_TRUE(realinput::ChooseFromMenuBar(m_demo.Frame().menuBar(), {QStringLiteral("Orders"), QStringLiteral("Prepare Orders...")}));
    EXPECT_TRUE(shown);
}

TEST_F(ReadWhole, TheGreyedAlternateButtonOfSecuritiesSaysWhy)
{
    CChildFrame* securities = nullptr;
    for (QMdiSubWindow* w : m_demo.Windows())
        if (auto* frame = qobject_cast<CChildFrame*>(w); frame && frame->WindowKind() == QLatin1String("SECURITIES"))
            securities = frame;
    ASSERT_NE(securities, nullptr);
    QToolBar* bar = securities->FilterBar();
    ASSERT_NE(bar, nullptr);
    QAction* alternate = nullptr;
    for (QAction* action : bar->actions())
        if (action->text() == QLatin1String("Alternate"))
            alternate = action;
    ASSERT_NE(alternate, nullptr);
    // The demo's market is a share market: no calls and puts to pair.
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return !alternate->isEnabled() && alternate->toolTip() != alternate->text(); },
                                         5000))
        << alternate->toolTip().toStdString();
    EXPECT_EQ(alternate->toolTip(),
              QStringLiteral("Alternate: Only a connection to the options market shows calls and puts side by side"));
    if (QWidget* button = bar->widgetForAction(alternate)) {
        QTest::mouseMove(button);
        CDemoTerminal::PumpFor(100);
    }
    CDemoTerminal::Shot(securities, QStringLiteral("app/securities-alternate-greyed"));
}

} // namespace
