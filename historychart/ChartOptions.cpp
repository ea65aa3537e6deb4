// The options sheet of the history chart and the rules its pages share.
#include "historychart/ChartOptions.h"

#include "app/OptionsPages.h"
#include "app/VormlinkApp.h"
#include "controls/ColorPicker.h"
#include "controls/ControlSettings.h"
#include "controls/NumEdit.h"
#include "controls/StylePicker.h"
#include "historychart/ChartView.h"
#include "historychart/OptionsPages.h"
#include "platform/Profile.h"
#include "resources/HelpTopics.h"
#include "resources/strings/StringTable.h"
#include "session/SlotMessages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// RestorePosition and SavePosition must use the same section, or the stored place would not be
// found again.
const QString kPositionSection = QStringLiteral("ChartOptions");

QString ButtonText(int id, const char* fallback)
{
    const QString text = LoadResString(id);
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

// Gives controls a findable object name built from their id: id 12 becomes "ctl12".
QString CtlName(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

} // namespace

namespace {
// Shared by the whole program. While it is empty, RunChartDialog runs dialogs with their own exec.
ChartDialogRunner g_dialogRunner;
} // namespace

// Returns the runner it replaces, so a caller can put that one back when done.
ChartDialogRunner SetChartDialogRunner(ChartDialogRunner runner)
{
    ChartDialogRunner old = std::move(g_dialogRunner);
    g_dialogRunner = std::move(runner);
    return old;
}

int RunChartDialog(QDialog& dialog)
{
    return g_dialogRunner ? g_dialogRunner(dialog) : dialog.exec();
}

// The lowest four bits hold the style and the highest four the width: 0x20000003 is style 3 with
// width 2. The value -1 stands for the default style and is drawn with width 1, and a width of 0
// also becomes 1.
PenOfStyle SplitStyleValue(int32_t value, int32_t defaultStyle)
{
    // Unsigned, so that the shift brings in zeros: widths 8 to 15 set the top bit and would come
    // out negative from a signed value.
    const uint32_t v = uint32_t(value == -1 ? defaultStyle : value);
    PenOfStyle pen;
    pen.style = int32_t(v & 15u);
    pen.width = int32_t(v >> 28);
    if (value == -1 || pen.width == 0)
        pen.width = 1;
    return pen;
}

// The reverse of SplitStyleValue: style 3 and width 2 give 0x20000003. Four bits are kept of each,
// so a width above 15 loses its upper bits.
int32_t MakeStyleValue(int32_t style, int32_t width)
{
    return int32_t((uint32_t(width) << 28) | (uint32_t(style) & 15u));
}

// --- Pages ---------------------------------------------------------------------------------------------------

CChartOptionsPage::CChartOptionsPage(int templateId, const QString& tabCaption, PageMemory memory, int index,
                                     std::optional<HelpFor> help)
    : m_nTemplateId(templateId), m_strTabCaption(tabCaption), m_memory(memory), m_nMemoryIndex(index), m_help(help)
{
    setObjectName(QStringLiteral("page%1").arg(templateId));
}

CChartOptionsPage::~CChartOptionsPage() = default;

// Empty when the page has no topic of its own; the sheet then looks for the topic of the chosen
// indicator.
QString CChartOptionsPage::HelpPage() const
{
    return m_help ? ::HelpPage(*m_help) : QString();
}

// The view keeps two page numbers, one for pages with the Pane memory and one for the rest, so the
// one kind does not overwrite the other.
void CChartOptionsPage::RecordPage()
{
    if (m_pView)
        (m_memory == PageMemory::Pane ? m_pView->m_nPaneOptionsPage : m_pView->m_nOptionsPage) = m_nMemoryIndex;
}

// Moves data between the bound controls and their variables: with `save` from the controls to the
// variables, without it the other way. It works through the four tables filled by the Bind
// methods, so a control that was not bound has to be handled elsewhere.
void CChartOptionsPage::DoDataExchange(bool save)
{
    for (const CheckBinding& b : m_checks) {
        if (save)
            *b.value = b.box->isChecked() ? 1 : 0;
        else
            b.box->setChecked(*b.value != 0);
    }
    for (const EditBinding& b : m_edits) {
        // Equal text is left alone, because setText would move the cursor to the end and clear the
        // undo history.
        if (save)
            *b.value = b.edit->text();
        else if (b.edit->text() != *b.value)
            b.edit->setText(*b.value);
    }
    for (const ListBinding& b : m_lists) {
        // An index outside the list, for example one kept from a longer list, shows as no choice
        // at all.
        if (save)
            *b.index = b.combo->currentIndex();
        else
            b.combo->setCurrentIndex(*b.index >= 0 && *b.index < b.combo->count() ? *b.index : -1);
    }
    for (const RadioBinding& b : m_radios) {
        // 0 and 1 name the checked button, and -1 means neither, a state that the loading branch
        // below can restore.
        if (save) {
            *b.value = b.first->isChecked() ? 0 : b.second->isChecked() ? 1 : -1;
        } else {
            // Neither button may be checked: exclusivity would keep one.
            b.first->setAutoExclusive(false);
            b.second->setAutoExclusive(false);
            b.first->setChecked(*b.value == 0);
            b.second->setChecked(*b.value == 1);
            // Exclusivity comes back after both states are set, so the user's next click again
            // unchecks the other button.
            b.first->setAutoExclusive(true);
            b.second->setAutoExclusive(true);
        }
    }
}

void CChartOptionsPage::FillControls()
{
    // While the counter is above zero OnChange returns at once, so filling the controls neither
    // saves half-loaded values nor applies them. Being a counter and not a flag, it also allows
    // nested loading.
    ++m_nLoading;
    DoDataExchange(false);
    --m_nLoading;
}

void CChartOptionsPage::OnInitDialog()
{
    FillControls();
}

void CChartOptionsPage::OnSetActive()
{
    RecordPage();
    BaseActivation();
}

// The first activation follows directly on Create, which has just filled the controls. Later ones
// fill them again, to show variables that changed while another page was in front.
void CChartOptionsPage::BaseActivation()
{
    if (!m_bActivatedOnce)
        m_bActivatedOnce = true;
    else
        FillControls();
}

// The sheet calls this when a page first comes to the front. Pages that were not opened stay
// uncreated, and ApplyPages passes over them.
void CChartOptionsPage::Create()
{
    if (m_bCreated)
        return;
    m_bCreated = true;
    OnInitDialog();
}

void CChartOptionsPage::SetModified(bool modified)
{
    m_bModified = modified;
    if (m_pSheet)
        m_pSheet->UpdateApply();
}

// The page's OnOK carries out the settings; clearing the modified mark afterwards lets the sheet
// work out its Apply button anew.
void CChartOptionsPage::Apply()
{
    OnOK();
    SetModified(false);
}

void CChartOptionsPage::OnChange()
{
    if (m_nLoading)
        return;
    // The variables must hold the new input before Apply, as OnOK works after this exchange.
    DoDataExchange(true);
    if (m_nAutoApply)
        Apply();
    SetModified(true);
}

// The table keeps plain pointers, so both the control and the variable have to live as long as the
// page exchanges data.
void CChartOptionsPage::Bind(QCheckBox* box, int* value)
{
    m_checks.push_back({box, value});
}

void CChartOptionsPage::Bind(QLineEdit* edit, QString* value)
{
    m_edits.push_back({edit, value});
}

void CChartOptionsPage::Bind(QComboBox* combo, int* index)
{
    m_lists.push_back({combo, index});
}

void CChartOptionsPage::Bind(QRadioButton* first, QRadioButton* second, int* value)
{
    m_radios.push_back({first, second, value});
}

QCheckBox* CChartOptionsPage::Check(int id, const QString& text, int* value)
{
    auto* box = new QCheckBox(text, this);
    box->setObjectName(CtlName(id));
    if (value)
        Bind(box, value);
    // `clicked` comes from the user and not from setChecked, so loading a value does not count as
    // a change. `textEdited` and `activated` in the methods below are chosen for the same reason.
    connect(box, &QCheckBox::clicked, this, &CChartOptionsPage::OnChange);
    return box;
}

QLineEdit* CChartOptionsPage::Edit(int id, QString* value, int width)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(CtlName(id));
    if (width > 0)
        edit->setFixedWidth(width);
    if (value)
        Bind(edit, value);
    connect(edit, &QLineEdit::textEdited, this, &CChartOptionsPage::OnChange);
    return edit;
}

QComboBox* CChartOptionsPage::List(int id, const QStringList& items, int* index, int width)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(CtlName(id));
    combo->addItems(items);
    // Adding items to an empty combo box selects the first one; the list should show no choice
    // until the exchange sets it.
    combo->setCurrentIndex(-1);
    if (width > 0)
        combo->setMinimumWidth(width);
    if (index)
        Bind(combo, index);
    connect(combo, &QComboBox::activated, this, &CChartOptionsPage::OnChange);
    return combo;
}

// Not bound here, since a single variable belongs to a pair of buttons; the page ties the two
// together with the Bind that takes both.
QRadioButton* CChartOptionsPage::Radio(int id, const QString& text)
{
    auto* radio = new QRadioButton(text, this);
    radio->setObjectName(CtlName(id));
    connect(radio, &QRadioButton::clicked, this, &CChartOptionsPage::OnChange);
    return radio;
}

CColorButton* CChartOptionsPage::ColorButton(int id, unsigned defaultColor)
{
    auto* button = new CColorButton(this);
    button->setObjectName(CtlName(id));
    button->SetDefaultColor(defaultColor);
    button->SetTrackSelection(true);
    button->setMinimumWidth(70);
    connect(button, &CPickerButton::SelChange, this, &CChartOptionsPage::OnChange);
    // A cancelled pick runs OnChange as well, so that the exchange is made again after changes
    // tracked while the picker was open.
    connect(button, &CPickerButton::SelEndCancel, this, &CChartOptionsPage::OnChange);
    return button;
}

CStyleButton* CChartOptionsPage::StyleButton(int id)
{
    auto* button = new CStyleButton(this);
    button->setObjectName(CtlName(id));
    button->SetDefaultStyle(0);
    button->SetTrackSelection(true);
    button->setMinimumWidth(70);
    connect(button, &CPickerButton::SelChange, this, &CChartOptionsPage::OnChange);
    connect(button, &CPickerButton::SelEndCancel, this, &CChartOptionsPage::OnChange);
    return button;
}

CNumEdit* CChartOptionsPage::NumEdit(int id, int width)
{
    auto* edit = new CNumEdit(this);
    edit->setObjectName(CtlName(id));
    if (width > 0)
        edit->setFixedWidth(width);
    connect(edit, &CNumEdit::Changed, this, &CChartOptionsPage::OnChange);
    return edit;
}

// The lambda keeps the edit's pointer, so the edit must live as long as the spin control.
// `negative` tells StepInteger whether values below zero are allowed.
CStepUpDown* CChartOptionsPage::IntegerSpin(int id, QLineEdit* edit, bool negative)
{
    auto* spin = new CStepUpDown(this);
    spin->setObjectName(CtlName(id));
    connect(spin, &CStepUpDown::Stepped, this, [this, edit, negative](int delta) { StepInteger(edit, delta, negative); });
    return spin;
}

CStepUpDown* CChartOptionsPage::NumberSpin(int id, CNumEdit* edit)
{
    auto* spin = new CStepUpDown(this);
    spin->setObjectName(CtlName(id));
    // Steps go straight to the number edit, which does its own stepping, and not through
    // StepInteger.
    connect(spin, &CStepUpDown::Stepped, edit, &CNumEdit::Step);
    return spin;
}

QLabel* CChartOptionsPage::Label(const QString& text, int id)
{
    auto* label = new QLabel(text, this);
    // Id 0 marks a label that nobody needs to look up, and it gets no object name.
    if (id != 0)
        label->setObjectName(CtlName(id));
    return label;
}

QCheckBox* CChartOptionsPage::AutoApplyBox()
{
    return Check(IDC_AUTO_APPLY, QStringLiteral("Auto Apply"), &m_nAutoApply);
}

void CChartOptionsPage::StepInteger(QLineEdit* edit, int delta, bool negative)
{
    if (m_nLoading || !edit)
        return;
    DoDataExchange(true);
    // With 5 in the field, a step of -10 gives -5, which becomes 0 unless negative values are
    // allowed.
    int64_t value = int64_t(LeadingNumber(edit->text())) + delta;
    if (!negative && value < 0)
        value = 0;
    // The new text is set with loading marked, so the single OnChange after it does the saving and
    // applying once.
    ++m_nLoading;
    edit->setText(QString::number(value));
    --m_nLoading;
    OnChange();
}

// --- The sheet ----------------------------------------------------------------------------------------------------

CChartOptions::CChartOptions(const QString& caption, CChartView* view, int startPage)
    : QDialog(view), m_pView(view), m_nSelectedItemId(view ? view->m_nSelectedItemId : -1), m_nStartPage(startPage)
{
    setObjectName(QStringLiteral("ChartOptions"));
    setWindowTitle(caption);

    // Built in this order, whichever of them the sheet shows.
    auto keep = [this](size_t i, auto* page) {
        // m_pages owns the page, while the returned pointer keeps the page's own type for the
        // named members.
        m_pages[i].reset(page);
        return page;
    };
    m_pPane = keep(0, new CChartPane);
    m_pLegend = keep(1, new CChartLegend);
    m_pPrice = keep(2, new CChartPrice);
    m_pVolume = keep(3, new CChartVolume);
    // The numbers 4 to 15 are the ones ChoosePages passes to its `parameters` helper, which casts
    // these entries to CChartIndicatorPage. Moving a page here means changing its number there.
    keep(4, new CChartMa);
    keep(5, new CChartAma);
    keep(6, new CChartMacd);
    keep(7, new CChartStoch);
    keep(8, new CChartMom);
    keep(9, new CChartVol);
    keep(10, new CChartObv);
    keep(11, new CChartDmi);
    keep(12, new CChartRoc);
    keep(13, new CChartBb);
    keep(14, new CChartUo);
    keep(15, new CChartSar);
    m_pSeries = keep(16, new CChartSeries);
    m_pMarker = keep(17, new CChartMarker);
    m_pTimeMarker = keep(18, new CChartTimeMarker);
    m_pTrendline = keep(19, new CChartTline);

    m_pTabs = new QTabWidget(this);
    m_pTabs->setObjectName(CtlName(IDC_TABS));
    // Must come before the tabs are filled, since it is what puts pages into m_shown.
    ChoosePages();
    for (CChartOptionsPage* page : m_shown)
        m_pTabs->addTab(page, page->TabCaption());
    // A remembered page number may be too high for this selection: page 7 of 6 pages becomes 5.
    // The inner max keeps the upper limit at 0 when there are no pages.
    m_nStartPage = std::clamp(m_nStartPage, 0, std::max(0, PageCount() - 1));

    m_pOk = new QPushButton(ButtonText(1000, "OK"), this);
    m_pCancel = new QPushButton(ButtonText(1001, "Cancel"), this);
    m_pApply = new QPushButton(ButtonText(1002, "Apply"), this);
    m_pHelp = new QPushButton(ButtonText(1003, "Help"), this);
    m_pOk->setObjectName(CtlName(IDOK));
    m_pCancel->setObjectName(CtlName(IDCANCEL));
    m_pApply->setObjectName(CtlName(ID_APPLY_NOW));
    m_pHelp->setObjectName(CtlName(IDHELP));
    m_pOk->setDefault(true);
    // Stays grey until UpdateApply finds a modified page.
    m_pApply->setEnabled(false);
    connect(m_pOk, &QPushButton::clicked, this, &CChartOptions::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &CChartOptions::reject);
    connect(m_pApply, &QPushButton::clicked, this, &CChartOptions::ApplyPages);
    connect(m_pHelp, &QPushButton::clicked, this, &CChartOptions::OnHelp);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {m_pOk, m_pCancel, m_pApply, m_pHelp})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs, 1);
    layout->addLayout(buttons);
    // Ties the dialog to the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    ApplyModalDialogOpacity(this);
    FollowTabs(this);
}

// The pages go before the dialog's children, in the reverse order of their
// making (the array's own order of destruction); those in the tabs leave them
// as they go, which must not activate another page any more.
CChartOptions::~CChartOptions()
{
    m_bShown = false;
    // Cuts the connections from the tab widget to this sheet, so a change of the current tab
    // during the teardown no longer reaches it.
    disconnect(m_pTabs, nullptr, this, nullptr);
}

// m_shown borrows the page, which m_pages goes on owning. The order of the calls becomes the order
// of the tabs.
void CChartOptions::AddPage(CChartOptionsPage* page)
{
    page->SetView(m_pView);
    page->SetSheet(this);
    m_shown.push_back(page);
}

// Builds the tabs from what is selected in the view. A parameter page for the chosen item comes
// first if there is one, followed either by the series page alone or by the pages for the pane and
// its objects.
void CChartOptions::ChoosePages()
{
    if (!m_pView)
        return;
    CChartView& view = *m_pView;
    CPlotIndicator* indicator = view.m_pSelectedIndicator;
    auto parameters = [&](int pageIndex) {
        // An item id without a selected indicator has no parameters to load, so no page is added.
        if (!indicator)
            return;
        auto* page = static_cast<CChartIndicatorPage*>(m_pages[size_t(pageIndex)].get());
        page->Load(CChartView::IndicatorParams(indicator), m_nSelectedItemId);
        m_pParameters = page;
        AddPage(page);
    };
    switch (m_nSelectedItemId) {
    case IND_PRICE:
        // The price page needs no indicator, unlike the volume page below.
        m_pPrice->m_nAutoApply = view.m_nPriceAutoApply;
        m_pParameters = m_pPrice;
        AddPage(m_pPrice);
        break;
    case IND_V:
        if (indicator) {
            m_pVolume->Load(CChartView::IndicatorParams(indicator));
            m_pParameters = m_pVolume;
            AddPage(m_pVolume);
        }
        break;
    case IND_MA: case IND_RSI: case IND_MFI: case IND_ATR: case IND_QSTK: case IND_EFI:
        parameters(4);
        break;
    case IND_AMA:
        parameters(5);
        break;
    case IND_MACD:
        parameters(6);
        break;
    case IND_STOCH: case IND_SMI:
        parameters(7);
        break;
    case IND_MOM: case IND_LRI: case IND_TSF: case IND_TRIX: case IND_FO: case IND_LRS: case IND_VHF: case IND_CMO:
        parameters(8);
        break;
    case IND_VOL: case IND_PO:
        parameters(9);
        break;
    case IND_OBV: case IND_NVI: case IND_PVI:
        parameters(10);
        break;
    case IND_PDI: case IND_MDI: case IND_DX: case IND_ADX: case IND_ADXR: case IND_CCI: case IND_AROON: case IND_PC:
    case IND_WR:
        parameters(11);
        break;
    case IND_ROC:
        parameters(12);
        break;
    case IND_BB: case IND_KC:
        parameters(13);
        break;
    case IND_UO: case IND_IKH:
        parameters(14);
        break;
    case IND_SAR:
        parameters(15);
        break;
    default:
        break;   // AD, CAD, WAD, the chart and the pane: no parameters
    }

    // With a series selected, or without a current pane from 0 to 15, the pane, marker and trend
    // line pages have nothing to work on, so the series page ends the list.
    if (view.m_nCurrentPane < 0 || view.m_nCurrentPane > 15 || view.m_nSelectedSeries != -1) {
        m_pSeries->m_nAutoApply = view.m_nSeriesAutoApply;
        AddPage(m_pSeries);
        return;
    }
    m_pPane->m_nAutoApply = view.m_nPaneAutoApply;
    AddPage(m_pPane);
    m_pMarker->LoadDefaults();
    // The settings from the view are written after LoadDefaults, so they hold whatever the
    // defaults put there. The time marker and trend line pages follow the same order.
    m_pMarker->m_nAutoApply = view.m_nMarkerAutoApply;
    AddPage(m_pMarker);
    m_pTimeMarker->LoadDefaults();
    m_pTimeMarker->m_nSnap = view.m_nTimeMarkerSnapToBars;
    m_pTimeMarker->m_nAutoApply = view.m_nTimeMarkerAutoApply;
    AddPage(m_pTimeMarker);
    m_pTrendline->LoadDefaults();
    m_pTrendline->m_nSnap = view.m_nTrendlineSnapToBars;
    m_pTrendline->m_nAutoApply = view.m_nTrendlineAutoApply;
    AddPage(m_pTrendline);
    m_pLegend->m_nAutoApply = view.m_nLegendAutoApply;
    AddPage(m_pLegend);
}

// Returns null outside the shown pages, which also covers the -1 that the tab widget gives when it
// has no current tab.
CChartOptionsPage* CChartOptions::Page(int index) const
{
    return index >= 0 && index < PageCount() ? m_shown[size_t(index)] : nullptr;
}

int CChartOptions::ActiveIndex() const
{
    return m_pTabs->currentIndex();
}

CChartOptionsPage* CChartOptions::ActivePage() const
{
    return Page(ActiveIndex());
}

// Saves the page that is left, then creates the new one if needed and activates it. Without the
// saving step, the refill in BaseActivation would bring back old values when the user returns to
// the page.
void CChartOptions::Activate(int index)
{
    CChartOptionsPage* page = Page(index);
    if (!page)
        return;
    // The page left keeps what its controls show.
    if (CChartOptionsPage* left = Page(m_nActive); left && left != page && left->IsCreated())
        left->DoDataExchange(true);
    m_nActive = index;
    // Create must come first: the first activation skips the refill and relies on controls that
    // are already filled.
    page->Create();
    page->OnSetActive();
    UpdateHelp();
}

// Help opens the topic of the page in front, or of the chosen indicator; a
// page with neither has nothing to open, so Help is grey there and says so.
void CChartOptions::UpdateHelp()
{
    if (!m_pHelp)
        return;
    // Uses the same lookup as OnHelp, so the button is enabled just when there is a topic to open.
    const bool any = !ActiveHelpTopic().isEmpty();
    m_pHelp->setEnabled(any);
    m_pHelp->setToolTip(any ? QString()
                            : QStringLiteral("This page has no help topic; the other pages with one open it"));
}

void CChartOptions::showEvent(QShowEvent* event)
{
    // The size is settled before the position. A show for which this returns false leaves both as
    // they are.
    if (ShowFirstPage(m_nStartPage)) {
        adjustSize();
        RestorePosition();
    }
    QDialog::showEvent(event);
}

// Runs through RunChartDialog, so an installed runner takes the place of exec; a result other than
// Accepted counts as Cancel.
int CChartOptions::DoModal()
{
    return RunChartDialog(*this) == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CChartOptions::ApplyPages()
{
    // The page in front has not been left yet, so its controls are read here; Activate did this
    // for the others when they were left.
    if (CChartOptionsPage* active = ActivePage(); active && active->IsCreated())
        active->DoDataExchange(true);
    for (CChartOptionsPage* page : m_shown)
        if (page->IsCreated())
            page->Apply();
    UpdateApply();
}

void CChartOptions::UpdateApply()
{
    // The button is made after the pages, so a page that reports a change before then finds none
    // to update.
    if (!m_pApply)
        return;
    bool modified = false;
    for (CChartOptionsPage* page : m_shown)
        modified = modified || page->IsModified();
    m_pApply->setEnabled(modified);
}

void CChartOptions::accept()
{
    // OK applies all created pages, modified or not, before the dialog closes.
    ApplyPages();
    QDialog::accept();
}

void CChartOptions::done(int result)
{
    // Both accept and reject end in done, so the position is stored here for OK and Cancel alike,
    // while the window is still in place.
    SavePosition();
    QDialog::done(result);
}

QString CChartOptions::ActiveHelpTopic(bool* indicatorSection) const
{
    // Cleared before the first return, so the caller gets a defined answer on each path; it
    // becomes true just for an indicator's topic that says so.
    if (indicatorSection)
        *indicatorSection = false;
    const CChartOptionsPage* page = ActivePage();
    if (!page)
        return QString();
    const QString own = page->HelpPage();
    // The page's own topic goes before that of the chosen indicator.
    if (!own.isEmpty())
        return own;
    const HelpTopic* topic = IndicatorHelpTopic(m_nSelectedItemId);
    if (!topic)
        return QString();
    if (indicatorSection)
        *indicatorSection = topic->indicatorSection;
    return QString::fromLatin1(topic->page);
}

void CChartOptions::OnHelp()
{
    bool indicatorSection = false;
    const QString topic = ActiveHelpTopic(&indicatorSection);
    CVormlinkApp* app = CVormlinkApp::Instance();
    if (topic.isEmpty() || !app)
        return;
    // The flag decides which of the application's two ways of opening help gets the topic.
    if (indicatorSection)
        app->ShowIndicatorHelpTopic(topic);
    else
        app->ShowHelpTopic(topic);
}

void CChartOptions::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        // F1 does the same as the Help button and is not passed on to the base class.
        OnHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CChartOptions::event(QEvent* event)
{
    if (SlotMessageEvent* m = SlotMessageEvent::From(this, event)) {
        // A new session of the slot ends the sheet as Cancel does.
        if (m->Message() == WM_SLOT_NEWSESSION && isVisible())
            reject();
        // Slot messages of other kinds, and those reaching a hidden sheet, are also taken as
        // handled and do not go on to QDialog.
        return true;
    }
    return QDialog::event(event);
}

void CChartOptions::RestorePosition()
{
    const CProfile* profile = AppProfile();
    if (!profile)
        return;
    // The default of -1 stands for no stored position and fails the test below, so the dialog
    // stays where the system places it.
    const int left = profile->GetProfileInt(kPositionSection, QStringLiteral("Left"), -1);
    const int top = profile->GetProfileInt(kPositionSection, QStringLiteral("Top"), -1);
    // A negative edge belongs to a monitor left of or above the first one.
    if (left >= 0 && top >= 0)
        move(left, top);
}

void CChartOptions::SavePosition()
{
    // Stores at most once, and nothing for a sheet that was not shown, whose geometry would mean
    // nothing.
    if (m_bPositionSaved || !m_bShown)
        return;
    m_bPositionSaved = true;
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    // The corner of the window with its frame is stored, because move places a window by that
    // corner too; using the inner area would shift the dialog by the frame's size at each opening.
    const QPoint at = frameGeometry().topLeft();
    profile->WriteProfileInt(kPositionSection, QStringLiteral("Left"), at.x());
    profile->WriteProfileInt(kPositionSection, QStringLiteral("Top"), at.y());
}
