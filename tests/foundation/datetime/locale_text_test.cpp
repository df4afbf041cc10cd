// Locale texts, relative texts and week-day numbering.
#include "foundation/QovDateTime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pins the thread locale for one test and puts the old one back.
class ThreadLocale {
public:
    explicit ThreadLocale(LANGID lang) : m_old(GetThreadLocale()) { SetThreadLocale(MAKELCID(lang, SORT_DEFAULT)); }
    ~ThreadLocale() { SetThreadLocale(m_old); }

private:
    LCID m_old;
};

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

}  // namespace

TEST(DateTimeLocaleText, EnglishForms) {
    ThreadLocale english(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    CQovDateTime value(2024, 3, 5, 17, 8, 9);
    std::wstring longText = QovFormatLongDateTime(value);
    EXPECT_TRUE(Contains(longText, L"March")) << longText;
    EXPECT_TRUE(Contains(longText, L"2024")) << longText;
    EXPECT_TRUE(Contains(longText, L"5:08:09")) << longText;
    EXPECT_EQ(longText, QovFormatLongDate(value) + L" " + QovFormatTime(value));

    std::wstring noSeconds = QovFormatLongDateTime(value, true);
    EXPECT_TRUE(Contains(noSeconds, L"5:08")) << noSeconds;
    EXPECT_FALSE(Contains(noSeconds, L":09")) << noSeconds;

    std::wstring shortText = QovFormatDateTime(value);
    EXPECT_TRUE(Contains(shortText, L"2024")) << shortText;
    EXPECT_FALSE(Contains(shortText, L"March")) << shortText;
    std::wstring yearMonth = QovFormatYearMonth(value);
    EXPECT_TRUE(Contains(yearMonth, L"March") && Contains(yearMonth, L"2024")) << yearMonth;
    EXPECT_FALSE(Contains(yearMonth, L"5")) << yearMonth;

    CQovDateTime invalid(2024, 2, 30, 0, 0, 0);
    EXPECT_EQ(QovFormatDate(invalid), L"");
    EXPECT_EQ(QovFormatTime(invalid), L"");
}

TEST(DateTimeLocaleText, RelativeTexts) {
    CQovDateTime now = QovGetCurrentTime();
    // The same-day cases need two hours of today behind now.
    if (now.GetHour() >= 2) {
        EXPECT_EQ(QovGetRelativeTimeText(now - CQovDateTimeSpan(0, 1, 30, 0)), L"1 hours ago");
        EXPECT_EQ(QovGetRelativeTimeText(now - CQovDateTimeSpan(0, 0, 5, 10)), L"5 minutes ago");
        EXPECT_EQ(QovGetRelativeTimeText(now - CQovDateTimeSpan(0, 0, 0, 30)), L"30 seconds ago");
    }
    CQovDateTime today = now.GetDate();
    EXPECT_EQ(QovGetRelativeTimeText(today - CQovDateTimeSpan(0, 0, 0, 1)), L"Yesterday");
    EXPECT_EQ(QovGetRelativeTimeText(today - CQovDateTimeSpan(1, 0, 0, 0)), L"Yesterday");
    EXPECT_EQ(QovGetRelativeTimeText(today - CQovDateTimeSpan(1, 12, 0, 0)), L"The day before yesterday");
    CQovDateTime threeDays = today - CQovDateTimeSpan(3, 0, 0, 0);
    EXPECT_EQ(QovGetRelativeTimeText(threeDays), QovFormatDate(threeDays));
    EXPECT_FALSE(QovFormatDate(threeDays).empty());
}

TEST(DateTimeLocaleText, WeekDayNumbering) {
    const int mondayIndex[] = {-1, 6, 0, 1, 2, 3, 4, 5, -1};  // by day of week 0 to 8, 1 = Sunday
    for (int day = 0; day <= 8; ++day) {
        EXPECT_EQ(QovDayOfWeekToMondayIndex(day), mondayIndex[day]) << day;
        if (mondayIndex[day] >= 0) {
            EXPECT_EQ(QovMondayIndexToDayOfWeek(mondayIndex[day]), day);
        }
    }
    EXPECT_EQ(QovMondayIndexToDayOfWeek(-1), -1);
    EXPECT_EQ(QovMondayIndexToDayOfWeek(7), -1);
    // Monday = 0 agrees with the day of week of a known Monday.
    EXPECT_EQ(QovDayOfWeekToMondayIndex(CQovDateTime(2024, 3, 4, 0, 0, 0).GetDayOfWeek()), 0);

    int first = QovGetFirstDayOfWeek();
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 6);
    EXPECT_EQ(QovGetFirstDayOfWeekIndex(), QovMondayIndexToDayOfWeek(first) - 1);

    LCID user = GetUserDefaultLCID();
    if (PRIMARYLANGID(LANGIDFROMLCID(user)) == LANG_ENGLISH) {
        EXPECT_EQ(QovGetDayName(0), L"Monday");
        EXPECT_EQ(QovGetDayName(6), L"Sunday");
        EXPECT_EQ(QovGetAbbrevDayName(2), L"Wed");
        EXPECT_EQ(QovGetMonthName(1), L"January");
        EXPECT_EQ(QovGetMonthName(12), L"December");
        EXPECT_EQ(QovGetAbbrevMonthName(3), L"Mar");
    }
}
