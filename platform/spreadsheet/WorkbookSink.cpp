/*
 * Answers a spreadsheet's event calls: an identity query hands out the sink and counts it, type
 * queries are refused, and a close event becomes a question to the host, whose answer travels back
 * through the Cancel argument.
 */
#include "platform/spreadsheet/WorkbookSink.h"

HResult CEventSink::QueryInterface(const InterfaceId& iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HResult CEventSink::GetTypeInfoCount(uint32_t* count)
{
    if (count)
        *count = 0;
    return E_NOTIMPL;
}

HResult CEventSink::GetTypeInfo(uint32_t, void**) { return E_NOTIMPL; }
HResult CEventSink::GetIDsOfNames(const InterfaceId&, const std::vector<QString>&, int32_t*) { return E_NOTIMPL; }
HResult CEventSink::Invoke(int32_t, DispatchParams&) { return E_NOTIMPL; }
HResult CEventSink::Reserved() { return E_NOTIMPL; }

HResult CWorkbookSink::Invoke(int32_t dispId, DispatchParams& params)
{
    if (dispId != kBeforeClose)
        return S_OK;
    // An event without arguments, or with a null first pointer, is still handled; the answer then
    // has nowhere to go.
    Variant* cancel = params.args.empty() ? nullptr : params.args.front();
    // Without anyone to ask, the workbook closes as the user wanted and the
    // export that needs it stops.
    const bool close = !m_pHost || m_pHost->AskCloseWorkbook(m_nSlot);
    if (cancel)
        *cancel = Variant::Bool(!close);
    if (close && m_pHost)
        m_pHost->StopQuoteExport(m_nSlot);
    return S_OK;
}
