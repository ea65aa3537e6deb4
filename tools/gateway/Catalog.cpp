/*
 * Holds a fixed description of the tables, transactions and value lists of two trading interfaces,
 * an exchange's and a broker server's. The data stands as compact layout strings, which Fields
 * splits and ParseField turns into typed field descriptions with captions. Tables and transactions
 * are built on first use and kept in function-local statics, so callers get references and
 * pointers that stay good until the program's statics are destroyed. DescribeIface copies from
 * that shared catalog, leaving out of the exchange's view the tables not marked for it. No call
 * order is needed, since each accessor builds what it depends on.
 */
#include "tools/gateway/Catalog.h"

#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <iterator>

namespace gateway {

namespace {

using testkit::FieldDescription;
using testkit::TableDescription;
using testkit::TransactionDescription;

// Field types as the description sends them.
enum : int32_t {
    // These numbers go out in the description, so they must not be renumbered to close the gaps.
    // The first three types take their width from the layout string.
    kText = 0,          // code page 1251, zero-padded in binary rows
    kIntegerText = 1,   // right-aligned digits
    kDecimalText = 3,   // digits with implied decimals
    // From here down the layout gives no width: ParseField sets the size itself, to 1, 4, 8 or 9
    // bytes.
    kByte = 16,
    kInt32 = 18,
    kInt64 = 19,
    kMoney64 = 21,      // 64-bit hundredths of the currency
    // Differs from kMoney64 whenever a security's decimals are not two. At four decimals a price
    // of 12.3400 is 123400, and 5 lots of 10 give 6170000, where kMoney64 would hold 61700 for the
    // same 617.00.
    kPrice64 = 23,      // 64-bit in the security's price units (its decimals)
    kDouble = 0x21,
    // The scale travels with each value: 0.15 can go as mantissa 15 with decimals 2. That extra
    // byte is why the size is 9 and not 8.
    kFixed = 0x22,      // 64-bit mantissa and one byte of decimals
    kTime64 = 0x25,     // seconds since 1970, eight bytes
};

// Readable captions of the fields windows show by default, as an exchange
// would send them; any other field is captioned by its name.
struct FieldCaption {
    // The search key, matched exactly and with regard to case.
    const char* name;
    const char* caption;
};
// Must stay sorted by name in plain byte order, because CaptionOf does a binary search; an entry
// out of place may not be found and its field would silently show its raw name. Digits sort before
// capitals and the underscore after them, so DISCOUNTL0 comes before DISCOUNT_H, and D_LONG_BROKER
// follows all the DISCOUNT names.
constexpr FieldCaption kFieldCaptions[] = {
    {"ACCOUNT", "Account"},
    {"ACCRUEDINT", "Accrued Int."},
    {"ACCTYPE", "Account Type"},
    {"ACTMARGIN", "Actual Margin"},
    {"ALERTPRICE", "Alert Price"},
    {"AMOUNTBUY", "Bought"},
    {"AMOUNTSELL", "Sold"},
    {"ASSET", "Asset"},
    {"ASSETCODE", "Asset Code"},
    {"ASSETTYPE", "Asset Type"},
    {"AVRPOSNPRICE", "Avg. Position Price"},
    {"BALANCE", "Balance"},
    {"BANKACCOUNT", "Bank Account"},
    {"BID", "Bid"},
    {"BIDDEPTH", "Bid Depth"},
    {"BIDDEPTHT", "Total Bids"},
    {"BOARDID", "Board"},
    {"BOARDNAME", "Board Name"},
    {"BODY", "Text"},
    {"BROKERREF", "Reference"},
    {"BUYFEE", "Buy Fee"},
    {"BUYSELL", "B/S"},
    {"CAPITALIZATION", "Capitalization"},
    {"CATEGORY", "Category"},
    {"CHANGE", "Change"},
    {"CHANGEP", "Change %"},
    {"CLEARFEE", "Clearing Fee"},
    {"CLIENTCODE", "Client"},
    {"CLIENTID", "Client"},
    {"CLIENTIDFROM", "From Client"},
    {"CLIENTIDTO", "To Client"},
    {"CLOSEPRICE", "Close"},
    {"COMMISSION", "Commission"},
    {"CONCODE", "Contract"},
    {"CONNAME", "Contract Name"},
    {"CONTENTTYPE", "Content Type"},
    {"COUPONVALUE", "Coupon"},
    {"CPFIRMID", "Counterparty"},
    {"CROSSRATE", "Cross Rate"},
    {"CURENTPOS", "Current"},
    {"CURRCODE", "Currency"},
    {"CURRENCY", "Currency"},
    {"CURRENCYID", "Currency"},
    {"CURRENCYNAME", "Currency Name"},
    {"CURRENTPOS", "Current"},
    {"CURRENTVALUE", "Current Value"},
    {"DATE", "Date"},
    {"DECIMALS", "Dec."},
    {"DEPOACCOUNT", "Depo Account"},
    {"DEPOID", "Depository"},
    {"DESCRIPTION", "Description"},
    {"DISABLESHORTING", "No Shorting"},
    {"DISCOUNTH0", "Base High Discount"},
    {"DISCOUNTL0", "Base Low Discount"},
    {"DISCOUNT_H", "High Discount"},
    {"DISCOUNT_L", "Low Discount"},
    {"DISCOUNT_SYM", "Symmetric Discount"},
    {"D_LONG_BROKER", "Broker Long Discount"},
    {"D_SHORT_BROKER", "Broker Short Discount"},
    {"ENDTIME", "Valid Until"},
    {"ENTERTYPE", "Entry Type"},
    {"ENTITYID", "Entity"},
    {"ENTITYTYPE", "Entity Type"},
    {"EXCHANGE", "Exchange"},
    {"EXCHFEE", "Exchange Fee"},
    {"EXCLUDEDPOS", "Excluded"},
    {"EXECTYPE", "Execution"},
    {"EXECUTIONSTATE", "Execution State"},
    {"EXTREF", "Ext. Ref."},
    {"FACEUNIT", "Face Unit"},
    {"FACEVALUE", "Face Value"},
    {"FIRMID", "Firm"},
    {"FIRMIDFROM", "From Firm"},
    {"FIRMIDTO", "To Firm"},
    {"FIRMNAME", "Firm Name"},
    {"FREE", "Free"},
    {"FROMUSER", "From"},
    {"FULFILRUR", "Fulfilled, RUB"},
    {"GENID", "Generation"},
    {"HIDDEN", "Hidden Qty"},
    {"HIGH", "High"},
    {"HIGHBID", "High Bid"},
    {"ID", "Number"},
    {"IMMCANCEL", "Cancel Balance"},
    {"INDEXBOARD", "Index Board"},
    {"INDEXCODE", "Index"},
    {"INITIALMARGIN", "Initial Margin"},
    {"INITIALPOS", "Initial"},
    {"INSTTYPE", "Instrument Type"},
    {"ISCURR", "Currency Asset"},
    {"ISIN", "ISIN Code"},
    {"ISSUECODE", "Issue Code"},
    {"ISSUESIZE", "Issue Size"},
    {"LAST", "Last"},
    {"LASTVALUE", "Last Value"},
    {"LATNAME", "Latin Name"},
    {"LIMIT1", "Limit"},
    {"LOTSIZE", "Lot"},
    {"LOW", "Low"},
    {"LOWOFFER", "Low Offer"},
    {"MARKETCODE", "Market"},
    {"MARKETID", "Market"},
    {"MARKETNAME", "Market Name"},
    {"MARKETPRICE", "Market Price"},
    {"MATCHREF", "Match Ref."},
    {"MATDATE", "Maturity"},
    {"MESSAGENO", "Message No"},
    {"MINMARGIN", "Min. Margin"},
    {"MINSTEP", "Step"},
    {"MKTLIMIT", "Market Limit"},
    {"MSGTEXT", "Text"},
    {"MSGTIME", "Time"},
    {"NAME", "Name"},
    {"NETTO", "Net"},
    {"NEWSNO", "News No"},
    {"NEXTCOUPON", "Next Coupon"},
    {"NICKNAME", "Nickname"},
    {"NUMBIDS", "Bids"},
    {"NUMOFFERS", "Offers"},
    {"NUMTRADES", "Trades"},
    {"OBLIGRUR", "Obligation, RUB"},
    {"OFFER", "Offer"},
    {"OFFERDEPTH", "Offer Depth"},
    {"OFFERDEPTHT", "Total Offers"},
    {"OPEN", "Open"},
    {"OPENBAL", "Opening"},
    {"ORDERBUY", "Buy Orders"},
    {"ORDERNO", "Order No"},
    {"ORDERSELL", "Sell Orders"},
    {"ORDERTIME", "Time"},
    {"OUTSTANDINGBUY", "Pending Buy"},
    {"OUTSTANDINGSELL", "Pending Sell"},
    {"PLANNEDPOS", "Planned"},
    {"PORTFOLIO", "Portfolio"},
    {"PORTFOLIOSTATUS", "Portfolio Status"},
    {"POSITIONVALUE", "Position Value"},
    {"PREVDATE", "Prev. Date"},
    {"PREVPRICE", "Prev. Price"},
    {"PREVWAPRICE", "Prev. Avg."},
    {"PRICE", "Price"},
    {"PRICE2", "Price 2"},
    {"PROFIT", "Profit"},
    {"QTY", "Last Qty"},
    {"QUANTITY", "Qty"},
    {"RATEDOWN", "Rate Down"},
    {"RATEUP", "Rate Up"},
    {"REGNUMBER", "Reg. Number"},
    {"REMARKS", "Remarks"},
    {"REPLYTO", "Reply To"},
    {"REPORATE", "Repo Rate"},
    {"REPORTDATE", "Report Date"},
    {"REPORTKIND", "Report Kind"},
    {"REPORTNO", "Report No"},
    {"REPORTTIME", "Report Time"},
    {"REPORTTYPE", "Report Type"},
    {"REPOTERM", "Repo Term"},
    {"REPOVALUE", "Repo Value"},
    {"SECBOARD", "Board"},
    {"SECCODE", "Code"},
    {"SECNAME", "Name"},
    {"SECTION", "Section"},
    {"SELLFEE", "Sell Fee"},
    {"SESSIONID", "Session"},
    {"SETTLECODE", "Settlement"},
    {"SETTLEDATE", "Settle Date"},
    {"SHORTINGLIMIT", "Shorting Limit"},
    {"SHORTNAME", "Short Name"},
    {"SOURCE", "Source"},
    {"SPLITFLAG", "Split"},
    {"STATUS", "Status"},
    {"STOPTYPE", "Stop Type"},
    {"SUBJECT", "Subject"},
    {"TIME", "Time"},
    {"TODAYBUY", "Bought Today"},
    {"TODAYSELL", "Sold Today"},
    {"TOUSER", "To"},
    {"TRADEDATE", "Trade Date"},
    {"TRADENO", "Trade No"},
    {"TRADETIME", "Time"},
    {"TRADINGSTATUS", "Trading"},
    {"TRDACCID", "Trade Account"},
    {"TYPE", "Type"},
    {"UNEXECUTEDPOS", "Unexecuted"},
    {"UPDATETIME", "Updated"},
    {"URGENCY", "Urgency"},
    {"USDRATE", "USD Rate"},
    {"USERID", "User"},
    {"USERNAME", "User Name"},
    {"VALTODAY", "Value Today"},
    {"VALUE", "Value"},
    {"VALUEBUY", "Buy Value"},
    {"VALUESELL", "Sell Value"},
    {"VOLTODAY", "Volume Today"},
    {"WAPRICE", "Avg. Price"},
    {"WITHDRAWTIME", "Withdrawn"},
    {"YIELD", "Yield"},
};

// Finds the caption by binary search in kFieldCaptions and falls back to the name itself, so a new
// field needs no entry there to be usable.
QString CaptionOf(const QString& name)
{
    // Converted once so that the search compares bytes, the same order the table is sorted in.
    // Field names come from Latin-1 literals, so nothing is lost here.
    const QByteArray key = name.toLatin1();
    // Yields the first entry not less than the key, which need not be equal to it.
    const auto it = std::lower_bound(std::begin(kFieldCaptions), std::end(kFieldCaptions), key,
                                     [](const FieldCaption& c, const QByteArray& k) { return qstrcmp(c.name, k) < 0; });
    // Both tests are needed, in this order. A key sorting after YIELD lands on the end, which must
    // not be dereferenced; a key such as MMORDER, which has no entry, lands on MSGTEXT and would
    // otherwise be captioned "Text".
    if (it != std::end(kFieldCaptions) && key == it->name)
        return QString::fromLatin1(it->caption);
    return name;
}

// One field written as NAME:KIND[width][*][@EnumType]. Kinds: T text,
// N integer text, P decimal text (both for parameter texts), b byte, i 32-bit,
// l 64-bit whole numbers, m 64-bit hundredths of money, v 64-bit amounts in
// the security's price units (a value: price x lots x lot), t 64-bit time,
// d double, f fixed point. '*' marks a key field.
FieldDescription ParseField(const QString& text)
{
    // Works from the outside in: the name is cut off at the colon, then the enum type, then the
    // key mark, and what is left is the kind letter and width. For "BUYSELL:T1@TBuySell" that
    // gives the name BUYSELL, the enum type TBuySell, and "T1", which is text of size 1.
    FieldDescription f;
    // Each entry needs its colon. Without one the index is -1, and the whole text would serve both
    // as the name and as the kind.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    f.name = text.left(colon);
    f.caption = CaptionOf(f.name);
    QString rest = text.mid(colon + 1);
    // Has to come before the key mark is looked for: a '*' is recognised only at the end of what
    // remains, so in a layout it stands before the '@'. Written after the enum type, it would
    // become part of that type's name.
    if (const qsizetype at = rest.indexOf(QLatin1Char('@')); at >= 0) {
        f.enumType = rest.mid(at + 1);
        rest.truncate(at);
    }
    // For "T16*" this sets the key attribute and leaves "T16", so that the width below parses as a
    // number.
    if (rest.endsWith(QLatin1Char('*'))) {
        f.attributes = testkit::FieldKey;
        rest.chop(1);
    }
    // An entry with nothing after its colon counts as text of width 0.
    const QChar kind = rest.isEmpty() ? QLatin1Char('T') : rest.at(0);
    // Gives 0 when no digits follow the letter. That is normal for the binary kinds, whose cases
    // below ignore it.
    const int width = rest.mid(1).toInt();
    // Case matters: capitals are the text kinds with a width, small letters the binary kinds with
    // a fixed size. A letter not listed falls to the default and becomes text without any error,
    // so a new kind needs its own case here.
    switch (kind.toLatin1()) {
    case 'N': f.type = kIntegerText; f.size = width; break;
    case 'P': f.type = kDecimalText; f.size = width; break;
    case 'b': f.type = kByte; f.size = 1; break;
    case 'i': f.type = kInt32; f.size = 4; break;
    case 'l': f.type = kInt64; f.size = 8; break;
    case 'm': f.type = kMoney64; f.size = 8; break;
    case 'v': f.type = kPrice64; f.size = 8; break;
    case 't': f.type = kTime64; f.size = 8; break;
    case 'd': f.type = kDouble; f.size = 8; break;
    case 'f': f.type = kFixed; f.size = 9; break;
    default: f.type = kText; f.size = width; break;
    }
    return f;
}

// Keeps the layout's order, so moving an entry in a string moves the field in the description. An
// empty layout gives an empty vector, which is how tables and transactions without parameters are
// written.
std::vector<FieldDescription> Fields(const char* layout)
{
    std::vector<FieldDescription> out;
    // The space is the only separator, so names and enum types cannot contain one. Skipping empty
    // parts makes doubled or trailing spaces harmless.
    const QStringList parts = QString::fromLatin1(layout).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        out.push_back(ParseField(part));
    return out;
}

// Flags: X also in the exchange's description, M moves, S the demo gives it
// rows, W sent whole (rows by position), C a block may clear it first.
CatalogTable MakeTable(const char* name, const char* caption, const char* flags, const char* input, const char* output)
{
    // Flag letters may come in any order, and an unknown one is ignored. X, M and S end up in the
    // CatalogTable beside the description, while W and C become attributes inside it and so travel
    // with every copy that DescribeIface makes.
    CatalogTable t;
    t.description.name = QString::fromLatin1(name);
    t.description.caption = QString::fromLatin1(caption);
    const QString f = QString::fromLatin1(flags);
    t.exchange = f.contains(QLatin1Char('X'));
    t.moving = f.contains(QLatin1Char('M'));
    t.seeded = f.contains(QLatin1Char('S'));
    // Added with |= because a table may carry both attributes, as ORDERBOOK does with its flags
    // "XMSWC".
    if (f.contains(QLatin1Char('W')))
        t.description.attributes |= testkit::TableWhole;
    if (f.contains(QLatin1Char('C')))
        t.description.attributes |= testkit::TableClearable;
    // Parameters and columns share one layout syntax and one parser. The input strings here use
    // the text kinds T and N, while the output strings mix text with binary kinds.
    t.description.input = Fields(input);
    t.description.output = Fields(output);
    return t;
}

// Transactions have only an input side. The strings are copied into QString objects, so the
// caller's buffers may be temporary.
TransactionDescription MakeTransaction(const char* name, const char* caption, const char* input)
{
    TransactionDescription t;
    t.name = QString::fromLatin1(name);
    t.caption = QString::fromLatin1(caption);
    t.input = Fields(input);
    return t;
}

// The order fields both order transactions share.
constexpr const char* kOrderFields =
    "ACCOUNT:T12 BUYSELL:T1@TBuySell MKTLIMIT:T1@TMktLimit SPLITFLAG:T1@TSplitFlag IMMCANCEL:T1@TImmCancel "
    "SECBOARD:T4 SECCODE:T12 PRICE:P9 QUANTITY:N10 HIDDEN:N10 BROKERREF:T20 EXTREF:T12 "
    "PRICEYIELDENTERTYPE:T1@TEntryType MMORDER:T1@TYesNo CLIENTCODE:T12 ISSUECODE:T12 ORDERENDTIME:N10";

// Several repo transactions append their own fields to this list, so a field added here appears in
// all of them, ahead of their additions. In these split literals the space at the end of each
// piece is the separator; without it two entries would merge into one.
constexpr const char* kDealFields =
    "ACCOUNT:T12 BUYSELL:T1@TBuySell SECBOARD:T4 SECCODE:T12 PRICE:P9 QUANTITY:N10 CPFIRMID:T12 "
    "MATCHREF:T10 BROKERREF:T20 CPBROKERREF:T20 SETTLECODE:T12 EXTREF:T12 CLIENTCODE:T12";

// The order of the calls is the order of tables in the descriptions, so inserting one in the
// middle shifts the position of those after it. Names must be unique, as FindCatalogTable keeps
// one entry per name.
std::vector<CatalogTable> BuildTables()
{
    std::vector<CatalogTable> t;
    // Empty flags do not hide a table: the broker's description still includes it. They only keep
    // it out of the exchange's and leave it neither moving nor seeded.
    t.push_back(MakeTable("UPDATE_INFO", "Update offers", "",
        "",
        "UPDATEID:T16* NAME:T40 FILENAME:T64 VERSION:T16 RELEASE:T10 PLATFORM:T10 TYPE:T1 STATUS:T1 "
        "IMPORTANCE:i TIME:t TOTALBLOCKS:i SIZE:i CRC:i DESCRIPTION:T80 ROWSTATE:b"));
    // The key has two parts, so many rows can share one UPDATEID as long as their BLOCKID differs.
    t.push_back(MakeTable("UPDATE_DATA", "Update data", "",
        "",
        "UPDATEID:T16* BLOCKID:i* CRC:i DATA:T16384"));
    t.push_back(MakeTable("TRDACC", "Trade accounts", "XS",
        "",
        "TRDACCID:T12* FIRMID:T12 DESCRIPTION:T30 ACCTYPE:T1 BANKACCOUNT:T20 DEPOACCOUNT:T20"));
    t.push_back(MakeTable("FIRMS", "Firms", "XS",
        "",
        "FIRMID:T12* FIRMNAME:T30 STATUS:T1 EXCHANGE:T4"));
    t.push_back(MakeTable("MARKETS", "Markets", "XS",
        "",
        "MARKETID:T4* MARKETNAME:T30 LATNAME:T30 STATUS:T1"));
    t.push_back(MakeTable("BOARDS", "Boards", "XS",
        "",
        "BOARDID:T4* BOARDNAME:T30 MARKETID:T4 LATNAME:T30 STATUS:T1"));
    // A width belongs to the place and not to the name: MARKETID is 12 characters as a parameter
    // here but 4 as a column of MARKETS. Sizes must be read from the field description in use.
    t.push_back(MakeTable("SECURITIES", "Securities", "XMS",
        "MARKETID:T12 BOARDID:T4",
        "SECBOARD:T4* SECCODE:T12* SHORTNAME:T10 SECNAME:T30 LATNAME:T30 STATUS:T1 TRADINGSTATUS:T1 "
        "MARKETCODE:T4 TYPE:T1 LOTSIZE:i MINSTEP:i FACEVALUE:d FACEUNIT:T4 CURRENCYID:T4 DECIMALS:b "
        "ISIN:T12 REGNUMBER:T20 SETTLECODE:T12 BID:i BIDDEPTH:i BIDDEPTHT:i NUMBIDS:i OFFER:i OFFERDEPTH:i "
        "OFFERDEPTHT:i NUMOFFERS:i HIGHBID:i LOWOFFER:i OPEN:i HIGH:i LOW:i LAST:i QTY:i CHANGE:i "
        "PREVPRICE:i CLOSEPRICE:i WAPRICE:i PREVWAPRICE:i MARKETPRICE:i NUMTRADES:i VOLTODAY:l VALTODAY:l "
        "VALUE:v TIME:t PREVDATE:t ACCRUEDINT:l YIELD:i COUPONVALUE:i NEXTCOUPON:t MATDATE:t ISSUESIZE:l"));
    t.push_back(MakeTable("CROSSBOARDS", "Cross boards", "S",
        "",
        "BOARDID:T4* BOARDNAME:T30 MARKETID:T4 LATNAME:T30 STATUS:T1"));
    t.push_back(MakeTable("CROSSRATES", "Cross Rates", "MS",
        "MARKETID:T12 BOARDID:T4",
        "SECBOARD:T4* SECCODE:T12* SHORTNAME:T10 SECNAME:T30 STATUS:T1 DECIMALS:b LOTSIZE:i MINSTEP:i "
        "BID:i OFFER:i LAST:i CHANGE:i TIME:t"));
    t.push_back(MakeTable("ISSUES", "Issues", "S",
        "",
        "SECBOARD:T4* SECCODE:T12* ISSUECODE:T12* ISSUENUMBER:T20 SHORTNAME:T10"));
    t.push_back(MakeTable("SETTLECODES", "Settlement codes", "XS",
        "",
        "SETTLECODE:T12* DESCRIPTION:T30 SETTLEDATE:i SETTLEDATE2:i"));
    t.push_back(MakeTable("NEWS", "News", "XMS",
        "OFFSET:N19",
        "NEWSNO:i* TIME:i SOURCE:T20 SUBJECT:T80 CONTENTTYPE:T1 BODY:T1000"));
    t.push_back(MakeTable("INDEXES", "Indexes", "XMS",
        "",
        "INDEXBOARD:T4* INDEXCODE:T12* SHORTNAME:T10 NAME:T30 DECIMALS:b CURRENTVALUE:i LASTVALUE:i HIGH:i "
        "LOW:i CHANGE:i VALTODAY:l CAPITALIZATION:l TIME:t"));
    t.push_back(MakeTable("CURRENCY", "Currencies", "XS",
        "",
        "CURRCODE:T4* CURRENCYNAME:T30 ASSET:T12 CROSSRATE:T12"));
    t.push_back(MakeTable("COMPLEXPRODUCTTYPES", "Complex Product Types", "S",
        "",
        "ID:i* DESCRIPTION:T60"));
    t.push_back(MakeTable("RATING", "Rating", "MS",
        "CATEGORY:N5",
        "PLAYERID:i* CLIENTID:i NICKNAME:T20 CATEGORY:i PORTFOLIO:l"));
    // No column is marked as a key. That goes with the W flag: the table is sent whole and its
    // rows are told apart by position.
    t.push_back(MakeTable("TESYSTIME", "Trading system time", "XMSW",
        "",
        "TIME:t MEMORYUSAGE:i CPUUSAGE:i CURRENTCONNECTIONS:i ACTIVECONNECTIONS:i TOTALCONNECTIONS:i"));
    t.push_back(MakeTable("CONTRACTS", "Contracts", "",
        "",
        "CONCODE:T12* CONNAME:T30 EXECTYPE:T1 CURRENCY:T4 SECTION:T12 EXCHFEE:i CLEARFEE:i BUYFEE:i SELLFEE:i"));
    t.push_back(MakeTable("VOLAT_COEFF", "Volatility coefficients", "",
        "",
        "FUTID:i* A:d B:d C:d D:d E:d S:d"));
    t.push_back(MakeTable("DELIVERY_REPORT", "Delivery Report", "",
        "",
        "GENID:i* SECCODE:T12 ACCOUNT:T12 DATE:t INITIALPOS:i EXCLUDEDPOS:i UNEXECUTEDPOS:i EXECUTIONSTATE:i "
        "ASSETCODE:T12 OBLIGRUR:l FULFILRUR:l"));
    t.push_back(MakeTable("LIQUID_SECURITIES", "Liquid Securities", "S",
        "",
        "SECBOARD:T4* SECCODE:T12* SHORTNAME:T10 SECNAME:T30 STATUS:T1 CATEGORY:i DISABLESHORTING:b "
        "SHORTINGLIMIT:i D_LONG_BROKER:i D_SHORT_BROKER:i DISCOUNTL0:f DISCOUNTH0:f"));
    t.push_back(MakeTable("ASSETS", "Assets", "S",
        "",
        "ASSET:T12* SHORTNAME:T10 NAME:T30 ASSETTYPE:T1 DECIMALS:b FACEVALUE:d ISCURR:T1 DISCOUNT_L:f "
        "DISCOUNT_H:f"));
    t.push_back(MakeTable("TARIFF_PLANS", "Tariff plans", "S",
        "",
        "TARIFFID:T12* NAME:T30 DESCRIPTION:T60"));
    // VALUE is part of the key, so one tariff can have several rows, one for each VALUE. It is a
    // plain 64-bit number here, unlike the VALUE columns of kind v elsewhere.
    t.push_back(MakeTable("TARIFFS", "Tariffs", "S",
        "",
        "TARIFFID:T12* VALUE:l* COMMISSIONRATE:i"));
    t.push_back(MakeTable("POSITIONS", "Money positions", "MSC",
        "",
        "CLIENTID:i* TAG:T4* CURRCODE:T4* TRDACCID:T12 FIRMID:T12 DESCRIPTION:T30 OPENBAL:l CURRENTPOS:l "
        "PLANNEDPOS:l ORDERBUY:l ORDERSELL:l LIMIT1:l FREE:l NETTO:l COMMISSION:l PROFIT:l"));
    t.push_back(MakeTable("CLR_POSITIONS", "Clearing positions", "MS",
        "",
        "ENTITYID:T12* SECCODE:T12* SESSIONID:i ENTITYTYPE:b INSTTYPE:b OPENBAL:f CURRENTPOS:f AMOUNTBUY:f "
        "AMOUNTSELL:f VALUEBUY:f VALUESELL:f"));
    t.push_back(MakeTable("RISK_RATES", "Risk Rates", "S",
        "",
        "SECCODE:T12* SESSIONID:i INSTTYPE:b PRICE:f RATEUP:f RATEDOWN:f TIME:t"));
    t.push_back(MakeTable("IND_RISK_RATES", "Individual risk rates", "S",
        "",
        "ID:i* SECCODE:T12 MARKETID:T4 ISIN:T12 CURRENCYID:T4 DISCOUNT_L:d DISCOUNT_H:d DISCOUNT_SYM:d "
        "TRADEDATE:t"));
    t.push_back(MakeTable("RISK_INFO", "Risk information", "MS",
        "",
        "CLIENTID:i* TRDACCID:T12 FIRMID:T12 PORTFOLIO:l PROFIT:l USDRATE:i ACTMARGIN:l INITIALMARGIN:l "
        "MINMARGIN:l PORTFOLIOSTATUS:b"));
    t.push_back(MakeTable("DEPOACCOUNTS", "Depository accounts", "S",
        "CLIENTID:N10",
        "CLIENTID:i* DEPOID:T20* TRDACCID:T12"));
    // CURENTPOS is spelled with one R here, while POSITIONS has CURRENTPOS. The caption table
    // lists both, so correcting the spelling in one place only would lose the match for whoever
    // looks the field up by name.
    t.push_back(MakeTable("FIRM_HOLDING_TOTAL", "Securities holdings", "MS",
        "SECCODE:T12",
        "TRDACCID:T12* SECCODE:T12* ISSUECODE:T12* CLIENTID:i FIRMID:T12 SECBOARD:T4 DEPOID:T20 OPENBAL:l CURENTPOS:l "
        "OUTSTANDINGBUY:l OUTSTANDINGSELL:l TODAYBUY:l TODAYSELL:l AVRPOSNPRICE:i POSITIONVALUE:l"));
    t.push_back(MakeTable("ORDERS", "Orders", "XM",
        "",
        "ORDERNO:l* ORDERTIME:t STATUS:T1 BUYSELL:T1 MKTLIMIT:T1 SPLITFLAG:T1 IMMCANCEL:T1 ACCOUNT:T12 "
        "USERID:T12 FIRMID:T12 SECBOARD:T4 SECCODE:T12 PRICE:i QUANTITY:l BALANCE:l HIDDEN:l VALUE:v "
        "BROKERREF:T20 EXTREF:T12 ENTERTYPE:T1 SETTLECODE:T12 WITHDRAWTIME:t UPDATETIME:t ISSUECODE:T12"));
    // Times are 32-bit here, while ORDERS has ORDERTIME and WITHDRAWTIME as 64-bit times. Code
    // that fills or reads rows has to go by the field's type and not by its name.
    t.push_back(MakeTable("STOPORDERS", "Stop Orders", "M",
        "",
        "ORDERNO:l* ORDERTIME:i STATUS:T1 BUYSELL:T1 MKTLIMIT:T1 SPLITFLAG:T1 IMMCANCEL:T1 ACCOUNT:T12 "
        "USERID:T12 FIRMID:T12 SECBOARD:T4 SECCODE:T12 PRICE:i ALERTPRICE:i QUANTITY:l BALANCE:l "
        "STOPTYPE:T1 ENDTIME:i WITHDRAWTIME:i BROKERREF:T20 EXTREF:T12"));
    // The trade number alone is not the key: two rows may share a TRADENO if their BUYSELL
    // differs. The parameters accordingly name both parts of the last row, where ALL_TRADES, keyed
    // by number alone, takes only LASTTRADENO.
    t.push_back(MakeTable("TRADES", "Trades", "XM",
        "LASTTRADENO:N19 LASTBUYSELL:N1",
        "TRADENO:l* BUYSELL:T1* ORDERNO:l TRADETIME:i SECBOARD:T4 SECCODE:T12 PRICE:i QUANTITY:l VALUE:v "
        "ACCOUNT:T12 USERID:T12 FIRMID:T12 BROKERREF:T20 EXTREF:T12 SETTLECODE:T12 SETTLEDATE:i COMMISSION:i "
        "ISSUECODE:T12"));
    t.push_back(MakeTable("ALL_TRADES", "All Trades", "XMS",
        "LASTTRADENO:N19",
        "TRADENO:l* TRADETIME:i SECBOARD:T4 SECCODE:T12 PRICE:i QUANTITY:l VALUE:v BUYSELL:T1 SETTLECODE:T12"));
    t.push_back(MakeTable("HISTORY", "Intraday history", "MS",
        "",
        "RECID:l* TICKER:T20 PERIOD:i TIME:t OPEN:d HIGH:d LOW:d CLOSE:d VOLUME:d"));
    t.push_back(MakeTable("HISTORY_DAILY", "Daily history", "MS",
        "",
        "RECID:l* TICKER:T20 PERIOD:i TIME:t OPEN:d HIGH:d LOW:d CLOSE:d VOLUME:d"));
    // The derivatives market's history: a stock market has none, and the
    // terminal's dictionary names no field of these tables but the revisions.
    t.push_back(MakeTable("FE_HISTORY", "Derivatives intraday history", "",
        "",
        "REVID:l* REVID2:l"));
    t.push_back(MakeTable("FE_HISTORY_DAILY", "Derivatives daily history", "",
        "",
        "REVID:l* REVID2:l"));
    t.push_back(MakeTable("BCMESSAGES", "Messages", "XMS",
        "",
        "MESSAGENO:i* MSGTIME:i URGENCY:T1 FROMUSER:T12 TOUSER:T12 FIRMIDFROM:i FIRMIDTO:i CLIENTIDFROM:i "
        "CLIENTIDTO:i REPLYTO:i MSGTEXT:T256"));
    // Has no key column, so a row cannot be addressed by its price or side, only by its place in
    // the list. The two parameters pick the security; the rows themselves do not repeat it.
    t.push_back(MakeTable("ORDERBOOK", "Order book", "XMSWC",
        "SECBOARD:T4 SECCODE:T12",
        "BUYSELL:T1 PRICE:i QUANTITY:l"));
    t.push_back(MakeTable("NEGDEALS", "Negotiated deals", "XM",
        "",
        "ORDERNO:l* ORDERTIME:t STATUS:T1 BUYSELL:T1 ACCOUNT:T12 USERID:T12 FIRMID:T12 CPFIRMID:T12 "
        "SECBOARD:T4 SECCODE:T12 PRICE:i QUANTITY:l MATCHREF:T10 SETTLECODE:T12 BROKERREF:T20 EXTREF:T12 "
        "PRICE2:i REPORATE:i REPOTERM:i REPOVALUE:v"));
    // FIRMID is a 32-bit number here but 12 characters of text in FIRMS, so the two cannot be
    // compared without conversion.
    t.push_back(MakeTable("SVR_CLIENTS", "Clients", "MSC",
        "CLIENTID:N10",
        "CLIENTID:i* LOGIN:T20 FULLNAME:T40 FIRMID:i TRDACCID:T12 BROKERREF:T20 TARIFFID:T12 CATEGORY:i "
        "DISABLED:b VIEWONLY:b CASH:l FREE:l PLANNEDPOS:l ORDERBUY:l ORDERSELL:l COMMISSION:l"));
    // VALUE and COMMISSION use different scales, the security's price units and hundredths of
    // money, so one must be rescaled before they are added or compared.
    t.push_back(MakeTable("REPORTS", "Trade reports", "M",
        "",
        "REPORTNO:l* REPORTDATE:t REPORTTIME:t REPORTTYPE:T1 REPORTKIND:T1 STATUS:T1 SECBOARD:T4 SECCODE:T12 "
        "TRDACCID:T12 FIRMID:T12 USERID:T12 CPFIRMID:T12 QUANTITY:l VALUE:v COMMISSION:m"));
    return t;
}

// The two lists are separate, yet WD_ORDER_BY_NUMBER, WD_NEGDEAL and MESSAGE_SEND stand in both
// with different layouts. A transaction must therefore be looked up by interface and name
// together.
std::vector<TransactionDescription> BuildTransactions(Iface iface)
{
    std::vector<TransactionDescription> t;
    if (iface == Iface::Exchange) {
        t.push_back(MakeTransaction("ORDER", "Order", kOrderFields));
        t.push_back(MakeTransaction("CCP_REPO_ORDER", "Central counterparty repo order", kOrderFields));
        t.push_back(MakeTransaction("NEGDEAL", "Negotiated deal", kDealFields));
        // Joined at run time because kDealFields is a pointer, and the compiler merges only
        // adjacent literals. The added part starts with a space to part it from the last shared
        // field. The temporary array lives until the full expression ends, by which time
        // MakeTransaction has copied the text.
        t.push_back(MakeTransaction("REPO_NEGDEAL", "Repo negotiated deal",
            (QByteArray(kDealFields) + " PRICE2:P9 REPORATE:P9 REPOTERM:N5 STARTDISCOUNT:P9").constData()));
        t.push_back(MakeTransaction("EXT_REPO_NEGDEAL", "Repo deal with discounts",
            (QByteArray(kDealFields) + " PRICE2:P9 REPORATE:P9 REPOTERM:N5 REFUNDRATE:N5 STARTDISCOUNT:P9 "
                                      "LOWERDISCOUNT:P9 UPPERDISCOUNT:P9 BLOCKSECURITIES:T1 REPOORDERVALUE:N16")
                .constData()));
        t.push_back(MakeTransaction("CCP_REPO_NEGDEAL", "Central counterparty repo deal",
            (QByteArray(kDealFields) + " REPORATE:P9 REPOTERM:N5 REPOORDERVALUE:N16").constData()));
        // ORDERNO has 12 digits here and 20 in the broker's version, so a parameter string laid
        // out for one interface does not fit the other.
        t.push_back(MakeTransaction("WD_ORDER_BY_NUMBER", "Withdraw an order", "ORDERNO:N12"));
        t.push_back(MakeTransaction("WD_ORDERS", "Withdraw orders",
            "BUYSELL:T1@TBuySell ACCOUNT:T12 SECBOARD:T4 SECCODE:T12"));
        t.push_back(MakeTransaction("WD_NEGDEAL", "Withdraw a negotiated deal", "ORDERNO:N12 USERID:T12 FIRMID:T12"));
        // PRICE and PRICE2 are 12 characters of text here, not the P9 of the order fields, so the
        // implied decimals of that kind do not apply.
        t.push_back(MakeTransaction("MOVE_ORDERS", "Move orders",
            "MODE:N1 ORDERNO:N12 PRICE:T12 QUANTITY:N10 EXTREF:T12 ORDERNO2:N12 PRICE2:T12 QUANTITY2:N10 "
            "EXTREF2:T12"));
        t.push_back(MakeTransaction("MESSAGE_SEND", "Send a message",
            "URGENCY:T1 FIRMIDTO:N12 USERIDTO:N12 MESSAGENO:N10 MESSAGE:T256"));
        t.push_back(MakeTransaction("INSTRUMENT_ADD", "Add an instrument", "SECBOARD:T4 SECCODE:T12 DEPOID:T20"));
        t.push_back(MakeTransaction("INSTRUMENT_DELETE", "Delete an instrument", "SECBOARD:T4 SECCODE:T12 DEPOID:T20"));
    } else {
        // The empty layout yields no input fields at all, so the transaction carries no
        // parameters.
        t.push_back(MakeTransaction("PING", "Keep-alive", ""));
        t.push_back(MakeTransaction("STOPORDER", "Stop order",
            "ACCOUNT:T12 BUYSELL:T1@TBuySell MKTLIMIT:T1@TMktLimit SPLITFLAG:T1@TSplitFlag "
            "IMMCANCEL:T1@TImmCancel SECBOARD:T4 SECCODE:T12 PRICE:P9 QUANTITY:N10 ALERTPRICE:P9 "
            "STOPTYPE:T1@TStopType BROKERREF:T20 EXTREF:T12 ENDTIME:N10 MMORDER:T1@TYesNo"));
        t.push_back(MakeTransaction("WD_STOPORDER_BY_NUMBER", "Withdraw a stop order", "ORDERNO:N20"));
        t.push_back(MakeTransaction("STOPORDER_ACTIVATE", "Activate a stop order", "ORDERNO:N20"));
        t.push_back(MakeTransaction("WD_STOPORDERS", "Withdraw stop orders",
            "BUYSELL:T1@TBuySell ACCOUNT:T12 SECBOARD:T4 SECCODE:T12"));
        t.push_back(MakeTransaction("WD_ORDER_BY_NUMBER", "Withdraw an order", "ORDERNO:N20"));
        t.push_back(MakeTransaction("WD_NEGDEAL", "Withdraw a negotiated deal", "ORDERNO:N20 USERID:T12 FIRMID:T12"));
        t.push_back(MakeTransaction("MESSAGE_SEND", "Send a message",
            "URGENCY:T1 USERIDTO:N10 FIRMIDTO:N10 MESSAGENO:N10 MESSAGE:T200"));
        t.push_back(MakeTransaction("MESSAGE_DELETE", "Delete a message", "MESSAGENO:N10"));
        t.push_back(MakeTransaction("REGISTER_PLAYER", "Register a player",
            "LOGIN:T20 PASSWORD:T32 FULLNAME:T40 NICKNAME:T20 DOCUMENT:T20 SERIES:T10 NUMBER:T20 EMAIL:T40 "
            "CATEGORY:N5"));
    }
    return t;
}

// The name is what a field's '@' part refers to. Nothing checks that link, so a renamed type must
// be renamed in the layouts too.
testkit::EnumTypeDescription EnumType(const char* name, const char* caption, int width, QStringList constants)
{
    testkit::EnumTypeDescription e;
    e.name = QString::fromLatin1(name);
    e.caption = QString::fromLatin1(caption);
    // Tells a reader where the code ends in each constant. With width 1, "B Buy" splits into code
    // "B", one separator and the text "Buy". It should agree with the size of the fields using the
    // type, which are all T1.
    e.width = width;
    e.constants = std::move(constants);
    return e;
}

// Value lists: the code in the type's width, one separator, the text. The
// immediate-cancel values stand in the order of the terminal's order
// settings ("Add To Queue", "Execute Now", "Withdraw Rest"), which name them
// by position; a market order never rests whatever it carries.
std::vector<testkit::EnumTypeDescription> EnumTypes()
{
    // Some codes are a blank: "  Put in queue" is a space as the code, then the separator, then
    // the text. Trimming these strings would turn the P of "Put" into the code. A code means
    // something only within its type, as S is "Sell" in one list and "By order price" in another.
    return {
        EnumType("TBuySell", "Side", 1, {QStringLiteral("B Buy"), QStringLiteral("S Sell")}),
        EnumType("TMktLimit", "Order kind", 1, {QStringLiteral("M Market"), QStringLiteral("L Limited")}),
        EnumType("TSplitFlag", "Price split", 1, {QStringLiteral("S By order price"), QStringLiteral("O At one price")}),
        EnumType("TImmCancel", "Immediate or cancel", 1,
                 {QStringLiteral("  Put in queue"), QStringLiteral("N Fill or kill"),
                  QStringLiteral("W Cancel the balance")}),
        EnumType("TEntryType", "Price or yield", 1, {QStringLiteral("P By price"), QStringLiteral("Y By yield")}),
        EnumType("TStopType", "Stop type", 1,
                 {QStringLiteral("  Stop"), QStringLiteral("L Stop loss"), QStringLiteral("P Take profit")}),
        EnumType("TYesNo", "Yes or no", 1, {QStringLiteral("M Yes"), QStringLiteral("  No")}),
    };
}

} // namespace

// Built on the first call and constant from then on, so its elements never move and pointers to
// them can be kept.
const std::vector<CatalogTable>& CatalogTables()
{
    static const std::vector<CatalogTable> tables = BuildTables();
    return tables;
}

// Looks up by exact name, with regard to case, and returns null for an unknown one, so callers
// have to test the result. The pointer belongs to the catalog and must not be deleted.
const CatalogTable* FindCatalogTable(const QString& name)
{
    // The map stores addresses of elements in the static vector, which is why the loop must take
    // each table by reference: the address of a loop copy would dangle. Calling CatalogTables here
    // also makes sure the tables exist first and outlive the map.
    static const QHash<QString, const CatalogTable*> byName = [] {
        QHash<QString, const CatalogTable*> map;
        for (const CatalogTable& t : CatalogTables())
            map.insert(t.description.name, &t);
        return map;
    }();
    return byName.value(name, nullptr);
}

// The first call builds both lists, whichever interface was asked for. The caller gets a reference
// to a shared constant list.
const std::vector<TransactionDescription>& CatalogTransactions(Iface iface)
{
    static const std::vector<TransactionDescription> exchange = BuildTransactions(Iface::Exchange);
    static const std::vector<TransactionDescription> broker = BuildTransactions(Iface::Broker);
    return iface == Iface::Exchange ? exchange : broker;
}

// Puts together a self-contained copy, so the caller may change the result without touching the
// catalog. Each call copies everything again, which makes it better suited to setup than to
// repeated lookups.
testkit::IfaceDescription DescribeIface(Iface iface)
{
    testkit::IfaceDescription d;
    d.name = iface == Iface::Exchange ? QStringLiteral("MICEX") : QStringLiteral("CLIENT");
    d.caption = iface == Iface::Exchange ? QStringLiteral("Exchange") : QStringLiteral("Broker server");
    // Both interfaces get the full set of value lists, even TStopType, which only the broker's
    // STOPORDER refers to.
    d.enumTypes = EnumTypes();
    // The broker gets every table, the exchange only those flagged X. Skipping closes the gaps, so
    // a position is valid for one interface only: TRDACC is at index 2 for the broker, after the
    // two update tables, but at index 0 for the exchange.
    for (const CatalogTable& t : CatalogTables())
        if (iface == Iface::Broker || t.exchange)
            d.tables.push_back(t.description);
    // Fields in these transactions name their enum types by text, so the lists set above and the
    // transactions have to be used together.
    d.transactions = CatalogTransactions(iface);
    return d;
}

// Kept by hand and not derived from the catalog, so a new table has to be added here as well if it
// belongs. The 40 names follow the catalog's order and leave out its last four tables: ORDERBOOK,
// NEGDEALS, SVR_CLIENTS and REPORTS.
QStringList StandardTableNames()
{
    return {QStringLiteral("UPDATE_INFO"), QStringLiteral("UPDATE_DATA"), QStringLiteral("TRDACC"),
            QStringLiteral("FIRMS"), QStringLiteral("MARKETS"), QStringLiteral("BOARDS"),
            QStringLiteral("SECURITIES"), QStringLiteral("CROSSBOARDS"), QStringLiteral("CROSSRATES"),
            QStringLiteral("ISSUES"), QStringLiteral("SETTLECODES"), QStringLiteral("NEWS"),
            QStringLiteral("INDEXES"), QStringLiteral("CURRENCY"), QStringLiteral("COMPLEXPRODUCTTYPES"),
            QStringLiteral("RATING"), QStringLiteral("TESYSTIME"), QStringLiteral("CONTRACTS"),
            QStringLiteral("VOLAT_COEFF"), QStringLiteral("DELIVERY_REPORT"), QStringLiteral("LIQUID_SECURITIES"),
            QStringLiteral("ASSETS"), QStringLiteral("TARIFF_PLANS"), QStringLiteral("TARIFFS"),
            QStringLiteral("POSITIONS"), QStringLiteral("CLR_POSITIONS"), QStringLiteral("RISK_RATES"),
            QStringLiteral("IND_RISK_RATES"), QStringLiteral("RISK_INFO"), QStringLiteral("DEPOACCOUNTS"),
            QStringLiteral("FIRM_HOLDING_TOTAL"), QStringLiteral("ORDERS"), QStringLiteral("STOPORDERS"),
            QStringLiteral("TRADES"), QStringLiteral("ALL_TRADES"), QStringLiteral("HISTORY"),
            QStringLiteral("HISTORY_DAILY"), QStringLiteral("FE_HISTORY"), QStringLiteral("FE_HISTORY_DAILY"),
            QStringLiteral("BCMESSAGES")};
}

} // namespace gateway
