#pragma once
// What the export dialog suites share: the export fixture's slot and window,
// made slot 3 "Demo" of the application's slot array, a shell that records
// the windows registered with the slot and the current-slot changes, one
// application for the process, and a way to act on a modal dialog while its
// caller waits.
#include "controls/ControlSettings.h"
#include "controls/LoopGuard.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"
#include "tests/support/StandInSessionHost.h"
#include "support/ExportFixture.h"
#include "tests/support/ModalDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace dialogtest {

inline void EnsureApplication()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "export_dialogs_test";
    static char* argv[] = {name, nullptr};
    new CGuardedApplication(argc, argv);
}

class Shell : public StandInSessionHost {
public:
    QObject* MessageTarget() override { return nullptr; }
    bool ShowConnectDialog(int, ConnectDialogValues&) override { return false; }
    void ShowMessageBox(const QString&, const QString&, HostIcon) override {}
    int CurrentSlot() const override { return currentSlot; }
    void SetCurrentSlot(int slot) override { currentSlot = slot; }
    void SetStatusPaneText(int, const QString&) override {}
    void SetConnectionIcon(int) override {}
    void RefillSlotCombo() override { ++refills; }
    void UpdateTableStats(int flag) override { statsUpdates.push_back(flag); }

    int currentSlot = 0;
    int refills = 0;
    std::vector<int> statsUpdates;
};

class Slots : public ISlotArray {
public:
    int SlotCount() const override { return 4; }
    CRequestSocket* GetSlot(int slot) const override { return slot == 3 ? socket : nullptr; }
    CRequestSocket* socket = nullptr;
};

class DialogWindow : public exporttest::Window {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    DialogWindow()
    {
        slot.m_nSlot = 3;
        slot.m_strCaption = QStringLiteral("Demo");
        slotArray.socket = &slot;
        SetSlotArray(&slotArray);
        SetSessionHost(&shell);
        SetSlotWindowHooks(
            [this](int s, QWidget* w) {
                if (s != 3)
                    return false;
                registered.push_back(w);
                return true;
            },
            [this](int, QWidget* w) { std::erase(registered, w); });
    }
    ~DialogWindow() override
    {
        SetSlotWindowHooks({}, {});
        SetSessionHost(nullptr);
        SetSlotArray(nullptr);
    }

    // Runs `act` on the modal dialog of type D once it is up; `act` closes
    // it. Bounded: after a few seconds the dialog is rejected and the test
    // fails.
    template <class D>
    static void WhenModal(std::function<void(D&)> act)
    {
        WhenModalDialog<D>(std::move(act));
    }

    template <class W = QWidget>
    static W* Ctl(QWidget& dialog, int id)
    {
        return DialogCtl<W>(dialog, id);
    }

    Shell shell;
    Slots slotArray;
    std::vector<QWidget*> registered;
};

} // namespace dialogtest
