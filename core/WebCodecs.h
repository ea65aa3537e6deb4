#pragma once
// Text codecs of the web requests and the update files: form and query
// values go out percent-encoded in code page 1251, reply texts come in as
// UTF-8, and update chunks are hexadecimal text.
#include <QByteArray>
#include <QString>

// Each character as its code page 1251 byte: digits and Latin letters as
// they are, the blank as "+", every other byte as "%" and two upper-case hex
// digits. A character the code page lacks is "?" (%3F); so is a character
// beyond the 16-bit range.
QString UrlEncode(const QString& text);

// Undoes URL escapes, left to right: "+" is a blank; "%" reads the next
// two characters (fewer at the end) as a hexadecimal number of at most two
// digits and appends that character (a byte of 0x80 and above as its code
// page 1251 character); the two characters after "%" are skipped either
// way, and without a hexadecimal digit the "%" itself is kept. Every other
// character is copied.
QString UrlDecode(const QString& text);

// UTF-8 decoding that never fails: a malformed or unfinished sequence gives
// "?", except that a lead byte arriving while a sequence is unfinished drops
// that sequence silently. Characters beyond U+FFFF become surrogate pairs;
// beyond U+10FFFF, "?".
// The bytes up to the first zero byte; a null pointer gives "".
QString Utf8ToWString(const char* text);
// All bytes of the array, zero bytes included; `out` is cleared first.
void Utf8BytesToWString(QString& out, const QByteArray& bytes);

// Whether a reply can go to the XML parser: well-formed UTF-8 (every
// sequence whole, none overlong, no surrogate) and no zero byte. The parser
// steps over a sequence by its lead byte without looking at what follows, so
// a text that ends inside one makes it read past the terminating zero; and a
// zero byte would end the document early, unseen.
bool IsParsableUtf8(const QByteArray& bytes);

// Pairs of hexadecimal digits (either case, high digit first) of the text's
// code page 1251 bytes; an odd last digit is ignored. False when a
// character is not a hexadecimal digit (`bytes` is then unspecified).
bool HexDecode(const QString& text, QByteArray& bytes);
