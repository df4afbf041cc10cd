/*
 * Checks the text helpers for messages: filling in templates, numbers to and from text, system and
 * COM error texts, string resources, and two small tests for URLs and the Windows version. Most
 * work on values alone, but the error functions read the last error or the COM error object that
 * the thread holds, so these must be set directly before the call. Many helpers answer bad input
 * with an empty text, 0 or the unchanged input, and the tables fix which one applies.
 */
#include <gtest/gtest.h>

#include "foundation/QovMessage.h"
#include "winlayer/com.h"

namespace {

// The arguments are filled in one after another over the whole text, %1 first. With "%1" and the
// values "%2" and "z", the first pass yields "%2" and the second turns that into "z". In the other
// direction a "%1" brought in by the second pass stays. Only one digit belongs to a placeholder,
// so "%10" is %1 followed by 0, and "%%" is no escape.
TEST(MessageTemplate, PlaceholderRules) {
    struct Case {
        std::wstring got, want;
    } cases[] = {
        {QovFormatMessage2(L"%2-%1-%1", L"a", L"b"), L"b-a-a"},
        {QovFormatMessage1(L"%10", L"x"), L"x0"},
        {QovFormatMessage1(L"100%% %1", L"x"), L"100%% x"},
        {QovFormatMessage1(L"%%1", L"x"), L"%x"},
        {QovFormatMessage1(L"%2", L"x"), L"%2"},
        // Later passes see text put in by earlier ones; a pass never rescans its own insertions.
        {QovFormatMessage2(L"%1", L"%2", L"z"), L"z"},
        {QovFormatMessage2(L"%2", L"%1", L"z"), L"z"},
        {QovFormatMessage2(L"%2", L"a", L"%1"), L"%1"},
        {QovFormatMessage1(L"%1", L"%1"), L"%1"},
        {QovFormatMessage1(L"[%1]", nullptr), L"[]"},
        {QovFormatMessage9(L"%9%8%7%6%5%4%3%2%1", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"),
         L"987654321"},
        {QovFormatMessage3(L"Failed to %1: %2 (%3)", std::wstring(L"open"), L"C:\\a b", L""),
         L"Failed to open: C:\\a b ()"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(NumberText, DecimalAndHex) {
    EXPECT_EQ(QovIntToStr(-42), L"-42");
    EXPECT_EQ(QovIntToStr(0), L"0");
    EXPECT_EQ(QovInt64ToStr(-9000000000LL), L"-9000000000");
    EXPECT_EQ(QovIntToHexText(255, true), L"0xff");
    EXPECT_EQ(QovIntToHexText(255, false), L"ff");
    // Negative numbers are written as their 32-bit pattern, so -1 gives eight f digits.
    EXPECT_EQ(QovIntToHexText(-1, false), L"ffffffff");
    EXPECT_EQ(QovIntToHexText(0, true), L"0x0");
    EXPECT_EQ(QovIntToHexTextWidth(255, 4, false), L"00FF");
    EXPECT_EQ(QovIntToHexTextWidth(255, 4, true), L"0x00FF");
    // The width is a minimum: 0x12345 has five digits and is not cut to two. The forms with a
    // width use capital letters, the ones without use small letters.
    EXPECT_EQ(QovIntToHexTextWidth(0x12345, 2, false), L"12345");
}

// Reading stops at the first character that is no hex digit. Blanks in front are skipped, but the
// 0x prefix counts only at the very start: in " 0x1F" the digit 0 is read and the x ends the
// number. Nine digits overflow 32 bits, so 0x100000001 leaves 1.
TEST(NumberText, HexTextToInt) {
    struct Case {
        const wchar_t* text;
        UINT32 want;
    } cases[] = {
        {L"0X1A", 26},       {L"0x1a", 26},   {L"1ag", 26},       {L" 0x1F", 0},  {L"", 0},
        {L"  ff  ", 255},    {L"g1", 0},      {L"FFFFFFFF", 0xFFFFFFFFu},
        {L"100000001", 1},   // more than eight digits wrap around
        {L"0x", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(QovHexTextToInt(c.text), c.want) << c.text;
}

TEST(NumberText, FormatNumberKeepsTextWhenSystemRefuses) {
    EXPECT_EQ(QovFormatNumber(L"not a number", 0), L"not a number");
    // digits -1 keeps as many decimals as the text has after the locale's separator.
    wchar_t sep[8] = {};
    ASSERT_GT(::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8), 0);
    // The number is built with the user's own decimal separator, so the test holds under any
    // regional setting.
    std::wstring out = QovFormatNumber(std::wstring(L"12") + sep + L"345", -1);
    size_t pos = out.find(sep);
    ASSERT_NE(pos, std::wstring::npos) << out;
    EXPECT_EQ(out.substr(pos + wcslen(sep)), L"345");
    // A text without a separator has no decimals to keep, and none may be added.
    EXPECT_EQ(QovFormatNumber(L"12", -1).find(sep), std::wstring::npos);
}

TEST(ErrorText, SystemAndLastError) {
    std::wstring known = QovGetSystemErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(known.empty());
    // A code without a system text names itself.
    EXPECT_EQ(QovGetSystemErrorText(0x2FFFFFF0), L"GetLastError()=805306352");
    ::SetLastError(0);
    // Code 0 means no error and gives an empty text, not the system's message for success.
    EXPECT_EQ(QovGetLastErrorText(), L"");
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(QovGetLastErrorText(), known);
}

// Builds a COM error object with the two fields the tests need. The setters take non-const
// pointers, hence the casts. The result is null if the object cannot be created, so callers test
// it before use.
ComPtr<IErrorInfo> MakeErrorInfo(const wchar_t* description, const wchar_t* source) {
    ComPtr<ICreateErrorInfo> create;
    if (FAILED(::CreateErrorInfo(create.GetAddressOf()))) return nullptr;
    create->SetDescription(const_cast<wchar_t*>(description));
    create->SetSource(const_cast<wchar_t*>(source));
    ComPtr<IErrorInfo> info;
    create.As(&info);
    return info;
}

TEST(ErrorText, ComErrorObject) {
    ComPtr<IErrorInfo> info = MakeErrorInfo(L"Disk full", L"Engine");
    ASSERT_TRUE(info);
    std::wstring out;
    EXPECT_EQ(QovFormatComError(E_ACCESSDENIED, info.Get(), out), S_OK);
    EXPECT_EQ(out, L"ErrorInfo:  HResult: 0x80070005,\nDescription: Disk full\nSource:Engine\n");

    ::SetErrorInfo(0, info.Get());
    // Only the description is returned, without the source or the layout that QovFormatComError
    // adds.
    EXPECT_EQ(QovGetComErrorText(), L"Disk full");
    // GetErrorInfo hands the object over once.
    EXPECT_EQ(QovGetComErrorText(), L"");
}

// Without an error object the text is still laid out, with the code filled in and the other fields
// blank, but the return value reports failure. A caller may show the text either way.
TEST(ErrorText, ComErrorWithoutObjectDoesNotCrash) {
    std::wstring out;
    EXPECT_TRUE(FAILED(QovFormatComError(E_FAIL, nullptr, out)));
    EXPECT_EQ(out, L"ErrorInfo:  HResult: 0x80004005,\nDescription: \nSource:\n");
}

TEST(ErrorText, AppendErrorCode) {
    std::wstring text = L"Cannot save.";
    QovAppendErrorCode(text, 0);
    EXPECT_EQ(text, L"Cannot save.");
    // An HRESULT failure is negative as an int, yet it is shown as unsigned hex digits. A code of
    // 0 adds nothing, as checked above.
    QovAppendErrorCode(text, static_cast<int>(E_ACCESSDENIED));
    EXPECT_EQ(text, L"Cannot save.\n\nError Code: 0x80070005");
    std::wstring small;
    QovAppendErrorCode(small, 5);
    EXPECT_EQ(small, L"\n\nError Code: 0x5");
}

TEST(StringResources, MissingResourceIsEmpty) {
    EXPECT_EQ(QovLoadString(61234), L"");
    EXPECT_EQ(QovLoadStringTail(61234), L"");
    // A missing template gives an empty message, and the argument is lost with it.
    EXPECT_EQ(QovFormatMessageId1(61234, L"x"), L"");
}

TEST(Helpers, UrlText) {
    struct Case {
        const wchar_t* text;
        bool want;
    } cases[] = {
        {L"http://a", true},     {L"  HTTPS://a/b  ", true}, {L"file://c/x", true}, {L"ftp://a", false},
        {L"", false},            {L"   ", false},            {L"http://a\nb", false}, {L"http://a\r", true},
        {L"x http://a", false},
    };
    // A trailing CR is trimmed away before the test, so only inner line breaks refuse the text.
    for (const Case& c : cases) EXPECT_EQ(QovIsUrlText(c.text), c.want) << c.text;
}

TEST(Helpers, WindowsVersionClassFollowsTheVersionTheSystemReports) {
    // The kernel's own answer, which no compatibility setting of the program changes.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    // Every Windows process has ntdll.dll loaded, so its handle can be looked up without loading
    // the library or releasing it afterwards.
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    ASSERT_NE(rtlGetVersion, nullptr);
    OSVERSIONINFOW info{};
    // The structure's size must be filled in before the call, because the system uses it to tell
    // which form of the structure it was given.
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_EQ(rtlGetVersion(&info), 0);
    ASSERT_GT(info.dwMajorVersion, 5u);
    // After XP and 2003 there are two classes: 6.1 (Windows 7) and the Vista class for every other.
    EXPECT_EQ(QovGetWindowsVersion(), info.dwMinorVersion == 1 ? QOV_WINVER_7 : QOV_WINVER_VISTA)
        << info.dwMajorVersion << "." << info.dwMinorVersion;
    EXPECT_TRUE(QovIsVistaOrLater());
}

}  // namespace
