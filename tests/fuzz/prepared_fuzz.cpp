// Prepared-order files as the prepared-order window loads them: code page
// 1251 lines of TAB-separated columns in any order, with prices, quantities
// and end times, in a time zone three hours east of UTC.
//
// Input: a byte of the decimals of the slot's securities (0 to 9), a chunk
// read as one end-time text on its own, then the file's bytes. Beyond the
// sanitizers: a time the reader gives is never negative, a time text reads
// the same with its left-out seconds written out, and what a load reads,
// written back with the window's writer, loads again as the same orders.
#include "support/FuzzInput.h"
#include "support/Scratch.h"

#include "core/Cp1251.h"
#include "orders/PreparedOrderFile.h"
#include "platform/Exceptions.h"
#include "tables/rows/Security.h"

#include <memory>

namespace {

// The slot's securities: a few boards, each code with the same decimals.
class Securities {
public:
    explicit Securities(int decimals)
    {
        for (const char* board : {"TQBR", "SPBFUT", "EQOB"}) {
            auto security = std::make_unique<CLSecurity>();
            security->SECBOARD = QString::fromLatin1(board);
            security->SECCODE = QStringLiteral("SBER");
            security->SHORTNAME = QStringLiteral("Sber_bank");
            security->DECIMALS = decimals;
            m_rows.push_back(std::move(security));
        }
    }
    const CLSecurity* Find(const QString& board, const QString&) const
    {
        for (const auto& row : m_rows)
            if (row->SECBOARD == board)
                return row.get();
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<CLSecurity>> m_rows;
};

// What survives a file: a TAB or a line break inside a text is written as a
// blank.
QString Written(QString text)
{
    for (QChar& c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return text;
}

void SameOrder(const CPreparedOrder& a, const CPreparedOrder& b)
{
    FUZZ_CHECK(Written(a.OrderClass) == b.OrderClass && Written(a.BROKERREF) == b.BROKERREF
               && Written(a.EXTREF) == b.EXTREF);
    for (const auto member : {&CLOrder::ACCOUNT, &CLOrder::BUYSELL, &CLOrder::MKTLIMIT, &CLOrder::SPLITFLAG,
                              &CLOrder::IMMCANCEL, &CLOrder::MATCHREF, &CLOrder::CPFIRMID, &CLOrder::SETTLECODE,
                              &CLOrder::SECBOARD, &CLOrder::SECCODE})
        FUZZ_CHECK(Written(a.*member) == b.*member);
    FUZZ_CHECK(Written(a.STOPTYPE()) == b.STOPTYPE());
    FUZZ_CHECK(a.PRICE == b.PRICE && a.ALERTPRICE() == b.ALERTPRICE());
    FUZZ_CHECK(a.QUANTITY == b.QUANTITY && a.BALANCE == b.BALANCE);
    FUZZ_CHECK(a.ENDTIME() == b.ENDTIME() && a.ORDERENDTIME == b.ORDERENDTIME);
    FUZZ_CHECK(a.ShortName == b.ShortName && a.Status == b.Status);
}

// A left-out part of the time of day is 0: "10:30" is "10:30:0".
void TimeText(const QString& text)
{
    TimeValue t = 0;
    bool refused = false;
    try {
        t = ParseOrderTime(text);
    } catch (const CInvalidArgException&) {
        refused = true;
    }
    FUZZ_CHECK(t >= 0);
    const qsizetype dot1 = text.indexOf(u'.');
    const qsizetype dot2 = dot1 < 0 ? -1 : text.indexOf(u'.', dot1 + 1);
    const qsizetype blank = dot2 < 0 ? -1 : text.indexOf(u' ', dot2 + 1);
    if (blank < 0 || text.mid(blank).count(u':') != 1)
        return;
    try {
        FUZZ_CHECK(ParseOrderTime(text + QStringLiteral(":0")) == t && !refused);
    } catch (const CInvalidArgException&) {
        FUZZ_CHECK(refused);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PinTimeZoneEastOfUtc();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const Securities securities(in.Choice(10));
    const QByteArray time = in.Chunk();
    TimeText(Cp1251BytesToString(time.constData(), time.size()));

    const QByteArray file = in.Rest();
    const SecurityLookup lookup = [&securities](const QString& board, const QString& code) {
        return securities.Find(board, code);
    };
    const PreparedLoadResult loaded = ParsePreparedOrders(file, lookup);
    FUZZ_CHECK(!loaded.statusText.isEmpty());
    FUZZ_CHECK(qsizetype(loaded.orders.size()) <= file.count("\r\n"));
    FUZZ_CHECK(loaded.failed == !loaded.error.isEmpty());
    std::vector<const CPreparedOrder*> items;
    for (const auto& order : loaded.orders) {
        FUZZ_CHECK(order->ENDTIME() >= 0 && order->ORDERENDTIME >= 0);
        items.push_back(order.get());
    }

    const PreparedLoadResult again = ParsePreparedOrders(FormatPreparedOrders(items), lookup);
    FUZZ_CHECK(!again.failed && !again.stopped);
    FUZZ_CHECK(again.orders.size() == loaded.orders.size());
    for (size_t i = 0; i < again.orders.size(); ++i)
        SameOrder(*loaded.orders[i], *again.orders[i]);
    return 0;
}
