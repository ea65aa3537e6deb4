#pragma once
// The Tables page of the options sheet: how one slot's table windows look
// (grid lines, row styles, redrawing, font, colours), for one or several
// tables at once, and which saved set of windows the slot opens at start-up
// and whether it saves them on close.
#include "app/OptionsPage.h"
#include "app/TableDisplayOptions.h"
#include "core/iface/MicexIface.h"

#include <QCheckBox>
#include <QTimer>

#include <memory>
#include <vector>

class CColorButton;
class CComboBoxAuto;
class CRequestSocket;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// One listed table: its description entry's index, code, name and caption,
// its icon and the look its windows get.
class CTableOptions : public CMicexObject {
public:
    CTableOptions() = default;
    ~CTableOptions() override;

    int m_nIcon = -1;
    TableDisplayOptions m_display;
};

// A three-state box the user can only check or clear: a click on a checked
// or undecided box clears it, on a cleared one checks it.
class CThreeStateCheck : public QCheckBox {
    Q_OBJECT
public:
    CThreeStateCheck(const QString& text, QWidget* parent = nullptr);

protected:
    void nextCheckState() override;
};

class COptionsPageTables : public COptionsPage {
    Q_OBJECT
public:
    enum : int {
        IDC_SLOT = 1514,
        IDC_START = 1516,
        IDC_SAVE_ON_CLOSE = 1517,
        IDC_TABLES = 1118,
        IDC_GRID = 1119,
        IDC_GRID_COLOR = 1367,
        IDC_DRAG_GRID = 1584,
        IDC_COLORED_ROWS = 1120,
        IDC_FAST_REDRAW = 1123,
        IDC_DOUBLE_BUFFERING = 1122,
        IDC_FONT = 1497,
        IDC_CHANGE_FONT = 1499,
        IDC_SYSTEM_FONT = 1704,
        IDC_TEXT_COLOR = 1374,
        IDC_BKG_COLOR = 1371,
        IDC_SIZE = 1498,
    };
    // The icon of each table in bitmap 194 (17 images 20 pixels wide); -1
    // for a table without one.
    static int TableIcon(const QString& table);
    // "<face>; <points>pt" of a font record at the screen's pixels per inch.
    static QString FontText(const QByteArray& logFont, int dotsPerInch);
    // The selection's values are shown this long after its last change.
    static constexpr int kSelectionDelayMs = 50;

    explicit COptionsPageTables(int slot, QWidget* parent = nullptr);
    ~COptionsPageTables() override;

    int PageIndex() const override { return 2; }
    QString HelpTopic() const override { return HelpPage(HelpFor::OptionsTables); }
    void DoDataExchange(bool save) override;
    void OnInitDialog() override;
    bool OnOK() override;

    // The table the list selects when it is filled (an opener's window).
    void SetTableToSelect(const QString& table) { m_strSelectTable = table; }
    QString TableToSelect() const { return m_strSelectTable; }
    // The records of the list, in list order.
    const std::vector<std::unique_ptr<CTableOptions>>& Records() const { return m_records; }
    QTreeWidget* List() const { return m_pList; }
    // Whether the controls show the list's selection (its last change has
    // been waited out).
    bool SelectionShown() const { return !m_selectionTimer.isActive(); }
    // "Change...": the font dialog for the selected records.
    void OnChangeFont();

private:
    enum Flag { kGrid, kDragGrid, kColoredRows, kFastRedraw, kDoubleBuffering, kSystemFont, kFlagCount };
    static int TableDisplayOptions::*FlagMember(int flag);

    void LoadSlot();
    void FillStartCombo();
    void FillTables();
    void FillRecord(CTableOptions& record) const;
    QList<CTableOptions*> SelectedRecords() const;
    void ShowSelection();
    void ApplyValues();
    void ApplyRecord(CTableOptions& record) const;

    CComboBoxAuto* m_pSlot = nullptr;
    CComboBoxAuto* m_pStart = nullptr;
    QCheckBox* m_pSaveOnClose = nullptr;
    QTreeWidget* m_pList = nullptr;
    CThreeStateCheck* m_pFlags[kFlagCount] = {};
    CColorButton* m_pGridColor = nullptr;
    CColorButton* m_pTextColor = nullptr;
    CColorButton* m_pBkgColor = nullptr;
    QLineEdit* m_pFont = nullptr;
    QLineEdit* m_pSize = nullptr;
    QPushButton* m_pChange = nullptr;
    QTimer m_selectionTimer;
    std::vector<std::unique_ptr<CTableOptions>> m_records;
    QString m_strSelectTable;
    bool m_bLoading = false;
};
