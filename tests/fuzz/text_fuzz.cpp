// The text readers of typed and received values: scaled decimals, fixed-width
// numbers, dates and times, masks and filter lists, version texts, the web
// requests' UTF-8 and hexadecimal texts. The first
// byte picks the reader; the rest is the text, as code page 1251 bytes.
// Beyond the sanitizers, the readers are held to what their callers rely on:
// a number's text reads back as the number, a text matches itself as a mask,
// comparisons are antisymmetric.
#include "support/FuzzInput.h"

#include "core/Cp1251.h"
#include "core/DateTimeParse.h"
#include "core/DateTimeText.h"
#include "core/DllVersion.h"
#include "core/LeadingDecimal.h"
#include "core/ProtocolValues.h"
#include "core/ScaledDecimal.h"
#include "core/TextHelpers.h"
#include "core/WebCodecs.h"
#include "platform/Exceptions.h"
#include "tablemodel/TableBase.h"
#include "tables/DecodeRules.h"

#include <cmath>
#include <cstring>

namespace {

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// Mask characters make a text match more than itself; without them a text
// is a mask of exactly itself, whatever the case.
bool HasMaskCharacters(const QString& text)
{
    return text.contains(QLatin1Char('?')) || text.contains(QLatin1Char('#')) || text.contains(QLatin1Char('*'));
}

void ScaledDecimals(fuzz::Input& in)
{
    const int d = in.Choice(20) - 1;  // -1 and 19 are refused
    const int64_t v = int64_t(in.Word64());
    const QByteArray rest = in.Rest();
    const QString text = Cp1251BytesToString(rest.constData(), rest.size());
    try {
        (void)ParseScaledDecimal(text, d);
    } catch (const CInvalidArgException&) {
    }
    // The reader's range is symmetric, -(2^63 - 1) to 2^63 - 1, so that a
    // sign never overflows: the one value below it has a text it refuses.
    if (d < 0 || d > 18 || v == INT64_MIN)
        return;
    // A value's own text, plain or grouped, reads back as the value.
    for (bool group : {false, true}) {
        const QString shown = FormatScaled(v, d, group, false);
        int64_t back = 0;
        try {
            back = ParseScaledDecimal(shown, d);
        } catch (const CInvalidArgException&) {
            FUZZ_CHECK(!"the text of a 64-bit value is refused");
        }
        FUZZ_CHECK(back == v);
    }
}

void FixedWidthValues(const QByteArray& bytes)
{
    const int width = int(bytes.size());
    (void)ParseFixedInt(bytes.constData(), 0, width);
    (void)ParseFixedInt64Value(bytes.constData(), 0, width);
    (void)field_values::ParseFloatText(bytes.constData(), bytes.size());
    (void)TrimmedLengthA(bytes.constData(), bytes.size());
    const QString text = Cp1251BytesToString(bytes.constData(), bytes.size());
    (void)ParseFixedIntW(text.constData(), 0, int(text.size()));
    try {
        (void)ParseFixedDate(bytes.constData(), 0, width);
    } catch (const CInvalidArgException&) {
    }
    try {
        (void)ParseFixedTime(bytes.constData(), 0, width);
    } catch (const CInvalidArgException&) {
    }
    try {
        (void)ParseTimeText(text);
    } catch (const CInvalidArgException&) {
    }
    try {
        (void)ParseIsoDateTime(text);
    } catch (const CInvalidArgException&) {
    }
}

void LeadingNumbers(const QString& text)
{
    for (DecimalSign sign : {DecimalSign::Allowed, DecimalSign::NotAllowed}) {
        const LeadingDecimal n = ReadLeadingDecimal(text, sign);
        FUZZ_CHECK(n.digits >= 0 && n.digits <= text.size());
        FUZZ_CHECK(n.digits > 0 || (n.value == 0 && !n.overflow));
    }
    (void)LeadingInt32(text);
    (void)LeadingUnsigned(text, 65535);
    uint32_t major = 0, minor = 0, build = 0;
    (void)CDLLVersion::ParseVersion(text, major, minor, build);
}

void MasksAndLists(const QString& mask, const QString& text, qsizetype n)
{
    (void)MatchMask(mask, text);
    (void)MatchMaskN(mask, text, n);
    (void)MatchFilterList(text, mask);
    (void)MatchNameList(text, mask);
    if (!HasMaskCharacters(text)) {
        FUZZ_CHECK(MatchMask(text, text) == 0);
        FUZZ_CHECK(MatchMask(text.toUpper(), text) == 0 || text.toUpper().size() != text.size());
    }
    FUZZ_CHECK(Sign(CompareTrimmed(mask, text)) == -Sign(CompareTrimmed(text, mask)));
    FUZZ_CHECK(Sign(CompareVersionTexts(mask, text)) == -Sign(CompareVersionTexts(text, mask)));
    FUZZ_CHECK(CompareVersionTexts(text, text) == 0);
    QString second;
    (void)SplitAtSlash(text, second);
    (void)SameBeforeSlash(mask, text);
    (void)DecodeQuotedPrintable(text);
    (void)TextToHtmlBreaks(text);
}

void FieldTexts(fuzz::Input& in)
{
    const int type = in.Choice(5);
    const int width = in.Choice(40) - 2;
    const int decimals = in.Choice(24) - 2;
    const QByteArray rest = in.Rest();
    const QString text = Cp1251BytesToString(rest.constData(), rest.size());
    const QString field = FormatFieldValue(text, type, width);
    FUZZ_CHECK(width <= 0 || field.size() == width);
    (void)FormatFixedNumber(text, width, decimals);
    (void)FormatDecimalToWidth(text, width);
    (void)PadToWidth(text, width, QLatin1Char(' '));
    (void)MakeBrokerRef(text, text);
}

void DateTexts(fuzz::Input& in)
{
    const TimeValue value = TimeValue(in.Word64());
    const int64_t correction = int64_t(in.Word64());
    const int mode = in.Choice(4);
    const int hours = int(int8_t(in.Byte()));
    (void)FormatDateShort(value, correction, mode, hours);
    (void)FormatDate(value, correction, mode, hours);
    (void)FormatDateOf(value, correction, mode, hours);
    (void)FormatTime(value, correction, mode, hours);
    (void)FormatDateTimeShort(value, correction, mode, hours);
    (void)FormatDateTime(value, correction, mode, hours);
    (void)FormatHourMinute(value, correction, mode, hours);
    double ole;
    const uint64_t bits = in.Word64();
    std::memcpy(&ole, &bits, sizeof ole);
    const int status = in.Choice(4);
    (void)FormatOleDateShort(ole, status);
    (void)FormatOleDate(ole, status);
}

// Reply texts and update chunks of the web requests, and the date texts of
// automation clients.
void WebTexts(const QByteArray& bytes)
{
    QString decoded;
    Utf8BytesToWString(decoded, bytes);
    // Well-formed UTF-8 decodes as any decoder decodes it.
    const QString reference = QString::fromUtf8(bytes);
    if (reference.toUtf8() == bytes)
        FUZZ_CHECK(decoded == reference);
    (void)Utf8ToWString(bytes.constData());
    const QString text = Cp1251BytesToString(bytes.constData(), bytes.size());
    (void)UrlEncode(decoded);
    QByteArray hex;
    (void)HexDecode(text, hex);
    // The bytes' own hexadecimal text decodes to them.
    QByteArray back;
    FUZZ_CHECK(HexDecode(QString::fromLatin1(bytes.toHex()), back) && back == bytes);
    try {
        (void)ParseDateTimeText(text);
    } catch (const CInvalidArgException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    switch (in.Choice(7)) {
    case 0:
        ScaledDecimals(in);
        break;
    case 1:
        FixedWidthValues(in.Rest());
        break;
    case 2: {
        const QByteArray rest = in.Rest();
        LeadingNumbers(Cp1251BytesToString(rest.constData(), rest.size()));
        break;
    }
    case 3: {
        // Mask and text split at the first zero byte.
        const qsizetype n = in.Choice(16);
        const QByteArray rest = in.Rest();
        const qsizetype zero = rest.indexOf('\0');
        const QByteArray mask = zero < 0 ? rest : rest.left(zero);
        const QByteArray text = zero < 0 ? QByteArray() : rest.mid(zero + 1);
        MasksAndLists(Cp1251BytesToString(mask.constData(), mask.size()),
                      Cp1251BytesToString(text.constData(), text.size()), n);
        break;
    }
    case 4:
        FieldTexts(in);
        break;
    case 5:
        WebTexts(in.Rest());
        break;
    default:
        DateTexts(in);
        break;
    }
    return 0;
}
