#pragma once
// A replica bound to one table of one slot, and the texts of transaction
// results.
#include "tables/SlotServices.h"
#include "tables/TableList.h"

#include <QString>

class CMteList : public CTableList {
public:
    VL_DECLARE_RUNTIME_CLASS(CMteList)

    CMteList();
    ~CMteList() override = default;

    // Binds the replica to the table of that name in the slot's exchange
    // interface (mode 2: its broker-server interface). Returns 1 when the
    // table was found, 0 when not. A slot index outside the slot array throws
    // CInvalidArgException. The rows stay as they are.
    int Init(int slotIndex, int value, const QString& tableName, const QString& params, int mode);

    int32_t m_nModelValue = 0;  // kept for the table model
};

// The text shown for a transaction's result code: the server's text, or for
// the plain negative codes the program's own text.
QString GetResultText(int result, const QString& serverText);
// Shows the result in a message box through the application's result UI.
void ShowResultMessage(int result, const QString& serverText);
// The profile key of a table window's settings.
QString GetDocumentKey(int slotIndex, const QString& tableName, const QString& suffix, const QString& subKey);
