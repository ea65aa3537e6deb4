#pragma once
// Decimal values held as 64-bit integers scaled by a power of ten, their
// texts with the locale's separators, and the small number-to-text helpers.
// Separators and grouping come from core/Separators.h.
#include <QString>
#include <cstdint>

// x * 10^d rounded half away from zero. The float is taken as the shortest
// decimal that reads back as the same float, so a value the user typed keeps
// its digits however large it is. A result outside the 64-bit range, a
// non-finite x or d outside 0..18 throws CInvalidArgException.
int64_t ScaleToInt(float x, int d);
// v / 10^d.
float ScaleToFloat(int64_t v, int d);

// Text of v / 10^d: the first character of DecimalSeparator() when
// localeDecimal is set (else "."), ThousandsSeparator() groups when group is
// set and DigitGrouping() is on, "-" in front of a negative value.
QString FormatScaled(int64_t v, int d, bool group, bool localeDecimal);
// The scaled value of a typed text: blanks at both ends and every thousands
// separator are dropped, a leading "-" (or "+") is the sign, fraction digits
// beyond d are cut. Text without digits gives 0; a value outside the 64-bit
// range throws CInvalidArgException.
int64_t ParseScaledDecimal(const QString& text, int d);
// d >= 0: FormatScaled of x * 10^d rounded half away from zero (throws as
// ScaleToInt does); d < 0: "%.<-d>g" of x without separators.
QString FormatFloatScaled(float x, int d, bool group, bool localeDecimal);
QString FormatDoubleScaled(double x, int d, bool group, bool localeDecimal);

QString FormatScaledInt(int32_t v, int d, bool group, bool localeDecimal);
QString FormatScaledSigned(int64_t v, int d, bool group, bool localeDecimal);
QString FormatScaledSignedInt(int32_t v, int d, bool group, bool localeDecimal);
QString FormatScaledPositive(int64_t v, int d, bool group, bool localeDecimal);
QString FormatScaledNonNegative(int64_t v, int d, bool group, bool localeDecimal);
QString FormatScaledNonZero(int64_t v, int d, bool group, bool localeDecimal);
QString FormatScaledPositiveInt(int32_t v, int d, bool group, bool localeDecimal);
QString FormatScaledNonNegativeInt(int32_t v, int d, bool group, bool localeDecimal);
QString FormatScaledNonZeroInt(int32_t v, int d, bool group, bool localeDecimal);
QString FormatDoubleScaledPositive(double x, int d, bool group, bool localeDecimal);

QString FormatDoubleG6(double x);
QString FormatDoubleG15(double x);
QString FormatDoubleG15Positive(double x);

QString& AssignInt(QString& text, int32_t value);
QString& AssignUInt(QString& text, uint32_t value);
QString& AssignLong(QString& text, int32_t value);
QString& AssignInt64(QString& text, int64_t value);
QString& AssignHex32(QString& text, uint32_t value);     // "0x%08x"
QString& AppendInt(QString& text, int32_t value);
QString& AppendUInt(QString& text, uint32_t value);
QString& AppendLong(QString& text, int32_t value);
QString& AppendInt64(QString& text, int64_t value);
// 8-bit text in the program's ANSI code page (1251); a null pointer is "".
QString& AssignAnsi(QString& text, const char* bytes);
QString& AppendAnsi(QString& text, const char* bytes);
QString& AssignString(QString& text, const QString& other);
QString& AppendString(QString& text, const QString& other);

QString FormatUInt02(uint32_t value);
QString FormatUInt03(uint32_t value);
QString FormatHex02(uint32_t value);
QString FormatHex04(uint32_t value);
QString FormatHex08(uint32_t value);

// 20 hexadecimal digits naming a table cache file: slot, the server's IPv4
// address as a 32-bit value (0 for a host name), port, session, table id.
QString MakeTableCacheName(uint32_t slot, const QString& serverAddress, uint32_t port, uint32_t session,
                           uint32_t tableId);
