// Note frame colours, darkening and lightening.
#include <gtest/gtest.h>

#include "ui/QovWindowHelpers.h"

namespace {

TEST(Colors, NoteFrames) {
    const COLORREF table[][2] = {
        {0xC3FDFD, 0xAEF6F7}, {0xC5FECB, 0xBAF6BF}, {0xF4CBF4, 0xEFBDEF},
        {0xF9F0D2, 0xF7EAC3}, {0xFED5D9, 0xF2C7CF}, {0xFCFCFC, 0xF4F4F4},
    };
    for (const auto& row : table) EXPECT_EQ(QovGetNoteFrameColor(row[0]), row[1]) << std::hex << row[0];
    // Unlisted: darkened by the single-precision 0.95, which is just below it.
    EXPECT_EQ(QovGetNoteFrameColor(RGB(100, 100, 100)), RGB(94, 94, 94));
    EXPECT_EQ(QovGetNoteFrameColor(RGB(0, 0, 0)), RGB(0, 0, 0));
}

TEST(Colors, DarkenAndLighten) {
    struct Case {
        COLORREF color;
        float factor;
        COLORREF darkened, lightened;
    } cases[] = {
        {RGB(10, 20, 30), 1.5f, RGB(10, 20, 30), RGB(15, 30, 45)},
        {RGB(10, 20, 30), -1.0f, RGB(0, 0, 0), RGB(10, 20, 30)},
        {RGB(240, 250, 100), 1.03f, RGB(240, 250, 100), RGB(247, 255, 102)},  // 1.03f is just below 1.03
        {RGB(201, 101, 3), 0.5f, RGB(100, 50, 1), RGB(201, 101, 3)},
        {RGB(200, 200, 200), 1e30f, RGB(200, 200, 200), RGB(255, 255, 255)},
        {0x01FFFFFF, 1.0f, RGB(255, 255, 255), RGB(255, 255, 255)},  // the upper byte is dropped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QovDarkenColor(c.color, c.factor), c.darkened) << std::hex << c.color << " " << c.factor;
        EXPECT_EQ(QovLightenColor(c.color, c.factor), c.lightened) << std::hex << c.color << " " << c.factor;
    }
}

}  // namespace
