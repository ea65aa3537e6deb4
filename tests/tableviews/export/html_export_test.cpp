// The HTML page of a table window: the whole page byte for byte, the bare
// table, the colours of cells, even rows and order-book levels, and text
// that stays text.
#include "support/ExportFixture.h"
#include "support/OtherReaders.h"
#include "tables/rows/Quote.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>

namespace {

using exporttest::Bytes;

// Checks how colour words become HTML colours, then exports small tables to page.htm and examines
// the result. The fixture builds a securities table with reordered columns, and its Export writes
// the file and returns the bytes. Tests change the exporter's Html record, the view's selection or
// its cell colours first, since the page is built from them during that call. One page is compared
// in full, others by fragments, by an outside HTML parser or by a pattern that picks out cell
// colours. The order-book test swaps the fixture's table for its own and must detach it before it
// ends.
TEST(ColorToHtml, RedGreenBlueFromTheColourWord)
{
    // Red is the lowest byte of the word, so 0x0000FF gives #ff0000. The top byte is dropped:
    // 0xFF563412 gives the same #123456 as the RGB value in the first case.
    const struct {
        COLORREF colour;
        const char* html;
    } cases[] = {{RGB(0x12, 0x34, 0x56), "#123456"}, {0, "#000000"}, {0xFFFFFF, "#ffffff"},
                 {0x0000FF, "#ff0000"}, {0xFF563412, "#123456"}};
    for (const auto& c : cases)
        EXPECT_EQ(ColorToHtml(c.colour), QString::fromLatin1(c.html)) << std::hex << c.colour;
}

class HtmlExport : public exporttest::Window {
protected:
    HtmlExport()
    {
        // Prices are whole numbers with their count of decimals beside them: 25050 with 2 shows as
        // 250.50. The second name is full of markup characters for the escaping tests.
        LoadSecurities({{"TQBR", "SBER", QStringLiteral("Сбербанк"), 2, 25050},
                        {"TQBR", "GAZP", QStringLiteral("A<b>&\"c\""), 2, 16000},
                        {"TQBR", "LKOH", QStringLiteral("Лукойл"), 2, 1234567}});
        Open(slot.m_SECURITIES);
        const int checked = AddColumn("CHECKED", OwnColumn::CHECKED, QStringLiteral("Checked Rows"));
        AddColumn("SECCODE", Code("SECURITIES", "SECCODE"), QStringLiteral("Code"));
        const int name = AddColumn("SHORTNAME", Code("SECURITIES", "SHORTNAME"), QStringLiteral("Name"));
        AddColumn("PREVPRICE", Code("SECURITIES", "PREVPRICE"), QStringLiteral("Prev. <Price>"), HDF_RIGHT);
        // The page follows the header's order, not the order of adding: Name, Code, Prev. <Price>.
        // The Checked Rows column goes last here and does not appear in the page at all.
        sink.SetHeaderColumnOrder(checked, 3);
        sink.SetHeaderColumnOrder(name, 0);
        exporter.LoadExportSettings();
        // Set after the load, so that the loaded settings cannot replace it.
        exporter.FilterIndex = kFileHtml;
    }

    // Without options the whole table is written; kSaveSelection limits it to the rows in
    // view.selected.
    QByteArray Export(int options = 0)
    {
        const QString path = Path("page.htm");
        EXPECT_TRUE(exporter.ExportTable(path, options));
        return ReadAll(path);
    }

    CTableExport exporter{view, host};
};

TEST_F(HtmlExport, WholePageByteForByte)
{
    // A reference to the exporter's own record, so changes count in the next export without being
    // stored.
    HTML_OPTIONS& h = exporter.Html;
    h.HtmlAutoRefresh = 30;
    // No grid: the expected table has cellspacing=0, where the default leaves a gap of 1 through
    // which the table's background shows as lines.
    h.HtmlBorder = 0;
    h.HtmlEvenRow = 1;
    // The selection skips item 1: item 2 is the second exported row and
    // takes the even-row background.
    view.selected = {0, 2};
    // Item 0, column 1 is the Code cell of SBER. The words are text, then background: 0x0000FF
    // becomes #ff0000 and 0x00FFFF becomes #ffff00.
    view.cellColours[{0, 1}] = CELLCOLOR{0x0000FF, 0x00FFFF};
    // The places are background, alignment, text colour and text. The alignment brings its own
    // leading space, so a left-aligned cell passes an empty string and leaves no gap.
    const QString cell = QStringLiteral("<td nowrap bgcolor=%1%2><font face=Arial size=2 color=%3>%4</font></td>");
    const QString head = QStringLiteral("<th valign=top %1 bgcolor=#e0e0e0><font color=#000000 face=Arial size=2><b>%2</b></font></th>");
    const QString expected =
        QStringLiteral("<html>\r\n<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                       "<meta http-equiv=\"refresh\" content=30><title>SECURITIES</title></head>\r\n"
                       "<body bgcolor=#ffffff>\r\n"
                       "<font size=1 face=Arial><h2>SECURITIES</h2>Last updated: 31.01.2024 12:34:56<br></font>"
                       "<table border=0 cellpadding=3 cellspacing=0 bgcolor=#c0c0c0>\r\n<tr>")
        + head.arg(QStringLiteral("align=left"), QStringLiteral("Name")) + head.arg(QStringLiteral("align=left"), QStringLiteral("Code"))
        + head.arg(QStringLiteral("align=right"), QStringLiteral("Prev. &lt;Price&gt;")) + QStringLiteral("</tr>\r\n<tr>")
        + cell.arg(QStringLiteral("#ffffff"), QString(), QStringLiteral("#000000"), QStringLiteral("Сбербанк"))
        + cell.arg(QStringLiteral("#ffff00"), QString(), QStringLiteral("#ff0000"), QStringLiteral("SBER"))
        + cell.arg(QStringLiteral("#ffffff"), QStringLiteral(" align=right"), QStringLiteral("#000000"), QStringLiteral("250.50"))
        + QStringLiteral("</tr>\r\n<tr>")
        + cell.arg(QStringLiteral("#f0f0f0"), QString(), QStringLiteral("#000000"), QStringLiteral("Лукойл"))
        + cell.arg(QStringLiteral("#f0f0f0"), QString(), QStringLiteral("#000000"), QStringLiteral("LKOH"))
        + cell.arg(QStringLiteral("#f0f0f0"), QStringLiteral(" align=right"), QStringLiteral("#000000"), QStringLiteral("12345.67"))
        + QStringLiteral("</tr>\r\n</table>\r\n</body>\r\n</html>\r\n");
    const QByteArray page = Export(kSaveSelection);
    // The text comparison gives a readable difference; the one on bytes decides, since decoding
    // can hide faults such as an invalid sequence turned into a replacement character.
    EXPECT_EQ(QString::fromUtf8(page), expected) << "compared as text";
    EXPECT_EQ(page, Bytes(expected));
    EXPECT_FALSE(exporter.IsExportBusy());
}

TEST_F(HtmlExport, BareTableEscapedTextAndGridSpacing)
{
    HTML_OPTIONS& h = exporter.Html;
    // Without the standard page there is no html, head or body element, so the character set is
    // declared at the very start and the output ends with the table.
    h.HtmlStandardPage = 0;
    h.HtmlHeading1Text = QStringLiteral("Q&A <1>");
    // Columns are headed by field names instead of captions, hence SHORTNAME below.
    h.FieldCaption = 0;
    // Item 1 is GAZP, whose name holds the markup characters.
    view.selected = {1};
    const QByteArray page = Export(kSaveSelection);
    EXPECT_TRUE(page.startsWith("\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
                                "<font size=1 face=Arial><h2>Q&amp;A &lt;1&gt;</h2>"))
        << page.left(160).constData();
    EXPECT_TRUE(page.endsWith("</table>\r\n"));
    EXPECT_FALSE(page.contains("refresh")) << "no reload without a period";
    EXPECT_TRUE(page.contains("cellspacing=1 bgcolor=#c0c0c0>"));
    EXPECT_TRUE(page.contains("<b>SHORTNAME</b>"));
    EXPECT_TRUE(page.contains(">A&lt;b&gt;&amp;&quot;c&quot;</font>")) << "cell text is escaped";
}

// The page as a browser's parser reads it: every element closed in order
// inside <html>, the character set, the reload period and the title in
// <head>, and the texts from the gateway and the user (title, heading,
// headings, cells) as they were, markup characters and all.
TEST_F(HtmlExport, ThePageIsWellFormedWithItsHeadInItsHead)
{
    HTML_OPTIONS& h = exporter.Html;
    h.HtmlAutoRefresh = 30;
    h.HtmlHeading1Text = QStringLiteral("Q&A <1>");
    for (const int heading : {1, 0}) {
        SCOPED_TRACE(heading ? "with the heading" : "without the heading");
        h.HtmlHeading1 = heading;
        // The returned bytes are not needed: the parser reads the file that the export has just
        // written.
        Export();
        const otherreaders::Result r = otherreaders::ReadPage(Path("page.htm"));
        ASSERT_TRUE(r.ran) << r.error.toStdString();
        EXPECT_EQ(r.out.value(QStringLiteral("errors")).toArray(), QJsonArray());
        QStringList metas;
        for (const QJsonValue m : r.out.value(QStringLiteral("metas")).toArray()) {
            const QJsonObject meta = m.toObject();
            const QJsonObject attrs = meta.value(QStringLiteral("attrs")).toObject();
            // One string for each meta element, its place in the tree first, so that a tag outside
            // the head would show in the comparison.
            metas << meta.value(QStringLiteral("path")).toString() + u' '
                         + attrs.value(QStringLiteral("http-equiv")).toString() + u'='
                         + attrs.value(QStringLiteral("content")).toString();
        }
        EXPECT_EQ(metas, (QStringList{QStringLiteral("html/head Content-Type=text/html; charset=utf-8"),
                                      QStringLiteral("html/head refresh=30")}));
        // Compared as an array, so a second title element would fail the test too.
        EXPECT_EQ(r.out.value(QStringLiteral("title")).toArray(),
                  QJsonArray{heading ? QStringLiteral("Q&A <1>") : QStringLiteral("SECURITIES")})
            << "the heading's text names the page while it is shown";
        const QJsonArray rows = r.out.value(QStringLiteral("cells")).toArray();
        // The heading row and the three securities; rows[2] is therefore the second security,
        // GAZP.
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows[0].toArray(), (QJsonArray{QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("Prev. <Price>")}));
        EXPECT_EQ(rows[2].toArray(), (QJsonArray{QStringLiteral("A<b>&\"c\""), QStringLiteral("GAZP"), QStringLiteral("160.00")}));
    }
}

// An order book: the price and quantity cells of the best levels, and the
// prices of the others by their side.
TEST_F(HtmlExport, OrderBookLevelsKeepTheirColours)
{
    // The view can now be opened on another table, and clearing the header drops the fixture's
    // four columns, leaving the two added below.
    slot.m_SECURITIES.DetachView();
    sink.header.clear();
    CTableBase book;
    model::Bind(book, *iface, "ORDERBOOK", &session);
    Open(book);
    AddColumn("PRICE", FieldCode::PRICE, QStringLiteral("Price"));
    AddColumn("QUANTITY", FieldCode::QUANTITY, QStringLiteral("Quantity"));
    // A level and the colours expected for it. In the marked rows both cells are white on the
    // colour of their side; in the others only the price text is coloured.
    struct Level {
        const char* side;
        uint8_t marks;
        const char *priceText, *priceBackground, *quantityText, *quantityBackground;
    };
    const Level levels[] = {{"S", 0x00, "#800000", "#ffffff", "#000000", "#ffffff"},
                            {"S", 0x02, "#ffffff", "#800000", "#ffffff", "#800000"},
                            {"B", 0x01, "#ffffff", "#008000", "#ffffff", "#008000"},
                            {"B", 0x00, "#004000", "#ffffff", "#000000", "#ffffff"}};
    // Owns the quotations while rows, which the view reads during the export, holds plain pointers
    // to them.
    std::vector<std::unique_ptr<CLQuotation>> owned;
    std::vector<CItem*> rows;
    for (const Level& l : levels) {
        auto q = std::make_unique<CLQuotation>();
        q->BUYSELL = QString::fromLatin1(l.side);
        q->PRICE = 100;
        q->QUANTITY = 5;
        q->m_nMarks = l.marks;
        // The pointer is taken before the move below, which leaves q empty.
        rows.push_back(q.get());
        owned.push_back(std::move(q));
    }
    view.rows = &rows;
    const QString page = QString::fromUtf8(Export());
    // Matches data cells only, as headings are th elements. The first group is the background and
    // the second the text colour, so they are swapped when joined as text/background.
    static const QRegularExpression cellPattern(QStringLiteral("<td nowrap bgcolor=(#[0-9a-f]{6})[^>]*><font [^>]*color=(#[0-9a-f]{6})>"));
    QStringList cells;
    for (const QRegularExpressionMatch& m : cellPattern.globalMatch(page))
        cells << m.captured(2) + u'/' + m.captured(1);
    QStringList expected;
    for (const Level& l : levels)
        expected << QString::fromLatin1(l.priceText) + u'/' + QString::fromLatin1(l.priceBackground)
                 << QString::fromLatin1(l.quantityText) + u'/' + QString::fromLatin1(l.quantityBackground);
    EXPECT_EQ(cells, expected);
    // The book is local and dies before the fixture does, so the view and the session must let go
    // of it here.
    book.DetachView();
    book.SetSession(nullptr);
    view.table = nullptr;
}

} // namespace
