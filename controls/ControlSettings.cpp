/*
 * Keeps a few process-wide settings in atomics and passes calls about slot dialogs and slot
 * windows on to hooks set from outside. Readers get the stored value, or one derived from it, such
 * as the dialog alpha or the combined input lock. The hooks live in one shared object; a call that
 * finds its hook empty does nothing, or answers false where an answer is due. Unlike the settings,
 * the hooks are plain function objects, so setting and calling them belongs on one thread.
 */
#include "controls/ControlSettings.h"

#include <QWidget>

#include <atomic>

namespace {
// Relaxed order is enough here: a value is loaded and stored by itself, and no other data is
// published through it.
std::atomic<bool> g_transparentSelection{false};
std::atomic<int> g_dialogOpacity{100};
std::atomic<bool> g_locked{false};
std::atomic<bool> g_lockScreen{false};

struct Hooks {
    SlotDialogHook registerDialog;
    SlotDialogHook unregisterDialog;
    SlotWindowHook registerWindow;
    SlotWindowUnhook unregisterWindow;
};

Hooks& TheHooks()
{
    // Built on first use, so the order in which static objects are set up does not matter to
    // callers.
    static Hooks hooks;
    return hooks;
}
} // namespace

bool TransparentSelection()
{
    return g_transparentSelection.load(std::memory_order_relaxed);
}

void SetTransparentSelection(bool on)
{
    g_transparentSelection.store(on, std::memory_order_relaxed);
}

int ModalDialogsOpacity()
{
    return g_dialogOpacity.load(std::memory_order_relaxed);
}

void SetModalDialogsOpacity(int percent)
{
    g_dialogOpacity.store(percent, std::memory_order_relaxed);
}

int ModalDialogAlpha()
{
    // 50 percent gives 50 * 255 / 100 = 127; 100 or more gives -1, which ApplyModalDialogOpacity
    // takes as leave the dialog alone.
    const int percent = ModalDialogsOpacity();
    if (percent >= 100)
        return -1;
    // A value below 0 from a hand-edited profile would make the dialog
    // invisible and the terminal unusable; the least alpha is still 0, as
    // the setting asks, but never negative.
    return std::max(0, percent) * 255 / 100;
}

void ApplyModalDialogOpacity(QWidget* dialog)
{
    const int alpha = ModalDialogAlpha();
    if (dialog && alpha >= 0)
        dialog->setWindowOpacity(alpha / 255.0);
}

bool TerminalLocked()
{
    return g_locked.load(std::memory_order_relaxed);
}

void SetTerminalLocked(bool locked)
{
    g_locked.store(locked, std::memory_order_relaxed);
}

bool LockScreenOption()
{
    return g_lockScreen.load(std::memory_order_relaxed);
}

void SetLockScreenOption(bool on)
{
    g_lockScreen.store(on, std::memory_order_relaxed);
}

bool InputLocked()
{
    return TerminalLocked() && LockScreenOption();
}

void SetSlotDialogHooks(SlotDialogHook registerHook, SlotDialogHook unregisterHook)
{
    TheHooks().registerDialog = std::move(registerHook);
    TheHooks().unregisterDialog = std::move(unregisterHook);
}

void RegisterSlotDialog(QWidget* dialog, int slot)
{
    if (TheHooks().registerDialog)
        TheHooks().registerDialog(dialog, slot);
}

void UnregisterSlotDialog(QWidget* dialog, int slot)
{
    if (TheHooks().unregisterDialog)
        TheHooks().unregisterDialog(dialog, slot);
}

void SetSlotWindowHooks(SlotWindowHook registerHook, SlotWindowUnhook unregisterHook)
{
    TheHooks().registerWindow = std::move(registerHook);
    TheHooks().unregisterWindow = std::move(unregisterHook);
}

bool RegisterSlotWindow(int slot, QWidget* window)
{
    return TheHooks().registerWindow ? TheHooks().registerWindow(slot, window) : false;
}

void UnregisterSlotWindow(int slot, QWidget* window)
{
    if (TheHooks().unregisterWindow)
        TheHooks().unregisterWindow(slot, window);
}
