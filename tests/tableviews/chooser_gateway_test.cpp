// The column chooser over a SECURITIES window of the local gateway: it
// lists the table's fields, shows and hides columns, never touches the mark
// column and its kin, limits typed widths to 255 and its opacity to 10-100.
#include "support/TableFixture.h"

#include "controls/ListCtrlEx.h"
#include "controls/ColorRef.h"
#include "controls/ListModel.h"
#include "session/RequestSocket.h"
#include "tablemodel/Columns.h"
#include "tablemodel/TableBase.h"
#include "tests/support/Screenshot.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/FieldChooserDlg.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace {

// Drives the field chooser with real key presses and mouse clicks while a SECURITIES window is
// open, and reads the outcome from the table's view, its header model and the chooser's own list.
// The single test is one long sequence whose steps build on each other: the column hidden in one
// step is shown again before the next needs it, and the opacity written to the profile at the
// start is checked near the end. Rows move when columns are shown or hidden, so the test remembers
// field numbers and looks up the row each time.
class Chooser : public CTableFixture {
protected:
    // Returns the frame's own chooser window, or null if there is none of that type; the caller
    // does not own it. The refresh is skipped when no SECURITIES window exists, and the pending
    // events run before the caller looks at the result.
    CFieldChooserDlg* Open()
    {
        auto* chooser = dynamic_cast<CFieldChooserDlg*>(Frame().ToolWindowOf(ToolWindow::FieldChooser));
        if (!chooser)
            return nullptr;
        App().Commands().Execute(32908);
        if (CChildFrame* frame = TableFrame(QStringLiteral("SECURITIES")))
            frame->RefreshFieldChooser();
        PumpEvents();
        return chooser;
    }
    // Clears first, so that a key press afterwards acts on this row alone.
    static void SelectOnly(CFieldChooserDlg* chooser, int row)
    {
        chooser->FieldList()->clearSelection();
        chooser->FieldList()->selectRow(row);
    }
    // Translates a field number into its present header position by searching the header keys. The
    // test reads -1 as hidden. Positions shift when columns come and go, so the result should not
    // be kept across a change.
    static int HeaderOf(const CMteView* view, int field)
    {
        for (int h = 0; h < view->Model()->HeaderColumnCount(); ++h)
            if (view->Model()->HeaderColumnKey(h) == field)
                return h;
        return -1;
    }
};

TEST_F(Chooser, ListsTheFieldsAndShowsAndHidesAllButTheSpecialOnes)
{
    // Has to be in the profile before StartReady. With 15, a single step down would pass below 10,
    // which lets the opacity check at the end see the limit at work.
    Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("FieldChooserOpacity"), 15); });
    ASSERT_TRUE(StartReady());
    CFieldChooserDlg* chooser = Open();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    EXPECT_EQ(chooser->BoundView(), view);
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Demo: Field Chooser"));
    auto* list = chooser->findChild<CListCtrlEx*>(QStringLiteral("ctl1462"));
    ASSERT_EQ(list, chooser->FieldList());
    CTableBase* table = view->Replica();
    // Hidden fields are listed too, so the count is that of the table's fields and not of its
    // header columns.
    ASSERT_EQ(list->GetItemCount(), table->m_fields.GetCount());
    auto* windows = chooser->findChild<QComboBox*>(QStringLiteral("ctl1469"));
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->count(), 1);
    // By position: the shown columns come first, in their header order.
    EXPECT_EQ(list->GetItemText(0, CFieldChooserDlg::ColPosition), QStringLiteral("0"));

    // The mark column never changes, even selected with others.
    int special = -1, plain = -1;
    for (int r = 0; r < list->GetItemCount(); ++r) {
        // A list row is not a field index; FieldOfRow translates between the two.
        const BASEFIELD* f = table->m_fields.At(chooser->FieldOfRow(r));
        if (f && f->id == OwnColumn::CHECKED)
            special = r;
        else if (f && plain < 0 && HeaderOf(view, chooser->FieldOfRow(r)) >= 0)
            plain = r;
    }
    ASSERT_GE(special, 0);
    ASSERT_GE(plain, 0);
    // Field numbers stay valid while the rows are reordered below.
    const int specialField = chooser->FieldOfRow(special);
    const int plainField = chooser->FieldOfRow(plain);
    const int columns = view->Model()->HeaderColumnCount();
    list->selectionModel()->clearSelection();
    list->selectRow(special);
    // Select without a clearing flag adds this row to the one already selected, so the key press
    // meets the mark column and an ordinary one together.
    list->selectionModel()->select(list->model()->index(plain, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_GE(HeaderOf(view, specialField), 0);
    EXPECT_EQ(HeaderOf(view, plainField), -1);
    // One column fewer, not two: the mark column was selected but stayed.
    EXPECT_EQ(view->Model()->HeaderColumnCount(), columns - 1);
    // Shown again, after the nearest shown field above it.
    SelectOnly(chooser, chooser->RowOfField(plainField));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_GE(HeaderOf(view, plainField), 0);
    EXPECT_EQ(view->Model()->HeaderColumnCount(), columns);

    // The first column shows a picture of bitmap 5008, no check box: the
    // fixed column its own, shown and hidden fields theirs.
    auto imageOf = [&](int r) {
        // Finds which picture of the strip a row shows. Copies of a pixmap share their cache key,
        // so equal keys mean the same picture; a row without one gives -1.
        const QPixmap shown = list->model()->index(r, CFieldChooserDlg::ColVisible).data(Qt::DecorationRole).value<QPixmap>();
        const QList<QPixmap>& strip = list->ListModel()->ImageList();
        for (int i = 0; i < strip.size(); ++i)
            if (!shown.isNull() && strip[i].cacheKey() == shown.cacheKey())
                return i;
        return -1;
    };
    ASSERT_EQ(list->ListModel()->ImageList().size(), 10);
    EXPECT_FALSE(list->model()->index(0, 0).data(Qt::CheckStateRole).isValid());
    const int specialImage = imageOf(chooser->RowOfField(specialField));
    // The strip of ten holds two sets of pictures, and either may be in use. A shown field has 1
    // or 8, and the hidden picture of the same set is one lower.
    EXPECT_TRUE(specialImage == 4 || specialImage == 9) << specialImage;
    const int shownImage = imageOf(chooser->RowOfField(plainField));
    EXPECT_TRUE(shownImage == 1 || shownImage == 8) << shownImage;
    // A click on the picture hides the field; one further right in the cell does nothing.
    auto clickCell = [&](int field, int x) {
        // Looks up the row on each call, as the click before may have moved it, and scrolls it
        // into view so that the rectangle lies inside the viewport.
        const int r = chooser->RowOfField(field);
        list->scrollTo(list->model()->index(r, 0));
        const QRect rect = list->visualRect(list->model()->index(r, CFieldChooserDlg::ColVisible));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left() + x, rect.center().y()));
    };
    // Makes sure that the click at 18 still lands in this cell; otherwise it would prove nothing
    // about the area beside the picture.
    ASSERT_GE(list->columnWidth(CFieldChooserDlg::ColVisible), 20);
    clickCell(plainField, 18);
    EXPECT_GE(HeaderOf(view, plainField), 0);
    clickCell(plainField, 6);
    EXPECT_EQ(HeaderOf(view, plainField), -1);
    EXPECT_EQ(imageOf(chooser->RowOfField(plainField)), shownImage - 1) << "0 hidden beside 1 shown, 7 beside 8";
    clickCell(plainField, 6);
    EXPECT_GE(HeaderOf(view, plainField), 0);
    EXPECT_EQ(imageOf(chooser->RowOfField(plainField)), shownImage);
    clickCell(specialField, 6);
    EXPECT_GE(HeaderOf(view, specialField), 0);
    EXPECT_EQ(imageOf(chooser->RowOfField(specialField)), specialImage);

    // The caption cell says how a field comes: red the key, blue a received field.
    auto captionText = [&](int r) {
        LVCellColors colours;
        // Gives ColorNone when the list has no colours for the cell, which matches neither of the
        // colours expected below.
        return list->GetCellColors(r, CFieldChooserDlg::ColName, colours) ? colours.crText : ColorNone;
    };
    int keyRow = -1, receivedRow = -1;
    for (int r = 0; r < list->GetItemCount(); ++r) {
        const BASEFIELD* f = table->m_fields.At(chooser->FieldOfRow(r));
        // Key fields are taken first. The received row must be neither a key, nor own, nor always
        // loaded, so that its colour can come from being loaded and from nothing else.
        if (f->key && keyRow < 0)
            keyRow = r;
        else if (!f->key && !f->own && !f->alwaysLoaded && f->loaded && receivedRow < 0)
            receivedRow = r;
    }
    ASSERT_GE(keyRow, 0);
    ASSERT_GE(receivedRow, 0);
    EXPECT_EQ(captionText(keyRow), RgbRef(0xFF, 0, 0));
    EXPECT_EQ(captionText(receivedRow), RgbRef(0, 0, 0xFF));

    // A typed width of 300 sets 255.
    const int row = chooser->RowOfField(plainField);
    const QRect cell = list->visualRect(list->model()->index(row, CFieldChooserDlg::ColWidth));
    // A double click on the width cell opens the line edit, and Return below commits what was
    // typed.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    auto* editor = chooser->findChild<QLineEdit*>(QStringLiteral("ctl222"));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("300"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(view->Model()->HeaderColumnWidth(HeaderOf(view, plainField)), 255);
    EXPECT_EQ(list->GetItemText(chooser->RowOfField(plainField), CFieldChooserDlg::ColWidth), QStringLiteral("255"));
    // Negative widths are raised to 0. This reads the width of the list's real column, where the
    // check before it read the model's.
    chooser->SetFieldWidth(chooser->RowOfField(plainField), -5);
    EXPECT_EQ(view->List()->columnWidth(HeaderOf(view, plainField)), 0) << "a width of nothing hides the text and its margins";
    // Gives the column a visible width again for the sorting steps and the screenshot.
    chooser->SetFieldWidth(chooser->RowOfField(plainField), 80);

    // Sorting by a field from the chooser sorts the table.
    SelectOnly(chooser, chooser->RowOfField(plainField));
    QTest::keyClick(list, Qt::Key_Plus);
    EXPECT_EQ(table->m_nSortDir, 1);
    // The sort column is kept as a header position, not as a field number.
    EXPECT_EQ(table->m_nSortColumn, HeaderOf(view, plainField));
    EXPECT_EQ(list->GetItemText(chooser->RowOfField(plainField), CFieldChooserDlg::ColSort), QStringLiteral("Ascending"));
    QTest::keyClick(list, Qt::Key_Asterisk);
    EXPECT_EQ(table->m_nSortDir, 0);

    chooser->resize(300, 420);
    PumpEvents();
    SaveScreenshot(chooser, QStringLiteral("tableviews_field_chooser"));

    // Ctrl and "-" at 15 gives 10 (the least); Ctrl and "+" climbs to 100 at most.
    EXPECT_EQ(chooser->Opacity(), 15);
    // Ctrl makes the same keys change the opacity instead of the sorting. The second press,
    // already at 10, must leave it there.
    QTest::keyClick(list, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(chooser->Opacity(), 10);
    QTest::keyClick(list, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(chooser->Opacity(), 10);
    // Twelve presses are more than the way up from 10 needs, so the last ones push against the
    // upper limit.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(list, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(chooser->Opacity(), 100);
    EXPECT_EQ(App().m_settings.fieldChooserOpacity, 100);

    // Closing the last table window leaves the chooser bound to nothing.
    const QPointer<CChildFrame> closing(TableFrame(QStringLiteral("SECURITIES")));
    closing->close();
    ASSERT_TRUE(PumpUntil([&] { return closing.isNull(); }));
    Frame().RebindFieldChooser();
    EXPECT_EQ(chooser->BoundView(), nullptr);
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Field Chooser"));
    EXPECT_EQ(list->GetItemCount(), 0);
}

} // namespace
