/*
 * Encodes and decodes text in single left-to-right passes, with code page 1251 bytes as the middle
 * step for URL encoding and hexadecimal input. Both UTF-8 functions feed a Utf8Decoder byte by
 * byte and must call Finish after the last byte, or a sequence cut off at the end would vanish
 * without a "?". HexValue serves both the hexadecimal and the URL decoder, and its -1 is what
 * stops them at a wrong character.
 */
#include "core/WebCodecs.h"

#include "core/Cp1251.h"

#include <QUtf8StringView>

namespace {

bool IsAlnum(uint8_t b)
{
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The decoder's state between bytes.
class Utf8Decoder {
public:
    explicit Utf8Decoder(QString& out) : m_out(out) {}

    void Put(uint8_t b)
    {
        if (b < 0x80) {
            // The broken sequence is reported first and the ASCII byte is still kept: E2 82 41
            // gives "?A".
            if (m_pending)
                m_out.append(u'?');
            m_pending = 0;
            m_out.append(QChar(b));
        } else if (b >= 0xC0) {
            // A new lead byte silently drops an unfinished sequence.
            if (b <= 0xDF) {
                Start(b & 0x1F, 1);
            } else if (b <= 0xEF) {
                Start(b & 0x0F, 2);
            } else if (b <= 0xF7) {
                Start(b & 0x07, 3);
            } else {
                m_pending = 0;
                m_out.append(u'?');
            }
        } else if (m_pending) {
            // Each continuation byte adds six low bits: D0 96 starts with 0x10 and becomes 0x10 <<
            // 6 | 0x16 = 0x416.
            m_acc = m_acc << 6 | (b & 0x3F);
            if (--m_pending == 0)
                Emit();
        } else {
            m_out.append(u'?');
        }
    }

    void Finish()
    {
        if (m_pending)
            m_out.append(u'?');
        m_pending = 0;
    }

private:
    void Start(uint32_t bits, int continuations)
    {
        m_acc = bits;
        m_pending = continuations;
    }
    void Emit()
    {
        if (m_acc <= 0xFFFF)
            m_out.append(QChar(char16_t(m_acc)));
        else if (m_acc <= 0x10FFFF)
            m_out.append(QChar::fromUcs4(char32_t(m_acc)));
        else
            m_out.append(u'?');
    }

    // The caller's string, appended to directly; it must outlive the decoder.
    QString& m_out;
    uint32_t m_acc = 0;
    // Continuation bytes still expected; m_acc has meaning only while this is above zero.
    int m_pending = 0;
};

} // namespace

QString UrlEncode(const QString& text)
{
    static const char digits[] = "0123456789ABCDEF";
    const QByteArray bytes = WideToCp1251(text);
    QString out;
    // Three characters per byte is the worst case, so the appends below need no reallocation.
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        // char may be signed; without the cast a byte of 0x80 and above could give a negative
        // index into digits.
        const auto b = uint8_t(c);
        if (IsAlnum(b)) {
            out.append(QChar(b));
        } else if (b == ' ') {
            out.append(u'+');
        } else {
            out.append(u'%');
            out.append(QChar(digits[b >> 4]));
            out.append(QChar(digits[b & 0x0F]));
        }
    }
    return out;
}

QString Utf8ToWString(const char* text)
{
    QString out;
    if (!text)
        return out;
    Utf8Decoder d(out);
    for (const char* p = text; *p; ++p)
        d.Put(uint8_t(*p));
    d.Finish();
    return out;
}

void Utf8BytesToWString(QString& out, const QByteArray& bytes)
{
    out.clear();
    Utf8Decoder d(out);
    for (char c : bytes)
        d.Put(uint8_t(c));
    d.Finish();
}

bool HexDecode(const QString& text, QByteArray& bytes)
{
    const QByteArray digits = WideToCp1251(text);
    const qsizetype n = digits.size() / 2;
    bytes.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        const int hi = HexValue(digits[2 * i]);
        const int lo = HexValue(digits[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = char(hi << 4 | lo);
    }
    return true;
}

QString UrlDecode(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'+') {
            out.append(u' ');
            continue;
        }
        if (c != u'%') {
            out.append(c);
            continue;
        }
        // At most two hexadecimal digits, read as far as they go.
        int value = 0;
        int digits = 0;
        for (qsizetype k = i + 1; k < n && k <= i + 2; ++k) {
            const QChar d = text[k];
            // Narrowing to char keeps only the low byte, so without the range test U+0430 would
            // pass for the digit "0" (0x30).
            const int v = d.unicode() < 0x80 ? HexValue(char(d.unicode())) : -1;
            if (v < 0)
                break;
            value = value * 16 + v;
            ++digits;
        }
        if (digits == 0)
            out.append(u'%');
        else
            out.append(value < 0x80 ? QChar(value) : Cp1251ToWChar(uint8_t(value)));
        // "%4G" therefore gives character 4 and loses the "G", and "%zz!" gives "%!".
        i += 2;   // the two characters after "%" are taken, whatever they were
    }
    return out;
}

bool IsParsableUtf8(const QByteArray& bytes)
{
    // A zero byte is valid UTF-8, so the validity check alone would let it through.
    return !bytes.contains('\0') && QUtf8StringView(bytes).isValidUtf8();
}
