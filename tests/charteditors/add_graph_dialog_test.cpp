// "Add Graph": the typed ticker split into board and code, the typed ticker
// found among the slot's securities (or said not found, the dialog kept
// open), the OK rule of the Name, the depth arrows and their validation, and
// rows picked from the securities table with the dialog's depth, exchange id
// and skip flag.
#include "tests/core/support/QStringPrinter.h"
#include "support/EditorTest.h"
#include "tests/charts/support/ChartTest.h"

#include "charteditors/AddGraphDlg.h"
#include "controls/ListCtrlEx.h"
#include "controls/MessageBox.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Security.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

using namespace editortest;

// Drives the Add Graph dialog with real key and mouse events against a slot array built in memory,
// where slot 1 holds four securities on the board TQBR and slot 0 holds none. SetUp installs the
// profile, the slot array and a message box handler process-wide, and TearDown takes them out
// again before the members behind them die. The handler collects texts in m_messages, so a refused
// OK shows up as a counted message. Dialog tests fill controls by id, press OK or the table
// button, then read result() and m_securities. TypedTicker builds on the same setup and adds codes
// that trade on several boards.
class AddGraph : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureWidgetApplication(); }

    void SetUp() override
    {
        // A fatal failure here ends SetUp and makes GoogleTest skip the test body, so no test runs
        // without a folder for the profile.
        ASSERT_TRUE(m_dir.isValid());
        m_profile = std::make_unique<CProfile>(m_dir.filePath(QStringLiteral("profile.ini")));
        // The fixture keeps ownership. Only a raw pointer is handed out, which is why TearDown has
        // to reset it.
        SetAppProfile(m_profile.get());
        CRequestSocket& session = *m_slots.m_session;
        // The not-found and several-boards texts quote this caption, so the expected strings in
        // the ticker table below depend on it.
        session.m_strCaption = QStringLiteral("demo");
        auto* b = new CLBoard();
        b->BOARDID = QStringLiteral("TQBR");
        b->BOARDNAME = QStringLiteral("Shares");
        session.m_BOARDS.AddTail(b);
        // The order matters to the picker tests, which choose by row number: row 0 is GAZP, 1 is
        // LKOH, 2 is SBER and 3 is VTBR.
        for (const char* code : {"GAZP", "LKOH", "SBER", "VTBR"})
            m_slots.AddSecurity(QStringLiteral("TQBR"), QString::fromLatin1(code), QString::fromLatin1(code), 2, 1);
        SetSlotArray(&m_slots);
        // The lambda captures this, so it must not stay installed after the fixture is gone. The
        // handler it replaces is kept for TearDown.
        m_previousBox = SetMessageBoxHandler([this](QWidget*, const QString& text) { m_messages << text; });
    }

    void TearDown() override
    {
        // The handler goes first because it writes into m_messages. The two global pointers are
        // cleared while m_slots and m_profile still exist, as members are destroyed only after
        // TearDown returns.
        SetMessageBoxHandler(m_previousBox);
        SetSlotArray(nullptr);
        SetAppProfile(nullptr);
    }

    // Declared first and therefore destroyed last: the folder outlives m_profile, whose file lies
    // in it.
    QTemporaryDir m_dir;
    std::unique_ptr<CProfile> m_profile;
    ChartSlots m_slots;
    MessageBoxHandler m_previousBox;
    // One entry for each message box raised, oldest first. The size tells how often the dialog
    // refused something.
    QStringList m_messages;
};

// With a colon, the left part is padded or cut to four characters: "AB:X" gives "AB  " and
// "ABCDEF:X" gives "ABCD". Without one, the first four characters are the board and the rest is
// the code, so "ABCDQRST" splits after the D. A short "ABC" is all board, left unpadded, with an
// empty code. Outer blanks do not count.
TEST(AddGraphTicker, SplitsIntoAFourCharacterBoardAndTheCode)
{
    struct Case {
        const char* ticker;
        const char* board;
        const char* code;
    };
    const Case cases[] = {
        {"ABCD:QRST", "ABCD", "QRST"},
        {"AB:X", "AB  ", "X"},
        {"ABCDEF:X", "ABCD", "X"},
        {"ABCDQRST", "ABCD", "QRST"},
        {"ABC", "ABC", ""},
        {"  TQBR:SBER  ", "TQBR", "SBER"},
        {"   ", "", ""},
        {":CODE", "    ", "CODE"},
    };
    for (const Case& c : cases) {
        // Both strings start out filled, so the cases that expect "" prove that SplitTicker
        // overwrites its outputs even when it finds nothing to put there.
        QString board = QStringLiteral("stale"), code = QStringLiteral("stale");
        CAddGraphDialog::SplitTicker(QString::fromLatin1(c.ticker), board, code);
        EXPECT_EQ(board, QString::fromLatin1(c.board)) << c.ticker;
        EXPECT_EQ(code, QString::fromLatin1(c.code)) << c.ticker;
    }
}

// Slot 0 has no securities to look in: the typed ticker is taken as typed.
TEST_F(AddGraph, OkNeedsANameAndAddsTheTypedSecurity)
{
    CAddGraphDialog dialog(0);
    dialog.show();
    // Control 1 is the accepting button, here and in the securities picker used further down.
    auto* ok = Ctl<QPushButton>(&dialog, 1);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(ok->toolTip().isEmpty()) << "a greyed OK says why";
    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kName), QStringLiteral("   "));
    EXPECT_FALSE(ok->isEnabled());
    // Enter on the blank Name adds nothing either.
    QTest::keyClick(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kName), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.m_securities.empty());

    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kName), QStringLiteral("Sber"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(ok->toolTip().isEmpty());
    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kTicker), QStringLiteral("TQ:SBER"));
    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kMarket), QStringLiteral("MICEX"));
    // The largest depth that is accepted. One more, 2147483648, is among the bad depths refused in
    // the depth test.
    Ctl<QLineEdit>(&dialog, CAddGraphDialog::kDepth)->setText(QStringLiteral("2147483647"));
    Ctl<QCheckBox>(&dialog, CAddGraphDialog::kSkipEmpty)->setChecked(true);
    Snap(&dialog, QStringLiteral("add_graph"));
    QTest::mouseClick(ok, Qt::LeftButton);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.m_securities.size(), 1u);
    const CSecurity& s = dialog.m_securities[0];
    EXPECT_EQ(s.slot, 0);
    // The three blanks typed earlier are still in the edit. The OK rule ignores blanks, but the
    // name is stored untrimmed.
    EXPECT_EQ(s.displayName, QStringLiteral("   Sber"));
    // The name field carries the exchange id from the Market edit. The text of the Name edit goes
    // to displayName.
    EXPECT_EQ(s.name, QStringLiteral("MICEX"));
    // The two-letter board from "TQ:SBER" is padded to four characters, and Entries() passes the
    // padding on unchanged.
    EXPECT_EQ(s.board, QStringLiteral("TQ  "));
    EXPECT_EQ(s.code, QStringLiteral("SBER"));
    EXPECT_EQ(s.historyDepth, 2147483647);
    EXPECT_EQ(s.skip, 1);
    const std::vector<AddGraphEntry> entries = dialog.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].board, QStringLiteral("TQ  "));
    EXPECT_TRUE(m_messages.isEmpty());
}

// The slot's securities with a code on several boards: SBER on TQBR, the
// base board the login names, and on EQRP; MOEX on two boards neither of
// which is a base board.
class TypedTicker : public AddGraph {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, since the loop below marks the rows it adds.
        AddGraph::SetUp();
        CRequestSocket& session = *m_slots.m_session;
        // Runs before the EQRP, PTEQ and RPMA rows exist, so this loop marks the four TQBR rows
        // and no others. Moving it below the additions would mark SBER on EQRP and both MOEX rows
        // as well, and blur the base board distinction the cases rely on.
        for (CItem* item : session.m_SECURITIES)
            if (auto* row = dynamic_cast<CLSecurity*>(item))
                row->BoardListed = 1;
        for (const char* id : {"EQRP", "PTEQ", "RPMA"}) {
            auto* b = new CLBoard();
            b->BOARDID = QString::fromLatin1(id);
            session.m_BOARDS.AddTail(b);
        }
        AddSecurityRow(session, QStringLiteral("EQRP"), QStringLiteral("SBER"), QStringLiteral("SBER"), 2, 1);
        AddSecurityRow(session, QStringLiteral("PTEQ"), QStringLiteral("MOEX"), QStringLiteral("MOEX"), 2, 1);
        AddSecurityRow(session, QStringLiteral("RPMA"), QStringLiteral("MOEX"), QStringLiteral("MOEX"), 2, 1);
        // A row the exchange took back is no security to draw.
        CLSecurity* gone = AddSecurityRow(session, QStringLiteral("TQBR"), QStringLiteral("GONE"), QStringLiteral("GONE"), 2, 1);
        // Sets the hidden bit and leaves the other state bits alone. The cast is there because the
        // OR is computed as int.
        gone->m_nState = uint8_t(gone->m_nState | kStateHidden);
    }

    // Calls the search directly, without a dialog. The result carries either a row or a problem
    // text, and the table below checks both sides for every case.
    CAddGraphDialog::TickerMatch Find(const char* ticker, const char* exchange)
    {
        return CAddGraphDialog::FindTypedSecurity(*m_slots.m_session, QString::fromLatin1(ticker),
                                                  QString::fromLatin1(exchange));
    }
};

TEST_F(TypedTicker, NamesTheSecurityOrSaysWhatWasNotFound)
{
    struct Case {
        const char* ticker;
        const char* exchange;
        const char* key;       // board and code found, "" for none
        const char* problem;   // a part of what the trader is told
    };
    // "VTBR" must be tried as a code, because a bare split of so short a ticker would leave no
    // code at all. The exchange text settles a tie only when it names a board that has the code:
    // RPMA picks one MOEX row, MICEX does not. "TQBR:MOEX" names a known board without that code,
    // so the answer lists the boards that do have it.
    const Case cases[] = {
        {"VTBR", "", "TQBRVTBR", ""},
        {"  vtbr ", "", "TQBRVTBR", ""},
        {"SBER", "", "TQBRSBER", ""},
        {"SBER", "EQRP", "EQRPSBER", ""},
        {"EQRP:SBER", "", "EQRPSBER", ""},
        {"eqrp:sber", "", "EQRPSBER", ""},
        {"EQRPSBER", "", "EQRPSBER", ""},
        {"MOEX", "RPMA", "RPMAMOEX", ""},
        {"MOEX", "", "", "\"MOEX\" trades on several boards of demo: PTEQ, RPMA."},
        {"MOEX", "MICEX", "", "for example PTEQ:MOEX"},
        {"TQBR:MOEX", "", "", "MOEX trades on PTEQ, RPMA"},
        {"NOPE", "", "", "No security \"NOPE\" among the securities of demo."},
        {"NOPE", "", "", "its board, a colon and the code (TQBR:SBER)"},
        {"GONE", "", "", "No security \"GONE\""},
        {"TQBR:", "", "", "No security \"TQBR:\""},
        {"  ", "", "", "Type the security's ticker"},
    };
    for (const Case& c : cases) {
        const CAddGraphDialog::TickerMatch match = Find(c.ticker, c.exchange);
        // Board and code are joined into one string, such as "TQBR" and "VTBR" into "TQBRVTBR". A
        // null row gives an empty key, which is what the failing cases expect.
        const QString key = match.row ? match.row->SECBOARD + match.row->GetCode() : QString();
        EXPECT_EQ(key, QString::fromLatin1(c.key)) << c.ticker << " / " << c.exchange;
        // Only a part of the text is compared, which lets NOPE appear twice to check both the
        // opening and the hint of one message. An empty expectation means there must be no message
        // at all.
        if (*c.problem) {
            EXPECT_TRUE(match.problem.contains(QString::fromLatin1(c.problem)))
                << c.ticker << ": " << match.problem.toStdString();
        } else {
            EXPECT_TRUE(match.problem.isEmpty()) << c.ticker << ": " << match.problem.toStdString();
        }
    }
}

TEST_F(TypedTicker, OkKeepsTheDialogOpenUntilTheTickerNamesASecurity)
{
    CAddGraphDialog dialog(1);
    dialog.show();
    auto* ticker = Ctl<QLineEdit>(&dialog, CAddGraphDialog::kTicker);
    EXPECT_TRUE(ticker->placeholderText().contains(u':')) << "the forms a ticker takes";
    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kName), QStringLiteral("Moex"));
    QTest::keyClicks(ticker, QStringLiteral("MOEX"));
    // MOEX trades on PTEQ and RPMA and nothing chooses between them, so this OK is refused with
    // one message.
    QTest::mouseClick(Ctl<QPushButton>(&dialog, 1), Qt::LeftButton);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("PTEQ, RPMA"))) << m_messages[0].toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.m_securities.empty());
    EXPECT_EQ(ticker->text(), QStringLiteral("MOEX")) << "what was typed stays";

    // The board typed where the exchange id goes picks the board, and is no
    // exchange the history is asked from.
    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kMarket), QStringLiteral("RPMA"));
    QTest::mouseClick(Ctl<QPushButton>(&dialog, 1), Qt::LeftButton);
    // Still the one message from the first attempt: the second OK raised none.
    EXPECT_EQ(m_messages.size(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.m_securities.size(), 1u);
    EXPECT_EQ(dialog.m_securities[0].board, QStringLiteral("RPMA"));
    EXPECT_EQ(dialog.m_securities[0].code, QStringLiteral("MOEX"));
    EXPECT_EQ(dialog.m_securities[0].name, QString());
    EXPECT_EQ(dialog.m_securities[0].slot, 1);
}

// The counterpart of the RPMA case above. MICEX is no board of the session, so it does not affect
// the search and is kept as the exchange id, while GAZP is found on TQBR by its code alone.
TEST_F(TypedTicker, AnExchangeIdStaysTheHistorysExchange)
{
    CAddGraphDialog dialog(1);
    dialog.show();
    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kName), QStringLiteral("Gazprom"));
    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kTicker), QStringLiteral("GAZP"));
    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kMarket), QStringLiteral("MICEX"));
    QTest::mouseClick(Ctl<QPushButton>(&dialog, 1), Qt::LeftButton);
    EXPECT_TRUE(m_messages.isEmpty());
    ASSERT_EQ(dialog.m_securities.size(), 1u);
    EXPECT_EQ(dialog.m_securities[0].board, QStringLiteral("TQBR"));
    EXPECT_EQ(dialog.m_securities[0].code, QStringLiteral("GAZP"));
    EXPECT_EQ(dialog.m_securities[0].name, QStringLiteral("MICEX"));
}

// A chart window draws only securities of the slot: without them loaded
// nothing can be found, and the trader is told so instead of a silent close.
TEST_F(AddGraph, AWindowsDialogWaitsForTheSlotsSecurities)
{
    CAddGraphDialog dialog(0);
    // Without this flag a dialog on slot 0 accepts the ticker as typed, as an earlier test shows.
    // With it, OK has to find a loaded security.
    dialog.m_bNeedSecurities = true;
    dialog.show();
    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kName), QStringLiteral("Sber"));
    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kTicker), QStringLiteral("SBER"));
    QTest::mouseClick(Ctl<QPushButton>(&dialog, 1), Qt::LeftButton);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("The securities of slot 00 are not loaded")))
        << m_messages[0].toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.m_securities.empty());
}

TEST_F(AddGraph, DepthArrowsStopAtZeroAndABadDepthKeepsTheDialog)
{
    CAddGraphDialog dialog(1);
    dialog.show();
    auto* depth = Ctl<QLineEdit>(&dialog, CAddGraphDialog::kDepth);
    auto* arrows = Ctl<QWidget>(&dialog, CAddGraphDialog::kDepthArrows);
    auto* up = arrows->findChild<QToolButton*>(QStringLiteral("up"));
    auto* down = arrows->findChild<QToolButton*>(QStringLiteral("down"));
    EXPECT_EQ(depth->text(), QStringLiteral("0"));
    // Down at 0 stays at 0. The three clicks that follow go 0, 1, 2 and back to 1.
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(depth->text(), QStringLiteral("0"));
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(depth->text(), QStringLiteral("1"));
    // Typed depths past the arrows' range stay and step on.
    depth->setText(QStringLiteral("40000"));
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(depth->text(), QStringLiteral("40001"));
    EXPECT_TRUE(m_messages.isEmpty());

    // Without a Name the OK button would be disabled, and the clicks below would raise no message
    // to count.
    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kName), QStringLiteral("Gazprom"));
    // Not a number, nothing at all, and one more than the largest int.
    for (const QString& bad : {QStringLiteral("x"), QStringLiteral(""), QStringLiteral("2147483648")}) {
        // Cleared in each round, so the counts of 1 after OK and 2 after the table button belong
        // to one bad text. The Ticker is empty too, yet OK raises a single message, and the check
        // after the loop shows that it is about the depth.
        m_messages.clear();
        depth->setText(bad);
        QTest::mouseClick(Ctl<QPushButton>(&dialog, 1), Qt::LeftButton);
        EXPECT_EQ(m_messages.size(), 1) << bad.toStdString();
        EXPECT_TRUE(dialog.isVisible()) << bad.toStdString();
        EXPECT_TRUE(dialog.m_securities.empty());
        // Nor does the picker open over a bad depth.
        QTest::mouseClick(Ctl<QPushButton>(&dialog, CAddGraphDialog::kFromTable), Qt::LeftButton);
        EXPECT_EQ(m_messages.size(), 2) << bad.toStdString();
        EXPECT_TRUE(dialog.isVisible());
    }
    // The message is the range the depth takes.
    EXPECT_TRUE(m_messages.front().contains(QStringLiteral("2147483647")));
}

TEST_F(AddGraph, PickedRowsTakeTheDialogsDepthExchangeAndSkipFlag)
{
    CAddGraphDialog dialog(1);
    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kMarket), QStringLiteral("MICEX"));
    Ctl<QLineEdit>(&dialog, CAddGraphDialog::kDepth)->setText(QStringLiteral("5"));
    Ctl<QCheckBox>(&dialog, CAddGraphDialog::kSkipEmpty)->setChecked(true);
    bool picked = false;
    // Registered before the picker exists, because the click that opens it does not return until
    // the picker closes.
    WhenModal<CSelectSecCode>([&](CSelectSecCode* picker) {
        picked = true;
        // Chart mode: the order attributes are hidden.
        EXPECT_FALSE(Ctl<QWidget>(picker, 1762)->isVisible());
        // Row 0 is TQBR, the only board of this session. It has to be selected first so that the
        // securities list has rows to choose from.
        picker->Boards()->selectionModel()->select(picker->Boards()->model()->index(0, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        CListCtrlEx* list = picker->SecurityList();
        // Row 1, LKOH, is left out on purpose to check that a selection with a gap is taken over
        // exactly.
        for (int r : {0, 2, 3})
            list->selectionModel()->select(list->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        Snap(picker, QStringLiteral("add_graph_picker"));
        QTest::mouseClick(Ctl<QPushButton>(picker, 1), Qt::LeftButton);
    });
    // DoModal blocks, so the click is queued to run once its event loop has started.
    QTimer::singleShot(0, &dialog, [&] {
        QTest::mouseClick(Ctl<QPushButton>(&dialog, CAddGraphDialog::kFromTable), Qt::LeftButton);
    });
    // The dialog is accepted although no Name was typed: picking from the table does not go
    // through the OK rule.
    EXPECT_EQ(dialog.DoModal(nullptr), 1);
    EXPECT_TRUE(picked);
    ASSERT_EQ(dialog.m_securities.size(), 3u);
    QStringList codes;
    for (const CSecurity& s : dialog.m_securities) {
        codes << s.code;
        EXPECT_EQ(s.slot, 1);
        EXPECT_EQ(s.board, QStringLiteral("TQBR"));
        EXPECT_EQ(s.name, QStringLiteral("MICEX"));
        EXPECT_EQ(s.historyDepth, 5);
        EXPECT_EQ(s.skip, 1);
    }
    EXPECT_EQ(codes, (QStringList{"GAZP", "SBER", "VTBR"}));
    EXPECT_EQ(dialog.Entries().size(), 3u);
}

// TQBR typed as the exchange is a board of the session, so the picked row must end up with an
// empty exchange id. The previous test typed MICEX and kept it.
TEST_F(AddGraph, APickedRowTakesNoBoardAsItsHistorysExchange)
{
    CAddGraphDialog dialog(1);
    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kMarket), QStringLiteral("TQBR"));
    WhenModal<CSelectSecCode>([](CSelectSecCode* picker) {
        picker->Boards()->selectionModel()->select(picker->Boards()->model()->index(0, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        CListCtrlEx* list = picker->SecurityList();
        list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::mouseClick(Ctl<QPushButton>(picker, 1), Qt::LeftButton);
    });
    QTimer::singleShot(0, &dialog, [&] {
        QTest::mouseClick(Ctl<QPushButton>(&dialog, CAddGraphDialog::kFromTable), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.DoModal(nullptr), 1);
    ASSERT_EQ(dialog.m_securities.size(), 1u);
    EXPECT_EQ(dialog.m_securities[0].board, QStringLiteral("TQBR"));
    EXPECT_EQ(dialog.m_securities[0].name, QString());
}

TEST_F(AddGraph, ACancelledPickerKeepsTheDialogOpen)
{
    CAddGraphDialog dialog(1);
    dialog.show();
    WhenModal<CSelectSecCode>([](CSelectSecCode* picker) { picker->reject(); });
    QTest::mouseClick(Ctl<QPushButton>(&dialog, CAddGraphDialog::kFromTable), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    // Rejected is also the value QDialog holds before any result is set, so the visibility check
    // above is what proves the dialog is still open.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.m_securities.empty());
}

} // namespace
