#pragma once
// The file open/save dialog bound to a slot: translucent by the dialog
// opacity setting, and in the slot session's window list while it is open,
// so that the session can close it when it ends.
#include <QFileDialog>

class CFileDialogEx : public QFileDialog {
    Q_OBJECT
public:
    CFileDialogEx(int slot, bool open, const QString& defaultExtension, const QString& fileName,
                  const QString& filter, QWidget* parent = nullptr);
    ~CFileDialogEx() override;

    // Registers with the slot and runs the dialog. An index that names no
    // slot throws CInvalidArgException.
    int DoModal();
    // Opacity and registration; DoModal runs it first.
    void OnInitDialog();
    int Slot() const { return m_nSlot; }

protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Unregister();

    int m_nSlot;
    bool m_bRegistered = false;
};
