#include "ui/QovTreeCtrl.h"

#include <algorithm>
#include <cwchar>

namespace {

QovTreeMenuTracker& Tracker() {
    static QovTreeMenuTracker tracker = nullptr;
    return tracker;
}

constexpr COLORREF kGlyphMask = RGB(255, 0, 255);

// One glyph: a filled triangle on the mask colour, into a bitmap compatible with the screen.
HBITMAP DrawGlyph(HDC screen, const POINT (&points)[3], COLORREF pen, COLORREF brush) {
    CQovDC dc;
    if (!dc.CreateCompatibleDC(screen)) return nullptr;
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 16, 16);
    if (!bitmap) return nullptr;
    HGDIOBJ oldBitmap = dc.SelectObject(bitmap);
    dc.FillSolidRect(RECT{0, 0, 16, 16}, kGlyphMask);
    CQovPen p;
    p.CreatePen(PS_SOLID, 1, pen);
    CQovBrush b;
    b.CreateSolidBrush(brush);
    HGDIOBJ oldPen = dc.SelectObject(p);
    HGDIOBJ oldBrush = dc.SelectObject(b);
    dc.Polygon(points, 3);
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
    return static_cast<UINT>(::TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr));
}

BOOL QovCreateTreeExpandGlyphs(CQovImageList& images) {
    if (!images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0)) return FALSE;
    const int cx = 8, cy = 8;
    struct Glyph {
        POINT points[3];
        COLORREF pen, brush;
    };
    const Glyph glyphs[2] = {
        {{{cx + 4, cy - 2}, {cx - 1, cy + 3}, {cx + 4, cy + 3}}, 0x262626, 0x595959},  // expanded
        {{{cx - 2, cy - 4}, {cx - 2, cy + 4}, {cx + 2, cy}}, 0x878787, 0xFCFCFC},      // collapsed
    };
    CQovClientDC screen(nullptr);
    BOOL ok = TRUE;
    for (const Glyph& glyph : glyphs) {
        HBITMAP bitmap = DrawGlyph(screen, glyph.points, glyph.pen, glyph.brush);
        if (!bitmap || images.AddMasked(bitmap, kGlyphMask) < 0) ok = FALSE;
        if (bitmap) ::DeleteObject(bitmap);
    }
    return ok;
}

void QovCopyTreeTipText(const std::wstring& text, wchar_t* buffer, int size) {
    if (!buffer || size <= 0) return;
    size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
    std::wmemcpy(buffer, text.data(), count);
    buffer[count] = L'\0';
}
