#include "ui/QovSmallDlgBase.h"

WPARAM QovHitCodeToSysCommand(UINT hitCode) {
    switch (hitCode) {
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

UINT QovSmallDlgHitTest(int x, int y, int w, int h, int c, const RECT& caption) {
    if (x < c && y < c) return HTTOPLEFT;
    if (x > w - c && y < c) return HTTOPRIGHT;
    if (x < c && y > h - c) return HTBOTTOMLEFT;
    if (x > w - c && y > h - c) return HTBOTTOMRIGHT;
    if (x < 3) return HTLEFT;
    if (y < 3) return HTTOP;
    if (x > w - 3) return HTRIGHT;
    if (y > h - 3) return HTBOTTOM;
    POINT pt{x, y};
    if (::PtInRect(&caption, pt)) return HTCAPTION;
    return HTCLIENT;
}

void QovPaintSmallDlg(HDC dc, const RECT& client, COLORREF frame, COLORREF background, HFONT font,
                      const std::wstring& title, const RECT& caption) {
    CQovDCHandle out(dc);
    CQovSelectObject selFont(dc, font);
    RECT band = client;
    band.bottom = (std::min)(client.bottom, client.top + QOV_SMALLDLG_CAPTION_HEIGHT);
    out.FillSolidRect(band, frame);
    RECT body = client;
    body.top = band.bottom;
    if (body.bottom > body.top) out.FillSolidRect(body, background);

    RECT text = caption;
    int oldMode = out.SetBkMode(TRANSPARENT);
    out.DrawText(title, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    out.SetBkMode(oldMode);

    // Size grip: six dots in a triangle at the bottom-right corner.
    if (client.bottom - client.top <= 38) return;
    int x0 = client.right - 11;
    int y0 = client.bottom - 11;
    COLORREF c9 = QovDarkenColor(background, 0.9f);
    COLORREF c8 = QovDarkenColor(background, 0.8f);
    COLORREF c7 = QovDarkenColor(background, 0.7f);
    for (int i = 0; i <= 2; ++i) {
        for (int j = 0; j <= 2; ++j) {
            if (i + j <= 1) continue;
            int x = x0 + 3 * i;
            int y = y0 + 3 * j;
            out.SetPixel(x, y + 1, c9);
            out.SetPixel(x + 1, y, c8);
            out.SetPixel(x + 1, y + 1, c7);
        }
    }
}
