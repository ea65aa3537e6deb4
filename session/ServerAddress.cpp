/*
 * Peels the server text from the right, key file then port, leaving the host.
 */
#include "session/ServerAddress.h"

#include "core/LeadingDecimal.h"

void ParseServerAddress(const QString& server, QString& host, int32_t& port, QString& keyFile)
{
    QString rest = server;
    const qsizetype comma = rest.lastIndexOf(QLatin1Char(','));
    if (comma >= 0) {
        keyFile = rest.mid(comma + 1).trimmed();
        // Cut before the colon search, so "h:80,C:\k" gives port 80 despite the path's colon.
        rest.truncate(comma);
    }
    const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        port = LeadingInt32(QStringView(rest).mid(colon + 1));
        rest.truncate(colon);
    }
    host = rest;
}
