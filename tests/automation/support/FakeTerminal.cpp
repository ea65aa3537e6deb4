/*
 * Stands in for the terminal in the automation tests: slots whose replicas the tests fill, and a
 * host that writes down requests as text and does not act on them. A test builds an exchange
 * description, adds slots to the host, adds replicas to a slot and loads rows. Descriptions and
 * rows are written as bytes and read back by the program's own loaders, so the tables behave as
 * they do with real data. Transactions are answered from scripted replies and recorded under
 * m_seamLock, which Script, Sent and SentOn take too.
 */
#include "support/FakeTerminal.h"

#include "core/TextHelpers.h"
#include "tables/rows/Order.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

namespace fake {

using testkit::F;

// The description is written to bytes and loaded from them, not set up by hand. lastType changes
// the LAST column of SECURITIES only: 0x21 makes it 8 bytes wide, any other type 4.
std::unique_ptr<CMicexIface> LoadExchangeIface(int32_t lastType)
{
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Exchange");
    d.tables = {
        testkit::TableDescription{QStringLiteral("SECURITIES"), {}, testkit::TableClearable,
            {F("MARKETID", 4, 0), F("BOARDID", 4, 0)},
            {F("SECBOARD", 4, 26, true), F("SECCODE", 12, 26, true), F("MARKETCODE", 4, 26), F("SHORTNAME", 10, 26),
             F("LAST", lastType == 0x21 ? 8 : 4, lastType), F("ROWSTATE", 1, 16), F("DECIMALS", 4, 18),
             F("BID", 4, 18), F("OPTPRICE", 4, 18), F("VALUE", 8, 21)}},
        testkit::TableDescription{QStringLiteral("ORDERBOOK"), {}, 0,
            {F("SECBOARD", 4, 0), F("SECCODE", 12, 0)},
            {F("BUYSELL", 1, 26), F("PRICE", 4, 18), F("QUANTITY", 8, 19)}},
        testkit::TableDescription{QStringLiteral("MARKETS"), {}, 0, {},
            {F("MARKETID", 4, 26, true), F("MARKETNAME", 30, 26)}},
        testkit::TableDescription{QStringLiteral("BOARDS"), {}, 0, {},
            {F("BOARDID", 4, 26, true), F("BOARDNAME", 30, 26), F("MARKETID", 4, 26), F("ROWSTATE", 1, 16)}},
        testkit::TableDescription{QStringLiteral("INDEXES"), {}, 0, {},
            {F("INDEXBOARD", 4, 26, true), F("INDEXCODE", 12, 26, true), F("NAME", 30, 26), F("CURRENTVALUE", 4, 18),
             F("LASTVALUE", 4, 18), F("DECIMALS", 4, 18), F("ROWSTATE", 1, 16)}},
    };
    const QByteArray bytes = testkit::WriteIfaceDescription(d);
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

// The description must contain SECURITIES, since the table found is used without a check.
Slot::Slot(int number, const CMicexIface& iface) : m_number(number), m_iface(iface)
{
    m_securities.m_pIface = &m_iface;
    m_securities.m_pTable = m_iface.FindTable(QStringLiteral("SECURITIES"));
    m_securities.m_nTableCode = m_securities.m_pTable->m_nTableCode;
    m_securities.m_bClearAllowed = 1;
    m_securities.m_nIfaceMode = 2;
}

// SECURITIES is found by its code alone. For other codes the replica added first wins and params
// is ignored, except for code 7, where the texts must match apart from case and outer blanks.
// Gives null when nothing fits.
CTableList* Slot::GetTableById(int32_t tableCode, const QString& params)
{
    if (tableCode == m_securities.m_nTableCode)
        return &m_securities;
    for (const auto& r : m_replicas) {
        if (r->m_nTableCode != tableCode)
            continue;
        // Order books are told apart by their security's parameter text.
        if (tableCode != 7 || CompareTrimmedNoCase(r->m_strParams, params) == 0)
            return r.get();
    }
    return nullptr;
}

// A row that exists but is not visible is reported as not found, just like an unknown code.
const CLSecurity* Slot::FindSecurity(const QString& board, const QString& code)
{
    const CLSecurity* row = m_securities.FindSecurity(board, code);
    return row && row->IsVisible() ? row : nullptr;
}

// The text and the calling thread are stored under one lock, so entry n of Sent and entry n of
// SentOn belong to the same call. Scripted replies are used up first, oldest first; after that
// every call gets the standing reply. With two scripted, the third call gets reply.
int64_t Slot::ExecuteTransaction(const QString& name, const QString& params, QString& resultText, QString& numbers)
{
    std::lock_guard lock(m_seamLock);
    m_sent.append(name + u'|' + params);
    m_sentOn.push_back(QThread::currentThread());
    ScriptedReply answer = reply;
    if (!m_script.empty()) {
        answer = m_script.front();
        m_script.pop_front();
    }
    resultText = answer.text;
    numbers = answer.numbers;
    return answer.result;
}

int Slot::AddOwnOrder(const CLOrder& order, const QString& numbers)
{
    ownOrders.append(QStringLiteral("add %1 %2 |%3|").arg(order.OrderClass.Text()).arg(order.ORDERNO).arg(numbers));
    return 1;
}

int Slot::RemoveOwnOrder(const CLOrder& order)
{
    ownOrders.append(QStringLiteral("remove %1 %2").arg(order.OrderClass.Text()).arg(order.ORDERNO));
    return 1;
}

void Slot::Script(const ScriptedReply& next)
{
    std::lock_guard lock(m_seamLock);
    m_script.push_back(next);
}

// Returns a copy made under the lock, so a test can look at it while another thread is still
// sending.
QStringList Slot::Sent() const
{
    std::lock_guard lock(m_seamLock);
    return m_sent;
}

std::vector<const QThread*> Slot::SentOn() const
{
    std::lock_guard lock(m_seamLock);
    return m_sentOn;
}

// The reference stays valid when more replicas are added, because the list holds pointers and the
// replicas themselves do not move. An unknown table name fails the test but still gives a replica,
// with code 0.
Replica& Slot::AddReplica(const char* tableName, const QString& params)
{
    auto r = std::make_unique<Replica>();
    r->m_pIface = &m_iface;
    r->m_pTable = m_iface.FindTable(QString::fromLatin1(tableName));
    EXPECT_NE(r->m_pTable, nullptr) << tableName;
    r->m_nTableCode = r->m_pTable ? r->m_pTable->m_nTableCode : 0;
    r->m_strTableName = QString::fromLatin1(tableName);
    r->m_strParams = params;
    r->m_nIfaceMode = 2;
    m_replicas.push_back(std::move(r));
    return *m_replicas.back();
}

// Sets the code and nothing else, enough for GetTableById. LoadRows needs the table description as
// well, so it is not for a replica made here.
Replica& Slot::AddBareReplica(int32_t tableCode)
{
    auto r = std::make_unique<Replica>();
    r->m_nTableCode = tableCode;
    m_replicas.push_back(std::move(r));
    return *m_replicas.back();
}

void Slot::LoadSecurities(const std::vector<SecurityRow>& rows)
{
    testkit::BlockWriter writer(*m_securities.m_pTable, false);
    for (const SecurityRow& r : rows) {
        writer.FullRow({{QStringLiteral("SECBOARD"), r.board}, {QStringLiteral("SECCODE"), r.code},
                        {QStringLiteral("MARKETCODE"), r.market}, {QStringLiteral("ROWSTATE"), r.state}});
    }
    const QByteArray block = writer.Block(true);
    const char* cursor = block.constData();
    ASSERT_EQ(m_securities.ParseData(cursor, block.constData() + block.size(), 0), 1) << m_securities.m_strError.toStdString();
    // Mapping is a separate step that needs the parsed rows, so it comes after ParseData.
    // LoadSecurityValues does the same after LoadRows.
    for (CItem* row : m_securities)
        m_securities.MapRow(static_cast<CLSecurity*>(row));
    ASSERT_EQ(m_securities.GetCount(), qsizetype(rows.size()));
}

void Slot::LoadSecurityValues(const std::vector<testkit::RowValues>& rows)
{
    LoadRows(m_securities, rows);
    for (CItem* row : m_securities)
        m_securities.MapRow(static_cast<CLSecurity*>(row));
}

// A fatal assertion leaves only this function, not the test that called it. The row count is
// checked as well, so rows that were dropped or merged do not pass unnoticed.
void LoadRows(CTableList& replica, const std::vector<testkit::RowValues>& rows)
{
    testkit::BlockWriter writer(*replica.m_pTable, false);
    for (const testkit::RowValues& r : rows)
        writer.FullRow(r);
    const QByteArray block = writer.Block(true);
    const char* cursor = block.constData();
    ASSERT_EQ(replica.ParseData(cursor, block.constData() + block.size(), 0), 1) << replica.m_strError.toStdString();
    ASSERT_EQ(replica.GetCount(), qsizetype(rows.size()));
}

// Takes itself out only if it is still the registered host, so a host registered later stays in
// place.
Host::~Host()
{
    if (GetAutomationHost() == this)
        SetAutomationHost(nullptr);
}

IAutomationSlot* Host::GetSlot(int index)
{
    // The index must be below the limit and below the number of slots added: with a limit of 4 and
    // two slots, index 2 gives null. The test for a negative index comes before the cast to
    // size_t.
    if (index < 0 || index >= m_max || size_t(index) >= m_slots.size())
        return nullptr;
    return m_slots[size_t(index)].get();
}

Slot& Host::AddSlot(const CMicexIface& iface)
{
    // The number is taken before the slot is added, so the first is 0 and each slot's number
    // equals its index in GetSlot.
    m_slots.push_back(std::make_unique<Slot>(int(m_slots.size()), iface));
    return *m_slots.back();
}

void Host::PostActivateTable(int32_t tableCode, int slotIndex)
{
    calls.append(QStringLiteral("activate table %1 slot %2").arg(tableCode).arg(slotIndex));
}

void Host::ActivateOrderbook(const OrderbookActivation& r, int slotIndex)
{
    // The three texts go in with one call, so a %2 inside one of them is not replaced by the next.
    calls.append(QStringLiteral("orderbook %1|%2|%3|%4 slot %5")
                     .arg(r.params, r.board, r.secCode)
                     .arg(r.depth)
                     .arg(slotIndex));
}

void Host::PostComTableReady(int slotIndex, uint32_t replicaTableId)
{
    calls.append(QStringLiteral("ready slot %1 id %2").arg(slotIndex).arg(replicaTableId));
}

void Host::PostCloseSession(int slotIndex)
{
    calls.append(QStringLiteral("close session %1").arg(slotIndex));
}

void Host::UpdateSlotTitles(int slotIndex)
{
    calls.append(QStringLiteral("titles %1").arg(slotIndex));
}

void Host::RefillSlotCombo()
{
    calls.append(QStringLiteral("selector"));
}

void Host::PostCloseApp()
{
    calls.append(QStringLiteral("close app"));
}

void Host::PostQuitApp()
{
    calls.append(QStringLiteral("quit app"));
}

} // namespace fake
