/*
 * Covers searches that ignore case, by index, by pointer and in counted buffers, together with
 * small edits such as replacing, trimming and copying parts of a text. Index searches return -1
 * for no match and pointer searches return null. Tables hold the boundary cases, and the narrow
 * variants are spot-checked beside the wide ones.
 */
#include "foundation/QovStringList.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(TextSearch, FindNoCaseFromStart) {
    struct Case {
        const wchar_t* text;
        const wchar_t* sub;
        // A lower bound for both directions: the reverse search returns the last match that begins
        // at or after it. From 2 in abcABCabc, BC is first found at 4 and last at 7; from 8
        // neither search finds it.
        int start;
        int first;
        int last;
    } cases[] = {
        {L"abcABCabc", L"BC", 0, 1, 7},
        {L"abcABCabc", L"BC", 2, 4, 7},
        {L"abcABCabc", L"BC", 8, -1, -1},
        {L"abcABCabc", L"abc", 6, 6, 6},  // ends at the end of the text
        {L"abc", L"abcd", 0, -1, -1},
        {L"abc", L"b", -1, -1, -1},  // start outside the text
        {L"abc", L"b", 4, -1, -1},
        {L"", L"a", 0, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QovFindNoCase(c.text, c.sub, c.start), c.first) << c.text << " " << c.sub << " " << c.start;
        EXPECT_EQ(QovReverseFindNoCase(c.text, c.sub, c.start), c.last) << c.text << " " << c.sub;
    }
    EXPECT_EQ(QovFindNoCaseA("xxDEBUGyyDebug", "debug", 3), 9);
    EXPECT_EQ(QovReverseFindNoCaseA("xxDEBUGyyDebug", "debug", 0), 9);
    // The only match begins at 2, before the start of 3, so it does not count.
    EXPECT_EQ(QovReverseFindNoCaseA("xxDEBUGyy", "debug", 3), -1);
}

TEST(TextSearch, PointerSearches) {
    const wchar_t* text = L"one Two one TWO";
    // The result points into the caller's own text, so it is compared by address: Two begins at
    // index 4 and TWO at 12.
    EXPECT_EQ(QovStrStrI(text, L"two"), text + 4);
    EXPECT_EQ(QovStrRStrI(text, L"two"), text + 12);
    EXPECT_EQ(QovStrStrI(text, L"three"), nullptr);
    EXPECT_EQ(QovStrStrI(nullptr, L"x"), nullptr);
    const char* narrow = "one Two one TWO";
    EXPECT_EQ(QovStrStrIA(narrow, "TWO"), narrow + 4);
    EXPECT_EQ(QovStrRStrIA(narrow, "two"), narrow + 12);

    // A counted buffer: the match may end exactly at its end, never beyond it.
    const wchar_t buffer[] = L"abcDEFghi";
    // Six characters take in abcDEF, so the match ending at the limit counts; with five the F is
    // cut off and the result is null.
    EXPECT_EQ(QovFindNoCaseN(buffer, 6, L"def"), buffer + 3);
    EXPECT_EQ(QovFindNoCaseN(buffer, 5, L"def"), nullptr);
    EXPECT_EQ(QovFindNoCaseN(buffer, 2, L"abc"), nullptr);
    EXPECT_EQ(QovFindNoCaseN(buffer, 9, L"GHI"), buffer + 6);
}

TEST(TextEdits, CharactersAndSpaces) {
    EXPECT_TRUE(QovIsSameCharNoCase(L'a', L'A'));
    EXPECT_FALSE(QovIsSameCharNoCase(L'a', L'b'));
    EXPECT_TRUE(QovIsSpace(L'\t'));
    EXPECT_FALSE(QovIsSpace(L'x'));
    EXPECT_STREQ(QovSkipSpaces(L" \t\r\nx y"), L"x y");
    const wchar_t* blanks = L"  ";
    // With nothing but blanks the skip stops on the terminator instead of running past it.
    EXPECT_EQ(*QovSkipSpaces(blanks), L'\0');

    // Must be a writable array, since the replacement is done in place; the call returns how many
    // characters changed.
    wchar_t buf[] = L"a.b.c";
    EXPECT_EQ(QovReplaceChar(buf, L'.', L'/'), 2);
    EXPECT_STREQ(buf, L"a/b/c");

    // Blanks inside the text go too, not only those at its ends.
    std::wstring spaced = L" a b\tc\r\n";
    QovRemoveSpaces(spaced);
    EXPECT_EQ(spaced, L"abc");

    EXPECT_EQ(QovReplaceCharCopy(L"a-b-c", L'-', L'+'), L"a+b+c");
    EXPECT_EQ(QovReplaceCharCopy(L"a-b", L'-', L'-'), L"a-b");
}

TEST(TextEdits, Replace) {
    EXPECT_EQ(QovReplaceText(L"aXa", L"a", L"aa"), L"aaXaa");  // inserted text is not scanned again
    // This replacement heeds case, unlike QovReplaceTextNoCase below.
    EXPECT_EQ(QovReplaceText(L"aXa", L"A", L"b"), L"aXa");

    struct Case {
        const wchar_t* text;
        const wchar_t* find;
        const wchar_t* replace;
        bool all;
        const wchar_t* result;
        int count;
    } cases[] = {
        {L"One one ONE", L"one", L"1", true, L"1 1 1", 3},
        {L"One one ONE", L"one", L"1", false, L"1 one ONE", 1},
        {L"aaa", L"A", L"aa", true, L"aaaaaa", 3},
        {L"abab", L"AB", L"", true, L"", 2},
        {L"abc", L"x", L"y", true, L"abc", 0},
        {L"abc", L"", L"y", true, L"abc", 0},
    };
    // The count tells how many matches were replaced. In aaa each a becomes aa, giving 3
    // replacements and six characters; inserted text must not be searched again, as it holds the
    // search text itself. An empty search text changes nothing and counts 0.
    for (const auto& c : cases) {
        std::wstring text = c.text;
        EXPECT_EQ(QovReplaceTextNoCase(text, c.find, c.replace, c.all), c.count) << c.text << " " << c.find;
        EXPECT_EQ(text, c.result) << c.text << " " << c.find;
    }
}

// The return value is the length after the call, so a limit of 10 on six characters gives 6 and
// leaves the text alone. A negative limit acts as 0.
TEST(TextEdits, TruncateAndCopy) {
    std::wstring text = L"abcdef";
    EXPECT_EQ(QovTruncateText(text, 10), 6);
    EXPECT_EQ(QovTruncateText(text, 6), 6);
    EXPECT_EQ(QovTruncateText(text, 3), 3);
    EXPECT_EQ(text, L"abc");
    EXPECT_EQ(QovTruncateText(text, -2), 0);

    // The arguments are a zero-based start and a count: 2 and 3 pick c, d and e.
    EXPECT_EQ(QovCopySubString(L"abcdef", 2, 3), L"cde");
    EXPECT_EQ(QovCopySubString(L"abcdef", 4, 10), L"ef");  // stops at the terminator
    EXPECT_EQ(QovCopySubString(L"abc", 1, 0), L"");
    EXPECT_EQ(QovCopySubStringA("abcdef", 1, 2), "bc");
}
