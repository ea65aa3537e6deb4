#pragma once
// "Close Workbook": the question before a workbook linked to the slot's live
// quote export closes, and the close host of the workbook's event sink that
// asks it.
#include "platform/spreadsheet/WorkbookSink.h"
#include "tableviews/export/dialogs/SlotDialog.h"

#include <functional>

class QCheckBox;

class CWbBeforeCloseDlg : public CSlotDialog {
    Q_OBJECT
public:
    CWbBeforeCloseDlg(int slot, QWidget* parent);

    bool OnInitDialog() override;

    // "Apply to all slots": shown and kept, acted on by nobody.
    int m_bApplyToAll = 0;

protected:
    void done(int result) override;

private:
    QCheckBox* m_pApplyToAll;
};

// Asks with the dialog over the main window; Yes stops the slot's export
// through `stopExport`.
class CWorkbookCloseQuestion : public IWorkbookCloseHost {
public:
    CWorkbookCloseQuestion(QWidget* mainWindow, std::function<void(int slot)> stopExport)
        : m_pMainWindow(mainWindow), m_stopExport(std::move(stopExport))
    {
    }
    bool AskCloseWorkbook(int slot) override;
    void StopQuoteExport(int slot) override;

private:
    QWidget* m_pMainWindow;
    std::function<void(int)> m_stopExport;
};
