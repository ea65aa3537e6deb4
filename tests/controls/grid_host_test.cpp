#include "controls/GridCtrl.h"
#include "controls/InPlaceEdit.h"

#include "support/WidgetTest.h"
#include "tests/support/Screenshot.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A dialog that keeps its own table of quotes and shows it in a virtual
// grid in list mode, as the terminal's dialogs host the grid: one fixed row
// of headings, one fixed column of row numbers, edits kept in its own data.
class QuotesDialog : public QDialog, public CGridOwner {
public:
    QuotesDialog()
    {
        setWindowTitle(QStringLiteral("New security"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Daily quotes:"), this));
        grid = new CGridCtrl(0, 0, 0, 0, this);
        grid->SetDlgCtrlID(1010);
        layout->addWidget(grid);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);

        headings = {QString(), QStringLiteral("Date"), QStringLiteral("Open"), QStringLiteral("High"),
                    QStringLiteral("Low"), QStringLiteral("Close"), QStringLiteral("Volume")};
        for (int day = 0; day < 40; ++day) {
            const double base = 100 + day * 0.75;
            data.append({QDate(2024, 3, 1).addDays(day).toString(QStringLiteral("dd.MM.yyyy")),
                         QString::number(base, 'f', 2), QString::number(base + 1.5, 'f', 2),
                         QString::number(base - 1.25, 'f', 2), QString::number(base + 0.5, 'f', 2),
                         QString::number(10000 + day * 137)});
        }

        grid->SetVirtualMode(true);
        grid->SetEditable(true);   // virtual mode turns editing off; this dialog edits
        grid->SetListMode(true);
        grid->SetRowCount(int(data.size()) + 1);
        grid->SetColumnCount(int(headings.size()));
        grid->SetFixedRowCount(1);
        grid->SetFixedColumnCount(1);
        grid->SetColumnWidth(0, 36);
        for (int col = 1; col < grid->GetColumnCount(); ++col)
            grid->SetColumnWidth(col, col == 1 ? 90 : 70);
        resize(520, 340);
    }

    int OnGridNotify(GridNotifyHeader* record) override
    {
        if (record->code == GN_GETDISPINFO) {
            GRIDITEM& item = static_cast<GRIDDISPINFO*>(record)->item;
            if (item.row == 0)
                item.strText = headings.value(item.col);
            else if (item.col == 0)
                item.strText = QString::number(item.row);
            else
                item.strText = data.value(item.row - 1).value(item.col - 1);
            if (item.col >= 2 && item.row > 0)
                item.nFormat = (item.nFormat & ~(GridDT::LEFT | GridDT::CENTER)) | GridDT::RIGHT;
            ++requests;
            return 0;
        }
        if (record->code == GN_ENDEDIT) {
            const auto* cell = static_cast<NMGRIDCELL*>(record);
            data[cell->iRow - 1][cell->iColumn - 1] = grid->m_strVirtualEditText;
        }
        return 0;
    }

    CGridCtrl* grid;
    QStringList headings;
    QList<QStringList> data;
    int requests = 0;
};

class GridHostTest : public WidgetTest {};

TEST_F(GridHostTest, AVirtualListGridInADialogShowsAndEditsTheDialogsData)
{
    QuotesDialog dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    CGridCtrl* grid = dialog.findChild<CGridCtrl*>(QStringLiteral("ctl1010"));
    ASSERT_EQ(grid, dialog.grid);

    // A click selects the whole row, kept in the map only.
    QRect cell;
    ASSERT_TRUE(grid->GetCellRect(3, 2, &cell));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 2));
    EXPECT_EQ(grid->GetSelectedCellRange(), CCellRange(3, 1, 3, 6));
    EXPECT_EQ(grid->GetSelectedCount(), 6);
    EXPECT_EQ(grid->GetItemState(3, 5) & GVIS_SELECTED, unsigned(GVIS_SELECTED));

    // Typing over the focus cell edits the dialog's own data.
    QTest::keyClick(grid, Qt::Key_9);
    auto* editor = grid->viewport()->findChild<CInPlaceEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->alignment() & Qt::AlignRight);   // as the cell shows its number
    QTest::keyClick(editor, Qt::Key_9);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(dialog.data[2][1], QStringLiteral("99"));
    EXPECT_EQ(grid->GetItemText(3, 2), QStringLiteral("99"));
    EXPECT_TRUE(dialog.isVisible());   // Enter ended the edit, not the dialog

    dialog.requests = 0;
    const QImage image = dialog.grab().toImage();
    EXPECT_GT(dialog.requests, 40);
    EXPECT_FALSE(SaveScreenshot(&dialog, QStringLiteral("grid_virtual_dialog")).isEmpty());
    EXPECT_FALSE(image.isNull());
}

TEST_F(GridHostTest, ClosingADialogWhileEditingLeavesTheNextGridEditable)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto dialog = std::make_unique<QuotesDialog>();
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        CGridCtrl* grid = dialog->grid;
        grid->SetFocusCell(2, 3);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        auto* editor = grid->viewport()->findChild<CInPlaceEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isVisible());
        dialog.reset();   // the edit is still open; nothing is reported to a dialog going away
    }
}

} // namespace
