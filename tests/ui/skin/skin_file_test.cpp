// Reading skin files into a skin object: keys, values, colour defaults and the colour table.
#include <gtest/gtest.h>

#include "tests/support/test_util.h"
#include "ui/QovSkin.h"

namespace {

std::wstring Fixture() { return qtest::FixturePath(L"skin\\skin.ini"); }

TEST(SkinFile, ValuesAreTakenAsWrittenWithCaseSensitiveKeys) {
    CQovSkinBase base;
    ASSERT_TRUE(base.Load(Fixture()));
    EXPECT_EQ(base.GetString(L"Name"), L"Fixture");        // sections are not told apart
    EXPECT_EQ(base.GetString(L"WindowText"), L"010203");   // a later line wins
    EXPECT_EQ(base.GetString(L"ItemText "), L"0000FF");    // the blank belongs to the key
    EXPECT_EQ(base.GetString(L"ItemText"), L"");
    EXPECT_EQ(base.GetString(L"item"), L"00FF00");
    EXPECT_EQ(base.GetString(L"Path"), L"a=b");            // split at the first "="
    EXPECT_EQ(base.GetString(L"[Skin]"), L"");
    EXPECT_EQ(base.GetString(L"Missing"), L"");
}

TEST(SkinFile, SwitchesAndNumbers) {
    CQovSkinBase base;
    ASSERT_TRUE(base.Load(Fixture()));
    struct Case {
        const wchar_t* key;
        BOOL def;
        BOOL expected;
    } cases[] = {
        {L"FlagUpper", FALSE, TRUE}, {L"FlagMixed", FALSE, TRUE}, {L"FlagOne", FALSE, TRUE},
        {L"FlagYes", TRUE, FALSE},   {L"FlagZero", TRUE, FALSE},  {L"FlagEmpty", TRUE, TRUE},
        {L"Absent", TRUE, TRUE},     {L"Absent", FALSE, FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(base.GetBool(c.key, c.def), c.expected) << std::string(c.key, c.key + wcslen(c.key));
    EXPECT_EQ(base.GetInt(L"Count", 5), 42);
    EXPECT_EQ(base.GetInt(L"Negative", 5), -7);  // read up to the first non-digit
    EXPECT_EQ(base.GetInt(L"FlagEmpty", 5), 5);
    EXPECT_EQ(base.GetInt(L"Absent", 5), 5);
    EXPECT_EQ(base.GetColor(L"Absent", 0x123), 0x123u);
}

TEST(SkinFile, ColoursFromTheFileOverTheSystemDefaults) {
    CQovSkin skin;
    ASSERT_TRUE(skin.Load(Fixture()));
    EXPECT_EQ(skin.GetItemColor(QOV_ITEM_SELECTED), 0x0000FFu);      // FF0000 is red
    EXPECT_EQ(skin.GetItemColor(QOV_ITEM_HOT), 0x0000FFu);           // 0xff0000 too
    EXPECT_EQ(skin.GetItemColor(QOV_ITEM_SELECTED_NO_FOCUS), ::GetSysColor(COLOR_BTNSHADOW));  // empty value
    EXPECT_EQ(skin.GetItemColor(QOV_ITEM_NORMAL), ::GetSysColor(COLOR_WINDOW));  // "item" is another key
    EXPECT_EQ(skin.GetItemTextColor(QOV_ITEM_NORMAL), ::GetSysColor(COLOR_WINDOWTEXT));  // "ItemText " too
    EXPECT_EQ(skin.GetWindowColor(), 0u);                             // no hex digit: black
    EXPECT_EQ(skin.GetWindowTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(skin.GetSecondLineTextColor(), RGB(0x01, 0x02, 0x03));  // "10203G" reads as 0x010203
    EXPECT_EQ(skin.GetControlColor(), RGB(0x12, 0x34, 0x56));
    // Copies take the system default of their source, never its skin value.
    EXPECT_EQ(skin.GetMenuBarColor(FALSE), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(skin.GetToolBarColor(), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(skin.GetSplitterColor(), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(skin.GetToolBarEditColor(), ::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(skin.GetToolBarEditTextColor(), ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_TRUE(skin.IsDrawToolBarBorderTop());
    EXPECT_FALSE(skin.IsDrawControlBorder());  // "yes"
}

TEST(SkinFile, AnUnreadableFileLeavesTheSystemDefaults) {
    CQovSkin skin;
    ASSERT_TRUE(skin.Load(Fixture()));
    qtest::ScratchDir dir;
    EXPECT_FALSE(skin.Load(dir / L"missing.ini"));
    EXPECT_EQ(skin.GetString(L"Name"), L"");  // the earlier file is gone too
    EXPECT_EQ(skin.GetItemColor(QOV_ITEM_SELECTED), ::GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(skin.GetControlColor(), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_FALSE(skin.IsDrawToolBarBorderTop());
}

// A skin author's file that gives every named colour a value of its own (blue = 1 + the colour's
// place in the skin's table), so that every getter shows which key it reads.
TEST(SkinFile, EveryGetterReadsItsOwnKey) {
    CQovSkin skin;
    ASSERT_TRUE(skin.Load(qtest::FixturePath(L"skin\\every-colour.ini")));
    auto at = [](int index) { return RGB(0, 0, index + 1); };
    for (int i = 0; i < QOV_SKIN_COLOR_COUNT; ++i) EXPECT_EQ(skin.GetColorAt(i), at(i)) << i;
    EXPECT_EQ(skin.GetColorAt(QOV_SKIN_COLOR_COUNT), CLR_INVALID);

    EXPECT_EQ(skin.GetWindowColor(), at(0));
    EXPECT_EQ(skin.GetWindowTextColor(), at(1));
    EXPECT_EQ(skin.GetControlColor(), at(2));
    EXPECT_EQ(skin.GetControlTextColor(), at(3));
    EXPECT_EQ(skin.GetMenuBarColor(FALSE), at(4));
    EXPECT_EQ(skin.GetMenuBarColor(TRUE), at(5));
    EXPECT_EQ(skin.GetMenuBarTextColor(FALSE), at(6));
    EXPECT_EQ(skin.GetMenuBarTextColor(TRUE), at(7));
    EXPECT_EQ(skin.GetToolBarColor(), at(8));
    for (int state = 0; state < 4; ++state) {
        EXPECT_EQ(skin.GetToolBarButtonColor(state), at(9 + state));
        EXPECT_EQ(skin.GetToolBarButtonBorderColor(state), at(13 + state));
        EXPECT_EQ(skin.GetToolBarButtonTextColor(state), at(17 + state));
        EXPECT_EQ(skin.GetItemColor(state), at(21 + state));
        EXPECT_EQ(skin.GetItemTextColor(state), at(25 + state));
    }
    EXPECT_EQ(skin.GetToolBarEditColor(), at(29));
    EXPECT_EQ(skin.GetToolBarEditTextColor(), at(30));
    EXPECT_EQ(skin.GetToolBarEditBorderHotColor(), at(31));
    EXPECT_EQ(skin.GetSecondLineTextColor(), at(32));
    EXPECT_EQ(skin.GetToolBarShadowColor(), at(33));
    EXPECT_EQ(skin.GetToolBarBorderColor(), at(34));
    EXPECT_EQ(skin.GetSplitterColor(), at(35));
    EXPECT_EQ(skin.GetControlBorderColor(), at(36));

    // ResetColors drops every colour of the file: the skin is then as one without a file.
    skin.ResetColors();
    CQovSkin none;
    qtest::ScratchDir dir;
    EXPECT_FALSE(none.Load(dir / L"missing.ini"));
    for (int i = 0; i < QOV_SKIN_COLOR_COUNT; ++i) EXPECT_EQ(skin.GetColorAt(i), none.GetColorAt(i)) << i;
}

TEST(SkinFile, ColourKeysAndCustomKeys) {
    EXPECT_EQ(QovGetSkinColorKey(0), L"Window");
    EXPECT_EQ(QovGetSkinColorKey(21), L"Item");
    EXPECT_EQ(QovGetSkinColorKey(28), L"ItemTextSelectedNoFocus");
    EXPECT_EQ(QovGetSkinColorKey(36), L"ControlBorder");
    EXPECT_EQ(QovGetSkinColorKey(37), L"");
    EXPECT_EQ(QovGetSkinColorKey(-1), L"");

    CQovSkin skin;
    ASSERT_TRUE(skin.Load(Fixture()));
    EXPECT_EQ(skin.GetCustomKey(L"Tree", 21), L"Tree_Item");
    EXPECT_EQ(skin.GetCustomColor(L"Tree", 25, CLR_INVALID), RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(skin.GetCustomColor(L"Tree", 26, CLR_INVALID), CLR_INVALID);
    EXPECT_EQ(skin.GetCustomColor(L"", 25, 7), 7u);  // "_ItemText" is never asked for
}

}  // namespace
