// The host window class "AtlAxWin90": it keeps its host in GWLP_USERDATA, gives the host its
// messages first and answers the host and control queries; and making a control object by name.
#include "winlayer/axhost.h"

#include <vector>

#include "winlayer/winlog.h"

namespace {

// The WebBrowser and the MSHTML document, created for URLs and HTML text.
const CLSID kClsidWebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
const CLSID kClsidHtmlDocument = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};

LRESULT CALLBACK AxWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// A plain host with the control the window text names.
HRESULT CreatePlainHost(LPCOLESTR name, HWND hWnd, IStream* stream, IUnknown** container, void*) {
    ComPtr<IUnknown> host;
    HRESULT hr = CQovAxHostWindow::Create<CQovAxHostWindow>(nullptr, IID_IUnknown,
                                                            reinterpret_cast<void**>(host.GetAddressOf()));
    if (FAILED(hr)) return hr;
    ComPtr<IAxWinHostWindowLic> lic;
    hr = host.As(&lic);
    if (SUCCEEDED(hr)) hr = lic->CreateControlLic(name, hWnd, stream, nullptr);
    if (SUCCEEDED(hr)) *container = host.Detach();
    return hr;
}

LRESULT CALLBACK AxWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // WM_CREATE comes before the lookup because this call is what puts the host into the window. A
    // result of -1 makes CreateWindowEx destroy the window and return null.
    if (uMsg == WM_CREATE) return QovAxWindowCreate(hWnd, uMsg, wParam, lParam, CreatePlainHost, nullptr);
    if (CQovAxHostWindow* host = CQovAxHostWindow::FromWindow(hWnd)) {
        LRESULT result = 0;
        if (host->ProcessHostMessage(hWnd, uMsg, wParam, lParam, result)) return result;
    }
    if (uMsg == WM_NCDESTROY) {
        // Swapping in 0 returns the old pointer, so the slot is already empty while Release runs.
        // This gives up the one reference that QovAxWindowCreate stored.
        auto* container = reinterpret_cast<IUnknown*>(::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0));
        if (container) container->Release();
    } else if (uMsg == QovAxGetHostMessage() && uMsg != 0) {
        // The added reference belongs to the sender. A failed registration gives 0, which is also
        // WM_NULL; the test against 0 keeps such a message from adding a reference that no sender
        // would release.
        auto* container = reinterpret_cast<IUnknown*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (container) container->AddRef();
        return reinterpret_cast<LRESULT>(container);
    } else if (uMsg == QovAxGetControlMessage() && uMsg != 0) {
        auto* container = reinterpret_cast<IUnknown*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        ComPtr<IAxWinHostWindow> host;
        IUnknown* control = nullptr;
        if (container && SUCCEEDED(container->QueryInterface(__uuidof(IAxWinHostWindow),
                                                              reinterpret_cast<void**>(host.GetAddressOf()))))
            host->QueryControl(IID_IUnknown, reinterpret_cast<void**>(&control));
        return reinterpret_cast<LRESULT>(control);
    }
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

}  // namespace

// Registering the same name gives the same number throughout the session, so senders outside this
// module can ask too. The static registers once and keeps the answer, even a 0 for failure.
UINT QovAxGetHostMessage() {
    static const UINT msg = ::RegisterWindowMessageW(L"WM_ATLGETHOST");
    return msg;
}

UINT QovAxGetControlMessage() {
    static const UINT msg = ::RegisterWindowMessageW(L"WM_ATLGETCONTROL");
    return msg;
}

BOOL QovAxWinInit() {
    // The lambda runs on the first call only and its result is kept, so a failed registration is
    // not tried again.
    static const BOOL registered = [] {
        QovAxGetHostMessage();
        QovAxGetControlMessage();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        if (::GetClassInfoExW(QovGetModuleInstance(), QOV_AXWIN_CLASS_NAME, &wc)) return TRUE;
        wc = WNDCLASSEXW{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = AxWindowProc;
        wc.hInstance = QovGetModuleInstance();
        wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = QOV_AXWIN_CLASS_NAME;
        if (::RegisterClassExW(&wc) || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return TRUE;
        QovWinLayerLog(L"Failed to register window class %ls: %lu", QOV_AXWIN_CLASS_NAME, ::GetLastError());
        return FALSE;
    }();
    return registered;
}

// Serves WM_CREATE only, since lParam is read as a CREATESTRUCTW. The window text names the
// control, create builds the host, and the host pointer lands in GWLP_USERDATA; -1 refuses the
// window.
LRESULT QovAxWindowCreate(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, QovAxCreateHostFn create,
                          void* context) {
    ::OleInitialize(nullptr);
    int length = ::GetWindowTextLengthW(hWnd);
    std::vector<wchar_t> name(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    ::GetWindowTextW(hWnd, name.data(), length + 1);
    ::SetWindowTextW(hWnd, L"");

    // Initial data rides in the creation parameter: a 16-bit byte count and the bytes. A window of
    // the framework carries its own object there instead, which is no data.
    ComPtr<IStream> stream;
    auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    if (cs && cs->lpCreateParams && cs->lpCreateParams != CQovWindowObject::FromHandle(hWnd)) {
        // With the bytes 03 00 41 42 43 the count is 3 and the copy starts at offset 2, taking 41
        // 42 43. A count of 0 leaves the stream null.
        WORD bytes = *static_cast<const WORD*>(cs->lpCreateParams);
        if (bytes) {
            HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
            if (mem) {
                void* p = ::GlobalLock(mem);
                if (p) memcpy(p, static_cast<const BYTE*>(cs->lpCreateParams) + sizeof(WORD), bytes);
                ::GlobalUnlock(mem);
                // TRUE makes the stream free the memory with its last release. If creation fails,
                // the block is still owned here and has to be freed; the control is then created
                // without data.
                if (FAILED(::CreateStreamOnHGlobal(mem, TRUE, &stream))) ::GlobalFree(mem);
            }
        }
    }
    ComPtr<IUnknown> container;
    if (FAILED(create(name.data(), hWnd, stream.Get(), container.GetAddressOf(), context)) || !container) return -1;
    ComPtr<IAxWinHostWindow> host;
    if (FAILED(container.As(&host))) return -1;
    // The window class's procedure releases it at WM_NCDESTROY.
    ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host.Detach()));
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Picks the object by the form of name: "MSHTML:hello" gives an HTML document, "about:blank" the
// browser, a text starting with a brace is read as a CLSID, anything else as a ProgID. Nothing is
// loaded here; wasHtml tells the caller that name was content or an address.
HRESULT QovAxCreateNormalizedObject(LPCOLESTR name, REFIID riid, void** ppv, bool& wasHtml, BSTR licence,
                                    LPCWSTR dllName, QovAxDllCreateFn dllCreate) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    wasHtml = false;
    // No name is success with a null object, so callers must check *ppv as well as the result.
    if (!name || !*name) return S_OK;
    if (_wcsnicmp(name, L"MSHTML:", 7) == 0) {
        wasHtml = true;
        return ::CoCreateInstance(kClsidHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
    }
    // The prefix test has to come first, as "MSHTML:" contains a colon itself.
    if (wcschr(name, L':')) {
        wasHtml = true;
        return ::CoCreateInstance(kClsidWebBrowser, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
    }
    // Only class names are bound by this limit, 254 characters at most; HTML and URLs have
    // returned already.
    if (wcslen(name) >= 255) return E_FAIL;
    CLSID clsid{};
    HRESULT hr = name[0] == L'{' ? ::CLSIDFromString(name, &clsid) : ::CLSIDFromProgID(name, &clsid);
    if (FAILED(hr)) return hr;
    // A licence takes precedence over dllCreate, and there is no fallback: a class without
    // IClassFactory2 fails here.
    if (licence && ::SysStringLen(licence) > 0) {
        ComPtr<IClassFactory2> factory;
        hr = ::CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory2,
                                reinterpret_cast<void**>(factory.GetAddressOf()));
        if (SUCCEEDED(hr)) hr = factory->CreateInstanceLic(nullptr, nullptr, riid, licence, ppv);
        return hr;
    }
    if (dllCreate && dllName && *dllName) return dllCreate(dllName, clsid, riid, ppv);
    return ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
}

// ---- CQovAxWindow ----

HRESULT CQovAxWindow::QueryHost(REFIID riid, void** ppv) const {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The answer carries a reference of its own, released after the query, so the caller holds
    // just the interface it asked for. A window without a host answers 0.
    auto* container = reinterpret_cast<IUnknown*>(SendMessage(QovAxGetHostMessage()));
    if (!container) return E_FAIL;
    HRESULT hr = container->QueryInterface(riid, ppv);
    container->Release();
    return hr;
}

HRESULT CQovAxWindow::QueryControl(REFIID riid, void** ppv) const {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    auto* control = reinterpret_cast<IUnknown*>(SendMessage(QovAxGetControlMessage()));
    if (!control) return E_FAIL;
    HRESULT hr = control->QueryInterface(riid, ppv);
    control->Release();
    return hr;
}

HRESULT CQovAxWindow::SetExternalUIHandler(IDocHostUIHandlerDispatch* handler) {
    ComPtr<IAxWinHostWindow> host;
    HRESULT hr = QueryHost(host.GetAddressOf());
    if (SUCCEEDED(hr)) hr = host->SetExternalUIHandler(handler);
    return hr;
}
