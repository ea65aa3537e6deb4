// Broker connections and depository accounts: the field tables and the change
// map that connection rows keep.
#include "support/BrokerIface.h"
#include "support/RowTesting.h"
#include "support/Conformance.h"

#include "tables/RowFactory.h"
#include "tables/TableList.h"
#include "tables/rows/Depository.h"

#include <gtest/gtest.h>

#include <memory>

using namespace conformance;

namespace {

// Checks connection and depository account rows from decoding to copying. The two field lists feed
// CheckConformance, and the same test then asks CTableList to create each class from its table
// code. The counter test sends values to one connection row through rowtest::Apply and watches the
// list's row and field counters beside the row's own change map. Its steps build on each other,
// because the counters are never set back between them.
std::vector<ExpectedField> ConnectionFields()
{
    return {
        Expect<R::Int32, &CAConnection::CONNECTIONID>(1025, S::Row),
        Expect<R::Int32, &CAConnection::CLIENTID>(1001, S::Row),
        Expect<R::Int32, &CAConnection::PORT>(1027, S::Row),
        Expect<R::Int32, &CAConnection::STATE>(1026, S::Field),
        Expect<R::Int32, &CAConnection::TOTALIN>(1030, S::Field),
        Expect<R::Int32, &CAConnection::TOTALOUT>(1031, S::Field),
        Expect<R::Int32, &CAConnection::REALIN>(1521, S::Field),
        Expect<R::Int32, &CAConnection::REALOUT>(1522, S::Field),
        Expect<R::Int32, &CAConnection::REQUESTS>(1029, S::Field),
        Expect<R::Text, &CAConnection::IPADDRESS>(1004, S::Row),
        Expect<R::Text, &CAConnection::LOGIN>(1002, S::Row),
        Expect<R::Text, &CAConnection::TERMINAL>(1032, S::Row),
        Expect<R::Text, &CAConnection::CALLER>(1028, S::Field),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

// The account's own members are all row-scoped, so a change to one of them moves the row counter
// and not the field counter.
std::vector<ExpectedField> DepoAccountFields()
{
    return {
        Expect<R::Int32, &CLDepoAccount::CLIENTID>(1001, S::Row),
        Expect<R::Text, &CLDepoAccount::DEPOID>(1631, S::Row),
        Expect<R::Text, &CLDepoAccount::TRDACCID>(66, S::Row),
        ExpectRowState(),
        ExpectRevId(),
        ExpectRevId2(),
    };
}

} // namespace

TEST(DepositoryRows, DecodeAsTheirFieldTablesSayInEitherMode)
{
    for (bool textMode : {false, true}) {
        // 101 and 113 are row kinds. They must not be mixed up with table codes: as a table code
        // 101 creates a CAClient, while connections come from 103 and accounts from 29.
        CheckConformance(101, textMode, ConnectionFields());
        CheckConformance(113, textMode, DepoAccountFields());
    }
    CTableList list;
    list.m_nTableCode = 103;
    std::unique_ptr<CItem> connection(list.CreateRow());
    ASSERT_NE(connection, nullptr);
    EXPECT_STREQ(connection->GetRuntimeClassName(), "CAConnection");
    list.m_nTableCode = 29;
    std::unique_ptr<CItem> account(list.CreateRow());
    ASSERT_NE(account, nullptr);
    EXPECT_STREQ(account->GetRuntimeClassName(), "CLDepoAccount");
}

TEST(DepositoryRows, ConnectionCountersEnterTheChangeMapOnceTheRowIsNotNew)
{
    CTableList list;
    list.m_nIfaceMode = 2;
    CAConnection row;
    // While the row is new, a changed counter still moves the list's field number but leaves no
    // entry in the change map.
    row.m_bNew = 1;
    ASSERT_EQ(rowtest::Apply(list, row, 1030, rowtest::LE<int32_t>(100), 18), 1);
    EXPECT_EQ(list.m_nFieldSeq, 1);
    EXPECT_FALSE(row.m_changeMap.Contains(1030));

    row.m_bNew = 0;
    // 150 differs from the stored 100, so this is a second change. The map's first entry is
    // therefore 2, the list's number, and not 1.
    ASSERT_EQ(rowtest::Apply(list, row, 1030, rowtest::LE<int32_t>(150), 18), 1);
    EXPECT_EQ(row.TOTALIN, 150);
    EXPECT_EQ(list.m_nFieldSeq, 2);
    EXPECT_EQ(row.m_changeMap.Get(1030), 2);

    // A new port is a row-level change only.
    ASSERT_EQ(rowtest::Apply(list, row, 1027, rowtest::LE<int32_t>(8080), 18), 1);
    EXPECT_EQ(list.m_nRowSeq, 1);
    EXPECT_EQ(list.m_nFieldSeq, 2);
    EXPECT_FALSE(row.m_changeMap.Contains(1027));
}

// The change map is filled before cloning, so an empty one in the copy shows that it was left
// behind and not merely unused.
TEST(DepositoryRows, CopiesCarryTheMembersButNeverTheChangeMap)
{
    CAConnection connection;
    connection.LOGIN = QStringLiteral("alpha");
    connection.m_strConnectionText = QStringLiteral("x");
    connection.TOTALOUT = 9;
    connection.m_changeMap.Set(1031, 4);
    std::unique_ptr<CItem> clone(RowFactory::Clone(&connection));
    auto* copy = dynamic_cast<CAConnection*>(clone.get());
    // Clone returns a CItem, so the cast also confirms that the copy has the source's class before
    // its members are read.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->LOGIN, QStringLiteral("alpha"));
    EXPECT_EQ(copy->m_strConnectionText, QStringLiteral("x"));
    EXPECT_EQ(copy->TOTALOUT, 9);
    EXPECT_TRUE(copy->m_changeMap.IsEmpty());

    CLDepoAccount account;
    account.CLIENTID = 42;
    account.DEPOID = QStringLiteral("A1");
    account.m_strDepoText = QStringLiteral("y");
    CLDepoAccount accountCopy(account);
    // The kind must come through the copy constructor as well as the data members.
    EXPECT_EQ(accountCopy.m_nKind, 113);
    EXPECT_EQ(accountCopy.CLIENTID, 42);
    EXPECT_EQ(accountCopy.DEPOID, QStringLiteral("A1"));
    EXPECT_EQ(accountCopy.m_strDepoText, QStringLiteral("y"));
}
