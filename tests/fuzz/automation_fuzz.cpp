// Arguments of automation clients: the values a client puts into the record
// objects (by name and by dispatch id, of any kind), the dates it passes as
// dates or texts, and the flat arguments of the order methods with their
// prices scaled by a security's decimals. Local time is three hours east of
// UTC.
//
// Input: a byte choosing the record class, then operations until the input
// ends, each an operation byte, a property index and a value (a kind byte
// and its payload). Beyond the sanitizers: a put that succeeded reads back;
// a date read is empty or a date of the years 100 to 9999; a time read from
// a value converts to a date and back to the same time; an order's scaled
// price is the client's price rounded, or held at the 32-bit limits.
#include "support/FuzzInput.h"
#include "support/Scratch.h"

#include "automation/AutomationDate.h"
#include "automation/OrderEntry.h"
#include "automation/SfxObjects.h"
#include "automation/SfxProperties.h"
#include "platform/automation/ObjectFactory.h"
#include "platform/automation/OleDate.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"

#include <cmath>
#include <cstring>

namespace {

double DoubleOf(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

Variant ValueOf(fuzz::Input& in)
{
    switch (in.Choice(10)) {
    case 0: return Variant();
    case 1: return Variant::I2(int16_t(in.Word16()));
    case 2: return Variant::I4(int32_t(in.Word32()));
    case 3: return Variant::I8(int64_t(in.Word64()));
    case 4: return Variant::R8(DoubleOf(in.Word64()));
    case 5: return Variant::UI1(in.Byte());
    case 6: return Variant::Bool(in.Byte() & 1);
    case 7: return Variant::Date(DoubleOf(in.Word64()));
    // A small whole number of days: dates a client really sends.
    case 8: return Variant::Date(double(int32_t(in.Word32()) % 3000000) / 8.0);
    default: return Variant::Text(QString::fromUtf8(in.Chunk()));
    }
}

ObjectRef<CSfxRecord> NewRecord(int kind)
{
    const auto make = [](auto& ref) {
        FUZZ_CHECK(Succeeded(CreateObject(ref)));
        return ObjectRef<CSfxRecord>(ref.get());
    };
    switch (kind) {
    case 0: { ObjectRef<CSfxBoard> r; return make(r); }
    case 1: { ObjectRef<CSfxIndex> r; return make(r); }
    case 2: { ObjectRef<CSfxFirm> r; return make(r); }
    case 3: { ObjectRef<CSfxClient> r; return make(r); }
    case 4: { ObjectRef<CSfxPositions> r; return make(r); }
    case 5: { ObjectRef<CSfxSecurity> r; return make(r); }
    case 6: { ObjectRef<CSfxTrade> r; return make(r); }
    case 7: { ObjectRef<CSfxMessage> r; return make(r); }
    case 8: { ObjectRef<CSfxNews> r; return make(r); }
    default: { ObjectRef<CSfxOrder> r; return make(r); }
    }
}

void CheckRead(const Variant& value)
{
    if (const auto* date = value.If<Variant::DateValue>())
        FUZZ_CHECK(OleDateInRange(date->days));
}

void Times(const Variant& value)
{
    const std::optional<TimeValue> t = VariantToTime(value);
    if (!t)
        return;
    FUZZ_CHECK(*t >= 0);
    if (*t == 0)
        return;
    const Variant date = TimeToVariantDate(*t);
    if (!date.IsEmpty())
        FUZZ_CHECK(VariantToTime(date) == t);
}

void OrderArguments(fuzz::Input& in)
{
    CLSecurity security;
    security.DECIMALS = int32_t(int8_t(in.Byte()));
    const int32_t scale = SecurityScale(security);
    FUZZ_CHECK(scale >= 1 && scale <= 1000000000);
    ClientOrderArgs args;
    args.price = DoubleOf(in.Word64());
    args.alertPrice = double(int64_t(in.Word64())) / 1e6;
    args.amount = int64_t(in.Word64());
    args.secBoard = QString::fromUtf8(in.Chunk());
    args.endTime = ValueOf(in);
    CLOrder order;
    FillClientOrder(order, args, scale, true);
    FUZZ_CHECK(order.ENDTIME() >= 0);
    const double exact = args.price * double(scale);
    if (std::isfinite(exact) && std::fabs(exact) < 2e9)
        FUZZ_CHECK(std::fabs(double(order.PRICE) - exact) <= 0.5 + 1e-6 * std::fabs(exact));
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
    const ObjectRef<CSfxRecord> record = NewRecord(in.Choice(10));
    const std::span<const SfxProperty> properties = record->Properties();
    FUZZ_CHECK(!properties.empty());
    while (!in.Empty()) {
        const int op = in.Choice(5);
        const SfxProperty& property = properties[size_t(in.Byte()) % properties.size()];
        if (op == 4) {
            OrderArguments(in);
            continue;
        }
        const Variant value = ValueOf(in);
        Times(value);
        Variant read;
        switch (op) {
        case 0:
            if (Succeeded(record->PutProperty(property, value))) {
                FUZZ_CHECK(Succeeded(record->GetProperty(property, &read)) || property.readOnly);
                CheckRead(read);
            }
            break;
        case 1:
            if (Succeeded(record->GetProperty(QString::fromLatin1(property.name), &read)))
                CheckRead(read);
            break;
        case 2:
            (void)record->PutProperty(QString::fromUtf8(in.Chunk()), value);
            break;
        default:
            (void)record->PutDate(property.dispid, value);
            if (Succeeded(record->GetDate(property.dispid, &read)))
                CheckRead(read);
            break;
        }
    }
    return 0;
}
