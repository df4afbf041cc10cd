// Keeping expanded items, the selection and the scroll position across a reload of the items.
#include "tests/support/tree_fixture.h"

using namespace treetest;

namespace {

// "a(a1(a11) a2) b(b1) c": the same items on every call, new handles each time.
void Fill(CTestTree& t, const std::wstring& firstName = L"a") {
    HTREEITEM a = t.Add(firstName);
    HTREEITEM a1 = t.Add(L"a1", a);
    t.Add(L"a11", a1);
    t.Add(L"a2", a);
    HTREEITEM b = t.Add(L"b");
    t.Add(L"b1", b);
    t.Add(L"c");
}

std::wstring Selected(CTestTree& t) {
    HTREEITEM item = t.GetNextItem(nullptr, TVGN_CARET);
    // A tree without a selection gives a readable word instead of asking for the text of a null
    // item.
    return item ? t.GetItemText(item) : L"(none)";
}

void Reload(CTestTree& t, const std::wstring& firstName = L"a") {
    // The keeper records the state when it is made and puts it back when it goes out of scope. It
    // must therefore exist before the items are deleted and still be alive when the new ones are
    // in.
    CQovTreeCtrlStateKeeper<CTestTree> keeper(t);
    t.DeleteAllItems();
    Fill(t, firstName);
}

TEST(TreeState, ItemOrderVisitsChildrenOfCollapsedItems) {
    TreeHost host;
    Fill(host.tree);
    std::wstring order;
    // Null asks for the first item, and null comes back after the last. Nothing is expanded here,
    // so the walk must go by the structure and not by what is visible.
    for (HTREEITEM item = QovTreeNextItemInOrder(host.tree, nullptr); item; item = QovTreeNextItemInOrder(host.tree, item))
        order += host.tree.GetItemText(item) + L" ";
    EXPECT_EQ(order, L"a a1 a11 a2 b b1 c ");
}

TEST(TreeState, ReloadOfAnUnchangedTreeKeepsExpansionAndSelection) {
    TreeHost host;
    CTestTree& t = host.tree;
    Fill(t);
    t.Expand(Find(t, L"a"));
    t.Expand(Find(t, L"a1"));
    // `b` is left collapsed on purpose: a restore that simply expanded everything would fail on
    // it.
    t.SelectItem(Find(t, L"a2"));

    Reload(t);
    // Items are looked up again by text, since the handles from before the reload are gone.
    EXPECT_TRUE(Expanded(t, Find(t, L"a")));
    EXPECT_TRUE(Expanded(t, Find(t, L"a1")));
    EXPECT_FALSE(Expanded(t, Find(t, L"b")));
    EXPECT_EQ(Selected(t), L"a2");
}

TEST(TreeState, AnItemWhoseKeyChangedComesBackCollapsedAndUnselected) {
    TreeHost host;
    CTestTree& t = host.tree;
    Fill(t);
    t.Expand(Find(t, L"a"));
    t.Expand(Find(t, L"b"));
    t.SelectItem(Find(t, L"a"));

    // Only the case of the first name changes, which is already enough for the saved state not to
    // match.
    Reload(t, L"A");
    EXPECT_FALSE(Expanded(t, Find(t, L"A")));
    // Which item is selected instead is left open; it just must not be the renamed one.
    EXPECT_NE(Selected(t), L"A");
    EXPECT_TRUE(Expanded(t, Find(t, L"b")));
}

TEST(TreeState, ItemsSharingAKeyShareOneStateAndTheLastIsSelected) {
    TreeHost host;
    CTestTree& t = host.tree;
    auto fill = [&] {
        HTREEITEM x = t.Add(L"x");
        t.Add(L"x-child", x);
        t.Add(L"y");
        HTREEITEM x2 = t.Add(L"x");
        t.Add(L"x2-child", x2);
    };
    fill();
    t.Expand(Find(t, L"x", 1));  // the second x is saved last: its state wins
    // The selection is on the first x, but it is saved under a key that both share. On restore
    // both match, and as a tree has one selected item, the later one ends up with it.
    t.SelectItem(Find(t, L"x", 0));
    {
        CQovTreeCtrlStateKeeper<CTestTree> keeper(t);
        t.DeleteAllItems();
        fill();
    }
    EXPECT_TRUE(Expanded(t, Find(t, L"x", 0)));
    EXPECT_TRUE(Expanded(t, Find(t, L"x", 1)));
    EXPECT_EQ(t.GetNextItem(nullptr, TVGN_CARET), Find(t, L"x", 1));
}

TEST(TreeState, NothingRecordedRestoresNothingNotEvenTheScrollPosition) {
    TreeHost host(kTreeStyle, 100);
    CTestTree& t = host.tree;
    auto fill = [&] {
        for (int i = 0; i < 30; ++i) t.Add(L"flat " + std::to_wstring(i));
    };
    fill();
    for (int i = 0; i < 10; ++i) t.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    // Makes sure the tree really scrolled. If it had not, the check at the end would pass without
    // proving anything.
    ASSERT_NE(t.GetFirstVisibleItem(), t.GetRootItem());

    CQovTreeCtrlState_Memory<CTestTree> store;
    t.SaveState(store);
    // The list is scrolled, but it has no parent items and no selection, and a scroll position
    // alone does not count as data.
    EXPECT_FALSE(store.HasData());
    {
        CQovTreeCtrlStateKeeper<CTestTree> keeper(t);
        t.DeleteAllItems();
        fill();
    }
    EXPECT_EQ(t.GetFirstVisibleItem(), t.GetRootItem());
    EXPECT_FALSE(t.RestoreState(store));
}

TEST(TreeState, RestoredScrollPositionMovesTheContent) {
    TreeHost host(kTreeStyle, 100);
    CTestTree& t = host.tree;
    auto fill = [&] {
        // This parent stays collapsed. It is what sets this tree apart from the flat list of the
        // test before, and with it the scroll position does come back.
        HTREEITEM parent = t.Add(L"item 0");
        t.Add(L"child", parent);
        for (int i = 1; i < 30; ++i) t.Add(L"item " + std::to_wstring(i));
    };
    fill();
    for (int i = 0; i < 12; ++i) t.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    // Twelve lines down is item 12, because the child under the collapsed parent takes no row.
    ASSERT_EQ(t.GetItemText(t.GetFirstVisibleItem()), L"item 12");
    int saved = ::GetScrollPos(t, SB_VERT);

    {
        CQovTreeCtrlStateKeeper<CTestTree> keeper(t);
        t.DeleteAllItems();
        fill();
    }
    EXPECT_EQ(t.GetItemText(t.GetNextItem(nullptr, TVGN_FIRSTVISIBLE)), L"item 12");
    EXPECT_EQ(::GetScrollPos(t, SB_VERT), saved);
    RECT rc{};
    ASSERT_TRUE(t.GetItemRect(Find(t, L"item 12"), &rc, FALSE));
    EXPECT_EQ(rc.top, 0);  // drawn at the top, not only counted there
}

TEST(TreeState, MemoryStoreMatchesKeysExactly) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM task = t.Add(L"Task");
    t.Add(L"sub", task);
    HTREEITEM lower = t.Add(L"task");
    // Task and task differ only in case, so a store that ignored case would report the second as
    // expanded and selected too.
    t.Expand(task);
    t.SelectItem(task);

    CQovTreeCtrlState_Memory<CTestTree> store;
    t.SaveState(store);
    ASSERT_TRUE(store.HasData());
    struct Case {
        HTREEITEM item;
        BOOL expanded, selected;
    } cases[] = {{task, TRUE, TRUE}, {lower, FALSE, FALSE}, {Find(t, L"sub"), FALSE, FALSE}};
    for (const Case& c : cases) {
        // 2 is neither `TRUE` nor `FALSE`, so a value that the store leaves unset fails the
        // comparison instead of passing by chance.
        BOOL expanded = 2, selected = 2;
        store.GetItemState(t, c.item, expanded, selected);
        EXPECT_EQ(expanded, c.expanded) << t.GetItemText(c.item).size();
        EXPECT_EQ(selected, c.selected) << t.GetItemText(c.item).size();
    }
}

}  // namespace

namespace {

TEST(TreeState, RestoredHorizontalPositionMovesTheContent) {
    TreeHost host(kTreeStyle, 100);
    CTestTree& t = host.tree;
    auto fill = [&] {
        HTREEITEM parent = t.Add(L"A rather long task text that does not fit into the narrow tree at all");
        t.Add(L"and a child with an even longer text than its parent has, to be scrolled to", parent);
    };
    fill();
    // The child has the longer text and adds to the width only while its parent is expanded, so
    // the reload has to bring back the expansion as well as the position.
    t.Expand(t.GetRootItem());
    for (int i = 0; i < 6; ++i) t.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    int saved = ::GetScrollPos(t, SB_HORZ);
    // With the position still at 0 there is nothing to restore, and the comparison below would say
    // nothing.
    if (saved == 0) GTEST_SKIP() << "no horizontal scrolling here";
    RECT before{};
    t.GetItemRect(t.GetRootItem(), &before, TRUE);

    {
        CQovTreeCtrlStateKeeper<CTestTree> keeper(t);
        t.DeleteAllItems();
        fill();
    }
    EXPECT_EQ(::GetScrollPos(t, SB_HORZ), saved);
    RECT after{};
    t.GetItemRect(t.GetRootItem(), &after, TRUE);
    // The text rectangle moves with the content. Comparing its left edge catches a restore that
    // moves only the scroll bar.
    EXPECT_EQ(after.left, before.left);
}

}  // namespace
