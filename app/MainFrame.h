#pragma once
// The terminal's main window: the MDI frame of every slot's table and chart
// windows, with the Standard, Work and Charts toolbars (the slot selector in
// the first), the status bar with its text panes and three icon panes, and
// four tool windows that live as long as it does. It is the session's host
// (dialogs, panes, icons, the slot's windows) and supplies the relay's
// effects on screen; it saves its placement, bar layout and tool-window
// visibility when it closes, which takes two rounds while slots are connected.
#include "app/Relay.h"
#include "app/ResourcesMenu.h"
#include "app/ShellRegistry.h"
#include "controls/CoolMenuManager.h"
#include "session/SessionHost.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <vector>

class CChildFrameBase;
class CComboBoxAuto;
class CPaneStatusBar;
class CStatusStatic;
class CToolBarEx;
class CVormlinkApp;
class QAction;
class QMdiArea;
class QMenu;
class QTimer;

// Command ids of the frame's own commands and of the commands the shell
// greys or updates by id.
namespace cmd {
enum : int {
    Connect = 32870,
    Disconnect = 32871,
    DisconnectAndExit = 32869,
    Options = 32872,
    Refresh = 32773,
    FastRefresh = 32774,
    FastRefresh2 = 32770,
    ConnectionManager = 32879,
    TableStats = 32906,
    FieldChooser = 32908,
    Events = 32913,
    ToolbarStandard = 59392,
    StatusBar = 59393,
    ToolbarWork = 59632,
    ToolbarCharts = 59639,
    ToolbarAdmin = 59633,
    ChildToolbar = 32777,
    ChildStatusBar = 32776,
    FilePrint = 57607,
    FilePrintPreview = 57609,
    WindowArrange = 57649,
    WindowCascade = 57650,
    WindowTileHorz = 57651,
    WindowTileVert = 57652,
    Exit = 57665,
    HelpTopics = 57667,
    NewChart = 34098,
    ResourcesEmpty = 33044,
    NewSecurity = 33958,
    SlotSelector = 34062,
    CurrentSpace = 34118,
    FirstResource = 40000,
    LastResource = 40399,
};
}

// Lengths that together fill the room, one per wanted length: where the
// room holds them all, each its own and an even part of what is left over;
// where not, each cut in the same proportion. Tile lays its windows out so,
// making none smaller than the trader made it unless the area cannot hold
// them.
std::vector<int> TileShares(const std::vector<int>& wanted, int room);

class CMainFrame : public QMainWindow, public ISessionHost, public IRelayUi {
    Q_OBJECT
public:
    explicit CMainFrame(CVormlinkApp& app);
    ~CMainFrame() override;

    // Builds the toolbars, status bar, icon panes, tool windows and menus;
    // false when any of them cannot be made.
    bool Create();
    // Places the window from the stored values; the show command to use.
    int ApplyStartPlacement(const QRect& screen);
    void ShowWithCommand(int showCommand);

    CRelay* Relay() { return &m_relay; }
    QMdiArea* MdiArea() const { return m_pMdi; }
    CPaneStatusBar* PaneBar() const { return m_pStatusBar; }
    CComboBoxAuto* SlotCombo() const { return m_pSlotCombo; }
    CToolBarEx* StandardBar() const { return m_bars[0]; }
    CToolBarEx* WorkBar() const { return m_bars[1]; }
    CToolBarEx* ChartsBar() const { return m_bars[2]; }
    QWidget* ToolWindowOf(ToolWindow which) const;
    IConnectionRows* ConnectionRows() const;
    CCoolMenuManager& MenuManager() { return m_menuManager; }
    // The shared action of a command (menus, toolbars and accelerators use it).
    QAction* CommandAction(int id) const { return m_actions.value(id); }
    QMenu* ResourcesMenu() const { return m_pResourcesMenu; }
    int IconIndex(int which) const { return m_iconIndex[size_t(which)]; }
    bool IsActive() const { return m_bActive; }

    // --- Operations other parts call ------------------------------------------------------------
    void SetConnectionIcon(int icon) override;
    void SetRequestIcon(int icon) override;
    void SetTransferIcon(int icon) override;
    void UpdateDatePanes();
    void RefreshLayout() override;
    void EnableCloseCommands(bool enable);
    void UpdateFrameTitle(CChildFrameBase* view);
    // The Window menu's list of the open windows, made anew as it opens.
    void FillWindowList(QMenu* menu);
    void FillSlotCombo() override;
    CChildFrameBase* FindChartFrame(const QString& name) const;
    CChildFrameBase* TopChildFrame(bool visibleOnly) const;
    void RebindFieldChooser();
    void RedrawAllViews() override;
    int PaneIndexOf(int paneId) const;
    void SetPaneTextIfChanged(int index, const QString& text);
    // Runs every command-update rule and sets the actions' states.
    void UpdateCommandUI();
    // The arrow with the hourglass while the current slot starts its session
    // and its tables are not loaded yet; run with the command states.
    void UpdateStartingCursor();
    // Builds the "&Resources" menu from the current slot's list.
    void BuildResourcesMenu(QMenu* menu);
    // The slot commands.
    void OnConnect();
    void OnDisconnect();
    void DisconnectAll() override;
    void OnDisconnectAndExit();
    void ToggleRefreshMode(int commandId);
    // Choosing a slot in the selector, and typing a label into it.
    void OnSlotChosen();
    void OnSlotTyped(const QString& text);

    // --- ISessionHost -------------------------------------------------------------------------------
    QObject* MessageTarget() override { return &m_relay; }
    bool ShowConnectDialog(int slot, ConnectDialogValues& values) override;
    bool ShowNewPasswordDialog(int slot, bool withKey, QString& oldPassword, QString& newPassword) override;
    NewSessionChoice ShowNewSessionDialog(int slot, bool& dontShowAgain) override;
    void ShowMessageBox(const QString& caption, const QString& text, HostIcon icon) override;
    int CurrentSlot() const override;
    void SetCurrentSlot(int slot) override;
    void SetStatusPaneText(int paneId, const QString& text) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void RestoreWaitCursor() override;
    void UpdateFrameTitle() override { UpdateFrameTitle(ActiveChildFrame()); }
    void RefreshMainLayout() override { RefreshLayout(); }
    void RefillSlotCombo() override { FillSlotCombo(); }
    void UpdateTableStats(int flag) override;
    bool HasConnectionManager() const override { return ConnectionRows() != nullptr; }
    void RedrawAllConnectionRows() override;
    void RedrawConnectionRow(int slot) override;
    void UpdateConnectionStateColumns(int slot) override;
    void UpdateConnectionTrafficColumns(int slot) override;
    void CloseSlotWindows(int slot) override;
    void CloseSlotDialogs(int slot) override;
    bool AreSlotWindowsHidden(int slot) const override;
    void ShowSlotWindows(int slot, bool show) override;
    int RaiseSlotWindows(int slot) override;
    void CloseSlotTableWindows(int slot) override;
    // At exit, before the slots and the data the windows read go: every
    // child window with its view (those a loop held back too) and the tool
    // windows. The frame itself stays, the host the workers post to.
    void EndWindows();
    void ForgetFocusedFrame() override;
    void DetachFieldChooser() override;
    void SaveAllWindowStates(int slot) override;
    void OpenTableWindow(int slot, const QString& tableName, int visible, int spaceId) override;
    // The slot's windows as the session sees them, walked in the MDI area
    // (SlotWindowHost.cpp).
    std::vector<SlotWindowInfo> SlotWindows(int slot) const override;
    std::vector<SlotWindowInfo> AllWindows() const override;
    void PostToWindowView(quintptr id, int message, int wparam, int lparam) override;
    void SendToWindowView(quintptr id, int message, int wparam, int lparam) override;
    void UpdateWindowViewTitle(quintptr id) override;
    void RepaintWindowView(quintptr id) override;
    void NotifyWindowChart(quintptr id, ChartNotice notice, int slot) override;
    void PostToSlotDialogs(int slot, int message, int wparam, int lparam) override;
    void PostToOptionsDialog(int slot, int message, int wparam, int lparam) override;
    void CloseSlotWindow(quintptr id) override;
    void ActivateSlotWindow(quintptr id) override;
    void ShowSlotWindow(quintptr id, bool show) override;
    void MoveSlotWindow(quintptr id, const QPoint& screenPoint) override;
    void SetSlotWindowSpace(quintptr id, int space) override;
    void ReshowSlotWindow(quintptr id) override;
    void RefreshFieldChooser() override { RebindFieldChooser(); }
    void OpenSecurityWindow(int slot, const QString& kind, const QString& board, const QString& code, bool positioned,
                            const QPoint& screenPoint, int visible) override;
    void SetCurrentSpace(int space) override;
    void FlashMainWindow() override;
    void RepaintDocuments() override { RedrawAllViews(); }
    // The table windows' folder carries the automatic exports out, once the
    // relay handler of the round that asked for them has returned, and one
    // round at a time.
    void RunAutoExports() override;
    bool IsClosingForUpdate() const override;
    QString VersionTitle() const override;
    QString LanguageMarker() const override;
    QString Language() const override;

    // --- IRelayUi -----------------------------------------------------------------------------------------
    void SetStatusText(int paneId, const QString& text) override { SetStatusPaneText(paneId, text); }
    void SetMessagePaneText(const QString& text) override { SetPaneTextIfChanged(0, text); }
    void FitLoginPane(const QString& text) override;
    void ShowBox(const QString& caption, const QString& text, bool yesNo, HostIcon icon,
                 std::function<void(int)> answered) override;
    void RedrawDescriptionColumn(int slot) override;
    void PumpMessages() override;
    void GreyConnectCommands() override;
    void CheckForUpdates() override;
    void UpdateTitles() override { UpdateFrameTitle(); }
    void RestoreChartWindows() override;
    void OpenHistoryChartForMetaStock() override;
    void SendToAllViews(int message, int wparam, int lparam, const CSlotPayload* payload) override;
    void OfferUpgrade(int slot) override;
    void CheckForUpdatesFromSlot(int slot) override;

    CChildFrameBase* ActiveChildFrame() const;

    // The frame has closed for good.
    bool IsClosed() const { return m_bClosed; }

signals:
    // The frame closed for good (the second round): the message loop may end.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The frame shows no context menu, not even the bars' list.
    QMenu* createPopupMenu() override { return nullptr; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* MakeAction(int id, const QString& text);
    void BuildMenus();
    bool CreateToolBars();
    bool CreateStatusBar();
    bool CreateToolWindows();
    void AddFrameCommands();
    void AddSlotCommands();
    void AddResourceCommands();
    void PlaceIcons();
    void SaveFramePlacement();
    void ToggleToolWindow(ToolWindow which);
    void ToggleBar(QWidget* bar);
    // The area the arrangement commands fill: the MDI area above the row of
    // minimised children.
    QRect ArrangeSpace() const;
    // The MDI children one title bar apart, each at the size it has.
    void CascadeWindows();
    // The MDI children side by side (vertical) or one above the other.
    void TileWindows(bool vertical);
    // The minimised children in a row along the bottom of the MDI area.
    void ArrangeIcons();
    // Why the arrangement command would move nothing now; "" when it would.
    QString ArrangeGreyedReason(int id) const;
    void ChooseSlot(int slot);
    QString SlotLabel(int slot) const;
    void GreyTableCommands();
    void SetCommandEnabled(int id, bool enable);
    void CloseWhenAllDown();
    // Ends the dialogs that owe the trader work (a withdrawn order being
    // changed, a removal run) before the exit disconnects: what they owe is
    // settled once their loops have returned, while the slots still serve
    // it. The dialogs ended, to be waited for; none, nothing was ended.
    QList<QPointer<QWidget>> EndDialogsThatOwe();
    void DisconnectOnceSettled(QList<QPointer<QWidget>> owing);

    CVormlinkApp& m_app;
    CRelay m_relay;
    bool m_bAutoExportsAsked = false;
    QMdiArea* m_pMdi = nullptr;
    CComboBoxAuto* m_pSlotCombo = nullptr;
    int m_nSlotComboWidth = 150;
    CPaneStatusBar* m_pStatusBar = nullptr;
    // The windows' order was saved by a first round of closing, which
    // disconnected the slots: the last round leaves it as it is.
    bool m_bStackingSaved = false;
    // A first round of closing waits for the dialogs it ended to settle
    // what they owe; another close meanwhile waits with it.
    bool m_bSettlingBeforeExit = false;
    std::array<CStatusStatic*, 3> m_icons{};
    std::array<int, 3> m_iconIndex{{0, 0, 0}};
    std::array<QPointer<QWidget>, 4> m_toolWindows;
    bool m_bActive = false;
    // The title UpdateFrameTitle made, and whether it is being put back.
    QString m_strFrameTitle;
    bool m_bKeepingTitle = false;
    std::array<CToolBarEx*, 3> m_bars{};
    CCoolMenuManager m_menuManager;
    QHash<int, QAction*> m_actions;
    QMenu* m_pResourcesMenu = nullptr;
    QMenu* m_pWindowMenu = nullptr;
    // The copy of each slot's resources the menu was last built from; the
    // menu's commands read only this.
    QHash<int, std::vector<ResourceMenuRecord>> m_menuRecords;
    bool m_bDisconnecting = false;
    QTimer* m_pUpdateTimer = nullptr;
    QTimer* m_pCloseTimer = nullptr;
    int m_nWaitCursor = 0;
    bool m_bClosed = false;
    bool m_bFilling = false;
    bool m_bStartingCursor = false;
    // The window flashes in the task bar until it is activated.
    bool m_bFlashing = false;
};
