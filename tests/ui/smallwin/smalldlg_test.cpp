// The small-window base on real windows, driven by messages: caption buttons, window menu
// commands, hit tests, compact mode, opacity, z-order and docking, painting.
#include "ui/MorvekSmallDlgBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <thread>
#include <vector>

#include "foundation/QovSettings.h"
#include "tests/support/test_paint.h"
#include "tests/support/two_monitors.h"
#include "ui/QovAppBar.h"
#include "ui/QovRegisteredMessages.h"
#include "ui/QovWindowHelpers.h"
#include "winlayer/app.h"

namespace {

// The window has no frame of its own, so its client size is the same 250 x 200, and the literal
// client points in the tests rely on these sizes: kW - 60 is x = 190, for example.
constexpr int kW = 250;
constexpr int kH = 200;
constexpr int kX = 100;
constexpr int kY = 100;

// A concrete dialog for the tests. Its overrides mostly count calls instead of storing anything,
// so a test zeroes a counter, sends a message and reads the counter once SendMessage has returned.
class CTestDlg : public CMorvekSmallDlgBase<CTestDlg> {
public:
    int saves = 0;
    int placements = 0;
    int popups = 0;
    int zorderIcons = 0;
    int parentCommands = 0;
    // The wParam of each WM_SYSCOMMAND in order of arrival, so that a test can check which command
    // a press on the border turned into.
    std::vector<WPARAM> sysCommands;
    // Public so that a test can change it between two pictures of the caption; GetWindowTitle
    // hands it to the base class.
    std::wstring title = L"QovSmallDlg";

    // The test's own handlers stand before the chain to the base class, so they see these messages
    // first.
    QOV_BEGIN_MSG_MAP(CTestDlg)
        QOV_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        // Keeps the modal move and size loops out of the tests.
        QOV_MESSAGE_HANDLER(WM_SYSCOMMAND, OnSysCommand)
        QOV_REGISTERED_MESSAGE_HANDLER(::QovNotifyParentCommand, OnParentCommand)
        QOV_CHAIN_MSG_MAP(CMorvekSmallDlgBase<CTestDlg>)
    QOV_END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
        // The layered style has to be there before SetTransparency: Windows sets an alpha value
        // only on a layered window, and does not show such a window until its attributes have been
        // set.
        ModifyStyleEx(0, WS_EX_LAYERED);
        CreateControls();
        SetTransparency(0);
        SetBackgroundColor(QOV_NOTE_YELLOW);
        return 0;
    }
    // Recording the command and returning 0 ends it here. Passed on to Windows, a move or size
    // command would start a loop that waits for the mouse, and SendMessage would not return.
    LRESULT OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL&) {
        sysCommands.push_back(wParam);
        return 0;
    }
    LRESULT OnParentCommand(UINT, WPARAM, LPARAM, BOOL&) {
        ++parentCommands;
        return 0;
    }

    // At the test width of 250 this gives x from 6 up to, but not including, 180. The 70 pixels
    // left free at the right hold the caption buttons, which is why the hit test expects HTCLIENT
    // at x = 190.
    RECT* GetCaptionRect(RECT* rc) override {
        *rc = ClientRect();
        rc->bottom = QOV_SMALLDLG_CAPTION_HEIGHT;
        rc->left += 6;
        rc->right -= 70;
        return rc;
    }
    // Reports success without storing anything; the count shows how often the base class asked for
    // the placement to be kept.
    BOOL SavePlacement() override {
        ++placements;
        return TRUE;
    }
    BOOL Save() override {
        ++saves;
        return TRUE;
    }
    std::wstring GetWindowTitle() override { return title; }
    void UpdateZOrderIcon() override { ++zorderIcons; }
    void UpdatePopupMenu(HMENU) override { ++popups; }
};

// The shell side of docking, answered in place (Wine's shell keeps no work areas).
class ShellStandIn {
public:
    // Answers each app bar message with TRUE and leaves the APPBARDATA as it was, so the rectangle
    // the bar proposes stands. The object has to live across both docking and undocking.
    ShellStandIn() {
        QovSetAppBarMessageHook([](DWORD, APPBARDATA&) -> UINT_PTR { return TRUE; });
    }
    ~ShellStandIn() { QovSetAppBarMessageHook(nullptr); }
};

using Picture = qtest::ClientPicture;

// Waits on another thread for the pop-up menu, notes where it opened and closes it.
class MenuWatcher {
public:
    // Create it before the command that opens the menu: a pop-up menu runs its own message loop
    // inside that command, so the test thread is stuck there until this thread closes the menu.
    explicit MenuWatcher(HWND owner)
        : m_thread([this, owner] {
              // Looks up to 300 times, 10 ms apart, so it gives up after about three seconds if no
              // menu appears.
              for (int i = 0; i < 300 && !m_stop; ++i) {
                  // "#32768" is the window class that Windows itself gives to pop-up menus.
                  HWND menu = ::FindWindowW(L"#32768", nullptr);
                  if (menu && ::IsWindowVisible(menu)) {
                      ::GetWindowRect(menu, &m_rect);
                      // Set after m_rect is filled, so whoever sees true can also read the
                      // rectangle.
                      m_seen = true;
                      ::PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
                      // Escape is only posted, so the menu needs time to handle it; the wait is at
                      // most 100 x 10 ms, about one second.
                      for (int j = 0; j < 100 && ::IsWindowVisible(menu); ++j) ::Sleep(10);
                      // The fallback when Escape did not close the menu: WM_CANCELMODE makes the
                      // owner leave menu mode, which lets the test thread go on.
                      if (::IsWindowVisible(menu)) ::PostMessageW(owner, WM_CANCELMODE, 0, 0);
                      return;
                  }
                  ::Sleep(10);
              }
          }) {}
    ~MenuWatcher() {
        // Ends the search early when no menu came up, so that Join does not wait for the full
        // three seconds.
        m_stop = true;
        Join();
    }
    void Join() {
        // The check lets a test call Join itself and the destructor call it again. A std::thread
        // destroyed while still joinable would end the program.
        if (m_thread.joinable()) m_thread.join();
    }
    bool Seen() const { return m_seen; }
    // Meaningful after Join and when Seen is true; until then it is the empty rectangle.
    RECT Rect() const { return m_rect; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_seen{false};
    RECT m_rect{};
    // Declared last on purpose: members are initialised in this order, and the thread starts at
    // once and uses the flags and the rectangle above.
    std::thread m_thread;
};

// Gives each test a fresh, visible dialog at a known place. The helpers send messages
// synchronously, so their effects can be checked on the next line.
class SmallDlg : public ::testing::Test {
protected:
    void SetUp() override {
        // RECT takes left, top, right and bottom, hence the sums. If creation fails, the assertion
        // keeps the test body from running.
        ASSERT_TRUE(dlg.Create(nullptr, RECT{kX, kY, kX + kW, kY + kH}));
        // While this flag is set, moving and sizing do not store the placement;
        // PlacementIsStoredOnlyAfterLoading turns it on again to check that.
        dlg.m_bLoading = FALSE;
        // SW_SHOWNA shows the window without activating it, so the setup itself causes no
        // activation handling in the dialog.
        dlg.ShowWindow(SW_SHOWNA);
    }
    void TearDown() override {
        // The window may be missing here if Create failed. Otherwise it has to go before the dlg
        // object that receives its messages.
        if (dlg.IsWindow()) dlg.DestroyWindow();
    }
    // BN_CLICKED is 0, the same code a menu command carries. Callers write 0 for menu commands and
    // leave the default for button clicks.
    LRESULT Command(UINT id, WORD code = BN_CLICKED, HWND ctl = nullptr) {
        return dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(ctl));
    }
    // A point of the client area in the screen coordinates that non-client messages carry.
    LPARAM Screen(int x, int y) {
        // With the window at (100, 100), client point (40, 10) becomes (140, 110), packed with x
        // in the low word and y in the high word.
        POINT pt{x, y};
        dlg.ClientToScreen(&pt);
        return MAKELPARAM(pt.x, pt.y);
    }
    int Height() { return dlg.WindowRect().bottom - dlg.WindowRect().top; }
    // The alpha that Windows really holds for the window. It stays 0 if the call fails, which
    // matches none of the values the tests expect.
    BYTE Alpha() {
        BYTE alpha = 0;
        DWORD flags = 0;
        ::GetLayeredWindowAttributes(dlg, nullptr, &alpha, &flags);
        return alpha;
    }
    // Reads the real window style, which can differ from GetZOrderMode: a docked bar with
    // auto-hide is topmost whatever mode the user chose.
    BOOL Topmost() { return (dlg.GetExStyle() & WS_EX_TOPMOST) != 0; }

    CTestDlg dlg;
};

TEST_F(SmallDlg, PaintsItsOwnCaptionAndHasNoTaskbarButton) {
    // No system caption or border: the whole window is client area, the caption band its own paint.
    RECT window = dlg.WindowRect(), client = dlg.ClientRect();
    // A client rectangle starts at (0, 0), so its right and bottom are its width and height; equal
    // sizes mean there is no frame around it.
    EXPECT_EQ(window.right - window.left, client.right);
    EXPECT_EQ(window.bottom - window.top, client.bottom);
    EXPECT_TRUE(dlg.GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(dlg.GetExStyle() & WS_EX_APPWINDOW);
    EXPECT_EQ(dlg.GetWindowTitle(), L"QovSmallDlg");
}

TEST_F(SmallDlg, ButtonsFollowTheRightEdgeAndTheBodyGrowsWithTheWindow) {
    // The rectangles are in client coordinates of the dialog, so the two layouts can be subtracted
    // directly.
    struct Layout {
        RECT menu, zorder, close, up, down, body;
    };
    auto layout = [this] {
        auto at = [this](HWND h) {
            RECT rc{};
            ::GetWindowRect(h, &rc);
            dlg.ScreenToClient(&rc);
            return rc;
        };
        return Layout{at(dlg.m_btnMenu), at(dlg.m_btnZOrder), at(dlg.m_btnClose),
                      at(dlg.m_btnScrollUp), at(dlg.m_btnScrollDown), at(dlg.m_container)};
    };
    const Layout small = layout();
    // Grows the window by 150 x 120 with its top-left corner fixed; the differences checked below
    // are these two numbers.
    dlg.SetWindowPos(nullptr, 0, 0, kW + 150, kH + 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const Layout large = layout();

    for (const Layout* l : {&small, &large}) {
        // Menu, z-order and close from left to right in the caption band, apart from each other.
        for (const RECT& b : {l->menu, l->zorder, l->close}) {
            EXPECT_GT(b.right - b.left, 0);
            EXPECT_GE(b.top, 0);
            EXPECT_LE(b.bottom, QOV_SMALLDLG_CAPTION_HEIGHT);
        }
        // The right side of a rectangle is exclusive, so "less than" asks for at least one free
        // pixel between neighbours.
        EXPECT_LT(l->menu.right, l->zorder.left);
        EXPECT_LT(l->zorder.right, l->close.left);
        // The body below the caption; the scroll buttons beside it, one above the other at its foot.
        EXPECT_GE(l->body.top, QOV_SMALLDLG_CAPTION_HEIGHT);
        EXPECT_GE(l->up.left, l->body.right);
        EXPECT_EQ(l->down.top, l->up.bottom);
        EXPECT_EQ(l->down.bottom, l->body.bottom);
    }
    // Resizing moves every button with the right edge and the scroll buttons with the bottom.
    for (auto [a, b] : {std::pair{small.menu, large.menu}, std::pair{small.zorder, large.zorder},
                        std::pair{small.close, large.close}}) {
        // The full 150 shows that the button keeps its distance from the right edge; the top must
        // not change, because the caption band keeps its height.
        EXPECT_EQ(b.left - a.left, 150);
        EXPECT_EQ(b.top, a.top);
    }
    for (auto [a, b] : {std::pair{small.up, large.up}, std::pair{small.down, large.down}}) {
        EXPECT_EQ(b.left - a.left, 150);
        EXPECT_EQ(b.top - a.top, 120);
    }
    // The body takes up the whole growth in both directions, which leaves the caption above it and
    // the button strip beside it at their old sizes.
    EXPECT_EQ((large.body.right - large.body.left) - (small.body.right - small.body.left), 150);
    EXPECT_EQ((large.body.bottom - large.body.top) - (small.body.bottom - small.body.top), 120);
}

TEST_F(SmallDlg, CaptionDoubleClickTogglesCompactMode) {
    // Cleared first, so that the flag found set afterwards can only come from the switch to
    // compact mode.
    dlg.SetModifiedFlag(FALSE);
    dlg.SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, Screen(40, 10));
    EXPECT_EQ(Height(), 28);
    EXPECT_TRUE(dlg.IsCompact());
    // The height before shrinking, 200, has to be remembered here, because the second double click
    // restores the window from it.
    EXPECT_EQ(dlg.m_nNormalHeight, kH);
    // The normal height is part of the look the window stores.
    EXPECT_TRUE(dlg.HasUnsavedChanges());
    EXPECT_EQ(dlg.WindowRect().top, kY);  // the top stays
    dlg.SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, Screen(40, 10));
    EXPECT_EQ(Height(), kH);

    // A double click off the caption does nothing.
    dlg.SendMessage(WM_NCLBUTTONDBLCLK, HTCLIENT, Screen(40, 100));
    EXPECT_EQ(Height(), kH);

    // A remembered height of 28 or less restores to 112.
    dlg.SetWindowPos(nullptr, 0, 0, kW, 28, SWP_NOMOVE | SWP_NOZORDER);
    // Set after the resize, so that the resize cannot overwrite it. Restoring to 28 would leave
    // the window compact with no way out, hence the fallback to a larger height.
    dlg.m_nNormalHeight = 28;
    dlg.ToggleCompactMode();
    EXPECT_EQ(Height(), 112);
}

TEST_F(SmallDlg, OpacityCommandsSetTheLayeredAlpha) {
    // The transparency is a percentage and the alpha is the rest of it on a scale of 255: for 80
    // it is (100 - 80) * 255 / 100 = 51, and for 20 it is 204.
    struct Case {
        UINT id;
        UINT transparency;
        BYTE alpha;
    } cases[] = {
        {QOV_ID_SMALLDLG_OPACITY_20, 80, 51},  {QOV_ID_SMALLDLG_OPACITY_40, 60, 102},
        {QOV_ID_SMALLDLG_OPACITY_60, 40, 153}, {QOV_ID_SMALLDLG_OPACITY_80, 20, 204},
        {QOV_ID_SMALLDLG_OPACITY_100, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Cleared in each round, so that every command has to mark the look as changed by itself.
        dlg.SetModifiedFlag(FALSE);
        EXPECT_EQ(Command(c.id, 0), 0);
        EXPECT_EQ(dlg.m_nTransparency, c.transparency);
        EXPECT_EQ(Alpha(), c.alpha);
        EXPECT_TRUE(dlg.HasUnsavedChanges());
    }
    // A stored transparency above 80 is applied as opaque.
    dlg.SetTransparency(90);
    EXPECT_EQ(dlg.m_nTransparency, 0u);
    EXPECT_EQ(Alpha(), 255);
    // The largest UINT: in unsigned arithmetic 100 minus this wraps round to 101, so the range has
    // to be checked before the alpha is worked out.
    dlg.SetTransparency(0xFFFFFFFFu);
    EXPECT_EQ(Alpha(), 255);
}

// No channel lighter, and the colour not the same.
bool Darker(COLORREF shade, COLORREF color) {
    // All three channels have to be no lighter. A shade with less red but more blue than the
    // colour does not count as darker, as that would be another hue.
    return shade != color && GetRValue(shade) <= GetRValue(color) && GetGValue(shade) <= GetGValue(color) &&
           GetBValue(shade) <= GetBValue(color);
}

TEST_F(SmallDlg, ColourCommandsPaintTheBodyWithADarkerCaptionAndMatchingButtons) {
    // A COLORREF is written 0xBBGGRR, so 0xC3FDFD has red FD, green FD and blue C3, a light
    // yellow.
    struct Case {
        UINT id;
        COLORREF color;
    } cases[] = {
        {QOV_ID_SMALLDLG_BLUE, 0xF9F0D2},   {QOV_ID_SMALLDLG_GREEN, 0xC5FECB}, {QOV_ID_SMALLDLG_PINK, 0xF4CBF4},
        {QOV_ID_SMALLDLG_PURPLE, 0xFED5D9}, {QOV_ID_SMALLDLG_WHITE, 0xFCFCFC}, {QOV_ID_SMALLDLG_YELLOW, 0xC3FDFD},
    };
    std::vector<COLORREF> captions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        dlg.SetModifiedFlag(FALSE);
        Command(c.id, 0);
        EXPECT_TRUE(dlg.HasUnsavedChanges());
        // The picture is taken anew after each command, because it holds the pixels of one moment.
        Picture pic(dlg);
        // x = 170 lies near the right end of the caption rectangle, which stops at 180, and row 1
        // is at its top; row 27 below has to show the same colour.
        const COLORREF caption = pic.At(kW - 80, 1);
        EXPECT_EQ(pic.At(20, kH / 2), c.color);
        EXPECT_EQ(pic.At(kW - 80, 27), caption);  // the band is 28 rows high
        EXPECT_EQ(pic.At(kW - 80, 28), c.color);
        EXPECT_TRUE(Darker(caption, c.color)) << std::hex << caption;
        captions.push_back(caption);
        // Caption buttons blend into the band, scroll buttons into the body.
        for (HWND b : {dlg.m_btnClose.m_hWnd, dlg.m_btnMenu.m_hWnd, dlg.m_btnZOrder.m_hWnd})
            EXPECT_EQ(Picture(b).At(0, 0), caption);
        for (HWND b : {dlg.m_btnScrollUp.m_hWnd, dlg.m_btnScrollDown.m_hWnd}) EXPECT_EQ(Picture(b).At(0, 0), c.color);
    }
    std::sort(captions.begin(), captions.end());
    // Sorting puts equal colours side by side, and std::unique returns the end only if it found no
    // such pair, so this fails as soon as two notes share a caption colour.
    EXPECT_EQ(std::unique(captions.begin(), captions.end()), captions.end());  // each note its own caption
}

// Pixels of the body's bottom-right corner that are not the body's colour.
int GripPixels(CTestDlg& dlg, int h) {
    Picture pic(dlg);
    const COLORREF back = dlg.m_clrBackground;
    int count = 0;
    for (int x = kW - 16; x < kW; ++x) {
        // The corner is 16 x 16 pixels but must not reach into the caption, whose colour would
        // count as grip. At h = 39 the rows start at max(23, 28) = 28, which leaves 11 of them.
        for (int y = (std::max)(h - 16, QOV_SMALLDLG_CAPTION_HEIGHT); y < h; ++y) {
            const COLORREF c = pic.At(x, y);
            if (c == back) continue;
            // A grip pixel has to be a darker shade of the body. This check does not stop the
            // count, so one bad pixel is reported and the rest are still looked at.
            EXPECT_TRUE(Darker(c, back)) << x << "," << y;
            ++count;
        }
    }
    return count;
}

TEST_F(SmallDlg, SizeGripOnlyAboveAClientHeightOf38) {
    EXPECT_GT(GripPixels(dlg, kH), 0);
    // The two heights on either side of the limit: 39 still has a grip, 38 has none. Without a
    // frame, the height set here is also the client height.
    for (int h : {39, 38}) {
        SCOPED_TRACE(h);
        dlg.SetWindowPos(nullptr, 0, 0, kW, h, SWP_NOMOVE | SWP_NOZORDER);
        EXPECT_EQ(GripPixels(dlg, h) > 0, h > 38);
    }
}

TEST_F(SmallDlg, HitTestOfBordersCornersAndCaption) {
    // Taken from the window instead of being fixed, so the points near the corners below move with
    // it.
    const int c = dlg.m_nFrameWidth;
    // The table needs room between its points: with a frame of 2, x = 1 and x = c - 1 would be the
    // same point at mid-height, yet the first expects HTLEFT and the second HTCLIENT.
    ASSERT_GT(c, 3);
    // Corners reach further than the straight edges. With c = 4, (3, 100) is already client area
    // while (247, 3) still counts as the top right corner; one column to the left, (246, 1) is
    // plain top. The caption begins at row c and ends after row 27, and beside its rectangle, at x
    // = 190, the buttons' area is client.
    struct Case {
        int x, y;
        LRESULT code;
    } cases[] = {
        {0, 0, HTTOPLEFT},           {kW - 1, 0, HTTOPRIGHT},      {0, kH - 1, HTBOTTOMLEFT},
        {kW - 1, kH - 1, HTBOTTOMRIGHT}, {1, kH / 2, HTLEFT},      {kW / 2, 1, HTTOP},
        {kW - 2, kH / 2, HTRIGHT},   {kW / 2, kH - 2, HTBOTTOM},   {10, c, HTCAPTION},
        {40, 27, HTCAPTION},         {40, 28, HTCLIENT},           {kW - 60, 10, HTCLIENT},
        {kW / 2, kH / 2, HTCLIENT},  {c - 1, kH / 2, HTCLIENT},  {kW - c, 1, HTTOP},  {kW - c + 1, c - 1, HTTOPRIGHT},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
        EXPECT_EQ(dlg.SendMessage(WM_NCHITTEST, 0, Screen(k.x, k.y)), k.code);
    }
}

TEST_F(SmallDlg, BorderPressesBecomeMoveAndSizeCommands) {
    // The commands are SC_MOVE (0xF010) plus HTCAPTION (2), and SC_SIZE (0xF000) plus the number
    // of the edge. That number is the hit code less 9: HTLEFT is 10 and gives 0xF001,
    // HTBOTTOMRIGHT is 17 and gives 0xF008.
    struct Case {
        UINT hit;
        WPARAM command;
    } cases[] = {
        {HTCAPTION, 0xF012},    {HTLEFT, 0xF001},     {HTRIGHT, 0xF002},     {HTTOP, 0xF003},
        {HTTOPLEFT, 0xF004},    {HTTOPRIGHT, 0xF005}, {HTBOTTOM, 0xF006},    {HTBOTTOMLEFT, 0xF007},
        {HTBOTTOMRIGHT, 0xF008},
    };
    for (const Case& k : cases) {
        dlg.sysCommands.clear();
        dlg.SendMessage(WM_NCLBUTTONDOWN, k.hit, Screen(10, 10));
        // Fatal, because the next line reads element 0 and needs it to exist.
        ASSERT_EQ(dlg.sysCommands.size(), 1u) << k.hit;
        EXPECT_EQ(dlg.sysCommands[0], k.command);
    }
    dlg.sysCommands.clear();
    // Neither the client area nor the system menu code belongs to an edge or the caption, so no
    // move or size command may follow.
    dlg.SendMessage(WM_NCLBUTTONDOWN, HTCLIENT, Screen(10, 40));
    dlg.SendMessage(WM_NCLBUTTONDOWN, HTSYSMENU, Screen(10, 40));
    EXPECT_TRUE(dlg.sysCommands.empty());
}

TEST_F(SmallDlg, MinimumTrackSizeIsTheCaption) {
    // Starts out as zeros, so the two minimum sizes checked below have to be filled in by the
    // window's answer.
    MINMAXINFO mmi{};
    dlg.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, 108);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 28);
}

TEST_F(SmallDlg, ZOrderButtonStepsNormalTopmostDesktopNormal) {
    ASSERT_EQ(dlg.GetZOrderMode(), QOV_ZORDER_NORMAL);
    // The steps depend on each other, since each one starts from the mode the last one left. Of
    // the three modes, only topmost gives the window the WS_EX_TOPMOST style.
    struct Step {
        int mode;
        BOOL topmost;
    } steps[] = {{QOV_ZORDER_TOPMOST, TRUE}, {QOV_ZORDER_DESKTOP, FALSE}, {QOV_ZORDER_NORMAL, FALSE}};
    for (const Step& s : steps) {
        dlg.SetModifiedFlag(FALSE);
        Command(QOV_IDC_SMALLDLG_ZORDER);
        EXPECT_EQ(dlg.GetZOrderMode(), s.mode);
        EXPECT_EQ(Topmost(), s.topmost);
        EXPECT_TRUE(dlg.HasUnsavedChanges());
    }
    // One icon update for each of the three steps.
    EXPECT_EQ(dlg.zorderIcons, 3);
    // The same mode again changes nothing.
    dlg.SetModifiedFlag(FALSE);
    dlg.SetZOrderMode(QOV_ZORDER_NORMAL);
    EXPECT_FALSE(dlg.HasUnsavedChanges());
    // A notification other than a click is not a click.
    Command(QOV_IDC_SMALLDLG_ZORDER, BN_DOUBLECLICKED);
    EXPECT_EQ(dlg.GetZOrderMode(), QOV_ZORDER_NORMAL);
}

TEST_F(SmallDlg, WhileDockedTheZOrderButtonChangesNothing) {
    // Declared before the dock command, so that its answers are in place when the bar registers
    // with the shell.
    ShellStandIn shell;
    Command(QOV_ID_SMALLDLG_DOCK_LEFT, 0);
    ASSERT_TRUE(dlg.m_appBar.IsDocked());
    // Counted after docking, so that an update made by docking itself is not taken for one made by
    // the button.
    int icons = dlg.zorderIcons;
    Command(QOV_IDC_SMALLDLG_ZORDER);
    EXPECT_EQ(dlg.GetZOrderMode(), QOV_ZORDER_NORMAL);
    EXPECT_FALSE(Topmost());
    EXPECT_EQ(dlg.zorderIcons, icons);
    Command(QOV_ID_SMALLDLG_DOCK_NONE, 0);
    EXPECT_FALSE(dlg.m_appBar.IsDocked());
    // Undocking puts the window back where it stood before, not at the edge it was docked to.
    EXPECT_EQ(dlg.WindowRect().left, kX);
}

TEST_F(SmallDlg, DockingWithAutoHideKeepsTheUsersZOrderMode) {
    ShellStandIn shell;
    dlg.m_appBar.SetAutoHide(TRUE);
    // The order matters little, but each round has to end undocked: the next SetZOrderMode is
    // meant for a free window.
    for (int mode : {QOV_ZORDER_NORMAL, QOV_ZORDER_TOPMOST, QOV_ZORDER_DESKTOP}) {
        SCOPED_TRACE(mode);
        dlg.SetZOrderMode(mode);
        ASSERT_EQ(dlg.GetZOrderMode(), mode);
        dlg.DockWindow(QOV_DOCK_RIGHT);
        EXPECT_TRUE(Topmost());                  // auto-hide keeps the docked bar on top...
        EXPECT_EQ(dlg.GetZOrderMode(), mode);    // ...without that becoming the user's mode
        dlg.DockWindow(QOV_DOCK_NONE);
        EXPECT_EQ(dlg.GetZOrderMode(), mode);
        // The style on the window follows the user's mode again, so the topmost style that
        // auto-hide added has to be gone for the other two modes.
        EXPECT_EQ(Topmost(), mode == QOV_ZORDER_TOPMOST);
    }
    // A mode given while docked (a stored look being loaded) applies once undocked.
    dlg.SetZOrderMode(QOV_ZORDER_NORMAL);
    dlg.DockWindow(QOV_DOCK_LEFT);
    // While docked this changes the remembered mode; the style check comes after undocking, when
    // the mode takes effect.
    dlg.SetZOrderMode(QOV_ZORDER_TOPMOST);
    EXPECT_EQ(dlg.GetZOrderMode(), QOV_ZORDER_TOPMOST);
    dlg.DockWindow(QOV_DOCK_NONE);
    EXPECT_TRUE(Topmost());
    EXPECT_EQ(dlg.GetZOrderMode(), QOV_ZORDER_TOPMOST);
}

TEST_F(SmallDlg, AutoHideCommandTogglesTheBarAndTheSetting) {
    ShellStandIn shell;
    IQovSettingsBase* settings = MorvekGetSettings();
    ASSERT_NE(settings, nullptr);
    Command(QOV_ID_SMALLDLG_DOCK_LEFT, 0);
    Command(QOV_ID_SMALLDLG_AUTO_HIDE, 0);
    EXPECT_TRUE(dlg.m_appBar.IsAutoHide());
    EXPECT_TRUE(Topmost());
    // The default passed is the opposite of the expected value, here and in the check for FALSE
    // below, so a setting that was not written at all fails the test too.
    EXPECT_TRUE(settings->GetBool(L"SmallDlg", L"WindowAutoHide", FALSE));
    EXPECT_TRUE(MorvekGetSmallDlgAutoHide());
    Command(QOV_ID_SMALLDLG_AUTO_HIDE, 0);
    EXPECT_FALSE(dlg.m_appBar.IsAutoHide());
    EXPECT_FALSE(Topmost());  // the user's mode is normal
    EXPECT_FALSE(settings->GetBool(L"SmallDlg", L"WindowAutoHide", TRUE));
    Command(QOV_ID_SMALLDLG_DOCK_NONE, 0);

    // A new window sets its bar up from the setting.
    MorvekSetSmallDlgAutoHide(TRUE);
    // Created after the setting is changed, because the bar takes its auto-hide state when the
    // window is created.
    CTestDlg second;
    ASSERT_TRUE(second.Create(nullptr, RECT{10, 10, 200, 200}));
    EXPECT_TRUE(second.m_appBar.IsAutoHide());
    second.DestroyWindow();
    // The setting outlives this test's windows, so it is put back for the tests that follow.
    MorvekSetSmallDlgAutoHide(FALSE);
}

TEST_F(SmallDlg, CloseCancelAndCloseButtonHideAndSave) {
    // Four ways to close: the window message, IDCANCEL with code 1 as an accelerator sends it, the
    // caption button and the menu command. They must all end the same way.
    struct Case {
        UINT msg;
        WPARAM wParam;
    } cases[] = {
        {WM_CLOSE, 0},
        {WM_COMMAND, MAKEWPARAM(IDCANCEL, 1)},
        {WM_COMMAND, MAKEWPARAM(QOV_IDC_SMALLDLG_CLOSE, BN_CLICKED)},
        {WM_COMMAND, MAKEWPARAM(QOV_ID_SMALLDLG_CLOSE, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        dlg.ShowWindow(SW_SHOWNA);
        dlg.SetModifiedFlag(FALSE);
        // Zeroed after the window is shown again, so that nothing from showing it is counted.
        dlg.saves = dlg.placements = 0;
        EXPECT_EQ(dlg.SendMessage(c.msg, c.wParam, 0), 0);
        EXPECT_FALSE(dlg.IsWindowVisible());
        // Closing hides the window but keeps it alive, which is also what lets the loop show it
        // again for the next case.
        EXPECT_TRUE(dlg.IsWindow());
        EXPECT_EQ(dlg.saves, 1);
        // At least one, not exactly one, because only the saving of the content is tied to a fixed
        // count here.
        EXPECT_GE(dlg.placements, 1);
        EXPECT_TRUE(dlg.HasUnsavedChanges());
    }
}

TEST_F(SmallDlg, PlacementIsStoredOnlyAfterLoading) {
    // Puts the window back into its loading state: a move and a resize made now must not overwrite
    // the stored placement.
    dlg.m_bLoading = TRUE;
    dlg.placements = 0;
    dlg.SetWindowPos(nullptr, 120, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg.SetWindowPos(nullptr, 0, 0, 260, 210, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(dlg.placements, 0);
    dlg.m_bLoading = FALSE;
    dlg.SetWindowPos(nullptr, 140, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(dlg.placements, 1);
    dlg.SetWindowPos(nullptr, 0, 0, 270, 210, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(dlg.placements, 2);
    // Neither moved nor sized: a change of z-order alone does not store the placement again.
    dlg.SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(dlg.placements, 2);
}

TEST_F(SmallDlg, DeactivationSavesAndActivationFocusesTheChild) {
    // Created under the dialog, because it needs a parent; SetChild then hands it to the
    // container.
    HWND child = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, dlg, nullptr, nullptr, nullptr);
    dlg.m_container.SetChild(child);
    dlg.saves = 0;
    // The message is sent directly, so the test does not depend on which window the system really
    // activates.
    dlg.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(dlg.saves, 1);
    dlg.SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(::GetFocus(), child);
}

TEST_F(SmallDlg, ShowWindowExKeepsAWindowOnItsMonitorAndBringsAStrayOneBack) {
    qtest::TwoMonitors monitors;
    // A window out of reach is pushed back just far enough and keeps its size: 3500 to 3750 ends
    // at 3200 and so starts at 2950, and one at top 1100 with height 150 ends at the work area's
    // bottom, 1040, and so starts at 890. The 10 x 5 window gets 300 x 200 instead.
    struct Case {
        RECT stored;
        RECT shown;
    } cases[] = {
        {{2400, -100, 2650, 50}, {2400, -100, 2650, 50}},   // on the second monitor: stays there
        {{1800, 300, 2050, 450}, {1800, 300, 2050, 450}},   // across both
        {{3500, 100, 3750, 250}, {2950, 100, 3200, 250}},   // right of the second: onto it
        {{-600, -900, -590, -895}, {0, 0, 300, 200}},       // nowhere and too small: a usable size
        {{400, 1100, 650, 1250}, {400, 890, 650, 1040}},    // below the primary: above its task bar
        {{300, -60, 550, 90}, {300, 0, 550, 150}},          // its caption above every monitor
        {{-246, 300, 4, 450}, {0, 300, 250, 450}},          // a sliver of its caption on the screen
    };
    dlg.ShowWindow(SW_HIDE);  // once: each hiding of a shown window costs time under Wine
    for (const Case& c : cases) {
        SCOPED_TRACE(qtest::RectText(c.stored));
        dlg.SetWindowPos(nullptr, c.stored, SWP_NOZORDER | SWP_NOACTIVATE);
        // Moving the window is not what is being tested, so saves are counted from here; showing
        // has to save exactly once.
        dlg.saves = 0;
        EXPECT_TRUE(dlg.ShowWindowEx());
        EXPECT_TRUE(dlg.IsWindowVisible());
        EXPECT_EQ(dlg.saves, 1);
        RECT rc = dlg.WindowRect();
        EXPECT_TRUE(::EqualRect(&rc, &c.shown)) << qtest::RectText(rc);
    }
}

// A monitor unplugged or made smaller while the window stands on it: the window comes back onto
// what is left, as at a start; one still within reach stays.
TEST_F(SmallDlg, ADisplayChangeBringsAWindowBackFromAMonitorThatWentAway) {
    qtest::TwoMonitors monitors;
    const RECT onSecond{2400, -100, 2650, 50}, onPrimary{300, 200, 550, 350};
    // The counterpart: it stands on the monitor that remains, gets the same message and must not
    // move.
    CTestDlg other;
    ASSERT_TRUE(other.Create(nullptr, onPrimary));
    other.ShowWindow(SW_SHOWNA);
    dlg.SetWindowPos(nullptr, onSecond, SWP_NOZORDER | SWP_NOACTIVATE);
    // The list has to change before WM_DISPLAYCHANGE is sent, because the window looks at the
    // monitors while it handles that message.
    QovSetMonitorListHook([] { return std::vector<QovMonitorArea>{qtest::kPrimaryMonitor}; });
    ::SendMessageW(dlg, WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
    ::SendMessageW(other, WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
    // Pushed left until its right edge is at 1920, so it starts at 1920 - 250 = 1670, and down
    // from -100 to 0; the size of 250 x 150 stays.
    const RECT back{1670, 0, 1920, 150}, moved = dlg.WindowRect(), stayed = other.WindowRect();
    EXPECT_TRUE(::EqualRect(&moved, &back)) << qtest::RectText(moved);
    EXPECT_TRUE(::EqualRect(&stayed, &onPrimary)) << qtest::RectText(stayed);
    other.DestroyWindow();
}

// The caption shows a title as typed: an "&" is drawn, not taken for the mark of an underline.
TEST_F(SmallDlg, TheCaptionDrawsEveryAmpersandOfTheTitle) {
    RECT caption{};
    dlg.GetCaptionRect(&caption);
    // How far right the caption's text reaches from the caption's left edge.
    auto reach = [&](const std::wstring& title) {
        dlg.title = title;
        qtest::ClientPicture picture(dlg);
        // The top-left pixel of the caption serves as its plain colour; whatever differs from it
        // counts as text.
        const COLORREF band = picture.At(caption.left, 0);
        // Ends one past the rightmost column with text, so an empty caption gives a reach of 0.
        int right = caption.left;
        for (int x = caption.left; x < caption.right; ++x)
            for (int y = 0; y < caption.bottom; ++y)
                if (picture.At(x, y) != band) right = x + 1;
        return right - caption.left;
    };
    const int one = reach(L"&"), three = reach(L"&&&");
    EXPECT_GT(one, 0) << "a lone \"&\" is not drawn";
    // Read as underline marks, "&&&" would show a single sign and be about as wide as "&". The
    // check asks for at least two and a half times the width: if one sign reaches 10 pixels, three
    // have to reach 25.
    EXPECT_GE(three * 2, one * 5) << "\"&&&\" is drawn as fewer signs: " << one << " vs " << three;
}

// Shown without activation the window still comes on top and is saved, and the active window stays
// active; the usual form activates it.
TEST_F(SmallDlg, ShowWindowExWithoutActivationComesOnTopAndLeavesTheActiveWindow) {
    // Overlaps dlg by design: it is 40 pixels further right and down, and is the window that has
    // to stay active.
    CTestDlg active;
    ASSERT_TRUE(active.Create(nullptr, RECT{kX + 40, kY + 40, kX + 40 + kW, kY + 40 + kH}));
    active.m_bLoading = FALSE;
    dlg.ShowWindow(SW_HIDE);
    active.ShowWindowEx();
    // The rest of the test means nothing unless this window really is active, so a failure here
    // stops it.
    ASSERT_EQ(::GetActiveWindow(), active.m_hWnd);
    dlg.saves = 0;
    EXPECT_TRUE(dlg.ShowWindowEx(FALSE));
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(dlg.saves, 1);
    EXPECT_EQ(::GetActiveWindow(), active.m_hWnd);
    bool activeBelow = false;
    // Walks down the z-order from dlg. Finding the active window on the way proves that dlg lies
    // above it; the walk ends there or after the last window.
    for (HWND h = ::GetWindow(dlg, GW_HWNDNEXT); h && !activeBelow; h = ::GetWindow(h, GW_HWNDNEXT)) activeBelow = h == active.m_hWnd;
    EXPECT_TRUE(activeBelow);
    EXPECT_TRUE(dlg.ShowWindowEx());
    EXPECT_EQ(::GetActiveWindow(), dlg.m_hWnd);
    active.DestroyWindow();
}

TEST_F(SmallDlg, PlaceRandomlyStaysInTheWorkAreaOfTheWindowsMonitor) {
    qtest::TwoMonitors monitors;
    // The place is random, so the test checks limits instead of a position. On the primary
    // monitor, for a width of 300, the left edge may lie between 0 and 1920 - 40 - 300 = 1580.
    struct Case {
        RECT before;
        RECT work;
        SIZE size;
    } cases[] = {
        {{0, 0, 8, 8}, qtest::kPrimaryMonitor.work, {300, 200}},      // no size yet: the default one
        {{2500, 100, 2750, 250}, qtest::kSecondMonitor.work, {250, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qtest::RectText(c.before));
        dlg.SetWindowPos(nullptr, c.before, SWP_NOZORDER | SWP_NOACTIVATE);
        dlg.PlaceRandomly();
        RECT rc = dlg.WindowRect();
        EXPECT_EQ(rc.right - rc.left, c.size.cx);
        EXPECT_EQ(rc.bottom - rc.top, c.size.cy);
        // A 40-pixel margin stays free at the right and bottom.
        EXPECT_GE(rc.left, c.work.left);
        EXPECT_GE(rc.top, c.work.top);
        EXPECT_LE(rc.right, c.work.right - 40) << qtest::RectText(rc);
        EXPECT_LE(rc.bottom, c.work.bottom - 40) << qtest::RectText(rc);
    }
    // Wider than the second monitor's work area: its corner.
    dlg.SetWindowPos(nullptr, 2000, 0, 1300, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    // At 1300 wide there is no room left to choose from, so the range for the left edge would be
    // negative; the window goes to the corner instead.
    dlg.PlaceRandomly();
    EXPECT_EQ(dlg.WindowRect().left, qtest::kSecondMonitor.work.left);
    EXPECT_EQ(dlg.WindowRect().top, qtest::kSecondMonitor.work.top);
}

TEST_F(SmallDlg, DockingUsesTheEdgeOfTheWindowsMonitor) {
    qtest::TwoMonitors monitors;
    ShellStandIn shell;
    // x = 2400 is on the second monitor, so docking left has to use that monitor's left edge and
    // not the one of the whole desktop.
    dlg.SetWindowPos(nullptr, 2400, 0, kW, kH, SWP_NOZORDER | SWP_NOACTIVATE);
    Command(QOV_ID_SMALLDLG_DOCK_LEFT, 0);
    RECT rc = dlg.WindowRect();
    const RECT& second = qtest::kSecondMonitor.monitor;
    // The docked bar keeps its width of 250 and takes the full height of the monitor.
    RECT expected{second.left, second.top, second.left + kW, second.bottom};
    EXPECT_TRUE(::EqualRect(&rc, &expected)) << qtest::RectText(rc);
    Command(QOV_ID_SMALLDLG_DOCK_NONE, 0);
    rc = dlg.WindowRect();
    expected = RECT{2400, 0, 2400 + kW, kH};
    EXPECT_TRUE(::EqualRect(&rc, &expected)) << qtest::RectText(rc);
}

// A display that changes while the window is docked: undocking brings it back where its caption can
// be grabbed, not where a sliver of it stands on what is left of the screen.
TEST_F(SmallDlg, UndockingAfterADisplayChangeBringsTheCaptionWithinReach) {
    qtest::TwoMonitors monitors;
    ShellStandIn shell;
    dlg.SetWindowPos(nullptr, 2400, 0, kW, kH, SWP_NOZORDER | SWP_NOACTIVATE);
    Command(QOV_ID_SMALLDLG_DOCK_LEFT, 0);
    // The second monitor goes; the primary, wider now, ends 4 px into where the window stood.
    static const QovMonitorArea wider{{0, 0, 2404, 1080}, {0, 0, 2404, 1040}};
    QovSetMonitorListHook([] { return std::vector<QovMonitorArea>{wider}; });
    Command(QOV_ID_SMALLDLG_DOCK_NONE, 0);
    // The place to return to, 2400 to 2650, would show just 4 pixels of the caption. The window is
    // moved left until it ends at 2404, so it starts at 2154.
    const RECT rc = dlg.WindowRect(), expected{2404 - kW, 0, 2404, kH};
    EXPECT_TRUE(::EqualRect(&rc, &expected)) << qtest::RectText(rc);
}

// The compact window restored after its screen became smaller: within the work area, bottom edge
// and all; one that fits keeps its top.
TEST_F(SmallDlg, ACompactWindowIsRestoredWithinItsWorkArea) {
    static const QovMonitorArea small{{0, 0, 800, 600}, {0, 0, 800, 560}};
    // Restored downwards from the top where it fits. From 500 a height of 300 would end at 800,
    // past the work area's 560, so the top moves up to 260. A height of 900 is cut to the whole
    // work area, 0 to 560.
    const struct {
        const char* name;
        int top, normalHeight;
        RECT expected;
    } cases[] = {
        {"fits", 100, 300, {10, 100, 10 + kW, 400}},
        {"near the bottom", 500, 300, {10, 260, 10 + kW, 560}},
        {"taller than the screen", 100, 900, {10, 0, 10 + kW, 560}},
    };
    QovSetMonitorListHook([] { return std::vector<QovMonitorArea>{small}; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A height of 28 makes the window compact, so the toggle below restores it instead of
        // shrinking it. The normal height is set afterwards, so that this resize cannot change it.
        dlg.SetWindowPos(nullptr, 10, c.top, kW, 28, SWP_NOZORDER | SWP_NOACTIVATE);
        dlg.m_nNormalHeight = c.normalHeight;
        dlg.ToggleCompactMode();
        const RECT rc = dlg.WindowRect();
        EXPECT_TRUE(::EqualRect(&rc, &c.expected)) << qtest::RectText(rc);
    }
    // This test sets the monitor list itself, without a TwoMonitors object, so it also has to
    // remove it; later tests would otherwise see the small screen.
    QovSetMonitorListHook(nullptr);
}

// Adds a list box with far more rows than the body can show, so that there is something to scroll.
// It is a child window and goes away with the dialog.
class SmallDlgScroll : public SmallDlg {
protected:
    void SetUp() override {
        SmallDlg::SetUp();
        // LBS_NOINTEGRALHEIGHT lets the list take exactly the height it is given. Otherwise a list
        // box shrinks to whole rows, and its height would not match the container's. The 10 x 10
        // size is temporary.
        list = ::CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0,
                                 10, 10, dlg, nullptr, nullptr, nullptr);
        for (int i = 0; i < 60; ++i) ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"item"));
        dlg.m_container.SetChild(list);
        // Called after the items are in and the list is placed, because the state of the buttons
        // depends on both.
        dlg.UpdateScrollButtons();
    }
    int Top() { return static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0)); }

    HWND list = nullptr;
};

TEST_F(SmallDlgScroll, ContainerHidesTheChildsScrollBar) {
    EXPECT_EQ(::GetParent(list), dlg.m_container.m_hWnd);
    RECT child{}, box = dlg.m_container.ClientRect();
    ::GetClientRect(list, &child);
    RECT outer{};
    ::GetWindowRect(list, &outer);
    // The list is made wider than its container by one scroll bar, so the bar falls outside the
    // container and is cut off; with a 17-pixel bar the list is 17 pixels wider.
    EXPECT_EQ(outer.right - outer.left, box.right + ::GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(outer.bottom - outer.top, box.bottom);
}

TEST_F(SmallDlgScroll, ButtonsFollowTheChildsScrollPosition) {
    EXPECT_TRUE(dlg.m_btnScrollUp.IsWindowVisible());
    EXPECT_TRUE(dlg.m_btnScrollDown.IsWindowVisible());
    // At the first row there is nothing above, so up is disabled but still visible; buttons are
    // hidden only when nothing can scroll or the window is compact.
    EXPECT_FALSE(dlg.m_btnScrollUp.IsWindowEnabled());
    EXPECT_TRUE(dlg.m_btnScrollDown.IsWindowEnabled());

    Command(QOV_IDC_SMALLDLG_SCROLL_DOWN);
    EXPECT_EQ(Top(), 1);
    // Tells the dialog that the child's position has changed, which makes it look at the buttons
    // again.
    dlg.SendMessage(::QovClientScrollChanged);
    EXPECT_TRUE(dlg.m_btnScrollUp.IsWindowEnabled());
    Command(QOV_IDC_SMALLDLG_SCROLL_UP);
    EXPECT_EQ(Top(), 0);

    // At the bottom only scroll up is left.
    ::SendMessageW(list, WM_VSCROLL, SB_BOTTOM, 0);
    // The message above went straight to the list, so the dialog is told to refresh its buttons
    // here.
    dlg.UpdateScrollButtons();
    EXPECT_TRUE(dlg.m_btnScrollUp.IsWindowEnabled());
    EXPECT_FALSE(dlg.m_btnScrollDown.IsWindowEnabled());

    // Compact mode hides both.
    dlg.ToggleCompactMode();
    EXPECT_FALSE(dlg.m_btnScrollUp.IsWindowVisible());
    EXPECT_FALSE(dlg.m_btnScrollDown.IsWindowVisible());
    dlg.ToggleCompactMode();
    EXPECT_TRUE(dlg.m_btnScrollUp.IsWindowVisible());

    // Nothing to scroll: both hidden.
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    dlg.UpdateScrollButtons();
    EXPECT_FALSE(dlg.m_btnScrollUp.IsWindowVisible());
    EXPECT_FALSE(dlg.m_btnScrollDown.IsWindowVisible());
}

TEST_F(SmallDlgScroll, ContainerPassesScrollAndCommandMessagesToTheWindow) {
    dlg.parentCommands = 0;
    ::SendMessageW(dlg.m_container, ::QovNotifyParentCommand, 1, 2);
    EXPECT_EQ(dlg.parentCommands, 1);
    ::SendMessageW(list, WM_VSCROLL, SB_BOTTOM, 0);
    ::SendMessageW(dlg.m_container, ::QovClientScrollChanged, 0, 0);
    // The list is at its end and the message went to the container, so the button can be disabled
    // only if the container passed the message on to the dialog.
    EXPECT_FALSE(dlg.m_btnScrollDown.IsWindowEnabled());
}

// A child that notes the notifications reflected back to it.
class CProbeChild : public CQovWindowImpl<CProbeChild> {
public:
    std::vector<UINT> reflected;
    QOV_BEGIN_MSG_MAP(CProbeChild)
        QOV_MESSAGE_RANGE_HANDLER(QOV_OCM__BASE, QOV_OCM__BASE + WM_USER - 1, OnReflected)
    QOV_END_MSG_MAP()
    LRESULT OnReflected(UINT uMsg, WPARAM, LPARAM, BOOL&) {
        reflected.push_back(uMsg);
        return 0;
    }
};

TEST_F(SmallDlg, ContainerReflectsTheChildsNotifications) {
    CProbeChild child;
    // The id 77 is used again in the messages below, as a real control would send its own id.
    ASSERT_TRUE(child.Create(dlg, RECT{0, 0, 10, 10}, nullptr, 0, 0, 77));
    dlg.m_container.SetChild(child);
    // Sent to the container because a control notifies its parent, and after SetChild that is the
    // container.
    dlg.m_container.SendMessage(WM_COMMAND, MAKEWPARAM(77, EN_CHANGE), reinterpret_cast<LPARAM>(child.m_hWnd));
    NMHDR nm{child.m_hWnd, 77, NM_CLICK};
    dlg.m_container.SendMessage(WM_NOTIFY, 77, reinterpret_cast<LPARAM>(&nm));
    // Fatal, because the two lines below read both entries.
    ASSERT_EQ(child.reflected.size(), 2u);
    EXPECT_EQ(child.reflected[0], QOV_OCM_COMMAND);
    EXPECT_EQ(child.reflected[1], QOV_OCM_NOTIFY);
    // The child object is local to the test while the dialog lives on until TearDown, so its
    // window has to be destroyed before the object goes.
    child.DestroyWindow();
}

// Gives the dialog a menu built in code, so that these tests do not depend on a menu resource.
class SmallDlgMenu : public SmallDlg {
protected:
    void SetUp() override {
        SmallDlg::SetUp();
        // The commands sit in the first submenu of a bar, the same shape the menu from the
        // program's resources has.
        HMENU bar = ::CreateMenu();
        HMENU popup = ::CreatePopupMenu();
        ::AppendMenuW(popup, MF_STRING, QOV_ID_SMALLDLG_GREEN, L"Green");
        ::AppendMenuW(popup, MF_STRING, QOV_ID_SMALLDLG_CLOSE, L"Close");
        ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), L"Menu");
        // The popup belongs to the bar it was added to, so it is destroyed together with the bar
        // and needs no owner of its own.
        dlg.m_menu.Attach(bar);
        // Has to be nonzero: with 0 the button opens nothing even though a menu is attached.
        dlg.m_nMenuId = 222;
    }
};

TEST_F(SmallDlgMenu, MenuButtonOpensBelowTheButtonsLeftEdge) {
    RECT button = dlg.m_btnMenu.WindowRect();
    // Started first, because the command below does not return until the menu has closed.
    MenuWatcher watcher(dlg);
    Command(QOV_IDC_SMALLDLG_MENU, BN_CLICKED, dlg.m_btnMenu);
    watcher.Join();
    // UpdatePopupMenu runs once for each opening, so this count also tells whether a menu was
    // about to open.
    EXPECT_EQ(dlg.popups, 1);
    ASSERT_TRUE(watcher.Seen());
    EXPECT_EQ(watcher.Rect().left, button.left);
    EXPECT_EQ(watcher.Rect().top, button.bottom);
}

TEST_F(SmallDlgMenu, RightPressOnTheCaptionOpensAtTheCursor) {
    ::SetCursorPos(kX + 40, kY + 12);
    MenuWatcher watcher(dlg);
    dlg.SendMessage(WM_NCRBUTTONDOWN, HTCAPTION, Screen(40, 12));
    watcher.Join();
    ASSERT_TRUE(watcher.Seen());
    // The menu opens at the cursor position set above, which is the same screen point the message
    // carries.
    EXPECT_EQ(watcher.Rect().left, kX + 40);
    EXPECT_EQ(watcher.Rect().top, kY + 12);

    // Elsewhere nothing opens.
    dlg.SendMessage(WM_NCRBUTTONDOWN, HTCLIENT, Screen(40, 100));
    // Still the one call from the first press.
    EXPECT_EQ(dlg.popups, 1);
}

TEST_F(SmallDlgMenu, NoMenuWithoutAResourceId) {
    dlg.m_nMenuId = 0;
    Command(QOV_IDC_SMALLDLG_MENU, BN_CLICKED, dlg.m_btnMenu);
    EXPECT_EQ(dlg.popups, 0);
    // An id without a resource shows nothing either.
    dlg.m_menu.DestroyMenu();
    // The attached menu was destroyed first, so the dialog has nothing left to show and depends on
    // a resource that does not exist.
    dlg.m_nMenuId = 59999;
    Command(QOV_IDC_SMALLDLG_MENU, BN_CLICKED, dlg.m_btnMenu);
    EXPECT_EQ(dlg.popups, 0);
}

}  // namespace

namespace {

// The demo program's icons and menu stand in for the program module's resources.
class ProgramResources {
public:
    // Loaded as data, so the program's resources can be read but none of its code runs. The
    // previous resource module is remembered to be put back later.
    ProgramResources()
        : m_module(::LoadLibraryExW(L"qov_demo.exe", nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)),
          m_previous(QovGetAppModule().GetResourceInstance()) {
        if (m_module) QovGetAppModule().SetResourceInstance(m_module);
    }
    ~ProgramResources() {
        // The old module is put back before the library is freed, so that the resource instance
        // does not point to a module that is gone.
        QovGetAppModule().SetResourceInstance(m_previous);
        if (m_module) ::FreeLibrary(m_module);
    }
    bool Loaded() const { return m_module != nullptr; }

private:
    HMODULE m_module;
    HINSTANCE m_previous;
};

TEST(SmallDlgResources, IconsAndMenuComeFromTheProgramModule) {
    // Has to come before the dialog, which loads its icons when it is created, and is destroyed
    // after it.
    ProgramResources resources;
    ASSERT_TRUE(resources.Loaded()) << "qov_demo.exe is declared by this test program";
    CTestDlg dlg;
    dlg.m_nMenuId = 222;
    ASSERT_TRUE(dlg.Create(nullptr, RECT{kX, kY, kX + kW, kY + kH}));
    // The normal and the disabled icon are loaded separately, and up and down must not share one.
    EXPECT_NE(dlg.m_btnScrollUp.m_hIcon, nullptr);
    EXPECT_NE(dlg.m_btnScrollUp.m_hDisabledIcon, nullptr);
    EXPECT_NE(dlg.m_btnScrollDown.m_hIcon, nullptr);
    EXPECT_NE(dlg.m_btnScrollDown.m_hDisabledIcon, nullptr);
    EXPECT_NE(dlg.m_btnScrollUp.m_hIcon, dlg.m_btnScrollDown.m_hIcon);
    EXPECT_NE(dlg.SendMessage(WM_GETICON, ICON_BIG), 0);
    EXPECT_NE(dlg.SendMessage(WM_GETICON, ICON_SMALL), 0);

    dlg.ShowWindow(SW_SHOWNA);
    MenuWatcher watcher(dlg);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(QOV_IDC_SMALLDLG_MENU, BN_CLICKED), reinterpret_cast<LPARAM>(dlg.m_btnMenu.m_hWnd));
    watcher.Join();
    EXPECT_TRUE(watcher.Seen());
    EXPECT_EQ(dlg.popups, 1);
    ASSERT_FALSE(dlg.m_menu.IsNull());
    EXPECT_EQ(::GetMenuState(dlg.m_menu.GetSubMenu(0), QOV_ID_SMALLDLG_GREEN, MF_BYCOMMAND) & MF_POPUP, 0u);
    // GetMenuState returns 0xFFFFFFFF for an item that does not exist, so this proves that the
    // green command is in the first submenu.
    EXPECT_NE(::GetMenuState(dlg.m_menu.GetSubMenu(0), QOV_ID_SMALLDLG_GREEN, MF_BYCOMMAND), 0xFFFFFFFFu);
    dlg.DestroyWindow();
}

}  // namespace
