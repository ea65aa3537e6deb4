// An ORDERS row opened in the order and deal windows: the row's values as
// the slot's replica holds them, loaded into the window's entry under the
// session's time settings (the login's zero time, the time zone mode and
// offset), the window's clock, and built back into the order the window
// would send. The local gateway's descriptions; local time three hours east
// of UTC.
//
// Input: the session's settings (a mode byte, the clock difference as a
// 64-bit word or a zero time text, the offset hours, the window's clock),
// then the row: its end times, numbers and texts. Beyond the sanitizers: an
// end time switched on has a calendar date and time; an order whose end
// time lies well inside the calendar is built back with the same end time.
#include "support/FuzzInput.h"
#include "support/Scratch.h"

#include "core/CalendarTime.h"
#include "core/ProtocolValues.h"
#include "core/iface/MicexIface.h"
#include "orders/OrderLoad.h"
#include "orders/OrderParams.h"
#include "platform/Exceptions.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"
#include "tools/gateway/Catalog.h"
#include "tools/testkit/IfaceWriter.h"

#include <memory>

namespace {

std::unique_ptr<CMicexIface> Load(gateway::Iface which)
{
    const QByteArray bytes = testkit::WriteIfaceDescription(gateway::DescribeIface(which));
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

const CMicexIface& Exchange()
{
    static const std::unique_ptr<CMicexIface> iface = Load(gateway::Iface::Exchange);
    return *iface;
}

const CMicexIface& Broker()
{
    static const std::unique_ptr<CMicexIface> iface = Load(gateway::Iface::Broker);
    return *iface;
}

QString Text(fuzz::Input& in)
{
    return QString::fromUtf8(in.Chunk());
}

// The session's values: the clock difference as the order window takes it,
// from the login's zero time text or as any number.
OrderSessionValues Session(fuzz::Input& in)
{
    OrderSessionValues s;
    s.exchange = &Exchange();
    s.broker = &Broker();
    s.defTrdAccId = QStringLiteral("L01-00000F00");
    s.marketMakerAllowed = true;
    const uint8_t settings = in.Byte();
    s.time.mode = settings % 3;
    if (settings & 0x80) {
        try {
            s.time.clockDifference = 86400 - ParseIsoDateTime(Text(in));
        } catch (const CInvalidArgException&) {
            // The login keeps no zero time it cannot read.
        }
    } else {
        s.time.clockDifference = int64_t(in.Word64());
    }
    s.time.offsetHours = int32_t(in.Word32());
    return s;
}

CLOrder Row(fuzz::Input& in)
{
    CLOrder o;
    o.ORDERNO = int64_t(in.Word64());
    o.ORDERENDTIME = TimeValue(in.Word64());
    o.Terms().ENDTIME = TimeValue(in.Word64());
    o.PRICE = int32_t(in.Word32());
    o.QUANTITY = int64_t(in.Word64());
    o.BALANCE = int64_t(in.Word64());
    o.Terms().ALERTPRICE = int32_t(in.Word32());
    o.Terms().REPORATE = int32_t(in.Word32());
    o.Terms().REPOTERM = int32_t(in.Word32());
    o.Terms().STARTDISCOUNT = int32_t(in.Word32());
    o.Terms().REPOVALUE = int64_t(in.Word64());
    o.SECBOARD = Text(in);
    o.SECCODE = Text(in);
    o.BUYSELL = Text(in);
    o.MKTLIMIT = Text(in);
    o.IMMCANCEL = Text(in);
    o.ACCOUNT = Text(in);
    o.BROKERREF = Text(in);
    o.ISSUECODE = Text(in);
    o.Terms().STOPTYPE = Text(in);
    o.Terms().MARKETMAKER = Text(in);
    return o;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PinTimeZoneEastOfUtc();
    (void)Exchange();
    (void)Broker();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const OrderSessionValues session = Session(in);
    const TimeValue now = TimeValue(in.Word64());
    const uint8_t kind = in.Byte();
    const CLOrder row = Row(in);

    const bool stopMode = kind & 1;
    const LoadedOrder l = LoadOrderEntry(row, stopMode, kind & 2, session, now);
    if (l.entry.orderEndOn)
        FUZZ_CHECK(l.entry.orderEndDate.isValid() && l.entry.orderEndTime.isValid());
    if (l.entry.stopEndOn)
        FUZZ_CHECK(l.entry.stopEndDate.isValid() && l.entry.stopEndTime.isValid());

    // Built back as the window would send it: the end time it showed is the
    // end time it sends, when both clocks read it inside the calendar.
    CLSecurity security;
    security.SECBOARD = l.board;
    security.SECCODE = l.secCode;
    security.DECIMALS = 2;
    OrderEntry entry = l.entry;
    entry.security = &security;
    try {
        const OrderBuild b = BuildOrderParams(l.transaction, entry, session);
        const bool inside = row.ORDERENDTIME > kFirstCalendarTime + 2 * 86400
                            && row.ORDERENDTIME < kLastCalendarTime - 2 * 86400
                            && session.time.clockDifference > -86400 && session.time.clockDifference < 86400
                            && session.time.mode != 2;
        if (b.ok && b.recordFilled && !stopMode && l.entry.orderEndOn && inside)
            FUZZ_CHECK(b.order.ORDERENDTIME == row.ORDERENDTIME);
    } catch (const CInvalidArgException&) {
        // A picker date the calendar cannot place: the window refuses it.
    }

    const LoadedDeal deal = LoadDealEntry(row, kind & 4, session, &security);
    (void)deal;
    return 0;
}
