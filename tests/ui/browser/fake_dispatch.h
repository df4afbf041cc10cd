// Dispatch objects on the stack for the host and browser tests: not reference counted, no type
// information, and no members unless a derived class answers them.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace qtest {

template <class TItf = IDispatch>
class FakeDispatch : public TItf {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = (riid == IID_IUnknown || riid == IID_IDispatch) ? static_cast<TItf*>(this) : Answer(riid);
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

protected:
    // The object's other interfaces.
    virtual void* Answer(REFIID) { return nullptr; }
};

}  // namespace qtest
