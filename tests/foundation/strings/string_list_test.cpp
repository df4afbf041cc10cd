/*
 * Checks how wide text is cut into string arrays, joined again, searched, sorted and treated as
 * name=value lists or as lines. The calls write into storage the caller owns: splitting and name
 * listing append to it, joining overwrites it, and the sorting, blank-line and line-break calls
 * change it in place. Expected arrays are mostly compared whole, so an extra empty piece or a
 * changed order fails a test.
 */
#include "foundation/QovStringList.h"

#include "winlayer/strings.h"

#include <gtest/gtest.h>

namespace {

// Checks success with EXPECT_TRUE because a gtest ASSERT cannot be used in a function that returns
// a value.
QovStringArray Split(const std::wstring& text, wchar_t sep) {
    QovStringArray out;
    EXPECT_TRUE(QovSplitText(text, sep, out));
    return out;
}

}  // namespace

// One leading separator is skipped and a trailing one adds no empty piece. In //a the first slash
// is skipped and the second ends an empty piece, so the result is an empty piece and a. A lone
// slash still gives one empty piece, but empty text gives none.
TEST(SplitText, AtCharacter) {
    struct Case {
        const wchar_t* text;
        QovStringArray pieces;
    } cases[] = {
        {L"c=FF0000/ts=20", {L"c=FF0000", L"ts=20"}},
        {L"/a/b", {L"a", L"b"}},
        {L"//a", {L"", L"a"}},
        {L"a//b", {L"a", L"", L"b"}},
        {L"a/b/", {L"a", L"b"}},
        {L"/", {L""}},
        {L"", {}},
        {L"abc", {L"abc"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Split(c.text, L'/'), c.pieces) << c.text;
        QovStringArray viaPointer;
        // Passes the raw pointer, where Split builds a std::wstring first; both ways must give the
        // same pieces.
        QovSplitText(c.text, L'/', viaPointer);
        EXPECT_EQ(viaPointer, c.pieces) << c.text;
    }
}

TEST(SplitText, AppendsAndDropsCrAtLineFeed) {
    QovStringArray out = {L"kept"};
    QovSplitText(std::wstring(L"\r\none\r\ntwo\r\n\r\nlast"), L'\n', out);
    // Only a leading LF is skipped: a leading CR LF gives an empty first line.
    EXPECT_EQ(out, (QovStringArray{L"kept", L"", L"one", L"two", L"", L"last"}));

    // The leading LF is skipped and the final LF starts no third line, so two lines remain.
    QovStringArray lf;
    QovSplitText(std::wstring(L"\nfirst\r\nsecond\n"), L'\n', lf);
    EXPECT_EQ(lf, (QovStringArray{L"first", L"second"}));
    // Only a split at LF drops CR.
    EXPECT_EQ(Split(L"a\r/b", L'/'), (QovStringArray{L"a\r", L"b"}));
}

TEST(SplitText, ByText) {
    QovStringArray out;
    // The space belongs to the separator, so x keeps no trailing blank, and the separator at the
    // very start adds no empty piece.
    EXPECT_TRUE(QovSplitTextByText(L" /DatabasePath=x /Command=y", L" /", true, out));
    EXPECT_EQ(out, (QovStringArray{L"DatabasePath=x", L"Command=y"}));

    struct Case {
        const wchar_t* text;
        bool caseSensitive;
        QovStringArray pieces;
    } cases[] = {
        {L"aXYbXYXYc", true, {L"a", L"b", L"", L"c"}},
        {L"XYaXY", true, {L"a"}},
        {L"XY", true, {L""}},
        {L"axybXYc", false, {L"a", L"b", L"c"}},
        {L"axybXYc", true, {L"axyb", L"c"}},
        {L"xyA", false, {L"A"}},
        {L"", true, {}},
    };
    for (const auto& c : cases) {
        QovStringArray pieces;
        EXPECT_TRUE(QovSplitTextByText(c.text, L"XY", c.caseSensitive, pieces)) << c.text;
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }

    QovStringArray none;
    // An empty separator is refused with false and nothing is appended, unlike empty text, which
    // succeeds with no pieces.
    EXPECT_FALSE(QovSplitTextByText(L"abc", L"", true, none));
    EXPECT_TRUE(none.empty());
}

// The old content of the output is replaced even when the list is empty. Empty items still get
// their separators, and a null separator joins the items directly.
TEST(JoinText, SeparatorsOnlyBetweenItems) {
    std::wstring out = L"old";
    QovJoinText({}, out, L", ");
    EXPECT_EQ(out, L"");
    QovJoinText({L"one"}, out, L", ");
    EXPECT_EQ(out, L"one");
    QovJoinText({L"a", L"", L"c"}, out, L"/");
    EXPECT_EQ(out, L"a//c");
    QovJoinText({L"a", L"b"}, out, nullptr);
    EXPECT_EQ(out, L"ab");
}

TEST(StringList, FindAndRemove) {
    QovStringArray items = {L"Alpha", L"beta", L"alpha", L"  ", L"", L"\t\r\n", L"gamma"};
    // The search that ignores case returns the first match, so ALPHA finds Alpha at 0 and not
    // alpha at 2. Both searches return -1 when nothing matches.
    EXPECT_EQ(QovFindInArray(items, L"ALPHA"), 0);
    EXPECT_EQ(QovFindInArrayExact(items, L"alpha"), 2);
    EXPECT_EQ(QovFindInArrayExact(items, L"ALPHA"), -1);
    EXPECT_EQ(QovFindInArray(items, L"delta"), -1);
    QovRemoveBlankLines(items);
    EXPECT_EQ(items, (QovStringArray{L"Alpha", L"beta", L"alpha", L"gamma"}));
}

TEST(StringList, Sorting) {
    QovStringArray items = {L"b", L"C", L"a"};
    QovSortArray(items, true);
    // Order ignores case: by character value C would come before a.
    EXPECT_EQ(items, (QovStringArray{L"a", L"b", L"C"}));
    QovSortArray(items, false);
    EXPECT_EQ(items, (QovStringArray{L"C", L"b", L"a"}));

    // Exact duplicates are removed even when items differing only in case lie between them.
    QovStringArray mixed = {L"a", L"B", L"A", L"a", L"b", L"A", L"a"};
    // Seven items hold four distinct spellings: a three times, A twice, B and b once each. The
    // order of spellings that differ only in case is left open, so the checks look for each one
    // instead of comparing the whole array.
    QovStringArray unique = mixed;
    QovSortArrayUnique(unique);
    ASSERT_EQ(unique.size(), 4u);
    for (const wchar_t* s : {L"a", L"A", L"b", L"B"}) EXPECT_NE(QovFindInArrayExact(unique, s), -1) << s;
    EXPECT_TRUE(wstr::EqualNoCase(unique[0], L"a") && wstr::EqualNoCase(unique[1], L"a"));

    QovStringArray noCase = mixed;
    QovSortArrayUniqueNoCase(noCase);
    // One item per letter remains; which spelling survives is not fixed.
    ASSERT_EQ(noCase.size(), 2u);
    EXPECT_TRUE(wstr::EqualNoCase(noCase[0], L"a"));
    EXPECT_TRUE(wstr::EqualNoCase(noCase[1], L"b"));
}

// Each item must occur somewhere in the text, in whatever order, so an empty list is trivially
// true. The flag turns on case sensitivity.
TEST(StringList, ItemsInText) {
    EXPECT_TRUE(QovArrayItemsInText(L"The quick fox", {}, true));
    EXPECT_TRUE(QovArrayItemsInText(L"The quick fox", {L"fox", L"The"}, true));
    EXPECT_FALSE(QovArrayItemsInText(L"The quick fox", {L"fox", L"the"}, true));
    EXPECT_TRUE(QovArrayItemsInText(L"The quick fox", {L"FOX", L"the"}, false));
    EXPECT_FALSE(QovArrayItemsInText(L"The quick fox", {L"fox", L"dog"}, false));
}

TEST(NamedValues, GetSetAndNames) {
    QovStringArray items = {L"c=FF0000", L"ts= 20 ", L"t=5", L"T=6", L"novalue", L"=empty"};
    // Names match without regard to case and the value is trimmed. An item without = and a missing
    // name both give empty text, so the result alone cannot tell them apart.
    EXPECT_EQ(QovGetNamedValue(items, L"TS"), L"20");
    EXPECT_EQ(QovGetNamedValue(items, L"t"), L"5");  // not ts=, and the first of t= and T=
    EXPECT_EQ(QovGetNamedValue(items, L"novalue"), L"");
    EXPECT_EQ(QovGetNamedValue(items, L"x"), L"");
    EXPECT_EQ(QovGetNamedValue(items, L""), L"empty");

    QovStringArray list = {L"A=1", L"B=2"};
    // A match that ignores case replaces the whole item, so A=1 becomes a=2 with the new spelling,
    // in its old place. An unknown name is appended.
    EXPECT_TRUE(QovSetNamedValue(list, L"a", L"2"));
    EXPECT_TRUE(QovSetNamedValue(list, L"c", L"3"));
    EXPECT_EQ(list, (QovStringArray{L"a=2", L"B=2", L"c=3"}));

    QovStringArray names = {L"first"};
    // A name ends at the first =, so k=v=w gives k. An item without = is a name as a whole, and =x
    // gives an empty name.
    QovGetNames({L"k=v=w", L"plain", L"=x"}, names);
    EXPECT_EQ(names, (QovStringArray{L"first", L"k", L"plain", L""}));
}

TEST(LineBreaks, RemoveAndNormalize) {
    struct Case {
        const wchar_t* text;
        const wchar_t* noCr;
        const wchar_t* crlf;
    } cases[] = {
        {L"plain", L"plain", L"plain"},
        {L"a\r\nb", L"a\nb", L"a\r\nb"},
        {L"a\nb\n", L"a\nb\n", L"a\r\nb\r\n"},
        {L"a\rb\r\r\n", L"ab\n", L"ab\r\n"},
    };
    for (const auto& c : cases) {
        // Both calls edit their argument, so each gets its own copy. A lone CR is dropped, not
        // turned into a line break: a CR b CR CR LF normalises to ab CR LF.
        std::wstring a = c.text, b = c.text;
        EXPECT_TRUE(QovRemoveCR(a));
        EXPECT_EQ(a, c.noCr);
        EXPECT_TRUE(QovNormalizeCRLF(b));
        EXPECT_EQ(b, c.crlf);
    }
}
