/*
 * Runs one blocking HTTP exchange and turns a C++ exception from the transfer or from storing the
 * reply into the result 0. The object name, query and form are prepared as text and converted to
 * code page 1251 before sending, and the handlers all lead to one shared tail that logs and
 * reports.
 */
#include "session/HttpCall.h"

#include "core/Cp1251.h"
#include "core/LogSettings.h"
#include "core/LogTrace.h"
#include "core/WebCodecs.h"
#include "resources/strings/StringTable.h"

#include <QIODevice>

namespace {

constexpr qsizetype kMaxReasonLength = 255;

// The replacement runs after the query is joined, so it covers both parts: "a%20b" with an empty
// query gives "a+b" and no "?".
QString ObjectName(const QString& object, const QString& query)
{
    QString name = object;
    if (!query.isEmpty())
        name += u'?' + UrlEncode(query);
    name.replace(QLatin1String("%20"), QLatin1String("+"));
    return name;
}

} // namespace

int HttpCall(const QString& server, uint16_t port, const QString& object, const QString& query,
             const QString& formData, QIODevice& output, int slot, const HttpStatusText& status,
             HttpScheme scheme, const std::atomic<bool>* cancel)
{
    QString form = formData;
    form.replace(QLatin1String("%20"), QLatin1String("+"));

    HttpRequest request;
    request.agent = QStringLiteral("HttpCall");
    request.scheme = scheme;
    request.server = server;
    request.port = port;
    request.cancel = cancel;
    request.object = WideToCp1251(ObjectName(object, query));
    request.headers = {"Accept: text/*", "User-Agent: HttpCall", "Accept-Language: en-us"};
    if (!form.isEmpty()) {
        request.verb = "POST";
        request.headers.append("Content-type: application/x-www-form-urlencoded");
        request.body = WideToCp1251(form);
    }

    QString reason;
    try {
        const HttpReply reply = InternetHttpRequest(request);
        // The whole body is written, or nothing: a caller never reads a
        // reply cut short by a device that would not take it.
        if (!output.seek(0) || output.write(reply.body) != reply.body.size())
            throw CFileException(QStringLiteral("Cannot keep the reply: %1").arg(output.errorString()));
        // The status is not judged here: a returned 404 still has its body stored and skips the
        // failure tail.
        return reply.status;
    } catch (const CException& e) {
        reason = e.GetErrorMessage();
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    } catch (...) {
        reason = UnknownExceptionText();
    }
    // Reached only through a handler, because success returns inside the try block.
    if (MainAllEvents2() || MainTrans()) {
        const QString slotText = slot < 0 ? QStringLiteral("*") : QString::number(slot);
        LogTrace("%s: Connection to %s%s failed: %s", slotText, server, object, reason.left(kMaxReasonLength));
    }
    // An empty std::function would throw when called; the callback runs on the thread that called
    // HttpCall.
    if (status)
        status(LoadResString(IDS_CONNECTION_FAILED));
    return 0;
}
