/*
 * Covers text helpers for splitting at a character, picking the first line and matching two kinds
 * of wildcard, then deleting a list of files and combining a date with a time. The two matchers
 * share a table layout but differ in one main rule: percent patterns must cover the whole text,
 * while star patterns may match anywhere inside it.
 */
#include "foundation/QovSystem.h"

#include "tests/support/test_util.h"

#include <gtest/gtest.h>

TEST(SystemText, SplitAtChar) {
    std::wstring left = L"L", right = L"R";
    // Without the separator the call returns false and leaves both outputs as they were.
    EXPECT_FALSE(QovSplitAtChar(L"novalue", L'=', left, right));
    EXPECT_EQ(left, L"L");
    EXPECT_EQ(right, L"R");
    // The split is at the first =, so the second one stays in the right part. Blanks around the
    // parts are kept.
    EXPECT_TRUE(QovSplitAtChar(L"key==value", L'=', left, right));
    EXPECT_EQ(left, L"key");
    EXPECT_EQ(right, L"=value");
    EXPECT_TRUE(QovSplitAtChar(L" k = v ", L'=', left, right));
    EXPECT_EQ(left, L" k ");
    EXPECT_EQ(right, L" v ");
}

// Lines holding only blanks are passed over and the line found is trimmed, so the second case
// gives second. Text with nothing but blanks gives an empty result.
TEST(SystemText, FirstLine) {
    struct Case {
        const wchar_t* text;
        const wchar_t* line;
    } cases[] = {
        {L"first\r\nsecond", L"first"},
        {L"\r\n  \n\t second \r\nthird", L"second"},
        {L"  only  ", L"only"},
        {L" \r\n \n", L""},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(QovGetFirstLine(c.text), c.line) << c.text;
}

namespace {
struct PatternCase {
    const wchar_t* pattern;
    const wchar_t* text;
    bool match;
};
}  // namespace

// Without % at an end the pattern is tied to that end of the text. A % may stand for nothing, so
// a%c matches AC, and case is ignored. An empty pattern matches nothing, not even empty text.
TEST(SystemText, PercentPattern) {
    const PatternCase cases[] = {
        {L"%abc", L"XABC", true},   {L"%abc", L"ABCX", false}, {L"%abc", L"bc", false},
        {L"abc%", L"ABCX", true},   {L"abc%", L"XABC", false}, {L"%abc%", L"XABCX", true},
        {L"%abc%", L"XABX", false}, {L"abc", L"ABC", true},    {L"abc", L"ABCX", false},
        {L"a%c", L"AC", true},      {L"", L"", false},         {L"", L"abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QovMatchPercentPattern(c.pattern, c.text) != FALSE, c.match) << c.pattern << " " << c.text;
}

// The parts between stars must occur in order without overlapping: b*b fails on ab because one b
// cannot serve twice. Without a star the pattern is a plain substring search, so bc is found in
// ABCD.
TEST(SystemText, StarPattern) {
    const PatternCase cases[] = {
        {L"a*b", L"xaxbx", true}, {L"a*b", L"bxa", false}, {L"b*b", L"ab", false}, {L"a*xyz", L"a", false},
        {L"A*B", L"ab", true},    {L"*b*", L"abc", true},  {L"a**c", L"ac", true}, {L"*", L"", true},
        {L"bc", L"ABCD", true},   {L"bd", L"ABCD", false}, {L"", L"abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QovMatchStarPattern(c.pattern, c.text) != FALSE, c.match) << c.pattern << " " << c.text;
}

TEST(SystemText, DeleteFilesIgnoresFailures) {
    qtest::ScratchDir dir(L"del");
    ASSERT_TRUE(qtest::WriteBytes(dir / L"a", "1"));
    ASSERT_TRUE(qtest::WriteBytes(dir / L"b", "2"));
    // The missing file stands between two real ones to show that a failure does not stop the
    // deletions after it.
    QovDeleteFiles({dir / L"a", dir / L"missing", dir / L"b"});
    EXPECT_FALSE(qtest::FileExists(dir / L"a"));
    EXPECT_FALSE(qtest::FileExists(dir / L"b"));
}

TEST(SystemText, MakeDateTime) {
    // The date comes from the first argument and the time of day from the second.
    CQovDateTime value = QovMakeDateTime(CQovDateTime(2024, 2, 29, 23, 59, 58), CQovDateTime(2001, 1, 1, 7, 8, 9));
    ASSERT_TRUE(value.IsValid());
    EXPECT_EQ(value, CQovDateTime(2024, 2, 29, 7, 8, 9));
}
