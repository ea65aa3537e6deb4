/*
 * Turns the feedback fields into an HTTP form post and judges the XML answer. SendFeedback drives
 * the rest: it splits the slot's address, builds the description, hashes and encodes it into the
 * form, posts that and hands the collected reply to FeedbackReplyAccepted. Nothing is kept between
 * calls; the result leaves through the outcome and the status callback.
 */
#include "connection/web/FeedbackForm.h"

#include "core/SystemInfo.h"
#include "core/WebCodecs.h"
#include "resources/strings/StringTable.h"
#include "session/HttpCall.h"
#include "session/PasswordDigest.h"

#include <QBuffer>
#include <QUrl>

#include <tinyxml.h>

FeedbackEnvironment SystemFeedbackEnvironment(const QString& versionCaption, const QString& login,
                                              const QString& remoteServer)
{
    FeedbackEnvironment e;
    e.versionCaption = versionCaption;
    // SendFeedback replaces the login and the server with the slot's, so these two count only for
    // a description built without it.
    e.login = login;
    e.remoteServer = remoteServer;
    e.os = GetOsDescription();
    e.cpu = GetCpuDescription();
    e.ram = GetMemoryText();
    return e;
}

bool FeedbackSendEnabled(const FeedbackFields& f, bool sent)
{
    return !sent && !f.firstName.isEmpty() && !f.lastName.isEmpty() && !f.email.isEmpty() && !f.message.isEmpty();
}

QString FeedbackDescription(const FeedbackEnvironment& e, const QString& message)
{
    // Written even when the caption is empty, unlike the lines below: with login "7" and no server
    // the block has a Login line and no Server line.
    QString text = QStringLiteral("--- ENVIRONMENT ---\r\nAppVersion: ") + e.versionCaption + QStringLiteral("\r\n");
    const auto line = [&text](const char* name, const QString& value) {
        if (!value.isEmpty())
            text += QLatin1String(name) + QStringLiteral(": ") + value + QStringLiteral("\r\n");
    };
    line("Login", e.login);
    line("Server", e.remoteServer);
    line("OS", e.os);
    line("CPU", e.cpu);
    line("RAM", e.ram);
    text += QStringLiteral("--- END ENVIRONMENT ---\r\n\r\n");
    return text + message;
}

QString FeedbackHash(const QString& description)
{
    QString hex;
    Md5Hex(QLatin1String(kFeedbackApplicationCode) + description, hex);
    return hex.toLower();
}

QString FeedbackFormData(const FeedbackFields& f, const QString& description)
{
    // The hash is taken over the description before URL encoding, so both fields must be made from
    // the same string. Its hexadecimal digits need no encoding themselves.
    return QStringLiteral("type=feedback&application=") + QLatin1String(kFeedbackApplicationCode)
           + QStringLiteral("&firstName=") + UrlEncode(f.firstName) + QStringLiteral("&lastName=")
           + UrlEncode(f.lastName) + QStringLiteral("&email=") + UrlEncode(f.email) + QStringLiteral("&description=")
           + UrlEncode(description) + QStringLiteral("&hash=") + FeedbackHash(description);
}

std::optional<FeedbackAddress> SplitFeedbackAddress(const QString& address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.endsWith(u'/'))
        text += u'/';
    // This must precede the parsing: QUrl would take "host" in "host:8080/fb/" for the scheme.
    // With the prefix the result is server "host", port 8080 and object "/fb/".
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    FeedbackAddress out;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        out.scheme = HttpScheme::Https;
    else if (scheme != QLatin1String("http"))
        return std::nullopt;
    out.server = url.host(QUrl::FullyEncoded);
    // A port written in the address wins; otherwise the scheme decides, so the scheme has to be
    // settled first.
    out.port = uint16_t(url.port(out.scheme == HttpScheme::Https ? 443 : 80));
    out.object = url.path(QUrl::FullyEncoded);
    // The path is empty when the address goes from the host straight to a query, and a request
    // still needs one.
    if (out.object.isEmpty())
        out.object = QStringLiteral("/");
    if (url.hasQuery())
        out.object += u'?' + url.query(QUrl::FullyEncoded);
    return out;
}

bool FeedbackReplyAccepted(const QByteArray& reply)
{
    // What the parser could read past the end of is no answer.
    if (!IsParsableUtf8(reply))
        return false;
    TiXmlDocument doc;
    // Parse expects zero-terminated text, which constData provides. The elements read below belong
    // to doc and live only as long as it does.
    doc.Parse(reply.constData());
    if (doc.Error())
        return false;
    const TiXmlElement* data = doc.FirstChildElement("data");
    if (!data || !data->FirstChildElement())
        return false;
    // The first element without children ends the walk, whatever was read
    // before it: a result already read still counts.
    for (const TiXmlElement* e = data; e && e->FirstChildElement(); e = e->NextSiblingElement()) {
        // A "data" element with other children but no "result" does not end the walk; the next
        // sibling may still hold the "ok".
        const TiXmlElement* result = e->FirstChildElement("result");
        const char* text = result ? result->GetText() : nullptr;
        if (Utf8ToWString(text) == QLatin1String("ok"))
            return true;
    }
    return false;
}

FeedbackOutcome SendFeedback(const FeedbackSlot& slot, const FeedbackFields& fields,
                             const FeedbackEnvironment& environment, const std::function<void(const QString&)>& status)
{
    if (!slot.exists)
        return FeedbackOutcome::NotSent;
    const std::optional<FeedbackAddress> where = SplitFeedbackAddress(slot.feedbackAddress);
    if (!where)
        return FeedbackOutcome::NotSent;

    // A copy, because the caller's environment is const; version, system, processor and memory are
    // kept from it.
    FeedbackEnvironment e = environment;
    e.login = slot.login;
    e.remoteServer = slot.remoteServer;
    const QString form = FeedbackFormData(fields, FeedbackDescription(e, fields.message));
    const auto show = [&status](const QString& text) {
        if (status)
            status(text);
    };
    show(LoadResString(IDS_FEEDBACK_SENDING));

    bool failed = false;
    QBuffer reply;
    reply.open(QIODevice::ReadWrite);
    HttpCall(where->server, where->port, where->object, QString(), form, reply, -1,
             [&](const QString& text) {
                 failed = true;
                 show(text);
             },
             where->scheme);
    // Tested before the reply, so bytes received ahead of a failure are not judged. The callback
    // has already shown its text.
    if (failed)
        return FeedbackOutcome::ConnectionFailed;
    if (FeedbackReplyAccepted(reply.data())) {
        show(LoadResString(IDS_FEEDBACK_SENT));
        return FeedbackOutcome::Accepted;
    }
    show(LoadResString(IDS_FEEDBACK_FAILED));
    return FeedbackOutcome::Refused;
}
