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
    QString object = url.path(QUrl::FullyEncoded);
    if (object.isEmpty())
        object = QStringLiteral("/");
    if (url.hasQuery())
        object += QLatin1Char('?') + url.query(QUrl::FullyEncoded);

    QBuffer reply;
    reply.open(QIODevice::ReadWrite);
    const int status = HttpCall(url.host(), uint16_t(port), object, QString(), QString(), reply, m_nSlot, {},
                                secure ? HttpScheme::Https : HttpScheme::Http);
    const QByteArray document = reply.data();
    if (status == 0 || document.isEmpty())
        return;
    // An error page is not the menu, whatever it holds.
    if (status < 200 || status > 299) {
        Trace(m_nSlot, QStringLiteral("Web Resources loading failed. HTTP status %1.").arg(status));
        return;
    }
    std::vector<RES_MENU_ITEM> items;
    if (const int error = ParseWebResources(document, items); error != 0) {
        Trace(m_nSlot, QStringLiteral("Web Resources loading failed. Parsing error %1.").arg(error));
        return;
    }
    m_webResources = std::move(items);
}
