/*
 * Hosts one chart inside a window: it loads and saves the chart, hands it keys, wheel turns and
 * menus, fills its securities list from the table above and prints it. OnInitialUpdate has to run
 * first; until then resizing, keys and live data are ignored. Live data take a detour: NotifyChart
 * posts an event, and event() later runs the refresh, so that many notices share one pass.
 * OnDestroy ends the timer and saves, once at most.
 */
#include "charts/ChartView2.h"

#include "app/ChildFrames.h"
#include "app/VormlinkApp.h"
#include "charts/ChartPage.h"
#include "charts/LiveData.h"
#include "controls/LogFont.h"
#include "core/DateTimeText.h"
#include "platform/TickCount.h"
#include "resources/strings/StringTable.h"
#include "tables/rows/Security.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QTableView>
#include <QWheelEvent>

#include <algorithm>
#include <ctime>
#include <memory>
#include <set>

namespace {

// The security key of a row: the board followed by the code, trailing
// blanks dropped.
QString GraphKey(const CLSecurity& row)
{
    // Only blanks at the very end go: "AB  " and "XY  " give "AB  XY". Adding, removing and
    // finding a graph all build the key here, so that they agree.
    QString key = row.SECBOARD + row.SECCODE;
    qsizetype end = key.size();
    while (end > 0 && key.at(end - 1) == QLatin1Char(' '))
        --end;
    key.truncate(end);
    return key;
}

bool IsSecuritiesTable(const QString& table)
{
    return table == QLatin1String("SECURITIES") || table == QLatin1String("CROSSRATES");
}

// A font whose height the printer's resolution scales: pixel sizes are
// screen pixels (96 to the inch); point sizes scale by themselves.
QFont ScaledForDevice(QFont font, int dpi)
{
    // A font set in points reports -1 and is left alone. 10 pixels at 600 dpi become 62 (62.5 cut
    // off). The product is taken in 64 bits against overflow, and the result stays at 1 or more
    // because Qt refuses a pixel size of 0.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(int64_t(font.pixelSize()) * dpi / 96)));
    return font;
}

} // namespace

// Only prepares the view: the chart widget is created and the timer started in OnInitialUpdate. A
// frame without a settings name lends the chart its window kind as name; without a frame the slot
// and name keep their defaults.
CChartView2::CChartView2(CChildFrameBase* frame, QWidget* parent) : QWidget(parent), m_pFrame(frame)
{
    setObjectName(QStringLiteral("chartView"));
    setFocusPolicy(Qt::StrongFocus);
    if (frame) {
        m_nSlot = frame->SlotIndex();
        const QString name = frame->SettingsName();
        m_chart.m_strName = name.isEmpty() ? frame->WindowKind() : name;
    }
    m_nLastLiveRepaint = GetTickCount();
    m_timer.setObjectName(QStringLiteral("timer513"));
    connect(&m_timer, &QTimer::timeout, this, &CChartView2::OnTimer);
    AddCommands();
}

// With a frame set, nothing is saved here, so the chart's state is kept only if OnDestroy was
// called earlier.
CChartView2::~CChartView2()
{
    // Without a frame that announced its going, the view goes alone.
    if (!m_bDestroyed && !m_pFrame)
        OnDestroy();
    m_timer.stop();
}

// --- Life of the view ------------------------------------------------------------------------------------

void CChartView2::OnInitialUpdate()
{
    if (m_bInitialized)
        return;
    m_nLastLiveRepaint = GetTickCount();
    // A sunken edge around the cards, as the info pane shows them.
    m_chart.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, Edges::FromPixels(rect()), this, 311);
    // A click on the chart focuses it, and the proxy passes that focus to this view, whose event()
    // handles the keys.
    m_chart.setFocusProxy(this);
    m_chart.setFocusPolicy(Qt::ClickFocus);
    m_chart.installEventFilter(this);
    m_bInitialized = 1;
    for (const auto& page : m_chart.m_pages)
        page->BuildDefaultStyles();
    LoadChart();
    m_chart.UpdateSystemMenu();
    // A period below the minimum is raised to it, so a zero period cannot make the timer fire
    // without pause.
    m_timer.start(std::max(m_chart.m_nRefreshPeriod, kMinimumRefreshPeriod));
}

// Drops the data but keeps the pages and graphs themselves. The stamp and the running range go
// back with the bars and orders they were built from.
void CChartView2::ClearChartData()
{
    for (const auto& page : m_chart.m_pages) {
        page->m_nFirstBarTime = 0;
        page->m_bars.clear();
        for (const auto& graph : page->m_graphs) {
            graph->m_bars.clear();
            graph->m_orders.clear();
            graph->m_nOrderStamp = 0;
            graph->GetScaleRange()->ResetRunning();
        }
        page->m_bResetMark = 0;
    }
    m_chart.InvalidateAll();
}

// The order matters: old data go first, the slot is set before the settings and pages are read,
// and the list is synchronised last because it depends on the pane mode and display switches as
// they stand after loading.
void CChartView2::LoadChart()
{
    ClearChartData();
    m_chart.m_nSlot = m_nSlot;
    m_chart.LoadSettings();
    m_chart.LoadPages();
    m_chart.m_pHost = this;
    m_chart.UpdateTitleAndReset();
    SyncWithSecuritiesTable();
    update();
}

void CChartView2::OnDestroy()
{
    if (m_bDestroyed)
        return;
    // Set before anything else, so that a second call, such as the destructor's, returns at once
    // and does not save again.
    m_bDestroyed = true;
    m_timer.stop();
    // A view that was never initialised has loaded nothing, and saving it would store mere
    // defaults. After this check, a view without a frame saves, and a frame can forbid it through
    // NoSave.
    if (!m_bInitialized)
        return;
    if (!m_pFrame || !m_pFrame->NoSave()) {
        m_chart.SaveSettings();
        m_chart.SavePages();
    }
}

// --- Events ------------------------------------------------------------------------------------------------

bool CChartView2::event(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == CChartMessageEvent::TypeOf(WM_CHART_LIVEDATA) || type == CChartMessageEvent::TypeOf(WM_CHART_RELOAD)) {
        // The mark is lowered before the pass, so a notice arriving during it can post the next
        // event. A reload leaves the mark alone, as a live-data event may still be waiting in the
        // queue.
        if (type == CChartMessageEvent::TypeOf(WM_CHART_LIVEDATA))
            m_bLiveDataPending = false;
        RefreshLiveData();
        return true;
    }
    if (type == CChartMessageEvent::TypeOf(WM_CHART_RELOADTEXTS)) {
        // Only the buttons carry a text id; the toolbar's border has a fixed name and id 0, so it
        // has to be left out.
        for (const auto& page : m_chart.m_pages)
            for (CElement& part : page->m_Toolbar.Parts)
                if (part.Code == kPartToolbarButton)
                    part.Name = LoadResString(int(part.TextId));
        m_chart.update();
        return true;
    }
    if (type == CChartCaptionEvent::EventType()) {
        // The event holds a pointer and not a copy, so the string must outlive the handling of the
        // event. A null or empty caption changes nothing, yet the event still counts as handled.
        const QString* caption = static_cast<CChartCaptionEvent*>(event)->m_pCaption;
        if (caption && !caption->isEmpty() && m_pFrame && m_pFrame->WindowKind() == QLatin1String(kKindRealTimeChart))
            m_pFrame->setWindowTitle(caption->trimmed());
        return true;
    }
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (OnKeyDown(key->key(), key->modifiers()))
            return true;
    }
    if (type == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt also sends releases while a held key repeats. Acting on those would end a hold that
        // is still going on.
        if (!key->isAutoRepeat() && OnKeyUp(key->key()))
            return true;
    }
    return QWidget::event(event);
}

bool CChartView2::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the turn before the chart does. A delta of (120, 0) stops here, while (120,
    // -120) scrolls sideways and then reaches the chart as well.
    if (watched == &m_chart && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int horizontal = wheel->angleDelta().x();
        if (horizontal != 0) {
            OnHorizontalWheel(horizontal, wheel->modifiers());
            // A purely sideways turn is used up; an upright part goes on.
            if (wheel->angleDelta().y() == 0)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CChartView2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Before initialisation the chart has not been created; OnInitialUpdate gives it the rectangle
    // of that moment.
    if (!m_bInitialized)
        return;
    m_chart.m_rcClient = Edges::FromPixels(rect());
    m_chart.setGeometry(rect());
    m_chart.InvalidateAll();
}

void CChartView2::contextMenuEvent(QContextMenuEvent* event)
{
    const CVormlinkApp* app = CVormlinkApp::Instance();
    if (app && app->IsScreenLocked())
        return;
    const QString name = MenuNameAt(m_chart.mapFromGlobal(event->globalPos()));
    // A command of the menu runs inside the menu's own handler and may end
    // this window ("Chart Windows" closing or deleting it, a new session
    // closing the slot's windows): the window then waits, hidden, until the
    // menu's handler has returned, and the menu is closed with it.
    const std::unique_ptr<QMenu> menu(CreateMenu(name, nullptr));
    if (!menu)
        return;
    // A window deleted outright (not through closing) takes it down too.
    connect(this, &QObject::destroyed, menu.get(), &QWidget::close);
    // exec runs an event loop of its own, during which this view may be deleted. The members may
    // be touched afterwards only if the pointer still holds. The menu has no parent, so its
    // unique_ptr is the sole owner and the view's end cannot delete it a second time.
    const QPointer<CChartView2> alive(this);
    m_chart.m_bMenuOpen = 1;
    menu->exec(event->globalPos());
    if (alive)
        m_chart.m_bMenuOpen = 0;
}

bool CChartView2::OnKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    (void)modifiers;
    // While an in-place edit is open the keys are left to it. A result of false hands the key on
    // to the default handling.
    if (!m_bInitialized || m_chart.m_pInPlaceEdit)
        return false;
    if (m_chart.m_nPaneMode != 1) {
        CChartPage* page = m_chart.GetCurrentPage();
        if (!page || !page->HandleKey(key, modifiers))
            return false;
        // Shift and Control repaint the whole chart; other keys the page has used repaint that
        // page alone.
        if (key == Qt::Key_Shift || key == Qt::Key_Control)
            m_chart.InvalidateAll();
        else
            RepaintPage(page);
        return true;
    }
    // The securities list scrolls by signed line counts: positive towards the start, negative
    // towards the end.
    switch (key) {
    case Qt::Key_PageUp: m_chart.ScrollList(int(m_chart.PageLines)); break;
    case Qt::Key_PageDown: m_chart.ScrollList(-int(m_chart.PageLines)); break;
    // Asks for as many lines as the list has. The limit of 1e9 keeps the value within an int,
    // since converting a larger double is undefined.
    case Qt::Key_End: m_chart.ScrollList(-int(std::min(m_chart.TotalLines, 1e9))); break;
    case Qt::Key_Up: m_chart.ScrollList(1); break;
    case Qt::Key_Down: m_chart.ScrollList(-1); break;
    case Qt::Key_Home: m_chart.FirstLine = 0; break;
    default: return false;
    }
    m_chart.InvalidateAll();
    // The key goes on as well.
    return false;
}

bool CChartView2::OnKeyUp(int key)
{
    // The securities list has no action on release, so in that mode the key goes on unused.
    if (!m_bInitialized || m_chart.m_pInPlaceEdit || m_chart.m_nPaneMode == 1)
        return false;
    CChartPage* page = m_chart.GetCurrentPage();
    if (!page || !page->HandleKeyUp(key))
        return false;
    RepaintPage(page);
    return true;
}

void CChartView2::OnTimer()
{
    // The list pane is repainted at every tick; in the other modes this function asks for no full
    // repaint itself.
    if (m_chart.m_nPaneMode == 1)
        m_chart.update();
    m_chart.RefreshCursor();
    // A period changed in the meantime takes effect now.
    m_timer.start(std::max(m_chart.m_nRefreshPeriod, kMinimumRefreshPeriod));
}

// --- The chart's data -----------------------------------------------------------------------------------

void CChartView2::RefreshLiveData()
{
    if (!m_bInitialized)
        return;
    // The leading colons choose the free function; the member of the same name would hide it. The
    // time moves on only when the pass reports a live repaint.
    if (::RefreshLiveData(m_chart).liveRepaint)
        m_nLastLiveRepaint = GetTickCount();
}

void CChartView2::SetDocumentTitle(const QString& title)
{
    // Only a chart window of its own takes the chart's title.
    if (m_pFrame && m_pFrame->WindowKind() == QLatin1String(kKindRealTimeChart) && !title.isEmpty())
        m_pFrame->setWindowTitle(title);
}

// The slot matters to the two order-book notices only. Live data are posted, not handled at once,
// so the caller returns without waiting for a refresh.
void CChartView2::NotifyChart(ChartNotice notice, int slot)
{
    switch (notice) {
    case ChartNotice::ResetTitle:
        m_chart.UpdateTitleAndReset();
        break;
    case ChartNotice::LiveData:
        // One pass waits at a time: the pass reads whatever has come by then.
        if (!m_bLiveDataPending) {
            // Ten notices before the event loop turns leave one event in the queue. Qt owns the
            // posted event and drops it if the view is destroyed first.
            m_bLiveDataPending = true;
            QCoreApplication::postEvent(this, new CChartMessageEvent(WM_CHART_LIVEDATA));
        }
        break;
    case ChartNotice::PostOrderbookRefresh:
        m_chart.PostOrderbookRefresh(slot);
        break;
    case ChartNotice::RequestOrderbooks:
        m_chart.RequestOrderbooks(slot);
        break;
    }
}

// --- Graphs of securities ---------------------------------------------------------------------------------

CGraph* CChartView2::AddSecurityToChart(int slot, const CLSecurity& row)
{
    // Without a current page nothing is added and the result is null, which callers have to
    // expect.
    CChartPage* page = m_chart.GetCurrentPage();
    if (!page)
        return nullptr;
    return page->NewGraph(slot, GraphKey(row), int(page->m_graphs.size()), row.GetDisplayNameSpaced().trimmed(),
                          QString());
}

void CChartView2::RemoveSecurityFromChart(const CLSecurity& row)
{
    if (CChartPage* page = m_chart.GetCurrentPage())
        page->RemoveGraphsByKey(GraphKey(row));
}

bool CChartView2::HasSecurityOnChart(const CLSecurity& row)
{
    const CChartPage* page = m_chart.GetCurrentPage();
    const QString key = GraphKey(row);
    // The page is tested first, so a null page gives false without being read. Only the key is
    // compared: a graph of the same security from another slot counts too.
    return page && std::any_of(page->m_graphs.begin(), page->m_graphs.end(),
                               [&key](const auto& graph) { return graph->m_strKey == key; });
}

// --- The table above --------------------------------------------------------------------------------------

CMteView* CChartView2::FindTableView() const
{
    // The table is found by the window's structure: this view must sit directly in a splitter
    // whose first widget is the table view. Any other arrangement, or no parent, gives null.
    auto* splitter = qobject_cast<QSplitter*>(parentWidget());
    if (!splitter || splitter->count() < 1)
        return nullptr;
    return qobject_cast<CMteView*>(splitter->widget(0));
}

void CChartView2::SyncWithSecuritiesTable()
{
    CMteView* view = FindTableView();
    // The one-argument overload does the filling and repeats these conditions, because it can also
    // be called directly with a view that is not the one above.
    if (view && IsSecuritiesTable(view->TableName())) {
        SyncWithSecuritiesTable(*view);
        return;
    }
    // Nothing can fill the list of a window without a securities table
    // above it: rather than a blank window, say where the chart is.
    if (m_chart.m_nPaneMode == 1 && m_chart.m_infoSecurities.empty()) {
        m_chart.m_strEmptyInfo = QStringLiteral("No securities table lies above this chart to list securities from. "
                                                "Right-click here and choose Chart Pane to see the chart.");
        m_chart.update();
    }
}

void CChartView2::SyncWithSecuritiesTable(CMteView& view)
{
    if (FindTableView() != &view || !IsSecuritiesTable(view.TableName()) || m_chart.m_nPaneMode != 1)
        return;
    const CTableListModel* model = view.Model();
    if (!model)
        return;
    // The list holds copies of the rows, so later changes in the table show only after another
    // synchronisation. It is emptied only once a model is known to exist; without one the old list
    // stays.
    std::vector<CLSecurity>& list = m_chart.m_infoSecurities;
    list.clear();
    // An empty list says what would fill it, as the two switches stand.
    const bool selectedOn = m_chart.m_nDisplaySelectedItems != 0, hotOn = m_chart.m_nDisplayHotItems != 0;
    m_chart.m_strEmptyInfo = selectedOn && hotOn
                                 ? QStringLiteral("Select securities in the table above, or mark them hot, to see their details here.")
                             : selectedOn ? QStringLiteral("Select securities in the table above to see their details here.")
                             : hotOn      ? QStringLiteral("No security of the table above is hot: hot securities are listed here.")
                                          : QStringLiteral("Display Selected Items and Display Hot Items are off: "
                                                           "this pane lists no securities.");
    // With both switches off neither block below runs, so the repaint has to be asked for here to
    // show the emptied list and its message.
    if (!selectedOn && !hotOn)
        m_chart.update();
    auto filled = [this] {
        // The old scroll position belonged to the previous contents and might lie beyond the end
        // of the new ones.
        m_chart.FirstLine = 0;
        if (m_chart.m_nPaneMode == 1)
            m_chart.update();
    };
    if (m_chart.m_nDisplayHotItems) {
        // Hot rows come first, in table order. The cast yields null for a row of another type,
        // which is then skipped.
        for (int i = 0; i < model->rowCount(); ++i)
            if (const auto* row = dynamic_cast<const CLSecurity*>(model->RowAt(i)); row && row->m_bHot)
                list.push_back(*row);
        filled();
    }
    if (m_chart.m_nDisplaySelectedItems) {
        // The selection model does not promise table order; the set sorts the row numbers, so rows
        // 7, 2 and 5 are listed as 2, 5, 7.
        std::set<int> selected;
        if (view.List() && view.List()->selectionModel())
            for (const QModelIndex& index : view.List()->selectionModel()->selectedRows())
                selected.insert(index.row());
        for (int i : selected)
            if (const auto* row = dynamic_cast<const CLSecurity*>(model->RowAt(i)))
                list.push_back(*row);
        filled();
    }
}

void CChartView2::SetTableFont(bool useSystemFont, const QByteArray& logFont)
{
    // A font description of any other length, an empty one included, is ignored and the previous
    // one stays in force.
    if (logFont.size() == kLogFontSize)
        m_chart.m_lfChart = logFont;
    m_chart.m_bUseSystemFont = useSystemFont ? 1 : 0;
    // This only schedules the painting, which happens after CreateFonts below has made the new
    // fonts.
    m_chart.update();
    m_chart.CreateFonts();
}

// --- Printing ---------------------------------------------------------------------------------------------

void CChartView2::OnPrint(QPainter& dc, const QRect& pageRect)
{
    // Everything below is measured in the device's own pixels, so sizes are derived from this
    // resolution; 96 stands in when the painter has no device.
    const int dpi = dc.device() ? dc.device()->logicalDpiY() : 96;
    Edges area = Edges::FromPixels(pageRect);
    // The chart's font at the printer's resolution; the cards are drawn in
    // the information font, which is scaled the same way.
    QFont base;
    if (m_chart.m_bUseSystemFont && m_chart.parentWidget())
        base = m_chart.parentWidget()->font();
    else if (!FontFromLogFont(m_chart.m_lfChart, base))
        base = QApplication::font();
    m_chart.m_fontChart = ScaledForDevice(base, dpi);
    // This scales the member itself, which is why the fonts are made anew at the end. Left as it
    // is, 12 pixels at 600 dpi would be 75 after one print and 468 after the next.
    m_chart.m_fontInfo = ScaledForDevice(m_chart.m_fontInfo, dpi);

    QFont footer = base;
    // A twelfth of an inch, which is 6 points: 50 pixels at 600 dpi.
    footer.setPixelSize(std::max(1, dpi / 12));
    // Saved and restored around the footer so that its font and pen do not carry over into the
    // chart's drawing.
    dc.save();
    dc.setFont(footer);
    const QFontMetrics metrics = dc.fontMetrics();
    const CVormlinkApp* app = CVormlinkApp::Instance();
    const QString program = app ? app->ProductTitle() : QCoreApplication::applicationName();
    const QString printed = QStringLiteral("Printed by %1, %2").arg(program, FormatDateTime(std::time(nullptr), 0, 1, 0));
    const QRect line(area.left, area.bottom - metrics.height(), area.Width(), metrics.height());
    dc.setPen(Qt::black);
    dc.drawText(line, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), printed);
    // String 1005 only decides whether the right-hand text appears; the text drawn is string 1016.
    if (!LoadResString(1005).trimmed().isEmpty())
        dc.drawText(line, int(Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine), LoadResString(1016));
    // Two line heights are taken off the bottom: one for the footer, one as a gap between it and
    // the chart.
    area.bottom -= 2 * metrics.height();
    dc.restore();

    // The chart draws into its client rectangle, so the page area takes that place for the one
    // call. The screen rectangle and the printing mark must be put back afterwards, or the next
    // screen painting would use the page's measures.
    m_chart.m_rcClient = area;
    m_chart.m_bPrinting = 1;
    m_chart.Draw(dc);
    m_chart.m_bPrinting = 0;
    m_chart.m_rcClient = Edges::FromPixels(m_chart.rect());
    m_chart.CreateFonts();
}

bool CChartView2::PrintTo(QPagedPaintDevice& device)
{
    QPainter dc(&device);
    // The painter is inactive when the device could not be opened, for instance an output file
    // that cannot be written.
    if (!dc.isActive())
        return false;
    // Only the size of the printable area is used: the painter's origin already lies at its
    // corner, and keeping the offset would count the margins twice.
    const QRect page(QPoint(0, 0), device.pageLayout().paintRectPixels(device.logicalDpiX()).size());
    OnPrint(dc, page);
    // Ending the painter here, not in its destructor, lets its result be returned to the caller.
    return dc.end();
}
