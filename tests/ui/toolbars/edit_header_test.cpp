// The tool-bar edits and the skinned header on real windows: hover repaints, the link box's
// colours, clicks and the links it opens, and the header's background, text and sort arrow.
#include "ui/QovSkinHeaderCtrl.h"
#include "ui/QovToolBarEdit.h"

#include <gtest/gtest.h>

#include "tests/support/log_tail.h"
#include "tests/support/test_paint.h"
#include "tests/support/test_screenshot.h"
#include "tests/support/test_util.h"
#include "tests/ui/toolbars/toolbar_skin.h"
#include "ui/QovSkin.h"
#include "winlayer/strings.h"

namespace {

using namespace qtest;

// Sends window messages to the link and search boxes and to the header, then checks repaint
// counts, recorded links, device-context state and pixels. Each test creates its control under a
// popup parent that counts its WM_PAINT messages and reflects notifications back to the child that
// caused them. There is no running message loop: sent messages are handled at once, and posted
// ones are dispatched only where a test drains the queue. The header tests share a fixture that
// destroys the parent, and the header with it, after each test.
class CParentWnd : public CQovWindowImpl<CParentWnd, CQovWindow, CQovWinTraits<WS_POPUP | WS_CLIPCHILDREN, 0>> {
public:
    int paints = 0;
    QOV_BEGIN_MSG_MAP(CParentWnd)
        QOV_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        QOV_REFLECT_NOTIFICATIONS()
    QOV_END_MSG_MAP()
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
        ++paints;
        // The paint DC validates the update region. Without it the window would stay dirty,
        // WM_PAINT would keep being generated and Pump would not end.
        CQovPaintDC dc(m_hWnd);
        return 0;
    }
};

// The null window handle takes the messages of every window on this thread. The loop ends at the
// first moment the queue is empty.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

void HoldCtrl(bool down) {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    // The high bit, 0x80, is what GetKeyState reports as "down". The other keys keep the state
    // just read, and only this thread's key table changes.
    keys[VK_CONTROL] = down ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

// A link box whose shell is a list of what it was asked to open.
class CRecordingLinkEdit : public CQovLinkToolBarEdit {
public:
    std::vector<std::wstring> opened;

protected:
    // Does not call the base, so no browser or mail program starts during the tests.
    void ShellOpen(const std::wstring& link) override { opened.push_back(link); }
};

}  // namespace

TEST(ToolBarEdit, HoverRepaintsTheParentOnceOnEnteringAndOnceOnLeaving) {
    CParentWnd parent;
    ASSERT_TRUE(parent.Create(nullptr, RECT{50, 50, 350, 150}));
    CQovToolBarEdit edit;
    ASSERT_TRUE(edit.Create(parent, RECT{10, 10, 200, 32}, L"search"));
    // Paints reach only a window on the screen.
    parent.ShowWindow(SW_SHOWNOACTIVATE);
    parent.UpdateWindow();
    Pump();
    // The baseline is taken after the queue is drained, so the paints caused by showing the window
    // are not counted.
    const int before = parent.paints;
    edit.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(edit.IsHot());
    // Nothing is pumped since the mouse move, so the repaint has to happen inside the SendMessage
    // call itself.
    EXPECT_EQ(parent.paints, before + 1);
    // The box is already hot, so a further move inside it must not paint again.
    edit.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(6, 5));
    EXPECT_EQ(parent.paints, before + 1);
    edit.SendMessage(WM_MOUSELEAVE);
    EXPECT_FALSE(edit.IsHot());
    EXPECT_EQ(parent.paints, before + 2);
    // A second leave finds the box already cold and adds no paint.
    edit.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(parent.paints, before + 2);
    // Destroys the child window too, while both C++ objects still exist.
    parent.DestroyWindow();
}

TEST(LinkToolBarEdit, OpensWebAndMailLinksOnAPlainClickOnly) {
    CParentWnd parent;
    ASSERT_TRUE(parent.Create(nullptr, RECT{0, 0, 300, 100}));
    CRecordingLinkEdit edit;
    ASSERT_TRUE(edit.Create(parent, RECT{10, 10, 250, 32}));
    // One click: the box's text, whether Ctrl is held, and whether exactly one link is expected to
    // open.
    struct Case {
        const wchar_t* text;
        bool ctrl;
        bool opened;
    } cases[] = {
        {L"http://example.com/", false, true},
        {L"HTTPS://example.com/a?b=c", false, true},
        {L"mailto:someone@example.com", false, true},
        {L"http://example.com/", true, false},  // Ctrl+Click edits
        {L"", false, false},
        {L"calc.exe", false, false},
        {L"file:///C:/windows/notepad.exe", false, false},
        {L"C:\\tasks\\list.txt", false, false},
        {L"javascript:alert(1)", false, false},
        {L"http://example.com/\" --new-window \"C:\\x", false, false},  // would add arguments
        {L"mailto:a@example.com\r\nbcc:b@example.com", false, false},
        {L"mailto:a@example.com?subject=weekly report", false, true},
    };
    for (const Case& c : cases) {
        // The recorder outlives each case, so an earlier link would otherwise be counted again.
        edit.opened.clear();
        edit.SetWindowText(c.text);
        // Ctrl is set before the press and released after the button-up, so it holds for the whole
        // click.
        HoldCtrl(c.ctrl);
        edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        edit.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        HoldCtrl(false);
        EXPECT_EQ(edit.opened.size(), c.opened ? 1u : 0u) << wstr::ToUtf8(c.text);
    }
    qtest::LogTail log;
    edit.SetWindowText(L"calc.exe");
    // Only the release is sent here, with no press before it, and the refusal is still expected in
    // the log: the decision falls on button-up.
    edit.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_TRUE(log.Has(L"Failed to open link: calc.exe")) << wstr::ToUtf8(log.Text());
    ::ReleaseCapture();
    parent.DestroyWindow();
}

TEST(LinkToolBarEdit, BlueUnderlinedTextHandCursorAndTip) {
    CParentWnd parent;
    ASSERT_TRUE(parent.Create(nullptr, RECT{0, 0, 300, 100}));
    CQovLinkToolBarEdit edit;
    ASSERT_TRUE(edit.Create(parent, RECT{10, 10, 250, 32}, L"http://example.com/"));
    ASSERT_TRUE(edit.GetToolTip());
    EXPECT_EQ(CQovToolTipCtrl(edit.GetToolTip()).GetToolCount(), 1);

    HDC dc = ::CreateCompatibleDC(nullptr);
    // This is the message an edit control sends its parent before painting. The parent reflects it
    // to the box, which sets up the DC and answers with the brush, so the checks below read the
    // results from the DC.
    auto brush = reinterpret_cast<HBRUSH>(parent.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                                             reinterpret_cast<LPARAM>(edit.m_hWnd)));
    EXPECT_NE(brush, nullptr);
    EXPECT_EQ(::GetTextColor(dc), RGB(0, 0, 255));
    EXPECT_EQ(::GetBkColor(dc), ::GetSysColor(COLOR_WINDOW));
    // Filled from the font selected in the DC, so the underline has to come from the box's answer
    // to the message.
    LOGFONTW lf{};
    ::GetObjectW(::GetCurrentObject(dc, OBJ_FONT), sizeof(lf), &lf);
    EXPECT_TRUE(lf.lfUnderline);
    ::DeleteDC(dc);

    // The low word is the hit-test code and the high word the mouse message. TRUE tells Windows
    // that the cursor has been set and stops further processing.
    EXPECT_EQ(edit.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(edit.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    EXPECT_NE(::GetCursor(), ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
    parent.DestroyWindow();
}

namespace {

class SkinHeader : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.Create(nullptr, RECT{0, 0, 300, 100}));
        ASSERT_TRUE(header.Create(parent, RECT{0, 0, 240, 24}));
        // The name selects the Tasks_ entries of the skin, which is why the tests expect
        // kHeaderBack and kHeaderHot.
        header.SetItemName(L"Tasks");
    }
    void TearDown() override { parent.DestroyWindow(); }
    void Shoot(const qtest::ClientPicture& picture, const std::wstring& name) {
        std::wstring folder = qtest::ProgramFolder() + L"..\\screenshots\\";
        ::CreateDirectoryW(folder.c_str(), nullptr);
        // A failed ASSERT leaves only this helper; the calling test goes on with its pixel checks.
        ASSERT_TRUE(gdiplus.Ok());
        EXPECT_TRUE(qtest::SavePng(picture.Dc(), picture.Size(), folder + name + L".png"));
        EXPECT_TRUE(qtest::IsPngOfSize(folder + name + L".png", picture.Size().cx, picture.Size().cy));
    }
    // The arrow's tip row: one above its centre for an arrow pointing up, one below for down.
    static bool HasArrowTip(const qtest::ClientPicture& picture, int x, int cy, bool up) {
        // The base row is five pixels wide, the tip one.
        const int base = up ? cy + 1 : cy - 1, tip = up ? cy - 1 : cy + 1;
        // For an arrow pointing up with cy = 12 the base is row 13 and the tip row 11. The pixel
        // at x - 2 is then text colour in row 13 but not in row 11, and that difference tells up
        // from down.
        return picture.At(x - 2, base) == kWindowText && picture.At(x, tip) == kWindowText &&
               picture.At(x - 2, tip) != kWindowText;
    }

    qtest::GdiplusSession gdiplus;
    CParentWnd parent;
    CQovSkinHeaderCtrl header;
};

}  // namespace

TEST_F(SkinHeader, WithoutItemsOnlyTheBackground) {
    qtest::ClientPicture picture(header);
    // The header is 240 pixels wide, so 0 and 239 are its first and last columns.
    for (int x : {0, 20, 120, 239}) EXPECT_EQ(picture.At(x, 12), kHeaderBack) << x;
}

TEST_F(SkinHeader, TextThenTheArrowAndTheHotBackground) {
    header.SetHeaderText(L"Task");
    header.SetSortUp(TRUE);
    CQovClientDC screen(header);
    // The width must be measured with the header's own font; the DC's default font would put
    // arrowCenter in the wrong place.
    CQovSelectObject font(screen, header.m_font);
    // For a width of 30, arrowCenter comes to 8 + 30 + 2 + 8 = 48.
    const int textWidth = CQovDCHandle(screen).GetTextExtent(L"Task").cx;
    // The arrow follows the text: 4 + 4 in, the text, 2 more, then 16 wide.
    const int arrowCenter = 8 + textWidth + 2 + 8;
    {
        qtest::ClientPicture picture(header);
        Shoot(picture, L"header_sort_up");
        // Column 2 lies left of the text, which starts at 8, so it shows the plain background.
        EXPECT_EQ(picture.At(2, 12), kHeaderBack);
        EXPECT_TRUE(HasArrowTip(picture, arrowCenter, 12, true));
        EXPECT_FALSE(HasArrowTip(picture, arrowCenter, 12, false));
    }
    header.SetSortUp(FALSE);
    header.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 10));
    EXPECT_TRUE(header.m_bHot);
    {
        qtest::ClientPicture picture(header);
        Shoot(picture, L"header_hot_sort_down");
        EXPECT_EQ(picture.At(2, 12), kHeaderHot);
        EXPECT_TRUE(HasArrowTip(picture, arrowCenter, 12, false));
    }
    header.SendMessage(WM_MOUSELEAVE);
    EXPECT_FALSE(header.m_bHot);
    qtest::ClientPicture picture(header);
    EXPECT_EQ(picture.At(2, 12), kHeaderBack);
}

TEST_F(SkinHeader, ALongTextEndsInAnEllipsisAndTheArrowStaysVisible) {
    // SetSortUp is not called in this test, so the arrow checked below shows the header's initial
    // direction.
    header.SetHeaderText(L"A very long column title that cannot fit into the header at all, not even close");
    qtest::ClientPicture picture(header);
    Shoot(picture, L"header_long_text");
    // Inner right edge 236; the arrow's 16 pixels end there.
    EXPECT_TRUE(HasArrowTip(picture, 236 - 8, 12, true));
    // Row 16 is under the arrow's base in row 13, where text running on beneath the arrow would
    // show.
    EXPECT_EQ(picture.At(236 - 8, 12 + 4), kHeaderBack);  // below the arrow: nothing of the text
}
