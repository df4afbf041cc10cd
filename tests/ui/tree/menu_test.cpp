// The context menu of an item: the right-clicked item is held while the menu is open, so commands
// act on it and the selection stays where it was. The menu loop is replaced by a tracker.
#include "tests/support/tree_fixture.h"
#include "tests/support/test_paint.h"

using namespace treetest;

namespace {

constexpr UINT kCommand = 40123;

// What the tracker saw at the moment the menu would be open. The tests read it after the message
// has returned, when the tree has already let go of the item.
struct Tracking {
    int calls = 0;
    // With TPM_RETURNCMD the tracker's result is the chosen command's ID, and 0 means that nothing
    // was chosen.
    UINT answer = kCommand;
    int menuItems = 0;
    POINT at{};
    HWND owner = nullptr;
    CTestTree* tree = nullptr;
    std::vector<HTREEITEM> selected;
    std::map<HTREEITEM, BOOL> highlighted;
};
// The tracker is a plain function without a context argument, so it reaches the test's tree and
// its results through this global.
Tracking g_tracking;

// Records the call and returns at once, so no menu appears and the test never waits for input. The
// tree pointer in g_tracking must be set before this runs.
UINT FakeTracker(HMENU menu, UINT flags, int x, int y, HWND owner) {
    ++g_tracking.calls;
    g_tracking.menuItems = ::GetMenuItemCount(menu);
    g_tracking.at = POINT{x, y};
    g_tracking.owner = owner;
    // Only these two flags are checked; the mask lets the caller add others, such as alignment.
    EXPECT_EQ(flags & (TPM_RETURNCMD | TPM_NONOTIFY), UINT(TPM_RETURNCMD | TPM_NONOTIFY));
    g_tracking.tree->GetSelectedItems(g_tracking.selected);
    // The map is copied because later painting may change the tree's own record.
    g_tracking.highlighted = g_tracking.tree->highlighted;
    return g_tracking.answer;
}

HMENU OneItemMenu() {
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING, kCommand, L"Do");
    return menu;
}

// Each test starts with a selected and b not, so a right click on b is the case where an item is
// held and one on a is the case where none is.
class TreeMenu : public ::testing::Test {
protected:
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM a = nullptr, b = nullptr;
    QovTreeMenuTracker previous = nullptr;

    void SetUp() override {
        a = t.Add(L"a");
        b = t.Add(L"b");
        t.SelectItem(a);
        t.menuFactory = &OneItemMenu;
        // Results of the previous test are wiped and the tree is set before the tracker is
        // installed, since the tracker uses the tree without a check.
        g_tracking = Tracking{};
        g_tracking.tree = &t;
        previous = QovSetTreeMenuTracker(&FakeTracker);
    }
    // Runs after a failed assertion too, and also undoes a tracker that the test itself installed,
    // because previous was saved before either.
    void TearDown() override { QovSetTreeMenuTracker(previous); }

    POINT ScreenPointOf(HTREEITEM item) {
        RECT rc{};
        t.GetItemRect(item, &rc, TRUE);
        // Two pixels inside the text and halfway down the row: a row from 20 to 40 gives y = 30.
        POINT pt{rc.left + 2, (rc.top + rc.bottom) / 2};
        t.ClientToScreen(&pt);
        return pt;
    }
    // WM_CONTEXTMENU carries screen coordinates, unlike the button messages, which is why
    // ScreenPointOf converts its result.
    void ContextMenuAt(POINT pt) { t.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(t.m_hWnd), MAKELPARAM(pt.x, pt.y)); }
};

TEST_F(TreeMenu, UnselectedItemIsHeldWhileTheMenuIsOpen) {
    POINT pt = ScreenPointOf(b);
    ContextMenuAt(pt);
    ASSERT_EQ(g_tracking.calls, 1);
    EXPECT_EQ(g_tracking.menuItems, 1);
    EXPECT_EQ(g_tracking.at.x, pt.x);
    EXPECT_EQ(g_tracking.at.y, pt.y);
    EXPECT_EQ(g_tracking.owner, t.m_hWnd);
    // While b is held, the list of selected items is b alone, though a is still the caret item.
    EXPECT_EQ(g_tracking.selected, std::vector<HTREEITEM>{b});
    // Painted before the menu: the held item highlighted, the selected one not.
    EXPECT_TRUE(g_tracking.highlighted[b]);
    EXPECT_FALSE(g_tracking.highlighted[a]);

    EXPECT_EQ(t.commands, std::vector<UINT>{kCommand});
    // The command arrives after the tracker has returned, so the item must stay held until the
    // command has been handled, and only then be released.
    EXPECT_EQ(t.selectedDuringCommand, std::vector<HTREEITEM>{b});
    EXPECT_EQ(t.GetNextItem(nullptr, TVGN_CARET), a);
    EXPECT_EQ(t.GetHeldItem(), nullptr);
    std::vector<HTREEITEM> after;
    t.GetSelectedItems(after);
    EXPECT_EQ(after, std::vector<HTREEITEM>{a});
    EXPECT_EQ(t.GetSelectedCount(), 1);
}

// What the user sees while the menu is open: the held item in the selection's colours and marked
// as a drop target, the selected item plain; afterwards the selection's look is back.
struct Look {
    bool heldSelected = false, selectedPlain = false, heldMarked = false;
};
// Written by LookingTracker and cleared by the test that uses it.
Look g_look;

// The selection's background behind the start of the item's text, or CLR_INVALID.
COLORREF SelectionBehind(CTestTree& t, HTREEITEM item) {
    RECT rc{};
    t.GetItemRect(item, &rc, TRUE);
    qtest::ClientPicture picture(t);
    // The selection has another colour when the tree lacks the focus, so the colour to look for
    // depends on the focus at the time of the call.
    const int state = ::GetFocus() == t.m_hWnd ? QOV_ITEM_SELECTED : QOV_ITEM_SELECTED_NO_FOCUS;
    // The colour is mapped to what the device can show, as the painted pixel would be, so that an
    // exact comparison works.
    const COLORREF selection = ::GetNearestColor(picture.Dc(), t.GetItemBackground(state));
    for (int x = rc.left; x < rc.left + 8; ++x)
        for (int y = rc.top; y < rc.bottom; ++y)
            if (picture.At(x, y) == selection) return selection;
    // CLR_INVALID is not a colour that RGB can produce, so it cannot be mistaken for a real
    // selection colour.
    return CLR_INVALID;
}

// Inspects the tree from inside the menu call, the only time the held look exists. It returns 0,
// so no command follows.
UINT LookingTracker(HMENU, UINT, int, int, HWND) {
    CTestTree& t = *g_tracking.tree;
    HTREEITEM held = t.GetHeldItem();
    HTREEITEM selected = t.GetNextItem(nullptr, TVGN_CARET);
    // The null check comes first, so a missing held item gives false instead of being passed on.
    g_look.heldSelected = held && SelectionBehind(t, held) != CLR_INVALID && t.IsItemShownSelected(held);
    g_look.selectedPlain = SelectionBehind(t, selected) == CLR_INVALID && !t.IsItemShownSelected(selected);
    g_look.heldMarked = held && (t.GetItemState(held, TVIS_DROPHILITED) & TVIS_DROPHILITED);
    return 0;
}

TEST_F(TreeMenu, HeldItemIsDrawnAsTheSelection) {
    g_look = Look{};
    QovSetTreeMenuTracker(&LookingTracker);
    ContextMenuAt(ScreenPointOf(b));
    EXPECT_TRUE(g_look.heldSelected);
    EXPECT_TRUE(g_look.selectedPlain);
    EXPECT_TRUE(g_look.heldMarked);
    EXPECT_FALSE(t.GetItemState(b, TVIS_DROPHILITED) & TVIS_DROPHILITED);
    EXPECT_TRUE(t.IsItemShownSelected(a));
    EXPECT_FALSE(t.IsItemShownSelected(b));
    EXPECT_NE(SelectionBehind(t, a), CLR_INVALID);
}

TEST_F(TreeMenu, SelectedItemIsNotHeld) {
    ContextMenuAt(ScreenPointOf(a));
    EXPECT_EQ(g_tracking.selected, std::vector<HTREEITEM>{a});
    EXPECT_EQ(t.selectedDuringCommand, std::vector<HTREEITEM>{a});
}

TEST_F(TreeMenu, NoCommandOrNoMenuSendsNothing) {
    g_tracking.answer = 0;
    ContextMenuAt(ScreenPointOf(b));
    EXPECT_EQ(g_tracking.calls, 1);
    EXPECT_TRUE(t.commands.empty());

    // Without a factory there is no menu to show, so the tracker must not be reached: the call
    // count stays at 1 from the first half.
    t.menuFactory = nullptr;
    ContextMenuAt(ScreenPointOf(b));
    EXPECT_EQ(g_tracking.calls, 1);
    EXPECT_EQ(t.GetHeldItem(), nullptr);
}

TEST_F(TreeMenu, KeyboardMenuIsForTheSelectedItem) {
    // Windows sends -1, -1 when the menu is asked for from the keyboard. There is no click point
    // then, so the menu belongs at the lower left corner of the selected item's text.
    ContextMenuAt(POINT{-1, -1});
    ASSERT_EQ(g_tracking.calls, 1);
    EXPECT_EQ(t.selectedDuringCommand, std::vector<HTREEITEM>{a});
    RECT rc{};
    t.GetItemRect(a, &rc, TRUE);
    POINT expected{rc.left, rc.bottom};
    t.ClientToScreen(&expected);
    EXPECT_EQ(g_tracking.at.x, expected.x);
    EXPECT_EQ(g_tracking.at.y, expected.y);
}

TEST_F(TreeMenu, RightButtonDownTakesFocusWithoutSelecting) {
    RECT rc{};
    t.GetItemRect(b, &rc, TRUE);
    // Button messages carry client coordinates, so the item's rectangle is used without
    // conversion.
    t.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(rc.left + 2, (rc.top + rc.bottom) / 2));
    EXPECT_EQ(t.GetNextItem(nullptr, TVGN_CARET), a);
    EXPECT_EQ(::GetFocus(), t.m_hWnd);
}

TEST_F(TreeMenu, RightClickOpensTheMenuOfTheClickedItem) {
    RECT rc{};
    t.GetItemRect(b, &rc, TRUE);
    LPARAM at = MAKELPARAM(rc.left + 2, (rc.top + rc.bottom) / 2);
    t.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at);
    // The menu is expected once for the whole press and release, not once for each message.
    t.SendMessage(WM_RBUTTONUP, 0, at);
    EXPECT_EQ(g_tracking.calls, 1);
    EXPECT_EQ(t.selectedDuringCommand, std::vector<HTREEITEM>{b});
    EXPECT_EQ(t.GetNextItem(nullptr, TVGN_CARET), a);
}

// The timer has no window, so its procedure is called when the menu's own loop dispatches the
// message. Timers repeat, so it is killed by the ID it arrives with before the menu is ended.
void CALLBACK EndMenuSoon(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    ::EndMenu();
}

// The real menu loop, ended from a timer, so that the default tracker is known not to hang.
TEST(TreeMenuLoop, RealMenuEndsWhenCancelled) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM a = t.Add(L"a");
    // The keyboard form of the message below needs a selected item to open a menu for.
    t.SelectItem(a);
    t.menuFactory = &OneItemMenu;
    ::SetTimer(nullptr, 0, 300, &EndMenuSoon);
    ::SetForegroundWindow(host.parent);
    // This returns only when the menu has closed. The test does not use the TreeMenu fixture, so
    // no fake tracker is installed.
    t.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(t.m_hWnd), MAKELPARAM(-1, -1));
    EXPECT_TRUE(t.commands.empty());
}

}  // namespace
