#include "Walker.h"
#include "DialogTrace.h"
#include "HeldInput.h"

#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/Relay.h"
#include "app/OptionsPages.h"
#include "app/TerminalLock.h"
#include "app/VormlinkApp.h"
#include "connection/ConnStatsDlg.h"
#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "charts/ChartLayout.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "controls/CommandIds.h"
#include "historychart/ChartView.h"
#include "orders/OrderRules.h"
#include "orders/OrderStrings.h"
#include "orders/WithdrawParams.h"
#include "controls/PropertyGrid.h"
#include "controls/StatusBarPanes.h"
#include "platform/DataFolder.h"
#include "platform/Profile.h"
#include "platform/HappensBefore.h"
#include "resources/strings/StringTable.h"
#include "session/PasswordDigest.h"
#include "session/RequestSocket.h"
#include "session/SessionAutomation.h"
#include "session/SlotMessages.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tests/support/EventWait.h"
#include "tests/support/RealInput.h"
#include "tests/support/WindowInput.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QBitmap>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMutexLocker>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QWindow>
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
#include <QTableView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace walk {

std::atomic<long long> g_heartbeatMs{0};

namespace {

// Commands the walk never chooses by itself, as they end the walk or start
// another program: File > Exit (only at the walk's end) and Disconnect and
// Exit end the terminal; Help > English and Russian close it and start the
// program again as a process of its own.
constexpr int kExcludedCommands[] = {57665, 32869, 39000, 39001};
// More windows open than a trader keeps at once.
constexpr qsizetype kCrowded = 10;
// Disconnect is the walk's own interruption (a reconnect), as rare as a
// gateway restart, not one command among the others.
constexpr int kDisconnect = 32871;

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
    // A table still loading says so in its caption until its rows are in.
    text.remove(QStringLiteral(" - Loading..."));
    return text.remove(counts);
}

// The name an item counts under in the coverage table: one command
// whatever column or window it names (Hide "Price" Column, an open
// window's entry of the Window menu).
QString CoverName(const QString& item, const QAction* action = nullptr)
{
    if (action && action->property("vlWindowList").toBool()) {
        const qsizetype cut = item.lastIndexOf(QLatin1String(" > "));
        return (cut < 0 ? QString() : item.left(cut + 3)) + QStringLiteral("(an open window's entry)");
    }
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\""));
    QString name = item;
    return name.replace(quoted, QStringLiteral("\"...\""));
}

// A dialog list's row as the walks learn what it opens: by its first
// column's text, which names the row whatever its place.
QString RowKey(const QModelIndex& index)
{
    return QStringLiteral("dialog row: ") + index.data().toString().simplified().left(60);
}

// The text of a list row's first cell as a trail line can hold it.
QString RowText(const QAbstractItemView* view, int row)
{
    const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
    return index.data().toString().simplified().left(60);
}

// A list row as a trail names it: how it is acted on, its place and its
// first cell's text.
QString RowValue(const QString& how, const QAbstractItemView* view, int row)
{
    const QString text = RowText(view, row);
    return how + u':' + QString::number(row) + (text.isEmpty() ? QString() : u':' + text);
}

// A tool window by its class and caption without the count it shows
// ("Table Statistics (38)").
QString ToolName(const QWidget* tool)
{
    static const QRegularExpression count(QStringLiteral("\\s*\\(\\d+\\)"));
    return QString::fromLatin1(tool->metaObject()->className()) + u'|' + OneLine(tool->windowTitle()).remove(count);
}

const QLatin1String kRowList("rows open windows: ");

// A dialog whose list's rows open windows, as the walks learn it.
QString RowListKey(const QWidget* dialog)
{
    return kRowList + ToolName(dialog);
}

bool Excluded(const QAction* action)
{
    const int id = CommandId(action);
    if (id == kDisconnect)
        return true;
    return std::find(std::begin(kExcludedCommands), std::end(kExcludedCommands), id) != std::end(kExcludedCommands);
}

// A dialog or tool window by its class and caption, as a trail names it.
QString DialogKey(const QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) + u'|' + OneLine(w->windowTitle());
}

// A dialog's button as the walk counts it: the dialog's title, the
// button's text (or its tip, for a button that shows a picture) and its
// object name, which says where its code is.
QString ButtonKey(const QString& title, const QAbstractButton* button, const QString& control)
{
    QString text = Plain(button->text());
    if (text.isEmpty())
        text = OneLine(button->toolTip()).left(60);
    return QStringLiteral("button: ") + title + QStringLiteral(" > ") + (text.isEmpty() ? QStringLiteral("(no text)") : text)
           + QStringLiteral(" (") + control + u')';
}

// A button that stands for one of several choices, chosen already: its
// click cannot change the choice (as a list's value chosen again).
bool ChosenAlready(const QAbstractButton* button)
{
    if (!button->isCheckable() || !button->isChecked())
        return false;
    if (const QButtonGroup* group = button->group())
        return group->exclusive();
    return button->autoExclusive();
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

// A file dialog a dialog holds as one of its controls (the export's), shown.
QFileDialog* HeldFileDialog(QWidget* dialog)
{
    for (QFileDialog* inner : dialog->findChildren<QFileDialog*>())
        if (inner->isVisible())
            return inner;
    return nullptr;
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
// command was given to (for a dialog's button, what the dialog shows
// instead, and the picture of the frame's window in front), the clipboard,
// the files written, the web pages opened, the transactions the trader sent.
struct CWalker::Seen {
    QStringList windows;
    QString status;
    QString checks;
    size_t picture = 0;
    QString dialog;
    QString clipboard;
    int files = 0;
    int urls = 0;
    long long sent = 0;
    bool operator==(const Seen&) const = default;
};

// Each slot's polling passes as they begin and end (the worker's
// Requested and Replied notices), every notice passed on to the automation
// layer beneath: a lockstep walk waits for a pass begun after the market
// moved. Put in front of the automation layer while the walk runs and
// taken away before the terminal ends, which frees that layer.
class CPassWatch final : public ISessionAutomation {
public:
    CPassWatch() : m_inner(GetSessionAutomation()) { SetSessionAutomation(this); }
    ~CPassWatch() override { Remove(); }
    void Remove()
    {
        if (GetSessionAutomation() == this)
            SetSessionAutomation(m_inner);
    }
    long long Begun(int slot) const { return InRange(slot) ? m_begun[size_t(slot)].load() : 0; }
    long long Ended(int slot) const { return InRange(slot) ? m_ended[size_t(slot)].load() : 0; }

    void FireRequested(int slot, double seconds) override
    {
        if (InRange(slot))
            ++m_begun[size_t(slot)];
        if (m_inner)
            m_inner->FireRequested(slot, seconds);
    }
    void FireReplied(int slot, double seconds) override
    {
        if (InRange(slot))
            ++m_ended[size_t(slot)];
        if (m_inner)
            m_inner->FireReplied(slot, seconds);
    }
    void FireConnected(int slot, int success) override { if (m_inner) m_inner->FireConnected(slot, success); }
    void FireDisconnected(int slot, int flag) override { if (m_inner) m_inner->FireDisconnected(slot, flag); }
    void FireSynchronized(int slot) override { if (m_inner) m_inner->FireSynchronized(slot); }
    void FireParsed(int slot, double seconds) override { if (m_inner) m_inner->FireParsed(slot, seconds); }
    void FireUpdate(int slot) override { if (m_inner) m_inner->FireUpdate(slot); }
    void NotifyClearTables(int slot) override { if (m_inner) m_inner->NotifyClearTables(slot); }
    void FireAddRow(int slot, int code, const QString& params, CItem* row) override
    { if (m_inner) m_inner->FireAddRow(slot, code, params, row); }
    void FireUpdateRow(int slot, int code, const QString& params, CItem* row) override
    { if (m_inner) m_inner->FireUpdateRow(slot, code, params, row); }
    void FireDeleteRow(int slot, int code, const QString& params, CItem* row) override
    { if (m_inner) m_inner->FireDeleteRow(slot, code, params, row); }
    void FireClearTable(int slot, int code, const QString& params) override
    { if (m_inner) m_inner->FireClearTable(slot, code, params); }
    void FireReplBegin(int slot, int code, const QString& params) override
    { if (m_inner) m_inner->FireReplBegin(slot, code, params); }
    void FireReplEnd(int slot, int code, const QString& params) override
    { if (m_inner) m_inner->FireReplEnd(slot, code, params); }
    void FireTableClosed(int slot, int code, const QString& params) override
    { if (m_inner) m_inner->FireTableClosed(slot, code, params); }
    void NotifyTableOpened(int slot, CTableBase& replica) override
    { if (m_inner) m_inner->NotifyTableOpened(slot, replica); }
    void NotifyTableEmptied(int slot, CTableBase& replica) override
    { if (m_inner) m_inner->NotifyTableEmptied(slot, replica); }

private:
    static bool InRange(int slot) { return slot >= 0 && slot < kSlotStorage; }
    ISessionAutomation* const m_inner;
    std::array<std::atomic<long long>, kSlotStorage> m_begun{};
    std::array<std::atomic<long long>, kSlotStorage> m_ended{};
};

struct CWalker::Watch {
    QString key;
    QPointer<QWidget> target;
    bool traceDialog = false;   // the target is a dialog whose button was clicked
    Seen before;
    bool dialog = false;
    int line = -1;   // the step that gave the command
};

namespace {
const QLatin1String kContextKind("context menu item ");
}

namespace {
// The walk under way, for the hang report.
CWalker* g_walker = nullptr;
} // namespace

CWalker::CWalker(demo::CDemoTerminal& demo, WalkOptions options)
    : m_demo(demo), m_options(std::move(options)), m_rng(m_options.seed)
{
    g_walker = this;
    if (m_options.lockstep) {
        m_demo.Gateway().SetMarketStepped(true);
        m_passes = std::make_unique<CPassWatch>();
        // The trader answers the connect dialog, at a step of the walk's,
        // not the demo's helper on a timer of its own.
        m_demo.StopAnsweringConnectDialogs();
    }
    // Web pages, mail and files a command opens stay in the walk: counted
    // as what the trader sees, never handed to a browser.
    for (const char* scheme : {"http", "https", "mailto", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_urls, "Open");
    // Items earlier walks were offered and none ran: their windows' menus
    // are wanted from the first step.
    for (auto it = m_options.known.cbegin(); it != m_options.known.cend(); ++it) {
        const QString kind = it.key().section(u'\t', 0, 0);
        if (!kind.startsWith(kContextKind))
            continue;
        if (it->offered > 0 && it->ran == 0)
            ++m_contextToDo[kind.mid(kContextKind.size())];
        m_contextItems[kind.mid(kContextKind.size())] << it.key().section(u'\t', 1);
    }
    m_opens = m_options.opens;
    // What reaches the gateway, counted as it is answered (on its threads).
    m_demo.Gateway().SetJournalSink([this](const gateway::JournalEntry& entry) {
        if (entry.name == QLatin1String("PING"))
            return;
        QString kind = entry.name;
        if (entry.name == QLatin1String("ORDER"))
            kind += entry.Field(QStringLiteral("MKTLIMIT")) == QLatin1String("M") ? QStringLiteral(" (market)")
                                                                                  : QStringLiteral(" (limit)");
        if (entry.Field(QStringLiteral("BROKERREF")).contains(QLatin1String("race")))
            kind += QStringLiteral(", by the client");
        if (entry.result < 0)
            std::fprintf(stderr, "walk: the gateway refused %s (%s): %s\n", qPrintable(kind),
                         qPrintable(entry.params.simplified().left(160)), qPrintable(entry.replyText.simplified()));
        if (!kind.contains(QLatin1String("by the client")))
            ++m_nTraderSent;
        std::lock_guard guard(m_transactionsLock);
        auto& [reached, accepted] = m_transactions[kind];
        ++reached;
        accepted += entry.result >= 0;
    });
    m_trail.setFileName(m_options.trailPath);
    if (!m_options.trailPath.isEmpty() && m_trail.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        const QString head = m_options.replay.isEmpty()
                                 ? QStringLiteral("# seed %1, %2 actions%3, port %4\n")
                                       .arg(m_options.seed)
                                       .arg(m_options.actions)
                                       .arg(m_options.lockstep ? QStringLiteral(", lockstep") : QString())
                                       .arg(m_demo.Gateway().Port())
                                 : QStringLiteral("# seed %1, replay of %2 lines%3, port %4\n")
                                       .arg(m_options.seed)
                                       .arg(m_options.replay.size())
                                       .arg(m_options.lockstep ? QStringLiteral(", lockstep") : QString())
                                       .arg(m_demo.Gateway().Port());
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

namespace {
QString WidgetLine(const QWidget* w)
{
    QString line = QStringLiteral("%1 \"%2\" visible=%3 modal=%4 modality=%5")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle())
                       .arg(w->isVisible())
                       .arg(w->isModal())
                       .arg(int(w->windowModality()));
    if (const QWidget* parent = w->parentWidget())
        line += QStringLiteral(" parent=%1 parentVisible=%2")
                    .arg(QString::fromLatin1(parent->metaObject()->className()))
                    .arg(parent->isVisible());
    return line;
}
} // namespace

void DescribeForHang()
{
    QString text = QStringLiteral("walk: what is up:\n");
    auto add = [&text](const QString& what, const QWidget* w) {
        text += QStringLiteral("  %1: %2\n").arg(what, w ? WidgetLine(w) : QStringLiteral("none"));
    };
    add(QStringLiteral("active modal widget"), QApplication::activeModalWidget());
    add(QStringLiteral("active popup"), QApplication::activePopupWidget());
    add(QStringLiteral("active window"), QApplication::activeWindow());
    if (QWindow* modal = QGuiApplication::modalWindow())
        text += QStringLiteral("  modal window: %1 \"%2\" visible=%3\n")
                    .arg(QString::fromLatin1(modal->metaObject()->className()), modal->title())
                    .arg(modal->isVisible());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() || qobject_cast<QDialog*>(w))
            add(QStringLiteral("window"), w);
    for (QWidget* w : QApplication::allWidgets())
        if (!w->isWindow() && qobject_cast<QDialog*>(w))
            add(QStringLiteral("dialog not a window"), w);
    if (g_walker)
        text += g_walker->Describe();
    std::fprintf(stderr, "%s", qPrintable(text));
    std::fflush(stderr);
}

QString CWalker::Describe() const
{
    QString text = QStringLiteral("  walker: settling=%1 rightHeld=%2 stop=%3 steps running=%4\n")
                       .arg(m_bSettling)
                       .arg(m_bRightHeld)
                       .arg(m_bStop)
                       .arg(int(m_stepContext.size()));
    for (const StepContext& c : m_stepContext)
        text += QStringLiteral("    step began with popup=%1 dialog=%2 ownsMenus=%3\n")
                    .arg(c.popup ? QString::fromLatin1(c.popup->metaObject()->className()) : QStringLiteral("-"),
                         c.dialog ? c.dialog->windowTitle() : QStringLiteral("-"))
                    .arg(c.ownsMenus);
    text += QStringLiteral("  slot 00 state %1, locked %2\n").arg(m_demo.Slot().GetState()).arg(m_demo.App().IsLocked());
    return text;
}

CWalker::~CWalker()
{
    m_client.reset();
    g_walker = nullptr;
    if (m_passes)
        m_passes->Remove();
    m_demo.Gateway().SetMarketStepped(false);
    m_demo.Gateway().SetJournalSink({});
    m_demo.Gateway().GetFaults().ClearHolds();
    for (const char* scheme : {"http", "https", "mailto", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// --- The walk --------------------------------------------------------------------------------------------

int CWalker::Pick(int count)
{
    return count <= 1 ? 0 : int(std::uniform_int_distribution<int>(0, count - 1)(m_rng));
}

int CWalker::PickWeighted(const std::vector<int>& weights)
{
    long long sum = 0;
    for (int w : weights)
        sum += std::max(0, w);
    if (sum <= 0)
        return 0;
    long long roll = std::uniform_int_distribution<long long>(0, sum - 1)(m_rng);
    for (size_t i = 0; i < weights.size(); ++i) {
        roll -= std::max(0, weights[i]);
        if (roll < 0)
            return int(i);
    }
    return int(weights.size()) - 1;
}

int CWalker::Want(const QString& kind, const QString& item) const
{
    const QString key = kind + u'\t' + item;
    const auto it = m_cover.constFind(key);
    const int ran = (it == m_cover.constEnd() ? 0 : it->ran) + m_options.known.value(key).ran;
    return ran == 0 ? 12 : ran < 3 ? 3 : 1;
}

int CWalker::WantSubmenu(const QString& kind, const QMenu* submenu) const
{
    // A submenu filled as it opens (filters, compressions) shows no items
    // before: wanted as an item not yet run. Otherwise as much as its most
    // wanted command, so that a filter list of a dozen items is opened
    // until each of them ran, not once in a while beside its siblings.
    const QString name = submenu->objectName().isEmpty() ? OneLine(Plain(submenu->title())) : submenu->objectName();
    int most = 0;
    bool known = false;
    for (const QAction* a : submenu->actions()) {
        if (a->isSeparator() || !a->isVisible() || Excluded(a) || Plain(a->text()).isEmpty())
            continue;
        known = true;
        if (a->menu()) {
            most = std::max(most, WantSubmenu(kind, a->menu()));
            continue;
        }
        const QString item = CoverName(name + QStringLiteral(" > ") + Stable(Plain(a->text())));
        // An item greyed now but never offered enabled is not wanted yet.
        const auto it = m_cover.constFind(kind + u'\t' + item);
        if (it == m_cover.constEnd() && !a->isEnabled())
            continue;
        most = std::max({most, Want(kind, item), a->isEnabled() && !a->isChecked() ? WantEnabler(kind, item) : 0});
    }
    return known ? std::max(1, most) : 12;
}

namespace {

// The region of a window whose menu holds a context menu item, by its name.
int RegionOf(const QString& item)
{
    static const QStringList vertical = {QStringLiteral(" > Top"), QStringLiteral(" > Bottom"), QStringLiteral(" > Page up"),
                                         QStringLiteral(" > Page down"), QStringLiteral(" > Scroll up"),
                                         QStringLiteral(" > Scroll down")};
    static const QStringList horizontal = {QStringLiteral(" > Left edge"), QStringLiteral(" > Right edge"),
                                           QStringLiteral(" > Page left"), QStringLiteral(" > Page right"),
                                           QStringLiteral(" > Scroll left"), QStringLiteral(" > Scroll right")};
    if (item == QLatin1String(" > Scroll here") || vertical.contains(item))
        return 2;
    if (horizontal.contains(item))
        return 3;
    // The window's own (system) menu, on its title bar.
    static const QStringList title = {QStringLiteral(" > Restore"), QStringLiteral(" > Move"), QStringLiteral(" > Size"),
                                      QStringLiteral(" > Minimize"), QStringLiteral(" > Maximize"),
                                      QStringLiteral(" > Stay on Top"), QStringLiteral(" > Close")};
    if (title.contains(item))
        return 5;
    if (item.startsWith(QLatin1String(" > Sort by")) || item.startsWith(QLatin1String(" > Hide \""))
        || item == QLatin1String(" > Set Unsorted"))
        return 1;
    // The chart pane's menus are named after what they belong to
    // (menuPane, menuGraph...); the chart windows' own are Plot and Price.
    if (item.startsWith(QLatin1String("menu")))
        return 4;
    return 0;
}

} // namespace

int CWalker::ToDoIn(const QString& windowKind, Region region) const
{
    int count = 0;
    const QString kind = kContextKind + windowKind;
    for (const QString& item : m_contextItems.value(windowKind))
        if (RegionOf(item) == region && Want(kind, item) >= 12) {
            // Scroll here is on both bars.
            ++count;
        } else if (region == HorizontalBar && item == QLatin1String(" > Scroll here") && Want(kind, item) >= 12) {
            ++count;
        }
    return count;
}

namespace {

// Items whose run makes what other items need to be offered at all: an
// indicator on a chart for the indicator's and the legend's menus, a line
// for a marker's menu, a chart's status bar for its scroll bar's menu. A
// target ending in " > " is a menu. (A scroll bar's
// menu needs none: it offers the moves both ways at once.)
const QList<std::pair<QString, QStringList>>& Enablers()
{
    static const QStringList indicatorMenus = {QStringLiteral("Indicator > "), QStringLiteral("Legend > ")};
    static const QStringList timeBar = {QStringLiteral(" > Left edge"),   QStringLiteral(" > Right edge"),
                                        QStringLiteral(" > Page left"),   QStringLiteral(" > Page right"),
                                        QStringLiteral(" > Scroll left"), QStringLiteral(" > Scroll right"),
                                        QStringLiteral(" > Scroll here")};
    static const QList<std::pair<QString, QStringList>> enablers = {
        {QStringLiteral("Insert > Indicator..."), indicatorMenus},
        {QStringLiteral("Legend > Insert Indicator..."), indicatorMenus},
        {QStringLiteral("Indicator > Insert Indicator..."), indicatorMenus},
        {QStringLiteral("Insert > Vertical Line"), {QStringLiteral("1. Time Marker > ")}},
        {QStringLiteral("Insert > Horizontal Line"), {QStringLiteral("0. Marker > ")}},
        {QStringLiteral("Insert > Trendline"), {QStringLiteral("2. Trendline > ")}},
        {QStringLiteral("menuPane > Add Indicator..."), {QStringLiteral("menuIndicator > ")}},
        {QStringLiteral("menuItem > Add Indicator..."), {QStringLiteral("menuIndicator > ")}},
        // A history chart's status bar holds its time scroll bar, which
        // has something to scroll once the bars are short enough not to
        // fit the window.
        {QStringLiteral("Plot > Statusbar"), timeBar},
        {QStringLiteral("Compression > 1 s"), timeBar},
        {QStringLiteral("Compression > 2 s"), timeBar},
        {QStringLiteral("Compression > 5 s"), timeBar},
    };
    return enablers;
}

bool Targets(const QString& target, const QString& item)
{
    return target.endsWith(QLatin1String(" > ")) ? item.startsWith(target) : item == target;
}

} // namespace

int CWalker::ToDoAmong(const QString& windowKind, const QStringList& targets) const
{
    int count = 0;
    const QString kind = kContextKind + windowKind;
    for (const QString& item : m_contextItems.value(windowKind))
        if (Want(kind, item) >= 12
            && std::any_of(targets.begin(), targets.end(), [&](const QString& t) { return Targets(t, item); }))
            ++count;
    return count;
}

int CWalker::WantEnabler(const QString& kind, const QString& item) const
{
    if (!kind.startsWith(kContextKind))
        return 0;
    for (const auto& [enabler, targets] : Enablers())
        if (enabler == item)
            return ToDoAmong(kind.mid(kContextKind.size()), targets) > 0 ? 12 : 0;
    return 0;
}

int CWalker::WantContext(const QString& windowKind) const
{
    // A window kind is open for a few dozen steps at most, and its menu
    // holds a score of items: right clicks go where items are left to run.
    const auto it = m_contextToDo.constFind(windowKind);
    if (it == m_contextToDo.constEnd())
        return 16;
    return 1 + std::min(40, 4 * *it);
}

bool CWalker::Chance(double p)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_rng) < p;
}

bool CWalker::StepChance(double p)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_stepRng) < p;
}

void CWalker::LiftHolds(bool waiting)
{
    if (!m_options.lockstep)
        return;
    gateway::CLocalGateway& gw = m_demo.Gateway();
    if (gw.HeldReplies() == 0) {
        m_nHeldSince = -1;
        return;
    }
    if (m_nHeldSince < 0) {
        m_nHeldSince = m_nDone;
        m_heldClock.start();
    }
    int longest = 0;
    for (const int ms : std::as_const(m_holdMs))
        longest = std::max(longest, ms);
    const bool idle = !m_armed && (!m_client || m_client->Idle());
    // A wait that nothing of the walk's ends (a client's call that waits on
    // the terminal) is ended by the clock after all.
    if ((waiting && idle) || m_nDone - m_nHeldSince >= std::max(2, longest / 200) || m_heldClock.elapsed() > 10000) {
        gw.ReleaseTransactions();
        m_nHeldSince = -1;
        // The answers leave the gateway before the walk looks again: a call
        // armed for a held answer must not find this one still held.
        QElapsedTimer leaving;
        leaving.start();
        while (gw.HeldReplies() > 0 && leaving.elapsed() < 2000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool CWalker::Settled()
{
    if (!m_options.lockstep || !m_passes)
        return true;
    CVormlinkApp& app = m_demo.App();
    gateway::CLocalGateway& gw = m_demo.Gateway();
    if (!m_settleWait.isValid())
        m_settleWait.start();
    // An answer held since this turn began: the armed call goes out first,
    // at the start of the next turn, before any step.
    if (m_armed && gw.HeldReplies() > 0)
        return false;
    bool workerAsks = false;   // a slot's worker waits on a dialog of the trader's
    for (int i = 0; i < app.SlotCount(); ++i)
        if (CRequestSocket* s = app.GetSlot(i); s && s->m_pUiCallsRunning->load() > 0)
            workerAsks = true;
    // What the workers posted is taken in, and the client's calls are
    // answered, unless they may wait on an answer the gateway holds or on a
    // worker that waits for the trader; a client not yet given its entry
    // object is waited for as well.
    auto others = [&] {
        QStringList waits;
        if (SlotMessageEvent::InFlight() > 0)
            waits << QStringLiteral("the workers' messages");
        // A handler of theirs that runs a loop (a session closed and opened
        // again) ends before the trader's next step, unless it waits for
        // the trader (its dialog or box is what the step answers).
        if (m_demo.App().MainFrame() && m_demo.Frame().Relay()->IsHandling() && !QApplication::activeModalWidget()
            && !QApplication::activePopupWidget())
            waits << QStringLiteral("a handler of the workers' messages");
        if (m_client) {
            // Orders, withdrawals and moves go through the slot's worker,
            // which an answer held or a dialog of its own keeps busy; the
            // other calls the terminal answers in whatever loop runs.
            int trading = 0, others = 0;
            QStringList methods;
            {
                std::lock_guard guard(m_clientLock);
                for (auto it = m_calls.cbegin(); it != m_calls.cend(); ++it) {
                    const bool viaWorker = it.key() == QLatin1String("AddOrder") || it.key() == QLatin1String("DeleteOrder")
                                           || it.key() == QLatin1String("MoveOrders");
                    (viaWorker ? trading : others) += it->sent - it->answered;
                    if (it->sent > it->answered)
                        methods << it.key();
                }
            }
            // The client sends one call after another: whatever follows an
            // order kept waiting waits with it.
            const bool blocked = trading > 0 && (gw.HeldReplies() > 0 || workerAsks);
            if ((others > 0 || trading > 0) && !blocked)
                waits << QStringLiteral("the client's %1").arg(methods.join(QStringLiteral(", ")));
            else if (m_client->Idle() && !ClientReady())
                waits << QStringLiteral("the client's entry object");
        }
        return waits;
    };
    // Waits a while at most; a wait that outlasts it is said and counted.
    auto waiting = [this](const QStringList& waits) {
        if (waits.isEmpty())
            return false;
        if (m_settleWait.elapsed() < 5000) {
            g_heartbeatMs = NowMs();
            return true;
        }
        ++m_nUnsettled;
        std::fprintf(stderr, "walk: step %d: the terminal did not settle in 5 s, waiting for %s\n", m_nDone + 1,
                     qPrintable(waits.join(QStringLiteral(", "))));
        m_settleWait.start();
        return false;
    };
    if (!m_bMoved) {
        // What the last step set going reaches the gateway before the
        // market moves: a client's order meets the market it met in the walk.
        if (waiting(others()))
            return false;
        // The market moves once per step, then every ready slot is asked
        // for a pass, which brings what moved.
        m_bMoved = true;
        if (gw.IsRunning())
            gw.Market().Step();
        m_passBaseline.assign(size_t(app.SlotCount()), -1);
        for (int i = 0; i < app.SlotCount(); ++i)
            if (CRequestSocket* s = app.GetSlot(i); s && s->GetState() == SS_READY) {
                m_passBaseline[size_t(i)] = m_passes->Begun(i);
                s->PollNow();
            }
    }
    QStringList waits;
    for (int i = 0; i < int(m_passBaseline.size()); ++i) {
        const long long baseline = m_passBaseline[size_t(i)];
        CRequestSocket* s = baseline >= 0 ? app.GetSlot(i) : nullptr;
        // A slot that went meanwhile, or whose worker waits on a
        // transaction's answer or on a dialog, polls once that is over.
        if (!s || s->GetState() != SS_READY || s->m_nTransactions.load() > 0 || s->m_pUiCallsRunning->load() > 0)
            continue;
        const long long begun = m_passes->Begun(i);
        if (begun <= baseline || m_passes->Ended(i) < begun || s->m_nRefreshInFlight.load() > 0
            || s->m_nOpenBlocksInFlight.load() > 0)
            waits << QStringLiteral("slot %1's pass").arg(i, 2, 10, QLatin1Char('0'));
    }
    waits << others();
    return !waiting(waits);
}

void CWalker::Record(const QStringList& line)
{
    if (!m_trail.isOpen())
        return;
    m_trail.write(line.join(u'\t').toUtf8() + '\n');
    m_trail.flush();
}

QString CWalker::Outcome(bool acted) const
{
    QStringList parts;
    parts << (acted ? QStringLiteral("acted") : QStringLiteral("nothing"));
    parts << m_lineCommands.value(m_nLine);
    QString front;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        front = QStringLiteral("menu ") + (menu->objectName().isEmpty() ? OneLine(Plain(menu->title())) : menu->objectName());
    else if (QWidget* dialog = TopDialogNow())
        front = QStringLiteral("dialog ") + DialogKey(dialog);
    parts << front;
    QStringList windows;
    for (QMdiSubWindow* w : m_demo.Windows())
        if (w->widget())
            windows << WindowKey(w) + (w->isMinimized() ? QStringLiteral("(min)") : w->isMaximized() ? QStringLiteral("(max)") : QString());
    if (QMdiSubWindow* active = m_demo.Frame().MdiArea()->activeSubWindow())
        windows << QStringLiteral("active ") + WindowKey(active);
    parts << windows.join(u',');
    return parts.join(u'|');
}

void CWalker::RecordOutcome(int line, bool acted)
{
    if (!m_demo.Running() || !m_demo.App().MainFrame())
        return;
    const QString outcome = Outcome(acted);
    if (!m_options.replay.isEmpty()) {
        m_replayed.insert(line, outcome);
        const auto walked = m_options.walked.constFind(line);
        if (walked != m_options.walked.cend() && *walked != outcome)
            std::fprintf(stderr, "walk: replay line %d acted otherwise:\n  walked   %s\n  replayed %s\n", line + 1,
                         qPrintable(*walked), qPrintable(outcome));
    }
    if (m_trail.isOpen()) {
        m_trail.write(QStringLiteral("#= %1 %2\n").arg(line).arg(outcome).toUtf8());
        m_trail.flush();
    }
}

CWalker::Departure CWalker::Departed() const
{
    Departure d;
    for (auto it = m_options.walked.cbegin(); it != m_options.walked.cend(); ++it) {
        ++d.compared;
        const auto replayed = m_replayed.constFind(it.key());
        if (replayed == m_replayed.cend() || *replayed != *it) {
            ++d.otherwise;
            if (d.first == 0 || it.key() + 1 < d.first)
                d.first = it.key() + 1;
        }
    }
    return d;
}

void CWalker::Schedule()
{
    // A timer of its own per step: a step that runs a dialog's or a menu's
    // loop is answered by the next one inside that loop.
    QTimer::singleShot(0, &m_urls, [this] { Tick(); });
}

bool CWalker::Finished() const
{
    // An exit taken early (the client's, while a dialog or menu was open)
    // ends the walk as its last step does.
    return m_bEndTaken
           || (m_options.replay.isEmpty() ? m_nDone >= m_options.actions : m_nReplayLine >= m_options.replay.size());
}

bool CWalker::Run()
{
    g_heartbeatMs = NowMs();
    if (m_options.race && !m_options.busAddress.isEmpty()) {
        m_client = std::make_unique<racer::CRacingClient>(m_options.busAddress);
        m_client->Call(racer::kRoot, racer::kFactory, QStringLiteral("CreateObject"), {QStringLiteral("Vormlink.SlotFace.1")},
                       [this](const QDBusMessage& reply) {
                           if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                               std::fprintf(stderr, "walk: the racing client has no entry object: %s %s\n",
                                            qPrintable(reply.errorName()), qPrintable(reply.errorMessage()));
                               return;
                           }
                           std::lock_guard guard(m_clientLock);
                           m_face = qvariant_cast<QDBusObjectPath>(reply.arguments().front()).path();
                       });
    }
    // The program's own loop, which the frame's end ends, as the program's
    // main connects them; the client's QuitApp ends it directly.
    QObject::connect(&m_demo.Frame(), &CMainFrame::Closed, &m_urls, [this] {
        m_bFrameClosed = true;
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    m_raceTimer.setInterval(5);
    QObject::connect(&m_raceTimer, &QTimer::timeout, &m_urls, [this] {
        // The armed call goes out while an answer is held: it reaches the
        // terminal during whatever waits for that answer. In lockstep the
        // walk's own turn sends it (Tick), at a moment a replay meets too.
        if (m_options.lockstep)
            return;
        if (m_armed && !m_bStop && m_demo.Running() && m_demo.Gateway().HeldReplies() > 0) {
            const Armed armed = *m_armed;
            m_armed.reset();
            SendClientCall(armed.method, armed.arguments);
        }
    });
    m_raceTimer.start();
    m_stopLoop = [] { QCoreApplication::exit(0); };
    Schedule();
    QApplication::exec();
    m_stopLoop = nullptr;
    m_bStop = true;
    m_raceTimer.stop();
    // The automation layer it stands before ends with the terminal.
    if (m_passes)
        m_passes->Remove();
    // The client's calls still on their way are answered while the
    // terminal is there to answer them; then its thread ends.
    if (m_client) {
        QElapsedTimer waited;
        waited.start();
        while (!m_client->Idle() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!m_client->Idle())
            std::fprintf(stderr, "walk: the racing client's last calls had no answer in 30 s\n");
        m_client.reset();
    }
    if (m_bEndTaken && m_failure.isEmpty()) {
        if (m_endStep == QLatin1String("QuitApp") || m_bFrameClosed) {
            m_endedBy = m_endStep;
            CheckSavedTables();
        } else {
            m_failure = QStringLiteral("the last step (%1) did not end the terminal").arg(m_endStep);
            std::fprintf(stderr, "walk: %s\n", qPrintable(m_failure));
        }
    }
    return m_failure.isEmpty();
}

void CWalker::NoteOpenTables()
{
    // The table windows of slot 00 the trader has open when the terminal is
    // told to end: the next start reopens them.
    m_openAtExit.clear();
    for (QMdiSubWindow* w : m_demo.Windows()) {
        auto* child = qobject_cast<CChildFrameBase*>(w);
        if (!child || !w->widget() || !w->isVisible() || child->SlotIndex() != 0 || child->TableName().isEmpty())
            continue;
        const QString table = child->TableName();
        QString section = m_demo.Slot().GetDocumentKey(table, QString(), QString());
        if (table == QLatin1String("ORDERBOOK"))
            section += QLatin1Char('\\') + child->SecurityKey().trimmed();
        m_openAtExit.insert(section, WindowKind(w) + QStringLiteral(" \"") + OneLine(w->windowTitle()) + u'"');
    }
}

void CWalker::CheckSavedTables()
{
    // Only an exit that runs the frame's close writes the windows' records.
    if (m_endStep == QLatin1String("QuitApp") || m_openAtExit.isEmpty())
        return;
    const CProfile profile(m_demo.ProfilePath());
    for (auto it = m_openAtExit.cbegin(); it != m_openAtExit.cend(); ++it) {
        if (profile.GetProfileInt(it.key(), QStringLiteral("Closed"), 0) != 1)
            continue;
        m_failure = QStringLiteral("after %1 the profile records %2, open at the exit, as closed (Closed=1 in [%3])")
                        .arg(m_endStep, it.value(), it.key());
        std::fprintf(stderr, "walk: %s\n", qPrintable(m_failure));
        return;
    }
    std::fprintf(stderr, "walk: after %s the profile keeps the %d table windows open at the exit\n", qPrintable(m_endStep),
                 int(m_openAtExit.size()));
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
    if (m_bStop)
        return;
    // The walk's last step closes the frame; the loop ends with it.
    if (m_bEndTaken && (m_bFrameClosed || !m_demo.Running() || !m_demo.App().MainFrame()))
        return;
    // The client's call that shows the terminal again is carried out when
    // it arrives; until then the hidden window is the client's doing.
    if (m_bAppHidden && m_bShowSent && m_nVisibilityCalls.load() == 0)
        m_bAppHidden = m_bShowSent = false;
    if (!m_demo.Running() || !m_demo.App().MainFrame() || (!m_demo.Frame().isVisible() && !m_bAppHidden && m_nVisibilityCalls.load() == 0 && !m_bEndTaken)) {
        m_failure = QStringLiteral("the main window went away under the walk");
        m_bStop = true;
        if (m_stopLoop)
            m_stopLoop();
        return;
    }
    Schedule();
    CheckFits();
    if (m_options.lockstep && m_armed && m_demo.Gateway().HeldReplies() > 0) {
        const Armed armed = *m_armed;
        m_armed.reset();
        SendClientCall(armed.method, armed.arguments);
    }
    QWidget* popup = QApplication::activePopupWidget();
    bool modal = false;
    QWidget* dialog = TopDialog(&modal);
    // A command's result is being looked at: no step of the trader's own
    // comes between, only the answer to a dialog the command brought up.
    if (m_bSettling && !popup && !dialog) {
        LiftHolds(true);
        return;
    }
    // A step of the walk's own is still running (a command's handler, a
    // transaction's wait): the trader's input reaches only a dialog or
    // menu that opened since, as the handler keeps the rest from input.
    // Only a dialog or menu that opened since the running step began takes
    // a step: a menu gone while its command has not yet run is no moment
    // for a step of the trader's own. Menus a step drives itself take none.
    bool newDialog = true;
    if (!m_stepContext.empty()) {
        const StepContext& running = m_stepContext.back();
        newDialog = dialog && running.dialog.data() != dialog;
        const bool newPopup = popup && running.popup.data() != popup && !running.ownsMenus;
        if (!newDialog && !newPopup) {
            LiftHolds(true);
            return;
        }
    }
    // A right press whose menu is up until the button is let go.
    if (m_bRightHeld && !newDialog) {
        LiftHolds(true);
        return;
    }
    LiftHolds(false);

    // Slot 00 logging in: the trader waits for the terminal to be ready,
    // a while at most, before the next top-level step.
    // A replay waits as the walk waited, or its steps meet a terminal
    // still logging in where the walk's met a ready one.
    if (!popup && !dialog && !Finished()) {
        const int state = m_demo.Slot().GetState();
        const bool connecting = state != SS_READY && state != SS_DISCONNECTED && !m_demo.App().IsLocked();
        // The wait ends with the login, not with a retry that drops the
        // line for a moment: a slot that keeps retrying is waited for once.
        if (state == SS_READY) {
            m_connectWait.invalidate();
        } else if (connecting) {
            if (!m_connectWait.isValid())
                m_connectWait.start();
            if (m_connectWait.elapsed() < 20000) {
                g_heartbeatMs = NowMs();
                return;
            }
        }
    }

    // An armed call whose hold never came goes out anyway, between steps.
    if (m_armed && !popup && !dialog && m_nDone >= m_armed->untilStep) {
        const Armed armed = *m_armed;
        m_armed.reset();
        SendClientCall(armed.method, armed.arguments);
    }

    if (!Settled())
        return;

    QStringList line;
    bool replayedLine = false;   // the line is the trail's, not one that closes what it left
    if (!m_options.replay.isEmpty()) {
        if (Finished()) {
            // What the trail left open is closed, so that the walk can end;
            // a trail without its last step ends by File > Exit.
            if (popup)
                line = {QStringLiteral("popup"), QStringLiteral("<escape>")};
            else if (dialog)
                line = {QStringLiteral("dlg"), DialogKey(dialog), QStringLiteral("reject")};
            else if (!m_bEndTaken && m_stepContext.empty())
                line = m_demo.App().IsLocked() ? QStringList{QStringLiteral("unlock")}
                                               : QStringList{QStringLiteral("menu"), QStringLiteral("File > Exit")};
        } else {
            const QStringList next = m_options.replay[m_nReplayLine].split(u'\t');
            const QString& kind = next.front();
            const bool anytime = kind == QLatin1String("gw") || kind == QLatin1String("reconnect")
                                 || kind == QLatin1String("lock") || kind == QLatin1String("unlock")
                                 || kind == QLatin1String("bus");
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
                replayedLine = true;
                // The walk's gateway listened on a port of its own.
                const QString walkedPort = QString::number(m_options.walkedPort);
                if (m_options.walkedPort > 0 && m_options.walkedPort != m_demo.Gateway().Port())
                    for (qsizetype i = 1; i < line.size(); ++i)
                        if (line[i] == walkedPort)
                            line[i] = QString::number(m_demo.Gateway().Port());
            }
        }
    } else if ((popup || dialog) && !Finished() && m_options.race && ClientReady() && !m_demo.App().IsLocked()
               && !m_bAppHidden && m_nDone >= m_options.actions - m_options.actions / 10 && Chance(0.05)) {
        // Near the walk's end the client closes the terminal while the
        // trader has a dialog or a menu open.
        line = {QStringLiteral("bus"), QStringLiteral("now"), QStringLiteral("CloseApp")};
    } else if (popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        // A client on the bus whose call the menu's loop takes, before the
        // trader chooses the item: the call may end the window the menu
        // acts on.
        if (menu && m_options.race && ClientReady() && Chance(0.04))
            line = ChooseClientCall(QStringLiteral("now"));
        if (line.isEmpty())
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
            if (m_stopLoop)
                m_stopLoop();
            return;
        }
        if (steps > 40)
            line = {QStringLiteral("dlg"), DialogKey(dialog), QStringLiteral("close")};
        else if (Finished() || steps > 24)
            line = {QStringLiteral("dlg"), DialogKey(dialog), QStringLiteral("reject")};
        else if (Chance(0.01))
            // From outside while a dialog is up: the gateway, not the trader.
            line = {QStringLiteral("gw"), Chance(0.5) ? QStringLiteral("restart") : QStringLiteral("session")};
        else if (m_options.race && ClientReady() && Chance(0.02))
            // Or a client on the bus, whose call the dialog's loop takes.
            line = ChooseClientCall(QStringLiteral("now"));
        if (line.isEmpty()) {
            if (dialog->windowTitle().endsWith(QLatin1String("Connect to Server")))
                line = ChooseConnect(dialog, QStringLiteral("dlg"));
            else if (QStringList answer = ChooseTradeBox(dialog); !answer.isEmpty())
                line = answer;
            else if (QStringList order = ChooseOrder(dialog); !order.isEmpty())
                line = order;
            else
                line = ChooseDialog(dialog, true);
        }
    } else if (!Finished()) {
        line = ChooseTop();
    } else if (!m_bEndTaken) {
        line = ChooseEnd();
    }
    if (line.isEmpty()) {
        if (Finished() && !popup && !dialog && m_stepContext.empty() && m_bEndTaken) {
            // The last step was taken: the terminal ends in a while, the
            // frame's rounds and the slots' ends done.
            if (!m_endWait.isValid()) {
                m_endWait.start();
            } else if (m_endWait.elapsed() > 90000) {
                m_failure = QStringLiteral("the last step (%1) did not end the terminal").arg(m_endStep);
                std::fprintf(stderr, "walk: %s\n", qPrintable(m_failure));
                m_bStop = true;
                if (m_stopLoop)
                    m_stopLoop();
            }
        }
        return;
    }
    g_heartbeatMs = NowMs();
    Record(line);
    ++m_nDone;
    ++m_nSteps;
    m_nReadySteps += SlotReady();
    QPointer<QWidget> answered = dialog;
    m_stepContext.push_back({popup, dialog, false});
    // The step's place in the trail: in a replay, the replayed line's.
    const int outerLine = m_nLine;
    m_nLine = m_options.replay.isEmpty() ? m_nDone - 1 : (replayedLine ? m_nReplayLine - 1 : -1);
    const int thisLine = m_nLine;
    m_stepRng.seed(m_options.seed * 1000003u + uint64_t(thisLine + 1));
    // The next step moves the market again.
    m_bMoved = false;
    m_settleWait.invalidate();
    const bool stepped = Step(line);
    if (thisLine >= 0)
        RecordOutcome(thisLine, stepped);
    m_nLine = outerLine;
    m_stepContext.pop_back();
    // A dialog shown again later starts its count afresh.
    if (answered && !answered->isVisible())
        m_dialogSteps.remove(answered);
    if (!stepped && !m_options.replay.isEmpty())
        std::fprintf(stderr, "walk: replay line %d found nothing to act on: %s\n", m_nReplayLine,
                     qPrintable(line.join(u'\t')));
}

// --- Choosing a step -------------------------------------------------------------------------------------

bool CWalker::SlotReady() const
{
    return m_demo.Slot().GetState() == SS_READY;
}

QString CWalker::LockPassword() const
{
    // The walk types only these into the lock page's password fields, so
    // that it can unlock as the lock's owner.
    const QString stored = m_demo.App().m_settings.password;
    for (const QString& candidate : {QString(), QStringLiteral("walk")}) {
        QString digest;
        HashStringHex(candidate, digest);
        if (stored.isEmpty() || digest == stored)
            return candidate.isNull() ? QStringLiteral("") : candidate;
    }
    return QString();
}

void CWalker::Offer(const QString& kind, const QString& item)
{
    const QString key = kind + u'\t' + item;
    Coverage& c = m_cover[key];
    // An item earlier walks knew is counted from the start (to do when none ran it).
    const Coverage known = m_options.known.value(key);
    if (kind.startsWith(kContextKind) && known.offered == 0 && known.ran == 0) {
        int& todo = m_contextToDo[kind.mid(kContextKind.size())];
        todo += c.offered == 0 && c.ran == 0;
        if (c.offered == 0 && c.ran == 0)
            m_contextItems[kind.mid(kContextKind.size())] << item;
    }
    ++c.offered;
}

void CWalker::Ran(const QString& kind, const QString& item)
{
    const QString key = kind + u'\t' + item;
    Coverage& c = m_cover[key];
    const Coverage known = m_options.known.value(key);
    if (kind.startsWith(kContextKind) && c.ran == 0 && known.ran == 0 && (c.offered > 0 || known.offered > 0)) {
        int& todo = m_contextToDo[kind.mid(kContextKind.size())];
        todo = std::max(0, todo - 1);
    }
    ++c.ran;
}

QWidget* CWalker::TopDialogNow() const
{
    bool modal = false;
    return TopDialog(&modal);
}

int CWalker::RowOpeningWanted(QAbstractItemView* view)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return -1;
    QSet<QString> openKinds;
    for (QMdiSubWindow* w : m_demo.Windows())
        openKinds.insert(WindowKind(w));
    std::vector<int> rows, untried;
    const int count = std::min(model->rowCount(view->rootIndex()), 400);
    for (int row = 0; row < count; ++row) {
        const QString key = RowKey(model->index(row, 0, view->rootIndex()));
        const auto known = m_opens.constFind(key);
        if (known == m_opens.cend())
            untried.push_back(row);
        else if (!openKinds.contains(*known) && m_contextToDo.value(*known) > 0)
            rows.push_back(row);
    }
    // A sweep also tries the rows of a list whose rows open windows that
    // no walk has double-clicked yet: what they open is learned so.
    if (rows.empty() && m_options.sweep && m_opens.contains(RowListKey(view->window())))
        rows = untried;
    return rows.empty() ? -1 : rows[Pick(int(rows.size()))];
}

QString CWalker::WindowKind(QMdiSubWindow* window) const
{
    if (auto* child = qobject_cast<CChildFrameBase*>(window); child && !child->WindowKind().isEmpty())
        return child->WindowKind();
    return QString::fromLatin1(window->metaObject()->className());
}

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

namespace {

// The arguments of a client's call as a trail line keeps them ("i:0",
// "s:ORDERS", "d:101.5", "x:123", "b:1") and back.
QStringList EncodeArguments(const QVariantList& arguments)
{
    QStringList texts;
    for (const QVariant& a : arguments) {
        switch (a.typeId()) {
        case QMetaType::Int: texts << QStringLiteral("i:") + QString::number(a.toInt()); break;
        case QMetaType::LongLong: texts << QStringLiteral("x:") + QString::number(a.toLongLong()); break;
        case QMetaType::Double: texts << QStringLiteral("d:") + QString::number(a.toDouble(), 'g', 15); break;
        case QMetaType::Bool: texts << QStringLiteral("b:") + QString::number(int(a.toBool())); break;
        default: texts << QStringLiteral("s:") + a.toString(); break;
        }
    }
    return texts;
}

QVariantList DecodeArguments(const QStringList& texts)
{
    QVariantList arguments;
    for (const QString& t : texts) {
        const QString value = t.mid(2);
        if (t.startsWith(QLatin1String("i:")))
            arguments << value.toInt();
        else if (t.startsWith(QLatin1String("x:")))
            arguments << value.toLongLong();
        else if (t.startsWith(QLatin1String("d:")))
            arguments << value.toDouble();
        else if (t.startsWith(QLatin1String("b:")))
            arguments << (value.toInt() != 0);
        else
            arguments << value;
    }
    return arguments;
}

// The transactions whose answers the gateway holds now and then: those the
// trader's and the client's commands wait for.
const QStringList kHeldTransactions = {
    QStringLiteral("ORDER"),           QStringLiteral("WD_ORDER_BY_NUMBER"), QStringLiteral("WD_ORDERS"),
    QStringLiteral("STOPORDER"),       QStringLiteral("WD_STOPORDER_BY_NUMBER"), QStringLiteral("STOPORDER_ACTIVATE"),
    QStringLiteral("WD_STOPORDERS"),   QStringLiteral("MOVE_ORDERS"),        QStringLiteral("NEGDEAL"),
    QStringLiteral("WD_NEGDEAL")};

// The trading commands of the table windows' menus and tool bars.
const QStringList kTradingItems = {
    QStringLiteral("Add Buy Order"),          QStringLiteral("Add Sell Order"),       QStringLiteral("Change Order"),
    QStringLiteral("Remove One Order"),       QStringLiteral("Remove Orders..."),     QStringLiteral("Add Buy Stop Order"),
    QStringLiteral("Add Sell Stop Order"),    QStringLiteral("Change Stop Order"),    QStringLiteral("Remove Stop Order"),
    QStringLiteral("Activate Stop Order"),    QStringLiteral("Add Address Buy Order"), QStringLiteral("Add Address Sell Order"),
    QStringLiteral("Accept Address Order"),   QStringLiteral("Change Address Order"), QStringLiteral("Remove Address Order"),
    QStringLiteral("Open Orderbook")};
// (The Stop Orders window's Buy and Sell are filters.)
const QStringList kTradingButtons = {
    QStringLiteral("ORDERS: Buy"),          QStringLiteral("ORDERS: Sell"),         QStringLiteral("ORDERS: Change"),
    QStringLiteral("ORDERS: Remove"),       QStringLiteral("STOPORDERS: Stop Buy"), QStringLiteral("STOPORDERS: Stop Sell"),
    QStringLiteral("STOPORDERS: Change"),   QStringLiteral("STOPORDERS: Remove"),   QStringLiteral("ORDERBOOK: Best Buy"),
    QStringLiteral("ORDERBOOK: Best Sell")};
// The windows a trader trades in, and where the menu opens them.
const std::pair<const char*, const char*> kTradingTables[] = {{"ORDERS", "Tables > Orders"},
                                                              {"STOPORDERS", "Tables > Stop Orders"},
                                                              {"SECURITIES", "Tables > Securities"},
                                                              {"FIRMS", "Tables > Firms"}};
// The transactions each trading window's commands wait for.
const QHash<QString, QStringList> kWaitsOf = {
    {QStringLiteral("ORDERS"), {QStringLiteral("WD_ORDER_BY_NUMBER"), QStringLiteral("ORDER"), QStringLiteral("MOVE_ORDERS"), QStringLiteral("WD_ORDERS")}},
    {QStringLiteral("STOPORDERS"), {QStringLiteral("WD_STOPORDER_BY_NUMBER"), QStringLiteral("STOPORDER_ACTIVATE"), QStringLiteral("STOPORDER")}},
    {QStringLiteral("SECURITIES"), {QStringLiteral("ORDER")}},
    {QStringLiteral("ORDERBOOK"), {QStringLiteral("ORDER")}},
    {QStringLiteral("FIRMS"), {QStringLiteral("NEGDEAL"), QStringLiteral("WD_NEGDEAL")}}};

// The tables a client asks for beside those of the open windows.
const QStringList kClientTables = {QStringLiteral("ORDERS"), QStringLiteral("STOPORDERS"), QStringLiteral("SECURITIES"),
                                   QStringLiteral("TRADES"), QStringLiteral("ALL_TRADES"),
                                   QStringLiteral("FIRM_HOLDING_TOTAL")};

double Scaled(int64_t value, int decimals)
{
    double price = double(value);
    for (int i = 0; i < decimals; ++i)
        price /= 10;
    return price;
}

} // namespace

QStringList CWalker::ChooseHold()
{
    // A few kinds held at once, a while each: a hold is lifted as often as one is set.
    if (!m_holds.isEmpty() && (m_holds.size() >= 3 || Chance(0.4)))
        return {QStringLiteral("gw"), QStringLiteral("hold"), m_holds[Pick(int(m_holds.size()))], QStringLiteral("0")};
    static const int ms[] = {300, 800, 1500, 3000};
    return {QStringLiteral("gw"), QStringLiteral("hold"), kHeldTransactions[Pick(int(kHeldTransactions.size()))],
            QString::number(ms[Pick(int(std::size(ms)))])};
}

QStringList CWalker::ChooseClientCall(const QString& when)
{
    if (!ClientReady())
        return {};
    CRequestSocket& s = m_demo.Slot();
    auto call = [&when](const QString& method, const QVariantList& arguments) {
        return QStringList{QStringLiteral("bus"), when, method} + EncodeArguments(arguments);
    };
    // The tables of slot 00's open windows, as a client that watches the
    // same tables asks for them and lets them go.
    QList<std::pair<QString, QString>> open;
    for (QMdiSubWindow* w : m_demo.Windows()) {
        auto* child = qobject_cast<CChildFrameBase*>(w);
        if (child && w->widget() && child->SlotIndex() == 0 && !child->TableName().isEmpty())
            open.append({child->TableName(), child->TableName() == QLatin1String("ORDERBOOK") ? child->SecurityKey() : QString()});
    }
    // Its own orders that are active, for DeleteOrder, and their prices
    // and steps, for MoveOrders.
    std::vector<qlonglong> active;
    struct Working {
        qlonglong no = 0;
        bool buy = true;
        double price = 0, step = 0;
        int decimals = 0;
        QString code;
    };
    std::vector<Working> movable;
    {
        QMutexLocker lock(&s.m_ORDERS.m_cs);
        for (const CItem* item : s.m_ORDERS)
            if (const auto* order = dynamic_cast<const CLOrder*>(item);
                order && item->IsVisible() && order->ORDERNO > 0 && order->STATUS.Text() == QLatin1String("O")) {
                active.push_back(order->ORDERNO);
                if (order->PRICE > 0 && order->SECBOARD == QLatin1String("TQBR"))
                    movable.push_back({order->ORDERNO, order->BUYSELL.Text() == QLatin1String("B"),
                                       Scaled(order->PRICE, order->PriceDecimals), 0, order->PriceDecimals,
                                       order->SECCODE.Text().trimmed()});
            }
    }
    // A security of the market it sees, with both sides quoted.
    struct Quote {
        QString board, code;
        double bid = 0, offer = 0, step = 0;
    };
    std::vector<Quote> quotes;
    {
        QMutexLocker lock(&s.m_SECURITIES.m_cs);
        for (const CItem* item : s.m_SECURITIES)
            if (const auto* sec = dynamic_cast<const CLSecurity*>(item);
                sec && item->IsVisible() && sec->BID > 0 && sec->OFFER > 0 && sec->SECBOARD == QLatin1String("TQBR"))
                quotes.push_back({sec->SECBOARD, sec->GetCode(), Scaled(sec->BID, sec->DECIMALS),
                                  Scaled(sec->OFFER, sec->DECIMALS), Scaled(std::max(1, sec->MINSTEP), sec->DECIMALS)});
    }
    {
        // The step of each movable order's security.
        QMutexLocker lock(&s.m_SECURITIES.m_cs);
        for (Working& w : movable)
            for (const CItem* item : s.m_SECURITIES)
                if (const auto* sec = dynamic_cast<const CLSecurity*>(item);
                    sec && sec->SECBOARD == QLatin1String("TQBR") && sec->GetCode().trimmed() == w.code)
                    w.step = Scaled(std::max(1, sec->MINSTEP), sec->DECIMALS);
        std::erase_if(movable, [](const Working& w) { return w.step <= 0; });
    }
    const bool ready = SlotReady();
    enum { Deactivate, Activate, Disconnect, Connect, AddOrder, DeleteOrder, AppVisible, SlotVisible, MoveOrders, TableSetting, Count };
    std::vector<int> weights = {open.isEmpty() ? 0 : 24, 10, ready ? 3 : 0, ready ? 0 : 8, quotes.empty() ? 0 : 14,
                                active.empty() ? 0 : 12, 2, m_bSlotHidden ? 12 : 2, movable.empty() ? 0 : 10, 12};
    switch (PickWeighted(weights)) {
    case Deactivate: {
        // Armed to meet a wait: mostly a window whose commands wait.
        QList<std::pair<QString, QString>> waiting;
        for (const auto& entry : open)
            if (kWaitsOf.contains(entry.first))
                waiting << entry;
        const auto& [table, params] = when == QLatin1String("held") && !waiting.isEmpty() && Chance(0.7)
                                          ? waiting[Pick(int(waiting.size()))]
                                          : open[Pick(int(open.size()))];
        return call(QStringLiteral("DeactivateTable"), {0, table, params});
    }
    case Activate: {
        if (!open.isEmpty() && Chance(0.5)) {
            const auto& [table, params] = open[Pick(int(open.size()))];
            return call(QStringLiteral("ActivateTable"), {0, table, params});
        }
        return call(QStringLiteral("ActivateTable"), {0, kClientTables[Pick(int(kClientTables.size()))], QString()});
    }
    case Disconnect:
        return call(QStringLiteral("Disconnect"), {0});
    case Connect:
        return call(QStringLiteral("Connect"), {0, QStringLiteral("127.0.0.1"), QStringLiteral("demo"), QStringLiteral("demo")});
    case AddOrder: {
        // Priced from the market: at the other side's best (a trade), at
        // its own side's (it rests), or a few steps behind.
        const Quote& q = quotes[size_t(Pick(int(quotes.size())))];
        // Mostly a buy: a sale of what the account does not hold is refused.
        const bool buy = Chance(0.75);
        const int behind = Pick(3) == 0 ? 0 : Pick(4);
        double price = buy ? (Chance(0.3) ? q.offer : q.bid - behind * q.step)
                           : (Chance(0.3) ? q.bid : q.offer + behind * q.step);
        if (price <= 0)
            price = buy ? q.bid : q.offer;
        const QString account = m_demo.Gateway().GetScenario().users.value(0).account;
        return call(QStringLiteral("AddOrder"),
                    {0, account, buy ? QStringLiteral("B") : QStringLiteral("S"), QStringLiteral("L"), QStringLiteral("S"),
                     QStringLiteral(" "), QStringLiteral("P"), q.board, q.code, QString(), price, 1, QStringLiteral("race"),
                     QString()});
    }
    case DeleteOrder:
        return call(QStringLiteral("DeleteOrder"), {0, active[size_t(Pick(int(active.size())))]});
    case MoveOrders: {
        // A working order moved a step or three, toward the market or away.
        const Working& w = movable[size_t(Pick(int(movable.size())))];
        double price = w.price + (Chance(0.5) ? 1 : -1) * (1 + Pick(3)) * w.step;
        if (price <= 0)
            price = w.price + w.step;
        price = QString::number(price, 'f', std::max(0, w.decimals)).toDouble();
        return call(QStringLiteral("MoveOrders"), {0, 0, w.no, price, 0, QString(), qlonglong(0), 0.0, 0, QString()});
    }
    case AppVisible:
        return call(QStringLiteral("SetAppVisible"), {false});
    case SlotVisible:
        return call(QStringLiteral("SetSlotVisible"), {0, m_bSlotHidden});
    case TableSetting: {
        // The slot's settings set and read back while its worker opens
        // tables with them; the cycle's place comes from the walk's choices,
        // so that a trail line holds the whole call.
        const racer::CFaceCall setting = racer::TableSettingCall(0, Pick(1000));
        return call(setting.method, setting.arguments);
    }
    default:
        return {};
    }
}

QStringList CWalker::ChooseEnd()
{
    // The owner unlocks before leaving, and a window the client hid is shown.
    if (m_demo.App().IsLocked())
        return {QStringLiteral("unlock")};
    if (m_bAppHidden)
        return m_bShowSent ? QStringList{}
                           : QStringList{QStringLiteral("bus"), QStringLiteral("now"), QStringLiteral("SetAppVisible"),
                                         QStringLiteral("b:1")};
    if (!m_options.race || !ClientReady())
        return {QStringLiteral("menu"), QStringLiteral("File > Exit")};
    switch (Pick(3)) {
    case 0: return {QStringLiteral("menu"), QStringLiteral("File > Exit")};
    case 1: return {QStringLiteral("bus"), QStringLiteral("now"), QStringLiteral("CloseApp")};
    default: return {QStringLiteral("bus"), QStringLiteral("now"), QStringLiteral("QuitApp")};
    }
}

QStringList CWalker::MetNow() const
{
    QStringList kinds;
    for (QMdiSubWindow* w : m_demo.Windows())
        if (w->widget() && w->isVisible())
            kinds << WindowKind(w);
    kinds.removeDuplicates();
    if (QWidget* dialog = TopDialogNow())
        kinds << QStringLiteral("dialog: ") + Stable(OneLine(dialog->windowTitle()));
    if (QApplication::activePopupWidget())
        kinds << QStringLiteral("an open menu");
    if (m_demo.Gateway().HeldReplies() > 0)
        kinds << QStringLiteral("a held answer");
    if (kinds.isEmpty())
        kinds << QStringLiteral("no window");
    return kinds;
}

void CWalker::SendClientCall(const QString& method, const QVariantList& arguments)
{
    if (method == QLatin1String("SetAppVisible")) {
        m_bShowSent = arguments.value(0).toBool() && m_bAppHidden;
        m_bAppHidden = m_bAppHidden || !arguments.value(0).toBool();
    } else if (method == QLatin1String("SetSlotVisible")) {
        m_bSlotHidden = !arguments.value(1).toBool();
    }
    const QStringList met = MetNow();
    std::fprintf(stderr, "walk: step %d: the client calls %s(%s), meeting %s\n", m_nDone, qPrintable(method),
                 qPrintable(EncodeArguments(arguments).join(QStringLiteral(", "))), qPrintable(met.join(QStringLiteral(", "))));
    for (const QString& kind : met)
        ++m_met[kind + u'\t' + method];
    QString face;
    {
        std::lock_guard guard(m_clientLock);
        face = m_face;
        ++m_calls[method].sent;
    }
    // The main window hidden or shown is the client's doing until the
    // terminal has answered the call.
    const bool visibility = method == QLatin1String("SetAppVisible");
    m_nVisibilityCalls += visibility;
    // A closing call ends windows: their dialogs go with them. What they
    // show is taken now, and looked at again a second after the answer.
    auto ended = std::make_shared<const QList<EndedWindow>>(EndedWindows(method, arguments));
    m_client->Call(face, racer::kSlotFace, method, arguments, [this, method, visibility, ended](const QDBusMessage& reply) {
        if (!ended->isEmpty())
            QMetaObject::invokeMethod(&m_urls, [this, method, ended] {
                QTimer::singleShot(1000, &m_urls, [this, method, ended] { CheckEndedDialogs(method, *ended); });
            }, Qt::QueuedConnection);
        m_nVisibilityCalls -= visibility;
        const bool error = reply.type() != QDBusMessage::ReplyMessage;
        if (error)
            std::fprintf(stderr, "walk: the racing client's %s was answered %s %s\n", qPrintable(method),
                         qPrintable(reply.errorName()), qPrintable(reply.errorMessage()));
        std::lock_guard guard(m_clientLock);
        CallCount& count = m_calls[method];
        ++count.answered;
        count.errors += error;
    });
}

namespace {

// The widget or one of its parents (across windows) is `ancestor`.
bool Within(const QWidget* widget, const QWidget* ancestor)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

// The dialogs shown now that belong to the window.
QList<QPointer<QWidget>> DialogsOf(const QWidget* window)
{
    QList<QPointer<QWidget>> dialogs;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && qobject_cast<QDialog*>(top) && Within(top, window))
            dialogs << top;
    return dialogs;
}

} // namespace

QList<CWalker::EndedWindow> CWalker::EndedWindows(const QString& method, const QVariantList& arguments) const
{
    QList<EndedWindow> ended;
    auto add = [&ended](QWidget* window, const QString& name) {
        ended.append({QPointer<QWidget>(window), name, DialogsOf(window)});
    };
    if (method == QLatin1String("CloseApp") || method == QLatin1String("QuitApp")) {
        if (m_demo.App().MainFrame())
            add(&m_demo.Frame(), QStringLiteral("the main window"));
        return ended;
    }
    const bool deactivate = method == QLatin1String("DeactivateTable");
    if (!deactivate && method != QLatin1String("Disconnect"))
        return ended;
    const int slot = arguments.value(0).toInt();
    for (QMdiSubWindow* w : m_demo.Windows()) {
        auto* child = qobject_cast<CChildFrameBase*>(w);
        if (!child || !w->widget() || child->SlotIndex() != slot)
            continue;
        if (deactivate) {
            const QString table = arguments.value(1).toString();
            const QString params = arguments.value(2).toString();
            if (child->TableName() != table || (table == QLatin1String("ORDERBOOK") && child->SecurityKey() != params))
                continue;
        }
        add(w, WindowKind(w) + QStringLiteral(" \"") + OneLine(w->windowTitle()) + u'"');
    }
    return ended;
}

void CWalker::CheckEndedDialogs(const QString& method, const QList<EndedWindow>& ended)
{
    if (!m_failure.isEmpty())
        return;
    for (const EndedWindow& e : ended) {
        // The window still shown was not ended (a disconnect keeps the
        // slot's windows): its dialogs may stay.
        if (e.window && e.window->isVisible())
            continue;
        QList<QPointer<QWidget>> dialogs = e.dialogs;
        if (e.window)
            dialogs += DialogsOf(e.window);
        std::fprintf(stderr, "walk: the client's %s ended %s, which showed %d dialogs\n", qPrintable(method),
                     qPrintable(e.name), int(dialogs.size()));
        for (const QPointer<QWidget>& dialog : std::as_const(dialogs)) {
            if (!dialog || !dialog->isVisible())
                continue;
            m_failure = QStringLiteral("the dialog \"%1\" of %2 is still shown 1 s after the client's %3 ended the window")
                            .arg(OneLine(dialog->windowTitle()), e.name, method);
            std::fprintf(stderr, "walk: %s\n", qPrintable(m_failure));
            m_bStop = true;
            if (m_stopLoop)
                m_stopLoop();
            return;
        }
    }
}

bool CWalker::DoBus(const QStringList& line)
{
    if (!ClientReady())
        return false;
    const QString when = line.value(1);
    const QString method = line.value(2);
    const QVariantList arguments = DecodeArguments(line.mid(3));
    if (method == QLatin1String("CloseApp") || method == QLatin1String("QuitApp")) {
        m_bEndTaken = true;
        m_endStep = method;
        m_armed.reset();
        NoteOpenTables();
    }
    if (when == QLatin1String("held")) {
        // One call armed at a time: one armed before goes out now.
        if (m_armed)
            SendClientCall(m_armed->method, m_armed->arguments);
        m_armed = Armed{method, arguments, m_nDone + 60};
        return true;
    }
    SendClientCall(method, arguments);
    return true;
}

bool CWalker::ClientReady() const
{
    std::lock_guard guard(m_clientLock);
    return m_client && !m_face.isEmpty();
}

QHash<QString, CWalker::CallCount> CWalker::ClientCalls() const
{
    std::lock_guard guard(m_clientLock);
    return m_calls;
}

QHash<QString, std::pair<int, int>> CWalker::Transactions() const
{
    std::lock_guard guard(m_transactionsLock);
    return m_transactions;
}

namespace {

// The main menus' enabled leaves as their update handlers leave them when
// the menus open, each with its action.
void CollectMenus(QMenuBar* bar, QList<QStringList>* paths, QList<QAction*>* actions)
{
    std::function<void(QMenu*, QStringList)> collect = [&](QMenu* menu, QStringList path) {
        emit menu->aboutToShow();
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible() || !a->isEnabled() || Excluded(a))
                continue;
            QStringList sub = path;
            sub << Stable(Plain(a->text()));
            if (a->menu()) {
                collect(a->menu(), sub);
            } else {
                paths->append(sub);
                if (actions)
                    actions->append(a);
            }
        }
        emit menu->aboutToHide();
    };
    for (QAction* top : bar->actions())
        if (top->menu() && top->isVisible())
            collect(top->menu(), {Plain(top->text())});
}

const QStringList kKeys = {QStringLiteral("Up"),     QStringLiteral("Down"),   QStringLiteral("Left"),
                           QStringLiteral("Right"),  QStringLiteral("PgUp"),   QStringLiteral("PgDown"),
                           QStringLiteral("Home"),   QStringLiteral("End"),    QStringLiteral("Delete"),
                           QStringLiteral("Escape"), QStringLiteral("Return"), QStringLiteral("Space"),
                           QStringLiteral("Tab")};

Qt::Key KeyOf(const QString& name)
{
    static const QHash<QString, Qt::Key> keys = {
        {QStringLiteral("Up"), Qt::Key_Up},         {QStringLiteral("Down"), Qt::Key_Down},
        {QStringLiteral("Left"), Qt::Key_Left},     {QStringLiteral("Right"), Qt::Key_Right},
        {QStringLiteral("PgUp"), Qt::Key_PageUp},   {QStringLiteral("PgDown"), Qt::Key_PageDown},
        {QStringLiteral("Home"), Qt::Key_Home},     {QStringLiteral("End"), Qt::Key_End},
        {QStringLiteral("Delete"), Qt::Key_Delete}, {QStringLiteral("Escape"), Qt::Key_Escape},
        {QStringLiteral("Return"), Qt::Key_Return}, {QStringLiteral("Space"), Qt::Key_Space},
        {QStringLiteral("Tab"), Qt::Key_Tab}};
    return keys.value(name, Qt::Key_unknown);
}

// A drag with the left button through the window, as the pointer moves:
// pressed at one point of the widget, moved in two steps, let go.
void Drag(QWidget* widget, const QPoint& from, const QPoint& to)
{
    QWidget* top = widget->window();
    QPointer<QWindow> window = top->windowHandle();
    if (!window)
        return;
    const QPoint a = widget->mapTo(top, from), b = widget->mapTo(top, to);
    QTest::mouseMove(window, a);
    if (window)
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, a);
    if (window)
        QTest::mouseMove(window, (a + b) / 2);
    if (window)
        QTest::mouseMove(window, b);
    if (window)
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, b);
}

} // namespace

// A property grid row's kind as the coverage table names it.
QString RowKind(PropertyItemType type)
{
    static const char* const names[] = {"custom (collection, dialog)", "text", "long text", "number", "number or auto",
                                        "real number", "choice", "yes/no", "date", "date and time", "file", "folder",
                                        "colour", "font", "pair"};
    const int i = int(type);
    return QStringLiteral("property-grid row: ")
           + (i >= 0 && i < int(std::size(names)) ? QString::fromLatin1(names[i]) : QString::number(i));
}

namespace {

// The title of the menu a right click on a history chart's part opens.
QString HistoryMenuOf(ChartHit hit, int index)
{
    switch (hit) {
    case ChartHit::HitSeries: return index == 0 ? QStringLiteral("Price") : QStringLiteral("Indicator");
    case ChartHit::HitLegend: return QStringLiteral("Legend");
    case ChartHit::HitMarker: return QStringLiteral("0. Marker");
    case ChartHit::HitTimeMarker: return QStringLiteral("1. Time Marker");
    case ChartHit::HitTrendline:
    case ChartHit::HitTrendlineStart:
    case ChartHit::HitTrendlineEnd:
    case ChartHit::HitChannelUpper:
    case ChartHit::HitChannelLower:
    case ChartHit::HitChannelMedian: return QStringLiteral("2. Trendline");
    case ChartHit::HitLeftAxis: return QStringLiteral("LeftAxis");
    case ChartHit::HitRightAxis: return QStringLiteral("RightAxis");
    case ChartHit::HitInfoPanel: return QStringLiteral("Info");
    default: return QStringLiteral("Plot");
    }
}

} // namespace

namespace {

// The lists of a window a trader selects rows in, shown with rows.
QList<QAbstractItemView*> ListsIn(QWidget* root)
{
    QList<QAbstractItemView*> views;
    for (QAbstractItemView* v : root->findChildren<QAbstractItemView*>())
        if (v->isVisible() && v->model() && v->model()->rowCount(v->rootIndex()) > 0 && v->viewport()->width() > 4
            && v->viewport()->height() > 4)
            views << v;
    return views;
}

} // namespace

bool CWalker::HeldClickPoint(QWidget* root, QPoint* at)
{
    QRect shown = root->rect();
    if (QMdiArea* area = m_demo.Frame().MdiArea())
        shown &= QRect(root->mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size());
    const QList<QAbstractItemView*> views = ListsIn(root);
    if (views.isEmpty() || shown.isEmpty())
        return false;
    QAbstractItemView* view = views[Pick(int(views.size()))];
    // Now and then a heading, mostly a row among those in view.
    if (auto* table = qobject_cast<QTableView*>(view); table && table->horizontalHeader()->isVisible() && Chance(0.2)) {
        QHeaderView* head = table->horizontalHeader();
        const int section = head->logicalIndexAt(Pick(std::max(1, head->viewport()->width())));
        if (section >= 0) {
            const int x = head->sectionViewportPosition(section) + head->sectionSize(section) / 2;
            *at = head->viewport()->mapTo(root, QPoint(std::max(1, x), head->height() / 2));
            return shown.contains(*at);
        }
    }
    const int rows = view->model()->rowCount(view->rootIndex());
    const QModelIndex top = view->indexAt(QPoint(2, 2));
    const int first = top.isValid() ? top.row() : 0;
    const int row = std::min(rows - 1, first + Pick(std::max(1, std::min(rows - first, 15))));
    const int cols = std::max(1, view->model()->columnCount(view->rootIndex()));
    const QRect r = view->visualRect(view->model()->index(row, Pick(std::min(cols, 6)), view->rootIndex()));
    if (!r.isValid() || !view->viewport()->rect().intersects(r))
        return false;
    *at = view->viewport()->mapTo(root, r.intersected(view->viewport()->rect()).center());
    return shown.contains(*at);
}

QPoint CWalker::ChoosePoint(QWidget* root)
{
    // Inside the part of the window the frame shows: a window reaching past
    // the frame's edge takes no click out there.
    QRect shown = root->rect();
    if (QMdiArea* area = m_demo.Frame().MdiArea())
        shown &= QRect(root->mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size());
    if (shown.isEmpty())
        shown = root->rect();
    QPoint at(shown.x() + Pick(std::max(1, shown.width())), shown.y() + Pick(std::max(1, shown.height())));
    // An edit field of the window's tool bar holding text, while its menu
    // (Select All, Copy...) holds items no walk ran.
    if (auto* owner = qobject_cast<QMdiSubWindow*>(root->parentWidget());
        owner && ToDoAmong(WindowKind(owner), {QStringLiteral("qt_edit_menu > ")}) > 0 && Chance(m_options.sweep ? 0.3 : 0.05)) {
        QList<QLineEdit*> edits;
        for (QLineEdit* edit : root->findChildren<QLineEdit*>())
            if (Shown(edit) && !edit->text().isEmpty())
                edits << edit;
        if (!edits.isEmpty()) {
            QLineEdit* edit = edits[Pick(int(edits.size()))];
            const QPoint p = edit->mapTo(root, edit->rect().center());
            if (shown.contains(p))
                return p;
        }
    }
    // A scroll bar of the window's own (a chart's time bar) or of its list,
    // while the bar menus of this kind of window hold items no walk ran.
    if (auto* owner = qobject_cast<QMdiSubWindow*>(root->parentWidget()); owner && m_options.sweep) {
        const QString kind = WindowKind(owner);
        const int vertical = ToDoIn(kind, VerticalBar), horizontal = ToDoIn(kind, HorizontalBar);
        QList<QScrollBar*> bars;
        for (QScrollBar* bar : root->findChildren<QScrollBar*>())
            if (Shown(bar) && bar->width() > 4 && bar->height() > 4
                && (bar->orientation() == Qt::Vertical ? vertical : horizontal) > 0)
                bars << bar;
        if (!bars.isEmpty() && Chance(0.5)) {
            QScrollBar* bar = bars[Pick(int(bars.size()))];
            const QPoint p = bar->mapTo(root, QPoint(Pick(bar->width()), Pick(bar->height())));
            if (shown.contains(p))
                return p;
        }
    }
    // Table windows: a row or a heading, where their menus are.
    QList<QAbstractItemView*> views;
    for (QAbstractItemView* v : root->findChildren<QAbstractItemView*>())
        if (v->isVisible() && v->model() && v->viewport()->width() > 4)
            views << v;
    if (!views.isEmpty() && Chance(m_options.sweep ? 0.9 : 0.7)) {
        QAbstractItemView* view = views[Pick(int(views.size()))];
        auto* sub = qobject_cast<QMdiSubWindow*>(root->parentWidget());
        const QString windowKind = sub ? WindowKind(sub) : QString();
        // Each region of the window has a menu of its own: a region is the
        // likelier the more of its items no walk has run for this kind of
        // window (Top, Page up... on a scroll bar, sorting on a heading, the
        // chart pane's under the rows of a securities window).
        QScrollBar* vbar = view->verticalScrollBar();
        QScrollBar* hbar = view->horizontalScrollBar();
        auto barShown = [](QScrollBar* bar) { return bar && bar->isVisible() && bar->width() > 4 && bar->height() > 4; };
        auto* table = qobject_cast<QTableView*>(view);
        QWidget* pane = nullptr;
        for (CChartView2* chart : root->findChildren<CChartView2*>())
            if (chart->isVisible() && chart->width() > 40 && chart->height() > 40)
                pane = chart;
        const int perItem = m_options.sweep ? 40 : 12;
        std::vector<int> weights(RegionCount, 0);
        weights[Rows] = 40 + perItem * ToDoIn(windowKind, Rows);
        if (table && table->horizontalHeader()->isVisible())
            weights[Headings] = 20 + perItem * ToDoIn(windowKind, Headings);
        if (barShown(vbar))
            weights[VerticalBar] = 6 + perItem * ToDoIn(windowKind, VerticalBar);
        if (barShown(hbar))
            weights[HorizontalBar] = 6 + perItem * ToDoIn(windowKind, HorizontalBar);
        if (pane)
            weights[Pane] = 10 + perItem * ToDoIn(windowKind, Pane);
        // A window not maximized shows its title bar over the widget: its
        // right click opens the window's own menu.
        if (sub && !sub->isMaximized() && !sub->isMinimized())
            weights[TitleBar] = 2 + perItem * ToDoIn(windowKind, TitleBar);
        const int region = PickWeighted(weights);
        if (region == TitleBar) {
            // Past the window's icon, short of its buttons.
            const int titleHeight = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
            const QPoint inTitle(sub->width() / 4 + Pick(std::max(1, sub->width() / 3)), std::max(2, titleHeight / 2));
            const QPoint p = root->mapFrom(sub, inTitle);
            if (QMdiArea* area = m_demo.Frame().MdiArea();
                area && area->viewport()->rect().contains(sub->mapTo(area->viewport(), inTitle)))
                return p;
        }
        if (region == VerticalBar || region == HorizontalBar) {
            QScrollBar* bar = region == VerticalBar ? vbar : hbar;
            const QPoint p = bar->mapTo(root, QPoint(Pick(std::max(1, bar->width())), Pick(std::max(1, bar->height()))));
            if (shown.contains(p))
                return p;
        }
        if (region == Headings) {
            QHeaderView* head = table->horizontalHeader();
            const int section = head->logicalIndexAt(Pick(std::max(1, head->viewport()->width())));
            if (section >= 0) {
                const int x = head->sectionViewportPosition(section) + head->sectionSize(section) / 2;
                const QPoint p = head->viewport()->mapTo(root, QPoint(std::max(1, x), head->height() / 2));
                if (shown.contains(p))
                    return p;
            }
        }
        if (region == Pane) {
            const QPoint p = pane->mapTo(root, QPoint(Pick(pane->width()), Pick(pane->height())));
            if (shown.contains(p))
                at = p;
        }
        const int rows = view->model()->rowCount(view->rootIndex());
        if (region != Pane && rows > 0) {
            const QModelIndex top = view->indexAt(QPoint(2, 2));
            const int first = top.isValid() ? top.row() : 0;
            const int row = std::min(rows - 1, first + Pick(std::min(rows - first, 15)));
            const int cols = std::max(1, view->model()->columnCount(view->rootIndex()));
            const QRect r = view->visualRect(view->model()->index(row, Pick(std::min(cols, 6)), view->rootIndex()));
            if (r.isValid() && view->viewport()->rect().intersects(r)) {
                const QPoint p = view->viewport()->mapTo(root, r.intersected(view->viewport()->rect()).center());
                if (shown.contains(p))
                    return p;
            }
        }
    }
    // A chart: often a bar of one of its graphs, so that the graph's and its
    // indicators' menus open as well as the pane's.
    QPoint local;
    QWidget* under = DeepestAt(root, at, &local);
    auto* sub = qobject_cast<QMdiSubWindow*>(root->parentWidget());
    const QString windowKind = sub ? WindowKind(sub) : QString();
    if (auto* view = Ancestor<CChartView2>(under); view && Chance(0.6)) {
        CChart& chart = view->Chart();
        if (CChartPage* page = chart.GetCurrentPage(); page && !page->m_graphs.empty()) {
            // An indicator now and then, mostly while its menu holds items
            // no walk ran: its own menu opens on its pane or on its line.
            const bool indicatorWanted = ToDoAmong(windowKind, {QStringLiteral("menuIndicator > ")}) > 0;
            std::vector<const CGraphIndicator*> indicators;
            for (const auto& g : page->m_graphs)
                for (const auto& ind : g->m_indicators)
                    if (!ind->m_rcLayout.IsEmpty())
                        indicators.push_back(ind.get());
            if (!indicators.empty() && Chance(indicatorWanted ? 0.9 : 0.4)) {
                const CGraphIndicator& indicator = *indicators[size_t(Pick(int(indicators.size())))];
                QPoint on = indicator.m_rcLayout.Pixels().center();
                const bool ownPane = indicator.m_params.Placement == 0 || indicator.m_params.Placement == 2;
                const CPaneScale* scale = page->m_layout.ScaleOf(&indicator);
                if (!ownPane && scale && scale->valid && indicator.m_pParent) {
                    // Over the graph: a point on the indicator's line.
                    std::vector<QPoint> onLine;
                    const auto& bars = indicator.m_pParent->m_bars;
                    const auto& output = indicator.m_output[0];
                    for (size_t i = bars.size() > 60 ? bars.size() - 60 : 0; i < bars.size() && i < output.size(); ++i)
                        if (output[i] != kIndicatorEmpty)
                            onLine.emplace_back(page->m_layout.BarX(bars[i].m_nPageBar), scale->ValueToY(output[i]));
                    if (!onLine.empty())
                        on = onLine[size_t(Pick(int(onLine.size())))];
                }
                const QPoint inRoot = chart.mapTo(root, on);
                if (shown.contains(inRoot))
                    return inRoot;
            }
            const CGraph& graph = *page->m_graphs[size_t(Pick(int(page->m_graphs.size())))];
            if (const CPaneScale* scale = page->m_layout.ScaleOf(&graph); scale && !graph.m_bars.empty()) {
                const int recent = std::min<int>(60, int(graph.m_bars.size()));
                const CBar& bar = graph.m_bars[graph.m_bars.size() - 1 - size_t(Pick(recent))];
                const QPoint onBar(page->m_layout.BarX(bar.m_nPageBar), scale->ValueToY((bar.m_dHigh + bar.m_dLow) / 2));
                const QPoint inRoot = chart.mapTo(root, onBar);
                if (shown.contains(inRoot))
                    at = inRoot;
            }
        }
    }
    // A history chart: often a point over something of the plot's own (a
    // series, an indicator, a marker, a trend line, the legend), whose menus
    // a point at random seldom finds.
    if (auto* view = Ancestor<CChartView>(under); view && Chance(0.5)) {
        CPlot& plot = view->m_plot;
        std::vector<QPoint> onSomething;
        std::vector<int> weights;
        // What each thing's menu holds that no walk ran makes it the likelier.
        QHash<QString, int> wantOf;
        for (int tries = 0; tries < 300 && plot.width() > 2 && plot.height() > 2; ++tries) {
            const QPoint p(1 + Pick(plot.width() - 2), 1 + Pick(plot.height() - 2));
            int pane = -1, index = -1;
            int32_t time = 0;
            double value = 0;
            const ChartHit hit = view->HitTest(p, pane, index, time, value);
            if (hit == ChartHit::HitNone || hit == ChartHit::HitPane || hit == ChartHit::HitPaneButtons)
                continue;
            const QString menu = HistoryMenuOf(hit, index);
            auto want = wantOf.constFind(menu);
            if (want == wantOf.constEnd())
                want = wantOf.insert(menu, 1 + (m_options.sweep ? 40 : 12) * ToDoAmong(windowKind, {menu + QStringLiteral(" > ")}));
            onSomething.push_back(p);
            weights.push_back(*want);
        }
        if (!onSomething.empty()) {
            const QPoint inRoot = plot.mapTo(root, onSomething[size_t(PickWeighted(weights))]);
            if (shown.contains(inRoot))
                at = inRoot;
        }
    }
    return at;
}

QToolBar* CWalker::FindToolbar(const QString& window, const QString& toolbar) const
{
    for (QToolBar* bar : m_demo.Frame().findChildren<QToolBar*>()) {
        if (bar->objectName() != toolbar || !bar->isVisible())
            continue;
        QMdiSubWindow* owner = Ancestor<QMdiSubWindow>(bar);
        if ((owner ? WindowKey(owner) : QStringLiteral("frame")) == window)
            return bar;
    }
    return nullptr;
}

QStringList CWalker::ChooseTop()
{
    CVormlinkApp& app = m_demo.App();
    CMainFrame& frame = m_demo.Frame();
    // The client hid the terminal: it shows it again before the trader's
    // next step, as a client that hides it for a moment does.
    if (m_bAppHidden)
        return m_bShowSent ? QStringList{}
                           : QStringList{QStringLiteral("bus"), QStringLiteral("now"), QStringLiteral("SetAppVisible"),
                                         QStringLiteral("b:1")};
    // The trader keeps the terminal logged in: a lock is lifted soon, a
    // slot that went down is connected again, on slot 00, the demo's.
    m_nLockedFor = app.IsLocked() ? m_nLockedFor + 1 : 0;
    m_nDisconnectedFor = SlotReady() ? 0 : m_nDisconnectedFor + 1;
    QList<QStringList> menuPaths;
    QList<QAction*> menuActions;
    CollectMenus(frame.menuBar(), &menuPaths, &menuActions);
    for (qsizetype i = 0; i < menuPaths.size(); ++i)
        Offer(QStringLiteral("main-menu item"), CoverName(menuPaths[i].join(QStringLiteral(" > ")), menuActions[i]));
    auto menuOffered = [&menuPaths](const QString& path) {
        for (const QStringList& p : menuPaths)
            if (p.join(QStringLiteral(" > ")) == path)
                return true;
        return false;
    };
    if (m_nLockedFor > 1 + Pick(3)) {
        // File > Lock again asks for the lock's password; one the walk does
        // not know leaves it to the lock's owner.
        if (!LockPassword().isNull() && menuOffered(QStringLiteral("File > Lock")))
            return {QStringLiteral("menu"), QStringLiteral("File > Lock")};
        return {QStringLiteral("unlock")};
    }
    // Another slot chosen in the selector a while ago: back to the demo's.
    m_nOtherSlotFor = app.CurrentSlot() != 0 ? m_nOtherSlotFor + 1 : 0;
    if (!app.IsLocked() && (m_nDisconnectedFor > 0 || m_nOtherSlotFor > 4)) {
        if (app.CurrentSlot() != 0) {
            for (QToolBar* bar : frame.findChildren<QToolBar*>())
                for (QComboBox* combo : bar->findChildren<QComboBox*>())
                    if (combo->objectName() == QLatin1String("ctl34062") && Shown(combo) && combo->count() > 0)
                        return {QStringLiteral("combo"), QStringLiteral("frame"), bar->objectName(),
                                combo->objectName(), QStringLiteral("0")};
        }
        if (menuOffered(QStringLiteral("File > Connect...")))
            return {QStringLiteral("menu"), QStringLiteral("File > Connect...")};
        // Stuck half-way: the line is closed and opened again.
        if (m_nDisconnectedFor > 25) {
            m_nDisconnectedFor = 0;
            return {QStringLiteral("reconnect")};
        }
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

    // The toolbars' buttons and combo boxes, each named by its window.
    frame.UpdateCommandUI();
    QList<QStringList> buttons, combos;
    std::vector<int> buttonWants, comboWants;
    for (QToolBar* bar : frame.findChildren<QToolBar*>()) {
        if (!bar->isVisible() || !bar->isVisibleTo(bar->window()))
            continue;
        QMdiSubWindow* owner = Ancestor<QMdiSubWindow>(bar);
        if (owner && !owner->isVisible())
            continue;
        const QString window = owner ? WindowKey(owner) : QStringLiteral("frame");
        const QString kind = owner ? WindowKind(owner) : QStringLiteral("main window");
        for (QAction* a : bar->actions()) {
            if (a->isSeparator() || !a->isVisible() || !a->isEnabled() || Excluded(a) || Plain(a->text()).isEmpty()
                || !qobject_cast<QToolButton*>(bar->widgetForAction(a)))
                continue;
            // A button the bar has no room for shows in no place a trader clicks.
            if (!bar->widgetForAction(a)->isVisible())
                continue;
            buttons << QStringList{QStringLiteral("tool"), window, bar->objectName(), Plain(a->text())};
            Offer(QStringLiteral("toolbar button"), kind + QStringLiteral(": ") + Plain(a->text()));
            buttonWants.push_back(Want(QStringLiteral("toolbar button"), kind + QStringLiteral(": ") + Plain(a->text())));
        }
        for (QComboBox* combo : bar->findChildren<QComboBox*>()) {
            if (!Shown(combo) || combo->count() == 0 || combo->objectName().isEmpty())
                continue;
            // Another value than the one shown, when there is one.
            int index = Pick(combo->count());
            if (combo->count() > 1 && combo->itemText(index) == combo->currentText())
                index = (index + 1 + Pick(combo->count() - 1)) % combo->count();
            combos << QStringList{QStringLiteral("combo"), window, bar->objectName(), combo->objectName(),
                                  QString::number(index)};
            Offer(QStringLiteral("toolbar combo"), kind + QStringLiteral(": ") + combo->objectName());
            comboWants.push_back(Want(QStringLiteral("toolbar combo"), kind + QStringLiteral(": ") + combo->objectName()));
        }
    }

    // Each kind of step by its weight; a kind with nothing to act on now
    // gives its turn to another, never to a greyed command.
    enum Kind { Menu, Tool, Combo, Tools, Interject, Win, Ctx, Click, Key, Drag, Shortcut, Race, Hold, Trade, Wheel,
                HeldClick, KindCount };
    const bool race = m_options.race && ClientReady();
    int weights[KindCount] = {26, 9, 3, 4, 2, 8, 28, 8, 6, 4, 2, race ? 5 : 0, race ? 2 : 0, 20, 4, 3};
    m_bTradeMenu = false;
    if (!m_tradeFollow.isEmpty())
        if (QStringList line = ChooseTradeFollow(buttons, buttonWants); !line.isEmpty())
            return line;
    // Without a window a trader opens one; with many open, closes some: a
    // frame of dozens of windows, each redrawn at every tick, slows every
    // step of a long walk down.
    if (windows.isEmpty())
        weights[Menu] = 60;
    const bool crowded = windows.size() > kCrowded;
    if (crowded)
        weights[Win] += 24;
    // A tool window's list whose row opens a wanted window is turned to.
    QWidget* wantedTool = nullptr;
    for (QWidget* t : tools)
        for (QAbstractItemView* view : t->findChildren<QAbstractItemView*>())
            if (view->isVisible() && RowOpeningWanted(view) >= 0)
                wantedTool = t;
    if (wantedTool)
        weights[Tools] = m_options.sweep ? 40 : 12;
    // Right clicks the more often while an open window's menus hold items
    // no walk has run.
    for (QMdiSubWindow* w : windows)
        if (m_contextToDo.value(WindowKind(w)) > 0) {
            weights[Ctx] = m_options.sweep ? 60 : 36;
            break;
        }
    for (int tries = 0; tries < KindCount; ++tries) {
        int sum = 0;
        for (int w : weights)
            sum += w;
        if (sum <= 0)
            break;
        int roll = Pick(sum);
        int kind = 0;
        while (roll >= weights[kind])
            roll -= weights[kind++];
        weights[kind] = 0;
        switch (kind) {
        case Menu:
            if (!menuPaths.isEmpty()) {
                // A window kind whose menus hold items not yet run is
                // opened to run them, when none of its kind is open.
                QSet<QString> openKinds;
                for (QMdiSubWindow* w : windows)
                    openKinds.insert(WindowKind(w));
                // A tool window whose rows open such a kind is shown for
                // them, when none of those is up.
                QSet<QString> toolPaths;
                bool rowsWanted = false;
                for (auto it = m_opens.cbegin(); it != m_opens.cend(); ++it)
                    if (it.key().startsWith(QLatin1String("dialog row: ")) && !openKinds.contains(*it)
                        && m_contextToDo.value(*it) > 0)
                        rowsWanted = true;
                for (QWidget* t : tools)
                    for (QAbstractItemView* view : t->findChildren<QAbstractItemView*>())
                        if (view->isVisible() && m_opens.contains(RowListKey(t)))
                            rowsWanted = false;
                if (rowsWanted)
                    for (auto it = m_opens.cbegin(); it != m_opens.cend(); ++it)
                        if (it.key().startsWith(kRowList))
                            toolPaths.insert(m_opens.value(QStringLiteral("tool: ") + it.key().mid(kRowList.size())));
                std::vector<int> wants;
                for (qsizetype i = 0; i < menuPaths.size(); ++i) {
                    const QString path = menuPaths[i].join(QStringLiteral(" > "));
                    int want = Want(QStringLiteral("main-menu item"), CoverName(path, menuActions[i]));
                    const QString opens = m_opens.value(path);
                    if ((!opens.isEmpty() && !openKinds.contains(opens) && m_contextToDo.value(opens) > 0)
                        || toolPaths.contains(path))
                        want = std::max(want, m_options.sweep ? 40 : 8);
                    wants.push_back(want);
                }
                return QStringList{QStringLiteral("menu")}
                       << menuPaths[PickWeighted(wants)].join(QStringLiteral(" > "));
            }
            break;
        case Tool:
            if (!buttons.isEmpty())
                return buttons[PickWeighted(buttonWants)];
            break;
        case Combo:
            if (!combos.isEmpty())
                return combos[PickWeighted(comboWants)];
            break;
        case Tools:
            if (!tools.isEmpty()) {
                QWidget* tool = wantedTool ? wantedTool : tools[Pick(int(tools.size()))];
                if (QStringList line = ChooseDialog(tool, false); !line.isEmpty())
                    return line;
            }
            break;
        case Interject:
            return ChooseInterjection();
        case Race:
            // Mostly armed to go out while the gateway holds an answer the
            // trader's command waits for.
            if (QStringList line = ChooseClientCall(Chance(0.6) ? QStringLiteral("held") : QStringLiteral("now"));
                !line.isEmpty())
                return line;
            break;
        case Hold:
            return ChooseHold();
        case Trade:
            if (QStringList line = ChooseTrade(windows, buttons, buttonWants); !line.isEmpty())
                return line;
            break;
        case Shortcut: {
            QList<QAction*> keyed;
            for (QAction* a : menuActions)
                if (!a->shortcut().isEmpty())
                    keyed << a;
            if (!keyed.isEmpty())
                return {QStringLiteral("shortcut"), keyed[Pick(int(keyed.size()))]->shortcut().toString()};
            break;
        }
        default: {
            if (windows.isEmpty())
                break;
            // A right click goes rather to a window whose menus hold
            // items not yet run.
            QMdiSubWindow* window = windows[Pick(int(windows.size()))];
            // Ctrl or Shift is held on a click into a list, where it adds
            // rows to the selection or selects a range.
            if (kind == HeldClick) {
                QList<QMdiSubWindow*> listed;
                for (QMdiSubWindow* w : windows)
                    if (w->widget() && w->widget()->isVisible() && !ListsIn(w->widget()).isEmpty())
                        listed << w;
                if (listed.isEmpty())
                    break;
                window = listed[Pick(int(listed.size()))];
            }
            if (kind == Ctx) {
                std::vector<int> wants;
                for (QMdiSubWindow* w : windows)
                    wants.push_back(WantContext(WindowKind(w)));
                window = windows[PickWeighted(wants)];
                // The window just made shorter for its scroll bar's menu,
                // or whose menu's last item made what another item needs.
                if (QMdiSubWindow* shrunk = FindWindow(m_nextContext); shrunk && windows.contains(shrunk))
                    window = shrunk;
                m_nextContext.clear();
            }
            const QString key = WindowKey(window);
            // A list too short for its window has no scroll bar, and the
            // bar's menu is never offered: the window is made shorter.
            if (kind == Ctx && m_options.sweep && window->height() > window->minimumSizeHint().height() + 40
                && ToDoIn(WindowKind(window), VerticalBar) > 0 && Chance(0.5)) {
                bool barShown = false;
                for (QAbstractItemView* v : window->widget()->findChildren<QAbstractItemView*>())
                    barShown = barShown || (v->isVisible() && v->verticalScrollBar()->isVisible());
                if (!barShown)
                    return {QStringLiteral("win"), QStringLiteral("shrink"), key};
            }
            if (kind == Win) {
                static const char* const ops[] = {"close", "closekey", "activate", "activate", "max", "min", "restore",
                                                  "move"};
                if (crowded && Chance(0.75))
                    return {QStringLiteral("win"), Chance(0.5) ? QStringLiteral("close") : QStringLiteral("closekey"), key};
                return {QStringLiteral("win"), QString::fromLatin1(ops[Pick(int(std::size(ops)))]), key};
            }
            // A minimized window shows its title bar only: a trader restores it
            // before clicking into it.
            if (!window->widget()->isVisible())
                return {QStringLiteral("win"), QStringLiteral("restore"), key};
            QWidget* root = window->widget();
            if (kind == HeldClick) {
                QPoint at;
                if (!HeldClickPoint(root, &at))
                    break;
                HeldStep step;
                step.window = key;
                step.at = at;
                step.modifiers = Chance(0.5) ? Qt::ControlModifier : Qt::ShiftModifier;
                return HeldLine(step);
            }
            const QPoint at = ChoosePoint(root);
            const QString x = QString::number(at.x()), y = QString::number(at.y());
            if (kind == Ctx)
                return {QStringLiteral("ctx"), key, x, y};
            if (kind == Click)
                return {Chance(0.5) ? QStringLiteral("dclick") : QStringLiteral("click"), key, x, y};
            if (kind == Key)
                return {QStringLiteral("key"), key, kKeys[Pick(int(kKeys.size()))]};
            if (kind == Wheel) {
                // One to three notches either way; Ctrl zooms a chart, Shift
                // turns a view's wheel sideways or by pages.
                HeldStep step;
                step.wheel = true;
                step.window = key;
                step.at = at;
                step.notches = (1 + Pick(3)) * (Chance(0.5) ? 1 : -1);
                const int held = Pick(5);
                step.modifiers = held == 0 ? Qt::ControlModifier : held == 1 ? Qt::ShiftModifier : Qt::NoModifier;
                return HeldLine(step);
            }
            if (kind == Drag) {
                const QPoint to = at + QPoint(Pick(161) - 80, Pick(81) - 40);
                return {QStringLiteral("drag"), key, x, y, QString::number(to.x()), QString::number(to.y())};
            }
            break;
        }
        }
    }
    return {};
}

namespace {

// A row of a table window's list, where a trader clicks it: inside the
// part of the window the frame shows. False when the list has no row.
// The order a row of an order list shows, when it is one still working:
// an active order, or a stop order not yet triggered, withdrawn or run.
const CLOrder* ActiveOrderAt(CMteView* view, int row)
{
    if (!view || !view->Model() || row < 0 || row >= view->Model()->rowCount())
        return nullptr;
    const auto* order = dynamic_cast<const CLOrder*>(view->Model()->RowAt(row));
    if (!order)
        return nullptr;
    if (view->TableName() == QLatin1String("STOPORDERS"))
        return IsActiveStopOrder(*order) ? order : nullptr;
    return order->STATUS == QLatin1String("O") ? order : nullptr;
}

// A row of a table window's list, where a trader clicks it: inside the
// part of the window the frame shows; with `working`, a row of an order
// still working, which the trading commands act on. False when there is
// no such row.
bool RowPoint(QMdiSubWindow* window, int pick, QPoint* at, bool working = false)
{
    QWidget* root = window->widget();
    QTableView* list = nullptr;
    for (QTableView* v : root->findChildren<QTableView*>())
        if (v->isVisible() && v->model() && (!list || v->height() > list->height()))
            list = v;
    if (!list || list->model()->rowCount(list->rootIndex()) == 0)
        return false;
    const QModelIndex top = list->indexAt(QPoint(2, 2));
    const QModelIndex bottom = list->indexAt(QPoint(2, list->viewport()->height() - 2));
    const int first = top.isValid() ? top.row() : 0;
    const int last = bottom.isValid() ? bottom.row() : list->model()->rowCount(list->rootIndex()) - 1;
    int row = first + pick % std::max(1, last - first + 1);
    if (working) {
        CMteView* view = Ancestor<CMteView>(list);
        if (!view)
            view = root->findChild<CMteView*>();
        std::vector<int> rows;
        for (int r = first; r <= last; ++r)
            if (ActiveOrderAt(view, r))
                rows.push_back(r);
        if (rows.empty())
            return false;
        row = rows[size_t(pick) % rows.size()];
    }
    const QRect cell = list->visualRect(list->model()->index(row, 0, list->rootIndex()));
    if (!cell.isValid())
        return false;
    const QPoint p = list->viewport()->mapTo(root, QPoint(std::min(cell.center().x(), list->viewport()->width() / 3) + 2, cell.center().y()));
    if (QMdiArea* area = qobject_cast<QMdiArea*>(window->mdiArea());
        area && !area->viewport()->rect().contains(root->mapTo(area->viewport(), p)))
        return false;
    *at = p;
    return true;
}

} // namespace

QStringList CWalker::ChooseTrade(const QList<QMdiSubWindow*>& windows, const QList<QStringList>& buttons,
                                 const std::vector<int>& buttonWants)
{
    if (!SlotReady() || m_demo.App().CurrentSlot() != 0 || m_demo.App().IsLocked())
        return {};
    QHash<QString, QMdiSubWindow*> byTable;
    for (QMdiSubWindow* w : windows) {
        auto* child = qobject_cast<CChildFrameBase*>(w);
        if (child && child->SlotIndex() == 0 && !child->TableName().isEmpty() && w->widget() && w->widget()->isVisible())
            byTable.insert(child->TableName(), w);
    }
    // While an automation client races: the exchange slow on what a
    // trading window's commands wait for, and a call armed to meet the wait.
    if (m_options.race && ClientReady() && Chance(0.45)) {
        QStringList waits;
        for (auto it = byTable.cbegin(); it != byTable.cend(); ++it)
            for (const QString& name : kWaitsOf.value(it.key()))
                if (!m_holds.contains(name) && !waits.contains(name))
                    waits << name;
        waits.sort();
        if (!waits.isEmpty() && m_holds.size() < 4 && (m_holds.isEmpty() || Chance(0.5)))
            return {QStringLiteral("gw"), QStringLiteral("hold"), waits[Pick(int(waits.size()))],
                    QString::number(800 + 400 * Pick(6))};
        if (!m_holds.isEmpty() && !m_armed)
            if (QStringList call = ChooseClientCall(QStringLiteral("held")); !call.isEmpty())
                return call;
    }
    enum { Open, Context, Button, Select, Book, Count };
    std::vector<int> weights(Count, 0);
    QStringList missing;
    for (const auto& [table, path] : kTradingTables)
        if (!byTable.contains(QLatin1String(table)))
            missing << QString::fromLatin1(path);
    weights[Open] = missing.isEmpty() ? 0 : 3 * int(missing.size());
    // The order lists that show orders still working: their rows are what
    // the trading commands act on.
    QStringList working;
    for (const char* t : {"ORDERS", "STOPORDERS"}) {
        QPoint unused;
        QMdiSubWindow* w = byTable.value(QLatin1String(t));
        if (w && RowPoint(w, 0, &unused, true))
            working << QString::fromLatin1(t);
        else if (CMteView* view = w ? w->widget()->findChild<CMteView*>() : nullptr; view && view->Model()) {
            int rows = 0;
            for (int r = 0; r < view->Model()->rowCount(); ++r)
                rows += ActiveOrderAt(view, r) != nullptr;
            if (rows > 0)
                std::fprintf(stderr, "walk: step %d: %d working orders in %s, none in sight\n", m_nDone, rows,
                             qPrintable(WindowKey(w)));
        }
    }
    weights[Context] = byTable.isEmpty() ? 0 : (working.isEmpty() ? 12 : 24);
    // An order typed now rests in the book, so that the list has one to change.
    m_bRestNext = byTable.contains(QStringLiteral("ORDERS")) && !working.contains(QStringLiteral("ORDERS"));
    QList<int> tradingButtons;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        auto* child = qobject_cast<CChildFrameBase*>(FindWindow(buttons[i].value(1)));
        if (child && kTradingButtons.contains(child->TableName() + QStringLiteral(": ") + buttons[i].value(3)))
            tradingButtons << int(i);
    }
    // An order list with nothing working in it: the trader places an
    // order from its tool bar, to have one to change or withdraw.
    const bool idleList = (byTable.contains(QStringLiteral("ORDERS")) && !working.contains(QStringLiteral("ORDERS")))
                          || (byTable.contains(QStringLiteral("STOPORDERS")) && !working.contains(QStringLiteral("STOPORDERS")));
    weights[Button] = tradingButtons.isEmpty() ? 0 : (idleList ? 14 : 8);
    // A working order picked, its command given next (the tool bar's
    // Change or Remove, or the Delete key).
    weights[Select] = working.isEmpty() ? 0 : 16;
    // An order book opened from a security: its Best Buy and Best Sell
    // are reached from nowhere else.
    weights[Book] = byTable.contains(QStringLiteral("SECURITIES")) && !byTable.contains(QStringLiteral("ORDERBOOK")) ? 9 : 0;
    for (int tries = 0; tries < Count; ++tries) {
        const int kind = PickWeighted(weights);
        if (weights[kind] == 0)
            return {};
        weights[kind] = 0;
        switch (kind) {
        case Open:
            return {QStringLiteral("menu"), missing[Pick(int(missing.size()))]};
        case Button: {
            std::vector<int> wants;
            for (int i : tradingButtons)
                wants.push_back(std::max(4, buttonWants[size_t(i)]));
            return buttons[tradingButtons[PickWeighted(wants)]];
        }
        case Context:
        case Select:
        case Book: {
            QStringList tables;
            if (kind == Book)
                tables << QStringLiteral("SECURITIES");
            else if (kind == Select)
                tables = working;
            else {
                for (const char* t : {"ORDERS", "STOPORDERS", "SECURITIES", "FIRMS", "NEGDEALS", "ORDERBOOK"})
                    if (byTable.contains(QLatin1String(t)))
                        tables << QString::fromLatin1(t);
                // The order lists with working orders the more often:
                // their rows' commands.
                for (int twice = 0; twice < 2; ++twice)
                    tables << working;
                // And the firms, whose rows' address orders are rarely reached otherwise.
                if (byTable.contains(QStringLiteral("FIRMS")))
                    tables << QStringLiteral("FIRMS");
            }
            tables.sort();
            if (tables.isEmpty())
                break;
            const QString table = tables[Pick(int(tables.size()))];
            QMdiSubWindow* window = byTable.value(table);
            const QString key = WindowKey(window);
            QPoint at;
            if (!RowPoint(window, Pick(1000), &at, working.contains(table))) {
                std::fprintf(stderr, "walk: step %d: no row to click in %s\n", m_nDone, qPrintable(key));
                break;
            }
            const QString x = QString::number(at.x()), y = QString::number(at.y());
            if (kind == Context) {
                m_bTradeMenu = true;
                return {QStringLiteral("ctx"), key, x, y};
            }
            if (kind == Select)
                m_tradeFollow = key;
            return {kind == Book ? QStringLiteral("dclick") : QStringLiteral("click"), key, x, y};
        }
        default:
            break;
        }
    }
    return {};
}

QStringList CWalker::ChooseTradeFollow(const QList<QStringList>& buttons, const std::vector<int>& buttonWants)
{
    // The step after a working order was picked: its command, by the
    // tool bar of its list or (a stop order) the Delete key.
    const QString key = std::exchange(m_tradeFollow, QString());
    auto* window = qobject_cast<CChildFrameBase*>(FindWindow(key));
    if (!window || !window->widget() || !window->widget()->isVisible())
        return {};
    CMteView* view = window->widget()->findChild<CMteView*>();
    if (!view || !view->List() || !view->List()->selectionModel())
        return {};
    bool picked = false;
    for (const QModelIndex& index : view->List()->selectionModel()->selectedRows())
        picked = picked || ActiveOrderAt(view, index.row());
    if (!picked)
        return {};
    QList<QStringList> lines;
    std::vector<int> wants;
    for (qsizetype i = 0; i < buttons.size(); ++i)
        if (buttons[i].value(1) == key
            && kTradingButtons.contains(window->TableName() + QStringLiteral(": ") + buttons[i].value(3))) {
            lines << buttons[i];
            wants.push_back(std::max(4, buttonWants[size_t(i)]));
        }
    if (window->TableName() == QLatin1String("STOPORDERS")) {
        lines << QStringList{QStringLiteral("key"), key, QStringLiteral("Delete")};
        wants.push_back(std::max(4, Want(QStringLiteral("key"), QStringLiteral("STOPORDERS Delete"))));
    }
    if (lines.isEmpty())
        return {};
    return lines[PickWeighted(wants)];
}

QStringList CWalker::ChooseTradeBox(QWidget* dialog)
{
    // The questions and lists a trading command asks: answered as a trader
    // who meant the command answers them, mostly.
    const QString title = dialog->windowTitle();
    const QString key = DialogKey(dialog);
    auto press = [&](QWidget* button) -> QStringList {
        if (!button || !Shown(button) || !button->isEnabled())
            return {};
        return {QStringLiteral("dlg"), key, QStringLiteral("press"), ControlKey(dialog, button)};
    };
    if (title == QLatin1String("Stop-Order Removing") || title == QLatin1String("Stop-Order Activation")) {
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (Plain(b->text()) == (Chance(0.9) ? QLatin1String("Yes") : QLatin1String("No")))
                return press(b);
        return {};
    }
    if (title.endsWith(QLatin1String(": Select Orders")) && Chance(0.85))
        return press(dialog->findChild<QAbstractButton*>(QStringLiteral("ctl1")));
    if (title.endsWith(QLatin1String(": Delete Orders"))) {
        // The withdrawal run once, then the list closed.
        if (m_bulkDialog != dialog && Chance(0.9)) {
            m_bulkDialog = dialog;
            if (QStringList line = press(dialog->findChild<QAbstractButton*>(QStringLiteral("ctl1"))); !line.isEmpty())
                return line;
        }
        return press(dialog->findChild<QAbstractButton*>(QStringLiteral("ctl2")));
    }
    return {};
}

namespace {

bool MenuWithin(const QMenu* root, const QMenu* menu, int depth = 0)
{
    if (!root || depth > 8)
        return false;
    if (root == menu)
        return true;
    for (const QAction* a : root->actions())
        if (a->menu() && MenuWithin(a->menu(), menu, depth + 1))
            return true;
    return false;
}

} // namespace

QString CWalker::MenuKind(const QMenu* menu) const
{
    if (!m_ctxKind.isEmpty() && m_ctxMenu && MenuWithin(m_ctxMenu, menu))
        return QStringLiteral("context menu item ") + m_ctxKind;
    return QStringLiteral("menu of a button");
}

QStringList CWalker::ChoosePopup(QMenu* menu)
{
    emit menu->aboutToShow();
    QStringList items;
    std::vector<int> wants;
    const QString kind = MenuKind(menu);
    // A chart window's own menu counted under a table window would leave
    // the table's kind with items it never had.
    if ((menu->title() == QLatin1String("Plot") || menu->title() == QLatin1String("Price")) && kind.startsWith(kContextKind)
        && m_ctxKind != QLatin1String("PLOT") && m_ctxKind != QLatin1String("CHART")) {
        // Not the clicked window's menu: its items are not counted under
        // that window's kind, which has no such items to run.
        std::fprintf(stderr, "walk: step %d: the right click on a %s window (%s) opened the chart menu %s\n", m_nDone,
                     qPrintable(m_ctxKind), qPrintable(m_ctxWhere), qPrintable(menu->title()));
        return {QStringLiteral("popup"), QStringLiteral("<escape>")};
    }
    // Likewise a chart pane's menu (menuPane, menuGraph...) under a window
    // that shows no chart pane: the press went to another window's pane.
    if (menu->objectName().startsWith(QLatin1String("menu")) && kind.startsWith(kContextKind)
        && m_ctxKind != QLatin1String("KORVANE_CHART")) {
        bool pane = false;
        if (QMdiSubWindow* clicked = FindWindow(m_ctxWindow); clicked && clicked->widget())
            for (CChartView2* chart : clicked->widget()->findChildren<CChartView2*>())
                pane = pane || chart->isVisible();
        if (!pane) {
            std::fprintf(stderr, "walk: step %d: the right click on a %s window (%s) opened the chart pane menu %s\n",
                         m_nDone, qPrintable(m_ctxKind), qPrintable(m_ctxWhere), qPrintable(menu->objectName()));
            return {QStringLiteral("popup"), QStringLiteral("<escape>")};
        }
    }
    const QString name = menu->objectName().isEmpty() ? OneLine(Plain(menu->title())) : menu->objectName();
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible() && a->isEnabled() && !Excluded(a) && !Plain(a->text()).isEmpty()) {
            items << Plain(a->text());
            if (!a->menu()) {
                const QString item = CoverName(name + QStringLiteral(" > ") + Stable(Plain(a->text())));
                Offer(kind, item);
                int want = Want(kind, item);
                // A window whose chart pane's menus hold items not yet
                // run, and shows no pane: the commands that show it.
                static const QStringList showPane = {QStringLiteral(" > Add To Chart"), QStringLiteral(" > Place On Chart")};
                const bool showsPane = (!m_ctxHasPane && showPane.contains(item)) || item.endsWith(QLatin1String(" > Chart Pane"))
                                       || item.endsWith(QLatin1String(" > Show Chart Pane"));
                if (showsPane && kind.startsWith(kContextKind) && ToDoIn(kind.mid(kContextKind.size()), Pane) > 0)
                    want = std::max(want, 12);
                // A switch already on has made what it makes.
                if (!a->isChecked())
                    want = std::max(want, WantEnabler(kind, item));
                // A trading step's menu: mostly a trading command.
                if (m_bTradeMenu && kTradingItems.contains(Plain(a->text()).trimmed()))
                    want = std::max(want, 40);
                wants.push_back(want);
            } else {
                wants.push_back(WantSubmenu(kind, a->menu()));
            }
        }
    if (items.isEmpty() || Chance(0.03))
        return {QStringLiteral("popup"), QStringLiteral("<escape>")};
    if (m_options.sweep && *std::max_element(wants.begin(), wants.end()) >= 12)
        for (int& want : wants)
            want = want >= 12 ? want : 0;
    const int chosen = PickWeighted(wants);
    m_bTradeMenu = false;
    // What an enabler made is right-clicked next: a sweep's next right
    // click goes to the same window.
    if (m_options.sweep && !m_ctxWindow.isEmpty()) {
        const QAction* action = nullptr;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible() && a->isEnabled() && !Excluded(a) && Plain(a->text()) == items[chosen])
                action = a;
        if (action && !action->menu() && WantEnabler(kind, CoverName(name + QStringLiteral(" > ") + Stable(items[chosen]))) > 0)
            m_nextContext = m_ctxWindow;
    }
    return {QStringLiteral("popup"), items[chosen]};
}

QString CWalker::GuardedRow(const QString& name) const
{
    // The slot's connection in the slot editor's grid: the demo's own.
    static const QHash<int, int> rows = {{4199, 0}, {4200, 1}, {4201, 2}};
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (LoadResString(it.key()) != name)
            continue;
        switch (it.value()) {
        case 0: return QStringLiteral("127.0.0.1");
        case 1: return QString::number(m_demo.Gateway().Port());
        default: return QStringLiteral("demo");
        }
    }
    return QString();
}

QString CWalker::GuardedValue(QWidget* dialog, QWidget* control) const
{
    const QString name = control->objectName();
    const QString cls = QString::fromLatin1(dialog->metaObject()->className());
    if (dialog->windowTitle().endsWith(QLatin1String("Connect to Server"))) {
        if (name == QLatin1String("ctl1044") || name == QLatin1String("ctl1045"))
            return QStringLiteral("demo");
        if (name == QLatin1String("ctl1049"))
            return QStringLiteral("127.0.0.1");
        if (name == QLatin1String("ctl1056"))
            return QString::number(m_demo.Gateway().Port());
        if (name == QLatin1String("ctl1543"))
            return QStringLiteral("");
    }
    // The gateway's password stays the demo's: a new one is the old one.
    if (dialog->windowTitle().endsWith(QLatin1String("New Password")) && qobject_cast<QLineEdit*>(control))
        return QStringLiteral("demo");
    if (cls == QLatin1String("CUnlockDlg") && name == QLatin1String("ctl1045")) {
        const QString password = LockPassword();
        return password.isNull() ? QStringLiteral("walk") : password;
    }
    // The lock page's password and its confirmation: one the walk knows.
    if (Ancestor<COptionsPageSecurity>(control) && qobject_cast<QLineEdit*>(control))
        return QStringLiteral("walk");
    // The connection page of the options: the demo's server and port.
    if (auto* page = Ancestor<COptionsPage1>(control)) {
        (void)page;
        if (qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control)) {
            const QString text = qobject_cast<QLineEdit*>(control) ? qobject_cast<QLineEdit*>(control)->text()
                                                                   : qobject_cast<QComboBox*>(control)->currentText();
            if (text.contains(u'.'))
                return QStringLiteral("127.0.0.1");
            if (text == QString::number(m_demo.Gateway().Port()))
                return text;
        }
    }
    return QString();
}

QStringList CWalker::ChooseConnect(QWidget* dialog, const QString& kind)
{
    const QString key = DialogKey(dialog);
    auto* login = dialog->findChild<QLineEdit*>(QStringLiteral("ctl1044"));
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("ctl1045"));
    auto* server = dialog->findChild<QComboBox*>(QStringLiteral("ctl1049"));
    auto* port = dialog->findChild<QLineEdit*>(QStringLiteral("ctl1056"));
    auto* secure = dialog->findChild<QCheckBox*>(QStringLiteral("ctl1158"));
    auto* slotList = dialog->findChild<QComboBox*>(QStringLiteral("ctl1514"));
    const QString edit = QStringLiteral("edit");
    if (slotList && Shown(slotList) && slotList->currentIndex() > 0)
        return {kind, key, edit, QStringLiteral("ctl1514"), QStringLiteral("0")};
    if (login && Shown(login) && login->text() != QLatin1String("demo"))
        return {kind, key, edit, QStringLiteral("ctl1044"), QStringLiteral("demo")};
    if (password && Shown(password) && password->text() != QLatin1String("demo"))
        return {kind, key, edit, QStringLiteral("ctl1045"), QStringLiteral("demo")};
    if (server && Shown(server) && server->currentText() != QLatin1String("127.0.0.1"))
        return {kind, key, QStringLiteral("type"), QStringLiteral("ctl1049"), QStringLiteral("127.0.0.1")};
    const QString gatewayPort = QString::number(m_demo.Gateway().Port());
    if (port && Shown(port) && port->text() != gatewayPort)
        return {kind, key, edit, QStringLiteral("ctl1056"), gatewayPort};
    if (secure && Shown(secure) && secure->isChecked())
        return {kind, key, edit, QStringLiteral("ctl1158"), QStringLiteral("click")};
    if (Chance(0.1))
        return ChooseDialog(dialog, kind == QLatin1String("dlg"));
    return {kind, key, QStringLiteral("press"), QStringLiteral("ctl1")};
}

CWalker::Market CWalker::MarketOf(QWidget* dialog) const
{
    // The security the window names, as the slot's Securities table quotes
    // it now: what the trader reads off the market before typing a price.
    Market m;
    auto* board = dialog->findChild<QComboBox*>(QStringLiteral("ctl1228"));
    auto* security = dialog->findChild<QComboBox*>(QStringLiteral("ctl1030"));
    if (!security || security->currentText().trimmed().isEmpty())
        return m;
    const QString boardText = board ? board->currentText().trimmed() : QString();
    const QString text = security->currentText().trimmed();
    CRequestSocket& s = m_demo.Slot();
    QMutexLocker lock(&s.m_SECURITIES.m_cs);
    for (const CItem* item : s.m_SECURITIES) {
        const auto* sec = dynamic_cast<const CLSecurity*>(item);
        if (!sec || (!boardText.isEmpty() && boardText != QLatin1String("*") && sec->SECBOARD != boardText))
            continue;
        if (SecurityItemText(*sec).trimmed() != text && sec->GetCode() != text)
            continue;
        m.found = true;
        m.decimals = sec->DECIMALS;
        m.step = Scaled(std::max(1, sec->MINSTEP), sec->DECIMALS);
        m.bid = Scaled(sec->BID, sec->DECIMALS);
        m.offer = Scaled(sec->OFFER, sec->DECIMALS);
        m.last = Scaled(sec->LAST > 0 ? sec->LAST : sec->PREVPRICE, sec->DECIMALS);
        break;
    }
    return m;
}

QString CWalker::PriceFrom(const Market& m, bool buy, bool rest)
{
    // At the other side's best (a trade), or at one's own side's best or a
    // few steps behind it (the order rests in the book).
    double price = buy ? (rest ? m.bid : m.offer) : (rest ? m.offer : m.bid);
    if (price <= 0)
        price = m.last > 0 ? m.last : (buy ? m.offer : m.bid);
    if (price <= 0)
        return {};
    if (rest)
        price += (buy ? -1 : 1) * Pick(4) * m.step;
    if (price <= 0)
        price = m.step;
    return QString::number(price, 'f', std::max(0, m.decimals));
}

QStringList CWalker::ChooseOrder(QWidget* dialog)
{
    // An order window: mostly an order a trader means, one lot priced from
    // the market the trader sees, sent to the demo gateway; else any edit.
    const QString title = dialog->windowTitle();
    const bool address = title.contains(QLatin1String("Address Order"));
    const bool changing = title.contains(QLatin1String("Change "));
    if (!title.contains(QLatin1String("Add Order")) && !title.contains(QLatin1String("Change Order")) && !address)
        return {};
    if (!Chance(0.8))
        return {};
    auto* amount = dialog->findChild<QLineEdit*>(QStringLiteral("ctl1113"));
    auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("ctl1"));
    if (!ok || !Shown(ok))
        return {};
    const QString key = DialogKey(dialog);
    auto edit = [&key](const char* control, const QString& value) {
        return QStringList{QStringLiteral("dlg"), key, QStringLiteral("edit"), QString::fromLatin1(control), value};
    };
    if (amount && Shown(amount) && amount->isEnabled() && !amount->isReadOnly() && amount->text().trimmed().toDouble() <= 0)
        return edit("ctl1113", QStringLiteral("1"));
    const bool buy = !title.contains(QStringLiteral("(") + LoadResString(IDS_SELL) + u')');
    // The demo's order book is the main board's: a board of negotiated
    // deals takes no order, and the trader turns to the main one.
    if (auto* board = dialog->findChild<QComboBox*>(QStringLiteral("ctl1228"));
        !address && board && Shown(board) && board->isEnabled() && board->currentText() != QLatin1String("TQBR")
        && board->findText(QStringLiteral("TQBR")) >= 0 && m_boardedDialog != dialog) {
        m_boardedDialog = dialog;
        m_pricedDialog = nullptr;
        return edit("ctl1228", QString::number(board->findText(QStringLiteral("TQBR"))));
    }
    const Market market = MarketOf(dialog);
    // A limit order takes the price the trader types; a new one is typed
    // in each window, a change moves the price the order has.
    auto* price = dialog->findChild<QLineEdit*>(QStringLiteral("ctl1115"));
    auto* marketKind = dialog->findChild<QAbstractButton*>(QStringLiteral("ctl1016"));
    const bool limit = !marketKind || !marketKind->isChecked();
    if (limit && price && Shown(price) && price->isEnabled() && !price->isReadOnly() && m_pricedDialog != dialog) {
        const bool rest = Chance(0.7) || (m_bRestNext && !address);
        QString typed = market.found ? PriceFrom(market, buy, rest) : QString();
        // Behind the best by a step or more, where it stays a while.
        if (rest && m_bRestNext && market.found && !typed.isEmpty() && market.step > 0
            && typed.toDouble() == (buy ? market.bid : market.offer))
            typed = QString::number(typed.toDouble() + (buy ? -1 : 1) * (1 + Pick(3)) * market.step, 'f',
                                    std::max(0, market.decimals));
        const double had = price->text().trimmed().toDouble();
        if (changing && had > 0 && market.found)
            typed = QString::number(std::max(market.step, had + (Pick(5) - 2) * market.step), 'f', std::max(0, market.decimals));
        if (!typed.isEmpty()) {
            m_pricedDialog = dialog;
            return edit("ctl1115", typed);
        }
        // No quote to price from: a market order, where the window offers one.
        if (marketKind && Shown(marketKind) && marketKind->isEnabled() && !marketKind->isChecked())
            return {QStringLiteral("dlg"), key, QStringLiteral("press"), QStringLiteral("ctl1016")};
    }
    // A stop order: its trigger on the far side of the market, where a stop
    // waits, or at the price typed.
    auto* trigger = dialog->findChild<QLineEdit*>(QStringLiteral("ctl1118"));
    if (trigger && Shown(trigger) && trigger->isEnabled() && !trigger->isReadOnly()
        && trigger->text().trimmed().toDouble() <= 0) {
        QString typed = market.found ? PriceFrom(market, !buy, true) : QString();
        if (typed.isEmpty() && price && price->text().trimmed().toDouble() > 0)
            typed = price->text().trimmed();
        if (!typed.isEmpty())
            return edit("ctl1118", typed);
    }
    // Sent before and still open: the exchange refused it. A trader who
    // had nothing to sell buys instead, or gives the order up.
    if (m_sentDialog == dialog) {
        auto* buyButton = dialog->findChild<QAbstractButton*>(QStringLiteral("ctl1110"));
        if (!buy && buyButton && Shown(buyButton) && buyButton->isEnabled() && Chance(0.6)) {
            m_sentDialog = nullptr;
            m_pricedDialog = nullptr;
            return {QStringLiteral("dlg"), key, QStringLiteral("press"), QStringLiteral("ctl1110")};
        }
        if (Chance(0.7))
            return {QStringLiteral("dlg"), key, QStringLiteral("reject")};
    }
    m_sentDialog = dialog;
    return {QStringLiteral("dlg"), key, QStringLiteral("press"), QStringLiteral("ctl1")};
}

QStringList CWalker::ChooseGridRow(QWidget* dialog, const QString& kind)
{
    QList<CPropertyGrid*> grids;
    for (CPropertyGrid* g : dialog->findChildren<CPropertyGrid*>())
        if (Shown(g) && g->isVisibleTo(dialog) && g->IsEditable())
            grids << g;
    if (grids.isEmpty())
        return {};
    CPropertyGrid* grid = grids[Pick(int(grids.size()))];
    grid->PlaceRows();
    QList<CPropertyGridItem*> rows;
    const QString title = Stable(OneLine(dialog->windowTitle()));
    for (int id = 0, misses = 0; misses < 400; ++id) {
        CPropertyGridItem* item = grid->FindItem(id);
        if (!item) {
            ++misses;
            continue;
        }
        misses = 0;
        if (!item->m_bEditable)
            continue;
        rows << item;
        Offer(RowKind(item->m_nType),
              title + QStringLiteral(" > ") + item->m_strName);
    }
    if (rows.isEmpty())
        return {};
    CPropertyGridItem* row = rows[Pick(int(rows.size()))];
    QString value = GuardedRow(row->m_strName);
    if (value.isEmpty()) {
        switch (row->m_nType) {
        case PropertyItemType::Int:
        case PropertyItemType::IntAuto: {
            static const char* const ints[] = {"0", "1", "5", "-1", "100", "99999"};
            value = QString::fromLatin1(ints[Pick(int(std::size(ints)))]);
            break;
        }
        case PropertyItemType::Double: {
            static const char* const reals[] = {"0", "0.5", "1.25", "-3", "1000"};
            value = QString::fromLatin1(reals[Pick(int(std::size(reals)))]);
            break;
        }
        case PropertyItemType::Combo:
            value = QString::number(Pick(std::max<int>(1, int(row->m_options.size()))));
            break;
        case PropertyItemType::Bool:
            value = QStringLiteral("toggle");
            break;
        case PropertyItemType::String:
        case PropertyItemType::Text:
        case PropertyItemType::Pair:
            value = kTexts[Pick(int(kTexts.size()) - 2)];
            break;
        default:
            value = QStringLiteral("open");
            break;
        }
    }
    return {kind, DialogKey(dialog), QStringLiteral("grid"), ControlKey(dialog, grid), row->m_strName, OneLine(value)};
}

QStringList CWalker::ChooseDialog(QWidget* dialog, bool modal)
{
    const QString kind = modal ? QStringLiteral("dlg") : QStringLiteral("top");
    const QString key = DialogKey(dialog);
    const QString title = Stable(OneLine(dialog->windowTitle()));
    Offer(QStringLiteral("dialog"), title);
    // Printing reaches a real printer: print dialogs are always cancelled.
    if (qobject_cast<QPrintDialog*>(dialog) || qobject_cast<QPageSetupDialog*>(dialog)
        || qobject_cast<QPrintPreviewDialog*>(dialog))
        return {kind, key, QStringLiteral("reject")};
    // File dialogs choose inside the walk's own folder only, also one a
    // dialog holds (the export's): its own buttons, lists and name would
    // take the walk up and out of it, over files of the machine.
    auto chooseFile = [&](QFileDialog* files) -> QStringList {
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
    };
    auto* topFiles = qobject_cast<QFileDialog*>(dialog);
    QFileDialog* heldFiles = topFiles ? nullptr : HeldFileDialog(dialog);
    if (topFiles) {
        if (Chance(0.3))
            return {kind, key, QStringLiteral("reject")};
        return chooseFile(topFiles);
    }
    if (heldFiles && Chance(0.5))
        return chooseFile(heldFiles);
    // A colour or a font is chosen, then OK: the value is what the trader wanted.
    if (auto* colours = qobject_cast<QColorDialog*>(dialog)) {
        if (Chance(0.6)) {
            static const char* const picks[] = {"#c00000", "#008000", "#0000ff", "#ffffff", "#000000", "#808080"};
            return {kind, key, QStringLiteral("colour"), QString::fromLatin1(picks[Pick(int(std::size(picks)))])};
        }
        (void)colours;
    }
    if (qobject_cast<QFontDialog*>(dialog) && Chance(0.6)) {
        static const char* const picks[] = {"DejaVu Sans,9", "DejaVu Serif,12", "DejaVu Sans Mono,8", "DejaVu Sans,14"};
        return {kind, key, QStringLiteral("font"), QString::fromLatin1(picks[Pick(int(std::size(picks)))])};
    }
    if (dialog->findChild<CPropertyGrid*>() && Chance(0.45))
        if (QStringList line = ChooseGridRow(dialog, kind); !line.isEmpty())
            return line;
    QList<QWidget*> edits, buttons;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (heldFiles && heldFiles->isAncestorOf(w))
            continue;
        if (Editable(w)) {
            edits << w;
            Offer(QStringLiteral("dialog control ") + QString::fromLatin1(w->metaObject()->className()),
                  title + QStringLiteral(" > ") + ControlKey(dialog, w));
        } else if (Pressable(w)) {
            buttons << w;
            Offer(QStringLiteral("dialog control ") + QString::fromLatin1(w->metaObject()->className()),
                  title + QStringLiteral(" > ") + ControlKey(dialog, w));
        }
    }
    // A list row known to open a kind of window whose menus hold items
    // not yet run, none of its kind open, is opened to run them.
    for (QWidget* w : edits)
        if (auto* view = qobject_cast<QAbstractItemView*>(w))
            if (const int row = RowOpeningWanted(view); row >= 0 && Chance(m_options.sweep ? 0.8 : 0.4))
                return {kind, key, QStringLiteral("edit"), ControlKey(dialog, w), RowValue(QStringLiteral("dclick"), view, row)};
    if (!edits.isEmpty() && (buttons.isEmpty() || Chance(0.55))) {
        QWidget* w = edits[Pick(int(edits.size()))];
        QString value = GuardedValue(dialog, w);
        if (!value.isNull()) {
            if (qobject_cast<QCheckBox*>(w) || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTabBar*>(w)
                || qobject_cast<QRadioButton*>(w) || qobject_cast<QSlider*>(w))
                value = QString();
        }
        if (!value.isNull()) {
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                if (combo->isEditable())
                    return {kind, key, QStringLiteral("type"), ControlKey(dialog, w), value};
                value = QString::number(std::max(0, combo->findText(value)));
            }
        } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)) {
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
            value = Chance(0.5) ? QStringLiteral("Up") : QStringLiteral("Down");
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            value = QString::number(Pick(combo->count()));
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            const int row = Pick(view->model()->rowCount());
            static const char* const how[] = {"row", "row", "dclick", "check"};
            value = RowValue(QString::fromLatin1(how[Pick(4)]), view, row);
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            value = QString::number(Pick(tabs->count()));
        } else if (qobject_cast<QSlider*>(w)) {
            static const char* const keys[] = {"Home", "End", "PgUp", "PgDown", "Left", "Right"};
            value = QString::fromLatin1(keys[Pick(int(std::size(keys)))]);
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
        return DoToolbar(arg(1), arg(2), arg(3));
    if (kind == QLatin1String("combo"))
        return DoCombo(arg(1), arg(2), arg(3), arg(4).toInt());
    if (kind == QLatin1String("ctx"))
        return DoContext(arg(1), QPoint(arg(2).toInt(), arg(3).toInt()));
    if (kind == QLatin1String("dclick"))
        return DoClick(arg(1), QPoint(arg(2).toInt(), arg(3).toInt()), true);
    if (kind == QLatin1String("click") || kind == QLatin1String("wheel")) {
        const std::optional<HeldStep> step = ParseHeld(line);
        return step && DoHeld(*step);
    }
    if (kind == QLatin1String("key"))
        return DoKey(arg(1), arg(2));
    if (kind == QLatin1String("drag"))
        return DoDrag(arg(1), QPoint(arg(2).toInt(), arg(3).toInt()), QPoint(arg(4).toInt(), arg(5).toInt()));
    if (kind == QLatin1String("shortcut")) {
        const QKeySequence sequence(arg(1));
        if (sequence.isEmpty())
            return false;
        QAction* action = nullptr;
        for (QAction* a : m_demo.Frame().findChildren<QAction*>())
            if (a->shortcut() == sequence && !Excluded(a))
                action = a;
        if (!action)
            return false;
        m_demo.Frame().activateWindow();
        QApplication::setActiveWindow(&m_demo.Frame());
        BeginCommand(QStringLiteral("shortcut: ") + arg(1) + QStringLiteral(" ") + Plain(action->text()), nullptr);
        Ran(QStringLiteral("main-menu shortcut"), arg(1));
        QTest::keySequence(&m_demo.Frame(), sequence);
        EndCommand();
        return true;
    }
    if (kind == QLatin1String("win"))
        return DoWindow(arg(1), arg(2));
    if (kind == QLatin1String("popup"))
        return DoPopup(arg(1));
    if (kind == QLatin1String("dlg") || kind == QLatin1String("top"))
        return DoDialog(line);
    if (kind == QLatin1String("gw") && arg(1) == QLatin1String("hold")) {
        // The exchange slow to answer one kind of transaction (0: no longer).
        // In lockstep the walk lets the answers go (LiftHolds): the gateway
        // holds them for as long as it may.
        const int ms = arg(3).toInt();
        m_demo.Gateway().GetFaults().HoldTransaction(arg(2), m_options.lockstep && ms > 0 ? 60000 : ms);
        m_holds.removeAll(arg(2));
        m_holdMs.remove(arg(2));
        if (ms > 0) {
            m_holds << arg(2);
            m_holdMs.insert(arg(2), ms);
        }
        return true;
    }
    if (kind == QLatin1String("gw"))
        return DoGateway(arg(1));
    if (kind == QLatin1String("bus"))
        return DoBus(line);
    if (kind == QLatin1String("reconnect"))
        return DoReconnect();
    if (kind == QLatin1String("lock"))
        return DoLock();
    if (kind == QLatin1String("unlock")) {
        // The walk cannot know a password it did not type: it unlocks as
        // the lock's owner would.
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
    // The item as the menus show it now (a window's entry changes its
    // counts), found by its stable text.
    QList<QAction*> items = m_demo.Frame().menuBar()->actions();
    QAction* action = nullptr;
    QStringList shown;
    QList<QMenu*> opened;
    for (const QString& text : path) {
        action = nullptr;
        for (QAction* a : items)
            if (!a->isSeparator() && Stable(Plain(a->text())) == text)
                action = a;
        if (!action)
            break;
        shown << realinput::Plain(action->text());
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
    if (path == QStringList{QStringLiteral("File"), QStringLiteral("Exit")}) {
        // The walk's last step: the frame's rounds end the program's loop.
        m_bEndTaken = true;
        m_endStep = path.join(QStringLiteral(" > "));
        m_armed.reset();
        NoteOpenTables();
    }
    BeginCommand(QStringLiteral("menu: ") + path.join(QStringLiteral(" > ")), nullptr);
    Ran(QStringLiteral("main-menu item"), CoverName(path.join(QStringLiteral(" > ")), action));
    // Through the open menus: a click on the menu bar's title, then the
    // items clicked at their places or reached by keys. The walk takes no
    // step of its own in them; a dialog the command opens it answers.
    m_stepContext.push_back({nullptr, TopDialogNow(), true});
    QString why;
    const QList<QMdiSubWindow*> before = m_demo.Windows();
    QSet<QWidget*> topsBefore;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            topsBefore.insert(w);
    const bool chosen = realinput::ChooseFromMenuBar(m_demo.Frame().menuBar(), shown,
                                                     StepChance(0.5) ? realinput::By::Mouse : realinput::By::Keys, &why);
    m_stepContext.pop_back();
    // A tool window the item showed (Table Statistics), for the walks that
    // want the windows its rows open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !topsBefore.contains(w) && !qobject_cast<QMenu*>(w) && w->findChild<QAbstractItemView*>())
            m_opens.insert(QStringLiteral("tool: ") + ToolName(w), path.join(QStringLiteral(" > ")));
    // What the item opened, for the walks that want that kind of window.
    for (QMdiSubWindow* w : m_demo.Windows())
        if (!before.contains(w) && w->widget()) {
            m_opens.insert(path.join(QStringLiteral(" > ")), WindowKind(w));
            break;
        }
    if (!chosen) {
        m_watches.back().key.prepend(u'?');
        std::fprintf(stderr, "walk: step %d: the menu did not run %s: %s\n", m_nDone, qPrintable(path.join(QStringLiteral(" > "))),
                     qPrintable(why));
    }
    EndCommand();
    return chosen;
}

bool CWalker::DoToolbar(const QString& window, const QString& toolbar, const QString& text)
{
    CMainFrame& frame = m_demo.Frame();
    frame.UpdateCommandUI();
    QToolBar* bar = FindToolbar(window, toolbar);
    if (!bar)
        return false;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() || Plain(a->text()) != text || !a->isEnabled())
            continue;
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        if (!button)
            return false;
        QMdiSubWindow* owner = Ancestor<QMdiSubWindow>(bar);
        // A window's own bar acts on that window: the trader looks there,
        // whichever window is active.
        // A window behind another is brought to the front first, as the
        // trader clicks it before its button (before what the command shows
        // is looked at); a button the frame does not show is no click at
        // all, not a command that showed nothing.
        if (owner && owner != frame.MdiArea()->activeSubWindow()) {
            const QPointer<QAction> action(a);
            const QPointer<QToolButton> alive(button);
            frame.MdiArea()->setActiveSubWindow(owner);
            testwait::RunPending();
            if (!action || !alive || !alive->isVisible() || !action->isEnabled())
                return false;
        }
        // Named before the click, which may end the window.
        const QString kind = owner ? WindowKind(owner) : QStringLiteral("main window");
        BeginCommand(QStringLiteral("toolbar: ") + kind + QStringLiteral(" > ") + toolbar + QStringLiteral(" > ") + text,
                     owner);
        QString why;
        if (!realinput::Click(button, QPoint(), Qt::LeftButton, Qt::NoModifier, &why)) {
            m_watches.back().key.prepend(u'?');
            std::fprintf(stderr, "walk: step %d: the button %s was not clicked: %s\n", m_nDone, qPrintable(text),
                         qPrintable(why));
            EndCommand();
            return false;
        }
        Ran(QStringLiteral("toolbar button"), kind + QStringLiteral(": ") + text);
        EndCommand();
        return true;
    }
    return false;
}

bool CWalker::DoCombo(const QString& window, const QString& toolbar, const QString& name, int index)
{
    QToolBar* bar = FindToolbar(window, toolbar);
    QComboBox* combo = nullptr;
    if (bar)
        for (QComboBox* c : bar->findChildren<QComboBox*>())
            if (c->objectName() == name && Shown(c))
                combo = c;
    if (!combo || index < 0 || index >= combo->count())
        return false;
    QMdiSubWindow* owner = Ancestor<QMdiSubWindow>(bar);
    const QString kind = owner ? WindowKind(owner) : QStringLiteral("main window");
    if (owner && owner != m_demo.Frame().MdiArea()->activeSubWindow()) {
        QPointer<QComboBox> alive(combo);
        m_demo.Frame().MdiArea()->setActiveSubWindow(owner);
        testwait::RunPending();
        if (!alive || !Shown(alive) || index >= alive->count())
            return false;
    }
    BeginCommand(QStringLiteral("combo: ") + kind + QStringLiteral(" > ") + name, owner);
    // Through the open list, as a trader picks: the list opened by a click
    // on the box (an editable one's arrow), the row clicked. A choice of
    // the value the box already shows changes nothing, and a box that went
    // away under the click chose nothing: neither is judged by what it showed.
    const QString text = combo->itemText(index);
    const bool same = combo->currentText() == text;
    m_stepContext.push_back({nullptr, TopDialogNow(), true});
    QString why;
    const bool chosen = realinput::Pick(combo, text, &why);
    m_stepContext.pop_back();
    realinput::CloseOpenMenus();
    if (chosen)
        Ran(QStringLiteral("toolbar combo"), kind + QStringLiteral(": ") + name);
    else
        std::fprintf(stderr, "walk: step %d: %s in %s chose nothing: %s\n", m_nDone, qPrintable(name), qPrintable(kind),
                     qPrintable(why));
    if ((same || !chosen) && !m_watches.empty())
        m_watches.back().key.prepend(u'?');
    EndCommand();
    return chosen;
}

bool CWalker::DoKey(const QString& windowKey, const QString& keyName)
{
    QMdiSubWindow* window = FindWindow(windowKey);
    const Qt::Key key = KeyOf(keyName);
    if (!window || !window->widget() || key == Qt::Key_unknown)
        return false;
    m_demo.Frame().MdiArea()->setActiveSubWindow(window);
    QWidget* target = window->widget()->focusWidget();
    if (!target || !target->isVisible()) {
        target = window->widget();
        for (QAbstractItemView* v : window->widget()->findChildren<QAbstractItemView*>())
            if (v->isVisible())
                target = v;
        for (CChartView2* v : window->widget()->findChildren<CChartView2*>())
            if (v->isVisible())
                target = &v->Chart();
    }
    // Keys move the cursor more often than they run a command: not counted
    // as a command that must show something.
    BeginCommand(QStringLiteral("?key"), window);
    Ran(QStringLiteral("key"), WindowKind(window) + u' ' + keyName);
    QTest::keyClick(target, key);
    EndCommand();
    return true;
}

bool CWalker::DoDrag(const QString& windowKey, const QPoint& from, const QPoint& to)
{
    QMdiSubWindow* window = FindWindow(windowKey);
    if (!window || !window->widget())
        return false;
    QPoint local;
    QPointer<QWidget> under = DeepestAt(window->widget(), from, &local);
    const QPoint end = local + (to - from);
    BeginCommand(QStringLiteral("?drag"), window);
    Ran(QStringLiteral("drag"), WindowKind(window) + u' ' + QString::fromLatin1(under->metaObject()->className()));
    Drag(under, local, end);
    EndCommand();
    return true;
}

namespace {

// The widget a right press and its menu request first reached: the press
// may land elsewhere than aimed (a widget still holding an earlier button
// down), and the menu that opens is then that widget's window's.
class CFirstReceiver : public QObject {
public:
    QPointer<QWidget> widget;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (widget || !watched->isWidgetType())
            return false;
        // The event viewer is a widget the logging threads post to: what
        // they hand over is taken before the event's type is read
        // (platform/HappensBefore.h).
        TakeOver(watched);
        if (event->type() == QEvent::ContextMenu
            || (event->type() == QEvent::MouseButtonPress
                && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton))
            widget = static_cast<QWidget*>(watched);
        return false;
    }
};

} // namespace

bool CWalker::DoContext(const QString& windowKey, const QPoint& at)
{
    QMdiSubWindow* window = FindWindow(windowKey);
    if (!window || !window->widget())
        return false;
    QPointer<QWidget> root = window->widget();
    QPoint local;
    QPointer<QWidget> under = DeepestAt(root, at, &local);
    // A point above the widget is on the window's title bar.
    const bool onTitle = !root->rect().contains(at) && window->rect().contains(root->mapTo(window, at));
    if (onTitle) {
        under = window;
        local = root->mapTo(window, at);
    }
    m_ctxKind = WindowKind(window);
    m_ctxWindow = windowKey;
    m_ctxWhere = windowKey + QStringLiteral(", ") + QString::fromLatin1(under->metaObject()->className());
    m_ctxHasPane = false;
    for (CChartView2* chart : root->findChildren<CChartView2*>())
        m_ctxHasPane = m_ctxHasPane || (chart->isVisible() && chart->height() > 40);
    // The item the menu's step chooses names the command.
    BeginCommand(QStringLiteral("?ctx ") + m_ctxKind + u':' + QString::fromLatin1(under->metaObject()->className()), root);
    // A right-button press where the window shows the point: the window
    // system's way to the widget's menu, which runs inside the press.
    CMainFrame& frame = m_demo.Frame();
    frame.MdiArea()->setActiveSubWindow(window);
    const QPoint inFrame = root->mapTo(&frame, at);
    // A point the window shows: not under another window, not scrolled
    // out of the frame.
    QWidget* hit = frame.childAt(inFrame);
    // Nor under a window of its own over the frame (a floating tool bar,
    // a dialog left open): the press would go to that one.
    QWidget* onTop = QApplication::widgetAt(root->mapToGlobal(at));
    QWidget* own = onTitle ? static_cast<QWidget*>(window) : root.data();
    if (!hit || (hit != own && !own->isAncestorOf(hit)) || (onTop && onTop != hit && !own->isAncestorOf(onTop))) {
        m_ctxKind.clear();
        m_watches.back().key = QStringLiteral("?hidden");
        EndCommand();
        return false;
    }
    (void)inFrame;
    // A scroll bar at its start greys the commands that move back: the
    // trader has clicked its far arrow once before, as a walk that ran
    // them all must.
    if (auto* bar = qobject_cast<QScrollBar*>(under.data()); bar && bar->value() == bar->minimum()
                                                             && bar->maximum() > bar->minimum()) {
        const QPoint arrow = bar->orientation() == Qt::Vertical ? QPoint(bar->width() / 2, bar->height() - bar->width() / 2)
                                                                 : QPoint(bar->width() - bar->height() / 2, bar->height() / 2);
        realinput::Click(bar, arrow);
        if (!under || !root) {
            EndCommand();
            return true;
        }
    } else if (auto* end = qobject_cast<QScrollBar*>(under.data()); end && end->value() == end->maximum()
                                                                   && end->maximum() > end->minimum() && (m_options.sweep || StepChance(0.5))) {
        // At its end (a list that follows its newest rows), the commands
        // that move on are greyed: the near arrow steps back once.
        const int side = end->orientation() == Qt::Vertical ? end->width() : end->height();
        realinput::Click(end, QPoint(side / 2, side / 2));
        if (!under || !root) {
            EndCommand();
            return true;
        }
    }
    // The menu's item is the walk's next step, once the button is let go.
    m_bRightHeld = true;
    QString why;
    CFirstReceiver receiver;
    qApp->installEventFilter(&receiver);
    const bool opened = realinput::PressRight(under, local, [this, &receiver, own = QPointer<QWidget>(own)](QMenu& menu) {
        qApp->removeEventFilter(&receiver);
        m_bRightHeld = false;
        m_ctxMenu = &menu;
        // The menu counts under the window the press reached.
        if (receiver.widget && own && receiver.widget != own && !own->isAncestorOf(receiver.widget)) {
            QMdiSubWindow* other = Ancestor<QMdiSubWindow>(receiver.widget);
            std::fprintf(stderr, "walk: step %d: the right press aimed at %s reached %s (%s)\n", m_nDone,
                         qPrintable(m_ctxWhere), receiver.widget->metaObject()->className(),
                         other ? qPrintable(WindowKey(other)) : "no window");
            m_ctxKind = other ? WindowKind(other) : QString::fromLatin1(receiver.widget->window()->metaObject()->className());
        }
    }, &why);
    qApp->removeEventFilter(&receiver);
    m_bRightHeld = false;
    m_ctxMenu.clear();
    if (!opened && !m_watches.empty())
        m_watches.back().key = QStringLiteral("?nomenu");
    m_ctxKind.clear();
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
        realinput::DoubleClick(under, local);
    else
        realinput::Click(under, local);
    return true;
}

bool CWalker::DoHeld(const HeldStep& step)
{
    QMdiSubWindow* window = FindWindow(step.window);
    if (!window || !window->widget())
        return false;
    // A plain click went uncounted before the wheel and held keys came,
    // and stays so.
    if (!step.wheel && step.modifiers == Qt::NoModifier) {
        PerformHeld(window->widget(), step);
        return true;
    }
    QPoint local;
    QWidget* under = HeldTarget(window->widget(), step.at, &local);
    // A list's rows and a heading's sections lie in a plain viewport: named
    // by the list or the heading around it.
    const QWidget* named = under;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(under->parentWidget()); area && area->viewport() == under)
        named = area;
    QString item = WindowKind(window) + u' ' + QString::fromLatin1(named->metaObject()->className());
    if (step.modifiers != Qt::NoModifier)
        item += u' ' + ModifierName(step.modifiers);
    BeginCommand(step.wheel ? QStringLiteral("?wheel") : QStringLiteral("?held click"), window);
    Ran(step.wheel ? QStringLiteral("wheel") : QStringLiteral("held click"), item);
    PerformHeld(window->widget(), step);
    EndCommand();
    return true;
}

bool CWalker::DoWindow(const QString& op, const QString& windowKey)
{
    QMdiSubWindow* window = FindWindow(windowKey);
    if (!window)
        return false;
    // The title bar's buttons (a maximized window's in the menu bar), as
    // a trader clicks them; a button the window does not show now is not
    // clicked.
    auto button = [&](realinput::TitleButton which) {
        // A window under others is brought up first, as a trader's click
        // on the part of it that shows does.
        if (m_demo.Frame().MdiArea()->activeSubWindow() != window) {
            m_demo.Frame().MdiArea()->setActiveSubWindow(window);
            QCoreApplication::processEvents();
        }
        QString why;
        if (realinput::ClickTitleButton(window, which, &why))
            return true;
        std::fprintf(stderr, "walk: step %d: %s of %s not clicked: %s\n", m_nDone, qPrintable(op), qPrintable(windowKey),
                     qPrintable(why));
        return false;
    };
    if (op == QLatin1String("close"))
        return button(realinput::TitleButton::Close);
    if (op == QLatin1String("closekey")) {
        // Ctrl+F4 in the window, through the window system's way in.
        if (!window->widget() || !window->widget()->isVisible())
            return false;
        m_demo.Frame().MdiArea()->setActiveSubWindow(window);
        QWidget* focus = window->widget()->focusWidget();
        realinput::Key(focus && focus->isVisible() ? focus : window->widget(), Qt::Key_F4, Qt::ControlModifier);
        return true;
    }
    if (op == QLatin1String("activate"))
        realinput::Click(window, QPoint(window->width() / 2, 8));
    else if (op == QLatin1String("max"))
        return button(realinput::TitleButton::Maximize);
    else if (op == QLatin1String("min"))
        return button(realinput::TitleButton::Minimize);
    else if (op == QLatin1String("restore"))
        return button(realinput::TitleButton::Restore);
    else if (op == QLatin1String("shrink")) {
        // The bottom right corner dragged up, as far as the window goes.
        if (window->isMaximized() || window->isMinimized())
            window->showNormal();
        const QPoint corner(window->width() - 3, window->height() - 3);
        Drag(window, corner, QPoint(corner.x(), std::min(corner.y(), 40)));
        m_nextContext = windowKey;
    } else if (op == QLatin1String("move")) {
        // The title bar dragged a little down and right.
        const QPoint grip(window->width() / 2, 8);
        Drag(window, grip, grip + QPoint(40, 24));
    } else
        return false;
    return true;
}

bool CWalker::DoPopup(const QString& item)
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || item == QLatin1String("<escape>")) {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            if (qobject_cast<QMenu*>(popup))
                QTest::keyClick(popup, Qt::Key_Escape);
            else
                popup->close();
        }
        // The context click's command is named by what is chosen, not by
        // the menus left on the way: an escaped submenu leaves its parent
        // open under the parent's name; the menu itself escaped ran nothing.
        if (!m_watches.empty() && m_watches.back().key.startsWith(QLatin1String("ctx: "))) {
            QString& key = m_watches.back().key;
            if (!qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                key.prepend(u'?');
            } else {
                if (key.endsWith(QLatin1String(" >")))
                    key.chop(2);
                if (const qsizetype cut = key.lastIndexOf(QLatin1String(" > ")); cut >= 0)
                    key.truncate(cut);
                key += QStringLiteral(" >");
            }
        }
        return true;
    }
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible() && Plain(a->text()) == item)
            chosen = a;
    if (!chosen || !chosen->isEnabled())
        return false;
    const QString name = menu->objectName().isEmpty() ? OneLine(Plain(menu->title())) : menu->objectName();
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
    if (!chosen->menu())
        Ran(MenuKind(menu),
            CoverName(name + QStringLiteral(" > ") + Stable(item)));
    if (own)
        BeginCommand(QStringLiteral("popup: ") + name + QStringLiteral(" > ") + item, nullptr);
    // A command's item clicked at its place or reached by keys; its command
    // runs inside the menu's handler.
    if (!chosen->menu()) {
        QString why;
        if (!realinput::ChooseInOpenMenu(menu, {realinput::Item(realinput::Plain(chosen->text()))},
                                         StepChance(0.5) ? realinput::By::Mouse : realinput::By::Keys, &why))
            std::fprintf(stderr, "walk: step %d: %s\n", m_nDone, qPrintable(why));
        // A window menu's Move or Size holds the mouse (and the keys, with
        // the window's focus) until the trader ends it: Return, as the
        // trader's next key. Left on, it would eat the next click anywhere.
        QWidget* grabber = QWidget::keyboardGrabber();
        if (!grabber)
            grabber = QWidget::mouseGrabber();
        if (grabber && qobject_cast<QMdiSubWindow*>(grabber))
            QTest::keyClick(grabber, Qt::Key_Return);
        if (own)
            EndCommand();
        return true;
    }
    // A submenu: Down until its item is lit, then Right.
    QPointer<QMenu> open = menu;
    for (int i = 0; open && open->activeAction() != chosen && i < 2 * int(open->actions().size()) + 2; ++i)
        QTest::keyClick(open, Qt::Key_Down);
    if (open && open->activeAction() != chosen)
        open->setActiveAction(chosen);
    if (open)
        QTest::keyClick(open, Qt::Key_Right);
    if (own)
        EndCommand();
    return true;
}

bool CWalker::DoGridRow(const QStringList& line)
{
    bool modal = false;
    QPointer<QWidget> dialog = line[0] == QLatin1String("dlg") ? TopDialog(&modal) : nullptr;
    if (!dialog)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && DialogKey(w) == line.value(1))
                dialog = w;
    if (!dialog || DialogKey(dialog) != line.value(1))
        return false;
    QPointer<CPropertyGrid> grid = qobject_cast<CPropertyGrid*>(FindControl(dialog, line.value(3)));
    if (!grid || !Shown(grid))
        return false;
    const QString name = line.value(4);
    const QString value = line.value(5);
    grid->PlaceRows();
    int wanted = -1;
    for (int id = 0, misses = 0; misses < 400 && wanted < 0; ++id) {
        CPropertyGridItem* item = grid->FindItem(id);
        misses = item ? 0 : misses + 1;
        if (item && item->m_strName == name && item->m_bEditable)
            wanted = id;
    }
    if (wanted < 0)
        return false;
    CPropertyGridItem* item = grid->FindItem(wanted);
    const int type = int(item->m_nType);
    const QString title = Stable(OneLine(dialog->windowTitle()));
    Ran(QStringLiteral("dialog"), title);
    Ran(RowKind(item->m_nType), title + QStringLiteral(" > ") + name);
    for (Watch& watch : m_watches)
        watch.dialog = true;
    QWidget* viewport = grid->viewport();
    // The row is reached as a trader reaches it: a click on a row shown,
    // then Down or Up until it is lit (the grid scrolls along).
    QRect shown = viewport->rect();
    QRect rowRect;
    for (int id = 0, misses = 0; misses < 400; ++id) {
        CPropertyGridItem* it = grid->FindItem(id);
        misses = it ? 0 : misses + 1;
        if (it && it->m_rcName.isValid() && shown.contains(it->m_rcName.center())) {
            rowRect = it->m_rcName;
            if (id == wanted)
                break;
        }
    }
    if (!rowRect.isValid())
        return false;
    realinput::Click(viewport, rowRect.center());
    for (int i = 0; grid && grid->GetFocusedItem() != wanted && i < 300; ++i)
        QTest::keyClick(grid, grid->GetFocusedItem() > wanted ? Qt::Key_Up : Qt::Key_Down);
    if (!grid || grid->GetFocusedItem() != wanted)
        return true;
    const auto t = PropertyItemType(type);
    if (t == PropertyItemType::Bool) {
        QTest::keyClick(grid, Qt::Key_Space);
        return true;
    }
    // Right opens the row's editor: a field, a list or a dialog.
    QTest::keyClick(grid, Qt::Key_Right);
    if (!grid)
        return true;
    QWidget* editor = grid->ActiveEditor();
    if (!editor || !editor->isVisible())
        return true;
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        if (!value.isEmpty())
            QTest::keyClicks(edit, value);
        if (edit)
            QTest::keyClick(edit, Qt::Key_Return);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        QWidget* list = combo->view() && combo->view()->isVisible() ? static_cast<QWidget*>(combo->view()) : combo;
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < value.toInt() && i < 200; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        if (list)
            QTest::keyClick(list, Qt::Key_Return);
    } else {
        QTest::keyClick(editor, Qt::Key_Down);
        if (editor)
            QTest::keyClick(editor, Qt::Key_Return);
    }
    return true;
}

bool CWalker::DoDialog(const QStringList& line)
{
    if (line.value(2) == QLatin1String("grid"))
        return DoGridRow(line);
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
    const QString title = Stable(OneLine(dialog->windowTitle()));
    const QString op = line.value(2);
    Ran(QStringLiteral("dialog"), title);
    if (op == QLatin1String("close")) {
        // The window's close button.
        dialog->close();
        return true;
    }
    if (op == QLatin1String("reject")) {
        // Escape, as a trader leaves a dialog; one that takes no Escape is closed.
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog.data(), Qt::Key_Escape);
        if (dialog && dialog->isVisible()) {
            if (auto* d = qobject_cast<QDialog*>(dialog))
                d->reject();
            else
                dialog->close();
        }
        return true;
    }
    if (op == QLatin1String("file")) {
        QPointer<QFileDialog> files = qobject_cast<QFileDialog*>(dialog);
        if (!files)
            files = HeldFileDialog(dialog);
        if (!files)
            return false;
        const QString path = QDir(m_options.sandbox).filePath(line.value(3));
        // The folder is made first: a dialog shown a folder that is not
        // there stays where it was, and the name would go there.
        const bool folderMode = files->fileMode() == QFileDialog::Directory;
        const QString folder = folderMode ? QDir::cleanPath(path) : QFileInfo(path).absolutePath();
        QDir().mkpath(folder);
        files->setDirectory(folder);
        const QString sandbox = QDir(m_options.sandbox).canonicalPath();
        const QString shown = files->directory().canonicalPath();
        if (shown != sandbox && !shown.startsWith(sandbox + u'/')) {
            std::fprintf(stderr, "walk: step %d: the file dialog stays at %s, outside the walk's folder\n", m_nDone,
                         qPrintable(shown));
            files->reject();
            return true;
        }
        // The name typed into the dialog's name field, then its Save or
        // Open button clicked, as a trader answers it.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QPushButton* accept = nullptr;
        for (QDialogButtonBox* box : files->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                    accept = qobject_cast<QPushButton*>(b);
        if (!name || !Shown(name) || !accept) {
            std::fprintf(stderr, "walk: step %d: the file dialog shows no name field or no Save/Open button\n", m_nDone);
            files->reject();
            return true;
        }
        realinput::Click(name);
        name->selectAll();
        realinput::Type(name, folderMode ? folder : QFileInfo(path).fileName());
        if (accept->isEnabled())
            realinput::Click(accept);
        // A name the dialog refuses leaves it open: the walk cancels it then.
        if (files && files->isVisible())
            files->reject();
        return true;
    }
    if (op == QLatin1String("colour")) {
        auto* colours = qobject_cast<QColorDialog*>(dialog);
        if (!colours)
            return false;
        colours->setCurrentColor(QColor(line.value(3)));
        QPushButton* ok = nullptr;
        for (QDialogButtonBox* box : colours->findChildren<QDialogButtonBox*>())
            if (QPushButton* b = box->button(QDialogButtonBox::Ok))
                ok = b;
        if (ok)
            realinput::Click(ok);
        else
            colours->accept();
        return true;
    }
    if (op == QLatin1String("font")) {
        auto* fonts = qobject_cast<QFontDialog*>(dialog);
        if (!fonts)
            return false;
        QFont font;
        font.fromString(line.value(3));
        fonts->setCurrentFont(font);
        QPushButton* ok = nullptr;
        for (QDialogButtonBox* box : fonts->findChildren<QDialogButtonBox*>())
            if (QPushButton* b = box->button(QDialogButtonBox::Ok))
                ok = b;
        if (ok)
            realinput::Click(ok);
        else
            fonts->accept();
        return true;
    }
    QWidget* w = FindControl(dialog, line.value(3));
    if (!w || !w->isEnabled())
        return false;
    Ran(QStringLiteral("dialog control ") + QString::fromLatin1(w->metaObject()->className()),
        title + QStringLiteral(" > ") + line.value(3));
    if (op == QLatin1String("press")) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button)
            return false;
        // A push button of a dialog of the program's own is judged as a
        // menu's command is: one that leaves no trace is a dead control.
        // Qt's own choosers are not ours to judge.
        const bool judged = (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)) && !ChosenAlready(button)
                            && !qobject_cast<QColorDialog*>(dialog) && !qobject_cast<QFontDialog*>(dialog)
                            && !qobject_cast<QFileDialog*>(dialog) && !HeldFileDialog(dialog)
                            && !qobject_cast<QPrintPreviewDialog*>(dialog);
        bool menu = false;
        if (auto* push = qobject_cast<QPushButton*>(button))
            menu = push->menu() != nullptr;
        else if (auto* tool = qobject_cast<QToolButton*>(button))
            menu = tool->menu() != nullptr || tool->popupMode() == QToolButton::InstantPopup;
        if (judged)
            BeginCommand(ButtonKey(title, button, line.value(3)), dialog, true);
        realinput::Click(button);
        if (judged) {
            // A button's menu that showed is what it did, whatever the
            // trader chose in it.
            if (menu && !m_watches.empty())
                m_watches.back().dialog = true;
            EndCommand();
        }
        return true;
    }
    const QString value = line.value(4);
    if (op == QLatin1String("type")) {
        // The text field of an editable list: typed over.
        auto* combo = qobject_cast<QComboBox*>(w);
        if (!combo || !combo->lineEdit())
            return false;
        QLineEdit* edit = combo->lineEdit();
        realinput::Click(edit);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, value);
        return true;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        realinput::Click(edit);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        if (!value.isEmpty() && edit)
            QTest::keyClicks(edit, value);
    } else if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)) {
        QWidget* area = qobject_cast<QAbstractScrollArea*>(w)->viewport();
        realinput::Click(area);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Delete);
        QTest::keyClicks(w, value.left(120));
    } else if (qobject_cast<QSpinBox*>(w) || qobject_cast<QDoubleSpinBox*>(w)) {
        // The number typed over the old one; Tab leaves the field.
        realinput::Click(w, QPoint(6, w->height() / 2));
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, value);
        if (w)
            QTest::keyClick(w, Qt::Key_Tab);
    } else if (qobject_cast<QAbstractSpinBox*>(w)) {
        QTest::keyClick(w, value == QLatin1String("Down") ? Qt::Key_Down : Qt::Key_Up);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        const int index = std::min(value.toInt(), combo->count() - 1);
        // Through the open list, the row clicked.
        if (index >= 0) {
            m_stepContext.push_back({nullptr, dialog.data(), true});
            realinput::Pick(combo, combo->itemText(index));
            m_stepContext.pop_back();
            realinput::CloseOpenMenus();
        }
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        // "how:row[:text]": the row, by its first cell's text where the
        // trail names it (a list whose order a measure decides may show it
        // elsewhere in the replay), else by its place.
        const QString how = value.section(u':', 0, 0);
        int row = value.section(u':', 1, 1).toInt();
        const QString rowNamed = value.section(u':', 2);
        QAbstractItemModel* model = view->model();
        if (!model)
            return false;
        const int rows = model->rowCount(view->rootIndex());
        if (!rowNamed.isEmpty() && (row >= rows || RowText(view, row) != rowNamed))
            for (int r = 0; r < rows; ++r)
                if (RowText(view, r) == rowNamed) {
                    row = r;
                    break;
                }
        if (row >= rows)
            return false;
        const QModelIndex index = model->index(row, 0, view->rootIndex());
        view->scrollTo(index);
        const QPoint center = view->visualRect(index).center();
        if (!view->viewport()->rect().contains(center))
            return false;
        QPointer<QAbstractItemView> alive = view;
        const QString rowText = RowKey(index);
        const QList<QMdiSubWindow*> before = m_demo.Windows();
        realinput::Click(view->viewport(), center);
        if (alive && how == QLatin1String("check"))
            QTest::keyClick(alive, Qt::Key_Space);
        else if (alive && how == QLatin1String("dclick"))
            realinput::DoubleClick(alive->viewport(), center);
        // What the row opened (a table list's row its table's window), for
        // the walks that want that kind of window: the window its caption
        // names (new, or brought up when one was open), not one an earlier
        // step opened meanwhile. A double click that opened nothing is not
        // tried again for that.
        bool opens = false;
        const QString named = index.data().toString().simplified();
        for (QMdiSubWindow* opened : m_demo.Windows())
            if (opened->widget() && !named.isEmpty() && Stable(opened->windowTitle()).endsWith(u' ' + named)
                && (!before.contains(opened) || opened == m_demo.Frame().MdiArea()->activeSubWindow())) {
                m_opens.insert(rowText, WindowKind(opened));
                if (dialog)
                    m_opens.insert(RowListKey(dialog), QStringLiteral("windows"));
                opens = true;
                break;
            }
        if (!opens && how == QLatin1String("dclick") && !m_opens.contains(rowText))
            m_opens.insert(rowText, QStringLiteral("-"));
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        const int index = value.toInt();
        if (index < 0 || index >= tabs->count())
            return false;
        realinput::Click(tabs, tabs->tabRect(index).center());
    } else if (qobject_cast<QSlider*>(w)) {
        const Qt::Key key = KeyOf(value);
        QTest::keyClick(w, key == Qt::Key_unknown ? Qt::Key_PageUp : key);
    } else if (qobject_cast<QAbstractButton*>(w)) {
        realinput::Click(w);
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
    // File > Disconnect, then File > Connect..., as the trader does it.
    const bool down = DoMenu({QStringLiteral("File"), QStringLiteral("Disconnect")});
    const bool up = DoMenu({QStringLiteral("File"), QStringLiteral("Connect...")});
    // A slot a client connected is the client's, and Connect... is grey
    // there: the trader takes it back in the connection manager, whose
    // Connect hands it to the trader.
    if (!up && !m_demo.App().IsLocked() && m_demo.App().CurrentSlot() == 0 && m_demo.Slot().GetState() == SS_DISCONNECTED
        && m_demo.Slot().m_bAutomationConnect.load())
        return ConnectFromManager() || down;
    return down || up;
}

bool CWalker::ConnectFromManager()
{
    auto manager = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<CConnStatsDlg*>(w); m && m->isVisible())
                return m;
        return static_cast<CConnStatsDlg*>(nullptr);
    };
    if (!manager())
        DoMenu({QStringLiteral("View"), QStringLiteral("Connection Manager")});
    CConnStatsDlg* dialog = manager();
    auto* view = dialog ? dialog->findChild<QAbstractItemView*>(QStringLiteral("ctl%1").arg(CConnStatsDlg::kControlList)) : nullptr;
    auto* model = view ? dynamic_cast<CConnStatsModel*>(view->model()) : nullptr;
    const int row = model ? model->RowOfSlot(0) : -1;
    QString why;
    if (row < 0 || !realinput::ClickRow(view, row, 0, Qt::NoModifier, &why)) {
        std::fprintf(stderr, "walk: step %d: slot 00 not chosen in the connection manager: %s\n", m_nDone,
                     qPrintable(why.isEmpty() ? QStringLiteral("no row") : why));
        return false;
    }
    BeginCommand(QStringLiteral("connection manager: Connect"), dialog);
    const QRect place = view->visualRect(model->index(row, 0));
    // The step chooses in the menu it opens itself: no step of the walk's
    // answers that menu meanwhile.
    m_stepContext.push_back({nullptr, TopDialogNow(), true});
    const realinput::MenuResult result =
        realinput::RightClickAndChoose(view->viewport(), place.center(), {realinput::Item(QStringLiteral("Connect"))});
    m_stepContext.pop_back();
    if (!result.chosen)
        std::fprintf(stderr, "walk: step %d: Connect not chosen in the connection manager: %s\n", m_nDone,
                     qPrintable(result.why));
    EndCommand();
    return result.chosen;
}

bool CWalker::DoLock()
{
    m_demo.Frame().UpdateCommandUI();
    if (m_demo.App().IsLocked())
        return false;
    return DoMenu({QStringLiteral("File"), QStringLiteral("Lock")});
}

// --- What the trader saw ---------------------------------------------------------------------------------

CWalker::Seen CWalker::Look(QWidget* target, bool traceDialog) const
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
    QWidget* picture = traceDialog ? nullptr : target;
    if (traceDialog)
        seen.dialog = DialogTrace(target);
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
    seen.sent = m_nTraderSent.load();
    return seen;
}

void CWalker::BeginCommand(const QString& key, QWidget* target, bool traceDialog)
{
    Watch watch;
    watch.key = key;
    watch.target = target;
    watch.traceDialog = traceDialog;
    watch.line = m_nLine;
    watch.before = Look(target, traceDialog);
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
    CheckFits();
    Watch watch = std::move(m_watches.back());
    m_watches.pop_back();
    if (watch.line >= 0) {
        QString& given = m_lineCommands[watch.line];
        given += (given.isEmpty() ? QString() : QStringLiteral("; ")) + watch.key;
    }
    if (watch.key.startsWith(u'?') || m_bStop || !m_demo.Running() || !m_demo.App().MainFrame())
        return;
    bool seen = watch.dialog;
    // A dialog's button that closed its dialog was seen; one whose dialog
    // is still up is judged by what the dialog shows.
    if (!seen && watch.traceDialog && (!watch.target || !watch.target->isVisible()))
        seen = true;
    if (!seen)
        seen = !(Look(watch.target, watch.traceDialog) == watch.before);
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

void CWalker::CheckFits()
{
    if (!m_demo.Running() || !m_demo.App().MainFrame())
        return;
    auto report = [this](const QString& key, const QString& what) {
        if (m_unfitKeys.contains(key))
            return;
        m_unfitKeys.insert(key);
        m_unfit << key + QStringLiteral(": ") + what;
        std::fprintf(stderr, "walk: step %d: %s does not fit the screen: %s\n", m_nDone, qPrintable(key), qPrintable(what));
    };
    auto rect = [](const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
    // A window or dialog of its own on the desktop: its frame within the
    // room its screen leaves (the taskbar's and panels' room taken).
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || qobject_cast<QMenu*>(w) || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)
            continue;
        const QScreen* screen = w->screen();
        if (!screen)
            continue;
        const QRect room = screen->availableGeometry();
        const QRect frame = w->frameGeometry();
        if (!room.contains(frame))
            report(ToolName(w),
                   QStringLiteral("frame %1, the screen's room %2").arg(rect(frame), rect(room)));
    }
    // A window of the frame, as it opens: no larger than the frame's room
    // for windows (a trader moves it where he likes later, and the area
    // scrolls to a window moved past its edge).
    QMdiArea* area = m_demo.Frame().MdiArea();
    const QSize room = area->viewport()->size();
    for (QMdiSubWindow* w : m_demo.Windows()) {
        if (!w->widget() || !w->isVisible() || w->isMinimized() || w->isMaximized() || m_fitChecked.contains(w))
            continue;
        m_fitChecked.insert(w);
        QObject::connect(w, &QObject::destroyed, &m_urls, [this, w] { m_fitChecked.remove(w); });
        const QSize size = w->frameGeometry().size();
        if (size.width() > room.width() || size.height() > room.height())
            report(WindowKind(w) + u'|' + Stable(OneLine(w->windowTitle())).remove(QRegularExpression(QStringLiteral("\\s*\\(\\d+\\)"))),
                   QStringLiteral("opened at %1x%2, the frame's room for windows %3x%4")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(room.width())
                       .arg(room.height()));
    }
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
