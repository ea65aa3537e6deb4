#pragma once
// The stored font record of the table windows: 92 bytes laid out as the
// platform's wide-character font description (height, weight, italic and
// underline, the face name in 32 UTF-16 units). Table windows, their
// property dialogs and the options sheet read and write it through these.
#include <QByteArray>
#include <QFont>
#include <QString>

inline constexpr int kLogFontSize = 92;

// The font of a stored font record; false when the record is not one.
bool FontFromLogFont(const QByteArray& record, QFont& font);
QByteArray LogFontFromFont(const QFont& font);
// The record's signed height (negative: the character height in pixels)
// and face name; 0 and "" when the record is not one.
int LogFontHeight(const QByteArray& record);
QString LogFontFaceName(const QByteArray& record);
