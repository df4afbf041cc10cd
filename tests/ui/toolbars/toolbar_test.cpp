// Skinned tool bars on real windows: buttons made from a menu resource, tips from string
// resources, hosted and stretched controls, and what the bars paint in each mode, read back from
// WM_PRINTCLIENT and saved as a picture each.
#include "ui/QovToolBar.h"

#include <gtest/gtest.h>

#include "tests/support/test_paint.h"
#include "tests/support/test_screenshot.h"
#include "tests/support/test_util.h"
#include "tests/ui/toolbars/toolbar_resources.h"
#include "tests/ui/toolbars/toolbar_skin.h"
#include "foundation/QovTranslate.h"
#include "ui/QovRegisteredMessages.h"
#include "ui/QovSkin.h"
#include "ui/QovWindowHelpers.h"
#include "winlayer/controls.h"
#include "winlayer/strings.h"

namespace {

// Runs three tool-bar classes through one templated fixture, which builds a four-item bar, and
// compares item rectangles and pixels with the skin's colours. A test puts the bar into a state
// first and only then reads rectangles and takes a picture, because borders and joining move the
// items. The parent reflects notifications to the bar and records each drop-down message. It also
// arms a timer that ends the modal menu, since the test could not go on while the menu is open.
constexpr COLORREF kIcon = RGB(0x20, 0xA0, 0x20);
constexpr COLORREF kMark = RGB(0xC0, 0x00, 0xC0);
using namespace qtest;


// Ends a menu the test made the bar show.
void CALLBACK EndMenuTimer(HWND, UINT, UINT_PTR, DWORD) { ::EndMenu(); }

class CParentWnd : public CQovWindowImpl<CParentWnd, CQovWindow, CQovWinTraits<WS_POPUP | WS_CLIPCHILDREN, 0>> {
public:
    // What the bar says just before it shows a drop-down menu.
    struct DropDown {
        WPARAM id;
        // Copied as text while the message is handled, so the check does not depend on the menu
        // still existing later.
        std::wstring firstItem;
        int pressedArrow;
    };
    std::vector<DropDown> dropDowns;
    CQovCommandToolBar* bar = nullptr;
    UINT_PTR endMenu = 0;

    QOV_BEGIN_MSG_MAP(CParentWnd)
        QOV_REGISTERED_MESSAGE_HANDLER(QOV_UM_TOOLBAR_DROPDOWN_MENU, OnDropDown)
        QOV_REFLECT_NOTIFICATIONS()
    QOV_END_MSG_MAP()
    LRESULT OnDropDown(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
        wchar_t text[64] = {};
        ::GetMenuStringW(reinterpret_cast<HMENU>(lParam), 0, text, 64, MF_BYPOSITION);
        // -2 means that no bar was set, which keeps it apart from the bar's own -1 for "no arrow
        // pressed".
        dropDowns.push_back(DropDown{wParam, text, bar ? bar->m_nPressedArrow : -2});
        // Armed before the menu opens; the menu's own message loop then dispatches the timer after
        // about 20 ms. The id is kept because a timer without a window can be killed only by the
        // id SetTimer returned.
        if (!endMenu) endMenu = ::SetTimer(nullptr, 0, 20, EndMenuTimer);
        return 0;
    }
};

// Creates the folder when it is not there yet. If it exists, CreateDirectoryW fails and the result
// is ignored.
std::wstring ScreenshotPath(const std::wstring& name) {
    std::wstring folder = qtest::ProgramFolder() + L"..\\screenshots\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder + name + L".png";
}

// TEST_F needs a plain class name, so each bar type gets an alias of this template, and the alias
// also names its test suite.
template <class TBar>
class ToolBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The common controls must be registered before a tool-bar window can be created.
        QovInitCommonControls();
        ASSERT_TRUE(parent.Create(nullptr, RECT{0, 0, 400, 100}));
        // Two different solid colours, so that a pixel tells which image was drawn.
        icons[0] = SolidIcon(kIcon);
        icons[1] = SolidIcon(kMark);
    }
    void TearDown() override {
        // The windows go first, then the icons, which the fixture made and frees itself.
        parent.DestroyWindow();
        for (HICON icon : icons) ::DestroyIcon(icon);
    }
    // Bold, Italic, a separator, Underline.
    void MakeBar(int width = 300) {
        ASSERT_TRUE(bar.CreateFromMenu(parent, RECT{0, 0, width, 30}, IDR_TEST_TOOLBAR, icons, 2, 77));
        ASSERT_EQ(bar.GetButtonCount(), 3);  // the menu's separator has no command: no button
        // Inserted at index 2, which gives Bold 0, Italic 1, separator 2 and Underline 3. The
        // indexes used throughout the tests rest on this order.
        ASSERT_TRUE(bar.AddButton(0, BTNS_SEP, L"", 0, 2));
        ASSERT_EQ(bar.GetButtonCount(), 4);
    }
    // Asks the bar, which adjusts the rectangle the common control reports. Tests that need the
    // unadjusted one go through DefWindowProc instead.
    RECT Item(int index) {
        RECT rc{};
        bar.GetItemRect(index, &rc);
        return rc;
    }
    // The picture, saved for a person to look at; the checks read the same pixels.
    void Shoot(const qtest::ClientPicture& picture, const std::wstring& name) {
        // An old picture is deleted first, so the size check below cannot pass on a file from an
        // earlier run.
        const std::wstring path = ScreenshotPath(name);
        ::DeleteFileW(path.c_str());
        ASSERT_TRUE(gdiplus.Ok());
        EXPECT_TRUE(qtest::SavePng(picture.Dc(), picture.Size(), path));
        EXPECT_TRUE(qtest::IsPngOfSize(path, picture.Size().cx, picture.Size().cy));
    }

    qtest::GdiplusSession gdiplus;
    CParentWnd parent;
    TBar bar;
    HICON icons[2] = {};
};

using CommandToolBar = ToolBarTest<CQovCommandToolBar>;

}  // namespace

TEST_F(CommandToolBar, ButtonsComeFromTheMenuResource) {
    MakeBar();
    const UINT ids[] = {ID_TEST_BOLD, ID_TEST_ITALIC, ID_TEST_UNDERLINE};
    const wchar_t* texts[] = {L"Bold", L"Italic", L"Underline"};
    EXPECT_EQ(bar.CommandToIndex(ID_TEST_BOLD), 0);
    EXPECT_EQ(bar.CommandToIndex(ID_TEST_ITALIC), 1);
    // Index 2 is the separator, so the third command sits at 3.
    EXPECT_EQ(bar.CommandToIndex(ID_TEST_UNDERLINE), 3);
    for (int i = 0; i < 3; ++i) {
        wchar_t text[64] = {};
        // This message takes a command id, while GetButton below takes an index, hence the
        // CommandToIndex call.
        bar.SendMessage(TB_GETBUTTONTEXTW, ids[i], reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, texts[i]);
        TBBUTTON button{};
        bar.GetButton(bar.CommandToIndex(ids[i]), &button);
        EXPECT_EQ(button.iBitmap, 0);
        EXPECT_TRUE(button.fsStyle & BTNS_AUTOSIZE);
    }
    EXPECT_EQ(bar.GetDlgCtrlID(), 77);
    // The mask lets the bar have further styles, but all of these bits must be set.
    EXPECT_EQ(bar.GetStyle() & 0x5600194Cu, 0x5600194Cu);
    EXPECT_EQ(::ImageList_GetImageCount(reinterpret_cast<HIMAGELIST>(bar.SendMessage(TB_GETIMAGELIST))), 2);
}

TEST_F(CommandToolBar, TipsAreTheSecondLineOfTheStringResource) {
    MakeBar();
    EXPECT_EQ(QovGetToolBarTipText(ID_TEST_BOLD), L"Make the text bold");
    EXPECT_EQ(QovGetToolBarTipText(ID_TEST_ITALIC), L"Italic");
    // Sent straight to the bar, as its tool-tip window would ask for a text. The answer is read
    // from the buffer inside the structure.
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = bar;
    info.hdr.idFrom = ID_TEST_BOLD;
    info.hdr.code = TTN_GETDISPINFOW;
    bar.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(info.szText, L"Make the text bold");

    wchar_t big[300] = L"unchanged", small[100] = L"unchanged";
    NMTBGETINFOTIPW tip{};
    tip.hdr.hwndFrom = bar;
    tip.hdr.code = TBN_GETINFOTIPW;
    tip.iItem = ID_TEST_ITALIC;
    tip.pszText = big;
    tip.cchTextMax = 300;
    // A tool bar sends this notification to its parent; the test sends the reflected form and so
    // skips the parent.
    bar.SendMessage(QOV_OCM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
    EXPECT_STREQ(big, L"Italic");
    // "Italic" would fit into 100 characters too, yet the buffer must stay unchanged: the bar goes
    // by cchTextMax, not by the length of the tip.
    tip.pszText = small;
    tip.cchTextMax = 100;
    bar.SendMessage(QOV_OCM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
    EXPECT_STREQ(small, L"unchanged");
}

TEST_F(CommandToolBar, PaintsBackgroundTopBorderHotCheckedAndDisabledButtons) {
    MakeBar();
    bar.SendMessage(TB_CHECKBUTTON, ID_TEST_UNDERLINE, TRUE);
    bar.SendMessage(TB_ENABLEBUTTON, ID_TEST_ITALIC, FALSE);
    // Takes an index, unlike the two messages above, which take command ids.
    bar.SendMessage(TB_SETHOTITEM, 0);
    const RECT bold = Item(0), italic = Item(1), separator = Item(2), underline = Item(3);
    // The top border is drawn, so items start one row lower.
    RECT raw{};
    // DefWindowProc goes past the bar's own handler to the common control, so raw is the rectangle
    // before the bar shifts it.
    bar.DefWindowProc(TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&raw));
    EXPECT_EQ(bold.top, raw.top + 1);

    qtest::ClientPicture picture(bar);
    Shoot(picture, L"toolbar_command");
    // Two pixels in from the right edge, beyond the last button, where only the bar itself is
    // painted.
    const int right = bar.ClientRect().right - 2;
    EXPECT_EQ(picture.At(right, 0), kTopBorder);
    EXPECT_EQ(picture.At(right, 10), kBar);
    // Hot: framed in the hot border, filled with the hot colour; its image in the middle.
    EXPECT_EQ(picture.At(bold.left + 3, bold.top), kBorderHot);
    EXPECT_EQ(picture.At(bold.left, bold.top + 3), kBorderHot);
    EXPECT_EQ(picture.At(bold.left + 2, bold.top + 2), kButtonHot);
    EXPECT_EQ(picture.At(bold.left, bold.top), kBar);  // a rounded corner
    const int iconY = (bold.top + bold.bottom) / 2;
    bool iconSeen = false;
    // Scans the whole middle row, so the check does not depend on the exact column of the image;
    // one pixel of its colour is enough.
    for (int x = bold.left; x < bold.right; ++x) iconSeen = iconSeen || picture.At(x, iconY) == kIcon;
    EXPECT_TRUE(iconSeen);
    // Checked: the down colours.
    EXPECT_EQ(picture.At(underline.left + 3, underline.top), kBorderDown);
    EXPECT_EQ(picture.At(underline.left + 2, underline.top + 2), kButtonDown);
    // Disabled: no frame, and the image in the grey disabled look.
    EXPECT_EQ(picture.At(italic.left + 3, italic.top), kBar);
    for (int x = italic.left; x < italic.right; ++x) EXPECT_NE(picture.At(x, iconY), kIcon) << x;
    // The separator: a line at its centre.
    const int sx = (separator.left + separator.right) / 2;
    EXPECT_EQ(picture.At(sx, (separator.top + separator.bottom) / 2), kBorderNormal);
    // The line stops short of the top, so the same column is plain background there.
    EXPECT_EQ(picture.At(sx, separator.top + 1), kBar);
}

TEST_F(CommandToolBar, JoinedButtonsAreAllFramedAndShareTheirBorders) {
    MakeBar();
    bar.m_bJoined = TRUE;
    // Removes the separator by index; Underline moves from 3 to 2.
    bar.SendMessage(TB_DELETEBUTTON, 2);  // no separator between them
    ASSERT_EQ(bar.GetButtonCount(), 3);
    RECT raw0{};
    bar.DefWindowProc(TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&raw0));
    const RECT first = Item(0), middle = Item(1), last = Item(2);
    // Neighbours overlap by one column and so draw a single line between them: if the first
    // button's raw right edge is 24, the middle one starts at 23.
    EXPECT_EQ(middle.left, raw0.right - 1);
    EXPECT_EQ(first.top, raw0.top);  // joined: no top border

    qtest::ClientPicture picture(bar);
    Shoot(picture, L"toolbar_joined");
    // No button is hot or checked here, so a frame on all three comes from joining alone.
    for (const RECT& rc : {first, middle, last}) {
        EXPECT_EQ(picture.At(rc.left + 3, rc.top), kBorderNormal);
        EXPECT_EQ(picture.At(rc.left + 2, rc.top + 2), kButtonNormal);
    }
    EXPECT_EQ(picture.At(first.left, first.top), kBar);       // rounded at the bar's ends
    EXPECT_EQ(picture.At(middle.left, middle.top), kBorderNormal);  // square between neighbours
    // The right edge of a RECT is exclusive, so the last column is right - 1.
    EXPECT_EQ(picture.At(last.right - 1, last.top), kBar);
}

TEST_F(CommandToolBar, ASeparatorRoundsBothNeighbours) {
    MakeBar();
    // Italic has Bold on its left and the separator on its right, Underline has the separator on
    // its left, and Bold has Italic on its right. A side facing the separator or the bar's end
    // counts as round.
    struct Case {
        int hot;
        bool leftRound;
        bool rightRound;
    } cases[] = {{1, false, true}, {3, true, true}, {0, true, false}};
    for (const Case& c : cases) {
        bar.SendMessage(TB_SETHOTITEM, c.hot);
        const RECT rc = Item(c.hot);
        qtest::ClientPicture picture(bar);
        if (c.hot == 1) Shoot(picture, L"toolbar_separator");
        // A square corner shows the border colour in its outermost pixel and a round one does not,
        // so the comparison must equal !leftRound.
        EXPECT_EQ(picture.At(rc.left, rc.top) == kBorderHot, !c.leftRound) << c.hot;
        // The skin squares one side only: the left one when both are square.
        if (c.leftRound) {
            EXPECT_EQ(picture.At(rc.right - 1, rc.top) == kBorderHot, !c.rightRound) << c.hot;
        }
    }
}

TEST_F(CommandToolBar, DisplayFlagsLabelAndColourBar) {
    MakeBar();
    // Flags and colours are looked up by command id, not by index.
    bar.m_displayFlags[ID_TEST_BOLD] = QOV_TOOLBAR_DISPLAY_LABEL;
    bar.m_displayFlags[ID_TEST_UNDERLINE] = QOV_TOOLBAR_DISPLAY_COLOR_BAR;
    bar.m_colors[ID_TEST_UNDERLINE] = kMark;
    bar.SendMessage(TB_SETHOTITEM, 0);
    const RECT bold = Item(0), underline = Item(3);
    qtest::ClientPicture picture(bar);
    Shoot(picture, L"toolbar_display_flags");
    EXPECT_EQ(picture.At(bold.left + 3, bold.top), kBar);  // a label has no frame, hot or not
    // The colour bar lies under the image: two rows below its bottom edge.
    const int imageBottom = (underline.top + underline.bottom) / 2 + 8;
    bool barSeen = false;
    // For a button from row 1 to row 31 the centre is 16 and the scanned row 16 + 8 = 24, where 8
    // is half the height of a 16-pixel image.
    for (int x = underline.left; x < underline.right; ++x) barSeen = barSeen || picture.At(x, imageBottom) == kMark;
    EXPECT_TRUE(barSeen);
}

TEST_F(CommandToolBar, ReportsItsBackgroundAndIdealSizes) {
    MakeBar();
    COLORREF background = 0;
    // The bar writes the colour through the pointer in lParam; the starting value 0 differs from
    // kBar, so an unanswered message would fail.
    bar.SendMessage(QOV_UM_TOOLBAR_GET_BACKGROUND, 0, reinterpret_cast<LPARAM>(&background));
    EXPECT_EQ(background, kBar);
    int widths = 0;
    for (int i = 0; i < 4; ++i) widths += Item(i).right - Item(i).left;
    EXPECT_EQ(bar.GetIdealWidth(), widths + 4);
    EXPECT_EQ(bar.GetIdealHeight(), bar.GetButtonHeight());
    // 500 is more than the bar needs, so the minimum wins.
    EXPECT_EQ(bar.GetIdealHeightAtLeast(500), 500);
    bar.SetButtonHeightFromFont(bar.m_font);
    EXPECT_EQ(bar.GetButtonHeight(), QovGetFontLineHeight(bar, bar.m_font) + 14);
}

TEST_F(CommandToolBar, AOneButtonBarIsACheckBox) {
    // Made without MakeBar, because the check-box behaviour needs a bar with a single button.
    ASSERT_TRUE(bar.Create(parent, RECT{0, 0, 40, 30}, nullptr, 0, 0, 5));
    // A tool bar does not destroy its image list, so the test does that at the end.
    bar.SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(ImageList_Create(16, 16, ILC_COLOR32, 2, 0)));
    ASSERT_TRUE(bar.AddButton(ID_TEST_BOLD, BTNS_BUTTON, L"", 0));
    bar.SetChecked(TRUE);
    EXPECT_TRUE(bar.IsChecked());
    TBBUTTON button{};
    bar.GetButton(0, &button);
    // The checked state shows in the image index: 1 when checked, 0 when not.
    EXPECT_EQ(button.iBitmap, 1);
    // The button's command, come back reflected from the parent, toggles it.
    bar.SendMessage(QOV_OCM_COMMAND, MAKEWPARAM(ID_TEST_BOLD, BN_CLICKED), reinterpret_cast<LPARAM>(bar.m_hWnd));
    EXPECT_FALSE(bar.IsChecked());
    bar.GetButton(0, &button);
    EXPECT_EQ(button.iBitmap, 0);
    ::ImageList_Destroy(reinterpret_cast<HIMAGELIST>(bar.SendMessage(TB_GETIMAGELIST)));
}

TEST_F(CommandToolBar, TheStretchedControlTakesTheRemainingWidth) {
    MakeBar(300);
    CQovWindow edit;
    // The edit is a child of the bar and carries the same id as the button that holds its place.
    ASSERT_TRUE(edit.Create(WC_EDITW, bar, RECT{0, 0, 50, 20}, nullptr, WS_CHILD | WS_VISIBLE, 0, ID_TEST_SEARCH));
    // The width given here wins: the edit was created 50 pixels wide and measures 60 afterwards.
    // No text is passed, yet the button gets one.
    ASSERT_TRUE(bar.AddControl(ID_TEST_SEARCH, 60, edit));
    wchar_t text[64] = {};
    bar.SendMessage(TB_GETBUTTONTEXTW, ID_TEST_SEARCH, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"Find a task");
    RECT rc{};
    ::GetWindowRect(edit, &rc);
    EXPECT_EQ(rc.right - rc.left, 60);

    bar.m_nStretchID = ID_TEST_SEARCH;
    int others = 0;
    // Stops at 4, so the item of the edit itself, at index 4, is not counted among the others.
    for (int i = 0; i < 4; ++i) others += Item(i).right - Item(i).left;
    struct Case {
        int barWidth;
        // With others = 100, a 400-pixel bar leaves 400 - 100 - 3 = 297. In the last case only 10
        // - 3 = 7 would be left, so the minimum of 24 applies.
        int editWidth;
    } cases[] = {{300 + 100, 400 - others - 3}, {500, 500 - others - 3}, {others + 10, 24}};
    for (const Case& c : cases) {
        // The size change is handled before SetWindowPos returns, so the edit can be measured at
        // once.
        bar.SetWindowPos(nullptr, 0, 0, c.barWidth, 30, SWP_NOZORDER | SWP_NOACTIVATE);
        ::GetWindowRect(edit, &rc);
        EXPECT_EQ(rc.right - rc.left, c.editWidth) << c.barWidth;
    }
}

TEST_F(CommandToolBar, ADropDownButtonShowsItsTranslatedMenuWithItsArrowPressed) {
    MakeBar();
    // Loaded before the button is pressed, so the menu's first item can be checked for the
    // translated text.
    QovLoadTranslationsFromText(L"Sort by name=Nach Namen");
    ASSERT_TRUE(bar.AddButton(IDR_TEST_DROPDOWN, BTNS_DROPDOWN | BTNS_SHOWTEXT, L"Sort", 1));
    // Lets the parent read the pressed arrow while the drop-down message is being handled.
    parent.bar = &bar;
    const int index = bar.CommandToIndex(IDR_TEST_DROPDOWN);
    const RECT rc = Item(index);
    // On the arrow part, the right 15 pixels.
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.right - 5, (rc.top + rc.bottom) / 2));
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rc.right - 5, (rc.top + rc.bottom) / 2));
    // The translations are shared by the whole program, so they are replaced before the ASSERT
    // below, which could leave the test early.
    QovLoadTranslationsFromText(L"");
    if (parent.endMenu) ::KillTimer(nullptr, parent.endMenu);
    ASSERT_EQ(parent.dropDowns.size(), 1u);
    EXPECT_EQ(parent.dropDowns[0].id, static_cast<WPARAM>(IDR_TEST_DROPDOWN));
    EXPECT_EQ(parent.dropDowns[0].firstItem, L"Nach Namen");
    // While the menu was about to show, the arrow counted as pressed; after the click it no longer
    // does.
    EXPECT_EQ(parent.dropDowns[0].pressedArrow, index);
    EXPECT_EQ(bar.m_nPressedArrow, -1);  // forgotten once the press is over
    parent.bar = nullptr;
}

namespace {
using CustomToolBar = ToolBarTest<CQovCustomCommandToolBar>;
using FlatToolBar = ToolBarTest<CQovFlatToolBarCtrl>;
}  // namespace

TEST_F(CustomToolBar, AnItemNameTakesTheItemsColours) {
    MakeBar();
    // The name selects the Notes_ entries of the skin. A colour without such an entry, like the
    // hot border, still comes from the general ones.
    bar.SetItemName(L"Notes");
    bar.SendMessage(TB_SETHOTITEM, 0);
    const RECT bold = Item(0);
    qtest::ClientPicture picture(bar);
    Shoot(picture, L"toolbar_custom");
    const int right = bar.ClientRect().right - 2;
    EXPECT_EQ(picture.At(right, 0), kNotesBar);  // the item switched its top border off
    EXPECT_EQ(picture.At(right, 10), kNotesBar);
    EXPECT_EQ(picture.At(bold.left + 2, bold.top + 2), kNotesHot);
    EXPECT_EQ(picture.At(bold.left + 3, bold.top), kBorderHot);  // not the item's: the skin's

    bar.SetItemName(L"");  // back to the skin
    // A new picture is taken because the first one shows the bar as it was under the old name.
    qtest::ClientPicture plain(bar);
    EXPECT_EQ(plain.At(right, 0), kTopBorder);
    EXPECT_EQ(plain.At(right, 10), kBar);
}

TEST_F(FlatToolBar, TheBottomLineIsTheShadowColour) {
    MakeBar();
    // Set before the height is measured, so that the bottom line alone makes up the difference
    // below.
    bar.m_nTopBorderMode = 0;
    const int plainHeight = bar.GetIdealHeight();
    bar.SetBottomLine(TRUE);
    // The line asks for three more rows, but only the last one is drawn in the shadow colour; the
    // row above it stays background.
    EXPECT_EQ(bar.GetIdealHeight(), plainHeight + 3);
    qtest::ClientPicture picture(bar);
    Shoot(picture, L"toolbar_flat");
    const RECT client = bar.ClientRect();
    EXPECT_EQ(picture.At(client.right - 2, client.bottom - 1), kShadow);
    EXPECT_EQ(picture.At(client.right - 2, client.bottom - 2), kBar);
    EXPECT_EQ(picture.At(client.right - 2, 0), kBar);  // the top border mode says never
}
