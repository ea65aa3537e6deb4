// The connection windows and the updater in a running terminal: what they
// ask of the application reaches the application itself (its slots, its
// settings, its main window, its help window, its title and language, and
// the no-updates notice over its main window).
#include "support/ConnectionEnv.h"
#include "support/LiveTerminal.h"

#include "app/HelpWindow.h"
#include "app/MainFrame.h"
#include "connection/ConnectionHost.h"
#include "connection/NoticeDialogs.h"
#include "connection/UpdaterShell.h"
#include "tests/support/Screenshot.h"

#include <QLabel>

#include <typeinfo>

namespace {

using updatetest::LiveTerminalTest;

class ShellHostsLive : public LiveTerminalTest {};

TEST_F(ShellHostsLive, ConnectionWindowsAskTheRunningApplication)
{
    ASSERT_TRUE(StartTerminal({QStringLiteral("demo")}));
    IConnectionHost& host = ConnectionHost();
    EXPECT_EQ(host.MaxSlots(), m_app->SlotCount());
    EXPECT_EQ(host.MainWindow(), m_app->MainFrame());
    host.SetCurrentSlot(1);
    EXPECT_EQ(m_app->CurrentSlot(), 1);
    host.SetConnStatsOpacity(70);
    EXPECT_EQ(m_app->m_settings.connStatsOpacity, 70);
    EXPECT_EQ(host.ConnStatsOpacity(), 70);
    EXPECT_EQ(host.TerminalLocked(), m_app->IsLocked());

    // A window's help topic opens in the application's help window.
    host.ShowHelpTopic(QStringLiteral("wcon.htm"));
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->CurrentPage(), QStringLiteral("wcon.htm"));
    EXPECT_TRUE(HelpWindow()->isVisible());
    SaveScreenshot(HelpWindow(), QStringLiteral("connection_help_from_the_shell"));
    HelpWindow()->hide();
}

TEST_F(ShellHostsLive, TheUpdaterSpeaksForTheRunningApplication)
{
    ASSERT_TRUE(StartTerminal({QStringLiteral("demo")}));
    IUpdaterShell& shell = UpdaterShell();
    EXPECT_EQ(shell.MainWindow(), m_app->MainFrame());
    EXPECT_EQ(shell.VersionCaption(), m_app->MainFrame()->VersionTitle());
    EXPECT_EQ(shell.Language(), m_app->Language());
    EXPECT_EQ(shell.CurrentSlot(), m_app->CurrentSlot());

    // Nothing offered: the notice of its own, over the main window, with
    // the application's title.
    QString shown, version;
    QWidget* parent = nullptr;
    CScopedDialogAnswer answer([&](QDialog& dialog) {
        shown = QString::fromLatin1(typeid(dialog).name());
        parent = dialog.parentWidget();
        if (auto* label = Control<QLabel>(&dialog, CNoUpdatesDlg::kVersionControl))
            version = label->text();
        dialog.show();
        SaveScreenshot(&dialog, QStringLiteral("connection_no_updates_live"));
        dialog.reject();
    });
    CheckForUpdates(shell);
    EXPECT_EQ(shown, QString::fromLatin1(typeid(CNoUpdatesDlg).name()));
    EXPECT_EQ(parent, m_app->MainFrame());
    EXPECT_EQ(version, m_app->MainFrame()->VersionTitle());
}

} // namespace
