#pragma once
// The slot object (class Slot): a client's handle on one slot, bound by its
// SlotID (0 until the client opens a slot) and numbered by an OpenID of its
// own sequence. From creation on it receives the connection events and the
// time stamps of the slot its SlotID names, and Update while it has status
// fields chosen; no Open is needed for that.
//
// The SlotID and the field list are changed by client calls and read by the
// session's notices, all on the user-interface thread.
//
// The slot collection (class Slots): one slot object per slot.
#include "automation/SlotEvents.h"
#include "automation/SlotProperties.h"
#include "automation/TableCatalog.h"
#include "automation/Transactions.h"
#include "platform/automation/AutomationObject.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CSlot : public AutomationObject, private CSlotProperties {
public:
    CSlot();
    ~CSlot() override;

    HResult FinalConstruct() override;
    void FinalRelease() override;
    const char* ClassName() const override { return "Slot"; }

    int32_t OpenID() const { return m_nOpenID; }
    int32_t SlotID() const { return m_nSlotID.load(std::memory_order_relaxed); }
    void SetSlotID(int32_t slotId) { m_nSlotID.store(slotId, std::memory_order_relaxed); }

    // --- Connection point ---------------------------------------------------------
    CProxy_ISlotEvents& Events() { return m_events; }
    // The standard operations, each followed by its log line.
    HResult Advise(std::shared_ptr<ISlotEvents> sink, uint32_t* pdwCookie);
    HResult Unadvise(uint32_t dwCookie);
    // The value Connected and Disconnected carry for a successful attempt:
    // nonzero and naming this object (its OpenID, which no other slot object
    // of the process shares).
    int32_t ConnectID() const { return m_nOpenID; }

    // --- Status fields -----------------------------------------------------------------
    QString FieldNames() const { return m_strFieldNames; }
    // Stores the text and resolves the field list from it again.
    void SetFieldNames(const QString& text);
    const std::vector<COMFIELD>& Fields() const { return m_fields; }
    // Resolves the field list from the stored text (as Open does).
    void ResolveFields();

    // --- Properties ------------------------------------------------------------------
    // The slot's settings and session values, as the client entry object
    // gives them for a SlotID (SlotProperties.h), for this object's slot; a
    // change is told to this object's sinks only. Text puts refuse a null
    // text with E_FAIL.
    HResult get_ID(int32_t* pVal);
    HResult get_OpenID(int32_t* pVal);
    HResult get_Caption(QString* pVal);
    HResult put_Caption(const QString& newVal);
    HResult get_Server(QString* pVal);
    HResult put_Server(const QString& newVal);
    HResult get_Login(QString* pVal);
    HResult put_Login(const QString& newVal);
    HResult get_Protected(int16_t* pVal);
    HResult put_Protected(int16_t newVal);
    HResult get_KeyName(QString* pVal);
    HResult put_KeyName(const QString& newVal);
    HResult get_State(QString* pVal);
    HResult get_ServerVersion(QString* pVal);
    HResult get_Timer1(int32_t* pVal);
    HResult put_Timer1(int32_t newVal);
    HResult get_Timer2(int32_t* pVal);
    HResult put_Timer2(int32_t newVal);
    HResult get_NoResponseTimeout(int32_t* pVal);
    HResult put_NoResponseTimeout(int32_t newVal);
    HResult get_LockedRefresh(int16_t* pVal);
    HResult put_LockedRefresh(int16_t newVal);
    HResult get_SessionID(int32_t* pVal);
    HResult get_BrokerRef(QString* pVal);
    HResult get_ServerType(QString* pVal);
    HResult get_SystemTime(Variant* pVal);
    HResult get_Filter1(QString* pVal);
    HResult put_Filter1(const QString& newVal);
    HResult get_Filter2(QString* pVal);
    HResult put_Filter2(const QString& newVal);
    HResult get_Ticker(QString* pVal);
    HResult put_Ticker(const QString& newVal);
    HResult get_Period(QString* pVal);
    HResult put_Period(const QString& newVal);
    HResult get_StartTime(Variant* pVal);
    HResult put_StartTime(const Variant& newVal);
    HResult get_EndTime(Variant* pVal);
    HResult put_EndTime(const Variant& newVal);
    HResult get_Depth(int32_t* pVal);
    HResult put_Depth(int32_t newVal);
    HResult get_Description(QString* pVal);
    HResult put_Description(const QString& newVal);
    HResult get_Subscribed(int16_t* pVal);
    HResult get_ServerTimeZone(int32_t* pVal);
    HResult get_MaxOrderbookSize(int32_t* pVal);
    HResult put_MaxOrderbookSize(int32_t newVal);
    HResult get_IcebergSupport(int32_t* pVal);
    HResult get_IcebergMaxHiddenRatio(int32_t* pVal);
    HResult get_IcebergMinVisibleValue(double* pVal);
    HResult get_Visible(int16_t* pVal);
    HResult put_Visible(int16_t newVal);
    HResult get_AllFieldNames(QString* pVal);
    HResult get_FieldNames(QString* pVal);
    // Stores the text, resolves the fields and fires PropertyChanged; no Format.
    HResult put_FieldNames(const QString& newVal);
    HResult get_UID(int32_t* pVal);
    // A new table collection of the slot; S_FALSE for no slot.
    HResult get_tables(Variant* pVal);

    // --- Methods ----------------------------------------------------------------------
    // Binds the object to the slot: Opened, Format of the status fields and,
    // for a ready slot, Synchronized. For no slot, Error(1) and OpenID 0.
    HResult Open(int32_t ID, int32_t* pOpenID);
    // Closed with the OpenID given; the binding stays.
    HResult Close(int32_t OpenID, int32_t* pRetCode);
    HResult Connect(const QString& Server, const QString& Login, const QString& Password, QString* pResultMsg,
                    int32_t* pRetCode);
    // Starts a disconnected slot's session with its stored settings.
    HResult ConnectDefault(QString* pResultMsg, int32_t* pRetCode);
    HResult Disconnect(QString* pResultMsg, int32_t* pRetCode);
    HResult SelectTimer(int32_t TimerID, int32_t* pRetCode);
    HResult SetVisible(int16_t Visible, int32_t* pRetCode);
    HResult GetCurrentState(int32_t* pState);
    HResult GetTableList(Variant* pvarList);
    HResult ActivateTable(const QString& Name, const QString& Params, int32_t* pRetCode);
    HResult DeactivateTable(const QString& Name, const QString& Params, int32_t* pRetCode);
    // Firms, clients and news cannot be changed from here: the record is
    // checked for its kind, then the answer is "not supported".
    HResult AddFirm(const Variant& varFirm, int32_t* pClientID, QString* pResultMsg, int32_t* pRetCode);
    HResult ChangeFirm(const Variant& varFirm, QString* pResultMsg, int32_t* pRetCode);
    HResult DeleteFirm(const QString& FirmID, QString* pResultMsg, int32_t* pRetCode);
    HResult AddClient(const Variant& varClient, int32_t* pClientID, QString* pResultMsg, int32_t* pRetCode);
    HResult ChangeClient(const Variant& varClient, QString* pResultMsg, int32_t* pRetCode);
    HResult DeleteClient(int32_t ClientID, QString* pResultMsg, int32_t* pRetCode);
    HResult AddNews(const QString& ContentType, const QString& Source, const QString& Subject, const QString& Body,
                    int32_t* pNewsNo, QString* pResultMsg, int32_t* pRetCode);
    HResult DeleteNews(int32_t NewsNo, QString* pResultMsg, int32_t* pRetCode);
    HResult ChangeNews(int32_t NewsNo, const QString& ContentType, const QString& Source, const QString& Subject,
                       const QString& Body, QString* pResultMsg, int32_t* pRetCode);
    HResult ChangeClientMoney(int32_t Mode, const QString& Account, double Money, double Pledge,
                              double LiquidityRate, double GuaranteeFactor, QString* pResultMsg, int32_t* pRetCode);
    // Not built: E_NOTIMPL and nothing else.
    HResult GetFirm(const QString& FirmID, Variant* pvarFirm);
    HResult GetClient(int32_t ClientID, Variant* pvarClient);
    HResult GetClientByLogin(const QString& Login, Variant* pvarClient);
    HResult GetPositions(const QString& Account, const QString& SecCode, Variant* pvarPositions);
    // A new news object holding the first visible NEWS row of that number;
    // S_FALSE for no slot or no such row.
    HResult GetNews(int32_t NewsNo, Variant* pvarNews);

    // --- Orders (Transactions.h: checked here, sent from the pool) ----------------------
    SfeFuture AddOrder(const QString& Account, const QString& BuySell, const QString& MktLimit,
                       const QString& SplitFlag, const QString& ImmCancel, const QString& EnterType,
                       const QString& SecBoard, const QString& SecCode, const QString& IssueCode, double Price,
                       int32_t Amount, const QString& BrokerRef, const QString& ExtRef);
    SfeFuture AddIcebergOrder(const QString& Account, const QString& BuySell, const QString& MktLimit,
                              const QString& SplitFlag, const QString& ImmCancel, const QString& EnterType,
                              const QString& SecBoard, const QString& SecCode, const QString& IssueCode, double Price,
                              int32_t Amount, int32_t Hidden, const QString& BrokerRef, const QString& ExtRef);
    SfeFuture AddStopOrder(const QString& Account, const QString& BuySell, const QString& MktLimit,
                           const QString& SplitFlag, const QString& ImmCancel, const QString& EnterType,
                           const QString& SecBoard, const QString& SecCode, const QString& IssueCode,
                           const QString& StopType, const Variant& EndTime, double AlertPrice, double Price,
                           int32_t Amount, const QString& BrokerRef, const QString& ExtRef);
    // No slot: hr S_FALSE and nothing else.
    SfeFuture DeleteOrder(int64_t OrderNo);
    // Stop-order numbers carry no offset.
    SfeFuture DeleteStopOrder(int64_t OrderNo);
    SfeFuture ActivateStopOrder(int64_t OrderNo);
    // orderNo1 and orderNo2 of the reply are the numbers handed back: both 0
    // unless the move was done.
    SfeFuture MoveOrders(int32_t Mode, int64_t OrderNo1, double Price1, int32_t Amount1, const QString& ExtRef1,
                         int64_t OrderNo2, double Price2, int32_t Amount2, const QString& ExtRef2);
    // A new order object holding the ORDERS row of the number (less the
    // offset) and its prices; S_FALSE for no slot, no such order or no
    // security of it.
    HResult GetOrder(int64_t OrderNo, Variant* pOrder);

private:
    void Changed(int32_t SlotID, const char* name, const Variant& value) override;
    bool HasSlot() const;

    std::atomic<int32_t> m_nSlotID{0};
    const int32_t m_nOpenID;
    QString m_strFieldNames;
    std::vector<COMFIELD> m_fields;   // empty until the client opens a slot or sets FieldNames
    CProxy_ISlotEvents m_events;
};

class CSlots : public AutomationObject {
public:
    const char* ClassName() const override { return "Slots"; }

    HResult get_Count(int32_t* pVal);
    // Index 1 to Count: the same slot object each time; else E_INVALIDARG
    // with pVal an empty Unknown.
    HResult get_Item(int32_t Index, Variant* pVal);
    // One new slot object per slot index below `count`, bound to it.
    void Fill(int32_t count);

private:
    std::vector<Variant> m_items;
};
