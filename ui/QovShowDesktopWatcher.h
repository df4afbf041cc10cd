// Tells an owner window when the user shows the desktop (every window minimised or hidden behind
// it) and when the windows come back, so desktop notes can stay visible meanwhile. A hidden window
// polls the z-order every 200 ms: the desktop counts as shown while the shell's icon host lies
// above this window.
#pragma once

#include <windows.h>

#include <string>

#include "winlayer/window.h"

class CQovShowDesktop : public CQovWindowImpl<CQovShowDesktop, CQovWindow, CQovWinTraits<0x80, 0>> {
public:
    QOV_DECLARE_WND_CLASS(L"QovShowDesktop")

    static constexpr UINT_PTR kTimerId = 100;
    static constexpr UINT kPeriodMs = 200;

    CQovShowDesktop();
    ~CQovShowDesktop() override;

    // Creates the hidden window and starts polling; FALSE when the window cannot be created.
    BOOL CreateWatcher();
    void SetOwner(HWND owner) { m_owner = owner; }
    HWND GetOwner() const { return m_owner; }
    const std::wstring& GetTitle() const { return m_title; }
    BOOL IsShown() const { return m_bShown; }

    // The shell's desktop icon host (a "WorkerW" of the shell's process holding "SHELLDLL_DefView"
    // with a "SysListView32"), or NULL.
    static HWND FindDesktopHost();
    // Where the shell's window comes from (GetShellWindow unless replaced; NULL restores it). Wine
    // has no shell desktop, so tests stand one in.
    using ShellWindowSource = HWND (*)();
    static void SetShellWindowSource(ShellWindowSource source);

    QOV_BEGIN_MSG_MAP(CQovShowDesktop)
        QOV_MESSAGE_HANDLER(WM_TIMER, OnTimer)
    QOV_END_MSG_MAP()

private:
    LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    void Poll();

    std::wstring m_title;
    BOOL m_bShown = FALSE;
    HWND m_owner = nullptr;
};

// The process-wide watcher; its window is created on the first call only (also when that fails).
CQovShowDesktop& QovGetShowDesktopWatcher();
// The window that gets "OnShowDesktop" (wParam 1: shown, 0: no longer shown); ignored while the
// watcher has no window.
void QovSetShowDesktopOwner(HWND owner);
// Ends the polling for good; the object lives until exit.
void QovDestroyShowDesktopWatcher();
