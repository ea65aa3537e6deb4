/*
 * Reads a binary interface description into owned objects and builds the parameter text of table
 * requests from it. One cursor, passed by reference, moves through the nested Load methods, so
 * each must consume exactly its own part of the stream. Enumerated types are read before tables
 * and transactions because each field looks up its type while it loads. The lists own their
 * objects; name maps and the fields' type pointers only borrow them. Malformed input throws, and
 * CMicexIface::Load then empties the whole description.
 */
#include "core/iface/MicexIface.h"

#include <atomic>

#include "core/ProtocolValues.h"
#include "platform/Exceptions.h"

#include <limits>

namespace {

// Smallest number of bytes one item of a list can take in the stream: every
// string is at least its 4-byte length, every integer 4 bytes.
constexpr qsizetype kMinEnumTypeBytes = 5 * 4;       // name, caption, width, kind, count
constexpr qsizetype kMinConstantBytes = 4;            // one string
constexpr qsizetype kMinOutputFieldBytes = 6 * 4;     // name, caption, size, type, attributes, enum type
constexpr qsizetype kMinInputFieldBytes = 7 * 4;      // + default value
constexpr qsizetype kMinTableBytes = 5 * 4;           // name, caption, attributes, two counts
constexpr qsizetype kMinTransactionBytes = 3 * 4;     // name, caption, one count

// Reads a list count. A count of zero or less is an empty list (a gateway
// may send -1 for "none"); a count that the remaining bytes cannot hold is a
// malformed description.
int32_t ReadCount(const char*& cursor, const char* end, qsizetype minItemBytes, const char* what)
{
    const int32_t count = ReadInt32(cursor, end);
    if (count <= 0)
        return 0;
    // Dividing the remaining bytes avoids an overflow that multiplying the count could cause: with
    // 100 bytes left, at most 25 constants of 4 bytes are accepted. The check comes before any
    // caller reserves memory or loops on the count.
    if (qsizetype(count) > (end - cursor) / minItemBytes)
        throw CFormatException(
            QStringLiteral("Malformed interface description: %1 %2 cannot fit in the remaining %3 bytes")
                .arg(count)
                .arg(QLatin1String(what))
                .arg(end - cursor));
    return count;
}

} // namespace

// ---------------------------------------------------------------------------

QString CMicexObject::GetDisplayName() const
{
    // The caption is preferred, then the name; the fixed text keeps the result from ever being
    // empty.
    if (!m_strCaption.isEmpty())
        return m_strCaption;
    if (!m_strName.isEmpty())
        return m_strName;
    return QStringLiteral("CMicexObject");
}

// ---------------------------------------------------------------------------

CMicexObject* CMicexList::Find(const QString& name) const
{
    return m_names.value(name, nullptr);
}

// Destroys the objects, so pointers obtained earlier from the list or its name map become invalid.
void CMicexList::RemoveAll()
{
    m_names.clear();
    m_objects.clear();
}

// The objects stay where they are on the heap and only change owner, so the pointers in both name
// maps remain right as long as the two members are swapped together.
void CMicexList::Swap(CMicexList& other) noexcept
{
    m_objects.swap(other.m_objects);
    m_names.swap(other.m_names);
}

// Takes ownership. The name must be final by now, because it is copied as the key and a later
// change would not reach the map. With duplicate names both objects stay in the list, but the map
// leads to the last one added.
void CMicexList::AddObject(std::unique_ptr<CMicexObject> object)
{
    // Taken before the move, which leaves the unique_ptr empty.
    CMicexObject* raw = object.get();
    m_objects.push_back(std::move(object));
    m_names.insert(raw->m_strName, raw);
}

// ---------------------------------------------------------------------------

QString CMicexEnumType::GetValueCode(qsizetype n) const
{
    if (n < 0 || n >= m_constants.size())
        return QString();
    // A constant is a code of m_nWidth characters, one separating character and then the text. A
    // constant shorter than the width is returned whole.
    return m_constants[n].left(m_nWidth);
}

// Returns the first constant whose code part equals the whole of code, padding included: at width
// 2, "B" does not find a constant that starts with "B ". The pointer leads into m_constants and is
// valid only until that list changes.
const QString* CMicexEnumType::FindConstant(const QString& code) const
{
    const QStringView wanted(code);
    for (const QString& constant : m_constants) {
        if (QStringView(constant).left(m_nWidth) == wanted)
            return &constant;
    }
    return nullptr;
}

QString CMicexEnumType::GetValueText(const QString& code) const
{
    const QString* constant = FindConstant(code);
    if (!constant)
        return QString();
    // Skips the code and the one character after it, whatever that is. The cast comes before the
    // addition so that the largest 32-bit width cannot overflow.
    return constant->mid(qsizetype(m_nWidth) + 1);
}

void CMicexEnumType::Load(const char*& cursor, const char* end)
{
    ReadString(m_strName, cursor, end);
    ReadString(m_strCaption, cursor, end);
    m_nWidth = ReadInt32(cursor, end);
    // A negative width must not get further, since left() would then return whole constants as
    // codes.
    if (m_nWidth < 0)
        throw CFormatException(QStringLiteral("Malformed interface description: enumerated type %1 has width %2")
                                   .arg(m_strName)
                                   .arg(m_nWidth));
    m_nKind = ReadInt32(cursor, end);
    const int32_t count = ReadCount(cursor, end, kMinConstantBytes, "constants");
    m_constants.clear();
    m_constants.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        QString constant;
        ReadString(constant, cursor, end);
        m_constants.append(std::move(constant));
    }
}

// ---------------------------------------------------------------------------

CMicexEnumType* CMicexEnumTypes::Find(const QString& name) const
{
    return m_firstByName.value(name, nullptr);
}

// Keeps a second map in which the first type of a name stays, while the base list's map moves on
// to the last. Find uses this one, so a repeated name still means its first definition.
void CMicexEnumTypes::Add(std::unique_ptr<CMicexEnumType> type)
{
    CMicexEnumType* raw = type.get();
    AddObject(std::move(type));
    if (!m_firstByName.contains(raw->m_strName))
        m_firstByName.insert(raw->m_strName, raw);
}

void CMicexEnumTypes::RemoveAll()
{
    // This map holds borrowed pointers, so it is emptied before the base class destroys the types.
    m_firstByName.clear();
    CMicexList::RemoveAll();
}

void CMicexEnumTypes::Swap(CMicexEnumTypes& other) noexcept
{
    CMicexList::Swap(other);
    // Has to follow its list; otherwise each side would look up types that the other one owns.
    m_firstByName.swap(other.m_firstByName);
}

void CMicexEnumTypes::Load(const char*& cursor, const char* end)
{
    const int32_t count = ReadCount(cursor, end, kMinEnumTypeBytes, "enumerated types");
    for (int32_t i = 0; i < count; ++i) {
        auto type = std::make_unique<CMicexEnumType>();
        // Loaded before it is added: Add needs the name as its key, and if reading throws, no
        // half-read type is left in the list.
        type->Load(cursor, end);
        Add(std::move(type));
    }
}

// ---------------------------------------------------------------------------

void CMicexField::ResolveId(int32_t tableCode)
{
    // A name the dictionary lacks gets code 0; the field still keeps its place and size in the
    // record.
    m_nCode = ResolveFieldCode(tableCode, m_strName);
}

// Reads one field in stream order. m_bInput must be set beforehand, as it decides whether a
// default value follows, and the enumerated types of iface must already be loaded.
void CMicexField::Load(const char*& cursor, const char* end, const CMicexIface& iface)
{
    ReadString(m_strName, cursor, end);
    ReadString(m_strCaption, cursor, end);
    m_nSize = ReadInt32(cursor, end);
    // Besides rejecting nonsense, this limit keeps the offset and key sums in CMicexFields::Load
    // small.
    if (m_nSize < 0 || m_nSize > CMicexFields::MaxFieldSize)
        throw CFormatException(
            QStringLiteral("Malformed interface description: field %1 has size %2, at most %3 is possible")
                .arg(m_strName)
                .arg(m_nSize)
                .arg(CMicexFields::MaxFieldSize));
    m_nType = ReadInt32(cursor, end);
    const int32_t attributes = ReadInt32(cursor, end);
    // Bit 0 marks a key field and bit 1 sets m_bAttribute1, so a value of 3 sets both.
    m_bKey = attributes & 1;
    m_bAttribute1 = (attributes >> 1) & 1;
    ReadString(m_strEnumType, cursor, end);
    // An unknown type name is no error and leaves a null pointer. A found type belongs to iface,
    // so the pointer is valid only while that type exists.
    m_pEnumType = m_strEnumType.isEmpty() ? nullptr : iface.m_enumTypes.Find(m_strEnumType);
    // Only input fields carry this string in the stream; reading it for an output field would
    // swallow the start of the next item.
    if (m_bInput)
        ReadString(m_strDefault, cursor, end);
}

// ---------------------------------------------------------------------------

CMicexField* CMicexFields::FindById(int64_t fieldCode) const
{
    for (qsizetype i = 0, n = GetCount(); i < n; ++i) {
        CMicexField* field = GetAt(i);
        if (field->m_nCode == fieldCode)
            return field;
    }
    return nullptr;
}

void CMicexFields::Add(std::unique_ptr<CMicexField> field)
{
    if (GetCount() >= MaxFields)
        throw CFormatException(QStringLiteral("Malformed interface description: more than %1 fields in a list")
                                   .arg(MaxFields));
    // Set before the field is added, so the current count is its zero-based position.
    field->m_nIndex = GetCount();
    AddObject(std::move(field));
    Changed();
}

void CMicexFields::Changed()
{
    // One counter serves all field lists and is atomic because they may change on different
    // threads. No two changes get the same number, so an equal generation means the same list
    // contents even across different lists.
    static std::atomic<uint64_t> generations{0};
    m_nGeneration = ++generations;
}

void CMicexFields::RemoveAll()
{
    CMicexList::RemoveAll();
    m_nRecordSize = 0;
    // -1 stands for no key field, as 0 is a valid index.
    m_nLastKeyField = -1;
    m_nLastKeyOffset = 0;
    m_nKeySize = 0;
    Changed();
}

void CMicexFields::Load(const char*& cursor, const char* end, const CMicexIface& iface, int32_t tableCode)
{
    const int32_t count =
        ReadCount(cursor, end, m_bInput ? kMinInputFieldBytes : kMinOutputFieldBytes, "fields");
    // Refused before any field is read; Add checks the same limit for fields that are added one by
    // one.
    if (count > MaxFields)
        throw CFormatException(
            QStringLiteral("Malformed interface description: %1 fields in a list, at most %2 are possible")
                .arg(count)
                .arg(MaxFields));
    m_nLastKeyField = -1;
    m_nKeySize = 0;
    // Each size is at most MaxFieldSize and there are at most MaxFields of
    // them, so the sums fit 32 bits long before they could wrap.
    int64_t offset = 0;
    int64_t keySize = 0;
    for (int32_t i = 0; i < count; ++i) {
        auto owned = std::make_unique<CMicexField>(m_bInput != 0);
        // The plain pointer stays usable after the move below, because the list then owns the same
        // object.
        CMicexField* field = owned.get();
        field->Load(cursor, end, iface);
        Add(std::move(owned));
        // A field starts where the sizes before it end: sizes 4, 12 and 2 give offsets 0, 4 and 16
        // and a record of 18. If the first and third are keys, the key size is 6 and the last key
        // offset 16.
        field->m_nOffset = int32_t(offset);
        field->ResolveId(tableCode);
        if (field->m_bKey) {
            m_nLastKeyField = i;
            m_nLastKeyOffset = int32_t(offset);
            keySize += field->m_nSize;
        }
        offset += field->m_nSize;
        // Tested after each field, so the error names the field that went over the limit and the
        // next offset is known to be in range.
        if (offset > MaxRecordSize)
            throw CFormatException(
                QStringLiteral("Malformed interface description: record of field %1 exceeds %2 bytes")
                    .arg(field->m_strName)
                    .arg(MaxRecordSize));
    }
    m_nKeySize = int32_t(keySize);
    m_nRecordSize = int32_t(offset);
    // The fields' codes were resolved after they were added.
    Changed();
}

// ---------------------------------------------------------------------------

void CMicexMessage::Load(const char*& cursor, const char* end, const CMicexIface& iface)
{
    ReadString(m_strName, cursor, end);
    ReadString(m_strCaption, cursor, end);
    // Must precede the field lists, which need the table code to resolve their field names. An
    // unknown message name gives 0, and then only the common field names resolve.
    m_nTableCode = ResolveMessageId(m_strName);
    // A transaction has neither the attributes nor the output list in the stream, so both are read
    // for tables only.
    if (m_bTable) {
        const int32_t attributes = ReadInt32(cursor, end);
        m_bAttribute0 = attributes & 1;
        m_bAttribute1 = (attributes >> 1) & 1;
        m_bAttribute2 = (attributes >> 2) & 1;
    }
    m_inFields.Load(cursor, end, iface, m_nTableCode);
    if (m_bTable)
        m_outFields.Load(cursor, end, iface, m_nTableCode);
}

// ---------------------------------------------------------------------------

CMicexMessage* CMicexMessages::FindById(int32_t tableCode) const
{
    // Returns the first match; code 0 is shared by all unrecognised names and does not identify a
    // single message.
    for (qsizetype i = 0, n = GetCount(); i < n; ++i) {
        CMicexMessage* message = GetAt(i);
        if (message->m_nTableCode == tableCode)
            return message;
    }
    return nullptr;
}

void CMicexMessages::Add(std::unique_ptr<CMicexMessage> message)
{
    AddObject(std::move(message));
}

void CMicexMessages::Load(const char*& cursor, const char* end, const CMicexIface& iface)
{
    const int32_t count = ReadCount(cursor, end, m_bTables ? kMinTableBytes : kMinTransactionBytes,
                                    m_bTables ? "tables" : "transactions");
    for (int32_t i = 0; i < count; ++i) {
        auto message = std::make_unique<CMicexMessage>(m_bTables != 0);
        message->Load(cursor, end, iface);
        Add(std::move(message));
    }
}

// ---------------------------------------------------------------------------

void CMicexIface::Load(const char* data, const char* end)
{
    // Loading onto leftovers would mix two descriptions; a failed load leaves
    // nothing half-read behind.
    RemoveAll();
    // Checked before any reading, since the bounds tests further down subtract these pointers and
    // need them in order.
    if (!data || !end || end < data)
        throw CFormatException(QStringLiteral("Malformed interface description: no data"));
    try {
        const char* cursor = data;
        ReadString(m_strName, cursor, end);
        ReadString(m_strCaption, cursor, end);
        // The types come first in the stream and have to be complete before the tables, whose
        // fields take pointers to them.
        m_enumTypes.Load(cursor, end);
        m_tables.Load(cursor, end, *this);
        // Bytes that remain after the transactions are not looked at.
        m_transactions.Load(cursor, end, *this);
    } catch (...) {
        // Covers every exception, a failed allocation included, and passes the original one on
        // after the clean-up.
        RemoveAll();
        throw;
    }
}

void CMicexIface::RemoveAll()
{
    m_enumTypes.RemoveAll();
    m_tables.RemoveAll();
    m_transactions.RemoveAll();
    m_strName.clear();
    m_strCaption.clear();
}

// Exchanges two descriptions without copying. The fields' type pointers stay right because the
// types keep their addresses and change sides together with the tables.
void CMicexIface::Swap(CMicexIface& other) noexcept
{
    m_enumTypes.Swap(other.m_enumTypes);
    m_tables.Swap(other.m_tables);
    m_transactions.Swap(other.m_transactions);
    m_strName.swap(other.m_strName);
    m_strCaption.swap(other.m_strCaption);
}

// Searches all types instead of using the name map, for two reasons: white space at the end of a
// type's name is ignored, and with several types of one name the search goes on until one has the
// code. White space at the end of typeName is not removed. The result points into the type's own
// constants.
const QString* CMicexIface::FindEnumValue(const QString& typeName, const QString& code) const
{
    for (qsizetype i = 0, n = m_enumTypes.GetCount(); i < n; ++i) {
        const CMicexEnumType* type = m_enumTypes.GetAt(i);
        qsizetype length = type->m_strName.size();
        while (length > 0 && type->m_strName.at(length - 1).isSpace())
            --length;
        if (QStringView(type->m_strName).left(length) != QStringView(typeName))
            continue;
        if (const QString* constant = type->FindConstant(code))
            return constant;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

namespace {

enum class ArgKind { Text, Int32, Int64 };

struct ParamRule {
    int32_t fieldCode;
    int argument;  // 1 to 4
    ArgKind kind;
};

// Values of the open requests, by TableCode; every other input field is blank.
std::span<const ParamRule> ParamRules(int32_t tableCode)
{
    using namespace FieldCode;
    static constexpr ParamRule securities[] = {{MARKETID, 1, ArgKind::Text}, {BOARDID, 2, ArgKind::Text}};
    static constexpr ParamRule trades[] = {{LASTTRADENO, 1, ArgKind::Int64}, {LASTBUYSELL, 2, ArgKind::Int32}};
    static constexpr ParamRule allTrades[] = {{LASTTRADENO, 1, ArgKind::Int64}};
    static constexpr ParamRule orderBook[] = {{SECBOARD, 1, ArgKind::Text}, {SECCODE, 2, ArgKind::Text}};
    static constexpr ParamRule holding[] = {{SECCODE, 1, ArgKind::Text}};
    static constexpr ParamRule news[] = {{OFFSET, 1, ArgKind::Int64}};
    static constexpr ParamRule byClient[] = {{CLIENTID, 1, ArgKind::Int32}};
    static constexpr ParamRule positions[] = {{CLIENTID, 1, ArgKind::Int32}, {FIRMID, 2, ArgKind::Int32}};
    static constexpr ParamRule connections[] = {{CLIENTID, 1, ArgKind::Int32},
                                                {TABCONN, 2, ArgKind::Int32},
                                                {DEADCONN, 3, ArgKind::Int32},
                                                {SUSPCONN, 4, ArgKind::Int32}};
    static constexpr ParamRule firms[] = {{FIRMID, 1, ArgKind::Int32}};
    static constexpr ParamRule rating[] = {{CATEGORY, 1, ArgKind::Int32}};

    switch (tableCode) {
    case TableCode::SECURITIES:
    case TableCode::CROSSRATES:
    case TableCode::LEGAL_SECURITIES:
        return securities;
    case TableCode::TRADES:
        return trades;
    case TableCode::ALL_TRADES:
        return allTrades;
    case TableCode::ORDERBOOK:
        return orderBook;
    case TableCode::HOLDING:
    case TableCode::DIR_HOLDING:
        return holding;
    case TableCode::NEWS:
        return news;
    case TableCode::DEPOACCOUNTS:
    case TableCode::SVR_CLIENTS:
        return byClient;
    case TableCode::SVR_POSITIONS:
    case TableCode::SVR_POSITIONS2:
        return positions;
    case TableCode::SVR_CONNECTIONS:
        return connections;
    case TableCode::SVR_FIRMS:
        return firms;
    case TableCode::RATING:
        return rating;
    default:
        return {};
    }
}

// Turns one argument into text or throws when its kind does not suit the rule. Integers are never
// accepted for a text field, nor texts for a number, so a mixed-up argument order between the two
// is caught here.
QString ParamText(const ParamRule& rule, const CParamValue& value, int32_t tableCode)
{
    const bool wantText = rule.kind == ArgKind::Text;
    switch (value.GetKind()) {
    case CParamValue::Kind::Text:
        if (wantText)
            return value.GetText();
        break;
    case CParamValue::Kind::Integer:
        if (rule.kind == ArgKind::Int64)
            return QString::number(value.GetInteger());
        // A number outside the 32-bit range falls through to the exception instead of being cut:
        // 5000000000 is accepted for Int64 but not for Int32.
        if (rule.kind == ArgKind::Int32 && value.GetInteger() >= std::numeric_limits<int32_t>::min() &&
            value.GetInteger() <= std::numeric_limits<int32_t>::max())
            return QString::number(value.GetInteger());
        break;
    case CParamValue::Kind::Empty:
        if (wantText)
            return QString();  // no text is an empty text
        break;
    }
    throw CInvalidArgException(
        QStringLiteral("Argument %1 of the request for table %2 must be %3")
            .arg(rule.argument)
            .arg(tableCode)
            .arg(wantText                      ? QStringLiteral("a text")
                 : rule.kind == ArgKind::Int32 ? QStringLiteral("a 32-bit integer")
                                               : QStringLiteral("an integer")));
}

} // namespace

// Lays the arguments out as one text in the order of the table's input fields, not of the rules.
// An unknown table or one without rules gives a null text. An argument whose field the table lacks
// is never examined, so a wrong kind goes unnoticed there.
QString CMicexIface::BuildTableParams(int32_t tableCode, const CParamValue& arg1, const CParamValue& arg2,
                                      const CParamValue& arg3, const CParamValue& arg4) const
{
    const CMicexMessage* table = FindTableById(tableCode);
    if (!table)
        return QString();
    const std::span<const ParamRule> rules = ParamRules(table->m_nTableCode);
    if (rules.empty())
        return QString();
    const CParamValue* args[] = {&arg1, &arg2, &arg3, &arg4};

    QString text;
    const CMicexFields& fields = table->m_inFields;
    text.reserve(fields.GetRecordSize());
    for (qsizetype i = 0, n = fields.GetCount(); i < n; ++i) {
        const CMicexField* field = fields.GetAt(i);
        QString value;
        for (const ParamRule& rule : rules) {
            if (rule.fieldCode == field->m_nCode) {
                // Rules count arguments from 1, the array from 0.
                value = ParamText(rule, *args[rule.argument - 1], tableCode);
                break;
            }
        }
        // Fields without a rule are appended too, as blanks; leaving one out would shift every
        // later value to the left.
        text += PadToWidth(value, field->m_nSize, QLatin1Char(' '));
    }
    return text;
}

QString MakeSecurityKey(const QString& board, const QString& code)
{
    QString key;
    MakeSecurityKey(key, board, code);
    return key;
}

// Writes four board characters, then the code without its trailing blanks and tabs: "AB" and "XYZ
// " give "AB  XYZ". The fixed board part keeps "AB" with "CX" apart from "ABC" with "X". key must
// not be the same object as board or code, since it is overwritten while they are read.
void MakeSecurityKey(QString& key, const QString& board, const QString& code)
{
    qsizetype n = code.size();
    while (n > 0 && (code.at(n - 1) == QLatin1Char(' ') || code.at(n - 1) == QLatin1Char('\t')))
        --n;
    key.resize(n + 4);
    QChar* out = key.data();
    // A longer board is cut to four characters and a shorter one filled with blanks, so the code
    // begins at position 4 in every key.
    const qsizetype boardLength = qMin<qsizetype>(4, board.size());
    for (qsizetype i = 0; i < 4; ++i)
        out[i] = i < boardLength ? board.at(i) : QLatin1Char(' ');
    for (qsizetype i = 0; i < n; ++i)
        out[4 + i] = code.at(i);
}
