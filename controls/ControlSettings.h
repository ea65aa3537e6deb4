#pragma once
// Application settings and services that controls use. The shell owns the
// settings and the slots; it sets these at start-up and when the user changes
// them, and controls never reach up into the shell for them. User-interface
// thread, except where a reader says otherwise.
#include <functional>

class QWidget;

// "TransparentSelection" (section "Initialization"): selected rows of lists
// with cell colours keep their own colours. Off until the shell sets it.
bool TransparentSelection();
void SetTransparentSelection(bool on);

// "ModalDialogsOpacity" (section "Initialization"): the opacity of modal
// dialogs in percent, 100 until the shell sets it.
int ModalDialogsOpacity();
void SetModalDialogsOpacity(int percent);
// The alpha (0-255) a dialog gets for the current setting, or -1 when the
// dialog stays opaque (100 and above).
int ModalDialogAlpha();
// Makes a dialog translucent by the setting; an opaque setting leaves it alone.
void ApplyModalDialogOpacity(QWidget* dialog);

// The terminal lock and its "LockScreen" option (section "Security"): while
// both are on, dialogs swallow every key but Pause.
bool TerminalLocked();
void SetTerminalLocked(bool locked);
bool LockScreenOption();
void SetLockScreenOption(bool on);
bool InputLocked();

// The dialog list of the current slot, which the slot closes when it ends.
// The shell sets the hooks; without them registering does nothing.
using SlotDialogHook = std::function<void(QWidget* dialog, int slot)>;
void SetSlotDialogHooks(SlotDialogHook registerHook, SlotDialogHook unregisterHook);
void RegisterSlotDialog(QWidget* dialog, int slot);
void UnregisterSlotDialog(QWidget* dialog, int slot = -1);

// The window list of one slot's session. The register hook answers false
// for a slot that does not exist; without hooks every slot is refused.
using SlotWindowHook = std::function<bool(int slot, QWidget* window)>;
using SlotWindowUnhook = std::function<void(int slot, QWidget* window)>;
void SetSlotWindowHooks(SlotWindowHook registerHook, SlotWindowUnhook unregisterHook);
bool RegisterSlotWindow(int slot, QWidget* window);
void UnregisterSlotWindow(int slot, QWidget* window);
