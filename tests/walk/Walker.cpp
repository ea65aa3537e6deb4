#include "Walker.h"

#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "charts/ChartLayout.h"
#include "charts/Graph.h"
#include "controls/CommandIds.h"
#include "controls/StatusBarPanes.h"
#include "platform/DataFolder.h"
#include "session/RequestSocket.h"
#include "tests/support/EventWait.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QBitmap>
#include <QDesktopServices>
#include <QDialog>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

namespace walk {

std::atomic<long long> g_heartbeatMs{0};

namespace {

// Commands the walk never chooses by itself, as they end the walk or start
// another program: File > Exit (only at the walk's end) and Disconnect and
// Exit end the terminal; Help > English and Russian close it and start the
// program again as a process of its own.
constexpr int kExcludedCommands[] = {57665, 32869, 39000, 39001};

// Texts a trader types into fields: empty, numbers in and out of range,
// a security's code, words, a long line.
const QStringList kTexts = {QString(), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("-5"),
                            QStringLiteral("100.5"), QStringLiteral("99999999999"), QStringLiteral("TQBR:BRVK"),
                            QStringLiteral("BRVK"), QStringLiteral("abc"), QStringLiteral("Walk 1"),
                            QStringLiteral("0.0001"), QString(300, QLatin1Char('W')), QStringLiteral("%s%n{}")};

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString Plain(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return (tab < 0 ? text : text.left(tab)).trimmed();
}

QString OneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// A caption or item without the row counts it shows ("Securities (42/42)"),
// which change as the market moves: a trail names the window without them.
QString Stable(QString text)
{
    static const QRegularExpression counts(QStringLiteral("\\s*\\(\\d+/\\d+\\)"));
    return text.remove(counts);
}

bool Excluded(const QAction* action)
{
    const int id = CommandId(action);
    return std::find(std::begin(kExcludedCommands), std::end(kExcludedCommands), id) != std::end(kExcludedCommands);
}

// A dialog or tool window by its class and caption, as a trail names it.
QString DialogKey(const QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) + u'|' + OneLine(w->windowTitle());
}

// A control of a dialog: its object name when that is unique there, else
// its class and its place among the dialog's controls of that class.
QString ControlKey(QWidget* dialog, QWidget* control)
{
    const QString name = control->objectName();
    if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) {
        int same = 0;
        for (QWidget* w : dialog->findChildren<QWidget*>())
            same += w->objectName() == name;
        if (same == 1)
            return name;
    }
    int index = 0;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (w == control)
            break;
        index += qstrcmp(w->metaObject()->className(), control->metaObject()->className()) == 0;
    }
    return QString::fromLatin1(control->metaObject()->className()) + u'@' + QString::number(index);
}

QWidget* FindControl(QWidget* dialog, const QString& key)
{
    const qsizetype at = key.lastIndexOf(u'@');
    if (at < 0)
        return dialog->findChild<QWidget*>(key);
    const QByteArray className = key.left(at).toLatin1();
    const int wanted = key.mid(at + 1).toInt();
    int index = 0;
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (qstrcmp(w->metaObject()->className(), className.constData()) == 0 && index++ == wanted)
            return w;
    return nullptr;
}

bool Shown(const QWidget* w)
{
    return w && w->isVisible() && w->isEnabled();
}

// The controls of a dialog a trader can edit, each of a kind the walk knows.
bool Editable(QWidget* w)
{
    if (!Shown(w) || !w->isVisibleTo(w->window()))
        return false;
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return !edit->isReadOnly() && !qobject_cast<QAbstractSpinBox*>(w->parentWidget())
               && !qobject_cast<QComboBox*>(w->parentWidget());
    if (auto* view = qobject_cast<QAbstractItemView*>(w))
        return view->model() && view->model()->rowCount() > 0 && !qobject_cast<QComboBox*>(w->parentWidget())
               && !w->inherits("QComboBoxListView");
    if (auto* tabs = qobject_cast<QTabBar*>(w))
        return tabs->count() > 1;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->count() > 0;
    if (auto* text = qobject_cast<QPlainTextEdit*>(w))
        return !text->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(w))
        return !text->isReadOnly();
    return qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)
           || qobject_cast<QSlider*>(w);
}

bool Pressable(QWidget* w)
{
    if (!Shown(w) || !w->isVisibleTo(w->window()))
        return false;
    if (qobject_cast<QPushButton*>(w))
        return true;
    auto* tool = qobject_cast<QToolButton*>(w);
    return tool && !w->parentWidget()->inherits("QTabBar") && !w->parentWidget()->inherits("QAbstractSpinBox");
}

template <class T>
T* Ancestor(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* t = qobject_cast<T*>(w))
            return t;
    return nullptr;
}

QWidget* DeepestAt(QWidget* root, const QPoint& at, QPoint* local)
{
    QWidget* w = root->childAt(at);
    if (!w)
        w = root;
    *local = w->mapFrom(root, at);
    return w;
}

QStringList FilesUnder(const QString& folder, int limit)
{
    QStringList files;
    if (folder.isEmpty())
        return files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext() && files.size() < limit)
        files << it.next();
    return files;
}

} // namespace

// What a trader can see of the terminal: the windows and dialogs shown,
// the one in front with the keyboard, the pointer's shape over the window
// the command was given to, the frame's windows with their places and states, the status bar's
// message, the check marks of the commands, the picture of the window the
// command was given to, the clipboard, the files written, the web pages
// opened.
struct CWalker::Seen {
    QStringList windows;
    QString status;
    QString checks;
    size_t picture = 0;
    QString clipboard;
    int files = 0;
    int urls = 0;
    bool operator==(const Seen&) const = default;
};

struct CWalker::Watch {
    QString key;
    QPointer<QWidget> target;
    Seen before;
    bool dialog = false;
};

CWalker::CWalker(demo::CDemoTerminal& demo, WalkOptions options)
    : m_demo(demo), m_options(std::move(options)), m_rng(m_options.seed)
{
    // Web pages, mail and files a command opens stay in the walk: counted
    // as what the trader sees, never handed to a browser.
    for (const char* scheme : {"http", "https", "mailto", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_urls, "Open");
    m_trail.setFileName(m_options.trailPath);
    if (!m_options.trailPath.isEmpty() && m_trail.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        const QString head = m_options.replay.isEmpty()
                                 ? QStringLiteral("# seed %1, %2 actions\n").arg(m_options.seed).arg(m_options.actions)
                                 : QStringLiteral("# replay of %1 lines\n").arg(m_options.replay.size());
        m_trail.write(head.toUtf8());
        m_trail.flush();
    }
}

void CUrlSink::Open(const QUrl& url)
{
    ++m_nCount;
    std::fprintf(stderr, "walk: opened %s in no browser\n", qPrintable(url.toString()));
}

long long LastBeatMs()
{
    return g_heartbeatMs.load();
}

CWalker::~CWalker()
{
    for (const char* scheme : {"http", "https", "mailto", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// --- The walk --------------------------------------------------------------------------------------------

int CWalker::Pick(int count)
{
    return count <= 1 ? 0 : int(std::uniform_int_distribution<int>(0, count - 1)(m_rng));
}

bool CWalker::Chance(double p)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_rng) < p;
}

void CWalker::Record(const QStringList& line)
{
    if (!m_trail.isOpen())
        return;
    m_trail.write(line.join(u'\t').toUtf8() + '\n');
    m_trail.flush();
}

void CWalker::Schedule()
{
    // A timer of its own per step: a step that runs a dialog's or a menu's
    // loop is answered by the next one inside that loop.
    QTimer::singleShot(0, &m_urls, [this] { Tick(); });
}

bool CWalker::Finished() const
{
    return m_options.replay.isEmpty() ? m_nDone >= m_options.actions : m_nReplayLine >= m_options.replay.size();
}

bool CWalker::Run()
{
    g_heartbeatMs = NowMs();
    QEventLoop loop;
    m_stopLoop = [&loop] { loop.quit(); };
    Schedule();
    loop.exec();
    m_stopLoop = nullptr;
    m_bStop = true;
    return m_failure.isEmpty();
}

QWidget* CWalker::TopDialog(bool* modal) const
{
    if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible()) {
        *modal = true;
        return w;
    }
    *modal = false;
    return nullptr;
}

void CWalker::Tick()
{
    g_heartbeatMs = NowMs();
    if (m_bStop)
        return;
    if (!m_demo.Running() || !m_demo.App().MainFrame() || !m_demo.Frame().isVisible()) {
        m_failure = QStringLiteral("the main window went away under the walk");
        m_bStop = true;
        if (m_stopLoop)
            m_stopLoop();
        return;
    }
    Schedule();
    QWidget* popup = QApplication::activePopupWidget();
    bool modal = false;
    QWidget* dialog = TopDialog(&modal);
    // A command's result is being looked at: no step of the trader's own
    // comes between, only the answer to a dialog the command brought up.
    if (m_bSettling && !popup && !dialog)
        return;

    QStringList line;
    if (!m_options.replay.isEmpty()) {
        if (Finished()) {
            // What the trail left open is closed, so that the walk can end.
            if (popup)
                line = {QStringLiteral("popup"), QStringLiteral("<escape>")};
            else if (dialog)
                line = {QStringLiteral("dlg"), DialogKey(dialog), QStringLiteral("reject")};
        } else {
            const QStringList next = m_options.replay[m_nReplayLine].split(u'\t');
            const QString& kind = next.front();
            const bool anytime = kind == QLatin1String("gw") || kind == QLatin1String("reconnect")
                                 || kind == QLatin1String("lock") || kind == QLatin1String("unlock");
            bool fits = anytime;
            if (kind == QLatin1String("popup"))
                fits = popup != nullptr;
            else if (kind == QLatin1String("dlg"))
                fits = !popup && dialog && next.size() > 1 && DialogKey(dialog) == next[1];
            else if (!anytime)
                fits = !popup && !dialog;
            if (!fits) {
                // A dialog or menu of the walk may come after a reply of the
                // gateway: the line waits for it a while, counted in steps.
                if (++m_nStalled < 2000)
                    return;
                std::fprintf(stderr, "walk: replay line %d does not fit, skipped: %s\n", m_nReplayLine + 1,
                             qPrintable(m_options.replay[m_nReplayLine]));
                m_nStalled = 0;
                ++m_nReplayLine;
                if (popup)
                    line = {QStringLiteral("popup"), QStringLiteral("<escape>")};
                else if (dialog)
                    line = {QStringLiteral("dlg"), DialogKey(dialog), QStringLiteral("reject")};
                else
                    return;
            } else {
                m_nStalled = 0;
                ++m_nReplayLine;
                line = next;
            }
        }
    } else if (popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        line = menu ? ChoosePopup(menu) : QStringList{QStringLiteral("popup"), QStringLiteral("<escape>")};
    } else if (dialog) {
        if (!m_dialogSteps.contains(dialog))
            QObject::connect(dialog, &QObject::destroyed, &m_urls, [this, dialog] { m_dialogSteps.remove(dialog); });
        const int steps = ++m_dialogSteps[dialog];
        if (steps > 60) {
            // No answer closes it: a trader is stuck there.
            m_failure = QStringLiteral("the dialog %1 stays open whatever the answer").arg(DialogKey(dialog));
            std::fprintf(stderr, "walk: %s\n", qPrintable(m_failure));
            m_bStop = true;
            return;
        }
        if (steps > 40)
            line = {QStringLiteral("dlg"), DialogKey(dialog), QStringLiteral("close")};
        else if (Finished() || steps > 24)
            line = {QStringLiteral("dlg"), DialogKey(dialog), QStringLiteral("reject")};
        else if (Chance(0.03))
            line = ChooseInterjection();
        else
            line = ChooseDialog(dialog, true);
    } else if (!Finished()) {
        line = ChooseTop();
    }
    if (line.isEmpty()) {
        if (Finished() && !popup && !dialog) {
            m_bStop = true;
            if (m_stopLoop)
                m_stopLoop();
        }
        return;
    }
    Record(line);
    ++m_nDone;
    QPointer<QWidget> answered = dialog;
    const bool stepped = Step(line);
    // A dialog shown again later starts its count afresh.
    if (answered && !answered->isVisible())
        m_dialogSteps.remove(answered);
    if (!stepped && !m_options.replay.isEmpty())
        std::fprintf(stderr, "walk: replay line %d found nothing to act on: %s\n", m_nReplayLine,
                     qPrintable(line.join(u'\t')));
}

// --- Choosing a step -------------------------------------------------------------------------------------

QStringList CWalker::ChooseInterjection()
{
    switch (Pick(5)) {
    case 0:
        return {QStringLiteral("gw"), QStringLiteral("restart")};
    case 1:
        return {QStringLiteral("gw"), QStringLiteral("session")};
    case 2:
        return {QStringLiteral("reconnect")};
    default:
        return {QStringLiteral("lock")};
    }
}

QStringList CWalker::ChooseTop()
{
    CVormlinkApp& app = m_demo.App();
    CMainFrame& frame = m_demo.Frame();
    // A trader whose terminal stays locked or offline for long unlocks or
    // connects again.
    m_nLockedFor = app.IsLocked() ? m_nLockedFor + 1 : 0;
    m_nDisconnectedFor = m_demo.Slot().GetState() == SS_READY ? 0 : m_nDisconnectedFor + 1;
    if (m_nLockedFor > 30) {
        m_nLockedFor = 0;
        return {QStringLiteral("unlock")};
    }
    if (m_nDisconnectedFor > 40) {
        m_nDisconnectedFor = 0;
        return {QStringLiteral("reconnect")};
    }

    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_demo.Windows())
        if (w->isVisible() && w->widget())
            windows << w;
    QList<QWidget*> tools;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &frame && w->isVisible() && !qobject_cast<QMenu*>(w) && !w->inherits("QTipLabel")
            && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            tools << w;

    const int roll = Pick(100);
    if (roll < 30 || (windows.isEmpty() && roll < 75)) {
        // Any enabled command of the main menus, as their update handlers
        // leave them when the menu opens.
        QList<QStringList> paths;
        std::function<void(QMenu*, QStringList)> collect = [&](QMenu* menu, QStringList path) {
            emit menu->aboutToShow();
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible() || !a->isEnabled() || Excluded(a))
                    continue;
                QStringList sub = path;
                sub << Stable(Plain(a->text()));
                if (a->menu())
                    collect(a->menu(), sub);
                else
                    paths << sub;
            }
            emit menu->aboutToHide();
        };
        for (QAction* top : frame.menuBar()->actions())
            if (top->menu() && top->isVisible())
                collect(top->menu(), {Plain(top->text())});
        if (paths.isEmpty())
            return {};
        return QStringList{QStringLiteral("menu")} << paths[Pick(int(paths.size()))].join(QStringLiteral(" > "));
    }
    if (roll < 40) {
        frame.UpdateCommandUI();
        QList<QStringList> buttons;
        for (QToolBar* bar : frame.findChildren<QToolBar*>()) {
            if (!bar->isVisible())
                continue;
            for (QAction* a : bar->actions())
                if (!a->isSeparator() && a->isVisible() && a->isEnabled() && !Excluded(a) && !Plain(a->text()).isEmpty()
                    && qobject_cast<QToolButton*>(bar->widgetForAction(a)))
                    buttons << QStringList{QStringLiteral("tool"), bar->objectName(), Plain(a->text())};
        }
        if (!buttons.isEmpty())
            return buttons[Pick(int(buttons.size()))];
    }
    if (roll < 44 && !tools.isEmpty()) {
        QStringList line = ChooseDialog(tools[Pick(int(tools.size()))], false);
        if (!line.isEmpty())
            return line;
    }
    if (roll < 47)
        return ChooseInterjection();
    if (windows.isEmpty())
        return {QStringLiteral("menu"), QStringLiteral("Tables > Securities")};
    QMdiSubWindow* window = windows[Pick(int(windows.size()))];
    const QString key = WindowKey(window);
    if (roll < 57) {
        static const char* const ops[] = {"close", "close", "close", "activate", "activate", "max", "min", "restore"};
        return {QStringLiteral("win"), QString::fromLatin1(ops[Pick(int(std::size(ops)))]), key};
    }
    // A minimized window shows its title bar only: a trader restores it
    // before clicking into it.
    if (!window->widget()->isVisible())
        return {QStringLiteral("win"), QStringLiteral("restore"), key};
    // A point of the window: on a chart, often a bar of one of its graphs,
    // so that the graph's and its indicators' menus open as well as the
    // pane's.
    QWidget* root = window->widget();
    QPoint at(Pick(std::max(1, root->width())), Pick(std::max(1, root->height())));
    QPoint local;
    QWidget* under = DeepestAt(root, at, &local);
    if (auto* view = Ancestor<CChartView2>(under); view && Chance(0.6)) {
        CChart& chart = view->Chart();
        if (CChartPage* page = chart.GetCurrentPage(); page && !page->m_graphs.empty()) {
            const CGraph& graph = *page->m_graphs[size_t(Pick(int(page->m_graphs.size())))];
            if (const CPaneScale* scale = page->m_layout.ScaleOf(&graph); scale && !graph.m_bars.empty()) {
                const int shown = std::min<int>(60, int(graph.m_bars.size()));
                const CBar& bar = graph.m_bars[graph.m_bars.size() - 1 - size_t(Pick(shown))];
                const QPoint onBar(page->m_layout.BarX(bar.m_nPageBar), scale->ValueToY((bar.m_dHigh + bar.m_dLow) / 2));
                const QPoint inRoot = chart.mapTo(root, onBar);
                if (root->rect().contains(inRoot))
                    at = inRoot;
            }
        }
    }
    const QString x = QString::number(at.x()), y = QString::number(at.y());
    if (roll < 88)
        return {QStringLiteral("ctx"), key, x, y};
    return {Chance(0.5) ? QStringLiteral("dclick") : QStringLiteral("click"), key, x, y};
}

QStringList CWalker::ChoosePopup(QMenu* menu)
{
    emit menu->aboutToShow();
    QStringList items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible() && a->isEnabled() && !Excluded(a) && !Plain(a->text()).isEmpty())
            items << Plain(a->text());
    if (items.isEmpty() || Chance(0.04))
        return {QStringLiteral("popup"), QStringLiteral("<escape>")};
    return {QStringLiteral("popup"), items[Pick(int(items.size()))]};
}

QStringList CWalker::ChooseDialog(QWidget* dialog, bool modal)
{
    const QString kind = modal ? QStringLiteral("dlg") : QStringLiteral("top");
    const QString key = DialogKey(dialog);
    // Printing reaches a real printer: print dialogs are always cancelled.
    if (qobject_cast<QPrintDialog*>(dialog) || qobject_cast<QPageSetupDialog*>(dialog)
        || qobject_cast<QPrintPreviewDialog*>(dialog))
        return {kind, key, QStringLiteral("reject")};
    // File dialogs choose inside the walk's own folder only.
    if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
        if (Chance(0.3))
            return {kind, key, QStringLiteral("reject")};
        QString name;
        if (files->fileMode() == QFileDialog::Directory) {
            const QStringList folders = {QStringLiteral("metastock"), QStringLiteral("."), QStringLiteral("new")};
            name = folders[Pick(int(folders.size()))];
        } else if (files->acceptMode() == QFileDialog::AcceptOpen) {
            const QStringList existing = FilesUnder(m_options.sandbox, 200);
            name = existing.isEmpty() ? QStringLiteral("none.txt")
                                      : QDir(m_options.sandbox).relativeFilePath(existing[Pick(int(existing.size()))]);
        } else {
            const QStringList names = {QStringLiteral("walk.txt"), QStringLiteral("walk.csv"), QStringLiteral("walk.xlsx"),
                                       QStringLiteral("walk"), QStringLiteral("export/walk.dat")};
            name = names[Pick(int(names.size()))];
        }
        return {kind, key, QStringLiteral("file"), name};
    }
    QList<QWidget*> edits, buttons;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (Editable(w))
            edits << w;
        else if (Pressable(w))
            buttons << w;
    }
    if (!edits.isEmpty() && (buttons.isEmpty() || Chance(0.55))) {
        QWidget* w = edits[Pick(int(edits.size()))];
        QString value;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)) {
            value = kTexts[Pick(int(kTexts.size()))];
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            const int choices[] = {spin->minimum(), spin->maximum(), spin->value() + 1, spin->value() - 1,
                                   spin->minimum() + Pick(std::max(1, std::min(1000, spin->maximum() - spin->minimum())))};
            value = QString::number(choices[Pick(int(std::size(choices)))]);
        } else if (auto* real = qobject_cast<QDoubleSpinBox*>(w)) {
            const double choices[] = {real->minimum(), real->maximum(), real->value() + real->singleStep(),
                                      real->value() * 2, 0.5};
            value = QString::number(choices[Pick(int(std::size(choices)))], 'g', 12);
        } else if (qobject_cast<QAbstractSpinBox*>(w)) {
            value = QStringLiteral("up");
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            value = QString::number(Pick(combo->count()));
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            const int row = Pick(view->model()->rowCount());
            static const char* const how[] = {"row", "row", "dclick", "check"};
            value = QString::fromLatin1(how[Pick(4)]) + u':' + QString::number(row);
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            value = QString::number(Pick(tabs->count()));
        } else if (auto* slider = qobject_cast<QSlider*>(w)) {
            value = QString::number(slider->minimum() + Pick(std::max(1, slider->maximum() - slider->minimum() + 1)));
        } else {
            value = QStringLiteral("click");
        }
        return {kind, key, QStringLiteral("edit"), ControlKey(dialog, w), OneLine(value)};
    }
    if (buttons.isEmpty() || Chance(0.05))
        return {kind, key, QStringLiteral("reject")};
    return {kind, key, QStringLiteral("press"), ControlKey(dialog, buttons[Pick(int(buttons.size()))])};
}

// --- Taking a step ---------------------------------------------------------------------------------------

bool CWalker::Step(const QStringList& line)
{
    const QString& kind = line.front();
    auto arg = [&line](int i) { return i < line.size() ? line[i] : QString(); };
    if (kind == QLatin1String("menu"))
        return DoMenu(arg(1).split(QStringLiteral(" > ")));
    if (kind == QLatin1String("tool"))
        return DoToolbar(arg(1), arg(2));
    if (kind == QLatin1String("ctx"))
        return DoContext(arg(1), QPoint(arg(2).toInt(), arg(3).toInt()));
    if (kind == QLatin1String("click") || kind == QLatin1String("dclick"))
        return DoClick(arg(1), QPoint(arg(2).toInt(), arg(3).toInt()), kind == QLatin1String("dclick"));
    if (kind == QLatin1String("win"))
        return DoWindow(arg(1), arg(2));
    if (kind == QLatin1String("popup"))
        return DoPopup(arg(1));
    if (kind == QLatin1String("dlg") || kind == QLatin1String("top"))
        return DoDialog(line);
    if (kind == QLatin1String("gw"))
        return DoGateway(arg(1));
    if (kind == QLatin1String("reconnect"))
        return DoReconnect();
    if (kind == QLatin1String("lock"))
        return DoLock();
    if (kind == QLatin1String("unlock")) {
        // The walk cannot know a password a dialog's random field set: it
        // unlocks as the lock's owner would.
        m_demo.App().SetLocked(false);
        m_demo.App().ApplyLockState();
        return true;
    }
    return false;
}

QString CWalker::WindowKey(QMdiSubWindow* window) const
{
    const QString title = Stable(OneLine(window->windowTitle()));
    int index = 0;
    for (QMdiSubWindow* w : m_demo.Windows()) {
        if (w == window)
            break;
        index += Stable(OneLine(w->windowTitle())) == title;
    }
    return title + u'#' + QString::number(index);
}

QMdiSubWindow* CWalker::FindWindow(const QString& key) const
{
    for (QMdiSubWindow* w : m_demo.Windows())
        if (WindowKey(w) == key)
            return w;
    return nullptr;
}

bool CWalker::DoMenu(const QStringList& path)
{
    QList<QAction*> items = m_demo.Frame().menuBar()->actions();
    QAction* action = nullptr;
    QList<QMenu*> opened;
    for (const QString& text : path) {
        action = nullptr;
        for (QAction* a : items)
            if (!a->isSeparator() && Stable(Plain(a->text())) == text)
                action = a;
        if (!action)
            break;
        if (QMenu* menu = action->menu()) {
            emit menu->aboutToShow();
            opened << menu;
            items = menu->actions();
        }
    }
    for (auto it = opened.rbegin(); it != opened.rend(); ++it)
        emit (*it)->aboutToHide();
    if (!action || action->menu() || !action->isEnabled())
        return false;
    BeginCommand(QStringLiteral("menu: ") + path.join(QStringLiteral(" > ")), nullptr);
    action->trigger();
    EndCommand();
    return true;
}

bool CWalker::DoToolbar(const QString& toolbar, const QString& text)
{
    CMainFrame& frame = m_demo.Frame();
    frame.UpdateCommandUI();
    for (QToolBar* bar : frame.findChildren<QToolBar*>()) {
        if (bar->objectName() != toolbar || !bar->isVisible())
            continue;
        for (QAction* a : bar->actions()) {
            if (a->isSeparator() || Plain(a->text()) != text || !a->isEnabled())
                continue;
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            if (!button)
                return false;
            // A window's own bar acts on that window: the trader looks there,
            // whichever window is active.
            BeginCommand(QStringLiteral("toolbar: ") + toolbar + QStringLiteral(" > ") + text,
                         Ancestor<QMdiSubWindow>(bar));
            QTest::mouseClick(button, Qt::LeftButton);
            EndCommand();
            return true;
        }
    }
    return false;
}

bool CWalker::DoContext(const QString& windowKey, const QPoint& at)
{
    QMdiSubWindow* window = FindWindow(windowKey);
    if (!window || !window->widget())
        return false;
    QPointer<QWidget> root = window->widget();
    QPoint local;
    QPointer<QWidget> under = DeepestAt(root, at, &local);
    // The item the menu's step chooses names the command.
    BeginCommand(QStringLiteral("?ctx ") + QString::fromLatin1(root->metaObject()->className()) + u':'
                     + QString::fromLatin1(under->metaObject()->className()),
                 root);
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, under->mapToGlobal(local));
    QCoreApplication::sendEvent(under, &event);
    EndCommand();
    return true;
}

bool CWalker::DoClick(const QString& windowKey, const QPoint& at, bool twice)
{
    QMdiSubWindow* window = FindWindow(windowKey);
    if (!window || !window->widget())
        return false;
    QPoint local;
    QWidget* under = DeepestAt(window->widget(), at, &local);
    if (twice)
        QTest::mouseDClick(under, Qt::LeftButton, Qt::NoModifier, local);
    else
        QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, local);
    return true;
}

bool CWalker::DoWindow(const QString& op, const QString& windowKey)
{
    QMdiSubWindow* window = FindWindow(windowKey);
    if (!window)
        return false;
    if (op == QLatin1String("close"))
        window->close();
    else if (op == QLatin1String("activate"))
        m_demo.Frame().MdiArea()->setActiveSubWindow(window);
    else if (op == QLatin1String("max"))
        window->showMaximized();
    else if (op == QLatin1String("min"))
        window->showMinimized();
    else if (op == QLatin1String("restore"))
        window->showNormal();
    else
        return false;
    return true;
}

bool CWalker::DoPopup(const QString& item)
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || item == QLatin1String("<escape>")) {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        return true;
    }
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible() && Plain(a->text()) == item)
            chosen = a;
    if (!chosen || !chosen->isEnabled())
        return false;
    const QString name = menu->objectName().isEmpty() ? OneLine(menu->title()) : menu->objectName();
    // A menu of a context click names the command the click's step
    // watches; any other (a submenu, a button's menu) is watched here.
    bool own = false;
    Watch* top = m_watches.empty() ? nullptr : &m_watches.back();
    if (top && top->key.startsWith(QLatin1String("?ctx ")))
        top->key = QStringLiteral("ctx: ") + top->key.mid(5) + u':' + name + QStringLiteral(" > ") + item;
    else if (top && top->key.startsWith(QLatin1String("ctx: ")) && top->key.endsWith(QLatin1String(" >")))
        top->key += u' ' + item;
    else if (!chosen->menu())
        own = true;
    if (chosen->menu() && top && top->key.startsWith(QLatin1String("ctx: ")))
        top->key += QStringLiteral(" >");
    if (own)
        BeginCommand(QStringLiteral("popup: ") + name + QStringLiteral(" > ") + item, nullptr);
    // As a trader does it with the keyboard: the item made current, then
    // Return, which either triggers it or opens its submenu.
    menu->setActiveAction(chosen);
    QTest::keyClick(menu, Qt::Key_Return);
    if (own)
        EndCommand();
    return true;
}

bool CWalker::DoDialog(const QStringList& line)
{
    const bool modal = line[0] == QLatin1String("dlg");
    QPointer<QWidget> dialog;
    if (modal) {
        bool isModal = false;
        dialog = TopDialog(&isModal);
    } else {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && DialogKey(w) == line.value(1))
                dialog = w;
    }
    if (!dialog || DialogKey(dialog) != line.value(1))
        return false;
    for (Watch& watch : m_watches)
        watch.dialog = true;
    const QString op = line.value(2);
    if (op == QLatin1String("close")) {
        // The window's close button.
        dialog->close();
        return true;
    }
    if (op == QLatin1String("reject")) {
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
        else
            dialog->close();
        return true;
    }
    if (op == QLatin1String("file")) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files)
            return false;
        const QString path = QDir(m_options.sandbox).filePath(line.value(3));
        if (files->fileMode() == QFileDialog::Directory)
            QDir().mkpath(path);
        files->setDirectory(QFileInfo(path).absolutePath());
        files->selectFile(files->fileMode() == QFileDialog::Directory ? path : QFileInfo(path).fileName());
        static_cast<QDialog*>(files)->accept();
        // A name the dialog refuses leaves it open: the walk cancels it then.
        if (dialog && dialog->isVisible())
            files->reject();
        return true;
    }
    QWidget* w = FindControl(dialog, line.value(3));
    if (!w || !w->isEnabled())
        return false;
    if (op == QLatin1String("press")) {
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            button->click();
            return true;
        }
        return false;
    }
    const QString value = line.value(4);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        if (!value.isEmpty())
            QTest::keyClicks(edit, value);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
        text->setPlainText(value);
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        rich->setPlainText(value);
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        spin->setValue(value.toInt());
        emit spin->editingFinished();
    } else if (auto* real = qobject_cast<QDoubleSpinBox*>(w)) {
        real->setValue(value.toDouble());
        emit real->editingFinished();
    } else if (auto* other = qobject_cast<QAbstractSpinBox*>(w)) {
        other->stepUp();
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        const int index = std::min(value.toInt(), combo->count() - 1);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        emit combo->textActivated(combo->itemText(index));
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        const qsizetype colon = value.indexOf(u':');
        const int row = value.mid(colon + 1).toInt();
        QAbstractItemModel* model = view->model();
        if (!model || row >= model->rowCount())
            return false;
        const QModelIndex index = model->index(row, 0, view->rootIndex());
        const QString how = value.left(colon);
        if (how == QLatin1String("check")) {
            if (!(model->flags(index) & Qt::ItemIsUserCheckable))
                return false;
            const bool on = model->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
            model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        } else {
            view->setCurrentIndex(index);
            if (view->selectionModel())
                view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            emit view->clicked(index);
            if (how == QLatin1String("dclick")) {
                view->scrollTo(index);
                const QPoint center = view->visualRect(index).center();
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, center);
            }
        }
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        tabs->setCurrentIndex(value.toInt());
    } else if (auto* slider = qobject_cast<QSlider*>(w)) {
        slider->setValue(value.toInt());
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->click();
    } else {
        return false;
    }
    return true;
}

bool CWalker::DoGateway(const QString& op)
{
    gateway::CLocalGateway& gw = m_demo.Gateway();
    if (op == QLatin1String("session")) {
        // A new session of the same gateway: every terminal starts afresh.
        gw.ChangeSessionId();
        return true;
    }
    if (op != QLatin1String("restart"))
        return false;
    const int port = gw.Port();
    gw.Stop();
    QString error;
    if (!gw.Start(port, QStringLiteral("127.0.0.1"), &error)) {
        m_failure = QStringLiteral("the gateway did not start again on port %1: %2").arg(port).arg(error);
        std::fprintf(stderr, "walk: %s\n", qPrintable(m_failure));
        return false;
    }
    return true;
}

bool CWalker::DoReconnect()
{
    CMainFrame& frame = m_demo.Frame();
    frame.OnDisconnect();
    frame.OnConnect();
    return true;
}

bool CWalker::DoLock()
{
    QAction* lock = nullptr;
    for (QAction* a : m_demo.Frame().findChildren<QAction*>())
        if (CommandId(a) == 32956)
            lock = a;
    if (!lock)
        return false;
    m_demo.Frame().UpdateCommandUI();
    if (!lock->isEnabled())
        return false;
    lock->trigger();
    return true;
}

// --- What the trader saw ---------------------------------------------------------------------------------

CWalker::Seen CWalker::Look(QWidget* target) const
{
    Seen seen;
    CMainFrame& frame = m_demo.Frame();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu*>(w) && w->windowType() != Qt::ToolTip)
            seen.windows << DialogKey(w) + QStringLiteral("@%1,%2,%3,%4").arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height());
    // The window in front with the keyboard: its title bar is the lit one.
    if (QWidget* active = QApplication::activeWindow())
        seen.windows << QStringLiteral("active ") + DialogKey(active);
    QMdiArea* area = frame.MdiArea();
    for (QMdiSubWindow* w : m_demo.Windows()) {
        const QRect g = w->geometry();
        seen.windows << QStringLiteral("%1:%2,%3,%4,%5:%6:%7:%8")
                            .arg(w->windowTitle())
                            .arg(g.x())
                            .arg(g.y())
                            .arg(g.width())
                            .arg(g.height())
                            .arg(int(w->windowState()))
                            .arg(w->isVisible())
                            .arg(area->activeSubWindow() == w);
    }
    for (QToolBar* bar : frame.findChildren<QToolBar*>())
        seen.windows << bar->objectName() + QString::number(bar->isVisible());
    if (QStatusBar* status = frame.statusBar()) {
        seen.windows << QStringLiteral("status%1").arg(status->isVisible());
        seen.status = status->currentMessage();
        // The message pane; the others tell the time and the line's state.
        if (auto* panes = qobject_cast<CPaneStatusBar*>(status); panes && panes->GetCount() > 0)
            seen.status += u'|' + panes->GetPaneText(0);
    }
    for (QAction* a : frame.findChildren<QAction*>())
        if (a->isCheckable())
            seen.checks += a->isChecked() ? u'1' : u'0';
    QWidget* picture = target;
    if (!picture && area->activeSubWindow())
        picture = area->activeSubWindow();
    // The pointer's shape over the window: a drawing tool shows there first.
    if (picture)
        for (QWidget* w : picture->findChildren<QWidget*>())
            if (w->isVisible() && w->testAttribute(Qt::WA_SetCursor)) {
                const QCursor cursor = w->cursor();
                seen.checks += QStringLiteral("|%1").arg(int(cursor.shape()));
                // The drawing tools' pointers are pictures of their own: one
                // tool's differs from another's by its picture alone.
                if (cursor.shape() == Qt::BitmapCursor)
                    seen.checks += QStringLiteral(":%1:%2").arg(cursor.pixmap().cacheKey()).arg(cursor.bitmap().cacheKey());
            }
    if (picture && picture->isVisible()) {
        const QImage image = picture->grab().toImage();
        seen.picture = qHashBits(image.constBits(), size_t(image.sizeInBytes()));
    }
    seen.clipboard = QGuiApplication::clipboard()->text();
    seen.files = int(FilesUnder(m_options.sandbox, 100000).size() + FilesUnder(qEnvironmentVariable(kDataDirEnv), 100000).size());
    seen.urls = m_urls.Count();
    return seen;
}

void CWalker::BeginCommand(const QString& key, QWidget* target)
{
    Watch watch;
    watch.key = key;
    watch.target = target;
    watch.before = Look(target);
    m_watches.push_back(std::move(watch));
}

void CWalker::EndCommand()
{
    if (m_watches.empty())
        return;
    // What the command posted runs first: a window it opens shows, a
    // dialog it closes goes.
    m_bSettling = true;
    testwait::RunPending();
    m_bSettling = false;
    Watch watch = std::move(m_watches.back());
    m_watches.pop_back();
    if (watch.key.startsWith(u'?') || m_bStop || !m_demo.Running() || !m_demo.App().MainFrame())
        return;
    bool seen = watch.dialog;
    if (!seen)
        seen = !(Look(watch.target) == watch.before);
    CommandCount& count = m_commands[watch.key];
    ++count.runs;
    count.seen += seen;
    // Each run that showed nothing, with its step and window: a command
    // dead only at some moments is found from these.
    if (!seen)
        std::fprintf(stderr, "walk: step %d showed nothing: %s%s\n", m_nDone, qPrintable(watch.key),
                     watch.target ? qPrintable(QStringLiteral(" in ") + watch.target->windowTitle()) : "");
    // A dialog seen by a nested command was seen by the one around it.
    if (seen && !m_watches.empty())
        m_watches.back().dialog = true;
}

QStringList CWalker::DeadCommands() const
{
    QStringList dead;
    for (auto it = m_commands.begin(); it != m_commands.end(); ++it)
        if (it->runs > 0 && it->seen == 0)
            dead << QStringLiteral("%1 (%2 runs)").arg(it.key()).arg(it->runs);
    dead.sort();
    return dead;
}

} // namespace walk
