/*
 * Turns text into MD5 digests of its code page 1251 bytes, raw or as hexadecimal. HashString and
 * Md5Digest differ in what they feed to Md5: a trimmed text in a fixed block, or the bare bytes.
 * The hexadecimal variants pass the same digest through UpperHex, and no state is kept between
 * calls.
 */
#include "session/PasswordDigest.h"

#include "core/Cp1251.h"

// Must precede md5.h, which provides the Weak namespace used below only when this is set.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/hex.h>
#include <cryptopp/md5.h>

namespace {

constexpr int kBlockSize = 64;

QByteArray Md5(const QByteArray& bytes)
{
    CryptoPP::Weak::MD5 md5;
    QByteArray digest(int(CryptoPP::Weak::MD5::DIGESTSIZE), '\0');
    md5.CalculateDigest(reinterpret_cast<CryptoPP::byte*>(digest.data()),
                        reinterpret_cast<const CryptoPP::byte*>(bytes.constData()), size_t(bytes.size()));
    return digest;
}

QString UpperHex(const QByteArray& digest)
{
    std::string hex;
    // The encoder owns and deletes the sink, which appends to hex.
    CryptoPP::HexEncoder encoder(new CryptoPP::StringSink(hex), true);
    encoder.Put(reinterpret_cast<const CryptoPP::byte*>(digest.constData()), size_t(digest.size()));
    encoder.MessageEnd();
    return QString::fromLatin1(hex.data(), qsizetype(hex.size()));
}

} // namespace

bool HashString(const QString& text, QByteArray& digest)
{
    qsizetype start = 0;
    // For "@@ab" the start becomes 2, so the block holds "ab" and 62 zero bytes; an at-sign
    // further on stays.
    while (start < text.size() && text[start] == u'@')
        ++start;
    const QByteArray bytes = WideToCp1251(text.mid(start));
    // The block, not the text's own length, is hashed: the zero tail counts.
    QByteArray block(kBlockSize, '\0');
    std::copy_n(bytes.constData(), std::min<qsizetype>(bytes.size(), kBlockSize), block.data());
    digest = Md5(block);
    return true;
}

bool HashStringHex(const QString& text, QString& hex)
{
    QByteArray digest;
    HashString(text, digest);
    hex = UpperHex(digest);
    return true;
}

bool Md5Digest(const QString& text, QByteArray& digest)
{
    digest = Md5(WideToCp1251(text));
    return true;
}

bool Md5Hex(const QString& text, QString& hex)
{
    QByteArray digest;
    Md5Digest(text, digest);
    hex = UpperHex(digest);
    return true;
}
