// The export commands of table windows against the local gateway: Save Table
// opens its dialog with the option panel and writes the rows the window
// shows; the trade reports belong to TRADES windows, Convert Data to a
// window filtered on one security; automatic export runs after refreshes.
#include "support/TableFixture.h"

#include "controls/StatusBarPanes.h"
#include "core/iface/MicexIface.h"
#include "platform/HappensBefore.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"
#include "tests/support/Screenshot.h"
#include "controls/ToolBarEx.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewCommands.h"
#include "tableviews/ViewContextMenu.h"
#include "tableviews/ViewExport.h"
#include "tableviews/export/TableExport.h"
#include "tableviews/export/dialogs/ConvertDataDlg.h"
#include "tableviews/export/dialogs/ExportFileDialog.h"
#include "tests/support/ModalDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <map>

namespace {

// Drives the export commands of real table windows connected to the local gateway and inspects the
// files, menus and status bar that result. A test first calls StartReady, then reaches a window
// through TableFrame or OpenTable and either runs a command on its view or calls the view's
// exporter directly. Commands that open a modal dialog block until it closes, so whatever operates
// the dialog is queued beforehand. SaveTable wraps that sequence for the file dialog, and
// BuyAtMarket produces the trades that a report needs.
class ExportCommands : public CTableFixture {
protected:
    static void State(CMteView& view, int id, bool& enabled, bool& checked) { ViewCommandState(view, id, enabled, checked); }

    // A market buy of one lot through the slot: one own trade.
    bool BuyAtMarket(const QString& code)
    {
        CRequestSocket& s = Slot0();
        // The field layout of the request comes from the exchange interface, so without a
        // description of ORDER nothing can be built and the caller sees false.
        const CMicexMessage* t = s.m_exchangeIface.FindTransaction(QStringLiteral("ORDER"));
        if (!t)
            return false;
        const std::map<QString, QString> values{{"ACCOUNT", "L01-00000F00"}, {"BUYSELL", "B"}, {"MKTLIMIT", "M"},
                                                {"IMMCANCEL", "W"}, {"SECBOARD", "TQBR"}, {"SECCODE", code},
                                                {"PRICE", "0"}, {"QUANTITY", "1"}, {"BROKERREF", "demo"}};
        QString params;
        // Fields are laid end to end in the order of the interface, with no separators; the
        // receiver can tell them apart by their sizes alone. A field that has no entry in the map
        // goes out as blanks.
        for (qsizetype i = 0; i < t->GetInFields().GetCount(); ++i) {
            const CMicexField* f = t->GetInFields().GetAt(i);
            const auto it = values.find(f->m_strName);
            const QString v = it == values.end() ? QString() : it->second;
            // Fields of type 0 are padded on the right, others on the left: at size 4 the quantity
            // 1 becomes three blanks and a 1. The last argument cuts longer values, since one
            // extra character would shift every field after it.
            params += f->m_nType == 0 ? v.leftJustified(f->m_nSize, QLatin1Char(' '), true)
                                      : v.rightJustified(f->m_nSize, QLatin1Char(' '), true);
        }
        QString reply, numbers;
        // A negative result means failure; the reply and the numbers are needed for the call only
        // and are dropped.
        return s.ExecuteTransaction(QStringLiteral("ORDER"), params, reply, numbers) >= 0;
    }

    // Runs Save Table of the view with the type list showing `listed` (1 to
    // 4) and `name` typed in this test's folder, as a user would, keeping a
    // picture of the dialog when `screenshot` names one; the dialog's title
    // ("" when it did not open).
    QString SaveTable(CMteView& view, int listed, const QString& name, const QString& screenshot = QString())
    {
        QString title;
        // Queued before the command runs, because RunViewCommand does not return while the dialog
        // is open; the dialog's own event loop then executes this lambda, which works on the
        // locals by reference.
        QTimer::singleShot(0, [&] {
            PumpUntil([] { return qobject_cast<CExportFileDialog*>(QApplication::activeModalWidget()) != nullptr; });
            auto* d = qobject_cast<CExportFileDialog*>(QApplication::activeModalWidget());
            // The wait may end without the dialog; the title then stays empty, which callers take
            // as not opened.
            if (!d)
                return;
            title = d->windowTitle();
            // These are the object names Qt gives the parts of its own, non-native file dialog.
            // Should either be absent, the dialog is rejected so that the blocked command returns
            // and the test does not hang.
            auto* types = d->FileDialog()->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* edit = d->FileDialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!types || !edit) {
                d->reject();
                return;
            }
            // The caller counts types from 1, the combo box from 0: listed 2 picks item 1.
            PickChoice(types, types->itemText(listed - 1));
            d->FileDialog()->setDirectory(m_dir.path());
            // The name is entered after the type and the folder, so that changing either of those
            // cannot alter what was typed.
            edit->setText(m_dir.filePath(name));
            if (!screenshot.isEmpty()) {
                d->resize(760, 520);
                PumpEvents();
                SaveScreenshot(d, screenshot);
            }
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("ctl1")), Qt::LeftButton);
        });
        RunViewCommand(view, exportcmd::SaveTable);
        return title;
    }
};

// What the status bar's progress indicators show each time they paint.
class ProgressWatch : public QObject {
public:
    // A snapshot taken at one paint. The indicator is gone after the export, so text, value and
    // widths have to be copied while it is alive.
    struct Seen {
        QString paneText;
        int value;
        int maximum;
        int width;
        int paneWidth;
    };
    // Installed on the application and not on an indicator, because the indicators exist only
    // while a writer runs and cannot be hooked in advance.
    explicit ProgressWatch(CPaneStatusBar* bar) : m_bar(bar) { qApp->installEventFilter(this); }
    // The application outlives the watch; the filter is taken off with it so that a watch covers
    // just its own scope.
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    std::vector<Seen> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // What the workers post passes here too: taken over before the
        // event's type is read (platform/HappensBefore.h).
        TakeOver(watched);
        // The filter sees the paint before the widget does, so the values are the ones about to be
        // drawn. The parent check leaves out progress bars outside the watched status bar.
        if (event->type() == QEvent::Paint)
            if (auto* bar = qobject_cast<CProgressBar*>(watched); bar && bar->parentWidget() == m_bar)
                seen.push_back({m_bar->GetPaneText(0), bar->value(), bar->maximum(), bar->width(),
                                m_bar->GetItemRect(0).width()});
        // False passes every event on; returning true here would swallow the paints being
        // observed.
        return false;
    }

private:
    CPaneStatusBar* m_bar;
};

TEST_F(ExportCommands, SaveTableWritesTheShownRowsAsTabText)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    // Preset to the opposite of what is expected, so a State call that left either value alone
    // would fail.
    bool enabled = false, checked = true;
    State(*view, exportcmd::SaveTable, enabled, checked);
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(checked) << "no automatic export yet";
    const QString path = m_dir.filePath(QStringLiteral("securities.txt"));
    // Taken before the save; with 10 rows shown the file must hold 11 line ends, one of them the
    // heading's.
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
    // The values equal the 1-based places in the dialog's type list and the FilterIndex stored in
    // the profile, so one enum serves for picking, checking and comparing. Reordering it would
    // break all three.
    enum Format { Workbook = 1, Tabs, Page, Separated };
    // What is typed and what the list shows go in; the file name and format that must come out
    // follow.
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
    // Asked from the exporter's own function, so the test does not depend on which separator is in
    // force, and turned into bytes because the files are compared raw.
    const QByteArray separator = QString(ExportListSeparator()).toLatin1();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // An empty title means the dialog never opened, and looking for the file would then only
        // give a misleading failure.
        ASSERT_FALSE(SaveTable(*view, c.listed, QString::fromLatin1(c.typed)).isEmpty());
        QFile file(m_dir.filePath(QString::fromLatin1(c.written)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QByteArray firstLine = bytes.left(bytes.indexOf("\r\n"));
        switch (c.format) {
        case Workbook:
            // An xlsx workbook is a ZIP package, and these four bytes open a ZIP file's first
            // entry.
            EXPECT_TRUE(bytes.startsWith("PK\x03\x04")) << "not a workbook";
            break;
        case Tabs:
            // Compressed data may contain a tab by chance, so a tab alone would not rule out a
            // workbook.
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
    // Set to the reverse of the expected answer before asking.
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
    // With rows present, an empty table cannot be the reason why Convert Data is refused below.
    ASSERT_TRUE(PumpUntil([&] { return view->Model()->rowCount() > 0; }));
    State(*view, exportcmd::ConvertData, enabled, checked);
    EXPECT_FALSE(enabled) << "no security filtered";
    // The window's menu offers it, greyed until a security is filtered.
    auto convertItem = [view] {
        // The menu is returned together with the item because it owns the action; destroying it
        // would leave the item pointer dangling.
        auto menu = std::make_unique<QMenu>();
        BuildViewContextMenu(*view, *menu, -1);
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Convert Data"))
                item = a;
        return std::make_pair(std::move(menu), item);
    };
    {
        // An item's state is fixed when its menu is built, so this menu is good for the grey state
        // only and a second one is built after the filter is set.
        auto [greyMenu, item] = convertItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->data().toInt(), int(exportcmd::ConvertData));
        EXPECT_FALSE(item->isEnabled());
    }
    // Written straight into the table's filter fields without a refresh: the command's state
    // depends on these fields, not on the rows being shown again.
    view->Replica()->FilterBoardID = QStringLiteral("TQBR");
    view->Replica()->FilterSecCode = QStringLiteral("BRVK");
    State(*view, exportcmd::ConvertData, enabled, checked);
    EXPECT_TRUE(enabled);
    auto [convertMenu, item] = convertItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    // Chosen, it opens the conversion options over the filtered security.
    bool shown = false;
    // Registered before the command is run, which blocks until the dialog closes. Rejecting it
    // ends the command without converting anything.
    WhenModalDialog<CConvertDataDlg>([&shown](CConvertDataDlg& d) {
        shown = true;
        SaveScreenshot(&d, QStringLiteral("tableviews_convert_data_from_menu"));
        d.reject();
    });
    // The id comes from the menu item itself, so the item and the command it stands for are tested
    // together.
    RunViewCommand(*view, item->data().toInt());
    EXPECT_TRUE(shown);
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
        // Once the Save Table item is met the flag stays set, so everything after it is collected
        // and items before it may vary freely.
        started = started || a->text() == QStringLiteral("Save Table...");
        if (started)
            work << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    ASSERT_GE(work.size(), 8) << work.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(work.mid(0, 8), (QStringList{QStringLiteral("Save Table..."), QStringLiteral("Restore Columns"),
                                           QStringLiteral("Resize To Fit"), QStringLiteral("-"), QStringLiteral("Toolbar"),
                                           QStringLiteral("Column Header"), QStringLiteral("Gridlines"), QStringLiteral("-")}));
    // Since work holds every action from Save Table to the end, the difference in size is its
    // index: 12 actions with 9 in work give index 3.
    const QAction* save = menu.actions()[menu.actions().size() - work.size()];
    EXPECT_TRUE(save->isEnabled());

    // "Toolbar" hides the filter bar and shows it again, checked while shown.
    ASSERT_NE(frame->FilterBar(), nullptr);
    // The starting state is read and not assumed; toggling twice brings the window back to it.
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

TEST_F(ExportCommands, EveryWriterButTheHtmlPageShowsItsProgressInTheStatusBar)
{
    ASSERT_TRUE(StartReady());
    CMteView* view = TableFrame(QStringLiteral("SECURITIES"))->View();
    CTableExport* exporter = ViewExporter(*view);
    ASSERT_NE(exporter, nullptr);
    CPaneStatusBar* bar = Frame().PaneBar();
    ASSERT_NE(bar, nullptr);
    const int rows = view->Model()->rowCount();
    ASSERT_GT(rows, 0);
    // One row per writer: the type index, a file name with the matching extension, and whether an
    // indicator is expected. The page writer is the one that must paint none.
    const struct {
        int filterIndex;
        const char* file;
        bool progress;
    } cases[] = {{2, "rows.txt", true}, {4, "rows.csv", true}, {1, "rows.xlsx", true}, {3, "rows.htm", false}};
    for (const auto& c : cases) {
        exporter->FilterIndex = c.filterIndex;
        const QString path = m_dir.filePath(QLatin1String(c.file));
        // Made anew in each round, so the paints of one writer are not counted for the next.
        ProgressWatch watch(bar);
        ASSERT_TRUE(exporter->ExportTable(path, 0)) << c.file;
        EXPECT_TRUE(QFile::exists(path)) << c.file;
        if (!c.progress) {
            EXPECT_TRUE(watch.seen.empty()) << c.file;
            continue;
        }
        ASSERT_FALSE(watch.seen.empty()) << c.file << ": no indicator was drawn";
        const ProgressWatch::Seen& first = watch.seen.front();
        const ProgressWatch::Seen& last = watch.seen.back();
        // The text is already in the pane at the first paint, and the indicator starts at 0;
        // setting the text later would show a bare bar.
        EXPECT_EQ(first.paneText, QStringLiteral("Saving SECURITIES: ")) << c.file;
        EXPECT_EQ(first.value, 0) << c.file;
        EXPECT_GT(watch.seen.size(), 2u) << c.file << ": it grows while the rows are written";
        // The header and every row move it on.
        EXPECT_EQ(last.maximum, rows + 1) << c.file;
        // Ends full: for 10 rows the value must reach 11, so a writer that skipped the heading's
        // step would stop one short.
        EXPECT_EQ(last.value, last.maximum) << c.file;
        EXPECT_GT(last.width, 0) << c.file;
        // The indicator shares the pane with its text and may take at most half of the width.
        EXPECT_LE(last.width, last.paneWidth / 2) << c.file;
        // Gone with its text once the file is written.
        EXPECT_TRUE(bar->findChildren<CProgressBar*>().isEmpty()) << c.file;
        EXPECT_NE(bar->GetPaneText(0), QStringLiteral("Saving SECURITIES: ")) << c.file;
    }
}

TEST_F(ExportCommands, ATradeReportKeepsTheWindowsLiveAndEscapeSkipsTheSecurityItIsOn)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = OpenTable(QStringLiteral("TRADES"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    const QStringList codes{QStringLiteral("TLMR"), QStringLiteral("BRVK")};
    for (const QString& code : codes)
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(BuyAtMarket(code)) << code.toStdString();
    // At least six, not exactly six, because the table may hold trades from before; the longer
    // limit leaves time for six orders to come back as trades.
    ASSERT_TRUE(PumpUntil([&] { return view->Model()->rowCount() >= 6; }, 15000)) << view->Model()->rowCount();
    // The report walks the securities in the order of the slot's table.
    QStringList names;
    // Walking SECURITIES, and not the codes list, makes names[0] the security the report meets
    // first. The board test keeps out the same code on another board, as the orders went to TQBR.
    for (const CItem* row : Slot0().m_SECURITIES)
        if (const auto* s = dynamic_cast<const CLSecurity*>(row); s && s->SECBOARD == QLatin1String("TQBR")
                                                                      && codes.contains(s->SECCODE.trimmed()))
            names << s->GetDisplayName();
    ASSERT_EQ(names.size(), 2);

    Frame().resize(1280, 760);
    view->List()->setFocus();
    // Escape is already waiting when the report looks at its first security.
    QCoreApplication::postEvent(view->List(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    CPaneStatusBar* bar = Frame().PaneBar();
    // Starting at -1 lets an indicator that still stands at 0 count as the first sighting.
    int ticks = 0, shown = -1;
    QString paneText;
    QTimer ticker;
    // A timer without delay fires whenever events are processed, so ticks counts only if the
    // report itself lets the event loop run.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        const QList<CProgressBar*> progress = bar->findChildren<CProgressBar*>();
        // Looks only when the indicator has moved on, so repeated ticks at one value do not take
        // another picture.
        if (progress.isEmpty() || progress[0]->value() <= shown)
            return;
        // The picture of the furthest point the report was seen at.
        shown = progress[0]->value();
        paneText = bar->GetPaneText(0);
        SaveScreenshot(&Frame(), QStringLiteral("tableviews_trade_report_progress"));
    });
    ticker.start();
    const QString path = m_dir.filePath(QStringLiteral("trades.csv"));
    CTableExport* exporter = ViewExporter(*view);
    ASSERT_NE(exporter, nullptr);
    // Returns when the file is complete, and returns true although Escape cut one security short:
    // skipping is not a failure.
    ASSERT_TRUE(exporter->SaveTradeReportTo(path, 2, false));
    ticker.stop();
    // The call above never returns to the test's own loop in between, so these ticks can only come
    // from inside the report.
    EXPECT_GT(ticks, 0) << "nothing else ran while the report was written";
    EXPECT_EQ(paneText, QStringLiteral("Creating Report: "));
    EXPECT_TRUE(bar->findChildren<CProgressBar*>().isEmpty());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    // Counts lines whose second field is the security's name. Subtotal lines have that field empty
    // and are not counted.
    auto tradesOf = [&](const QString& name) {
        int n = 0;
        for (const QString& line : lines)
            n += line.section(ExportListSeparator(), 1, 1) == name ? 1 : 0;
        return n;
    };
    EXPECT_EQ(tradesOf(names[0]), 0) << "Escape skips the rest of the first security's trades";
    EXPECT_EQ(tradesOf(names[1]), 3) << "and the report goes on with the next one";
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
    // No export is called for here; with automatic export on and a period of 0, a refresh of the
    // table has to produce the file.
    exporter->AutoExportPeriod = 0;
    EXPECT_TRUE(PumpUntil([&] { return QFile::exists(path); })) << "no refresh exported the table";
    bool enabled = false, checked = false;
    ViewCommandState(*view, exportcmd::SaveTable, enabled, checked);
    EXPECT_TRUE(checked) << "Save Table shows automatic export on";
    // Switched off again so that a later refresh does not write into the test's folder while the
    // window is being closed.
    exporter->AutoExport = 0;
}

} // namespace
