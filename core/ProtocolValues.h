#pragma once
// Fixed-width protocol values: decoders of fields given as (data, offset,
// width), byte-stream readers, and the encoders of fixed-width parameter text.
// Stateless; any thread may call them.
#include "core/TimeValue.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// --- Decoders ---------------------------------------------------------------
// Leading blanks/tabs, an optional sign, then digits up to the first
// non-digit; saturates at 2147483647 / -2147483647. No digits give 0.
int ParseFixedInt(const char* bytes, int offset, int width);
int ParseFixedIntW(const QChar* units, int offset, int width);
// The same with the 64-bit limits 9223372036854775807 / -9223372036854775807.
void ParseFixedInt64(const char* bytes, int offset, int width, int64_t& out);
int64_t ParseFixedInt64Value(const char* bytes, int offset, int width);

// Local calendar time of the parts, daylight saving chosen by the system. A
// day past the month's end carries into the next month; a part out of range
// (year below 1900, month 1-12, day 1-31, hour 0-23, minute and second
// 0-59) or a time the system cannot make throws CInvalidArgException.
TimeValue LocalTimeOf(int year, int month, int day, int hour, int minute, int second);

// Local midnight of an eight-digit YYYYMMDD field; 0 when the width is not 8
// or the year, month or day is 0. An impossible date throws CInvalidArgException.
TimeValue ParseFixedDate(const char* bytes, int offset, int width);
// Today (local, by the wall clock of platform/SystemTime.h) at the six-digit
// HHMMSS of the field; 0 when the width is not 6. An impossible time throws CInvalidArgException.
TimeValue ParseFixedTime(const char* bytes, int offset, int width);
// The same over a text of exactly six characters (else 0).
TimeValue ParseTimeText(const QString& text);
// Local time of "YYYY?MM?DD?HH?MM?SS" (digits at 0, 5, 8, 11, 14, 17); 0 for a
// text of 18 characters or fewer.
TimeValue ParseIsoDateTime(const QString& text);

// Length up to the first zero byte (at most maximum) without trailing blanks
// and tabs; 0 for a null pointer.
qsizetype TrimmedLengthA(const char* bytes, qsizetype maximum);

// --- Byte-stream readers ----------------------------------------------------
// Each reader takes the end of the data: a value, length or count that runs
// past it throws CFormatException and leaves the cursor where it was.
int32_t ReadInt32(const char*& cursor, const char* end);
void ReadBytes(const char*& cursor, const char* end, void* dst, qsizetype n);
// A 32-bit little-endian length and that many bytes through the program's
// code page table; a negative length throws.
void ReadString(QString& out, const char*& cursor, const char* end);
// Text of a block that starts with a counted string (full code page); "" for
// a null block or a length of 0 or less.
QString ReadCountedString(const char* block, const char* end);
// array = 32-bit little-endian length + the bytes of text.
void StoreCountedString(const QByteArray& text, QByteArray& array);

// --- Conversions into fixed buffers -----------------------------------------
// Zero-fills size bytes of field, then copies the code page 1251 bytes of the
// text cut to size (no terminator when the text fills the field).
void WideToFixedCp1251(char* field, const QString& text, qsizetype size);
// Zero-fills size bytes, then copies the UTF-16 bytes of the text cut to size.
void CopyWideToBuffer(void* buffer, const QString& text, qsizetype size);
// At most n units, ending at the first zero unit.
QString MakeStringN(const QChar* units, qsizetype n);

// --- Encoders ---------------------------------------------------------------
QString PadToWidth(const QString& text, int width, QChar fill);
// Zero-padded digits (optional leading sign) of exactly width characters with
// a point before the last decimals digits; all "#" when the number does not fit.
QString FormatFixedNumber(const QString& digits, int width, int decimals);
// Removes the first "." (or else the first ","), then zero-pads to the width.
QString FormatDecimalToWidth(const QString& text, int width);
// printf format of one double (for example "%.2f"), blank-padded to the width.
QString FormatDoubleToWidth(double value, const char* format, int width);
// The field text of a value the user typed, by the field's type (1 integer,
// 2 and 3 decimal, anything else text).
QString FormatFieldValue(const QString& text, int fieldType, int width);
