#pragma once
// Messages from a slot's worker (and from session code running off the user
// interface thread) to the object the host names as their target. Each is a
// QEvent posted with QCoreApplication::postEvent; its type is the message's
// fixed number above QEvent::User, it names the slot, carries one integer
// and owns its payload, so a message that is never handled frees it.
//
// A message never carries a pointer to a replica or to an open-table entry:
// it names the table by the replica's reference number (unique in the
// process) or the entry's uid, and the handler looks it up on its own
// thread. A message whose slot or table is gone by then is dropped with its
// payload. The messages of a worker also name the worker's run (the
// session's run number when that worker started), so that one arriving after
// the slot was closed or opened again changes nothing of the new session,
// and releases only the in-flight counters of its own run.
//
// The handlers that the protocol needs (applying blocks, the handshakes, the
// counters) are CRequestSocket's, reached through HandleSessionMessage
// (SlotMessageHandler.h); the main window's relay calls that for every slot
// message and does its own work for the rest.
#include "core/DataArray.h"
#include "platform/HappensBefore.h"
#include "session/Login.h"
#include "session/OpenTables.h"
#include "session/Request.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <mutex>

// Message numbers. Value is the integer the message carries besides its slot;
// the payload class follows where there is one. Handshake: the sender waits
// for that handshake event of the session (m_handshake[n - 1]) after posting,
// always also watching its own stop request.
enum SlotMessageId : int {
    // Worker, before opening a table kept in a local cache file. Value: the
    // entry's uid; payload CTablePreparePayload. Handshake 2. The handler
    // must not take the open-table lock.
    WM_SLOT_TABLEPREPARE = 1133,
    // A table of the slot is being opened: its status line says so. Value:
    // the open-table entry's uid.
    WM_SLOT_TABLEOPENING = 1245,
    // Opens the slot's session. Value: 1 connects with the stored settings,
    // without the connect dialog.
    WM_SLOT_OPENSESSION = 1272,
    // Automation slot objects' disconnect. Value: opened-by (0).
    WM_SLOT_CLOSESESSION = 1273,
    // Application start: open the eligible slots. Slot 0.
    WM_AUTOCONNECT = 1274,
    // Main frame command: close every connected slot. Slot 0.
    WM_DISCONNECTALL = 1275,
    WM_SLOT_STATUSTEXT = 1277,      // payload: CStatusTextPayload
    WM_SLOT_LOGINPANE = 1278,
    WM_SLOT_ICON = 1279,            // value: connection-state icon 0..13
    WM_SLOT_REFRESHICON = 1280,     // value: icon; payload CIndicatorPayload
    WM_SLOT_PANETEXT = 1281,        // value: pane id 35000..35008; payload CTextPayload
    WM_RECALCLAYOUT = 1282,
    // Worker, after the first full polling round. Payload CRunPayload.
    // Handshake 1 (the slot's windows restored).
    WM_SLOT_TABLESOPENED = 1283,
    // Automation table object opening a table whose replica is not open.
    // Value: the replica's reference number. The sender resets handshake 4
    // before posting; the handler signals it.
    WM_SLOT_RESTORELAYOUT = 1284,
    WM_SLOT_LISTCHANGED = 1288,
    WM_SLOT_ACCESSDENIED = 1291,    // value: the refusal reason; payload CRefusalPayload
    WM_SLOT_SECURITYERROR = 1292,   // payload: CTextPayload
    WM_SLOT_NEEDNEWPASSWORD = 1293,
    WM_SLOT_CLOSEWINDOWS = 1294,
    // CRequestSocket::OnAllTablesOpened. Value: progress code (1 or 5).
    WM_SLOT_PROGRESS = 1295,
    // What the worker learned, applied to the slot by the handler (the
    // screen reads only what the user interface thread wrote). The login's
    // values (payload CLoginPayload), posted before any later message of the
    // worker; the connected socket's peer (CPeerPayload); the gateway's
    // identity and bookmark of "MTE Connect" (CServerIdentityPayload); a
    // password the gateway took (CDigestPayload).
    WM_SLOT_LOGINACCEPTED = 1296,
    WM_SLOT_PEERADDRESS = 1297,
    WM_SLOT_SERVERIDENTITY = 1298,
    WM_SLOT_PASSWORDCHANGED = 1299,
    WM_SLOT_NEWVERSION = 1300,
    // Charts, table windows, the update dialog, automation. Value: table id.
    WM_SLOT_ACTIVATETABLE = 1301,
    // Automation thread. Payload COrderbookPayload. Handshake 6.
    WM_SLOT_ACTIVATEORDERBOOK = 1303,
    // Table model on a new update row.
    WM_SLOT_CHECKUPDATES = 1304,
    // CRequestSocket::OnAllTablesOpened. Value: days left, or -1.
    WM_SLOT_PASSWORDEXPIRY = 1305,
    // Automation objects. Value: the replica's reference number.
    WM_COMTABLE_READY = 1626,
    // Worker, a table opened: its first block replaces the replica's rows /
    // is added to the rows loaded from the cache file. Payload
    // CTableDataPayload. Counted in the session's open blocks in flight.
    WM_SLOT_TABLEDATA = 1627,
    WM_SLOT_TABLEDATA_APPEND = 1628,
    // A table's first block in a buffer its sender keeps (payload
    // CBlockPayload): it replaces the rows or is added to them as the
    // replica's first-block flag says; the buffer is emptied. No counter.
    WM_SLOT_TABLEDATA_REUSE = 1629,
    // A grouped update block (payload CBlockPayload), applied as a refresh
    // reply's blocks are and counted in the refresh replies in flight; the
    // _REUSE form empties the buffer its sender keeps.
    WM_SLOT_GROUPDATA = 1630,
    WM_SLOT_GROUPDATA_REUSE = 1631,
    // Worker, a refresh reply. Payload CRefreshPayload. Counted in the
    // session's refresh replies in flight.
    WM_SLOT_REFRESHDATA = 1632,
    // Own-order changes. Value: the order book's reference number.
    WM_SLOT_OWNORDERS = 1633,
    WM_SLOT_PINGINFO = 1725,        // payload: CLEventEx (key in SOURCE, value in EVENT)
    // The fetch of a slot's web-resources menu ended (WebResources.cpp).
    // Value: the number of the load; payload CWebResourcesPayload.
    WM_SLOT_WEBRESOURCES = 1740,
    // To the slot's views: the instruments in use changed, so the security
    // lists of their filter bars are filled anew.
    WM_VIEW_INSTRUMENTSCHANGED = 1550,
    // To the slot's views, not to the main frame. Value: 0 after a full
    // load, 1 after an update, 3 while loading from the cache file; payload
    // CTableCodePayload.
    WM_SLOT_DATALOADED = 5124,
    WM_SLOT_CONNECTING = 5125,
    WM_SLOT_RECONNECTING = 5126,
    WM_SLOT_NEWSESSION = 5127,      // value: the gateway's new session id
    // To the slot's table views: the personal or hot lists of a table
    // changed (second value: its table code; 0 for the export entries of
    // securities).
    WM_VIEW_LISTSCHANGED = 5137,
    // To the slot's table views: a new message or news row was brought into
    // view (value: its table code); the windows of that table show its text.
    WM_VIEW_NEWTEXTROW = 5138,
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

// An order-book request (board, code, parameter text, depth).
using COrderbookPayload = CObjectPayload<CParams>;

// The worker run a message belongs to.
class CRunPayload : public CSlotPayload {
public:
    explicit CRunPayload(int run) : m_nRun(run) {}
    int m_nRun;
    // The worker's clock (ms) when the pass that fetched the data began. The
    // main thread may apply a reply after the worker began its next pass, so
    // the reply carries its own pass's start rather than the slot's latest.
    std::optional<uint32_t> m_passTick;
};

// The values of an accepted login (all of them, or those before an upgrade
// offer that stopped the reading).
class CLoginPayload : public CRunPayload {
public:
    CLoginPayload(int run, LoginValues values) : CRunPayload(run), m_values(std::move(values)) {}
    LoginValues m_values;
};

// The message and limits of a refused login.
class CRefusalPayload : public CRunPayload {
public:
    explicit CRefusalPayload(int run) : CRunPayload(run) {}
    RefusalValues m_values;
};

// The connected socket's peer, as the socket reports it.
class CPeerPayload : public CRunPayload {
public:
    CPeerPayload(int run, QString address, int port) : CRunPayload(run), m_strAddress(std::move(address)), m_nPort(port) {}
    QString m_strAddress;
    int m_nPort;
};

// The gateway "MTE Connect" met (peer IPv4 << 32 | port, 0 without a peer)
// and the last broadcast message number its bookmark holds, when read.
class CServerIdentityPayload : public CRunPayload {
public:
    explicit CServerIdentityPayload(int run) : CRunPayload(run) {}
    int64_t m_nServerIdentity = 0;
    std::optional<int> m_lastMessageNo;
};

// The digest of a password the gateway accepted in a change.
class CDigestPayload : public CRunPayload {
public:
    CDigestPayload(int run, QByteArray digest) : CRunPayload(run), m_digest(std::move(digest)) {}
    QByteArray m_digest;
};

// The table a views message is about.
class CTableCodePayload : public CSlotPayload {
public:
    explicit CTableCodePayload(int tableCode) : m_nTableCode(tableCode) {}
    int m_nTableCode;
};

// What a table's first block brings: the table as the worker opened it and
// the block itself.
class CTableDataPayload : public CRunPayload {
public:
    explicit CTableDataPayload(int run) : CRunPayload(run) {}
    int32_t m_nReference = 0;      // the replica's reference number
    int32_t m_nTableId = 0;        // TableCode
    int32_t m_nEntryUid = 0;       // the open-table entry
    QString m_strTableName;
    QString m_strParams;           // the parameters it was opened with
    int32_t m_nServerHandle = 0;   // "TableID" of the open reply
    int32_t m_nRowsHeld = 0;       // rows the replica held from its cache
    // The 32-bit byte count of the block, then the block.
    CDataArray m_block;
};

// A block handed over in a buffer: the message's own (WM_SLOT_GROUPDATA), or
// one its sender keeps and fills again once the handler has emptied it (the
// _REUSE forms). A table's block names its replica and starts with its
// 32-bit byte count; a grouped block is laid out as a refresh reply's data.
class CBlockPayload : public CRunPayload {
public:
    CBlockPayload(int run, std::shared_ptr<CDataArray> block) : CRunPayload(run), m_block(std::move(block)) {}
    int32_t m_nReference = 0;      // the replica's reference number (table blocks)
    std::shared_ptr<CDataArray> m_block;
};

// A refresh reply, handed over whole: the worker receives the next one into
// a reply object of its own.
class CRefreshPayload : public CRunPayload {
public:
    explicit CRefreshPayload(int run) : CRunPayload(run) {}
    std::unique_ptr<CReply> m_reply;
    int64_t m_nRoundStartNs = 0;   // steady clock when the round began
};

// What the cache handshake of a table gives back to the worker: the
// parameters that ask only for rows after the cached ones, whether the first
// block replaces the rows, and how many rows the replica holds. Shared by
// the message and the waiting worker; `done` is set last.
struct CTablePrepareResult {
    std::mutex lock;
    bool done = false;
    QString params;
    int clearFirst = 1;
    int rowsHeld = 0;
};

class CTablePreparePayload : public CRunPayload {
public:
    explicit CTablePreparePayload(int run) : CRunPayload(run) {}
    int32_t m_nEntryUid = 0;
    int32_t m_nReference = 0;
    int32_t m_nTableId = 0;
    QString m_strTableName;
    QString m_strParams;           // the entry's parameters now
    std::shared_ptr<CTablePrepareResult> m_result;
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

    ~SlotMessageEvent() override
    {
        if (m_bPosted)
            Posted().fetch_sub(1, std::memory_order_relaxed);
    }

    static QEvent::Type TypeOf(int messageId) { return static_cast<QEvent::Type>(QEvent::User + messageId); }
    // Messages posted and not yet delivered (or freed with a receiver that
    // went): what the workers told the user interface thread and it has not
    // yet taken in. A walk that must meet the same screen at the same step
    // waits for none.
    static int InFlight() { return Posted().load(std::memory_order_relaxed); }
    void MarkPosted()
    {
        m_bPosted = true;
        Posted().fetch_add(1, std::memory_order_relaxed);
    }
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
    static std::atomic<int>& Posted()
    {
        static std::atomic<int> count{0};
        return count;
    }

    int m_nMessage;
    int m_nSlot;
    int64_t m_nValue;
    std::unique_ptr<CSlotPayload> m_payload;
    bool m_bPosted = false;
};

// Posts the message to the target; without a target the payload is freed and
// false returned.
inline bool PostSlotMessage(QObject* target, int messageId, int slot, int64_t value = 0,
                            std::unique_ptr<CSlotPayload> payload = nullptr)
{
    if (!target)
        return false;
    auto* event = new SlotMessageEvent(messageId, slot, value, std::move(payload));
    event->MarkPosted();
    HandOver(target);   // after the event is made: it is part of what is handed over
    QCoreApplication::postEvent(target, event);
    return true;
}
