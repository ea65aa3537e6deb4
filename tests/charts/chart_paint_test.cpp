// The chart window's painting, pixel by pixel, with the colours pinned to a
// white window and the information font to 13 pixels drawn without
// smoothing: the back buffer, the text items and scroll bars, the security
// cards of the info pane and the scroll state the painter measures.
#include "support/ChartTest.h"

#include "app/VormlinkApp.h"
#include "charts/Chart.h"
#include "charts/ChartPaint.h"
#include "controls/ColorRef.h"
#include "resources/strings/StringTable.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Security.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <functional>

namespace {

// Paints the chart into memory images and compares pixel counts, colours and measured state with
// expected values. Most card tests put security rows into the session table of slot 1, copy them
// into the chart's info list with List, and call Paint, which draws through CChart::Draw without a
// window. Expected positions are worked out from h, the line height, and cw, the width of a zero,
// both measured with the same pinned font the chart is given. A row has to be filled in before
// List copies it, and the scroll figures are read after a Paint because drawing updates them.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Without antialiasing a glyph pixel has either the text colour or the background, so exact colour
// counts are possible. The fixed pixel size keeps the line height independent of the screen's
// resolution.
QFont PinnedFont(bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    font.setStyleStrategy(QFont::NoAntialias);
    if (bold)
        font.setWeight(QFont::Bold);
    return font;
}

// The result carries full alpha, as does pixel() on an RGB32 image, so the two values can be
// compared whole.
QRgb Rgb(COLORREF c)
{
    return ColorFromRef(c).rgb();
}

// Pixels of the colour in the rectangle (clipped to the image).
int CountColour(const QImage& image, const QRect& area, COLORREF colour)
{
    // Clipping keeps pixel() inside the image. A rectangle wholly outside becomes empty and the
    // loops, which include the last row and column, run zero times.
    const QRect r = area.intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixel(x, y) == Rgb(colour) ? 1 : 0;
    return n;
}

// Pixels that are not the colour.
int CountOther(const QImage& image, const QRect& area, COLORREF colour)
{
    const QRect r = area.intersected(image.rect());
    // The area is clipped first so that it matches what CountColour looks at. Using the unclipped
    // size would count pixels outside the image as other colours.
    return r.width() * r.height() - CountColour(image, area, colour);
}

class ChartPaint : public ChartTest {
protected:
    // The chart is a widget and a member of the fixture, so it is built before SetUp runs. The
    // application has to exist by then, which is why it is made once for the suite here.
    static void SetUpTestSuite() { EnsureChartApplication(); }

    void SetUp() override
    {
        ChartTest::SetUp();
        m_chart.m_nSlot = 1;
        m_chart.m_fontInfo = PinnedFont();
        m_chart.m_nBorder = 1;
        // The metrics are taken against an image because the tests paint into images; metrics for
        // another device could differ and shift every expected band.
        const QImage probe(1, 1, QImage::Format_RGB32);
        const QFontMetrics metrics(PinnedFont(), &probe);
        h = metrics.height();
        cw = metrics.horizontalAdvance(QLatin1Char('0'));
        // This value serves the expectations and the shades derived from it. It isn't handed to
        // the chart, so the chart's own window colour has to be white as well.
        bg = RGB(255, 255, 255);
    }

    CRequestSocket& Slot() { return *m_slots.m_session; }
    CLSecurity& Security(const QString& board, const QString& code, const QString& shortName, const QString& name)
    {
        m_slots.AddSecurity(board, code, shortName, 2, 1);
        // The row is looked up again so that callers change the one in the session's table and not
        // a copy.
        CLSecurity* row = Slot().FindSecurity(board, code, false);
        row->SECNAME = name;
        return *row;
    }
    CLBoard& Board(const QString& id, const QString& name, const QString& latName)
    {
        auto* board = new CLBoard();
        board->BOARDID = id;
        board->BOARDNAME = name;
        board->LATNAME = latName;
        Slot().m_BOARDS.AddTail(board);
        return *board;
    }
    void List(std::initializer_list<const CLSecurity*> rows)
    {
        // The list is replaced by copies of the rows. A test that changes a row in a loop calls
        // List again before painting, or the copy would keep the old values.
        m_chart.m_infoSecurities.clear();
        for (const CLSecurity* row : rows)
            m_chart.m_infoSecurities.push_back(*row);
    }
    QImage Paint(QSize size = QSize(1000, 400))
    {
        QImage image(size, QImage::Format_RGB32);
        // Magenta isn't a colour the chart is expected to use, so whatever the painter fails to
        // cover stays visible and countable.
        image.fill(ColorFromRef(kMagenta));
        QPainter dc(&image);
        // No window sizes the chart here, so the client area is set by hand to the image's size
        // before drawing.
        m_chart.m_rcClient = Edges(0, 0, size.width(), size.height());
        m_chart.Draw(dc);
        return image;
    }
    // The band of the card line at y, from x0 up to x1.
    QRect Band(int y, int x0 = 4, int x1 = 990) const { return QRect(x0, y, x1 - x0, h); }
    int LabelWidth(std::initializer_list<int> ids) const
    {
        // The widest label decides where the values of a column begin, so all labels are measured
        // with the ": " that follows them. An empty list gives 0.
        const QImage probe(1, 1, QImage::Format_RGB32);
        const QFontMetrics metrics(PinnedFont(), &probe);
        int widest = 0;
        for (int id : ids)
            widest = std::max(widest, metrics.horizontalAdvance(LoadResString(id) + QStringLiteral(": ")));
        return widest;
    }
    // Columns start a fixed number of digit widths after the left margin of 4. With cw at 8 the
    // quotes begin at 284, the trading column at 604 and the bond column at 804.
    int QuoteX() const { return 4 + 35 * cw; }
    int TradingX() const { return 4 + 75 * cw; }
    int BondX() const { return 4 + 100 * cw; }
    int QuoteLabelWidth() const { return LabelWidth({4023, 4021, 4022, 4425, 4426, 4424, 4431}); }

    CChart m_chart;
    int h = 0;
    int cw = 0;
    COLORREF bg = 0;
};

// --- The back buffer and the paint handler -----------------------------------------------------------------

TEST_F(ChartPaint, BackBufferFillsItsBoxWithTheBackgroundAndPrintsStraightThrough)
{
    for (COLORREF colour : {RGB(255, 255, 255), RGB(0, 0, 0), RGB(10, 120, 30)}) {
        SCOPED_TRACE(colour);
        QImage image(60, 60, QImage::Format_RGB32);
        image.fill(ColorFromRef(kMagenta));
        {
            // The inner scope ends the back buffer first and the target painter second, so the
            // buffered pixels are in the image before they are counted.
            QPainter target(&image);
            CFastMemDC dc(&target, QRect(10, 10, 30, 30), colour);
            EXPECT_TRUE(dc.IsOffScreen());
        }
        // The box is 30 by 30, hence 900 pixels. The next check finds the other 2700 still
        // magenta, so nothing was drawn outside the box.
        EXPECT_EQ(CountColour(image, QRect(10, 10, 30, 30), colour), 900);
        EXPECT_EQ(CountColour(image, image.rect(), kMagenta), 3600 - 900);
    }
    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath(QStringLiteral("page.pdf")));
    QPainter printer(&pdf);
    {
        CFastMemDC dc(&printer, QRect(0, 0, 100, 100), RGB(10, 120, 30));
        EXPECT_FALSE(dc.IsOffScreen());
        // For a PDF the caller's own painter is used directly, with no bitmap in between.
        EXPECT_EQ(dc.Painter(), &printer);
    }
    // The wrapper has gone out of scope by now and must not have ended a painter that belongs to
    // the caller.
    EXPECT_TRUE(printer.isActive());
    EXPECT_TRUE(printer.end());
}

TEST_F(ChartPaint, RepaintLeavesAnOpenEditorAlone)
{
    QWidget host;
    host.resize(400, 200);
    ASSERT_EQ(m_chart.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, Edges(0, 0, 400, 200), &host, 311), 1);
    auto* editor = new QLineEdit(&m_chart);
    editor->setGeometry(20, 30, 100, 24);
    m_chart.m_pInPlaceEdit = editor;
    host.show();
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(ColorFromRef(kMagenta));
    // Empty render flags leave out the child widgets and the window background. The editor doesn't
    // paint itself, so magenta in its place shows that the chart's paint handler skipped that
    // rectangle.
    m_chart.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(CountColour(image, QRect(20, 30, 100, 24), kMagenta), 100 * 24);
    EXPECT_EQ(CountColour(image, QRect(200, 60, 100, 100), bg), 100 * 100);
    SaveChartScreenshot(&host, QStringLiteral("chart_paint_editor"));
    // The host is destroyed before the fixture and would delete its children, among them this
    // chart, which is a member and not a heap object.
    m_chart.setParent(nullptr);   // the fixture owns the chart
}

// --- Text items and scroll bars ------------------------------------------------------------------------------

TEST_F(ChartPaint, TextItemEndsAtItsWidthOrTheTextsAndRaisesTheRightEdge)
{
    QImage image(300, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter dc(&image);
    const QFont font = PinnedFont();
    const int textWidth = QFontMetrics(font, &image).horizontalAdvance(QStringLiteral("Last price"));
    int maxRight = 0;
    // A width of 0 means the item is as wide as its text, so it ends at 10 plus the measured
    // width.
    EXPECT_EQ(CChart::DrawTextItem(&m_chart, dc, 10, 5, QStringLiteral("Last price"), RGB(0, 0, 0), &font, &maxRight, 0, 0),
              10 + textWidth);
    EXPECT_EQ(maxRight, 10 + textWidth);
    // With a width of 50 the item ends at 10 + 50 = 60 although the text is longer.
    EXPECT_EQ(CChart::DrawTextItem(&m_chart, dc, 10, 5, QStringLiteral("A much longer text than fifty"), RGB(0, 0, 0),
                                   &font, &maxRight, 50, CChart::kTextRight),
              60);
    EXPECT_EQ(maxRight, 10 + textWidth);   // never lowered
    maxRight = 1000;
    // A text narrower than its width still ends at the full width, 200 + 50 = 250. That lies below
    // the 1000 already recorded, so the right edge stays.
    EXPECT_EQ(CChart::DrawTextItem(&m_chart, dc, 200, 5, QStringLiteral("x"), RGB(0, 0, 0), &font, &maxRight, 50, 0), 250);
    EXPECT_EQ(maxRight, 1000);
}

CElement* Part(CScrollZone& zone, int code)
{
    // The result points into the zone's own list, so it shows later changes to the part. It is
    // null when no part has the code.
    for (CElement& part : zone.Parts)
        if (part.Code == code)
            return &part;
    return nullptr;
}

TEST_F(ChartPaint, VerticalScrollBarPlacesItsThumbByTheRange)
{
    CScrollZone zone;
    zone.Orientation = 1;
    // The track is 100 pixels high for a range of 200, half a pixel for each unit. The thumb for
    // 50 to 100 therefore runs from 10 + 25 = 35 to 10 + 50 = 60. The laid-out rectangle reaches
    // one pixel further right than this one, to 111.
    zone.Rect = Edges(100, 10, 110, 110);
    zone.RangeTotal = 200;
    zone.RangeStart = 50;
    zone.RangeEnd = 100;
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter dc(&image);
    CChart::DrawScrollZone(&m_chart, dc, &zone);
    dc.end();
    ASSERT_NE(Part(zone, kPartScrollThumb), nullptr);
    EXPECT_EQ(Part(zone, kPartScrollThumb)->Rect, Edges(100, 35, 111, 60));
    EXPECT_EQ(zone.LayoutRect, Edges(100, 10, 111, 110));
    EXPECT_EQ(Part(zone, kPartScrollBorder)->Rect, zone.LayoutRect);
    // The thumb is filled with the light shade and outlined with the dark one.
    EXPECT_EQ(image.pixel(105, 45), Rgb(ContrastShade32(bg)));
    EXPECT_EQ(image.pixel(100, 45), Rgb(ContrastShade64(bg)));
    // This point lies on the track above the thumb, where the background must show.
    EXPECT_EQ(image.pixel(105, 20), Rgb(bg));

    // A zone without a rectangle draws nothing and keeps its parts.
    zone.Rect = Edges();
    QImage blank(200, 150, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QPainter again(&blank);
    CChart::DrawScrollZone(&m_chart, again, &zone);
    again.end();
    EXPECT_EQ(CountColour(blank, blank.rect(), bg), 200 * 150);
    EXPECT_EQ(Part(zone, kPartScrollThumb)->Rect, Edges(100, 35, 111, 60));
}

// --- The cards ---------------------------------------------------------------------------------------------

TEST_F(ChartPaint, EmptyListOrNoSlotDrawsBackgroundAndEdgeOnly)
{
    const CLSecurity& row = Security(QStringLiteral("TQBR"), QStringLiteral("SBER"), QStringLiteral("Sber"),
                                     QStringLiteral("Sberbank"));
    // The first pass has an empty list. The second lists a real security but takes the slot away,
    // so nothing may be drawn for a different reason.
    for (bool noSlot : {false, true}) {
        SCOPED_TRACE(noSlot);
        if (noSlot) {
            List({&row});
            m_chart.m_nSlot = 0;   // slot 0 has no session
        }
        const QImage image = Paint(QSize(400, 200));
        // Two pixels on each side are left out for the sunken edge.
        EXPECT_EQ(CountOther(image, QRect(2, 2, 396, 196), bg), 0);
        EXPECT_NE(image.pixel(0, 0), Rgb(bg));   // the sunken edge
        EXPECT_EQ(CountColour(image, image.rect(), kMagenta), 0);
    }
}

TEST_F(ChartPaint, CardsAreSeparatedByADottedLineAndSkipUnknownSecurities)
{
    CLSecurity& a = Security(QStringLiteral("TQBR"), QStringLiteral("SBER"), QStringLiteral("Sber"), QStringLiteral("Sberbank"));
    // This row is listed but never added to the session's table, so the painter can't find it
    // there.
    CLSecurity gone;
    gone.SECBOARD = QStringLiteral("TQBR");
    gone.SECCODE = QStringLiteral("GONE");
    CLSecurity& b = Security(QStringLiteral("TQBR"), QStringLiteral("GAZP"), QStringLiteral("Gazprom"), QStringLiteral("Gazprom"));
    List({&a, &gone, &b});
    const QImage image = Paint();
    image.save(ChartScreenshotPath(QStringLiteral("chart_paint_cards")));
    // Cards of seven lines from y 2; the separator at the middle of the line
    // between them, drawn in dots of the light shade.
    const int line = 2 + 7 * h + h / 2;
    const int dots = CountColour(image, QRect(4, line, 980, 1), ContrastShade32(bg));
    // The bounds tell a dotted line from a missing one and from a solid one, without fixing the
    // exact dot pattern.
    EXPECT_GT(dots, 980 / 3);
    EXPECT_LT(dots, 980);
    EXPECT_EQ(CountOther(image, QRect(4, line, 980, 1), bg) - dots, 0);
    // The second card is the third security's: its name line has ink.
    EXPECT_GT(CountOther(image, Band(2 + 8 * h, 4, QuoteX()), bg), 0);
    // Two cards of seven lines and one separator make 15. The unknown security adds neither lines
    // nor a second separator.
    EXPECT_DOUBLE_EQ(m_chart.TotalLines, 15);
}

TEST_F(ChartPaint, NameColourFollowsTheTradingStatus)
{
    CLSecurity& row = Security(QStringLiteral("TQBR"), QStringLiteral("SBER"), QStringLiteral("Sber"), QStringLiteral("Sberbank"));
    struct Case {
        const char* status;
        COLORREF colour;
    } cases[] = {{"N", ContrastShade64(bg)}, {"T", ContrastBlue(bg)}, {"Z", ContrastGrayText(bg)}, {"", ContrastGrayText(bg)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        row.TRADINGSTATUS = QString::fromLatin1(c.status);
        List({&row});
        const QImage image = Paint();
        // No board is registered in this test, so the card has no board line and the name stands
        // on the first line.
        const QRect name = Band(2, 4, QuoteX());
        EXPECT_GT(CountColour(image, name, c.colour), 20);
        // All ink in the band has the expected colour, which also rules out blended edge pixels.
        EXPECT_EQ(CountOther(image, name, bg) - CountColour(image, name, c.colour), 0);
    }
}

TEST_F(ChartPaint, LastCellIsTintedByTheLastTickAndHighLowByTheLastPrice)
{
    CLSecurity& row = Security(QStringLiteral("TQBR"), QStringLiteral("SBER"), QStringLiteral("Sber"), QStringLiteral("Sberbank"));
    // Values start after the widest label, so the bands below hold the value cell without its
    // label.
    const int valueX = QuoteX() + QuoteLabelWidth();
    struct Case {
        int32_t last, high, low, tick;
        int greenLast, redLast, greenHigh;
    } cases[] = {
        {25000, 26000, 24000, +5, 1, 0, 0},
        {25000, 26000, 24000, -5, 0, 1, 0},
        {25000, 26000, 24000, 0, 0, 0, 0},
        {26000, 26000, 24000, 0, 0, 0, 1},   // at the day's high
        {25000, 25000, 25000, +5, 1, 0, 0},  // HIGH = LOW = LAST: no green on High
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.last << ' ' << c.high << ' ' << c.low << ' ' << c.tick);
        row.LAST = c.last;
        row.HIGH = c.high;
        row.LOW = c.low;
        row.TickDelta = c.tick;
        // The change is positive in all cases, so the price text stays green even where the tick
        // is negative. The tint behind it must follow the tick alone.
        row.CHANGE = 100;
        List({&row});
        const QImage image = Paint();
        const QRect last = Band(2, valueX, TradingX());
        const QRect high = Band(2 + 3 * h, valueX, TradingX());
        // A tinted cell covers far more than h pixels. The threshold keeps a few stray pixels of
        // the same colour from counting as a tint.
        EXPECT_EQ(CountColour(image, last, TintGreen32(bg)) > h, c.greenLast == 1);
        EXPECT_EQ(CountColour(image, last, TintRed32(bg)) > h, c.redLast == 1);
        EXPECT_EQ(CountColour(image, high, TintGreen32(bg)) > h, c.greenHigh == 1);
        // A positive change colours the last price green.
        EXPECT_GT(CountColour(image, last, ContrastGreen(bg)), 0);
    }
}

TEST_F(ChartPaint, LastOfZeroShowsOnlyItsLabel)
{
    CLSecurity& row = Security(QStringLiteral("TQBR"), QStringLiteral("SBER"), QStringLiteral("Sber"), QStringLiteral("Sberbank"));
    // Change, percentage and tick are set to nonzero values on purpose: a zero last price has to
    // suppress them too, along with the tint.
    row.LAST = 0;
    row.CHANGE = 150;
    row.ChangePercent = 1200;
    row.TickDelta = 3;
    List({&row});
    const QImage image = Paint();
    const int valueX = QuoteX() + QuoteLabelWidth();
    EXPECT_GT(CountOther(image, Band(2, QuoteX(), valueX), bg), 0);
    EXPECT_EQ(CountOther(image, Band(2, valueX, TradingX()), bg), 0);
}

TEST_F(ChartPaint, FuturesMarketsAddTheDateRows)
{
    Board(QStringLiteral("SPBFUT"), QStringLiteral("Futures"), QStringLiteral("Futures"));
    CLSecurity& row = Security(QStringLiteral("SPBFUT"), QStringLiteral("SiH7"), QStringLiteral("Si"), QStringLiteral("Si-3.27"));
    row.EXECTERM = 1800000000;
    List({&row});
    // Board, name, then lot size and minimum step; the dates follow.
    const int dates = 2 + 4 * h;
    for (int market : {1, 2, 4, 5}) {
        SCOPED_TRACE(market);
        // The market is changed in the session without listing the row again, so each paint has to
        // read it afresh.
        Slot().m_nMarketId = market;
        const QImage image = Paint();
        // The lot size must appear for all four markets. It proves that the card was drawn when
        // the date line is empty for market 1.
        EXPECT_GT(CountOther(image, Band(dates - 2 * h, 4, QuoteX()), bg), 0);   // lot size
        EXPECT_EQ(CountOther(image, Band(dates, 4, QuoteX()), bg) > 0, market != 1);
    }
}

TEST_F(ChartPaint, BondWithoutFaceValueStacksItsRows)
{
    CLSecurity& row = Security(QStringLiteral("TQOB"), QStringLiteral("SU26238"), QStringLiteral("OFZ 26238"),
                               QStringLiteral("OFZ-PD 26238"));
    row.TYPE = QStringLiteral("O");
    row.FACEVALUE = 0;
    row.FACEUNIT = QStringLiteral("SUR");
    row.ACCRUEDINT = 1234;
    row.MATDATE = 1900000000;
    List({&row});
    // The bond column starts 100 digit widths in, so the image is wider than the default to leave
    // room for its text.
    const QImage image = Paint(QSize(1100, 400));
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(CountOther(image, Band(2 + k * h, BondX(), 1090), bg), 0) << k;
    // Three inked lines followed by an empty one show that the rows close up from the top, with no
    // gap for the zero face value.
    EXPECT_EQ(CountOther(image, Band(2 + 3 * h, BondX(), 1090), bg), 0);
}

TEST_F(ChartPaint, RussianShowsTheRussianNames)
{
    // The application object holds the language setting changed in the loop, so it has to live
    // through all the paints.
    CVormlinkApp app;
    CLBoard& board = Board(QStringLiteral("TQBR"), QStringLiteral("Т+ Акции"), QStringLiteral("T+ Shares"));
    CLSecurity& row = Security(QStringLiteral("TQBR"), QStringLiteral("SBER"), QStringLiteral("Sber"), QStringLiteral("Сбербанк"));
    row.LATNAME = QStringLiteral("Sberbank");
    List({&row});
    QString status;
    // The status text is taken from the table's own enumeration, so the expected line doesn't
    // repeat its wording.
    Slot().m_SECURITIES.GetEnumText(status, 7, row.TRADINGSTATUS);
    for (const QString& language : {QStringLiteral("ENG"), QStringLiteral("RUS")}) {
        SCOPED_TRACE(language.toStdString());
        app.m_settings.language = language;
        const bool russian = language == QLatin1String("RUS");
        const QImage image = Paint();
        // What the two head lines must look like, drawn alone.
        QImage expected(image.size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        QPainter dc(&expected);
        dc.setBackgroundMode(Qt::TransparentMode);
        const QFont regular = PinnedFont(), bold = PinnedFont(true);
        CChart::DrawTextItem(&m_chart, dc, 4, 2, russian ? board.BOARDNAME : board.LATNAME, ContrastSlateBlue(bg), &regular,
                             nullptr, 0, 0);
        // The trading status is empty here, which gives the name line its gray colour. The name is
        // bold, the board line regular.
        CChart::DrawTextItem(&m_chart, dc, 4, 2 + h,
                             QStringLiteral("%1: %2 (%3)").arg(row.SHORTNAME, russian ? row.SECNAME : row.LATNAME, status),
                             ContrastGrayText(bg), &bold, nullptr, 0, 0);
        dc.end();
        // The bands stop where the quotes begin, since the expected image holds nothing but the
        // two head lines.
        EXPECT_EQ(image.copy(Band(2, 4, QuoteX())), expected.copy(Band(2, 4, QuoteX())));
        EXPECT_EQ(image.copy(Band(2 + h, 4, QuoteX())), expected.copy(Band(2 + h, 4, QuoteX())));
    }
}

TEST_F(ChartPaint, ScrolledPastTheEndShowsTheLastPage)
{
    Board(QStringLiteral("TQBR"), QStringLiteral("Shares"), QStringLiteral("Shares"));
    std::vector<const CLSecurity*> rows;
    for (const char* code : {"SBER", "GAZP", "LKOH", "ROSN"})
        rows.push_back(&Security(QStringLiteral("TQBR"), QString::fromLatin1(code), QString::fromLatin1(code),
                                 QString::fromLatin1(code)));
    // Three cards of nine lines, one of ten, three separators: 40 lines.
    const_cast<CLSecurity*>(rows[3])->DESCRIPTION = QStringLiteral("Ordinary shares");
    m_chart.m_infoSecurities.clear();
    for (const CLSecurity* row : rows)
        m_chart.m_infoSecurities.push_back(*row);
    // The extra half line must not count: the page is measured in whole lines, so it holds 10.
    const QSize tenLines(1000, 10 * h + 2 + h / 2);
    m_chart.FirstLine = 50;
    // The image is dropped; the call is made for the scroll state it leaves behind.
    Paint(tenLines);
    EXPECT_DOUBLE_EQ(m_chart.TotalLines, 40);
    EXPECT_DOUBLE_EQ(m_chart.PageLines, 10);
    // The first line is pulled back from 50 to 40 - 10 = 30, the last position that still fills
    // the page.
    EXPECT_EQ(m_chart.FirstLine, 30);
    EXPECT_DOUBLE_EQ(m_chart.LineHeight, h);
    EXPECT_TRUE(m_chart.m_VScroll.IsVisible());
    EXPECT_DOUBLE_EQ(m_chart.m_VScroll.RangeStart, 30);
    EXPECT_DOUBLE_EQ(m_chart.m_VScroll.RangeTotal, 40);

    // Scrolled back to the top the bar stays; with room for all it goes.
    m_chart.FirstLine = 0;
    const QImage top = Paint(tenLines);
    top.save(ChartScreenshotPath(QStringLiteral("chart_paint_scrolled_top")));
    EXPECT_EQ(m_chart.FirstLine, 0);
    EXPECT_TRUE(m_chart.m_VScroll.IsVisible());
    m_chart.FirstLine = 30;
    Paint(tenLines).save(ChartScreenshotPath(QStringLiteral("chart_paint_scrolled_end")));
    // With room for 60 lines all 40 fit, so the first line returns from 30 to 0 and the bar is
    // hidden.
    Paint(QSize(1000, 60 * h));
    EXPECT_EQ(m_chart.FirstLine, 0);
    EXPECT_FALSE(m_chart.m_VScroll.IsVisible());
}

} // namespace
