// Double-buffered painting and the GDI holders.
#include "winlayer/dblbuf.h"
#include "winlayer/gdi.h"
#include "winlayer/window.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kFill = RGB(10, 200, 30);
constexpr COLORREF kDot = RGB(250, 0, 0);

// Each message goes to the chained double-buffer map, which calls DoPaint back with the DC to draw
// on. The public members record that call for the tests.
class CPaintWnd : public CQovWindowImpl<CPaintWnd, CQovWindow, CQovWinTraits<WS_POPUP, 0>>,
                  public CQovDoubleBufferImpl<CPaintWnd> {
public:
    int paints = 0;
    HDC lastDC = nullptr;
    RECT lastClip{};

    QOV_BEGIN_MSG_MAP(CPaintWnd)
        QOV_CHAIN_MSG_MAP(CQovDoubleBufferImpl<CPaintWnd>)
    QOV_END_MSG_MAP()

    void DoPaint(HDC dc) {
        ++paints;
        // Kept for comparison only; the tests never draw on it once DoPaint has returned.
        lastDC = dc;
        ::GetClipBox(dc, &lastClip);
        CQovDCHandle h(dc);
        // Fills the whole client area whatever the clip box is. The dot has to follow, as the fill
        // would paint over it.
        h.FillSolidRect(ClientRect(), kFill);
        h.SetPixel(3, 3, kDot);
    }
};

// A 24-bit memory DC filled white, standing in for a printer or screenshot target.
struct Target {
    // The bitmap is declared after the DC, so it is destroyed first. GDI does not delete a bitmap
    // that is still selected, which is why the destructor puts the old one back before the members
    // go.
    CQovDC dc;
    CQovBitmap bitmap;
    HGDIOBJ old = nullptr;
    Target(int cx, int cy) {
        CQovClientDC screen(nullptr);
        dc.CreateCompatibleDC(screen);
        // Made from the screen, not from dc: a new memory DC holds a monochrome bitmap, and one
        // compatible with it would be monochrome too.
        bitmap.CreateCompatibleBitmap(screen, cx, cy);
        old = dc.SelectObject(bitmap);
        dc.FillSolidRect(RECT{0, 0, cx, cy}, RGB(255, 255, 255));
    }
    ~Target() { dc.SelectObject(old); }
};

TEST(DoubleBuffer, PrintClientPaintsThroughAMemoryBitmap) {
    CPaintWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, RECT{0, 0, 40, 30}));
    Target target(40, 30);

    EXPECT_EQ(wnd.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(target.dc.m_hDC)), 1);
    EXPECT_EQ(target.dc.GetPixel(0, 0), RGB(255, 255, 255));  // no erase
    EXPECT_EQ(wnd.paints, 0);

    wnd.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(target.dc.m_hDC), PRF_CLIENT);
    EXPECT_EQ(wnd.paints, 1);
    EXPECT_NE(wnd.lastDC, target.dc.m_hDC);  // drawn elsewhere, copied in one piece
    EXPECT_EQ(target.dc.GetPixel(0, 0), kFill);
    // The last pixel of the 40 by 30 area, so the copy reached the far corner as well.
    EXPECT_EQ(target.dc.GetPixel(39, 29), kFill);
    EXPECT_EQ(target.dc.GetPixel(3, 3), kDot);
    wnd.DestroyWindow();
}

TEST(DoubleBuffer, PaintMessageUsesTheUpdateRegion) {
    CPaintWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, RECT{0, 0, 60, 50}));
    wnd.ShowWindow(SW_SHOWNOACTIVATE);
    wnd.UpdateWindow();
    // Showing the window may already have painted it, so the check below counts from here instead
    // of from zero.
    int before = wnd.paints;
    RECT part{10, 20, 30, 40};
    wnd.InvalidateRect(&part, FALSE);
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.paints, before + 1);
    // The memory DC covers just the invalid part, in client coordinates.
    EXPECT_TRUE(::EqualRect(&wnd.lastClip, &part)) << wnd.lastClip.left << "," << wnd.lastClip.top << ","
                                                   << wnd.lastClip.right << "," << wnd.lastClip.bottom;
    wnd.DestroyWindow();
}

TEST(GdiHolders, SelectionIsUndoneAtScopeEnd) {
    Target target(8, 8);
    HGDIOBJ penBefore = ::GetCurrentObject(target.dc, OBJ_PEN);
    CQovPen pen;
    ASSERT_TRUE(pen.CreatePen(PS_SOLID, 1, kDot));
    {
        // Locals go in reverse order: the saved DC state comes back first, with the pen still
        // selected, then the earlier pen. The pen itself lives outside the block and is out of the
        // DC before it is deleted.
        CQovSelectObject select(target.dc, pen);
        EXPECT_EQ(::GetCurrentObject(target.dc, OBJ_PEN), pen.Handle());
        CQovSaveDC save(target.dc);
        target.dc.SetTextColor(kFill);
    }
    EXPECT_EQ(::GetCurrentObject(target.dc, OBJ_PEN), penBefore);

    // Ownership moves; the moved-from holder frees nothing.
    CQovBrush a;
    a.CreateSolidBrush(kFill);
    HBRUSH handle = a;
    CQovBrush b(std::move(a));
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(b.Handle(), handle);
    LOGBRUSH lb{};
    // GetObjectW fills the structure only for a living brush, so the move did not delete it.
    EXPECT_EQ(::GetObjectW(b, sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
    EXPECT_EQ(lb.lbColor, kFill);
}

TEST(GdiHolders, MenuAndImageList) {
    CQovMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 10, L"&Left");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 11, L"Right");
    // The separator counts as an item.
    EXPECT_EQ(menu.GetMenuItemCount(), 3);
    EXPECT_EQ(menu.GetMenuString(10, MF_BYCOMMAND), L"&Left");
    menu.CheckMenuItem(11, MF_BYCOMMAND | MF_CHECKED);
    EXPECT_TRUE(menu.GetMenuState(11, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(menu.GetMenuState(10, MF_BYCOMMAND) & MF_CHECKED);

    CQovImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2));
    CQovBitmap bmp;
    {
        CQovClientDC screen(nullptr);
        bmp.CreateCompatibleBitmap(screen, 16, 16);
    }
    // Returns the index of the first image added. The list copies the pixels, so the same bitmap
    // can go in twice, as 0 and then 1.
    EXPECT_EQ(images.AddMasked(bmp, RGB(255, 0, 255)), 0);
    EXPECT_EQ(images.AddMasked(bmp, RGB(255, 0, 255)), 1);
    int cx = 0, cy = 0;
    EXPECT_TRUE(images.GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(images.GetImageCount(), 2);
}

}  // namespace
