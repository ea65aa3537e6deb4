// The binding's two forms of a row for clients: an array of values by the
// table's rule list, or a record object of the table's class.
#include "automation/AutomationDate.h"
#include "automation/ComTable.h"
#include "automation/RowRules.h"
#include "automation/SfxObjects.h"
#include "core/Cp1251.h"
#include "core/iface/MicexCodes.h"
#include "platform/automation/ObjectFactory.h"
#include "tables/TableList.h"
#include "tables/rows/Reference.h"

#include <array>
#include <limits>

namespace {

struct RowContext {
    double scale = 1.0;
    int64_t ordersOffset = 0;
    bool precisePositions = false;
};

int64_t ReadInteger(MemberType type, const void* member)
{
    switch (type) {
    case MemberType::U8:
        return *static_cast<const uint8_t*>(member);
    case MemberType::I32:
        return *static_cast<const int32_t*>(member);
    case MemberType::I64:
        return *static_cast<const int64_t*>(member);
    default:
        return 0;
    }
}

int64_t WithOffset(int64_t number, int64_t offset)
{
    if (number < 1)
        return 0;
    int64_t shown = 0;
    // A number near the top of the range plus the offset has no 64-bit value.
    if (__builtin_add_overflow(number, offset, &shown))
        return std::numeric_limits<int64_t>::max();
    return shown;
}

// The character of every byte, made once: a row's one-character text points
// at its character and neither allocates nor counts references (a count
// every row shares would pass between the window thread and the sender's).
QString OneCharacterText(uint8_t byte)
{
    static const std::array<char16_t, 256> chars = [] {
        std::array<char16_t, 256> c{};
        for (int b = 1; b < 256; ++b)
            c[size_t(b)] = Cp1251ToWChar(uint8_t(b)).unicode();
        return c;
    }();
    if (!byte)
        return QStringLiteral("");
    return QString::fromRawData(reinterpret_cast<const QChar*>(&chars[byte]), 1);
}

// Clients receive a text for every text field, never the null one.
Variant TextValue(const QString& text)
{
    return Variant::Text(text.isNull() ? QStringLiteral("") : text);
}

Variant ValueOf(const FieldRule* rule, const COMFIELD& field, const CItem& row, const RowContext& cx)
{
    if (!rule)
        return Variant::I4(0);
    const void* m = rule->member(row);
    switch (rule->rule) {
    case ValueRule::RowId:
    case ValueRule::Integer:
        return Variant::I4(int32_t(ReadInteger(rule->type, m)));
    case ValueRule::Integer64:
        return Variant::I8(ReadInteger(rule->type, m));
    case ValueRule::OrderNumber:
        return Variant::I8(WithOffset(ReadInteger(rule->type, m), cx.ordersOffset));
    case ValueRule::Scaled:
        return Variant::R8(double(ReadInteger(rule->type, m)) / cx.scale);
    case ValueRule::ByServerType:
        return Variant::R8(double(ReadInteger(rule->type, m)) / ServerTypeDivisor(field.FieldType, cx.scale));
    case ValueRule::Divided:
        return Variant::R8(double(ReadInteger(rule->type, m)) / rule->divisor);
    case ValueRule::PositionAmount: {
        const double amount = double(ReadInteger(rule->type, m));
        return Variant::R8(cx.precisePositions ? amount / 100.0 : amount);
    }
    case ValueRule::RecordDouble:
        return Variant::R8(*static_cast<const double*>(m));
    case ValueRule::Text:
        if (rule->sharedText) {
            // Rows share their short texts (one copy each, never freed): the
            // value points at that copy's characters and counts no reference,
            // for every row of a burst would count on the same copy from the
            // window thread while the sender's thread counts off the rows
            // before, and the two threads would take the count from each
            // other at every row.
            const SharedText& text = *rule->sharedText(row);
            if (text.IsSharedCopy() && !text.isEmpty())
                return Variant::Text(QString::fromRawData(text.constData(), text.size()));
        }
        return TextValue(*static_cast<const QString*>(m));
    case ValueRule::OneCharacter:
        return Variant::Text(OneCharacterText(*static_cast<const uint8_t*>(m)));
    case ValueRule::SecurityShortName: {
        const auto& security = static_cast<const CLSecurity&>(row);
        if (!security.SHORTNAME.isEmpty())
            return TextValue(security.SHORTNAME);
        return Variant::Text(u'[' + security.SECCODE.trimmed() + u']');
    }
    case ValueRule::LinkedShortName:
        return TextValue(static_cast<const CLLegalSecurity&>(row).GetShortNameText());
    case ValueRule::Time:
        return TimeToVariantDate(*static_cast<const int64_t*>(m));
    case ValueRule::RowState:
        return Variant::UI1(row.m_nState);
    }
    return Variant::I4(0);
}

} // namespace

int32_t CComTable::RowToVariants(const CItem& row, Variant& values) const
{
    if (m_fields.empty())
        return 0;
    const TableRules* table = FindRowRules(m_nTableCode);
    if (table && !table->isRow(row))
        return 0;

    if (m_nBoundRulesTable != m_nTableCode || m_boundRules.size() != m_fields.size()) {
        m_boundRules.assign(m_fields.size(), BoundRule{0, nullptr});
        for (size_t i = 0; i < m_fields.size(); ++i)
            m_boundRules[i] = {m_fields[i].FieldCode, table ? FindFieldRule(*table, m_fields[i].FieldCode) : nullptr};
        m_nBoundRulesTable = m_nTableCode;
    }

    RowContext cx;
    if (table && table->decimals)
        cx.scale = AutomationScale(table->decimals(row));
    if (m_pSession) {
        cx.ordersOffset = m_pSession->OrdersOffset();
        cx.precisePositions = m_pSession->PrecisePositions();
    }

    if (!values.Items())
        values = Variant::FromArray({});
    Variant::Array& items = *values.If<Variant::Array>();
    items.reserve(items.size() + m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const COMFIELD& field = m_fields[i];
        BoundRule& bound = m_boundRules[i];
        if (bound.fieldCode != field.FieldCode)
            bound = {field.FieldCode, table ? FindFieldRule(*table, field.FieldCode) : nullptr};
        items.push_back(ValueOf(bound.rule, field, row, cx));
    }
    return int32_t(m_fields.size());
}

// ---- Record objects ---------------------------------------------------------------

namespace {

double TradeScale(const CLSecurity* security)
{
    return AutomationScale(security ? security->DECIMALS : 0);
}

void FillSecurity(const CComTable& binding, const CLSecurity& row, CSfxSecurity& object)
{
    object.m_record.CopyFromRow(row, binding.m_pReplica ? binding.m_pReplica->m_pTable : nullptr);
}

void FillOrder(const CComTable&, const CLOrder& row, CSfxOrder& object)
{
    object.CopyFromRow(row, TradeScale(row.SecurityRow));
    // An ORDERS row is an ordinary order whatever mark it carries, so that
    // the client can withdraw the object it was handed.
    object.m_record.OrderClass = QStringLiteral("N");
}

void FillTrade(const CComTable&, const CLBaseTrade& row, CSfxTrade& object)
{
    object.CopyFromRow(row, TradeScale(row.SecurityRow));
}

void FillMessage(const CComTable&, const CLMessage& row, CSfxMessage& object)
{
    object.m_record = row;
}

void FillIndex(const CComTable&, const CLIndex& row, CSfxIndex& object)
{
    object.m_record.CopyFromRow(row);
}

void FillBoard(const CComTable&, const CLBoard& row, CSfxBoard& object)
{
    object.m_record = row;
}

void FillNews(const CComTable&, const CLNews& row, CSfxNews& object)
{
    object.m_record = row;
}

void FillClient(const CComTable&, const CAClient& row, CSfxClient& object)
{
    object.CopyFromRow(row);
}

void FillPositions(const CComTable&, const CLHolding& row, CSfxPositions& object)
{
    object.CopyFromRow(row);
}

void FillFirm(const CComTable&, const CAFirm& row, CSfxFirm& object)
{
    object.CopyFromRow(row);
}

template <class Object, class Row, void (*Fill)(const CComTable&, const Row&, Object&)>
HResult Make(const CComTable& binding, const CItem& item, ObjectRef<AutomationObject>& out)
{
    const Row* row = dynamic_cast<const Row*>(&item);
    if (!row)
        return S_FALSE;
    ObjectRef<Object> object;
    const HResult hr = CreateObject(object);
    if (Failed(hr))
        return hr;
    object->m_nSlotID = binding.m_nSlotIndex;
    Fill(binding, *row, *object);
    out = std::move(object);
    return S_OK;
}

struct RecordClass {
    int32_t tableCode;
    HResult (*make)(const CComTable&, const CItem&, ObjectRef<AutomationObject>&);
};

// The record class of each table that has one.
const RecordClass kRecordClasses[] = {
    {TableCode::SECURITIES, &Make<CSfxSecurity, CLSecurity, &FillSecurity>},
    {TableCode::CROSSRATES, &Make<CSfxSecurity, CLSecurity, &FillSecurity>},
    {TableCode::ORDERS, &Make<CSfxOrder, CLOrder, &FillOrder>},
    {TableCode::TRADES, &Make<CSfxTrade, CLBaseTrade, &FillTrade>},
    {TableCode::ALL_TRADES, &Make<CSfxTrade, CLBaseTrade, &FillTrade>},
    {TableCode::MESSAGES, &Make<CSfxMessage, CLMessage, &FillMessage>},
    {TableCode::INDEXES, &Make<CSfxIndex, CLIndex, &FillIndex>},
    {TableCode::BOARDS, &Make<CSfxBoard, CLBoard, &FillBoard>},
    {TableCode::NEWS, &Make<CSfxNews, CLNews, &FillNews>},
    {TableCode::SVR_CLIENTS, &Make<CSfxClient, CAClient, &FillClient>},
    {TableCode::SVR_POSITIONS, &Make<CSfxPositions, CLHolding, &FillPositions>},
    {TableCode::SVR_FIRMS, &Make<CSfxFirm, CAFirm, &FillFirm>},
};

} // namespace

HResult CComTable::RowToSfx(const CItem& row, ObjectRef<AutomationObject>& object) const
{
    object.reset();
    if (!m_pSession)
        return S_FALSE;
    for (const RecordClass& c : kRecordClasses) {
        if (c.tableCode == m_nTableCode)
            return c.make(*this, row, object);
    }
    return S_FALSE;
}
