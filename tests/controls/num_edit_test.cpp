/*
 * Drives a number field and a completing combo box with key events, clipboard contents and direct
 * calls, then compares text, value, caret, notices and beeps. The number field keeps its value as
 * an integer scaled by its decimals, so 12.34 with two decimals is 1234, and every change of its
 * text is expected to reach that value. NumEditTest collects the change notices and swaps the
 * beeper for a counter that the tests share with the widget. Both fixtures wait for an active
 * window first, since focus, and with it the stepping and typing under test, depends on it.
 */
#include "controls/ComboBoxAuto.h"
#include "controls/NumEdit.h"

#include "support/WidgetTest.h"
#include "tests/support/Screenshot.h"

#include "core/ScaledDecimal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Takes a shown tooltip away at once (hideText lets it linger a moment).
void CloseTip()
{
    // QTipLabel is Qt's private tooltip window, so it can only be recognised by class name among
    // the top-level widgets. Without this, a tip left from one table row would make
    // QToolTip::isVisible() true for the next.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel"))
            w->close();
    QCoreApplication::processEvents();
}

// The host owns both edits, so the raw pointers are good only until host is reset. The second line
// edit is there to take the focus away from the number field. GoogleTest builds a new fixture for
// each test, so beeps and notices start empty.
class NumEditTest : public WidgetTest {
protected:
    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        edit = new CNumEdit(host.get());
        // The notices are expected to carry the id 1044, so the number in this name and the one in
        // the tests have to change together.
        edit->setObjectName(QStringLiteral("ctl1044"));
        other = new QLineEdit(host.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        QObject::connect(edit, &CNumEdit::Changed, edit, [this](int id) { notices.push_back(id); });
        // The beeper is shared by all number edits and the new one captures this fixture, so the
        // previous one is kept and put back in TearDown.
        previousBeeper = CNumEdit::SetBeeper([this] { ++beeps; });
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    }
    void TearDown() override
    {
        // The widgets go first, while the counting beeper and its fixture are still there; only
        // then is the former beeper put back.
        host.reset();
        CNumEdit::SetBeeper(previousBeeper);
    }
    // Puts a scaled value into the edit through its fields and has it written out as text:
    // Set(1234, 2) shows 12.34. Decimals and step are set before the display, which needs the
    // decimals to place the separator. The notices this causes are dropped at the end, so a test
    // counts only what follows; beeps is left as it was.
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

// The caret picks the digit to its right, and that digit's place decides the size of the step. In
// 12.34 a caret at 1 stands before the 2, worth 100 in the scaled value, so 1234 becomes 1334; at
// 3 it stands before the first decimal, worth 10, giving 1244.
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
    // The later rows fix the special cases. A step of 5 goes to the next multiple, so 7 becomes 10
    // or 5. 1050 down at its leading digit gives 950, not 50: the step drops to 100. Across zero
    // the digit at the caret goes from 0 to 1 and the sign turns, so 0.30 down is -1.30, not
    // -0.70, and the caret moves past the new sign.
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
        // The caret is placed last, because writing the text in Set moves it to the end.
        edit->setCursorPosition(c.caret < 0 ? int(edit->text().size()) : c.caret);
        // Steps up go through the Up key and steps down through Step itself, so one table covers
        // both ways in.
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
    // The caret is left at the leading digit on purpose. If it counted without the focus, the step
    // would be worth 1000 and give 2234 instead of 1235.
    edit->setCursorPosition(0);
    edit->Step(+1);
    EXPECT_EQ(edit->m_nValue, 1235);
}

// Two checks stand between a key and the text. The first looks at the typed character and refuses
// it with a beep and a tooltip; the second looks at the text that would result and refuses
// silently. The accepted and told columns keep the two apart.
TEST_F(NumEditTest, RefusedCharactersBeepAndStayOut)
{
    struct Case {
        const char* what;
        QString start;
        int caret;
        QString typed;     // one key's text
        int key;
        bool accepted;
        bool told;         // refused with a beep and a word on what the edit takes
    };
    const Case cases[] = {
        {"a digit", QStringLiteral("12"), 2, QStringLiteral("3"), Qt::Key_3, true, false},
        {"a sign at the start", QStringLiteral("12"), 0, QStringLiteral("-"), Qt::Key_Minus, true, false},
        {"a second sign", QStringLiteral("-12"), 0, QStringLiteral("+"), Qt::Key_Plus, false, true},
        {"a sign after the start", QStringLiteral("12"), 1, QStringLiteral("-"), Qt::Key_Minus, false, true},
        {"a second separator", QStringLiteral("1.2"), 3, QStringLiteral("."), Qt::Key_Period, false, true},
        {"a letter", QStringLiteral("12"), 2, QStringLiteral("x"), Qt::Key_X, false, true},
        {"a digit of another script", QStringLiteral("12"), 2, QStringLiteral("\u0663"), Qt::Key_3, false, true},
        // A digit passes the key filter, but in front of the sign it would
        // leave no number: it stays out without a word.
        {"a digit before the sign", QStringLiteral("-12"), 0, QStringLiteral("5"), Qt::Key_5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit->m_nDecimals = 2;
        edit->setText(c.start);
        edit->setFocus();
        edit->setCursorPosition(c.caret);
        beeps = 0;
        CloseTip();
        // The event is built by hand so that key and text can be set apart: the row with another
        // script's digit sends Key_3 with a text that is not an ASCII 3, and has to be refused by
        // its text.
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.typed);
        QApplication::sendEvent(edit, &press);
        EXPECT_EQ(edit->text() != c.start, c.accepted);
        EXPECT_EQ(beeps, c.told ? 1 : 0);
        EXPECT_EQ(QToolTip::isVisible(), c.told);
        if (c.told) {
            EXPECT_EQ(QToolTip::text(), QStringLiteral("Only digits, a sign and the decimal separator can be typed here"));
        }
    }
    // Backspace always passes; typing is parsed into the value.
    edit->setText(QStringLiteral("12.5"));
    edit->setCursorPosition(4);
    beeps = 0;
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("12."));
    // "12." still reads as a number, 12.00, which is 1200 with two decimals.
    EXPECT_EQ(edit->m_nValue, 1200);
    EXPECT_EQ(beeps, 0);
}

// The keys every line edit answers work in a number field; a paste goes in
// only as a number.
TEST_F(NumEditTest, EditingKeysWorkAsInEveryLineEdit)
{
    // Each row gives the state before one key and the full state after it: text, selection and
    // clipboard. Checking all three catches a key that does its work but also disturbs something
    // else, such as a paste that alters the clipboard.
    struct Case {
        const char* what;
        QString start;
        int selStart, selLength;   // selLength 0: the caret at selStart
        QString clipboard;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString keyText;           // what the platform gives the key
        QString text;              // the edit's text after the key
        QString selected;          // its selection after the key
        QString clipboardAfter;
        bool refused;
    };
    const QString none;
    // With Ctrl held, a platform may give the key a control character as its text, or the plain
    // letter. Both forms are tried with Ctrl+A, since a filter that looks at the text alone would
    // refuse them as characters that are no digits. The paste of " 1 234.5\n" shows that blanks
    // and the line end are dropped before the number is judged, leaving 1234.5.
    const Case cases[] = {
        {"Ctrl+A as X11 sends it", QStringLiteral("2412.55"), 3, 0, none, Qt::Key_A, Qt::ControlModifier,
         QStringLiteral("\x01"), QStringLiteral("2412.55"), QStringLiteral("2412.55"), none, false},
        {"Ctrl+A with the letter as text", QStringLiteral("2412.55"), 0, 0, none, Qt::Key_A, Qt::ControlModifier,
         QStringLiteral("a"), QStringLiteral("2412.55"), QStringLiteral("2412.55"), none, false},
        {"Ctrl+C copies the selection", QStringLiteral("12.50"), 0, 2, none, Qt::Key_C, Qt::ControlModifier,
         QStringLiteral("\x03"), QStringLiteral("12.50"), QStringLiteral("12"), QStringLiteral("12"), false},
        {"Ctrl+X cuts it", QStringLiteral("12.50"), 2, 3, none, Qt::Key_X, Qt::ControlModifier,
         QStringLiteral("\x18"), QStringLiteral("12"), none, QStringLiteral(".50"), false},
        {"Ctrl+V pastes digits at the caret", QStringLiteral("12"), 2, 0, QStringLiteral("34"), Qt::Key_V,
         Qt::ControlModifier, QStringLiteral("\x16"), QStringLiteral("1234"), none, QStringLiteral("34"), false},
        {"Ctrl+V over the selection, blanks dropped", QStringLiteral("5"), 0, 1, QStringLiteral(" 1 234.5\n"),
         Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"), QStringLiteral("1234.5"), none,
         QStringLiteral(" 1 234.5\n"), false},
        {"Shift+Insert pastes too", QStringLiteral("1"), 1, 0, QStringLiteral("0"), Qt::Key_Insert,
         Qt::ShiftModifier, none, QStringLiteral("10"), none, QStringLiteral("0"), false},
        {"a pasted word is refused", QStringLiteral("12"), 2, 0, QStringLiteral("abc"), Qt::Key_V,
         Qt::ControlModifier, QStringLiteral("\x16"), QStringLiteral("12"), none, QStringLiteral("abc"), true},
        {"a pasted second separator is refused", QStringLiteral("1.2"), 3, 0, QStringLiteral(".5"), Qt::Key_V,
         Qt::ControlModifier, QStringLiteral("\x16"), QStringLiteral("1.2"), none, QStringLiteral(".5"), true},
        {"a Ctrl key without a use changes nothing", QStringLiteral("12"), 2, 0, none, Qt::Key_Q,
         Qt::ControlModifier, QStringLiteral("\x11"), QStringLiteral("12"), none, none, false},
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit->m_nDecimals = 2;
        edit->setText(c.start);
        edit->setFocus();
        if (c.selLength > 0)
            edit->setSelection(c.selStart, c.selLength);
        else
            edit->setCursorPosition(c.selStart);
        // Set anew for every row, so a copy or cut in one row cannot pass for the result of the
        // next.
        clipboard->setText(c.clipboard);
        CloseTip();
        beeps = 0;
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.keyText);
        QApplication::sendEvent(edit, &press);
        EXPECT_EQ(edit->text(), c.text);
        EXPECT_EQ(edit->selectedText(), c.selected);
        EXPECT_EQ(clipboard->text(), c.clipboardAfter);
        // Only a refused paste beeps. The unused Ctrl+Q is ignored without a sound, though it
        // changes nothing either.
        EXPECT_EQ(beeps, c.refused ? 1 : 0);
        EXPECT_EQ(QToolTip::isVisible(), c.refused) << "only a refusal says something";
    }
}

TEST_F(NumEditTest, UndoAndRedoFollowTheTyping)
{
    Set(0, 2);
    edit->clear();
    edit->setFocus();
    // Typed key by key, so the edit builds up an undo history; setText would clear it instead.
    QTest::keyClicks(edit, QStringLiteral("12"));
    QTest::keyClicks(edit, QStringLiteral(".5"));
    ASSERT_EQ(edit->text(), QStringLiteral("12.5"));
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    QApplication::sendEvent(edit, &undo);
    // How many characters one undo takes back is left open. The test asks only that the text
    // changed and that the value equals that text parsed with the same two decimals.
    EXPECT_NE(edit->text(), QStringLiteral("12.5"));
    EXPECT_EQ(edit->m_nValue, ParseScaledDecimal(edit->text(), 2)) << "the value follows an undo";
    QKeyEvent redo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x1a"));
    QApplication::sendEvent(edit, &redo);
    EXPECT_EQ(edit->text(), QStringLiteral("12.5"));
    EXPECT_EQ(edit->m_nValue, 1250);
    EXPECT_EQ(beeps, 0);
}

// The context menu's Paste and a drop take the same road as Ctrl+V, only
// without a word: a text that is no number never gets in.
TEST_F(NumEditTest, APasteFromTheMenuGoesInOnlyAsANumber)
{
    Set(7, 0);
    edit->setFocus();
    // With everything selected, an accepted paste would replace the 7. Finding it still there
    // shows that the refusal came before the selection was removed.
    edit->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("twelve"));
    edit->paste();
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    QGuiApplication::clipboard()->setText(QStringLiteral("2412.55241255"));
    edit->selectAll();
    edit->paste();
    EXPECT_EQ(edit->text(), QStringLiteral("2412.55241255")) << "a number goes in as it reads";
    // The edit keeps no decimals here, so the fraction cannot be part of the value. The paste
    // still goes in whole and is flagged rather than cut.
    EXPECT_EQ(edit->GetTextState(), CNumEdit::TextState::ExtraDecimals);
}

// A text with more decimals than the edit keeps, or past what a value holds,
// stays as typed: the edit says so and frames it in red, and tells its
// owner each time that changes.
TEST_F(NumEditTest, TextsTheValueDoesNotHoldAreFlaggedAndFramed)
{
    struct Case {
        const char* what;
        int decimals;
        QString text;
        CNumEdit::TextState state;
        int64_t value;
    };
    using S = CNumEdit::TextState;
    // The order of the rows matters: an out-of-range text leaves the value alone, so that row
    // expects 41250 from the 412.5 just before it. Surplus decimals are cut, not rounded, so
    // 412.555 gives 41255, and surplus zeros lose nothing, so 2412.00 counts as exact. A lone sign
    // or an empty text is a number still being typed and reads as 0.
    const Case cases[] = {
        {"whole lots", 0, QStringLiteral("2412"), S::Exact, 2412},
        {"a fraction of a lot", 0, QStringLiteral("2412.55241255"), S::ExtraDecimals, 2412},
        {"zeros after the lot", 0, QStringLiteral("2412.00"), S::Exact, 2412},
        {"a separator without decimals", 0, QStringLiteral("2412."), S::Exact, 2412},
        {"the price's decimals", 2, QStringLiteral("412.55"), S::Exact, 41255},
        {"a decimal more than the price has", 2, QStringLiteral("412.555"), S::ExtraDecimals, 41255},
        {"one decimal of two", 2, QStringLiteral("412.5"), S::Exact, 41250},
        {"past a 64-bit value", 2, QStringLiteral("99999999999999999999"), S::OutOfRange, 41250},
        {"a sign alone", 2, QStringLiteral("-"), S::Exact, 0},
        {"nothing", 2, QString(), S::Exact, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The decimals come before the text, because the text is parsed as it is set and would
        // otherwise be read with the previous row's scale.
        edit->m_nDecimals = c.decimals;
        notices.clear();
        edit->setText(c.text);
        EXPECT_EQ(edit->GetTextState(), c.state);
        EXPECT_EQ(edit->m_nValue, c.value);
        // Neighbouring rows differ in text, so every setText is a real change and has to give
        // exactly one notice, whatever the state.
        EXPECT_EQ(notices, std::vector<int>{1044}) << "the owner hears of every change";

        // The frame: the edit's border in red exactly when the text is flagged.
        const QImage picture = edit->grab().toImage();
        // The sample is the middle of the topmost pixel row, which lies on the border. The limits
        // below accept a range of reds, so the exact shade may change without breaking the test.
        const QColor corner = picture.pixelColor(picture.width() / 2, 0);
        const bool red = corner.red() > 180 && corner.green() < 60 && corner.blue() < 60;
        EXPECT_EQ(red, c.state != S::Exact);
        if (c.state == S::ExtraDecimals && c.decimals == 0)
            SaveScreenshot(host.get(), QStringLiteral("num_edit_fraction_of_a_lot"));
    }
    // A text an owner writes in place of a value ("Market") is no number.
    edit->setText(QStringLiteral("Market"));
    EXPECT_EQ(edit->GetTextState(), S::NotANumber);
}

// The word on a refused key is shown whole, inside the screen.
TEST_F(NumEditTest, TheRefusalTooltipReadsWhole)
{
    Set(12, 0);
    edit->setFocus();
    edit->setCursorPosition(2);
    QTest::keyClick(edit, Qt::Key_X);
    ASSERT_TRUE(QToolTip::isVisible());
    // QToolTip hands out the text but not its window, so the window is looked up by class name.
    // Hidden ones are passed over, as a closed tip may still exist.
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            tip = w;
    ASSERT_NE(tip, nullptr);
    const QString text = QToolTip::text();
    const QFontMetrics metrics(tip->font());
    // Measured with the tip's own font, which may differ from that of the edit.
    EXPECT_GE(tip->contentsRect().width(), metrics.horizontalAdvance(text)) << "the whole text fits in one line";
    EXPECT_TRUE(tip->screen()->geometry().contains(tip->geometry()));
    SaveScreenshot(tip, QStringLiteral("num_edit_refusal_tooltip"));
}

// Two of the entries begin with "Ab", so completion has a choice to make, and the current index
// starts at -1 so that any other index must come from the typing.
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
    // Keys go to the inner line edit, the widget that has the text and the selection.
    QLineEdit* edit = combo->lineEdit();
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(edit->text(), QStringLiteral("Abcd"));
    // Two letters were typed in lower case; the text took the spelling of the first match, entry
    // 1, and the part not typed is selected, so that the next key overwrites it.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("cd"));
    EXPECT_EQ(combo->currentIndex(), 1);
    SaveScreenshot(combo.get(), QStringLiteral("combo_box_auto_completed"));

    // Backspace deletes only the selected "cd". Completing again after a deletion would bring it
    // straight back, and the user could never shorten the text.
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
    // The index is still the -1 from SetUp: a text without a match chooses no entry.
    EXPECT_EQ(combo->currentIndex(), -1);
}

TEST_F(ComboBoxAutoTest, TheDropDownIsAsWideAsTheLongestEntry)
{
    combo->addItem(QStringLiteral("A much longer entry than the combo box itself"));
    // At 80 pixels the box is far narrower than the new entry, so a drop-down that merely copied
    // the box's width would fail. The width is worked out after the entry has been added.
    combo->resize(80, combo->height());
    combo->AdjustDropDownWidth();
    const QFontMetrics fm(combo->font());
    EXPECT_GT(combo->DropDownWidth(), fm.horizontalAdvance(QStringLiteral("A much longer entry than the combo box itself")));
    EXPECT_GT(combo->DropDownWidth(), combo->width());
}

} // namespace
