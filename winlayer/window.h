// Windows as C++ objects: a thin wrapper over HWND, window traits and classes, and the binding of an
// object to its window through one window procedure (no code thunks, so the same code runs on i686
// and x86_64).
#pragma once

#include <windows.h>

#include <string>

#include "winlayer/msgmap.h"

// The module whose resources and window classes the layer uses (the module this code is linked
// into unless the application module says otherwise).
HINSTANCE QovGetModuleInstance();
// The module that dialog, menu and bitmap resources are loaded from (the application module's
// resource instance; by default the module above).
HINSTANCE QovGetResourceInstance();

// A window handle with the usual calls; it owns nothing.
class CQovWindow {
public:
    HWND m_hWnd = nullptr;

    CQovWindow(HWND hWnd = nullptr) : m_hWnd(hWnd) {}
    CQovWindow& operator=(HWND hWnd) { m_hWnd = hWnd; return *this; }
    operator HWND() const { return m_hWnd; }

    void Attach(HWND hWnd) { m_hWnd = hWnd; }
    HWND Detach() { HWND h = m_hWnd; m_hWnd = nullptr; return h; }

    HWND Create(LPCWSTR className, HWND hWndParent, const RECT& rc, LPCWSTR windowName = nullptr,
                DWORD style = 0, DWORD exStyle = 0, UINT_PTR idOrMenu = 0, LPVOID createParam = nullptr);
    BOOL DestroyWindow();

    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }

    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageW(m_hWnd, msg, wParam, lParam);
    }
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageW(m_hWnd, msg, wParam, lParam);
    }

    BOOL GetClientRect(RECT* rc) const { return ::GetClientRect(m_hWnd, rc); }
    BOOL GetWindowRect(RECT* rc) const { return ::GetWindowRect(m_hWnd, rc); }
    RECT ClientRect() const { RECT rc{}; ::GetClientRect(m_hWnd, &rc); return rc; }
    RECT WindowRect() const { RECT rc{}; ::GetWindowRect(m_hWnd, &rc); return rc; }
    BOOL SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
        return ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags);
    }
    BOOL SetWindowPos(HWND insertAfter, const RECT& rc, UINT flags) {
        return ::SetWindowPos(m_hWnd, insertAfter, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, flags);
    }
    BOOL MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) {
        return ::MoveWindow(m_hWnd, x, y, cx, cy, repaint);
    }
    BOOL MoveWindow(const RECT& rc, BOOL repaint = TRUE) {
        return ::MoveWindow(m_hWnd, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, repaint);
    }
    BOOL ScreenToClient(POINT* pt) const { return ::ScreenToClient(m_hWnd, pt); }
    BOOL ClientToScreen(POINT* pt) const { return ::ClientToScreen(m_hWnd, pt); }
    BOOL ScreenToClient(RECT* rc) const;
    BOOL ClientToScreen(RECT* rc) const;
    BOOL BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
    BOOL CenterWindow(HWND hWndCenter = nullptr);

    BOOL Invalidate(BOOL erase = TRUE) { return ::InvalidateRect(m_hWnd, nullptr, erase); }
    BOOL InvalidateRect(const RECT* rc, BOOL erase = TRUE) { return ::InvalidateRect(m_hWnd, rc, erase); }
    BOOL UpdateWindow() { return ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(const RECT* rc = nullptr, HRGN rgn = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
        return ::RedrawWindow(m_hWnd, rc, rgn, flags);
    }
    void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, redraw); }

    std::wstring GetWindowText() const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    BOOL SetWindowText(LPCWSTR text) { return ::SetWindowTextW(m_hWnd, text); }
    BOOL SetWindowText(const std::wstring& text) { return ::SetWindowTextW(m_hWnd, text.c_str()); }

    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    int SetDlgCtrlID(int id) { return static_cast<int>(::SetWindowLongPtrW(m_hWnd, GWLP_ID, id)); }
    std::wstring GetDlgItemText(int id) const { return CQovWindow(GetDlgItem(id)).GetWindowText(); }
    BOOL SetDlgItemText(int id, LPCWSTR text) { return ::SetDlgItemTextW(m_hWnd, id, text); }
    UINT GetDlgItemInt(int id, BOOL* ok = nullptr, BOOL isSigned = TRUE) const {
        return ::GetDlgItemInt(m_hWnd, id, ok, isSigned);
    }
    BOOL SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { return ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
    BOOL CheckDlgButton(int id, UINT check) { return ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendDlgItemMessageW(m_hWnd, id, msg, wParam, lParam);
    }

    HWND GetParent() const { return ::GetParent(m_hWnd); }
    HWND SetParent(HWND parent) { return ::SetParent(m_hWnd, parent); }
    HWND GetTopLevelParent() const;
    HWND GetWindow(UINT cmd) const { return ::GetWindow(m_hWnd, cmd); }
    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    // For a modeless dialog's message filter: keyboard navigation of its controls.
    BOOL IsDialogMessage(MSG* msg) { return ::IsDialogMessageW(m_hWnd, msg); }
    HWND SetCapture() { return ::SetCapture(m_hWnd); }

    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
    // Removes, then adds; with flags, SetWindowPos(SWP_FRAMECHANGED | flags) applies the new frame.
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    LONG_PTR GetWindowLongPtr(int index) const { return ::GetWindowLongPtrW(m_hWnd, index); }
    LONG_PTR SetWindowLongPtr(int index, LONG_PTR value) { return ::SetWindowLongPtrW(m_hWnd, index, value); }

    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

    void SetFont(HFONT font, BOOL redraw = TRUE) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
    HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
    HICON SetIcon(HICON icon, BOOL big = TRUE) {
        return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
    }

    BOOL GetScrollInfo(int bar, SCROLLINFO* si) const { return ::GetScrollInfo(m_hWnd, bar, si); }
    int SetScrollInfo(int bar, const SCROLLINFO* si, BOOL redraw = TRUE) { return ::SetScrollInfo(m_hWnd, bar, si, redraw); }
    int SetWindowRgn(HRGN rgn, BOOL redraw = FALSE) { return ::SetWindowRgn(m_hWnd, rgn, redraw); }
};

// Styles a window class applies when Create is given none (0); the OR form adds its styles to the
// ones given.
template <DWORD t_dwStyle = 0, DWORD t_dwExStyle = 0>
class CQovWinTraits {
public:
    static DWORD GetWndStyle(DWORD style) { return style == 0 ? t_dwStyle : style; }
    static DWORD GetWndExStyle(DWORD exStyle) { return exStyle == 0 ? t_dwExStyle : exStyle; }
};

template <DWORD t_dwStyle = 0, DWORD t_dwExStyle = 0, class TWinTraits = CQovWinTraits<0, 0>>
class CQovWinTraitsOR {
public:
    static DWORD GetWndStyle(DWORD style) { return style | t_dwStyle | TWinTraits::GetWndStyle(style); }
    static DWORD GetWndExStyle(DWORD exStyle) { return exStyle | t_dwExStyle | TWinTraits::GetWndExStyle(exStyle); }
};

using CQovNullTraits = CQovWinTraits<0, 0>;
using CQovControlWinTraits = CQovWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0>;
using CQovFrameWinTraits = CQovWinTraits<WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE>;

// One window class of the framework: registered on first use; a superclass copies a system class
// and keeps the system class's procedure for default processing.
class CQovWndClassInfo {
public:
    CQovWndClassInfo(LPCWSTR className, UINT style, HBRUSH background);
    CQovWndClassInfo(LPCWSTR className, LPCWSTR origClassName);
    CQovWndClassInfo(const CQovWndClassInfo&) = delete;
    CQovWndClassInfo& operator=(const CQovWndClassInfo&) = delete;

    // The class atom (0 on failure, after one log line); *superProc gets the default procedure.
    ATOM Register(WNDPROC* superProc);
    LPCWSTR ClassName() const { return m_name.c_str(); }

    HCURSOR m_hCursor = nullptr;  // set before the first registration to change the class cursor
    HICON m_hIcon = nullptr;
    HICON m_hIconSm = nullptr;

private:
    std::wstring m_name;
    std::wstring m_origName;
    UINT m_style = 0;
    HBRUSH m_background = nullptr;
    ATOM m_atom = 0;
    WNDPROC m_superProc = nullptr;
};

#define QOV_DECLARE_WND_CLASS_EX(WndClassName, style, bkgnd)                                        \
    static ::CQovWndClassInfo& GetWndClassInfo() {                                                  \
        static ::CQovWndClassInfo wc(WndClassName, style,                                           \
                                     reinterpret_cast<HBRUSH>(static_cast<INT_PTR>((bkgnd) + 1)));  \
        return wc;                                                                                  \
    }
#define QOV_DECLARE_WND_CLASS(WndClassName) \
    QOV_DECLARE_WND_CLASS_EX(WndClassName, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)
#define QOV_DECLARE_WND_SUPERCLASS(WndClassName, OrigWndClassName)            \
    static ::CQovWndClassInfo& GetWndClassInfo() {                            \
        static ::CQovWndClassInfo wc(WndClassName, OrigWndClassName);         \
        return wc;                                                            \
    }

// The message map of a class. The order of the virtual operations here and in CQovWindowObject is
// fixed: ProcessWindowMessage, the destructor, GetWindowProc, OnFinalMessage.
class CQovMessageMap {
public:
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                      DWORD dwMsgMapID = 0) = 0;
    virtual ~CQovMessageMap() = default;
};

// The part of a window object that the framework's procedures work with; not a template, so one
// procedure serves every window class.
class CQovWindowObject : public CQovMessageMap {
public:
    virtual WNDPROC GetWindowProc();
    virtual void OnFinalMessage(HWND hWnd) {}

    // The one window procedure of the framework, and its counterparts for dialogs and pages.
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK PropPageProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // The object bound to a window, or NULL.
    static CQovWindowObject* FromHandle(HWND hWnd);

    // Default processing of the current window: the superclass's or subclassed procedure (dialogs: 0).
    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT DefWindowProc();  // of the message being handled
    const MSG* GetCurrentMessage() const { return m_pCurrentMsg; }

    BOOL SubclassWindow(HWND hWnd);
    HWND UnsubclassWindow();

protected:
    CQovWindowObject(HWND* phWnd) : m_phWnd(phWnd) {}
    ~CQovWindowObject() override;

    // Create through a registered class: the object is bound at WM_NCCREATE. A rectangle whose left
    // is CW_USEDEFAULT lets the system place and size the window.
    HWND CreateBound(ATOM atom, WNDPROC superProc, HWND hWndParent, const RECT& rc, LPCWSTR windowName,
                     DWORD style, DWORD exStyle, UINT_PTR idOrMenu);
    // For dialogs: the object that WM_INITDIALOG may bind on this thread.
    void ExpectDialog(LPARAM initParam);
    // Ends a creation: a dialog that never reached WM_INITDIALOG leaves nothing pending. Static, as
    // the object may be gone by then.
    static void DoneCreating(const CQovWindowObject* obj);

    WNDPROC m_pfnSuperWindowProc = ::DefWindowProcW;
    bool m_bDialog = false;
    LPARAM m_lInitParam = 0;

private:
    friend struct CQovBinding;
    LRESULT Route(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& handled);

    HWND* m_phWnd;
    const MSG* m_pCurrentMsg = nullptr;
    int m_nDepth = 0;
    bool m_bDestroyed = false;
    bool m_bSubclassed = false;
};

template <class TBase = CQovWindow>
class CQovWindowImplRoot : public TBase, public CQovWindowObject {
public:
    CQovWindowImplRoot() : CQovWindowObject(&this->m_hWnd) {}
    CQovWindowImplRoot(const CQovWindowImplRoot&) = delete;
    CQovWindowImplRoot& operator=(const CQovWindowImplRoot&) = delete;
    using CQovWindowObject::DefWindowProc;
};

// A window of its own class (or a superclass) bound to T. T supplies the message map.
template <class T, class TBase = CQovWindow, class TWinTraits = CQovControlWinTraits>
class CQovWindowImpl : public CQovWindowImplRoot<TBase> {
public:
    QOV_DECLARE_WND_CLASS(nullptr)

    static DWORD GetWndStyle(DWORD style) { return TWinTraits::GetWndStyle(style); }
    static DWORD GetWndExStyle(DWORD exStyle) { return TWinTraits::GetWndExStyle(exStyle); }

    HWND Create(HWND hWndParent, const RECT& rc = RECT{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0},
                LPCWSTR windowName = nullptr, DWORD style = 0, DWORD exStyle = 0, UINT_PTR idOrMenu = 0) {
        WNDPROC superProc = nullptr;
        ATOM atom = T::GetWndClassInfo().Register(&superProc);
        if (!atom) return nullptr;
        return this->CreateBound(atom, superProc, hWndParent, rc, windowName, T::GetWndStyle(style),
                                 T::GetWndExStyle(exStyle), idOrMenu);
    }
};

// A subclassed control of an existing window class: SubclassWindow binds, default processing goes
// to the control's own procedure.
template <class T, class TBase = CQovWindow>
class CQovContainedWindowImpl : public CQovWindowImplRoot<TBase> {};
