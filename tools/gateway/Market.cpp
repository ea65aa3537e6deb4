/*
 * Runs a simulated exchange in memory and turns its state into table rows that a client can open
 * and then follow. Impl holds two layers: the live state (securities, books, orders, stops, deals,
 * accounts) and byte records per table, written from that state by the Put methods. Steps and
 * transactions change the state first and write the rows after it. Put stamps a changed row with
 * the next number of one market-wide version counter. OpenTable hands out the wanted rows with the
 * version reached, and Changes sends what was stamped after it. The public methods lock around
 * Impl, whose own methods take no lock.
 */
#include "tools/gateway/Market.h"

#include "core/Cp1251.h"
#include "core/iface/MicexIface.h"
#include "tools/gateway/Catalog.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <set>

namespace gateway {

// A reflected CRC-32 worked out bit by bit. The register starts at all ones and is returned as it
// stands, without the final complement of the common zip form. Empty input therefore gives
// 0xFFFFFFFF, which OfferUpdate stores as -1 after its cast to a signed value. Whoever checks a
// block must leave out the complement too, or no block matches.
uint32_t UpdateBlockCrc(const QByteArray& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= uint8_t(c);
        // For each of the eight bits, 0u - (crc & 1u) is all ones when the lowest bit is set and
        // zero when it is not, so the polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

namespace {

using testkit::TransactionDescription;

// ---------------------------------------------------------------------------
// Rows in record form: each row is the bytes of all output fields in
// description order, exactly as a block carries a whole row.

struct Slot {
    // The size is the width the description gives the field. For binary fields the storing code
    // takes the smaller of this and the width of the type, so a store stays inside the field.
    int offset = 0;
    int size = 0;
    int type = 0;
};

// These types hold a number as characters. Rec right-aligns them and pads with blanks, while the
// text types are left-aligned and padded with zero bytes, so the two groups must not overlap.
bool IsDigitsType(int type)
{
    return type == 1 || type == 2 || type == 3;
}

// Everything below 16 that is not a digit type counts as text, and so does type 26. Type 0, the
// default of a Slot, is text too.
bool IsTextType(int type)
{
    return (type < 16 && !IsDigitsType(type)) || type == 26;
}

// Gives the stored width of the binary types only. A text or digit type would fall into the
// default of 8, so callers test for those types first.
int BinaryWidth(int type)
{
    switch (type) {
    case 16: case 17: return 1;
    case 27: return 2;
    case 18: case 20: case 22: case 24: case 25: case 28: return 4;
    default: return 8;
    }
}

// Writes the lowest byte first on a host of any byte order. The test for i < 8 matters for widths
// above 8: shifting a 64-bit value by 64 or more is undefined, so the bytes beyond the eighth are
// set to zero instead.
void StoreLE(char* out, uint64_t v, int width)
{
    for (int i = 0; i < width; ++i)
        out[i] = char(i < 8 ? (v >> (8 * i)) & 0xFF : 0);
}

// The reverse of StoreLE: it starts at the highest byte and shifts down to the first, so bytes
// 0x39 0x30 read back as 0x3039, or 12345. Bytes past the eighth are ignored, and no sign is
// extended here; GetI does that for the widths that need it.
uint64_t LoadLE(const char* in, int width)
{
    uint64_t v = 0;
    for (int i = std::min(width, 8); i-- > 0;)
        v = (v << 8) | uint8_t(in[i]);
    return v;
}

// A row keeps its place in Table::rows for good, because the index and the change map refer to it
// by position. Version 0 means that Stamp has not seen the row yet, so there is no old entry in
// the change map to remove.
struct Row {
    QByteArray record;
    uint64_t version = 0;
    int owner = 0;   // 0: every client sees the row, else only that client
};

// One table as clients see it. Three structures must agree: rows holds the records, index finds a
// row by its key, and changes orders the rows by their last change. Put and Stamp keep them in
// step, so rows should be written through Put and not directly. The description pointer leads into
// Impl::broker, which must stay loaded as long as the table is used.
struct Table {
    QString name;
    const CMicexMessage* desc = nullptr;
    QHash<QString, Slot> fieldSlots;
    std::vector<int> keyFields;
    int recordSize = 0;
    bool whole = false;
    std::vector<Row> rows;
    QHash<QByteArray, int> index;          // key bytes -> row
    std::map<uint64_t, int> changes;       // version -> row, one entry per row
    // The version of the latest change to any row here. Changes compares it with the client's
    // version first and can skip an unchanged table without looking at its rows.
    uint64_t version = 0;

    // Joins the raw bytes of the key fields, each closed by a separator byte. Since raw bytes are
    // compared, a key matches only when it was written with the same padding, which Rec guarantees
    // for equal values. A table without key fields yields an empty key for each record, so Put
    // would keep a single row in it.
    QByteArray KeyOf(const QByteArray& record) const
    {
        QByteArray key;
        const CMicexFields& out = desc->GetOutFields();
        for (int i : keyFields) {
            const CMicexField* f = out.GetAt(i);
            key.append(record.constData() + f->m_nOffset, f->m_nSize);
            key.append('\x1F');
        }
        return key;
    }
};

// One row being built or changed.
class Rec {
public:
    // Starts from zero bytes, which read as 0 in binary fields and as empty text, and then blanks
    // the digit fields. A field that a caller does not set thus still has a valid form in the
    // record.
    explicit Rec(const Table& t) : m_table(&t), m_bytes(t.recordSize, '\0')
    {
        // Digit fields read blanks as "no value"; zero bytes would not be digits.
        for (const Slot& s : t.fieldSlots)
            if (IsDigitsType(s.type))
                std::memset(m_bytes.data() + s.offset, ' ', size_t(s.size));
    }
    Rec(const Table& t, const QByteArray& record) : m_table(&t), m_bytes(record) {}

    // Setters skip a field that the table's description lacks, so a caller may name fields that
    // exist in one layout only. The price is that a misspelt field name passes without any error.
    // Each setter returns the object so that calls can be chained.
    Rec& S(const char* field, const QString& value)
    {
        if (const Slot* s = Find(field)) {
            char* out = m_bytes.data() + s->offset;
            // Digits are right-aligned: 123 in a field of six becomes three blanks and 123. A
            // value too long for the field fills it with # characters instead of losing digits,
            // because a shortened number would look like a different valid one.
            if (IsDigitsType(s->type)) {
                QByteArray digits = WideToCp1251(value);
                std::memset(out, ' ', size_t(s->size));
                if (digits.size() > s->size)
                    std::memset(out, '#', size_t(s->size));
                else
                    std::memcpy(out + s->size - digits.size(), digits.constData(), size_t(digits.size()));
            } else {
                // Text is cut at the field's width and padded with zero bytes. The field is
                // cleared first so that the end of a longer earlier value does not remain behind a
                // shorter new one. The width counts bytes of the one-byte character set, not
                // QChars.
                const QByteArray bytes = WideToCp1251(value);
                std::memset(out, 0, size_t(s->size));
                std::memcpy(out, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), s->size)));
            }
        }
        return *this;
    }
    // Picks the form that the field's type asks for, so callers can write an integer without
    // knowing the layout: characters for text and digit types, a double for 0x21, a mantissa with
    // no decimals for 0x22, and little-endian bytes for the rest. A narrow binary field keeps just
    // the low bytes of a large value.
    Rec& I(const char* field, int64_t value)
    {
        if (const Slot* s = Find(field)) {
            if (IsTextType(s->type) || IsDigitsType(s->type))
                return S(field, QString::number(value));
            if (s->type == 0x21)
                return D(field, double(value));
            if (s->type == 0x22)
                return F(field, value, 0);
            StoreLE(m_bytes.data() + s->offset, uint64_t(value), std::min(s->size, BinaryWidth(s->type)));
        }
        return *this;
    }
    // Does nothing when the field is not of type 0x21. A caller with a whole number that may land
    // in several field types should use I, which converts.
    Rec& D(const char* field, double value)
    {
        if (const Slot* s = Find(field); s && s->type == 0x21) {
            uint64_t bits;
            std::memcpy(&bits, &value, 8);
            StoreLE(m_bytes.data() + s->offset, bits, 8);
        }
        return *this;
    }
    // Stores a decimal number as an 8-byte mantissa followed by one byte with the count of
    // decimals: 1250 with 4 decimals stands for 0.1250. The size test keeps that ninth byte inside
    // the field; on a field of another type the call has no effect.
    Rec& F(const char* field, int64_t mantissa, int decimals)
    {
        if (const Slot* s = Find(field); s && s->type == 0x22 && s->size >= 9) {
            StoreLE(m_bytes.data() + s->offset, uint64_t(mantissa), 8);
            m_bytes[s->offset + 8] = char(decimals);
        }
        return *this;
    }

    // Reads an integer back from the form the type uses. A field the table lacks gives 0, the same
    // as a stored zero, so the result cannot tell the two apart. For type 0x22 the result is the
    // bare mantissa, and a caller who needs the value must read the decimals byte as well, as
    // FieldText does.
    int64_t GetI(const char* field) const
    {
        const Slot* s = Find(field);
        if (!s)
            return 0;
        const char* in = m_bytes.constData() + s->offset;
        if (IsDigitsType(s->type) || IsTextType(s->type))
            return QByteArray(in, s->size).trimmed().toLongLong();
        if (s->type == 0x22)
            return int64_t(LoadLE(in, 8));
        const int width = std::min(s->size, BinaryWidth(s->type));
        const uint64_t v = LoadLE(in, width);
        // Four-byte values are sign-extended, so a stored -1 comes back as -1. The two-byte and
        // one-byte types are taken as unsigned.
        if (width == 4)
            return int64_t(int32_t(uint32_t(v)));
        if (width == 2)
            return int64_t(uint16_t(v));
        if (width == 1)
            return int64_t(uint8_t(v));
        return int64_t(v);
    }
    // Falls back to the integer reading for other types, so a 0x22 field yields its mantissa
    // without the decimals applied.
    double GetD(const char* field) const
    {
        const Slot* s = Find(field);
        if (!s || s->type != 0x21)
            return double(GetI(field));
        const uint64_t bits = LoadLE(m_bytes.constData() + s->offset, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    // Text ends at the first zero byte or at the field's width, since a value that fills the field
    // has no terminator. Blanks at both ends are trimmed, which also strips the padding of digit
    // fields.
    QString GetS(const char* field) const
    {
        const Slot* s = Find(field);
        if (!s)
            return {};
        const char* in = m_bytes.constData() + s->offset;
        qsizetype n = 0;
        while (n < s->size && in[n] != '\0')
            ++n;
        return Cp1251ToString(in, n).trimmed();
    }

    const QByteArray& Bytes() const { return m_bytes; }

private:
    const Slot* Find(const char* field) const
    {
        const auto it = m_table->fieldSlots.constFind(QLatin1String(field));
        return it == m_table->fieldSlots.constEnd() ? nullptr : &it.value();
    }

    const Table* m_table;
    QByteArray m_bytes;
};

// Shows one field as text for Rows. Doubles are printed with up to 15 significant digits. A
// decimal number keeps its exact parts: mantissa 1250 with 4 decimals reads 1250e-4, and with 0
// decimals it is printed as a plain integer.
QString FieldText(const Table& t, const QByteArray& record, const CMicexField& f)
{
    Rec r(t, record);
    const QByteArray name = f.m_strName.toLatin1();
    if (IsTextType(f.m_nType))
        return r.GetS(name.constData());
    if (f.m_nType == 0x21)
        return QString::number(r.GetD(name.constData()), 'g', 15);
    if (f.m_nType == 0x22) {
        const int64_t m = r.GetI(name.constData());
        const int decimals = uint8_t(record[f.m_nOffset + 8]);
        return decimals == 0 ? QString::number(m) : QStringLiteral("%1e-%2").arg(m).arg(decimals);
    }
    return QString::number(r.GetI(name.constData()));
}

// ---------------------------------------------------------------------------
// The matching engine's pieces.

struct Entry {
    int64_t orderNo = 0;   // 0: a simulated participant
    int64_t quantity = 0;
};

using Level = std::deque<Entry>;

// Prices are scaled integers, and one price level is a queue: new entries join at the back and
// matching takes from the front, which gives price-time priority. A level is erased as soon as its
// last entry goes, because Match reads the front entry of the best level without testing whether
// there is one.
struct Book {
    std::map<int64_t, Level> bids;    // best is the highest
    std::map<int64_t, Level> offers;  // best is the lowest
    // Set from the market-wide counter on each change of the book. Book rows are not stored in a
    // Table, so Changes has this number alone to tell whether a client's copy is out of date.
    uint64_t version = 1;
};

// Prices here are integers scaled by 10^decimals: with 2 decimals, 123.45 is 12345. Orders, stops
// and deals refer to a security by its position in Impl::securities, so the vector must not be
// reordered or shortened, nor grown while a reference into it is held.
struct Security {
    SecuritySetup setup;
    QString key;            // board (4 wide) + code
    int64_t step = 1;       // scaled
    int64_t scale = 100;    // 10^decimals
    int64_t prevPrice = 0;
    int64_t fair = 0;       // where simulated participants think the price is
    int64_t last = 0;
    int64_t open = 0;
    int64_t high = 0;
    int64_t low = 0;
    int64_t lastQty = 0;
    int64_t numTrades = 0;
    int64_t volume = 0;     // pieces
    int64_t value = 0;      // scaled by the decimals
    int64_t lastTime = 0;
    Book book;
    // Set when something shown in the SECURITIES row may have changed. RefreshDirty then writes
    // the row once, however many trades a step or transaction made.
    bool dirty = true;
};

// The issue of a security: the main board's shares have one each (ISSUES),
// other securities none.
QString IssueCodeOf(const Security& s)
{
    return s.setup.board == QLatin1String("TQBR") ? s.setup.code + QStringLiteral("-01") : QString();
}

// A client's own order, kept in Impl::orders after it has ended as well. While it rests in a book,
// its balance here and the quantity of the book entry with its number must stay equal; the entry
// is reduced by Match and the balance by OwnFill. The price must not change while it rests, since
// RemoveFromBook looks the level up by it.
struct Order {
    int64_t no = 0;
    int owner = 0;          // client id
    QString login;
    QString firm;
    QString account;
    int sec = -1;
    QString side;
    QString mktLimit;
    QString splitFlag;
    QString immCancel;
    QString enterType;
    int64_t price = 0;
    int64_t quantity = 0;
    int64_t balance = 0;
    int64_t hidden = 0;
    QString status;         // O active, M matched, W withdrawn
    QString brokerRef;
    QString extRef;
    int64_t time = 0;
    int64_t withdrawTime = 0;
    int64_t updateTime = 0;
    int64_t value = 0;
};

// An instruction that waits outside the book until the last price reaches the alert price, when
// Activate turns it into an Order. Besides the states listed below, ExpireStops sets status E once
// the end time has passed. A price of 0 means that a market order is to be entered.
struct StopOrder {
    int64_t no = 0;
    int owner = 0;
    QString login;
    QString firm;
    QString account;
    int sec = -1;
    QString side;
    QString mktLimit;
    QString immCancel;
    QString stopType;
    int64_t price = 0;
    int64_t alertPrice = 0;
    int64_t quantity = 0;
    int direction = 1;      // +1: waits for the price to rise to the alert price
    QString status;         // O waiting, M activated, W withdrawn
    QString brokerRef;
    QString extRef;
    int64_t time = 0;
    int64_t endTime = 0;
    int64_t withdrawTime = 0;
    int64_t orderNo = 0;    // the order it became
};

// A negotiated offer that does not enter a book; DoDeal pairs it with an open opposite one. An
// empty cpFirm means that the deal is offered to everyone, and only then, or when it names the
// client's firm, can another client answer or reject it.
struct Deal {
    int64_t no = 0;
    int owner = 0;          // 0: a deal of another firm
    QString login;
    QString firm;
    QString cpFirm;
    QString account;
    int sec = -1;
    QString side;
    int64_t price = 0;
    int64_t price2 = 0;
    int64_t repoRate = 0;
    int64_t repoTerm = 0;
    int64_t quantity = 0;
    QString matchRef;
    QString settleCode;
    QString brokerRef;
    QString extRef;
    QString status;
    int64_t time = 0;
};

// Positions are counted in pieces, not lots, while orders and trades are in lots, so each transfer
// between them multiplies or divides by the lot size. The cost is money with two implied decimals.
struct Holding {
    int64_t open = 0;
    int64_t current = 0;
    int64_t todayBuy = 0;
    int64_t todaySell = 0;
    int64_t cost = 0;       // money spent on the current position, for the average price
};

// Money amounts carry two implied decimals, so 370350 is 3703.50. Holdings are kept by security
// code alone: the same code traded on two boards shares one position.
struct Account {
    User user;
    int64_t moneyOpen = 0;
    int64_t money = 0;
    int64_t commission = 0;
    std::map<QString, Holding> holdings;   // by security code
    QSet<QString> instruments;             // SECBOARD+SECCODE registered with INSTRUMENT_ADD
};

// recId 0 marks an entry the map has just created; UpdateBars fills in the opening values when it
// sees that.
struct Bar {
    int64_t recId = 0;
    double open = 0, high = 0, low = 0, close = 0, volume = 0;
    int64_t time = 0;
};

constexpr const char* kOtherFirm = "MC0099";
constexpr int kMaxLevels = 12;
constexpr int kWarmupSteps = 180;
// The longer warm-up a demo asks for (Scenario::warmupMinutes) trades the
// earlier part of the day in steps this far apart: a security still trades
// in most minutes, while the trades the terminal loads at login stay a few
// thousand.
constexpr int64_t kEarlyStepMs = 4000;
// An early step stands for many of the market's own: its aggressive orders
// are this many times larger, so that they take whole levels of the book and
// the price moves over the early part of the day as it does later.
constexpr int64_t kEarlyOrderScale = 4;
// That earlier part never reaches back past this time of the exchange's
// day, the hour a trader's chart of the day starts at, so that an exchange
// in its morning still shows the day's trades.
constexpr int kEarliestOpenHour = 6;
// Commission takes this many ten-thousandths of the trade's money.
constexpr int kCommissionBasisPoints = 5;   // 0.05 %

// Results of refusals: -18 shows the reply text as a rejection; below -89
// the text is shown as an extended error.
constexpr int64_t kRejected = -18;
// Used when the request itself cannot be read or carried out: an unknown name, a wrong parameter
// length or a transaction that Execute does not handle. Refusals on content use kRejected.
constexpr int64_t kBadRequest = -91;

const char* const kNewsSubjects[] = {
    "%1 reports quarterly results above expectations",
    "%1 board proposes a dividend",
    "%1 announces a new production line",
    "Analysts raise their target for %1",
    "%1 completes a bond placement",
    "%1 signs a supply agreement",
    "Trading volume in %1 doubles",
    "%1 appoints a new chief executive",
};

const char* const kMessages[] = {
    "Trading session runs normally.",
    "Reminder: the closing auction starts at 18:40.",
    "New bond issues are admitted to trading tomorrow.",
    "Settlement of yesterday's trades is complete.",
};

} // namespace

// ---------------------------------------------------------------------------

struct CMarket::Impl {
    Scenario scenario;
    // One generator feeds all simulated behaviour, so the same seed and the same sequence of calls
    // reproduce the same market. An added, removed or reordered draw shifts all the later ones and
    // changes the prices that follow.
    std::mt19937 random;
    QByteArray mte;
    QByteArray cli;
    CMicexIface broker;   // the description whose binary rows every block carries
    std::map<QString, Table> tables;
    // One counter for all tables and books. A client remembers a single number per open table, and
    // whatever was stamped later carries a larger one.
    uint64_t version = 1;
    std::vector<Security> securities;
    QHash<QString, int> securityByKey;     // board (4 wide) + code
    std::map<int64_t, Order> orders;
    std::map<int64_t, StopOrder> stops;
    std::map<int64_t, Deal> deals;
    std::map<int, Account> accounts;       // by client id
    std::map<QString, Bar> intraday;       // by security key + bar index
    std::map<QString, Bar> daily;
    int64_t nextOrderNo = 21000000;
    int64_t nextTradeNo = 5400000;
    int64_t nextStopNo = 700000;
    int64_t nextDealNo = 820000;
    int64_t nextNewsNo = 1;
    int64_t nextMessageNo = 1;
    int64_t nextReportNo = 1;
    int64_t nextPlayerId = 1;
    int64_t steps = 0;
    int64_t startMs = 0;   // milliseconds since 1970 of the market's opening
    int64_t elapsedMs = 0; // the market's time since its opening
    int64_t orderScale = 1; // the size of simulated aggressive orders, in multiples
    int64_t stepMs = 1000;
    int connections = 0;
    int totalConnections = 0;

    explicit Impl(const Scenario& s)
        : scenario(s)
        , random(s.seed)
    {
    }

    // --- randomness --------------------------------------------------------
    int64_t Uniform(int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(random); }
    // Chance(45) is true for the draws 1 to 45 out of 1 to 100. It uses up one draw whatever the
    // outcome.
    bool Chance(int percent) { return Uniform(1, 100) <= percent; }

    // --- time --------------------------------------------------------------
    int64_t NowMs() const { return startMs + elapsedMs; }
    // The market's own clock in whole seconds, rounded down. It moves when OneStep or KeepPace
    // adds to elapsedMs, not by itself.
    int64_t Now() const { return NowMs() / 1000; }
    // A time stamp as the exchange packs it: the local date and time as the
    // digits YYYYMMDDhhmmss followed by three digits of milliseconds.
    static int64_t PackedLocalTime(int64_t seconds)
    {
        return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyyMMddhhmmss")).toLongLong() * 1000;
    }

    // --- tables ------------------------------------------------------------
    Table* T(const char* name)
    {
        const auto it = tables.find(QLatin1String(name));
        return it == tables.end() ? nullptr : &it->second;
    }

    // Both descriptions are built as bytes for the clients, but record layouts come from the
    // broker one alone, loaded back through the same parser type a CMicexMessage comes from. A
    // catalogue table that the broker description does not contain is left out, and T then returns
    // null for it.
    void BuildTables()
    {
        mte = testkit::WriteIfaceDescription(DescribeIface(Iface::Exchange));
        cli = testkit::WriteIfaceDescription(DescribeIface(Iface::Broker));
        broker.Load(cli.constData(), cli.constData() + cli.size());
        for (const CatalogTable& c : CatalogTables()) {
            Table t;
            t.name = c.description.name;
            t.desc = broker.FindTable(t.name);
            if (!t.desc)
                continue;
            t.whole = (c.description.attributes & testkit::TableWhole) != 0;
            const CMicexFields& out = t.desc->GetOutFields();
            for (qsizetype i = 0; i < out.GetCount(); ++i) {
                const CMicexField* f = out.GetAt(i);
                // Offsets and sizes are taken from the parsed description, not from the catalogue,
                // so the records match what a reader of that description expects byte for byte.
                t.fieldSlots.insert(f->m_strName, Slot{f->m_nOffset, f->m_nSize, f->m_nType});
                if (f->m_bKey)
                    t.keyFields.push_back(int(i));
            }
            t.recordSize = out.GetRecordSize();
            tables.emplace(t.name, std::move(t));
        }
    }

    // Gives a row the newest version and moves its entry in the change map to the end. The old
    // entry has to go first, or the row would be sent once for each past change instead of once in
    // its latest state. The table's own version rises with it.
    void Stamp(Table& t, int index)
    {
        Row& row = t.rows[size_t(index)];
        if (row.version)
            t.changes.erase(row.version);
        row.version = ++version;
        t.version = version;
        t.changes[row.version] = index;
    }

    // Inserts the row or replaces the row with its key.
    void Put(Table* t, const Rec& rec, int owner = 0)
    {
        if (!t)
            return;
        // A whole table without a key holds a single row, which is replaced in place. It is
        // stamped even when its bytes are the same, unlike a keyed row below.
        if (t->whole && t->keyFields.empty()) {
            if (t->rows.empty())
                t->rows.push_back(Row{});
            t->rows[0].record = rec.Bytes();
            t->rows[0].owner = owner;
            Stamp(*t, 0);
            return;
        }
        const QByteArray key = t->KeyOf(rec.Bytes());
        // A new row starts with version 0, so Stamp finds no old entry to erase. A known row is
        // compared first; without that test the accounts and securities rewritten on each refresh
        // would be sent again to all clients although nothing in them had moved. The owner counts
        // as content too, since it decides who sees the row.
        auto it = t->index.constFind(key);
        int index;
        if (it == t->index.constEnd()) {
            index = int(t->rows.size());
            t->index.insert(key, index);
            t->rows.push_back(Row{rec.Bytes(), 0, owner});
        } else {
            index = it.value();
            Row& row = t->rows[size_t(index)];
            if (row.record == rec.Bytes() && row.owner == owner)
                return;   // nothing changed: nothing to send
            row.record = rec.Bytes();
            row.owner = owner;
        }
        Stamp(*t, index);
    }

    // The record under the key that `probe` carries, or an empty one.
    Rec Get(Table* t, const Rec& probe) const
    {
        const auto it = t->index.constFind(t->KeyOf(probe.Bytes()));
        if (it == t->index.constEnd())
            return probe;
        return Rec(*t, t->rows[size_t(it.value())].record);
    }

    // --- money arithmetic ----------------------------------------------------
    // Scaled price x lots -> the exchange's value, scaled by the decimals.
    static int64_t ExchangeValue(const Security& s, int64_t price, int64_t lots)
    {
        // The product is formed in 128 bits and then narrowed, so the final value must fit 64
        // bits. Three lots of 10 pieces at 12345 (123.45) give 370350, which is 3703.50 at 2
        // decimals.
        return int64_t(__int128(price) * lots * s.setup.lot);
    }
    // A value in whole units of the currency, rounded.
    static int64_t WholeUnits(const Security& s, int64_t value) { return (value + s.scale / 2) / s.scale; }
    // The same as money with two implied decimals.
    static int64_t Money(const Security& s, int64_t price, int64_t lots)
    {
        // Multiplying by 100 before dividing by the scale keeps two decimals for any price scale;
        // 128 bits keep the larger product from overflowing. One lot of 1000 at 912350 with 4
        // decimals (91.2350) gives 9123500, or 91235.00. What lies below a hundredth is cut off.
        const __int128 v = __int128(price) * lots * s.setup.lot * 100;
        return int64_t(v / s.scale);
    }
    // Rounded down to a hundredth: on 370350 the fee is 370350 * 5 / 10000 = 185, which is 1.85.
    static int64_t Commission(int64_t money) { return money * kCommissionBasisPoints / 10000; }

    // --- building the market ---------------------------------------------------
    void Build()
    {
        // The order of the steps in this method matters. Tables must exist before any Put,
        // securities before the reference rows and accounts that use their prices, and accounts
        // before the warm-up. Rows of the securities appear with the RefreshDirty at the end,
        // after the simulated trading has moved them.
        BuildTables();
        // The speed shortens the market time that one step stands for: at speed 2 a step is 500 ms
        // and the late warm-up of 180 steps covers 90 seconds. The lower bound of 1 keeps the
        // clock moving at very high speeds.
        stepMs = scenario.speed > 0 ? std::max<int64_t>(1, int64_t(1000.0 / scenario.speed)) : 1000;
        // The warm-up: the early part of the day a demo asks for in steps of
        // kEarlyStepMs, then kWarmupSteps steps of the market's own pace.
        const int64_t lateMs = kWarmupSteps * stepMs;
        // A negative setting counts as none. This also keeps the upper bound of the clamp below
        // from falling under its lower bound of 0, which std::clamp does not allow.
        int64_t earlyMs = int64_t(std::max(0, scenario.warmupMinutes)) * 60000;
        if (scenario.clockOffsetMinutes) {
            // The exchange's own clock: the warm-up ends at its time now, so
            // that the clock-driven steps go on from there.
            QDateTime now = ExchangeNow(scenario);
            if (scenario.date.isValid())
                now.setDate(scenario.date);
            const int64_t lateStartMs = now.toMSecsSinceEpoch() - lateMs;
            const int64_t earliestMs = QDateTime(now.date(), QTime(kEarliestOpenHour, 0)).toMSecsSinceEpoch();
            // Cuts the early part so that it does not start before the earliest hour, and drops it
            // when the late part already begins before then. With 60 minutes asked for, a step of
            // 1000 ms and the clock at 12:00, the late part starts at 11:57, the early part takes
            // 900 steps of 4 seconds, and the market opens at 10:57.
            earlyMs = std::clamp<int64_t>(lateStartMs - earliestMs, 0, earlyMs);
            // Dividing and multiplying again rounds the early part down to whole steps, so that
            // the steps taken below add up to the same time.
            startMs = lateStartMs - earlyMs / kEarlyStepMs * kEarlyStepMs;
            // Moving the opening back to the full minute lets the warm-up end up to a minute
            // before the clock's time; KeepPace can make up the difference later.
            if (scenario.openOnWholeMinute)
                startMs -= startMs % 60000;
        } else {
            const QDate day = scenario.date.isValid() ? scenario.date : QDate::currentDate();
            // Without an exchange clock the day opens at 10:00 local time and the warm-up runs
            // forward from there, so the market's time does not depend on the hour at which it is
            // started.
            startMs = QDateTime(day, QTime(10, 0)).toMSecsSinceEpoch();
        }
        const int64_t earlySteps = earlyMs / kEarlyStepMs;

        const QList<MarketSetup> markets = scenario.markets.isEmpty() ? DemoMarkets() : scenario.markets;
        const QList<BoardSetup> boards = scenario.boards.isEmpty() ? DemoBoards() : scenario.boards;
        const QList<SecuritySetup> setups = scenario.securities.isEmpty() ? DemoSecurities() : scenario.securities;

        Put(T("FIRMS"), Rec(*T("FIRMS")).S("FIRMID", QLatin1String(kOtherFirm)).S("FIRMNAME", QStringLiteral("Harbourline Capital")).S("STATUS", QStringLiteral("A")).S("EXCHANGE", QStringLiteral("MICX")));
        Put(T("FIRMS"), Rec(*T("FIRMS")).S("FIRMID", QStringLiteral("MC0098")).S("FIRMNAME", QStringLiteral("Lindqvist & Sons Brokerage")).S("STATUS", QStringLiteral("A")).S("EXCHANGE", QStringLiteral("MICX")));
        for (const MarketSetup& m : markets)
            Put(T("MARKETS"), Rec(*T("MARKETS")).S("MARKETID", m.id).S("MARKETNAME", m.localName.isEmpty() ? m.name : m.localName)
                                  .S("LATNAME", m.name).S("STATUS", QStringLiteral("A")));
        for (const BoardSetup& b : boards) {
            const QString name = b.localName.isEmpty() ? b.name : b.localName;
            Rec r = Rec(*T("BOARDS")).S("BOARDID", b.id).S("BOARDNAME", name).S("MARKETID", b.market).S("LATNAME", b.name).S("STATUS", QStringLiteral("A"));
            Put(T("BOARDS"), r);
            if (b.market == QLatin1String("CURR"))
                Put(T("CROSSBOARDS"), Rec(*T("CROSSBOARDS")).S("BOARDID", b.id).S("BOARDNAME", name).S("MARKETID", b.market).S("LATNAME", b.name).S("STATUS", QStringLiteral("A")));
        }
        for (const SecuritySetup& setup : setups) {
            Security s;
            s.setup = setup;
            // The board is padded or cut to exactly four characters so that board and code can be
            // told apart in the joined key. FindSecurity has to build its key the same way.
            s.key = setup.board.leftJustified(4, QLatin1Char(' '), true) + setup.code;
            s.scale = 1;
            for (int i = 0; i < setup.decimals; ++i)
                s.scale *= 10;
            // A step below one unit of the last decimal would round to 0 and break each later
            // division by it, hence the lower bound of 1. With 2 decimals a step of 0.05 becomes
            // 5.
            s.step = std::max<int64_t>(1, std::llround(setup.step * double(s.scale)));
            // The opening price is rounded down to a multiple of the step and is at least one
            // step: 123.47 with a step of 0.05 gives 12347 / 5 * 5 = 12345. Starting on the grid
            // keeps the simulated prices on it, because they move by whole steps.
            const int64_t price = std::max<int64_t>(s.step, std::llround(setup.price * double(s.scale)) / s.step * s.step);
            s.prevPrice = s.fair = s.last = price;
            securityByKey.insert(s.key, int(securities.size()));
            securities.push_back(s);
        }
        for (Security& s : securities)
            SeedBook(s);
        SeedReference();
        for (const User& u : scenario.users)
            AddAccount(u);
        SeedNewsAndMessages();
        orderScale = kEarlyOrderScale;
        for (int64_t i = 0; i < earlySteps; ++i)
            OneStep(kEarlyStepMs);
        orderScale = 1;
        for (int i = 0; i < kWarmupSteps; ++i)
            OneStep();
        RefreshDirty();
    }

    // Puts eight levels on each side of the last price, with larger quantities farther away: up to
    // 40 lots next to the price and up to 320 at the eighth level. A volatility of 0 or less marks
    // a board without a book, a test that the order, deal and book code repeats.
    void SeedBook(Security& s)
    {
        if (s.setup.volatility <= 0)
            return;
        for (int level = 1; level <= 8; ++level) {
            s.book.bids[s.last - level * s.step].push_back(Entry{0, Uniform(1, 40) * level});
            s.book.offers[s.last + level * s.step].push_back(Entry{0, Uniform(1, 40) * level});
        }
        s.book.version = ++version;
    }

    void SeedReference()
    {
        const QDate today = QDateTime::fromMSecsSinceEpoch(startMs).date();
        // Writes a date as the number YYYYMMDD.
        auto dayNumber = [](const QDate& d) { return int64_t(d.year()) * 10000 + d.month() * 100 + d.day(); };
        Put(T("SETTLECODES"), Rec(*T("SETTLECODES")).S("SETTLECODE", QStringLiteral("T0")).S("DESCRIPTION", QStringLiteral("Same day")).I("SETTLEDATE", dayNumber(today)));
        Put(T("SETTLECODES"), Rec(*T("SETTLECODES")).S("SETTLECODE", QStringLiteral("Y2")).S("DESCRIPTION", QStringLiteral("Two days")).I("SETTLEDATE", dayNumber(today.addDays(2))));
        Put(T("SETTLECODES"), Rec(*T("SETTLECODES")).S("SETTLECODE", QStringLiteral("B30")).S("DESCRIPTION", QStringLiteral("Thirty days")).I("SETTLEDATE", dayNumber(today.addDays(30))));
        // The repo codes: each settlement kind of a deal board admits its own.
        for (const char* code : {"R0", "R1", "Rb", "RX1", "S0", "SX", "Z0", "Y0", "Y1"})
            Put(T("SETTLECODES"), Rec(*T("SETTLECODES")).S("SETTLECODE", QLatin1String(code)).S("DESCRIPTION", QStringLiteral("Repo")).I("SETTLEDATE", dayNumber(today)));
        for (const auto& [code, name] : {std::pair{"RUB", "Rouble"}, std::pair{"USD", "US dollar"}, std::pair{"EUR", "Euro"}})
            Put(T("CURRENCY"), Rec(*T("CURRENCY")).S("CURRCODE", QLatin1String(code)).S("CURRENCYNAME", QLatin1String(name)).S("ASSET", QLatin1String(code)));
        for (const auto& [id, text] : {std::pair{"1", "Structured bond"}, std::pair{"2", "Complex product with a derivative"},
                                       std::pair{"3", "Foreign share"}})
            Put(T("COMPLEXPRODUCTTYPES"), Rec(*T("COMPLEXPRODUCTTYPES")).I("ID", QByteArray(id).toLongLong()).S("DESCRIPTION", QLatin1String(text)));
        Put(T("TARIFF_PLANS"), Rec(*T("TARIFF_PLANS")).S("TARIFFID", QStringLiteral("DEFAULT")).S("NAME", QStringLiteral("Standard")).S("DESCRIPTION", QStringLiteral("0.05 % of the trade value")));
        Put(T("TARIFF_PLANS"), Rec(*T("TARIFF_PLANS")).S("TARIFFID", QStringLiteral("ACTIVE")).S("NAME", QStringLiteral("Active trader")).S("DESCRIPTION", QStringLiteral("Lower rates above a day's value")));
        for (const auto& [value, rate] : {std::pair{0, 50}, std::pair{100000000, 35}, std::pair{1000000000, 20}}) {
            Put(T("TARIFFS"), Rec(*T("TARIFFS")).S("TARIFFID", QStringLiteral("DEFAULT")).I("VALUE", value).I("COMMISSIONRATE", 50));
            Put(T("TARIFFS"), Rec(*T("TARIFFS")).S("TARIFFID", QStringLiteral("ACTIVE")).I("VALUE", value).I("COMMISSIONRATE", rate));
        }
        int id = 1;
        for (const Security& s : securities) {
            // Securities without an issue get none of the rows in this loop and do not use up an
            // id either, so the ids run without gaps.
            if (IssueCodeOf(s).isEmpty())
                continue;
            Put(T("ISSUES"), Rec(*T("ISSUES")).S("SECBOARD", s.setup.board).S("SECCODE", s.setup.code).S("ISSUECODE", IssueCodeOf(s))
                                 .S("ISSUENUMBER", QStringLiteral("1-01-%1-A").arg(10000 + id * 37, 5, 10, QLatin1Char('0'))).S("SHORTNAME", s.setup.shortName));
            // The remainders of id only spread the made-up values. For id 1 the discount is 150 +
            // 10 = 160 with 3 decimals, or 0.160.
            Put(T("LIQUID_SECURITIES"), Rec(*T("LIQUID_SECURITIES")).S("SECBOARD", s.setup.board).S("SECCODE", s.setup.code).S("SHORTNAME", s.setup.shortName)
                                            .S("SECNAME", s.setup.name).S("STATUS", QStringLiteral("A")).I("CATEGORY", 1 + id % 3)
                                            .I("DISABLESHORTING", id % 4 == 0 ? 1 : 0).I("SHORTINGLIMIT", 1000 * id)
                                            .I("D_LONG_BROKER", 15 + id % 10).I("D_SHORT_BROKER", 20 + id % 10)
                                            .F("DISCOUNTL0", 150 + 10 * (id % 5), 3).F("DISCOUNTH0", 300 + 10 * (id % 5), 3));
            Put(T("ASSETS"), Rec(*T("ASSETS")).S("ASSET", s.setup.code).S("SHORTNAME", s.setup.shortName).S("NAME", s.setup.name).S("ASSETTYPE", QStringLiteral("S"))
                                 .I("DECIMALS", s.setup.decimals).D("FACEVALUE", 1).S("ISCURR", QStringLiteral("N"))
                                 .F("DISCOUNT_L", 150 + 10 * (id % 5), 3).F("DISCOUNT_H", 300 + 10 * (id % 5), 3));
            // With 4 decimals, id 1 gets an upper rate of 1250, which is 0.1250.
            Put(T("RISK_RATES"), Rec(*T("RISK_RATES")).S("SECCODE", s.setup.code).I("SESSIONID", 1).I("INSTTYPE", 1).F("PRICE", s.last, s.setup.decimals)
                                     .F("RATEUP", 1200 + 50 * (id % 7), 4).F("RATEDOWN", 1100 + 50 * (id % 7), 4).I("TIME", PackedLocalTime(Now())));
            Put(T("IND_RISK_RATES"), Rec(*T("IND_RISK_RATES")).I("ID", id).S("SECCODE", s.setup.code).S("MARKETID", QStringLiteral("FOND"))
                                         .S("ISIN", QStringLiteral("VL%1").arg(id, 10, 10, QLatin1Char('0'))).S("CURRENCYID", QStringLiteral("RUB"))
                                         .D("DISCOUNT_L", 0.15 + 0.01 * (id % 5)).D("DISCOUNT_H", 0.3 + 0.01 * (id % 5)).D("DISCOUNT_SYM", 0.2).I("TRADEDATE", Now()));
            ++id;
        }
        for (const char* currency : {"RUB", "USD"})
            Put(T("ASSETS"), Rec(*T("ASSETS")).S("ASSET", QLatin1String(currency)).S("SHORTNAME", QLatin1String(currency)).S("NAME", QLatin1String(currency)).S("ASSETTYPE", QStringLiteral("C")).I("DECIMALS", 2).D("FACEVALUE", 1).S("ISCURR", QStringLiteral("Y")));
        const char* const players[] = {"FrostyBull", "QuietBear", "Harbour", "Lindqvist", "Nightowl"};
        for (const char* nick : players) {
            Put(T("RATING"), Rec(*T("RATING")).I("PLAYERID", nextPlayerId).I("CLIENTID", 100 + nextPlayerId).S("NICKNAME", QLatin1String(nick))
                                 .I("CATEGORY", 1 + nextPlayerId % 2).I("PORTFOLIO", 100000000 + Uniform(-5000000, 5000000)));
            ++nextPlayerId;
        }
        // Negotiated deals other firms offer to everyone.
        for (int i = 0; i < 2 && i < int(securities.size()); ++i) {
            // The deals keep owner 0 and an empty cpFirm, so all clients see them and any of them
            // can answer or reject them. The loop ends early when board PTEQ has fewer than two
            // securities.
            const int sec = SecurityOn(QStringLiteral("PTEQ"), i);
            if (sec < 0)
                break;
            Deal d;
            d.no = nextDealNo++;
            d.firm = QLatin1String(kOtherFirm);
            d.login = QStringLiteral("harbour1");
            d.account = QStringLiteral("H01-00000F99");
            d.sec = sec;
            d.side = i == 0 ? QStringLiteral("S") : QStringLiteral("B");
            d.price = securities[size_t(sec)].last;
            d.quantity = 100 * (i + 1);
            d.matchRef = QStringLiteral("HB%1").arg(i + 1);
            d.settleCode = QStringLiteral("T0");
            d.status = QStringLiteral("O");
            d.time = Now();
            deals[d.no] = d;
            PutDeal(d);
        }
        Put(T("TESYSTIME"), Rec(*T("TESYSTIME")).I("TIME", Now()));
    }

    // The n-th security of a board, or -1.
    int SecurityOn(const QString& board, int n) const
    {
        // The count in n goes down only on securities of the wanted board, because the board is
        // tested first. For n = 1 the first match is passed over and the second one is returned.
        for (size_t i = 0; i < securities.size(); ++i)
            if (securities[i].setup.board == board && n-- == 0)
                return int(i);
        return -1;
    }

    int FindSecurity(const QString& board, const QString& code) const
    {
        // Pads the board as Build does for the key. An unknown pair gives -1, and callers must
        // test for that before they index the securities.
        return securityByKey.value(board.leftJustified(4, QLatin1Char(' '), true) + code, -1);
    }

    // The board a security code trades on first (where holdings are shown).
    QString HomeBoard(const QString& code) const
    {
        for (const Security& s : securities)
            if (s.setup.code == code)
                return s.setup.board;
        return {};
    }

    // Takes the first security with this code in set-up order, so a code listed on several boards
    // is valued at the price and lot size of the first one. The result points into the vector of
    // securities.
    const Security* FirstByCode(const QString& code) const
    {
        for (const Security& s : securities)
            if (s.setup.code == code)
                return &s;
        return nullptr;
    }

    void AddAccount(const User& u)
    {
        // Does nothing for a client who already has an account, which lets Execute call it before
        // each transaction without resetting money or holdings.
        if (accounts.count(u.clientId))
            return;
        Account a;
        a.user = u;
        a.money = a.moneyOpen = u.money;
        // Holdings are given in lots and kept in pieces. Their cost is set at the security's last
        // price, so the average price starts there. Codes that are not traded here are skipped.
        for (auto it = u.holdings.begin(); it != u.holdings.end(); ++it) {
            const Security* s = FirstByCode(it.key());
            if (!s)
                continue;
            Holding& h = a.holdings[it.key()];
            h.open = h.current = it.value() * s->setup.lot;
            h.cost = Money(*s, s->last, it.value());
        }
        accounts[u.clientId] = a;
        const int owner = u.clientId;
        Put(T("TRDACC"), Rec(*T("TRDACC")).S("TRDACCID", u.account).S("FIRMID", u.firm).S("DESCRIPTION", QStringLiteral("Account of %1").arg(u.login)).S("ACCTYPE", QStringLiteral("C")), owner);
        Put(T("FIRMS"), Rec(*T("FIRMS")).S("FIRMID", u.firm).S("FIRMNAME", QStringLiteral("Vormlink Demo Brokerage %1").arg(u.firmId)).S("STATUS", QStringLiteral("A")).S("EXCHANGE", QStringLiteral("MICX")));
        Put(T("DEPOACCOUNTS"), Rec(*T("DEPOACCOUNTS")).I("CLIENTID", u.clientId).S("DEPOID", u.depoAccount).S("TRDACCID", u.account), owner);
        // The account stored in the map is passed on, not the local copy. PutAccount also adds up
        // the client's reserved money from the orders.
        PutAccount(accounts[u.clientId]);
    }

    void SeedNewsAndMessages()
    {
        for (int i = 0; i < 3; ++i)
            PostNews();
        PostMessage(QStringLiteral("EXCHANGE"), QString(), 0, QStringLiteral("Welcome to the Vormlink demo exchange. All names are made up."), 0, 0);
    }

    // --- projection of state into rows ---------------------------------------
    void PutSecurity(Security& s)
    {
        // Projects the state of a security into its row. Best bid and offer are read from opposite
        // ends of their maps, and an empty side shows as 0. Prices go out scaled, with DECIMALS
        // beside them. It clears the dirty flag at the end, so RefreshDirty passes over the
        // security until something changes again.
        const Book& b = s.book;
        const int64_t bid = b.bids.empty() ? 0 : b.bids.rbegin()->first;
        const int64_t offer = b.offers.empty() ? 0 : b.offers.begin()->first;
        auto depth = [](const Level& l) {
            int64_t q = 0;
            for (const Entry& e : l)
                q += e.quantity;
            return q;
        };
        int64_t bidDepthT = 0, offerDepthT = 0;
        for (const auto& [p, l] : b.bids)
            bidDepthT += depth(l);
        for (const auto& [p, l] : b.offers)
            offerDepthT += depth(l);
        Rec r(*T("SECURITIES"));
        r.S("SECBOARD", s.setup.board).S("SECCODE", s.setup.code).S("SHORTNAME", s.setup.shortName).S("SECNAME", s.setup.name)
            .S("LATNAME", s.setup.name).S("STATUS", QStringLiteral("A")).S("TRADINGSTATUS", s.setup.volatility > 0 ? QStringLiteral("T") : QStringLiteral("N"))
            .S("MARKETCODE", QStringLiteral("FNDT")).S("TYPE", s.setup.bond ? QStringLiteral("3") : QStringLiteral("1")).I("LOTSIZE", s.setup.lot)
            .I("MINSTEP", s.step).D("FACEVALUE", s.setup.bond ? 1000.0 : 1.0).S("FACEUNIT", QStringLiteral("SUR"))
            .S("CURRENCYID", QStringLiteral("SUR")).I("DECIMALS", s.setup.decimals).S("ISIN", QStringLiteral("VL00") + s.setup.code.left(8))
            .S("SETTLECODE", QStringLiteral("T0")).I("BID", bid).I("BIDDEPTH", b.bids.empty() ? 0 : depth(b.bids.rbegin()->second))
            .I("BIDDEPTHT", bidDepthT).I("NUMBIDS", int64_t(b.bids.size())).I("OFFER", offer)
            .I("OFFERDEPTH", b.offers.empty() ? 0 : depth(b.offers.begin()->second)).I("OFFERDEPTHT", offerDepthT)
            .I("NUMOFFERS", int64_t(b.offers.size())).I("HIGHBID", bid).I("LOWOFFER", offer).I("OPEN", s.open).I("HIGH", s.high)
            .I("LOW", s.low).I("LAST", s.last).I("QTY", s.lastQty).I("CHANGE", s.numTrades ? s.last - s.prevPrice : 0)
            .I("PREVPRICE", s.prevPrice).I("CLOSEPRICE", 0).I("WAPRICE", s.volume ? s.value / std::max<int64_t>(1, s.volume) : s.prevPrice)
            .I("PREVWAPRICE", s.prevPrice).I("MARKETPRICE", s.prevPrice).I("NUMTRADES", s.numTrades).I("VOLTODAY", s.volume)
            .I("VALTODAY", WholeUnits(s, s.value)).I("VALUE", ExchangeValue(s, s.last, s.lastQty)).I("TIME", s.lastTime).I("PREVDATE", startMs / 1000 - 86400);
        if (s.setup.bond) {
            r.I("ACCRUEDINT", 1234).I("YIELD", 845).I("COUPONVALUE", 3540).I("NEXTCOUPON", startMs / 1000 + 86400 * 60)
                .I("MATDATE", startMs / 1000 + 86400 * 900).I("ISSUESIZE", 5000000);
        }
        Put(T("SECURITIES"), r);
        // Securities of board CETS are shown a second time in the table of cross rates, with a
        // shorter set of fields.
        if (s.setup.board == QLatin1String("CETS")) {
            Put(T("CROSSRATES"), Rec(*T("CROSSRATES")).S("SECBOARD", s.setup.board).S("SECCODE", s.setup.code).S("SHORTNAME", s.setup.shortName)
                                     .S("SECNAME", s.setup.name).S("STATUS", QStringLiteral("A")).I("DECIMALS", s.setup.decimals)
                                     .I("LOTSIZE", s.setup.lot).I("MINSTEP", s.step).I("BID", bid).I("OFFER", offer).I("LAST", s.last)
                                     .I("CHANGE", s.last - s.prevPrice).I("TIME", s.lastTime));
        }
        s.dirty = false;
    }

    // Writes the order's present state over its earlier row. It has to be called after each change
    // to an order, since nothing else carries the change into the table. The row belongs to the
    // owner, so other clients are not sent it.
    void PutOrder(const Order& o)
    {
        const Security& s = securities[size_t(o.sec)];
        Put(T("ORDERS"), Rec(*T("ORDERS")).I("ORDERNO", o.no).I("ORDERTIME", o.time).S("STATUS", o.status).S("BUYSELL", o.side)
                             .S("MKTLIMIT", o.mktLimit).S("SPLITFLAG", o.splitFlag).S("IMMCANCEL", o.immCancel)
                             .S("ACCOUNT", o.account).S("USERID", o.login).S("FIRMID", o.firm).S("SECBOARD", s.setup.board)
                             .S("SECCODE", s.setup.code).I("PRICE", o.price).I("QUANTITY", o.quantity).I("BALANCE", o.balance)
                             .I("HIDDEN", o.hidden).I("VALUE", ExchangeValue(s, o.price, o.quantity)).S("BROKERREF", o.brokerRef)
                             .S("EXTREF", o.extRef).S("ENTERTYPE", o.enterType).S("SETTLECODE", QStringLiteral("T0"))
                             .I("WITHDRAWTIME", o.withdrawTime).I("UPDATETIME", o.updateTime).S("ISSUECODE", IssueCodeOf(s)),
            o.owner);
    }

    // The balance equals the full quantity while the stop waits and 0 once it has been activated,
    // withdrawn or has expired; a stop is not filled in part.
    void PutStop(const StopOrder& o)
    {
        const Security& s = securities[size_t(o.sec)];
        Put(T("STOPORDERS"), Rec(*T("STOPORDERS")).I("ORDERNO", o.no).I("ORDERTIME", o.time).S("STATUS", o.status).S("BUYSELL", o.side)
                                 .S("MKTLIMIT", o.mktLimit).S("IMMCANCEL", o.immCancel).S("ACCOUNT", o.account).S("USERID", o.login)
                                 .S("FIRMID", o.firm).S("SECBOARD", s.setup.board).S("SECCODE", s.setup.code).I("PRICE", o.price)
                                 .I("ALERTPRICE", o.alertPrice).I("QUANTITY", o.quantity).I("BALANCE", o.status == QLatin1String("O") ? o.quantity : 0)
                                 .S("STOPTYPE", o.stopType).I("ENDTIME", o.endTime).I("WITHDRAWTIME", o.withdrawTime)
                                 .S("BROKERREF", o.brokerRef).S("EXTREF", o.extRef),
            o.owner);
    }

    // Deals of owner 0 are visible to everyone, others to the client who sent them. Each change of
    // a deal's status must be followed by this call to reach the table.
    void PutDeal(const Deal& d)
    {
        const Security& s = securities[size_t(d.sec)];
        Put(T("NEGDEALS"), Rec(*T("NEGDEALS")).I("ORDERNO", d.no).I("ORDERTIME", d.time).S("STATUS", d.status).S("BUYSELL", d.side)
                               .S("ACCOUNT", d.account).S("USERID", d.login).S("FIRMID", d.firm).S("CPFIRMID", d.cpFirm)
                               .S("SECBOARD", s.setup.board).S("SECCODE", s.setup.code).I("PRICE", d.price).I("QUANTITY", d.quantity)
                               .S("MATCHREF", d.matchRef).S("SETTLECODE", d.settleCode).S("BROKERREF", d.brokerRef)
                               .S("EXTREF", d.extRef).I("PRICE2", d.price2).I("REPORATE", d.repoRate).I("REPOTERM", d.repoTerm)
                               .I("REPOVALUE", ExchangeValue(s, d.price, d.quantity)),
            d.owner);
    }

    // Money reserved by the account's active orders, and the securities its
    // active sells hold back.
    void Reserved(const Account& a, int64_t& buyMoney, int64_t& sellMoney, std::map<QString, int64_t>* sellPieces = nullptr) const
    {
        // Adds up from the orders each time instead of keeping a running total, so there is no
        // second figure that could drift from the orders. Only the open balance counts: an order
        // for 10 lots with 4 filled reserves money for 6. Buys include the commission, sells do
        // not.
        buyMoney = sellMoney = 0;
        for (const auto& [no, o] : orders) {
            if (o.owner != a.user.clientId || o.status != QLatin1String("O"))
                continue;
            const Security& s = securities[size_t(o.sec)];
            const int64_t money = Money(s, o.price, o.balance);
            if (o.side == QLatin1String("B"))
                buyMoney += money + Commission(money);
            else {
                sellMoney += money;
                if (sellPieces)
                    (*sellPieces)[s.setup.code] += o.balance * s.setup.lot;
            }
        }
    }

    // Rewrites all rows that depend on one account: money, holdings, risk figures and the client
    // record. Since Put drops rows that did not change, it can be called freely. Free money is the
    // money less what active buy orders reserve.
    void PutAccount(const Account& a)
    {
        const User& u = a.user;
        int64_t buy = 0, sell = 0;
        Reserved(a, buy, sell);
        const int owner = u.clientId;
        Put(T("POSITIONS"), Rec(*T("POSITIONS")).I("CLIENTID", u.clientId).S("TAG", QStringLiteral("EQTV")).S("CURRCODE", QStringLiteral("SUR"))
                                .S("TRDACCID", u.account).S("FIRMID", u.firm).S("DESCRIPTION", QStringLiteral("Roubles"))
                                .I("OPENBAL", a.moneyOpen).I("CURRENTPOS", a.money).I("PLANNEDPOS", a.money - buy)
                                .I("ORDERBUY", buy).I("ORDERSELL", sell).I("LIMIT1", a.moneyOpen).I("FREE", a.money - buy)
                                .I("NETTO", a.money - a.moneyOpen).I("COMMISSION", a.commission).I("PROFIT", a.money - a.moneyOpen),
            owner);
        int64_t portfolio = a.money;
        // Each holding is valued at the last price of the first security with its code, counted in
        // whole lots, and added to the money to form the portfolio. Codes without a security are
        // passed over.
        for (const auto& [code, h] : a.holdings) {
            const Security* s = FirstByCode(code);
            if (!s)
                continue;
            const int64_t lots = h.current / s->setup.lot;
            const int64_t value = Money(*s, s->last, lots);
            portfolio += value;
            // One row by security and, for a security with an issue, the
            // same holding once more by that issue.
            QStringList issues{QString()};
            if (!IssueCodeOf(*s).isEmpty())
                issues.append(IssueCodeOf(*s));
            for (const QString& issue : issues)
                Put(T("FIRM_HOLDING_TOTAL"), Rec(*T("FIRM_HOLDING_TOTAL")).S("TRDACCID", u.account).S("SECCODE", code).S("ISSUECODE", issue)
                                                 .I("CLIENTID", u.clientId).S("FIRMID", u.firm).S("SECBOARD", s->setup.board).S("DEPOID", u.depoAccount)
                                                 .I("OPENBAL", h.open).I("CURENTPOS", h.current).I("OUTSTANDINGBUY", 0).I("OUTSTANDINGSELL", 0)
                                                 .I("TODAYBUY", h.todayBuy).I("TODAYSELL", h.todaySell)
                                                 .I("AVRPOSNPRICE", lots > 0 ? int64_t(__int128(h.cost) * s->scale / 100 / (lots * s->setup.lot)) : 0)
                                                 .I("POSITIONVALUE", value),
                    owner);
            Put(T("CLR_POSITIONS"), Rec(*T("CLR_POSITIONS")).S("ENTITYID", u.firm).S("SECCODE", code).I("SESSIONID", 1).I("ENTITYTYPE", 1)
                                        .I("INSTTYPE", 1).F("OPENBAL", h.open, 0).F("CURRENTPOS", h.current, 0)
                                        .F("AMOUNTBUY", h.todayBuy, 0).F("AMOUNTSELL", h.todaySell, 0),
                owner);
        }
        Put(T("RISK_INFO"), Rec(*T("RISK_INFO")).I("CLIENTID", u.clientId).S("TRDACCID", u.account).S("FIRMID", u.firm).I("PORTFOLIO", portfolio)
                                .I("PROFIT", portfolio - a.moneyOpen).I("USDRATE", 912350).I("ACTMARGIN", 0)
                                .I("INITIALMARGIN", portfolio / 5).I("MINMARGIN", portfolio / 10).I("PORTFOLIOSTATUS", 0),
            owner);
        Put(T("SVR_CLIENTS"), Rec(*T("SVR_CLIENTS")).I("CLIENTID", u.clientId).S("LOGIN", u.login).S("FULLNAME", QStringLiteral("Demo client %1").arg(u.login))
                                  .I("FIRMID", u.firmId).S("TRDACCID", u.account).S("BROKERREF", u.login.toUpper() + QStringLiteral("/LOCAL"))
                                  .S("TARIFFID", QStringLiteral("DEFAULT")).I("CATEGORY", 1).I("CASH", a.money).I("FREE", a.money - buy)
                                  .I("PLANNEDPOS", a.money - buy).I("ORDERBUY", buy).I("ORDERSELL", sell).I("COMMISSION", a.commission),
            owner);
    }

    // Book rows are built on demand by BookBlock, so a change leaves no row to stamp. Taking a new
    // number from the market-wide counter is what makes Changes send the book again.
    void PutBook(Security& s) { s.book.version = ++version; }

    // --- matching --------------------------------------------------------------
    struct Fill {
        int64_t price = 0;
        int64_t quantity = 0;
        int64_t passiveOrder = 0;
    };

    // Matches an incoming order against the book. price 0: any price.
    std::vector<Fill> Match(Security& s, bool buy, int64_t price, int64_t quantity, bool allOrNothing, int64_t& left)
    {
        // Takes the best level first and the oldest entry within it. Buying 8 up to 102 against 5
        // at 101 and 10 at 102 gives fills of 5 at 101 and 3 at 102, and 7 stay at 102. It changes
        // the book only; the caller must pass each fill to Trade. All fills are collected before
        // that, because a trade can activate a stop whose order matches on this same book.
        std::vector<Fill> fills;
        left = quantity;
        auto& opposite = buy ? s.book.offers : s.book.bids;
        auto crosses = [&](int64_t level) { return price == 0 || (buy ? level <= price : level >= price); };
        // An all-or-nothing order is measured against the book before anything is taken. If the
        // crossing levels hold too little, the book stays untouched, there are no fills, and left
        // still equals the full quantity.
        if (allOrNothing) {
            int64_t available = 0;
            auto count = [&](auto first, auto last) {
                for (auto it = first; it != last && available < quantity && crosses(it->first); ++it)
                    for (const Entry& e : it->second)
                        available += e.quantity;
            };
            // Both sides are counted from the best price outwards, which for bids means from the
            // end of the map. Otherwise the first level that does not cross would end the count
            // too soon.
            if (buy)
                count(opposite.begin(), opposite.end());
            else
                count(opposite.rbegin(), opposite.rend());
            if (available < quantity)
                return fills;
        }
        // Each pass takes at most one entry, so the loop ends within the
        // book's entries.
        while (left > 0 && !opposite.empty()) {
            auto best = buy ? opposite.begin() : std::prev(opposite.end());
            if (!crosses(best->first))
                break;
            Level& level = best->second;
            Entry& e = level.front();
            const int64_t take = std::min(left, e.quantity);
            // The fill carries the price of the waiting entry, not the limit of the incoming
            // order, and the number of the client order it hit, or 0 for a simulated participant.
            fills.push_back(Fill{best->first, take, e.orderNo});
            e.quantity -= take;
            left -= take;
            // Used-up entries and empty levels are removed at once, which keeps the rule that an
            // existing level has a front entry.
            if (e.quantity <= 0)
                level.pop_front();
            if (level.empty())
                opposite.erase(best);
        }
        if (!fills.empty())
            PutBook(s);
        return fills;
    }

    // Adds to the end of the queue at this price and creates the level if needed. It does not
    // match, so the caller must make sure that the price does not cross the other side. Order
    // number 0 marks an entry that Trim may remove.
    void Rest(Security& s, bool buy, int64_t price, int64_t quantity, int64_t orderNo)
    {
        (buy ? s.book.bids : s.book.offers)[price].push_back(Entry{orderNo, quantity});
        PutBook(s);
        s.dirty = true;
    }

    // Finds the level by the order's price and removes the entries with its number. An order that
    // is no longer in the book is no error. The emptied level has to be erased for the sake of
    // Match.
    void RemoveFromBook(Security& s, const Order& o)
    {
        auto& side = o.side == QLatin1String("B") ? s.book.bids : s.book.offers;
        const auto level = side.find(o.price);
        if (level == side.end())
            return;
        auto& entries = level->second;
        entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.orderNo == o.no; }),
                      entries.end());
        if (entries.empty())
            side.erase(level);
        PutBook(s);
        s.dirty = true;
    }

    // One trade: the tables every participant sees, then the own sides.
    void Trade(int sec, const QString& aggressorSide, const Fill& fill, Order* aggressor)
    {
        // Updates the security, writes the public trade and the bars, then books the clients'
        // sides, and looks at stops last. A null aggressor or a passive order number of 0 is a
        // simulated participant, who has no account to book. One trade can touch two client
        // orders, and both sides then carry the same trade number.
        Security& s = securities[size_t(sec)];
        const int64_t tradeNo = nextTradeNo++;
        const int64_t now = Now();
        // The first trade sets open, high and low together. This has to happen before the count is
        // raised, and before the minimum below, which would otherwise keep the initial 0 as the
        // day's low.
        if (s.numTrades == 0)
            s.open = s.high = s.low = fill.price;
        s.last = fill.price;
        s.high = std::max(s.high, fill.price);
        s.low = std::min(s.low, fill.price);
        s.lastQty = fill.quantity;
        s.numTrades += 1;
        s.volume += fill.quantity * s.setup.lot;
        s.value += ExchangeValue(s, fill.price, fill.quantity);
        s.lastTime = now;
        s.dirty = true;
        Put(T("ALL_TRADES"), Rec(*T("ALL_TRADES")).I("TRADENO", tradeNo).I("TRADETIME", now).S("SECBOARD", s.setup.board)
                                 .S("SECCODE", s.setup.code).I("PRICE", fill.price).I("QUANTITY", fill.quantity)
                                 .I("VALUE", ExchangeValue(s, fill.price, fill.quantity)).S("BUYSELL", aggressorSide)
                                 .S("SETTLECODE", QStringLiteral("T0")));
        UpdateBars(s, fill.price, fill.quantity);
        if (aggressor)
            OwnFill(*aggressor, tradeNo, fill.price, fill.quantity);
        if (fill.passiveOrder) {
            const auto it = orders.find(fill.passiveOrder);
            if (it != orders.end())
                OwnFill(it->second, tradeNo, fill.price, fill.quantity);
        }
        // Stops are checked at the very end because they compare with the last price set above,
        // and an activated one enters an order that can call Trade again for the same security.
        CheckStops(sec);
    }

    // The order passed in must be the one stored in Impl::orders. Its balance is lowered before
    // OwnTrade writes the account, since Reserved reads the stored orders there and would
    // otherwise still hold back money for the part just filled.
    void OwnFill(Order& o, int64_t tradeNo, int64_t price, int64_t quantity)
    {
        o.balance -= quantity;
        o.updateTime = Now();
        if (o.balance <= 0)
            o.status = QStringLiteral("M");
        PutOrder(o);
        OwnTrade(o, tradeNo, price, quantity);
    }

    // The own side of a trade: TRADES, the trade report, money and holdings.
    void OwnTrade(const Order& o, int64_t tradeNo, int64_t price, int64_t quantity)
    {
        const Security& s = securities[size_t(o.sec)];
        const int64_t money = Money(s, price, quantity);
        const int64_t fee = Commission(money);
        Put(T("TRADES"), Rec(*T("TRADES")).I("TRADENO", tradeNo).S("BUYSELL", o.side).I("ORDERNO", o.no).I("TRADETIME", Now())
                             .S("SECBOARD", s.setup.board).S("SECCODE", s.setup.code).I("PRICE", price).I("QUANTITY", quantity)
                             .I("VALUE", ExchangeValue(s, price, quantity)).S("ACCOUNT", o.account).S("USERID", o.login)
                             .S("FIRMID", o.firm).S("BROKERREF", o.brokerRef).S("EXTREF", o.extRef)
                             .S("SETTLECODE", QStringLiteral("T0")).I("SETTLEDATE", 0).I("COMMISSION", fee)
                             .S("ISSUECODE", IssueCodeOf(s)),
            o.owner);
        Put(T("REPORTS"), Rec(*T("REPORTS")).I("REPORTNO", nextReportNo++).I("REPORTDATE", Now() / 86400 * 86400).I("REPORTTIME", Now())
                              .S("REPORTTYPE", QStringLiteral("T")).S("REPORTKIND", o.side).S("STATUS", QStringLiteral("C"))
                              .S("SECBOARD", s.setup.board).S("SECCODE", s.setup.code).S("TRDACCID", o.account).S("FIRMID", o.firm)
                              .S("USERID", o.login).S("CPFIRMID", QLatin1String(kOtherFirm)).I("QUANTITY", quantity)
                              .I("VALUE", ExchangeValue(s, price, quantity)).I("COMMISSION", fee),
            o.owner);
        // The trade and report rows are written even when no account exists for the owner; just
        // the booking of money and holdings is left out then.
        const auto it = accounts.find(o.owner);
        if (it == accounts.end())
            return;
        Account& a = it->second;
        Holding& h = a.holdings[s.setup.code];
        const int64_t pieces = quantity * s.setup.lot;
        // A buy costs the money plus the fee, a sale brings the money less the fee. The position's
        // cost leaves out fees, so buying 3 lots of 10 at 12345 takes 370350 + 185 from the
        // account and adds 370350 to the cost.
        if (o.side == QLatin1String("B")) {
            a.money -= money + fee;
            h.current += pieces;
            h.todayBuy += pieces;
            h.cost += money;
        } else {
            a.money += money - fee;
            h.current -= pieces;
            h.todaySell += pieces;
            // A sale takes its proceeds off the cost, but no more than the cost itself, and a
            // position sold to zero starts over at 0.
            h.cost = h.current > 0 ? h.cost - std::min(h.cost, money) : 0;
        }
        a.commission += fee;
        PutAccount(a);
    }

    void UpdateBars(const Security& s, int64_t price, int64_t quantity)
    {
        // Feeds one trade into the five-minute bar and the day's bar. Bars hold prices in plain
        // units, so the scaled price is divided first. The start of a bar is the time rounded
        // down: second 1000 belongs to the bar that starts at 900.
        const double p = double(price) / double(s.scale);
        const int64_t now = Now();
        const int64_t barStart = now / 300 * 300;
        const int secNo = securityByKey.value(s.key);
        auto touch = [&](std::map<QString, Bar>& bars, const char* table, int64_t start, int period, int64_t index) {
            // Each security has one map entry per bar start; the indexing creates it on the first
            // trade. The row is then rewritten with each trade, so clients see the current bar
            // grow.
            const QString key = s.key + QLatin1Char('/') + QString::number(start);
            Bar& b = bars[key];
            if (b.recId == 0) {
                b.recId = int64_t(secNo) * 1000000 + index;
                b.open = b.high = b.low = p;
                b.time = start;
            }
            b.high = std::max(b.high, p);
            b.low = std::min(b.low, p);
            b.close = p;
            b.volume += double(quantity * s.setup.lot);
            Put(T(table), Rec(*T(table)).I("RECID", b.recId).S("TICKER", s.setup.code).I("PERIOD", period).I("TIME", b.time)
                              .D("OPEN", b.open).D("HIGH", b.high).D("LOW", b.low).D("CLOSE", b.close).D("VOLUME", b.volume));
        };
        touch(intraday, "HISTORY", barStart, 5, (barStart - startMs / 1000) / 300 + 1000);
        const int64_t dayStart = startMs / 1000 / 86400 * 86400;
        // The day's own bar has number 100 within its security. SeedDailyHistory uses 100 - d for
        // d from 20 to 1, so the earlier days take 80 to 99 and the current bar does not replace
        // any of them.
        touch(daily, "HISTORY_DAILY", dayStart, 1440, 100);
    }

    // Called by the constructor after Build, so its draws do not disturb those of the warm-up.
    // Boards without simulated trading get no history.
    void SeedDailyHistory()
    {
        for (size_t i = 0; i < securities.size(); ++i) {
            const Security& s = securities[i];
            if (s.setup.volatility <= 0)
                continue;
            double close = double(s.prevPrice) / double(s.scale);
            const int64_t dayStart = startMs / 1000 / 86400 * 86400;
            for (int d = 20; d >= 1; --d) {
                // The open lies within 1.5 % of the close. High and low are set from the larger
                // and the smaller of the two, so both always lie inside the bar's range.
                const double open = close * (1 + double(Uniform(-150, 150)) / 10000);
                const double high = std::max(open, close) * (1 + double(Uniform(0, 120)) / 10000);
                const double low = std::min(open, close) * (1 - double(Uniform(0, 120)) / 10000);
                Put(T("HISTORY_DAILY"), Rec(*T("HISTORY_DAILY")).I("RECID", int64_t(i) * 1000000 + 100 - d).S("TICKER", s.setup.code)
                                            .I("PERIOD", 1440).I("TIME", dayStart - int64_t(d) * 86400).D("OPEN", open).D("HIGH", high)
                                            .D("LOW", low).D("CLOSE", close).D("VOLUME", double(Uniform(1000, 90000) * s.setup.lot)));
                close = open;
            }
        }
    }

    // --- stop orders -----------------------------------------------------------
    void CheckStops(int sec)
    {
        // A stop that waits for a rise is due at or above its alert price, one that waits for a
        // fall at or below it. With an alert at 12400 the first fires at a last price of 12400 as
        // well as at 12410.
        const int64_t last = securities[size_t(sec)].last;
        std::vector<int64_t> due;
        for (const auto& [no, st] : stops)
            if (st.sec == sec && st.status == QLatin1String("O") &&
                (st.direction > 0 ? last >= st.alertPrice : last <= st.alertPrice))
                due.push_back(no);
        for (int64_t no : due)
            Activate(stops[no]);
    }

    int64_t Activate(StopOrder& st)
    {
        // The status leaves O before the order is entered, because Enter can trade and lead back
        // to CheckStops, which picks stops with status O.
        st.status = QStringLiteral("M");
        st.withdrawTime = Now();
        Order o;
        o.owner = st.owner;
        o.login = st.login;
        o.firm = st.firm;
        o.account = st.account;
        o.sec = st.sec;
        o.side = st.side;
        // A stop without a price becomes a market order whose unfilled balance is cancelled. With
        // a price, the new order takes over the stop's own handling of the balance.
        o.mktLimit = st.price == 0 ? QStringLiteral("M") : QStringLiteral("L");
        o.immCancel = st.price == 0 ? QStringLiteral("W") : st.immCancel;
        o.price = st.price;
        o.quantity = st.quantity;
        o.brokerRef = st.brokerRef;
        o.extRef = st.extRef;
        st.orderNo = Enter(o);
        PutStop(st);
        return st.orderNo;
    }

    // Enters an own order: matches, rests or cancels its balance; returns its number.
    int64_t Enter(Order& o)
    {
        // The common path for new, moved and activated orders. It assigns the number and resets
        // time, balance and status, so a caller may pass in a copy of an older order. It does not
        // check funds, board or price.
        Security& s = securities[size_t(o.sec)];
        o.no = nextOrderNo++;
        o.time = o.updateTime = Now();
        o.balance = o.quantity;
        o.status = QStringLiteral("O");
        // The order is stored before it is matched, since the trades work on the stored one. The
        // copy passed in is out of date until it is refreshed at the end.
        orders[o.no] = o;
        const bool buy = o.side == QLatin1String("B");
        int64_t left = 0;
        // N as the handling of the balance asks for all or nothing; W takes what is there. Both
        // cancel what is left. An order for 10 lots that finds 4 ends with status W and a balance
        // of 6 under W, but with no trade at all under N.
        const std::vector<Fill> fills = Match(s, buy, o.price, o.quantity, o.immCancel == QLatin1String("N"), left);
        for (const Fill& f : fills)
            Trade(o.sec, o.side, f, &orders[o.no]);
        Order& stored = orders[o.no];
        const bool market = stored.price == 0;
        if (stored.balance > 0) {
            if (market || stored.immCancel == QLatin1String("W") || stored.immCancel == QLatin1String("N")) {
                // The balance of an immediate or market order never rests.
                stored.status = QStringLiteral("W");
                stored.withdrawTime = Now();
            } else {
                Rest(s, buy, stored.price, stored.balance, stored.no);
            }
        }
        // Written once more after matching, because a balance that was cancelled or put in the
        // queue has changed the order since its last fill, and an order without fills has not been
        // written at all yet.
        PutOrder(stored);
        if (const auto a = accounts.find(stored.owner); a != accounts.end())
            PutAccount(a->second);
        s.dirty = true;
        // Hands the final balance and status back to the caller; DoOrder builds its reply text
        // from them.
        o = stored;
        return o.no;
    }

    // --- the simulated participants -------------------------------------------
    void Participate(int sec)
    {
        // One action of the crowd in one security: move the believed price, then either take from
        // the book or add to it. The believed price walks up to the volatility in steps each way
        // and stays at five steps or more, so that prices below it remain positive.
        Security& s = securities[size_t(sec)];
        const int vol = s.setup.volatility;
        s.fair = std::max<int64_t>(s.step * 5, s.fair + Uniform(-vol, vol) * s.step);
        const int64_t bid = s.book.bids.empty() ? s.fair - s.step : s.book.bids.rbegin()->first;
        const int64_t offer = s.book.offers.empty() ? s.fair + s.step : s.book.offers.begin()->first;
        const int64_t mid = (bid + offer) / 2;
        if (Chance(45)) {
            // Buyers are favoured when the believed price lies above the middle of the book and
            // sellers when it does not. This pull makes the traded price follow the walk.
            bool buy = s.fair > mid ? Chance(70) : Chance(30);
            const int64_t quantity = Uniform(1, 15) * orderScale;
            // The limit reaches up to two steps through the best price, so an order can take more
            // than one level but does not sweep the book. What is not filled is dropped, not
            // queued.
            const int64_t limit = buy ? offer + Uniform(0, 2) * s.step : std::max(s.step, bid - Uniform(0, 2) * s.step);
            int64_t left = 0;
            for (const Fill& f : Match(s, buy, limit, quantity, false, left))
                Trade(sec, buy ? QStringLiteral("B") : QStringLiteral("S"), f, nullptr);
        } else {
            const bool buy = Chance(50);
            const int64_t distance = Uniform(1, 6) * s.step;
            // The new quote stays at least one step away from the best opposite price, so it
            // cannot cross. With a believed price of 10000, a step of 5, a distance of 15 and an
            // offer at 10005, a buy goes to the lower of 9985 and 10000.
            int64_t price = buy ? std::min(s.fair - distance, offer - s.step) : std::max(s.fair + distance, bid + s.step);
            price = std::max(s.step, price / s.step * s.step);
            Rest(s, buy, price, Uniform(1, 30) * Uniform(1, 3), 0);
        }
        Trim(s);
        // Refills a side that was emptied, so that after each action there are both a bid and an
        // offer to trade against.
        if (s.book.bids.empty())
            Rest(s, true, std::max(s.step, s.fair - s.step * 2), Uniform(5, 30), 0);
        if (s.book.offers.empty())
            Rest(s, false, s.fair + s.step * 2, Uniform(5, 30), 0);
    }

    // Keeps a book to a dozen levels a side: the far anonymous entries go.
    void Trim(Security& s)
    {
        auto trim = [&](std::map<int64_t, Level>& side, bool fromTop) {
            int guard = 0;
            while (int(side.size()) > kMaxLevels && guard++ < 64) {
                // The far end is the lowest bid or the highest offer. When a client's order sits
                // in that level, its anonymous neighbours are removed but the level stays and the
                // trimming of this side ends, so a book can hold more levels than the limit.
                auto far = fromTop ? std::prev(side.end()) : side.begin();
                Level& level = far->second;
                level.erase(std::remove_if(level.begin(), level.end(), [](const Entry& e) { return e.orderNo == 0; }), level.end());
                if (level.empty())
                    side.erase(far);
                else
                    break;   // own orders stay where they are
            }
        };
        trim(s.book.bids, false);
        trim(s.book.offers, true);
    }

    void PostNews()
    {
        std::vector<int> shares;
        for (size_t i = 0; i < securities.size(); ++i)
            if (securities[i].setup.board == QLatin1String("TQBR"))
                shares.push_back(int(i));
        // News is about shares of board TQBR, so a scenario without any has none. The return also
        // keeps Uniform from being called with an upper bound of -1.
        if (shares.empty())
            return;
        const Security& s = securities[size_t(shares[size_t(Uniform(0, int64_t(shares.size()) - 1))])];
        const char* subject = kNewsSubjects[Uniform(0, int64_t(std::size(kNewsSubjects)) - 1)];
        const QString title = QString::fromLatin1(subject).arg(s.setup.name);
        Put(T("NEWS"), Rec(*T("NEWS")).I("NEWSNO", nextNewsNo++).I("TIME", Now()).S("SOURCE", QStringLiteral("Vormlink Wire"))
                           .S("SUBJECT", title).S("CONTENTTYPE", QStringLiteral("T"))
                           .S("BODY", title + QStringLiteral(". The company's shares last traded at %1.").arg(double(s.last) / double(s.scale), 0, 'f', s.setup.decimals)));
    }

    void PostMessage(const QString& from, const QString& to, int toClient, const QString& text, int fromClient, int replyTo,
                     int firmFrom = 0, int firmTo = 0, const QString& urgency = QStringLiteral("N"))
    {
        // Each call takes a new message number and so adds a row. Sender client 0 stands for the
        // exchange, recipient 0 and an empty name for a message to nobody in particular.
        Put(T("BCMESSAGES"), Rec(*T("BCMESSAGES")).I("MESSAGENO", nextMessageNo++).I("MSGTIME", Now()).S("URGENCY", urgency)
                                 .S("FROMUSER", from).S("TOUSER", to).I("FIRMIDFROM", firmFrom).I("FIRMIDTO", firmTo)
                                 .I("CLIENTIDFROM", fromClient).I("CLIENTIDTO", toClient).I("REPLYTO", replyTo).S("MSGTEXT", text));
    }

    void UpdateIndexes()
    {
        const QList<IndexSetup> indexes = scenario.indexes.isEmpty() ? DemoIndexes() : scenario.indexes;
        for (const IndexSetup& x : indexes) {
            double sum = 0;
            int count = 0;
            for (const QString& code : x.members) {
                if (const Security* s = FirstByCode(code)) {
                    sum += double(s->last) / double(std::max<int64_t>(1, s->prevPrice));
                    ++count;
                }
            }
            // Two decimals around 1000.00, the value at yesterday's prices.
            const int64_t value = count ? std::llround(sum / count * 100000.0) : 100000;
            const int64_t base = 100000;
            Put(T("INDEXES"), Rec(*T("INDEXES")).S("INDEXBOARD", QStringLiteral("SNDX")).S("INDEXCODE", x.code).S("SHORTNAME", x.code)
                                  .S("NAME", x.name).I("DECIMALS", 2).I("CURRENTVALUE", value).I("LASTVALUE", base)
                                  .I("HIGH", std::max(value, base)).I("LOW", std::min(value, base)).I("CHANGE", value - base)
                                  .I("VALTODAY", 0).I("CAPITALIZATION", value * 1000000).I("TIME", Now()));
        }
    }

    void OneStep() { OneStep(stepMs); }
    // Moves the clock first, so that the trades of the step carry the new time. It writes trades,
    // bars, news and messages itself but not the securities, whose rows wait for RefreshDirty; a
    // caller that runs many steps needs to refresh once at the end.
    void OneStep(int64_t ms)
    {
        ++steps;
        elapsedMs += ms;
        std::vector<int> active;
        for (size_t i = 0; i < securities.size(); ++i)
            if (securities[i].setup.volatility > 0)
                active.push_back(int(i));
        if (!active.empty()) {
            // A sixth of the traded securities act per step, and at least one: 30 securities give
            // 5 actions. They are drawn independently, so the same one can act twice in a step.
            const int moves = std::max<int>(1, int(active.size()) / 6);
            for (int n = 0; n < moves; ++n)
                Participate(active[size_t(Uniform(0, int64_t(active.size()) - 1))]);
        }
        if (Chance(1))
            PostNews();
        if (Uniform(1, 400) == 1)
            PostMessage(QStringLiteral("EXCHANGE"), QString(), 0,
                        QString::fromLatin1(kMessages[Uniform(0, int64_t(std::size(kMessages)) - 1)]), 0, 0);
        if (steps % 10 == 0 && T("RATING")) {
            Table& rating = *T("RATING");
            if (!rating.rows.empty()) {
                const size_t i = size_t(Uniform(0, int64_t(rating.rows.size()) - 1));
                // Works on a copy of the record and hands it to Put with its old owner, so the
                // change is compared and stamped like any other.
                Rec r(rating, rating.rows[i].record);
                r.I("PORTFOLIO", r.GetI("PORTFOLIO") + Uniform(-200000, 200000));
                Put(&rating, r, rating.rows[i].owner);
            }
        }
    }

    // Rows that follow the whole market, written once per step or transaction.
    void RefreshDirty()
    {
        // Accounts are rewritten without a flag of their own because their value follows the last
        // prices of all they hold; Put filters out those that did not change. The stops come after
        // the clock, whose time decides on their expiry.
        for (Security& s : securities)
            if (s.dirty)
                PutSecurity(s);
        UpdateIndexes();
        for (auto& [id, a] : accounts)
            PutAccount(a);
        PutSystemTime();
        ExpireStops();
    }

    // The exchange's clock as of now: a reply carries the time it is sent
    // at, not that of the last step, which a busy machine may hold back by
    // seconds.
    int64_t stampedSecond = -1;
    void PutSystemTime()
    {
        stampedSecond = Now();
        Put(T("TESYSTIME"), Rec(*T("TESYSTIME")).I("TIME", stampedSecond).I("MEMORYUSAGE", 180 + steps % 40).I("CPUUSAGE", 3 + steps % 7)
                                .I("CURRENTCONNECTIONS", connections).I("ACTIVECONNECTIONS", connections)
                                .I("TOTALCONNECTIONS", totalConnections));
    }
    void KeepPace()
    {
        if (!scenario.clockOffsetMinutes)
            return;
        QDateTime now = ExchangeNow(scenario);
        if (scenario.date.isValid())
            now.setDate(scenario.date);
        // Moves the clock forward to the exchange's time when it lags by more than a step, without
        // trading for the time skipped. A clock that is ahead is left alone, so the market's time
        // does not run backwards.
        const int64_t behind = now.toMSecsSinceEpoch() - NowMs();
        if (behind > stepMs)
            elapsedMs += behind;
    }
    void StampClock()
    {
        // Writes the clock at most once per second of market time; calls for further replies
        // within the same second leave the table unchanged.
        if (Now() != stampedSecond)
            PutSystemTime();
    }

    void ExpireStops()
    {
        for (auto& [no, st] : stops) {
            // An end time of 0 means that the stop does not expire. It is still valid in the
            // second of its end time and ends in the one after.
            if (st.status == QLatin1String("O") && st.endTime > 0 && Now() > st.endTime) {
                st.status = QStringLiteral("E");
                PutStop(st);
            }
        }
    }

    // --- transactions ------------------------------------------------------------
    const TransactionDescription* Layout(const QString& name, const QString& params, QString& iface) const
    {
        for (Iface which : {Iface::Exchange, Iface::Broker}) {
            for (const TransactionDescription& t : CatalogTransactions(which)) {
                if (t.name != name)
                    continue;
                qsizetype width = 0;
                for (const auto& f : t.input)
                    width += f.size;
                if (width == params.size()) {
                    iface = which == Iface::Exchange ? QStringLiteral("exchange") : QStringLiteral("broker");
                    return &t;
                }
            }
        }
        return nullptr;
    }

    static QString ExpectedWidths(const QString& name)
    {
        // Lists the widths known for a name for the refusal text. An empty result means that
        // neither interface has the name, which is how Execute tells an unknown transaction from
        // one of the wrong length.
        QStringList widths;
        for (Iface which : {Iface::Exchange, Iface::Broker}) {
            for (const TransactionDescription& t : CatalogTransactions(which)) {
                if (t.name != name)
                    continue;
                qsizetype width = 0;
                for (const auto& f : t.input)
                    width += f.size;
                widths.append(QString::number(width));
            }
        }
        return widths.join(QStringLiteral(" or "));
    }

    // A price text: whole scaled digits, or digits with a decimal point
    // scaled by the security's decimals. False for anything else ("#####").
    static bool ParsePrice(const QString& text, int decimals, int64_t& value)
    {
        // With 2 decimals, 12345 and 123.45 both give 12345, and 123.4 gives 12340. Decimals
        // beyond the security's own are cut off, so 123.456 is 12345 as well. A blank text is a
        // valid 0, which order code treats as no price.
        const QString t = text.trimmed();
        if (t.isEmpty()) {
            value = 0;
            return true;
        }
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        bool ok = false;
        if (dot < 0) {
            value = t.toLongLong(&ok);
            return ok;
        }
        const QString whole = t.left(dot);
        QString fraction = t.mid(dot + 1);
        // The sign is read from the text, because the whole part of -0.5 converts to 0 and loses
        // it. The value is therefore built from absolute parts and negated at the end, which gives
        // -50 at 2 decimals.
        const bool negative = whole.startsWith(QLatin1Char('-'));
        const int64_t w = whole.isEmpty() || whole == QLatin1String("-") ? 0 : whole.toLongLong(&ok);
        if (!whole.isEmpty() && whole != QLatin1String("-") && !ok)
            return false;
        for (QChar c : fraction)
            if (!c.isDigit())
                return false;
        fraction = fraction.leftJustified(decimals, QLatin1Char('0'), true);
        int64_t scale = 1;
        for (int i = 0; i < decimals; ++i)
            scale *= 10;
        const int64_t f = fraction.isEmpty() ? 0 : fraction.toLongLong();
        value = (negative ? -1 : 1) * (std::llabs(w) * scale + f);
        return true;
    }

    // A blank field is a valid 0. For other text that is no number, Qt's conversion gives 0 along
    // with false, so callers that ignore the result go on with 0.
    static bool ParseCount(const QString& text, int64_t& value)
    {
        const QString t = text.trimmed();
        if (t.isEmpty()) {
            value = 0;
            return true;
        }
        bool ok = false;
        value = t.toLongLong(&ok);
        return ok;
    }

    TransactionOutcome Execute(const QString& name, const QString& params, const User& user)
    {
        // Cuts the fixed-width parameters into fields, runs the handler for the name and refreshes
        // the rows that depend on the market. Handlers report a refusal through the result and
        // message and return normally, so the refresh runs after them too. A request without a
        // known layout ends earlier and changes nothing.
        TransactionOutcome out;
        const TransactionDescription* t = Layout(name, params, out.iface);
        if (!t) {
            const QString widths = ExpectedWidths(name);
            out.result = kBadRequest;
            out.message = widths.isEmpty()
                              ? QStringLiteral("Unknown transaction %1").arg(name)
                              : QStringLiteral("The parameters of %1 are %2 characters, not %3").arg(name).arg(params.size()).arg(widths);
            return out;
        }
        QHash<QString, QString> f;
        qsizetype position = 0;
        // The outcome keeps trimmed values, while the handlers get the text as it was sent,
        // because a blank can carry meaning in a one-character field. Handlers trim what they read
        // where that is not so.
        for (const auto& field : t->input) {
            const QString value = params.mid(position, field.size);
            position += field.size;
            out.fields.emplace_back(field.name, value.trimmed());
            f.insert(field.name, value);
        }
        AddAccount(user);
        Account& account = accounts[user.clientId];
        if (name == QLatin1String("PING")) {
            out.message = QStringLiteral("PING");
        } else if (name == QLatin1String("ORDER") || name == QLatin1String("CCP_REPO_ORDER")) {
            DoOrder(f, account, name == QLatin1String("CCP_REPO_ORDER"), out);
        } else if (name == QLatin1String("STOPORDER")) {
            DoStopOrder(f, account, out);
        } else if (name == QLatin1String("WD_ORDER_BY_NUMBER")) {
            DoWithdraw(f, account, out);
        } else if (name == QLatin1String("WD_ORDERS")) {
            DoWithdrawOrders(f, account, out);
        } else if (name == QLatin1String("WD_STOPORDER_BY_NUMBER") || name == QLatin1String("STOPORDER_ACTIVATE")) {
            DoStopByNumber(f, account, name == QLatin1String("STOPORDER_ACTIVATE"), out);
        } else if (name == QLatin1String("WD_STOPORDERS")) {
            DoWithdrawStops(f, account, out);
        } else if (name == QLatin1String("NEGDEAL") || name == QLatin1String("REPO_NEGDEAL") ||
                   name == QLatin1String("EXT_REPO_NEGDEAL") || name == QLatin1String("CCP_REPO_NEGDEAL")) {
            DoDeal(name, f, account, out);
        } else if (name == QLatin1String("WD_NEGDEAL")) {
            DoWithdrawDeal(f, account, out);
        } else if (name == QLatin1String("MOVE_ORDERS")) {
            DoMoveOrders(f, account, out);
        } else if (name == QLatin1String("MESSAGE_SEND")) {
            DoMessage(f, account, out);
        } else if (name == QLatin1String("MESSAGE_DELETE")) {
            DoDeleteMessage(f, out);
        } else if (name == QLatin1String("REGISTER_PLAYER")) {
            DoRegisterPlayer(f, account, out);
        } else if (name == QLatin1String("INSTRUMENT_ADD") || name == QLatin1String("INSTRUMENT_DELETE")) {
            DoInstrument(f, account, name == QLatin1String("INSTRUMENT_ADD"), out);
        } else {
            out.result = kBadRequest;
            out.message = QStringLiteral("Transaction %1 is not supported").arg(name);
        }
        RefreshDirty();
        return out;
    }

    // Common checks of an order: security, side, quantity, price.
    bool OrderBasics(const QHash<QString, QString>& f, int& sec, QString& side, int64_t& price, int64_t& quantity,
                     TransactionOutcome& out, const char* priceField = "PRICE")
    {
        // Stops at the first failed check and leaves its reason in the outcome; the values
        // returned by reference are meaningful only when it returns true. A price of 0 passes,
        // since it can stand for a market order, and the caller decides whether that is allowed.
        sec = FindSecurity(f.value(QStringLiteral("SECBOARD")).trimmed(), f.value(QStringLiteral("SECCODE")).trimmed());
        if (sec < 0) {
            out.result = kRejected;
            out.message = QStringLiteral("Security %1 %2 is not traded here").arg(f.value(QStringLiteral("SECBOARD")).trimmed(), f.value(QStringLiteral("SECCODE")).trimmed());
            return false;
        }
        const Security& s = securities[size_t(sec)];
        side = f.value(QStringLiteral("BUYSELL")).trimmed();
        if (side != QLatin1String("B") && side != QLatin1String("S")) {
            out.result = kRejected;
            out.message = QStringLiteral("Side must be B or S, not \"%1\"").arg(side);
            return false;
        }
        // The upper limit of 100 million lots also keeps the later products of price, quantity and
        // lot size small.
        if (!ParseCount(f.value(QStringLiteral("QUANTITY")), quantity) || quantity <= 0 || quantity > 100000000) {
            out.result = kRejected;
            out.message = QStringLiteral("Bad quantity \"%1\"").arg(f.value(QStringLiteral("QUANTITY")).trimmed());
            return false;
        }
        if (!ParsePrice(f.value(QLatin1String(priceField)), s.setup.decimals, price) || price < 0) {
            out.result = kRejected;
            out.message = QStringLiteral("Bad price \"%1\"").arg(f.value(QLatin1String(priceField)).trimmed());
            return false;
        }
        // With a step of 5, a price of 12345 is accepted and 12347 refused. Keeping client prices
        // on the grid is what lets them share levels with the simulated orders.
        if (price % s.step != 0) {
            out.result = kRejected;
            out.message = QStringLiteral("Price %1 is not a multiple of the price step %2").arg(price).arg(s.step);
            return false;
        }
        return true;
    }

    // Refuses an order the account cannot pay for or deliver.
    bool Affordable(const Account& a, const Security& s, bool buy, int64_t price, int64_t quantity, TransactionOutcome& out) const
    {
        // Compares with what the active orders leave free, not with the whole balance, so several
        // orders together cannot promise the same money or pieces twice.
        int64_t buyMoney = 0, sellMoney = 0;
        std::map<QString, int64_t> sellPieces;
        Reserved(a, buyMoney, sellMoney, &sellPieces);
        if (buy) {
            int64_t cost = 0;
            if (price > 0) {
                cost = Money(s, price, quantity);
            } else {
                // A market order has no price to multiply, so its cost is read off the offers it
                // would take. Quantity beyond the book's depth costs nothing here, because that
                // part is cancelled and not queued.
                int64_t left = quantity;
                for (auto it = s.book.offers.begin(); it != s.book.offers.end() && left > 0; ++it)
                    for (const Entry& e : it->second) {
                        const int64_t take = std::min(left, e.quantity);
                        cost += Money(s, it->first, take);
                        left -= take;
                        if (left == 0)
                            break;
                    }
            }
            // With 370500 free, 3 lots of 10 at 12345 need 370350 plus a fee of 185, which is
            // 370535, and the order is refused: it needs 3705.35 and 3705.00 is free.
            const int64_t need = cost + Commission(cost);
            if (need > a.money - buyMoney) {
                out.result = kRejected;
                out.message = QStringLiteral("Insufficient funds: the order needs %1.%2, %3.%4 is free")
                                  .arg(need / 100).arg(need % 100, 2, 10, QLatin1Char('0'))
                                  .arg((a.money - buyMoney) / 100).arg(std::llabs(a.money - buyMoney) % 100, 2, 10, QLatin1Char('0'));
                return false;
            }
        } else {
            const auto h = a.holdings.find(s.setup.code);
            // Pieces already offered by active sells of the same code are taken off first,
            // whichever board those orders stand on.
            const int64_t have = (h == a.holdings.end() ? 0 : h->second.current) - sellPieces[s.setup.code];
            if (quantity * s.setup.lot > have) {
                out.result = kRejected;
                out.message = QStringLiteral("Insufficient securities: %1 pieces of %2 are free").arg(std::max<int64_t>(0, have)).arg(s.setup.code);
                return false;
            }
        }
        return true;
    }

    void DoOrder(const QHash<QString, QString>& f, Account& a, bool ccp, TransactionOutcome& out)
    {
        int sec = -1;
        QString side;
        int64_t price = 0, quantity = 0;
        // Checks run from the general to the costly: form, board, price kind, then funds. Nothing
        // is stored until all have passed, so a refused order leaves no trace in the order table
        // and uses up no number.
        if (!OrderBasics(f, sec, side, price, quantity, out))
            return;
        Security& s = securities[size_t(sec)];
        // Repo orders and board EQRP belong together: either one without the other is refused.
        // Other boards without simulated trading take no orders at all, just deals.
        const bool ccpBoard = s.setup.board == QLatin1String("EQRP");
        if (ccp != ccpBoard) {
            out.result = kRejected;
            out.message = ccp ? QStringLiteral("Repo orders go to board EQRP, not %1").arg(s.setup.board)
                              : QStringLiteral("Board %1 takes repo orders only").arg(s.setup.board);
            return;
        }
        if (s.setup.volatility <= 0 && !ccp) {
            out.result = kRejected;
            out.message = QStringLiteral("Board %1 takes negotiated deals only").arg(s.setup.board);
            return;
        }
        const QString mktLimit = f.value(QStringLiteral("MKTLIMIT")).trimmed();
        // An order marked M ignores any price that came with it. One marked L must have a price;
        // with any other mark, a price of 0 makes it a market order, and the stored mark is set to
        // match the price further down.
        if (mktLimit == QLatin1String("M"))
            price = 0;
        if (price == 0 && mktLimit == QLatin1String("L")) {
            out.result = kRejected;
            out.message = QStringLiteral("A limited order needs a price");
            return;
        }
        if (!Affordable(a, s, side == QLatin1String("B"), price, quantity, out))
            return;
        Order o;
        o.owner = a.user.clientId;
        o.login = a.user.login;
        o.firm = a.user.firm;
        o.account = f.value(QStringLiteral("ACCOUNT")).trimmed();
        if (o.account.isEmpty())
            o.account = a.user.account;
        o.sec = sec;
        o.side = side;
        o.mktLimit = price == 0 ? QStringLiteral("M") : QStringLiteral("L");
        o.splitFlag = f.value(QStringLiteral("SPLITFLAG")).trimmed();
        // IMMCANCEL is one character where a blank means "put in queue".
        o.immCancel = f.value(QStringLiteral("IMMCANCEL"), QStringLiteral(" ")).left(1);
        o.enterType = f.value(QStringLiteral("PRICEYIELDENTERTYPE")).trimmed();
        o.price = price;
        o.quantity = quantity;
        // A hidden quantity that is blank or unreadable counts as 0; it is shown in the order's
        // row and does not affect matching.
        ParseCount(f.value(QStringLiteral("HIDDEN")), o.hidden);
        o.brokerRef = f.value(QStringLiteral("BROKERREF")).trimmed();
        o.extRef = f.value(QStringLiteral("EXTREF")).trimmed();
        // Enter updates the local order as well, so balance and status below are those after
        // matching. The positive order number is the result, while refusals are negative.
        const int64_t no = Enter(o);
        out.result = no;
        out.numbers = QString::number(no);
        const int64_t filled = o.quantity - o.balance;
        if (o.status == QLatin1String("M"))
            out.message = QStringLiteral("Order %1 executed: %2 lots").arg(no).arg(filled);
        else if (o.status == QLatin1String("W"))
            out.message = filled > 0 ? QStringLiteral("Order %1 executed for %2 of %3 lots, the balance cancelled").arg(no).arg(filled).arg(o.quantity)
                                     : QStringLiteral("Order %1 cancelled: nothing to match").arg(no);
        else
            out.message = filled > 0 ? QStringLiteral("Order %1 executed for %2 lots, %3 lots in the queue").arg(no).arg(filled).arg(o.balance)
                                     : QStringLiteral("Order %1 placed").arg(no);
    }

    void DoStopOrder(const QHash<QString, QString>& f, Account& a, TransactionOutcome& out)
    {
        int sec = -1;
        QString side;
        int64_t price = 0, quantity = 0;
        if (!OrderBasics(f, sec, side, price, quantity, out))
            return;
        const Security& s = securities[size_t(sec)];
        int64_t alert = 0;
        const QString stopType = f.value(QStringLiteral("STOPTYPE"), QStringLiteral(" ")).left(1);
        // An alert price that cannot be read counts as missing and is handled by the rules below,
        // not refused for its form.
        if (!ParsePrice(f.value(QStringLiteral("ALERTPRICE")), s.setup.decimals, alert))
            alert = 0;
        // A plain stop (neither stop loss nor take profit) has no trigger of
        // its own: the order window sends none, and its limit price is where
        // it fires.
        const bool plain = stopType != QLatin1String("L") && stopType != QLatin1String("P");
        if (alert <= 0 && plain && f.value(QStringLiteral("MKTLIMIT")).trimmed() != QLatin1String("M"))
            alert = price;
        if (alert <= 0) {
            out.result = kRejected;
            out.message = QStringLiteral("A stop order needs an alert price");
            return;
        }
        if (s.setup.volatility <= 0) {
            out.result = kRejected;
            out.message = QStringLiteral("Stop orders are not taken on board %1").arg(s.setup.board);
            return;
        }
        StopOrder st;
        st.no = nextStopNo++;
        st.owner = a.user.clientId;
        st.login = a.user.login;
        st.firm = a.user.firm;
        st.account = f.value(QStringLiteral("ACCOUNT")).trimmed();
        if (st.account.isEmpty())
            st.account = a.user.account;
        st.sec = sec;
        st.side = side;
        st.mktLimit = f.value(QStringLiteral("MKTLIMIT")).trimmed();
        if (st.mktLimit == QLatin1String("M"))
            price = 0;
        st.immCancel = f.value(QStringLiteral("IMMCANCEL"), QStringLiteral(" ")).left(1);
        st.stopType = stopType;
        st.price = price;
        st.alertPrice = alert;
        st.quantity = quantity;
        // The stop fires when the last price reaches the alert price from
        // where it is now.
        st.direction = alert >= s.last ? 1 : -1;
        st.status = QStringLiteral("O");
        st.brokerRef = f.value(QStringLiteral("BROKERREF")).trimmed();
        st.extRef = f.value(QStringLiteral("EXTREF")).trimmed();
        st.time = Now();
        // An end time that is blank or unreadable becomes 0, so the stop has no expiry.
        ParseCount(f.value(QStringLiteral("ENDTIME")), st.endTime);
        stops[st.no] = st;
        PutStop(st);
        out.result = st.no;
        out.numbers = QString::number(st.no);
        out.message = QStringLiteral("Stop order %1 placed").arg(st.no);
    }

    // An order of another client gets the same reply as one that does not exist. The pointer leads
    // into the map and stays valid when further orders are added. On null the outcome already
    // holds the refusal, so the caller just returns.
    Order* OwnActiveOrder(int64_t no, const Account& a, TransactionOutcome& out)
    {
        const auto it = orders.find(no);
        if (it == orders.end() || it->second.owner != a.user.clientId) {
            out.result = kRejected;
            out.message = QStringLiteral("Order %1 not found").arg(no);
            return nullptr;
        }
        if (it->second.status != QLatin1String("O")) {
            out.result = kRejected;
            out.message = QStringLiteral("Order %1 is not active").arg(no);
            return nullptr;
        }
        return &it->second;
    }

    // The order leaves the book while its price still matches its level. The balance stays as it
    // was, to show how much was cancelled. The account's rows are not written here; the refresh at
    // the end of Execute releases the reserved money in them.
    void Withdraw(Order& o)
    {
        RemoveFromBook(securities[size_t(o.sec)], o);
        o.status = QStringLiteral("W");
        o.withdrawTime = o.updateTime = Now();
        PutOrder(o);
    }

    void DoWithdraw(const QHash<QString, QString>& f, Account& a, TransactionOutcome& out)
    {
        int64_t no = 0;
        if (!ParseCount(f.value(QStringLiteral("ORDERNO")), no) || no <= 0) {
            out.result = kRejected;
            out.message = QStringLiteral("Bad order number \"%1\"").arg(f.value(QStringLiteral("ORDERNO")).trimmed());
            return;
        }
        Order* o = OwnActiveOrder(no, a, out);
        if (!o)
            return;
        const int64_t balance = o->balance;
        Withdraw(*o);
        out.result = 0;
        out.message = QStringLiteral("Order %1 withdrawn: %2 lots").arg(no).arg(balance);
    }

    static bool Matches(const QHash<QString, QString>& f, const char* field, const QString& value)
    {
        // A blank filter accepts everything, so a mass withdrawal without any filters covers all
        // active orders of the client.
        const QString wanted = f.value(QLatin1String(field)).trimmed();
        return wanted.isEmpty() || wanted == value;
    }

    void DoWithdrawOrders(const QHash<QString, QString>& f, Account& a, TransactionOutcome& out)
    {
        int count = 0;
        // Withdraw changes the orders but does not add or remove map entries, so it may be called
        // inside the loop. Finding no order still counts as success, with a count of 0.
        for (auto& [no, o] : orders) {
            const Security& s = securities[size_t(o.sec)];
            if (o.owner != a.user.clientId || o.status != QLatin1String("O") || !Matches(f, "BUYSELL", o.side) ||
                !Matches(f, "ACCOUNT", o.account) || !Matches(f, "SECBOARD", s.setup.board) || !Matches(f, "SECCODE", s.setup.code))
                continue;
            Withdraw(o);
            ++count;
        }
        out.result = 0;
        out.message = QStringLiteral("%1 orders withdrawn").arg(count);
    }

    void DoStopByNumber(const QHash<QString, QString>& f, Account& a, bool activate, TransactionOutcome& out)
    {
        int64_t no = 0;
        // An unreadable number becomes 0, which no stop has, and ends in the not found reply.
        ParseCount(f.value(QStringLiteral("ORDERNO")), no);
        const auto it = stops.find(no);
        if (it == stops.end() || it->second.owner != a.user.clientId) {
            out.result = kRejected;
            out.message = QStringLiteral("Stop order %1 not found").arg(no);
            return;
        }
        StopOrder& st = it->second;
        if (st.status != QLatin1String("O")) {
            out.result = kRejected;
            out.message = QStringLiteral("Stop order %1 is not active").arg(no);
            return;
        }
        // Activating by hand takes the same path as a stop that has reached its price and reports
        // the number of the new order. Withdrawing just changes the state, since a waiting stop
        // has no entry in a book.
        if (activate) {
            const int64_t orderNo = Activate(st);
            out.result = 0;
            out.numbers = QString::number(orderNo);
            out.message = QStringLiteral("Stop order %1 activated: order %2").arg(no).arg(orderNo);
        } else {
            st.status = QStringLiteral("W");
            st.withdrawTime = Now();
            PutStop(st);
            out.result = 0;
            out.message = QStringLiteral("Stop order %1 withdrawn").arg(no);
        }
    }

    void DoWithdrawStops(const QHash<QString, QString>& f, Account& a, TransactionOutcome& out)
    {
        int count = 0;
        // Same rules as DoWithdrawOrders: blank filters match, and the loop leaves the map itself
        // unchanged.
        for (auto& [no, st] : stops) {
            const Security& s = securities[size_t(st.sec)];
            if (st.owner != a.user.clientId || st.status != QLatin1String("O") || !Matches(f, "BUYSELL", st.side) ||
                !Matches(f, "ACCOUNT", st.account) || !Matches(f, "SECBOARD", s.setup.board) || !Matches(f, "SECCODE", s.setup.code))
                continue;
            st.status = QStringLiteral("W");
            st.withdrawTime = Now();
            PutStop(st);
            ++count;
        }
        out.result = 0;
        out.message = QStringLiteral("%1 stop orders withdrawn").arg(count);
    }

    void DoDeal(const QString& name, const QHash<QString, QString>& f, Account& a, TransactionOutcome& out)
    {
        int sec = -1;
        QString side;
        int64_t price = 0, quantity = 0;
        if (!OrderBasics(f, sec, side, price, quantity, out))
            return;
        const Security& s = securities[size_t(sec)];
        const bool repo = name != QLatin1String("NEGDEAL");
        const bool repoBoard = s.setup.board == QLatin1String("RPMA") || s.setup.board == QLatin1String("RPST") ||
                               s.setup.board == QLatin1String("EQRP");
        // Deals are for boards without simulated trading, and the repo forms also need one of the
        // three repo boards.
        if (s.setup.volatility > 0 || (repo && !repoBoard)) {
            out.result = kRejected;
            out.message = QStringLiteral("Board %1 does not take %2").arg(s.setup.board, name);
            return;
        }
        Deal d;
        d.no = nextDealNo++;
        d.owner = a.user.clientId;
        d.login = a.user.login;
        d.firm = a.user.firm;
        d.cpFirm = f.value(QStringLiteral("CPFIRMID")).trimmed();
        d.account = f.value(QStringLiteral("ACCOUNT")).trimmed();
        if (d.account.isEmpty())
            d.account = a.user.account;
        d.sec = sec;
        d.side = side;
        d.price = price;
        d.quantity = quantity;
        ParsePrice(f.value(QStringLiteral("PRICE2")), s.setup.decimals, d.price2);
        // The repo rate has two decimals of its own whatever the security's are, so 7.25 is kept
        // as 725.
        ParsePrice(f.value(QStringLiteral("REPORATE")), 2, d.repoRate);
        ParseCount(f.value(QStringLiteral("REPOTERM")), d.repoTerm);
        d.matchRef = f.value(QStringLiteral("MATCHREF")).trimmed();
        d.settleCode = f.value(QStringLiteral("SETTLECODE")).trimmed();
        d.brokerRef = f.value(QStringLiteral("BROKERREF")).trimmed();
        d.extRef = f.value(QStringLiteral("EXTREF")).trimmed();
        d.status = QStringLiteral("O");
        d.time = Now();
        // A deal that answers an open one of another firm (same security,
        // price, quantity and match reference, the other side) is done.
        Deal* counter = nullptr;
        for (auto& [no, other] : deals) {
            // The search runs before the new deal is stored. The first open deal in number order
            // that fits is taken, which is the oldest one. Its cpFirm must be empty or name this
            // client's firm.
            if (other.status == QLatin1String("O") && other.owner != d.owner && other.sec == d.sec && other.side != d.side &&
                other.price == d.price && other.quantity == d.quantity && other.matchRef == d.matchRef &&
                (other.cpFirm.isEmpty() || other.cpFirm == d.firm)) {
                counter = &other;
                break;
            }
        }
        // Adding the new deal leaves the counter pointer valid, because std::map does not move its
        // entries.
        deals[d.no] = d;
        if (counter) {
            counter->status = QStringLiteral("M");
            deals[d.no].status = QStringLiteral("M");
            PutDeal(*counter);
            // OwnTrade books from an Order, so the deal is dressed as one. This order is local: it
            // is not put into the order table, and its number is that of the deal.
            Order o;
            o.no = d.no;
            o.owner = d.owner;
            o.login = d.login;
            o.firm = d.firm;
            o.account = d.account;
            o.sec = d.sec;
            o.side = d.side;
            o.price = d.price;
            o.quantity = o.balance = d.quantity;
            o.status = QStringLiteral("O");
            o.extRef = d.extRef;
            o.brokerRef = d.brokerRef;
            // The deal's trade shows in the trade tables like any other.
            Security& traded = securities[size_t(sec)];
            const int64_t tradeNo = nextTradeNo++;
            Put(T("ALL_TRADES"), Rec(*T("ALL_TRADES")).I("TRADENO", tradeNo).I("TRADETIME", Now()).S("SECBOARD", traded.setup.board)
                                     .S("SECCODE", traded.setup.code).I("PRICE", d.price).I("QUANTITY", d.quantity)
                                     .I("VALUE", ExchangeValue(traded, d.price, d.quantity)).S("BUYSELL", d.side)
                                     .S("SETTLECODE", d.settleCode));
            OwnTrade(o, tradeNo, d.price, d.quantity);
        }
        // Written after the pairing, so clients see the deal once with its final status.
        PutDeal(deals[d.no]);
        out.result = d.no;
        out.numbers = QString::number(d.no);
        out.message = counter ? QStringLiteral("Deal %1 matched with deal %2").arg(d.no).arg(counter->no)
                              : QStringLiteral("Deal %1 placed").arg(d.no);
    }

    void DoWithdrawDeal(const QHash<QString, QString>& f, Account& a, TransactionOutcome& out)
    {
        int64_t no = 0;
        ParseCount(f.value(QStringLiteral("ORDERNO")), no);
        const auto it = deals.find(no);
        // The sender withdraws its deal; the firm a deal is offered to (or
        // anyone, for a deal offered to all) rejects it.
        const bool offered = it != deals.end() && it->second.owner != a.user.clientId &&
                             (it->second.cpFirm.isEmpty() || it->second.cpFirm == a.user.firm);
        if (it == deals.end() || (it->second.owner != a.user.clientId && !offered)) {
            out.result = kRejected;
            out.message = QStringLiteral("Deal %1 not found").arg(no);
            return;
        }
        if (it->second.status != QLatin1String("O")) {
            out.result = kRejected;
            out.message = QStringLiteral("Deal %1 is not active").arg(no);
            return;
        }
        it->second.status = QStringLiteral("W");
        PutDeal(it->second);
        out.result = 0;
        out.message = offered ? QStringLiteral("Deal %1 rejected").arg(no) : QStringLiteral("Deal %1 withdrawn").arg(no);
    }

    void DoMoveOrders(const QHash<QString, QString>& f, Account& a, TransactionOutcome& out)
    {
        QStringList numbers;
        // A request can move two orders; a pair without a positive order number is passed over.
        // Each moved order is withdrawn and entered anew, so it gets a new number, loses its place
        // in the queue and may match at once.
        for (const auto& [noField, priceField, quantityField, extField] :
             {std::tuple{"ORDERNO", "PRICE", "QUANTITY", "EXTREF"}, std::tuple{"ORDERNO2", "PRICE2", "QUANTITY2", "EXTREF2"}}) {
            int64_t no = 0;
            ParseCount(f.value(QLatin1String(noField)), no);
            if (no <= 0)
                continue;
            Order* o = OwnActiveOrder(no, a, out);
            if (!o)
                return;
            const Security& s = securities[size_t(o->sec)];
            // The new price comes as a decimal text; the order keeps its
            // balance unless a quantity is given.
            const double p = f.value(QLatin1String(priceField)).trimmed().toDouble();
            // Here the text is read in plain units even without a decimal point: at 2 decimals,
            // 123 means 12300. This differs from ParsePrice, where whole digits are taken as
            // already scaled.
            int64_t price = std::llround(p * double(s.scale));
            if (price <= 0 || price % s.step != 0) {
                out.result = kRejected;
                out.message = QStringLiteral("Bad price for order %1").arg(no);
                return;
            }
            int64_t quantity = 0;
            ParseCount(f.value(QLatin1String(quantityField)), quantity);
            // The copy is taken before the withdrawal, so it keeps the active order's fields. The
            // old order must be withdrawn with its old price, because that price finds its level
            // in the book.
            Order moved = *o;
            Withdraw(*o);
            moved.price = price;
            moved.quantity = quantity > 0 ? quantity : moved.balance;
            moved.extRef = f.value(QLatin1String(extField)).trimmed();
            numbers.append(QString::number(Enter(moved)));
        }
        if (numbers.isEmpty()) {
            out.result = kRejected;
            out.message = QStringLiteral("No order to move");
            return;
        }
        out.result = 0;
        out.numbers = numbers.join(QLatin1Char(' '));
        out.message = QStringLiteral("Orders moved: %1").arg(out.numbers);
    }

    void DoMessage(const QHash<QString, QString>& f, Account& a, TransactionOutcome& out)
    {
        const QString text = f.value(QStringLiteral("MESSAGE")).trimmed();
        if (text.isEmpty()) {
            out.result = kRejected;
            out.message = QStringLiteral("The message is empty");
            return;
        }
        int64_t toClient = 0, toFirm = 0, replyTo = 0;
        ParseCount(f.value(QStringLiteral("USERIDTO")), toClient);
        ParseCount(f.value(QStringLiteral("FIRMIDTO")), toFirm);
        ParseCount(f.value(QStringLiteral("MESSAGENO")), replyTo);
        QString to;
        // Looks up the login for the row's text. An id without an account leaves the name empty,
        // and the message is posted all the same.
        for (const auto& [id, other] : accounts)
            if (id == toClient)
                to = other.user.login;
        // PostMessage takes this number and moves the counter on, so it has to be noted first for
        // the reply.
        const int64_t no = nextMessageNo;
        // An urgent message stays urgent: the terminals show it at once.
        const bool urgent = f.value(QStringLiteral("URGENCY")).trimmed() == QLatin1String("U");
        PostMessage(a.user.login, to, int(toClient), text, a.user.clientId, int(replyTo), a.user.firmId, int(toFirm),
                    urgent ? QStringLiteral("U") : QStringLiteral("N"));
        out.result = 0;
        out.message = QStringLiteral("Message %1 sent").arg(no);
    }

    void DoDeleteMessage(const QHash<QString, QString>& f, TransactionOutcome& out)
    {
        int64_t no = 0;
        ParseCount(f.value(QStringLiteral("MESSAGENO")), no);
        Table& t = *T("BCMESSAGES");
        for (const Row& row : t.rows) {
            if (Rec(t, row.record).GetI("MESSAGENO") == no) {
                out.result = 0;
                out.message = QStringLiteral("Message %1 deleted").arg(no);
                return;
            }
        }
        out.result = kRejected;
        out.message = QStringLiteral("Message %1 not found").arg(no);
    }

    void DoRegisterPlayer(const QHash<QString, QString>& f, Account& a, TransactionOutcome& out)
    {
        const QString login = f.value(QStringLiteral("LOGIN")).trimmed();
        const QString nick = f.value(QStringLiteral("NICKNAME")).trimmed();
        if (login.isEmpty() || nick.isEmpty()) {
            out.result = kRejected;
            out.message = QStringLiteral("A player needs a login and a nickname");
            return;
        }
        Table& t = *T("RATING");
        // Nicknames are compared exactly, case included, against all rows in the table, the
        // made-up players among them.
        for (const Row& row : t.rows) {
            if (Rec(t, row.record).GetS("NICKNAME") == nick) {
                out.result = kRejected;
                out.message = QStringLiteral("The nickname %1 is taken").arg(nick);
                return;
            }
        }
        int64_t category = 0;
        ParseCount(f.value(QStringLiteral("CATEGORY")), category);
        const int64_t id = nextPlayerId++;
        Put(&t, Rec(t).I("PLAYERID", id).I("CLIENTID", a.user.clientId).S("NICKNAME", nick).I("CATEGORY", category)
                    .I("PORTFOLIO", a.money));
        out.result = 0;
        out.message = QStringLiteral("Player %1 registered").arg(nick);
    }

    void DoInstrument(const QHash<QString, QString>& f, Account& a, bool add, TransactionOutcome& out)
    {
        const QString board = f.value(QStringLiteral("SECBOARD")).trimmed();
        const QString code = f.value(QStringLiteral("SECCODE")).trimmed();
        if (FindSecurity(board, code) < 0) {
            out.result = kRejected;
            out.message = QStringLiteral("Security %1 %2 is not traded here").arg(board, code);
            return;
        }
        // Adding an instrument twice has no further effect, since the instruments form a set, and
        // deleting one that was not added succeeds as well.
        const QString key = board + QLatin1Char(' ') + code;
        if (add) {
            a.instruments.insert(key);
            out.result = 0;
            out.message = QStringLiteral("Instrument %1 added").arg(code);
            return;
        }
        // An instrument with a position or active orders stays.
        const auto h = a.holdings.find(code);
        // The check goes by code alone, as holdings do, so a position or an active order on any
        // board keeps the instrument from being deleted.
        bool busy = h != a.holdings.end() && h->second.current != 0;
        for (const auto& [no, o] : orders)
            busy = busy || (o.owner == a.user.clientId && o.status == QLatin1String("O") &&
                            securities[size_t(o.sec)].setup.code == code);
        if (busy) {
            out.result = kRejected;
            out.message = QStringLiteral("Instrument %1 is in use: it has a position or active orders").arg(code);
            return;
        }
        a.instruments.remove(key);
        out.result = 0;
        out.message = QStringLiteral("Instrument %1 deleted").arg(code);
    }

    // --- updates -------------------------------------------------------------------
    void OfferUpdate(const UpdateOffer& offer)
    {
        // Splits the content into rows of hexadecimal text and then writes the row that announces
        // them. A client can check each block and the whole content, since both carry a value from
        // UpdateBlockCrc worked out on the raw bytes.
        Table& info = *T("UPDATE_INFO");
        Table& data = *T("UPDATE_DATA");
        const int dataWidth = data.fieldSlots.value(QStringLiteral("DATA")).size;
        // A byte takes two hexadecimal digits, so half the field's width is the most a block can
        // carry.
        const int maxChunk = std::max(1, dataWidth / 2);
        const qsizetype size = offer.content.size();
        int chunks = std::max(1, offer.chunks);
        // Raises the number of blocks until each fits. If a block may carry 256 bytes, 1000 bytes
        // asked for in 1 block end up in 4 blocks of 250. The division rounds up so that no bytes
        // are left over.
        while (size > 0 && (size + chunks - 1) / chunks > maxChunk)
            ++chunks;
        const qsizetype chunkSize = size == 0 ? 0 : (size + chunks - 1) / chunks;
        std::vector<Rec> blocks;
        for (int i = 0; i < chunks; ++i) {
            // The last blocks can be short or empty: 5 bytes in 4 blocks give 2, 2, 1 and 0 bytes,
            // and all 4 count in TOTALBLOCKS. Empty content still yields one empty block.
            const QByteArray bytes = offer.content.mid(i * chunkSize, chunkSize);
            QByteArray hex = bytes.toHex().toUpper();
            if (i == offer.corruptChunk && !hex.isEmpty())
                hex[0] = hex[0] == '0' ? '1' : '0';   // the text no longer matches its check value
            // The check value goes through int32_t so that it keeps its bits as a signed number:
            // 0xFFFFFFFF is passed on as -1.
            blocks.push_back(Rec(data).S("UPDATEID", offer.updateId).I("BLOCKID", i).I("CRC", int64_t(int32_t(UpdateBlockCrc(bytes))))
                                 .S("DATA", QString::fromLatin1(hex)));
        }
        // The blocks keep their numbers and only the order of their rows is reversed, so a reader
        // has to sort by BLOCKID.
        if (offer.outOfOrder)
            std::reverse(blocks.begin(), blocks.end());
        for (const Rec& r : blocks)
            Put(&data, r);
        Put(&info, Rec(info).S("UPDATEID", offer.updateId).S("NAME", offer.name).S("FILENAME", offer.fileName).S("VERSION", offer.version)
                       .S("RELEASE", offer.release).S("PLATFORM", QStringLiteral("LINUX")).S("TYPE", QStringLiteral("F"))
                       .S("STATUS", QStringLiteral("A")).I("IMPORTANCE", 1).I("TIME", Now()).I("TOTALBLOCKS", chunks)
                       .I("SIZE", size).I("CRC", int64_t(int32_t(UpdateBlockCrc(offer.content)))).S("DESCRIPTION", offer.description)
                       .I("ROWSTATE", offer.hidden ? 0x10 : 0));
    }

    // --- serving -------------------------------------------------------------------
    // Which rows an open with these parameters asks for.
    struct Filter {
        // The defaults mean no restriction. The trade number starts at -1 because a client may
        // send 0 there, and 0 has to count as a given value. Viewer 0 is not a client and sees
        // rows of all owners.
        QString board;
        int64_t afterTradeNo = -1;
        int64_t afterNewsNo = -1;
        QString secCode;
        int64_t clientId = 0;
        int64_t category = 0;
        int viewer = 0;
    };

    bool ParseFilter(const Table& t, const QString& params, int viewer, Filter& filter, QString& error) const
    {
        filter.viewer = viewer;
        const CMicexFields& in = t.desc->GetInFields();
        // No parameters at all means no filter. Otherwise the text must have exactly the width of
        // the table's input fields, because the fields are cut out by position.
        if (params.isEmpty())
            return true;
        if (params.size() != in.GetRecordSize()) {
            error = QStringLiteral("The parameters of %1 are %2 characters, not %3").arg(t.name).arg(params.size()).arg(in.GetRecordSize());
            return false;
        }
        for (qsizetype i = 0; i < in.GetCount(); ++i) {
            const CMicexField* f = in.GetAt(i);
            const QString v = params.mid(f->m_nOffset, f->m_nSize).trimmed();
            const QString& n = f->m_strName;
            bool ok = true;
            // Input fields are recognised by name; others are ignored. A blank number keeps its
            // default, while text that is no number is an error, so that a mistyped filter does
            // not silently open the whole table.
            if (n == QLatin1String("BOARDID"))
                filter.board = v;
            else if (n == QLatin1String("LASTTRADENO") && !v.isEmpty())
                filter.afterTradeNo = v.toLongLong(&ok);
            else if (n == QLatin1String("OFFSET") && !v.isEmpty())
                filter.afterNewsNo = v.toLongLong(&ok);
            else if (n == QLatin1String("SECCODE") && t.name != QLatin1String("ORDERBOOK"))
                filter.secCode = v;
            else if (n == QLatin1String("CLIENTID") && !v.isEmpty())
                filter.clientId = v.toLongLong(&ok);
            else if (n == QLatin1String("CATEGORY") && !v.isEmpty())
                filter.category = v.toLongLong(&ok);
            if (!ok) {
                error = QStringLiteral("Parameter %1 of %2 is not a number: \"%3\"").arg(n, t.name, v);
                return false;
            }
        }
        return true;
    }

    bool Wanted(const Table& t, const Row& row, const Filter& f) const
    {
        // Ownership comes before any filter of the client's own: a row of another owner is not
        // sent even when a CLIENTID parameter asks for it.
        if (row.owner != 0 && f.viewer != 0 && row.owner != f.viewer)
            return false;
        Rec r(t, row.record);
        if (!f.board.isEmpty() && t.fieldSlots.contains(QStringLiteral("SECBOARD")) && r.GetS("SECBOARD") != f.board)
            return false;
        // Both numbers name the last row the client already has, so that row itself is left out:
        // after 5400010, the first trade sent is 5400011.
        if (f.afterTradeNo >= 0 && r.GetI("TRADENO") <= f.afterTradeNo)
            return false;
        if (f.afterNewsNo > 0 && r.GetI("NEWSNO") <= f.afterNewsNo)
            return false;
        if (!f.secCode.isEmpty() && r.GetS("SECCODE") != f.secCode)
            return false;
        if (f.clientId > 0 && r.GetI("CLIENTID") != f.clientId)
            return false;
        if (f.category > 0 && r.GetI("CATEGORY") != f.category)
            return false;
        return true;
    }

    static void AppendRow(QByteArray& out, const QByteArray& record)
    {
        // A row in a block is a zero byte, the record's length in four bytes and the record. The
        // length is that of the full record, because rows are sent with all their fields even when
        // just one has changed.
        out.append('\0');
        char length[4];
        StoreLE(length, uint64_t(record.size()), 4);
        out.append(length, 4);
        out.append(record);
    }

    // Eight bytes open each block: the client's reference for the table, then the word with the
    // row count. BookBlock also sets the top bit of that word.
    static QByteArray BlockHead(int32_t reference, uint32_t countWord)
    {
        char head[8];
        StoreLE(head, uint32_t(reference), 4);
        StoreLE(head + 4, countWord, 4);
        return QByteArray(head, 8);
    }

    // The whole order book of a security: offers from the highest, then bids
    // from the highest, one row per price.
    QByteArray BookBlock(const Security& s, int32_t reference, int& rows)
    {
        // Built from the live book at each call and not kept as rows. All entries of a price are
        // added up, so a client sees the quantity of a level but not whose orders make it up.
        Table& t = *T("ORDERBOOK");
        QByteArray body;
        rows = 0;
        auto add = [&](const char* side, int64_t price, const Level& level) {
            int64_t q = 0;
            for (const Entry& e : level)
                q += e.quantity;
            AppendRow(body, Rec(t).S("BUYSELL", QLatin1String(side)).I("PRICE", price).I("QUANTITY", q).Bytes());
            ++rows;
        };
        for (auto it = s.book.offers.rbegin(); it != s.book.offers.rend(); ++it)
            add("S", it->first, it->second);
        for (auto it = s.book.bids.rbegin(); it != s.book.bids.rend(); ++it)
            add("B", it->first, it->second);
        // An empty book gets a special block, and rows is set to 1 so that the caller's count of
        // rows served includes it.
        if (rows == 0) {
            rows = 1;
            return testkit::BlockWriter::EmptyTableBlock(uint32_t(reference));
        }
        return BlockHead(reference, uint32_t(rows) | 0x80000000u) + body;
    }

    int BookOf(const QString& params) const
    {
        // The parameters carry the board in the first four characters and the code after them, the
        // same split as in the security's key.
        return FindSecurity(params.left(4).trimmed(), params.mid(4).trimmed());
    }
};

// ---------------------------------------------------------------------------

CMarket::CMarket(const Scenario& scenario)
    : m_impl(std::make_unique<Impl>(scenario))
{
    // Builds and warms up the whole market before the constructor returns, so the first table
    // opened already shows a trading day. No lock is taken, since nobody else can hold the object
    // yet.
    m_impl->Build();
    m_impl->SeedDailyHistory();
}

CMarket::CMarket(uint32_t seed)
    : CMarket([seed] {
        Scenario s;
        s.seed = seed;
        return s;
    }())
{
}

// Defined here because the unique_ptr needs the complete type of Impl to delete it.
CMarket::~CMarket() = default;

QByteArray CMarket::MteDescription() const
{
    std::lock_guard guard(m_lock);
    return m_impl->mte;
}

QByteArray CMarket::CliDescription() const
{
    std::lock_guard guard(m_lock);
    return m_impl->cli;
}

bool CMarket::OpenTable(const QString& name, const QString& params, int clientId, int32_t reference, int extraRows,
                        QByteArray& block, uint64_t& version, QString& error)
{
    std::lock_guard guard(m_lock);
    Impl& m = *m_impl;
    const auto it = m.tables.find(name);
    if (it == m.tables.end()) {
        error = QStringLiteral("Table %1 is not available").arg(name);
        return false;
    }
    Table& t = it->second;
    block.clear();
    // The version is taken under the same lock as the rows, so no change can slip in between.
    // Passed to Changes later, it yields exactly what came after this snapshot.
    version = m.version;
    if (name == QLatin1String("ORDERBOOK")) {
        const int sec = m.BookOf(params);
        // A security without simulated trading has no book to open, even though it is known.
        if (sec < 0 || m.securities[size_t(sec)].setup.volatility <= 0) {
            error = QStringLiteral("No order book for %1").arg(params.trimmed());
            return false;
        }
        int rows = 0;
        block = m.BookBlock(m.securities[size_t(sec)], reference, rows);
        m_rowsServed.fetch_add(rows);
        return true;
    }
    Impl::Filter filter;
    if (!m.ParseFilter(t, params, clientId, filter, error))
        return false;
    QByteArray body;
    int rows = 0;
    for (const Row& row : t.rows) {
        if (!m.Wanted(t, row, filter))
            continue;
        Impl::AppendRow(body, row.record);
        ++rows;
    }
    if (name == QLatin1String("ALL_TRADES") && extraRows > 0 && !m.securities.empty()) {
        // Made-up history rows for the large-block scenarios.
        for (int i = 0; i < extraRows; ++i) {
            const Security& s = m.securities[size_t(i) % m.securities.size()];
            // These rows go into the reply alone and are not stored, so a second open without
            // extraRows does not contain them. Their trade numbers start at 100000000, far above
            // the market's own, which begin at 5400000, and the times repeat over the hour before
            // now.
            Impl::AppendRow(body, Rec(t).I("TRADENO", 100000000 + i).I("TRADETIME", m.Now() - 3600 + i % 3600)
                                      .S("SECBOARD", s.setup.board).S("SECCODE", s.setup.code).I("PRICE", s.last)
                                      .I("QUANTITY", 1 + i % 50).S("BUYSELL", i % 2 ? QStringLiteral("B") : QStringLiteral("S")).Bytes());
            ++rows;
        }
    }
    // A whole table without rows needs the special empty block; a keyed one is sent as a head with
    // a count of 0.
    if (t.whole && rows == 0) {
        block = testkit::BlockWriter::EmptyTableBlock(uint32_t(reference));
    } else {
        block = Impl::BlockHead(reference, uint32_t(rows)) + body;
    }
    m_rowsServed.fetch_add(rows);
    return true;
}

// Returns true when there is a block to send. The version goes in as the last one the client has
// and comes out as the one to ask from next time. Unknown tables and parameters that do not parse
// give false, as an unchanged table does.
bool CMarket::Changes(const QString& name, const QString& params, int clientId, int32_t reference, uint64_t& version,
                      QByteArray& block)
{
    std::lock_guard guard(m_lock);
    Impl& m = *m_impl;
    const auto it = m.tables.find(name);
    if (it == m.tables.end())
        return false;
    Table& t = it->second;
    block.clear();
    if (name == QLatin1String("ORDERBOOK")) {
        const int sec = m.BookOf(params);
        // The book carries its own version, so trading in one security does not resend the books
        // of the others.
        if (sec < 0 || m.securities[size_t(sec)].book.version <= version)
            return false;
        version = m.version;
        int rows = 0;
        block = m.BookBlock(m.securities[size_t(sec)], reference, rows);
        m_rowsServed.fetch_add(rows);
        return true;
    }
    // The client's version moves on even though there is nothing to send: all that happened up to
    // now was in other tables.
    if (t.version <= version) {
        version = m.version;
        return false;
    }
    Impl::Filter filter;
    QString error;
    if (!m.ParseFilter(t, params, clientId, filter, error))
        return false;
    // Rows placed by position are sent whole; keyed rows one by one.
    QByteArray body;
    int rows = 0;
    if (t.whole) {
        for (const Row& row : t.rows) {
            if (m.Wanted(t, row, filter)) {
                Impl::AppendRow(body, row.record);
                ++rows;
            }
        }
    } else {
        // Walks the rows stamped after the client's version, oldest change first. With rows A, B
        // and C stamped 10, 12 and 15 and A changed again at 16, a client at 12 gets C and then A,
        // each once and in its latest state.
        for (auto c = t.changes.upper_bound(version); c != t.changes.end(); ++c) {
            const Row& row = t.rows[size_t(c->second)];
            if (!m.Wanted(t, row, filter))
                continue;
            Impl::AppendRow(body, row.record);
            ++rows;
        }
    }
    // Set before the test for no rows, so that changes the client may not see are not looked
    // through again on the next call.
    version = m.version;
    if (rows == 0)
        return false;
    block = Impl::BlockHead(reference, uint32_t(rows)) + body;
    m_rowsServed.fetch_add(rows);
    return true;
}

// Meant for the moment a reply is put together, so that the reply's time table is current. It does
// not trade or move the clock.
void CMarket::StampClock()
{
    std::lock_guard guard(m_lock);
    m_impl->StampClock();
}

void CMarket::KeepPace()
{
    std::lock_guard guard(m_lock);
    m_impl->KeepPace();
}

void CMarket::Step(int steps)
{
    // Holds the lock for all steps and refreshes the dependent rows once at the end, so clients do
    // not see a state between two steps of one call.
    std::lock_guard guard(m_lock);
    for (int i = 0; i < steps; ++i)
        m_impl->OneStep();
    m_impl->RefreshDirty();
}

int64_t CMarket::StepCount() const
{
    std::lock_guard guard(m_lock);
    return m_impl->steps;
}

TransactionOutcome CMarket::Execute(const QString& name, const QString& params, const User& user)
{
    // The whole transaction runs under the lock, from the check of funds to the last row written,
    // so no other order or step can come between them.
    std::lock_guard guard(m_lock);
    return m_impl->Execute(name, params, user);
}

void CMarket::OfferUpdate(const UpdateOffer& offer)
{
    std::lock_guard guard(m_lock);
    m_impl->OfferUpdate(offer);
}

void CMarket::AddUser(const User& user)
{
    std::lock_guard guard(m_lock);
    m_impl->AddAccount(user);
}

void CMarket::SetConnectionCount(int current, int total)
{
    std::lock_guard guard(m_lock);
    // Just stores the numbers; they reach the TESYSTIME table when the clock row is next written.
    m_impl->connections = current;
    m_impl->totalConnections = total;
}

QList<QMap<QString, QString>> CMarket::Rows(const QString& table, int clientId) const
{
    std::lock_guard guard(m_lock);
    QList<QMap<QString, QString>> out;
    const auto it = m_impl->tables.find(table);
    if (it == m_impl->tables.end())
        return out;
    const Table& t = it->second;
    const CMicexFields& fields = t.desc->GetOutFields();
    for (const Row& row : t.rows) {
        // Client 0 gets the rows of all owners. Another client gets the shared rows and its own,
        // and no table parameters apply here, unlike in OpenTable.
        if (clientId != 0 && row.owner != 0 && row.owner != clientId)
            continue;
        QMap<QString, QString> values;
        for (qsizetype i = 0; i < fields.GetCount(); ++i)
            values.insert(fields.GetAt(i)->m_strName, FieldText(t, row.record, *fields.GetAt(i)));
        out.append(values);
    }
    return out;
}

uint64_t CMarket::Version() const
{
    std::lock_guard guard(m_lock);
    return m_impl->version;
}

} // namespace gateway
