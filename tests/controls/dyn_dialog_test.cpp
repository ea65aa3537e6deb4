/*
 * Builds dialogs at run time with CDynDialogEx and checks their layout, ids, exchange of values
 * and ways of ending. Tests that show a dialog add controls through AddDlgControl and then call
 * DoModal, which blocks until the dialog ends or, after SetModeless(true), returns at once.
 * Controls are then looked up by object name, "ctl" followed by their id. A variable whose address
 * went to AddDlgControl fills its control on opening and receives the edited value on OK. The
 * fixture swaps the message box handler, so reported errors become strings in a list.
 */
#include "controls/DynDialog.h"
#include "controls/MessageBox.h"

#include "support/WidgetTest.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/Screenshot.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

using namespace DlgStyle;
constexpr uint32_t ButtonStyle = Child | Visible | TabStop;

class DynDialogTest : public WidgetTest {
protected:
    void SetUp() override
    {
        // The handler captures this fixture, so TearDown has to put the earlier one back before
        // the fixture is destroyed.
        previous = SetMessageBoxHandler([this](QWidget*, const QString& text) { boxes.append(text); });
    }
    void TearDown() override { SetMessageBoxHandler(previous); }

    // Runs the dialog modally and lets `act` work on it once it shows.
    static int RunModal(CDynDialogEx& dialog, std::function<void()> act)
    {
        // Queued before DoModal, the zero timer can fire only once an event loop runs, which
        // happens inside DoModal. A failed ASSERT in act returns from act alone, so the visibility
        // check still ends the dialog and the test fails where it would otherwise hang.
        QTimer::singleShot(0, &dialog, [&dialog, act] {
            act();
            if (dialog.isVisible())
                dialog.done(-7);   // the action did not end it
        });
        return dialog.DoModal();
    }

    MessageBoxHandler previous;
    QStringList boxes;
};

// Automatic ids are counted for the whole process: watched in a fresh run of
// this program in which no other dialog took one first.
TEST_F(DynDialogTest, AutomaticIdsCountUpFrom1024AcrossDialogs)
{
    // The threadsafe style starts the test program again for the child and runs just this test
    // there, so earlier tests of the parent have not advanced the id counter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto numbering = [] {
        CDynDialogEx first;
        const int a = first.AddDlgControl(QStringLiteral("STATIC"), QStringLiteral("a"), Visible, 0, std::nullopt, {});
        CDynDialogEx second;
        const int b = second.AddDlgControl(DlgStatic, QStringLiteral("b"), Visible, 0, std::nullopt, {});
        const int c = second.AddDlgControl(DlgStatic, QStringLiteral("c"), Visible, 0, std::nullopt, {}, 77);
        // EXPECT_EXIT matches its pattern against what the child writes to stderr, so the ids have
        // to go there. _exit then ends the child without running destructors.
        std::fprintf(stderr, "ids %d %d %d\n", a, b, c);
        std::fflush(stderr);
        _exit(0);
    };
    EXPECT_EXIT(numbering(), ::testing::ExitedWithCode(0), "ids 1024 1025 77\n");
}

TEST_F(DynDialogTest, DialogEndsFiveUnitsBeyondItsFarthestControl)
{
    CDynDialogEx dialog;
    dialog.AddDlgControl(QStringLiteral("EDIT"), QString(), ButtonStyle, 0, DlgRect{7, 7, 200, 100}, {});
    dialog.AddDlgControl(QStringLiteral("BUTTON"), QStringLiteral("OK"), ButtonStyle, 0, DlgRect{110, 106, 160, 120}, {}, 1);
    // The two far edges come from different controls: the edit's right side gives 200 + 5 = 205
    // and the button's bottom gives 120 + 5 = 125.
    EXPECT_EQ(dialog.GetDlgRect(), (DlgRect{0, 0, 205, 125}));

    // Controls without a rectangle go one row of 12 units below another.
    CDynDialogEx rows;
    rows.AddDlgControl(QStringLiteral("STATIC"), QString(), Visible, 0, std::nullopt, {});
    rows.AddDlgControl(DlgStatic, QString(), Visible, 0, std::nullopt, {});
    EXPECT_EQ(rows.Controls()[0]->Rect(), (DlgRect{10, 10, 270, 22}));
    EXPECT_EQ(rows.Controls()[1]->Rect(), (DlgRect{10, 22, 120, 34}));
}

TEST_F(DynDialogTest, ClassNamesMapToTheirIdsByPrefix)
{
    struct Case {
        const char* name;
        int id;
    };
    // The match is by prefix and case-sensitive: EDITOR still counts as EDIT, while Edit and the
    // empty name give 0. Case is also what keeps ComboBoxEx32 apart from COMBOBOX.
    for (const Case c : {Case{"EDIT", 129}, Case{"SysDateTimePick32", 143}, Case{"BUTTON", 128}, Case{"ComboBoxEx32", 146},
                         Case{"COMBOBOX", 133}, Case{"EDITOR", 129}, Case{"Edit", 0}, Case{"", 0}})
        EXPECT_EQ(CDynDialogItemEx::GetClassTypeByName(QString::fromLatin1(c.name)), c.id) << c.name;
    EXPECT_EQ(CDynDialogItemEx::GetClassNameByType(143), QStringLiteral("SysDateTimePick32"));
    EXPECT_EQ(CDynDialogItemEx::GetClassNameByType(500), QString());
}

TEST_F(DynDialogTest, OkSavesTheControlsAndButtonThreeEndsWithoutThem)
{
    for (const int button : {CDynDialogEx::IDSETUNDEFINED, CDynDialogEx::IDOK, CDynDialogEx::IDCANCEL}) {
        QString text = QStringLiteral("before");
        CDynDialogEx dialog;
        dialog.SetUseSystemButtons(false);
        const int edit = dialog.AddDlgControl(QStringLiteral("EDIT"), QString(), ButtonStyle, 0, DlgRect{7, 7, 150, 20}, &text);
        dialog.AddDlgControl(QStringLiteral("BUTTON"), QStringLiteral("Set Undefined"), ButtonStyle, 0,
                             DlgRect{7, 30, 60, 44}, {}, 3);
        dialog.AddDlgControl(QStringLiteral("BUTTON"), QStringLiteral("OK"), ButtonStyle, 0, DlgRect{67, 30, 100, 44}, {}, 1);
        dialog.AddDlgControl(QStringLiteral("BUTTON"), QStringLiteral("Cancel"), ButtonStyle, 0, DlgRect{105, 30, 150, 44},
                             {}, 2);
        const int result = RunModal(dialog, [&] {
            auto* line = dialog.findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(edit));
            ASSERT_TRUE(line);
            EXPECT_EQ(line->text(), QStringLiteral("before"));   // the value went in
            line->setText(QStringLiteral("after"));
            ClickControl(dialog.findChild<QPushButton*>(QStringLiteral("ctl%1").arg(button)));
        });
        EXPECT_EQ(result, button);
        // Each button ends the dialog with its own id, but OK alone copies the edited line back;
        // after 2 or 3 the variable still holds its first value.
        EXPECT_EQ(text, button == CDynDialogEx::IDOK ? QStringLiteral("after") : QStringLiteral("before")) << button;
    }
}

TEST_F(DynDialogTest, OtherCommandsGoToTheParent)
{
    CDynDialogEx dialog;
    std::vector<int> commands;
    QObject::connect(&dialog, &CDynDialogEx::Command, [&](int id) { commands.push_back(id); });
    dialog.AddDlgControl(DlgButton, QStringLiteral("Apply"), ButtonStyle, 0, DlgRect{7, 7, 60, 20}, {}, 40);
    RunModal(dialog, [&] { ClickControl(dialog.findChild<QPushButton*>(QStringLiteral("ctl40"))); });
    EXPECT_EQ(commands, std::vector<int>{40});
}

TEST_F(DynDialogTest, ControlsExchangeTheirKindOfValue)
{
    // A radio group stores the zero-based position of its checked button, not an id: choice = 1
    // checks Two, and clicking Three leaves 2. The check box stores 0 once it is unchecked.
    int choice = 1, check = 1, other = 0;
    QDateTime date(QDate(2024, 5, 17), QTime(9, 30, 0));
    QDateTime time(QDate(1970, 1, 1), QTime(14, 45, 10));
    CDynDialogEx dialog;
    const uint32_t radio = ButtonStyle | AutoRadioButton;
    // Group starts a new radio group, and the variable is bound to its first button. Two and Three
    // lack the flag and so belong to One, while Other opens a group of its own and stays checked
    // when Three is clicked.
    dialog.AddDlgControl(DlgButton, QStringLiteral("One"), radio | Group, 0, DlgRect{7, 7, 60, 17}, &choice, 10);
    dialog.AddDlgControl(DlgButton, QStringLiteral("Two"), radio, 0, DlgRect{7, 19, 60, 29}, {}, 11);
    dialog.AddDlgControl(DlgButton, QStringLiteral("Three"), radio, 0, DlgRect{7, 31, 60, 41}, {}, 12);
    dialog.AddDlgControl(DlgButton, QStringLiteral("Other"), radio | Group, 0, DlgRect{7, 43, 60, 53}, &other, 13);
    dialog.AddDlgControl(DlgButton, QStringLiteral("Check"), ButtonStyle | AutoCheckBox, 0, DlgRect{70, 7, 130, 17},
                         &check, 14);
    dialog.AddDlgControl(QStringLiteral("SysDateTimePick32"), QString(), ButtonStyle, 0, DlgRect{70, 20, 130, 33}, &date, 15);
    dialog.AddDlgControl(QStringLiteral("SysDateTimePick32"), QString(), ButtonStyle | DateTimeTimeFormat, 0,
                         DlgRect{70, 36, 130, 49}, &time, 16);
    const int result = RunModal(dialog, [&] {
        auto* two = dialog.findChild<QRadioButton*>(QStringLiteral("ctl11"));
        EXPECT_TRUE(two->isChecked());
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("ctl13"))->isChecked());   // its own group
        CheckByClick(dialog.findChild<QRadioButton*>(QStringLiteral("ctl12")));
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("ctl13"))->isChecked());
        dialog.findChild<QCheckBox*>(QStringLiteral("ctl14"))->setChecked(false);
        EXPECT_TRUE(dialog.findChild<QDateEdit*>(QStringLiteral("ctl15")));
        auto* clock = dialog.findChild<QTimeEdit*>(QStringLiteral("ctl16"));
        ASSERT_TRUE(clock);
        EXPECT_EQ(clock->time(), QTime(14, 45, 10));
        clock->setTime(QTime(8, 0, 0));
        // The test added no control with id 1: this is the dialog's own OK button, there because
        // system buttons were left on.
        ClickControl(dialog.findChild<QPushButton*>(QStringLiteral("ctl1")));
    });
    EXPECT_EQ(result, CDynDialogEx::IDOK);
    EXPECT_EQ(choice, 2);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(check, 0);
    EXPECT_EQ(time.time(), QTime(8, 0, 0));
    EXPECT_EQ(date.date(), QDate(2024, 5, 17));
}

TEST_F(DynDialogTest, ClassesWithoutAWidgetAreReportedAndLeftOut)
{
    CDynDialogEx dialog;
    dialog.SetModeless(true);
    dialog.AddDlgControl(QStringLiteral("msctls_hotkey32"), QString(), ButtonStyle, 0, DlgRect{7, 7, 60, 20}, {}, 20);
    dialog.AddDlgControl(QStringLiteral("SysIPAddress32"), QString(), ButtonStyle, 0, DlgRect{7, 27, 60, 40}, {}, 21);
    dialog.AddDlgControl(QStringLiteral("EDIT"), QString(), ButtonStyle, 0, DlgRect{7, 47, 60, 60}, {}, 22);
    // A modeless DoModal returns 1 without waiting. The two classes without a widget cause one
    // message each, and creation carries on to the edit added after them.
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("Failed to create DlgItem."), QStringLiteral("Failed to create DlgItem.")}));
    EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("ctl20")), nullptr);
    EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("ctl22")));
    dialog.close();
}

TEST_F(DynDialogTest, DialogUnitsFollowTheFont)
{
    for (int points : {8, 14}) {
        CDynDialogEx dialog;
        QFont font = QApplication::font();
        font.setPointSize(points);
        dialog.SetFont(font);
        dialog.SetModeless(true);
        dialog.SetUseSystemButtons(false);
        const int id = dialog.AddDlgControl(QStringLiteral("EDIT"), QString(), ButtonStyle, 0, DlgRect{8, 16, 108, 32}, {});
        dialog.DoModal();
        const QSize base = dialog.DialogBaseUnits();
        const QFontMetrics fm(font);
        EXPECT_EQ(base.height(), fm.height());
        const QRect placed = dialog.findChild<QWidget*>(QStringLiteral("ctl%1").arg(id))->geometry();
        // Units become pixels edge by edge, with integer division, and the size is the difference
        // of the edges. With a base of 7 by 15, x runs from 8 * 7 / 4 = 14 to 108 * 7 / 4 = 189,
        // so the width is 175; y runs from 30 to 60.
        EXPECT_EQ(placed, QRect(8 * base.width() / 4, 16 * base.height() / 8, 108 * base.width() / 4 - 8 * base.width() / 4,
                                32 * base.height() / 8 - 16 * base.height() / 8))
            << points;
        // The far edges 108 and 32 plus five units give 113 and 37. With a base of 7 by 15 that is
        // 197 by 69 pixels, fractions cut off.
        EXPECT_EQ(dialog.size(), QSize(113 * base.width() / 4, 37 * base.height() / 8));
        dialog.close();
    }
}

TEST_F(DynDialogTest, PictureOfAMultiLineTextEditor)
{
    QString text = QStringLiteral("Line one\nLine two");
    CDynDialogEx dialog;
    dialog.SetUseSystemButtons(false);
    dialog.SetModeless(true);
    dialog.SetWindowTitle(QStringLiteral("Description"));
    // text is passed both as the caption and as the bound variable. This style has to produce a
    // QPlainTextEdit, which the lookup below relies on.
    dialog.AddDlgControl(QStringLiteral("EDIT"), text, 0x503110C4, 0x200, DlgRect{7, 7, 200, 100}, &text);
    dialog.AddDlgControl(QStringLiteral("BUTTON"), QStringLiteral("OK"), 0x50010000, 0, DlgRect{56, 106, 106, 120}, {}, 1);
    dialog.AddDlgControl(QStringLiteral("BUTTON"), QStringLiteral("Cancel"), 0x50010000, 0, DlgRect{110, 106, 160, 120}, {}, 2);
    dialog.DoModal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* edit = dialog.findChild<QPlainTextEdit*>();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->toPlainText(), text);
    EXPECT_FALSE(SaveScreenshot(&dialog, QStringLiteral("dyn_dialog_text")).isEmpty());
    dialog.close();
}

} // namespace
