// The HTML Options dialog: the record shown in the controls, the controls
// that follow their switches, and what OK stores (numbers the edits hold,
// the colour an automatic choice stands for); the slot it belongs to.
#include "controls/ColorPicker.h"
#include "support/DialogFixture.h"
#include "tableviews/export/dialogs/DialogIds.h"
#include "tableviews/export/dialogs/HtmlOptions.h"
#include "tests/support/Screenshot.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace ExportDialogIds;
using dialogtest::DialogWindow;

// Fills the record of an HTML options dialog before OnInitDialog, drives its controls, and reads
// back either the controls or the record. The base fixture supplies slot 3, the window hooks that
// fill the registered list, and the shell that notes slot changes. The first test follows the
// dialog from its start to its destruction, the second what a press of OK leaves in m_options.
// Neither runs the dialog modally, so the test code goes on between clicks.
class HtmlOptionsDialog : public DialogWindow {};

TEST_F(HtmlOptionsDialog, ShowsTheRecordAndGreysWhatItsSwitchTurnsOff)
{
    // Held by pointer so that the test can destroy it while the fixture still lives and see the
    // slot's window list empty.
    auto d = std::make_unique<CHtmlOptions>(3, nullptr);
    d->m_options.HtmlHeading1Text = QStringLiteral("Quotes");
    d->m_options.HtmlAutoRefresh = 30;
    d->m_options.HtmlEvenRow = 0;
    d->m_options.HtmlHeaderBkg = RGB(0x12, 0x34, 0x56);
    ASSERT_TRUE(d->OnInitDialog());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Demo: HTML Options"));
    EXPECT_EQ(registered, std::vector<QWidget*>{d.get()});
    EXPECT_EQ(Ctl<QLineEdit>(*d, kHeadingText)->text(), QStringLiteral("Quotes"));
    EXPECT_EQ(Ctl<QLineEdit>(*d, kAutoRefresh)->text(), QStringLiteral("30"));
    // The test sets no header size, so this 2 is the record's default.
    EXPECT_EQ(Ctl<QLineEdit>(*d, kHeaderSize)->text(), QStringLiteral("2"));
    EXPECT_EQ(Ctl<CColorButton>(*d, kHeaderBkg)->GetColor(), RGB(0x12, 0x34, 0x56));
    d->show();
    SaveScreenshot(d.get(), QStringLiteral("export_html_options"));

    // Each switch and the controls it governs.
    const struct {
        int check;
        std::vector<int> governed;
    } cases[] = {{kStandardPage, {kAutoRefresh, kAutoRefreshSpin, kPageBkg}},
                 {kHeading, {kHeadingText}},
                 {kBorder, {kBorderColor}},
                 {kEvenRow, {kEvenRowBkg}}};
    for (const auto& c : cases) {
        auto* box = Ctl<QCheckBox>(*d, c.check);
        // The state is checked before each click, so two rounds see the switch both ways and the
        // second click puts it back as it was.
        for (int click = 0; click < 2; ++click) {
            for (int id : c.governed)
                EXPECT_EQ(Ctl(*d, id)->isEnabled(), box->isChecked()) << "ctl" << id << " after ctl" << c.check;
            CheckByClick(box, !box->isChecked());
        }
    }
    EXPECT_FALSE(Ctl(*d, kEvenRowBkg)->isEnabled()) << "even rows start off";
    d.reset();
    EXPECT_TRUE(registered.empty());
    EXPECT_EQ(shell.currentSlot, 3) << "its slot becomes the current one";
    EXPECT_EQ(shell.refills, 1);
}

TEST_F(HtmlOptionsDialog, OkStoresNumbersSwitchesAndEffectiveColours)
{
    CHtmlOptions d(3, nullptr);
    // Red, unlike the grid's automatic colour, so the 0xC0C0C0 found after OK shows that the
    // automatic choice was stored.
    d.m_options.HtmlBorderColor = 0x0000FF;
    ASSERT_TRUE(d.OnInitDialog());
    d.show();   // its controls are clicked
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    Ctl<QLineEdit>(d, kAutoRefresh)->setText(QStringLiteral("abc"));
    Ctl<QLineEdit>(d, kContentSize)->setText(QStringLiteral("4"));
    Ctl<QLineEdit>(d, kHeaderSize)->setText(QStringLiteral("1"));
    auto* spin = Ctl(d, kHeaderSizeSpin);
    // The first step takes 1 to 0, the other two must leave it there.
    for (int i = 0; i < 3; ++i)
        ClickControl(spin->findChild<QAbstractButton*>(QStringLiteral("down")));
    EXPECT_EQ(Ctl<QLineEdit>(d, kHeaderSize)->text(), QStringLiteral("0")) << "a step never shows less than 0";
    CheckByClick(Ctl<QCheckBox>(d, kStandardPage), false);
    Ctl<QLineEdit>(d, kHeadingText)->setText(QStringLiteral("Board"));
    // The grid colour set back to automatic stores the colour it stands for.
    Ctl<CColorButton>(d, kBorderColor)->SetColor(ColorAutomatic);
    // Nothing waits in exec here, so the outcome is read from result() once the click has
    // returned.
    ClickControl(Ctl<QPushButton>(d, kOk));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const HTML_OPTIONS& h = d.m_options;
    EXPECT_EQ(h.HtmlAutoRefresh, 0) << "not a number";
    EXPECT_EQ(h.HtmlContentSize, 4);
    EXPECT_EQ(h.HtmlHeaderSize, 0);
    EXPECT_EQ(h.HtmlStandardPage, 0);
    EXPECT_EQ(h.HtmlHeading1Text, QStringLiteral("Board"));
    EXPECT_EQ(h.HtmlBorderColor, 0xC0C0C0u);
    EXPECT_EQ(h.HtmlHeaderBkg, 0xE0E0E0u) << "unchanged colours stay";
}

} // namespace
