// Code-page conversions, replacement tables and charset names.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "foundation/QovTextFile.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"

TEST(CodePage, MultiByteToUnicode) {
    const struct {
        UINT codePage;
        std::string bytes;
        std::wstring expected;
    } cases[] = {
        {1252, "\xEF\xBB\xBF", L"\u00EF\u00BB\u00BF"},  // three bytes alone keep the mark
        {1252, "\xEF\xBB\xBF" "A\xC3\xA9", L"A\u00E9"},  // longer: UTF-8 whatever the code page
        {932, "\x82\xA0", L"\u3042"},
        {CP_UTF8, "\xF0\x9F\x98\x80", L"\U0001F600"},
        {0, "plain", L"plain"},
        {0, "", L""},
        {QOV_CP_EUC_JP, "\xC6\xFC\xCB\xDC", L"\u65E5\u672C"},
        {12345, "abc", L"abc"},  // no such code page: widened from ANSI
    };
    for (const auto& c : cases)
        EXPECT_EQ(QovMultiByteToUnicode(c.codePage, c.bytes), c.expected) << c.codePage << " " << c.bytes;
}

TEST(CodePage, UnicodeToMultiByte) {
    EXPECT_EQ(QovUnicodeToMultiByte(CP_UTF8, L"caf\u00E9"), "caf\xC3\xA9");
    EXPECT_EQ(QovUnicodeToMultiByte(932, L"\u3042"), "\x82\xA0");
    EXPECT_EQ(QovUnicodeToMultiByte(QOV_CP_EUC_JP, L"\u65E5\u672C"), "\xC6\xFC\xCB\xDC");
    EXPECT_EQ(QovUnicodeToMultiByte(12345, L"abc"), "abc");
    EXPECT_EQ(QovUnicodeToMultiByte(CP_UTF8, L""), "");
    if (::GetACP() == 1252) {
        EXPECT_EQ(QovUnicodeToMultiByte(0, L"\u00E9"), "\xE9");
        EXPECT_EQ(QovUnicodeToAnsi(L"\u00E9"), "\xE9");
        EXPECT_EQ(QovAnsiToUnicode("\xE9"), L"\u00E9");
    }
    EXPECT_EQ(QovUnicodeToUtf8Text(L"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(QovUtf8TextToUnicode("\xC3\xA9"), L"\u00E9");
}

TEST(CodePage, ValidityAndDetection) {
    EXPECT_FALSE(QovIsValidInCodePage("\x81\x20", 932, MB_ERR_INVALID_CHARS));  // bad trail byte
    EXPECT_TRUE(QovIsValidInCodePage("\x82\xA0", 932, MB_ERR_INVALID_CHARS));
    EXPECT_FALSE(QovIsValidInCodePage("\xC3", CP_UTF8, MB_ERR_INVALID_CHARS));
    EXPECT_TRUE(QovIsValidInCodePage("\xC3", CP_UTF8, 0));
    EXPECT_TRUE(QovIsValidInCodePage("", 932, MB_ERR_INVALID_CHARS));
    EXPECT_EQ(QovDetectCodePage("plain ascii"), ::GetACP());
    if (::GetACP() == 1252) {
        EXPECT_EQ(QovDetectCodePage("caf\xC3\xA9"), 1252u);  // valid in 1252
    }
}

TEST(CodePage, Utf8Helpers) {
    std::wstring text;
    ASSERT_TRUE(QovUtf8ToUnicode("x\xF0\x9F\x98\x80y", text));
    EXPECT_EQ(text, L"x\U0001F600y");
    ASSERT_TRUE(QovUtf8ToUnicode("", text));
    EXPECT_EQ(text, L"");
    EXPECT_FALSE(QovUtf8ToUnicode(nullptr, text));
    std::string utf8;
    ASSERT_TRUE(QovUnicodeToUtf8(L"x\U0001F600\u00E9", utf8));
    EXPECT_EQ(utf8, "x\xF0\x9F\x98\x80\xC3\xA9");
}

// A cut sequence at the end is the platform's to replace or drop; what came before it stays whole.
TEST(CodePage, Utf8CutAtTheEndKeepsEveryCharacterBeforeTheCut) {
    const struct {
        const char* bytes;
        const wchar_t* whole;  // the characters before the cut
    } cases[] = {
        {"abc\xE2\x82", L"abc"},          // three-byte sequence cut after two
        {"abc\xE2", L"abc"},              // cut after one
        {"x\xF0\x9F\x98", L"x"},          // four-byte sequence cut after three
        {"caf\xC3", L"caf"},              // two-byte sequence cut
        {"\xC3", L""},                    // nothing but the cut
        {"\xE2\x82\xAC\xC3", L"\x20AC"},  // a whole euro sign, then a cut one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::wstring text = L"stale";
        ASSERT_TRUE(QovUtf8ToUnicode(c.bytes, text));
        EXPECT_EQ(text.substr(0, std::wcslen(c.whole)), c.whole);
        // Exactly what the platform makes of those bytes, nothing dropped after it.
        const int n = static_cast<int>(std::strlen(c.bytes));
        std::wstring expected(static_cast<size_t>(n), L'\0');
        expected.resize(static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, c.bytes, n, expected.data(), n)));
        EXPECT_EQ(text, expected);
    }
}

TEST(CodePage, ZeroByte) {
    std::string bytes(100, 'a');
    EXPECT_FALSE(QovHasZeroByte(bytes.data(), bytes.size()));
    bytes[77] = '\0';
    EXPECT_TRUE(QovHasZeroByte(bytes.data(), bytes.size()));
    EXPECT_FALSE(QovHasZeroByte(bytes.data(), 77));
    EXPECT_FALSE(QovHasZeroByte(bytes.data(), 0));
}

TEST(CodePage, ReplacementTableRules) {
    // A code page no other test converts to, so the table cannot disturb them.
    const UINT codePage = 1250;
    const std::wstring folder = qtest::ProgramFolder() + L"strconv\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring table = folder + L"1250.txt";
    // Rows apply in order (a->b, then b->c); x gets a longer text; a replacement holding its key,
    // an empty replacement and a blank line are skipped; the last row has no CR LF.
    ASSERT_TRUE(qtest::WriteBytes(
        table, qtest::Utf16Bytes(L"a=b\r\nb=c\r\nx\tyz\r\nq=qq\r\nk=\r\n\r\nz=Z", true)));
    EXPECT_EQ(QovUnicodeToMultiByte(codePage, L"abxqkz"), "ccyZqkZ");
    std::wstring text = L"ab";
    QovApplyCharReplacements(codePage, text);
    EXPECT_EQ(text, L"cc");
    ::DeleteFileW(table.c_str());
    ::RemoveDirectoryW(folder.c_str());
    EXPECT_EQ(QovUnicodeToMultiByte(codePage, L"abxqkz"), "abxqkz");
}

TEST(Charset, HtmlCharset) {
    const struct {
        const char* html;
        const wchar_t* expected;
    } cases[] = {
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", L"gb2312"},
        {"<head><meta charset=utf-8></head>", L"utf-8"},
        {"<meta content=\"text/html; charset=iso-8859-1 \">", L"iso-8859-1"},
        {"<meta charset=\"utf-8\">", L""},  // the value ends at the opening quote
        {"<meta charset=\"utf-8\"><meta charset=koi8-r>", L""},  // the first tag with charset= decides
        {"<meta name=\"a\"><META CONTENT=\"text/html; CHARSET=Big5\">", L"Big5"},
        {"<meta charset=utf-8", L""},
        {"<html>no meta</html>", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(QovGetHtmlCharset(c.html), c.expected) << c.html;
}

TEST(Charset, XmlEncoding) {
    const struct {
        const char* xml;
        const wchar_t* expected;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", L"UTF-8"},
        {"<?XML version='1.0' encoding='windows-1252' ?>", L"windows-1252"},
        {"<?xml encoding=\"a b\"?>", L"a"},
        {"<?xml version=\"1.0\"?><a encoding=\"x\"/>", L""},
        {"<a encoding=\"x\"/>", L""},
        {"<?xml encoding=\"utf-8\"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(QovGetXmlEncoding(c.xml), c.expected) << c.xml;
}

TEST(Charset, MLangAnswers) {
    const struct {
        const wchar_t* charset;
        UINT codePage;
    } cases[] = {{L"utf-8", 65001}, {L"ISO-8859-1", 28591}, {L"shift_jis", 932}, {L"bogus", 0}, {L"", 0}};
    for (const auto& c : cases) EXPECT_EQ(QovCharsetToCodePage(c.charset), c.codePage) << c.charset;
    EXPECT_EQ(QovCharsetToGdiCharset(L"shift_jis"), SHIFTJIS_CHARSET);
    EXPECT_EQ(QovCharsetToGdiCharset(L"bogus"), 0);
    EXPECT_EQ(QovUnicodeToCharset(L"utf-8", L"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(QovCharsetToUnicode(L"utf-8", "\xC3\xA9"), L"\u00E9");
    EXPECT_EQ(QovCharsetToUnicode(L"bogus", "plain"), L"plain");
    EXPECT_EQ(QovLcidToRfc1766(1033), L"en-us");
    EXPECT_EQ(QovLcidToRfc1766(0), L"");

    CQovBstr name;
    EXPECT_TRUE(QovGetCanonicalCharset(L"UTF-8", name.Address()));
    EXPECT_EQ(name.Text(), L"utf-8");
    EXPECT_FALSE(QovGetCanonicalCharset(L"bogus", name.Address()));
    CQovBstr description;
    EXPECT_TRUE(QovGetAnsiCodePageDescription(description.Address()));
    EXPECT_FALSE(description.Empty());
    EXPECT_FALSE(QovGetDefaultWebCharset().empty());
}
