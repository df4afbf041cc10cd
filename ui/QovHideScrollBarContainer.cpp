/*
 * Lays the hosted child out one scroll bar wider than the client area, so the container's own edge
 * clips the bar. SetChild, creation, resizing and a DPI change all lead to LayoutChild, which does
 * nothing until both windows exist.
 */
#include "ui/QovHideScrollBarContainer.h"

#include "winlayer/dpi.h"

void CQovHideScrollBarContainerImpl::SetChild(HWND child) {
    m_hWndChild = child;
    if (child && ::IsWindow(child)) {
        if (m_hWnd) ::SetParent(child, m_hWnd);
        ::SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ::InvalidateRect(child, nullptr, TRUE);
    }
    LayoutChild();
}

void CQovHideScrollBarContainerImpl::LayoutChild() {
    if (!IsWindow() || !HasChild()) return;
    RECT rc = ClientRect();
    // Only the right edge moves: with a 17-pixel bar, a 200-pixel client area gives a 217-pixel
    // child.
    rc.right += QovGetSystemMetricsForDpi(SM_CXVSCROLL, m_nDpi ? m_nDpi : QovGetWindowDpi(m_hWnd));
    ::SetWindowPos(m_hWndChild, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(m_hWndChild, nullptr, TRUE);
}

LRESULT CQovHideScrollBarContainerImpl::OnLayout(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    LayoutChild();
    // Left unhandled so that the default processing of WM_CREATE and WM_SIZE still follows.
    bHandled = FALSE;
    return 0;
}

LRESULT CQovHideScrollBarContainerImpl::OnDpiChanged(UINT, WPARAM wParam, LPARAM, BOOL&) {
    m_nDpi = static_cast<UINT>(wParam);
    LayoutChild();
    return 0;
}

LRESULT CQovHideScrollBarContainerImpl::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&) {
    if (HasChild()) ::SetFocus(m_hWndChild);
    return 0;
}

LRESULT CQovHideScrollBarContainerImpl::OnPassToParent(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    if (!HasChild()) {
        bHandled = FALSE;
        return 0;
    }
    return ::SendMessageW(GetParent(), uMsg, wParam, lParam);
}
