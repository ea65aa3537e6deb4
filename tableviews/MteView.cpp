/*
 * Runs one table window: it binds a slot's replica of a table to a list model and turns keys,
 * mouse and commands into changes of the replica, the display options or other windows.
 * OnInitialUpdate does the binding, and OnDestroy saves the settings and undoes it; between the
 * two m_pReplica is set, and methods that need it test it first. Rows pass from the replica
 * through m_pModel to the list, and the model's observers report back for the title, the column
 * widths and the newest message. Display settings live in m_options, which is read from the
 * profile at binding and written back at closing. The slot and the table's description are looked
 * up at each use, as either may go while the window is open.
 */
#include "tableviews/MteView.h"
#include "tableviews/ScrollBarMenu.h"

#include "app/ChildFrames.h"
#include "app/ShellRegistry.h"
#include "app/VormlinkApp.h"
#include "controls/ToolBarEx.h"
#include "core/LogTrace.h"
#include "core/iface/MicexCodes.h"
#include "platform/Profile.h"
#include "resources/ResourceImages.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"
#include "tableviews/BottomReView.h"
#include "tableviews/ChartPane.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/ColumnFit.h"
#include "tableviews/FieldChooserDlg.h"
#include "tableviews/HeaderDragOut.h"
#include "tableviews/ListControl.h"
#include "tableviews/ReplyToAuthorDlg.h"
#include "tableviews/OrderCommands.h"
#include "tableviews/Orderbooks.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewCommands.h"
#include "tableviews/ViewContextMenu.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <set>

namespace {

CTableBase* StandardBinding(CRequestSocket& s, const QString& table)
{
    // Compared in this order, exactly.
    static const std::pair<const char*, CTableBase CRequestSocket::*> kBindings[] = {
        {"TRDACC", &CRequestSocket::m_TRDACC},
        {"FIRMS", &CRequestSocket::m_FIRMS},
        {"MARKETS", &CRequestSocket::m_MARKETS},
        {"BOARDS", &CRequestSocket::m_BOARDS},
        {"SECURITIES", nullptr},
        {"CROSSBOARDS", &CRequestSocket::m_CROSSBOARDS},
        {"CROSSRATES", nullptr},
        {"ORDERS", &CRequestSocket::m_ORDERS},
        {"STOPORDERS", &CRequestSocket::m_STOPORDERS},
        {"TRADES", &CRequestSocket::m_TRADES},
        {"ALL_TRADES", &CRequestSocket::m_ALL_TRADES},
        {"HISTORY", &CRequestSocket::m_HISTORY},
        {"HISTORY_DAILY", &CRequestSocket::m_HISTORY_DAILY},
        {"FE_HISTORY", &CRequestSocket::m_FE_HISTORY},
        {"FE_HISTORY_DAILY", &CRequestSocket::m_FE_HISTORY_DAILY},
        {"POSITIONS", &CRequestSocket::m_POSITIONS},
        {"CLR_POSITIONS", &CRequestSocket::m_CLR_POSITIONS},
        {"RISK_RATES", &CRequestSocket::m_RISK_RATES},
        {"IND_RISK_RATES", &CRequestSocket::m_IND_RISK_RATES},
        {"RISK_INFO", &CRequestSocket::m_RISK_INFO},
        {"FIRM_HOLDING_TOTAL", &CRequestSocket::m_FIRM_HOLDING_TOTAL},
        {"BCMESSAGES", &CRequestSocket::m_BCMESSAGES},
        {"NEWS", &CRequestSocket::m_NEWS},
        {"INDEXES", &CRequestSocket::m_INDEXES},
        {"CURRENCY", &CRequestSocket::m_CURRENCY},
        {"COMPLEXPRODUCTTYPES", &CRequestSocket::m_COMPLEXPRODUCTTYPES},
        {"RATING", &CRequestSocket::m_RATING},
        {"CONTRACTS", &CRequestSocket::m_CONTRACTS},
        {"VOLAT_COEFF", &CRequestSocket::m_VOLAT_COEFF},
        {"DELIVERY_REPORT", &CRequestSocket::m_DELIVERY_REPORT},
        {"LIQUID_SECURITIES", &CRequestSocket::m_LIQUID_SECURITIES},
        {"ASSETS", &CRequestSocket::m_ASSETS},
    };
    // SECURITIES and CROSSRATES stand in the list with a null member pointer and are answered by
    // name before it would be applied. Their entries must stay: the two tests sit inside the loop
    // and are reached only after a name has matched.
    for (const auto& [name, member] : kBindings) {
        if (table != QLatin1String(name))
            continue;
        if (table == QLatin1String("SECURITIES"))
            return &s.m_SECURITIES;
        if (table == QLatin1String("CROSSRATES"))
            return &s.m_CROSSRATES;
        return &(s.*member);
    }
    // An unlisted name gives null, on which OnInitialUpdate gives up.
    return nullptr;
}

bool Is(const QString& table, const char* name)
{
    return table == QLatin1String(name);
}

bool OneOf(const QString& table, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (table == QLatin1String(n))
            return true;
    return false;
}

CVormlinkApp* App()
{
    return CVormlinkApp::Instance();
}

COLORREF RefOf(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

// A stamp of the user's active orders: it changes whenever the set does.
int64_t OwnOrderStamp(CRequestSocket& s)
{
    const IntegerRowMap& orders = s.m_ORDERS.m_activeOrders;
    // The count sits from bit 40 up and a sum over the orders is added below it. Orders with keys
    // 10 and 20 and row ids 1 and 2 give (2 << 40) + 311 + 622. Being a sum, the stamp does not
    // depend on the order in which the map is walked.
    int64_t stamp = int64_t(orders.size()) << 40;
    orders.ForEach([&stamp](int64_t key, const CItem* row) { stamp += key * 31 + (row ? row->m_nId : 0); });
    return stamp;
}

} // namespace

// An order book is found by its security key, while for any other table the key is ignored and the
// slot's single replica is returned. Null means that the table cannot be bound.
CTableBase* BindingReplica(CRequestSocket& slot, const QString& table, const QString& securityKey)
{
    if (Is(table, "ORDERBOOK"))
        return slot.FindOrderbookTable(securityKey);
    return StandardBinding(slot, table);
}

// Builds the list, the model and the event wiring without touching any replica; OnInitialUpdate
// brings the data later. Handlers that can fire before then test m_pReplica or m_bBound.
CMteView::CMteView(CChildFrame* frame, int slot, const QString& table, QWidget* parent)
    : QWidget(parent), m_pFrame(frame), m_nSlot(slot), m_strTable(table)
{
    setObjectName(QStringLiteral("view"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pList = listctl::CreateList(this);
    layout->addWidget(m_pList);
    m_pModel = std::make_unique<CTableListModel>(m_pList);
    m_pModel->SetSortArrowPainter([this](int column, bool ascending) {
        listctl::SetSortArrow(m_pList, column, ascending);
    });
    m_pModel->SetCountObserver([this] { ScheduleTitle(); });
    m_pFitter = new CColumnFitter(m_pList, m_pModel.get(), this);
    // Each inserted block goes first to the column fitter and then to OnRowsArrived, which
    // concerns itself only with messages and news.
    m_pModel->SetInsertObserver([this](int first, int count) {
        m_pFitter->RowsArrived(first, count);
        OnRowsArrived();
    });
    CellTextRules rules;
    rules.joinLineBreaks = Is(table, "BCMESSAGES");
    // The lock is looked up whenever the model calls this, so locking or unlocking needs no new
    // rules, only a repaint.
    rules.hideData = [] {
        const CVormlinkApp* app = App();
        return app && app->IsLocked() && app->m_settings.lockView;
    };
    m_pModel->SetTextRules(rules);
    // The model must be set before the selection signal is connected below: setModel gives the
    // list a new selection model, and a connection to an earlier one would report nothing.
    m_pList->setModel(m_pModel.get());
    m_pList->installEventFilter(this);
    m_pList->viewport()->installEventFilter(this);
    // Qt's own context menu handling is off because the right press caught in eventFilter and
    // HeaderEvent opens the menu.
    m_pList->setContextMenuPolicy(Qt::NoContextMenu);
    // Installed before the view's own filter, which so sees the header's
    // events first: a locked terminal swallows a press before a drag starts.
    m_pHeaderDrag = new CHeaderDragOut(m_pList->horizontalHeader());
    connect(m_pHeaderDrag, &CHeaderDragOut::DragEnded, this, [this](int section, bool out) {
        if (out)
            DragColumnOut(section);
    });
    m_pList->horizontalHeader()->viewport()->installEventFilter(this);
    connect(m_pList->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { OnHeaderClicked(c); });
    connect(m_pList->horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int, int) {
        if (m_pReplica) {
            listctl::UpdateHeaderTips(m_pList);
            m_pReplica->RefreshView(false, false);
            NotifyColumnsChanged();
        }
    });
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnSelectionChanged(); });
    connect(m_pList->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_pList->viewport()->update(); });
    InstallScrollBarMenu(m_pList->horizontalScrollBar());
    InstallScrollBarMenu(m_pList->verticalScrollBar());
}

CMteView::~CMteView()
{
    // Covers a view deleted without an earlier OnDestroy; after an earlier one, m_bDestroyed turns
    // this call into a no-op.
    OnDestroy();
}

CRequestSocket* CMteView::Slot() const
{
    const CVormlinkApp* app = App();
    return app ? app->GetSlot(m_nSlot) : nullptr;
}

// Looked up at each use: a new session's description replaces the old one
// while the window stays open, and frees the tables it held.
const CMicexMessage* CMteView::Description() const
{
    const CRequestSocket* s = Slot();
    const CMicexMessage* desc = s ? s->m_brokerIface.FindTable(m_strTable) : nullptr;
    // An entry found under the name counts only when it describes a table; otherwise the result is
    // null, just as without a slot.
    return desc && desc->m_bTable ? desc : nullptr;
}

bool CMteView::Terminated() const
{
    // A missing slot counts as ended, so a true result does not prove that Slot() gives a session.
    const CRequestSocket* s = Slot();
    return !s || s->m_bClosed.load() != 0;
}

bool CMteView::TradingDisabled() const
{
    const CRequestSocket* s = Slot();
    return !s || s->m_bRight7 != 0;
}

// --- Binding ----------------------------------------------------------------------------------

bool CMteView::OnInitialUpdate()
{
    // The steps depend on each other: the replica and keys come first, then the description, the
    // saved settings, the display options and last the columns and rows. On any false return
    // m_bBound stays unset, so OnDestroy writes no settings and closes no table.
    CRequestSocket* s = Slot();
    if (!s)
        return false;
    const QString security = m_pFrame ? m_pFrame->SecurityKey() : QString();
    m_pReplica = BindingReplica(*s, m_strTable, security);
    if (!m_pReplica)
        return false;
    const bool book = Is(m_strTable, "ORDERBOOK");
    m_keys.windowRead = s->GetStartDocumentKey(m_strTable, QString(), security);
    m_keys.defaults = book ? s->GetStartDocumentKey(m_strTable, QString(), QStringLiteral("_Default")) : m_keys.windowRead;
    m_keys.table = s->GetStartDocumentKey(m_strTable, QString(), QString());
    // The write key is put together here and names this very window. With the section S and the
    // security key K, an order book writes to S\ORDERBOOK\K and a trades window to S\TRADES; a
    // blank security key adds nothing.
    QString own = s->m_strDocSection + QLatin1Char('\\') + m_strTable;
    if (book && !security.trimmed().isEmpty())
        own += QLatin1Char('\\') + security.trimmed();
    m_keys.windowWrite = own;

    // The table must be a table of the slot's broker-server description.
    const CMicexMessage* desc = s->m_brokerIface.FindTable(m_strTable);
    if (!desc || !desc->m_bTable)
        return false;
    m_pReplica->m_pExchangeIface = &s->m_brokerIface;
    if (!m_pReplica->m_pTable) {
        // A book made for this window is bound to its description when the
        // worker opens it; binding it here already is only a head start.
        try {
            m_pReplica->Init(m_nSlot, s->m_nMarketId, m_strTable, m_pReplica->m_strParams, 2);
        } catch (const CException&) {
        }
    }
    m_nTableCode = desc->m_nTableCode;
    if (book && m_pFrame) {
        m_pReplica->m_strOrderbookBoard = m_pFrame->Board();
        m_pReplica->m_strOrderbookSecCode = m_pFrame->SecCode();
    }

    // Without a profile both m_options and the replica keep the values they already have, and
    // binding goes on.
    if (CProfile* profile = AppProfile())
        ReadViewSettings(*profile, m_keys, m_strTable, s->m_nMarketId == 5, m_options, *m_pReplica);
    // The two layout switches are held in m_options and copied to the replica, here and in
    // ReloadLayout, before ReloadColumns runs. A change to the option alone would not reach the
    // replica.
    m_pReplica->TechDetail = m_options.TechDetail;
    m_pReplica->Alternate = m_options.Alternate;

    if (book) {
        // Order books keep the replica's own order of quotes and one selected row.
        m_pList->horizontalHeader()->setSectionsClickable(false);
        m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    m_pList->horizontalHeader()->setSectionsMovable(true);
    listctl::SetHeaderProperty(m_pList, 1, 4);
    listctl::SetHeaderProperty(m_pList, 8, 5050);
    listctl::SetHeaderProperty(m_pList, 4, 203);
    // The drag watcher keeps its own cursor number and loads that cursor when a dragged column
    // leaves the header.
    m_pHeaderDrag->SetProperty(CHeaderDragOut::PropertyNoDropCursor, 203);
    // The header's pictures for columns that show an image in place of a
    // caption; tables with state pictures change both strips with the font.
    listctl::SetHeaderImages(m_pList, LoadResImageStrip(1008, 15));

    // Has to follow the 1008 strip set above, since ApplyFontOptions replaces it with the one for
    // the font: a TRADES list at 10 pixels ends up with header strip 5012.
    ApplyDisplayOptions();
    // Replica and model are made known to each other before columns and rows are loaded, and
    // OnDestroy undoes both links. The sort is settled before RefreshView fills the rows, and the
    // fitter starts from the finished layout.
    m_pReplica->AttachView(m_pModel.get());
    m_pModel->SetReplica(m_pReplica);
    m_pReplica->ReloadColumns(0);
    SortOrderbook();
    m_pReplica->RefreshView(true, true);
    m_pFitter->Reset(*m_pReplica);
    // Set only after the first fill, so ScheduleTitle and OnRowsArrived ignore the rows of that
    // fill; the title and the pane are then brought up to date directly.
    m_bBound = true;
    UpdateTitle();
    UpdateBottomPane();

    // Order books merge the user's orders once a second; positions and
    // holdings repaint on their own periods.
    int period = 0;
    if (book || Is(m_strTable, "POSITIONS"))
        period = 1000;
    else if (Is(m_strTable, "FIRM_HOLDING_TOTAL"))
        period = 2000;
    // Every window also checks its title once a second: the loading and
    // terminated states change without a block.
    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(true);
    // A period of 0 becomes 1000 ms, so only FIRM_HOLDING_TOTAL ticks at 2000.
    const int interval = period > 0 ? period : 1000;
    // The single-shot timer is started again after OnTimer returns, so slow work delays the next
    // tick instead of piling ticks up. OnDestroy clears m_pTimer, and the test keeps a timer
    // stopped during the tick from being restarted.
    connect(m_pTimer, &QTimer::timeout, this, [this, interval] {
        OnTimer();
        if (m_pTimer)
            m_pTimer->start(interval);
    });
    m_pTimer->start(interval);
    return true;
}

// Passes the stored options through the same setters that the commands use, so an out-of-range
// value is corrected in m_options as well. SetBkgColor already applies the text colour; the call
// after it repeats that with the same background.
void CMteView::ApplyDisplayOptions()
{
    SetDragGrid(m_options.DragGrid != 0);
    SetGrid(m_options.Grid != 0);
    SetGridlinesStyle(m_options.GridlinesStyle);
    SetGridColor(m_options.GridColor);
    SetBkgColor(m_options.BkgColor);
    SetTextColor(m_options.TextColor);
    SetHeader(m_options.Header != 0);
    SetShowSelAlways(m_options.ShowSelAlways != 0);
    ApplyFontOptions(m_options.LF, m_options.UseSystemFont != 0);
    UpdateSystemMenu();
}

void CMteView::UpdateSystemMenu()
{
    // ShowSystemMenu: the frame offers Minimize and Maximize.
    if (!m_pFrame)
        return;
    const bool on = m_options.ShowSystemMenu != 0;
    // With the option off, the flags name the title, the system menu and the close button but
    // neither Minimize nor Maximize.
    const Qt::WindowFlags flags = on ? Qt::WindowFlags(Qt::SubWindow)
                                     : Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Setting window flags can hide a widget in Qt, so they are set only when they differ.
    if (m_pFrame->windowFlags() != flags)
        m_pFrame->setWindowFlags(flags);
}

void CMteView::OnTimer()
{
    CRequestSocket* s = Slot();
    if (!m_pReplica || !s)
        return;
    if (Is(m_strTable, "ORDERBOOK")) {
        // The user's orders are merged into the book only when the stamp has moved since the last
        // tick; an unchanged set costs no more than the walk over the orders.
        const int64_t stamp = OwnOrderStamp(*s);
        if (stamp != m_nLastOwnOrderStamp) {
            m_nLastOwnOrderStamp = stamp;
            m_pReplica->MergeOwnOrdersToView();
        }
    } else if (Is(m_strTable, "POSITIONS") || Is(m_strTable, "FIRM_HOLDING_TOTAL")) {
        // Only a repaint: nothing is loaded or sorted again.
        m_pList->viewport()->update();
    }
    UpdateTitle();
}

void CMteView::NotifyColumnsChanged()
{
    // Several changes before control returns to the event loop lead to one notice. The flag is
    // cleared before the call, so a change made during it can queue another. With the view as
    // context object, a pending call is dropped when the view is deleted.
    if (m_bChooserPending)
        return;
    m_bChooserPending = true;
    QTimer::singleShot(0, this, [this] {
        m_bChooserPending = false;
        NotifyFieldChooser(this);
    });
}

void CMteView::ScheduleTitle()
{
    // The model reports every change of its count, and one queued update answers them all. Before
    // binding there is nothing to report, since OnInitialUpdate sets the first title itself.
    if (m_bTitlePending || !m_bBound)
        return;
    m_bTitlePending = true;
    QTimer::singleShot(0, this, [this] {
        m_bTitlePending = false;
        UpdateTitle();
    });
}

void CMteView::UpdateTitle()
{
    CRequestSocket* s = Slot();
    const CMicexMessage* desc = Description();
    if (!m_pReplica || !s || !desc)
        return;
    // Shown rows are those of the model, the total is the replica's count: 12 and 340 end the
    // title in (12/340). An order book shows no counts, and the notes for a terminated or loading
    // table take their place.
    const int shown = std::max(m_pModel->rowCount(), 0);
    const int total = std::max(int(m_pReplica->GetCount()), 0);
    QString title = QStringLiteral("%1: ").arg(s->GetCaption());
    const bool book = Is(m_strTable, "ORDERBOOK");
    if (book)
        title += m_pFrame ? m_pFrame->SecurityDisplayName() : QString();
    else
        title += desc->GetDisplayName();
    const bool terminated = Terminated();
    // An ended session is never called loading, even if its table was not opened, so the wait
    // cursor goes away with the session.
    const bool loading = !terminated && !s->IsTableOpened(int32_t(m_pReplica->m_nListId));
    // The pointer over a window still waiting for its data says so.
    listctl::SetWaitCursor(m_pList, loading);
    if (terminated)
        title += QStringLiteral(" - Terminated");
    else if (loading)
        title += QStringLiteral(" - Loading...");
    else if (!book)
        title += QStringLiteral(" (%1/%2)").arg(shown).arg(total);
    // The timer comes by every second or two; the signal goes out only when the text has really
    // changed.
    if (title == m_strTitle)
        return;
    m_strTitle = title;
    emit TitleChanged(title);
}

void CMteView::OnDestroy()
{
    // May be called more than once: by the owner and again from the destructor. Only the first
    // call acts.
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    // A drag in progress holds the mouse grab and perhaps an application-wide cursor, both of
    // which must be given back before the view goes.
    CancelDrag();
    if (m_pTimer) {
        m_pTimer->stop();
        m_pTimer = nullptr;
    }
    CRequestSocket* s = Slot();
    // A view that never finished binding, or whose slot is gone, saves nothing and leaves the
    // table's handle alone, but the links to the replica are still undone below.
    if (m_pReplica && m_bBound && s) {
        if (s->m_bSaveOnClose) {
            if (CProfile* profile = AppProfile()) {
                // The frame's space is read at the last moment, since m_options is not told when
                // the window moves to another one.
                m_options.SpaceID = m_pFrame ? m_pFrame->Space() : 0;
                WriteViewSettings(*profile, m_keys, m_strTable, s->m_nMarketId == 5, m_options, *m_pReplica);
            }
        }
        // Runs whether or not the slot saves settings on closing.
        m_pReplica->WriteColumns();
        if (const CVormlinkApp* app = App(); app && (app->m_settings.mainAllEvents2 || app->m_settings.mainLock))
            LogTrace(QStringLiteral("**W4** CloseTable"));
        // The last window of the table closes it at the gateway.
        const QString params = Is(m_strTable, "ORDERBOOK") ? m_pReplica->m_strParams : QString();
        int32_t active = 0;
        int others = 0;
        // Counts the other windows that still need the data. Those of an order book count only
        // with the same security key, because each book has its own parameters and so its own
        // handle; for other tables every window of the slot counts.
        for (CChildFrameBase* frame : FindTableFrames(m_nSlot, m_strTable)) {
            // A window that is closing too (its deletion pending) no longer shows the table.
            const auto* table = dynamic_cast<const CChildFrame*>(frame);
            if (frame == m_pFrame || (table && table->IsClosing()))
                continue;
            if (!Is(m_strTable, "ORDERBOOK") || frame->SecurityKey() == (m_pFrame ? m_pFrame->SecurityKey() : QString()))
                ++others;
        }
        // Read under the table list's lock: the worker sets an entry's activity between its rounds.
        const bool found = s->HasTableHandle(m_nTableCode, params, &active, nullptr);
        // With two trades windows open, closing the first finds others at 1 and leaves the table
        // active; closing the second finds 0 and ends it. A handle that is missing or already
        // inactive is left as it is.
        if (found && active && others == 0) {
            s->ActivateHandle(m_nTableCode, params, -1, 0);
            s->FireTableClosed(m_nTableCode, params);
        }
    }
    // The replica may be showing into another view by now; without the comparison that one would
    // be detached.
    if (m_pReplica && m_pReplica->View() == m_pModel.get())
        m_pReplica->DetachView();
    m_pHeaderDrag->SetProperty(CHeaderDragOut::PropertyDropTarget, 0);
    // The model lets go of the replica before the view forgets it, so a late paint of the list
    // does not reach rows through this window.
    m_pModel->SetReplica(nullptr);
    m_pReplica = nullptr;
    m_bBound = false;
}

// --- Selection --------------------------------------------------------------------------------

int CMteView::GetSelectedCount() const
{
    return m_pList && m_pList->selectionModel() ? int(m_pList->selectionModel()->selectedRows().size()) : 0;
}

int CMteView::GetRowCount(int flags) const
{
    // Bit 0 of the flags asks for the selected rows, so 1 and 3 give the selection and 0 and 2 the
    // whole list.
    return (flags & 1) ? GetSelectedCount() : m_pModel->rowCount();
}

std::unique_ptr<CItem> CMteView::GetSelectedRow() const
{
    // Needs exactly one selected row and a live session. The result is a clone that the caller
    // owns, so it stays valid when the replica changes or drops the row.
    if (GetSelectedCount() != 1 || !m_pReplica || !Description() || Terminated())
        return nullptr;
    CItem* row = m_pModel->RowAt(m_pModel->SelectedItem());
    return row ? std::unique_ptr<CItem>(m_pReplica->CloneRow(row)) : nullptr;
}

std::unique_ptr<CItem> CMteView::GetSelectionMarkRow() const
{
    // Unlike GetSelectedRow this also works after the session has ended, which lets a reply still
    // quote its message.
    if (GetSelectedCount() != 1 || !m_pReplica || !Description())
        return nullptr;
    // The current row is preferred. When it is not selected, or there is none (row -1), the
    // selected row is taken.
    int mark = m_pList->currentIndex().row();
    if (!m_pList->selectionModel()->isRowSelected(mark, QModelIndex()))
        mark = m_pModel->SelectedItem();
    CItem* row = m_pModel->RowAt(mark);
    return row ? std::unique_ptr<CItem>(m_pReplica->CloneRow(row)) : nullptr;
}

void CMteView::SelectAll()
{
    m_pList->selectAll();
}

// --- Keys and mouse -------------------------------------------------------------------------------

bool CMteView::eventFilter(QObject* watched, QEvent* event)
{
    const CVormlinkApp* app = App();
    const bool screenLocked = app && app->IsScreenLocked();
    // Header events go their own way before the switch; the lock is tested there and in HandleKey
    // again, so screenLocked serves only the presses on the list.
    if (watched == m_pList->horizontalHeader()->viewport())
        return HeaderEvent(event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == m_pList) {
            // A key ends a row drag without a drop.
            CancelDrag();
            return HandleKey(static_cast<QKeyEvent*>(event));
        }
        break;
    case QEvent::MouseMove:
        // RowDragMove answers false while nothing is being dragged, which leaves the move to the
        // list.
        if (watched == m_pList->viewport())
            return RowDragMove(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseButtonRelease:
        // A release matters only while a drag picture exists; a plain click is left to the list.
        if (watched == m_pList->viewport() && m_pDragImage)
            return RowDragDrop(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (watched != m_pList->viewport())
            break;
        if (screenLocked)
            return true;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint p = mouse->position().toPoint();
        int column = -1;
        const int row = listctl::SubItemHitTest(m_pList, p, &column);
        const BASEFIELD* field = m_pModel->FieldAt(column);
        // The check box is the first 13 pixels of the cell's image.
        const int intoImage = row >= 0 ? p.x() - listctl::SubItemImageRect(m_pList, row, column).left() : -1;
        // With the image starting at x = 40, presses at 40 to 52 give 0 to 12 and hit the box,
        // while 53 misses it. Off the rows intoImage is -1, so the test fails there too.
        const bool onCheck = field && field->id == OwnColumn::CHECKED && intoImage >= 0 && intoImage <= 12;
        if (mouse->button() == Qt::RightButton) {
            // The press opens the menu, and the second press of a double click is only swallowed.
            // A row outside the selection is selected first, while a press inside a selection of
            // several rows keeps them all.
            if (event->type() == QEvent::MouseButtonPress) {
                if (!m_pList->selectionModel()->isRowSelected(row, QModelIndex()) && row >= 0)
                    m_pModel->SelectItem(row);
                ShowContextMenu(mouse->globalPosition().toPoint());
            }
            return true;
        }
        if (mouse->button() != Qt::LeftButton)
            break;
        if (onCheck) {
            // A click on a check box flips the mark and never moves the selection.
            if (mouse->modifiers() & Qt::ShiftModifier)
                ToggleHotRow(row);
            else
                TogglePersonalRow(row);
            return true;
        }
        // The press only notes the column and arms a drag; it then goes on to the list, which does
        // the selecting. The drag itself starts in RowDragMove once the pointer has moved far
        // enough.
        if (event->type() == QEvent::MouseButtonPress) {
            TrackContextColumn(p);
            m_ptDragStart = p;
            m_bDragArmed = OneOf(m_strTable, {"SECURITIES", "ORDERBOOK"});
        } else if (row >= 0 && !(field && field->id == OwnColumn::CHECKED)) {
            // A double click elsewhere in the check-box column does nothing.
            // The order box it opens runs a loop of its own, in which the
            // window may go (a new session closes it): nothing of it is
            // touched after.
            const QPointer<CMteView> alive(this);
            ActivateRow(0, p);
            if (!alive)
                return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// --- Row drag -------------------------------------------------------------------------------------

bool CMteView::RowDragMove(QMouseEvent* mouse)
{
    // Three cases in turn: a drag whose button is already up is given up, a running drag moves its
    // picture and cursor, and an armed press becomes a drag. True keeps the move from the list, so
    // it does not extend the selection meanwhile.
    const QPoint p = mouse->position().toPoint();
    const QPoint global = mouse->globalPosition().toPoint();
    if (m_pDragImage && !(mouse->buttons() & Qt::LeftButton)) {
        // The button went up where no release reached the list: nothing is dropped.
        CancelDrag();
        return true;
    }
    if (m_pDragImage) {
        m_pDragImage->move(global + QPoint(8, 8));
        // Securities may be dropped anywhere and keep one cursor. A quote shows the forbidden
        // cursor until the pointer is over the slot's orders list, and then the cursor for its
        // side, B or other.
        if (Is(m_strTable, "SECURITIES"))
            m_pList->viewport()->setCursor(LoadResCursor(205, Qt::DragMoveCursor));
        else if (!IsOrdersListAt(global))
            m_pList->viewport()->setCursor(Qt::ForbiddenCursor);
        else
            m_pList->viewport()->setCursor(m_strDragDirection == QLatin1String("B") ? LoadResCursor(5025, Qt::DragCopyCursor)
                                                                                    : LoadResCursor(5024, Qt::DragCopyCursor));
        if (CVormlinkApp* app = App())
            app->SetStatusPaneText(0, QStringLiteral("0x%1").arg(quintptr(QApplication::widgetAt(global)) & 0xFFFFFFFFu, 8, 16, QLatin1Char('0')));
        return true;
    }
    // The distance is the sum of both axes: with a start distance of 10, a move of 6 across and 4
    // down is enough.
    if (!m_bDragArmed || !(mouse->buttons() & Qt::LeftButton)
        || (p - m_ptDragStart).manhattanLength() < QApplication::startDragDistance())
        return false;
    // Disarmed before the selection is checked, so an unsuitable selection is not tried again on
    // each move; the next left press arms anew.
    m_bDragArmed = false;
    const int selected = GetSelectedCount();
    if (selected == 0 || (Is(m_strTable, "ORDERBOOK") && selected != 1))
        return false;
    // Rows that are not quotes, such as securities, leave the direction empty. It is fixed here
    // for the whole drag, so later changes to the row do not switch the cursor.
    const auto* quote = dynamic_cast<const CLQuotation*>(m_pModel->RowAt(m_pModel->SelectedItem()));
    m_strDragDirection = quote ? quote->BUYSELL.trimmed() : QString();
    // The picture of the selected rows on the page follows the pointer.
    QRect area;
    // Unites the bands of the selected rows that touch the visible page, each as wide as the
    // viewport. Rows scrolled out of sight are left out; with none visible the area stays empty
    // and no picture is grabbed.
    for (const QModelIndex& i : m_pList->selectionModel()->selectedRows()) {
        const QRect r = m_pList->visualRect(i).united(m_pList->visualRect(m_pModel->index(i.row(), m_pModel->columnCount() - 1)));
        if (r.intersects(m_pList->viewport()->rect()))
            area = area.united(QRect(0, r.top(), m_pList->viewport()->width(), r.height()));
    }
    auto* image = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    image->setObjectName(QStringLiteral("rowDragImage"));
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label has no parent, so closing it in CancelDrag is what deletes it.
    image->setAttribute(Qt::WA_DeleteOnClose);
    image->setWindowOpacity(0.7);
    if (!area.isEmpty())
        image->setPixmap(m_pList->viewport()->grab(area));
    image->adjustSize();
    // The offset of 8 pixels keeps the picture away from the point under the pointer, where
    // IsOrdersListAt looks for a widget.
    image->move(global + QPoint(8, 8));
    image->show();
    m_pDragImage = image;
    // The grab brings moves and the release to this viewport even when the pointer is over another
    // window; without it no drop outside the list would arrive. CancelDrag releases it.
    m_pList->viewport()->grabMouse();
    return true;
}

bool CMteView::RowDragDrop(QMouseEvent* mouse)
{
    const QPoint global = mouse->globalPosition().toPoint();
    const bool toOrders = IsOrdersListAt(global);
    // The mouse grab and the picture go before the drop is carried out, because a new window or an
    // order dialog could not be used while this list holds the mouse.
    CancelDrag();
    if (Is(m_strTable, "SECURITIES")) {
        DropSecurities(global);
    } else if (Is(m_strTable, "ORDERBOOK") && toOrders) {
        // A quote dropped elsewhere than on the orders list does nothing, and neither does one
        // dropped there when no hook is registered for the command.
        if (const CommandHook hook = FindCommandHook(36000))
            hook(window(), m_nSlot);
    }
    return true;
}

void CMteView::CancelDrag()
{
    m_bDragArmed = false;
    // A column drag in the header is ended too, so that one call stops either kind. With no row
    // drag running the rest is skipped, which makes the call harmless at any time.
    m_pHeaderDrag->Cancel();
    if (!m_pDragImage)
        return;
    m_pList->viewport()->releaseMouse();
    m_pList->viewport()->unsetCursor();
    m_pDragImage->close();
    m_pDragImage = nullptr;
}

// Climbs from the widget under the point to the nearest table view, and that one decides: an
// orders window of another slot gives false, as does a place outside any table view.
bool CMteView::IsOrdersListAt(const QPoint& global) const
{
    // The list of the slot's ORDERS window, or anything inside it.
    for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget())
        if (auto* view = qobject_cast<CMteView*>(w))
            return view->SlotIndex() == m_nSlot && view->TableName() == QLatin1String("ORDERS");
    return false;
}

bool CMteView::HeaderEvent(QEvent* event)
{
    // A column dropped outside the header is reported by the drag-out
    // watcher; here only the lock holds the header still.
    const CVormlinkApp* app = App();
    if (app && app->IsScreenLocked() && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        return true;
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (mouse && mouse->button() == Qt::RightButton && event->type() == QEvent::MouseButtonPress) {
        // Past the last column the index is -1, and ShowContextMenu then treats the press like one
        // on the list.
        QHeaderView* header = m_pList->horizontalHeader();
        ShowContextMenu(mouse->globalPosition().toPoint(), header->logicalIndexAt(mouse->position().toPoint()));
        return true;
    }
    return false;
}

bool CMteView::DragColumnOut(int column)
{
    // The last remaining column cannot be dragged out.
    if (!m_pReplica || m_pModel->HeaderColumnCount() < 2)
        return false;
    const bool hidden = m_pReplica->HideColumn(column);
    NotifyColumnsChanged();
    return hidden;
}

bool CMteView::HandleKey(QKeyEvent* event)
{
    // True means that the key is used up, false that it goes on to the list. On a locked screen
    // every key is used up except Pause, which is let through.
    const CVormlinkApp* app = App();
    if (app && app->IsScreenLocked())
        return event->key() != Qt::Key_Pause;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // The frame sees Ctrl combinations first; Ctrl+A and Ctrl+Space below work only when it has
    // not taken them.
    if (ctrl && m_pFrame && m_pFrame->HandleFrameKey(event))
        return true;
    switch (event->key()) {
    case Qt::Key_Tab:
        if (OneOf(m_strTable, {"SECURITIES", "CROSSRATES", "BCMESSAGES", "NEWS"}) && m_pFrame && m_pFrame->HasBottomPane()) {
            // The text pane is preferred, and the chart pane takes the focus when there is no text
            // pane. The key counts as used even when neither exists.
            if (QWidget* pane = m_pFrame->BottomPane() ? static_cast<QWidget*>(m_pFrame->BottomPane()) : m_pFrame->ChartPane())
                pane->setFocus(Qt::TabFocusReason);
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Is(m_strTable, "ORDERBOOK"))
            return false;
        // The point (0, 0) tells ActivateRow that no mouse position belongs to the call.
        ActivateRow(0, QPoint(0, 0));
        return true;
    case Qt::Key_Space:
        if (ctrl)
            ToggleHotSelected();
        else
            TogglePersonalSelected();
        return true;
    case Qt::Key_Delete:
        if (!Is(m_strTable, "STOPORDERS"))
            return false;
        RunViewCommand(*this, viewcmd::RemoveStopOrder);
        return true;
    case Qt::Key_A:
        if (!ctrl)
            return false;
        SelectAll();
        return true;
    case Qt::Key_X:
        if (ctrl)
            return false;
        // Plain X switches the extended form; with Ctrl held the key is left to the list.
        OnCommand(viewcmd::ExtendedData);
        return true;
    default:
        return false;
    }
}

void CMteView::TrackContextColumn(const QPoint& viewportPoint)
{
    // Both are cleared first, so a press beside the rows leaves no column from an earlier one for
    // the sort and hide commands to act on.
    m_nContextColumn = -1;
    m_nContextField = 0;
    int column = -1;
    if (listctl::SubItemHitTest(m_pList, viewportPoint, &column) >= 0 && column >= 0) {
        m_nContextColumn = column;
        if (const BASEFIELD* field = m_pModel->FieldAt(column))
            m_nContextField = field->id;
    }
}

void CMteView::OnHeaderClicked(int column)
{
    // A book keeps the order set by SortOrderbook, so clicks on its header are ignored here as
    // well as being switched off at binding.
    if (!m_pReplica || Is(m_strTable, "ORDERBOOK"))
        return;
    m_pReplica->OnColumnClick(column);
    m_nContextColumn = column;
    NotifyColumnsChanged();
}

// --- Marks ------------------------------------------------------------------------------------

void CMteView::WritePersonalMark(CItem* row)
{
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    // One section per table and slot, the slot written with two digits: slot 3 of SECURITIES gives
    // PersonalLists\SECURITIES\03.
    const QString section = QStringLiteral("PersonalLists\\%1\\%2").arg(m_strTable).arg(m_nSlot, 2, 10, QLatin1Char('0'));
    QString name;
    if (auto* security = dynamic_cast<CLSecurity*>(row))
        name = security->SECBOARD + security->SECCODE;
    else if (auto* index = dynamic_cast<CLIndex*>(row))
        name = index->INDEXCODE;
    // A security is named by its board and code joined, an index by its code. Any other row has no
    // name here, and its mark is not stored.
    if (!name.isEmpty())
        profile->WriteProfileInt(section, name, row->m_bPersonal ? 1 : 0);
}

void CMteView::TogglePersonalRow(int item)
{
    if (!m_pReplica || !OneOf(m_strTable, {"SECURITIES", "INDEXES", "CROSSRATES"}))
        return;
    CItem* row = m_pModel->RowAt(item);
    if (!row)
        return;
    row->m_bPersonal = row->m_bPersonal ? 0 : 1;
    WritePersonalMark(row);
    m_pModel->InvalidateItem(item);
    // With only marked rows shown, the change decides whether the row belongs in the list at all,
    // so a repaint of the row is not enough.
    if (m_pReplica->FilterChecked)
        m_pReplica->RefreshView(true, true);
    PostListsChanged(m_nSlot, m_nTableCode);
}

void CMteView::TogglePersonalSelected()
{
    if (!m_pReplica || !OneOf(m_strTable, {"SECURITIES", "INDEXES", "CROSSRATES"}))
        return;
    // The row numbers are collected before anything changes, in ascending order. The refresh waits
    // until after the loop, because refreshing inside it could move rows and make the remaining
    // numbers point at others.
    std::set<int> rows;
    for (const QModelIndex& i : m_pList->selectionModel()->selectedRows())
        rows.insert(i.row());
    for (int item : rows) {
        CItem* row = m_pModel->RowAt(item);
        if (!row)
            continue;
        row->m_bPersonal = row->m_bPersonal ? 0 : 1;
        WritePersonalMark(row);
        m_pModel->InvalidateItem(item);
    }
    if (m_pReplica->FilterChecked)
        m_pReplica->RefreshView(true, true);
    PostListsChanged(m_nSlot, m_nTableCode);
}

void CMteView::ToggleHotRow(int item)
{
    // Hot marks by mouse work for securities only, while ToggleHotSelected also takes cross-rates.
    if (!m_pReplica || !Is(m_strTable, "SECURITIES"))
        return;
    CItem* row = m_pModel->RowAt(item);
    auto* security = dynamic_cast<CLSecurity*>(row);
    if (!security)
        return;
    security->m_bHot = security->m_bHot ? 0 : 1;
    if (CProfile* profile = AppProfile())
        profile->WriteProfileInt(QStringLiteral("HotLists\\%1\\%2").arg(m_strTable).arg(m_nSlot, 2, 10, QLatin1Char('0')),
                                 security->SECBOARD + security->SECCODE, security->m_bHot ? 1 : 0);
    m_pModel->InvalidateItem(item);
}

void CMteView::ToggleHotSelected()
{
    if (!m_pReplica || !OneOf(m_strTable, {"SECURITIES", "CROSSRATES"}))
        return;
    std::set<int> rows;
    for (const QModelIndex& i : m_pList->selectionModel()->selectedRows())
        rows.insert(i.row());
    for (int item : rows) {
        CItem* row = m_pModel->RowAt(item);
        if (!row)
            continue;
        row->m_bHot = row->m_bHot ? 0 : 1;
        // Cross-rate hot marks live only as long as the rows.
        if (auto* security = dynamic_cast<CLSecurity*>(row); security && Is(m_strTable, "SECURITIES"))
            if (CProfile* profile = AppProfile())
                profile->WriteProfileInt(QStringLiteral("HotLists\\%1\\%2").arg(m_strTable).arg(m_nSlot, 2, 10, QLatin1Char('0')),
                                         security->SECBOARD + security->SECCODE, row->m_bHot ? 1 : 0);
        m_pModel->InvalidateItem(item);
    }
    // The chart pane follows the marks, so it is told once, after the whole selection has been
    // changed.
    if (m_pFrame && m_pFrame->ChartPane())
        if (auto* chart = dynamic_cast<IChartPane*>(m_pFrame->ChartPane()))
            chart->SyncWithSecuritiesTable(*this);
}

// --- Row activation ---------------------------------------------------------------------------

void CMteView::ActivateRow(int code, const QPoint& point)
{
    (void)code;
    CRequestSocket* s = Slot();
    if (!s || Terminated() || !m_pReplica || !Description() || GetSelectedCount() != 1)
        return;
    // From here on the work is done on a clone. The security pointer taken from it below stays
    // valid because the clone lives until the method returns.
    std::unique_ptr<CItem> row = GetSelectedRow();
    if (!row)
        return;
    CLSecurity* security = nullptr;
    switch (m_nTableCode) {
    case TableCode::TRDACC:
        // Picking the selected account again lets it go.
        if (const auto* account = dynamic_cast<const CLAccount*>(row.get()))
            s->m_strSelTrdAcc = s->m_strSelTrdAcc == account->TRDACCID ? QString() : account->TRDACCID;
        return;
    case TableCode::SECURITIES: {
        security = dynamic_cast<CLSecurity*>(row.get());
        int column = -1;
        // Without a mouse position the column stays -1, so a row opened by key or command is not
        // tied to any cell.
        if (point != QPoint(0, 0))
            listctl::SubItemHitTest(m_pList, point, &column);
        const BASEFIELD* field = m_pModel->FieldAt(column);
        // In the alternate layout of market 5 a cell whose field id is negative stands for the
        // other option of the row, which FindOption looks up with P. If it finds none, the null
        // check after the switch ends the call.
        if (security && s->m_nMarketId == 5 && m_options.Alternate && field && int32_t(field->id) < 0)
            security = static_cast<ITableSession*>(s)->FindOption(security, QLatin1Char('P'));
        break;
    }
    case TableCode::FIRM_HOLDING_TOTAL:
        // A holding opens the book of its security.
        security = SecurityOfHolding(*s, *row);
        break;
    case TableCode::ORDERBOOK:
    case TableCode::ORDERS:
    case TableCode::STOPORDERS: {
        // Add Order, Change Order, Change Stop Order: the order dialogs' folder carries them out.
        const int command = m_nTableCode == TableCode::ORDERBOOK ? 36000 : m_nTableCode == TableCode::ORDERS ? 36001 : 36012;
        if (const CommandHook hook = FindCommandHook(command))
            hook(window(), m_nSlot);
        return;
    }
    default:
        return;
    }
    // No book opens when the row gave no security, or when flag 0x100 is set on it.
    if (!security || (security->FLAGS & 0x100))
        return;
    const QPoint global = m_pList->viewport()->mapToGlobal(point);
    // A MaxSize of 50 is passed on as 50, while INT_MAX becomes 20. The flag after it tells
    // whether the global point comes from the mouse; for (0, 0) it is false.
    OpenOrderbookWindow(m_nSlot, *security, m_options.MaxSize < INT_MAX ? m_options.MaxSize : 20, point != QPoint(0, 0),
                        global, m_pFrame ? m_pFrame->Space() : 0);
}

void CMteView::DropSecurities(const QPoint& globalPoint)
{
    if (!Is(m_strTable, "SECURITIES"))
        return;
    std::set<int> rows;
    for (const QModelIndex& i : m_pList->selectionModel()->selectedRows())
        rows.insert(i.row());
    int offset = 0;
    for (int item : rows) {
        auto* security = dynamic_cast<CLSecurity*>(m_pModel->RowAt(item));
        if (!security)
            continue;
        // Each window is opened from a copy, so the row may change or go while that happens.
        const CLSecurity copy = *security;
        OpenOrderbookWindow(m_nSlot, copy, 20, true, globalPoint + QPoint(offset, 0), m_pFrame ? m_pFrame->Space() : 0);
        // Windows step to the right: three securities dropped at x open at x, x + 110 and x + 220.
        // A row that is skipped takes no step.
        offset += 110;
    }
}

// --- Sorting and columns ------------------------------------------------------------------------

void CMteView::SortOrderbook()
{
    if (!Is(m_strTable, "ORDERBOOK") || !m_pReplica)
        return;
    // Without TurnOver the book has no sort and keeps the replica's own order; with it the quotes
    // are sorted by PRICE, descending. If the book has no such column, the sort stays as it was.
    if (!m_options.TurnOver) {
        m_pReplica->SetSort(-1, 0);
        return;
    }
    const int price = m_pReplica->FindColumnByName(QStringLiteral("PRICE"));
    if (price >= 0)
        m_pReplica->SetSort(price, -1);
}

void CMteView::ReloadLayout(bool clearRows)
{
    if (!m_pReplica)
        return;
    // The present columns are saved before they are torn down, because ReloadColumns(0) builds the
    // new set. The layout switches are copied in between, so they must be changed in m_options
    // before this method is called.
    m_pReplica->SaveColumns();
    listctl::RemoveAllHeaderTips(m_pList);
    // Columns go from the last to the first, so the index of those still to be deleted does not
    // shift.
    while (m_pModel->HeaderColumnCount() > 0)
        m_pModel->DeleteHeaderColumn(m_pModel->HeaderColumnCount() - 1);
    m_pReplica->TechDetail = m_options.TechDetail;
    m_pReplica->Alternate = m_options.Alternate;
    m_pReplica->ReloadColumns(0);
    // Needed when the rows themselves change form, as for ExtendedData, whose command then asks
    // for them again. The other switches keep the rows and only show them differently.
    if (clearRows)
        m_pReplica->RemoveAllRows();
    SortOrderbook();
    m_pReplica->RefreshView(true, true);
    m_pFitter->Reset(*m_pReplica);
    m_pList->viewport()->update();
    UpdateTitle();
}

QSize CMteView::ContentSize(int rows) const
{
    return m_pFitter->ContentSize(rows);
}

// --- Commands -------------------------------------------------------------------------------------

bool CMteView::IsCommandEnabled(int id) const
{
    // Tells menus what to grey, and RunCommand asks it again for the sort and reply commands, so
    // those hold to the same rule whichever way they are called.
    const bool bound = m_pReplica != nullptr;
    switch (id) {
    case viewcmd::TechDetail:
        return !Terminated();
    case viewcmd::AlternateView: {
        const CRequestSocket* s = Slot();
        return !Terminated() && s && s->m_nMarketId == 5;
    }
    case viewcmd::Select:
        return GetSelectedCount() == 1 && !Terminated();
    case viewcmd::SortAscending:
        // Greyed only when the list already has this very order: sorted descending by column 2
        // with column 2 chosen, ascending is offered and descending is not.
        return bound && !(m_pReplica->m_nSortDir == 1 && m_pReplica->m_nSortColumn == m_nContextColumn);
    case viewcmd::SortDescending:
        return bound && !(m_pReplica->m_nSortDir == -1 && m_pReplica->m_nSortColumn == m_nContextColumn);
    case viewcmd::SetUnsorted:
        // A view bound to no table has no order to undo.
        return bound && m_pReplica->m_nSortDir != 0;
    case viewcmd::Hide:
        return bound && m_nContextColumn >= 0;
    case viewcmd::MarkRows:
        return GetSelectedCount() > 0;
    case viewcmd::ReplyToAuthor:
        // A terminated session does not disable it; trading disabled does.
        return Is(m_strTable, "BCMESSAGES") && GetSelectedCount() == 1 && !TradingDisabled();
    case viewcmd::RefreshTable:
        return false;
    case viewcmd::Toolbar:
        return m_pFrame && m_pFrame->FilterBar();
    case viewcmd::ColumnHeader:
    case viewcmd::Gridlines:
    case viewcmd::RestoreColumns:
    case viewcmd::ExtendedData:
    case viewcmd::AggregatedData:
    case viewcmd::ReverseOrder:
    case viewcmd::BestBuyInCenter:
    case viewcmd::BestSellInCenter:
    case viewcmd::ResizeToFit:
    case viewcmd::SetFont:
        return true;
    case viewcmd::PlainText:
        // PlainText takes its state from CommandGreyedReason, while for AlternateView that method
        // asks this one. Letting one command use both directions would recurse without end.
        return CommandGreyedReason(id).isEmpty();
    default:
        return false;
    }
}

QString CMteView::CommandGreyedReason(int id) const
{
    // The face is that of the text pane's message: with none shown, turning
    // it over would change nothing the trader sees.
    if (id == viewcmd::PlainText && (!m_pBottom || m_pBottom->document()->isEmpty()))
        return CBottomReView::NothingShownReason();
    // The alternate layout is the option board's: calls beside their puts.
    if (id == viewcmd::AlternateView && !IsCommandEnabled(id)) {
        if (Terminated())
            return QStringLiteral("The session of this window has ended");
        if (!Slot())
            return QStringLiteral("The window's connection is closed");
        return QStringLiteral("Only a connection to the options market shows calls and puts side by side");
    }
    return QString();
}

// The marks come from three places: m_options, the replica and the frame's filter bar. Those held
// by the replica show unchecked while the view is bound to none.
bool CMteView::IsCommandChecked(int id) const
{
    switch (id) {
    case viewcmd::TechDetail:
        return m_options.TechDetail != 0;
    case viewcmd::AlternateView:
        return m_options.Alternate != 0;
    case viewcmd::ColumnHeader:
        return m_options.Header != 0;
    case viewcmd::Gridlines:
        return m_options.Grid != 0;
    case viewcmd::ExtendedData:
        return m_pReplica && m_pReplica->Extended;
    case viewcmd::AggregatedData:
        return m_pReplica && m_pReplica->Extended2;
    case viewcmd::ReverseOrder:
        return m_options.TurnOver != 0;
    case viewcmd::BestBuyInCenter:
        return m_pReplica && m_pReplica->FindBestBuy;
    case viewcmd::BestSellInCenter:
        return m_pReplica && m_pReplica->FindBestSell;
    case viewcmd::PlainText:
        return m_options.BottomFixedPitch != 0;
    case viewcmd::Toolbar:
        return m_pFrame && m_pFrame->FilterBar() && m_pFrame->FilterBar()->isVisible();
    default:
        return false;
    }
}

bool CMteView::OnCommand(int id)
{
    // The field chooser is told after any known command, even one that changed nothing.
    const bool handled = RunCommand(id);
    if (handled)
        NotifyColumnsChanged();
    return handled;
}

// True means that the id is known, not that something was done: a command whose conditions fail
// still answers true. Only an unknown id gives false.
bool CMteView::RunCommand(int id)
{
    CRequestSocket* s = Slot();
    const bool book = Is(m_strTable, "ORDERBOOK");
    switch (id) {
    case viewcmd::SortAscending:
        if (m_pReplica && IsCommandEnabled(id))
            m_pReplica->SetSort(m_nContextColumn, 1);
        // The chosen column is used once. Left in place, it would let a later sort or hide command
        // act on a column picked long before.
        m_nContextColumn = -1;
        return true;
    case viewcmd::SortDescending:
        if (m_pReplica && IsCommandEnabled(id))
            m_pReplica->SetSort(m_nContextColumn, -1);
        m_nContextColumn = -1;
        return true;
    case viewcmd::SetUnsorted:
        if (m_pReplica)
            m_pReplica->SetSort(-1, 0);
        m_nContextColumn = -1;
        return true;
    case viewcmd::Hide:
        if (m_pReplica && m_nContextColumn >= 0)
            m_pReplica->HideColumn(m_nContextColumn);
        m_nContextColumn = -1;
        return true;
    case viewcmd::RestoreColumns:
        if (!m_pReplica)
            return true;
        // Much like ReloadLayout, but nothing is saved first and ReloadColumns gets 1 rather than
        // 0. The sort is dropped too, except in a book, where SortOrderbook sets it anew.
        listctl::RemoveAllHeaderTips(m_pList);
        while (m_pModel->HeaderColumnCount() > 0)
            m_pModel->DeleteHeaderColumn(m_pModel->HeaderColumnCount() - 1);
        m_pReplica->ReloadColumns(1);
        if (book)
            SortOrderbook();
        else
            m_pReplica->SetSort(-1, 0);
        m_pReplica->RefreshView(true, true);
        m_pFitter->Reset(*m_pReplica);
        m_pList->viewport()->update();
        return true;
    case viewcmd::ColumnHeader:
        SetHeader(!m_options.Header);
        return true;
    case viewcmd::Toolbar:
        if (m_pFrame && m_pFrame->FilterBar())
            m_pFrame->ShowFilterBar(!m_pFrame->FilterBar()->isVisible());
        return true;
    case viewcmd::Gridlines:
        SetGrid(!m_options.Grid);
        return true;
    case viewcmd::MarkRows:
        ToggleHotSelected();
        return true;
    case viewcmd::Select:
        ActivateRow(0, QPoint(0, 0));
        return true;
    case viewcmd::TechDetail:
        if (Terminated())
            return true;
        m_options.TechDetail = !m_options.TechDetail;
        ReloadLayout(false);
        return true;
    case viewcmd::AlternateView:
        if (!s || s->m_nMarketId != 5)
            return true;
        // The option is flipped first and ReloadLayout hands it to the replica; in the opposite
        // order the columns would be rebuilt for the old layout.
        m_options.Alternate = !m_options.Alternate;
        ReloadLayout(false);
        return true;
    case viewcmd::ExtendedData:
        // Only a bound order book has an extended form; elsewhere the command, and with it the X
        // key, has no effect.
        if (!book || !m_pReplica || !s)
            return true;
        m_pReplica->Extended = !m_pReplica->Extended;
        ReloadLayout(true);
        // The book's rows come again in their new form.
        s->ReactivateHandle(TableCode::ORDERBOOK, m_pReplica->m_strParams, m_options.MaxSize);
        return true;
    case viewcmd::AggregatedData:
        if (book && m_pReplica) {
            m_pReplica->Extended2 = !m_pReplica->Extended2;
            m_pList->viewport()->update();
        }
        return true;
    case viewcmd::ReverseOrder:
        m_options.TurnOver = !m_options.TurnOver;
        SortOrderbook();
        return true;
    case viewcmd::BestBuyInCenter:
        if (m_pReplica) {
            m_pReplica->FindBestBuy = !m_pReplica->FindBestBuy;
            // The two centring switches exclude each other: turning either on or off clears the
            // other.
            m_pReplica->FindBestSell = 0;
        }
        return true;
    case viewcmd::BestSellInCenter:
        if (m_pReplica) {
            m_pReplica->FindBestSell = !m_pReplica->FindBestSell;
            m_pReplica->FindBestBuy = 0;
        }
        return true;
    case viewcmd::ResizeToFit:
        for (int c = 0; c < m_pModel->columnCount(); ++c)
            listctl::FitColumnToContents(m_pList, c);
        listctl::UpdateHeaderTips(m_pList);
        return true;
    case viewcmd::PlainText:
        m_options.BottomFixedPitch = !m_options.BottomFixedPitch;
        UpdateBottomPane();
        return true;
    case viewcmd::SetFont:
        OnSetBottomFont();
        return true;
    case viewcmd::ReplyToAuthor: {
        if (!IsCommandEnabled(id))
            return true;
        // The clone outlives the dialog's own event loop, and the dialog gets its texts before
        // that loop starts, so it does not depend on the row staying in the list.
        std::unique_ptr<CItem> row = GetSelectionMarkRow();
        auto* message = dynamic_cast<CLMessage*>(row.get());
        CReplyToAuthorDlg dialog(m_nSlot, window());
        if (message) {
            dialog.m_strMessageId = QString::number(message->MESSAGENO);
            dialog.m_strFrom = message->FROMUSER;
            dialog.m_strTime = FormatMessageTime(*m_pReplica, *message);
            dialog.m_strOriginal = message->MSGTEXT;
            dialog.m_bUrgent = message->URGENCY == QLatin1String("U");
        }
        dialog.exec();
        return true;
    }
    default:
        return false;
    }
}

void CMteView::ShowContextMenu(const QPoint& globalPoint, int headerColumn)
{
    const CVormlinkApp* app = App();
    if (app && app->IsScreenLocked())
        return;
    // A right press during a row drag only ends the drag; no menu follows.
    if (m_pDragImage) {
        CancelDrag();
        return;
    }
    // The column and the field under the click.
    m_nContextColumn = headerColumn;
    m_nContextField = 0;
    // A press on the list sets the field but leaves the column at -1, so sort and hide have a
    // column only when the menu comes from the header. The field is taken only from a selected
    // row.
    if (headerColumn < 0) {
        int column = -1;
        const QPoint p = m_pList->viewport()->mapFromGlobal(globalPoint);
        const int row = listctl::SubItemHitTest(m_pList, p, &column);
        if (row >= 0 && m_pList->selectionModel()->isRowSelected(row, QModelIndex()))
            if (const BASEFIELD* field = m_pModel->FieldAt(column))
                m_nContextField = field->id;
    }
    // The window may end while its menu is up (a new session closes the
    // slot's windows): it is then hidden, its menu closed, and no command of
    // it runs.
    const QPointer<CMteView> alive(this);
    const QPointer<QMenu> menu(new QMenu(this));
    BuildViewContextMenu(*this, *menu, headerColumn);
    QAction* chosen = menu->exec(globalPoint);
    if (!alive || !menu || !isVisible())
        return;
    // The id is read before the menu is deleted, since the action belongs to the menu; the queued
    // call carries only the number.
    const int id = chosen ? chosen->data().toInt() : 0;
    delete menu.data();
    // The command runs from the event loop once the mouse press that opened
    // the menu has been handled. A window gone by then runs nothing.
    if (chosen)
        QMetaObject::invokeMethod(this, [this, id] { RunViewCommand(*this, id); }, Qt::QueuedConnection);
}

// --- Display options ---------------------------------------------------------------------------

void CMteView::SetHeader(bool on)
{
    m_options.Header = on ? 1 : 0;
    m_pList->horizontalHeader()->setVisible(on);
}

void CMteView::SetShowSelAlways(bool on)
{
    m_options.ShowSelAlways = on ? 1 : 0;
    m_pModel->SetShowSelAlways(on);
    m_pList->viewport()->update();
}

void CMteView::SetGrid(bool on)
{
    m_options.Grid = on ? 1 : 0;
    listctl::SetGridLines(m_pList, on);
    m_pList->viewport()->update();
}

void CMteView::SetGridlinesStyle(int style)
{
    // Styles 1 to 4 are kept, anything else becomes 3, so a stored 0 or 7 is corrected here.
    m_options.GridlinesStyle = style >= 1 && style <= 4 ? style : 3;
    listctl::SetGridLineStyle(m_pList, m_options.GridlinesStyle);
    m_pList->viewport()->update();
}

void CMteView::SetDragGrid(bool on)
{
    m_options.DragGrid = on ? 1 : 0;
    listctl::SetDraggableGridLines(m_pList, on);
}

void CMteView::SetGridColor(COLORREF colour)
{
    // The value with all bits set stands for no colour and leaves the present one in place.
    if (colour == COLORREF(-1))
        return;
    m_options.GridColor = colour;
    listctl::SetGridColor(m_pList, colour);
}

void CMteView::SetTextColor(COLORREF colour)
{
    if (colour == COLORREF(-1))
        return;
    m_options.TextColor = colour;
    // Automatic colours are resolved here while m_options keeps the automatic value, so the choice
    // survives saving. An automatic background becomes the palette's base colour, and an automatic
    // text colour is worked out from the background.
    const COLORREF back = m_options.BkgColor == kAutomaticColour ? RefOf(palette().color(QPalette::Base)) : m_options.BkgColor;
    m_crResolvedText = colour == kAutomaticColour ? AutomaticTextColour(back) : colour;
    m_pModel->SetBaseColours(m_crResolvedText, back);
    m_pList->viewport()->update();
}

void CMteView::SetBkgColor(COLORREF colour)
{
    if (colour == COLORREF(-1))
        return;
    m_options.BkgColor = colour;
    listctl::SetBkColor(m_pList, colour);
    // The text colour is applied again because an automatic one depends on the background just
    // set, and because SetTextColor is what hands both colours to the model.
    SetTextColor(m_options.TextColor);
}

void CMteView::ApplyFontOptions(const QByteArray& logFont, bool useSystemFont)
{
    m_options.UseSystemFont = useSystemFont ? 1 : 0;
    QFont font = QApplication::font();
    if (!useSystemFont) {
        QFont stored;
        // If the stored description cannot be read, the application's font is used and
        // m_options.LF stays as it was.
        if (FontFromLogFont(logFont, stored)) {
            font = stored;
            m_options.LF = logFont;
        }
    }
    m_pList->setFont(font);
    // The strips depend on the font's height, so each change of font picks them again.
    ApplyImageStrips(font);
    m_pList->viewport()->update();
    if (m_pBottom)
        UpdateBottomPane();
    if (m_pFrame && m_pFrame->ChartPane())
        if (auto* chart = dynamic_cast<IChartPane*>(m_pFrame->ChartPane()))
            chart->SetTableFont(useSystemFont, m_options.LF);
}

// --- Bottom pane --------------------------------------------------------------------------------

void CMteView::OnSelectionChanged()
{
    // Sent even for an unbound view, since the states of the commands depend on the selection
    // alone in part.
    emit CommandStatesChanged();
    if (!m_pReplica)
        return;
    // Selecting a row ends the newest marker; a selection that was merely cleared does not. The
    // marker is reset before its old row is redrawn and before the pane is filled, so both already
    // see it gone.
    if (OneOf(m_strTable, {"BCMESSAGES", "NEWS"}) && m_nNewestRow >= 0 && GetSelectedCount() > 0) {
        const int item = m_pReplica->FindItemByRowId(m_nNewestRow);
        m_nNewestRow = -1;
        if (item >= 0)
            m_pModel->InvalidateItem(item);
    }
    UpdateBottomPane();
}

void CMteView::OnRowsArrived()
{
    // The newest message or news item shows in the pane, marked new, until
    // the user selects a row. The marker is set once the block is through,
    // after the selection the block itself moved to the new row.
    if (!m_bBound || !m_pReplica || !m_pReplica->FindNewRow || !OneOf(m_strTable, {"BCMESSAGES", "NEWS"}))
        return;
    QTimer::singleShot(0, this, [this] {
        // The replica is tested again because the view may have been unbound between queuing and
        // running.
        const CItem* tail = m_pReplica && m_pReplica->GetCount() > 0 ? m_pReplica->GetTail() : nullptr;
        if (!tail)
            return;
        // The row's id is kept rather than its place in the list, which changes with sorting and
        // filtering; FindItemByRowId finds the place when it is needed.
        m_nNewestRow = tail->m_nId;
        UpdateBottomPane();
    });
}

void CMteView::OnNewTextRow(int tableCode)
{
    // Calls for other tables are ignored, so the caller may tell every view.
    if (tableCode == TableCode() && OneOf(m_strTable, {"BCMESSAGES", "NEWS"}))
        UpdateBottomPane();
}

void CMteView::UpdateBottomPane()
{
    if (OneOf(m_strTable, {"SECURITIES", "CROSSRATES", "BCMESSAGES", "NEWS"}))
        FillTextPane();
}

void CMteView::FillTextPane()
{
    // After the session has ended the pane is left as it is, so its last text can still be read.
    if (!m_pFrame || !m_pFrame->HasBottomPane() || Terminated() || !m_pReplica)
        return;
    if (!m_pBottom) {
        // The chart pane of securities and cross-rates follows the marks.
        if (auto* chart = dynamic_cast<IChartPane*>(m_pFrame->ChartPane()))
            chart->SyncWithSecuritiesTable(*this);
        return;
    }
    int item = -1;
    bool newest = false;
    if (OneOf(m_strTable, {"BCMESSAGES", "NEWS"}) && m_pReplica->FindNewRow && m_nNewestRow >= 0) {
        item = m_pReplica->FindItemByRowId(m_nNewestRow);
        newest = item >= 0;
    }
    // The newest row comes first. If there is none, or it is not in the list now, the only
    // selected row is taken, and with none or several selected the current one.
    if (item < 0)
        item = GetSelectedCount() == 1 ? m_pModel->SelectedItem() : m_pList->currentIndex().row();
    CItem* source = m_pModel->RowAt(item);
    if (!source)
        return;
    // The text is built from a clone, which the view owns until the method ends.
    std::unique_ptr<CItem> row(m_pReplica->CloneRow(source));
    if (!row)
        return;
    const bool fixed = m_options.BottomFixedPitch != 0;
    const QColor text = palette().color(QPalette::WindowText);
    // Painting is held back while the text is cleared and rebuilt piece by piece. No return may be
    // added before the matching call at the end, or the pane would stay frozen.
    m_pBottom->setUpdatesEnabled(false);
    m_pBottom->clear();
    QFont paneFont(m_options.BottomFaceName);
    // The height is stored in tenths of a point: 105 gives 10.5 points. Zero or less gives 9.
    paneFont.setPointSizeF(m_options.BottomHeight > 0 ? m_options.BottomHeight / 10.0 : 9.0);
    m_pBottom->document()->setDefaultFont(paneFont);
    // The kind of row decides the layout, not the table name; a row that is neither message nor
    // news leaves the pane empty.
    if (auto* message = dynamic_cast<CLMessage*>(row.get())) {
        m_pBottom->AppendText(QStringLiteral("From: "), text, false, true, fixed);
        m_pBottom->AppendText(message->FROMUSER + QStringLiteral("  "), text, false, false, fixed);
        m_pBottom->AppendText(QStringLiteral("Time: "), text, false, true, fixed);
        m_pBottom->AppendText(FormatMessageTime(*m_pReplica, *message) + QStringLiteral("  "), text, false, false, fixed);
        if (newest)
            m_pBottom->AppendText(QStringLiteral(" New"), QColor(255, 0, 255), false, false, fixed);
        m_pBottom->AppendText(QStringLiteral("\r\n"), text, false, false, false);
        m_pBottom->AppendText(message->MSGTEXT, text, false, false, fixed);
    } else if (auto* news = dynamic_cast<CLNews*>(row.get())) {
        if (newest)
            m_pBottom->AppendText(QStringLiteral(" New\r\n"), QColor(255, 0, 255), false, false, fixed);
        m_pBottom->AppendText(NewsText(*news), text, false, false, fixed);
    }
    // Appending leaves the end of a long text in view, so the cursor goes back to the start.
    m_pBottom->moveCursor(QTextCursor::Start);
    m_pBottom->setUpdatesEnabled(true);
}
