#pragma once
// Messages from a slot's worker (and from session code running off the user
// interface thread) to the object the host names as their target. Each is a
// QEvent posted with QCoreApplication::postEvent; its type is the message's
// fixed number above QEvent::User, it names the slot, carries one integer
// and owns its payload, so a message that is never handled frees it.
#include "platform/HappensBefore.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include <cstdint>
#include <memory>

// Message numbers (the handlers live with the target).
enum SlotMessageId : int {
    WM_SLOT_STATUSTEXT = 1277,      // payload: CStatusTextPayload
    WM_SLOT_LOGINPANE = 1278,
    WM_SLOT_ICON = 1279,            // value: connection-state icon
    WM_SLOT_REFRESHICON = 1280,     // value: icon; payload CIndicatorPayload
    WM_SLOT_PANETEXT = 1281,        // value: pane id; payload CTextPayload
    WM_RECALCLAYOUT = 1282,
    WM_SLOT_TABLESOPENED = 1283,    // the worker then waits for the first handshake event
    WM_SLOT_LISTCHANGED = 1288,
    WM_SLOT_ACCESSDENIED = 1291,    // value: the refusal reason
    WM_SLOT_SECURITYERROR = 1292,   // payload: CTextPayload
    WM_SLOT_NEEDNEWPASSWORD = 1293,
    WM_SLOT_CLOSEWINDOWS = 1294,
    WM_SLOT_NEWVERSION = 1300,
    WM_SLOT_PINGINFO = 1725,        // payload: CLEventEx (key in SOURCE, value in EVENT)
    WM_SLOT_CONNECTING = 5125,
    WM_SLOT_RECONNECTING = 5126,
    WM_SLOT_NEWSESSION = 5127,      // value: the gateway's new session id
};

// Message to the connection manager window: redraw the row of a slot.
inline constexpr int WM_CONN_REDRAWSLOT = 1131;

// What a message carries besides its slot and value.
class CSlotPayload {
public:
    virtual ~CSlotPayload() = default;
};

class CTextPayload : public CSlotPayload {
public:
    explicit CTextPayload(QString text) : m_text(std::move(text)) {}
    QString m_text;
};

// A status line: the slot it belongs to and the text.
class CStatusTextPayload : public CSlotPayload {
public:
    CStatusTextPayload(int slot, QString text) : m_nSlot(slot), m_text(std::move(text)) {}
    int m_nSlot;
    QString m_text;
};

// Which indicator an icon is for: 1 the request indicator, 2 the transfer
// indicator.
class CIndicatorPayload : public CSlotPayload {
public:
    explicit CIndicatorPayload(int indicator) : m_nIndicator(indicator) {}
    int m_nIndicator;
};

// Any other object handed over with a message (an event record, say).
template <class T>
class CObjectPayload : public CSlotPayload {
public:
    explicit CObjectPayload(std::unique_ptr<T> object) : m_object(std::move(object)) {}
    std::unique_ptr<T> m_object;
};

class SlotMessageEvent : public QEvent {
public:
    SlotMessageEvent(int messageId, int slot, int64_t value = 0, std::unique_ptr<CSlotPayload> payload = nullptr)
        : QEvent(TypeOf(messageId))
        , m_nMessage(messageId)
        , m_nSlot(slot)
        , m_nValue(value)
        , m_payload(std::move(payload))
    {
    }

    static QEvent::Type TypeOf(int messageId) { return static_cast<QEvent::Type>(QEvent::User + messageId); }
    // The slot message the receiver got, or null for any other event. The
    // target's event() calls this first, for every event: it also marks what
    // other threads posted or queued to the receiver as taken over.
    static SlotMessageEvent* From(QObject* receiver, QEvent* event)
    {
        TakeOver(receiver);
        return event && event->type() > QEvent::User ? dynamic_cast<SlotMessageEvent*>(event) : nullptr;
    }

    int Message() const { return m_nMessage; }
    int Slot() const { return m_nSlot; }
    int64_t Value() const { return m_nValue; }
    CSlotPayload* Payload() const { return m_payload.get(); }
    template <class T>
    T* PayloadAs() const { return dynamic_cast<T*>(m_payload.get()); }
    // Hands the payload to the handler.
    std::unique_ptr<CSlotPayload> TakePayload() { return std::move(m_payload); }

private:
    int m_nMessage;
    int m_nSlot;
    int64_t m_nValue;
    std::unique_ptr<CSlotPayload> m_payload;
};

// Posts the message to the target; without a target the payload is freed and
// false returned.
inline bool PostSlotMessage(QObject* target, int messageId, int slot, int64_t value = 0,
                            std::unique_ptr<CSlotPayload> payload = nullptr)
{
    if (!target)
        return false;
    auto* event = new SlotMessageEvent(messageId, slot, value, std::move(payload));
    HandOver(target);   // after the event is made: it is part of what is handed over
    QCoreApplication::postEvent(target, event);
    return true;
}
