// The date-time value and span: OLE automation dates with a status.
#include "foundation/QovDateTime.h"

#include "foundation/QovDateTimeParts.h"

#include <cmath>

namespace {

// OLE dates before the epoch count the day backwards but the time of day forwards (-1.25 is
// 1899-12-29 06:00); arithmetic works on a linear count of days instead.
double ToLinear(DATE d) {
    // For -1.25 the day is -1 and the rest -0.25, so the result is -0.75. Values between -1 and 0
    // become positive: -0.25 and 0.25 are the same moment.
    if (d >= 0)
        return d;
    double day = std::trunc(d);
    return day - (d - day);
}

DATE FromLinear(double linear) {
    if (linear >= 0)
        return linear;
    // floor, not trunc, keeps the time of day positive: -0.75 splits into day -1 and fraction
    // 0.25, which gives -1.25 again.
    double day = std::floor(linear);
    double fraction = linear - day;
    return fraction == 0 ? day : day - fraction;
}

// Days of 1 January 100 and 31 December 9999 counted from 1899-12-30.
constexpr double kMinLinear = -657434.0;
constexpr double kMaxLinear = 2958466.0;  // exclusive: the end of 9999-12-31

bool InRange(double linear) { return linear >= kMinLinear && linear < kMaxLinear; }

// Turns a linear result back into a date. The number is stored even when an operand was invalid or
// the result is out of range; the status alone marks it as unusable.
CQovDateTime FromLinearChecked(double linear, bool valid) {
    CQovDateTime result(FromLinear(linear));
    if (!valid || !std::isfinite(linear) || !InRange(linear))
        result.SetStatus(CQovDateTime::invalid);
    return result;
}

// Rounding to whole seconds absorbs the error of binary fractions, which could otherwise show
// 10:00:00 as 09:59:59.
long long RoundedSeconds(double days) { return std::llround(days * 86400.0); }

}  // namespace

// Days from 1899-12-30 to a civil date (proleptic Gregorian).
long long QovDaysFromCivil(int year, int month, int day) {
    // The year is counted from March, which puts the leap day at its end. January and February
    // therefore belong to the year before.
    long long y = year - (month <= 2 ? 1 : 0);
    // Division rounds toward zero, so negative years are shifted first to land in the right
    // 400-year block.
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    // Day within the March-based year, with 1 March as 0. For 1 January the month counts as 10,
    // and (153 * 10 + 2) / 5 = 306.
    long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A block of 400 years has 146097 days. For 1970-01-01, 4 * 146097 + 135080 - 719468 is 0, so
    // the result is 25569.
    return era * 146097 + doe - 719468 + 25569;  // 25569: 1970-01-01 from 1899-12-30
}

// Undoes QovDaysFromCivil step by step: block, year in the block, day in the March-based year,
// then month and day.
void QovCivilFromDays(long long days, int& year, int& month, int& day) {
    long long z = days - 25569 + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives a year from 0 to 399.
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Months 10 and 11 of the March-based year are January and February, which is why the year
    // below goes up by 1 for them.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

int QovDaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool QovDateTimeParts::IsValid() const {
    // Hour 24 and second 60 are refused, not carried over. dayOfWeek is not looked at.
    return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= QovDaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
           second >= 0 && second <= 59;
}

bool QovGetDateTimeParts(const CQovDateTime& value, QovDateTimeParts& parts) {
    if (!value.IsValid())
        return false;
    double linear = ToLinear(value.m_dt);
    if (!std::isfinite(linear) || !InRange(linear))
        return false;
    long long seconds = RoundedSeconds(linear);
    // Rounds down for moments before the epoch too: -1 second gives day -1 and leaves 86399, which
    // is 23:59:59 on 1899-12-29.
    long long days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    long long ofDay = seconds - days * 86400;
    QovCivilFromDays(days, parts.year, parts.month, parts.day);
    parts.hour = static_cast<int>(ofDay / 3600);
    parts.minute = static_cast<int>(ofDay / 60 % 60);
    parts.second = static_cast<int>(ofDay % 60);
    // Day 0 gives (0 + 7 + 6) % 7 + 1 = 7, Saturday. The added 7 keeps the remainder positive for
    // earlier days.
    parts.dayOfWeek = static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;  // 1899-12-30 was a Saturday
    // Rounding can carry the last half second of 9999 into the year 10000, so the year is tested
    // again. The fields are already written by then, even when the answer is false.
    return parts.year >= 100 && parts.year <= 9999;
}

CQovDateTimeSpan::CQovDateTimeSpan(long days, int hours, int minutes, int seconds)
    : m_span(days + (hours + (minutes + seconds / 60.0) / 60.0) / 24.0) {}

namespace {

// Rounds the size and puts the sign back, so a negative span yields parts that are negative or
// zero: -90 minutes gives -1 hour and -30 minutes.
long long SpanSeconds(double span) { return RoundedSeconds(std::fabs(span)) * (span < 0 ? -1 : 1); }

}  // namespace

// Whole days, while the getters below return what remains inside the next larger unit: 1.5 days is
// 1 day and 12 hours, not 36 hours.
long CQovDateTimeSpan::GetDays() const { return static_cast<long>(SpanSeconds(m_span) / 86400); }
int CQovDateTimeSpan::GetHours() const { return static_cast<int>(SpanSeconds(m_span) / 3600 % 24); }
int CQovDateTimeSpan::GetMinutes() const { return static_cast<int>(SpanSeconds(m_span) / 60 % 60); }
int CQovDateTimeSpan::GetSeconds() const { return static_cast<int>(SpanSeconds(m_span) % 60); }

CQovDateTimeSpan CQovDateTimeSpan::operator-() const {
    CQovDateTimeSpan result(-m_span);
    result.m_status = m_status;
    return result;
}

CQovDateTimeSpan CQovDateTimeSpan::operator+(const CQovDateTimeSpan& other) const {
    // The sum is computed in either case; one operand that is not valid makes the result invalid.
    CQovDateTimeSpan result(m_span + other.m_span);
    if (m_status != valid || other.m_status != valid)
        result.m_status = invalid;
    return result;
}

CQovDateTimeSpan CQovDateTimeSpan::operator-(const CQovDateTimeSpan& other) const { return *this + -other; }

// Milliseconds are dropped, and impossible fields leave the value invalid through SetDateTime.
CQovDateTime::CQovDateTime(const SYSTEMTIME& st) {
    SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

CQovDateTime::CQovDateTime(const FILETIME& utc) {
    SYSTEMTIME universal, local;
    // The null argument selects the zone set on this machine, so the value holds local time, as
    // Now does.
    if (FileTimeToSystemTime(&utc, &universal) && SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        SetDateTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond);
    else
        m_status = invalid;
}

CQovDateTime CQovDateTime::Now() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return CQovDateTime(st);
}

CQovDateTime CQovDateTime::FromTimeT(__time64_t t) {
    struct tm local = {};
    CQovDateTime result;
    if (_localtime64_s(&local, &t) != 0) {
        result.m_status = invalid;
        return result;
    }
    // struct tm counts years from 1900 and months from 0.
    result.SetDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                       local.tm_sec);
    return result;
}

// Returns 0 on success and 1 on failure. A failure also overwrites the old value with zero and the
// invalid status.
int CQovDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    QovDateTimeParts parts{year, month, day, hour, minute, second};
    if (!parts.IsValid()) {
        m_dt = 0;
        m_status = invalid;
        return 1;
    }
    // Days and time of day are joined on the linear scale before the conversion: 2000-01-01 12:00
    // becomes 36526 + 43200 / 86400.0 = 36526.5.
    double linear = static_cast<double>(QovDaysFromCivil(year, month, day)) + (hour * 3600 + minute * 60 + second) / 86400.0;
    m_dt = FromLinear(linear);
    m_status = valid;
    return 0;
}

namespace {

// The member pointer selects which field to return, so the getters share one conversion. -1 stands
// for a value without usable fields.
int Field(const CQovDateTime& value, int QovDateTimeParts::*field) {
    QovDateTimeParts p;
    return QovGetDateTimeParts(value, p) ? p.*field : -1;
}

}  // namespace

int CQovDateTime::GetYear() const { return Field(*this, &QovDateTimeParts::year); }
int CQovDateTime::GetMonth() const { return Field(*this, &QovDateTimeParts::month); }
int CQovDateTime::GetDay() const { return Field(*this, &QovDateTimeParts::day); }
int CQovDateTime::GetHour() const { return Field(*this, &QovDateTimeParts::hour); }
int CQovDateTime::GetMinute() const { return Field(*this, &QovDateTimeParts::minute); }
int CQovDateTime::GetSecond() const { return Field(*this, &QovDateTimeParts::second); }
int CQovDateTime::GetDayOfWeek() const { return Field(*this, &QovDateTimeParts::dayOfWeek); }
int CQovDateTime::GetDayOfYear() const {
    QovDateTimeParts p;
    if (!QovGetDateTimeParts(*this, p))
        return -1;
    // Counts from 1: 1 March 2000 lies 60 days after 1 January and gives 61.
    return static_cast<int>(QovDaysFromCivil(p.year, p.month, p.day) - QovDaysFromCivil(p.year, 1, 1)) + 1;
}

bool CQovDateTime::GetAsSystemTime(SYSTEMTIME& st) const {
    QovDateTimeParts p;
    // Windows system times begin in 1601. On failure st is left as it was.
    if (!QovGetDateTimeParts(*this, p) || p.year < 1601)
        return false;
    st = SYSTEMTIME{};
    st.wYear = static_cast<WORD>(p.year);
    st.wMonth = static_cast<WORD>(p.month);
    st.wDay = static_cast<WORD>(p.day);
    // SYSTEMTIME counts Sunday as 0, the parts count it as 1.
    st.wDayOfWeek = static_cast<WORD>(p.dayOfWeek - 1);
    st.wHour = static_cast<WORD>(p.hour);
    st.wMinute = static_cast<WORD>(p.minute);
    st.wSecond = static_cast<WORD>(p.second);
    return true;
}

CQovDateTime CQovDateTime::GetDate() const {
    QovDateTimeParts p;
    CQovDateTime result;
    if (QovGetDateTimeParts(*this, p))
        result.SetDate(p.year, p.month, p.day);
    else
        result.m_status = m_status == null ? null : invalid;
    return result;
}

CQovDateTime CQovDateTime::operator+(const CQovDateTimeSpan& span) const {
    // The sum is made on the linear scale: -1.25 plus one day is -0.75 + 1 = 0.25, 06:00 on the
    // next day.
    return FromLinearChecked(ToLinear(m_dt) + span.m_span, IsValid() && span.GetStatus() == CQovDateTimeSpan::valid);
}

CQovDateTime CQovDateTime::operator-(const CQovDateTimeSpan& span) const { return *this + -span; }

CQovDateTimeSpan CQovDateTime::operator-(const CQovDateTime& other) const {
    CQovDateTimeSpan result(ToLinear(m_dt) - ToLinear(other.m_dt));
    if (!IsValid() || !other.IsValid())
        result.SetStatus(CQovDateTimeSpan::invalid);
    return result;
}

// Compares the stored numbers exactly, without rounding, so two values that show the same second
// can still differ.
bool CQovDateTime::operator==(const CQovDateTime& other) const {
    return m_status == other.m_status && m_dt == other.m_dt;
}

// Compares linear values because the raw numbers mislead before the epoch: -1.75 is 18:00 and
// later than -1.25, which is 06:00. The status plays no part.
bool CQovDateTime::operator<(const CQovDateTime& other) const { return ToLinear(m_dt) < ToLinear(other.m_dt); }

CQovDateTime QovGetCurrentTime() { return CQovDateTime::Now(); }

CQovDateTime QovDateTimeFromParts(const QovDateTimeParts& p) {
    return CQovDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second);
}

// Reads the fields as local time, as FromTimeT produces them. -1 stands for a value that cannot be
// converted.
__time64_t QovDateTimeToTimeT(const CQovDateTime& value) {
    QovDateTimeParts p;
    if (!QovGetDateTimeParts(value, p))
        return -1;
    struct tm local = {};
    local.tm_year = p.year - 1900;
    local.tm_mon = p.month - 1;
    local.tm_mday = p.day;
    local.tm_hour = p.hour;
    local.tm_min = p.minute;
    local.tm_sec = p.second;
    local.tm_isdst = -1;  // the system decides whether daylight saving applies
    return _mktime64(&local);
}
