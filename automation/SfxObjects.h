#pragma once
// The record objects (classes whose names begin with Sfx), as the frame
// knows them: creatable by clients and by the terminal, counted while they
// live.
//
// A record object holds the index of a slot and a copy of one row record of
// that slot's replica, with values of its own beside the copy (prices as
// doubles). It is a value holder: puts change only the object, never a row,
// a setting or the server, and a later change of the replica row does not
// reach it; Load replaces the copy from the replica. Record objects take no
// lock: they are called on the user-interface thread, which owns the replicas.
#include "automation/SfxProperties.h"
#include "automation/Transactions.h"
#include "platform/automation/AutomationObject.h"
#include "platform/automation/Variant.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Client.h"
#include "tables/rows/Holding.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>

class IAutomationSlot;

// Dispatch answers for a member the object does not have (also a put of a
// read-only property), a value of the wrong kind, and one out of range.
inline constexpr HResult DISP_E_MEMBERNOTFOUND = HResult(0x80020003u);
inline constexpr HResult DISP_E_TYPEMISMATCH = HResult(0x80020005u);
inline constexpr HResult DISP_E_OVERFLOW = HResult(0x8002000Au);

// What every record object shares: SlotID and the property access.
class CSfxRecord : public AutomationObject {
public:
    // A new object reads 0, empty texts and no dates whatever defaults the
    // record class gives its members for order entry and the table windows.
    HResult FinalConstruct() override;

    // The class's properties in ascending dispatch id.
    virtual std::span<const SfxProperty> Properties() const = 0;
    const SfxProperty* FindProperty(int32_t dispid) const;
    // Names compare without regard to case, as clients are used to.
    const SfxProperty* FindProperty(QStringView name) const;

    // Typed access by dispatch id. A null out-pointer answers E_POINTER; an
    // id the class does not have, and a put of a read-only property,
    // DISP_E_MEMBERNOTFOUND; a property of another family DISP_E_TYPEMISMATCH.
    // Text, BoardText, OneCharacter:
    HResult GetText(int32_t dispid, QString* value);
    HResult PutText(int32_t dispid, const QString& value);
    // Int32:
    HResult GetLong(int32_t dispid, int32_t* value);
    HResult PutLong(int32_t dispid, int32_t value);
    // Int64, OrderNumber (E_FAIL when SlotID names no slot):
    HResult GetInt64(int32_t dispid, int64_t* value);
    HResult PutInt64(int32_t dispid, int64_t value);
    // Flag: reads the low 16 bits of the stored integer; a put stores 1 for
    // any non-zero value, else 0.
    HResult GetFlag(int32_t dispid, int16_t* value);
    HResult PutFlag(int32_t dispid, int32_t value);
    // Hundredths, Thousandths, Unscaled, RecordDouble, DerivedDouble:
    HResult GetDouble(int32_t dispid, double* value);
    HResult PutDouble(int32_t dispid, double value);
    // Date: a date, Empty for a zero time; a put takes a date or a date text.
    HResult GetDate(int32_t dispid, Variant* value);
    HResult PutDate(int32_t dispid, const Variant& value);

    // Access by name, with the value as a variant of the family's kind:
    // texts as Text, Int32 as I4, Int64 and order numbers as I8, flags as
    // Bool, doubles as R8, dates as Date or Empty. A put takes any integer
    // kind for integers and flags (DISP_E_OVERFLOW when it does not fit),
    // an integer or R8 for doubles, Text for texts and whatever a date put
    // takes for dates.
    HResult GetProperty(QStringView name, Variant* value);
    HResult PutProperty(QStringView name, const Variant& value);
    HResult GetProperty(const SfxProperty& property, Variant* value);
    HResult PutProperty(const SfxProperty& property, const Variant& value);
    // The Custom properties of a class; DISP_E_MEMBERNOTFOUND unless it has some.
    virtual HResult GetCustom(const SfxProperty& property, Variant* value);
    virtual HResult PutCustom(const SfxProperty& property, const Variant& value);

    int32_t m_nSlotID = 0;

protected:
    // The slot SlotID names, through the automation host; null when none.
    IAutomationSlot* Slot() const;
    // The frame of Load: the slot, then `find` copies the row into the
    // object; pRetCode gets 1 (no slot), 24 (not found) or 0 (copied).
    template <class Find>
    HResult LoadFrame(int32_t* pRetCode, Find find);

private:
    HResult Check(const SfxProperty* property, bool put, std::initializer_list<SfxFamily> families) const;
};

// ---- Board (BOARDS) ---------------------------------------------------------

class CSfxBoard : public CSfxRecord {
public:
    const char* ClassName() const override { return "SfxBoard"; }
    std::span<const SfxProperty> Properties() const override;

    // Copies the first visible BOARDS row whose board id equals BoardID
    // exactly.
    HResult Load(int32_t* pRetCode);
    HResult Add(QString* pResultMsg, int32_t* pRetCode);
    HResult Change(QString* pResultMsg, int32_t* pRetCode);
    HResult Delete(QString* pResultMsg, int32_t* pRetCode);

    CLBoard m_record;
};

// ---- Index (INDEXES) ---------------------------------------------------------

class CSfxIndex : public CSfxRecord {
public:
    const char* ClassName() const override { return "SfxIndex"; }
    std::span<const SfxProperty> Properties() const override;

    // Copies the first visible INDEXES row whose board and code equal
    // IndexBoard and IndexCode without regard to case.
    HResult Load(int32_t* pRetCode);

    CXIndex m_record;
};

// ---- Firm (SVR_FIRMS) ----------------------------------------------------------

class CSfxFirm : public CSfxRecord {
public:
    const char* ClassName() const override { return "SfxFirm"; }
    std::span<const SfxProperty> Properties() const override;

    HResult Load(int32_t* pRetCode);  // E_NOTIMPL
    HResult Add(int32_t* pFirmID, QString* pResultMsg, int32_t* pRetCode);
    HResult Change(QString* pResultMsg, int32_t* pRetCode);
    HResult Delete(QString* pResultMsg, int32_t* pRetCode);

    // The firm number, then the firm row.
    void CopyFromRow(const CAFirm& row);

    CAFirm m_record;
};

// ---- Client (SVR_CLIENTS) ----------------------------------------------------

class CSfxClient : public CSfxRecord {
public:
    const char* ClassName() const override { return "SfxClient"; }
    std::span<const SfxProperty> Properties() const override;

    HResult Load(int32_t* pRetCode);  // E_NOTIMPL
    HResult Add(int32_t* pClientID, QString* pResultMsg, int32_t* pRetCode);
    HResult Change(QString* pResultMsg, int32_t* pRetCode);
    HResult Delete(QString* pResultMsg, int32_t* pRetCode);
    HResult GetFirm(Variant* pvarFirm);  // E_NOTIMPL
    HResult GetPositions(const QString& depoId, const QString& secCode, Variant* pvarPositions);  // E_NOTIMPL
    HResult ChangeLimits(QString* pResultMsg, int32_t* pRetCode);

    // The row, then Increment 0.
    void CopyFromRow(const CAClient& row);

    CAdmClient m_record;
    // In hundredths; kept only here (no field feeds them).
    int64_t m_nIncrement = 0;
    int64_t m_nIncrementT0 = 0;
    int64_t m_nIncrementT1 = 0;
};

// ---- Positions (SVR_POSITIONS) ------------------------------------------------

class CSfxPositions : public CSfxRecord {
public:
    const char* ClassName() const override { return "SfxPositions"; }
    std::span<const SfxProperty> Properties() const override;

    HResult Load(int32_t* pRetCode);  // E_NOTIMPL
    HResult Add(QString* pResultMsg, int32_t* pRetCode);
    HResult Change(QString* pResultMsg, int32_t* pRetCode);
    HResult Delete(QString* pResultMsg, int32_t* pRetCode);

    // The holding row, then Increment 0.
    void CopyFromRow(const CLHolding& row);

    CAdmPositions m_record;
    int64_t m_nIncrement = 0;
    int64_t m_nIncrementT0 = 0;
    int64_t m_nIncrementT1 = 0;
};

// ---- Security (SECURITIES, CROSSRATES) ------------------------------------------

class CSfxSecurity : public CSfxRecord {
public:
    const char* ClassName() const override { return "SfxSecurity"; }
    std::span<const SfxProperty> Properties() const override;

    // Copies the visible security of SecBoard and SecCode from the slot's
    // SECURITIES replica, with its prices as doubles.
    HResult Load(int32_t* pRetCode);
    // A new board object of SecBoard: S_FALSE and the variant untouched when
    // there is no slot or no such visible board, E_OUTOFMEMORY (untouched)
    // when the object cannot be made.
    HResult GetBoard(Variant* pvarBoard);
    HResult Add(QString* pResultMsg, int32_t* pRetCode);
    HResult Change(QString* pResultMsg, int32_t* pRetCode);
    HResult Delete(QString* pResultMsg, int32_t* pRetCode);
    HResult Update(QString* pResultMsg, int32_t* pRetCode);

    CXSecurity m_record;
};

// ---- Trade (TRADES, ALL_TRADES) ---------------------------------------------------

class CSfxTrade : public CSfxRecord {
public:
    const char* ClassName() const override { return "SfxTrade"; }
    std::span<const SfxProperty> Properties() const override;

    // The trade row (for an ALL_TRADES row its common part; the rest stays
    // empty), then the seven doubles by the scale.
    void CopyFromRow(const CLBaseTrade& row, double scale);

    CLTrade m_record;
    double m_dPrice = 0;
    double m_dValue = 0;
    double m_dAccruedInt = 0;
    double m_dRepoRate = 0;
    double m_dRepoValue = 0;
    double m_dRepo2Value = 0;
    double m_dStartDiscount = 0;
};

// ---- Order (ORDERS, STOPORDERS) ----------------------------------------------------
// An ordinary order (OrderMode "N") or a stop order ("S"). The record holds
// the exchange's numbers; an ordinary order's number as clients see it
// carries the slot's OrdersOffset. Prices, amounts and rates are the
// object's own doubles beside the record; eight decimal values and RepoTerm
// are optional: given when the record's text mark beside them is not empty.
// The sending methods answer through a future (Transactions.h).

class CSfxOrder : public CSfxRecord {
public:
    CSfxOrder();
    const char* ClassName() const override { return "SfxOrder"; }
    std::span<const SfxProperty> Properties() const override;
    // The new object's modes: "N", "B", "L", "S", " ", "P", repo price type
    // "1", BlockSecurities "N".
    HResult FinalConstruct() override;
    // OrderNo, the optional values and Numbers.
    HResult GetCustom(const SfxProperty& property, Variant* value) override;
    HResult PutCustom(const SfxProperty& property, const Variant& value) override;

    // The order row, then the thirteen doubles: prices and amounts by the
    // scale, RefundRate and RepoOrderValue by 100.
    void CopyFromRow(const CLOrder& row, double scale);

    // Copies the order (ordinary or stop, by OrderMode) of the record's
    // number from the slot's replica: 1 no slot, 24 not found (S_FALSE);
    // 9 when its security is missing (S_OK, the doubles kept); else 0.
    HResult Load(int32_t* pRetCode);
    // Enters the order or stop order: 1 no slot, 9 no security, 18 another
    // mode; then the transaction's checks and result. orderNo of the reply
    // is the new number as the client sees it.
    SfeFuture Add();
    HResult Change(int64_t* pOrderNo, QString* pResultMsg, int32_t* pRetCode);
    SfeFuture Delete();
    // Stop orders only (18 otherwise).
    SfeFuture Activate();
    // Uses the object's SlotID only; orderNo1 and orderNo2 of the reply are
    // the numbers handed back.
    SfeFuture MoveOrders(int32_t Mode, int64_t OrderNo1, double Price1, int32_t Amount1, const QString& ExtRef1,
                         int64_t OrderNo2, double Price2, int32_t Amount2, const QString& ExtRef2);

    CLOrder m_record;
    double m_dPrice = 0;
    double m_dPrice2 = 0;
    double m_dValue = 0;
    double m_dAccruedInt = 0;
    double m_dRepoRate = 0;
    double m_dRefundRate = 0;
    double m_dRepoOrderValue = 0;
    double m_dRepoValue = 0;
    double m_dRepo2Value = 0;
    double m_dStartDiscount = 0;
    double m_dLowerDiscount = 0;
    double m_dUpperDiscount = 0;
    double m_dAlertPrice = 0;
    // The "Numbers" line of the reply to the last Add.
    QString m_strNumbers;
};

// The optional values as clients write and read them: a number (any integer
// kind, or R8) stores its value and the mark ("%.12g", or "%d" for the
// integer form), anything else 0 and an empty mark; a value whose mark is
// empty reads as an empty text.
void VariantToOptionalDouble(const Variant& value, double& number, QString& mark);
void VariantToOptionalInt(const Variant& value, int32_t& number, QString& mark);
Variant OptionalDoubleToVariant(double number, const QString& mark);
Variant OptionalIntToVariant(int32_t number, const QString& mark);

// ---- Message and news ----------------------------------------------------------------

class CSfxMessage : public CSfxRecord {
public:
    const char* ClassName() const override { return "SfxMessage"; }
    std::span<const SfxProperty> Properties() const override;

    // Copies the first visible BCMESSAGES row of MessageNo.
    HResult Load(int32_t* pRetCode);
    HResult Send(int32_t* pMessageNo, QString* pResultMsg, int32_t* pRetCode);
    // Answers the message MessageNo names with the copy's urgency and text
    // (MESSAGE_SEND): 1 no slot (hr S_FALSE), 15, 33, 24; then the
    // transaction's own result and text.
    SfeFuture Reply();
    HResult Delete(QString* pResultMsg, int32_t* pRetCode);

    CLMessage m_record;
};

class CSfxNews : public CSfxRecord {
public:
    const char* ClassName() const override { return "SfxNews"; }
    std::span<const SfxProperty> Properties() const override;

    // Copies the first visible NEWS row of NewsNo.
    HResult Load(int32_t* pRetCode);
    HResult Add(int32_t* pNewsNo, QString* pResultMsg, int32_t* pRetCode);
    HResult Change(int32_t* pNewsNo, QString* pResultMsg, int32_t* pRetCode);
    HResult Delete(QString* pResultMsg, int32_t* pRetCode);

    CLNews m_record;
};

// ---- Objects without members ------------------------------------------------------------

class CSfxDefaultBind : public AutomationObject {
public:
    const char* ClassName() const override { return "SfxDefaultBind"; }
};

class CSfxLSecurity : public AutomationObject {
public:
    const char* ClassName() const override { return "SfxLSecurity"; }
};

// Member counts as clients see them (a property with a get and a put counts
// twice, a read-only one once, a method once).
int SfxMemberCount(std::span<const SfxProperty> properties, int methods);
