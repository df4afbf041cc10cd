/*
 * Checks helpers that read and edit one HTML tag held as plain text. Tables of cases feed the
 * length, attribute, name, kind and quote functions, and a loop compares the outcomes. Reading
 * goes through Attribute, which turns a failed lookup into a marker text. Setting goes through
 * Guarded, which adds a check on the memory behind the buffer; removal works on a plain writable
 * copy. The tables also pin down where functions differ on purpose, such as refusing a long value
 * but cutting a long name.
 */
#include "exchange/QovHtmlTag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A buffer of exactly `capacity` characters holding the text, with a guard run behind it that must
// stay untouched: a helper that writes past its capacity shows up as a changed guard.
class Guarded {
public:
    // The text and its terminator must fit in the capacity, because they are copied over the start
    // of the filler without a check. A longer text would overwrite the guard before the function
    // under test even runs.
    Guarded(const std::wstring& text, size_t capacity) : m_capacity(capacity), m_data(capacity + kGuard, L'#') {
        m_data.replace(0, text.size() + 1, text.c_str(), text.size() + 1);
    }
    wchar_t* Data() { return m_data.data(); }
    size_t Capacity() const { return m_capacity; }
    // Reads up to the first zero only, so the filler left behind the terminator never shows up in
    // a comparison.
    std::wstring Text() const { return std::wstring(m_data.c_str()); }
    bool GuardIntact() const { return m_data.compare(m_capacity, kGuard, std::wstring(kGuard, L'#')) == 0; }

private:
    static constexpr size_t kGuard = 16;
    size_t m_capacity;
    std::wstring m_data;
};

std::wstring Attribute(const wchar_t* tag, const wchar_t* name, bool* ok = nullptr) {
    std::wstring value;
    const bool found = QovHtmlGetTagAttribute(tag, name, value);
    if (ok) *ok = found;
    return found ? value : L"<none>";
}

}  // namespace

TEST(HtmlTag, LengthAndAttributeSearchHonourQuotes) {
    // The length counts the closing ">". The one at index 11 lies inside quotes and is passed
    // over; the real end is at index 23, giving 24.
    EXPECT_EQ(QovHtmlGetTagLength(L"<a title='x>y' href='b'>rest"), 24);
    // An apostrophe inside double quotes opens nothing, so the ">" at index 15 still ends the tag.
    EXPECT_EQ(QovHtmlGetTagLength(L"<a title=\"it's\">x"), 16);
    EXPECT_EQ(QovHtmlGetTagLength(L"<a href='open"), 13);  // no end: the whole length

    // The index is that of the name's first character, and -1 means not found. In the first row
    // the "href" at index 8 is the tail of "data-href" and does not count; the match is at 15. A
    // name must stand whole, outside quotes and before the tag's end.
    struct Case {
        const wchar_t* tag;
        const wchar_t* name;
        int index;
    } cases[] = {
        {L"<a data-href=1 href=2>", L"href", 15},
        {L"<a xhref=1>", L"href", -1},
        {L"<a title='href=1'>", L"href", -1},
        {L"<a HREF =x>", L"href", 3},
        {L"<a hrefs=1>", L"href", -1},
        {L"<a> href=1", L"href", -1},  // past the tag's end
        {L"<a href", L"href", -1},     // nothing after the name
        {L"<a x=1>", L"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(QovHtmlFindTagAttribute(c.tag, c.name), c.index) << c.tag;
}

TEST(HtmlTag, GetAttribute) {
    EXPECT_EQ(Attribute(L"<img src = 'a b.png' >", L"src"), L"a b.png");
    // A blank after the "=" is skipped when a quote follows, as in the line above. Without a quote
    // it ends the value at once, so "y" is not taken for it.
    EXPECT_EQ(Attribute(L"<a x= y>", L"x"), L"");
    // Entities are decoded on the way out, so callers receive the plain text of the value.
    EXPECT_EQ(Attribute(L"<a href='x&amp;y'>", L"href"), L"x&y");
    EXPECT_EQ(Attribute(L"<a href=plain>", L"href"), L"plain");
    // Blanks at both ends are trimmed even inside quotes, while the one within "a b.png" stays.
    EXPECT_EQ(Attribute(L"<a href=' padded '>", L"href"), L"padded");
    EXPECT_EQ(Attribute(L"<a href='open>", L"href"), L"<none>");  // quote never closed
    EXPECT_EQ(Attribute(L"<a href=x", L"href"), L"<none>");       // the text ends inside the value
    EXPECT_EQ(Attribute(L"<a href>", L"href"), L"<none>");
    EXPECT_EQ(Attribute(L"<a href=", L"href"), L"<none>");

    // A value that does not fit the caller's buffer is refused, never cut or overrun.
    wchar_t small[4] = {L'z', L'z', L'z', L'z'};
    EXPECT_FALSE(QovHtmlGetTagAttribute(L"<a href='abcd'>", L"href", small, 4));
    // The array starts out filled with "z", so a zero here proves that a refusal empties the
    // buffer. "abcd" needs 5 characters with its terminator; "abc" needs exactly the 4 there are.
    EXPECT_EQ(small[0], 0);
    EXPECT_TRUE(QovHtmlGetTagAttribute(L"<a href='abc'>", L"href", small, 4));
    EXPECT_STREQ(small, L"abc");
}

TEST(HtmlTag, SetAttribute) {
    // An existing value keeps its own quote style and only that quote is escaped: "it's" changes
    // between single quotes but not between double ones. An unquoted value gains double quotes. A
    // new attribute is written with a blank on both sides, ahead of ">" or "/>".
    struct Case {
        const wchar_t* tag;
        const wchar_t* name;
        const wchar_t* value;
        const wchar_t* result;
    } cases[] = {
        {L"<a href=x>", L"href", L"a\"b", L"<a href=\"a&quot;b\">"},
        {L"<br/>", L"id", L"1", L"<br id=\"1\" />"},
        {L"<a href='x'>", L"href", L"it's", L"<a href='it&apos;s'>"},
        {L"<a href=\"x\">", L"href", L"it's", L"<a href=\"it's\">"},
        {L"<p>", L"class", L"c\"d", L"<p class=\"c&quot;d\" >"},
        // A missing attribute goes before the tag's own end, not before a ">" inside a value.
        {L"<a title='x>y'>", L"id", L"7", L"<a title='x>y' id=\"7\" >"},
        {L"<img src = 'a.png' >", L"src", L"b.png", L"<img src = 'b.png' >"},
    };
    for (const auto& c : cases) {
        Guarded buffer(c.tag, 64);
        EXPECT_TRUE(QovHtmlSetTagAttribute(buffer.Data(), buffer.Capacity(), c.name, c.value)) << c.tag;
        EXPECT_EQ(buffer.Text(), c.result) << c.tag;
        EXPECT_TRUE(buffer.GuardIntact()) << c.tag;
    }

    // A result one character too long for the buffer leaves the tag as it was.
    const std::wstring expected = L"<a href=\"abc\">";
    // The result has 14 characters, so 15 is the smallest capacity that holds it with the
    // terminator; the buffer after it has 14 and must be refused.
    Guarded exact(L"<a href=x>", expected.size() + 1);
    EXPECT_TRUE(QovHtmlSetTagAttribute(exact.Data(), exact.Capacity(), L"href", L"abc"));
    EXPECT_EQ(exact.Text(), expected);
    Guarded tight(L"<a href=x>", expected.size());
    EXPECT_FALSE(QovHtmlSetTagAttribute(tight.Data(), tight.Capacity(), L"href", L"abc"));
    EXPECT_EQ(tight.Text(), L"<a href=x>");
    EXPECT_TRUE(tight.GuardIntact());

    // Without a closing ">" there is no tag end to insert in front of, so the call fails however
    // much room is left.
    Guarded open(L"<a href=x", 64);
    EXPECT_FALSE(QovHtmlSetTagAttribute(open.Data(), open.Capacity(), L"id", L"1"));
}

TEST(HtmlTag, RemoveAttribute) {
    // Name, "=" and value are cut out, but the blanks around them stay, hence the two blanks in
    // "<a  c>". When the value is missing or its quote never closes, the call returns false and
    // the text is unchanged.
    struct Case {
        const wchar_t* tag;
        const wchar_t* name;
        bool removed;
        const wchar_t* result;
    } cases[] = {
        {L"<a b='x' c>", L"b", true, L"<a  c>"},
        {L"<a b=x c>", L"b", true, L"<a  c>"},
        {L"<a c b=x>", L"b", true, L"<a c >"},
        {L"<a b='x y' c>", L"b", true, L"<a  c>"},
        {L"<a b=\"it\\\"s\" c>", L"b", true, L"<a  c>"},  // an escaped quote does not end the value
        {L"<a b='' c>", L"b", true, L"<a  c>"},
        {L"<a b='x c>", L"b", false, L"<a b='x c>"},
        {L"<a b c=1>", L"b", false, L"<a b c=1>"},  // no value of its own: c stays
        {L"<a b=", L"b", false, L"<a b="},
        {L"<a c=1>", L"b", false, L"<a c=1>"},
    };
    for (const auto& c : cases) {
        std::wstring text = c.tag;
        // Removal works in place and takes no capacity, since the text can only get shorter. It
        // needs a writable, terminated copy because the table holds literals.
        std::vector<wchar_t> buffer(text.begin(), text.end());
        buffer.push_back(0);
        EXPECT_EQ(QovHtmlRemoveTagAttribute(buffer.data(), c.name), c.removed) << c.tag;
        EXPECT_STREQ(buffer.data(), c.result) << c.tag;
    }
}

TEST(HtmlTag, EventAttributes) {
    // A hit is reported in lower case. The name must follow a blank and touch its "=", and
    // beginning with "on" is not enough: "one", "onerror" and "onmouseenter" are passed over. The
    // rows " o" and " on" end in the middle of a possible name.
    struct Case {
        const wchar_t* text;
        const wchar_t* found;
    } cases[] = {
        {L"<body onLoad=init()>", L"onload"},
        {L"<body onload =init()>", nullptr},
        {L"<a title=x onclick=go()>", L"onclick"},
        {L"<a onerror=x() onmouseenter=y()>", nullptr},
        {L"<a one=1 ondatasetcomplete=z>", L"ondatasetcomplete"},
        {L"<a xonclick=1>", nullptr},
        {L" o", nullptr},
        {L" on", nullptr},
    };
    for (const auto& c : cases) {
        // "ondatasetcomplete" has 17 characters, so 18 is just enough with the terminator. The
        // zero fill makes the comparison with "" valid when nothing is found.
        wchar_t buffer[18] = {};
        EXPECT_EQ(QovHtmlFindEventAttribute(c.text, buffer, 18), c.found != nullptr) << c.text;
        EXPECT_STREQ(buffer, c.found ? c.found : L"") << c.text;
    }
    wchar_t small[8];
    EXPECT_FALSE(QovHtmlFindEventAttribute(L" ondatasetcomplete=1", small, 8));
}

TEST(HtmlTag, NameKindAndClosing) {
    // The three functions judge the same text by different rules. The name must follow a "<" that
    // is the very first character, so leading blanks or an "x" defeat it, yet the kind is still
    // found. "<p>" gives QOV_TAG_NONE where "<div>" gives QOV_TAG_OPENING, and "< / table >" is
    // closing although its kind is opening.
    struct Case {
        const wchar_t* tag;
        const wchar_t* name;
        int kind;
        bool closing;
    } cases[] = {
        {L"<br/>", L"br", QOV_TAG_SELF_CLOSING, false},
        {L"</p>", L"p", QOV_TAG_CLOSING, true},
        {L"<p>", L"p", QOV_TAG_NONE, false},
        {L"<div>", L"div", QOV_TAG_OPENING, false},
        {L"  <div class=x>  ", nullptr, QOV_TAG_OPENING, false},
        {L"< / table >", nullptr, QOV_TAG_OPENING, true},  // only white space before the "/" is skipped
        {L"<a/b>", L"a/b", QOV_TAG_OPENING, false},
        {L"<", nullptr, QOV_TAG_NONE, false},
        {L"< >", nullptr, QOV_TAG_NONE, false},
        {L"x<a>", nullptr, QOV_TAG_OPENING, false},
    };
    for (const auto& c : cases) {
        wchar_t name[16] = {};
        EXPECT_EQ(QovHtmlGetTagName(c.tag, name, 16), c.name != nullptr) << c.tag;
        EXPECT_STREQ(name, c.name ? c.name : L"") << c.tag;
        EXPECT_EQ(QovHtmlGetTagKind(c.tag), c.kind) << c.tag;
        EXPECT_EQ(QovHtmlIsClosingTag(c.tag), c.closing) << c.tag;
    }
    wchar_t cut[4];
    // A name that is too long is cut to the room and still counts as success, unlike an attribute
    // value.
    EXPECT_TRUE(QovHtmlGetTagName(L"<blockquote>", cut, 4));
    EXPECT_STREQ(cut, L"blo");
}

TEST(HtmlTag, QuoteAndEscapeFinders) {
    // The quote at index 3 follows a backslash and is passed over, so the match is the one at
    // index 5.
    const wchar_t* text = L"ab\\'c'd";
    EXPECT_EQ(QovFindClosingQuote(text, L'\''), text + 5);
    const wchar_t* skipped = L"a\"x'y\"'z";  // the ' inside the double-quoted stretch is skipped
    EXPECT_EQ(QovFindClosingQuote(skipped, L'\''), skipped + 6);
    const wchar_t* none = L"abc";
    // No match is reported as the start pointer, not as null; QovFindBlankOrTagEnd below does
    // return null.
    EXPECT_EQ(QovFindClosingQuote(none, L'\''), none);
    const wchar_t* escaped = L"\\nx\\/x";
    EXPECT_EQ(QovFindCharSkipEscapes(escaped, L'x'), escaped + 2);
    // A backslash as the last character has nothing to escape, and the search must stop there
    // instead of stepping over the terminator.
    const wchar_t* lone = L"\\";
    EXPECT_EQ(QovFindCharSkipEscapes(lone, L'x'), lone);
    const wchar_t* tagEnd = L"abc>d e";
    EXPECT_EQ(QovFindBlankOrTagEnd(tagEnd), tagEnd + 3);
    EXPECT_EQ(QovFindBlankOrTagEnd(L"abc"), nullptr);
}
