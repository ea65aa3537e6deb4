// The session's credentials: where the key file is looked for and how much of
// it is read, the hexadecimal form, RSA-OAEP under the gateway's key, and
// signing with a certificate whose key lies beside it.
#include "support/SessionHarness.h"

#include "core/EventList.h"
#include "session/OrderSigning.h"
#include "tools/gateway/GatewayCrypto.h"
#include "tools/gateway/Signature.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// --- key file ---------------------------------------------------------------

TEST(PublicKeyFile, NameIsResolvedInTheDataFolder)
{
    CSessionEnvironment env;
    struct Case {
        const char* keyName;
        const char* server;
        QString expected;
    };
    // The rows fix the path rules: backslashes turn into slashes, the result is lower case, a
    // drive prefix is dropped, and .dat is added only where the name has no extension. A key name
    // after the comma in the server string wins over m_strPublicKeyName, with the blanks around it
    // cut. An absolute path stays outside the data folder.
    const Case cases[] = {
        {"Keys\\Gate", "", env.DataPath(QStringLiteral("keys/gate.dat"))},
        {"", "", env.DataPath(QStringLiteral("pubkey.dat"))},
        {"a:PubKey", "", env.DataPath(QStringLiteral("pubkey.dat"))},
        {"gate.key", "", env.DataPath(QStringLiteral("gate.key"))},
        {"ignored", "host:7800, Other\\Key ", env.DataPath(QStringLiteral("other/key.dat"))},
        {"/etc/vormlink/gate", "", QStringLiteral("/etc/vormlink/gate.dat")},
    };
    CRequestSocket s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyName);
        s.m_strPublicKeyName = QString::fromLatin1(c.keyName);
        // The row with the empty name runs with the plain name pubkey, though its trace shows an
        // empty string.
        if (!*c.keyName)
            s.m_strPublicKeyName = QStringLiteral("pubkey");
        s.m_strServer = QString::fromLatin1(c.server);
        EXPECT_EQ(s.PublicKeyPath(), QDir::cleanPath(c.expected));
    }
}

TEST(PublicKeyFile, AFileOf4096BytesOrMoreIsRefused)
{
    CSessionEnvironment env;
    CRequestSocket s;
    s.m_strPublicKeyName = QStringLiteral("pubkey");
    s.m_strPublicKey = QStringLiteral("kept");
    // The size that loads has to come first: it replaces "kept" with 4095 characters, and the two
    // refused sizes are then checked against that length.
    for (const auto& [size, loads] : {std::pair{4095, true}, {4096, false}, {5000, false}}) {
        SCOPED_TRACE(size);
        env.WriteKeyFile(QStringLiteral("pubkey.dat"), QString(size, QLatin1Char('A')));
        EXPECT_EQ(s.LoadPublicKey(), loads ? 1 : 0);
        EXPECT_EQ(s.m_strPublicKey.size(), loads ? size : 4095) << "a refused file leaves the key as it was";
    }
    // A missing file gives the same 0 as one that is too large.
    QFile::remove(env.DataPath(QStringLiteral("pubkey.dat")));
    EXPECT_EQ(s.LoadPublicKey(), 0);
}

// --- hexadecimal and encryption -------------------------------------------------

TEST(SessionCrypto, HexEncodeIsUpperCaseTwoDigitsPerByte)
{
    QString hex = QStringLiteral("unchanged");
    EXPECT_EQ(CRequestSocket::HexEncode(QByteArray::fromHex("00ab0f"), hex), 1);
    EXPECT_EQ(hex, QStringLiteral("00AB0F"));
    // Empty input counts as success and overwrites the earlier text with an empty string.
    EXPECT_EQ(CRequestSocket::HexEncode(QByteArray(), hex), 1);
    EXPECT_EQ(hex, QString());
}

TEST(SessionCrypto, EncryptionIsOaepUnderTheKeyAndFreshEachTime)
{
    const gateway::KeyPair keys = gateway::GenerateKeyPair(1024);
    CRequestSocket s;
    ASSERT_EQ(s.GenerateSessionKey(), 1);
    ASSERT_EQ(s.m_sessionKey.size(), 16);
    const QByteArray first = s.m_sessionKey;
    // The second call must replace the key with different bytes; the first one is kept in a copy
    // and serves as the plaintext below.
    ASSERT_EQ(s.GenerateSessionKey(), 1);
    EXPECT_NE(s.m_sessionKey, first);

    QByteArray a;
    QByteArray b;
    ASSERT_EQ(s.EncryptData(keys.publicKeyHex, first, a), 1);
    ASSERT_EQ(s.EncryptData(keys.publicKeyHex, first, b), 1);
    // An RSA ciphertext is as long as the modulus: 1024 bits are 128 bytes, whatever the length of
    // the plaintext.
    EXPECT_EQ(a.size(), 128);
    EXPECT_NE(a, b) << "the padding is random";
    QByteArray plain;
    // Two differing ciphertexts alone would not show that the content survived, so one is opened
    // with the private half of the pair.
    ASSERT_TRUE(gateway::DecryptOaep(keys.privateKeyHex, a, plain));
    EXPECT_EQ(plain, first);

    // Longest plaintext of a 1024-bit key with SHA-1: 128 - 42 bytes.
    QByteArray out = QByteArrayLiteral("unchanged");
    // The 42 bytes of OAEP overhead are two SHA-1 digests of 20 bytes and 2 more, which leaves 86.
    // One byte more has to fail.
    EXPECT_EQ(s.EncryptData(keys.publicKeyHex, QByteArray(86, 'x'), out), 1);
    // The successful call has just overwritten the array, so it is reset; the final comparison
    // then covers both failing calls, the overlong plaintext and the unreadable key.
    out = QByteArrayLiteral("unchanged");
    EXPECT_EQ(s.EncryptData(keys.publicKeyHex, QByteArray(87, 'x'), out), 0);
    EXPECT_EQ(s.EncryptData(QStringLiteral("not hex at all"), first, out), 0);
    EXPECT_EQ(out, QByteArrayLiteral("unchanged"));
}

// --- signing ----------------------------------------------------------------------

// A self-signed test certificate (DER) with its key (PEM) beside it; the
// comment pads the certificate to the size asked for when one is given.
struct TestCertificate {
    QByteArray der;
    QByteArray pem;      // the certificate, for the verifier
    QByteArray keyPem;
};

// Builds and signs a new certificate in each attempt, all under one key, until the DER form has
// the wanted size; 0 accepts the first. After eight attempts the last one is returned whatever its
// size, so a caller that needs an exact size must check it.
TestCertificate MakeCertificate(int wantedSize = 0)
{
    TestCertificate out;
    EVP_PKEY* key = EVP_RSA_gen(1024);
    int comment = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        X509* cert = X509_new();
        // The version field counts from zero: 2 means X.509 v3, the version that allows the
        // extension added below.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Order signer"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, as a self-signed certificate requires.
        X509_set_issuer_name(cert, name);
        if (comment > 0) {
            const std::string text(size_t(comment), 'c');
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_netscape_comment, text.c_str());
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        // The signature covers the fields and the extension, so it has to come after all of them.
        X509_sign(cert, key, EVP_sha256());
        // With a null target i2d_X509 only reports the length. The second call writes and moves
        // the pointer it is given, hence the separate variable p.
        const int size = i2d_X509(cert, nullptr);
        out.der = QByteArray(size, '\0');
        auto* p = reinterpret_cast<unsigned char*>(out.der.data());
        i2d_X509(cert, &p);
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert);
        char* data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        // BIO_get_mem_data hands out a pointer into the BIO's own memory, so the bytes are copied
        // before BIO_free.
        out.pem = QByteArray(data, int(length));
        BIO_free(bio);
        X509_free(cert);
        if (wantedSize == 0 || size == wantedSize)
            break;
        // If the bare certificate had 500 bytes and 4096 were wanted, the next comment would be
        // 3596 characters long. The extension's own wrapping then makes the result too large, the
        // difference turns negative, and the next attempt shortens the comment by the excess.
        comment += wantedSize - size;   // length fields grow by a byte now and then: try again
    }
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    out.keyPem = QByteArray(data, int(length));
    BIO_free(bio);
    EVP_PKEY_free(key);
    return out;
}

// ASSERT_TRUE returns from this helper only, so the calling test goes on after a failed open. The
// file is closed, and its buffer written out, when the QFile goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString LastLogLine()
{
    // The guard is held until the text has been copied into the return value. An empty list gives
    // an empty string.
    std::lock_guard guard(EventListLock);
    return EventList.empty() ? QString() : EventList.back()->EVENT;
}

class SigningFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_certificate = MakeCertificate();
        m_file = m_env.DataPath(QStringLiteral("orders.cer"));
        WriteFile(m_file, m_certificate.der);
        // The key has the certificate's base name with the extension .key, which is the name the
        // loaded context reports.
        WriteFile(m_env.DataPath(QStringLiteral("orders.key")), m_certificate.keyPem);
    }

    CSessionEnvironment m_env;
    TestCertificate m_certificate;
    QString m_file;
};

TEST_F(SigningFixture, SignatureHoldsTheTransactionAndVerifies)
{
    const auto context = LoadCertificate(m_file);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->KeyFileName(), m_env.DataPath(QStringLiteral("orders.key")));
    QByteArray content = QByteArrayLiteral("ORDER:L01-00000F00BL  TQBRSBER");
    // The terminating zero byte is part of the signed content, so the verifier has to be given it
    // too.
    content.append('\0');
    // The array is passed in with room to spare, and on success SignData shrinks it to the
    // message's real length.
    QByteArray signature(content.size() + 4096, '\0');
    ASSERT_EQ(SignData(context.get(), content, signature), 0);
    EXPECT_LT(signature.size(), content.size() + 4096) << "cut to the message";
    QString error;
    // The verifier gets the certificate separately because the message itself carries none.
    EXPECT_TRUE(gateway::VerifySignature(signature, content, m_certificate.pem, error)) << error.toStdString();

    // The digest algorithm is SHA-1 (with RSA).
    const auto* p = reinterpret_cast<const unsigned char*>(signature.constData());
    // d2i_PKCS7 advances the pointer it is given and allocates the result, which is freed at the
    // end of these checks.
    PKCS7* message = d2i_PKCS7(nullptr, &p, long(signature.size()));
    ASSERT_NE(message, nullptr);
    const PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(message), 0);
    ASSERT_NE(signer, nullptr);
    const ASN1_OBJECT* digest = nullptr;
    X509_ALGOR_get0(&digest, nullptr, nullptr, signer->digest_alg);
    EXPECT_EQ(OBJ_obj2nid(digest), NID_sha1);
    // sk_X509_num gives -1 for an absent list and 0 for an empty one; both mean that no
    // certificate is included.
    EXPECT_LE(sk_X509_num(message->d.sign->cert), 0) << "no certificates travel with it";
    PKCS7_free(message);

    // An array too small for the message fails and is left alone.
    QByteArray small(64, 'k');
    EXPECT_EQ(SignData(context.get(), content, small), -1);
    EXPECT_EQ(small, QByteArray(64, 'k'));
}

TEST_F(SigningFixture, CertificateFilesUpTo4096BytesAreRead)
{
    for (const auto& [size, loads] : {std::pair{4096, true}, {4097, false}}) {
        SCOPED_TRACE(size);
        const TestCertificate padded = MakeCertificate(size);
        // MakeCertificate may give up before it hits the size, and the limit would then be tested
        // with the wrong length. No key lies beside padded.cer, and loading succeeds without one.
        ASSERT_EQ(padded.der.size(), size);
        const QString file = m_env.DataPath(QStringLiteral("padded.cer"));
        WriteFile(file, padded.der);
        EXPECT_EQ(bool(LoadCertificate(file)), loads);
    }
    WriteFile(m_env.DataPath(QStringLiteral("text.cer")), m_certificate.pem);
    EXPECT_FALSE(LoadCertificate(m_env.DataPath(QStringLiteral("text.cer")))) << "PEM is not the DER file";
    EXPECT_FALSE(LoadCertificate(m_env.DataPath(QStringLiteral("missing.cer"))));
}

TEST_F(SigningFixture, SetUpLogsWhatItFound)
{
    COrderSigning signing;
    // The registered object is a local of this test, so the pointer has to be cleared before the
    // function returns.
    SetOrderSigning(&signing);
    struct Case {
        const char* what;
        int on;
        QString file;
        bool context;
        QString log;
    };
    // The copy has a new base name and no .key file beside it. Setup then still yields a context
    // but logs a failure, so a context alone does not mean that signing works.
    QFile::copy(m_file, m_env.DataPath(QStringLiteral("nokey.cer")));
    const Case cases[] = {
        {"off", 0, m_file, false, QStringLiteral("Cryptographic signature for orders is disabled.")},
        {"no file named", 1, QString(), false,
         QStringLiteral("Certificate context initialization from '' failed. Error 0x2.")},
        {"no private key", 1, m_env.DataPath(QStringLiteral("nokey.cer")), true,
         QStringLiteral("Certificate context initialization failed. Error 0xFFFFFFFF.")},
        {"usable", 1, m_file, true, QStringLiteral("Cryptographic signature for orders is enabled.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signing.m_bSignOrders = c.on;
        signing.m_strCertificateFile = c.file;
        signing.SetupOrderSigning();
        EXPECT_EQ(bool(signing.Context()), c.context);
        EXPECT_EQ(LastLogLine(), c.log);
    }
    // The last row left a usable certificate in place, so this signature succeeds. Once the object
    // is unregistered, the same call returns -1.
    CDataArray data;
    data.AddString(QStringLiteral("PING:"));
    data.AddByte(0);
    QByteArray signature(data.GetSize() + 4096, '\0');
    EXPECT_EQ(SignWithOrderCertificate(data, signature), 0);
    SetOrderSigning(nullptr);
    EXPECT_EQ(SignWithOrderCertificate(data, signature), -1);
}

} // namespace
