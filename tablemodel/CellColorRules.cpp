// The colours and state images of table cells: price moves in green and red,
// new highs and lows, trading states, best quotes of order books, urgent and
// newest messages, and the images of order, trade and list states. The view
// asks for every visible cell on every repaint, so the rules read the row's
// members directly.
#include "tablemodel/TableBase.h"

#include "core/iface/CodeDictionary.h"
#include "core/iface/MicexCodes.h"
#include "tablemodel/RowRules.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Holding.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/Positions.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tables/rows/UsTrade.h"

namespace {

// True for a text of exactly one character equal to c. An empty field or a longer text such as
// "BB" matches nothing, so callers need no separate check for missing data.
bool Is(const QString& text, char16_t c)
{
    return text.size() == 1 && text.at(0) == QChar(c);
}

// An empty text gives the null character, so a switch over the result lands in its default branch
// instead of indexing past the end.
QChar First(const QString& text)
{
    return text.isEmpty() ? QChar() : text.at(0);
}

// The FieldCode of a name in a table, or the program's own id where the
// dictionary has none there.
int32_t Resolve(int32_t tableCode, const char* name, int32_t fallback)
{
    const int32_t code = ResolveFieldCode(tableCode, QLatin1String(name));
    return code != 0 ? code : fallback;
}

// Ids are kept per table because each name is resolved within its own table: HIGH of a security
// and HIGH of an index may have different codes. They are known only at run time, hence the if
// chains instead of case labels in GetCellColors.
struct ColourFields {
    int32_t secShortName, secFutCode, secOpen, secHigh, secLow, secLast, secWaPrice, secChange, secChangeP,
        secPriceMax, secPriceMin, secOptPrice, secVolatility;
    int32_t bookValue, bookPrice, bookQuantity;
    int32_t indexHigh, indexLow, indexCurrent, indexChange, indexChangeP;
};

const ColourFields& Fields()
{
    // The initializer runs once, on the first call, and later calls just return the reference.
    // Codes resolved then, fallbacks included, stay fixed until the program ends, which spares
    // each cell the lookup by name.
    static const ColourFields f = [] {
        namespace FC = FieldCode;
        namespace OC = OwnColumn;
        const int32_t sec = TableCode::SECURITIES;
        const int32_t book = TableCode::ORDERBOOK;
        const int32_t index = TableCode::INDEXES;
        ColourFields r{};
        r.secShortName = Resolve(sec, "SHORTNAME", FC::SHORTNAME);
        r.secFutCode = Resolve(sec, "FUTCODE", FC::FUTCODE);
        r.secOpen = Resolve(sec, "OPEN", FC::OPEN);
        r.secHigh = Resolve(sec, "HIGH", FC::HIGH);
        r.secLow = Resolve(sec, "LOW", FC::LOW);
        r.secLast = Resolve(sec, "LAST", FC::LAST);
        r.secWaPrice = Resolve(sec, "WAPRICE", FC::WAPRICE);
        r.secChange = Resolve(sec, "CHANGE", FC::CHANGE);
        r.secChangeP = Resolve(sec, "CHANGEP", OC::CHANGEP);
        r.secPriceMax = Resolve(sec, "PRICEMAX", FC::PRICEMAX);
        r.secPriceMin = Resolve(sec, "PRICEMIN", FC::PRICEMIN);
        r.secOptPrice = Resolve(sec, "OPTPRICE", OC::OPTPRICE);
        r.secVolatility = Resolve(sec, "VOLATILITY", OC::VOLATILITY);
        r.bookValue = Resolve(book, "VALUE", FC::VALUE);
        r.bookPrice = Resolve(book, "PRICE", FC::PRICE);
        r.bookQuantity = Resolve(book, "QUANTITY", FC::QUANTITY);
        r.indexHigh = Resolve(index, "HIGH", FC::HIGH);
        r.indexLow = Resolve(index, "LOW", FC::LOW);
        r.indexCurrent = Resolve(index, "CURRENTVALUE", FC::CURRENTVALUE);
        r.indexChange = Resolve(index, "CHANGE", FC::CHANGE);
        r.indexChangeP = Resolve(index, "CHANGEP", OC::CHANGEP);
        return r;
    }();
    return f;
}

// Green text above the reference, red below.
void UpDownText(CELLCOLOR& c, int64_t value, int64_t reference)
{
    // Equal values leave the text colour as it was. The shade is computed from the background at
    // the time of the call, so a tint that should count has to be applied beforehand.
    if (value > reference)
        c.text = ContrastGreen(c.background);
    else if (value < reference)
        c.text = ContrastRed(c.background);
}

// Green tint after a rise of the last price, red after a fall.
void DirectionTint(CELLCOLOR& c, int32_t direction)
{
    if (direction > 0)
        c.background = TintGreen32(c.background);
    else if (direction < 0)
        c.background = TintRed32(c.background);
}

// The returned colour means something only when coloured comes back true. For any other status,
// including the null character of an empty one, the result is the background itself, and using it
// as text would make the cell unreadable.
COLORREF TradingStatusColour(QChar status, COLORREF background, bool& coloured)
{
    coloured = true;
    switch (status.unicode()) {
    case u'B': return ContrastBrown(background);
    case u'C': return ContrastRed(background);
    case u'D': return ContrastTan(background);
    case u'E': return ContrastSlateBlue(background);
    case u'F': return ContrastMagenta(background);
    case u'I': return ContrastTeal(background);
    case u'L': return ContrastDarkTeal(background);
    case u'N': return ContrastShade64(background);
    case u'O': return ContrastOrange(background);
    case u'S': return ContrastRust(background);
    case u'T': return ContrastBlue(background);
    default:
        coloured = false;
        return background;
    }
}

// Personal list 1, hot list 2, both 3.
int ListImage(const CItem& row)
{
    return (row.m_bPersonal ? 1 : 0) + (row.m_bHot ? 2 : 0);
}

} // namespace

// Fills c in layers: the list's own colours, then the selection tint, then the rules of the row's
// kind, each reading and replacing what the layer before left in c. Returns the image index of a
// state column, or -1 for no image. The colours in c are valid in either case, also when row or
// column is null and just the first two layers apply.
int CTableBase::GetCellColors(CItem* row, const BASEFIELD* column, CELLCOLOR& c, bool selected)
{
    IListSink* sink = m_items.Sink();
    const SystemColours& system = GetSystemColours();
    const COLORREF listBackground = sink ? sink->BackgroundColour() : kAutomaticColour;
    const COLORREF listText = sink ? sink->TextColour() : kAutomaticColour;

    // A selection shows only where the list shows it: with the focus, or
    // when the list keeps it visible.
    bool highlighted = false;
    c.background = listBackground;
    // The flag is kept besides the tint because the best-quote marks replace the background
    // entirely and need to know whether to use their selected shade.
    if (selected && sink && (sink->KeepsSelectionVisible() || sink->HasFocus())) {
        c.background = TintBlue(c.background);
        highlighted = true;
    }
    // Chosen after the selection tint, so that an automatic text colour is computed against the
    // background really shown.
    c.text = listText == kAutomaticColour ? ContrastGrayText(c.background) : listText;
    if (!row || !column)
        return -1;

    const ColourFields& f = Fields();
    const bool paired = column->IsPaired();
    // Exactly one of the two ids is taken from the column and the other stays -1. A paired column
    // therefore falls through the plain field rules and can match only those that test
    // pairedField.
    const int32_t field = paired ? -1 : column->FieldId();
    const int32_t pairedField = paired ? column->FieldId() : -1;
    int image = -1;

    // The kind tag alone decides the static_cast in each branch; nothing checks the type at run
    // time, so a row must carry the tag of a class that the cast fits.
    switch (row->m_nKind) {
    case CLSecurity::kKind: {
        const auto& s = *static_cast<const CLSecurity*>(row);
        // True only with a session present, which is why the put lookup further down uses
        // m_pSession without testing it again.
        const bool optionBoard = Alternate && m_pSession && m_pSession->MarketNumber() == 5;
        // Takes the option as a parameter because it serves both the row's own cells and those of
        // its put. The user's colour replaces the background, selection tint included; an option
        // without UserVolatilityOn leaves the cell untouched.
        auto userVolatility = [&](const CLSecurity& option) {
            if (!option.UserVolatilityOn || !m_pSession)
                return;
            const COLORREF setting = m_pSession->BkgUserVolatility();
            c.background = setting;
            c.text = setting == kAutomaticColour ? system.windowText : ContrastBlackWhite(setting);
        };
        // On the option board the trading status colours FUTCODE instead of SHORTNAME, so one of
        // the two columns shows it, never both.
        if ((field == f.secShortName && !optionBoard) || (field == f.secFutCode && optionBoard)) {
            bool coloured = false;
            const COLORREF text = TradingStatusColour(First(s.TRADINGSTATUS), c.background, coloured);
            if (coloured)
                c.text = text;
        } else if (field == f.secOpen) {
            // An OPEN of zero is left plain. Without the test, OPEN 0 against PREVPRICE 100 would
            // show as a fall.
            if (s.OPEN >= 1)
                UpDownText(c, s.OPEN, s.PREVPRICE);
        } else if (field == f.secHigh) {
            // HIGH must exceed LOW: while both equal LAST, say all three are 100, the price would
            // count as a high and a low at once, and both cells would be tinted.
            if (s.LAST > 0 && s.HIGH > s.LOW && s.LAST == s.HIGH)
                c.background = TintGreen32(c.background);
        } else if (field == f.secLow) {
            if (s.LAST > 0 && s.HIGH > s.LOW && s.LAST == s.LOW)
                c.background = TintRed32(c.background);
        } else if (field == f.secLast) {
            if (s.LAST >= 1) {
                // The tint comes first because UpDownText picks its green or red to contrast with
                // the current background.
                DirectionTint(c, s.TickDelta);
                UpDownText(c, s.LAST, s.PREVPRICE);
            }
        } else if (field == f.secWaPrice) {
            if (s.WAPRICE >= 1 && s.PREVWAPRICE >= 1)
                UpDownText(c, s.WAPRICE, s.PREVWAPRICE);
        } else if (field == f.secChange || field == f.secChangeP) {
            if (s.LAST > 0 && s.PREVPRICE > 0) {
                // Both changes are signed, so comparing with 0 is enough to choose the colour.
                UpDownText(c, field == f.secChange ? s.CHANGE : s.ChangePercent, 0);
                DirectionTint(c, s.TickDelta);
            }
        } else if (field == f.secPriceMax) {
            if (s.LAST >= 1 && s.PRICEMIN < s.PRICEMAX)
                c.background = s.LAST == s.PRICEMAX ? TintGreen32(c.background) : listBackground;
        } else if (field == f.secPriceMin) {
            if (s.LAST >= 1 && s.PRICEMIN < s.PRICEMAX && s.LAST == s.PRICEMIN)
                c.background = TintRed32(c.background);
        } else if (field == f.secOptPrice || field == f.secVolatility) {
            userVolatility(s);
        } else if (field == OwnColumn::CHECKED) {
            // Dark list backgrounds use a second set of images 7 places on: a row in both lists
            // gets 3 on a light background and 3 + 7 = 10 on a dark one.
            image = ListImage(s) + (IsDarkerThan(listBackground, 128) ? 7 : 0);
        } else if (optionBoard && (pairedField == f.secOptPrice || pairedField == f.secVolatility)) {
            // The paired columns describe the put that the session finds for this row, so its
            // settings decide the colour, not those of s. When none is found the cell keeps its
            // colours.
            if (const CLSecurity* put = m_pSession->FindOption(&s, QLatin1Char('P')))
                userVolatility(*put);
        }
        // A suspended security is grey whatever its cells say.
        if (Is(s.STATUS, u'S'))
            c.text = system.grayText;
        break;
    }
    case CLOrder::kKind: {
        if (field != OwnColumn::ORDSTATE)
            break;
        const auto& o = *static_cast<const CLOrder*>(row);
        // Central-counterparty deals show their side the other way round.
        const QString boards = m_pSession ? m_pSession->CcpNegDealBoards() : QString();
        const bool ccp = CompiledFor(kCcpBoardsText, boards, 1).Matches(o.SECBOARD.Text());
        // The side gives the base, 0 or 10, and the status adds its offset to it. A buy on a
        // matching board starts at 10, like a sell elsewhere. Status A keeps the bare base.
        image = (Is(o.BUYSELL, u'S') && !ccp) || (Is(o.BUYSELL, u'B') && ccp) ? 10 : 0;
        if (!Is(o.STATUS, u'A')) {
            // The hidden part counts towards the whole. With QUANTITY 100 and HIDDEN 50, a BALANCE
            // of 150 adds 1, a BALANCE of 120 adds 2, and one above 150 adds nothing.
            const int64_t whole = o.QUANTITY + o.HIDDEN;
            switch (First(o.STATUS).unicode()) {
            case u'O':
                image += o.BALANCE == whole ? 1 : o.BALANCE < whole ? 2 : 0;
                break;
            case u'M': image += 3; break;
            case u'W': image += 4; break;
            case u'C':
            case u'D': image += 5; break;
            case u'U': image += 6; break;
            case u'R': image += 7; break;
            case u'F': image += 8; break;
            default: break;
            }
        }
        if (m_nTableCode == TableCode::NEGDEALS) {
            const bool own = o.DialogFlag1 != 0;
            const bool offered = o.DialogFlag2 != 0;
            // Both flags set, or neither, add nothing. A sell with status M, off the matching
            // boards and with just DialogFlag2 set, gets 10 + 3 + 40 = 53.
            if (own && !offered)
                image += 20;
            else if (!own && offered)
                image += 40;
        }
        break;
    }
    case CLStopOrder::kKind: {
        if (field != OwnColumn::ORDSTATE)
            break;
        const auto& o = *static_cast<const CLOrder*>(row);
        // The image is a sum of stop type (1 to 4), status offset and side. Status A skips the
        // first two, whatever the stop type.
        image = 0;
        if (!Is(o.STATUS, u'A')) {
            switch (First(o.STOPTYPE()).unicode()) {
            case u' ': image = 1; break;
            case u'B': image = 2; break;
            case u'L': image = 3; break;
            case u'P': image = 4; break;
            default: break;
            }
            // The offsets leave four places per status: for the listed types M covers 7 to 10, W
            // 11 to 14, R and C 15 to 18, E 19 to 22.
            switch (First(o.STATUS).unicode()) {
            case u'M': image += 6; break;
            case u'W': image += 10; break;
            case u'R':
            case u'C': image += 14; break;
            case u'E': image += 18; break;
            default: break;
            }
        }
        // Sells start right after the highest buy image, 22. Type L with status W on the sell side
        // gives 3 + 10 + 23 = 36.
        if (Is(o.BUYSELL, u'S'))
            image += 23;
        break;
    }
    case CLTrade::kKind:
        if (field == OwnColumn::TRDSTATE) {
            const QString& side = static_cast<const CLTrade*>(row)->BUYSELL;
            image = Is(side, u'B') ? 5 : Is(side, u'S') ? 10 : 0;
        }
        break;
    case CLBaseTrade::kKind:
        if (field == OwnColumn::TRDSTATE) {
            // The own-trade bits form the first part of the index. State bits 0x40 and 0x80 then
            // add 4 and 8, or 12 when both are set.
            image = MarkOwnTrade(row) & (kMarkOwnBuy | kMarkOwnSell);
            const bool buy = (row->m_nState & 0x40) != 0;
            const bool sell = (row->m_nState & 0x80) != 0;
            image += buy && sell ? 12 : buy ? 4 : sell ? 8 : 0;
        }
        break;
    case CLUsTrade::kKind: {
        const auto& t = *static_cast<const CLUsTrade*>(row);
        if (field == OwnColumn::USTRADESTATE)
            image = Is(t.BUYSELL, u'B') ? 5 : Is(t.BUYSELL, u'S') ? 10 : 0;
        // Not tied to a column, so the whole row is tinted. Status M takes precedence over the
        // flags, and flags that are both Y or both N give no tint.
        if (Is(t.STATUS, u'M'))
            c.background = TintGreen32(c.background);
        else if (Is(t.URGENCYFLAG, u'N') && Is(t.NEXTDAYSETTLE, u'Y'))
            c.background = TintYellow64(c.background);
        else if (Is(t.URGENCYFLAG, u'Y') && Is(t.NEXTDAYSETTLE, u'N'))
            c.background = TintRed32(c.background);
        break;
    }
    case CLQuotation::kKind: {
        const auto& q = *static_cast<const CLQuotation*>(row);
        // The best bid wins where one level is both.
        auto marks = [&]() {
            if (q.m_nMarks & 0x01)
                c.background = BidMarkColour(highlighted);
            else if (q.m_nMarks & 0x02)
                c.background = OfferMarkColour(highlighted);
            else
                return false;
            c.text = RGB(255, 255, 255);
            return true;
        };
        const bool buy = Is(q.BUYSELL, u'B');
        // Any id other than the two buy columns is treated as a sell column, so this may be asked
        // only about the four buy and sell columns. It keeps the yellow tint out of the column of
        // the opposite side.
        auto sideOf = [&](int32_t id) {
            return id == OwnColumn::QUANTITYBUY || id == OwnColumn::AGGBUYS ? buy : Is(q.BUYSELL, u'S');
        };
        if (field == f.bookValue || field == OwnColumn::MYORDERS || field == OwnColumn::MYVOLUME) {
            marks();
        } else if (field == f.bookPrice) {
            if (!marks())
                c.text = LightenOnDark(buy ? RGB(0, 64, 0) : RGB(128, 0, 0), c.background);
        } else if (field == f.bookQuantity) {
            if (!marks()) {
                // Extended2 decides where the yellow tint for CumQuantity goes: in the quantity
                // columns when it is on, in the aggregate columns when it is off.
                if (!Extended2)
                    c.text = LightenOnDark(system.windowText, c.background);
                else if (q.CumQuantity >= 1)
                    c.background = TintYellow64(c.background);
            }
        } else if (field == OwnColumn::QUANTITYBUY || field == OwnColumn::QUANTITYSELL) {
            if (!marks()) {
                if (!Extended2)
                    c.text = LightenOnDark(system.windowText, c.background);
                else if (q.CumQuantity > 0 && sideOf(field))
                    c.background = TintYellow64(c.background);
            }
        } else if (field == OwnColumn::AGGQUANTITY) {
            // marks() has to stay first in the condition, since it does the colouring itself.
            // Testing Extended2 before it would lose the best-quote marks whenever that flag is
            // on.
            if (!marks() && !Extended2 && q.CumQuantity >= 1)
                c.background = TintYellow64(c.background);
        } else if (field == OwnColumn::AGGBUYS || field == OwnColumn::AGGSELLS) {
            if (!marks() && !Extended2 && q.CumQuantity > 0 && sideOf(field))
                c.background = TintYellow64(c.background);
        }
        break;
    }
    case CLMessage::kKind:
        if (Is(static_cast<const CLMessage*>(row)->URGENCY, u'U'))
            c.background = TintMagenta(c.background);
        // Follows the urgency tint so that the red is computed against the magenta when the newest
        // message is also urgent.
        if (row == m_pLastRow)
            c.text = ContrastRed(c.background);
        break;
    case CLNews::kKind:
        if (row == m_pLastRow)
            c.background = TintMagenta(c.background);
        break;
    case CLFirm::kKind:
        // Applies to every column and replaces the list's text colour with a system one, even for
        // firms that are not suspended.
        c.text = Is(static_cast<const CLFirm*>(row)->STATUS, u'S') ? system.grayText : system.windowText;
        break;
    case CLIndex::kKind: {
        const auto& i = *static_cast<const CLIndex*>(row);
        if (field == f.indexHigh) {
            if (i.CURRENTVALUE > 0 && i.LOW < i.HIGH && i.HIGH == i.CURRENTVALUE)
                c.background = TintGreen32(c.background);
        } else if (field == f.indexLow) {
            if (i.CURRENTVALUE > 0 && i.LOW < i.HIGH && i.LOW == i.CURRENTVALUE)
                c.background = TintRed32(c.background);
        } else if (field == f.indexCurrent) {
            if (i.CURRENTVALUE >= 1) {
                DirectionTint(c, i.TickDelta);
                UpDownText(c, i.CURRENTVALUE, i.LASTVALUE);
            }
        } else if (field == f.indexChange || field == f.indexChangeP) {
            if (i.CURRENTVALUE > 0 && i.LASTVALUE > 0) {
                // Both change columns are coloured from the two values themselves and not from the
                // sign of the change, so they always agree with each other.
                UpDownText(c, i.CURRENTVALUE, i.LASTVALUE);
                DirectionTint(c, i.TickDelta);
            }
        } else if (field == OwnColumn::CHECKED) {
            image = ListImage(i) + (IsDarkerThan(listBackground, 128) ? 7 : 0);
        }
        break;
    }
    case CLHolding::kKind:
        if (field == OwnColumn::CHECKED)
            image = ListImage(*row);
        break;
    case CLPositions::kKind: {
        // The hot flag weighs 3 here, not 2, giving images 0, 1, 3 and 4; ListImage cannot stand
        // in for this sum.
        if (field == OwnColumn::CHECKED)
            image = (row->m_bPersonal ? 1 : 0) + (row->m_bHot ? 3 : 0);
        // Runs for every column, so the status tints the whole row. Other statuses keep the
        // background, selection tint included.
        switch (static_cast<const CLPositions*>(row)->PORTFOLIOSTATUS) {
        case 'N': c.background = TintGreen32(c.background); break;
        case 'R': c.background = TintYellow64(c.background); break;
        case 'M': c.background = TintOrange(c.background); break;
        case 'E': c.background = TintRed32(c.background); break;
        default: break;
        }
        break;
    }
    default:
        break;
    }
    return image;
}
