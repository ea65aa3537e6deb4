// Start-up, shutdown and the slot array of the terminal.
#include "app/VormlinkApp.h"

#include "app/AppMessageBox.h"
#include "app/AppSettingsApply.h"
#include "app/AutomationBridge.h"
#include "app/AutomationServerHost.h"
#include "app/Beeper.h"
#include "app/ChartCommands.h"
#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/ShellMessages.h"
#include "automation/ComEventSwitches.h"
#include "automation/Transactions.h"
#include "controls/ControlSettings.h"
#include "controls/LoopGuard.h"
#include "core/EventList.h"
#include "core/LogSettings.h"
#include "core/LogTrace.h"
#include "core/Separators.h"
#include "core/SystemInfo.h"
#include "core/Version.h"
#include "platform/Profile.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "session/SessionTrace.h"
#include "session/WebResources.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <clocale>
#include <mutex>
#include <new>

namespace {

// The one application object, set by the constructor and cleared at the end of the destructor;
// Instance returns null outside that span.
CVormlinkApp* g_app = nullptr;

// Guards both the list of start-up hooks and the update hook.
std::mutex g_hookLock;
// The list is a local static, built on first use, so a static initialiser in another source file
// can register a hook whatever order the files are initialised in.
std::vector<std::function<void()>>& StartupHooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
std::function<void()>& UpdateInstallHook()
{
    static std::function<void()> hook;
    return hook;
}

// The resource library: a string file beside the program whose first line
// names the program version it was made for ("FILEVERSION<TAB>2.0.150.427").
const QString kResourceLibrary = QStringLiteral("vml40api_rus.res");

// Build and revision are padded to three digits, so build 7 reads "007". LoadResourceLibrary
// compares this text exactly with the library's version line, so a change of format here makes it
// reject existing libraries.
QString ProgramVersionText()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(VersionMajor)
        .arg(VersionMinor)
        .arg(VersionBuild, 3, 10, QLatin1Char('0'))
        .arg(VersionRevision, 3, 10, QLatin1Char('0'));
}

// Writes only when one of the two trace switches is on. Start-up gives them their configured
// values in ApplySettingsToLayers; earlier calls depend on what the switches hold by then.
void Trace(const QString& text)
{
    if (MainTrans() || MainAllEvents2())
        LogTrace(QStringLiteral("*: ") + text);
}

// Command-line switches, "-Name" or "/Name", without regard to case.
bool HasSwitch(const QStringList& arguments, std::initializer_list<const char*> names)
{
    // The whole name is compared, so "-Unregister" does not count as "Register". Arguments without
    // a leading dash or slash, or shorter than two characters, are skipped.
    for (const QString& argument : arguments) {
        if (argument.size() < 2 || (argument[0] != QLatin1Char('-') && argument[0] != QLatin1Char('/')))
            continue;
        // "--name" as well as "-name" and "/name".
        const QString name = argument.startsWith(QLatin1String("--")) ? argument.mid(2) : argument.mid(1);
        for (const char* candidate : names)
            if (name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

} // namespace

// Start-up copies the list once, near its end; a hook registered after that copy is not run.
void RegisterStartupHook(std::function<void()> hook)
{
    std::lock_guard guard(g_hookLock);
    StartupHooks().push_back(std::move(hook));
}

// There is one update hook: a later call replaces the earlier one, and an empty function removes
// it.
void SetUpdateInstallHook(std::function<void()> hook)
{
    std::lock_guard guard(g_hookLock);
    UpdateInstallHook() = std::move(hook);
}

CVormlinkApp* CVormlinkApp::Instance()
{
    return g_app;
}

CVormlinkApp::CVormlinkApp(AppStartOptions options)
    : m_options(std::move(options))
{
    // Set first, so that code called during the rest of the construction already finds the object
    // through Instance.
    g_app = this;
    m_strProgramName = m_options.programName;
    // An empty name from the options falls back to the program file's name without its last
    // extension, then to a fixed name. The name must not stay empty: the profile folder and the
    // help file are named after it.
    if (m_strProgramName.isEmpty())
        m_strProgramName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (m_strProgramName.isEmpty())
        m_strProgramName = QStringLiteral("vormlink");
}

CVormlinkApp::~CVormlinkApp()
{
    // Workers first, while the host they post to still exists; then the
    // seams that point into this object; the frame last.
    m_automationServer.reset();
    // Automation transactions still on the pool use the slots: let them end.
    WaitForAutomationTransactions(5000);
    // The windows before the slots they read (ExitInstance ended them
    // already when it ran).
    if (m_pMainFrame)
        m_pMainFrame->EndWindows();
    m_retiredSlots.clear();
    // Slots end in reverse order of their creation, after the retired ones and after the windows
    // that read them.
    for (auto it = m_slots.rbegin(); it != m_slots.rend(); ++it)
        it->reset();
    // Here and below, a global pointer is cleared only while it still refers to this object's
    // part, so one that was set to something else meanwhile stays in place.
    if (GetSlotArray() == this)
        SetSlotArray(nullptr);
    if (m_pMainFrame && GetSessionHost() == m_pMainFrame.get())
        SetSessionHost(nullptr);
    if (m_automation && GetAutomationHost() == m_automation.get())
        SetAutomationHost(nullptr);
    if (m_pBeeper && DefaultBeeper() == m_pBeeper.get())
        SetDefaultBeeper(nullptr);
    m_pBeeper.reset();
    // These hooks are lambdas that captured this object in ApplySettingsToLayers. They are emptied
    // so that no later dialog or window calls into a destroyed application.
    SetSlotDialogHooks({}, {});
    SetSlotWindowHooks({}, {});
    loopguard::SetEndedWindowNotice({});
    if (GetOrderSigning() == &m_signing)
        SetOrderSigning(nullptr);
    m_pMainFrame.reset();
    if (m_profile && AppProfile() == m_profile.get())
        SetAppProfile(nullptr);
    if (g_app == this)
        g_app = nullptr;
}

// The program name picks the folder and the title string picks the file: a program named "abc"
// keeps its settings in a folder "abc 2.0". InitInstanceSteps uses this path only when the options
// give none.
QString CVormlinkApp::DefaultProfilePath() const
{
    // Copies of the program under other file names keep separate settings.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config");
    return dir + QStringLiteral("/Brenvik Software/") + m_strProgramName + QStringLiteral(" 2.0/")
           + LoadResString(57344) + QStringLiteral(".ini");
}

QString CVormlinkApp::AppTitle() const
{
    return LoadResString(57344);
}

// Runs the start-up steps and turns running out of memory into a message and a failed start. Other
// exceptions pass through to the caller.
bool CVormlinkApp::InitInstance()
{
    try {
        return InitInstanceSteps();
    } catch (const std::bad_alloc& e) {
        ShowAppBox(nullptr, {AppTitle(), QString::fromLatin1(e.what()).left(255), BoxButtons::Ok, HostIcon::Error});
        return false;
    }
}

// Runs the start-up steps in an order they depend on: the profile before the settings, the
// settings before the slots, the slots before the frame and automation. A false result ends the
// start with m_bInitialized still false, so ExitInstance does not write half-read settings back.
bool CVormlinkApp::InitInstanceSteps()
{
    // 1. The character-type locale of the C library: the user's.
    if (const char* name = std::setlocale(LC_CTYPE, ""))
        m_strLocaleName = QString::fromLatin1(name);

    // 2, 4, 5: sockets, COM and the rich-edit library need no start here.
    Trace(QStringLiteral("Sockets, COM and the rich-edit control need no start-up on this system."));
    // 3. The help file beside the program.
    m_strHelpPath = QCoreApplication::applicationDirPath() + QLatin1Char('/') + m_strProgramName + QStringLiteral(".chm");

    // 6. The profile, named after the program file.
    m_profile = std::make_unique<CProfile>(m_options.profilePath.isEmpty() ? DefaultProfilePath()
                                                                            : m_options.profilePath);
    // Published before the first settings are read, so code that asks for the application's
    // profile gets this one.
    SetAppProfile(m_profile.get());
    CProfile& profile = *m_profile;

    // 7. Appearance; the colours of the palette for what draws without widgets.
    SetSystemColours(SystemColoursFromPalette(QGuiApplication::palette()));
    ReadAppearance(profile, m_settings);
    SetTransparentSelection(m_settings.transparentSelection != 0);
    SetModalDialogsOpacity(m_settings.modalDialogsOpacity);

    // 8. Language: string 1009 is "(rus)" only in a Russian table.
    m_strLanguageMark = LoadResString(1009).trimmed();
    const QString defaultLanguage = m_strLanguageMark == QLatin1String("(rus)") ? QStringLiteral("RUS")
                                                                               : QStringLiteral("ENU");
    // The default, taken from the language of the built-in strings, counts only when the profile
    // has no Language entry.
    m_settings.language = profile.GetProfileString(QStringLiteral("Initialization"), QStringLiteral("Language"),
                                                   defaultLanguage);

    // 9. The resource library.
    if (!LoadResourceLibrary())
        return false;

    // 11. Separators.
    ReadLocaleSeparators();

    // 12, 13. Slots, current slot, workspaces.
    ReadSlotCounts(profile, m_settings);
    m_nSpaceCount = kWorkspaceCount;
    CreateSlots(m_settings.maxSlots);
    m_nCurrentSlot = m_settings.currentSlot;

    // 15. The command line.
    const QStringList& args = m_options.arguments;
    // Found out before the slots are prepared and the server is started, as both depend on how the
    // program was launched.
    m_bAutomationStart = HasSwitch(args, {"Embedding", "Automation"});
    const bool unregister = HasSwitch(args, {"Unregister", "Unregserver"});
    const bool registerServer = HasSwitch(args, {"Register", "Regserver"});
    // A run with one of these switches only changes the registration: it returns false whether
    // that worked or not, before a window is made. If both are given, unregistering wins.
    if (unregister || registerServer) {
        // The bus finds the server by its activation file.
        QString error;
        const bool done = unregister ? CAutomationServerHost::Unregister(&error)
                                     : CAutomationServerHost::Register(QCoreApplication::applicationFilePath(), &error);
        if (done)
            LogTrace(unregister ? QStringLiteral("*: Automation server unregistered.")
                                : QStringLiteral("*: Automation server registered."));
        else
            LogTrace(QStringLiteral("*: **Error** %1 %2: %3")
                         .arg(unregister ? QStringLiteral("Unregistering") : QStringLiteral("Registering"),
                              CAutomationServerHost::ServiceFilePath(), error));
        return false;
    }

    // 16. The main frame, with the commands its menus carry.
    AddTableCommands();
    AddOtherCommands();
    m_pMainFrame = std::make_unique<CMainFrame>(*this);
    if (!m_pMainFrame->Create())
        return false;
    AddShellCommands();
    // The frame becomes the session host only after Create has succeeded; sessions start to
    // connect much later, in step 28.
    SetSessionHost(m_pMainFrame.get());
    SetSlotArray(this);
    m_pBeeper = std::make_unique<CToneBeeper>(DefaultAudioOutput());
    SetDefaultBeeper(m_pBeeper.get());

    // 17, 18. Automation: the objects reach the slots and the main window
    // through the bridge; the slots of an automation start open without the
    // connect dialog.
    m_automation = std::make_unique<CAutomationBridge>(*this);
    SetAutomationHost(m_automation.get());
    // The flag has to be on each slot before the server starts, because a client may reach the
    // slots from then on.
    if (m_bAutomationStart) {
        for (int i = 0; i < SlotCount(); ++i)
            m_slots[size_t(i)]->m_bAutomationConnect = 1;
    }
    m_automationServer = std::make_unique<CAutomationServerHost>();
    if (!m_automationServer->Start(m_bAutomationStart))
        return false;

    // 20. Window placement.
    const int showCommand = m_pMainFrame->ApplyStartPlacement(m_options.screen);

    // 21. The other application values, "Security" and "Events".
    ReadAppValues(profile, m_settings);
    SetDigitGrouping(m_settings.digitGrouping);
    m_pMainFrame->UpdateDatePanes();
    ReadSecurity(profile, m_settings);
    ReadEvents(profile, m_settings);

    // 23. Texts.
    ComputeProductTitle();
    m_strOsText = GetOsDescription();
    m_strCpuText = GetCpuDescription();
    m_strMemoryText = GetMemoryText();
    // Needs the values read in step 21 and must come before OpenClientLog, since it hands over the
    // log folder and the switch that enables the client log.
    ApplySettingsToLayers();
    m_pMainFrame->UpdateFrameTitle(nullptr);

    // 24. The client log.
    OpenClientLog(true);
    if (!m_strLocaleName.isEmpty())
        Trace(QStringLiteral("The main thread locale is set to %1.").arg(m_strLocaleName));

    // 25. Order signing.
    m_signing.m_bSignOrders = m_settings.signOrders;
    m_signing.m_strCertificateFile = m_settings.certificateFileName;
    m_signing.SetupOrderSigning();
    // Signing is published only after its options are filled in and SetupOrderSigning has run; the
    // destructor withdraws it again.
    SetOrderSigning(&m_signing);

    // 26. Heap mode (the system allocator needs none) and the modes.
    ReadModes(profile, m_settings);
    Trace(QStringLiteral("Heap mode %1: the system allocator keeps its own heaps.").arg(m_settings.useLFH));
    g_nResourcesRefreshPeriod = m_settings.resourcesRefreshPeriod;
    g_bAutoCheckForUpdates = m_settings.autoCheckForUpdates;

    // 27. Slot settings and the selector.
    LoadAllSlotSettings();
    m_pMainFrame->FillSlotCombo();

    // 28. Show the frame and let the slots that connect at start connect;
    // the chart windows open at the last exit come back after that.
    LoadWindowStacking();
    m_pMainFrame->ShowWithCommand(showCommand);
    PostSlotMessage(m_pMainFrame->Relay(), WM_AUTOCONNECT, 0);
    PostSlotMessage(m_pMainFrame->Relay(), WM_RESTORE_CHARTS, 0);
    if (const ChartWindowEditorFactory factory = GetChartWindowEditorFactory())
        m_pChartWindowEditor = factory();

    // 29. What other folders add at start.
    std::vector<std::function<void()>> hooks;
    {
        // The hooks are copied under the lock and run without it. A hook that itself registers
        // another would otherwise block on the same mutex, which is not recursive.
        std::lock_guard guard(g_hookLock);
        hooks = StartupHooks();
    }
    for (const auto& hook : hooks)
        hook();

    // 30.
    m_bInitialized = true;
    return true;
}

// Replaces the built-in strings by those of the library file. A missing or unreadable file, or a
// language other than RUS, is no error: the start goes on with the built-in strings. A file that
// is found but does not match this program returns false and ends the start.
bool CVormlinkApp::LoadResourceLibrary()
{
    QStringList folders = m_options.libraryFolders;
    if (folders.isEmpty())
        folders << QCoreApplication::applicationDirPath();
    QString path;
    // The first folder that holds the file decides; later folders are not tried, even if that file
    // turns out to be of the wrong version.
    for (const QString& folder : folders) {
        const QString candidate = QDir(folder).filePath(kResourceLibrary);
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    QFile file(path);
    if (path.isEmpty() || m_settings.language != QLatin1String("RUS") || !file.open(QIODevice::ReadOnly)) {
        m_strLanguageMark.clear();
        return true;
    }
    QByteArray text = file.readAll();
    QString versionText;
    const qsizetype lineEnd = text.indexOf('\n');
    // The first line may lack its line end when it is the whole file. The mark "FILEVERSION" has
    // 11 characters, which mid(11) cuts off. Without the mark the version text stays empty and the
    // check below fails.
    const QByteArray first = text.left(lineEnd < 0 ? text.size() : lineEnd).trimmed();
    if (first.startsWith("FILEVERSION")) {
        versionText = QString::fromUtf8(first.mid(11)).trimmed();
        text = lineEnd < 0 ? QByteArray() : text.mid(lineEnd + 1);
    }
    QHash<int, QString> strings;
    QString error;
    const bool parsed = ParseStringFile(text, strings, &error);
    const QString variant = strings.value(1005).trimmed();
    if (!parsed || versionText != ProgramVersionText() || variant != QString::fromLatin1(BuildVariantText)) {
        // The next start runs in English.
        m_settings.language = QStringLiteral("ENU");
        // Written and flushed right here, because the failed start leaves m_bInitialized false and
        // ExitInstance will then save nothing. Otherwise the next start would meet the same file
        // and fail again.
        m_profile->WriteProfileString(QStringLiteral("Initialization"), QStringLiteral("Language"), m_settings.language);
        m_profile->Flush();
        m_strLanguageMark.clear();
        ShowAppBox(nullptr, {AppTitle(),
                             QStringLiteral("Incorrect russian resource library (%1) version.\nThe application will be closed.")
                                 .arg(QFileInfo(path).fileName()),
                             BoxButtons::Ok, HostIcon::Error});
        return false;
    }
    // Reached only after the version and variant checks, so a rejected library has not replaced a
    // single string.
    OverrideResStrings(strings);
    m_strLanguageMark = QStringLiteral("(rus)");
    return true;
}

// Without a variant text the title ends in the build number padded to three digits, so 42 gives "
// Build 042"; a variant text takes its place.
void CVormlinkApp::ComputeProductTitle()
{
    const QString variant = QString::fromLatin1(BuildVariantText);
    const QString suffix = variant.isEmpty() ? QStringLiteral(" Build %1").arg(BuildNumber, 3, 10, QLatin1Char('0'))
                                             : QLatin1Char(' ') + variant;
    QString title = QStringLiteral("%1 %2%3").arg(LoadResString(1006), ProgramVersionText(), suffix).trimmed();
    m_strProductTitle = title + QStringLiteral(" x64");
}

// Hands settings to the parts of the program that keep their own copy, and installs the hooks
// through which dialogs and windows report to this object. The values must have been read from the
// profile before.
void CVormlinkApp::ApplySettingsToLayers()
{
    SetLogsDir(m_settings.logsDir);
    SetEnableClientLog(m_settings.enableClientLog);
    SetMainAllEvents2(m_settings.mainAllEvents2);
    SetMainTrans(m_settings.mainTrans);
    SetMainHistory(m_settings.mainHistory);
    LoadSessionTraceSwitches();
    ReadComSwitches(*m_profile);
    SetLockScreenOption(m_settings.lockScreen != 0);
    SetTerminalLocked(m_bLocked);
    // The lambdas hold a bare pointer to this object; the destructor empties all of these hooks
    // for that reason.
    SetSlotDialogHooks([this](QWidget* dialog, int slot) { RegisterSlotDialog(dialog, slot); },
                       [this](QWidget* dialog, int slot) { UnregisterSlotDialog(dialog, slot); });
    SetSlotWindowHooks([this](int slot, QWidget* window) { return RegisterSlotWindow(slot, window); },
                       [this](int slot, QWidget* window) { UnregisterSlotWindow(slot, window); });
    // What a command would have said over its window, ended while the
    // command waited: on the status bar, and in the event log to be read
    // later.
    loopguard::SetEndedWindowNotice([this](const QString& caption, const QString& text) {
        const QString line = caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
        // Line breaks become spaces for the status pane; the log gets the text unchanged.
        SetStatusPaneText(0, QString(line).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        LogTrace(line);
    });
}

// Ends the program from inside some other call. The frame is closed by a zero timer, once control
// is back in the event loop, so the caller can still return. The frame is also the timer's
// context, so nothing fires if it is destroyed first.
void CVormlinkApp::EndOnRequest()
{
    m_bEndRequested = true;
    if (CMainFrame* frame = MainFrame())
        QTimer::singleShot(0, frame, [frame] { frame->close(); });
    else
        QCoreApplication::exit(0);
}

// Ends automation and the windows first, then saves the settings, and only then starts a new copy
// or an update. The slots themselves stay until the destructor.
int CVormlinkApp::ExitInstance()
{
    // 1. The automation server leaves the bus; its clients' objects go with it.
    m_automationServer.reset();
    // Every window, with its view, ends before the slots, sessions and
    // application data it reads, whichever way the terminal ends (a client's
    // QuitApp leaves them all open); what a window saves as it goes is
    // written with the settings below.
    if (m_pMainFrame)
        m_pMainFrame->EndWindows();
    // 2. Only after a completed start.
    if (m_bInitialized && m_profile) {
        m_settings.currentSlot = CurrentSlot();
        WriteAppSettings(*m_profile, m_settings);
        // Flushed before a restart, as the new process gets the same arguments and reads its
        // settings from the profile.
        m_profile->Flush();
        ReleaseMetaExportDatabases();
        if (m_bRestart)
            QProcess::startDetached(QCoreApplication::applicationFilePath(), m_options.arguments);
        if (m_bUpdate) {
            std::function<void()> hook;
            {
                // The hook is copied under the lock and called after its release, as with the
                // start-up hooks.
                std::lock_guard guard(g_hookLock);
                hook = UpdateInstallHook();
            }
            if (hook)
                hook();
        }
    }
    // The chart window editor goes with the application.
    m_pChartWindowEditor.reset();
    // 3. The event records.
    {
        // The event list is shared between threads, so it is emptied under its own lock.
        QMutexLocker guard(&EventListLock);
        EventList.clear();
    }
    return 0;
}

// --- Slots --------------------------------------------------------------------------------

void CVormlinkApp::CreateSlots(int64_t count)
{
    // Fills only the empty places below the count. Existing slots keep their object and state, and
    // none is destroyed here; SetMaxSlots takes surplus slots out beforehand. The count is stored
    // after the slots exist.
    for (int i = 0; i < kSlotStorage; ++i) {
        if (i < count && !m_slots[size_t(i)]) {
            m_slots[size_t(i)] = std::make_unique<CRequestSocket>();
            m_slots[size_t(i)]->m_nSlot = i;
        }
    }
    m_nMaxSlots = count;
}

// Returns null for a negative index or one at or above the current count, so callers can pass a
// chart's slot of -1 and test the result.
CRequestSocket* CVormlinkApp::GetSlot(int slot) const
{
    if (slot < 0 || slot >= m_nMaxSlots)
        return nullptr;
    return m_slots[size_t(slot)].get();
}

// Changes the number of slots while the program runs. Going from 8 to 5 closes the sessions in
// slots 5 to 7 and moves them to the retired list; going from 5 to 8 creates slots 5 to 7 and
// loads the settings of these three alone.
void CVormlinkApp::SetMaxSlots(int64_t count)
{
    count = std::clamp<int64_t>(count, 1, kSlotStorage);
    // Slots that go away are closed first, so no worker outlives its session.
    for (int64_t i = count; i < m_nMaxSlots; ++i) {
        CRequestSocket* slot = m_slots[size_t(i)].get();
        if (slot && slot->GetState() != SS_DISCONNECTED)
            slot->CloseSession(0);
    }
    const int64_t old = m_nMaxSlots;
    m_nMaxSlots = std::min(old, count);   // lookups stop at the smaller count first
    // The objects are moved and not deleted, so a pointer to a removed slot that is still held
    // somewhere does not dangle at once.
    for (int64_t i = count; i < old; ++i)
        if (m_slots[size_t(i)])
            m_retiredSlots.push_back(std::move(m_slots[size_t(i)]));
    CreateSlots(count);
    for (int64_t i = old; i < count; ++i)
        m_slots[size_t(i)]->LoadSettings();
    m_settings.maxSlots = count;
    // A current slot that no longer exists falls back to slot 0, which the lower limit of 1
    // guarantees.
    if (CurrentSlot() >= count)
        SetCurrentSlot(0);
}

// An index out of range is ignored and the current slot stays. The settings copy is kept equal, as
// it is the one written to the profile.
void CVormlinkApp::SetCurrentSlot(int slot)
{
    if (slot >= 0 && slot < m_nMaxSlots) {
        m_nCurrentSlot = slot;
        m_settings.currentSlot = slot;
    }
}

// Loads every slot first and rebuilds the connection rows once afterwards, so the rows do not show
// slots that are only partly loaded.
void CVormlinkApp::LoadAllSlotSettings()
{
    for (int i = 0; i < SlotCount(); ++i)
        m_slots[size_t(i)]->LoadSettings();
    if (m_pMainFrame)
        if (IConnectionRows* rows = m_pMainFrame->ConnectionRows())
            rows->RebuildAllRows();
}

int CVormlinkApp::CountDisconnectedSlots() const
{
    int count = 0;
    for (int i = 0; i < SlotCount(); ++i)
        if (m_slots[size_t(i)]->GetState() == SS_DISCONNECTED)
            ++count;
    return count;
}

// The common condition for commands on the current slot: a slot exists, its session is not closed,
// and the screen is not locked.
bool CVormlinkApp::IsCurrentSlotUsable() const
{
    const CRequestSocket* slot = CurrentSession();
    return slot && slot->m_bClosed.load() == 0 && !IsScreenLocked();
}

// Offers "*" first, followed by the numbers from 1 to the workspace count. Without an application
// object the list holds "*" alone.
QStringList SpaceIdChoices()
{
    QStringList choices{QStringLiteral("*")};
    const CVormlinkApp* app = CVormlinkApp::Instance();
    for (int i = 1; app && i <= app->SpaceCount(); ++i)
        choices << QString::number(i);
    return choices;
}

// Zero acts as a wildcard on both sides. With workspace 2 current, windows of spaces 0 and 2 are
// shown and one of space 3 is hidden; with 0 current, all spaces are shown.
bool CVormlinkApp::IsSpaceShown(int space) const
{
    return m_settings.currentSpace == 0 || space == 0 || space == m_settings.currentSpace;
}

void CVormlinkApp::SetUpdateDownloadMode(bool on)
{
    // Switching off also drops a download request still noted in the slot, so it does not linger
    // until the mode is switched on again.
    for (int i = 0; i < SlotCount(); ++i) {
        m_slots[size_t(i)]->m_bDownloadMode = on ? 1 : 0;
        if (!on)
            m_slots[size_t(i)]->m_bDownloadRequested = 0;
    }
}

// The state is held twice, here and behind SetTerminalLocked, and both must change together. The
// windows are not touched; OnLock calls ApplyLockState for that.
void CVormlinkApp::SetLocked(bool locked)
{
    m_bLocked = locked;
    SetTerminalLocked(locked);
}

// --- Windows ------------------------------------------------------------------------------------

CChildFrameBase* CVormlinkApp::OpenPendingWindow()
{
    // Builds a window from m_pending, which the caller has to fill first. An empty kind means the
    // main kind. The result is null without a main frame, without a factory for the kind, or when
    // the factory makes none.
    if (!m_pMainFrame)
        return nullptr;
    const QString kind = m_pending.kind.isEmpty() ? QString::fromLatin1(kKindMain) : m_pending.kind;
    const WindowFactory factory = FindWindowFactory(kind);
    if (!factory) {
        LogTrace(QStringLiteral("%1: No window is registered for \"%2\".").arg(CurrentSlot()).arg(kind));
        m_pending.settingsName.clear();
        m_pending.caption.clear();
        return nullptr;
    }
    // A real-time chart belongs to no slot.
    const int slot = kind == QLatin1String(kKindRealTimeChart) ? -1 : CurrentSlot();
    CChildFrameBase* frame = factory(m_pMainFrame->MdiArea(), slot, m_pending);
    // The settings name and the caption serve one window only and are cleared on the failing path
    // too, so the next window does not inherit them. The other pending values stay until they are
    // overwritten.
    m_pending.settingsName.clear();
    m_pending.caption.clear();
    if (frame) {
        // Moved before it is shown, so the window does not appear in one place and jump to
        // another.
        if (m_pending.positionGiven)
            frame->move(m_pending.position);
        if (m_pending.visible)
            frame->show();
    }
    return frame;
}

void CVormlinkApp::OpenTableWindow(const QString& kind, int positionGiven, int64_t position, int64_t data, int visible)
{
    m_pending.kind = kind;
    m_pending.positionGiven = positionGiven;
    // One 64-bit number carries both coordinates, x in the low half and y in the high half:
    // 214748364900 is 50 * 2^32 + 100, so x is 100 and y is 50. The cast to a signed 32-bit value
    // brings back negative coordinates.
    m_pending.position = QPoint(int32_t(uint64_t(position) & 0xFFFFFFFF), int32_t(uint64_t(position) >> 32));
    m_pending.data = data;
    m_pending.visible = visible;
    OpenPendingWindow();
    // The field chooser is renewed only if the topmost visible window belongs to the current slot.
    if (CChildFrameBase* top = FindTopChildFrame(true); top && top->SlotIndex() == CurrentSlot())
        top->RefreshFieldChooser();
}

// Opens the window described by m_pending for the given slot. The slot becomes the current one and
// remains so afterwards, since OpenPendingWindow takes its slot from there.
CChildFrameBase* CVormlinkApp::OpenTableWindowForSlot(int slot)
{
    if (!GetSlot(slot))
        return nullptr;
    SetCurrentSlot(slot);
    CChildFrameBase* frame = OpenPendingWindow();
    if (CChildFrameBase* top = FindTopChildFrame(true); top && top->SlotIndex() == slot)
        top->RefreshFieldChooser();
    return frame;
}

CChildFrameBase* CVormlinkApp::FindTopChildFrame(bool visibleOnly) const
{
    if (!m_pMainFrame)
        return nullptr;
    return m_pMainFrame->TopChildFrame(visibleOnly);
}

// A frame is shown when its slot shows its windows, its workspace is shown and its own shown flag
// is set. A frame without a slot, such as a real-time chart, skips the first condition.
void CVormlinkApp::UpdateWindowVisibility()
{
    for (CChildFrameBase* frame : ChildFrames()) {
        const CRequestSocket* slot = GetSlot(frame->SlotIndex());
        const bool show = (!slot || slot->m_bWindowsShown) && IsSpaceShown(frame->Space());
        frame->setVisible(show && frame->ShownFlag());
    }
    if (m_pMainFrame)
        m_pMainFrame->RebindFieldChooser();
}

// Notes an open dialog so that CloseSlotDialogs can end it with the session. A negative slot means
// the current one. A null dialog or an unknown slot is ignored, and a dialog already listed is not
// added twice.
void CVormlinkApp::RegisterSlotDialog(QWidget* dialog, int slot)
{
    if (!dialog)
        return;
    if (slot < 0)
        slot = CurrentSlot();
    if (!GetSlot(slot))
        return;
    auto& list = m_slotDialogs[slot];
    if (!list.contains(dialog))
        list.append(dialog);
}

// A negative slot removes the dialog from every slot's list, which helps a caller that registered
// under "current" while the current slot has changed since. Entries of dialogs already destroyed
// have turned null and are swept out too.
void CVormlinkApp::UnregisterSlotDialog(QWidget* dialog, int slot)
{
    for (auto it = m_slotDialogs.begin(); it != m_slotDialogs.end(); ++it) {
        if (slot >= 0 && it.key() != slot)
            continue;
        it->removeAll(dialog);
        it->removeAll(nullptr);
    }
}

// Returns false if the window is null or the slot does not exist; a window that is already listed
// counts as registered.
bool CVormlinkApp::RegisterSlotWindow(int slot, QWidget* window)
{
    if (!window || !GetSlot(slot))
        return false;
    auto& list = m_slotWindows[slot];
    if (!list.contains(window))
        list.append(window);
    return true;
}

void CVormlinkApp::UnregisterSlotWindow(int slot, QWidget* window)
{
    // Looked up with find, because the index operator would create an empty list for a slot that
    // has none.
    auto it = m_slotWindows.find(slot);
    if (it == m_slotWindows.end())
        return;
    it->removeAll(window);
    it->removeAll(nullptr);
}

void CVormlinkApp::CloseSlotDialogs(int slot)
{
    // Ending a dialog may unregister it: walk a copy. The session ends
    // them (a disconnection, a new session): they are told, as a window's
    // end tells them, and no Cancel of the trader's runs for him.
    const QList<QPointer<QWidget>> dialogs = m_slotDialogs.value(slot);
    // Ending one dialog may destroy another in the copy; its QPointer then reads null and is
    // passed over.
    for (const QPointer<QWidget>& dialog : dialogs)
        if (dialog)
            loopguard::EndDialog(dialog.data());
}

// Uses an ordinary close, so each window's own close handling runs. The list is copied first
// because closing a window may unregister it and change the original.
void CVormlinkApp::CloseSlotRegisteredWindows(int slot)
{
    const QList<QPointer<QWidget>> windows = m_slotWindows.value(slot);
    for (const QPointer<QWidget>& window : windows)
        if (window)
            window->close();
}

// Covers the slots within the current count, for each one its dialogs before its windows.
void CVormlinkApp::CloseAllSlotWindows()
{
    for (int i = 0; i < SlotCount(); ++i) {
        CloseSlotDialogs(i);
        CloseSlotRegisteredWindows(i);
    }
}

// --- Status bar ----------------------------------------------------------------------------------------

void CVormlinkApp::SetStatusPaneText(int index, const QString& text)
{
    // Before the frame exists and after it is gone the text is dropped silently, so callers need
    // not check during start and shutdown.
    if (m_pMainFrame)
        m_pMainFrame->SetPaneTextIfChanged(index, text);
}

void CVormlinkApp::SetStatusText(int paneId, const QString& text)
{
    // Translates a pane's identifier into its position; the frame must exist for that, hence the
    // test before the lookup.
    if (m_pMainFrame)
        SetStatusPaneText(m_pMainFrame->PaneIndexOf(paneId), text);
}
