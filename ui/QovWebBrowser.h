// The web-browser host: a child window holding the WebBrowser control through the framework's
// ActiveX host. It hands every DWebBrowserEvents2 event to a virtual hook, gives the document host
// its UI flags and context-menu choice, lets sub-frames navigate only to existing local files of a
// few harmless kinds, keeps the back and forward states, and offers navigation, document commands,
// silent mode and optical zoom. A window class derives from CAtlWebBrowser to override the hooks.
#pragma once

#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>
#include <mshtmdid.h>

#include <string>
#include <vector>

#include "ui/QovAxHostWindowEx.h"
#include "winlayer/com.h"
#include "winlayer/dispevent.h"
#include "winlayer/msgmap.h"
#include "winlayer/window.h"

// What a page shown with active content off may still load: images, videos and background sounds;
// no scripts, Java, ActiveX controls or behaviors.
constexpr DWORD QOV_DLCTL_NO_ACTIVE_CONTENT = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS | DLCTL_NO_SCRIPTS |
                                              DLCTL_NO_JAVA | DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_DLACTIVEXCTLS |
                                              DLCTL_NO_BEHAVIORS;

class CAtlWebBrowserEventsBase {};

// Everything of the browser host but the window: the event sink, the document host's UI handler
// (handed to the host as its external UI handler), the zoom and script-error takers. Not reference
// counted: it lives as long as the object that holds it.
class CQovWebBrowserBase : public CAtlWebBrowserEventsBase,
                           public CQovDispEventSink<CQovWebBrowserBase>,
                           public IDocHostUIHandlerDispatch,
                           public IZoomEvents,
                           public IQovBrowserScriptError {
public:
    // Settings the owner makes before the window is created.
    BOOL m_bNoContextMenu = FALSE;
    BOOL m_bNo3DBorder = FALSE;
    BOOL m_bNoScroll = FALSE;
    BOOL m_bDisableScriptInactive = TRUE;
    BOOL m_bDialog = FALSE;
    BOOL m_bOpenNewWindow = FALSE;
    BOOL m_bSilent = FALSE;
    // Pages are shown with scripts, Java and ActiveX controls off (the control asks the host's
    // download-control ambient property, which then answers QOV_DLCTL_NO_ACTIVE_CONTENT).
    BOOL m_bNoActiveContent = FALSE;

    int m_nPendingZoom = -1;
    DWORD m_dwLastNavigateTick = 0;
    ComPtr<IWebBrowser2> m_spWebBrowser;
    BOOL m_bCanGoBack = FALSE;
    BOOL m_bCanGoForward = FALSE;

    CQovWebBrowserBase();
    CQovWebBrowserBase(const CQovWebBrowserBase&) = delete;
    CQovWebBrowserBase& operator=(const CQovWebBrowserBase&) = delete;

    // The sink and the UI handler share one identity.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* p) override { return CQovDispEventSink::GetTypeInfoCount(p); }
    STDMETHODIMP GetTypeInfo(UINT i, LCID l, ITypeInfo** p) override { return CQovDispEventSink::GetTypeInfo(i, l, p); }
    STDMETHODIMP GetIDsOfNames(REFIID r, LPOLESTR* n, UINT c, LCID l, DISPID* d) override {
        return CQovDispEventSink::GetIDsOfNames(r, n, c, l, d);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID r, LCID l, WORD w, DISPPARAMS* p, VARIANT* v, EXCEPINFO* e,
                        UINT* a) override {
        return CQovDispEventSink::Invoke(id, r, l, w, p, v, e, a);
    }

    // The document host's flags: DOCHOSTUIFLAG_THEME and those of the settings above.
    virtual DWORD GetHostFlags();
    // Event hooks, one per event.
    virtual void OnSetSecureLockIcon(long secureLockIcon) {}
    virtual VARIANT_BOOL OnNavigateError(IDispatch* disp, const std::wstring& url, const std::wstring& frame,
                                         long statusCode) { return 0; }
    virtual void OnPrivacyImpactedStateChange(VARIANT_BOOL impacted) {}
    virtual void OnStatusTextChange(const std::wstring& text) {}
    virtual void OnProgressChange(long progress, long progressMax) {}
    // Keeps the back and forward states.
    virtual void OnCommandStateChange(long command, BOOL enable);
    virtual void OnDownloadBegin() {}
    virtual void OnDownloadComplete() {}
    virtual void OnTitleChange(const std::wstring& title) {}
    virtual void OnNavigateComplete2(IDispatch* disp, const std::wstring& url) {}
    virtual BOOL OnBeforeNavigate2(IDispatch* disp, const std::wstring& url, long flags,
                                   const std::wstring& targetFrame, const std::vector<BYTE>& postData,
                                   const std::wstring& headers) { return FALSE; }
    virtual void OnPropertyChange(const std::wstring& property) {}
    virtual BOOL OnNewWindow2(IDispatch** ppDisp) { return FALSE; }
    virtual BOOL OnNewWindow3(IDispatch** ppDisp, DWORD flags, const std::wstring& urlContext,
                              const std::wstring& url) { return FALSE; }
    virtual void OnDocumentComplete(IDispatch* disp, const std::wstring& url) {}
    virtual void OnQuit() {}
    virtual void OnVisible(BOOL visible) {}
    virtual void OnToolBar(BOOL toolBar) {}
    virtual void OnMenuBar(BOOL menuBar) {}
    virtual void OnStatusBar(BOOL statusBar) {}
    virtual void OnFullScreen(BOOL fullScreen) {}
    virtual void OnTheaterMode(BOOL theaterMode) {}
    // Exec of the current document's command target: E_FAIL without a document, E_NOINTERFACE when
    // it has no command target.
    virtual HRESULT ExecDocumentCommand(const GUID* group, DWORD id, DWORD option, VARIANT* in, VARIANT* out);
    virtual void OnZoomChanged() {}
    // Optical zoom needs an HTML engine of version 7 or later.
    virtual BOOL HasOpticalZoom();

    HRESULT Navigate(LPCWSTR url, long flags = 0, LPCWSTR targetFrame = nullptr, const BYTE* postData = nullptr,
                     DWORD postDataLength = 0, LPCWSTR headers = nullptr);
    HRESULT Navigate2(LPCWSTR url, long flags = 0, LPCWSTR targetFrame = nullptr, const BYTE* postData = nullptr,
                      DWORD postDataLength = 0, LPCWSTR headers = nullptr);
    ComPtr<IDispatch> GetDocumentDispatch();
    ComPtr<IHTMLDocument2> GetDocument();
    HRESULT SetSilent(BOOL silent);
    // Optical zoom, only with an HTML engine of version 7 or later; with the guard nothing is set
    // within 500 ms of a navigation request. The first percent asked is applied again when the next
    // document completes.
    void SetZoom(int percent, BOOL guard);

    // IDocHostUIHandlerDispatch
    STDMETHODIMP ShowContextMenu(DWORD dwID, DWORD x, DWORD y, IUnknown* pcmdtReserved, IDispatch* pdispReserved,
                                 HRESULT* dwRetVal) override;
    STDMETHODIMP GetHostInfo(DWORD* pdwFlags, DWORD* pdwDoubleClick) override;
    STDMETHODIMP ShowUI(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*, HRESULT*) override { return S_FALSE; }
    STDMETHODIMP HideUI() override { return S_OK; }
    STDMETHODIMP UpdateUI() override { return S_OK; }
    STDMETHODIMP EnableModeless(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP OnFrameWindowActivate(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP ResizeBorder(long, long, long, long, IUnknown*, VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(DWORD_PTR, DWORD, DWORD_PTR, DWORD_PTR, BSTR, DWORD, HRESULT*) override {
        return S_FALSE;
    }
    STDMETHODIMP GetOptionKeyPath(BSTR* pbstrKey, DWORD) override;
    STDMETHODIMP GetDropTarget(IUnknown*, IUnknown** ppDropTarget) override;
    STDMETHODIMP GetExternal(IDispatch** ppDispatch) override;
    STDMETHODIMP TranslateUrl(DWORD, BSTR, BSTR* pbstrURLOut) override;
    STDMETHODIMP FilterDataObject(IUnknown*, IUnknown** ppDORet) override;
    // IZoomEvents and IQovBrowserScriptError: taken and dropped, so script errors stay silent.
    STDMETHODIMP OnZoomPercentChanged(ULONG) override { return S_OK; }
    STDMETHODIMP OnScriptError(VARIANT*) override { return S_OK; }

    // The event sink's dispatch (the DWebBrowserEvents2 DISPIDs).
    HRESULT OnSinkEvent(DISPID id, DISPPARAMS* params);

protected:
    ~CQovWebBrowserBase() = default;
    // WM_CREATE and WM_DESTROY of the window that holds the control.
    LRESULT OnCreateWindow(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void OnDestroyWindow();

private:
    // Answers the host's questions it cannot answer itself: the download-control property.
    class CAmbient : public IDispatch {
    public:
        explicit CAmbient(CQovWebBrowserBase* owner) : m_owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
        STDMETHODIMP_(ULONG) AddRef() override { return 1; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
        STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
        STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
        STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
        STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                            UINT*) override;

    private:
        CQovWebBrowserBase* m_owner;
    };

    void BeforeNavigate2(const CQovDispArgs& args);
    HRESULT DoNavigate(bool second, LPCWSTR url, long flags, LPCWSTR targetFrame, const BYTE* postData,
                       DWORD postDataLength, LPCWSTR headers);

    CAmbient m_ambient{this};
};

template <class T, UINT t_nID>
class CAtlWebBrowser : public CQovWebBrowserBase {
public:
    QOV_BEGIN_MSG_MAP(CAtlWebBrowser)
        QOV_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        QOV_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    QOV_END_MSG_MAP()

    // Handled: the host this window class would make by itself is made here instead.
    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
        return OnCreateWindow(static_cast<T*>(this)->m_hWnd, uMsg, wParam, lParam);
    }
    // Left unhandled: the host window's own processing follows.
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
        OnDestroyWindow();
        bHandled = FALSE;
        return 0;
    }

protected:
    ~CAtlWebBrowser() = default;
};

// The child window that holds the WebBrowser: a superclass of the host window class.
class CAtlBrowser
    : public CQovWindowImpl<CAtlBrowser, CQovAxWindow,
                            CQovWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0>>,
      public CAtlWebBrowser<CAtlBrowser, 0> {
public:
    QOV_DECLARE_WND_SUPERCLASS(nullptr, QOV_AXWIN_CLASS_NAME)

    using BrowserBase = CAtlWebBrowser<CAtlBrowser, 0>;
    // The window layer keeps a flag of the same name; the browser's setting is meant here.
    using CQovWebBrowserBase::m_bDialog;

    QOV_BEGIN_MSG_MAP(CAtlBrowser)
        QOV_CHAIN_MSG_MAP(BrowserBase)
    QOV_END_MSG_MAP()

    CAtlBrowser() = default;
    ~CAtlBrowser() override;

    // Creates the window and the control, and navigates to url when one is given; null on failure.
    HWND Create(HWND hWndParent, LPCWSTR url = nullptr);
};
