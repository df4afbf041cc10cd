// Moving items and subtrees: outdent, indent, whole-subtree moves and their refusals.
#include "tests/support/log_tail.h"
#include "tests/support/tree_fixture.h"

using namespace treetest;

namespace {

// From p(c1 c2(g) c3) q, c2 leaves p and takes c3 along as its next sibling, while c1 stays
// behind. Both land between p and q.
TEST(TreeMoves, OutdentMovesTheItemAndItsFollowingSiblingsAfterTheParent) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM p = t.Add(L"p");
    t.Add(L"c1", p);
    HTREEITEM c2 = t.Add(L"c2", p);
    t.Add(L"c3", p);
    t.Add(L"g", c2);
    t.Add(L"q");
    t.Expand(p);
    t.Expand(c2);

    EXPECT_TRUE(t.OutdentItem(c2));
    EXPECT_EQ(Shape(t), L"p(c1) c2(g) c3 q");
    // A move copies the items and deletes the sources, so c2 is a dead handle now and the item has
    // to be found again by its text.
    HTREEITEM moved = Find(t, L"c2");
    EXPECT_EQ(t.GetNextItem(nullptr, TVGN_CARET), moved);
    EXPECT_TRUE(Expanded(t, moved));
    // Copies carry their own data; the sources' data went with them.
    EXPECT_EQ(t.NameOf(moved), L"c2");
    EXPECT_EQ(t.NameOf(t.GetChildItem(moved)), L"g");
    EXPECT_EQ(t.deleted.size(), 3u);  // c2, its child g, c3

    // The root item has no parent to move out of, and null names no item. Both are refused without
    // touching the tree.
    EXPECT_FALSE(t.OutdentItem(t.GetRootItem()));
    EXPECT_FALSE(t.OutdentItem(nullptr));
    EXPECT_EQ(Shape(t), L"p(c1) c2(g) c3 q");
}

TEST(TreeMoves, OutdentOfANestedItemLandsUnderTheGrandparent) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM a = t.Add(L"a");
    HTREEITEM b = t.Add(L"b", a);
    HTREEITEM c = t.Add(L"c", b);
    t.Add(L"d", a);
    EXPECT_TRUE(t.OutdentItem(c));
    // c goes directly after its former parent b, ahead of d, not to the end of a's children.
    EXPECT_EQ(Shape(t), L"a(b c d)");
}

TEST(TreeMoves, IndentUnderAChildlessSiblingKeepsChildrenAndExpansion) {
    TreeHost host;
    CTestTree& t = host.tree;
    t.Add(L"a");
    HTREEITEM b = t.Add(L"b");
    HTREEITEM b1 = t.Add(L"b1", b);
    t.Add(L"b2", b);
    t.Add(L"x", b1);
    t.Add(L"c");
    t.Expand(b);  // b1 stays collapsed

    // TRUE moves b with its subtree only, so c stays at the top level.
    EXPECT_TRUE(t.IndentItem(b, TRUE));
    EXPECT_EQ(Shape(t), L"a(b(b1(x) b2)) c");
    HTREEITEM moved = Find(t, L"b");
    EXPECT_EQ(t.GetNextItem(nullptr, TVGN_CARET), moved);
    EXPECT_TRUE(Expanded(t, moved));
    EXPECT_FALSE(Expanded(t, Find(t, L"b1")));
}

TEST(TreeMoves, IndentWithFollowingSiblingsAppendsThemInOrder) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM a = t.Add(L"a");
    t.Add(L"a1", a);
    HTREEITEM b = t.Add(L"b");
    t.Add(L"c");
    t.Add(L"d");
    // FALSE takes the following siblings c and d along, and all three go after the existing child
    // a1.
    EXPECT_TRUE(t.IndentItem(b, FALSE));
    EXPECT_EQ(Shape(t), L"a(a1 b c d)");
    EXPECT_FALSE(t.IndentItem(Find(t, L"a"), FALSE));  // no previous sibling
    EXPECT_FALSE(t.IndentItem(nullptr, TRUE));
}

// A copy that cannot be made part way through a move takes the whole move back: the tree as it
// was, only the copies' own data deleted, the line in the log and FALSE.
TEST(TreeMoves, AMoveThatCannotCopyEverythingChangesNothingAndSaysSo) {
    // failingCopy is the number, counted from 1, of the copy that fails, so one copy fewer has
    // been made by then and must be taken back. Indenting copies b, then b1, then c: failing the
    // third takes back two. Outdenting copies the later sibling c first and b after it, so failing
    // the second takes back one.
    const struct {
        const char* what;
        int failingCopy;
        bool outdent;
        BOOL itemOnly;
        const wchar_t* line;
        size_t copiesTakenBack;
    } cases[] = {
        {"indent: the moved item itself", 1, false, TRUE, L"Failed to indent tree items", 0},
        {"indent: a child of the moved item", 2, false, TRUE, L"Failed to indent tree items", 1},
        {"indent: the item after a following sibling moved", 3, false, FALSE, L"Failed to indent tree items", 2},
        {"outdent: the last sibling", 1, true, FALSE, L"Failed to outdent tree items", 0},
        {"outdent: the moved item after its siblings", 2, true, FALSE, L"Failed to outdent tree items", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TreeHost host;
        CTestTree& t = host.tree;
        HTREEITEM p = t.Add(L"p");
        t.Add(L"a", p);
        // The starting tree is p(a b(b1) c): b has a previous sibling to be indented under, a
        // parent to be outdented from, a child and a following sibling.
        HTREEITEM b = t.Add(L"b", p);
        t.Add(L"b1", b);
        t.Add(L"c", p);
        t.Expand(p);
        const std::wstring before = Shape(t);
        qtest::LogTail log;
        t.failingCopy = c.failingCopy;
        // itemOnly matters only to indenting; the outdent rows carry a value that is not used.
        EXPECT_FALSE(c.outdent ? t.OutdentItem(b) : t.IndentItem(b, c.itemOnly));
        EXPECT_EQ(Shape(t), before);
        EXPECT_TRUE(log.Has(c.line)) << log.Text();
        // Only copies went; every source item is still there with its own data.
        EXPECT_EQ(t.deleted.size(), c.copiesTakenBack);
        EXPECT_EQ(t.NameOf(Find(t, L"b")), L"b");
        EXPECT_EQ(t.NameOf(Find(t, L"b1")), L"b1");
        // Once memory is back the same move goes through.
        t.failingCopy = 0;
        // Repeating the move shows that the failed attempt left nothing behind that blocks a later
        // one.
        EXPECT_TRUE(c.outdent ? t.OutdentItem(Find(t, L"b")) : t.IndentItem(Find(t, L"b"), c.itemOnly));
        EXPECT_NE(Shape(t), before);
    }
}

TEST(TreeMoves, CopySubtreeRefusesMovesIntoItself) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM a = t.Add(L"a");
    HTREEITEM b = t.Add(L"b", a);
    HTREEITEM c = t.Add(L"c", b);
    // c lies inside a's subtree, so the copy would be placed within its own source. The next two
    // calls try the item itself as the target and a null source.
    EXPECT_EQ(t.CopySubtree(a, c, TVI_LAST, &t, FALSE, FALSE), nullptr);
    EXPECT_EQ(t.CopySubtree(a, a, TVI_LAST, &t, FALSE, FALSE), nullptr);
    EXPECT_EQ(t.CopySubtree(nullptr, TVI_ROOT, TVI_LAST, &t, FALSE, FALSE), nullptr);
    EXPECT_EQ(Shape(t), L"a(b(c))");
    // A refusal must come before any source is deleted.
    EXPECT_TRUE(t.deleted.empty());
}

TEST(TreeMoves, CopySubtreeSelectsTheNeighbourOrTheCopy) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM a = t.Add(L"a");
    HTREEITEM b = t.Add(L"b");
    HTREEITEM c = t.Add(L"c");
    t.SelectItem(a);
    // b's next sibling c is the neighbour.
    HTREEITEM copy = t.CopySubtree(b, a, TVI_LAST, &t, TRUE, TRUE);
    ASSERT_NE(copy, nullptr);
    // Both flags were set, and the neighbour wins over the copy. The last call below sets only the
    // second flag, and there the copy is selected.
    EXPECT_EQ(t.GetNextItem(nullptr, TVGN_CARET), c);
    EXPECT_EQ(Shape(t), L"a(b) c");
    // Without either flag the selection stays.
    t.SelectItem(a);
    // The target is the copy of b, since b itself was deleted by the move above.
    HTREEITEM c2 = t.CopySubtree(c, copy, TVI_LAST, &t, FALSE, FALSE);
    EXPECT_EQ(t.GetNextItem(nullptr, TVGN_CARET), a);
    EXPECT_EQ(Shape(t), L"a(b(c))");
    // c2 is in turn the handle of a copy. It goes from two levels down to the front of the top
    // level.
    HTREEITEM c3 = t.CopySubtree(c2, TVI_ROOT, TVI_FIRST, &t, FALSE, TRUE);
    EXPECT_EQ(t.GetNextItem(nullptr, TVGN_CARET), c3);
    EXPECT_EQ(Shape(t), L"c a(b)");
}

TEST(TreeMoves, WithoutEventsTheDataMovesWithTheItem) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM a = t.Add(L"a");
    HTREEITEM b = t.Add(L"b");
    LPARAM data = t.GetItemData(b);
    // With null in place of the events object nobody supplies new data for the copy, so it must
    // take over the source's value unchanged.
    HTREEITEM copy = t.CopySubtree(b, a, TVI_LAST, nullptr, FALSE, FALSE);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(t.GetItemData(copy), data);
}

TEST(TreeMoves, CopyKeepsImagesAndStateImages) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM a = t.Add(L"a");
    HTREEITEM b = t.Add(L"b");
    // The two indexes differ so that swapping the normal and the selected image would be noticed.
    t.SetItemImage(b, 3, 4);
    // The state image index is kept in bits 12 to 15 of the state, so index 2 is 0x2000. The mask
    // limits the change to those bits.
    t.SetItemState(b, INDEXTOSTATEIMAGEMASK(2), TVIS_STATEIMAGEMASK);
    HTREEITEM copy = t.CopySubtree(b, a, TVI_LAST, &t, FALSE, FALSE);
    int image = 0, selected = 0;
    ASSERT_TRUE(t.GetItemImage(copy, image, selected));
    EXPECT_EQ(image, 3);
    EXPECT_EQ(selected, 4);
    EXPECT_EQ(t.GetItemState(copy, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
}

}  // namespace
