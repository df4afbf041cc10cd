// Fonts made from the menu font, text measurement and saved DC states.
#include <gtest/gtest.h>

#include <richedit.h>

#include "ui/QovWindowHelpers.h"
#include "winlayer/gdi.h"
#include "winlayer/strings.h"

#include <utility>

namespace {

// A failed GetLogFont is recorded without ending the test, and the zeroed structure is returned,
// so the checks that follow compare against defined values.
LOGFONTW LogFontOf(const CQovFont& font) {
    LOGFONTW lf{};
    EXPECT_TRUE(font.GetLogFont(&lf));
    return lf;
}

// Called by GDI for each font it enumerates. The LPARAM carries a pointer to the caller's pair of
// wanted name and match count; names are compared without regard to case. Returning 0 would end
// the enumeration early.
int CALLBACK CountSameFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found) {
    auto* face = reinterpret_cast<std::pair<const wchar_t*, int>*>(found);
    if (_wcsicmp(font->lfFaceName, face->first) == 0) ++face->second;
    return 1;
}

bool HasFontFace(HDC dc, const wchar_t* name) {
    LOGFONTW wanted{};
    // DEFAULT_CHARSET asks for the face in any character set, so symbol fonts such as Marlett are
    // enumerated too.
    wanted.lfCharSet = DEFAULT_CHARSET;
    // _TRUNCATE cuts a name that is too long for lfFaceName; without it wcsncpy_s would treat the
    // overflow as an invalid parameter.
    wcsncpy_s(wanted.lfFaceName, name, _TRUNCATE);
    std::pair<const wchar_t*, int> face{name, 0};
    ::EnumFontFamiliesExW(dc, &wanted, &CountSameFace, reinterpret_cast<LPARAM>(&face), 0);
    // One face can be reported several times, for instance once per character set, so any count
    // above 0 means it is there.
    return face.second > 0;
}

// Wine's own fonts (the fonts-wine package), which Wine must also load: without Marlett the caption
// buttons of standard windows draw as letters, without Tahoma and MS Sans Serif message boxes and
// dialogs fall back to another face.
TEST(Fonts, WinesOwnFontsAreThere) {
    HDC screen = ::GetDC(nullptr);
    ASSERT_TRUE(screen);
    for (const wchar_t* name : {L"Marlett", L"Tahoma", L"MS Sans Serif"})
        EXPECT_TRUE(HasFontFace(screen, name)) << "no " << wstr::ToUtf8(name) << ": Wine has not loaded its own fonts";
    // The counter-check: if the lookup said yes to an unknown name, the loop above would prove
    // nothing.
    EXPECT_FALSE(HasFontFace(screen, L"No Such Face Here"));
    ::ReleaseDC(nullptr, screen);
}

TEST(Fonts, UIFontFlagsAndSizes) {
    std::wstring face;
    int menuHeight = 0;
    ASSERT_TRUE(QovGetMenuFontInfo(face, menuHeight));
    ASSERT_NE(menuHeight, 0);
    EXPECT_EQ(QovGetMenuFontHeight(), menuHeight);
    EXPECT_EQ(QovGetMenuFontFace(), face);
    // Height is signed: negative values give the character height, positive ones the cell height.
    // The step therefore follows the sign: -12 becomes -10 when smaller and -14 when larger, while
    // 16 becomes 15 and 17.
    const int smaller = menuHeight < 0 ? menuHeight + 2 : menuHeight - 1;
    const int larger = menuHeight < 0 ? menuHeight - 2 : menuHeight + 1;

    struct Case {
        UINT flags;
        // A height of 0 leaves the size to the menu font and the size flags. With both size flags
        // set, smaller is expected to win.
        int height;
        int expectedHeight;
        LONG weight;
        bool italic, underline, strikeOut;
    } cases[] = {
        {0, 0, menuHeight, FW_NORMAL, false, false, false},
        {QOV_FONT_BOLD | QOV_FONT_ITALIC, 0, menuHeight, FW_BOLD, true, false, false},
        {QOV_FONT_UNDERLINE | QOV_FONT_STRIKEOUT, 0, menuHeight, FW_NORMAL, false, true, true},
        {QOV_FONT_SMALLER, 0, smaller, FW_NORMAL, false, false, false},
        {QOV_FONT_LARGER, 0, larger, FW_NORMAL, false, false, false},
        {QOV_FONT_SMALLER | QOV_FONT_LARGER, 0, smaller, FW_NORMAL, false, false, false},
        {QOV_FONT_LARGER, -30, -30, FW_NORMAL, false, false, false},  // a height wins over the size flags
    };
    for (const Case& c : cases) {
        CQovFont font;
        ASSERT_TRUE(QovCreateUIFont(font, c.flags, L"", c.height)) << c.flags;
        // The font is read back from GDI, so the checks see what was really created and not what
        // was asked for.
        const LOGFONTW lf = LogFontOf(font);
        EXPECT_EQ(lf.lfHeight, c.expectedHeight) << c.flags;
        EXPECT_EQ(lf.lfWeight, c.weight) << c.flags;
        EXPECT_EQ(lf.lfItalic != 0, c.italic) << c.flags;
        EXPECT_EQ(lf.lfUnderline != 0, c.underline) << c.flags;
        EXPECT_EQ(lf.lfStrikeOut != 0, c.strikeOut) << c.flags;
        // The empty face name passed above stands for the menu font's face.
        EXPECT_EQ(std::wstring(lf.lfFaceName), face);
    }
}

TEST(Fonts, FaceNamesAreCutToTheLogFontBuffer) {
    CQovFont font;
    ASSERT_TRUE(QovCreateUIFont(font, 0, L"Courier New"));
    EXPECT_EQ(std::wstring(LogFontOf(font).lfFaceName), L"Courier New");
    // 40 characters do not fit LF_FACESIZE, which is 32 with the terminating null, so 31 are
    // expected to remain.
    const std::wstring longFace(40, L'F');
    ASSERT_TRUE(QovCreateUIFont(font, 0, longFace));
    EXPECT_EQ(std::wstring(LogFontOf(font).lfFaceName), std::wstring(LF_FACESIZE - 1, L'F'));
}

TEST(Fonts, TwipsFollowTheDisplayResolution) {
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    // There are 1440 twips to an inch. At 96 dpi a height of -16 gives 16 * 1440 / 96 = 240 twips,
    // which is 12 points; the sign is dropped. Multiplying first keeps the integer division from
    // losing precision.
    EXPECT_EQ(QovFontHeightToTwips(-16), 16 * 1440 / dpi);
    EXPECT_EQ(QovFontHeightToTwips(0), 0);
}

TEST(TextMeasure, LineHeightsAndWidthsWithTheFontPutBack) {
    HWND wnd = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(wnd);
    CQovFont small, big;
    // Explicit heights keep the comparisons below independent of the menu font's size.
    ASSERT_TRUE(QovCreateUIFont(small, 0, L"", -12));
    ASSERT_TRUE(QovCreateUIFont(big, 0, L"", -36));
    const int smallLine = QovGetFontLineHeight(wnd, small);
    const int bigLine = QovGetFontLineHeight(wnd, big);
    EXPECT_GT(smallLine, 0);
    EXPECT_GT(bigLine, smallLine);

    HDC dc = ::GetDC(wnd);
    // Remembered to show later that measuring with another font leaves the DC's own font selected.
    HGDIOBJ before = ::GetCurrentObject(dc, OBJ_FONT);
    EXPECT_EQ(QovGetTextWidth(dc, L"", big), 0);
    const int smallWidth = QovGetTextWidth(dc, L"Shopping list", small);
    const int bigWidth = QovGetTextWidth(dc, L"Shopping list", big);
    EXPECT_GT(smallWidth, 0);
    EXPECT_GT(bigWidth, smallWidth);
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_FONT), before);
    // A null font means measuring with whatever font the DC already holds.
    EXPECT_EQ(QovGetTextWidth(dc, L"Shopping list", nullptr), QovGetTextWidth(dc, L"Shopping list", static_cast<HFONT>(before)));
    ::SelectObject(dc, big);
    // This variant measures the font selected in the DC, so with the big font selected it must
    // agree with the window variant.
    EXPECT_EQ(QovGetDCLineHeight(dc), bigLine);
    ::SelectObject(dc, before);
    ::ReleaseDC(wnd, dc);

    EXPECT_EQ(QovGetDCLineHeight(nullptr), 0);
    EXPECT_EQ(QovGetTextWidth(nullptr, L"x", small), 0);
    ::DestroyWindow(wnd);
}

TEST(SavedDC, RestoresOnceAndOnlyWhatItSaved) {
    CQovClientDC screen(nullptr);
    CQovDC dc;
    dc.CreateCompatibleDC(screen);
    dc.SetTextColor(RGB(1, 2, 3));
    // Saved after the first colour is set, so that colour belongs to the saved state. Being
    // declared after dc, it is also destroyed before it.
    CQovSavedDC saved(dc);
    dc.SetTextColor(RGB(4, 5, 6));
    saved.Restore();
    EXPECT_EQ(::GetTextColor(dc), RGB(1, 2, 3));
    dc.SetTextColor(RGB(7, 8, 9));
    saved.Restore();  // nothing left to restore
    EXPECT_EQ(::GetTextColor(dc), RGB(7, 8, 9));
    CQovSavedDC none(nullptr);
    none.Restore();
}

TEST(RichEdit, DefaultSizeIsTheMenuFontInTwips) {
    // Loading the library registers the RICHEDIT_CLASSW window class; without it the window could
    // not be created.
    ASSERT_TRUE(::LoadLibraryW(L"riched20.dll"));
    HWND edit = ::CreateWindowExW(0, RICHEDIT_CLASSW, L"", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(edit);
    QovSetRichEditDefaultFontSize(edit);
    CHARFORMAT2W cf{};
    // The control tells the versions of the structure apart by its size, so this must be set
    // before the message is sent.
    cf.cbSize = sizeof(cf);
    ::SendMessageW(edit, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    EXPECT_EQ(cf.yHeight, QovFontHeightToTwips(QovGetMenuFontHeight()));
    ::DestroyWindow(edit);
}

}  // namespace
