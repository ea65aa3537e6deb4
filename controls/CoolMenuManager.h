#pragma once
// Menus of the main frame with the pictures of the toolbar buttons of the
// same commands and, right-aligned after a tab, the keyboard shortcuts of
// the frame's accelerator table ("Alt+", "Ctrl+", "Shift+" and the key).
// Just before a menu shows, each of its items gets its picture and shortcut
// text; the items of the web-resources ranges 40100-40199 and 40300-40399
// are written in red. When the menus have closed, every item is as before.
#include "controls/SubclassWnd.h"
#include "resources/ToolbarResources.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QProxyStyle;
class QStyle;

// What the manager keeps for an item while it is converted.
struct OWNERMENUITEM {
    static constexpr quint32 Signature = 0x3064696D;   // "mid0"
    quint32 signature = Signature;
    QString text;             // with the shortcut after a tab
    bool separator = false;
    int image = -1;           // picture index, -1 for none
    bool highlight = false;   // written in red
    // As the item was before the conversion.
    QString originalText;
    QIcon originalIcon;
};

class CCoolMenuManager : public CSubclassWnd {
    Q_OBJECT
public:
    enum MnemonicResult : int { MncIgnore = 0, MncExecute = 2, MncSelect = 3 };

    CCoolMenuManager();
    ~CCoolMenuManager() override;

    // Remembers the frame, hooks it and takes over the menus it holds (and
    // the ones it gets later).
    void Install(QWidget* frame);
    // A menu of the frame that is not its child (a context menu).
    void AttachMenu(QMenu* menu);
    // The accelerator table the frame uses; read again when it changes.
    void SetFrameAccelerators(std::shared_ptr<const AcceleratorTable> table);
    // Adds the pictures of one toolbar strip. False (nothing added) when the
    // strip or its toolbar is missing or its buttons are of another size.
    bool LoadToolbar(int id);

    virtual void ReleaseAll();
    virtual void ReloadImages();
    virtual void PrepareMenu(QMenu* menu, bool systemMenu = false);
    // The answer to a typed mnemonic character, with the item it names.
    virtual MnemonicResult FindMnemonic(QChar ch, QMenu* menu, QAction** target);
    virtual void RestoreMenus();

    // The picture index of a command (-1 for none) and whether its items
    // are written in red.
    int ImageOfCommand(int commandId, bool* highlight = nullptr) const;
    // Adds the shortcut text of a command to an item text; false when the
    // command has no accelerator.
    bool AppendShortcutText(QString& text, int commandId) const;
    const QList<QPixmap>& Images() const { return m_images; }
    QSize ImageSize() const { return m_szBitmap; }
    QSize ButtonSize() const { return m_szButton; }
    const std::vector<int>& LoadedToolbars() const { return m_arToolbarID; }
    const OWNERMENUITEM* ItemRecord(const QAction* action) const;
    bool IsConverted(const QMenu* menu) const;

    int m_bShowButtons = 1;
    int m_bAutoAccel = 1;
    int m_bUseDrawState = 0;
    int m_bDrawDisabledButtonsInColor = 0;

    // Where strips come from; tests give their own.
    using StripLoader = std::function<bool(int id, QPixmap& strip, ToolbarResource& toolbar)>;
    static StripLoader SetStripLoader(StripLoader loader);

protected:
    bool WindowProc(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadAccel();
    void ConvertMenu(QMenu* menu, bool systemMenu, bool ownerDraw);
    void Decorate(QAction* action, const OWNERMENUITEM& record);
    void WatchChildren(QObject* parent);
    void OnMenuHidden();

    QPointer<QWidget> m_pFrame;
    std::vector<int> m_arToolbarID;
    QList<QPixmap> m_images;
    QHash<int, int> m_mapIDtoImage;
    QHash<int, int> m_mapIDtoAccel;          // command -> its last entry in the copy
    std::vector<AccelEntry> m_pAccel;        // copy; command = distance back to the previous entry
    std::shared_ptr<const AcceleratorTable> m_hAccelTable;
    std::shared_ptr<const AcceleratorTable> m_frameAccel;
    QList<QPointer<QMenu>> m_menusConverted;
    QHash<const QAction*, OWNERMENUITEM> m_records;
    QList<QPointer<QMenu>> m_watched;
    QSize m_szBitmap{0, 0};
    QSize m_szButton{0, 0};
    QProxyStyle* m_pStyle = nullptr;
    QHash<const QMenu*, QStyle*> m_menuStyles;
};
