#pragma once
// The event interface of a workbook the session keeps linked to a live quote
// export: the spreadsheet calls it by event number when the user acts on the
// workbook. Closing the workbook would stop the export, so the user is asked
// first; the rest of the workbook's events change nothing.
//
// Nothing on this system links a workbook to a running spreadsheet, so no
// spreadsheet calls it: the sink is built as the session holds it and
// answers what it is asked.
#include "platform/automation/HResult.h"
#include "platform/automation/Variant.h"

#include <cstdint>
#include <vector>

// Interface identifiers.
struct InterfaceId {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
    bool operator==(const InterfaceId&) const = default;
};
inline constexpr InterfaceId IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr InterfaceId IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Arguments of an event; a by-reference argument is a pointer the handler
// may write through.
struct DispatchParams {
    std::vector<Variant*> args;
};

// A counted event receiver that is a member of its owner: the count only
// counts; nothing is deleted when it reaches zero.
class CEventSink {
public:
    CEventSink() = default;
    virtual ~CEventSink() = default;
    CEventSink(const CEventSink&) = delete;
    CEventSink& operator=(const CEventSink&) = delete;

    // The sink itself (counted) for IUnknown and IDispatch; E_NOINTERFACE
    // with a null result otherwise.
    virtual HResult QueryInterface(const InterfaceId& iid, void** object);
    virtual uint32_t AddRef() { return ++m_nRefs; }
    virtual uint32_t Release() { return --m_nRefs; }
    // Stores 0; E_NOTIMPL.
    virtual HResult GetTypeInfoCount(uint32_t* count);
    virtual HResult GetTypeInfo(uint32_t index, void** info);
    virtual HResult GetIDsOfNames(const InterfaceId& iid, const std::vector<QString>& names, int32_t* dispIds);
    virtual HResult Invoke(int32_t dispId, DispatchParams& params);
    virtual HResult Reserved();

    void SetSlot(int slot) { m_nSlot = slot; }
    int Slot() const { return m_nSlot; }
    uint32_t RefCount() const { return m_nRefs; }

protected:
    uint32_t m_nRefs = 1;
    int m_nSlot = 0;
};

// What the sink needs of the program when the user closes the workbook.
class IWorkbookCloseHost {
public:
    virtual ~IWorkbookCloseHost() = default;
    // Asks the user of the slot whether to close the workbook (the close
    // question, owned by the main window); true for Yes.
    virtual bool AskCloseWorkbook(int slot) = 0;
    // Stops the slot's live quote export.
    virtual void StopQuoteExport(int slot) = 0;
};

class CWorkbookSink : public CEventSink {
public:
    // Event numbers of the workbook's event interface.
    static constexpr int32_t kOpen = 0x2AA;
    static constexpr int32_t kBeforeClose = 0x60A;
    static constexpr int32_t kSheetChange = 0x61C;

    ~CWorkbookSink() override = default;

    void SetHost(IWorkbookCloseHost* host) { m_pHost = host; }

    // BeforeClose (one argument: the Cancel flag by reference): Yes lets
    // the workbook close and stops the slot's export, No sets Cancel so it
    // stays open. Every event is answered S_OK.
    HResult Invoke(int32_t dispId, DispatchParams& params) override;

private:
    IWorkbookCloseHost* m_pHost = nullptr;
};
