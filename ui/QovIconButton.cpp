/*
 * Paints the button face and supplies its icons. The face is built in layers, fill first, then
 * frames, then icon, with its shades derived from the one background colour. Icons come from a
 * process-wide cache, which turns to the plain loader on a miss.
 */
#include "ui/QovIconButton.h"

#include <map>
#include <tuple>

namespace {

void FillColor(HDC dc, const RECT& rc, COLORREF color) {
    CQovBrush brush;
    brush.CreateSolidBrush(color);
    ::FillRect(dc, &rc, brush);
}

void RoundFrame(HDC dc, int l, int t, int r, int b, COLORREF color) {
    CQovPen pen;
    pen.CreatePen(PS_SOLID, 1, color);
    // Declared after the pen and so destroyed before it: a pen must not be deleted while a DC
    // still has it selected.
    CQovSelectObject selPen(dc, pen);
    // Without the null brush RoundRect would fill its inside and cover what was painted before.
    CQovSelectObject selBrush(dc, ::GetStockObject(NULL_BRUSH));
    ::RoundRect(dc, l, t, r, b, 2, 2);
}

}  // namespace

void QovDrawIconButtonFace(HDC dc, const RECT& rc, COLORREF background, int drawState, BOOL frame, HICON icon,
                           int cx, int cy) {
    if (!dc) return;
    if (frame && drawState == QOV_ICONBUTTON_DRAW_HOT) {
        FillColor(dc, rc, QovLightenColor(background, 1.03f));
        // The darker outer frame goes last and covers the shared left and top edges, so the
        // lighter line stays visible at the right and bottom. The pressed face shifts it to the
        // left and top, which looks sunken.
        RoundFrame(dc, rc.left, rc.top, rc.right - 1, rc.bottom - 1, QovDarkenColor(background, 0.9f));
        RoundFrame(dc, rc.left, rc.top, rc.right, rc.bottom, QovDarkenColor(background, 0.7f));
    } else if (frame && drawState == QOV_ICONBUTTON_DRAW_PRESSED) {
        FillColor(dc, rc, QovDarkenColor(background, 0.95f));
        RoundFrame(dc, rc.left + 1, rc.top + 1, rc.right, rc.bottom, QovDarkenColor(background, 0.9f));
        RoundFrame(dc, rc.left, rc.top, rc.right, rc.bottom, QovDarkenColor(background, 0.7f));
    } else {
        FillColor(dc, rc, background);
    }
    if (icon) {
        int x = rc.left + (rc.right - rc.left - cx) / 2;
        int y = rc.top + (rc.bottom - rc.top - cy) / 2;
        ::DrawIconEx(dc, x, y, icon, cx, cy, 0, nullptr, DI_NORMAL);
    }
}

HICON QovSharedModuleIcon(UINT id, int cx, int cy) {
    if (!id) return nullptr;
    // The size is part of the key, so a button that changes DPI gets an icon of the new size, not
    // the old handle.
    struct Key {
        HINSTANCE module;
        UINT id;
        int cx, cy;
        bool operator<(const Key& o) const { return std::tie(module, id, cx, cy) < std::tie(o.module, o.id, o.cx, o.cy); }
    };
    static std::map<Key, HICON> icons;
    const Key key{QovGetResourceInstance(), id, cx, cy};
    auto it = icons.find(key);
    if (it != icons.end()) return it->second;
    // A missing resource is not remembered: it is looked for again next time.
    HICON icon = QovLoadModuleIcon(id, cx, cy);
    if (icon) icons.emplace(key, icon);
    return icon;
}

// Without LR_SHARED each call creates a new icon, which its caller owns.
HICON QovLoadModuleIcon(UINT id, int cx, int cy) {
    if (!id) return nullptr;
    return static_cast<HICON>(::LoadImageW(QovGetResourceInstance(), MAKEINTRESOURCEW(id), IMAGE_ICON, cx, cy,
                                           LR_DEFAULTCOLOR));
}
