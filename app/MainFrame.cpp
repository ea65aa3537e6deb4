#include "app/MainFrame.h"

#include "app/AppMessageBox.h"
#include "app/ChildFrames.h"
#include "app/ResourcesMenu.h"
#include "app/ShellMessages.h"
#include "platform/HappensBefore.h"
#include "app/ShellUtilities.h"
#include "app/VormlinkApp.h"
#include "controls/ComboBoxAuto.h"
#include "controls/LoopGuard.h"
#include "controls/CommandIds.h"
#include "controls/StatusBarPanes.h"
#include "controls/ToolBarEx.h"
#include "controls/WindowPlacement.h"
#include "core/EventList.h"
#include "core/LogSettings.h"
#include "core/LogTrace.h"
#include "core/ScaledDecimal.h"
#include "core/Separators.h"
#include "platform/Profile.h"
#include "resources/CommandIcons.h"
#include "resources/ResourceImages.h"
#include "resources/ToolbarResources.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString kInit = QStringLiteral("Initialization");
// The action properties that keep a command's own tooltip and status tip.
constexpr char kPlainTip[] = "vlPlainTip";
constexpr char kPlainStatusTip[] = "vlPlainStatusTip";
const QString kBarState = QStringLiteral("BS_123-Summary");

constexpr int kConnectionIcons[] = {147, 149, 150, 151, 156, 218, 219, 220, 221, 222, 223, 224, 225, -1};
constexpr int kRequestIcons[] = {190, 191, 192, 193, 194, 227, 195};
constexpr int kTransferIcons[] = {195, 196, 197, 198, 199, -1};

constexpr int kPaneIds[] = {0, 35002, 35000, 35003, 35001, 35004, 35005, 35008, 35007};
constexpr int kIconPanes[] = {35001, 35004, 35005};

// The tool windows: dialog, section of their "Visible" value, title of the
// stand-in shown until a window folder registers the real one.
struct ToolWindowInfo {
    ToolWindow which;
    const char* section;
    const char* title;
    int command;
};
constexpr ToolWindowInfo kToolWindows[] = {
    {ToolWindow::ConnectionManager, "Dialogs\\ConnManager", "Connection Manager", cmd::ConnectionManager},
    {ToolWindow::TableStats, "Dialogs\\TableStatsDlg", "Table Statistics", cmd::TableStats},
    {ToolWindow::FieldChooser, "Dialogs\\FieldChooserDlg", "Field Chooser", cmd::FieldChooser},
    {ToolWindow::EventViewer, "Dialogs\\EventViewerDlg", "Event Viewer", cmd::Events},
};

// The toolbar strips whose pictures the menus show, in loading order.
constexpr int kMenuImageStrips[] = {158, 140, 184, 334, 336, 195, 176, 259, 214, 183, 196, 203, 190, 186, 329};

// The 33 table commands a disconnection greys, in their order.
constexpr int kTableCommands[] = {33909, 34099, 33906, 33907, 33911, 33900, 33908, 33934, 33936, 33935, 34304,
                                  33929, 34300, 33916, 33901, 33918, 33917, 33925, 34311, 33902, 33903, 33904,
                                  33905, 34244, 34116, 34117, 33910, 33912, 33913, 33914, 33924, 33915, 33953};

struct MenuItem {
    int id;            // 0: separator
    const char* text;
};

struct MenuDef {
    const char* title;
    std::vector<MenuItem> items;
};

const std::vector<MenuDef>& MainMenu()
{
    static const std::vector<MenuDef> menus = {
        {"&File",
         {{32870, "&Connect..."}, {32871, "&Disconnect"}, {32869, "Disconnect and Exit"}, {0, nullptr},
          {32872, "Options..."}, {39003, "Slot &Collection..."}, {39002, "Main Properties..."}, {0, nullptr},
          {32873, "Change Pass&word..."}, {32956, "Lock"}, {0, nullptr}, {57665, "E&xit"}}},
        {"&View",
         {{59392, "&Standard"}, {59632, "&Work"}, {59639, "&Charts"}, {59393, "Status &Bar"}, {0, nullptr},
          {32879, "Connection Manager"}, {32906, "Table Statistics"}, {32908, "Field Chooser"}, {32913, "Events"},
          {0, nullptr}, {32773, "Refresh"}, {32770, "Fast Refresh"}, {34001, "Refresh All"}}},
        {"&Tables",
         {{33909, "Securities"}, {34124, "Liquid Securities"}, {34099, "Cross Rates"}, {33906, "Orderbook"},
          {0, nullptr}, {33907, "Orders"}, {33922, "Stop Orders"}, {33911, "Trades"}, {33900, "All Trades"},
          {0, nullptr}, {33908, "Positions"}, {33916, "Firm Holding"}, {33934, "Clearing Positions"},
          {33935, "Risk Rates"}, {34304, "Indicative Risk Rates"}, {33929, "Risk Info"}, {34300, "Assets"},
          {33927, "Delivery Report"}, {0, nullptr}, {33901, "Messages"}, {33918, "News"}, {33917, "Indexes"},
          {33925, "Currencies"}, {34311, "Complex Product Types"}, {33921, "Rating"}, {0, nullptr},
          {33903, "Firms"}, {33913, "Accounts"}, {33904, "Markets"}, {33902, "Boards"}, {33919, "Contracts"}}},
        {"&Orders",
         {{36000, "&Add Order..."}, {36003, "A&dd Address Order..."}, {0, nullptr}, {32909, "&Prepare Orders..."},
          {32916, "Select &Instruments..."}, {32877, "Register..."}}},
        {"&Charts",
         {{34098, "New Chart..."}, {33953, "Plot"}, {33957, "Open MetaStock Data..."}, {33958, "New Security"},
          {32957, "Open Structure"}}},
        {"&Window", {{57650, "&Cascade"}, {57651, "&Tile Horizontally"}, {57652, "Tile &Vertically"}, {57649, "&Arrange Icons"}}},
        {"&Resources", {{33044, "(No Resources)"}}},
        {"&Help",
         {{57667, "&Help Topics"}, {0, nullptr}, {33960, "Home &Page"}, {34120, "&Feedback..."},
          {37300, "Check for Updates"}, {0, nullptr}, {39000, "English"}, {39001, "Russian"}, {0, nullptr},
          {57664, "&About..."}}},
    };
    return menus;
}

int ConnectionIconCount() { return int(std::size(kConnectionIcons)); }

QPixmap IconPixmap(int resource)
{
    return resource < 0 ? QPixmap() : LoadResIcon(resource);
}

// The button pictures of a toolbar strip, one per button that is no separator.
QList<QPixmap> StripImages(int id, const ToolbarResource& toolbar)
{
    QList<QPixmap> images;
    const QPixmap strip = LoadResBitmap(id);
    if (strip.isNull() || toolbar.width <= 0)
        return images;
    int x = 0;
    for (int command : toolbar.commands) {
        if (command == 0)
            continue;
        images.append(x + toolbar.width <= strip.width() ? strip.copy(x, 0, toolbar.width, toolbar.height) : QPixmap());
        x += toolbar.width;
    }
    return images;
}

QKeySequence KeyOf(const AccelEntry& entry)
{
    int modifiers = 0;
    if (entry.flags & AccelEntry::Control)
        modifiers |= Qt::ControlModifier;
    if (entry.flags & AccelEntry::Shift)
        modifiers |= Qt::ShiftModifier;
    if (entry.flags & AccelEntry::Alt)
        modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(entry.key)));
}

} // namespace

std::vector<int> TileShares(const std::vector<int>& wanted, int room)
{
    std::vector<int> shares(wanted.size());
    const auto n = int64_t(wanted.size());
    if (n == 0)
        return shares;
    int64_t sum = 0;
    for (const int w : wanted)
        sum += std::max(0, w);
    if (sum <= room) {
        // Room for every length: each gets its own and an even part of what is left.
        const int64_t extra = room - sum;
        for (int64_t i = 0; i < n; ++i)
            shares[size_t(i)] = std::max(0, wanted[size_t(i)]) + int(extra * (i + 1) / n - extra * i / n);
        return shares;
    }
    // Too little room: each length gives up the same part of itself.
    int64_t before = 0;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t after = before + std::max(0, wanted[size_t(i)]);
        shares[size_t(i)] = int(room * after / sum - room * before / sum);
        before = after;
    }
    return shares;
}

CMainFrame::CMainFrame(CVormlinkApp& app) : QMainWindow(nullptr), m_app(app), m_relay(*this)
{
    setObjectName(QStringLiteral("MainFrame"));
    setAttribute(Qt::WA_DeleteOnClose, false);
}

CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
    // The children go after this class's part: none of their signals may
    // reach it any more.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    // The event log stops posting to the viewer before it goes.
    if (QWidget* viewer = m_toolWindows[3]; viewer && GetEventViewerWindow() == viewer)
        SetEventViewerWindow(nullptr);
    m_menuManager.ReleaseAll();
}

// --- Creation ------------------------------------------------------------------------------

QAction* CMainFrame::MakeAction(int id, const QString& text)
{
    if (QAction* existing = m_actions.value(id))
        return existing;
    auto* action = new QAction(text, this);
    SetCommandId(action, id);
    action->setIcon(CommandIcon(id));
    // The prompt and tooltip of a command are its string: "prompt\ntooltip".
    const QString prompt = LoadResString(id);
    if (!prompt.isEmpty()) {
        const qsizetype nl = prompt.indexOf(QLatin1Char('\n'));
        action->setStatusTip(nl < 0 ? prompt : prompt.left(nl));
        action->setToolTip(nl < 0 ? QString(text).remove(QLatin1Char('&')) : prompt.mid(nl + 1));
    }
    // What it says while enabled, back once a greyed command's reason goes.
    action->setProperty(kPlainTip, action->toolTip());
    action->setProperty(kPlainStatusTip, action->statusTip());
    connect(action, &QAction::triggered, this, [this, id, action] {
        // A modal dialog up means the trader is answering something first,
        // often a slot's worker that waits for that answer: a command of
        // the frame's shortcuts that slipped past the dialog would open its
        // own window over it and may wait for that very worker. The dialog
        // is shown to the trader instead. Commands meant for every window
        // (the lock's key) still run.
        if (QWidget* modal = QApplication::activeModalWidget();
            modal && modal != this && action->shortcutContext() != Qt::ApplicationShortcut) {
            QApplication::beep();
            modal->raise();
            modal->activateWindow();
            return;
        }
        UpdateCommandUI();
        m_app.Commands().Execute(id);
        UpdateCommandUI();
    });
    m_actions.insert(id, action);
    addAction(action);   // accelerators work whichever menu holds it
    return action;
}

void CMainFrame::BuildMenus()
{
    for (const MenuDef& def : MainMenu()) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(def.title));
        for (const MenuItem& item : def.items) {
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            if (item.id == cmd::WindowCascade)
                m_pWindowMenu = menu;
            if (item.id == cmd::ResourcesEmpty) {
                m_pResourcesMenu = menu;
                QAction* empty = menu->addAction(LoadResString(cmd::ResourcesEmpty));
                SetCommandId(empty, cmd::ResourcesEmpty);
                empty->setEnabled(false);
                continue;
            }
            menu->addAction(MakeAction(item.id, QString::fromLatin1(item.text)));
        }
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            if (menu == m_pResourcesMenu)
                BuildResourcesMenu(menu);
            if (menu == m_pWindowMenu)
                FillWindowList(menu);
            UpdateCommandUI();
        });
    }
    const AcceleratorTable table = LoadResAccelerators(128);
    for (const AccelEntry& entry : table) {
        if (!(entry.flags & AccelEntry::VirtKey))
            continue;
        QAction* action = m_actions.value(entry.command);
        if (!action)
            action = MakeAction(entry.command, QString());
        QList<QKeySequence> keys = action->shortcuts();
        keys.append(KeyOf(entry));
        action->setShortcuts(keys);
    }
}

bool CMainFrame::CreateToolBars()
{
    struct BarDef {
        const char* title;
        int controlId;
        int resource;
        Qt::ToolBarArea area;
    };
    static constexpr BarDef kBars[] = {
        {"Standard", 59392, 186, Qt::TopToolBarArea},
        {"Work", 140, 185, Qt::TopToolBarArea},
        {"Charts", 211, 211, Qt::RightToolBarArea},
    };
    for (size_t b = 0; b < std::size(kBars); ++b) {
        const BarDef& def = kBars[b];
        ToolbarResource resource;
        if (!LoadResToolbar(def.resource, resource))
            return false;
        auto* bar = new CToolBarEx(QString::fromLatin1(def.title), this);
        bar->setObjectName(QStringLiteral("ctl%1").arg(def.controlId));
        bar->setIconSize(QSize(resource.width, resource.height));
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        const QList<QPixmap> images = StripImages(def.resource, resource);
        int image = 0;
        for (int command : resource.commands) {
            if (command == 0) {
                bar->addSeparator();
                continue;
            }
            const QPixmap picture = image < images.size() ? images[image] : QPixmap();
            ++image;
            if (command == cmd::SlotSelector || command == cmd::CurrentSpace) {
                // Places of hosted controls: buttons of the bar's own.
                bar->AddCommand(command, QString(), QIcon(picture));
                continue;
            }
            QAction* action = m_actions.value(command);
            if (!action)
                action = MakeAction(command, LoadResString(command).section(QLatin1Char('\n'), 1, 1));
            if (action->icon().isNull() && !picture.isNull())
                action->setIcon(QIcon(picture));
            bar->addAction(action);
        }
        addToolBar(def.area, bar);
        m_bars[b] = bar;
        if (b == 0) {
            // The slot selector in the place of its button.
            m_nSlotComboWidth = AppProfile() ? AppProfile()->GetProfileInt(kInit, QStringLiteral("SlotComboWidth"), 150)
                                             : 150;
            m_pSlotCombo = qobject_cast<CComboBoxAuto*>(bar->InsertControl(
                &CComboBoxAuto::staticMetaObject, QString(), QRect(-m_nSlotComboWidth, -450, 0, 0), cmd::SlotSelector));
            if (!m_pSlotCombo)
                return false;
            m_pSlotCombo->setFixedWidth(m_nSlotComboWidth);
            m_pSlotCombo->setToolTip(QStringLiteral("Current Slot"));
            m_pSlotCombo->setMaxVisibleItems(20);
            // The terminal shows no workspace selector: its separator and
            // button after the slot selector go.
            const QList<QAction*> actions = bar->actions();
            for (int i = 0; i < 2 && actions.size() > 7; ++i) {
                QAction* gone = bar->actions().value(7);
                bar->removeAction(gone);
                if (gone && gone->parent() == bar)
                    delete gone;
            }
            connect(m_pSlotCombo, &QComboBox::activated, this, [this](int) { OnSlotChosen(); });
            connect(m_pSlotCombo->lineEdit(), &QLineEdit::textEdited, this,
                    [this](const QString& typed) { OnSlotTyped(typed); });
        }
    }
    return true;
}

namespace {

// The widest texts the date and clock panes show: two-digit days, months and
// hours, so the panes never cut the last digit off.
constexpr const char* kDateSample = "00.00.0000";
constexpr const char* kTimeSample = "00:00:00";

} // namespace

bool CMainFrame::CreateStatusBar()
{
    m_pStatusBar = new CPaneStatusBar(this);
    m_pStatusBar->setObjectName(QStringLiteral("ctl59393"));
    setStatusBar(m_pStatusBar);
    if (!m_pStatusBar->SetIndicators(std::vector<int>(std::begin(kPaneIds), std::end(kPaneIds))))
        return false;
    const QFontMetrics fm(m_pStatusBar->font());
    auto width = [&fm](const char* sample) { return fm.horizontalAdvance(QString::fromLatin1(sample)); };
    m_pStatusBar->SetPaneInfo(0, 0, CPaneStatusBar::Stretch | CPaneStatusBar::NoBorders, 0);
    m_pStatusBar->SetPaneInfo(1, 35002, 0, width("Opening SVR_CONNECTIONS"));
    m_pStatusBar->SetPaneInfo(2, 35000, 0, width("00:00:00.00"));
    m_pStatusBar->SetPaneInfo(3, 35003, 0, width("[CLIENT]"));
    // The icon panes are as wide as their sample text, and hold a 16-pixel icon.
    const int iconWidth = std::max(width("00"), 16);
    m_pStatusBar->SetPaneInfo(4, 35001, 0, iconWidth);
    m_pStatusBar->SetPaneInfo(5, 35004, 0, iconWidth);
    m_pStatusBar->SetPaneInfo(6, 35005, 0, iconWidth);
    m_pStatusBar->SetPaneInfo(7, 35008, 0, width(kDateSample));
    m_pStatusBar->SetPaneInfo(8, 35007, 0, width(kTimeSample));
    m_pStatusBar->SetPaneText(0, CPaneStatusBar::IdleMessage());
    for (size_t i = 0; i < m_icons.size(); ++i) {
        auto* icon = new CStatusStatic;
        if (!icon->Create(m_pStatusBar, kIconPanes[i]))
            return false;
        m_icons[i] = icon;
    }
    SetConnectionIcon(0);
    SetRequestIcon(0);
    SetTransferIcon(0);
    connect(m_pStatusBar, &CPaneStatusBar::PanesLaidOut, this, [this] { PlaceIcons(); });
    return true;
}

bool CMainFrame::CreateToolWindows()
{
    for (size_t i = 0; i < std::size(kToolWindows); ++i) {
        const ToolWindowInfo& info = kToolWindows[i];
        QWidget* window = nullptr;
        if (const ToolWindowFactory factory = FindToolWindow(info.which))
            window = factory(this);
        if (!window) {
            // Until a window folder registers it: an empty window of its name.
            auto* standIn = new QDialog(this);
            standIn->setWindowTitle(QString::fromLatin1(info.title));
            standIn->setModal(false);
            standIn->resize(360, 240);
            const bool visible = AppProfile() && AppProfile()->GetProfileInt(QString::fromLatin1(info.section),
                                                                             QStringLiteral("Visible"), 0);
            standIn->setVisible(visible);
            window = standIn;
        }
        window->setObjectName(QStringLiteral("ctl%1").arg(int(info.which)));
        m_toolWindows[i] = window;
    }
    if (FindToolWindow(ToolWindow::EventViewer))
        SetEventViewerWindow(m_toolWindows[3]);
    return true;
}

bool CMainFrame::Create()
{
    m_pMdi = new QMdiArea(this);
    m_pMdi->setObjectName(QStringLiteral("MdiArea"));
    if (m_app.m_settings.mainScroll) {
        m_pMdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_pMdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    setCentralWidget(m_pMdi);
    EnsureIconTheme();
    // The title names the active window, and follows that window's own
    // title as it changes (a table's row count, a chart's caption).
    connect(m_pMdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
        if (active && !active->property("vlTitleWatched").toBool()) {
            active->setProperty("vlTitleWatched", true);
            connect(active, &QWidget::windowTitleChanged, this, [this, active] {
                if (m_pMdi->activeSubWindow() == active)
                    UpdateFrameTitle();
            });
        }
        UpdateFrameTitle();
    });
    // Every window of the terminal, the MDI children included, shows its icon.
    QApplication::setWindowIcon(QIcon(LoadResIcon(128)));
    setWindowIcon(QIcon(LoadResIcon(128)));

    AddFrameCommands();
    AddSlotCommands();
    AddResourceCommands();
    BuildMenus();
    if (!CreateToolBars() || !CreateStatusBar() || !CreateToolWindows())
        return false;

    m_menuManager.Install(this);
    m_menuManager.SetFrameAccelerators(std::make_shared<AcceleratorTable>(LoadResAccelerators(128)));
    for (int strip : kMenuImageStrips)
        m_menuManager.LoadToolbar(strip);

    if (AppProfile()) {
        QByteArray state;
        if (AppProfile()->GetProfileBinary(kBarState, QStringLiteral("State"), state))
            restoreState(state);   // a layout that does not load leaves the bars as made
    }
    PlaceIcons();

    m_pUpdateTimer = new QTimer(this);
    m_pUpdateTimer->setInterval(250);
    connect(m_pUpdateTimer, &QTimer::timeout, this, [this] {
        UpdateCommandUI();
        UpdateStartingCursor();
    });
    m_pUpdateTimer->start();
    m_pCloseTimer = new QTimer(this);
    m_pCloseTimer->setInterval(100);
    connect(m_pCloseTimer, &QTimer::timeout, this, [this] { CloseWhenAllDown(); });

    qApp->installEventFilter(this);
    resize(900, 600);
    return true;
}

void CMainFrame::AddFrameCommands()
{
    CCommandTable& c = m_app.Commands();
    for (const ToolWindowInfo& info : kToolWindows) {
        const ToolWindow which = info.which;
        const int index = int(&info - kToolWindows);
        c.Add(info.command, [this, which] { ToggleToolWindow(which); },
              [this, index](CmdState& s) {
                  s.Enable(m_toolWindows[size_t(index)] != nullptr);
                  s.SetCheck(m_toolWindows[size_t(index)] && m_toolWindows[size_t(index)]->isVisible());
              });
    }
    c.Add(cmd::ToolbarWork, [this] { ToggleBar(m_bars[1]); },
          [this](CmdState& s) {
              s.Enable(!m_app.IsScreenLocked());
              s.SetCheck(m_bars[1] && m_bars[1]->isVisible());
          });
    c.Add(cmd::ToolbarCharts, [this] { ToggleBar(m_bars[2]); },
          [this](CmdState& s) {
              s.Enable(!m_app.IsScreenLocked());
              s.SetCheck(m_bars[2] && m_bars[2]->isVisible());
          });
    c.Add(cmd::ToolbarStandard, [this] { ToggleBar(m_bars[0]); },
          [this](CmdState& s) { s.SetCheck(m_bars[0] && m_bars[0]->isVisible()); });
    c.Add(cmd::StatusBar, [this] { ToggleBar(m_pStatusBar); },
          [this](CmdState& s) {
              s.Enable(!m_app.IsScreenLocked());
              s.SetCheck(m_pStatusBar && m_pStatusBar->isVisible());
          });
    // The bars of the active window.
    for (const int id : {int(cmd::ChildToolbar), int(cmd::ChildStatusBar)})
        c.Add(id,
              [this, id] {
                  if (CChildFrameBase* active = ActiveChildFrame())
                      active->FrameBarCommand(id, true, nullptr);
              },
              [this, id](CmdState& s) {
                  bool shown = false;
                  CChildFrameBase* active = ActiveChildFrame();
                  s.Enable(active && active->FrameBarCommand(id, false, &shown));
                  s.SetCheck(shown);
              });
    // Printing is the active window's view's.
    for (const int id : {int(cmd::FilePrint), int(cmd::FilePrintPreview)})
        c.Add(id,
              [this, id] {
                  if (CChildFrameBase* active = ActiveChildFrame())
                      active->ViewPrintCommand(id, true, nullptr);
              },
              [this, id](CmdState& s) {
                  bool enabled = false;
                  CChildFrameBase* active = ActiveChildFrame();
                  s.Enable(active && active->ViewPrintCommand(id, false, &enabled) && enabled);
              });
    // An arrangement that would move nothing is greyed, saying why.
    auto arranging = [this](int id) {
        return [this, id](CmdState& s) {
            s.Enable(!m_app.IsScreenLocked());
            if (s.enabled) {
                const QString why = ArrangeGreyedReason(id);
                s.GreyIf(!why.isEmpty(), why);
            }
        };
    };
    c.Add(cmd::WindowCascade, [this] { CascadeWindows(); }, arranging(cmd::WindowCascade));
    c.Add(cmd::WindowTileHorz, [this] { TileWindows(false); }, arranging(cmd::WindowTileHorz));
    c.Add(cmd::WindowTileVert, [this] { TileWindows(true); }, arranging(cmd::WindowTileVert));
    c.Add(cmd::WindowArrange, [this] { ArrangeIcons(); }, arranging(cmd::WindowArrange));
    c.Add(cmd::Exit, [this] { close(); }, [this](CmdState& s) { s.Enable(!m_app.IsExitLocked()); });
}

void CMainFrame::AddResourceCommands()
{
    CCommandTable& c = m_app.Commands();
    for (int id = cmd::FirstResource; id <= cmd::LastResource; ++id) {
        c.Add(id, [this, id] {
            CRequestSocket* slot = m_app.CurrentSession();
            if (!slot)
                return;
            const std::vector<ResourceMenuRecord> records = m_menuRecords.value(m_app.CurrentSlot());
            const int index = ResourceRecordOfCommand(id, records);
            if (index >= 0)
                ShellOpen(records[size_t(index)].link);
        });
    }
}

// --- Placement -----------------------------------------------------------------------------------

int CMainFrame::ApplyStartPlacement(const QRect& screenRect)
{
    QRect screen = screenRect;
    if (screen.isEmpty() && QGuiApplication::primaryScreen())
        screen = QGuiApplication::primaryScreen()->geometry();
    const int w = screen.width();
    const int h = screen.height();
    const int dx0 = screen.left() + (w - 2 * w / 3) / 2;
    const int dy0 = screen.top() + (h - 2 * h / 3) / 2;
    const int dx1 = dx0 + 2 * w / 3;
    const int dy1 = dy0 + 2 * h / 3;
    const CProfile* p = AppProfile();
    auto read = [p](const char* name, int fallback) {
        return p ? p->GetProfileInt(kInit, QString::fromLatin1(name), fallback) : fallback;
    };
    int x0 = read("x0", dx0), y0 = read("y0", dy0), x1 = read("x1", dx1), y1 = read("y1", dy1);
    if (x0 == x1 || y0 == y1) {
        x0 = dx0;
        y0 = dy0;
        x1 = dx1;
        y1 = dy1;
    }
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    QRect rect(x0, y0, x1 - x0, y1 - y0);
    QByteArray bytes;
    WindowPlacement placement;
    if (p && p->GetProfileBinary(kInit, QStringLiteral("WP"), bytes) && DecodeWindowPlacement(bytes, placement))
        rect = placement.normal;
    // The window comes back whole on the screen it opens on, as a desktop
    // program does: a place saved on a larger screen or another monitor
    // layout moves in, and a size larger than the screen is cut to it.
    QRect room = screenRect;
    if (room.isEmpty()) {
        const QScreen* on = QGuiApplication::screenAt(rect.center());
        if (!on)
            on = QGuiApplication::primaryScreen();
        room = on ? on->availableGeometry() : QRect();
    }
    if (!rect.isEmpty())
        rect = FitInside(rect, room);
    if (read("Zoomed", 1) == 1) {
        setGeometry(rect);
        return WindowPlacement::ShowMaximized;
    }
    if (read("Iconic", 0) == 1)
        return WindowPlacement::ShowMaximized;   // never started minimised
    if (!rect.isEmpty())
        setGeometry(rect);
    return WindowPlacement::ShowNormal;
}

void CMainFrame::ShowWithCommand(int showCommand)
{
    if (showCommand == WindowPlacement::ShowMaximized)
        showMaximized();
    else
        showNormal();
    UpdateCommandUI();
}

void CMainFrame::SaveFramePlacement()
{
    CProfile* p = AppProfile();
    if (!p)
        return;
    if (isMinimized()) {
        // Only the fact: the normal position stays as it was last written.
        p->WriteProfileInt(kInit, QStringLiteral("Iconic"), 1);
        return;
    }
    WindowPlacement placement = CurrentWindowPlacement(this);
    // A window asked to maximize that no window manager maximized (a bare X
    // server has none) stands where it is, and may have been moved or sized
    // there: its own place is what comes back, not the request.
    bool maximized = isMaximized();
    if (maximized) {
        if (const QScreen* on = screen()) {
            constexpr int kSlack = 16;   // a panel or a frame edge the manager keeps
            const QSize room = on->availableGeometry().size();
            const QSize frame = frameGeometry().size();
            maximized = frame.width() + kSlack >= room.width() && frame.height() + kSlack >= room.height();
        }
        if (!maximized) {
            placement.normal = geometry();
            placement.showCmd = WindowPlacement::ShowNormal;
        }
    }
    if (maximized) {
        p->WriteProfileInt(kInit, QStringLiteral("Zoomed"), 1);
    } else {
        p->WriteProfileInt(kInit, QStringLiteral("Iconic"), 0);
        p->WriteProfileInt(kInit, QStringLiteral("Zoomed"), 0);
    }
    const QRect normal = placement.normal;
    p->WriteProfileInt(kInit, QStringLiteral("x0"), normal.left());
    p->WriteProfileInt(kInit, QStringLiteral("y0"), normal.top());
    p->WriteProfileInt(kInit, QStringLiteral("x1"), normal.left() + normal.width());
    p->WriteProfileInt(kInit, QStringLiteral("y1"), normal.top() + normal.height());
    p->WriteProfileInt(kInit, QStringLiteral("x0_max"), placement.maxPosition.x());
    p->WriteProfileInt(kInit, QStringLiteral("y0_max"), placement.maxPosition.y());
    p->WriteProfileBinary(kInit, QStringLiteral("WP"), EncodeWindowPlacement(placement));
}

// --- Closing -----------------------------------------------------------------------------------------

namespace {

// How long the exit waits for the dialogs it ended to settle what they owe
// (an order entered again waits for its answer) before it disconnects
// anyway; the dialog then names what could not be done.
constexpr int kSettleBeforeExitMs = 30000;

bool OwesWork(const QWidget* widget)
{
    return widget->isVisible() && dynamic_cast<const loopguard::IEndsWithWindow*>(widget) != nullptr;
}

} // namespace

QList<QPointer<QWidget>> CMainFrame::EndDialogsThatOwe()
{
    QList<QPointer<QWidget>> owing;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (OwesWork(widget))
            owing.append(widget);
    if (owing.isEmpty())
        return owing;
    // Innermost first, as the disconnection would end them: what runs over
    // each table window, then a dialog that stands over none.
    const QList<CChildFrameBase*> frames = ChildFrames();
    for (CChildFrameBase* frame : frames)
        loopguard::CloseWhatRunsOver(frame);
    for (const QPointer<QWidget>& dialog : owing) {
        if (!dialog || !dialog->isVisible())
            continue;
        loopguard::CloseWhatRunsOver(dialog);
        loopguard::EndDialog(dialog);
    }
    return owing;
}

void CMainFrame::DisconnectOnceSettled(QList<QPointer<QWidget>> owing)
{
    const auto settled = [owing] {
        return std::none_of(owing.begin(), owing.end(), [](const QPointer<QWidget>& d) { return !d.isNull(); });
    };
    if (settled()) {
        QTimer::singleShot(0, this, [this] { m_app.Commands().Execute(cmd::DisconnectAndExit); });
        return;
    }
    // A dialog goes once the command that ran it has settled what it owed,
    // outside the loop that ended it.
    m_bSettlingBeforeExit = true;
    auto* wait = new QTimer(this);
    QElapsedTimer waited;
    waited.start();
    connect(wait, &QTimer::timeout, this, [this, wait, waited, settled] {
        if (!settled() && waited.elapsed() < kSettleBeforeExitMs)
            return;
        if (!settled())
            LogTrace(QStringLiteral("The exit waited %1 s for a dialog to settle what it owed and goes on")
                         .arg(kSettleBeforeExitMs / 1000));
        wait->stop();
        wait->deleteLater();
        m_bSettlingBeforeExit = false;
        m_app.Commands().Execute(cmd::DisconnectAndExit);
    });
    wait->start(20);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_bClosed) {
        event->accept();
        return;
    }
    if (m_app.IsExitLocked()) {
        event->ignore();
        return;
    }
    if (m_app.CountDisconnectedSlots() < m_app.MaxSlots()) {
        event->ignore();
        if (m_bSettlingBeforeExit)
            return;
        // The windows' order while the slots' tables are still open: the
        // disconnection closes them, and the last round finds them gone.
        m_app.SaveWindowStacking();
        m_bStackingSaved = true;
        // First round: the trader's dialogs settle what they owe while the
        // slots are up, then everything disconnects; the command closes
        // again once all are down.
        DisconnectOnceSettled(EndDialogsThatOwe());
        return;
    }
    if (CProfile* p = AppProfile()) {
        m_nSlotComboWidth = m_pSlotCombo ? m_pSlotCombo->width() : m_nSlotComboWidth;
        p->WriteProfileInt(kInit, QStringLiteral("SlotComboWidth"), m_nSlotComboWidth);
    }
    SaveFramePlacement();
    if (!m_bStackingSaved)
        m_app.SaveWindowStacking();
    m_app.SaveChartWindows();
    DisconnectAll();
    if (CProfile* p = AppProfile()) {
        p->WriteProfileBinary(kBarState, QStringLiteral("State"), saveState());
        for (size_t i = 0; i < std::size(kToolWindows); ++i)
            p->WriteProfileInt(QString::fromLatin1(kToolWindows[i].section), QStringLiteral("Visible"),
                               m_toolWindows[i] && m_toolWindows[i]->isVisible() ? 1 : 0);
        p->Flush();
    }
    m_bClosed = true;
    m_pUpdateTimer->stop();
    m_pCloseTimer->stop();
    // The per-slot connection flags go with the window.
    for (int i = 0; i < m_app.SlotCount(); ++i) {
        CRequestSocket* s = m_app.GetSlot(i);
        s->m_bConnected = 0;
        s->m_bLoggedIn = 0;
        s->m_bStarting = 0;
    }
    for (const QPointer<QWidget>& window : m_toolWindows)
        if (window)
            window->hide();
    // The child windows close with the frame, while the slots still exist.
    for (CChildFrameBase* frame : QList<CChildFrameBase*>(ChildFrames()))
        frame->close();
    event->accept();
    emit Closed();
}

void CMainFrame::CloseWhenAllDown()
{
    if (m_app.CountDisconnectedSlots() < m_app.MaxSlots())
        return;
    m_pCloseTimer->stop();
    QTimer::singleShot(0, this, [this] { close(); });
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange && !m_strFrameTitle.isEmpty() && windowTitle() != m_strFrameTitle
        && !m_bKeepingTitle) {
        // A maximized MDI window appends " - [its title]" to the frame's title
        // (and puts the frame's title back when restored), which would name
        // the window a second time or in another form: the frame keeps the
        // title it made. Qt ignores the change it causes here.
        m_bKeepingTitle = true;
        setWindowTitle(m_strFrameTitle);
        m_bKeepingTitle = false;
    } else if (event->type() == QEvent::ActivationChange)
        m_bActive = isActiveWindow();
    else if (event->type() == QEvent::LocaleChange) {
        ReadLocaleSeparators();
        if (CRequestSocket* s = m_app.CurrentSession())
            s->RefreshAllDocuments();
    }
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    PlaceIcons();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The application's events pass here before their receiver: what other
    // threads posted to it (slot messages, the event list's notices) is taken
    // over before its type is read (platform/HappensBefore.h).
    TakeOver(watched);
    // While the screen is locked the frame's windows take no key but Pause
    // and no button press; releases pass.
    if (m_app.IsScreenLocked() && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Pause)
                return true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!qobject_cast<QMenuBar*>(watched))
                return true;
            break;
        default:
            break;
        }
    }
    // A pointer moving with the left button up means no drag is going on:
    // no drag picture of the field chooser outlives its drag.
    if (event->type() == QEvent::MouseMove && !(static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton))
        if (auto* chooser = dynamic_cast<IToolWindowView*>(ToolWindowOf(ToolWindow::FieldChooser)))
            chooser->DestroyDragImage();
    return QMainWindow::eventFilter(watched, event);
}

// --- Icons, panes, title ---------------------------------------------------------------------------

void CMainFrame::PlaceIcons()
{
    for (CStatusStatic* icon : m_icons)
        if (icon)
            PlaceInStatusPane(icon);
}

void CMainFrame::SetConnectionIcon(int icon)
{
    if (icon < 0 || icon >= ConnectionIconCount() || !m_icons[0])
        return;
    m_iconIndex[0] = icon;
    m_icons[0]->setPixmap(IconPixmap(kConnectionIcons[icon]));
    m_icons[0]->update();
}

void CMainFrame::SetRequestIcon(int icon)
{
    if (icon < 0 || icon >= int(std::size(kRequestIcons)) || !m_icons[1])
        return;
    m_iconIndex[1] = icon;
    m_icons[1]->setPixmap(IconPixmap(kRequestIcons[icon]));
}

void CMainFrame::SetTransferIcon(int icon)
{
    if (icon < 0 || icon >= int(std::size(kTransferIcons)) || !m_icons[2])
        return;
    m_iconIndex[2] = icon;
    m_icons[2]->setPixmap(IconPixmap(kTransferIcons[icon]));
}

void CMainFrame::UpdateDatePanes()
{
    if (!m_pStatusBar)
        return;
    const QFontMetrics fm(m_pStatusBar->font());
    const int dateWidth = fm.horizontalAdvance(QString::fromLatin1(kDateSample));
    m_pStatusBar->SetPaneInfo(3, 35003, 0, dateWidth);
    if (m_app.m_settings.showSysDate)
        m_pStatusBar->SetPaneInfo(7, 35008, 0, dateWidth);
    else
        m_pStatusBar->SetPaneInfo(7, 35008, CPaneStatusBar::Disabled | CPaneStatusBar::NoBorders, 0);
    PlaceIcons();
}

void CMainFrame::RefreshLayout()
{
    if (QLayout* l = layout())
        l->activate();
    PlaceIcons();
}

void CMainFrame::EnableCloseCommands(bool enable)
{
    SetCommandEnabled(cmd::Disconnect, enable);
}

int CMainFrame::PaneIndexOf(int paneId) const
{
    return m_pStatusBar ? m_pStatusBar->CommandToIndex(paneId) : -1;
}

void CMainFrame::SetPaneTextIfChanged(int index, const QString& text)
{
    if (!m_pStatusBar || index < 0 || index >= m_pStatusBar->GetCount())
        return;
    // Painted with the next turn of the event loop, not at once: a session's
    // status changes with every block it applies, and painting the bar inside
    // that work held the window thread for milliseconds each time.
    if (m_pStatusBar->GetPaneText(index) != text)
        m_pStatusBar->SetPaneText(index, text, false);
}

void CMainFrame::FitLoginPane(const QString& text)
{
    if (!m_pStatusBar)
        return;
    const int index = PaneIndexOf(35003);
    int id = 0;
    unsigned style = 0;
    int width = 0;
    m_pStatusBar->GetPaneInfo(index, id, style, width);
    m_pStatusBar->SetPaneInfo(index, id, style, QFontMetrics(m_pStatusBar->font()).horizontalAdvance(text));
}

CChildFrameBase* CMainFrame::ActiveChildFrame() const
{
    return m_pMdi ? FindChildFrame(m_pMdi->activeSubWindow()) : nullptr;
}

void CMainFrame::FillWindowList(QMenu* menu)
{
    // The open windows follow the arrangement commands, numbered, the
    // active one checked; choosing one activates it.
    for (QAction* action : menu->actions())
        if (action->property("vlWindowList").toBool())
            delete action;
    const QList<QMdiSubWindow*> windows = m_pMdi->subWindowList(QMdiArea::CreationOrder);
    int number = 0;
    for (QMdiSubWindow* window : windows) {
        if (!window->isVisible())
            continue;
        if (number == 0)
            menu->addSeparator()->setProperty("vlWindowList", true);
        ++number;
        const QString title = window->windowTitle();
        auto* action = menu->addAction(number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(title) : title);
        action->setProperty("vlWindowList", true);
        action->setCheckable(true);
        action->setChecked(window == m_pMdi->activeSubWindow());
        connect(action, &QAction::triggered, this, [this, target = QPointer<QMdiSubWindow>(window)] {
            if (!target)
                return;
            if (target->isMinimized())
                target->showNormal();
            m_pMdi->setActiveSubWindow(target);
        });
    }
}

void CMainFrame::UpdateFrameTitle(CChildFrameBase* view)
{
    QString description;
    if (const CRequestSocket* s = m_app.CurrentSession(); s && s->m_bLoggedIn.load())
        description = s->m_strDescription;
    // The active window is named the same way whether it is maximized or
    // not: the title is the frame's own (see changeEvent).
    QString document;
    if (view)
        document = QStringLiteral("->[%1]").arg(view->DocumentTitle());
    // A slot without a description of its own adds no empty brackets.
    const QString program = QStringLiteral("[%1]").arg(m_app.AppTitle());
    m_strFrameTitle = (description.isEmpty() ? program : QStringLiteral("[%1]->%2").arg(description, program)) + document;
    setWindowTitle(m_strFrameTitle);
}

CChildFrameBase* CMainFrame::FindChartFrame(const QString& name) const
{
    for (CChildFrameBase* frame : ChildFrames())
        if (frame->WindowKind() == QLatin1String(kKindRealTimeChart) && frame->SettingsName() == name)
            return frame;
    return nullptr;
}

CChildFrameBase* CMainFrame::TopChildFrame(bool visibleOnly) const
{
    if (!m_pMdi)
        return nullptr;
    const QList<QMdiSubWindow*> order = m_pMdi->subWindowList(QMdiArea::StackingOrder);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        CChildFrameBase* frame = FindChildFrame(*it);
        if (frame && (!visibleOnly || frame->isVisible()))
            return frame;
    }
    return nullptr;
}

void CMainFrame::RebindFieldChooser()
{
    if (CChildFrameBase* top = TopChildFrame(true)) {
        top->RefreshFieldChooser();
        return;
    }
    if (auto* chooser = dynamic_cast<IToolWindowView*>(ToolWindowOf(ToolWindow::FieldChooser)))
        chooser->Unbind();
    UpdateTableStats(0);
}

void CMainFrame::RedrawAllViews()
{
    for (CChildFrameBase* frame : ChildFrames())
        frame->update();
}

QWidget* CMainFrame::ToolWindowOf(ToolWindow which) const
{
    for (size_t i = 0; i < std::size(kToolWindows); ++i)
        if (kToolWindows[i].which == which)
            return m_toolWindows[i];
    return nullptr;
}

IConnectionRows* CMainFrame::ConnectionRows() const
{
    return dynamic_cast<IConnectionRows*>(ToolWindowOf(ToolWindow::ConnectionManager));
}

void CMainFrame::ToggleToolWindow(ToolWindow which)
{
    if (QWidget* window = ToolWindowOf(which))
        window->setVisible(!window->isVisible());
}

QRect CMainFrame::ArrangeSpace() const
{
    // Minimised children keep a row along the bottom.
    const QRect area = m_pMdi->viewport()->rect();
    int bottom = area.bottom() + 1;
    for (QMdiSubWindow* w : m_pMdi->subWindowList())
        if (w->isVisible() && w->isMinimized())
            bottom = std::min(bottom, w->geometry().top());
    return QRect(area.topLeft(), QPoint(area.right(), std::max(area.top(), bottom - 1)));
}

namespace {

// Where an arrangement puts each window.
using Arrangement = std::vector<std::pair<QMdiSubWindow*, QRect>>;

// The windows shown and not minimised, bottom first.
QList<QMdiSubWindow*> OpenWindows(QMdiArea& area)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : area.subWindowList(QMdiArea::StackingOrder))
        if (w->isVisible() && !w->isMinimized())
            windows.append(w);
    return windows;
}

Arrangement CascadeOf(const QList<QMdiSubWindow*>& windows, const QRect& space)
{
    Arrangement places;
    if (windows.isEmpty())
        return places;
    // Each window one title bar further in than the one behind it: every
    // title bar shows above the windows in front of it.
    const int step = std::max(8, windows.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr,
                                                                       windows.front()) + 4);
    int place = 0;
    for (QMdiSubWindow* w : windows) {
        // A window keeps the size the trader gave it where its step leaves
        // room for it. A larger one is shrunk to the room left: put back in
        // the first place, on top, it would cover every title bar behind it.
        // Only when so many windows stand before it that the room left is too
        // small to work in does the cascade start again at the corner.
        const QSize own = w->size();
        const QSize least = w->minimumSizeHint().expandedTo(QSize(10 * step, 5 * step)).boundedTo(own);
        QPoint at(space.left() + place * step, space.top() + place * step);
        QSize room(space.right() + 1 - at.x(), space.bottom() + 1 - at.y());
        if (place > 0 && (room.width() < least.width() || room.height() < least.height())) {
            place = 0;
            at = space.topLeft();
            room = space.size();
        }
        // Never below the window's least size, which it would take anyway.
        places.emplace_back(w, QRect(at, own.boundedTo(room).expandedTo(w->minimumSize())));
        ++place;
    }
    return places;
}

Arrangement TileOf(QList<QMdiSubWindow*> windows, const QRect& space, bool vertical)
{
    Arrangement places;
    std::reverse(windows.begin(), windows.end());   // the active window takes the first tile
    const int total = int(windows.size());
    if (total == 0)
        return places;
    QList<QSize> own;
    for (QMdiSubWindow* w : windows)
        own.append(w->size());
    // A grid about as square as the count allows: columns of windows side by
    // side (vertical), or rows one above the other; the last column or row
    // takes what does not divide evenly.
    const int across = std::max(1, int(std::sqrt(double(total))));
    const int lines = total / across;
    // Lengths along a line (a column's heights, a row's widths) and the
    // lines' thickness across them.
    auto along = [vertical](const QSize& size) { return vertical ? size.height() : size.width(); };
    auto thick = [vertical](const QSize& size) { return vertical ? size.width() : size.height(); };
    std::vector<int> firsts, counts, thickness;
    for (int line = 0, next = 0; line < lines; ++line) {
        const int count = line == lines - 1 ? total - next : across;
        int widest = 0;
        for (int k = 0; k < count; ++k)
            widest = std::max(widest, thick(own[next + k]));
        firsts.push_back(next);
        counts.push_back(count);
        thickness.push_back(widest);
        next += count;
    }
    const std::vector<int> lineSizes = TileShares(thickness, vertical ? space.width() : space.height());
    int lineStart = vertical ? space.left() : space.top();
    for (int line = 0; line < lines; ++line) {
        std::vector<int> wanted;
        for (int k = 0; k < counts[size_t(line)]; ++k)
            wanted.push_back(along(own[firsts[size_t(line)] + k]));
        const std::vector<int> sizes = TileShares(wanted, vertical ? space.height() : space.width());
        int start = vertical ? space.top() : space.left();
        for (int k = 0; k < counts[size_t(line)]; ++k) {
            const int length = sizes[size_t(k)];
            const int width = lineSizes[size_t(line)];
            places.emplace_back(windows[firsts[size_t(line)] + k], vertical ? QRect(lineStart, start, width, length)
                                                                            : QRect(start, lineStart, length, width));
            start += length;
        }
        lineStart += lineSizes[size_t(line)];
    }
    return places;
}

Arrangement IconsOf(QMdiArea& mdi)
{
    // Left to right from the bottom-left corner; a full row starts the next
    // one above it.
    Arrangement places;
    const QRect area = mdi.viewport()->rect();
    int x = area.left();
    int y = area.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* w : mdi.subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isVisible() || !w->isMinimized())
            continue;
        const QSize size = w->size();
        if (x > area.left() && x + size.width() > area.right() + 1) {
            x = area.left();
            y -= rowHeight;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, size.height());
        places.emplace_back(w, QRect(QPoint(x, y - size.height()), size));
        x += size.width();
    }
    return places;
}

bool MovesAny(const Arrangement& places)
{
    return std::any_of(places.begin(), places.end(),
                       [](const auto& place) { return place.first->geometry() != place.second; });
}

// Maximised windows are shown in their normal size before an arrangement.
bool RestoreMaximized(const QList<QMdiSubWindow*>& windows)
{
    bool any = false;
    for (QMdiSubWindow* w : windows)
        if (w->isMaximized()) {
            w->showNormal();
            any = true;
        }
    return any;
}

} // namespace

QString CMainFrame::ArrangeGreyedReason(int id) const
{
    const QList<QMdiSubWindow*> windows = OpenWindows(*m_pMdi);
    if (id == cmd::WindowArrange) {
        const Arrangement icons = IconsOf(*m_pMdi);
        if (icons.empty())
            return QStringLiteral("No window is minimized");
        return MovesAny(icons) ? QString() : QStringLiteral("The minimized windows already stand in their row");
    }
    if (windows.isEmpty())
        return QStringLiteral("No window is open that is not minimized");
    // A maximised window changes as it is arranged; the others only when
    // one of them is to move.
    if (std::any_of(windows.begin(), windows.end(), [](QMdiSubWindow* w) { return w->isMaximized(); }))
        return QString();
    const QRect space = ArrangeSpace();
    if (id == cmd::WindowCascade)
        return MovesAny(CascadeOf(windows, space)) ? QString() : QStringLiteral("The windows already stand cascaded");
    const bool vertical = id == cmd::WindowTileVert;
    if (MovesAny(TileOf(windows, space, vertical)))
        return QString();
    return vertical ? QStringLiteral("The windows already stand tiled vertically")
                    : QStringLiteral("The windows already stand tiled horizontally");
}

void CMainFrame::CascadeWindows()
{
    // Bottom first, so that the active window ends in front, furthest in.
    const QList<QMdiSubWindow*> windows = OpenWindows(*m_pMdi);
    RestoreMaximized(windows);
    for (const auto& [w, rect] : CascadeOf(windows, ArrangeSpace()))
        w->setGeometry(rect);
}

void CMainFrame::TileWindows(bool vertical)
{
    // Each window's own size, a maximized one's normal size.
    const QList<QMdiSubWindow*> windows = OpenWindows(*m_pMdi);
    RestoreMaximized(windows);
    for (const auto& [w, rect] : TileOf(windows, ArrangeSpace(), vertical))
        w->setGeometry(rect);
}

void CMainFrame::ArrangeIcons()
{
    for (const auto& [w, rect] : IconsOf(*m_pMdi))
        w->move(rect.topLeft());
}

void CMainFrame::ToggleBar(QWidget* bar)
{
    if (!bar)
        return;
    bar->setVisible(!bar->isVisible());
    RefreshLayout();
}

void CMainFrame::SetCommandEnabled(int id, bool enable)
{
    if (QAction* action = m_actions.value(id))
        action->setEnabled(enable);
}

void CMainFrame::UpdateCommandUI()
{
    const CCommandTable& commands = m_app.Commands();
    for (auto it = m_actions.constBegin(); it != m_actions.constEnd(); ++it) {
        QAction& action = *it.value();
        ApplyCommandState(action, commands.State(it.key()), action.property(kPlainTip).toString(),
                          action.property(kPlainStatusTip).toString());
    }
    if (m_pMdi)
        for (QMdiSubWindow* window : m_pMdi->subWindowList())
            if (auto* frame = qobject_cast<CChildFrameBase*>(window))
                frame->UpdateCommandStates();
}

void CMainFrame::UpdateStartingCursor()
{
    const CRequestSocket* slot = m_app.CurrentSession();
    const bool starting = slot && slot->m_bStarting.load() && !slot->m_bRestored.load();
    if (starting == m_bStartingCursor)
        return;
    m_bStartingCursor = starting;
    if (starting)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// --- Resources menu ---------------------------------------------------------------------------------------

void CMainFrame::BuildResourcesMenu(QMenu* menu)
{
    if (!IsResourcesMenu(menu))
        return;
    const int current = m_app.CurrentSlot();
    CRequestSocket* slot = m_app.GetSlot(current);
    if (!slot)
        return;
    std::vector<ResourceMenuRecord>& records = m_menuRecords[current];
    records = ResourceRecordsOf(*slot);
    FillResourcesMenu(menu, records);
    for (QAction* action : menu->actions()) {
        const int id = CommandId(action);
        if (id >= cmd::FirstResource && id <= cmd::LastResource)
            connect(action, &QAction::triggered, this, [this, id] { m_app.Commands().Execute(id); });
    }
    m_menuManager.PrepareMenu(menu);
}

// --- Waits, boxes, pumps ------------------------------------------------------------------------------------

void CMainFrame::BeginWaitCursor()
{
    if (m_nWaitCursor++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CMainFrame::EndWaitCursor()
{
    if (m_nWaitCursor > 0 && --m_nWaitCursor == 0)
        QApplication::restoreOverrideCursor();
}

void CMainFrame::RestoreWaitCursor()
{
    if (m_nWaitCursor > 0)
        QApplication::changeOverrideCursor(Qt::WaitCursor);
}

void CMainFrame::RunAutoExports()
{
    if (m_bAutoExportsAsked)
        return;
    m_bAutoExportsAsked = true;
    m_relay.WhenAtRest([this] {
        struct Done {
            bool& asked;
            ~Done() { asked = false; }
        } done{m_bAutoExportsAsked};
        if (const SlotHook hook = FindSlotHook(QStringLiteral("RunAutoExports")))
            hook(-1);
    });
}

void CMainFrame::PumpMessages()
{
    QCoreApplication::processEvents();
}

void CMainFrame::ShowBox(const QString& caption, const QString& text, bool yesNo, HostIcon icon,
                         std::function<void(int)> answered)
{
    if (AppBoxHandlerInstalled()) {
        const int answer = ShowAppBox(this, {caption, text, yesNo ? BoxButtons::YesNo : BoxButtons::Ok, icon});
        if (answered)
            answered(answer);
        return;
    }
    // Shown without a nested loop: the relay goes on while the box is up.
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(caption);
    box->setText(text);
    box->setIcon(icon == HostIcon::Error     ? QMessageBox::Critical
                 : icon == HostIcon::Warning ? QMessageBox::Warning
                 : icon == HostIcon::Question ? QMessageBox::Question
                                              : QMessageBox::Information);
    box->setStandardButtons(yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    connect(box, &QMessageBox::finished, this, [box, yesNo, answered](int) {
        if (!answered)
            return;
        const bool yes = box->clickedButton() == box->button(QMessageBox::Yes);
        answered(yesNo ? (yes ? kAnswerYes : kAnswerNo) : kAnswerOk);
    });
    box->open();
}

void CMainFrame::ShowMessageBox(const QString& caption, const QString& text, HostIcon icon)
{
    if (const ResponseBoxHook hook = GetResponseBoxHook()) {
        hook(this, caption, text, icon);
        return;
    }
    ShowAppBox(this, {caption, text, BoxButtons::Ok, icon});
}

bool CMainFrame::ShowConnectDialog(int slot, ConnectDialogValues& values)
{
    if (const ConnectDialogHook hook = GetConnectDialogHook())
        return hook(this, slot, values);
    LogTrace(QStringLiteral("%1: The connect dialog is not available; the connection is cancelled.").arg(slot));
    return false;
}

bool CMainFrame::ShowNewPasswordDialog(int slot, bool withKey, QString& oldPassword, QString& newPassword)
{
    if (const NewPasswordDialogHook hook = GetNewPasswordDialogHook())
        return hook(this, slot, withKey, oldPassword, newPassword);
    LogTrace(QStringLiteral("%1: The new-password dialog is not available.").arg(slot));
    return false;
}

NewSessionChoice CMainFrame::ShowNewSessionDialog(int slot, bool& dontShowAgain)
{
    if (const NewSessionDialogHook hook = GetNewSessionDialogHook())
        return hook(this, slot, dontShowAgain);
    return NewSessionChoice::Cancel;
}

// --- The host's slot and windows --------------------------------------------------------------------------

int CMainFrame::CurrentSlot() const
{
    return m_app.CurrentSlot();
}

void CMainFrame::SetCurrentSlot(int slot)
{
    m_app.SetCurrentSlot(slot);
}

void CMainFrame::SetStatusPaneText(int paneId, const QString& text)
{
    m_app.SetStatusText(paneId, text);
}

void CMainFrame::UpdateTableStats(int flag)
{
    if (auto* stats = dynamic_cast<IToolWindowView*>(ToolWindowOf(ToolWindow::TableStats)))
        stats->Refresh(flag);
}

void CMainFrame::RedrawAllConnectionRows()
{
    if (IConnectionRows* rows = ConnectionRows())
        rows->RedrawAllRows();
}

void CMainFrame::RedrawConnectionRow(int slot)
{
    if (IConnectionRows* rows = ConnectionRows())
        rows->RedrawSlotRow(slot);
}

void CMainFrame::UpdateConnectionStateColumns(int slot)
{
    if (IConnectionRows* rows = ConnectionRows())
        rows->UpdateStateColumns(slot);
}

void CMainFrame::UpdateConnectionTrafficColumns(int slot)
{
    if (IConnectionRows* rows = ConnectionRows())
        rows->UpdateTrafficColumns(slot);
}

void CMainFrame::RedrawDescriptionColumn(int slot)
{
    if (IConnectionRows* rows = ConnectionRows())
        rows->UpdateDescriptionColumn(slot);
}

void CMainFrame::CloseSlotWindows(int slot)
{
    m_app.CloseSlotDialogs(slot);
    m_app.CloseSlotRegisteredWindows(slot);
}

void CMainFrame::CloseSlotDialogs(int slot)
{
    m_app.CloseSlotDialogs(slot);
}

bool CMainFrame::AreSlotWindowsHidden(int slot) const
{
    const CRequestSocket* s = m_app.GetSlot(slot);
    return s && !s->m_bWindowsShown;
}

void CMainFrame::ShowSlotWindows(int slot, bool show)
{
    (void)slot;
    (void)show;
    m_app.UpdateWindowVisibility();
}

void CMainFrame::ForgetFocusedFrame()
{
}

void CMainFrame::DetachFieldChooser()
{
    if (auto* chooser = dynamic_cast<IToolWindowView*>(ToolWindowOf(ToolWindow::FieldChooser)))
        chooser->Unbind();
}

void CMainFrame::OpenTableWindow(int slot, const QString& tableName, int visible, int spaceId)
{
    PendingWindowParams& pending = m_app.Pending();
    pending = PendingWindowParams();
    pending.kind = tableName;
    pending.visible = visible;
    if (CChildFrameBase* frame = m_app.OpenTableWindowForSlot(slot)) {
        // A negative space: the window joins the current one.
        if (spaceId < 0)
            spaceId = m_app.m_settings.currentSpace;
        frame->SetSpace(spaceId);
        if (!m_app.IsSpaceShown(spaceId))
            frame->hide();
    }
    pending.kind.clear();
}

bool CMainFrame::IsClosingForUpdate() const
{
    return m_app.m_bUpdate != 0;
}

QString CMainFrame::VersionTitle() const
{
    const QString title = m_app.ProductTitle();
    return title.isEmpty() ? DefaultVersionTitle() : title;
}

QString CMainFrame::LanguageMarker() const
{
    return m_app.LanguageMark();
}

QString CMainFrame::Language() const
{
    return m_app.Language();
}

void CMainFrame::CheckForUpdates()
{
    if (const CommandHook hook = FindCommandHook(37300))
        hook(this, m_app.CurrentSlot());
}
