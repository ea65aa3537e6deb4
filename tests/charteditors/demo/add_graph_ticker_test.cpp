// "Add Graph..." of a chart window as a trader fills it in the demo
// terminal: a ticker typed wrong is named back in a message and the dialog
// keeps what was typed; a code alone (OKNA, on one board) becomes a graph,
// with the board typed where the exchange id goes taken as the board and
// not asked of the history server; a code on several boards (BRVK) takes
// the login's base board. Each graph is drawn in the chart's pane.
// Pictures land under the screenshot folder's charteditors/.
#include "tests/support/DemoTerminal.h"
#include "tests/core/support/QStringPrinter.h"

#include "charteditors/AddGraphDlg.h"
#include "charteditors/OpenChartDlg.h"
#include "charts/Chart.h"
#include "charts/ChartFrame.h"
#include "charts/ChartLayout.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "charts/Graph.h"
#include "session/RequestSocket.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <functional>

namespace {

const QString kCaption = QStringLiteral("Typed tickers");

QString Shot(QWidget* widget, const QString& name)
{
    const QString path = demo::CDemoTerminal::Shot(widget, QStringLiteral("charteditors/") + name);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
    return path;
}

bool PumpUntil(const std::function<bool()>& condition)
{
    return demo::CDemoTerminal::PumpUntil(condition);
}

// A field of the dialog filled as a trader fills it: a click into it, all
// of it selected by Ctrl+A, then the keys.
void TypeInto(QLineEdit* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    ClickControl(edit);
    realinput::Key(edit, Qt::Key_A, Qt::ControlModifier);
    realinput::Type(edit, text);
    EXPECT_EQ(edit->text(), text);
}

// Pixels of the colour (give or take a little) in a rectangle of the picture.
int CountColour(const QImage& image, const QRect& area, QColor colour)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40
                && std::abs(c.blue() - colour.blue()) < 40)
                ++n;
        }
    return n;
}

QColor FromColorRef(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

class AddGraphByTicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
    }

    // "Add Graph..." chosen by a click in the pane's menu, opened by a right
    // click in the middle of the chart.
    void AddGraphFromPaneMenu(CChart& chart)
    {
        QString why;
        const bool opened = realinput::PressRight(&chart, chart.rect().center(), [&why](QMenu& menu) {
            EXPECT_EQ(menu.objectName(), QStringLiteral("menuPane"));
            EXPECT_TRUE(realinput::ChooseInOpenMenu(&menu, {realinput::Item(kCmdAddGraph)}, realinput::By::Mouse, &why))
                << why.toStdString();
        });
        EXPECT_TRUE(opened) << "no menu";
    }

    // The graph's candles or line in the price pane, once its bars came.
    void ExpectDrawn(CChartView2& view, const CGraph& graph, const QString& shot)
    {
        CChart& chart = view.Chart();
        ASSERT_TRUE(PumpUntil([&] {
            QCoreApplication::sendPostedEvents();
            view.RefreshLiveData();
            return !graph.m_bars.empty();
        })) << graph.m_strKey.toStdString() << " has no bars";
        const QImage picture = chart.grab().toImage();
        const CChartPage* page = chart.GetCurrentPage();
        ASSERT_NE(page, nullptr);
        const QRect pane = page->m_layout.pricePane.Pixels();
        EXPECT_GT(CountColour(picture, pane, FromColorRef(graph.m_crEffective[0])), 20)
            << graph.m_strKey.toStdString() << " drawn in the pane";
        Shot(view.window(), shot);
    }

    demo::CDemoTerminal m_demo;
};

TEST_F(AddGraphByTicker, ACodeAloneBecomesAGraphAndOneNotFoundIsNamed)
{
    // Charts > New Chart... with a caption: a chart window of its own.
    WhenModalDialog<COpenChartDlg>([](COpenChartDlg& d) {
        QTest::keyClicks(DialogCtl<QLineEdit>(d, COpenChartDlg::IDC_CAPTION), kCaption);
        ClickControl(DialogCtl<QPushButton>(d, COpenChartDlg::IDC_CREATE));
    });
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Charts"), QStringLiteral("New Chart...")}));
    auto* frame = dynamic_cast<CChartFrame*>(m_demo.Frame().FindChartFrame(kCaption));
    ASSERT_NE(frame, nullptr);
    frame->showNormal();
    frame->resize(1000, 600);
    CChartView2& view = *frame->View();
    CChart& chart = view.Chart();
    CChartPage* page = chart.GetCurrentPage();
    ASSERT_NE(page, nullptr);
    chart.grab();
    ASSERT_TRUE(PumpUntil([&] { return m_demo.Slot().m_SECURITIES.GetCount() > 20; })) << "the demo's securities";

    // A typo first: the message names it, and the dialog keeps it to mend.
    QString told, kept, hint;
    bool stayed = false;
    WhenModalDialog<QDialog>([&](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("AddGraph"));
        auto* ticker = DialogCtl<QLineEdit>(d, CAddGraphDialog::kTicker);
        hint = ticker->placeholderText();
        Shot(&d, QStringLiteral("demo_add_graph_empty"));
        TypeInto(DialogCtl<QLineEdit>(d, CAddGraphDialog::kName), QStringLiteral("Okna"));
        TypeInto(ticker, QStringLiteral("OKMA"));
        TypeInto(DialogCtl<QLineEdit>(d, CAddGraphDialog::kMarket), QStringLiteral("TQBR"));
        Shot(&d, QStringLiteral("demo_add_graph_typed"));
        WhenModalDialog<QMessageBox>([&](QMessageBox& box) {
            told = box.text();
            Shot(&box, QStringLiteral("demo_add_graph_not_found"));
            ClickControl(box.button(QMessageBox::Ok));
        });
        ClickControl(DialogCtl<QPushButton>(d, 1));
        stayed = d.isVisible();
        kept = ticker->text();
        if (!stayed)
            return;
        TypeInto(ticker, QStringLiteral("OKNA"));
        ClickControl(DialogCtl<QPushButton>(d, 1));
        if (d.isVisible()) {
            ADD_FAILURE() << "OK left the dialog open over OKNA";
            d.reject();
        }
    });
    AddGraphFromPaneMenu(chart);
    EXPECT_TRUE(hint.contains(QStringLiteral(":"))) << "the forms a ticker takes: " << hint.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("\"OKMA\""))) << told.toStdString();
    EXPECT_TRUE(stayed) << "the dialog stays open over a ticker not found";
    EXPECT_EQ(kept, QStringLiteral("OKMA"));
    ASSERT_EQ(page->m_graphs.size(), 1u);
    const CGraph& okna = *page->m_graphs[0];
    EXPECT_EQ(okna.m_strKey, QStringLiteral("TQBROKNA"));
    EXPECT_EQ(okna.m_strHistoryMarket, QString()) << "a board is no exchange the history is asked from";
    ExpectDrawn(view, okna, QStringLiteral("demo_add_graph_okna"));

    // A code on five boards: the login's base board trades it.
    WhenModalDialog<QDialog>([&](QDialog& d) {
        TypeInto(DialogCtl<QLineEdit>(d, CAddGraphDialog::kName), QStringLiteral("Brenvik"));
        TypeInto(DialogCtl<QLineEdit>(d, CAddGraphDialog::kTicker), QStringLiteral("BRVK"));
        ClickControl(DialogCtl<QPushButton>(d, 1));
        if (d.isVisible()) {
            ADD_FAILURE() << "OK left the dialog open over BRVK";
            d.reject();
        }
    });
    AddGraphFromPaneMenu(chart);
    ASSERT_EQ(page->m_graphs.size(), 2u);
    const CGraph& brvk = *page->m_graphs[1];
    EXPECT_EQ(brvk.m_strKey, QStringLiteral("TQBRBRVK"));
    ExpectDrawn(view, brvk, QStringLiteral("demo_add_graph_brvk"));
    EXPECT_TRUE(m_demo.Exit());
}

} // namespace
