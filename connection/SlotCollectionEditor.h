#pragma once
// The slot collection editor: every slot's settings edited at once, on
// working copies. The member list shows one row per copy; the property grid
// shows the settings of the selected copies (one value where they agree,
// undefined where they differ) and writes every edit into all of them; Apply
// carries the changed settings into the real slots and the profile and
// closes the session of every slot whose connection or table settings
// changed. Openers fill it (ClearItems, AddItem and AddSource per slot), run
// it modally and delete the copies (DeleteItems).
#include "controls/PropertyGrid.h"
#include "controls/ResizableDialog.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CListCtrlEx;
class CPropertyGrid;
class CRequestSocket;
class QCheckBox;
class QFrame;
class QPushButton;
class QTimer;

// The editor owns its working copies; they are deleted where the session
// object is known.
struct SlotCopyDeleter {
    void operator()(CRequestSocket* copy) const;
};
using SlotCopy = std::unique_ptr<CRequestSocket, SlotCopyDeleter>;
// A working copy of the slot's settings (CopySlotSettings into a new
// session object that is never connected); null for a number of no slot.
SlotCopy MakeWorkingCopy(int slot);
// The member list's text of a copy: "%02d %s", slot number and caption.
QString WorkingCopyText(const CRequestSocket& copy);
// Apply of every copy in item order: the source of the same slot number
// takes the changed settings (ApplySlotSettings), then all of them
// (CopySlotSettings), and its session is closed when a closing setting
// changed; the sources end in the order of the copies.
void ApplyWorkingCopies(const std::vector<CRequestSocket*>& copies, std::vector<CRequestSocket*>& sources,
                        int slotCount);

class CSlotCollectionEditor : public CResizableDialog {
    Q_OBJECT
public:
    enum ControlId : int {
        IDC_PROPERTIES = 1439,
        IDC_MEMBERS = 1441,
        IDC_UP = 1725,
        IDC_DN = 1726,
        IDC_ADD_NEW = 1501,
        IDC_REMOVE = 1100,
        IDC_RESET = 1579,
        IDC_ADD_AND_CLOSE = 1734,
        IDC_TRACK_SELECTION = 1704,
        IDC_AUTO_APPLY = 1332,
        IDC_APPLY = 1708,
        IDC_SEPARATOR = 1728,
    };
    static constexpr int kSelectionDelayMs = 50;

    explicit CSlotCollectionEditor(QWidget* parent = nullptr);
    ~CSlotCollectionEditor() override;

    // --- openers ---
    void ClearItems();
    void AddItem(SlotCopy copy, bool selected);
    void AddSource(CRequestSocket* slot);
    void DeleteItems();
    int DoModal();
    // The dialog's initialisation; DoModal runs it, a dialog shown otherwise
    // runs it when first shown.
    void InitDialog();

    // --- the dialog's work ---
    void FillList(bool select);
    void RefreshItemTexts();
    void FillProperties();
    void OnTimer();
    void OnApply();
    void Apply();
    void OnPropertyChanged(int itemId);
    void SaveState();
    void LoadState();
    void DoDataExchange(bool save);

    // --- what the dialog shows and holds ---
    CPropertyGrid* Grid() const { return m_pGrid; }
    CListCtrlEx* MemberList() const { return m_pList; }
    QTimer* SelectionTimer() const { return m_pTimer; }
    // The grid id of the item whose name has that string id, -1 when none.
    int GridItemOf(int nameId) const;
    // The grid id of a section by position (0 Basic ... 7 History).
    int SectionId(int position) const { return m_sectionIds[size_t(position)]; }
    int ItemCount() const { return int(m_items.size()); }
    CRequestSocket& ItemAt(int index) const { return *m_items[size_t(index)].copy; }
    bool ItemSelected(int index) const { return m_items[size_t(index)].selected; }
    const std::vector<CRequestSocket*>& Sources() const { return m_sources; }
    bool IsModified() const { return m_bModified; }

    const QString m_strName = QStringLiteral("SlotCollectionEditor");
    QString m_strTitle;
    int m_bAutoApply = 0;
    int m_bTrackSelection = 0;

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void OnSize() override;

private:
    struct Item {
        SlotCopy copy;
        bool selected = false;
    };
    void BuildControls();
    void SetModified(bool modified);
    std::vector<int> SelectedRows() const;
    QString Section() const;
    void OnSelectionChanged();

    std::vector<Item> m_items;
    std::vector<CRequestSocket*> m_sources;
    std::vector<int> m_propertyIds;   // grid item id per property of the table
    std::array<int, 8> m_sectionIds{};
    bool m_bModified = false;
    bool m_bInitDone = false;
    bool m_bStateSaved = false;

    CListCtrlEx* m_pList = nullptr;
    CPropertyGrid* m_pGrid = nullptr;
    QPushButton* m_pUp = nullptr;
    QPushButton* m_pDn = nullptr;
    QPushButton* m_pAddNew = nullptr;
    QPushButton* m_pRemove = nullptr;
    QPushButton* m_pReset = nullptr;
    QPushButton* m_pAddAndClose = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pApply = nullptr;
    QPushButton* m_pCancel = nullptr;
    QCheckBox* m_pAutoApply = nullptr;
    QCheckBox* m_pTrackSelection = nullptr;
    QFrame* m_pSeparator = nullptr;
    QTimer* m_pTimer = nullptr;
};

// Fills the editor with a working copy of every slot, marks the copies for
// which `selected` holds, runs it modally and deletes the copies. True when
// it was closed with OK.
bool RunSlotCollectionEditor(QWidget* parent, const std::function<bool(int slot)>& selected);
// The main menu's opener (command 39003): nothing while the terminal is
// locked; the current slot is selected.
bool OpenSlotCollectionEditor(QWidget* parent);

// "Available Slots" of the main properties: shows "00..NN" and opens the
// editor from its button.
class CSlotCollectionItem : public ICustomItem {
public:
    PropertyEditMode GetEditMode() override { return PropertyEditMode::Dialog; }
    void Draw(QPainter& dc, const QRect& rect, bool focused) override;
    bool OnLButtonDown(const QRect& rect, const QPoint& point) override;
    QString GetStringValue() override { return QString(); }
    bool SetStringValue(const QString& text) override;
    bool OnEditDialog() override;
    // The text the item shows for a slot count.
    static QString DisplayText(int slotCount);
    virtual ~CSlotCollectionItem() = default;
};
