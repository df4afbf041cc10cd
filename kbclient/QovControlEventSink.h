// Forwards the events of a hosted control to a window: every call of the default member with four
// arguments becomes the registered message "QOV_UM_CONTROLEVENTS", sent (not posted) with the
// arguments in a QOVCONTROLEVENTDATA record whose address is lParam.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

// The four arguments as the call hands them over (the event's last argument first), then the
// answer the window may fill. All five are cleared when the call ends.
struct QOVCONTROLEVENTDATA {
    VARIANT varArgs[4];
    VARIANT varResult;
};

class CQovControlEventSink : public IDispatch {
public:
    // Without a window the sink accepts every call and does nothing.
    CQovControlEventSink(HWND target, const std::wstring& name) : m_target(target), m_name(name) {}
    CQovControlEventSink(const CQovControlEventSink&) = delete;
    CQovControlEventSink& operator=(const CQovControlEventSink&) = delete;

    std::wstring GetName() const { return m_name; }
    void SetTarget(HWND target) { m_target = target; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // Created with new; deletes itself when the count drops to 0.
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    // The window's answer, taken as a signed value; when it is not negative and the caller wants a
    // result, the copy of the record's answer into it decides instead.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

protected:
    virtual ~CQovControlEventSink() = default;

private:
    LONG m_refs = 0;
    HWND m_target;
    std::wstring m_name;
};
