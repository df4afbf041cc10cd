/*
 * Holds the parts of a small caption-less window that need no window object: where a point lies,
 * which system command a drag there starts, and how the surface is painted. The hit code answers
 * WM_NCHITTEST, comes back with the button press and is then turned into a WM_SYSCOMMAND code.
 * Sizes in the painting are scaled from 96 DPI, while the hit test takes its widths already
 * scaled.
 */
#include "ui/QovSmallDlgBase.h"

WPARAM QovHitCodeToSysCommand(UINT hitCode) {
    switch (hitCode) {
    // The low four bits say how the move starts: 2 makes it follow the mouse at once, where plain
    // SC_MOVE would wait for the arrow keys.
    case HTCAPTION: return SC_MOVE + 2;
    case HTLEFT: return SC_SIZE + WMSZ_LEFT;
    case HTRIGHT: return SC_SIZE + WMSZ_RIGHT;
    case HTTOP: return SC_SIZE + WMSZ_TOP;
    case HTTOPLEFT: return SC_SIZE + WMSZ_TOPLEFT;
    case HTTOPRIGHT: return SC_SIZE + WMSZ_TOPRIGHT;
    case HTBOTTOM: return SC_SIZE + WMSZ_BOTTOM;
    case HTBOTTOMLEFT: return SC_SIZE + WMSZ_BOTTOMLEFT;
    case HTBOTTOMRIGHT: return SC_SIZE + WMSZ_BOTTOMRIGHT;
    default: return 0;
    }
}

// The order decides overlaps: corners win over edges, and edges over the caption. With w 300, h
// 200, c 8 and edge 3, the point 5,5 is HTTOPLEFT, 2,100 is HTLEFT and 5,100 is HTCLIENT unless
// the caption covers it. An empty caption rectangle is never hit.
UINT QovSmallDlgHitTest(int x, int y, int w, int h, int c, const RECT& caption, int edge) {
    if (x < c && y < c) return HTTOPLEFT;
    if (x > w - c && y < c) return HTTOPRIGHT;
    if (x < c && y > h - c) return HTBOTTOMLEFT;
    if (x > w - c && y > h - c) return HTBOTTOMRIGHT;
    if (x < edge) return HTLEFT;
    if (y < edge) return HTTOP;
    if (x > w - edge) return HTRIGHT;
    if (y > h - edge) return HTBOTTOM;
    POINT pt{x, y};
    if (::PtInRect(&caption, pt)) return HTCAPTION;
    return HTCLIENT;
}

void QovPaintSmallDlg(HDC dc, const RECT& client, COLORREF frame, COLORREF background, HFONT font,
                      const std::wstring& title, const RECT& caption, UINT dpi) {
    auto scale = [dpi](int value) { return QovScaleForDpi(value, dpi); };
    CQovDCHandle out(dc);
    CQovSelectObject selFont(dc, font);
    RECT band = client;
    // A window shrunk to its caption, or below, is all band; the body fill is then skipped.
    band.bottom = (std::min)(client.bottom, client.top + scale(QOV_SMALLDLG_CAPTION_HEIGHT));
    out.FillSolidRect(band, frame);
    RECT body = client;
    body.top = band.bottom;
    if (body.bottom > body.top) out.FillSolidRect(body, background);

    RECT text = caption;
    int oldMode = out.SetBkMode(TRANSPARENT);
    // A title is shown as typed: "&" is no mnemonic, a tab no jump.
    out.DrawText(QovCaptionText(title), &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    out.SetBkMode(oldMode);

    // Size grip: six dots in a triangle at the bottom-right corner, each of three squares of one
    // pixel at 96 DPI.
    if (client.bottom - client.top <= scale(38)) return;
    const int x0 = client.right - scale(11);
    const int y0 = client.bottom - scale(11);
    const int step = scale(3);
    const int p = (std::max)(1, scale(1));
    auto dot = [&](int x, int y, COLORREF color) { out.FillSolidRect(RECT{x, y, x + p, y + p}, color); };
    COLORREF c9 = QovDarkenColor(background, 0.9f);
    COLORREF c8 = QovDarkenColor(background, 0.8f);
    COLORREF c7 = QovDarkenColor(background, 0.7f);
    for (int i = 0; i <= 2; ++i) {
        for (int j = 0; j <= 2; ++j) {
            // Keeps the six cells on and below the diagonal. In a 300 x 200 client at 96 DPI, i 2
            // and j 0 start at 295,189.
            if (i + j <= 1) continue;
            const int x = x0 + step * i;
            const int y = y0 + step * j;
            dot(x, y + p, c9);
            dot(x + p, y, c8);
            dot(x + p, y + p, c7);
        }
    }
}
