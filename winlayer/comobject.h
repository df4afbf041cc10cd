// COM objects without ATL: reference counting, QueryInterface for IUnknown, the object's interface
// and (for a dispatch interface) IDispatch, and an IDispatch without type information, since callers
// go through the vtable. Counter is a type with static Created() and Destroyed(): the module's count
// of live objects, which its DllCanUnloadNow answers from.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <type_traits>

template <class Itf, class Counter>
class CQovComUnknown : public Itf {
public:
    CQovComUnknown() { Counter::Created(); }
    virtual ~CQovComUnknown() { Counter::Destroyed(); }
    CQovComUnknown(const CQovComUnknown&) = delete;
    CQovComUnknown& operator=(const CQovComUnknown&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == __uuidof(Itf) ||
            (std::is_base_of_v<IDispatch, Itf> && riid == IID_IDispatch)) {
            *ppv = static_cast<Itf*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG n = InterlockedDecrement(&m_refs);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }

private:
    LONG m_refs = 0;
};

template <class Itf, class Counter>
class CQovComDispatch : public CQovComUnknown<Itf, Counter> {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
};
