/*
 * Creates ActiveX hosts whose control class may come from a named DLL, and relays the browser's
 * script errors and zoom changes to the external UI handler. For a window, QovAxWindowOnCreate
 * packs the DLL name into a context that CreateExHost unpacks; both it and direct callers end in
 * QovAxCreateControlLicEx, which makes the host and asks it for the control. The relays query the
 * handler for an optional interface, so an owner without it simply gets no call.
 */
#include "ui/QovAxHostWindowEx.h"

#include "foundation/QovComCreate.h"
#include "foundation/QovPath.h"
#include "winlayer/com.h"

namespace {

// {F38BC242-B950-11D1-8918-00C04FC2C836}
const GUID kCgidDocHostCommandHandler = {0xF38BC242, 0xB950, 0x11D1, {0x89, 0x18, 0x00, 0xC0, 0x4F, 0xC2, 0xC8, 0x36}};

// The class from the DLL's own class factory: the program folder's DLL, no registry.
HRESULT CreateFromAppDll(LPCWSTR dllName, REFCLSID clsid, REFIID riid, void** ppv) {
    return QovDllCreateInstance(QovGetAppPath() + dllName, clsid, riid, ppv);
}

// Carries the DLL name through the callback's void pointer. It lives on the stack of
// QovAxWindowOnCreate, so it must not be kept beyond that call.
struct CreateContext {
    LPCWSTR dllName;
};

HRESULT CreateExHost(LPCOLESTR name, HWND hWnd, IStream* stream, IUnknown** container, void* context) {
    return QovAxCreateControlLic(name, hWnd, stream, container, nullptr, static_cast<CreateContext*>(context)->dllName);
}

}  // namespace

HRESULT CQovAxHostWindowEx::CreateNormalizedObject(LPCOLESTR name, REFIID riid, void** ppv, bool& wasHtml,
                                                   BSTR licence, LPCWSTR dllName) {
    return QovAxCreateNormalizedObject(name, riid, ppv, wasHtml, licence, dllName, CreateFromAppDll);
}

HRESULT CQovAxHostWindowEx::InternalQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    void* itf = nullptr;
    // One pointer answers all three ids because IQovAxWinHostWindowLic extends the other two. The
    // casts matter: with several base classes, each interface has its own address within the
    // object.
    if (riid == __uuidof(IAxWinHostWindow) || riid == __uuidof(IAxWinHostWindowLic) ||
        riid == __uuidof(IQovAxWinHostWindowLic))
        itf = static_cast<IQovAxWinHostWindowLic*>(this);
    else if (riid == IID_IOleCommandTarget)
        itf = static_cast<IOleCommandTarget*>(this);
    else if (riid == __uuidof(IZoomEvents))
        itf = static_cast<IZoomEvents*>(this);
    if (!itf) return CQovAxHostWindow::InternalQueryInterface(riid, ppv);
    *ppv = itf;
    // itf is untyped, but each interface chosen above begins with IUnknown's methods, so this cast
    // holds.
    static_cast<IUnknown*>(itf)->AddRef();
    return S_OK;
}

STDMETHODIMP CQovAxHostWindowEx::Exec(const GUID* pguidCmdGroup, DWORD nCmdID, DWORD, VARIANT* pvaIn,
                                      VARIANT* pvaOut) {
    // The group is checked before the command, since the two refusals have different codes.
    if (!pguidCmdGroup || *pguidCmdGroup != kCgidDocHostCommandHandler) return OLECMDERR_E_UNKNOWNGROUP;
    if (nCmdID != OLECMDID_SHOWSCRIPTERROR) return OLECMDERR_E_NOTSUPPORTED;
    if (IDocHostUIHandlerDispatch* owner = GetExternalUIHandler()) {
        ComPtr<IQovBrowserScriptError> taker;
        if (SUCCEEDED(owner->QueryInterface(__uuidof(IQovBrowserScriptError), reinterpret_cast<void**>(taker.GetAddressOf()))))
            taker->OnScriptError(pvaIn);
    }
    // Handled: the browser shows no script-error dialog of its own.
    if (pvaOut) {
        // VARIANT_FALSE tells the browser not to go on running the page's scripts.
        pvaOut->vt = VT_BOOL;
        pvaOut->boolVal = VARIANT_FALSE;
    }
    return S_OK;
}

STDMETHODIMP CQovAxHostWindowEx::OnZoomPercentChanged(ULONG ulZoomPercent) {
    if (IDocHostUIHandlerDispatch* owner = GetExternalUIHandler()) {
        ComPtr<IZoomEvents> zoom;
        if (SUCCEEDED(owner->QueryInterface(__uuidof(IZoomEvents), reinterpret_cast<void**>(zoom.GetAddressOf()))))
            zoom->OnZoomPercentChanged(ulZoomPercent);
    }
    return S_OK;
}

LRESULT QovAxWindowOnCreate(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LPCWSTR dllName) {
    CreateContext context{dllName};
    return QovAxWindowCreate(hWnd, uMsg, wParam, lParam, CreateExHost, &context);
}

HRESULT QovAxCreateControlLic(LPCOLESTR name, HWND hWnd, IStream* stream, IUnknown** container, BSTR licence,
                              LPCWSTR dllName) {
    return QovAxCreateControlLicEx(name, hWnd, stream, container, nullptr, IID_NULL, nullptr, licence, dllName);
}

HRESULT QovAxCreateControlLicEx(LPCOLESTR name, HWND hWnd, IStream* stream, IUnknown** container,
                                IUnknown** control, REFIID sinkIid, IUnknown* sink, BSTR licence, LPCWSTR dllName) {
    // Cleared before anything can fail, so a failed call leaves null in the outputs.
    if (container) *container = nullptr;
    if (control) *control = nullptr;
    QovAxWinInit();
    ComPtr<IUnknown> host;
    ComPtr<IUnknown> made;
    HRESULT hr = CQovAxHostWindow::Create<CQovAxHostWindowEx>(nullptr, IID_IUnknown,
                                                              reinterpret_cast<void**>(host.GetAddressOf()));
    if (SUCCEEDED(hr)) {
        CQovBstr bstrName(name);
        ComPtr<IQovAxWinHostWindowLic> ex;
        ComPtr<IAxWinHostWindowLic> lic;
        // The interface that takes a DLL name is tried first; the fallback has no such parameter,
        // and dllName is not used there.
        if (SUCCEEDED(host.As(&ex)))
            hr = ex->CreateControlLicEx2(bstrName, hWnd, stream, made.GetAddressOf(), sinkIid, sink, licence, dllName);
        else if (SUCCEEDED(host.As(&lic)))
            hr = lic->CreateControlLicEx(bstrName, hWnd, stream, made.GetAddressOf(), sinkIid, sink, licence);
    }
    if (SUCCEEDED(hr)) {
        // Detach hands the reference to the caller. When an output isn't wanted, or creation
        // failed, the ComPtr releases its reference on return.
        if (container) *container = host.Detach();
        if (control) *control = made.Detach();
    }
    return hr;
}
