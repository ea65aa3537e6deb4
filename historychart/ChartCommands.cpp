// The view's commands: what each does and when it is enabled, checked or
// marked. The frame's tool bar and the view's menus run them through the
// view's command table; a command without a handler shows greyed.
#include "historychart/ChartView.h"

#include "controls/CommandIds.h"
#include "historychart/HistoryBars.h"
#include "session/RequestSocket.h"

#include <QAction>

#include <algorithm>
#include <cstring>

namespace {

// Bar styles of the price series the style commands set.
enum : int32_t { kStyleBars = 2, kStyleCandles = 3, kStyleClose = 5, kStyleHidden = 6 };

// The order carries meaning: a letter's position is its rank in IsPeriodAvailable, the k of
// OnHistoryPeriod and the offset from command 37116. Reordering the letters shifts all three
// together.
constexpr char kHistoryLetters[] = "DWMQY";

// Why turning the pane's fill over would change nothing the chart shows,
// or "" when it shows: the band around the base value is drawn only under
// prices and around a base, and the automatic text and grid colours follow
// the fill only where they differ from the background's own.
QString FillShowsNothingReason(const CPlot& plot, const CPlotPane* pane)
{
    if (!plot.m_series[0].HasPoints())
        return QStringLiteral("No prices to fill under yet");
    if (!pane)
        return QStringLiteral("Click in a pane first");
    // A base of 0 counts as no base only while the pane's minimum is automatic; with a fixed
    // minimum, 0 is a base like any other.
    const bool noBase = pane->m_fBase == 0 && pane->m_bAutoMin;
    // The data range is stretched to take in the base, so it is flat only when prices and base
    // coincide. Prices 10 to 12 with base 10 compare 10 with 12 and are not flat; prices all at 10
    // with base 10 are.
    const bool flat = std::min(pane->m_fDataMin, pane->m_fBase) == std::max(pane->m_fDataMax, pane->m_fBase);
    if (!noBase && !flat && pane->m_nGradientIntensity != 0)
        return QString();
    // The colours under the opposite fill are asked of a copy, so the pane on show is not touched
    // by what is only a question.
    CPlotPane flipped = *pane;
    flipped.m_bGradientFill = !pane->m_bGradientFill;
    if (flipped.GetTextColor(false) != pane->GetTextColor(false))
        return QString();
    COLORREF grid = 0, minor = 0, flippedGrid = 0, flippedMinor = 0;
    pane->GetGridColors(false, grid, minor);
    flipped.GetGridColors(false, flippedGrid, flippedMinor);
    // A changed grid colour counts only if that grid is switched on; one that is off would not
    // show the difference.
    if ((pane->m_bGrid && grid != flippedGrid) || (pane->m_bMinorGrid && minor != flippedMinor))
        return QString();
    // From here on neither band nor colours would change, and the first cause that applies is
    // named. A pane with no base and an intensity of 0 reports the missing base.
    if (noBase)
        return QStringLiteral("This pane has no base value to fill around");
    if (flat)
        return QStringLiteral("The prices lie at the base value: nothing to fill");
    // With a base present and the range not flat, the test for the band can have failed only on
    // the intensity.
    return QStringLiteral("The fill's intensity is 0");
}

} // namespace

// Tells whether the loaded data can supply a period. The seconds matter only when both the source
// and the wanted letter are 'I'; history commands pass 0.
bool CChartView::IsPeriodAvailable(char letter, int seconds) const
{
    if (!m_nMetaStockMode)
        return m_plot.GetCompression() == 'X' && letter == 'I';
    const auto rank = [](char c) {
        // strchr also finds the terminating zero, so without the test for c a zero letter would
        // rank 5, coarser than every real period, and pass as available.
        const char* at = std::strchr(kHistoryLetters, c);
        return c != 0 && at ? int(at - kHistoryLetters) : -1;
    };
    const char source = m_sourceRecord.interval;
    if (source == 'I') {
        // The time base is multiplied by 60 to compare with seconds: a base of 5 offers periods of
        // 300 seconds and up.
        if (letter == 'I')
            return seconds >= int(m_sourceRecord.timeBase) * 60;
        return rank(letter) >= 0;
    }
    // With a source of 'W', rank 1, the letters W, M, Q and Y are offered and D, rank 0, is not.
    // An 'I' ranks -1 and so is refused for every history source.
    const int sourceRank = rank(source);
    const int wanted = rank(letter);
    // A period is offered when it is not finer than the data.
    return sourceRank >= 0 && wanted >= sourceRank;
}

void CChartView::OnIntradayPeriod(int m)
{
    // The twelve choices 0 to 11 become the compression steps -2 to 9, the same range the two time
    // frame commands clamp to.
    if (m < 0 || m > 11)
        return;
    m_plot.SetCompression(m_nMetaStockMode ? 'I' : 'X', 0);
    SetCompression(m - 2);
}

void CChartView::OnHistoryPeriod(int k)
{
    if (k < 0 || k > 4)
        return;
    // The letter selects the kind of period and the step follows from the same k, 0 to 4 giving -2
    // to 2. These steps overlap the intraday ones, so a step means nothing without its letter.
    m_plot.SetCompression(kHistoryLetters[k], 0);
    SetCompression(k - 2);
}

void CChartView::OnAutoScaleY()
{
    CPlotPane* pane = m_plot.GetPane(m_nCurrentPane);
    if (!pane)
        return;
    pane->m_bAutoScaleY = !pane->m_bAutoScaleY;
    ApplyAllPaneSettings();
    m_plot.update();
}

void CChartView::OnPriceStyle(int32_t style)
{
    CPlotSeries& price = m_plot.m_series[0];
    // Choosing the style already shown hides the prices; choosing any of the styles after that
    // shows them again. While hidden, no style command carries a mark, since none stands for
    // kStyleHidden.
    price.m_nBarStyle = price.m_nBarStyle == style ? kStyleHidden : style;
    m_plot.update();
}

// The member pointer lets one handler serve the grid, minor grid and fill commands; it takes
// effect on the current pane only.
void CChartView::TogglePaneFlag(bool CPlotPane::*flag)
{
    CPlotPane* pane = m_plot.GetPane(m_nCurrentPane);
    if (!pane)
        return;
    pane->*flag = !(pane->*flag);
    m_plot.update();
}

void CChartView::OnDataPoints()
{
    // The selection can be -1, as OnNewPane leaves it, so it is checked before it indexes the
    // series array. The command's state rule makes the same test.
    if (m_nSelectedSeries < 0 || m_nSelectedSeries >= CPlot::kSlots)
        return;
    CPlotSeries& s = m_plot.m_series[m_nSelectedSeries];
    s.m_bNodes = !s.m_bNodes;
    m_plot.update();
}

void CChartView::OnDecreaseTimeFrame()
{
    // At the lowest step, -2, the clamp keeps the value, so the step stays in range even when the
    // handler is run there.
    SetCompression(std::max(m_nCompression - 1, -2));
}

void CChartView::OnIncreaseTimeFrame()
{
    SetCompression(std::min(m_nCompression + 1, 9));
}

void CChartView::OnNewPane()
{
    CPlotPane* pane = CreatePane();
    if (!pane)
        return;
    // The new pane becomes current before the signal goes out, because the signal carries
    // m_nCurrentPane. When no pane could be made, the old pane and selection stay.
    m_nCurrentPane = pane->m_nIndex;
    m_nSelectedSeries = -1;
    // The indicators dialog opens for the new pane at once.
    emit ChartRequest(WM_CHART_INDICATORS, m_nCurrentPane, -1);
}

void CChartView::OnCurrentDateOnly()
{
    m_bShowCurrentDateOnly = m_bShowCurrentDateOnly ? 0 : 1;
    ResetChart();
    FitTimeRange();
    // The step is unchanged; setting it again loads the bars anew under the rule just turned over.
    SetCompression(m_nCompression);
}

// Fills m_commands with an id, an action and, where needed, a state rule for each command. The
// rules run later, on each State call, and read the view's members as they are then, so a handler
// needs no step of its own to refresh its mark.
void CChartView::BuildCommandTable()
{
    CCommandTable& t = m_commands;
    t.Add(32776, [this] { OnStatusbar(); }, [this](CmdState& s) { s.SetCheck(m_nStatusBar != 0); });
    t.Add(34036, [this] { OnNonZeroFilter(); }, [this](CmdState& s) {
        s.Enable(true);
        s.SetCheck(m_nNonZeroFilter != 0);
    });
    t.Add(36997, [this] { OnAutoScaleX(); }, [this](CmdState& s) { s.SetCheck(m_plot.m_bAutoScaleX); });
    // The zoom codes carry only their marks; nothing runs them.
    for (int code = -2; code <= 9; ++code)
        t.Add(37000 + code, {}, [this, code](CmdState& s) { s.SetCheck(m_nScaleX == code); });
    t.Add(37010, [this] { OnAutoScaleY(); }, [this](CmdState& s) {
        const CPlotPane* pane = m_plot.GetPane(m_nCurrentPane);
        s.Enable(pane != nullptr);
        s.SetCheck(pane && pane->m_bAutoScaleY);
    });
    // The zoom step runs from -2 to 9, as the marks above show. Zooming in stops at -2 and zooming
    // out at 9, and automatic scaling of the time axis disables both.
    t.Add(37011, [this] { OnZoomIn(); },
          [this](CmdState& s) { s.Enable(m_nScaleX >= -1 && !m_plot.m_bAutoScaleX); });
    t.Add(37012, [this] { OnZoomOut(); },
          [this](CmdState& s) { s.Enable(m_nScaleX <= 8 && !m_plot.m_bAutoScaleX); });
    t.Add(37016, [this] { OnDataPoints(); }, [this](CmdState& s) {
        const bool valid = m_nSelectedSeries >= 0 && m_nSelectedSeries < CPlot::kSlots;
        s.Enable(valid);
        if (valid)
            s.SetCheck(m_plot.m_series[m_nSelectedSeries].m_bNodes);
    });
    t.Add(37017, [this] { OnLeftAxis(); }, [this](CmdState& s) { s.SetCheck(m_nLeftAxis != 0); });
    t.Add(37020, [this] { OnRightAxis(); }, [this](CmdState& s) { s.SetCheck(m_nRightAxis != 0); });
    const struct {
        int id;
        int32_t style;
    } styles[] = {{37018, kStyleCandles}, {37022, kStyleBars}, {37023, kStyleClose}};
    for (const auto& st : styles) {
        // The lambdas outlive this function while the array does not, so they capture a copy of
        // the style, not the loop's reference.
        const int32_t style = st.style;
        t.Add(st.id, [this, style] { OnPriceStyle(style); },
              [this, style](CmdState& s) { s.SetCheck(m_plot.m_series[0].m_nBarStyle == style); });
    }
    const struct {
        int id;
        bool CPlotPane::*flag;
    } flags[] = {{37032, &CPlotPane::m_bGrid}, {37033, &CPlotPane::m_bMinorGrid}, {37039, &CPlotPane::m_bGradientFill}};
    for (const auto& f : flags) {
        bool CPlotPane::*flag = f.flag;
        // Without a current pane the item keeps whatever mark it had.
        t.Add(f.id, [this, flag] { TogglePaneFlag(flag); }, [this, flag](CmdState& s) {
            if (const CPlotPane* pane = m_plot.GetPane(m_nCurrentPane))
                s.SetCheck(pane->*flag);
            // The fill and the colours it brings are drawn under prices only,
            // around a base value.
            if (flag == &CPlotPane::m_bGradientFill) {
                // The pane may be null here; the function answers that case with a reason of its
                // own, so the item is greyed.
                const QString why = FillShowsNothingReason(m_plot, m_plot.GetPane(m_nCurrentPane));
                s.GreyIf(!why.isEmpty(), why);
            } else {
                // A grid is drawn along the value axis of prices: without
                // them, or without a pane to turn it in, nothing would change.
                s.GreyIf(!m_plot.GetPane(m_nCurrentPane), QStringLiteral("Click in a pane first"));
                s.GreyIf(!m_plot.m_series[0].HasPoints(), QStringLiteral("No prices to draw a grid over yet"));
            }
        });
    }
    t.Add(37034, [this] { OnTimeAutoscroll(); }, [this](CmdState& s) { s.SetCheck(m_nAutoScrollX != 0); });
    t.Add(37036, [this] { OnTimeAxis(); }, [this](CmdState& s) { s.SetCheck(m_nTimeAxis != 0); });
    // This and the next three commands send the same request and differ in the last argument
    // alone: -1 for no series, then series 0, series 1 and the selected one.
    t.Add(37040, [this] { PostChartRequest(WM_CHART_ITEMPROPERTIES, m_nCurrentPane, -1); });
    t.Add(37042, [this] { PostChartRequest(WM_CHART_ITEMPROPERTIES, m_nCurrentPane, 0); });
    t.Add(37043, [this] { PostChartRequest(WM_CHART_ITEMPROPERTIES, m_nCurrentPane, 1); });
    t.Add(37044, [this] { PostChartRequest(WM_CHART_ITEMPROPERTIES, m_nCurrentPane, m_nSelectedSeries); });
    t.Add(37045, [this] { OnSecurityDetails(); },
          [this](CmdState& s) { s.SetCheck(m_plot.m_sidePanel.m_bVisible); });
    t.Add(37046, [this] { OnMyTradesOnly(); }, [this](CmdState& s) {
        // Both start false, so whatever the call leaves unset shows as disabled and unmarked.
        bool enabled = false, checked = false;
        OnUpdateMyTradesOnly(enabled, checked);
        s.Enable(enabled);
        s.SetCheck(checked);
    });
    t.Add(37047, [this] {
        // The request carries only a pane and a series, so the page is left in a member, and
        // before the request is posted.
        m_nPaneOptionsPage = 0;
        PostChartRequest(WM_CHART_ITEMPROPERTIES, m_nCurrentPane, -1);
    });
    // Without a slot the rule sets nothing: the command stays enabled.
    t.Add(37048, [this] { OnCurrentDateOnly(); }, [this](CmdState& s) {
        if (const CRequestSocket* slot = Slot()) {
            s.Enable(true);
            s.SetCheck(m_bShowCurrentDateOnly != 0);
            // Turned over, it would hide or show nothing.
            s.GreyIf(m_nTradesOfOtherDates == 0, QStringLiteral("No trades outside the current date to hide or show"));
            s.GreyIf(slot->m_bCurrentDateOnly, QStringLiteral("The session shows trades of the current date only"));
        }
    });
    for (int m = 0; m < 12; ++m) {
        t.Add(37098 + m, [this, m] { OnIntradayPeriod(m); }, [this, m](CmdState& s) {
            s.Enable(IsPeriodAvailable('I', kIntradaySeconds[m]));
            const char letter = m_plot.GetCompression();
            // Both letters are intraday, since OnIntradayPeriod sets one or the other by mode. The
            // letter must be tested too: step 0 belongs to the intraday choice 2 and also to
            // history choice 2.
            s.SetCheck((letter == 'I' || letter == 'X') && m_nCompression == m - 2);
            // Choosing the period shown would only load the same bars again.
            s.GreyIf(s.enabled && s.checked, QStringLiteral("The chart shows this period"));
        });
    }
    t.Add(37112, [this] { OnDecreaseTimeFrame(); }, [this](CmdState& s) { s.Enable(m_nCompression >= -1); });
    t.Add(37113, [this] { OnIncreaseTimeFrame(); }, [this](CmdState& s) { s.Enable(m_nCompression < 9); });
    for (int k = 0; k < 5; ++k) {
        const char letter = kHistoryLetters[k];
        t.Add(37116 + k, [this, k] { OnHistoryPeriod(k); }, [this, letter](CmdState& s) {
            s.Enable(IsPeriodAvailable(letter, 0));
            // Here the letter alone decides the mark, as each history period has its own; the step
            // is not looked at.
            s.SetCheck(m_plot.GetCompression() == letter);
            s.GreyIf(s.enabled && s.checked, QStringLiteral("The chart shows this period"));
        });
    }
    // The three insert commands share one mode value, so at most one of them is marked at a time.
    t.Add(37140, [this] { OnInsertMarker(); }, [this](CmdState& s) { s.SetCheck(m_nToolMode == 1); });
    t.Add(37141, [this] { DeleteMarker(m_nCurrentPane, m_nSelectedMarker); });
    t.Add(37142, [this] { OnInsertTimeMarker(); }, [this](CmdState& s) { s.SetCheck(m_nToolMode == 2); });
    t.Add(37143, [this] { DeleteTimeMarker(m_nSelectedTimeMarker); });
    t.Add(37144, [this] { OnInsertTrendline(); }, [this](CmdState& s) { s.SetCheck(m_nToolMode == 3); });
    t.Add(37145, [this] { DeleteTrendline(m_nCurrentPane, m_nSelectedTrendline); });
    t.Add(37146, [this] { OnMagnify(); }, [this](CmdState& s) { s.SetCheck(m_nMagnifyMode != 0); });
    t.Add(37147, [this] { OnNewPane(); });
    // Pane 0 cannot be removed by this command, which is enabled from pane 1 on.
    t.Add(37148, [this] { RemovePane(m_nCurrentPane); }, [this](CmdState& s) { s.Enable(m_nCurrentPane >= 1); });
    t.Add(37149, [this] { PostChartRequest(WM_CHART_INDICATORS, m_nCurrentPane, m_nSelectedSeries); });
    // "Delete Indicator" takes the indicator only: an emptied pane stays.
    t.Add(37150, [this] { RemoveIndicatorOfSeries(m_nSelectedSeries, false); },
          [this](CmdState& s) { s.Enable(GetSeriesIndicator(m_nSelectedSeries) != nullptr); });
    t.Add(37152, [this] {
        m_nPaneOptionsPage = 4;
        PostChartRequest(WM_CHART_ITEMPROPERTIES, m_nCurrentPane, -1);
    });
    t.Add(37153, [this] { OnEditData(); }, [this](CmdState& s) { s.Enable(m_nMetaStockMode != 0); });
    t.Add(57607, [this] { OnFilePrint(); });
    t.Add(57608, [this] { OnFilePrintDirect(); });
    t.Add(57609, [this] { OnFilePrintPreview(); });
    // Selects the pane and series again before posting; the request's arguments are read after
    // those calls and so carry the selection they leave.
    t.Add(37154, [this] {
        SelectPane(m_nCurrentPane, true);
        SelectSeries(m_nSelectedSeries, true);
        PostChartRequest(WM_CHART_ITEMPROPERTIES, m_nCurrentPane, m_nSelectedSeries);
    }, [this](CmdState& s) { s.Enable(m_nMenuItem >= 0); });
}

// Brings each action's look in line with its command's present state. Actions without a positive
// command id are left as they are.
void CChartView::UpdateActions(const QList<QAction*>& actions) const
{
    for (QAction* action : actions) {
        const int id = CommandId(action);
        if (id <= 0)
            continue;
        // What the item says while enabled: its text, or the tooltip its
        // toolbar gave it.
        if (!action->property("vlPlainTip").isValid()) {
            // The plain tips are saved once, before the first state is applied. Read on a later
            // pass, the tooltip could already be a greyed command's reason, which would then be
            // kept as the normal text. A tip changed on the action afterwards is not picked up.
            action->setProperty("vlPlainTip", action->toolTip());
            action->setProperty("vlPlainStatusTip", action->statusTip());
        }
        ApplyCommandState(*action, m_commands.State(id), action->property("vlPlainTip").toString(),
                          action->property("vlPlainStatusTip").toString());
    }
}
