#include "support/OrderFixture.h"

#include "core/Separators.h"
#include "tools/gateway/Catalog.h"
#include "tools/testkit/IfaceWriter.h"

#include <cstdlib>
#include <ctime>

namespace orderfixture {

namespace {

std::unique_ptr<CMicexIface> Load(gateway::Iface which)
{
    const QByteArray bytes = testkit::WriteIfaceDescription(gateway::DescribeIface(which));
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

} // namespace

const CMicexIface& ExchangeIface()
{
    // Built on the first call and kept until the process exits, so the pointers that
    // GatewaySession stores stay valid for every test.
    static const std::unique_ptr<CMicexIface> iface = Load(gateway::Iface::Exchange);
    return *iface;
}

const CMicexIface& BrokerIface()
{
    static const std::unique_ptr<CMicexIface> iface = Load(gateway::Iface::Broker);
    return *iface;
}

OrderSessionValues GatewaySession()
{
    OrderSessionValues s;
    s.exchange = &ExchangeIface();
    s.broker = &BrokerIface();
    s.defTrdAccId = QStringLiteral("L01-00000F00");
    s.marketMakerAllowed = true;
    return s;
}

// The text has no separators, so a field is found by adding up the sizes of the fields before it.
// With sizes 20, 12 and 12, the third field starts at 32 and needs a text of at least 44
// characters.
std::optional<QString> ParamField(const CMicexIface& iface, const QString& transaction, const QString& params,
                                  const QString& field)
{
    const CMicexMessage* message = iface.FindTransaction(transaction);
    if (!message)
        return std::nullopt;
    const CMicexFields& fields = message->GetInFields();
    qsizetype offset = 0;
    for (qsizetype i = 0; i < fields.GetCount(); ++i) {
        const CMicexField* f = fields.GetAt(i);
        if (f->m_strName == field) {
            if (offset + f->m_nSize > params.size())
                return std::nullopt;
            return params.mid(offset, f->m_nSize);
        }
        offset += f->m_nSize;
    }
    return std::nullopt;
}

CLSecurity MakeSecurity(const QString& board, const QString& code, int decimals)
{
    CLSecurity s;
    s.SECBOARD = board;
    s.SECCODE = code;
    s.SHORTNAME = code + QStringLiteral(" ao");
    s.DECIMALS = decimals;
    s.LOTSIZE = 1;
    s.LOTDIVIDER = 1;
    s.MINSTEP = 1;
    return s;
}

int64_t RecordingSender::ExecuteTransaction(const QString& name, const QString& params, QString& replyText,
                                            QString& numbers)
{
    sent.push_back({name, params});
    if (journal)
        journal->push_back("send " + name.toStdString());
    numbers.clear();
    // The transaction is already in the list here, so the script sees it as the last entry and the
    // first default result is 101, not 100.
    if (answer)
        return answer(sent.back(), replyText);
    replyText = QStringLiteral("Accepted");
    return 100 + int64_t(sent.size());
}

void RecordingSender::AddOwnOrder(const CLOrder& order, const QString& numbers)
{
    (void)numbers;
    ownOrders.push_back(order);
}

void RecordingPacer::Wait(int milliseconds)
{
    waits.push_back(milliseconds);
    if (journal)
        journal->push_back("wait " + std::to_string(milliseconds));
}

bool RecordingPacer::StopRequested()
{
    const int call = calls++;
    // The hook runs before the comparison, so it can set stopAtCall and stop the batch at this
    // same check. With stopAtCall 2, calls 0 and 1 answer false, and call 2 and later ones answer
    // true.
    if (onStopCheck)
        onStopCheck(call);
    return stopAtCall >= 0 && call >= stopAtCall;
}

PinnedEnvironment::PinnedEnvironment(const char* tz)
{
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. An
    // empty optional means TZ was unset, and the destructor then removes it again.
    if (const char* old = std::getenv("TZ"))
        m_oldTz = old;
    setenv("TZ", tz, 1);
    tzset();
    SetDecimalSeparator(QStringLiteral("."));
    SetThousandsSeparator(QStringLiteral(","));
    SetDigitGrouping(1);
}

PinnedEnvironment::~PinnedEnvironment()
{
    if (m_oldTz)
        setenv("TZ", m_oldTz->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace orderfixture
