// The tolerant readers: mail-header dates and free text.
#include "foundation/QovDateTime.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

int LocalBias() {
    TIME_ZONE_INFORMATION tz = {};
    DWORD id = GetTimeZoneInformation(&tz);
    return tz.Bias + (id == TIME_ZONE_ID_DAYLIGHT ? tz.DaylightBias : id == TIME_ZONE_ID_STANDARD ? tz.StandardBias : 0);
}

// The local time of a universal time.
CQovDateTime FromUt(int y, int mo, int d, int h, int mi, int s) {
    return CQovDateTime(y, mo, d, h, mi, s) - CQovDateTimeSpan(0, 0, LocalBias(), 0);
}

bool CloseToNow(const CQovDateTime& value) {
    double seconds = (QovGetCurrentTime() - value).GetTotalSeconds();
    return seconds >= -2 && seconds <= 5;
}

// Day, month and year arranged in the user's long-date order.
std::wstring InLocaleOrder(const std::wstring& day, const std::wstring& month, const std::wstring& year) {
    wchar_t order[8] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ILDATE, order, 8);
    if (order[0] == L'1')
        return day + L"/" + month + L"/" + year;
    if (order[0] == L'2')
        return year + L"/" + month + L"/" + day;
    return month + L"/" + day + L"/" + year;
}

// A refused text gives now and *ok = 0.
void ExpectRefused(CQovDateTime (*reader)(const std::wstring&, int*), const std::wstring& text) {
    int ok = -1;
    CQovDateTime value = reader(text, &ok);
    EXPECT_EQ(ok, 0) << text;
    EXPECT_TRUE(CloseToNow(value)) << text;
}

}  // namespace

TEST(DateTimeRfc822, ReadsHeaderDatesWithZones) {
    const struct {
        const wchar_t* text;
        int y, mo, d, h, mi, s;  // universal time
    } cases[] = {
        {L"Tue, 05 Mar 2024 07:08:09 +0100", 2024, 3, 5, 6, 8, 9},
        {L"Tue, 05 Mar 2024 07:08:09 N", 2024, 3, 5, 6, 8, 9},
        {L"5 mar 2024 07:08:09 -0500", 2024, 3, 5, 12, 8, 9},
        {L"5 MARCH 2024 07:08:09 EST", 2024, 3, 5, 12, 8, 9},
        {L"5 Mar 2024 07:08:09 est", 2024, 3, 5, 12, 8, 9},
        {L"5 Mar 2024 07:08:09 -0130", 2024, 3, 5, 8, 38, 9},
        {L"5 Mar 2024 07:08:09 EDT", 2024, 3, 5, 11, 8, 9},
        {L"5 Mar 2024 07:08:09 PDT", 2024, 3, 5, 14, 8, 9},
        {L"5 Mar 2024 07:08:09 MST", 2024, 3, 5, 14, 8, 9},
        {L"5 Mar 2024 07:08:09 GMT", 2024, 3, 5, 7, 8, 9},
        {L"5 Mar 2024 07:08:09 UT", 2024, 3, 5, 7, 8, 9},
        {L"5 Mar 2024 07:08:09 Z", 2024, 3, 5, 7, 8, 9},
        {L"5 Mar 2024 07:08:09", 2024, 3, 5, 7, 8, 9},
        {L"5 Mar 2024 07:08:09 XYZ", 2024, 3, 5, 7, 8, 9},
        // Lone letters are military zones, also those that begin a named zone.
        {L"5 Mar 2024 07:08:09 C", 2024, 3, 5, 10, 8, 9},
        {L"5 Mar 2024 07:08:09 E", 2024, 3, 5, 12, 8, 9},
        {L"5 Mar 2024 07:08:09 G", 2024, 3, 5, 14, 8, 9},
        {L"5 Mar 2024 07:08:09 M", 2024, 3, 5, 19, 8, 9},
        {L"5 Mar 2024 07:08:09 P", 2024, 3, 5, 4, 8, 9},
        {L"5 Mar 2024 07:08:09 U", 2024, 3, 4, 23, 8, 9},
        {L"5 Mar 2024 07:08:09 Y", 2024, 3, 4, 19, 8, 9},
        {L"31 Dec 2023 23:30:00 -0100", 2024, 1, 1, 0, 30, 0},
    };
    for (const auto& c : cases) {
        int ok = -1;
        CQovDateTime value = QovParseRfc822Time(c.text, &ok);
        EXPECT_EQ(ok, 1) << c.text;
        EXPECT_EQ(QovDateTimeToString(value), QovDateTimeToString(FromUt(c.y, c.mo, c.d, c.h, c.mi, c.s))) << c.text;
    }
}

TEST(DateTimeRfc822, Refusals) {
    const wchar_t* cases[] = {
        L"05 Mar 2024 07:08",            // no seconds
        L"Tue, 05 Foo 2024 07:08:09",    // month
        L"32 Mar 2024 07:08:09",         // day
        L"05 Mar 1969 07:08:09",         // year
        L"05 Mar 2024 24:08:09",         // hour
        L"05 Mar 2024 07:60:09",         // minute
        L"05 Mar 2024 07:08:60",         // second
        L"31 Apr 2024 07:08:09",         // no such day
        L"no digits at all",
        L"",
    };
    for (const wchar_t* text : cases)
        ExpectRefused(QovParseRfc822Time, text);
    int ok = -1;
    EXPECT_TRUE(CloseToNow(QovParseRfc822Time(static_cast<const wchar_t*>(nullptr), &ok)));
    EXPECT_EQ(ok, 0);
}

TEST(DateTimeRfc822, NowTextReadsBack) {
    std::wstring text = QovGetRfc822NowText();
    EXPECT_TRUE(std::regex_match(text, std::wregex(L"Date: [A-Z][a-z]{2}, \\d{1,2} [A-Z][a-z]{2} \\d{4} "
                                                   L"\\d{2}:\\d{2}:\\d{2} [+-]\\d{4}")))
        << text;
    int ok = 0;
    CQovDateTime value = QovParseRfc822Time(text, &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(CloseToNow(value)) << text;
}

TEST(DateTimeFreeText, ReadsInLocaleOrder) {
    const struct {
        std::wstring text;
        int y, mo, d, h, mi, s;
    } cases[] = {
        {InLocaleOrder(L"5", L"3", L"2024") + L" 07:08:09", 2024, 3, 5, 7, 8, 9},
        {InLocaleOrder(L"05", L"03", L"24") + L" 7:8:9", 2024, 3, 5, 7, 8, 9},
        {InLocaleOrder(L"05", L"03", L"99") + L" 10:00:00", 1999, 3, 5, 10, 0, 0},
        {InLocaleOrder(L"05", L"03", L"2024") + L" 07:08:09 PM", 2024, 3, 5, 19, 8, 9},
        {InLocaleOrder(L"05", L"03", L"2024") + L" 12:30:00 pm", 2024, 3, 5, 12, 30, 0},
        {InLocaleOrder(L"05", L"03", L"2024") + L" 12:30:00 AM", 2024, 3, 5, 0, 30, 0},
        {InLocaleOrder(L"05", L"03", L"2024") + L" 00:00:00", 2024, 3, 5, 0, 0, 0},
        // A month written as a name is the month wherever it stands.
        {L"05-Jan-2024 10:20:30", 2024, 1, 5, 10, 20, 30},
        {L"Jan 05 2024 10:20:30", 2024, 1, 5, 10, 20, 30},
        {L"  December 31 2023 23:59:59", 2023, 12, 31, 23, 59, 59},
    };
    for (const auto& c : cases) {
        int ok = -1;
        CQovDateTime value = QovParseFreeDateTime(c.text, &ok);
        EXPECT_EQ(ok, 1) << c.text;
        EXPECT_EQ(value, CQovDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s)) << c.text;
    }
}

TEST(DateTimeFreeText, Refusals) {
    const std::wstring cases[] = {
        InLocaleOrder(L"05", L"03", L"2024") + L" 07:08",         // no seconds
        InLocaleOrder(L"05", L"03", L"2024"),                      // no time
        InLocaleOrder(L"05", L"13", L"2024") + L" 07:08:09",      // month
        InLocaleOrder(L"31", L"04", L"2024") + L" 07:08:09",      // no such day
        InLocaleOrder(L"05", L"03", L"1949") + L" 07:08:09",      // year
        InLocaleOrder(L"05", L"03", L"0") + L" 07:08:09",         // year 0
        InLocaleOrder(L"05", L"03", L"2024") + L" 24:00:00",      // hour
        InLocaleOrder(L"05", L"03", L"2024") + L" 07:08:60",      // second
        InLocaleOrder(L"05", L"03", L"2024") + L" 07:xx:09",      // not a number
        L"",
    };
    for (const std::wstring& text : cases)
        ExpectRefused(QovParseFreeDateTime, text);
}

TEST(DateTimeTextReader, TriesHeaderThenFreeText) {
    int ok = 0;
    EXPECT_EQ(QovParseDateTimeText(L"05 Mar 2024 07:08:09 GMT", &ok), FromUt(2024, 3, 5, 7, 8, 9));
    EXPECT_EQ(ok, 1);
    ok = 0;
    EXPECT_EQ(QovParseDateTimeText(L"Jan 05 2024 10:20:30", &ok), CQovDateTime(2024, 1, 5, 10, 20, 30));
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(CloseToNow(QovParseDateTimeText(L"nothing here", &ok)));
    EXPECT_EQ(ok, 0);
    EXPECT_TRUE(CloseToNow(QovParseDateTimeText(L"nothing here")));
}
