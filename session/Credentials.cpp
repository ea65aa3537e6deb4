// The session's credentials: the gateway's public key from its key file, the
// session key, RSA-OAEP encryption under the public key, and the hexadecimal
// form of bytes. Worker thread; nothing is cached between calls.
#include "session/RequestSocket.h"

#include "core/Cp1251.h"
#include "core/LogTrace.h"
#include "platform/DataFolder.h"
#include "session/ServerAddress.h"
#include "session/SessionTrace.h"
#include "session/SocketError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>

namespace {

// A key file of this size or more is refused (the key is too long).
constexpr qsizetype kMaxKeyFile = 4096;
constexpr int kSessionKeySize = 16;

} // namespace

QString CRequestSocket::PublicKeyPath() const
{
    QString name = m_strPublicKeyName;
    if (m_strServer.contains(QLatin1Char(','))) {
        QString host;
        int32_t port = 0;
        QString keyFile;
        ParseServerAddress(m_strServer, host, port, keyFile);
        name = keyFile;
    }
    name = name.toLower();
    // Names are written as on the system they were first given for: a drive
    // and backslashes. The drive means nothing here; relative names live in
    // the data folder.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        name.remove(0, 2);
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString fileName = name.mid(slash + 1);
    if (!fileName.contains(QLatin1Char('.')))
        name += QStringLiteral(".dat");
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    return QDir::cleanPath(AppDataPath(name));
}

int CRequestSocket::LoadPublicKey()
{
    QFile file(PublicKeyPath());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.read(kMaxKeyFile);
    if (bytes.size() >= kMaxKeyFile)
        return 0;
    m_strPublicKey = Cp1251BytesToString(bytes.constData(), bytes.size());
    return 1;
}

int CRequestSocket::GenerateSessionKey()
{
    try {
        QByteArray key(kSessionKeySize, '\0');
        CryptoPP::OS_GenerateRandomBlock(false, reinterpret_cast<CryptoPP::byte*>(key.data()), size_t(key.size()));
        m_sessionKey = key;
        return 1;
    } catch (const CryptoPP::Exception& e) {
        LogTrace("GenerateSessionKey Error: %s.", QString::fromStdString(e.what()));
    } catch (...) {
        LogTrace(QStringLiteral("GenerateSessionKey Error: Unknown."));
    }
    return 0;
}

int CRequestSocket::EncryptData(const QString& publicKeyHex, const QByteArray& input, QByteArray& output)
{
    try {
        const QByteArray hex = WideToCp1251(publicKeyHex);
        std::string der;
        CryptoPP::StringSource(reinterpret_cast<const CryptoPP::byte*>(hex.constData()), size_t(hex.size()), true,
                               new CryptoPP::HexDecoder(new CryptoPP::StringSink(der)));
        CryptoPP::RSA::PublicKey key;
        CryptoPP::StringSource source(der, true);
        key.BERDecodePublicKey(source, false, der.size());
        CryptoPP::RSAES_OAEP_SHA_Encryptor encryptor(key);
        if (size_t(input.size()) > encryptor.FixedMaxPlaintextLength())
            throw CSocketError(QStringLiteral("Encryption failed"));
        // The padding's randomness comes from the operating system.
        CryptoPP::AutoSeededRandomPool rng;
        QByteArray cipher(qsizetype(encryptor.FixedCiphertextLength()), '\0');
        encryptor.Encrypt(rng, reinterpret_cast<const CryptoPP::byte*>(input.constData()), size_t(input.size()),
                          reinterpret_cast<CryptoPP::byte*>(cipher.data()));
        output = cipher;
        return 1;
    } catch (const CryptoPP::Exception& e) {
        if (TraceTrans())
            LogTrace("%d: EncryptData Error: %s.", m_nSlot, QString::fromStdString(e.what()));
    } catch (const CSocketError& e) {
        if (TraceTrans())
            LogTrace("%d: EncryptData Error: %s", m_nSlot, e.GetErrorMessage());
    } catch (...) {
        if (TraceTrans())
            LogTrace("%d: EncryptData Error: Unknown.", m_nSlot);
    }
    return 0;
}

int CRequestSocket::HexEncode(const QByteArray& input, QString& output)
{
    try {
        std::string hex;
        CryptoPP::HexEncoder encoder(new CryptoPP::StringSink(hex), true);
        encoder.Put(reinterpret_cast<const CryptoPP::byte*>(input.constData()), size_t(input.size()));
        encoder.MessageEnd();
        output = QString::fromLatin1(hex.data(), qsizetype(hex.size()));
        return 1;
    } catch (...) {
        return 0;
    }
}
