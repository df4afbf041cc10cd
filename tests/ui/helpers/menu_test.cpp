// Menu editing helpers on real menus.
#include <gtest/gtest.h>

#include <string>

#include "ui/QovWindowHelpers.h"
#include "winlayer/gdi.h"

namespace {

// The menu as text: ids, "-" for separators, "[...]" for sub-menus.
std::string Shape(HMENU menu) {
    std::string out;
    const int count = ::GetMenuItemCount(menu);
    for (int pos = 0; pos < count; ++pos) {
        // The space goes in front of each item but the first, so an empty menu gives an empty
        // string.
        if (!out.empty()) out += " ";
        // Sub-menus are tested first because GetMenuItemID gives -1 for them, not a usable id.
        if (HMENU sub = ::GetSubMenu(menu, pos)) {
            out += "[" + Shape(sub) + "]";
        } else if (QovIsMenuSeparator(menu, pos)) {
            out += "-";
        } else {
            out += std::to_string(::GetMenuItemID(menu, pos));
        }
    }
    return out;
}

// Builds a menu from a shape text of the same form ("1 - [2 3] 4").
HMENU BuildFrom(const char*& p) {
    // The cursor is shared by reference through the recursion. A nested call stops at the closing
    // bracket without consuming it, and the caller steps over it. The text must consist of digits,
    // spaces, dashes and paired brackets.
    HMENU menu = ::CreatePopupMenu();
    while (*p && *p != ']') {
        if (*p == ' ') { ++p; continue; }
        if (*p == '-') { ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); ++p; continue; }
        if (*p == '[') {
            ++p;
            HMENU sub = BuildFrom(p);
            ++p;  // ']'
            ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"sub");
            continue;
        }
        // Digits are gathered from left to right: "21" gives 2, then 2 * 10 + 1 = 21.
        UINT id = 0;
        while (*p >= '0' && *p <= '9') id = id * 10 + static_cast<UINT>(*p++ - '0');
        ::AppendMenuW(menu, MF_STRING, id, L"item");
    }
    return menu;
}

// The by-value parameter is a private copy of the pointer that BuildFrom can advance, so literals
// can be passed directly.
HMENU Build(const char* shape) { return BuildFrom(shape); }

TEST(Menus, FindingItemsAndSubMenus) {
    // Positions count from 0 and include separators: 10 is at 0, the separator at 1, [20 21] at 2,
    // 11 at 3 and [30] at 4. The sub-menu index counts sub-menus alone, so index 1 is position 4.
    CQovMenu menu(Build("10 - [20 21] 11 [30]"));
    EXPECT_EQ(Shape(menu), "10 - [20 21] 11 [30]");
    EXPECT_EQ(QovFindMenuItemPos(menu, 11), 3);
    EXPECT_EQ(QovFindMenuItemPos(menu, 20), -1);  // only this level
    EXPECT_EQ(QovGetSubMenuPos(menu, 0), 2);
    EXPECT_EQ(QovGetSubMenuPos(menu, 1), 4);
    EXPECT_EQ(QovGetSubMenuPos(menu, 2), -1);
    EXPECT_EQ(Shape(QovGetNthSubMenu(menu, 1)), "30");
    EXPECT_EQ(QovGetNthSubMenu(menu, 2), nullptr);
    EXPECT_TRUE(QovIsMenuSeparator(menu, 1));
    EXPECT_FALSE(QovIsMenuSeparator(menu, 0));
    EXPECT_FALSE(QovIsMenuSeparator(menu, 9));
}

TEST(Menus, SeparatorsAndRanges) {
    struct Case {
        const char* before;
        int op;  // 0 double separators, 1 trim, 2 clear, 3 remove 20..29
        const char* after;
    } cases[] = {
        {"- - 1 - - - 2 -", 0, "- 1 - 2 -"},
        {"- - 1 - 2 - -", 1, "1 - 2"},
        {"- -", 1, ""},
        {"1 [2 3] -", 2, ""},
        {"1 20 - 25 2 [21 - 22] [23 - 3 -] 29", 3, "1 - 2 [3]"},
        {"[[20] 5]", 3, "[5]"},
    };
    for (const Case& c : cases) {
        CQovMenu menu(Build(c.before));
        switch (c.op) {
        case 0: QovRemoveDoubleSeparators(menu); break;
        case 1: QovTrimMenuSeparators(menu); break;
        case 2: QovClearMenu(menu); break;
        // Both ends of the range are included, and sub-menus are searched too. In the long case
        // [21 - 22] is left with nothing but a separator and goes entirely, while [23 - 3 -]
        // shrinks to [3]. In the last case the emptied [20] disappears from inside its parent,
        // leaving [5].
        default: QovRemoveMenuItemRange(menu, 20, 29); break;
        }
        EXPECT_EQ(Shape(menu), c.after) << c.before << " op " << c.op;
    }
    QovClearMenu(nullptr);  // not a menu: nothing happens
}

TEST(Menus, ItemTextIsSetAndCutAt259Characters) {
    // Both items start with the text "item", so item 7 shows that changing item 8 leaves its
    // neighbour alone.
    CQovMenu menu(Build("7 8"));
    QovSetMenuItemText(menu, 8, L"&Open");
    EXPECT_EQ(menu.GetMenuString(8, MF_BYCOMMAND), L"&Open");
    EXPECT_EQ(menu.GetMenuString(7, MF_BYCOMMAND), L"item");
    QovSetMenuItemText(menu, 8, std::wstring(300, L'x'));
    EXPECT_EQ(menu.GetMenuString(8, MF_BYCOMMAND), std::wstring(259, L'x'));
}

}  // namespace
