/*
 * Runs the child window around a history chart view, in two kinds told apart by IsPlot: a plot of
 * one slot's security, and a chart window. The factory adds the frame to the area, places it and
 * only then has BuildClient make the tool bar, the view and the command buttons, so methods that
 * can run earlier test the view for null. Choices in the filter lists, button commands and slot
 * notices are passed on to the view, and a timer carries the view's state back to the buttons.
 * Only a plot stores its placement, under its security code.
 */
#include "historychart/HistoryChartFrame.h"

#include "app/ShellMessages.h"
#include "app/VormlinkApp.h"
#include "controls/ComboBoxAuto.h"
#include "controls/CommandIds.h"
#include "controls/ToolBarEx.h"
#include "controls/WindowPlacement.h"
#include "core/iface/MicexCodes.h"
#include "historychart/ChartView.h"
#include "platform/Profile.h"
#include "resources/ResourceImages.h"
#include "resources/ToolbarResources.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "session/SlotMessages.h"
#include "tables/rows/Security.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QTimer>

#include <algorithm>

namespace {

// The first three ids also go into object names, such as ctl34013; the last names the picture
// strip the window icon is taken from.
enum : int { kBoardsCombo = 34013, kSecuritiesCombo = 34014, kToolbarCommand = 32777, kChartsToolbar = 211 };
// The command buttons of the two kinds of window.
enum : int { kPlotButtons = 5060, kChartButtons = 5061 };

// The tips of the command buttons.
QString ButtonTip(int id)
{
    switch (id) {
    case 32776: return QStringLiteral("Child Statusbar");
    case 34036: return QStringLiteral("Non-Zero");
    case 36997: return QStringLiteral("Automatic X-scaling");
    case 37010: return QStringLiteral("Auto Y-scaling");
    case 37011: return QStringLiteral("Zoom In horizontally");
    case 37012: return QStringLiteral("Zoom Out horizontally");
    case 37018: return QStringLiteral("Candlesticks");
    case 37022: return QStringLiteral("Bars");
    case 37023: return QStringLiteral("Line");
    case 37032: return QStringLiteral("Show/hide the grid");
    case 37033: return QStringLiteral("Minor Grid");
    case 37034: return QStringLiteral("Time Autoscroll");
    case 37045: return QStringLiteral("Security Details");
    case 37112: return QStringLiteral("Decrease time frame");
    case 37113: return QStringLiteral("Increase time frame");
    case 37140: return QStringLiteral("Insert Marker");
    case 37142: return QStringLiteral("Insert Time Marker");
    case 37144: return QStringLiteral("Insert Trendline");
    case 37146: return QStringLiteral("Magnify");
    case 37147: return QStringLiteral("Create a new empty pane");
    default: return QString();
    }
}

// The window's size before anything is stored: a chart wants room, within
// the area it opens in.
QSize DefaultChartSize(const QMdiArea* area)
{
    const QSize room = area ? area->viewport()->size() : QSize(1280, 800);
    return QSize(std::clamp(room.width() * 3 / 4, 480, 1100), std::clamp(room.height() * 3 / 4, 320, 680));
}

// Serves both kinds and returns null without an area, or for a plot whose slot does not exist. The
// area owns the frame once it is added. Placing comes before BuildClient, so the view is created
// in a frame that already has its opening size.
CChildFrameBase* CreateHistoryChartWindow(QMdiArea* area, int slot, const PendingWindowParams& params)
{
    if (!area)
        return nullptr;
    PendingWindowParams own = params;
    const CRequestSocket* s = GetSlot(slot);
    if (own.kind == QLatin1String(kKindPlot)) {
        // A trades chart shows a security of a slot; without a board and code
        // of its own the slot's pending ones are meant.
        if (!s)
            return nullptr;
        // Only the code is tested, but the board is replaced with it, so that the pair comes from
        // one source.
        if (own.code.isEmpty()) {
            own.board = s->m_strCurrentBoardID2;
            own.code = s->m_strCurrentSecCode2;
        }
    }
    auto* frame = new CHistoryChartFrame(slot, own);
    area->addSubWindow(frame);
    frame->PlaceAsStored(area);
    frame->BuildClient();
    return frame;
}

// Both kinds share one factory, which reads the kind from its parameters.
const CShellRegistrar registrar([] {
    RegisterWindowFactory(QString::fromLatin1(kKindPlot), CreateHistoryChartWindow);
    RegisterWindowFactory(QString::fromLatin1(kKindChart), CreateHistoryChartWindow);
});

} // namespace

CHistoryChartFrame::CHistoryChartFrame(int slot, const PendingWindowParams& params, QWidget* parent)
    : CChildFrameBase(slot, params, parent)
{
    setObjectName(QStringLiteral("historyChartFrame"));
    m_pInner = new CFrameClient;
    // The widget flag makes this main window an ordinary child, so it can hold a tool bar and a
    // central view inside the frame.
    m_pInner->setWindowFlags(Qt::Widget);
    m_pInner->setObjectName(QStringLiteral("frameClient"));
    setWidget(m_pInner);
    if (IsPlot()) {
        // The spaced display name needs the slot's security row; without a slot or a row the
        // trimmed code stands in.
        const CLSecurity* row = nullptr;
        if (CRequestSocket* s = GetSlot(slot))
            row = s->FindSecurity(params.board, params.code, false);
        m_strDisplayName = row ? row->GetDisplayNameSpaced().trimmed() : params.code.trimmed();
    }
}

// A frame whose close was accepted also ends here, so OnDestroy can reach the same view twice.
CHistoryChartFrame::~CHistoryChartFrame()
{
    // A window that never closed (it went with the main window) saves now.
    if (m_pView)
        m_pView->OnDestroy();
}

void CHistoryChartFrame::closeEvent(QCloseEvent* event)
{
    // The base class decides first, since it may refuse the close; a window that stays open must
    // keep its view running.
    CChildFrameBase::closeEvent(event);
    if (!event->isAccepted())
        return;
    // An ended window may go later, when the session that closed it has
    // released the rows its settings are kept under: they are saved now.
    if (m_pView && !m_pView->SettingsSaved())
        SaveWindowState();
    if (m_pView)
        m_pView->OnDestroy();
}

// --- Place ----------------------------------------------------------------------------------------------------

void CHistoryChartFrame::PlaceAsStored(const QMdiArea* area)
{
    const CRequestSocket* s = GetSlot(SlotIndex());
    const CProfile* p = AppProfile();
    QByteArray bytes;
    WindowPlacement placement;
    // Each test guards the next: the key needs the slot and a code, and decoding needs the bytes
    // read. If one fails, the default size is used. Only the normal rectangle is applied, so a
    // window stored as minimized or maximized opens in its normal shape.
    if (IsPlot() && s && p && !SecurityCode().trimmed().isEmpty()
        && p->GetProfileBinary(s->GetStartDocumentKey(WindowKind(), QString(), SecurityCode()), QStringLiteral("WP"),
                               bytes)
        && DecodeWindowPlacement(bytes, placement))
        setGeometry(placement.normal);
    else
        resize(DefaultChartSize(area));
    // Kept for sizeHint, which must not ask for less than the size the window opened with.
    m_openingSize = size();
}

void CHistoryChartFrame::SaveWindowState()
{
    CRequestSocket* s = GetSlot(SlotIndex());
    CProfile* p = AppProfile();
    // The slot can switch saving off through its flag, and without a code there is no security to
    // keep the placement under.
    if (!IsPlot() || !s || !p || !s->m_bSaveOnClose || SecurityCode().trimmed().isEmpty())
        return;
    // The key is built from window kind and code; the board is not passed to it.
    const QString key = s->GetDocumentKey(WindowKind(), QString(), SecurityCode());
    WindowPlacement placement;
    // The current geometry of a minimized or maximized window is not the one to return to, so the
    // normal one is stored. Where Qt has no valid normal rectangle, the current one is used after
    // all.
    placement.normal = isMinimized() || isMaximized() ? normalGeometry() : geometry();
    if (!placement.normal.isValid())
        placement.normal = geometry();
    placement.showCmd = isMinimized()   ? WindowPlacement::ShowMinimized
                        : isMaximized() ? WindowPlacement::ShowMaximized
                                        : WindowPlacement::ShowNormal;
    // PlaceAsStored reads only the "WP" value back; the single numbers are written beside it.
    p->WriteProfileInt(key, QStringLiteral("Iconic"), isMinimized() ? 1 : 0);
    p->WriteProfileInt(key, QStringLiteral("Zoomed"), isMaximized() ? 1 : 0);
    p->WriteProfileInt(key, QStringLiteral("x0"), placement.normal.left());
    p->WriteProfileInt(key, QStringLiteral("y0"), placement.normal.top());
    // QRect's right edge is the last pixel inside, hence the added 1: left 10 and width 100 give
    // right() 109 and a stored x1 of 110.
    p->WriteProfileInt(key, QStringLiteral("x1"), placement.normal.right() + 1);
    p->WriteProfileInt(key, QStringLiteral("y1"), placement.normal.bottom() + 1);
    p->WriteProfileBinary(key, QStringLiteral("WP"), EncodeWindowPlacement(placement));
}

QSize CHistoryChartFrame::sizeHint() const
{
    // The larger value is taken in each direction: a base hint of 300 x 600 and an opening size of
    // 800 x 500 give 800 x 600.
    return CChildFrameBase::sizeHint().expandedTo(m_openingSize);
}

bool CHistoryChartFrame::IsPlot() const
{
    return WindowKind() == QLatin1String(kKindPlot);
}

void CHistoryChartFrame::CreateToolBar()
{
    m_pBar = new CToolBarEx(IsPlot() ? QStringLiteral("Plot") : QStringLiteral("Chart"), m_pInner);
    m_pBar->setObjectName(QStringLiteral("ctl%1").arg(kToolbarCommand));
    m_pBar->setWindowTitle(IsPlot() ? QStringLiteral("Plot") : QStringLiteral("Chart"));
    m_pBar->setIconSize(QSize(16, 15));
    // These widths hold when there is no profile. Stored ones are limited to 20 to 600 pixels, so
    // a stored 5 becomes 20 and the list stays usable.
    int widths[2] = {70, 120};
    if (const CProfile* p = AppProfile()) {
        const CRequestSocket* s = GetSlot(SlotIndex());
        const QString section = s ? s->GetStartDocumentKey(WindowKind(), QString(), QString()) : QStringLiteral("Documents");
        widths[0] = std::clamp(p->GetProfileInt(section, QStringLiteral("BoardsFilterWidth"), 70), 20, 600);
        widths[1] = std::clamp(p->GetProfileInt(section, QStringLiteral("SecuritiesFilterWidth"), 120), 20, 600);
    }
    // Adds a command and puts an editable list on the bar under the same id. The result is null
    // when the control made is not a CComboBoxAuto, so users of the two members test them first.
    auto insert = [this](int id, const char* tip, int width) -> CComboBoxAuto* {
        m_pBar->AddCommand(id, QString::fromLatin1(tip));
        QWidget* w = m_pBar->InsertControl(&CComboBoxAuto::staticMetaObject, QString(), QRect(0, 0, width, 0), id);
        auto* combo = qobject_cast<CComboBoxAuto*>(w);
        if (!combo)
            return nullptr;
        combo->setObjectName(QStringLiteral("ctl%1").arg(id));
        combo->setEditable(true);
        // Text typed by the user must not become an entry, as the view fills the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setToolTip(QString::fromLatin1(tip));
        // Aims at a drop-down about 200 pixels high: a font height of 16 gives 200 / 18 = 11 rows.
        // At least 5 are shown, and the inner limit prevents a division by zero.
        combo->setMaxVisibleItems(std::max(200 / std::max(combo->fontMetrics().height() + 2, 1), 5));
        return combo;
    };
    // A chart window gets no boards list, which is why BuildClient tests for it before connecting.
    if (IsPlot())
        m_pBoards = insert(kBoardsCombo, "Boards Filter", widths[0]);
    m_pSecurities = insert(kSecuritiesCombo, "Security Codes Filter", widths[1]);
    m_pInner->addToolBar(Qt::TopToolBarArea, m_pBar);
}

void CHistoryChartFrame::BuildClient()
{
    // The picture of the command that opens the window (the charts tool bar:
    // real-time chart, "Plot", "Open MetaStock Data", structure).
    const QList<QPixmap> pictures = LoadResImageStrip(kChartsToolbar, 16);
    // Place 1 is the plot's picture and 2 the MetaStock one; a strip that is too short leaves the
    // icon as it was.
    if (const qsizetype at = IsPlot() ? 1 : 2; at < pictures.size())
        setWindowIcon(QIcon(pictures[at]));
    // The tool bar comes first because the connections below need both its lists and the view.
    CreateToolBar();
    m_pView = new CChartView(this, SlotIndex());
    m_pInner->setCentralWidget(m_pView);
    // The lists are filled by the view; only the user's choices reach it.
    if (m_pBoards) {
        // Qt emits activated and textEdited for user actions alone, unlike currentIndexChanged and
        // textChanged, so filling a list from code does not echo back to the view. With the view
        // as context, the connection ends when the view is destroyed.
        connect(m_pBoards, &QComboBox::activated, m_pView, [this](int index) { m_pView->OnBoardSelected(index); });
        connect(m_pBoards->lineEdit(), &QLineEdit::textEdited, m_pView, [this] { m_pView->OnBoardEditChange(); });
    }
    if (m_pSecurities) {
        // Picking and typing a security take the same path, while the boards list keeps the two
        // apart.
        connect(m_pSecurities, &QComboBox::activated, m_pView, [this] { m_pView->OnSecuritySelected(); });
        connect(m_pSecurities->lineEdit(), &QLineEdit::textEdited, m_pView, [this] { m_pView->OnSecuritySelected(); });
    }
    m_pView->OnInitialUpdate();
    // The buttons come last, as adding them ends with a first update that asks the view for its
    // state.
    AddCommandButtons();
}

void CHistoryChartFrame::AddCommandButtons()
{
    const int id = IsPlot() ? kPlotButtons : kChartButtons;
    ToolbarResource resource;
    // Without the resource the window works on with its lists alone, and the update timer is not
    // started.
    if (!m_pBar || !LoadResToolbar(id, resource))
        return;
    const QList<QPixmap> pictures = LoadResImageStrip(id, resource.width);
    m_pBar->addSeparator();
    // Counts pictures, not entries, because separators have none: the commands 37010, 0, 37011
    // take pictures 0 and 1.
    int image = 0;
    for (int command : resource.commands) {
        if (command == 0) {
            m_pBar->addSeparator();
            continue;
        }
        // Commands beyond the end of the strip get an empty picture but still work.
        const QPixmap picture = image < pictures.size() ? pictures[image] : QPixmap();
        ++image;
        QAction* action = m_pBar->AddCommand(command, ButtonTip(command), QIcon(picture));
        action->setObjectName(QStringLiteral("ctl%1").arg(command));
        action->setToolTip(ButtonTip(command));
        connect(action, &QAction::triggered, this, [this, command] {
            // The state may have changed since the last timer tick, so it is refreshed before the
            // command runs, and again afterwards to show the result without waiting for the next
            // tick.
            UpdateCommandUI();
            if (m_pView)
                m_pView->Commands().Execute(command);
            UpdateCommandUI();
        });
        // This list is what UpdateCommandUI and CommandAction work on; the filter lists are not in
        // it.
        m_commandActions.append(action);
    }
    // The buttons follow the view's state as it changes.
    auto* timer = new QTimer(this);
    // Hidden windows skip the work and catch up at the first tick after they are shown. The timer
    // is a child of the frame and ends with it.
    connect(timer, &QTimer::timeout, this, [this] {
        if (isVisible())
            UpdateCommandUI();
    });
    timer->start(250);
    UpdateCommandUI();
}

void CHistoryChartFrame::UpdateCommandUI()
{
    if (m_pView)
        m_pView->UpdateActions(m_commandActions);
}

QAction* CHistoryChartFrame::CommandAction(int id) const
{
    // Looks among the command buttons only, so the id of a filter list gives null.
    for (QAction* action : m_commandActions)
        if (CommandId(action) == id)
            return action;
    return nullptr;
}

void CHistoryChartFrame::SetSecurity(const QString& board, const QString& code, const QString& displayName)
{
    // Board, code, key and name are replaced together so that they describe one security; the name
    // given here takes over from the one the constructor looked up.
    SetSecurityBoardAndCode(board, code);
    SetSecurityKey(code);
    m_strDisplayName = displayName;
}

void CHistoryChartFrame::OnToolbar()
{
    if (m_pBar)
        m_pBar->setVisible(!m_pBar->isVisible());
}

bool CHistoryChartFrame::ToolbarShown() const
{
    // Qt counts a widget as visible only when its parents are too, so the bar of a hidden window
    // is reported as not shown.
    return m_pBar && m_pBar->isVisible();
}

QString CHistoryChartFrame::DocumentTitle() const
{
    // Until the view exists the base class supplies the title.
    return m_pView ? m_pView->Caption() : CChildFrameBase::DocumentTitle();
}

bool CHistoryChartFrame::MetaStockSource(QString& folder, master_record& record) const
{
    // Both a mode and a folder are needed; on false the two outputs are left untouched.
    if (!m_pView || m_pView->m_nMetaStockMode == 0 || m_pView->m_strMetaStockFolder.isEmpty())
        return false;
    folder = m_pView->m_strMetaStockFolder;
    record = m_pView->m_sourceRecord;
    return true;
}

bool CHistoryChartFrame::KeepsOwnData() const
{
    // Asks for the mode alone, so this can be true while MetaStockSource still returns false for
    // want of a folder.
    return m_pView && m_pView->m_nMetaStockMode != 0;
}

void CHistoryChartFrame::OnSlotNotice(int message, int wparam, int lparam, const CSlotPayload* payload)
{
    // Notices that come before BuildClient has made the view are dropped.
    if (!m_pView)
        return;
    switch (message) {
    case WM_SLOT_DATALOADED:
        // A reload of the securities table reaches the view twice: first as a reload, then as the
        // general table notice that other tables send too.
        if (lparam == TableCode::SECURITIES)
            m_pView->OnSecuritiesReloaded();
        m_pView->OnTableNotify(wparam, lparam);
        break;
    case WM_METASTOCK_SECURITYADDED:
        // A missing payload or one of another type fails the cast, and the notice is ignored. The
        // view gets a plain pointer, and ownership stays with the payload.
        if (const auto* saved = dynamic_cast<const CMsDatabasePayload*>(payload))
            m_pView->OnMsSecurityChanged(wparam, saved->m_object.get());
        break;
    case WM_VIEW_INSTRUMENTSCHANGED:
        m_pView->OnInstrumentsChanged();
        break;
    default:
        break;
    }
}

void CHistoryChartFrame::UpdateViewTitle()
{
    if (m_pView)
        m_pView->UpdateCaption();
}

bool CHistoryChartFrame::ViewPrintCommand(int id, bool run, bool* enabled)
{
    // Without a view the result is false and the enabled flag is not written, so a caller should
    // set it beforehand.
    return m_pView && ForwardCommand(m_pView->Commands(), id, run, enabled);
}
