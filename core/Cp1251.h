#pragma once
// Code page 1251 conversions. Text from the gateway and the interface
// description goes through the program's own table, in which the bytes 0x80
// to 0x9F read as "?"; text written to files and byte buffers (and read back
// from caches) uses the full code page, so those bytes survive a round trip.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <cstdint>

// One character of the program's table: below 0x80 unchanged, 0x80-0x9F "?",
// 0xA0-0xFF the code page's characters.
QChar Cp1251ToWChar(uint8_t byte);

// out = the n bytes, each through Cp1251ToWChar. A null pointer gives "";
// an n of 0 or less leaves out unchanged.
void AssignCp1251(QString& out, const char* bytes, qsizetype n);

// Full code page conversion of n bytes, ending at the first zero byte.
// A null pointer with a non-zero n throws CInvalidArgException.
QString Cp1251ToString(const char* bytes, qsizetype n);

// Full code page conversion of all n bytes (zero bytes included).
QString Cp1251BytesToString(const char* bytes, qsizetype n);

// Full code page conversion to bytes; a character the code page cannot
// represent becomes '?' (a surrogate pair becomes one '?').
QByteArray WideToCp1251(const QString& text);
