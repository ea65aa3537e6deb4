/*
 * Runs the modal options sheet and the behaviour its pages share. RunOptionsSheet builds a
 * COptions on the stack, which creates all pages up front but fills a page only when its tab is
 * first activated. From then on the page takes part in ApplyPages, which both OK and Apply go
 * through. Pages report changes through SetModified, and the sheet derives the state of its Apply
 * button from the flags of all pages.
 */
#include "app/Options.h"

#include "app/MainFrame.h"
#include "app/OptionsPageFilters.h"
#include "app/OptionsPageTables.h"
#include "app/OptionsPages.h"
#include "app/OptionsPageMetastock.h"
#include "app/TerminalLock.h"
#include "app/VormlinkApp.h"
#include "controls/ControlSettings.h"
#include "core/ScaledDecimal.h"
#include "resources/strings/StringTable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// --- Pages --------------------------------------------------------------------------------

COptionsPage::COptionsPage(int slot, QWidget* parent) : QWidget(parent), m_nSlot(slot) {}

COptionsPage::~COptionsPage() = default;

void COptionsPage::OnSetActive()
{
    if (CVormlinkApp* app = CVormlinkApp::Instance())
        app->m_settings.optionsPage = PageIndex();
}

// A page has no sheet until the COptions constructor calls SetSheet, so a change reported in the
// page's own constructor only sets the flag.
void COptionsPage::SetModified(bool modified)
{
    m_bModified = modified;
    if (m_pSheet)
        m_pSheet->UpdateApply();
}

void COptionsPage::FillSlotSelector(QComboBox* combo)
{
    // Blocked so that clearing and refilling the list does not reach listeners as a change. With 4
    // slots and page slot 2 the items run from "00" to "03" and index 2 is selected; a page slot
    // outside the range leaves -1, which selects nothing.
    const QSignalBlocker quiet(combo);
    combo->clear();
    const CVormlinkApp* app = CVormlinkApp::Instance();
    const int count = app ? app->SlotCount() : 0;
    int selected = -1;
    for (int i = 0; i < count; ++i) {
        combo->addItem(FormatUInt02(uint32_t(i)), i);
        if (i == m_nSlot)
            selected = combo->count() - 1;
    }
    combo->setCurrentIndex(selected);
}

void COptionsPage::WatchSlotSelector(QComboBox* combo, std::function<void()> load)
{
    // The activated signal comes only from the user's choice, so the setCurrentIndex in
    // FillSlotSelector does not trigger a load. m_nSlot changes before load runs because
    // SlotSession finds the session by it.
    connect(combo, &QComboBox::activated, this, [this, combo, load = std::move(load)](int index) {
        const int slot = combo->itemData(index).toInt();
        const CVormlinkApp* app = CVormlinkApp::Instance();
        if (app && app->GetSlot(slot) && slot != m_nSlot) {
            m_nSlot = slot;
            load();
        }
    });
}

CRequestSocket* COptionsPage::SlotSession() const
{
    CVormlinkApp* app = CVormlinkApp::Instance();
    return app ? app->GetSlot(m_nSlot) : nullptr;
}

// --- Sheet -------------------------------------------------------------------------------------

namespace {

// The pages' help topics are the pages' own (COptionsPage::HelpTopic).
struct PageInfo {
    const char* tab;
    int templateId;
};
// Used in step with m_pages: entry i gives the tab text and object name of page i, so the two
// lists have to be reordered together.
constexpr PageInfo kPages[COptions::kPageCount] = {
    {"Connection", 193}, {"Monitor", 194}, {"Tables", 195}, {"Orders", 257},
    {"Export", 215},     {"Lock", 226},    {"Events", 273},
};

QString ButtonText(int id, const char* fallback)
{
    const QString text = LoadResString(id);
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

} // namespace

// The first page is clamped to 0 to 6, so 9 opens the last page and -1 the first.
COptions::COptions(int slot, int captionId, QWidget* parent, int firstPage)
    : QDialog(parent), m_nSlot(slot), m_nFirstPage(std::clamp(firstPage, 0, kPageCount - 1))
{
    setObjectName(QStringLiteral("OptionsSheet"));
    setWindowTitle(LoadResString(captionId));
    m_pConnection = new COptionsPage1(slot);
    m_pMonitor = new COptionsPage2(slot);
    m_pSecurity = new COptionsPageSecurity(slot);
    m_pEvents = new COptionsPageEvents(slot);
    m_pages = {m_pConnection,
               m_pMonitor,
               m_pTables = new COptionsPageTables(slot),
               m_pFilters = new COptionsPageFilters(slot),
               new COptionsPageMetastock(slot),
               m_pSecurity,
               m_pEvents};

    m_pTabs = new QTabWidget(this);
    m_pTabs->setObjectName(QStringLiteral("ctl%1").arg(IDC_TABS));
    for (int i = 0; i < kPageCount; ++i) {
        m_pages[size_t(i)]->SetSheet(this);
        m_pages[size_t(i)]->setObjectName(QStringLiteral("page%1").arg(kPages[i].templateId));
        m_pTabs->addTab(m_pages[size_t(i)], QString::fromLatin1(kPages[i].tab));
    }

    m_pOk = new QPushButton(ButtonText(1000, "OK"), this);
    m_pCancel = new QPushButton(ButtonText(1001, "Cancel"), this);
    m_pApply = new QPushButton(ButtonText(1002, "Apply"), this);
    m_pHelp = new QPushButton(ButtonText(1003, "Help"), this);
    m_pOk->setObjectName(QStringLiteral("ctl%1").arg(IDOK));
    m_pCancel->setObjectName(QStringLiteral("ctl%1").arg(IDCANCEL));
    m_pApply->setObjectName(QStringLiteral("ctl%1").arg(ID_APPLY_NOW));
    m_pHelp->setObjectName(QStringLiteral("ctl%1").arg(IDHELP));
    m_pOk->setDefault(true);
    m_pApply->setEnabled(false);
    connect(m_pOk, &QPushButton::clicked, this, &COptions::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &COptions::reject);
    connect(m_pApply, &QPushButton::clicked, this, [this] {
        if (ApplyPages())
            UpdateApply();
    });
    connect(m_pHelp, &QPushButton::clicked, this, &COptions::OnHelp);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {m_pOk, m_pCancel, m_pApply, m_pHelp})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs, 1);
    layout->addLayout(buttons);

    ApplyModalDialogOpacity(this);
    FollowTabs(this);
}

COptions::~COptions()
{
    // The sheet's slot becomes current whether it ended with OK or Cancel.
    if (CVormlinkApp* app = CVormlinkApp::Instance()) {
        // This is the slot the sheet was opened with; a slot chosen in a page's selector changes
        // only that page's own m_nSlot.
        app->SetCurrentSlot(m_nSlot);
        if (CMainFrame* frame = app->MainFrame())
            frame->RefillSlotCombo();
    }
}

COptionsPage* COptions::Page(int index) const
{
    return index >= 0 && index < kPageCount ? m_pages[size_t(index)] : nullptr;
}

int COptions::ActiveIndex() const
{
    return m_pTabs->currentIndex();
}

COptionsPage* COptions::ActivePage() const
{
    return Page(ActiveIndex());
}

// The first activation marks the page as created and fills its controls; later ones only call
// OnSetActive, so switching tabs does not overwrite unapplied edits.
void COptions::Activate(int index)
{
    COptionsPage* page = Page(index);
    if (!page)
        return;
    if (!page->IsCreated()) {
        page->MarkCreated();
        page->OnInitDialog();
    }
    page->OnSetActive();
}

void COptions::showEvent(QShowEvent* event)
{
    if (ShowFirstPage(m_nFirstPage))
        adjustSize();
    QDialog::showEvent(event);
}

int COptions::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// A refusal does not stop the loop. If pages 0 and 2 were shown and page 2 refuses, page 0 is
// still applied and unmarked, page 2 keeps its modified flag and the result is false. Pages never
// activated are skipped, since their OnInitDialog has not run.
bool COptions::ApplyPages()
{
    bool ok = true;
    for (COptionsPage* page : m_pages) {
        if (!page->IsCreated())
            continue;
        if (page->OnOK())
            page->SetModified(false);
        else
            ok = false;
    }
    return ok;
}

// Recomputed from all pages, so unmarking one leaves Apply enabled while another is still
// modified.
void COptions::UpdateApply()
{
    bool modified = false;
    for (COptionsPage* page : m_pages)
        modified = modified || (page && page->IsModified());
    m_pApply->setEnabled(modified);
}

void COptions::accept()
{
    // Pages that accepted have already applied their values when another refuses, and a later
    // Cancel does not take them back.
    if (!ApplyPages())
        return;
    QDialog::accept();
}

void COptions::OnHelp()
{
    if (COptionsPage* page = ActivePage())
        if (CVormlinkApp* app = CVormlinkApp::Instance())
            app->ShowHelpTopic(page->HelpTopic());
}

void COptions::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        OnHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- Opening -----------------------------------------------------------------------------------

bool CVormlinkApp::RunOptionsSheet(QWidget* parent, int slot, int firstPage, const QString& table)
{
    // False stands for a locked application, a slot without a session and a cancelled sheet alike.
    if (IsLocked() || !GetSlot(slot))
        return false;
    COptions sheet(slot, 2008, parent ? parent : MainFrame(), firstPage);
    if (!table.isEmpty())
        sheet.TablesPage().SetTableToSelect(table);
    // Points at a local object, so it is cleared as soon as the modal loop ends. The sheet's
    // destructor, which switches the current slot, runs after that, on return.
    m_pOptionsWindow = &sheet;
    const int result = sheet.DoModal();
    m_pOptionsWindow = nullptr;
    return result == COptions::IDOK;
}
