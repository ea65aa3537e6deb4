// A slot's order-book windows across a restart of the terminal against the
// local gateway: opened by the session for a security, saved under that
// security when the slot closes, reopened with their space when its tables
// are open again; a security that is gone closes its window instead; a
// broadcast message opens the messages window.
#include "support/TableFixture.h"

#include "app/ShellMessages.h"
#include "core/iface/MicexCodes.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"

#include <QTableView>
#include "tests/support/Screenshot.h"

#include <QMdiArea>

namespace {

class SlotWindowsGateway : public CTableFixture {
protected:
    CLSecurity* Security(const char* code)
    {
        for (CItem* item : Slot0().m_SECURITIES) {
            auto* row = static_cast<CLSecurity*>(item);
            if (row->SECCODE.trimmed() == QLatin1String(code) && row->SECBOARD.trimmed() == QLatin1String("TQBR"))
                return row;
        }
        return nullptr;
    }
    CChildFrame* Book(const char* code)
    {
        for (CChildFrameBase* f : FindTableFrames(m_nSlot, QStringLiteral("ORDERBOOK")))
            if (auto* book = dynamic_cast<CChildFrame*>(f); book && book->SecCode().trimmed() == QLatin1String(code))
                return book;
        return nullptr;
    }
    // Ends the terminal as the user would and leaves the gateway running.
    void Restart()
    {
        m_app->MainFrame()->DisconnectAll();
        ASSERT_TRUE(PumpUntil([this] { return !Slot0().Worker(); }));
        m_app->ExitInstance();
        m_app.reset();
        ASSERT_TRUE(StartReady());
    }
};

TEST_F(SlotWindowsGateway, OrderBooksComeBackPerSecurityAfterARestart)
{
    Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("CurrentSpaceID"), 0); });
    ASSERT_TRUE(StartReady());
    CRequestSocket& s = Slot0();
    CLSecurity* brvk = Security("BRVK");
    CLSecurity* krln = Security("KRLN");
    ASSERT_TRUE(brvk && krln);
    s.ShowOrderbook(s.SecurityVariant(*brvk), -1, 0, 0, 0, 1, 2);
    s.ShowOrderbook(s.SecurityVariant(*krln), -1, 0, 0, 0, 1, -1);
    ASSERT_NE(Book("BRVK"), nullptr);
    ASSERT_NE(Book("KRLN"), nullptr);
    EXPECT_EQ(Book("BRVK")->Space(), 2);
    ASSERT_TRUE(PumpUntil([&] { return Book("BRVK")->View()->List()->model()->rowCount() > 0; }))
        << "the book's table was opened at the gateway";
    // The user closes KRLN's book; BRVK's stays open until the terminal ends.
    Book("KRLN")->close();
    ASSERT_TRUE(PumpUntil([&] { return Book("KRLN") == nullptr; }));

    Restart();
    ASSERT_TRUE(PumpUntil([&] { return Book("BRVK") != nullptr; })) << "BRVK's book was not restored";
    EXPECT_EQ(Book("KRLN"), nullptr) << "a book the user closed stays closed";
    EXPECT_EQ(Book("BRVK")->Space(), 2);
    EXPECT_EQ(FindTableFrames(m_nSlot, QStringLiteral("ORDERBOOK")).size(), 1);
    ASSERT_TRUE(PumpUntil([&] { return Book("BRVK")->View()->List()->model()->rowCount() > 0; }));
    SaveScreenshot(&Frame(), QStringLiteral("tableviews_orderbook_restored"));

    // A security that is gone closes its book when the books are restored.
    CLSecurity* again = Security("BRVK");
    ASSERT_NE(again, nullptr);
    again->m_nState |= kStateDeleted;
    Slot0().RestoreOrderbookWindows();
    EXPECT_TRUE(PumpUntil([&] { return Book("BRVK") == nullptr; }));
    again->m_nState &= uint8_t(~kStateDeleted);
}

TEST_F(SlotWindowsGateway, TheCurrentSlotsBookOpensFromTheMainWindowsMessage)
{
    ASSERT_TRUE(StartReady());
    auto request = std::make_unique<COrderbookPayload>(
        std::make_unique<CParams>(QString(), QStringLiteral("TQBR"), Security("KRLN")->SECCODE));
    PostSlotMessage(Frame().Relay(), WM_CURSLOT_ORDERBOOK, 0, 0, std::move(request));
    ASSERT_TRUE(PumpUntil([&] { return Book("KRLN") != nullptr; }));
    EXPECT_EQ(Frame().MdiArea()->activeSubWindow(), Book("KRLN"));
}

} // namespace
