// The main window's "Options..." in the running terminal: with the
// application's NewOptionsStyle at its default the slots are edited in the
// slot collection editor; with the setting off the options sheet opens for
// the current slot.
#include "support/LiveTerminal.h"
#include "support/UpdaterWidgets.h"

#include "app/MainFrame.h"
#include "app/Options.h"
#include "connection/SlotCollectionEditor.h"
#include "controls/PropertyGrid.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace {

constexpr int kOptionsCommand = 32872;

class OptionsCommandLive : public updatetest::LiveTerminalTest {
protected:
    // Runs "Options..." and names the window it showed ("" for none), which
    // is then closed unchanged.
    QString RunOptions()
    {
        QString shown;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            watch.stop();
            if (auto* editor = dynamic_cast<CSlotCollectionEditor*>(dialog)) {
                shown = QStringLiteral("slot collection editor");
                // A first start has no saved layout: the names still show.
                EXPECT_GT(editor->Grid()->GetGutterWidth(), editor->Grid()->width() / 4);
            }
            else if (dynamic_cast<COptions*>(dialog))
                shown = QStringLiteral("options sheet");
            else
                shown = QString::fromLatin1(dialog->metaObject()->className());
            updatetest::PumpEvents();
            SaveScreenshot(dialog, QStringLiteral("connection_options_command_") + shown.section(u' ', 0, 0));
            dialog->reject();
        });
        watch.start();
        m_app->SetCurrentSlot(0);
        m_app->MainFrame()->UpdateCommandUI();
        m_app->Commands().Execute(kOptionsCommand);
        return shown;
    }
};

TEST_F(OptionsCommandLive, TheDefaultStyleEditsTheSlotsInTheCollectionEditor)
{
    ASSERT_TRUE(StartTerminal({}));
    EXPECT_EQ(m_app->m_settings.newOptionsStyle, 1);
    EXPECT_EQ(RunOptions(), QStringLiteral("slot collection editor"));
}

TEST_F(OptionsCommandLive, WithTheOldStyleTheOptionsSheetOpens)
{
    ASSERT_TRUE(StartTerminal({}, [](CProfile& p) {
        p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("NewOptionsStyle"), 0);
    }));
    EXPECT_EQ(RunOptions(), QStringLiteral("options sheet"));
}

} // namespace
