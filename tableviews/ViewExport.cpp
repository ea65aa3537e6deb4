/*
 * Connects table windows to the exporter: it gives a view one helper object that shows the
 * exporter the window's data and carries its messages, progress and cursor changes to the user
 * interface. The helper is created on first demand, found again by object name and owned by the
 * view. Static initialisation registers the save, report and conversion commands with their
 * states, the report popup and the slot hook that runs automatic exports. Exports may process
 * messages while they work, so a window can disappear under them, and the code holds windows
 * through guarded pointers.
 */
#include "tableviews/ViewExport.h"

#include "app/ChildFrames.h"
#include "controls/LoopGuard.h"
#include "app/MainFrame.h"
#include "app/ShellRegistry.h"
#include "app/VormlinkApp.h"
#include "controls/MessageBox.h"
#include "controls/StatusBarPanes.h"
#include "controls/WindowUtils.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"
#include "tablemodel/TableBase.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/ViewCommands.h"
#include "tableviews/ViewContextMenu.h"
#include "tableviews/export/TableExport.h"
#include "tableviews/export/dialogs/ConvertDataDlg.h"
#include "tableviews/export/dialogs/ExportFileDialog.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>

#include <algorithm>

namespace {

// The status bar's indicator of one export, half the first pane wide after
// its text. The writers pump no messages, so it draws itself whenever the
// bar it shows grows.
class CViewProgress : public IExportProgress {
public:
    CViewProgress(CPaneStatusBar* bar, const QString& text, int range)
        : m_bar(new CProgressBar(bar, text, 50, range, true))
    {
        // Paints at once, so the text is visible before the first step.
        bar->repaint();
    }
    // The status bar is the indicator's parent and may have deleted it already; the guarded
    // pointer is then null, and deleting null does nothing.
    ~CViewProgress() override { delete m_bar.data(); }

    void StepIt() override
    {
        if (!m_bar)
            return;
        const int before = Filled();
        m_bar->StepIt();
        if (Filled() != before)
            m_bar->repaint();
    }

private:
    // The pixels of the bar that show progress.
    int Filled() const
    {
        // A span of at least 1 avoids dividing by zero on an empty range, and the 64-bit product
        // avoids overflow. With a range of 200 and a width of 100, values 50 and 51 both give 25
        // pixels, so that step repaints nothing; 52 gives 26 and does.
        const int span = std::max(1, m_bar->maximum() - m_bar->minimum());
        return int(int64_t(m_bar->value() - m_bar->minimum()) * m_bar->width() / span);
    }

    QPointer<CProgressBar> m_bar;
};

// The window as the writers see it, and the user interface they report to.
class CViewExport : public QObject, public IExportView, public IExportHost {
public:
    // The view becomes the parent and deletes this object with itself. The exporter receives the
    // same object twice, once as the source of data and once as its user interface.
    explicit CViewExport(CMteView& view) : QObject(&view), m_view(&view), m_exporter(*this, *this)
    {
        // The lookup in Find depends on this name. The class has no Q_OBJECT macro, so the type
        // does not tell it from other children, and no other direct child of a view may carry the
        // name.
        setObjectName(QStringLiteral("viewExport"));
    }

    CTableExport& Exporter() { return m_exporter; }

    // --- IExportView ---
    CTableBase* Table() const override { return m_view ? m_view->Replica() : nullptr; }
    CRequestSocket* Slot() const override { return m_view ? m_view->Slot() : nullptr; }
    int SlotIndex() const override { return m_view ? m_view->SlotIndex() : -1; }
    QString TableName() const override { return m_view ? m_view->TableName() : QString(); }
    bool IsItemSelected(int item) const override
    {
        const QTableView* list = m_view ? m_view->List() : nullptr;
        const QItemSelectionModel* selection = list ? list->selectionModel() : nullptr;
        // The exporter's item number is used directly as the row number of the displayed list.
        return selection && selection->isRowSelected(item, QModelIndex());
    }
    int SelectedCount() const override { return m_view ? m_view->GetSelectedCount() : 0; }
    bool GetCellColors(int item, int position, CELLCOLOR& colours) const override
    {
        CTableBase* table = Table();
        return table && ReplicaCellColors(*table, item, position, colours);
    }

    // --- IExportHost ---
    void MessageBox(const QString& text, const QString& caption) override
    {
        (void)caption;
        MessageBoxOk(m_view, text);
    }
    void PostAutoExport(int value, int slot) override
    {
        (void)slot;
        // The message goes to the view's own slot, whatever slot number is passed in; without a
        // slot it is dropped.
        if (const CRequestSocket* s = Slot())
            s->PostMessage(kSlotAutoExportMessage, value);
    }
    int PumpMessages() override { return ::PumpMessages(); }
    int PumpMessagesUntilEscape() override { return ::PumpMessagesUntilEscape(); }
    // True when the view is destroyed or marked as ended by the loop guard. The exporter can ask
    // this after pumping messages, which may have closed the window.
    bool WindowEnded() const override { return !m_view || loopguard::IsEnded(m_view); }
    std::unique_ptr<IExportProgress> CreateProgress(const QString& text, int range) override
    {
        const CVormlinkApp* app = CVormlinkApp::Instance();
        CPaneStatusBar* bar = app && app->MainFrame() ? app->MainFrame()->PaneBar() : nullptr;
        // Without a main window or a status bar there is no indicator, so the exporter must accept
        // null.
        if (!bar)
            return nullptr;
        return std::make_unique<CViewProgress>(bar, text, range);
    }
    // Qt keeps override cursors on a stack, so each call needs exactly one matching EndWaitCursor.
    void BeginWaitCursor() override { QApplication::setOverrideCursor(Qt::WaitCursor); }
    void EndWaitCursor() override { QApplication::restoreOverrideCursor(); }

private:
    QPointer<CMteView> m_view;
    CTableExport m_exporter;
};

CViewExport* Find(CMteView& view)
{
    return view.findChild<CViewExport*>(QStringLiteral("viewExport"), Qt::FindDirectChildrenOnly);
}

bool Terminated(CMteView& view)
{
    const CRequestSocket* s = view.Slot();
    // A view without a slot counts as terminated too.
    return !s || s->m_bClosed.load() != 0;
}

} // namespace

// Returns null without a replica, otherwise the view's exporter, creating it on the first call.
// The pointer belongs to the view and must not be deleted or kept beyond it.
CTableExport* ViewExporter(CMteView& view)
{
    if (!view.Replica())
        return nullptr;
    CViewExport* e = Find(view);
    if (!e)
        e = new CViewExport(view);
    return &e->Exporter();
}

void AttachViewExport(CMteView& view)
{
    // Creating the exporter here also makes the window known to RunAllAutoExports, which skips
    // views that have none.
    if (CTableExport* exporter = ViewExporter(view))
        exporter->LoadExportSettings();
}

void RunAllAutoExports()
{
    // An export lets messages through, and a new session may end windows
    // of the list meanwhile.
    std::vector<QPointer<CChildFrameBase>> frames;
    for (CChildFrameBase* base : ChildFrames())
        frames.emplace_back(base);
    for (const QPointer<CChildFrameBase>& base : frames) {
        // Checked anew for each frame, because an earlier export in this loop may have ended it.
        if (!base)
            continue;
        auto* frame = qobject_cast<CChildFrame*>(base.data());
        CMteView* view = frame ? frame->View() : nullptr;
        if (!view || !view->Replica())
            continue;
        CViewExport* e = Find(*view);
        if (!e)
            continue;
        // Ended under its own export: the status bar said "Exporting..."
        // and must not go on saying it.
        CRequestSocket* slot = view->Slot();
        // The view and its exporter may be gone when the call returns, so only the slot pointer,
        // read before it, is used afterwards.
        if (e->Exporter().RunAutoExport() == CTableExport::kAutoExportEnded && slot)
            slot->PostMessage(kSlotAutoExportMessage, kAutoExportFailed);
    }
}

namespace {

// Empty when Convert Data can run in the window: a live session, trades
// listed, and a filter that names one security on one board. The command
// needs the security itself (its lot size, decimals and symbol), so a
// filter it cannot resolve greys it rather than letting a click do nothing.
QString ConvertDataGreyedReason(CMteView& view)
{
    // The tests run from the general to the particular, and the first that fails supplies the
    // text, so the user is told one thing to put right at a time.
    const CTableBase* t = view.Replica();
    if (!t || view.TableName() != QLatin1String("ALL_TRADES"))
        return QStringLiteral("Convert Data works on an All Trades window");
    if (Terminated(view))
        return QStringLiteral("The session is closed");
    if (t->ShowAll)
        return QStringLiteral("Turn off \"Show All\" and filter the window on one security to convert its trades");
    if (t->FilterBoardID.isEmpty() || t->FilterSecCode.isEmpty())
        return QStringLiteral("Filter the window on one board and one security to convert its trades");
    if (t->Items().Count() == 0)
        return QStringLiteral("The window lists no trades of the filtered security yet");
    // Asking for the reason may create the view's exporter, as it is needed to resolve the filter.
    CTableExport* e = ViewExporter(view);
    if (!e || !e->FindFilterSecurity())
        return QStringLiteral("The filter names more than one security: choose one board and one security");
    return QString();
}

// The constant exists so that the lambda runs during static initialisation; the tables it fills
// are built on first use, so the order of source files does not matter.
const bool registered = [] {
    RegisterViewCommand(
        exportcmd::SaveTable,
        [](CMteView& view) {
            if (CTableExport* e = ViewExporter(view))
                RunSaveTableDialog(*e, view.SlotIndex(), &view);
        },
        [](CMteView& view, bool& enabled, bool& checked) {
            enabled = !Terminated(view);
            CTableExport* e = view.Replica() ? ViewExporter(view) : nullptr;
            // The tick reflects the exporter's AutoExport setting and is independent of whether
            // the item is enabled.
            checked = e && e->AutoExport != 0;
        });
    // Shared by both report commands: they are greyed outside TRADES windows and while this view's
    // exporter is busy. The commands themselves differ only in the flag passed to the dialog.
    auto reportState = [](CMteView& view, bool& enabled, bool& checked) {
        CTableExport* e = ViewExporter(view);
        enabled = e && !e->IsExportBusy() && view.TableName() == QLatin1String("TRADES");
        checked = false;
    };
    RegisterViewCommand(
        exportcmd::FullReport,
        [](CMteView& view) {
            if (CTableExport* e = ViewExporter(view))
                RunTradeReportDialog(*e, view.SlotIndex(), false, &view);
        },
        reportState);
    RegisterViewCommand(
        exportcmd::FilteredReport,
        [](CMteView& view) {
            if (CTableExport* e = ViewExporter(view))
                RunTradeReportDialog(*e, view.SlotIndex(), true, &view);
        },
        reportState);
    RegisterViewCommand(
        exportcmd::ConvertData,
        [](CMteView& view) {
            if (CTableExport* e = ViewExporter(view))
                RunConvertDataDialog(*e, view.SlotIndex(), &view);
        },
        [](CMteView& view, bool& enabled, bool& checked) {
            // State and tooltip come from the same function, so a greyed item has a reason to show
            // and an enabled one has none.
            enabled = ConvertDataGreyedReason(view).isEmpty();
            checked = false;
        });
    RegisterViewCommandReason(exportcmd::ConvertData, ConvertDataGreyedReason);
    // The hook's argument is ignored: one call goes through the windows of all slots.
    RegisterSlotHook(QStringLiteral("RunAutoExports"), [](int) { RunAllAutoExports(); });
    // The report popup of TRADES windows.
    RegisterViewPopup(QStringLiteral("Report"), [](CMteView& view, QWidget* parent) {
        auto* sub = new QMenu(parent);
        sub->setObjectName(QStringLiteral("Report"));
        for (const auto& [id, text] : {std::pair{int(exportcmd::FullReport), "Full Report"},
                                       std::pair{int(exportcmd::FilteredReport), "Filtered Report"}}) {
            QAction* a = sub->addAction(QString::fromLatin1(text));
            a->setData(id);
            bool enabled = false, checked = false;
            // The popup sets its items' states itself, because the menu builder only attaches the
            // finished submenu and does not look at its actions.
            ViewCommandState(view, id, enabled, checked);
            a->setEnabled(enabled);
        }
        return sub;
    });
    return true;
}();

} // namespace
