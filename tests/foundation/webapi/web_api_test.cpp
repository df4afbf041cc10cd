/*
 * Pins the request URL builder, the value escaper and the site domain rule with literal expected
 * texts, then checks the getters that read the program's configured identity. The getters run in
 * two processes: here, where no address is configured and the results must be empty, and in a
 * child that sets its own configuration and writes its results to a file for the parent to
 * compare. That split keeps the configured values out of the process that expects none.
 */
#include "foundation/QovWebApi.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/QovIdentity.h"
#include "tests/support/test_child.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

const wchar_t kBase[] = L"https://api.example.com/";

// Fixes the base address, product and language so that a test names just the values it varies.
std::wstring Url(const std::wstring& version, const std::wstring& command, const std::wstring& argument,
                 int ticks, const std::wstring& computer) {
    return QovBuildApiUrl(kBase, L"QovTestInner", L"1033", version, command, argument, ticks, computer);
}

}  // namespace

TEST(WebApi, RequestUrl) {
    EXPECT_EQ(Url(L"1.0", L"help", L"qovtasks", 12345, L"HOST"),
              L"https://api.example.com/?p=qovtestinner&l=1033&v=1.0&c=help&a=qovtasks&random=12345&cn=HOST&plat=x86");
    // Ticks past 2^31 ms read as a negative number.
    EXPECT_NE(Url(L"", L"", L"", static_cast<int>(0x80000000u), L"").find(L"&random=-2147483648&"),
              std::wstring::npos);
    // An empty base gives an empty result, not a query string without a host.
    EXPECT_EQ(QovBuildApiUrl(L"", L"p", L"1", L"v", L"c", L"a", 1, L"H"), L"");
}

TEST(WebApi, MarkersRunInOrderOverTheWholeText) {
    // A later marker inside a caller's value takes the later value; an earlier one stays as it is.
    EXPECT_EQ(Url(L"", L"x%5y", L"ARG%4", 1, L"H"),
              L"https://api.example.com/?p=qovtestinner&l=1033&v=&c=xARG%4y&a=ARG%4&random=1&cn=H&plat=x86");
}

TEST(WebApi, MachineValuesGoInEscaped) {
    // "%5B" and "%80" must survive the later markers %5 and %8.
    const std::wstring url = Url(L"1.0 beta&x=1#", L"c", L"ARG", 1, L"H[\u0100]");
    EXPECT_EQ(url, L"https://api.example.com/?p=qovtestinner&l=1033&v=1.0%20beta%26x%3D1%23&c=c&a=ARG"
                   L"&random=1&cn=H%5B%C4%80%5D&plat=x86");
}

TEST(WebApi, EscapeUrlValue) {
    // Non-ASCII characters are escaped as UTF-8 bytes: two for U+00E9, three for U+4E2D. The
    // surrogate pair of U+1F600 must be joined first to give four bytes.
    struct Case {
        const wchar_t* text;
        const wchar_t* escaped;
    } cases[] = {
        {L"a=b c", L"a%3Db%20c"},
        {L"&#%+?", L"%26%23%25%2B%3F"},
        {L"AZaz09-_.~", L"AZaz09-_.~"},
        {L"/:@", L"%2F%3A%40"},
        {L"\u00e9\u4e2d", L"%C3%A9%E4%B8%AD"},
        {L"\U0001F600", L"%F0%9F%98%80"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(QovEscapeUrlValue(c.text), c.escaped) << c.text;
    // No fixed buffer: a long value is escaped whole.
    std::wstring escaped = QovEscapeUrlValue(std::wstring(2000, L' '));
    // Each of the 2000 blanks becomes three characters, and the last two escapes begin at 6000 - 6
    // = 5994.
    EXPECT_EQ(escaped.size(), 6000u);
    EXPECT_EQ(escaped.substr(5994), L"%20%20");
}

TEST(WebApi, SiteDomain) {
    struct Case {
        const wchar_t* home;
        const wchar_t* domain;
    } cases[] = {
        {L"HTTP://WWW.Example.COM/", L"example.com"},
        {L"https://www.example.com/", L"https://example.com"},  // only http:// is taken off
        {L"example.com", L"example.com"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(QovSiteDomainFromHomeUrl(c.home), c.domain) << c.home;
}

TEST(WebApi, UnconfiguredGivesEmptyTexts) {
    // The test program's oem.ini has neither Home nor API; nothing may end the process.
    EXPECT_EQ(QovGetHomeUrl(), L"");
    EXPECT_EQ(QovGetSiteUrl(), L"");
    EXPECT_EQ(QovGetSiteDomain(), L"");
    EXPECT_EQ(QovGetSupportEmail(), L"");
    EXPECT_EQ(QovGetApiBaseUrl(), L"");
    EXPECT_EQ(QovGetApiUrl(L"p", L"1033", L"1", L"help", L"x"), L"");
    EXPECT_EQ(QovGetProductApiUrl(), L"");
    EXPECT_EQ(QovDownloadApiText(L"p", 1033, L"1", L"ad", L""), L"");
    EXPECT_EQ(QovGetApiBaseUrl(), L"");  // asked again, still empty
}

// Writes what the configured identity gives, one value a line, to the file named by argv[0].
QOV_TEST_CHILD(webapi_configured) {
    // 100 means that no file name was passed and 101 that the file could not be written, so the
    // parent's check for 0 shows which step failed.
    if (argc < 1) return 100;
    // The configuration is set before the first getter runs. It covers this child process alone.
    QovSetOemText(L"[Common]\r\nProductName=QovTest\r\nInnerProductName=QovTestInner\r\n"
                  L"Home=HTTP://WWW.Example.COM/\r\nAPI=https://api.example.com\r\n");
    std::wstring out;
    // The home address is asked for twice to show that a repeated call gives the same text.
    for (const std::wstring& line : {QovGetHomeUrl(), QovGetHomeUrl(), QovGetSiteUrl(), QovGetSiteDomain(),
                                     QovGetSupportEmail(), QovGetApiBaseUrl(), QovGetProductApiUrl()})
        out += line + L"\n";
    return qtest::WriteBytes(std::wstring(argv[0], argv[0] + std::strlen(argv[0])), wstr::ToUtf8(out)) ? 0 : 101;
}

TEST(WebApi, ConfiguredAddresses) {
    qtest::ScratchDir dir(L"webapi");
    const std::wstring file = dir / L"out.txt";
    ASSERT_EQ(qtest::RunProcess(qtest::ChildCommand("webapi_configured", file)), 0);
    const std::wstring text = wstr::FromUtf8(qtest::ReadBytes(file));

    wchar_t computer[260] = {};
    DWORD size = 260;
    ASSERT_TRUE(::GetComputerNameW(computer, &size));
    // The text stops at "random=" because the tick value changes from run to run. What follows it
    // is compared from the end. The API address gains the slash it lacks in the configuration.
    const std::wstring head = L"HTTP://WWW.Example.COM/\nHTTP://WWW.Example.COM/\nHTTP://WWW.Example.COM/\n"
                              L"example.com\nsupport@example.com\nhttps://api.example.com/\n"
                              L"https://api.example.com/?p=qovtestinner&l=&v=&c=&a=&random=";
    ASSERT_EQ(text.substr(0, head.size()), head);
    const std::wstring tail = L"&cn=" + QovEscapeUrlValue(computer) + L"&plat=x86\n";
    // Makes sure that the head and tail don't overlap and that the subtraction below can't wrap
    // around.
    ASSERT_GE(text.size(), head.size() + tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}
