/*
 * Checks the wide-string helpers and the holders for BSTR, VARIANT and SAFEARRAY against fixed
 * results. The inputs lean towards the edges: empty text, positions past the end, embedded nulls
 * and conversions that fail. Each test builds its own values, so the tests can run in any order.
 */
#include "winlayer/com.h"
#include "winlayer/strings.h"

#include <gtest/gtest.h>

TEST(WStr, TrimAndCase) {
    EXPECT_EQ(wstr::Trim(L" \t a b \r\n"), L"a b");
    EXPECT_EQ(wstr::Trim(L"   "), L"");
    EXPECT_EQ(wstr::TrimLeft(L"..a..", L"."), L"a..");
    EXPECT_EQ(wstr::TrimRight(L"..a..", L"."), L"..a");
    EXPECT_EQ(wstr::Lower(L"AbC\u00C4"), L"abc\u00E4");
    EXPECT_TRUE(wstr::EqualNoCase(L"Todo", L"tODO"));
    EXPECT_FALSE(wstr::EqualNoCase(L"Todo", L"Todos"));
    EXPECT_LT(wstr::CompareNoCase(L"a", L"B"), 0);
    EXPECT_GT(wstr::CompareNoCase(L"b", L"A"), 0);
    EXPECT_EQ(wstr::FindNoCase(L"xxDEBUGyy", L"debug"), 2u);
    EXPECT_EQ(wstr::FindNoCase(L"x", L"xy"), std::wstring::npos);
}

TEST(WStr, ReplaceDoesNotRescanReplacement) {
    std::wstring s = L"aaa";
    // The search goes on behind the inserted text; rescanning it would find a new "a" each time
    // and never end.
    EXPECT_EQ(wstr::ReplaceAll(s, L"a", L"aa"), 3);
    EXPECT_EQ(s, L"aaaaaa");
    std::wstring t = L"abc";
    EXPECT_EQ(wstr::ReplaceAll(t, L"", L"x"), 0);
    EXPECT_EQ(t, L"abc");
    std::wstring u = L"One one ONE";
    EXPECT_EQ(wstr::ReplaceAllNoCase(u, L"one", L"1"), 3);
    EXPECT_EQ(u, L"1 1 1");
}

TEST(WStr, ClampedSubstrings) {
    EXPECT_EQ(wstr::Left(L"abc", 10), L"abc");
    EXPECT_EQ(wstr::Mid(L"abc", 5), L"");
    EXPECT_EQ(wstr::Mid(L"abcdef", 2, 2), L"cd");
    EXPECT_EQ(wstr::Right(L"abc", 2), L"bc");
    EXPECT_EQ(wstr::Right(L"abc", 9), L"abc");
}

TEST(WStr, FormatWideAndLong) {
    EXPECT_EQ(wstr::Format(L"%ls=%d", L"x", 5), L"x=5");
    std::wstring big(5000, L'z');
    // 5000 characters and two brackets; a fixed buffer that is too small would show up as a
    // shorter result.
    EXPECT_EQ(wstr::Format(L"[%ls]", big.c_str()).size(), 5002u);
    EXPECT_EQ(wstr::FormatA("%s-%u", "a", 7u), "a-7");
}

TEST(WStr, Utf8RoundTrip) {
    std::wstring text = L"T\u00E4sk \u20AC \U0001F600";
    EXPECT_EQ(wstr::FromUtf8(wstr::ToUtf8(text)), text);
    EXPECT_EQ(wstr::ToUtf8(L"\u20AC"), "\xE2\x82\xAC");
}

TEST(ComHolders, BstrAndVariant) {
    // The length is passed because the literal alone would end at the embedded null.
    CQovBstr b(std::wstring(L"a\0b", 3));
    EXPECT_EQ(b.Length(), 3u);
    EXPECT_EQ(b.Text(), std::wstring(L"a\0b", 3));
    CQovBstr copy = b;
    EXPECT_EQ(copy.Text(), b.Text());
    CQovBstr empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.Text(), L"");

    CQovVariant v(L"42");
    ASSERT_EQ(S_OK, v.ChangeType(VT_I4));
    EXPECT_EQ(v.Get()->lVal, 42);
    CQovVariant bad(L"x");
    EXPECT_TRUE(FAILED(bad.ChangeType(VT_I4)));
    // A failed conversion leaves the variant with its old type.
    EXPECT_EQ(bad.Type(), VT_BSTR);

    CQovSafeArray sa;
    ASSERT_TRUE(sa.Create(VT_VARIANT, 3));
    EXPECT_EQ(sa.Count(), 3);
}
