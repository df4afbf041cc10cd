// Note frame colours, darkening and lightening.
#include <gtest/gtest.h>

#include "ui/MorvekSmallDlgBase.h"
#include "ui/QovWindowHelpers.h"

namespace {

TEST(Colors, NoteFramesAreDarkerShadesAndOtherColoursAreDarkenedBy095) {
    for (COLORREF note : {QOV_NOTE_BLUE, QOV_NOTE_GREEN, QOV_NOTE_PINK, QOV_NOTE_PURPLE, QOV_NOTE_WHITE, QOV_NOTE_YELLOW}) {
        const COLORREF frame = QovGetNoteFrameColor(note);
        EXPECT_NE(frame, note) << std::hex << note;
        EXPECT_LE(GetRValue(frame), GetRValue(note)) << std::hex << note;
        EXPECT_LE(GetGValue(frame), GetGValue(note)) << std::hex << note;
        EXPECT_LE(GetBValue(frame), GetBValue(note)) << std::hex << note;
    }
    // One step off a note colour is no note colour: darkened like any other.
    EXPECT_EQ(QovGetNoteFrameColor(QOV_NOTE_YELLOW - 1), QovDarkenColor(QOV_NOTE_YELLOW - 1, 0.95f));
    // Darkened by the single-precision 0.95, which is just below it.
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
