// The chart-object pages of the history chart's options sheet: the markers
// and trend lines of the current pane and the view's time markers, one
// object shown at a time.
#include "historychart/OptionsPages.h"

#include "app/OptionsPages.h"
#include "controls/ColorPicker.h"
#include "controls/NumEdit.h"
#include "controls/StylePicker.h"
#include "core/DateTimeText.h"
#include "core/ScaledDecimal.h"
#include "historychart/ChartView.h"
#include "platform/Exceptions.h"
#include "resources/HelpTopics.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A picker at its lowest date shows none: the date is not valid.
const QDate kNoDate(100, 1, 1);

// Ids repeat between pages, for instance 1354 is the line list of both the marker and the
// time-marker page, so the resulting name, here "ctl1354", identifies a control only within its
// own page.
QString CtlName(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

// Turns an object's value into the whole number a numeric edit holds, the counterpart of Unscaled.
// The exception ends here, so a value that cannot be scaled leaves the rest of LoadObject to run
// with 0 in the edit.
int64_t Scaled(float value, int decimals)
{
    try {
        return ScaleToInt(value, decimals);
    } catch (const CInvalidArgException&) {
        return 0;   // a value no edit of that many decimals can show
    }
}

// Gives back the object's value from an edit's whole number: 12345 with 2 decimals is 12345 / 100
// = 123.45. The division is done in double and rounded once, on the way to float.
float Unscaled(int64_t value, int decimals)
{
    return float(double(value) / std::pow(10.0, decimals));
}

// The date and time of two pickers as an object's stored date; a picker
// showing none leaves the stored date invalid.
void StorePickedDate(const QDate& date, const QTime& time, double& ole, int32_t& status)
{
    const QDateTime at(date, time.isValid() ? time : QTime());
    // A date without a time, or a time without a date, counts as no date at all, and the stored
    // number is reset to 0 so that no old date stays behind the invalid status.
    if (!date.isValid() || !time.isValid()) {
        ole = 0;
        status = OleDateInvalid;
        return;
    }
    // StoreDate may report more than valid or invalid. The check after it folds any other status
    // into invalid, so an object leaves here with one of just two states.
    CChartView::StoreDate(at, ole, status);
    if (status != OleDateValid)
        status = OleDateInvalid;
}

// Date and time come out both valid or both invalid. The page's DoDataExchange later turns the
// invalid pair into the blank date and midnight.
void LoadPickedDate(double ole, int32_t status, QDate& date, QTime& time)
{
    const QDateTime at = CChartView::DateOf(ole, status);
    date = at.isValid() ? at.date() : QDate();
    time = at.isValid() ? at.time() : QTime();
}

} // namespace

// --- The shared part -----------------------------------------------------------------------------------------

CChartObjectPage::CChartObjectPage(int templateId, const QString& tabCaption, int paneIndex, HelpFor help)
    : CChartOptionsPage(templateId, tabCaption, PageMemory::Pane, paneIndex, help)
{
}

// Has to run before the page's box is laid out, because the layout code takes m_pLine as it is.
QComboBox* CChartObjectPage::MakeLineList(int id)
{
    m_pLine = new QComboBox(this);
    m_pLine->setObjectName(CtlName(id));
    m_pLine->setMinimumWidth(120);
    // QComboBox sends activated for a choice by the user and not for changes made in code, so
    // FillLineList can rebuild the list without coming back into OnLineChosen.
    connect(m_pLine, &QComboBox::activated, this, &CChartObjectPage::OnLineChosen);
    return m_pLine;
}

// Besides the two buttons this creates the caption's check box and edit, bound to m_nShowCaption
// and m_strCaption. A page that skips this call would have no caption controls to lay out.
void CChartObjectPage::MakeClearButtons()
{
    m_pClear = new QPushButton(QStringLiteral("Clear"), this);
    m_pClear->setObjectName(CtlName(IDC_CLEAR));
    m_pClearAll = new QPushButton(QStringLiteral("Clear All"), this);
    m_pClearAll->setObjectName(CtlName(IDC_CLEAR_ALL));
    connect(m_pClear, &QPushButton::clicked, this, &CChartObjectPage::OnClear);
    connect(m_pClearAll, &QPushButton::clicked, this, &CChartObjectPage::OnClearAll);
    m_pShowCaption = Check(IDC_SHOW_CAPTION, QStringLiteral("Caption:"), &m_nShowCaption);
    m_pCaption = Edit(IDC_CAPTION, &m_strCaption, 0);
}

void CChartObjectPage::MakePen(int colorId, int styleId)
{
    m_pColor = ColorButton(colorId, 0);
    m_pStyle = StyleButton(styleId);
}

// Style and width travel as one packed value in the style button; Pen() splits that value again
// when the page is applied.
void CChartObjectPage::SetPen(unsigned color, int32_t style, int32_t width)
{
    m_pColor->SetDefaultColor(0);
    m_pColor->SetColor(color);
    m_pStyle->SetDefaultStyle(0);
    m_pStyle->SetStyle(MakeStyleValue(style, width));
}

// The button's default style goes into the split as well, so SetPen has to have set it before the
// result describes the shown object.
PenOfStyle CChartObjectPage::Pen() const
{
    return SplitStyleValue(m_pStyle->GetStyle(), m_pStyle->GetDefaultStyle());
}

QDateEdit* CChartObjectPage::DatePicker(int id, const std::function<void()>& before)
{
    auto* picker = new QDateEdit(this);
    picker->setObjectName(CtlName(id));
    picker->setCalendarPopup(true);
    // The lowest date doubles as the "none" state. Code that reads the picker has to compare with
    // kNoDate, since to Qt this is an ordinary valid date.
    picker->setMinimumDate(kNoDate);
    // Qt shows this text in place of the date while the picker stands at its minimum. It is a
    // space because an empty text would switch the feature off and show 01.01.0100.
    picker->setSpecialValueText(QStringLiteral(" "));
    picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // dateChanged is also sent when code calls setDate. The m_nLoading counter keeps filling the
    // page from being taken for an edit by the user.
    connect(picker, &QDateEdit::dateChanged, this, [this, before] {
        if (m_nLoading)
            return;
        // The hook runs ahead of the change rule, so whatever it enables or disables is settled
        // when OnChange runs. An empty function is allowed and skipped.
        if (before)
            before();
        OnChange();
    });
    return picker;
}

// Unlike the date picker this one has no blank state: 00:00:00 is a real time. Whether an object
// has a date is therefore decided by the date picker beside it.
QTimeEdit* CChartObjectPage::TimePicker(int id, const std::function<void()>& before)
{
    auto* picker = new QTimeEdit(this);
    picker->setObjectName(CtlName(id));
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    connect(picker, &QTimeEdit::timeChanged, this, [this, before] {
        if (m_nLoading)
            return;
        if (before)
            before();
        OnChange();
    });
    return picker;
}

// MakeLineList, MakePen and MakeClearButtons must have run before, as their controls are placed
// here and not created. The layout given as `place` becomes part of the box's grid and belongs to
// it from then on.
QGroupBox* CChartObjectPage::ObjectBox(const QString& title, const QString& label, QLayout* place)
{
    auto* box = new QGroupBox(title, this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(Label(QStringLiteral("Line:")), 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(m_pLine);
    top->addWidget(m_pClear);
    top->addWidget(m_pClearAll);
    top->addStretch(1);
    grid->addLayout(top, 0, 1);
    grid->addWidget(Label(label), 1, 0);
    grid->addLayout(place, 1, 1);
    grid->addWidget(Label(QStringLiteral("Color:")), 2, 0);
    auto* pen = new QHBoxLayout;
    pen->addWidget(m_pColor);
    pen->addWidget(m_pStyle);
    pen->addStretch(1);
    grid->addLayout(pen, 2, 1);
    grid->addWidget(m_pShowCaption, 3, 0);
    grid->addWidget(m_pCaption, 3, 1);
    return box;
}

// Guards the index into m_panes; code that reads the current pane's objects asks this first. It is
// false without a view too, so a true result also means m_pView can be used.
bool CChartObjectPage::PaneValid() const
{
    return m_pView && m_pView->m_nCurrentPane >= 0 && m_pView->m_nCurrentPane < CPlot::kPanes;
}

// Loading and applying have to use the same count, because an edit holds a bare whole number: 1500
// is 1.5 with 3 decimals but 15 with 2.
int CChartObjectPage::PaneDecimals() const
{
    if (!PaneValid())
        return 3;
    const int d = m_pView->m_plot.m_panes[m_pView->m_nCurrentPane].m_nDecimals;
    // Zero is a real count and is kept; just negative counts become 3, so -1 gives 3 while 0 stays
    // 0.
    return d < 0 ? 3 : d;
}

// Picks the object to show in three steps: the view's selection, then the index kept in the
// template, then the first object. Each later step runs only while the result is still -1, and
// m_nShown is settled before the base class sets up the page.
void CChartObjectPage::OnInitDialog()
{
    if (m_pView) {
        m_nShown = SelectedObject();
        if (m_nShown == -1)
            m_nShown = TemplateObject();
        if (m_nShown == -1) {
            // Nothing picked yet: the first object in use is.
            SelectFirstObject();
            // The selection is read back and not assumed, since a pane without objects can leave
            // it at -1. LoadObject then returns without touching the controls.
            m_nShown = SelectedObject();
        }
    }
    CChartOptionsPage::OnInitDialog();
}

void CChartObjectPage::OnSetActive()
{
    // What was typed and not applied gives way to the object as it is.
    LoadObject();
    FillLineList();
    // Comes after LoadObject because the trend-line page's enabling rules read the controls back
    // into the members. Run earlier, they would pick up what was left from the previous showing.
    AfterActivation();
    CChartOptionsPage::OnSetActive();
}

// Rebuilds the list from ListEntries and brings the view's selection in line with m_nShown. The
// old entries go before the view is checked, so a page without a view shows an empty list.
void CChartObjectPage::FillLineList()
{
    m_pLine->clear();
    if (!m_pView)
        return;
    QList<QPair<int, QString>> entries = ListEntries();
    // The list sorts by its texts: "10" comes before "2".
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.second, b.second, Qt::CaseInsensitive) < 0;
    });
    // Stays -1 when the shown object is not among those in use, for example a template index whose
    // object has been deleted.
    int selected = -1;
    for (const auto& [index, text] : entries) {
        if (index == m_nShown)
            selected = m_pLine->count();
        // Sorting breaks the link between a row and an object's index, so the index is kept as the
        // entry's data and read from there by OnLineChosen and OnClear.
        m_pLine->addItem(text, index);
    }
    // Needed for -1 as well: QComboBox makes the first entry current by itself when an empty list
    // gets its first item.
    m_pLine->setCurrentIndex(selected);
    // OnOK writes to the object selected in the view, not to m_nShown, so the two have to agree
    // before the user can apply anything.
    if (selected >= 0)
        SelectObject(m_nShown);
}

void CChartObjectPage::OnLineChosen(int index)
{
    if (!m_pView || index < 0)
        return;
    m_nShown = m_pLine->itemData(index).toInt();
    // Choosing the entry that is already selected changes nothing, so values typed but not yet
    // applied survive. For another object the view's selection moves first and then the controls
    // are refilled.
    if (m_nShown != SelectedObject()) {
        SelectObject(m_nShown);
        LoadObject();
    }
}

void CChartObjectPage::OnClear()
{
    // An empty list, or one with no current entry, has index -1 and no data to delete by.
    if (!m_pView || m_pLine->currentIndex() < 0)
        return;
    DeleteObject(m_pLine->currentData().toInt());
    // The view decides what is selected after a deletion, so the page follows it and does not
    // choose a neighbour itself. The list is filled last, when m_nShown is known.
    m_nShown = SelectedObject();
    LoadObject();
    FillLineList();
}

void CChartObjectPage::OnClearAll()
{
    if (!m_pView)
        return;
    ClearObjects();
    LoadObject();
    FillLineList();
}

// --- Markers ---------------------------------------------------------------------------------------------------------

CChartMarker::CChartMarker() : CChartObjectPage(235, QStringLiteral("Markers"), 1, HelpFor::ChartMarkers)
{
    // The three Make calls come first because ObjectBox below places the controls they create. The
    // value edit likewise has to exist before its up-down is tied to it.
    MakeLineList(IDC_LINE);
    MakePen(IDC_COLOR, IDC_STYLE);
    MakeClearButtons();
    m_pValue = NumEdit(IDC_VALUE, 100);
    auto* spin = NumberSpin(IDC_VALUE_SPIN, m_pValue);

    auto* value = new QHBoxLayout;
    value->setSpacing(2);
    value->addWidget(m_pValue);
    value->addWidget(spin);
    value->addStretch(1);
    QGroupBox* line = ObjectBox(QStringLiteral("Marker"), QStringLiteral("Value:"), value);

    auto* flags = new QHBoxLayout;
    flags->addWidget(Check(IDC_LEFT_VALUE, QStringLiteral("Left Value"), &m_nLeftValue));
    flags->addWidget(Check(IDC_RIGHT_VALUE, QStringLiteral("Right Value"), &m_nRightValue));
    flags->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(line);
    layout->addLayout(flags);
    layout->addStretch(1);
    layout->addWidget(AutoApplyBox(), 0, Qt::AlignLeft);
}

// Sets the flags and the caption in the members and leaves the controls, the value and the pen
// alone.
void CChartMarker::LoadDefaults()
{
    if (!m_pView)
        return;
    const CPlotMarker& d = m_pView->m_markerPageDefaults;
    m_nLeftValue = d.m_bShowValue ? 1 : 0;
    m_nRightValue = d.m_bShowValueRight ? 1 : 0;
    m_nShowCaption = d.m_bShowCaption ? 1 : 0;
    m_strCaption = d.m_strCaption;
}

int CChartMarker::SelectedObject() const
{
    return m_pView ? m_pView->m_nSelectedMarker : -1;
}

// OnOK copies the whole marker into the template, its index included, so this names the marker
// applied last. It lets the page come back to that marker when nothing is selected.
int CChartMarker::TemplateObject() const
{
    return m_pView ? m_pView->m_markerTemplate.m_nIndex : -1;
}

// This and the three methods that follow use m_pView unchecked; the base class tests it before it
// calls them.
void CChartMarker::SelectFirstObject()
{
    m_pView->SelectNextMarker(m_pView->m_nCurrentPane, -1);
}

void CChartMarker::SelectObject(int index)
{
    m_pView->SelectMarker(m_pView->m_nCurrentPane, index, true);
}

void CChartMarker::DeleteObject(int index)
{
    m_pView->DeleteMarker(m_pView->m_nCurrentPane, index);
}

void CChartMarker::ClearObjects()
{
    m_pView->ClearMarkers(m_pView->m_nCurrentPane);
}

// Lists the markers by value, so two markers at the same value get the same text. The stable sort
// in FillLineList keeps such a pair in array order.
QList<QPair<int, QString>> CChartMarker::ListEntries() const
{
    QList<QPair<int, QString>> entries;
    if (!PaneValid())
        return entries;
    const CPlotPane& pane = m_pView->m_plot.m_panes[m_pView->m_nCurrentPane];
    for (const CPlotMarker& m : pane.m_markers) {
        if (!m.m_bInUse)
            continue;
        QString text;
        try {
            // Takes the pane's own decimals, a negative count included, and not the substitute 3
            // that PaneDecimals gives the edit.
            text = FormatFloatScaled(m.m_fValue, pane.m_nDecimals, true, true);
        } catch (const CInvalidArgException&) {
            // One marker that cannot be formatted still gets an entry and does not end the loop.
            // QString::number keeps six significant digits, so 1234567 would read "1.23457e+06".
            text = QString::number(double(m.m_fValue));
        }
        entries.append({m.m_nIndex, text});
    }
    return entries;
}

// Copies marker m_nShown into the members and controls. An index outside 0 to 15, including -1 for
// none, leaves the page as it is.
void CChartMarker::LoadObject()
{
    if (!PaneValid() || m_nShown < 0 || m_nShown > 15)
        return;
    const CPlotMarker& m = m_pView->m_plot.m_panes[m_pView->m_nCurrentPane].m_markers[m_nShown];
    const int d = PaneDecimals();
    // Decimals and value belong together: 1.25 in a pane with 2 decimals is held as 125, which the
    // edit can show properly only with the matching count.
    m_pValue->m_nDecimals = d;
    m_pValue->m_nValue = Scaled(m.m_fValue, d);
    m_nLeftValue = m.m_bShowValue ? 1 : 0;
    m_nRightValue = m.m_bShowValueRight ? 1 : 0;
    m_nShowCaption = m.m_bShowCaption ? 1 : 0;
    m_strCaption = m.m_strCaption;
    SetPen(m.m_crColor, m.m_nPenStyle, m.m_nPenWidth);
    FillControls();
    // Raising the counter marks the redraw of the edit as loading, so its change is not taken for
    // typing. It is a counter and not a flag, so nested loads do not end each other's guard.
    ++m_nLoading;
    m_pValue->DisplayValue();
    --m_nLoading;
}

// Value, colour and pen are read straight from their controls, but the flags and the caption come
// from the members. DoDataExchange(true) therefore has to have run before this, or older settings
// are written.
void CChartMarker::OnOK()
{
    if (!m_pView)
        return;
    CChartView& view = *m_pView;
    // The target is the view's selection, which FillLineList and OnLineChosen keep equal to the
    // shown object.
    const int m = view.m_nSelectedMarker;
    if (PaneValid() && m >= 0 && m < 16) {
        CPlotMarker& marker = view.m_plot.m_panes[view.m_nCurrentPane].m_markers[m];
        marker.m_fValue = Unscaled(m_pValue->m_nValue, PaneDecimals());
        marker.m_bShowValue = m_nLeftValue != 0;
        marker.m_bShowValueRight = m_nRightValue != 0;
        marker.m_bShowCaption = m_nShowCaption != 0;
        marker.m_strCaption = m_strCaption;
        marker.m_crColor = m_pColor->CurrentColor();
        const PenOfStyle pen = Pen();
        marker.m_nPenStyle = pen.style;
        marker.m_nPenWidth = pen.width;
        // Copied after the last field is set, so the template holds the complete marker together
        // with its index, which TemplateObject returns.
        view.m_markerTemplate = marker;
    }
    // Outside the block on purpose of order: the Auto Apply setting belongs to the view and is
    // kept even when no marker is selected.
    view.m_nMarkerAutoApply = m_nAutoApply;
    // A moved level line changes what its indicator draws.
    view.RecalcAllPanes();
    view.m_plot.update();
}

// --- Time markers -----------------------------------------------------------------------------------------------------

CChartTimeMarker::CChartTimeMarker() : CChartObjectPage(236, QStringLiteral("Time Markers"), 2, HelpFor::ChartTimeMarkers)
{
    MakeLineList(IDC_LINE);
    MakePen(IDC_COLOR, IDC_STYLE);
    MakeClearButtons();
    m_pDate = DatePicker(IDC_DATE);
    m_pTime = TimePicker(IDC_TIME);

    auto* when = new QHBoxLayout;
    when->addWidget(m_pDate);
    when->addWidget(Label(QStringLiteral("Time:")));
    when->addWidget(m_pTime);
    when->addStretch(1);
    QGroupBox* line = ObjectBox(QStringLiteral("Time Marker"), QStringLiteral("Date:"), when);

    auto* flags = new QHBoxLayout;
    flags->addWidget(Check(IDC_SHOW_TIME, QStringLiteral("Show Time"), &m_nShowTime));
    flags->addWidget(Check(IDC_CROSS_INFO, QStringLiteral("Crosslines Info"), &m_nCrossInfo));
    flags->addWidget(Check(IDC_SNAP, QStringLiteral("Snap To Bars"), &m_nSnap));
    flags->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(line);
    layout->addLayout(flags);
    layout->addStretch(1);
    layout->addWidget(AutoApplyBox(), 0, Qt::AlignLeft);
}

// The base class exchanges the controls bound to members; the two pickers are not among them and
// are carried over here by hand.
void CChartTimeMarker::DoDataExchange(bool save)
{
    CChartObjectPage::DoDataExchange(save);
    if (save) {
        // The blank picker stands at 01.01.0100, which must not reach the marker as a real date,
        // so it becomes an invalid QDate. StorePickedDate then marks the marker's date invalid.
        m_date = m_pDate->date() == kNoDate ? QDate() : m_pDate->date();
        m_time = m_pTime->time();
    } else {
        m_pDate->setDate(m_date.isValid() ? m_date : kNoDate);
        // An invalid time is shown as midnight and would be read back as a valid 00:00. The
        // invalid date beside it is what keeps the marker without a date.
        m_pTime->setTime(m_time.isValid() ? m_time : QTime(0, 0));
    }
}

void CChartTimeMarker::LoadDefaults()
{
    if (!m_pView)
        return;
    const CPlotTimeMarker& d = m_pView->m_timeMarkerPageDefaults;
    m_nShowTime = d.m_bShowTime ? 1 : 0;
    m_nCrossInfo = d.m_bCrossInfo ? 1 : 0;
    m_nShowCaption = d.m_bShowCaption ? 1 : 0;
    m_strCaption = d.m_strCaption;
}

int CChartTimeMarker::SelectedObject() const
{
    return m_pView ? m_pView->m_nSelectedTimeMarker : -1;
}

int CChartTimeMarker::TemplateObject() const
{
    return m_pView ? m_pView->m_timeMarkerTemplate.m_nIndex : -1;
}

// Time markers belong to the plot as a whole, so these calls name no pane and the page checks the
// view alone, not PaneValid.
void CChartTimeMarker::SelectFirstObject()
{
    m_pView->SelectNextTimeMarker(-1);
}

void CChartTimeMarker::SelectObject(int index)
{
    m_pView->SelectTimeMarker(index, true);
}

void CChartTimeMarker::DeleteObject(int index)
{
    m_pView->DeleteTimeMarker(index);
}

void CChartTimeMarker::ClearObjects()
{
    m_pView->ClearTimeMarkers();
}

QList<QPair<int, QString>> CChartTimeMarker::ListEntries() const
{
    QList<QPair<int, QString>> entries;
    if (!m_pView)
        return entries;
    // A bar number means its bar's date, not seconds since 1970.
    const char code = m_pView->m_plot.GetCompression();
    // For these two codes an entry shows the time of day, otherwise the date. The list sorts as
    // text, so "02.01.2024" stands before "31.12.2023".
    const bool clock = code == 'X' || code == 'I';
    for (const CPlotTimeMarker& m : m_pView->m_plot.m_timeMarkers) {
        if (!m.m_bInUse)
            continue;
        // The text comes from the marker's m_nTime, while the pickers are loaded from its stored
        // date. If the conversion gives an invalid date, toString returns an empty text and the
        // entry is still listed.
        const QDateTime at = m_pView->TimeToDate(m.m_nTime);
        entries.append({m.m_nIndex, at.toString(clock ? QStringLiteral("HH:mm:ss") : QStringLiteral("dd.MM.yyyy"))});
    }
    return entries;
}

void CChartTimeMarker::LoadObject()
{
    if (!m_pView || m_nShown < 0 || m_nShown > 15)
        return;
    const CPlotTimeMarker& m = m_pView->m_plot.m_timeMarkers[m_nShown];
    // A marker without a valid date leaves both members invalid, which DoDataExchange shows as a
    // blank date and midnight.
    LoadPickedDate(m.m_dDate, m.m_nDateStatus, m_date, m_time);
    m_nCrossInfo = m.m_bCrossInfo ? 1 : 0;
    m_nShowTime = m.m_bShowTime ? 1 : 0;
    m_nShowCaption = m.m_bShowCaption ? 1 : 0;
    m_strCaption = m.m_strCaption;
    SetPen(m.m_crColor, m.m_nPenStyle, m.m_nPenWidth);
    FillControls();
}

void CChartTimeMarker::OnOK()
{
    if (!m_pView)
        return;
    CChartView& view = *m_pView;
    const int t = view.m_nSelectedTimeMarker;
    if (t >= 0 && t < 16) {
        CPlotTimeMarker& marker = view.m_plot.m_timeMarkers[t];
        // The date has to be in the marker before AnchorTimeMarker runs, because that call is
        // given just the marker's index and no date.
        StorePickedDate(m_date, m_time, marker.m_dDate, marker.m_nDateStatus);
        view.AnchorTimeMarker(unsigned(t));
        marker.m_bCrossInfo = m_nCrossInfo != 0;
        marker.m_bShowTime = m_nShowTime != 0;
        marker.m_bShowCaption = m_nShowCaption != 0;
        marker.m_strCaption = m_strCaption;
        marker.m_crColor = m_pColor->CurrentColor();
        const PenOfStyle pen = Pen();
        marker.m_nPenStyle = pen.style;
        marker.m_nPenWidth = pen.width;
        // The copy follows the anchoring, so the template also takes over whatever that call
        // changed in the marker.
        view.m_timeMarkerTemplate = marker;
    }
    // Snapping and Auto Apply are settings of the view, not of one marker, so they are stored even
    // with nothing selected. LoadObject does not touch m_nSnap for the same reason.
    view.m_nTimeMarkerSnapToBars = m_nSnap;
    view.m_nTimeMarkerAutoApply = m_nAutoApply;
    view.m_plot.update();
}

// --- Trend lines ------------------------------------------------------------------------------------------------------

CChartTline::CChartTline() : CChartObjectPage(238, QStringLiteral("Trendlines"), 3, HelpFor::ChartTrendlines)
{
    MakeLineList(IDC_LINE);
    MakePen(IDC_COLOR, IDC_STYLE);
    MakeClearButtons();
    const auto rules = [this] { ApplyEnablingRules(); };
    m_pStartDate = DatePicker(IDC_START_DATE);
    m_pStartTime = TimePicker(IDC_START_TIME);
    m_pEndDate = DatePicker(IDC_END_DATE);
    m_pEndTime = TimePicker(IDC_END_TIME);
    m_pStartValue = NumEdit(IDC_START_VALUE, 90);
    m_pEndValue = NumEdit(IDC_END_VALUE, 90);
    m_pStartSpin = NumberSpin(IDC_START_SPIN, m_pStartValue);
    m_pEndSpin = NumberSpin(IDC_END_SPIN, m_pEndValue);

    // "Auto Trend", "Full Range", "Channel" and the two lists change what
    // can be edited before the change rule runs.
    auto ruled = [this, rules](QCheckBox* box) {
        // Removes the clicked handlers already tied to this page. If one stayed, OnChange could
        // run before the rules and then a second time.
        disconnect(box, &QCheckBox::clicked, this, nullptr);
        connect(box, &QCheckBox::clicked, this, [this, rules] {
            rules();
            OnChange();
        });
        return box;
    };
    QCheckBox* autoTrend = ruled(Check(IDC_AUTO_TREND, QStringLiteral("Auto Trend"), &m_nAutoTrend));
    QCheckBox* fullRange = ruled(Check(IDC_FULL_RANGE, QStringLiteral("Full Range"), &m_nFullRange));
    m_pChannel = ruled(Check(IDC_CHANNEL, QStringLiteral("Channel"), &m_nChannel));
    m_pSymm = Check(IDC_SYMM, QStringLiteral("Symm"), &m_nSymm);
    m_pMedian = Check(IDC_MEDIAN, QStringLiteral("Median"), &m_nMedian);
    // The row number is what goes into m_nTrendField: Open is 0, High 1, up to Typical at 5.
    // Reordering the texts would change the meaning of stored lines.
    m_pField = List(IDC_FIELD,
                    {QStringLiteral("Open"), QStringLiteral("High"), QStringLiteral("Low"), QStringLiteral("Close"),
                     QStringLiteral("Median"), QStringLiteral("Typical")},
                    &m_nField, 90);
    QStringList orders;
    // Row and order are the same number, "0" to "7" in rows 0 to 7, so m_nOrder needs no
    // conversion.
    for (int k = 0; k <= 7; ++k)
        orders << QString::number(k);
    m_pOrder = List(IDC_ORDER, orders, &m_nOrder, 50);
    for (QComboBox* list : {m_pField, m_pOrder}) {
        // The lists get the same treatment as the boxes above: the old handler goes, then the
        // rules run ahead of the change rule.
        disconnect(list, &QComboBox::activated, this, nullptr);
        connect(list, &QComboBox::activated, this, [this, rules] {
            rules();
            OnChange();
        });
    }

    // The box is built here and not by ObjectBox, because a trend line has two points, each with a
    // date, a time and a value, where ObjectBox has one row for the place.
    auto* line = new QGroupBox(QStringLiteral("Trendline"), this);
    auto* grid = new QGridLayout(line);
    grid->addWidget(Label(QStringLiteral("Line:")), 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(m_pLine);
    top->addWidget(m_pClear);
    top->addWidget(m_pClearAll);
    top->addStretch(1);
    grid->addLayout(top, 0, 1, 1, 5);
    auto point = [this, grid](int row, const QString& label, QDateEdit* date, QTimeEdit* time, CNumEdit* value,
                              CStepUpDown* spin) {
        grid->addWidget(Label(label), row, 0);
        grid->addWidget(date, row, 1);
        grid->addWidget(time, row, 2);
        auto* v = new QHBoxLayout;
        v->setSpacing(2);
        v->addWidget(value);
        v->addWidget(spin);
        grid->addLayout(v, row, 3, 1, 2, Qt::AlignLeft);
    };
    point(1, QStringLiteral("Start:"), m_pStartDate, m_pStartTime, m_pStartValue, m_pStartSpin);
    point(2, QStringLiteral("End:"), m_pEndDate, m_pEndTime, m_pEndValue, m_pEndSpin);
    grid->addWidget(Label(QStringLiteral("Color:")), 3, 0);
    auto* pen = new QHBoxLayout;
    pen->addWidget(m_pColor);
    pen->addWidget(m_pStyle);
    pen->addStretch(1);
    grid->addLayout(pen, 3, 1, 1, 4);
    grid->addWidget(m_pShowCaption, 4, 0);
    grid->addWidget(m_pCaption, 4, 1, 1, 4);
    grid->setColumnStretch(5, 1);

    auto* trend = new QGroupBox(QStringLiteral("Regression"), this);
    auto* trendGrid = new QGridLayout(trend);
    trendGrid->addWidget(autoTrend, 0, 0);
    trendGrid->addWidget(Label(QStringLiteral("Field:")), 0, 1);
    trendGrid->addWidget(m_pField, 0, 2);
    trendGrid->addWidget(Label(QStringLiteral("Order:")), 0, 3);
    trendGrid->addWidget(m_pOrder, 0, 4);
    trendGrid->addWidget(m_pChannel, 1, 0);
    trendGrid->addWidget(m_pSymm, 1, 1, 1, 2);
    trendGrid->addWidget(m_pMedian, 1, 3, 1, 2);
    trendGrid->setColumnStretch(5, 1);

    auto* flags = new QGridLayout;
    flags->addWidget(fullRange, 0, 0);
    flags->addWidget(Check(IDC_LEFT_EXT, QStringLiteral("Left Ext."), &m_nLeftExt), 0, 1);
    flags->addWidget(Check(IDC_RIGHT_EXT, QStringLiteral("Right Ext."), &m_nRightExt), 0, 2);
    flags->addWidget(Check(IDC_SNAP, QStringLiteral("Snap To Bars"), &m_nSnap), 0, 3);
    flags->addWidget(Check(IDC_SHOW_INFO, QStringLiteral("Show Info"), &m_nShowInfo), 1, 0);
    flags->addWidget(Check(IDC_CROSS_INFO, QStringLiteral("Crosslines Info"), &m_nCrossInfo), 1, 1);
    flags->addWidget(Check(IDC_SHOW_MARGINS, QStringLiteral("Show Margins"), &m_nShowMargins), 1, 2);
    flags->setColumnStretch(4, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(line);
    layout->addWidget(trend);
    layout->addLayout(flags);
    layout->addStretch(1);
    layout->addWidget(AutoApplyBox(), 0, Qt::AlignLeft);
}

// Works like the time-marker page but for two points. Each date is handled alone, so a line can
// have a start date and a blank end date.
void CChartTline::DoDataExchange(bool save)
{
    CChartObjectPage::DoDataExchange(save);
    if (save) {
        m_startDate = m_pStartDate->date() == kNoDate ? QDate() : m_pStartDate->date();
        m_endDate = m_pEndDate->date() == kNoDate ? QDate() : m_pEndDate->date();
        m_startTime = m_pStartTime->time();
        m_endTime = m_pEndTime->time();
    } else {
        m_pStartDate->setDate(m_startDate.isValid() ? m_startDate : kNoDate);
        m_pEndDate->setDate(m_endDate.isValid() ? m_endDate : kNoDate);
        m_pStartTime->setTime(m_startTime.isValid() ? m_startTime : QTime(0, 0));
        m_pEndTime->setTime(m_endTime.isValid() ? m_endTime : QTime(0, 0));
    }
}

// Neither the field nor the order is set here; they stay at -1, no row chosen, until LoadObject
// reads a line.
void CChartTline::LoadDefaults()
{
    if (!m_pView)
        return;
    const CPlotTrendline& d = m_pView->m_trendlinePageDefaults;
    m_nLeftExt = d.m_bLeftExtension ? 1 : 0;
    m_nRightExt = d.m_bRightExtension ? 1 : 0;
    m_nShowInfo = d.m_bShowInfo ? 1 : 0;
    m_nShowMargins = d.m_bShowMargins ? 1 : 0;
    m_nCrossInfo = d.m_bCrossInfo ? 1 : 0;
    m_nFullRange = d.m_bFullRange ? 1 : 0;
    m_nChannel = d.m_bAutoChannel ? 1 : 0;
    m_nSymm = d.m_bSymmChannel ? 1 : 0;
    // The "Median" box stands for m_bQuadrantLines, here as in LoadObject and OnOK. It has nothing
    // to do with the "Median" entry of the field list.
    m_nMedian = d.m_bQuadrantLines ? 1 : 0;
    m_nAutoTrend = d.m_bAutoTrend ? 1 : 0;
    m_nShowCaption = d.m_bShowCaption ? 1 : 0;
    m_strCaption = d.m_strCaption;
}

int CChartTline::SelectedObject() const
{
    return m_pView ? m_pView->m_nSelectedTrendline : -1;
}

int CChartTline::TemplateObject() const
{
    return m_pView ? m_pView->m_trendlineTemplate.m_nIndex : -1;
}

void CChartTline::SelectFirstObject()
{
    m_pView->SelectNextTrendline(m_pView->m_nCurrentPane, -1);
}

void CChartTline::SelectObject(int index)
{
    m_pView->SelectTrendline(m_pView->m_nCurrentPane, index, 3);
}

void CChartTline::DeleteObject(int index)
{
    m_pView->DeleteTrendline(m_pView->m_nCurrentPane, index);
}

void CChartTline::ClearObjects()
{
    m_pView->ClearTrendlines(m_pView->m_nCurrentPane);
}

QList<QPair<int, QString>> CChartTline::ListEntries() const
{
    QList<QPair<int, QString>> entries;
    if (!PaneValid())
        return entries;
    for (const CPlotTrendline& t : m_pView->m_plot.m_panes[m_pView->m_nCurrentPane].m_trendlines)
        if (t.m_bInUse)
            entries.append({t.m_nIndex, QString::number(t.m_nIndex + 1)});
    return entries;
}

void CChartTline::LoadObject()
{
    if (!PaneValid() || m_nShown < 0 || m_nShown > 15)
        return;
    const CPlotTrendline& t = m_pView->m_plot.m_panes[m_pView->m_nCurrentPane].m_trendlines[m_nShown];
    const int d = PaneDecimals();
    // The two points are loaded separately, and either may come out without a date.
    LoadPickedDate(t.m_dDate1, t.m_nDateStatus1, m_startDate, m_startTime);
    LoadPickedDate(t.m_dDate2, t.m_nDateStatus2, m_endDate, m_endTime);
    m_pStartValue->m_nDecimals = d;
    m_pEndValue->m_nDecimals = d;
    m_pStartValue->m_nValue = Scaled(t.m_v1.value, d);
    m_pEndValue->m_nValue = Scaled(t.m_v2.value, d);
    m_nLeftExt = t.m_bLeftExtension ? 1 : 0;
    m_nRightExt = t.m_bRightExtension ? 1 : 0;
    m_nShowInfo = t.m_bShowInfo ? 1 : 0;
    m_nShowMargins = t.m_bShowMargins ? 1 : 0;
    m_nCrossInfo = t.m_bCrossInfo ? 1 : 0;
    m_nFullRange = t.m_bFullRange ? 1 : 0;
    m_nChannel = t.m_bAutoChannel ? 1 : 0;
    m_nSymm = t.m_bSymmChannel ? 1 : 0;
    m_nMedian = t.m_bQuadrantLines ? 1 : 0;
    m_nAutoTrend = t.m_bAutoTrend ? 1 : 0;
    m_nField = t.m_nTrendField;
    m_nOrder = t.m_nOrder;
    m_nShowCaption = t.m_bShowCaption ? 1 : 0;
    m_strCaption = t.m_strCaption;
    SetPen(t.m_crColor, t.m_nPenStyle, t.m_nPenWidth);
    FillControls();
    // Both edits are redrawn under the loading guard, after their decimals and values are in
    // place, so showing a line does not count as changing it.
    ++m_nLoading;
    m_pStartValue->DisplayValue();
    m_pEndValue->DisplayValue();
    --m_nLoading;
}

// Enables what can be edited from the state of Auto Trend, Channel and Full Range. Nothing is
// cleared: a disabled box keeps its mark, and OnOK still writes it.
void CChartTline::ApplyEnablingRules()
{
    // The rules test the members, so the user's latest click is fetched from the controls first.
    // While the page is loading the members are the newer side, and reading the controls would
    // overwrite them.
    if (!m_nLoading)
        DoDataExchange(true);
    const bool autoTrend = m_nAutoTrend != 0;
    // With Auto Trend on the two values can be read but not typed, and the regression settings
    // open up; with it off it is the other way round.
    for (CNumEdit* edit : {m_pStartValue, m_pEndValue})
        edit->setReadOnly(autoTrend);
    m_pStartSpin->setEnabled(!autoTrend);
    m_pEndSpin->setEnabled(!autoTrend);
    m_pField->setEnabled(autoTrend);
    m_pOrder->setEnabled(autoTrend);
    m_pChannel->setEnabled(autoTrend);
    // Needs both marks: with Channel set but Auto Trend off, "Symm" and "Median" stay disabled.
    m_pSymm->setEnabled(autoTrend && m_nChannel != 0);
    m_pMedian->setEnabled(autoTrend && m_nChannel != 0);
    // A full-range line takes no dates from the user. The list type is spelled out because date
    // and time pickers are different classes and no common type could be deduced.
    for (QWidget* picker : std::initializer_list<QWidget*>{m_pStartDate, m_pStartTime, m_pEndDate, m_pEndTime})
        picker->setEnabled(m_nFullRange == 0);
}

// The steps depend on each other: values and dates, then anchoring, then the settings, then the
// recalculation, and the template last.
void CChartTline::OnOK()
{
    if (!m_pView)
        return;
    CChartView& view = *m_pView;
    const int l = view.m_nSelectedTrendline;
    if (PaneValid() && l >= 0 && l < 16) {
        const int pane = view.m_nCurrentPane;
        CPlotTrendline& line = view.m_plot.m_panes[pane].m_trendlines[l];
        const int d = PaneDecimals();
        line.m_v1.value = Unscaled(m_pStartValue->m_nValue, d);
        line.m_v2.value = Unscaled(m_pEndValue->m_nValue, d);
        StorePickedDate(m_startDate, m_startTime, line.m_dDate1, line.m_nDateStatus1);
        StorePickedDate(m_endDate, m_endTime, line.m_dDate2, line.m_nDateStatus2);
        // Gets the pane and the index alone, so both points must already be stored in the line.
        view.AnchorTrendline(pane, unsigned(l));
        line.m_bLeftExtension = m_nLeftExt != 0;
        line.m_bRightExtension = m_nRightExt != 0;
        line.m_bFullRange = m_nFullRange != 0;
        line.m_bAutoChannel = m_nChannel != 0;
        line.m_bSymmChannel = m_nSymm != 0;
        line.m_bQuadrantLines = m_nMedian != 0;
        line.m_bAutoTrend = m_nAutoTrend != 0;
        line.m_nTrendField = m_nField;
        // The list gives -1 when no row is chosen, which the clamp turns into order 0. The upper
        // bound keeps a row beyond the line's limit from being stored.
        line.m_nOrder = std::clamp(m_nOrder, 0, CPlotTrendline::kMaxOrder);
        line.m_bShowInfo = m_nShowInfo != 0;
        line.m_bShowMargins = m_nShowMargins != 0;
        line.m_bCrossInfo = m_nCrossInfo != 0;
        line.m_bShowCaption = m_nShowCaption != 0;
        line.m_strCaption = m_strCaption;
        line.m_crColor = m_pColor->CurrentColor();
        const PenOfStyle pen = Pen();
        line.m_nPenStyle = pen.style;
        line.m_nPenWidth = pen.width;
        // Runs after the regression settings are written, as it is given no settings of its own,
        // and before the template copy, so the template matches the recalculated line.
        view.RecalcTrendline(pane, l);
        view.m_trendlineTemplate = line;
    }
    // As on the other object pages, the view's own settings are saved whether or not a line is
    // selected.
    view.m_nTrendlineSnapToBars = m_nSnap;
    view.m_nTrendlineAutoApply = m_nAutoApply;
    view.m_plot.update();
}
