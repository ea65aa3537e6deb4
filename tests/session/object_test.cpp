// The session object on its own: its values before any settings, its order
// books, the response-time text and the two user-interface operations that
// need no worker (make the slot current, forget its login).
#include "support/SessionHarness.h"

#include "tables/rows/BoardRows.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>

namespace {

TEST(SessionObject, NewSessionHoldsTheDocumentedValues)
{
    // Built directly, without a CSessionEnvironment, so the values checked are those a session has
    // from construction alone.
    CRequestSocket s;
    EXPECT_EQ(s.GetState(), SS_DISCONNECTED);
    EXPECT_EQ(s.m_nRemotePort, 7800);
    EXPECT_EQ(s.m_nFirmID, -1);
    EXPECT_EQ(s.m_nClientID, -1);
    EXPECT_EQ(s.m_nConnection, -1);
    EXPECT_EQ(s.m_nPeriod1, 500);
    EXPECT_EQ(s.m_nPeriod2, 10000);
    EXPECT_EQ(s.m_nMaxInvalidPasswords, 5);
    EXPECT_EQ(s.m_nMaxInvalidPasswordsToDisable, 15);
    EXPECT_EQ(s.m_nUnavailabilityPeriod, 300);
    EXPECT_EQ(s.m_nPasswordValidityPeriod, 365);
    EXPECT_EQ(s.m_nPasswordExpirationMark, 30);
    EXPECT_EQ(s.m_nPasswordExpirationMode, 0);
    EXPECT_EQ(s.m_nIcebergSupport, -1);
    EXPECT_EQ(s.m_bClosed.load(), 1);
    // An unset digest is 16 zero bytes and not an empty array, so it already has the length of an
    // MD5 digest.
    EXPECT_EQ(s.m_passwordDigest, QByteArray(16, '\0'));
    EXPECT_EQ(s.Worker(), nullptr);
    const auto replicas = s.StandardReplicas();
    EXPECT_EQ(replicas.size(), 40u);
    for (const auto& [replica, code] : replicas)
        EXPECT_EQ(replica->GetCount(), 0) << code;
    // The start time is held as seconds since the epoch. Converted to local time it has to be six
    // in the morning of the current day.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(s.m_nChartDataStartTime);
    EXPECT_EQ(start.date(), QDate::currentDate());
    EXPECT_EQ(start.time(), QTime(6, 0));
}

TEST(SessionObject, OrderBooksAreFoundByKeyWithoutTrailingBlanksButCaseMatters)
{
    CRequestSocket s;
    // The session owns the book once it is moved into the vector. The raw pointer is taken before
    // the move and stays good while the vector grows, since only the owning pointers move, not the
    // books.
    auto add = [&](const char* key) {
        auto book = std::make_unique<CTableBase>();
        book->m_strParams = QString::fromLatin1(key);
        CTableBase* raw = book.get();
        s.m_orderbooks.push_back(std::move(book));
        return raw;
    };
    // Blanks are tried on both sides: here the stored key has them and the lookup does not, while
    // for the second book it is the lookup that has them.
    CTableBase* sber = add("TQBRSBER    ");
    CTableBase* gazp = add("TQBRGAZP");
    add("TQBRLKOH");
    EXPECT_EQ(s.FindOrderbookTable(QStringLiteral("TQBRSBER")), sber);
    EXPECT_EQ(s.FindOrderbookTable(QStringLiteral("TQBRGAZP   ")), gazp);
    EXPECT_EQ(s.FindOrderbookTable(QStringLiteral("tqbrgazp")), nullptr);
    // One letter short of a stored key: a beginning that fits is not enough.
    EXPECT_EQ(s.FindOrderbookTable(QStringLiteral("TQBRGAZ")), nullptr);
    // The three books are freed with the session (the sanitizers watch it).
}

TEST(SessionObject, ResponseTimeKeepsThreeSignificantPlacesAtMost)
{
    CSessionEnvironment env;
    CRequestSocket& s = env.Slot(0);
    env.m_host.m_bConnectionManager = true;
    // The value before rounding picks the number of decimals: 0.5 gets two, 1.0 and 9.99 get one,
    // 10.0 and above get none. So 9.99 shows as "10.0 ms", while an exact 10.0 shows as "10 ms".
    // The last case matters further down, as its text is what the pane keeps.
    const std::pair<double, const char*> cases[] = {
        {9.99, "10.0 ms"}, {0.5, "0.50 ms"}, {10.0, "10 ms"}, {123.4, "123 ms"}, {1.0, "1.0 ms"}};
    for (const auto& [ms, text] : cases) {
        s.m_dResponseTime = ms;
        s.ShowResponseTime();
        EXPECT_EQ(env.m_host.m_panes.value(kPaneResponseTime), QString::fromLatin1(text)) << ms;
    }
    // Only the current slot's pane shows it.
    env.m_host.m_nCurrentSlot = 1;
    // 55 would show as another text, so a pane that still reads "1.0 ms" from the loop's last case
    // proves that the call left it alone.
    s.m_dResponseTime = 55;
    s.ShowResponseTime();
    EXPECT_EQ(env.m_host.m_panes.value(kPaneResponseTime), QStringLiteral("1.0 ms"));
}

TEST(SessionObject, ActivateMakesTheSlotCurrentAndShowsItsState)
{
    CSessionEnvironment env;
    CRequestSocket& s = env.Slot(2);
    // Starting from another slot makes the change to 2 visible.
    env.m_host.m_nCurrentSlot = 0;
    s.m_nConnections = 1;
    EXPECT_EQ(s.Activate(), 7) << "the result of raising the slot's windows";
    EXPECT_EQ(env.m_host.m_nCurrentSlot.load(), 2);
    EXPECT_EQ(env.m_host.m_panes.value(kPaneStatus), QStringLiteral("Disconnected"));
}

TEST(SessionObject, ClearLoginForgetsTheLoginAndSavesIt)
{
    CSessionEnvironment env;
    CRequestSocket& s = env.Slot(0);
    // Each field checked after the call is filled first, so an empty value there is the work of
    // ClearLogin and not a leftover from construction.
    s.m_strLogin = QStringLiteral("trader");
    s.m_strServer = QStringLiteral("gate:7800");
    s.m_strCaption = QStringLiteral("Main");
    s.m_strServerName = QStringLiteral("MICEX");
    s.m_strPublicKey = QStringLiteral("ABCD");
    s.m_strPublicKeyName = QStringLiteral("gate");
    s.m_sessionKey = QByteArray(16, 'k');
    s.m_passwordDigest = QByteArray(16, 'd');
    s.m_bSavePassword = 1;
    s.m_nSentBytes = 100;
    s.m_nConnections = 3;
    s.ClearLogin();
    EXPECT_TRUE(s.m_strLogin.isEmpty());
    EXPECT_TRUE(s.m_strServer.isEmpty());
    EXPECT_TRUE(s.m_strCaption.isEmpty());
    EXPECT_TRUE(s.m_strServerName.isEmpty());
    EXPECT_TRUE(s.m_strPublicKey.isEmpty());
    EXPECT_TRUE(s.m_strPublicKeyName.isEmpty());
    EXPECT_TRUE(s.m_sessionKey.isEmpty());
    // The two secrets are reset in different ways: the session key becomes empty, while the digest
    // goes back to 16 zero bytes, as in a new session.
    EXPECT_EQ(s.m_passwordDigest, QByteArray(16, '\0'));
    EXPECT_EQ(s.m_nSentBytes.load(), 0);
    EXPECT_EQ(s.m_nConnections.load(), 0);
    EXPECT_TRUE(s.StatusText().isEmpty());
    const QString init = s.SlotSection("Initialization\\");
    // The "?" default tells a missing entry from one saved as empty. Getting an empty string means
    // that ClearLogin really wrote the entry.
    EXPECT_EQ(env.m_profile->GetProfileString(init, QStringLiteral("Login"), QStringLiteral("?")), QString());
    EXPECT_EQ(env.m_profile->GetProfileString(init, QStringLiteral("RemoteServer"), QStringLiteral("?")), QString());
    // The notice comes through the event loop, and exactly one is expected.
    EXPECT_TRUE(PumpUntil([&] { return env.m_host.m_sink.Count(WM_SLOT_LISTCHANGED) == 1; }));
}

TEST(SessionObject, AWorkersCallRunsOnTheUiThreadOrGivesUpWhenStopped)
{
    CSessionEnvironment env;
    CEvent stop;
    QThread* ranOn = nullptr;
    // -1 means that the call has not returned yet, 1 that the function ran, and 0 that the wait
    // was given up.
    std::atomic<int> result{-1};
    std::thread worker([&] {
        result = CallOnUiThread(&env.m_host, [&ranOn] { ranOn = QThread::currentThread(); }, &stop, SystemClock()) ? 1 : 0;
    });
    // The worker is blocked until this thread runs its function, so the events have to be pumped
    // before the join. Joining first would leave both threads waiting for each other.
    EXPECT_TRUE(PumpUntil([&] { return result.load() != -1; }));
    worker.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(ranOn, QThread::currentThread());

    // Nobody serves the UI thread: the stop request ends the wait; the call
    // still runs later with what it owns.
    auto calls = std::make_shared<std::atomic<int>>(0);
    result = -1;
    std::thread stopped([&] {
        result = CallOnUiThread(&env.m_host, [calls] { ++*calls; }, &stop, SystemClock()) ? 1 : 0;
    });
    // No events are pumped between starting the thread and joining it, so the function cannot run
    // and only the stop request can end the wait.
    stop.Set();
    stopped.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(stop.IsSet()) << "the stop request stays for the caller's other waits";
    EXPECT_EQ(calls->load(), 0);
    // The abandoned call is still queued and runs now, after its thread has ended. This is why the
    // lambda holds the shared counter by value.
    PumpEvents();
    EXPECT_EQ(calls->load(), 1);
}

} // namespace

// The table model reads the slot's own settings through its session
// interface; left to the interface's defaults, a window would save on close
// with SaveOnClose off and show order numbers without the slot's offset.
TEST(SessionObject, TheTableModelSeesTheSlotsOwnSettings)
{
    CSessionEnvironment env;
    CRequestSocket& s = env.Slot(3);
    // The calls go through the interface the table model uses, so a method that the session failed
    // to override would answer with the interface's own value.
    const ITableSession& table = s;
    EXPECT_EQ(table.DocumentSection(), QStringLiteral("Documents\\03")) << "before the sections are loaded";
    s.m_bSaveOnClose = 0;
    s.m_nOrdersOffset = 5000;
    s.m_strCcpNegDealBoards = QStringLiteral("AAAA");
    s.m_nBkgUserVolatility = 0x123456;
    EXPECT_FALSE(table.SaveOnClose());
    EXPECT_EQ(table.OrdersOffset(), 5000);
    EXPECT_EQ(table.CcpNegDealBoards(), QStringLiteral("AAAA"));
    EXPECT_EQ(table.BkgUserVolatility(), 0x123456u);
    // Once set, the section is passed on as it stands, without adding the slot number. The start
    // section is separate and may name another slot, here 07.
    s.m_strDocSection = QStringLiteral("Documents");
    s.m_strStartDocSection = QStringLiteral("Documents\\07");
    EXPECT_EQ(table.DocumentSection(), QStringLiteral("Documents"));
    EXPECT_EQ(table.StartDocumentSection(), QStringLiteral("Documents\\07"));
}
