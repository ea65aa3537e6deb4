// The instrument picker over a slot's boards and securities: several
// boards selected, the short-name filter, the active-only switch, cross
// rates in cross-board mode and what OK hands back.
#include "controls/LoopGuard.h"
#include "support/OrderFixture.h"
#include "tests/core/support/QStringPrinter.h"
#include "tests/support/RealInput.h"
#include "tests/support/Screenshot.h"

#include "controls/ControlSettings.h"
#include "controls/ListCtrlEx.h"
#include "orders/SelectSecCode.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tables/rows/BoardRows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using namespace orderfixture;

// Works the instrument picker over hand-made boards, securities and cross rates, and reads its
// lists, buttons and result back. The picker is given a slot number and no session: it reaches the
// session through the slot array and its settings through the application profile, two global
// pointers that the fixture sets before a picker is built and clears afterwards. Selecting boards
// fills the security list, the filter and the active-only switch narrow it, and OK puts the
// selected rows into m_result together with the values typed beside them.
void EnsureWidgetApplication()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "orders_select_sec_code_window_test";
        static char* argv[] = {name, nullptr};
        new CGuardedApplication(argc, argv);
    }
}

template <class W>
W* Ctl(QWidget* window, int id)
{
    return window->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}

// Offers two slots, of which only slot 1 has a session. Slot 0 gives null, which is the case of a
// picker opened without a session. The session is borrowed from the fixture, not owned.
class OneSlot : public ISlotArray {
public:
    int SlotCount() const override { return 2; }
    CRequestSocket* GetSlot(int slot) const override { return slot == 1 ? session : nullptr; }
    CRequestSocket* session = nullptr;
};

// Returns the texts from the top row down, so a comparison also checks how the rows are sorted.
QStringList Column(const CListCtrlEx* list, int column)
{
    QStringList texts;
    for (int r = 0; r < list->GetItemCount(); ++r)
        texts << list->GetItemText(r, column);
    return texts;
}

// Replaces the selection instead of adding to it: after {0}, a call with {0, 1} leaves exactly
// those two rows. It goes through the selection model, so the list announces the change as it
// would for a user.
void SelectRows(CListCtrlEx* list, std::initializer_list<int> rows)
{
    list->clearSelection();
    for (int r : rows)
        list->selectionModel()->select(list->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

class PickerWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureWidgetApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_profile = std::make_unique<CProfile>(m_dir.filePath(QStringLiteral("profile.ini")));
        SetAppProfile(m_profile.get());
        m_session.m_nSlot = 1;
        m_session.m_strCaption = QStringLiteral("demo");
        for (const char* id : {"TQBR", "TQOB", "SMAL"})
            Board(m_session.m_BOARDS, id);
        // OTHR gets no rates below, and it is not expected among the boards of cross-board mode.
        Board(m_session.m_CROSSBOARDS, "CETS");
        Board(m_session.m_CROSSBOARDS, "OTHR");
        // The three TQBR rows cover the trading statuses that matter to the active-only switch: a
        // letter, an empty text and a single blank.
        Security(m_session.m_SECURITIES, "TQBR", "GAZP", "Gazprom", "T");
        Security(m_session.m_SECURITIES, "TQBR", "SBER", "Sberbank", "");
        Security(m_session.m_SECURITIES, "TQBR", "HALT", "Halted", " ");
        Security(m_session.m_SECURITIES, "TQOB", "SU26238", "OFZ 26238", "T");
        Security(m_session.m_SECURITIES, "SMAL", "TINY", "Tiny", "T");
        Security(m_session.m_CROSSRATES, "CETS", "USD000UTSTOM", "USDRUB_TOM", "T");
        // Ends in TOM like the row above but contains TOD before it, so looking at the last three
        // letters is not enough to sort it out.
        Security(m_session.m_CROSSRATES, "CETS", "USD000TODTOM", "USDRUB_TODTOM", "T");
        Security(m_session.m_CROSSRATES, "CETS", "USD000000TOD", "USDRUB_TOD", "T");
        // A code of two letters, shorter than the ending that is looked for, to show that short
        // codes are left out without trouble.
        Security(m_session.m_CROSSRATES, "CETS", "OM", "Short", "T");
        m_slots.session = &m_session;
        SetSlotArray(&m_slots);
    }

    void TearDown() override
    {
        // Both globals point into the fixture, so they are cleared before its members are
        // destroyed.
        SetSlotArray(nullptr);
        SetAppProfile(nullptr);
    }

    static void Board(CTableBase& list, const char* id)
    {
        auto* b = new CLBoard();
        b->BOARDID = QString::fromLatin1(id);
        b->BOARDNAME = QStringLiteral("Board ") + b->BOARDID;
        list.AddTail(b);
    }

    static void Security(CTableBase& list, const char* board, const char* code, const char* name, const char* status)
    {
        auto* s = new CLSecurity(MakeSecurity(QString::fromLatin1(board), QString::fromLatin1(code)));
        s->SHORTNAME = QString::fromLatin1(name);
        s->SECNAME = QString::fromLatin1(name) + QStringLiteral(" full");
        s->TRADINGSTATUS = QString::fromLatin1(status);
        list.AddTail(s);
    }

    // The folder comes first so that it is removed last, after the profile that keeps its file
    // there.
    QTemporaryDir m_dir;
    std::unique_ptr<CProfile> m_profile;
    CRequestSocket m_session;
    OneSlot m_slots;
};

TEST_F(PickerWindow, TwoBoardsListBothAndLeaveTheCurrentBoardEmpty)
{
    CSelectSecCode picker(1, 0, false);
    picker.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Column(picker.Boards(), 0), (QStringList{"TQBR", "TQOB", "SMAL"}));
    // Switched on before a board is selected, so the security list is narrowed from its first
    // filling.
    Ctl<QCheckBox>(&picker, 1495)->setChecked(true);
    SelectRows(picker.Boards(), {0});
    EXPECT_EQ(picker.CurrentBoard(), QStringLiteral("TQBR"));
    // Active only: a status of one blank is left out, an empty one is not.
    EXPECT_EQ(Column(picker.SecurityList(), 1), (QStringList{"GAZP", "SBER"}));
    SelectRows(picker.Boards(), {0, 1});
    // With two boards selected there is no single current one, so the name is empty and not that
    // of the first.
    EXPECT_TRUE(picker.CurrentBoard().isEmpty());
    // The rows of both boards stand together, those of TQBR before the one of TQOB, and HALT is
    // still left out.
    EXPECT_EQ(Column(picker.SecurityList(), 1), (QStringList{"GAZP", "SBER", "SU26238"}));
    EXPECT_EQ(Ctl<QLabel>(&picker, 1103)->text(), QStringLiteral("3"));
    // Selecting boards is not enough for OK; a row of the security list has to be selected.
    EXPECT_FALSE(Ctl<QPushButton>(&picker, 1)->isEnabled());

    // The code filter matches the short name; "-" items exclude.
    Ctl<QLineEdit>(&picker, 1699)->setText(QStringLiteral("*, -Sber*"));
    EXPECT_EQ(Column(picker.SecurityList(), 1), (QStringList{"GAZP", "SU26238"}));
    Ctl<QLineEdit>(&picker, 1699)->setText(QStringLiteral("GAZP"));
    EXPECT_TRUE(Column(picker.SecurityList(), 1).isEmpty()) << "a code is no short name";
    Ctl<QLineEdit>(&picker, 1699)->setText(QStringLiteral("OFZ*"));
    EXPECT_EQ(Column(picker.SecurityList(), 1), (QStringList{"SU26238"}));

    SelectRows(picker.SecurityList(), {0});
    EXPECT_TRUE(Ctl<QPushButton>(&picker, 1)->isEnabled());
    Ctl<QLineEdit>(&picker, 1489)->setText(QStringLiteral("4"));
    // The discount is handed back as a whole number of hundredths: 12.5 becomes 1250.
    Ctl<QLineEdit>(&picker, 1764)->setText(QStringLiteral("12.5"));
    EXPECT_FALSE(SaveScreenshot(&picker, QStringLiteral("select_sec_code")).isEmpty());
    QTest::mouseClick(Ctl<QPushButton>(&picker, 1), Qt::LeftButton);
    ASSERT_EQ(picker.m_result.size(), 1u);
    EXPECT_EQ(picker.m_result[0].code, QStringLiteral("SU26238"));
    // The board comes from the picked row, as the picker has no current board while two are
    // selected.
    EXPECT_EQ(picker.m_result[0].board, QStringLiteral("TQOB"));
    EXPECT_EQ(picker.m_result[0].slot, 1);
    EXPECT_EQ(picker.m_result[0].category, 4);
    EXPECT_EQ(picker.m_result[0].discountLong, 1250);
    // The test sets no type, so "M" is what the picker hands back when that choice is left alone.
    EXPECT_EQ(picker.m_result[0].type, QStringLiteral("M"));
}

// The category's and the group's up arrow at the largest number leave it:
// the sum past it was undefined.
TEST_F(PickerWindow, AnUpArrowAtTheLargestNumberStaysThere)
{
    CSelectSecCode picker(1, 0, false);
    picker.show();
    QCoreApplication::processEvents();
    // Pairs an edit field with the control that holds its arrows: 1489 with 1498, then 1758 with
    // 1770.
    for (const auto& [edit, arrows] : {std::pair{1489, 1498}, std::pair{1758, 1770}}) {
        // The largest value of a 32-bit int; one more would not fit.
        Ctl<QLineEdit>(&picker, edit)->setText(QStringLiteral("2147483647"));
        // The first tool button inside the control is taken as the up arrow. value(0) gives null
        // if there is none, which the next check reports.
        QToolButton* up = Ctl<QWidget>(&picker, arrows)->findChildren<QToolButton*>().value(0);
        ASSERT_NE(up, nullptr);
        QString why;
        ASSERT_TRUE(realinput::Click(up, up->rect().center(), Qt::LeftButton, Qt::NoModifier, &why)) << why.toStdString();
        EXPECT_EQ(Ctl<QLineEdit>(&picker, edit)->text(), QStringLiteral("2147483647")) << edit;
    }
}

TEST_F(PickerWindow, CrossBoardModeListsTomRatesOnly)
{
    CSelectSecCode picker(1, 0, true);
    picker.show();
    QCoreApplication::processEvents();
    // The ordinary boards keep their places and the cross board is added at the end, so CETS is
    // row 3.
    EXPECT_EQ(Column(picker.Boards(), 0), (QStringList{"TQBR", "TQOB", "SMAL", "CETS"}));
    SelectRows(picker.Boards(), {3});
    // Of the four rates only this one is left: the others are the TODTOM code, the TOD code and
    // the code that is too short.
    EXPECT_EQ(Column(picker.SecurityList(), 1), (QStringList{"USD000UTSTOM"}));
    EXPECT_TRUE(Ctl<QCheckBox>(&picker, 1622)->isVisible());
    EXPECT_FALSE(SaveScreenshot(&picker, QStringLiteral("select_sec_code_cross")).isEmpty());
}

TEST_F(PickerWindow, SlotZeroAndNoSlotShareTheDefaultSection)
{
    // Written before the picker is built, so that the filter is there when it reads its settings.
    m_profile->WriteProfileString(QStringLiteral("Dialogs\\SelectSecCode\\_Default"), QStringLiteral("SecBoardFilter"),
                                  QStringLiteral("TQ*"));
    CSelectSecCode picker(0, 0, false);
    picker.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Ctl<QLineEdit>(&picker, 1698)->text(), QStringLiteral("TQ*"));
    // Slot 0 has no session in OneSlot. The picker must still open and load its filter, with
    // nothing to list.
    EXPECT_EQ(picker.Boards()->GetItemCount(), 0) << "slot 0 has no session here";
    EXPECT_FALSE(Ctl<QPushButton>(&picker, 1)->isEnabled());
}

TEST_F(PickerWindow, ANewSessionOfItsSlotClosesItAsCancel)
{
    // The windows the slot's new session closes, as the application keeps them.
    std::vector<std::pair<int, QWidget*>> slotWindows;
    // The hooks write to a local vector, so they have to be taken off again at the end of the
    // test, before it goes away.
    SetSlotWindowHooks(
        [&](int slot, QWidget* w) {
            slotWindows.emplace_back(slot, w);
            return true;
        },
        [&](int slot, QWidget* w) { std::erase(slotWindows, std::pair<int, QWidget*>(slot, w)); });
    {
        CSelectSecCode picker(1, 0, false);
        picker.show();
        QCoreApplication::processEvents();
        // A board and a security are selected so that OK would have something to return; only then
        // does an empty m_result show that closing discards the choice.
        SelectRows(picker.Boards(), {0});
        SelectRows(picker.SecurityList(), {0});
        ASSERT_TRUE(Ctl<QPushButton>(&picker, 1)->isEnabled());
        ASSERT_EQ(slotWindows.size(), 1u);
        // The window is recorded under the slot given to its constructor, 1, and once only.
        EXPECT_EQ(slotWindows[0], (std::pair<int, QWidget*>(1, &picker)));
        // The copy keeps the loop valid if closing makes the second hook erase the entry.
        for (const auto& [slot, w] : std::vector(slotWindows))
            w->close();
        EXPECT_FALSE(picker.isVisible());
        EXPECT_EQ(picker.result(), QDialog::Rejected);
        EXPECT_TRUE(picker.m_result.empty()) << "nothing picked";
    }
    // The picker was destroyed at the end of the block and must have taken its entry out by then.
    EXPECT_TRUE(slotWindows.empty());
    SetSlotWindowHooks(nullptr, nullptr);
}

} // namespace
