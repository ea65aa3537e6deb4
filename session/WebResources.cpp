// The web-resources menu of a slot: fetched over HTTP from the address the
// gateway announces and read from its XML (menu, groups, items).
#include "session/WebResources.h"

#include "core/LogTrace.h"
#include "core/WebCodecs.h"
#include "session/HttpCall.h"
#include "session/RequestSocket.h"
#include "session/SessionTrace.h"

#include <QBuffer>
#include <QDateTime>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <tinyxml.h>

std::atomic<int> g_nResourcesRefreshPeriod{30};

namespace {

QString Attribute(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value ? QString::fromUtf8(value) : QString();
}

bool IsTrue(const QString& text)
{
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void Trace(int slot, const QString& text)
{
    if (TraceTrans())
        LogSlot(slot, text);
}

} // namespace

int ParseWebResources(const QByteArray& document, std::vector<RES_MENU_ITEM>& items)
{
    // A document the parser could overrun, or one a zero byte cuts short, has
    // no menu either.
    if (!IsParsableUtf8(document))
        return 1;
    TiXmlDocument xml;
    // TinyXML reads up to a terminating zero; QByteArray keeps one after the data.
    xml.Parse(document.constData(), nullptr, TIXML_ENCODING_UTF8);
    // TinyXML keeps what it read before an error: a document cut short would
    // give part of a menu, so a malformed one counts as having none.
    const TiXmlNode* menuNode = xml.Error() ? nullptr : xml.FirstChild("menu");
    if (!menuNode)
        return 1;
    const TiXmlElement* menu = menuNode->ToElement();
    if (!menu)
        return 2;
    const TiXmlNode* firstGroup = menu->FirstChildElement();
    if (!firstGroup)
        return 3;
    const TiXmlElement* group = firstGroup->ToElement();
    if (!group)
        return 4;

    // A group shows only its linked items; a separator stands between two
    // groups that both show some, never at either end of the menu nor twice
    // in a row, so a menu of unlinked items stays empty.
    bool shown = false;
    for (; group; group = group->NextSiblingElement()) {
        std::vector<RES_MENU_ITEM> entries;
        for (const TiXmlElement* item = group->FirstChildElement(); item; item = item->NextSiblingElement()) {
            RES_MENU_ITEM entry;
            entry.name = Attribute(*item, "name");
            entry.link = Attribute(*item, "link").trimmed();
            entry.important = IsTrue(Attribute(*item, "important")) ? 1 : 0;
            entry.paid = IsTrue(Attribute(*item, "paid")) ? 1 : 0;
            entry.prefix = Attribute(*item, "time");
            if (!entry.link.isEmpty())
                entries.push_back(std::move(entry));
        }
        if (entries.empty())
            continue;
        if (shown) {
            RES_MENU_ITEM separator;
            separator.separator = 1;
            items.push_back(separator);
        }
        items.insert(items.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
        shown = true;
    }
    return 0;
}

// --- The fetch -------------------------------------------------------------------

struct CWebResourcesFetch::State {
    std::atomic<bool> cancel{false};
    mutable std::mutex lock;
    std::condition_variable ended;
    // Under the lock: the receiver while the result is wanted, null once
    // cancelled; whether the thread has finished.
    QObject* receiver = nullptr;
    bool done = false;
};

namespace {

// Fetches and reads the menu; the items, empty when either failed (logged).
std::vector<RES_MENU_ITEM> FetchMenu(int slot, const WebResourcesTarget& target, const std::atomic<bool>& cancel)
{
    QBuffer reply;
    reply.open(QIODevice::ReadWrite);
    const int status = HttpCall(target.server, target.port, target.object, QString(), QString(), reply, slot, {},
                                target.scheme, &cancel);
    const QByteArray document = reply.data();
    if (status == 0 || document.isEmpty() || cancel.load())
        return {};
    // An error page is not the menu, whatever it holds.
    if (status < 200 || status > 299) {
        Trace(slot, QStringLiteral("Web Resources loading failed. HTTP status %1.").arg(status));
        return {};
    }
    std::vector<RES_MENU_ITEM> items;
    if (const int error = ParseWebResources(document, items); error != 0) {
        Trace(slot, QStringLiteral("Web Resources loading failed. Parsing error %1.").arg(error));
        return {};
    }
    return items;
}

} // namespace

CWebResourcesFetch::CWebResourcesFetch(QObject* receiver, int slot, uint64_t number, WebResourcesTarget target)
    : m_state(std::make_shared<State>())
{
    m_state->receiver = receiver;
    // The thread owns a share of the state: it may outlive this object.
    m_thread = std::thread([state = m_state, slot, number, target = std::move(target)] {
        auto payload = std::make_unique<CWebResourcesPayload>();
        payload->m_items = FetchMenu(slot, target, state->cancel);
        std::lock_guard guard(state->lock);
        if (state->receiver)
            PostSlotMessage(state->receiver, WM_SLOT_WEBRESOURCES, slot, int64_t(number), std::move(payload));
        state->done = true;
        state->ended.notify_all();
    });
}

CWebResourcesFetch::~CWebResourcesFetch()
{
    Cancel();
    bool done = false;
    {
        std::unique_lock guard(m_state->lock);
        done = m_state->ended.wait_for(guard, std::chrono::milliseconds(kStopLimitMs), [this] { return m_state->done; });
    }
    if (done) {
        m_thread.join();
        return;
    }
    // Never killed: it ends when its request gives up, posting nothing.
    LogTrace(QStringLiteral("The web-resources fetch did not stop within %1 ms; it is left to end on its own.")
                 .arg(kStopLimitMs));
    m_thread.detach();
}

void CWebResourcesFetch::Cancel()
{
    m_state->cancel = true;
    std::lock_guard guard(m_state->lock);
    m_state->receiver = nullptr;
}

bool CWebResourcesFetch::Ended() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->done;
}

// --- The slot's menu ---------------------------------------------------------------

void CRequestSocket::LoadWebResources(bool force)
{
    const int period = g_nResourcesRefreshPeriod.load();
    if (period < 1 || m_bDownloadMode.load() || m_bDownloadRequested.load())
        return;
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    if (!force && now - m_nWebResourcesLoaded < int64_t(period) * 60)
        return;
    m_nWebResourcesLoaded = now;
    m_webResources.clear();
    // Whatever this load finds, what an earlier one brings is out of date;
    // numbers are unique among all slots, so that a message of a slot since
    // replaced under the same number is never taken for this one's.
    static uint64_t s_nLoads = 0;
    m_nWebResourcesLoad = ++s_nLoads;
    m_bWebResourcesPending = false;
    for (const std::unique_ptr<CWebResourcesFetch>& fetch : m_webResourcesFetches)
        fetch->Cancel();
    std::erase_if(m_webResourcesFetches, [](const std::unique_ptr<CWebResourcesFetch>& fetch) { return fetch->Ended(); });

    QString address = m_strWebResources.trimmed();
    if (address.isEmpty())
        return;
    if (!address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    const bool secure = scheme == QLatin1String("https");
    const int port = url.port(secure ? 443 : 80);
    if (port <= 0 || port > 65535)
        return;
    WebResourcesTarget target;
    target.server = url.host();
    target.port = uint16_t(port);
    target.scheme = secure ? HttpScheme::Https : HttpScheme::Http;
    target.object = url.path(QUrl::FullyEncoded);
    if (target.object.isEmpty())
        target.object = QStringLiteral("/");
    if (url.hasQuery())
        target.object += QLatin1Char('?') + url.query(QUrl::FullyEncoded);

    // The result can only come back as a message to the host's receiver.
    ISessionHost* host = GetSessionHost();
    QObject* receiver = host ? host->MessageTarget() : nullptr;
    if (!receiver)
        return;
    m_bWebResourcesPending = true;
    m_webResourcesFetches.push_back(
        std::make_unique<CWebResourcesFetch>(receiver, m_nSlot, m_nWebResourcesLoad, std::move(target)));
}

void CRequestSocket::ApplyWebResources(uint64_t load, std::vector<RES_MENU_ITEM> items)
{
    // The thread that posted has ended or is about to: it is reaped here.
    std::erase_if(m_webResourcesFetches, [](const std::unique_ptr<CWebResourcesFetch>& fetch) { return fetch->Ended(); });
    if (load != m_nWebResourcesLoad || !m_bWebResourcesPending)
        return;
    m_bWebResourcesPending = false;
    m_webResources = std::move(items);
}

bool CRequestSocket::WebResourcesPending() const
{
    return m_bWebResourcesPending;
}
