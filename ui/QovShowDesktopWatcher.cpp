/*
 * Watches the order of the top-level windows on a timer and sends the owner a message when the
 * desktop comes to the front or goes back. Each tick looks for the shell's icon host and then for
 * the watcher's own window below it. The window is recognised by a title with a generated id, so
 * that another process's watcher is not mistaken for it. The free functions share one watcher per
 * process, created on first use.
 */
#include "ui/QovShowDesktopWatcher.h"

#include "foundation/QovShell.h"
#include "ui/QovRegisteredMessages.h"

namespace {

HWND DefaultShellWindow() { return ::GetShellWindow(); }

CQovShowDesktop::ShellWindowSource& ShellSource() {
    static CQovShowDesktop::ShellWindowSource source = &DefaultShellWindow;
    return source;
}

}  // namespace

CQovShowDesktop::CQovShowDesktop() : m_title(L"QovShowDesktop_" + QovGenGuidText()) {}

CQovShowDesktop::~CQovShowDesktop() {
    if (IsWindow()) DestroyWindow();
}

BOOL CQovShowDesktop::CreateWatcher() {
    if (!Create(nullptr, RECT{0, 0, 0, 0}, nullptr)) return FALSE;
    SetWindowText(m_title);
    // Starts the watcher at the bottom, so ordinary windows above it do not matter to the test;
    // only its place relative to the icon host does.
    SetWindowPos(HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
    SetTimer(kTimerId, kPeriodMs);
    return TRUE;
}

void CQovShowDesktop::SetShellWindowSource(ShellWindowSource source) {
    ShellSource() = source ? source : &DefaultShellWindow;
}

HWND CQovShowDesktop::FindDesktopHost() {
    HWND shell = ShellSource()();
    if (!shell) return nullptr;
    DWORD shellProcess = 0;
    ::GetWindowThreadProcessId(shell, &shellProcess);
    for (HWND worker = ::FindWindowExW(nullptr, nullptr, L"WorkerW", nullptr); worker;
         worker = ::FindWindowExW(nullptr, worker, L"WorkerW", nullptr)) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(worker, &process);
        // Other programs can own WorkerW windows as well; only those of the shell's process may
        // count.
        if (process != shellProcess) continue;
        HWND view = ::FindWindowExW(worker, nullptr, L"SHELLDLL_DefView", nullptr);
        if (view && ::FindWindowExW(view, nullptr, L"SysListView32", nullptr))
            return worker;
    }
    return nullptr;
}

LRESULT CQovShowDesktop::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    if (wParam != kTimerId) {
        // Timers with another id go on to the default handling.
        bHandled = FALSE;
        return 0;
    }
    Poll();
    return 0;
}

void CQovShowDesktop::Poll() {
    BOOL shown = FALSE;
    // The search starts behind host in the z-order, so a hit means the watcher lies below it: host
    // before watcher gives TRUE, watcher before host gives FALSE. Without a host the desktop
    // counts as not shown.
    if (HWND host = FindDesktopHost())
        shown = ::FindWindowExW(nullptr, host, nullptr, m_title.c_str()) != nullptr ? TRUE : FALSE;
    if (shown == m_bShown) return;
    // Stored before sending, because SendMessageW waits for the owner and a tick handled meanwhile
    // must not report the same change again. It is stored without an owner too, so an owner set
    // later hears of the next change only.
    m_bShown = shown;
    if (m_owner) ::SendMessageW(m_owner, ::OnShowDesktop, shown ? 1 : 0, 0);
}

CQovShowDesktop& QovGetShowDesktopWatcher() {
    // The window class (and the layer's class table) must outlive the watcher, whose destructor may
    // still destroy its window at exit: register it before the watcher exists.
    [[maybe_unused]] static const ATOM atom = [] {
        WNDPROC superProc = nullptr;
        return CQovShowDesktop::GetWndClassInfo().Register(&superProc);
    }();
    static CQovShowDesktop watcher;
    static bool create = true;
    if (create) {
        create = false;  // one attempt per process, whatever its outcome
        watcher.CreateWatcher();
    }
    return watcher;
}

void QovSetShowDesktopOwner(HWND owner) {
    CQovShowDesktop& watcher = QovGetShowDesktopWatcher();
    if (watcher.IsWindow()) watcher.SetOwner(owner);
}

void QovDestroyShowDesktopWatcher() {
    // On a first call this creates the window and destroys it at once; that uses up the single
    // attempt, so later calls get a watcher without a window.
    CQovShowDesktop& watcher = QovGetShowDesktopWatcher();
    if (watcher.IsWindow()) watcher.DestroyWindow();
}
