// The MetaStock chart of the demo as a trader opens it: the demo's folder of
// past sessions (the one `make run` has its history server write), Charts >
// Open MetaStock Data..., then a security's chart in the whole-history view.
// Menus, rows and buttons are clicked.
#include "controls/ListCtrlEx.h"
#include "controls/ToolBarEx.h"
#include "historychart/ChartView.h"
#include "historychart/HistoryChartFrame.h"
#include "metastock/dialogs/LoadDataDlg.h"
#include "metastock/dialogs/MsDialogIds.h"
#include "metastock/dialogs/NewMsSecurityDlg.h"
#include "controls/GridCtrl.h"
#include "controls/GridCell.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"
#include "tests/support/DemoTerminal.h"
#include "tests/support/RealInput.h"
#include "tests/support/ModalDialog.h"
#include "tools/historyserver/MetaStockFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPaintEngine>
#include <QTextItem>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

using demo::CDemoTerminal;

// The assertions return from this helper alone: a missing or disabled button is recorded as a
// failure and nothing is clicked, but the caller carries on with its next line.
void ClickButton(QWidget& dialog, int id)
{
    auto* button = DialogCtl<QPushButton>(dialog, id);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << "ctl" << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

// The list row naming the code, clicked; false when no row does.
bool ClickRowOf(CListCtrlEx& list, const QString& code)
{
    // Rows are searched top to bottom and every column of a row in turn, so the first cell whose
    // trimmed text equals the code wins; a code that is only part of a cell's text does not match.
    for (int row = 0; row < list.GetItemCount(); ++row)
        for (int column = 0; column < list.GetColumnCount(); ++column)
            if (list.GetItemText(row, column).trimmed() == code) {
                const QModelIndex at = list.model()->index(row, column);
                // The cell's rectangle is given in viewport coordinates, so the row has to be
                // scrolled into view before its centre is taken, or the click would land outside
                // the viewport.
                list.scrollTo(at);
                QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(at).center());
                return true;
            }
    return false;
}


// The texts a widget draws, as its painting hands them to the device: what
// the trader reads, whatever the drawing code cut or marked beforehand.
class TextRecorder : public QPaintDevice {
public:
    // The engine only stores the pointer it is given, so it can be built before the rest of the
    // recorder, its size included, is set.
    explicit TextRecorder(QSize size) : m_engine(this), m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QStringList texts;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        // Millimetres that agree with the 96 dpi reported below: 25.4 / 96 is 254 / 960, so a
        // width of 960 pixels gives 254 mm, ten inches.
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // The ratio of one again, in the fixed-point form Qt asks for, which is the ratio
        // multiplied by this scale.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        default: return 0;
        }
    }

private:
    // Every drawing call except text is swallowed. Text items are appended in painting order, one
    // entry each, so a lookup in the list compares with a whole drawn item and not with a part of
    // one.
    class Engine : public QPaintEngine {
    public:
        // All features are claimed so that QPainter passes its calls on as they are instead of
        // emulating something the engine lacks, which could turn text into other shapes before it
        // gets here.
        explicit Engine(TextRecorder* owner) : QPaintEngine(AllFeatures), m_owner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { m_owner->texts << item.text(); }
        Type type() const override { return User; }

    private:
        TextRecorder* m_owner;
    };
    // Mutable because paintEngine() is const while QPainter needs an engine it can change.
    mutable Engine m_engine;
    QSize m_size;
};

QStringList DrawnTexts(QWidget* widget)
{
    // The recorder takes the widget's own size, and render() paints synchronously, so the list is
    // complete when it returns. It shows the widget as it is at that moment: after a change of
    // layout it has to be taken again.
    TextRecorder recorder(widget->size());
    widget->render(&recorder);
    return recorder.texts;
}

constexpr auto kCode = "BRVK";

class MetaStockDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As scripts/run-demo.sh starts it: the history server's folder of
        // past sessions, where the MetaStock dialogs start.
        QString error;
        // The order matters: the folder is written from the scenario of the running gateway, and
        // the profile has to exist before it is edited and be edited before the terminal starts
        // with it.
        ASSERT_TRUE(m_demo.StartServers(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(historyserver::WriteMetaStockFolder(m_demo.Gateway().GetScenario(), m_folder.path(),
                                                        historyserver::kMetaStockDays, &error))
            << error.toStdString();
        ASSERT_TRUE(m_demo.WriteProfile(&error)) << error.toStdString();
        m_demo.EditProfile([this](CProfile& p) {
            p.WriteProfileString(QStringLiteral("Dialogs\\LoadMsData"), QStringLiteral("MasterDir"), m_folder.path());
        });
        ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
        m_demo.Frame().showMaximized();
        CDemoTerminal::PumpFor(100);
    }

    // Gives -1 when the slot has no row with the code, which the caller's check for a value above
    // zero turns into a failure.
    int SecurityDecimals()
    {
        for (CItem* item : m_demo.Slot().m_SECURITIES)
            if (auto* s = static_cast<CLSecurity*>(item); s->SECCODE.trimmed() == QLatin1String(kCode))
                return s->DECIMALS;
        return -1;
    }

    // Charts > Open MetaStock Data..., the security's row, OK; the chart it
    // opened once its bars are in, or null with a failure said.
    CHistoryChartFrame* OpenMetaStockChart()
    {
        bool opened = false;
        // The handler is set up before the menu is used, because the dialog runs a modal loop of
        // its own and the code after the menu choice cannot reach into it.
        WhenModalDialog<CLoadDataDlg>([&](CLoadDataDlg& load) {
            auto* list = DialogCtl<CListCtrlEx>(load, MsDialogIds::kLoadList);
            const bool found = list && ClickRowOf(*list, QString::fromLatin1(kCode));
            // Taken before the result is looked at, so that a list without the row is pictured
            // too.
            CDemoTerminal::Shot(&load, QStringLiteral("historychart/metastock-demo-list"));
            if (!found) {
                // The count tells the cases apart: -1 means the dialog has no such list, 0 that
                // the list is empty.
                ADD_FAILURE() << "no row of " << kCode << " in " << (list ? list->GetItemCount() : -1) << " rows";
                // The dialog has to be ended here as well, or its modal loop would go on. The flag
                // stays false, so the caller gets null.
                load.reject();
                return;
            }
            // This says only that the row was found and OK is about to be clicked; whether a chart
            // came of it is settled by the second wait below.
            opened = true;
            ClickButton(load, MsDialogIds::kOk);
        });
        if (!realinput::ChooseFromMenuBar(m_demo.Frame().menuBar(),
                                          {QStringLiteral("Charts"), QStringLiteral("Open MetaStock Data...")})
            || !CDemoTerminal::PumpUntil([&] { return opened; }, 60000)) {
            ADD_FAILURE() << "Open MetaStock Data... opened no chart";
            return nullptr;
        }
        CHistoryChartFrame* frame = nullptr;
        // The newest chart is looked up afresh on each pass, since the window may not exist yet
        // and its bars can come in after it is shown.
        if (!CDemoTerminal::PumpUntil([&] {
                frame = m_demo.Newest<CHistoryChartFrame>();
                return frame && frame->isVisible() && frame->View()->m_plot.m_series[0].m_nBarCount > 0;
            }, 30000)) {
            ADD_FAILURE() << "the MetaStock chart drew no bars";
            return nullptr;
        }
        return frame;
    }

    // Declared before the terminal and so destroyed after it: the folder stays on disk for as long
    // as the terminal lives.
    QTemporaryDir m_folder;
    CDemoTerminal m_demo;
};

TEST_F(MetaStockDemo, TheWholeHistoryDrawsEveryBarAndItsPriceBoxHasTheSecuritysDecimals)
{
    CHistoryChartFrame* frame = OpenMetaStockChart();
    ASSERT_NE(frame, nullptr);
    CChartView& view = *frame->View();
    ASSERT_TRUE(view.m_nMetaStockMode);
    CPlot& plot = view.m_plot;

    // The whole history, as the tool bar's button shows it.
    QAction* whole = frame->CommandAction(36997);
    ASSERT_NE(whole, nullptr);
    frame->UpdateCommandUI();
    // A chart that already scales itself is not clicked, as a press could switch that off.
    // Otherwise the button gets at most two presses, and the loop ends as soon as the flag is set.
    for (int press = 0; press < 2 && !plot.m_bAutoScaleX; ++press) {
        QWidget* button = frame->ToolBar()->widgetForAction(whole);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        CDemoTerminal::PumpFor(100);
    }
    ASSERT_TRUE(plot.m_bAutoScaleX);
    CDemoTerminal::PumpFor(200);
    const CPlotSeries& price = plot.m_series[0];
    const BAR& first = price.m_bars[0];
    const BAR& last = price.m_bars[price.m_nBarCount - 1];
    int32_t start = 0, end = 0;
    plot.GetTimeRange(start, end);
    EXPECT_LE(start, first.start) << "the first bar lies inside the view";
    EXPECT_GE(end, last.start) << "and the last";

    // The first bar drawn: its candle's column at the left edge of the price
    // pane has the candle's colours between its high and low.
    const QImage picture = plot.grab().toImage();
    const QPoint high = plot.ValueToPoint(0, first.start, first.high);
    const QPoint low = plot.ValueToPoint(0, first.start, first.low);
    // The reference colour is read one pixel inside the left border, halfway down the pane, in the
    // strip that is later required to be empty.
    const QRgb background = picture.pixel(plot.m_rcPlot.left + 1, (plot.m_rcPlot.top + plot.m_rcPlot.bottom) / 2);
    int inked = 0;
    // Pixel rows grow downwards, so the high has the smaller y; both ends are clamped to the pane.
    // A pixel that matches the one near the top of its own column is not counted, which keeps a
    // vertical line running the pane's full height, such as the border, from passing for a candle.
    for (int x = plot.m_rcPlot.left; x <= std::min(high.x() + 2, int(plot.m_rcPlot.right)); ++x)
        for (int y = std::max(high.y(), int(plot.m_rcPlot.top)); y <= std::min(low.y(), int(plot.m_rcPlot.bottom)); ++y)
            if (picture.pixel(x, y) != background && picture.pixel(x, y) != picture.pixel(x, plot.m_rcPlot.top + 1))
                ++inked;
    EXPECT_GT(inked, 0) << "nothing drawn where the first bar stands (x " << high.x() << ", y " << high.y() << ".."
                        << low.y() << ")";
    // It stands clear of the pane's left border by a bar's room, as the last
    // one stands inside the room the barrier keeps after it: it used to be
    // drawn on the border.
    const int room = high.x() - plot.m_rcPlot.left;
    // Measured from the last bar to the right border. With 8 pixels here the first bar needs at
    // least 7; with 1 it still needs 2, so two bars both touching their borders do not pass.
    const int lastRoom = plot.m_rcPlot.right - plot.ValueToPoint(0, last.start, last.high).x();
    // (Each is a bar's width in whole pixels: they may differ by one.)
    EXPECT_GE(room, std::max(lastRoom - 1, 2)) << "the first bar's room " << room << ", the last one's " << lastRoom;
    // Starts one pixel in to leave out the border itself. Unlike the count above, anything that
    // differs from the background counts here, full-height lines included.
    int beforeFirst = 0;
    for (int x = plot.m_rcPlot.left + 1; x < high.x(); ++x)
        for (int y = std::max(high.y(), int(plot.m_rcPlot.top)); y <= std::min(low.y(), int(plot.m_rcPlot.bottom)); ++y)
            if (picture.pixel(x, y) != background)
                ++beforeFirst;
    EXPECT_EQ(beforeFirst, 0) << "ink between the left border and the first bar";
    CDemoTerminal::Shot(frame, QStringLiteral("historychart/metastock-demo-whole-history"));

    // The last price's box with the decimals the security's prices have.
    const int decimals = SecurityDecimals();
    ASSERT_GT(decimals, 0);
    // The canvas only gives the painter a device to work on; its pixels are not looked at, just
    // the text handed back.
    QImage canvas(plot.size(), QImage::Format_RGB32);
    QPainter painter(&canvas);
    Edges box;
    float value = 0;
    QString text;
    ASSERT_TRUE(plot.LastValueTag(&painter, 0, box, value, text));
    const QString shown = text.trimmed();
    // Either separator is accepted, and the last one counts, so a grouping mark is passed over: in
    // "1,234.50" the point is at 5 and the size is 8, which leaves 8 - 1 - 5 = 2 decimals.
    const qsizetype point = std::max(shown.lastIndexOf(QLatin1Char('.')), shown.lastIndexOf(QLatin1Char(',')));
    EXPECT_EQ(shown.size() - 1 - point, decimals) << shown.toStdString();
    EXPECT_EQ(view.m_plot.m_panes[0].m_nDecimals, decimals);
}

TEST_F(MetaStockDemo, EditDataShowsEveryNumberWholeAndMarksOneCutByANarrowedColumn)
{
    CHistoryChartFrame* frame = OpenMetaStockChart();
    ASSERT_NE(frame, nullptr);
    CPlot& plot = frame->View()->m_plot;

    // Set by the handler and checked at the end: without it, a dialog that never opened would let
    // the test pass with nothing checked.
    bool seen = false;
    WhenModalDialog<CNewMsSecurityDlg>([&](CNewMsSecurityDlg& dialog) {
        seen = true;
        // The security's own editor, not a new one.
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Edit MetaStock Security");
        auto* grid = DialogCtl<CGridCtrl>(dialog, MsDialogIds::kGrid);
        ASSERT_NE(grid, nullptr);
        CDemoTerminal::PumpFor(100);
        CDemoTerminal::Shot(&dialog, QStringLiteral("historychart/metastock-demo-edit-data"));
        const QFontMetrics metrics(grid->font());
        // Counted twice wherever a text is measured against its column, once for each side of the
        // cell.
        const int margin = grid->GetDefaultCell(false, false)->GetMargin();
        int volume = -1;
        for (int c = 1; c < grid->GetColumnCount(); ++c)
            if (grid->GetItemText(0, c).trimmed() == QLatin1String("Volume"))
                volume = c;
        ASSERT_GT(volume, 0) << "no Volume column";
        // Volumes are whole: no needless ".0000" after them.
        for (int r = grid->GetFixedRowCount(); r < grid->GetRowCount() && r < grid->GetFixedRowCount() + 5; ++r) {
            const QString text = grid->GetItemText(r, volume);
            if (!text.isEmpty()) {
                EXPECT_FALSE(text.contains(QLatin1Char('.'))) << text.toStdString();
            }
        }

        // (a) At open every number fits its column and is drawn whole.
        QStringList drawn = DrawnTexts(grid->viewport());
        // Widths are checked for every filled cell, scrolled out of view or not. Drawing can be
        // checked only for visible ones, and is for the first five rows; the counter proves there
        // were some.
        int checked = 0;
        for (int r = grid->GetFixedRowCount(); r < grid->GetRowCount(); ++r)
            for (int c = grid->GetFixedColumnCount(); c < grid->GetColumnCount(); ++c) {
                const QString text = grid->GetItemText(r, c);
                if (text.isEmpty())
                    continue;
                EXPECT_LE(metrics.horizontalAdvance(text) + 2 * margin, grid->GetColumnWidth(c))
                    << "row " << r << " column " << c << " \"" << text.toStdString() << "\"";
                if (grid->IsCellVisible(r, c) && r < grid->GetFixedRowCount() + 5) {
                    EXPECT_TRUE(drawn.contains(text)) << "\"" << text.toStdString() << "\" not drawn whole";
                    ++checked;
                }
            }
        EXPECT_GT(checked, 0);

        // (b) The trader drags the Volume header's right edge in until two
        // digits and the mark fit.
        QPoint origin;
        ASSERT_TRUE(grid->GetCellOrigin(0, volume, &origin));
        const int width = grid->GetColumnWidth(volume);
        // The last pixel column of the header cell, at half the header's height. With an origin of
        // 200 and a width of 80 the drag starts at x 279.
        const QPoint edge(origin.x() + width - 1, grid->GetFixedRowHeight() / 2);
        // Both margins, two digits, the ellipsis and two pixels to spare. With margins of 4 and a
        // text 20 wide this is 30, so the drag from 279 ends at 230.
        const int twoDigits = 2 * margin + metrics.horizontalAdvance(QStringLiteral("00") + QChar(0x2026)) + 2;
        ASSERT_LT(twoDigits, width - 8) << "the column is too narrow to narrow";
        const QPoint to(origin.x() + twoDigits, edge.y());
        QTest::mouseMove(grid->viewport(), edge);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, edge);
        // The pointer travels in steps of four pixels, so the grid sees a drag with moves in
        // between and not one jump; the release then lands on the exact target.
        for (int x = edge.x() - 4; x > to.x(); x -= 4)
            QTest::mouseMove(grid->viewport(), QPoint(x, edge.y()));
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);
        CDemoTerminal::PumpFor(100);
        // The width is read back from the grid, and the checks below use this value instead of the
        // one aimed at.
        const int narrowed = grid->GetColumnWidth(volume);
        ASSERT_LT(narrowed, width) << "the drag did not narrow the column";
        CDemoTerminal::Shot(&dialog, QStringLiteral("historychart/metastock-demo-edit-data-narrowed"));

        drawn = DrawnTexts(grid->viewport());
        int marked = 0;
        for (int r = grid->GetFixedRowCount(); r < grid->GetRowCount() && r < grid->GetFixedRowCount() + 5; ++r) {
            const QString text = grid->GetItemText(r, volume);
            // Numbers that still fit the narrowed column are passed over, since they are rightly
            // drawn whole and carry no mark.
            if (text.isEmpty() || !grid->IsCellVisible(r, volume)
                || metrics.horizontalAdvance(text) + 2 * margin <= narrowed)
                continue;
            EXPECT_FALSE(drawn.contains(text)) << "\"" << text.toStdString() << "\" drawn whole in a column it overflows: its leading digits are cut";
            // For "12500" a drawn "12…" passes, as what precedes the mark begins the number. A
            // lone "…" fails on its size, and "…500" because the mark is not at its end.
            const bool mark = std::any_of(drawn.begin(), drawn.end(), [&](const QString& t) {
                return t.endsWith(QChar(0x2026)) && t.size() > 1 && text.startsWith(t.chopped(1));
            });
            EXPECT_TRUE(mark) << "\"" << text.toStdString() << "\" cut with no mark and its leading digits kept";
            ++marked;
        }
        // Guards against an empty pass: had every number still fitted, the loop would have checked
        // nothing.
        EXPECT_GT(marked, 0) << "the narrowed column cut no number";
        EscapeFrom(dialog);
    });
    const QPoint at(plot.width() / 2, plot.height() / 2);
    const realinput::MenuResult result = realinput::RightClickAndChoose(&plot, at, {QStringLiteral("Edit Data...")});
    EXPECT_TRUE(result.chosen) << result.why.toStdString() << " " << result.texts.join(QLatin1Char('|')).toStdString();
    // The handler writes to this flag by reference, so the test waits here for it to run while the
    // flag still exists.
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return seen; }, 30000));
}

} // namespace
