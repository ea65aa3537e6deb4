/*
 * Turns the binary blocks of a table into a list of row objects, and keeps the key map, trade map,
 * sequence numbers and row counts that go with them. ParseData reads a block's head, empties the
 * list when that is called for, and passes each row on to ReadRow, which finds or makes the row by
 * its key and stores the values. The row class's decode tree says how each field is stored; a
 * cached plan holds that answer per field, along with the form of the key. The list owns its rows
 * while the maps hold bare pointers to them, so whatever deletes a row must drop its map entries
 * too. Each stored change stamps the row from the list's counters, and a failed read leaves the
 * caller's cursor where it was.
 */
#include "tables/TableList.h"

#include "core/Cp1251.h"
#include "core/LogTrace.h"
#include "core/ProtocolValues.h"
#include "core/iface/MicexIface.h"
#include "platform/Exceptions.h"
#include "tables/RowFactory.h"
#include "tables/rows/Trade.h"

#include <bit>
#include <charconv>
#include <typeinfo>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

// The constructor adds one to the number it takes, so the first list gets 0x80000001. The counter
// is atomic so that lists made on different threads get different ids.
std::atomic<uint32_t> CTableList::s_nextListId{0x80000000u};

namespace {

using field_values::LoadDouble;
using field_values::LoadLittleEndian;
using field_values::ParseFloatText;
using field_values::SameText;
using field_values::StoreText;
using field_values::TextLength;

// Whether a new fixed-point value differs from the member once brought to
// the member's decimals.
bool FixedPointChanged(const FixedPoint& member, int64_t mantissa, uint8_t decimals)
{
    // Powers from 10^0 to 10^18, the largest that an int64_t holds. A difference of more than 18
    // decimals has no entry here, so both branches below test for it before they index.
    static constexpr int64_t kPow10[19] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL,
        10000000LL, 100000000LL, 1000000000LL, 10000000000LL, 100000000000LL, 1000000000000LL,
        10000000000000LL, 100000000000000LL, 1000000000000000LL, 10000000000000000LL,
        100000000000000000LL, 1000000000000000000LL};
    if (decimals == member.decimals)
        return mantissa != member.mantissa;
    // The new value is finer than the member, so it is cut down by division, which drops the extra
    // digits. With a member of 1234 at 2 decimals, a new 123456 at 4 decimals gives 123456 / 100 =
    // 1234 and counts as unchanged.
    if (decimals > member.decimals) {
        const int diff = decimals - member.decimals;
        // No int64_t reaches 10^19, so with more than 18 decimals to drop the quotient is 0 and
        // the table isn't read.
        const int64_t brought = diff > 18 ? 0 : mantissa / kPow10[diff];
        return brought != member.mantissa;
    }
    const int diff = member.decimals - decimals;
    // Any mantissa but 0 times 10^19 or more is beyond an int64_t, so here the two can be equal
    // just when both are 0.
    if (diff > 18)
        return !(mantissa == 0 && member.mantissa == 0);
    // Multiplied in 128 bits: the largest mantissa, about 9.2 * 10^18, times 10^18 would overflow
    // 64 bits but fits here. Example: 12 at 1 decimal against a member of 120 at 2 decimals gives
    // 12 * 10 = 120, unchanged.
    const __int128 brought = __int128(mantissa) * kPow10[diff];
    return brought != __int128(member.mantissa);
}

bool IsKeyTextType(int32_t type)
{
    // Relies on the order of the type numbers: the types below FirstBinary are texts, and
    // ZeroTerminatedText is the one text type tested by name.
    return type < FieldType::FirstBinary || type == FieldType::ZeroTerminatedText;
}

// Appends bytes of a key text with 0x80-0x9F folded to "?", the form they
// take once the key is read as UTF-16.
void AppendKeyBytes(std::string& key, const char* bytes, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        // The cast matters where char is signed: byte 0x85 would be negative there and would miss
        // the range test below.
        const uint8_t b = uint8_t(bytes[i]);
        key.push_back(b >= 0x80 && b <= 0x9F ? '?' : char(b));
    }
}

template <class T>
void AppendNumber(std::string& key, T value)
{
    // The longest number, -9223372036854775808, takes 20 characters, so to_chars can't run out of
    // room and its error code needs no test.
    char buf[24];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    key.append(buf, ptr);
}

// Key fields whose key text is the decimal text of one integer.
bool IsIntegerKeyType(int32_t type)
{
    // Goes together with IntegerKeyValue: a type added here that isn't four bytes wide and
    // unsigned needs a case there as well, or its value is read as a uint32_t.
    switch (type) {
    case FieldType::Byte16:
    case FieldType::Byte17:
    case FieldType::UInt16:
    case FieldType::UInt32_18:
    case FieldType::UInt32_20:
    case FieldType::UInt32_22:
    case FieldType::UInt32_24:
    case FieldType::UInt32_25:
    case FieldType::UInt32_28:
    case FieldType::Int64_19:
    case FieldType::Int64_21:
    case FieldType::Int64_23:
    case FieldType::Int64_37:
    case FieldType::Int64_39:
    case FieldType::Int64_40:
        return true;
    default:
        return false;
    }
}

// The integer whose decimal text AppendKeyField writes for the value.
int64_t IntegerKeyValue(int32_t type, const char* value, qsizetype width)
{
    // Types of one, two and four bytes are widened without a sign, so a byte 0xFF gives 255 and
    // not -1. The Int64 types keep their sign.
    switch (type) {
    case FieldType::Byte16:
    case FieldType::Byte17:
        return width > 0 ? uint8_t(value[0]) : 0;
    case FieldType::UInt16:
        return LoadLittleEndian<uint16_t>(value, width);
    case FieldType::Int64_19:
    case FieldType::Int64_21:
    case FieldType::Int64_23:
    case FieldType::Int64_37:
    case FieldType::Int64_39:
    case FieldType::Int64_40:
        return LoadLittleEndian<int64_t>(value, width);
    default:
        return LoadLittleEndian<uint32_t>(value, width);
    }
}

void AppendKeyField(std::string& key, const CMicexField& field, const char* value, qsizetype width)
{
    // Adds one key field's text to the end of the key, with nothing between fields: an integer
    // 1001 followed by a side of B makes "1001B". BuildRowKey and RowKeyOf both build their keys
    // through here, which is what makes a key read from a block equal to one rebuilt from a row's
    // members.
    const int32_t type = field.m_nType;
    if (IsKeyTextType(type))
        AppendKeyBytes(key, value, TextLength(value, width));
    else if (IsIntegerKeyType(type))
        AppendNumber(key, IntegerKeyValue(type, value, width));
    // Any other type counts as a key field and adds nothing.
}

// Row header: field count, data length; checked against the end.
struct RowHeader {
    // 0 means that the row carries each field of the description in order. Otherwise it is the
    // number of index bytes that stand between the header and the values.
    int fieldCount = 0;
    const char* values = nullptr;
    // One past the last value byte; the next row starts here.
    const char* valuesEnd = nullptr;
};

// A row is one byte of field count, four bytes of data length, the index bytes, then the values.
// With a count of 2 and a length of 12 the values start at p + 7 and end at p + 19. On false the
// header may be half filled and must not be used.
bool ReadRowHeader(const char* p, const char* end, RowHeader& h)
{
    if (!p || end - p < 5)
        return false;
    h.fieldCount = uint8_t(p[0]);
    const int32_t length = LoadLittleEndian<int32_t>(p + 1, 4);
    const qsizetype room = end - p - 5;
    // The index bytes and the values together must fit into what is left after the five header
    // bytes. A negative length is refused first, since it would put the end before the start.
    if (length < 0 || h.fieldCount > room || length > room - h.fieldCount)
        return false;
    h.values = p + 5 + h.fieldCount;
    h.valuesEnd = h.values + length;
    return true;
}

// Null when the row's kind is unknown or has no decoded class. DecodeFields then finds no decoder
// for any field and steps over the values by their sizes.
const RowClassInfo* DecodedClassOf(const CItem& row)
{
    const RowKindEntry* e = RowFactory::FindKind(row.m_nKind);
    return e && e->decoded && e->info ? e->info() : nullptr;
}

} // namespace

namespace field_values {

// Compares without building a QString, so that a repeated value costs no allocation. A null and an
// empty stored text both equal a value of no characters.
bool SameText(const QString& stored, const char* value, qsizetype n)
{
    // Windows-1251 has one byte per character, so unequal lengths settle the matter.
    if (stored.size() != n)
        return false;
    const QChar* s = stored.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const uint8_t b = uint8_t(value[i]);
        if (b < 0x80) {
            // ASCII bytes are the same in both encodings and skip the table. A byte from 0x80 to
            // 0x9F counts as different whatever is stored, so a value that holds one is stored
            // again each time.
            if (s[i].unicode() != b)
                return false;
        } else if (b <= 0x9F || s[i] != Cp1251ToWChar(b)) {
            return false;
        }
    }
    return true;
}

void StoreText(QString& member, const char* value, qsizetype n)
{
    // An empty value makes the member null, not just empty. SharedText then holds no copy and no
    // slot for it.
    if (n <= 0)
        member.clear();
    else
        AssignCp1251(member, value, n);
}

// Reads a number such as " -12.5" or "+3": blanks, one sign, then digits. Text after the number is
// ignored, and a text without a number gives 0.
double ParseFloatText(const char* value, qsizetype n)
{
    qsizetype i = 0;
    while (i < n && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r')))
        ++i;
    // std::from_chars neither skips blanks nor takes a plus sign, so both are dealt with by hand.
    bool negative = false;
    if (i < n && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    // from_chars would accept a minus sign of its own, and "+-5" would be read as -5. A second
    // sign makes the text no number instead.
    if (i < n && (value[i] == '+' || value[i] == '-'))
        return 0.0;
    double result = 0.0;
    auto [ptr, ec] = std::from_chars(value + i, value + n, result, std::chars_format::general);
    // On this error from_chars leaves result at 0.0, so the value has to be set here. The sign
    // kept above is applied to it below.
    if (ec == std::errc::result_out_of_range)
        result = std::numeric_limits<double>::infinity();
    else if (ec != std::errc() || ptr == value + i)
        return 0.0;
    return negative ? -result : result;
}

} // namespace field_values

namespace {
int DaysInMonth(int year, int month)
{
    // The month must be from 1 to 12, as it indexes the table; DateTextOrNone tests that first. By
    // the leap rule 2000 has a 29 February and 1900 has not.
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

void LogImpossible(const char* what, const char* value, int width, int fieldCode)
{
    // The three texts go into one arg() call, which fills the places in a single pass: a "%3"
    // inside the value is not mistaken for a place. A negative width is logged as an empty text.
    LogTrace(QStringLiteral("Impossible %1 \"%2\" in field %3 read as none")
                 .arg(QLatin1String(what), Cp1251ToString(value, std::max(width, 0)), QString::number(fieldCode)));
}
} // namespace

// Returns 0 for a date that can't be read, so that one bad value doesn't cost the whole row: the
// exception stops here instead of reaching ReadRow.
TimeValue DateTextOrNone(const char* value, int width, int fieldCode)
{
    try {
        if (width == 8 && value) {
            // The run-time library would carry 30 February on into March.
            const int year = ParseFixedInt(value, 0, 4);
            const int month = ParseFixedInt(value, 4, 2);
            const int day = ParseFixedInt(value, 6, 2);
            // "20230230" gives 2023, 2 and 30, and 30 is more than 28, so it is logged and read as
            // none. A year of 0 or a month out of range is left to ParseFixedDate below.
            if (year > 0 && month >= 1 && month <= 12 && day > DaysInMonth(year, month)) {
                LogImpossible("date", value, width, fieldCode);
                return 0;
            }
        }
        return ParseFixedDate(value, 0, width);
    } catch (const CInvalidArgException&) {
        LogImpossible("date", value, width, fieldCode);
        return 0;
    }
}

// As for dates, a CInvalidArgException ends here as a log line and a 0. The caller can't tell that
// 0 from a value that parsed to 0.
TimeValue TimeTextOrNone(const char* value, int width, int fieldCode)
{
    try {
        return ParseFixedTime(value, 0, width);
    } catch (const CInvalidArgException&) {
        LogImpossible("time", value, width, fieldCode);
        return 0;
    }
}

CTableList::CTableList()
{
    m_nListId = s_nextListId.fetch_add(1) + 1;
}

CTableList::~CTableList() = default;

// --- Errors ------------------------------------------------------------------

void CTableList::SetError(int32_t code, const QString& text)
{
    m_nError = code;
    m_strError = text;
}

// For kTableErrorBadField arg1 is the field's index and arg2 the table; for the other codes arg1
// is the table. A code without a case of its own is recorded as kTableErrorBadData.
void CTableList::SetErrorText(int32_t code, int arg1, int arg2)
{
    switch (code) {
    case kTableErrorNoRow:
        SetError(code, QStringLiteral("Insufficient memory for new object in table %1").arg(arg1));
        break;
    case kTableErrorBadField:
        SetError(code, QStringLiteral("Error in field %1 of table %2").arg(arg1).arg(arg2));
        break;
    case kTableErrorRowNotFound:
        SetError(code, QStringLiteral("Row not found in table %1").arg(arg1));
        break;
    default:
        SetError(kTableErrorBadData, QStringLiteral("Bad row data in table %1").arg(arg1));
        break;
    }
}

// --- Rows --------------------------------------------------------------------

void CTableList::RemoveAllRows()
{
    // The row and field sequence numbers are not set back, so rows read after a clear still get
    // higher numbers than the ones before it.
    ++m_nClearCount;
    while (!IsEmpty())
        ReleaseRow(RemoveTail());
    // From the loop above until these calls the maps point at deleted rows, so nothing may look a
    // row up in between.
    m_keyMap.Clear();
    m_tradeMap.clear();
    m_activeOrders.clear();
    m_clientMap.clear();
    m_nOrderRows = 0;
    m_nRowsValue = 0;
    m_nVisibleRows = 0;
}

// The row must be out of the list already, and its map entries dropped or about to be, since it is
// deleted here. Returns the id it had, or -1 for null.
int CTableList::ReleaseRow(CItem* row)
{
    if (!row)
        return -1;
    // The total row is made without being counted, so the test against 0 keeps its release from
    // taking the count below zero.
    if (row->IsVisible() && m_nVisibleRows > 0)
        --m_nVisibleRows;
    // Read before the delete, as it is the return value.
    const int id = row->m_nId;
    // Relaxed is enough for a plain tally: no other data is published through it.
    m_nRowsReleased.fetch_add(1, std::memory_order_relaxed);
    // Every row is deleted through its virtual destructor, whatever its kind:
    // an object the replica holds is never left behind.
    delete row;
    return id;
}

// Walks the list from its head, so the cost grows with the number of rows. A look-up by key goes
// through the map and is the better choice where the key is known.
CItem* CTableList::FindRow(int rowId) const
{
    for (CItem* row : *this)
        if (row->m_nId == rowId)
            return row;
    return nullptr;
}

namespace {
void EraseValue(QHash<int64_t, CItem*>& map, const CItem* row)
{
    if (map.isEmpty())
        return;
    // Searches by value because the key that the row was filed under isn't at hand. Each entry
    // that points at the row goes, at the cost of a walk of the whole map.
    map.removeIf([row](const QHash<int64_t, CItem*>::iterator& it) { return it.value() == row; });
}
} // namespace

int CTableList::RemoveRow(int rowId)
{
    for (qsizetype i = 0; i < GetCount(); ++i) {
        if (GetAt(i)->m_nId == rowId) {
            // Ends the loop at once: after a removal the later rows have moved up and i no longer
            // fits. Only the first row with the id is taken.
            RemoveRowAt(i);
            return 1;
        }
    }
    return 0;
}

// Returns the id of the removed row, or -1 when there is none at that position. The row is
// unlinked first, then taken out of each map, and deleted last.
int CTableList::RemoveRowAt(qsizetype position)
{
    CItem* row = GetAt(position);
    if (!row)
        return -1;
    RemoveAt(position);
    // The maps must not keep a pointer to a row that is gone. The row's key
    // is rebuilt from its members; only a row filed under some other key
    // (text the class keeps trimmed, say) costs a walk of the key map.
    if (m_keyMap.Count() > 0) {
        std::string key;
        // Rebuilding the key reads the row's members, so it has to come before ReleaseRow.
        // EraseRow is the slow way out when no key can be built or when the key leads to another
        // row or to none.
        if (!RowKeyOf(*row, key) || !m_keyMap.EraseIfRow(key, row))
            m_keyMap.EraseRow(row);
    }
    if (!m_tradeMap.isEmpty())
        m_tradeMap.RemoveRow(row);
    if (!m_activeOrders.isEmpty())
        m_activeOrders.RemoveRow(row);
    EraseValue(m_clientMap, row);
    // Must stay last: each erasure above still compares against the row or reads it.
    return ReleaseRow(row);
}

// Two tables have a total row of a kind of its own; for others this returns null and adds nothing.
// The row is not counted as visible and gets no sequence number.
CItem* CTableList::CreateTotalRow()
{
    uint8_t kind;
    if (m_nTableCode == TableCode::SVR_CLIENTS)
        kind = 100;
    else if (m_nTableCode == TableCode::SVR_POSITIONS)
        kind = 103;
    else
        return nullptr;
    const RowClassInfo* info = RowFactory::ClassOfKind(kind);
    if (!info)
        return nullptr;
    CItem* row = info->create();
    // At the head the total row stands before the rows of the block. ReadRow numbers a new row by
    // the list's size, so after a clear the first row read gets the id 1.
    AddHead(row);
    m_keyMap.Insert("0", row);
    return row;
}

CItem* CTableList::CreateRow() const
{
    return RowFactory::CreateForTable(m_nTableCode);
}

// Adds an empty row outside a block and counts it as visible at once. It is not filed in the key
// map; MapRowByKey does that once the key members are filled. Null when the table has no row
// class.
CItem* CTableList::AddRow(int rowId)
{
    CItem* row = CreateRow();
    if (!row)
        return nullptr;
    AddTail(row);
    row->m_nId = rowId;
    row->m_nRowSeq = ++m_nRowSeq;
    ++m_nVisibleRows;
    return row;
}

CItem* CTableList::CloneRow(const CItem* row) const
{
    return RowFactory::Clone(row);
}

CItem* CTableList::FindRowByKey(const QString& keyText) const
{
    QByteArray key;
    // The map's keys are bytes, so the text is converted first. A text that can't be converted
    // finds nothing.
    if (!KeyIndex::KeyFromText(keyText, key))
        return nullptr;
    return m_keyMap.Find(std::string_view(key.constData(), size_t(key.size())));
}

namespace {
// The bytes of a key field as the gateway would send the member's value.
void KeyFieldValue(const CMicexField& f, const CItem& row, bool textMode, std::string& out, bool& found)
{
    const size_t size = size_t(std::max(f.m_nSize, 0));
    // Starts with the field full of padding, blanks in text mode and zero bytes in binary mode, so
    // that a value shorter than the field needs no filling up afterwards.
    out.assign(size, textMode ? ' ' : '\0');
    int64_t number = 0;
    QString text;
    found = true;
    // Tries the member as a number first and as a text second. When it is neither, found is false
    // and RowKeyOf gives up on the whole key.
    if (CTableList::ReadInt64Member(row, int(f.m_nCode), number)) {
        if (IsKeyTextType(f.m_nType)) {
            char digits[24];
            const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
            (void)ec;
            // A number wider than the field is cut to its size: text mode keeps the last digits,
            // binary mode the first. With a size of 8, the number 1234 becomes four blanks and
            // "1234" in text mode, and "1234" and four zero bytes in binary mode.
            const size_t n = std::min(size_t(end - digits), size);
            // Text mode sends numbers right-aligned in blanks; a binary-mode
            // text ends at its first zero byte.
            if (textMode)
                std::memcpy(out.data() + size - n, end - n, n);
            else
                std::memcpy(out.data(), digits, n);
        } else {
            // The lowest byte goes first: 258 in a four-byte field becomes 02 01 00 00, which
            // IntegerKeyValue reads back as 258.
            for (size_t i = 0; i < size && i < 8; ++i)
                out[i] = char(uint64_t(number) >> (8 * i));
        }
    } else if (CTableList::ReadTextMember(row, int(f.m_nCode), text)) {
        const QByteArray bytes = WideToCp1251(text);
        // A text is left-aligned, with the padding behind it, and cut when it is longer than the
        // field.
        std::memcpy(out.data(), bytes.constData(), std::min(size_t(bytes.size()), size));
    } else {
        found = false;
    }
}
} // namespace

// Rebuilds the key a row would have in a block by writing each key member back into field bytes
// and passing those to AppendKeyField, so trimming and folding act as they do on received bytes.
// False when the table has no keys, is positional, or a key member can't be read; the key may then
// be half built.
bool CTableList::RowKeyOf(const CItem& row, std::string& key) const
{
    key.clear();
    if (!m_pTable || m_bPositional)
        return false;
    const CMicexFields& fields = m_pTable->GetOutFields();
    if (fields.GetLastKeyField() < 0)
        return false;
    std::string value;
    for (qsizetype i = 0; i < fields.GetCount(); ++i) {
        const CMicexField* f = fields.GetAt(i);
        if (!f || !f->m_bKey)
            continue;
        bool found = false;
        KeyFieldValue(*f, row, IsTextMode(), value, found);
        if (!found)
            return false;
        AppendKeyField(key, *f, value.data(), qsizetype(value.size()));
    }
    return true;
}

// The row may belong to another list: its members are read by its own class, while the key is laid
// out by this list's description.
CItem* CTableList::FindRowByKeyOf(const CItem& row) const
{
    std::string key;
    return RowKeyOf(row, key) ? m_keyMap.Find(key) : nullptr;
}

// Files a row whose key members are already set. On false nothing was filed, and the row can be
// found just by walking the list.
bool CTableList::MapRowByKey(CItem* row)
{
    std::string key;
    if (!row || !RowKeyOf(*row, key))
        return false;
    m_keyMap.Insert(key, row);
    return true;
}

// Asked for every row: the check is inline, the work is not.
inline CTableList::DecodePlan& CTableList::Plan()
{
    DecodePlan& p = m_plan;
    // Rebuilt when the bound table, the table code, the text mode or the number of fields differs
    // from what the plan was built for. A description changed in place with the same number of
    // fields passes this test; StepDecoder compares each field for that.
    if (p.table != m_pTable || p.tableCode != m_nTableCode || p.textMode != IsTextMode()
        || p.fieldCount != (m_pTable ? m_pTable->GetOutFields().GetCount() : -1))
        BuildPlan();
    return p;
}

void CTableList::ClearForBlock(qsizetype expectedRows)
{
    // The key map is sized in the form the description's key takes.
    Plan();
    RemoveAllRows();
    // Room for half as many entries again as expected: 1000 rows ask for 1501, and 0 rows for 1.
    m_keyMap.Reset(expectedRows + expectedRows / 2 + 1);
    // The sequence moves on even when no row follows, so the clear itself can be seen as a change.
    ++m_nRowSeq;
}

// --- Blocks ------------------------------------------------------------------

int CTableList::ReadBlockHead(const char*& cursor, const char* end, bool reset, bool& clear, int32_t& rows)
{
    // Returns 1 when the block is finished, 0 when it is too short, and -1 when ParseData has to
    // go on. The head is eight bytes, of which the second four hold the row count and the flags.
    const char* const start = cursor;
    if (!start || end - start < 8) {
        SetErrorText(kTableErrorBadData, m_nTableCode);
        return 0;
    }
    const uint32_t countWord = LoadLittleEndian<uint32_t>(start + 4, 4);
    // The top bit asks for the old rows to be dropped, and counts only if the list allows it. The
    // mask below takes both upper bits off: 0x80000005 is a clear followed by 5 rows, and rows
    // can't be negative.
    clear = m_bClearAllowed && (countWord & 0x80000000u) != 0;
    rows = int32_t(countWord & 0x3FFFFFFFu);
    m_nLastBlockRows[0] = m_nLastBlockRows[1] = rows;
    m_nTotalRows += rows;
    // An empty block with a clear or a reset isn't finished yet, because ParseData still has to
    // empty the list.
    if (rows != 0 || clear || reset)
        return -1;
    // The empty block is counted with its trailing word.
    m_nTotalBytes += 8 + 4;
    // Stops in front of the trailing word although its four bytes were counted, just as at the end
    // of ParseData.
    cursor = start + 8;
    return 1;
}

// Returns 1 when the whole block was read. On 0 the cursor has not moved, but rows read before the
// fault or the cancel stay in the list.
int CTableList::ParseData(const char*& cursor, const char* end, int reset)
{
    m_nBlockValue64 = 0;
    m_nBlockValue32 = 0;
    m_strError.clear();

    const char* const start = cursor;
    bool clear = false;
    int32_t rows = 0;
    if (const int decided = ReadBlockHead(cursor, end, reset != 0, clear, rows); decided >= 0)
        return decided;
    const char* c = start + 8;

    RowHeader h;
    // A positional table says that it is empty with a single row of no fields and no values.
    // Reading it in the normal way would leave one blank row. The cursor passes the 8 bytes of
    // head and the 5 of row header, 13 in all.
    if (m_bPositional && rows == 1 && ReadRowHeader(c, end, h) && h.fieldCount == 0 && h.values == h.valuesEnd) {
        ClearForBlock(0);
        cursor = start + 13;
        return 1;
    }

    // A positional block replaces the whole list each time, as its rows have no key by which old
    // ones could be found again.
    if (reset || m_bPositional || clear) {
        // Size for the rows the block can really hold, not for what its count
        // word claims.
        const qsizetype plausible = std::min<qsizetype>(rows, (end - c) / 5);
        // No row is shorter than its five-byte header, so 50 bytes after the head hold at most 10
        // rows, whatever the count says. Without key fields the map isn't filled, and 0 is asked
        // for.
        ClearForBlock(m_pTable && m_pTable->GetOutFields().GetLastKeyField() >= 0 ? plausible : 0);
        if (reset || clear)
            CreateTotalRow();
    }

    for (int32_t i = 0; i < rows; ++i) {
        if (m_bCancel) {
            // The request is used up by obeying it, so the next block is read as usual. It is
            // looked at before each row, so a row is never left half read by a cancel.
            m_bCancel = 0;
            return 0;
        }
        CItem* row = nullptr;
        // With an index of -1, a row without a key is added at the end. A positional list was
        // emptied above, so its rows get the ids 0, 1, 2 in the order of the block.
        if (!ParseRow(c, end, -1, reset, clear ? 1 : 0, row)) {
            m_bCancel = 0;
            return 0;
        }
    }
    // c - start takes in the eight bytes of head; the 4 is the trailing word.
    m_nTotalBytes += (c - start) + 4;
    cursor = c;
    return 1;
}

// ProcessReadRow sees the row once it is complete, filed and counted, and isn't called for one
// that failed.
int CTableList::ParseRow(const char*& cursor, const char* end, int index, int reset, int clear, CItem*& row)
{
    if (!ReadRow(cursor, end, index, reset, clear, row) || !row)
        return 0;
    ProcessReadRow(*row);
    return 1;
}

// Appends the key text to key, so the caller must clear it first. Returns the number of key bytes
// met, which is 0 for a row without its key fields, or -1 when the row can't be read.
int CTableList::BuildRowKey(const CMicexMessage* table, const char* rowStart, const char* end, std::string& key)
{
    RowHeader h;
    if (!table || !ReadRowHeader(rowStart, end, h))
        return -1;
    const CMicexFields& fields = table->GetOutFields();
    const int keySize = fields.GetKeySize();
    const int count = h.fieldCount ? h.fieldCount : int(fields.GetCount());
    // The plan knows the decoders of the bound table's fields only.
    DecodePlan* plan = table == m_pTable ? &Plan() : nullptr;
    const char* v = h.values;
    int taken = 0;
    // Stops once all the key bytes are met, so the fields behind the last key are neither read nor
    // checked here.
    for (int i = 0; i < count && taken < keySize; ++i) {
        const int index = h.fieldCount ? uint8_t(rowStart[5 + i]) : i;
        const CMicexField* field = fields.GetFieldByIndex(index);
        if (!field)
            return -1;
        // The decoder is wanted for one thing: to know a nested block, whose width stands in the
        // data and not in the description.
        const FieldDecoder* d = plan && size_t(index) < plan->steps.size()
                                    ? StepDecoder(plan->steps[size_t(index)], field)
                                    : nullptr;
        const qsizetype width = FieldWidth(d, *field, v, h.valuesEnd - v);
        if (width < 0)
            return -1;
        if (field->m_bKey) {
            AppendKeyField(key, *field, v, width);
            // Counted by the described size, not by the length of the text added, because keySize
            // is a sum of sizes.
            taken += field->m_nSize;
        }
        v += width;
    }
    return taken;
}

// False means that the row can't be read. True with present false means that it can, but that its
// key doesn't fit into one integer, and ReadRow then builds the key as a text.
bool CTableList::IntegerKeyOf(DecodePlan& plan, const CMicexFields& fields, const char* rowStart, int fieldCount,
                              const char* values, const char* valuesEnd, int64_t& key, bool& present)
{
    present = false;
    const CMicexField* keyField = fields.GetFieldByIndex(plan.integerKey);
    const CMicexField* sideField = plan.sideKey >= 0 ? fields.GetFieldByIndex(plan.sideKey) : nullptr;
    if (!keyField || (plan.sideKey >= 0 && !sideField))
        return false;
    const char* number = nullptr;
    const char* side = nullptr;
    // When the row holds every field, the offsets worked out by BuildPlan point straight at the
    // key. One length check up to the end of the last key field replaces the walk.
    if (fieldCount == 0 && plan.integerKeyOffset >= 0 && (!sideField || plan.sideKeyOffset >= 0)) {
        // Every field in order, all of their sizes before the key.
        const qsizetype last = sideField ? qsizetype(plan.sideKeyOffset) + sideField->m_nSize
                                         : qsizetype(plan.integerKeyOffset) + keyField->m_nSize;
        if (valuesEnd - values < last)
            return false;
        number = values + plan.integerKeyOffset;
        side = sideField ? values + plan.sideKeyOffset : nullptr;
    } else {
        const int count = fieldCount ? fieldCount : int(fields.GetCount());
        const char* v = values;
        // Walks until the number is found and, when the key has one, the side too. Each width has
        // to be checked on the way, as one wrong step would misplace whatever follows.
        for (int i = 0; i < count && (!number || (sideField && !side)); ++i) {
            const int index = fieldCount ? uint8_t(rowStart[5 + i]) : i;
            const CMicexField* field = fields.GetFieldByIndex(index);
            if (!field)
                return false;
            const qsizetype width =
                FieldWidth(StepDecoder(plan.steps[size_t(index)], field), *field, v, valuesEnd - v);
            if (width < 0)
                return false;
            if (field == keyField)
                number = v;
            else if (field == sideField)
                side = v;
            v += width;
        }
    }
    // The row leaves its number out; that is no fault, and the text key takes over.
    if (!number)
        return true;
    key = IntegerKeyValue(keyField->m_nType, number, keyField->m_nSize);
    if (sideField) {
        // A missing or blank side can't be packed into the number, so the key goes the way of a
        // text.
        if (!side || TextLength(side, sideField->m_nSize) != 1)
            return true;
        // SideNumber joins the number and the side in one integer; when it can't, present stays
        // false and the row is filed by text.
        present = KeyIndex::SideNumber(key, *side, key);
        return true;
    }
    present = true;
    return true;
}

qsizetype CTableList::FieldWidth(const FieldDecoder* d, const CMicexField& field, const char* value,
                                 qsizetype available)
{
    // A nested block starts with a four-byte length that doesn't count itself: a length of 20
    // makes a width of 24. Any other field has its described size. The result is -1 when the value
    // would run past what is available.
    if (d && d->parse == ParseRule::Nested) {
        if (available < 4)
            return -1;
        const int32_t length = LoadLittleEndian<int32_t>(value, 4);
        if (length < 0 || length > available - 4)
            return -1;
        return qsizetype(length) + 4;
    }
    if (field.m_nSize < 0 || field.m_nSize > available)
        return -1;
    return field.m_nSize;
}

// Works out all that depends on the table and its class but not on a single row. The class, the
// text mode and the sample row must be set before the first StepDecoder call, since RefreshStep
// reads them.
void CTableList::BuildPlan()
{
    DecodePlan& p = m_plan;
    p.table = m_pTable;
    p.tableCode = m_nTableCode;
    p.textMode = IsTextMode();
    p.fieldCount = m_pTable ? m_pTable->GetOutFields().GetCount() : -1;
    const RowKindEntry* kind = RowFactory::KindForTable(m_nTableCode);
    p.info = kind && kind->info ? kind->info() : nullptr;
    p.kind = p.info ? kind->kind : -1;
    // A spare row, never shown, on which RefreshStep measures where the members lie.
    p.sample.reset(p.info ? p.info->create() : nullptr);
    // Emptied before the resize so that each step starts afresh; a resize alone would keep the
    // decoders of the table bound before.
    p.steps.clear();
    p.steps.resize(CMicexFields::MaxFields);
    p.everyField.clear();
    p.everyFieldWidth = -1;
    // everyField holds pointers into steps, so both are dropped together.
    p.everyFieldList = nullptr;
    p.integerKey = -1;
    p.integerKeyOffset = -1;
    p.sideKey = -1;
    p.sideKeyOffset = -1;
    if (m_pTable) {
        const CMicexFields& fields = m_pTable->GetOutFields();
        int keyFields = 0;
        int keyIndex = -1;
        for (qsizetype i = 0; i < fields.GetCount(); ++i) {
            const CMicexField* f = fields.GetAt(i);
            // Fills the step now, because offsetOf below looks at the decoders of the fields in
            // front of the key.
            StepDecoder(p.steps[size_t(i)], f);
            if (f->m_bKey) {
                ++keyFields;
                keyIndex = int(i);
            }
        }
        // Where a field starts in a row of every field; -1 after a nested block.
        const auto offsetOf = [&](int index) {
            // Adds up the sizes in front of the field: with sizes 4, 8 and 2, the field at index 2
            // starts at 12. Once the offset is -1 the loop ends and it stays -1.
            int offset = 0;
            for (int i = 0; i < index && offset >= 0; ++i) {
                const FieldDecoder* d = p.steps[size_t(i)].decoder;
                offset = d && d->parse == ParseRule::Nested ? -1 : offset + fields.GetAt(i)->m_nSize;
            }
            return offset;
        };
        // A single integer key can be filed by its number, which saves making a text for each row.
        if (keyFields == 1 && fields.GetKeySize() > 0 && IsIntegerKeyType(fields.GetAt(keyIndex)->m_nType)) {
            p.integerKey = keyIndex;
            p.integerKeyOffset = offsetOf(keyIndex);
        } else if (keyFields == 2 && fields.GetKeySize() > 0) {
            // Number, then side: the key text is the number's digits and the side.
            int first = -1;
            // keyIndex holds the last key field, so with two of them this search finds the other
            // one.
            for (qsizetype i = 0; i < fields.GetCount() && first < 0; ++i)
                if (fields.GetAt(i)->m_bKey)
                    first = int(i);
            const CMicexField* number = fields.GetAt(first);
            const CMicexField* side = fields.GetAt(keyIndex);
            // The short form asks for an integer followed by a one-character text. Any other pair,
            // or a side that stands before the number, keeps the text key.
            if (IsIntegerKeyType(number->m_nType) && IsKeyTextType(side->m_nType) && side->m_nSize == 1
                && fields.GetKeySize() == number->m_nSize + side->m_nSize) {
                p.integerKey = first;
                p.integerKeyOffset = offsetOf(first);
                p.sideKey = keyIndex;
                p.sideKeyOffset = p.integerKeyOffset < 0 ? -1 : offsetOf(keyIndex);
            }
        }
    }
    // Tells the map which form its keys take. ClearForBlock asks for the plan before it sizes the
    // map for this reason.
    m_keyMap.KeepKeys(p.integerKey >= 0, p.sideKey >= 0);
}

// The step is good as long as it was made for the same field object with the same code. Comparing
// the code as well catches a description that was loaded again at the same address.
inline const FieldDecoder* CTableList::StepDecoder(FieldStep& step, const CMicexField* field)
{
    return step.field == field && step.code == field->m_nCode ? step.decoder : RefreshStep(step, field);
}

const FieldDecoder* CTableList::RefreshStep(FieldStep& step, const CMicexField* field)
{
    // The every-field steps read the steps as they were made.
    m_plan.everyFieldList = nullptr;
    {
        step.field = field;
        step.code = field->m_nCode;
        // The code is checked against the range of int32_t before it is narrowed, so that a larger
        // one can't turn into the code of another field.
        step.decoder = m_plan.info && field->m_nCode >= std::numeric_limits<int32_t>::min()
                               && field->m_nCode <= std::numeric_limits<int32_t>::max()
                           ? m_plan.info->Tree(m_plan.textMode).Find(int32_t(field->m_nCode))
                           : nullptr;
        // The distance from the start of the sample row to the member. It holds for rows of
        // exactly that class, which DecodePlanned checks, and stays -1 for a member kept outside
        // the row object.
        step.offset = -1;
        if (step.decoder && step.decoder->member && step.decoder->inRow && m_plan.sample)
            step.offset = static_cast<char*>(step.decoder->member(*m_plan.sample))
                          - reinterpret_cast<char*>(m_plan.sample.get());
        step.direct = false;
        if (step.offset >= 0) {
            // These three rules do more than fill one member, so they go through ApplyDecoder even
            // when the offset is known.
            switch (step.decoder->parse) {
            case ParseRule::RowState:
            case ParseRule::Nested:
            case ParseRule::Custom:
                break;
            default:
                step.direct = true;
                break;
            }
        }
        step.store = step.direct ? StoreOf(*step.decoder, *field) : FieldStep::Store::Any;
        // The remembered values belong to the field the step had before, and their lengths were
        // worked out under its rule.
        step.last = {};
        step.before = {};
        // Two masks cover a field of up to 16 bytes. A width of 5 gives 0xFFFFFFFFFF and 0; a
        // width of 12 gives all ones and 0xFFFFFFFF. Eight bytes and more are a case of their own,
        // since a shift by 64 bits is undefined.
        const int width = std::clamp(int(field->m_nSize), 0, 16);
        const auto mask = [](int bytes) {
            return bytes <= 0 ? uint64_t(0) : bytes >= 8 ? ~uint64_t(0) : (uint64_t(1) << (bytes * 8)) - 1;
        };
        step.widthMask[0] = mask(width);
        step.widthMask[1] = mask(width - 8);
        // Set when a change leaves no trace on the row, neither a sequence number nor a mark, so
        // that StoreByStep can leave StampRow out.
        step.unstamped = step.decoder && step.decoder->stamp == StampRule::None
                         && !(step.decoder->flags & kDecodeMarkOnChange);
        if (step.decoder && (step.decoder->parse == ParseRule::Text || step.decoder->parse == ParseRule::TrimmedText)) {
            // A shared text member holds a pointer to a shared copy or a text
            // of its own: a field of such members pools far more values.
            const uint32_t most = step.decoder->sharedText ? kMostSharedTexts : TextPool::kMostTexts;
            step.texts = std::make_unique<TextPool>(most);
        } else {
            step.texts.reset();
        }
    }
    return step.decoder;
}

namespace {
// A QString member shares the pooled text's buffer; a SharedText member takes its number. The
// overloads let StoreTextValue serve both.
void TakePooled(QString& member, sharedtext::Ref pooled) { member = *pooled.text; }
void TakePooled(SharedText& member, sharedtext::Ref pooled) { member.SetShared(pooled); }
void TakeOwn(QString& member, const char* value, qsizetype n) { StoreText(member, value, n); }
void TakeOwn(SharedText& member, const char* value, qsizetype n)
{
    // Goes by way of a QString, whose assignment asks the process's store again: a value that the
    // pool didn't take may still end as a shared copy.
    QString text;
    StoreText(text, value, n);
    member = text;
}

// A text field's value into a QString or SharedText member; whether it changed.
template <class Member>
bool StoreTextValue(Member& member, const char* value, qsizetype width, bool trimmed, TextPool* pool)
{
    qsizetype n = TextLength(value, width);
    if (trimmed)
        n = TrimmedLengthA(value, n);
    // Compared before the pool is asked, so that an unchanged value costs no look-up. An empty
    // value leaves a null member as it is.
    if (SameText(member, value, n))
        return false;
    // Rows of a stream repeat the same board, code and side: a pooled value
    // is shared instead of taking a heap block per row.
    if (const sharedtext::Ref pooled = pool ? pool->Intern(value, n, width) : sharedtext::Ref(); pooled.text)
        TakePooled(member, pooled);
    else
        TakeOwn(member, value, n);
    return true;
}
} // namespace

// Stores a short text by comparing its raw bytes with the last two values of the same field, which
// spares the decoding and the pool look-up when they match. Returns whether the member's text
// changed.
[[gnu::always_inline]] inline bool CTableList::StoreSharedText(SharedText& member, const char* value, int width,
                                                              qsizetype available, bool trimmed, FieldStep& step)
{
    // A field without a pool, or one wider than the bytes a step remembers, takes the general way.
    if (!step.texts || width <= 0 || width > int(sizeof step.last.bytes))
        return StoreTextValue(member, value, width, trimmed, step.texts.get());
    uint64_t bytes[2] = {};
    if (std::endian::native == std::endian::little && available >= qsizetype(sizeof bytes)) {
        // Two whole words, the bytes past the field masked off.
        std::memcpy(bytes, value, sizeof bytes);
        // The load took in bytes of the fields behind this one; without the masks the same text
        // would look new whenever a neighbour changed. On a little-endian machine the first bytes
        // of the field are the low ones, which the masks keep.
        bytes[0] &= step.widthMask[0];
        bytes[1] &= step.widthMask[1];
    } else {
        // Near the end of the row 16 bytes can't be read, so the field alone is copied. The rest
        // of the words is zero already, the same as after masking.
        std::memcpy(bytes, value, size_t(width));
    }
    // A value other than the field's last two is looked up (and remembered).
    if (!step.last.Is(bytes)) {
        // The swap makes the match the latest one. A field that goes back and forth between two
        // values, such as B and S, then stays clear of the pool.
        if (step.before.Is(bytes))
            std::swap(step.last, step.before);
        else
            RememberSharedText(value, width, trimmed, step, bytes);
    }
    const FieldStep::SeenText& seen = step.last;
    if (!seen.text.id) {
        // An empty value, or one no text is pooled for.
        if (seen.empty && member.isNull())
            return false;
        return StoreTextValue(member, value, width, trimmed, step.texts.get());
    }
    // Same number, same text: the common case ends here without a character being compared.
    if (member.Holds(seen.text))
        return false;
    // A text the member owns may hold the same value.
    if (!member.isNull() && SameText(member.Text(), value, seen.length))
        return false;
    member.SetShared(seen.text);
    return true;
}

void CTableList::RememberSharedText(const char* value, int width, bool trimmed, FieldStep& step,
                                    const uint64_t (&bytes)[2])
{
    qsizetype n = 0;
    // The older of the two values is dropped. The copy has to come before seen is written, because
    // seen refers to step.last itself.
    step.before = step.last;
    FieldStep::SeenText& seen = step.last;
    seen.text = step.texts->InternBytes(
        bytes, width, value,
        [&] {
            const qsizetype length = TextLength(value, width);
            return trimmed ? TrimmedLengthA(value, length) : length;
        },
        n);
    // Kept even when no text was pooled, so that the same bytes are recognised next time and go
    // straight to the general way.
    seen.bytes[0] = bytes[0];
    seen.bytes[1] = bytes[1];
    seen.length = int(n);
    seen.empty = n == 0;
}

// Picks a plain load for a field whose width is exactly that of the number, and Any for the rest.
// Each choice must give what StoreMember gives for the same rule, since the two are used in turn
// for the same members.
CTableList::FieldStep::Store CTableList::StoreOf(const FieldDecoder& d, const CMicexField& field)
{
    using S = FieldStep::Store;
    const int32_t w = field.m_nSize;
    switch (d.parse) {
    case ParseRule::Int32:
        return w == 4 ? S::Int32 : S::Any;
    case ParseRule::Int64:
        return w == 8 ? S::Int64 : S::Any;
    case ParseRule::IntegerByType:
        if (field.m_nType == FieldType::Int64_37)
            return w == 8 ? S::Int64 : S::Any;
        return w == 4 ? S::Int64OfInt32 : S::Any;
    case ParseRule::IntegerByWidth:
        return w == 8 ? S::Int64 : w == 4 ? S::Int64OfInt32 : S::Any;
    // Differs from the rule above in the four-byte case: the bytes FF FF FF FF become 4294967295
    // here and -1 there.
    case ParseRule::UnsignedIntegerByWidth:
        return w == 8 ? S::Int64 : w == 4 ? S::Int64OfUInt32 : S::Any;
    case ParseRule::Int32Widened:
        return w == 4 ? S::Int64OfInt32 : S::Any;
    case ParseRule::Byte:
        // Decoders may put a byte into an int32_t member too; that one needs the widening in
        // StoreMember. A width of 0 has no byte to read.
        return d.memberType == MemberType::U8 && w > 0 ? S::ByteU8 : S::Any;
    case ParseRule::Text:
        return d.sharedText ? S::SharedText : S::Any;
    case ParseRule::TrimmedText:
        return d.sharedText ? S::SharedTrimmed : S::Any;
    default:
        return S::Any;
    }
}

namespace {
template <class T>
[[gnu::always_inline]] inline bool Put(char* member, T v)
{
    T old;
    // Copied with memcpy since the place is known just as an offset into the row; a compiler makes
    // plain moves of it. The old value is taken before the write, for the comparison.
    std::memcpy(&old, member, sizeof old);
    std::memcpy(member, &v, sizeof v);
    return old != v;
}

template <class T>
[[gnu::always_inline]] inline T Bytes(const char* value)
{
    T v;
    // Values stand in the block without any alignment, so a cast to T* and a read through it would
    // be undefined.
    std::memcpy(&v, value, sizeof v);
    return v;
}
} // namespace

[[gnu::always_inline]] inline bool CTableList::StoreDirect(char* member, FieldStep::Store store, FieldStep& step,
                                                          const FieldDecoder& d, int32_t fieldType, const char* value,
                                                          int width, qsizetype available)
{
    // The widths were checked when the store was chosen: each is the
    // little-endian load StoreMember would make of them.
    using S = FieldStep::Store;
    // On a big-endian machine a plain load would swap the bytes, so there each value goes on to
    // StoreMember below, as do those marked Any.
    if constexpr (std::endian::native == std::endian::little) {
        switch (store) {
        case S::Int32:
            return Put<int32_t>(member, Bytes<int32_t>(value));
        case S::Int64:
            return Put<int64_t>(member, Bytes<int64_t>(value));
        case S::Int64OfInt32:
            // T is the member's type and the inner type the field's, so the widening keeps the
            // sign here and fills with zeros in the next case.
            return Put<int64_t>(member, Bytes<int32_t>(value));
        case S::Int64OfUInt32:
            return Put<int64_t>(member, Bytes<uint32_t>(value));
        case S::ByteU8:
            return Put<uint8_t>(member, uint8_t(value[0]));
        case S::SharedText:
        case S::SharedTrimmed:
            return StoreSharedText(*reinterpret_cast<SharedText*>(member), value, width, available,
                                   store == S::SharedTrimmed, step);
        case S::Any:
            break;
        }
    }
    return StoreMember(member, d, fieldType, value, width, step.texts.get());
}

// The way without a plan, for rows whose class isn't the plan's and for the elements of nested
// blocks. Each decoder is looked up in the class's tree. Returns 1, or 0 at the first field that
// is unknown or doesn't fit.
int CTableList::DecodeFields(CItem& row, const RowClassInfo* info, const CMicexFields& fields, const char* rowStart,
                             int fieldCount, const char* values, const char* valuesEnd, bool nested)
{
    const int count = fieldCount ? fieldCount : int(fields.GetCount());
    const DecodeTree* tree = info ? &info->Tree(IsTextMode()) : nullptr;
    ChangeMap* changeMap = info && info->changeMap ? info->changeMap(row) : nullptr;
    const char* v = values;
    for (int i = 0; i < count; ++i) {
        const int index = fieldCount ? uint8_t(rowStart[5 + i]) : i;
        const CMicexField* field = fields.GetFieldByIndex(index);
        if (!field) {
            // For a nested row the list's error is left alone; the caller just drops the rest of
            // the block.
            if (!nested)
                SetErrorText(kTableErrorBadField, index, m_nTableCode);
            return 0;
        }
        const FieldDecoder* d = tree && field->m_nCode >= 0 && field->m_nCode <= std::numeric_limits<int32_t>::max()
                                    ? tree->Find(int32_t(field->m_nCode))
                                    : nullptr;
        const qsizetype available = valuesEnd - v;
        // A field that the class doesn't know is stepped over by its size, so the fields behind it
        // are still found.
        if (!d) {
            if (field->m_nSize < 0 || field->m_nSize > available) {
                if (!nested)
                    SetErrorText(kTableErrorBadData, m_nTableCode);
                return 0;
            }
            v += field->m_nSize;
            continue;
        }
        int width = field->m_nSize;
        // Stays -1 when the value doesn't fit, which joins that case with a decoder's own refusal.
        int applied = -1;
        if (width >= 0 && (d->parse == ParseRule::Nested || width <= available))
            applied = ApplyDecoder(this, row, *d, *field, v, width, available, changeMap);
        if (applied < 0) {
            if (!nested)
                SetErrorText(kTableErrorBadData, m_nTableCode);
            return 0;
        }
        // ApplyDecoder has by now replaced the width of a nested block by its real one.
        v += width;
    }
    return 1;
}

namespace {
// A stored field's stamp rule: inline in the decoding loop, which runs it for
// every field of every row.
[[gnu::always_inline]] inline void StampRow(CTableList& list, CItem& row, const FieldDecoder& d, bool changed,
                                            ChangeMap* changeMap)
{
    // Row stamps come from the list's row counter and field stamps from its field counter. Each
    // change takes a new number, so a reader that remembers the last one it saw can tell what is
    // newer.
    switch (d.stamp) {
    case StampRule::Row:
        if (changed)
            row.m_nRowSeq = ++list.m_nRowSeq;
        break;
    case StampRule::Field:
    case StampRule::FieldNoMap:
        if (changed) {
            row.m_nFieldSeq = ++list.m_nFieldSeq;
            // A new row is new in all its fields, so its change map isn't filled.
            if (d.stamp == StampRule::Field && !row.m_bNew && changeMap)
                changeMap->Set(d.fieldCode, list.m_nFieldSeq);
        }
        break;
    case StampRule::AlwaysField:
        row.m_nFieldSeq = ++list.m_nFieldSeq;
        break;
    case StampRule::None:
        break;
    }
    // Independent of the stamp: a rule of None can still mark the row.
    if (changed && (d.flags & kDecodeMarkOnChange))
        row.m_nMarks |= kMarkClassChange;
}
} // namespace

// Returns 1 when stored and -1 when the value is refused. ofPlanClass must be true only for a row
// of exactly the sample's class, because the member is written at an offset measured there.
[[gnu::always_inline]] inline int CTableList::StoreByStep(CItem& row, FieldStep& step, const FieldDecoder& d,
                                                          const CMicexField& field, const char* value, int& width,
                                                          qsizetype available, ChangeMap* changeMap, bool ofPlanClass)
{
    // A member of the row itself (never a nested block), in a row of the
    // class its place was taken from.
    if (ofPlanClass && step.direct) {
        const bool changed = StoreDirect(reinterpret_cast<char*>(&row) + step.offset, step.store, step, d,
                                         field.m_nType, value, width, available);
        if (!step.unstamped)
            StampRow(*this, row, d, changed, changeMap);
        return 1;
    }
    // ApplyDecoder takes the pool from the list. For a nested block it is null, so the texts of
    // its elements don't land in the pool of another field.
    m_pTextPool = step.texts.get();
    return ApplyDecoder(this, row, d, field, value, width, available, changeMap);
}

int CTableList::DecodePlanned(CItem& row, DecodePlan& plan, const CMicexFields& fields, const char* rowStart,
                              int fieldCount, const char* values, const char* valuesEnd)
{
    const int count = fieldCount ? fieldCount : int(fields.GetCount());
    ChangeMap* changeMap = plan.info->changeMap ? plan.info->changeMap(row) : nullptr;
    // The members' places were taken from a row of the plan's class.
    const bool direct = plan.sample && typeid(row) == typeid(*plan.sample);
    // Takes the pool away however the function ends, an exception included; otherwise a later
    // SetRowField would store its texts through the pool of whichever field came last.
    struct TextPoolScope {
        TextPool*& held;
        ~TextPoolScope() { held = nullptr; }
    } scope{m_pTextPool};
    // A row of every field can be read from a ready list of places. A result of -1 means that this
    // doesn't apply and nothing was stored, so the loop below starts from the beginning.
    if (fieldCount == 0 && direct)
        if (const int done = DecodeEveryField(row, plan, fields, values, valuesEnd, changeMap); done >= 0)
            return done;
    const char* v = values;
    for (int i = 0; i < count; ++i) {
        const int index = fieldCount ? uint8_t(rowStart[5 + i]) : i;
        const CMicexField* field = fields.GetFieldByIndex(index);
        if (!field) {
            SetErrorText(kTableErrorBadField, index, m_nTableCode);
            return 0;
        }
        FieldStep& step = plan.steps[size_t(index)];
        const FieldDecoder* d = StepDecoder(step, field);
        const qsizetype available = valuesEnd - v;
        int width = field->m_nSize;
        // A nested block's width is its length word's, read by its decoder.
        const bool fits = width >= 0 && ((d && d->parse == ParseRule::Nested) || width <= available);
        if (!fits || (d && StoreByStep(row, step, *d, *field, v, width, available, changeMap, direct) < 0)) {
            SetErrorText(kTableErrorBadData, m_nTableCode);
            return 0;
        }
        // Fields without a decoder come here too, stepped over by their size.
        v += width;
    }
    return 1;
}

// Lists the fields that have a decoder, with their places in a row of every field. With sizes 8,
// 12 and 4 and no decoder for the second, the list holds the places 0 and 20, and the width is 24.
void CTableList::MakeEveryField(DecodePlan& plan, const CMicexFields& fields)
{
    plan.everyField.clear();
    plan.everyFieldWidth = -1;
    int32_t at = 0;
    for (qsizetype i = 0; i < fields.GetCount(); ++i) {
        const CMicexField* f = fields.GetAt(i);
        FieldStep& step = plan.steps[size_t(i)];
        const FieldDecoder* d = StepDecoder(step, f);
        // A nested block's length is in its value: the places after it differ per row.
        if (f->m_nSize < 0 || (d && d->parse == ParseRule::Nested)) {
            plan.everyField.clear();
            // A width of -1 turns the short way off: DecodeEveryField returns at once and the rows
            // are read field by field.
            at = -1;
            break;
        }
        if (d)
            plan.everyField.push_back({&step, at});
        // Added for fields without a decoder as well, since they take up room in the row.
        at += f->m_nSize;
    }
    plan.everyFieldWidth = at;
    // Set last: a step refreshed on the way forgets the list.
    plan.everyFieldList = &fields;
    plan.everyFieldGeneration = fields.Generation();
}

// Returns 1 when the row was read, 0 on a bad value, and -1 before anything is stored when the
// places don't hold for this row.
int CTableList::DecodeEveryField(CItem& row, DecodePlan& plan, const CMicexFields& fields, const char* values,
                                 const char* valuesEnd, ChangeMap* changeMap)
{
    // Worked out again when the field list changed since (a description
    // loaded again in place).
    if (plan.everyFieldList != &fields || plan.everyFieldGeneration != fields.Generation())
        MakeEveryField(plan, fields);
    // This one test stands in for the check of each field: when the whole width fits, so does
    // every field in it.
    if (plan.everyFieldWidth < 0 || valuesEnd - values < plan.everyFieldWidth)
        return -1;
    for (const DecodePlan::RowField& s : plan.everyField) {
        FieldStep& step = *s.step;
        const char* v = values + s.at;
        int width = step.field->m_nSize;
        // Passes all that is left of the row as available, not just the field, which lets
        // StoreSharedText load two whole words.
        if (StoreByStep(row, step, *step.decoder, *step.field, v, width, valuesEnd - v, changeMap, true) < 0) {
            SetErrorText(kTableErrorBadData, m_nTableCode);
            return 0;
        }
    }
    return 1;
}

// Takes back what ReadRow did for a row made in the same call. m_key, or m_keyNumber, must still
// hold that row's key, so nothing may change them in between.
void CTableList::UndoNewRow(CItem* row, bool keyed)
{
    if (keyed) {
        if (m_keyIsInteger)
            m_keyMap.EraseInteger(m_keyNumber);
        else
            m_keyMap.Erase(m_key);
    }
    if (GetTail() == row)
        RemoveTail();
    // Deleted here and not through ReleaseRow: the row was not yet counted as visible, and it
    // isn't to count as released.
    delete row;
}

// Reads one row: finds or makes it, stores its fields, runs the hooks, then brings the counts up
// to date. On success the cursor stands behind the row; on failure it has not moved, out is null
// and a new row is gone again.
int CTableList::ReadRow(const char*& cursor, const char* end, int index, int, int, CItem*& out)
{
    out = nullptr;
    const char* const p = cursor;
    RowHeader h;
    if (!ReadRowHeader(p, end, h)) {
        SetErrorText(kTableErrorBadData, m_nTableCode);
        return 0;
    }
    const CMicexFields* fields = m_pTable ? &m_pTable->GetOutFields() : nullptr;
    const bool keyed = !m_bPositional && fields && fields->GetLastKeyField() >= 0;
    // Asked for before the key map is used, since building the plan sets the form of the map's
    // keys.
    DecodePlan& plan = Plan();

    CItem* row = nullptr;
    bool isNew = false;
    // A new row's id is the number of rows before it was added; a row found by its key keeps the
    // id it has.
    int rowId = int(GetCount());
    if (keyed) {
        // One look-up finds the row or files the one made for the key.
        const auto make = [&plan]() -> CItem* { return plan.info ? plan.info->create() : nullptr; };
        bool keyRead;
        m_keyIsInteger = false;
        if (plan.integerKey >= 0) {
            bool present = false;
            keyRead = IntegerKeyOf(plan, *fields, p, h.fieldCount, h.values, h.valuesEnd, m_keyNumber, present);
            // BuildRowKey appends, so the key of the row before must go first.
            m_key.clear();
            if (keyRead && present) {
                m_keyIsInteger = true;
                row = m_keyMap.FindOrAddInteger(m_keyNumber, make, isNew);
            } else if (keyRead) {
                // The key as a text (empty for a row without its key fields).
                keyRead = BuildRowKey(m_pTable, p, end, m_key) >= 0;
                if (keyRead)
                    row = m_keyMap.FindOrAdd(m_key, make, isNew);
            }
        } else {
            m_key.clear();
            keyRead = BuildRowKey(m_pTable, p, end, m_key) >= 0;
            if (keyRead)
                row = m_keyMap.FindOrAdd(m_key, make, isNew);
        }
        if (!keyRead) {
            // Name the index that is missing when that is the fault.
            for (int i = 0; i < h.fieldCount; ++i) {
                const int idx = uint8_t(p[5 + i]);
                if (!fields->GetFieldByIndex(idx)) {
                    SetErrorText(kTableErrorBadField, idx, m_nTableCode);
                    return 0;
                }
            }
            SetErrorText(kTableErrorBadData, m_nTableCode);
            return 0;
        }
        // A key was read but no row came back, as when the table has no class to make one from.
        if (!row) {
            SetErrorText(kTableErrorNoRow, m_nTableCode);
            return 0;
        }
        if (isNew) {
            row->m_nId = rowId;
            AddTail(row);
        } else {
            rowId = row->m_nId;
        }
    } else {
        if (m_bPositional && index >= 0) {
            // In a positional table the index names the row: one within the list is read over in
            // place, one past the end adds a row.
            rowId = index;
            isNew = index >= GetCount();
            if (!isNew) {
                row = GetAt(index);
                if (!row) {
                    SetErrorText(kTableErrorRowNotFound, m_nTableCode);
                    return 0;
                }
            }
        } else {
            // Neither a key nor an index: each row read is another one at the end.
            isNew = true;
        }
        if (isNew) {
            row = plan.info ? plan.info->create() : nullptr;
            if (!row) {
                SetErrorText(kTableErrorNoRow, m_nTableCode);
                return 0;
            }
            row->m_nId = rowId;
            AddTail(row);
        }
    }

    // Taken before the fields are stored, because a row state among them can change the answer.
    const bool wasVisible = row->IsVisible();
    row->m_bNew = isNew ? 1 : 0;
    // Marks tell what the latest read did, so those of the read before go, except the ones named
    // to stay.
    row->m_nMarks &= kMarksKeptAcrossReads;

    int ok = 1;
    try {
        // A row of the table's own class is read by the plan; any other (a
        // row left from a table bound before) field by field.
        const RowClassInfo* info = plan.info && row->m_nKind == plan.kind ? plan.info : DecodedClassOf(*row);
        if (fields && info == plan.info && info)
            ok = DecodePlanned(*row, plan, *fields, p, h.fieldCount, h.values, h.valuesEnd);
        else if (fields)
            ok = DecodeFields(*row, info, *fields, p, h.fieldCount, h.values, h.valuesEnd, false);
        else if (h.fieldCount > 0) {
            // Without a description no field index can be known; the first one listed is named in
            // the error.
            SetErrorText(kTableErrorBadField, uint8_t(p[5]), m_nTableCode);
            ok = 0;
        }
    } catch (...) {
        // A row that fails while being created leaves nothing behind.
        if (isNew)
            UndoNewRow(row, keyed);
        throw;
    }
    // Only a new row is taken back. One that was there before keeps the members stored up to the
    // fault.
    if (!ok) {
        if (isNew)
            UndoNewRow(row, keyed);
        return 0;
    }

    // The hooks read members such as the trade number, so they have to wait until the fields are
    // stored.
    RowHooks(*row);

    if (isNew) {
        row->m_nRowSeq = ++m_nRowSeq;
        if ((row->m_nState & (kStateDeleted | kStateHidden | kStateNotCounted)) == 0)
            ++m_nVisibleRows;
    } else {
        // Adds 1 when the row came into view, takes 1 off when it went out of it, and is 0
        // otherwise.
        m_nVisibleRows += int(row->IsVisible()) - int(wasVisible);
    }
    // Cleared after the hooks and the counting, which still see these bits.
    row->m_nState &= uint8_t(~kStateTransient);

    // Set to the end given by the header, so bytes behind the last known field are passed over.
    cursor = h.valuesEnd;
    m_strError.clear();
    m_nError = kTableErrorNone;
    out = row;
    return 1;
}

namespace {
// A trade's number and side as the decode rules read them by field code: a
// trade row's own members, which every row of a trades table reads.
int64_t TradeNumberOf(const CItem& row)
{
    // The cast spares two look-ups by field code per row. A row of another class is asked by code,
    // and gives 0 when it has no such member.
    if (const auto* trade = RowCast<CLBaseTrade>(&row))
        return trade->TRADENO;
    int64_t tradeNo = 0;
    CTableList::ReadInt64Member(row, FieldCode::TRADENO, tradeNo);
    return tradeNo;
}
bool IsSellTrade(const CItem& row)
{
    // Any other side, a blank one included, counts as a buy.
    if (const auto* trade = RowCast<CLBaseTrade>(&row))
        return trade->BUYSELL == QLatin1String("S");
    QString side;
    CTableList::ReadTextMember(row, FieldCode::BUYSELL, side);
    return side == QLatin1String("S");
}
} // namespace

void CTableList::RowHooks(CItem& row)
{
    switch (m_nTableCode) {
    case TableCode::MESSAGES: {
        int64_t no = 0;
        if (ReadInt64Member(row, FieldCode::MESSAGENO, no))
            m_nLastMessageNo = no;
        QString urgency;
        // Set here and not taken back by a later message that isn't urgent.
        if (ReadTextMember(row, FieldCode::URGENCY, urgency) && urgency == QLatin1String("U"))
            m_bUrgentMessage = 1;
        break;
    }
    case TableCode::TRADES:
        // The side is part of the key because one trade number can stand for both a buy and a sell
        // of one's own. The map keeps the row's address, which RemoveRowAt takes out again.
        m_tradeMap.insert(TradeKey(TradeNumberOf(row), IsSellTrade(row)), &row);
        break;
    case TableCode::ALL_TRADES:
        MarkOwnTrade(&row);
        break;
    default:
        break;
    }
}

// Marks a trade of the whole market by looking its number up among the own trades, once per side;
// with both sides found it carries both marks. It sees the own trades read so far, so one that
// arrives later needs another call.
int CTableList::MarkOwnTrade(CItem* row) const
{
    if (!m_pTrades || !row)
        return 0;
    // Both marks are worked out afresh, so one from an earlier call doesn't linger.
    row->m_nMarks &= uint8_t(~(kMarkOwnBuy | kMarkOwnSell));
    const int64_t tradeNo = TradeNumberOf(*row);
    if (m_pTrades->m_tradeMap.value(TradeKey(tradeNo, false), nullptr))
        row->m_nMarks |= kMarkOwnBuy;
    if (m_pTrades->m_tradeMap.value(TradeKey(tradeNo, true), nullptr))
        row->m_nMarks |= kMarkOwnSell;
    // This is the whole mark byte, not just the two marks set here.
    return row->m_nMarks;
}

// Reads one row of a nested block and moves the cursor behind it. Without a target the row is
// passed over by its header alone. Returns 0 without moving the cursor when the row can't be read,
// and sets no error.
int CTableList::ReadNestedRow(const CMicexMessage* elementTable, const char*& cursor, const char* end, CItem* target)
{
    RowHeader h;
    if (!ReadRowHeader(cursor, end, h))
        return 0;
    if (target) {
        if (!elementTable)
            return 0;
        const RowClassInfo* info = DecodedClassOf(*target);
        if (!DecodeFields(*target, info, elementTable->GetOutFields(), cursor, h.fieldCount, h.values, h.valuesEnd,
                          true))
            return 0;
    }
    cursor = h.valuesEnd;
    return 1;
}

// Reads the rows of one nested block through two callbacks: makeElement makes an empty element,
// place receives it once it is filled. A block that doesn't match is left unread without an error.
// The value starts with its length word; the rows begin at byte 20.
void CTableList::ReadElementBlockImpl(const char* value, qsizetype length, const QString& elementName,
                                      int32_t elementCode, CItem* (*makeElement)(void*),
                                      void (*place)(void*, CItem&), void* elements)
{
    if (!value || length < 8)
        return;
    const char* const end = value + length;
    const int32_t groups = LoadLittleEndian<int32_t>(value + 4, 4);
    if (groups <= 0)
        return;
    const CMicexMessage* table = m_pIface ? m_pIface->FindTable(elementName) : nullptr;
    if (!table || length < 20)
        return;
    // Just the first group is looked at, and it must carry the code of the elements asked for.
    if (LoadLittleEndian<int32_t>(value + 8, 4) != elementCode)
        return;
    // Takes the smaller of the two counts; a negative one makes the loop below run not at all.
    const int32_t rows = std::min(LoadLittleEndian<int32_t>(value + 12, 4), LoadLittleEndian<int32_t>(value + 16, 4));
    const char* c = value + 20;
    for (int32_t i = 0; i < rows; ++i) {
        // The element is destroyed at the end of each turn, so place must take over what it wants
        // to keep.
        std::unique_ptr<CItem> element(makeElement(elements));
        if (!ReadNestedRow(table, c, end, element.get()))
            break;  // the rows after it cannot be located
        place(elements, *element);
    }
}

// --- Field decoding ------------------------------------------------------------

int CTableList::SetRowField(CTableList* list, CItem* row, const CMicexField* field, const char* value, int& width,
                            qsizetype available)
{
    // Stores a single value outside a block. Returns 1 when it was stored or the class has no
    // decoder for the field, 0 when something is missing or the row isn't of a decoded class, and
    // -1 when the value doesn't fit.
    if (!list || !row || !field)
        return 0;
    const RowClassInfo* info = DecodedClassOf(*row);
    if (!info || !info->isA(*row))
        return 0;
    if (field->m_nCode < 0 || field->m_nCode > std::numeric_limits<int32_t>::max())
        return 1;
    const FieldDecoder* d = info->Tree(list->IsTextMode()).Find(int32_t(field->m_nCode));
    if (!d)
        return 1;
    // The width of a nested block comes from its length word, which ApplyDecoder checks against
    // available.
    if (!value || available < 0 || (d->parse != ParseRule::Nested && (width < 0 || width > available)))
        return -1;
    return ApplyDecoder(list, *row, *d, *field, value, width, available, info->changeMap ? info->changeMap(*row) : nullptr);
}

// Writes one value by its parse rule and tells whether it differs from the old one. The pointer
// must be to the type that the rule expects, as it is cast without a check. The fixed-text parsers
// can throw on bad text; ReadRow then drops a new row and passes the exception on.
bool CTableList::StoreMember(void* member, const FieldDecoder& d, int32_t fieldType, const char* value, qsizetype w,
                             TextPool* pool)
{
    bool changed = false;
    switch (d.parse) {
    case ParseRule::Text:
    case ParseRule::TrimmedText: {
        const bool trimmed = d.parse == ParseRule::TrimmedText;
        changed = d.sharedText ? StoreTextValue(*static_cast<SharedText*>(member), value, w, trimmed, pool)
                               : StoreTextValue(*static_cast<QString*>(member), value, w, trimmed, pool);
        break;
    }
    case ParseRule::IntegerText: {
        int32_t& m = *static_cast<int32_t*>(member);
        const int32_t v = ParseFixedInt(value, 0, int(w));
        changed = v != m;
        m = v;
        break;
    }
    case ParseRule::Int64Text:
    case ParseRule::WideIntegerText: {
        int64_t& m = *static_cast<int64_t*>(member);
        const int64_t v = d.parse == ParseRule::WideIntegerText && w <= 10 ? int64_t(ParseFixedInt(value, 0, int(w)))
                                                                          : ParseFixedInt64Value(value, 0, int(w));
        changed = v != m;
        m = v;
        break;
    }
    case ParseRule::DecimalText: {
        // Nine digits reach 999999999 and fit into 32 bits; longer texts go to the 64-bit parser.
        const int64_t v = w <= 9 ? int64_t(ParseFixedInt(value, 0, int(w))) : ParseFixedInt64Value(value, 0, int(w));
        if (d.memberType == MemberType::I32) {
            int32_t& m = *static_cast<int32_t*>(member);
            changed = int32_t(v) != m;
            m = int32_t(v);
        } else {
            int64_t& m = *static_cast<int64_t*>(member);
            changed = v != m;
            m = v;
        }
        break;
    }
    case ParseRule::DateText:
    case ParseRule::TimeText: {
        int64_t& m = *static_cast<int64_t*>(member);
        const int64_t v = d.parse == ParseRule::DateText ? DateTextOrNone(value, int(w), d.fieldCode)
                                                          : TimeTextOrNone(value, int(w), d.fieldCode);
        changed = v != m;
        m = v;
        break;
    }
    case ParseRule::FloatText: {
        double& m = *static_cast<double*>(member);
        const double v = ParseFloatText(value, TextLength(value, w));
        // A NaN equals nothing, itself included, so a field that keeps sending one reports a
        // change each time. ParseFloatText can give one for a text such as "nan".
        changed = std::isnan(v) || v != m;
        m = v;
        break;
    }
    case ParseRule::Byte: {
        const uint8_t v = w > 0 ? uint8_t(value[0]) : 0;
        if (d.memberType == MemberType::U8) {
            uint8_t& m = *static_cast<uint8_t*>(member);
            changed = v != m;
            m = v;
        } else {
            int32_t& m = *static_cast<int32_t*>(member);
            changed = int32_t(v) != m;
            m = v;
        }
        break;
    }
    case ParseRule::Int32: {
        int32_t& m = *static_cast<int32_t*>(member);
        const int32_t v = LoadLittleEndian<int32_t>(value, w);
        changed = v != m;
        m = v;
        break;
    }
    case ParseRule::Int64:
    case ParseRule::IntegerByType:
    case ParseRule::IntegerByWidth:
    case ParseRule::UnsignedIntegerByWidth:
    case ParseRule::Int32Widened: {
        // One member type, several readings: the rules differ in how many bytes are loaded and
        // whether a shorter number is widened with its sign. StoreOf mirrors these choices for the
        // common widths.
        int64_t& m = *static_cast<int64_t*>(member);
        int64_t v;
        if (d.parse == ParseRule::Int32Widened)
            v = int64_t(LoadLittleEndian<int32_t>(value, w));
        else if (d.parse == ParseRule::Int64)
            v = LoadLittleEndian<int64_t>(value, w);
        else if (d.parse == ParseRule::IntegerByType)
            v = fieldType == FieldType::Int64_37 ? LoadLittleEndian<int64_t>(value, w) : int64_t(LoadLittleEndian<int32_t>(value, w));
        else if (w == 8)
            v = LoadLittleEndian<int64_t>(value, w);
        else if (d.parse == ParseRule::IntegerByWidth)
            v = int64_t(LoadLittleEndian<int32_t>(value, w));
        else
            v = int64_t(LoadLittleEndian<uint32_t>(value, w));
        changed = v != m;
        m = v;
        break;
    }
    case ParseRule::Double: {
        double& m = *static_cast<double*>(member);
        const double v = LoadDouble(value, w);
        changed = std::isnan(v) || v != m;
        m = v;
        break;
    }
    case ParseRule::FixedPoint: {
        FixedPoint& m = *static_cast<FixedPoint*>(member);
        const int64_t mantissa = LoadLittleEndian<int64_t>(value, w);
        // The ninth byte, when the field has one, gives the decimals: a mantissa of 12345 and a
        // byte of 2 stand for 123.45. Narrower fields have none.
        const uint8_t decimals = w > 8 ? uint8_t(value[8]) : 0;
        // Must come before the assignment below, which replaces the value it compares with.
        changed = FixedPointChanged(m, mantissa, decimals);
        m = FixedPoint::Make(mantissa, decimals);
        break;
    }
    case ParseRule::RevId:
    case ParseRule::RevId2: {
        int64_t& m = *static_cast<int64_t*>(member);
        const int64_t v = LoadLittleEndian<int64_t>(value, w);
        changed = v != m;
        m = v;
        break;
    }
    default:
        break;
    }
    return changed;
}

// Runs one decoder on a value and stamps the row. width goes in as the described size and comes
// out changed for a nested block, so callers must advance by it afterwards. Returns -1 when a
// nested block doesn't fit.
int CTableList::ApplyDecoder(CTableList* list, CItem& row, const FieldDecoder& d, const CMicexField& field,
                             const char* value, int& width, qsizetype available, ChangeMap* changeMap)
{
    if (!list)
        return 0;
    const qsizetype w = width;
    bool changed = false;
    switch (d.parse) {
    case ParseRule::RowState: {
        const uint8_t v = w > 0 ? uint8_t(value[0]) : 0;
        const uint8_t old = row.m_nState;
        changed = v != old;
        // The exclusive or leaves the bits that flipped, so a state sent again unchanged sets no
        // mark.
        if ((old ^ v) & (kStateDeleted | kStateHidden))
            row.m_nMarks |= kMarkStateChanged;
        if ((old ^ v) & kStateDeleted)
            row.m_nMarks |= kMarkDeletedChanged;
        // Looks at m_bDeleted before it is updated below, so the mark comes when the row becomes
        // deleted and not again while it stays so.
        if ((d.flags & kDecodeMarkOnDelete) && (v & kStateDeleted) && !row.m_bDeleted)
            row.m_nMarks |= kMarkClassChange;
        row.m_nState = v;
        row.m_bDeleted = v & kStateDeleted;
        break;
    }
    case ParseRule::Nested: {
        if (available < 4)
            return -1;
        const int32_t length = LoadLittleEndian<int32_t>(value, 4);
        if (length < 0 || length > available - 4)
            return -1;
        // Set before the callback and even without one, so that the caller can step over the
        // block. The return below leaves out Stamp, so a nested block stamps nothing here.
        width = length + 4;
        if (d.nested)
            d.nested(*list, row, value, qsizetype(length) + 4);
        return 1;
    }
    case ParseRule::Custom: {
        const FieldInput input{list, &field, value, width, field.m_nType, int(field.m_nCode), list->IsTextMode()};
        changed = d.custom ? d.custom(row, input) : false;
        break;
    }
    default:
        // The pool is the one that StoreByStep set for this field, and null when the call comes
        // from elsewhere. A decoder without a member changes nothing.
        changed = d.member && StoreMember(d.member(row), d, field.m_nType, value, w, list->m_pTextPool);
        break;
    }

    Stamp(*list, row, d, changed, changeMap);
    return 1;
}

void CTableList::Stamp(CTableList& list, CItem& row, const FieldDecoder& d, bool changed, ChangeMap* changeMap)
{
    StampRow(list, row, d, changed, changeMap);
}

// Reads a number by its field code, whatever the member's width. On false the value is left as it
// was, so a caller can set a default first.
bool CTableList::ReadInt64Member(const CItem& row, int fieldCode, int64_t& value)
{
    const RowClassInfo* info = DecodedClassOf(row);
    if (!info || !info->isA(row))
        return false;
    // The member is the same in both modes, but a code may have a decoder in just one tree, so the
    // second is tried when the first gives no number.
    for (bool text : {false, true}) {
        const FieldDecoder* d = info->Tree(text).Find(fieldCode);
        if (!d || !d->view)
            continue;
        const void* m = d->view(row);
        switch (d->memberType) {
        case MemberType::I64: value = *static_cast<const int64_t*>(m); return true;
        case MemberType::I32: value = *static_cast<const int32_t*>(m); return true;
        case MemberType::U8: value = *static_cast<const uint8_t*>(m); return true;
        // Gives the mantissa without its decimals: 123.45 at 2 decimals comes back as 12345.
        case MemberType::Fixed: value = static_cast<const FixedPoint*>(m)->mantissa; return true;
        default: break;
        }
    }
    return false;
}

bool CTableList::ReadTextMember(const CItem& row, int fieldCode, QString& value)
{
    const RowClassInfo* info = DecodedClassOf(row);
    if (!info || !info->isA(row))
        return false;
    for (bool text : {false, true}) {
        const FieldDecoder* d = info->Tree(text).Find(fieldCode);
        if (d && d->view && d->memberType == MemberType::Text) {
            value = *static_cast<const QString*>(d->view(row));
            return true;
        }
    }
    return false;
}

// --- Description helpers --------------------------------------------------------

void CTableList::GetEnumText(QString& out, int fieldCode, const QString& value) const
{
    // Set first, so that a field without an enumeration, or a list without a table, gives the
    // value back unchanged.
    out = value;
    if (!m_pTable)
        return;
    const CMicexField* field = m_pTable->GetOutFields().FindById(fieldCode);
    if (field && field->m_pEnumType)
        out = field->m_pEnumType->GetValueText(value);
}

// Fills m_fieldPos with each field number and its place in the list, and returns how many it took:
// "12,7;30" gives 12 at 0, 7 at 1 and 30 at 2, and returns 3.
int CTableList::ParseFieldList()
{
    m_fieldPos.clear();
    const QString text = m_strFields;
    qsizetype pos = 0;
    int count = 0;
    while (pos < text.size()) {
        // The integer at the front: white space, an optional sign, digits.
        qsizetype i = pos;
        while (i < text.size() && text[i].isSpace())
            ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            negative = text[i] == u'-';
            ++i;
        }
        int64_t number = 0;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            // Held at the largest int32_t after each digit, so a long run of digits neither
            // overflows nor wraps round to another number.
            number = std::min<int64_t>(number * 10 + (text[i].unicode() - u'0'), std::numeric_limits<int32_t>::max());
            ++i;
        }
        if (negative)
            number = -number;
        // Zero, negative numbers and items without digits are left out and use up no place.
        if (number > 0)
            m_fieldPos.insert(int(number), count++);
        // Cut after the first separator; nothing left when there is none.
        qsizetype next = -1;
        for (qsizetype j = pos; j < text.size(); ++j) {
            const QChar c = text[j];
            if (c == u' ' || c == u',' || c == u';' || c == u'\t') {
                next = j + 1;
                break;
            }
        }
        if (next < 0)
            break;
        pos = next;
    }
    return count;
}

int CTableList::IsFieldRequested(int fieldId) const
{
    // An empty list asks for all fields. Otherwise the answer comes from m_fieldPos, so
    // ParseFieldList must have run since m_strFields was last set.
    return m_strFields.isEmpty() || m_fieldPos.contains(fieldId) ? 1 : 0;
}
