// Hosts one child window and cuts off its vertical scroll bar: the child is laid out wider than the
// container by the scroll bar's width, so the bar lies outside and is never seen. The child's
// notifications are reflected back to it; its scroll and command messages go on to the parent.
#pragma once

#include <windows.h>

#include "ui/QovRegisteredMessages.h"
#include "winlayer/msgmap.h"
#include "winlayer/window.h"

class CQovHideScrollBarContainerImpl
    : public CQovWindowImpl<CQovHideScrollBarContainerImpl, CQovWindow,
                            CQovWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0>> {
public:
    QOV_DECLARE_WND_CLASS_EX(L"QovHideScrollBarContainer", CS_DBLCLKS, COLOR_WINDOW)

    HWND m_hWndChild = nullptr;
    // The DPI the child's scroll bar has; 0: the window's own.
    UINT m_nDpi = 0;

    // Keeps the handle; a live window becomes the container's child, on top, repainted; then laid out.
    void SetChild(HWND child);
    HWND GetChild() const { return m_hWndChild; }
    BOOL HasChild() const { return m_hWndChild && ::IsWindow(m_hWndChild); }
    void LayoutChild();

    QOV_BEGIN_MSG_MAP(CQovHideScrollBarContainerImpl)
        QOV_MESSAGE_HANDLER(WM_CREATE, OnLayout)
        QOV_MESSAGE_HANDLER(WM_SIZE, OnLayout)
        QOV_MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        QOV_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        QOV_REGISTERED_MESSAGE_HANDLER(::QovClientScrollChanged, OnPassToParent)
        QOV_REGISTERED_MESSAGE_HANDLER(::QovNotifyParentCommand, OnPassToParent)
        QOV_REGISTERED_MESSAGE_HANDLER(::QovDpiChanged, OnDpiChanged)
        QOV_REFLECT_NOTIFICATIONS()
    QOV_END_MSG_MAP()

    LRESULT OnLayout(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnPassToParent(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDpiChanged(UINT, WPARAM wParam, LPARAM, BOOL&);
};

class CQovHideScrollBarContainer : public CQovHideScrollBarContainerImpl {};
