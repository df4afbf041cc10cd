// The base of the small desktop windows: a caption-less pop-up that paints its own 28-pixel
// caption with five flat buttons, moves and sizes by its borders, can be made translucent, shrunk
// to its caption, kept on top and docked to a screen edge with auto-hide. Its body is one child
// window hosted in a container that hides the child's vertical scroll bar behind two caption-style
// scroll buttons. T is the final window class.
//
// Every size is given at 96 DPI and scaled for the DPI of the monitor the window is on (Scale);
// WM_DPICHANGED brings the window, its fonts and its children to the new DPI.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"
#include "ui/QovAppBar.h"
#include "ui/QovHideScrollBarContainer.h"
#include "ui/QovIconButton.h"
#include "ui/QovMonitors.h"
#include "ui/QovRegisteredMessages.h"
#include "ui/QovWindowHelpers.h"
#include "winlayer/controls.h"
#include "winlayer/dblbuf.h"
#include "winlayer/dpi.h"
#include "winlayer/gdi.h"
#include "winlayer/window.h"

// WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MAXIMIZEBOX; a tool window: no taskbar button.
using CQovSmallDlgTraits = CQovWinTraits<WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MAXIMIZEBOX,
                                         WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE>;

// Sizes at 96 DPI.
constexpr int QOV_SMALLDLG_CAPTION_HEIGHT = 28;
constexpr int QOV_SMALLDLG_DEFAULT_HEIGHT = 112;
constexpr int QOV_SMALLDLG_MIN_WIDTH = 108;
// The width of the band along the edges that sizes the window.
constexpr int QOV_SMALLDLG_SIZING_EDGE = 3;
constexpr UINT QOV_SMALLDLG_MAX_TRANSPARENCY = 80;

// Caption buttons.
constexpr UINT QOV_IDC_SMALLDLG_SCROLL_UP = 10000;
constexpr UINT QOV_IDC_SMALLDLG_SCROLL_DOWN = 10001;
constexpr UINT QOV_IDC_SMALLDLG_CLOSE = 10002;
constexpr UINT QOV_IDC_SMALLDLG_MENU = 10003;
constexpr UINT QOV_IDC_SMALLDLG_ZORDER = 10004;

// Z-order modes: normal, always on top, raised and lowered with the desktop.
constexpr int QOV_ZORDER_NORMAL = 0;
constexpr int QOV_ZORDER_TOPMOST = 1;
constexpr int QOV_ZORDER_DESKTOP = 2;

inline int QovGetNextZOrderMode(int mode) { return (mode + 1) % 3; }
// The layered-window alpha of a transparency percent (0 -> 255 ... 80 -> 51).
inline BYTE QovTransparencyToAlpha(UINT percent) {
    return static_cast<BYTE>(static_cast<int>(255.0 - static_cast<double>(percent) / 100.0 * 255.0));
}
// The WM_SYSCOMMAND code that moves or sizes the window for a non-client hit code; 0 for others.
WPARAM QovHitCodeToSysCommand(UINT hitCode);
// The hit code of a client point for a window of w x h with frame width c, sizing edge width and
// caption rectangle.
UINT QovSmallDlgHitTest(int x, int y, int w, int h, int c, const RECT& caption, int edge = QOV_SMALLDLG_SIZING_EDGE);
// The caption band, body and size grip of a small window at dpi.
void QovPaintSmallDlg(HDC dc, const RECT& client, COLORREF frame, COLORREF background, HFONT font,
                      const std::wstring& title, const RECT& caption, UINT dpi = QOV_DPI_BASE);

template <class T>
class CQovSmallDlgBase : public CQovWindowImpl<T, CQovWindow, CQovSmallDlgTraits>, public CQovDoubleBufferImpl<T> {
public:
    CQovAppBar<T> m_appBar;
    COLORREF m_clrBackground = 0xC3FDFD;
    int m_nFrameWidth = ::GetSystemMetrics(SM_CXFRAME);
    UINT m_nTransparency = 0;
    int m_nNormalHeight = QOV_SMALLDLG_DEFAULT_HEIGHT;
    CQovFont m_fontCaption;
    BOOL m_bModified = FALSE;
    CQovHideScrollBarContainer m_container;
    CQovVistaIconButton m_btnScrollUp;
    CQovVistaIconButton m_btnScrollDown;
    CQovVistaIconButton m_btnZOrder;
    CQovVistaIconButton m_btnMenu;
    CQovVistaIconButton m_btnClose;
    CQovMenu m_menu;
    UINT m_nMenuId = 0;
    BOOL m_bLoading = TRUE;
    BOOL m_bZOrderMode2 = FALSE;
    // The user's z-order mode while docked: docking with auto-hide forces the window topmost, and
    // that must neither be reported nor stored as the user's choice, nor survive undocking.
    int m_nDockedZOrderMode = QOV_ZORDER_NORMAL;
    // The DPI the window is laid out for: 96 until its controls exist, then its monitor's.
    UINT m_nDpi = QOV_DPI_BASE;
    // What had the focus in the body when the window was last deactivated: an edit being typed in
    // gets it back, rather than the body itself, whose taking it would end the edit.
    HWND m_hWndBodyFocus = nullptr;

    CQovSmallDlgBase() : m_appBar(this) { QovCreateUIFont(m_fontCaption, QOV_FONT_BOLD); }
    ~CQovSmallDlgBase() override = default;

    // Virtual operations; the order is part of the contract with derived windows.
    virtual COLORREF GetFrameColor() { return QovGetNoteFrameColor(m_clrBackground); }
    virtual std::wstring GetWindowTitle() { return L"QovSmallDlg"; }
    // A derived window fills the caption rectangle; the base leaves it as given.
    virtual RECT* GetCaptionRect(RECT* rc) { return rc; }
    virtual void SetBackgroundColor(COLORREF color) {
        m_clrBackground = color;
        m_btnScrollUp.SetBackgroundColor(color);
        m_btnScrollDown.SetBackgroundColor(color);
        COLORREF frame = GetFrameColor();
        m_btnZOrder.SetBackgroundColor(frame);
        m_btnMenu.SetBackgroundColor(frame);
        m_btnClose.SetBackgroundColor(frame);
        if (this->IsWindow()) {
            this->Invalidate(TRUE);
            // A hidden window gets its frame painted when it is shown.
            if (this->IsWindowVisible()) this->SendMessage(WM_NCPAINT, 1, 0);
        }
        SetModified();
    }
    virtual void SetTransparency(UINT percent) {
        if (percent > QOV_SMALLDLG_MAX_TRANSPARENCY) percent = 0;
        m_nTransparency = percent;
        if (this->IsWindow())
            ::SetLayeredWindowAttributes(this->m_hWnd, 0, QovTransparencyToAlpha(percent), LWA_ALPHA);
        SetModified();
    }
    virtual void CreateControls() {
        ApplyDpi(QovGetWindowDpi(this->m_hWnd));
        RECT none{0, 0, 0, 0};
        m_container.Create(this->m_hWnd, none);
        m_btnScrollUp.Create(this->m_hWnd, none, nullptr, 0, 0, QOV_IDC_SMALLDLG_SCROLL_UP);
        m_btnScrollDown.Create(this->m_hWnd, none, nullptr, 0, 0, QOV_IDC_SMALLDLG_SCROLL_DOWN);
        m_btnZOrder.Create(this->m_hWnd, none, nullptr, 0, 0, QOV_IDC_SMALLDLG_ZORDER);
        m_btnMenu.Create(this->m_hWnd, none, nullptr, 0, 0, QOV_IDC_SMALLDLG_MENU);
        m_btnClose.Create(this->m_hWnd, none, nullptr, 0, 0, QOV_IDC_SMALLDLG_CLOSE);
        if (QovGetWindowsVersion() > QOV_WINVER_VISTA && ShowTaskbarButton())
            this->ModifyStyleEx(WS_EX_TOOLWINDOW, WS_EX_APPWINDOW);
        // The buttons were made for the system DPI; the window may be on another monitor.
        QovNotifyDpiChanged(this->m_hWnd, m_nDpi);
    }
    virtual BOOL ShowTaskbarButton() { return FALSE; }
    virtual void RecalcLayout() {
        if (!m_container.IsWindow()) return;
        RECT rc = this->ClientRect();
        int w = rc.right - rc.left;
        int h = rc.bottom - rc.top;
        Place(m_btnClose, RECT{w - Scale(26), Scale(5), w - Scale(8), Scale(23)});
        Place(m_btnZOrder, RECT{w - Scale(46), Scale(5), w - Scale(28), Scale(23)});
        Place(m_btnMenu, RECT{w - Scale(66), Scale(5), w - Scale(48), Scale(23)});
        Place(m_container, RECT{Scale(5), Scale(31), w - Scale(23), h - Scale(14)});
        Place(m_btnScrollUp, RECT{w - Scale(21), h - Scale(50), w - Scale(3), h - Scale(32)});
        Place(m_btnScrollDown, RECT{w - Scale(21), h - Scale(32), w - Scale(3), h - Scale(14)});
        UpdateScrollButtons();
    }
    virtual void UpdateZOrderIcon() {}
    virtual void SetZOrderMode(int mode) {
        if (!this->IsWindow()) return;
        if (m_appBar.IsDocked()) {
            // Applied when the window is undocked.
            mode = NormalizeZOrderMode(mode);
            if (mode != m_nDockedZOrderMode) {
                m_nDockedZOrderMode = mode;
                SetModified();
            }
            return;
        }
        if (mode == GetZOrderMode()) return;
        ApplyZOrderMode(mode);
        UpdateZOrderIcon();
        SetModified();
    }
    virtual int GetZOrderMode() {
        if (m_appBar.IsDocked()) return m_nDockedZOrderMode;
        if (m_bZOrderMode2) return QOV_ZORDER_DESKTOP;
        return (this->GetExStyle() & WS_EX_TOPMOST) ? QOV_ZORDER_TOPMOST : QOV_ZORDER_NORMAL;
    }
    virtual void SetModified() { m_bModified = TRUE; }
    virtual void PlaceRandomly() {
        RECT rc = this->WindowRect();
        int w = rc.right - rc.left;
        int h = rc.bottom - rc.top;
        if (w <= 10) w = Scale(300);
        if (h <= 10) h = Scale(200);
        // Within the work area of the monitor the window is on (a new window: the primary one).
        const RECT place = RandomPlace(QovGetNearestMonitor(rc).work, w, h, Scale(40));
        this->MoveWindow(place.left, place.top, w, h, FALSE);
    }
    // A place of w x h at random in work, margin short of its right and bottom edges; its top-left
    // corner when it does not fit.
    static RECT RandomPlace(const RECT& work, int w, int h, int margin) {
        int rx = work.right - work.left - w - margin;
        int ry = work.bottom - work.top - h - margin;
        int x = work.left, y = work.top;
        if (rx >= 1 && ry >= 1) {
            DWORD t = ::GetTickCount() * 10;
            x += static_cast<int>(t % static_cast<DWORD>(rx));
            y += static_cast<int>(t % static_cast<DWORD>(ry));
        }
        return RECT{x, y, x + w, y + h};
    }
    virtual void HideWindow() {
        SetModified();
        this->ShowWindow(SW_HIDE);
        SavePlacement();
        Save();
    }
    virtual BOOL SavePlacement() { return FALSE; }
    virtual BOOL RestorePlacement() { return FALSE; }
    // Shown on top of the other windows and saved; with activate (the usual form) it also becomes the
    // active window with the focus in its body. A hidden window is shown once: showing it activates
    // it and puts it on top, so it is not brought to the top again.
    virtual BOOL ShowWindowEx(BOOL activate = TRUE) {
        RECT rc = this->WindowRect();
        RECT old = rc;
        if (rc.right - rc.left < 20) rc.right = rc.left + Scale(300);
        if (rc.bottom - rc.top < 20) rc.bottom = rc.top + Scale(200);
        // A caption on no monitor's work area could not be dragged back: the window comes onto the
        // nearest monitor. A docked bar is placed by the app bar, slid out or not.
        if (!m_appBar.IsDocked()) QovBringRectOntoMonitors(rc, CaptionHeight());
        if (!::EqualRect(&rc, &old))
            this->SetWindowPos(nullptr, rc, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        // Erased with its first paint, as the double buffer paints all of it anyway: under Wine an
        // erase on showing paints the window and each of its children at once, in the caller's time.
        if (!activate)
            this->SetWindowPos(HWND_TOP, 0, 0, 0, 0,
                               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_DEFERERASE);
        else if (!(this->GetStyle() & WS_VISIBLE))
            this->ShowWindow(SW_SHOW);
        else
            this->BringWindowToTop();
        if (activate) FocusChild();
        return Save();
    }
    virtual BOOL HasUnsavedChanges() { return m_bModified; }
    virtual BOOL Save() { return TRUE; }
    virtual void SetModifiedFlag(BOOL modified) { m_bModified = modified; }
    // Called on the window menu's first pop-up level just before it is shown.
    virtual void UpdatePopupMenu(HMENU) {}

    // Docks at an edge (QOV_DOCK_*, 0 undocks). An auto-hide bar is kept on top while docked.
    void DockWindow(UINT edge) {
        BOOL wasDocked = m_appBar.IsDocked();
        BOOL docking = QovIsDockEdge(edge);
        if (!wasDocked && docking) m_nDockedZOrderMode = GetZOrderMode();
        if (m_appBar.IsAutoHide() && this->IsWindow())
            this->SetWindowPos(docking ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        m_appBar.Dock(edge, CaptionHeight());
        if (wasDocked && !m_appBar.IsDocked()) RestoreZOrderAfterDock();
    }
    void UpdateScrollButtons() {
        if (!m_container.IsWindow() || !m_container.HasChild()) return;
        CQovScrollInfo si(SIF_ALL);
        if (!::GetScrollInfo(m_container.GetChild(), SB_VERT, &si)) si = CQovScrollInfo(SIF_ALL);
        BOOL up = si.nMax > 0 && si.nPos != 0;
        BOOL down = si.nMax > 0 && si.nPos + static_cast<int>(si.nPage) <= si.nMax;
        BOOL show = up || down;
        if (show && m_btnScrollUp.IsWindow()) {
            RECT rc = m_btnScrollUp.WindowRect();
            this->ScreenToClient(&rc);
            if (rc.top <= CaptionHeight()) show = FALSE;
        }
        for (CQovVistaIconButton* b : {&m_btnScrollUp, &m_btnScrollDown}) {
            if (!b->IsWindow()) continue;
            b->EnableWindow(b == &m_btnScrollUp ? up : down);
            b->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
        }
    }
    void ToggleCompactMode() {
        RECT rc = this->WindowRect();
        int h = rc.bottom - rc.top;
        int target;
        if (h > CaptionHeight()) {
            // Part of the look: a window closed while compact comes back to this height.
            if (h != m_nNormalHeight) {
                m_nNormalHeight = h;
                SetModified();
            }
            target = CaptionHeight();
        } else {
            target = m_nNormalHeight <= CaptionHeight() ? Scale(QOV_SMALLDLG_DEFAULT_HEIGHT) : m_nNormalHeight;
            // Restored within its monitor's work area, which may have become smaller meanwhile: its
            // bottom edge stays within reach, and the top moves up only as far as that needs.
            const RECT work = QovGetNearestMonitor(rc).work;
            if (work.bottom > work.top) {
                target = std::min<LONG>(target, work.bottom - work.top);
                if (rc.top + target > work.bottom) {
                    this->SetWindowPos(nullptr, rc.left, work.bottom - target, rc.right - rc.left, target, SWP_NOZORDER);
                    return;
                }
            }
        }
        this->SetWindowPos(nullptr, 0, 0, rc.right - rc.left, target, SWP_NOMOVE | SWP_NOZORDER);
    }
    BOOL IsCompact() const {
        RECT rc = this->WindowRect();
        return rc.bottom - rc.top <= CaptionHeight();
    }
    UINT HitTest(POINT client) {
        RECT rc = this->ClientRect();
        RECT caption{};
        GetCaptionRect(&caption);
        return QovSmallDlgHitTest(client.x, client.y, rc.right - rc.left, rc.bottom - rc.top, m_nFrameWidth, caption,
                                  Scale(QOV_SMALLDLG_SIZING_EDGE));
    }
    // A size given at 96 DPI for the window's DPI.
    int Scale(int value) const { return QovScaleForDpi(value, m_nDpi); }
    int CaptionHeight() const { return Scale(QOV_SMALLDLG_CAPTION_HEIGHT); }
    UINT GetDpi() const { return m_nDpi; }
    // Lays the window out for dpi: the caption font, frame width and remembered normal height, and
    // every child window ("QovDpiChanged"). The window's own rectangle is left as it is.
    void ApplyDpi(UINT dpi) {
        if (!dpi) return;
        const UINT old = m_nDpi;
        m_nDpi = dpi;
        if (old != dpi) m_nNormalHeight = ::MulDiv(m_nNormalHeight, static_cast<int>(dpi), static_cast<int>(old));
        m_nFrameWidth = QovGetSystemMetricsForDpi(SM_CXFRAME, dpi);
        QovCreateUIFontForDpi(m_fontCaption, QOV_FONT_BOLD, dpi);
        if (!this->IsWindow()) return;
        QovNotifyDpiChanged(this->m_hWnd, dpi);
        RecalcLayout();
        this->Invalidate(TRUE);
    }
    // At the menu button's bottom-left corner, or at the cursor.
    void ShowPopupMenu(BOOL atButton) {
        if (!m_nMenuId) return;
        if (m_menu.IsNull()) {
            if (!m_menu.LoadMenu(m_nMenuId)) return;
            QovTranslateMenu(m_menu);
        }
        HMENU popup = m_menu.GetSubMenu(0);
        if (!popup) return;
        UpdatePopupMenu(popup);
        POINT pt{};
        if (atButton && m_btnMenu.IsWindow()) {
            RECT rc = m_btnMenu.WindowRect();
            pt = POINT{rc.left, rc.bottom};
        } else {
            ::GetCursorPos(&pt);
        }
        ::TrackPopupMenu(popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, this->m_hWnd, nullptr);
    }

    // Into the double buffer.
    void DoPaint(HDC dc) {
        RECT caption{};
        GetCaptionRect(&caption);
        QovPaintSmallDlg(dc, this->ClientRect(), GetFrameColor(), m_clrBackground, m_fontCaption, GetWindowTitle(),
                         caption, m_nDpi);
    }

    QOV_BEGIN_MSG_MAP(CQovSmallDlgBase)
        QOV_COMMAND_ID_HANDLER(IDCANCEL, OnHideCommand)
        QOV_COMMAND_HANDLER(QOV_IDC_SMALLDLG_CLOSE, BN_CLICKED, OnHideCommand)
        QOV_COMMAND_HANDLER(QOV_IDC_SMALLDLG_ZORDER, BN_CLICKED, OnZOrderButton)
        QOV_COMMAND_HANDLER(QOV_IDC_SMALLDLG_MENU, BN_CLICKED, OnMenuButton)
        QOV_COMMAND_HANDLER(QOV_IDC_SMALLDLG_SCROLL_UP, BN_CLICKED, OnScrollButton)
        QOV_COMMAND_HANDLER(QOV_IDC_SMALLDLG_SCROLL_DOWN, BN_CLICKED, OnScrollButton)
        QOV_MESSAGE_HANDLER(WM_ACTIVATE, OnActivate)
        QOV_MESSAGE_HANDLER(WM_SIZE, OnSize)
        QOV_MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
        QOV_MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTest)
        QOV_MESSAGE_HANDLER(WM_NCLBUTTONDOWN, OnNcLButtonDown)
        QOV_MESSAGE_HANDLER(WM_NCRBUTTONDOWN, OnNcRButtonDown)
        QOV_MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
        QOV_MESSAGE_HANDLER(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
        QOV_MESSAGE_HANDLER(WM_CLOSE, OnClose)
        QOV_REGISTERED_MESSAGE_HANDLER(::QovClientScrollChanged, OnClientScrollChanged)
        QOV_MESSAGE_HANDLER(WM_WINDOWPOSCHANGED, OnWindowPosChanged)
        QOV_MESSAGE_HANDLER(WM_DPICHANGED, OnDpiChanged)
        QOV_MESSAGE_HANDLER(WM_DISPLAYCHANGE, OnDisplayChange)
        QOV_CHAIN_MSG_MAP_MEMBER(m_appBar)
        QOV_CHAIN_MSG_MAP(CQovDoubleBufferImpl<T>)
    QOV_END_MSG_MAP()

    LRESULT OnHideCommand(WORD, WORD, HWND, BOOL&) {
        HideWindow();
        return 0;
    }
    LRESULT OnZOrderButton(WORD, WORD, HWND, BOOL&) {
        // A docked window keeps its z-order; the button changes nothing then.
        if (!m_appBar.IsDocked()) SetZOrderMode(QovGetNextZOrderMode(GetZOrderMode()));
        return 0;
    }
    LRESULT OnMenuButton(WORD, WORD, HWND hWndCtl, BOOL&) {
        ShowPopupMenu(hWndCtl != nullptr);
        return 0;
    }
    LRESULT OnScrollButton(WORD, WORD wID, HWND, BOOL&) {
        if (m_container.IsWindow() && m_container.HasChild())
            ::SendMessageW(m_container.GetChild(), WM_VSCROLL,
                           wID == QOV_IDC_SMALLDLG_SCROLL_UP ? SB_LINEUP : SB_LINEDOWN, 0);
        return 0;
    }
    LRESULT OnActivate(UINT, WPARAM wParam, LPARAM, BOOL&) {
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = ::GetFocus();
            m_hWndBodyFocus = InBody(focus) ? focus : nullptr;
            Save();
        } else {
            HWND last = m_hWndBodyFocus;
            m_hWndBodyFocus = nullptr;
            if (!InBody(::GetFocus()) && InBody(last) && ::IsWindowVisible(last)) ::SetFocus(last);
            else FocusChild();
        }
        return 0;
    }
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&) {
        RecalcLayout();
        this->Invalidate(TRUE);
        return 0;
    }
    LRESULT OnNcPaint(UINT, WPARAM, LPARAM, BOOL&) {
        CQovWindowDC dc(this->m_hWnd);
        RECT rc = this->WindowRect();
        CQovPen pen;
        pen.CreatePen(PS_SOLID, 1, GetFrameColor());
        CQovSelectObject selPen(dc, pen);
        CQovSelectObject selBrush(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, 0, 0, rc.right - rc.left, rc.bottom - rc.top);
        return 0;
    }
    LRESULT OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL&) {
        m_appBar.NcHitTestHook();
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        this->ScreenToClient(&pt);
        return HitTest(pt);
    }
    LRESULT OnNcLButtonDown(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
        WPARAM cmd = QovHitCodeToSysCommand(static_cast<UINT>(wParam));
        if (cmd) this->SendMessage(WM_SYSCOMMAND, cmd, lParam);
        return 0;
    }
    LRESULT OnNcRButtonDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
        if (wParam != HTCAPTION) {
            bHandled = FALSE;
            return 0;
        }
        this->SendMessage(WM_COMMAND, MAKEWPARAM(QOV_IDC_SMALLDLG_MENU, BN_CLICKED), 0);
        return 0;
    }
    LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL&) {
        auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
        if (mmi) mmi->ptMinTrackSize = POINT{Scale(QOV_SMALLDLG_MIN_WIDTH), CaptionHeight()};
        return 0;
    }
    LRESULT OnNcLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        this->ScreenToClient(&pt);
        if (HitTest(pt) != HTCAPTION) {
            bHandled = FALSE;
            return 0;
        }
        ToggleCompactMode();
        return 0;
    }
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&) {
        HideWindow();
        return 0;
    }
    LRESULT OnClientScrollChanged(UINT, WPARAM, LPARAM, BOOL&) {
        UpdateScrollButtons();
        return 0;
    }
    LRESULT OnWindowPosChanged(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
        const auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!m_bLoading && wp && (!(wp->flags & SWP_NOSIZE) || !(wp->flags & SWP_NOMOVE))) SavePlacement();
        bHandled = FALSE;
        return 0;
    }
    // Onto a monitor of another DPI: the rectangle Windows suggests keeps the window's size in
    // inches. A place being restored from the store, or the edge a docked bar holds, stays as it is.
    LRESULT OnDpiChanged(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
        ApplyDpi(LOWORD(wParam));
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        if (suggested && !m_bLoading && !m_appBar.IsDocked())
            this->SetWindowPos(nullptr, *suggested, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

    // A monitor gone or made smaller while the program runs: the window comes back within reach, as
    // at a start. A docked bar is placed again by the app bar.
    LRESULT OnDisplayChange(UINT, WPARAM, LPARAM, BOOL& bHandled) {
        bHandled = FALSE;
        if (m_appBar.IsDocked()) return 0;
        RECT rc = this->WindowRect();
        if (QovBringRectOntoMonitors(rc, CaptionHeight())) this->SetWindowPos(nullptr, rc, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

protected:
    static int NormalizeZOrderMode(int mode) {
        return mode == QOV_ZORDER_TOPMOST ? QOV_ZORDER_TOPMOST : mode == QOV_ZORDER_DESKTOP ? QOV_ZORDER_DESKTOP : QOV_ZORDER_NORMAL;
    }
    void ApplyZOrderMode(int mode) {
        HWND after;
        if (mode == QOV_ZORDER_TOPMOST) {
            m_bZOrderMode2 = FALSE;
            after = HWND_TOPMOST;
        } else {
            m_bZOrderMode2 = mode == QOV_ZORDER_DESKTOP;
            after = HWND_NOTOPMOST;
        }
        // Back to a top-level window; one already there is left alone, as reparenting remaps it.
        if (::GetAncestor(this->m_hWnd, GA_PARENT) != ::GetDesktopWindow()) this->SetParent(nullptr);
        this->SetWindowPos(after, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    }
    // Back to the mode the user had (or chose while docked) once the bar is undocked.
    void RestoreZOrderAfterDock() {
        if (!this->IsWindow()) return;
        ApplyZOrderMode(m_nDockedZOrderMode);
        UpdateZOrderIcon();
    }
    // The body (or what it holds, an edit being typed in) has the focus.
    bool InBody(HWND window) const {
        if (!window || !m_container.HasChild()) return false;
        HWND body = m_container.GetChild();
        return window == body || ::IsChild(body, window);
    }
    // A focus in the body already stays where it is: moved to the body it would end an open edit and
    // the keys typed next would go to the body.
    void FocusChild() {
        if (m_container.HasChild() && !InBody(::GetFocus())) ::SetFocus(m_container.GetChild());
    }
    // A child already in place is not moved again: the layout runs on every size change and each
    // move costs messages (and under Wine a round trip to the server) even when nothing changes.
    template <class TWnd>
    void Place(TWnd& wnd, const RECT& rc) {
        if (!wnd.IsWindow()) return;
        RECT now = wnd.WindowRect();
        ::MapWindowPoints(nullptr, this->m_hWnd, reinterpret_cast<POINT*>(&now), 2);
        if (::EqualRect(&now, &rc)) return;
        wnd.SetWindowPos(nullptr, rc, SWP_NOZORDER | SWP_NOACTIVATE);
    }
};
