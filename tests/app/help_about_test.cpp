// Help pages in the one help window, the interface-language commands and
// the About box.
#include "support/ModalScript.h"
#include "support/ShellFixture.h"

#include "app/AboutDlg.h"
#include "app/HelpWindow.h"
#include "app/Options.h"
#include "controls/ControlSettings.h"
#include "tests/support/RealInput.h"
#include "tests/support/Screenshot.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTest>
#include <QTextBrowser>

#include <cmath>
#include <iostream>
#include <optional>

namespace {

class HelpAbout : public CShellFixture {
protected:
    void SetUp() override
    {
        CShellFixture::SetUp();
        Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0); });
    }
    int Alpha(QWidget* w) const { return int(std::lround(w->windowOpacity() * 255)); }
    // An item of the Help menu, clicked in the menu opened by a click on its title; false when it is greyed.
    bool ChooseHelp(const char* item)
    {
        QString why;
        const bool chosen = realinput::ChooseFromMenuBar(Frame().menuBar(), {QStringLiteral("Help"), QString::fromLatin1(item)},
                                                         realinput::By::Mouse, &why);
        if (!chosen)
            std::cout << "Help > " << item << ": " << why.toStdString() << "\n";
        return chosen;
    }
};

TEST_F(HelpAbout, HelpTopicsSheetPagesAndIndicatorsShareOneWindow)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ChooseHelp("Help Topics"));
    CHelpWindow* window = HelpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->CurrentPage(), QStringLiteral("mainL.htm"));
    EXPECT_TRUE(window->PageFound());
    EXPECT_TRUE(window->Browser()->toPlainText().contains(QStringLiteral("Vormlink Help")));
    SaveScreenshot(window, QStringLiteral("app_help_contents"));
    // Its Contents button would show what is shown: greyed, saying so.
    QAction* contents = window->findChild<QAction*>(QStringLiteral("HelpContents"));
    ASSERT_NE(contents, nullptr);
    EXPECT_FALSE(contents->isEnabled());
    EXPECT_EQ(contents->toolTip(), QStringLiteral("The contents are shown"));

    // The Help button of the sheet shows the active page's topic, at its anchor.
    {
        COptions sheet(0, 2008, &Frame(), 5);
        sheet.show();
        EXPECT_TRUE(realinput::Click(Ctl<QPushButton>(&sheet, COptions::IDHELP)));
        EXPECT_EQ(HelpWindow(), window) << "one window, reused";
        EXPECT_EQ(window->CurrentPage(), QStringLiteral("nastr.htm#bloc"));
        EXPECT_TRUE(window->PageFound());
        EXPECT_EQ(window->Browser()->source().fragment(), QStringLiteral("bloc"));
        // The first tab clicked.
        QTabBar* tabs = sheet.Tabs()->tabBar();
        EXPECT_TRUE(realinput::Click(tabs, tabs->tabRect(0).center()));
        EXPECT_EQ(sheet.Tabs()->currentIndex(), 0);
        EXPECT_TRUE(realinput::Click(Ctl<QPushButton>(&sheet, COptions::IDHELP)));
        EXPECT_EQ(window->CurrentPage(), QStringLiteral("nastr.htm#con"));
        SaveScreenshot(window, QStringLiteral("app_help_options_connection"));
    }

    // Indicator pages lie under "inds/"; a page the program lacks says so.
    App().ShowIndicatorHelpTopic(QStringLiteral("rsi.htm"));
    EXPECT_EQ(window->CurrentPage(), QStringLiteral("inds/rsi.htm"));
    EXPECT_TRUE(window->PageFound());
    EXPECT_TRUE(window->Browser()->toPlainText().contains(QStringLiteral("Relative Strength Index")));
    SaveScreenshot(window, QStringLiteral("app_help_rsi"));
    App().ShowHelpTopic(QStringLiteral("word.htm"));
    SaveScreenshot(window, QStringLiteral("app_help_orders"));
    // Back and Forward retrace the pages, Contents returns to the contents.
    auto action = [window](const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); };
    // The button of the window's bar, clicked.
    auto press = [window, &action](const char* name) {
        auto* bar = window->findChild<QToolBar*>();
        ASSERT_NE(bar, nullptr);
        QString why;
        EXPECT_TRUE(realinput::Click(bar->widgetForAction(action(name)), QPoint(), Qt::LeftButton, Qt::NoModifier, &why))
            << name << ": " << why.toStdString();
    };
    ASSERT_NE(action("HelpBack"), nullptr);
    EXPECT_TRUE(action("HelpBack")->isEnabled());
    EXPECT_FALSE(action("HelpForward")->isEnabled());
    press("HelpBack");
    EXPECT_EQ(window->Browser()->source().fileName(), QStringLiteral("rsi.htm"));
    EXPECT_TRUE(action("HelpForward")->isEnabled());
    press("HelpForward");
    EXPECT_EQ(window->Browser()->source().fileName(), QStringLiteral("word.htm"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vormlink Help - Orders"));
    EXPECT_TRUE(contents->isEnabled());
    EXPECT_EQ(contents->toolTip(), QStringLiteral("Contents"));
    press("HelpContents");
    EXPECT_EQ(window->CurrentPage(), QStringLiteral("mainL.htm"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vormlink Help"));
    EXPECT_FALSE(contents->isEnabled());

    App().ShowIndicatorHelpTopic(QStringLiteral("vpi.htm"));
    EXPECT_FALSE(window->PageFound());
    EXPECT_TRUE(window->Browser()->toPlainText().contains(QStringLiteral("not found")));
    // A name climbing out of the help folder is no page either.
    App().ShowHelpTopic(QStringLiteral("../strings/en/app.txt"));
    EXPECT_FALSE(window->PageFound());
    App().ShowHelpTopic(QStringLiteral("main_props.htm"));
    EXPECT_TRUE(window->PageFound());
}

// Windows of the kinds that are no exchange table: the history charts open
// their page, a real-time chart the contents, the bare main document the
// page of table windows.
TEST_F(HelpAbout, F1InAChartWindowShowsItsPage)
{
    ASSERT_TRUE(Start());
    const struct {
        const char* kind;
        const char* page;
    } cases[] = {{kKindPlot, "graf118main.htm"},
                 {kKindChart, "graf118main.htm"},
                 {kKindRealTimeChart, "mainL.htm"},
                 {kKindMain, "main.htm"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        PendingWindowParams params;
        params.kind = QString::fromLatin1(c.kind);
        auto* frame = new CFakeTableFrame(0, params, Frame().MdiArea());
        frame->show();
        if (CHelpWindow* help = HelpWindow())
            help->hide();
        QTest::keyClick(frame->widget() ? frame->widget() : frame, Qt::Key_F1);
        ASSERT_NE(HelpWindow(), nullptr);
        EXPECT_TRUE(HelpWindow()->isVisible());
        EXPECT_EQ(HelpWindow()->CurrentPage(), QString::fromLatin1(c.page));
        delete frame;
    }
}

TEST_F(HelpAbout, LanguageSwitchAsksThenWritesFlagsTheRestartAndCloses)
{
    ASSERT_TRUE(Start());
    EXPECT_TRUE(App().Commands().State(39000).enabled);
    EXPECT_TRUE(App().Commands().State(39000).checked) << "English at start";
    EXPECT_FALSE(App().Commands().State(39001).enabled) << "no Russian resources were loaded";
    EXPECT_FALSE(ChooseHelp("Russian"));

    m_nBoxAnswer = 7;   // No
    ASSERT_TRUE(ChooseHelp("English"));
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes[0].contains(QStringLiteral("You are about to change the interface language.")));
    EXPECT_FALSE(ReadProfile()->HasEntry(QStringLiteral("Initialization"), QStringLiteral("Language")));
    EXPECT_EQ(App().m_bRestart, 0);

    // Yes on the language already in use still restarts.
    bool closed = false;
    QObject::connect(&Frame(), &CMainFrame::Closed, [&closed] { closed = true; });
    // Whether the frame had closed once the command returned, still under
    // the menu's click.
    std::optional<bool> closedUnderTheMenu;
    QAction* english = Frame().CommandAction(39000);
    ASSERT_NE(english, nullptr);
    QObject::connect(english, &QAction::triggered, &Frame(), [&] { closedUnderTheMenu = closed; });
    m_nBoxAnswer = 6;
    ASSERT_TRUE(ChooseHelp("English"));
    EXPECT_EQ(ReadProfile()->GetProfileString(QStringLiteral("Initialization"), QStringLiteral("Language"), QString()),
              QStringLiteral("ENU"));
    EXPECT_EQ(App().m_bRestart, 1);
    ASSERT_TRUE(closedUnderTheMenu.has_value()) << "the command ran";
    EXPECT_FALSE(*closedUnderTheMenu) << "the close is posted, not sent";
    EXPECT_TRUE(PumpUntil([&] { return closed; }));
    App().m_bRestart = 0;   // no second program from a test
}

TEST_F(HelpAbout, AboutShowsTheVersionTranslucentAndGivesTheSlotBack)
{
    EXPECT_EQ(AboutVersionText(6, 0, 427), QStringLiteral("Vormlink Client 6.0.427.040 x64"));
    Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("ModalDialogsOpacity"), 50); });
    ASSERT_TRUE(Start());
    App().SetCurrentSlot(3);
    {
        CAboutDlg about(App().CurrentSlot(), &Frame());
        about.show();
        EXPECT_EQ(Alpha(&about), 127);
        EXPECT_TRUE(Ctl<QLabel>(&about, CAboutDlg::IDC_VERSION)->text().endsWith(QStringLiteral(" x64")));
        EXPECT_TRUE(Ctl<QLabel>(&about, CAboutDlg::IDC_VERSION)->text().startsWith(QStringLiteral("Vormlink Client ")));
        // The controls' library of this system is Qt Widgets: its version, not "Not valid".
        EXPECT_EQ(Ctl<QLabel>(&about, CAboutDlg::IDC_CURRENT)->text(), QString::fromLatin1(qVersion()));
        EXPECT_FALSE(Ctl<QLabel>(&about, CAboutDlg::IDC_ICON)->pixmap().isNull());
        SaveScreenshot(&about, QStringLiteral("app_about"));
        App().SetCurrentSlot(7);
    }
    EXPECT_EQ(App().CurrentSlot(), 3);

    // The command shows it modally; opaque at 100.
    SetModalDialogsOpacity(100);
    int alpha = -1;
    WhenModal([&alpha, this](QWidget* dialog) {
        alpha = Alpha(dialog);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("AboutDlg"));
        EXPECT_TRUE(realinput::Click(Ctl<QPushButton>(dialog, 1)));
    });
    EXPECT_TRUE(ChooseHelp("About..."));
    EXPECT_EQ(alpha, 255);
}

} // namespace
