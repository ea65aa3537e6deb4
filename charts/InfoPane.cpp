// The info pane: one card per listed security with its names, board,
// status, trading parameters and live quotes from the chart's slot, the
// cards scrolled by whole lines, and the chart's vertical scroll bar.
#include "app/VormlinkApp.h"
#include "charts/Chart.h"
#include "charts/PageDraw.h"
#include "controls/ColorRef.h"
#include "controls/Edge3D.h"
#include "core/DateTimeText.h"
#include "core/ScaledDecimal.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "tablemodel/ShownClock.h"
#include "session/SlotArray.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Derivatives.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Label ids of the cards.
enum : int {
    kLabelSection = 4197,
    kLabelListLevel = 4371,
    kLabelLotSize = 4189,
    kLabelMinStep = 4190,
    kLabelExecution = 4193,
    kLabelCancellation = 4194,
    kLabelExpirationStart = 4195,
    kLabelExpirationEnd = 4196,
    kLabelLast = 4023,
    kLabelBid = 4021,
    kLabelOffer = 4022,
    kLabelHigh = 4425,
    kLabelLow = 4426,
    kLabelOpen = 4424,
    kLabelWaPrice = 4431,
    kLabelTime = 4427,
    kLabelTrades = 4428,
    kLabelVolume = 4429,
    kLabelValue = 4430,
    kLabelFaceUnit = 4449,
    kLabelFaceValue = 4448,
    kLabelAccrued = 4451,
    kLabelMaturity = 4450,
};

// The markets whose securities carry execution dates.
bool HasDateRows(int market)
{
    return market == 2 || market == 4 || market == 5;
}

// The colour of the name line by the first letter of the trading status.
COLORREF StatusColour(const QString& status, COLORREF bg)
{
    // An empty status reads as a null character, since taking the first letter of an empty string
    // is not allowed; it ends in the default grey, as does a letter without a case.
    switch (status.isEmpty() ? u'\0' : status.at(0).unicode()) {
    case u'B': return ContrastBrown(bg);
    case u'C': return ContrastRed(bg);
    case u'D': return ContrastTan(bg);
    case u'E': return ContrastSlateBlue(bg);
    case u'F': return ContrastMagenta(bg);
    case u'I': return ContrastTeal(bg);
    case u'L': return ContrastDarkTeal(bg);
    case u'N': return ContrastShade64(bg);
    case u'O': return ContrastOrange(bg);
    case u'S': return ContrastRust(bg);
    case u'T': return ContrastBlue(bg);
    default: return ContrastGrayText(bg);
    }
}

// A price compared with the previous price: green above, red below.
COLORREF DirectionColour(int32_t value, int32_t previous, COLORREF bg)
{
    // Without a previous price there is no direction to show: 105 against 100 is green, 95 is red,
    // and 105 against 0 stays grey, as does an equal price.
    if (previous > 0 && value > previous)
        return ContrastGreen(bg);
    if (previous > 0 && value < previous)
        return ContrastRed(bg);
    return ContrastGrayText(bg);
}

// The colon and space belong to the text, so a column width measured over labels already holds the
// gap before the value.
QString Label(int id)
{
    return LoadResString(id) + QStringLiteral(": ");
}

// The space on either side is measured with the value, so a tint behind it reaches a little past
// the digits.
QString Cell(const QString& value)
{
    return QLatin1Char(' ') + value + QLatin1Char(' ');
}

// Without an application object the answer is false, and the cards take the Latin names wherever a
// row has one.
bool RussianNames()
{
    const CVormlinkApp* app = CVormlinkApp::Instance();
    return app && app->Language() == QLatin1String("RUS");
}

// The cards' drawing state: the painter, the measures of the info font,
// the client's vertical limits and the lowest edge drawn so far.
class CardPainter {
public:
    // Both fonts are kept by reference and must outlive the painter object; Draw holds the bold
    // one as a local beside it. The regular font is set first because the line height and digit
    // width are read from the painter's current font.
    CardPainter(CChart& chart, QPainter& dc, const QFont& regular, const QFont& bold, COLORREF bg)
        : m_chart(chart), m_dc(dc), m_regular(regular), m_bold(bold), m_bg(bg)
    {
        m_dc.setFont(m_regular);
        const QFontMetrics metrics = m_dc.fontMetrics();
        h = metrics.height();
        cw = metrics.horizontalAdvance(QLatin1Char('0'));
    }

    // A line is drawn only when it lies wholly inside the client.
    bool Shown(int y) const { return y >= m_chart.m_rcClient.top && y + h < m_chart.m_rcClient.bottom; }
    int Text(int x, int y, const QString& text, COLORREF colour, bool bold = false, int width = 0,
             unsigned format = CChart::kTextLeft)
    {
        return CChart::DrawTextItem(&m_chart, m_dc, x, y, text, colour, bold ? &m_bold : &m_regular, nullptr, width,
                                    format);
    }
    // A line of the card's head: drawn when shown, and one line down.
    void HeadLine(int& y, const QString& text, COLORREF colour, bool bold = false)
    {
        if (Shown(y))
            Text(x, y, text, colour, bold);
        // Hidden lines move y as well, so a card's height, and with it the scroll total, does not
        // depend on what is in view.
        y += h;
    }
    // Measured for the painter's own device, so a printed page gets the printer's widths, and in
    // the regular font only: bold text would come out wider than this says.
    int Width(const QString& text) const { return QFontMetrics(m_regular, m_dc.device()).horizontalAdvance(text); }
    int Widest(const QStringList& texts) const
    {
        int widest = 0;
        for (const QString& text : texts)
            widest = std::max(widest, Width(text));
        return widest;
    }

    // One card: the head and the left column are written by Card itself, then the three columns
    // are drawn beside the left one from a common top line. Only x, h and cw place them, so x must
    // be set before the first call.
    void Card(CRequestSocket& slot, const CLSecurity& row, bool crossRate, bool russian, int& y, int& maxY);
    void QuoteColumn(const CLSecurity& row, int top, int& maxY);
    void TradingColumn(const CRequestSocket& slot, const CLSecurity& row, int top, int& maxY);
    void BondColumn(const CRequestSocket& slot, const CLSecurity& row, int top);

    int h = 0;
    int cw = 0;
    int x = 0;

private:
    CChart& m_chart;
    QPainter& m_dc;
    const QFont& m_regular;
    const QFont& m_bold;
    COLORREF m_bg;
};

void CardPainter::Card(CRequestSocket& slot, const CLSecurity& row, bool crossRate, bool russian, int& y, int& maxY)
{
    const COLORREF grey = ContrastGrayText(m_bg);
    // Kept because the head moves y on, while a card without a board starts its columns level with
    // the head's first line.
    const int cardTop = y;
    if (const CLContract* contract = slot.FindContract(row.CONCODE); contract && !contract->SECTION.isEmpty())
        HeadLine(y, QStringLiteral("%1: %2").arg(LoadResString(kLabelSection), contract->SECTION), ContrastSlateBlue(m_bg));
    // The row's own link to its board comes first, the lookup by code second. Either may fail, and
    // then the board line and the whole left column are left out.
    const CLBoard* board = row.BoardRow ? row.BoardRow : slot.FindBoard(row.SECBOARD);
    if (board)
        HeadLine(y, russian || board->LATNAME.isEmpty() ? board->BOARDNAME : board->LATNAME, ContrastSlateBlue(m_bg));
    const QString name = russian || row.LATNAME.isEmpty() ? row.SECNAME : row.LATNAME;
    QString status;
    slot.m_SECURITIES.GetEnumText(status, 7, row.TRADINGSTATUS);
    // A security without a name still uses up this line, left blank. The three values go in with
    // one arg call, so a percent sign followed by a digit inside a name is not taken for a
    // placeholder.
    HeadLine(y, name.isEmpty() ? QString() : QStringLiteral("%1: %2 (%3)").arg(row.SHORTNAME, name, status),
             StatusColour(row.TRADINGSTATUS, m_bg), true);
    if (!row.LISTLEVEL.isEmpty())
        HeadLine(y, QStringLiteral("%1: %2").arg(LoadResString(kLabelListLevel), row.LISTLEVEL), grey);
    if (!row.DESCRIPTION.isEmpty())
        HeadLine(y, row.DESCRIPTION, grey);

    // The table under the head: beside the left column when there is a board,
    // else from the card's first line.
    const int top = board ? y : cardTop;
    if (board) {
        HeadLine(y, QStringLiteral("%1: %2").arg(LoadResString(kLabelLotSize)).arg(row.LOTSIZE), grey);
        HeadLine(y, QStringLiteral("%1: %2").arg(LoadResString(kLabelMinStep), FormatScaledInt(row.MINSTEP, row.DECIMALS, false, true)),
                 grey);
        if (!crossRate && HasDateRows(slot.m_nMarketId)) {
            struct DateRow {
                int label;
                TimeValue date;
            };
            std::vector<DateRow> rows = {{kLabelExecution, row.EXECTERM}, {kLabelCancellation, row.CANCELLATION}};
            // Zero and a space both count as no value here; any other one adds the two expiration
            // rows.
            if (row.CALLPUT != 0 && row.CALLPUT != ' ')
                rows.insert(rows.end(), {{kLabelExpirationStart, row.EXECBEGIN}, {kLabelExpirationEnd, row.EXECEND}});
            // Measured over all four labels even when two rows are shown, so the dates start at
            // the same x in every card that has them.
            const int lw = Widest({Label(kLabelExecution), Label(kLabelCancellation), Label(kLabelExpirationStart),
                                   Label(kLabelExpirationEnd)});
            for (const DateRow& r : rows) {
                if (Shown(y)) {
                    Text(x, y, Label(r.label), grey);
                    Text(x + lw, y, FormatDateOf(r.date, 0, 1, 0), grey);
                }
                y += h;
            }
        }
        maxY = std::max(maxY, y);
    }
    QuoteColumn(row, top, maxY);
    TradingColumn(slot, row, top, maxY);
    BondColumn(slot, row, top);
    // Seven lines is the height of the quote column, the tallest part. The left column needs at
    // most six (lot size, step and four dates), and without a board the head beside the columns
    // has at most four. A longer column would run into the next card unless this number grows with
    // it.
    y = top + 7 * h;
    maxY = std::max(maxY, y);
}

// Draws the seven price rows, starting 35 digit widths from the card's left edge. Labels share one
// width and values another, both taken from the widest text, so the right-aligned prices line up.
void CardPainter::QuoteColumn(const CLSecurity& row, int top, int& maxY)
{
    const COLORREF grey = ContrastGrayText(m_bg);
    const int d = row.DECIMALS;
    const int x2 = x + 35 * cw;
    const QStringList labels = {Label(kLabelLast), Label(kLabelBid),  Label(kLabelOffer),  Label(kLabelHigh),
                                Label(kLabelLow),  Label(kLabelOpen), Label(kLabelWaPrice)};
    // Labels, prices and formatted values run in parallel, and the switch below goes by position.
    // A price added or moved must change in each list and in the case numbers, and a new row also
    // changes the seven lines counted here and in Card.
    const int32_t prices[] = {row.LAST, row.BID, row.OFFER, row.HIGH, row.LOW, row.OPEN, row.WAPRICE};
    QStringList values;
    for (int32_t price : prices)
        values << Cell(FormatScaledPositiveInt(price, d, true, true));
    const int lw = Widest(labels);
    const int vw = Widest(values);
    const int valueX = x2 + lw;
    for (int k = 0; k < labels.size(); ++k) {
        const int y = top + k * h;
        if (!Shown(y))
            continue;
        Text(x2, y, labels[k], grey, false, lw);
        switch (k) {
        case 0:
            // Without a last price the row keeps its label and shows neither price nor change.
            if (row.LAST > 0) {
                // The tint goes by TickDelta and the text colour by CHANGE, so they can differ: a
                // TickDelta of 1 with a CHANGE of -5 puts red text on the green tint. The
                // rectangle is filled before the text, which would otherwise be covered.
                if (row.TickDelta != 0)
                    m_dc.fillRect(Edges(valueX, y, valueX + vw, y + h).Pixels(),
                                  ColorFromRef(row.TickDelta > 0 ? TintGreen32(m_bg) : TintRed32(m_bg)));
                const COLORREF colour = row.CHANGE > 0 ? ContrastGreen(m_bg) : row.CHANGE < 0 ? ContrastRed(m_bg) : grey;
                int right = Text(valueX, y, values[k], colour, false, vw, CChart::kTextRight);
                right = Text(right + 2 * cw, y, FormatScaledSignedInt(row.CHANGE, d, true, true), colour, false, 0,
                             CChart::kTextRight);
                // The percentage has three decimals of its own, whatever the security's: 1250
                // means 1.25 percent.
                Text(right + 2 * cw, y, FormatScaledSignedInt(row.ChangePercent, 3, true, true) + QLatin1Char('%'), colour,
                     false, 0, CChart::kTextRight);
                m_dc.setBackground(ColorFromRef(m_bg));
            }
            break;
        case 1:
        case 2:
            Text(valueX, y, values[k], grey, false, vw, CChart::kTextRight);
            break;
        case 3:
        case 4: {
            // The day's extreme and the price limit beside it, on a tint when
            // the last price stands at them.
            const bool high = k == 3;
            const int32_t extreme = high ? row.HIGH : row.LOW;
            const int32_t limit = high ? row.PRICEMAX : row.PRICEMIN;
            const COLORREF tint = high ? TintGreen32(m_bg) : TintRed32(m_bg);
            // The high must lie above the low: after a day at a single price the last equals both,
            // and both rows would light up. With a high of 105, a low of 100 and a last of 105
            // only the high row is tinted.
            const bool atExtreme = row.LAST > 0 && row.HIGH > row.LOW && row.LAST == extreme;
            const bool atLimit = row.LAST > 0 && row.PRICEMAX > row.PRICEMIN && row.LAST == limit;
            // The background brush is painted behind text only in opaque mode; Draw set the
            // painter to transparent.
            m_dc.setBackgroundMode(Qt::OpaqueMode);
            m_dc.setBackground(ColorFromRef(atExtreme ? tint : m_bg));
            const int right = Text(valueX, y, values[k], grey, false, vw, CChart::kTextRight);
            if (limit > 0) {
                // The limit takes the tint in either case, the extreme only in its own. If last,
                // high and low all equal a PRICEMAX of 110, with PRICEMIN below it, the high stays
                // plain and its limit is tinted.
                m_dc.setBackground(ColorFromRef(atExtreme || atLimit ? tint : m_bg));
                Text(right + 2 * cw, y, QStringLiteral("(%1)").arg(FormatScaledInt(limit, d, true, true)), grey, false, 0,
                     CChart::kTextRight);
            }
            // Put back for the rows and columns drawn next, which would otherwise paint a block
            // behind their text.
            m_dc.setBackgroundMode(Qt::TransparentMode);
            m_dc.setBackground(ColorFromRef(m_bg));
            break;
        }
        default:
            // The open and the average price are left blank until they are positive; their colour
            // comes from the comparison with the previous price.
            if (prices[k] > 0)
                Text(valueX, y, values[k], DirectionColour(prices[k], row.PREVPRICE, m_bg), false, vw, CChart::kTextRight);
            break;
        }
    }
    maxY = std::max(maxY, top + 7 * h);
}

// Four rows from 75 digit widths on. Unlike the quotes, the values are left-aligned straight after
// the widest label, so only the label width is needed.
void CardPainter::TradingColumn(const CRequestSocket& slot, const CLSecurity& row, int top, int& maxY)
{
    const COLORREF grey = ContrastGrayText(m_bg);
    const int x3 = x + 75 * cw;
    const QStringList labels = {Label(kLabelTime), Label(kLabelTrades), Label(kLabelVolume), Label(kLabelValue)};
    const QStringList values = {
        Cell(ShownTimeText(slot.TimeSettings(), row.TIME)),
        Cell(FormatScaledPositiveInt(row.NUMTRADES, 0, true, true)),
        Cell(FormatScaledPositive(row.VOLTODAY, row.LOTDECIMALS, true, true)),
        Cell(FormatScaledPositive(row.VALTODAY, 0, true, true)),
    };
    const int lw = Widest(labels);
    for (int k = 0; k < labels.size(); ++k) {
        const int y = top + k * h;
        if (!Shown(y))
            continue;
        Text(x3, y, labels[k], grey);
        Text(x3 + lw, y, values[k], grey);
    }
    maxY = std::max(maxY, top + 4 * h);
}

// Takes no maxY because it has at most four rows, which fit within the seven the quote column has
// already counted. Each label added needs its value added in the same step, as the two lists are
// read by one index.
void CardPainter::BondColumn(const CRequestSocket& slot, const CLSecurity& row, int top)
{
    const COLORREF grey = ContrastGrayText(m_bg);
    const int x4 = x + 100 * cw;
    QStringList labels = {Label(kLabelFaceUnit)};
    QStringList values = {Cell(row.FACEUNIT)};
    if (row.FACEVALUE > 0) {
        labels << Label(kLabelFaceValue);
        // Up to 15 significant digits without trailing zeros: 1000 prints as 1000 and 0.1 as 0.1.
        values << Cell(QString::asprintf("%.15g", row.FACEVALUE));
    }
    if (row.TYPE == QLatin1String("O")) {
        labels << Label(kLabelAccrued) << Label(kLabelMaturity);
        values << Cell(FormatScaled(row.ACCRUEDINT, row.DECIMALS, true, true))
               << Cell(FormatDateShort(row.MATDATE, slot.m_nTimeZoneOffset, slot.m_nTimeZoneMode, slot.m_nTimeZoneHours));
    }
    const int lw = Widest(labels);
    for (int k = 0; k < labels.size(); ++k) {
        const int y = top + k * h;
        if (!Shown(y))
            continue;
        Text(x4, y, labels[k], grey);
        Text(x4 + lw, y, values[k], grey);
    }
}

} // namespace

// Paints the whole client and, for the info pane, also settles the scroll state: the cards are
// laid out from the present FirstLine, and only their measured end tells whether that line was
// valid. ScrollList relies on the totals left here.
void CChart::Draw(QPainter& dc)
{
    // The chart pane shows the pages once there are any.
    if (m_nPaneMode == 0 && !m_pages.empty()) {
        DrawChartPane(*this, dc);
        return;
    }
    const COLORREF bg = GetSystemColours().window;
    const Edges client = m_rcClient;
    // Each return from here on must restore the painter first, as the two early ones below do.
    dc.save();
    dc.setFont(m_fontInfo);
    dc.setBackgroundMode(Qt::TransparentMode);
    dc.setBackground(ColorFromRef(bg));
    dc.setPen(ColorFromRef(ContrastGrayText(bg)));
    dc.fillRect(client.Pixels(), ColorFromRef(bg));
    if (m_nBorder)
        DrawEdge3D(dc, client.Pixels(), Edge3D::Sunken, palette());
    // An empty list says what would fill it.
    const auto sayWhy = [&] {
        if (m_strEmptyInfo.isEmpty())
            return;
        dc.setPen(ColorFromRef(ContrastGrayText(bg)));
        const QRect room = client.Pixels().adjusted(8, 6, -8, -6);
        dc.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_strEmptyInfo);
    };
    CRequestSocket* slot = GetSlot(m_nSlot);
    if (!slot) {
        // The hint is for the info pane on the screen: a printed page says
        // nothing of clicks.
        if (m_nPaneMode == 1 && !m_bPrinting)
            sayWhy();
        // The scroll fields keep the values of the last full drawing on this path.
        dc.restore();
        return;
    }
    QFont bold = m_fontInfo;
    bold.setWeight(QFont::Bold);
    CardPainter cards(*this, dc, m_fontInfo, bold, bg);
    const int h = cards.h;
    // The scroll arithmetic below divides by the line height.
    if (h <= 0) {
        dc.restore();
        return;
    }
    cards.x = client.left + 4;
    // The list starts above the client by the lines scrolled away: with 16-pixel lines and
    // FirstLine at 3, y is 46 pixels above the top, the 2 being the upper margin. Lines above the
    // edge are laid out but not drawn.
    int y = client.top - h * FirstLine + 2;
    // Where the list begins: a list scrolled past its end still counts its
    // lines from there.
    int maxY = y;
    const bool crossRates = m_strName == QLatin1String("CROSSRATES");
    const bool russian = RussianNames();
    int drawn = 0;
    // The stored entries serve as keys only; each paint looks up the slot's current row by board
    // and code, so the quotes shown are live.
    for (const CLSecurity& entry : m_infoSecurities) {
        const CLSecurity* row = crossRates ? slot->FindCrossRate(entry.SECBOARD, entry.SECCODE, false)
                                           : slot->FindSecurity(entry.SECBOARD, entry.SECCODE, false);
        // A security the slot no longer knows has no card; the others keep theirs.
        if (!row)
            continue;
        // Counting the cards drawn, not the entries, keeps a separator from appearing above the
        // first card when earlier entries were skipped. The dashed line runs through the middle of
        // a full line of its own, which counts in the total.
        if (drawn++ > 0) {
            QPen dotted(ColorFromRef(ContrastShade32(bg)), 1);
            dotted.setDashPattern({3, 3});
            dc.setPen(dotted);
            dc.drawLine(client.left, y + h / 2, client.right - 1, y + h / 2);
            y += h;
            maxY = std::max(maxY, y);
        }
        cards.Card(*slot, *row, crossRates, russian, y, maxY);
    }
    // Reached for an empty list and also when the slot knows none of its securities.
    if (drawn == 0)
        sayWhy();

    // The scroll state of what was drawn.
    const double total = std::ceil(double(maxY - client.top - 2) / h) + FirstLine;
    // Only whole lines count: 198 usable pixels at 16 each make a page of 12, and with 20 lines in
    // total the first line can be at most 8.
    const double page = std::floor(double(client.bottom - client.top - 2) / h);
    // Compared at the end: the cards above were drawn from this line, so a correction needs
    // another paint. That one starts from a valid line and so does not ask for a further one.
    const int before = FirstLine;
    double first = FirstLine;
    if (page >= total)
        first = 0;
    else
        first = std::clamp(first, 0.0, total - page);
    LineHeight = h;
    FirstLine = int(std::floor(first));
    TotalLines = total;
    PageLines = page;
    if (TotalLines > 0 && (FirstLine > 0 || TotalLines - FirstLine > PageLines)) {
        m_VScroll.MoveTo(client.right - m_VScroll.GetWidth() - 2, client.top + 1);
        m_VScroll.SetHeight(client.Height() - 2);
        m_VScroll.RangeTotal = TotalLines;
        m_VScroll.RangeStart = FirstLine;
        // Not rounded down, unlike the page, so the bar also reflects the partly visible last
        // line.
        m_VScroll.RangeEnd = double(client.Height() - 2) / h + FirstLine;
        m_VScroll.SetVisible(true);
        DrawScrollZone(this, dc, &m_VScroll);
    } else {
        m_VScroll.SetVisible(false);
    }
    dc.restore();
    // A list scrolled past its end shows its last page at once.
    if (FirstLine != before && !m_bPrinting)
        update();
}

// A positive count moves towards the top of the list, a negative one towards its end. The limits
// are those of the last Draw: with 20 lines, a page of 12 and FirstLine at 7, a count of -3 asks
// for 10 and gets 8. Repainting is left to the caller.
void CChart::ScrollList(int lines)
{
    double first = std::max(double(FirstLine) - lines, 0.0);
    if (PageLines >= TotalLines)
        first = 0;
    else
        first = std::min(first, std::ceil(TotalLines) - std::floor(PageLines));
    FirstLine = int32_t(first);
}
