/*
 * Turns command numbers into pictures by way of one constant table, and paints whole toolbar
 * strips from those pictures. A lookup scans the table and then either loads an SVG from the
 * program's own resources or asks the icon theme by name. The theme settings are prepared once per
 * process, before the first themed icon is requested, and they are shared by all of Qt's icon
 * loading. A strip is built by sending each button of a toolbar resource through the same lookup,
 * so menus and toolbars that use it get the same picture for a command.
 */
#include "resources/CommandIcons.h"

#include "resources/ToolbarResources.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Each row sets exactly one of the theme name and the own image and leaves the other null.
// CommandIcon relies on this: it tests the own image first and otherwise uses the theme name
// without a null check.
constexpr CommandIconEntry kIcons[] = {
    // File
    {32870, "connect", "network-connect", nullptr},
    {32871, "disconnect", "network-disconnect", nullptr},
    {32869, "disconnect and exit", "system-shutdown", nullptr},
    {32872, "options", "configure", nullptr},
    {39003, "slot collection", "network-server-database", nullptr},
    {39002, "main properties", "document-properties", nullptr},
    {32873, "change password", "dialog-password", nullptr},
    {32956, "lock", "system-lock-screen", nullptr},
    {57665, "exit", "application-exit", nullptr},
    {57607, "print", "document-print", nullptr},
    {57609, "print preview", "document-print-preview", nullptr},
    // View
    {32879, "connection manager", "network-wired", nullptr},
    {32906, "table statistics", "view-statistics", nullptr},
    {32908, "field chooser", "edit-table-insert-column-right", nullptr},
    {32913, "events", "view-history", nullptr},
    {32773, "refresh", "view-refresh", nullptr},
    {32770, "fast refresh", nullptr, "fast-refresh"},
    // Tables
    {33909, "securities", nullptr, "securities"},
    {34099, "cross rates", nullptr, "crossrates"},
    {33906, "order book", nullptr, "orderbook"},
    {33907, "orders", nullptr, "orders"},
    {33905, "address orders", nullptr, "address-orders"},
    {33922, "stop orders", nullptr, "stop-orders"},
    {33911, "trades", nullptr, "trades"},
    {33900, "all trades", nullptr, "all-trades"},
    {33908, "money positions", nullptr, "money-positions"},
    {33916, "holdings", nullptr, "holdings"},
    {33929, "risk information", nullptr, "risk-info"},
    {33901, "messages", "mail-message", nullptr},
    {33917, "indexes", nullptr, "indexes"},
    {33918, "news", "news-subscribe", nullptr},
    {34124, "liquid securities", nullptr, "liquid-securities"},
    {33934, "clearing positions", "view-financial-transfer-reconciled", nullptr},
    {33935, "risk rates", "format-number-percent", nullptr},
    {34304, "indicative risk rates", "office-chart-line-percentage", nullptr},
    {34300, "assets", "wallet-open", nullptr},
    {33927, "delivery report", "office-report", nullptr},
    {33925, "currencies", "view-currency-list", nullptr},
    {34311, "complex product types", "class-or-package", nullptr},
    {33921, "rating", "rating", nullptr},
    {33903, "firms", "group", nullptr},
    {33913, "accounts", "view-financial-account", nullptr},
    {33904, "markets", "view-bank", nullptr},
    {33902, "boards", "view-group", nullptr},
    {33919, "contracts", "view-certificate", nullptr},
    // Orders
    {36000, "add order", nullptr, "add-order"},
    {36001, "add stop order", nullptr, "add-stop-order"},
    {36002, "withdraw orders", nullptr, "withdraw-orders"},
    {32909, "prepare orders", "document-edit", nullptr},
    {32916, "select instruments", nullptr, "select-instruments"},
    {32877, "register", "list-add-user", nullptr},
    // Charts
    {34098, "new chart", nullptr, "new-chart"},
    {33953, "plot", nullptr, "plot"},
    {33957, "open data", "document-open", nullptr},
    {32957, "structure", "view-list-tree", nullptr},
    // The active window's own bars
    {32777, "child toolbar", nullptr, "child-toolbar"},
    {32776, "child status bar", nullptr, "child-statusbar"},
    // Window
    {57649, "arrange icons", "view-sort", nullptr},
    {57650, "cascade", "window-duplicate", nullptr},
    {57651, "tile horizontally", "view-split-top-bottom", nullptr},
    {57652, "tile vertically", "view-split-left-right", nullptr},
    // Help
    {57667, "help", "help-contents", nullptr},
    {33960, "home page", "go-home", nullptr},
    {34120, "feedback", "mail-send", nullptr},
    {37300, "check for updates", "system-software-update", nullptr},
    {57664, "about", "help-about", nullptr},
};

// A linear scan that returns the first row with the number, so a second row for the same command
// would never be reached. The pointer stays valid for the whole run because the table is static;
// null means the command has no picture.
const CommandIconEntry* Find(int command)
{
    const auto* it = std::find_if(std::begin(kIcons), std::end(kIcons),
                                  [command](const CommandIconEntry& e) { return e.command == command; });
    return it == std::end(kIcons) ? nullptr : it;
}

// A theme counts as installed when one of the current search paths holds its index.theme. The
// answer therefore depends on the search paths already being complete.
bool ThemeFolderExists(const QString& theme)
{
    const QStringList paths = QIcon::themeSearchPaths();
    return std::any_of(paths.begin(), paths.end(), [&theme](const QString& path) {
        return QFile::exists(QDir(path).filePath(theme + QStringLiteral("/index.theme")));
    });
}

} // namespace

std::span<const CommandIconEntry> CommandIconTable()
{
    return kIcons;
}

void EnsureIconTheme()
{
    // Set before the work is done, so even a run that finds no Breeze theme is not repeated by
    // later calls.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Platforms without a desktop theme (the offscreen one) search only the
    // built-in folder: the system's icon folders go after it.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
        if (!paths.contains(folder) && !paths.contains(QDir::cleanPath(folder)))
            paths << folder;
    // Must come before the checks below, since ThemeFolderExists reads these paths back.
    QIcon::setThemeSearchPaths(paths);
    const QString breeze = QStringLiteral("breeze");
    if (!ThemeFolderExists(breeze))
        return;
    // A desktop theme without one of our names takes it from Breeze.
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(breeze);
    const QString named = QIcon::themeName();
    // A desktop theme is kept only if its folder is found; "hicolor" counts as no theme at all. A
    // theme that is kept still has the fallback set above.
    if (named.isEmpty() || named == QLatin1String("hicolor") || !ThemeFolderExists(named))
        QIcon::setThemeName(breeze);
}

QIcon CommandIcon(int command)
{
    const CommandIconEntry* entry = Find(command);
    if (!entry)
        return QIcon();
    // Own images skip the theme setup. For example, 33907 gives ":/icons/orders.svg".
    if (entry->ownImage)
        return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(entry->ownImage)));
    EnsureIconTheme();
    return QIcon::fromTheme(QLatin1String(entry->themeName));
}

QString CommandIconMeaning(int command)
{
    const CommandIconEntry* entry = Find(command);
    return entry ? QString::fromLatin1(entry->meaning) : QString();
}

QPixmap ComposeToolbarStrip(int toolbarId)
{
    ToolbarResource toolbar;
    if (!LoadResToolbar(toolbarId, toolbar))
        return QPixmap();
    const QSize size(toolbar.width, toolbar.height);
    // Zero marks a separator. Commands 32870, 0, 32871 at a width of 16 count as two buttons,
    // which makes a strip 32 pixels wide.
    const auto buttons = std::count_if(toolbar.commands.begin(), toolbar.commands.end(), [](int c) { return c != 0; });
    QPixmap strip(int(buttons) * size.width(), size.height());
    // A new pixmap starts with undefined contents, so it has to be cleared before painting.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    int x = 0;
    for (int command : toolbar.commands) {
        if (command == 0)
            continue;
        const QIcon icon = CommandIcon(command);
        if (!icon.isNull())
            painter.drawPixmap(x, 0, icon.pixmap(size));
        // Moves on even when nothing was drawn, so that button n, counted from 0 without
        // separators, starts at n times the width.
        x += size.width();
    }
    return strip;
}
