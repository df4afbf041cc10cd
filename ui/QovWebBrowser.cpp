/*
 * Hosts the WebBrowser ActiveX control in a window and turns its events into calls on overridable
 * handlers. OnCreateWindow fetches the control from the window, subscribes to its events and
 * installs this object as the document's UI handler and m_ambient as the source of ambient
 * properties. From then on events arrive through OnSinkEvent, while the UI handler and
 * CAmbient::Invoke answer the control's questions from the m_b option members. Navigation goes out
 * through DoNavigate, whose time stamp also decides whether SetZoom acts at once or leaves the
 * zoom for the document-complete event. m_spWebBrowser is null before creation and after
 * destruction, so the methods that use it test it first.
 */
#include "ui/QovWebBrowser.h"

#include <exdispid.h>
#include <mshtmdid.h>

#include "foundation/QovPath.h"
#include "foundation/QovShell.h"
#include "foundation/QovURL.h"
#include "winlayer/strings.h"

namespace {

const CLSID kClsidWebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};

// A frame inside a page may show an existing local file of these kinds, or any web address.
bool FrameMayNavigate(const std::wstring& url) {
    CQovURL parsed(url, 0, true);
    // A file URL of another computer: even asking whether the file exists would connect to it.
    if (wstr::StartsWith(parsed.GetURL(), L"\\\\") || wstr::StartsWith(parsed.GetFilePath(), L"\\\\"))
        return false;
    // Anything that does not parse as a local file passes here, so the existence and extension
    // tests below apply to local files alone.
    if (!parsed.IsLocalFile()) return true;
    std::wstring path = parsed.GetFilePath();
    if (!QovIsFileExists(path)) return false;  // missing, or a folder
    // The extension is lowered first because the comparison is exact: Photo.JPG yields .jpg and
    // passes, while an existing report.pdf matches nothing in the list and is refused.
    std::wstring ext = wstr::Lower(QovExtractFileExt(path));
    for (const wchar_t* allowed : {L".htm", L".html", L".txt", L".png", L".bmp", L".jpg"})
        if (ext == allowed) return true;
    return false;
}

// Copies a one-dimensional SAFEARRAY into a vector, so that handlers need not deal with VARIANTs.
// A null variant, one without an array, another number of dimensions, an empty array or a failed
// lock all give an empty vector.
std::vector<BYTE> PostDataBytes(const VARIANT* v) {
    std::vector<BYTE> bytes;
    if (!v || !(v->vt & VT_ARRAY)) return bytes;
    // With VT_BYREF the variant holds a pointer to the array pointer, which needs one more
    // dereference and may itself be null.
    SAFEARRAY* sa = (v->vt & VT_BYREF) ? (v->pparray ? *v->pparray : nullptr) : v->parray;
    LONG lo = 0, hi = -1;
    if (!sa || ::SafeArrayGetDim(sa) != 1 || FAILED(::SafeArrayGetLBound(sa, 1, &lo)) ||
        FAILED(::SafeArrayGetUBound(sa, 1, &hi)) || hi < lo)
        return bytes;
    void* data = nullptr;
    if (FAILED(::SafeArrayAccessData(sa, &data))) return bytes;
    const BYTE* p = static_cast<const BYTE*>(data);
    // Both bounds are inclusive, hence the + 1: bounds 0 and 4 give 5 bytes. The copy has to be
    // made before the array is unlocked, as p is valid only while it is locked.
    bytes.assign(p, p + (hi - lo + 1));
    ::SafeArrayUnaccessData(sa);
    return bytes;
}

std::wstring& WebBrowserProgId() {
    // One string shared by all CAtlBrowser windows. It starts empty, which Create takes to mean
    // that the lookup has not succeeded yet.
    static std::wstring progId;
    return progId;
}

}  // namespace

// ---- CQovWebBrowserBase ----

CQovWebBrowserBase::CQovWebBrowserBase() : CQovDispEventSink(DIID_DWebBrowserEvents2) {}

// Adds the two interfaces implemented here and leaves every other request to the event sink base.
STDMETHODIMP CQovWebBrowserBase::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == __uuidof(IZoomEvents)) {
        *ppv = static_cast<IZoomEvents*>(this);
        return S_OK;
    }
    if (riid == __uuidof(IQovBrowserScriptError)) {
        *ppv = static_cast<IQovBrowserScriptError*>(this);
        return S_OK;
    }
    return CQovDispEventSink::QueryInterface(riid, ppv);
}

// The members are read at the moment the control calls GetHostInfo, so an option changed later has
// no effect until the control asks again.
DWORD CQovWebBrowserBase::GetHostFlags() {
    DWORD flags = DOCHOSTUIFLAG_THEME;
    if (m_bDisableScriptInactive) flags |= DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE;
    if (m_bNo3DBorder) flags |= DOCHOSTUIFLAG_NO3DBORDER;
    if (m_bNoScroll) flags |= DOCHOSTUIFLAG_SCROLL_NO;
    if (m_bDialog) flags |= DOCHOSTUIFLAG_DIALOG;
    if (m_bOpenNewWindow) flags |= DOCHOSTUIFLAG_OPENNEWWIN;
    return flags;
}

void CQovWebBrowserBase::OnCommandStateChange(long command, BOOL enable) {
    // The event also reports commands other than forward and back; those match neither test and
    // leave both members as they were.
    if (command == CSC_NAVIGATEFORWARD) m_bCanGoForward = enable;
    else if (command == CSC_NAVIGATEBACK) m_bCanGoBack = enable;
}

HRESULT CQovWebBrowserBase::ExecDocumentCommand(const GUID* group, DWORD id, DWORD option, VARIANT* in, VARIANT* out) {
    ComPtr<IDispatch> document = GetDocumentDispatch();
    if (!document) return E_FAIL;
    ComPtr<IOleCommandTarget> target;
    if (FAILED(document.As(&target))) return E_NOINTERFACE;
    // A COM call raises nothing: its failure is the HRESULT.
    return target->Exec(group, id, option, in, out);
}

// Shared body of Navigate and Navigate2. With second set the URL travels as a VARIANT through the
// control's Navigate2, otherwise as a BSTR through its Navigate; the remaining arguments are the
// same for both.
HRESULT CQovWebBrowserBase::DoNavigate(bool second, LPCWSTR url, long flags, LPCWSTR targetFrame,
                                       const BYTE* postData, DWORD postDataLength, LPCWSTR headers) {
    // Stamped before the control is even checked, so SetZoom's 500 ms guard counts from the
    // request and not from the start of loading.
    m_dwLastNavigateTick = ::GetTickCount();
    if (!m_spWebBrowser) return E_FAIL;
    CQovVariant vFlags(flags), vTarget, vPost, vHeaders;
    if (targetFrame) vTarget = CQovVariant(targetFrame);
    if (postData && postDataLength) {
        // The post body must be an array of bytes with lower bound 0, so 5 bytes get the bounds 0
        // to 4. A null pointer or a zero length skips this block and vPost stays as constructed.
        SAFEARRAY* sa = ::SafeArrayCreateVector(VT_UI1, 0, postDataLength);
        if (!sa) return E_OUTOFMEMORY;
        void* data = nullptr;
        if (SUCCEEDED(::SafeArrayAccessData(sa, &data))) {
            memcpy(data, postData, postDataLength);
            ::SafeArrayUnaccessData(sa);
        }
        vPost.Get()->vt = VT_ARRAY | VT_UI1;
        vPost.Get()->parray = sa;
    }
    if (headers) vHeaders = CQovVariant(headers);
    if (second) {
        CQovVariant vUrl(url);
        return m_spWebBrowser->Navigate2(vUrl.Get(), vFlags.Get(), vTarget.Get(), vPost.Get(), vHeaders.Get());
    }
    CQovBstr bstrUrl(url);
    return m_spWebBrowser->Navigate(bstrUrl, vFlags.Get(), vTarget.Get(), vPost.Get(), vHeaders.Get());
}

HRESULT CQovWebBrowserBase::Navigate(LPCWSTR url, long flags, LPCWSTR targetFrame, const BYTE* postData,
                                     DWORD postDataLength, LPCWSTR headers) {
    return DoNavigate(false, url, flags, targetFrame, postData, postDataLength, headers);
}

HRESULT CQovWebBrowserBase::Navigate2(LPCWSTR url, long flags, LPCWSTR targetFrame, const BYTE* postData,
                                      DWORD postDataLength, LPCWSTR headers) {
    return DoNavigate(true, url, flags, targetFrame, postData, postDataLength, headers);
}

ComPtr<IDispatch> CQovWebBrowserBase::GetDocumentDispatch() {
    ComPtr<IDispatch> document;
    if (m_spWebBrowser) m_spWebBrowser->get_Document(document.GetAddressOf());
    return document;
}

// Null when there is no control, no document, or a document that does not offer IHTMLDocument2,
// which can happen when the control shows something other than HTML. Callers must test the result.
ComPtr<IHTMLDocument2> CQovWebBrowserBase::GetDocument() {
    ComPtr<IHTMLDocument2> document;
    ComPtr<IDispatch> dispatch = GetDocumentDispatch();
    if (dispatch) dispatch.As(&document);
    return document;
}

HRESULT CQovWebBrowserBase::SetSilent(BOOL silent) {
    // S_FALSE is a success code, so a caller using SUCCEEDED cannot tell a missing control from a
    // setting that was applied.
    if (!m_spWebBrowser) return S_FALSE;
    return m_spWebBrowser->put_Silent(silent ? VARIANT_TRUE : VARIANT_FALSE);
}

BOOL CQovWebBrowserBase::HasOpticalZoom() { return QovIsMshtml7OrLater() ? TRUE : FALSE; }

void CQovWebBrowserBase::SetZoom(int percent, BOOL guard) {
    if (!HasOpticalZoom()) return;
    // A value of -1 marks the pending zoom as unset. The request is remembered before the guard is
    // tested, so that a call turned away below can still be carried out when the document
    // completes.
    if (m_nPendingZoom == -1) m_nPendingZoom = percent;
    // Unsigned subtraction keeps this right when the tick count wraps: a navigation at 0xFFFFFF38
    // and a call at tick 100 are 300 ms apart, so the call returns here.
    if (guard && ::GetTickCount() - m_dwLastNavigateTick < 500) return;
    CQovVariant in(percent);
    ExecDocumentCommand(nullptr, OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, in.Get(), nullptr);
    OnZoomChanged();
}

// ---- the document host's UI handler ----

STDMETHODIMP CQovWebBrowserBase::ShowContextMenu(DWORD, DWORD, DWORD, IUnknown*, IDispatch*, HRESULT* dwRetVal) {
    if (!m_bNoContextMenu) return S_FALSE;  // the browser shows its own menu
    // S_OK tells the control that the host has dealt with the menu, so none appears.
    if (dwRetVal) *dwRetVal = S_OK;
    return S_OK;
}

STDMETHODIMP CQovWebBrowserBase::GetHostInfo(DWORD* pdwFlags, DWORD*) {
    if (pdwFlags) *pdwFlags = GetHostFlags();
    return S_OK;
}

// Like the four handlers after it, this clears the out pointer and returns S_FALSE: the host
// supplies nothing of its own and the control keeps its default behaviour.
STDMETHODIMP CQovWebBrowserBase::GetOptionKeyPath(BSTR* pbstrKey, DWORD) {
    if (pbstrKey) *pbstrKey = nullptr;
    return S_FALSE;
}

STDMETHODIMP CQovWebBrowserBase::GetDropTarget(IUnknown*, IUnknown** ppDropTarget) {
    if (ppDropTarget) *ppDropTarget = nullptr;
    return S_FALSE;
}

STDMETHODIMP CQovWebBrowserBase::GetExternal(IDispatch** ppDispatch) {
    if (ppDispatch) *ppDispatch = nullptr;
    return S_FALSE;
}

STDMETHODIMP CQovWebBrowserBase::TranslateUrl(DWORD, BSTR, BSTR* pbstrURLOut) {
    if (pbstrURLOut) *pbstrURLOut = nullptr;
    return S_FALSE;
}

STDMETHODIMP CQovWebBrowserBase::FilterDataObject(IUnknown*, IUnknown** ppDORet) {
    if (ppDORet) *ppDORet = nullptr;
    return S_FALSE;
}

// ---- the download-control ambient property ----

STDMETHODIMP CQovWebBrowserBase::CAmbient::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
        *ppv = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CQovWebBrowserBase::CAmbient::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                                  EXCEPINFO*, UINT*) {
    // Answers a single property, and only while the owner's m_bNoActiveContent is set. Any other
    // id, or a call that is not a property read, is reported as an unknown member.
    if (id != DISPID_AMBIENT_DLCONTROL || !m_owner->m_bNoActiveContent || !(flags & DISPATCH_PROPERTYGET))
        return DISP_E_MEMBERNOTFOUND;
    if (!result) return E_POINTER;
    ::VariantInit(result);
    result->vt = VT_I4;
    result->lVal = static_cast<LONG>(QOV_DLCTL_NO_ACTIVE_CONTENT);
    return S_OK;
}

// ---- creation and destruction ----

LRESULT CQovWebBrowserBase::OnCreateWindow(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = QovAxWindowOnCreate(hWnd, uMsg, wParam, lParam, nullptr);
    // Passing -1 on makes window creation fail, as WM_CREATE requires.
    if (result == -1) return -1;
    CQovAxWindow window(hWnd);
    if (SUCCEEDED(window.QueryControl(m_spWebBrowser.ReleaseAndGetAddressOf()))) {
        // Without events there is no control for this window either.
        if (FAILED(DispEventAdvise(m_spWebBrowser.Get()))) m_spWebBrowser.Reset();
    }
    ComPtr<IAxWinHostWindow> host;
    if (SUCCEEDED(window.QueryHost(host.GetAddressOf())))
        host->SetExternalUIHandler(static_cast<IDocHostUIHandlerDispatch*>(this));
    ComPtr<IAxWinAmbientDispatchEx> ambient;
    if (SUCCEEDED(window.QueryHost(ambient.GetAddressOf()))) {
        // The control already exists by now and may have read its ambient properties, so it is
        // told below to read the download-control value again. It then reaches CAmbient::Invoke,
        // which is why m_ambient has to be installed before the notification.
        ambient->SetAmbientDispatch(&m_ambient);
        ComPtr<IOleControl> control;
        if (m_bNoActiveContent && SUCCEEDED(window.QueryControl(control.GetAddressOf())))
            control->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL);
    }
    if (m_bSilent) SetSilent(TRUE);
    return result;
}

// Unsubscribes while the pointer is still held, then drops it. A second call, or one after the
// CAtlBrowser destructor has released the control, returns at the test.
void CQovWebBrowserBase::OnDestroyWindow() {
    if (!m_spWebBrowser) return;
    DispEventUnadvise(m_spWebBrowser.Get());
    m_spWebBrowser.Reset();
}

// ---- events ----

void CQovWebBrowserBase::BeforeNavigate2(const CQovDispArgs& args) {
    // The indices follow the event's declared order: browser object 0, URL 1, flags 2, target
    // frame 3, post data 4, headers 5, cancel 6.
    IDispatch* disp = args.Dispatch(0);
    const std::wstring url = args.Text(1);
    VARIANT_BOOL* cancel = args.BoolOut(6);
    std::vector<BYTE> postData = PostDataBytes(args.At(4));
    // Only frames inside the page are filtered, never the top-level document.
    if (disp && !url.empty() && m_spWebBrowser && disp != static_cast<IDispatch*>(m_spWebBrowser.Get()) &&
        !FrameMayNavigate(url)) {
        if (cancel) *cancel = VARIANT_TRUE;
        // A refused frame navigation ends here, so OnBeforeNavigate2 is not told of it.
        return;
    }
    BOOL stop = OnBeforeNavigate2(disp, url, args.Long(2), args.Text(3), postData, args.Text(5));
    if (cancel) *cancel = stop ? VARIANT_TRUE : VARIANT_FALSE;
}

// Maps each event to its handler and writes a handler's verdict back through the event's
// by-reference cancel argument, where there is one. An unlisted id returns DISP_E_MEMBERNOTFOUND.
HRESULT CQovWebBrowserBase::OnSinkEvent(DISPID id, DISPPARAMS* params) {
    CQovDispArgs args(params);
    switch (id) {
    case DISPID_STATUSTEXTCHANGE:
        OnStatusTextChange(args.Text(0));
        break;
    case DISPID_PROGRESSCHANGE:
        OnProgressChange(args.Long(0), args.Long(1));
        break;
    case DISPID_COMMANDSTATECHANGE:
        OnCommandStateChange(args.Long(0), args.Bool(1));
        break;
    case DISPID_DOWNLOADBEGIN:
        OnDownloadBegin();
        break;
    case DISPID_DOWNLOADCOMPLETE:
        OnDownloadComplete();
        break;
    case DISPID_TITLECHANGE:
        OnTitleChange(args.Text(0));
        break;
    case DISPID_NAVIGATECOMPLETE2:
        OnNavigateComplete2(args.Dispatch(0), args.Text(1));
        break;
    case DISPID_BEFORENAVIGATE2:
        BeforeNavigate2(args);
        break;
    case DISPID_PROPERTYCHANGE:
        OnPropertyChange(args.Text(0));
        break;
    case DISPID_NEWWINDOW2: {
        BOOL stop = OnNewWindow2(args.DispatchOut(0));
        if (VARIANT_BOOL* cancel = args.BoolOut(1)) *cancel = stop ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    case DISPID_NEWWINDOW3: {
        BOOL stop = OnNewWindow3(args.DispatchOut(0), static_cast<DWORD>(args.Long(2)), args.Text(3), args.Text(4));
        if (VARIANT_BOOL* cancel = args.BoolOut(1)) *cancel = stop ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    case DISPID_DOCUMENTCOMPLETE:
        OnDocumentComplete(args.Dispatch(0), args.Text(1));
        // Runs after the handler, so a zoom requested inside OnDocumentComplete is covered too.
        // The guard is off because a quick page can complete within 500 ms of its navigation. The
        // test skips the unset -1 and the 0 stored below once the zoom has been replayed.
        if (m_nPendingZoom > 10) {
            SetZoom(m_nPendingZoom, FALSE);
            m_nPendingZoom = 0;
        }
        break;
    case DISPID_ONQUIT:
        OnQuit();
        break;
    case DISPID_ONVISIBLE:
        OnVisible(args.Bool(0));
        break;
    case DISPID_ONTOOLBAR:
        OnToolBar(args.Bool(0));
        break;
    case DISPID_ONMENUBAR:
        OnMenuBar(args.Bool(0));
        break;
    case DISPID_ONSTATUSBAR:
        OnStatusBar(args.Bool(0));
        break;
    case DISPID_ONFULLSCREEN:
        OnFullScreen(args.Bool(0));
        break;
    case DISPID_ONTHEATERMODE:
        OnTheaterMode(args.Bool(0));
        break;
    case DISPID_SETSECURELOCKICON:
        OnSetSecureLockIcon(args.Long(0));
        break;
    case DISPID_NAVIGATEERROR: {
        VARIANT_BOOL stop = OnNavigateError(args.Dispatch(0), args.Text(1), args.Text(2), args.Long(3));
        if (VARIANT_BOOL* cancel = args.BoolOut(4)) *cancel = stop;
        break;
    }
    case DISPID_PRIVACYIMPACTEDSTATECHANGE: {
        // A missing argument or one of any type but VT_BOOL counts as false.
        const VARIANT* v = args.At(0);
        OnPrivacyImpactedStateChange(v && v->vt == VT_BOOL ? v->boolVal : VARIANT_FALSE);
        break;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    return S_OK;
}

// ---- CAtlBrowser ----

CAtlBrowser::~CAtlBrowser() {
    // The control must not call into this object once it is gone.
    if (m_spWebBrowser) DispEventUnadvise(m_spWebBrowser.Get());
    // Released before DestroyWindow, so that OnDestroyWindow finds no control and does not
    // unsubscribe a second time.
    m_spWebBrowser.Reset();
    if (IsWindow()) DestroyWindow();
}

HWND CAtlBrowser::Create(HWND hWndParent, LPCWSTR url) {
    std::wstring& progId = WebBrowserProgId();
    if (progId.empty()) {
        LPOLESTR text = nullptr;
        // On failure the cached string stays empty, so the next Create tries the lookup again.
        if (FAILED(::ProgIDFromCLSID(kClsidWebBrowser, &text)) || !text) return nullptr;
        progId = text;
        ::CoTaskMemFree(text);
    }
    if (!QovAxWinInit()) return nullptr;
    HWND hWnd = CQovWindowImpl::Create(hWndParent, RECT{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0}, progId.c_str());
    if (!hWnd) return nullptr;
    // Runs after the window exists, because the control is obtained during its creation. The
    // result is not passed on: a returned handle says that the window was created, not that the
    // page could be opened.
    if (url) Navigate2(url);
    return hWnd;
}
