// The local gateway on the wire, as the terminal's session sees it: every
// standard table opened with the session's parameters and read by the
// terminal's own replicas, refreshes, closes, reconnection, password change
// and signed transactions.
#include "core/iface/MicexIface.h"
#include "session/GatewayClient.h"
#include "session/RequestSocket.h"
#include "session/WireFormat.h"
#include "support/WireFixture.h"
#include "tables/rows/Security.h"
#include "tools/gateway/Catalog.h"
#include "tools/gateway/GatewayCrypto.h"
#include "tools/gateway/LocalGateway.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <map>
#include <set>

namespace {

using gwtest::Block;
using gwtest::ParseBlocks;
using gwtest::Replica;

using TablesFixture = gwtest::WireFixture;

// The first parameters the session opens a standard table with.
QString StandardParams(const CMicexIface& broker, const QString& table)
{
    // The casts fix the argument types that BuildTableParams receives: a bare 0 would arrive as
    // int, so TRADES would no longer pass a 64-bit number followed by a 32-bit one.
    const int32_t code = ResolveMessageId(table);
    if (table == QLatin1String("SECURITIES"))
        return broker.BuildTableParams(code, QStringLiteral("MICEX"), QString());
    if (table == QLatin1String("CROSSRATES") || table == QLatin1String("FIRM_HOLDING_TOTAL"))
        return broker.BuildTableParams(code, QString(), QString());
    if (table == QLatin1String("TRADES"))
        return broker.BuildTableParams(code, int64_t(0), int32_t(0));
    if (table == QLatin1String("ALL_TRADES") || table == QLatin1String("NEWS"))
        return broker.BuildTableParams(code, int64_t(0));
    if (table == QLatin1String("RATING") || table == QLatin1String("DEPOACCOUNTS"))
        return broker.BuildTableParams(code, int32_t(0));
    // Tables not named above are opened with a null string. A standard table that needs parameters
    // must get a branch here, or the open test below sends it none.
    return QString();
}

// Every standard table opens with the session's parameters, its first block
// is one the terminal's replica reads without an error, and the terminal
// decodes each row to what the gateway holds; refreshes then bring the moving
// tables' changes.
TEST_F(TablesFixture, EveryStandardTableOpensAndTheTerminalReadsWhatTheGatewayHolds)
{
    // The order of this list fixes the references: a name at index 3 is opened under 100 + 3 =
    // 103. The lookups by names.indexOf near the end rely on that, so the loop must raise the
    // reference exactly once per name.
    const QStringList names = gateway::StandardTableNames();
    // Keyed by reference because a refresh block carries the reference given at opening, not the
    // table's name or handle.
    std::map<int32_t, std::unique_ptr<Replica>> replicas;   // by reference
    std::map<int32_t, QString> tableOf;
    std::vector<int> handles;
    int32_t reference = 100;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QByteArray data;
        const int64_t handle = Open(name, StandardParams(m_broker, name), reference, data);
        // On a refusal the data holds the gateway's text, so it is printed as the reason for the
        // failure.
        ASSERT_GT(handle, 0) << data.constData();
        // The second argument tells ParseBlocks which reply it is reading: false for the data of
        // an open, true for the data of a refresh.
        const auto blocks = ParseBlocks(data, false);
        ASSERT_EQ(blocks.size(), 1u);
        auto replica = std::make_unique<Replica>(m_broker, name);
        ASSERT_NE(replica->m_pTable, nullptr);
        ASSERT_TRUE(replica->Apply(blocks[0].bytes)) << replica->m_strError.toStdString();
        const gateway::CatalogTable* table = gateway::FindCatalogTable(name);
        ASSERT_NE(table, nullptr);
        // Taken before this test steps the market or refreshes, so that the rows still match what
        // the open sent. Read later, the moving tables would differ from the replica.
        const auto rows = m_gateway.Market().Rows(name, m_client.m_nClientID);
        if (table->seeded) {
            EXPECT_GT(replica->GetCount(), 0) << "a table the demo fills arrived empty";
        }
        // A positional replica is exempt from the row count check, but its rows are still compared
        // field by field below, as far as both lists reach.
        if (!replica->m_bPositional) {
            EXPECT_EQ(replica->GetCount(), rows.size());
        }
        // Every field with a plain member decodes to the gateway's value.
        const CMicexFields& fields = replica->m_pTable->GetOutFields();
        // Pairs the replica's nth row with the gateway's nth row, so the comparison depends on
        // both keeping the same order. The check inside the loop stops it from reading past the
        // gateway's rows if the replica holds more.
        qsizetype index = 0;
        for (CItem* row : *replica) {
            if (index >= rows.size())
                break;
            for (qsizetype i = 0; i < fields.GetCount(); ++i) {
                const CMicexField& f = *fields.GetAt(i);
                if (f.m_nType == 0x22)
                    continue;   // fixed point: the gateway's text is mantissa and decimals
                int64_t number = 0;
                QString text;
                const QString expected = rows[index].value(f.m_strName);
                // The integer read is tried first. A field of type 0x21 is sent on to the text
                // branch even when that read succeeds, and a member that can be read neither way
                // is passed over without a failure.
                if (CTableList::ReadInt64Member(*row, int(f.m_nCode), number) && f.m_nType != 0x21) {
                    EXPECT_EQ(QString::number(number), expected) << f.m_strName.toStdString();
                } else if (CTableList::ReadTextMember(*row, int(f.m_nCode), text)) {
                    // The decoded text is trimmed and the expected value is not, so padding from
                    // the record does not count as a difference.
                    EXPECT_EQ(text.trimmed(), expected) << f.m_strName.toStdString();
                }
            }
            ++index;
        }
        handles.push_back(int(handle));
        tableOf[reference] = name;
        // Moved last because the checks above still use the local pointer. From here on the
        // replica is reached through its reference.
        replicas[reference] = std::move(replica);
        ++reference;
    }

    // Collects names over all the rounds: a moving table has to appear in at least one refresh,
    // while a still table fails the test if it appears in any.
    std::set<QString> changed;
    for (int round = 0; round < 20; ++round) {
        m_gateway.Market().Step(5);
        const CReply reply = Refresh(handles);
        for (const Block& b : ParseBlocks(reply.m_data.ToByteArray(), true)) {
            // Must come before the lookup below: operator[] on an unknown reference would insert
            // an empty pointer, and Apply would then be called through null.
            ASSERT_TRUE(replicas.count(b.reference)) << b.reference;
            EXPECT_TRUE(replicas[b.reference]->Apply(b.bytes)) << tableOf[b.reference].toStdString();
            changed.insert(tableOf[b.reference]);
        }
    }
    for (const char* moving : {"SECURITIES", "ALL_TRADES", "TESYSTIME", "INDEXES", "HISTORY", "HISTORY_DAILY"})
        EXPECT_TRUE(changed.count(QLatin1String(moving))) << moving << " did not move";
    for (const char* still : {"BOARDS", "MARKETS", "FIRMS", "SETTLECODES"})
        EXPECT_FALSE(changed.count(QLatin1String(still))) << still << " sent rows that did not change";
    EXPECT_EQ(replicas[int32_t(100 + names.indexOf(QStringLiteral("TESYSTIME")))]->GetCount(), 1)
        << "the system time is one row, replaced by every refresh";

    // The terminal's securities replica follows the gateway's prices.
    Replica& securities = *replicas[int32_t(100 + names.indexOf(QStringLiteral("SECURITIES")))];
    // Read again after the last refresh with no Step in between, so the replica and the gateway
    // should stand at the same prices.
    const auto rows = m_gateway.Market().Rows(QStringLiteral("SECURITIES"));
    int compared = 0;
    for (CItem* item : securities) {
        // The cast is unchecked. It holds because this replica was created for SECURITIES, whose
        // rows are CLSecurity objects.
        const auto* s = static_cast<const CLSecurity*>(item);
        for (const auto& row : rows) {
            if (row.value(QStringLiteral("SECBOARD")) == s->SECBOARD && row.value(QStringLiteral("SECCODE")) == s->SECCODE) {
                EXPECT_EQ(QString::number(s->LAST), row.value(QStringLiteral("LAST"))) << s->SECCODE.toStdString();
                ++compared;
            }
        }
    }
    // Without this count the loops above could match nothing and still pass. Equality means that
    // as many board and code pairs were found as the gateway has rows.
    EXPECT_EQ(compared, rows.size());
}

TEST_F(TablesFixture, OpenedTableBlockStartsWithTheClientsReference)
{
    QByteArray data;
    // The parameters are fixed-width text of 16 characters: MICEX padded with blanks to 12, then
    // the four characters of the board. Leaving the last four blank, as the second open does,
    // selects all boards.
    const int64_t handle = Open(QStringLiteral("SECURITIES"), QStringLiteral("MICEX       TQBR"), 4711, data);
    ASSERT_GT(handle, 0);
    const auto blocks = ParseBlocks(data, false);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].reference, 4711);
    EXPECT_GE(blocks[0].records.size(), 20u);
    const int64_t all = Open(QStringLiteral("SECURITIES"), QStringLiteral("MICEX           "), 4712, data);
    ASSERT_GT(all, 0);
    EXPECT_GT(ParseBlocks(data, false)[0].records.size(), blocks[0].records.size())
        << "a blank board asks for every board; TQBR for its own securities only";
    // The size of a record on the wire must equal the record size computed from the broker's
    // interface description; otherwise every field after the first difference would be read from
    // the wrong offset.
    EXPECT_EQ(blocks[0].records[0].size(), m_broker.FindTable(QStringLiteral("SECURITIES"))->GetOutFields().GetRecordSize());

    const int64_t book = Open(QStringLiteral("ORDERBOOK"), QStringLiteral("TQBRBRVK        "), 12, data);
    ASSERT_GT(book, 0);
    EXPECT_NE(book, handle) << "every open gets its own handle";
    const auto bookBlocks = ParseBlocks(data, false);
    ASSERT_EQ(bookBlocks.size(), 1u);
    // The mask tests the top bit alone, so the check holds whatever the rest of the word contains.
    EXPECT_NE(bookBlocks[0].countWord & 0x80000000u, 0u) << "an order book replaces its rows";
}

TEST_F(TablesFixture, RefusedOpenCarriesANegativeResultAndText)
{
    struct Case {
        const char* what;
        QString name;
        QString params;
        int refuse;
    };
    // The first three cases leave the fault at 0, so the refusal has to come from the gateway's
    // own checks. TQBRNONE is padded to the same 16 characters as a valid order book request,
    // which makes the unknown security the reason and not the width. BOARDS opens without
    // parameters in the other tests, so its refusal here comes from the fault.
    const Case cases[] = {
        {"unknown table", QStringLiteral("NO_SUCH_TABLE"), QString(), 0},
        {"parameters of the wrong width", QStringLiteral("SECURITIES"), QStringLiteral("X"), 0},
        {"order book of no security", QStringLiteral("ORDERBOOK"), QStringLiteral("TQBRNONE        "), 0},
        {"refused by the scenario", QStringLiteral("BOARDS"), QString(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_gateway.GetFaults().refuseOpens = c.refuse;
        QByteArray data;
        const int64_t result = Open(c.name, c.params, 1, data);
        EXPECT_LT(result, 0);
        // The value -99 would satisfy the check above, so it is ruled out separately.
        EXPECT_NE(result, -99);
        EXPECT_FALSE(data.isEmpty());
    }
}

TEST_F(TablesFixture, RefreshCarriesOnlyRequestedTablesUnderTheLoginSession)
{
    QByteArray data;
    const int all = int(Open(QStringLiteral("ALL_TRADES"), QString(), 21, data));
    const int securities = int(Open(QStringLiteral("SECURITIES"), QString(), 22, data));
    // Opened but left out of the refresh list on purpose: a block with reference 23 would break
    // the comparison with {21, 22} below.
    const int boards = int(Open(QStringLiteral("BOARDS"), QString(), 23, data));
    ASSERT_GT(all, 0);
    ASSERT_GT(securities, 0);
    ASSERT_GT(boards, 0);
    // Gathered over five refreshes because a table need not have news in every one of them.
    std::set<int32_t> seen;
    for (int round = 0; round < 5; ++round) {
        const CReply reply = Refresh({all, securities});
        EXPECT_TRUE(reply.m_sText.isEmpty());
        EXPECT_EQ(reply.m_nSessionID, m_client.m_nLoginSessionID);
        for (const Block& b : ParseBlocks(reply.m_data.ToByteArray(), true))
            seen.insert(b.reference);
    }
    EXPECT_EQ(seen, (std::set<int32_t>{21, 22})) << "the market moves, and only the listed tables answer";

    m_gateway.ChangeSessionId();
    // The refresh is still answered after the change, but its session number no longer matches the
    // one noted at login.
    EXPECT_NE(Refresh({all}).m_nSessionID, m_client.m_nLoginSessionID);
}

TEST_F(TablesFixture, ChainedRefreshAdvancesItsReference)
{
    QByteArray data;
    ASSERT_GT(Open(QStringLiteral("ALL_TRADES"), QString(), 5, data), 0);
    int previous = 0;
    for (int round = 0; round < 3; ++round) {
        // This is the client's own table request, reused in each round, not a fresh one. The loop
        // adds no handles to it, yet the blocks that come back must belong to the table opened
        // under reference 5.
        CRequest& request = *m_client.m_pTableRequest;
        request.m_nFlags = Wire::kTableListRequest | Wire::kFlagCompressedReply;
        request.m_nCode = Wire::kChainedRefresh;
        CReply reply;
        ASSERT_EQ(m_client.Execute(request, reply), 0);
        EXPECT_NE(reply.m_nUpdateRef, previous);
        // The client's copy is updated before the next round, so the next request goes out from a
        // client that holds the latest reference. As previous starts at 0, the first reply must
        // already carry a nonzero one; after that the test asks for a different value, not for a
        // larger one.
        previous = m_client.m_nUpdateRef = reply.m_nUpdateRef;
        for (const Block& b : ParseBlocks(reply.m_data.ToByteArray(), true))
            EXPECT_EQ(b.reference, 5);
    }
}

TEST_F(TablesFixture, CloseOneAndCloseListAreAnswered)
{
    QByteArray data;
    const int a = int(Open(QStringLiteral("BOARDS"), QString(), 1, data));
    const int b = int(Open(QStringLiteral("FIRMS"), QString(), 2, data));
    CRequest close = Request(Wire::kCloseTable3);
    close.m_nConnection = m_client.m_nConnection;
    // The table to close is named by the handle that Open returned, not by the reference 1 it was
    // opened under.
    close.m_nWord4 = a;
    CReply reply;
    ASSERT_EQ(m_client.Execute(close, reply), 0);
    EXPECT_EQ(reply.m_nResult, 0);

    for (const std::vector<int>& list : {std::vector<int>{b}, std::vector<int>{}}) {
        CRequest closeList(m_client);
        closeList.m_nFlags = Wire::kTableListRequest;
        closeList.m_nCode = Wire::kCloseTables3;
        // The block is a count byte followed by that many handles: {b} gives 1 and one handle, the
        // empty list a lone 0. The count is a single byte, so one request can name at most 255
        // tables.
        closeList.m_tableBlock.AddByte(uint8_t(list.size()));
        for (int h : list)
            closeList.m_tableBlock.AddInt(h);
        ASSERT_EQ(m_client.Execute(closeList, reply), 0) << "a close list is answered, even an empty one";
    }
    EXPECT_TRUE(Refresh({a, b}).m_data.IsEmpty()) << "closed tables send nothing";
}

TEST_F(TablesFixture, LargeFirstBlocks)
{
    // The fault must be set before the open, as it shapes the first block. The second pass opens
    // the table again under the same reference 9 while the first is still open.
    for (int rows : {200, 100000}) {
        SCOPED_TRACE(rows);
        m_gateway.GetFaults().bigBlockRows = rows;
        QByteArray data;
        ASSERT_GT(Open(QStringLiteral("ALL_TRADES"), QString(), 9, data), 0);
        const auto blocks = ParseBlocks(data, false);
        ASSERT_EQ(blocks.size(), 1u);
        // A lower bound, so that rows the gateway holds besides the requested number do not fail
        // the test.
        EXPECT_GE(blocks[0].records.size(), size_t(rows));
    }
}

TEST_F(TablesFixture, ReconnectResumesOrStartsANewSession)
{
    struct Case {
        const char* what;
        uint16_t code;
        bool newSession;
        bool answered;
        int updateRef;
    };
    // The order matters: ChangeSessionId is not undone, so the case with a new session has to stay
    // last. An updateRef of 0 is expected where the session goes on, and 116 once it was replaced.
    const Case cases[] = {
        {"second form, same session", Wire::kReconnect2, false, true, 0},
        {"re-enter, same session", Wire::kReenter, false, true, 0},
        {"first form is never answered", Wire::kReconnect, false, false, 0},
        {"second form after the gateway restarted its session", Wire::kReconnect2, true, true, 116},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.newSession)
            m_gateway.ChangeSessionId();
        // Every case starts on a new connection and sends the reconnection form first, without
        // logging in again.
        ASSERT_EQ(m_client.OpenSocket(), 0);
        CRequest request = Request(c.code);
        request.m_nCapabilities = 0x197A0E;
        if (!c.answered) {
            // Sent without waiting, because Execute would wait for a reply that does not come.
            // SendRequest reports success as 1, whereas Execute reports it as 0.
            ASSERT_EQ(m_client.SendRequest(request), 1);
            // The session goes on: the next request on this connection is served.
            CReply reply;
            ASSERT_EQ(m_client.Execute(Request(Wire::kMteStructure), reply), 0);
            EXPECT_GT(reply.m_data.GetSize(), 0);
            continue;
        }
        CReply reply;
        ASSERT_EQ(m_client.Execute(request, reply), 0);
        EXPECT_EQ(reply.m_nUpdateRef, c.updateRef);
    }
}

TEST_F(TablesFixture, PasswordChangeInBothForms)
{
    CRequest plain = Request(Wire::kChangePassword);
    plain.m_sLogin = QStringLiteral("demo");
    // This form carries the digest of the new password in hexadecimal and no old password. It
    // leaves the account at "second", which the keyed form below starts from.
    plain.m_sPassword = gateway::HexUpper(gateway::PasswordDigest(QStringLiteral("second")));
    CReply reply;
    ASSERT_EQ(m_client.Execute(plain, reply), 0);
    // The outcome of a password change arrives in m_nUpdateRef: 0 when accepted, another value
    // when refused.
    EXPECT_EQ(reply.m_nUpdateRef, 0);

    // Encrypts the two digests separately under the gateway's public key, the old one into
    // m_keyBlock and the new one into m_newPasswordBlock, and returns the outcome. Execute gives 0
    // even for a wrong old password, since the request itself was answered. The checks are EXPECT
    // because ASSERT returns without a value and cannot be used in a lambda that returns one.
    auto keyed = [&](const QString& oldPassword, const QString& newPassword) {
        CRequest request = Request(Wire::kChangePasswordWithKey);
        request.m_sLogin = QStringLiteral("demo");
        QByteArray first;
        QByteArray second;
        EXPECT_TRUE(gateway::EncryptOaep(m_gateway.PublicKeyHex(), gateway::PasswordDigest(oldPassword), first));
        EXPECT_TRUE(gateway::EncryptOaep(m_gateway.PublicKeyHex(), gateway::PasswordDigest(newPassword), second));
        request.m_keyBlock.Append(first);
        request.m_newPasswordBlock.Append(second);
        CReply r;
        EXPECT_EQ(m_client.Execute(request, r), 0);
        return r.m_nUpdateRef;
    };
    // The refused attempt comes first and must leave "second" in force, or the next line would
    // fail.
    EXPECT_NE(keyed(QStringLiteral("wrong"), QStringLiteral("third")), 0) << "the gateway judges the old password";
    EXPECT_EQ(keyed(QStringLiteral("second"), QStringLiteral("third")), 0);
    // A login on a new connection shows that the changed password is the one in use.
    ASSERT_EQ(m_client.OpenSocket(), 0);
    Login(QStringLiteral("demo"), QStringLiteral("third"));
}

// A self-signed test certificate and its key, made with OpenSSL.
struct TestSigner {
    // Both pointers are owned by the object and freed in its destructor, so an instance must not
    // be copied.
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    TestSigner()
    {
        key = EVP_RSA_gen(2048);
        cert = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        // Valid from now for 3600 seconds, one hour, which is enough for a test run.
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Vormlink test"), -1, -1, 0);
        // Using the subject's name as the issuer is what makes the certificate self-signed,
        // together with the signature by its own key.
        X509_set_issuer_name(cert, name);
        // Must stay the last step: the signature covers the fields set above, and a later change
        // would make it invalid.
        X509_sign(cert, key, EVP_sha256());
    }
    ~TestSigner()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    QByteArray Pem() const
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert);
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        // BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied out before
        // BIO_free.
        QByteArray pem(data, int(n));
        BIO_free(bio);
        return pem;
    }
    // SignedData with the content inside and no certificates.
    QByteArray Sign(const QByteArray& content) const
    {
        // The BIO reads the caller's bytes in place without copying them, so content has to stay
        // alive until the signing is done.
        BIO* in = BIO_new_mem_buf(content.constData(), int(content.size()));
        // PKCS7_BINARY keeps the content from being converted as text, so exactly the given bytes
        // are signed. With PKCS7_NOCERTS the signer's certificate is left out, and the verifier
        // must already have it.
        PKCS7* p7 = PKCS7_sign(cert, key, nullptr, in, PKCS7_BINARY | PKCS7_NOCERTS);
        unsigned char* der = nullptr;
        const int n = i2d_PKCS7(p7, &der);
        QByteArray out(reinterpret_cast<const char*>(der), n);
        // i2d_PKCS7 allocated this buffer because der was null, so it is released with
        // OPENSSL_free once the copy is made.
        OPENSSL_free(der);
        PKCS7_free(p7);
        BIO_free(in);
        return out;
    }
};

TEST_F(TablesFixture, SignedTransactionsAreVerified)
{
    TestSigner signer;
    // Has the same subject name and serial number as signer but a key of its own, so its signature
    // can be told apart by the key and not by the name.
    TestSigner stranger;
    m_gateway.SetTrustedCertificate(signer.Pem());
    // A buy far below the market: it rests, whoever sends it.
    const QString params = ExchangeParams(QStringLiteral("ORDER"), {{"ACCOUNT", "L01-00000F00"}, {"BUYSELL", "B"}, {"SECBOARD", "TQBR"},
                                                                    {"SECCODE", "BRVK"}, {"PRICE", "10000"}, {"QUANTITY", "1"}});
    // What is signed is the transaction's name, a colon, the parameters in Latin-1 and one zero
    // byte: for n characters of parameters that is 6 + n + 1 bytes. The zero is appended
    // explicitly because the terminator QByteArray keeps after its data is not part of its size.
    QByteArray signedBytes = QByteArray("ORDER:") + params.toLatin1();
    signedBytes.append('\0');

    struct Case {
        const char* what;
        QByteArray signature;
        bool accepted;
    };
    const Case cases[] = {
        {"signed by the trusted certificate", signer.Sign(signedBytes), true},
        {"signed by another key", stranger.Sign(signedBytes), false},
        {"signed without the zero byte", signer.Sign(signedBytes.chopped(1)), false},
        {"not a signature", QByteArray("garbage"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The request is built from a fresh CRequestSocket but sent over m_client.
        CRequestSocket session;
        CRequest request(session);
        request.m_nCode = Wire::kSignedTransaction;
        request.m_sName = QStringLiteral("ORDER");
        request.m_sParams = params;
        request.m_signature.Append(c.signature);
        CReply reply;
        // A refused signature still gives 0 here, because the request was answered. The refusal is
        // in the reply's result.
        ASSERT_EQ(m_client.Execute(request, reply), 0);
        if (c.accepted) {
            EXPECT_GT(reply.m_nResult, 0) << reply.m_data.ToByteArray().constData();
        } else {
            EXPECT_EQ(reply.m_nResult, -710);
        }
        const gateway::JournalEntry entry = m_gateway.Journal().last();
        // Holds for the garbage bytes too: presence records that a signature was sent, and whether
        // it verified is kept separately.
        EXPECT_TRUE(entry.signaturePresent);
        EXPECT_EQ(entry.signatureVerified, c.accepted);
        EXPECT_EQ(entry.result, reply.m_nResult);
    }
}

TEST(GatewayKeys, KeyFilesRoundTripAndTheKeyFileIsHexDer)
{
    const gateway::KeyPair keys = gateway::GenerateKeyPair(1024);
    EXPECT_EQ(gateway::PublicKeyOf(keys.privateKeyHex), keys.publicKeyHex);
    const QByteArray der = gateway::FromHex(keys.publicKeyHex);
    ASSERT_FALSE(der.isEmpty());
    EXPECT_EQ(uint8_t(der[0]), 0x30) << "a DER SEQUENCE of modulus and exponent";
    // Two characters per byte, so this keeps the DER form under 2048 bytes.
    EXPECT_LT(keys.publicKeyHex.size(), 4096);

    QByteArray cipher;
    ASSERT_TRUE(gateway::EncryptOaep(keys.publicKeyHex, QByteArray(16, 'k'), cipher));
    // An RSA ciphertext is as long as the modulus, 1024 / 8 = 128 bytes, whatever the length of
    // the message.
    EXPECT_EQ(cipher.size(), 128);
    QByteArray plain;
    ASSERT_TRUE(gateway::DecryptOaep(keys.privateKeyHex, cipher, plain));
    EXPECT_EQ(plain, QByteArray(16, 'k'));
    // One flipped bit must make decryption fail outright: the OAEP padding check rejects the
    // block, so no altered plaintext is handed back as valid.
    cipher[5] = char(cipher[5] ^ 1);
    EXPECT_FALSE(gateway::DecryptOaep(keys.privateKeyHex, cipher, plain));
    EXPECT_FALSE(gateway::EncryptOaep(QStringLiteral("not hex"), QByteArray(16, 'k'), cipher));
}

} // namespace
