/*
 * Drives CListCtrlEx through its own calls and through mouse events, then checks the values it
 * returns, the entries it writes to a profile and the pixels or texts it paints. The ListCtrlTest
 * fixture gives each test a fresh list, an empty profile in a temporary folder and three known
 * strings, and afterwards undoes the application-wide settings. Tests of the layout describe
 * columns first and then load them, while tests of the painting add columns and rows, show the
 * list and read its viewport. BlockModel and TextModel stand in for models the list does not own,
 * and TextList pairs a list with such a model so that two lists can be compared pixel by pixel.
 */
#include "controls/ControlSettings.h"
#include "controls/ListCtrlEx.h"
#include "controls/ListModel.h"

#include "platform/Profile.h"
#include "resources/strings/StringTable.h"
#include "support/RecordingPaintDevice.h"
#include "support/WidgetTest.h"
#include "tests/support/Screenshot.h"

#include <QMouseEvent>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

const QString Section = QStringLiteral("Dialogs\\ConnManager");
// LoadColumns and SaveColumns are given Section, yet the entries themselves lie in this
// subsection, so tests that read or write the profile directly must use this name.
const QString Columns = QStringLiteral("Dialogs\\ConnManager\\Columns");

// A model of the kind table windows bring: rows made up on demand, colours
// from the model's own roles, rows added in blocks.
class BlockModel : public QAbstractTableModel {
public:
    int rows = 0;
    // A table has no children, so a valid parent gives 0 rows; the same holds for columns.
    // Answering with the row count there would present every cell as the root of another table.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return QStringLiteral("r%1c%2").arg(index.row()).arg(index.column());
        // Odd rows bring their own background. Even rows fall through to an empty QVariant, which
        // leaves them the list's background, so one picture can show both cases.
        if (role == Qt::BackgroundRole && index.row() % 2)
            return QColor(255, 255, 200);
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QStringLiteral("H%1").arg(section);
        return QVariant();
    }
    // Needs a count of at least 1, since Qt takes the last new row as an inclusive index: three
    // rows appended to an empty model are announced as 0 to 2. The counter must change between the
    // begin and end calls, because views compare the model before and after.
    void Append(int count)
    {
        beginInsertRows(QModelIndex(), rows, rows + count - 1);
        rows += count;
        endInsertRows();
    }
    // Nothing is stored for a row, so inserting only raises the counter. The texts still follow
    // the row numbers afterwards, and what moves is whatever a view keeps per row, such as colour
    // records.
    void InsertAt(int row, int count)
    {
        beginInsertRows(QModelIndex(), row, row + count - 1);
        rows += count;
        endInsertRows();
    }
    void RemoveAt(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        --rows;
        endRemoveRows();
    }
};

// One row: a short label, then the text under test.
class TextModel : public QAbstractTableModel {
public:
    QString text;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        return index.column() == 0 ? QStringLiteral("a") : text;
    }
    void Set(const QString& value)
    {
        text = value;
        // Only the second cell is announced as changed, which is enough for the view to fetch and
        // paint the new text; without the signal a shown list could keep the old one.
        emit dataChanged(index(0, 1), index(0, 1));
    }
};

// A list over a TextModel, its first column 40 pixels wide.
struct TextList {
    // Declared before the list so that it is destroyed after it: the view never outlives the model
    // it points to.
    TextModel model;
    CListCtrlEx list;
    explicit TextList(const QFont& font)
    {
        list.setFont(font);
        list.setModel(&model);
        list.setColumnWidth(0, 40);
        list.resize(600, 80);
        list.show();
    }
    // The room the second cell gives its text.
    int Room() const { return list.visualRect(model.index(0, 1)).width() - 2 * CListCtrlEx::CellTextInset; }
    // The second cell's pixels from its left edge to the end of its text's room.
    QImage TextArea(int room)
    {
        const QRect cell = list.visualRect(model.index(0, 1));
        // The right inset is left out and the width comes from the caller, not from the column.
        // Pictures of a narrow and of a wide column therefore have the same size and can be
        // compared directly.
        return list.viewport()->grab(QRect(cell.x(), cell.y(), CListCtrlEx::CellTextInset + room, cell.height())).toImage();
    }
};

// Delivers one mouse event straight to the widget and returns once it is handled, so the next line
// can check the effect. A move carries no button of its own, only those in held. That argument is
// the state after the event: LeftButton for a press, NoButton for a release.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& p, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(p), target->mapToGlobal(QPointF(p)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

class ListCtrlTest : public WidgetTest {
protected:
    // The profile and the strings are in place before the list is created, so nothing the list
    // looks up comes from the real application. In a string, the part before the line feed is the
    // heading and the part after it is the header's tip.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        profile = std::make_unique<CProfile>(folder.filePath(QStringLiteral("profile.ini")));
        SetAppProfile(profile.get());
        OverrideResStrings({{9001, QStringLiteral("Slot\nSlot Number")},
                            {9002, QStringLiteral("Name\nConnection Name")},
                            {9003, QStringLiteral("Server")}});   // no line feed: no heading
        list = std::make_unique<CListCtrlEx>();
        list->resize(400, 240);
    }
    // The list goes first, while the profile is still set. The application's pointer is cleared
    // next, because the fixture still owns the profile and frees it later. The strings and the
    // transparent selection are shared by the whole process and would otherwise leak into the next
    // test.
    void TearDown() override
    {
        list.reset();
        SetAppProfile(nullptr);
        OverrideResStrings({});
        SetTransparentSelection(false);
    }
    void Describe()
    {
        list->m_arrColumns = {LCCOLUMNEX{9001, 0, 50, 0, true}, LCCOLUMNEX{9002, 0, 120, 1, true},
                              LCCOLUMNEX{9003, 1, 80, 2, true}};
    }
    // A failed assertion here leaves only this helper and not the calling test, which then goes on
    // with a window that was not exposed.
    void Show()
    {
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    void AddRows(int n)
    {
        for (int i = 0; i < n; ++i)
            list->InsertItem(i, QString());
    }
    // Paints the viewport anew on each call, so a changed setting shows without waiting for a
    // repaint. The coordinates start below the header and are pixels of the image, which match
    // widget coordinates at a device pixel ratio of 1.
    QColor Pixel(int x, int y) { return list->viewport()->grab().toImage().pixelColor(x, y); }

    // Members are destroyed in reverse order, so the folder holding the ini file is removed only
    // after the profile is gone.
    QTemporaryDir folder;
    std::unique_ptr<CProfile> profile;
    std::unique_ptr<CListCtrlEx> list;
};

TEST_F(ListCtrlTest, ColumnsComeFromTheirStringsAndAnEmptyProfile)
{
    Describe();
    list->LoadColumns(Section);
    ASSERT_EQ(list->GetColumnCount(), 3);
    EXPECT_EQ(list->GetColumnText(0), QStringLiteral("Slot"));
    // Tip numbers run one above column numbers: tip 1 belongs to column 0 and tip 3 to column 2.
    EXPECT_EQ(list->HeaderTipText(1), QStringLiteral("Slot Number"));
    EXPECT_EQ(list->GetColumnText(2), QString());   // a string without a line feed
    EXPECT_EQ(list->HeaderTipText(3), QString());
    EXPECT_EQ(list->GetColumnWidth(1), 120);
    EXPECT_EQ(list->GetColumnOrder(2), 2);
    // Tips cover their columns as shown: 50 wide, then 120.
    EXPECT_EQ(list->HeaderTipAt(QPoint(60, 5)), QStringLiteral("Connection Name"));
    // Column 1 now covers 0 to 119 and column 0 covers 120 to 169. The point at 60 lies over
    // column 1 both before and after the move, so it is the point at 130 that proves the tips were
    // laid out again.
    list->SetColumnOrder(1, 0);
    list->UpdateHeaderTips();
    EXPECT_EQ(list->HeaderTipAt(QPoint(60, 5)), QStringLiteral("Connection Name"));
    EXPECT_EQ(list->HeaderTipAt(QPoint(130, 5)), QStringLiteral("Slot Number"));
    EXPECT_EQ(list->GetSortColumn(), -1);
    EXPECT_FALSE(list->m_bAutosizingColumns);
    EXPECT_FALSE(list->m_bDraggableGridlines);
}

TEST_F(ListCtrlTest, LayoutRoundTripsThroughTheProfile)
{
    Describe();
    list->LoadColumns(Section);
    list->SetColumnWidth(1, 140);
    list->ShowColumn(0, false);   // remembers 50
    list->SetColumnOrder(2, 0);
    list->SetSortColumn(1, false);
    list->m_bDraggableGridlines = true;
    list->SaveColumns(Section);

    // The defaults passed to these reads differ from the values expected, so a missing entry
    // cannot pass. The sort entries use -9 because -1 is a real value there: it is the state of a
    // descending sort.
    EXPECT_EQ(profile->GetProfileInt(Columns, QStringLiteral("Width0"), -1), 50);   // not 0
    EXPECT_EQ(profile->GetProfileInt(Columns, QStringLiteral("Visible0"), -1), 0);
    EXPECT_EQ(profile->GetProfileInt(Columns, QStringLiteral("Width1"), -1), 140);
    EXPECT_EQ(profile->GetProfileInt(Columns, QStringLiteral("Order2"), -1), 0);
    EXPECT_EQ(profile->GetProfileInt(Columns, QStringLiteral("SortColumn"), -9), 1);
    EXPECT_EQ(profile->GetProfileInt(Columns, QStringLiteral("SortColumnState"), -9), -1);
    EXPECT_EQ(profile->GetProfileInt(Columns, QStringLiteral("AutosizingColumns"), -9), 0);
    EXPECT_EQ(profile->GetProfileInt(Columns, QStringLiteral("DraggableGridlines"), -9), 1);

    // A second list with the same descriptions shows that the saved layout wins over them: column
    // 1 comes back 140 wide, not 120, and column 2 comes first, not last.
    CListCtrlEx again;
    again.m_arrColumns = {LCCOLUMNEX{9001, 0, 50, 0, true}, LCCOLUMNEX{9002, 0, 120, 1, true},
                          LCCOLUMNEX{9003, 1, 80, 2, true}};
    again.LoadColumns(Section);
    EXPECT_EQ(again.GetColumnWidth(0), 0);
    EXPECT_FALSE(again.IsColumnVisible(0));
    EXPECT_EQ(again.GetColumnWidth(1), 140);
    EXPECT_EQ(again.GetColumnOrder(2), 0);
    EXPECT_EQ(again.GetSortState(1), -1);
    EXPECT_TRUE(again.m_bDraggableGridlines);
    again.ShowColumn(0, true);
    EXPECT_EQ(again.GetColumnWidth(0), 50);   // the remembered width comes back
}

// A stored sort column counts only together with a direction. With state 0 the list reports no
// sort column at all, although the profile names column 2.
TEST_F(ListCtrlTest, SortStateZeroShowsNoArrow)
{
    profile->WriteProfileInt(Columns, QStringLiteral("SortColumn"), 2);
    profile->WriteProfileInt(Columns, QStringLiteral("SortColumnState"), 0);
    Describe();
    list->LoadColumns(Section);
    EXPECT_EQ(list->GetSortColumn(), -1);
    EXPECT_EQ(list->GetSortState(2), 0);
}

TEST_F(ListCtrlTest, ShowingAndOrderingColumns)
{
    list->m_arrColumns = {LCCOLUMNEX{9001, 0, 0, 0, false}, LCCOLUMNEX{9002, 0, 60, 1, true},
                          LCCOLUMNEX{9003, 0, 60, 2, true}};
    list->LoadColumns(Section);
    EXPECT_EQ(list->GetColumnWidth(0), 0);
    list->ShowColumn(0, true);
    // The description gave a hidden column a width of 0, so there is no width to bring back and
    // the list falls back to 40. Otherwise the column would count as visible yet take no room.
    EXPECT_EQ(list->GetColumnWidth(0), 40);   // never shown with a width
    list->SetColumnWidth(0, 70);
    list->ShowColumn(0, true);                 // the state it already has
    EXPECT_EQ(list->GetColumnWidth(0), 70);

    // Positions out of range are clamped to the first or last place and the place reached is
    // returned: -5 gives 0 and 99 gives 2 among three columns. A column that does not exist gives
    // -1 instead.
    EXPECT_EQ(list->SetColumnOrder(2, -5), 0);
    EXPECT_EQ(list->SetColumnOrder(2, 99), 2);
    EXPECT_EQ(list->SetColumnOrder(7, 0), -1);
    EXPECT_EQ(list->GetColumnOrder(7), -1);
    EXPECT_FALSE(list->IsColumnVisible(7));
}

TEST_F(ListCtrlTest, HighlightTypeAboveTwoIsIgnored)
{
    // The call returns the type that was in force before it, so 2 is what a new list starts with.
    // The refused 3 returns 1 and leaves 1 in place.
    EXPECT_EQ(list->SetHighlightType(1), 2);
    EXPECT_EQ(list->SetHighlightType(3), 1);
    EXPECT_EQ(list->GetHighlightType(), 1);
}

TEST_F(ListCtrlTest, ColourRecordsFollowTheRowsOfAnyModel)
{
    BlockModel model;
    list->m_bPerCellColors = true;
    list->setModel(&model);
    model.Append(3);
    ASSERT_EQ(list->RowColors().size(), 3u);
    // Each row is marked by its own number in the red part of its text colour, so a record can be
    // recognised after rows have moved.
    for (int row = 0; row < 3; ++row)
        ASSERT_TRUE(list->SetCellColors(row, 1, LVCellColors{7, RgbRef(row, 0, 0), RgbRef(0, 0, row), 9}));

    model.InsertAt(1, 1);   // a row in the middle
    LVCellColors colors;
    ASSERT_TRUE(list->GetCellColors(2, 1, colors));
    EXPECT_EQ(colors.crText, RgbRef(1, 0, 0));
    EXPECT_EQ(colors.dwReserved1, 7u);
    EXPECT_EQ(colors.dwReserved2, 9u);
    ASSERT_TRUE(list->GetCellColors(1, 1, colors));
    EXPECT_EQ(colors.crBack, ColorAutomatic);   // a new row's background follows the list's

    // The rows are now the inserted one, old row 1 and old row 2. Removing the first must drop its
    // record and shift the others up by one, so red 1 is found at row 1 and red 2 at row 2.
    model.RemoveAt(0);
    ASSERT_EQ(list->RowColors().size(), 3u);
    ASSERT_TRUE(list->GetCellColors(1, 1, colors));
    EXPECT_EQ(colors.crText, RgbRef(1, 0, 0));
    ASSERT_TRUE(list->GetCellColors(2, 1, colors));
    EXPECT_EQ(colors.crText, RgbRef(2, 0, 0));
    // The model is local and dies before the fixture's list, so the list lets go of it first.
    list->setModel(nullptr);
}

TEST_F(ListCtrlTest, CellColoursBeyondARowsEntriesGrowIt)
{
    list->m_bPerCellColors = true;
    list->InsertColumn(0, QStringLiteral("a"), std::nullopt, 0, 50, 0);
    AddRows(1);
    // The row got its record while there was one column, so it holds one entry. Reading the second
    // cell fails and leaves it so, while writing that cell extends the entries to reach it.
    list->InsertColumn(1, QStringLiteral("b"), std::nullopt, 0, 50, 1);   // after the row came
    LVCellColors colors;
    EXPECT_FALSE(list->GetCellColors(0, 1, colors));
    EXPECT_EQ(list->RowColors()[0]->entries.size(), 1u);   // reading changes nothing
    EXPECT_TRUE(list->SetCellColors(0, 1, LVCellColors{0, RgbRef(1, 1, 1), RgbRef(2, 2, 2), 0}));
    ASSERT_TRUE(list->GetCellColors(0, 1, colors));
    EXPECT_EQ(colors.crBack, RgbRef(2, 2, 2));
    EXPECT_FALSE(list->SetCellColors(1, 0, colors));   // no such row

    list->m_bPerCellColors = false;
    EXPECT_FALSE(list->GetCellColors(0, 1, colors));
}

// Each channel moves by 16 on its own: values up to 127 go up and values from 128 go down. So 127,
// 128, 200 becomes 143, 112, 184, and neither end of the range can overflow. A colour set
// explicitly replaces this one.
TEST_F(ListCtrlTest, AutomaticGridColourMovesTheBackgroundTowardTheMiddle)
{
    struct Case {
        ColorRef back, grid;
    };
    for (const Case c : {Case{RgbRef(255, 255, 255), RgbRef(239, 239, 239)}, Case{RgbRef(0, 0, 0), RgbRef(16, 16, 16)},
                         Case{RgbRef(127, 128, 200), RgbRef(143, 112, 184)}}) {
        list->SetBkColor(c.back);
        EXPECT_EQ(list->GetGridColor(), c.grid) << std::hex << c.back;
    }
    list->SetGridLineColor(RgbRef(1, 2, 3));
    EXPECT_EQ(list->GetGridColor(), RgbRef(1, 2, 3));
}

TEST_F(ListCtrlTest, GridLinesFollowTheDisplayOrder)
{
    list->SetBkColor(RgbRef(255, 255, 255));
    const int widths[] = {50, 70, 90};
    for (int i = 0; i < 3; ++i)
        list->InsertColumn(i, QStringLiteral("c%1").arg(i), std::nullopt, 0, widths[i], i);
    AddRows(3);
    list->SetGridLines(true);
    list->SetGridLineStyle(CListCtrlEx::GridVertical | CListCtrlEx::GridHorizontal);
    list->SetColumnOrder(2, 0);   // shown as 2, 0, 1
    Show();
    // Half way down the first row, clear of the horizontal line on the row's last pixel.
    const int y = list->RowHeight() / 2;
    const QColor grid(239, 239, 239);
    // Each line is the last pixel of its column as shown: widths 90, 50 and 70 end at 89, 139 and
    // 209. In index order the lines would fall at 49, 119 and 209, so only the first two of those
    // can tell the orders apart.
    for (int x : {89, 139, 209})
        EXPECT_EQ(Pixel(x, y), grid) << x;
    for (int x : {49, 119})   // where index order would put them
        EXPECT_EQ(Pixel(x, y), QColor(Qt::white)) << x;
    EXPECT_EQ(Pixel(20, list->RowHeight() - 1), grid);   // under the first row
    EXPECT_EQ(Pixel(20, 3 * list->RowHeight() + 5), QColor(Qt::white));   // below the last row
}

// A list with no rows yet is ruled too, so that turning the lines on or off
// shows at once on a table still empty.
TEST_F(ListCtrlTest, AnEmptyListShowsItsGridLinesAndLosesThem)
{
    list->SetBkColor(RgbRef(255, 255, 255));
    list->InsertColumn(0, QStringLiteral("a"), std::nullopt, 0, 50, 0);
    list->InsertColumn(1, QStringLiteral("b"), std::nullopt, 0, 70, 1);
    list->SetGridLineStyle(CListCtrlEx::GridVertical | CListCtrlEx::GridHorizontal);
    const QColor grid(239, 239, 239);
    const int h = list->RowHeight();
    list->resize(300, 8 * h);
    struct Case {
        bool on;
        QColor expected;
    };
    // The same list is used for both cases, so the second one checks that lines already painted go
    // away again.
    for (const Case& c : {Case{true, grid}, Case{false, QColor(Qt::white)}}) {
        list->SetGridLines(c.on);
        Show();
        EXPECT_EQ(Pixel(49, h / 2), c.expected) << c.on;       // the first column's right edge
        EXPECT_EQ(Pixel(20, h - 1), c.expected) << c.on;       // where the first row would end
        EXPECT_EQ(Pixel(20, 3 * h - 1), c.expected) << c.on;   // and the third
        EXPECT_EQ(Pixel(20, h / 2), QColor(Qt::white)) << c.on;
    }
}

TEST_F(ListCtrlTest, DividerDraggedPastItsLeftEdgeGivesZero)
{
    list->InsertColumn(0, QStringLiteral("a"), std::nullopt, 0, 100, 0);
    list->InsertColumn(1, QStringLiteral("b"), std::nullopt, 0, 100, 1);
    AddRows(2);
    list->m_bDraggableGridlines = true;
    Show();
    std::vector<int> dragged;
    QObject::connect(list.get(), &CListCtrlEx::ColumnDragged, [&](int column) { dragged.push_back(column); });
    QWidget* body = list->viewport();
    const int y = list->RowHeight() / 2;
    SendMouse(body, QEvent::MouseMove, QPoint(98, y), Qt::NoButton);
    EXPECT_EQ(body->cursor().shape(), Qt::BitmapCursor);   // our divider cursor
    SendMouse(body, QEvent::MouseButtonPress, QPoint(98, y), Qt::LeftButton);
    SendMouse(body, QEvent::MouseMove, QPoint(130, y), Qt::LeftButton);
    // The drag keeps the distance between the press and the divider: 100 + (130 - 98) = 132, not
    // 130. Moving to -60 would give 100 - 158 = -58, which is held at 0.
    EXPECT_EQ(list->GetColumnWidth(0), 132);
    SendMouse(body, QEvent::MouseMove, QPoint(-60, y), Qt::LeftButton);
    SendMouse(body, QEvent::MouseButtonRelease, QPoint(-60, y), Qt::NoButton);
    EXPECT_EQ(list->GetColumnWidth(0), 0);
    EXPECT_EQ(dragged, (std::vector<int>{0, 0}));
    EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());   // the press selected nothing

    // Away from a divider the pointer is the arrow and nothing drags.
    SendMouse(body, QEvent::MouseMove, QPoint(150, y), Qt::NoButton);
    EXPECT_EQ(body->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ListCtrlTest, SelectedRowsKeepTheirColoursWithTransparentSelection)
{
    list->m_bPerCellColors = true;
    list->InsertColumn(0, QStringLiteral("a"), std::nullopt, 0, 100, 0);
    AddRows(2);
    list->SetCellColors(0, 0, LVCellColors{0, RgbRef(0, 0, 0), RgbRef(200, 30, 30), 0});
    list->selectRow(0);
    Show();
    // The cells have no text, so this point shows nothing but the background: the selection's at
    // first, and the cell's own once the selection is transparent.
    const QPoint inside(90, list->RowHeight() / 2);
    EXPECT_NE(Pixel(inside.x(), inside.y()), QColor(200, 30, 30));
    SetTransparentSelection(true);
    EXPECT_EQ(Pixel(inside.x(), inside.y()), QColor(200, 30, 30));
}

TEST_F(ListCtrlTest, ModelColourRolesPaintWithoutRecords)
{
    BlockModel model;
    list->setModel(&model);
    model.Append(4);
    list->SetBkColor(RgbRef(255, 255, 255));
    Show();
    // The first point lies in row 1, which the model colours, and the second in row 0, which it
    // does not. Records for cells were never switched on here.
    EXPECT_EQ(Pixel(200, list->RowHeight() + 3), QColor(255, 255, 200));
    EXPECT_EQ(Pixel(200, 3), QColor(Qt::white));
    EXPECT_EQ(list->GetItemText(3, 2), QStringLiteral("r3c2"));
    list->setModel(nullptr);
}

TEST_F(ListCtrlTest, LightModelKeepsTextsDataAndChecks)
{
    list->InsertColumn(0, QStringLiteral("a"), std::nullopt, 0, 80, 0);
    list->InsertColumn(1, QStringLiteral("b"), std::nullopt, 0, 80, 1);
    list->SetCheckBoxes(true);
    EXPECT_EQ(list->SetOrInsertItem(QStringLiteral("first"), 0, 0), 0);
    EXPECT_EQ(list->SetOrInsertItem(QStringLiteral("second"), 99, 0), 1);   // beyond the end: appended
    EXPECT_EQ(list->SetOrInsertItem(QStringLiteral("cell"), 1, 1), 1);
    // A text for the second column needs an existing row, and row 5 is not there. The 0 returned
    // is also what row 0 gives, so a caller cannot tell the two apart by the result.
    EXPECT_EQ(list->SetOrInsertItem(QStringLiteral("none"), 5, 1), 0);
    list->SetItemData(1, 42);
    EXPECT_EQ(list->GetItemText(1, 1), QStringLiteral("cell"));
    EXPECT_EQ(list->GetItemData(1).toInt(), 42);

    Show();
    const QRect box = list->visualRect(list->model()->index(1, 0));
    // Eight pixels in from the cell's left edge and half way down is on the check box. The click
    // goes through the view like a user's, and deleting the row later takes its check out of the
    // count.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(box.x() + 8, box.center().y()));
    EXPECT_TRUE(list->GetCheck(1));
    EXPECT_FALSE(list->GetCheck(0));
    EXPECT_EQ(list->GetCheckedCount(), 1);
    EXPECT_TRUE(list->DeleteItem(1));
    EXPECT_EQ(list->GetCheckedCount(), 0);
}

// Each bit sets one part of the text colour: 0x100 red to 255, 0x200 green to 0x60 and 0x400 blue
// to 255. Bits combine, so 0x300 gives 255, 0x60, 0. The texts are recorded with their colours
// instead of being read from pixels, so smoothed glyph edges do not matter.
TEST_F(ListCtrlTest, OwnerDrawnRowsColourTheirTextByOverlayBits)
{
    list->SetOwnerDraw(true);
    list->InsertColumn(0, QStringLiteral("a"), std::nullopt, 0, 100, 0);
    list->InsertColumn(1, QStringLiteral("b"), std::nullopt, 0, 100, 1);
    struct Case {
        int state;
        QColor text;
    };
    const std::vector<Case> cases = {{0, QColor(0, 0, 0)},          {0x100, QColor(255, 0, 0)},
                                     {0x200, QColor(0, 0x60, 0)},   {0x400, QColor(0, 0, 255)},
                                     {0x300, QColor(255, 0x60, 0)}, {0x500, QColor(255, 0, 255)}};
    for (size_t i = 0; i < cases.size(); ++i) {
        list->SetOrInsertItem(QStringLiteral("row%1").arg(i), int(i), 0, cases[i].state);
        list->SetItemText(int(i), 1, QStringLiteral("cell%1").arg(i));
    }
    Show();
    auto drawn = RecordingPaintDevice::Render(list->viewport());
    for (size_t i = 0; i < cases.size(); ++i) {
        const DrawnText* text = drawn->FindText(QStringLiteral("row%1").arg(i));
        ASSERT_TRUE(text) << i;
        EXPECT_EQ(text->color, cases[i].text) << i;
    }

    // Highlighting the label only: the other cells are plain window text.
    list->SetHighlightType(CListCtrlEx::HighlightLabel);
    // The selected row's label gives up the red of its overlay bit, while its second cell looks
    // like that of the unselected row 2. With the whole row highlighted, label and cell share one
    // colour.
    list->selectRow(1);
    drawn = RecordingPaintDevice::Render(list->viewport());
    EXPECT_NE(drawn->FindText(QStringLiteral("row1"))->color, QColor(255, 0, 0));
    EXPECT_EQ(drawn->FindText(QStringLiteral("cell1"))->color, list->palette().color(QPalette::Text));
    EXPECT_EQ(drawn->FindText(QStringLiteral("cell2"))->color, list->palette().color(QPalette::Text));
    list->SetHighlightType(CListCtrlEx::HighlightRow);
    drawn = RecordingPaintDevice::Render(list->viewport());
    EXPECT_EQ(drawn->FindText(QStringLiteral("cell1"))->color, drawn->FindText(QStringLiteral("row1"))->color);
}

// A text is drawn whole when its shaped width is within the room and cut with
// an ellipsis exactly as elidedText cuts it otherwise, whatever widths and
// fonts the list drew the same text with before. The expected pixels come
// from a second list showing elidedText's result in a wide column.
TEST_F(ListCtrlTest, CellTextsAreCutExactlyAsElidedTextCutsThem)
{
    QFont small = list->font();
    small.setPixelSize(11);
    QFont large = small;
    large.setPixelSize(20);
    struct Case {
        const char* text;
        QFont drawnBefore;   // the font the text was drawn with first
    };
    const Case cases[] = {{"L01-00000F00", small}, {"1 234 567.89", small}, {"office fill", small},
                          {"L01-00000F00", large}, {"Sell", large}};
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        SCOPED_TRACE((text + QStringLiteral(" first at %1 px").arg(c.drawnBefore.pixelSize())).toStdString());
        TextList shown(c.drawnBefore);
        TextList expected(large);
        shown.model.Set(text);
        expected.list.setColumnWidth(1, 400);
        const QFontMetrics metrics(large);
        // Rounded up from the fractional width, so a room of exactly this size holds the whole
        // text.
        const int advance = int(std::ceil(QFontMetricsF(large).horizontalAdvance(text)));
        // Drawn whole in a wide column first, then in the large font ever
        // narrower: from room to spare down to a few pixels short of it and
        // to half of it, then wide again.
        shown.list.setColumnWidth(1, 400);
        // Called only to make the list paint the text in the first font; the picture is dropped.
        // Anything the list remembers from this drawing must not affect the cuts in the large
        // font.
        shown.TextArea(shown.Room());
        shown.list.setFont(large);
        const int rooms[] = {advance + 2, advance + 1, advance,     advance - 1,
                             advance - 2, advance - 3, advance / 2, advance + 2};
        for (const int room : rooms) {
            shown.list.setColumnWidth(1, room + 2 * CListCtrlEx::CellTextInset);
            ASSERT_EQ(shown.Room(), room);
            const QString cut = metrics.elidedText(text, Qt::ElideRight, room);
            // At one pixel below the rounded width the outcome is left to elidedText. From two
            // pixels below on the text must really be cut, or the comparison would prove nothing
            // about cutting.
            if (room < advance - 1) {
                EXPECT_NE(cut, text);
            }
            // This list's column stays 400 wide, so the text that is already cut is drawn as it
            // stands and not cut a second time.
            expected.model.Set(cut);
            EXPECT_EQ(shown.TextArea(room), expected.TextArea(room)) << "room " << room << ": " << cut.toStdString();
        }
    }
}

TEST_F(ListCtrlTest, APictureOfAColouredListShowsItsColoursAndSelection)
{
    list->m_bPerCellColors = true;
    const char* heads[] = {"Security", "Board", "Bid", "Offer", "Change"};
    for (int i = 0; i < 5; ++i)
        list->InsertColumn(i, QString::fromLatin1(heads[i]), std::nullopt, i >= 2 ? 1 : 0, i == 0 ? 110 : 70, i);
    const char* names[] = {"SBER", "GAZP", "LKOH", "GMKN", "ROSN", "VTBR", "MGNT", "YNDX"};
    for (int row = 0; row < 8; ++row) {
        list->InsertItem(row, QString::fromLatin1(names[row]));
        list->SetItemText(row, 1, QStringLiteral("TQBR"));
        list->SetItemText(row, 2, QString::number(100 + row * 7.25, 'f', 2));
        list->SetItemText(row, 3, QString::number(100.5 + row * 7.25, 'f', 2));
        // Rows 1, 4 and 7 fall and the others rise, so SBER in row 0 is a rise and GAZP in row 1 a
        // fall. The checks below rely on this.
        const bool up = row % 3 != 1;
        list->SetItemText(row, 4, up ? QStringLiteral("+0.%1%").arg(row + 1) : QStringLiteral("-0.%1%").arg(row));
        list->SetCellColors(row, 4, LVCellColors{0, up ? RgbRef(0, 110, 0) : RgbRef(180, 0, 0),
                                                 up ? RgbRef(225, 245, 225) : RgbRef(250, 225, 225), 0});
        if (row == 2)
            list->SetCellColors(row, 2, LVCellColors{0, RgbRef(0, 0, 0), RgbRef(255, 240, 170), 0});
    }
    list->SetGridLines(true);
    list->SetSortColumn(0, true);
    list->selectRow(5);
    list->resize(420, 200);
    Show();
    EXPECT_FALSE(SaveScreenshot(list.get(), QStringLiteral("list_coloured")).isEmpty());

    // What the picture shows, read back from the painted cells. Rows are
    // found by their security, whatever order the sort gave them.
    const QImage shown = list->viewport()->grab().toImage();
    auto cell = [&](const char* security, int column) {
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 0).data().toString() == QLatin1String(security))
                return list->visualRect(list->model()->index(r, column));
        ADD_FAILURE() << "no row " << security;
        return QRect();
    };
    // A cell's background: a pixel near its lower right corner (texts sit left or right, centred).
    auto back = [&](const char* security, int column) {
        const QRect r = cell(security, column);
        return shown.pixelColor(r.left() + 3, r.bottom() - 2);
    };
    // Counts the pixels close to the ink, within 60 in each channel, since smoothing blends glyph
    // edges with the background. The background itself is never counted: the green of a rise has
    // red 225 against the ink's 0. Nor do blends of green ink pass for red, as their green part
    // stays at 110 or more.
    auto inkOf = [&](const char* security, int column, QColor ink) {
        const QRect r = cell(security, column);
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (qAbs(c.red() - ink.red()) < 60 && qAbs(c.green() - ink.green()) < 60 && qAbs(c.blue() - ink.blue()) < 60)
                    ++n;
            }
        return n;
    };
    EXPECT_EQ(back("SBER", 4), QColor(225, 245, 225)) << "a rise on green";
    EXPECT_EQ(back("GAZP", 4), QColor(250, 225, 225)) << "a fall on red";
    EXPECT_EQ(back("LKOH", 2), QColor(255, 240, 170)) << "the one yellow cell";
    EXPECT_NE(back("LKOH", 3), QColor(255, 240, 170)) << "its neighbour keeps the list's own";
    EXPECT_GT(inkOf("SBER", 4, QColor(0, 110, 0)), 5) << "the rise written in green";
    EXPECT_GT(inkOf("GAZP", 4, QColor(180, 0, 0)), 5) << "the fall written in red";
    EXPECT_EQ(inkOf("SBER", 4, QColor(180, 0, 0)), 0);
    // Finds which security stands in row 5 now, then picks another one to compare with. Column 1
    // has no colours of its own in any row, so a difference there can come only from the
    // selection.
    const char* selected = nullptr;
    for (const char* name : names)
        if (list->model()->index(5, 0).data().toString() == QLatin1String(name))
            selected = name;
    ASSERT_NE(selected, nullptr);
    const char* other = qstrcmp(selected, "SBER") == 0 ? "VTBR" : "SBER";
    EXPECT_NE(back(selected, 1), back(other, 1)) << "the selected row is marked";
}

} // namespace
