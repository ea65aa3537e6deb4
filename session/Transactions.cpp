// Transactions of a slot: the request built and optionally signed by the
// caller, carried by the slot's worker, one at a time, and the user's own
// orders entered into the replicas before the exchange's rows arrive.
//
// Hand-over between the caller and the worker: the caller puts the reply and
// then the request into the worker's pending slots and signals the
// transaction event; the worker takes the request out of its slot (an
// atomic exchange) before it uses it, and answers with the done or failed
// event. So a caller whose worker stops before taking the request can take
// it back and return at once, and a caller whose request was taken waits
// for the answer, which the stop makes come soon (it cancels the socket) -
// or for the worker's end. The caller never returns while the worker may
// still touch its request or reply.
#include "session/RequestSocket.h"

#include "core/Cp1251.h"
#include "core/LogTrace.h"
#include "platform/Event.h"
#include "session/OrderSigning.h"
#include "session/Request.h"
#include "session/SessionHost.h"
#include "session/SessionTrace.h"
#include "session/SlotMessages.h"
#include "session/SocketThread.h"
#include "session/WireFormat.h"
#include "tables/MteList.h"
#include "tables/rows/Order.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>

namespace {

// Longest reply message kept, in bytes.
constexpr qsizetype kMaxReplyMessage = 1023;
// Slices of the caller's wait: on the user interface thread the events
// waiting there (the worker's handshakes among them) are handled between
// slices; elsewhere the slices only look whether the worker still runs.
constexpr int64_t kUiSliceMs = 10;
constexpr int64_t kSliceMs = 50;
// Row-state bit of the user's own orders entered locally.
constexpr uint8_t kStateOwnOrder = 0x20;

const char* const kBusyText = "The previous transaction is not completed yet";

bool CallerOnUiThread()
{
    const ISessionHost* host = GetSessionHost();
    if (host)
        return host->IsUiThread();
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// GetResultText takes 32 bits; a 64-bit result keeps its kind (positive, or
// below the terminal's own range) when it is clamped.
int ResultKind(int64_t result)
{
    if (result > INT_MAX)
        return INT_MAX;
    if (result < INT_MIN)
        return INT_MIN;
    return static_cast<int>(result);
}

// The numbers of a "Numbers" text: each taken from the start of what is left
// (as strtoll does), then everything up to and including the next blank,
// comma, semicolon or tab dropped.
std::vector<int64_t> ParseNumbers(const QString& text)
{
    std::vector<int64_t> numbers;
    const QByteArray bytes = text.toLatin1();
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p < end) {
        numbers.push_back(std::strtoll(p, nullptr, 10));
        const char* next = p;
        while (next < end && std::strchr(" ,;\t", *next) == nullptr)
            ++next;
        p = next < end ? next + 1 : end;
    }
    return numbers;
}

} // namespace

int64_t ReadTransactionReply(const CReply& reply, QString& resultText, QString& numbers)
{
    QString message;
    AssignCp1251(message, reply.m_data.GetData(), std::min(reply.m_data.GetSize(), kMaxReplyMessage));
    resultText = GetResultText(ResultKind(reply.m_nResult), message);
    numbers = reply.GetHeader(QStringLiteral("Numbers"));
    return reply.m_nResult;
}

int64_t CRequestSocket::ExecuteTransaction(const QString& name, const QString& params, QString& resultText,
                                           QString& numbers)
{
    QElapsedTimer timer;
    timer.start();

    CRequest request(*this);
    request.m_nCode = Wire::kTransaction;
    request.m_nConnection = m_nConnection;
    request.m_nWord4 = 0;
    request.m_nCapabilities = 0;
    request.m_sName = name;
    request.m_sParams = params;
    QString marketId;
    {
        std::lock_guard guard(m_requestWordsLock);
        marketId = m_strMarketID;
    }
    request.AddHeader(QStringLiteral("MarketID"), marketId);
    request.AddHeaderInt(QStringLiteral("X"), 1);
    request.m_nSignatureWord = 0;
    CReply reply;

    int64_t result = 0;
    bool sent = false;
    QString signatureText;
    const COrderSigning* signing = GetOrderSigning();
    const bool sign = signing && signing->m_bSignOrders;

    auto finish = [&] {
        if (TraceTrans()) {
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (sign && sent)
                LogSlot(m_nSlot, QString::asprintf("%s executed, %.2f ms. ", name.toUtf8().constData(), ms) + resultText
                                     + QStringLiteral("Parameters: '%1'\nSignature: %2").arg(params, signatureText));
            else
                LogSlot(m_nSlot,
                        QString::asprintf("%s executed, %.2f ms. ", name.toUtf8().constData(), ms) + resultText);
        }
        return result;
    };

    if (sign) {
        request.m_nCode += Wire::kSignedFlag;
        CDataArray data;
        data.Append(WideToCp1251(name));
        data.AddByte(':');
        data.Append(WideToCp1251(params));
        data.AddByte(0);
        QByteArray signature(data.GetSize() + 4096, '\0');
        if (SignWithOrderCertificate(data, signature) != 0) {
            resultText = QStringLiteral("Signing failed.");
            result = -710;
            return finish();
        }
        request.m_signature.RemoveAll();
        request.m_signature.Append(signature);
        HexEncode(signature, signatureText);
    }

    // The worker of the slot never waits for itself.
    if (CSocketThread* current = CSocketThread::Current(); current && current->m_pSession == this) {
        resultText = QStringLiteral("Thread Error");
        result = -99;
        return finish();
    }

    const bool ui = CallerOnUiThread();
    // A dialog of the worker running on this thread lies beneath the caller
    // and waits for the trader, who cannot reach it while this wait holds
    // the user's input back: the worker would answer neither. Refused at
    // once, so that the trader answers that dialog and sends again.
    auto dialogBeneath = [&] { return ui && m_pUiCallsRunning->load() > 0; };
    auto refuseUnderDialog = [&] {
        resultText = WorkerWaitsOnDialogText();
        result = -100;
        return finish();
    };
    if (dialogBeneath())
        return refuseUnderDialog();
    // The user interface thread keeps handling its events while another
    // caller's transaction holds the lock: that one's worker may need them.
    // Any other caller (an automation client's, on the transaction pool)
    // finds the slot busy once its wait is over: the lock may be the
    // trader's, held until a slow exchange answers, and a pool thread left
    // waiting on it is one the clients of every other slot go without. The
    // wait is in real time, as the pool thread it holds is: until a time of
    // the system clock, which waits in pthread's timed lock; a wait for a
    // span (the steady clock's pthread_mutex_clocklock) is one that
    // ThreadSanitizer does not see, and it took the lock for never taken.
    std::unique_lock lock(m_transactionLock, std::defer_lock);
    if (ui) {
        while (!lock.try_lock()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (dialogBeneath())
                return refuseUnderDialog();
            QThread::msleep(1);
        }
    } else if (!lock.try_lock_until(std::chrono::system_clock::now()
                                    + std::chrono::milliseconds(std::max(0, TransactionBusyWait())))) {
        resultText = TransactionBusyText();
        return -100;
    }

    // A worker that is gone, stopping or has ended answers nothing.
    CSocketThread* worker = m_pThread;
    if (!worker || worker->m_bStop.load() || worker->HasEnded()) {
        resultText = QStringLiteral("Thread Error");
        result = -99;
        return finish();
    }
    if (m_nTransactions.load() > 0) {
        resultText = TransactionBusyText();
        return -100;
    }

    ++m_nTransactions;
    ++m_nTransactionWaits;
    worker->Event(CSocketThread::kTransactionDone).Reset();
    worker->Event(CSocketThread::kTransactionFailed).Reset();
    worker->m_pReply = &reply;
    worker->m_pRequest = &request;
    worker->Event(CSocketThread::kTransaction).Set();
    sent = true;

    enum class Outcome { Done, Failed, NotTaken };
    Outcome outcome = Outcome::Failed;
    CEvent* answers[2] = {&worker->Event(CSocketThread::kTransactionDone),
                          &worker->Event(CSocketThread::kTransactionFailed)};
    for (;;) {
        const int index = WaitForEvents(answers, 2, ui ? kUiSliceMs : kSliceMs);
        if (index == 0) {
            outcome = Outcome::Done;
            break;
        }
        if (index == 1) {
            outcome = Outcome::Failed;
            break;
        }
        if (worker->m_bStop.load() || worker->HasEnded()) {
            CRequest* pending = &request;
            if (worker->m_pRequest.compare_exchange_strong(pending, nullptr)) {
                // Never taken: the count is the worker's to lower if it ever
                // sees the event, and a new worker starts it at 0.
                worker->m_pReply = nullptr;
                outcome = Outcome::NotTaken;
                break;
            }
            if (worker->HasEnded()) {
                outcome = Outcome::Failed;
                break;
            }
        }
        // The worker is stopped and kept (not freed) while this wait runs,
        // even when the events handled here close the slot.
        if (ui)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (--m_nTransactionWaits == 0)
        m_retiredWorkers.clear();

    switch (outcome) {
    case Outcome::Done:
        result = ReadTransactionReply(reply, resultText, numbers);
        break;
    case Outcome::Failed:
        numbers.clear();
        resultText = QStringLiteral("Socket Error");
        result = -99;
        break;
    case Outcome::NotTaken:
        resultText = QStringLiteral("Thread Error");
        result = -99;
        break;
    }
    lock.unlock();
    return finish();
}

QString CRequestSocket::TransactionBusyText()
{
    return QString::fromLatin1(kBusyText);
}

QString CRequestSocket::WorkerWaitsOnDialogText()
{
    return QStringLiteral("The connection is waiting for the answer in its own dialog: answer that dialog first, "
                          "then send again");
}

int CRequestSocket::AddOwnOrder(const CLOrder* order, const QString& numbers)
{
    if (!order)
        return 0;
    CTableBase* replica = nullptr;
    uint8_t kind = 0;
    if (order->OrderClass == QLatin1String("N")) {
        replica = &m_ORDERS;
        kind = CLOrder::kKind;
    } else if (order->OrderClass == QLatin1String("S")) {
        replica = &m_STOPORDERS;
        kind = CLStopOrder::kKind;
    } else {
        return 0;
    }
    if (!replica->m_pTable)
        return 0;

    QMutexLocker lock(&replica->m_cs);
    // An own order already shown (neither deleted nor hidden) is not entered again.
    auto present = [replica](int64_t number) {
        CLOrder probe;
        probe.ORDERNO = number;
        const CItem* row = replica->FindRowByKey(replica->BuildOrderKey(probe));
        return row && row->IsVisible();
    };
    auto enter = [replica](CLOrder& copy) {
        copy.STATUS = QStringLiteral("A");
        copy.m_nState |= kStateOwnOrder;
        if (CItem* row = replica->AddOrderRow(copy))
            replica->AfterRowUpdate(row);
    };
    // The replica is named by its table code: a slot has one of each.
    auto notify = [this, replica] { PostMessage(WM_SLOT_OWNORDERS, replica->m_nTableCode); };

    if (order->ORDERNO > 0) {
        if (present(order->ORDERNO))
            return 1;
        CLOrder copy(*order);
        copy.m_nKind = kind;
        enter(copy);
        notify();
        return 1;
    }

    bool entered = false;
    for (const int64_t number : ParseNumbers(numbers)) {
        if (number <= 0 || present(number))
            continue;
        CLOrder copy(*order);
        copy.m_nKind = kind;
        copy.ORDERNO = number;
        copy.QUANTITY = 0;
        copy.HIDDEN = 0;
        enter(copy);
        entered = true;
    }
    if (entered)
        notify();
    return 1;
}
