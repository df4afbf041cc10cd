// Date-time values (OLE automation dates in local time), their stored text form, the locale's
// date and time texts, and tolerant readers for header and free-text dates.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <ctime>
#include <string>

// A span between two date-times, in days (the fraction is the time of day).
class CQovDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    CQovDateTimeSpan() = default;
    explicit CQovDateTimeSpan(double days) : m_span(days) {}
    CQovDateTimeSpan(long days, int hours, int minutes, int seconds);

    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }

    double GetTotalDays() const { return m_span; }
    double GetTotalHours() const { return m_span * 24.0; }
    double GetTotalMinutes() const { return m_span * 24.0 * 60.0; }
    double GetTotalSeconds() const { return m_span * 24.0 * 60.0 * 60.0; }
    // Parts of the span rounded to whole seconds; every part carries the span's sign.
    long GetDays() const;
    int GetHours() const;
    int GetMinutes() const;
    int GetSeconds() const;

    CQovDateTimeSpan operator-() const;
    CQovDateTimeSpan operator+(const CQovDateTimeSpan& other) const;
    CQovDateTimeSpan operator-(const CQovDateTimeSpan& other) const;
    bool operator==(const CQovDateTimeSpan& other) const { return m_status == other.m_status && m_span == other.m_span; }
    bool operator<(const CQovDateTimeSpan& other) const { return m_span < other.m_span; }

    double m_span = 0.0;
    DateTimeSpanStatus m_status = valid;
};

// A date-time in local time: days since 1899-12-30 with the time of day as the fraction, and a status.
// Years 100 to 9999 can be held; anything else, or a field out of range, makes the value invalid.
class CQovDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    CQovDateTime() = default;  // 1899-12-30 00:00:00, valid
    CQovDateTime(DATE value) : m_dt(value) {}
    CQovDateTime(int year, int month, int day, int hour, int minute, int second) {
        SetDateTime(year, month, day, hour, minute, second);
    }
    explicit CQovDateTime(const SYSTEMTIME& st);
    explicit CQovDateTime(const FILETIME& utc);  // converted to local time

    // Local time, whole seconds (windows.h makes GetCurrentTime a macro, hence the name).
    static CQovDateTime Now();
    static CQovDateTime FromTimeT(__time64_t t);  // local time of a time_t; invalid when it has none

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    bool IsValid() const { return m_status == valid; }

    // 0 on success; otherwise the value becomes invalid and the result is 1.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
    int SetTime(int hour, int minute, int second) { return SetDateTime(1899, 12, 30, hour, minute, second); }

    // Fields of a valid value rounded to whole seconds; -1 for a value that is not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday … 7 = Saturday
    int GetDayOfYear() const;  // 1 = 1 January

    // False for a value that is not valid or has no SYSTEMTIME (before 1601).
    bool GetAsSystemTime(SYSTEMTIME& st) const;
    // The same day at 00:00:00.
    CQovDateTime GetDate() const;

    operator DATE() const { return m_dt; }

    CQovDateTime operator+(const CQovDateTimeSpan& span) const;
    CQovDateTime operator-(const CQovDateTimeSpan& span) const;
    CQovDateTime& operator+=(const CQovDateTimeSpan& span) { return *this = *this + span; }
    CQovDateTime& operator-=(const CQovDateTimeSpan& span) { return *this = *this - span; }
    CQovDateTimeSpan operator-(const CQovDateTime& other) const;

    // Comparisons follow time order (negative DATE values are not ordered like doubles).
    bool operator==(const CQovDateTime& other) const;
    bool operator!=(const CQovDateTime& other) const { return !(*this == other); }
    bool operator<(const CQovDateTime& other) const;
    bool operator>(const CQovDateTime& other) const { return other < *this; }
    bool operator<=(const CQovDateTime& other) const { return !(other < *this); }
    bool operator>=(const CQovDateTime& other) const { return !(*this < other); }

    DATE m_dt = 0.0;
    DateTimeStatus m_status = valid;
};

// Stored form "%04d-%02d-%02d %02d:%02d:%02d"
CQovDateTime QovGetCurrentTime();
std::wstring QovDateTimeToString(const CQovDateTime& value);  // invalid or outside 1990-2050: now
std::wstring QovTimeToString(__time64_t t);
// The strict reader: out holds now whenever it fails, error then names the reason.
bool QovStringToDateTimeEx(const wchar_t* text, CQovDateTime& out, std::wstring& error);
inline bool QovStringToDateTimeEx(const std::wstring& text, CQovDateTime& out, std::wstring& error) {
    return QovStringToDateTimeEx(text.c_str(), out, error);
}
bool QovStringToDateTime(const wchar_t* text, CQovDateTime& out);  // logs the failure
inline bool QovStringToDateTime(const std::wstring& text, CQovDateTime& out) {
    return QovStringToDateTime(text.c_str(), out);
}
CQovDateTime QovStringToDateTimeOrNow(const wchar_t* text);
inline CQovDateTime QovStringToDateTimeOrNow(const std::wstring& text) { return QovStringToDateTimeOrNow(text.c_str()); }

// Compact form "%04d%02d%02dT%02d:%02d:%02d"
std::wstring QovDateTimeToIsoString(const CQovDateTime& value);
bool QovIsoStringToDateTime(const wchar_t* text, CQovDateTime& out, std::wstring& error);
inline bool QovIsoStringToDateTime(const std::wstring& text, CQovDateTime& out, std::wstring& error) {
    return QovIsoStringToDateTime(text.c_str(), out, error);
}

// The value taken as local time; -1 when it has no time_t.
__time64_t QovDateTimeToTimeT(const CQovDateTime& value);

// Texts of the thread locale; empty for a value that is not valid.
std::wstring QovFormatDate(const CQovDateTime& value);
std::wstring QovFormatYearMonth(const CQovDateTime& value);
std::wstring QovFormatLongDate(const CQovDateTime& value);
std::wstring QovFormatTime(const CQovDateTime& value, bool noSeconds = false);
std::wstring QovFormatDateTime(const CQovDateTime& value, bool noSeconds = false);
std::wstring QovFormatLongDateTime(const CQovDateTime& value, bool noSeconds = false);
std::wstring QovFormatAscTime(__time64_t t);

// "%1 minutes ago", "Yesterday", ... translated; older dates as QovFormatDate.
std::wstring QovGetRelativeTimeText(const CQovDateTime& value);

// Week days of the user's default locale, counted from Monday = 0.
int QovGetFirstDayOfWeek();
int QovGetFirstDayOfWeekIndex();  // the first day of the week counted from Sunday = 0
std::wstring QovGetDayName(int mondayIndex);
std::wstring QovGetAbbrevDayName(int mondayIndex);
std::wstring QovGetMonthName(int month);  // 1 to 12
std::wstring QovGetAbbrevMonthName(int month);
int QovDayOfWeekToMondayIndex(int dayOfWeek);  // 1 = Sunday … 7; -1 outside
int QovMondayIndexToDayOfWeek(int mondayIndex);  // 0 = Monday … 6; -1 outside

// Tolerant readers: now, and *ok = 0, when the text cannot be read.
CQovDateTime QovParseDateTimeText(const wchar_t* text, int* ok = nullptr);
CQovDateTime QovParseRfc822Time(const wchar_t* text, int* ok = nullptr);
CQovDateTime QovParseFreeDateTime(const wchar_t* text, int* ok = nullptr);
inline CQovDateTime QovParseDateTimeText(const std::wstring& text, int* ok = nullptr) {
    return QovParseDateTimeText(text.c_str(), ok);
}
inline CQovDateTime QovParseRfc822Time(const std::wstring& text, int* ok = nullptr) {
    return QovParseRfc822Time(text.c_str(), ok);
}
inline CQovDateTime QovParseFreeDateTime(const std::wstring& text, int* ok = nullptr) {
    return QovParseFreeDateTime(text.c_str(), ok);
}
// "Date: Tue, 5 Mar 2024 07:08:09 +0100" for now.
std::wstring QovGetRfc822NowText();
