// The event viewer of a running terminal: its "Options..." opens the main
// properties while the newer options style is on, and otherwise the options
// sheet of the current slot on its events page.
#include "support/LiveTerminal.h"
#include "tests/support/CommandMenu.h"
#include "tests/support/Screenshot.h"

#include "app/MainFrame.h"
#include "app/MainProps.h"
#include "app/Options.h"
#include "app/ShellRegistry.h"
#include "app/VormlinkApp.h"
#include "connection/EventViewerDlg.h"
#include "controls/ListWindowParts.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>

using namespace updatetest;

namespace {

using EventViewerLiveTest = LiveTerminalTest;

TEST_F(EventViewerLiveTest, OptionsOpensTheMainPropertiesOrTheSheetsEventsPageByTheOptionsStyle)
{
    ASSERT_TRUE(StartTerminal({}));
    auto* viewer = dynamic_cast<CEventViewerDlg*>(m_app->MainFrame()->ToolWindowOf(ToolWindow::EventViewer));
    ASSERT_NE(viewer, nullptr);
    viewer->show();

    const struct {
        int newStyle;
        const char* expected;
        int page;
    } cases[] = {{1, "main properties", -1}, {0, "options sheet", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        m_app->m_settings.newOptionsStyle = c.newStyle;
        QString opened;
        int page = -1;
        QWidget* parent = nullptr;
        // The dialog runs modally: it is looked at once it shows, then closed.
        QTimer probe;
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (!dialog)
                return;
            parent = dialog->parentWidget();
            if (dynamic_cast<CMainProps*>(dialog)) {
                opened = QStringLiteral("main properties");
                SaveScreenshot(dialog, QStringLiteral("event_viewer_options_main_properties"));
            } else if (auto* sheet = dynamic_cast<COptions*>(dialog)) {
                opened = QStringLiteral("options sheet");
                page = sheet->Tabs()->currentIndex();
            } else {
                opened = QString::fromLatin1(dialog->metaObject()->className());
            }
            // The trader leaves it by Escape.
            realinput::Key(dialog, Qt::Key_Escape);
        });
        probe.start();
        // A right click on the list and Options... clicked in its menu.
        QWidget* list = viewer->findChild<QWidget*>(QStringLiteral("ctl1441"));
        ASSERT_NE(list, nullptr);
        auto* area = qobject_cast<QAbstractScrollArea*>(list);
        const realinput::MenuResult chosen = realinput::RightClickCommand(area ? area->viewport() : list, QPoint(20, 20),
                                                                          CEventViewerDlg::ID_OPTIONS);
        probe.stop();
        EXPECT_TRUE(chosen.chosen) << chosen.why.toStdString();
        EXPECT_EQ(opened, QString::fromLatin1(c.expected));
        EXPECT_EQ(parent, m_app->MainFrame()) << "owned by the main window";
        if (c.page >= 0) {
            EXPECT_EQ(page, c.page);
        }
    }
}

} // namespace
