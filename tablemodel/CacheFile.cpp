// Local cache files of TRADES, ALL_TRADES and NEWS: appended block by block
// while the table is received, read back before the table is opened again.
//
// A file is a header and whole records. Records are written before the header
// that counts them, and loading takes every whole record present, so a crash
// between the two writes loses at most the block being written. A record is
// appended only when its number is above the last one in the file and the last
// one read at load, so a reconnect never writes a row twice.
#include "tablemodel/CacheFile.h"

#include "core/Cp1251.h"
#include "core/ScaledDecimal.h"
#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "platform/DataFolder.h"
#include "platform/Exceptions.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"

#include <QFile>
#include <QMutexLocker>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace cachefile {
namespace {

// Stores little-endian on every host; `out` need not be aligned, which matters because many record
// fields lie at odd offsets.
template <class T>
void Put(char* out, T v)
{
    qToLittleEndian(v, out);
}

// T cannot be deduced from the argument, so the caller names it, and with it the number of bytes
// read.
template <class T>
T Get(const char* in)
{
    return qFromLittleEndian<T>(in);
}

} // namespace

// Writes 28 bytes: five 32-bit words, then the 64-bit number at offset 20. Going field by field
// keeps any padding of the struct out of the file.
void WriteHeader(const Header& h, char* out)
{
    Put<int32_t>(out, h.magic);
    Put<int32_t>(out + 4, h.sessionId);
    Put<int32_t>(out + 8, h.tableCode);
    Put<int32_t>(out + 12, h.recordCount);
    Put<int32_t>(out + 16, h.recordSize);
    Put<int64_t>(out + 20, h.lastNumber);
}

// Takes the values as they are. Callers compare the magic, session, table and record size before
// using the rest, and take the number of records from the file size rather than from recordCount.
Header ReadHeader(const char* in)
{
    Header h;
    h.magic = Get<int32_t>(in);
    h.sessionId = Get<int32_t>(in + 4);
    h.tableCode = Get<int32_t>(in + 8);
    h.recordCount = Get<int32_t>(in + 12);
    h.recordSize = Get<int32_t>(in + 16);
    h.lastNumber = Get<int64_t>(in + 20);
    return h;
}

// A size of 0 doubles as "this table is not cached"; IsCachedTable relies on it.
int RecordSizeOf(int tableCode)
{
    switch (tableCode) {
    case TableCode::TRADES: return kTradeRecordSize;
    case TableCode::ALL_TRADES: return kAllTradeRecordSize;
    case TableCode::NEWS: return kNewsRecordSize;
    default: return 0;
    }
}

// Fills exactly `width` bytes: a shorter text is padded with zeros, a longer one is cut. A text
// that fills the field has no terminating zero, so readers must stop at the width.
void PutText(char* out, int width, const QString& text)
{
    std::memset(out, 0, size_t(width));
    // Codes, boards and sides are ASCII, the same bytes in code page 1251:
    // the characters that fit are copied without a converted copy of the
    // whole text (a block writes several texts of every row).
    const qsizetype fits = std::min<qsizetype>(text.size(), width);
    const QChar* units = text.constData();
    // Only the characters that fit are tested, so a letter outside ASCII beyond the field does not
    // force the conversion.
    if (std::all_of(units, units + fits, [](QChar c) { return c.unicode() < 0x80; })) {
        for (qsizetype i = 0; i < fits; ++i)
            out[i] = char(units[i].unicode());
        return;
    }
    const QByteArray bytes = WideToCp1251(text);
    std::memcpy(out, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), width)));
}

// The width bounds the search for the end of the text, as a full field holds no zero.
QString GetText(const char* in, int width)
{
    return Cp1251ToString(in, field_values::TextLength(in, width));
}

// The width is in bytes, two for each UTF-16 unit: a field of 512 bytes holds 256 units. The rest
// is zero.
void PutWideText(char* out, int width, const QString& text)
{
    std::memset(out, 0, size_t(width));
    qsizetype units = std::min<qsizetype>(text.size(), width / 2);
    // A cut must not split a surrogate pair. With 300 units going into 256 places, a high
    // surrogate at index 255 is dropped and 255 units are stored; a text that fits is left as it
    // is.
    if (units > 0 && units < text.size() && text.at(units - 1).isHighSurrogate())
        --units;
    for (qsizetype i = 0; i < units; ++i)
        Put<uint16_t>(out + 2 * i, text.at(i).unicode());
}

// Stops at the first zero unit or at the width, whichever comes first, so a completely filled
// field is read whole.
QString GetWideText(const char* in, int width)
{
    QString s;
    const int units = width / 2;
    // Room for 256 units at most is taken in advance: a news body field has 4096, and most of that
    // would be wasted on a short text.
    s.reserve(std::min(units, 256));
    for (int i = 0; i < units; ++i) {
        const uint16_t u = Get<uint16_t>(in + 2 * i);
        if (u == 0)
            break;
        s.append(QChar(u));
    }
    return s;
}

namespace {

// One field of a record: where it lies, and how its member is written there
// and read back. Encoding and decoding run the same layout, so the two
// directions cannot drift apart.
template <class Row>
struct RecordField {
    // Bytes from the start of the record.
    int offset;
    int width;  // text fields only
    // Plain function pointers suffice because the lambdas that fill them capture nothing; the
    // member is fixed by the template argument.
    void (*put)(const Row& row, char* out, int width);
    void (*get)(const char* in, Row& row, int width);
};

// A member of the row (or of one of its groups) read back from a record. A
// group is made only for a value other than its default, so that rows loaded
// from a file carry no group for fields that were never sent.
template <auto M, class T>
void SetMember(CItem& row, const T& value)
{
    using Traits = decode_detail::MemberTraits<M>;
    // The comparison is with the value the row gives now, not with a fixed default. A row that is
    // decoded into again, as the scratch row of ReadCacheFile is, therefore also gets a zero or
    // empty text written over an earlier value.
    if (Traits::kInRow || !(Traits::View(row) == value))
        Traits::Ref(row) = value;
}

// Makes the RecordField entries for one row class. M names the member, either in the row or in one
// of its groups, and decode_detail::MemberTraits supplies its type and access, so one line of a
// table defines both writing and reading.
template <class Row>
struct Layout {
    using Field = RecordField<Row>;

    // A number member kept as `Stored` (a narrower type keeps the low bytes;
    // read back, a wider member gets the value sign- or zero-extended).
    template <class Stored, auto M>
    static Field NumberAs(int offset)
    {
        using T = typename decode_detail::MemberTraits<M>::Type;
        // Number fields ignore the width passed to them, as the type already fixes the size.
        return {offset, int(sizeof(Stored)),
                [](const Row& r, char* out, int) { Put<Stored>(out, Stored(decode_detail::MemberTraits<M>::View(r))); },
                [](const char* in, Row& r, int) { SetMember<M>(r, static_cast<T>(Get<Stored>(in))); }};
    }
    // The member's own type sets the size in the file. Widening such a member in the row class
    // would make it run into the next field, because the offsets in the tables are literals.
    template <auto M>
    static Field Number(int offset)
    {
        return NumberAs<typename decode_detail::MemberTraits<M>::Type, M>(offset);
    }
    // A time value in four bytes: the low 32 bits, read back with the sign.
    template <auto M>
    static Field Time(int offset)
    {
        return NumberAs<int32_t, M>(offset);
    }
    // The width is in bytes of code page 1251.
    template <auto M>
    static Field Text(int offset, int width)
    {
        return {offset, width,
                [](const Row& r, char* out, int w) { PutText(out, w, decode_detail::MemberTraits<M>::View(r)); },
                [](const char* in, Row& r, int w) { SetMember<M>(r, GetText(in, w)); }};
    }
    // The width is in bytes, so it must be twice the number of UTF-16 units to keep.
    template <auto M>
    static Field WideText(int offset, int width)
    {
        return {offset, width,
                [](const Row& r, char* out, int w) { PutWideText(out, w, decode_detail::MemberTraits<M>::View(r)); },
                [](const char* in, Row& r, int w) { SetMember<M>(r, GetWideText(in, w)); }};
    }
    // The row state as a 32-bit word.
    static Field State(int offset) { return NumberAs<int32_t, &Row::m_nState>(offset); }
};

// `out` must have room for `size` bytes, and each field of the layout must end within them.
template <class Row, size_t N>
void EncodeRecord(const RecordField<Row> (&layout)[N], const Row& row, int size, char* out)
{
    // Clears the whole record first, so bytes that no field covers, such as the place of the
    // decimals, do not keep data of the row encoded before into the same buffer.
    std::memset(out, 0, size_t(size));
    for (const RecordField<Row>& f : layout)
        f.put(row, out + f.offset, f.width);
}

// Sets only members named in the layout; whatever else the row holds stays as it was.
template <class Row, size_t N>
void DecodeRecord(const RecordField<Row> (&layout)[N], const char* in, Row& row)
{
    for (const RecordField<Row>& f : layout)
        f.get(in + f.offset, row, f.width);
}

// The price decimals of the trade's security, written after the fields.
constexpr int kTradeDecimalsOffset = 241;
// Four bytes, 127 to 130, left free in the layout between STARTDISCOUNT at 123 and the state at
// 131. The trade record has the same gap from 241 to 244.
constexpr int kAllTradeDecimalsOffset = 127;

using TradeLayout = Layout<CLTrade>;
// The offsets are the file format. Each field begins where the one before it ends: SECCODE at 41
// with 25 bytes ends at 66, where ISSUECODE starts. ReadCacheFile recognises an older layout only
// by its magic or record size, so a change that alters neither would misread existing files. The
// offsets of TRADENO (4), BUYSELL (36) and VALUE (167) are repeated as literals in RecordNumber,
// RecordSide and EncodeRow and must change with them.
const RecordField<CLTrade> kTradeRecord[] = {
    TradeLayout::Number<trade_details::TRADINGSESSION>(0),
    TradeLayout::Number<&CLTrade::TRADENO>(4),
    TradeLayout::Number<trade_details::REALTRADENO>(12),
    TradeLayout::Number<&CLTrade::ORDERNO>(20),
    TradeLayout::Time<&CLTrade::TRADETIME>(28),
    TradeLayout::Number<&CLTrade::MICROSECONDS>(32),
    TradeLayout::Text<&CLTrade::BUYSELL>(36, 1),
    TradeLayout::Text<&CLTrade::SECBOARD>(37, 4),
    TradeLayout::Text<&CLTrade::SECCODE>(41, 25),
    TradeLayout::Text<trade_details::ISSUECODE>(66, 12),
    TradeLayout::Text<&CLTrade::FIRMID>(78, 12),
    TradeLayout::Text<&CLTrade::USERID>(90, 12),
    TradeLayout::Text<&CLTrade::ACCOUNT>(102, 12),
    TradeLayout::Text<&CLTrade::BROKERREF>(114, 20),
    TradeLayout::Text<&CLTrade::CLIENTCODE>(134, 5),
    TradeLayout::Text<&CLTrade::EXTREF>(139, 12),
    TradeLayout::Number<&CLTrade::PRICE>(151),
    TradeLayout::Number<trade_details::PRICE2>(155),
    TradeLayout::Number<&CLTrade::QUANTITY>(159),
    TradeLayout::Number<&CLTrade::VALUE>(167),
    TradeLayout::Number<&CLTrade::PERIOD>(175),
    TradeLayout::Text<&CLTrade::SETTLECODE>(176, 3),
    TradeLayout::Time<trade_details::SETTLEDATE>(179),
    TradeLayout::Number<&CLTrade::TRADETYPE>(183),
    TradeLayout::Number<trade_details::TRADESTATUS>(184),
    TradeLayout::Number<trade_details::YIELD>(185),
    TradeLayout::Number<trade_details::ACCRUEDINT>(189),
    TradeLayout::Number<&CLTrade::COMMISSION>(197),
    TradeLayout::Number<&CLTrade::CLEARINGCENTERCOMM>(201),
    TradeLayout::Number<&CLTrade::EXCHANGECOMM>(205),
    TradeLayout::Number<&CLTrade::TRADINGSYSTEMCOMM>(209),
    TradeLayout::Number<trade_details::REPORATE>(213),
    TradeLayout::Number<trade_details::REPOVALUE>(217),
    TradeLayout::Number<trade_details::REPO2VALUE>(225),
    TradeLayout::Number<trade_details::REPOTERM>(233),
    TradeLayout::Number<trade_details::STARTDISCOUNT>(237),
    TradeLayout::State(245),
};

using AllTradeLayout = Layout<CLBaseTrade>;
// TRADENO lies at 4 as in the trade record, which lets RecordNumber treat both tables alike;
// EncodeRow writes the value at 70 once more. There is no place here for order, firm or account
// fields.
const RecordField<CLBaseTrade> kAllTradeRecord[] = {
    AllTradeLayout::Number<trade_details::TRADINGSESSION>(0),
    AllTradeLayout::Number<&CLBaseTrade::TRADENO>(4),
    AllTradeLayout::Number<trade_details::REALTRADENO>(12),
    AllTradeLayout::Time<&CLBaseTrade::TRADETIME>(20),
    AllTradeLayout::Number<&CLBaseTrade::MICROSECONDS>(24),
    AllTradeLayout::Text<&CLBaseTrade::BUYSELL>(28, 1),
    AllTradeLayout::Text<&CLBaseTrade::SECBOARD>(29, 4),
    AllTradeLayout::Text<&CLBaseTrade::SECCODE>(33, 25),
    AllTradeLayout::Number<&CLBaseTrade::PRICE>(58),
    AllTradeLayout::Number<&CLBaseTrade::QUANTITY>(62),
    AllTradeLayout::Number<&CLBaseTrade::VALUE>(70),
    AllTradeLayout::Number<&CLBaseTrade::PERIOD>(78),
    AllTradeLayout::Text<&CLBaseTrade::SETTLECODE>(79, 3),
    AllTradeLayout::Time<trade_details::SETTLEDATE>(82),
    AllTradeLayout::Number<&CLBaseTrade::TRADETYPE>(86),
    AllTradeLayout::Number<trade_details::YIELD>(87),
    AllTradeLayout::Number<trade_details::ACCRUEDINT>(91),
    AllTradeLayout::Number<trade_details::REPORATE>(99),
    AllTradeLayout::Number<trade_details::REPOVALUE>(103),
    AllTradeLayout::Number<trade_details::REPO2VALUE>(111),
    AllTradeLayout::Number<trade_details::REPOTERM>(119),
    AllTradeLayout::Number<trade_details::STARTDISCOUNT>(123),
    AllTradeLayout::State(131),
};

using NewsLayout = Layout<CLNews>;
// The number must stay at offset 0, where RecordNumber reads it. The text widths are bytes, so a
// body keeps at most 4096 UTF-16 units and a subject 256.
const RecordField<CLNews> kNewsRecord[] = {
    NewsLayout::NumberAs<int64_t, &CLNews::NEWSNO>(0),  // sign-extended
    NewsLayout::Time<&CLNews::TIME>(8),
    NewsLayout::WideText<&CLNews::CONTENTTYPE>(12, 256),
    NewsLayout::WideText<&CLNews::SOURCE>(268, 512),
    NewsLayout::WideText<&CLNews::SUBJECT>(780, 512),
    NewsLayout::WideText<&CLNews::BODY>(1292, 8192),
};

} // namespace

// The decimals are passed in because they belong to the security, not to the trade. They can only
// be put after EncodeRecord, which clears the record.
void EncodeTrade(const CLTrade& r, int32_t decimals, char* out)
{
    EncodeRecord(kTradeRecord, r, kTradeRecordSize, out);
    Put<int32_t>(out + kTradeDecimalsOffset, decimals);
}

void DecodeTrade(const char* in, CLTrade& r)
{
    DecodeRecord(kTradeRecord, in, r);
    // The copy has no field of its own in the record, so it is set from the commission just read.
    r.CommissionCopy = r.COMMISSION;
}

void EncodeAllTrade(const CLBaseTrade& r, int32_t decimals, char* out)
{
    EncodeRecord(kAllTradeRecord, r, kAllTradeRecordSize, out);
    Put<int32_t>(out + kAllTradeDecimalsOffset, decimals);
}

// The decimals in the record are passed over; the row has no member for them in this layout.
void DecodeAllTrade(const char* in, CLBaseTrade& r)
{
    DecodeRecord(kAllTradeRecord, in, r);
}

// Texts longer than their fields are cut, so a row read back may hold less than the row written.
void EncodeNews(const CLNews& r, char* out)
{
    EncodeRecord(kNewsRecord, r, kNewsRecordSize, out);
}

void DecodeNews(const char* in, CLNews& r)
{
    DecodeRecord(kNewsRecord, in, r);
}

// Reads the number straight from the bytes, without building a row, so AddBlockToFile can look at
// the last record cheaply.
int64_t RecordNumber(int tableCode, const char* record)
{
    switch (tableCode) {
    case TableCode::TRADES:
    case TableCode::ALL_TRADES: return Get<int64_t>(record + 4);
    // Only the low 32 bits count, taken as signed. Eight bytes of FF give -1, and so does a record
    // with FF in the low four bytes and zeros above them.
    case TableCode::NEWS: return int64_t(int32_t(uint32_t(Get<uint64_t>(record))));
    default: return 0;
    }
}

// Byte 36 is BUYSELL in the trade record. B gives 0 and S gives 1, so that Above can order the two
// rows of one trade; other tables have no side and give -1.
int32_t RecordSide(int tableCode, const char* record)
{
    if (tableCode != TableCode::TRADES)
        return -1;
    return record[36] == 'B' ? 0 : record[36] == 'S' ? 1 : -1;
}

} // namespace cachefile

using namespace cachefile;

namespace {

// Must give the same numbers as RecordSide, because AddBlockToFile compares sides taken from rows
// with sides taken from the file.
int32_t SideOf(const QString& buySell)
{
    return buySell == QLatin1String("B") ? 0 : buySell == QLatin1String("S") ? 1 : -1;
}

// A row not linked to a security is written with 0 decimals.
int32_t SecurityDecimals(const CLBaseTrade& r)
{
    return r.SecurityRow ? r.SecurityRow->DECIMALS : 0;
}

// The trade value the record keeps: VALUE, else computed from the linked
// security (with its face-value multiplier) by the row itself.
int64_t TradeValue(const CLBaseTrade& r)
{
    return r.GetValue();
}

// One row as a record of the table; false for a row of another class.
bool EncodeRow(int tableCode, const CItem* row, char* out, int64_t& number, int32_t& side)
{
    switch (tableCode) {
    case TableCode::TRADES: {
        // The cast fails for a row of another class and for null; the caller then passes over the
        // row.
        const auto* t = dynamic_cast<const CLTrade*>(row);
        if (!t)
            return false;
        EncodeTrade(*t, SecurityDecimals(*t), out);
        // Replaces the VALUE member that EncodeTrade has just written at 167, so it has to come
        // after that call.
        Put<int64_t>(out + 167, TradeValue(*t));
        number = t->TRADENO;
        side = SideOf(t->BUYSELL);
        return true;
    }
    case TableCode::ALL_TRADES: {
        const auto* t = dynamic_cast<const CLBaseTrade*>(row);
        if (!t)
            return false;
        EncodeAllTrade(*t, SecurityDecimals(*t), out);
        // The same replacement as for TRADES, at the VALUE offset of this layout.
        Put<int64_t>(out + 70, TradeValue(*t));
        number = t->TRADENO;
        // Above looks at the side only for TRADES, so -1 serves here.
        side = -1;
        return true;
    }
    case TableCode::NEWS: {
        const auto* n = dynamic_cast<const CLNews*>(row);
        if (!n)
            return false;
        EncodeNews(*n, out);
        number = n->NEWSNO;
        side = -1;
        return true;
    }
    default:
        return false;
    }
}

// Orders rows by number, then by side for TRADES. After trade 500 with side 0, the row 500 with
// side 1 is above and is written, while another 500 with side 0 is not. In the other tables an
// equal number is never above.
bool Above(int tableCode, int64_t number, int32_t side, int64_t lastNumber, int32_t lastSide)
{
    if (number != lastNumber)
        return number > lastNumber;
    // Both sides of one own trade are two rows of TRADES.
    return tableCode == TableCode::TRADES && side > lastSide;
}

QString ErrorText(const QFile& file)
{
    return file.errorString().left(255);
}

} // namespace

bool CTableBase::IsCachedTable() const
{
    return RecordSizeOf(m_nTableCode) > 0;
}

// Gives the path without an extension; the users of the file append ".dat". Slot, server address
// and port, client and table all go into the name. Without a session the address is empty and the
// port 0.
QString CTableBase::CacheFileName() const
{
    const int slot = SlotNumber();
    const QString name = MakeTableCacheName(uint32_t(slot), m_pSession ? m_pSession->ServerAddress() : QString(),
                                            uint32_t(m_pSession ? m_pSession->ServerPort() : 0),
                                            uint32_t(m_nClientId), uint32_t(m_nTableCode));
    return AppDataPath(name);
}

// Appends the rows of a received block that the file does not hold yet. It checks the header,
// works out the last number present, encodes the rows above it, and writes the records first and
// the header last. Failures are logged and do not reach the caller.
void CTableBase::AddBlockToFile(const std::vector<CItem*>& block)
{
    if (!m_bLocalCache || !m_pSession || !m_pSession->IsConnected() || m_strTableName.isEmpty() || block.empty()
        || !IsCachedTable())
        return;
    const int recordSize = RecordSizeOf(m_nTableCode);
    QFile file(CacheFileName() + QStringLiteral(".dat"));
    // Unbuffered: a block's records go to the file in one write, not
    // through a copy in the device's buffer first.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        LogError(QStringLiteral("%1: **Error** AddBlockToFile Open File Error (%2): %3")
                     .arg(SlotNumber())
                     .arg(m_strTableName, ErrorText(file)));
        return;
    }

    // What the file holds: a header of this session and table, and the whole
    // records after it. Anything else starts the file again; a record cut
    // short by a crash is dropped.
    char head[kHeaderSize];
    Header header;
    qint64 present = 0;
    // Starts from what the last load read; the last record or the header of the file can only
    // raise it.
    int64_t lastNumber = LastCachedNumber();
    int32_t lastSide = m_nTableCode == TableCode::TRADES ? LastCachedSide() : -1;
    bool fresh = true;
    if (file.size() >= kHeaderSize && file.read(head, kHeaderSize) == kHeaderSize) {
        header = ReadHeader(head);
        // The record size is compared too, so a file whose records have another length is begun
        // again instead of being appended to.
        if (header.magic == kMagic && header.sessionId == m_nSessionNo && header.tableCode == m_nTableCode
            && header.recordSize == recordSize) {
            fresh = false;
            // The division drops a partial record at the end: with records of 100 bytes, 250 bytes
            // after the header count as 2.
            present = (file.size() - kHeaderSize) / recordSize;
            if (present > 0) {
                QByteArray last(recordSize, Qt::Uninitialized);
                // The last whole record is read itself, because after a crash the header may still
                // describe the state before it was written.
                if (file.seek(kHeaderSize + (present - 1) * qint64(recordSize))
                    && file.read(last.data(), recordSize) == recordSize) {
                    const int64_t n = RecordNumber(m_nTableCode, last.constData());
                    const int32_t sd = RecordSide(m_nTableCode, last.constData());
                    if (Above(m_nTableCode, n, sd, lastNumber, lastSide)) {
                        lastNumber = n;
                        lastSide = sd;
                    }
                }
            }
            // The header can also name a higher number than any record seen. Its side is not
            // stored, so -1 is taken, and for TRADES either side of that number still counts as
            // above.
            if (header.lastNumber > lastNumber) {
                lastNumber = header.lastNumber;
                lastSide = -1;
            }
        }
    }

    try {
        if (fresh) {
            // The magic is not assigned here: it comes from the default values of Header.
            header = Header{};
            header.sessionId = m_nSessionNo;
            header.tableCode = m_nTableCode;
            header.recordSize = recordSize;
            WriteHeader(header, head);
            // The old content is removed before the new header is written, so no records of
            // another session can stand behind it.
            if (!file.resize(0) || !file.seek(0) || file.write(head, kHeaderSize) != kHeaderSize)
                throw CFileException(ErrorText(file));
            present = 0;
        } else if (file.size() != kHeaderSize + present * qint64(recordSize) && !file.resize(kHeaderSize + present * qint64(recordSize))) {
            throw CFileException(ErrorText(file));
        }

        QByteArray records;
        // Room for at most 4096 records is reserved in advance; a larger block lets the array grow
        // as needed.
        records.reserve(qsizetype(std::min<size_t>(block.size(), 4096)) * recordSize);
        QByteArray one(recordSize, Qt::Uninitialized);
        qint64 appended = 0;
        for (const CItem* row : block) {
            int64_t number = 0;
            int32_t side = -1;
            if (!EncodeRow(m_nTableCode, row, one.data(), number, side))
                continue;
            // The limit moves with each record taken, so the order within the block matters too:
            // of the numbers 10, 12, 11 only 10 and 12 are written.
            if (!Above(m_nTableCode, number, side, lastNumber, lastSide))
                continue;
            records.append(one);
            lastNumber = number;
            lastSide = side;
            ++appended;
        }
        // Nothing new: the header already in the file stays as it is.
        if (appended == 0)
            return;
        // Writes directly after the last whole record. The flush comes before the header is
        // touched, which keeps to the order of records first, count second.
        if (!file.seek(kHeaderSize + present * qint64(recordSize)) || file.write(records) != records.size()
            || !file.flush())
            throw CFileException(ErrorText(file));
        // Capped because the field has 32 bits. Loading goes by the file size, so the cap does not
        // limit how many records are read.
        header.recordCount = int32_t(std::min<qint64>(present + appended, INT32_MAX));
        header.lastNumber = lastNumber;
        WriteHeader(header, head);
        // If this fails, the records are already in place, and the next call or load finds them
        // from the file size.
        if (!file.seek(0) || file.write(head, kHeaderSize) != kHeaderSize)
            throw CFileException(ErrorText(file));
    } catch (const CException& e) {
        LogError(QStringLiteral("%1: **Error** AddBlockToFile Exception (%2): %3")
                     .arg(SlotNumber())
                     .arg(m_strTableName, e.GetErrorMessage().left(255)));
    } catch (...) {
        LogError(QStringLiteral("%1: **Error** AddBlockToFile Exception (%2): Unknown Error")
                     .arg(SlotNumber())
                     .arg(m_strTableName));
    }
}

// Gives 1 also when no row was loaded because the file was new or belonged to another session and
// has just been started again.
int CTableBase::LoadCacheFile()
{
    if (!m_bLocalCache || !m_pSession || !m_pSession->IsConnected() || m_strTableName.isEmpty() || !IsCachedTable())
        return 0;
    return ReadCacheFile(CacheFileName(), true) ? 1 : 0;
}

// Loads the records into the table. With `reset`, a file that does not match this session, table
// and record size is replaced by an empty one and the result is true. Without it such a file is
// left alone: true when it has a valid magic, though no row is loaded, and false when it has not.
bool CTableBase::ReadCacheFile(const QString& nameWithoutExtension, bool reset)
{
    if (!IsCachedTable())
        return false;
    const int recordSize = RecordSizeOf(m_nTableCode);
    QFile file(nameWithoutExtension + QStringLiteral(".dat"));
    // Opening for reading and writing creates a missing file, which then has no header and is
    // given one below when `reset` is set.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    try {
        char head[kHeaderSize];
        const qint64 got = file.read(head, kHeaderSize);
        Header header = got == kHeaderSize ? ReadHeader(head) : Header{};
        // The byte count is tested as well: after a short read the header holds default values,
        // which say nothing about the file.
        const bool readable = got == kHeaderSize && header.magic == kMagic;
        const bool ours = readable && header.sessionId == m_nSessionNo && header.tableCode == m_nTableCode
                          && header.recordSize == recordSize;
        if (reset && !ours) {
            header = Header{};
            header.sessionId = m_nSessionNo;
            header.tableCode = m_nTableCode;
            header.recordSize = recordSize;
            WriteHeader(header, head);
            if (!file.resize(0) || !file.seek(0) || file.write(head, kHeaderSize) != kHeaderSize)
                return false;
            return true;
        }
        if (!readable)
            return false;
        // The rows already in the table stay, since RemoveAllRows has not run yet.
        if (!ours)
            return true;

        // Done only once the file is known to match. From here on a failure leaves the table empty
        // or partly filled.
        RemoveAllRows();
        // Taken from the file size and not from recordCount, which lags behind after a crash
        // between the two writes.
        const qint64 count = (file.size() - kHeaderSize) / recordSize;
        const CMicexFields* fields = m_pTable ? &m_pTable->GetOutFields() : nullptr;
        // Stays empty for a positional table or one without a field list; each record then makes a
        // new row without any lookup.
        std::vector<const CMicexField*> keyFields;
        if (fields && !m_bPositional)
            for (qsizetype i = 0; i < fields->GetCount(); ++i)
                if (fields->GetAt(i)->m_bKey)
                    keyFields.push_back(fields->GetAt(i));

        // Rows are keyed as the gateway's rows are, so that its copy of a
        // cached row updates that row.
        std::unique_ptr<CItem> scratch(CreateRow());
        if (!scratch)
            return false;
        // Tries each key field on an empty row, as a number and then as text. One field that gives
        // neither is enough to drop the keys altogether, as part of a key could match the wrong
        // row.
        for (const CMicexField* f : keyFields) {
            int64_t n;
            QString t;
            if (!ReadInt64Member(*scratch, int(f->m_nCode), n) && !ReadTextMember(*scratch, int(f->m_nCode), t)) {
                keyFields.clear();  // a key the rows cannot give: load unkeyed
                break;
            }
        }

        // The static casts rely on the class check below, which must pass before this is called.
        const auto decode = [this](const char* rec, CItem& row) {
            switch (m_nTableCode) {
            case TableCode::TRADES: DecodeTrade(rec, static_cast<CLTrade&>(row)); break;
            case TableCode::ALL_TRADES: DecodeAllTrade(rec, static_cast<CLBaseTrade&>(row)); break;
            default: DecodeNews(rec, static_cast<CLNews&>(row)); break;
            }
        };
        // CreateRow decides the class of the rows, so one sample is tested here rather than every
        // row in the loop.
        const bool classOk = (m_nTableCode == TableCode::TRADES && dynamic_cast<CLTrade*>(scratch.get()))
                             || (m_nTableCode == TableCode::ALL_TRADES && dynamic_cast<CLBaseTrade*>(scratch.get()))
                             || (m_nTableCode == TableCode::NEWS && dynamic_cast<CLNews*>(scratch.get()));
        if (!classOk)
            return false;

        // Reads about 16 MiB at a time in whole records, at least one, so a large file is never
        // held in memory complete.
        const qint64 chunkRecords = std::max<qint64>(1, (16 << 20) / recordSize);
        QByteArray chunk;
        Reserve(GetCount() + qsizetype(count));
        // Held until the whole file is read; SaveCacheFile takes the same lock while it walks the
        // rows.
        QMutexLocker lock(&m_cs);
        for (qint64 done = 0; done < count;) {
            const qint64 n = std::min(chunkRecords, count - done);
            chunk.resize(qsizetype(n * recordSize));
            // A short read ends the loading. Rows from earlier chunks stay, and the result is
            // still true.
            if (file.read(chunk.data(), chunk.size()) != chunk.size())
                break;
            for (qint64 i = 0; i < n; ++i) {
                const char* rec = chunk.constData() + i * recordSize;
                CItem* row = nullptr;
                if (!keyFields.empty()) {
                    // The key is looked up through the members of a row, so the record is decoded
                    // into the scratch row first and, once the target row is known, decoded again
                    // into that.
                    decode(rec, *scratch);
                    row = FindRowByKeyOf(*scratch);
                    // An earlier record had the same key: that row is updated in place, no longer
                    // counts as new and keeps only the marks that outlast a read.
                    if (row) {
                        row->m_bNew = 0;
                        row->m_nMarks &= kMarksKeptAcrossReads;
                    }
                }
                const bool created = !row;
                if (created) {
                    row = CreateRow();
                    if (!row)
                        continue;
                    // Taken before the row is added, so the id equals the number of rows ahead of
                    // it.
                    row->m_nId = int(GetCount());
                    row->m_bNew = 1;
                    AddTail(row);
                    row->m_nRowSeq = ++m_nRowSeq;
                    // Counts the row by its state before decoding; the difference that decoding
                    // makes is added below.
                    if (row->IsVisible())
                        ++m_nVisibleRows;
                }
                const bool wasVisible = row->IsVisible();
                decode(rec, *row);
                // Only now does the row hold its key members; mapping it before the decode would
                // file it under an empty key.
                if (created && !keyFields.empty())
                    MapRowByKey(row);
                row->m_bDeleted = 0;
                // A new row that was visible when blank but is hidden by its record was counted as
                // 1 above and gets 0 - 1 here, so it adds nothing in the end.
                m_nVisibleRows = std::max(0, m_nVisibleRows + int(row->IsVisible()) - int(wasVisible));
                if (m_nTableCode == TableCode::TRADES) {
                    auto* t = static_cast<CLTrade*>(row);
                    // The own-trade map is keyed by number and side; the key
                    // row did not carry the side.
                    const bool sell = SideOf(t->BUYSELL) == 1;
                    const int64_t key = TradeKey(t->TRADENO, sell);
                    const int64_t otherKey = TradeKey(t->TRADENO, !sell);
                    // Removed only if the entry is this very row: the other side of the same trade
                    // may have a row of its own, which must stay in the map.
                    if (m_tradeMap.value(otherKey) == row)
                        m_tradeMap.remove(otherKey);
                    m_tradeMap.insert(key, row);
                    // Side and number follow each record, so after the loop they are those of the
                    // last one read, the point from which AddBlockToFile goes on.
                    LastCachedSide() = SideOf(t->BUYSELL);
                    LastCachedNumber() = t->TRADENO;
                } else if (m_nTableCode == TableCode::ALL_TRADES) {
                    MarkOwnTrade(row);
                    LastCachedNumber() = static_cast<CLBaseTrade*>(row)->TRADENO;
                } else {
                    LastCachedNumber() = static_cast<CLNews*>(row)->NEWSNO;
                }
                LinkRow(row);
            }
            done += n;
        }
        return true;
    } catch (const CException& e) {
        LogError(QStringLiteral("%1: **Error** ReadCacheFile Exception (%2): %3")
                     .arg(SlotNumber())
                     .arg(m_strTableName, e.GetErrorMessage().left(255)));
        return false;
    } catch (...) {
        LogError(QStringLiteral("%1: **Error** ReadCacheFile Exception (%2): Unknown Exception occurred")
                     .arg(SlotNumber())
                     .arg(m_strTableName));
        return false;
    }
}

// Writes the file anew from all rows of the table, in table order and without the number check of
// AddBlockToFile. Unlike loading and appending, it does not look at m_bLocalCache.
void CTableBase::SaveCacheFile()
{
    if (!m_pSession || !m_pSession->IsConnected() || m_strTableName.isEmpty() || !IsCachedTable())
        return;
    try {
        const int recordSize = RecordSizeOf(m_nTableCode);
        // Written aside and put in place whole: a failure leaves the old file.
        QSaveFile file(CacheFileName() + QStringLiteral(".dat"));
        if (!file.open(QIODevice::WriteOnly))
            return;
        Header header;
        header.sessionId = m_nSessionNo;
        header.tableCode = m_nTableCode;
        header.recordSize = recordSize;
        char head[kHeaderSize];
        WriteHeader(header, head);
        // Holds the place of the header, whose count and last number are known only after the rows
        // have been written.
        file.write(head, kHeaderSize);
        QByteArray one(recordSize, Qt::Uninitialized);
        int32_t count = 0;
        // Keeps the rows from changing under the loop by other holders of this lock, and stays
        // held until the file is in place.
        QMutexLocker lock(&m_cs);
        for (const CItem* row : *this) {
            int64_t number = 0;
            int32_t side = -1;
            if (!EncodeRow(m_nTableCode, row, one.data(), number, side))
                continue;
            file.write(one);
            ++count;
            // The number of the last row written, which is the highest only if the table is in
            // ascending order.
            header.lastNumber = number;
        }
        header.recordCount = count;
        WriteHeader(header, head);
        // Back to the start, to write the final header over the provisional one; both have the
        // same length, so no record is touched.
        file.seek(0);
        file.write(head, kHeaderSize);
        // Only this call replaces the old file. When an exception skips it, QSaveFile discards
        // what was written; an earlier write error makes it fail and the old file stays.
        file.commit();
    } catch (const CException& e) {
        // The cache is a convenience: a failed rewrite costs only the cache.
        LogError(QStringLiteral("%1: **Error** SaveCacheFile Exception (%2): %3")
                     .arg(SlotNumber())
                     .arg(m_strTableName, e.GetErrorMessage().left(255)));
    } catch (...) {
        LogError(QStringLiteral("%1: **Error** SaveCacheFile Exception (%2): Unknown Exception occurred")
                     .arg(SlotNumber())
                     .arg(m_strTableName));
    }
}

// Empties the file instead of deleting it. With no header left, the next load or appended block
// starts it again.
void CTableBase::ClearCacheFile()
{
    if (!m_pSession || !m_pSession->IsConnected() || m_strTableName.isEmpty() || !IsCachedTable())
        return;
    QFile file(CacheFileName() + QStringLiteral(".dat"));
    // Opening for writing creates the file if there is none, so an empty one may remain.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.resize(0);
}
