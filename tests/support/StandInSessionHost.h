/*
 * Lets session code run with nobody at the screen by answering ISessionHost with fixed values and
 * empty bodies. The class has no fields, so a setter never changes what a getter returns, and
 * calls may come in any order. A test that needs a call remembered or a dialog accepted derives
 * from it and overrides those methods, keeping the state in its own class.
 */
#pragma once
// A made-up user interface for the session's tests and benchmarks: no
// windows, no dialogs (each refuses), no status bar, no slot current. A test
// overrides what its case is about (the message target above all).
#include "session/SessionHost.h"

class StandInSessionHost : public ISessionHost {
public:
    QObject* MessageTarget() override { return nullptr; }
    // Refuses without writing to the values passed by reference, so the caller's own contents stay
    // as they were. The password and new-session dialogs below do the same.
    bool ShowConnectDialog(int, ConnectDialogValues&) override { return false; }
    bool ShowNewPasswordDialog(int, bool, QString&, QString&) override { return false; }
    NewSessionChoice ShowNewSessionDialog(int, bool&) override { return NewSessionChoice::Cancel; }
    void ShowMessageBox(const QString&, const QString&, HostIcon) override {}
    // Stays -1 even after SetCurrentSlot(2), since that call stores nothing; a test that switches
    // slots must override both.
    int CurrentSlot() const override { return -1; }
    void SetCurrentSlot(int) override {}
    void SetStatusPaneText(int, const QString&) override {}
    void SetConnectionIcon(int) override {}
    void SetRequestIcon(int) override {}
    void SetTransferIcon(int) override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void RestoreWaitCursor() override {}
    void UpdateFrameTitle() override {}
    void RefreshMainLayout() override {}
    void RefillSlotCombo() override {}
    void UpdateTableStats(int) override {}
    bool HasConnectionManager() const override { return false; }
    void RedrawAllConnectionRows() override {}
    void RedrawConnectionRow(int) override {}
    void UpdateConnectionStateColumns(int) override {}
    void UpdateConnectionTrafficColumns(int) override {}
    void CloseSlotWindows(int) override {}
    void CloseSlotDialogs(int) override {}
    // Does not follow ShowSlotWindows: the answer is still false after a call that passes false
    // there.
    bool AreSlotWindowsHidden(int) const override { return false; }
    void ShowSlotWindows(int, bool) override {}
    int RaiseSlotWindows(int) override { return 0; }
    void CloseSlotTableWindows(int) override {}
    void ForgetFocusedFrame() override {}
    void DetachFieldChooser() override {}
    void OpenTableWindow(int, const QString&, int, int) override {}
    // Empty even after OpenTableWindow, which creates nothing. AllWindows below agrees, so code
    // that loops over either list does no work.
    std::vector<SlotWindowInfo> SlotWindows(int) const override { return {}; }
    void CloseSlotWindow(quintptr) override {}
    void ActivateSlotWindow(quintptr) override {}
    void ShowSlotWindow(quintptr, bool) override {}
    void MoveSlotWindow(quintptr, const QPoint&) override {}
    void SetSlotWindowSpace(quintptr, int) override {}
    void ReshowSlotWindow(quintptr) override {}
    void RefreshFieldChooser() override {}
    void OpenSecurityWindow(int, const QString&, const QString&, const QString&, bool, const QPoint&, int) override {}
    void SetCurrentSpace(int) override {}
    void FlashMainWindow() override {}
    void FitLoginPane(const QString&) override {}
    std::vector<SlotWindowInfo> AllWindows() const override { return {}; }
    void PostToWindowView(quintptr, int, int, int) override {}
    void SendToWindowView(quintptr, int, int, int) override {}
    void UpdateWindowViewTitle(quintptr) override {}
    void RepaintWindowView(quintptr) override {}
    void NotifyWindowChart(quintptr, ChartNotice, int) override {}
    void PostToSlotDialogs(int, int, int, int) override {}
    void PostToOptionsDialog(int, int, int, int) override {}
    void SaveAllWindowStates(int) override {}
    void RepaintDocuments() override {}
    void RunAutoExports() override {}
    bool IsClosingForUpdate() const override { return false; }
    // Taken from DefaultVersionTitle() rather than fixed here, so a test should compare with that
    // function's result and not with a literal.
    QString VersionTitle() const override { return DefaultVersionTitle(); }
    QString LanguageMarker() const override { return QString(); }
    QString Language() const override { return QStringLiteral("ENU"); }
};
