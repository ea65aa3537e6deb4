/*
 * Turns the result codes of automation methods into what a client receives: a number and a fixed
 * English text. One constant table holds the texts, the message lookup searches it, and the result
 * setter fills both out-values with the lookup's help. The bodies for unsupported methods check
 * their pointers first and then finish through the setter. Nothing changes between calls, so they
 * may come in any order.
 */
#include "automation/SfeResult.h"

namespace {

// `text` points to a string literal and becomes a QString only on lookup, read as Latin-1, so new
// texts must keep to that character set.
struct SfeText {
    int32_t code;
    const char* text;
};

// Searched from the first entry: the first equal code gives the text.
const SfeText kSfeTexts[kSfeCodeCount] = {
    {SFE_OK, "OK"},
    {SFE_WRONGSLOTID, "Wrong Slot ID"},
    {SFE_SLOTNOTOPENED, "Slot is not opened"},
    {SFE_SLOTNOTCONNECTED, "Slot is not connected to server"},
    {SFE_ALREADYCONNECTED, "Slot must be disconnected"},
    {SFE_SLOTCONNECTFAILED, "Slot connecting failed"},
    {SFE_SLOTDISCONNECTFAILED, "Slot disconnecting failed"},
    {SFE_HASHPASSWORD, "Hash password error"},
    {SFE_WRONGACCOUNTID, "Wrong Account ID"},
    {SFE_WRONGSECURITY, "Wrong Security"},
    {SFE_TABLENOTFOUND, "Table is not found in the COM-Server list"},
    {SFE_TABLENOTACTIVATED, "Table is not activated on the COM-Server"},
    {SFE_TABLEALREADYACTIVATED, "Table is already activated on the COM-Server"},
    {SFE_WRONGTABLEID, "Wrong Table ID"},
    {SFE_TABLENOTIMPLEMENTED, "Table is not implemented"},
    {SFE_TRANSNOTIMPLEMENTED, "Transaction is not implemented"},
    {SFE_ENUMTYPENOTIMPLEMENTED, "Enumerated Type is not implemented"},
    {SFE_METHODNOTSUPPORTED, "Method is not supported"},
    {SFE_METHODNOTIMPLEMENTED, "Method is not implemented"},
    {SFE_WRONGBUYSELL, "Wrong BuySell field value"},
    {SFE_WRONGMKTLIMIT, "Wrong MktLimit field value"},
    {SFE_WRONGSPLITFLAG, "Wrong SplitFlag field value"},
    {SFE_WRONGIMMCANCEL, "Wrong ImmCancel field value"},
    {SFE_WRONGENTERTYPE, "Wrong EnterType field value"},
    {SFE_OBJECTNOTFOUND, "Object is not found"},
    {SFE_WRONGTIMERID, "Wrong Timer ID"},
    {SFE_FIRMNOTFOUND, "Firm is not found"},
    {SFE_CLIENTNOTFOUND, "Client is not found"},
    {SFE_WRONGSTOPTYPE, "Wrong StopType field value"},
    {SFE_WRONGBLOCKSECURITIES, "Wrong BlockSecurities field value"},
    {SFE_WRONGPRICE, "Wrong Price value"},
    {SFE_WRONGQUANTITY, "Wrong Quantity value"},
    {SFE_WRONGMARKETMAKER, "Wrong MarketMaker field value"},
    {SFE_WRONGNUMBER, "Wrong Number"},
    {SFE_WRONGALERTPRICE, "Wrong AlertPrice value"},
    {SFE_WRONGHIDDEN, "Wrong Hidden value"},
};

} // namespace

QString GetSfeMessage(int32_t code)
{
    // The search compares codes and does not use them as indexes, so 17 finds "Method is not
    // supported" wherever its row stands, and 99 runs through the whole table to the empty text.
    for (const SfeText& e : kSfeTexts) {
        if (e.code == code)
            return QString::fromLatin1(e.text);
    }
    return QStringLiteral("");  // an empty text, not a null one
}

HResult SetSfeResult(int32_t code, int32_t* pRetCode, QString* pResultMsg)
{
    if (pResultMsg)
        *pResultMsg = GetSfeMessage(code);
    if (pRetCode)
        *pRetCode = code;
    // The call itself succeeded even when `code` reports a failure, so callers must look at the
    // code as well.
    return S_OK;
}

HResult MethodNotSupported(QString* pResultMsg, int32_t* pRetCode)
{
    if (!pResultMsg || !pRetCode)
        return E_POINTER;
    *pRetCode = 0;
    // The setter replaces the 0 just stored with 17.
    return SetSfeResult(SFE_METHODNOTSUPPORTED, pRetCode, pResultMsg);
}

HResult MethodNotSupported(int32_t* pValue, QString* pResultMsg, int32_t* pRetCode)
{
    if (!pValue || !pResultMsg || !pRetCode)
        return E_POINTER;
    *pValue = 0;
    *pRetCode = 0;
    // Only *pRetCode and the text are written again here, so *pValue keeps its 0.
    return SetSfeResult(SFE_METHODNOTSUPPORTED, pRetCode, pResultMsg);
}
