// The desktop app bar on a real window. Wine's shell keeps no work areas for app bars, so the shell
// side is played by the app-bar message hook, and the notifications the bar reacts to (the
// "AppBar Callback Message", WM_WINDOWPOSCHANGED, timer ticks) are sent to the window by the tests.
#include "ui/QovAppBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/two_monitors.h"
#include "winlayer/msgmap.h"
#include "winlayer/window.h"

namespace {

// Hidden unless a test needs it shown: each mapped window costs time under Wine.
class CBarWnd : public CQovWindowImpl<CBarWnd, CQovWindow, CQovWinTraits<WS_POPUP, WS_EX_TOOLWINDOW>> {
public:
    // Works on this window and gets its messages through the chained map below.
    CQovAppBar<CBarWnd> bar{this};

    QOV_BEGIN_MSG_MAP(CBarWnd)
        QOV_MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTest)
        QOV_CHAIN_MSG_MAP_MEMBER(bar)
    QOV_END_MSG_MAP()

    LRESULT OnNcHitTest(UINT, WPARAM, LPARAM, BOOL& bHandled) {
        // Lets the bar notice the mouse over the window; the auto-hide tests send WM_NCHITTEST to
        // reach it.
        bar.NcHitTestHook();
        // The message stays unhandled, so the 0 returned below is not meant as the hit-test
        // answer.
        bHandled = FALSE;
        return 0;
    }
};

// An app-bar message as the bar sent it. The copy is taken before the hook answers, so a recorded
// ABM_QUERYPOS holds the proposed rectangle, not the adjusted one.
struct ShellCall {
    DWORD message;
    APPBARDATA data;
};

// Expected positions are worked out from this rectangle, so the tests do not depend on a screen
// size.
RECT Desktop() {
    RECT rc{};
    ::GetWindowRect(::GetDesktopWindow(), &rc);
    return rc;
}

int Width(const RECT& rc) { return rc.right - rc.left; }
int Height(const RECT& rc) { return rc.bottom - rc.top; }

// Plays the shell for one window. The hook records each message in calls and answers from
// reservedTop and state, which a test sets before it docks the bar or sends a notification.
class AppBar : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the window exists, so the recording covers everything the bar sends from its
        // setup on.
        QovSetAppBarMessageHook([this](DWORD message, APPBARDATA& data) -> UINT_PTR {
            calls.push_back(ShellCall{message, data});
            // Only the top edge gives way: with reservedTop 30, a proposed top of 0 comes back as
            // 30, and one of 40 stays.
            if (message == ABM_QUERYPOS && reservedTop > 0) data.rc.top = (std::max)(data.rc.top, reservedTop);
            if (message == ABM_GETSTATE) return state;
            return TRUE;
        });
        // 250 wide and 300 high: the thickness the tests expect at the side edges and at the top
        // and bottom.
        ASSERT_TRUE(wnd.Create(nullptr, RECT{300, 200, 550, 500}));
        wnd.bar.SetUp(FALSE);
    }
    void TearDown() override {
        // The hook must still be in place here, since a docked bar sends ABM_REMOVE when its
        // window is destroyed. A test may have destroyed the window already.
        if (wnd.IsWindow()) wnd.DestroyWindow();
        if (other) ::DestroyWindow(other);
        QovSetAppBarMessageHook(nullptr);
    }
    int Count(DWORD message) const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [&](const ShellCall& c) { return c.message == message; }));
    }
    // The newest call with this message, or null. It points into calls, so it holds only until the
    // next app-bar message or calls.clear().
    const ShellCall* Last(DWORD message) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->message == message) return &*it;
        return nullptr;
    }
    // A top-level window of the test in the foreground, the cursor far from the bar.
    void ForegroundElsewhere(HWND owner = nullptr) {
        // Without an owner it stands for an unrelated window; owned by the bar's window, it counts
        // as part of the bar's own. TearDown destroys it through other.
        other = ::CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 600, 300, 100, 100, owner, nullptr,
                                  nullptr, nullptr);
        ::SetForegroundWindow(other);
        RECT d = Desktop();
        ::SetCursorPos(d.right - 5, d.bottom - 5);
    }
    // How long a handler ran.
    DWORD Timed(UINT msg, WPARAM wParam) {
        DWORD t0 = ::GetTickCount();
        // SendMessage returns only when the handler is done, so a slide that runs inside the
        // handler is part of the measured time.
        wnd.SendMessage(msg, wParam, 0);
        return ::GetTickCount() - t0;
    }

    CBarWnd wnd;
    std::vector<ShellCall> calls;
    // 0 leaves the proposed rectangles as they are.
    LONG reservedTop = 0;
    UINT_PTR state = 0;
    HWND other = nullptr;
};

TEST_F(AppBar, DockLeftRegistersAndTakesTheUndockedWidth) {
    wnd.bar.Dock(QOV_DOCK_LEFT);
    EXPECT_TRUE(wnd.bar.IsDocked());
    EXPECT_TRUE(wnd.bar.IsRegistered());
    ASSERT_EQ(Count(ABM_NEW), 1);
    const ShellCall* reg = Last(ABM_NEW);
    EXPECT_EQ(reg->data.uCallbackMessage, ::RegisterWindowMessageW(L"AppBar Callback Message"));
    EXPECT_EQ(reg->data.hWnd, wnd.m_hWnd);
    EXPECT_EQ(reg->data.cbSize, sizeof(APPBARDATA));
    const ShellCall* autoHide = Last(ABM_SETAUTOHIDEBAR);
    ASSERT_NE(autoHide, nullptr);
    EXPECT_EQ(autoHide->data.uEdge, static_cast<UINT>(ABE_LEFT));
    // An lParam of 0 withdraws an auto-hide claim on the edge, as this bar does not hide.
    EXPECT_EQ(autoHide->data.lParam, 0);
    EXPECT_GE(Count(ABM_QUERYPOS), 1);
    EXPECT_GE(Count(ABM_SETPOS), 1);

    RECT d = Desktop();
    RECT rc = wnd.WindowRect();
    EXPECT_EQ(rc.left, d.left);
    EXPECT_EQ(rc.top, d.top);
    // The undocked width, 550 - 300; the height is given up for the full height of the desktop.
    EXPECT_EQ(Width(rc), 250);
    EXPECT_EQ(rc.bottom, d.bottom);
}

TEST_F(AppBar, EachEdgeKeepsItsSideOfTheDesktop) {
    RECT d = Desktop();
    struct Case {
        UINT edge;
        UINT shellEdge;
        RECT expected;
    } cases[] = {
        {QOV_DOCK_LEFT, ABE_LEFT, {d.left, d.top, d.left + 250, d.bottom}},
        {QOV_DOCK_RIGHT, ABE_RIGHT, {d.right - 250, d.top, d.right, d.bottom}},
        {QOV_DOCK_TOP, ABE_TOP, {d.left, d.top, d.right, d.top + 300}},
        {QOV_DOCK_BOTTOM, ABE_BOTTOM, {d.left, d.bottom - 300, d.right, d.bottom}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        wnd.bar.Dock(c.edge);
        EXPECT_EQ(Last(ABM_SETPOS)->data.uEdge, c.shellEdge);
        RECT rc = wnd.WindowRect();
        EXPECT_TRUE(::EqualRect(&rc, &c.expected)) << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
        // Back to 250 by 300 before the next edge, so that each case starts from the same undocked
        // rectangle.
        wnd.bar.Dock(QOV_DOCK_NONE);
    }
}

TEST_F(AppBar, UndockRestoresTheRectangleWithAWidthChangedWhileDocked) {
    wnd.bar.Dock(QOV_DOCK_RIGHT);
    RECT docked = wnd.WindowRect();
    // The user widens the docked window by its left border.
    wnd.SetWindowPos(nullptr, docked.left - 50, docked.top, Width(docked) + 50, Height(docked), SWP_NOZORDER);
    // The left border moved out by 50, so 250 became 300, and the bar carries the new thickness
    // over to the undocked rectangle.
    EXPECT_EQ(Width(wnd.bar.GetUndockedRect()), 300);
    EXPECT_GE(Count(ABM_WINDOWPOSCHANGED), 1);

    calls.clear();
    wnd.bar.Dock(QOV_DOCK_NONE);
    EXPECT_FALSE(wnd.bar.IsDocked());
    EXPECT_FALSE(wnd.bar.IsRegistered());
    EXPECT_EQ(Count(ABM_REMOVE), 1);
    RECT rc = wnd.WindowRect();
    // The old corner (300, 200) and height stay; the right side is 300 + the new width of 300.
    RECT expected{300, 200, 600, 500};
    EXPECT_TRUE(::EqualRect(&rc, &expected)) << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
}

TEST_F(AppBar, AMoveWithoutSizeKeepsTheDockedThickness) {
    wnd.bar.Dock(QOV_DOCK_LEFT);
    wnd.SetWindowPos(nullptr, 10, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(Width(wnd.bar.GetUndockedRect()), 250);
    // A hand-made notification without a size either.
    WINDOWPOS wp{wnd.m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER};
    // cx and cy are 0 in this structure. Taking them in spite of SWP_NOSIZE would shrink the
    // undocked width to 0.
    wnd.SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    EXPECT_EQ(Width(wnd.bar.GetUndockedRect()), 250);
    EXPECT_EQ(Height(wnd.bar.GetUndockedRect()), 300);
    wnd.bar.Dock(QOV_DOCK_NONE);
    EXPECT_EQ(Width(wnd.WindowRect()), 250);
}

TEST_F(AppBar, AnUnknownEdgeCountsAsNotDocked) {
    for (UINT edge : {3u, 5u, 16u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(edge);
        EXPECT_FALSE(QovIsDockEdge(edge));
        wnd.bar.Dock(edge);
        EXPECT_FALSE(wnd.bar.IsDocked());
        EXPECT_EQ(Count(ABM_NEW), 0);
    }
    wnd.bar.Dock(QOV_DOCK_TOP);
    wnd.bar.Dock(6);  // from docked: back to the undocked rectangle
    EXPECT_FALSE(wnd.bar.IsDocked());
    // Counted over the whole test: the unknown edges tried before the bar was docked sent no
    // removal either.
    EXPECT_EQ(Count(ABM_REMOVE), 1);
    RECT rc = wnd.WindowRect();
    RECT expected{300, 200, 550, 500};
    EXPECT_TRUE(::EqualRect(&rc, &expected));
}

TEST_F(AppBar, TheShellsReservedAreaPlacesTheBar) {
    reservedTop = 30;  // another bar along the top
    wnd.bar.Dock(QOV_DOCK_LEFT);
    EXPECT_EQ(wnd.WindowRect().top, 30);
    reservedTop = 50;
    // The notification carries no rectangle; the bar has to query again, and only then meets the
    // new limit of 50.
    wnd.SendMessage(wnd.bar.GetCallbackMessage(), ABN_POSCHANGED, 0);
    EXPECT_EQ(wnd.WindowRect().top, 50);
    EXPECT_EQ(Width(wnd.WindowRect()), 250);
}

TEST_F(AppBar, StateChangeFollowsTheShellsAlwaysOnTop) {
    wnd.bar.Dock(QOV_DOCK_LEFT);
    // The notification does not say what changed. The bar asks with ABM_GETSTATE, which the hook
    // answers from this value.
    state = ABS_ALWAYSONTOP;
    wnd.SendMessage(wnd.bar.GetCallbackMessage(), ABN_STATECHANGE, 0);
    EXPECT_TRUE(wnd.GetExStyle() & WS_EX_TOPMOST);
    state = 0;
    wnd.SendMessage(wnd.bar.GetCallbackMessage(), ABN_STATECHANGE, 0);
    EXPECT_FALSE(wnd.GetExStyle() & WS_EX_TOPMOST);
}

TEST_F(AppBar, AFullScreenApplicationHidesTheBarUntilItCloses) {
    // The fixture's window starts hidden, so without this the check for a hidden bar would pass
    // with nothing done.
    wnd.ShowWindow(SW_SHOWNA);
    wnd.bar.Dock(QOV_DOCK_LEFT);
    wnd.SendMessage(wnd.bar.GetCallbackMessage(), ABN_FULLSCREENAPP, TRUE);
    EXPECT_FALSE(wnd.IsWindowVisible());
    wnd.SendMessage(wnd.bar.GetCallbackMessage(), ABN_FULLSCREENAPP, FALSE);
    EXPECT_TRUE(wnd.IsWindowVisible());
}

TEST_F(AppBar, AutoHideOnADockedBarReregistersWithoutANewBar) {
    wnd.bar.Dock(QOV_DOCK_LEFT);
    calls.clear();
    wnd.bar.SetAutoHide(TRUE);
    EXPECT_TRUE(wnd.bar.IsAutoHide());
    // Switching to auto-hide drops the reserved space with one ABM_REMOVE and claims the edge with
    // ABM_SETAUTOHIDEBAR instead of a second ABM_NEW, yet the bar still counts as registered.
    EXPECT_EQ(Count(ABM_REMOVE), 1);
    EXPECT_EQ(Count(ABM_NEW), 0);
    const ShellCall* autoHide = Last(ABM_SETAUTOHIDEBAR);
    ASSERT_NE(autoHide, nullptr);
    EXPECT_EQ(autoHide->data.lParam, 1);
    EXPECT_TRUE(wnd.bar.IsDocked());
    EXPECT_TRUE(wnd.bar.IsRegistered());
    // KillTimer succeeds only for a timer that exists, so it serves as the question here and in
    // the tests below; asking also stops the timer.
    EXPECT_TRUE(::KillTimer(wnd, wnd.bar.GetHideTimerId()));  // the hide timer was running

    calls.clear();
    wnd.bar.SetAutoHide(TRUE);  // unchanged: nothing happens
    EXPECT_TRUE(calls.empty());
}

TEST_F(AppBar, HideTimerSlidesOutAndTheStripBringsItBack) {
    wnd.bar.SetAutoHide(TRUE);
    wnd.bar.Dock(QOV_DOCK_LEFT);
    RECT docked = wnd.WindowRect();
    ForegroundElsewhere();

    // The tick is sent by hand, so the test need not wait for the real timer.
    DWORD took = Timed(WM_TIMER, wnd.bar.GetHideTimerId());
    EXPECT_TRUE(wnd.bar.IsSlidOut());
    EXPECT_GE(took, 380u);
    RECT out = wnd.WindowRect();
    // Two pixels stay in view: docked at 0, the left side goes to 0 + 2 - 250 = -248 and the right
    // side ends at 2.
    EXPECT_EQ(out.left, docked.left + 2 - 250);
    EXPECT_EQ(out.top, docked.top);
    EXPECT_EQ(Width(out), 250);
    EXPECT_FALSE(::KillTimer(wnd, wnd.bar.GetHideTimerId()));  // stopped

    // The mouse comes over the 2-pixel strip.
    ::SetCursorPos(docked.left, (docked.top + docked.bottom) / 2);
    wnd.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(docked.left, (docked.top + docked.bottom) / 2));
    took = Timed(WM_TIMER, wnd.bar.GetShowTimerId());
    EXPECT_FALSE(wnd.bar.IsSlidOut());
    EXPECT_GE(took, 180u);
    // Coming back has to be quicker than the shortest slide out allowed above.
    EXPECT_LT(took, 380u);
    RECT back = wnd.WindowRect();
    EXPECT_TRUE(::EqualRect(&back, &docked));
    EXPECT_TRUE(::KillTimer(wnd, wnd.bar.GetHideTimerId()));  // restarted
}

TEST_F(AppBar, ShowTimerWithTheCursorElsewhereLeavesTheBarOut) {
    wnd.bar.SetAutoHide(TRUE);
    wnd.bar.Dock(QOV_DOCK_RIGHT);
    // This leaves the cursor in the bottom right corner, over a bar docked on the right, so the
    // next line moves it to the opposite corner.
    ForegroundElsewhere();
    ::SetCursorPos(Desktop().left + 5, Desktop().top + 5);
    wnd.SendMessage(WM_TIMER, wnd.bar.GetHideTimerId());
    ASSERT_TRUE(wnd.bar.IsSlidOut());
    EXPECT_EQ(wnd.WindowRect().left, Desktop().right - 2);
    // The bar looks at the cursor again on the show tick, so a mouse that has left the strip does
    // not bring it back.
    wnd.SendMessage(WM_TIMER, wnd.bar.GetShowTimerId());
    EXPECT_TRUE(wnd.bar.IsSlidOut());
}

TEST_F(AppBar, AnOwnedWindowInTheForegroundKeepsTheBarInView) {
    wnd.bar.SetAutoHide(TRUE);
    wnd.bar.Dock(QOV_DOCK_LEFT);
    ForegroundElsewhere(wnd);
    // Windows may refuse a change of foreground window, and the checks below would then prove
    // nothing about owned windows.
    ASSERT_EQ(::GetForegroundWindow(), other);
    wnd.SendMessage(WM_TIMER, wnd.bar.GetHideTimerId());
    EXPECT_FALSE(wnd.bar.IsSlidOut());
    EXPECT_TRUE(::KillTimer(wnd, wnd.bar.GetHideTimerId()));  // still running
}

TEST_F(AppBar, HideTimerStopsWhenNotDockedOrNotAutoHide) {
    wnd.bar.SetAutoHide(TRUE);
    wnd.bar.Dock(QOV_DOCK_LEFT);
    wnd.bar.SetAutoHide(FALSE);
    ForegroundElsewhere();
    // Stands for a tick that arrives after auto-hide was switched off: it must neither slide the
    // bar nor leave the timer running.
    wnd.SendMessage(WM_TIMER, wnd.bar.GetHideTimerId());
    EXPECT_FALSE(wnd.bar.IsSlidOut());
    EXPECT_FALSE(::KillTimer(wnd, wnd.bar.GetHideTimerId()));
}

TEST_F(AppBar, DestroyingADockedWindowRemovesTheBar) {
    wnd.bar.Dock(QOV_DOCK_BOTTOM);
    // Drops the docking messages, so that the removal counted below comes from the destruction
    // alone.
    calls.clear();
    wnd.DestroyWindow();
    EXPECT_EQ(Count(ABM_REMOVE), 1);
}

TEST_F(AppBar, ABarOnTheSecondMonitorDocksAtThatMonitorsEdge) {
    qtest::TwoMonitors monitors;
    // The bar docks on the monitor its window is on: x from 2400 to 2650 lies within the second
    // one's 1920 to 3200.
    wnd.SetWindowPos(nullptr, 2400, 100, 250, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    wnd.bar.Dock(QOV_DOCK_RIGHT);
    const RECT& second = qtest::kSecondMonitor.monitor;
    // That is 2950, -200, 3200, 824: the full height of the second monitor, which starts above the
    // primary.
    RECT expected{second.right - 250, second.top, second.right, second.bottom};
    RECT rc = wnd.WindowRect();
    EXPECT_TRUE(::EqualRect(&rc, &expected)) << qtest::RectText(rc);
    EXPECT_TRUE(::EqualRect(&Last(ABM_SETPOS)->data.rc, &expected));

    // The second monitor goes away while the bar is docked: undocking brings it onto the primary.
    QovSetMonitorListHook([] { return std::vector<QovMonitorArea>{qtest::kPrimaryMonitor}; });
    wnd.bar.Dock(QOV_DOCK_NONE);
    rc = wnd.WindowRect();
    // The undocked rectangle 2400 to 2650 lies past the primary's right edge at 1920, so it is
    // pushed left to 1670 to 1920; its top and height fit and stay.
    expected = RECT{1920 - 250, 100, 1920, 400};
    EXPECT_TRUE(::EqualRect(&rc, &expected)) << qtest::RectText(rc);
}

// A plain TEST without the fixture, so no hook is set and the messages reach the real shell.
TEST(AppBarShell, DocksThroughWinesShell) {
    // Wine answers ABM_QUERYPOS with the rectangle unchanged: the bar takes its side of the desktop.
    CBarWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, RECT{100, 100, 300, 400}));
    wnd.bar.SetUp(FALSE);
    wnd.bar.Dock(QOV_DOCK_RIGHT);
    RECT rc = wnd.WindowRect();
    EXPECT_EQ(rc.right, Desktop().right);
    EXPECT_EQ(Width(rc), 200);
    wnd.bar.Dock(QOV_DOCK_NONE);
    rc = wnd.WindowRect();
    RECT expected{100, 100, 300, 400};
    EXPECT_TRUE(::EqualRect(&rc, &expected));
    // There is no TearDown here, so the test destroys its window itself.
    wnd.DestroyWindow();
}

}  // namespace
