// Tables a client opens through its client entry object, over real sessions
// whose replicas the tests fill: TableIDs, the announcement and replication,
// the row and table notices, closing (also from a handler in the middle of
// a replication), the table properties and activation.
#include "automation/ObjectLists.h"
#include "automation/SfeResult.h"
#include "automation/SlotFace.h"
#include "platform/automation/ObjectFactory.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"
#include "support/SessionTerminal.h"
#include "tests/core/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include <utility>

namespace {

class SlotFaceTablesTest : public testing::Test {
protected:
    void SetUp() override
    {
        CRequestSocket& s0 = term.Session(0);
        s0.m_bConnected = 1;
        term.Session(1);
        securities = &term.Bind(0, "SECURITIES");
        markets = &term.Bind(0, "MARKETS", false);
        term.Apply(*securities,
                   {fake::Security("TQBR", "SBER", "Sber", 12345), fake::Security("TQBR", "HIDN", "Hidden", 100, 2, 0x10),
                    fake::Security("TQBR", "GAZP", "Gazprom", 16050)},
                   true);
        ASSERT_EQ(securities->GetCount(), 3);
        ASSERT_EQ(CreateObject(face), S_OK);
        uint32_t cookie = 0;
        ASSERT_EQ(face->Advise(sink, &cookie), S_OK);
        id = face->OpenID();
    }

    QString F(const char* format) const { return QString::fromLatin1(format).arg(id); }
    int RowId(int position) const { return securities->GetAt(position)->m_nId; }
    void OpenSlot(int slot)
    {
        int32_t code = -1;
        ASSERT_EQ(face->Open(slot, &code), S_OK);
        sink->Clear();
    }
    // SECURITIES with two fields; waits until the replication is through.
    int32_t OpenSecurities(int32_t ext = 0, const char* fields = "SecCode,Last")
    {
        int32_t tableId = 0;
        EXPECT_EQ(face->OpenTable2(0, QStringLiteral("securities"), QString(), QString::fromLatin1(fields), ext, &tableId),
                  S_OK);
        EXPECT_TRUE(PumpUntil([&] { return sink->Names().contains(QStringLiteral("ReplEnd")); }));
        return tableId;
    }

    fake::SessionTerminal term{4};
    CTableBase* securities = nullptr;
    CTableBase* markets = nullptr;
    ObjectRef<CSlotFace> face;
    std::shared_ptr<fake::FaceSink> sink = std::make_shared<fake::FaceSink>();
    int id = 0;
};

TEST_F(SlotFaceTablesTest, AnOpenReplicaIsAnnouncedAndReplicatedOnceTheMainWindowGetsToIt)
{
    OpenSlot(0);
    int32_t tableId = 0;
    EXPECT_EQ(face->OpenTable(0, QStringLiteral("SECURITIES"), QString(), 0, 0, &tableId), S_OK);
    EXPECT_GT(tableId, 0);
    EXPECT_TRUE(sink->Lines().isEmpty()) << "the announcement comes from the user-interface thread's queue";
    EXPECT_TRUE(term.host.Calls().contains(QStringLiteral("ready slot 0")));

    ASSERT_TRUE(PumpUntil([&] { return sink->Names().contains(QStringLiteral("ReplEnd")); }));
    EXPECT_EQ(sink->Names(), (QStringList{"TableOpened", "TableFormat", "ClearTable", "ReplBegin", "AddRow", "AddRow",
                                          "ReplEnd"}));
    const QStringList rows = sink->Only({QStringLiteral("AddRow")});
    // Every field of the table, the hidden row left out.
    EXPECT_TRUE(rows[0].startsWith(F("AddRow(%1,0,%2,%3,[%3,\"TQBR\",\"SBER\"").arg(tableId).arg(RowId(0))));
    EXPECT_TRUE(rows[1].startsWith(F("AddRow(%1,0,%2,%3,[%3,\"TQBR\",\"GAZP\"").arg(tableId).arg(RowId(2))));
    const QString format = sink->Only({QStringLiteral("TableFormat")}).value(0);
    EXPECT_TRUE(format.startsWith(F("TableFormat(%1,0,%2,[\"ID\",\"SecBoard\",\"SecCode\",").arg(tableId))) << format.left(80).toStdString();
}

TEST_F(SlotFaceTablesTest, AClientThatHasNotOpenedTheSlotGetsATableIdAndNoEvents)
{
    int32_t tableId = 0;
    EXPECT_EQ(face->OpenTable2(0, QStringLiteral("SECURITIES"), QString(), QStringLiteral("SecCode"), 0, &tableId), S_OK);
    EXPECT_GT(tableId, 0);
    PumpEvents();
    PumpEvents();
    EXPECT_TRUE(sink->Lines().isEmpty());
    // Its binding waits: once the slot is opened, the next announcement of
    // the replica starts it.
    OpenSlot(0);
    term.notices.NotifyTableOpened(0, *securities);
    EXPECT_EQ(sink->Names().value(0), u"TableOpened");
}

TEST_F(SlotFaceTablesTest, ExtTableIdsAreTheClientsAndCloseTableClosesTheFirstOfTwo)
{
    OpenSlot(0);
    int32_t generated = 0;
    face->OpenTable2(0, QStringLiteral("SECURITIES"), QString(), QStringLiteral("SecCode"), 0, &generated);
    int32_t first = 0;
    int32_t second = 0;
    face->OpenTable2(0, QStringLiteral("SECURITIES"), QString(), QStringLiteral("SecCode"), 500, &first);
    face->OpenTable2(0, QStringLiteral("SECURITIES"), QString(), QStringLiteral("Last"), 500, &second);
    int32_t next = 0;
    face->OpenTable2(0, QStringLiteral("SECURITIES"), QString(), QStringLiteral("SecCode"), 0, &next);
    EXPECT_EQ(first, 500);
    EXPECT_EQ(second, 500);
    EXPECT_EQ(next, generated + 1) << "client-chosen ids draw nothing from the counter";

    int32_t code = -1;
    EXPECT_EQ(face->CloseTable(0, 500, &code), S_OK);
    EXPECT_EQ(code, SFE_OK);
    QString fields;
    EXPECT_EQ(face->get_TableFieldNames(0, 500, &fields), S_OK);
    EXPECT_EQ(fields, u"Last") << "the second binding is left";
    EXPECT_EQ(face->CloseTable(0, 500, &code), S_OK);
    EXPECT_EQ(face->CloseTable(0, 500, &code), S_OK);
    EXPECT_EQ(code, SFE_WRONGTABLEID);
    EXPECT_EQ(face->CloseTable(9, 1, &code), S_OK);
    EXPECT_EQ(code, SFE_WRONGSLOTID);
}

TEST_F(SlotFaceTablesTest, OpenFailuresGiveTableIdZeroAndFireNothing)
{
    OpenSlot(0);
    OpenSlot(1);
    struct Case {
        int slot;
        const char* name;
    };
    const Case cases[] = {{1, "SECURITIES"}, {0, "NOSUCHTABLE"}, {7, "SECURITIES"}, {0, "SVR_CLIENTS"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t tableId = -1;
        EXPECT_EQ(face->OpenTable(c.slot, QString::fromLatin1(c.name), QString(), 0, 0, &tableId), S_OK);
        EXPECT_EQ(tableId, 0);
    }
    PumpEvents();
    EXPECT_TRUE(sink->Lines().isEmpty());
    EXPECT_TRUE(face->Bindings(0).empty());
    EXPECT_TRUE(face->Bindings(1).empty());
}

TEST_F(SlotFaceTablesTest, AReplicaNotYetOpenIsAskedForAndAnnouncedOnceItsFirstBlockIsIn)
{
    OpenSlot(0);
    int32_t tableId = 0;
    EXPECT_EQ(face->OpenTable2(0, QStringLiteral("MARKETS"), QString(), QStringLiteral("MarketID"), 0, &tableId), S_OK);
    EXPECT_GT(tableId, 0);
    EXPECT_EQ(term.host.Calls(), QStringList{QStringLiteral("activate table 13 slot 0")});
    PumpEvents();
    EXPECT_TRUE(sink->Lines().isEmpty());

    term.MarkOpened(0, *markets, true);
    term.Apply(*markets, {{{QStringLiteral("MARKETID"), "MXSE"}, {QStringLiteral("MARKETNAME"), "Stock"}}}, true);
    sink->Clear();
    term.notices.NotifyTableOpened(0, *markets);
    EXPECT_EQ(sink->Lines(), (QStringList{
                                 F("TableOpened(%1,0,%2)").arg(tableId),
                                 F("TableFormat(%1,0,%2,[\"MarketID\"],[\"%s\"])").arg(tableId),
                                 F("ClearTable(%1,0,%2)").arg(tableId),
                                 F("ReplBegin(%1,0,%2)").arg(tableId),
                                 F("AddRow(%1,0,%2,%3,[\"MXSE\"])").arg(tableId).arg(markets->GetAt(0)->m_nId),
                                 F("ReplEnd(%1,0,%2)").arg(tableId),
                             }));
    // Announced again, an open binding is only attached again.
    sink->Clear();
    term.notices.NotifyTableOpened(0, *markets);
    EXPECT_TRUE(sink->Lines().isEmpty());
}

// A slot's session ends and a new one gets ready (a gateway that started a
// new session, say): the tables the client holds are asked for again and
// come as tables just opened, and one the new session cannot serve is closed
// for the client, so that no copy is left that nothing feeds.
TEST_F(SlotFaceTablesTest, ANewSessionOpensTheClientsTablesAgainOrClosesThem)
{
    OpenSlot(0);
    term.MarkOpened(0, *markets, true);
    term.Apply(*markets, {{{QStringLiteral("MARKETID"), "MXSE"}, {QStringLiteral("MARKETNAME"), "Stock"}}}, true);
    int32_t marketsId = 0;
    face->OpenTable2(0, QStringLiteral("MARKETS"), QString(), QStringLiteral("MarketID"), 0, &marketsId);
    ASSERT_TRUE(PumpUntil([&] { return sink->Names().contains(QStringLiteral("ReplEnd")); }));
    term.AddOrderbook(0, QStringLiteral("TQBRSBER"), true);
    int32_t bookId = 0;
    face->OpenOrderbook(0, QStringLiteral("TQBR"), QStringLiteral("SBER"), QStringLiteral("Price"), 0, &bookId);
    ASSERT_GT(bookId, 0);
    PumpEvents();

    // The session ends; the next one has no SBER and has not opened MARKETS yet.
    term.notices.FireDisconnected(0, 1);
    term.MarkOpened(0, *markets, false);
    term.Apply(*securities, {fake::Security("TQBR", "GAZP", "Gazprom", 16050)}, true);
    sink->Clear();
    term.host.ClearCalls();
    term.notices.FireSynchronized(0);
    EXPECT_EQ(sink->Lines(), (QStringList{F("Synchronized(%1,0)"), F("TableClosed(%1,0,%2)").arg(bookId)}));
    EXPECT_EQ(term.host.Calls(), QStringList{QStringLiteral("activate table 13 slot 0")});
    // Rows of the old session's table reach nobody until it is open again.
    term.notices.FireAddRow(0, 13, QString(), markets->GetAt(0));
    EXPECT_EQ(sink->Lines().size(), 2);

    term.MarkOpened(0, *markets, true);
    term.Apply(*markets, {{{QStringLiteral("MARKETID"), "MOEX"}, {QStringLiteral("MARKETNAME"), "Stock"}}}, true);
    sink->Clear();
    term.notices.NotifyTableOpened(0, *markets);
    EXPECT_EQ(sink->Lines(), (QStringList{
                                 F("TableOpened(%1,0,%2)").arg(marketsId),
                                 F("TableFormat(%1,0,%2,[\"MarketID\"],[\"%s\"])").arg(marketsId),
                                 F("ClearTable(%1,0,%2)").arg(marketsId),
                                 F("ReplBegin(%1,0,%2)").arg(marketsId),
                                 F("AddRow(%1,0,%2,%3,[\"MOEX\"])").arg(marketsId).arg(markets->GetAt(0)->m_nId),
                                 F("ReplEnd(%1,0,%2)").arg(marketsId),
                             }));
    // The session after that reopens nothing that this one already serves.
    sink->Clear();
    term.host.ClearCalls();
    term.notices.FireSynchronized(0);
    EXPECT_EQ(sink->Lines(), QStringList{F("Synchronized(%1,0)")});
    EXPECT_TRUE(term.host.Calls().isEmpty());
}

// The session empties a replica without a notice per row (its end does,
// as does the start of the next one, the cache read before a table opens
// and a reload). RowIDs are positions: the rows the replica takes after that
// start again from those the client holds. The client hears none of them
// until the table is announced again, then gets it as one just opened.
TEST_F(SlotFaceTablesTest, AReplicaEmptiedWithoutNoticeComesAgainAsATableJustOpened)
{
    OpenSlot(0);
    const int32_t tableId = OpenSecurities();
    const QString held = QString::number(RowId(0));
    sink->Clear();

    term.Session(0).ClearAllReplicas();
    term.Apply(*securities, {fake::Security("TQBR", "LKOH", "Lukoil", 700000)}, false);
    ASSERT_EQ(QString::number(RowId(0)), held) << "the new row takes the RowID of the one the client holds";
    term.Apply(*securities, {fake::Security("TQBR", "LKOH", "Lukoil", 700100)}, false);
    EXPECT_TRUE(sink->Lines().isEmpty());

    term.notices.NotifyTableOpened(0, *securities);
    EXPECT_EQ(sink->Lines(), (QStringList{
                                 F("TableOpened(%1,0,%2)").arg(tableId),
                                 F("TableFormat(%1,0,%2,[\"SecCode\",\"Last\"],[\"%s\",\"%f\"])").arg(tableId),
                                 F("ClearTable(%1,0,%2)").arg(tableId),
                                 F("ReplBegin(%1,0,%2)").arg(tableId),
                                 F("AddRow(%1,0,%2,%3,[\"LKOH\",7001])").arg(tableId).arg(held),
                                 F("ReplEnd(%1,0,%2)").arg(tableId),
                             }));
    sink->Clear();
    term.Apply(*securities, {fake::Security("TQBR", "LKOH", "Lukoil", 700200)}, false);
    EXPECT_EQ(sink->Lines(), QStringList{F("UpdateRow(%1,0,%2,%3,[\"LKOH\",7002])").arg(tableId).arg(held)});
}

TEST_F(SlotFaceTablesTest, RowNoticesReachEveryOpenBindingWithItsOwnTableId)
{
    OpenSlot(0);
    const int32_t a = OpenSecurities();
    const int32_t b = OpenSecurities(0, "Last");
    sink->Clear();
    CItem* sber = securities->GetAt(0);
    CItem* hidden = securities->GetAt(1);
    term.notices.FireReplBegin(0, 3, QString());
    term.notices.FireAddRow(0, 3, QString(), sber);
    term.notices.FireUpdateRow(0, 3, QString(), hidden);
    term.notices.FireDeleteRow(0, 3, QString(), hidden);
    term.notices.FireReplEnd(0, 3, QString());
    term.notices.FireAddRow(0, 4, QString(), sber);   // another table
    term.notices.FireAddRow(1, 3, QString(), sber);   // another slot
    const QString sberId = QString::number(sber->m_nId);
    const QString hiddenId = QString::number(hidden->m_nId);
    EXPECT_EQ(sink->Lines(), (QStringList{
                                 F("ReplBegin(%1,0,%2)").arg(a),
                                 F("ReplBegin(%1,0,%2)").arg(b),
                                 F("AddRow(%1,0,%2,%3,[\"SBER\",123.45])").arg(a).arg(sberId),
                                 F("AddRow(%1,0,%2,%3,[123.45])").arg(b).arg(sberId),
                                 // A hidden row's change goes to nobody, its deletion to all.
                                 F("DeleteRow(%1,0,%2,%3)").arg(a).arg(hiddenId),
                                 F("DeleteRow(%1,0,%2,%3)").arg(b).arg(hiddenId),
                                 F("ReplEnd(%1,0,%2)").arg(a),
                                 F("ReplEnd(%1,0,%2)").arg(b),
                             }));

    // Closed, the slot's rows stop; its status updates still come.
    int32_t code = -1;
    face->Close(0, &code);
    sink->Clear();
    term.notices.FireAddRow(0, 3, QString(), sber);
    term.Session(0).UpdateConnectionRow();
    EXPECT_EQ(sink->Names(), QStringList{"Update"});
}

TEST_F(SlotFaceTablesTest, CloseTableFiresTableClosedAndStopsTheRowsAtOnce)
{
    OpenSlot(0);
    const int32_t tableId = OpenSecurities();
    sink->Clear();
    int32_t code = -1;
    EXPECT_EQ(face->CloseTable(0, tableId, &code), S_OK);
    EXPECT_EQ(sink->Lines(), QStringList{F("TableClosed(%1,0,%2)").arg(tableId)});
    term.notices.FireAddRow(0, 3, QString(), securities->GetAt(0));
    term.notices.FireTableClosed(0, 3, QString());
    EXPECT_EQ(sink->Lines().size(), 1);
}

TEST_F(SlotFaceTablesTest, ABindingClosedByAHandlerOfAnEarlierBindingGetsNothingMore)
{
    OpenSlot(0);
    const int32_t a = OpenSecurities();
    const int32_t b = OpenSecurities();
    sink->Clear();
    sink->onRow = [&](int32_t tableId) {
        int32_t code = -1;
        if (tableId == a)
            face->CloseTable(0, b, &code);
    };
    term.notices.FireAddRow(0, 3, QString(), securities->GetAt(0));
    EXPECT_EQ(sink->Names(), (QStringList{"AddRow", "TableClosed"}));
}

TEST_F(SlotFaceTablesTest, AFreeReplicationStopsWhenAHandlerClosesTheTableAndHoldsTheSessionsMessagesBack)
{
    OpenSlot(0);
    // Many rows, so that the replication is still under way when the close
    // the first row's handler queued gets its turn.
    std::vector<testkit::RowValues> rows;
    for (int i = 0; i < 50; ++i) {
        const QByteArray code = "S" + QByteArray::number(i);
        rows.push_back(fake::Security("TQBR", code.constData(), "N", 100 + i));
    }
    term.Apply(*securities, rows, true);

    int32_t tableId = 0;
    QObject* relay = term.env.m_host.MessageTarget();
    int relayedAtClose = -1;
    sink->onRow = [&](int32_t) {
        if (sink->Names().count(QStringLiteral("AddRow")) != 1)
            return;
        // A block for the session and the client's close, both queued now.
        PostSlotMessage(relay, WM_SLOT_STATUSTEXT, 0, 0, std::make_unique<CStatusTextPayload>(0, QStringLiteral("x")));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                relayedAtClose = term.env.m_host.m_sink.Count(WM_SLOT_STATUSTEXT);
                int32_t code = -1;
                face->CloseTable(0, tableId, &code);
            },
            Qt::QueuedConnection);
    };
    EXPECT_EQ(face->OpenTableEx(0, QStringLiteral("SECURITIES"), QString(), 0, FREE_REPLICATION,
                                QStringLiteral("SecCode"), &tableId),
              S_OK);
    ASSERT_TRUE(PumpUntil([&] { return sink->Names().contains(QStringLiteral("TableClosed")); }));
    EXPECT_EQ(relayedAtClose, 0) << "the session's message waited for the replication";
    EXPECT_TRUE(PumpUntil([&] { return term.env.m_host.m_sink.Count(WM_SLOT_STATUSTEXT) == 1; }));
    // The status line it carried, applied after the replication, is an Update.
    QStringList names = sink->Names();
    names.removeAll(QStringLiteral("Update"));
    EXPECT_EQ(names, (QStringList{"TableOpened", "TableFormat", "ClearTable", "ReplBegin", "AddRow", "TableClosed"}));
}

TEST_F(SlotFaceTablesTest, TablePropertiesAndTheirEvents)
{
    OpenSlot(0);
    const int32_t tableId = OpenSecurities();
    sink->Clear();

    int32_t number = 0;
    QString text;
    EXPECT_EQ(face->get_TableCode(0, tableId, &number), S_OK);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(face->get_TableName(0, tableId, &text), S_OK);
    EXPECT_EQ(text, u"SECURITIES");
    EXPECT_EQ(face->get_AllTableFieldNames(0, tableId, &text), S_OK);
    EXPECT_TRUE(text.startsWith(QStringLiteral("ID,SecBoard,SecCode,SecName,")));

    // Unchanged: nothing; changed: the property, then the new format.
    EXPECT_EQ(face->put_TableFieldNames(0, tableId, QStringLiteral("SecCode,Last")), S_OK);
    EXPECT_TRUE(sink->Lines().isEmpty());
    EXPECT_EQ(face->put_TableFieldNames(0, tableId, QStringLiteral("Last")), S_OK);
    EXPECT_EQ(sink->Lines(), (QStringList{
                                 F("TablePropertyChanged(%1,0,%2,\"FieldNames\",\"Last\")").arg(tableId),
                                 F("TableFormat(%1,0,%2,[\"Last\"],[\"%f\"])").arg(tableId),
                             }));
    sink->Clear();
    // UseSfx fires also at its value; rows then come as record objects.
    int16_t flag = -1;
    EXPECT_EQ(face->put_UseSfx(0, tableId, 0), S_OK);
    EXPECT_EQ(face->put_UseSfx(0, tableId, -1), S_OK);
    EXPECT_EQ(face->get_UseSfx(0, tableId, &flag), S_OK);
    EXPECT_EQ(flag, 1);
    term.notices.FireUpdateRow(0, 3, QString(), securities->GetAt(0));
    // A put for no binding is answered with a table error.
    EXPECT_EQ(face->put_UseSfx(0, 999, 1), S_OK);
    EXPECT_EQ(sink->Lines(), (QStringList{
                                 F("TablePropertyChanged(%1,0,%2,\"UseSfx\",I2 0)").arg(tableId),
                                 F("TablePropertyChanged(%1,0,%2,\"UseSfx\",I2 -1)").arg(tableId),
                                 F("UpdateRow(%1,0,%2,%3,SfxSecurity)").arg(tableId).arg(RowId(0)),
                                 F("TableError(%1,0,999,13,\"Wrong Table ID\")"),
                             }));

    // Unknown TableID: neutral values; no slot: false.
    EXPECT_EQ(face->get_TableCode(0, 999, &number), S_OK);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(face->get_TableName(0, 999, &text), S_OK);
    EXPECT_TRUE(text.isEmpty() && !text.isNull());
    EXPECT_EQ(face->get_TableCode(9, tableId, &number), S_FALSE);
}

TEST_F(SlotFaceTablesTest, ActivateAndDeactivateBindNothing)
{
    int32_t code = -1;
    EXPECT_EQ(face->ActivateTable(0, QStringLiteral("SECURITIES"), QString(), &code), S_OK);
    EXPECT_EQ(code, SFE_TABLEALREADYACTIVATED);
    EXPECT_EQ(face->ActivateTable(0, QStringLiteral("MARKETS"), QString(), &code), S_OK);
    EXPECT_EQ(code, SFE_OK);
    EXPECT_EQ(face->DeactivateTable(0, QStringLiteral("MARKETS"), QString(), &code), S_OK);
    EXPECT_EQ(code, SFE_TABLENOTACTIVATED);
    EXPECT_EQ(face->DeactivateTable(0, QStringLiteral("securities"), QString(), &code), S_OK);
    EXPECT_EQ(code, SFE_OK);
    EXPECT_EQ(face->ActivateTable(1, QStringLiteral("SECURITIES"), QString(), &code), S_OK);
    EXPECT_EQ(code, SFE_SLOTNOTCONNECTED);
    EXPECT_EQ(term.host.Calls(), (QStringList{QStringLiteral("activate table 13 slot 0"),
                                              QStringLiteral("close windows SECURITIES| slot 0")}));
    EXPECT_TRUE(face->Bindings(0).empty());
    PumpEvents();
    EXPECT_TRUE(sink->Lines().isEmpty());
}

TEST_F(SlotFaceTablesTest, ReleasingTheObjectDropsItsBindingsSilently)
{
    OpenSlot(0);
    OpenSecurities();
    sink->Clear();
    face.reset();
    term.notices.FireAddRow(0, 3, QString(), securities->GetAt(0));
    term.notices.FireTableClosed(0, 3, QString());
    EXPECT_TRUE(sink->Lines().isEmpty());
}

// Runs a step once, from the handler of the first TableOpened: what a client
// or the session's notice walk may do while the announcement is under way.
class OpenedHookSink : public fake::FaceSink {
public:
    void TableOpened(int32_t OpenID, int32_t SlotID, int32_t TableID) override
    {
        fake::FaceSink::TableOpened(OpenID, SlotID, TableID);
        if (auto step = std::exchange(onOpened, nullptr))
            step();
    }
    std::function<void()> onOpened;
};

TEST(SlotFaceAnnouncementTest, ARowNoticeDuringTheAnnouncementReachesNoTableBeforeItsFormat)
{
    fake::SessionTerminal term{2};
    term.Session(0).m_bConnected = 1;
    CTableBase& securities = term.Bind(0, "SECURITIES");
    term.Apply(securities, {fake::Security("TQBR", "SBER", "Sber", 12345), fake::Security("TQBR", "GAZP", "Gazprom", 16050)},
               true);
    ObjectRef<CSlotFace> face;
    ASSERT_EQ(CreateObject(face), S_OK);
    const auto sink = std::make_shared<OpenedHookSink>();
    uint32_t cookie = 0;
    ASSERT_EQ(face->Advise(sink, &cookie), S_OK);
    int32_t code = -1;
    ASSERT_EQ(face->Open(0, &code), S_OK);

    // Two tables on the one open replica, both waiting for the same
    // announcement; a row notice comes in between the first event and the
    // formats, for the first table as much as for the second.
    int32_t first = 0;
    int32_t second = 0;
    ASSERT_EQ(face->OpenTable2(0, QStringLiteral("SECURITIES"), QString(), QStringLiteral("SecCode"), 0, &first), S_OK);
    ASSERT_EQ(face->OpenTable2(0, QStringLiteral("SECURITIES"), QString(), QStringLiteral("Last"), 0, &second), S_OK);
    sink->Clear();
    sink->onOpened = [&] { term.notices.FireAddRow(0, securities.m_nTableCode, QString(), securities.GetAt(0)); };
    // The announcement the opening posted, as the main window gets to it.
    ASSERT_TRUE(PumpUntil([&] { return sink->Names().count(QStringLiteral("ReplEnd")) == 2; }));

    for (const int32_t table : {first, second}) {
        const QString id = QString::number(table);
        QStringList names;
        for (const QString& line : sink->Lines()) {
            const QStringList args = line.section(u'(', 1).split(QRegularExpression(QStringLiteral("[,)]")));
            if (args.value(2) == id)
                names.append(line.section(u'(', 0, 0));
        }
        EXPECT_EQ(names, (QStringList{"TableOpened", "TableFormat", "ClearTable", "ReplBegin", "AddRow", "AddRow",
                                      "ReplEnd"}))
            << "table " << table;
    }

    // Once announced, the tables get the session's row notices.
    sink->Clear();
    term.notices.FireUpdateRow(0, securities.m_nTableCode, QString(), securities.GetAt(1));
    EXPECT_EQ(sink->Names(), (QStringList{"UpdateRow", "UpdateRow"}));
}

// A sink whose client takes no rows for a while (one the bus refuses) says
// so; while no sink of the object takes rows, none are made or sent, and the
// table's own events still come. A row that some sink takes reaches every
// sink whole: the last one is handed the values, the others keep theirs.
struct RowGate : fake::FaceSink {
    bool takes = true;
    int asked = 0;
    bool TakesRows() override
    {
        ++asked;
        return takes;
    }
};

TEST_F(SlotFaceTablesTest, RowsNoSinkTakesAreNotSentAndTheOnesTakenReachEverySinkWhole)
{
    OpenSlot(0);
    auto second = std::make_shared<RowGate>();
    uint32_t cookie = 0;
    ASSERT_EQ(face->Advise(second, &cookie), S_OK);
    const int32_t tableId = OpenSecurities();
    EXPECT_EQ(sink->Only({QStringLiteral("AddRow")}).size(), 2);
    EXPECT_EQ(second->Lines(), sink->Lines());
    sink->Clear();
    second->Clear();
    // One sink declining while another takes: both get the row, and the one
    // declining is asked about it once (it counts the row it will not pass
    // on once, wherever it stands among the sinks).
    second->takes = false;
    second->asked = 0;
    term.Apply(*securities, {fake::Security("TQBR", "SBER", "Sber", 12400)}, false);
    const QStringList update{F("UpdateRow(%1,0,%2,%3,[\"SBER\",124])").arg(tableId).arg(RowId(0))};
    EXPECT_EQ(sink->Lines(), update);
    EXPECT_EQ(second->Lines(), update);
    EXPECT_EQ(second->asked, 1);

    // An object whose only sink declines.
    ObjectRef<CSlotFace> quiet;
    ASSERT_EQ(CreateObject(quiet), S_OK);
    auto gate = std::make_shared<RowGate>();
    gate->takes = false;
    ASSERT_EQ(quiet->Advise(gate, &cookie), S_OK);
    int32_t code = -1;
    ASSERT_EQ(quiet->Open(0, &code), S_OK);
    int32_t quietId = 0;
    ASSERT_EQ(quiet->OpenTable2(0, QStringLiteral("SECURITIES"), QString(), QStringLiteral("SecCode,Last"), 0, &quietId),
              S_OK);
    ASSERT_TRUE(PumpUntil([&] { return gate->Names().contains(QStringLiteral("ReplEnd")); }));
    EXPECT_EQ(gate->Only({QStringLiteral("TableOpened"), QStringLiteral("ReplBegin"), QStringLiteral("AddRow"),
                          QStringLiteral("ReplEnd")}),
              (QStringList{QString::fromLatin1("TableOpened(%1,0,%2)").arg(quiet->OpenID()).arg(quietId),
                           QString::fromLatin1("ReplBegin(%1,0,%2)").arg(quiet->OpenID()).arg(quietId),
                           QString::fromLatin1("ReplEnd(%1,0,%2)").arg(quiet->OpenID()).arg(quietId)}));
    EXPECT_EQ(gate->asked, 2) << "asked once per row";
    gate->Clear();
    term.Apply(*securities, {fake::Security("TQBR", "SBER", "Sber", 12500)}, false);
    EXPECT_TRUE(gate->Lines().isEmpty());
    gate->takes = true;
    term.Apply(*securities, {fake::Security("TQBR", "SBER", "Sber", 12600)}, false);
    EXPECT_EQ(gate->Lines(), QStringList{QString::fromLatin1("UpdateRow(%1,0,%2,%3,[\"SBER\",126])")
                                             .arg(quiet->OpenID())
                                             .arg(quietId)
                                             .arg(RowId(0))});
}

} // namespace
