#pragma once
// Reads the exported files back the way another program does, with none of
// the writers' code: text as strict UTF-8, CSV fields as a CSV reader splits
// them, the heading and data cells of an HTML table, and the cells of a
// workbook shown as a spreadsheet shows them under their number formats.
#include "tests/support/XlsxReader.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <cmath>

namespace readback {

using Rows = QList<QStringList>;

// The text of UTF-8 bytes; false when they are no UTF-8 or start with a
// byte-order mark.
inline bool Utf8(const QByteArray& bytes, QString& text)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Lines ended by CR LF, split at the separator: a field in double quotes
// may hold the separator, line breaks and doubled quotes.
inline Rows Delimited(const QString& text, QChar separator, bool quoted)
{
    Rows rows;
    QStringList row;
    QString field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (quoted && c == u'"' && field.isEmpty()) {
            inQuotes = true;
        } else if (c == separator) {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field;
            field.clear();
            rows << row;
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// The rows of the page's table: the texts of its <th> and <td> cells with
// the markup taken out and the entities read; `headings` gets the number of
// <th> cells of each row.
inline Rows HtmlTable(const QString& page, QList<int>* headings = nullptr)
{
    static const QRegularExpression rowPattern(QStringLiteral("<tr>(.*?)</tr>"),
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cellPattern(QStringLiteral("<(th|td)\\b[^>]*>(.*?)</\\1>"),
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    Rows rows;
    for (const QRegularExpressionMatch& r : rowPattern.globalMatch(page)) {
        QStringList cells;
        int th = 0;
        for (const QRegularExpressionMatch& c : cellPattern.globalMatch(r.captured(1))) {
            QString text = c.captured(2);
            text.remove(tag);
            text.replace(QLatin1String("&lt;"), QLatin1String("<"))
                .replace(QLatin1String("&gt;"), QLatin1String(">"))
                .replace(QLatin1String("&quot;"), QLatin1String("\""))
                .replace(QLatin1String("&amp;"), QLatin1String("&"));
            cells << text;
            th += c.captured(1) == QLatin1String("th") ? 1 : 0;
        }
        rows << cells;
        if (headings)
            headings->append(th);
    }
    return rows;
}

// A number as a spreadsheet shows it under a format code of up to three
// sections (positive;negative;zero) made of quoted literals, "0" digits, a
// "." and other literal characters; "" (General) shows the shortest text.
inline QString Shown(double value, const QString& format)
{
    if (format.isEmpty() || format == QLatin1String("General"))
        return QString::number(value, 'g', 15);
    const QStringList sections = format.split(u';');
    QString section = sections[0];
    bool minus = false;
    if (value < 0 && sections.size() > 1)
        section = sections[1];
    else if (value < 0)
        minus = true;
    else if (value == 0 && sections.size() > 2)
        section = sections[2];
    int decimals = 0;
    bool afterPoint = false;
    for (QChar c : section) {
        if (c == u'.')
            afterPoint = true;
        else if (c == u'0' && afterPoint)
            ++decimals;
    }
    const QString digits = QString::number(std::fabs(value), 'f', decimals);
    QString out = minus ? QStringLiteral("-") : QString();
    bool inLiteral = false, numberDone = false;
    for (QChar c : section) {
        if (c == u'"') {
            inLiteral = !inLiteral;
        } else if (inLiteral) {
            out += c;
        } else if (c == u'0' || c == u'.') {
            if (!numberDone)
                out += digits;
            numberDone = true;
        } else {
            out += c;
        }
    }
    return out;
}

// The letters of a zero-based sheet column: A, ..., Z, AA, AB, ...
inline QString ColumnLetters(int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

// Row `row` (1-based) of the first sheet from column A on, up to `columns`
// cells: strings as they are, numbers as shown, "" for an empty cell.
inline QStringList SheetRow(const xlsx::Workbook& book, int row, int columns)
{
    QStringList cells;
    for (int c = 0; c < columns; ++c) {
        const QString ref = ColumnLetters(c) + QString::number(row);
        if (!book.Has(ref) || book.cells.value(ref).value.isEmpty())  // none, or blank
            cells << QString();
        else if (book.IsNumber(ref))
            cells << Shown(book.Number(ref), book.StyleOf(ref).numberFormat);
        else
            cells << book.Text(ref);
    }
    return cells;
}

} // namespace readback
