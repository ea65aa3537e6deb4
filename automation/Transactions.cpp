#include "automation/Transactions.h"

#include "automation/AutomationHost.h"
#include "automation/AutomationSlot.h"
#include "automation/SfeResult.h"
#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "platform/Exceptions.h"
#include "platform/HappensBefore.h"
#include "session/RequestSocket.h"
#include "tables/rows/Order.h"
#include "tables/rows/Pair.h"
#include "tables/rows/TransactionParams.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPromise>
#include <QRunnable>
#include <QThreadPool>

#include <array>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

namespace TC = TableCode;

namespace {

// Transactions of each slot handed to the pool and not yet finished; read
// and written on the user-interface thread only.
std::array<int, 100> g_outstanding{};

// A thread for every slot: a slot has at most one client transaction on the
// pool (g_outstanding), which may wait as long as its exchange is slow, so
// with fewer threads a few slow slots would hold the clients of all others.
// Threads are made as they are needed and end when idle a while.
constexpr int kPoolThreads = int(std::tuple_size_v<decltype(g_outstanding)>);

QThreadPool& TransactionPool()
{
    // Never destroyed: a transaction still waiting for its gateway when the
    // process ends must not be waited for by a static destructor.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(kPoolThreads);
        return p;
    }();
    return *pool;
}

// The gateway's answer as ExecuteTransaction gives it.
struct Executed {
    int64_t result = 0;
    QString text;
    QString numbers;
};

// How a routine ends once its transaction was executed: on the
// user-interface thread, with the slot looked up again (null when it is gone).
using Finish = std::function<void(IAutomationSlot* slot, const Executed& executed, SfeReply& reply)>;

SfeFuture Finished(SfeReply reply, const SfeContinuation& then)
{
    if (then)
        then(reply);
    return ReadySfeReply(reply);
}

int* OutstandingOf(int32_t slotIndex)
{
    return slotIndex >= 0 && size_t(slotIndex) < g_outstanding.size() ? &g_outstanding[size_t(slotIndex)] : nullptr;
}

// One transaction on its way from the user-interface thread to the pool and
// back. It is made and destroyed on the user-interface thread: what it holds
// (the continuations with the records and objects they captured, the
// promise) is taken and dropped there, never on the pool.
struct Transaction {
    Transaction() = default;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // One dropped unfinished (its event still queued when the application
    // ended) leaves its slot free for the next application's transactions.
    ~Transaction() { Done(); }
    // The slot takes the next transaction.
    void Done()
    {
        if (std::exchange(done, true))
            return;
        if (int* count = OutstandingOf(slotIndex); count && *count > 0)
            --*count;
    }

    int32_t slotIndex = -1;
    // Looked up on the user-interface thread: a slot's adapter stays valid
    // as long as the slot array, which outlives every transaction.
    IAutomationSlot* target = nullptr;
    QString name;
    QString params;
    Finish finish;
    SfeContinuation then;
    QPromise<SfeReply> promise;
    // Written on the pool, read back on the user-interface thread.
    Executed executed;
    bool done = false;
};

// The end of a transaction, on the user-interface thread.
void FinishTransaction(std::unique_ptr<Transaction> transaction)
{
    Transaction& t = *transaction;
    t.Done();
    SfeReply reply;
    reply.sent = true;
    reply.result = t.executed.result;
    // The slot it ran on, unless the slot array changed meanwhile.
    IAutomationSlot* now = AutomationSlotAt(t.slotIndex);
    t.finish(now == t.target ? now : nullptr, t.executed, reply);
    if (t.then)
        t.then(reply);
    t.promise.addResult(reply);
    t.promise.finish();
}

// The way back: an event posted to an object of the user-interface thread.
// Qt's queue orders the post before the delivery with its own locks, out of
// ThreadSanitizer's sight, so the pool hands the receiver over once the
// event is made and the receiver takes it over first (platform/HappensBefore.h).
class CFinishedEvent : public QEvent {
public:
    explicit CFinishedEvent(std::unique_ptr<Transaction> transaction)
        : QEvent(Type()), m_transaction(std::move(transaction))
    {}
    static QEvent::Type Type()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    std::unique_ptr<Transaction> Take() { return std::move(m_transaction); }

private:
    std::unique_ptr<Transaction> m_transaction;
};

class CFinishReceiver : public QObject {
protected:
    bool event(QEvent* e) override
    {
        TakeOver(this);
        if (e->type() != CFinishedEvent::Type())
            return QObject::event(e);
        FinishTransaction(static_cast<CFinishedEvent*>(e)->Take());
        return true;
    }
};

// Made on the user-interface thread by the first transaction and never
// destroyed, so that the pool may always post to it.
QObject* FinishReceiver()
{
    static QObject* const receiver = new CFinishReceiver;
    return receiver;
}

// The transaction on a pool thread. The pool takes the task over with
// locks inside Qt: the user-interface thread hands it over once it is made,
// and run() takes it over before it reads anything of it.
class CTransactionRun : public QRunnable {
public:
    CTransactionRun(std::unique_ptr<Transaction> transaction, QObject* receiver)
        : m_transaction(std::move(transaction)), m_receiver(receiver)
    {}

    void run() override
    {
        TakeOver(this);
        Transaction& t = *m_transaction;
        if (t.target) {
            t.executed.result = t.target->ExecuteTransaction(t.name, t.params, t.executed.text, t.executed.numbers);
        } else {
            t.executed.result = -99;
            t.executed.text = QStringLiteral("Thread Error");
        }
        if (!QCoreApplication::instance()) {
            // No event loop to go back to: this is the only thread there is.
            FinishTransaction(std::move(m_transaction));
            return;
        }
        auto* event = new CFinishedEvent(std::move(m_transaction));
        HandOver(m_receiver);  // after the event is made: it is part of what is handed over
        QCoreApplication::postEvent(m_receiver, event);
    }

private:
    std::unique_ptr<Transaction> m_transaction;
    QObject* m_receiver;
};

// The transaction on the pool; finish and then on the user-interface thread.
SfeFuture Execute(int32_t slotIndex, const QString& name, const QString& params, Finish finish,
                  SfeContinuation then)
{
    // A client's call arriving while another client's transaction on this
    // slot is outstanding is refused as the session refuses a second one,
    // not queued behind it (it would wait without a time limit).
    int* outstanding = OutstandingOf(slotIndex);
    if (outstanding && *outstanding > 0) {
        Executed busy;
        busy.result = -100;
        busy.text = CRequestSocket::TransactionBusyText();
        SfeReply reply;
        reply.sent = true;
        reply.result = busy.result;
        finish(AutomationSlotAt(slotIndex), busy, reply);
        return Finished(reply, then);
    }
    if (outstanding)
        ++*outstanding;
    auto transaction = std::make_unique<Transaction>();
    transaction->slotIndex = slotIndex;
    transaction->target = AutomationSlotAt(slotIndex);
    transaction->name = name;
    transaction->params = params;
    transaction->finish = std::move(finish);
    transaction->then = std::move(then);
    SfeFuture future = transaction->promise.future();
    transaction->promise.start();
    auto* task = new CTransactionRun(std::move(transaction), FinishReceiver());
    HandOver(task);
    TransactionPool().start(task);
    return future;
}

// The parameter text, or the reason it cannot be built: such a transaction
// is not sent. A text longer than its field answers as a wrong value of that
// field (TooLongReply); a record the transaction does not take, -99 with the
// reason.
bool BuildParams(const CMicexIface& iface, int32_t code, const CItem& record, QString& params, SfeReply& failure)
{
    try {
        params = BuildTransactionParams(iface, code, record, 0);
    } catch (const CFieldTooLongException& error) {
        failure = TooLongReply(error);
        return false;
    } catch (const CInvalidArgException& error) {
        failure.retCode = -99;
        failure.resultMsg = error.GetErrorMessage();
        return false;
    }
    return true;
}

bool HasEnumCode(const CMicexIface* iface, const char* type, const QString& value)
{
    return iface && iface->FindEnumValue(QString::fromLatin1(type), value) != nullptr;
}

bool HasTransaction(const CMicexIface* iface, int32_t code)
{
    return iface && iface->FindTransactionById(code) != nullptr;
}

// The enumerated fields of a new order or stop order, in their order of
// checking; 0 when all pass.
int32_t CheckOrderEnums(const CMicexIface* iface, const CLOrder& o)
{
    if (!HasEnumCode(iface, "TBuySell", o.BUYSELL))
        return SFE_WRONGBUYSELL;
    if (!HasEnumCode(iface, "TMktLimit", o.MKTLIMIT))
        return SFE_WRONGMKTLIMIT;
    if (!HasEnumCode(iface, "TSplitFlag", o.SPLITFLAG))
        return SFE_WRONGSPLITFLAG;
    if (!HasEnumCode(iface, "TImmCancel", o.IMMCANCEL))
        return SFE_WRONGIMMCANCEL;
    if (!HasEnumCode(iface, "TEntryType", o.ENTERTYPE))
        return SFE_WRONGENTERTYPE;
    return SFE_OK;
}

int64_t PlusOffset(int64_t number, int64_t offset)
{
    int64_t shown = 0;
    if (__builtin_add_overflow(number, offset, &shown))
        return std::numeric_limits<int64_t>::max();
    return shown;
}

// The transaction's own result and text, not an SFE code.
void TakeResult(const Executed& executed, SfeReply& reply)
{
    reply.retCode = executed.result < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                    : executed.result > std::numeric_limits<int32_t>::max()
                        ? std::numeric_limits<int32_t>::max()
                        : int32_t(executed.result);
    reply.resultMsg = executed.text;
    reply.numbers = executed.numbers;
}

// A new order or stop order once executed: a result of 0 or more is the
// order's number and the order is the user's own at once; a positive one is
// what the client sees (plus the offset for an ordinary order).
Finish EnterOwnOrder(CLOrder order, const char* orderClass, bool withOffset)
{
    return [order, orderClass, withOffset](IAutomationSlot* slot, const Executed& executed, SfeReply& reply) mutable {
        TakeResult(executed, reply);
        const int64_t r = executed.result;
        if (r >= 0 && slot) {
            order.ORDERNO = r;
            order.OrderClass = QString::fromLatin1(orderClass);
            slot->AddOwnOrder(order, executed.numbers);
        }
        if (r > 0) {
            reply.orderNo = withOffset && slot ? PlusOffset(r, slot->OrdersOffset()) : r;
            reply.retCode = SFE_OK;
        } else {
            reply.orderNo = 0;
        }
    };
}

Finish MarkWithdrawn(CLOrder order, const char* orderClass)
{
    return [order, orderClass](IAutomationSlot* slot, const Executed& executed, SfeReply& reply) mutable {
        TakeResult(executed, reply);
        if (executed.result >= 0 && slot) {
            order.OrderClass = QString::fromLatin1(orderClass);
            slot->RemoveOwnOrder(order);
        }
    };
}

void ResultOnly(IAutomationSlot*, const Executed& executed, SfeReply& reply)
{
    TakeResult(executed, reply);
}

// The checks of a withdrawal or activation by number; 0 when they pass.
int32_t CheckNumbered(IAutomationSlot& slot, const CMicexIface* iface, int32_t code, const CLOrder& order,
                      bool stopOrder)
{
    if (!HasTransaction(iface, code))
        return SFE_TRANSNOTIMPLEMENTED;
    if (order.ORDERNO <= 0)
        return SFE_WRONGNUMBER;
    if (stopOrder && !slot.FindStopOrder(order.ORDERNO))
        return SFE_OBJECTNOTFOUND;
    return SFE_OK;
}

SfeFuture SendNumbered(int32_t slotIndex, const CLOrder& order, int32_t code, const char* name, bool stopOrder,
                       Finish finish, SfeContinuation then)
{
    IAutomationSlot* slot = AutomationSlotAt(slotIndex);
    if (!slot)
        return Finished(SfeCodeReply(SFE_WRONGSLOTID), then);
    const CMicexIface* iface = stopOrder ? slot->BrokerIface() : slot->ExchangeIface();
    if (const int32_t failed = CheckNumbered(*slot, iface, code, order, stopOrder))
        return Finished(SfeCodeReply(failed), then);
    QString params;
    SfeReply failure;
    if (!BuildParams(*iface, code, order, params, failure))
        return Finished(failure, then);
    return Execute(slotIndex, QString::fromLatin1(name), params, std::move(finish), std::move(then));
}

} // namespace

SfeFuture ReadySfeReply(const SfeReply& reply)
{
    QPromise<SfeReply> promise;
    SfeFuture future = promise.future();
    promise.start();
    promise.addResult(reply);
    promise.finish();
    return future;
}

SfeReply TooLongReply(const CFieldTooLongException& error)
{
    // The field's own code where it has one; fields of client codes and
    // firms answer as an unknown client or firm; references, texts and
    // the rest as a wrong number, the nearest there is.
    static constexpr std::pair<int32_t, int32_t> kCodes[] = {
        {FieldCode::ACCOUNT, SFE_WRONGACCOUNTID},     {FieldCode::SECBOARD, SFE_WRONGSECURITY},
        {FieldCode::SECCODE, SFE_WRONGSECURITY},      {FieldCode::ISSUECODE, SFE_WRONGSECURITY},
        {FieldCode::BUYSELL, SFE_WRONGBUYSELL},       {FieldCode::MKTLIMIT, SFE_WRONGMKTLIMIT},
        {FieldCode::SPLITFLAG, SFE_WRONGSPLITFLAG},   {FieldCode::IMMCANCEL, SFE_WRONGIMMCANCEL},
        {FieldCode::ENTERTYPE, SFE_WRONGENTERTYPE},   {FieldCode::STOPTYPE, SFE_WRONGSTOPTYPE},
        {FieldCode::MMORDER, SFE_WRONGMARKETMAKER},   {FieldCode::BLOCKSECURITIES, SFE_WRONGBLOCKSECURITIES},
        {FieldCode::BROKERREF, SFE_CLIENTNOTFOUND},   {FieldCode::CLIENTCODE, SFE_CLIENTNOTFOUND},
        {FieldCode::CPFIRMID, SFE_FIRMNOTFOUND},      {FieldCode::FIRMID, SFE_FIRMNOTFOUND},
    };
    int32_t code = SFE_WRONGNUMBER;
    for (const auto& [field, sfe] : kCodes)
        if (field == error.Field())
            code = sfe;
    SfeReply reply = SfeCodeReply(code);
    reply.resultMsg += QStringLiteral(": ") + error.GetErrorMessage();
    return reply;
}

SfeReply SfeCodeReply(int32_t code, HResult hr)
{
    SfeReply reply;
    reply.hr = hr;
    SetSfeResult(code, &reply.retCode, &reply.resultMsg);
    return reply;
}

SfeFuture SendOrderTransaction(int32_t slotIndex, const CLOrder& order, SfeContinuation then)
{
    IAutomationSlot* slot = AutomationSlotAt(slotIndex);
    if (!slot)
        return Finished(SfeCodeReply(SFE_WRONGSLOTID), then);
    const CMicexIface* iface = slot->ExchangeIface();
    if (!HasTransaction(iface, TC::ORDER))
        return Finished(SfeCodeReply(SFE_TRANSNOTIMPLEMENTED), then);
    if (!slot->FindTradeAccount(order.ACCOUNT))
        return Finished(SfeCodeReply(SFE_WRONGACCOUNTID), then);
    if (!slot->FindSecurity(order.SECBOARD, order.SECCODE))
        return Finished(SfeCodeReply(SFE_WRONGSECURITY), then);
    if (const int32_t failed = CheckOrderEnums(iface, order))
        return Finished(SfeCodeReply(failed), then);
    if (!order.MARKETMAKER().isEmpty() && !HasEnumCode(iface, "TYesNo", order.MARKETMAKER())
        && !HasEnumCode(iface, "TBoolChar", order.MARKETMAKER()))
        return Finished(SfeCodeReply(SFE_WRONGMARKETMAKER), then);
    if (order.QUANTITY <= 0)
        return Finished(SfeCodeReply(SFE_WRONGQUANTITY), then);
    if (order.HIDDEN < 0)
        return Finished(SfeCodeReply(SFE_WRONGHIDDEN), then);
    QString params;
    SfeReply failure;
    if (!BuildParams(*iface, TC::ORDER, order, params, failure))
        return Finished(failure, then);
    return Execute(slotIndex, QStringLiteral("ORDER"), params, EnterOwnOrder(order, "N", true), std::move(then));
}

SfeFuture SendStopOrderTransaction(int32_t slotIndex, const CLOrder& order, SfeContinuation then)
{
    IAutomationSlot* slot = AutomationSlotAt(slotIndex);
    if (!slot)
        return Finished(SfeCodeReply(SFE_WRONGSLOTID), then);
    // Stop orders are the broker server's: its description has the
    // transaction, its enumerations and its parameter layout.
    const CMicexIface* iface = slot->BrokerIface();
    if (!HasTransaction(iface, TC::STOPORDER))
        return Finished(SfeCodeReply(SFE_TRANSNOTIMPLEMENTED), then);
    if (!slot->FindTradeAccount(order.ACCOUNT))
        return Finished(SfeCodeReply(SFE_WRONGACCOUNTID), then);
    if (!slot->FindSecurity(order.SECBOARD, order.SECCODE))
        return Finished(SfeCodeReply(SFE_WRONGSECURITY), then);
    if (const int32_t failed = CheckOrderEnums(iface, order))
        return Finished(SfeCodeReply(failed), then);
    if (!HasEnumCode(iface, "TStopType", order.STOPTYPE()))
        return Finished(SfeCodeReply(SFE_WRONGSTOPTYPE), then);
    if (order.QUANTITY <= 0)
        return Finished(SfeCodeReply(SFE_WRONGQUANTITY), then);
    QString params;
    SfeReply failure;
    if (!BuildParams(*iface, TC::STOPORDER, order, params, failure))
        return Finished(failure, then);
    return Execute(slotIndex, QStringLiteral("STOPORDER"), params, EnterOwnOrder(order, "S", false),
                   std::move(then));
}

SfeFuture SendDeleteOrderTransaction(int32_t slotIndex, const CLOrder& order, SfeContinuation then)
{
    return SendNumbered(slotIndex, order, TC::WD_ORDER_BY_NUMBER, "WD_ORDER_BY_NUMBER", false,
                        MarkWithdrawn(order, "N"), std::move(then));
}

SfeFuture SendDeleteStopOrderTransaction(int32_t slotIndex, const CLOrder& order, SfeContinuation then)
{
    return SendNumbered(slotIndex, order, TC::WD_STOPORDER_BY_NUMBER, "WD_STOPORDER_BY_NUMBER", true,
                        MarkWithdrawn(order, "S"), std::move(then));
}

SfeFuture SendActivateStopOrderTransaction(int32_t slotIndex, const CLOrder& order, SfeContinuation then)
{
    return SendNumbered(slotIndex, order, TC::STOPORDER_ACTIVATE, "STOPORDER_ACTIVATE", true, ResultOnly,
                        std::move(then));
}

SfeFuture SendMoveOrdersTransaction(int32_t slotIndex, const CLPair& pair, SfeContinuation then)
{
    IAutomationSlot* slot = AutomationSlotAt(slotIndex);
    if (!slot)
        return Finished(SfeCodeReply(SFE_WRONGSLOTID), then);
    const CMicexIface* iface = slot->ExchangeIface();
    if (!HasTransaction(iface, TC::MOVE_ORDERS))
        return Finished(SfeCodeReply(SFE_TRANSNOTIMPLEMENTED), then);
    if (pair.ORDERNO <= 0 || pair.ORDERNO2 < 0)
        return Finished(SfeCodeReply(SFE_WRONGNUMBER), then);
    if (pair.QUANTITY < 0 || pair.QUANTITY2 < 0)
        return Finished(SfeCodeReply(SFE_WRONGQUANTITY), then);
    QString params;
    SfeReply failure;
    if (!BuildParams(*iface, TC::MOVE_ORDERS, pair, params, failure))
        return Finished(failure, then);
    return Execute(slotIndex, QStringLiteral("MOVE_ORDERS"), params, ResultOnly, std::move(then));
}

SfeFuture SendPreparedTransaction(int32_t slotIndex, const QString& name, const QString& params,
                                  SfeContinuation then)
{
    return Execute(slotIndex, name, params, ResultOnly, std::move(then));
}

int64_t ClientToExchangeOrderNo(int64_t clientNumber, int64_t offset)
{
    if (clientNumber <= 0)
        return 0;
    int64_t number = 0;
    if (__builtin_sub_overflow(clientNumber, offset, &number))
        return std::numeric_limits<int64_t>::min();
    return number;
}

void ReadMovedNumbers(const QString& numbers, int64_t offset, int64_t& orderNo1, int64_t& orderNo2)
{
    const QByteArray bytes = numbers.toLatin1();
    auto read = [offset](const char* text) {
        const int64_t n = std::strtoll(text, nullptr, 10);
        return n > 0 ? PlusOffset(n, offset) : n;
    };
    orderNo1 = read(bytes.constData());
    const qsizetype comma = bytes.indexOf(',');
    orderNo2 = comma < 0 ? 0 : read(bytes.constData() + comma + 1);
}

bool WaitForAutomationTransactions(int timeoutMs)
{
    return TransactionPool().waitForDone(timeoutMs);
}
