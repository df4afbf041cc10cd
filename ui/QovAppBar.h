// Docks a top-level window to a screen edge as a shell app bar and, with auto-hide, slides it out
// of view leaving a 2-pixel strip that brings it back when the mouse comes over it. A member of the
// window it docks; the window chains its message map to the bar's after its own handlers.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>

#include "winlayer/msgmap.h"
#include "winlayer/window.h"

// Edges a window can be docked at; any other value means not docked.
constexpr UINT QOV_DOCK_NONE = 0;
constexpr UINT QOV_DOCK_LEFT = 1;
constexpr UINT QOV_DOCK_RIGHT = 2;
constexpr UINT QOV_DOCK_TOP = 4;
constexpr UINT QOV_DOCK_BOTTOM = 8;

// Every call to the shell's app-bar interface goes through here. A hook (tests, and shells that
// keep no work area) answers in the shell's place; an empty hook restores the shell. Returns the
// previous hook.
using QovAppBarMessageHook = std::function<UINT_PTR(DWORD message, APPBARDATA& data)>;
QovAppBarMessageHook QovSetAppBarMessageHook(QovAppBarMessageHook hook);
UINT_PTR QovAppBarMessage(DWORD message, APPBARDATA& data);

// TRUE for the four known edges.
BOOL QovIsDockEdge(UINT edge);
// The shell edge (ABE_) of a dock edge: left, right and top map to theirs, anything else to bottom.
UINT QovDockEdgeToShellEdge(UINT edge);
// Keeps the side of rc at the shell edge and gives rc the thickness width (left, right) or height
// (top, bottom) from that side.
void QovFitAppBarRect(RECT& rc, UINT shellEdge, int width, int height);

class CQovAppBarBase {
public:
    // owner: the window that holds this bar (its handle may not exist yet).
    explicit CQovAppBarBase(CQovWindow* owner);
    CQovAppBarBase(const CQovAppBarBase&) = delete;
    CQovAppBarBase& operator=(const CQovAppBarBase&) = delete;

    // Once the window's controls exist: the flag, and the current rectangle as the undocked one.
    void SetUp(BOOL autoHide);
    // Undocking brings the window back where its top gripHeight rows (all of it for 0) can be
    // grabbed.
    void Dock(UINT edge, int gripHeight = 0);
    void Register(BOOL on);
    void SetAutoHide(BOOL on);
    BOOL IsAutoHide() const { return m_bAutoHide; }
    BOOL IsDocked() const { return QovIsDockEdge(m_uEdge); }
    UINT GetEdge() const { return m_uEdge; }
    BOOL IsRegistered() const { return m_bRegistered; }
    BOOL IsSlidOut() const { return m_bSlidOut; }
    const RECT& GetUndockedRect() const { return m_rcUndocked; }
    UINT GetCallbackMessage() const { return m_uCallbackMessage; }
    UINT_PTR GetHideTimerId() const { return m_uHideTimer; }
    UINT_PTR GetShowTimerId() const { return m_uShowTimer; }

    // The docked rectangle at edge, negotiated with the shell (ABM_QUERYPOS, then ABM_SETPOS).
    RECT QueryPos(UINT edge);
    void SlideOut();
    void SlideIn();

    // Called by the window for WM_NCHITTEST before its own hit test: the strip of an auto-hidden bar
    // brings it back after a short delay.
    void NcHitTestHook();

    QOV_BEGIN_MSG_MAP(CQovAppBarBase)
        QOV_MESSAGE_HANDLER(WM_WINDOWPOSCHANGED, OnWindowPosChanged)
        QOV_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        QOV_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        QOV_REGISTERED_MESSAGE_HANDLER(m_uCallbackMessage, OnCallback)
    QOV_END_MSG_MAP()

    LRESULT OnWindowPosChanged(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnCallback(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

private:
    APPBARDATA MakeData() const;
    void Slide(BOOL show);
    void StartTimer(UINT_PTR& id, UINT elapse);
    BOOL CursorInWindow() const;

    CQovWindow* m_pOwner;
    RECT m_rcUndocked{};
    UINT m_uCallbackMessage;
    UINT m_uEdge = QOV_DOCK_NONE;
    bool m_bRegistered = false;
    bool m_bAutoHide = false;
    bool m_bSlidOut = false;
    UINT_PTR m_uHideTimer = 1;
    UINT_PTR m_uShowTimer = 2;
};

// T: the window class the bar serves.
template <class T>
class CQovAppBar : public CQovAppBarBase {
public:
    using CQovAppBarBase::CQovAppBarBase;
};
