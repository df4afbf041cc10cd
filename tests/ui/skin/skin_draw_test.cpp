// The skin's drawing routines, checked pixel by pixel on a memory bitmap.
#include <gtest/gtest.h>

#include "ui/QovSkin.h"
#include "winlayer/gdi.h"

namespace {

// The four colours differ, so a single pixel tells which drawing step reached it last, or that
// none did.
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kBorder = RGB(200, 0, 0);
constexpr COLORREF kFill = RGB(0, 150, 0);
constexpr COLORREF kArrow = RGB(0, 0, 180);

// A memory context with its own 32-bit bitmap, painted in kPaper so that untouched pixels can be
// recognised. The default 60 x 30 suits the small frames; the arrow placement test asks for a
// wider one.
struct Canvas {
    CQovDC dc;
    CQovBitmap bitmap;
    HGDIOBJ old = nullptr;
    Canvas(int cx = 60, int cy = 30) {
        CQovClientDC screen(nullptr);
        dc.CreateCompatibleDC(screen);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = cx;
        // A negative height makes the bitmap top-down, with its first row in memory at the top.
        bi.bmiHeader.biHeight = -cy;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap.Attach(::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        old = dc.SelectObject(bitmap);
        dc.FillSolidRect(RECT{0, 0, cx, cy}, kPaper);
    }
    // Members are destroyed in reverse order, the bitmap before the context, and GDI does not
    // delete a bitmap that is still selected. The context's first bitmap therefore goes back in
    // here.
    ~Canvas() { dc.SelectObject(old); }
    COLORREF At(int x, int y) const { return dc.GetPixel(x, y); }
};

// A skin with known button and item colours.
struct TestSkin : CQovSkin {
    TestSkin() {
        // This has to come first: it resets the whole colour table and would wipe out the known
        // values set below.
        ResetColors();
        m_colors[QOV_SKIN_TOOLBAR_BUTTON + QOV_BUTTON_HOT] = kFill;
        m_colors[QOV_SKIN_TOOLBAR_BUTTON_BORDER + QOV_BUTTON_HOT] = kBorder;
        m_colors[QOV_SKIN_TOOLBAR_BUTTON_TEXT + QOV_BUTTON_HOT] = kArrow;
        // Each item state gets its own red, 10 for state 0 up to 40 for state 3, so a wrong table
        // index shows up as a wrong shade.
        for (int s = 0; s < 4; ++s) m_colors[QOV_SKIN_ITEM + s] = RGB(10 * (s + 1), 0, 0);
    }
};

TEST(SkinDraw, ButtonFrameLeavesRoundedCornersUndrawn) {
    // The drawn frame covers x 10 to 29 and y 5 to 19, which is where the edge and corner pixels
    // below come from.
    const RECT rc{10, 5, 30, 20};
    struct Case {
        BOOL roundLeft, roundRight;
        bool leftCorners, rightCorners;
    } cases[] = {
        {TRUE, TRUE, false, false},
        {FALSE, TRUE, true, false},
        {TRUE, FALSE, false, true},
        {FALSE, FALSE, true, false},  // the left side is squared first, and only it
    };
    for (const Case& c : cases) {
        // A new canvas for each case keeps border pixels of a squared corner from showing up in
        // the next case.
        Canvas canvas;
        TestSkin skin;
        skin.DrawButtonFrame(canvas.dc, rc, kBorder, kFill, c.roundLeft, c.roundRight);
        SCOPED_TRACE(testing::Message() << c.roundLeft << c.roundRight);
        EXPECT_EQ(canvas.At(11, 5), kBorder);   // top
        EXPECT_EQ(canvas.At(28, 5), kBorder);
        EXPECT_EQ(canvas.At(10, 6), kBorder);   // left
        EXPECT_EQ(canvas.At(10, 18), kBorder);
        EXPECT_EQ(canvas.At(29, 6), kBorder);   // right
        EXPECT_EQ(canvas.At(11, 19), kBorder);  // bottom
        EXPECT_EQ(canvas.At(20, 12), kFill);
        EXPECT_EQ(canvas.At(30, 12), kPaper);   // right and bottom are exclusive
        EXPECT_EQ(canvas.At(20, 20), kPaper);
        EXPECT_EQ(canvas.At(10, 5) == kBorder, c.leftCorners);
        EXPECT_EQ(canvas.At(10, 19) == kBorder, c.leftCorners);
        EXPECT_EQ(canvas.At(29, 5) == kBorder, c.rightCorners);
        EXPECT_EQ(canvas.At(29, 19) == kBorder, c.rightCorners);
    }
    Canvas canvas;
    // CLR_INVALID as the fill draws the frame alone, so the middle keeps the paper colour.
    TestSkin().DrawButtonFrame(canvas.dc, rc, kBorder, CLR_INVALID, TRUE, TRUE);
    EXPECT_EQ(canvas.At(20, 12), kPaper);  // no background
}

TEST(SkinDraw, ItemBackgroundByState) {
    TestSkin skin;
    const RECT rc{0, 0, 10, 10};
    // State 0 is left out because its background comes from the caller's colour, not from the
    // table. For the others kFill is passed as well but must not appear: state 2 gives RGB(30, 0,
    // 0).
    for (int state = 1; state <= 3; ++state) {
        Canvas canvas;
        skin.DrawItemBackground(canvas.dc, rc, state, FALSE, kFill);
        EXPECT_EQ(canvas.At(5, 5), RGB(10 * (state + 1), 0, 0)) << state;
    }
    Canvas normal;
    skin.DrawItemBackground(normal.dc, rc, QOV_ITEM_NORMAL, FALSE, kFill);
    EXPECT_EQ(normal.At(5, 5), kFill);
    Canvas none;
    // With no colour from the caller either, a normal item is not painted at all, and whatever
    // lies below it stays visible.
    skin.DrawItemBackground(none.dc, rc, QOV_ITEM_NORMAL, FALSE, CLR_INVALID);
    EXPECT_EQ(none.At(5, 5), kPaper);
}

TEST(SkinDraw, ArrowsPointAroundTheCentre) {
    TestSkin skin;
    const RECT rc{0, 0, 20, 20};  // centre (10, 10)
    Canvas down;
    // SaveDC returns the depth of the saved-state stack. The second call gives exactly one more
    // only if the drawing restored every state it saved itself.
    const int saved = ::SaveDC(down.dc);
    skin.DrawDownArrow(down.dc, rc, kArrow);
    EXPECT_EQ(::SaveDC(down.dc), saved + 1);  // the context's own state is back
    // The down arrow has its wide side on row 9, from x 8 to 12, and its tip at (10, 11). The up
    // arrow below mirrors this, with the wide side on row 11 and the tip on row 9.
    EXPECT_EQ(down.At(8, 9), kArrow);
    EXPECT_EQ(down.At(12, 9), kArrow);
    EXPECT_EQ(down.At(10, 11), kArrow);
    EXPECT_EQ(down.At(10, 8), kPaper);
    EXPECT_EQ(down.At(10, 13), kPaper);
    Canvas up;
    skin.DrawUpArrow(up.dc, rc, kArrow);
    EXPECT_EQ(up.At(8, 11), kArrow);
    EXPECT_EQ(up.At(12, 11), kArrow);
    EXPECT_EQ(up.At(10, 9), kArrow);
    EXPECT_EQ(up.At(10, 7), kPaper);
    EXPECT_EQ(skin.GetDropDownArrowWidth(), 8);
}

TEST(SkinDraw, ToolBarButtonFramesOnlyHotOrDownUnlessAlwaysFramed) {
    TestSkin skin;
    const RECT rc{0, 0, 40, 20};
    struct Case {
        int state;
        UINT flags;
        bool framed;
    } cases[] = {
        {QOV_BUTTON_NORMAL, 0, false},
        {QOV_BUTTON_HOT, 0, true},
        {QOV_BUTTON_DOWN, 0, true},
        {QOV_BUTTON_DISABLED, 0, false},
        {QOV_BUTTON_NORMAL, QOV_SKIN_BUTTON_ALWAYS_FRAME, true},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        // The colours are passed in directly, so they are the same for each state and only the
        // state and flags decide whether a frame appears. The arrow is expected in every case,
        // framed or not.
        skin.DrawToolBarButtonColors(canvas.dc, rc, L"", c.flags, kBorder, kFill, kArrow, c.state, QOV_SKIN_ARROW_SPLIT,
                                     TRUE, TRUE);
        SCOPED_TRACE(c.state);
        EXPECT_EQ(canvas.At(20, 0) == kBorder, c.framed);
        EXPECT_EQ(canvas.At(24, 5) == kBorder, c.framed);  // split separator at right - 16
        EXPECT_EQ(canvas.At(31, 11), kArrow);               // arrow centred in 24..38: (31, 10)
    }
    // The state-taking forms use the skin's colours of that state.
    Canvas hot;
    skin.DrawToolBarButton(hot.dc, rc, L"", 0, QOV_BUTTON_HOT, QOV_SKIN_ARROW_NONE);
    EXPECT_EQ(hot.At(20, 0), kBorder);
    EXPECT_EQ(hot.At(20, 10), kFill);
    EXPECT_EQ(hot.At(0, 0), kPaper);  // both sides rounded
    EXPECT_EQ(hot.At(39, 0), kPaper);
    Canvas frame;
    skin.DrawToolBarButtonFrame(frame.dc, rc, QOV_BUTTON_HOT);
    EXPECT_EQ(frame.At(0, 0), kPaper);  // left rounded, right square
    EXPECT_EQ(frame.At(39, 0), kBorder);
}

TEST(SkinDraw, ArrowAfterContentEndsAtHalfTheContentPastTheCentre) {
    TestSkin skin;
    const RECT rc{0, 0, 100, 20};
    // Image only: content 20 + 8, arrow ends at 50 + 14 = 64, so its centre is x 60.
    Canvas image(100, 20);
    // The text is passed without QOV_SKIN_BUTTON_TEXT, so it must add nothing to the content
    // width.
    skin.DrawToolBarButtonColors(image.dc, rc, L"ignored", QOV_SKIN_BUTTON_IMAGE, kBorder, kFill, kArrow, QOV_BUTTON_NORMAL,
                                 QOV_SKIN_ARROW_AFTER, TRUE, TRUE);
    EXPECT_EQ(image.At(60, 11), kArrow);
    EXPECT_EQ(image.At(58, 9), kArrow);
    // Text adds its width plus 4.
    Canvas text(100, 20);
    // The width of the text depends on the font, so it is measured in the same context instead of
    // being written as a number.
    const int width = CQovDCHandle(text.dc).GetTextExtent(L"Menu").cx;
    skin.DrawToolBarButtonColors(text.dc, rc, L"Menu", QOV_SKIN_BUTTON_TEXT | QOV_SKIN_BUTTON_IMAGE, kBorder, kFill, kArrow,
                                 QOV_BUTTON_NORMAL, QOV_SKIN_ARROW_AFTER, TRUE, TRUE);
    // A text 30 wide, for example, gives a content of 62, so the arrow ends at 50 + 31 = 81 and
    // its tip is at 77, half the arrow's width of 8 before that.
    const int right = 50 + (width + 4 + 20 + 8) / 2;
    EXPECT_EQ(text.At(right - 4, 11), kArrow);
}

}  // namespace
