// The history chart's settings tree and chart objects in the application
// profile. One description of each key serves both directions, so that what
// is written is what is read back.
#include "historychart/ChartSettingsStore.h"

#include "app/AppSettings.h"
#include "core/DateTimeText.h"
#include "historychart/HistoryChartFrame.h"
#include "platform/Profile.h"
#include "platform/automation/OleDate.h"
#include "session/RequestSocket.h"
#include "tables/MteList.h"
#include "tables/rows/Security.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Stands in for the frame's window kind wherever a view without a frame builds a document key. The
// settings keys and the object keys both use it, so settings and objects of such a view land under
// the same kind.
const QString kPlotKind = QStringLiteral("PLOT");

// One key of the tree, read into or written from the fields it names.
class CTreeKey {
public:
    // The profile is held by reference, so a key must not outlive it. The section name is copied,
    // which lets callers pass a temporary string.
    CTreeKey(CProfile& profile, const QString& section, bool save)
        : m_profile(profile), m_section(section), m_save(save)
    {
    }
    bool Saving() const { return m_save; }
    const QString& Section() const { return m_section; }

    // The direction is fixed when the key is built. On saving, `def` is ignored and the field is
    // left alone; on loading, the field is always overwritten, with `def` when the profile has no
    // value.
    void Int(const char* name, int32_t& field, int32_t def)
    {
        if (m_save)
            m_profile.WriteProfileInt(m_section, QLatin1String(name), field);
        else
            field = m_profile.GetProfileInt(m_section, QLatin1String(name), def);
    }
    // The field's present value is its own default, so a missing key leaves the field as it was.
    // Callers must therefore give the field a sensible value before they load it this way.
    void Int(const char* name, int32_t& field) { Int(name, field, field); }
    void Colour(const char* name, COLORREF& field, COLORREF def)
    {
        // Colours are kept as signed integers. The value goes out and back through 32 bits
        // unchanged, so a colour with its top bit set survives as a negative number.
        int32_t v = int32_t(field);
        Int(name, v, int32_t(def));
        field = COLORREF(uint32_t(v));
    }
    void Colour(const char* name, COLORREF& field) { Colour(name, field, field); }
    void Flag(const char* name, bool& field, int def)
    {
        // Written as 0 or 1, but any nonzero number in the profile reads as true. On saving, the
        // last line only puts the same value back.
        int32_t v = field ? 1 : 0;
        Int(name, v, def);
        field = v != 0;
    }
    void Flag(const char* name, bool& field) { Flag(name, field, field ? 1 : 0); }
    void Byte(const char* name, uint8_t& field)
    {
        // The raw byte is what gets written, then the field itself becomes 0 or 1, on saving as
        // well as on loading. A field holding 5 is stored as 5 and is 1 afterwards.
        int32_t v = field;
        Int(name, v, v);
        field = v != 0 ? 1 : 0;
    }
    void Float(const char* name, float& field, float def)
    {
        if (m_save)
            WriteProfileFloat(m_profile, m_section, QLatin1String(name), field);
        else
            field = GetProfileFloat(m_profile, m_section, QLatin1String(name), def);
    }
    void Float(const char* name, float& field) { Float(name, field, field); }
    void Double(const char* name, double& field)
    {
        // Doubles are stored with float precision. The field is replaced only on loading, so
        // saving does not round the value in use. With no stored value the field still passes
        // through float: 0.02 becomes about 0.0199999996.
        float v = float(field);
        Float(name, v, v);
        if (!m_save)
            field = v;
    }
    // Unlike the numeric forms without a default, a missing text clears the field instead of
    // keeping what it held.
    void Text(const char* name, QString& field)
    {
        if (m_save)
            m_profile.WriteProfileString(m_section, QLatin1String(name), field);
        else
            field = m_profile.GetProfileString(m_section, QLatin1String(name), QString());
    }
    // A date kept as the 8 bytes of its automation date; a value of any
    // other length is as good as none.
    void Date(const char* name, double& ole, int32_t& status, double def)
    {
        // Only the date is stored, not its status. The fixed little-endian order makes the 8 bytes
        // independent of the machine's own byte order.
        if (m_save) {
            QByteArray data(8, '\0');
            qToLittleEndian<double>(ole, data.data());
            m_profile.WriteProfileBinary(m_section, QLatin1String(name), data);
            return;
        }
        QByteArray data;
        // The default goes in first and is replaced only by a value of exactly 8 bytes. The status
        // becomes valid in either case, and the range is not checked here, so the loaders test the
        // date with IsCalendarDate before using it.
        ole = def;
        if (m_profile.GetProfileBinary(m_section, QLatin1String(name), data) && data.size() == 8)
            ole = qFromLittleEndian<double>(data.constData());
        status = OleDateValid;
    }

private:
    CProfile& m_profile;
    QString m_section;
    bool m_save;
};

// Levels of the tree are joined by a backslash, so Sub("A", "Pane0") gives "A\Pane0".
QString Sub(const QString& key, const QString& part)
{
    return key + QLatin1Char('\\') + part;
}

// A date the calendar of automation dates holds (1 January 100 to
// 31 December 9999): a damaged profile may hold anything, even NaN.
bool IsCalendarDate(double ole)
{
    // Automation dates count days from 30 December 1899. The upper limit is 1 January 10000 and is
    // excluded, so that a time of day on 31 December 9999, such as 2958465.75, still passes.
    constexpr double kFirst = -657434.0;
    constexpr double kLast = 2958466.0;
    return std::isfinite(ole) && ole >= kFirst && ole < kLast;
}

// Removes the pane's stored indicators at positions after `last`.
void RemoveIndicatorsAfter(CProfile& profile, const QString& paneKey, qsizetype last)
{
    // The position is whatever follows this prefix in the section's name. With `last` at 7,
    // "Indicator9" is removed and "Indicator3" stays.
    static const QLatin1String prefix("Indicator");
    for (const QString& name : profile.SubSections(paneKey)) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // Stays false when the rest of the name is empty or not a whole number, so a section that
        // merely begins with the same word is left in place.
        bool number = false;
        const qlonglong position = name.mid(prefix.size()).toLongLong(&number);
        if (number && position > last)
            profile.DeleteProfileEntry(Sub(paneKey, name));
    }
}

// Shared by the price series and the indicators' lines. No key has a default of its own: what the
// series holds before loading is what a missing key leaves, so callers set up the series first.
void LineValues(CTreeKey& key, CPlotSeries& s)
{
    key.Colour("LineColor", s.m_crLine);
    key.Colour("LineColorUp", s.m_crUp);
    key.Colour("LineColorDown", s.m_crDown);
    key.Colour("LineColorEmpty", s.m_crEmpty);
    key.Int("LineStyle", s.m_nPenStyle);
    key.Int("LineWidth", s.m_nPenWidth);
    key.Flag("Nodes", s.m_bNodes);
    key.Flag("TrackLastOnAxis", s.m_bTrackLast);
    key.Flag("LinkBars", s.m_bLinkBars);
    key.Int("BarStyle", s.m_nBarStyle);
}

// "Visible" is not among these keys, because both callers handle it themselves: on reading it
// decides whether the pane is opened at all.
void PaneValues(CTreeKey& key, CPlotPane& p)
{
    // The system colours serve only as defaults. Once a pane has been saved, its own colours are
    // in the profile and later changes of the system colours no longer reach it.
    const SystemColours& sys = GetSystemColours();
    key.Flag("AutoScaleY", p.m_bAutoScaleY, 1);
    key.Flag("SysMenu", p.m_buttons.m_bVisible);
    key.Flag("EnableTime", p.m_bEnableTime);
    key.Flag("Grid", p.m_bGrid, 0);
    key.Colour("GridColor", p.m_crGrid, RGB(224, 224, 224));
    key.Int("GridStyle", p.m_nGridStyle, 0);
    key.Int("GridWidth", p.m_nGridWidth, 1);
    key.Flag("MinorGrid", p.m_bMinorGrid, 0);
    key.Colour("MinorGridColor", p.m_crMinorGrid, RGB(240, 240, 240));
    key.Int("MinorGridStyle", p.m_nMinorGridStyle, 0);
    key.Int("MinorGridWidth", p.m_nMinorGridWidth, 1);
    key.Colour("TextColor", p.m_crText, sys.windowText);
    key.Colour("BkgColor", p.m_crBackground, sys.window);
    // With nothing stored, only pane 0 is filled with a gradient.
    key.Flag("GradientFill", p.m_bGradientFill, p.m_nIndex == 0 ? 1 : 0);
}

// Every key falls back on the legend's present value, so a legend that was never stored keeps the
// look and place it was built with.
void LegendValues(CTreeKey& key, CPlotLegendItem& l)
{
    key.Flag("Visible", l.m_bVisible);
    key.Flag("Right", l.m_bRight);
    key.Flag("Movable", l.m_bMovable);
    key.Flag("Transparent", l.m_bTransparent);
    key.Flag("LinePattern", l.m_bLinePattern);
    key.Flag("Visibility", l.m_bVisibility);
    key.Flag("Border", l.m_bBorder);
    key.Colour("TextColor", l.m_crText);
    key.Colour("BkgColor", l.m_crBackground);
    key.Colour("BorderColor", l.m_crBorder);
    key.Int("RectLeft", l.m_rect.left);
    key.Int("RectRight", l.m_rect.right);
    key.Int("RectTop", l.m_rect.top);
    key.Int("RectBottom", l.m_rect.bottom);
}

// The parameters after "Visible"; "AutoApply" closes them.
void IndicatorValues(CTreeKey& key, INDPARAMS& p)
{
    // On loading, the indicator has just been created by AddIndicator, and the parameters it came
    // with are the defaults for every key here. A key added to this list needs no separate
    // default, but it must refer to a field that is already set.
    key.Int("Periods1", p.Periods1);
    key.Int("Periods2", p.Periods2);
    key.Int("Periods3", p.Periods3);
    key.Int("Periods4", p.Periods4);
    key.Int("PriceField", p.PriceField);
    key.Int("AverageMethod", p.AverageMethod);
    key.Int("RatioMethod", p.RatioMethod);
    key.Int("HShift", p.HShift);
    key.Float("VShift", p.VShift);
    key.Float("Level1", p.Level1);
    key.Float("Level2", p.Level2);
    key.Float("Level3", p.Level3);
    key.Double("Deviations", p.Deviations);
    // The stop and reversal's step and ceiling are kept too: without them a
    // changed acceleration fell back to its defaults on every reopening.
    key.Double("Step", p.InitialStep);
    // This key and the one before it differ in name from their fields, InitialStep and
    // MaximumStep. Renaming a key would orphan the values already stored under it.
    key.Double("Maximum", p.MaximumStep);
    // These five go through Byte, so saving also reduces the live parameters to 0 or 1.
    key.Byte("FullRange", p.FullRange);
    key.Byte("VolumeAdjusted", p.VolumeAdjusted);
    key.Byte("Oscillator", p.Oscillator);
    key.Byte("VolumeInTrades", p.VolumeInTrades);
    key.Byte("Attached", p.Attached);
    key.Int("AutoApply", p.AutoApply);
}

// A template holds only the look of a marker, with no value, caption or InUse. Its colour lies
// under "LineColor", while a placed marker keeps its own under "Color".
void MarkerTemplateValues(CTreeKey& key, CPlotMarker& m, int32_t& autoApply)
{
    key.Colour("LineColor", m.m_crColor);
    key.Int("LineStyle", m.m_nPenStyle);
    key.Int("LineWidth", m.m_nPenWidth);
    key.Flag("ShowValue", m.m_bShowValue);
    key.Int("AutoApply", autoApply, 1);
}

// The snap and apply settings belong to the view, not to the marker, so they come in as separate
// references and share the template's section.
void TimeMarkerTemplateValues(CTreeKey& key, CPlotTimeMarker& m, int32_t& snap, int32_t& autoApply)
{
    key.Colour("LineColor", m.m_crColor);
    key.Int("LineStyle", m.m_nPenStyle);
    key.Int("LineWidth", m.m_nPenWidth);
    key.Flag("ShowTime", m.m_bShowTime);
    key.Flag("CrossInfo", m.m_bCrossInfo);
    key.Int("SnapToBars", snap, 0);
    key.Int("AutoApply", autoApply, 1);
}

// Line look and channel options fall back on what the template object already holds; only the snap
// and apply settings have fixed defaults, 0 and 1.
void TrendlineTemplateValues(CTreeKey& key, CPlotTrendline& t, int32_t& snap, int32_t& autoApply)
{
    key.Colour("LineColor", t.m_crColor);
    key.Int("LineStyle", t.m_nPenStyle);
    key.Int("LineWidth", t.m_nPenWidth);
    key.Flag("LeftExtension", t.m_bLeftExtension);
    key.Flag("RightExtension", t.m_bRightExtension);
    key.Flag("ShowInfo", t.m_bShowInfo);
    key.Flag("ShowMargins", t.m_bShowMargins);
    key.Flag("CrossInfo", t.m_bCrossInfo);
    key.Flag("FullRange", t.m_bFullRange);
    key.Flag("AutoChannel", t.m_bAutoChannel);
    key.Flag("SymmChannel", t.m_bSymmChannel);
    key.Flag("QuadrantLines", t.m_bQuadrantLines);
    key.Flag("AutoTrend", t.m_bAutoTrend);
    key.Int("AutoTrendField", t.m_nTrendField);
    key.Int("AutoTrendOrder", t.m_nOrder);
    key.Int("SnapToBars", snap, 0);
    key.Int("AutoApply", autoApply, 1);
}

// --- Chart objects ----------------------------------------------------------------------------------------------

// The date a missing object date stands for: time value 0 in local time.
double EpochOleDate()
{
    // Day 25569 is 1 January 1970, and the local offset is added as a fraction: three hours ahead
    // of UTC gives 25569.125. The result lies within the calendar limits, so an object without a
    // stored date passes IsCalendarDate.
    return ToOleDate(QDateTime::fromSecsSinceEpoch(0));
}

// Unlike the template, every key here has a fixed default. A slot that was never stored therefore
// reads as not in use, whatever the marker held before.
void MarkerValues(CTreeKey& key, CPlotMarker& m)
{
    key.Flag("InUse", m.m_bInUse, 0);
    key.Flag("ShowCaption", m.m_bShowCaption, 0);
    key.Flag("ShowValue", m.m_bShowValue, 0);
    key.Colour("Color", m.m_crColor, GetSystemColours().windowText);
    key.Int("LineStyle", m.m_nPenStyle, 0);
    key.Int("LineWidth", m.m_nPenWidth, 1);
    key.Float("Value", m.m_fValue, 0.0f);
    key.Text("Caption", m.m_strCaption);
}

// The date is stored, but not the marker's place on the axis. That place depends on the bars
// loaded and the compression, so AnchorTimeMarker derives it again from the date.
void TimeMarkerValues(CTreeKey& key, CPlotTimeMarker& m)
{
    key.Flag("InUse", m.m_bInUse, 0);
    key.Flag("ShowCaption", m.m_bShowCaption, 0);
    key.Flag("ShowTime", m.m_bShowTime, 0);
    key.Flag("CrossInfo", m.m_bCrossInfo, 0);
    key.Colour("Color", m.m_crColor, GetSystemColours().windowText);
    key.Int("LineStyle", m.m_nPenStyle, 0);
    key.Int("LineWidth", m.m_nPenWidth, 1);
    key.Date("OleTime", m.m_dDate, m.m_nDateStatus, EpochOleDate());
    key.Text("Caption", m.m_strCaption);
}

// Both ends are kept as a value and a date. The `time` members of m_v1 and m_v2 are not stored;
// AnchorTrendline works them out from the dates.
void TrendlineValues(CTreeKey& key, CPlotTrendline& t)
{
    key.Flag("InUse", t.m_bInUse, 0);
    key.Flag("ShowCaption", t.m_bShowCaption, 0);
    key.Flag("ShowInfo", t.m_bShowInfo, 0);
    key.Flag("ShowMargins", t.m_bShowMargins, 0);
    key.Flag("CrossInfo", t.m_bCrossInfo, 0);
    key.Flag("FullRange", t.m_bFullRange, 0);
    key.Flag("AutoChannel", t.m_bAutoChannel, 0);
    key.Flag("SymmChannel", t.m_bSymmChannel, 0);
    key.Flag("QuadrantLines", t.m_bQuadrantLines, 0);
    key.Flag("AutoTrend", t.m_bAutoTrend, 0);
    key.Int("AutoTrendField", t.m_nTrendField, 3);
    key.Int("AutoTrendOrder", t.m_nOrder, 1);
    key.Colour("Color", t.m_crColor, GetSystemColours().windowText);
    key.Int("LineStyle", t.m_nPenStyle, 0);
    key.Int("LineWidth", t.m_nPenWidth, 1);
    key.Float("Value1", t.m_v1.value, 0.0f);
    key.Float("Value2", t.m_v2.value, 0.0f);
    // Worked out once, so both ends of a line without stored dates get the same default.
    const double epoch = EpochOleDate();
    key.Date("OleTime1", t.m_dDate1, t.m_nDateStatus1, epoch);
    key.Date("OleTime2", t.m_dDate2, t.m_nDateStatus2, epoch);
    key.Flag("LeftExtension", t.m_bLeftExtension, 0);
    key.Flag("RightExtension", t.m_bRightExtension, 0);
    key.Text("Caption", t.m_strCaption);
}

} // namespace

// --- Keys ----------------------------------------------------------------------------------------------------------

QString CChartView::GetSettingsName() const
{
    return m_sourceRecord.SymbolText();
}

QString CChartView::GetLoadKey() const
{
    // The result depends on m_pBoundSecurity, so the security must be looked up before this is
    // called. A bound chart in a slot uses the slot's start-up document; a MetaStock chart, or one
    // without a security or slot, uses a key made from its symbol text.
    const CRequestSocket* s = Slot();
    if (m_pBoundSecurity && !m_nMetaStockMode && s)
        return s->GetStartDocumentKey(m_pFrame ? m_pFrame->WindowKind() : kPlotKind, QString(),
                                      m_pFrame ? m_pFrame->SecurityCode() : m_strSecurityCode);
    return ::GetDocumentKey(-1, QStringLiteral("CHART"), QString(), GetSettingsName());
}

QString CChartView::GetSaveKey() const
{
    // Follows the same choice as GetLoadKey, but takes the slot's current document instead of the
    // start-up one.
    const CRequestSocket* s = Slot();
    if (m_pBoundSecurity && !m_nMetaStockMode && s) {
        // The empty key tells WriteSettingsTree to write nothing. Charts outside a slot's document
        // never reach this test and always get a key.
        if (!s->m_bSaveOnClose)
            return QString();
        return s->GetDocumentKey(m_pFrame ? m_pFrame->WindowKind() : kPlotKind, QString(),
                                 m_pFrame ? m_pFrame->SecurityCode() : m_strSecurityCode);
    }
    return ::GetDocumentKey(-1, QStringLiteral("CHART"), QString(), GetSettingsName());
}

// --- The settings tree -----------------------------------------------------------------------------------------------

void CChartView::ReadSettingsTree()
{
    // The order matters: the security is bound first, then the key is built from it, then the
    // values are read. Chart objects are not read here; LoadChartObjects does that.
    CProfile* profile = AppProfile();
    // Cleared first so that a MetaStock chart, which skips the lookup, cannot keep a security
    // bound earlier. The key and the object groups both take their branch from this pointer.
    m_pBoundSecurity = nullptr;
    if (!m_nMetaStockMode)
        m_pBoundSecurity = LookUpSecurity(m_pFrame ? m_pFrame->SecurityBoard() : m_strBoardFilter,
                                          m_pFrame ? m_pFrame->SecurityCode() : m_strSecurityCode);
    // Set even when there is no profile, so the view's key matches its present security either
    // way.
    m_strSettingsKey = GetLoadKey();
    if (!profile)
        return;
    // This is a reference to the member, not a copy. Nothing called during the reading may change
    // m_strSettingsKey, or the remaining keys would go to another section.
    const QString& root = m_strSettingsKey;

    CTreeKey key(*profile, root, false);
    key.Int("ScaleX", m_nScaleX, 3);
    key.Int("Compression", m_nCompression, 3);
    key.Int("LeftTime", m_nLeftTime, 0);
    key.Int("RightTime", m_nRightTime, 0);
    key.Int("AutoScrollX", m_nAutoScrollX, 1);
    key.Flag("AutoScaleX", m_plot.m_bAutoScaleX, 1);
    key.Int("LeftAxis", m_nLeftAxis, 0);
    key.Int("RightAxis", m_nRightAxis, 1);
    key.Int("TimeAxis", m_nTimeAxis, 1);
    key.Flag("SecurityDetails", m_plot.m_sidePanel.m_bVisible, 0);
    key.Flag("MyTradesOnly", m_plot.m_sidePanel.m_bMyTradesOnly, 0);
    key.Int("PricePaneHeight", m_nPricePaneHeight, 700);
    // The pane's weight is what takes effect, and it is also what WriteSettingsTree stores.
    // Without this copy the next saving would replace the stored height with the pane's own value.
    m_plot.m_panes[0].m_nHeightWeight = m_nPricePaneHeight;
    key.Int("RightBarrier", m_nRightBarrier, 60);
    key.Int("StatusBar", m_nStatusBar, 0);
    key.Int("ElementType", m_nElementType, 1);

    for (int n = 0; n < CPlot::kPanes; ++n) {
        CPlotPane& pane = m_plot.m_panes[n];
        const QString paneKey = Sub(root, QStringLiteral("Pane%1").arg(n));
        CTreeKey values(*profile, paneKey, false);
        // Display values and legend are read before "Visible" is looked at, so a hidden pane
        // already has its stored look if it is opened later.
        PaneValues(values, pane);
        CTreeKey legend(*profile, Sub(paneKey, QStringLiteral("Legend")), false);
        LegendValues(legend, pane.m_legend);
        if (profile->GetProfileInt(paneKey, QStringLiteral("Visible"), n == 0 ? 1 : 0) == 0) {
            // A hidden pane leaves the pane list as well, and its stored indicators are not
            // created.
            pane.m_bInUse = false;
            m_paneList.removeAll(n);
            continue;
        }
        // The pane comes back where it was stored, so that its indicators
        // stay with the display values stored beside them.
        if (!UsePane(n))
            continue;
        // Past the eighth position the list goes on until an end mark.
        for (int j = 0;; ++j) {
            // A list of 3 has identifiers at positions 0 to 2 and -1 at 3 to 7; those are passed
            // over, and the missing position 8 ends the loop. A list of 10 is read up to its mark
            // at position 10.
            const QString indKey = Sub(paneKey, QStringLiteral("Indicator%1").arg(j));
            const int id = profile->GetProfileInt(indKey, QStringLiteral("IndID"), -1);
            if (j >= 8 && id == -1)
                break;
            // An identifier that AddIndicator gives no indicator for is skipped like a gap, and
            // reading goes on with the next position.
            CPlotIndicator* indicator = id == -1 ? nullptr : AddIndicator(n, id, false);
            if (!indicator)
                continue;
            indicator->SetVisible(profile->GetProfileInt(indKey, QStringLiteral("Visible"), 1) != 0);
            CTreeKey params(*profile, indKey, false);
            // The stored parameters overwrite the ones the indicator was created with, so this
            // must follow AddIndicator.
            IndicatorValues(params, IndicatorParams(indicator));
            // The indicator decides how many lines it has; stored "Series" sections beyond that
            // number are not read.
            for (qsizetype k = 0; k < indicator->m_lines.size(); ++k) {
                CTreeKey line(*profile, Sub(indKey, QStringLiteral("Series%1").arg(k)), false);
                LineValues(line, *indicator->m_lines[k]);
            }
        }
        // Runs once for each open pane, after the last of its indicators has its parameters and
        // lines.
        ApplyIndicatorPaneSettings(n);
    }

    // The sections without a number hold what applies to the kind as a whole: "Pane" is a sibling
    // of "Pane0", not its parent.
    CTreeKey(*profile, Sub(root, QStringLiteral("Pane")), false).Int("AutoApply", m_nPaneAutoApply, 1);
    CTreeKey(*profile, Sub(root, QStringLiteral("Legend")), false).Int("AutoApply", m_nLegendAutoApply, 1);
    CPlotSeries& price = m_plot.m_series[0];
    // A chart never stored shows candlesticks with the last price on its axis.
    CTreeKey series0(*profile, Sub(root, QStringLiteral("Series0")), false);
    // LineValues falls back on the fields' present values, so these two must be set before it
    // runs. Set afterwards, they would overwrite what was stored.
    price.m_bTrackLast = true;
    price.m_nBarStyle = 3;
    LineValues(series0, price);
    CTreeKey(*profile, Sub(root, QStringLiteral("Series")), false).Int("AutoApply", m_nSeriesAutoApply, 1);
    CTreeKey marker(*profile, Sub(root, QStringLiteral("Marker")), false);
    MarkerTemplateValues(marker, m_markerTemplate, m_nMarkerAutoApply);
    CTreeKey timeMarker(*profile, Sub(root, QStringLiteral("TimeMarker")), false);
    TimeMarkerTemplateValues(timeMarker, m_timeMarkerTemplate, m_nTimeMarkerSnapToBars, m_nTimeMarkerAutoApply);
    CTreeKey trendline(*profile, Sub(root, QStringLiteral("Trendline")), false);
    TrendlineTemplateValues(trendline, m_trendlineTemplate, m_nTrendlineSnapToBars, m_nTrendlineAutoApply);
}

void CChartView::WriteSettingsTree()
{
    CProfile* profile = AppProfile();
    // The view's key changes from the one it was loaded from to the one it is saved to. An empty
    // key ends the method before anything is written, chart objects included.
    m_strSettingsKey = GetSaveKey();
    if (!profile || m_strSettingsKey.isEmpty())
        return;
    const QString& root = m_strSettingsKey;

    CTreeKey key(*profile, root, true);
    key.Int("ScaleX", m_nScaleX);
    key.Int("Compression", m_nCompression);
    // The range is asked of the plot, so what is stored is the range on display at this moment and
    // not the one read at the start.
    int32_t left = 0, right = 0;
    m_plot.GetTimeRange(left, right);
    key.Int("LeftTime", left);
    key.Int("RightTime", right);
    key.Int("AutoScrollX", m_nAutoScrollX);
    key.Flag("AutoScaleX", m_plot.m_bAutoScaleX);
    key.Int("LeftAxis", m_nLeftAxis);
    key.Int("RightAxis", m_nRightAxis);
    key.Int("TimeAxis", m_nTimeAxis);
    key.Flag("SecurityDetails", m_plot.m_sidePanel.m_bVisible);
    key.Flag("MyTradesOnly", m_plot.m_sidePanel.m_bMyTradesOnly);
    // Taken from the pane's weight, the counterpart of the copy made in ReadSettingsTree.
    key.Int("PricePaneHeight", m_plot.m_panes[0].m_nHeightWeight);
    key.Int("VolumePaneHeight", m_plot.m_panes[1].m_nHeightWeight);
    key.Int("RightBarrier", m_nRightBarrier);
    key.Int("StatusBar", m_nStatusBar);
    key.Int("ElementType", m_nElementType);

    for (int n = 0; n < CPlot::kPanes; ++n) {
        CPlotPane& pane = m_plot.m_panes[n];
        const QString paneKey = Sub(root, QStringLiteral("Pane%1").arg(n));
        CTreeKey values(*profile, paneKey, true);
        // "Visible" is kept apart from PaneValues because the reading side uses it to choose
        // between opening and releasing the pane.
        bool inUse = pane.m_bInUse;
        values.Flag("Visible", inUse);
        PaneValues(values, pane);
        CTreeKey legend(*profile, Sub(paneKey, QStringLiteral("Legend")), true);
        LegendValues(legend, pane.m_legend);
        const qsizetype count = pane.m_indicators.size();
        // Positions 0 to 7 are always written; a longer list ends with a mark.
        const qsizetype last = count >= 8 ? count : 7;
        // The bound is inclusive. With 3 indicators `last` is 7 and positions 3 to 7 get -1; with
        // 8 it is 8, and position 8 gets the -1 that stops the reading loop.
        for (qsizetype j = 0; j <= last; ++j) {
            const QString indKey = Sub(paneKey, QStringLiteral("Indicator%1").arg(j));
            CPlotIndicator* indicator = j < count ? pane.m_indicators[j] : nullptr;
            if (!indicator) {
                // Only the identifier is overwritten. Parameters of an indicator that once stood
                // here may remain in the section, but they are not read while the identifier is
                // -1.
                profile->WriteProfileInt(indKey, QStringLiteral("IndID"), -1);
                continue;
            }
            CTreeKey ind(*profile, indKey, true);
            ind.Int("IndID", indicator->m_nIndicatorId);
            ind.Flag("Visible", indicator->m_bVisible);
            IndicatorValues(ind, IndicatorParams(indicator));
            // Lines are numbered by their order in the indicator, and the reading loop relies on
            // the same order.
            for (qsizetype k = 0; k < indicator->m_lines.size(); ++k) {
                CTreeKey line(*profile, Sub(indKey, QStringLiteral("Series%1").arg(k)), true);
                LineValues(line, *indicator->m_lines[k]);
            }
        }
        // Positions past the list's end stay from a longer list stored
        // before: they go, or the next reading finds the old indicators.
        RemoveIndicatorsAfter(*profile, paneKey, last);
    }

    CTreeKey(*profile, Sub(root, QStringLiteral("Pane")), true).Int("AutoApply", m_nPaneAutoApply);
    CTreeKey(*profile, Sub(root, QStringLiteral("Legend")), true).Int("AutoApply", m_nLegendAutoApply);

    // Saving the tree also saves the objects, for pane 0 only. Each call builds its own group key
    // and makes its own check whether anything is to be kept.
    SaveMarkers(0);
    SaveTimeMarkers();
    SaveTrendlines(0);

    CTreeKey series0(*profile, Sub(root, QStringLiteral("Series0")), true);
    LineValues(series0, m_plot.m_series[0]);
    CTreeKey(*profile, Sub(root, QStringLiteral("Series")), true).Int("AutoApply", m_nSeriesAutoApply);
    CTreeKey marker(*profile, Sub(root, QStringLiteral("Marker")), true);
    MarkerTemplateValues(marker, m_markerTemplate, m_nMarkerAutoApply);
    CTreeKey timeMarker(*profile, Sub(root, QStringLiteral("TimeMarker")), true);
    TimeMarkerTemplateValues(timeMarker, m_timeMarkerTemplate, m_nTimeMarkerSnapToBars, m_nTimeMarkerAutoApply);
    CTreeKey trendline(*profile, Sub(root, QStringLiteral("Trendline")), true);
    TrendlineTemplateValues(trendline, m_trendlineTemplate, m_nTrendlineSnapToBars, m_nTrendlineAutoApply);
    // Comes last, so the whole tree and the objects are written before the profile is flushed.
    profile->Flush();
}

// --- Chart objects ---------------------------------------------------------------------------------------------------

namespace {

// A new kind needs its own case in ObjectGroupKey; without one it gets the empty key and is
// neither stored nor read.
enum class ObjectKind { Markers, TimeMarkers, Trendlines };

// The group key of a kind of the view's objects (empty: none kept). A trades
// chart's objects lie under the security's key of the slot's document
// section, the start-up one for reading; a MetaStock chart's under its
// settings key.
QString ObjectGroupKey(const CChartView& view, ObjectKind kind, int pane, bool save)
{
    // Markers of pane 0 lie under "Pane0\Markers" for a trades chart and directly under "Markers"
    // for a MetaStock chart. Time markers cross all panes and have no pane in their key, so `pane`
    // is ignored for them.
    QString base;
    const CRequestSocket* s = view.Slot();
    if (view.m_pBoundSecurity && s) {
        const QString table = view.m_pFrame ? view.m_pFrame->WindowKind() : kPlotKind;
        // The code comes from the bound security itself, where the settings keys take it from the
        // frame or the view.
        const QString code = view.m_pBoundSecurity->SECCODE;
        base = save ? s->GetDocumentKey(table, QString(), code) : s->GetStartDocumentKey(table, QString(), code);
    } else if (view.m_nMetaStockMode) {
        // The same key GetSaveKey gives a MetaStock chart, so its objects lie within its settings
        // tree.
        base = ::GetDocumentKey(-1, QStringLiteral("CHART"), QString(), view.GetSettingsName());
    } else {
        // A chart that is neither bound to a security in a slot nor in MetaStock mode still has a
        // settings key, but keeps no objects.
        return QString();
    }
    const bool panes = view.m_pBoundSecurity != nullptr;
    switch (kind) {
    case ObjectKind::Markers:
        return panes ? Sub(base, QStringLiteral("Pane%1\\Markers").arg(pane)) : Sub(base, QStringLiteral("Markers"));
    case ObjectKind::TimeMarkers:
        return Sub(base, QStringLiteral("TimeMarkers"));
    case ObjectKind::Trendlines:
        return panes ? Sub(base, QStringLiteral("Pane%1\\Trendlines").arg(pane))
                     : Sub(base, QStringLiteral("Trendlines"));
    }
    return QString();
}

// The group key to write to, with a trades chart's session binding written;
// empty when nothing is kept.
QString OpenGroupToWrite(const CChartView& view, CProfile& profile, ObjectKind kind, int pane)
{
    // The slot's save setting is tested before the key is built, so with it off the profile is not
    // touched and objects stored earlier stay as they were.
    const CRequestSocket* s = view.Slot();
    if (view.m_pBoundSecurity && s && !s->m_bSaveOnClose)
        return QString();
    const QString group = ObjectGroupKey(view, kind, pane, true);
    // A MetaStock chart has no session to be tied to, so its group gets no binding.
    if (group.isEmpty() || !view.m_pBoundSecurity || !s)
        return group;
    // The binding is written into each group, not once for the document, because OpenGroupToRead
    // checks each group by itself.
    profile.WriteProfileString(group, QStringLiteral("RemoteServer"), s->m_strServer);
    profile.WriteProfileInt(group, QStringLiteral("RemotePort"), s->m_nRemotePort);
    profile.WriteProfileInt(group, QStringLiteral("SessionID"), s->m_nSessionID);
    return group;
}

// The group key to read from; empty when nothing is kept or the stored
// objects belong to another server, port or session.
QString OpenGroupToRead(const CChartView& view, const CProfile& profile, ObjectKind kind, int pane)
{
    const QString group = ObjectGroupKey(view, kind, pane, false);
    // Must take the same branches as OpenGroupToWrite: a group written without a binding must also
    // be read without checking one.
    const CRequestSocket* s = view.Slot();
    if (group.isEmpty() || !view.m_pBoundSecurity || !s)
        return group;
    // One difference among the three is enough to refuse the group. The loaders clear the objects
    // before they ask, so the chart then shows none of the user's objects of that kind.
    if (profile.GetProfileString(group, QStringLiteral("RemoteServer"), QString()) != s->m_strServer
        || profile.GetProfileInt(group, QStringLiteral("RemotePort"), 0) != s->m_nRemotePort
        || profile.GetProfileInt(group, QStringLiteral("SessionID"), 0) != s->m_nSessionID)
        return QString();
    return group;
}

// Hands the key of each of a group's 16 objects, with its index, to `values`.
template <class F>
void EachObject(CProfile& profile, const QString& group, bool save, F values)
{
    // All 16 slots are visited, used or not. Writing the unused ones with InUse at 0 is what keeps
    // a deleted object from coming back. The count must agree with the object arrays and with the
    // limit of 15 in the anchoring methods.
    for (int i = 0; i < 16; ++i) {
        CTreeKey key(profile, Sub(group, QString::number(i)), save);
        values(key, i);
    }
}

} // namespace

void CChartView::SaveMarkers(int pane)
{
    // A missing profile or pane gives the empty group, so one test covers every reason not to
    // save.
    CProfile* profile = AppProfile();
    CPlotPane* p = m_plot.GetPane(pane);
    const QString group = profile && p ? OpenGroupToWrite(*this, *profile, ObjectKind::Markers, pane) : QString();
    if (group.isEmpty())
        return;
    EachObject(*profile, group, true, [p](CTreeKey& key, int i) {
        // An indicator's level line comes back with its indicator, not as a
        // line of the user's.
        CPlotMarker m = p->m_markers[i];
        // Changed on a copy, so the level line stays on the chart while its slot is stored as not
        // in use.
        m.m_bInUse = m.m_bInUse && m.m_bUserMarker;
        MarkerValues(key, m);
    });
}

void CChartView::SaveTimeMarkers()
{
    CProfile* profile = AppProfile();
    // The pane argument is only a filler here, since the key of time markers has none.
    const QString group = profile ? OpenGroupToWrite(*this, *profile, ObjectKind::TimeMarkers, 0) : QString();
    if (group.isEmpty())
        return;
    EachObject(*profile, group, true, [this](CTreeKey& key, int i) { TimeMarkerValues(key, m_plot.m_timeMarkers[i]); });
}

void CChartView::SaveTrendlines(int pane)
{
    CProfile* profile = AppProfile();
    CPlotPane* p = m_plot.GetPane(pane);
    const QString group = profile && p ? OpenGroupToWrite(*this, *profile, ObjectKind::Trendlines, pane) : QString();
    if (group.isEmpty())
        return;
    // Trendlines are written as they are; unlike markers, they need no test of who placed them.
    EachObject(*profile, group, true, [p](CTreeKey& key, int i) { TrendlineValues(key, p->m_trendlines[i]); });
}

// Loading a kind first lets go of the user's objects of it, so that what
// shows is what was kept for this security and session, or nothing.
void CChartView::LoadMarkers(int pane)
{
    CPlotPane* p = m_plot.GetPane(pane);
    if (!p)
        return;
    // Comes before the group is opened, so a chart whose group is refused or missing does not go
    // on showing the previous security's markers.
    ClearMarkers(pane);
    CProfile* profile = AppProfile();
    const QString group = profile ? OpenGroupToRead(*this, *profile, ObjectKind::Markers, pane) : QString();
    if (group.isEmpty())
        return;
    EachObject(*profile, group, false, [p](CTreeKey& key, int i) {
        CPlotMarker& m = p->m_markers[i];
        // Slots still in use after the clearing are skipped whole, so stored values cannot
        // overwrite a level line.
        if (m.m_bInUse)
            return;   // an indicator's level line
        // This mark is not stored. Without it SaveMarkers would write the loaded marker as not in
        // use, and it would be gone at the next reading.
        m.m_bUserMarker = true;
        MarkerValues(key, m);
    });
}

void CChartView::LoadTimeMarkers()
{
    ClearTimeMarkers();
    CProfile* profile = AppProfile();
    const QString group = profile ? OpenGroupToRead(*this, *profile, ObjectKind::TimeMarkers, 0) : QString();
    if (group.isEmpty())
        return;
    EachObject(*profile, group, false, [this](CTreeKey& key, int i) {
        CPlotTimeMarker& m = m_plot.m_timeMarkers[i];
        // Visibility is not among the stored keys, so each slot is set to visible before its
        // values are read.
        m.m_bVisible = true;
        TimeMarkerValues(key, m);
        if (!IsCalendarDate(m.m_dDate)) {
            // A date no calendar holds has no place on the axis: the marker
            // is left out.
            const int32_t index = m.m_nIndex;
            m = CPlotTimeMarker();
            m.m_nIndex = index;
            return;
        }
        // Gives the marker a place from the bars present now. If the bars come later,
        // AnchorChartObjects has to run again.
        AnchorTimeMarker(unsigned(i));
    });
}

void CChartView::LoadTrendlines(int pane)
{
    CPlotPane* p = m_plot.GetPane(pane);
    if (!p)
        return;
    ClearTrendlines(pane);
    CProfile* profile = AppProfile();
    const QString group = profile ? OpenGroupToRead(*this, *profile, ObjectKind::Trendlines, pane) : QString();
    if (group.isEmpty())
        return;
    EachObject(*profile, group, false, [this, p, pane](CTreeKey& key, int i) {
        CPlotTrendline& t = p->m_trendlines[i];
        TrendlineValues(key, t);
        // One bad end drops the whole line, as a line needs both. The reset also clears InUse and
        // the caption, and only the slot's index is carried over.
        if (!IsCalendarDate(t.m_dDate1) || !IsCalendarDate(t.m_dDate2)) {
            const int32_t index = t.m_nIndex;
            t = CPlotTrendline();
            t.m_nIndex = index;
            return;
        }
        // Needs both dates already read and checked; it sets only the ends' times and leaves their
        // values alone.
        AnchorTrendline(pane, unsigned(i));
    });
}

// --- Anchoring -------------------------------------------------------------------------------------------------------

int32_t CChartView::DateToTime(double ole, int32_t status) const
{
    // Not a date of the calendar: no time, rather than a conversion of it.
    if (!IsCalendarDate(ole))
        return 0;
    // The result has two meanings. With compression 'X' it is a time in seconds since 1970; with
    // the others it is a position in the price series' bars. Zero is also the answer for a date
    // that cannot be placed.
    if (m_plot.GetCompression() == 'X') {
        if (ole == 0.0)
            return 0;
        DateParts p;
        if (status != OleDateValid || !PartsFromOleDate(ole, p))
            return 0;
        // The parts are taken as local time, which agrees with the local default date that
        // EpochOleDate gives.
        const QDateTime local(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
        // A date the calendar does not hold, or one beyond the axis, lies at 0.
        if (!local.isValid())
            return 0;
        // Computed in 64 bits and tested before it is narrowed. A date before 1970 gives a
        // negative number and one after January 2038 exceeds INT32_MAX; both become 0.
        const int64_t seconds = local.toSecsSinceEpoch();
        return seconds < 0 || seconds > INT32_MAX ? 0 : int32_t(seconds);
    }
    if (status != OleDateValid)
        return 0;
    const CPlotSeries& price = m_plot.m_series[0];
    const int32_t n = price.m_nBarCount;
    // Finds the first bar not earlier than the date, which relies on the bars being in ascending
    // order. With bars at 100, 101 and 104, a date of 102.5 gives index 2, and any date before 100
    // gives 0.
    for (int32_t i = 0; i < n; ++i) {
        const BAR& bar = price.m_bars[i];
        // A bar without a valid date ends the search with 0, since the bars after it could no
        // longer be compared reliably.
        if (bar.dateStatus != OleDateValid)
            return 0;
        if (ole <= bar.date)
            return i;
    }
    // Without bars there is nothing to measure from, and the next line would index the series at
    // -1.
    if (n <= 0)
        return 0;
    const double span = ole - price.m_bars[n - 1].date;
    // The span to the whole second, then its whole days.
    const double seconds = std::floor(span * 86400.0 + 0.5);
    // Day fractions are inexact in a double. A span of 1.9999999999 days rounds to 172800 seconds
    // and so counts as 2 days; cutting the span directly would give 1.
    const int64_t days = int64_t(seconds / 86400.0);
    int64_t steps = 0;
    // Future positions are estimated, with months, quarters and years taken as fixed numbers of
    // days. On a weekly chart, 15 days past the last bar make 15 / 7 = 2 steps.
    switch (m_plot.GetCompression()) {
    case 'D': steps = days; break;
    case 'W': steps = days / 7; break;
    case 'M': steps = days / 30; break;
    case 'Q': steps = days / 122; break;
    case 'Y': steps = days / 365; break;
    // The lower limit of 1 prevents a division by zero when the bar length is not positive.
    case 'I': steps = int64_t(seconds) / std::max(BarSeconds(), 1); break;
    default: return 0;
    }
    // The sum is clamped in 64 bits before it is narrowed: a date near the year 9999 on bars of a
    // few seconds would not fit into 32 bits.
    return int32_t(std::clamp<int64_t>(n + steps, 0, INT32_MAX));
}

void CChartView::AnchorTimeMarker(unsigned k)
{
    // The index is unsigned, so a negative number passed by a caller turns into a large one and is
    // refused by the same test.
    if (k > 15)
        return;
    CPlotTimeMarker& m = m_plot.m_timeMarkers[k];
    // The date is the lasting value and the time is derived from it, so this can be repeated
    // whenever the bars change.
    m.m_nTime = DateToTime(m.m_dDate, m.m_nDateStatus);
}

void CChartView::AnchorTimeMarkers()
{
    for (unsigned k = 0; k < 16; ++k)
        AnchorTimeMarker(k);
}

void CChartView::AnchorTrendline(int pane, unsigned k)
{
    // GetTrendline is not asked for an index beyond 15, and a null result for the pane or line
    // leaves everything unchanged.
    CPlotTrendline* t = k > 15 ? nullptr : m_plot.GetTrendline(pane, int(k));
    if (!t)
        return;
    t->m_v1.time = DateToTime(t->m_dDate1, t->m_nDateStatus1);
    t->m_v2.time = DateToTime(t->m_dDate2, t->m_nDateStatus2);
}

void CChartView::AnchorTrendlines(int pane)
{
    for (unsigned k = 0; k < 16; ++k)
        AnchorTrendline(pane, k);
}

// --- The store -------------------------------------------------------------------------------------------------------

void CChartSettingsStore::LoadSettings(CChartView& view)
{
    // This also binds the view's security, on which the object groups depend, so settings need to
    // be loaded before chart objects.
    view.ReadSettingsTree();
}

void CChartSettingsStore::SaveSettings(CChartView& view)
{
    // Includes the objects of pane 0 and the flush; SaveChartObjects is not needed after it.
    view.WriteSettingsTree();
}

void CChartSettingsStore::LoadChartObjects(CChartView& view)
{
    // Markers and trendlines are restored for pane 0 only, the pane for which the saving methods
    // are called.
    view.LoadMarkers(0);
    view.LoadTimeMarkers();
    view.LoadTrendlines(0);
}

void CChartSettingsStore::SaveChartObjects(CChartView& view)
{
    // Stores the objects without rewriting the settings tree, so it has to flush the profile
    // itself.
    view.SaveMarkers(0);
    view.SaveTimeMarkers();
    view.SaveTrendlines(0);
    if (CProfile* profile = AppProfile())
        profile->Flush();
}

void CChartSettingsStore::AnchorChartObjects(CChartView& view)
{
    // Places depend on the bars and the compression, so they go stale when either changes. This
    // derives them again from the stored dates and reads nothing from the profile.
    view.AnchorTimeMarkers();
    for (int pane = 0; pane < 3; ++pane)
        view.AnchorTrendlines(pane);
}

CChartSettingsStore& ProfileChartSettingsStore()
{
    // Built on the first call, so the store exists even when it is asked for while the library's
    // static objects are still being set up, as the installation below does. Every caller gets the
    // same object.
    static CChartSettingsStore store;
    return store;
}

namespace {
// Every view keeps its settings in the profile unless a caller installs another store.
const bool g_installed = (SetChartSettingsStore(&ProfileChartSettingsStore()), true);
} // namespace
