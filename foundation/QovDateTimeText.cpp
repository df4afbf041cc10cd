// Date and time texts of the locale: formatted dates and times, day and month names, relative texts.
#include "foundation/QovDateTime.h"

#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"
#include "winlayer/strings.h"

#include <cstdlib>
#include <cstring>

namespace {

// In characters, with the terminating null included.
constexpr int kFormatBuffer = 260;

// Both an unusable value and a failed system call give an empty text. The flags can choose the
// format because no explicit picture string is passed; Windows does not accept the two together.
std::wstring FormatDateWith(const CQovDateTime& value, DWORD flags) {
    SYSTEMTIME st;
    // Also fails for years before 1601, so such dates format as empty even though the value itself
    // is valid.
    if (!value.GetAsSystemTime(st))
        return std::wstring();
    wchar_t buffer[kFormatBuffer] = {};
    if (!GetDateFormatW(GetThreadLocale(), flags, &st, nullptr, buffer, kFormatBuffer))
        return std::wstring();
    return buffer;
}

std::wstring UserLocaleInfo(LCTYPE type) {
    wchar_t buffer[kFormatBuffer] = {};
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, kFormatBuffer))
        return std::wstring();
    return buffer;
}

}  // namespace

std::wstring QovFormatDate(const CQovDateTime& value) { return FormatDateWith(value, DATE_USE_ALT_CALENDAR); }

std::wstring QovFormatYearMonth(const CQovDateTime& value) { return FormatDateWith(value, DATE_YEARMONTH); }

std::wstring QovFormatLongDate(const CQovDateTime& value) { return FormatDateWith(value, DATE_LONGDATE); }

std::wstring QovFormatTime(const CQovDateTime& value, bool noSeconds) {
    SYSTEMTIME st;
    if (!value.GetAsSystemTime(st))
        return std::wstring();
    wchar_t buffer[kFormatBuffer] = {};
    if (!GetTimeFormatW(GetThreadLocale(), noSeconds ? TIME_NOSECONDS : 0, &st, nullptr, buffer, kFormatBuffer))
        return std::wstring();
    return buffer;
}

// When neither half can be formatted, the result is the joining blank alone, not an empty text.
std::wstring QovFormatDateTime(const CQovDateTime& value, bool noSeconds) {
    return QovFormatDate(value) + L" " + QovFormatTime(value, noSeconds);
}

std::wstring QovFormatLongDateTime(const CQovDateTime& value, bool noSeconds) {
    return QovFormatLongDate(value) + L" " + QovFormatTime(value, noSeconds);
}

std::wstring QovFormatAscTime(__time64_t t) {
    struct tm local = {};
    char buffer[64] = {};
    if (_localtime64_s(&local, &t) != 0 || asctime_s(buffer, sizeof(buffer), &local) != 0)
        return std::wstring();
    // asctime_s ends its text with a newline, which the trim takes off.
    return wstr::Trim(wstr::FromAnsi(buffer));
}

// Compares calendar days, not elapsed hours: at 00:10 a value from 23:50 the evening before reads
// as Yesterday. Values from other days, and invalid ones, go to QovFormatDate.
std::wstring QovGetRelativeTimeText(const CQovDateTime& value) {
    CQovDateTime now = QovGetCurrentTime();
    CQovDateTime day = value.GetDate();
    if (value.IsValid() && day == now.GetDate()) {
        CQovDateTimeSpan ago = now - value;
        // The larger unit must be tested first, since GetMinutes gives just the minutes within the
        // hour. At 125 minutes the hours text shows 2; minutes alone would show 5.
        if (ago.GetHours() >= 1)
            return QovFormatMessage1(QovTranslate(L"%1 hours ago"), QovIntToStr(ago.GetHours()));
        if (ago.GetMinutes() >= 1)
            return QovFormatMessage1(QovTranslate(L"%1 minutes ago"), QovIntToStr(ago.GetMinutes()));
        return QovFormatMessage1(QovTranslate(L"%1 seconds ago"), QovIntToStr(ago.GetSeconds()));
    }
    if (value.IsValid() && (now - CQovDateTimeSpan(1.0)).GetDate() == day)
        return QovTranslate(L"Yesterday");
    if (value.IsValid() && (now - CQovDateTimeSpan(2.0)).GetDate() == day)
        return QovTranslate(L"The day before yesterday");
    return QovFormatDate(value);
}

// The locale counts from Monday = 0 to Sunday = 6. If the setting cannot be read, the empty text
// converts to 0, Monday.
int QovGetFirstDayOfWeek() { return _wtoi(UserLocaleInfo(LOCALE_IFIRSTDAYOFWEEK).c_str()); }

// Counted from Sunday = 0, as SYSTEMTIME's wDayOfWeek counts.
int QovGetFirstDayOfWeekIndex() { return (QovGetFirstDayOfWeek() + 1) % 7; }

// The locale constants for day names follow one another from Monday. The index is not checked, so
// callers must keep it within 0 to 6.
std::wstring QovGetDayName(int mondayIndex) { return UserLocaleInfo(LOCALE_SDAYNAME1 + mondayIndex); }

std::wstring QovGetAbbrevDayName(int mondayIndex) { return UserLocaleInfo(LOCALE_SABBREVDAYNAME1 + mondayIndex); }

// Months count from 1 here, hence the - 1; callers must stay within 1 to 12.
std::wstring QovGetMonthName(int month) { return UserLocaleInfo(LOCALE_SMONTHNAME1 + month - 1); }

std::wstring QovGetAbbrevMonthName(int month) { return UserLocaleInfo(LOCALE_SABBREVMONTHNAME1 + month - 1); }

// Takes days counted from Sunday = 1: Sunday gives (1 + 5) % 7 = 6 and Monday gives 0. Anything
// outside 1 to 7 gives -1.
int QovDayOfWeekToMondayIndex(int dayOfWeek) {
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return -1;
    return (dayOfWeek + 5) % 7;
}

// The inverse of QovDayOfWeekToMondayIndex: 0 gives 2 for Monday, and 6 gives 1 for Sunday.
int QovMondayIndexToDayOfWeek(int mondayIndex) {
    if (mondayIndex < 0 || mondayIndex > 6)
        return -1;
    return (mondayIndex + 1) % 7 + 1;
}
