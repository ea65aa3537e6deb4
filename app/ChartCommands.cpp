// The openers of plot, history chart, real-time chart and structure
// windows, the saved real-time chart windows, and the commands that open them.
#include "app/ChartCommands.h"

#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "controls/WindowPlacement.h"
#include "core/LogTrace.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"

#include <QMdiArea>
#include <QSettings>

#include <mutex>

namespace {

// Set by the dialog library's static registrar, which may run before this
// file's globals are made: the hook lives in a function's static.
struct DialogHook {
    std::mutex lock;
    MetaStockDataDialogHook hook;
};
DialogHook& MetaStockDialog()
{
    static DialogHook store;
    return store;
}

const QString kChartsSection = QStringLiteral("Charts2\\Global");

// The saved windows' names: the sub-keys of the section, as the profile
// file holds them on disk.
QStringList SubSections(CProfile& profile, const QString& section)
{
    profile.Flush();
    QSettings file(profile.FilePath(), QSettings::IniFormat);
    file.beginGroup(QString(section).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return file.childGroups();
}

} // namespace

void SetMetaStockDataDialogHook(MetaStockDataDialogHook hook)
{
    std::lock_guard guard(MetaStockDialog().lock);
    MetaStockDialog().hook = std::move(hook);
}

MetaStockDataDialogHook GetMetaStockDataDialogHook()
{
    std::lock_guard guard(MetaStockDialog().lock);
    return MetaStockDialog().hook;
}

// --- Openers ---------------------------------------------------------------------------------------

void CVormlinkApp::OpenPlotWindow(int visible)
{
    // A trades chart follows whatever MetaStock window opened before it.
    m_bMetastock = 0;
    m_pending.kind = QString::fromLatin1(kKindPlot);
    m_pending.positionGiven = 0;
    m_pending.data = 0;
    m_pending.visible = visible;
    OpenPendingWindow();
    if (CChildFrameBase* top = FindTopChildFrame(true); top && top->SlotIndex() == CurrentSlot())
        top->RefreshFieldChooser();
}

void CVormlinkApp::OpenHistoryChartWindow()
{
    m_pending.kind = QString::fromLatin1(kKindChart);
    m_pending.positionGiven = 0;
    m_pending.data = 0;
    m_pending.visible = 1;
    OpenPendingWindow();
    if (CChildFrameBase* top = FindTopChildFrame(true); top && top->SlotIndex() == CurrentSlot())
        top->RefreshFieldChooser();
}

int CVormlinkApp::OpenChartWindow(bool visible)
{
    const int counter = ++m_pending.chartCounter;
    m_pending.kind = QString::fromLatin1(kKindRealTimeChart);
    m_pending.positionGiven = 0;
    m_pending.data = 0;
    m_pending.visible = visible ? 1 : 0;
    OpenPendingWindow();
    return counter;
}

// --- Saved real-time charts ------------------------------------------------------------------------

QString CVormlinkApp::GetChartKey(const QString& name)
{
    return name.isEmpty() ? kChartsSection : kChartsSection + QLatin1Char('\\') + name;
}

static QString ChartNameOf(CChildFrameBase* frame)
{
    if (const auto* chart = dynamic_cast<const IChartWindow*>(frame))
        return chart->ChartName();
    return frame->SettingsName();
}

void CVormlinkApp::CloseChartWindow(const QString& name)
{
    // Every real-time chart window of that name, whichever opened it.
    for (CChildFrameBase* frame : QList<CChildFrameBase*>(ChildFrames())) {
        if (frame->WindowKind() != QLatin1String(kKindRealTimeChart) || ChartNameOf(frame) != name)
            continue;
        if (auto* chart = dynamic_cast<IChartWindow*>(frame))
            chart->ClearSavedMark();
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
    }
}

void CVormlinkApp::NameChartWindow(CChildFrameBase* frame, int number)
{
    if (!frame)
        return;
    const QString name = QStringLiteral("Chart%1").arg(number);
    if (CProfile* p = AppProfile()) {
        const QString key = GetChartKey(name);
        p->WriteProfileString(key, QStringLiteral("Caption"), frame->windowTitle());
        p->WriteProfileInt(key, QStringLiteral("Iconic"), frame->isMinimized() ? 1 : 0);
        p->WriteProfileInt(key, QStringLiteral("Zoomed"), frame->isMaximized() ? 1 : 0);
        const QRect r = frame->geometry();
        p->WriteProfileInt(key, QStringLiteral("x0"), r.left());
        p->WriteProfileInt(key, QStringLiteral("y0"), r.top());
        p->WriteProfileInt(key, QStringLiteral("x1"), r.left() + r.width());
        p->WriteProfileInt(key, QStringLiteral("y1"), r.top() + r.height());
        p->WriteProfileBinary(key, QStringLiteral("WP"), EncodeWindowPlacement(CurrentWindowPlacement(frame)));
    }
    if (auto* chart = dynamic_cast<IChartWindow*>(frame))
        chart->SaveChartSettings();
}

void CVormlinkApp::OpenSavedChart(const QString& name)
{
    m_pending.settingsName = name;
    m_pending.caption = m_profile ? m_profile->GetProfileString(GetChartKey(name), QStringLiteral("Caption"), QString())
                                  : QString();
    OpenChartWindow(true);
}

void CVormlinkApp::RestoreChartWindows()
{
    CProfile* p = m_profile.get();
    if (!p)
        return;
    const int count = p->GetProfileInt(kChartsSection, QStringLiteral("Charts"), 0);
    // One pass over the saved windows per place, so they reopen in their
    // order; an entry without a caption is no saved window.
    const QStringList names = SubSections(*p, kChartsSection);
    for (int i = 0; i < count; ++i) {
        for (const QString& name : names) {
            const QString key = GetChartKey(name);
            if (!p->HasEntry(key, QStringLiteral("Caption")))
                continue;
            if (p->GetProfileInt(key, QStringLiteral("ZOrder"), 0) == i)
                OpenSavedChart(name);
        }
    }
}

// --- Commands -----------------------------------------------------------------------------------------

static void ShowPlotWindows(CVormlinkApp& app, int slot, bool show)
{
    for (CChildFrameBase* frame : FindTableFrames(slot, QString::fromLatin1(kKindPlot))) {
        frame->SetShownFlag(show);
        frame->setVisible(show);
        if (show) {
            frame->raise();
            if (CMainFrame* main = app.MainFrame())
                main->MdiArea()->setActiveSubWindow(frame);
        }
    }
}

void CVormlinkApp::AddChartCommands()
{
    m_commands.Add(33953, [this] {
        CRequestSocket* slot = CurrentSession();
        if (!slot || !IsCurrentSlotUsable())
            return;
        if (!slot->ActivateHandle(6, QString(), 2147483647, 1))
            return;
        const QString plot = QString::fromLatin1(kKindPlot);
        if (!HasTableWindow(CurrentSlot(), plot)) {
            OpenPlotWindow(1);
            if (HasTableWindow(CurrentSlot(), plot))
                slot->m_tableShown[plot] = 1;
            return;
        }
        int& shown = slot->m_tableShown[plot];
        shown = !shown;
        ShowPlotWindows(*this, CurrentSlot(), shown != 0);
    }, [this](CmdState& s) {
        const CRequestSocket* slot = CurrentSession();
        s.SetCheck(slot && slot->m_tableShown.value(QString::fromLatin1(kKindPlot)) != 0);
        s.Enable(IsCurrentSlotUsable());
    });
    m_commands.Add(33957, [this] {
        MetaStockSelection selection;
        const MetaStockDataDialogHook hook = GetMetaStockDataDialogHook();
        if (!hook || !hook(m_pMainFrame.get(), CurrentSlot(), selection))
            return;
        for (const master_record& record : selection.records) {
            m_masterRecord = record;
            m_strMetastockFolder = selection.folder;
            m_bMetastock = 1;
            OpenHistoryChartWindow();
        }
    }, [](CmdState& s) { s.Enable(true); });
    // New securities are made from the history chart view, never from here.
    m_commands.Add(33958, [] {}, [](CmdState& s) { s.Enable(false); });
    m_commands.Add(32957, [this] {
        const CRequestSocket* slot = CurrentSession();
        if (!slot || slot->GetState() != SS_READY || slot->m_bRight15)
            return;
        m_pending.kind = QString::fromLatin1(kKindMain);
        m_pending.positionGiven = 0;
        m_pending.position = QPoint(0, 0);
        m_pending.data = 0;
        m_pending.visible = 1;
        OpenPendingWindow();
    }, [this](CmdState& s) {
        const CRequestSocket* slot = CurrentSession();
        s.Enable(slot && slot->GetState() == SS_READY && !slot->m_bRight15);
    });
}

void CMainFrame::RestoreChartWindows()
{
    m_app.RestoreChartWindows();
}

void CMainFrame::OpenHistoryChartForMetaStock()
{
    m_app.m_bMetastock = 1;
    m_app.OpenHistoryChartWindow();
}
