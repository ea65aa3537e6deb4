#pragma once
// The "Updates" dialog: the update files the slots offer, one of which the
// user picks. Install has the picked file's slot load its UPDATE_DATA table
// while every slot's worker waits; the dialog counts the arriving chunks,
// has the picked file put together and written once all are there, and ends
// with OK so that the check can install it. Cancel ends it at any time; the
// slots leave the download mode whenever the dialog goes.
#include "connection/update/UpdateCheck.h"
#include "controls/ResizableDialog.h"

#include <QTimer>

#include <functional>

class CListCtrlEx;
class QLabel;
class QProgressBar;
class QPushButton;

class CUpdateInfoDlg : public CResizableDialog {
public:
    enum : int {
        IDD = 326,
        IDC_STOP = 1013,
        IDC_STATUS = 1071,
        IDC_PROGRESS = 1512,
        IDC_FILES = 1645,
    };
    // First look at the chunk count, the looks after it, and the pause
    // between the written files and the end of the dialog, in ms.
    static constexpr int kFirstPollMs = 100;
    static constexpr int kPollMs = 50;
    static constexpr int kWrittenPauseMs = 2000;

    // Tests shorten the waits.
    void SetIntervals(int firstPollMs, int pollMs, int writtenPauseMs)
    {
        m_nFirstPollMs = firstPollMs;
        m_nPollMs = pollMs;
        m_nWrittenPauseMs = writtenPauseMs;
    }

    // Puts one offered file together and writes it (CUpdateCheck::Assemble).
    using Assembler = std::function<AssemblyResult(CLUpdateInfo& entry)>;

    CUpdateInfoDlg(IUpdateSlots& updateSlots, Assembler assemble, QWidget* parent = nullptr);
    ~CUpdateInfoDlg() override;

    // An offer, before the dialog opens; the dialog owns it.
    void AddEntry(std::unique_ptr<CLUpdateInfo> entry);
    const UpdateEntries& Entries() const { return m_entries; }

    int Total() const { return m_nTotal; }
    bool Done() const { return m_bDone; }
    int SlotIndex() const { return m_nSlotIndex; }
    // The timer runs: loading, or the pause before the end.
    bool Polling() const { return m_timer.isActive(); }

    // The texts of the list's cells.
    QString CellText(const CLUpdateInfo& entry, int column) const;

    bool OnInitDialog() override;
    void OnOK();
    void OnStop();
    void OnTimer();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void FillList();
    void OnItemChanged(int row);
    void UpdateInstall();
    void OnDestroy();

    IUpdateSlots& m_slots;
    Assembler m_assemble;
    UpdateEntries m_entries;
    int m_nTotal = 0;
    bool m_bDone = false;
    int m_nSlotIndex = 0;
    bool m_bInitDone = false;
    bool m_bDestroyed = false;
    bool m_bChecking = false;
    int m_nFirstPollMs = kFirstPollMs;
    int m_nPollMs = kPollMs;
    int m_nWrittenPauseMs = kWrittenPauseMs;

    QTimer m_timer;
    QLabel* m_pCaption = nullptr;
    CListCtrlEx* m_pList = nullptr;
    QLabel* m_pStatus = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QPushButton* m_pInstall = nullptr;
    QPushButton* m_pStop = nullptr;
    QPushButton* m_pCancel = nullptr;
};
