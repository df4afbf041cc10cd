// ActiveX control hosting: the host object of one control in one window (client site, in-place site,
// control site, container, ambient properties, document host UI forwarded to an owner), and the
// "AtlAxWin90" window class that keeps a host in GWLP_USERDATA.
#pragma once

#include <windows.h>
#include <docobj.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <olectl.h>

#include <new>

#include "winlayer/axiface.h"
#include "winlayer/com.h"
#include "winlayer/window.h"

// The class name of the host window ("AtlAxWin90" is the name controls' users expect).
constexpr const wchar_t* QOV_AXWIN_CLASS_NAME = L"AtlAxWin90";
// Registers the host window class and the host's messages once; FALSE when that fails.
BOOL QovAxWinInit();
// The registered messages the host window answers: the host's IUnknown and the control's, both
// with a reference for the caller (the messages "WM_ATLGETHOST" and "WM_ATLGETCONTROL").
UINT QovAxGetHostMessage();
UINT QovAxGetControlMessage();

// Makes a control object from a name: "MSHTML:" and HTML text (the HTML document), any text with a
// colon (a URL: the WebBrowser), a CLSID in braces or a ProgID. With a licence key the class
// factory's licensed creation is used; else dllCreate, when given and a DLL name is given, creates
// the class from that DLL; else CoCreateInstance in process.
using QovAxDllCreateFn = HRESULT (*)(LPCWSTR dllName, REFCLSID clsid, REFIID riid, void** ppv);
HRESULT QovAxCreateNormalizedObject(LPCOLESTR name, REFIID riid, void** ppv, bool& wasHtml, BSTR licence,
                                    LPCWSTR dllName, QovAxDllCreateFn dllCreate);

// The host of one control. Reference counted and aggregatable: Create makes one (with no outer
// object it is its own controlling unknown).
class CQovAxHostWindow : public IAxWinHostWindowLic,
                         public IOleClientSite,
                         public IOleInPlaceSiteWindowless,
                         public IOleControlSite,
                         public IOleContainer,
                         public IObjectWithSite,
                         public IServiceProvider,
                         public IAxWinAmbientDispatchEx,
                         public IDocHostUIHandler,
                         public IAdviseSink {
public:
    // Creates a host of class THost and asks it for riid (for an outer object: its inner IUnknown).
    template <class THost>
    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
        CQovAxHostWindow* host = new (std::nothrow) THost();
        if (!host) return E_OUTOFMEMORY;
        host->m_outer = outer;
        host->m_inner.AddRef();
        HRESULT hr = host->FinalConstruct();
        if (SUCCEEDED(hr)) {
            if (outer) {
                *ppv = static_cast<IUnknown*>(&host->m_inner);
                host->m_inner.AddRef();
            } else {
                hr = host->m_inner.QueryInterface(riid, ppv);
            }
        }
        host->m_inner.Release();  // a failure deletes the new object
        return hr;
    }

    // The host bound to a window, or null.
    static CQovAxHostWindow* FromWindow(HWND hWnd);
    // Messages of the host's window, before the window class's default processing.
    BOOL ProcessHostMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult);

    IUnknown* GetControllingUnknown() { return m_outer ? m_outer : static_cast<IUnknown*>(&m_inner); }
    HWND GetHostWindow() const { return m_hWnd; }

    // IUnknown: to the controlling unknown.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return GetControllingUnknown()->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return GetControllingUnknown()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return GetControllingUnknown()->Release(); }

    // IAxWinHostWindow
    STDMETHODIMP CreateControl(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream) override;
    STDMETHODIMP CreateControlEx(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream, IUnknown** ppUnk,
                                 REFIID riidAdvise, IUnknown* punkAdvise) override;
    STDMETHODIMP AttachControl(IUnknown* pUnkControl, HWND hWnd) override;
    STDMETHODIMP QueryControl(REFIID riid, void** ppvObject) override;
    STDMETHODIMP SetExternalDispatch(IDispatch* pDisp) override;
    STDMETHODIMP SetExternalUIHandler(IDocHostUIHandlerDispatch* pDisp) override;
    // IAxWinHostWindowLic
    STDMETHODIMP CreateControlLic(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream, BSTR bstrLic) override;
    STDMETHODIMP CreateControlLicEx(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream, IUnknown** ppUnk,
                                    REFIID riidAdvise, IUnknown* punkAdvise, BSTR bstrLic) override;

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** ppmk) override;
    STDMETHODIMP GetContainer(IOleContainer** ppContainer) override;
    STDMETHODIMP ShowObject() override;
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow
    STDMETHODIMP GetWindow(HWND* phwnd) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override;
    STDMETHODIMP OnUIActivate() override;
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc, LPRECT lprcPosRect,
                                  LPRECT lprcClipRect, LPOLEINPLACEFRAMEINFO lpFrameInfo) override;
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override;
    STDMETHODIMP OnInPlaceDeactivate() override;
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    STDMETHODIMP OnPosRectChange(LPCRECT lprcPosRect) override;
    // IOleInPlaceSiteEx
    STDMETHODIMP OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD dwFlags) override;
    STDMETHODIMP OnInPlaceDeactivateEx(BOOL fNoRedraw) override;
    STDMETHODIMP RequestUIActivate() override { return S_OK; }
    // IOleInPlaceSiteWindowless
    STDMETHODIMP CanWindowlessActivate() override;
    STDMETHODIMP GetCapture() override;
    STDMETHODIMP SetCapture(BOOL fCapture) override;
    STDMETHODIMP GetFocus() override;
    STDMETHODIMP SetFocus(BOOL fFocus) override;
    STDMETHODIMP GetDC(LPCRECT pRect, DWORD grfFlags, HDC* phDC) override;
    STDMETHODIMP ReleaseDC(HDC hDC) override;
    STDMETHODIMP InvalidateRect(LPCRECT pRect, BOOL fErase) override;
    STDMETHODIMP InvalidateRgn(HRGN hRGN, BOOL fErase) override;
    STDMETHODIMP ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return S_OK; }
    STDMETHODIMP AdjustRect(LPRECT) override { return S_OK; }
    STDMETHODIMP OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) override;

    // IOleControlSite
    STDMETHODIMP OnControlInfoChanged() override { return S_OK; }
    STDMETHODIMP LockInPlaceActive(BOOL) override { return S_OK; }
    STDMETHODIMP GetExtendedControl(IDispatch** ppDisp) override;
    STDMETHODIMP TransformCoords(POINTL*, POINTF*, DWORD) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
    STDMETHODIMP OnFocus(BOOL) override { return S_OK; }
    STDMETHODIMP ShowPropertyFrame() override { return E_NOTIMPL; }

    // IOleContainer
    STDMETHODIMP ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP EnumObjects(DWORD, IEnumUnknown** ppenum) override;
    STDMETHODIMP LockContainer(BOOL) override { return S_OK; }

    // IObjectWithSite
    STDMETHODIMP SetSite(IUnknown* pUnkSite) override;
    STDMETHODIMP GetSite(REFIID riid, void** ppvSite) override;
    // IServiceProvider: asked of the site this host was given.
    STDMETHODIMP QueryService(REFGUID guidService, REFIID riid, void** ppvObject) override;

    // IDispatch: the ambient properties, by their DISPIDs; others go to the ambient dispatch.
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override;
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                        VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    // IAxWinAmbientDispatch(Ex)
    STDMETHODIMP put_AllowWindowlessActivation(VARIANT_BOOL b) override;
    STDMETHODIMP get_AllowWindowlessActivation(VARIANT_BOOL* pb) override;
    STDMETHODIMP put_BackColor(OLE_COLOR clr) override;
    STDMETHODIMP get_BackColor(OLE_COLOR* pclr) override;
    STDMETHODIMP put_ForeColor(OLE_COLOR clr) override;
    STDMETHODIMP get_ForeColor(OLE_COLOR* pclr) override;
    STDMETHODIMP put_LocaleID(LCID lcid) override;
    STDMETHODIMP get_LocaleID(LCID* plcid) override;
    STDMETHODIMP put_UserMode(VARIANT_BOOL b) override;
    STDMETHODIMP get_UserMode(VARIANT_BOOL* pb) override;
    STDMETHODIMP put_DisplayAsDefault(VARIANT_BOOL b) override;
    STDMETHODIMP get_DisplayAsDefault(VARIANT_BOOL* pb) override;
    STDMETHODIMP put_Font(IFontDisp* pFont) override;
    STDMETHODIMP get_Font(IFontDisp** ppFont) override;
    STDMETHODIMP put_MessageReflect(VARIANT_BOOL b) override;
    STDMETHODIMP get_MessageReflect(VARIANT_BOOL* pb) override;
    STDMETHODIMP get_ShowGrabHandles(VARIANT_BOOL* pb) override;
    STDMETHODIMP get_ShowHatching(VARIANT_BOOL* pb) override;
    STDMETHODIMP put_DocHostFlags(DWORD dw) override;
    STDMETHODIMP get_DocHostFlags(DWORD* pdw) override;
    STDMETHODIMP put_DocHostDoubleClickFlags(DWORD dw) override;
    STDMETHODIMP get_DocHostDoubleClickFlags(DWORD* pdw) override;
    STDMETHODIMP put_AllowContextMenu(VARIANT_BOOL b) override;
    STDMETHODIMP get_AllowContextMenu(VARIANT_BOOL* pb) override;
    STDMETHODIMP put_AllowShowUI(VARIANT_BOOL b) override;
    STDMETHODIMP get_AllowShowUI(VARIANT_BOOL* pb) override;
    STDMETHODIMP put_OptionKeyPath(BSTR bstr) override;
    STDMETHODIMP get_OptionKeyPath(BSTR* pbstr) override;
    STDMETHODIMP SetAmbientDispatch(IDispatch* pDispatch) override;

    // IDocHostUIHandler: forwarded to the external UI handler when there is one.
    STDMETHODIMP ShowContextMenu(DWORD dwID, POINT* ppt, IUnknown* pcmdtReserved, IDispatch* pdispReserved) override;
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* pInfo) override;
    STDMETHODIMP ShowUI(DWORD dwID, IOleInPlaceActiveObject* pActiveObject, IOleCommandTarget* pCommandTarget,
                        IOleInPlaceFrame* pFrame, IOleInPlaceUIWindow* pDoc) override;
    STDMETHODIMP HideUI() override;
    STDMETHODIMP UpdateUI() override;
    STDMETHODIMP EnableModeless(BOOL fEnable) override;
    STDMETHODIMP OnDocWindowActivate(BOOL fActivate) override;
    STDMETHODIMP OnFrameWindowActivate(BOOL fActivate) override;
    STDMETHODIMP ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fRameWindow) override;
    STDMETHODIMP TranslateAccelerator(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) override;
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* pchKey, DWORD dw) override;
    STDMETHODIMP GetDropTarget(IDropTarget* pDropTarget, IDropTarget** ppDropTarget) override;
    STDMETHODIMP GetExternal(IDispatch** ppDispatch) override;
    STDMETHODIMP TranslateUrl(DWORD dwTranslate, LPWSTR pchURLIn, LPWSTR* ppchURLOut) override;
    STDMETHODIMP FilterDataObject(IDataObject* pDO, IDataObject** ppDORet) override;

    // IAdviseSink
    STDMETHODIMP_(void) OnDataChange(FORMATETC*, STGMEDIUM*) override {}
    STDMETHODIMP_(void) OnViewChange(DWORD, LONG) override;
    STDMETHODIMP_(void) OnRename(IMoniker*) override {}
    STDMETHODIMP_(void) OnSave() override {}
    STDMETHODIMP_(void) OnClose() override {}

    // The external UI handler set by the host's user (null when none).
    IDocHostUIHandlerDispatch* GetExternalUIHandler() const { return m_spUIHandler.Get(); }

    CQovAxHostWindow();
    CQovAxHostWindow(const CQovAxHostWindow&) = delete;
    CQovAxHostWindow& operator=(const CQovAxHostWindow&) = delete;

protected:
    // Only the last Release deletes a host.
    virtual ~CQovAxHostWindow();

    virtual HRESULT FinalConstruct() { return S_OK; }
    // The host's own interfaces for riid (the IUnknown of the host for IID_IUnknown).
    virtual HRESULT InternalQueryInterface(REFIID riid, void** ppv);
    // Makes the control object; a host that can create controls from other places overrides it.
    virtual HRESULT CreateNormalized(LPCOLESTR name, REFIID riid, void** ppv, bool& wasHtml, BSTR licence,
                                     LPCWSTR dllName);
    // Creating a control: every creation form ends here; dllName goes on to CreateNormalized.
    HRESULT CreateControlLicExImpl(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream, IUnknown** ppUnk,
                                   REFIID riidAdvise, IUnknown* punkAdvise, BSTR bstrLic, LPCWSTR dllName);

private:
    // The non-delegating IUnknown of the object.
    class CInner : public IUnknown {
    public:
        explicit CInner(CQovAxHostWindow* host) : m_host(host) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
        STDMETHODIMP_(ULONG) AddRef() override;
        STDMETHODIMP_(ULONG) Release() override;

    private:
        CQovAxHostWindow* m_host;
        LONG m_refs = 0;
    };

    HRESULT ActivateAx(IUnknown* pUnkControl, bool bInited, IStream* pStream);
    void ReleaseAll();
    BOOL Attach(HWND hWnd);
    void Detach();
    void UpdatePosition();
    void Paint(HDC dc);
    HRESULT AmbientGet(DISPID id, VARIANT* result);
    HRESULT AmbientPut(DISPID id, const VARIANT& value);
    void FireAmbientPropertyChange(DISPID id);
    HRESULT AmbientChanged(DISPID id);

    CInner m_inner{this};
    IUnknown* m_outer = nullptr;
    HWND m_hWnd = nullptr;

    ComPtr<IUnknown> m_spUnknown;
    ComPtr<IOleObject> m_spOleObject;
    ComPtr<IViewObject> m_spViewObject;
    ComPtr<IOleInPlaceObjectWindowless> m_spInPlaceObjectWindowless;
    ComPtr<IOleInPlaceObject> m_spInPlaceObject;
    ComPtr<IOleInPlaceFrame> m_spFrame;
    ComPtr<IDispatch> m_spExternalDispatch;
    ComPtr<IDocHostUIHandlerDispatch> m_spUIHandler;
    ComPtr<IDispatch> m_spAmbientDispatch;
    ComPtr<IUnknown> m_spSite;
    ComPtr<IFontDisp> m_spFont;
    IID m_iidSink = IID_NULL;
    DWORD m_dwAdviseSink = 0;
    DWORD m_dwOleObject = 0;
    DWORD m_dwMiscStatus = 0;
    RECT m_rcPos{};
    BOOL m_bInPlaceActive = FALSE;
    BOOL m_bUIActive = FALSE;
    BOOL m_bWindowless = FALSE;
    BOOL m_bCapture = FALSE;
    BOOL m_bHaveFocus = FALSE;
    BOOL m_bReleaseAll = FALSE;

    // Ambient properties.
    BOOL m_bCanWindowlessActivate = TRUE;
    OLE_COLOR m_clrBackground;
    OLE_COLOR m_clrForeground;
    LCID m_lcidLocaleID;
    BOOL m_bUserMode = TRUE;
    BOOL m_bDisplayAsDefault = FALSE;
    BOOL m_bMessageReflect = TRUE;
    DWORD m_dwDocHostFlags = DOCHOSTUIFLAG_NO3DBORDER;
    DWORD m_dwDocHostDoubleClickFlags = DOCHOSTUIDBLCLK_DEFAULT;
    BOOL m_bAllowContextMenu = TRUE;
    BOOL m_bAllowShowUI = FALSE;
    CQovBstr m_bstrOptionKeyPath;
};

// A window of the host class: a CQovWindow with the host's and the control's queries.
class CQovAxWindow : public CQovWindow {
public:
    using CQovWindow::CQovWindow;
    static LPCWSTR GetWndClassName() { return QOV_AXWIN_CLASS_NAME; }

    HRESULT QueryHost(REFIID riid, void** ppv) const;
    HRESULT QueryControl(REFIID riid, void** ppv) const;
    template <class Q>
    HRESULT QueryHost(Q** pp) const { return QueryHost(__uuidof(Q), reinterpret_cast<void**>(pp)); }
    template <class Q>
    HRESULT QueryControl(Q** pp) const { return QueryControl(__uuidof(Q), reinterpret_cast<void**>(pp)); }
    HRESULT SetExternalUIHandler(IDocHostUIHandlerDispatch* handler);
};

// The part of WM_CREATE of a host window that makes its control: the window text names the
// control (and is cleared), the creation parameter may carry initial data (a 16-bit byte count
// and the bytes); create makes the host and the control. Returns the WM_CREATE result (-1 when
// the control cannot be made).
using QovAxCreateHostFn = HRESULT (*)(LPCOLESTR name, HWND hWnd, IStream* stream, IUnknown** container,
                                      void* context);
LRESULT QovAxWindowCreate(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, QovAxCreateHostFn create,
                          void* context);
