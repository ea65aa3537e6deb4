#pragma once
// The "Prepare Orders" window of one slot: the slot's prepared orders in a
// list, added through the order windows, changed, removed, loaded from and
// saved to files, and sent one after another ("activation") with a pause
// after each transaction and an optional stop at the first error. The items
// belong to the slot's session; the window only shows them and drops its
// rows when the session is about to free them.
#include "orders/OrderParams.h"
#include "orders/PreparedOrder.h"
#include "orders/TransactionSeams.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CListCtrlEx;
class CObject;
class CRequestSocket;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QMenu;
class QProgressBar;
class QPushButton;

// How the window lets the user change an item: the order window
// (`address` false) or the deal window (`address` true) in prepare-only
// mode, opened over `order`; true on OK with `order` as the window built it
// and `stopMode` telling whether the order window was left in stop-order
// mode. `change` says whether an existing item is being changed.
using PreparedOrderEditor =
    std::function<bool(QWidget* owner, bool address, bool change, CLOrder& order, bool& stopMode)>;

// The file chosen for Load (`open`) or Save: the folder and name the
// settings offer, the filter index; "" when the user cancelled.
using PreparedFileChooser = std::function<QString(QWidget* owner, bool open, const QString& folder,
                                                  const QString& name, int& filterIndex)>;
// Replaces the chooser (tests use their own); an empty one restores the
// platform dialog. Returns the chooser that was in use.
PreparedFileChooser SetPreparedFileChooser(PreparedFileChooser chooser);

class CPrepareOrdersDlg : public QDialog {
public:
    CPrepareOrdersDlg(CRequestSocket& session, ITransactionSender& sender, QWidget* parent = nullptr);
    ~CPrepareOrdersDlg() override;

    // The windows Normal, Address and Change prepare in; without one they are greyed.
    void SetEditor(PreparedOrderEditor editor);
    // The descriptions and boards the activation builds with; by default the
    // session's own.
    void SetSessionValues(const OrderSessionValues& values) { m_values = values; }

    // The opening: settings, columns, rows, title, buttons. Runs once, at
    // the first show unless called before.
    void OnInitDialog();

    // The commands, as their buttons and menu items run them.
    void OnActivate();
    void OnNormal();
    void OnAddress();
    void OnChange();
    void OnRemove();
    void OnLoad();
    void OnSave();
    void OnMarkAsReady();
    void OnSelectAll();
    void OnDefaultSettings();
    void OnResizeToFit();

    // The rows as the list shows them.
    int RowCount() const;
    CPreparedOrder* RowItem(int row) const;
    void SelectRows(const std::vector<int>& rows);
    QString StatusText() const;
    bool Activating() const { return m_bActivating; }
    CListCtrlEx* List() const { return m_list; }

    void reject() override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildControls();
    QString SettingsSection() const;
    void LoadSettings();
    void SaveSettings();
    bool ReadDelay(int& delay);
    void FillList();
    void FillRow(int row, const CPreparedOrder& item);
    void RedrawRow(const CPreparedOrder& item);
    void RefreshButtons();
    void OnSelectionChanged();
    std::vector<int> SelectedRows() const;
    std::vector<CPreparedOrder*> Items() const;
    void ShowProgress(bool show);
    void EditItem(bool address, CPreparedOrder* item);
    void TakeFromSecurity(CPreparedOrder& item);
    void DropRows();

    CRequestSocket& m_session;
    ITransactionSender& m_sender;
    PreparedOrderEditor m_editor;
    std::optional<OrderSessionValues> m_values;
    bool m_bInitialized = false;
    bool m_bActivating = false;
    bool m_bStopRequested = false;
    bool m_bSaved = false;
    // Items the session gave up while a run was still using them: freed
    // when the run ends.
    std::vector<std::unique_ptr<CObject>> m_orphans;
    std::vector<LSTCOL> m_defaultColumns;

    CListCtrlEx* m_list = nullptr;
    QPushButton* m_activate = nullptr;
    QCheckBox* m_activateAll = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_normal = nullptr;
    QPushButton* m_address = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_remove = nullptr;
    QCheckBox* m_removeAll = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_save = nullptr;
    QCheckBox* m_saveAll = nullptr;
    QPlainTextEdit* m_result = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QCheckBox* m_stopOnError = nullptr;
    QLineEdit* m_delay = nullptr;
};
