/*
 * Walks parent chains, lifts a window over another process's, flashes frames on the screen,
 * switches children off and on, passes a DPI change down and suspends redrawing. The z-order check
 * uses the parent walk to get from a control at a point to its top-level window. Disabling fills a
 * set of handles that the caller keeps and hands back for enabling. The redraw lock holds one
 * window and one flag, and its destructor ends a lock still held.
 */
#include "ui/QovWindowHelpers.h"

#include <richedit.h>

#include <vector>

#include "foundation/QovGlobal.h"
#include "foundation/QovShell.h"
#include "ui/QovRegisteredMessages.h"

BOOL QovIsDescendantWindow(HWND ancestor, HWND window) {
    if (!ancestor) return FALSE;
    // For an owned pop-up GetParent gives the owner, so the chain can cross from a dialog to the
    // window that owns it.
    for (HWND h = window; h; h = ::GetParent(h))
        if (h == ancestor) return TRUE;
    return FALSE;
}

HWND QovGetNonChildAncestor(HWND window) {
    for (HWND h = window; h; h = ::GetParent(h))
        if (!(::GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) return h;
    return nullptr;
}

void QovResetWindowZOrderTopMost(HWND window) {
    if (!::IsWindow(window) || !(::GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE)) return;
    RECT rc{};
    if (!::GetWindowRect(window, &rc)) return;
    const POINT centre{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    HWND over = QovGetNonChildAncestor(::WindowFromPoint(centre));
    if (!over || over == window) return;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(over, &pid);
    if (pid == ::GetCurrentProcessId()) return;
    if (::GetWindowLongPtrW(over, GWL_EXSTYLE) & WS_EX_TOPMOST) return;
    MorvekGetGlobal()->WriteDebugLog(L"Reset window z-order: top most");
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

namespace {

// XOR-style drawing: an even number of passes leaves the screen as it was.
void FlashScreenRect(const RECT& rc, int penWidth, const RECT* clip) {
    HDC screen = ::GetDC(nullptr);
    if (!screen) return;
    {
        CQovSaveDC saved(screen);
        if (clip) ::IntersectClipRect(screen, clip->left, clip->top, clip->right, clip->bottom);
        CQovPen pen;
        pen.CreatePen(PS_SOLID, penWidth, RGB(255, 0, 0));
        ::SelectObject(screen, pen);
        ::SelectObject(screen, ::GetStockObject(NULL_BRUSH));
        ::SetROP2(screen, R2_NOTXORPEN);
        // Passes 1 and 3 show the frame, 2 and 4 take it away: two blinks in about 400 ms, with
        // the calling thread blocked meanwhile.
        for (int i = 0; i < 4; ++i) {
            ::Rectangle(screen, rc.left, rc.top, rc.right, rc.bottom);
            ::GdiFlush();
            ::Sleep(100);
        }
    }
    ::ReleaseDC(nullptr, screen);
}

}  // namespace

void QovFlashWindowFrame(HWND window) {
    RECT rc{};
    if (!::GetWindowRect(window, &rc)) return;
    ::InflateRect(&rc, -3, -3);
    // The pen is centred on the edge, so the inset of 3, half the width of 6, keeps the stroke
    // inside the window: a left edge at 100 moves to 103 and is painted from about 100 to 106.
    FlashScreenRect(rc, 6, nullptr);
}

void QovFlashWindowRect(HWND window, const RECT& clientRect, int penWidth) {
    RECT bounds{};
    if (!::GetWindowRect(window, &bounds)) return;
    RECT rc = clientRect;
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    FlashScreenRect(rc, penWidth, &bounds);
}

void QovDisableChildWindows(HWND window, std::set<HWND>& windows) {
    windows.clear();
    constexpr int kMaxChildren = 101;
    int seen = 0;
    // Disabled children count towards the limit too: with 60 of them first in z-order, at most 41
    // enabled ones are reached.
    for (HWND child = ::GetWindow(window, GW_CHILD); child && seen < kMaxChildren;
         child = ::GetWindow(child, GW_HWNDNEXT), ++seen) {
        if (::IsWindowEnabled(child)) {
            // Recording just those found enabled keeps QovEnableWindows from enabling a child that
            // was disabled before.
            windows.insert(child);
            ::EnableWindow(child, FALSE);
        }
    }
    QovPumpMessages();
}

void QovEnableWindows(std::set<HWND>& windows) {
    for (HWND h : windows) ::EnableWindow(h, TRUE);
    windows.clear();
}

namespace {

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

}  // namespace

void QovNotifyDpiChanged(HWND window, UINT dpi) {
    if (!window || !dpi) return;
    // Taken first: a child may add or remove windows while it follows the change.
    std::vector<HWND> descendants;
    ::EnumChildWindows(window, &CollectWindow, reinterpret_cast<LPARAM>(&descendants));
    for (HWND child : descendants)
        if (::IsWindow(child)) ::SendMessageW(child, QovDpiChanged, dpi, 0);
}

void QovSetRichEditDefaultFontSize(HWND richEdit) {
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof(cf);
    cf.dwMask = CFM_SIZE;
    // Twips are 1/20 point: a font height of -12 at 96 pixels per inch gives 12 * 1440 / 96 = 180,
    // or 9 points.
    cf.yHeight = QovFontHeightToTwips(QovGetMenuFontHeight());
    ::SendMessageW(richEdit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
}

// CQovRedrawLock

CQovRedrawLock::CQovRedrawLock(HWND window) : m_hWnd(window) {
    if (window) Lock();
}

CQovRedrawLock::~CQovRedrawLock() { Unlock(); }

void CQovRedrawLock::SetWindow(HWND window) {
    // A window locked before must not stay without redrawing.
    if (window != m_hWnd) Unlock();
    m_hWnd = window;
}

BOOL CQovRedrawLock::Lock() {
    // Locks do not nest: a second Lock changes nothing, and one Unlock ends the first.
    if (!m_hWnd || m_locked) return FALSE;
    ::SendMessageW(m_hWnd, WM_SETREDRAW, FALSE, 0);
    m_locked = TRUE;
    return TRUE;
}

void CQovRedrawLock::Unlock() {
    if (!m_locked || !m_hWnd) return;
    // Turning redrawing on again does not repaint what was missed, hence the invalidation after
    // it.
    m_locked = FALSE;
    ::SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}
