#pragma once
// What the demo terminal's automatic-export suites share: a trader's click
// waiting for an export to let it through, and the table window of a table.
#include "tests/support/DemoTerminal.h"

#include "app/ShellMessages.h"
#include "session/SlotMessages.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/export/ExportHost.h"

#include <QApplication>
#include <QMdiSubWindow>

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

inline CChildFrame* TableWindow(const CDemoTerminal& demo, const QString& table)
{
    for (QMdiSubWindow* w : demo.Windows())
        if (auto* frame = qobject_cast<CChildFrame*>(w); frame && frame->TableName() == table && frame->View())
            return frame;
    return nullptr;
}

} // namespace demo
