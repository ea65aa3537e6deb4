// The front-to-back order of the MDI windows across a restart. The windows
// do not come back together: the charts open after the frame shows, each
// slot's tables once its session has logged in, in whatever order those
// arrive. So the order is not replayed by opening windows in sequence; each
// window that comes back takes, as it first shows, its place among the
// windows already back, in the order they stood at the exit.
#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "platform/Profile.h"

#include <QMdiArea>

#include <algorithm>

namespace {

constexpr auto kStackingSection = "Windows\\Stacking";

// What tells a window from the others of a start and the next: its slot,
// kind, settings name and security, never its title, which counts rows.
QString StackingKey(const CChildFrameBase& frame)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(frame.SlotIndex())
        .arg(frame.WindowKind(), frame.SettingsName(), frame.SecurityKey().trimmed(), frame.SecurityBoard().trimmed(),
             frame.SecurityCode().trimmed());
}

} // namespace

void CVormlinkApp::SaveWindowStacking()
{
    CProfile* p = m_profile.get();
    if (!p || !m_pMainFrame)
        return;
    const QString section = QString::fromLatin1(kStackingSection);
    p->DeleteProfileEntry(section);
    int count = 0;
    for (QMdiSubWindow* sub : m_pMainFrame->MdiArea()->subWindowList(QMdiArea::StackingOrder)) {
        const auto* frame = dynamic_cast<const CChildFrameBase*>(sub);
        if (!frame || frame->NoSave())
            continue;
        p->WriteProfileString(section, QString::number(count++), StackingKey(*frame));
    }
    p->WriteProfileInt(section, QStringLiteral("Count"), count);
}

void CVormlinkApp::LoadWindowStacking()
{
    m_savedStacking.clear();
    m_stackingTaken.clear();
    const CProfile* p = m_profile.get();
    if (!p)
        return;
    const QString section = QString::fromLatin1(kStackingSection);
    // Bounded by what a main window can hold, whatever the count says.
    const int count = std::clamp(p->GetProfileInt(section, QStringLiteral("Count"), 0), 0, 1000);
    for (int i = 0; i < count; ++i) {
        const QString key = p->GetProfileString(section, QString::number(i), QString());
        if (!key.isEmpty())
            m_savedStacking << key;
    }
    m_stackingTaken = QList<bool>(m_savedStacking.size(), false);
}

void CVormlinkApp::PlaceRestoredWindow(CChildFrameBase* frame)
{
    if (!frame || !m_pMainFrame || frame->mdiArea() != m_pMainFrame->MdiArea() || m_savedStacking.isEmpty())
        return;
    const QString key = StackingKey(*frame);
    qsizetype rank = -1;
    for (qsizetype i = 0; i < m_savedStacking.size(); ++i)
        if (!m_stackingTaken[i] && m_savedStacking[i] == key) {
            rank = i;
            break;
        }
    if (rank < 0)
        return;
    m_stackingTaken[rank] = true;
    frame->setProperty("vlStackRank", int(rank));

    // The windows back so far, raised in their saved order: the last raised
    // ends in front. The activation goes to the front one when it was with
    // one of them, as the trader left it.
    QMdiArea* area = m_pMainFrame->MdiArea();
    QList<QMdiSubWindow*> back;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
        if (sub->property("vlStackRank").isValid())
            back << sub;
    std::stable_sort(back.begin(), back.end(), [](const QMdiSubWindow* a, const QMdiSubWindow* b) {
        return a->property("vlStackRank").toInt() < b->property("vlStackRank").toInt();
    });
    // The activation first: handing it over restacks the windows it passes.
    if (back.contains(area->activeSubWindow()) && back.back()->isVisible() && area->activeSubWindow() != back.back())
        area->setActiveSubWindow(back.back());
    for (QMdiSubWindow* sub : back)
        sub->raise();
    if (std::all_of(m_stackingTaken.begin(), m_stackingTaken.end(), [](bool taken) { return taken; })) {
        m_savedStacking.clear();
        m_stackingTaken.clear();
    }
}
