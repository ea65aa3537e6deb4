/*
 * Takes a client's table request from a name and a parameter text to a binding fed by a session's
 * replica. Open checks whether the table can be served, Activate asks the host for what is not
 * open yet, and OpenComTable and ReopenComTable run the two in that order before marking the
 * binding pending. A later attach call turns pending into active, and DetachFromEmptied turns it
 * back. Order books take a branch of their own, because their parameters name a security and
 * opening replaces m_strParams with the request text.
 */
#include "automation/ComTable.h"

#include "automation/AutomationHost.h"
#include "automation/ComEventSwitches.h"
#include "automation/SfeResult.h"
#include "core/LogTrace.h"
#include "core/iface/CodeDictionary.h"
#include "core/iface/MicexIface.h"
#include "platform/Exceptions.h"
#include "tables/TableList.h"
#include "tables/rows/Security.h"

namespace {

constexpr int32_t kOrderbookCode = 7;
constexpr int32_t kDefaultDepth = 2147483647;

bool IsOrderbook(int32_t tableCode)
{
    return tableCode == kOrderbookCode;
}

} // namespace

// The binding is first reset to an empty one, so flags, replica and request options of an earlier
// use are lost; options have to be set after this call.
void CComTable::Init(int slotIndex, const QString& name, const QString& params, const QString& fieldNames)
{
    *this = CComTable();
    m_nSlotIndex = slotIndex;
    if (IAutomationHost* host = GetAutomationHost())
        m_pSession = host->GetSlot(slotIndex);
    m_strName = name.trimmed().toUpper();
    m_strParams = params.trimmed().toUpper();
    // Kept apart because TakeOrderbookParams overwrites m_strParams, and ReopenComTable needs the
    // client's own text again.
    m_strRequestedParams = m_strParams;
    m_strFieldNames = fieldNames;
    m_nTableCode = ResolveMessageId(m_strName);
}

// Splits by position: "ABCDXYZ" gives board "ABCD" and code "XYZ". The session is used unchecked,
// so callers test m_pSession first. Since m_strParams is cleared here, `params` must not be a
// reference to it when the caller still needs the text afterwards.
void CComTable::TakeOrderbookParams(const QString& params, QString& board, QString& code)
{
    board = params.left(4);
    code = params.mid(4);
    m_strParams.clear();
    if (const CMicexIface* iface = m_pSession->BrokerIface()) {
        try {
            m_strParams = iface->BuildTableParams(kOrderbookCode, board, code);
        } catch (const CException&) {
            // The description reads the order book's request values as other
            // kinds: no request text can be built, and none is kept.
        }
    }
}

int32_t CComTable::Open(const QString& name, const QString& params)
{
    if (!m_pSession)
        return SFE_SLOTNOTOPENED;
    if (!m_pSession->IsConnected())
        return SFE_SLOTNOTCONNECTED;
    const int32_t code = ResolveMessageId(name);
    // ResolveMessageId gives 0 for an unknown name, which must not reach GetTableById as a table
    // code.
    if (code == 0)
        return SFE_TABLENOTFOUND;
    if (IsOrderbook(code)) {
        QString board, secCode;
        TakeOrderbookParams(params, board, secCode);
        // The security is looked up by the code as the client passed it, as
        // Activate and Close do, not by the request text: that text is empty
        // while the broker description is missing, and no security would
        // ever be found then.
        if (!m_pSession->FindSecurity(board, secCode))
            return SFE_WRONGSECURITY;
        const CTableList* book = m_pSession->GetTableById(kOrderbookCode, params);
        if (!book || !m_pSession->IsTableOpened(*book))
            return SFE_TABLENOTACTIVATED;
        return SFE_OK;
    }
    const CTableList* replica = m_pSession->GetTableById(code, params);
    if (!replica)
        return SFE_TABLENOTFOUND;
    if (!m_pSession->IsTableOpened(*replica))
        return SFE_TABLENOTACTIVATED;
    return SFE_OK;
}

int32_t CComTable::Activate(const QString& name, const QString& params)
{
    if (!m_pSession)
        return SFE_SLOTNOTOPENED;
    const int32_t code = ResolveMessageId(name);
    if (IsOrderbook(code)) {
        QString board, secCode;
        TakeOrderbookParams(params, board, secCode);
        const CLSecurity* security = m_pSession->FindSecurity(board, secCode);
        if (!security)
            return SFE_WRONGSECURITY;
        // The board and code come from the row found, not from the client's text, so the trading
        // context and the order book window name the security as the session does.
        m_pSession->SetCurrentSecurity(security->MARKETCODE, security->SECBOARD, security->SECCODE);
        if (ComLogCommon())
            LogTrace("%d: ActivateOrderbook", m_nSlotIndex);
        if (IAutomationHost* host = GetAutomationHost())
            host->ActivateOrderbook(OrderbookActivation{m_strParams, security->SECBOARD, security->SECCODE, kDefaultDepth},
                                    m_nSlotIndex);
        return SFE_OK;
    }
    CTableList* replica = code != 0 ? m_pSession->GetTableById(code, params) : nullptr;
    if (!replica)
        return SFE_TABLENOTFOUND;
    // Stored before the opened check, so a replica that is already open also keeps the new options
    // for its next open request.
    m_pSession->SetOpenRequestOptions(*replica, RequestOptions());
    if (m_pSession->IsTableOpened(*replica))
        return SFE_TABLEALREADYACTIVATED;
    if (IAutomationHost* host = GetAutomationHost())
        host->PostActivateTable(replica->m_nTableCode, m_nSlotIndex);
    return SFE_OK;
}

// Needs neither a connection nor an opened table, unlike Open. The number of windows closed is not
// looked at, so SFE_OK also covers the case where none was showing the table.
int32_t CComTable::Close(const QString& name, const QString& params)
{
    if (!m_pSession)
        return SFE_SLOTNOTOPENED;
    const int32_t code = ResolveMessageId(name);
    if (IsOrderbook(code)) {
        QString board, secCode;
        TakeOrderbookParams(params, board, secCode);
        if (!m_pSession->FindSecurity(board, secCode))
            return SFE_WRONGSECURITY;
    } else if (code == 0 || !m_pSession->GetTableById(code, params)) {
        return SFE_TABLENOTFOUND;
    }
    m_pSession->CloseTableWindows(name, params);
    return SFE_OK;
}

void CComTable::ResolveFields()
{
    if (!m_pSession)
        return;
    const int32_t code = ResolveMessageId(m_strName.toUpper());
    const CTableList* replica = code != 0 ? m_pSession->GetTableById(code, m_strParams) : nullptr;
    if (!replica)
        return;
    const COMTABLE* entry = FindCatalogTable(m_strName);
    if (!entry)
        return;
    // From here on the catalogue entry decides: its code and its spelling of the name replace what
    // Init stored, and the description lookup below uses that name.
    m_nCatalogueIndex = CatalogPosition(entry);
    m_nTableCode = entry->TableCode;
    m_strName = QString::fromLatin1(entry->Name);

    ParseFieldList(entry->FieldList(), m_strFieldNames, m_fields);
    // The server's field types go into this binding's copies only: another
    // slot's server may describe the same field differently. A table the
    // session has not opened yet has no description of its own: it will be
    // opened with the slot's broker-server one, whose types hold already.
    const CMicexIface* iface = replica->m_pIface ? replica->m_pIface : m_pSession->BrokerIface();
    const CMicexMessage* table = iface ? iface->FindTable(m_strName) : nullptr;
    if (!table || table->GetOutFields().IsEmpty())
        return;
    // Matched by field code, not by position, as the client may have chosen its own fields and
    // order. A field the server does not describe keeps its catalogue type.
    for (COMFIELD& f : m_fields) {
        if (const CMicexField* described = table->GetOutFields().FindById(f.FieldCode))
            f.FieldType = described->m_nType;
    }
}

void CComTable::BindReplica()
{
    m_pReplica = m_pSession ? m_pSession->GetTableById(m_nTableCode, m_strParams) : nullptr;
}

// Empty parameters match every replica of the table code on that slot, while a binding without a
// TableID matches none.
bool CComTable::MatchesReplica(int slotIndex, const CTableList& replica) const
{
    return m_nTableID != 0 && m_nSlotIndex == slotIndex && m_nTableCode == replica.m_nTableCode
        && (m_strParams.isEmpty() || m_strParams == replica.m_strParams);
}

// The replica pointer is replaced even when nothing was pending. True comes back only for the step
// from pending to active, so a repeated announcement does not start the client's opening sequence
// twice.
bool CComTable::AttachToReplica(CTableList* replica)
{
    m_pReplica = replica;
    if (!m_bPending)
        return false;
    m_bPending = 0;
    m_bActive = 1;
    // Served again: a session that ended before needs open nothing more.
    m_bReopen = 0;
    return true;
}

bool CComTable::AttachPendingToReplica(CTableList* replica)
{
    if (!m_bPending)
        return false;
    return AttachToReplica(replica);
}

bool CComTable::DetachFromEmptied(const CTableList* replica)
{
    if (!m_bActive || m_pReplica != replica)
        return false;
    // The three flags change together: clearing m_bActive and m_bAnnounced stops notices, and
    // m_bPending lets the next announcement attach the binding again. The replica pointer stays
    // set.
    m_bActive = 0;
    m_bAnnounced = 0;
    m_bPending = 1;
    return true;
}

OpenRequestOptions CComTable::RequestOptions() const
{
    // Values are given by position and must follow the member order of OpenRequestOptions; two
    // swapped members of the same type would still compile.
    return OpenRequestOptions{m_strFilter1, m_strFilter2, m_strTicker, m_strPeriod,
                              m_nStartID,   m_nEndID,     m_nStartTime, m_nEndTime, m_nDepth};
}

namespace {

// Open, and Activate when the table is not opened yet: SFE_OK or the first
// failing code; `openAlready` tells whether the table was open.
int32_t OpenOrActivate(CComTable& binding, const QString& params, bool& openAlready)
{
    const QString name = binding.m_strName;
    int32_t result = binding.Open(name, params);
    openAlready = result == SFE_OK;
    // Only "not opened yet" leads to activation. Other failures, such as a missing connection, go
    // back unchanged with `openAlready` false.
    if (result == SFE_TABLENOTACTIVATED)
        result = binding.Activate(name, params);
    return result;
}

// A replica that was open already is announced again, which attaches the
// pending binding.
void AnnounceOpenReplica(const CComTable& binding)
{
    if (!binding.m_pReplica || !binding.m_pSession)
        return;
    if (IAutomationHost* host = GetAutomationHost())
        host->PostComTableReady(binding.m_nSlotIndex, binding.m_pSession->ReplicaTableId(*binding.m_pReplica));
}

} // namespace

int32_t OpenComTable(CComTable& binding, int32_t tableId, int32_t flags, const std::function<void(CComTable&)>& enlist,
                     bool* waits)
{
    bool openAlready = false;
    // The parameters are passed as a copy because an order book's Open rewrites m_strParams while
    // it, and Activate after it, still read the argument.
    const int32_t result = OpenOrActivate(binding, QString(binding.m_strParams), openAlready);
    // Written before the result is checked, so it is true after a failure as well and means
    // something only together with SFE_OK.
    if (waits)
        *waits = !openAlready;
    if (result != SFE_OK)
        return result;

    binding.m_nTableID = tableId;
    binding.m_bUseSfx = (flags & USE_SFX) ? 1 : 0;
    binding.m_bFreeReplication = (flags & FREE_REPLICATION) ? 1 : 0;
    // The binding has to be pending and enlisted before the replica is announced, since the
    // announcement attaches only pending bindings. Fields are resolved before binding because that
    // step may set the table code BindReplica looks up.
    binding.m_bPending = 1;
    binding.ResolveFields();
    binding.BindReplica();
    if (enlist)
        enlist(binding);
    if (openAlready)
        AnnounceOpenReplica(binding);
    return SFE_OK;
}

int32_t ReopenComTable(CComTable& binding)
{
    binding.m_bReopen = 0;
    binding.m_bPending = 0;
    binding.m_bActive = 0;
    binding.m_bAnnounced = 0;
    bool openAlready = false;
    // Starts from the client's text: for an order book m_strParams already holds the request text,
    // and cutting that after four characters would not give the board and code.
    const int32_t result = OpenOrActivate(binding, QString(binding.m_strRequestedParams), openAlready);
    if (result == SFE_SLOTNOTOPENED || result == SFE_SLOTNOTCONNECTED) {
        // The slot went down again before it got here: its next session tries.
        binding.m_bReopen = 1;
        return result;
    }
    // With another failure all four flags stay 0, so the binding no longer waits for a later
    // session.
    if (result != SFE_OK)
        return result;
    // TableID, flags and resolved fields are kept from the first opening; only the replica is
    // looked up anew.
    binding.m_bPending = 1;
    // The replica of a new session's order book is another one.
    binding.BindReplica();
    if (openAlready)
        AnnounceOpenReplica(binding);
    return SFE_OK;
}

int32_t ActivateNamedTable(int slotIndex, const QString& name, const QString& params, const QString& fieldNames)
{
    CComTable binding;
    binding.Init(slotIndex, name, params, fieldNames);
    const QString table = binding.m_strName;
    // Copied before Open, which replaces an order book's m_strParams, so that Activate splits the
    // same client text.
    const QString tableParams = binding.m_strParams;
    const int32_t code = binding.Open(table, tableParams);
    if (code == SFE_OK)
        return SFE_TABLEALREADYACTIVATED;
    if (code == SFE_TABLENOTACTIVATED)
        return binding.Activate(table, tableParams);
    return code;
}

int32_t DeactivateNamedTable(int slotIndex, const QString& name, const QString& params, const QString& fieldNames)
{
    CComTable binding;
    binding.Init(slotIndex, name, params, fieldNames);
    const QString table = binding.m_strName;
    const QString tableParams = binding.m_strParams;
    const int32_t code = binding.Open(table, tableParams);
    // Open serves as the check here: a table not opened yet returns SFE_TABLENOTACTIVATED and no
    // window is touched.
    return code == SFE_OK ? binding.Close(table, tableParams) : code;
}
