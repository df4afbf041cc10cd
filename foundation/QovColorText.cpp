// Colour texts: the parameter form "RRGGBB", the HTML form "#RRGGBB" and the HTML colour names.
#include "foundation/QovLiteral.h"

#include "foundation/QovMessage.h"
#include "winlayer/strings.h"

#include <iterator>

namespace {

// Colours are kept as HTML text and parsed on each match, so a row reads like the published
// keyword list.
struct NamedColor {
    const wchar_t* name;
    const wchar_t* html;
};

// The CSS colour keywords; of the grey spellings only lightgrey takes an "e".
const NamedColor kNamedColors[] = {
    {L"aliceblue", L"#F0F8FF"},
    {L"antiquewhite", L"#FAEBD7"},
    {L"aqua", L"#00FFFF"},
    {L"aquamarine", L"#7FFFD4"},
    {L"azure", L"#F0FFFF"},
    {L"beige", L"#F5F5DC"},
    {L"bisque", L"#FFE4C4"},
    {L"black", L"#000000"},
    {L"blanchedalmond", L"#FFEBCD"},
    {L"blue", L"#0000FF"},
    {L"blueviolet", L"#8A2BE2"},
    {L"brown", L"#A52A2A"},
    {L"burlywood", L"#DEB887"},
    {L"cadetblue", L"#5F9EA0"},
    {L"chartreuse", L"#7FFF00"},
    {L"chocolate", L"#D2691E"},
    {L"coral", L"#FF7F50"},
    {L"cornflowerblue", L"#6495ED"},
    {L"cornsilk", L"#FFF8DC"},
    {L"crimson", L"#DC143C"},
    {L"cyan", L"#00FFFF"},
    {L"darkblue", L"#00008B"},
    {L"darkcyan", L"#008B8B"},
    {L"darkgoldenrod", L"#B8860B"},
    {L"darkgray", L"#A9A9A9"},
    {L"darkgreen", L"#006400"},
    {L"darkkhaki", L"#BDB76B"},
    {L"darkmagenta", L"#8B008B"},
    {L"darkolivegreen", L"#556B2F"},
    {L"darkorange", L"#FF8C00"},
    {L"darkorchid", L"#9932CC"},
    {L"darkred", L"#8B0000"},
    {L"darksalmon", L"#E9967A"},
    {L"darkseagreen", L"#8FBC8F"},
    {L"darkslateblue", L"#483D8B"},
    {L"darkslategray", L"#2F4F4F"},
    {L"darkturquoise", L"#00CED1"},
    {L"darkviolet", L"#9400D3"},
    {L"deeppink", L"#FF1493"},
    {L"deepskyblue", L"#00BFFF"},
    {L"dimgray", L"#696969"},
    {L"dodgerblue", L"#1E90FF"},
    {L"firebrick", L"#B22222"},
    {L"floralwhite", L"#FFFAF0"},
    {L"forestgreen", L"#228B22"},
    {L"fuchsia", L"#FF00FF"},
    {L"gainsboro", L"#DCDCDC"},
    {L"ghostwhite", L"#F8F8FF"},
    {L"gold", L"#FFD700"},
    {L"goldenrod", L"#DAA520"},
    {L"gray", L"#808080"},
    {L"green", L"#008000"},
    {L"greenyellow", L"#ADFF2F"},
    {L"honeydew", L"#F0FFF0"},
    {L"hotpink", L"#FF69B4"},
    {L"indianred", L"#CD5C5C"},
    {L"indigo", L"#4B0082"},
    {L"ivory", L"#FFFFF0"},
    {L"khaki", L"#F0E68C"},
    {L"lavender", L"#E6E6FA"},
    {L"lavenderblush", L"#FFF0F5"},
    {L"lawngreen", L"#7CFC00"},
    {L"lemonchiffon", L"#FFFACD"},
    {L"lightblue", L"#ADD8E6"},
    {L"lightcoral", L"#F08080"},
    {L"lightcyan", L"#E0FFFF"},
    {L"lightgoldenrodyellow", L"#FAFAD2"},
    {L"lightgreen", L"#90EE90"},
    {L"lightgrey", L"#D3D3D3"},
    {L"lightpink", L"#FFB6C1"},
    {L"lightsalmon", L"#FFA07A"},
    {L"lightseagreen", L"#20B2AA"},
    {L"lightskyblue", L"#87CEFA"},
    {L"lightslategray", L"#778899"},
    {L"lightsteelblue", L"#B0C4DE"},
    {L"lightyellow", L"#FFFFE0"},
    {L"lime", L"#00FF00"},
    {L"limegreen", L"#32CD32"},
    {L"linen", L"#FAF0E6"},
    {L"magenta", L"#FF00FF"},
    {L"maroon", L"#800000"},
    {L"mediumaquamarine", L"#66CDAA"},
    {L"mediumblue", L"#0000CD"},
    {L"mediumorchid", L"#BA55D3"},
    {L"mediumpurple", L"#9370DB"},
    {L"mediumseagreen", L"#3CB371"},
    {L"mediumslateblue", L"#7B68EE"},
    {L"mediumspringgreen", L"#00FA9A"},
    {L"mediumturquoise", L"#48D1CC"},
    {L"mediumvioletred", L"#C71585"},
    {L"midnightblue", L"#191970"},
    {L"mintcream", L"#F5FFFA"},
    {L"mistyrose", L"#FFE4E1"},
    {L"moccasin", L"#FFE4B5"},
    {L"navajowhite", L"#FFDEAD"},
    {L"navy", L"#000080"},
    {L"oldlace", L"#FDF5E6"},
    {L"olive", L"#808000"},
    {L"olivedrab", L"#6B8E23"},
    {L"orange", L"#FFA500"},
    {L"orangered", L"#FF4500"},
    {L"orchid", L"#DA70D6"},
    {L"palegoldenrod", L"#EEE8AA"},
    {L"palegreen", L"#98FB98"},
    {L"paleturquoise", L"#AFEEEE"},
    {L"palevioletred", L"#DB7093"},
    {L"papayawhip", L"#FFEFD5"},
    {L"peachpuff", L"#FFDAB9"},
    {L"peru", L"#CD853F"},
    {L"pink", L"#FFC0CB"},
    {L"plum", L"#DDA0DD"},
    {L"powderblue", L"#B0E0E6"},
    {L"purple", L"#800080"},
    {L"red", L"#FF0000"},
    {L"rosybrown", L"#BC8F8F"},
    {L"royalblue", L"#4169E1"},
    {L"saddlebrown", L"#8B4513"},
    {L"salmon", L"#FA8072"},
    {L"sandybrown", L"#F4A460"},
    {L"seagreen", L"#2E8B57"},
    {L"seashell", L"#FFF5EE"},
    {L"sienna", L"#A0522D"},
    {L"silver", L"#C0C0C0"},
    {L"skyblue", L"#87CEEB"},
    {L"slateblue", L"#6A5ACD"},
    {L"slategray", L"#708090"},
    {L"snow", L"#FFFAFA"},
    {L"springgreen", L"#00FF7F"},
    {L"steelblue", L"#4682B4"},
    {L"tan", L"#D2B48C"},
    {L"teal", L"#008080"},
    {L"thistle", L"#D8BFD8"},
    {L"tomato", L"#FF6347"},
    {L"turquoise", L"#40E0D0"},
    {L"violet", L"#EE82EE"},
    {L"wheat", L"#F5DEB3"},
    {L"white", L"#FFFFFF"},
    {L"whitesmoke", L"#F5F5F5"},
    {L"yellow", L"#FFFF00"},
    {L"yellowgreen", L"#9ACD32"},
};
// Stops the build when a row is lost or added by accident; a deliberate change to the table must
// change this number too.
static_assert(std::size(kNamedColors) == 140);

}  // namespace

// Red is written first although a COLORREF holds it in the lowest byte: RGB(255, 128, 0) is
// 0x0080FF as a number but "FF8000" as text.
std::wstring QovColorToHexText(COLORREF color) {
    return QovIntToHexTextWidth(GetRValue(color), 2) + QovIntToHexTextWidth(GetGValue(color), 2) +
           QovIntToHexTextWidth(GetBValue(color), 2);
}

COLORREF QovHexTextToColor(const std::wstring& text) {
    // The number has red on top, the reverse of a COLORREF, so the bytes are picked out one by
    // one: 0xFF8000 gives red 255, green 128, blue 0. Bits above the lower 24 are dropped.
    UINT32 rgb = QovHexTextToInt(text);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::wstring QovColorToHtmlText(COLORREF color) {
    // CLR_INVALID has all bits set and would otherwise come out as "#FFFFFF", which is white. The
    // empty text turns back into CLR_INVALID in QovHtmlTextToColor.
    if (color == CLR_INVALID)
        return std::wstring();
    return wstr::Format(L"#%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
}

// The first character alone decides the form. "FF8000" without "#" is therefore looked up as a
// name, finds no row and gives black; QovParseHtmlHexColor would accept it.
COLORREF QovHtmlTextToColor(const std::wstring& text) {
    if (text.empty())
        return CLR_INVALID;
    if (text[0] == L'#')
        return QovParseHtmlHexColor(text);
    return QovHtmlColorNameToColor(text);
}

COLORREF QovParseHtmlHexColor(const std::wstring& text) {
    if (text.empty())
        return CLR_INVALID;
    // White space is trimmed after the "#" is removed, so "# FF8000 " is accepted. With a space
    // before the "#", the sign stays in the text and the length test fails.
    std::wstring digits = wstr::Trim(text[0] == L'#' ? std::wstring_view(text).substr(1) : std::wstring_view(text));
    // The short form "#FFF" is refused here. The test also keeps the index inside the text, since
    // pair reads up to digits[5].
    if (digits.size() != 6)
        return CLR_INVALID;
    // Read leniently: a character that is no hex digit counts as 0.
    auto pair = [&](size_t i) { return QovHexDigitValue(digits[i]) * 16 + QovHexDigitValue(digits[i + 1]); };
    // For "12G45Z" the pairs are 0x12 = 18, 0 * 16 + 4 = 4 and 5 * 16 + 0 = 80.
    return RGB(pair(0), pair(2), pair(4));
}

// Ignores case and searches the table from the top, so the order of the rows does not matter for
// the result. White space around the name is not removed, so " red" does not match.
COLORREF QovHtmlColorNameToColor(const std::wstring& name) {
    std::wstring lower = wstr::Lower(name);
    for (const NamedColor& row : kNamedColors) {
        if (wstr::EqualNoCase(lower, row.name))
            return QovParseHtmlHexColor(row.html);
    }
    // An unknown name gives black, not CLR_INVALID, so the result cannot tell a misspelt name from
    // "black".
    return RGB(0, 0, 0);
}

// Accepts both cases: "C" and "c" give 12. The result 0 stands for the digit "0" as well as for
// any other character, so a caller that needs strict input must check it beforehand.
int QovHexDigitValue(wchar_t ch) {
    if (ch >= L'0' && ch <= L'9')
        return ch - L'0';
    if (ch >= L'A' && ch <= L'F')
        return ch - L'A' + 10;
    if (ch >= L'a' && ch <= L'f')
        return ch - L'a' + 10;
    return 0;
}

// Only these two types are read and nothing is converted: a VT_I2 number or a by-reference value
// ends in CLR_INVALID.
COLORREF QovVariantToColor(const VARIANT& value) {
    switch (value.vt) {
    case VT_I4:
        // The number is taken as a finished COLORREF, with red in the low byte: 255 is red, not
        // blue, and -1 becomes CLR_INVALID.
        return static_cast<COLORREF>(value.lVal);
    case VT_BSTR:
        // A null BSTR is a valid empty string in COM, so both forms are treated alike.
        if (!value.bstrVal || SysStringLen(value.bstrVal) == 0)
            return CLR_INVALID;
        // The stored length is used instead of a search for the terminator, so a null inside the
        // text does not cut it short.
        return QovHtmlTextToColor(std::wstring(value.bstrVal, SysStringLen(value.bstrVal)));
    default:
        return CLR_INVALID;
    }
}
