// A table window's columns dragged out of its header and fields dragged into
// it from the column chooser, the reactions of windows to changed personal
// lists, picked trade accounts, the row pictures that follow the list font,
// and the bottom pane's font; all against the local gateway.
#include "support/TableFixture.h"

#include "controls/FlatHeaderCtrl.h"
#include "controls/ListCtrlEx.h"
#include "session/RequestSocket.h"
#include "tablemodel/Columns.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tests/support/Screenshot.h"
#include "tableviews/BottomReView.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/FieldChooserDlg.h"
#include "tableviews/HeaderDragOut.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTextDocument>

namespace {

// Drives table windows with synthetic mouse events, key clicks and commands, then checks the
// header model, the table's replica, the slot and the profile behind them. Send hands each event
// straight to a widget, so the real pointer takes no part, and HeaderOf shows whether a field
// still has a column. The ColumnDrags tests build on both, with ShowChooser binding the column
// chooser to SECURITIES before a field can be dragged. The ViewReactions tests work on the bare
// table fixture, holding back table openings or pumping events where a change arrives later. Each
// test begins with StartReady and stops there if it fails.
void Send(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons, const QPoint& global)
{
    // Qt names no causing button for a move and lists the held ones separately. A press therefore
    // passes the left button in both places, and a release passes it as the cause with nothing
    // left held.
    QMouseEvent event(type, QPointF(local), QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    // sendEvent returns after the handler has run, so the event can live on the stack and callers
    // may check the drag's state on the next line.
    QCoreApplication::sendEvent(target, &event);
}

// For callers that start from a point inside the widget. Those aiming at a place elsewhere on the
// screen use the overload above and pass that global point unchanged.
void Send(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons)
{
    Send(target, type, local, buttons, target->mapToGlobal(local));
}

// Scans the header's columns for the field's key, where a field is its index in the replica's
// m_fields. The result is a column index, not the place on screen, which HeaderColumnOrder gives;
// a hidden field yields -1.
int HeaderOf(const CMteView* view, int field)
{
    for (int h = 0; h < view->Model()->HeaderColumnCount(); ++h)
        if (view->Model()->HeaderColumnKey(h) == field)
            return h;
    return -1;
}

class ColumnDrags : public CTableFixture {
protected:
    // Returns null when the window is not there, so a test can assert on the view before using it.
    CMteView* Securities()
    {
        CChildFrame* frame = TableFrame(QStringLiteral("SECURITIES"));
        return frame ? frame->View() : nullptr;
    }
    // Drags header column `section` by the mouse from its middle by `offset`.
    void DragSection(CMteView* view, int section, const QPoint& offset)
    {
        QHeaderView* header = view->List()->horizontalHeader();
        // The middle of the section stays clear of the edges, where a press would resize the
        // column instead of dragging it. A section at 100 that is 60 wide is pressed at x = 130.
        const QPoint start(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        QWidget* viewport = header->viewport();
        Send(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
        // The halfway move takes the pointer far enough for a drag to begin before the end point
        // is reached: an offset of (0, 150) gives moves 75 and then 150 pixels below the press.
        Send(viewport, QEvent::MouseMove, start + offset / 2, Qt::LeftButton);
        Send(viewport, QEvent::MouseMove, start + offset, Qt::LeftButton);
        Send(viewport, QEvent::MouseButtonRelease, start + offset, Qt::NoButton);
        // Lets work queued by the drop run before the caller counts columns.
        PumpEvents();
    }
    // The column chooser shown beside a large main window, bound to the
    // SECURITIES window.
    CFieldChooserDlg* ShowChooser()
    {
        // Fixed geometry keeps the drop places apart: the chooser covers x 720 to 980 and y 380 to
        // 680, the lower right of a 1000 by 700 main window, which leaves the table's header and
        // the left part of the window area uncovered.
        Frame().move(0, 0);
        Frame().resize(1000, 700);
        auto* chooser = dynamic_cast<CFieldChooserDlg*>(Frame().ToolWindowOf(ToolWindow::FieldChooser));
        if (!chooser)
            return nullptr;
        App().Commands().Execute(32908);
        // Binds the chooser to this window. The frame is used without a check, so a test must have
        // got a view from Securities() first.
        TableFrame(QStringLiteral("SECURITIES"))->RefreshFieldChooser();
        chooser->move(720, 380);
        chooser->resize(260, 300);
        PumpEvents();
        return chooser;
    }
    // The chooser's first row of a hidden field of the table's own (not the
    // mark column's), -1 when none.
    static int HiddenFieldRow(CFieldChooserDlg* chooser, const CMteView* view)
    {
        // Each row is translated to its field index, which serves both the replica's field lookup
        // and HeaderOf. Rows without a field are skipped before the id is read.
        const CListCtrlEx* list = chooser->FieldList();
        for (int r = 0; r < list->GetItemCount(); ++r)
            if (const BASEFIELD* f = view->Replica()->m_fields.At(chooser->FieldOfRow(r));
                f && f->id < 4000 && HeaderOf(view, chooser->FieldOfRow(r)) < 0)
                return r;
        return -1;
    }
};

TEST_F(ColumnDrags, AColumnDroppedOutsideTheHeaderIsHiddenButNeverTheLast)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = Securities();
    ASSERT_NE(view, nullptr);
    CHeaderDragOut* drag = view->HeaderDrag();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->GetProperty(CHeaderDragOut::PropertyNoDropCursor), 203u);
    EXPECT_EQ(drag->GetProperty(CHeaderDragOut::PropertyDropTarget), 0u);

    // Along the header the column only moves.
    const int columns = view->Model()->HeaderColumnCount();
    // The test drags column 2 across column 3, so at least four columns have to exist.
    ASSERT_GT(columns, 3);
    // The field is remembered rather than the column, since moving and hiding columns can change
    // the index; HeaderOf finds it again after each drag.
    const int field = view->Model()->HeaderColumnKey(2);
    // Far enough to pass the neighbour's middle: with both columns 60 wide, the pointer goes from
    // 30 to 100 counted from column 2's left edge, which is 40 into column 3, while its height
    // stays within the header.
    DragSection(view, 2, QPoint(view->List()->horizontalHeader()->sectionSize(3) + 10, 0));
    EXPECT_FALSE(drag->IsDraggedOut());
    EXPECT_EQ(view->Model()->HeaderColumnCount(), columns);
    EXPECT_GE(HeaderOf(view, field), 0);

    // Far below it, the column is hidden.
    DragSection(view, HeaderOf(view, field), QPoint(0, 150));
    EXPECT_TRUE(drag->IsDraggedOut());
    EXPECT_EQ(view->Model()->HeaderColumnCount(), columns - 1);
    EXPECT_EQ(HeaderOf(view, field), -1);
    // The replica's own visible flag has to agree with the header, not only the column count.
    EXPECT_FALSE(view->Replica()->m_fields[size_t(field)].visible);

    // The last column stays whatever is dropped where.
    while (view->Model()->HeaderColumnCount() > 1)
        ASSERT_TRUE(view->DragColumnOut(view->Model()->HeaderColumnCount() - 1));
    DragSection(view, 0, QPoint(0, 150));
    // The drag itself still counts as having left the header; it is the hiding that is refused, so
    // the count stays at 1.
    EXPECT_TRUE(drag->IsDraggedOut());
    EXPECT_EQ(view->Model()->HeaderColumnCount(), 1);
}

TEST_F(ColumnDrags, AFieldDraggedFromTheChooserLandsAtTheHeadersDropPlace)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = Securities();
    ASSERT_NE(view, nullptr);
    CFieldChooserDlg* chooser = ShowChooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_EQ(chooser->BoundView(), view);
    CListCtrlEx* list = chooser->FieldList();
    CTableBase* table = view->Replica();

    const int hiddenRow = HiddenFieldRow(chooser, view);
    ASSERT_GE(hiddenRow, 0);
    const int field = chooser->FieldOfRow(hiddenRow);
    QHeaderView* header = view->List()->horizontalHeader();
    // The divider left of the third column: its left half.
    const int target = header->logicalIndex(2);
    const QPoint onHeader = header->viewport()->mapToGlobal(
        QPoint(header->sectionViewportPosition(target) + 3, header->height() / 2));
    const QRect listRect(list->mapToGlobal(QPoint(0, 0)), list->size());
    // If the chooser's list covered this point, the release could count as a drop inside the list
    // and the header would not be tested.
    ASSERT_FALSE(listRect.contains(onHeader));

    QWidget* viewport = list->viewport();
    // A row scrolled out of sight has its rectangle outside the viewport, so it is brought into
    // view before the press point is taken.
    list->scrollTo(list->model()->index(hiddenRow, 0));
    const QPoint start = list->visualRect(list->model()->index(hiddenRow, CFieldChooserDlg::ColName)).center();
    Send(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Twelve pixels exceed Qt's default drag distance of ten, so this one move turns the press
    // into a drag.
    Send(viewport, QEvent::MouseMove, start + QPoint(0, 12), Qt::LeftButton);
    ASSERT_TRUE(chooser->IsDraggingField());
    // Inside the list, ordered by position, the marker shows where it would land.
    EXPECT_NE(chooser->DropMarker(), nullptr);
    // The event still goes to the list's viewport although the point lies over the header, as it
    // does for a widget that holds the mouse during a drag. The local point therefore falls
    // outside the viewport.
    Send(viewport, QEvent::MouseMove, viewport->mapFromGlobal(onHeader), Qt::LeftButton, onHeader);
    EXPECT_EQ(chooser->DropMarker(), nullptr);
    EXPECT_EQ(chooser->HeaderDropPosition(), 2);
    SaveScreenshot(&Frame(), QStringLiteral("tableviews_chooser_field_drag"));
    Send(viewport, QEvent::MouseButtonRelease, viewport->mapFromGlobal(onHeader), Qt::NoButton, onHeader);
    EXPECT_FALSE(chooser->IsDraggingField());
    const int shown = HeaderOf(view, field);
    ASSERT_GE(shown, 0);
    // The place is counted from zero, so 2 is the third column, and the chooser's position text
    // has to show the same number.
    EXPECT_EQ(view->Model()->HeaderColumnOrder(shown), 2);
    EXPECT_EQ(list->GetItemText(chooser->RowOfField(field), CFieldChooserDlg::ColPosition), QStringLiteral("2"));

    // A shown field dropped neither on the list nor on the header is hidden.
    const QPoint nowhere = Frame().MdiArea()->viewport()->mapToGlobal(QPoint(100, 560));
    ASSERT_FALSE(listRect.contains(nowhere));
    // Showing the field can move its row in a list ordered by position, so the row is looked up
    // again instead of reusing hiddenRow.
    const int row = chooser->RowOfField(field);
    list->scrollTo(list->model()->index(row, 0));
    const QPoint again = list->visualRect(list->model()->index(row, CFieldChooserDlg::ColName)).center();
    Send(viewport, QEvent::MouseButtonPress, again, Qt::LeftButton);
    Send(viewport, QEvent::MouseMove, again + QPoint(0, 12), Qt::LeftButton);
    Send(viewport, QEvent::MouseMove, viewport->mapFromGlobal(nowhere), Qt::LeftButton, nowhere);
    // Over neither the list nor the header there is no drop place, and -1 is what makes the
    // release below hide the field.
    EXPECT_EQ(chooser->HeaderDropPosition(), -1);
    Send(viewport, QEvent::MouseButtonRelease, viewport->mapFromGlobal(nowhere), Qt::NoButton, nowhere);
    EXPECT_EQ(HeaderOf(view, field), -1);

    // The mark column never moves through a drag.
    int markRow = -1;
    for (int r = 0; r < list->GetItemCount(); ++r)
        if (const BASEFIELD* f = table->m_fields.At(chooser->FieldOfRow(r)); f && f->id == OwnColumn::CHECKED)
            markRow = r;
    ASSERT_GE(markRow, 0);
    const int mark = chooser->FieldOfRow(markRow);
    // Taken before the drag, so the check at the end compares with the place the column really had
    // rather than a fixed one.
    const int markOrder = view->Model()->HeaderColumnOrder(HeaderOf(view, mark));
    list->scrollTo(list->model()->index(markRow, 0));
    const QPoint markStart = list->visualRect(list->model()->index(markRow, CFieldChooserDlg::ColName)).center();
    Send(viewport, QEvent::MouseButtonPress, markStart, Qt::LeftButton);
    Send(viewport, QEvent::MouseMove, markStart + QPoint(0, 12), Qt::LeftButton);
    Send(viewport, QEvent::MouseMove, viewport->mapFromGlobal(nowhere), Qt::LeftButton, nowhere);
    Send(viewport, QEvent::MouseButtonRelease, viewport->mapFromGlobal(nowhere), Qt::NoButton, nowhere);
    // Checked first because a hidden mark column would give -1, which is no column to ask the
    // order of.
    ASSERT_GE(HeaderOf(view, mark), 0);
    EXPECT_EQ(view->Model()->HeaderColumnOrder(HeaderOf(view, mark)), markOrder);
}

// The top-level window of the program with the object name, or null.
QWidget* TopLevel(const char* name)
{
    // Visibility is part of the match, so a drag picture that is merely hidden and not yet
    // destroyed counts as gone.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

TEST_F(ColumnDrags, DragsWhoseReleaseIsLostEndWithoutADropAndLeaveNothingBehind)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = Securities();
    ASSERT_NE(view, nullptr);
    CFieldChooserDlg* chooser = ShowChooser();
    ASSERT_NE(chooser, nullptr);
    CListCtrlEx* list = chooser->FieldList();
    // Both lost drags below are measured against this one count, as neither may show or hide a
    // column.
    const int columns = view->Model()->HeaderColumnCount();

    // A field drag: the main window drops the picture at the first move
    // without the button, the chooser then ends the drag; nothing lands.
    const int hiddenRow = HiddenFieldRow(chooser, view);
    ASSERT_GE(hiddenRow, 0);
    QWidget* viewport = list->viewport();
    list->scrollTo(list->model()->index(hiddenRow, 0));
    const QPoint start = list->visualRect(list->model()->index(hiddenRow, CFieldChooserDlg::ColName)).center();
    Send(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    Send(viewport, QEvent::MouseMove, start + QPoint(0, 12), Qt::LeftButton);
    ASSERT_TRUE(chooser->IsDraggingField());
    EXPECT_NE(TopLevel("fieldDragImage"), nullptr);
    QWidget* mdi = Frame().MdiArea()->viewport();
    // A move with no button held stands for a release that never arrived. It goes to the window
    // area, not to the chooser, so the picture has to disappear without the chooser's help.
    Send(mdi, QEvent::MouseMove, QPoint(50, 50), Qt::NoButton);
    EXPECT_TRUE(PumpUntil([&] { return TopLevel("fieldDragImage") == nullptr; }));
    // Only now does the chooser itself see that the button is up, and it must end the drag without
    // treating this point as a drop.
    Send(viewport, QEvent::MouseMove, start + QPoint(0, 30), Qt::NoButton);
    EXPECT_FALSE(chooser->IsDraggingField());
    // A mouse grab left behind would keep sending later mouse input to the wrong widget.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(chooser->DropMarker(), nullptr);
    EXPECT_EQ(view->Model()->HeaderColumnCount(), columns);

    // A column dragged off the header: its no-drop cursor goes with the lost release.
    QHeaderView* header = view->List()->horizontalHeader();
    const int section = header->logicalIndex(3);
    const QPoint press(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    Send(header->viewport(), QEvent::MouseButtonPress, press, Qt::LeftButton);
    Send(header->viewport(), QEvent::MouseMove, press + QPoint(0, 100), Qt::LeftButton);
    ASSERT_TRUE(view->HeaderDrag()->IsDragging());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    Send(header->viewport(), QEvent::MouseMove, press + QPoint(0, 120), Qt::NoButton);
    EXPECT_FALSE(view->HeaderDrag()->IsDragging());
    // Qt stacks override cursors, so null here shows that each one set during the drag was also
    // taken back; one left over would cover the whole program.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A release that turns up late must find no drag to finish, or it would hide the column after
    // all.
    Send(header->viewport(), QEvent::MouseButtonRelease, press + QPoint(0, 120), Qt::NoButton);
    PumpEvents();
    EXPECT_EQ(view->Model()->HeaderColumnCount(), columns) << "a lost drag hides no column";
}

class ViewReactions : public CTableFixture {};

TEST_F(ViewReactions, TitleSaysTerminatedOnceTheSessionHasEndedWhateverItsLoading)
{
    ASSERT_TRUE(StartReady());
    App().SetCurrentSlot(m_nSlot);
    // Held before the command opens the window, so the table cannot finish loading while the first
    // title is checked.
    HoldOpen(QStringLiteral("NEWS"));
    ASSERT_TRUE(App().Commands().Execute(33918));
    CMteView* view = TableFrame(QStringLiteral("NEWS"))->View();
    ASSERT_TRUE(view->Title().endsWith(QStringLiteral(" - Loading..."))) << view->Title().toStdString();
    // The session's end reaches the title with the window's own once-a-second check.
    Slot0().m_bClosed = 1;
    EXPECT_TRUE(PumpUntil([&] { return view->Title().endsWith(QStringLiteral(" - Terminated")); }))
        << view->Title().toStdString();
    EXPECT_EQ(view->Title(), QStringLiteral("Demo: News - Terminated"));
    // The flag is cleared before the opening is released, as the title can reach its loaded form,
    // ending in a bracket, only while the session counts as alive.
    Slot0().m_bClosed = 0;
    ReleaseOpen();
    ASSERT_TRUE(PumpUntil([&] { return view->Title().endsWith(u')'); })) << view->Title().toStdString();
    Slot0().m_bClosed = 1;
    // The table is loaded by now, and the title is refreshed by a direct call, so this covers the
    // other loading state without waiting for the timer.
    view->UpdateTitle();
    EXPECT_TRUE(view->Title().endsWith(QStringLiteral(" - Terminated"))) << view->Title().toStdString();
    Slot0().m_bClosed = 0;
}

TEST_F(ViewReactions, TitleSaysLoadingAndThePointerIsBusyUntilTheTableIsOpen)
{
    ASSERT_TRUE(StartReady());
    App().SetCurrentSlot(m_nSlot);
    // The window binds at once; the table opens with the worker's next round.
    HoldOpen(QStringLiteral("NEWS"));
    ASSERT_TRUE(App().Commands().Execute(33918));
    CChildFrame* frame = TableFrame(QStringLiteral("NEWS"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    EXPECT_TRUE(view->Title().endsWith(QStringLiteral(" - Loading..."))) << view->Title().toStdString();
    // Over the list the pointer is busy until the first block is in.
    QWidget* viewport = view->List()->viewport();
    EXPECT_EQ(viewport->cursor().shape(), Qt::BusyCursor);
    // Sent by hand because a move over the rows is a moment when the view could set another
    // pointer shape; no button is held, so it is plain hovering.
    QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), viewport->mapToGlobal(QPointF(4, 4)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    EXPECT_EQ(viewport->cursor().shape(), Qt::BusyCursor) << "moving over the rows keeps it";
    ReleaseOpen();
    ASSERT_TRUE(PumpUntil([&] { return view->Title().endsWith(u')'); })) << view->Title().toStdString();
    EXPECT_TRUE(view->Title().startsWith(QStringLiteral("Demo: ")));
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ViewReactions, MarkingSecuritiesRefiltersCheckedTradeWindowsOnly)
{
    ASSERT_TRUE(StartReady());
    CMteView* securities = TableFrame(QStringLiteral("SECURITIES"))->View();
    CChildFrame* tradesFrame = OpenTable(QStringLiteral("ALL_TRADES"));
    ASSERT_NE(tradesFrame, nullptr);
    CMteView* trades = tradesFrame->View();
    ASSERT_TRUE(PumpUntil([&] { return trades->List()->model()->rowCount() > 0; }));
    // No new trades meanwhile: what is shown changes only by the marks.
    Slot0().m_ALL_TRADES.FindNewRow = 0;

    // Unchecked filter: unmarking every security leaves the trades shown.
    trades->Replica()->FilterChecked = 0;
    const int before = trades->List()->model()->rowCount();
    securities->List()->setFocus();
    securities->SelectAll();
    // With every row selected, one key press takes all the marks away; the loop below confirms it
    // for each row before the trades are counted.
    QTest::keyClick(securities->List(), Qt::Key_Space);
    PumpEvents();
    for (int r = 0; r < securities->Model()->rowCount(); ++r)
        ASSERT_EQ(securities->Model()->RowAt(r)->m_bPersonal, 0) << r;
    // At least as many as before: with the filter off, losing all marks must not remove a trade.
    EXPECT_GE(trades->List()->model()->rowCount(), before);

    // Checked filter: the next marking shows the trades of marked securities
    // only. Until then the window still shows trades of unmarked ones.
    trades->Replica()->FilterChecked = 1;
    // Setting the flag alone filters nothing yet, so trades are still listed here and a later
    // change can be credited to the marking.
    ASSERT_GT(trades->List()->model()->rowCount(), 0);
    QItemSelectionModel* selection = securities->List()->selectionModel();
    selection->clearSelection();
    selection->select(securities->List()->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const auto* marked = dynamic_cast<CLSecurity*>(securities->Model()->RowAt(0));
    ASSERT_NE(marked, nullptr);
    // The row lost its mark in the first half, so this press turns it from 0 to 1.
    QTest::keyClick(securities->List(), Qt::Key_Space);
    ASSERT_EQ(marked->m_bPersonal, 1);
    // The refiltering may come after the key press, so the rows are checked repeatedly. A trade
    // with no security row fails the check, while a list left with no trades meets it.
    ASSERT_TRUE(PumpUntil([&] {
        for (int r = 0; r < trades->Model()->rowCount(); ++r) {
            const auto* t = dynamic_cast<CLBaseTrade*>(trades->Model()->RowAt(r));
            if (!t || !t->SecurityRow || !t->SecurityRow->m_bPersonal)
                return false;
        }
        return true;
    }));
    // The number before the slash in the title has to follow the filtered list.
    EXPECT_TRUE(trades->Title().contains(QStringLiteral("(%1/").arg(trades->List()->model()->rowCount()))) << trades->Title().toStdString();
}

TEST_F(ViewReactions, ActivatingATradeAccountTwiceLeavesNoneSelected)
{
    ASSERT_TRUE(StartReady());
    ASSERT_GT(GatewayRows(QStringLiteral("TRDACC")), 0);
    CChildFrame* frame = OpenTable(QStringLiteral("TRDACC"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    ASSERT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() > 0; }));
    const auto* account = dynamic_cast<CLAccount*>(view->Model()->RowAt(0));
    ASSERT_NE(account, nullptr);
    view->List()->selectRow(0);
    // The Return key and the Select command act on the same choice: the first stores the account's
    // id in the slot, and the second, finding it already chosen, empties it.
    QTest::keyClick(view->List(), Qt::Key_Return);
    EXPECT_EQ(Slot0().m_strSelTrdAcc, account->TRDACCID);
    view->OnCommand(viewcmd::Select);
    EXPECT_TRUE(Slot0().m_strSelTrdAcc.isEmpty());
}

TEST_F(ViewReactions, RowPicturesFollowTheListFontAndShowTheMarks)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    ASSERT_TRUE(PumpUntil([&] { return view->Model()->rowCount() > 1; }));
    ASSERT_TRUE(view->Model()->HasRowImages());
    const int mark = view->Model()->ColumnOfField(OwnColumn::CHECKED);
    ASSERT_GE(mark, 0);
    auto* first = view->Model()->RowAt(0);
    first->m_bPersonal = 1;
    first->m_bHot = 0;
    // The marks were written straight into the row, behind the model's back, so the model has to
    // be told to read it again.
    view->Model()->InvalidateItem(0);
    EXPECT_EQ(view->Model()->ImageAt(0, mark), 1);
    view->List()->selectRow(0);
    QTest::keyClick(view->List(), Qt::Key_Space);
    // The picture index follows the marks: 1 for a marked row, 0 once Space has removed the mark,
    // and 2 after Ctrl+Space.
    EXPECT_EQ(view->Model()->ImageAt(0, mark), 0);
    QTest::keyClick(view->List(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(view->Model()->ImageAt(0, mark), 2);
    // The mark column shows its picture, not a second check box.
    EXPECT_FALSE(view->Model()->index(0, mark).data(Qt::CheckStateRole).isValid());

    auto pictureHeight = [&] { return view->Model()->index(0, mark).data(Qt::DecorationRole).value<QPixmap>().height(); };
    auto* header = qobject_cast<CListCtrlEx*>(view->List())->GetFlatHeader();
    // The two strips grow separately: at 9 pixels both are 13 high, at 12 the rows take 16 and the
    // header 15, and at 18 the rows reach 20 while the header stays at 15.
    const struct {
        int pixels;
        int rowHeight;
        int headerHeight;
    } cases[] = {{9, 13, 13}, {12, 16, 15}, {18, 20, 15}};
    for (const auto& c : cases) {
        // A copy of the list's font with only the size changed, handed to ApplyImageStrips alone;
        // the test does not set it on the list.
        QFont font = view->List()->font();
        font.setPixelSize(c.pixels);
        view->ApplyImageStrips(font);
        EXPECT_EQ(pictureHeight(), c.rowHeight) << c.pixels;
        EXPECT_EQ(header->ImageSize().height(), c.headerHeight) << c.pixels;
    }
    // A table without state pictures keeps the header strip it was given.
    CChildFrame* indexes = OpenTable(QStringLiteral("BOARDS"));
    ASSERT_NE(indexes, nullptr);
    QFont small = indexes->View()->List()->font();
    // The same 9 pixels that brought the SECURITIES header down to 13 must leave this one at 15.
    small.setPixelSize(9);
    indexes->View()->ApplyImageStrips(small);
    EXPECT_FALSE(indexes->View()->Model()->HasRowImages());
    EXPECT_EQ(qobject_cast<CListCtrlEx*>(indexes->View()->List())->GetFlatHeader()->ImageSize().height(), 15);
}

TEST_F(ViewReactions, OnlyTheFirstThirteenPixelsOfTheMarkPictureAreItsCheckBox)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    ASSERT_TRUE(PumpUntil([&] { return view->Model()->rowCount() > 2; }));
    const int mark = view->Model()->ColumnOfField(OwnColumn::CHECKED);
    ASSERT_GE(mark, 0);
    // Wide enough that a click beyond the box still lands in the mark's cell.
    view->List()->setColumnWidth(mark, 60);
    PumpEvents();
    QWidget* viewport = view->List()->viewport();
    auto* list = qobject_cast<CListCtrlEx*>(view->List());
    // Offsets count from the picture's left edge, so 12 is the thirteenth pixel and the last
    // inside the box; 13 is the first beyond it and -1 lies just to its left.
    const struct {
        int offset;
        bool toggles;
    } cases[] = {{0, true}, {6, true}, {12, true}, {13, false}, {16, false}, {-1, false}};
    for (const auto& c : cases) {
        auto* row = view->Model()->RowAt(1);
        // Each case starts from an unmarked row and an empty selection, so the mark and the
        // selection found afterwards come from this click alone.
        row->m_bPersonal = 0;
        view->Model()->InvalidateItem(1);
        view->List()->clearSelection();
        const QRect image = list->GetSubItemImageRect(1, mark);
        ASSERT_TRUE(image.isValid());
        const QPoint at(image.left() + c.offset, image.center().y());
        // Confirms that the points outside the box still lie in the mark's own cell, so it is the
        // box's edge and not another column that decides the result.
        ASSERT_EQ(view->List()->columnAt(at.x()), mark) << c.offset;
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(bool(view->Model()->RowAt(1)->m_bPersonal), c.toggles) << "offset " << c.offset;
        // A click beside the box selects the row instead.
        EXPECT_EQ(view->List()->selectionModel()->isRowSelected(1, QModelIndex()), !c.toggles) << "offset " << c.offset;
    }
}

TEST_F(ViewReactions, SetFontGivesTheBottomPaneItsFaceAndSize)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = OpenTable(QStringLiteral("NEWS"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    QFont offered;
    // Stands in for the font dialog: it records the font it was offered and answers with 12-point
    // DejaVu Sans Mono. It holds a reference to a local variable, so it has to be removed again
    // before the test ends.
    SetBottomFontPicker([&](CMteView*, const QFont& initial) -> std::optional<QFont> {
        offered = initial;
        QFont chosen(QStringLiteral("DejaVu Sans Mono"));
        chosen.setPointSize(12);
        return chosen;
    });
    EXPECT_TRUE(view->IsCommandEnabled(viewcmd::SetFont));
    view->OnCommand(viewcmd::SetFont);
    SetBottomFontPicker({});
    EXPECT_EQ(offered.pointSize(), 8);
    // The size is kept as ten times the points: the 12 chosen become 120.
    EXPECT_EQ(view->Options().BottomHeight, 120);
    EXPECT_EQ(view->Options().BottomFaceName, QStringLiteral("DejaVu Sans Mono"));
    CProfile* profile = AppProfile();
    ASSERT_NE(profile, nullptr);
    // The default is an empty string, so an entry that was not written fails the comparison.
    EXPECT_EQ(profile->GetProfileString(view->Keys().windowWrite, QStringLiteral("BottomFaceName"), QString()),
              QStringLiteral("DejaVu Sans Mono"));
    ASSERT_TRUE(PumpUntil([&] { return view->Model()->rowCount() > 0; }));
    // The pane is looked up only after a news row is selected and events have run, and it must
    // then already use the chosen font.
    view->List()->selectRow(0);
    PumpEvents();
    auto* pane = frame->findChild<CBottomReView*>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->document()->defaultFont().pointSize(), 12);
    EXPECT_EQ(pane->document()->defaultFont().family(), QStringLiteral("DejaVu Sans Mono"));
    // Cancelled, nothing changes.
    SetBottomFontPicker([](CMteView*, const QFont&) -> std::optional<QFont> { return std::nullopt; });
    // The picker now returns no font, as a cancelled dialog would, so the stored 120 has to
    // survive the command.
    view->OnCommand(viewcmd::SetFont);
    SetBottomFontPicker({});
    EXPECT_EQ(view->Options().BottomHeight, 120);
}

} // namespace
