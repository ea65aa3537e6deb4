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
    int rows = -1;
    QString title;
    QTimer::singleShot(0, [&] {
        PumpUntil([] { return qobject_cast<CExportFileDialog*>(QApplication::activeModalWidget()) != nullptr; }, 5000);
        auto* d = qobject_cast<CExportFileDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        title = d->windowTitle();
        auto* types = d->FileDialog()->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = d->FileDialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!types || !name) {
            d->reject();
            return;
        }
        types->setCurrentIndex(1);
        emit types->activated(1);
        emit types->textActivated(types->currentText());
        d->FileDialog()->setDirectory(m_dir.path());
        name->setText(path);
        d->resize(760, 520);
        PumpEvents(50);
        SaveScreenshot(d, QStringLiteral("tableviews_save_table_from_window"));
        rows = view->Model()->rowCount();
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("ctl1")), Qt::LeftButton);
    });
    RunViewCommand(*view, exportcmd::SaveTable);
    EXPECT_EQ(title, QStringLiteral("Demo: Save Table"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.endsWith("\r\n"));
    // The header line, then one line per shown row.
    EXPECT_EQ(text.count("\r\n"), rows + 1);
    // Field captions head the columns, in the order the list shows them.
    EXPECT_TRUE(text.startsWith("Short Name\tBoard\tCode\t")) << text.left(80).toStdString();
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
