/*
 * Builds the chart window, keeps its list of pages and links it to the frame around it. Create
 * works once per chart and has OnCreate prepare the cursors and the tooltip time; AddNewPage then
 * appends pages, which m_pages owns. Changes reach the screen through InvalidatePages and
 * InvalidateAll, which also raise each page's repaint counter. Title, system menu and space go
 * outwards through m_pHost, either to its IChartHost interface or to the child frame that
 * HostFrame finds, and those steps are skipped where there is no such host or frame.
 */
#include "charts/Chart.h"

#include "app/ChildFrames.h"
#include "app/VormlinkApp.h"
#include "charts/ChartHost.h"
#include "charts/ChartPage.h"
#include "charts/PageDraw.h"
#include "controls/TipTable.h"
#include "resources/ResourceImages.h"

#include <QAction>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QSplitter>
#include <QToolTip>

#include <algorithm>

namespace {

// The commands of a frame's system menu.
constexpr int SC_SIZE = 61440;
// These are the numbers Windows gives its system commands, 0xF010 for a move. Here they serve only
// as keys stored in the data of the menu's actions.
constexpr int SC_MOVE = 61456;
constexpr int SC_MINIMIZE = 61472;
constexpr int SC_MAXIMIZE = 61488;
constexpr int SC_CLOSE = 61536;
constexpr int SC_RESTORE = 61728;

// A frame's system menu as Qt builds it carries no command numbers: the
// first look gives each of its entries its number, by its place (restore,
// move, size, minimize, maximize, stay on top, a separator, close).
void NumberSystemMenu(QMenu* menu)
{
    // The mark sits on the menu itself, so a new menu is numbered afresh. A second numbering by
    // place would go wrong once entries have been removed: without Minimize and Maximize, "stay on
    // top" would stand at place 3 and be taken for Minimize.
    static const char kNumbered[] = "vlSystemCommands";
    if (menu->property(kNumbered).toBool())
        return;
    menu->setProperty(kNumbered, true);
    // A 0 marks a place that gets no number.
    constexpr int kCommands[] = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, 0, SC_CLOSE};
    const QList<QAction*> actions = menu->actions();
    for (qsizetype i = 0; i < actions.size() && i < qsizetype(std::size(kCommands)); ++i)
        if (kCommands[i] && !actions[i]->isSeparator() && !actions[i]->data().isValid())
            actions[i]->setData(kCommands[i]);
}

// An action without data reads as 0, so 0 must not be asked for.
QAction* FindCommand(QMenu* menu, int command)
{
    for (QAction* action : menu->actions())
        if (action->data().toInt() == command)
            return action;
    return nullptr;
}

// The frame's decoration as a full set of hints: a frame that names none
// shows every button.
Qt::WindowFlags DecorationOf(const QWidget* frame)
{
    // Spelling out the defaults gives UpdateSystemMenu two comparable sets: for a default frame
    // that keeps its buttons, nothing differs and the window is left alone.
    Qt::WindowFlags flags = frame->windowFlags();
    if (!(flags & Qt::CustomizeWindowHint))
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                 | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    return flags;
}

bool SpaceShown(int space)
{
    const CVormlinkApp* app = CVormlinkApp::Instance();
    // Without an application object every space counts as shown.
    return app ? app->IsSpaceShown(space) : true;
}

// A frame's activation: shown when its flag is on and its space is shown.
void ActivateFrame(CChildFrameBase* frame)
{
    frame->setVisible(frame->ShownFlag() && SpaceShown(frame->Space()));
}

} // namespace

CChart::CChart() : m_lfChart(92, '\0'), m_lfInfo(92, '\0'), m_crBackground(GetSystemColours().window)
{
    m_VScroll.Id = kToolChartVScroll;
    m_VScroll.Orientation = 1;
    m_VScroll.ThumbGrips = false;
    m_VScroll.SetWidth(10);
}

CChart::~CChart()
{
    // Members are destroyed in reverse order of declaration, so left to themselves the pages would
    // go after the fields declared below them. Clearing here lets them go while the whole chart
    // still exists.
    m_pages.clear();
    CloseInPlaceEditor();
}

int CChart::Create(uint32_t style, const Edges& rect, QWidget* parent, int id)
{
    m_nBorder = (style & WS_BORDER) ? 1 : 0;
    style &= ~uint32_t(WS_BORDER);
    if (!parent || m_bCreated)
        return 0;
    setParent(parent);
    setObjectName(QStringLiteral("ctl%1").arg(id));
    setGeometry(rect.Pixels());
    // A failed creation gives the parent back, so the parent does not own a chart that was never
    // made.
    if (OnCreate() == -1) {
        setParent(nullptr);
        return 0;
    }
    m_bCreated = true;
    // The rectangle is in the parent's coordinates, the client area in the chart's own: 10, 20,
    // 210, 50 becomes 0, 0, 200, 30, and the bottom is then raised to 50.
    const QPoint topLeft = mapFrom(parent, QPoint(rect.left, rect.top));
    m_rcClient = Edges(topLeft.x(), topLeft.y(), topLeft.x() + rect.Width(), topLeft.y() + rect.Height());
    m_rcClient.bottom = std::max(m_rcClient.bottom, 50);
    m_pInPlaceEdit = nullptr;
    // Set explicitly either way, because a child hidden by such a call stays hidden when its
    // parent is shown.
    setVisible((style & WS_VISIBLE) != 0);
    return 1;
}

int CChart::OnCreate()
{
    // One tool of the whole window, shown long and soon.
    setToolTip(QString());
    // In milliseconds, about 33 seconds; event() hands it on to each tip.
    setToolTipDuration(32767);
    m_cursors[size_t(ChartCursor::Arrow)] = QCursor(Qt::ArrowCursor);
    m_cursors[size_t(ChartCursor::Hand)] = QCursor(Qt::PointingHandCursor);
    m_cursors[size_t(ChartCursor::No)] = QCursor(Qt::ForbiddenCursor);
    m_cursors[size_t(ChartCursor::Move)] = QCursor(Qt::SizeAllCursor);
    m_cursors[size_t(ChartCursor::SizeLeftRight)] = QCursor(Qt::SizeHorCursor);
    m_cursors[size_t(ChartCursor::SizeUpDown)] = QCursor(Qt::SizeVerCursor);
    m_cursors[size_t(ChartCursor::SizeDiagonalDown)] = QCursor(Qt::SizeFDiagCursor);
    m_cursors[size_t(ChartCursor::SizeDiagonalUp)] = QCursor(Qt::SizeBDiagCursor);
    // Qt names its split cursors after the direction of the split, so the row divider, dragged up
    // and down, goes with SplitVCursor.
    m_cursors[size_t(ChartCursor::RowDivider)] = LoadResCursor(5020, Qt::SplitVCursor);
    m_cursors[size_t(ChartCursor::ColumnDivider)] = LoadResCursor(5022, Qt::SplitHCursor);
    m_cursors[size_t(ChartCursor::Cross)] = QCursor(Qt::CrossCursor);
    // Hovering highlights parts and picks cursors without a button down.
    setMouseTracking(true);
    return 0;
}

bool CChart::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    QString tip, bar;
    // No tip appears in the info pane or while a text is being edited. Otherwise the first page
    // under the pointer that has a text wins, and its bar is asked only when no depth box
    // answered.
    if (m_nPaneMode == 0 && !m_pInPlaceEdit)
        for (const auto& page : m_pages)
            if (tip.isEmpty() && bar.isEmpty() && !page->m_rcPage.IsEmpty() &&
                PtInRect(page->m_rcPage, help->pos().x(), help->pos().y())) {
                // A depth box says what its number is; a bar its prices.
                tip = DepthBoxTipText(*page, help->pos());
                if (tip.isEmpty())
                    bar = BarTipText(*page, help->pos());
            }
    if (tip.isEmpty() && bar.isEmpty()) {
        // A tip still open from another spot is taken away. Ignoring the event tells Qt that there
        // was nothing to show here.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), bar.isEmpty() ? tip : TipTableHtml(bar), this, QRect(), toolTipDuration());
    return true;
}

CChartPage* CChart::GetCurrentPage() const
{
    return m_nCurrentPage >= 0 && size_t(m_nCurrentPage) < m_pages.size() ? m_pages[size_t(m_nCurrentPage)].get()
                                                                            : nullptr;
}

int CChart::NextPageId() const
{
    // Gaps are not filled: ids 1, 2 and 5 give 6, and an empty list gives 1.
    int largest = 0;
    for (const auto& page : m_pages)
        largest = std::max(largest, int(page->m_nId));
    return largest + 1;
}

CChartPage* CChart::AddNewPage()
{
    auto page = std::make_unique<CChartPage>(this, NextPageId(), QString(), QString());
    page->m_chartSlots.resize(kChartSlotCount);
    // Taken before the move, which leaves the unique_ptr empty. The new page does not become the
    // current one here.
    CChartPage* added = page.get();
    m_pages.push_back(std::move(page));
    InvalidateAll();
    return added;
}

void CChart::InvalidatePages()
{
    // The marker ends at the last page in the list: ids 1, 2 and 5 leave 4, and no pages leave -1.
    m_nInvalidatedPage = -1;
    for (const auto& page : m_pages) {
        m_nInvalidatedPage = page->m_nId - 1;
        page->m_nRepaintCounter += 1;
        update(page->m_rcPage.Pixels());
    }
}

void CChart::InvalidateAll()
{
    InvalidatePages();
    // Covers the parts outside the pages as well; Qt gathers the requests into a later paint.
    update();
}

IChartHost* CChart::ChartHost() const
{
    // The host may also be the chart editor's window, so the cast is checked and gives null for
    // anything that is no IChartHost.
    return dynamic_cast<IChartHost*>(m_pHost.data());
}

CChildFrameBase* CChart::HostFrame() const
{
    if (!m_pHost)
        return nullptr;
    QWidget* frame = m_pHost->parentWidget();
    if (qobject_cast<QSplitter*>(frame))
        frame = frame->parentWidget();
    return qobject_cast<CChildFrameBase*>(frame);
}

void CChart::UpdateTitleAndReset()
{
    if (m_pHost) {
        // A caption of blanks only counts as empty here and the name is used, unlike in
        // GetDisplayName.
        const QString trimmed = m_strCaption.trimmed();
        const QString title = trimmed.isEmpty() ? m_strName : trimmed;
        if (!title.isEmpty()) {
            // The event carries a pointer to the caption itself, which is sound because sendEvent
            // returns only after delivery. The title was worked out before, so a caption changed
            // on the way does not alter it.
            CChartCaptionEvent caption(&m_strCaption);
            QCoreApplication::sendEvent(m_pHost, &caption);
            if (IChartHost* host = ChartHost())
                host->SetDocumentTitle(title);
        }
    }
    for (const auto& page : m_pages)
        page->ResetData();
    InvalidateAll();
}

void CChart::UpdateSystemMenu()
{
    if (!ChartHost())
        return;
    CChildFrameBase* frame = HostFrame();
    if (!frame || !frame->systemMenu())
        return;
    QMenu* menu = frame->systemMenu();
    // Must come before the lookups below, which find entries by number only.
    NumberSystemMenu(menu);
    const Qt::WindowFlags before = DecorationOf(frame);
    Qt::WindowFlags after = before;
    QAction* minimize = FindCommand(menu, SC_MINIMIZE);
    QAction* maximize = FindCommand(menu, SC_MAXIMIZE);
    if (m_bShowSystemMenu) {
        auto insertAt = [menu, frame](int position, int command, const QString& text, void (QWidget::*slot)()) {
            auto* action = new QAction(text, menu);
            action->setData(command);
            QObject::connect(action, &QAction::triggered, frame, slot);
            const QList<QAction*> actions = menu->actions();
            menu->insertAction(position < actions.size() ? actions[position] : nullptr, action);
        };
        // Minimize goes in before Maximize, so that both land on their usual places 3 and 4. A
        // place past the end appends the entry.
        if (!minimize)
            insertAt(3, SC_MINIMIZE, QStringLiteral("Minimize"), &QWidget::showMinimized);
        after |= Qt::WindowMinimizeButtonHint;
        if (!maximize)
            insertAt(4, SC_MAXIMIZE, QStringLiteral("Maximize"), &QWidget::showMaximized);
        after |= Qt::WindowMaximizeButtonHint;
    } else {
        for (QAction* action : {minimize, maximize}) {
            if (!action)
                continue;
            menu->removeAction(action);
            // Taking an entry off the menu does not destroy it. One the menu owns is deleted here;
            // any other is left to its owner.
            if (action->parent() == menu)
                delete action;
        }
        after &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    }
    if (after == before)
        return;
    // Qt hides a window whose flags are set, so the frame has to be activated again afterwards.
    // Leaving early when nothing changed spares it that.
    frame->setWindowFlags(after);
    ActivateFrame(frame);
}

void CChart::ApplySpaceToHost()
{
    if (!ChartHost())
        return;
    CChildFrameBase* frame = HostFrame();
    if (!frame)
        return;
    frame->SetSpace(m_nSpace);
    if (CVormlinkApp* app = CVormlinkApp::Instance())
        app->UpdateWindowVisibility();
    // This only ever shows the frame, and only when both its own flag and its space allow it.
    if (frame->ShownFlag() && SpaceShown(frame->Space()))
        frame->show();
}

void CChart::CloseInPlaceEditor()
{
    if (QWidget* editor = m_pInPlaceEdit.data()) {
        // Cleared before closing, so that code running during the close finds no open editor.
        m_pInPlaceEdit = nullptr;
        // Closing takes the focus away: that is no end of an edit to report
        // (the pages may be gone already).
        editor->disconnect(this);
        editor->close();
        delete editor;
    }
    // Reset even when no editor was open, so that no stale record of an edit remains.
    m_editRecord.Kind = kHitNone;
}
