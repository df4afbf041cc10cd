// A flat owner-drawn push button with one small icon: no border at rest, a light frame while the
// mouse is over it and a sunken one while pressed, both in shades of its background colour.
#pragma once

#include <windows.h>

#include "ui/QovRegisteredMessages.h"
#include "ui/QovWindowHelpers.h"
#include "winlayer/controls.h"
#include "winlayer/gdi.h"
#include "winlayer/window.h"

// State bits of an icon button.
constexpr UINT QOV_ICONBUTTON_HOT = 1;
constexpr UINT QOV_ICONBUTTON_FOCUSED = 2;
constexpr UINT QOV_ICONBUTTON_PRESSED = 4;

// Draw states: what the button looks like right now.
enum QovIconButtonDrawState {
    QOV_ICONBUTTON_DRAW_NORMAL = 0,
    QOV_ICONBUTTON_DRAW_DISABLED = 1,
    QOV_ICONBUTTON_DRAW_HOT = 2,
    QOV_ICONBUTTON_DRAW_PRESSED = 3,
};

// Paints a button face: the hot or pressed frame (when frame is set and the state asks for one) or
// the plain background, then the icon centred at cx x cy.
void QovDrawIconButtonFace(HDC dc, const RECT& rc, COLORREF background, int drawState, BOOL frame, HICON icon,
                           int cx, int cy);
// An icon resource of the program module at the given size (null when it cannot be loaded).
HICON QovLoadModuleIcon(UINT id, int cx, int cy);
// The same, loaded once per module, resource and size and kept for the life of the process: every
// small window's buttons show the same few icons. Never destroy it.
HICON QovSharedModuleIcon(UINT id, int cx, int cy);

template <class T>
class CQovVistaIconButtonImpl
    : public CQovWindowImpl<T, CQovButton, CQovWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0>> {
public:
    QOV_DECLARE_WND_SUPERCLASS(L"QovVistaIconButton", WC_BUTTONW)

    UINT m_uState = 0;
    COLORREF m_clrBackground = ::GetSysColor(COLOR_BTNFACE);
    BOOL m_bFrame = TRUE;
    BOOL m_bOwnIcon = FALSE;
    BOOL m_bOwnDisabledIcon = FALSE;
    HICON m_hIcon = nullptr;
    HICON m_hDisabledIcon = nullptr;
    // The icon's size at 96 DPI; it is loaded and drawn at that size scaled for the button's DPI.
    int m_cxIcon = 16;
    int m_cyIcon = 16;
    UINT m_nIconId = 0;
    UINT m_nDisabledIconId = 0;
    // The button's own until it is a window, then the window's; "QovDpiChanged" changes it.
    UINT m_nDpi = QovGetSystemDpi();

    CQovVistaIconButtonImpl() = default;
    ~CQovVistaIconButtonImpl() override {
        if (m_bOwnIcon && m_hIcon) ::DestroyIcon(m_hIcon);
        if (m_bOwnDisabledIcon && m_hDisabledIcon) ::DestroyIcon(m_hDisabledIcon);
    }

    // Owner drawing keeps the system button from painting itself.
    virtual void Init() { this->ModifyStyle(0, BS_OWNERDRAW); }

    // cx and cy at 96 DPI.
    void SetIcon(UINT id, int cx = 16, int cy = 16) {
        m_cxIcon = cx;
        m_cyIcon = cy;
        m_nIconId = id;
        ReplaceIcon(m_hIcon, m_bOwnIcon, id);
    }
    void SetDisabledIcon(UINT id) {
        m_nDisabledIconId = id;
        ReplaceIcon(m_hDisabledIcon, m_bOwnDisabledIcon, id);
    }
    // Loads both icons again at the size for dpi.
    void SetDpi(UINT dpi) {
        if (!dpi || dpi == m_nDpi) return;
        m_nDpi = dpi;
        if (m_nIconId) ReplaceIcon(m_hIcon, m_bOwnIcon, m_nIconId);
        if (m_nDisabledIconId) ReplaceIcon(m_hDisabledIcon, m_bOwnDisabledIcon, m_nDisabledIconId);
    }
    UINT GetDpi() const { return m_nDpi; }
    // The size the icons are drawn at.
    SIZE GetIconSize() const { return SIZE{QovScaleForDpi(m_cxIcon, m_nDpi), QovScaleForDpi(m_cyIcon, m_nDpi)}; }
    void SetBackgroundColor(COLORREF color) {
        m_clrBackground = color;
        Repaint();
    }
    COLORREF GetBackgroundColor() const { return m_clrBackground; }
    void SetFrame(BOOL frame) {
        m_bFrame = frame;
        Repaint();
    }
    UINT GetState() const { return m_uState; }

    int GetDrawState() const {
        if (!this->IsWindowEnabled()) return QOV_ICONBUTTON_DRAW_DISABLED;
        if (m_uState & QOV_ICONBUTTON_PRESSED) return QOV_ICONBUTTON_DRAW_PRESSED;
        if (m_uState & QOV_ICONBUTTON_HOT) return QOV_ICONBUTTON_DRAW_HOT;
        return QOV_ICONBUTTON_DRAW_NORMAL;
    }

    void DrawButton(HDC dc) {
        RECT rc = this->ClientRect();
        BOOL disabled = !this->IsWindowEnabled();
        HICON icon = (disabled && m_hDisabledIcon) ? m_hDisabledIcon : m_hIcon;
        const SIZE size = GetIconSize();
        QovDrawIconButtonFace(dc, rc, m_clrBackground, GetDrawState(), m_bFrame, icon, size.cx, size.cy);
    }

    QOV_BEGIN_MSG_MAP(CQovVistaIconButtonImpl)
        QOV_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        QOV_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        QOV_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        QOV_MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
        QOV_MESSAGE_HANDLER(WM_SETFOCUS, OnFocus)
        QOV_MESSAGE_HANDLER(WM_KILLFOCUS, OnFocus)
        QOV_MESSAGE_HANDLER(WM_ENABLE, OnEnable)
        QOV_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        QOV_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
        QOV_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        QOV_MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        QOV_MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        QOV_MESSAGE_HANDLER(WM_CAPTURECHANGED, OnCaptureChanged)
        QOV_MESSAGE_HANDLER(WM_KEYDOWN, OnKey)
        QOV_MESSAGE_HANDLER(WM_KEYUP, OnKey)
        QOV_MESSAGE_HANDLER(WM_UPDATEUISTATE, OnUpdateUIState)
        QOV_REGISTERED_MESSAGE_HANDLER(::QovDpiChanged, OnDpiChanged)
    QOV_END_MSG_MAP()

private:
    void ReplaceIcon(HICON& icon, BOOL& own, UINT id) {
        if (own && icon) ::DestroyIcon(icon);
        const SIZE size = GetIconSize();
        icon = QovSharedModuleIcon(id, size.cx, size.cy);
        own = FALSE;
        Repaint();
    }
    void Repaint() {
        if (this->IsWindow()) this->Invalidate(FALSE);
    }
    // State changes show at once, not at the next WM_PAINT.
    void RepaintNow() {
        if (!this->IsWindow()) return;
        this->Invalidate(FALSE);
        this->UpdateWindow();
    }
    void SetPressed(bool pressed) {
        bool was = (m_uState & QOV_ICONBUTTON_PRESSED) != 0;
        if (was == pressed) return;
        m_uState = pressed ? (m_uState | QOV_ICONBUTTON_PRESSED) : (m_uState & ~QOV_ICONBUTTON_PRESSED);
        RepaintNow();
    }
    bool CursorInside(LPARAM lParam) const {
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        this->ClientToScreen(&pt);
        RECT rc = this->WindowRect();
        return ::PtInRect(&rc, pt) != FALSE;
    }

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
        static_cast<T*>(this)->Init();
        SetDpi(QovGetWindowDpi(this->m_hWnd));
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnDpiChanged(UINT, WPARAM wParam, LPARAM, BOOL&) {
        SetDpi(static_cast<UINT>(wParam));
        return 0;
    }
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&) {
        if (wParam) {
            DrawButton(reinterpret_cast<HDC>(wParam));
        } else {
            CQovPaintDC dc(this->m_hWnd);
            DrawButton(dc);
        }
        return 0;
    }
    LRESULT OnFocus(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
        if (uMsg == WM_SETFOCUS) m_uState |= QOV_ICONBUTTON_FOCUSED;
        else m_uState &= ~QOV_ICONBUTTON_FOCUSED;
        RepaintNow();
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnEnable(UINT, WPARAM, LPARAM, BOOL& bHandled) {
        RepaintNow();
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&) {
        this->SetCapture();
        if (::GetCapture() == this->m_hWnd) SetPressed(true);
        return 0;
    }
    LRESULT OnLButtonDblClk(UINT, WPARAM, LPARAM, BOOL&) {
        if (::GetCapture() != this->m_hWnd) this->SetCapture();
        SetPressed(true);
        return 0;
    }
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&) {
        if (::GetCapture() == this->m_hWnd) {
            SetPressed(CursorInside(lParam));
        } else if (!(m_uState & QOV_ICONBUTTON_HOT)) {
            m_uState |= QOV_ICONBUTTON_HOT;
            RepaintNow();
            TRACKMOUSEEVENT tme{};
            tme.cbSize = sizeof(tme);
            tme.dwFlags = TME_LEAVE;
            tme.hwndTrack = this->m_hWnd;
            ::TrackMouseEvent(&tme);
        }
        return 0;
    }
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&) {
        if (m_uState & QOV_ICONBUTTON_HOT) {
            m_uState &= ~QOV_ICONBUTTON_HOT;
            RepaintNow();
        }
        return 0;
    }
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&) {
        if (::GetCapture() != this->m_hWnd) return 0;
        if (m_uState & QOV_ICONBUTTON_PRESSED) {
            HWND self = this->m_hWnd;
            ::SendMessageW(this->GetParent(), WM_COMMAND, MAKEWPARAM(this->GetDlgCtrlID(), BN_CLICKED),
                           reinterpret_cast<LPARAM>(self));
            // The parent may have destroyed the button while handling the click.
            if (!::IsWindow(self)) return 0;
        }
        ::ReleaseCapture();
        return 0;
    }
    LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL&) {
        SetPressed(false);
        return 0;
    }
    // No keyboard clicks: the space bar is swallowed, other keys go on.
    LRESULT OnKey(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
        if (wParam != VK_SPACE) bHandled = FALSE;
        return 0;
    }
    LRESULT OnUpdateUIState(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
};

class CQovVistaIconButton : public CQovVistaIconButtonImpl<CQovVistaIconButton> {};
