// "Add Graph": the typed ticker split into board and code, the OK rule of
// the Name, the depth arrows and their validation, and rows picked from the
// securities table with the dialog's depth, exchange id and skip flag.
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

class AddGraph : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureWidgetApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_profile = std::make_unique<CProfile>(m_dir.filePath(QStringLiteral("profile.ini")));
        SetAppProfile(m_profile.get());
        CRequestSocket& session = *m_slots.m_session;
        session.m_strCaption = QStringLiteral("demo");
        auto* b = new CLBoard();
        b->BOARDID = QStringLiteral("TQBR");
        b->BOARDNAME = QStringLiteral("Shares");
        session.m_BOARDS.AddTail(b);
        for (const char* code : {"GAZP", "LKOH", "SBER", "VTBR"})
            m_slots.AddSecurity(QStringLiteral("TQBR"), QString::fromLatin1(code), QString::fromLatin1(code), 2, 1);
        SetSlotArray(&m_slots);
        m_previousBox = SetMessageBoxHandler([this](QWidget*, const QString& text) { m_messages << text; });
    }

    void TearDown() override
    {
        SetMessageBoxHandler(m_previousBox);
        SetSlotArray(nullptr);
        SetAppProfile(nullptr);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CProfile> m_profile;
    ChartSlots m_slots;
    MessageBoxHandler m_previousBox;
    QStringList m_messages;
};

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
        QString board = QStringLiteral("stale"), code = QStringLiteral("stale");
        CAddGraphDialog::SplitTicker(QString::fromLatin1(c.ticker), board, code);
        EXPECT_EQ(board, QString::fromLatin1(c.board)) << c.ticker;
        EXPECT_EQ(code, QString::fromLatin1(c.code)) << c.ticker;
    }
}

TEST_F(AddGraph, OkNeedsANameAndAddsTheTypedSecurity)
{
    CAddGraphDialog dialog(1);
    dialog.show();
    auto* ok = Ctl<QPushButton>(&dialog, 1);
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kName), QStringLiteral("   "));
    EXPECT_FALSE(ok->isEnabled());
    // Enter on the blank Name adds nothing either.
    QTest::keyClick(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kName), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.m_securities.empty());

    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kName), QStringLiteral("Sber"));
    EXPECT_TRUE(ok->isEnabled());
    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kTicker), QStringLiteral("TQ:SBER"));
    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kMarket), QStringLiteral("MICEX"));
    Ctl<QLineEdit>(&dialog, CAddGraphDialog::kDepth)->setText(QStringLiteral("2147483647"));
    Ctl<QCheckBox>(&dialog, CAddGraphDialog::kSkipEmpty)->setChecked(true);
    Snap(&dialog, QStringLiteral("add_graph"));
    QTest::mouseClick(ok, Qt::LeftButton);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.m_securities.size(), 1u);
    const CSecurity& s = dialog.m_securities[0];
    EXPECT_EQ(s.slot, 1);
    EXPECT_EQ(s.displayName, QStringLiteral("   Sber"));
    EXPECT_EQ(s.name, QStringLiteral("MICEX"));
    EXPECT_EQ(s.board, QStringLiteral("TQ  "));
    EXPECT_EQ(s.code, QStringLiteral("SBER"));
    EXPECT_EQ(s.historyDepth, 2147483647);
    EXPECT_EQ(s.skip, 1);
    const std::vector<AddGraphEntry> entries = dialog.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].board, QStringLiteral("TQ  "));
    EXPECT_TRUE(m_messages.isEmpty());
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

    QTest::keyClicks(Ctl<QLineEdit>(&dialog, CAddGraphDialog::kName), QStringLiteral("Gazprom"));
    for (const QString& bad : {QStringLiteral("x"), QStringLiteral(""), QStringLiteral("2147483648")}) {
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
    WhenModal<CSelectSecCode>([&](CSelectSecCode* picker) {
        picked = true;
        // Chart mode: the order attributes are hidden.
        EXPECT_FALSE(Ctl<QWidget>(picker, 1762)->isVisible());
        picker->Boards()->selectionModel()->select(picker->Boards()->model()->index(0, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        CListCtrlEx* list = picker->SecurityList();
        for (int r : {0, 2, 3})
            list->selectionModel()->select(list->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        Snap(picker, QStringLiteral("add_graph_picker"));
        QTest::mouseClick(Ctl<QPushButton>(picker, 1), Qt::LeftButton);
    });
    QTimer::singleShot(0, &dialog, [&] {
        QTest::mouseClick(Ctl<QPushButton>(&dialog, CAddGraphDialog::kFromTable), Qt::LeftButton);
    });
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

TEST_F(AddGraph, ACancelledPickerKeepsTheDialogOpen)
{
    CAddGraphDialog dialog(1);
    dialog.show();
    WhenModal<CSelectSecCode>([](CSelectSecCode* picker) { picker->reject(); });
    QTest::mouseClick(Ctl<QPushButton>(&dialog, CAddGraphDialog::kFromTable), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.m_securities.empty());
}

} // namespace
