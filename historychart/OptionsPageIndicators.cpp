// The "Parameters" pages of the history chart's indicators: periods, price
// field, averaging and ratio methods, band deviations and shift, the
// parabolic SAR's step and maximum, and the indicators' flags.
#include "historychart/OptionsPages.h"

#include "app/OptionsPages.h"
#include "controls/NumEdit.h"
#include "core/ScaledDecimal.h"
#include "core/Separators.h"
#include "historychart/ChartView.h"
#include "platform/Exceptions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The position in this list is the stored code: Load copies PriceField straight into the list
// index and Store writes the index back. "Close" is therefore code 3, and moving or inserting an
// entry would change what saved parameters mean.
const QStringList kPriceFields = {QStringLiteral("Open"),   QStringLiteral("High"),   QStringLiteral("Low"),
                                  QStringLiteral("Close"),  QStringLiteral("Median"), QStringLiteral("Typical")};
// Positions double as the stored averaging codes here too, except on the RSI page, which shows
// only entries 0, 1 and 5 and translates them. The other pages take a prefix of the list, so the
// order of the leading entries matters to them as well.
const QStringList kAllMethods = {QStringLiteral("Simple"),  QStringLiteral("Exponential"), QStringLiteral("Triangular"),
                                 QStringLiteral("Endpoint"), QStringLiteral("Adaptive"),   QStringLiteral("Smoothing")};

// Cutting only from the end keeps the remaining positions equal to the stored codes. Methods(4)
// runs from "Simple" to "Endpoint" and Methods(3) stops at "Triangular"; neither has an entry for
// code 5.
QStringList Methods(int count)
{
    return kAllMethods.mid(0, count);
}

// A list's choice replaces the stored code; no choice (a stored code the
// list does not hold) keeps it.
void StoreChoice(int index, int32_t& field)
{
    if (index >= 0)
        field = index;
}

} // namespace

// Gives the text the deviations edit shows, with the number scaled to two decimals.
// ParseDeviations is its counterpart on the way back.
QString FormatDeviations(double value)
{
    // A value the scaling rejects must not stop the page from loading, so the edit shows "0"
    // instead. Storing the page afterwards writes that 0 into the parameters.
    try {
        return FormatDoubleScaled(value, 2, true, true);
    } catch (const CInvalidArgException&) {
        return QStringLiteral("0");
    }
}

// Reads a deviation typed with the configured separators by reducing it to plain digits with a
// point. Text that does not start with a number yields 0. With "," as decimal and "." as thousands
// separator, "1.234,5" becomes "1234,5", then "1234.5", and returns 1234.5.
double ParseDeviations(const QString& text)
{
    const QString decimal = DecimalSeparator();
    const QString thousands = ThousandsSeparator();
    QString t = text.trimmed();
    // The decimal separator is translated only when the text contains it. A value typed with a
    // point, such as "2.5" where the separator is ",", falls to the other branch and still reads
    // as 2.5.
    if (decimal != QLatin1String(".") && !decimal.isEmpty() && t.contains(decimal)) {
        // Thousands separators go before the decimal separator becomes a point. In the opposite
        // order, a "." used for thousands would take the new decimal point with it, and "1.234,5"
        // would read as 12345.
        if (!thousands.isEmpty() && thousands != decimal)
            t.remove(thousands);
        t.replace(decimal, QStringLiteral("."));
    } else if (!thousands.isEmpty() && thousands != QLatin1String(".")) {
        // A thousands separator of "." never reaches this line, because with no decimal separator
        // in the text a point is taken as the decimal point.
        t.remove(thousands);
    }
    // Only the leading number counts: "2.5x" gives 2.5, and both "2." and ".5" are accepted.
    // Exponents are not part of the pattern, so "1e3" reads as 1. The expression is static so that
    // it is built once.
    static const QRegularExpression leading(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = leading.match(t);
    return m.hasMatch() ? m.captured(0).toDouble() : 0.0;
}

// --- The shared page -------------------------------------------------------------------------------------

CChartIndicatorPage::CChartIndicatorPage(int templateId, unsigned fields)
    : CChartOptionsPage(templateId, QStringLiteral("Parameters"), PageMemory::Series, 0), m_nFields(fields)
{
    // The grid has no parent yet. Derived constructors fill it row by row, and Finish then hangs
    // it into the page's layout, which takes ownership. The stretch on the empty column 2 keeps
    // labels and fields together at the left.
    m_pGrid = new QGridLayout;
    m_pGrid->setColumnStretch(2, 1);
}

// Edit and spin buttons share one small box so that they occupy a single grid cell. The edit is
// bound to the value string, which Load fills and Store parses. A labelId lets later code find the
// label by its "ctl<id>" name, and negative is passed on to the spin to permit values below 0.
QLineEdit* CChartIndicatorPage::PeriodRow(int row, const QString& label, int editId, int spinId, QString* value,
                                          bool negative, int labelId)
{
    QLineEdit* edit = Edit(editId, value, 60);
    auto* box = new QWidget(this);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    h->addWidget(edit);
    h->addWidget(IntegerSpin(spinId, edit, negative));
    m_pGrid->addWidget(Label(label, labelId), row, 0);
    m_pGrid->addWidget(box, row, 1, Qt::AlignLeft);
    return edit;
}

// The index pointer ties the list's position to a member, so the items must stand in the order of
// the codes that Load and Store use for that member.
QComboBox* CChartIndicatorPage::ListRow(int row, const QString& label, int listId, const QStringList& items, int* index,
                                        int labelId)
{
    QComboBox* combo = List(listId, items, index, 130);
    m_pGrid->addWidget(Label(label, labelId), row, 0);
    m_pGrid->addWidget(combo, row, 1, Qt::AlignLeft);
    return combo;
}

// Both buttons work on m_nRatio, which Load and Store carry only when the page was constructed
// with the Ratio bit.
void CChartIndicatorPage::RatioRow(int row)
{
    QRadioButton* percent = Radio(IDC_PERCENT, QStringLiteral("Percent"));
    QRadioButton* points = Radio(IDC_POINTS, QStringLiteral("Points"));
    Bind(percent, points, &m_nRatio);
    auto* box = new QWidget(this);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(percent);
    h->addWidget(points);
    m_pGrid->addWidget(Label(QStringLiteral("Ratio:")), row, 0);
    m_pGrid->addWidget(box, row, 1, Qt::AlignLeft);
}

// The box stays bound to its value while invisible, so a loaded flag can travel through the page
// and back without the user changing it. Qt keeps an explicitly hidden child hidden when its
// parent is shown.
QCheckBox* CChartIndicatorPage::HiddenCheck(int id, const QString& text, int* value)
{
    QCheckBox* box = Check(id, text, value);
    box->hide();
    return box;
}

// Derived constructors call this once, as their last step: it installs the page's own layout, and
// Qt refuses a second one on the same widget. The stretch pushes the auto-apply box to the bottom
// of the page.
void CChartIndicatorPage::Finish(const QList<QWidget*>& boxes)
{
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_pGrid);
    for (QWidget* box : boxes)
        layout->addWidget(box, 0, Qt::AlignLeft);
    layout->addStretch(1);
    layout->addWidget(AutoApplyBox(), 0, Qt::AlignLeft);
}

// Copies parameters into the bound members, not into the controls. Fields whose bit is missing
// from m_nFields keep their previous member values.
void CChartIndicatorPage::Load(const INDPARAMS& params, int indicatorId)
{
    m_nIndicatorId = indicatorId;
    const int32_t periods[4] = {params.Periods1, params.Periods2, params.Periods3, params.Periods4};
    // Shifting the first bit reaches the other periods, so the four period flags must stay
    // consecutive: k = 2 tests the bit of Periods3.
    for (int k = 0; k < 4; ++k)
        if (m_nFields & (Periods1 << k))
            m_strPeriods[k] = QString::number(periods[k]);
    if (m_nFields & PriceField)
        m_nPriceField = params.PriceField;
    if (m_nFields & Method)
        m_nMethod = params.AverageMethod;
    if (m_nFields & Ratio)
        m_nRatio = params.RatioMethod;
    if (m_nFields & Deviations)
        m_strDeviations = FormatDeviations(params.Deviations);
    if (m_nFields & HShift)
        m_strHShift = QString::number(params.HShift);
    if (m_nFields & FullRange)
        m_nFullRange = params.FullRange ? 1 : 0;
    if (m_nFields & VolumeAdjusted)
        m_nVolumeAdjusted = params.VolumeAdjusted ? 1 : 0;
    if (m_nFields & Oscillator)
        m_nOscillator = params.Oscillator ? 1 : 0;
    if (m_nFields & Attached)
        m_nAttached = params.Attached ? 1 : 0;
    // Auto-apply has no field bit because Finish puts its box on each page.
    m_nAutoApply = params.AutoApply;
}

// The reverse of Load, reading the members, so the controls must have been exchanged into them
// beforehand. Parameters the page has no bit for are left as they were, which lets one structure
// serve indicators with different fields.
void CChartIndicatorPage::Store(INDPARAMS& params)
{
    int32_t* periods[4] = {&params.Periods1, &params.Periods2, &params.Periods3, &params.Periods4};
    for (int k = 0; k < 4; ++k)
        if (m_nFields & (Periods1 << k))
            *periods[k] = LeadingNumber(m_strPeriods[k]);
    if (m_nFields & PriceField)
        StoreChoice(m_nPriceField, params.PriceField);
    if (m_nFields & Method)
        StoreChoice(m_nMethod, params.AverageMethod);
    if (m_nFields & Ratio)
        StoreChoice(m_nRatio, params.RatioMethod);
    // The value is rounded to float precision before it is widened again, so 2.1 is stored as
    // about 2.0999999. An exact comparison with the double 2.1 would fail.
    if (m_nFields & Deviations)
        params.Deviations = double(float(ParseDeviations(m_strDeviations)));
    if (m_nFields & HShift)
        params.HShift = LeadingNumber(m_strHShift);
    if (m_nFields & FullRange)
        params.FullRange = m_nFullRange ? 1 : 0;
    if (m_nFields & VolumeAdjusted)
        params.VolumeAdjusted = m_nVolumeAdjusted ? 1 : 0;
    if (m_nFields & Oscillator)
        params.Oscillator = m_nOscillator ? 1 : 0;
    if (m_nFields & Attached)
        params.Attached = m_nAttached ? 1 : 0;
    params.AutoApply = m_nAutoApply;
}

// Writes the page into the selected indicator's own parameters and then recalculates it; Store has
// to come first or the recalculation would use the old settings. Without a view nothing happens,
// and without a selection the plot is merely redrawn.
void CChartIndicatorPage::OnOK()
{
    if (!m_pView)
        return;
    if (CPlotIndicator* indicator = m_pView->m_pSelectedIndicator) {
        Store(CChartView::IndicatorParams(indicator));
        m_pView->RecalcIndicator(indicator, true);
    }
    m_pView->m_plot.update();
}

// --- Moving average, RSI, MFI, ATR, QSTK, EFI --------------------------------------------------------------------

CChartMa::CChartMa() : CChartIndicatorPage(229, Periods1 | PriceField | Method | FullRange | VolumeAdjusted)
{
    PeriodRow(0, QStringLiteral("Time Periods:"), IDC_PERIODS, IDC_PERIODS_SPIN, &m_strPeriods[0]);
    QComboBox* method = ListRow(1, QStringLiteral("Method:"), IDC_METHOD, kAllMethods, &m_nMethod, IDC_METHOD_LABEL);
    ListRow(2, QStringLiteral("Price Field:"), IDC_PRICE_FIELD, kPriceFields, &m_nPriceField, IDC_PRICE_LABEL);
    QCheckBox* fullRange = Check(IDC_FULL_RANGE, QStringLiteral("Full Range"), &m_nFullRange);
    QCheckBox* volume = Check(IDC_VOLUME_ADJUSTED, QStringLiteral("Volume Adjusted"), &m_nVolumeAdjusted);
    // The hidden "Attached" of the template is neither loaded nor stored here.
    QCheckBox* attached = HiddenCheck(IDC_ATTACHED, QStringLiteral("Attached"), nullptr);
    // "Full Range" and the method change what the page shows first.
    for (QObject* sender : {static_cast<QObject*>(fullRange), static_cast<QObject*>(method)}) {
        // Drops the connections this sender already has to the page, so that the rule below is the
        // only reaction and OnChange is not run a second time by an earlier one.
        disconnect(sender, nullptr, this, nullptr);
        // The visible controls are brought up to date before the change is reported, since
        // whatever follows from OnChange should find the page in its new state.
        auto rule = [this] {
            ApplyEnablingRules();
            OnChange();
        };
        // Both signals report user actions; setting the check state or the list position from code
        // does not emit them, so filling the page does not run the rule.
        if (sender == fullRange)
            connect(fullRange, &QCheckBox::clicked, this, rule);
        else
            connect(method, &QComboBox::activated, this, rule);
    }
    Finish({fullRange, volume, attached});
}

// The base class loads the raw averaging code first; for RSI that is then replaced by a position
// in its shorter list.
void CChartMa::Load(const INDPARAMS& params, int indicatorId)
{
    CChartIndicatorPage::Load(params, indicatorId);
    // "Smoothing" is entry 5 of the full list but entry 2 of RSI's. An averaging code RSI does not
    // offer becomes -1, meaning no selection. Store holds the inverse mapping, and both must match
    // the items OnInitDialog adds.
    if (indicatorId == IND_RSI)
        m_nMethod = params.AverageMethod == AM_SIMPLE        ? 0
                    : params.AverageMethod == AM_EXPONENTIAL ? 1
                    : params.AverageMethod == AM_SMOOTHING   ? 2
                                                             : -1;
}

void CChartMa::OnInitDialog()
{
    // The list is swapped before the base initialisation because clearing and refilling a combo
    // box resets its selection, which would discard a position already set.
    if (m_nIndicatorId == IND_RSI) {
        auto* method = findChild<QComboBox*>(QStringLiteral("ctl%1").arg(IDC_METHOD));
        method->clear();
        method->addItems({kAllMethods[0], kAllMethods[1], kAllMethods[5]});
    }
    CChartIndicatorPage::OnInitDialog();
    ApplyEnablingRules();
}

// Shows, hides or enables controls by indicator, both when the page opens and after the user
// changes the method or "Full Range". Hidden controls keep their values and Store still writes
// them, so settings that do not apply go back as they were loaded.
void CChartMa::ApplyEnablingRules()
{
    // Fetches the click that led here, since the cases below test the members. While the page is
    // loading this is skipped, because controls not yet filled would overwrite the loaded values.
    if (!m_nLoading)
        DoDataExchange(true);
    auto ctl = [this](int id) { return findChild<QWidget*>(QStringLiteral("ctl%1").arg(id)); };
    QWidget* fullRange = ctl(IDC_FULL_RANGE);
    QWidget* volume = ctl(IDC_VOLUME_ADJUSTED);
    const QList<QWidget*> method = {ctl(IDC_METHOD_LABEL), ctl(IDC_METHOD)};
    const QList<QWidget*> price = {ctl(IDC_PRICE_LABEL), ctl(IDC_PRICE_FIELD)};
    auto hide = [](const QList<QWidget*>& widgets, bool hidden) {
        for (QWidget* w : widgets)
            w->setHidden(hidden);
    };
    switch (m_nIndicatorId) {
    case IND_MA:
        // A full-range average takes no period, so the edit and its spin are disabled together.
        ctl(IDC_PERIODS)->setEnabled(!m_nFullRange);
        ctl(IDC_PERIODS_SPIN)->setEnabled(!m_nFullRange);
        break;
    case IND_RSI:
        fullRange->hide();
        // Position 0 is "Simple", the one RSI method that offers volume adjustment.
        volume->setHidden(m_nMethod != 0);
        break;
    case IND_MFI:
        // MFI is left with its period as the only parameter on show.
        hide({fullRange, volume}, true);
        hide(method, true);
        hide(price, true);
        break;
    default:
        // The remaining indicators of this page keep the period and the method.
        hide({fullRange, volume}, true);
        hide(price, true);
        break;
    }
}

// Takes the place of the base version to handle RSI's method list, and needs no bit tests because
// the page holds all the fields it writes.
void CChartMa::Store(INDPARAMS& params)
{
    params.Periods1 = LeadingNumber(m_strPeriods[0]);
    StoreChoice(m_nPriceField, params.PriceField);
    // Turns RSI's list position back into an averaging code: 0 is simple, 2 is smoothing, and both
    // 1 and an empty selection (-1) store exponential. The other indicators go through
    // StoreChoice, which keeps the old code when nothing is selected.
    if (m_nIndicatorId == IND_RSI)
        params.AverageMethod = m_nMethod == 0 ? AM_SIMPLE : m_nMethod == 2 ? AM_SMOOTHING : AM_EXPONENTIAL;
    else
        StoreChoice(m_nMethod, params.AverageMethod);
    params.FullRange = m_nFullRange ? 1 : 0;
    params.VolumeAdjusted = m_nVolumeAdjusted ? 1 : 0;
    params.AutoApply = m_nAutoApply;
}

// --- The other pages ----------------------------------------------------------------------------------------------

CChartMacd::CChartMacd()
    : CChartIndicatorPage(230, Periods1 | Periods2 | Periods3 | Method | PriceField | Oscillator | Attached)
{
    // A row and its bit in the constructor's mask belong together: a row without the bit would
    // appear but be neither loaded nor stored.
    PeriodRow(0, QStringLiteral("Short Periods:"), 1334, 1337, &m_strPeriods[0]);
    PeriodRow(1, QStringLiteral("Long Periods:"), 1329, 1331, &m_strPeriods[1]);
    PeriodRow(2, QStringLiteral("Signal Periods:"), 1326, 1327, &m_strPeriods[2]);
    ListRow(3, QStringLiteral("Method:"), IDC_METHOD, Methods(4), &m_nMethod);
    ListRow(4, QStringLiteral("Price Field:"), IDC_PRICE_FIELD, kPriceFields, &m_nPriceField);
    // m_nCrossPoints has no field bit, so its hidden box is bound but the base Load and Store do
    // not move it to or from the parameters.
    Finish({Check(IDC_OSCILLATOR, QStringLiteral("Oscillator"), &m_nOscillator),
            HiddenCheck(IDC_ATTACHED, QStringLiteral("Attached"), &m_nAttached),
            HiddenCheck(IDC_CROSS_POINTS, QStringLiteral("Cross Points"), &m_nCrossPoints)});
}

// The fourth period is the second smoothing. Its label gets an id of its own so that OnInitDialog
// can hide the whole row, not just the edit and spin.
CChartStoch::CChartStoch() : CChartIndicatorPage(234, Periods1 | Periods2 | Periods3 | Periods4 | Attached)
{
    PeriodRow(0, QStringLiteral("Periods:"), 1343, 1344, &m_strPeriods[0]);
    PeriodRow(1, QStringLiteral("Smoothing:"), 1341, 1342, &m_strPeriods[1]);
    PeriodRow(2, QStringLiteral("Signal Periods:"), 1345, 1346, &m_strPeriods[2]);
    PeriodRow(3, QStringLiteral("Double Smooth:"), IDC_DOUBLE_SMOOTH, IDC_DOUBLE_SMOOTH_SPIN, &m_strPeriods[3], false,
              IDC_DOUBLE_SMOOTH_LABEL);
    Finish({HiddenCheck(IDC_ATTACHED, QStringLiteral("Attached"), &m_nAttached),
            HiddenCheck(IDC_CROSS_POINTS, QStringLiteral("Cross Points"), &m_nCrossPoints)});
}

// Hiding the row for IND_STOCH leaves its Periods4 bit set, so the stored value is still loaded
// and written back.
void CChartStoch::OnInitDialog()
{
    CChartIndicatorPage::OnInitDialog();
    // Only SMI smooths twice.
    if (m_nIndicatorId == IND_STOCH)
        for (int id : {IDC_DOUBLE_SMOOTH_LABEL, IDC_DOUBLE_SMOOTH, IDC_DOUBLE_SMOOTH_SPIN})
            findChild<QWidget*>(QStringLiteral("ctl%1").arg(id))->hide();
}

CChartMom::CChartMom() : CChartIndicatorPage(240, Periods1 | PriceField | Attached)
{
    PeriodRow(0, QStringLiteral("Time Periods:"), 1326, 1327, &m_strPeriods[0]);
    ListRow(1, QStringLiteral("Price Field:"), IDC_PRICE_FIELD, kPriceFields, &m_nPriceField);
    Finish({HiddenCheck(IDC_ATTACHED, QStringLiteral("Attached"), &m_nAttached)});
}

CChartVol::CChartVol() : CChartIndicatorPage(241, Periods1 | Periods2 | Method | Ratio | Attached)
{
    PeriodRow(0, QStringLiteral("Short Periods:"), 1334, 1337, &m_strPeriods[0]);
    PeriodRow(1, QStringLiteral("Long Periods:"), 1329, 1331, &m_strPeriods[1]);
    ListRow(2, QStringLiteral("Method:"), IDC_METHOD, Methods(4), &m_nMethod);
    RatioRow(3);
    Finish({HiddenCheck(IDC_ATTACHED, QStringLiteral("Attached"), &m_nAttached)});
}

// Follows the base class's sequence, but passes the indicator's pane to the recalculation instead
// of the indicator itself. The parameters must again be stored first.
void CChartVol::OnOK()
{
    if (!m_pView)
        return;
    // The volume oscillator's pane is recomputed whole.
    if (CPlotIndicator* indicator = m_pView->m_pSelectedIndicator) {
        Store(CChartView::IndicatorParams(indicator));
        m_pView->RecalcPane(indicator->m_nPane);
    }
    m_pView->m_plot.update();
}

CChartObv::CChartObv() : CChartIndicatorPage(242, PriceField | Attached)
{
    ListRow(0, QStringLiteral("Price Field:"), IDC_PRICE_FIELD, kPriceFields, &m_nPriceField);
    Finish({HiddenCheck(IDC_ATTACHED, QStringLiteral("Attached"), &m_nAttached)});
}

CChartDmi::CChartDmi() : CChartIndicatorPage(243, Periods1 | Oscillator | Attached)
{
    PeriodRow(0, QStringLiteral("Time Periods:"), 1326, 1327, &m_strPeriods[0]);
    Finish({Check(IDC_OSCILLATOR, QStringLiteral("Oscillator"), &m_nOscillator),
            HiddenCheck(IDC_ATTACHED, QStringLiteral("Attached"), &m_nAttached)});
}

void CChartDmi::OnInitDialog()
{
    CChartIndicatorPage::OnInitDialog();
    // The oscillator choice is offered for IND_AROON alone; for the page's other indicators the
    // flag still passes through unseen.
    findChild<QWidget*>(QStringLiteral("ctl%1").arg(IDC_OSCILLATOR))->setHidden(m_nIndicatorId != IND_AROON);
}

CChartRoc::CChartRoc() : CChartIndicatorPage(244, Periods1 | PriceField | Ratio | Attached)
{
    PeriodRow(0, QStringLiteral("Time Periods:"), 1326, 1327, &m_strPeriods[0]);
    ListRow(1, QStringLiteral("Price Field:"), IDC_PRICE_FIELD, kPriceFields, &m_nPriceField);
    RatioRow(2);
    Finish({HiddenCheck(IDC_ATTACHED, QStringLiteral("Attached"), &m_nAttached)});
}

CChartBb::CChartBb() : CChartIndicatorPage(245, Periods1 | Deviations | HShift | Method | PriceField)
{
    PeriodRow(0, QStringLiteral("Time Periods:"), 1326, 1327, &m_strPeriods[0]);
    // The deviations step like a period: whole numbers, not below 0.
    PeriodRow(1, QStringLiteral("Deviations:"), IDC_DEVIATIONS, IDC_DEVIATIONS_SPIN, &m_strDeviations);
    // The final argument permits negative numbers, since the bands can be shifted in either
    // direction.
    PeriodRow(2, QStringLiteral("Horizontal Shift:"), IDC_HSHIFT, IDC_HSHIFT_SPIN, &m_strHShift, true);
    // Three entries, so unlike the MACD and volume oscillator pages this one does not offer
    // "Endpoint".
    ListRow(3, QStringLiteral("Method:"), IDC_METHOD, Methods(3), &m_nMethod);
    ListRow(4, QStringLiteral("Price Field:"), IDC_PRICE_FIELD, kPriceFields, &m_nPriceField);
    Finish({});
}

CChartUo::CChartUo() : CChartIndicatorPage(246, Periods1 | Periods2 | Periods3 | Attached)
{
    PeriodRow(0, QStringLiteral("Periods 1:"), 1396, 1397, &m_strPeriods[0]);
    PeriodRow(1, QStringLiteral("Periods 2:"), 1398, 1399, &m_strPeriods[1]);
    PeriodRow(2, QStringLiteral("Periods 3:"), 1400, 1401, &m_strPeriods[2]);
    Finish({HiddenCheck(IDC_ATTACHED, QStringLiteral("Attached"), &m_nAttached)});
}

CChartAma::CChartAma() : CChartIndicatorPage(252, Periods1 | Periods2 | Periods3 | PriceField)
{
    PeriodRow(0, QStringLiteral("Periods:"), 1326, 1327, &m_strPeriods[0]);
    // The two smoothing lengths are kept as whole numbers in Periods2 and Periods3.
    PeriodRow(1, QStringLiteral("Fast Smoothing:"), 1445, 1446, &m_strPeriods[1]);
    PeriodRow(2, QStringLiteral("Slow Smoothing:"), 1447, 1448, &m_strPeriods[2]);
    ListRow(3, QStringLiteral("Price Field:"), IDC_PRICE_FIELD, kPriceFields, &m_nPriceField);
    Finish({});
}

// --- Parabolic SAR ------------------------------------------------------------------------------------------------

CChartSar::CChartSar() : CChartIndicatorPage(253, StepMaximum)
{
    // Like PeriodRow, but with a numeric edit that holds its own scaled integer. No member string
    // is bound, so the edit is returned and kept for OnInitDialog and Store to use directly.
    auto row = [this](int r, const QString& label, int editId, int spinId) {
        CNumEdit* edit = NumEdit(editId, 80);
        auto* box = new QWidget(this);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(edit);
        h->addWidget(NumberSpin(spinId, edit));
        m_pGrid->addWidget(Label(label), r, 0);
        m_pGrid->addWidget(box, r, 1, Qt::AlignLeft);
        return edit;
    };
    m_pStep = row(0, QStringLiteral("Step:"), IDC_STEP, IDC_STEP_SPIN);
    m_pMaximum = row(1, QStringLiteral("Maximum:"), IDC_MAXIMUM, IDC_MAXIMUM_SPIN);
    Finish({});
}

// The base class does not test the StepMaximum bit, so from it come only the indicator id and
// auto-apply; the two steps are copied here and reach the edits in OnInitDialog.
void CChartSar::Load(const INDPARAMS& params, int indicatorId)
{
    CChartIndicatorPage::Load(params, indicatorId);
    m_dStep = params.InitialStep;
    m_dMaximum = params.MaximumStep;
}

void CChartSar::OnInitDialog()
{
    // Marks the page as loading while code fills the edits. It is a counter, so nested loading
    // sections work as long as each increment is matched by a decrement.
    ++m_nLoading;
    for (auto [edit, value] : {std::pair{m_pStep, m_dStep}, std::pair{m_pMaximum, m_dMaximum}}) {
        // Four decimals here, the 4 given to ScaleToInt and the divisor 10000 in Store must agree.
        // A step of 0.02 is held as the integer 200.
        edit->m_nDecimals = 4;
        try {
            edit->m_nValue = ScaleToInt(float(value), 4);
        } catch (const CInvalidArgException&) {
            edit->m_nValue = 0;   // a stored value no edit can show
        }
        edit->DisplayValue();
    }
    --m_nLoading;
    CChartIndicatorPage::OnInitDialog();
}

// Reads the integers from the edits rather than from m_dStep and m_dMaximum, which keep the values
// as loaded.
void CChartSar::Store(INDPARAMS& params)
{
    // Undoes the four-decimal scaling in float precision: 200 / 10000 gives the float nearest
    // 0.02, which is then widened to double.
    params.InitialStep = double(float(m_pStep->m_nValue) / 10000.0f);
    params.MaximumStep = double(float(m_pMaximum->m_nValue) / 10000.0f);
    params.AutoApply = m_nAutoApply;
}
