/*
 * Builds and runs the child window around one table view: a filter bar, the table and, for some
 * tables, a lower pane under a splitter. BuildClient creates the parts, RestoreWindowState docks
 * the bar and chooses the geometry, and SaveWindowState writes these settings back when the window
 * closes. The split is kept as a percentage in m_dBottomShare, which ApplySplit turns into pixels
 * again after a resize. Bar buttons run commands on the view, and their state is refreshed through
 * one pending timer however many changes arrive. Two flags, m_bPlacing and m_bContentSized, tell
 * the frame's own resizing from the user's.
 */
#include "tableviews/ChildFrame.h"

#include "app/MainFrame.h"
#include "app/TableDisplayOptions.h"
#include "app/VormlinkApp.h"
#include "controls/ComboBoxAuto.h"
#include "tableviews/FilterSelectors.h"
#include "tableviews/ViewExport.h"
#include "controls/SplitterFrame.h"
#include "controls/ToolBarEx.h"
#include "controls/WindowPlacement.h"
#include "platform/Profile.h"
#include "resources/ResourceImages.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"
#include "tables/MteList.h"
#include "tables/rows/Security.h"
#include "tableviews/BottomReView.h"
#include "tableviews/ChartPane.h"
#include "tableviews/ColumnFit.h"
#include "tableviews/MteView.h"
#include "tableviews/OrderbookOptions.h"
#include "tableviews/TableListModel.h"
#include "tableviews/Orderbooks.h"
#include "tableviews/ViewCommands.h"
#include "controls/CommandIds.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Compares whole names and respects case, so "orders" does not match "ORDERS".
bool OneOf(const QString& table, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (table == QLatin1String(n))
            return true;
    return false;
}

// Filter controls on the bars, by their command ids.
enum : int {
    // The same number names a button in BarButtons and the control that CreateFilterBar inserts
    // for it. UpdateBarActions skips these ids, so a new filter control has to be added to its
    // test as well.
    kBoardFilter = 34013,
    kSecurityFilter = 34014,
    kBrokerRefFilter = 34022,
    kCurrencySelector = 34305,
    kShiftsFilter = 34243
};
// The shifts selector has no width setting of its own.
constexpr int kShiftsFilterWidth = 50;
// Items the frame adds to its system menu.
enum : int { kTablePropertiesItem = 34078, kSecurityPropertiesItem = 34119 };

struct BarButton {
    int id;          // 0: separator
    const char* text;
};

// The buttons of each window's filter bar, in order.
std::vector<BarButton> BarButtons(const QString& table)
{
    // Buttons used by several bars are defined once here, the others in their own list. Equal
    // captions do not mean equal commands: buy is 36007 and fbuy is 34015, both shown as "Buy",
    // and the ORDERS bar has both.
    const BarButton sep{0, nullptr};
    const BarButton buy{36007, "Buy"}, sell{36006, "Sell"}, checked{34021, "Checked"}, nonZero{34036, "Non-Zero"},
        bid{34073, "Bid"}, offer{34074, "Offer"}, futures{34110, "Futures"}, options{34111, "Options"},
        t4{34112, "T+4"}, mainSpot{34115, "Main Spot"}, today{34270, "Today"}, tomorrow{34271, "Tomorrow"},
        board{kBoardFilter, "Boards Filter"}, security{kSecurityFilter, "Security Codes Filter"},
        brokerRef{kBrokerRefFilter, "Broker Refs Filter"}, currency{kCurrencySelector, "Currency Selector"},
        noFilter{34023, "No Filter"}, newRow{34024, "New Rows"}, header{32784, "Header"},
        active{34017, "Active"}, partial{34018, "Partial"}, executed{34019, "Executed"}, removed{34020, "Removed"},
        fbuy{34015, "Buy"}, fsell{34016, "Sell"}, previous{34079, "Previous"}, shares{34303, "Shares"},
        bonds{34301, "Bonds"}, curr{34302, "Currency"};
    if (table == QLatin1String("SECURITIES"))
        return {buy, sell, sep, checked, sep, nonZero, sep, bid, offer, sep, futures, options, t4, mainSpot, sep,
                today, tomorrow, sep, board, sep, security, sep, noFilter, sep, {32789, "Alternate"}};
    if (table == QLatin1String("CROSSRATES"))
        return {checked, sep, nonZero, sep, {34245, "USD"}, {34246, "EUR"}, {34247, "GBP"}, {34248, "CHF"},
                {34249, "JPY"}, {34250, "CNY"}, {34251, "HKD"}, {34252, "TRY"}, {34253, "UAH"}, {34254, "BYN"},
                {34255, "KZT"}, {34256, "GLD"}, {34257, "SLV"}, sep, today, tomorrow, sep, board, sep, security, sep,
                noFilter};
    if (table == QLatin1String("BCMESSAGES"))
        return {{36008, "Send"}, {36009, "Reply"}, {36020, "Forward"}, {36010, "Delete"}, sep, newRow};
    if (table == QLatin1String("NEWS"))
        return {newRow, sep, {34040, "Plain Text"}, {34039, "Set Font"}};
    if (OneOf(table, {"POSITIONS"}))
        return {currency, sep, header};
    if (table == QLatin1String("RISK_INFO"))
        return {{kCurrencySelector, "Currency"}, sep, header};
    if (table == QLatin1String("CLR_POSITIONS"))
        return {buy, sell, sep, nonZero, sep, board, sep, security, sep, {kShiftsFilter, "Shifts Filter"}, sep, noFilter};
    if (table == QLatin1String("FIRM_HOLDING_TOTAL"))
        return {buy, sell, sep, nonZero, sep, board, sep, security, sep, noFilter};
    if (table == QLatin1String("RISK_RATES"))
        return {nonZero, sep, board, sep, security, sep, noFilter};
    if (table == QLatin1String("IND_RISK_RATES"))
        return {nonZero, sep, shares, curr, futures, sep, security, sep, noFilter};
    if (table == QLatin1String("ASSETS"))
        return {shares, bonds, curr, sep, noFilter};
    if (table == QLatin1String("ORDERS"))
        return {buy, sell, {36001, "Change"}, {36002, "Remove"}, sep, active, partial, executed, removed, fbuy, fsell,
                sep, previous, sep, checked, sep, brokerRef, sep, board, sep, security, sep, noFilter, sep, newRow};
    if (table == QLatin1String("STOPORDERS"))
        return {{36015, "Stop Buy"}, {36014, "Stop Sell"}, {36012, "Change"}, {36013, "Remove"}, sep,
                {34044, "Inactive"}, {34046, "Stop Loss"}, {34047, "Take Profit"}, {34043, "Activated"}, removed, fbuy,
                fsell, sep, checked, sep, brokerRef, sep, board, sep, security, sep, noFilter, sep, newRow};
    if (table == QLatin1String("TRADES"))
        return {fbuy, fsell, previous, checked, sep, brokerRef, sep, board, sep, security, sep, noFilter, sep, newRow,
                sep, {32778, "Report"}, {32779, "Filtered Report"}};
    if (table == QLatin1String("ALL_TRADES"))
        return {{34059, "My Trades"}, previous, checked, sep, futures, options, t4, mainSpot, sep, board, sep, security,
                sep, noFilter, sep, newRow};
    if (table == QLatin1String("INDEXES"))
        return {checked, sep, noFilter};
    if (table == QLatin1String("ORDERBOOK"))
        return {{32775, "Two Columns"}, {32786, "Reverse"}, {34060, "Extended"}, {34077, "Aggregated"}, sep,
                {34026, "Best Buy"}, {34027, "Best Sell"}};
    if (table == QLatin1String("LIQUID_SECURITIES"))
        return {security, sep, noFilter};
    // A table not named above gets the Header button alone.
    return {header};
}

int BarIconOf(const QString& table)
{
    static const QHash<QString, int> icons = {
        {QStringLiteral("SECURITIES"), 204}, {QStringLiteral("CROSSRATES"), 333}, {QStringLiteral("BCMESSAGES"), 212},
        {QStringLiteral("NEWS"), 217},       {QStringLiteral("POSITIONS"), 201},  {QStringLiteral("CLR_POSITIONS"), 174},
        {QStringLiteral("RISK_RATES"), 339}, {QStringLiteral("IND_RISK_RATES"), 343}, {QStringLiteral("RISK_INFO"), 331},
        {QStringLiteral("ASSETS"), 338},     {QStringLiteral("FIRM_HOLDING_TOTAL"), 210}, {QStringLiteral("ORDERS"), 203},
        {QStringLiteral("STOPORDERS"), 229}, {QStringLiteral("TRADES"), 206}, {QStringLiteral("ALL_TRADES"), 202},
        {QStringLiteral("INDEXES"), 213},    {QStringLiteral("RATING"), 226}, {QStringLiteral("ORDERBOOK"), 205},
    };
    // Tables missing from the map share picture 174 with CLR_POSITIONS.
    return icons.value(table, 174);
}

// Tells what the kind of table may have, not what the window has: SECURITIES answers true even
// when no chart factory is registered. Code that needs a real lower pane checks that the splitter
// holds two widgets.
bool HasBottomPaneKind(const QString& table)
{
    return OneOf(table, {"SECURITIES", "CROSSRATES", "BCMESSAGES", "NEWS"});
}

// The reverse of BarDockState; a side it does not know goes to the top.
Qt::ToolBarArea AreaOfSide(int side)
{
    switch (side) {
    case kDockLeft: return Qt::LeftToolBarArea;
    case kDockRight: return Qt::RightToolBarArea;
    case kDockBottom: return Qt::BottomToolBarArea;
    default: return Qt::TopToolBarArea;
    }
}

} // namespace

// Gives the fallback position for a window without a stored one, where w is the width of the digit
// 0 and h the height of a text line. With w = 7 and h = 15, an order book is 147 by 390 at (0, 0),
// and POSITIONS runs from (20, 40) to (620, 160), which is 600 by 120.
QRect DefaultFrameRect(const QString& table, int w, int h)
{
    // Corners as (x0, y0)-(x1, y1), the second one outside the window.
    auto corners = [](int x0, int y0, int x1, int y1) { return QRect(x0, y0, x1 - x0, y1 - y0); };
    if (table == QLatin1String("ORDERBOOK"))
        return corners(0, 0, 21 * w, 26 * h);
    if (table == QLatin1String("MARKETS"))
        return corners(20, 40, 55 * w + 20, 11 * h + 40);
    if (OneOf(table, {"POSITIONS", "CLR_POSITIONS", "TRANSFERS", "RISK_INFO", "INDEXES"}))
        return corners(20, 40, 620, 8 * h + 40);
    if (OneOf(table, {"RISK_RATES", "IND_RISK_RATES"}))
        return corners(20, 40, 620, 16 * h + 40);
    return corners(20, 40, 620, 380);
}

// Decides only when neither the window's own section nor the "_Default" one has a "ToolBar" value.
// Tables not listed, such as NEWS and ORDERBOOK, then open with the bar hidden.
bool DefaultBarShown(const QString& table)
{
    return OneOf(table, {"SECURITIES", "CROSSRATES", "ORDERS", "NEGDEALS", "STOPORDERS", "TRADES", "ALL_TRADES",
                         "POSITIONS", "CLR_POSITIONS", "TRANSFERS", "RISK_RATES", "IND_RISK_RATES", "RISK_INFO", "ASSETS",
                         "FIRM_HOLDING_TOTAL"});
}

// Reads the lower pane's percentage. Empty or unreadable text gives 10, "250" gives 100 and "-5"
// gives 0. The text "nan" converts without an error and would pass through the clamp unchanged, so
// it is caught separately.
double BottomShareFromText(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || std::isnan(value))
        return 10.0;
    return std::clamp(value, 0.0, 100.0);
}

// --- The frame ---------------------------------------------------------------------------------

CChildFrame::CChildFrame(int slot, const PendingWindowParams& params, QWidget* parent)
    : CChildFrameBase(slot, params, parent)
{
    setObjectName(QStringLiteral("tableFrame"));
    m_pInner = new CFrameClient;
    // A main window normally counts as a top-level window; the plain widget flag lets it sit
    // inside the child window and still offer toolbar docking and a central widget.
    m_pInner->setWindowFlags(Qt::Widget);
    m_pInner->setObjectName(QStringLiteral("frameClient"));
    setWidget(m_pInner);
}

// After an ordinary close the view has already had OnDestroy from closeEvent and gets it again
// here, so that method has to bear being called twice. A window deleted without closing gets its
// call from here.
CChildFrame::~CChildFrame()
{
    if (auto* chart = dynamic_cast<IChartPane*>(m_pChartPane.data()))
        chart->OnDestroy();
    if (m_pView)
        m_pView->OnDestroy();
}

// The cast gives null both for a missing pane and for a widget that does not implement IChartPane,
// so a window without a chart answers false.
bool CChildFrame::HasActiveChart() const
{
    const auto* chart = dynamic_cast<const IChartPane*>(m_pChartPane.data());
    return chart && chart->HasActiveChart();
}

void CChildFrame::NotifyChart(ChartNotice notice, int slot)
{
    if (auto* chart = dynamic_cast<IChartPane*>(m_pChartPane.data()))
        chart->NotifyChart(notice, slot);
}

// The slot is looked up anew on each call and not kept, so a caller sees null once the application
// no longer has it and must test for that.
CRequestSocket* CChildFrame::Slot() const
{
    const CVormlinkApp* app = CVormlinkApp::Instance();
    return app ? app->GetSlot(SlotIndex()) : nullptr;
}

// Creates the bar, the view and the optional lower pane in that order. It returns false for a
// missing slot, a kind that is not a table, an order book whose security is unknown, or a view
// whose first update fails; in the last case the widgets already exist and belong to the frame.
bool CChildFrame::BuildClient()
{
    CRequestSocket* s = Slot();
    const QString table = WindowKind();
    if (!s || !IsTableKind(table))
        return false;
    const QString start = s->GetStartDocumentKey(table, QString(), QString());
    if (const CProfile* p = AppProfile()) {
        const char* names[] = {"BoardsFilterWidth", "SecuritiesFilterWidth", "BrokerRefFilterWidth", "SelectorCurrCodeWidth"};
        const int defaults[] = {70, 120, 120, 70};
        // The index order matters: CreateFilterBar takes 0 for boards, 1 for securities, 2 for
        // broker references and 3 for the currency. Values are held to 20 to 600 pixels, so a
        // stored 0, which SaveWindowState writes for a filter the window lacks, gives 20 and not
        // an invisible box.
        for (int i = 0; i < 4; ++i)
            m_nWidths[i] = std::clamp(p->GetProfileInt(start, QString::fromLatin1(names[i]), defaults[i]), 20, 600);
    }
    if (table == QLatin1String("ORDERBOOK")) {
        // The opener names the book's security in the window parameters.
        CLSecurity* security = s->FindSecurity(SecurityBoard(), SecurityCode(), false);
        // An order book cannot exist without its security, so this fails before a widget is
        // created.
        if (!security)
            return false;
        m_strBoard = security->SECBOARD;
        m_strSecCode = security->SECCODE;
        m_strSecurityName = security->GetDisplayNameSpaced().trimmed();
        // The key is made again from the board and code of the row that was found, not from the
        // opener's spelling. RestoreWindowState and SaveWindowState use it to find the book's own
        // settings.
        SetSecurityKey(OrderbookRequestText(SlotIndex(), m_strBoard, m_strSecCode));
    }
    // Without a picture of its own the window keeps the program's icon.
    const QPixmap icon = LoadResIcon(BarIconOf(table));
    if (!icon.isNull())
        setWindowIcon(QIcon(icon));

    // The bar comes after the widths have been read, since its controls are created with them, and
    // before AttachFilterSelectors, which runs near the end of this method.
    CreateFilterBar();
    m_pView = new CMteView(this, SlotIndex(), table);
    if (HasBottomPaneKind(table)) {
        m_pSplitter = new CSplitterFrame(Qt::Vertical);
        m_pSplitter->setChildrenCollapsible(true);
        m_pSplitter->addWidget(m_pView);
        QWidget* lower = nullptr;
        if (OneOf(table, {"SECURITIES", "CROSSRATES"})) {
            // Without the chart windows there is no chart to show: the table
            // keeps the whole window rather than sit above an empty strip.
            if (const ChartPaneFactory factory = FindChartPaneFactory())
                lower = factory(*m_pView, m_pSplitter);
            m_pChartPane = lower;
        } else {
            auto* text = new CBottomReView;
            // The two are linked both ways: the pane asks the view about Plain Text, and the view
            // is given the pane.
            text->SetPartner(m_pView);
            m_pView->SetBottomPane(text);
            m_pBottom = text;
            lower = text;
        }
        if (lower) {
            m_pSplitter->addWidget(lower);
            // The stretch factors alone would give new height to the table; ApplySplit then
            // divides the height again by the stored percentage.
            m_pSplitter->setStretchFactor(0, 1);
            m_pSplitter->setStretchFactor(1, 0);
        }
        m_bHasBottomPane = lower != nullptr;
        if (const CProfile* p = AppProfile()) {
            // The pixel height is just carried along here and saved again. The layout follows the
            // percentage read next, with 10 as its default.
            m_nBottomHeight = std::max(p->GetProfileInt(start, QStringLiteral("BottomHeight"), 40), 0);
            m_dBottomShare = BottomShareFromText(p->GetProfileString(start, QStringLiteral("BottomHeight2"), QStringLiteral("10")));
        }
        connect(m_pSplitter, &CSplitterFrame::SplitterMoved, this, [this](int h) { OnSplitterMoved(h); });
        // The split keeps its share whenever the panes are laid out anew.
        m_pSplitter->installEventFilter(this);
        m_pInner->setCentralWidget(m_pSplitter);
    } else {
        m_pInner->setCentralWidget(m_pView);
    }
    // What the bar's buttons may do follows the rows, the selection and
    // every command run in the window, wherever it was chosen.
    connect(m_pView, &CMteView::CommandStatesChanged, this, [this] { ScheduleBarUpdate(); });
    connect(m_pView, &CMteView::TitleChanged, this, [this](const QString& title) {
        ScheduleBarUpdate();
        setWindowTitle(title);
        // Any MDI child counts as an active window while the main window is:
        // only the one the MDI area has active names itself in the title.
        if (CVormlinkApp* app = CVormlinkApp::Instance(); app && app->MainFrame() && app->MainFrame()->ActiveChildFrame() == this)
            app->MainFrame()->UpdateFrameTitle(this);
    });
    // The signals are connected before the first update, so changes it reports already reach the
    // bar and the title.
    if (!m_pView->OnInitialUpdate())
        return false;
    AttachFilterSelectors(*m_pView);
    AttachViewExport(*m_pView);
    AddSystemMenuItems();
    setWindowTitle(m_pView->Title());
    return true;
}

// Fills the bar from BarButtons first and then inserts the filter controls under the ids of their
// buttons. Which controls a table gets is decided here and not by the button list, so the two have
// to be kept in step.
void CChildFrame::CreateFilterBar()
{
    const QString table = WindowKind();
    m_pBar = new CToolBarEx(table, m_pInner);
    m_pBar->setObjectName(QStringLiteral("ctl32777"));
    m_pBar->setWindowTitle(table);
    m_pBar->setIconSize(QSize(16, 15));
    m_pBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont small = m_pBar->font();
    // One point smaller than the normal bar font but at least 7. A font sized in pixels reports -1
    // points, and the lower limit covers that as well.
    small.setPointSizeF(std::max(small.pointSizeF() - 1.0, 7.0));
    m_pBar->setFont(small);
    for (const BarButton& b : BarButtons(table)) {
        if (b.id == 0) {
            m_pBar->addSeparator();
            continue;
        }
        QAction* action = m_pBar->AddCommand(b.id, QString::fromLatin1(b.text));
        action->setToolTip(QString::fromLatin1(b.text));
        // The id is copied into the handler because the loop variable is gone when a button is
        // pressed. The bar is updated at once afterwards, since a click flips a checkable button
        // by itself and the command may not have taken effect.
        connect(action, &QAction::triggered, this, [this, id = b.id] {
            if (m_pView)
                RunViewCommand(*m_pView, id);
            UpdateBarActions();
        });
    }
    // The filter controls take the places of their buttons.
    auto insert = [&](int id, const char* tip, int width, bool editable) -> CComboBoxAuto* {
        // The drop-down list shows about 200 pixels of items.
        QWidget* w = m_pBar->InsertControl(&CComboBoxAuto::staticMetaObject, QString(), QRect(0, 0, width, 0), id);
        auto* combo = qobject_cast<CComboBoxAuto*>(w);
        if (!combo)
            return nullptr;
        combo->setObjectName(QStringLiteral("ctl%1").arg(id));
        combo->setEditable(editable);
        combo->setToolTip(QString::fromLatin1(tip));
        // Turns the 200 pixels into a count of items. With a font height of 14 that is 200 / 16 =
        // 12 items; a very tall font still shows 5.
        combo->setMaxVisibleItems(std::max(200 / std::max(combo->fontMetrics().height() + 2, 1), 5));
        return combo;
    };
    const QString t = table;
    if (OneOf(t, {"ORDERS", "NEGDEALS", "STOPORDERS", "TRADES"}))
        m_pBrokerRefFilter = insert(kBrokerRefFilter, "Broker Refs Filter", m_nWidths[2], true);
    if (OneOf(t, {"POSITIONS", "SVR_CLIENTS"})) {
        m_pCurrencySelector = insert(kCurrencySelector, "Currency Selector", m_nWidths[3], false);
        // A list without an edit field shows its first item whole.
        if (CComboBoxAuto* c = m_pCurrencySelector) {
            QStyleOptionComboBox option;
            option.initFrom(c);
            const QSize text(c->fontMetrics().horizontalAdvance(QStringLiteral("(default)")), c->fontMetrics().height());
            // The style is asked how wide a box must be for "(default)" with its arrow and frame.
            // A stored width below that is raised, and SaveWindowState later saves the raised
            // width.
            const int needed = c->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, c).width();
            if (c->width() < needed)
                c->setFixedWidth(needed);
        }
    }
    // The two lists share no table, so the security filter is inserted once at most; these tables
    // have no board filter.
    if (OneOf(t, {"LIQUID_SECURITIES", "IND_RISK_RATES"}))
        m_pSecurityFilter = insert(kSecurityFilter, "Security Codes Filter", m_nWidths[1], true);
    if (OneOf(t, {"FIRM_HOLDING_TOTAL", "CLR_POSITIONS", "TRANSFERS", "RISK_RATES", "SECURITIES", "CROSSRATES", "ORDERS",
                  "NEGDEALS", "STOPORDERS", "TRADES", "ALL_TRADES"})) {
        m_pBoardFilter = insert(kBoardFilter, "Boards Filter", m_nWidths[0], true);
        m_pSecurityFilter = insert(kSecurityFilter, "Security Codes Filter", m_nWidths[1], true);
    }
    // Clearing positions carry the shift they belong to.
    if (t == QLatin1String("CLR_POSITIONS"))
        m_pShiftsFilter = insert(kShiftsFilter, "Shifts Filter", kShiftsFilterWidth, true);
    m_pInner->addToolBar(Qt::TopToolBarArea, m_pBar);
    // BuildClient creates the view only after this method has returned, and UpdateBarActions does
    // nothing without a view, so the first update waits for the event loop.
    QTimer::singleShot(0, this, [this] { UpdateBarActions(); });
}

// Joins a burst of changes into one update: while one is pending, further calls return at once. A
// hundred notices handled in one go cost a single pass over the buttons.
void CChildFrame::ScheduleBarUpdate()
{
    if (m_bBarUpdatePending)
        return;
    m_bBarUpdatePending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the update, so a change raised during it can schedule another pass.
        m_bBarUpdatePending = false;
        UpdateBarActions();
    });
}

// Copies the state of each command from the view to its button. It can be called before the view
// exists and then does nothing.
void CChildFrame::UpdateBarActions()
{
    if (!m_pBar || !m_pView)
        return;
    for (QAction* action : m_pBar->actions()) {
        const int id = CommandId(action);
        // Risk information keeps the currency selector's place as a plain
        // button, which no command stands behind: greyed, and saying why.
        if (id == kCurrencySelector && !m_pCurrencySelector) {
            action->setEnabled(false);
            const QString why = QStringLiteral("This window has no currency to choose");
            action->setToolTip(action->text() + QStringLiteral(": ") + why);
            action->setStatusTip(why);
            continue;
        }
        // Separators carry no positive command id, and the filter controls are not driven by
        // command states, so both are left alone.
        if (id <= 0 || id == kBoardFilter || id == kSecurityFilter || id == kBrokerRefFilter || id == kCurrencySelector
            || id == kShiftsFilter)
            continue;
        bool enabled = false, checked = false;
        ViewCommandState(*m_pView, id, enabled, checked);
        action->setEnabled(enabled);
        // A button becomes checkable the first time its command reports checked and stays so. This
        // has to come before setChecked, which has no effect on an action that is not checkable.
        action->setCheckable(checked || action->isCheckable());
        action->setChecked(checked);
        // The button's own text is its tooltip; a greyed one says why.
        const QString reason = enabled ? QString() : ViewCommandGreyedReason(*m_pView, id);
        const QString plain = action->text();
        action->setToolTip(reason.isEmpty() ? plain : plain + QStringLiteral(": ") + reason);
        action->setStatusTip(reason);
    }
}

// Adds entries to the child window's own system menu that run through RunViewCommand, as the bar's
// buttons do. A window without a system menu goes without them.
void CChildFrame::AddSystemMenuItems()
{
    QMenu* menu = systemMenu();
    if (!menu)
        return;
    auto add = [&](int id, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        action->setObjectName(QStringLiteral("cmd%1").arg(id));
        connect(action, &QAction::triggered, this, [this, id] {
            if (m_pView)
                RunViewCommand(*m_pView, id);
        });
    };
    menu->addSeparator();
    add(kTablePropertiesItem, QStringLiteral("Table Properties..."));
    if (WindowKind() == QLatin1String("ORDERBOOK"))
        add(kSecurityPropertiesItem, QStringLiteral("Security Properties..."));
}

// Reads the side from the layout, so a bar the user has dragged is saved where it now is. Without
// a bar, or with one that is in no area, the answer is the top.
int CChildFrame::BarDockState() const
{
    if (!m_pBar)
        return kDockTop;
    switch (m_pInner->toolBarArea(m_pBar)) {
    case Qt::BottomToolBarArea: return kDockBottom;
    case Qt::LeftToolBarArea: return kDockLeft;
    case Qt::RightToolBarArea: return kDockRight;
    default: return kDockTop;
    }
}

// Answers both a query and an execution of the toolbar command; false means the command is not
// handled here. The check state is read after the toggle, so a caller that runs the command gets
// the new state.
bool CChildFrame::FrameBarCommand(int id, bool run, bool* checked)
{
    // A table window has its filter bar and no status bar of its own.
    if (id != viewcmd::Toolbar || !m_pBar)
        return false;
    if (run)
        ShowFilterBar(!m_pBar->isVisible());
    if (checked)
        *checked = m_pBar->isVisible();
    return true;
}

// Records the wish as well as applying it. isVisible() is also false while the whole window is
// hidden, so saving and sizing go by m_bBarShown.
void CChildFrame::ShowFilterBar(bool show)
{
    m_bBarShown = show;
    if (m_pBar)
        m_pBar->setVisible(show);
}

void CChildFrame::DockBar(int side)
{
    if (!m_pBar)
        return;
    // Removing a toolbar from a main window also hides it, which is why the visibility is set
    // again after it has been added on the new side.
    m_pInner->removeToolBar(m_pBar);
    m_pInner->addToolBar(AreaOfSide(side), m_pBar);
    m_pBar->setVisible(m_bBarShown);
}

// Takes the geometry from the first source that has one: the binary "WP" record, then the four
// corner values, then the size of the contents. The bar is docked and shown before that because
// ContentRect counts its size, and the split comes last because it needs the window's final
// height.
void CChildFrame::RestoreWindowState()
{
    CRequestSocket* s = Slot();
    const QString table = WindowKind();
    if (!s || table.isEmpty())
        return;
    const QString key = s->GetStartDocumentKey(table, QString(), SecurityKey());
    const QString defaultKey = s->GetStartDocumentKey(table, QString(), QStringLiteral("_Default"));
    const QFontMetrics metrics(font());
    const QRect rect = DefaultFrameRect(table, metrics.horizontalAdvance(QLatin1Char('0')), metrics.height());
    const CProfile* p = AppProfile();
    auto read = [&](const QString& section, const char* name, int fallback) {
        return p ? p->GetProfileInt(section, QString::fromLatin1(name), fallback) : fallback;
    };
    // The window's own value wins, then that of the "_Default" section, then the built-in choice
    // for the table. With 0 stored for the window and 1 as default, the bar stays hidden.
    m_bBarShown = read(key, "ToolBar", read(defaultKey, "ToolBar", DefaultBarShown(table) ? 1 : 0)) != 0;
    int side = read(key, "ToolBarState", kDockTop);
    // The test relies on kDockTop being the lowest and kDockBottom the highest of the side
    // numbers; a stored value outside them means the top.
    if (side < kDockTop || side > kDockBottom)
        side = kDockTop;
    DockBar(side);
    ShowFilterBar(m_bBarShown);

    // Zero and negative numbers are real coordinates, so a missing value is marked by the smallest
    // integer.
    constexpr int kUnset = std::numeric_limits<int>::min();
    QByteArray wp;
    WindowPlacement placement;
    if (p && p->GetProfileBinary(key, QStringLiteral("WP"), wp) && DecodeWindowPlacement(wp, placement)) {
        // The minimised or maximised state is just remembered here; only the normal rectangle is
        // applied.
        m_nSavedShowCommand = placement.showCmd;
        setGeometry(placement.normal);
    } else if (read(key, "x0", kUnset) != kUnset || read(key, "x1", kUnset) != kUnset) {
        const int x0 = read(key, "x0", rect.left());
        const int y0 = read(key, "y0", rect.top());
        // The second corner lies outside the window, so x0 = 20 and x1 = 620 give a width of 600.
        // A missing corner comes from the default rectangle, and the next step keeps the result at
        // 80 by 60 or more.
        const QRect stored(x0, y0, read(key, "x1", rect.left() + rect.width()) - x0,
                           read(key, "y1", rect.top() + rect.height()) - y0);
        setGeometry(QRect(stored.topLeft(), QSize(std::max(stored.width(), 80), std::max(stored.height(), 60))));
    } else {
        // A window opened the first time shows its columns whole, also
        // once its first rows have given them their widths.
        m_bPlacing = true;
        // Only the default rectangle's corner is used here; the size comes from the view's
        // contents. m_bPlacing keeps resizeEvent from taking this for a resize by the user, which
        // would cancel the refit below.
        setGeometry(ContentRect(rect.topLeft()));
        m_bPlacing = false;
        m_bContentSized = true;
        if (m_pView)
            connect(m_pView->ColumnFitter(), &CColumnFitter::FirstRowsFitted, this, [this] {
                // Once the user has resized the window, m_bContentSized is false and the arrival
                // of rows no longer changes its size.
                if (!m_bContentSized || isMaximized() || isMinimized())
                    return;
                m_bPlacing = true;
                setGeometry(ContentRect(geometry().topLeft()));
                m_bPlacing = false;
                m_openingSize = size();
            });
    }
    m_openingSize = size();
    ApplySplit();
}

// Sizing the window by its hint therefore does not shrink it below the size it opened with.
QSize CChildFrame::sizeHint() const
{
    return CChildFrameBase::sizeHint().expandedTo(m_openingSize);
}

namespace {

// Chooses how many rows a new window is sized for. POSITIONS with 0 rows gets 3, with 7 rows 7 and
// with 500 rows 20, while ORDERS with 4 rows gets 10.
int DefaultRowsOf(const QString& table, int rows)
{
    // An order book shows ten quotes on either side of the spread; the small
    // account tables their few rows; the other lists a screenful of rows.
    if (table == QLatin1String("ORDERBOOK"))
        return 20;
    const int fewest = OneOf(table, {"POSITIONS", "CLR_POSITIONS", "TRANSFERS", "RISK_INFO", "INDEXES", "MARKETS"}) ? 3 : 10;
    return std::clamp(rows, fewest, 20);
}

} // namespace

// Works from the inside out: the table's contents, the lower pane, the bar, the window's border,
// and finally the free space in the main window. RestoreWindowState calls it again after the first
// rows, when the columns have new widths.
QRect CChildFrame::ContentRect(const QPoint& place) const
{
    if (!m_pView)
        return QRect(place, QSize(600, 340));
    QSize size = m_pView->ContentSize(DefaultRowsOf(WindowKind(), m_pView->Model()->rowCount()));
    if (m_pSplitter && m_pSplitter->count() > 1) {
        // The table keeps its height above the bottom pane's share.
        const double tableShare = std::max(100.0 - m_dBottomShare, 50.0) / 100.0;
        // Scales the height up so that the table's part stays whole. With a share of 10 percent, a
        // table of 360 pixels gives 360 / 0.9 = 400 plus the handle. A share above 50 counts as
        // 50, so the scaling doubles the height at most.
        size.setHeight(int(size.height() / tableShare + 0.5) + m_pSplitter->handleWidth());
    }
    if (m_pBar && m_bBarShown) {
        const QSize bar = m_pBar->sizeHint();
        // A bar on the left or right takes width and must fit in height; one at the top or bottom
        // takes height and must fit in width.
        if (m_pInner->toolBarArea(m_pBar) == Qt::LeftToolBarArea || m_pInner->toolBarArea(m_pBar) == Qt::RightToolBarArea) {
            size.rwidth() += bar.width();
            size.setHeight(std::max(size.height(), bar.height()));
        } else {
            // The bar's buttons and filters all in view, not behind its
            // extension arrow, even above a table of few columns.
            size.rheight() += bar.height();
            size.setWidth(std::max(size.width(), bar.width()));
        }
    }
    // The child window's own frame and title bar.
    QStyleOptionTitleBar option;
    option.initFrom(this);
    option.titleBarFlags = windowFlags();
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, this);
    // The border counts on both sides in the width, but just once in the height, because the title
    // bar forms the upper edge.
    size += QSize(2 * border, title + border);
    QRect result(place, size);
    // Within the main window's client area; a window whose place is taken
    // opens a title bar further down and to the right.
    if (const QMdiArea* area = mdiArea()) {
        const QSize client = area->viewport()->size();
        if (client.isValid() && !client.isEmpty()) {
            // A place counts as taken only when another visible window has exactly the same top
            // left corner; overlapping is allowed.
            auto taken = [&](const QPoint& at) {
                for (const QMdiSubWindow* other : area->subWindowList())
                    if (other != this && other->isVisible() && other->geometry().topLeft() == at)
                        return true;
                return false;
            };
            QPoint at = place;
            // With a title bar of 24 pixels, a taken (20, 40) leads to (44, 64), then (68, 88),
            // for 20 steps at most.
            for (int step = 0; step < 20 && taken(at); ++step)
                at += QPoint(title, title);
            // If fewer than 100 pixels would remain to the right or below, the window returns to
            // the first place and covers the one there. The size is cut to the client area
            // afterwards, because the space left depends on the final corner.
            if (at.x() + 100 > client.width() || at.y() + 100 > client.height())
                at = place;
            result.moveTopLeft(at);
            result.setWidth(std::min(result.width(), client.width() - at.x()));
            result.setHeight(std::min(result.height(), client.height() - at.y()));
        }
    }
    return result;
}

// Writes what RestoreWindowState and BuildClient read, provided the slot wants its windows saved.
// It reads the live bar, filters and geometry, so it has to run while they still exist.
void CChildFrame::SaveWindowState()
{
    CRequestSocket* s = Slot();
    CProfile* p = AppProfile();
    const QString table = WindowKind();
    if (!s || !p || !s->m_bSaveOnClose || table.isEmpty())
        return;
    QString key = s->m_strDocSection + QLatin1Char('\\') + table;
    // Each order book has a section of its own below the table's, so two books keep separate
    // places; other tables have one section per kind.
    if (table == QLatin1String("ORDERBOOK") && !SecurityKey().trimmed().isEmpty())
        key += QLatin1Char('\\') + SecurityKey().trimmed();
    auto write = [&](const char* name, int value) { p->WriteProfileInt(key, QString::fromLatin1(name), value); };
    WindowPlacement placement;
    // A minimised or maximised window saves the rectangle it would return to. If there is no valid
    // one, the current geometry is used.
    placement.normal = isMinimized() || isMaximized() ? normalGeometry() : geometry();
    if (!placement.normal.isValid())
        placement.normal = geometry();
    if (isMinimized()) {
        write("Iconic", 1);
        placement.showCmd = WindowPlacement::ShowMinimized;
    } else if (isMaximized()) {
        write("Zoomed", 1);
        placement.showCmd = WindowPlacement::ShowMaximized;
    } else {
        write("Iconic", 0);
        write("Zoomed", 0);
    }
    write("x0", placement.normal.left());
    write("y0", placement.normal.top());
    // QRect::right() is the last column inside the rectangle, so one is added to store the outer
    // edge. A window at 20 with width 600 has right() = 619 and is saved as 620, from which the
    // restore gets 600 again.
    write("x1", placement.normal.right() + 1);
    write("y1", placement.normal.bottom() + 1);
    p->WriteProfileBinary(key, QStringLiteral("WP"), EncodeWindowPlacement(placement));
    write("ToolBar", m_bBarShown ? 1 : 0);
    if (m_pBar)
        write("ToolBarState", BarDockState());
    if (HasBottomPaneKind(table)) {
        write("BottomHeight", m_nBottomHeight);
        // Six significant digits are kept: a third of the height is stored as "33.3333", which
        // BottomShareFromText reads back.
        p->WriteProfileString(key, QStringLiteral("BottomHeight2"), QString::number(m_dBottomShare, 'g', 6));
    }
    write("BoardsFilterWidth", m_pBoardFilter ? m_pBoardFilter->width() : 0);
    write("SecuritiesFilterWidth", m_pSecurityFilter ? m_pSecurityFilter->width() : 0);
    write("BrokerRefFilterWidth", m_pBrokerRefFilter ? m_pBrokerRefFilter->width() : 0);
    write("SelectorCurrCodeWidth", m_pCurrencySelector ? m_pCurrencySelector->width() : 0);
}

// The slot becomes the current one before the status bar and the slot list are refreshed. If the
// slot is gone, that part is skipped, but the field chooser and the title still change to this
// window.
void CChildFrame::ActivateSlot()
{
    CVormlinkApp* app = CVormlinkApp::Instance();
    if (!app)
        return;
    if (app->GetSlot(SlotIndex())) {
        app->SetCurrentSlot(SlotIndex());
        if (CRequestSocket* s = Slot())
            s->UpdateStatusBar();
        if (app->MainFrame())
            app->MainFrame()->FillSlotCombo();
    }
    RefreshFieldChooser();
    if (app->MainFrame()) {
        app->MainFrame()->UpdateFrameTitle(this);
        app->MainFrame()->RefreshLayout();
    }
}

// Whatever the message is, one bar update is scheduled first; the few messages named below then go
// on to the view. Before the view exists they are dropped.
void CChildFrame::OnSlotNotice(int message, int wparam, int lparam, const CSlotPayload* payload)
{
    (void)payload;
    (void)wparam;
    (void)lparam;
    // A notice of the slot may change what the commands may do (rows, the
    // session's state).
    ScheduleBarUpdate();
    if (message == WM_VIEW_LISTSCHANGED && m_pView)
        m_pView->OnListsChanged(lparam);
    if (message == WM_SLOT_DATALOADED && m_pView)
        m_pView->UpdateTitle();
    if (message == WM_VIEW_INSTRUMENTSCHANGED && m_pView)
        FillSecCodeFilter(*m_pView);
    if (message == WM_VIEW_NEWTEXTROW && m_pView)
        m_pView->OnNewTextRow(wparam);
}

QString CChildFrame::DocumentTitle() const
{
    return m_pView ? m_pView->Title() : CChildFrameBase::DocumentTitle();
}

// The tool window may be missing or of a kind that does not take a view; the cast is then null and
// nothing happens.
void CChildFrame::RefreshFieldChooser()
{
    CVormlinkApp* app = CVormlinkApp::Instance();
    if (!app || !app->MainFrame())
        return;
    if (auto* chooser = dynamic_cast<IFieldChooserBinding*>(app->MainFrame()->ToolWindowOf(ToolWindow::FieldChooser)))
        chooser->SetView(m_pView);
}

void CChildFrame::RepaintView()
{
    if (m_pView)
        m_pView->update();
    CChildFrameBase::RepaintView();
}

// Returns false without touching the options while the view has no table behind it, so a caller
// must not use them then.
bool CChildFrame::GetDisplayOptions(TableDisplayOptions& options) const
{
    if (!m_pView || !m_pView->Replica())
        return false;
    const TableOptionValues v = ReadTableOptions(SlotIndex(), m_pView->TableCode(), *m_pView->Replica(), m_pView);
    options.Grid = v.Grid;
    options.DragGrid = v.DragGrid;
    options.ColoredRows = v.ColoredRows;
    options.FastRedraw = v.FastRedraw;
    options.DoubleBuffering = v.DoubleBuffering;
    options.UseSystemFont = v.UseSystemFont;
    options.LF = v.LF;
    options.ShowSystemMenu = v.ShowSystemMenu;
    options.GridColor = v.GridColor;
    options.TextColor = v.TextColor;
    options.BkgColor = v.BkgColor;
    return true;
}

void CChildFrame::SetDisplayOptions(TableDisplayOptions& options)
{
    if (!m_pView || !m_pView->Replica())
        return;
    // The table properties' own rules apply the look: only what differs
    // changes, and a font of its own ends the system font.
    CTableBase& table = *m_pView->Replica();
    // Starts from the current values and overwrites just what the options carry, so the remaining
    // settings go back unchanged.
    TableOptionValues v = ReadTableOptions(SlotIndex(), m_pView->TableCode(), table, m_pView);
    v.Grid = options.Grid;
    v.DragGrid = options.DragGrid;
    v.ColoredRows = options.ColoredRows;
    v.FastRedraw = options.FastRedraw;
    v.DoubleBuffering = options.DoubleBuffering;
    v.UseSystemFont = options.UseSystemFont;
    // A font record of another length is ignored and the present font stays.
    if (options.LF.size() == kLogFontSize)
        v.LF = options.LF;
    v.ShowSystemMenu = options.ShowSystemMenu;
    v.GridColor = options.GridColor;
    v.TextColor = options.TextColor;
    v.BkgColor = options.BkgColor;
    ApplyTableOptions(v, SlotIndex(), m_pView->TableCode(), table, m_pView);
    // Applying a font may have ended the use of the system font, so the caller gets back the
    // setting that is now in force.
    options.UseSystemFont = m_pView->Options().UseSystemFont;
}

// Handles a split the user has chosen: it becomes the new share and marks the split as the user's
// own.
void CChildFrame::OnSplitterMoved(int secondRowHeight)
{
    if (!m_pSplitter || m_pSplitter->count() < 2)
        return;
    m_nBottomHeight = secondRowHeight;
    m_bSplitChosen = true;
    // A negative value means that no earlier share is remembered, so a later RestoreLowerPane
    // leaves the user's choice alone.
    m_dShareBeforeRoom = -1.0;
    const QList<int> sizes = m_pSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // Panes of 300 and 100 pixels give 25 percent. If both are zero high there is nothing to
    // divide, and the share becomes 50.
    m_dBottomShare = total > 0 ? double(sizes.value(1)) * 100.0 / total : 50.0;
}

// Enlarges the lower pane for a while; RestoreLowerPane undoes it, unless the user has moved the
// splitter in between.
void CChildFrame::GiveLowerPaneRoom()
{
    if (!m_pSplitter || m_pSplitter->count() < 2)
        return;
    const int total = std::max(m_pSplitter->height() - m_pSplitter->handleWidth(), 0);
    const int now = m_pSplitter->sizes().value(1);
    // A chart reads with its caption, a price pane and its time axis: half
    // the window, at least 240 pixels where the window has them, and the
    // table keeps a third. A pane the trader collapsed shows again.
    const int wanted = std::min(std::max(total / 2, 240), total * 2 / 3);
    // A split the user has set is respected as long as the pane is open at all; one dragged down
    // to nothing is opened again.
    if (total <= 0 || now >= wanted || (m_bSplitChosen && now > 0))
        return;
    // Only the first call remembers the share. A second call before the restore would otherwise
    // store the enlarged share as the one to return to.
    if (m_dShareBeforeRoom < 0)
        m_dShareBeforeRoom = m_dBottomShare;
    m_dBottomShare = double(wanted) * 100.0 / total;
    ApplySplit();
}

// Does nothing unless GiveLowerPaneRoom has stored a share, so it can be called without a matching
// call before it.
void CChildFrame::RestoreLowerPane()
{
    if (m_dShareBeforeRoom < 0)
        return;
    m_dBottomShare = m_dShareBeforeRoom;
    m_dShareBeforeRoom = -1.0;
    ApplySplit();
}

// Turns the share into pixels. A height of 400 at 10 percent gives 360 for the table and 40 for
// the pane. The percentage itself is not changed, so repeated resizing does not add up rounding
// errors.
void CChildFrame::ApplySplit()
{
    if (!m_pSplitter || m_pSplitter->count() < 2)
        return;
    const int total = std::max(m_pSplitter->height() - m_pSplitter->handleWidth(), 0);
    const int second = int(total * m_dBottomShare / 100.0 + 0.5);
    m_pSplitter->setSizes({std::max(total - second, 0), second});
}

// A resize counts as the user's when the window is visible and the frame is not placing itself;
// after it, the first rows no longer refit the window.
void CChildFrame::resizeEvent(QResizeEvent* event)
{
    // A size the user gives the window stays.
    if (!m_bPlacing && isVisible())
        m_bContentSized = false;
    CChildFrameBase::resizeEvent(event);
    ApplySplit();
}

// The splitter can change height while the frame does not, for example when the bar is shown,
// hidden or docked elsewhere, so its own resize is watched too. The event is not consumed.
bool CChildFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pSplitter && event->type() == QEvent::Resize)
        ApplySplit();
    return CChildFrameBase::eventFilter(watched, event);
}

bool CChildFrame::event(QEvent* event)
{
    // The terminal losing the activation (another program, a modal box) is
    // the frame's cancel mode: a row drag in progress ends without a drop.
    if (event->type() == QEvent::WindowDeactivate && m_pView)
        m_pView->CancelDrag();
    return CChildFrameBase::event(event);
}

// Ctrl with T, B, L or R docks the bar on that side, and the same key again hides it. True means
// the key was used. Other modifiers are not looked at, so Ctrl+Shift+T works like Ctrl+T.
bool CChildFrame::HandleFrameKey(QKeyEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier) || !m_pBar)
        return false;
    int side = 0;
    switch (event->key()) {
    case Qt::Key_T: side = kDockTop; break;
    case Qt::Key_B: side = kDockBottom; break;
    case Qt::Key_L: side = kDockLeft; break;
    case Qt::Key_R: side = kDockRight; break;
    case Qt::Key_F:
        // Floating bars are the frame's own business in this window: the
        // bar goes back to its side.
        DockBar(BarDockState());
        return true;
    default:
        return false;
    }
    // A bar that is hidden on the chosen side is shown and not hidden a second time.
    if (BarDockState() == side && m_pBar->isVisible()) {
        ShowFilterBar(false);
    } else {
        // DockBar applies the old visibility, which may be hidden, so showing the bar has to
        // follow it.
        DockBar(side);
        ShowFilterBar(true);
    }
    return true;
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    // A second close request while the first runs is ignored.
    if (m_bClosing) {
        event->ignore();
        return;
    }
    // The dialogs that run over the window hear of its end as it leaves
    // (CChildFrameBase), and it is deleted once their loops have returned:
    // it closes now, while whoever closes it (the session, a client, the
    // exit) is still the one closing it.
    m_bClosing = true;
    // Saved before the view is told to end, while the controls and the split still have their
    // final values.
    SaveWindowState();
    if (m_pView)
        m_pView->OnDestroy();
    CChildFrameBase::closeEvent(event);
    // If the base refuses the close, the flag is cleared so that a later request is handled;
    // without this the window could no longer be closed.
    if (!event->isAccepted())
        m_bClosing = false;
}
