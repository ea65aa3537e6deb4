// Transactions against the local gateway: the request the worker carries,
// the result and its text, the one-at-a-time rule, signing, and a caller
// that is never left waiting when its worker cannot answer; and the user's
// own orders entered from a result or a "Numbers" list.
#include "support/Replicas.h"
#include "support/SessionHarness.h"

#include "session/OrderSigning.h"
#include "session/SocketThread.h"
#include "session/WireFormat.h"
#include "tables/rows/Order.h"
#include "tools/gateway/LocalGateway.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <thread>

namespace {

using gateway::CLocalGateway;

// The parameter text of a transaction of the description: every input
// field in its width, the given values left-aligned, the rest blanks.
QString Params(const CMicexIface& iface, const char* transaction, const QHash<QString, QString>& values)
{
    const CMicexMessage* message = iface.FindTransaction(QString::fromLatin1(transaction));
    // An unknown transaction name gives an empty text instead of a crash, and SetUp asserts that
    // the order text is not empty before a test can use it.
    if (!message)
        return QString();
    QString text;
    const CMicexFields& fields = message->GetInFields();
    for (qsizetype i = 0; i < fields.GetCount(); ++i) {
        const CMicexField* field = fields.GetAt(i);
        // The text has no separators, so each field must fill its width exactly. The last argument
        // cuts a value that is too long, and a field without a value becomes all blanks: in a
        // width of 4, "1" gives "1" and three blanks. A key in `values` that matches no field name
        // is dropped without notice.
        text += values.value(field->m_strName).leftJustified(field->m_nSize, QLatin1Char(' '), true);
    }
    return text;
}

// A buy of one lot below the market, which the demo market queues.
QString BuyOrder(const CMicexIface& iface)
{
    return Params(iface, "ORDER", {{QStringLiteral("BUYSELL"), QStringLiteral("B")},
                                   {QStringLiteral("MKTLIMIT"), QStringLiteral("L")},
                                   {QStringLiteral("SECBOARD"), QStringLiteral("TQBR")},
                                   {QStringLiteral("SECCODE"), QStringLiteral("BRVK")},
                                   {QStringLiteral("PRICE"), QStringLiteral("300.00")},
                                   {QStringLiteral("QUANTITY"), QStringLiteral("1")}});
}

// Each test gets its own gateway and its own environment, with slot 0 logged in and one valid
// order text ready to send. Members are destroyed in reverse order, so the gateway goes before the
// environment that holds the slot.
class Transactions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The start comes first because the server address below is built from the port the
        // gateway reports afterwards.
        ASSERT_TRUE(m_gateway.Start(0));
        m_env.m_host.m_connect.login = QStringLiteral("demo");
        m_env.m_host.m_connect.password = QStringLiteral("demo");
        m_env.m_host.m_connect.server = QStringLiteral("127.0.0.1:%1").arg(m_gateway.Port());
        m_env.m_host.m_connect.port = QStringLiteral("7800");
        m_s = &m_env.Slot(0);
        m_s->OpenSession(0);
        // Opening the session does not finish the login, so the events are driven until the slot
        // reports itself connected. The order text is built after that, because it is laid out
        // from the slot's exchange description.
        ASSERT_TRUE(m_env.DriveUntil([&] { return m_s->m_bConnected.load() == 1; }));
        m_order = BuyOrder(m_s->m_exchangeIface);
        ASSERT_FALSE(m_order.isEmpty());
    }
    void TearDown() override
    {
        // The hold is lifted before the release, so that a transaction arriving between the two
        // steps is not held again. This also covers a test that ended early with the hold still
        // on.
        m_gateway.GetFaults().holdTransactions = false;
        m_gateway.ReleaseTransactions();
    }

    // What one call gave back: the order number or negative code, the text for the user, and the
    // list of order numbers.
    struct Outcome {
        int64_t result = 0;
        QString text;
        QString numbers;
    };
    Outcome Execute(const char* name, const QString& params)
    {
        Outcome o;
        // The preset shows whether the call wrote to the list at all. A call turned away before
        // sending leaves "untouched", while a reply without a "Numbers" line makes the list empty.
        o.numbers = QStringLiteral("untouched");
        o.result = m_s->ExecuteTransaction(QString::fromLatin1(name), params, o.text, o.numbers);
        return o;
    }
    // Runs `call` from the event loop of the user interface thread, which a
    // transaction's wait keeps turning.
    void WhileWaiting(std::function<void()> call)
    {
        // The queued connection posts the call and returns, so it must be posted before the
        // Execute whose wait is to run it. The tests pass lambdas that capture locals by
        // reference, and those locals have to live until the call has run.
        QMetaObject::invokeMethod(&m_env.m_host.m_sink, std::move(call), Qt::QueuedConnection);
    }

    CSessionEnvironment m_env;
    CLocalGateway m_gateway;
    CRequestSocket* m_s = nullptr;
    QString m_order;
};

TEST_F(Transactions, AnOrderGetsItsNumberAndBecomesAnOwnOrder)
{
    const Outcome o = Execute("ORDER", m_order);
    // A positive result is the order number itself. The checks below use it as a key, so the test
    // stops here if there is none.
    ASSERT_GT(o.result, 0) << o.text.toStdString();
    EXPECT_EQ(o.text, QStringLiteral("Order %1 placed").arg(o.result));
    EXPECT_EQ(o.numbers, QString::number(o.result));
    // The count of outstanding transactions must be back at zero, or the next one would be refused
    // as a second.
    EXPECT_EQ(m_s->m_nTransactions.load(), 0);

    const gateway::Request sent = m_gateway.LastRequest();
    EXPECT_EQ(sent.code, Wire::kTransaction);
    EXPECT_EQ(sent.connection, -1);
    EXPECT_EQ(sent.headers.value(QStringLiteral("MarketID")), QStringLiteral("FNDT"));
    EXPECT_EQ(sent.headers.value(QStringLiteral("X")), QStringLiteral("1"));
    ASSERT_EQ(m_gateway.Journal().size(), 1);
    EXPECT_EQ(m_gateway.Journal().front().Field(QStringLiteral("SECCODE")), QStringLiteral("BRVK"));

    // The order shows at once as the user's own, once.
    ASSERT_TRUE(BindReplica(m_s->m_ORDERS, m_s->m_exchangeIface, QStringLiteral("ORDERS")));
    CLOrder record;
    record.OrderClass = QStringLiteral("N");
    record.ORDERNO = o.result;
    record.QUANTITY = 1;
    // The record and the list name the same order, and one row results. It keeps the record's
    // quantity of 1, although an order entered from a list gets quantity 0, so the list must not
    // overwrite an order that is already there.
    EXPECT_EQ(m_s->AddOwnOrder(&record, o.numbers), 1);
    const CLOrder* row = m_s->FindOrderByNumber(o.result);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->STATUS, QStringLiteral("A"));
    EXPECT_EQ(row->QUANTITY, 1);
    EXPECT_EQ(row->m_nState & 0x20, 0x20);
    // The return value says that the order was accepted for its replica, not that a row was added:
    // the repeat also gives 1 while the count stays at one row.
    EXPECT_EQ(m_s->AddOwnOrder(&record, o.numbers), 1);
    EXPECT_EQ(m_s->m_ORDERS.GetCount(), 1);
    // The message travels through the event loop. The test waits for the first one and then pumps
    // once more, so that a wrongly posted second message would arrive before the exact count is
    // checked.
    ASSERT_TRUE(PumpUntil([&] { return m_env.m_host.m_sink.Count(WM_SLOT_OWNORDERS) >= 1; }));
    PumpEvents();
    EXPECT_EQ(m_env.m_host.m_sink.Count(WM_SLOT_OWNORDERS), 1) << "the second entry found the order there";
    // The message carries the kind of the rows entered: 4 for orders here, 107 for stop orders in
    // the OwnOrders tests.
    EXPECT_EQ(m_env.m_host.m_sink.Of(WM_SLOT_OWNORDERS).front().value, 4);
}

TEST_F(Transactions, ResultTextsAreTheGatewaysOrTheTerminalsOwn)
{
    // Longer than the text a caller gets back: of these 1500 characters the first 1023 are
    // expected.
    const QString longText(1500, QLatin1Char('x'));
    struct Case {
        int64_t code;
        QString message;
        QString text;
        bool wide = false;
    } const cases[] = {
        {-5, QString(), QStringLiteral("MTE Error -5")},
        {-3, QStringLiteral("Not this one"), QStringLiteral("MTE Error -3")},
        {-18, QStringLiteral("Rejected: price out of range"), QStringLiteral("Rejected: price out of range")},
        {-8, QStringLiteral("Insufficient funds"), QStringLiteral("Insufficient funds")},
        {-90, QStringLiteral("Extended reason"), QStringLiteral("Extended reason")},
        {0, QString(), QString()},
        {-18, longText, longText.left(1023)},
        // A 64-bit order number keeps all its bits, and its text.
        {5000000001LL, QStringLiteral("Order 5000000001 placed"), QStringLiteral("Order 5000000001 placed"), true},
        {3000000000LL, QStringLiteral("Order placed"), QStringLiteral("Order placed"), true},
    };
    // The code decides whose text is shown. For -18, -8 and -90 the gateway's message comes
    // through, while -3 gives "MTE Error -3" even though the gateway sent "Not this one". A zero
    // result without a message leaves the text empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        m_gateway.GetFaults().SetRefusalText(c.message);
        m_gateway.GetFaults().refuseTransactionCode = c.code;
        // The wide form is needed for numbers beyond a signed 32-bit field. Cut to 32 bits,
        // 5000000001 would become 705032705, and 3000000000 would turn into -1294967296 and look
        // like an error code.
        m_gateway.GetFaults().wideResult = c.wide ? 1 : 0;
        // The refusal is switched on anew for each case, after its text, code and width are in
        // place, so the reply carries the values of that case.
        m_gateway.GetFaults().refuseTransactions = 1;
        const Outcome o = Execute("ORDER", m_order);
        EXPECT_EQ(o.result, c.code);
        EXPECT_EQ(o.text, c.text);
        EXPECT_EQ(o.numbers, QString()) << "a reply without the line empties it";
    }
}

TEST_F(Transactions, ASecondTransactionWhileOneIsOutstandingIsRefused)
{
    // With the answer held back, the first transaction is certain to be still waiting when the
    // queued call runs.
    m_gateway.GetFaults().holdTransactions = true;
    Outcome nested;
    WhileWaiting([&] {
        // This call runs on the same thread, inside the wait of the first one. It has to be
        // refused at once, because waiting its turn here would block the very call it waits for.
        nested = Execute("ORDER", m_order);
        // The hold is lifted and the first transaction released from inside its own wait; without
        // this the outer call would get no answer.
        m_gateway.GetFaults().holdTransactions = false;
        m_gateway.ReleaseTransactions();
    });
    const Outcome first = Execute("ORDER", m_order);
    EXPECT_EQ(nested.result, -100);
    EXPECT_EQ(nested.text, QStringLiteral("The previous transaction is not completed yet"));
    // The refusal happens before a request is made, so the caller's list is left as it was.
    EXPECT_EQ(nested.numbers, QStringLiteral("untouched"));
    EXPECT_GT(first.result, 0) << first.text.toStdString();
    EXPECT_EQ(m_gateway.Journal().size(), 1) << "the refused one never went out";

    // Callers on other threads take their turns: each one completes.
    Outcome fromAutomation[2];
    // Unlike the nested call, a call from another thread may wait for its turn. The main thread
    // sits in join and turns no events meanwhile, so both calls must finish without its event
    // loop. Each thread writes its own array element, so no lock is needed.
    std::thread a([&] { fromAutomation[0] = Execute("ORDER", m_order); });
    std::thread b([&] { fromAutomation[1] = Execute("ORDER", m_order); });
    a.join();
    b.join();
    EXPECT_GT(fromAutomation[0].result, 0) << fromAutomation[0].text.toStdString();
    EXPECT_GT(fromAutomation[1].result, 0) << fromAutomation[1].text.toStdString();
    // One order from the first part and one from each thread.
    EXPECT_EQ(m_gateway.Journal().size(), 3);
}

TEST_F(Transactions, NoWorkerOrALostConnectionFailsWithoutHanging)
{
    // A slot with no worker fails at once.
    CRequestSocket& idle = m_env.Slot(1);
    Outcome o;
    o.numbers = QStringLiteral("untouched");
    o.result = idle.ExecuteTransaction(QStringLiteral("ORDER"), m_order, o.text, o.numbers);
    // Both failures in this test give -99, and the text and the list tell them apart. With no
    // worker it is "Thread Error" and the list is untouched; with the connection lost after
    // sending it is "Socket Error" and the list is emptied.
    EXPECT_EQ(o.result, -99);
    EXPECT_EQ(o.text, QStringLiteral("Thread Error"));
    EXPECT_EQ(o.numbers, QStringLiteral("untouched"));

    // The gateway drops the connection instead of answering.
    m_gateway.GetFaults().dropConnection = 1;
    o = Execute("ORDER", m_order);
    EXPECT_EQ(o.result, -99);
    EXPECT_EQ(o.text, QStringLiteral("Socket Error"));
    EXPECT_EQ(o.numbers, QString());
    // A failed transaction must give up its place too, otherwise the slot would refuse every later
    // one.
    EXPECT_EQ(m_s->m_nTransactions.load(), 0);
}

TEST_F(Transactions, ClosingTheSlotDuringTheWaitEndsIt)
{
    // The gateway sits on the transaction; meanwhile the user interface
    // thread, still turning its events, closes the slot.
    m_gateway.GetFaults().transactionDelayMs = 60000;
    WhileWaiting([&] {
        // The close must come after the gateway has received the transaction. Closing earlier
        // could test a request that was never sent.
        m_gateway.WaitForJournal(1, testwait::kHangMs);
        // The close runs inside ExecuteTransaction's own wait, on the same stack. The worker
        // therefore cannot be freed here; it is set aside among the retired workers until the wait
        // has returned.
        m_s->CloseSession(0);
    });
    QElapsedTimer timer;
    timer.start();
    const Outcome o = Execute("ORDER", m_order);
    // Far short of the gateway's minute: the close ended the wait.
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(o.result, -99);
    EXPECT_EQ(o.text, QStringLiteral("Socket Error"));
    EXPECT_EQ(m_s->Worker(), nullptr);
    EXPECT_TRUE(m_s->m_retiredWorkers.empty()) << "the stopped worker is freed once the wait is over";

    // A slot being closed takes no transaction at all.
    const Outcome after = Execute("ORDER", m_order);
    // The same result as for a slot that never had a worker.
    EXPECT_EQ(after.result, -99);
    EXPECT_EQ(after.text, QStringLiteral("Thread Error"));
}

// One signer in the forms the signing test needs: the certificate as DER for the terminal's file
// and as PEM for the gateway, and the private key as PEM.
struct Certificate {
    QByteArray der;
    QByteArray pem;
    QByteArray keyPem;
};

// Builds a self-signed certificate in memory: subject and issuer are the same name, and the
// signature is made with the certificate's own key.
Certificate MakeSigner()
{
    Certificate out;
    EVP_PKEY* key = EVP_RSA_gen(1024);
    X509* cert = X509_new();
    // The version field counts from zero, so 2 means X.509 version 3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
    // Both times are offsets in seconds from now, so the certificate is valid from this moment for
    // 86400 seconds, one day.
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Trader"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    // With a null output pointer i2d_X509 returns the encoded length and writes nothing, which
    // gives the size of the buffer for the second call.
    out.der = QByteArray(i2d_X509(cert, nullptr), '\0');
    // i2d_X509 moves the pointer it is given past the bytes written, so it gets a copy and the
    // array's own pointer stays put.
    auto* p = reinterpret_cast<unsigned char*>(out.der.data());
    i2d_X509(cert, &p);
    auto pem = [](auto write) {
        BIO* bio = BIO_new(BIO_s_mem());
        write(bio);
        char* data = nullptr;
        // The pointer obtained here leads into the BIO's own buffer, so the bytes are copied into
        // the array before the BIO is freed.
        const long length = BIO_get_mem_data(bio, &data);
        QByteArray bytes(data, int(length));
        BIO_free(bio);
        return bytes;
    };
    out.pem = pem([&](BIO* bio) { PEM_write_bio_X509(bio, cert); });
    out.keyPem = pem([&](BIO* bio) { PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
    // The certificate holds its own reference to the key, so both objects are freed here. What is
    // returned are plain byte copies.
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

// The function returns void because ASSERT_TRUE needs that. QFile closes and flushes when it goes
// out of scope, so the bytes are on disk before the signing setup looks for them.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST_F(Transactions, ASignedTransactionGoesOutAs0x3002AndVerifies)
{
    const Certificate signer = MakeSigner();
    const QString file = m_env.DataPath(QStringLiteral("orders.cer"));
    WriteFile(file, signer.der);
    WriteFile(m_env.DataPath(QStringLiteral("orders.key")), signer.keyPem);
    m_gateway.SetTrustedCertificate(signer.pem);
    COrderSigning signing;
    signing.m_bSignOrders = 1;
    // The settings name the certificate alone. The key is expected beside it under the same base
    // name, orders.key for orders.cer, which is why removing that file below makes signing fail.
    signing.m_strCertificateFile = file;
    signing.SetupOrderSigning();
    SetOrderSigning(&signing);

    const Outcome o = Execute("ORDER", m_order);
    EXPECT_GT(o.result, 0) << o.text.toStdString();
    EXPECT_EQ(m_gateway.LastRequest().code, Wire::kSignedTransaction);
    ASSERT_EQ(m_gateway.Journal().size(), 1);
    EXPECT_TRUE(m_gateway.Journal().front().signaturePresent);
    EXPECT_TRUE(m_gateway.Journal().front().signatureVerified) << "over \"name:params\" and a zero byte";

    // Without the private key nothing is signed and nothing is sent.
    QFile::remove(m_env.DataPath(QStringLiteral("orders.key")));
    // The setup is run again so that it meets the missing key.
    signing.SetupOrderSigning();
    const Outcome unsigned_ = Execute("ORDER", m_order);
    EXPECT_EQ(unsigned_.result, -710);
    EXPECT_EQ(unsigned_.text, QStringLiteral("Signing failed."));
    // Still the one signed order: a signing failure does not fall back to sending the transaction
    // unsigned.
    EXPECT_EQ(m_gateway.Journal().size(), 1);
    // The registered pointer leads to a local object, so it is taken back before that object is
    // destroyed.
    SetOrderSigning(nullptr);
}

// --- Own orders ------------------------------------------------------------------------

class OwnOrders : public ::testing::Test {
protected:
    // No gateway runs here. The two descriptions are loaded directly, and each replica is bound by
    // hand: orders from the exchange's description, stop orders from the broker's.
    void SetUp() override
    {
        LoadGatewayIface(gateway::Iface::Exchange, m_exchange);
        LoadGatewayIface(gateway::Iface::Broker, m_broker);
        ASSERT_TRUE(BindReplica(m_s.m_ORDERS, m_exchange, QStringLiteral("ORDERS")));
        ASSERT_TRUE(BindReplica(m_s.m_STOPORDERS, m_broker, QStringLiteral("STOPORDERS")));
    }
    // A number of 0 means the record has none of its own, so the numbers must come from the list.
    // Quantity and hidden quantity are not zero, so that a test can see whether they were kept or
    // cleared.
    static CLOrder Record(const char* type, int64_t number = 0)
    {
        CLOrder record;
        record.OrderClass = QString::fromLatin1(type);
        record.ORDERNO = number;
        record.QUANTITY = 10;
        record.HIDDEN = 5;
        record.SECCODE = QStringLiteral("BRVK");
        return record;
    }
    std::vector<int64_t> Numbers(const CTableBase& replica) const
    {
        std::vector<int64_t> out;
        for (CItem* row : replica)
            out.push_back(static_cast<CLOrder*>(row)->ORDERNO);
        return out;
    }
    // Pumps first, since the messages are queued. The count covers the whole test, so the checks
    // compare running totals, not the effect of the last call.
    int Posted()
    {
        PumpEvents();
        return m_env.m_host.m_sink.Count(WM_SLOT_OWNORDERS);
    }

    CSessionEnvironment m_env;
    CRequestSocket& m_s = m_env.Slot(0);
    CMicexIface m_exchange;
    CMicexIface m_broker;
};

TEST_F(OwnOrders, ANumbersListEntersEachNumberOnce)
{
    const CLOrder record = Record("N");
    // The list is split at blanks, commas and semicolons, giving 12, 13, 0, x and 14, of which
    // three are usable numbers.
    EXPECT_EQ(m_s.AddOwnOrder(&record, QStringLiteral("12 13,0;x 14")), 1);
    EXPECT_EQ(Numbers(m_s.m_ORDERS), (std::vector<int64_t>{12, 13, 14})) << "0 and the non-number are skipped";
    for (CItem* row : m_s.m_ORDERS) {
        const auto* order = static_cast<CLOrder*>(row);
        EXPECT_EQ(order->STATUS, QStringLiteral("A"));
        // An order known from a list alone does not take over the record's quantities of 10 and 5,
        // while other fields, such as the security code, are copied.
        EXPECT_EQ(order->QUANTITY, 0);
        EXPECT_EQ(order->HIDDEN, 0);
        EXPECT_EQ(order->SECCODE, QStringLiteral("BRVK"));
        EXPECT_EQ(order->m_nState & 0x20, 0x20);
        EXPECT_EQ(order->m_nKind, 4);
    }
    // One message for the whole call, not one for each of the three orders.
    EXPECT_EQ(Posted(), 1);

    // Numbers already there, an empty list, a lone separator: nothing
    // entered, nothing posted.
    for (const char* numbers : {"13;14", "", ",", "-7 0"}) {
        EXPECT_EQ(m_s.AddOwnOrder(&record, QString::fromLatin1(numbers)), 1);
        EXPECT_EQ(m_s.m_ORDERS.GetCount(), 3) << numbers;
    }
    EXPECT_EQ(Posted(), 1);

    // A number whose row was removed counts as not there: it is entered
    // (into the row its key names) and the views are told.
    m_s.m_ORDERS.GetAt(0)->m_nState |= kStateDeleted;
    EXPECT_EQ(m_s.AddOwnOrder(&record, QStringLiteral("12")), 1);
    EXPECT_EQ(Posted(), 2);
    EXPECT_EQ(m_s.m_ORDERS.GetCount(), 3);
}

TEST_F(OwnOrders, StopOrdersGoToTheirReplicaAndOtherTypesNowhere)
{
    // The number does not fit in 32 bits, so a shortened key would make the lookup below miss.
    const CLOrder stop = Record("S", 9000000000LL);
    EXPECT_EQ(m_s.AddOwnOrder(&stop, QString()), 1);
    ASSERT_EQ(m_s.m_STOPORDERS.GetCount(), 1);
    const CItem* row = m_s.m_STOPORDERS.GetHead();
    EXPECT_EQ(row->m_nKind, 107);
    EXPECT_STREQ(row->GetRuntimeClassName(), "CLStopOrder");
    EXPECT_EQ(static_cast<const CLOrder*>(row)->QUANTITY, 10) << "a numbered order keeps its quantities";
    EXPECT_EQ(m_s.FindStopOrder(9000000000LL), row);
    // Checked before any pumping: AddOwnOrder queues its message and does not deliver it during
    // the call.
    EXPECT_EQ(m_env.m_host.m_sink.Count(WM_SLOT_OWNORDERS), 0);
    EXPECT_EQ(Posted(), 1);
    EXPECT_EQ(m_env.m_host.m_sink.Of(WM_SLOT_OWNORDERS).front().value, 107);

    const CLOrder deal = Record("A", 77);
    const CLOrder untyped = Record("", 78);
    // Number and list are both valid here, so the refusal comes from the order type alone.
    EXPECT_EQ(m_s.AddOwnOrder(&deal, QStringLiteral("77")), 0);
    EXPECT_EQ(m_s.AddOwnOrder(&untyped, QStringLiteral("78")), 0);
    EXPECT_EQ(m_s.AddOwnOrder(nullptr, QStringLiteral("79")), 0);

    // An unbound replica takes nothing.
    CRequestSocket& other = m_env.Slot(1);
    const CLOrder order = Record("N", 80);
    EXPECT_EQ(other.AddOwnOrder(&order, QString()), 0);
    EXPECT_EQ(other.m_ORDERS.GetCount(), 0);
    // The total is still the one message of the stop order; none of the refused calls posted.
    EXPECT_EQ(Posted(), 1);
}

} // namespace
