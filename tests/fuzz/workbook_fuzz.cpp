// Cells of a workbook as the exports hand them to the spreadsheet layer:
// texts of any UTF-16 (a gateway's text field, a heading, a name) put as
// values, as text cells, as number formats and as names, then the workbook
// saved and read back.
//
// Input: records until the input ends, each a choice byte (what the text
// is put as), a column byte and a text (Chunk: its UTF-16 code units, low
// byte first); each record fills the next sheet row.
// Beyond the sanitizers: the workbook is saved whatever the texts; each of
// its XML parts is well-formed (tests/support/XlsxReader.h reads strictly);
// a text cell reads back as the text put, without U+0000, a lone surrogate
// as U+FFFD, cut with "…" where it passes the cell's limit; a value that is
// a plain decimal is a number cell; a number format or a name is refused
// only for a character XML does not allow, or by the library with its reason.
#include "support/FuzzInput.h"
#include "support/Scratch.h"

#include "platform/spreadsheet/ExcelWrappers.h"
#include "platform/spreadsheet/XlsxWriter.h"
#include "tests/support/XlsxReader.h"

#include <QFile>

#include <vector>

namespace {

QString Utf16(const QByteArray& bytes)
{
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    return text;
}

bool HoldsNonXml(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(u) || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != 0x9 && u != 0xA && u != 0xD))
            return true;
    }
    return false;
}

// What a reader reads back of a text put in a cell.
QString ReadBackOf(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == 0)
            continue;
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += text.mid(i++, 2);
            continue;
        }
        out += QChar::isSurrogate(u) ? QChar(QChar::ReplacementCharacter) : QChar(u);
    }
    return out;
}

struct Put {
    QString ref;
    QString text;
    bool decimal = false;  // a value the spreadsheet reads as a number
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const QString path = fuzz::ScratchFolder().filePath(QStringLiteral("cells.xlsx"));
    QFile::remove(path);
    std::vector<Put> puts;
    bool named = false;
    {
        CExcelApplication app;
        FUZZ_CHECK(app.Create());
        CExcelWorkbooks books;
        CExcelWorkbook book;
        CExcelSheets sheets;
        CExcelWorksheet sheet;
        books.AttachDispatch(app.GetWorkbooks());
        book.AttachDispatch(books.Add());
        sheets.AttachDispatch(book.GetSheets());
        sheet.AttachDispatch(sheets.GetItem(Variant::I4(1)));
        for (int row = 0; !in.Empty() && row < 64; ++row) {
            const int what = in.Choice(4);
            const int column = in.Choice(16);
            const QString text = Utf16(in.Chunk());
            const QString ref = CellAddress(column, row);
            switch (what) {
            case 0:
            case 1:
                if (what == 0)
                    sheet.SetCellAt(column, row, text, QString(), 0, 0, QString());
                else
                    sheet.SetCellText(column, row, text, 0, 0);
                puts.push_back({ref, text, what == 0 && IsPlainDecimal(text)});
                break;
            case 2:
            case 3:
                try {
                    if (what == 2) {
                        sheet.SetCellAt(column, row, QStringLiteral("1"), text, 0, 0, QString());
                    } else {
                        sheet.SetCellAt(column, row, QStringLiteral("1"), QString(), 0, 0, text);
                        named = named || !text.isEmpty();
                    }
                } catch (const COleDispatchException&) {
                    FUZZ_CHECK(HoldsNonXml(text));
                } catch (const COleException& e) {
                    // The library refused the name, and said why.
                    FUZZ_CHECK(what == 3 && !e.GetErrorMessage().isEmpty());
                }
                break;
            }
        }
        try {
            book.SaveCopyAs(Variant::Text(path));
        } catch (const COleException& e) {
            // Only a name the library took and then could not write may
            // fail the workbook, with the library's reason; texts never do.
            FUZZ_CHECK(named && !e.GetErrorMessage().isEmpty());
            return 0;
        }
    }
    xlsx::Workbook wb;
    QString error;
    FUZZ_CHECK(wb.Load(path, &error));
    for (const Put& p : puts) {
        if (p.decimal) {
            FUZZ_CHECK(wb.IsNumber(p.ref));
            continue;
        }
        const QString expected = ReadBackOf(p.text);
        const QString read = wb.Text(p.ref);
        if (expected.size() <= kMaxCellText / 7) {
            FUZZ_CHECK(read == expected);
        } else {
            FUZZ_CHECK(read.size() <= kMaxCellText);
            FUZZ_CHECK(read == expected || (read.endsWith(QChar(0x2026)) && expected.startsWith(read.chopped(1))));
        }
    }
    QFile::remove(path);
    return 0;
}
