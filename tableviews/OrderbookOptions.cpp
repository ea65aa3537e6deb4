/*
 * Shows and edits the display, filter and data options of one table window, and carries them
 * between the window, the session and the stored defaults. ReadTableOptions gathers the live state
 * from the table, its view and frame, and the slot's session into one value record; BuildGrid
 * shows that record, ReadControls folds edits back into it, and ApplyTableOptions compares it with
 * a fresh reading and acts on the differences. The table name decides which sections and rows
 * exist and which values are applied. The dialog keeps raw pointers to the table and view, so both
 * must outlive it. The grid must be built before the dialog's own settings are loaded, because
 * those address its sections. Two view commands, registered at start-up, open the dialog through
 * RunTableProperties.
 */
#include "tableviews/OrderbookOptions.h"

#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "controls/ControlSettings.h"
#include "controls/PropertyGrid.h"
#include "controls/ToolBarEx.h"
#include "controls/WindowPlacement.h"
#include "controls/ComboBoxAuto.h"
#include "core/iface/MicexCodes.h"
#include "platform/Exceptions.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"
#include "tableviews/ColumnFit.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/FilterSelectors.h"
#include "tableviews/MteView.h"
#include "tableviews/ViewCommands.h"
#include "tableviews/ViewSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace {

// Profile section for the dialog's own state, such as divider, placement and scroll position. The
// defaults of tables are stored elsewhere, under DefaultKey.
const char* const kSection = "Dialogs\\OrderbookOptions";

// Captions of the grid.
namespace cap {
// Each caption is also the key under which BuildGrid files the row's id and ReadControls finds it
// again. Two rows with the same caption would overwrite each other in m_items.
const char* const MaxSize = "Maximum Size";
const char* const TwoColumns = "Two Columns";
const char* const Reverse = "Reverse Order";
const char* const Extended = "Extended Data";
const char* const ExtendedMode = "Extended Data Mode";
const char* const Aggregated = "Aggregated Data";
const char* const Anchor = "Anchor Selection";
const char* const NonZero = "Non-Zero Rows Only";
const char* const Boards = "Boards Filter";
const char* const BoardsWidth = "Boards Filter Width";
const char* const Secs = "Securities Filter";
const char* const SecsWidth = "Securities Filter Width";
const char* const Futures = "Filter Futures";
const char* const Options = "Filter Options";
const char* const Standard = "Filter T+4";
const char* const MainSpot = "Filter Main Spot";
const char* const Previous = "Show Previous Data";
const char* const MyTrades = "Show Own Trades Only";
const char* const MarkOwn = "Mark Own Trades";
const char* const Buffering = "Data Buffering";
const char* const Tail = "Visible Tail Size";
const char* const Micro = "Show Microseconds";
const char* const Date = "Show Date";
const char* const Space = "Space ID";
const char* const Gridlines = "Show Gridlines";
const char* const GridType = "Gridlines Type";
const char* const DragGrid = "Draggable Gridlines";
const char* const GridColor = "Gridlines Color";
const char* const TextColor = "Text Color";
const char* const BkgColor = "Background Color";
const char* const Font = "Font";
const char* const SystemFont = "Use System Font";
const char* const SystemMenu = "Show System Menu";
const char* const Colored = "Use Styles and Colors";
const char* const Fast = "Fast Redraw";
const char* const DoubleBuf = "Double Buffering";
const char* const Header = "Show Header";
const char* const ToolBar = "Show Toolbar";
const char* const SelAlways = "Show Selection Always";
} // namespace cap

// Exact, case-sensitive comparison; a name in another case gets none of the sections.
bool OneOf(const QString& table, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (table == QLatin1String(n))
            return true;
    return false;
}

// The view's name wins over the table's own, and the constructor makes the same choice, so the
// rows shown and the values applied follow the same name.
QString TableNameOf(const CTableBase& table, const CMteView* view)
{
    return view ? view->TableName() : table.m_strTableName;
}

bool IsBook(const QString& table)
{
    return table == QLatin1String("ORDERBOOK");
}

// Which sections and rows a table gets.
bool HasSecuritiesFilters(const QString& t)
{
    // These tables get the non-zero switch, which the row-filter tables below do not. The two
    // lists share no name.
    return OneOf(t, {"SECURITIES", "FIRM_HOLDING_TOTAL", "CROSSRATES"});
}
bool HasRowFilters(const QString& t)
{
    // Gives boards, securities and instrument-class filters, but no non-zero switch.
    return OneOf(t, {"ORDERS", "TRADES", "ALL_TRADES", "NEGDEALS", "REPORTS", "USTRADES", "STOPORDERS"});
}
bool HasPrevious(const QString& t)
{
    // Must stay a subset of HasRowFilters: both the grid row and the apply step for previous data
    // sit inside a filters branch.
    return OneOf(t, {"ORDERS", "TRADES", "ALL_TRADES"});
}
bool HasTableData(const QString& t)
{
    // Must contain every name of HasCache and HasTimeFlags, since both are asked only inside this
    // branch. NEWS, for example, gets buffering and tail size but no time flags; RISK_RATES gets
    // the reverse.
    return OneOf(t, {"ORDERS", "TRADES", "ALL_TRADES", "NEWS", "RISK_RATES", "TRANSFERS"});
}
bool HasCache(const QString& t)
{
    // Keep in step with CacheFlag and TailSize, which hold the same three names.
    return OneOf(t, {"TRADES", "ALL_TRADES", "NEWS"});
}
bool HasTimeFlags(const QString& t)
{
    return OneOf(t, {"ORDERS", "TRADES", "ALL_TRADES", "RISK_RATES", "TRANSFERS"});
}

// Returns the address of the flag inside the session, so one lookup serves both reading and
// writing. Null means the table has no such flag; the pointer is good only while the session
// lives.
uint8_t* CacheFlag(CRequestSocket& s, const QString& t)
{
    if (t == QLatin1String("TRADES"))
        return &s.m_bCacheTrades;
    if (t == QLatin1String("ALL_TRADES"))
        return &s.m_bCacheAllTrades;
    if (t == QLatin1String("NEWS"))
        return &s.m_bCacheNews;
    return nullptr;
}

// Same contract as CacheFlag, for the tail size held per table in the session.
int* TailSize(CRequestSocket& s, const QString& t)
{
    if (t == QLatin1String("TRADES"))
        return &s.m_nLastTrades;
    if (t == QLatin1String("ALL_TRADES"))
        return &s.m_nLastAllTrades;
    if (t == QLatin1String("NEWS"))
        return &s.m_nLastNews;
    return nullptr;
}

// Sets a button of the window's filter bar to the switch's state.
void SetBarButton(CMteView* view, int id, bool on)
{
    // A missing view, frame or filter bar is normal here and leaves nothing to do.
    CChildFrame* frame = view ? FrameOf(*view) : nullptr;
    if (!frame || !frame->FilterBar())
        return;
    // Goes through every action rather than stopping at the first match. setChecked emits toggled
    // but not triggered, so a handler tied to triggered does not run the command a second time.
    for (QAction* a : frame->FilterBar()->actions()) {
        if (a->data().toInt() == id) {
            a->setCheckable(true);
            a->setChecked(on);
        }
    }
}

// Without a view only the table itself is refreshed; title and bottom pane follow after the rows.
void RefreshWindow(CTableBase& table, CMteView* view)
{
    table.RefreshView(true, true);
    if (view) {
        view->UpdateTitle();
        view->UpdateBottomPane();
    }
}

// Falls back in steps: the font of the record, then the widget's font, then the application's.
// Callers therefore get a usable font even from an empty or damaged record.
QFont FontOfRecord(const QByteArray& record, const QWidget* fallback)
{
    QFont font;
    if (FontFromLogFont(record, font))
        return font;
    return fallback ? fallback->font() : QApplication::font();
}

} // namespace

// --- Values ------------------------------------------------------------------------------------

TableOptionValues ReadTableOptions(int slot, int tableCode, CTableBase& t, CMteView* view)
{
    (void)tableCode;
    // Fields not assigned below keep the initial values of the record. That matters without a
    // view, when grid, colours and most display options have no source.
    TableOptionValues v;
    CRequestSocket* s = GetSlot(slot);
    const QString table = TableNameOf(t, view);
    CChildFrame* frame = view ? FrameOf(*view) : nullptr;
    if (view) {
        const ViewOptions& o = view->Options();
        v.MaxSize = o.MaxSize;
        v.TechDetail = o.TechDetail;
        v.TurnOver = o.TurnOver;
        // The frame's current workspace takes precedence over the stored option.
        v.SpaceID = frame ? frame->Space() : o.SpaceID;
        v.Grid = o.Grid;
        v.GridlinesStyle = o.GridlinesStyle;
        v.DragGrid = o.DragGrid;
        v.GridColor = o.GridColor;
        v.TextColor = o.TextColor;
        v.BkgColor = o.BkgColor;
        // A record of any other size counts as no font at all, and one is made from the font the
        // list is showing, or the view's if there is no list.
        v.LF = o.LF.size() == kLogFontSize ? o.LF : LogFontFromFont(view->List() ? view->List()->font() : view->font());
        v.UseSystemFont = o.UseSystemFont;
        v.ShowSystemMenu = o.ShowSystemMenu;
        v.DoubleBuffering = o.DoubleBuffering;
        v.Header = o.Header;
        v.ShowSelAlways = o.ShowSelAlways;
        // Taken from what the frame really shows, not from the stored option.
        v.ToolBar = frame && frame->BarShown() ? 1 : 0;
    } else {
        // The two-column flag exists on both view and table; the table's copy counts only when
        // there is no view.
        v.TechDetail = t.TechDetail;
        v.LF = LogFontFromFont(QApplication::font());
    }
    v.Extended = t.Extended;
    v.ExtendedMode = t.ExtendedMode;
    v.Extended2 = t.Extended2;
    v.AnchorSelection = t.AnchorSelection;
    v.MinStepMode = t.MinStepMode;
    v.FilterNonZero = t.FilterNonZero;
    v.FilterBoardID = t.FilterBoardID;
    v.FilterSecCode = t.FilterSecCode;
    if (frame) {
        // Widths are measured from the live selectors. Zero stands for a selector that is absent,
        // and ApplyTableOptions ignores widths that are not positive.
        v.BoardsWidth = frame->BoardFilter() ? frame->BoardFilter()->width() : 0;
        v.SecsWidth = frame->SecurityFilter() ? frame->SecurityFilter()->width() : 0;
    }
    v.FilterFutures = t.FilterFutures;
    v.FilterOptions = t.FilterOptions;
    v.FilterStandard = t.FilterStandard;
    v.FilterMainSpot = t.FilterMainSpot;
    v.FilterPrevious = t.FilterPrevious;
    v.FilterMyTrades = t.FilterMyTrades;
    v.ShowMicroseconds = t.ShowMicroseconds;
    v.ShowDate = t.ShowDate;
    v.ColoredRows = t.ColoredRows;
    v.FastRedraw = t.FastRedraw;
    // These values belong to the slot's session, not to the window, so windows of one slot read
    // the same ones. With no session they keep their initial values.
    if (s) {
        v.MarkOwnTrades = s->m_bMarkOwnTrades;
        if (uint8_t* cache = CacheFlag(*s, table))
            v.DataBuffering = *cache;
        if (int* tail = TailSize(*s, table))
            v.VisibleTail = *tail;
    }
    return v;
}

void ApplyTableOptions(const TableOptionValues& v, int slot, int tableCode, CTableBase& t, CMteView* view)
{
    // Works on differences: each step runs when the wanted value differs from this snapshot, so
    // applying an unchanged record reopens and refreshes nothing. The snapshot is taken before the
    // first change and is not renewed on the way.
    const TableOptionValues now = ReadTableOptions(slot, tableCode, t, view);
    CRequestSocket* s = GetSlot(slot);
    const QString table = TableNameOf(t, view);
    CChildFrame* frame = view ? FrameOf(*view) : nullptr;
    // Does nothing without a view, so the steps below can call it unconditionally.
    auto repaint = [view] {
        if (view && view->List())
            view->List()->viewport()->update();
    };

    if (IsBook(table)) {
        // Zero and negative sizes are ignored. A change, say from 20 to 50, stores the new size,
        // empties the book, refreshes the window and then has the session reactivate the book's
        // request with the new size; the rows come back from there.
        if (v.MaxSize != now.MaxSize && v.MaxSize > 0) {
            if (view)
                view->Options().MaxSize = v.MaxSize;
            t.RemoveAllRows();
            if (view)
                view->SortOrderbook();
            t.RefreshView(true, true);
            repaint();
            if (view)
                view->UpdateTitle();
            if (s)
                s->ReactivateHandle(TableCode::ORDERBOOK, t.m_strParams, v.MaxSize);
        }
        // The command carries no target value, so it must be sent only when the current and wanted
        // states differ; sent once too often it would turn the option the wrong way.
        if (v.TechDetail != now.TechDetail) {
            if (view)
                view->OnCommand(viewcmd::TechDetail);
            else
                t.TechDetail = v.TechDetail;
            SetBarButton(view, viewcmd::TechDetail, v.TechDetail != 0);
        }
        // Unlike the two-column flag, the reversed order has no counterpart in the table, so
        // without a view there is nothing to change.
        if (v.TurnOver != now.TurnOver && view) {
            view->OnCommand(viewcmd::ReverseOrder);
            SetBarButton(view, viewcmd::ReverseOrder, v.TurnOver != 0);
        }
        // A change of mode alone takes this path too. With the extended form on and the mode going
        // from 0 to 2, Extended is first set to 0, and the view's switch turns it back to 1 and
        // reopens the book in mode 2.
        if (v.Extended != now.Extended || v.ExtendedMode != now.ExtendedMode) {
            // Stored before the command runs, so the reopened book already sees the new mode.
            t.ExtendedMode = v.ExtendedMode;
            if (view) {
                // The view's switch reloads the columns, empties the book and
                // reopens it in the new form.
                t.Extended = v.Extended ? 0 : 1;
                view->OnCommand(viewcmd::ExtendedData);
            } else {
                t.Extended = v.Extended;
            }
            SetBarButton(view, viewcmd::ExtendedData, v.Extended != 0);
        }
        if (v.Extended2 != now.Extended2) {
            if (view) {
                // Primed with the opposite of the wanted value, as for the extended form, so that
                // the command's flip lands on it: for a wanted 1 the field goes to 0 and the
                // command makes it 1.
                t.Extended2 = v.Extended2 ? 0 : 1;
                view->OnCommand(viewcmd::AggregatedData);
            } else {
                t.Extended2 = v.Extended2;
            }
            SetBarButton(view, viewcmd::AggregatedData, v.Extended2 != 0);
        }
        // Copied without a comparison or a refresh. MinStepMode has no row in the grid and simply
        // travels through the record.
        t.AnchorSelection = v.AnchorSelection;
        t.MinStepMode = v.MinStepMode;
    }

    if (HasSecuritiesFilters(table) || HasRowFilters(table)) {
        // The security selector is refilled after the flag is stored and before the rows are
        // refreshed.
        if (HasSecuritiesFilters(table) && v.FilterNonZero != now.FilterNonZero) {
            t.FilterNonZero = v.FilterNonZero;
            SetBarButton(view, 34036, v.FilterNonZero != 0);
            if (view)
                FillSecCodeFilter(*view);
            RefreshWindow(t, view);
        }
        // An asterisk and an empty text both mean no filter. Turning one into the other before
        // comparing keeps an asterisk typed over an empty filter from causing a refresh.
        const QString boards = v.FilterBoardID == QLatin1String("*") ? QString() : v.FilterBoardID;
        if (boards != now.FilterBoardID) {
            t.FilterBoardID = boards;
            if (view) {
                // A new board also calls for a new list of securities, hence both selectors are
                // refilled, boards first.
                FillBoardsFilter(*view);
                FillSecCodeFilter(*view);
            }
            RefreshWindow(t, view);
        }
        // The current height is passed back unchanged, so only the width moves.
        if (frame && frame->FilterBar() && v.BoardsWidth != now.BoardsWidth && frame->BoardFilter() && v.BoardsWidth > 0)
            frame->FilterBar()->SetControlWidth(frame->BoardFilter(), v.BoardsWidth, frame->BoardFilter()->height());
        // Same rule for the asterisk as for boards; here the securities selector alone is
        // refilled.
        const QString secs = v.FilterSecCode == QLatin1String("*") ? QString() : v.FilterSecCode;
        if (secs != now.FilterSecCode) {
            t.FilterSecCode = secs;
            if (view)
                FillSecCodeFilter(*view);
            RefreshWindow(t, view);
        }
        if (frame && frame->FilterBar() && v.SecsWidth != now.SecsWidth && frame->SecurityFilter() && v.SecsWidth > 0)
            frame->FilterBar()->SetControlWidth(frame->SecurityFilter(), v.SecsWidth, frame->SecurityFilter()->height());
        // The name check matters because the record carries this value for all tables, including
        // those whose grid has no such row.
        if (HasPrevious(table) && v.FilterPrevious != now.FilterPrevious) {
            t.FilterPrevious = v.FilterPrevious;
            SetBarButton(view, 34079, v.FilterPrevious != 0);
            RefreshWindow(t, view);
        }
    }

    // One refresh serves the instrument classes and the time columns.
    bool refresh = false;
    // Collects changes of the four class filters, so that turning on futures and options together
    // refills the selector once and refreshes the window once.
    bool classes = false;
    if (HasSecuritiesFilters(table) || HasRowFilters(table)) {
        // Pairs each table field with its new value and its button on the filter bar. A further
        // class filter needs a line here, a grid row, and its reading in ReadTableOptions and
        // ReadControls.
        const struct {
            int CTableBase::*field;
            int value;
            int button;
        } flags[] = {{&CTableBase::FilterFutures, v.FilterFutures, 34110},
                     {&CTableBase::FilterOptions, v.FilterOptions, 34111},
                     {&CTableBase::FilterStandard, v.FilterStandard, 34112},
                     {&CTableBase::FilterMainSpot, v.FilterMainSpot, 34115}};
        for (const auto& f : flags) {
            // Compares truth values with the table's field itself, so 1 and 2 count as the same
            // state and cause no refresh.
            if ((t.*f.field != 0) != (f.value != 0)) {
                t.*f.field = f.value;
                SetBarButton(view, f.button, f.value != 0);
                classes = true;
            }
        }
        if (classes && view)
            FillSecCodeFilter(*view);
        // Only noted here; the refresh waits until the time columns have been handled too.
        refresh = classes;
    }
    if (HasTableData(table)) {
        if (table == QLatin1String("ALL_TRADES")) {
            if (v.FilterMyTrades != now.FilterMyTrades) {
                t.FilterMyTrades = v.FilterMyTrades;
                SetBarButton(view, 34059, v.FilterMyTrades != 0);
                RefreshWindow(t, view);
            }
            // The mark is a setting of the session. The flag and the pointer to the session's own
            // trades must change together: the pointer is null while marking is off. The list
            // repainted is the one attached to the session's table, which need not be this
            // window's.
            if (s && v.MarkOwnTrades != now.MarkOwnTrades) {
                s->m_bMarkOwnTrades = uint8_t(v.MarkOwnTrades != 0);
                s->m_ALL_TRADES.m_pTrades = v.MarkOwnTrades ? &s->m_TRADES : nullptr;
                if (IListSink* list = s->m_ALL_TRADES.View())
                    list->InvalidateAll();
            }
        }
        if (s && HasCache(table)) {
            if (uint8_t* cache = CacheFlag(*s, table); cache && v.DataBuffering != now.DataBuffering) {
                *cache = uint8_t(v.DataBuffering != 0);
                // The cache file is cleared on either change. Turning buffering on then writes a
                // new one from the table as it stands; turning it off leaves none.
                t.ClearCacheFile();
                if (v.DataBuffering)
                    t.SaveCacheFile();
            }
            // The new size goes into the session before the refresh, which can then use it.
            if (int* tail = TailSize(*s, table); tail && v.VisibleTail != now.VisibleTail) {
                *tail = v.VisibleTail;
                t.RefreshView(true, true);
            }
        }
        if (HasTimeFlags(table)) {
            // Both flags are handled together so that changing the two at once widens the columns
            // a single time.
            if (v.ShowMicroseconds != now.ShowMicroseconds || v.ShowDate != now.ShowDate) {
                t.ShowMicroseconds = uint8_t(v.ShowMicroseconds != 0);
                t.ShowDate = uint8_t(v.ShowDate != 0);
                refresh = true;
                // Every time of the window grew or shrank at once.
                if (view && view->ColumnFitter())
                    view->ColumnFitter()->WidenTimeColumns(t);
            }
        }
    }
    if (refresh)
        RefreshWindow(t, view);

    // Display.
    if (v.ColoredRows != now.ColoredRows) {
        // Colouring changes how rows are drawn, not which rows there are, so a repaint is enough.
        t.ColoredRows = v.ColoredRows;
        repaint();
    }
    if (v.FastRedraw != now.FastRedraw)
        t.FastRedraw = v.FastRedraw;
    // Everything above copes with a null view; everything below needs one.
    if (!view)
        return;
    ViewOptions& o = view->Options();
    // The frame learns its workspace before the application recomputes which windows are visible;
    // the other way round, that pass would still see the old one.
    if (v.SpaceID != now.SpaceID) {
        o.SpaceID = v.SpaceID;
        if (frame)
            frame->SetSpace(v.SpaceID);
        if (CVormlinkApp* app = CVormlinkApp::Instance())
            app->UpdateWindowVisibility();
    }
    if (v.Grid != now.Grid)
        view->SetGrid(v.Grid != 0);
    if (v.GridlinesStyle != now.GridlinesStyle)
        view->SetGridlinesStyle(v.GridlinesStyle);
    if (v.DragGrid != now.DragGrid)
        view->SetDragGrid(v.DragGrid != 0);
    if (v.GridColor != now.GridColor)
        view->SetGridColor(v.GridColor);
    if (v.TextColor != now.TextColor)
        view->SetTextColor(v.TextColor);
    if (v.BkgColor != now.BkgColor)
        view->SetBkgColor(v.BkgColor);
    bool font = false;
    // A local copy, because the record passed in is const. The caller's record may still say
    // system font after this, which COrderbookOptions::Apply puts right.
    int useSystemFont = v.UseSystemFont;
    if (v.UseSystemFont != now.UseSystemFont) {
        o.UseSystemFont = v.UseSystemFont;
        font = true;
    }
    // Comes after the system font step so that it wins. If a record arrives with a changed font
    // and the system font on, the window ends up with its own font and the option at 0.
    if (v.LF != now.LF) {
        // A font of one's own ends the system font.
        useSystemFont = 0;
        o.UseSystemFont = 0;
        o.LF = v.LF;
        font = true;
    }
    // One call covers both kinds of change, with the option and the record already stored.
    if (font)
        view->ApplyFontOptions(o.LF, useSystemFont != 0);
    if (v.ShowSystemMenu != now.ShowSystemMenu) {
        o.ShowSystemMenu = v.ShowSystemMenu;
        view->UpdateSystemMenu();
    }
    if (v.DoubleBuffering != now.DoubleBuffering)
        o.DoubleBuffering = v.DoubleBuffering;
    if (v.Header != now.Header)
        view->SetHeader(v.Header != 0);
    // The bar belongs to the frame, so a view outside one skips this.
    if (v.ToolBar != now.ToolBar && frame)
        frame->ShowFilterBar(v.ToolBar != 0);
    if (v.ShowSelAlways != now.ShowSelAlways)
        view->SetShowSelAlways(v.ShowSelAlways != 0);
}

// --- Dialog ------------------------------------------------------------------------------------

COrderbookOptions::COrderbookOptions(int slot, CTableBase* table, CMteView* view, QWidget* parent)
    : CResizableDialog(parent), m_nSlot(slot), m_pTable(table), m_pView(view)
{
    // Checked before any control is created. Callers must test for the slot and the table first or
    // be ready for the exception; RunTableProperties tests.
    if (!GetSlot(slot) || !table)
        throw CInvalidArgException();
    // Code and name both come from the view when there is one, so the two describe the same table.
    m_nTableCode = view ? view->TableCode() : table->m_nTableCode;
    m_strTable = TableNameOf(*table, view);
    setObjectName(QStringLiteral("dlg307"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // Makes the read-only fields of the top line; BuildGrid fills them. Object names carry the
    // control id, so controls can be found by it.
    auto edit = [&](int id) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("ctl%1").arg(id));
        e->setReadOnly(true);
        top->addWidget(e);
        return e;
    };
    m_pCaption = edit(IDC_CAPTION);
    m_pBoard = edit(IDC_BOARD);
    m_pSecurity = edit(IDC_SECURITY);
    m_pBoard->setMaximumWidth(60);
    layout->addLayout(top);

    m_pGrid = new CPropertyGrid(this);
    m_pGrid->setObjectName(QStringLiteral("ctl%1").arg(IDC_GRID));
    m_pGrid->SetBoolTexts(QStringLiteral("True"), QStringLiteral("False"));
    m_pGrid->SetBoldModified(true);
    // Context menu events over the rows go to the grid's viewport, not to the dialog; eventFilter
    // picks them up there.
    m_pGrid->viewport()->installEventFilter(this);
    layout->addWidget(m_pGrid, 1);

    auto* bottom = new QHBoxLayout;
    m_pAutoApply = new QCheckBox(QStringLiteral("Auto Apply"), this);
    m_pAutoApply->setObjectName(QStringLiteral("ctl%1").arg(IDC_AUTOAPPLY));
    m_pApplyToAll = new QCheckBox(QStringLiteral("Apply To All"), this);
    m_pApplyToAll->setObjectName(QStringLiteral("ctl%1").arg(IDC_APPLYTOALL));
    // Apply asks for the order book as well as the check mark, so the hidden box has no effect for
    // other tables.
    m_pApplyToAll->setVisible(IsBook(m_strTable));
    for (QCheckBox* box : {m_pAutoApply, m_pApplyToAll}) {
        // Keeps the captions from being cut off when the dialog is made narrow.
        box->setMinimumWidth(box->sizeHint().width());
        bottom->addWidget(box);
    }
    bottom->addStretch(1);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setObjectName(QStringLiteral("ctl1"));
    m_pOk->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("ctl2"));
    m_pApply = new QPushButton(QStringLiteral("Apply"), this);
    m_pApply->setObjectName(QStringLiteral("ctl%1").arg(IDC_APPLY));
    for (QPushButton* b : {m_pOk, m_pCancel, m_pApply})
        bottom->addWidget(b);
    layout->addLayout(bottom);

    // Applies whether or not anything is marked as modified; an unchanged record costs only the
    // comparisons. accept then leads to done, which saves the settings.
    connect(m_pOk, &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pApply, &QPushButton::clicked, this, &COrderbookOptions::Apply);
    // Mirrors the box into the flag that OnPropertyChanged tests, also when the box is changed by
    // code.
    connect(m_pAutoApply, &QCheckBox::toggled, this, [this](bool on) { m_bAutoApply = on; });
    // Ticking the box changes no value in the grid, so the Apply button has to be enabled here.
    // clicked is sent for user action, not for setChecked.
    connect(m_pApplyToAll, &QCheckBox::clicked, this, [this] { SetModified(true); });
    connect(m_pGrid, &CPropertyGrid::PropertyChanged, this, &COrderbookOptions::OnPropertyChanged);
    resize(480, 480);
}

// Covers a dialog destroyed without passing through done; the two flags keep the work from being
// done twice. The grid can still be read here, since child widgets are deleted later, by the base
// destructor.
COrderbookOptions::~COrderbookOptions()
{
    if (m_bRegistered)
        UnregisterSlotWindow(m_nSlot, this);
    if (!m_bSettingsSaved)
        SaveSettings();
}

// The order matters: values are read, the grid is built from them, then LoadSettings expands and
// scrolls the sections just made. Clearing the modified state comes after that, so loading does
// not leave Apply enabled.
bool COrderbookOptions::OnInitDialog()
{
    ApplyModalDialogOpacity(this);
    m_bRegistered = RegisterSlotWindow(m_nSlot, this);
    m_values = ReadTableOptions(m_nSlot, m_nTableCode, *m_pTable, m_pView);
    BuildGrid();
    LoadSettings();
    SetModified(false);
    CRequestSocket* s = GetSlot(m_nSlot);
    setWindowTitle(QStringLiteral("%1: %2").arg(s ? s->GetCaption() : QString(), QStringLiteral("Table Properties")));
    CResizableDialog::OnInitDialog();
    return true;
}

int COrderbookOptions::DoModal()
{
    // Initialisation is called by hand before exec; a dialog shown in another way would have an
    // empty grid unless OnInitDialog is called first.
    OnInitDialog();
    return exec();
}

// Rebuilds the whole grid from m_values, keeping scroll position and collapsed sections. Edits
// still in the grid are lost unless ReadControls has run before.
void COrderbookOptions::BuildGrid()
{
    const int scroll = m_pGrid->GetScrollPosition();
    // Keyed by title, because section ids are handed out afresh on each rebuild.
    QHash<QString, bool> collapsed;
    for (int id : {m_nSpecific, m_nFilters, m_nTableData, m_nCommon})
        if (CPropertyGridSection* section = m_pGrid->FindSection(id))
            collapsed.insert(section->m_strTitle, section->m_bCollapsed);
    m_pGrid->setUpdatesEnabled(false);
    m_pGrid->ResetContents();
    m_items.clear();
    // -1 marks a section the table does not have; LoadSettings and SaveSettings test for it.
    m_nSpecific = m_nFilters = m_nTableData = m_nCommon = -1;

    m_pCaption->setText(m_pTable->GetTableCaption());
    const bool book = IsBook(m_strTable);
    // Board and security name are filled for an order book alone. The name stays empty when the
    // session does not find the security.
    m_pBoard->setText(book ? m_pTable->m_strOrderbookBoard : QString());
    QString shortName;
    if (book) {
        if (CRequestSocket* s = GetSlot(m_nSlot))
            if (const CLSecurity* security =
                    s->FindSecurity(m_pTable->m_strOrderbookBoard, m_pTable->m_strOrderbookSecCode, false))
                shortName = security->SHORTNAME;
    }
    m_pSecurity->setText(shortName);
    m_pGrid->SetGutterColor(RefFromColor(palette().color(QPalette::Button)));

    const TableOptionValues& v = m_values;
    // Every row must be filed through here; one left out would be shown, but its edits would not
    // be read.
    auto item = [this](const char* caption, int id) { m_items.insert(QString::fromLatin1(caption), id); };
    auto boolItem = [&](int section, const char* caption, int value) {
        item(caption, m_pGrid->AddBoolItem(section, QString::fromLatin1(caption), value != 0));
    };
    const QString px = QStringLiteral("%d px");
    if (book) {
        m_nSpecific = m_pGrid->AddSection(QStringLiteral("Specific"));
        item(cap::MaxSize, m_pGrid->AddIntItem(m_nSpecific, QString::fromLatin1(cap::MaxSize), v.MaxSize));
        boolItem(m_nSpecific, cap::TwoColumns, v.TechDetail);
        boolItem(m_nSpecific, cap::Reverse, v.TurnOver);
        boolItem(m_nSpecific, cap::Extended, v.Extended);
        // The position in the list is the value itself, so the order of the texts must not change.
        // The clamp turns a stored 5 into 2, shown as Compact, and the next ReadControls takes
        // over that 2.
        item(cap::ExtendedMode,
             m_pGrid->AddComboItem(m_nSpecific, QString::fromLatin1(cap::ExtendedMode),
                                   {QStringLiteral("All Own Prices"), QStringLiteral("Within Orderbook Only"),
                                    QStringLiteral("Compact")},
                                   std::clamp(v.ExtendedMode, 0, 2)));
        boolItem(m_nSpecific, cap::Aggregated, v.Extended2);
        boolItem(m_nSpecific, cap::Anchor, v.AnchorSelection);
    }
    const bool securities = HasSecuritiesFilters(m_strTable);
    if (securities || HasRowFilters(m_strTable)) {
        m_nFilters = m_pGrid->AddSection(QStringLiteral("Filters"));
        if (securities)
            boolItem(m_nFilters, cap::NonZero, v.FilterNonZero);
        item(cap::Boards, m_pGrid->AddStringItem(m_nFilters, QString::fromLatin1(cap::Boards), v.FilterBoardID));
        item(cap::BoardsWidth,
             m_pGrid->AddIntItem(m_nFilters, QString::fromLatin1(cap::BoardsWidth), v.BoardsWidth, px));
        item(cap::Secs, m_pGrid->AddStringItem(m_nFilters, QString::fromLatin1(cap::Secs), v.FilterSecCode));
        item(cap::SecsWidth, m_pGrid->AddIntItem(m_nFilters, QString::fromLatin1(cap::SecsWidth), v.SecsWidth, px));
        if (!securities && HasPrevious(m_strTable))
            boolItem(m_nFilters, cap::Previous, v.FilterPrevious);
        boolItem(m_nFilters, cap::Futures, v.FilterFutures);
        boolItem(m_nFilters, cap::Options, v.FilterOptions);
        boolItem(m_nFilters, cap::Standard, v.FilterStandard);
        boolItem(m_nFilters, cap::MainSpot, v.FilterMainSpot);
    }
    if (HasTableData(m_strTable)) {
        m_nTableData = m_pGrid->AddSection(QStringLiteral("Table Data"));
        if (m_strTable == QLatin1String("ALL_TRADES")) {
            boolItem(m_nTableData, cap::MyTrades, v.FilterMyTrades);
            boolItem(m_nTableData, cap::MarkOwn, v.MarkOwnTrades);
        }
        if (HasCache(m_strTable)) {
            boolItem(m_nTableData, cap::Buffering, v.DataBuffering);
            item(cap::Tail, m_pGrid->AddIntItem(m_nTableData, QString::fromLatin1(cap::Tail), v.VisibleTail));
        }
        if (HasTimeFlags(m_strTable)) {
            boolItem(m_nTableData, cap::Micro, v.ShowMicroseconds);
            boolItem(m_nTableData, cap::Date, v.ShowDate);
        }
    }
    m_nCommon = m_pGrid->AddSection(QStringLiteral("Common"));
    const QStringList spaces = SpaceIdChoices();
    item(cap::Space, m_pGrid->AddComboItem(m_nCommon, QString::fromLatin1(cap::Space), spaces,
                                           std::clamp(v.SpaceID, 0, int(spaces.size()) - 1)));
    boolItem(m_nCommon, cap::Gridlines, v.Grid);
    // Styles count from 1 and list positions from 0: style 3 is shown at position 2, Vertical +
    // Horizontal. ReadControls adds the 1 back.
    item(cap::GridType, m_pGrid->AddComboItem(m_nCommon, QString::fromLatin1(cap::GridType),
                                              {QStringLiteral("Vertical"), QStringLiteral("Horizontal"),
                                               QStringLiteral("Vertical + Horizontal"), QStringLiteral("Standard")},
                                              std::clamp(v.GridlinesStyle - 1, 0, 3)));
    boolItem(m_nCommon, cap::DragGrid, v.DragGrid);
    item(cap::GridColor, m_pGrid->AddColorItem(m_nCommon, QString::fromLatin1(cap::GridColor), v.GridColor));
    item(cap::TextColor, m_pGrid->AddColorItem(m_nCommon, QString::fromLatin1(cap::TextColor), v.TextColor));
    item(cap::BkgColor, m_pGrid->AddColorItem(m_nCommon, QString::fromLatin1(cap::BkgColor), v.BkgColor));
    item(cap::Font, m_pGrid->AddFontItem(m_nCommon, QString::fromLatin1(cap::Font), FontOfRecord(v.LF, this)));
    boolItem(m_nCommon, cap::SystemFont, v.UseSystemFont);
    boolItem(m_nCommon, cap::SystemMenu, v.ShowSystemMenu);
    boolItem(m_nCommon, cap::Colored, v.ColoredRows);
    boolItem(m_nCommon, cap::Fast, v.FastRedraw);
    boolItem(m_nCommon, cap::DoubleBuf, v.DoubleBuffering);
    boolItem(m_nCommon, cap::Header, v.Header);
    boolItem(m_nCommon, cap::ToolBar, v.ToolBar);
    boolItem(m_nCommon, cap::SelAlways, v.ShowSelAlways);

    // Only sections that existed before the rebuild are restored; on the first build the grid's
    // own state stands.
    for (int id : {m_nSpecific, m_nFilters, m_nTableData, m_nCommon})
        if (CPropertyGridSection* section = m_pGrid->FindSection(id))
            if (collapsed.contains(section->m_strTitle))
                m_pGrid->ExpandSection(id, !collapsed.value(section->m_strTitle));
    m_pGrid->setUpdatesEnabled(true);
    // Set last, because a scroll bar limits its value to the range the rows and collapsed sections
    // give it.
    if (QScrollBar* bar = m_pGrid->GetScrollBar())
        bar->setValue(scroll);
    m_pGrid->viewport()->update();
}

// Folds the grid into m_values. It asks for every caption whatever the table: a row that is not
// there gives id -1, and a target changes only when the getter succeeds, so values without a row,
// MinStepMode among them, keep what they had.
void COrderbookOptions::ReadControls()
{
    TableOptionValues& v = m_values;
    auto boolOf = [this](const char* caption, int& target) {
        bool on = false;
        if (m_pGrid->GetItemBool(m_items.value(QString::fromLatin1(caption), -1), on))
            target = on ? 1 : 0;
    };
    auto intOf = [this](const char* caption, int& target) {
        int value = 0;
        if (m_pGrid->GetItemInt(m_items.value(QString::fromLatin1(caption), -1), value))
            target = value;
    };
    auto textOf = [this](const char* caption, QString& target) {
        QString text;
        if (m_pGrid->GetItemText(m_items.value(QString::fromLatin1(caption), -1), text))
            target = text;
    };
    auto colourOf = [this](const char* caption, ColorRef& target) {
        ColorRef c = 0;
        if (m_pGrid->GetItemColor(m_items.value(QString::fromLatin1(caption), -1), c))
            target = c;
    };
    intOf(cap::MaxSize, v.MaxSize);
    boolOf(cap::TwoColumns, v.TechDetail);
    boolOf(cap::Reverse, v.TurnOver);
    boolOf(cap::Extended, v.Extended);
    intOf(cap::ExtendedMode, v.ExtendedMode);
    boolOf(cap::Aggregated, v.Extended2);
    boolOf(cap::Anchor, v.AnchorSelection);
    boolOf(cap::NonZero, v.FilterNonZero);
    textOf(cap::Boards, v.FilterBoardID);
    intOf(cap::BoardsWidth, v.BoardsWidth);
    textOf(cap::Secs, v.FilterSecCode);
    intOf(cap::SecsWidth, v.SecsWidth);
    boolOf(cap::Previous, v.FilterPrevious);
    boolOf(cap::Futures, v.FilterFutures);
    boolOf(cap::Options, v.FilterOptions);
    boolOf(cap::Standard, v.FilterStandard);
    boolOf(cap::MainSpot, v.FilterMainSpot);
    boolOf(cap::MyTrades, v.FilterMyTrades);
    boolOf(cap::MarkOwn, v.MarkOwnTrades);
    boolOf(cap::Buffering, v.DataBuffering);
    intOf(cap::Tail, v.VisibleTail);
    boolOf(cap::Micro, v.ShowMicroseconds);
    boolOf(cap::Date, v.ShowDate);
    intOf(cap::Space, v.SpaceID);
    boolOf(cap::Gridlines, v.Grid);
    // Starts from the present style, so if the row cannot be read, taking 1 off and adding it back
    // leaves the value as it was.
    int style = v.GridlinesStyle - 1;
    intOf(cap::GridType, style);
    v.GridlinesStyle = style + 1;
    boolOf(cap::DragGrid, v.DragGrid);
    colourOf(cap::GridColor, v.GridColor);
    colourOf(cap::TextColor, v.TextColor);
    colourOf(cap::BkgColor, v.BkgColor);
    QFont font;
    if (m_pGrid->GetItemFont(m_items.value(QString::fromLatin1(cap::Font), -1), font)) {
        // The record changes only when the font does: a record read back
        // from its own font may differ in fields the font does not carry.
        QFont current;
        if (!FontFromLogFont(v.LF, current) || !(current == font))
            v.LF = LogFontFromFont(font);
    }
    boolOf(cap::SystemFont, v.UseSystemFont);
    boolOf(cap::SystemMenu, v.ShowSystemMenu);
    boolOf(cap::Colored, v.ColoredRows);
    boolOf(cap::Fast, v.FastRedraw);
    boolOf(cap::DoubleBuf, v.DoubleBuffering);
    boolOf(cap::Header, v.Header);
    boolOf(cap::ToolBar, v.ToolBar);
    boolOf(cap::SelAlways, v.ShowSelAlways);
    m_bAutoApply = m_pAutoApply->isChecked();
}

// The flag follows the Apply button; OK works regardless of it.
void COrderbookOptions::SetModified(bool on)
{
    m_bModified = on;
    m_pApply->setEnabled(on);
}

// The grid is read whole, so which row changed does not matter. With auto apply each single edit
// goes to the window at once.
void COrderbookOptions::OnPropertyChanged(int itemId, qint64 value)
{
    (void)itemId;
    (void)value;
    ReadControls();
    if (m_bAutoApply)
        Apply();
    else
        SetModified(true);
}

void COrderbookOptions::Apply()
{
    ReadControls();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Must be read before the values are applied: afterwards the window's font would equal the
    // record's, and the test at the end could not see that it had changed.
    const TableOptionValues before = ReadTableOptions(m_nSlot, m_nTableCode, *m_pTable, m_pView);
    ApplyTableOptions(m_values, m_nSlot, m_nTableCode, *m_pTable, m_pView);
    if (IsBook(m_strTable) && m_pApplyToAll->isChecked()) {
        // Each other book of the slot is compared with its own state, so the whole record takes
        // hold there, workspace and font included, even values not touched in this dialog. The own
        // view was served above, and windows without a table are passed over.
        for (CChildFrameBase* base : FindTableFrames(m_nSlot, QStringLiteral("ORDERBOOK"))) {
            auto* frame = qobject_cast<CChildFrame*>(base);
            CMteView* other = frame ? frame->View() : nullptr;
            if (!other || other == m_pView || !other->Replica())
                continue;
            ApplyTableOptions(m_values, m_nSlot, other->TableCode(), *other->Replica(), other);
        }
    }
    // Makes the values now shown the baseline against which later edits are marked as modified.
    m_pGrid->AcceptChanges();
    m_pGrid->viewport()->update();
    SetModified(false);
    QApplication::restoreOverrideCursor();
    // A font of one's own turned the system font off: the grid shows it.
    if (m_values.LF != before.LF && m_values.UseSystemFont) {
        m_values.UseSystemFont = 0;
        // Apply may be running inside the grid's PropertyChanged, and BuildGrid throws the rows
        // away, so the rebuild waits for that call to return. With the dialog as context the timer
        // is dropped if the dialog is destroyed first.
        QTimer::singleShot(50, this, [this] {
            // Picks up edits made during the delay. The old row for the system font still says
            // True, so the value has to be cleared again before the rebuild.
            ReadControls();
            m_values.UseSystemFont = 0;
            BuildGrid();
            m_pGrid->AcceptChanges();
        });
    }
}

// Loading and saving must use the same key. A window names its own; without one the session builds
// it from the table name, with a suffix for order books. Empty when the slot has no session.
QString COrderbookOptions::DefaultKey() const
{
    if (m_pView)
        return m_pView->Keys().defaults;
    CRequestSocket* s = GetSlot(m_nSlot);
    if (!s)
        return QString();
    return s->GetStartDocumentKey(m_strTable, QString(),
                                  IsBook(m_strTable) ? QStringLiteral("_Default") : QString());
}

void COrderbookOptions::OnLoadDefault()
{
    CProfile* p = AppProfile();
    if (!p)
        return;
    ReadControls();
    const QString key = DefaultKey();
    const ViewDefaults d = ReadViewDefaults(*p, key, m_strTable);
    TableOptionValues& v = m_values;
    // Book values are taken over for order books alone; other tables keep what they had.
    if (IsBook(m_strTable)) {
        v.MaxSize = d.MaxSize;
        v.TechDetail = d.TechDetail;
        v.TurnOver = d.TurnOver;
        v.Extended = d.Extended;
        v.ExtendedMode = d.ExtendedMode;
        v.Extended2 = d.Extended2;
        v.AnchorSelection = d.AnchorSelection;
        v.MinStepMode = d.MinStepMode;
    }
    // These come straight from the profile, each with its own fallback: a key without entries
    // gives workspace 0, colours and fast redraw on, and double buffering and toolbar off.
    v.SpaceID = p->GetProfileInt(key, QStringLiteral("SpaceID"), 0);
    v.Grid = d.Grid;
    v.GridlinesStyle = d.GridlinesStyle;
    v.DragGrid = d.DragGrid;
    v.ColoredRows = p->GetProfileInt(key, QStringLiteral("ColoredRows"), 1);
    v.FastRedraw = p->GetProfileInt(key, QStringLiteral("FastRedraw"), 1);
    v.DoubleBuffering = p->GetProfileInt(key, QStringLiteral("DoubleBuffering"), 0);
    v.GridColor = d.GridColor;
    v.TextColor = d.TextColor;
    v.BkgColor = d.BkgColor;
    v.Header = d.Header;
    v.ToolBar = p->GetProfileInt(key, QStringLiteral("ToolBar"), 0);
    v.ShowSelAlways = d.ShowSelAlways;
    QByteArray record;
    // A record of the wrong size is treated like a missing one and replaced by the font now in
    // use.
    if (p->GetProfileBinary(key, QStringLiteral("LF"), record) && record.size() == kLogFontSize)
        v.LF = record;
    else
        v.LF = LogFontFromFont(m_pView && m_pView->List() ? m_pView->List()->font() : font());
    v.UseSystemFont = d.UseSystemFont;
    v.ShowSystemMenu = d.ShowSystemMenu;
    // The font goes to the window right here; the other loaded values are just put into the grid.
    if (m_pView)
        m_pView->ApplyFontOptions(v.LF, v.UseSystemFont != 0);
    // The grid shows the loaded values as changes not yet applied.
    const TableOptionValues loaded = v;
    BuildGrid();
    // The rows are first built from the window's live values and then overwritten one by one,
    // which is what makes the loaded values show as changes. v refers to m_values, so the loaded
    // record needed the copy above and is put back before the setters read it.
    m_values = ReadTableOptions(m_nSlot, m_nTableCode, *m_pTable, m_pView);
    BuildGrid();
    m_values = loaded;
    auto setBool = [this](const char* caption, int value) {
        m_pGrid->SetItemBool(m_items.value(QString::fromLatin1(caption), -1), value != 0);
    };
    auto setInt = [this](const char* caption, int value) {
        m_pGrid->SetItemInt(m_items.value(QString::fromLatin1(caption), -1), value);
    };
    setInt(cap::MaxSize, v.MaxSize);
    setBool(cap::TwoColumns, v.TechDetail);
    setBool(cap::Reverse, v.TurnOver);
    setBool(cap::Extended, v.Extended);
    setInt(cap::ExtendedMode, v.ExtendedMode);
    setBool(cap::Aggregated, v.Extended2);
    setBool(cap::Anchor, v.AnchorSelection);
    setInt(cap::Space, v.SpaceID);
    setBool(cap::Gridlines, v.Grid);
    setInt(cap::GridType, std::clamp(v.GridlinesStyle - 1, 0, 3));
    setBool(cap::DragGrid, v.DragGrid);
    m_pGrid->SetItemColor(m_items.value(QString::fromLatin1(cap::GridColor), -1), v.GridColor);
    m_pGrid->SetItemColor(m_items.value(QString::fromLatin1(cap::TextColor), -1), v.TextColor);
    m_pGrid->SetItemColor(m_items.value(QString::fromLatin1(cap::BkgColor), -1), v.BkgColor);
    m_pGrid->SetItemFont(m_items.value(QString::fromLatin1(cap::Font), -1), FontOfRecord(v.LF, this));
    setBool(cap::SystemFont, v.UseSystemFont);
    setBool(cap::SystemMenu, v.ShowSystemMenu);
    setBool(cap::Colored, v.ColoredRows);
    setBool(cap::Fast, v.FastRedraw);
    setBool(cap::DoubleBuf, v.DoubleBuffering);
    setBool(cap::Header, v.Header);
    setBool(cap::ToolBar, v.ToolBar);
    setBool(cap::SelAlways, v.ShowSelAlways);
    SetModified(true);
}

// Saves what the grid shows, including edits not yet applied. Filters, selector widths and the
// session's values are not part of the defaults.
void COrderbookOptions::OnSaveDefault()
{
    CProfile* p = AppProfile();
    if (!p)
        return;
    ReadControls();
    const QString key = DefaultKey();
    const TableOptionValues& v = m_values;
    // Names written here must match those read back by OnLoadDefault and ReadViewDefaults.
    auto write = [&](const char* name, int value) { p->WriteProfileInt(key, QString::fromLatin1(name), value); };
    if (IsBook(m_strTable)) {
        write("MaxSize", v.MaxSize);
        write("TechDetail", v.TechDetail);
        write("TurnOver", v.TurnOver);
        write("Extended", v.Extended);
        write("ExtendedMode", v.ExtendedMode);
        write("Extended2", v.Extended2);
        write("AnchorSelection", v.AnchorSelection);
        write("MinStepMode", v.MinStepMode);
    }
    // The workspace and the grid switch belong to each window, not to the defaults.
    write("GridlinesStyle", v.GridlinesStyle);
    write("DragGrid", v.DragGrid);
    write("ColoredRows", v.ColoredRows);
    write("FastRedraw", v.FastRedraw);
    write("DoubleBuffering", v.DoubleBuffering);
    write("GridColor", int(v.GridColor));
    write("TextColor", int(v.TextColor));
    write("BkgColor", int(v.BkgColor));
    write("Header", v.Header);
    write("ToolBar", v.ToolBar);
    write("ShowSelAlways", v.ShowSelAlways);
    // The same size test as on loading; with an odd record the font stored earlier stays.
    if (v.LF.size() == kLogFontSize)
        p->WriteProfileBinary(key, QStringLiteral("LF"), v.LF);
    write("UseSystemFont", v.UseSystemFont);
    write("ShowSystemMenu", v.ShowSystemMenu);
}

void COrderbookOptions::OnMenuCommand(int id)
{
    switch (id) {
    case ID_LOAD_DEFAULT:
        OnLoadDefault();
        break;
    case ID_SAVE_DEFAULT:
        OnSaveDefault();
        break;
    case ID_EXPAND_ALL:
        m_pGrid->ExpandAll(true);
        break;
    case ID_COLLAPSE_ALL:
        m_pGrid->ExpandAll(false);
        break;
    case ID_CATEGORIZED:
        m_pGrid->SetDisplayMode(Categorized);
        break;
    case ID_ALPHABETICAL:
        m_pGrid->SetDisplayMode(Alphabetical);
        break;
    case ID_UNSORTED:
        m_pGrid->SetDisplayMode(Unsorted);
        break;
    case ID_AUTOAPPLY:
        // Changing the box is enough: its toggled signal updates m_bAutoApply.
        m_pAutoApply->setChecked(!m_pAutoApply->isChecked());
        break;
    default:
        break;
    }
}

// Reads the controls first so that the check mark for auto apply is current.
void COrderbookOptions::ShowContextMenu(const QPoint& globalPoint)
{
    ReadControls();
    QMenu menu(this);
    const int mode = m_pGrid->GetDisplayMode();
    const struct {
        int id;
        const char* text;
        bool checked;
        bool checkable;
    } items[] = {
        {ID_LOAD_DEFAULT, "Load From Default", false, false},
        {ID_SAVE_DEFAULT, "Save As Default", false, false},
        {0, nullptr, false, false},
        {ID_EXPAND_ALL, "Expand All", false, false},
        {ID_COLLAPSE_ALL, "Collapse All", false, false},
        {0, nullptr, false, false},
        {ID_CATEGORIZED, "Categorized", mode == Categorized, true},
        {ID_ALPHABETICAL, "Alphabetical", mode == Alphabetical, true},
        {ID_UNSORTED, "Unsorted", mode == Unsorted, true},
        {0, nullptr, false, false},
        {ID_AUTOAPPLY, "Auto Apply", m_bAutoApply, true},
    };
    for (const auto& i : items) {
        // Id 0 marks a separator, so no command of this menu may use it.
        if (i.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(QString::fromLatin1(i.text));
        a->setData(i.id);
        a->setCheckable(i.checkable);
        a->setChecked(i.checked);
    }
    // exec returns null when the menu is dismissed. The chosen action belongs to the local menu,
    // so its id is taken before the function ends.
    if (QAction* chosen = menu.exec(globalPoint))
        OnMenuCommand(chosen->data().toInt());
}

void COrderbookOptions::contextMenuEvent(QContextMenuEvent* event)
{
    ShowContextMenu(event->globalPos());
}

bool COrderbookOptions::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the event here; passed on, it could reach the dialog's contextMenuEvent
    // and open the menu a second time.
    if (watched == m_pGrid->viewport() && event->type() == QEvent::ContextMenu) {
        ShowContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return CResizableDialog::eventFilter(watched, event);
}

// Lists titles in a fixed order, leaving out sections the table does not have.
QStringList COrderbookOptions::SectionTitles() const
{
    QStringList titles;
    for (int id : {m_nSpecific, m_nFilters, m_nTableData, m_nCommon})
        if (const CPropertyGridSection* s = m_pGrid->FindSection(id))
            titles << s->m_strTitle;
    return titles;
}

// Gives -1 when this table has no row of that caption.
int COrderbookOptions::ItemOf(const QString& caption) const
{
    return m_items.value(caption, -1);
}

void COrderbookOptions::LoadSettings()
{
    CProfile* p = AppProfile();
    if (!p)
        return;
    const QString section = QString::fromLatin1(kSection);
    // Without a stored divider the grid halves itself when first shown.
    if (const int gutter = p->GetProfileInt(section, QStringLiteral("GutterWidth"), -1); gutter > 0)
        m_pGrid->SetGutterWidth(gutter);
    m_pGrid->SetDisplayMode(p->GetProfileInt(section, QStringLiteral("DisplayMode"), m_pGrid->GetDisplayMode()));
    // The first section shares one stored state: Specific for an order book, Filters for tables
    // with filters. NEWS, for example, has neither and skips the step.
    const int first = m_nSpecific >= 0 ? m_nSpecific : m_nFilters;
    if (first >= 0)
        m_pGrid->ExpandSection(first, p->GetProfileInt(section, QStringLiteral("ExpandSpecific"), 1) != 0);
    // Starts collapsed when nothing is stored, while the first section starts expanded.
    m_pGrid->ExpandSection(m_nCommon, p->GetProfileInt(section, QStringLiteral("ExpandCommon"), 0) != 0);
    m_pAutoApply->setChecked(p->GetProfileInt(section, QStringLiteral("AutoApply"), 0) != 0);
    // setChecked sends toggled only on a real change, so the flag is set explicitly as well.
    m_bAutoApply = m_pAutoApply->isChecked();
    QString caption = m_pTable->GetTableCaption();
    if (caption.isEmpty())
        caption = m_strTable;
    // Kept per table caption, or table name if the caption is empty. Restored after the sections
    // are expanded or collapsed, because that decides how far the grid can scroll.
    const int scroll = p->GetProfileInt(section, QStringLiteral("ScrollPos_") + caption, 0);
    if (QScrollBar* bar = m_pGrid->GetScrollBar())
        bar->setValue(scroll);
    RestoreWindowPlacement(section, this);
}

void COrderbookOptions::SaveSettings()
{
    // Set before the profile is looked up, so saving is tried once, even when there is no profile.
    m_bSettingsSaved = true;
    CProfile* p = AppProfile();
    if (!p)
        return;
    const QString section = QString::fromLatin1(kSection);
    if (m_pGrid->GetGutterWidth() > 0)
        p->WriteProfileInt(section, QStringLiteral("GutterWidth"), m_pGrid->GetGutterWidth());
    p->WriteProfileInt(section, QStringLiteral("DisplayMode"), m_pGrid->GetDisplayMode());
    const int first = m_nSpecific >= 0 ? m_nSpecific : m_nFilters;
    if (first >= 0)
        p->WriteProfileInt(section, QStringLiteral("ExpandSpecific"), m_pGrid->IsSectionCollapsed(first) ? 0 : 1);
    p->WriteProfileInt(section, QStringLiteral("ExpandCommon"), m_pGrid->IsSectionCollapsed(m_nCommon) ? 0 : 1);
    p->WriteProfileInt(section, QStringLiteral("AutoApply"), m_bAutoApply ? 1 : 0);
    // Must form the same name as LoadSettings, or the scroll position would not be found again.
    QString caption = m_pTable->GetTableCaption();
    if (caption.isEmpty())
        caption = m_strTable;
    p->WriteProfileInt(section, QStringLiteral("ScrollPos_") + caption, m_pGrid->GetScrollPosition());
    SaveWindowPlacement(section, this);
}

// accept and reject both end here, so settings are saved after Cancel too: they describe the
// dialog, not the table. Clearing m_bRegistered keeps the destructor from unregistering again.
void COrderbookOptions::done(int result)
{
    if (m_bRegistered) {
        UnregisterSlotWindow(m_nSlot, this);
        m_bRegistered = false;
    }
    if (!m_bSettingsSaved)
        SaveSettings();
    CResizableDialog::done(result);
}

void RunTableProperties(CMteView& view)
{
    // The same conditions the dialog's constructor insists on; here a failure just ends the
    // command quietly.
    CTableBase* table = view.Replica();
    if (!table || !GetSlot(view.SlotIndex()))
        return;
    // The older style edits the window's table on the options sheet's Tables page.
    CVormlinkApp* app = CVormlinkApp::Instance();
    // Without an application object the newer dialog is used.
    if (app && !app->m_settings.newOptionsStyle) {
        constexpr int kTablesPage = 2;
        app->RunOptionsSheet(&view, view.SlotIndex(), kTablesPage, view.TableName());
        return;
    }
    COrderbookOptions dialog(view.SlotIndex(), table, &view, nullptr);
    // The application names its open options window (for the slot's notices).
    if (app)
        app->m_pOptionsWindow = &dialog;
    {
        dialog.DoModal();
    }
    // Cleared only if it still points to this dialog, so a window that took its place meanwhile is
    // not forgotten. It must not outlive the dialog, which lives on the stack.
    if (app && app->m_pOptionsWindow == &dialog)
        app->m_pOptionsWindow = nullptr;
}

namespace {

// The variable exists for its initialiser, which registers the commands during static
// initialisation, before any window is there to use them.
const bool registered = [] {
    auto state = [](CMteView& view, bool& enabled, bool& checked) {
        // Mirrors the first test in RunTableProperties: a view without a table gets a disabled
        // command. The command is no switch, so it is not shown as checked.
        enabled = view.Replica() != nullptr;
        checked = false;
    };
    RegisterViewCommand(viewcmd::TableProperties, RunTableProperties, state);
    RegisterViewCommand(viewcmd::Options, RunTableProperties, state);
    return true;
}();

} // namespace
