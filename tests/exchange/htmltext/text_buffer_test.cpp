/*
 * Checks the functions that rewrite text inside a caller's buffer: replacing, decoding and
 * encoding entities, shifting, inserting and deleting. Where a call takes a capacity, the Buffer
 * type supplies the room and a guard behind it, and sizes are often chosen to the exact character
 * so that one less must fail. A failed call is expected to leave the text as it was. Decoding and
 * deleting take no capacity, since their results never grow.
 */
#include "exchange/QovHtmlTag.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text in a buffer of `capacity` characters followed by a guard that must survive every call.
struct Buffer {
    // The text plus its terminator must fit in the capacity, or the copy itself would spoil the
    // guard.
    Buffer(const std::wstring& text, size_t capacity) : capacity(capacity), data(capacity + 8, L'#') {
        data.replace(0, text.size() + 1, text.c_str(), text.size() + 1);
    }
    std::wstring Text() const { return data.c_str(); }
    bool GuardIntact() const { return data.compare(capacity, 8, L"########") == 0; }
    size_t capacity;
    std::wstring data;
};

}  // namespace

TEST(HtmlEntities, ReplaceAllNoCase) {
    // Matches are taken from left to right without overlap: in "aaa" the pair at 0 becomes "xxx"
    // and the single "a" left over stays, giving "xxxa". An empty search text matches nothing and
    // returns false, while an empty replacement deletes.
    struct Case {
        const wchar_t* text;
        const wchar_t* find;
        const wchar_t* replace;
        bool replaced;
        const wchar_t* result;
    } cases[] = {
        {L"ABcab", L"ab", L"x", true, L"xcx"},
        {L"abc", L"zz", L"x", false, L"abc"},
        {L"abc", L"", L"x", false, L"abc"},
        {L"aaa", L"a", L"aa", true, L"aaaaaa"},  // a replacement is never matched again
        {L"aaa", L"aa", L"xxx", true, L"xxxa"},
        {L"a-b", L"-", L"", true, L"ab"},
    };
    for (const auto& c : cases) {
        Buffer b(c.text, 32);
        EXPECT_EQ(QovReplaceAllNoCase(b.data.data(), b.capacity, c.find, c.replace), c.replaced) << c.text;
        EXPECT_EQ(b.Text(), c.result) << c.text;
    }
}

TEST(HtmlEntities, ReplaceAllNeverWritesPastTheBuffer) {
    // "aaa" with aa -> xxx needs 5 characters; a room computed as length * (3 / 2) + 1 would be 4.
    Buffer exact(L"aaa", 5);
    EXPECT_TRUE(QovReplaceAllNoCase(exact.data.data(), exact.capacity, L"aa", L"xxx"));
    EXPECT_EQ(exact.Text(), L"xxxa");
    EXPECT_TRUE(exact.GuardIntact());

    Buffer tight(L"aaa", 4);
    EXPECT_FALSE(QovReplaceAllNoCase(tight.data.data(), tight.capacity, L"aa", L"xxx"));
    EXPECT_EQ(tight.Text(), L"aaa");
    EXPECT_TRUE(tight.GuardIntact());

    // A large text through the shared work buffer, well past its first 4,096 characters.
    std::wstring big(9000, L'a');
    // Each of the 9000 characters becomes two, so the room is exactly 18000 plus the terminator.
    Buffer large(big, 2 * 9000 + 1);
    EXPECT_TRUE(QovReplaceAllNoCase(large.data.data(), large.capacity, L"a", L"bb"));
    EXPECT_EQ(large.Text(), std::wstring(18000, L'b'));
    EXPECT_TRUE(large.GuardIntact());
}

TEST(HtmlEntities, DecodeAndEncode) {
    // The order of decoding shows in the nested rows. In both functions "&amp;lt;" stops at
    // "&lt;", so a freshly decoded "&" is not used for "&lt;". QovHtmlDecodeEntitiesText does use
    // it for "&mdash;", which QovHtmlDecodeEntities does not know. An entity without its semicolon
    // stays as it is.
    struct Case {
        const wchar_t* text;
        const wchar_t* decoded;      // QovHtmlDecodeEntities, without regard to case
        const wchar_t* decodedText;  // QovHtmlDecodeEntitiesText, with case
    } cases[] = {
        {L"&amp;lt;", L"&lt;", L"&lt;"},
        {L"&LT;b&Gt;", L"<b>", L"&LT;b&Gt;"},
        {L"&amp;mdash;", L"&mdash;", L"\u2014"},
        {L"a&nbsp;b&apos;&quot;&middot;", L"a b'\"\u00B7", L"a b'\"\u00B7"},
        {L"&amp", L"&amp", L"&amp"},
    };
    for (const auto& c : cases) {
        std::wstring buffer = c.text;
        QovHtmlDecodeEntities(buffer.data());
        // Decoding in place shortens the text but not the string object, so the comparison must
        // stop at the terminator. QovHtmlDecodeEntitiesText gets the string itself and sets its
        // size.
        EXPECT_EQ(std::wstring(buffer.c_str()), c.decoded) << c.text;
        std::wstring text = c.text;
        QovHtmlDecodeEntitiesText(text);
        EXPECT_EQ(text, c.decodedText) << c.text;
    }

    // Blanks become "&nbsp;", and the "&" of an entity just written is not encoded a second time.
    Buffer encoded(L"a<b & c", 64);
    EXPECT_TRUE(QovHtmlEncodeEntities(encoded.data.data(), encoded.capacity));
    EXPECT_EQ(encoded.Text(), L"a&lt;b&nbsp;&amp;&nbsp;c");
    Buffer quotes(L"\"x'", 64);
    EXPECT_TRUE(QovHtmlEncodeEntities(quotes.data.data(), quotes.capacity));
    EXPECT_EQ(quotes.Text(), L"&quot;x&apos;");

    // Two entities of 4 characters and the terminator make the 9. The first would fit alone, but
    // nothing may be written unless the whole result fits.
    Buffer noRoom(L"<<", 8);  // needs 9
    EXPECT_FALSE(QovHtmlEncodeEntities(noRoom.data.data(), noRoom.capacity));
    EXPECT_EQ(noRoom.Text(), L"<<");
    EXPECT_TRUE(noRoom.GuardIntact());

    // Only the quote passed in is encoded. Any other character, like "x", changes nothing and
    // still counts as success.
    struct QuoteCase {
        wchar_t quote;
        const wchar_t* result;
    } quoteCases[] = {{L'"', L"&quot;a'"}, {L'\'', L"\"a&apos;"}, {L'x', L"\"a'"}};
    for (const auto& c : quoteCases) {
        Buffer b(L"\"a'", 32);
        EXPECT_TRUE(QovHtmlEncodeQuote(b.data.data(), b.capacity, c.quote));
        EXPECT_EQ(b.Text(), c.result);
    }
}

TEST(HtmlBuffers, ShiftInsertDelete) {
    Buffer left(L"abcdef", 16);
    // The tail from index 3, "def", moves two places left to index 1 and overwrites "bc".
    EXPECT_TRUE(QovShiftText(left.data.data(), left.capacity, 3, -2));
    EXPECT_EQ(left.Text(), L"adef");
    EXPECT_FALSE(QovShiftText(left.data.data(), left.capacity, 1, -2));  // only one character before index 1
    EXPECT_FALSE(QovShiftText(left.data.data(), left.capacity, 9, 1));   // past the text
    EXPECT_EQ(left.Text(), L"adef");

    Buffer right(L"abc", 6);
    // "bc" moves from index 1 to 3, and 5 characters with the terminator fill the room of 6. Only
    // the length and the moved tail are checked, so what the gap holds is not something to rely
    // on.
    EXPECT_TRUE(QovShiftText(right.data.data(), right.capacity, 1, 2));
    EXPECT_EQ(right.Text().size(), 5u);
    EXPECT_EQ(right.Text().substr(3), L"bc");
    EXPECT_FALSE(QovShiftText(right.data.data(), right.capacity, 0, 1));  // a sixth character does not fit
    EXPECT_TRUE(right.GuardIntact());

    // "abcd" with its terminator uses all 5 characters, so one more is refused. An empty insertion
    // succeeds even in the full buffer, but only at an index within the text: 7 fails.
    Buffer insert(L"ad", 5);
    EXPECT_TRUE(QovInsertTextAt(insert.data.data(), insert.capacity, 1, L"bc"));
    EXPECT_EQ(insert.Text(), L"abcd");
    EXPECT_FALSE(QovInsertTextAt(insert.data.data(), insert.capacity, 4, L"e"));
    EXPECT_FALSE(QovInsertTextAt(insert.data.data(), insert.capacity, 7, L""));
    EXPECT_TRUE(QovInsertTextAt(insert.data.data(), insert.capacity, 2, L""));
    EXPECT_EQ(insert.Text(), L"abcd");
    EXPECT_TRUE(insert.GuardIntact());

    // A count beyond the end is clipped, so 99 from index 2 leaves "ab". An index at or past the
    // terminator deletes nothing.
    struct DeleteCase {
        size_t index, count;
        const wchar_t* result;
    } deletes[] = {{1, 2, L"ad"}, {2, 99, L"ab"}, {4, 1, L"abcd"}, {9, 1, L"abcd"}, {0, 0, L"abcd"}};
    for (const auto& c : deletes) {
        std::wstring text = L"abcd";
        QovDeleteTextAt(text.data(), c.index, c.count);
        EXPECT_EQ(std::wstring(text.c_str()), c.result) << c.index << "," << c.count;
    }

    std::wstring chars = L"a-b-c";
    // The return value points at the terminator, which here is index 5.
    EXPECT_EQ(QovReplaceCharInPlace(chars.data(), L'-', L'+'), chars.data() + 5);
    EXPECT_EQ(chars, L"a+b+c");
    EXPECT_TRUE(QovStringListContainsNoCase(L"B", {L"a", L"b"}));
    EXPECT_FALSE(QovStringListContainsNoCase(L"c", {L"a", L"b"}));
}
