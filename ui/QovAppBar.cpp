/*
 * Reserves a screen edge for the owner window through the shell's app-bar messages and, with
 * auto-hide, slides the window off that edge and back. Dock registers the bar, negotiates a
 * rectangle and moves the window; the position handler and the shell's callbacks negotiate again
 * when sizes or other bars change. m_rcUndocked has two roles: it is the place to return to on
 * undocking, and its width or height is the docked thickness. The hide timer leads to SlideOut, a
 * hit test on the remaining strip starts the show timer, and that one leads to SlideIn and rearms
 * hiding.
 */
#include "ui/QovAppBar.h"

#include <utility>

#include "ui/QovMonitors.h"
#include "winlayer/dpi.h"

namespace {

constexpr UINT kHideDelay = 500;
constexpr UINT kShowDelay = 50;
constexpr DWORD kHideDuration = 400;
constexpr DWORD kShowDuration = 200;
constexpr int kStrip = 2;  // what an auto-hidden bar leaves in view, at 96 DPI

QovAppBarMessageHook& Hook() {
    static QovAppBarMessageHook hook;
    return hook;
}

}  // namespace

QovAppBarMessageHook QovSetAppBarMessageHook(QovAppBarMessageHook hook) {
    return std::exchange(Hook(), std::move(hook));
}

// The hook gets data by reference, so a rectangle it changes reaches QueryPos just as the shell's
// answer would.
UINT_PTR QovAppBarMessage(DWORD message, APPBARDATA& data) {
    if (Hook()) return Hook()(message, data);
    return ::SHAppBarMessage(message, &data);
}

BOOL QovIsDockEdge(UINT edge) {
    return edge == QOV_DOCK_LEFT || edge == QOV_DOCK_RIGHT || edge == QOV_DOCK_TOP || edge == QOV_DOCK_BOTTOM;
}

UINT QovDockEdgeToShellEdge(UINT edge) {
    switch (edge) {
    case QOV_DOCK_LEFT: return ABE_LEFT;
    case QOV_DOCK_RIGHT: return ABE_RIGHT;
    case QOV_DOCK_TOP: return ABE_TOP;
    default: return ABE_BOTTOM;
    }
}

// With rc running from 0 to 1920 and width 300, the left edge gives 0 to 300 and the right edge
// 1620 to 1920. The other two sides are untouched, so the bar spans the full length of the edge.
void QovFitAppBarRect(RECT& rc, UINT shellEdge, int width, int height) {
    switch (shellEdge) {
    case ABE_LEFT: rc.right = rc.left + width; break;
    case ABE_RIGHT: rc.left = rc.right - width; break;
    case ABE_TOP: rc.bottom = rc.top + height; break;
    default: rc.top = rc.bottom - height; break;
    }
}

CQovAppBarBase::CQovAppBarBase(CQovWindow* owner)
    : m_pOwner(owner), m_uCallbackMessage(::RegisterWindowMessageW(L"AppBar Callback Message")) {}

APPBARDATA CQovAppBarBase::MakeData() const {
    APPBARDATA abd{};
    abd.cbSize = sizeof(abd);
    abd.hWnd = m_pOwner->m_hWnd;
    return abd;
}

void CQovAppBarBase::SetUp(BOOL autoHide) {
    m_bAutoHide = autoHide != FALSE;
    m_rcUndocked = m_pOwner->WindowRect();
}

// An auto-hide bar is marked registered without ABM_NEW, so the shell is given no callback message
// for it. The flag still makes a later Register(FALSE) send ABM_REMOVE once.
void CQovAppBarBase::Register(BOOL on) {
    if (on) {
        if (!m_bAutoHide) {
            APPBARDATA abd = MakeData();
            abd.uCallbackMessage = m_uCallbackMessage;
            QovAppBarMessage(ABM_NEW, abd);
        }
        m_bRegistered = true;
    } else if (m_bRegistered) {
        APPBARDATA abd = MakeData();
        QovAppBarMessage(ABM_REMOVE, abd);
        m_bRegistered = false;
    }
}

RECT CQovAppBarBase::QueryPos(UINT edge) {
    UINT shellEdge = QovDockEdgeToShellEdge(edge);
    int w = m_rcUndocked.right - m_rcUndocked.left;
    int h = m_rcUndocked.bottom - m_rcUndocked.top;
    APPBARDATA abd = MakeData();
    abd.uEdge = shellEdge;
    // The edge of the monitor the window is on, not always the primary one's.
    abd.rc = QovGetNearestMonitor(m_pOwner->m_hWnd ? m_pOwner->WindowRect() : m_rcUndocked).monitor;
    QovFitAppBarRect(abd.rc, shellEdge, w, h);
    QovAppBarMessage(ABM_QUERYPOS, abd);
    // The shell may have moved the side at the edge to clear another bar, so the thickness is
    // applied again from there. A top bar 40 high asked for 0 to 40; if the shell answers with top
    // 48, this makes it 48 to 88.
    QovFitAppBarRect(abd.rc, shellEdge, w, h);
    QovAppBarMessage(ABM_SETPOS, abd);
    return abd.rc;
}

void CQovAppBarBase::Dock(UINT edge, int gripHeight) {
    HWND hWnd = m_pOwner->m_hWnd;
    // Only the four edges dock; anything else is taken as undocking.
    if (!QovIsDockEdge(edge)) {
        Register(FALSE);
        // The edge is cleared before the window moves: OnWindowPosChanged runs during that move
        // and must see an undocked window, or it would negotiate a docked position again.
        m_uEdge = QOV_DOCK_NONE;
        m_bSlidOut = false;
        if (hWnd && !::IsRectEmpty(&m_rcUndocked)) {
            // The monitor it came from may have gone while it was docked.
            QovBringRectOntoMonitors(m_rcUndocked, gripHeight);
            m_pOwner->MoveWindow(m_rcUndocked, TRUE);
        }
        return;
    }
    if (!m_bRegistered) Register(TRUE);
    // Taken only when coming from the undocked state. Going from one edge to another would
    // otherwise store the docked rectangle as the place to return to.
    if (!IsDocked() && hWnd) m_rcUndocked = m_pOwner->WindowRect();

    APPBARDATA abd = MakeData();
    abd.uEdge = QovDockEdgeToShellEdge(edge);
    abd.lParam = m_bAutoHide ? 1 : 0;
    QovAppBarMessage(ABM_SETAUTOHIDEBAR, abd);

    RECT rc = QueryPos(edge);
    m_uEdge = edge;
    // The docked rectangle brings the window back into view.
    m_bSlidOut = false;
    if (hWnd) m_pOwner->MoveWindow(rc, TRUE);
    if (m_bAutoHide) StartTimer(m_uHideTimer, kHideDelay);
}

void CQovAppBarBase::SetAutoHide(BOOL on) {
    bool value = on != FALSE;
    if (value == m_bAutoHide) return;
    // Removed while the old flag still holds, then registered again by Dock, because Register
    // decides on ABM_NEW by that flag. An undocked window just takes Dock's undocking path.
    Register(FALSE);
    m_bAutoHide = value;
    Dock(m_uEdge);
}

void CQovAppBarBase::StartTimer(UINT_PTR& id, UINT elapse) {
    HWND hWnd = m_pOwner->m_hWnd;
    if (!hWnd) return;
    // Setting a timer under an id that is already running replaces it, so the delay starts over.
    // On failure SetTimer returns 0 and the old id is kept.
    UINT_PTR got = ::SetTimer(hWnd, id, elapse, nullptr);
    if (got) id = got;
}

BOOL CQovAppBarBase::CursorInWindow() const {
    POINT pt{};
    ::GetCursorPos(&pt);
    RECT rc = m_pOwner->WindowRect();
    return ::PtInRect(&rc, pt);
}

void CQovAppBarBase::Slide(BOOL show) {
    HWND hWnd = m_pOwner->m_hWnd;
    if (!hWnd) return;
    RECT rc = m_pOwner->WindowRect();
    int w = rc.right - rc.left;
    int h = rc.bottom - rc.top;
    int dx = 0, dy = 0;
    const int strip = QovScaleForDpi(kStrip, QovGetWindowDpi(hWnd));
    // A left bar 300 wide at 96 DPI gets dx = 2 - 300 = -298, which leaves 2 columns in view.
    // Showing reverses the sign and starts from the hidden position, so it ends where the hiding
    // began.
    switch (QovDockEdgeToShellEdge(m_uEdge)) {
    case ABE_LEFT: dx = strip - w; break;
    case ABE_TOP: dy = strip - h; break;
    case ABE_RIGHT: dx = w - strip; break;
    default: dy = h - strip; break;
    }
    if (show) {
        dx = -dx;
        dy = -dy;
    }
    HANDLE thread = ::GetCurrentThread();
    int oldPriority = ::GetThreadPriority(thread);
    ::SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
    const DWORD duration = show ? kShowDuration : kHideDuration;
    const DWORD t0 = ::GetTickCount();
    HWND refresh = show ? hWnd : ::GetDesktopWindow();
    // The position follows the elapsed time, not a step count, so slow painting drops steps
    // without lengthening the slide. At 100 of 400 ms a dx of -298 gives -74. The loop ends short
    // of the target, so the SetWindowPos after it sets the exact end position.
    for (DWORD now = t0; now < t0 + duration; now = ::GetTickCount()) {
        int t = static_cast<int>(now - t0);
        int x = rc.left + t * dx / static_cast<int>(duration);
        int y = rc.top + t * dy / static_cast<int>(duration);
        ::SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
        ::UpdateWindow(refresh);
    }
    ::SetWindowPos(hWnd, nullptr, rc.left + dx, rc.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    ::SetThreadPriority(thread, oldPriority);
}

void CQovAppBarBase::SlideOut() {
    if (m_bSlidOut) return;
    // Set before the slide here and cleared after it in SlideIn, so OnWindowPosChanged sees the
    // flag during both animations and doesn't negotiate for positions partly off the screen.
    m_bSlidOut = true;
    Slide(FALSE);
}

void CQovAppBarBase::SlideIn() {
    if (!m_bSlidOut) return;
    Slide(TRUE);
    m_bSlidOut = false;
}

void CQovAppBarBase::NcHitTestHook() {
    if (m_bAutoHide && m_bSlidOut) StartTimer(m_uShowTimer, kShowDelay);
}

LRESULT CQovAppBarBase::OnWindowPosChanged(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
    HWND hWnd = m_pOwner->m_hWnd;
    // Default processing comes first because it is what sends WM_SIZE and WM_MOVE to the window.
    if (CQovWindowObject* obj = CQovWindowObject::FromHandle(hWnd)) obj->DefWindowProc(uMsg, wParam, lParam);
    else ::DefWindowProcW(hWnd, uMsg, wParam, lParam);

    const auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
    if (!IsDocked()) {
        m_rcUndocked = m_pOwner->WindowRect();
    } else if (!m_bSlidOut) {
        // A move alone carries no size: the thickness stays as it was.
        if (wp && !(wp->flags & SWP_NOSIZE)) {
            // Resizing a docked bar changes its thickness: a left bar dragged from 300 to 350 sets
            // the undocked width to 350. QueryPos then uses it, and undocking returns to that
            // width.
            switch (QovDockEdgeToShellEdge(m_uEdge)) {
            case ABE_LEFT:
            case ABE_RIGHT: m_rcUndocked.right = m_rcUndocked.left + wp->cx; break;
            default: m_rcUndocked.bottom = m_rcUndocked.top + wp->cy; break;
            }
        }
        // Called for its effect on the shell's reserved area. The result is dropped, since moving
        // the window from here would bring this message again.
        QueryPos(m_uEdge);
    }
    if (m_bRegistered && IsDocked()) {
        APPBARDATA abd = MakeData();
        QovAppBarMessage(ABM_WINDOWPOSCHANGED, abd);
    }
    return 0;
}

LRESULT CQovAppBarBase::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;  // the window's own timers go on to its other handlers
    HWND hWnd = m_pOwner->m_hWnd;
    if (wParam == m_uHideTimer) {
        if (!IsDocked() || !m_bAutoHide) {
            ::KillTimer(hWnd, m_uHideTimer);
            return 0;
        }
        HWND fg = ::GetForegroundWindow();
        // While the cursor is over the bar, or the bar or a window it owns is in the foreground,
        // the timer keeps running and the test is repeated every 500 ms.
        if (!CursorInWindow() && fg && fg != hWnd && ::GetWindow(fg, GW_OWNER) != hWnd) {
            ::KillTimer(hWnd, m_uHideTimer);
            SlideOut();
        }
    } else if (wParam == m_uShowTimer) {
        ::KillTimer(hWnd, m_uShowTimer);
        // The cursor may have left the strip during the delay, so it is checked again. SlideOut's
        // caller killed the hide timer, hence the restart below.
        if (m_bAutoHide && m_bSlidOut && IsDocked() && CursorInWindow()) {
            SlideIn();
            StartTimer(m_uHideTimer, kHideDelay);
        }
    }
    return 0;
}

LRESULT CQovAppBarBase::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    // The shell would keep the reserved area of a window that no longer exists.
    Register(FALSE);
    bHandled = FALSE;
    return 0;
}

LRESULT CQovAppBarBase::OnCallback(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
    HWND hWnd = m_pOwner->m_hWnd;
    switch (static_cast<UINT>(wParam)) {
    case ABN_STATECHANGE: {
        APPBARDATA abd = MakeData();
        UINT_PTR state = QovAppBarMessage(ABM_GETSTATE, abd);
        ::SetWindowPos(hWnd, (state & ABS_ALWAYSONTOP) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
    }
    case ABN_POSCHANGED:
        // Another bar or the taskbar has changed, so the position is negotiated afresh.
        if (IsDocked()) m_pOwner->MoveWindow(QueryPos(m_uEdge), TRUE);
        break;
    case ABN_FULLSCREENAPP:
        ::ShowWindow(hWnd, lParam ? SW_HIDE : SW_SHOW);
        break;
    default:
        break;
    }
    return 0;
}
