/*
 * Shows the application's settings in a property grid and puts the edited ones into force. One
 * static table ties each grid row to a settings member: BuildGrid fills the rows from the working
 * copy m_work, OnPropertyChanged writes edits back into it, and Apply carries it into the app's
 * settings and the running parts. Cancel therefore drops just what was not yet applied. The slot
 * count and the password live outside m_work, in members of their own. The look of the dialog is
 * kept in the profile, loaded after the grid is built and saved once when the dialog ends.
 */
#include "app/MainProps.h"

#include "app/AppSettingsApply.h"
#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "controls/ControlSettings.h"
#include "controls/PropertyGrid.h"
#include "controls/WindowOpacity.h"
#include "controls/WindowPlacement.h"
#include "core/LogSettings.h"
#include "core/LogTrace.h"
#include "core/Separators.h"
#include "platform/Profile.h"
#include "resources/HelpTopics.h"
#include "resources/strings/StringTable.h"
#include "session/PasswordDigest.h"
#include "session/RequestSocket.h"
#include "session/WebResources.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kStateSection = QStringLiteral("Dialogs\\MainProps");
const QString kDefaultSection = QStringLiteral("Initialization_Default");

// Chooses both the grid item BuildGrid makes and the getter OnPropertyChanged reads it back with.
// Minutes and Percent are plain ints that differ from Int in their display format.
enum class Kind { Int, Minutes, Percent, Bool, Text, Password, File, Slots };

// An entry has at most one of the two member pointers. Minutes, Percent, Bool, Text and File are
// dereferenced without a null test, so such an entry must carry its pointer. An Int without one
// stands for the slot count in m_nMaxSlots.
struct ItemDef {
    int section;   // index into kSectionDefs
    int nameId;
    Kind kind;
    int AppSettings::*intValue;
    QString AppSettings::*textValue;
};

// The stateName is the profile key under which the section's open or closed state is kept, so
// renaming it loses the stored state. The default counts when the profile has no entry.
struct SectionDef {
    int titleId;
    const char* stateName;
    int expanded;   // default
};

// The position in this table is the section number used in kItems, and Apply tests for section 5
// by number. Inserting or moving a section means renumbering both.
constexpr SectionDef kSectionDefs[CMainProps::kSectionCount] = {
    {4303, "ExpandSlots", 1},   {4357, "ExpandMemory", 1},       {5010, "ExpandAppearance", 1},
    {4126, "ExpandOpacity", 0}, {2262, "ExpandLock", 0},         {2318, "ExpandEvents", 0},
    {2368, "ExpandUpdates", 0}, {2370, "ExpandCryptography", 0}, {4216, "ExpandHistory", 0},
};

using S = AppSettings;
// Rows are added to the grid in this order. Each nameId must be unique, since FindDef, m_items and
// m_itemNames use it as the key. A new entry is shown and edited without further code, but reaches
// the settings only if Apply copies it: an int in section 5 is picked up by the loop there,
// anything else needs its own lines.
const ItemDef kItems[] = {
    {0, 4093, Kind::Int, nullptr, nullptr},
    {0, 4304, Kind::Slots, nullptr, nullptr},
    {1, 4095, Kind::Bool, &S::useLFH, nullptr},
    {1, 4358, Kind::Minutes, &S::resourcesRefreshPeriod, nullptr},
    {2, 4241, Kind::Bool, &S::newOptionsStyle, nullptr},
    {2, 4245, Kind::Bool, &S::digitGrouping, nullptr},
    {2, 4244, Kind::Bool, &S::showSysDate, nullptr},
    {2, 4246, Kind::Bool, &S::mainScroll, nullptr},
    {2, 4442, Kind::Bool, &S::transparentSelection, nullptr},
    {3, 4310, Kind::Percent, &S::connStatsOpacity, nullptr},
    {3, 4311, Kind::Percent, &S::tableStatsOpacity, nullptr},
    {3, 4312, Kind::Percent, &S::fieldChooserOpacity, nullptr},
    {3, 4314, Kind::Percent, &S::eventViewerOpacity, nullptr},
    {3, 4316, Kind::Percent, &S::modalDialogsOpacity, nullptr},
    {4, 4278, Kind::Password, nullptr, nullptr},
    {4, 4280, Kind::Bool, &S::lockConnection, nullptr},
    {4, 4281, Kind::Bool, &S::lockExit, nullptr},
    {4, 4282, Kind::Bool, &S::lockView, nullptr},
    {4, 4283, Kind::Bool, &S::lockScreen, nullptr},
    {5, 4284, Kind::Bool, &S::enableClientLog, nullptr},
    {5, 4285, Kind::Text, nullptr, &S::logsDir},
    {5, 4286, Kind::Bool, &S::mainAllEvents2, nullptr},
    {5, 4299, Kind::Bool, &S::mainTrans, nullptr},
    {5, 4287, Kind::Bool, &S::mainSend, nullptr},
    {5, 4288, Kind::Bool, &S::mainReceive, nullptr},
    {5, -4216, Kind::Bool, &S::mainHistory, nullptr},   // "History", indented
    {5, 4289, Kind::Bool, &S::mainLock, nullptr},
    {5, 4290, Kind::Bool, &S::comAllEvents, nullptr},
    {5, 4298, Kind::Bool, &S::comCommon, nullptr},
    {5, 4291, Kind::Bool, &S::comAllFires, nullptr},
    {5, 4292, Kind::Bool, &S::comFirePing, nullptr},
    {5, 4293, Kind::Bool, &S::comFireAddRow, nullptr},
    {5, 4294, Kind::Bool, &S::comFireUpdateRow, nullptr},
    {5, 4295, Kind::Bool, &S::comFireOther, nullptr},
    {5, 4296, Kind::Bool, &S::comCreate, nullptr},
    {5, 4297, Kind::Bool, &S::comAdvise, nullptr},
    {5, 4300, Kind::Bool, &S::limitEventsSize, nullptr},
    {5, 4301, Kind::Int, &S::maxEventsSize, nullptr},
    {6, 2369, Kind::Bool, &S::autoCheckForUpdates, nullptr},
    {7, 2371, Kind::Bool, &S::signOrders, nullptr},
    {7, 2372, Kind::File, nullptr, &S::certificateFileName},
    {8, 2373, Kind::Text, nullptr, &S::historyServer},
};

// Null for an id the table lacks, such as the 0 that OnPropertyChanged gets for a grid item it
// does not know.
const ItemDef* FindDef(int nameId)
{
    for (const ItemDef& def : kItems)
        if (def.nameId == nameId)
            return &def;
    return nullptr;
}

// A negative id means the string of the positive id, indented by four spaces. So -4216 shows
// string 4216 as a sub-item, and still differs as a key from the 4216 that titles a section.
QString ItemName(int nameId)
{
    return nameId < 0 ? QStringLiteral("    ") + LoadResString(-nameId) : LoadResString(nameId);
}

// "Available Slots": the range of slot numbers; its button opens the slot
// collection editor that the connection windows provide.
class CAvailableSlotsItem : public ICustomItem {
public:
    explicit CAvailableSlotsItem(QWidget* owner) : m_pOwner(owner) {}
    virtual ~CAvailableSlotsItem() = default;
    PropertyEditMode GetEditMode() override { return PropertyEditMode::Dialog; }
    // Slots are numbered from zero with two digits: 32 slots give "00..31", 100 give "00..99", and
    // a count of 1 or 0 gives "00".
    static QString DisplayText(int count)
    {
        return count >= 2 ? QStringLiteral("00..%1").arg(count - 1, 2, 10, QLatin1Char('0')) : QStringLiteral("00");
    }
    // Reads the app's live slot count, not m_nMaxSlots, so a number typed into the row above shows
    // here only once it has been applied.
    void Draw(QPainter& dc, const QRect& rect, bool) override
    {
        const CVormlinkApp* app = CVormlinkApp::Instance();
        const QRect text = rect.adjusted(CPropertyGrid::TextMargin, 0, 0, 0);
        dc.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    DisplayText(app ? app->SlotCount() : 0));
    }
    // The editor is looked up by command id at each click. With no hook registered, or no app,
    // nothing opens.
    bool OnEditDialog() override
    {
        CVormlinkApp* app = CVormlinkApp::Instance();
        if (const CommandHook editor = FindCommandHook(39003); editor && app)
            editor(m_pOwner, app->CurrentSlot());
        return false;
    }

private:
    QWidget* m_pOwner;
};

// The deleter of m_pSlotsItem, which holds the item through its interface. The cast back to the
// concrete class is valid because BuildGrid stores no other type there.
void DeleteSlotsItem(ICustomItem* item)
{
    delete static_cast<CAvailableSlotsItem*>(item);
}

// A percent of the dialog's own: never below 50.
int OwnAlpha(int percent)
{
    // Integer arithmetic on a scale of 255: 80 gives 204, while 30 is first raised to 50 and gives
    // 127. The floor keeps this dialog visible even when the setting is 0.
    return std::max(percent, 50) * 255 / 100;
}

} // namespace

CMainProps::CMainProps(QWidget* parent) : CResizableDialog(parent), m_pSlotsItem(nullptr, DeleteSlotsItem)
{
    setObjectName(QStringLiteral("MainProps"));
    setWindowTitle(QStringLiteral("Main Properties"));
    m_pGrid = new CPropertyGrid(this);
    m_pGrid->setObjectName(QStringLiteral("ctl%1").arg(IDC_GRID));
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pApply = new QPushButton(QStringLiteral("Apply"), this);
    m_pOk->setObjectName(QStringLiteral("ctl%1").arg(IDOK));
    m_pCancel->setObjectName(QStringLiteral("ctl%1").arg(IDCANCEL));
    m_pApply->setObjectName(QStringLiteral("ctl%1").arg(IDC_APPLY));
    m_pOk->setDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &CMainProps::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &CMainProps::reject);
    connect(m_pApply, &QPushButton::clicked, this, &CMainProps::Apply);
    connect(m_pGrid, &CPropertyGrid::PropertyChanged, this, [this](int item, qint64) { OnPropertyChanged(item); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pApply);
    buttons->addWidget(m_pCancel);
    auto* v = new QVBoxLayout(this);
    v->addWidget(m_pGrid, 1);
    v->addLayout(buttons);
    resize(420, 520);
    // Must come last: it fills the grid and sets the state of the Apply button, so both have to
    // exist, and a restored placement has to override the default size set just above.
    OnInitDialog();
}

// Covers a dialog destroyed without passing through done(); after done() the saved flag makes this
// a no-op. The grid can still be read here, because Qt deletes child widgets later, in the base
// destructor.
CMainProps::~CMainProps()
{
    SaveState();
}

bool CMainProps::OnInitDialog()
{
    CResizableDialog::OnInitDialog();
    const CVormlinkApp* app = CVormlinkApp::Instance();
    ApplyOwnOpacity(app ? app->m_settings.modalDialogsOpacity : 100);
    m_pGrid->SetGutterColor(RefFromColor(QApplication::palette().color(QPalette::Window)));
    if (app) {
        // A full copy, so edits stay out of the live settings until Apply.
        m_work = app->m_settings;
        m_nMaxSlots = int(app->SlotCount());
    }
    // Brings each Bool to exactly 0 or 1, the form OnPropertyChanged writes too: a 5 in the
    // settings becomes 1. Other ints pass through unchanged.
    for (const ItemDef& def : kItems)
        if (def.intValue)
            m_work.*def.intValue = def.kind == Kind::Bool ? (m_work.*def.intValue != 0 ? 1 : 0) : m_work.*def.intValue;
    m_strPassword.clear();
    m_bPasswordChanged = 0;
    BuildGrid();
    m_pGrid->SetBoolTexts(LoadResString(4032), LoadResString(4031));
    m_pGrid->SetBoldModified(true);
    // Needs the section ids that BuildGrid has just handed out, so it cannot run before it.
    LoadState();
    SetModified(false);
    return true;
}

// Fills two maps, one from nameId to grid id for setting a row from code, the other back from grid
// id to nameId for finding the table entry when the grid reports a change.
void CMainProps::BuildGrid()
{
    m_pGrid->ResetContents();
    m_items.clear();
    m_itemNames.clear();
    for (int i = 0; i < kSectionCount; ++i)
        m_sections[size_t(i)] = m_pGrid->AddSection(LoadResString(kSectionDefs[i].titleId), !kSectionDefs[i].expanded);
    // m_pSlotsItem owns the object and the grid is handed the raw pointer, so the old one is
    // replaced only after ResetContents has run.
    m_pSlotsItem.reset(new CAvailableSlotsItem(this));
    for (const ItemDef& def : kItems) {
        const int section = m_sections[size_t(def.section)];
        const QString name = ItemName(def.nameId);
        int id = -1;
        switch (def.kind) {
        case Kind::Int:
            id = m_pGrid->AddIntItem(section, name, def.intValue ? m_work.*def.intValue : m_nMaxSlots);
            break;
        case Kind::Minutes:
            id = m_pGrid->AddIntItem(section, name, m_work.*def.intValue, QStringLiteral("%d min"));
            break;
        case Kind::Percent:
            id = m_pGrid->AddIntItem(section, name, m_work.*def.intValue, QStringLiteral("%d%%"));
            break;
        case Kind::Bool:
            id = m_pGrid->AddBoolItem(section, name, m_work.*def.intValue != 0);
            break;
        case Kind::Text:
            id = m_pGrid->AddStringItem(section, name, m_work.*def.textValue);
            break;
        case Kind::Password:
            // The row starts empty because the settings hold a hash of the password, from which
            // the text cannot be shown.
            id = m_pGrid->AddStringItem(section, name, QString(), true, false, -1, true);
            break;
        case Kind::File:
            id = m_pGrid->AddFileItem(section, name, m_work.*def.textValue,
                                      QStringLiteral("Security Certificate (*.cer)|*.cer|All Files (*.*)|*.*||"));
            break;
        case Kind::Slots:
            id = m_pGrid->AddCustomItem(section, name, m_pSlotsItem.get());
            break;
        }
        m_items.insert(def.nameId, id);
        m_itemNames.insert(id, def.nameId);
    }
}

void CMainProps::SetModified(bool modified)
{
    m_bModified = modified;
    m_pApply->setEnabled(modified);
}

void CMainProps::ApplyOwnOpacity(int percent)
{
    if (percent >= 100)
        setWindowOpacity(1.0);
    else
        setWindowOpacity(double(OwnAlpha(percent)) / 255.0);
}

// Moves one edited row into the working copy, then either applies at once or enables the Apply
// button. If a getter fails, the earlier working value stays.
void CMainProps::OnPropertyChanged(int itemId)
{
    const int nameId = m_itemNames.value(itemId, 0);
    const ItemDef* def = FindDef(nameId);
    if (!def)
        return;
    switch (def->kind) {
    case Kind::Int:
    case Kind::Minutes:
    case Kind::Percent: {
        int value = 0;
        if (m_pGrid->GetItemInt(itemId, value)) {
            if (def->intValue)
                m_work.*def->intValue = value;
            else
                m_nMaxSlots = value;
        }
        break;
    }
    case Kind::Bool: {
        bool value = false;
        if (m_pGrid->GetItemBool(itemId, value))
            m_work.*def->intValue = value ? 1 : 0;
        break;
    }
    case Kind::Text:
    case Kind::File: {
        QString text;
        if (m_pGrid->GetItemText(itemId, text))
            m_work.*def->textValue = text;
        break;
    }
    case Kind::Password:
        // The flag, not the text, tells Apply that there is a new password, so a field that was
        // emptied counts as a change as well.
        m_pGrid->GetItemText(itemId, m_strPassword);
        m_bPasswordChanged = 1;
        break;
    // Returns before the modified state is touched: this row has no value in the working copy.
    case Kind::Slots:
        return;
    }
    // Apply takes the whole working copy, not just this row. Values brought in by Load From
    // Default and still waiting go live with the first edit made under Auto Apply.
    if (m_bAutoApply) {
        Apply();
        SetModified(false);
    } else {
        SetModified(true);
    }
}

// Settings whose change has a visible or costly effect are compared first, so the effect runs only
// on a real change; the others are simply copied.
void CMainProps::Apply()
{
    CVormlinkApp* app = CVormlinkApp::Instance();
    if (!app)
        return;
    // Qt stacks override cursors, so this call needs exactly one restore at the end. A return
    // added in between would leave the hourglass on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    AppSettings& s = app->m_settings;
    CMainFrame* frame = app->MainFrame();

    // 1. The slot count.
    const int count = std::clamp(m_nMaxSlots, 1, 100);
    // The count was held to 1..100 above: a typed 0 counts as 1 and 250 as 100.
    if (count != app->SlotCount()) {
        // The selection moves first, onto a slot that will remain. Going from 32 slots to 8 with
        // slot 20 chosen selects min(20, 7) = 7.
        app->SetCurrentSlot(std::min(app->CurrentSlot(), count - 1));
        // Slots that go are closed first, in increasing order; SetMaxSlots
        // destroys them only after their workers have been stopped.
        for (int i = count; i < app->SlotCount(); ++i) {
            CRequestSocket* slot = app->GetSlot(i);
            // An entry may be null. A slot that reads as disconnected is still closed while it has
            // a worker.
            if (slot && (slot->Worker() || slot->GetState() != SS_DISCONNECTED))
                slot->CloseSession(0);
        }
        app->SetMaxSlots(count);
        // The selector and the connection rows show one entry per slot, so they are refilled after
        // the count has changed. The frame may be null here and in the steps below.
        if (frame) {
            frame->FillSlotCombo();
            if (IConnectionRows* rows = frame->ConnectionRows())
                rows->RebuildAllRows();
        }
    }
    // Takes back the count the app really has and shows it, so a number outside the range does not
    // stay in the row.
    m_nMaxSlots = int(app->SlotCount());
    if (const int item = ItemOf(4093); item >= 0)
        m_pGrid->SetItemInt(item, m_nMaxSlots);
    // 2, 3.
    if (m_work.useLFH != s.useLFH) {
        s.useLFH = m_work.useLFH;
        if (MainTrans() || MainAllEvents2())
            LogTrace(QStringLiteral("*: Heap mode %1: the system allocator keeps its own heaps.").arg(s.useLFH));
    }
    s.resourcesRefreshPeriod = m_work.resourcesRefreshPeriod;
    // The period is held twice, in the settings and in this global, and the two must be written
    // together.
    g_nResourcesRefreshPeriod = s.resourcesRefreshPeriod;
    s.newOptionsStyle = m_work.newOptionsStyle;
    // 4 to 7.
    if (m_work.digitGrouping != s.digitGrouping) {
        s.digitGrouping = m_work.digitGrouping;
        // The new grouping must be in force before the views redraw, or they would paint the old
        // format. The selection style below follows the same order.
        SetDigitGrouping(s.digitGrouping);
        if (frame)
            frame->RedrawAllViews();
    }
    if (m_work.showSysDate != s.showSysDate) {
        s.showSysDate = m_work.showSysDate;
        if (frame)
            frame->UpdateDatePanes();
    }
    s.mainScroll = m_work.mainScroll;
    if (m_work.transparentSelection != s.transparentSelection) {
        s.transparentSelection = m_work.transparentSelection;
        SetTransparentSelection(s.transparentSelection != 0);
        if (frame)
            frame->RedrawAllViews();
    }
    // 8. Opacities, each applied to its window at once.
    struct Opacity {
        int AppSettings::*value;
        ToolWindow window;
    };
    const Opacity opacities[] = {{&AppSettings::connStatsOpacity, ToolWindow::ConnectionManager},
                                 {&AppSettings::tableStatsOpacity, ToolWindow::TableStats},
                                 {&AppSettings::fieldChooserOpacity, ToolWindow::FieldChooser},
                                 {&AppSettings::eventViewerOpacity, ToolWindow::EventViewer}};
    for (const Opacity& o : opacities) {
        // Clamped before the comparison, so 150 against a current 100 counts as no change. The
        // value is stored even when there is no frame to show it on.
        const int value = std::clamp(m_work.*o.value, 0, 100);
        if (value == s.*o.value)
            continue;
        s.*o.value = value;
        if (frame)
            SetWindowOpacity(frame->ToolWindowOf(o.window), value);
    }
    if (const int modal = std::clamp(m_work.modalDialogsOpacity, 0, 100); modal != s.modalDialogsOpacity) {
        s.modalDialogsOpacity = modal;
        SetModalDialogsOpacity(modal);
        // This dialog is already open, so it takes the new opacity itself, with its own floor of
        // 50 percent.
        ApplyOwnOpacity(modal);
    }
    // 9, 10. The lock.
    if (m_bPasswordChanged) {
        // Only the hash goes into the settings. Clearing the flag keeps a later Apply from hashing
        // the same text again.
        HashStringHex(m_strPassword, s.password);
        m_bPasswordChanged = 0;
    }
    s.lockConnection = m_work.lockConnection;
    s.lockExit = m_work.lockExit;
    s.lockView = m_work.lockView;
    s.lockScreen = m_work.lockScreen;
    SetLockScreenOption(s.lockScreen != 0);
    // 11, 12. The client log.
    if (m_work.enableClientLog != s.enableClientLog) {
        s.enableClientLog = m_work.enableClientLog;
        SetEnableClientLog(s.enableClientLog);
        ClientLog.SetEnabled(s.enableClientLog);
    }
    if (m_work.logsDir != s.logsDir) {
        s.logsDir = m_work.logsDir;
        // The folder is set before the log is opened, so that the opening finds the new one.
        SetLogsDir(s.logsDir);
        OpenClientLog(false);
    }
    // 13. The event switches.
    for (const ItemDef& def : kItems)
        if (def.section == 5 && def.intValue && def.intValue != &AppSettings::enableClientLog)
            s.*def.intValue = m_work.*def.intValue;
    // The loop above only copies the ints of section 5, the size limit among them; this call puts
    // them into force together. The log switch is left out of the loop because it was handled
    // above with its own change test, and the folder because it is text.
    ApplyEventSwitches(s);
    // 14, 15.
    s.autoCheckForUpdates = m_work.autoCheckForUpdates;
    // A change of either value hands over both, and the setup runs once, after the two are in
    // place.
    if (m_work.signOrders != s.signOrders || m_work.certificateFileName != s.certificateFileName) {
        s.signOrders = m_work.signOrders;
        s.certificateFileName = m_work.certificateFileName;
        app->m_signing.m_bSignOrders = s.signOrders;
        app->m_signing.m_strCertificateFile = s.certificateFileName;
        app->m_signing.SetupOrderSigning();
    }
    // 16.
    {
        // The string is written under the history lock, so code on another thread must hold the
        // same lock to read it. The block releases it before the grid work below.
        std::lock_guard guard(HistoryLock());
        s.historyServer = m_work.historyServer;
    }
    // 17.
    m_pGrid->AcceptChanges();
    // The repaint also refreshes the Available Slots row, whose text comes from the app and not
    // from a stored grid value.
    m_pGrid->viewport()->update();
    SetModified(false);
    QApplication::restoreOverrideCursor();
}

void CMainProps::accept()
{
    Apply();
    CResizableDialog::accept();
}

// In Qt both OK and Cancel end here, so the look of the dialog is saved either way, and before the
// base hides the window.
void CMainProps::done(int result)
{
    SaveState();
    CResizableDialog::done(result);
}

// Builds a new menu on each call, with the check marks taken from the present state; the caller
// deletes it. An id of 0 in the table stands for a separator.
QMenu* CMainProps::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PropertyGrid"));
    const struct {
        int id;
        const char* text;
    } items[] = {{ID_LOAD_DEFAULT, "Load From Default"}, {ID_SAVE_DEFAULT, "Save As Default"}, {0, nullptr},
                 {ID_EXPAND_ALL, "Expand All"},           {ID_COLLAPSE_ALL, "Collapse All"},    {0, nullptr},
                 {ID_CATEGORIZED, "Categorized"},         {ID_ALPHABETICAL, "Alphabetical"},    {ID_UNSORTED, "Unsorted"},
                 {0, nullptr},                            {ID_AUTO_APPLY, "Auto Apply"}};
    auto* modes = new QActionGroup(menu);
    for (const auto& item : items) {
        if (!item.id) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromLatin1(item.text));
        action->setData(item.id);
        const int id = item.id;
        // The three mode ids must stay consecutive and in this order: the distance from
        // ID_CATEGORIZED is the grid's display mode, 0 to 2. OnCommand subtracts the same way.
        if (id >= ID_CATEGORIZED && id <= ID_UNSORTED) {
            action->setCheckable(true);
            action->setChecked(m_pGrid->GetDisplayMode() == id - ID_CATEGORIZED);
            modes->addAction(action);
        } else if (id == ID_AUTO_APPLY) {
            action->setCheckable(true);
            action->setChecked(m_bAutoApply != 0);
        }
        // The id is captured by value, since the local table is gone by the time an action is
        // triggered.
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    return menu;
}

void CMainProps::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = BuildContextMenu();
    // Blocks until the menu closes. The chosen command has already run through its triggered
    // signal, so the menu can be deleted right after.
    menu->exec(event->globalPos());
    delete menu;
}

void CMainProps::OnCommand(int id)
{
    CProfile* p = AppProfile();
    switch (id) {
    // The stored default covers four values; the rest of the working copy stays as it is. Missing
    // entries fall back to 32 slots, 30 minutes and both switches on.
    case ID_LOAD_DEFAULT: {
        if (!p)
            return;
        // Into the working values and the grid only: nothing is applied
        // before Apply or OK, Auto Apply or not.
        m_nMaxSlots = p->GetProfileInt(kDefaultSection, QStringLiteral("MaxSlots"), 32);
        m_work.useLFH = p->GetProfileInt(kDefaultSection, QStringLiteral("UseLFH"), 1) ? 1 : 0;
        m_work.resourcesRefreshPeriod = p->GetProfileInt(kDefaultSection, QStringLiteral("ResourcesRefreshPeriod"), 30);
        m_work.newOptionsStyle = p->GetProfileInt(kDefaultSection, QStringLiteral("NewOptionsStyle"), 1) ? 1 : 0;
        // The grid does not follow the working values by itself, so each one has to be set in its
        // row too.
        m_pGrid->SetItemInt(ItemOf(4093), m_nMaxSlots);
        m_pGrid->SetItemBool(ItemOf(4095), m_work.useLFH != 0);
        m_pGrid->SetItemInt(ItemOf(4358), m_work.resourcesRefreshPeriod);
        m_pGrid->SetItemBool(ItemOf(4241), m_work.newOptionsStyle != 0);
        SetModified(true);
        break;
    }
    // Saves the working values as they stand, including edits not yet applied.
    case ID_SAVE_DEFAULT:
        if (!p)
            return;
        p->WriteProfileInt(kDefaultSection, QStringLiteral("MaxSlots"), m_nMaxSlots);
        p->WriteProfileInt(kDefaultSection, QStringLiteral("UseLFH"), m_work.useLFH);
        p->WriteProfileInt(kDefaultSection, QStringLiteral("ResourcesRefreshPeriod"), m_work.resourcesRefreshPeriod);
        p->WriteProfileInt(kDefaultSection, QStringLiteral("NewOptionsStyle"), m_work.newOptionsStyle);
        p->Flush();
        break;
    case ID_EXPAND_ALL:
        m_pGrid->ExpandAll(true);
        break;
    case ID_COLLAPSE_ALL:
        m_pGrid->ExpandAll(false);
        break;
    case ID_CATEGORIZED:
    case ID_ALPHABETICAL:
    case ID_UNSORTED:
        m_pGrid->SetDisplayMode(id - ID_CATEGORIZED);
        break;
    case ID_AUTO_APPLY:
        // Switching it on applies nothing by itself: edits already waiting go out with the next
        // change, or with Apply or OK.
        m_bAutoApply = !m_bAutoApply;
        break;
    default:
        break;
    }
}

void CMainProps::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        if (CVormlinkApp* app = CVormlinkApp::Instance())
            app->ShowHelpTopic(HelpPage(HelpFor::MainProperties));
        return;
    }
    CResizableDialog::keyPressEvent(event);
}

// Writes once per dialog, though both done() and the destructor call it. Without a profile the
// flag stays unset and nothing is written.
void CMainProps::SaveState()
{
    CProfile* p = AppProfile();
    if (!p || m_bStateSaved)
        return;
    m_bStateSaved = true;
    p->WriteProfileInt(kStateSection, QStringLiteral("GutterWidth"), m_pGrid->GetGutterWidth());
    p->WriteProfileInt(kStateSection, QStringLiteral("DisplayMode"), m_pGrid->GetDisplayMode());
    for (int i = 0; i < kSectionCount; ++i)
        p->WriteProfileInt(kStateSection, QString::fromLatin1(kSectionDefs[i].stateName),
                           m_pGrid->IsSectionCollapsed(m_sections[size_t(i)]) ? 0 : 1);
    p->WriteProfileInt(kStateSection, QStringLiteral("AutoApply"), m_bAutoApply);
    SaveWindowPlacement(kStateSection, this);
    p->Flush();
}

void CMainProps::LoadState()
{
    const CProfile* p = AppProfile();
    if (!p)
        return;
    RestoreWindowPlacement(kStateSection, this);
    // The width is set only when one was stored; otherwise the grid keeps its own.
    if (p->HasEntry(kStateSection, QStringLiteral("GutterWidth")))
        m_pGrid->SetGutterWidth(p->GetProfileInt(kStateSection, QStringLiteral("GutterWidth"), 0));
    // A stored mode outside the three known ones is pulled to the nearest: 7 becomes 2 and -1
    // becomes 0.
    m_pGrid->SetDisplayMode(std::clamp(p->GetProfileInt(kStateSection, QStringLiteral("DisplayMode"), 0), 0, 2));
    for (int i = 0; i < kSectionCount; ++i)
        m_pGrid->ExpandSection(m_sections[size_t(i)],
                               p->GetProfileInt(kStateSection, QString::fromLatin1(kSectionDefs[i].stateName),
                                                kSectionDefs[i].expanded) != 0);
    m_bAutoApply = p->GetProfileInt(kStateSection, QStringLiteral("AutoApply"), 0) ? 1 : 0;
}

// --- Opening ---------------------------------------------------------------------------------------

bool CVormlinkApp::RunMainProperties(QWidget* parent)
{
    // While the app is locked the dialog does not open, and the caller gets the same answer as for
    // Cancel.
    if (IsLocked())
        return false;
    CMainProps dialog(parent ? parent : MainFrame());
    // True means closed with OK. After Apply and then Cancel the answer is false although settings
    // have changed.
    return dialog.exec() == QDialog::Accepted;
}
