// Prepared-order files: the exact bytes written, reading back what was
// written, columns in any order, the lines that are read, numbers and dates
// as typed, and what ends a load.
#include "orders/PreparedOrderFile.h"
#include "platform/Exceptions.h"
#include "support/OrderFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace orderfixture;

namespace {

// Checks the path from orders to bytes and back: FormatPreparedOrders writes a header and one
// tab-separated line per order, and ParsePreparedOrders rebuilds the orders from such bytes. The
// fixture supplies the securities the parser needs, since price decimals and short names come from
// them and a row without a known security yields no order. Price and time parsing are also tested
// alone, because their rounding and range rules decide whether a load goes on or ends. The
// remaining tests cover the disk functions built on the same format, and the cell texts and
// colours of the on-screen list.
class PreparedFileTest : public testing::Test {
protected:
    // Two securities with 2 decimals and one with 4 make a wrong scale visible. SU26 has no short
    // name on purpose, to show the bracketed code the loader puts in its place.
    PreparedFileTest()
    {
        Add(QStringLiteral("TQBR"), QStringLiteral("SBER"), 2, QString::fromUtf8("Сбер"));
        Add(QStringLiteral("TQBR"), QStringLiteral("GAZP"), 2, QStringLiteral("GAZPROM"));
        Add(QStringLiteral("TQOB"), QStringLiteral("SU26"), 4, QString());
        lookup = [this](const QString& board, const QString& code) -> const CLSecurity* {
            // The key joins board and code with a bar, exactly as Add builds it; change both
            // together. The pointer returned leads into the map, whose elements stay in place when
            // others are added.
            const auto it = securities.find((board + QLatin1Char('|') + code).toStdString());
            return it == securities.end() ? nullptr : &it->second;
        };
    }

    void Add(const QString& board, const QString& code, int decimals, const QString& name)
    {
        CLSecurity s = MakeSecurity(board, code, decimals);
        s.SHORTNAME = name;
        // emplace keeps the first entry, so adding the same board and code twice does not replace
        // the security.
        securities.emplace((board + QLatin1Char('|') + code).toStdString(), s);
    }

    PreparedLoadResult Parse(const char* text, IProgressSink* progress = nullptr, IBatchPacer* pacer = nullptr)
    {
        return ParsePreparedOrders(QByteArray(text), lookup, progress, pacer);
    }

    // In a POSIX zone string the sign is reversed: MSK-3 is three hours east of UTC. The epoch
    // values expected in these tests depend on it.
    PinnedEnvironment env{"MSK-3"};
    std::map<std::string, CLSecurity> securities;
    SecurityLookup lookup;
};

// The order of names here is the order of the columns on disk, and each line must end in CR LF.
const char kHeader[] =
    "TYPE\tACCOUNT\tBUYSELL\tMKTLIMIT\tSPLITFLAG\tIMMCANCEL\tSECBOARD\tSECCODE\tSHORTNAME\tPRICE\tQUANTITY\t"
    "BROKERREF\tMATCHREF\tEXTREF\tCPFIRMID\tSETTLECODE\tORDERENDTIME\tALERTPRICE\tSTOPTYPE\tENDTIME\tSTATUS\tRESULT\r\n";

// Two orders that between them fill different columns: a stop order with times and an alert price,
// and a negotiated deal with references, firm and settlement code. The expected bytes in the
// round-trip test are written out by hand from these values, so a change here needs one there.
std::vector<std::unique_ptr<CPreparedOrder>> SampleItems()
{
    std::vector<std::unique_ptr<CPreparedOrder>> items;
    auto stop = std::make_unique<CPreparedOrder>();
    stop->OrderClass = QStringLiteral("S");
    stop->ACCOUNT = QStringLiteral("L01-00000F00");
    stop->BUYSELL = QStringLiteral("B");
    stop->MKTLIMIT = QStringLiteral("L");
    stop->SPLITFLAG = QStringLiteral("S");
    // A single space is a value of its own here: it must reach the file as a space and not be
    // trimmed to an empty field.
    stop->IMMCANCEL = QStringLiteral(" ");
    stop->SECBOARD = QStringLiteral("TQBR");
    stop->SECCODE = QStringLiteral("SBER");
    stop->ShortName = QString::fromUtf8("Сбер");
    stop->PriceDecimals = 2;
    // Prices are integers scaled by PriceDecimals: 1250 with 2 decimals is written as 12.50.
    stop->PRICE = 1250;
    stop->QUANTITY = 10;
    stop->BALANCE = 10;
    stop->BROKERREF = QStringLiteral("C1/x");
    stop->Terms().ALERTPRICE = 1200;
    stop->Terms().STOPTYPE = QStringLiteral("L");
    stop->Terms().ENDTIME = 1267774215;       // 05.03.10 10:30:15 at +3
    stop->ORDERENDTIME = 1267772400;  // 05.03.10 10:00:00
    stop->ENTERTYPE = QStringLiteral("P");
    stop->Status = QStringLiteral("M");
    // Tab, CR and LF would break the line structure, so each is written as one space; CR LF
    // therefore leaves two spaces before "really".
    stop->Result = QStringLiteral("Accepted\tat once\r\nreally");
    items.push_back(std::move(stop));

    auto deal = std::make_unique<CPreparedOrder>();
    deal->OrderClass = QStringLiteral("A");
    deal->ACCOUNT = QStringLiteral("L01-00000F00");
    deal->BUYSELL = QStringLiteral("S");
    deal->SECBOARD = QStringLiteral("TQOB");
    deal->SECCODE = QStringLiteral("SU26");
    deal->PriceDecimals = 4;
    // A negative price with 4 decimals: -995000 becomes -99.5000.
    deal->PRICE = -995000;
    deal->QUANTITY = 3;
    deal->BALANCE = 3;
    deal->MATCHREF = QStringLiteral("M1");
    deal->EXTREF = QStringLiteral("X1");
    deal->CPFIRMID = QStringLiteral("MC0002");
    deal->SETTLECODE = QStringLiteral("B0");
    deal->ENTERTYPE = QStringLiteral("P");
    deal->Status = QStringLiteral("E");
    items.push_back(std::move(deal));
    return items;
}

// Borrowed pointers only: the items must outlive the result.
std::vector<const CPreparedOrder*> View(const std::vector<std::unique_ptr<CPreparedOrder>>& items)
{
    std::vector<const CPreparedOrder*> out;
    for (const auto& item : items)
        out.push_back(item.get());
    return out;
}

TEST_F(PreparedFileTest, SavedFileIsExactAndReadsBackIntoEqualItems)
{
    const auto items = SampleItems();
    const QByteArray bytes = FormatPreparedOrders(View(items));
    // Text goes out one byte per letter in Windows-1251, so the Cyrillic short name takes four
    // bytes. Date and time are separated by two spaces. The deal has no alert price or times,
    // which gives 0.0000 in the price column but empty time columns.
    const QByteArray expected =
        QByteArray(kHeader)
        + "S\tL01-00000F00\tB\tL\tS\t \tTQBR\tSBER\t\xD1\xE1\xE5\xF0\t12.50\t10\tC1/x\t\t\t\t\t05.03.10  10:00:00\t12.00\t"
          "L\t05.03.10  10:30:15\tM\tAccepted at once  really\r\n"
        + "A\tL01-00000F00\tS\t\t\t\tTQOB\tSU26\t\t-99.5000\t3\t\tM1\tX1\tMC0002\tB0\t\t0.0000\t\t\tE\t\r\n";
    EXPECT_EQ(bytes, expected);

    const PreparedLoadResult r = ParsePreparedOrders(bytes, lookup);
    ASSERT_EQ(r.orders.size(), 2u);
    EXPECT_EQ(r.statusText, QStringLiteral("Orders loaded: 2."));
    for (size_t i = 0; i < items.size(); ++i) {
        const CPreparedOrder& a = *items[i];
        const CPreparedOrder& b = *r.orders[i];
        for (int c = 0; c < kPreparedColumnCount; ++c) {
            // These three are not taken from the file: the loader resets the status and result and
            // asks the security for the short name.
            if (c == kColStatus || c == kColResult || c == kColShortName)
                continue;
            EXPECT_EQ(PreparedColumnText(a, c, PreparedTextUse::File), PreparedColumnText(b, c, PreparedTextUse::File))
                << "item " << i << " column " << DefaultPreparedColumns()[c].name;
        }
        // An order saved as "M" or "E" comes back ready to send, with its old result dropped.
        EXPECT_EQ(b.Status, QStringLiteral("O"));
        EXPECT_EQ(b.Result, QString());
        // ENTERTYPE, BALANCE and PriceDecimals have no column. The loader sets the first to "P",
        // copies the second from the quantity and takes the third from the security.
        EXPECT_EQ(b.ENTERTYPE, QStringLiteral("P"));
        EXPECT_EQ(b.BALANCE, b.QUANTITY);
        EXPECT_EQ(b.PriceDecimals, a.PriceDecimals);
        EXPECT_EQ(b.ENDTIME(), a.ENDTIME());
    }
    EXPECT_EQ(r.orders[0]->ShortName, QString::fromUtf8("Сбер"));
    EXPECT_EQ(r.orders[1]->ShortName, QStringLiteral("[SU26]"));  // taken afresh from the security
}

TEST_F(PreparedFileTest, ColumnsInAnyOrderAndSubset)
{
    // Names are matched exactly, with case and spaces, and unknown columns are ignored. The value
    // under the second SECCODE would find another known security, SBER, so the test can tell which
    // column won.
    const PreparedLoadResult r = Parse(
        "QUANTITY\tprice\tSECCODE\tPRICE \tSECBOARD\tUNKNOWN\tSECCODE\tALERTPRICE\r\n"
        "7\t99\tGAZP\t98\tTQBR\tzzz\tSBER\t1.5\r\n");
    ASSERT_EQ(r.orders.size(), 1u);
    const CPreparedOrder& o = *r.orders[0];
    EXPECT_EQ(o.SECCODE, QStringLiteral("GAZP"));  // the first of two columns of one name
    EXPECT_EQ(o.QUANTITY, 7);
    EXPECT_EQ(o.PRICE, 0);  // "price" and "PRICE " are no PRICE column
    // The alert price is scaled like the price, by the security's decimals: 1.5 with 2 decimals is
    // 150.
    EXPECT_EQ(o.ALERTPRICE(), 150);
    EXPECT_EQ(o.ENDTIME(), 0);
    EXPECT_EQ(o.OrderClass, QString());
}

TEST_F(PreparedFileTest, OnlyLinesEndedByCrLfOfKnownSecuritiesAreRead)
{
    // Six lines appear to follow the header, but two orders result: the blank line and the unknown
    // code are passed over, the line with a bare LF swallows the next one, and the last has no
    // line end and is dropped.
    const PreparedLoadResult r = Parse(
        "SECBOARD\tSECCODE\tQUANTITY\r\n"
        "TQBR\tSBER\t1\r\n"
        "\r\n"
        "TQBR\tNONE\t2\r\n"
        "TQBR\tSBER\t3\n"
        "TQBR\tGAZP\t4\r\n"
        "TQBR\tSBER\t5");
    ASSERT_EQ(r.orders.size(), 2u);
    EXPECT_EQ(r.orders[0]->QUANTITY, 1);
    // An LF alone ends no line: the rest joins the fields of the line.
    EXPECT_EQ(r.orders[1]->SECCODE, QStringLiteral("SBER"));
    // The quantity cell here is "3", a line feed and "TQBR"; number reading stops after the 3.
    // GAZP and 4 fall beyond the three header columns.
    EXPECT_EQ(r.orders[1]->QUANTITY, 3);
    EXPECT_FALSE(r.failed);

    // Without CR LF even the header is not a complete line, so there is nothing to load.
    EXPECT_TRUE(Parse("SECBOARD\tSECCODE").orders.empty());
    EXPECT_EQ(Parse("").statusText, QStringLiteral("Orders loaded: 0."));
}

TEST_F(PreparedFileTest, NumbersAsTyped)
{
    // A comma works as the decimal point, leading spaces are passed over, and a number ends at the
    // first character that does not fit. Text with no number at all gives 0 and does not end the
    // load.
    const PreparedLoadResult r = Parse(
        "SECBOARD\tSECCODE\tPRICE\tQUANTITY\tBROKERREF\r\n"
        "TQBR\tSBER\t12,5\t 15abc\t0123456789012345678901234567890123456789\r\n"
        "TQBR\tSBER\t12.5\t-3\t\r\n"
        "TQBR\tSBER\t12.345\tx\t\r\n"
        "TQBR\tSBER\t12.3449\t\t\r\n"
        "TQOB\tSU26\t99.99995\t\t\r\n");
    ASSERT_EQ(r.orders.size(), 5u);
    EXPECT_EQ(r.orders[0]->PRICE, 1250);
    EXPECT_EQ(r.orders[1]->PRICE, 1250);
    EXPECT_EQ(r.orders[2]->PRICE, 1235);  // half up, as written
    EXPECT_EQ(r.orders[3]->PRICE, 1234);
    // Rounding happens at the security's own scale: 99.99995 with 4 decimals is 999999.5 units,
    // which goes up to 1000000.
    EXPECT_EQ(r.orders[4]->PRICE, 1000000);
    EXPECT_EQ(r.orders[0]->QUANTITY, 15);
    EXPECT_EQ(r.orders[1]->QUANTITY, -3);
    EXPECT_EQ(r.orders[2]->QUANTITY, 0);
    EXPECT_EQ(r.orders[0]->BROKERREF, QStringLiteral("01234567890123456789012345678901"));  // cut to 32
}

TEST(PreparedPrice, ScaledAndRoundedOrRefused)
{
    EXPECT_EQ(ParsePreparedPrice(QStringLiteral("0.005"), 2), 1);
    EXPECT_EQ(ParsePreparedPrice(QStringLiteral("0.004"), 2), 0);
    // Halves round away from zero and by the decimal digits as typed. The nearest double to 1.005
    // lies slightly below it, so multiplying by 100 and rounding would give -100 instead.
    EXPECT_EQ(ParsePreparedPrice(QStringLiteral("-1.005"), 2), -101);
    EXPECT_EQ(ParsePreparedPrice(QStringLiteral("1.5e2"), 0), 150);
    EXPECT_EQ(ParsePreparedPrice(QStringLiteral("  7x9"), 1), 70);
    EXPECT_EQ(ParsePreparedPrice(QStringLiteral("abc"), 2), 0);
    // The largest 32-bit signed value still passes; one unit more gives no value at all. That
    // differs from "abc", which gives a value of 0.
    EXPECT_EQ(ParsePreparedPrice(QStringLiteral("21474836.47"), 2), 2147483647);
    EXPECT_FALSE(ParsePreparedPrice(QStringLiteral("21474836.48"), 2));
    EXPECT_FALSE(ParsePreparedPrice(QStringLiteral("1e300"), 2));
}

TEST(PreparedTime, DatesAndTimes)
{
    PinnedEnvironment env{"MSK-3"};
    struct Case {
        const char* text;
        TimeValue expected;
    };
    // Two-digit years from 70 mean the 1900s and those up to 37 the 2000s; years outside 1970 to
    // 2037 give 0, as does a date without a year. The sums are in local time: 02.01.70 is 86400
    // seconds less the three hours of the zone, 75600.
    const Case cases[] = {
        {"05.03.10 10:30", 1267774200},     // one colon: hours and minutes
        {"05.03.10 10:", 1267772400},
        {"05.03.10  10:30:15", 1267774215},
        {"05.03.10", 1267736400},           // midnight
        {"5.3.2010 10", 1267736400},        // no colon: midnight
        {"31.02.10", 1267736400 - 2 * 86400},  // rolls into 3 March
        {"01.01.37", 2114370000},
        {"02.01.70", 75600},
        {"01.01.70 03:00:01", 1},
        {"01.01.70 00:00:01", 0},           // before the epoch three hours east of UTC
        {"01.01.70 02:59:59", 0},           // one second before it, not a failed conversion
        {"01.01.1970", 0},
        {"01.01.38", 0},
        {"01.01.69", 0},
        {"01.01.1969", 0},
        {"01.01.2038", 0},
        {"05.03", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseOrderTime(QString::fromLatin1(c.text)), c.expected) << c.text;
    // Each part is checked against its own range, not against the calendar: day 32 or 0, month 13,
    // hour 24 and minute 60 throw, while 31.02 above passes and rolls over.
    for (const char* bad : {"32.01.10", "01.13.10", "00.01.10", "01.01.10 24:00", "01.01.10 10:60:00"})
        EXPECT_THROW(ParseOrderTime(QString::fromLatin1(bad)), CInvalidArgException) << bad;
}

TEST_F(PreparedFileTest, AnImpossibleDateEndsTheLoadKeepingTheOrdersBefore)
{
    // The third order holds day 32. The exception from the time parser does not leave the load; it
    // becomes the failed flag and an error naming the column, and the valid fourth order is never
    // read.
    const PreparedLoadResult r = Parse(
        "SECBOARD\tSECCODE\tENDTIME\tPRICE\r\n"
        "TQBR\tSBER\t05.03.10\t1\r\n"
        "TQBR\tGAZP\t\t2\r\n"
        "TQBR\tSBER\t32.03.10\t3\r\n"
        "TQBR\tSBER\t\t4\r\n");
    EXPECT_EQ(r.orders.size(), 2u);
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.error.contains(QLatin1String("ENDTIME")));
    // The status text looks the same as after a full load, so a caller must check failed to notice
    // the break.
    EXPECT_EQ(r.statusText, QStringLiteral("Orders loaded: 2."));

    // With 2 decimals this price does not fit 32 bits. Such a price ends the load, unlike text
    // that is no number, which counts as 0.
    const PreparedLoadResult price = Parse(
        "SECBOARD\tSECCODE\tPRICE\r\n"
        "TQBR\tSBER\t99999999999\r\n");
    EXPECT_TRUE(price.orders.empty());
    EXPECT_TRUE(price.failed);
}

class RecordingProgress : public IProgressSink {
public:
    void SetStatusText(const QString& text) override { statuses.append(text); }
    void SetRange(int upper) override { range = upper; }
    void Step() override { ++steps; }
    QStringList statuses;
    // Starts at -1 so that a range never set differs from a range of 0.
    int range = -1;
    int steps = 0;
};

TEST_F(PreparedFileTest, ProgressAndStopByTheUser)
{
    const char* file =
        "SECBOARD\tSECCODE\r\n"
        "TQBR\tSBER\r\n"
        "TQBR\tNONE\r\n"
        "TQBR\tGAZP\r\n";
    RecordingProgress progress;
    PreparedLoadResult r = Parse(file, &progress);
    // The range counts the header and all three rows, but the row with the unknown code makes no
    // step, so the count of steps ends below the range.
    EXPECT_EQ(progress.range, 4);
    EXPECT_EQ(progress.steps, 3);  // the header and the two orders read
    EXPECT_TRUE(progress.statuses.contains(QStringLiteral("Analyzing header...")));
    EXPECT_TRUE(progress.statuses.contains(QStringLiteral("Loading 1 of 3... (Press Escape to stop)")));
    EXPECT_EQ(progress.statuses.back(), QStringLiteral("Orders loaded: 2."));

    RecordingPacer pacer;
    // The stop takes effect after the first order is read; that order is kept, and the stop shows
    // in the flag, not in the text.
    pacer.stopAtCall = 1;
    r = Parse(file, nullptr, &pacer);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.orders.size(), 1u);
    EXPECT_EQ(r.statusText, QStringLiteral("Orders loaded: 1."));
}

TEST_F(PreparedFileTest, FilesOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("orders.txt"));
    {
        // The inner block closes the file, and so flushes it, before the save opens the same path.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));  // a longer file is replaced whole
    }
    const auto items = SampleItems();
    ASSERT_TRUE(SavePreparedOrdersFile(path, View(items)));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Any remains of the longer old content would show up here after the new bytes.
    EXPECT_EQ(saved.readAll(), FormatPreparedOrders(View(items)));

    PreparedLoadResult r;
    ASSERT_TRUE(LoadPreparedOrdersFile(path, lookup, r));
    EXPECT_EQ(r.orders.size(), 2u);
    // A file that cannot be opened is reported by the return value, apart from the failed flag,
    // which is about the content.
    EXPECT_FALSE(LoadPreparedOrdersFile(dir.filePath(QStringLiteral("missing.txt")), lookup, r));
    QString error;
    // Missing folders are not created; the save fails and fills the error text, a parameter that
    // callers may leave out.
    EXPECT_FALSE(SavePreparedOrdersFile(dir.filePath(QStringLiteral("no/such/folder/x.txt")), View(items), &error));
    EXPECT_FALSE(error.isEmpty());

    QString folder, name;
    // Only the last extension is cut, so day1.orders keeps its inner dot. A path without a slash
    // gives an empty folder.
    SplitChosenPath(QStringLiteral("/home/u/prep/day1.orders.txt"), folder, name);
    EXPECT_EQ(folder, QStringLiteral("/home/u/prep"));
    EXPECT_EQ(name, QStringLiteral("day1.orders"));
    SplitChosenPath(QStringLiteral("plain"), folder, name);
    EXPECT_EQ(folder, QString());
    EXPECT_EQ(name, QStringLiteral("plain"));
}

TEST(PreparedList, CellTextsAndColours)
{
    PinnedEnvironment env;
    CPreparedOrder o;
    o.PriceDecimals = 2;
    o.PRICE = 123456789;
    o.QUANTITY = 12000;
    // List texts group thousands for reading. The same empty alert price is blank in the list but
    // 0.00 in the file.
    EXPECT_EQ(PreparedColumnText(o, kColPrice, PreparedTextUse::List), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(PreparedColumnText(o, kColQuantity, PreparedTextUse::List), QStringLiteral("12,000"));
    EXPECT_EQ(PreparedColumnText(o, kColAlertPrice, PreparedTextUse::List), QString());
    EXPECT_EQ(PreparedColumnText(o, kColAlertPrice, PreparedTextUse::File), QStringLiteral("0.00"));
    EXPECT_EQ(PreparedColumnText(o, kColEndTime, PreparedTextUse::List), QString());
    EXPECT_EQ(PreparedColumnHeading(kColCpFirmId), QStringLiteral("Conf. Firm ID"));
    EXPECT_EQ(PreparedColumnTooltip(kColCpFirmId), QStringLiteral("Confirmator Firm ID"));
    EXPECT_EQ(FindPreparedColumn(QStringLiteral("RESULT")), kColResult);
    // Lookup is by exact case, and -1 means no such column; the loader's treatment of "price"
    // follows the same rule.
    EXPECT_EQ(FindPreparedColumn(QStringLiteral("result")), -1);
    EXPECT_EQ(PreparedRowTextColor(QStringLiteral("M")), 0x808080u);
    EXPECT_EQ(PreparedRowTextColor(QStringLiteral("E")), 0x0000FFu);
    // A row without a status gets no colour of its own, which differs from being given black.
    EXPECT_FALSE(PreparedRowTextColor(QString()));
}

TEST(PreparedList, TheColumnTableHoldsItsTwentyTwoColumns)
{
    const LSTCOL* columns = DefaultPreparedColumns();
    EXPECT_STREQ(columns[0].name, "TYPE");
    EXPECT_STREQ(columns[kPreparedColumnCount - 1].name, "RESULT");
    EXPECT_EQ(kPreparedColumnCount, 22);
    // A column added to the table without a heading fails here, with its name in the message.
    for (int c = 0; c < kPreparedColumnCount; ++c)
        EXPECT_FALSE(PreparedColumnHeading(c).isEmpty()) << columns[c].name;
}

} // namespace
