// The window framework's ActiveX host: the control host of the window layer with three additions.
// A control can come from a named DLL in the program folder without registration; the browser's
// script errors go to the owner (the external UI handler) instead of a dialog of the browser's own;
// zoom changes go to the owner too.
#pragma once

#include <windows.h>
#include <docobj.h>

#include "winlayer/axhost.h"

// The host's creation with the DLL a control class comes from.
struct IQovAxWinHostWindowLic : public IAxWinHostWindowLic {
    virtual HRESULT STDMETHODCALLTYPE CreateControlLicEx2(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream,
                                                          IUnknown** ppUnk, REFIID riidAdvise, IUnknown* punkAdvise,
                                                          BSTR bstrLic, LPCWSTR lpszDllName) = 0;
};
__CRT_UUID_DECL(IQovAxWinHostWindowLic, 0x53b294da, 0xc9c9, 0x4eea, 0xa4, 0xf1, 0x01, 0xb9, 0x72, 0x28, 0x21, 0xf7)

// Implemented by the owner that takes the browser's script errors (pvaIn of the script-error command).
struct IQovBrowserScriptError : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnScriptError(VARIANT* pvaIn) = 0;
};
__CRT_UUID_DECL(IQovBrowserScriptError, 0x23dcc51c, 0x7248, 0x4a66, 0xa4, 0x80, 0xcc, 0xac, 0xc6, 0x60, 0x38, 0xbf)

class CQovAxHostWindowEx : public CQovAxHostWindow,
                           public IQovAxWinHostWindowLic,
                           public IOleCommandTarget,
                           public IZoomEvents {
public:
    // Makes a control object by name; with a DLL name (and no licence key) the class of a name that
    // is neither HTML text nor a URL comes from that DLL in the program folder.
    static HRESULT CreateNormalizedObject(LPCOLESTR name, REFIID riid, void** ppv, bool& wasHtml, BSTR licence,
                                          LPCWSTR dllName);

    // IUnknown: to the controlling unknown.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return CQovAxHostWindow::QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return CQovAxHostWindow::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CQovAxHostWindow::Release(); }

    // IAxWinHostWindow and IAxWinHostWindowLic, answered through IQovAxWinHostWindowLic.
    STDMETHODIMP CreateControl(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream) override {
        return CreateControlLicEx(lpTricsData, hWnd, pStream, nullptr, IID_NULL, nullptr, nullptr);
    }
    STDMETHODIMP CreateControlEx(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream, IUnknown** ppUnk,
                                 REFIID riidAdvise, IUnknown* punkAdvise) override {
        return CreateControlLicEx(lpTricsData, hWnd, pStream, ppUnk, riidAdvise, punkAdvise, nullptr);
    }
    STDMETHODIMP AttachControl(IUnknown* pUnkControl, HWND hWnd) override {
        return CQovAxHostWindow::AttachControl(pUnkControl, hWnd);
    }
    STDMETHODIMP QueryControl(REFIID riid, void** ppvObject) override {
        return CQovAxHostWindow::QueryControl(riid, ppvObject);
    }
    STDMETHODIMP SetExternalDispatch(IDispatch* pDisp) override { return CQovAxHostWindow::SetExternalDispatch(pDisp); }
    STDMETHODIMP SetExternalUIHandler(IDocHostUIHandlerDispatch* pDisp) override {
        return CQovAxHostWindow::SetExternalUIHandler(pDisp);
    }
    STDMETHODIMP CreateControlLic(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream, BSTR bstrLic) override {
        return CreateControlLicEx(lpTricsData, hWnd, pStream, nullptr, IID_NULL, nullptr, bstrLic);
    }
    STDMETHODIMP CreateControlLicEx(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream, IUnknown** ppUnk,
                                    REFIID riidAdvise, IUnknown* punkAdvise, BSTR bstrLic) override {
        return CreateControlLicEx2(lpTricsData, hWnd, pStream, ppUnk, riidAdvise, punkAdvise, bstrLic, nullptr);
    }
    STDMETHODIMP CreateControlLicEx2(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream, IUnknown** ppUnk,
                                     REFIID riidAdvise, IUnknown* punkAdvise, BSTR bstrLic,
                                     LPCWSTR lpszDllName) override {
        return CreateControlLicExImpl(lpTricsData, hWnd, pStream, ppUnk, riidAdvise, punkAdvise, bstrLic, lpszDllName);
    }

    // IOleCommandTarget: only the document host's script-error command.
    STDMETHODIMP QueryStatus(const GUID*, ULONG, OLECMD[], OLECMDTEXT*) override { return E_NOTIMPL; }
    STDMETHODIMP Exec(const GUID* pguidCmdGroup, DWORD nCmdID, DWORD nCmdexecopt, VARIANT* pvaIn,
                      VARIANT* pvaOut) override;
    // IZoomEvents
    STDMETHODIMP OnZoomPercentChanged(ULONG ulZoomPercent) override;

protected:
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CreateNormalized(LPCOLESTR name, REFIID riid, void** ppv, bool& wasHtml, BSTR licence,
                             LPCWSTR dllName) override {
        return CreateNormalizedObject(name, riid, ppv, wasHtml, licence, dllName);
    }
};

// WM_CREATE of a window that hosts a control (its window text names the control); the DLL name,
// when given, is where an unregistered control class comes from. -1 when the control cannot be made.
LRESULT QovAxWindowOnCreate(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LPCWSTR dllName);
HRESULT QovAxCreateControlLic(LPCOLESTR name, HWND hWnd, IStream* stream, IUnknown** container, BSTR licence,
                              LPCWSTR dllName);
HRESULT QovAxCreateControlLicEx(LPCOLESTR name, HWND hWnd, IStream* stream, IUnknown** container,
                                IUnknown** control, REFIID sinkIid, IUnknown* sink, BSTR licence, LPCWSTR dllName);
