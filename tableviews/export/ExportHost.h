#pragma once
// What an export needs of the user interface, so that the writers run and
// are tested without a display: message boxes over the window, the posted
// export report of the main window, the message pump, the progress
// indicator of the status bar, the wait cursor, and the clocks. The table
// window implements it.
#include "platform/TickCount.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>

// The message a table window posts to the main window around an automatic
// export (WM_SLOT_AUTOEXPORT): value 1 before, 0 after, 3 when it failed;
// the slot index with it.
inline constexpr int kSlotAutoExportMessage = 5141;
enum AutoExportReport : int { kAutoExportDone = 0, kAutoExportRunning = 1, kAutoExportFailed = 3 };

// A progress indicator in the first pane of the status bar; it disappears
// when destroyed.
class IExportProgress {
public:
    virtual ~IExportProgress() = default;
    virtual void StepIt() = 0;
};

class IExportHost {
public:
    virtual ~IExportHost() = default;

    // A message box over the window with an OK button; an empty caption is
    // the program's.
    virtual void MessageBox(const QString& text, const QString& caption) = 0;
    // Posts the export report (kSlotAutoExportMessage) for the slot.
    virtual void PostAutoExport(int value, int slot) = 0;
    // Dispatches pending messages; 0 when the program is quitting.
    virtual int PumpMessages() = 0;
    // As PumpMessages; 1 when a key press of Escape was among them.
    virtual int PumpMessagesUntilEscape() = 0;
    // True once the export's window has ended (closed by what a pump let
    // through): it stays until the pump has returned, but nothing more of
    // the export runs for it.
    virtual bool WindowEnded() const = 0;
    // A smooth indicator half the pane wide after the text, range 0..range;
    // null for none.
    virtual std::unique_ptr<IExportProgress> CreateProgress(const QString& text, int range) = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Millisecond tick count (wraps after 49.7 days) and wall clock: the
    // bodies are the system's clocks, which a host replaces only to pin time.
    virtual uint32_t TickCount() const { return GetTickCount(); }
    virtual QDateTime CurrentTime() const { return QDateTime::currentDateTime(); }
};
