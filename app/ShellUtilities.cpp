/*
 * Checks an address before handing it to a replaceable opener or the desktop, and supplies the
 * update rule of commands that stay enabled.
 */
#include "app/ShellUtilities.h"

#include "core/LogTrace.h"

#include <QDesktopServices>
#include <QUrl>

#include <mutex>

namespace {
std::mutex g_lock;
UrlOpener g_opener;
}

bool ShellOpen(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An address without a scheme is refused too, as none is assumed.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        LogTrace(QStringLiteral("*: **Error** Not opened (not an http or https address): %1").arg(address));
        return false;
    }
    // Copied under the lock but called outside it, so an opener may itself call SetUrlOpener
    // without deadlock.
    UrlOpener opener;
    {
        std::lock_guard guard(g_lock);
        opener = g_opener;
    }
    return opener ? opener(url.toString()) : QDesktopServices::openUrl(url);
}

UrlOpener SetUrlOpener(UrlOpener opener)
{
    std::lock_guard guard(g_lock);
    UrlOpener old = std::move(g_opener);
    g_opener = std::move(opener);
    return old;
}

void OnUpdateAlwaysEnabled(CmdState& state)
{
    state.Enable(true);
}
