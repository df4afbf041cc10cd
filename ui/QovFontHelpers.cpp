/*
 * Builds fonts from the system's menu font and measures text with them. The creating functions
 * read a LOGFONTW, for the system or for a given DPI, and CreateFromMenuFont applies style, face
 * and size to its own copy. Failures show as FALSE, zero or an empty string, and the measuring
 * functions also return 0 for a missing DC.
 */
#include "ui/QovWindowHelpers.h"

#include <iterator>

namespace {

// The record without iPaddedBorderWidth: every Windows version accepts this size.
const UINT kMetricsSize = CCSIZEOF_STRUCT(NONCLIENTMETRICSW, lfMessageFont);

BOOL GetMenuLogFont(LOGFONTW& lf) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = kMetricsSize;
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, kMetricsSize, &metrics, 0)) return FALSE;
    lf = metrics.lfMenuFont;
    return TRUE;
}

BOOL GetMenuLogFontForDpi(LOGFONTW& lf, UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    if (!QovGetNonClientMetricsForDpi(metrics, dpi)) return FALSE;
    lf = metrics.lfMenuFont;
    return TRUE;
}

// The size steps are 2 pixels of a negative (character) height and 1 of a positive one at 96 DPI.
BOOL CreateFromMenuFont(CQovFont& font, LOGFONTW lf, UINT flags, const std::wstring& face, int height,
                        UINT dpi = QOV_DPI_BASE) {
    // At 96 DPI a height of -12 becomes -10 when smaller and -14 when larger, as a negative height
    // grows away from zero; a positive 16 becomes 15 or 17.
    const int big = QovScaleForDpi(2, dpi), small = QovScaleForDpi(1, dpi);
    // All four styles are overwritten, so a bold or italic menu font doesn't carry its style over
    // unless the flag asks for it.
    lf.lfWeight = (flags & QOV_FONT_BOLD) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (flags & QOV_FONT_ITALIC) ? TRUE : FALSE;
    lf.lfUnderline = (flags & QOV_FONT_UNDERLINE) ? TRUE : FALSE;
    lf.lfStrikeOut = (flags & QOV_FONT_STRIKEOUT) ? TRUE : FALSE;
    if (!face.empty()) ::lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);  // truncates to 31 characters
    // An explicit height wins over both size flags, and smaller wins over larger.
    if (height != 0) {
        lf.lfHeight = height;
    } else if (flags & QOV_FONT_SMALLER) {
        lf.lfHeight = lf.lfHeight < 0 ? lf.lfHeight + big : lf.lfHeight - small;
    } else if (flags & QOV_FONT_LARGER) {
        lf.lfHeight = lf.lfHeight < 0 ? lf.lfHeight - big : lf.lfHeight + small;
    }
    return font.CreateFontIndirect(lf) != nullptr;
}

const wchar_t kLineSample[] = L"kg\u4E2D\u56FD";

}  // namespace

BOOL QovCreateUIFont(CQovFont& font, UINT flags, const std::wstring& face, int height) {
    LOGFONTW lf{};
    if (!GetMenuLogFont(lf)) return FALSE;
    return CreateFromMenuFont(font, lf, flags, face, height);
}

BOOL QovCreateUIFontForDpi(CQovFont& font, UINT flags, UINT dpi) {
    LOGFONTW lf{};
    if (!GetMenuLogFontForDpi(lf, dpi)) return FALSE;
    return CreateFromMenuFont(font, lf, flags, std::wstring(), 0, dpi);
}

// On failure face and height are left as they were, which is why the two getters below start from
// an empty string and 0.
BOOL QovGetMenuFontInfo(std::wstring& face, int& height) {
    LOGFONTW lf{};
    if (!GetMenuLogFont(lf)) return FALSE;
    face = lf.lfFaceName;
    height = lf.lfHeight;
    return TRUE;
}

int QovGetMenuFontHeight() {
    std::wstring face;
    int height = 0;
    QovGetMenuFontInfo(face, height);
    return height;
}

std::wstring QovGetMenuFontFace() {
    std::wstring face;
    int height = 0;
    QovGetMenuFontInfo(face, height);
    return face;
}

int QovFontHeightToTwips(int fontHeight) {
    int dpi = 96;
    if (HDC screen = ::GetDC(nullptr)) {
        const int y = ::GetDeviceCaps(screen, LOGPIXELSY);
        if (y > 0) dpi = y;
        ::ReleaseDC(nullptr, screen);
    }
    // A twip is 1/1440 inch, and the minus turns a character height positive: -12 at 96 DPI gives
    // 12 * 1440 / 96 = 180 twips, or 9 points. Multiplying first keeps the precision.
    return -fontHeight * 1440 / dpi;
}

int QovGetFontLineHeight(HWND window, HFONT font) {
    HDC dc = ::GetDC(window);
    if (!dc) return 0;
    int height = 0;
    {
        CQovSavedDC saved(dc);
        if (font) ::SelectObject(dc, font);
        height = QovGetDCLineHeight(dc);
        // The font must be out of the DC before it is released, so the caller can delete it
        // afterwards.
        saved.Restore();
    }
    ::ReleaseDC(window, dc);
    return height;
}

int QovGetDCLineHeight(HDC dc) {
    if (!dc) return 0;
    SIZE size{};
    // The count leaves out the terminating null.
    if (!::GetTextExtentPoint32W(dc, kLineSample, static_cast<int>(std::size(kLineSample)) - 1, &size)) return 0;
    return size.cy;
}

int QovGetTextWidth(HDC dc, const std::wstring& text, HFONT font) {
    if (!dc) return 0;
    CQovSelectObject select(dc, font);
    SIZE size{};
    if (!::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size)) return 0;
    return size.cx;
}

// CQovSavedDC

CQovSavedDC::CQovSavedDC(HDC dc) : m_dc(dc) {
    if (dc) m_saved = ::SaveDC(dc);
}

void CQovSavedDC::Restore() {
    // Zero means that nothing was saved, either for a null DC or a failed SaveDC, or that the
    // state was already restored, so a second call does nothing.
    if (m_saved == 0) return;
    ::RestoreDC(m_dc, m_saved);
    m_saved = 0;
}
