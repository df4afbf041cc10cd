// Finding, inserting, sorting and expanding items; the reflected notifications.
#include "tests/support/tree_fixture.h"

using namespace treetest;

namespace {

TEST(TreeOperations, FindChildItemMatchesExactlyOrIgnoringCaseAndCanInsert) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM a = t.Add(L"Alpha");
    HTREEITEM b = t.Add(L"beta", a);
    // The third argument asks for an exact match of case, the fourth for inserting the text when
    // it is not found.
    EXPECT_EQ(t.FindChildItem(a, L"beta", TRUE, FALSE), b);
    EXPECT_EQ(t.FindChildItem(a, L"BETA", TRUE, FALSE), nullptr);
    EXPECT_EQ(t.FindChildItem(a, L"BETA", FALSE, FALSE), b);
    // Null and TVI_ROOT both stand for the top level here.
    EXPECT_EQ(t.FindChildItem(nullptr, L"alpha", FALSE, FALSE), a);
    EXPECT_EQ(t.FindChildItem(TVI_ROOT, L"Alpha", TRUE, FALSE), a);

    HTREEITEM g = t.FindChildItem(a, L"gamma", TRUE, TRUE);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(t.GetParentItem(g), a);
    EXPECT_EQ(Shape(t), L"Alpha(beta gamma)");
    EXPECT_EQ(t.FindChildItem(a, L"gamma", TRUE, TRUE), g);  // found, not inserted twice
}

TEST(TreeOperations, SortChildrenUsesCompareItemsAndRecurses) {
    TreeHost host;
    CTestTree& t = host.tree;
    // Texts and data differ so that the order can only come from CompareItems on the data.
    auto add = [&](const std::wstring& text, const std::wstring& key, HTREEITEM parent) {
        // The key goes in first, so that size - 1 is its own index, which becomes the item's data.
        t.data.push_back(key);
        return t.InsertItemWithData(parent, text, static_cast<LPARAM>(t.data.size() - 1));
    };
    HTREEITEM x = add(L"x", L"2", TVI_ROOT);
    add(L"y", L"1", TVI_ROOT);
    add(L"x2", L"b", x);
    add(L"x1", L"a", x);
    // Without recursion only the top level is sorted: y has key 1 and goes before x with key 2,
    // while x2 and x1 keep their order despite keys b and a.
    t.SortChildren(TVI_ROOT, FALSE);
    EXPECT_EQ(Shape(t), L"y x(x2 x1)");
    t.SortChildren(TVI_ROOT, TRUE);
    EXPECT_EQ(Shape(t), L"y x(x1 x2)");
}

TEST(TreeOperations, ExpandAllLeavesTheItemItself) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM a = t.Add(L"a");
    HTREEITEM b = t.Add(L"b", a);
    HTREEITEM c = t.Add(L"c", b);
    t.Add(L"d", c);
    // Expansion starts with the children of a, so b and c open while a stays closed.
    t.ExpandAll(a, TVE_EXPAND);
    EXPECT_FALSE(Expanded(t, a));
    EXPECT_TRUE(Expanded(t, b));
    EXPECT_TRUE(Expanded(t, c));
    // TVI_ROOT is not an item itself, so here a is one of the children and is expanded too.
    t.ExpandAll(TVI_ROOT, TVE_EXPAND);
    EXPECT_TRUE(Expanded(t, a));
    t.ExpandAll(TVI_ROOT, TVE_COLLAPSE);
    EXPECT_FALSE(Expanded(t, c));
}

TEST(TreeOperations, DeletedItemsReachOnDeleteItemWithTheirData) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM a = t.Add(L"a");
    HTREEITEM b = t.Add(L"b", a);
    t.DeleteItem(a);
    ASSERT_EQ(t.deleted.size(), 2u);
    // A map makes the check independent of the order in which parent and child are reported.
    std::map<HTREEITEM, LPARAM> got(t.deleted.begin(), t.deleted.end());
    // The data values are indexes in the order of adding: 0 for a and 1 for b.
    EXPECT_EQ(got[a], 0);
    EXPECT_EQ(got[b], 1);
}

TEST(TreeOperations, InfoTipIsCutToTheBuffer) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM a = t.Add(L"a");
    // The size counts the terminating null, so a size of 4 leaves room for three letters and a
    // size of 1 for none. An empty tip leaves the buffer as it was.
    struct Case {
        std::wstring tip;
        int size;
        std::wstring expected;
    } cases[] = {
        {L"hello", 80, L"hello"},
        {L"hello", 4, L"hel"},
        {L"hello", 1, L""},
        {L"", 80, L"unchanged"},
    };
    for (const Case& c : cases) {
        t.infoTip = c.tip;
        wchar_t buffer[82];
        wcscpy(buffer, L"unchanged");
        // A marker in the last element, beyond even the largest size used, shows an overrun that
        // the loop over the first nine characters would miss.
        buffer[81] = L'#';
        NMTVGETINFOTIPW nm{};
        nm.hdr.hwndFrom = t;
        nm.hdr.idFrom = 1;
        nm.hdr.code = TVN_GETINFOTIPW;
        nm.pszText = buffer;
        nm.cchTextMax = c.size;
        nm.hItem = a;
        // As the parent's reflection delivers it.
        t.SendMessage(QOV_OCM_NOTIFY, 1, reinterpret_cast<LPARAM>(&nm));
        EXPECT_EQ(std::wstring(buffer), c.expected) << c.size;
        // Nothing past the buffer's size is written.
        for (int i = c.size; i < 9; ++i) EXPECT_EQ(buffer[i], L"unchanged"[i]) << c.size << " " << i;
        EXPECT_EQ(buffer[81], L'#');
    }
}

TEST(TreeOperations, RowsTakeTheWindowsItemHeightFromCreationOn) {
    // 0 leaves the row height to the framework; 31 is odd, which a tree view accepts only with
    // TVS_NONEVENHEIGHT and otherwise rounds to an even height.
    for (int height : {0, 31}) {
        SCOPED_TRACE(height);
        // The height is asked for while the window is created.
        TreeHost host(kTreeStyle | TVS_NONEVENHEIGHT, 200, height);
        CTestTree& t = host.tree;
        HTREEITEM a = t.Add(L"Shopping list");
        HTREEITEM b = t.Add(L"Buy milk");
        RECT ra{}, rb{};
        ASSERT_TRUE(t.GetItemRect(a, &ra, FALSE));
        ASSERT_TRUE(t.GetItemRect(b, &rb, FALSE));
        // The distance between the tops of two adjacent rows is the height really in use, whatever
        // the control reports.
        const int row = rb.top - ra.top;
        if (height) {
            EXPECT_EQ(row, height);
        }
        // The framework's own rows hold a line of the bold font top-level items are drawn in.
        CQovFont bold;
        ASSERT_TRUE(QovCreateUIFont(bold, QOV_FONT_BOLD));
        EXPECT_GE(row, QovGetFontLineHeight(t, bold));
        // Only rows that fit completely count, so the division drops the rest: a client area 200
        // pixels high with rows of 31 shows 6.
        EXPECT_EQ(t.GetVisibleCount(), static_cast<UINT>(t.ClientRect().bottom / row));
    }
}

}  // namespace
