// name=value pieces joined by "/": a window's look and placement.
#include "foundation/QovParamList.h"

#include <gtest/gtest.h>

#include <climits>

// Checks CQovParamList by turning text into items and items back into text. Text enters through
// the constructor or ParseText, the typed getters read it, the setters add to it, and GetText
// gives the whole list back for comparison. A getter's second argument is what it returns when the
// name is absent. Each test builds its own lists, so none depends on another.
TEST(ParamList, ReadsTheLookText) {
    CQovParamList look(L"c=CBFEC5/ts=20/lk=0/mh=112");
    ASSERT_EQ(look.size(), 4u);
    // The text spells a colour as red, green, blue, while a COLORREF keeps red in the low byte:
    // CB, FE, C5 reads as 0x00C5FECB.
    EXPECT_EQ(look.GetColor(L"c", 0), 0x00C5FECBu);
    EXPECT_EQ(look.GetInt(L"mh", 0), 112);
    EXPECT_EQ(look.GetInt(L"ts", 100), 20);
    EXPECT_FALSE(look.GetBool(L"lk", true));
    EXPECT_EQ(look.GetColor(L"missing", 0x00ABCDEF), 0x00ABCDEFu);
    EXPECT_EQ(look.GetText(), L"c=CBFEC5/ts=20/lk=0/mh=112");
}

TEST(ParamList, IntegerValues) {
    // An absent name and an empty value both give the default, -7, but text without digits gives
    // 0. Names match whole and without regard to case, and numbers out of range stop at INT_MAX or
    // INT_MIN.
    const struct {
        const wchar_t* text;
        int value;
    } cases[] = {
        {L"ts=", -7},          {L"ts=abc", 0},   {L"TS=20", 20},          {L"ts= 20 ", 20},
        {L"ts=-1200", -1200},  {L"ts=+5", 5},    {L"ts=12px", 12},        {L"ts=99999999999", INT_MAX},
        {L"ts=-99999999999", INT_MIN},            {L"t=5", -7},            {L"tsx=5", -7},
        {L"ts=2147483647", INT_MAX},              {L"ts=-2147483648", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQovParamList(c.text).GetInt(L"ts", -7), c.value) << c.text;
    EXPECT_EQ(CQovParamList(L"ts=20").GetInt(L"TS", 0), 20);
}

TEST(ParamList, FirstItemWinsAndWritersAppend) {
    CQovParamList list(L"a=1/a=2");
    EXPECT_EQ(list.GetInt(L"a", 0), 1);
    list.SetInt(L"a", 3);
    // A setter adds a piece even when the name is already there, and reading still finds the first
    // one, so setting a name again does not change what GetInt returns.
    EXPECT_EQ(list.GetText(), L"a=1/a=2/a=3");
    EXPECT_EQ(list.GetInt(L"a", 0), 1);
    // Parsing appends to what the list holds.
    list.ParseText(L"b=4");
    EXPECT_EQ(list.GetText(), L"a=1/a=2/a=3/b=4");
}

TEST(ParamList, EmptyTextsAndPieces) {
    CQovParamList empty;
    EXPECT_EQ(empty.GetText(), L"");
    EXPECT_TRUE(empty.ParseText(L""));
    EXPECT_TRUE(empty.empty());
    // Separators at the ends add no piece, but an empty piece in the middle is counted.
    EXPECT_EQ(CQovParamList(L"/a=1/b=2/").size(), 2u);
    EXPECT_EQ(CQovParamList(L"a=1//b=2").size(), 3u);
    // A value holding "/" reads back as two pieces: nothing escapes it.
    CQovParamList slash;
    slash.AddValue(L"p", L"x/y");
    EXPECT_EQ(CQovParamList(slash.GetText()).size(), 2u);
}

TEST(ParamList, Booleans) {
    CQovParamList list;
    list.SetBool(L"dock", true);
    list.SetBool(L"autohide", false);
    EXPECT_EQ(list.GetText(), L"dock=1/autohide=0");
    EXPECT_TRUE(CQovParamList(L"x=2").GetBool(L"x", false));
    EXPECT_TRUE(CQovParamList(L"x=-1").GetBool(L"x", false));
    // "abc" reads as the number 0, hence false despite the default; the empty value below takes
    // the default.
    EXPECT_FALSE(CQovParamList(L"x=abc").GetBool(L"x", true));
    EXPECT_TRUE(CQovParamList(L"x=").GetBool(L"x", true));
    EXPECT_FALSE(CQovParamList(L"y=1").GetBool(L"x", false));
}

TEST(ParamList, WrittenLookAndPlacementReadBack) {
    CQovParamList look;
    look.SetColor(L"c", 0x00C5FECB);
    look.SetInt(L"ts", 80);
    look.SetBool(L"lk", true);
    look.SetInt(L"mh", 112);
    EXPECT_EQ(look.GetText(), L"c=CBFEC5/ts=80/lk=1/mh=112");

    CQovParamList place;
    place.SetInt(L"l", -1920);
    place.SetInt(L"t", -8);
    place.SetInt(L"r", -1620);
    place.SetInt(L"b", 400);
    place.SetInt(L"dock", 2);
    place.SetBool(L"autohide", true);

    CQovParamList lookBack(look.GetText()), placeBack(place.GetText());
    EXPECT_EQ(lookBack, look);
    EXPECT_EQ(lookBack.GetColor(L"c", 0), 0x00C5FECBu);
    EXPECT_EQ(lookBack.GetInt(L"ts", 0), 80);
    EXPECT_TRUE(lookBack.GetBool(L"lk", false));
    EXPECT_EQ(placeBack.GetText(), place.GetText());
    EXPECT_EQ(placeBack.GetInt(L"l", 0), -1920);
    EXPECT_EQ(placeBack.GetInt(L"t", 0), -8);
    EXPECT_EQ(placeBack.GetInt(L"r", 0), -1620);
    EXPECT_EQ(placeBack.GetInt(L"b", 0), 400);
    EXPECT_EQ(placeBack.GetInt(L"dock", 0), 2);
    EXPECT_TRUE(placeBack.GetBool(L"autohide", false));
    // Colours of every channel value survive.
    for (COLORREF color : {0x00000000u, 0x00FFFFFFu, 0x000000FFu, 0x00FF0000u, 0x00102030u}) {
        // The fallback of 1 is none of the colours tried, so a failed read cannot pass for black.
        CQovParamList one;
        one.SetColor(L"c", color);
        EXPECT_EQ(CQovParamList(one.GetText()).GetColor(L"c", 1), color);
    }
}
