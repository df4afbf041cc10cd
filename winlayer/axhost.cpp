// The control host object: creating and activating the control, the client, in-place and control
// sites, and the messages of the host's window.
#include "winlayer/axhost.h"

#include <exdisp.h>

#include <vector>

#include "winlayer/dispevent.h"
#include "winlayer/winlog.h"

namespace {

// Places a COM control in a window and serves as its site, container, source of ambient properties
// and document UI host. A create call drops the former control, ties the host to the window by a
// window property, and passes the new control to ActivateAx, which gives it a site and activates
// it in place. The control then calls back into the same object, setting the in-place pointers and
// flags by which the message handler decides whether to paint, forward input or stand aside.
// m_rcPos must be filled before activation because the callbacks hand it on. ReleaseAll undoes the
// connections.
LPCWSTR HostProperty() {
    // The atom is added once, on first use, and passed in place of a string, so setting, reading
    // and removing the property all use the same key.
    static const ATOM atom = ::GlobalAddAtomW(L"QovAxHostWindow");
    return MAKEINTATOM(atom);
}

// The frame a control activated in place sees: the top-level window of the host.
class CQovAxFrameWindow : public IOleInPlaceFrame {
public:
    // The count starts at 0, so the creator must store the object in a counting pointer at once;
    // GetWindowContext does so with m_spFrame.
    explicit CQovAxFrameWindow(HWND frame) : m_hWnd(frame) {}
    virtual ~CQovAxFrameWindow() = default;

    // The four accepted interfaces form one inheritance chain, so a single pointer serves for all
    // of them. An unknown id clears *ppv before failing, so the caller never sees a stale pointer.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IOleWindow || riid == IID_IOleInPlaceUIWindow ||
            riid == IID_IOleInPlaceFrame) {
            *ppv = static_cast<IOleInPlaceFrame*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override {
        // The new count is kept in a local because m_refs no longer exists once the object has
        // deleted itself.
        LONG n = ::InterlockedDecrement(&m_refs);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
    STDMETHODIMP GetWindow(HWND* phwnd) override {
        if (!phwnd) return E_POINTER;
        *phwnd = m_hWnd;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
    // The frame offers no room for toolbars: both asking for the border and requesting space in it
    // are refused, so a control has to keep its tools inside its own rectangle.
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    // Keeps a counted reference to the object that is active in the frame. A control passes null
    // on deactivation, which drops that reference.
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* active, LPCOLESTR) override {
        m_active = active;
        return S_OK;
    }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE reports that the frame did not use the keystroke, so the caller goes on processing
    // it.
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

private:
    // Changed only through the interlocked calls in AddRef and Release.
    LONG m_refs = 0;
    // Top-level window found by GetWindowContext when this object was made; it is borrowed and not
    // destroyed here.
    HWND m_hWnd;
    ComPtr<IOleInPlaceActiveObject> m_active;
};

// OLE extents are given in hundredths of a millimetre, and an inch has 2540 of them. At 96 dpi a
// width of 192 pixels becomes 192 * 2540 / 96 = 5080. The axes are converted separately because
// their resolutions may differ.
SIZEL PixelsToHiMetric(SIZE px) {
    HDC screen = ::GetDC(nullptr);
    int dx = ::GetDeviceCaps(screen, LOGPIXELSX), dy = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    // MulDiv returns -1 for a zero divisor, which would reach the control as a negative extent; 96
    // dpi stands in when the device reports nothing usable.
    if (dx <= 0) dx = 96;
    if (dy <= 0) dy = 96;
    return SIZEL{::MulDiv(px.cx, 2540, dx), ::MulDiv(px.cy, 2540, dy)};
}

// Strings handed out through OLE interfaces are freed by the receiver with CoTaskMemFree, so they
// must come from this allocator. The result is null both for a null input and when memory runs
// out.
wchar_t* CoTaskCopy(const wchar_t* text) {
    if (!text) return nullptr;
    // The terminator is counted in: "abc" takes (3 + 1) * 2 = 8 bytes.
    size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(::CoTaskMemAlloc(bytes));
    if (copy) memcpy(copy, text, bytes);
    return copy;
}

// TRUE is 1 but VARIANT_TRUE is -1, so a plain cast would give automation clients a value that
// fails a comparison with VARIANT_TRUE.
VARIANT_BOOL VBool(BOOL b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

// An [out] value of a property getter.
template <class T>
HRESULT Give(T* out, T value) {
    // T is deduced from both arguments, so pointer and value must agree exactly in type; callers
    // convert flags with VBool first.
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

}  // namespace

// ---- the object ----

STDMETHODIMP CQovAxHostWindow::CInner::QueryInterface(REFIID riid, void** ppv) {
    // The inner object is the host's own IUnknown with its own reference count. Its queries are
    // answered by the interface table of the host, not by an outer object.
    return m_host->InternalQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CQovAxHostWindow::CInner::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }

STDMETHODIMP_(ULONG) CQovAxHostWindow::CInner::Release() {
    LONG n = ::InterlockedDecrement(&m_refs);
    // The inner object is a member of the host, so deleting the host destroys it as well. From
    // here on only the local n may be used.
    if (n == 0) delete m_host;
    return static_cast<ULONG>(n);
}

// The default colours are resolved to plain RGB values at construction, so a later change of the
// system colours does not alter them.
CQovAxHostWindow::CQovAxHostWindow()
    : m_clrBackground(::GetSysColor(COLOR_WINDOW)),
      m_clrForeground(::GetSysColor(COLOR_WINDOWTEXT)),
      m_lcidLocaleID(LOCALE_USER_DEFAULT) {}

CQovAxHostWindow::~CQovAxHostWindow() {
    // The control is let go while m_hWnd is still set, because closing it can call back into site
    // methods that use the window. The property is removed afterwards, so the window keeps no
    // pointer to a dead host.
    ReleaseAll();
    Detach();
}

// Maps an interface id to the matching base of the host. The casts matter: each base has its own
// address within the object, and a wrong one would make the caller use the wrong method table.
HRESULT CQovAxHostWindow::InternalQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    void* itf = nullptr;
    // IUnknown always yields the inner object. COM compares objects by this pointer, so it has to
    // be the same on every query.
    if (riid == IID_IUnknown) itf = static_cast<IUnknown*>(&m_inner);
    else if (riid == IID_IDispatch) itf = static_cast<IDispatch*>(static_cast<IAxWinAmbientDispatchEx*>(this));
    else if (riid == __uuidof(IAxWinHostWindow)) itf = static_cast<IAxWinHostWindow*>(this);
    else if (riid == __uuidof(IAxWinHostWindowLic)) itf = static_cast<IAxWinHostWindowLic*>(this);
    else if (riid == IID_IOleClientSite) itf = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleInPlaceSiteWindowless) itf = static_cast<IOleInPlaceSiteWindowless*>(this);
    else if (riid == IID_IOleInPlaceSiteEx) itf = static_cast<IOleInPlaceSiteEx*>(this);
    else if (riid == IID_IOleInPlaceSite) itf = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleWindow) itf = static_cast<IOleWindow*>(this);
    else if (riid == IID_IOleControlSite) itf = static_cast<IOleControlSite*>(this);
    else if (riid == IID_IOleContainer) itf = static_cast<IOleContainer*>(this);
    else if (riid == IID_IObjectWithSite) itf = static_cast<IObjectWithSite*>(this);
    else if (riid == IID_IServiceProvider) itf = static_cast<IServiceProvider*>(this);
    else if (riid == __uuidof(IAxWinAmbientDispatchEx)) itf = static_cast<IAxWinAmbientDispatchEx*>(this);
    else if (riid == __uuidof(IAxWinAmbientDispatch)) itf = static_cast<IAxWinAmbientDispatch*>(this);
    else if (riid == IID_IDocHostUIHandler) itf = static_cast<IDocHostUIHandler*>(this);
    else if (riid == IID_IAdviseSink) itf = static_cast<IAdviseSink*>(this);
    *ppv = itf;
    // *ppv has already been set to null at this point, as a failed query requires.
    if (!itf) return E_NOINTERFACE;
    // The reference is counted through the interface being handed out, so it goes to whichever
    // count that interface's Release will later reduce. The cast from void* works because every
    // COM interface begins with the IUnknown methods.
    static_cast<IUnknown*>(itf)->AddRef();
    return S_OK;
}

// Finds the host of a window through the property that Attach set. The result is null for a null
// window or one without a host, and no reference is added for the caller.
CQovAxHostWindow* CQovAxHostWindow::FromWindow(HWND hWnd) {
    return hWnd ? reinterpret_cast<CQovAxHostWindow*>(::GetPropW(hWnd, HostProperty())) : nullptr;
}

// Does not undo an earlier attachment to a different window; callers run Detach first, or the old
// window would keep its property. Attaching again to the same window simply sets the property
// anew.
BOOL CQovAxHostWindow::Attach(HWND hWnd) {
    if (!::IsWindow(hWnd)) return FALSE;
    if (FromWindow(hWnd) && FromWindow(hWnd) != this) return FALSE;  // one host per window
    // The property holds a bare pointer without a reference, so it has to be removed before the
    // host goes away.
    if (!::SetPropW(hWnd, HostProperty(), reinterpret_cast<HANDLE>(this))) return FALSE;
    m_hWnd = hWnd;
    return TRUE;
}

void CQovAxHostWindow::Detach() {
    // The property is removed only if it still names this host, so another host's entry stays in
    // place.
    if (m_hWnd && FromWindow(m_hWnd) == this) ::RemovePropW(m_hWnd, HostProperty());
    m_hWnd = nullptr;
}

// ---- creating the control ----

HRESULT CQovAxHostWindow::CreateNormalized(LPCOLESTR name, REFIID riid, void** ppv, bool& wasHtml, BSTR licence,
                                           LPCWSTR dllName) {
    return QovAxCreateNormalizedObject(name, riid, ppv, wasHtml, licence, dllName, nullptr);
}

// The public create calls differ only in their arguments and all end in CreateControlLicExImpl.
// This one asks for no pointer back, no event sink and no licence key.
STDMETHODIMP CQovAxHostWindow::CreateControl(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream) {
    return CreateControlLicEx(lpTricsData, hWnd, pStream, nullptr, IID_NULL, nullptr, nullptr);
}

STDMETHODIMP CQovAxHostWindow::CreateControlEx(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream, IUnknown** ppUnk,
                                               REFIID riidAdvise, IUnknown* punkAdvise) {
    return CreateControlLicEx(lpTricsData, hWnd, pStream, ppUnk, riidAdvise, punkAdvise, nullptr);
}

STDMETHODIMP CQovAxHostWindow::CreateControlLic(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream, BSTR bstrLic) {
    return CreateControlLicEx(lpTricsData, hWnd, pStream, nullptr, IID_NULL, nullptr, bstrLic);
}

STDMETHODIMP CQovAxHostWindow::CreateControlLicEx(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream,
                                                  IUnknown** ppUnk, REFIID riidAdvise, IUnknown* punkAdvise,
                                                  BSTR bstrLic) {
    // The null DLL name is the one thing this call adds; only a direct caller of the
    // implementation can supply a name.
    return CreateControlLicExImpl(lpTricsData, hWnd, pStream, ppUnk, riidAdvise, punkAdvise, bstrLic, nullptr);
}

// Replaces the hosted control: release the old one, attach to the window, create, activate,
// connect the event sink, then load HTML content. A creation or activation failure leaves no
// control in the host, and a window attached by this call is detached again.
HRESULT CQovAxHostWindow::CreateControlLicExImpl(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream,
                                                 IUnknown** ppUnk, REFIID riidAdvise, IUnknown* punkAdvise,
                                                 BSTR bstrLic, LPCWSTR dllName) {
    // Cleared before any check, so every failing path leaves the caller with null.
    if (ppUnk) *ppUnk = nullptr;
    // Tested before ReleaseAll, so a bad window handle leaves the present control running.
    if (!::IsWindow(hWnd)) return E_INVALIDARG;
    ReleaseAll();
    // Tells a window taken on by this call from one the host already had. Only the former is given
    // up on failure.
    bool attachedHere = false;
    if (m_hWnd != hWnd) {
        Detach();
        if (!Attach(hWnd)) return E_FAIL;
        attachedHere = true;
    }
    bool wasHtml = false;
    ComPtr<IUnknown> control;
    HRESULT hr = CreateNormalized(lpTricsData, IID_IUnknown, reinterpret_cast<void**>(control.GetAddressOf()),
                                  wasHtml, bstrLic, dllName);
    // The window has to be attached by now, because activation measures m_hWnd and uses it as the
    // control's parent.
    if (SUCCEEDED(hr)) hr = ActivateAx(control.Get(), false, pStream);
    // Stored even without a sink: ReleaseAll needs the same interface id together with the cookie
    // to end the connection.
    m_iidSink = riidAdvise;
    // The result is not checked, so a control that refuses the event sink still counts as created.
    if (SUCCEEDED(hr) && control && punkAdvise) QovAdvise(control.Get(), punkAdvise, m_iidSink, &m_dwAdviseSink);
    if (SUCCEEDED(hr) && wasHtml && control) {
        DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
        // A host window with neither scroll bar style also turns off the document's scroll bars;
        // one of the two styles is enough to leave the flag alone.
        if ((style & (WS_VSCROLL | WS_HSCROLL)) == 0) m_dwDocHostFlags |= DOCHOSTUIFLAG_SCROLL_NO;
        std::wstring text = lpTricsData ? lpTricsData : L"";
        // The prefix is compared without regard to case and has 7 characters. "MSHTML:<p>Hi</p>"
        // leaves "<p>Hi</p>", 9 characters or 18 bytes; text without the prefix is taken as an
        // address to navigate to.
        if (_wcsnicmp(text.c_str(), L"MSHTML:", 7) == 0) {
            // HTML text: loaded into the new document.
            std::wstring html = text.substr(7);
            ComPtr<IPersistStreamInit> init;
            if (SUCCEEDED(control.As(&init))) {
                size_t bytes = html.size() * sizeof(wchar_t);
                // The stream needs a movable block, and empty text still asks for one byte because
                // a block of size 0 cannot be locked.
                HGLOBAL mem = ::GlobalAlloc(GHND, bytes ? bytes : 1);
                ComPtr<IStream> stream;
                if (mem) {
                    void* p = ::GlobalLock(mem);
                    if (p && bytes) memcpy(p, html.data(), bytes);
                    ::GlobalUnlock(mem);
                    // TRUE makes the stream the owner of the block, which it frees on its last
                    // release. Only when no stream was made does the block have to be freed here.
                    if (FAILED(::CreateStreamOnHGlobal(mem, TRUE, &stream))) ::GlobalFree(mem);
                }
                if (stream) {
                    init->InitNew();
                    init->Load(stream.Get());
                }
            }
        } else {
            ComPtr<IWebBrowser2> browser;
            if (SUCCEEDED(control.As(&browser))) {
                // The empty variant fills the optional arguments of Navigate2: flags, target
                // frame, post data and headers.
                CQovVariant url(text), none;
                browser->put_Visible(VARIANT_TRUE);
                browser->Navigate2(url.Get(), none.Get(), none.Get(), none.Get(), none.Get());
            }
        }
    }
    // The second condition covers a creation that succeeded without yielding an object. ActivateAx
    // accepts that null control with S_OK, so the window is repainted as an empty host and stays
    // attached.
    if (FAILED(hr) || !m_spUnknown) {
        ReleaseAll();
        if (m_hWnd) {
            ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_INTERNALPAINT);
            if (FAILED(hr) && attachedHere) Detach();
        }
    }
    // Hands the local reference over to the caller, who must release it. The host has its own in
    // m_spUnknown.
    if (ppUnk && SUCCEEDED(hr)) *ppUnk = control.Detach();
    return hr;
}

// Hosts a control made elsewhere. It is treated as already initialised, so ActivateAx neither
// loads nor resets its state.
STDMETHODIMP CQovAxHostWindow::AttachControl(IUnknown* pUnkControl, HWND hWnd) {
    if (!pUnkControl) return E_INVALIDARG;
    if (!::IsWindow(hWnd)) return E_INVALIDARG;
    // The former control is closed before the new one is activated, since the host has one set of
    // pointers and flags.
    ReleaseAll();
    bool attachedHere = false;
    if (m_hWnd != hWnd) {
        Detach();
        if (!Attach(hWnd)) return E_FAIL;
        attachedHere = true;
    }
    HRESULT hr = ActivateAx(pUnkControl, true, nullptr);
    if (FAILED(hr)) {
        ReleaseAll();
        if (attachedHere) Detach();
    }
    return hr;
}

// Connects the control and brings it up in the window. The order follows OLE's rules: site, state,
// notifications, size, then the activation verb. On failure the members stay partly filled, and
// both callers clean up with ReleaseAll.
HRESULT CQovAxHostWindow::ActivateAx(IUnknown* pUnkControl, bool bInited, IStream* pStream) {
    if (!pUnkControl) return S_OK;
    m_spUnknown = pUnkControl;
    HRESULT hr = S_OK;
    // The result is not checked: an object without IOleObject is still hosted, but it skips
    // activation and only gets a site through IObjectWithSite below.
    pUnkControl->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(m_spOleObject.ReleaseAndGetAddressOf()));
    ComPtr<IOleClientSite> site;
    GetControllingUnknown()->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(site.GetAddressOf()));
    if (m_spOleObject) {
        m_spOleObject->GetMiscStatus(DVASPECT_CONTENT, &m_dwMiscStatus);
        // Controls with this flag read ambient properties while they load, so they need the site
        // before their state. The others get it after loading.
        if (m_dwMiscStatus & OLEMISC_SETCLIENTSITEFIRST) m_spOleObject->SetClientSite(site.Get());
        if (!bInited) {
            ComPtr<IPersistStreamInit> init;
            if (SUCCEEDED(m_spOleObject.As(&init))) {
                // A control starts either from the stream or from its defaults, never both.
                // Without IPersistStreamInit the older IPersistStream can only load, so with no
                // stream nothing is called.
                hr = pStream ? init->Load(pStream) : init->InitNew();
            } else if (pStream) {
                ComPtr<IPersistStream> persist;
                if (SUCCEEDED(m_spOleObject.As(&persist))) hr = persist->Load(pStream);
            }
            if (FAILED(hr)) return hr;
        }
        if (!(m_dwMiscStatus & OLEMISC_SETCLIENTSITEFIRST)) m_spOleObject->SetClientSite(site.Get());
        m_spOleObject->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(m_spViewObject.ReleaseAndGetAddressOf()));
        ComPtr<IAdviseSink> sink;
        GetControllingUnknown()->QueryInterface(IID_IAdviseSink, reinterpret_cast<void**>(sink.GetAddressOf()));
        // The cookie is kept for Unadvise in ReleaseAll.
        m_spOleObject->Advise(sink.Get(), &m_dwOleObject);
        // A view object has a single advise slot, so there is no cookie; ReleaseAll clears it by
        // setting null.
        if (m_spViewObject) m_spViewObject->SetAdvise(DVASPECT_CONTENT, 0, sink.Get());
        m_spOleObject->SetHostNames(L"AXWIN", nullptr);
        // Controls that are invisible at run time, such as timers, get neither a size nor an
        // activation, so the in-place callbacks do not come from here.
        if (!(m_dwMiscStatus & OLEMISC_INVISIBLEATRUNTIME)) {
            ::GetClientRect(m_hWnd, &m_rcPos);
            SIZEL hm = PixelsToHiMetric(SIZE{m_rcPos.right - m_rcPos.left, m_rcPos.bottom - m_rcPos.top});
            m_spOleObject->SetExtent(DVASPECT_CONTENT, &hm);
            // During this call the control comes back into CanWindowlessActivate, GetWindowContext
            // and the activation callbacks, which read m_rcPos and set the in-place pointers. Its
            // result becomes the result of the whole activation.
            hr = m_spOleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.Get(), 0, m_hWnd, &m_rcPos);
            ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_INTERNALPAINT | RDW_FRAME);
        }
    }
    ComPtr<IObjectWithSite> withSite;
    if (SUCCEEDED(pUnkControl->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(withSite.GetAddressOf()))))
        withSite->SetSite(GetControllingUnknown());
    return hr;
}

// Ends the connections in reverse: notifications first, then close, then the site, and last the
// pointers. The window stays attached, so a new control can follow. With nothing hosted the steps
// fall through.
void CQovAxHostWindow::ReleaseAll() {
    // Closing a control runs foreign code that may lead back here; the flag makes that inner call
    // return instead of releasing the same objects again.
    if (m_bReleaseAll) return;
    m_bReleaseAll = TRUE;
    if (m_spViewObject) m_spViewObject->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
    if (m_dwAdviseSink && m_spUnknown) QovUnadvise(m_spUnknown.Get(), m_iidSink, m_dwAdviseSink);
    // A zero cookie means no connection, so a second release does not try to unadvise again.
    m_dwAdviseSink = 0;
    if (m_spOleObject) {
        m_spOleObject->Unadvise(m_dwOleObject);
        // Closing deactivates the control, which calls OnInPlaceDeactivateEx; m_spOleObject must
        // still be set then so that the running lock can be taken back.
        m_spOleObject->Close(OLECLOSE_NOSAVE);
        m_spOleObject->SetClientSite(nullptr);
    }
    if (m_spUnknown) {
        ComPtr<IObjectWithSite> withSite;
        // Undoes the SetSite at the end of ActivateAx, dropping the control's reference to the
        // host.
        if (SUCCEEDED(m_spUnknown.As(&withSite))) withSite->SetSite(nullptr);
    }
    m_spViewObject.Reset();
    m_spInPlaceObjectWindowless.Reset();
    m_spInPlaceObject.Reset();
    m_spOleObject.Reset();
    m_spUnknown.Reset();
    m_spFrame.Reset();
    // Reset here as well, in case the control did not report its deactivation. A flag left set
    // would make the message handler treat the empty window as covered.
    m_bInPlaceActive = FALSE;
    m_bWindowless = FALSE;
    m_bUIActive = FALSE;
    m_bCapture = FALSE;
    m_bReleaseAll = FALSE;
}

// Asks the hosted control, not the host, for an interface. E_FAIL means that nothing is hosted, as
// opposed to E_NOINTERFACE from the control itself.
STDMETHODIMP CQovAxHostWindow::QueryControl(REFIID riid, void** ppvObject) {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    if (!m_spUnknown) return E_FAIL;
    return m_spUnknown->QueryInterface(riid, ppvObject);
}

// Served by GetExternal, but only while no UI handler is set.
STDMETHODIMP CQovAxHostWindow::SetExternalDispatch(IDispatch* pDisp) {
    m_spExternalDispatch = pDisp;
    return S_OK;
}

// Once set, the handler takes part in the IDocHostUIHandler answers further down; null restores
// the host's own answers.
STDMETHODIMP CQovAxHostWindow::SetExternalUIHandler(IDocHostUIHandlerDispatch* pDisp) {
    m_spUIHandler = pDisp;
    return S_OK;
}

// ---- the window ----

void CQovAxHostWindow::UpdatePosition() {
    ::GetClientRect(m_hWnd, &m_rcPos);
    // The extent tells the control its size in OLE units, and SetObjectRects then places it in
    // pixels. Both come from the same client rectangle.
    if (m_spOleObject && !(m_dwMiscStatus & OLEMISC_INVISIBLEATRUNTIME)) {
        SIZEL hm = PixelsToHiMetric(SIZE{m_rcPos.right - m_rcPos.left, m_rcPos.bottom - m_rcPos.top});
        m_spOleObject->SetExtent(DVASPECT_CONTENT, &hm);
    }
    // A windowless control may have both in-place pointers set, so this one is tried first to
    // avoid placing it twice.
    if (m_spInPlaceObjectWindowless)
        m_spInPlaceObjectWindowless->SetObjectRects(&m_rcPos, &m_rcPos);
    else if (m_spInPlaceObject)
        m_spInPlaceObject->SetObjectRects(&m_rcPos, &m_rcPos);
    // A windowless control draws on the host's surface, so nothing else would repaint it at the
    // new size.
    if (m_bWindowless) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Fills the background, then lets the control draw over it. WM_PAINT comes here only for a control
// that has no active window of its own.
void CQovAxHostWindow::Paint(HDC dc) {
    RECT rc{};
    ::GetClientRect(m_hWnd, &rc);
    // With the top bit set, an OLE colour names a system colour by its low byte: 0x80000005 gives
    // index 5, the window colour. Without it the value is already an RGB colour.
    HBRUSH brush = ::CreateSolidBrush(m_clrBackground & 0x80000000 ? ::GetSysColor(m_clrBackground & 0xFF) : m_clrBackground);
    ::FillRect(dc, &rc, brush);
    ::DeleteObject(brush);
    if (m_spViewObject) {
        RECTL bounds{m_rcPos.left, m_rcPos.top, m_rcPos.right, m_rcPos.bottom};
        m_spViewObject->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
    }
}

// TRUE means the message is finished and lResult is its answer; FALSE leaves it to the caller's
// further handling. Some cases do their work and still return FALSE.
BOOL CQovAxHostWindow::ProcessHostMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    if (hWnd != m_hWnd) return FALSE;
    ComPtr<IOleClientSite> site;
    switch (uMsg) {
    case WM_ERASEBKGND:
        // A windowed control covers the whole window.
        if (m_spUnknown && m_bInPlaceActive && !m_bWindowless) {
            // A nonzero answer says the background is dealt with, which avoids a flash behind the
            // control.
            lResult = 1;
            return TRUE;
        }
        return FALSE;
    case WM_PAINT:
        // The host paints when the control is windowless or not active. A control with an active
        // window paints itself, and without a view object there is nothing to draw.
        if (!m_spViewObject || (m_bInPlaceActive && !m_bWindowless)) return FALSE;
        {
            PAINTSTRUCT ps;
            HDC dc = ::BeginPaint(hWnd, &ps);
            if (dc) Paint(dc);
            ::EndPaint(hWnd, &ps);
        }
        lResult = 0;
        return TRUE;
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
        UpdatePosition();
        // Left unfinished on purpose of the return value: the window's own sizing code still gets
        // to see the message.
        return FALSE;
    case WM_SETFOCUS:
        m_bHaveFocus = TRUE;
        // UI activation gives the control the keyboard. The flag, set by OnUIActivate, keeps the
        // verb from being run again on a control that is already UI active.
        if (m_spOleObject && !m_bUIActive) {
            GetControllingUnknown()->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(site.GetAddressOf()));
            m_spOleObject->DoVerb(OLEIVERB_UIACTIVATE, nullptr, site.Get(), 0, m_hWnd, &m_rcPos);
        }
        if (m_bWindowless && m_spInPlaceObjectWindowless) {
            // Sent after the activation, since a windowless control gets no WM_SETFOCUS of its
            // own.
            m_spInPlaceObjectWindowless->OnWindowMessage(uMsg, wParam, lParam, &lResult);
            return TRUE;
        }
        return FALSE;
    case WM_KILLFOCUS:
        m_bHaveFocus = FALSE;
        return FALSE;
    case WM_MOUSEACTIVATE:
        // A click into the host makes the control UI active before the mouse message itself
        // arrives.
        if (m_spOleObject && !m_bUIActive) {
            GetControllingUnknown()->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(site.GetAddressOf()));
            m_spOleObject->DoVerb(OLEIVERB_UIACTIVATE, nullptr, site.Get(), 0, m_hWnd, &m_rcPos);
        }
        return FALSE;
    case WM_DESTROY: {
        // The control lets go of its site here: that ends the reference cycle between the two.
        ComPtr<IUnknown> keep(GetControllingUnknown());
        ReleaseAll();
        return FALSE;
    }
    case WM_NCDESTROY:
        // The last message a window gets, and so the last chance to remove the property while the
        // handle is valid.
        Detach();
        return FALSE;
    default:
        break;
    }
    // A windowless control has no window of its own: its input comes through the host's.
    bool input = (uMsg >= WM_MOUSEFIRST && uMsg <= WM_MOUSELAST) || (uMsg >= WM_KEYFIRST && uMsg <= WM_KEYLAST) ||
                 uMsg == WM_SETCURSOR || uMsg == WM_CANCELMODE;
    // S_OK from the control means it used the message; another result sends it on to default
    // handling, which the cursor and keyboard messages rely on.
    if (input && m_bWindowless && m_spInPlaceObjectWindowless)
        return m_spInPlaceObjectWindowless->OnWindowMessage(uMsg, wParam, lParam, &lResult) == S_OK;
    return FALSE;
}

// ---- IOleClientSite, IOleWindow, IOleInPlaceSite(Ex, Windowless) ----

STDMETHODIMP CQovAxHostWindow::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
    // The host has no moniker, so a control cannot be linked to through it; the out pointer is
    // still cleared.
    if (ppmk) *ppmk = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CQovAxHostWindow::GetContainer(IOleContainer** ppContainer) {
    if (!ppContainer) return E_POINTER;
    // The host is its own container, and the query adds the reference that the caller has to
    // release.
    return GetControllingUnknown()->QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(ppContainer));
}

STDMETHODIMP CQovAxHostWindow::ShowObject() {
    // A control with its own window shows itself; a windowless one appears only when the host
    // repaints.
    if (m_hWnd && m_bWindowless) ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return S_OK;
}

STDMETHODIMP CQovAxHostWindow::GetWindow(HWND* phwnd) {
    if (!phwnd) return E_POINTER;
    *phwnd = m_hWnd;
    return m_hWnd ? S_OK : E_FAIL;
}

// The older callback, for controls that know nothing of windowless activation, hence the flag is
// cleared. It runs inside DoVerb, before ActivateAx has returned.
STDMETHODIMP CQovAxHostWindow::OnInPlaceActivate() {
    m_bInPlaceActive = TRUE;
    // Keeps the object in the running state while it is active; OnInPlaceDeactivateEx takes the
    // lock back.
    if (m_spOleObject) ::OleLockRunning(m_spOleObject.Get(), TRUE, FALSE);
    m_bWindowless = FALSE;
    if (m_spOleObject)
        m_spOleObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(m_spInPlaceObject.ReleaseAndGetAddressOf()));
    if (m_spInPlaceObject) m_spInPlaceObject->SetObjectRects(&m_rcPos, &m_rcPos);
    return S_OK;
}

// Does the work of OnInPlaceActivate and also learns from the flags whether the control goes
// without a window. FALSE in pfNoRedraw tells the control to redraw itself.
STDMETHODIMP CQovAxHostWindow::OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD dwFlags) {
    if (pfNoRedraw) *pfNoRedraw = FALSE;
    m_bInPlaceActive = TRUE;
    if (m_spOleObject) ::OleLockRunning(m_spOleObject.Get(), TRUE, FALSE);
    m_bWindowless = (dwFlags & ACTIVATE_WINDOWLESS) != 0;
    if (m_spOleObject) {
        // The windowless pointer is fetched only in that mode, because its presence decides where
        // positions and input go.
        if (m_bWindowless)
            m_spOleObject->QueryInterface(IID_IOleInPlaceObjectWindowless,
                                          reinterpret_cast<void**>(m_spInPlaceObjectWindowless.ReleaseAndGetAddressOf()));
        m_spOleObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(m_spInPlaceObject.ReleaseAndGetAddressOf()));
    }
    if (m_spInPlaceObjectWindowless)
        m_spInPlaceObjectWindowless->SetObjectRects(&m_rcPos, &m_rcPos);
    else if (m_spInPlaceObject)
        m_spInPlaceObject->SetObjectRects(&m_rcPos, &m_rcPos);
    return S_OK;
}

STDMETHODIMP CQovAxHostWindow::OnUIActivate() {
    m_bUIActive = TRUE;
    return S_OK;
}

STDMETHODIMP CQovAxHostWindow::GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                                LPRECT lprcPosRect, LPRECT lprcClipRect,
                                                LPOLEINPLACEFRAMEINFO lpFrameInfo) {
    // Both out pointers are cleared before the arguments are checked, so a refused call leaves
    // neither of them stale.
    if (ppFrame) *ppFrame = nullptr;
    if (ppDoc) *ppDoc = nullptr;
    if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect) return E_POINTER;
    HWND frame = m_hWnd;
    while (frame && (::GetWindowLongPtrW(frame, GWL_STYLE) & WS_CHILD)) frame = ::GetParent(frame);
    // Made once per hosted control and reused on later calls; ReleaseAll drops it.
    if (!m_spFrame) {
        auto* window = new (std::nothrow) CQovAxFrameWindow(frame);
        if (!window) return E_OUTOFMEMORY;
        m_spFrame = window;
    }
    *ppFrame = m_spFrame.Get();
    // The caller gets its own reference: after the first call the count is 2, one for m_spFrame
    // and one for the control. No document window is given, which tells the control that frame and
    // document are the same.
    m_spFrame->AddRef();
    *lprcPosRect = m_rcPos;
    *lprcClipRect = m_rcPos;
    if (lpFrameInfo) {
        lpFrameInfo->fMDIApp = FALSE;
        lpFrameInfo->hwndFrame = frame;
        lpFrameInfo->haccel = nullptr;
        // No accelerator table is supplied, so the count has to be 0 to match the null handle.
        lpFrameInfo->cAccelEntries = 0;
    }
    return S_OK;
}

STDMETHODIMP CQovAxHostWindow::OnUIDeactivate(BOOL) {
    m_bUIActive = FALSE;
    return S_OK;
}

STDMETHODIMP CQovAxHostWindow::OnInPlaceDeactivate() { return OnInPlaceDeactivateEx(TRUE); }

STDMETHODIMP CQovAxHostWindow::OnInPlaceDeactivateEx(BOOL) {
    m_bInPlaceActive = FALSE;
    m_bWindowless = FALSE;
    // Dropped at once, so resizing and input no longer reach a control that is not active.
    m_spInPlaceObjectWindowless.Reset();
    m_spInPlaceObject.Reset();
    // Matches the lock taken on activation. The object stays hosted and can be activated again.
    if (m_spOleObject) ::OleLockRunning(m_spOleObject.Get(), FALSE, FALSE);
    return S_OK;
}

// The control asks for a new place and gets it as asked. Confirming through SetObjectRects is what
// actually moves it; the next resize of the window sets the full client area again.
STDMETHODIMP CQovAxHostWindow::OnPosRectChange(LPCRECT lprcPosRect) {
    if (!lprcPosRect) return E_POINTER;
    m_rcPos = *lprcPosRect;
    if (m_spInPlaceObjectWindowless)
        m_spInPlaceObjectWindowless->SetObjectRects(&m_rcPos, &m_rcPos);
    else if (m_spInPlaceObject)
        m_spInPlaceObject->SetObjectRects(&m_rcPos, &m_rcPos);
    return S_OK;
}

// S_FALSE makes the control create a window of its own. The flag is read on activation, so
// changing it does not affect a control that is already active.
STDMETHODIMP CQovAxHostWindow::CanWindowlessActivate() { return m_bCanWindowlessActivate ? S_OK : S_FALSE; }

STDMETHODIMP CQovAxHostWindow::GetCapture() { return m_bCapture ? S_OK : S_FALSE; }

// A windowless control cannot own the mouse capture, so the host's window takes it and the flag
// remembers that it was asked for.
STDMETHODIMP CQovAxHostWindow::SetCapture(BOOL fCapture) {
    if (fCapture) {
        ::SetCapture(m_hWnd);
        m_bCapture = TRUE;
    } else {
        // Released only if it was taken through this method, so a capture held by another window
        // is left alone.
        if (m_bCapture) ::ReleaseCapture();
        m_bCapture = FALSE;
    }
    return S_OK;
}

STDMETHODIMP CQovAxHostWindow::GetFocus() { return m_bHaveFocus ? S_OK : S_FALSE; }

STDMETHODIMP CQovAxHostWindow::SetFocus(BOOL fFocus) {
    m_bHaveFocus = fFocus;
    // Only taking the focus reaches the system; giving it up just clears the flag. Setting it
    // sends WM_SETFOCUS to the host's window, which forwards it to a windowless control.
    if (fFocus && m_hWnd) ::SetFocus(m_hWnd);
    return S_OK;
}

// Lends the control a device context of the host's window; it must come back through ReleaseDC
// below. The rectangle and flags are ignored, so drawing is neither clipped nor buffered.
STDMETHODIMP CQovAxHostWindow::GetDC(LPCRECT, DWORD, HDC* phDC) {
    if (!phDC) return E_POINTER;
    *phDC = ::GetDC(m_hWnd);
    return *phDC ? S_OK : E_FAIL;
}

STDMETHODIMP CQovAxHostWindow::ReleaseDC(HDC hDC) {
    ::ReleaseDC(m_hWnd, hDC);
    return S_OK;
}

STDMETHODIMP CQovAxHostWindow::InvalidateRect(LPCRECT pRect, BOOL fErase) {
    ::InvalidateRect(m_hWnd, pRect, fErase);
    return S_OK;
}

STDMETHODIMP CQovAxHostWindow::InvalidateRgn(HRGN hRGN, BOOL fErase) {
    ::InvalidateRgn(m_hWnd, hRGN, fErase);
    return S_OK;
}

// A windowless control has no window procedure to fall back on, so default handling runs on the
// host's window.
STDMETHODIMP CQovAxHostWindow::OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) {
    if (!plResult) return E_POINTER;
    *plResult = ::DefWindowProcW(m_hWnd, msg, wParam, lParam);
    return S_OK;
}

// ---- IOleControlSite, IOleContainer, IObjectWithSite, IServiceProvider ----

STDMETHODIMP CQovAxHostWindow::GetExtendedControl(IDispatch** ppDisp) {
    if (!ppDisp) return E_POINTER;
    *ppDisp = nullptr;
    if (!m_spOleObject) return E_FAIL;
    // No wrapper object is put around the control, so what is returned is its own IDispatch.
    return m_spOleObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(ppDisp));
}

STDMETHODIMP CQovAxHostWindow::EnumObjects(DWORD, IEnumUnknown** ppenum) {
    if (ppenum) *ppenum = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CQovAxHostWindow::SetSite(IUnknown* pUnkSite) {
    m_spSite = pUnkSite;
    return S_OK;
}

// Returns the site given to the host itself, which is not the site the host provides to its
// control.
STDMETHODIMP CQovAxHostWindow::GetSite(REFIID riid, void** ppvSite) {
    if (!ppvSite) return E_POINTER;
    *ppvSite = nullptr;
    if (!m_spSite) return E_FAIL;
    return m_spSite->QueryInterface(riid, ppvSite);
}

STDMETHODIMP CQovAxHostWindow::QueryService(REFGUID guidService, REFIID riid, void** ppvObject) {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    ComPtr<IServiceProvider> provider;
    // The host has no services of its own: requests go one level up to its site, and fail if there
    // is none or it offers no services.
    if (m_spSite && SUCCEEDED(m_spSite.As(&provider))) return provider->QueryService(guidService, riid, ppvObject);
    return E_NOINTERFACE;
}

// ---- IAdviseSink ----

STDMETHODIMP_(void) CQovAxHostWindow::OnViewChange(DWORD, LONG) {
    // Repaints in the same cases in which WM_PAINT draws the control. An active control with its
    // own window updates itself.
    if (m_hWnd && (m_bWindowless || !m_bInPlaceActive)) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// ---- ambient properties ----

STDMETHODIMP CQovAxHostWindow::GetTypeInfoCount(UINT* pctinfo) {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

STDMETHODIMP CQovAxHostWindow::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo) *ppTInfo = nullptr;
    return E_NOTIMPL;
}

// Serves the values as automation variants. DISP_E_MEMBERNOTFOUND matters to Invoke, which then
// asks the user's dispatch.
HRESULT CQovAxHostWindow::AmbientGet(DISPID id, VARIANT* result) {
    if (!result) return E_POINTER;
    ::VariantInit(result);
    switch (id) {
    case DISPID_AMBIENT_BACKCOLOR:
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(m_clrBackground);
        return S_OK;
    case DISPID_AMBIENT_FORECOLOR:
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(m_clrForeground);
        return S_OK;
    case DISPID_AMBIENT_LOCALEID:
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(m_lcidLocaleID);
        return S_OK;
    case DISPID_AMBIENT_USERMODE:
        result->vt = VT_BOOL;
        result->boolVal = VBool(m_bUserMode);
        return S_OK;
    case DISPID_AMBIENT_DISPLAYASDEFAULT:
        result->vt = VT_BOOL;
        result->boolVal = VBool(m_bDisplayAsDefault);
        return S_OK;
    case DISPID_AMBIENT_MESSAGEREFLECT:
        result->vt = VT_BOOL;
        result->boolVal = VBool(m_bMessageReflect);
        return S_OK;
    case DISPID_AMBIENT_SHOWGRABHANDLES:
    // Shared with the hatching property: both are fixed at false, as the host has no design-time
    // decorations.
    case DISPID_AMBIENT_SHOWHATCHING:
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_FALSE;
        return S_OK;
    case DISPID_AMBIENT_FONT: {
        IFontDisp* font = nullptr;
        HRESULT hr = get_Font(&font);
        if (FAILED(hr)) return hr;
        result->vt = VT_DISPATCH;
        // get_Font already added a reference; it passes into the variant and is released when the
        // caller clears that.
        result->pdispVal = font;
        return S_OK;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CQovAxHostWindow::AmbientPut(DISPID id, const VARIANT& value) {
    // Conversion works on a separate variant, so the caller's argument keeps its type. A short of
    // 5 is accepted as a long, while a value that cannot be converted gives DISP_E_TYPEMISMATCH.
    CQovVariant v(value);
    switch (id) {
    case DISPID_AMBIENT_BACKCOLOR:
        if (FAILED(v.ChangeType(VT_I4))) return DISP_E_TYPEMISMATCH;
        return put_BackColor(static_cast<OLE_COLOR>(v.Get()->lVal));
    case DISPID_AMBIENT_FORECOLOR:
        if (FAILED(v.ChangeType(VT_I4))) return DISP_E_TYPEMISMATCH;
        return put_ForeColor(static_cast<OLE_COLOR>(v.Get()->lVal));
    case DISPID_AMBIENT_LOCALEID:
        if (FAILED(v.ChangeType(VT_I4))) return DISP_E_TYPEMISMATCH;
        return put_LocaleID(static_cast<LCID>(v.Get()->lVal));
    case DISPID_AMBIENT_USERMODE:
    case DISPID_AMBIENT_DISPLAYASDEFAULT:
    case DISPID_AMBIENT_MESSAGEREFLECT:
        if (FAILED(v.ChangeType(VT_BOOL))) return DISP_E_TYPEMISMATCH;
        // The setters store the value and notify the control, so Invoke must not announce these
        // changes a second time.
        if (id == DISPID_AMBIENT_USERMODE) return put_UserMode(v.Get()->boolVal);
        if (id == DISPID_AMBIENT_DISPLAYASDEFAULT) return put_DisplayAsDefault(v.Get()->boolVal);
        return put_MessageReflect(v.Get()->boolVal);
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// Entry point through which a control reads ambient properties by their ids. The host's own table
// is asked first, then the user's dispatch.
STDMETHODIMP CQovAxHostWindow::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                      DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                      UINT* puArgErr) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    HRESULT hr = DISP_E_MEMBERNOTFOUND;
    const bool put = (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    if (put) {
        if (!pDispParams || pDispParams->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        hr = AmbientPut(dispIdMember, pDispParams->rgvarg[0]);
    } else if (wFlags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) {
        // A caller may leave out the result. The value is then made in the scratch variant and
        // cleared, so a font reference taken on the way is not lost.
        VARIANT scratch;
        hr = AmbientGet(dispIdMember, pVarResult ? pVarResult : &scratch);
        if (!pVarResult && SUCCEEDED(hr)) ::VariantClear(&scratch);
    }
    // What the host does not know, the user's ambient dispatch may answer.
    if (hr == DISP_E_MEMBERNOTFOUND && m_spAmbientDispatch) {
        hr = m_spAmbientDispatch->Invoke(dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo,
                                         puArgErr);
        // A property set by the user's dispatch passes through none of the host's setters, so the
        // control is told from here.
        if (SUCCEEDED(hr) && put) FireAmbientPropertyChange(dispIdMember);
    }
    return hr;
}

// Reaches the control through IOleControl; with nothing hosted, or without that interface, the
// change passes silently.
void CQovAxHostWindow::FireAmbientPropertyChange(DISPID id) {
    ComPtr<IOleControl> control;
    if (m_spOleObject && SUCCEEDED(m_spOleObject.As(&control))) control->OnAmbientPropertyChange(id);
}

// The ambient properties as the host's user sets them; a control hears of every change of one it
// reads as an ambient property.
HRESULT CQovAxHostWindow::AmbientChanged(DISPID id) {
    FireAmbientPropertyChange(id);
    return S_OK;
}

STDMETHODIMP CQovAxHostWindow::put_AllowWindowlessActivation(VARIANT_BOOL b) {
    m_bCanWindowlessActivate = b != VARIANT_FALSE;
    return S_OK;
}
STDMETHODIMP CQovAxHostWindow::get_AllowWindowlessActivation(VARIANT_BOOL* pb) { return Give(pb, VBool(m_bCanWindowlessActivate)); }
STDMETHODIMP CQovAxHostWindow::put_BackColor(OLE_COLOR clr) {
    m_clrBackground = clr;
    // No erase is requested because Paint fills the whole client area itself.
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return AmbientChanged(DISPID_AMBIENT_BACKCOLOR);
}
STDMETHODIMP CQovAxHostWindow::get_BackColor(OLE_COLOR* pclr) { return Give(pclr, m_clrBackground); }
STDMETHODIMP CQovAxHostWindow::put_ForeColor(OLE_COLOR clr) {
    m_clrForeground = clr;
    return AmbientChanged(DISPID_AMBIENT_FORECOLOR);
}
STDMETHODIMP CQovAxHostWindow::get_ForeColor(OLE_COLOR* pclr) { return Give(pclr, m_clrForeground); }
STDMETHODIMP CQovAxHostWindow::put_LocaleID(LCID lcid) {
    m_lcidLocaleID = lcid;
    return AmbientChanged(DISPID_AMBIENT_LOCALEID);
}
STDMETHODIMP CQovAxHostWindow::get_LocaleID(LCID* plcid) { return Give(plcid, m_lcidLocaleID); }
STDMETHODIMP CQovAxHostWindow::put_UserMode(VARIANT_BOOL b) {
    // Any nonzero value counts as true and reads back as VARIANT_TRUE: a caller that puts 1 gets
    // -1.
    m_bUserMode = b != VARIANT_FALSE;
    return AmbientChanged(DISPID_AMBIENT_USERMODE);
}
STDMETHODIMP CQovAxHostWindow::get_UserMode(VARIANT_BOOL* pb) { return Give(pb, VBool(m_bUserMode)); }
STDMETHODIMP CQovAxHostWindow::put_DisplayAsDefault(VARIANT_BOOL b) {
    m_bDisplayAsDefault = b != VARIANT_FALSE;
    return AmbientChanged(DISPID_AMBIENT_DISPLAYASDEFAULT);
}
STDMETHODIMP CQovAxHostWindow::get_DisplayAsDefault(VARIANT_BOOL* pb) { return Give(pb, VBool(m_bDisplayAsDefault)); }
// Passing null removes the font, and the next read builds the default one again.
STDMETHODIMP CQovAxHostWindow::put_Font(IFontDisp* pFont) {
    m_spFont = pFont;
    return AmbientChanged(DISPID_AMBIENT_FONT);
}
// Hands out the stored font with a reference for the caller. A failed creation leaves m_spFont
// empty, so the next call tries again.
STDMETHODIMP CQovAxHostWindow::get_Font(IFontDisp** ppFont) {
    if (!ppFont) return E_POINTER;
    *ppFont = nullptr;
    if (!m_spFont) {
        // The default GUI font, made on first use.
        LOGFONTW lf{};
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
        HDC screen = ::GetDC(nullptr);
        int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
        ::ReleaseDC(nullptr, screen);
        FONTDESC fd{};
        fd.cbSizeofstruct = sizeof(fd);
        fd.lpstrName = lf.lfFaceName;
        // A negative lfHeight is a character height in pixels, so its sign is dropped. At 96 dpi,
        // -12 gives 12 * 72 / 96 = 9 points.
        LONG points = ::MulDiv(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight, 72, dpi > 0 ? dpi : 96);
        // The size is a currency value, scaled by 10000: 9 points are stored as 90000.
        fd.cySize.int64 = static_cast<LONGLONG>(points) * 10000;
        fd.sWeight = static_cast<SHORT>(lf.lfWeight);
        fd.sCharset = lf.lfCharSet;
        fd.fItalic = lf.lfItalic;
        fd.fUnderline = lf.lfUnderline;
        fd.fStrikethrough = lf.lfStrikeOut;
        HRESULT hr = ::OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void**>(m_spFont.GetAddressOf()));
        if (FAILED(hr)) return hr;
    }
    *ppFont = m_spFont.Get();
    m_spFont->AddRef();
    return S_OK;
}

STDMETHODIMP CQovAxHostWindow::put_MessageReflect(VARIANT_BOOL b) {
    m_bMessageReflect = b != VARIANT_FALSE;
    return AmbientChanged(DISPID_AMBIENT_MESSAGEREFLECT);
}
STDMETHODIMP CQovAxHostWindow::get_MessageReflect(VARIANT_BOOL* pb) { return Give(pb, VBool(m_bMessageReflect)); }
STDMETHODIMP CQovAxHostWindow::get_ShowGrabHandles(VARIANT_BOOL* pb) { return Give(pb, VARIANT_BOOL(VARIANT_FALSE)); }
STDMETHODIMP CQovAxHostWindow::get_ShowHatching(VARIANT_BOOL* pb) { return Give(pb, VARIANT_BOOL(VARIANT_FALSE)); }
STDMETHODIMP CQovAxHostWindow::put_DocHostFlags(DWORD dw) {
    // No notice goes to the control; it gets the value when it calls GetHostInfo.
    m_dwDocHostFlags = dw;
    return S_OK;
}
STDMETHODIMP CQovAxHostWindow::get_DocHostFlags(DWORD* pdw) { return Give(pdw, m_dwDocHostFlags); }
STDMETHODIMP CQovAxHostWindow::put_DocHostDoubleClickFlags(DWORD dw) {
    m_dwDocHostDoubleClickFlags = dw;
    return S_OK;
}
STDMETHODIMP CQovAxHostWindow::get_DocHostDoubleClickFlags(DWORD* pdw) { return Give(pdw, m_dwDocHostDoubleClickFlags); }
STDMETHODIMP CQovAxHostWindow::put_AllowContextMenu(VARIANT_BOOL b) {
    m_bAllowContextMenu = b != VARIANT_FALSE;
    return S_OK;
}
STDMETHODIMP CQovAxHostWindow::get_AllowContextMenu(VARIANT_BOOL* pb) { return Give(pb, VBool(m_bAllowContextMenu)); }
STDMETHODIMP CQovAxHostWindow::put_AllowShowUI(VARIANT_BOOL b) {
    m_bAllowShowUI = b != VARIANT_FALSE;
    return S_OK;
}
STDMETHODIMP CQovAxHostWindow::get_AllowShowUI(VARIANT_BOOL* pb) { return Give(pb, VBool(m_bAllowShowUI)); }
STDMETHODIMP CQovAxHostWindow::put_OptionKeyPath(BSTR bstr) {
    m_bstrOptionKeyPath = CQovBstr(static_cast<const wchar_t*>(bstr));
    return S_OK;
}
STDMETHODIMP CQovAxHostWindow::get_OptionKeyPath(BSTR* pbstr) {
    return Give(pbstr, m_bstrOptionKeyPath.Get() ? ::SysAllocString(m_bstrOptionKeyPath.Get()) : BSTR(nullptr));
}

// Kept as the fallback of Invoke for properties the host does not know. Setting it sends no change
// notice.
STDMETHODIMP CQovAxHostWindow::SetAmbientDispatch(IDispatch* pDispatch) {
    m_spAmbientDispatch = pDispatch;
    return S_OK;
}

// ---- IDocHostUIHandler ----

STDMETHODIMP CQovAxHostWindow::ShowContextMenu(DWORD dwID, POINT* ppt, IUnknown* pcmdtReserved,
                                               IDispatch* pdispReserved) {
    // For the caller S_OK means the host has dealt with the menu, so none appears, and S_FALSE
    // lets the control show its own. Allowing the menu therefore maps to S_FALSE.
    HRESULT hr = m_bAllowContextMenu ? S_FALSE : S_OK;
    if (m_spUIHandler) {
        // The automation interface takes plain coordinates, so the point is split up; a null point
        // counts as 0, 0. The handler can overwrite hr, which starts out as the host's own answer.
        POINT pt = ppt ? *ppt : POINT{0, 0};
        m_spUIHandler->ShowContextMenu(dwID, static_cast<DWORD>(pt.x), static_cast<DWORD>(pt.y), pcmdtReserved,
                                       pdispReserved, &hr);
    }
    return hr;
}

STDMETHODIMP CQovAxHostWindow::GetHostInfo(DOCHOSTUIINFO* pInfo) {
    if (!pInfo) return E_POINTER;
    // The host's values go in first, so a handler that changes nothing leaves them in force.
    pInfo->dwFlags = m_dwDocHostFlags;
    pInfo->dwDoubleClick = m_dwDocHostDoubleClickFlags;
    if (m_spUIHandler) return m_spUIHandler->GetHostInfo(&pInfo->dwFlags, &pInfo->dwDoubleClick);
    return S_OK;
}

STDMETHODIMP CQovAxHostWindow::ShowUI(DWORD dwID, IOleInPlaceActiveObject* pActiveObject,
                                      IOleCommandTarget* pCommandTarget, IOleInPlaceFrame* pFrame,
                                      IOleInPlaceUIWindow* pDoc) {
    // The same reversal as for the context menu: S_OK says the host shows its own interface,
    // S_FALSE leaves that to the control.
    HRESULT hr = m_bAllowShowUI ? S_FALSE : S_OK;
    if (m_spUIHandler) m_spUIHandler->ShowUI(dwID, pActiveObject, pCommandTarget, pFrame, pDoc, &hr);
    return hr;
}

STDMETHODIMP CQovAxHostWindow::HideUI() { return m_spUIHandler ? m_spUIHandler->HideUI() : S_OK; }

STDMETHODIMP CQovAxHostWindow::UpdateUI() { return m_spUIHandler ? m_spUIHandler->UpdateUI() : S_OK; }

STDMETHODIMP CQovAxHostWindow::EnableModeless(BOOL fEnable) {
    return m_spUIHandler ? m_spUIHandler->EnableModeless(VBool(fEnable)) : S_OK;
}

STDMETHODIMP CQovAxHostWindow::OnDocWindowActivate(BOOL fActivate) {
    return m_spUIHandler ? m_spUIHandler->OnDocWindowActivate(VBool(fActivate)) : S_OK;
}

STDMETHODIMP CQovAxHostWindow::OnFrameWindowActivate(BOOL fActivate) {
    return m_spUIHandler ? m_spUIHandler->OnFrameWindowActivate(VBool(fActivate)) : S_OK;
}

STDMETHODIMP CQovAxHostWindow::ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fRameWindow) {
    if (!m_spUIHandler) return S_OK;
    // The handler takes four numbers in place of a rectangle, and a null border becomes all zeros.
    RECT rc = prcBorder ? *prcBorder : RECT{};
    return m_spUIHandler->ResizeBorder(rc.left, rc.top, rc.right, rc.bottom, pUIWindow, VBool(fRameWindow));
}

STDMETHODIMP CQovAxHostWindow::TranslateAccelerator(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) {
    // S_FALSE leaves the key to the control; that is the answer without a handler or a message.
    HRESULT hr = S_FALSE;
    if (m_spUIHandler && lpMsg) {
        // A GUID in text form has 38 characters with its braces, and the terminator makes 39, so
        // 40 are enough.
        wchar_t guid[40] = {};
        if (pguidCmdGroup) ::StringFromGUID2(*pguidCmdGroup, guid, 40);
        CQovBstr group(guid);
        m_spUIHandler->TranslateAccelerator(reinterpret_cast<DWORD_PTR>(lpMsg->hwnd), lpMsg->message, lpMsg->wParam,
                                            static_cast<DWORD_PTR>(lpMsg->lParam), group, nCmdID, &hr);
    }
    return hr;
}

// A handler decides alone: even if it gives no path, the one stored in the host is not used. The
// returned string is a task memory copy that the caller frees.
STDMETHODIMP CQovAxHostWindow::GetOptionKeyPath(LPOLESTR* pchKey, DWORD dw) {
    if (!pchKey) return E_POINTER;
    *pchKey = nullptr;
    if (m_spUIHandler) {
        CQovBstr key;
        HRESULT hr = m_spUIHandler->GetOptionKeyPath(key.Address(), dw);
        if (SUCCEEDED(hr) && key.Get()) *pchKey = CoTaskCopy(key.Get());
        return hr;
    }
    if (!m_bstrOptionKeyPath.Get()) return S_FALSE;
    *pchKey = CoTaskCopy(m_bstrOptionKeyPath.Get());
    return *pchKey ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CQovAxHostWindow::GetDropTarget(IDropTarget* pDropTarget, IDropTarget** ppDropTarget) {
    if (!ppDropTarget) return E_POINTER;
    *ppDropTarget = nullptr;
    // Without a handler the refusal makes the control keep its own drop target.
    if (!m_spUIHandler) return E_NOTIMPL;
    ComPtr<IUnknown> target;
    HRESULT hr = m_spUIHandler->GetDropTarget(pDropTarget, target.GetAddressOf());
    // The handler returns a plain IUnknown, so the interface the caller expects is queried here.
    // If it is lacking, the out pointer stays null and the handler's result is still returned.
    if (target) target->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(ppDropTarget));
    return hr;
}

STDMETHODIMP CQovAxHostWindow::GetExternal(IDispatch** ppDispatch) {
    if (!ppDispatch) return E_POINTER;
    *ppDispatch = nullptr;
    // With a handler set, the object from SetExternalDispatch is not consulted.
    if (m_spUIHandler) return m_spUIHandler->GetExternal(ppDispatch);
    if (!m_spExternalDispatch) return S_FALSE;
    *ppDispatch = m_spExternalDispatch.Get();
    m_spExternalDispatch->AddRef();
    return S_OK;
}

// Gives the handler the chance to replace an address before it is loaded. S_FALSE means it was not
// changed.
STDMETHODIMP CQovAxHostWindow::TranslateUrl(DWORD dwTranslate, LPWSTR pchURLIn, LPWSTR* ppchURLOut) {
    if (!ppchURLOut) return E_POINTER;
    *ppchURLOut = nullptr;
    if (!m_spUIHandler) return S_FALSE;
    CQovBstr in(pchURLIn), out;
    HRESULT hr = m_spUIHandler->TranslateUrl(dwTranslate, in, out.Address());
    // Copied from the handler's BSTR into task memory, since the two kinds of string are freed by
    // different functions.
    if (out.Get()) *ppchURLOut = CoTaskCopy(out.Get());
    return hr;
}

STDMETHODIMP CQovAxHostWindow::FilterDataObject(IDataObject* pDO, IDataObject** ppDORet) {
    if (!ppDORet) return E_POINTER;
    *ppDORet = nullptr;
    if (!m_spUIHandler) return S_FALSE;
    ComPtr<IUnknown> filtered;
    HRESULT hr = m_spUIHandler->FilterDataObject(pDO, filtered.GetAddressOf());
    // The query adds the caller's reference; the local one on the handler's object ends with this
    // method.
    if (filtered) filtered->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(ppDORet));
    return hr;
}
