#pragma once
// Masks and filter lists that users type into settings and filter bars,
// broker references (client code "/" comment), blank-insensitive comparisons
// of exchange codes and small text conversions for exports. Case folding is
// Unicode's, so Cyrillic letters fold as Latin ones do.
#include <QString>

// Mask: "?" any one character, "#" one decimal digit, "*" accepts the rest,
// anything else itself without regard to case. 0 = match, 1 = no match.
int MatchMask(const QString& mask, const QString& text);
// The same with only the first n characters of the mask.
int MatchMaskN(const QString& mask, const QString& text, qsizetype n);
// Items separated by blank, ",", ";" or tab; "-" marks an exclusion; "$null"
// (any case) and "*" also match an empty value. An empty list passes all.
bool MatchFilterList(const QString& value, const QString& list);
// The same items taken as whole names (no masks). An empty list matches nothing.
bool MatchNameList(const QString& name, const QString& list);

// Length without trailing blanks and tabs.
qsizetype TrimmedLength(const QString& text);
// Longer trimmed text is greater (+1 / -1); at equal lengths the difference
// of the first differing characters, 0 when none differ.
int CompareTrimmed(const QString& a, const QString& b);
int CompareTrimmedNoCase(const QString& a, const QString& b);
// Equal up to their last "/" (the whole texts without one). A null text
// (QString()) stands for a missing one and never compares equal.
bool SameBeforeSlash(const QString& a, const QString& b);

QString MakeBrokerRef(const QString& client, const QString& comment);
QString TextBeforeSlash(const QString& text);
// The same part, in place.
QStringView TextBeforeSlashView(QStringView text);
QString TextAfterSlash(const QString& text);
QString TextThroughSlash(const QString& text);
// The text without white space at both ends; second is cleared.
QString SplitAtSlash(const QString& text, QString& second);

// Spreadsheet column letters of a zero-based index: A..Z, AA..ZZ, AAA...;
// "" for a negative index.
QString ExcelColumnName(int index);
QString TextToHtmlBreaks(const QString& text);
QString DecodeQuotedPrintable(const QString& text);
