/*
 * Turns a strip bitmap into an image list for a given DPI. When the image width stays the same
 * after scaling, Windows loads the strip with its mask colour directly. Otherwise the bitmap is
 * read as 32-bit pixels with alpha, cut into single images, scaled and joined into a new strip for
 * the list. Each image is scaled on its own, because averaging across the whole strip could mix in
 * colours from its neighbour. The caller's list is replaced only after the new one is complete.
 */
#include "ui/QovScaledImages.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "winlayer/dpi.h"

namespace {

// A 32-bit bitmap of w x h, rows top first.
BITMAPINFO TopDown32(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    // A negative height asks for rows from the top down, so row y starts at y * w in the pixel
    // vectors.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// The bitmap as top-down 32-bit pixels, the mask colour transparent and everything else opaque.
bool ReadPixels(HBITMAP bitmap, COLORREF mask, std::vector<uint32_t>& pixels, int& w, int& h) {
    BITMAP bm{};
    if (!::GetObjectW(bitmap, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
    w = bm.bmWidth;
    h = bm.bmHeight;
    BITMAPINFO info = TopDown32(w, h);
    pixels.assign(static_cast<size_t>(w) * h, 0);
    CQovClientDC screen(nullptr);
    // The return value is the number of rows copied; fewer than h would leave the rest blank and
    // counts as a failure.
    if (::GetDIBits(screen, bitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS) != h) return false;
    // COLORREF keeps red in the low byte, the pixels keep blue there, so the mask is turned round:
    // RGB(255, 0, 128) is 0x8000FF as COLORREF and 0xFF0080 as key.
    const uint32_t key = (GetRValue(mask) << 16) | (GetGValue(mask) << 8) | GetBValue(mask);
    // The bitmap's own alpha byte is ignored in the comparison and overwritten, so alpha already
    // in the strip has no effect.
    for (uint32_t& p : pixels) p = (p & 0xFFFFFF) == key ? 0 : (p | 0xFF000000u);
    return true;
}

HBITMAP MakeBitmap(const std::vector<uint32_t>& pixels, int w, int h) {
    const BITMAPINFO info = TopDown32(w, h);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t*>(bits));
    return bitmap;
}

}  // namespace

std::vector<uint32_t> QovScalePixels(const std::vector<uint32_t>& pixels, int w, int h, int dw, int dh) {
    std::vector<uint32_t> out;
    if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0 || pixels.size() < static_cast<size_t>(w) * h) return out;
    out.resize(static_cast<size_t>(dw) * dh);
    // Old pixels per new pixel, separately for each axis: 16 to 24 gives 2/3, 3 to 2 gives 1.5.
    const double sx = static_cast<double>(w) / dw, sy = static_cast<double>(h) / dh;
    for (int y = 0; y < dh; ++y) {
        const double top = y * sy, bottom = (y + 1) * sy;
        for (int x = 0; x < dw; ++x) {
            const double left = x * sx, right = (x + 1) * sx;
            // Premultiplied sums over the covered area.
            double a = 0, r = 0, g = 0, b = 0, area = 0;
            for (int py = static_cast<int>(top); py < h && py < bottom; ++py) {
                const double cover_y = std::min<double>(py + 1, bottom) - std::max<double>(py, top);
                for (int px = static_cast<int>(left); px < w && px < right; ++px) {
                    // The share of the old pixel that lies under the new one. Scaling width 3 to
                    // 2, the first new pixel spans 0..1.5 and takes column 0 with weight 1 and
                    // column 1 with 0.5.
                    const double cover = cover_y * (std::min<double>(px + 1, right) - std::max<double>(px, left));
                    if (cover <= 0) continue;
                    const uint32_t p = pixels[static_cast<size_t>(py) * w + px];
                    const double pa = (p >> 24) / 255.0;
                    a += cover * pa;
                    r += cover * pa * ((p >> 16) & 0xFF);
                    g += cover * pa * ((p >> 8) & 0xFF);
                    b += cover * pa * (p & 0xFF);
                    area += cover;
                }
            }
            uint32_t value = 0;
            if (a > 0 && area > 0) {
                auto channel = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
                // Alpha is averaged over the area, the colours over the summed alpha. Half opaque
                // red and half transparent gives a = 0.5 and area = 1: alpha rounds to 128 and red
                // stays 255, so the result is 0x80FF0000.
                value = (channel(a / area * 255.0) << 24) | (channel(r / a) << 16) | (channel(g / a) << 8) | channel(b / a);
                // An alpha that rounds to 0 clears the colour too, so that a fully transparent
                // pixel is plain 0.
                if ((value >> 24) == 0) value = 0;
            }
            out[static_cast<size_t>(y) * dw + x] = value;
        }
    }
    return out;
}

BOOL QovMakeScaledImageStrip(CQovImageList& images, HBITMAP strip, int cx, COLORREF mask, UINT dpi) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!strip || cx <= 0 || !ReadPixels(strip, mask, pixels, w, h)) return FALSE;
    // Whole images only: a strip 100 wide with cx 16 gives 6 images, and the last 4 columns are
    // dropped.
    const int count = w / cx;
    const int dw = QovScaleForDpi(cx, dpi), dh = QovScaleForDpi(h, dpi);
    if (count <= 0 || dw <= 0 || dh <= 0) return FALSE;
    std::vector<uint32_t> out(static_cast<size_t>(count) * dw * dh);
    std::vector<uint32_t> one(static_cast<size_t>(cx) * h);
    for (int i = 0; i < count; ++i) {
        for (int y = 0; y < h; ++y)
            std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(y) * w + i * cx, cx, one.begin() + static_cast<ptrdiff_t>(y) * cx);
        // The sizes were checked to be positive and one holds cx * h pixels, so the result has the
        // full dw * dh pixels that the copy below reads.
        const std::vector<uint32_t> scaled = QovScalePixels(one, cx, h, dw, dh);
        for (int y = 0; y < dh; ++y)
            std::copy_n(scaled.begin() + static_cast<ptrdiff_t>(y) * dw, dw,
                        out.begin() + static_cast<ptrdiff_t>(y) * count * dw + i * dw);
    }
    CQovBitmap bitmap(MakeBitmap(out, count * dw, dh));
    if (bitmap.IsNull()) return FALSE;
    CQovImageList list;
    // No mask is asked for, since the transparency is in the alpha byte.
    if (!list.Create(dw, dh, ILC_COLOR32, count, 0) || list.Add(bitmap) < 0) return FALSE;
    images.Attach(list.Detach());
    return TRUE;
}

BOOL QovLoadScaledImageStrip(CQovImageList& images, HINSTANCE module, UINT bitmapId, int cx, COLORREF mask, UINT dpi) {
    if (!bitmapId || cx <= 0) return FALSE;
    // The width decides, not the DPI itself: a DPI at which cx scales to itself takes this path
    // too.
    if (QovScaleForDpi(cx, dpi) == cx) {
        HIMAGELIST list = ::ImageList_LoadImageW(module, MAKEINTRESOURCEW(bitmapId), cx, 0, mask, IMAGE_BITMAP,
                                                 LR_CREATEDIBSECTION);
        if (!list) return FALSE;
        images.Attach(list);
        return TRUE;
    }
    CQovBitmap bitmap(static_cast<HBITMAP>(
        ::LoadImageW(module, MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    // A bitmap that failed to load arrives as null and is turned down there with FALSE.
    return QovMakeScaledImageStrip(images, bitmap, cx, mask, dpi);
}
