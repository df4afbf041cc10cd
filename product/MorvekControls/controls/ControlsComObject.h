// The COM plumbing of the library's objects: reference counting (each live object keeps the library
// loaded), QueryInterface for IUnknown and the object's interface (and IDispatch when it is one), and
// IDispatch answering that it has no type information: callers go through the vtable.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <type_traits>

#include "product/MorvekControls/controls/ControlsModule.h"

template <class Itf>
class CControlsUnknown : public Itf {
public:
    CControlsUnknown() { MorvekControlsAddLive(); }
    virtual ~CControlsUnknown() { MorvekControlsReleaseLive(); }
    CControlsUnknown(const CControlsUnknown&) = delete;
    CControlsUnknown& operator=(const CControlsUnknown&) = delete;

    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG n = InterlockedDecrement(&m_refs);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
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

private:
    LONG m_refs = 0;
};

template <class Itf>
class CControlsComObject : public CControlsUnknown<Itf> {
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
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};
