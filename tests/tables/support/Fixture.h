#pragma once
// A small broker-server style interface description for the replica tests,
// loaded the way the session loads it.
#include "core/iface/MicexIface.h"
#include "tools/testkit/IfaceWriter.h"

#include <memory>

namespace fixture {

inline testkit::FieldDescription F(const char* name, int size, int type, bool key = false)
{
    testkit::FieldDescription f;
    f.name = QString::fromLatin1(name);
    f.size = size;
    f.type = type;
    f.attributes = key ? testkit::FieldKey : 0;
    return f;
}

// Tables: DEFAULT_BINDS (keyed by BROKERID, clearable), SVR_FIRMS (keyed by
// the numeric FIRMID), USERS (whole table, no keys), CLIENTCODES (keyed by
// CLIENTCODE, text types), ACCOUNT_BALANCE (no row class), FIRMS (not
// clearable, keyed by FIRMID), KEYTYPES (a key of every key type, no rows).
inline std::unique_ptr<CMicexIface> LoadIface()
{
    testkit::IfaceDescription d;
    d.name = QStringLiteral("CLI Structure");
    testkit::TableDescription binds{QStringLiteral("DEFAULT_BINDS"), {}, testkit::TableClearable, {},
        {F("BROKERID", 8, 26, true), F("ACCOUNT", 12, 26), F("STATUS", 1, 26), F("DESCRIPTION", 20, 26),
         F("REVID", 8, 19)}};
    testkit::TableDescription firms{QStringLiteral("SVR_FIRMS"), {}, testkit::TableClearable, {},
        {F("FIRMID", 4, 18, true), F("FIRMNAME", 16, 26), F("STATUS", 1, 26), F("EXCHANGE", 6, 26),
         F("ROWSTATE", 1, 16)}};
    testkit::TableDescription users{QStringLiteral("USERS"), {}, testkit::TableWhole, {},
        {F("USERID", 6, 26), F("USERNAME", 10, 26), F("FIRMID", 6, 26), F("STATUS", 1, 26)}};
    testkit::TableDescription codes{QStringLiteral("CLIENTCODES"), {}, 0, {},
        {F("CLIENTCODE", 6, 0, true), F("FIRMID", 6, 0), F("DETAILS", 10, 0), F("REVID", 8, 19)}};
    testkit::TableDescription balance{QStringLiteral("ACCOUNT_BALANCE"), {}, 0, {}, {F("X", 4, 18)}};
    testkit::TableDescription exchangeFirms{QStringLiteral("FIRMS"), {}, 0, {},
        {F("FIRMID", 6, 26, true), F("FIRMNAME", 12, 26)}};
    testkit::TableDescription keyTypes{QStringLiteral("KEYTYPES"), {}, 0, {},
        {F("B", 1, 16, true), F("W", 2, 27, true), F("U", 4, 18, true), F("L", 8, 19, true),
         F("Z", 6, 26, true), F("T", 4, 0, true), F("D", 8, 0x21, true), F("N", 4, 18)}};
    d.tables = {binds, firms, users, codes, balance, exchangeFirms, keyTypes};
    const QByteArray bytes = testkit::WriteIfaceDescription(d);
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

} // namespace fixture
