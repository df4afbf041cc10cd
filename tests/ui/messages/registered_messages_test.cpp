/*
 * Checks that the program's message constants are the numbers the system gives out for their
 * names, and that these numbers hold between processes. One test registers each name again and
 * compares. The other starts a child process that posts to a window here and returns its own
 * number as exit code. The window must exist before the child starts, because its handle travels
 * on the command line.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "tests/support/test_child.h"
#include "tests/support/test_util.h"
#include "ui/QovRegisteredMessages.h"
#include "winlayer/strings.h"

namespace {

TEST(RegisteredMessages, EachConstantIsItsExactNameRegistered) {
    struct Case {
        const wchar_t* name;
        UINT value;
    } cases[] = {
        {L"QOV_UM_CLOSE_WINDOW_FOR_AUTO_UPDATE", QOV_UM_CLOSE_WINDOW_FOR_AUTO_UPDATE},
        {L"QOV_UM_SKIN_CHANGED", QOV_UM_SKIN_CHANGED},
        {L"MorvekSyncBegin", MorvekSyncBegin},
        {L"MorvekSyncEnd", MorvekSyncEnd},
        {L"MorvekSyncProgress", MorvekSyncProgress},
        {L"MorvekSyncStep", MorvekSyncStep},
        {L"OnShowDesktop", OnShowDesktop},
        {L"Morvek_CalendarEventModified", Morvek_CalendarEventModified},
        {L"QovClientScrollChanged", QovClientScrollChanged},
        {L"QovNotifyParentCommand", QovNotifyParentCommand},
        {L"CQovTodoTreeCtrl_AddBlank", CQovTodoTreeCtrl_AddBlank},
        {L"UM_WM_INITQOVPROPERTYSHEET", UM_WM_INITQOVPROPERTYSHEET},
        {L"QOV_UM_TOOLBAR_GET_BACKGROUND", QOV_UM_TOOLBAR_GET_BACKGROUND},
        {L"QOV_UM_TOOLBAR_DROPDOWN_MENU", QOV_UM_TOOLBAR_DROPDOWN_MENU},
        {L"QOV_UM_CONTROLEVENTS", QOV_UM_CONTROLEVENTS},
        {L"UM_WM_PROPERTYSHEET_UPDATE_STATUS", UM_WM_PROPERTYSHEET_UPDATE_STATUS},
        {L"QOV_UM_PARENT_SIZED", QOV_UM_PARENT_SIZED},
        {L"QovListCtrlCheckSelChanged", QovListCtrlCheckSelChanged},
        {L"MORVEK_UM_PROCESS_COMMAND_LINE", MORVEK_UM_PROCESS_COMMAND_LINE},
        {L"MORVEK_UM_GET_DATABASE_PATH", MORVEK_UM_GET_DATABASE_PATH},
        {L"MORVEK_UM_GET_SELECTED_LOCATION", MORVEK_UM_GET_SELECTED_LOCATION},
        {L"QovDpiChanged", QovDpiChanged},
    };
    // Registering one name twice gives one number, so a set smaller than the table means that two
    // entries share a name or a constant.
    std::set<UINT> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(c.name));
        // Registered numbers lie in 0xC000..0xFFFF; case matters only for the name's own text.
        EXPECT_GE(c.value, 0xC000u);
        EXPECT_EQ(c.value, ::RegisterWindowMessageW(c.name));
        seen.insert(c.value);
    }
    EXPECT_EQ(seen.size(), std::size(cases));
}

// argv[0]: the window to post to. Exit code: this process's number for "MorvekSyncEnd".
QOV_TEST_CHILD(post_sync_end) {
    if (argc < 1) return 1;
    // The handle arrives as a signed decimal number, the form the parent test writes with
    // to_wstring.
    HWND target = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::strtoll(argv[0], nullptr, 10)));
    ::PostMessageW(target, MorvekSyncEnd, 5, 6);
    // Registered numbers start at 0xC000, so the result cannot be confused with the 1 returned for
    // a missing argument.
    return static_cast<int>(MorvekSyncEnd);
}

TEST(RegisteredMessages, AnotherProcessGetsTheSameNumberAndReachesOurWindow) {
    // A message-only window is never shown and gets no broadcasts, but a message posted to its
    // handle still arrives.
    HWND window = ::CreateWindowExW(0, L"STATIC", L"sync target", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    const std::wstring handle = std::to_wstring(static_cast<long long>(reinterpret_cast<INT_PTR>(window)));
    EXPECT_EQ(qtest::RunProcess(qtest::ChildCommand("post_sync_end", handle)), static_cast<int>(MorvekSyncEnd));

    MSG msg = {};
    bool arrived = false;
    // Waits at most about a second, 100 rounds of 10 ms. Messages are only taken from the queue
    // and compared, not dispatched.
    for (int i = 0; i < 100 && !arrived; ++i) {
        while (::PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
            if (msg.message == MorvekSyncEnd && msg.wParam == 5 && msg.lParam == 6) arrived = true;
        }
        if (!arrived) ::Sleep(10);
    }
    EXPECT_TRUE(arrived);
    ::DestroyWindow(window);
}

}  // namespace
