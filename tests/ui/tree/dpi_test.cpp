// The tree on a monitor of another DPI: "QovDpiChanged" gives it fonts, item height, indent and
// expand glyphs for the new DPI, and the glyphs are drawn at their new size.
#include "tests/support/tree_fixture.h"

#include "ui/QovRegisteredMessages.h"

using namespace treetest;

namespace {

LONG FontHeight(const CQovFont& font) {
    LOGFONTW lf{};
    font.GetLogFont(&lf);
    return lf.lfHeight;
}

// The expected height comes from a throwaway font built with the same flags and DPI, so the test
// holds whatever UI font the machine uses.
LONG MenuFontHeightFor(UINT dpi, UINT flags) {
    CQovFont font;
    QovCreateUIFontForDpi(font, flags, dpi);
    return FontHeight(font);
}

class CFontsTree : public CTestTree {
public:
    CQovFont extra;
    // The member extra is already constructed when this body runs, so it can be registered here,
    // before the window exists. The DPI message must then rebuild it together with the tree's own
    // fonts.
    CFontsTree() { KeepFontForDpi(extra, QOV_FONT_STRIKEOUT); }
    const CQovFont& Normal() const { return m_fontNormal; }
    const CQovFont& Bold() const { return m_fontBold; }
    const CQovFont& Small() const { return m_fontSmall; }
    HIMAGELIST Glyphs() const { return m_glyphs; }
};

SIZE ImageSize(HIMAGELIST list) {
    int cx = 0, cy = 0;
    ::ImageList_GetIconSize(list, &cx, &cy);
    return SIZE{cx, cy};
}

TEST(TreeDpi, FontsRowsIndentAndGlyphsFollowTheDpi) {
    QovInitCommonControls();
    CParentWnd parent;
    ASSERT_TRUE(parent.Create(nullptr, RECT{0, 0, 400, 300}));
    CFontsTree tree;
    ASSERT_TRUE(tree.Create(parent, RECT{0, 0, 380, 280}, nullptr, kTreeStyle, 0, 1));
    ASSERT_EQ(tree.GetDpi(), QovGetSystemDpi());
    // The DPI goes up twice and then down, so a size scaled from the previous value instead of
    // computed afresh would show up as rounding drift or a wrong height.
    for (UINT dpi : {144u, 192u, 96u}) {
        SCOPED_TRACE(dpi);
        tree.SendMessage(QovDpiChanged, dpi, 0);
        EXPECT_EQ(tree.GetDpi(), dpi);
        EXPECT_EQ(FontHeight(tree.Normal()), MenuFontHeightFor(dpi, 0));
        EXPECT_EQ(FontHeight(tree.Bold()), MenuFontHeightFor(dpi, QOV_FONT_BOLD));
        EXPECT_EQ(FontHeight(tree.Small()), MenuFontHeightFor(dpi, QOV_FONT_SMALLER));
        EXPECT_EQ(FontHeight(tree.extra), MenuFontHeightFor(dpi, QOV_FONT_STRIKEOUT));
        // The tree view keeps its rows an even number of pixels high.
        EXPECT_EQ(static_cast<int>(tree.CQovTreeViewCtrl::GetItemHeight()),
                  (QovGetSystemMetricsForDpi(SM_CYMENU, dpi) + QovScaleForDpi(2, dpi)) & ~1);
        EXPECT_EQ(static_cast<int>(tree.SendMessage(TVM_GETINDENT)), QovScaleForDpi(QOV_TREE_INDENT, dpi));
        const SIZE glyph = ImageSize(tree.Glyphs());
        EXPECT_EQ(glyph.cx, QovScaleForDpi(16, dpi));
        EXPECT_EQ(glyph.cy, QovScaleForDpi(16, dpi));
    }
    tree.DestroyWindow();
    parent.DestroyWindow();
}

TEST(TreeDpi, TheExpandGlyphIsDrawnWholeLeftOfTheTextAt144Dpi) {
    TreeHost host;
    CTestTree& t = host.tree;
    HTREEITEM a = t.Add(L"a");
    // The child is what gives a an expand glyph; a itself stays collapsed.
    t.Add(L"a1", a);
    t.SendMessage(QovDpiChanged, 144, 0);
    RECT text{};
    ASSERT_TRUE(t.GetItemRect(a, &text, TRUE));
    CQovClientDC screen(nullptr);
    CQovDC dc;
    dc.CreateCompatibleDC(screen);
    CQovBitmap bitmap;
    // The bitmap is made compatible with the screen, because a new memory DC holds a monochrome
    // bitmap and would yield another monochrome one.
    bitmap.CreateCompatibleBitmap(screen, 280, 200);
    HGDIOBJ old = dc.SelectObject(bitmap);
    t.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.m_hDC), PRF_CLIENT);
    // The collapsed glyph's light triangle spans more rows than a 16-pixel glyph could hold.
    const COLORREF background = dc.GetPixel(text.right + 5, (text.top + text.bottom) / 2);
    int top = -1, bottom = -1;
    for (int y = text.top - 8; y < text.bottom + 8; ++y) {
        for (int x = text.left - 24; x < text.left; ++x) {
            // GetPixel returns CLR_INVALID outside the bitmap, which would count as a glyph pixel,
            // so negative coordinates are skipped.
            if (x < 0 || y < 0 || dc.GetPixel(x, y) == background) continue;
            if (top < 0) top = y;
            bottom = y;
        }
    }
    // GDI does not delete a bitmap that is still selected, and bitmap is destroyed before dc. This
    // also has to come before the assertion, which can leave the function early.
    dc.SelectObject(old);
    ASSERT_GE(top, 0) << "no glyph drawn";
    EXPECT_GT(bottom - top + 1, 9) << "a 16-pixel glyph is 9 rows high";
}

}  // namespace
