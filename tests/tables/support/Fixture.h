#pragma once
// Small interface descriptions for the replica tests, loaded the way the
// session loads them.
#include "core/iface/MicexIface.h"
#include "tables/TableList.h"

#include <gtest/gtest.h>

#include <memory>

namespace fixture {

// A broker server's client description. Tables: DEFAULT_BINDS (keyed by
// BROKERID, clearable), SVR_FIRMS (keyed by the numeric FIRMID), USERS (whole
// table, no keys), CLIENTCODES (keyed by CLIENTCODE, text types),
// ACCOUNT_BALANCE (no row class), FIRMS (not clearable, keyed by FIRMID),
// KEYTYPES (a key of every key type, no rows).
std::unique_ptr<CMicexIface> LoadIface();

// An exchange description with SECURITIES (clearable) and CROSSRATES, keyed by
// board and code, binary types.
std::unique_ptr<CMicexIface> LoadSecuritiesIface();

// An exchange description of text-mode dates and times the engine's own rules
// read: SEC_SETTLECODE (its dates) and NEWS (its time).
std::unique_ptr<CMicexIface> LoadTextTimesIface();

// Tests on the client description: replicas bound to its tables.
class ClientIfaceTest : public testing::Test {
protected:
    void SetUp() override { iface = LoadIface(); }
    // Binds `list` as the session does (mode 2: binary values, 0: text).
    void Bind(CTableList& list, const char* table, int mode = 2);
    const CMicexMessage& Table(const char* name) const;

    std::unique_ptr<CMicexIface> iface;
};

} // namespace fixture
