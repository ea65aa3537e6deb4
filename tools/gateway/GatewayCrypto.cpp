/*
 * Keys travel as hexadecimal DER text and become Crypto++ key objects only for the length of one
 * call. LoadPrivate and LoadPublic decode such text through FromHex and answer false for a bad
 * key; Hex makes the text on the way out. Encryption, decryption and key loading turn Crypto++
 * exceptions into false, while key generation lets them through. No state is shared: an operation
 * that needs randomness makes its own pool.
 */
#include "tools/gateway/GatewayCrypto.h"

#include "session/PasswordDigest.h"

#include "core/Cp1251.h"

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/md5.h>
#include <cryptopp/osrng.h>
#include <cryptopp/queue.h>
#include <cryptopp/rsa.h>

#include <QFile>

namespace gateway {
namespace {

std::string Hex(const std::string& bytes)
{
    std::string out;
    // The source owns the encoder and sink chained to it and deletes them, so the bare new leaks
    // nothing. The first true pumps the whole input at once, the last asks for capitals: bytes 0A
    // FF give "0AFF".
    CryptoPP::StringSource(bytes, true, new CryptoPP::HexEncoder(new CryptoPP::StringSink(out), true));
    return out;
}

bool LoadPrivate(const QString& hex, CryptoPP::RSA::PrivateKey& key)
{
    const QByteArray der = FromHex(hex);
    // FromHex gives an empty array for damaged text as well as for empty text, so both stop here.
    if (der.isEmpty())
        return false;
    try {
        CryptoPP::ArraySource source(reinterpret_cast<const CryptoPP::byte*>(der.constData()), size_t(der.size()), true);
        key.BERDecode(source);
        CryptoPP::AutoSeededRandomPool rng;
        // Level 1 checks that the key's numbers fit together, without the slower primality tests
        // of higher levels. A text that parses but holds mismatched numbers is refused.
        return key.Validate(rng, 1);
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

bool LoadPublic(const QString& hex, CryptoPP::RSA::PublicKey& key)
{
    const QByteArray der = FromHex(hex);
    if (der.isEmpty())
        return false;
    try {
        CryptoPP::ArraySource source(reinterpret_cast<const CryptoPP::byte*>(der.constData()), size_t(der.size()), true);
        // Reads the bare modulus and exponent with no algorithm wrapper around them; it must stay
        // paired with DEREncodePublicKey in PublicHexOf.
        key.BERDecodePublicKey(source, false, size_t(der.size()));
        return true;
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

QString PublicHexOf(const CryptoPP::RSA::PrivateKey& key)
{
    // The private key object also carries the modulus and public exponent, so the public key is
    // copied from it, not computed.
    CryptoPP::RSA::PublicKey pub(key);
    std::string der;
    CryptoPP::StringSink sink(der);
    pub.DEREncodePublicKey(sink);
    return QString::fromStdString(Hex(der));
}

} // namespace

KeyPair GenerateKeyPair(int bits)
{
    CryptoPP::AutoSeededRandomPool rng;
    CryptoPP::RSA::PrivateKey key;
    key.GenerateRandomWithKeySize(rng, static_cast<unsigned>(bits));
    std::string der;
    CryptoPP::StringSink sink(der);
    key.DEREncode(sink);
    KeyPair pair;
    pair.privateKeyHex = QString::fromStdString(Hex(der));
    pair.publicKeyHex = PublicHexOf(key);
    return pair;
}

QString PublicKeyOf(const QString& privateKeyHex)
{
    CryptoPP::RSA::PrivateKey key;
    return LoadPrivate(privateKeyHex, key) ? PublicHexOf(key) : QString();
}

bool WriteKeyFiles(const KeyPair& keys, const QString& privatePath, const QString& publicPath, QString& error)
{
    // The private key goes first: when the second file fails, the first is already on disk.
    const std::pair<QString, QString> files[] = {{privatePath, keys.privateKeyHex}, {publicPath, keys.publicKeyHex}};
    for (const auto& [path, text] : files) {
        QFile file(path);
        // Latin-1 gives one byte per character, so the count written can be compared with the
        // text's length, and a short write counts as a failure.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toLatin1()) != text.size()) {
            error = QStringLiteral("%1: %2").arg(path, file.errorString());
            return false;
        }
    }
    return true;
}

bool ReadPrivateKeyFile(const QString& path, QString& privateKeyHex, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    const QString text = QString::fromLatin1(file.read(64 * 1024)).trimmed();
    CryptoPP::RSA::PrivateKey key;
    // The text is proved to load before it is handed out; on failure privateKeyHex keeps its old
    // value.
    if (!LoadPrivate(text, key)) {
        error = QStringLiteral("%1: not a private key written by this gateway").arg(path);
        return false;
    }
    privateKeyHex = text;
    return true;
}

bool DecryptOaep(const QString& privateKeyHex, const QByteArray& cipher, QByteArray& plain)
{
    CryptoPP::RSA::PrivateKey key;
    if (!LoadPrivate(privateKeyHex, key))
        return false;
    try {
        CryptoPP::AutoSeededRandomPool rng;
        CryptoPP::RSAES_OAEP_SHA_Decryptor decryptor(key);
        // An RSA ciphertext is as long as the modulus, 128 bytes for a 1024-bit key; other lengths
        // never reach the decryptor.
        if (static_cast<size_t>(cipher.size()) != decryptor.FixedCiphertextLength())
            return false;
        // Sized for the longest possible message; messageLength then tells how much of it is real.
        std::string out(decryptor.MaxPlaintextLength(size_t(cipher.size())), '\0');
        const CryptoPP::DecodingResult result =
            decryptor.Decrypt(rng, reinterpret_cast<const CryptoPP::byte*>(cipher.constData()), size_t(cipher.size()),
                              reinterpret_cast<CryptoPP::byte*>(out.data()));
        if (!result.isValidCoding)
            return false;
        plain = QByteArray(out.data(), qsizetype(result.messageLength));
        return true;
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

bool EncryptOaep(const QString& publicKeyHex, const QByteArray& plain, QByteArray& cipher)
{
    CryptoPP::RSA::PublicKey key;
    if (!LoadPublic(publicKeyHex, key))
        return false;
    try {
        CryptoPP::AutoSeededRandomPool rng;
        CryptoPP::RSAES_OAEP_SHA_Encryptor encryptor(key);
        // OAEP with SHA-1 takes 42 bytes of the block, so a 1024-bit key carries at most 128 - 42
        // = 86 bytes.
        if (static_cast<size_t>(plain.size()) > encryptor.FixedMaxPlaintextLength())
            return false;
        cipher.resize(qsizetype(encryptor.FixedCiphertextLength()));
        encryptor.Encrypt(rng, reinterpret_cast<const CryptoPP::byte*>(plain.constData()), size_t(plain.size()),
                          reinterpret_cast<CryptoPP::byte*>(cipher.data()));
        return true;
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

QByteArray PasswordDigest(const QString& password)
{
    // The terminal's own digest: the gateway and the client must agree on it.
    QByteArray digest;
    HashString(password, digest);
    return digest;
}

QString HexUpper(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex()).toUpper();
}

QByteArray FromHex(const QString& text)
{
    const QByteArray latin = text.trimmed().toLatin1();
    // QByteArray::fromHex skips characters that are no digits, so "0G1A" would still yield bytes.
    // Checking length and digits first makes damaged text come back empty instead.
    if (latin.size() % 2 != 0)
        return {};
    for (char c : latin)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
    return QByteArray::fromHex(latin);
}

} // namespace gateway
