// The application's commands that are not about a slot's tables: the lock,
// help, the interface language, About, the chart and plot commands, and the
// openers of the options sheet and the main properties.
#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/ShellUtilities.h"
#include "app/VormlinkApp.h"
#include "resources/HelpTopics.h"

#include <QAction>
#include <QMdiArea>
#include <QWidget>

namespace {

// The structure window: a plain view of the slot.
class CStructureFrame : public CChildFrameBase {
public:
    CStructureFrame(int slot, const PendingWindowParams& params, QMdiArea* area) : CChildFrameBase(slot, params)
    {
        auto* view = new QWidget;
        view->setObjectName(QStringLiteral("StructureView"));
        view->setAutoFillBackground(true);
        view->setBackgroundRole(QPalette::Base);
        setWidget(view);
        setWindowTitle(QStringLiteral("Structure"));
        area->addSubWindow(this);
        resize(420, 300);
    }
    // A plain view: no buttons of its own to bring up to date.
    void UpdateCommandStates() override {}
};

} // namespace

void CVormlinkApp::AddShellCommands()
{
    m_commands.Add(32956, [this] { OnLock(); }, [this](CmdState& s) {
        s.Enable(true);
        s.SetCheck(IsLocked());
    });
    m_commands.Add(57667, [this] { ShowHelpTopic(HelpPage(HelpFor::Contents)); }, OnUpdateAlwaysEnabled);
    m_commands.Add(39000, [this] { SwitchLanguage(QStringLiteral("ENU")); }, [this](CmdState& s) {
        s.Enable(true);
        s.SetCheck(Language() == QLatin1String("ENU"));
    });
    m_commands.Add(39001, [this] {
        if (IsRussianLoaded())
            SwitchLanguage(QStringLiteral("RUS"));
    }, [this](CmdState& s) {
        s.Enable(IsRussianLoaded());
        s.SetCheck(Language() == QLatin1String("RUS"));
    });
    m_commands.Add(57664, [this] { OnAbout(); }, OnUpdateAlwaysEnabled);
    AddChartCommands();

    // The settings dialogs, for the frame's Options and Main Properties commands.
    RegisterCommandHook(32872, [](QWidget* owner, int slot) {
        CVormlinkApp* app = CVormlinkApp::Instance();
        if (!app || app->IsLocked())
            return;
        if (app->m_settings.newOptionsStyle) {
            if (const CommandHook editor = FindCommandHook(39003))
                editor(owner, slot);
            return;
        }
        app->RunOptionsSheet(owner, slot, app->m_settings.optionsPage);
    });
    RegisterCommandHook(39002, [](QWidget* owner, int) {
        if (CVormlinkApp* app = CVormlinkApp::Instance())
            app->RunMainProperties(owner);
    });
    if (!FindWindowFactory(QString::fromLatin1(kKindMain)))
        RegisterWindowFactory(QString::fromLatin1(kKindMain),
                              [](QMdiArea* area, int slot, const PendingWindowParams& params) -> CChildFrameBase* {
                                  return new CStructureFrame(slot, params, area);
                              });

    // Pause unlocks from every window of the terminal, dialogs included.
    if (m_pMainFrame)
        if (QAction* lock = m_pMainFrame->CommandAction(32956))
            lock->setShortcutContext(Qt::ApplicationShortcut);
}
