/*
 * Connects event sinks to COM sources and reads the arguments of the events that arrive. QovAdvise
 * and QovUnadvise each look the connection point up anew, so a caller keeps only the cookie and
 * passes the same interface id to both. The typed readers of CQovDispArgs go through At for the
 * index and the variant reference, and answer a missing or unsuitable argument with an empty value
 * instead of an error.
 */
#include "winlayer/dispevent.h"

#include "winlayer/com.h"

namespace {
HRESULT FindConnectionPoint(IUnknown* source, REFIID iid, ComPtr<IConnectionPoint>& point) {
    if (!source) return E_POINTER;
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.GetAddressOf()));
    if (FAILED(hr)) return hr;
    return container->FindConnectionPoint(iid, point.GetAddressOf());
}
}  // namespace

HRESULT QovAdvise(IUnknown* source, IUnknown* sink, REFIID iid, DWORD* cookie) {
    // Cleared before the other checks, so after a failure there the caller holds 0, which
    // CQovDispEventSink takes as not advised.
    if (cookie) *cookie = 0;
    if (!sink || !cookie) return E_POINTER;
    ComPtr<IConnectionPoint> point;
    HRESULT hr = FindConnectionPoint(source, iid, point);
    return FAILED(hr) ? hr : point->Advise(sink, cookie);
}

HRESULT QovUnadvise(IUnknown* source, REFIID iid, DWORD cookie) {
    ComPtr<IConnectionPoint> point;
    HRESULT hr = FindConnectionPoint(source, iid, point);
    return FAILED(hr) ? hr : point->Unadvise(cookie);
}

// ---- CQovDispArgs ----

VARIANT* CQovDispArgs::At(UINT index) const {
    if (!m_params || !m_params->rgvarg || index >= m_params->cArgs) return nullptr;
    // With three arguments, index 0 reads rgvarg[2] and index 2 reads rgvarg[0]. The range check
    // above keeps the unsigned subtraction from wrapping.
    VARIANT* v = &m_params->rgvarg[m_params->cArgs - 1 - index];
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    return v;
}

std::wstring CQovDispArgs::Text(UINT index) const {
    const VARIANT* v = At(index);
    if (!v) return std::wstring();
    BSTR s = nullptr;
    if (v->vt == VT_BSTR) s = v->bstrVal;
    else if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal) s = *v->pbstrVal;
    else return std::wstring();
    // The stored length is used because a BSTR may contain null characters; a null BSTR counts as
    // empty text.
    return s ? std::wstring(s, ::SysStringLen(s)) : std::wstring();
}

long CQovDispArgs::Long(UINT index) const {
    const VARIANT* v = At(index);
    if (!v) return 0;
    VARIANT plain;
    ::VariantInit(&plain);
    long value = 0;
    // VariantCopyInd resolves a reference into a copy, so the conversion leaves the event's own
    // argument untouched.
    if (SUCCEEDED(::VariantCopyInd(&plain, const_cast<VARIANT*>(v))) &&
        SUCCEEDED(::VariantChangeType(&plain, &plain, 0, VT_I4)))
        value = plain.lVal;
    ::VariantClear(&plain);
    return value;
}

BOOL CQovDispArgs::Bool(UINT index) const {
    const VARIANT* v = At(index);
    if (!v) return FALSE;
    if (v->vt == VT_BOOL) return v->boolVal == VARIANT_TRUE;
    if (v->vt == (VT_BYREF | VT_BOOL) && v->pboolVal) return *v->pboolVal == VARIANT_TRUE;
    return FALSE;
}

IDispatch* CQovDispArgs::Dispatch(UINT index) const {
    const VARIANT* v = At(index);
    if (!v) return nullptr;
    // Borrowed: no AddRef happens here, so a caller that keeps the pointer beyond the event must
    // add its own.
    if (v->vt == VT_DISPATCH) return v->pdispVal;
    if (v->vt == (VT_BYREF | VT_DISPATCH) && v->ppdispVal) return *v->ppdispVal;
    return nullptr;
}

IDispatch** CQovDispArgs::DispatchOut(UINT index) const {
    const VARIANT* v = At(index);
    return v && v->vt == (VT_BYREF | VT_DISPATCH) ? v->ppdispVal : nullptr;
}

VARIANT_BOOL* CQovDispArgs::BoolOut(UINT index) const {
    const VARIANT* v = At(index);
    return v && v->vt == (VT_BYREF | VT_BOOL) ? v->pboolVal : nullptr;
}
