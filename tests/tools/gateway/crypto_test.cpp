// Known answers for the gateway's keys and digests, made by tools other than
// the code under test, so the gateway and the terminal's side it plays are
// not only checked against each other.
//
// data/: a 1024-bit RSA key and one ciphertext, made once with the OpenSSL
// command line:
//   openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out key.pem
//   openssl pkcs8 -topk8 -nocrypt -in key.pem -outform DER      -> oaep_private_key.hex
//   openssl rsa -in key.pem -RSAPublicKey_out -outform DER       -> oaep_public_key.hex
//   printf 'known answer 16B' | openssl pkeyutl -encrypt -inkey key.pem -pkeyopt rsa_padding_mode:oaep
//       -pkeyopt rsa_oaep_md:sha1 -pkeyopt rsa_mgf1_md:sha1      -> oaep_cipher.hex
// (hexadecimal, upper case).
#include "tools/gateway/GatewayCrypto.h"

#include <gtest/gtest.h>

#include <QFile>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

namespace {

const QByteArray kPlain = "known answer 16B";

QString DataFile(const char* name)
{
    QFile f(QStringLiteral(VL_GATEWAY_TEST_DATA "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromLatin1(f.readAll()).trimmed();
}

// RSA-OAEP (SHA-1, MGF1 SHA-1) decryption by OpenSSL, not by the gateway.
bool OpenSslDecrypt(const QByteArray& pkcs8, const QByteArray& cipher, QByteArray& plain)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pkcs8.constData());
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(d2i_AutoPrivateKey(nullptr, &p, long(pkcs8.size())),
                                                            &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                    &EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) <= 0
        || EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha1()) <= 0
        || EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha1()) <= 0)
        return false;
    const auto* in = reinterpret_cast<const unsigned char*>(cipher.constData());
    size_t length = 0;
    if (EVP_PKEY_decrypt(ctx.get(), nullptr, &length, in, size_t(cipher.size())) <= 0)
        return false;
    plain.resize(qsizetype(length));
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, in,
                         size_t(cipher.size())) <= 0)
        return false;
    plain.resize(qsizetype(length));
    return true;
}

TEST(GatewayKnownAnswers, PasswordDigestIsTheMd5OfTheZeroFilledBlock)
{
    // Digests as md5sum prints them for the code page 1251 bytes zero-filled
    // to 64.
    struct Case {
        QString password;
        const char* md5;
    };
    const Case cases[] = {
        {QStringLiteral("secret"), "5F35BEB696F9267CF6FCAB4B3844D5BC"},
        {QStringLiteral("\u041f\u0430\u0440\u043e\u043b\u044c"), "22733269B3AD1196FC9A0AB17E9D17E4"},   // CF E0 F0 EE EB FC
        {QString(), "3B5D3C7D207E37DCEEEDD301E35E2E58"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gateway::HexUpper(gateway::PasswordDigest(c.password)), QLatin1String(c.md5))
            << c.password.toStdString();
}

TEST(GatewayKnownAnswers, KeyFileAndCiphertextMadeByOpenSsl)
{
    const QString privateHex = DataFile("oaep_private_key.hex");
    const QString publicHex = DataFile("oaep_public_key.hex");
    const QByteArray cipher = gateway::FromHex(DataFile("oaep_cipher.hex"));
    ASSERT_EQ(cipher.size(), 128);

    QString read, error;
    ASSERT_TRUE(gateway::ReadPrivateKeyFile(QStringLiteral(VL_GATEWAY_TEST_DATA "/oaep_private_key.hex"), read, error))
        << error.toStdString();
    EXPECT_EQ(read, privateHex);
    EXPECT_EQ(gateway::PublicKeyOf(privateHex), publicHex);

    QByteArray plain;
    ASSERT_TRUE(gateway::DecryptOaep(privateHex, cipher, plain));
    EXPECT_EQ(plain, kPlain);
}

TEST(GatewayKnownAnswers, TheTerminalsEncryptionDecryptsWithOpenSsl)
{
    // OAEP is randomised: no fixed ciphertext, but another implementation
    // must read what the terminal's side sends.
    const QString publicHex = DataFile("oaep_public_key.hex");
    const QByteArray pkcs8 = gateway::FromHex(DataFile("oaep_private_key.hex"));
    for (const QByteArray& message : {kPlain, QByteArray(16, '\0'), QByteArray::fromHex("00ff10ee")}) {
        QByteArray cipher, plain;
        ASSERT_TRUE(gateway::EncryptOaep(publicHex, message, cipher));
        ASSERT_EQ(cipher.size(), 128);
        ASSERT_TRUE(OpenSslDecrypt(pkcs8, cipher, plain)) << message.toHex().toStdString();
        EXPECT_EQ(plain, message);
    }
}

} // namespace
