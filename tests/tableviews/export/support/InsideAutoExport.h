#pragma once
// What the demo terminal's automatic-export suites share: a trader's click
// waiting for an export to let it through, and the table window of a table.
#include "tests/support/DemoTerminal.h"

#include "app/ShellMessages.h"
#include "platform/HappensBefore.h"
#include "session/SlotMessages.h"
#include "tableviews/ChildFrame.h"
#include "platform/Profile.h"
#include "tableviews/export/ExportHost.h"
#include "tableviews/export/ExportSettings.h"

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QStringList>

#include <functional>

namespace demo {

// `act` runs once, inside the messages the first automatic export lets
// through, as the report that it runs reaches the relay.
class CInsideAutoExport : public QObject {
public:
    explicit CInsideAutoExport(std::function<void()> act) : m_act(std::move(act)) { qApp->installEventFilter(this); }
    ~CInsideAutoExport() override { qApp->removeEventFilter(this); }
    CInsideAutoExport(const CInsideAutoExport&) = delete;
    CInsideAutoExport& operator=(const CInsideAutoExport&) = delete;
    bool Ran() const { return m_bRan; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The report is a worker's message: taken over before it is read
        // (platform/HappensBefore.h).
        TakeOver(watched);
        if (!m_bRan && event->type() == SlotMessageEvent::TypeOf(WM_SLOT_AUTOEXPORT)
            && static_cast<SlotMessageEvent*>(event)->Value() == kAutoExportRunning) {
            m_bRan = true;
            m_act();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_act;
    bool m_bRan = false;
};

// The demo started with each table saved as CSV into `folder` at every round
// of data (a period of 0 seconds), as the Save Table dialog keeps a choice of
// automatic export: the file of a table is its name in lower case.
inline bool StartWithAutoExports(CDemoTerminal& demo, const QDir& folder, const QStringList& tables, QString* error)
{
    if (!demo.StartServers(DemoTerminalOptions(), error) || !demo.WriteProfile(error))
        return false;
    demo.EditProfile([&](CProfile& profile) {
        for (const QString& table : tables) {
            const QString section = AutoExportSection(0, table, QString());
            profile.WriteProfileString(section, QStringLiteral("PathName"),
                                       folder.filePath(table.toLower() + QStringLiteral(".csv")));
            profile.WriteProfileInt(section, QStringLiteral("FilterIndex"), kFileCsv);
            profile.WriteProfileInt(section, QStringLiteral("AutoExport"), 1);
            profile.WriteProfileInt(section, QStringLiteral("AutoExportPeriod"), 0);
        }
    });
    if (!demo.StartTerminal(error))
        return false;
    demo.Frame().show();
    return true;
}

inline CChildFrame* TableWindow(const CDemoTerminal& demo, const QString& table)
{
    for (QMdiSubWindow* w : demo.Windows())
        if (auto* frame = qobject_cast<CChildFrame*>(w); frame && frame->TableName() == table && frame->View())
            return frame;
    return nullptr;
}

} // namespace demo
