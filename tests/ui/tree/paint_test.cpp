// Painting through the double buffer into a memory DC: what is drawn where.
#include "tests/support/tree_fixture.h"

#include <algorithm>
#include <vector>

#include "winlayer/strings.h"

using namespace treetest;

namespace {

// A 24-bit memory DC the tree prints its client area into.
struct Canvas {
    CQovDC dc;
    CQovBitmap bitmap;
    // The destructor puts this bitmap back. Its body runs before the members are destroyed, so
    // `bitmap` is out of the DC by then; GDI does not delete a bitmap that is still selected into
    // one.
    HGDIOBJ old = nullptr;
    Canvas(int cx, int cy) {
        CQovClientDC screen(nullptr);
        dc.CreateCompatibleDC(screen);
        // Made from the screen DC, because a new memory DC holds a monochrome bitmap, and a bitmap
        // compatible with that would lose every colour the tests compare.
        bitmap.CreateCompatibleBitmap(screen, cx, cy);
        old = dc.SelectObject(bitmap);
        // A pixel that nobody paints keeps this near-black colour, so it is told apart from a
        // window background of any other colour.
        dc.FillSolidRect(RECT{0, 0, cx, cy}, RGB(1, 2, 3));
    }
    ~Canvas() { dc.SelectObject(old); }
    COLORREF At(int x, int y) const { return dc.GetPixel(x, y); }
};

void Print(CTestTree& t, Canvas& canvas) {
    // The record is cleared first, so that the items and rectangles a test reads afterwards come
    // from this print alone. `SendMessage` returns only when the message is handled, so the canvas
    // can be read right away.
    t.ClearPaintRecord();
    t.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc.m_hDC), PRF_CLIENT);
}

// The top-left of an item's expand glyph when it has no image.
POINT GlyphOrigin(CTestTree& t, HTREEITEM item) {
    RECT rc{};
    t.GetItemRect(item, &rc, TRUE);
    // Ends where the text begins and is centred on the row: a text rectangle with left 35, top 0
    // and bottom 18 gives (19, 1). For text that starts less than 16 pixels from the edge, x is
    // negative.
    return POINT{rc.left - 16, (rc.top + rc.bottom) / 2 - 8};
}

COLORREF Normalized(COLORREF c) {
    // The screen-compatible bitmap may be 16-bit under Xvfb; compare what it can hold.
    CQovClientDC screen(nullptr);
    // Apply this to the expected colour only. A pixel read from the canvas has already been
    // through the bitmap.
    return ::GetNearestColor(screen, c);
}

// The 16 x 16 pixels of an item's expand glyph.
std::vector<COLORREF> Glyph(CTestTree& t, const Canvas& canvas, HTREEITEM item) {
    const POINT g = GlyphOrigin(t, item);
    std::vector<COLORREF> pixels;
    // Row by row from the glyph's own origin, always 256 entries. Two results are therefore equal
    // only if the same colours sit at the same offsets, whichever rows the items are on.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) pixels.push_back(canvas.At(g.x + x, g.y + y));
    return pixels;
}

TEST(TreePaint, ExpandGlyphsShowTheExpandedState) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM a = t.Add(L"a");
    t.Add(L"a1", a);
    HTREEITEM b = t.Add(L"b");
    t.Add(L"b1", b);
    HTREEITEM leaf = t.Add(L"leaf");
    // Both parents are top-level items with one child, so the expanded state is the only thing
    // that should make their glyphs differ.
    t.Expand(b);
    Canvas canvas(280, 200);
    Print(t, canvas);
    const std::vector<COLORREF> collapsed = Glyph(t, canvas, a), expanded = Glyph(t, canvas, b);
    const COLORREF background = Normalized(t.GetWindowBackground());
    // Pixels left of the canvas read as CLR_INVALID.
    auto blank = [background](const std::vector<COLORREF>& g) {
        // Pixels off the canvas have to count as blank, or a leaf whose glyph area is partly cut
        // off would look as if something were drawn there.
        return std::all_of(g.begin(), g.end(), [background](COLORREF c) { return c == background || c == CLR_INVALID; });
    };
    // Without these two checks the inequality below would also pass if only one of the states had
    // a glyph.
    EXPECT_FALSE(blank(collapsed));
    EXPECT_FALSE(blank(expanded));
    EXPECT_NE(collapsed, expanded);
    EXPECT_TRUE(blank(Glyph(t, canvas, leaf)));  // nothing to expand

    // Each state looks the same on every item.
    t.Expand(b, TVE_COLLAPSE);
    t.Expand(a, TVE_EXPAND);
    // A new canvas, so nothing from the first print can show through. The states are swapped now,
    // and so are the expected glyphs.
    Canvas again(280, 200);
    Print(t, again);
    EXPECT_EQ(Glyph(t, again, b), collapsed);
    EXPECT_EQ(Glyph(t, again, a), expanded);
}

TEST(TreePaint, NoGlyphsWithoutButtonsStyle) {
    // `TVS_HASBUTTONS` is left out while the item still gets a child, so only the style can be
    // what keeps the glyph away.
    TreeHost host(WS_CHILD | WS_VISIBLE | TVS_LINESATROOT);
    CTestTree& t = host.tree;
    HTREEITEM a = t.Add(L"a");
    t.Add(L"a1", a);
    Canvas canvas(280, 200);
    Print(t, canvas);
    POINT ga = GlyphOrigin(t, a);
    COLORREF background = Normalized(t.GetWindowBackground());
    // Skips the columns left of the canvas, which would read as `CLR_INVALID`. With `ga.x` at -13
    // the loop starts at 13 and checks canvas columns 0 to 2. The cast gives `std::max` two
    // arguments of one type.
    for (int x = std::max(0, static_cast<int>(-ga.x)); x < 16; ++x) {
        for (int y = 0; y < 16; ++y) ASSERT_EQ(canvas.At(ga.x + x, ga.y + y), background) << x << "," << y;
    }
}

TEST(TreePaint, SelectedTextGetsTheItemColours) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM a = t.Add(L"Wide selected text");
    t.Add(L"b");
    t.SelectItem(a);
    Canvas canvas(280, 200);
    Print(t, canvas);
    // The selection has other colours when the tree lacks the focus, so the expected state follows
    // the focus the tree really has in this run.
    int state = ::GetFocus() == t.m_hWnd ? QOV_ITEM_SELECTED : QOV_ITEM_SELECTED_NO_FOCUS;
    RECT rc = t.textRects.at(0);
    int y = (rc.top + rc.bottom) / 2;
    // An opaque background behind the selected text, then the window colour after it.
    bool sawBackground = false;
    // One hit in ten columns is enough, since the letters cover some of the pixels on this middle
    // row.
    for (int x = rc.left; x < rc.left + 10; ++x)
        sawBackground |= canvas.At(x, y) == Normalized(t.GetItemBackground(state));
    EXPECT_TRUE(sawBackground);
    // Two pixels inside the right end of the draw rectangle, far past the letters: the selection
    // colour must stop after the text and not fill the whole rectangle.
    EXPECT_EQ(canvas.At(rc.right - 2, y), Normalized(t.GetWindowBackground()));
    EXPECT_EQ(rc.right, t.ClientRect().right);  // text runs to the right of the draw rectangle
}

TEST(TreePaint, SecondTextStartsAfterTheItemText) {
    TreeHost host;
    CTestTree& t = host.tree;
    t.Add(L"Task");
    t.secondText = L"note";
    Canvas canvas(280, 200);
    Print(t, canvas);
    // Asserted, not just expected, because the last check indexes this vector.
    ASSERT_EQ(t.secondRects.size(), 1u);
    RECT text = t.textRects.at(0);
    // Top-level items are drawn bold; the extent is measured with that font.
    CQovFont bold;
    QovCreateUIFont(bold, QOV_FONT_BOLD);
    CQovClientDC dc(t);
    // A window's DC normally starts with the system font, so without this the width measured would
    // be that of other letters.
    HGDIOBJ old = ::SelectObject(dc, bold);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, L"Task", 4, &extent);
    ::SelectObject(dc, old);
    // A gap of 4 pixels follows the text: with the text at 20 and 30 pixels wide, the second text
    // starts at 54.
    EXPECT_EQ(t.secondRects[0].left, text.left + extent.cx + 4);
}

TEST(TreePaint, PartialPaintStartsAtTheItemAtTheClipTop) {
    TreeHost host;
    CTestTree& t = host.tree;
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 8; ++i) items.push_back(t.Add(L"item " + std::to_wstring(i)));
    // Gets the first, full paint out of the way. Otherwise the whole client area would still be
    // invalid below, and the paint would begin at the first item.
    t.UpdateWindow();
    RECT row{};
    t.GetItemRect(items[5], &row, FALSE);
    t.ClearPaintRecord();
    t.InvalidateRect(&row, FALSE);
    // Sends the pending paint at once, so the record is filled when the checks run.
    t.UpdateWindow();
    ASSERT_FALSE(t.drawnItems.empty());
    EXPECT_EQ(t.drawnItems.front(), items[5]);
    EXPECT_LE(t.drawnItems.size(), 3u);  // rows in the clip, plus two
}

TEST(TreePaint, WholePrintDrawsEveryVisibleItem) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM a = t.Add(L"a");
    t.Add(L"hidden", a);
    t.Add(L"b");
    Canvas canvas(280, 200);
    Print(t, canvas);
    // Three items exist, but the child of the collapsed `a` takes no row and must not be drawn.
    EXPECT_EQ(t.drawnItems.size(), 2u);
    EXPECT_EQ(t.drawnItems.at(0), a);
}

}  // namespace

namespace {

TEST(TreePaint, ItemColoursFollowTheDrawState) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM normal = t.Add(L"normal");
    HTREEITEM selected = t.Add(L"selected");
    HTREEITEM dropped = t.Add(L"dropped");
    t.SelectItem(selected);
    t.SelectDropTarget(dropped);
    const int selectedState = ::GetFocus() == t.m_hWnd ? QOV_ITEM_SELECTED : QOV_ITEM_SELECTED_NO_FOCUS;
    Canvas canvas(280, 200);
    Print(t, canvas);
    CQovSkinCustomItem& skin = t;
    // The expected colours of each item. A drop target takes the colours of a selection without
    // focus, whether or not the tree has it; without the focus, the last two rows therefore expect
    // the same pair.
    struct Case {
        HTREEITEM item;
        COLORREF background, text;
    } cases[] = {
        {normal, t.GetWindowBackground(), skin.GetItemTextColor(QOV_ITEM_NORMAL)},
        {selected, skin.GetItemBackground(selectedState), skin.GetItemTextColor(selectedState)},
        {dropped, skin.GetItemBackground(QOV_ITEM_SELECTED_NO_FOCUS), skin.GetItemTextColor(QOV_ITEM_SELECTED_NO_FOCUS)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(t.GetItemText(c.item)));
        const auto drawn = std::find(t.drawnItems.begin(), t.drawnItems.end(), c.item);
        ASSERT_NE(drawn, t.drawnItems.end());
        // The two records run in parallel: the item drawn third has its text rectangle at index 2.
        const RECT rc = t.textRects.at(static_cast<size_t>(drawn - t.drawnItems.begin()));
        // The start of the item's text: its letters on its background.
        bool sawBackground = false, sawText = false;
        // All rows of the first 40 columns are searched, and one exact match per colour is enough,
        // because smoothed letter edges may hold blends of the two.
        for (int x = rc.left; x < rc.left + 40; ++x) {
            for (int y = rc.top; y < rc.bottom; ++y) {
                sawBackground |= canvas.At(x, y) == Normalized(c.background);
                sawText |= canvas.At(x, y) == Normalized(c.text);
            }
        }
        EXPECT_TRUE(sawBackground);
        EXPECT_TRUE(sawText);
    }
}

}  // namespace
