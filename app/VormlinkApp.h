#pragma once
// The application object: starts the terminal, owns the slot array (the
// sessions, at fixed addresses for the life of the process), the current
// slot and workspace, the application settings, the pending window
// parameters and the terminal lock, and shuts everything down. Every other
// part of the program reaches a slot through GetSlot.
#include "app/AppSettings.h"
#include "app/CommandTable.h"
#include "app/ShellRegistry.h"
#include "metastock/MsDatabase.h"
#include "session/OrderSigning.h"
#include "session/SlotArray.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class CAutomationBridge;
class CAutomationServerHost;
class CChildFrameBase;
class CMainFrame;
class CProfile;
class CRequestSocket;
class CToneBeeper;
class QDialog;
class QWidget;

inline constexpr int kSlotStorage = 100;

// How the process was started, and what tests and the launcher change.
struct AppStartOptions {
    // The profile file; empty: "<config>/Brenvik Software/<program> 2.0/Vormlink.ini".
    QString profilePath;
    // The program file's name without folder and extension; empty: the executable's.
    QString programName;
    // The command line without the program (the switches "-Embedding",
    // "/Register" ... are read from it).
    QStringList arguments;
    // Where the resource library is looked for; empty: the program's folder.
    QStringList libraryFolders;
    // The screen rectangle window placement works in; empty: the primary screen's.
    QRect screen;
};

// The start-up steps other folders add (the chart issues fill the
// indicator catalogue); run after WM_AUTOCONNECT is posted.
void RegisterStartupHook(std::function<void()> hook);
// What runs at exit when downloaded updates wait for installation.
void SetUpdateInstallHook(std::function<void()> hook);

class CVormlinkApp : public QObject, public ISlotArray {
    Q_OBJECT
public:
    explicit CVormlinkApp(AppStartOptions options = AppStartOptions());
    ~CVormlinkApp() override;
    CVormlinkApp(const CVormlinkApp&) = delete;
    CVormlinkApp& operator=(const CVormlinkApp&) = delete;

    // Start-up: true to run the message loop.
    bool InitInstance();
    // Shutdown; runs after a failed start-up too. The exit code.
    int ExitInstance();
    bool IsInitialized() const { return m_bInitialized; }

    // --- Slots ---------------------------------------------------------------------
    int SlotCount() const override { return int(m_nMaxSlots); }
    CRequestSocket* GetSlot(int slot) const override;
    int64_t MaxSlots() const { return m_nMaxSlots; }
    // Changes the slot count at run time (1 to 100): slots beyond it are
    // closed and destroyed, new ones constructed in place; no living slot moves.
    void SetMaxSlots(int64_t count);
    int CurrentSlot() const { return m_nCurrentSlot.load(); }
    void SetCurrentSlot(int slot);
    CRequestSocket* CurrentSession() const { return GetSlot(CurrentSlot()); }
    void LoadAllSlotSettings();
    int CountDisconnectedSlots() const;
    bool IsCurrentSlotUsable() const;
    bool IsSpaceShown(int space) const;
    // The workspaces offered, numbered from 1.
    int SpaceCount() const { return m_nSpaceCount; }
    void SetUpdateDownloadMode(bool on);

    // --- Lock ----------------------------------------------------------------------------
    bool IsLocked() const { return m_bLocked; }
    void SetLocked(bool locked);
    bool IsScreenLocked() const { return m_bLocked && m_settings.lockScreen; }
    bool IsExitLocked() const { return m_bLocked && m_settings.lockExit && !m_bEndRequested; }
    // The system or the desktop session asks the terminal to end: the main
    // window closes as when the user closes it, whatever the lock says.
    void EndOnRequest();
    bool IsConnectionLocked() const { return m_bLocked && m_settings.lockConnection; }

    // --- Windows -------------------------------------------------------------------------------
    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    PendingWindowParams& Pending() { return m_pending; }
    // Opens a table window for the current slot from the pending parameters.
    void OpenTableWindow(const QString& kind, int positionGiven, int64_t position, int64_t data, int visible);
    // Makes the slot current, then opens a window with the pending parameters.
    CChildFrameBase* OpenTableWindowForSlot(int slot);
    // Creates a window of the pending kind for the current slot.
    CChildFrameBase* OpenPendingWindow();
    CChildFrameBase* FindTopChildFrame(bool visibleOnly) const;
    void UpdateWindowVisibility();
    // The slot's dialog map (closed with the slot) and window map.
    void RegisterSlotDialog(QWidget* dialog, int slot = -1);
    void UnregisterSlotDialog(QWidget* dialog, int slot = -1);
    bool RegisterSlotWindow(int slot, QWidget* window);
    void UnregisterSlotWindow(int slot, QWidget* window);
    // Sends close to the slot's registered dialogs, then to its windows.
    void CloseSlotDialogs(int slot);
    void CloseSlotRegisteredWindows(int slot);
    void CloseAllSlotWindows();

    // --- Status bar ------------------------------------------------------------------------------
    void SetStatusPaneText(int index, const QString& text);
    void SetStatusText(int paneId, const QString& text);

    // --- Texts ---------------------------------------------------------------------------------------
    QString ProductTitle() const { return m_strProductTitle; }
    QString LanguageMark() const { return m_strLanguageMark; }
    QString Language() const { return m_settings.language; }
    QString AppTitle() const;
    QString ProgramName() const { return m_strProgramName; }
    QString HelpFilePath() const { return m_strHelpPath; }

    // --- Lock, help, language, About, charts and the settings dialogs --------------------
    // (TerminalLock.cpp, HelpCommands.cpp, ChartCommands.cpp, AppDialogs.cpp)
    void OnLock();
    void ApplyLockState();
    void LockTableHeaders(bool lock);
    bool HasLockPassword() const;
    void ShowHelpTopic(const QString& page);
    void ShowIndicatorHelpTopic(const QString& page);
    void SwitchLanguage(const QString& language);
    bool IsRussianLoaded() const { return m_strLanguageMark == QLatin1String("(rus)"); }
    void OnAbout();
    void OpenPlotWindow(int visible);
    void OpenHistoryChartWindow();
    int OpenChartWindow(bool visible);
    void CloseChartWindow(const QString& name);
    void NameChartWindow(CChildFrameBase* frame, int number);
    static QString GetChartKey(const QString& name);
    void OpenSavedChart(const QString& name);
    void RestoreChartWindows();
    // The MetaStock chart windows open at exit, and again after a start.
    void SaveMetaStockWindows(CProfile& profile);
    void RestoreMetaStockWindows(CProfile& profile);
    // Writes which chart windows are open, in their stacking order, so that
    // the next start reopens them: "Charts" and each window's "Caption",
    // "ZOrder", "SpaceID" and placement; a saved window that is not open
    // gets no place in the order.
    void SaveChartWindows();
    // The front-to-back order of the open windows, tables and charts alike,
    // kept across a restart: saved at exit (bottom first), read at start,
    // and each window that comes back then is put in its saved place among
    // the others that came back (WindowStacking.cpp).
    void SaveWindowStacking();
    void LoadWindowStacking();
    void PlaceRestoredWindow(CChildFrameBase* frame);
    // The application's one editor of the open chart windows, made at start
    // by the chart editors' factory; null without one.
    QDialog* ChartWindowEditor() const { return m_pChartWindowEditor.get(); }
    // Runs the options sheet for the slot from the page; true on OK.
    // `table`, when given, is the table the Tables page selects.
    bool RunOptionsSheet(QWidget* parent, int slot, int firstPage, const QString& table = QString());
    bool RunMainProperties(QWidget* parent);
    // The workbook of a slot's live quote export (MetaExportWorkbook.cpp):
    // true when one was chosen and exists or was created, with `path`
    // replaced by its full path.
    bool ChooseMetaExportWorkbook(QString& path);
    // Writes an empty workbook at the path; false after a message.
    bool CreateExcelWorkbook(const QString& path);
    // The MetaStock source of the next history chart window.
    int m_bMetastock = 0;
    QString m_strMetastockFolder;
    master_record m_masterRecord;

    // The register of MetaStock securities attached to exchange symbols, the
    // entries "MetaExport\Symbols\000" to "015" (MetaExportSymbols.cpp).
    // Attaching reads the database's folder and finds its security; false
    // when either fails, when the symbol and folder are attached already
    // (letters compared in either case) or when every entry is in use, the
    // database then staying with the caller. On success the application
    // keeps the database until exit.
    bool AttachMetaExportSymbol(std::unique_ptr<CMsDatabase>& database);
    // Empties the entry (0 to 15); its database stays listed until exit.
    void DetachMetaExportSymbol(int entry);
    static constexpr int kMetaExportEntries = 16;
    // The profile section of an entry: "MetaExport\Symbols\" + "%03u".
    static QString MetaExportSection(int entry);
    // The databases attached in this run.
    const std::vector<std::unique_ptr<CMsDatabase>>& MetaExportDatabases() const { return m_metaExportDatabases; }

    // The commands of the application object (table, order and slot
    // commands) and of the frame share one table.
    CCommandTable& Commands() { return m_commands; }

    AppSettings m_settings;
    int m_bRestart = 0;
    int m_bUpdate = 0;
    COrderSigning m_signing;
    // Open modal options window (sessions close it on a new gateway session).
    QPointer<QWidget> m_pOptionsWindow;

    static CVormlinkApp* Instance();

private:
    friend class CMainFrame;
    bool InitInstanceSteps();
    bool LoadResourceLibrary();
    void ComputeProductTitle();
    void ApplySettingsToLayers();
    QString DefaultProfilePath() const;
    void CreateSlots(int64_t count);
    void AddTableCommands();
    void AddOtherCommands();
    void AddShellCommands();
    void AddChartCommands();
    void ToggleTable(const QString& table, int activationCode);
    void ToggleOrderbook();
    void UpdateTableCommand(CmdState& state, const QString& table);
    void ReleaseMetaExportDatabases();

    AppStartOptions m_options;
    std::unique_ptr<CProfile> m_profile;
    std::array<std::unique_ptr<CRequestSocket>, kSlotStorage> m_slots;
    // Slots removed by lowering the slot count live on until exit: a worker
    // that missed its stop time-limit, or an automation transaction still
    // running on the pool, may yet use them.
    std::vector<std::unique_ptr<CRequestSocket>> m_retiredSlots;
    int64_t m_nMaxSlots = 32;
    std::atomic<int> m_nCurrentSlot{0};
    int m_nSpaceCount = 0;
    bool m_bLocked = false;
    bool m_bEndRequested = false;
    bool m_bInitialized = false;
    bool m_bAutomationStart = false;
    QString m_strProgramName;
    QString m_strHelpPath;
    QString m_strProductTitle;
    QString m_strLanguageMark;
    QString m_strLocaleName;
    QString m_strOsText, m_strCpuText, m_strMemoryText;
    PendingWindowParams m_pending;
    CCommandTable m_commands;
    QHash<int, QList<QPointer<QWidget>>> m_slotDialogs;
    QHash<int, QList<QPointer<QWidget>>> m_slotWindows;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<CAutomationBridge> m_automation;
    std::unique_ptr<CAutomationServerHost> m_automationServer;
    std::vector<std::unique_ptr<CMsDatabase>> m_metaExportDatabases;
    // The tones of the table model's cues and the Monitor page's test beeps.
    std::unique_ptr<CToneBeeper> m_pBeeper;
    std::unique_ptr<QDialog> m_pChartWindowEditor;
    // The saved stacking still to be given to windows that come back, bottom
    // first; an entry is taken by the first window of its identity.
    QStringList m_savedStacking;
    QList<bool> m_stackingTaken;
};

// The choices of a "Space ID" row: "*" (no workspace), then the number of
// every workspace the running terminal offers.
QStringList SpaceIdChoices();
