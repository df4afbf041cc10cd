/*
 * Passes a control's event calls on to a window and brings the window's answer back. Invoke copies
 * the four arguments into a record on its stack, sends the record's address and waits; the
 * window's return value becomes the HRESULT and varResult the event's result. The rest is the
 * minimum of IDispatch, without type information or names.
 */
#include "kbclient/QovControlEventSink.h"

namespace {

// The same name as the window framework registers, so the number is the same; registered here
// because this layer does not reach up into the framework.
UINT ControlEventsMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"QOV_UM_CONTROLEVENTS");
    return message;
}

// Clears the record however Invoke leaves.
struct EventRecord : QOVCONTROLEVENTDATA {
    // VariantCopy clears its destination before it copies, so each VARIANT must be initialised
    // before Invoke fills it.
    EventRecord() {
        for (VARIANT& v : varArgs) ::VariantInit(&v);
        ::VariantInit(&varResult);
    }
    ~EventRecord() {
        for (VARIANT& v : varArgs) ::VariantClear(&v);
        ::VariantClear(&varResult);
    }
    EventRecord(const EventRecord&) = delete;
    EventRecord& operator=(const EventRecord&) = delete;
};

}  // namespace

HRESULT CQovControlEventSink::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The count starts at 0, so whoever creates the sink must take a reference before anything
// releases one.
ULONG CQovControlEventSink::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }

ULONG CQovControlEventSink::Release() {
    // The decremented value is kept in a local because m_refs is gone after the delete.
    const LONG left = ::InterlockedDecrement(&m_refs);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT CQovControlEventSink::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CQovControlEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CQovControlEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT CQovControlEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) {
    // Tested before the arguments, so that without a window even a malformed call succeeds.
    if (!m_target) return S_OK;
    if (id != DISPID_VALUE) return E_NOTIMPL;
    if (!params || params->cArgs != 4 || !params->rgvarg) return E_INVALIDARG;
    EventRecord record;
    for (UINT i = 0; i < 4; ++i) ::VariantCopy(&record.varArgs[i], &params->rgvarg[i]);
    // Sent, so the record on this stack outlives the window's handling.
    const LRESULT answer = ::SendMessageW(m_target, ControlEventsMessage(), 0,
                                          reinterpret_cast<LPARAM>(static_cast<QOVCONTROLEVENTDATA*>(&record)));
    // A window that does not handle the message normally answers 0, which is S_OK, and varResult
    // is then still empty.
    const HRESULT hr = static_cast<HRESULT>(answer);
    // VariantCopy clears result first, so the caller must pass an initialised VARIANT.
    if (hr >= 0 && result) return ::VariantCopy(result, &record.varResult);
    return hr;
}
