// The interfaces of ActiveX control hosting that callers of a control host speak: the host window's
// creation and control queries, its ambient properties, and the dispatch form of the document
// host's UI handler that a host forwards its IDocHostUIHandler calls to. Declared here with the
// identifiers hosts and their users have always used for them.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

// The document host's UI handler in dispatch form (an owner object sets it on the host).
struct IDocHostUIHandlerDispatch : public IDispatch {
    // The point comes as two unsigned numbers in place of a POINT, so a negative screen coordinate
    // can only travel as its bit pattern: -8 is 0xFFFFFFF8 and must be cast back to LONG. The
    // handler's answer goes in dwRetVal, apart from the HRESULT of the call itself.
    virtual HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD dwID, DWORD x, DWORD y, IUnknown* pcmdtReserved,
                                                      IDispatch* pdispReserved, HRESULT* dwRetVal) = 0;
    // Carries just the two DWORDs of DOCHOSTUIINFO; its size field and its two string pointers
    // have no counterpart here.
    virtual HRESULT STDMETHODCALLTYPE GetHostInfo(DWORD* pdwFlags, DWORD* pdwDoubleClick) = 0;
    // The four objects are passed as plain IUnknown, so a handler must query each for the
    // interface it needs.
    virtual HRESULT STDMETHODCALLTYPE ShowUI(DWORD dwID, IUnknown* pActiveObject, IUnknown* pCommandTarget,
                                             IUnknown* pFrame, IUnknown* pDoc, HRESULT* dwRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE HideUI() = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateUI() = 0;
    // VARIANT_TRUE is -1 while a BOOL TRUE is 1, so a host must convert the flag and not pass it
    // through; a handler comparing with VARIANT_TRUE would miss a 1.
    virtual HRESULT STDMETHODCALLTYPE EnableModeless(VARIANT_BOOL fEnable) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDocWindowActivate(VARIANT_BOOL fActivate) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(VARIANT_BOOL fActivate) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResizeBorder(long left, long top, long right, long bottom, IUnknown* pUIWindow,
                                                   VARIANT_BOOL fFrameWindow) = 0;
    // The MSG is spread over the first four parameters, without its time and cursor position.
    // DWORD_PTR keeps the handle and both message parameters whole on 64-bit Windows, and the
    // command group GUID travels as text.
    virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(DWORD_PTR hWnd, DWORD nMessage, DWORD_PTR wParam,
                                                           DWORD_PTR lParam, BSTR bstrGuidCmdGroup, DWORD nCmdID,
                                                           HRESULT* dwRetVal) = 0;
    // The key comes back as a BSTR, which the caller frees with SysFreeString. IDocHostUIHandler
    // hands out task memory instead, so a forwarding host has to copy the text from one allocator
    // to the other. The same holds for the result of TranslateUrl.
    virtual HRESULT STDMETHODCALLTYPE GetOptionKeyPath(BSTR* pbstrKey, DWORD dw) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDropTarget(IUnknown* pDropTarget, IUnknown** ppDropTarget) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** ppDispatch) = 0;
    virtual HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD dwTranslate, BSTR bstrURLIn, BSTR* pbstrURLOut) = 0;
    virtual HRESULT STDMETHODCALLTYPE FilterDataObject(IUnknown* pDO, IUnknown** ppDORet) = 0;
};
// Ties the IID to the type so that __uuidof works on it, which the QueryHost and QueryControl
// templates of CQovAxWindow rely on.
__CRT_UUID_DECL(IDocHostUIHandlerDispatch, 0x425b5af0, 0x65f1, 0x11d1, 0x96, 0x11, 0x00, 0x00, 0xf8, 0x1e, 0x0d, 0x0d)

// The host window of one control: creates or attaches the control and answers for it.
struct IAxWinHostWindow : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateControl(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream) = 0;
    // riidAdvise and punkAdvise belong together: the event interface of the control and the sink
    // object that receives it.
    virtual HRESULT STDMETHODCALLTYPE CreateControlEx(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream,
                                                      IUnknown** ppUnk, REFIID riidAdvise, IUnknown* punkAdvise) = 0;
    virtual HRESULT STDMETHODCALLTYPE AttachControl(IUnknown* pUnkControl, HWND hWnd) = 0;
    // Asks the control for riid; QueryInterface on this pointer asks the host.
    virtual HRESULT STDMETHODCALLTYPE QueryControl(REFIID riid, void** ppvObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetExternalDispatch(IDispatch* pDisp) = 0;
    // Takes the full interface and not a bare IDispatch, because the handler is called through the
    // slots declared above.
    virtual HRESULT STDMETHODCALLTYPE SetExternalUIHandler(IDocHostUIHandlerDispatch* pDisp) = 0;
};
__CRT_UUID_DECL(IAxWinHostWindow, 0xb6ea2050, 0x048a, 0x11d1, 0x82, 0xb9, 0x00, 0xc0, 0x4f, 0xb9, 0x94, 0x2e)

// The same with a licence key for controls that need one.
struct IAxWinHostWindowLic : public IAxWinHostWindow {
    // Follows the inherited slots: IUnknown has 0 to 2, the base 3 to 8, so this is slot 9. A
    // method added to the base would shift it and break binary callers.
    virtual HRESULT STDMETHODCALLTYPE CreateControlLic(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream,
                                                       BSTR bstrLic) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateControlLicEx(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream,
                                                         IUnknown** ppUnk, REFIID riidAdvise, IUnknown* punkAdvise,
                                                         BSTR bstrLic) = 0;
};
__CRT_UUID_DECL(IAxWinHostWindowLic, 0x3935bda8, 0x4ed9, 0x495c, 0x86, 0x50, 0xe0, 0x1f, 0xc1, 0xe3, 0x8a, 0x4b)

// The host's ambient properties as its user sets them.
struct IAxWinAmbientDispatch : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE put_AllowWindowlessActivation(VARIANT_BOOL bCanWindowlessActivate) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowWindowlessActivation(VARIANT_BOOL* pbCanWindowlessActivate) = 0;
    // An OLE_COLOR may be a system colour index, such as 0x80000005 for COLOR_WINDOW, and needs
    // OleTranslateColor before GDI can use it.
    virtual HRESULT STDMETHODCALLTYPE put_BackColor(OLE_COLOR clrBackground) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BackColor(OLE_COLOR* pclrBackground) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ForeColor(OLE_COLOR clrForeground) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ForeColor(OLE_COLOR* pclrForeground) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_LocaleID(LCID lcidLocaleID) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LocaleID(LCID* plcidLocaleID) = 0;
    // VARIANT_TRUE tells the control it is running, VARIANT_FALSE that it is being designed.
    // CQovAxHostWindow starts with TRUE.
    virtual HRESULT STDMETHODCALLTYPE put_UserMode(VARIANT_BOOL bUserMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_UserMode(VARIANT_BOOL* pbUserMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DisplayAsDefault(VARIANT_BOOL bDisplayAsDefault) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DisplayAsDefault(VARIANT_BOOL* pbDisplayAsDefault) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Font(IFontDisp* pFont) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Font(IFontDisp** pFont) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MessageReflect(VARIANT_BOOL bMsgReflect) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MessageReflect(VARIANT_BOOL* pbMsgReflect) = 0;
    // This property and ShowHatching can only be read; neither has a put method.
    virtual HRESULT STDMETHODCALLTYPE get_ShowGrabHandles(VARIANT_BOOL* pbShowGrabHandles) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShowHatching(VARIANT_BOOL* pbShowHatching) = 0;
    // A set of DOCHOSTUIFLAG bits. CQovAxHostWindow starts with DOCHOSTUIFLAG_NO3DBORDER, so pass
    // that bit too when adding another flag and keeping the border off.
    virtual HRESULT STDMETHODCALLTYPE put_DocHostFlags(DWORD dwDocHostFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocHostFlags(DWORD* pdwDocHostFlags) = 0;
    // One DOCHOSTUIDBLCLK value, not a mask like the flags above.
    virtual HRESULT STDMETHODCALLTYPE put_DocHostDoubleClickFlags(DWORD dwDocHostDoubleClickFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocHostDoubleClickFlags(DWORD* pdwDocHostDoubleClickFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowContextMenu(VARIANT_BOOL bAllowContextMenu) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowContextMenu(VARIANT_BOOL* pbAllowContextMenu) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowShowUI(VARIANT_BOOL bAllowShowUI) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowShowUI(VARIANT_BOOL* pbAllowShowUI) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_OptionKeyPath(BSTR bstrOptionKeyPath) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_OptionKeyPath(BSTR* pbstrOptionKeyPath) = 0;
};
// Differs from the IID of IAxWinHostWindow only in the first group, which ends in 1 and not 0.
__CRT_UUID_DECL(IAxWinAmbientDispatch, 0xb6ea2051, 0x048a, 0x11d1, 0x82, 0xb9, 0x00, 0xc0, 0x4f, 0xb9, 0x94, 0x2e)

// Adds a dispatch object of the user's that answers the ambient properties the host does not know.
struct IAxWinAmbientDispatchEx : public IAxWinAmbientDispatch {
    // CQovAxHostWindow has a single member for this object, so it can hold one at a time.
    virtual HRESULT STDMETHODCALLTYPE SetAmbientDispatch(IDispatch* pDispatch) = 0;
};
__CRT_UUID_DECL(IAxWinAmbientDispatchEx, 0xb2d0778b, 0xac99, 0x4c58, 0xa5, 0xc8, 0xe7, 0x72, 0x4e, 0x53, 0x16, 0xb5)
