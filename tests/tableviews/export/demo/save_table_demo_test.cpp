// Save Table in the demo terminal as a trader uses it, each file read back
// as another program reads it (support/ReadBack.h, tests/support/XlsxReader.h):
// - Tables > Markets, opened from the main window's menu bar, saved as CSV
//   from the window's context menu: UTF-8 text in which the markets'
//   Cyrillic names (the terminal set to the exchange's language) read back;
// - the Securities window saved as a workbook and as tab text: the same
//   columns from column A on, and the day's changes as number cells, the
//   rises shown with their "+".
// Pictures land under the screenshot folder's tableviews/.
#include "tests/support/DemoTerminal.h"

#include "tablemodel/TableBase.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewExport.h"
#include "tableviews/export/dialogs/DialogIds.h"
#include "tableviews/export/TableExport.h"
#include "tableviews/export/dialogs/ExportFileDialog.h"
#include "tests/support/ModalDialog.h"
#include "support/ReadBack.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using demo::CDemoTerminal;

QString Shot(QWidget* widget, const QString& name)
{
    const QString path = CDemoTerminal::Shot(widget, QStringLiteral("tableviews/") + name);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
    return path;
}

QString Plain(QString text)
{
    return text.remove(u'&');
}

QAction* ItemOf(const QWidget& menu, const QString& text)
{
    for (QAction* a : menu.actions())
        if (!a->isSeparator() && Plain(a->text()) == text)
            return a;
    return nullptr;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SaveTableDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_demo.StartServers(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        ASSERT_TRUE(m_demo.WriteProfile(&error)) << error.toStdString();
        // The exchange's language: its markets and boards by their own,
        // Cyrillic names (the windows' own texts stay as they are).
        m_demo.EditProfile([](CProfile& profile) {
            profile.WriteProfileString(QStringLiteral("Initialization"), QStringLiteral("Language"), QStringLiteral("RUS"));
        });
        ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
        m_demo.Frame().showMaximized();
        ASSERT_TRUE(m_dir.isValid());
    }

    CChildFrame* TableWindow(const QString& table) const
    {
        return m_demo.TableWindow(table);
    }

    // A click on the menu in the menu bar, then on the item in the open menu.
    bool ClickMenu(const QString& menu, const QString& item)
    {
        QMenuBar* bar = m_demo.Frame().menuBar();
        QAction* top = bar ? ItemOf(*bar, menu) : nullptr;
        if (!top || !top->menu())
            return false;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        QMenu* popup = top->menu();
        if (!CDemoTerminal::PumpUntil([popup] { return popup->isVisible(); }, 5000))
            return false;
        QAction* action = ItemOf(*popup, item);
        if (!action || !action->isEnabled())
            return false;
        Shot(popup, QStringLiteral("save_table_demo_menu"));
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
        return true;
    }

    // Chooses a file type in the dialog's type list as a click in its open list does.
    static bool PickType(QFileDialog& files, int type)
    {
        auto* combo = files.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (!combo)
            return false;
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        if (!CDemoTerminal::PumpUntil([list] { return list->isVisible(); }, 5000))
            return false;
        const QModelIndex item = list->model()->index(type - 1, combo->modelColumn(), list->rootIndex());
        list->scrollTo(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
        CDemoTerminal::PumpUntil([list] { return !list->isVisible(); }, 5000);
        return combo->currentIndex() == type - 1;
    }

    // Escape closes the list of names the field suggests while one types.
    static void CloseSuggestions(QLineEdit& edit)
    {
        if (QCompleter* names = edit.completer(); names && names->popup() && names->popup()->isVisible())
            QTest::keyClick(names->popup(), Qt::Key_Escape);
    }

    // Save Table... from the context menu of the window's first row: the
    // type picked, the name typed, the headings as field names, Save clicked.
    QString SaveTable(CMteView& view, int type, const QString& name)
    {
        const QString path = m_dir.filePath(name);
        bool shown = false;
        WhenModalDialog<CExportFileDialog>([&](CExportFileDialog& d) {
            shown = true;
            QFileDialog* files = d.FileDialog();
            EXPECT_TRUE(PickType(*files, type)) << type;
            // The whole path pasted into the name field.
            auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            EXPECT_NE(edit, nullptr);
            if (edit) {
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                edit->insert(path);
                CloseSuggestions(*edit);
            }
            if (auto* captions = DialogCtl<QCheckBox>(d, ExportDialogIds::kFieldCaption); captions && captions->isChecked())
                QTest::mouseClick(captions, Qt::LeftButton, {}, QPoint(8, captions->height() / 2));
            Shot(&d, QStringLiteral("save_table_demo_") + name.section(u'.', -1));
            QTest::mouseClick(DialogCtl<QPushButton>(d, ExportDialogIds::kOk), Qt::LeftButton);
            if (!CDemoTerminal::PumpUntil([&d] { return !d.isVisible(); }, 10000)) {
                ADD_FAILURE() << "Save left the dialog open";
                Shot(&d, QStringLiteral("save_table_demo_stuck"));
                d.reject();
            }
        });
        QTableView* list = view.List();
        list->scrollTo(list->model()->index(0, 0));
        const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                ADD_FAILURE() << "no context menu";
                return;
            }
            QAction* item = nullptr;
            for (QAction* a : menu->actions())
                if (a->data().toInt() == exportcmd::SaveTable)
                    item = a;
            if (!item || !item->isEnabled()) {
                ADD_FAILURE() << "no Save Table... in the menu";
                menu->close();
                return;
            }
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        });
        const QPointer<QWidget> viewport = list->viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        if (viewport)
            QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        // The chosen command runs once the press has been handled.
        CDemoTerminal::PumpUntil([&shown] { return shown; }, 10000);
        EXPECT_TRUE(shown) << "the Save Table dialog opened";
        return path;
    }

    CDemoTerminal m_demo;
    QTemporaryDir m_dir;
};

TEST_F(SaveTableDemo, MarketsAsCsvAndSecuritiesAsAWorkbookReadBack)
{
    // Tables > Markets: the markets' names are Cyrillic.
    ASSERT_TRUE(ClickMenu(QStringLiteral("Tables"), QStringLiteral("Markets")));
    CChildFrame* markets = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        markets = TableWindow(QStringLiteral("MARKETS"));
        return markets && markets->View()->Model()->rowCount() > 3;
    }));
    Shot(markets, QStringLiteral("save_table_demo_markets"));
    const QString csvPath = SaveTable(*markets->View(), kFileCsv, QStringLiteral("markets.csv"));
    QString text;
    const QByteArray csv = ReadAll(csvPath);
    ASSERT_FALSE(csv.isEmpty()) << "nothing written";
    ASSERT_TRUE(readback::Utf8(csv, text)) << "UTF-8 without a byte-order mark";
    const readback::Rows rows = readback::Delimited(text, ExportListSeparator(), true);
    ASSERT_EQ(rows.size(), markets->View()->Model()->rowCount() + 1) << "the headings and every market";
    bool stocks = false;
    for (const QStringList& row : rows) {
        EXPECT_EQ(row.size(), rows[0].size()) << qPrintable(row.join(u'|'));
        stocks = stocks || row.contains(QStringLiteral("Фондовый рынок"));
    }
    EXPECT_TRUE(stocks) << "the Cyrillic name of FOND: " << qPrintable(text.left(400));

    // The Securities window: a workbook and tab text.
    CChildFrame* securities = TableWindow(QStringLiteral("SECURITIES"));
    ASSERT_NE(securities, nullptr);
    m_demo.Frame().MdiArea()->setActiveSubWindow(securities);
    const QString bookPath = SaveTable(*securities->View(), kFileWorkbook, QStringLiteral("securities.xlsx"));
    const QString txtPath = SaveTable(*securities->View(), kFileText, QStringLiteral("securities.txt"));
    ASSERT_TRUE(readback::Utf8(ReadAll(txtPath), text));
    const readback::Rows lines = readback::Delimited(text, u'\t', false);
    ASSERT_GT(lines.size(), 10);
    const QStringList headings = lines[0];

    xlsx::Workbook book;
    QString error;
    ASSERT_TRUE(book.Load(bookPath, &error)) << error.toStdString();
    const QStringList sheetHeadings = readback::SheetRow(book, 1, int(headings.size()) + 1);
    EXPECT_EQ(sheetHeadings, headings + QStringList{QString()}) << "the same columns from column A on";
    // The names and codes, which stay as they are while the market trades,
    // row for row.
    for (const char* name : {"SHORTNAME", "SECCODE"}) {
        const int column = int(headings.indexOf(QString::fromLatin1(name)));
        ASSERT_GE(column, 0) << name;
        for (int row = 1; row < lines.size(); ++row)
            EXPECT_EQ(readback::SheetRow(book, row + 1, column + 1).value(column), lines[row].value(column))
                << name << " of row " << row;
    }
    // The day's changes: number cells whatever their sign, shown as the
    // window shows them.
    static const QRegularExpression signedNumber(QStringLiteral("^([+-]?)\\d+\\.\\d+$"));
    int rises = 0, falls = 0;
    for (const char* name : {"CHANGE", "CHANGEP"}) {
        const int column = int(headings.indexOf(QString::fromLatin1(name)));
        ASSERT_GE(column, 0) << name;
        const QString letters = readback::ColumnLetters(column);
        for (int row = 2; row <= int(lines.size()); ++row) {
            const QString ref = letters + QString::number(row);
            if (!book.Has(ref))
                continue;
            EXPECT_TRUE(book.IsNumber(ref)) << qPrintable(ref) << " " << qPrintable(book.Text(ref));
            const QString shown = readback::Shown(book.Number(ref), book.StyleOf(ref).numberFormat);
            const QRegularExpressionMatch m = signedNumber.match(shown);
            EXPECT_TRUE(m.hasMatch()) << qPrintable(ref) << " shows " << qPrintable(shown);
            EXPECT_EQ(m.captured(1) == QLatin1String("+"), book.Number(ref) > 0) << qPrintable(ref) << " " << qPrintable(shown);
            rises += book.Number(ref) > 0;
            falls += book.Number(ref) < 0;
        }
    }
    EXPECT_GT(rises, 0);
    EXPECT_GT(falls, 0);
    EXPECT_TRUE(m_demo.Exit());
}

} // namespace
