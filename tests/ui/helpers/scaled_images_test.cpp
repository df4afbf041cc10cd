// Images for another DPI: the pixel scaler on small tables of pixels, and a strip of masked images
// made into an image list of the scaled size whose mask colour is transparent.
#include "ui/QovScaledImages.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <vector>

#include "winlayer/dpi.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kClear = 0;

TEST(ScalePixels, KeepsWholeColoursAndFadesOnlyTheAlphaAtTransparentEdges) {
    // Same size: unchanged.
    const std::vector<uint32_t> pair = {kRed, kBlue};
    EXPECT_EQ(QovScalePixels(pair, 2, 1, 2, 1), pair);
    // Twice the size: each pixel becomes a 2 x 2 block.
    EXPECT_EQ(QovScalePixels({kRed, kBlue, kBlue, kRed}, 2, 2, 4, 4),
              (std::vector<uint32_t>{kRed, kRed, kBlue, kBlue, kRed, kRed, kBlue, kBlue,
                                     kBlue, kBlue, kRed, kRed, kBlue, kBlue, kRed, kRed}));
    // Half the size: the average.
    EXPECT_EQ(QovScalePixels({kRed, kRed, kRed, kRed}, 2, 2, 1, 1), (std::vector<uint32_t>{kRed}));
    EXPECT_EQ(QovScalePixels({kRed, kBlue}, 2, 1, 1, 1), (std::vector<uint32_t>{0xFF800080}));
    // One and a half times: the middle pixel covers half of each neighbour. Beside a transparent
    // pixel it stays red and is half opaque; it does not darken towards black.
    EXPECT_EQ(QovScalePixels({kRed, kClear}, 2, 1, 3, 1), (std::vector<uint32_t>{kRed, 0x80FF0000, kClear}));
    EXPECT_EQ(QovScalePixels({kClear, kClear}, 2, 1, 3, 1), (std::vector<uint32_t>{kClear, kClear, kClear}));
    // Nothing to scale.
    EXPECT_TRUE(QovScalePixels({}, 0, 0, 3, 3).empty());
    EXPECT_TRUE(QovScalePixels(pair, 2, 1, 0, 1).empty());
    EXPECT_TRUE(QovScalePixels(pair, 2, 2, 4, 4).empty());  // fewer pixels than w x h
}

// A strip of two 4 x 4 images, red and blue, each with a magenta (mask) border.
HBITMAP MakeStrip() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 8;
    info.bmiHeader.biHeight = -4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP strip = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<uint32_t*>(bits);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool border = y == 0 || y == 3 || x % 4 == 0 || x % 4 == 3;
            px[y * 8 + x] = border ? 0x00FF00FF : (x < 4 ? 0x00FF0000 : 0x000000FF);
        }
    return strip;
}

uint32_t PixelOf(HIMAGELIST list, int image, int x, int y) {
    IMAGEINFO info{};
    if (!::ImageList_GetImageInfo(list, image, &info)) return 0xDEADBEEF;
    BITMAP bm{};
    ::GetObjectW(info.hbmImage, sizeof(bm), &bm);
    std::vector<uint32_t> pixels(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, info.hbmImage, 0, static_cast<UINT>(bm.bmHeight), pixels.data(), &bi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return pixels[static_cast<size_t>(info.rcImage.top + y) * bm.bmWidth + info.rcImage.left + x];
}

TEST(ScaledImageStrip, EveryImageIsScaledWithItsMaskMadeTransparent) {
    HBITMAP strip = MakeStrip();
    ASSERT_TRUE(strip);
    for (UINT dpi : {96u, 144u, 192u}) {
        SCOPED_TRACE(dpi);
        CQovImageList images;
        ASSERT_TRUE(QovMakeScaledImageStrip(images, strip, 4, RGB(255, 0, 255), dpi));
        int cx = 0, cy = 0;
        ASSERT_TRUE(images.GetIconSize(&cx, &cy));
        EXPECT_EQ(cx, QovScaleForDpi(4, dpi));
        EXPECT_EQ(cy, QovScaleForDpi(4, dpi));
        EXPECT_EQ(images.GetImageCount(), 2);
        EXPECT_EQ(PixelOf(images, 0, 0, 0) >> 24, 0u);  // the mask's corner
        EXPECT_EQ(PixelOf(images, 0, cx / 2, cy / 2), kRed);
        EXPECT_EQ(PixelOf(images, 1, cx / 2, cy / 2), kBlue);
    }
    CQovImageList kept;
    EXPECT_FALSE(QovMakeScaledImageStrip(kept, strip, 0, RGB(255, 0, 255), 144));
    EXPECT_FALSE(QovMakeScaledImageStrip(kept, strip, 9, RGB(255, 0, 255), 144));  // no whole image
    EXPECT_FALSE(QovMakeScaledImageStrip(kept, nullptr, 4, RGB(255, 0, 255), 144));
    EXPECT_TRUE(kept.IsNull());
    ::DeleteObject(strip);
}

}  // namespace
