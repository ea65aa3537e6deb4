/*
 * Gives a test everything a replica needs to run without an exchange or a window. LoadIface builds
 * the interface, Bind ties a replica to one of its tables and to a FakeSession, and a BlockWriter
 * block passed to Apply goes through the replica's own ParseData. What follows is seen from
 * outside: list notices land in a RecordingSink, session notices as text in the FakeSession.
 * Replicas, session and interface are joined by plain pointers, so the interface and the session
 * must outlive the replicas bound to them.
 */
#pragma once
// What the table model tests share: a small exchange interface in binary
// mode, a session fake that records its notices and looks securities up in
// the lookup maps of a real SECURITIES replica, a list view that mirrors what it is told and checks
// that every notice fits, and a beeper that counts tones.
#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "tablemodel/SecuritiesList.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"
#include "tests/support/StandInTableSession.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

namespace model {

using testkit::F;

// Binary types: 18 unsigned 32-bit, 19 signed 64-bit, 16 byte, 26 text.
inline std::unique_ptr<CMicexIface> LoadIface(int tradesAttributes = testkit::TableClearable)
{
    // The description is written out as bytes and read back by CMicexIface itself, so tests use
    // tables that went through the real loading. Only the attributes of TRADES can be chosen by
    // the caller.
    testkit::IfaceDescription d;
    d.name = QStringLiteral("MTE Structure");
    d.tables = {
        {QStringLiteral("SECURITIES"), {}, 0, {},
         {F("SECBOARD", 4, 26, true), F("SECCODE", 12, 26, true), F("SHORTNAME", 10, 26), F("SECID", 4, 18),
          F("MARKETCODE", 4, 26), F("DECIMALS", 1, 16), F("LOTDECIMALS", 1, 16), F("PREVPRICE", 4, 18),
          F("CHANGE", 4, 18)}},
        {QStringLiteral("ORDERS"), {}, 0, {},
         {F("ORDERNO", 8, 19, true), F("STATUS", 1, 26), F("SECBOARD", 4, 26), F("SECCODE", 12, 26),
          F("BROKERREF", 20, 26), F("SECID", 4, 18), F("ROWSTATE", 1, 16)}},
        {QStringLiteral("TRADES"), {}, tradesAttributes, {},
         {F("TRADENO", 8, 19, true), F("BUYSELL", 1, 26), F("SECBOARD", 4, 26), F("SECCODE", 12, 26),
          F("PRICE", 4, 18), F("QUANTITY", 8, 19), F("SECID", 4, 18), F("BROKERREF", 20, 26),
          F("TRADETIME", 4, 18)}},
        {QStringLiteral("ALL_TRADES"), {}, testkit::TableClearable, {},
         {F("TRADENO", 8, 19, true), F("BUYSELL", 1, 26), F("SECBOARD", 4, 26), F("SECCODE", 12, 26),
          F("PRICE", 4, 18), F("QUANTITY", 8, 19), F("SECID", 4, 18), F("TRADETIME", 4, 18),
          F("ROWSTATE", 1, 16)}},
        {QStringLiteral("NEWS"), {}, 0, {},
         {F("NEWSNO", 4, 18, true), F("TIME", 4, 18), F("SUBJECT", 600, 26), F("BODY", 40, 26)}},
        {QStringLiteral("INDEXES"), {}, 0, {},
         {F("INDEXCODE", 12, 26, true), F("CURRENTVALUE", 4, 18), F("LASTVALUE", 4, 18)}},
        {QStringLiteral("USERS"), {}, testkit::TableWhole, {},
         {F("USERID", 6, 26), F("USERNAME", 10, 26)}},
    };
    // These bytes are gone when the function returns, so nothing in the loaded interface may point
    // into them.
    const QByteArray bytes = testkit::WriteIfaceDescription(d);
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

// A list view: mirrors the item count from the notices and checks each one
// against it; keeps a log of the calls tests look at.
class RecordingSink : public IListSink {
public:
    // There is no header behind this number. A suite that needs real columns overrides the header
    // calls in a subclass.
    int HeaderColumnCount() const override { return columns; }
    bool IsDoubleBuffered() const override { return doubleBuffered; }
    void SetRedraw(bool on) override { log.push_back(on ? "redraw on" : "redraw off"); }
    void ItemsInserted(int first, int count) override
    {
        EXPECT_GE(first, 0);
        // With 3 items shown, an insert at 3 appends and is accepted; an insert at 4 would leave a
        // gap and fails.
        EXPECT_LE(first, shown) << "items are inserted among those shown or at the end";
        EXPECT_GT(count, 0);
        shown += count;
        ++insertNotices;
        log.push_back("insert " + std::to_string(first) + " " + std::to_string(count));
    }
    void ItemsRemoved(int first, int count) override
    {
        EXPECT_GE(first, 0);
        // Checked against the count before the removal: with 5 shown, removing 2 from index 3
        // fits, removing 3 does not.
        EXPECT_LE(first + count, shown);
        shown -= count;
        ++removeNotices;
        log.push_back("remove " + std::to_string(first) + " " + std::to_string(count));
    }
    void AllItemsRemoved() override
    {
        // A full clear resets the mirrored count and appears only in the log; removeNotices counts
        // ranged removals alone.
        shown = 0;
        log.push_back("remove all");
    }
    void ItemsChanged(int first, int last) override
    {
        // Both ends are inclusive, so the last valid value is shown - 1. An empty list can accept
        // no such notice, since no index lies below 0 items.
        EXPECT_LE(first, last);
        EXPECT_LT(last, shown);
        ++changeNotices;
    }
    void InvalidateItem(int index) override
    {
        EXPECT_LT(index, shown);
        ++invalidations;
    }
    void InvalidateAll() override { ++fullInvalidations; }
    // A reordering leaves the item count as it was, so there is nothing to mirror here.
    void ItemsReordered() override {}
    int SelectedItem() const override { return selected; }
    // Stored in the field SelectedItem returns, so the model reads back its own selection as it
    // would from a real list. -1 stands for no selection.
    void SelectItem(int index) override { selected = index; }
    void EnsureVisible(int index) override
    {
        // visible holds only the latest request, while ensured keeps each one in order.
        visible = index;
        ensured.push_back(index);
    }
    void FocusItem(int index) override { focused = index; }
    int ItemsPerPage() const override { return perPage; }
    uint32_t TextColour() const override { return textColour; }
    uint32_t BackgroundColour() const override { return backgroundColour; }
    bool KeepsSelectionVisible() const override { return keepsSelection; }
    bool HasFocus() const override { return hasFocus; }

    int columns = 3;
    bool doubleBuffered = false;
    int shown = 0;
    int selected = -1;
    int visible = -1;
    std::vector<int> ensured;
    int focused = -1;
    int perPage = 0;
    uint32_t textColour = 0xFF000000u;
    uint32_t backgroundColour = 0xFF000000u;
    bool keepsSelection = false;
    bool hasFocus = false;
    int insertNotices = 0;
    int removeNotices = 0;
    int changeNotices = 0;
    int invalidations = 0;
    int fullInvalidations = 0;
    std::vector<std::string> log;
};

// Makes no sound and does not wait, so tests run at full speed. Tones are kept in the order
// played, and each tone or pause must last 50 milliseconds.
class CountingBeeper : public IBeeper {
public:
    void Beep(int frequency, int milliseconds) override
    {
        tones.push_back(frequency);
        EXPECT_EQ(milliseconds, 50);
    }
    void Pause(int milliseconds) override { EXPECT_EQ(milliseconds, 50); }
    std::vector<int> tones;
};

// The session: settings, notices (as text), securities found in the maps of
// a real SECURITIES replica, and the link upkeep between replicas.
class FakeSession : public StandInTableSession, public IRowNotices {
public:
    int SlotNumber() const override { return slot; }
    bool IsConnected() const override { return connected; }
    QString ServerAddress() const override { return address; }
    int ServerPort() const override { return port; }
    TableSessionSettings Settings() const override { return settings; }
    bool LogErrors() const override { return true; }
    void Log(const QString& text) override { logLines << text; }
    // The session receives its own row notices, so the Fire calls below end up in the same list as
    // NotifyDataLoaded and their relative order can be checked.
    IRowNotices* RowNotices() override { return this; }
    void NotifyDataLoaded(int code, int tableCode) override
    {
        notices << QStringLiteral("DataLoaded %1 %2").arg(code).arg(tableCode);
    }
    void ReferenceRowsRemoving(CTableBase& replica) override
    {
        // Dependents let go of their links while the rows are still there; the table code tells
        // them which links are meant. ReferenceRowsLoaded joins them again after the load.
        for (CTableBase* t : dependents)
            t->DropReferenceLinks(replica.m_nTableCode);
    }
    void ReferenceRowsLoaded(CTableBase&) override
    {
        for (CTableBase* t : dependents)
            t->RelinkRows();
    }

    CLSecurity* FindSecurity(const QString& board, const QString& code, bool includeHidden) override
    {
        // A session without a SECURITIES replica finds nothing instead of failing, so tests that
        // need no securities can leave the pointer null.
        return Shown(securities ? securities->FindSecurity(board, code) : nullptr, includeHidden);
    }
    CLSecurity* FindSecurityById(int64_t id, bool includeHidden) override
    {
        return Shown(securities ? securities->FindById(id) : nullptr, includeHidden);
    }
    // By short name: a walk, as the session's own lookup.
    CLSecurity* FindSecurityByName(const QString& name, bool includeHidden) override
    {
        // The first row with exactly this name decides. If it is hidden and hidden rows are not
        // wanted, the answer is null, even when a later row has the same name.
        if (securities)
            for (CItem* r : *securities)
                if (auto* s = static_cast<CLSecurity*>(r); s->SHORTNAME == name)
                    return Shown(s, includeHidden);
        return nullptr;
    }
    // An unknown issue code gives an empty string, the default of QHash::value.
    QString IssueNumberOf(const QString& issueCode) override { return issues.value(issueCode); }
    bool SeesOtherPositions() const override { return seesOtherPositions; }
    static CLSecurity* Shown(CLSecurity* s, bool includeHidden)
    {
        // Either state bit alone is enough to hide a row. A null row stays null, so lookups can
        // pass their result straight in.
        return s && (includeHidden || (s->m_nState & (kStateDeleted | kStateHidden)) == 0) ? s : nullptr;
    }
    QString BrokerRef() const override { return brokerRef; }
    QString BrokerId() const override { return brokerId; }
    QString MarketName() const override { return marketName; }
    int MarketNumber() const override { return marketNumber; }
    bool SeesOtherClients() const override { return seesOtherClients; }
    bool IssuesInUse() const override { return issuesInUse; }
    const IntegerRowMap* ActiveOrders() const override { return activeOrders; }
    QString CcpNegDealBoards() const override { return ccpNegDealBoards; }
    uint32_t BkgUserVolatility() const override { return bkgUserVolatility; }
    CLSecurity* FindOption(const CLSecurity* option, QChar type) override
    {
        // Only puts can be found: another type, or a call with no entry in the map, gives null.
        return type == QLatin1Char('P') ? puts.value(option, nullptr) : nullptr;
    }
    QString ProgramBuildText() const override { return buildText; }
    bool AutoCheckForUpdates() const override { return autoCheck; }
    void PostCheckUpdates() override { ++updateChecks; }

    // The row is turned into text at once, so a notice about a deleted row can still be read after
    // the row is gone.
    void FireAddRow(int t, const QString&, CItem* row) override { notices << Row("AddRow", t, row); }
    void FireUpdateRow(int t, const QString&, CItem* row) override { notices << Row("UpdateRow", t, row); }
    void FireDeleteRow(int t, const QString&, CItem* row) override { notices << Row("DeleteRow", t, row); }
    void FireClearTable(int t, const QString&) override { notices << QStringLiteral("ClearTable %1").arg(t); }
    void FireReplBegin(int t, const QString&) override { notices << QStringLiteral("ReplBegin %1").arg(t); }
    void FireReplEnd(int t, const QString&) override { notices << QStringLiteral("ReplEnd %1").arg(t); }

    static QString Row(const char* what, int table, const CItem* row)
    {
        // A notice reads like "AddRow 3 #7": the call, the table code and the row's id.
        return QStringLiteral("%1 %2 #%3").arg(QLatin1String(what)).arg(table).arg(row->m_nId);
    }

    int slot = 0;
    bool connected = true;
    QString address = QStringLiteral("10.1.2.3");
    int port = 7800;
    TableSessionSettings settings;
    QString brokerRef;
    QString brokerId;
    QString marketName;
    int marketNumber = 0;
    bool seesOtherClients = false;
    bool issuesInUse = false;
    const IntegerRowMap* activeOrders = nullptr;
    QString ccpNegDealBoards = QStringLiteral("PSRP,TADM");
    uint32_t bkgUserVolatility = 0xFF000000u;
    QHash<const CLSecurity*, CLSecurity*> puts;  // call -> put of the option board
    QString buildText = QStringLiteral("6.0.151.1");
    bool autoCheck = false;
    int updateChecks = 0;
    bool seesOtherPositions = false;
    QHash<QString, QString> issues;  // ISSUECODE -> ISSUENUMBER
    // Not owned. A test sets it once its SECURITIES replica is bound, and the replica must live as
    // long as lookups are made.
    CSecuritiesList* securities = nullptr;
    // Replicas to unlink and relink around loads of reference tables. They are registered by the
    // test and not owned, so each must outlive the notices.
    std::vector<CTableBase*> dependents;
    QStringList notices;
    QStringList logLines;
};

// Binds a replica to a table of the interface as the session does.
inline void Bind(CTableBase& t, const CMicexIface& iface, const char* table, FakeSession* session)
{
    t.m_pExchangeIface = &iface;
    t.m_pIface = &iface;
    t.m_strTableName = QString::fromLatin1(table);
    t.m_pTable = iface.FindTable(t.m_strTableName);
    // The assertion returns from Bind only, before the session is set; the calling test goes on
    // unless it checks for the failure itself.
    ASSERT_NE(t.m_pTable, nullptr) << table;
    t.m_nTableCode = t.m_pTable->m_nTableCode;
    t.m_bPositional = t.m_pTable->m_bAttribute1;
    t.m_bClearAllowed = t.m_pTable->m_bAttribute2;
    t.m_nIfaceMode = 2;
    // The session comes last, when the table, its code and its flags are already in place.
    t.SetSession(session);
}

// Security rows (board, code, SECID, DECIMALS) as one full load.
inline QByteArray Securities(const CMicexIface& iface,
                             std::initializer_list<std::tuple<const char*, const char*, int, int>> rows)
{
    testkit::BlockWriter w(*iface.FindTable(QStringLiteral("SECURITIES")), false);
    // The code is also sent as the short name: {"TQBR", "SBER", 1, 2} gives SECID 1, 2 decimals
    // and the name SBER, so FindSecurityByName finds the row by its code.
    for (const auto& [board, code, id, decimals] : rows)
        w.FullRow({{"SECBOARD", board}, {"SECCODE", code}, {"SECID", id}, {"DECIMALS", decimals},
                   {"SHORTNAME", code}});
    return w.Block();
}

inline int Apply(CTableBase& t, const QByteArray& block, bool fullLoad = false)
{
    const char* cursor = block.constData();
    // A full load replaces the table's contents, so a block without rows empties it; otherwise
    // rows are merged by key. The tests take a result of 1 as success.
    return t.ParseData(cursor, block.constData() + block.size(), fullLoad ? 1 : 0);
}

inline const CMicexMessage& Table(const CMicexIface& iface, const char* name)
{
    // The name must be one of the tables LoadIface describes, because the result is dereferenced
    // without a check.
    return *iface.FindTable(QString::fromLatin1(name));
}

// The rows of the view in item order, by one numeric member.
template <class Row, class Member>
std::vector<int64_t> ItemValues(const CTableBase& t, Member Row::*member)
{
    std::vector<int64_t> out;
    // Walks the items in view order, which after a sort differs from the order of the rows in the
    // table. Row is deduced from the member pointer and the cast is unchecked, so the member must
    // belong to the row type this table creates. Widening to int64_t lets 32-bit and 64-bit
    // members be compared with the same kind of list.
    for (int i = 0; i < t.Items().Count(); ++i)
        out.push_back(int64_t(static_cast<const Row*>(t.Items().RowAt(i))->*member));
    return out;
}

} // namespace model
