// A table window's interaction against the local gateway: personal marks
// kept per slot, the sort commands' states, columns restored in an order
// book sorted by price, securities dropped as order books side by side, a
// locked terminal, and the saved settings of a window that closes.
#include "support/TableFixture.h"

#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "resources/ResourceImages.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"
#include "tests/support/Screenshot.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"

#include <QHeaderView>
#include <QMdiArea>
#include <QItemSelectionModel>
#include <QTableView>
#include <QPointer>
#include <QTest>

#include <set>

namespace {

// Runs on slot 7, so the profile sections under test end in 07 and marks kept under some fixed
// slot number would be noticed.
class ViewOnSlotSeven : public CTableFixture {
protected:
    // The constructor runs before the test body calls StartReady(), so the slot is chosen before
    // it is brought up.
    ViewOnSlotSeven() { m_nSlot = 7; }
};

// Replaces the selection through the selection model, with no mouse events, so no click handling
// runs. The Rows flag widens the index in column 0 to the entire row. The current index stays
// where it was, and an empty set just clears the selection.
void SelectRows(CMteView* view, const std::set<int>& rows)
{
    QItemSelectionModel* selection = view->List()->selectionModel();
    selection->clearSelection();
    for (int row : rows)
        selection->select(view->List()->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Looks at the marks in the row objects, in the model's check state and in the profile, so a key
// press that reaches only one of them fails.
TEST_F(ViewOnSlotSeven, SpaceFlipsEachSelectedRowsPersonalMarkUnderTheSlotsSection)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    // Rows arrive while events are pumped, and the test uses rows 0 to 2, so it waits for at least
    // three.
    ASSERT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() >= 3; }));
    // Looks the row up at each call instead of keeping a pointer. The cast gives null for a null
    // row or one of another type.
    auto security = [&](int row) { return dynamic_cast<CLSecurity*>(view->Model()->RowAt(row)); };
    ASSERT_TRUE(security(0) && security(1) && security(2));
    // New securities are in the personal list; unmark the first so the three differ.
    SelectRows(view, {0});
    QTest::keyClick(view->List(), Qt::Key_Space);
    ASSERT_EQ(security(0)->m_bPersonal, 0);

    // The marks now stand at 0, 1, 1 and must become 1, 0, 0. Each row is flipped by itself;
    // setting them all to one common value would fail.
    SelectRows(view, {0, 1, 2});
    QTest::keyClick(view->List(), Qt::Key_Space);
    EXPECT_EQ(security(0)->m_bPersonal, 1);
    EXPECT_EQ(security(1)->m_bPersonal, 0);
    EXPECT_EQ(security(2)->m_bPersonal, 0);
    // The first column shows the mark as a check state, which has to follow the row object.
    EXPECT_EQ(view->List()->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // The slot number is written with two digits, so 7 becomes 07.
    const QString section = QStringLiteral("PersonalLists\\SECURITIES\\07");
    CProfile* profile = AppProfile();
    ASSERT_NE(profile, nullptr);
    // An entry's name is the board and the code joined without a separator. The default of -1 is
    // neither of the two mark values, so a missing entry cannot pass for an unmarked row.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(profile->GetProfileInt(section, security(row)->SECBOARD + security(row)->SECCODE, -1),
                  security(row)->m_bPersonal)
            << row;

    // Ctrl+Space marks hot rows under their own section; the personal marks stay.
    SelectRows(view, {1});
    QTest::keyClick(view->List(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(security(1)->m_bHot, 1);
    EXPECT_EQ(security(1)->m_bPersonal, 0);
    EXPECT_EQ(profile->GetProfileInt(QStringLiteral("HotLists\\SECURITIES\\07"), security(1)->SECBOARD + security(1)->SECCODE, -1), 1);
}

class ViewInteraction : public CTableFixture {};

TEST_F(ViewInteraction, AViewBoundToNoTableOffersNoSortCommand)
{
    // No slot behind the view: it never binds a replica, and a sort command
    // it offered would do nothing.
    CMteView view(nullptr, 97, QStringLiteral("SECURITIES"));
    // OnInitialUpdate reports false when the view cannot bind a table. The view must still be able
    // to answer IsCommandEnabled afterwards, with no replica to ask.
    EXPECT_FALSE(view.OnInitialUpdate());
    ASSERT_EQ(view.Replica(), nullptr);
    for (int id : {viewcmd::SortAscending, viewcmd::SortDescending, viewcmd::SetUnsorted, viewcmd::Hide})
        EXPECT_FALSE(view.IsCommandEnabled(id)) << id;
}

// The sort lives in the replica: m_nSortDir is 1 for ascending, -1 for descending and 0 for none.
// The commands write it together with m_nSortColumn, and the enabled states have to follow both.
TEST_F(ViewInteraction, SortCommandsFollowTheReplicasSort)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    ASSERT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() > 3; }));
    EXPECT_EQ(view->Replica()->m_nSortDir, 0);
    EXPECT_FALSE(view->IsCommandEnabled(viewcmd::SetUnsorted));

    // A click into a cell makes its column the context column; sort by it.
    const QRect cell = view->List()->visualRect(view->List()->model()->index(1, 2));
    QTest::mouseClick(view->List()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(view->ContextColumn(), 2);
    EXPECT_TRUE(view->IsCommandEnabled(viewcmd::SortAscending));
    EXPECT_TRUE(view->OnCommand(viewcmd::SortAscending));
    EXPECT_EQ(view->Replica()->m_nSortDir, 1);
    EXPECT_EQ(view->Replica()->m_nSortColumn, 2);
    EXPECT_TRUE(view->IsCommandEnabled(viewcmd::SetUnsorted));
    // The same spot as before: the sort may have put another security there, but the column is
    // unchanged, and that is what counts. As the column is already ascending, only the descending
    // command makes sense now.
    QTest::mouseClick(view->List()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_FALSE(view->IsCommandEnabled(viewcmd::SortAscending));
    EXPECT_TRUE(view->IsCommandEnabled(viewcmd::SortDescending));
    // The rows are in order by the column's text.
    QStringList texts;
    for (int r = 0; r < view->List()->model()->rowCount(); ++r)
        texts << view->List()->model()->index(r, 2).data().toString();
    // The expected order is a copy sorted without regard to case. Only texts are compared, so rows
    // with the same text may stand in either order.
    QStringList sorted = texts;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(texts, sorted);

    view->OnCommand(viewcmd::SetUnsorted);
    EXPECT_EQ(view->Replica()->m_nSortDir, 0);
    EXPECT_FALSE(view->IsCommandEnabled(viewcmd::SetUnsorted));

    // The last column cannot be dragged out of the header.
    const int columns = view->Model()->HeaderColumnCount();
    ASSERT_GT(columns, 2);
    // The argument is a position among the columns still in the header, and the result tells
    // whether the column went.
    EXPECT_TRUE(view->DragColumnOut(columns - 1));
    EXPECT_EQ(view->Model()->HeaderColumnCount(), columns - 1);
    // Position 0 can be dragged out again and again because the remaining columns move up by one.
    // The ASSERT also ends the test if a drag fails, where the loop would otherwise not finish.
    while (view->Model()->HeaderColumnCount() > 1)
        ASSERT_TRUE(view->DragColumnOut(0));
    // The refusal shows in the result as well as in the count, which has to stay at 1.
    EXPECT_FALSE(view->DragColumnOut(0));
    EXPECT_EQ(view->Model()->HeaderColumnCount(), 1);
    // Brings back the columns dragged out above. The check asks for more than two, so it does not
    // depend on the exact set of default columns.
    view->OnCommand(viewcmd::RestoreColumns);
    EXPECT_GT(view->Model()->HeaderColumnCount(), 2);
}

TEST_F(ViewInteraction, DroppedSecuritiesOpenBooksSideBySideAndRestoreKeepsThePriceSort)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    // Three securities of the main board.
    std::set<int> rows;
    // Collects the first three matching rows and then stops. The board is trimmed before the
    // comparison, so padding in the field does not matter.
    for (int r = 0; r < view->Model()->rowCount() && rows.size() < 3; ++r)
        if (auto* s = dynamic_cast<CLSecurity*>(view->Model()->RowAt(r)); s && s->SECBOARD.trimmed() == QLatin1String("TQBR"))
            rows.insert(r);
    ASSERT_EQ(rows.size(), 3u);
    SelectRows(view, rows);
    // Child frames are placed in the coordinates of the MDI area's viewport, while the drop takes
    // a screen position. The point (40, 60) is therefore converted, and comes back below as the
    // first book's corner.
    QWidget* mdi = Frame().MdiArea()->viewport();
    view->DropSecurities(mdi->mapToGlobal(QPoint(40, 60)));
    // The result is not tested, because the count check below reports a book that did not come.
    PumpUntil([&] { return FindTableFrames(m_nSlot, QStringLiteral("ORDERBOOK")).size() >= 3; });
    QList<CChildFrameBase*> books = FindTableFrames(m_nSlot, QStringLiteral("ORDERBOOK"));
    ASSERT_EQ(books.size(), 3);
    std::vector<int> lefts;
    for (CChildFrameBase* book : books)
        lefts.push_back(book->geometry().left());
    // The list of frames promises no order, so the left edges are sorted first. Each further book
    // stands 110 to the right of the last, at 40, 150 and 260, and the top stays at 60.
    std::sort(lefts.begin(), lefts.end());
    EXPECT_EQ(lefts, (std::vector<int>{40, 150, 260}));
    for (CChildFrameBase* book : books)
        EXPECT_EQ(book->geometry().top(), 60);

    // Reverse order sorts the book by price, descending, and Restore Columns keeps it so.
    CMteView* bookView = dynamic_cast<CChildFrame*>(books.first())->View();
    ASSERT_TRUE(PumpUntil([&] { return bookView->List()->model()->rowCount() > 2; }));
    bookView->OnCommand(viewcmd::ReverseOrder);
    const int price = bookView->Replica()->FindColumnByName(QStringLiteral("PRICE"));
    ASSERT_GE(price, 0);
    EXPECT_EQ(bookView->Replica()->m_nSortDir, -1);
    bookView->OnCommand(viewcmd::RestoreColumns);
    EXPECT_EQ(bookView->Replica()->m_nSortDir, -1);
    // Restoring may change the column positions, so PRICE is looked up again instead of reusing
    // the index from before.
    EXPECT_EQ(bookView->Replica()->m_nSortColumn, bookView->Replica()->FindColumnByName(QStringLiteral("PRICE")));
    // A header click in an order book changes nothing.
    bookView->List()->horizontalHeader()->sectionClicked(0);
    // The line above emits the header's signal directly, so only the handlers connected to it are
    // tested, without any mouse handling.
    EXPECT_EQ(bookView->Replica()->m_nSortDir, -1);
}

TEST_F(ViewInteraction, ALockedScreenLetsOnlyPauseThrough)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    ASSERT_TRUE(PumpUntil([&] { return view->List()->model()->rowCount() > 1; }));
    // Both settings are made before SetLocked, so they are in force when the lock begins.
    App().m_settings.lockScreen = 1;
    App().m_settings.lockView = 1;
    App().SetLocked(true);
    SelectRows(view, {0});
    auto* security = dynamic_cast<CLSecurity*>(view->Model()->RowAt(0));
    // Remembered for the comparison below: a Space that got through the lock would flip the mark.
    const uint8_t mark = security->m_bPersonal;
    QTest::keyClick(view->List(), Qt::Key_Space);
    // On an unlocked terminal Return opens the order book of the selected security, so the missing
    // book below shows that this key was stopped too.
    QTest::keyClick(view->List(), Qt::Key_Return);
    // Gives a window that opens through a posted request the chance to appear before the test says
    // there is none.
    PumpEvents();
    EXPECT_EQ(security->m_bPersonal, mark);
    EXPECT_TRUE(FindTableFrames(m_nSlot, QStringLiteral("ORDERBOOK")).isEmpty());
    // LockView hides every text, not the rows.
    EXPECT_EQ(view->List()->model()->index(0, 2).data().toString(), QStringLiteral("- - -"));
    // Pause passes the window and reaches the Lock command: unlocked.
    Frame().activateWindow();
    // Activation arrives as an event some time after the request, so the focus is set only once
    // the main window reports that it is active.
    ASSERT_TRUE(PumpUntil([&] { return Frame().isActiveWindow(); }));
    view->List()->setFocus();
    QTest::keyClick(view->List(), Qt::Key_Pause);
    EXPECT_FALSE(App().IsLocked());
    EXPECT_NE(view->List()->model()->index(0, 2).data().toString(), QStringLiteral("- - -"));
}

class SavedWindows : public CTableFixture {};

// Works in three stages: the settings are written before the start, the open window is compared
// with them, and the profile is read again after the window has closed.
TEST_F(SavedWindows, StoredSplitAndFiltersAreReadAndSaveOnCloseOffKeepsThem)
{
    // Has to come before StartReady(), because the SECURITIES window takes its settings when it
    // opens.
    Prepare([](CProfile& p) {
        const QString key = QStringLiteral("Documents\\00\\SECURITIES");
        p.WriteProfileString(key, QStringLiteral("BottomHeight2"), QStringLiteral("150"));
        p.WriteProfileInt(key, QStringLiteral("FilterChecked"), 0);
        p.WriteProfileInt(key, QStringLiteral("GridlinesStyle"), 12);
        p.WriteProfileInt(QStringLiteral("Initialization\\00"), QStringLiteral("SaveOnClose"), 0);
        p.WriteProfileInt(QStringLiteral("Documents\\00"), QStringLiteral("Socket"), 0);
    });
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = TableFrame(QStringLiteral("SECURITIES"));
    CMteView* view = frame->View();
    // The stored 150 is more than a full share and is read as 100.0. The text in the profile
    // remains 150, as the last check shows.
    EXPECT_EQ(frame->BottomShare(), 100.0);
    // The stored 12 is not taken as it stands but comes out as 3.
    EXPECT_EQ(view->Options().GridlinesStyle, 3);
    SaveScreenshot(frame, QStringLiteral("tableviews_securities_all_bottom_pane"));

    // With SaveOnClose off the filter switch is not kept; the columns are.
    view->Replica()->FilterChecked = 1;
    // The names are taken before the drag, while the header's positions and the replica's column
    // indexes still agree. They are needed after the window has gone, when the profile is asked by
    // column name.
    const int columns = view->Model()->HeaderColumnCount();
    const QString dropped = view->Replica()->GetColumnName(columns - 1);
    const QString kept = view->Replica()->GetColumnName(0);
    ASSERT_FALSE(dropped.isEmpty());
    ASSERT_TRUE(view->DragColumnOut(columns - 1));
    // Becomes null when the frame is destroyed. From then on neither frame nor view may be used,
    // so the checks below go to the profile alone.
    const QPointer<CChildFrame> closing(frame);
    frame->close();
    ASSERT_TRUE(PumpUntil([&] { return closing.isNull(); }));
    // Read only after the frame has been destroyed, so that whatever it writes while closing is
    // included.
    std::unique_ptr<CProfile> profile = ReadProfile();
    // The value 0 is the prepared one, while the window held 1 when it closed. A missing entry
    // would give -1 and fail as well.
    EXPECT_EQ(profile->GetProfileInt(QStringLiteral("Documents\\00\\SECURITIES"), QStringLiteral("FilterChecked"), -1), 0);
    const QString columnsKey = QStringLiteral("Documents\\00\\SECURITIES\\Columns\\");
    // Each column has a section of its own, named after it. The dropped column must be stored as 0
    // and the one still shown as 1, although SaveOnClose is off.
    EXPECT_EQ(profile->GetProfileInt(columnsKey + dropped, QStringLiteral("Visible"), -1), 0);
    EXPECT_EQ(profile->GetProfileInt(columnsKey + kept, QStringLiteral("Visible"), -1), 1);
    EXPECT_EQ(profile->GetProfileString(QStringLiteral("Documents\\00\\SECURITIES"), QStringLiteral("BottomHeight2"), QString()),
              QStringLiteral("150"));
}

} // namespace

namespace {

// Hands the event straight to the target and returns after it has been handled; the real pointer
// does not move. The buttons argument is the state after the event: LeftButton for a press or a
// held move, NoButton for a release. For a move, Qt has no single button to name, so that field is
// NoButton too.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// The cancelled drag comes first, so the second one also shows that a cancel leaves nothing behind
// that would hinder the next drag.
TEST_F(ViewInteraction, DraggingSecuritiesOpensTheirBooksWhereTheyAreDropped)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    int row = -1;
    // Stops at the first match; row stays -1 if there is none, which the ASSERT below catches.
    for (int r = 0; r < view->Model()->rowCount() && row < 0; ++r)
        if (auto* s = dynamic_cast<CLSecurity*>(view->Model()->RowAt(r)); s && s->SECBOARD.trimmed() == QLatin1String("TQBR"))
            row = r;
    ASSERT_GE(row, 0);
    SelectRows(view, {row});
    QWidget* viewport = view->List()->viewport();
    const QPoint start = view->List()->visualRect(view->List()->model()->index(row, 2)).center();
    SendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // A press can change the selection, so the row is selected again before the move that starts
    // the drag.
    SelectRows(view, {row});
    // The way from the press is 30 + 40 = 70 pixels in Manhattan length, well past Qt's default
    // drag distance of 10, so the move counts as a drag and not as an unsteady click.
    SendMouse(viewport, QEvent::MouseMove, start + QPoint(30, 40), Qt::LeftButton);
    EXPECT_TRUE(view->IsDraggingRows());
    // A key press cancels the drag: nothing is dropped.
    QTest::keyClick(view->List(), Qt::Key_Shift);
    EXPECT_FALSE(view->IsDraggingRows());
    // With a real mouse the release still follows after the cancel, and it must not be taken for a
    // drop.
    SendMouse(viewport, QEvent::MouseButtonRelease, start + QPoint(30, 40), Qt::NoButton);
    EXPECT_TRUE(FindTableFrames(m_nSlot, QStringLiteral("ORDERBOOK")).isEmpty());

    SendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    SelectRows(view, {row});
    SendMouse(viewport, QEvent::MouseMove, start + QPoint(60, 80), Qt::LeftButton);
    ASSERT_TRUE(view->IsDraggingRows());
    SendMouse(viewport, QEvent::MouseButtonRelease, start + QPoint(60, 80), Qt::NoButton);
    EXPECT_FALSE(view->IsDraggingRows());
    PumpUntil([&] { return !FindTableFrames(m_nSlot, QStringLiteral("ORDERBOOK")).isEmpty(); });
    const QList<CChildFrameBase*> books = FindTableFrames(m_nSlot, QStringLiteral("ORDERBOOK"));
    ASSERT_EQ(books.size(), 1);
    // Goes from the list's viewport over screen coordinates to the MDI viewport, the system in
    // which the book's geometry is given.
    const QPoint dropped = Frame().MdiArea()->viewport()->mapFromGlobal(viewport->mapToGlobal(start + QPoint(60, 80)));
    // Where it was dropped, moved in only as far as it takes to show whole.
    const QSize area = Frame().MdiArea()->viewport()->size();
    const QSize size = books.first()->size();
    // In an area 800 wide, a book 300 wide may start from 0 to 500, so a drop at 650 gives 500. If
    // the book is larger than the area, the inner max keeps the upper bound at 0, since std::clamp
    // needs its low bound not to exceed the high one.
    const QPoint expected(std::clamp(dropped.x(), 0, std::max(0, area.width() - size.width())),
                          std::clamp(dropped.y(), 0, std::max(0, area.height() - size.height())));
    EXPECT_EQ(books.first()->geometry().topLeft(), expected);
}

TEST_F(ViewInteraction, ARowDragEndsWithoutADropWhenItsReleaseIsLostOrTheTerminalLosesTheFocus)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    // Row 0 will do whatever its board, because neither drag here is meant to end in a drop.
    ASSERT_GT(view->Model()->rowCount(), 0);
    QWidget* viewport = view->List()->viewport();
    const QPoint start = view->List()->visualRect(view->List()->model()->index(0, 2)).center();
    // Starts both drags of this test in the same way and reports whether the view took up the
    // drag.
    auto beginDrag = [&] {
        SendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
        SelectRows(view, {0});
        SendMouse(viewport, QEvent::MouseMove, start + QPoint(30, 40), Qt::LeftButton);
        return view->IsDraggingRows();
    };
    // The button went up outside the program: the next move ends the drag.
    ASSERT_TRUE(beginDrag());
    SendMouse(viewport, QEvent::MouseMove, start + QPoint(40, 50), Qt::NoButton);
    EXPECT_FALSE(view->IsDraggingRows());
    // A grab left behind would go on sending mouse events to the list, so it has to end together
    // with the drag.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // Another window taking the activation cancels it as well.
    Frame().activateWindow();
    // Only a window that is active can lose the activation, so the main window must have it before
    // the drag begins.
    ASSERT_TRUE(PumpUntil([&] { return Frame().isActiveWindow(); }));
    ASSERT_TRUE(beginDrag());
    // Has no parent, so it is a top-level window of its own, and activating it takes the
    // activation away from the main window.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    EXPECT_TRUE(PumpUntil([&] { return !view->IsDraggingRows(); }));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // The late release finds no drag to finish. Events are pumped after it so that a book opened
    // by mistake would be seen.
    SendMouse(viewport, QEvent::MouseButtonRelease, start + QPoint(60, 80), Qt::NoButton);
    PumpEvents();
    EXPECT_TRUE(FindTableFrames(m_nSlot, QStringLiteral("ORDERBOOK")).isEmpty());
}

} // namespace

namespace {

// Compares the pictures, because a QCursor does not tell which resource it came from. The shape is
// tested first: a built-in cursor has a null pixmap, and null pictures on both sides would
// otherwise count as a match.
bool Shows(const QWidget* w, int cursorId)
{
    return w->cursor().shape() == Qt::BitmapCursor
        && w->cursor().pixmap().toImage() == LoadResCursor(cursorId, Qt::ArrowCursor).pixmap().toImage();
}

} // namespace

// Drags a security first and then one quote of each direction, and reads the cursor of the list
// where the drag began, since that widget receives the moves.
TEST_F(ViewInteraction, RowDragCursorsSayWhatADropWouldDo)
{
    ASSERT_TRUE(StartReady());
    CMteView* securities = TableFrame(QStringLiteral("SECURITIES"))->View();
    int row = -1;
    for (int r = 0; r < securities->Model()->rowCount() && row < 0; ++r)
        if (auto* s = dynamic_cast<CLSecurity*>(securities->Model()->RowAt(r)); s && s->SECBOARD.trimmed() == QLatin1String("TQBR"))
            row = r;
    ASSERT_GE(row, 0);
    QWidget* viewport = securities->List()->viewport();
    const QPoint start = securities->List()->visualRect(securities->List()->model()->index(row, 2)).center();
    SendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    SelectRows(securities, {row});
    SendMouse(viewport, QEvent::MouseMove, start + QPoint(30, 40), Qt::LeftButton);
    ASSERT_TRUE(securities->IsDraggingRows());
    SendMouse(viewport, QEvent::MouseMove, start + QPoint(40, 50), Qt::LeftButton);
    EXPECT_TRUE(Shows(viewport, 205));
    // Cancels the drag so that no book opens from it; the book used below is then the one Return
    // opens.
    QTest::keyClick(securities->List(), Qt::Key_Escape);
    SendMouse(viewport, QEvent::MouseButtonRelease, start + QPoint(30, 40), Qt::NoButton);

    // An order book's quote: its direction's cursor over the slot's ORDERS
    // list, the no-entry cursor anywhere else.
    securities->Model()->SelectItem(row);
    QTest::keyClick(securities->List(), Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return !FindTableFrames(m_nSlot, QStringLiteral("ORDERBOOK")).isEmpty(); }));
    auto* book = static_cast<CChildFrame*>(FindTableFrames(m_nSlot, QStringLiteral("ORDERBOOK")).first())->View();
    ASSERT_TRUE(PumpUntil([&] { return book->Model()->rowCount() > 2; }));
    CChildFrame* orders = OpenTable(QStringLiteral("ORDERS"));
    ASSERT_NE(orders, nullptr);
    auto* bookFrame = static_cast<CChildFrame*>(FindTableFrames(m_nSlot, QStringLiteral("ORDERBOOK")).first());
    // The book takes 0 to 299 across and ORDERS starts at 320, so the two do not overlap and the
    // middle of the ORDERS list is not covered by the book.
    bookFrame->setGeometry(0, 0, 300, 300);
    orders->setGeometry(320, 0, 400, 300);
    PumpEvents();
    QWidget* ordersList = orders->View()->List()->viewport();
    const QPoint overOrders = ordersList->mapToGlobal(ordersList->rect().center());
    // Near the main window's lower right corner. The check below needs this point to lie outside
    // the ORDERS list.
    const QPoint elsewhere = Frame().mapToGlobal(QPoint(Frame().width() - 30, Frame().height() - 60));
    QWidget* bookViewport = book->List()->viewport();
    // Fatal, because the cursor depends on the widget under the pointer. If the list were covered
    // or cut off at this point, the checks below would test something else.
    ASSERT_EQ(QApplication::widgetAt(overOrders), ordersList) << "the ORDERS list lies under the point";
    // Both directions run the same steps in the same two windows, so each pass has to end its drag
    // before the next begins.
    for (const char* direction : {"B", "S"}) {
        SCOPED_TRACE(direction);
        int quote = -1;
        for (int r = 0; r < book->Model()->rowCount() && quote < 0; ++r)
            if (auto* q = dynamic_cast<CLQuotation*>(book->Model()->RowAt(r)); q && q->BUYSELL.trimmed() == QLatin1String(direction))
                quote = r;
        ASSERT_GE(quote, 0);
        const QPoint at = book->List()->visualRect(book->List()->model()->index(quote, 1)).center();
        SendMouse(bookViewport, QEvent::MouseButtonPress, at, Qt::LeftButton);
        book->Model()->SelectItem(quote);
        SendMouse(bookViewport, QEvent::MouseMove, at + QPoint(20, 20), Qt::LeftButton);
        ASSERT_TRUE(book->IsDraggingRows());
        // The position is given in the book's own coordinates although it lies outside the book.
        // Events still go to the book's viewport, as they do for a widget that holds the mouse
        // during a drag.
        SendMouse(bookViewport, QEvent::MouseMove, bookViewport->mapFromGlobal(overOrders), Qt::LeftButton);
        EXPECT_TRUE(Shows(bookViewport, QLatin1String(direction) == QLatin1String("B") ? 5025 : 5024));
        SendMouse(bookViewport, QEvent::MouseMove, bookViewport->mapFromGlobal(elsewhere), Qt::LeftButton);
        // This is a built-in shape without a picture, so shape() decides and Shows() would not
        // fit.
        EXPECT_EQ(bookViewport->cursor().shape(), Qt::ForbiddenCursor);
        // Cancelled before the button goes up, so the release is no drop and the next direction
        // starts without a running drag.
        QTest::keyClick(book->List(), Qt::Key_Escape);
        SendMouse(bookViewport, QEvent::MouseButtonRelease, bookViewport->mapFromGlobal(elsewhere), Qt::NoButton);
        EXPECT_FALSE(book->IsDraggingRows());
    }
}
