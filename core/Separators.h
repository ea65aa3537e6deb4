#pragma once
// The separators that numbers are shown and parsed with, and the setting that
// permits thousands grouping. The application replaces the defaults at
// start-up and when the system's settings change; any thread may read them
// while that happens, so they sit behind accessors instead of bare variables.
#include <QLocale>
#include <QString>

QString DecimalSeparator();       // "." until the locale is read
QString ThousandsSeparator();     // "," until the locale is read
QString ListSeparator();          // ";" until the locale is read
void SetDecimalSeparator(const QString& text);
void SetThousandsSeparator(const QString& text);
void SetListSeparator(const QString& text);

// Non-zero while numbers may be shown with thousands separators
// (the "DigitGrouping" setting of the "Initialization" section, default 1).
int DigitGrouping();
void SetDigitGrouping(int on);

// Takes the user locale's decimal, thousands and list separators, each only
// when the locale gives exactly one character; a non-breaking space as
// thousands separator becomes a blank.
void ReadLocaleSeparators();
void ReadLocaleSeparators(const QLocale& locale);
