// A table's Time column shows its whole text when the window's Table
// Properties turn Show Date on: the column widens to the date and time on
// the change, and a window restored at the next start from a layout saved
// narrower than that text (before the date was shown) opens wide enough too.
#include "tests/support/DemoTerminal.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"
#include "tests/support/WindowInput.h"

#include "controls/ListCtrlEx.h"
#include "controls/PropertyGrid.h"
#include "platform/Profile.h"
#include "tablemodel/TableBase.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/OrderbookOptions.h"
#include "tableviews/TableListModel.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetricsF>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>

namespace {

using demo::CDemoTerminal;

const QString kTable = QStringLiteral("ALL_TRADES");
const QString kTimeField = QStringLiteral("TRADETIME");

// Rows of the window checked: a page's worth.
constexpr int kRowsLooked = 20;

class TimeColumn : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        m_demo.Frame().showMaximized();
    }

    // The All Trades window once it lists trades.
    CChildFrame* TradesWithRows()
    {
        CChildFrame* frame = nullptr;
        const bool shown = CDemoTerminal::PumpUntil([&] {
            frame = m_demo.TableWindow(kTable);
            return frame && frame->isVisible() && frame->View()->Model()->rowCount() > 0;
        });
        return shown ? frame : nullptr;
    }

    // The terminal started again on the profile it left.
    bool StartAgain()
    {
        QString error;
        if (!m_demo.StartTerminal(&error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        m_demo.Frame().showMaximized();
        return true;
    }
    // File > Exit, then a start again.
    bool Restart() { return m_demo.Exit() && StartAgain(); }

    static int TimeColumnOf(CMteView& view) { return view.Replica()->FindColumnByName(kTimeField); }

    // Every text of the column on the window's first rows is drawn whole:
    // the list cuts a text wider than the cell leaves it (the cell less its
    // insets) with an ellipsis. The texts cut, with their widths and room
    // ("" when none is).
    static QString CutTexts(CMteView& view, int column)
    {
        QTableView* list = view.List();
        const QFontMetricsF metrics(list->font());
        QStringList cut;
        const int rows = std::min(view.Model()->rowCount(), kRowsLooked);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = view.Model()->index(row, column);
            const QString text = index.data(Qt::DisplayRole).toString();
            const int room = list->horizontalHeader()->sectionSize(column) - 2 * CListCtrlEx::CellTextInset;
            if (metrics.horizontalAdvance(text) > room)
                cut << QStringLiteral("%1 (%2 px in %3)").arg(text).arg(metrics.horizontalAdvance(text)).arg(room);
        }
        return cut.join(QStringLiteral("; "));
    }

    // Table Properties from the window's context menu, Show Date set to
    // True in its grid (a click on the value opens its list, a click on
    // True chooses it), then OK.
    void ShowDateByTableProperties(CMteView& view)
    {
        bool edited = false;
        QString why;
        WhenModalDialog<COrderbookOptions>([&](COrderbookOptions& d) {
            CPropertyGrid* grid = d.Grid();
            const int item = d.ItemOf(QStringLiteral("Show Date"));
            if (item < 0) {
                why = QStringLiteral("no Show Date");
                EscapeFrom(d);
                return;
            }
            grid->PlaceRows();
            const CPropertyGridItem* row = grid->FindItem(item);
            // Scrolled into view as a trader scrolls the grid.
            while (row && !grid->viewport()->rect().contains(row->m_rcValue)
                   && grid->verticalScrollBar()->value() < grid->verticalScrollBar()->maximum()) {
                realinput::Wheel(grid->viewport(), grid->viewport()->rect().center(), -1);
                grid->PlaceRows();
            }
            if (!row || !grid->viewport()->rect().contains(row->m_rcValue)) {
                why = QStringLiteral("Show Date is not in view");
                EscapeFrom(d);
                return;
            }
            CDemoTerminal::Shot(&d, QStringLiteral("tableviews/time_column_table_properties"));
            if (!realinput::Click(grid->viewport(), row->m_rcValue.center(), Qt::LeftButton, Qt::NoModifier, &why)) {
                EscapeFrom(d);
                return;
            }
            QComboBox* list = nullptr;
            realinput::PumpUntil([&] { return (list = qobject_cast<QComboBox*>(grid->ActiveEditor())) != nullptr; }, 5000);
            if (!list) {
                why = QStringLiteral("no list opened on the value");
                EscapeFrom(d);
                return;
            }
            // The grid ends its editor once the choice is taken.
            realinput::Pick(list, QStringLiteral("True"));
            bool value = false;
            if (!grid->GetItemBool(item, value) || !value) {
                why = QStringLiteral("Show Date is not True after the choice");
                EscapeFrom(d);
                return;
            }
            edited = true;
            ClickControl(DialogCtl<QPushButton>(d, 1));
        });
        QTableView* list = view.List();
        const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
        const realinput::MenuResult chosen =
            realinput::RightClickAndChoose(list->viewport(), at, {QStringLiteral("Table Properties...")});
        ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();
        ASSERT_TRUE(CDemoTerminal::PumpUntil([] { return !QApplication::activeModalWidget(); }));
        ASSERT_TRUE(edited) << why.toStdString();
    }

    CDemoTerminal m_demo;
};

TEST_F(TimeColumn, ShowDateWidensTheTimeColumnToItsTextNowAndAfterARestartFromANarrowerLayout)
{
    const QRegularExpression timeOnly(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    const QRegularExpression dateAndTime(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    auto timeText = [](CMteView& v, int column) { return v.Model()->index(0, column).data().toString(); };

    // All Trades from an earlier day: its layout saved, the time column's
    // width with it, as wide as the time alone.
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Tables"), QStringLiteral("All Trades")}));
    ASSERT_NE(TradesWithRows(), nullptr);
    ASSERT_TRUE(Restart());
    CChildFrame* frame = TradesWithRows();
    ASSERT_NE(frame, nullptr) << "All Trades was not restored";
    CMteView* view = frame->View();
    const int column = TimeColumnOf(*view);
    ASSERT_GE(column, 0);
    ASSERT_TRUE(timeOnly.match(timeText(*view, column)).hasMatch()) << timeText(*view, column).toStdString();
    EXPECT_TRUE(CutTexts(*view, column).isEmpty()) << CutTexts(*view, column).toStdString();
    const int timeOnlyWidth = view->Model()->HeaderColumnWidth(column);
    const QString columnsKey = view->Replica()->ColumnsKey(false);

    ShowDateByTableProperties(*view);
    ASSERT_EQ(view->Replica()->ShowDate, 1);
    EXPECT_TRUE(dateAndTime.match(timeText(*view, column)).hasMatch()) << timeText(*view, column).toStdString();
    EXPECT_TRUE(CutTexts(*view, column).isEmpty())
        << "the time column kept its width: " << CutTexts(*view, column).toStdString();
    CDemoTerminal::Shot(frame, QStringLiteral("tableviews/time_column_date_shown"));

    // The layout saved as it was before the date was shown: the next start
    // finds the column narrower than its text.
    ASSERT_TRUE(m_demo.Exit());
    m_demo.EditProfile([&](CProfile& p) {
        p.WriteProfileInt(columnsKey + QLatin1Char('\\') + kTimeField, QStringLiteral("Width"), timeOnlyWidth);
    });
    ASSERT_TRUE(StartAgain());
    frame = TradesWithRows();
    ASSERT_NE(frame, nullptr) << "All Trades was not restored";
    view = frame->View();
    ASSERT_EQ(TimeColumnOf(*view), column);
    EXPECT_EQ(view->Replica()->ShowDate, 1);
    EXPECT_TRUE(dateAndTime.match(timeText(*view, column)).hasMatch()) << timeText(*view, column).toStdString();
    EXPECT_TRUE(CutTexts(*view, column).isEmpty())
        << "the restored time column kept the narrower width: " << CutTexts(*view, column).toStdString();
    CDemoTerminal::Shot(frame, QStringLiteral("tableviews/time_column_date_shown_restarted"));
}

} // namespace
