// The stored date-time text, the strict reader and the compact form.
#include "foundation/QovDateTime.h"

#include "foundation/QovDataStore.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The stored text of now is between the texts taken just before and just after the call.
void ExpectNowText(const std::wstring& before, const std::wstring& text, const std::wstring& after) {
    EXPECT_LE(before, text);
    EXPECT_LE(text, after);
}

std::wstring NowText() { return QovDateTimeToString(QovGetCurrentTime()); }

}  // namespace

TEST(DateTimeValue, OleDatesAndFields) {
    EXPECT_EQ(CQovDateTime(2024, 3, 5, 0, 0, 0).m_dt, 45356.0);
    EXPECT_EQ(CQovDateTime(1899, 12, 30, 12, 0, 0).m_dt, 0.5);
    // Before the epoch the day counts back but the time of day forward.
    EXPECT_EQ(CQovDateTime(1899, 12, 29, 6, 0, 0).m_dt, -1.25);
    CQovDateTime crossed = CQovDateTime(1899, 12, 29, 18, 0, 0) + CQovDateTimeSpan(0, 12, 0, 0);
    EXPECT_EQ(crossed.m_dt, 0.25);
    EXPECT_LT(CQovDateTime(1899, 12, 29, 6, 0, 0), CQovDateTime(1899, 12, 29, 18, 0, 0));

    CQovDateTime v(2024, 3, 5, 7, 8, 9);
    EXPECT_EQ(v.GetYear(), 2024);
    EXPECT_EQ(v.GetMonth(), 3);
    EXPECT_EQ(v.GetDay(), 5);
    EXPECT_EQ(v.GetHour(), 7);
    EXPECT_EQ(v.GetMinute(), 8);
    EXPECT_EQ(v.GetSecond(), 9);
    EXPECT_EQ(v.GetDayOfWeek(), 3);  // Tuesday
    EXPECT_EQ(v.GetDayOfYear(), 65);
    EXPECT_EQ(v.GetDate(), CQovDateTime(2024, 3, 5, 0, 0, 0));

    CQovDateTimeSpan span = CQovDateTime(2024, 3, 6, 9, 10, 12) - v;
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 2);
    EXPECT_EQ(span.GetSeconds(), 3);

    // Impossible fields make the value invalid.
    for (auto [y, mo, d, h, mi, s] : {std::array{2023, 2, 29, 0, 0, 0}, std::array{2024, 4, 31, 0, 0, 0},
                                       std::array{2024, 13, 1, 0, 0, 0}, std::array{2024, 1, 1, 24, 0, 0},
                                       std::array{99, 1, 1, 0, 0, 0}, std::array{10000, 1, 1, 0, 0, 0}}) {
        CQovDateTime bad(y, mo, d, h, mi, s);
        EXPECT_EQ(bad.GetStatus(), CQovDateTime::invalid) << y << "-" << mo << "-" << d << " " << h;
        EXPECT_EQ(bad.GetYear(), -1);
    }
}

TEST(DateTimeStoredText, RoundTripsExactly) {
    const struct {
        int y, mo, d, h, mi, s;
        const wchar_t* text;
    } cases[] = {
        {2024, 3, 5, 7, 8, 9, L"2024-03-05 07:08:09"},  {1990, 1, 1, 0, 0, 0, L"1990-01-01 00:00:00"},
        {2050, 12, 31, 23, 59, 59, L"2050-12-31 23:59:59"}, {2024, 2, 29, 12, 0, 0, L"2024-02-29 12:00:00"},
        {2000, 2, 29, 23, 59, 59, L"2000-02-29 23:59:59"},  {2011, 1, 1, 0, 0, 0, L"2011-01-01 00:00:00"},
    };
    for (const auto& c : cases) {
        CQovDateTime value(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(QovDateTimeToString(value), c.text);
        CQovDateTime back;
        std::wstring error;
        ASSERT_TRUE(QovStringToDateTimeEx(c.text, back, error)) << c.text << L" " << error;
        EXPECT_EQ(back, value) << c.text;
        EXPECT_EQ(QovDateTimeToString(back), c.text);
    }
}

TEST(DateTimeStoredText, WriterTurnsUnstorableValuesIntoNow) {
    CQovDateTime nullValue;
    nullValue.SetStatus(CQovDateTime::null);
    const CQovDateTime values[] = {CQovDateTime(1989, 12, 31, 23, 59, 59), CQovDateTime(2051, 1, 1, 0, 0, 0),
                                   CQovDateTime(2024, 4, 31, 10, 0, 0), nullValue, CQovDateTime(1.0e9)};
    for (const CQovDateTime& value : values) {
        std::wstring before = NowText();
        std::wstring text = QovDateTimeToString(value);
        ExpectNowText(before, text, NowText());
        CQovDateTime back;
        std::wstring error;
        EXPECT_TRUE(QovStringToDateTimeEx(text, back, error)) << text;
    }
}

TEST(DateTimeStoredText, StrictReaderRefusals) {
    const struct {
        const wchar_t* text;
        const wchar_t* error;
    } cases[] = {
        {L"2024-3-5 7:8:9", L"Invalid date time format"},
        {L"2024-03-05 07:08:09 ", L"Invalid date time format"},
        {L"", L"Invalid date time format"},
        {L"1989-12-31 23:59:59", L"Invalid date time format (year)"},
        {L"2051-01-01 00:00:00", L"Invalid date time format (year)"},
        {L"2024-13-01 00:00:00", L"Invalid date time format (month)"},
        {L"2024-00-01 00:00:00", L"Invalid date time format (month)"},
        {L"2024-01-00 00:00:00", L"Invalid date time format (day)"},
        {L"2024-01-32 00:00:00", L"Invalid date time format (day)"},
        // Days past the end of their month are refused, not read as success and then stored as now.
        {L"2024-04-31 10:00:00", L"Invalid date time format (day)"},
        {L"2023-02-29 10:00:00", L"Invalid date time format (day)"},
        {L"1900-02-29 10:00:00", L"Invalid date time format (year)"},
        {L"2024-01-01 24:00:00", L"Invalid date time format (hour)"},
        {L"2024-01-01 23:60:00", L"Invalid date time format (minute)"},
        {L"2024-01-01 23:59:60", L"Invalid date time format (second)"},
        {L"2024-01-01 -1:00:00", L"Invalid date time format (hour)"},
        {L"abcd-ef-gh ij:kl:mn", L"Invalid date time format (year)"},
        // The month is checked before the day.
        {L"2024-13-32 00:00:00", L"Invalid date time format (month)"},
    };
    for (const auto& c : cases) {
        CQovDateTime out(2000, 1, 1, 0, 0, 0);
        std::wstring error;
        std::wstring before = NowText();
        EXPECT_FALSE(QovStringToDateTimeEx(c.text, out, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        ExpectNowText(before, QovDateTimeToString(out), NowText());
    }
    CQovDateTime out(2000, 1, 1, 0, 0, 0);
    std::wstring error;
    EXPECT_FALSE(QovStringToDateTimeEx(static_cast<const wchar_t*>(nullptr), out, error));
    EXPECT_EQ(error, L"NULL pointer");
    EXPECT_NE(out.GetYear(), 2000);
}

TEST(DateTimeStoredText, StrictReaderIgnoresSeparators) {
    CQovDateTime out;
    std::wstring error;
    ASSERT_TRUE(QovStringToDateTimeEx(L"2024/03/05T07.08.09", out, error));
    EXPECT_EQ(out, CQovDateTime(2024, 3, 5, 7, 8, 9));
    ASSERT_TRUE(QovStringToDateTimeEx(L"2024-02-29 00:00:00", out, error));
    EXPECT_EQ(out, CQovDateTime(2024, 2, 29, 0, 0, 0));
}

namespace {

size_t LogLinesEndingWith(const std::wstring& text) {
    std::string bytes = qtest::ReadBytes(MorvekGetLogFileName());
    std::string line = qtest::Utf16Bytes(L"): " + text + L"\r\n", false);
    size_t count = 0;
    for (size_t at = bytes.find(line); at != std::string::npos; at = bytes.find(line, at + 1))
        ++count;
    return count;
}

}  // namespace

TEST(DateTimeStoredText, ReadOrNow) {
    EXPECT_EQ(QovStringToDateTimeOrNow(L"2024-03-05 07:08:09"), CQovDateTime(2024, 3, 5, 7, 8, 9));
    std::wstring beforeText = NowText();
    CQovDateTime value = QovStringToDateTimeOrNow(std::wstring(L"not a date"));
    ExpectNowText(beforeText, QovDateTimeToString(value), NowText());

    // Each failed read writes its reason as one log line.
    size_t before = LogLinesEndingWith(L"Invalid date time format (day)");
    CQovDateTime out;
    EXPECT_FALSE(QovStringToDateTime(L"2024-04-31 10:00:00", out));
    EXPECT_EQ(LogLinesEndingWith(L"Invalid date time format (day)"), before + 1);
    QovStringToDateTimeOrNow(L"2024-02-30 10:00:00");
    EXPECT_EQ(LogLinesEndingWith(L"Invalid date time format (day)"), before + 2);
    EXPECT_TRUE(QovStringToDateTime(L"2024-04-30 10:00:00", out));
    EXPECT_EQ(LogLinesEndingWith(L"Invalid date time format (day)"), before + 2);
}

TEST(DateTimeCompactText, RoundTripAndRefusals) {
    CQovDateTime value(2024, 3, 5, 7, 8, 9);
    EXPECT_EQ(QovDateTimeToIsoString(value), L"20240305T07:08:09");
    CQovDateTime out;
    std::wstring error;
    ASSERT_TRUE(QovIsoStringToDateTime(L"20240305T07:08:09", out, error)) << error;
    EXPECT_EQ(out, value);
    ASSERT_TRUE(QovIsoStringToDateTime(L"20240315T07:08:09", out, error)) << error;
    EXPECT_EQ(out, CQovDateTime(2024, 3, 15, 7, 8, 9));
    // The compact form is written without a range check.
    EXPECT_EQ(QovDateTimeToIsoString(CQovDateTime(1850, 6, 1, 1, 2, 3)), L"18500601T01:02:03");

    EXPECT_FALSE(QovIsoStringToDateTime(L"2024-03-05 07:08:09", out, error));
    EXPECT_EQ(error, L"Invalid date time format");
    EXPECT_FALSE(QovIsoStringToDateTime(static_cast<const wchar_t*>(nullptr), out, error));
    EXPECT_EQ(error, L"NULL pointer");
    EXPECT_FALSE(QovIsoStringToDateTime(L"20241305T07:08:09", out, error));
    EXPECT_EQ(error, L"Invalid date time format (month)");
    EXPECT_FALSE(QovIsoStringToDateTime(L"20230229T07:08:09", out, error));
    EXPECT_EQ(error, L"Invalid date time format (day)");
}

TEST(DateTimeTimeT, LocalConversions) {
    TIME_ZONE_INFORMATION tz;
    GetTimeZoneInformation(&tz);
    // 2024-03-05 07:08:09 UT; the test script runs in UTC.
    const __time64_t t = 1709622489;
    CQovDateTime local = CQovDateTime::FromTimeT(t);
    EXPECT_EQ(QovDateTimeToTimeT(local), t);
    if (tz.Bias == 0) {
        EXPECT_EQ(QovTimeToString(t), L"2024-03-05 07:08:09");
        // The C runtime pads the day with a blank or a zero.
        std::wstring asc = QovFormatAscTime(t);
        EXPECT_TRUE(asc == L"Tue Mar  5 07:08:09 2024" || asc == L"Tue Mar 05 07:08:09 2024") << asc;
    }
    // 1970 cannot be stored: now instead.
    std::wstring before = NowText();
    ExpectNowText(before, QovTimeToString(0), NowText());
    CQovDateTime invalid(2024, 2, 30, 0, 0, 0);
    EXPECT_EQ(QovDateTimeToTimeT(invalid), -1);
}
