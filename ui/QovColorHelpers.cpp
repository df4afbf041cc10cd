#include "ui/QovWindowHelpers.h"

namespace {

struct NoteFrame {
    COLORREF background;
    COLORREF frame;
};

const NoteFrame kNoteFrames[] = {
    {0xC3FDFD, 0xAEF6F7}, {0xC5FECB, 0xBAF6BF}, {0xF4CBF4, 0xEFBDEF},
    {0xF9F0D2, 0xF7EAC3}, {0xFED5D9, 0xF2C7CF}, {0xFCFCFC, 0xF4F4F4},
};

// The single-precision factor is multiplied in double: 100 * 0.95f is then just under 95 and
// truncates to 94 (a float product would round to 95 first).
int ScaleChannel(int channel, float factor) { return static_cast<int>(static_cast<double>(channel) * factor); }

}  // namespace

COLORREF QovGetNoteFrameColor(COLORREF background) {
    for (const NoteFrame& entry : kNoteFrames)
        if (entry.background == background) return entry.frame;
    return QovDarkenColor(background, 0.95f);
}

COLORREF QovDarkenColor(COLORREF color, float factor) {
    if (!(factor >= 0.0f)) factor = 0.0f;  // NaN included
    if (factor > 1.0f) factor = 1.0f;
    return RGB(ScaleChannel(GetRValue(color), factor), ScaleChannel(GetGValue(color), factor),
               ScaleChannel(GetBValue(color), factor));
}

COLORREF QovLightenColor(COLORREF color, float factor) {
    if (!(factor >= 1.0f)) factor = 1.0f;  // NaN included
    auto lighten = [factor](int channel) {
        // Capped before the conversion, so a huge factor cannot overflow the integer.
        const double v = static_cast<double>(channel) * factor;
        return v >= 255.0 ? 255 : static_cast<int>(v);
    };
    return RGB(lighten(GetRValue(color)), lighten(GetGValue(color)), lighten(GetBValue(color)));
}
