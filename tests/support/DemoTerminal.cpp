/*
 * Runs a whole terminal in the test's own process against two loopback servers, and drives it by
 * real clicks and by pumping events. Each stage feeds the next: the servers' ports go into the
 * profile, the profile's path into the application object, and that object owns the timer that
 * answers connect dialogs. Most calls lean on m_app, which is set by StartTerminal and emptied by
 * Exit, EndBy or End, after which the terminal may be started again. Waiting is done by running
 * events on this thread, so handlers and timers fire during a wait.
 */
#include "DemoTerminal.h"

#include "app/ChildFrames.h"
#include "tableviews/ChildFrame.h"
#include "controls/LoopGuard.h"
#include "platform/DataFolder.h"
#include "session/RequestSocket.h"
#include "tests/support/EventWait.h"
#include "tests/support/RealInput.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTime>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#ifndef VL_SOURCE_DIR
#error "VL_SOURCE_DIR names the source tree, where scripts/demo-profile.ini lies"
#endif
#ifndef VL_SCREENSHOT_DIR
#error "VL_SCREENSHOT_DIR is set by the test build"
#endif

namespace demo {

namespace {

constexpr const char* kPassword = "demo";
constexpr const char* kLogin = "demo";

// The doubled ampersand is parked as \x01 so that removing the single marks does not take it too:
// "Save && E&xit" becomes "Save & Exit".
QString Plain(QString text)
{
    // "&Charts" as the menu shows it; "&&" is a shown ampersand.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    // A shortcut shown after a tab is no part of the name: "Plot\tCtrl+P" gives "Plot".
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

QAction* FindIn(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* action : actions)
        if (!action->isSeparator() && Plain(action->text()) == text)
            return action;
    return nullptr;
}

// Answers the connect dialog as a trader does while it is up: the password
// typed into its field, then OK. The dialog is found by its fields, so
// nothing of the connection library's own types is needed here.
QTimer* StartAnsweringConnectDialogs(QObject* owner, int* answered)
{
    // The timer is a child of the owner, so it ends with it. The counter is written through a bare
    // pointer and must outlive the timer.
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, timer, [answered] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !dialog->windowTitle().endsWith(QLatin1String("Connect to Server")))
            return;
        auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("ctl1045"));
        auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("ctl1"));
        if (!password || !ok)
            return;
        // Whatever the field already holds is selected first, so the typed password replaces it
        // instead of being added to it.
        password->selectAll();
        QTest::keyClicks(password, QString::fromLatin1(kPassword));
        // Counted before the click, since the click may run the code that waits for this dialog.
        ++*answered;
        realinput::Click(ok);
    });
    // Polling works although the dialog blocks its caller: the dialog's own event loop still fires
    // this timer.
    timer->start(20);
    return timer;
}

} // namespace

int HoursAwayNearMiddayMinutes()
{
    const int hour = QTime::currentTime().hour();
    int shift = 12 - hour;
    if (shift > 12)
        shift -= 24;
    if (shift < -12)
        shift += 24;
    // A shift under three hours is pushed three further the same way, so the clock reads between
    // hour 9 and hour 15. At 10h the shift 2 becomes 5 and reads 15h; at 14h, -2 becomes -5 and
    // reads 9h; at 12h, 0 counts as positive and reads 15h. At 23h the shift is -11, giving -660
    // minutes.
    if (shift > -3 && shift < 3)
        shift = shift >= 0 ? shift + 3 : shift - 3;
    return shift * 60;
}

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static and not locals.
    static int argc = 1;
    static char name[] = "vormlink";
    static char* argv[] = {name, nullptr};
    // An offscreen screen of 1680 x 1050, as the suites' pictures are taken
    // on: the platform reads its screens from a file once, as it starts.
    const QString config = QDir::temp().filePath(QStringLiteral("vormlink-demo-screen-%1.json").arg(getpid()));
    {
        // The inner scope closes the file, and so writes it out, before the application object
        // below reads it.
        QFile file(config);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(R"({ "screens": [ { "name": "Demo", "x": 0, "y": 0, "width": 1680, "height": 1050,
                            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })");
    }
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    new CGuardedApplication(argc, argv);
    QFile::remove(config);
    // Closing a main window must not end the process's event handling, as a suite may start
    // another terminal on the same application.
    QApplication::setQuitOnLastWindowClosed(false);
}

CDemoTerminal::CDemoTerminal()
{
    EnsureApplication();
}

CDemoTerminal::~CDemoTerminal()
{
    // The terminal leaves while its servers still stand, and the environment is put back only
    // after both are gone.
    if (m_app)
        Exit();
    StopServers();
    if (!m_bDataDirTaken)
        return;
    // An unset variable and an empty one both read back as an empty array, so the flag decides
    // whether to restore or unset it.
    if (m_bHadDataDir)
        qputenv(kDataDirEnv, m_oldDataDir);
    else
        qunsetenv(kDataDirEnv);
}

void CDemoTerminal::StopServers()
{
    // Either pointer may be null, as when StartServers failed at the gateway and never made the
    // history server.
    if (m_history)
        m_history->Stop();
    if (m_gateway)
        m_gateway->Stop();
    m_history.reset();
    m_gateway.reset();
}

bool CDemoTerminal::StartServers(const DemoTerminalOptions& options, QString* error)
{
    // Kept because StartTerminal later takes the screen from here. Both servers below are built
    // from one scenario, so they share its clock and warm-up.
    m_options = options;
    gateway::Scenario scenario = gateway::Scenario::Demo();
    scenario.clockOffsetMinutes = options.clockOffsetMinutes;
    scenario.warmupMinutes = options.warmupMinutes;
    scenario.openOnWholeMinute = options.openOnWholeMinute;
    m_gateway = std::make_unique<gateway::CLocalGateway>(scenario);
    if (!m_gateway->Start(0, QStringLiteral("127.0.0.1"), error))
        return false;
    m_history = std::make_unique<historyserver::CHistoryServer>(scenario);
    return m_history->Start(0, error);
}

bool CDemoTerminal::RestartGateway(QString* error)
{
    if (!m_gateway) {
        if (error)
            *error = QStringLiteral("no gateway");
        return false;
    }
    // Port and scenario are copied out before the gateway is destroyed. The port must stay the
    // same because the profile already names it, and the old gateway has to release it before the
    // new one can listen there.
    const int port = m_gateway->Port();
    const gateway::Scenario scenario = m_gateway->GetScenario();
    m_gateway.reset();
    m_gateway = std::make_unique<gateway::CLocalGateway>(scenario);
    return m_gateway->Start(port, QStringLiteral("127.0.0.1"), error);
}

bool CDemoTerminal::WriteProfile(QString* error)
{
    QFile source(QStringLiteral(VL_SOURCE_DIR "/scripts/demo-profile.ini"));
    // StartServers must have run first, since the real ports are known only then.
    if (!m_gateway || !m_history || !m_dir.isValid() || !source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("no servers, no work folder or no profile template: %1").arg(source.fileName());
        return false;
    }
    QString text = QString::fromUtf8(source.readAll());
    text.replace(QStringLiteral("@GATEWAY_PORT@"), QString::number(m_gateway->Port()));
    text.replace(QStringLiteral("@HISTORY_PORT@"), QString::number(m_history->Port()));
    text.replace(QStringLiteral("@LOGIN@"), QString::fromLatin1(kLogin));
    // Where the program keeps it: <config>/Brenvik Software/vormlink 2.0/.
    m_profilePath = m_dir.filePath(QStringLiteral("config/Brenvik Software/vormlink 2.0/Vormlink.ini"));
    QFile profile(m_profilePath);
    // The folder is made first because opening a file does not create its parents. Truncating
    // means a second call starts afresh from the template and drops what EditProfile wrote.
    if (!QDir().mkpath(QFileInfo(m_profilePath).absolutePath()) || !profile.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || profile.write(text.toUtf8()) < 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_profilePath, profile.errorString());
        return false;
    }
    return true;
}

void CDemoTerminal::EditProfile(const std::function<void(CProfile&)>& edit)
{
    // Call it after WriteProfile, which sets the path, and before StartTerminal, which hands the
    // same path to the application.
    CProfile profile(m_profilePath);
    edit(profile);
    profile.Flush();
}

bool CDemoTerminal::StartTerminal(QString* error)
{
    // Stores the reason and returns false, so a step can end with "return fail(...)". The
    // application object stays in m_app after a failed step, for Exit or the destructor to end.
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // A second start (a restart after Exit) keeps the folder's first owner.
    if (!m_bDataDirTaken) {
        m_bDataDirTaken = true;
        m_bHadDataDir = qEnvironmentVariableIsSet(kDataDirEnv);
        m_oldDataDir = qgetenv(kDataDirEnv);
    }
    // Set before the application object is made. The folder is the same on a restart, so the
    // second run finds the first one's data.
    qputenv(kDataDirEnv, m_dir.filePath(QStringLiteral("data")).toUtf8());

    AppStartOptions options;
    options.profilePath = m_profilePath;
    options.programName = QStringLiteral("vormlink");
    options.screen = m_options.screen;
    options.libraryFolders = QStringList{m_dir.filePath(QStringLiteral("program"))};
    m_app = std::make_unique<CVormlinkApp>(options);
    // Started before InitInstance, which could otherwise block on a dialog nobody answers. A
    // restart makes a new timer, even after StopAnsweringConnectDialogs, while the count carries
    // on from the earlier run.
    m_connectAnswers = StartAnsweringConnectDialogs(m_app.get(), &m_nConnectDialogs);
    if (!m_app->InitInstance())
        return fail(QStringLiteral("the terminal did not start"));
    if (!m_app->MainFrame())
        return fail(QStringLiteral("the terminal has no main window"));
    CRequestSocket* s = m_app->GetSlot(0);
    if (!s)
        return fail(QStringLiteral("the terminal has no slot 00"));
    if (!PumpUntil([&] { return s->GetState() == SS_READY; }))
        return fail(QStringLiteral("slot 00 did not log in (state %1, %2 connect dialogs answered)")
                        .arg(s->GetState())
                        .arg(m_nConnectDialogs));
    // The trader sees the market once the SECURITIES window lists it.
    if (!PumpUntil([&] { return s->m_SECURITIES.GetCount() > 0 && s->m_BOARDS.GetCount() > 0; }))
        return fail(QStringLiteral("slot 00 received no securities"));
    return true;
}

bool CDemoTerminal::Start(const DemoTerminalOptions& options, QString* error)
{
    // The first step that fails stops the chain and leaves its reason in error.
    return StartServers(options, error) && WriteProfile(error) && StartTerminal(error);
}

void CDemoTerminal::StopAnsweringConnectDialogs()
{
    // The pointer turns null when the application object deletes its timer, so a call after Exit
    // does nothing.
    if (m_connectAnswers)
        m_connectAnswers->stop();
}

CRequestSocket& CDemoTerminal::Slot() const
{
    return *m_app->GetSlot(0);
}

QString CDemoTerminal::ProfileText() const
{
    QFile file(m_profilePath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// --- Menus --------------------------------------------------------------------------------------------------

QAction* CDemoTerminal::MenuAction(const QStringList& path) const
{
    if (!m_app || path.isEmpty())
        return nullptr;
    QAction* action = FindIn(Frame().menuBar()->actions(), path.front());
    // Goes down one submenu per text; an item without a submenu before the path's end gives null.
    // No menu is opened, so update handlers do not run and an item's state may be out of date,
    // unlike with Choose.
    for (qsizetype i = 1; action && i < path.size(); ++i)
        action = action->menu() ? FindIn(action->menu()->actions(), path[i]) : nullptr;
    return action;
}

bool CDemoTerminal::Choose(const QStringList& path)
{
    // A click on the menu's title, then on each item in the open menus: the
    // menus' update handlers set the states a trader finds, and the command
    // runs inside the open menu's handler.
    QString why;
    const bool chosen = realinput::ChooseFromMenuBar(Frame().menuBar(), path, realinput::By::Mouse, &why);
    if (!chosen)
        qWarning("menu %s: %s", qPrintable(path.join(QStringLiteral(" > "))), qPrintable(why));
    return chosen;
}

QStringList CDemoTerminal::MenuTexts(const QString& menuText)
{
    return realinput::MenuBarTexts(Frame().menuBar(), menuText);
}

// --- Windows ------------------------------------------------------------------------------------------------

QList<QMdiSubWindow*> CDemoTerminal::Windows() const
{
    if (!m_app || !m_app->MainFrame())
        return {};
    // Newest searches this list from the back and relies on the creation order; TableWindow
    // searches from the front and so returns the oldest match.
    return Frame().MdiArea()->subWindowList(QMdiArea::CreationOrder);
}

CChildFrame* CDemoTerminal::TableWindow(const QString& table) const
{
    for (QMdiSubWindow* w : Windows())
        if (auto* frame = qobject_cast<CChildFrame*>(w); frame && frame->TableName() == table && frame->View()
                                                           && !frame->IsEnding())
            return frame;
    return nullptr;
}

bool CDemoTerminal::PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return testwait::Until(condition, timeoutMs);
}

void CDemoTerminal::PumpFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // The condition ends the wait, not the bound: for 500 ms the bound is 60500.
    testwait::Until([&] { return clock.elapsed() >= milliseconds; }, milliseconds + testwait::kHangMs);
}

QString CDemoTerminal::Save(const QImage& image, const QString& name)
{
    const QString path = QStringLiteral(VL_SCREENSHOT_DIR) + u'/' + name + QStringLiteral(".png");
    // The parent folder is made from the full path, so a name may hold subfolders, as in
    // "charts/plot".
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QString();
    return image.save(path) ? path : QString();
}

QString CDemoTerminal::Shot(QWidget* widget, const QString& name)
{
    return widget ? Save(widget->grab().toImage(), name) : QString();
}

// --- Leaving ------------------------------------------------------------------------------------------------

bool CDemoTerminal::Exit()
{
    if (!m_app)
        return false;
    bool closed = false;
    if (CMainFrame* frame = m_app->MainFrame()) {
        // The program's loop: File > Exit runs inside it, and the frame's
        // Closed ends it, as the program's main connects them.
        QEventLoop loop;
        // The flag is set at once but the quit is queued, so the loop is not told to end from
        // within the frame's own signal.
        QObject::connect(frame, &CMainFrame::Closed, &loop, [&closed, &loop] {
            closed = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        // Posted so that the choice runs inside the loop. If the item cannot be chosen, the loop
        // ends at once instead of waiting out the bound.
        QTimer::singleShot(0, &loop, [this, &loop] {
            if (!Choose({QStringLiteral("File"), QStringLiteral("Exit")}))
                loop.quit();
        });
        QTimer::singleShot(testwait::kHangMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!closed) {
        // A frame that never closed leaves its workers running: they end
        // before the slots go, so the suite fails instead of crashing.
        testwait::Until([this] {
            // Asked again on every round of the wait, until no slot has a worker left or the bound
            // passes.
            if (m_app->MainFrame())
                m_app->MainFrame()->DisconnectAll();
            for (int i = 0; i < m_app->SlotCount(); ++i)
                if (m_app->GetSlot(i)->Worker())
                    return false;
            return true;
        });
    }
    m_app->ExitInstance();
    m_app.reset();
    return closed;
}

int CDemoTerminal::EndBy(const std::function<void()>& end)
{
    if (!m_app || !m_app->MainFrame())
        return -1;
    QEventLoop loop;
    // As the program's main: the frame's Closed quits the program's loop.
    QObject::connect(m_app->MainFrame(), &CMainFrame::Closed, &loop, [&loop] {
        QMetaObject::invokeMethod(&loop, [&loop] { loop.exit(0); }, Qt::QueuedConnection);
    });
    QTimer::singleShot(0, &loop, end);
    // -1 marks a hang. Exit then tries the menu and cleans up, and the caller still gets -1.
    QTimer::singleShot(testwait::kHangMs, &loop, [&loop] { loop.exit(-1); });
    const int result = loop.exec();
    if (result == -1) {
        Exit();
        return -1;
    }
    const int exitCode = m_app->ExitInstance();
    m_app.reset();
    // A loop ended with a status of its own wins over the shutdown's: 2 from the loop gives 2,
    // while 0 gives whatever ExitInstance returned.
    return result != 0 ? result : exitCode;
}

void CDemoTerminal::End()
{
    if (!m_app)
        return;
    // Shutdown comes before destruction. With m_app empty afterwards, the destructor does not go
    // through Exit again.
    m_app->ExitInstance();
    m_app.reset();
}

} // namespace demo
