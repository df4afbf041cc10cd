// Connection points and dispatch event sinks: advising a sink on an event source, and a sink for one
// dispatch interface of events whose owner decodes the events by DISPID.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <string>

// Advises sink on the connection point iid of source (cookie 0 on failure).
HRESULT QovAdvise(IUnknown* source, IUnknown* sink, REFIID iid, DWORD* cookie);
HRESULT QovUnadvise(IUnknown* source, REFIID iid, DWORD cookie);

// An event sink without reference counting, living as long as its owner T. It answers the event
// interface, IUnknown and IDispatch; Invoke hands every event to T::OnSinkEvent (DISPID and
// parameters; S_OK, or DISP_E_MEMBERNOTFOUND for an unknown event).
template <class T>
class CQovDispEventSink : public IDispatch {
public:
    explicit CQovDispEventSink(const IID& eventIid) : m_iid(eventIid) {}
    CQovDispEventSink(const CQovDispEventSink&) = delete;
    CQovDispEventSink& operator=(const CQovDispEventSink&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid != IID_NULL && (riid == m_iid || riid == IID_IUnknown || riid == IID_IDispatch)) {
            *ppv = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams, VARIANT*, EXCEPINFO*,
                        UINT*) override {
        return static_cast<T*>(this)->OnSinkEvent(dispIdMember, pDispParams);
    }
    // Type information of one event; none is kept.
    virtual HRESULT GetFuncInfoFromId(const IID&, DISPID, LCID, void*) { return E_NOTIMPL; }

    HRESULT DispEventAdvise(IUnknown* source) {
        if (m_cookie) return S_OK;
        return QovAdvise(source, static_cast<IDispatch*>(this), m_iid, &m_cookie);
    }
    HRESULT DispEventUnadvise(IUnknown* source) {
        if (!m_cookie) return S_OK;
        HRESULT hr = QovUnadvise(source, m_iid, m_cookie);
        m_cookie = 0;
        return hr;
    }
    bool IsAdvised() const { return m_cookie != 0; }

protected:
    ~CQovDispEventSink() = default;

private:
    IID m_iid;
    DWORD m_cookie = 0;
};

// The arguments of one event, counted from the first declared parameter (DISPPARAMS holds them in
// reverse order); references to variants are followed.
class CQovDispArgs {
public:
    explicit CQovDispArgs(DISPPARAMS* params) : m_params(params) {}
    UINT Count() const { return m_params ? m_params->cArgs : 0; }
    // The argument's variant (a VARIANT* argument's target), or null past the end.
    VARIANT* At(UINT index) const;
    std::wstring Text(UINT index) const;
    long Long(UINT index) const;
    // TRUE exactly for VARIANT_TRUE.
    BOOL Bool(UINT index) const;
    IDispatch* Dispatch(UINT index) const;
    // An IDispatch** out argument, or null.
    IDispatch** DispatchOut(UINT index) const;
    // A VARIANT_BOOL* out argument, or null.
    VARIANT_BOOL* BoolOut(UINT index) const;

private:
    DISPPARAMS* m_params;
};
