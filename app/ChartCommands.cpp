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
#include <QMdiSubWindow>
#include <QSettings>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Set by the dialog libraries' static registrars, which may run before
// this file's globals are made: each hook lives in a function's static.
template <class Hook>
struct DialogHook {
    std::mutex lock;
    Hook hook;

    void Set(Hook h)
    {
        std::lock_guard guard(lock);
        hook = std::move(h);
    }
    // Returns a copy, so the caller runs the hook with the lock released, and a hook that calls
    // Set or Get itself does not deadlock.
    Hook Get()
    {
        std::lock_guard guard(lock);
        return hook;
    }
};
DialogHook<MetaStockDataDialogHook>& MetaStockDialog()
{
    static DialogHook<MetaStockDataDialogHook> store;
    return store;
}
DialogHook<NewMetaStockSecurityHook>& NewSecurityDialog()
{
    static DialogHook<NewMetaStockSecurityHook> store;
    return store;
}
DialogHook<ChartWindowsDialogHook>& ChartWindowsDialog()
{
    static DialogHook<ChartWindowsDialogHook> store;
    return store;
}
DialogHook<ChartWindowEditorFactory>& ChartWindowEditor()
{
    static DialogHook<ChartWindowEditorFactory> store;
    return store;
}

const QString kChartsSection = QStringLiteral("Charts2\\Global");
// The MetaStock chart windows open at the last exit, "Window<n>" below it.
const QString kMetaStockWindows = QStringLiteral("Charts\\MetaStockWindows");
// Bounds the list both when it is written and when it is read back, so a damaged count in the
// profile cannot make the restore loop run longer.
constexpr int kMostMetaStockWindows = 64;

// The saved windows' names: the sub-keys of the section, as the profile
// file holds them on disk.
QStringList SubSections(CProfile& profile, const QString& section)
{
    // Flushed first so that keys written a moment ago are in the file when its sub-sections are
    // listed.
    profile.Flush();
    QStringList names = profile.SubSections(section);
    for (QString& name : names)
        name = ChartNameOfKey(name);
    return names;
}

// A "\" in a chart's name would make nested keys of it in the profile (the
// window then is never listed or restored): it is kept as "%5C", and a "%"
// that would read as such an escape as "%25". Any other name is its key as
// it always was, so keys saved before still load.
bool ReadsAsEscape(const QString& text, qsizetype at)
{
    // Near the end of the text the view is shorter than three characters and matches neither code.
    // The comparison is case sensitive, so "%5c" is not an escape.
    const QStringView code = QStringView(text).mid(at, 3);
    return code == QLatin1String("%5C") || code == QLatin1String("%25");
}

// The exact inverse of ChartNameOfKey, so two different names cannot share a key. "A\B" becomes
// "A%5CB", while a name that already reads "A%5CB" becomes "A%255CB". "50%" stays as it is,
// because its "%" starts no escape.
QString KeyOfChartName(const QString& name)
{
    QString key;
    key.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.at(i) == QLatin1Char('\\'))
            key += QLatin1String("%5C");
        else if (name.at(i) == QLatin1Char('%') && ReadsAsEscape(name, i))
            key += QLatin1String("%25");
        else
            key += name.at(i);
    }
    return key;
}

} // namespace

void SetMetaStockDataDialogHook(MetaStockDataDialogHook hook)
{
    MetaStockDialog().Set(std::move(hook));
}

MetaStockDataDialogHook GetMetaStockDataDialogHook()
{
    return MetaStockDialog().Get();
}

void SetNewMetaStockSecurityHook(NewMetaStockSecurityHook hook)
{
    NewSecurityDialog().Set(std::move(hook));
}

NewMetaStockSecurityHook GetNewMetaStockSecurityHook()
{
    return NewSecurityDialog().Get();
}

void SetChartWindowsDialogHook(ChartWindowsDialogHook hook)
{
    ChartWindowsDialog().Set(std::move(hook));
}

ChartWindowsDialogHook GetChartWindowsDialogHook()
{
    return ChartWindowsDialog().Get();
}

void SetChartWindowEditorFactory(ChartWindowEditorFactory factory)
{
    ChartWindowEditor().Set(std::move(factory));
}

ChartWindowEditorFactory GetChartWindowEditorFactory()
{
    return ChartWindowEditor().Get();
}

// --- Openers ---------------------------------------------------------------------------------------

void CVormlinkApp::OpenPlotWindow(int visible)
{
    // A trades chart follows whatever MetaStock window opened before it.
    m_bMetastock = 0;
    // m_pending carries the request to OpenPendingWindow. Each opener sets these fields anew,
    // because the values of the request before would otherwise still stand in them.
    m_pending.kind = QString::fromLatin1(kKindPlot);
    m_pending.positionGiven = 0;
    m_pending.data = 0;
    m_pending.visible = visible;
    OpenPendingWindow();
    // The result of the opening is not looked at here: the topmost frame is taken instead, and the
    // slot check leaves a frame of another session alone.
    if (CChildFrameBase* top = FindTopChildFrame(true); top && top->SlotIndex() == CurrentSlot())
        top->RefreshFieldChooser();
}

// Leaves m_bMetastock as the caller set it, unlike OpenPlotWindow, which clears it. A caller that
// wants a chart from a security file sets the flag before the call.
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
    // Counted up before the window is opened and returned whether or not that works, so a failed
    // opening still uses up its number.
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
    // An empty name gives the section itself, where the "Charts" count is kept; "Chart1" gives
    // "Charts2\Global\Chart1".
    return name.isEmpty() ? kChartsSection : kChartsSection + QLatin1Char('\\') + KeyOfChartName(name);
}

QString ChartNameOfKey(const QString& key)
{
    QString name;
    name.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (ReadsAsEscape(key, i)) {
            // The character after the "%" tells the two escapes apart. Both are three characters
            // long, so the index skips two more, and a decoded "%" is not read again: "%255C"
            // gives "%5C" and not "\".
            name += key.at(i + 1) == QLatin1Char('5') ? QLatin1Char('\\') : QLatin1Char('%');
            i += 2;
        } else {
            name += key.at(i);
        }
    }
    return name;
}

// CloseChartWindow and SaveChartWindows both take the name from here, so they agree on what a
// window is called, also for a frame that does not implement IChartWindow.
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
        // Queued, so no frame closes while the loop still runs over the list. Qt drops the call if
        // the frame is destroyed before its turn comes.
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
        // The caption is what marks a key as a saved window: SaveChartWindows and
        // RestoreChartWindows pass over a key without one.
        p->WriteProfileString(key, QStringLiteral("Caption"), frame->windowTitle());
        p->WriteProfileInt(key, QStringLiteral("Iconic"), frame->isMinimized() ? 1 : 0);
        p->WriteProfileInt(key, QStringLiteral("Zoomed"), frame->isMaximized() ? 1 : 0);
        const QRect r = frame->geometry();
        p->WriteProfileInt(key, QStringLiteral("x0"), r.left());
        p->WriteProfileInt(key, QStringLiteral("y0"), r.top());
        // The right and bottom edges are stored as left plus width and top plus height, one more
        // than QRect::right() and bottom() give. A window at 10 with a width of 300 is stored as
        // x0 10 and x1 310.
        p->WriteProfileInt(key, QStringLiteral("x1"), r.left() + r.width());
        p->WriteProfileInt(key, QStringLiteral("y1"), r.top() + r.height());
        p->WriteProfileBinary(key, QStringLiteral("WP"), EncodeWindowPlacement(CurrentWindowPlacement(frame)));
    }
    if (auto* chart = dynamic_cast<IChartWindow*>(frame))
        chart->SaveChartSettings();
}

void CVormlinkApp::OpenSavedChart(const QString& name)
{
    // Name and caption must be in m_pending before OpenChartWindow runs; it fills in the other
    // fields and leaves these two alone.
    m_pending.settingsName = name;
    m_pending.caption = m_profile ? m_profile->GetProfileString(GetChartKey(name), QStringLiteral("Caption"), QString())
                                  : QString();
    OpenChartWindow(true);
    // The workspace it was saved in: shown there only, as it was left.
    CChildFrameBase* frame = m_profile && m_pMainFrame ? m_pMainFrame->FindChartFrame(name) : nullptr;
    // NameChartWindow writes no SpaceID, so a saved chart can lack one; the frame then keeps the
    // space it opened in. A negative number is raised to 0.
    if (frame && m_profile->HasEntry(GetChartKey(name), QStringLiteral("SpaceID"))) {
        frame->SetSpace(std::max(m_profile->GetProfileInt(GetChartKey(name), QStringLiteral("SpaceID"), 0), 0));
        if (!IsSpaceShown(frame->Space()))
            frame->hide();
    }
}

void CVormlinkApp::SaveChartWindows()
{
    CProfile* p = m_profile.get();
    if (!p || !m_pMainFrame)
        return;
    // Bottom first: the window reopened last ends on top.
    QStringList open;
    for (QMdiSubWindow* sub : m_pMainFrame->MdiArea()->subWindowList(QMdiArea::StackingOrder)) {
        auto* frame = dynamic_cast<CChildFrameBase*>(sub);
        // One ended under its own menu waits hidden in the area: it is closed.
        if (!frame || frame->IsEnding() || frame->WindowKind() != QLatin1String(kKindRealTimeChart) || frame->NoSave())
            continue;
        const QString name = ChartNameOf(frame);
        // Of several windows with one name the lowest in the stack is saved, since all would write
        // to the same key. An empty name is passed over because its key would be the section
        // itself.
        if (name.isEmpty() || open.contains(name))
            continue;
        const QString key = GetChartKey(name);
        p->WriteProfileString(key, QStringLiteral("Caption"), frame->windowTitle());
        // The place is the number of charts saved before this one, so places run 0, 1, 2 without
        // gaps and all lie below the "Charts" count written at the end. RestoreChartWindows relies
        // on that when it drops places at or above the count.
        p->WriteProfileInt(key, QStringLiteral("ZOrder"), int(open.size()));
        p->WriteProfileInt(key, QStringLiteral("SpaceID"), frame->Space());
        p->WriteProfileBinary(key, QStringLiteral("WP"), EncodeWindowPlacement(CurrentWindowPlacement(frame)));
        open << name;
    }
    // Every saved chart not open now is marked closed, the ones never open
    // at an exit too: the next start reopens only what stood open.
    for (const QString& name : SubSections(*p, kChartsSection))
        if (!open.contains(name) && p->HasEntry(GetChartKey(name), QStringLiteral("Caption")))
            p->WriteProfileInt(GetChartKey(name), QStringLiteral("ZOrder"), -1);
    p->WriteProfileInt(kChartsSection, QStringLiteral("Charts"), int(open.size()));
    SaveMetaStockWindows(*p);
}

void CVormlinkApp::SaveMetaStockWindows(CProfile& p)
{
    // Bottom first, as the real-time charts: the last reopened ends on top.
    p.DeleteProfileEntry(kMetaStockWindows);
    int count = 0;
    for (QMdiSubWindow* sub : m_pMainFrame->MdiArea()->subWindowList(QMdiArea::StackingOrder)) {
        // The same sub-window is seen through two classes: one tells which security it shows, the
        // other its state and space. Either cast can give null.
        const auto* window = dynamic_cast<const IMetaStockWindow*>(sub);
        auto* frame = dynamic_cast<CChildFrameBase*>(sub);
        QString folder;
        master_record record{};
        // The order of the tests matters: both pointers are checked before they are used, and
        // MetaStockSource fills the folder and record that are written below.
        if (!window || !frame || frame->IsEnding() || frame->NoSave() || !window->MetaStockSource(folder, record) ||
            count >= kMostMetaStockWindows)
            continue;
        // Counted up for saved windows alone, so the keys run Window0, Window1 and on without
        // gaps, just as RestoreMetaStockWindows walks them.
        const QString key = kMetaStockWindows + QStringLiteral("\\Window%1").arg(count++);
        p.WriteProfileString(key, QStringLiteral("Folder"), folder);
        // The struct is stored as its raw bytes and its length is compared on reading, so a change
        // to the size of master_record makes the entries saved before it be skipped.
        p.WriteProfileBinary(key, QStringLiteral("Record"),
                             QByteArray(reinterpret_cast<const char*>(&record), sizeof(master_record)));
        p.WriteProfileInt(key, QStringLiteral("SpaceID"), frame->Space());
        p.WriteProfileBinary(key, QStringLiteral("WP"), EncodeWindowPlacement(CurrentWindowPlacement(frame)));
    }
    p.WriteProfileInt(kMetaStockWindows, QStringLiteral("Count"), count);
}

void CVormlinkApp::RestoreMetaStockWindows(CProfile& p)
{
    // A missing count reads as 0 and restores nothing; one outside the range is clamped, so -5
    // becomes 0 and 1000 becomes 64.
    const int count = std::clamp(p.GetProfileInt(kMetaStockWindows, QStringLiteral("Count"), 0), 0,
                                 kMostMetaStockWindows);
    for (int i = 0; i < count; ++i) {
        const QString key = kMetaStockWindows + QStringLiteral("\\Window%1").arg(i);
        const QString folder = p.GetProfileString(key, QStringLiteral("Folder"));
        QByteArray bytes;
        if (folder.isEmpty() || !p.GetProfileBinary(key, QStringLiteral("Record"), bytes) ||
            bytes.size() != qsizetype(sizeof(master_record))) {
            // One damaged entry is logged and passed over; the ones after it are still opened.
            LogTrace(QStringLiteral("The MetaStock chart saved as %1 names no security; it is not opened.").arg(key));
            continue;
        }
        // Record, folder and flag are set before OpenPendingWindow, as the menu command does for a
        // chosen security. They are not put back afterwards, so the app goes on holding the last
        // one restored.
        std::memcpy(&m_masterRecord, bytes.constData(), sizeof(master_record));
        m_strMetastockFolder = folder;
        m_bMetastock = 1;
        m_pending.kind = QString::fromLatin1(kKindChart);
        m_pending.positionGiven = 0;
        m_pending.data = 0;
        m_pending.visible = 1;
        CChildFrameBase* frame = OpenPendingWindow();
        if (!frame)
            continue;
        frame->SetSpace(p.GetProfileInt(key, QStringLiteral("SpaceID"), frame->Space()));
        WindowPlacement placement;
        // The buffer is used again for the placement, its record having been copied out above. If
        // the entry is missing or does not decode, the frame stays where it opened.
        if (p.GetProfileBinary(key, QStringLiteral("WP"), bytes) && DecodeWindowPlacement(bytes, placement)) {
            // The normal rectangle is set first, so that a maximized or minimized window has it to
            // go back to.
            frame->setGeometry(placement.normal);
            if (placement.showCmd == WindowPlacement::ShowMaximized)
                frame->showMaximized();
            else if (placement.showCmd == WindowPlacement::ShowMinimized)
                frame->showMinimized();
        }
    }
}

void CVormlinkApp::RestoreChartWindows()
{
    CProfile* p = m_profile.get();
    if (!p)
        return;
    // Opened ahead of the real-time charts, which as the later windows come to lie above them.
    RestoreMetaStockWindows(*p);
    const int count = p->GetProfileInt(kChartsSection, QStringLiteral("Charts"), 0);
    // The saved windows with a place below the count reopen in the order of
    // their places; an entry without a caption is no saved window, and one
    // without a place was not open at the last exit. The work is bounded by
    // the windows saved, whatever the count says.
    const QStringList names = SubSections(*p, kChartsSection);
    // A wrong count is logged and still used as the limit below. With 3 charts saved and a count
    // of 10, places 0 to 9 qualify, yet no more than the 3 listed names can open.
    if (count < 0 || count > names.size())
        LogTrace("Chart windows: %s\\Charts %d is not a count of the %d saved, the saved ones are opened", kChartsSection,
                 count, int(names.size()));
    std::vector<std::pair<int, QString>> places;
    for (const QString& name : names) {
        const QString key = GetChartKey(name);
        if (!p->HasEntry(key, QStringLiteral("Caption")))
            continue;
        // A missing place reads as -1, the value SaveChartWindows writes for a closed chart, so
        // both fail the test that follows.
        const int place = p->GetProfileInt(key, QStringLiteral("ZOrder"), -1);
        if (place >= 0 && place < count)
            places.emplace_back(place, name);
    }
    // Sorted so that the lowest window opens first: places 2, 0, 1 open as 0, 1, 2. The stable
    // sort keeps entries with an equal place in the order they were listed.
    std::stable_sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [place, name] : places)
        OpenSavedChart(name);
}

// --- Commands -----------------------------------------------------------------------------------------

static void ShowPlotWindows(CVormlinkApp& app, int slot, bool show)
{
    for (CChildFrameBase* frame : FindTableFrames(slot, QString::fromLatin1(kKindPlot))) {
        frame->SetShownFlag(show);
        frame->setVisible(show);
        if (show) {
            // Each window is activated in turn, so with several the last in the list ends up as
            // the active one.
            frame->raise();
            if (CMainFrame* main = app.MainFrame())
                main->MdiArea()->setActiveSubWindow(frame);
        }
    }
}

void CVormlinkApp::AddChartCommands()
{
    // Each entry pairs a command number with the function that runs it and one that sets its
    // enabled or checked state. The handlers test their conditions themselves and do not lean on
    // the state function having run.
    m_commands.Add(33953, [this] {
        CRequestSocket* slot = CurrentSession();
        if (!slot || !IsCurrentSlotUsable())
            return;
        // A refusal ends the command before a window is opened or toggled.
        if (!slot->ActivateHandle(6, QString(), 2147483647, 1))
            return;
        const QString plot = QString::fromLatin1(kKindPlot);
        if (!HasTableWindow(CurrentSlot(), plot)) {
            OpenPlotWindow(1);
            // OpenPlotWindow returns nothing, so the window is looked up again, and the session's
            // flag is set only if one is really there.
            if (HasTableWindow(CurrentSlot(), plot))
                slot->m_tableShown[plot] = 1;
            return;
        }
        // Taken by reference, so the assignment below updates the session's own entry. The new
        // value comes from what is on screen and not from the old flag: a plot that shows gives 0
        // and is hidden, a hidden one gives 1 and is shown.
        int& shown = slot->m_tableShown[plot];
        shown = ShowsTableWindow(CurrentSlot(), plot) ? 0 : 1;
        ShowPlotWindows(*this, CurrentSlot(), shown != 0);
    }, [this](CmdState& s) {
        const CRequestSocket* slot = CurrentSession();
        s.SetCheck(slot && ShowsTableWindow(CurrentSlot(), QString::fromLatin1(kKindPlot)));
        s.Enable(IsCurrentSlotUsable());
    });
    m_commands.Add(33957, [this] {
        MetaStockSelection selection;
        const MetaStockDataDialogHook hook = GetMetaStockDataDialogHook();
        if (!hook || !hook(m_pMainFrame.get(), CurrentSlot(), selection))
            return;
        // The app holds one record at a time, so each chart is opened before the next record
        // replaces it. An empty selection opens nothing and leaves the members alone.
        for (const master_record& record : selection.records) {
            m_masterRecord = record;
            m_strMetastockFolder = selection.folder;
            m_bMetastock = 1;
            OpenHistoryChartWindow();
        }
    }, [](CmdState& s) { s.Enable(true); });
    m_commands.Add(33958, [this] {
        const NewMetaStockSecurityHook hook = GetNewMetaStockSecurityHook();
        QString folder;
        // The folder is taken over when the hook returns true; otherwise the earlier one stays.
        if (hook && hook(m_pMainFrame.get(), CurrentSlot(), folder))
            m_strMetastockFolder = folder;
    }, [](CmdState& s) { s.Enable(GetNewMetaStockSecurityHook() != nullptr); });
    m_commands.Add(34098, [this] {
        if (const ChartWindowsDialogHook hook = GetChartWindowsDialogHook())
            hook(m_pMainFrame.get());
    }, [](CmdState& s) { s.Enable(GetChartWindowsDialogHook() != nullptr); });
    m_commands.Add(32957, [this] {
        const CRequestSocket* slot = CurrentSession();
        // The same test as in the state function below; a change to one belongs in the other too.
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
    // Sets the flag alone: the record and folder stay as the app holds them, so a caller that
    // wants a certain security sets those beforehand.
    m_app.m_bMetastock = 1;
    m_app.OpenHistoryChartWindow();
}
