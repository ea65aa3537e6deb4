// Tab text and CSV of a table window, byte for byte: the header of names or
// captions in display order without the check-mark column, the system's
// encoding (UTF-8 here, so "✓" stays itself),
// CR LF after the last column, no grouping, the separator of the locale,
// cells that would break a line or a column, and the file replaced whole.
#include "support/ExportFixture.h"

#include <gtest/gtest.h>

namespace {

using exporttest::Bytes;

// Runs CTableExport over a SECURITIES window with four header columns and checks what reaches the
// disk and the recording host. The constructor loads three rows, opens the window, adds and drags
// the columns, then loads the export settings; tests change the exporter's options, the locale
// separators or the view's rows before exporting. Export() writes to a file in the fixture's
// directory and hands back its bytes. The exporter keeps working on the fixture's view and host,
// so selections and substituted rows set there take effect at the next export.
class TextExport : public exporttest::Window {
protected:
    TextExport()
    {
        // Prices are integers scaled by the row's decimals: 25050 with 2 decimals is expected as
        // 250.50. The GAZP name holds a tab, a semicolon and quotes, so it needs special handling
        // in both formats.
        LoadSecurities({{"TQBR", "SBER", QStringLiteral("Сбербанк"), 2, 25050},
                        {"TQBR", "GAZP", QStringLiteral("Tab\there; \"q\""), 2, 16000},
                        {"TQBR", "LKOH", QStringLiteral("Лукойл"), 2, 1234567}});
        Open(slot.m_SECURITIES);
        const int checked = AddColumn("CHECKED", OwnColumn::CHECKED, QStringLiteral("Checked Rows"));
        AddColumn("SECCODE", Code("SECURITIES", "SECCODE"), QStringLiteral("Code"));
        const int name = AddColumn("SHORTNAME", Code("SECURITIES", "SHORTNAME"), QStringLiteral("Name ✓"));
        AddColumn("PREVPRICE", Code("SECURITIES", "PREVPRICE"), QStringLiteral("Prev. Price"), HDF_RIGHT);
        // Dragged: the check marks to the end, the name to the front.
        sink.SetHeaderColumnOrder(checked, 3);
        // Columns were added as CHECKED, SECCODE, SHORTNAME, PREVPRICE. After both moves the order
        // is SHORTNAME, SECCODE, PREVPRICE, CHECKED, and the last one is left out of the files.
        sink.SetHeaderColumnOrder(name, 0);
        exporter.LoadExportSettings();
    }

    // A file that cannot be opened comes back as "<missing>", so a failed export also shows up in
    // the byte comparison.
    QByteArray Export(int fileType, int options = 0, const char* name = "out")
    {
        exporter.FilterIndex = fileType;
        const QString path = Path(name);
        EXPECT_TRUE(exporter.ExportTable(path, options));
        return ReadAll(path);
    }

    // Constructed before the constructor body runs, while view.table is still null; the settings
    // are loaded only after Open has set the table.
    CTableExport exporter{view, host};
};

TEST_F(TextExport, HeaderAndRowsFollowTheDisplayOrderByteForByte)
{
    // With grouping on, 12345.67 is the price that would gain a separator if the export did not
    // suspend it.
    SetDigitGrouping(1);
    // Tab text turns the tab inside the GAZP name into a space and leaves its quotes alone; CSV
    // keeps the tab, wraps the field in quotes and doubles the inner ones.
    const struct {
        int fileType;
        int captions;
        const char16_t* expected;
    } cases[] = {
        {kFileText, 0,
         u"SHORTNAME\tSECCODE\tPREVPRICE\r\n"
         u"Сбербанк\tSBER\t250.50\r\n"
         u"Tab here; \"q\"\tGAZP\t160.00\r\n"
         u"Лукойл\tLKOH\t12345.67\r\n"},
        {kFileText, 1,
         u"Name ✓\tCode\tPrev. Price\r\n"
         u"Сбербанк\tSBER\t250.50\r\n"
         u"Tab here; \"q\"\tGAZP\t160.00\r\n"
         u"Лукойл\tLKOH\t12345.67\r\n"},
        {kFileCsv, 0,
         u"SHORTNAME;SECCODE;PREVPRICE\r\n"
         u"Сбербанк;SBER;250.50\r\n"
         u"\"Tab\there; \"\"q\"\"\";GAZP;160.00\r\n"
         u"Лукойл;LKOH;12345.67\r\n"},
    };
    for (const auto& c : cases) {
        exporter.Html.FieldCaption = c.captions;
        EXPECT_EQ(Export(c.fileType), Bytes(QString::fromUtf16(c.expected)))
            << "type " << c.fileType << ", captions " << c.captions;
        EXPECT_EQ(DigitGrouping(), 1) << "grouping is on again after the export";
    }
    EXPECT_TRUE(host.boxes.isEmpty());
    EXPECT_FALSE(exporter.IsExportBusy());
}

TEST_F(TextExport, ListSeparatorComesFromTheLocaleWhenItIsOneCharacter)
{
    exporter.Html.FieldCaption = 0;
    SetListSeparator(QStringLiteral(","));
    EXPECT_EQ(Export(kFileCsv, kSaveSelection),
              Bytes(QStringLiteral("SHORTNAME,SECCODE,PREVPRICE\r\n"))) << "nothing selected: the header only";
    view.selected = {1};
    // The decimal comma now equals the list separator, so the price itself has to be quoted:
    // "160,00".
    SetDecimalSeparator(QStringLiteral(","));
    EXPECT_EQ(Export(kFileCsv, kSaveSelection),
              Bytes(QStringLiteral("SHORTNAME,SECCODE,PREVPRICE\r\n\"Tab\there; \"\"q\"\"\",GAZP,\"160,00\"\r\n")));
    SetDecimalSeparator(QStringLiteral("."));
    // Two characters are not accepted as a separator, and the export falls back to a semicolon.
    SetListSeparator(QStringLiteral("::"));
    EXPECT_EQ(Export(kFileCsv, kSaveSelection),
              Bytes(QStringLiteral("SHORTNAME;SECCODE;PREVPRICE\r\n\"Tab\there; \"\"q\"\"\";GAZP;160.00\r\n")));
    SetListSeparator(QStringLiteral(";"));
}

TEST_F(TextExport, TheFileHoldsExactlyTheNewContent)
{
    exporter.Html.FieldCaption = 0;
    const QString path = Path("out");
    for (int type : {kFileText, kFileCsv}) {
        // The reference goes to a different file, so it never overwrites an earlier one at the
        // path under test.
        const QByteArray fresh = Export(type, 0, "fresh");
        WriteFile(path, QByteArray(100000, 'x'));
        EXPECT_EQ(Export(type), fresh) << "a longer file is cut, type " << type;
        WriteFile(path, QByteArray(3, 'x'));
        EXPECT_EQ(Export(type), fresh) << "a shorter file is replaced, type " << type;
    }
    // An empty window: the header line only.
    slot.m_SECURITIES.FilterHot = 1;
    slot.m_SECURITIES.ShowAll = 0;
    // The new filter flags reach the item list through this refresh; the assertion below confirms
    // that no row is left.
    slot.m_SECURITIES.RefreshView(true, false);
    ASSERT_EQ(view.ItemCount(), 0);
    EXPECT_EQ(Export(kFileText), Bytes(QStringLiteral("SHORTNAME\tSECCODE\tPREVPRICE\r\n")));
}

TEST_F(TextExport, AFileThatCannotBeWrittenIsReported)
{
    // The folder "missing" is never created, so the file cannot be opened.
    const QString path = env.dir.filePath(QStringLiteral("missing/out.txt"));
    for (int type : {kFileText, kFileCsv, kFileHtml}) {
        host.boxes.clear();
        exporter.FilterIndex = type;
        EXPECT_FALSE(exporter.ExportTable(path, 0)) << type;
        EXPECT_EQ(host.boxes, QStringList{QStringLiteral("Error|Cannot create file:\n") + path}) << type;
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(exporter.IsExportBusy());
    }
}

TEST_F(TextExport, LongTablesGoOutInPartsWithEveryRowOnce)
{
    // 25,001 rows: every format writes them in parts of 10,000 rows and a
    // last one; every row arrives, in order, once.
    std::vector<std::unique_ptr<CLSecurity>> owned;
    // Holds bare pointers; `owned` keeps the rows alive through the exports.
    std::vector<CItem*> rows;
    for (int i = 0; i < 25001; ++i) {
        auto s = std::make_unique<CLSecurity>();
        s->SECBOARD = QStringLiteral("TQBR");
        s->SECCODE = QStringLiteral("C%1").arg(i);
        s->SHORTNAME = QStringLiteral("N");
        s->PREVPRICE = 7;
        rows.push_back(s.get());
        owned.push_back(std::move(s));
    }
    // From here the view serves these rows instead of the replica's three.
    view.rows = &rows;
    exporter.Html.FieldCaption = 0;
    for (const auto& [type, separator] : {std::pair{kFileText, '\t'}, std::pair{kFileCsv, ';'}}) {
        // Splitting at LF leaves the CR on each piece, and the header is piece 0, so row i is
        // piece i + 1.
        const QList<QByteArray> lines = Export(type).split('\n');
        ASSERT_EQ(lines.size(), 25001 + 2) << "header, rows and the empty piece after the last CR LF";
        // Rows 9999 and 10000 sit on either side of the first part boundary; 25000 is the last row
        // of the short final part.
        for (int i : {0, 9999, 10000, 25000})
            EXPECT_EQ(lines[i + 1], "N" + QByteArray(1, separator) + "C" + QByteArray::number(i)
                                        + QByteArray(1, separator) + "7\r")
                << "type " << type << ", row " << i;
    }
    // Checked before the HTML export below, which would go on adding to the same host records.
    EXPECT_EQ(host.progressSteps, 2 * (25001 + 1)) << "once for the header, once per row";
    EXPECT_EQ(host.progressRanges, (std::vector<int>{25001 + 1, 25001 + 1}));
    EXPECT_EQ(host.progressTexts, (QStringList{QStringLiteral("Saving SECURITIES: "), QStringLiteral("Saving SECURITIES: ")}));
    EXPECT_EQ(host.progressEnded, 2);

    const QByteArray page = Export(kFileHtml);
    EXPECT_EQ(page.count("</tr>\r\n"), 25001 + 1) << "the header row and every data row";
    EXPECT_TRUE(page.endsWith("</table>\r\n</body>\r\n</html>\r\n"));
    // The angle brackets match a whole cell. A missing code gives -1, which breaks the chain of
    // comparisons.
    const qsizetype first = page.indexOf(">C0<"), middle = page.indexOf(">C10000<"), last = page.indexOf(">C25000<");
    EXPECT_TRUE(first > 0 && first < middle && middle < last);
}

} // namespace
