/*
 * Gives clients typed and by-name access to the row copy held in a record object, and fills such
 * copies from a slot's replicas. Access by name finds a descriptor, whose family selects a typed
 * accessor; that accessor finds the property again by dispatch id, checks it and converts between
 * the stored form and the client's. The Load methods that are implemented here go through
 * LoadFrame, which resolves m_nSlotID to a slot and lets a lookup keyed by the record's own fields
 * overwrite the record. The slot and the key fields must therefore be set before Load.
 */
#include "automation/SfxObjects.h"

#include "automation/AutomationDate.h"
#include "automation/AutomationHost.h"
#include "automation/AutomationSlot.h"
#include "automation/RowRules.h"
#include "automation/SfeResult.h"
#include "core/Cp1251.h"
#include "core/ProtocolValues.h"
#include "core/RoundScaled.h"
#include "core/iface/MicexCodes.h"
#include "platform/automation/ObjectFactory.h"
#include "tables/TableList.h"

#include <limits>

namespace {

// The cast is unchecked, because the descriptor yields an untyped pointer. T must agree with the
// descriptor's type, and for texts with sharedText, or the memory is read as something it is not.
template <class T>
T& At(const SfxProperty& p, CSfxRecord& object)
{
    return *static_cast<T*>(p.member(object));
}

// Texts are stored in two forms, and sharedText tells which one a member uses. The result refers
// into the object, so a later put changes what it shows.
const QString& TextAt(const SfxProperty& p, CSfxRecord& object)
{
    return p.sharedText ? At<SharedText>(p, object).Text() : At<QString>(p, object);
}

void SetTextAt(const SfxProperty& p, CSfxRecord& object, const QString& text)
{
    if (p.sharedText)
        At<SharedText>(p, object) = text;
    else
        At<QString>(p, object) = text;
}

// Goes by the member's stored width and not by its family, so members of different widths can
// serve the same family. A type that is no integer yields 0.
int64_t ReadInteger(const SfxProperty& p, CSfxRecord& object)
{
    switch (p.type) {
    case MemberType::U8:
        return At<uint8_t>(p, object);
    case MemberType::I32:
        return At<int32_t>(p, object);
    case MemberType::I64:
        return At<int64_t>(p, object);
    default:
        return 0;
    }
}

// Stores a rounded scaled value into the member's width.
void StoreScaled(const SfxProperty& p, CSfxRecord& object, double value, int32_t scale)
{
    // Whatever is not I64 is written as 32 bits. PutDouble deals with F64 members itself and does
    // not bring them here.
    if (p.type == MemberType::I64)
        At<int64_t>(p, object) = RoundScaled64(value, scale);
    else
        At<int32_t>(p, object) = RoundScaled(value, scale);
}

// Families without a fixed scale get 1, so dividing by the result leaves their numbers unchanged.
int32_t ScaleOf(SfxFamily family)
{
    switch (family) {
    case SfxFamily::Hundredths:
        return 100;
    case SfxFamily::Thousandths:
        return 1000;
    default:
        return 1;
    }
}

// Must name the same families as the lists in GetDouble and PutDouble. One left out here would
// fall through to the date or integer branch of the by-name access and be refused there as a type
// mismatch.
bool IsDouble(SfxFamily f)
{
    return f == SfxFamily::Hundredths || f == SfxFamily::Thousandths || f == SfxFamily::Unscaled
        || f == SfxFamily::RecordDouble || f == SfxFamily::DerivedDouble;
}

// Keep in step with the family lists in GetText and PutText, for the same reason.
bool IsText(SfxFamily f)
{
    return f == SfxFamily::Text || f == SfxFamily::BoardText || f == SfxFamily::OneCharacter;
}

// An integer out of a client's variant; false for a kind that holds none.
bool IntegerOf(const Variant& v, int64_t& out)
{
    // A bool counts as 1 or 0. Doubles and texts are refused and not converted, so 2.7 put to an
    // integer property is a type mismatch and never a silent 2.
    if (const auto* x = v.If<int16_t>())
        out = *x;
    else if (const auto* x = v.If<int32_t>())
        out = *x;
    else if (const auto* x = v.If<int64_t>())
        out = *x;
    else if (const auto* x = v.If<uint8_t>())
        out = *x;
    else if (const auto* x = v.If<bool>())
        out = *x ? 1 : 0;
    else
        return false;
    return true;
}

} // namespace

// ---- Property access -------------------------------------------------------------

HResult CSfxRecord::FinalConstruct()
{
    // The reset is driven by the property table, so a member that no property exposes keeps the
    // value its class gave it.
    for (const SfxProperty& p : Properties()) {
        void* m = p.member(*this);
        switch (p.type) {
        case MemberType::Text:
            // Goes through SetTextAt because the Text type covers both storage forms of a text.
            SetTextAt(p, *this, QString());
            break;
        case MemberType::U8:
            *static_cast<uint8_t*>(m) = 0;
            break;
        case MemberType::I32:
            *static_cast<int32_t*>(m) = 0;
            break;
        case MemberType::I64:
            *static_cast<int64_t*>(m) = 0;
            break;
        case MemberType::F64:
            *static_cast<double*>(m) = 0;
            break;
        // Other member types have no plain value to clear here and stay as they were constructed.
        default:
            break;
        }
    }
    return S_OK;
}

const SfxProperty* CSfxRecord::FindProperty(int32_t dispid) const
{
    // A miss gives null, which the typed accessors pass straight to Check. The pointer refers into
    // the storage behind Properties(), so that storage has to outlive the call.
    for (const SfxProperty& p : Properties()) {
        if (p.dispid == dispid)
            return &p;
    }
    return nullptr;
}

const SfxProperty* CSfxRecord::FindProperty(QStringView name) const
{
    for (const SfxProperty& p : Properties()) {
        if (name.compare(QLatin1StringView(p.name), Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

HResult CSfxRecord::Check(const SfxProperty* property, bool put, std::initializer_list<SfxFamily> families) const
{
    // Accepts null so that callers need no test of their own. Presence and read-only come before
    // the family, so a put of the wrong kind to a read-only property answers member-not-found and
    // not type mismatch.
    if (!property || (put && property->readOnly))
        return DISP_E_MEMBERNOTFOUND;
    for (SfxFamily f : families) {
        if (property->family == f)
            return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

HResult CSfxRecord::GetText(int32_t dispid, QString* value)
{
    if (!value)
        return E_POINTER;
    const SfxProperty* p = FindProperty(dispid);
    if (const HResult hr = Check(p, false, {SfxFamily::Text, SfxFamily::BoardText, SfxFamily::OneCharacter}); hr != S_OK)
        return hr;
    // The stored byte is a code page 1251 character: 0xC0 reads as the Cyrillic capital A, U+0410.
    // A zero byte means no character and reads as an empty text, not as a one-character text
    // holding NUL.
    if (p->family == SfxFamily::OneCharacter) {
        const uint8_t byte = At<uint8_t>(*p, *this);
        *value = byte ? QString(Cp1251ToWChar(byte)) : QStringLiteral("");
    } else {
        const QString& text = TextAt(*p, *this);
        // Clients are handed a text, never the null one.
        *value = text.isNull() ? QStringLiteral("") : text;
    }
    return S_OK;
}

HResult CSfxRecord::PutText(int32_t dispid, const QString& value)
{
    const SfxProperty* p = FindProperty(dispid);
    if (const HResult hr = Check(p, true, {SfxFamily::Text, SfxFamily::BoardText, SfxFamily::OneCharacter}); hr != S_OK)
        return hr;
    switch (p->family) {
    case SfxFamily::OneCharacter: {
        // The record holds the character as the server sends it: one byte of
        // code page 1251.
        const QByteArray bytes = WideToCp1251(value.left(1));
        // Characters after the first are dropped. An empty text stores 0, which GetText turns back
        // into an empty text.
        At<uint8_t>(*p, *this) = bytes.isEmpty() ? 0 : uint8_t(bytes[0]);
        break;
    }
    case SfxFamily::BoardText:
        // A two-letter board id is stored with two blanks behind it. FindBoard compares ids
        // exactly, so these blanks count in a search.
        SetTextAt(*p, *this, PadToWidth(value, 4, u' '));
        break;
    default:
        SetTextAt(*p, *this, value.isNull() ? QStringLiteral("") : value);
        break;
    }
    return S_OK;
}

HResult CSfxRecord::GetLong(int32_t dispid, int32_t* value)
{
    if (!value)
        return E_POINTER;
    const SfxProperty* p = FindProperty(dispid);
    if (const HResult hr = Check(p, false, {SfxFamily::Int32}); hr != S_OK)
        return hr;
    *value = At<int32_t>(*p, *this);
    return S_OK;
}

HResult CSfxRecord::PutLong(int32_t dispid, int32_t value)
{
    const SfxProperty* p = FindProperty(dispid);
    if (const HResult hr = Check(p, true, {SfxFamily::Int32}); hr != S_OK)
        return hr;
    At<int32_t>(*p, *this) = value;
    return S_OK;
}

HResult CSfxRecord::GetInt64(int32_t dispid, int64_t* value)
{
    if (!value)
        return E_POINTER;
    const SfxProperty* p = FindProperty(dispid);
    if (const HResult hr = Check(p, false, {SfxFamily::Int64, SfxFamily::OrderNumber}); hr != S_OK)
        return hr;
    const int64_t stored = At<int64_t>(*p, *this);
    // Plain 64-bit values need no slot and can be read even when SlotID names none. Only order
    // numbers go on to the offset.
    if (p->family == SfxFamily::Int64) {
        *value = stored;
        return S_OK;
    }
    const IAutomationSlot* slot = Slot();
    if (!slot)
        return E_FAIL;
    int64_t shown = 0;
    // With an offset of 1000000 a stored 1500 is shown as 1001500. A stored number of 0 or less
    // means no order and reads 0 without the offset, and a sum beyond 64 bits is held at the
    // largest value instead of wrapping.
    if (stored > 0 && __builtin_add_overflow(stored, slot->OrdersOffset(), &shown))
        shown = std::numeric_limits<int64_t>::max();
    *value = stored > 0 ? shown : 0;
    return S_OK;
}

HResult CSfxRecord::PutInt64(int32_t dispid, int64_t value)
{
    const SfxProperty* p = FindProperty(dispid);
    if (const HResult hr = Check(p, true, {SfxFamily::Int64, SfxFamily::OrderNumber}); hr != S_OK)
        return hr;
    if (p->family == SfxFamily::Int64) {
        At<int64_t>(*p, *this) = value;
        return S_OK;
    }
    const IAutomationSlot* slot = Slot();
    if (!slot)
        return E_FAIL;
    int64_t stored = 0;
    // The reverse of GetInt64: with an offset of 1000000, 1001500 is stored as 1500. A value of 0
    // or less stores 0, so clearing the number does not pick up the negated offset.
    if (value > 0 && __builtin_sub_overflow(value, slot->OrdersOffset(), &stored))
        stored = std::numeric_limits<int64_t>::min();
    At<int64_t>(*p, *this) = value > 0 ? stored : 0;
    return S_OK;
}

HResult CSfxRecord::GetFlag(int32_t dispid, int16_t* value)
{
    if (!value)
        return E_POINTER;
    const SfxProperty* p = FindProperty(dispid);
    if (const HResult hr = Check(p, false, {SfxFamily::Flag}); hr != S_OK)
        return hr;
    *value = int16_t(At<int32_t>(*p, *this) & 0xFFFF);
    return S_OK;
}

HResult CSfxRecord::PutFlag(int32_t dispid, int32_t value)
{
    const SfxProperty* p = FindProperty(dispid);
    if (const HResult hr = Check(p, true, {SfxFamily::Flag}); hr != S_OK)
        return hr;
    // Reduced to 1 or 0 before storing, so a value such as 65536, whose low 16 bits are zero,
    // still reads back as set.
    At<int32_t>(*p, *this) = value != 0 ? 1 : 0;
    return S_OK;
}

HResult CSfxRecord::GetDouble(int32_t dispid, double* value)
{
    if (!value)
        return E_POINTER;
    const SfxProperty* p = FindProperty(dispid);
    if (const HResult hr = Check(p, false,
                                 {SfxFamily::Hundredths, SfxFamily::Thousandths, SfxFamily::Unscaled,
                                  SfxFamily::RecordDouble, SfxFamily::DerivedDouble});
        hr != S_OK)
        return hr;
    // F64 members already hold what the client sees. Integer members are divided by the family's
    // scale: a stored 1234 reads 12.34 as Hundredths, 1.234 as Thousandths and 1234 as Unscaled.
    if (p->type == MemberType::F64)
        *value = At<double>(*p, *this);
    else
        *value = double(ReadInteger(*p, *this)) / ScaleOf(p->family);
    return S_OK;
}

HResult CSfxRecord::PutDouble(int32_t dispid, double value)
{
    const SfxProperty* p = FindProperty(dispid);
    if (const HResult hr = Check(p, true,
                                 {SfxFamily::Hundredths, SfxFamily::Thousandths, SfxFamily::Unscaled,
                                  SfxFamily::RecordDouble, SfxFamily::DerivedDouble});
        hr != S_OK)
        return hr;
    // Mirrors GetDouble: 12.34 put to a Hundredths integer is stored as 1234, while an F64 member
    // takes the value without rounding.
    if (p->type == MemberType::F64)
        At<double>(*p, *this) = value;
    else
        StoreScaled(*p, *this, value, ScaleOf(p->family));
    return S_OK;
}

HResult CSfxRecord::GetDate(int32_t dispid, Variant* value)
{
    if (!value)
        return E_POINTER;
    const SfxProperty* p = FindProperty(dispid);
    if (const HResult hr = Check(p, false, {SfxFamily::Date}); hr != S_OK)
        return hr;
    *value = TimeToVariantDate(At<int64_t>(*p, *this));
    return S_OK;
}

HResult CSfxRecord::PutDate(int32_t dispid, const Variant& value)
{
    const SfxProperty* p = FindProperty(dispid);
    if (const HResult hr = Check(p, true, {SfxFamily::Date}); hr != S_OK)
        return hr;
    // A value that names no date leaves the date as it was.
    const std::optional<TimeValue> time = VariantToTime(value);
    if (!time)
        return E_INVALIDARG;
    At<int64_t>(*p, *this) = *time;
    return S_OK;
}

HResult CSfxRecord::GetProperty(QStringView name, Variant* value)
{
    if (!value)
        return E_POINTER;
    const SfxProperty* p = FindProperty(name);
    if (!p)
        return DISP_E_MEMBERNOTFOUND;
    return GetProperty(*p, value);
}

HResult CSfxRecord::PutProperty(QStringView name, const Variant& value)
{
    const SfxProperty* p = FindProperty(name);
    if (!p)
        return DISP_E_MEMBERNOTFOUND;
    return PutProperty(*p, value);
}

// The typed getters look the property up again by its dispatch id, so the descriptor must come
// from this object's own table. One from another class would resolve to whatever this class keeps
// under that id. In the branches that use a local value the variant is written only on S_OK, so a
// refusal leaves it untouched.
HResult CSfxRecord::GetProperty(const SfxProperty& p, Variant* value)
{
    if (!value)
        return E_POINTER;
    if (p.family == SfxFamily::Custom)
        return GetCustom(p, value);
    HResult hr = S_OK;
    if (IsText(p.family)) {
        QString text;
        hr = GetText(p.dispid, &text);
        if (hr == S_OK)
            *value = Variant::Text(text);
    } else if (IsDouble(p.family)) {
        double d = 0;
        hr = GetDouble(p.dispid, &d);
        if (hr == S_OK)
            *value = Variant::R8(d);
    } else if (p.family == SfxFamily::Int32) {
        int32_t v = 0;
        hr = GetLong(p.dispid, &v);
        if (hr == S_OK)
            *value = Variant::I4(v);
    } else if (p.family == SfxFamily::Int64 || p.family == SfxFamily::OrderNumber) {
        int64_t v = 0;
        hr = GetInt64(p.dispid, &v);
        if (hr == S_OK)
            *value = Variant::I8(v);
    } else if (p.family == SfxFamily::Flag) {
        int16_t v = 0;
        hr = GetFlag(p.dispid, &v);
        if (hr == S_OK)
            *value = Variant::Bool(v != 0);
    } else {
        // GetDate fills the variant itself, since its result may be Empty instead of a date. A
        // family that no branch above handles also lands here and is refused by its check.
        hr = GetDate(p.dispid, value);
    }
    return hr;
}

HResult CSfxRecord::PutProperty(const SfxProperty& p, const Variant& value)
{
    // Has to be tested here as well as in Check, because Custom properties go to PutCustom without
    // passing Check.
    if (p.readOnly)
        return DISP_E_MEMBERNOTFOUND;
    if (p.family == SfxFamily::Custom)
        return PutCustom(p, value);
    if (IsText(p.family)) {
        const QString* text = value.If<QString>();
        return text ? PutText(p.dispid, *text) : DISP_E_TYPEMISMATCH;
    }
    // Dates leave before the number tests because PutDate takes the variant whole and lets
    // VariantToTime judge its kind.
    if (p.family == SfxFamily::Date)
        return PutDate(p.dispid, value);
    if (IsDouble(p.family)) {
        int64_t n = 0;
        // An R8 is taken as it is; integer kinds and bools are widened, so an integer 5 is put as
        // 5.0. A text is not parsed and counts as a type mismatch.
        if (const double* d = value.If<double>())
            return PutDouble(p.dispid, *d);
        return IntegerOf(value, n) ? PutDouble(p.dispid, double(n)) : DISP_E_TYPEMISMATCH;
    }
    int64_t n = 0;
    if (!IntegerOf(value, n))
        return DISP_E_TYPEMISMATCH;
    switch (p.family) {
    case SfxFamily::Int32:
        // The range is tested before narrowing: 3000000000 answers DISP_E_OVERFLOW instead of
        // being stored as a negative number.
        if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
            return DISP_E_OVERFLOW;
        return PutLong(p.dispid, int32_t(n));
    case SfxFamily::Flag:
        // Compared with zero while still 64 bits wide. Narrowed first, 4294967296 would become 0
        // and clear the flag.
        return PutFlag(p.dispid, n != 0 ? 1 : 0);
    // Int64 and OrderNumber arrive here. For any other family PutInt64 answers a type mismatch.
    default:
        return PutInt64(p.dispid, n);
    }
}

HResult CSfxRecord::GetCustom(const SfxProperty&, Variant*)
{
    return DISP_E_MEMBERNOTFOUND;
}

HResult CSfxRecord::PutCustom(const SfxProperty&, const Variant&)
{
    return DISP_E_MEMBERNOTFOUND;
}

IAutomationSlot* CSfxRecord::Slot() const
{
    // Resolved afresh on each call and never kept, so a changed SlotID takes effect at the next
    // call. No host and an unknown index look the same to callers: null.
    IAutomationHost* host = GetAutomationHost();
    return host ? host->GetSlot(m_nSlotID) : nullptr;
}

// The body stands in this source file, so other source files cannot instantiate it from the header
// alone; LoadRecord plays the same part for messages and news.
template <class Find>
HResult CSfxRecord::LoadFrame(int32_t* pRetCode, Find find)
{
    if (!pRetCode)
        return E_POINTER;
    IAutomationSlot* slot = Slot();
    if (!slot) {
        SetSfeResult(SFE_WRONGSLOTID, pRetCode, nullptr);
        return S_FALSE;
    }
    // S_FALSE is a success code, so a test for failure alone does not notice a missing row. The
    // client has to read pRetCode, or compare with S_OK.
    if (!find(*slot)) {
        SetSfeResult(SFE_OBJECTNOTFOUND, pRetCode, nullptr);
        return S_FALSE;
    }
    SetSfeResult(SFE_OK, pRetCode, nullptr);
    return S_OK;
}

int SfxMemberCount(std::span<const SfxProperty> properties, int methods)
{
    int count = methods;
    // Seven properties, two of them read-only, with three methods give 3 + 5 * 2 + 2 = 15.
    for (const SfxProperty& p : properties)
        count += p.readOnly ? 1 : 2;
    return count;
}

// ---- Lookups in a slot's replicas ------------------------------------------------------

namespace {

// The first visible BOARDS row whose board id is exactly `boardId`.
const CLBoard* FindBoard(IAutomationSlot& slot, const QString& boardId)
{
    const CTableList* boards = slot.GetTableById(TableCode::BOARDS, QString());
    if (!boards)
        return nullptr;
    for (const CItem* item : *boards) {
        // The list hands out base items, so the row type is checked at run time and an item of
        // another type is skipped. Rows that are not visible are passed over too, even when their
        // id matches.
        const auto* board = dynamic_cast<const CLBoard*>(item);
        if (board && board->IsVisible() && board->BOARDID == boardId)
            return board;
    }
    return nullptr;
}

const CLIndex* FindIndex(IAutomationSlot& slot, const QString& board, const QString& code)
{
    const CTableList* indexes = slot.GetTableById(TableCode::INDEXES, QString());
    if (!indexes)
        return nullptr;
    for (const CItem* item : *indexes) {
        const auto* index = dynamic_cast<const CLIndex*>(item);
        // Board and code must both match, and case is ignored for both, unlike the exact
        // comparison in FindBoard.
        if (index && index->IsVisible() && index->INDEXBOARD.compare(board, Qt::CaseInsensitive) == 0
            && index->INDEXCODE.compare(code, Qt::CaseInsensitive) == 0)
            return index;
    }
    return nullptr;
}

} // namespace

// ---- Board -------------------------------------------------------------------------------

HResult CSfxBoard::Load(int32_t* pRetCode)
{
    return LoadFrame(pRetCode, [this](IAutomationSlot& slot) {
        // BOARDID is read as the key before the assignment replaces the whole record, the key
        // included.
        const CLBoard* row = FindBoard(slot, m_record.BOARDID);
        if (row)
            m_record = *row;
        return row != nullptr;
    });
}

HResult CSfxBoard::Add(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

HResult CSfxBoard::Change(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

HResult CSfxBoard::Delete(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

// ---- Index -------------------------------------------------------------------------------

HResult CSfxIndex::Load(int32_t* pRetCode)
{
    return LoadFrame(pRetCode, [this](IAutomationSlot& slot) {
        const CLIndex* row = FindIndex(slot, m_record.INDEXBOARD, m_record.INDEXCODE);
        // The record is a CXIndex and the row a CLIndex, so the copy goes through the record's own
        // CopyFromRow instead of an assignment.
        if (row)
            m_record.CopyFromRow(*row);
        return row != nullptr;
    });
}

// ---- Firm --------------------------------------------------------------------------------

HResult CSfxFirm::Load(int32_t*)
{
    // The code pointer is not written, so the client learns of the refusal from the HResult alone.
    return E_NOTIMPL;
}

HResult CSfxFirm::Add(int32_t* pFirmID, QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pFirmID, pResultMsg, pRetCode);
}

HResult CSfxFirm::Change(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

HResult CSfxFirm::Delete(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

void CSfxFirm::CopyFromRow(const CAFirm& row)
{
    // Copied on its own because the next statement assigns just the CLFirm part of the row.
    m_record.FIRMID = row.FIRMID;
    static_cast<CLFirm&>(m_record) = row;
}

// ---- Client -------------------------------------------------------------------------------

HResult CSfxClient::Load(int32_t*)
{
    return E_NOTIMPL;
}

HResult CSfxClient::Add(int32_t* pClientID, QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pClientID, pResultMsg, pRetCode);
}

HResult CSfxClient::Change(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

HResult CSfxClient::Delete(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

HResult CSfxClient::GetFirm(Variant*)
{
    // The variant stays untouched, and GetPositions answers in the same way.
    return E_NOTIMPL;
}

HResult CSfxClient::GetPositions(const QString&, const QString&, Variant*)
{
    return E_NOTIMPL;
}

HResult CSfxClient::ChangeLimits(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

void CSfxClient::CopyFromRow(const CAClient& row)
{
    // Assigns only the CAClient part; what CAdmClient adds to it keeps its values.
    static_cast<CAClient&>(m_record) = row;
    // No row field supplies the increment, so one put for the previous client must be cleared or
    // it would appear to belong to this one.
    m_nIncrement = 0;
}

// ---- Positions ----------------------------------------------------------------------------

HResult CSfxPositions::Load(int32_t*)
{
    return E_NOTIMPL;
}

HResult CSfxPositions::Add(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

HResult CSfxPositions::Change(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

HResult CSfxPositions::Delete(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

void CSfxPositions::CopyFromRow(const CLHolding& row)
{
    // As with clients, only the row's own part of the record is replaced, and the increment is
    // cleared so that it does not carry over to another holding.
    static_cast<CLHolding&>(m_record) = row;
    m_nIncrement = 0;
}

// ---- Security -----------------------------------------------------------------------------

HResult CSfxSecurity::Load(int32_t* pRetCode)
{
    return LoadFrame(pRetCode, [this](IAutomationSlot& slot) {
        const CLSecurity* row = slot.FindSecurity(m_record.SECBOARD, m_record.SECCODE);
        // Leaves before anything is copied, so an unknown security keeps the object's earlier
        // values.
        if (!row)
            return false;
        const CTableList* replica = slot.GetTableById(TableCode::SECURITIES, QString());
        // The table of the replica goes along with the row. It is null when no SECURITIES replica
        // is found, so CXSecurity::CopyFromRow has to expect that.
        m_record.CopyFromRow(*row, replica ? replica->m_pTable : nullptr);
        return true;
    });
}

HResult CSfxSecurity::GetBoard(Variant* pvarBoard)
{
    if (!pvarBoard)
        return E_POINTER;
    IAutomationSlot* slot = Slot();
    if (!slot)
        return S_FALSE;
    // Searched with the object's own SecBoard, which must match a board id exactly, blanks and
    // case included.
    const CLBoard* row = FindBoard(*slot, m_record.SECBOARD);
    if (!row)
        return S_FALSE;
    ObjectRef<CSfxBoard> board;
    const HResult hr = CreateObject(board);
    if (Failed(hr))
        return hr;
    // The new board gets the same slot, so a later Load on it searches the same replicas. Its
    // record is filled directly from the row found, without a Load, and the variant then takes
    // over the reference.
    board->m_nSlotID = m_nSlotID;
    board->m_record = *row;
    *pvarBoard = Variant::Object(std::move(board));
    return S_OK;
}

HResult CSfxSecurity::Add(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

HResult CSfxSecurity::Change(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

HResult CSfxSecurity::Delete(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

HResult CSfxSecurity::Update(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

// ---- Trade --------------------------------------------------------------------------------

void CSfxTrade::CopyFromRow(const CLBaseTrade& row, double scale)
{
    // A CLTrade row is copied whole. For any other kind only the common base part is assigned, and
    // the CLTrade fields beyond it keep what the object held, which in a new object is the empty
    // values.
    if (const auto* own = dynamic_cast<const CLTrade*>(&row))
        m_record = *own;
    else
        static_cast<CLBaseTrade&>(m_record) = row;
    // With a scale of 10000 a stored price of 1012500 becomes 101.25. The scale is a plain divisor
    // and must not be zero.
    m_dPrice = row.PRICE / scale;
    m_dValue = row.VALUE / scale;
    // Asked of the row through its base class and not read from m_record, so the same lines serve
    // both kinds of trade row.
    m_dAccruedInt = row.ACCRUEDINT() / scale;
    m_dRepoRate = row.REPORATE() / scale;
    m_dRepoValue = row.REPOVALUE() / scale;
    m_dRepo2Value = row.REPO2VALUE() / scale;
    m_dStartDiscount = row.STARTDISCOUNT() / scale;
}
