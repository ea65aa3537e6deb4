#pragma once
// Values shown through the printf-style and strftime-style formats that
// owners give the controls ("%d days", "%.2f", "%d.%m.%Y"). A format whose
// conversions do not fit the value (a "%s" for a number, a second "%d" for
// one number, a "*" width) is not used: the value is shown with the default
// format instead, so that no format can read past the values it was given.
#include <QDateTime>
#include <QString>

QString FormatIntValue(const QString& format, int value);          // default "%d"
QString FormatDoubleValue(const QString& format, double value);    // default "%g"
QString FormatIntPair(const QString& format, int first, int second); // default "%d, %d"

// strftime conversions (%a %A %b %B %c %d %H %I %j %m %M %p %S %w %x %X %y
// %Y %%, and "#" after the "%" to drop leading zeros); other characters are
// copied. Names are English.
QString FormatStrftime(const QString& format, const QDateTime& value);
