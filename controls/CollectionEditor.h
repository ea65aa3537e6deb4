#pragma once
// The base of the modal editors of chart collections (pages, graphs,
// indicators, securities): a member list on the left and a property grid on
// the right over editable copies (clones) of the collection's items, merged
// back by item id on Apply. Derived editors supply the collection's parts
// through the virtual operations; the layout is remembered per editor name
// under "Dialogs\<name>".
#include "controls/CollectionItem.h"
#include "controls/ResizableDialog.h"

#include <QString>

#include <array>
#include <vector>

class CListCtrlEx;
class CPropertyGrid;
class QCheckBox;
class QFrame;
class QPushButton;
class QTimer;

// The controls of the collection editors' dialog at their designed places.
// An editor with code of its own builds the same dialog with them.
struct CollectionEditorControls {
    CPropertyGrid* grid = nullptr;
    CListCtrlEx* list = nullptr;
    QPushButton* up = nullptr;
    QPushButton* dn = nullptr;
    QPushButton* addNew = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* reset = nullptr;
    QPushButton* addAndClose = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* apply = nullptr;
    QPushButton* cancel = nullptr;
    QCheckBox* autoApply = nullptr;
    QCheckBox* trackSelection = nullptr;
    QFrame* separator = nullptr;
    QSize designSize;
};
CollectionEditorControls BuildCollectionEditorControls(CResizableDialog* dialog);
// Anchors them as the dialog grows; after the dialog's own initialisation.
void AnchorCollectionEditorControls(CResizableDialog* dialog);

class CCollectionEditor : public CResizableDialog {
    Q_OBJECT
public:
    enum ControlId : int {
        IDC_PROPERTIES = 1439,
        IDC_MEMBERS = 1441,
        IDC_UP = 1725,
        IDC_DN = 1726,
        IDC_REMOVE = 1100,
        IDC_APPLY = 1708,
        IDC_RESET = 1579,
        IDC_AUTO_APPLY = 1332,
        IDC_TRACK_SELECTION = 1704,
        IDC_ADD_NEW = 1501,
        IDC_ADD_AND_CLOSE = 1734,
        IDC_SEPARATOR = 1728,
    };
    static constexpr int SectionCount = 11;
    static constexpr int TrackingDelayMs = 50;

    explicit CCollectionEditor(QWidget* parent = nullptr);
    ~CCollectionEditor() override;

    // Openers: FreeItems, the slot and the selection source, AddItem for
    // every object of the collection, then DoModal.
    void FreeItems();
    void AddItem(const void* source);
    int NextItemId() const;
    int DoModal();
    // The set-up DoModal runs before the dialog opens: controls, list, grid
    // and the saved layout. A dialog shown without DoModal calls it first.
    void InitDialog();

    void UpdateTitle();
    void FillProperties();
    void Apply();
    void SaveState();
    void LoadState();
    // Reads the check boxes into their values, or pushes the values into them.
    void DoDataExchange(bool save);

    // Fired by the selection timer: tracked changes are taken over and the
    // grid rebuilt once.
    void OnTimer();

    QString m_strName;
    QString m_strTitle;
    bool m_bModified = false;
    int m_nSlot = -1;
    bool m_bCollectionMode = true;
    // A picker whose copies carry settings its caller takes over with the
    // chosen items: its grid stays editable and the rows' own flags say what
    // may change. Any other picker only chooses, over a read-only grid.
    bool m_bPickerEditsCopies = false;
    bool m_bInitialSelectionFromEditor = true;
    std::vector<ICollectionItem*> m_items;
    std::array<int, SectionCount> m_sectionIds;
    bool m_bAutoApply = false;
    bool m_bTrackSelection = false;
    bool m_bAdded = false;

    CPropertyGrid* Grid() const { return m_pGrid; }
    CListCtrlEx* MemberList() const { return m_pList; }
    QTimer* SelectionTimer() const { return m_pTimer; }

    void accept() override;
    void done(int result) override;

protected:
    // --- supplied by the derived editors ---
    virtual void Init() {}
    virtual void BuildProperties() {}
    virtual void ApplyItems() {}
    virtual void SetItemProperty(int itemId, qint64 value)
    {
        (void)itemId;
        (void)value;
    }
    virtual ICollectionItem* CreateItem(const void* source)
    {
        (void)source;
        return nullptr;
    }
    virtual bool DeleteItem(ICollectionItem* item)
    {
        (void)item;
        return false;
    }
    virtual void ResetItem(ICollectionItem* item) { (void)item; }
    virtual bool AddNewItem() { return false; }
    virtual void DeleteItems() {}
    virtual void AfterReset() {}

    virtual bool OnInitDialog() override;
    virtual void OnDestroy();
    void OnSize() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    void OnPropertyChanged(int itemId, qint64 value);
    void OnMoveUp();
    void OnMoveDown();
    void OnAdd();
    void OnRemove();
    void OnReset();
    void OnAddAndClose();

private:
    void BuildControls();
    void PrepareControls();
    void FillList(bool fromEditorFlag);
    void AfterChange();
    void MoveMember(int step);
    std::vector<int> SelectedRows() const;
    ICollectionItem* RowItem(int row) const;
    void OnItemChanged();
    QString Section() const;

    CPropertyGrid* m_pGrid = nullptr;
    CListCtrlEx* m_pList = nullptr;
    QPushButton* m_pUp = nullptr;
    QPushButton* m_pDn = nullptr;
    QPushButton* m_pRemove = nullptr;
    QPushButton* m_pApply = nullptr;
    QPushButton* m_pReset = nullptr;
    QPushButton* m_pAddNew = nullptr;
    QPushButton* m_pAddAndClose = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QCheckBox* m_pAutoApply = nullptr;
    QCheckBox* m_pTrackSelection = nullptr;
    QFrame* m_pSeparator = nullptr;
    QTimer* m_pTimer = nullptr;
    QSize m_designSize;
    bool m_bOpen = false;
    bool m_bInExec = false;   // DoModal's exec is on the stack
    bool m_bFilling = false;
};
