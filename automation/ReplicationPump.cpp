#include "automation/ReplicationPump.h"

#include "platform/HappensBefore.h"
#include "session/SessionHost.h"
#include "session/SlotMessages.h"

#include <QCoreApplication>
#include <QEventLoop>

CReplicationPump::CReplicationPump()
{
    ISessionHost* host = GetSessionHost();
    m_target = host ? host->MessageTarget() : nullptr;
    if (QCoreApplication* app = QCoreApplication::instance(); app && m_target) {
        app->installEventFilter(this);
        m_installed = true;
    }
}

CReplicationPump::~CReplicationPump()
{
    if (m_installed)
        QCoreApplication::instance()->removeEventFilter(this);
    // Ahead of whatever the workers posted meanwhile, in their own order.
    for (auto& held : m_held) {
        if (m_target)
            QCoreApplication::postEvent(m_target, held.release(), Qt::HighEventPriority);
    }
}

int CReplicationPump::Pump()
{
    if (!QCoreApplication::instance())
        return 1;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return QCoreApplication::closingDown() ? 0 : 1;
}

bool CReplicationPump::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_target || !event)
        return false;
    // The workers post their messages to the target: taken over before the
    // event's type is read (platform/HappensBefore.h).
    TakeOver(watched);
    if (event->type() <= QEvent::User)
        return false;
    auto* message = dynamic_cast<SlotMessageEvent*>(event);
    if (!message)
        return false;
    // The dispatched event is deleted when this returns: the message goes on
    // in a new one that owns its payload.
    m_held.push_back(std::make_unique<SlotMessageEvent>(message->Message(), message->Slot(), message->Value(),
                                                        message->TakePayload()));
    return true;
}
