#include "controls/ComboBoxAuto.h"
#include "controls/NumEdit.h"

#include "support/WidgetTest.h"
#include "tests/support/Screenshot.h"

#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

class NumEditTest : public WidgetTest {
protected:
    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        edit = new CNumEdit(host.get());
        edit->setObjectName(QStringLiteral("ctl1044"));
        other = new QLineEdit(host.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        QObject::connect(edit, &CNumEdit::Changed, edit, [this](int id) { notices.push_back(id); });
        previousBeeper = CNumEdit::SetBeeper([this] { ++beeps; });
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    }
    void TearDown() override
    {
        host.reset();
        CNumEdit::SetBeeper(previousBeeper);
    }
    void Set(int64_t value, int decimals, int step = 1)
    {
        edit->m_nDecimals = decimals;
        edit->m_nStep = step;
        edit->m_nValue = value;
        edit->DisplayValue(false);
        notices.clear();
    }

    std::unique_ptr<QWidget> host;
    CNumEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    std::vector<int> notices;
    int beeps = 0;
    CNumEdit::Beeper previousBeeper;
};

TEST_F(NumEditTest, StepsMoveTheDigitAtTheCaret)
{
    struct Case {
        const char* what;
        int64_t value;
        int decimals;
        int step;
        int caret;   // -1: at the end
        int count;
        int64_t expected;
        QString shown;
        int caretAfter;   // -1: not checked
    };
    const Case cases[] = {
        {"second digit of 12.34", 1234, 2, 1, 1, +1, 1334, QStringLiteral("13.34"), 1},
        {"first decimal of 12.34", 1234, 2, 1, 3, +1, 1244, QStringLiteral("12.44"), 3},
        {"step 5 up from 7", 7, 0, 5, -1, +1, 10, QStringLiteral("10"), -1},
        {"step 5 down from 7", 7, 0, 5, -1, -1, 5, QStringLiteral("5"), -1},
        {"leading digit of 1050 down", 1050, 0, 1, 0, -1, 950, QStringLiteral("950"), -1},
        {"0.30 down across zero", 30, 2, 1, 0, -1, -130, QStringLiteral("-1.30"), 1},
        {"-0.30 up across zero", -30, 2, 1, 1, +1, 130, QStringLiteral("1.30"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(c.value, c.decimals, c.step);
        edit->setFocus();
        edit->setCursorPosition(c.caret < 0 ? int(edit->text().size()) : c.caret);
        if (c.count > 0)
            QTest::keyClick(edit, Qt::Key_Up);
        else
            edit->Step(c.count);
        EXPECT_EQ(edit->m_nValue, c.expected);
        EXPECT_EQ(edit->text(), c.shown);
        if (c.caretAfter >= 0) {
            EXPECT_EQ(edit->cursorPosition(), c.caretAfter);
        }
        // One notice per step, with the control's id; the text it wrote is no typing.
        EXPECT_EQ(notices, std::vector<int>{1044});
    }
}

TEST_F(NumEditTest, WithoutTheFocusTheLastDigitSteps)
{
    Set(1234, 2);
    other->setFocus();
    edit->setCursorPosition(0);
    edit->Step(+1);
    EXPECT_EQ(edit->m_nValue, 1235);
}

TEST_F(NumEditTest, RefusedCharactersBeepAndStayOut)
{
    struct Case {
        const char* what;
        QString start;
        int caret;
        QString typed;     // one key's text
        int key;
        Qt::KeyboardModifiers modifiers;
        bool accepted;
    };
    const Case cases[] = {
        {"a digit", QStringLiteral("12"), 2, QStringLiteral("3"), Qt::Key_3, Qt::NoModifier, true},
        {"a sign at the start", QStringLiteral("12"), 0, QStringLiteral("-"), Qt::Key_Minus, Qt::NoModifier, true},
        {"a second sign", QStringLiteral("-12"), 0, QStringLiteral("+"), Qt::Key_Plus, Qt::NoModifier, false},
        {"a sign after the start", QStringLiteral("12"), 1, QStringLiteral("-"), Qt::Key_Minus, Qt::NoModifier, false},
        {"a second separator", QStringLiteral("1.2"), 3, QStringLiteral("."), Qt::Key_Period, Qt::NoModifier, false},
        {"a letter", QStringLiteral("12"), 2, QStringLiteral("x"), Qt::Key_X, Qt::NoModifier, false},
        {"Ctrl+V", QStringLiteral("12"), 2, QStringLiteral("\x16"), Qt::Key_V, Qt::ControlModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit->m_nDecimals = 2;
        edit->setText(c.start);
        edit->setFocus();
        edit->setCursorPosition(c.caret);
        beeps = 0;
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.typed);
        QApplication::sendEvent(edit, &press);
        EXPECT_EQ(edit->text() != c.start, c.accepted);
        EXPECT_EQ(beeps, c.accepted ? 0 : 1);
        // A refused character is told about, not just dropped.
        if (!c.accepted) {
            EXPECT_EQ(QToolTip::text(), QStringLiteral("Only digits, a sign and the decimal separator can be typed here"));
        }
    }
    // Backspace always passes; typing is parsed into the value.
    edit->setText(QStringLiteral("12.5"));
    edit->setCursorPosition(4);
    beeps = 0;
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("12."));
    EXPECT_EQ(edit->m_nValue, 1200);
    EXPECT_EQ(beeps, 0);
}

class ComboBoxAutoTest : public WidgetTest {
protected:
    void SetUp() override
    {
        combo = std::make_unique<CComboBoxAuto>();
        combo->addItems({QStringLiteral("Xyz"), QStringLiteral("Abcd"), QStringLiteral("Abxy")});
        combo->setCurrentIndex(-1);
        combo->show();
        combo->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(combo.get()));
        combo->setFocus();
    }
    std::unique_ptr<CComboBoxAuto> combo;
};

TEST_F(ComboBoxAutoTest, TypingCompletesAndBackspaceDoesNot)
{
    QLineEdit* edit = combo->lineEdit();
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(edit->text(), QStringLiteral("Abcd"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("cd"));
    EXPECT_EQ(combo->currentIndex(), 1);
    SaveScreenshot(combo.get(), QStringLiteral("combo_box_auto_completed"));

    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("Ab"));
    EXPECT_FALSE(edit->hasSelectedText());
}

TEST_F(ComboBoxAutoTest, TextNoEntryBeginsWithStaysAsTyped)
{
    QLineEdit* edit = combo->lineEdit();
    QTest::keyClicks(edit, QStringLiteral("qz"));
    EXPECT_EQ(edit->text(), QStringLiteral("qz"));
    EXPECT_EQ(edit->cursorPosition(), 2);
    EXPECT_EQ(combo->currentIndex(), -1);
}

TEST_F(ComboBoxAutoTest, TheDropDownIsAsWideAsTheLongestEntry)
{
    combo->addItem(QStringLiteral("A much longer entry than the combo box itself"));
    combo->resize(80, combo->height());
    combo->AdjustDropDownWidth();
    const QFontMetrics fm(combo->font());
    EXPECT_GT(combo->DropDownWidth(), fm.horizontalAdvance(QStringLiteral("A much longer entry than the combo box itself")));
    EXPECT_GT(combo->DropDownWidth(), combo->width());
}

} // namespace
