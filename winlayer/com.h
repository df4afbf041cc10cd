// COM smart pointers and RAII holders for BSTR, VARIANT and SAFEARRAY: the small part of ATL that
// the library needs, without ATL.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <string>
#include <utility>
#include <vector>

using Microsoft::WRL::ComPtr;

// Owns one BSTR. Address() hands out the slot for [out] parameters after freeing what it held.
class CQovBstr {
public:
    CQovBstr() = default;
    explicit CQovBstr(const wchar_t* text) : m_str(text ? ::SysAllocString(text) : nullptr) {}
    explicit CQovBstr(const std::wstring& text)
        : m_str(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    CQovBstr(const CQovBstr& other) : m_str(other.m_str ? ::SysAllocStringLen(other.m_str, other.Length()) : nullptr) {}
    CQovBstr(CQovBstr&& other) noexcept : m_str(std::exchange(other.m_str, nullptr)) {}
    CQovBstr& operator=(CQovBstr other) noexcept { std::swap(m_str, other.m_str); return *this; }
    ~CQovBstr() { ::SysFreeString(m_str); }

    BSTR Get() const { return m_str; }
    operator BSTR() const { return m_str; }
    BSTR* Address() { Reset(); return &m_str; }
    void Reset() { ::SysFreeString(m_str); m_str = nullptr; }
    void Attach(BSTR s) { Reset(); m_str = s; }
    BSTR Detach() { return std::exchange(m_str, nullptr); }
    UINT Length() const { return m_str ? ::SysStringLen(m_str) : 0; }
    bool Empty() const { return Length() == 0; }
    // The text, embedded zeros included; a null BSTR is an empty text.
    std::wstring Text() const { return m_str ? std::wstring(m_str, Length()) : std::wstring(); }

private:
    BSTR m_str = nullptr;
};

// Owns one VARIANT; cleared on destruction and before every reuse.
class CQovVariant {
public:
    CQovVariant() { ::VariantInit(&m_v); }
    CQovVariant(const wchar_t* text) : CQovVariant() {
        m_v.vt = VT_BSTR;
        m_v.bstrVal = ::SysAllocString(text ? text : L"");
    }
    CQovVariant(const std::wstring& text) : CQovVariant() {
        m_v.vt = VT_BSTR;
        m_v.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
    CQovVariant(int value) : CQovVariant() { m_v.vt = VT_I4; m_v.lVal = value; }
    CQovVariant(long value) : CQovVariant() { m_v.vt = VT_I4; m_v.lVal = value; }
    CQovVariant(bool value) : CQovVariant() { m_v.vt = VT_BOOL; m_v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; }
    CQovVariant(double value) : CQovVariant() { m_v.vt = VT_R8; m_v.dblVal = value; }
    CQovVariant(IDispatch* disp) : CQovVariant() {
        m_v.vt = VT_DISPATCH;
        m_v.pdispVal = disp;
        if (disp) disp->AddRef();
    }
    CQovVariant(IUnknown* unk) : CQovVariant() {
        m_v.vt = VT_UNKNOWN;
        m_v.punkVal = unk;
        if (unk) unk->AddRef();
    }
    CQovVariant(const VARIANT& v) : CQovVariant() { ::VariantCopy(&m_v, const_cast<VARIANT*>(&v)); }
    CQovVariant(const CQovVariant& other) : CQovVariant() { ::VariantCopy(&m_v, const_cast<VARIANT*>(&other.m_v)); }
    CQovVariant(CQovVariant&& other) noexcept : m_v(other.m_v) { ::VariantInit(&other.m_v); }
    CQovVariant& operator=(const CQovVariant& other) {
        if (this != &other) ::VariantCopy(&m_v, const_cast<VARIANT*>(&other.m_v));
        return *this;
    }
    CQovVariant& operator=(CQovVariant&& other) noexcept {
        if (this != &other) {
            ::VariantClear(&m_v);
            m_v = other.m_v;
            ::VariantInit(&other.m_v);
        }
        return *this;
    }
    ~CQovVariant() { ::VariantClear(&m_v); }

    VARIANT* Get() { return &m_v; }
    const VARIANT* Get() const { return &m_v; }
    VARIANT* Address() { ::VariantClear(&m_v); return &m_v; }
    VARTYPE Type() const { return m_v.vt; }
    void Clear() { ::VariantClear(&m_v); }
    VARIANT Detach() { VARIANT v = m_v; ::VariantInit(&m_v); return v; }
    // Converts in place by the rules of VariantChangeType; the value is unchanged on failure.
    HRESULT ChangeType(VARTYPE vt) { return ::VariantChangeType(&m_v, &m_v, 0, vt); }

private:
    VARIANT m_v;
};

// Owns one SAFEARRAY.
class CQovSafeArray {
public:
    CQovSafeArray() = default;
    explicit CQovSafeArray(SAFEARRAY* psa) : m_psa(psa) {}
    CQovSafeArray(const CQovSafeArray&) = delete;
    CQovSafeArray& operator=(const CQovSafeArray&) = delete;
    CQovSafeArray(CQovSafeArray&& other) noexcept : m_psa(std::exchange(other.m_psa, nullptr)) {}
    ~CQovSafeArray() { Reset(); }

    // A one-dimensional array of count elements of type vt, lower bound 0.
    bool Create(VARTYPE vt, ULONG count) {
        Reset();
        m_psa = ::SafeArrayCreateVector(vt, 0, count);
        return m_psa != nullptr;
    }
    SAFEARRAY* Get() const { return m_psa; }
    SAFEARRAY** Address() { Reset(); return &m_psa; }
    SAFEARRAY* Detach() { return std::exchange(m_psa, nullptr); }
    void Reset() {
        if (m_psa) ::SafeArrayDestroy(m_psa);
        m_psa = nullptr;
    }
    // Element count of the first dimension; 0 for none or a bad array.
    LONG Count() const {
        LONG lo = 0, hi = -1;
        if (!m_psa || ::SafeArrayGetDim(m_psa) < 1) return 0;
        if (FAILED(::SafeArrayGetLBound(m_psa, 1, &lo)) || FAILED(::SafeArrayGetUBound(m_psa, 1, &hi))) return 0;
        return hi >= lo ? hi - lo + 1 : 0;
    }
    LONG LowerBound() const {
        LONG lo = 0;
        if (m_psa) ::SafeArrayGetLBound(m_psa, 1, &lo);
        return lo;
    }

private:
    SAFEARRAY* m_psa = nullptr;
};

// Initialises COM for the calling thread's scope.
class CQovComInit {
public:
    explicit CQovComInit(DWORD model = COINIT_APARTMENTTHREADED) : m_hr(::CoInitializeEx(nullptr, model)) {}
    ~CQovComInit() { if (SUCCEEDED(m_hr)) ::CoUninitialize(); }
    CQovComInit(const CQovComInit&) = delete;
    CQovComInit& operator=(const CQovComInit&) = delete;
    HRESULT Result() const { return m_hr; }

private:
    HRESULT m_hr;
};
