#pragma once
// Result codes of the automation methods and how methods report them. The
// call's HResult says only whether the call could run (a missing out-pointer,
// no memory); what it achieved goes to the client as a code of SFE in
// pRetCode, with the code's fixed English text in pResultMsg. A null QString
// stands for a null text pointer; texts handed out are never null.
#include "platform/automation/HResult.h"

#include <QString>

#include <cstdint>

enum SFE : int32_t {
    SFE_OK = 0,
    SFE_WRONGSLOTID = 1,
    SFE_SLOTNOTOPENED = 2,
    SFE_SLOTNOTCONNECTED = 3,
    SFE_ALREADYCONNECTED = 4,
    SFE_SLOTCONNECTFAILED = 5,
    SFE_SLOTDISCONNECTFAILED = 6,
    SFE_HASHPASSWORD = 7,
    SFE_WRONGACCOUNTID = 8,
    SFE_WRONGSECURITY = 9,
    SFE_TABLENOTFOUND = 10,
    SFE_TABLENOTACTIVATED = 11,
    SFE_TABLEALREADYACTIVATED = 12,
    SFE_WRONGTABLEID = 13,
    SFE_TABLENOTIMPLEMENTED = 14,
    SFE_TRANSNOTIMPLEMENTED = 15,
    SFE_ENUMTYPENOTIMPLEMENTED = 16,
    SFE_METHODNOTSUPPORTED = 17,
    SFE_METHODNOTIMPLEMENTED = 18,
    SFE_WRONGBUYSELL = 19,
    SFE_WRONGMKTLIMIT = 20,
    SFE_WRONGSPLITFLAG = 21,
    SFE_WRONGIMMCANCEL = 22,
    SFE_WRONGENTERTYPE = 23,
    SFE_OBJECTNOTFOUND = 24,
    SFE_WRONGTIMERID = 25,
    SFE_FIRMNOTFOUND = 26,
    SFE_CLIENTNOTFOUND = 27,
    SFE_WRONGSTOPTYPE = 28,
    SFE_WRONGBLOCKSECURITIES = 29,
    SFE_WRONGPRICE = 30,
    SFE_WRONGQUANTITY = 31,
    SFE_WRONGMARKETMAKER = 32,
    SFE_WRONGNUMBER = 33,
    SFE_WRONGALERTPRICE = 34,
    SFE_WRONGHIDDEN = 35,
};

// Number of codes with a text (0 to 35).
inline constexpr int kSfeCodeCount = 36;

// The code's text; "" (not null) for a code without one.
QString GetSfeMessage(int32_t code);

// Stores the code's text into *pResultMsg and the code into *pRetCode; a null
// pointer skips its half. A code without a text still reaches pRetCode, with
// an empty text.
HResult SetSfeResult(int32_t code, int32_t* pRetCode, QString* pResultMsg);

// The shared body of methods that exist for clients but do nothing here:
// every out-pointer must be there (else E_POINTER, nothing changed), numeric
// out-values are cleared, then the result is SFE_METHODNOTSUPPORTED with its
// text, and S_OK. In-arguments of the method are ignored by its caller.
HResult MethodNotSupported(QString* pResultMsg, int32_t* pRetCode);
// The form with a numeric out-value (a new id, say), cleared to 0.
HResult MethodNotSupported(int32_t* pValue, QString* pResultMsg, int32_t* pRetCode);
