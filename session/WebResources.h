#pragma once
// The web-resources menu a gateway announces: one entry per link, with
// separators between groups, as the main frame shows it for the current slot.
#include "platform/Internet.h"
#include "session/SlotMessages.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class QObject;

struct RES_MENU_ITEM {
    QString prefix;          // the item's "time" attribute
    QString name;            // menu text
    QString link;            // address, trimmed
    uint8_t important = 0;   // "important" is "true" (any case)
    uint8_t paid = 0;        // "paid" is "true" (any case)
    uint8_t separator = 0;   // a separator between two groups
};

// "ResourcesRefreshPeriod": minutes between two loads of a slot's menu; below
// 1 the menu is never loaded. The application sets it from its settings.
extern std::atomic<int> g_nResourcesRefreshPeriod;

// Reads the menu document (UTF-8 XML) into items (appended). 0 when it was
// read, else the number of the structural error: 1 no top-level "menu", 2 it
// is no element, 3 it has no child element, 4 that child is no element. A
// malformed document (no XML, cut short, not UTF-8, or holding a zero byte)
// has no "menu" either. Separators stand only between two groups that both
// give items, so the list is empty or begins and ends with an item.
int ParseWebResources(const QByteArray& document, std::vector<RES_MENU_ITEM>& items);

// What a fetch of the menu brings back to the user interface thread
// (WM_SLOT_WEBRESOURCES): the items read, empty when the fetch or the
// document failed (the reason is logged where it failed).
class CWebResourcesPayload : public CSlotPayload {
public:
    std::vector<RES_MENU_ITEM> m_items;
};

// Where the menu lies, as a request names it.
struct WebResourcesTarget {
    QString server;
    uint16_t port = 80;
    QString object;   // path and query, "/" at least
    HttpScheme scheme = HttpScheme::Http;
};

// One fetch of a slot's menu, on a thread of its own: the user interface
// thread only starts it and later applies the message it posts, so a server
// that answers late or never holds up nothing on the screen. The thread
// touches nothing of the slot: it has copies of what it needs, and the
// receiver of its message is used only while the fetch is wanted (under
// the state's lock), so a cancelled fetch posts nothing.
class CWebResourcesFetch {
public:
    // Starts fetching; the result is posted to `receiver` as
    // WM_SLOT_WEBRESOURCES of `slot` with `number` as the value.
    CWebResourcesFetch(QObject* receiver, int slot, uint64_t number, WebResourcesTarget target);
    // Cancels it and waits for the thread up to kStopLimitMs (the request
    // stops within about a second of the cancel); a thread still running
    // after that is left on its own, posts nothing and is logged.
    ~CWebResourcesFetch();
    CWebResourcesFetch(const CWebResourcesFetch&) = delete;
    CWebResourcesFetch& operator=(const CWebResourcesFetch&) = delete;

    // The result is no longer wanted: nothing is posted and the request is
    // stopped. Does not wait.
    void Cancel();
    // The thread has finished its work (posted or given up).
    bool Ended() const;

    static constexpr int kStopLimitMs = 3000;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
