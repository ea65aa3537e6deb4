/*
 * Drives a grid control with simulated mouse and key events and checks what the user and the
 * owning window would notice: cell texts, focus cell, selection, editors, column widths, title
 * tips and notices. The shared fixture builds the grid inside an owner that records notices and
 * can refuse them through its answers. Keys are sent to whichever widget has the focus, so the
 * window must be active and the grid focused before a test begins. Two derived fixtures reuse this
 * setup for column borders and title tips. Many results are posted rather than immediate, which is
 * why the input helpers process events before they return.
 */
#include "controls/CommandIds.h"
#include "tests/support/EventWait.h"
#include "controls/GridCtrl.h"
#include "controls/InPlaceEdit.h"
#include "controls/TitleTip.h"

#include "support/GridTestOwner.h"
#include "support/WidgetTest.h"
#include "tests/support/Screenshot.h"

#include <QCursor>
#include <QSignalSpy>

namespace {

// A grid of 8 x 5 cells of 70 x 22 pixels with one fixed row and column,
// in an active window, the focus on cell (1, 1).
class GridEditTest : public WidgetTest {
protected:
    void SetUp() override
    {
        grid = owner.Adopt(new CGridCtrl(8, 5, 1, 1));
        grid->SetDlgCtrlID(1200);
        for (int c = 0; c < 5; ++c)
            grid->SetColumnWidth(c, 70);
        for (int r = 0; r < 8; ++r)
            grid->SetRowHeight(r, 22);
        // Cells now hold their own position as text, such as "r1c1" for row 1, column 1; the
        // expected texts below rely on it.
        FillGridTexts(grid);
        owner.resize(420, 240);
        owner.show();
        owner.activateWindow();
        // Without an active window no widget has the keyboard focus, and the key helpers would
        // have nothing to send to.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        grid->setFocus();
        grid->SetFocusCell(1, 1);
        // Setting the focus cell may itself send notices. They are dropped here, so a test sees
        // just what it caused.
        owner.Clear();
    }
    void TearDown() override
    {
        // Editors close themselves later: let them go before the grid does.
        QApplication::processEvents();
    }

    // The open editor, if any (a closed one waits to be deleted, hidden).
    CInPlaceEdit* Editor() const
    {
        for (CInPlaceEdit* e : grid->viewport()->findChildren<CInPlaceEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    // Keys go where the keyboard is, the grid or its editor.
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The focus widget is looked up at the time of the key, since an earlier key may have
        // opened or closed an editor.
        QTest::keyClick(QApplication::focusWidget(), key, mods);
        QApplication::processEvents();
    }
    static void Type(const QString& text)
    {
        // The target is looked up again for each character: with "new", the n goes to the grid and
        // opens the editor, and e and w go to that editor. Characters outside Latin-1 cannot be
        // typed this way.
        for (const QChar ch : text) {
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
            QApplication::processEvents();
        }
    }
    void Click(const QPoint& pos, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton)
    {
        // Press and release, then whatever they posted. A test that has to look between these
        // steps calls QTest directly.
        QTest::mouseClick(grid->viewport(), button, mods, pos);
        QApplication::processEvents();
    }
    void ClickCell(int row, int col, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Click(CellCentre(grid, row, col), mods);
    }
    std::vector<CCellID> Selected() const
    {
        // Cells come out row by row, and the fixed row and column are scanned too, so a header
        // cell that was wrongly selected would show up in the count.
        std::vector<CCellID> out;
        for (int r = 0; r < grid->GetRowCount(); ++r)
            for (int c = 0; c < grid->GetColumnCount(); ++c)
                if (grid->IsCellSelected(r, c))
                    out.emplace_back(r, c);
        return out;
    }

    GridTestOwner owner;
    CGridCtrl* grid = nullptr;
};

TEST_F(GridEditTest, TheFirstKeyDecidesHowTheEditStarts)
{
    // The cases run one after another on the same cell. This works because Escape at the end of
    // each round brings back "r1c1" for the next.
    struct Case {
        const char* name;
        std::function<void()> press;
        QString text;
        int cursor;
        bool allSelected;
    } cases[] = {
        {"a letter replaces the text", [] { Key(Qt::Key_X); }, QStringLiteral("x"), 1, false},
        {"Backspace drops the last character", [] { Key(Qt::Key_Backspace); }, QStringLiteral("r1c"), 3, false},
        {"Enter keeps the text, caret at the end", [] { Key(Qt::Key_Return); }, QStringLiteral("r1c1"), 4, false},
        {"F2 keeps the text, caret at the end", [] { Key(Qt::Key_F2); }, QStringLiteral("r1c1"), 4, false},
        {"a dollar sign is typed, not taken for a key", [] { Type(QStringLiteral("$")); }, QStringLiteral("$"), 1,
         false},
        {"space selects the text", [] { Key(Qt::Key_Space); }, QStringLiteral("r1c1"), 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.press();
        CInPlaceEdit* editor = Editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), c.text);
        EXPECT_EQ(editor->cursorPosition(), c.cursor);
        // An empty editor would have a selection equal to its text, so emptiness is ruled out
        // before calling the text selected.
        EXPECT_EQ(editor->selectedText() == editor->text() && !editor->text().isEmpty(), c.allSelected);
        EXPECT_TRUE(editor->hasFocus());
        Key(Qt::Key_Escape);
        EXPECT_EQ(Editor(), nullptr);
        EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("r1c1"));
    }
    // Six edits were opened and cancelled, and none of them may have reported an end.
    EXPECT_TRUE(owner.Of(GN_ENDEDIT).empty());
}

TEST_F(GridEditTest, EnterStoresTheTextAndTellsTheOwner)
{
    Type(QStringLiteral("new"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("new"));
    EXPECT_TRUE(grid->GetModified(1, 1));
    // Comparing the whole list checks the number of notices as well as the cell: one begin and one
    // end for three typed letters and Enter.
    EXPECT_EQ(owner.Of(GN_BEGINEDIT), (std::vector<GridNotice>{{GN_BEGINEDIT, 1, 1}}));
    EXPECT_EQ(owner.Of(GN_ENDEDIT), (std::vector<GridNotice>{{GN_ENDEDIT, 1, 1}}));
    // Enter ends the edit in place; it does not step to the next row.
    EXPECT_EQ(grid->GetFocusCell(), CCellID(1, 1));
    EXPECT_TRUE(grid->hasFocus());
}

TEST_F(GridEditTest, EscapeRestoresTheTextAndSendsNoEndEdit)
{
    Type(QStringLiteral("zzz"));
    Key(Qt::Key_Escape);
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("r1c1"));
    EXPECT_TRUE(owner.Of(GN_ENDEDIT).empty());
    // Typing alone does not mark a cell as modified; the text has to be stored first.
    EXPECT_FALSE(grid->GetModified(1, 1));
}

TEST_F(GridEditTest, ArrowsEndATypedEditAndEditingMovesOn)
{
    Type(QStringLiteral("a"));
    Key(Qt::Key_Down);
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("a"));
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 1));
    // Nothing was pressed to open this editor. Leaving the first one with an arrow opens the next
    // cell's by itself.
    CInPlaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetRow(), 2);
    EXPECT_EQ(editor->selectedText(), QStringLiteral("r2c1"));   // the next cell starts selected
    // As "r2c1" is selected, the b replaces it rather than being added to it.
    Type(QStringLiteral("b"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->GetItemText(2, 1), QStringLiteral("b"));
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 2));
    ASSERT_NE(Editor(), nullptr);
    Key(Qt::Key_Escape);
}

TEST_F(GridEditTest, InAClickStartedEditArrowsMoveTheCaretUnlessCtrlIsHeld)
{
    // F2 stands in for a click here: both start an edit in which plain arrows belong to the text.
    Key(Qt::Key_F2);
    CInPlaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    Key(Qt::Key_Left);
    Key(Qt::Key_Down);
    // The same pointer shows that the editor was kept, not closed and opened again. Left moved the
    // caret from 4 to 3, and Down changed nothing.
    EXPECT_EQ(Editor(), editor);
    EXPECT_EQ(editor->cursorPosition(), 3);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(1, 1));
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 1));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetRow(), 2);
    Key(Qt::Key_Escape);
}

TEST_F(GridEditTest, ClickingTheFocusCellEditsOnRelease)
{
    const QPoint pos = CellCentre(grid, 1, 1);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    // The press on the focus cell just prepares the edit, so nothing may be open until the button
    // is released.
    EXPECT_EQ(Editor(), nullptr);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    CInPlaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    // The caret stands behind the four characters of "r1c1", with nothing selected, as after F2.
    EXPECT_EQ(editor->cursorPosition(), 4);
    EXPECT_FALSE(editor->hasSelectedText());
    // No click is reported for a press that prepared an edit.
    EXPECT_TRUE(owner.Of(NM_CLICK).empty());
    Key(Qt::Key_Escape);

    // A click elsewhere only moves the focus.
    ClickCell(3, 2);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 2));
}

TEST_F(GridEditTest, TheEditorWidensUpToTheGridsRightEdgeOnly)
{
    grid->SetFocusCell(1, 2);
    Type(QStringLiteral("wide text that needs room"));
    CInPlaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    QRect cell;
    grid->GetCellRect(1, 2, &cell);
    // The cell is 70 pixels wide and the text needs more, so the editor grows to the right while
    // its left edge stays on the cell.
    EXPECT_GT(editor->geometry().right(), cell.right());
    EXPECT_EQ(editor->geometry().left(), cell.left());
    Key(Qt::Key_Escape);

    grid->SetFocusCell(1, 4);
    Type(QStringLiteral("a text far too long for anything the grid could show in one line"));
    editor = Editor();
    ASSERT_NE(editor, nullptr);
    // QRect::right() is the last pixel inside, hence the + 1. The columns end at 5 * 70 = 350, but
    // the editor may go on to the edge of the viewport.
    EXPECT_EQ(editor->geometry().right() + 1, grid->viewport()->width());
    SaveScreenshot(&owner, QStringLiteral("grid_editor"));
    Key(Qt::Key_Escape);
}

TEST_F(GridEditTest, TabMovesAcrossAndWrapsButStaysOnTheLastCell)
{
    struct Case {
        CCellID from;
        Qt::KeyboardModifiers mods;
        // Tab in the last column goes to the first column that is not fixed, one row down: (1, 4)
        // to (2, 1). Shift reverses this, and at either end of the grid the focus cell stays.
        CCellID to;
    } cases[] = {
        {{1, 1}, Qt::NoModifier, {1, 2}},
        {{1, 4}, Qt::NoModifier, {2, 1}},
        {{7, 4}, Qt::NoModifier, {7, 4}},
        {{2, 1}, Qt::ShiftModifier, {1, 4}},
        {{1, 1}, Qt::ShiftModifier, {1, 1}},
    };
    for (const Case& c : cases) {
        grid->SetFocusCell(c.from);
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, so the test has to send that.
        Key(c.mods & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, c.mods);
        EXPECT_EQ(grid->GetFocusCell(), c.to) << c.from.row << "," << c.from.col;
        // Even where the cell cannot move, the keyboard focus must not pass on to another widget.
        EXPECT_EQ(QApplication::focusWidget(), grid);
    }
}

TEST_F(GridEditTest, VetoedBeginEditStopsTypingAndDelete)
{
    // An answer of -1 refuses the notice. Typing and Delete both ask GN_BEGINEDIT first, so one
    // answer stops both.
    owner.answers[GN_BEGINEDIT] = -1;
    Type(QStringLiteral("q"));
    EXPECT_EQ(Editor(), nullptr);
    Key(Qt::Key_Delete);
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("r1c1"));

    owner.answers.clear();
    Key(Qt::Key_Delete);
    EXPECT_EQ(grid->GetItemText(1, 1), QString());
    // Delete counts as a complete edit and reports its end. The single notice comes from the
    // second Delete; the refused attempts sent none.
    EXPECT_EQ(owner.Of(GN_ENDEDIT).size(), 1u);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(1, 1));
}

TEST_F(GridEditTest, VetoedEndEditPutsTheOldTextBack)
{
    owner.answers[GN_ENDEDIT] = -1;
    Type(QStringLiteral("refused"));
    Key(Qt::Key_Return);
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("r1c1"));
    EXPECT_FALSE(grid->GetModified(1, 1));
    // The owner is asked once, and its refusal is final.
    EXPECT_EQ(owner.Of(GN_ENDEDIT).size(), 1u);
}

TEST_F(GridEditTest, AReleaseReportsSelectionThenClickThenTheCommand)
{
    QSignalSpy commands(grid, &CGridCtrl::Command);
    // Not the Click helper, because that processes events and would deliver the command before the
    // count of 0 is checked.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 3, 2));
    EXPECT_EQ(commands.count(), 0);   // posted, not sent
    // The order matters to an owner that reads the grid in its handlers: by NM_CLICK the focus and
    // selection have been reported.
    const std::vector<GridNotice> expected = {
        {GN_FOCUSCHANGED, 3, 2}, {GN_SELCHANGING, 3, 2}, {GN_SELCHANGED, 3, 2}, {NM_CLICK, 3, 2}};
    EXPECT_EQ(owner.notices, expected);
    QApplication::processEvents();
    ASSERT_EQ(commands.count(), 1);
    // The command carries the control's ID, set to 1200 in SetUp.
    EXPECT_EQ(commands.at(0).at(0).toInt(), 1200);

    // Outside the cells the click carries no cell and posts nothing.
    owner.Clear();
    // Five pixels from the right edge is beyond the last column, which ends at 350, though still
    // level with the rows.
    Click(QPoint(grid->viewport()->width() - 5, 100));
    EXPECT_EQ(owner.Of(NM_CLICK), (std::vector<GridNotice>{{NM_CLICK, -1, -1}}));
    EXPECT_EQ(commands.count(), 1);
}

TEST_F(GridEditTest, RightClicksMoveTheFocusOnlyOnACell)
{
    // Two rows by two columns, the four cells that must still be selected at the end.
    grid->SetSelectedRange(2, 2, 3, 3);
    grid->SetFocusCell(2, 2);
    owner.Clear();
    Click(QPoint(grid->viewport()->width() - 5, 100), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(owner.Of(NM_RCLICK), (std::vector<GridNotice>{{NM_RCLICK, -1, -1}}));
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 2));

    Click(CellCentre(grid, 5, 4), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(5, 4));
    EXPECT_EQ(owner.Of(NM_RCLICK).back(), (GridNotice{NM_RCLICK, 5, 4}));
    EXPECT_EQ(Selected().size(), 4u);   // the selection stays
}

TEST_F(GridEditTest, ClicksWithShiftAndCtrlShapeTheSelection)
{
    ClickCell(2, 1);
    ClickCell(4, 3, Qt::ShiftModifier);
    // Rows 2 to 4 by columns 1 to 3 make nine cells; the two Ctrl clicks below take one away and
    // add one.
    EXPECT_EQ(Selected().size(), 9u);
    EXPECT_EQ(grid->GetSelectedCellRange(), CCellRange(2, 1, 4, 3));

    // Ctrl on a selected cell takes it out and leaves the rest.
    ClickCell(3, 2, Qt::ControlModifier);
    EXPECT_EQ(Selected().size(), 8u);
    EXPECT_FALSE(grid->IsCellSelected(3, 2));
    // Ctrl on an unselected cell adds it to what was selected.
    ClickCell(6, 4, Qt::ControlModifier);
    EXPECT_TRUE(grid->IsCellSelected(6, 4));
    EXPECT_EQ(Selected().size(), 9u);

    // After a plain arrow key the selection starts at the new focus cell.
    Key(Qt::Key_Up);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(5, 4));
    EXPECT_EQ(Selected(), (std::vector<CCellID>{{5, 4}}));
    ClickCell(6, 3, Qt::ShiftModifier);
    // The second corner lies to the left of the start, and the range is still given with its
    // smaller row and column first.
    EXPECT_EQ(grid->GetSelectedCellRange(), CCellRange(5, 3, 6, 4));
    // Shift with an arrow extends from the same start.
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(6, 4));
    // The focus moves from (6, 3) to (6, 4) while the start stays at (5, 4), so column 3 drops out
    // and the selection gets smaller.
    EXPECT_EQ(grid->GetSelectedCellRange(), CCellRange(5, 4, 6, 4));
}

TEST_F(GridEditTest, NavigationKeysMoveTheFocus)
{
    grid->SetRowHeight(6, 0);   // a hidden row is stepped over
    struct Case {
        CCellID from;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        CCellID to;
    } cases[] = {
        {{5, 2}, Qt::Key_Down, Qt::NoModifier, {7, 2}},
        {{7, 2}, Qt::Key_Down, Qt::NoModifier, {7, 2}},
        {{1, 2}, Qt::Key_Up, Qt::NoModifier, {1, 2}},
        {{3, 1}, Qt::Key_Left, Qt::NoModifier, {3, 1}},
        {{3, 2}, Qt::Key_End, Qt::NoModifier, {3, 4}},
        {{3, 2}, Qt::Key_End, Qt::ControlModifier, {7, 4}},
        {{3, 3}, Qt::Key_Home, Qt::NoModifier, {3, 1}},
        {{5, 3}, Qt::Key_Home, Qt::ControlModifier, {1, 1}},
        // All rows fit: paging does not move the view, so the focus goes to the end.
        {{2, 2}, Qt::Key_PageDown, Qt::NoModifier, {7, 2}},
        {{5, 2}, Qt::Key_PageUp, Qt::NoModifier, {1, 2}},
    };
    for (const Case& c : cases) {
        grid->SetFocusCell(c.from);
        Key(c.key, c.mods);
        EXPECT_EQ(grid->GetFocusCell(), c.to) << c.from.row << "," << c.from.col << " key " << c.key;
    }
    // None of the navigation keys may be taken as the start of an edit.
    EXPECT_EQ(Editor(), nullptr);
}

TEST_F(GridEditTest, DraggingSelectsFromThePressToThePointer)
{
    const QPoint from = CellCentre(grid, 2, 1);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(grid->viewport(), CellCentre(grid, 3, 2));
    QTest::mouseMove(grid->viewport(), CellCentre(grid, 4, 3));
    // The focus cell follows the pointer during the drag, before the button is released.
    EXPECT_EQ(grid->GetFocusCell(), CCellID(4, 3));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 4, 3));
    EXPECT_EQ(grid->GetSelectedCellRange(), CCellRange(2, 1, 4, 3));
    EXPECT_EQ(Selected().size(), 9u);
    // A drag is reported as one click on the cell where the button went down, not where it came
    // up.
    EXPECT_EQ(owner.Of(NM_CLICK), (std::vector<GridNotice>{{NM_CLICK, 2, 1}}));

    // A press on the header row selects whole columns.
    ClickCell(0, 2);
    // The fixed row is left out: the column selection runs from row 1 to row 7.
    EXPECT_EQ(grid->GetSelectedCellRange(), CCellRange(1, 2, 7, 2));
    // And on the fixed column whole rows.
    ClickCell(3, 0);
    EXPECT_EQ(grid->GetSelectedCellRange(), CCellRange(3, 1, 3, 4));
}

TEST_F(GridEditTest, DraggingBelowTheGridScrollsAndExtendsTheSelection)
{
    grid->SetRowCount(40);
    // The first eight rows were sized in SetUp; the added ones need the same height to make the
    // grid far taller than its 240 pixel window.
    for (int r = 8; r < 40; ++r)
        grid->SetRowHeight(r, 22);
    FillGridTexts(grid);
    grid->UpdateScrollBars();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 2, 2));
    // The pointer leaves the window downwards; the grid keeps scrolling by itself.
    QCursor::setPos(grid->viewport()->mapToGlobal(QPoint(100, grid->viewport()->height() + 60)));
    // Waits for the view to reach row 4 instead of a fixed time, with a limit so that a grid that
    // never scrolls fails the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->GetTopLeftCell().row >= 4; }, testwait::kHangMs));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 2, 2));
    const int reached = grid->GetFocusCell().row;
    EXPECT_GT(reached, 8);
    const CCellRange selection = grid->GetSelectedCellRange();
    EXPECT_EQ(selection.GetMinRow(), 2);
    // One row of slack is allowed between the focus cell and the end of the selection.
    EXPECT_GE(selection.GetMaxRow(), reached - 1);
}

TEST_F(GridEditTest, SelectAllByCommandAndByKeys)
{
    Key(Qt::Key_A, Qt::ControlModifier);
    // All 7 x 4 cells outside the fixed row and column, announced by one pair of notices and not
    // cell by cell.
    EXPECT_EQ(Selected().size(), 7u * 4u);
    EXPECT_EQ(owner.Codes(), (std::vector<int>{GN_SELCHANGING, GN_SELCHANGED}));
    EXPECT_EQ(CommandId(grid->GetSelectAllAction()), ID_EDIT_SELECT_ALL);
    // Turning selection off must also clear what is selected now, besides disabling the action.
    grid->EnableSelection(false);
    EXPECT_FALSE(grid->GetSelectAllAction()->isEnabled());
    EXPECT_TRUE(Selected().empty());
}

TEST_F(GridEditTest, ListModeSelectsWholeRows)
{
    grid->SetListMode(true);
    ClickCell(3, 2);
    EXPECT_EQ(grid->GetSelectedCellRange(), CCellRange(3, 1, 3, 4));
    ClickCell(5, 3, Qt::ShiftModifier);
    // The clicked columns do not matter in list mode; the range takes rows 3 to 5 over columns 1
    // to 4.
    EXPECT_EQ(grid->GetSelectedCellRange(), CCellRange(3, 1, 5, 4));
    Key(Qt::Key_Down);
    EXPECT_EQ(grid->GetSelectedCellRange(), CCellRange(6, 1, 6, 4));
}

TEST_F(GridEditTest, AHeaderClickSortsWhenAsked)
{
    grid->SetHeaderSort(true);
    // The other rows keep texts such as "r4c2", which sort between m and z, so a comes first
    // ascending and z first descending.
    grid->SetItemText(1, 2, QStringLiteral("m"));
    grid->SetItemText(2, 2, QStringLiteral("z"));
    grid->SetItemText(3, 2, QStringLiteral("a"));
    ClickCell(0, 2);
    EXPECT_EQ(grid->GetSortColumn(), 2);
    EXPECT_TRUE(grid->GetSortAscending());
    EXPECT_EQ(grid->GetItemText(1, 2), QStringLiteral("a"));
    ClickCell(0, 2);
    EXPECT_FALSE(grid->GetSortAscending());
    EXPECT_EQ(grid->GetItemText(1, 2), QStringLiteral("z"));
    // The heading is not sorted along with the rows below it.
    EXPECT_EQ(grid->GetItemText(0, 2), QStringLiteral("r0c2"));
}

class GridBorderTest : public GridEditTest {
protected:
    // The border between columns 1 and 2 in the header row.
    QPoint Border() const { return QPoint(2 * 70 - 1, 10); }
};

TEST_F(GridBorderTest, ADragSizesTheColumnAndAReleaseWhereItStartedChangesNothing)
{
    // The hover comes first because it puts the grid into its over-the-border mode, which the
    // press then turns into sizing.
    HoverAt(grid->viewport(), Border());
    ASSERT_EQ(grid->GetMouseMode(), int(CGridCtrl::MOUSE_OVER_COL_DIVIDE));
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, Border());
    EXPECT_EQ(grid->GetMouseMode(), int(CGridCtrl::MOUSE_SIZING_COL));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, Border());
    // The rule for a real drag would give 139 - 70 = 69 here, and a plain click on a border would
    // cost the column a pixel.
    EXPECT_EQ(grid->GetColumnWidth(1), 70);
    EXPECT_TRUE(owner.Of(NM_CLICK).empty());

    HoverAt(grid->viewport(), Border());
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, Border());
    QTest::mouseMove(grid->viewport(), Border() + QPoint(35, 4));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, Border() + QPoint(35, 4));
    // 139 + 35 - 70 = 104, measured from the column's left edge at 70.
    EXPECT_EQ(grid->GetColumnWidth(1), Border().x() + 35 - 70);   // up to the pixel released on

    // Dragged left past the column's start it hides, not goes negative.
    const QPoint border(70 + grid->GetColumnWidth(1) - 1, 10);
    HoverAt(grid->viewport(), border);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, border);
    // Released at x = 20, the width would be 20 - 70 = -50; it stops at 0.
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_EQ(grid->GetColumnWidth(1), 0);
}

TEST_F(GridBorderTest, ADoubleClickOnABorderSizesTheColumnToItsWidestCell)
{
    grid->SetItemText(4, 1, QStringLiteral("the widest text of this column"));
    // The expected width is taken from the cell itself, so the test does not depend on the font in
    // use.
    const int widest = grid->GetCell(4, 1)->GetCellExtent(nullptr).width();
    HoverAt(grid->viewport(), Border());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, Border());
    EXPECT_EQ(grid->GetColumnWidth(1), widest);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(owner.Of(NM_DBLCLK).empty());

    // On a cell, a double click edits and is reported.
    HoverAt(grid->viewport(), CellCentre(grid, 3, 3));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 3, 3));
    EXPECT_EQ(owner.Of(NM_DBLCLK), (std::vector<GridNotice>{{NM_DBLCLK, 3, 3}}));
}

class GridTitleTipTest : public GridEditTest {
protected:
    CTitleTip* Tip() const { return grid->GetTitleTip(); }
};

TEST_F(GridTitleTipTest, ShownOnlyForTextThatDoesNotFit)
{
    const QString longText = QStringLiteral("a text that is far wider than its cell");
    grid->SetItemText(3, 2, longText);
    // "r2c2" fits into 70 pixels, so hovering over it must show nothing.
    HoverAt(grid->viewport(), CellCentre(grid, 2, 2));
    EXPECT_FALSE(Tip()->isVisible());

    HoverAt(grid->viewport(), CellCentre(grid, 3, 2));
    ASSERT_TRUE(Tip()->isVisible());
    // Trimmed, because spaces around the text are not what is being tested.
    EXPECT_EQ(Tip()->Text().trimmed(), longText);
    QRect cell;
    grid->GetCellRect(3, 2, &cell);
    // The tip's position is in screen coordinates, so the cell's corner has to be mapped from the
    // viewport before comparing.
    EXPECT_EQ(Tip()->geometry().topLeft(), grid->viewport()->mapToGlobal(cell.topLeft()));
    EXPECT_GT(Tip()->width(), cell.width());
    SaveScreenshot(Tip(), QStringLiteral("grid_title_tip"));

    Key(Qt::Key_Right);   // any key hides it
    EXPECT_FALSE(Tip()->isVisible());
}

TEST_F(GridTitleTipTest, NoTipWhileTheApplicationIsInactive)
{
    grid->SetItemText(3, 2, QStringLiteral("a text that is far wider than its cell"));
    // Taking away the keyboard focus stands in for switching to another application; the assertion
    // confirms that no widget has it.
    grid->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    HoverAt(grid->viewport(), CellCentre(grid, 3, 2));
    EXPECT_FALSE(Tip()->isVisible());
}

TEST_F(GridTitleTipTest, AClickOnTheTipLandsOnItsCell)
{
    grid->SetItemText(4, 3, QStringLiteral("a text that is far wider than its cell"));
    HoverAt(grid->viewport(), CellCentre(grid, 4, 3));
    ASSERT_TRUE(Tip()->isVisible());
    QSignalSpy commands(grid, &CGridCtrl::Command);
    // The tip lies on the cell's top left corner, so (6, 6) in the tip is also a point inside cell
    // (4, 3).
    QTest::mouseClick(Tip(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(Tip()->isVisible());
    EXPECT_EQ(grid->GetFocusCell(), CCellID(4, 3));
    // Exactly one click is reported, with the cell under the tip, as if the tip had not been
    // there.
    EXPECT_EQ(owner.Of(NM_CLICK), (std::vector<GridNotice>{{NM_CLICK, 4, 3}}));
}

} // namespace
