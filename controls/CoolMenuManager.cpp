/*
 * Dresses menus with toolbar pictures and shortcut texts just before they show, and puts their
 * items back once the menus have closed. Install watches the frame's menus; a menu's aboutToShow
 * leads to PrepareMenu, which rereads the shortcuts if the table changed, then to ConvertMenu and
 * Decorate. ConvertMenu keeps an item's original text and icon in m_records, and RestoreMenus
 * writes them back from there. Toolbars have to be loaded before a menu is prepared, since records
 * hold indexes into m_images. While a menu is open, the event filter answers typed mnemonics from
 * the same records.
 */
#include "controls/CoolMenuManager.h"

#include "controls/CommandIds.h"
#include "controls/SysColStatic.h"
#include "resources/ResourceImages.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTimer>

namespace {

constexpr int SystemRestoreCommand = 0xF120;
constexpr int FirstSystemCommand = 0xF000;
constexpr int MaxWrittenText = 256;

// Items of a converted menu whose record asks for red text; and items that
// can be checked but are not, without a picture, show nothing beside their
// text (no empty box where the picture or the check mark would stand).
class RedItemStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const auto* menu = qobject_cast<const QMenu*>(widget);
        if (element != CE_MenuItem || !item || !menu) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The option is const, so the changes go into a copy. The option does not name its action;
        // it is looked up by the middle of the item's rectangle, and the property read from it is
        // the one Decorate sets.
        QStyleOptionMenuItem shown(*item);
        const QAction* action = menu->actionAt(option->rect.center());
        if (action && action->property("vlMenuRed").toBool()) {
            shown.palette.setColor(QPalette::Text, Qt::red);
            shown.palette.setColor(QPalette::WindowText, Qt::red);
            shown.palette.setColor(QPalette::ButtonText, Qt::red);
            // The highlighted colour is set too, or the text would lose its red while the item is
            // selected.
            shown.palette.setColor(QPalette::HighlightedText, Qt::red);
        }
        if (shown.checkType != QStyleOptionMenuItem::NotCheckable && !shown.checked && shown.icon.isNull())
            shown.checkType = QStyleOptionMenuItem::NotCheckable;
        QProxyStyle::drawControl(element, &shown, painter, widget);
    }
};

bool DefaultStripLoader(int id, QPixmap& strip, ToolbarResource& toolbar)
{
    strip = LoadResBitmap(id);
    return !strip.isNull() && LoadResToolbar(id, toolbar);
}

CCoolMenuManager::StripLoader& CurrentStripLoader()
{
    static CCoolMenuManager::StripLoader loader = DefaultStripLoader;
    return loader;
}

// The strip with the button face made transparent (it is the mask colour).
QImage MaskedStrip(const QPixmap& strip)
{
    // ARGB32 makes a pixel one 32-bit QRgb, which the loop below relies on when it walks the scan
    // lines. The comparison leaves out the alpha byte, and writing 0 makes the pixel fully
    // transparent.
    QImage image = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == 0x00C0C0C0)
                line[x] = 0;
    }
    return image;
}

// A virtual key is read as a Qt key code and named in the platform's way; any other entry holds
// the character itself.
QString KeyName(const AccelEntry& entry)
{
    if (entry.flags & AccelEntry::VirtKey)
        return QKeySequence(entry.key).toString(QKeySequence::NativeText);
    return QString(QChar(entry.key));
}

// "E&xit" gives X. Without an ampersand, or with one at the very end, the result is a null
// character, which no printable key matches.
QChar MnemonicOf(const QString& text)
{
    const qsizetype amp = text.indexOf(u'&');
    if (amp < 0 || amp + 1 >= text.size())
        return QChar();
    return text.at(amp + 1).toUpper();
}

} // namespace

// Hands back the loader that was in use, so a caller can put it back later. An empty loader brings
// back the default one.
CCoolMenuManager::StripLoader CCoolMenuManager::SetStripLoader(StripLoader loader)
{
    StripLoader previous = std::move(CurrentStripLoader());
    CurrentStripLoader() = loader ? std::move(loader) : StripLoader(DefaultStripLoader);
    return previous;
}

CCoolMenuManager::CCoolMenuManager() : m_pStyle(new RedItemStyle)
{
    m_pStyle->setParent(this);
}

CCoolMenuManager::~CCoolMenuManager()
{
    // The menus have to let go of m_pStyle first: setStyle does not take ownership, and the style
    // is deleted as a child of this object right after this body.
    RestoreMenus();
    ReleaseAll();
    HookWindow(nullptr);
}

// --- installing ----------------------------------------------------------------------------

void CCoolMenuManager::Install(QWidget* frame)
{
    m_pFrame = frame;
    HookWindow(frame);
    if (frame)
        WatchChildren(frame);
}

void CCoolMenuManager::WatchChildren(QObject* parent)
{
    for (QMenu* menu : parent->findChildren<QMenu*>())
        AttachMenu(menu);
    for (QMenuBar* bar : parent->findChildren<QMenuBar*>())
        if (!bar->property("vlMenuWatched").toBool()) {
            bar->setProperty("vlMenuWatched", true);
            bar->installEventFilter(this);
        }
}

void CCoolMenuManager::AttachMenu(QMenu* menu)
{
    // The mark is a property of the menu itself, so it can be offered again and again without a
    // second filter or a second pair of connections. WatchChildren depends on this, as it runs
    // anew whenever children are added.
    if (!menu || menu->property("vlMenuWatched").toBool())
        return;
    menu->setProperty("vlMenuWatched", true);
    m_watched.append(menu);
    menu->installEventFilter(this);
    // After the frame's own handling of the menu (command states) where the
    // frame connected first, before the menu is laid out and shown.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { PrepareMenu(menu); });
    connect(menu, &QMenu::aboutToHide, this, &CCoolMenuManager::OnMenuHidden);
}

void CCoolMenuManager::SetFrameAccelerators(std::shared_ptr<const AcceleratorTable> table)
{
    m_frameAccel = std::move(table);
}

// --- pictures ------------------------------------------------------------------------------

bool CCoolMenuManager::LoadToolbar(int id)
{
    QPixmap strip;
    ToolbarResource toolbar;
    if (!CurrentStripLoader()(id, strip, toolbar))
        return false;
    const QSize size(toolbar.width, toolbar.height);
    // The first strip loaded sets the picture size for all later ones. A strip of another size is
    // turned down before anything is added, so the indexes already given out stay right.
    if (m_szBitmap.width() == 0) {
        m_szBitmap = size;
        m_szButton = size + QSize(4, 4);
    } else if (size != m_szBitmap) {
        return false;
    }
    const QImage masked = MaskedStrip(strip);
    // Pictures of this strip follow those already loaded. With 5 pictures present and the commands
    // 10, 0, 11, command 10 gets picture 5 and command 11 gets picture 6.
    int index = int(m_images.size());
    for (int x = 0; x + size.width() <= masked.width(); x += size.width())
        m_images.append(QPixmap::fromImage(masked.copy(x, 0, size.width(), std::min(size.height(), masked.height()))));
    for (int command : toolbar.commands) {
        if (command == 0)
            continue;   // separators take no picture
        if (m_mapIDtoImage.value(command, -1) < 0)
            m_mapIDtoImage.insert(command, index);   // the first toolbar with the command wins
        // Counts on even when the command already had a picture, because its place in the strip is
        // taken all the same.
        ++index;
    }
    m_arToolbarID.push_back(id);
    return true;
}

void CCoolMenuManager::ReleaseAll()
{
    m_images.clear();
    m_mapIDtoImage.clear();
    m_szBitmap = m_szButton = QSize(0, 0);
    m_arToolbarID.clear();
    m_mapIDtoAccel.clear();
    m_pAccel.clear();
    // m_frameAccel is kept. The two table pointers now differ if the frame has a table, so the
    // next PrepareMenu reads the shortcuts again.
    m_hAccelTable.reset();
}

void CCoolMenuManager::ReloadImages()
{
    // A copy, because ReleaseAll empties the list and LoadToolbar fills it again. Loading in the
    // same order gives the pictures the same indexes when the same strips load.
    const std::vector<int> toolbars = m_arToolbarID;
    ReleaseAll();
    for (int id : toolbars)
        LoadToolbar(id);
}

int CCoolMenuManager::ImageOfCommand(int commandId, bool* highlight) const
{
    // Commands of the three ranges borrow the picture of one fixed command: 40150 shows that of
    // 33045 in red, 40250 that of 33046 in the normal colour. The red flag is reported even when
    // no picture is found.
    int source = commandId;
    bool red = false;
    if (commandId >= 40100 && commandId <= 40199) {
        source = 33045;
        red = true;
    } else if (commandId >= 40200 && commandId <= 40299) {
        source = 33046;
    } else if (commandId >= 40300 && commandId <= 40399) {
        source = 33047;
        red = true;
    }
    if (highlight)
        *highlight = red;
    const int index = m_mapIDtoImage.value(source, -1);
    return index >= 0 && index < m_images.size() ? index : -1;
}

// --- shortcuts -----------------------------------------------------------------------------

void CCoolMenuManager::LoadAccel()
{
    m_mapIDtoAccel.clear();
    m_pAccel.clear();
    m_hAccelTable = m_frameAccel;
    if (!m_frameAccel)
        return;
    // Works on a copy, as the command field is turned into a link. Entries for commands 7, 9, 7
    // become 0, 0, 2, and the map points 7 at entry 2 and 9 at entry 1. From entry 2 the distance
    // 2 leads back to entry 0, where 0 ends the chain.
    m_pAccel = *m_frameAccel;
    for (int i = 0; i < int(m_pAccel.size()); ++i) {
        const int command = m_pAccel[size_t(i)].command;
        const int previous = m_mapIDtoAccel.value(command, -1);
        m_mapIDtoAccel.insert(command, i);
        m_pAccel[size_t(i)].command = previous < 0 ? 0 : i - previous;
    }
}

bool CCoolMenuManager::AppendShortcutText(QString& text, int commandId) const
{
    const qsizetype tab = text.indexOf(u'\t');
    if (tab > 0)
        text.truncate(tab);
    int i = m_mapIDtoAccel.value(commandId, -1);
    if (i < 0)
        return false;
    bool first = true;
    // Follows the chain from the last entry back, so the shortcut that stands last in the table is
    // written first, as in "Save" with a tab and "Ctrl+S, F2".
    while (i >= 0 && i < int(m_pAccel.size())) {
        const AccelEntry& entry = m_pAccel[size_t(i)];
        text += first ? QStringLiteral("\t") : QStringLiteral(", ");
        first = false;
        if (entry.flags & AccelEntry::Alt)
            text += QStringLiteral("Alt+");
        if (entry.flags & AccelEntry::Control)
            text += QStringLiteral("Ctrl+");
        if (entry.flags & AccelEntry::Shift)
            text += QStringLiteral("Shift+");
        text += KeyName(entry);
        if (entry.command == 0)
            break;
        i -= entry.command;
    }
    return true;
}

// --- converting menus ----------------------------------------------------------------------

const OWNERMENUITEM* CCoolMenuManager::ItemRecord(const QAction* action) const
{
    // The pointer leads into the hash and holds until a record is added or removed; it is not for
    // keeping.
    auto it = m_records.constFind(action);
    return it == m_records.constEnd() ? nullptr : &it.value();
}

bool CCoolMenuManager::IsConverted(const QMenu* menu) const
{
    for (const QPointer<QMenu>& m : m_menusConverted)
        if (m == menu)
            return true;
    return false;
}

void CCoolMenuManager::PrepareMenu(QMenu* menu, bool systemMenu)
{
    if (!menu)
        return;
    for (const QAction* action : menu->actions())
        if (CommandId(action) == SystemRestoreCommand)
            return;   // a window's system menu keeps its own look
    // Tables are compared by pointer: a changed set of shortcuts is noticed when
    // SetFrameAccelerators gets a new table object. With m_bShowButtons at 0 the conversion below
    // runs backwards and restores the items.
    if (m_bAutoAccel && m_frameAccel != m_hAccelTable)
        LoadAccel();
    ConvertMenu(menu, systemMenu, m_bShowButtons != 0);
}

void CCoolMenuManager::Decorate(QAction* action, const OWNERMENUITEM& record)
{
    if (record.separator)
        return;
    if (record.image >= 0 && record.image < m_images.size()) {
        QIcon icon(m_images[record.image]);
        // Draws the disabled picture here; with m_bUseDrawState set, the icon gets the normal
        // picture alone and Qt derives the disabled look.
        if (!m_bUseDrawState) {
            QPixmap disabled(m_images[record.image].size());
            disabled.fill(Qt::transparent);
            QPainter p(&disabled);
            DrawImageDisabled(p, m_images, record.image, QPoint(0, 0), m_bDrawDisabledButtonsInColor != 0);
            // The painter has to be finished before the pixmap is copied into the icon.
            p.end();
            icon.addPixmap(disabled, QIcon::Disabled);
        }
        action->setIcon(icon);
    }
    action->setText(record.text);
    action->setProperty("vlMenuRed", record.highlight);
}

// Works both ways: with ownerDraw it records and decorates the items, without it it writes the
// recorded originals back and drops the records. An item that was passed over while converting has
// no record and is left alone on the way back as well.
void CCoolMenuManager::ConvertMenu(QMenu* menu, bool systemMenu, bool ownerDraw)
{
    for (QAction* action : menu->actions()) {
        const int id = CommandId(action);
        if (action->data().isValid() && !m_records.contains(action))
            continue;   // an item someone else keeps data on
        if (systemMenu && id >= FirstSystemCommand)
            continue;
        if (QMenu* sub = action->menu())
            AttachMenu(sub);
        if (ownerDraw) {
            auto it = m_records.find(action);
            // The originals are recorded once. A menu prepared again while still converted must
            // not take its decorated text and icon for the originals.
            if (it == m_records.end()) {
                OWNERMENUITEM record;
                record.separator = action->isSeparator();
                record.image = action->isSeparator() ? -1 : ImageOfCommand(id, &record.highlight);
                record.originalText = action->text();
                record.originalIcon = action->icon();
                it = m_records.insert(action, record);
                // The hash is keyed by address, so the record has to go with its action, or a new
                // action at the same address would inherit it.
                connect(action, &QObject::destroyed, this, [this, action] { m_records.remove(action); });
            }
            it->text = it->originalText;
            if (!m_pAccel.empty() && m_bAutoAccel)
                AppendShortcutText(it->text, id);
            Decorate(action, *it);
            if (!IsConverted(menu)) {
                m_menusConverted.append(menu);
                // A style the menu was given itself is remembered before ours replaces it. For
                // other menus nothing is stored, and RestoreMenus then passes null, which returns
                // the menu to the inherited style.
                if (menu->testAttribute(Qt::WA_SetStyle))
                    m_menuStyles.insert(menu, menu->style());
                menu->setStyle(m_pStyle);
            }
        } else {
            auto it = m_records.find(action);
            if (it == m_records.end())
                continue;
            action->setText(it->originalText.left(MaxWrittenText));
            action->setIcon(it->originalIcon);
            action->setProperty("vlMenuRed", QVariant());
            // Undone before the record goes, or each round of showing and closing would leave
            // another connection on the action.
            disconnect(action, &QObject::destroyed, this, nullptr);
            m_records.erase(it);
        }
    }
}

void CCoolMenuManager::RestoreMenus()
{
    while (!m_menusConverted.isEmpty()) {
        QPointer<QMenu> menu = m_menusConverted.takeFirst();
        if (!menu)
            continue;
        ConvertMenu(menu, false, false);
        menu->setStyle(m_menuStyles.take(menu));
    }
}

void CCoolMenuManager::OnMenuHidden()
{
    // Restored once the whole menu has closed, not when a submenu closes
    // under a parent that is still open.
    QTimer::singleShot(0, this, [this] {
        if (!QApplication::activePopupWidget())
            RestoreMenus();
    });
}

// --- mnemonics -----------------------------------------------------------------------------

CCoolMenuManager::MnemonicResult CCoolMenuManager::FindMnemonic(QChar ch, QMenu* menu, QAction** target)
{
    if (target)
        *target = nullptr;
    if (!menu)
        return MncIgnore;
    const QChar wanted = ch.toUpper();
    const QList<QAction*> actions = menu->actions();
    const QAction* highlighted = menu->activeAction();
    std::vector<QAction*> matches;
    int highlightedAt = -1;
    for (int i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        if (action == highlighted)
            highlightedAt = i;
        // Only converted items take part, matched by their recorded text. A character that matches
        // none is left to the menu's own key handling.
        const OWNERMENUITEM* record = ItemRecord(action);
        if (!record || record->separator || MnemonicOf(record->text) != wanted)
            continue;
        matches.push_back(action);
    }
    if (matches.empty())
        return MncIgnore;
    if (matches.size() == 1) {
        if (target)
            *target = matches.front();
        return MncExecute;
    }
    // Several matches are stepped through in menu order, round to the first again. With matches at
    // 1, 4 and 6, a highlight at 4 moves to 6, and one at 6, or none at all, moves to 1.
    QAction* next = matches.front();
    for (QAction* action : matches)
        if (actions.indexOf(action) > highlightedAt) {
            next = action;
            break;
        }
    if (target)
        *target = next;
    return MncSelect;
}

// --- events --------------------------------------------------------------------------------

bool CCoolMenuManager::WindowProc(QEvent* event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    // The pictures are loaded again from their source when the look of the window changes.
    case QEvent::StyleChange: ReloadImages(); break;
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        // The child is not fully built yet when it is added.
        QTimer::singleShot(0, this, [this] {
            if (m_pFrame)
                WatchChildren(m_pFrame);
        });
        break;
    default: break;
    }
    return PassOn(event);
}

bool CCoolMenuManager::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* menu = qobject_cast<QMenu*>(watched)) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            if (text.size() == 1 && text.at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier)) {
                QAction* target = nullptr;
                switch (FindMnemonic(text.at(0), menu, &target)) {
                case MncExecute:
                    menu->setActiveAction(target);
                    {
                        // Return on the active item makes the menu run its own closing and
                        // triggering. The made-up event carries no text, so it passes this filter
                        // without being matched as a mnemonic.
                        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                        QApplication::sendEvent(menu, &enter);
                    }
                    return true;
                case MncSelect: menu->setActiveAction(target); return true;
                case MncIgnore: break;
                }
            }
        } else if (event->type() == QEvent::ChildAdded) {
            // The menu may be deleted before the timer fires, hence the guarded pointer.
            QTimer::singleShot(0, this, [this, menu = QPointer<QMenu>(menu)] {
                if (menu)
                    WatchChildren(menu);
            });
        }
        return false;
    }
    if (qobject_cast<QMenuBar*>(watched) && event->type() == QEvent::ChildAdded) {
        QTimer::singleShot(0, this, [this, bar = QPointer<QObject>(watched)] {
            if (bar)
                WatchChildren(bar);
        });
        return false;
    }
    return CSubclassWnd::eventFilter(watched, event);
}
