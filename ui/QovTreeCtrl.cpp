/*
 * Supplies what the tree template needs but does not depend on the tree's type: the menu call, the
 * expand glyphs and two text cuts. Every menu goes through one replaceable function pointer shared
 * by the whole program, with null meaning the system menu. Glyphs are drawn as bitmaps on a mask
 * colour, then copied into an image list that makes that colour transparent.
 */
#include "ui/QovTreeCtrl.h"

#include <algorithm>
#include <cwchar>

namespace {

QovTreeMenuTracker& Tracker() {
    static QovTreeMenuTracker tracker = nullptr;
    return tracker;
}

constexpr COLORREF kGlyphMask = RGB(255, 0, 255);

// One glyph of size x size: a filled triangle on the mask colour, into a bitmap compatible with the
// screen.
HBITMAP DrawGlyph(HDC screen, int size, const POINT (&points)[3], COLORREF pen, COLORREF brush) {
    CQovDC dc;
    if (!dc.CreateCompatibleDC(screen)) return nullptr;
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, size, size);
    if (!bitmap) return nullptr;
    HGDIOBJ oldBitmap = dc.SelectObject(bitmap);
    dc.FillSolidRect(RECT{0, 0, size, size}, kGlyphMask);
    CQovPen p;
    p.CreatePen(PS_SOLID, 1, pen);
    CQovBrush b;
    b.CreateSolidBrush(brush);
    HGDIOBJ oldPen = dc.SelectObject(p);
    HGDIOBJ oldBrush = dc.SelectObject(b);
    dc.Polygon(points, 3);
    // The old objects go back in before the pen and brush are destroyed, and the bitmap must be
    // out of the DC before the image list can read it.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBitmap);
    return bitmap;
}

}  // namespace

QovTreeMenuTracker QovSetTreeMenuTracker(QovTreeMenuTracker tracker) {
    QovTreeMenuTracker previous = Tracker();
    Tracker() = tracker;
    return previous;
}

UINT QovTrackTreeMenu(HMENU menu, UINT flags, int x, int y, HWND owner) {
    if (QovTreeMenuTracker tracker = Tracker()) return tracker(menu, flags, x, y, owner);
    // The result is a command id only when flags hold TPM_RETURNCMD; otherwise it just tells
    // success.
    return static_cast<UINT>(::TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr));
}

BOOL QovCreateTreeExpandGlyphs(CQovImageList& images, UINT dpi) {
    auto s = [dpi](int value) { return QovScaleForDpi(value, dpi); };
    const int size = s(16);
    if (!images.Create(size, size, ILC_COLOR32 | ILC_MASK, 2, 0)) return FALSE;
    const int cx = size / 2, cy = size / 2;
    struct Glyph {
        POINT points[3];
        COLORREF pen, brush;
    };
    // With size 16 the centre is (8, 8), so the collapsed triangle is (6, 4), (6, 12), (10, 8),
    // pointing right.
    const Glyph glyphs[2] = {
        {{{cx + s(4), cy - s(2)}, {cx - s(1), cy + s(3)}, {cx + s(4), cy + s(3)}}, 0x262626, 0x595959},  // expanded
        {{{cx - s(2), cy - s(4)}, {cx - s(2), cy + s(4)}, {cx + s(2), cy}}, 0x878787, 0xFCFCFC},        // collapsed
    };
    CQovClientDC screen(nullptr);
    BOOL ok = TRUE;
    for (const Glyph& glyph : glyphs) {
        HBITMAP bitmap = DrawGlyph(screen, size, glyph.points, glyph.pen, glyph.brush);
        if (!bitmap || images.AddMasked(bitmap, kGlyphMask) < 0) ok = FALSE;
        // The image list keeps its own copy, so the bitmap is deleted whether or not adding
        // worked.
        if (bitmap) ::DeleteObject(bitmap);
    }
    return ok;
}

std::wstring QovShownTreeItemText(const CQovTreeViewCtrl& tree, HTREEITEM item) {
    constexpr size_t kShownUnits = 2048;
    std::wstring text = tree.GetItemText(item, kShownUnits);
    // A pair cut in two would draw as a box.
    if (text.size() == kShownUnits && IS_HIGH_SURROGATE(text.back())) text.pop_back();
    return text;
}

void QovCopyTreeTipText(const std::wstring& text, wchar_t* buffer, int size) {
    if (!buffer || size <= 0) return;
    // Size counts the terminator: 10 characters into a buffer of 8 copy 7, and the zero lands at
    // index 7.
    size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
    std::wmemcpy(buffer, text.data(), count);
    buffer[count] = L'\0';
}
