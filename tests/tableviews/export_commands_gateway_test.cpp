// The export commands of table windows against the local gateway: Save Table
// opens its dialog with the option panel and writes the rows the window
// shows; the trade reports belong to TRADES windows, Convert Data to a
// window filtered on one security; automatic export runs after refreshes.
#include "support/TableFixture.h"

#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tests/support/Screenshot.h"
#include "controls/ToolBarEx.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewCommands.h"
#include "tableviews/ViewContextMenu.h"
#include "tableviews/ViewExport.h"
#include "tableviews/export/TableExport.h"
#include "tableviews/export/dialogs/ExportFileDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class ExportCommands : public CTableFixture {
protected:
    static void State(CMteView& view, int id, bool& enabled, bool& checked) { ViewCommandState(view, id, enabled, checked); }

    // Runs Save Table of the view with the type list showing `listed` (1 to
    // 4) and `name` typed in this test's folder, as a user would, keeping a
    // picture of the dialog when `screenshot` names one; the dialog's title
    // ("" when it did not open).
    QString SaveTable(CMteView& view, int listed, const QString& name, const QString& screenshot = QString())
    {
        QString title;
        QTimer::singleShot(0, [&] {
            PumpUntil([] { return qobject_cast<CExportFileDialog*>(QApplication::activeModalWidget()) != nullptr; }, 5000);
            auto* d = qobject_cast<CExportFileDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            title = d->windowTitle();
            auto* types = d->FileDialog()->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* edit = d->FileDialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!types || !edit) {
                d->reject();
                return;
            }
            types->setCurrentIndex(listed - 1);
            emit types->activated(listed - 1);
            emit types->textActivated(types->currentText());
            d->FileDialog()->setDirectory(m_dir.path());
            edit->setText(m_dir.filePath(name));
            if (!screenshot.isEmpty()) {
                d->resize(760, 520);
                PumpEvents(50);
                SaveScreenshot(d, screenshot);
            }
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("ctl1")), Qt::LeftButton);
        });
        RunViewCommand(view, exportcmd::SaveTable);
        return title;
    }
};

TEST_F(ExportCommands, SaveTableWritesTheShownRowsAsTabText)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    bool enabled = false, checked = true;
    State(*view, exportcmd::SaveTable, enabled, checked);
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(checked) << "no automatic export yet";
    const QString path = m_dir.filePath(QStringLiteral("securities.txt"));
    const int rows = view->Model()->rowCount();
    EXPECT_EQ(SaveTable(*view, 2, QStringLiteral("securities.txt"), QStringLiteral("tableviews_save_table_from_window")),
              QStringLiteral("Demo: Save Table"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.endsWith("\r\n"));
    // The header line, then one line per shown row.
    EXPECT_EQ(text.count("\r\n"), rows + 1);
    // Field captions head the columns, in the order the list shows them.
    EXPECT_TRUE(text.startsWith("Short Name\tBoard\tCode\t")) << text.left(80).toStdString();
}

// A name typed with the extension of one of the listed types is written in
// that type, whichever type the list shows; a name without one takes the
// listed type's extension, and any other name the listed type.
TEST_F(ExportCommands, ATypedExtensionDecidesTheFormat)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    enum Format { Workbook = 1, Tabs, Page, Separated };
    struct Case {
        const char* typed;
        int listed;
        const char* written;
        Format format;
    };
    // Each case a file of its own: an existing file the type list shows
    // would be chosen in place of the typed name.
    const Case cases[] = {
        {"workbook.xlsx", Separated, "workbook.xlsx", Workbook},
        {"tabs.TXT", Workbook, "tabs.TXT", Tabs},
        {"page.htm", Tabs, "page.htm", Page},
        {"separated.csv", Workbook, "separated.csv", Separated},
        {"plain", Tabs, "plain.txt", Tabs},
        {"other.dat", Separated, "other.dat", Separated},
    };
    const QByteArray separator = QString(ExportListSeparator()).toLatin1();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_FALSE(SaveTable(*view, c.listed, QString::fromLatin1(c.typed)).isEmpty());
        QFile file(m_dir.filePath(QString::fromLatin1(c.written)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QByteArray firstLine = bytes.left(bytes.indexOf("\r\n"));
        switch (c.format) {
        case Workbook:
            EXPECT_TRUE(bytes.startsWith("PK\x03\x04")) << "not a workbook";
            break;
        case Tabs:
            EXPECT_TRUE(firstLine.contains('\t') && !bytes.startsWith("PK")) << firstLine.left(60).toStdString();
            break;
        case Page:
            EXPECT_TRUE(bytes.toLower().contains("<table")) << bytes.left(60).toStdString();
            break;
        case Separated:
            EXPECT_TRUE(firstLine.contains(separator) && !firstLine.contains('\t')) << firstLine.left(60).toStdString();
            break;
        }
        // The next Save Table offers the type written.
        EXPECT_EQ(ReadProfile()->GetProfileInt(QStringLiteral("AutoExport\\00\\SECURITIES"), QStringLiteral("FilterIndex"), 0),
                  int(c.format));
    }
}

TEST_F(ExportCommands, ReportsBelongToTradesWindowsAndConvertDataToOneSecurity)
{
    ASSERT_TRUE(StartReady());
    CMteView* securities = TableFrame(QStringLiteral("SECURITIES"))->View();
    bool enabled = true, checked = false;
    State(*securities, exportcmd::FullReport, enabled, checked);
    EXPECT_FALSE(enabled);
    CChildFrame* trades = OpenTable(QStringLiteral("TRADES"));
    ASSERT_NE(trades, nullptr);
    State(*trades->View(), exportcmd::FullReport, enabled, checked);
    EXPECT_TRUE(enabled);
    State(*trades->View(), exportcmd::FilteredReport, enabled, checked);
    EXPECT_TRUE(enabled);
    // The window's context menu offers both in its "Report" popup.
    QMenu menu;
    BuildViewContextMenu(*trades->View(), menu, -1);
    QMenu* report = menu.findChild<QMenu*>(QStringLiteral("Report"));
    ASSERT_NE(report, nullptr);
    QStringList items;
    for (QAction* a : report->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Full Report"), QStringLiteral("Filtered Report")}));

    CChildFrame* all = OpenTable(QStringLiteral("ALL_TRADES"));
    ASSERT_NE(all, nullptr);
    CMteView* view = all->View();
    ASSERT_TRUE(PumpUntil([&] { return view->Model()->rowCount() > 0; }, 15000));
    State(*view, exportcmd::ConvertData, enabled, checked);
    EXPECT_FALSE(enabled) << "no security filtered";
    view->Replica()->FilterBoardID = QStringLiteral("TQBR");
    view->Replica()->FilterSecCode = QStringLiteral("Brenvik");
    State(*view, exportcmd::ConvertData, enabled, checked);
    EXPECT_TRUE(enabled);
}

TEST_F(ExportCommands, TheWorkItemsOfTheContextMenuSaveTheTableAndToggleTheBar)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = TableFrame(QStringLiteral("SECURITIES"));
    CMteView* view = frame->View();
    QMenu menu;
    BuildViewContextMenu(*view, menu, -1);
    QStringList work;
    bool started = false;
    for (QAction* a : menu.actions()) {
        started = started || a->text() == QStringLiteral("Save Table...");
        if (started)
            work << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    ASSERT_GE(work.size(), 8) << work.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(work.mid(0, 8), (QStringList{QStringLiteral("Save Table..."), QStringLiteral("Restore Columns"),
                                           QStringLiteral("Resize To Fit"), QStringLiteral("-"), QStringLiteral("Toolbar"),
                                           QStringLiteral("Column Header"), QStringLiteral("Gridlines"), QStringLiteral("-")}));
    const QAction* save = menu.actions()[menu.actions().size() - work.size()];
    EXPECT_TRUE(save->isEnabled());

    // "Toolbar" hides the filter bar and shows it again, checked while shown.
    ASSERT_NE(frame->FilterBar(), nullptr);
    const bool shown = frame->FilterBar()->isVisible();
    bool enabled = false, checked = false;
    State(*view, viewcmd::Toolbar, enabled, checked);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(checked, shown);
    RunViewCommand(*view, viewcmd::Toolbar);
    EXPECT_EQ(frame->FilterBar()->isVisible(), !shown);
    State(*view, viewcmd::Toolbar, enabled, checked);
    EXPECT_EQ(checked, !shown);
    RunViewCommand(*view, viewcmd::Toolbar);
    EXPECT_EQ(frame->FilterBar()->isVisible(), shown);
}

TEST_F(ExportCommands, AutomaticExportRewritesTheFileAfterARefresh)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    CTableExport* exporter = ViewExporter(*view);
    ASSERT_NE(exporter, nullptr);
    const QString path = m_dir.filePath(QStringLiteral("auto.csv"));
    exporter->PathName = path;
    exporter->FilterIndex = 4;
    exporter->AutoExport = 1;
    exporter->AutoExportPeriod = 0;
    EXPECT_TRUE(PumpUntil([&] { return QFile::exists(path); }, 15000)) << "no refresh exported the table";
    bool enabled = false, checked = false;
    ViewCommandState(*view, exportcmd::SaveTable, enabled, checked);
    EXPECT_TRUE(checked) << "Save Table shows automatic export on";
    exporter->AutoExport = 0;
}

} // namespace
