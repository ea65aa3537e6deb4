// The message and news record objects. A message can be answered (its only
// transaction); sending, changing and deleting messages and news are not
// offered to clients.
#include "automation/SfxObjects.h"

#include "automation/AutomationSlot.h"
#include "automation/SfeResult.h"
#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "platform/Exceptions.h"
#include "tables/rows/TransactionParams.h"

namespace {

using F = SfxFamily;

// Each entry binds a client-visible name and dispatch id to a member, either of the object itself
// or of its m_record. Properties() promises ascending ids, so a new entry goes last with the next
// free id.
const SfxProperty kMessageProperties[] = {
    Prop<F::Int32, &CSfxRecord::m_nSlotID>("SlotID", 1),
    Prop<F::Int32, &CSfxMessage::m_record, &CLMessage::MESSAGENO>("MessageNo", 2),
    Prop<F::Date, &CSfxMessage::m_record, &CLMessage::MSGTIME>("Time", 3),
    Prop<F::Text, &CSfxMessage::m_record, &CLMessage::URGENCY>("Urgency", 4),
    Prop<F::Text, &CSfxMessage::m_record, &CLMessage::FROMUSER>("From", 5),
    Prop<F::Text, &CSfxMessage::m_record, &CLMessage::TOUSER>("To", 6),
    Prop<F::Text, &CSfxMessage::m_record, &CLMessage::MSGTEXT>("Body", 7),
};

// SlotID lives in the object and not in m_record, so copying a row over the record leaves the slot
// choice as it was.
const SfxProperty kNewsProperties[] = {
    Prop<F::Int32, &CSfxRecord::m_nSlotID>("SlotID", 1),
    Prop<F::Int32, &CSfxNews::m_record, &CLNews::NEWSNO>("NewsNo", 2),
    Prop<F::Date, &CSfxNews::m_record, &CLNews::TIME>("Time", 3),
    Prop<F::Text, &CSfxNews::m_record, &CLNews::CONTENTTYPE>("ContentType", 4),
    Prop<F::Text, &CSfxNews::m_record, &CLNews::SOURCE>("Source", 5),
    Prop<F::Text, &CSfxNews::m_record, &CLNews::SUBJECT>("Subject", 6),
    Prop<F::Text, &CSfxNews::m_record, &CLNews::BODY>("Body", 7),
};

// The frame of Load: the slot (1), the row (24), then 0.
template <class Find>
HResult LoadRecord(IAutomationSlot* slot, int32_t* pRetCode, Find find)
{
    // This test comes first because each later exit writes a code through the pointer.
    if (!pRetCode)
        return E_POINTER;
    if (!slot) {
        SetSfeResult(SFE_WRONGSLOTID, pRetCode, nullptr);
        return S_FALSE;
    }
    // `find` both searches and copies. When it answers false nothing was copied, and the object
    // still holds its earlier values.
    if (!find(*slot)) {
        SetSfeResult(SFE_OBJECTNOTFOUND, pRetCode, nullptr);
        return S_FALSE;
    }
    SetSfeResult(SFE_OK, pRetCode, nullptr);
    return S_OK;
}

} // namespace

// ---- Message -------------------------------------------------------------------------------

std::span<const SfxProperty> CSfxMessage::Properties() const
{
    return kMessageProperties;
}

HResult CSfxMessage::Load(int32_t* pRetCode)
{
    // The search key is taken from the very record that the row then replaces, so MessageNo has to
    // be set before Load.
    return LoadRecord(Slot(), pRetCode, [this](IAutomationSlot& slot) {
        const CLMessage* row = slot.FindMessage(m_record.MESSAGENO);
        if (row)
            m_record = *row;
        return row != nullptr;
    });
}

HResult CSfxMessage::Send(int32_t* pMessageNo, QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pMessageNo, pResultMsg, pRetCode);
}

HResult CSfxMessage::Delete(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

SfeFuture CSfxMessage::Reply()
{
    // The checks run in a fixed order and the first failure decides the code: with number 0 and no
    // MESSAGE_SEND description the answer is SFE_TRANSNOTIMPLEMENTED, not SFE_WRONGNUMBER. Each
    // early exit returns a future that is already complete, so callers treat failures and sent
    // replies alike.
    IAutomationSlot* slot = Slot();
    if (!slot)
        return ReadySfeReply(SfeCodeReply(SFE_WRONGSLOTID, S_FALSE));
    const CMicexIface* iface = slot->ExchangeIface();
    if (!iface || !iface->FindTransactionById(TableCode::MESSAGE_SEND))
        return ReadySfeReply(SfeCodeReply(SFE_TRANSNOTIMPLEMENTED));
    if (m_record.MESSAGENO <= 0)
        return ReadySfeReply(SfeCodeReply(SFE_WRONGNUMBER));
    // To whoever sent the message, as an answer to it.
    m_record.CLIENTIDTO = -1;
    m_record.FIRMIDTO = -1;
    // For message 57 the reply carries REPLYTO 57. The addressing is written into the object's own
    // copy and stays there after the call, until a Load replaces it.
    m_record.REPLYTO = m_record.MESSAGENO;
    // Only the presence of the row matters here. The transaction is built from the object's copy,
    // so an urgency or body the client has put is what gets sent.
    if (!slot->FindMessage(m_record.MESSAGENO))
        return ReadySfeReply(SfeCodeReply(SFE_OBJECTNOTFOUND));
    QString params;
    try {
        params = BuildTransactionParams(*iface, TableCode::MESSAGE_SEND, m_record, 0);
    } catch (const CFieldTooLongException& error) {
        // A text longer than the description's field is not cut and sent.
        return ReadySfeReply(TooLongReply(error));
    } catch (const CInvalidArgException& error) {
        // Parameters that cannot be built end here with the exception's text as the result
        // message, and nothing is sent.
        SfeReply reply;
        reply.retCode = -99;
        reply.resultMsg = error.GetErrorMessage();
        return ReadySfeReply(reply);
    }
    return SendPreparedTransaction(m_nSlotID, QStringLiteral("MESSAGE_SEND"), params);
}

// ---- News ------------------------------------------------------------------------------------

std::span<const SfxProperty> CSfxNews::Properties() const
{
    return kNewsProperties;
}

HResult CSfxNews::Load(int32_t* pRetCode)
{
    // Same course as for messages, keyed by NewsNo: a missing row leaves the whole copy unchanged.
    return LoadRecord(Slot(), pRetCode, [this](IAutomationSlot& slot) {
        const CLNews* row = slot.FindNews(m_record.NEWSNO);
        if (row)
            m_record = *row;
        return row != nullptr;
    });
}

HResult CSfxNews::Add(int32_t* pNewsNo, QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pNewsNo, pResultMsg, pRetCode);
}

HResult CSfxNews::Change(int32_t* pNewsNo, QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pNewsNo, pResultMsg, pRetCode);
}

HResult CSfxNews::Delete(QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}
