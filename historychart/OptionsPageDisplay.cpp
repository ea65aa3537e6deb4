// The display pages of the history chart's options sheet: how a series, the
// price, the volume, a pane and its legend are drawn.
#include "historychart/OptionsPages.h"

#include "controls/ColorPicker.h"
#include "controls/StylePicker.h"
#include "historychart/ChartView.h"
#include "resources/HelpTopics.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The Auto Apply box below the page's controls, at its left.
void AddAutoApply(QVBoxLayout* layout, QCheckBox* autoApply)
{
    // The stretch takes the spare height, which pushes the box to the bottom edge of the page.
    layout->addStretch(1);
    layout->addWidget(autoApply, 0, Qt::AlignLeft);
}

} // namespace

// --- Data Series ------------------------------------------------------------------------------------------

CChartSeries::CChartSeries() : CChartOptionsPage(231, QStringLiteral("Data Series"), PageMemory::Series, 1, HelpFor::ChartSeries)
{
    // Choosing a line switches the page to it; it changes no value.
    m_pLine = new QComboBox(this);
    m_pLine->setObjectName(QStringLiteral("ctl%1").arg(IDC_LINE));
    m_pLine->setMinimumWidth(180);
    // Qt emits activated for a choice by the user, not for setCurrentIndex(), so refilling the
    // list in FillLineList() does not come back through OnLineChosen().
    connect(m_pLine, &QComboBox::activated, this, &CChartSeries::OnLineChosen);
    // Starts empty because the styles on offer depend on the series; FillStyleList() adds them
    // when the page becomes active.
    m_pStyle = List(IDC_STYLE, {}, &m_nStyleIndex, 180);
    m_pColor = ColorButton(IDC_COLOR, 0);
    m_pPen = StyleButton(IDC_PEN);
    m_pUp = ColorButton(IDC_COLOR_UP, 0);
    m_pDown = ColorButton(IDC_COLOR_DOWN, 0);
    m_pEmpty = ColorButton(IDC_COLOR_EMPTY, 0);
    m_pUpLabel = Label(QStringLiteral("Up:"), IDC_LABEL_UP);
    m_pDownLabel = Label(QStringLiteral("Down:"), IDC_LABEL_DOWN);
    m_pEmptyLabel = Label(QStringLiteral("Empty:"), IDC_LABEL_EMPTY);
    // Kept in a member, unlike the other two check boxes of its row, because LoadSeries() hides
    // and shows it.
    m_pLinked = Check(IDC_LINKED, QStringLiteral("Linked"), &m_nLinked);

    auto* grid = new QGridLayout;
    grid->addWidget(Label(QStringLiteral("Line:")), 0, 0);
    grid->addWidget(m_pLine, 0, 1, 1, 3);
    grid->addWidget(Label(QStringLiteral("Style:")), 1, 0);
    grid->addWidget(m_pStyle, 1, 1, 1, 3);
    grid->addWidget(Label(QStringLiteral("Color:")), 2, 0);
    grid->addWidget(m_pColor, 2, 1);
    grid->addWidget(Label(QStringLiteral("Pen:")), 2, 2, Qt::AlignRight);
    grid->addWidget(m_pPen, 2, 3);
    grid->setColumnStretch(4, 1);

    // The group box is a member so that LoadSeries() can hide the frame together with the buttons
    // inside it.
    auto* bars = m_pBarColors = new QGroupBox(QStringLiteral("Bar Colors"), this);
    auto* barGrid = new QGridLayout(bars);
    barGrid->addWidget(m_pUpLabel, 0, 0);
    barGrid->addWidget(m_pUp, 0, 1);
    barGrid->addWidget(m_pDownLabel, 0, 2);
    barGrid->addWidget(m_pDown, 0, 3);
    barGrid->addWidget(m_pEmptyLabel, 0, 4);
    barGrid->addWidget(m_pEmpty, 0, 5);
    barGrid->setColumnStretch(6, 1);

    auto* flags = new QHBoxLayout;
    flags->addWidget(Check(IDC_NODES, QStringLiteral("Data Points"), &m_nNodes));
    flags->addWidget(Check(IDC_TRACK_LAST, QStringLiteral("Track Last"), &m_nTrackLast));
    flags->addWidget(m_pLinked);
    flags->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(bars);
    layout->addLayout(flags);
    AddAutoApply(layout, AutoApplyBox());
}

// Takes the view's selected series as the page's own. The range test protects the indicator lookup
// from an index outside the plot's slots; with no valid series the indicator is null. The controls
// are not loaded here but in OnSetActive().
void CChartSeries::OnInitDialog()
{
    if (m_pView) {
        m_nSeries = m_pView->m_nSelectedSeries;
        m_pIndicator = m_nSeries >= 0 && m_nSeries < CPlot::kSlots ? m_pView->GetSeriesIndicator(m_nSeries) : nullptr;
    }
    CChartOptionsPage::OnInitDialog();
}

void CChartSeries::OnSetActive()
{
    // What was typed and not applied gives way to the series as it is.
    LoadSeries();
    FillStyleList();
    FillLineList();
    CChartOptionsPage::OnSetActive();
}

// A series without an indicator counts as the price, so it gets the bar styles. This chooses
// between the two tables in FillStyleList().
bool CChartSeries::IsPriceType() const
{
    return !m_pIndicator || m_pIndicator->m_nIndicatorId == IND_PRICE;
}

// Copies one series from the plot into the page: colors and pen go straight to their buttons, the
// switches go to the int members and reach their check boxes through FillControls() at the end. An
// index outside the slots leaves the page as it was.
void CChartSeries::LoadSeries()
{
    if (!m_pView || m_nSeries < 0 || m_nSeries >= CPlot::kSlots)
        return;
    const CPlotSeries& s = m_pView->m_plot.m_series[m_nSeries];
    const struct {
        CColorButton* button;
        COLORREF color;
    } colors[] = {{m_pColor, s.m_crLine}, {m_pUp, s.m_crUp}, {m_pDown, s.m_crDown}, {m_pEmpty, s.m_crEmpty}};
    for (const auto& c : colors) {
        c.button->SetDefaultColor(0);
        c.button->SetColor(c.color);
    }
    m_pPen->SetDefaultStyle(0);
    // Pen style and width travel as one packed value, because the button holds a single style;
    // OnOK() takes them apart again with SplitStyleValue().
    m_pPen->SetStyle(MakeStyleValue(s.m_nPenStyle, s.m_nPenWidth));
    m_nNodes = s.m_bNodes ? 1 : 0;
    m_nTrackLast = s.m_bTrackLast ? 1 : 0;
    m_nLinked = s.m_bLinkBars ? 1 : 0;

    // Without an indicator the id is -1, so the tests below rest on the slot number alone.
    const int id = m_pIndicator ? m_pIndicator->m_nIndicatorId : -1;
    // Up, down and empty colors are offered for slot 0, for price indicators and for the volume
    // indicator. A line of another indicator, say in slot 3, shows the line color and pen only.
    // Hidden buttons still keep the colors loaded above, so OnOK() writes them back unchanged.
    const bool barColors = m_nSeries == 0 || id == IND_PRICE || id == IND_V;
    for (QWidget* w : std::initializer_list<QWidget*>{m_pUp, m_pDown, m_pEmpty, m_pUpLabel, m_pDownLabel, m_pEmptyLabel,
                                                      m_pBarColors})
        w->setHidden(!barColors);
    // Linking is offered only for a price series while the plot's compression is 'X'. The value of
    // a hidden box still comes from the series, so applying the page does not alter it.
    const bool linkable = m_pView->m_plot.GetCompression() == 'X' && (m_nSeries == 0 || id == IND_PRICE);
    m_pLinked->setHidden(!linkable);
    FillControls();
}

// Refills the styles for the kind of series and selects the one in use. The loading count is
// raised from the clearing of the list to the last index set; an early return added in between
// would leave it raised.
void CChartSeries::FillStyleList()
{
    ++m_nLoading;
    m_pStyle->clear();
    if (m_pView && m_nSeries >= 0 && m_nSeries < CPlot::kSlots) {
        struct Entry {
            const char* text;
            int code;
        };
        // The codes are the values of m_nBarStyle and travel as item data, so the order of the
        // entries is free. A price series with style 5 selects "Line" at position 2; the same code
        // on an indicator line matches nothing and leaves the list without a selection.
        static const Entry price[] = {{"Candlesticks", 3}, {"Bars", 2}, {"Line", 5}, {"Invisible", 6}};
        static const Entry line[] = {{"Line", 0}, {"Dots", 1}, {"Histogram", 4}, {"Invisible", 6}};
        const int current = m_pView->m_plot.m_series[m_nSeries].m_nBarStyle;
        int selected = -1;
        // Both tables need the same number of entries: the conditional then yields an array the
        // loop can walk. With different lengths the two would turn into pointers and the loop
        // would not compile.
        for (const Entry& e : IsPriceType() ? price : line) {
            if (e.code == current)
                selected = m_pStyle->count();
            m_pStyle->addItem(QString::fromLatin1(e.text), e.code);
        }
        m_pStyle->setCurrentIndex(selected);
    }
    // Brings the member bound to the list into step with it, as the list was changed directly and
    // not through FillControls().
    m_nStyleIndex = m_pStyle->currentIndex();
    --m_nLoading;
}

// Lists the lines of the page's indicator that are in use, by name, with the series slot as item
// data. For a series without an indicator the list stays empty and disabled.
void CChartSeries::FillLineList()
{
    m_pLine->clear();
    m_pLine->setEnabled(m_pIndicator != nullptr);
    if (!m_pIndicator || !m_pView)
        return;
    int selected = -1;
    for (const CPlotSeries* line : m_pIndicator->m_lines) {
        // The indicator's line array can hold null entries as well as lines not in use, so both
        // are passed over before the slot is read.
        if (!line || !line->m_bInUse)
            continue;
        // The count before the insertion is the position this line will take.
        if (line->m_nIndex == m_nSeries)
            selected = m_pLine->count();
        m_pLine->addItem(line->m_strName, line->m_nIndex);
    }
    m_pLine->setCurrentIndex(selected);
    m_pView->SelectSeries(m_nSeries, true);
}

// Moves the view and the page to another line of the same indicator. The order matters: m_nSeries
// has to be set before LoadSeries() and FillStyleList(), which both read it. The line list is not
// refilled, since the indicator and its lines stay the same.
void CChartSeries::OnLineChosen(int index)
{
    if (!m_pView || index < 0)
        return;
    const int series = m_pLine->itemData(index).toInt();
    // Choosing the line already selected changes nothing, so edits not yet applied survive it.
    if (series == m_pView->m_nSelectedSeries)
        return;
    m_pView->SelectSeries(series, true);
    m_nSeries = series;
    LoadSeries();
    FillStyleList();
}

// Writes the page to the series the view has selected now, read again here and not taken from
// m_nSeries. Without a valid selection only the auto-apply setting is stored and the plot
// repainted.
void CChartSeries::OnOK()
{
    if (!m_pView)
        return;
    CChartView& view = *m_pView;
    const int i = view.m_nSelectedSeries;
    if (i >= 0 && i < CPlot::kSlots) {
        CPlotSeries& s = view.m_plot.m_series[i];
        s.m_crLine = m_pColor->CurrentColor();
        s.m_crUp = m_pUp->CurrentColor();
        s.m_crDown = m_pDown->CurrentColor();
        s.m_crEmpty = m_pEmpty->CurrentColor();
        // The button's default style is passed along because SplitStyleValue() takes it together
        // with the chosen value.
        const PenOfStyle pen = SplitStyleValue(m_pPen->GetStyle(), m_pPen->GetDefaultStyle());
        s.m_nPenStyle = pen.style;
        s.m_nPenWidth = pen.width;
        s.m_bNodes = m_nNodes != 0;
        s.m_bTrackLast = m_nTrackLast != 0;
        // The rebuild below is tied to a real change of the flag, so applying a new color alone
        // does not recompute the bars. The flag is set first, before the rebuild runs.
        if ((m_nLinked != 0) != s.m_bLinkBars) {
            s.m_bLinkBars = m_nLinked != 0;
            if (view.m_plot.GetCompression() == 'X') {
                // The price's bars weigh by quantity, a line's by point.
                view.m_plot.RebuildSeriesBars(i, i != 0);
                // Follows the rebuild: the time range is fitted to the new bars, and the panes are
                // recalculated after that.
                view.FitTimeRange();
                view.RecalcAllPanes();
            }
        }
        // When the series had a style that its list does not offer, nothing is selected and the
        // style in the series is kept.
        if (m_pStyle->currentIndex() >= 0)
            s.m_nBarStyle = m_pStyle->currentData().toInt();
        // Slot 0 is left out, and this runs last so that the indicator takes the colors and style
        // just written.
        if (i >= 1)
            view.TakeSeriesIndicatorColors(i);
    }
    view.m_nSeriesAutoApply = m_nAutoApply;
    view.m_plot.update();
}

// --- Price and Volume --------------------------------------------------------------------------------------------

// The price's first page records 1: the next series sheet opens on its
// "Data Series".
CChartPrice::CChartPrice() : CChartOptionsPage(232, QStringLiteral("Parameters"), PageMemory::Series, 1)
{
    auto* layout = new QVBoxLayout(this);
    AddAutoApply(layout, AutoApplyBox());
}

void CChartPrice::OnOK()
{
    if (!m_pView)
        return;
    // This page has no settings of its own beyond the auto-apply one, so applying it stores that
    // and repaints.
    m_pView->m_nPriceAutoApply = m_nAutoApply;
    m_pView->m_plot.update();
}

CChartVolume::CChartVolume() : CChartOptionsPage(233, QStringLiteral("Parameters"), PageMemory::Series, 0)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Check(IDC_IN_TRADES, QStringLiteral("Show volume in trades"), &m_nVolumeInTrades));
    AddAutoApply(layout, AutoApplyBox());
}

// Fills the members from the parameters of an indicator; OnOK() writes the same two fields back.
// The flag is reduced to 0 or 1 for the check box.
void CChartVolume::Load(const INDPARAMS& params)
{
    m_nVolumeInTrades = params.VolumeInTrades ? 1 : 0;
    m_nAutoApply = params.AutoApply;
}

void CChartVolume::OnOK()
{
    if (!m_pView)
        return;
    if (CPlotIndicator* indicator = m_pView->m_pSelectedIndicator) {
        // A reference into the indicator's own parameters, so the two assignments have to come
        // before the recalculation that uses them. Without a selected indicator this block is
        // skipped and the plot is only repainted.
        INDPARAMS& params = CChartView::IndicatorParams(indicator);
        params.VolumeInTrades = m_nVolumeInTrades ? 1 : 0;
        // Auto-apply is kept with the indicator here, while the series, price, pane and legend
        // pages keep theirs in the view.
        params.AutoApply = m_nAutoApply;
        m_pView->RecalcIndicator(indicator, true);
    }
    m_pView->m_plot.update();
}

// --- Pane -------------------------------------------------------------------------------------------------------------

CChartPane::CChartPane() : CChartOptionsPage(237, QStringLiteral("Pane"), PageMemory::Pane, 0, HelpFor::ChartPane)
{
    // The system colors passed to the buttons are starting values; OnInitDialog() puts the pane's
    // own colors over them when the view has a current pane.
    const SystemColours& sys = GetSystemColours();
    m_pGridColor = ColorButton(IDC_GRID_COLOR, sys.buttonFace);
    m_pGridStyle = StyleButton(IDC_GRID_STYLE);
    m_pMinorColor = ColorButton(IDC_MINOR_COLOR, sys.buttonFace);
    m_pMinorStyle = StyleButton(IDC_MINOR_STYLE);
    m_pTextColor = ColorButton(IDC_TEXT_COLOR, sys.windowText);
    m_pBackground = ColorButton(IDC_BACKGROUND, sys.window);

    auto* lines = new QGroupBox(QStringLiteral("Grid Lines"), this);
    auto* grid = new QGridLayout(lines);
    grid->addWidget(Check(IDC_GRID, QStringLiteral("Grid:"), &m_nGrid), 0, 0);
    grid->addWidget(m_pGridColor, 0, 1);
    grid->addWidget(m_pGridStyle, 0, 2);
    grid->addWidget(Check(IDC_MINOR_GRID, QStringLiteral("Minor Grid:"), &m_nMinorGrid), 1, 0);
    grid->addWidget(m_pMinorColor, 1, 1);
    grid->addWidget(m_pMinorStyle, 1, 2);
    grid->setColumnStretch(3, 1);

    auto* colors = new QGroupBox(QStringLiteral("Colors"), this);
    auto* colorGrid = new QGridLayout(colors);
    colorGrid->addWidget(Label(QStringLiteral("Text Color:")), 0, 0);
    colorGrid->addWidget(m_pTextColor, 0, 1);
    colorGrid->addWidget(Label(QStringLiteral("Background:")), 1, 0);
    colorGrid->addWidget(m_pBackground, 1, 1);
    colorGrid->setColumnStretch(2, 1);

    auto* switches = new QHBoxLayout;
    switches->addWidget(Check(IDC_GRADIENT, QStringLiteral("Gradient Fill"), &m_nGradientFill));
    switches->addWidget(Check(IDC_SYSMENU, QStringLiteral("System Menu"), &m_nSysMenu));
    switches->addWidget(Check(IDC_ENABLE_TIME, QStringLiteral("Enable Time Info"), &m_nEnableTime));
    switches->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(AutoApplyBox());
    bottom->addStretch(1);
    // Bound to a member that OnInitDialog() does not load from the pane: it steers OnOK() and is
    // not a property of a pane.
    bottom->addWidget(Check(IDC_ALL_PANES, QStringLiteral("Apply To All Panes"), &m_nAllPanes));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lines);
    layout->addWidget(colors);
    layout->addLayout(switches);
    layout->addStretch(1);
    layout->addLayout(bottom);
}

void CChartPane::OnInitDialog()
{
    if (m_pView) {
        // GetPane() may give null, in which case the members and buttons keep the values they were
        // constructed with.
        if (const CPlotPane* p = m_pView->m_plot.GetPane(m_pView->m_nCurrentPane)) {
            m_nGrid = p->m_bGrid ? 1 : 0;
            m_nMinorGrid = p->m_bMinorGrid ? 1 : 0;
            m_nGradientFill = p->m_bGradientFill ? 1 : 0;
            m_nSysMenu = p->m_buttons.m_bVisible ? 1 : 0;
            m_nEnableTime = p->m_bEnableTime ? 1 : 0;
            m_pGridColor->SetColor(p->m_crGrid);
            m_pMinorColor->SetColor(p->m_crMinorGrid);
            m_pTextColor->SetColor(p->m_crText);
            m_pBackground->SetColor(p->m_crBackground);
            // Style and width of each grid are packed into one value for the button, and OnOK()
            // splits them again.
            m_pGridStyle->SetStyle(MakeStyleValue(p->m_nGridStyle, p->m_nGridWidth));
            m_pMinorStyle->SetStyle(MakeStyleValue(p->m_nMinorGridStyle, p->m_nMinorGridWidth));
        }
    }
    CChartOptionsPage::OnInitDialog();
}

void CChartPane::OnOK()
{
    if (!m_pView)
        return;
    // Split once before the loop, since the same two pens go to each pane that is changed.
    const PenOfStyle grid = SplitStyleValue(m_pGridStyle->GetStyle(), m_pGridStyle->GetDefaultStyle());
    const PenOfStyle minor = SplitStyleValue(m_pMinorStyle->GetStyle(), m_pMinorStyle->GetDefaultStyle());
    for (CPlotPane& p : m_pView->m_plot.m_panes) {
        // With the box for all panes off, just the current pane passes: if that is pane 2, panes 0
        // and 1 are skipped. The index is compared, not the position in the array. With the box
        // on, panes not in use are written as well.
        if (!m_nAllPanes && p.m_nIndex != m_pView->m_nCurrentPane)
            continue;
        p.m_bGrid = m_nGrid != 0;
        p.m_bMinorGrid = m_nMinorGrid != 0;
        p.m_bGradientFill = m_nGradientFill != 0;
        p.m_buttons.m_bVisible = m_nSysMenu != 0;
        p.m_bEnableTime = m_nEnableTime != 0;
        p.m_crGrid = m_pGridColor->CurrentColor();
        p.m_crMinorGrid = m_pMinorColor->CurrentColor();
        p.m_crText = m_pTextColor->CurrentColor();
        p.m_crBackground = m_pBackground->CurrentColor();
        p.m_nGridStyle = grid.style;
        p.m_nGridWidth = grid.width;
        p.m_nMinorGridStyle = minor.style;
        p.m_nMinorGridWidth = minor.width;
    }
    // Stored once in the view, not per pane.
    m_pView->m_nPaneAutoApply = m_nAutoApply;
    m_pView->m_plot.update();
}

// --- Legend -------------------------------------------------------------------------------------------------------------

CChartLegend::CChartLegend() : CChartOptionsPage(250, QStringLiteral("Legend"), PageMemory::Pane, 4, HelpFor::ChartLegend)
{
    const SystemColours& sys = GetSystemColours();
    m_pBorderColor = ColorButton(IDC_BORDER_COLOR, sys.windowText);
    m_pTextColor = ColorButton(IDC_TEXT_COLOR, sys.windowText);
    m_pBackground = ColorButton(IDC_BACKGROUND, sys.window);

    auto* look = new QGroupBox(QStringLiteral("Appearance"), this);
    auto* lookGrid = new QGridLayout(look);
    lookGrid->addWidget(Check(IDC_VISIBLE, QStringLiteral("Visible"), &m_nVisible), 0, 0);
    lookGrid->addWidget(Check(IDC_TRANSPARENT, QStringLiteral("Transparent"), &m_nTransparent), 0, 1);
    lookGrid->addWidget(Check(IDC_LINE_PATTERN, QStringLiteral("Line Pattern"), &m_nLinePattern), 1, 0);
    lookGrid->addWidget(Check(IDC_VISIBILITY, QStringLiteral("Visibility"), &m_nVisibility), 1, 1);
    lookGrid->addWidget(Check(IDC_BORDER, QStringLiteral("Border:"), &m_nBorder), 2, 0);
    lookGrid->addWidget(m_pBorderColor, 2, 1, Qt::AlignLeft);
    lookGrid->addWidget(Label(QStringLiteral("Text Color:")), 3, 0);
    lookGrid->addWidget(m_pTextColor, 3, 1, Qt::AlignLeft);
    lookGrid->addWidget(Label(QStringLiteral("Background:")), 4, 0);
    lookGrid->addWidget(m_pBackground, 4, 1, Qt::AlignLeft);
    lookGrid->setColumnStretch(2, 1);

    auto* place = new QGroupBox(QStringLiteral("Position"), this);
    auto* placeGrid = new QGridLayout(place);
    placeGrid->addWidget(Check(IDC_RIGHT, QStringLiteral("Right Alignment"), &m_nRight), 0, 0);
    placeGrid->addWidget(Check(IDC_MOVABLE, QStringLiteral("Movable"), &m_nMovable), 0, 1);
    // The corner buttons are actions, not values: they have no member bound to them and go
    // straight to PlaceInCorner().
    auto* upLeft = new QPushButton(QStringLiteral("Up-Left"), this);
    upLeft->setObjectName(QStringLiteral("ctl%1").arg(IDC_UP_LEFT));
    auto* upRight = new QPushButton(QStringLiteral("Up-Right"), this);
    upRight->setObjectName(QStringLiteral("ctl%1").arg(IDC_UP_RIGHT));
    connect(upLeft, &QPushButton::clicked, this, [this] { PlaceInCorner(false); });
    connect(upRight, &QPushButton::clicked, this, [this] { PlaceInCorner(true); });
    placeGrid->addWidget(upLeft, 1, 0);
    placeGrid->addWidget(upRight, 1, 1);
    placeGrid->setColumnStretch(2, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(AutoApplyBox());
    bottom->addStretch(1);
    bottom->addWidget(Check(IDC_ALL_PANES, QStringLiteral("Apply To All Panes"), &m_nAllPanes));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(look);
    layout->addWidget(place);
    layout->addStretch(1);
    layout->addLayout(bottom);
}

void CChartLegend::OnInitDialog()
{
    if (m_pView) {
        if (const CPlotPane* p = m_pView->m_plot.GetPane(m_pView->m_nCurrentPane)) {
            // Loads the look and the alignment but not the rectangle, which this page changes only
            // through PlaceInCorner().
            const CPlotLegendItem& legend = p->m_legend;
            m_nVisible = legend.m_bVisible ? 1 : 0;
            m_nRight = legend.m_bRight ? 1 : 0;
            m_nMovable = legend.m_bMovable ? 1 : 0;
            m_nTransparent = legend.m_bTransparent ? 1 : 0;
            m_nLinePattern = legend.m_bLinePattern ? 1 : 0;
            m_nVisibility = legend.m_bVisibility ? 1 : 0;
            m_nBorder = legend.m_bBorder ? 1 : 0;
            m_pTextColor->SetColor(legend.m_crText);
            m_pBackground->SetColor(legend.m_crBackground);
            m_pBorderColor->SetColor(legend.m_crBorder);
        }
    }
    CChartOptionsPage::OnInitDialog();
}

// Puts the legend back to its standard rectangle, on the left or the right, in the current pane or
// in all of them. The rectangles change in the panes at once, while the alignment goes into the
// member and the check box and reaches the panes through OnOK().
void CChartLegend::PlaceInCorner(bool right)
{
    if (!m_pView)
        return;
    // Reads the controls into the members first. The loop needs the present state of the all-panes
    // box, and FillControls() below would otherwise put old values over edits not yet applied.
    DoDataExchange(true);
    // A newly constructed legend item supplies the standard place, so the position is defined in
    // one spot only.
    const Edges standard = CPlotLegendItem(CPlotLegendItem::Legend).m_rect;
    for (CPlotPane& p : m_pView->m_plot.m_panes) {
        if (!m_nAllPanes && p.m_nIndex != m_pView->m_nCurrentPane)
            continue;
        // A fresh copy for each pane, so that the shift made for one pane does not add to the
        // next. If the menu box of a pane ends at 18, its legend moves down by 19; a pane without
        // a visible box keeps the standard place.
        Edges r = standard;
        // On the right the legend goes below the pane's system-menu box.
        if (right && p.m_buttons.m_bVisible)
            r.Offset(0, p.m_buttons.m_rect.bottom + 1);
        p.m_legend.m_rect = r;
    }
    // Must precede FillControls(), which shows the new alignment in its check box.
    m_nRight = right ? 1 : 0;
    FillControls();
    OnChange();
}

void CChartLegend::OnOK()
{
    if (!m_pView)
        return;
    // Applies the look and the alignment to the current pane or to all of them, by the same test
    // as PlaceInCorner(). The legend's rectangle is not written, so a legend that was moved keeps
    // its place.
    for (CPlotPane& p : m_pView->m_plot.m_panes) {
        if (!m_nAllPanes && p.m_nIndex != m_pView->m_nCurrentPane)
            continue;
        CPlotLegendItem& legend = p.m_legend;
        legend.m_bVisible = m_nVisible != 0;
        legend.m_bRight = m_nRight != 0;
        legend.m_bMovable = m_nMovable != 0;
        legend.m_bTransparent = m_nTransparent != 0;
        legend.m_bLinePattern = m_nLinePattern != 0;
        legend.m_bVisibility = m_nVisibility != 0;
        legend.m_bBorder = m_nBorder != 0;
        legend.m_crText = m_pTextColor->CurrentColor();
        legend.m_crBackground = m_pBackground->CurrentColor();
        legend.m_crBorder = m_pBorderColor->CurrentColor();
    }
    m_pView->m_nLegendAutoApply = m_nAutoApply;
    m_pView->m_plot.update();
}
