/*
 * Turns a loaded exchange description into a set of table replicas and then acts as their session.
 * The constructor binds and wires the replicas; afterwards their calls come back through the
 * session overrides, where lookups go to the securities and boards replicas noted during
 * construction and row notices pass to the replicas other than the sender. BinaryIface supplies a
 * ready description, which must outlive the set built on it.
 */
#pragma once
// A slot's replicas as the session keeps them, for the fuzz targets and their
// seed maker: one table model replica per table of a description, the
// securities replica with its lookup maps, the own trades linked to all
// trades, and a session that answers lookups from the replicas and has every
// replica drop and renew its links when reference rows go or come.
#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "tablemodel/SecuritiesList.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Security.h"
#include "tests/support/StandInTableSession.h"
#include "tools/testkit/IfaceWriter.h"

#include <memory>
#include <vector>

namespace fuzz {

// Owns the replicas and hands them its own address as their session, so it must stay in place
// until the destructor detaches them. Without a securities or boards table the matching lookups
// return null.
class ReplicaSet : public StandInTableSession {
public:
    // Binds a replica to each table of the description, in description order.
    // ifaceMode: 0 text mode, any other value binary.
    ReplicaSet(const CMicexIface& iface, int ifaceMode)
    {
        for (qsizetype i = 0; i < iface.GetTables().GetCount(); ++i) {
            const CMicexMessage* table = iface.GetTables().GetAt(i);
            std::unique_ptr<CTableBase> t;
            // The first table with this code becomes the one that lookups search. A second one
            // would take the other branch and get a plain replica, leaving m_securities unchanged.
            if (table->m_nTableCode == TableCode::SECURITIES && !m_securities) {
                auto s = std::make_unique<CSecuritiesList>();
                m_securities = s.get();
                t = std::move(s);
            } else {
                t = std::make_unique<CTableBase>();
            }
            // These pointers refer to the caller's description, not to a copy, and m_pTable points
            // at a message inside it.
            t->m_pExchangeIface = &iface;
            t->m_pIface = &iface;
            t->m_strTableName = table->m_strName;
            t->m_pTable = table;
            t->m_nTableCode = table->m_nTableCode;
            t->m_bPositional = table->m_bAttribute1;
            t->m_bClearAllowed = table->m_bAttribute2;
            t->m_nIfaceMode = ifaceMode;
            t->m_nSessionNo = 7;
            t->SetSession(this);
            if (table->m_nTableCode == TableCode::BOARDS && !m_boards)
                m_boards = t.get();
            if (table->m_nTableCode == TableCode::TRADES && !m_trades)
                m_trades = t.get();
            m_replicas.push_back(std::move(t));
        }
        // A second pass, because a description may list ALL_TRADES ahead of TRADES, when m_trades
        // would still be null. Without a TRADES table the link is set to null.
        for (auto& t : m_replicas)
            if (t->m_nTableCode == TableCode::ALL_TRADES)
                t->m_pTrades = m_trades;
    }
    ~ReplicaSet() override
    {
        // The session frees its replicas without notices between them.
        for (auto& t : m_replicas)
            t->SetSession(nullptr);
        // Comes after the whole loop, so no replica is destroyed while another still has this
        // session to call. The raw pointers to single replicas dangle from here on.
        m_replicas.clear();
    }
    ReplicaSet(const ReplicaSet&) = delete;
    ReplicaSet& operator=(const ReplicaSet&) = delete;

    qsizetype Count() const { return qsizetype(m_replicas.size()); }
    // The index is the table's position in the description. It is not checked, so it must lie
    // between 0 and Count() - 1.
    CTableBase& At(qsizetype i) { return *m_replicas[size_t(i)]; }

    // --- ITableSession -------------------------------------------------------
    int SlotNumber() const override { return 0; }
    QString ServerAddress() const override { return QStringLiteral("127.0.0.1"); }
    int ServerPort() const override { return 7800; }
    // The replica losing rows is skipped; the others receive its table code, which tells them
    // whose links to drop.
    void ReferenceRowsRemoving(CTableBase& replica) override
    {
        for (auto& t : m_replicas)
            if (t.get() != &replica)
                t->DropReferenceLinks(replica.m_nTableCode);
    }
    void ReferenceRowsLoaded(CTableBase& replica) override
    {
        for (auto& t : m_replicas)
            if (t.get() != &replica)
                t->RelinkRows();
    }
    CLSecurity* FindSecurity(const QString& board, const QString& code, bool includeHidden) override
    {
        return Shown(m_securities ? m_securities->FindSecurity(board, code) : nullptr, includeHidden);
    }
    CLSecurity* FindSecurityById(int64_t id, bool includeHidden) override
    {
        return Shown(m_securities ? m_securities->FindById(id) : nullptr, includeHidden);
    }
    CLBoard* FindBoard(const QString& board) override
    {
        return m_boards ? dynamic_cast<CLBoard*>(m_boards->FindRowByKey(board)) : nullptr;
    }

private:
    static CLSecurity* Shown(CLSecurity* s, bool includeHidden)
    {
        // includeHidden lets deleted rows through as well as hidden ones. Without it either bit is
        // enough for null: a row with kStateHidden alone is refused, while one with neither bit is
        // returned whatever its other state bits.
        return s && (includeHidden || (s->m_nState & (kStateDeleted | kStateHidden)) == 0) ? s : nullptr;
    }

    // Kept in description order. Growth of the vector moves the owning pointers, not the replicas,
    // so the raw pointers below stay valid.
    std::vector<std::unique_ptr<CTableBase>> m_replicas;
    CSecuritiesList* m_securities = nullptr;
    CTableBase* m_boards = nullptr;
    CTableBase* m_trades = nullptr;
};

// The small binary-mode exchange description the table model tests use,
// widened by the field types the text-only gateway market lacks.
inline std::unique_ptr<CMicexIface> BinaryIface()
{
    using testkit::F;
    testkit::IfaceDescription d;
    d.name = QStringLiteral("MTE Structure");
    d.tables = {
        {QStringLiteral("BOARDS"), {}, 0, {}, {F("BOARDID", 4, 26, true), F("BOARDNAME", 30, 26)}},
        {QStringLiteral("SECURITIES"), {}, 0, {},
         {F("SECBOARD", 4, 26, true), F("SECCODE", 12, 26, true), F("SHORTNAME", 10, 26), F("SECID", 4, 18),
          F("MARKETCODE", 4, 26), F("DECIMALS", 1, 16), F("LOTDECIMALS", 1, 16), F("PREVPRICE", 4, 18),
          F("CHANGE", 4, 18), F("FACEVALUE", 8, 0x21), F("TYPE", 1, 26)}},
        {QStringLiteral("ORDERS"), {}, 0, {},
         {F("ORDERNO", 8, 19, true), F("STATUS", 1, 26), F("SECBOARD", 4, 26), F("SECCODE", 12, 26),
          F("BROKERREF", 20, 26), F("SECID", 4, 18), F("ROWSTATE", 1, 16), F("PRICE", 4, 18),
          F("QUANTITY", 8, 19), F("BALANCE", 8, 19)}},
        {QStringLiteral("TRADES"), {}, testkit::TableClearable, {},
         {F("TRADENO", 8, 19, true), F("BUYSELL", 1, 26, true), F("SECBOARD", 4, 26), F("SECCODE", 12, 26),
          F("PRICE", 4, 18), F("QUANTITY", 8, 19), F("SECID", 4, 18), F("BROKERREF", 20, 26),
          F("TRADETIME", 4, 18), F("VALUE", 8, 19)}},
        {QStringLiteral("ALL_TRADES"), {}, testkit::TableClearable, {},
         {F("TRADENO", 8, 19, true), F("BUYSELL", 1, 26), F("SECBOARD", 4, 26), F("SECCODE", 12, 26),
          F("PRICE", 4, 18), F("QUANTITY", 8, 19), F("SECID", 4, 18), F("TRADETIME", 4, 18),
          F("ROWSTATE", 1, 16)}},
        {QStringLiteral("NEWS"), {}, 0, {},
         {F("NEWSNO", 4, 18, true), F("TIME", 4, 18), F("SUBJECT", 600, 26), F("BODY", 40, 26)}},
        {QStringLiteral("INDEXES"), {}, 0, {},
         {F("INDEXCODE", 12, 26, true), F("CURRENTVALUE", 4, 18), F("LASTVALUE", 4, 18)}},
        {QStringLiteral("USERS"), {}, testkit::TableWhole, {}, {F("USERID", 6, 26), F("USERNAME", 10, 26)}},
        {QStringLiteral("ORDERBOOK"), {}, testkit::TableWhole | testkit::TableClearable, {},
         {F("BUYSELL", 1, 26), F("PRICE", 4, 18), F("QUANTITY", 8, 19), F("SECID", 4, 18)}},
    };
    // The description is written to bytes and parsed back, so the result comes from the loader
    // rather than from fields set by hand.
    const QByteArray bytes = testkit::WriteIfaceDescription(d);
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

} // namespace fuzz
