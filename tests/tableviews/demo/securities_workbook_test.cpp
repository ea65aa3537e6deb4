// The Securities window of the demo terminal saved as a workbook, as a
// trader saves it: a right click on a row, "Save Table..." clicked in the
// menu, the workbook type picked and the file's name typed in the save
// dialog. Read back, every column of numbers holds numbers (a spreadsheet's
// COUNT over the decimals counts every security), whichever way the window
// aligns it, and codes and names stay text. Pictures land under the
// screenshot folder's tableviews/.
#include "tests/support/DemoTerminal.h"
#include "tests/core/support/QStringPrinter.h"

#include "tablemodel/TableBase.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewExport.h"
#include "tableviews/export/dialogs/ExportFileDialog.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"
#include "tests/support/XlsxReader.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <functional>
#include <map>

namespace {

// Drives a running terminal through the whole save by mouse and keyboard, then reads the file back
// to judge it. The fixture starts the terminal and keeps it in m_demo. The test counts the
// window's rows, registers a handler for the save dialog and then opens the row's menu, in that
// order, because the dialog appears while the menu choice is still being made. ColumnOf and
// HeadingOf together turn a field name into column letters, and the code column marks which sheet
// rows hold a security.
QString Shot(QWidget* widget, const QString& name)
{
    const QString path = demo::CDemoTerminal::Shot(widget, QStringLiteral("tableviews/") + name);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
    return path;
}

bool PumpUntil(const std::function<bool()>& condition)
{
    return demo::CDemoTerminal::PumpUntil(condition);
}

// The column letters of a heading in the first row, "" when none has it.
QString ColumnOf(const xlsx::Workbook& book, const QString& heading)
{
    // Splits a reference into letters and row: "AB1" gives "AB" and "1", while "A11" leaves "11"
    // and is passed over. If two columns share a heading, the first in the order of the cells is
    // returned.
    for (auto it = book.cells.begin(); it != book.cells.end(); ++it) {
        const QString& ref = it.key();
        qsizetype letters = 0;
        while (letters < ref.size() && ref[letters].isLetter())
            ++letters;
        if (ref.mid(letters) == QLatin1String("1") && it.value().value == heading)
            return ref.left(letters);
    }
    return QString();
}

// The heading the workbook gives a field: its caption, as the save dialog's
// "Full Field Caption" stands checked.
QString HeadingOf(CMteView& view, const char* field)
{
    const CTableBase* table = view.Replica();
    if (!table)
        return QString();
    for (const BASEFIELD& f : table->m_fields)
        if (f.fieldName == QLatin1String(field))
            return f.caption;
    return QString();
}

class SecuritiesWorkbook : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        // A fatal failure in SetUp makes gtest skip the test body, so the test does not go on with
        // a terminal that failed to start.
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        m_demo.Frame().showMaximized();
    }

    demo::CDemoTerminal m_demo;
};

TEST_F(SecuritiesWorkbook, NumberColumnsHoldNumbersAndCodesStayText)
{
    CChildFrame* frame = m_demo.TableWindow(QStringLiteral("SECURITIES"));
    ASSERT_NE(frame, nullptr);
    CMteView& view = *frame->View();
    ASSERT_TRUE(PumpUntil([&] { return view.Model()->rowCount() > 20; }));
    // Taken once, after the wait, and used below both as the range of sheet rows read and as the
    // number of rows expected.
    const int securities = view.Model()->rowCount();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("securities.xlsx"));
    bool asked = false;
    // Registered before the right click, since the dialog opens inside PressRight. The lambda
    // works on this function's locals by reference, and asked records that it ran at all.
    WhenModalDialog<CExportFileDialog>([&](CExportFileDialog& d) {
        asked = true;
        auto* types = d.FileDialog()->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = d.FileDialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!types || !name) {
            ADD_FAILURE() << "the save dialog has no type list or no name field";
            // Rejecting closes the modal dialog, so that the menu choice waiting beneath it can
            // return and the test can end with the failure.
            d.reject();
            return;
        }
        const int workbook = types->findText(QStringLiteral("xlsx"), Qt::MatchContains);
        ASSERT_GE(workbook, 0);
        PickChoice(types, types->itemText(workbook));
        ClickControl(name);
        // Ctrl+A selects the name the dialog proposes, so the typed path replaces it instead of
        // being added to it.
        realinput::Key(name, Qt::Key_A, Qt::ControlModifier);
        // The full path is typed, which puts the file in the temporary directory whatever folder
        // the dialog shows. The directory is removed with its contents when dir goes out of scope.
        realinput::Type(name, file);
        Shot(&d, QStringLiteral("securities_workbook_save"));
        ClickControl(DialogCtl<QPushButton>(d, 1));
        if (d.isVisible()) {
            ADD_FAILURE() << "Save left the dialog open";
            d.reject();
        }
    });
    QTableView* list = view.List();
    // visualRect answers in viewport coordinates, so the press below goes to the viewport and not
    // to the list itself.
    const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
    QString why;
    const bool opened = realinput::PressRight(list->viewport(), at, [&why](QMenu& menu) {
        QAction* save = nullptr;
        // The item is found by its command number, not by its caption. Separators and submenus are
        // passed over.
        for (QAction* a : menu.actions())
            if (!a->isSeparator() && !a->menu() && a->data().toInt() == exportcmd::SaveTable)
                save = a;
        // This returns from the lambda alone; the test itself stops at the checks on opened and
        // asked.
        ASSERT_NE(save, nullptr) << "Save Table... in the menu";
        EXPECT_TRUE(realinput::ChooseInOpenMenu(&menu, realinput::PathTo(&menu, save), realinput::By::Mouse, &why))
            << why.toStdString();
    }, &why);
    ASSERT_TRUE(opened) << why.toStdString();
    ASSERT_TRUE(asked) << "Save Table... opens the save dialog";

    xlsx::Workbook book;
    QString error;
    ASSERT_TRUE(book.Load(file, &error)) << error.toStdString();
    // Every row count below rests on this column, so the test stops if it is not found.
    const QString code = ColumnOf(book, HeadingOf(view, "SECCODE"));
    ASSERT_FALSE(code.isEmpty()) << "the codes' column";
    struct Column {
        const char* field;
        bool numbers;
    };
    const Column columns[] = {
        {"DECIMALS", true},   // centred in the window
        {"LOTSIZE", true},    // right-aligned
        {"SECCODE", false},
        {"SECBOARD", false},
        {"SHORTNAME", false},
    };
    for (const Column& c : columns) {
        const QString letters = ColumnOf(book, HeadingOf(view, c.field));
        ASSERT_FALSE(letters.isEmpty()) << c.field << " is a column of the window";
        int rows = 0, numbers = 0;
        // Row 1 holds the headings, so the data lies in rows 2 to securities + 1: 25 securities
        // would fill rows 2 to 26.
        for (int row = 2; row <= securities + 1; ++row) {
            if (!book.Has(code + QString::number(row)))
                continue;
            ++rows;
            const QString ref = letters + QString::number(row);
            if (c.numbers) {
                numbers += book.IsNumber(ref);
            } else {
                EXPECT_TRUE(book.IsString(ref)) << ref.toStdString() << " " << book.Text(ref).toStdString();
            }
        }
        // Needed beside the count of numbers: on a sheet without data rows, numbers and rows would
        // both be 0 and agree.
        EXPECT_EQ(rows, securities) << "a sheet row for every security";
        if (c.numbers) {
            EXPECT_EQ(numbers, rows) << c.field << ": a COUNT over the column counts every security";
        }
    }

    // The decimals as the exchange gives them.
    EXPECT_EQ(HeadingOf(view, "DECIMALS"), QStringLiteral("Dec."));
    const QString decimals = ColumnOf(book, QStringLiteral("Dec."));
    // Keyed by security code, so the checks do not depend on the order of the rows. A code missing
    // from the sheet reads as 0.0 through operator[] and fails its comparison.
    std::map<QString, double> seen;
    for (int row = 2; row <= securities + 1; ++row)
        seen[book.Text(code + QString::number(row))] = book.Number(decimals + QString::number(row));
    EXPECT_EQ(seen[QStringLiteral("OKNA")], 2.0);
    EXPECT_EQ(seen[QStringLiteral("VLTR")], 3.0);
    EXPECT_EQ(seen[QStringLiteral("USD000UTSTOM")], 4.0);
    EXPECT_TRUE(m_demo.Exit());
}

} // namespace
