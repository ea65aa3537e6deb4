#pragma once
// Parse rules that only the trading, message and service rows use, as custom
// decoder entries. Each reads exactly the field's width and never further.
#include "tables/DecodeRules.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace field_rules {

// The value as text: the bytes up to the first zero byte within the width,
// through the program's code page table.
QString InputText(const FieldInput& in);

using field_values::LoadLittleEndian;

// The integer part of a double, saturated to the 64-bit range (NaN gives 0).
inline int64_t TruncateToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

template <auto M>
auto& MemberRef(CItem& row)
{
    return decode_detail::MemberTraits<M>::Ref(row);
}

template <class T>
bool Store(T& member, const T& value)
{
    const bool changed = !(member == value);
    member = value;
    return changed;
}
inline bool Store(SharedText& member, const QString& value)
{
    const bool changed = !(member.Text() == value);
    member = value;
    return changed;
}

// One unsigned byte into a 64-bit member.
template <auto M>
bool UnsignedByteWide(CItem& row, const FieldInput& in)
{
    return Store<int64_t>(MemberRef<M>(row), in.width > 0 ? int64_t(uint8_t(in.value[0])) : 0);
}

// An unsigned 16-bit binary value into a 64-bit member.
template <auto M>
bool UnsignedInt16Wide(CItem& row, const FieldInput& in)
{
    return Store<int64_t>(MemberRef<M>(row), int64_t(LoadLittleEndian<uint16_t>(in.value, in.width)));
}

// Quantities: 64-bit when the field is 8 bytes or wider, otherwise the 32-bit
// value sign-extended.
template <auto M>
bool QuantityByWidth(CItem& row, const FieldInput& in)
{
    const int64_t v = in.width >= 8 ? LoadLittleEndian<int64_t>(in.value, 8)
                                    : int64_t(LoadLittleEndian<int32_t>(in.value, in.width));
    return Store<int64_t>(MemberRef<M>(row), v);
}

// Decimal text: up to 9 digits read as a 32-bit integer, wider fields as a
// 64-bit one (kept in the 32-bit member as the replica always has).
int32_t DecimalText32(const char* value, int width);

// A leading blank means "no value" (-2147483648); otherwise decimal text.
template <auto M>
bool BlankOrDecimalText(CItem& row, const FieldInput& in)
{
    const int32_t v = in.width > 0 && in.value[0] == ' ' ? INT32_MIN : DecimalText32(in.value, in.width);
    return Store<int32_t>(MemberRef<M>(row), v);
}

// Broker reference (text mode): the trimmed text; the client code is emptied
// (a reference never carries it), and an empty reference or one that begins
// with "#" is replaced by the client code.
QString SplitBrokerRef(const QString& text, QString& clientCode);
bool FallBackToClientCode(QString& brokerRef, const QString& clientCode);

template <class Row>
bool BrokerRefText(CItem& row, const FieldInput& in)
{
    Row& r = static_cast<Row&>(row);
    const QString before = r.BROKERREF;
    QString clientCode = r.CLIENTCODE;
    r.BROKERREF = SplitBrokerRef(InputText(in), clientCode);
    r.CLIENTCODE = clientCode;
    FallBackToClientCode(r.BROKERREF, r.CLIENTCODE);
    return r.BROKERREF != before;
}

// Client code (text mode): a non-empty trimmed value replaces the client
// code; then the broker reference falls back to it as above.
template <class Row>
bool ClientCodeText(CItem& row, const FieldInput& in)
{
    Row& r = static_cast<Row&>(row);
    const QString code = InputText(in).trimmed();
    bool changed = false;
    if (!code.isEmpty() && code != r.CLIENTCODE) {
        r.CLIENTCODE = code;
        changed = true;
    }
    const QString before = r.BROKERREF;
    r.BROKERREF = r.BROKERREF.trimmed();
    FallBackToClientCode(r.BROKERREF, r.CLIENTCODE);
    return changed || r.BROKERREF != before;
}

// Time of day as text: "000000" and six blanks are no time, anything else is
// today at that HHMMSS (an impossible one is no time, logged).
int64_t TimeOfDayText(const QString& text, int fieldCode);

} // namespace field_rules

