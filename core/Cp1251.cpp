#include "core/Cp1251.h"

#include "platform/Exceptions.h"

#include <array>

namespace {

// The code page's characters for the bytes 0x80 to 0xFF. The one byte the
// code page leaves undefined (0x98) maps to U+0098, as the system converter
// does, so that every byte converts back to itself.
constexpr char16_t kHighHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // 0xF8
};

QChar SystemChar(uint8_t byte)
{
    return byte < 0x80 ? QChar(char16_t(byte)) : QChar(kHighHalf[byte - 0x80]);
}

// Reverse of kHighHalf for the characters outside ASCII; 0 = not in the code page.
uint8_t EncodeChar(char16_t c)
{
    if (c < 0x80)
        return uint8_t(c);
    if (c >= 0x0410 && c <= 0x044F)
        return uint8_t(c - 0x0410 + 0xC0);
    for (int i = 0; i < 0x40; ++i) {
        if (kHighHalf[i] == c)
            return uint8_t(0x80 + i);
    }
    return 0;
}

} // namespace

QChar Cp1251ToWChar(uint8_t byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return QLatin1Char('?');
    return SystemChar(byte);
}

void AssignCp1251(QString& out, const char* bytes, qsizetype n)
{
    if (!bytes) {
        out.clear();
        return;
    }
    if (n <= 0)
        return;
    QString text(n, Qt::Uninitialized);
    QChar* dst = text.data();
    // Codes, references and names are mostly ASCII: those bytes widen as they are.
    for (qsizetype i = 0; i < n; ++i) {
        const uint8_t b = uint8_t(bytes[i]);
        dst[i] = b < 0x80 ? QChar(char16_t(b)) : Cp1251ToWChar(b);
    }
    out = std::move(text);
}

QString Cp1251BytesToString(const char* bytes, qsizetype n)
{
    if (!bytes || n <= 0)
        return QString();
    QString text(n, Qt::Uninitialized);
    QChar* dst = text.data();
    for (qsizetype i = 0; i < n; ++i)
        dst[i] = SystemChar(uint8_t(bytes[i]));
    return text;
}

QString Cp1251ToString(const char* bytes, qsizetype n)
{
    if (n == 0)
        return QString();
    if (!bytes || n < 0)
        throw CInvalidArgException(QStringLiteral("Invalid argument: code page 1251 text without bytes"));
    qsizetype len = 0;
    while (len < n && bytes[len] != '\0')
        ++len;
    return Cp1251BytesToString(bytes, len);
}

QByteArray WideToCp1251(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    const QChar* src = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1].unicode())) {
            out.append('?');
            ++i;
            continue;
        }
        const uint8_t b = EncodeChar(c);
        out.append(b == 0 && c != 0 ? '?' : char(b));
    }
    return out;
}
