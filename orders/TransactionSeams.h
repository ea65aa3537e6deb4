#pragma once
// What the order code needs of its slot's session and of the window that runs
// a batch, as two small seams. The windows implement them over the slot's
// CRequestSocket and their own event loop; tests record what is sent and
// decide the replies.
#include <QString>

#include <cstdint>

class CLOrder;

class ITransactionSender {
public:
    virtual ~ITransactionSender() = default;
    // Runs one transaction and blocks until its reply: the result code (0 or
    // more on success, the order number for order entry; below 0 refused or
    // failed), the reply text and the reply's order numbers.
    virtual int64_t ExecuteTransaction(const QString& name, const QString& params, QString& replyText,
                                       QString& numbers) = 0;
    // Enters an order that was accepted into the slot's own orders (the
    // session files only TYPE "N" and "S").
    virtual void AddOwnOrder(const CLOrder& order, const QString& numbers) = 0;
};

// Paces a batch that runs on the user-interface thread: the pauses between
// transactions and the chance to serve Stop buttons, Esc and repaints.
class IBatchPacer {
public:
    virtual ~IBatchPacer() = default;
    // Waits the milliseconds while serving the window's events.
    virtual void Wait(int milliseconds) = 0;
    // Serves pending events; true when the user asked the batch to stop
    // (Stop pressed or Esc typed).
    virtual bool StopRequested() = 0;
};

// Progress of a long step: a status line and a progress bar.
class IProgressSink {
public:
    virtual ~IProgressSink() = default;
    virtual void SetStatusText(const QString& text) = 0;
    virtual void SetRange(int upper) = 0;
    virtual void Step() = 0;
};

// The progress of a run that no window watches: nothing to show.
class CQuietProgress : public IProgressSink {
public:
    void SetStatusText(const QString& text) override { (void)text; }
    void SetRange(int upper) override { (void)upper; }
    void Step() override {}
};
