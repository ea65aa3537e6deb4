// Real-time chart windows and the chart pane of securities windows: the
// frame registered for "KORVANE_CHART", the pane made for SECURITIES and
// CROSSRATES windows, and the security commands of the table windows that
// open charts and place securities on the pane.
#include "charts/ChartFrame.h"

#include "app/VormlinkApp.h"
#include "charts/Chart.h"
#include "charts/ChartEditors.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "controls/WindowPlacement.h"
#include "core/LogTrace.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/OrderCommands.h"

#include <QMdiArea>

#include <algorithm>

namespace {

// A chart wants room, within the area it opens in.
QSize DefaultChartSize(const QMdiArea* area)
{
    const QSize room = area ? area->viewport()->size() : QSize(1280, 800);
    return QSize(std::clamp(room.width() * 2 / 3, 480, 1000), std::clamp(room.height() * 2 / 3, 300, 600));
}

CChildFrameBase* CreateChartWindow(QMdiArea* area, int slot, const PendingWindowParams& params)
{
    if (!area)
        return nullptr;
    auto* frame = new CChartFrame(slot, params);
    area->addSubWindow(frame);
    frame->resize(DefaultChartSize(area));
    frame->BuildClient();
    return frame;
}

QWidget* CreateChartPane(CMteView& view, QWidget* parent)
{
    auto* pane = new CChartView2(view.ChildFrame(), parent);
    pane->OnInitialUpdate();
    // The pane's first page, so that the table's chart commands have a page
    // to put their securities on; it loads the history its graphs ask for.
    CChart& chart = pane->Chart();
    if (chart.m_pages.empty()) {
        chart.AddNewPage()->m_bEnableHistory = 1;
        chart.m_nCurrentPage = 0;
    }
    return pane;
}

CChartView2* PaneOf(CMteView& view)
{
    CChildFrame* frame = view.ChildFrame();
    return frame ? qobject_cast<CChartView2*>(frame->ChartPane()) : nullptr;
}

// What the table windows' security commands ask of the charts.
class CChartSecurityCommands final : public ISecurityCommandsHost {
public:
    void OpenPlotWindow(int slot, const CLSecurity& security, int space) override
    {
        if (CRequestSocket* s = GetSlot(slot))
            s->OpenPlotWindow(&security, 1, space);
    }

    bool ChartPaneCommand(CMteView& view, PaneCommand command, const std::vector<const CLSecurity*>& securities) override
    {
        CChartView2* pane = PaneOf(view);
        CChartPage* page = pane ? pane->Chart().GetCurrentPage() : nullptr;
        if (!page)
            return false;
        if (command == PaneCommand::Place)
            page->DeleteAllGraphs();
        page->ClearChartSlots();
        for (const CLSecurity* security : securities) {
            if (!security)
                continue;
            if (command == PaneCommand::Remove)
                pane->RemoveSecurityFromChart(*security);
            else
                pane->AddSecurityToChart(view.SlotIndex(), *security);
        }
        page->ResetData();
        page->m_bDataChanged = 1;
        // The trader sees what the command did: a pane showing its info
        // list turns to the chart page, as "Show Chart Pane" turns it, high
        // enough to read. A page left without graphs gives the pane back to
        // the securities' details, at the height they had.
        CChildFrame* frame = view.ChildFrame();
        const bool graphs = !page->m_graphs.empty();
        if (graphs) {
            if (pane->Chart().m_nPaneMode != 0)
                pane->Commands().Execute(kCmdChartPane);
            if (frame)
                frame->GiveLowerPaneRoom();
        } else {
            if (pane->Chart().m_nPaneMode == 0)
                pane->Commands().Execute(kCmdInfoPane);
            if (frame)
                frame->RestoreLowerPane();
        }
        pane->Chart().InvalidateAll();
        return graphs;
    }

    bool HasChartPane(CMteView& view) override { return PaneOf(view) != nullptr; }

    bool IsOnChartPane(CMteView& view, const CLSecurity& security) override
    {
        CChartView2* pane = PaneOf(view);
        return pane && pane->HasSecurityOnChart(security);
    }

    bool EditSecurities(QWidget* owner, int slot, std::vector<CLSecurity*>& copies) override
    {
        IChartEditors* editors = GetChartEditors();
        return editors && editors->EditSecurities(owner, slot, copies);
    }
};

CChartSecurityCommands& SecurityCommands()
{
    static CChartSecurityCommands commands;
    return commands;
}

const CShellRegistrar registrar([] {
    RegisterWindowFactory(QString::fromLatin1(kKindRealTimeChart), CreateChartWindow);
    RegisterChartPaneFactory(CreateChartPane);
    SetSecurityCommandsHost(&SecurityCommands());
});

} // namespace

bool ReadSavedChartFrame(const CProfile& profile, const QString& section, QRect& frame)
{
    // Each corner within what any screen could show, checked before a width
    // or height is made of them.
    constexpr int kFarthest = 1 << 20;
    const int x0 = profile.GetProfileInt(section, QStringLiteral("x0"), frame.left());
    const int y0 = profile.GetProfileInt(section, QStringLiteral("y0"), frame.top());
    const int x1 = profile.GetProfileInt(section, QStringLiteral("x1"), frame.left() + frame.width());
    const int y1 = profile.GetProfileInt(section, QStringLiteral("y1"), frame.top() + frame.height());
    for (const int v : {x0, y0, x1, y1}) {
        if (v < -kFarthest || v > kFarthest) {
            LogTrace("Chart settings: %s\\x0..y1 (%d, %d, %d, %d) is no window's frame and is not used", section, x0,
                     y0, x1, y1);
            return false;
        }
    }
    if (x1 <= x0 || y1 <= y0)
        return false;
    frame = QRect(x0, y0, x1 - x0, y1 - y0);
    return true;
}

CChartFrame::CChartFrame(int slot, const PendingWindowParams& params, QWidget* parent)
    : CChildFrameBase(slot, params, parent), m_strCaption(params.caption), m_strName(params.settingsName)
{
    // A new window is named as the application numbers its charts.
    if (m_strName.isEmpty())
        m_strName = QStringLiteral("Chart%1").arg(std::max(params.chartCounter, 1));
    setObjectName(QStringLiteral("chartFrame"));
}

CChartFrame::~CChartFrame()
{
    if (m_pView)
        m_pView->OnDestroy();
}

void CChartFrame::BuildClient()
{
    m_pView = new CChartView2(this);
    m_pView->Chart().m_strName = m_strName;
    // The caption comes with the window, as its name does.
    m_pView->Chart().m_strCaption = m_strCaption;
    setWidget(m_pView);
    const QString name = ChartName();
    if (const CProfile* profile = AppProfile()) {
        const QString section = CVormlinkApp::GetChartKey(name);
        QRect frame = geometry();
        if (!RestoreWindowPlacement(section, this) && profile->HasEntry(section, QStringLiteral("x1"))
            && ReadSavedChartFrame(*profile, section, frame))
            setGeometry(frame);
    }
    const QString caption = m_strCaption.trimmed();
    const QString title = caption.isEmpty() ? name : caption;
    if (!title.isEmpty())
        setWindowTitle(title);
    m_pView->OnInitialUpdate();
}

QString CChartFrame::ChartName() const
{
    return m_pView ? m_pView->Chart().m_strName : m_strName;
}

void CChartFrame::ClearSavedMark()
{
    if (m_pView)
        m_pView->ClearSavedMark();
}

void CChartFrame::SaveWindowState()
{
    if (!NoSave())
        SaveChartSettings();
}

void CChartFrame::SaveChartSettings()
{
    if (m_pView) {
        m_pView->Chart().SaveSettings();
        m_pView->Chart().SavePages();
    }
}

QString CChartFrame::DocumentTitle() const
{
    return windowTitle();
}

void CChartFrame::NotifyChart(ChartNotice notice, int slot)
{
    if (m_pView)
        m_pView->NotifyChart(notice, slot);
}

bool CChartFrame::ViewPrintCommand(int id, bool run, bool* enabled)
{
    return m_pView && ForwardCommand(m_pView->Commands(), id, run, enabled);
}
