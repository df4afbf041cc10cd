// The skin's drawing routines for item backgrounds and tool-bar button frames and arrows.
#include "ui/QovSkin.h"

#include "winlayer/gdi.h"

namespace {

// The right and bottom edges are exclusive, so a one-pixel vertical line at x is passed as x to x
// + 1.
void FillSolid(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
    const RECT rc{left, top, right, bottom};
    CQovDCHandle(dc).FillSolidRect(rc, color);
}

// Fills a three-point polygon around the centre of rc; tipDy 1 puts the tip below the base, -1
// above it. For rc 0,0,14,20 the centre is 7,10, so 1 gives the base points 5,9 and 9,9 and the
// tip 7,11. The arrow keeps this size whatever rc measures.
void DrawArrow(HDC dc, const RECT& rc, COLORREF color, int tipDy) {
    const int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
    const POINT pts[3] = {{cx - 2, cy - tipDy}, {cx + 2, cy - tipDy}, {cx, cy + tipDy}};
    CQovSaveDC saved(dc);
    CQovPen pen;
    pen.CreatePen(PS_SOLID, 1, color);
    CQovBrush brush;
    brush.CreateSolidBrush(color);
    CQovDCHandle h(dc);
    h.SelectPen(pen);
    h.SelectBrush(brush);
    h.Polygon(pts, 3);
}

}  // namespace

// State 0 uses the caller's color, not the skin's normal item colour, so with CLR_INVALID a row
// that is neither hot nor selected keeps what is already painted under it.
void CQovSkin::DrawItemBackground(HDC dc, const RECT& rc, int state, BOOL reserved, COLORREF color) {
    if (state >= QOV_ITEM_HOT && state <= QOV_ITEM_SELECTED_NO_FOCUS) {
        CQovDCHandle(dc).FillSolidRect(rc, GetItemColor(state));
    } else if (color != CLR_INVALID) {
        CQovDCHandle(dc).FillSolidRect(rc, color);
    }
}

// The left corners stay open and the right ones are painted, which makes the right side square.
void CQovSkin::DrawToolBarButtonFrame(HDC dc, const RECT& rc, int state) { DrawToolBarButtonFrameEx(dc, rc, state, TRUE, FALSE); }

void CQovSkin::DrawToolBarButtonFrameEx(HDC dc, const RECT& rc, int state, BOOL roundLeft, BOOL roundRight) {
    DrawButtonFrame(dc, rc, GetToolBarButtonBorderColor(state), GetToolBarButtonColor(state), roundLeft, roundRight);
}

void CQovSkin::DrawDownArrow(HDC dc, const RECT& rc, COLORREF color) { DrawArrow(dc, rc, color, 1); }

void CQovSkin::DrawUpArrow(HDC dc, const RECT& rc, COLORREF color) { DrawArrow(dc, rc, color, -1); }

// The room reserved for an arrow that follows the content; the arrow itself spans five pixels of
// it.
int CQovSkin::GetDropDownArrowWidth() { return 8; }

void CQovSkin::DrawToolBarButton(HDC dc, const RECT& rc, const std::wstring& text, UINT flags, int state, int arrowKind) {
    DrawToolBarButtonEx(dc, rc, text, flags, state, arrowKind, TRUE, TRUE);
}

void CQovSkin::DrawToolBarButtonEx(HDC dc, const RECT& rc, const std::wstring& text, UINT flags, int state, int arrowKind,
                                   BOOL roundLeft, BOOL roundRight) {
    // The state travels on beside the colours looked up from it, because it still decides whether
    // a frame is drawn.
    DrawToolBarButtonColors(dc, rc, text, flags, GetToolBarButtonBorderColor(state), GetToolBarButtonColor(state),
                            GetToolBarButtonTextColor(state), state, arrowKind, roundLeft, roundRight);
}

void CQovSkin::DrawToolBarButtonColors(HDC dc, const RECT& rc, const std::wstring& text, UINT flags, COLORREF border,
                                       COLORREF background, COLORREF textColor, int state, int arrowKind,
                                       BOOL roundLeft, BOOL roundRight) {
    constexpr int kSplitWidth = 16;
    // Without ALWAYS_FRAME a normal or disabled button gets neither frame nor separator, yet its
    // arrow below is drawn in every state.
    if ((flags & QOV_SKIN_BUTTON_ALWAYS_FRAME) || state == QOV_BUTTON_HOT || state == QOV_BUTTON_DOWN) {
        DrawButtonFrame(dc, rc, border, background, roundLeft, roundRight);
        if (arrowKind == QOV_SKIN_ARROW_SPLIT)
            FillSolid(dc, rc.right - kSplitWidth, rc.top, rc.right - kSplitWidth + 1, rc.bottom, border);
    }
    if (arrowKind == QOV_SKIN_ARROW_SPLIT) {
        // With rc.right at 100 the separator is column 84 and the arrow is centred at x 91, midway
        // between 84 and 98.
        DrawDownArrow(dc, RECT{rc.right - kSplitWidth, rc.top, rc.right - 2, rc.bottom}, textColor);
    } else if (arrowKind == QOV_SKIN_ARROW_AFTER) {
        // Finds where the centred content ends and puts the arrow there. The text is measured with
        // the font selected in dc, so the caller must select the button's font first. Text 40 wide
        // plus an image gives 8 + 44 + 20 = 72; in a button from 0 to 100 the content ends at 50 +
        // 36 = 86 and the arrow gets 78 to 86.
        const int arrow = GetDropDownArrowWidth();
        int content = arrow;
        if ((flags & QOV_SKIN_BUTTON_TEXT) && !text.empty()) content += CQovDCHandle(dc).GetTextExtent(text).cx + 4;
        if (flags & QOV_SKIN_BUTTON_IMAGE) content += 20;
        const int right = (rc.left + rc.right) / 2 + content / 2;
        DrawDownArrow(dc, RECT{right - arrow, rc.top, right, rc.bottom}, textColor);
    }
}

void CQovSkin::DrawButtonFrame(HDC dc, const RECT& rc, COLORREF border, COLORREF background, BOOL roundLeft,
                               BOOL roundRight) {
    const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    // Inset by one pixel on each side, so the fill touches neither the border nor the open
    // corners.
    if (background != CLR_INVALID) FillSolid(dc, l + 1, t + 1, r - 1, b - 1, background);
    // The corner pixels stay undrawn, which rounds the frame.
    FillSolid(dc, l + 1, t, r - 1, t + 1, border);
    FillSolid(dc, l, t + 1, l + 1, b - 1, border);
    FillSolid(dc, r - 1, t + 1, r, b - 1, border);
    FillSolid(dc, l + 1, b - 1, r - 1, b, border);
    if (!roundLeft) {
        ::SetPixel(dc, l, t, border);
        ::SetPixel(dc, l, b - 1, border);
    } else if (!roundRight) {
        ::SetPixel(dc, r - 1, t, border);
        ::SetPixel(dc, r - 1, b - 1, border);
    }
}
