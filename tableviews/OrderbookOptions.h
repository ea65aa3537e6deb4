#pragma once
// "Table Properties": the options of a table window in a property grid, in
// sections by what they belong to: the order book ("Specific"), the
// window's filters ("Filters"), its table's data ("Table Data") and its
// display ("Common"). A change applies on Apply, on OK or at once with Auto
// Apply; an order book's options can go to every order book of the slot.
// The display and order-book options can be stored as the table's defaults
// and loaded back.
#include "controls/ColorRef.h"
#include "controls/ResizableDialog.h"

#include <QByteArray>
#include <QHash>
#include <QString>

class CMteView;
class CTableBase;
class CPropertyGrid;
class CRequestSocket;
class QCheckBox;
class QLineEdit;
class QPushButton;

// Every value the dialog edits, as read from a window.
struct TableOptionValues {
    // Order book.
    int MaxSize = 20;
    int TechDetail = 0, TurnOver = 0, Extended = 0, ExtendedMode = 0, Extended2 = 0, AnchorSelection = 0,
        MinStepMode = 0;
    // Filters.
    int FilterNonZero = 0;
    QString FilterBoardID, FilterSecCode;
    int BoardsWidth = 0, SecsWidth = 0;
    int FilterFutures = 0, FilterOptions = 0, FilterStandard = 0, FilterMainSpot = 0, FilterPrevious = 0;
    // Table data.
    int FilterMyTrades = 0, MarkOwnTrades = 0, DataBuffering = 0, VisibleTail = 0, ShowMicroseconds = 0,
        ShowDate = 0;
    // Display.
    int SpaceID = 0, Grid = 0, GridlinesStyle = 0, DragGrid = 0;
    ColorRef GridColor = 0, TextColor = 0, BkgColor = 0xFFFFFF;
    QByteArray LF;
    int UseSystemFont = 1, ShowSystemMenu = 1, ColoredRows = 0, FastRedraw = 0, DoubleBuffering = 0, Header = 0,
        ToolBar = 0, ShowSelAlways = 0;
};

// The values of a table and its window (the view may be null: its values
// are then the defaults).
TableOptionValues ReadTableOptions(int slot, int tableCode, CTableBase& table, CMteView* view);
// Applies what differs from the target's values now.
void ApplyTableOptions(const TableOptionValues& values, int slot, int tableCode, CTableBase& table, CMteView* view);

class COrderbookOptions : public CResizableDialog {
    Q_OBJECT
public:
    // Control ids.
    enum : int {
        IDC_CAPTION = 1698,
        IDC_BOARD = 1653,
        IDC_SECURITY = 1654,
        IDC_GRID = 1439,
        IDC_AUTOAPPLY = 1332,
        IDC_APPLYTOALL = 1428,
        IDC_APPLY = 1708,
    };
    // Context-menu commands.
    enum : int {
        ID_SAVE_DEFAULT = 33025,
        ID_LOAD_DEFAULT = 33026,
        ID_EXPAND_ALL = 33023,
        ID_COLLAPSE_ALL = 33024,
        ID_CATEGORIZED = 33020,
        ID_ALPHABETICAL = 33021,
        ID_UNSORTED = 33022,
        ID_AUTOAPPLY = 33027,
    };

    // Raises CInvalidArgException for a slot outside the slot array.
    COrderbookOptions(int slot, CTableBase* table, CMteView* view, QWidget* parent = nullptr);
    ~COrderbookOptions() override;

    bool OnInitDialog() override;
    int DoModal();

    void Apply();
    void OnLoadDefault();
    void OnSaveDefault();
    // Runs a context-menu command.
    void OnMenuCommand(int id);
    // The grid reported an edit of an item.
    void OnPropertyChanged(int itemId, qint64 value);

    // Section titles now in the grid, in order.
    QStringList SectionTitles() const;
    // The grid item of a caption, -1 when the grid has none.
    int ItemOf(const QString& caption) const;
    CPropertyGrid* Grid() const { return m_pGrid; }
    bool IsModified() const { return m_bModified; }
    bool AutoApply() const { return m_bAutoApply; }
    TableOptionValues& Values() { return m_values; }

protected:
    void done(int result) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildGrid();
    // Reads the grid's items into the values.
    void ReadControls();
    void SetModified(bool on);
    void ShowContextMenu(const QPoint& globalPoint);
    QString DefaultKey() const;
    void LoadSettings();
    void SaveSettings();

    int m_nSlot;
    CTableBase* m_pTable;
    CMteView* m_pView;
    int m_nTableCode = 0;
    QString m_strTable;
    TableOptionValues m_values;
    QHash<QString, int> m_items;  // caption -> item id
    int m_nSpecific = -1, m_nFilters = -1, m_nTableData = -1, m_nCommon = -1;
    bool m_bModified = false;
    bool m_bAutoApply = false;
    bool m_bRegistered = false;
    bool m_bSettingsSaved = false;
    QLineEdit *m_pCaption, *m_pBoard, *m_pSecurity;
    CPropertyGrid* m_pGrid;
    QCheckBox *m_pAutoApply, *m_pApplyToAll;
    QPushButton *m_pOk, *m_pCancel, *m_pApply;
};

// Opens the dialog for a table window (the commands Table Properties and
// Options of the window).
void RunTableProperties(CMteView& view);
