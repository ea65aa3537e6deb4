#pragma once
// The main properties: the application-wide settings in a property grid,
// edited on copies and applied on OK, on Apply, or after every change when
// Auto Apply is on. Applied values take effect at once and reach the
// profile at exit.
#include "app/AppSettings.h"
#include "controls/ResizableDialog.h"

#include <QHash>

#include <array>
#include <memory>

class CPropertyGrid;
class ICustomItem;
class QMenu;
class QPushButton;

class CMainProps : public CResizableDialog {
    Q_OBJECT
public:
    enum : int { IDOK = 1, IDCANCEL = 2, IDC_GRID = 1439, IDC_APPLY = 1708 };
    enum : int {
        ID_LOAD_DEFAULT = 33026,
        ID_SAVE_DEFAULT = 33025,
        ID_EXPAND_ALL = 33023,
        ID_COLLAPSE_ALL = 33024,
        ID_CATEGORIZED = 33020,
        ID_ALPHABETICAL = 33021,
        ID_UNSORTED = 33022,
        ID_AUTO_APPLY = 33027,
    };
    static constexpr int kSectionCount = 9;

    explicit CMainProps(QWidget* parent = nullptr);
    ~CMainProps() override;

    bool OnInitDialog() override;
    // The grid's change notice for an item.
    void OnPropertyChanged(int itemId);
    void Apply();
    // The commands of the grid's context menu.
    void OnCommand(int id);
    QMenu* BuildContextMenu();

    CPropertyGrid* Grid() const { return m_pGrid; }
    QPushButton* ApplyButton() const { return m_pApply; }
    // The grid item of a string id (its name), -1 when none.
    int ItemOf(int nameId) const { return m_items.value(nameId, -1); }
    int SectionId(int index) const { return m_sections[size_t(index)]; }
    bool IsModified() const { return m_bModified; }

    int m_bAutoApply = 0;
    // Working values.
    AppSettings m_work;
    int m_nMaxSlots = 0;
    QString m_strPassword;
    int m_bPasswordChanged = 0;

    void accept() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void BuildGrid();
    void SetModified(bool modified);
    void ApplyOwnOpacity(int percent);
    void SaveState();
    void LoadState();

    CPropertyGrid* m_pGrid = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pApply = nullptr;
    std::unique_ptr<ICustomItem, void (*)(ICustomItem*)> m_pSlotsItem;
    std::array<int, kSectionCount> m_sections{};
    QHash<int, int> m_items;          // string id -> grid item
    QHash<int, int> m_itemNames;      // grid item -> string id
    bool m_bModified = false;
    bool m_bStateSaved = false;
};
