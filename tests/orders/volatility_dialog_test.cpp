// The volatility window: a mixed selection checks no radio, the arrows step
// by hundredths and never below zero, the source decides what can be typed,
// and the background colour is taken on OK only.
#include "controls/LoopGuard.h"
#include "support/OrderFixture.h"
#include "tests/core/support/QStringPrinter.h"
#include "tests/support/Screenshot.h"

#include "controls/ColorPicker.h"
#include "core/Separators.h"
#include "orders/VolatilityDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {

// Widgets need one application object per process, so an existing one is reused. Qt keeps
// references to argc and argv, hence the statics, and the object is left alive until the process
// ends.
void EnsureWidgetApplication()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "orders_volatility_dialog_test";
        static char* argv[] = {name, nullptr};
        new CGuardedApplication(argc, argv);
    }
}

// Controls are found by object name, so id 1639 looks for "ctl1639" at any depth. The result is
// null when the name is absent or the widget has another type.
template <class W>
W* Ctl(QWidget* window, int id)
{
    return window->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}

class VolatilityDialog : public ::testing::Test {
protected:
    // Runs before the first fixture object is built, so the application exists before a test
    // creates its dialog.
    static void SetUpTestSuite() { EnsureWidgetApplication(); }
    // A new fixture is made for each test, so the decimal point is pinned before the dialog
    // formats or reads a number such as 0.01.
    orderfixture::PinnedEnvironment m_env;
};

TEST_F(VolatilityDialog, MixedSelectionChecksNoRadioAndTheArrowsStepByHundredths)
{
    CVolatilityDlg dlg(0, QStringLiteral("demo"));
    // Source 2 with an empty volatility is the mixed selection. It differs from 0, which the
    // system radio gives at the end of this test.
    dlg.m_nSource = 2;
    dlg.m_strVolatility = QString();
    dlg.m_crBackground = RgbRef(255, 255, 192);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("demo: Volatility"));
    auto* system = Ctl<QRadioButton>(&dlg, 1639);
    auto* user = Ctl<QRadioButton>(&dlg, 1640);
    auto* edit = Ctl<QLineEdit>(&dlg, 1641);
    auto* spin = Ctl<QSpinBox>(&dlg, 1642);
    ASSERT_TRUE(system && user && edit && spin);
    EXPECT_FALSE(system->isChecked());
    EXPECT_FALSE(user->isChecked());
    EXPECT_EQ(edit->text(), QString());
    EXPECT_TRUE(edit->isReadOnly()) << "nothing chosen: nothing to type";
    EXPECT_FALSE(spin->isEnabled());

    QTest::mouseClick(user, Qt::LeftButton);
    EXPECT_TRUE(user->isChecked());
    EXPECT_FALSE(system->isChecked());
    EXPECT_FALSE(edit->isReadOnly());
    ASSERT_TRUE(spin->isEnabled());
    // The edit is still empty, and stepping down from it gives 0.00 rather than -0.01.
    spin->stepDown();
    EXPECT_EQ(edit->text(), QStringLiteral("0.00")) << "never below zero";
    spin->stepUp();
    EXPECT_EQ(edit->text(), QStringLiteral("0.01"));
    spin->stepUp();
    spin->stepUp();
    EXPECT_EQ(edit->text(), QStringLiteral("0.03"));
    // The number is held in hundredths, so the text 0.03 is 3.
    EXPECT_EQ(dlg.m_nVolatility, 3);
    // One step down and three up would leave 16385 if the spin box kept count. It is back at
    // 16383, so the volatility has to be read from the edit or the dialog, not from the spin box.
    EXPECT_EQ(spin->value(), 16383) << "the arrows only report steps";
    // Selecting first makes the typed text replace 0.03. The next step then starts from what was
    // typed: 12.5 plus 0.01 is 12.51.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12.5"));
    spin->stepUp();
    EXPECT_EQ(edit->text(), QStringLiteral("12.51"));
    EXPECT_FALSE(SaveScreenshot(&dlg, QStringLiteral("volatility_dialog")).isEmpty());

    QTest::mouseClick(system, Qt::LeftButton);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_FALSE(spin->isEnabled());
    EXPECT_EQ(dlg.m_nSource, 0);
}

TEST_F(VolatilityDialog, TheColourIsTakenOnOkOnly)
{
    for (const bool ok : {false, true}) {
        CVolatilityDlg dlg(0, QStringLiteral("demo"));
        dlg.m_crBackground = RgbRef(255, 255, 192);
        dlg.show();
        Ctl<CColorButton>(&dlg, 1371)->SetColor(RgbRef(10, 20, 30));
        // Button 1 accepts and button 2 rejects. Both passes pick the same new colour, so only the
        // button can explain the different result.
        QTest::mouseClick(Ctl<QPushButton>(&dlg, ok ? 1 : 2), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dlg.m_crBackground, ok ? RgbRef(10, 20, 30) : RgbRef(255, 255, 192));
    }
}

} // namespace
