// The relay of worker messages, headless: a fake screen records what the
// handlers show, and sessions of a small slot array receive the messages.
#include "support/ShellFixture.h"

#include "app/AppMessageBox.h"
#include "app/Relay.h"
#include "app/ShellMessages.h"
#include "core/EventList.h"
#include "core/LogSettings.h"
#include "core/LogTrace.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"

#include "session/WebResources.h"
#include "tables/rows/Security.h"
#include "tests/support/StandInSessionHost.h"

#include <QCoreApplication>
#include <QDateTime>

#include <array>

namespace {

// Records what the relay shows; also the session's host, so that session
// calls made on this thread land here.
class CFakeScreen : public IRelayUi, public StandInSessionHost {
public:
    // Takes a reference to the fixture's relay pointer, not a relay, because the relay needs a
    // finished screen and is therefore built after it.
    explicit CFakeScreen(CRelay*& relay) : m_relay(relay) {}
    // IRelayUi and ISessionHost.
    int CurrentSlot() const override { return m_nCurrent; }
    void SetConnectionIcon(int icon) override { m_icons.push_back(icon); }
    void SetRequestIcon(int icon) override { m_requestIcons.push_back(icon); }
    void SetTransferIcon(int icon) override { m_transferIcons.push_back(icon); }
    void BeginWaitCursor() override {}
    void RestoreWaitCursor() override {}
    void EndWaitCursor() override {}
    void CloseSlotWindows(int slot) override { m_closedWindows.push_back(slot); }
    // IRelayUi.
    void SetStatusText(int paneId, const QString& text) override { m_panes[paneId] = text; }
    void SetMessagePaneText(const QString& text) override { m_messagePane = text; }
    void FitLoginPane(const QString& text) override { m_fitted = text; }
    void RefreshLayout() override { ++m_nLayouts; }
    void FillSlotCombo() override { ++m_nFills; }
    // Stands in for a modal box and answers before it returns. The record is "caption|text", with
    // "|yes/no" added for a question.
    void ShowBox(const QString& caption, const QString& text, bool yesNo, HostIcon, std::function<void(int)> answered) override
    {
        m_boxes << caption + u'|' + text + (yesNo ? QStringLiteral("|yes/no") : QString());
        // The hook runs while the handler that opened the box is still active, which is how tests
        // act in the middle of a handler, for instance by pumping events as a real box would.
        if (m_onBox)
            m_onBox();
        // A box that needs no answer comes with an empty function, which must not be called.
        if (answered)
            answered(m_nAnswer);
    }
    void RedrawDescriptionColumn(int slot) override { m_descriptionRows.push_back(slot); }
    void RedrawAllViews() override { ++m_nRedraws; }
    // Runs the real event queue, so posted slot messages can arrive inside a handler just as they
    // do in the shell.
    void PumpMessages() override { QCoreApplication::processEvents(); }
    void GreyConnectCommands() override { ++m_nGreyed; }
    void DisconnectAll() override { ++m_nDisconnectAll; }
    void CheckForUpdates() override { ++m_nUpdateChecks; }
    void SendToAllViews(int message, int wparam, int lparam, const CSlotPayload* payload) override
    {
        m_viewMessages.push_back({message, wparam, lparam});
        // The cast gives null for a missing payload or one of another type; the message itself is
        // recorded either way. The payload is only read here and stays with the caller.
        if (const auto* saved = dynamic_cast<const CMsDatabasePayload*>(payload))
            m_savedSymbols << saved->m_object->m_strSymbol;
    }
    void OfferUpgrade(int slot) override { m_offers.push_back(slot); }
    void UpdateTitles() override {}
    void OpenHistoryChartForMetaStock() override { ++m_nMetaStockCharts; }
    // Counted together with the plain update check, so a test sees one number whichever way the
    // request came.
    void CheckForUpdatesFromSlot(int) override { CheckForUpdates(); }
    void RestoreChartWindows() override { ++m_nChartRestores; }
    // ISessionHost.
    QObject* MessageTarget() override { return reinterpret_cast<QObject*>(m_relay); }
    // Counts the request, then returns false, which the session takes as a cancelled dialog.
    bool ShowConnectDialog(int, ConnectDialogValues&) override { return ++m_nConnectDialogs, false; }
    // Goes into the same list as the relay's boxes, but neither runs the hook nor gives an answer.
    void ShowMessageBox(const QString& caption, const QString& text, HostIcon) override { m_boxes << caption + u'|' + text; }
    void SetStatusPaneText(int paneId, const QString& text) override { m_panes[paneId] = text; }
    void OpenTableWindow(int slot, const QString& table, int, int) override
    {
        m_openedTables << QStringLiteral("%1 %2").arg(slot).arg(table);
    }

    CRelay*& m_relay;
    QStringList m_openedTables;
    std::function<void()> m_onBox;
    int m_nCurrent = 0;
    std::vector<std::array<int, 3>> m_viewMessages;
    QStringList m_savedSymbols;
    std::vector<int> m_offers;
    std::vector<int> m_icons, m_requestIcons, m_transferIcons, m_closedWindows, m_descriptionRows;
    QHash<int, QString> m_panes;
    QString m_messagePane, m_fitted;
    QStringList m_boxes;
    // Questions are answered No unless a test changes this.
    int m_nAnswer = kAnswerNo;
    int m_nLayouts = 0, m_nFills = 0, m_nRedraws = 0, m_nGreyed = 0, m_nDisconnectAll = 0, m_nUpdateChecks = 0,
        m_nConnectDialogs = 0, m_nMetaStockCharts = 0, m_nChartRestores = 0;
};

// Owns the test's sessions and hands out plain pointers to them. A number below 0 or past the end
// gives null, which is how messages for slots that don't exist are recognised.
class CSlots : public ISlotArray {
public:
    int SlotCount() const override { return int(m_slots.size()); }
    CRequestSocket* GetSlot(int slot) const override
    {
        return slot >= 0 && slot < SlotCount() ? m_slots[size_t(slot)].get() : nullptr;
    }
    std::vector<std::unique_ptr<CRequestSocket>> m_slots;
};

// A payload that counts its own end.
class CCountedPayload : public CSlotPayload {
public:
    explicit CCountedPayload(int& freed) : m_freed(freed) {}
    ~CCountedPayload() override { ++m_freed; }
    // A reference to the test's counter, which must outlive the payload, including one waiting in
    // the event queue.
    int& m_freed;
};

// Feeds messages to a real relay with four sessions behind it and a recording screen in front.
// Send takes the direct path into Handle, while tests about queueing post their messages and let
// the event loop deliver them. Results are read from the screen's records, from the slots and from
// the event list.
class Relay : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i) {
            m_slots.m_slots.push_back(std::make_unique<CRequestSocket>());
            // A session must know its own number, because texts such as "2: Access Denied." are
            // built from it.
            m_slots.m_slots.back()->m_nSlot = i;
        }
        // The slot array and the host are process-wide pointers to members of this fixture, so
        // TearDown has to clear them before the members go.
        SetSlotArray(&m_slots);
        SetSessionHost(&m_screen);
        // Application boxes are answered OK at once, so no test waits for a user.
        SetAppBoxHandler([](QWidget*, const AppBox&) { return kAnswerOk; });
        SetMainTrans(1);
    }
    void TearDown() override
    {
        SetSessionHost(nullptr);
        SetSlotArray(nullptr);
        SetAppBoxHandler({});
    }
    // Delivers the message at once, without the event queue. The event lives on the stack, so a
    // payload that the handler didn't take is freed when this returns.
    void Send(int message, int slot, int64_t value = 0, std::unique_ptr<CSlotPayload> payload = nullptr)
    {
        SlotMessageEvent event(message, slot, value, std::move(payload));
        m_relay.Handle(event);
    }
    CRequestSocket& Slot(int i) { return *m_slots.m_slots[size_t(i)]; }
    // Looks for a record whose text matches exactly. The lock is needed because the list is shared
    // with other threads.
    static bool Logged(const QString& text)
    {
        QMutexLocker guard(&EventListLock);
        for (const auto& record : EventList)
            if (record->EVENT == text)
                return true;
        return false;
    }

    // Members are built in this order: the pointer takes the address of a relay that doesn't exist
    // yet, the screen keeps a reference to the pointer, and the relay then gets the finished
    // screen. Destruction runs backwards, so the slots go while relay and screen are still there.
    CRelay* m_relayPointer = &m_relay;
    CFakeScreen m_screen{m_relayPointer};
    CRelay m_relay{m_screen};
    CSlots m_slots;
};

// Ownership of a payload passes to the relay with the message, so a message for a slot that
// doesn't exist must still release what it carries.
TEST_F(Relay, MessagesOfNoSlotFreeTheirPayloadAndShowNothing)
{
    int freed = 0;
    const int messages[] = {WM_SLOT_STATUSTEXT, WM_SLOT_LOGINPANE, WM_SLOT_TABLESOPENED, WM_SLOT_ACCESSDENIED,
                            WM_SLOT_SECURITYERROR, WM_SLOT_CLOSEWINDOWS, WM_SLOT_PINGINFO, WM_SLOT_CONNECTING,
                            WM_SLOT_NEWSESSION, WM_SLOT_PASSWORDEXPIRY, WM_SLOT_CHECKUPDATES, WM_SLOT_NEWVERSION,
                            WM_SLOT_TABLEDATA, WM_SLOT_REFRESHDATA, WM_SLOT_TABLEPREPARE, 1289, 1290};
    for (int message : messages)
        Send(message, 999, 1, std::make_unique<CCountedPayload>(freed));
    // One release for each of the 17 messages; fewer would be a leak.
    EXPECT_EQ(freed, int(std::size(messages)));
    EXPECT_TRUE(m_screen.m_boxes.isEmpty());
    EXPECT_TRUE(m_screen.m_icons.empty());
    EXPECT_TRUE(m_screen.m_closedWindows.empty());
    EXPECT_EQ(m_screen.m_nUpdateChecks, 0);
    // And posted ones too, through the event loop.
    for (int message : messages)
        PostSlotMessage(&m_relay, message, -1, 0, std::make_unique<CCountedPayload>(freed));
    // Posted messages are delivered here, this time with slot -1, and bring the total to 34.
    PumpEvents();
    EXPECT_EQ(freed, 2 * int(std::size(messages)));
}

TEST_F(Relay, ConnectingCyclesTheIconsOfAllSlotsTogether)
{
    m_screen.m_nCurrent = 0;
    // Six messages, one of them for slot 1, so five icons are expected.
    for (int slot : {0, 1, 0, 0, 0, 0})
        Send(WM_SLOT_CONNECTING, slot);
    // Slot 1 is not current: its turn advanced the count without an icon.
    ASSERT_EQ(m_screen.m_icons.size(), 5u);
    // The starting icon isn't fixed, because the count may already have moved on before this test;
    // the later icons are judged relative to it.
    const int first = m_screen.m_icons[0];
    ASSERT_GE(first, 9);
    ASSERT_LE(first, 12);
    // Wraps within the four icons 9 to 12: two steps from 11 give 9 + (2 + 2) % 4 = 9.
    auto next = [](int icon, int steps) { return 9 + (icon - 9 + steps) % 4; };
    // The second icon is two steps after the first because slot 1 used the turn between them.
    // Starting from 9, the row is 9, 11, 12, 9, 10.
    EXPECT_EQ(m_screen.m_icons, (std::vector<int>{first, next(first, 2), next(first, 3), next(first, 4), next(first, 5)}));
    // The status text belongs to the slot and is set even when the slot isn't current.
    EXPECT_EQ(Slot(1).StatusText(), LoadResString(2208));
}

TEST_F(Relay, RefusalsShowTheirTextCloseTheSessionAndLog)
{
    // Three different limits, so the number in a text shows which of them the relay used.
    Slot(2).m_nMaxStdConnections = 3;
    Slot(2).m_nMaxInvalidPasswords = 5;
    Slot(2).m_nMaxInvalidPasswordsToDisable = 15;
    Slot(2).m_strCaption = QStringLiteral("Broker");
    // Pairs a refusal reason with its string resource, the limit put into it and the line expected
    // in the log; a number of -1 marks a text without a limit.
    struct Case {
        int reason;
        int text;
        int number;
        const char* line;
    };
    const Case cases[] = {
        {119, 2365, 3, "2: Access Denied. The maximum number (3) of concurrent connections has been exceeded."},
        {120, 2902, 5, "2: Account Temporarily Disabled. The maximum number (5) of invalid passwords has been exceeded."},
        {121, 2903, 15, "2: Account Disabled. The maximum number (15) of invalid passwords has been exceeded."},
        {7, 2285, -1, "2: Access Denied."},
    };
    for (const Case& c : cases) {
        m_screen.m_boxes.clear();
        m_screen.m_panes[35003] = QStringLiteral("[demo]");
        // Reset for each row, so that the closing checked below was caused by this row's message.
        Slot(2).m_bClosed = 0;
        Send(WM_SLOT_ACCESSDENIED, 2, c.reason);
        QString text = LoadResString(c.text);
        if (c.number >= 0)
            text.replace(QStringLiteral("%d"), QString::number(c.number));
        ASSERT_EQ(m_screen.m_boxes.size(), 1) << c.reason;
        // The box names the slot by its caption, while the log line begins with its number.
        EXPECT_EQ(m_screen.m_boxes[0], QStringLiteral("Broker: Connection Error|") + text) << c.reason;
        EXPECT_EQ(Slot(2).m_bClosed.load(), 1) << "the session was closed";
        EXPECT_TRUE(Logged(QString::fromLatin1(c.line))) << c.line;
    }
    // The gateway's message is added; a slot of an automation client gets no box.
    Slot(2).m_strRefusalMessage = QStringLiteral("  Call us.");
    m_screen.m_boxes.clear();
    Send(WM_SLOT_ACCESSDENIED, 2, 7);
    // The gateway's message follows after a blank line, and its leading spaces are kept.
    EXPECT_EQ(m_screen.m_boxes.value(0), QStringLiteral("Broker: Connection Error|Access Denied.\r\n\r\n  Call us."));
    Slot(3).m_bAutomationConnect = 1;
    m_screen.m_boxes.clear();
    Send(WM_SLOT_ACCESSDENIED, 3, 119);
    EXPECT_TRUE(m_screen.m_boxes.isEmpty());
    // The refusal still closes the session; leaving out the box is the only difference checked for
    // an automation client.
    EXPECT_EQ(Slot(3).m_bClosed.load(), 1);
}

// The text comes with the message here and is shown unchanged. Slot 1 has no caption, so the box
// names it by its two-digit number.
TEST_F(Relay, SecurityErrorShowsTheWorkersTextAndCloses)
{
    Send(WM_SLOT_SECURITYERROR, 1, 0, std::make_unique<CTextPayload>(QStringLiteral("Cannot load public key.")));
    EXPECT_EQ(m_screen.m_boxes, QStringList{QStringLiteral("01: Security Error|Cannot load public key.")});
    EXPECT_EQ(Slot(1).m_bClosed.load(), 1);
}

// The days left choose the text: -1 and 1 have texts of their own, and the other values tried
// share one with the number filled in, so 0 reads as "0" in that general text.
TEST_F(Relay, PasswordExpiryAsksWithTheTextOfTheDaysLeft)
{
    Slot(1).m_strCaption = QStringLiteral("Main");
    const struct {
        int days;
        QString text;
    } cases[] = {
        {-1, LoadResString(4526)},
        {1, LoadResString(4524)},
        {0, LoadResString(4525).replace(QStringLiteral("%d"), QStringLiteral("0"))},
        {12, LoadResString(4525).replace(QStringLiteral("%d"), QStringLiteral("12"))},
    };
    for (const auto& c : cases) {
        m_screen.m_boxes.clear();
        Send(WM_SLOT_PASSWORDEXPIRY, 1, c.days);
        // The "|yes/no" ending shows that the box was a question, which the fake answers with No.
        EXPECT_EQ(m_screen.m_boxes, QStringList{QStringLiteral("Main: Password Expiration|") + c.text + QStringLiteral("|yes/no")})
            << c.days;
    }
}

TEST_F(Relay, LoginInformationIsStoredByExactName)
{
    // Packs a name and a value the way a worker reports them: the name travels in SOURCE and the
    // value in EVENT.
    auto send = [this](const char* name, const char* value) {
        auto record = std::make_unique<CLEventEx>();
        record->SOURCE = QString::fromLatin1(name);
        record->EVENT = QString::fromLatin1(value);
        Send(WM_SLOT_PINGINFO, 1, 0, std::make_unique<CObjectPayload<CLEventEx>>(std::move(record)));
    };
    send("Description", "Demo gateway");
    send("HomePage", "http://home/");
    // The name is compared with its case, so this one matches nothing and the address stored
    // before it stays.
    send("homepage", "http://other/");
    send("UsdRate", "91abc");
    EXPECT_EQ(Slot(1).m_strDescription, QStringLiteral("Demo gateway"));
    EXPECT_EQ(m_screen.m_descriptionRows, std::vector<int>{1});
    EXPECT_EQ(Slot(1).m_strHomePage, QStringLiteral("http://home/"));
    // The digits at the start are taken and the rest is ignored: "91abc" gives 91.
    EXPECT_EQ(Slot(1).m_nUsdRate, 91);
    // Four messages, but one redraw of the views.
    EXPECT_EQ(m_screen.m_nRedraws, 1);
}

// The message pane and the transfer icon are shared by all slots, so reports from a slot in the
// background must leave them alone.
TEST_F(Relay, TransferReportsOnlyForTheCurrentSlot)
{
    m_screen.m_nCurrent = 2;
    Send(WM_SLOT_AUTOEXPORT, 1, 1);
    EXPECT_TRUE(m_screen.m_messagePane.isEmpty());
    EXPECT_TRUE(m_screen.m_transferIcons.empty());
    Send(WM_SLOT_AUTOEXPORT, 2, 1);
    EXPECT_EQ(m_screen.m_messagePane, QStringLiteral("Exporting..."));
    Send(WM_SLOT_FTPPROGRESS, 2, 6);
    EXPECT_EQ(m_screen.m_messagePane, QStringLiteral("Disconnecting from FTP server..."));
    // Step 9 brings no new text, so the text of step 6 remains.
    Send(WM_SLOT_FTPPROGRESS, 2, 9);
    EXPECT_EQ(m_screen.m_messagePane, QStringLiteral("Disconnecting from FTP server..."));
    // The three messages for slot 2 together set one transfer icon.
    EXPECT_EQ(m_screen.m_transferIcons, std::vector<int>{2});
}

TEST_F(Relay, StartUpConnectionsOpenOnlyEligibleSlots)
{
    Slot(0).m_bConnectAtStart = 1;   // no login: not opened
    Slot(1).m_strLogin = QStringLiteral("demo");
    Slot(1).m_bConnectAtStart = 1;
    Slot(2).m_strLogin = QStringLiteral("demo");
    Slot(2).m_bConnectAtStart = 0;
    Slot(3).m_strLogin = QStringLiteral("demo");
    Slot(3).m_bConnectAtStart = 1;
    Slot(3).m_bAutomationConnect = 1;
    // The message carries slot 0 but makes the relay go through all the slots. Slot 2 is passed
    // over because its start flag is off, and slot 3 because an automation client controls it.
    Send(WM_AUTOCONNECT, 0);
    // The commands are greyed once for the whole round, not once for each slot.
    EXPECT_EQ(m_screen.m_nGreyed, 1);
    // Only slot 1 asked for its connect dialog (which the fake cancels).
    EXPECT_EQ(m_screen.m_nConnectDialogs, 1);
}

// The status message is queued first. A refusal for slot 1 then opens a box whose hook pumps the
// queue, so the status message arrives while a handler is running.
TEST_F(Relay, AMessageArrivingWhileAHandlerPumpsWaitsForIt)
{
    PostSlotMessage(&m_relay, WM_SLOT_STATUSTEXT, 0, 0, std::make_unique<CStatusTextPayload>(0, QStringLiteral("later")));
    QString seenInsideTheHandler;
    m_screen.m_onBox = [&] {
        QCoreApplication::processEvents();
        seenInsideTheHandler = Slot(0).StatusText();
    };
    Send(WM_SLOT_ACCESSDENIED, 1, 7);
    // Handled inside the pump, the message would change a slot under the running handler; it has
    // to be held back instead.
    EXPECT_NE(seenInsideTheHandler, QStringLiteral("later"));
    // No events are pumped after Send, so the relay itself ran the waiting message when the
    // handler ended.
    EXPECT_EQ(Slot(0).StatusText(), QStringLiteral("later"));
}

// The counterpart of the test before: messages that only record what a worker learned are not held
// back, unlike a status text.
TEST_F(Relay, WhatAWorkerLearnedIsAppliedEvenWhileAHandlerPumps)
{
    // A blocking call of the worker that the pump runs reads the slot: the
    // values the worker posted before it are there already.
    LoginValues login;
    login.m_bComplete = true;
    login.m_strBrokerRef = QStringLiteral("R7/desk");
    login.m_nClientID = 31;
    login.m_bRight7 = 1;
    // The payload carries the slot's current run number, which ties it to the connection it came
    // from.
    PostSlotMessage(&m_relay, WM_SLOT_LOGINACCEPTED, 0, 0, std::make_unique<CLoginPayload>(Slot(0).m_nRun.load(), login));
    PostSlotMessage(&m_relay, WM_SLOT_PEERADDRESS, 0, 0,
                    std::make_unique<CPeerPayload>(Slot(0).m_nRun.load(), QStringLiteral("10.0.0.7"), 7801));
    QString seenInsideTheHandler;
    m_screen.m_onBox = [&] {
        QCoreApplication::processEvents();
        const CRequestSocket& s = Slot(0);
        seenInsideTheHandler = QStringLiteral("%1 %2 %3 %4:%5")
                                   .arg(s.m_strBrokerRef)
                                   .arg(s.m_nClientID)
                                   .arg(s.m_bRight7)
                                   .arg(s.ServerAddress())
                                   .arg(s.ServerPort());
    };
    Send(WM_SLOT_ACCESSDENIED, 1, 7);
    // Read inside the pump, so both messages had been applied before the refusal's handler
    // returned.
    EXPECT_EQ(seenInsideTheHandler, QStringLiteral("R7/desk 31 1 10.0.0.7:7801"));
    EXPECT_EQ(Slot(0).m_bLoggedIn.load(), 1);
}

TEST_F(Relay, WorkAskedForUnderAHandlerRunsOnceItReturnedAndItsPumpAnswersTheWorker)
{
    // A handler asks for work that lets messages through (as a round of
    // data asks for the automatic exports): it runs after the handler, and
    // a handshake a worker posted meanwhile is answered inside it.
    CRequestSocket& s = Slot(1);
    // Cleared first, so that finding it set later can only come from the message posted below.
    s.m_handshake[4].Reset();
    bool handshakeSeenInside = false;
    // Starts as true so that the false expected at the end proves that the work ran and looked.
    bool handlingInside = true;
    QString order;
    m_screen.m_onBox = [&] {
        // The work refers to this test's local variables. That holds because it runs before Send
        // returns.
        m_relay.WhenAtRest([&] {
            order += u'W';
            handlingInside = m_relay.IsHandling();
            PostSlotMessage(&m_relay, WM_SLOT_CLOSETABLEWINDOWS, 1, -1);
            // By now the handler has ended, so this pump handles the posted message instead of
            // holding it; otherwise a worker waiting on the handshake would stay blocked.
            QCoreApplication::processEvents();
            handshakeSeenInside = s.m_handshake[4].IsSet();
        });
        // Added after WhenAtRest has returned, so "HW" shows that the work was put off and not run
        // on the spot.
        order += u'H';
    };
    Send(WM_SLOT_ACCESSDENIED, 1, 7);
    EXPECT_EQ(order, QStringLiteral("HW"));
    EXPECT_FALSE(handlingInside);
    EXPECT_TRUE(handshakeSeenInside);
    // With no handler running it runs at once.
    m_relay.WhenAtRest([&] { order += u'N'; });
    EXPECT_EQ(order, QStringLiteral("HWN"));
}

// The worker waits for the prepared table parameters, so even a request that can't be met has to
// finish its result and set the handshake.
TEST_F(Relay, CacheHandshakeWithoutParametersLoadsNothingAndStillAnswers)
{
    CRequestSocket& s = Slot(1);
    // TRADES without an interface description: no parameter text can be built.
    auto prepare = std::make_unique<CTablePreparePayload>(s.m_nRun.load());
    prepare->m_nReference = int32_t(s.m_TRADES.m_nListId);
    prepare->m_nTableId = 5;
    prepare->m_strTableName = QStringLiteral("TRADES");
    prepare->m_result = std::make_shared<CTablePrepareResult>();
    // A second reference to the shared result, because the payload is given away with the message.
    const auto result = prepare->m_result;
    s.m_handshake[1].Reset();
    // Read before the call: once the payload has been moved, prepare is empty, and the order in
    // which arguments are evaluated isn't fixed.
    const int32_t entry = prepare->m_nEntryUid;
    Send(WM_SLOT_TABLEPREPARE, 1, entry, std::move(prepare));
    EXPECT_TRUE(s.m_handshake[1].IsSet());
    // The result is shared with the worker's thread, so its fields are read under its lock.
    std::lock_guard guard(result->lock);
    // "Done" with empty parameters and no rows is how the worker learns that there is nothing to
    // request.
    EXPECT_TRUE(result->done);
    EXPECT_TRUE(result->params.isEmpty());
    EXPECT_EQ(result->rowsHeld, 0);
    EXPECT_EQ(s.m_TRADES.GetCount(), 0);
}

TEST_F(Relay, RefreshReplyOfAClosedSessionIsSkippedButReleasesTheWorker)
{
    CRequestSocket& s = Slot(2);
    s.m_bClosed = 1;
    // Marks a refresh as under way. It must return to 0 even though the reply is skipped, or the
    // worker would go on treating the refresh as unanswered.
    s.m_nRefreshInFlight = 1;
    auto refresh = std::make_unique<CRefreshPayload>(s.m_nRun.load());
    refresh->m_reply = std::make_unique<CReply>();
    refresh->m_reply->m_data.SetSize(64);   // would not parse; it must not be tried
    Send(WM_SLOT_REFRESHDATA, 2, 0, std::move(refresh));
    EXPECT_EQ(s.m_nRefreshInFlight.load(), 0);
    EXPECT_EQ(s.GetState(), SS_DISCONNECTED);
}

TEST_F(Relay, WindowMessagesReachTheSlotAndAnswerTheirHandshakes)
{
    // An order book asked for by its key: the replica is made (no security
    // row, so no window) and the waiting sender is released.
    Send(WM_SLOT_SHOWORDERBOOK, 1, 0, std::make_unique<CTextPayload>(QStringLiteral("TQBRSBER    ")));
    EXPECT_NE(Slot(1).FindOrderbookTable(QStringLiteral("TQBRSBER    ")), nullptr);
    // A wait of 0 tests the handshake without blocking, so a missing answer fails the test instead
    // of hanging it.
    EXPECT_TRUE(Slot(1).m_handshake[5].Wait(0));
    // Without a key: nothing but the handshake.
    Send(WM_SLOT_SHOWORDERBOOK, 2);
    EXPECT_TRUE(Slot(2).m_orderbooks.empty());
    EXPECT_TRUE(Slot(2).m_handshake[5].Wait(0));
    // The window of a table an automation client asks for: opened for the
    // slot when none shows it; a replica that is gone still answers.
    Slot(1).m_openTables.push_back(std::make_unique<TABLEHANDLE>(0, &Slot(1).m_ALL_TRADES, 6, QStringLiteral("ALL_TRADES"),
                                                                 QString(), kNoTableLimit, 0, 0, 0, 0));
    Slot(1).m_ALL_TRADES.m_strTableName = QStringLiteral("ALL_TRADES");
    Slot(1).m_ALL_TRADES.m_nTableCode = 6;
    // The message names the table by its list id, and the relay has to find the replica in the
    // slot from that.
    Send(WM_SLOT_RESTORELAYOUT, 1, int32_t(Slot(1).m_ALL_TRADES.m_nListId));
    EXPECT_TRUE(Slot(1).m_handshake[3].Wait(0));
    EXPECT_EQ(m_screen.m_openedTables, QStringList{QStringLiteral("1 ALL_TRADES")});
    Send(WM_SLOT_RESTORELAYOUT, 1, 123456);
    EXPECT_TRUE(Slot(1).m_handshake[3].Wait(0));
    // Still one window: the unknown id was answered without opening another.
    EXPECT_EQ(m_screen.m_openedTables.size(), 1);
    // Closing the windows of a replica that is gone still answers.
    Send(WM_SLOT_CLOSETABLEWINDOWS, 1, 123456);
    EXPECT_TRUE(Slot(1).m_handshake[4].Wait(0));
    // A security window of the current slot needs the security.
    auto request = [](const char* code) {
        return std::make_unique<COrderbookPayload>(
            std::make_unique<CParams>(QString(), QStringLiteral("TQBR"), QString::fromLatin1(code)));
    };
    // Slot 0 is current and holds no security "NONE", so neither the order book nor the chart
    // request may create a replica.
    Send(WM_CURSLOT_ORDERBOOK, 0, 0, request("NONE"));
    Send(WM_CURSLOT_PLOT, 0, 0, request("NONE"));
    EXPECT_TRUE(Slot(0).m_orderbooks.empty());
    // Every view hears of a security added to the history data, with its database.
    auto saved = std::make_unique<CMsDatabase>();
    saved->m_strSymbol = QStringLiteral("SBER");
    // There is no slot 7. For this message the two numbers are plain values handed on to the
    // views, so the missing slot doesn't stop it.
    Send(WM_METASTOCK_SECURITYADDED, 7, 9, std::make_unique<CMsDatabasePayload>(std::move(saved)));
    EXPECT_EQ(m_screen.m_viewMessages, (std::vector<std::array<int, 3>>{{WM_METASTOCK_SECURITYADDED, 7, 9}}));
    EXPECT_EQ(m_screen.m_savedSymbols, QStringList{QStringLiteral("SBER")});
    // The shell's own chart requests reach the screen once each.
    Send(WM_OPEN_METASTOCK_CHART, 0);
    Send(WM_RESTORE_CHARTS, 0);
    EXPECT_EQ(m_screen.m_nMetaStockCharts, 1);
    EXPECT_EQ(m_screen.m_nChartRestores, 1);
}

TEST_F(Relay, OpenSessionStartsTheSlotAsItsFlagSays)
{
    // Not automatic: the connect dialog asks first; cancelled, nothing starts.
    Send(WM_SLOT_OPENSESSION, 2, 0);
    // The fake cancels the dialog, so the slot has to remain disconnected.
    EXPECT_EQ(m_screen.m_nConnectDialogs, 1);
    EXPECT_EQ(Slot(2).GetState(), SS_DISCONNECTED);
    // A slot that does not exist opens nothing.
    Send(WM_SLOT_OPENSESSION, 9, 0);
    EXPECT_EQ(m_screen.m_nConnectDialogs, 1);
}

// An update check and an offer both name the slot they come from, and one naming a slot that
// doesn't exist is dropped.
TEST_F(Relay, UpdateChecksAndOffersComeOnlyForExistingSlots)
{
    Send(WM_SLOT_CHECKUPDATES, 2);
    EXPECT_EQ(m_screen.m_nUpdateChecks, 1);
    Send(WM_SLOT_CHECKUPDATES, 50);
    EXPECT_EQ(m_screen.m_nUpdateChecks, 1);
    Send(WM_SLOT_NEWVERSION, 3);
    Send(WM_SLOT_NEWVERSION, 77);
    EXPECT_EQ(m_screen.m_offers, std::vector<int>{3});
}

TEST_F(Relay, ANewWebResourcesAddressReloadsTheMenuAtOnce)
{
    g_nResourcesRefreshPeriod = 10;
    CRequestSocket& s = Slot(1);
    // One blank entry serves as a marker: while it is in the list, the old menu has not been
    // replaced.
    s.m_webResources.push_back(RES_MENU_ITEM{});
    // Loaded just now, so the ten-unit period has not run out when the refresh below asks.
    s.m_nWebResourcesLoaded = QDateTime::currentSecsSinceEpoch();
    // A refresh within the period keeps the menu ...
    s.LoadWebResources(false);
    // Without this check an empty menu at the end might come from the ordinary refresh and not
    // from the new address.
    ASSERT_EQ(s.m_webResources.size(), 1u);
    // ... the announced address does not wait for it.
    auto record = std::make_unique<CLEventEx>();
    record->SOURCE = QStringLiteral("WebResources");
    record->EVENT = QStringLiteral("ftp://resources.invalid/");
    Send(WM_SLOT_PINGINFO, 1, 0, std::make_unique<CObjectPayload<CLEventEx>>(std::move(record)));
    EXPECT_EQ(s.m_strWebResources, QStringLiteral("ftp://resources.invalid/"));
    // The marker is gone, so the old menu was dropped at once. The address uses the reserved
    // "invalid" domain, which never resolves, so no new entries can arrive.
    EXPECT_TRUE(s.m_webResources.empty());
}

} // namespace
