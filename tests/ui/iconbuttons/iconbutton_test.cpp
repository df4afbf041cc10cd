// Flat icon buttons on real windows: clicks from the mouse messages, the faces of each state read
// back from WM_PRINTCLIENT.
#include "ui/QovIconButton.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/QovWindowHelpers.h"
#include "tests/support/test_paint.h"
#include "winlayer/msgmap.h"
#include "winlayer/window.h"

namespace {

constexpr UINT kId = 321;
// The three channels differ, so swapped red and blue would fail a comparison, and none is at its
// limit, so there is room for lighter and darker shades.
constexpr COLORREF kBack = RGB(200, 180, 160);
constexpr int kSize = 24;

// Hidden: the tests need no mapped window, and each one costs time under Wine.
class CParentWnd : public CQovWindowImpl<CParentWnd, CQovWindow, CQovWinTraits<WS_POPUP, 0>> {
public:
    // Both lists grow together in OnCommand: entries with the same index belong to the same
    // message.
    std::vector<WPARAM> commands;
    std::vector<HWND> senders;

    QOV_BEGIN_MSG_MAP(CParentWnd)
        QOV_MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    QOV_END_MSG_MAP()

    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
        commands.push_back(wParam);
        senders.push_back(reinterpret_cast<HWND>(lParam));
        return 0;
    }
};

// The button's face as WM_PRINTCLIENT paints it.
class Face : public qtest::ClientPicture {
public:
    // The size matches the button made in SetUp. Tests build a new Face after each change of state
    // they want to see.
    explicit Face(HWND button) : ClientPicture(button, SIZE{kSize, kSize}) {}
};

class IconButton : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.Create(nullptr, RECT{100, 100, 300, 200}));
        ASSERT_TRUE(button.Create(parent, RECT{10, 10, 10 + kSize, 10 + kSize}, nullptr, 0, 0, kId));
        // A fixed background makes the expected pixels independent of the system's colours.
        button.SetBackgroundColor(kBack);
    }
    // A test may end with the button still pressed, as the one for hot and pressed frames does, so
    // the capture is given back before the windows go.
    void TearDown() override {
        ::ReleaseCapture();
        parent.DestroyWindow();
    }
    // Client coordinates of the button for mouse messages.
    static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

    CParentWnd parent;
    CQovVistaIconButton button;
};

TEST_F(IconButton, ASystemButtonClickReachesTheParentAndTheFaceIsItsOwn) {
    wchar_t cls[64] = {};
    ::GetClassNameW(button, cls, 64);
    EXPECT_STREQ(cls, L"QovVistaIconButton");
    EXPECT_EQ(button.GetParent(), parent.m_hWnd);
    // BM_CLICK is the system button's own press and release: one click with the button's id.
    button.SendMessage(BM_CLICK);
    // The messages are sent, not posted, so the parent has recorded the command by now without any
    // pumping. ASSERT stops the test here because the next lines read element 0.
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0], MAKEWPARAM(kId, BN_CLICKED));
    EXPECT_EQ(parent.senders[0], button.m_hWnd);
    // Drawn by itself in its own colour: no system button face, no 3-D edge, no focus cue.
    button.SetFocus();
    // The picture is taken with the focus on the button, so a focus cue or a system edge would
    // show at the corners or near the left side.
    Face face(button);
    for (POINT pt : {POINT{0, 0}, POINT{kSize - 1, kSize - 1}, POINT{2, kSize / 2}, POINT{kSize / 2, kSize / 2}})
        EXPECT_EQ(face.At(pt.x, pt.y), kBack) << pt.x << "," << pt.y;
}

TEST_F(IconButton, ReleaseInsideClicksOnceWithIdCodeAndHandle) {
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    // The capture keeps mouse messages coming to the button when the pointer leaves it, which lets
    // it follow a drag and see the release.
    EXPECT_EQ(::GetCapture(), button.m_hWnd);
    EXPECT_TRUE(button.GetState() & QOV_ICONBUTTON_PRESSED);
    button.SendMessage(WM_LBUTTONUP, 0, At(6, 6));
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0], MAKEWPARAM(kId, BN_CLICKED));
    EXPECT_EQ(parent.senders[0], button.m_hWnd);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_FALSE(button.GetState() & QOV_ICONBUTTON_PRESSED);
}

TEST_F(IconButton, DragOutsideAndReleaseSendsNothing) {
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    // x is 24 + 30 = 54, well outside the 24 pixel button. Only the pressed state ends here; the
    // capture stays until the release.
    button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(kSize + 30, 5));
    EXPECT_FALSE(button.GetState() & QOV_ICONBUTTON_PRESSED);
    {
        Face face(button);  // the pressed frame is gone while outside
        EXPECT_EQ(face.At(0, kSize / 2), kBack);
        EXPECT_EQ(face.At(kSize / 2, kSize / 2), kBack);
    }
    button.SendMessage(WM_LBUTTONUP, 0, At(kSize + 30, 5));
    EXPECT_TRUE(parent.commands.empty());
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(IconButton, DragOutAndBackInClicksOnce) {
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    // Each half of the LPARAM holds -20 as 0xFFEC, which is -20 again only when read as a signed
    // 16-bit number.
    button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(-20, -20));
    button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(8, 8));
    EXPECT_TRUE(button.GetState() & QOV_ICONBUTTON_PRESSED);
    button.SendMessage(WM_LBUTTONUP, 0, At(8, 8));
    EXPECT_EQ(parent.commands.size(), 1u);
}

// ReleaseCapture makes the system tell the button at once that it lost the capture. That ends the
// press, so the later release inside the button finds nothing to complete.
TEST_F(IconButton, LosingTheCaptureEndsThePress) {
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    ::ReleaseCapture();
    EXPECT_FALSE(button.GetState() & QOV_ICONBUTTON_PRESSED);
    button.SendMessage(WM_LBUTTONUP, 0, At(5, 5));
    EXPECT_TRUE(parent.commands.empty());
}

// On a fast second click the system can send WM_LBUTTONDBLCLK in place of the second
// WM_LBUTTONDOWN. The button has to treat it as a press, or every other fast click would be lost.
TEST_F(IconButton, DoubleClickActsAsASecondPress) {
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, At(5, 5));
    button.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, At(5, 5));
    EXPECT_EQ(parent.commands.size(), 2u);
}

// A system button clicks when the space bar is released. This one must not, even with the focus.
TEST_F(IconButton, SpaceBarAndUpButtonWithoutPressDoNothing) {
    button.SetFocus();
    button.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    button.SendMessage(WM_KEYUP, VK_SPACE, 0);
    button.SendMessage(WM_LBUTTONUP, 0, At(5, 5));  // no capture: no click
    EXPECT_TRUE(parent.commands.empty());
}

TEST_F(IconButton, TheHotFrameComesWithTheMouseAndGoesWithIt) {
    button.SendMessage(WM_MOUSEMOVE, 0, At(5, 5));
    EXPECT_TRUE(button.GetState() & QOV_ICONBUTTON_HOT);
    {
        Face hot(button);
        EXPECT_NE(hot.At(kSize / 2, 0), kBack);
    }
    // Sent by hand here. From the system this message comes only after a window has asked for it
    // with TrackMouseEvent.
    button.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(button.GetState() & QOV_ICONBUTTON_HOT);
    Face plain(button);
    EXPECT_EQ(plain.At(kSize / 2, 0), kBack);
    EXPECT_EQ(plain.At(kSize / 2, kSize / 2), kBack);
}

TEST_F(IconButton, FocusBitFollowsFocus) {
    button.SetFocus();
    EXPECT_TRUE(button.GetState() & QOV_ICONBUTTON_FOCUSED);
    parent.SetFocus();
    EXPECT_FALSE(button.GetState() & QOV_ICONBUTTON_FOCUSED);
}

// The frame is two rings of one pixel. Hot, the right side has the outer ring at x = 23 and the
// inner at x = 22; pressed, the left side has them at x = 0 and x = 1.
TEST_F(IconButton, HotAndPressedFramesInShadesOfTheBackground) {
    const COLORREF d9 = QovDarkenColor(kBack, 0.9f), d7 = QovDarkenColor(kBack, 0.7f);
    {
        Face plain(button);
        EXPECT_EQ(plain.At(0, kSize / 2), kBack);
        EXPECT_EQ(plain.At(kSize / 2, 0), kBack);
    }
    button.SendMessage(WM_MOUSEMOVE, 0, At(5, 5));
    {
        Face hot(button);
        EXPECT_EQ(hot.At(kSize / 2, kSize / 2), QovLightenColor(kBack, 1.03f));
        EXPECT_EQ(hot.At(kSize / 2, 0), d7);          // outer frame over all of the button
        EXPECT_EQ(hot.At(kSize - 1, kSize / 2), d7);
        EXPECT_EQ(hot.At(kSize - 2, kSize / 2), d9);  // inner frame one pixel short on the right
    }
    // The button is still hot from the move before, so the darker centre also shows that pressed
    // wins over hot.
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    {
        Face pressed(button);
        EXPECT_EQ(pressed.At(kSize / 2, kSize / 2), QovDarkenColor(kBack, 0.95f));
        EXPECT_EQ(pressed.At(0, kSize / 2), d7);
        EXPECT_EQ(pressed.At(1, kSize / 2), d9);      // inner frame one pixel in on the left
    }
}

TEST_F(IconButton, NoFrameWhenDisabledOrFrameFlagOff) {
    // Makes the button hot first. Without that there would be no frame anyway, and its absence
    // would prove nothing.
    button.SendMessage(WM_MOUSEMOVE, 0, At(5, 5));
    button.SetFrame(FALSE);
    {
        Face face(button);
        EXPECT_EQ(face.At(kSize / 2, 0), kBack);
        EXPECT_EQ(face.At(kSize / 2, kSize / 2), kBack);
    }
    button.SetFrame(TRUE);
    button.EnableWindow(FALSE);
    EXPECT_EQ(button.GetDrawState(), QOV_ICONBUTTON_DRAW_DISABLED);
    Face face(button);
    EXPECT_EQ(face.At(kSize / 2, 0), kBack);
}

TEST_F(IconButton, IconCentredAndDisabledIconWhenSet) {
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    // The icon fields are set directly because SetIcon takes a resource number. The 16 pixel icon
    // covers 4 to 19 in both directions, so 3 and 20 are the first background pixels around it.
    button.m_hIcon = qtest::SolidIcon(red);
    button.m_bOwnIcon = TRUE;
    {
        Face face(button);
        EXPECT_EQ(face.At(4, 4), red);    // (24 - 16) / 2
        EXPECT_EQ(face.At(19, 19), red);
        EXPECT_EQ(face.At(3, 3), kBack);
        EXPECT_EQ(face.At(20, 20), kBack);
    }
    button.EnableWindow(FALSE);
    {
        Face face(button);  // no disabled icon: the normal one
        EXPECT_EQ(face.At(12, 12), red);
    }
    button.m_hDisabledIcon = qtest::SolidIcon(blue);
    button.m_bOwnDisabledIcon = TRUE;
    Face face(button);
    // Both icons are set by now, so blue shows that a disabled button prefers its own icon to the
    // normal one.
    EXPECT_EQ(face.At(12, 12), blue);
}

TEST_F(IconButton, MissingIconResourceLeavesNoIcon) {
    // Neither resource can be loaded, so both handles stay null, and painting has to cope with
    // that and leave plain background.
    button.SetIcon(59999, 16, 16);
    button.SetDisabledIcon(59998);
    EXPECT_EQ(button.m_hIcon, nullptr);
    EXPECT_EQ(button.m_hDisabledIcon, nullptr);
    Face face(button);
    EXPECT_EQ(face.At(12, 12), kBack);
}

}  // namespace
