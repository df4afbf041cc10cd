// Window helpers on real windows: ancestry, the z-order guard, disabling children, the redraw lock.
#include <gtest/gtest.h>

#include <string>

#include "foundation/QovDataStore.h"
#include "tests/support/test_child.h"
#include "tests/support/test_util.h"
#include "ui/QovWindowHelpers.h"
#include "winlayer/window.h"

namespace {

// A plain class: static controls are transparent to WindowFromPoint.
LPCWSTR PlainClass() {
    // The static initialiser registers the class on the first call and keeps the atom; registering
    // the same name again in this process would fail.
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QovTestPlainWnd";
        return ::RegisterClassW(&wc);
    }();
    return MAKEINTATOM(atom);
}

// The rectangle is in screen coordinates and holds edges, while CreateWindowExW wants a width and
// height, hence the subtractions.
HWND Popup(const RECT& rc, DWORD exStyle = 0, bool visible = true) {
    return ::CreateWindowExW(exStyle, PlainClass(), L"", WS_POPUP | (visible ? WS_VISIBLE : 0), rc.left, rc.top,
                             rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr, nullptr, nullptr);
}

// For a child window the menu parameter carries the control id, which is why the number is cast to
// HMENU.
HWND Child(HWND parent, int id) {
    return ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

bool IsTopMost(HWND h) { return (::GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

void Pump(DWORD ms) {
    // The loop compares by signed difference, which survives the tick counter wrapping to 0. With
    // an end of 5 and a current tick of 0xFFFFFFFB the difference is 10, so it goes on for another
    // 10 ms. The body runs at least once, even for 0 ms.
    const DWORD end = ::GetTickCount() + ms;
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        ::Sleep(10);
    } while (static_cast<LONG>(end - ::GetTickCount()) > 0);
}

TEST(Windows, AncestryFollowsTheParentChain) {
    HWND top = Popup(RECT{0, 0, 100, 100});
    HWND child = Child(top, 1);
    HWND grandchild = Child(child, 2);
    HWND stranger = Popup(RECT{0, 0, 10, 10});
    // A window counts as its own descendant.
    EXPECT_TRUE(QovIsDescendantWindow(top, top));
    EXPECT_TRUE(QovIsDescendantWindow(top, grandchild));
    EXPECT_FALSE(QovIsDescendantWindow(child, top));
    EXPECT_FALSE(QovIsDescendantWindow(top, stranger));
    EXPECT_FALSE(QovIsDescendantWindow(nullptr, top));
    // The climb passes through the child and stops at the first window that is not a child; a
    // pop-up given directly is its own answer.
    EXPECT_EQ(QovGetNonChildAncestor(grandchild), top);
    EXPECT_EQ(QovGetNonChildAncestor(top), top);
    EXPECT_EQ(QovGetNonChildAncestor(nullptr), nullptr);
    ::DestroyWindow(stranger);
    ::DestroyWindow(top);
}

TEST(Windows, DisabledChildrenAreRememberedAndEnabledAgain) {
    HWND top = Popup(RECT{0, 0, 100, 100});
    HWND a = Child(top, 1), b = Child(top, 2), off = Child(top, 3);
    ::EnableWindow(off, FALSE);
    std::set<HWND> windows{top};  // cleared first
    QovDisableChildWindows(top, windows);
    // The set holds just the windows this call disabled. The third child was disabled beforehand
    // and stays out, which is what keeps QovEnableWindows from enabling it later.
    EXPECT_EQ(windows, (std::set<HWND>{a, b}));
    EXPECT_FALSE(::IsWindowEnabled(a));
    EXPECT_FALSE(::IsWindowEnabled(b));
    EXPECT_TRUE(::IsWindowEnabled(top));
    QovEnableWindows(windows);
    EXPECT_TRUE(windows.empty());
    EXPECT_TRUE(::IsWindowEnabled(a));
    EXPECT_TRUE(::IsWindowEnabled(b));
    EXPECT_FALSE(::IsWindowEnabled(off));  // it was disabled before
    ::DestroyWindow(top);
}

// A window of this child process at the given place; once a window of the test is over it, the
// guard runs here and the exit code says whether the window became topmost (1) or not (0).
QOV_TEST_CHILD(guarded_window) {
    // Codes 2 to 4 report a failed setup, so they cannot be mistaken for the results 0 and 1.
    if (argc < 2) return 2;
    const int x = atoi(argv[0]), y = atoi(argv[1]);
    HWND guarded = Popup(RECT{x, y, x + 200, y + 200});
    // The events are opened, not created, so the parent must have made both before starting this
    // process. Each is opened with just the right it needs: one to be set, the other to be waited
    // for.
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, L"QovHelpersGuardedReady");
    HANDLE covered = ::OpenEventW(SYNCHRONIZE, FALSE, L"QovHelpersGuardedCovered");
    if (!guarded || !ready || !covered) return 3;
    // Lets the window appear and handle its first messages before the parent is told to cover it.
    Pump(100);
    ::SetEvent(ready);
    if (::WaitForSingleObject(covered, 30000) != WAIT_OBJECT_0) return 4;
    QovResetWindowZOrderTopMost(guarded);
    // The style has to be read while the window still exists.
    const int topMost = IsTopMost(guarded) ? 1 : 0;
    ::DestroyWindow(guarded);
    return topMost;
}

TEST(ZOrderGuard, OnlyAForeignNonTopmostWindowOverTheCentreRaisesIt) {
    // The centre is (400, 400), the point probed with WindowFromPoint below.
    const RECT rc{300, 300, 500, 500};
    HWND mine = Popup(rc);
    ASSERT_TRUE(mine);
    Pump(100);

    // Hidden: nothing happens even with a window of this program over it.
    HWND hidden = Popup(rc, 0, false);
    QovResetWindowZOrderTopMost(hidden);
    EXPECT_FALSE(IsTopMost(hidden));
    QovResetWindowZOrderTopMost(nullptr);

    // Nothing over it, or another window of this program over it: nothing happens.
    QovResetWindowZOrderTopMost(mine);
    EXPECT_FALSE(IsTopMost(mine));
    HWND sibling = Popup(rc);
    ::SetWindowPos(sibling, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump(100);
    // Confirms that the sibling really covers the centre; otherwise the next check could pass
    // merely because nothing was in the way.
    ASSERT_EQ(QovGetNonChildAncestor(::WindowFromPoint(POINT{400, 400})), sibling);
    QovResetWindowZOrderTopMost(mine);
    EXPECT_FALSE(IsTopMost(mine));
    ::DestroyWindow(sibling);
    ::DestroyWindow(hidden);
    ::DestroyWindow(mine);

    // A window of this process over a window of another process: the other one is raised.
    HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, L"QovHelpersGuardedReady");
    // Both are manual-reset events, initially unset, and must exist before the child starts. Once
    // set they stay set, so they are reset before the second child is run.
    HANDLE covered = ::CreateEventW(nullptr, TRUE, FALSE, L"QovHelpersGuardedCovered");
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // /Debug lets the guard's debug line reach the log.
    std::wstring cmd = qtest::ChildCommand("guarded_window", L"300 300 /Debug");
    const std::wstring log = MorvekGetLogFileName();
    // Reads the log afresh at each call and takes its bytes as UTF-16 text.
    auto logLines = [&log] {
        std::string bytes;
        qtest::ReadBytes(log, bytes);
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    };
    // The length before the child runs, so that an older line with the same text does not satisfy
    // the search below.
    const size_t logBefore = logLines().size();
    ASSERT_TRUE(::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // The process handle is waited on as well, so a child that ends early makes the wait return
    // index 1 at once instead of running into the timeout.
    const HANDLE waits[2] = {ready, pi.hProcess};
    ASSERT_EQ(::WaitForMultipleObjects(2, waits, FALSE, 30000), WAIT_OBJECT_0);  // not the child's end
    // Created after the child's window is up, so that it can be placed over it.
    HWND cover = Popup(rc);
    ::SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump(100);
    EXPECT_EQ(::WindowFromPoint(POINT{400, 400}), cover);
    ::SetEvent(covered);
    EXPECT_EQ(::WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    // A value the child never returns, so a failed query is not taken for a result.
    DWORD code = 99;
    ::GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 1u);
    const std::wstring logNow = logLines();
    // If the log held 500 characters before and holds 120 now, it is searched from the start;
    // otherwise only the part added since is searched.
    const size_t from = logNow.size() >= logBefore ? logBefore : 0;  // the log may have restarted
    EXPECT_NE(logNow.find(L"Reset window z-order: top most", from), std::wstring::npos);

    // A topmost window over it changes nothing.
    ::ResetEvent(ready);
    ::ResetEvent(covered);
    ::SetWindowPos(cover, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PROCESS_INFORMATION second{};
    // The same command runs again, now with the cover topmost, so the child's new window comes up
    // beneath it.
    ASSERT_TRUE(::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &second));
    const HANDLE waits2[2] = {ready, second.hProcess};
    ASSERT_EQ(::WaitForMultipleObjects(2, waits2, FALSE, 30000), WAIT_OBJECT_0);
    Pump(100);
    EXPECT_EQ(::WindowFromPoint(POINT{400, 400}), cover);
    ::SetEvent(covered);
    EXPECT_EQ(::WaitForSingleObject(second.hProcess, 30000), WAIT_OBJECT_0);
    code = 99;
    ::GetExitCodeProcess(second.hProcess, &code);
    // Code 0 means the guarded window did not become topmost.
    EXPECT_EQ(code, 0u);

    // CreateProcessW hands over a thread handle and a process handle for each child, and the
    // caller must close both.
    for (HANDLE h : {pi.hThread, pi.hProcess, second.hThread, second.hProcess, ready, covered}) ::CloseHandle(h);
    ::DestroyWindow(cover);
}

// Records what the redraw lock sends and what painting follows.
class CRedrawWnd : public CQovWindowImpl<CRedrawWnd, CQovWindow, CQovWinTraits<WS_POPUP | WS_VISIBLE, 0>> {
public:
    QOV_DECLARE_WND_CLASS(L"QovTestRedrawWnd")
    int redrawOff = 0, redrawOn = 0, erases = 0, paints = 0;

    QOV_BEGIN_MSG_MAP(CRedrawWnd)
        QOV_MESSAGE_HANDLER(WM_SETREDRAW, OnSetRedraw)
        QOV_MESSAGE_HANDLER(WM_ERASEBKGND, OnErase)
        QOV_MESSAGE_HANDLER(WM_PAINT, OnPaint)
    QOV_END_MSG_MAP()

    LRESULT OnSetRedraw(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
        // A wParam of 0 switches redrawing off, any other value switches it on.
        ++(wParam ? redrawOn : redrawOff);
        // Passes the message on to default processing, which does the actual switching; the
        // handler merely counts.
        handled = FALSE;
        return 0;
    }
    LRESULT OnErase(UINT, WPARAM, LPARAM, BOOL&) {
        ++erases;
        // Nonzero reports the background as erased, so BeginPaint does not leave the erasing
        // pending.
        return 1;
    }
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
        // BeginPaint sends WM_ERASEBKGND when an erase is due, which is how erases are counted. It
        // also validates the update region; without that WM_PAINT would keep coming.
        PAINTSTRUCT ps;
        ::BeginPaint(m_hWnd, &ps);
        ::EndPaint(m_hWnd, &ps);
        ++paints;
        return 0;
    }
    void Settle() {
        // Pending painting must be done before the counters are cleared, or it would be counted
        // against the next step.
        UpdateWindow();
        redrawOff = redrawOn = erases = paints = 0;
    }
};

TEST(RedrawLock, LocksOnceAndRedrawsTheClientWithoutErasing) {
    CRedrawWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, RECT{0, 0, 80, 60}));
    wnd.Settle();
    {
        // The inner block ends the lock's life, so its destructor has run before the checks that
        // follow.
        CQovRedrawLock lock(wnd);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_EQ(wnd.redrawOff, 1);
        EXPECT_FALSE(lock.Lock());  // already locked
        EXPECT_EQ(wnd.redrawOff, 1);
    }
    EXPECT_EQ(wnd.redrawOn, 1);  // the destructor unlocks
    RECT update{};
    // FALSE asks for the rectangle without erasing, so the query itself does not add to the erase
    // count.
    EXPECT_TRUE(::GetUpdateRect(wnd, &update, FALSE));
    const RECT client = wnd.ClientRect();
    EXPECT_TRUE(::EqualRect(&update, &client));
    // Sends the pending WM_PAINT straight to the window, so no message loop is needed before
    // counting.
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.paints, 1);
    EXPECT_EQ(wnd.erases, 0);

    // An empty lock takes its window later; unlocking twice sends nothing more.
    wnd.Settle();
    CQovRedrawLock later;
    // Without a window there is nothing to lock, so Lock reports failure and the Unlock after it
    // does nothing.
    EXPECT_FALSE(later.Lock());
    later.Unlock();
    later.SetWindow(wnd);
    EXPECT_TRUE(later.Lock());
    later.Unlock();
    later.Unlock();
    EXPECT_EQ(wnd.redrawOff, 1);
    EXPECT_EQ(wnd.redrawOn, 1);

    // Handing a locked lock another window unlocks the first.
    CRedrawWnd second;
    ASSERT_TRUE(second.Create(nullptr, RECT{100, 0, 180, 60}));
    wnd.Settle();
    later.Lock();
    // The lock moves to the new window unlocked; Lock has to be called again to hold the second
    // one.
    later.SetWindow(second);
    EXPECT_EQ(wnd.redrawOn, 1);
    EXPECT_FALSE(later.IsLocked());
    second.DestroyWindow();
    wnd.DestroyWindow();
}

}  // namespace
