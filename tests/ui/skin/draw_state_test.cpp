// The item state of a tree item: selection and hot tracking against the keyboard focus.
#include <gtest/gtest.h>

#include "ui/QovSkin.h"

namespace {

// One window holds the focus and the other does not, so rows with equal flags differ only in the
// focus. A selected item gets one of the two selected states whatever the hot flag says; hot
// counts only without a selection.
TEST(ItemDrawState, SelectionWinsOverHotAndDependsOnTheFocus) {
    HWND focused = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND other = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 60, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(focused && other);
    ::SetForegroundWindow(focused);
    ::SetFocus(focused);
    // The table relies on this window really holding the focus, so the test stops here if it does
    // not.
    ASSERT_EQ(::GetFocus(), focused);
    struct Case {
        HWND hwnd;
        BOOL selected, hot;
        int state;
    } cases[] = {
        {focused, TRUE, FALSE, QOV_ITEM_SELECTED},
        {focused, TRUE, TRUE, QOV_ITEM_SELECTED},
        {other, TRUE, FALSE, QOV_ITEM_SELECTED_NO_FOCUS},
        {other, TRUE, TRUE, QOV_ITEM_SELECTED_NO_FOCUS},
        {other, FALSE, TRUE, QOV_ITEM_HOT},
        {focused, FALSE, FALSE, QOV_ITEM_NORMAL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QovGetItemDrawState(c.hwnd, c.selected, c.hot), c.state) << c.selected << c.hot << (c.hwnd == focused);
    ::DestroyWindow(other);
    ::DestroyWindow(focused);
}

}  // namespace
