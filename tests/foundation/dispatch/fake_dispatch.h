// A small IDispatch whose members are named slots: property puts store the value, gets and method
// calls answer the stored value, and every Invoke is recorded with its arguments as they arrived.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "winlayer/com.h"

namespace qtest {

class FakeDispatch : public IDispatch {
public:
    struct Call {
        DISPID id;
        WORD flags;
        std::vector<CQovVariant> args;  // in the platform's order: the last parameter first
        std::vector<DISPID> named;
    };

    // Names get DISPIDs 1, 2, ... in the order given; DISPID 0 is the default member.
    explicit FakeDispatch(std::vector<std::wstring> names = {}) {
        for (const std::wstring& name : names) m_ids[name] = static_cast<DISPID>(m_ids.size() + 1);
    }

    DISPID Id(const std::wstring& name) const { return m_ids.at(name); }
    // A null BSTR is kept as null: copying a VARIANT would turn it into an empty string.
    void Set(DISPID id, const CQovVariant& value) {
        m_values[id] = value;
        m_nullText[id] = value.Type() == VT_BSTR && !value.Get()->bstrVal;
    }
    void Set(const std::wstring& name, const CQovVariant& value) { Set(Id(name), value); }
    const CQovVariant& Value(const std::wstring& name) { return m_values[Id(name)]; }
    std::vector<Call>& Calls() { return m_calls; }
    bool refusePutRef = false;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    // Lives on the test's stack: the count is only watched, never acted on.
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
    ULONG Refs() const { return m_refs; }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (count != 1) return E_INVALIDARG;
        auto it = m_ids.find(names[0]);
        if (it == m_ids.end()) {
            ids[0] = DISPID_UNKNOWN;
            return DISP_E_UNKNOWNNAME;
        }
        ids[0] = it->second;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        Call call{id, flags, {}, {}};
        for (UINT i = 0; i < params->cArgs; ++i) call.args.emplace_back(params->rgvarg[i]);
        for (UINT i = 0; i < params->cNamedArgs; ++i) call.named.push_back(params->rgdispidNamedArgs[i]);
        m_calls.push_back(call);
        if (flags & DISPATCH_PROPERTYPUTREF) {
            if (refusePutRef) return DISP_E_MEMBERNOTFOUND;
            m_values[id] = CQovVariant(params->rgvarg[0]);
            return S_OK;
        }
        if (flags & DISPATCH_PROPERTYPUT) {
            m_values[id] = CQovVariant(params->rgvarg[0]);
            return S_OK;
        }
        if (result && m_nullText[id]) {
            ::VariantClear(result);
            result->vt = VT_BSTR;
            result->bstrVal = nullptr;
        } else if (result) {
            ::VariantCopy(result, m_values[id].Get());
        }
        return S_OK;
    }

private:
    std::map<std::wstring, DISPID> m_ids;
    std::map<DISPID, CQovVariant> m_values;
    std::map<DISPID, bool> m_nullText;
    std::vector<Call> m_calls;
    ULONG m_refs = 1;
};

}  // namespace qtest
