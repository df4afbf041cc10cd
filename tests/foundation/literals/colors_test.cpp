// Colour texts: parameter hex, HTML form and names, variants.
#include "foundation/QovLiteral.h"

#include "winlayer/com.h"

#include <gtest/gtest.h>

TEST(ColorHexText, RoundTrips) {
    // The value 0x00010203 has three different bytes, so a swap of any two channels shows up. The
    // value 0 proves that the text is padded to six digits instead of being cut to "0".
    const COLORREF colors[] = {0x00C5FECB, 0x00000000, 0x00FFFFFF, 0x000000FF, 0x00FF0000, 0x0000FF00, 0x00010203};
    for (COLORREF color : colors) {
        std::wstring text = QovColorToHexText(color);
        EXPECT_EQ(text.size(), 6u);
        EXPECT_EQ(QovHexTextToColor(text), color) << text;
        EXPECT_EQ(QovHtmlTextToColor(QovColorToHtmlText(color)), color);
    }
    // A COLORREF holds red in its lowest byte while the text starts with red, so the bytes turn
    // round: 0x00C5FECB is blue C5, green FE, red CB and is written CBFEC5.
    EXPECT_EQ(QovColorToHexText(0x00C5FECB), L"CBFEC5");
    EXPECT_EQ(QovColorToHexText(0x00010203), L"030201");
}

// Digits are read as one number until the first character that is no hex digit, and then red and
// blue change places. "FF" is the number 0x0000FF, whose low byte is blue, hence 0x00FF0000. With
// eight digits the top byte is dropped. Unreadable text gives 0, the same as black.
TEST(ColorHexText, Reading) {
    const struct {
        const wchar_t* text;
        COLORREF color;
    } cases[] = {
        {L"CBFEC5", 0x00C5FECB}, {L"cbfec5", 0x00C5FECB}, {L"0xCBFEC5", 0x00C5FECB}, {L"0XcbFEc5", 0x00C5FECB},
        {L"FF", 0x00FF0000},     {L"", 0},                {L"zz", 0},               {L"CBFEC5zz", 0x00C5FECB},
        {L"FFCBFEC5", 0x00C5FECB},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QovHexTextToColor(c.text), c.color) << c.text;
}

// Two kinds of failure must stay apart. After a '#', a wrong number of digits gives CLR_INVALID,
// but text without '#' is looked up as a name and an unknown name gives 0, the value of black.
// That is why " #FF0000" with its leading blank yields 0, while blanks after the '#' are dropped.
TEST(ColorHtmlText, Reading) {
    const struct {
        const wchar_t* text;
        COLORREF color;
    } cases[] = {
        {L"#ff0000", 0x000000FF},    {L"#FF0000", 0x000000FF},   {L"Red", 0x000000FF},
        {L"RED", 0x000000FF},        {L"lightgrey", 0x00D3D3D3}, {L"lightgray", 0},
        {L"gray", 0x00808080},       {L"grey", 0},               {L"darkslategray", 0x004F4F2F},
        {L"#F00", CLR_INVALID},      {L"#GG0000", 0x00000000},   {L"#", CLR_INVALID},
        {L"", CLR_INVALID},          {L"# 9ACD32 ", 0x0032CD9A}, {L" #FF0000", 0},
        {L"yellowgreen", 0x0032CD9A}, {L"goldenrod", 0x0020A5DA}, {L"aliceblue", 0x00FFF8F0},
        {L"gold", 0x0000D7FF},       {L"white", 0x00FFFFFF},     {L"black", 0},
        {L"rebeccapurple", 0},       {L"#1234567", CLR_INVALID},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QovHtmlTextToColor(c.text), c.color) << c.text;
    EXPECT_EQ(QovParseHtmlHexColor(L"9ACD32"), 0x0032CD9Au);
    EXPECT_EQ(QovParseHtmlHexColor(L""), CLR_INVALID);
    EXPECT_EQ(QovHtmlColorNameToColor(L"YellowGreen"), 0x0032CD9Au);
}

TEST(ColorHtmlText, Writing) {
    EXPECT_EQ(QovColorToHtmlText(CLR_INVALID), L"");
    EXPECT_EQ(QovColorToHtmlText(0x0032CD9A), L"#9ACD32");
    EXPECT_EQ(QovColorToHtmlText(0x000000FF), L"#FF0000");
}

TEST(ColorHexDigit, Values) {
    const wchar_t* digits = L"0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(QovHexDigitValue(digits[i]), i);
        EXPECT_EQ(QovHexDigitValue(static_cast<wchar_t>(towlower(digits[i]))), i);
    }
    // These characters include the direct neighbours of the digit ranges, '/' and ':' around 0-9
    // and '@' and '`' before the letters, where an off-by-one comparison would fail. The answer 0
    // equals that of the digit '0'.
    for (wchar_t ch : {L'g', L'G', L' ', L'#', L'\0', L'/', L':', L'@', L'`'})
        EXPECT_EQ(QovHexDigitValue(ch), 0) << static_cast<int>(ch);
}

TEST(ColorVariant, Types) {
    EXPECT_EQ(QovVariantToColor(*CQovVariant(0x00123456).Get()), 0x00123456u);
    EXPECT_EQ(QovVariantToColor(*CQovVariant(L"#ff0000").Get()), 0x000000FFu);
    EXPECT_EQ(QovVariantToColor(*CQovVariant(L"red").Get()), 0x000000FFu);
    EXPECT_EQ(QovVariantToColor(*CQovVariant(L"").Get()), CLR_INVALID);
    // A floating-point variant is refused, not converted, although 255.0 would fit a colour.
    EXPECT_EQ(QovVariantToColor(*CQovVariant(255.0).Get()), CLR_INVALID);
    // A BSTR may be null and then means an empty string, so it must give the same answer as L""
    // above.
    VARIANT nullText;
    VariantInit(&nullText);
    nullText.vt = VT_BSTR;
    nullText.bstrVal = nullptr;
    EXPECT_EQ(QovVariantToColor(nullText), CLR_INVALID);
}
