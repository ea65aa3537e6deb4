/*
 * Loads an .xlsx file into plain containers that a test can query by cell reference, such as "B3".
 * Load unpacks the archive with ReadZip, parses the XML parts once just to find errors, then reads
 * shared strings, styles and the sheet. The sheet comes after the shared strings because its cells
 * name them by index, and that index is replaced by the text at once; a cell's style stays an
 * index until StyleOf resolves it. Load adds to the containers without clearing them, so each file
 * needs a fresh Workbook.
 */
#pragma once
// Reads back what the workbook writer wrote, so that suites look at the
// file itself: a small zip reader over zlib (stored and deflated entries,
// sizes from the central directory) and the cells of the first worksheet
// with the font and number format of each. Every XML part must be
// well-formed, as strict readers demand: one that is not fails the load.
// Strings are read as spreadsheets read them, their _xHHHH_ escapes giving
// their characters. Needs ZLIB linked.
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QString>
#include <QXmlStreamReader>

#include <zlib.h>

#include <cstdint>
#include <set>
#include <vector>

namespace xlsx {

// Little-endian. The cast through uint8_t matters where char is signed: a byte 0xFF would
// otherwise widen to 0xFFFFFFFF and spoil the other half. There is no bounds check here, so
// callers test the range first.
inline uint32_t U16(const QByteArray& b, qsizetype at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}
inline uint32_t U32(const QByteArray& b, qsizetype at)
{
    return U16(b, at) | U16(b, at + 2) << 16;
}

// The entries of a zip archive by name; false for anything it cannot read.
inline bool ReadZip(const QByteArray& zip, QHash<QString, QByteArray>& entries, QString* error = nullptr)
{
    // Gives false so that a failed check is a single return statement; the reason is dropped when
    // the caller passed no error string.
    auto fail = [&](const char* why) {
        if (error)
            *error = QString::fromLatin1(why);
        return false;
    };
    qsizetype eocd = -1;
    // The end record takes 22 bytes and may be followed by a comment of up to 65535 bytes, so the
    // search runs backwards from the last place it can start. With fewer than 22 bytes i starts
    // negative and the loop is skipped.
    for (qsizetype i = zip.size() - 22; i >= 0 && i >= zip.size() - 22 - 65535; --i)
        if (U32(zip, i) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd < 0)
        return fail("no end of central directory");
    const uint32_t count = U16(zip, eocd + 10);
    qsizetype at = U32(zip, eocd + 16);
    for (uint32_t e = 0; e < count; ++e) {
        // The length test comes first: it covers the fixed 46 bytes that the signature and the
        // fields below are read from.
        if (at + 46 > zip.size() || U32(zip, at) != 0x02014b50)
            return fail("bad central directory entry");
        const uint32_t method = U16(zip, at + 10);
        const uint32_t packed = U32(zip, at + 20);
        const uint32_t size = U32(zip, at + 24);
        const uint32_t nameLength = U16(zip, at + 28);
        const uint32_t extraLength = U16(zip, at + 30);
        const uint32_t commentLength = U16(zip, at + 32);
        const qsizetype local = U32(zip, at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        at += 46 + nameLength + extraLength + commentLength;
        if (local + 30 > zip.size() || U32(zip, local) != 0x04034b50)
            return fail("bad local header");
        // The local header has its own name and extra lengths, and its extra field may differ from
        // the central one, so the data start is worked out from here. A 15-byte name without extra
        // puts the data 45 bytes after the header.
        const qsizetype data = local + 30 + U16(zip, local + 26) + U16(zip, local + 28);
        if (data + qsizetype(packed) > zip.size())
            return fail("entry runs past the end");
        QByteArray out;
        if (method == 0) {
            out = zip.mid(data, packed);
        } else if (method == 8) {
            // The output gets its full declared size up front, so that one inflate call can finish
            // the entry.
            out.resize(size);
            z_stream z{};
            // Negative window bits select raw deflate, the form zip entries use, with no zlib
            // header or checksum around it.
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
                return fail("inflateInit2");
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.constData() + data));
            z.avail_in = packed;
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = size;
            const int rc = inflate(&z, Z_FINISH);
            inflateEnd(&z);
            // Both tests are needed: a stream may end properly yet give fewer bytes than the
            // directory declares. total_out is still readable after inflateEnd, which has already
            // released the state on either outcome.
            if (rc != Z_STREAM_END || z.total_out != size)
                return fail("inflate");
        } else {
            return fail("unknown compression");
        }
        entries.insert(name, out);
    }
    return true;
}

struct Cell {
    QString type;   // "" number, "inlineStr", "s", "b", "str"
    QString value;  // the number's text, or the string
    // Index into Workbook::styles; a cell without the attribute gets 0.
    int style = 0;
};

// One cell format with its font already looked up, so a test need not follow font indices.
struct Style {
    bool bold = false;
    QString colour;        // ARGB text of the font colour, "" for none
    int numberFormatId = 0;
    QString numberFormat;  // custom format code, "" for a built-in one
};

// The first worksheet of a workbook.
class Workbook {
public:
    bool Load(const QString& path, QString* error = nullptr)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = file.errorString();
            return false;
        }
        QHash<QString, QByteArray> entries;
        if (!ReadZip(file.readAll(), entries, error))
            return false;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (!it.key().endsWith(QLatin1String(".xml")) && !it.key().endsWith(QLatin1String(".rels")))
                continue;
            // This pass discards what it reads. The readers further down stop at an error without
            // reporting it, so a malformed part has to be caught here.
            QXmlStreamReader strict(it.value());
            while (!strict.atEnd())
                strict.readNext();
            if (strict.hasError()) {
                if (error)
                    *error = it.key() + QStringLiteral(": ") + strict.errorString();
                return false;
            }
        }
        if (!entries.contains(QStringLiteral("xl/worksheets/sheet1.xml"))) {
            if (error)
                *error = QStringLiteral("no sheet1.xml");
            return false;
        }
        // A missing part comes as an empty array, whose parse ends at once and adds nothing, so a
        // workbook without shared strings or styles still loads.
        ReadSharedStrings(entries.value(QStringLiteral("xl/sharedStrings.xml")));
        ReadStyles(entries.value(QStringLiteral("xl/styles.xml")));
        ReadSheet(entries.value(QStringLiteral("xl/worksheets/sheet1.xml")));
        workbookXml = entries.value(QStringLiteral("xl/workbook.xml"));
        return true;
    }

    bool Has(const QString& ref) const { return cells.contains(ref); }
    QString Text(const QString& ref) const { return cells.value(ref).value; }
    // Has is asked as well because a missing cell also yields an empty type.
    bool IsNumber(const QString& ref) const { return Has(ref) && cells.value(ref).type.isEmpty(); }
    bool IsString(const QString& ref) const
    {
        const QString t = cells.value(ref).type;
        return Has(ref) && (t == QLatin1String("inlineStr") || t == QLatin1String("s") || t == QLatin1String("str"));
    }
    // Gives 0 for a missing cell or text that is no number, so pair it with IsNumber where 0 is a
    // possible answer.
    double Number(const QString& ref) const { return cells.value(ref).value.toDouble(); }
    // An index out of range gives a plain Style. A missing cell counts as style 0 and so gets the
    // first entry, if there is one.
    Style StyleOf(const QString& ref) const
    {
        const int s = cells.value(ref).style;
        return s >= 0 && s < int(styles.size()) ? styles[size_t(s)] : Style{};
    }
    // 1-based numbers of the rows that hold at least one cell with a value.
    std::set<int> Rows() const
    {
        std::set<int> rows;
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            if (it.value().value.isEmpty())
                continue;
            qsizetype i = 0;
            // Skips the column letters: for "AB12" i stops at 2 and the rest gives row 12.
            while (i < it.key().size() && it.key()[i].isLetter())
                ++i;
            rows.insert(it.key().mid(i).toInt());
        }
        return rows;
    }

    // Sorted as text, so "A10" comes before "A2"; Rows collects into a set of int to get numeric
    // order.
    QMap<QString, Cell> cells;
    std::vector<Style> styles;
    QByteArray workbookXml;

    // "_x0001_" is U+0001, "_x005F_" an underscore.
    static QString Unescaped(const QString& text)
    {
        if (!text.contains(QLatin1String("_x")))
            return text;
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // An escape is seven characters long. The length test must stay in front, as it guards
            // the indexing after it.
            bool ok = i + 7 <= text.size() && text[i] == u'_' && text[i + 1] == u'x' && text[i + 6] == u'_';
            for (qsizetype k = i + 2; ok && k < i + 6; ++k)
                ok = text[k].isDigit() || (text[k].toLower() >= u'a' && text[k].toLower() <= u'f');
            const uint code = ok ? text.mid(i + 2, 4).toUInt(&ok, 16) : 0;
            if (ok) {
                out += QChar(char16_t(code));
                // Together with the loop's own step this passes all seven characters, and what was
                // produced is not scanned again: "_x005F_x0041_" becomes the text "_x0041_", not
                // "A".
                i += 6;
            } else {
                out += text[i];
            }
        }
        return out;
    }

private:
    // An item's position in the part is its index, so an empty item is stored too. Rich text
    // splits an item into several t elements, which are joined before unescaping.
    void ReadSharedStrings(const QByteArray& xml)
    {
        QXmlStreamReader r(xml);
        QString current;
        bool inItem = false;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (r.isStartElement() && r.name() == QLatin1String("t") && inItem) {
                current += r.readElementText();
            } else if (r.isEndElement() && r.name() == QLatin1String("si")) {
                shared.push_back(Unescaped(current));
                inItem = false;
            }
        }
    }

    // Works in one pass, relying on number formats and fonts standing before cellXfs, as the
    // format orders them. The two flags matter because font and xf elements also occur in other
    // sections, such as dxfs and cellStyleXfs, and counting those would shift the indices.
    void ReadStyles(const QByteArray& xml)
    {
        QXmlStreamReader r(xml);
        QHash<int, QString> formats;
        struct Font {
            bool bold = false;
            QString colour;
        };
        std::vector<Font> fonts;
        bool inFonts = false, inCellXfs = false;
        while (!r.atEnd()) {
            r.readNext();
            const auto name = r.name();
            if (r.isStartElement()) {
                if (name == QLatin1String("numFmt"))
                    formats.insert(r.attributes().value(QLatin1String("numFmtId")).toInt(),
                                   r.attributes().value(QLatin1String("formatCode")).toString());
                else if (name == QLatin1String("fonts"))
                    inFonts = true;
                else if (name == QLatin1String("font") && inFonts)
                    fonts.emplace_back();
                else if (name == QLatin1String("b") && inFonts && !fonts.empty())
                    fonts.back().bold = true;
                else if (name == QLatin1String("color") && inFonts && !fonts.empty())
                    fonts.back().colour = r.attributes().value(QLatin1String("rgb")).toString();
                else if (name == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (name == QLatin1String("xf") && inCellXfs) {
                    Style s;
                    const int font = r.attributes().value(QLatin1String("fontId")).toInt();
                    // An unknown font index leaves the style plain instead of reading past the
                    // vector.
                    if (font >= 0 && font < int(fonts.size())) {
                        s.bold = fonts[size_t(font)].bold;
                        s.colour = fonts[size_t(font)].colour;
                    }
                    s.numberFormatId = r.attributes().value(QLatin1String("numFmtId")).toInt();
                    s.numberFormat = formats.value(s.numberFormatId);
                    styles.push_back(s);
                }
            } else if (r.isEndElement()) {
                if (name == QLatin1String("fonts"))
                    inFonts = false;
                else if (name == QLatin1String("cellXfs"))
                    inCellXfs = false;
            }
        }
    }

    // Collects the text of v and t elements while inside a cell and stores the cell at its end
    // tag, when all runs of an inline string have been joined. A cell that has a style but no text
    // is stored too, so Has finds it.
    void ReadSheet(const QByteArray& xml)
    {
        QXmlStreamReader r(xml);
        QString ref;
        Cell cell;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("c")) {
                ref = r.attributes().value(QLatin1String("r")).toString();
                cell = Cell{};
                cell.type = r.attributes().value(QLatin1String("t")).toString();
                cell.style = r.attributes().value(QLatin1String("s")).toInt();
            } else if (r.isStartElement() && (r.name() == QLatin1String("v") || r.name() == QLatin1String("t"))) {
                cell.value += r.readElementText();
            } else if (r.isEndElement() && r.name() == QLatin1String("c")) {
                // Up to here the value of a shared string is its index as text; an index outside
                // the table gives an empty string.
                if (cell.type == QLatin1String("s")) {
                    const int i = cell.value.toInt();
                    cell.value = i >= 0 && i < int(shared.size()) ? shared[size_t(i)] : QString();
                } else if (cell.type == QLatin1String("inlineStr") || cell.type == QLatin1String("str")) {
                    cell.value = Unescaped(cell.value);
                }
                cells.insert(ref, cell);
            }
        }
    }

    std::vector<QString> shared;
};

} // namespace xlsx
