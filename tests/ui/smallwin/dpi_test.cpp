// The small-window base on a monitor of another DPI: WM_DPICHANGED lays the caption band, its
// buttons and their icons, the caption font, the body, the sizing edges and the size limits out for
// the new DPI and takes the rectangle Windows suggests, except for a place being restored or a
// docked bar; going back gives the first layout again.
#include "ui/MorvekSmallDlgBase.h"

#include <gtest/gtest.h>

#include "tests/support/test_paint.h"
#include "ui/QovAppBar.h"
#include "winlayer/app.h"

namespace {

// The smallest usable dialog on the base class: it handles WM_CREATE itself and chains the other
// messages, WM_DPICHANGED among them, to the base whose layout is under test.
class CDpiDlg : public CMorvekSmallDlgBase<CDpiDlg> {
public:
    QOV_BEGIN_MSG_MAP(CDpiDlg)
        QOV_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        QOV_CHAIN_MSG_MAP(CMorvekSmallDlgBase<CDpiDlg>)
    QOV_END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
        CreateControls();
        // This colour is what the first row below the caption band is compared with later.
        SetBackgroundColor(QOV_NOTE_YELLOW);
        return 0;
    }
    RECT* GetCaptionRect(RECT* rc) override {
        *rc = ClientRect();
        rc->bottom = CaptionHeight();
        // The caption text stays clear of the buttons: the leftmost one starts 66 units from the
        // right edge, so 70 leaves a gap of 4. The margins go through Scale and so follow the
        // current DPI.
        rc->left += Scale(6);
        rc->right -= Scale(70);
        return rc;
    }
};

// The demo program's icons stand in for the program module's resources.
class DemoResources {
public:
    // Loaded as a data file, the program only supplies resources and none of its code runs. The
    // previous resource instance is kept for the destructor.
    DemoResources()
        : m_module(::LoadLibraryExW(L"qov_demo.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)),
          m_previous(QovGetAppModule().GetResourceInstance()) {
        if (m_module) QovGetAppModule().SetResourceInstance(m_module);
    }
    ~DemoResources() {
        // The earlier instance is put back before the library is freed, so the app module does not
        // keep a handle to an unloaded file.
        QovGetAppModule().SetResourceInstance(m_previous);
        if (m_module) ::FreeLibrary(m_module);
    }
    // A copy would free the same library twice.
    DemoResources(const DemoResources&) = delete;
    DemoResources& operator=(const DemoResources&) = delete;
    bool Loaded() const { return m_module != nullptr; }

private:
    HMODULE m_module;
    HINSTANCE m_previous;
};

// A snapshot of all that a DPI change must move or resize. The window is in screen coordinates,
// the controls in client coordinates, so their places can be compared wherever the window stands.
struct Layout {
    RECT window, close, zorder, menu, body, up;
    LONG fontHeight;
    SIZE icon;
    POINT minTrack;
    int frame;

    bool operator==(const Layout& o) const {
        auto same = [](const RECT& a, const RECT& b) { return ::EqualRect(&a, &b) != FALSE; };
        return same(window, o.window) && same(close, o.close) && same(zorder, o.zorder) && same(menu, o.menu) &&
               same(body, o.body) && same(up, o.up) && fontHeight == o.fontHeight && icon.cx == o.icon.cx &&
               icon.cy == o.icon.cy && minTrack.x == o.minTrack.x && minTrack.y == o.minTrack.y && frame == o.frame;
    }
};

SIZE IconBitmapSize(HICON icon) {
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info)) return SIZE{};
    BITMAP bm{};
    ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
    // GetIconInfo hands out new bitmaps that the caller owns, so both are deleted here.
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    // An icon without a colour bitmap keeps its two masks stacked in one bitmap of double height,
    // hence the half.
    return SIZE{bm.bmWidth, info.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
}

Layout Measure(CDpiDlg& dlg) {
    auto at = [&dlg](HWND h) {
        RECT rc{};
        ::GetWindowRect(h, &rc);
        dlg.ScreenToClient(&rc);
        return rc;
    };
    LOGFONTW lf{};
    dlg.m_fontCaption.GetLogFont(&lf);
    MINMAXINFO mmi{};
    // The size limits are asked for with the message Windows itself sends, so the dialog's real
    // answer is measured.
    dlg.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    return Layout{dlg.WindowRect(), at(dlg.m_btnClose), at(dlg.m_btnZOrder), at(dlg.m_btnMenu), at(dlg.m_container),
                  at(dlg.m_btnScrollUp), lf.lfHeight, IconBitmapSize(dlg.m_btnScrollUp.m_hIcon), mmi.ptMinTrackSize,
                  dlg.m_nFrameWidth};
}

// The layout at dpi of a window whose client area is w x h.
void ExpectLaidOutFor(const Layout& l, UINT dpi, int w, int h) {
    // The numbers below are sizes at 96 DPI. At 144 DPI with w = 375, the close button runs from
    // 375 - 39 = 336 to 375 - 12 = 363.
    auto s = [dpi](int v) { return QovScaleForDpi(v, dpi); };
    auto expect = [](const RECT& got, const RECT& want, const char* what) {
        EXPECT_TRUE(::EqualRect(&got, &want)) << what << ": " << got.left << "," << got.top << "," << got.right << ","
                                              << got.bottom << " not " << want.left << "," << want.top << ","
                                              << want.right << "," << want.bottom;
    };
    // The three buttons are 18 wide with gaps of 2, counted from the right edge, so they move with
    // the width.
    expect(l.close, RECT{w - s(26), s(5), w - s(8), s(23)}, "close");
    expect(l.zorder, RECT{w - s(46), s(5), w - s(28), s(23)}, "z-order");
    expect(l.menu, RECT{w - s(66), s(5), w - s(48), s(23)}, "menu");
    expect(l.body, RECT{s(5), s(31), w - s(23), h - s(14)}, "body");
    expect(l.up, RECT{w - s(21), h - s(50), w - s(3), h - s(32)}, "scroll up");
    EXPECT_EQ(l.icon.cx, s(16));
    EXPECT_EQ(l.icon.cy, s(16));
    EXPECT_EQ(l.minTrack.x, s(QOV_SMALLDLG_MIN_WIDTH));
    EXPECT_EQ(l.minTrack.y, s(QOV_SMALLDLG_CAPTION_HEIGHT));
    // The frame width is taken from the system for this DPI, not scaled from its value at 96.
    EXPECT_EQ(l.frame, QovGetSystemMetricsForDpi(SM_CXFRAME, dpi));
    CQovFont font;
    ASSERT_TRUE(QovCreateUIFontForDpi(font, QOV_FONT_BOLD, dpi));
    LOGFONTW lf{};
    font.GetLogFont(&lf);
    EXPECT_EQ(l.fontHeight, lf.lfHeight);
}

class SmallDlgDpi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_resources.Loaded()) << "qov_demo.exe is declared by this test program";
        ASSERT_EQ(QovGetSystemDpi(), 96u) << "the test starts from 96 DPI";
        // The window is 250 x 200, and the tests expect the client area to have the same size.
        ASSERT_TRUE(dlg.Create(nullptr, RECT{100, 100, 350, 300}));
        // While this flag is set, a DPI change leaves the rectangle alone, so it is cleared for
        // the tests that expect the suggested one to be taken.
        dlg.m_bLoading = FALSE;
        dlg.ShowWindow(SW_SHOWNA);
    }
    void TearDown() override {
        if (dlg.IsWindow()) dlg.DestroyWindow();
    }
    void ChangeDpi(UINT dpi, const RECT& suggested) {
        dlg.SendMessage(WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    }

    // Declared before the dialog and so destroyed after it, which keeps the icon module loaded for
    // as long as the dialog exists.
    DemoResources m_resources;
    CDpiDlg dlg;
};

TEST_F(SmallDlgDpi, AMonitorOf144DpiScalesEverySizeAndTakesTheSuggestedRectangle) {
    const Layout first = Measure(dlg);
    ExpectLaidOutFor(first, 96, 250, 200);

    // The suggestion is the first size times 1.5, 250 x 200 becoming 375 x 300, at another
    // position so that a move shows too.
    const RECT suggested{80, 90, 80 + 375, 90 + 300};
    ChangeDpi(144, suggested);
    EXPECT_EQ(dlg.GetDpi(), 144u);
    const Layout large = Measure(dlg);
    EXPECT_TRUE(::EqualRect(&large.window, &suggested));
    ExpectLaidOutFor(large, 144, 375, 300);

    // The caption band, its height and the sizing edges follow.
    EXPECT_EQ(dlg.CaptionHeight(), 42);
    {
        qtest::ClientPicture pic(dlg);
        const COLORREF band = pic.At(150, 1);
        EXPECT_EQ(pic.At(150, 41), band);
        // Row 42 is the first below the band and still above the body, which starts at 31 scaled
        // units, so the dialog's own background shows there.
        EXPECT_EQ(pic.At(150, 42), dlg.m_clrBackground);
    }
    // Four pixels from the left lies within the sizing edge at 144 DPI but outside it at 96, so
    // this one point shows that the edge width follows.
    POINT edge{4, 150};
    EXPECT_EQ(dlg.HitTest(edge), static_cast<UINT>(HTLEFT));
    dlg.ToggleCompactMode();
    EXPECT_EQ(dlg.WindowRect().bottom - dlg.WindowRect().top, 42);
    EXPECT_TRUE(dlg.IsCompact());
    dlg.ToggleCompactMode();
    EXPECT_EQ(dlg.WindowRect().bottom - dlg.WindowRect().top, 300);

    // Back on the first monitor everything is as it was.
    ChangeDpi(96, first.window);
    // Comparing the whole snapshot shows that no rounding error is left after going up and back.
    EXPECT_TRUE(Measure(dlg) == first);
    EXPECT_EQ(dlg.HitTest(edge), static_cast<UINT>(HTCLIENT));
}

TEST_F(SmallDlgDpi, ARememberedNormalHeightFollowsTheDpi) {
    dlg.ToggleCompactMode();
    ASSERT_EQ(dlg.m_nNormalHeight, 200);
    // The suggested height is that of the collapsed window, 28 * 1.5 = 42, so the new normal
    // height can only come from scaling the remembered 200.
    ChangeDpi(144, RECT{100, 100, 475, 142});
    EXPECT_EQ(dlg.m_nNormalHeight, 300);
    dlg.ToggleCompactMode();
    EXPECT_EQ(dlg.WindowRect().bottom - dlg.WindowRect().top, 300);
}

TEST_F(SmallDlgDpi, APlaceBeingRestoredAndADockedBarKeepTheirRectangle) {
    const RECT before = dlg.WindowRect();
    const RECT elsewhere{300, 300, 675, 600};
    dlg.m_bLoading = TRUE;
    ChangeDpi(144, elsewhere);
    RECT now = dlg.WindowRect();
    EXPECT_TRUE(::EqualRect(&before, &now));
    // Only the outer rectangle is kept: the controls are laid out for 144 DPI within the old 250 x
    // 200.
    ExpectLaidOutFor(Measure(dlg), 144, 250, 200);
    dlg.m_bLoading = FALSE;
    // With the flag cleared this brings back the first layout, so the docking part starts from 96
    // DPI.
    ChangeDpi(96, before);

    // The hook answers TRUE to every app bar message and leaves the rectangle in its data
    // unchanged, so docking does not depend on the desktop's own bars.
    QovSetAppBarMessageHook([](DWORD, APPBARDATA&) -> UINT_PTR { return TRUE; });
    dlg.DockWindow(QOV_DOCK_LEFT);
    const RECT docked = dlg.WindowRect();
    ChangeDpi(144, elsewhere);
    now = dlg.WindowRect();
    EXPECT_TRUE(::EqualRect(&docked, &now));
    EXPECT_EQ(dlg.GetDpi(), 144u);
    // Undocking comes before the hook is removed, so that messages it sends still get the hook's
    // answer.
    dlg.DockWindow(QOV_DOCK_NONE);
    QovSetAppBarMessageHook(nullptr);
}

}  // namespace
