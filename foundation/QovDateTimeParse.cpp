// Tolerant date-time readers for mail and web headers (RFC 822) and free text, and the header form of now.
#include "foundation/QovDateTime.h"

#include "foundation/QovDateTimeParts.h"
#include "foundation/QovDecimalText.h"
#include "winlayer/strings.h"

#include <cwchar>
#include <cwctype>

namespace {

// Kept in English whatever the user's locale is, because header dates use these names. Index 0 is
// January, so MonthFromName adds 1 and QovGetRfc822NowText goes back by 1.
const wchar_t* const kMonths[12] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                    L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
// Begins at Sunday because it is indexed with SYSTEMTIME's wDayOfWeek, where Sunday is 0.
const wchar_t* const kDays[7] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};

// 1 to 12 when the text begins with a month's three-letter name (without case), else 0.
int MonthFromName(const wchar_t* text) {
    for (int i = 0; i < 12; ++i) {
        // Three characters are compared, so longer forms such as March or Sept match as well.
        if (_wcsnicmp(text, kMonths[i], 3) == 0)
            return i + 1;
    }
    return 0;
}

// Minutes to add to local time to get UT, as the system reports them now.
int LocalBiasMinutes() {
    TIME_ZONE_INFORMATION tz = {};
    switch (GetTimeZoneInformation(&tz)) {
    case TIME_ZONE_ID_STANDARD:
        return tz.Bias + tz.StandardBias;
    case TIME_ZONE_ID_DAYLIGHT:
        return tz.Bias + tz.DaylightBias;
    // Reached for a zone without daylight saving, where the plain bias is the whole offset.
    default:
        return tz.Bias;
    }
}

// The shared failure result of the readers: ok becomes 0 if the caller passed it, and the value is
// the current time. That value looks like any other date, so a caller has to check ok to notice
// the failure.
CQovDateTime Fail(int* ok) {
    if (ok)
        *ok = 0;
    return QovGetCurrentTime();
}

// Moves past the next occurrence of ch and any white space after it; false when there is none.
bool NextField(const wchar_t*& p, wchar_t ch) {
    p = std::wcschr(p, ch);
    if (!p)
        return false;
    ++p;
    while (*p && std::iswspace(*p))
        ++p;
    return true;
}

// Reads a number at p, leaves p behind its last digit and checks the number against an inclusive
// range. The value is stored even when the check fails.
bool ReadField(const wchar_t*& p, int low, int high, int& value) {
    value = QovReadDecimalInt(p, &p);
    return value >= low && value <= high;
}

bool IsLetter(wchar_t ch) { return (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z'); }

// A named zone: the first letter as listed in either case, the rest without case.
bool ZoneNamed(const wchar_t* z, const wchar_t* name) {
    if (std::towupper(z[0]) != name[0])
        return false;
    size_t rest = std::wcslen(name) - 1;
    return rest == 0 || _wcsnicmp(z + 1, name + 1, rest) == 0;
}

// Minutes east of UT.
int ZoneMinutes(const wchar_t* z) {
    // The sign carries into both the quotient and the remainder: -0130 is read as -130, which
    // gives -60 and -30, so -90 minutes.
    if (*z == L'+' || *z == L'-') {
        int hhmm = QovReadDecimalInt(z);
        return hhmm / 100 * 60 + hhmm % 100;
    }
    static const struct {
        const wchar_t* name;
        int minutes;
    } kNamed[] = {{L"UT", 0},     {L"GMT", 0},    {L"EST", -300}, {L"EDT", -240}, {L"CST", -360},
                  {L"CDT", -300}, {L"MST", -420}, {L"MDT", -360}, {L"PST", -480}, {L"PDT", -420}};
    for (const auto& zone : kNamed) {
        // Compares the start of the text, so UTC is accepted through UT.
        if (ZoneNamed(z, zone.name))
            return zone.minutes;
    }
    // The letter must stand alone; otherwise an unlisted name such as CET would pass for zone C.
    // Such names fall through to 0 and count as UT.
    if (IsLetter(z[0]) && !IsLetter(z[1])) {
        // Military zones: A-I and K-M west, N-Y east, Z (and J) UT.
        wchar_t c = static_cast<wchar_t>(std::towupper(z[0]));
        if (c >= L'A' && c <= L'I')
            return -(c - L'A' + 1) * 60;
        // J is left out of the count, so K goes on at 10: K gives -600 and M gives -720.
        if (c >= L'K' && c <= L'M')
            return -(c - L'K' + 10) * 60;
        if (c >= L'N' && c <= L'Y')
            return (c - L'N' + 1) * 60;
    }
    return 0;
}

struct FreeToken {
    int value = -1;  // -1: no token
    bool isMonthName = false;
};

// Cuts the next token off the front of rest, so repeated calls walk through the text. From
// 2024-Mar-05 it yields 2024, then 3 marked as a month name, then 5. The value is -1 when the text
// has run out or the token is not a number.
FreeToken ReadFreeToken(std::wstring& rest) {
    static const wchar_t kSeparators[] = L" -/\\:";
    FreeToken token;
    rest = wstr::Trim(rest);
    size_t start = rest.find_first_not_of(kSeparators);
    if (start == std::wstring::npos) {
        rest.clear();
        return token;
    }
    size_t end = rest.find_first_of(kSeparators, start);
    std::wstring text = rest.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    rest = end == std::wstring::npos ? std::wstring() : rest.substr(end);
    if (int month = text.size() >= 3 ? MonthFromName(text.c_str()) : 0) {
        token.value = month;
        token.isMonthName = true;
    } else if (text.find_first_not_of(L'0') == std::wstring::npos) {
        // Zeros are recognised by their characters, because the number reader also returns 0 for a
        // text without digits. So 00 passes as a minute while a plain word becomes -1.
        token.value = 0;
    } else {
        int value = QovReadDecimalInt(text.c_str());
        token.value = value == 0 ? -1 : value;
    }
    return token;
}

}  // namespace

// Moves one pointer forward through day, month, year, hour, minute, second and zone, then converts
// the result to this machine's local time. A field out of range or a missing separator before the
// zone ends in Fail.
CQovDateTime QovParseRfc822Time(const wchar_t* text, int* ok) {
    if (!text)
        return Fail(ok);
    const wchar_t* p = text;
    // Steps over a weekday or header name such as "Mon, "; the first digit found begins the day.
    while (*p && !(*p >= L'0' && *p <= L'9'))
        ++p;
    if (!*p)
        return Fail(ok);
    QovDateTimeParts parts;
    if (!ReadField(p, 1, 31, parts.day) || !NextField(p, L' '))
        return Fail(ok);
    parts.month = MonthFromName(p);
    if (!parts.month)
        return Fail(ok);
    if (!NextField(p, L' ') || !ReadField(p, 1970, 2050, parts.year))
        return Fail(ok);
    if (!NextField(p, L' ') || !ReadField(p, 0, 23, parts.hour))
        return Fail(ok);
    if (!NextField(p, L':') || !ReadField(p, 0, 59, parts.minute))
        return Fail(ok);
    if (!NextField(p, L':') || !ReadField(p, 0, 59, parts.second))
        return Fail(ok);
    // The zone may be absent; the time then counts as UT.
    int zone = NextField(p, L' ') ? ZoneMinutes(p) : 0;
    CQovDateTime value = QovDateTimeFromParts(parts);
    if (!value.IsValid())
        return Fail(ok);
    if (ok)
        *ok = 1;
    // Subtracting the zone gives UT, and subtracting the local bias gives local time. For 12:00
    // +0200 on a machine with a bias of 300, 120 + 300 = 420 minutes come off, which gives 05:00.
    return value - CQovDateTimeSpan(0, 0, zone + LocalBiasMinutes(), 0);
}

// Needs six tokens: three for the date, then hour, minute and second. No zone is read, so the
// fields are taken as they stand.
CQovDateTime QovParseFreeDateTime(const wchar_t* text, int* ok) {
    if (!text)
        return Fail(ok);
    std::wstring rest(text);
    FreeToken tokens[6];
    for (FreeToken& token : tokens) {
        token = ReadFreeToken(rest);
        if (token.value < 0)
            return Fail(ok);
    }
    // The AM or PM marker is looked for in the text left behind the sixth token.
    int hour = tokens[3].value;
    // Without these, 12 PM would read as hour 24 and 12 AM as noon.
    if (wstr::FindNoCase(rest, L"PM") != std::wstring::npos) {
        if (hour < 12)
            hour += 12;
    } else if (wstr::FindNoCase(rest, L"AM") != std::wstring::npos && hour == 12) {
        hour = 0;
    }

    // The locale's long-date order: 0 month-day-year, 1 day-month-year, 2 year-month-day.
    wchar_t order[8] = {};
    // The buffer starts zeroed, so if the call delivers nothing the month-day-year branch below
    // applies.
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ILDATE, order, 8);
    int year, month, day;
    int monthToken = -1;
    for (int i = 0; i < 3; ++i) {
        if (tokens[i].isMonthName && monthToken < 0)
            monthToken = i;
    }
    if (monthToken >= 0) {
        // A month written as a name is the month wherever it stands; the other two keep the
        // locale's order of day and year.
        int others[2], n = 0;
        for (int i = 0; i < 3; ++i) {
            if (i != monthToken)
                others[n++] = tokens[i].value;
        }
        month = tokens[monthToken].value;
        // For 5 Mar 2024 under order 1, the values left over are 5 and 2024, so the day is 5 and
        // the year 2024.
        bool yearFirst = order[0] == L'2';
        year = yearFirst ? others[0] : others[1];
        day = yearFirst ? others[1] : others[0];
    } else if (order[0] == L'1') {
        day = tokens[0].value, month = tokens[1].value, year = tokens[2].value;
    } else if (order[0] == L'2') {
        year = tokens[0].value, month = tokens[1].value, day = tokens[2].value;
    } else {
        month = tokens[0].value, day = tokens[1].value, year = tokens[2].value;
    }
    if (year <= 0)
        return Fail(ok);
    // Two-digit years split at 50: 24 becomes 2024, 50 becomes 1950 and 99 becomes 1999; 100
    // becomes 2000.
    if (year < 50)
        year += 2000;
    else if (year <= 100)
        year += 1900;
    QovDateTimeParts parts{year, month, day, hour, tokens[4].value, tokens[5].value};
    if (year < 1950 || year > 2050 || !parts.IsValid())
        return Fail(ok);
    if (ok)
        *ok = 1;
    return QovDateTimeFromParts(parts);
}

CQovDateTime QovParseDateTimeText(const wchar_t* text, int* ok) {
    // A flag of its own, so the fallback to the free-text reader works even when the caller passes
    // no ok.
    int read = 0;
    CQovDateTime value = QovParseRfc822Time(text, &read);
    if (!read)
        value = QovParseFreeDateTime(text, &read);
    if (ok)
        *ok = read;
    return value;
}

std::wstring QovGetRfc822NowText() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    // The bias is positive to the west, the header's offset to the east. A bias of 300 gives -0500
    // and one of -330 gives +0530; the sign is split off first so that the division and remainder
    // below work on a positive number.
    int east = -LocalBiasMinutes();
    wchar_t sign = east < 0 ? L'-' : L'+';
    if (east < 0)
        east = -east;
    return wstr::Format(L"Date: %3ls, %d %3ls %4d %02d:%02d:%02d %lc%02d%02d", kDays[st.wDayOfWeek % 7], st.wDay,
                        kMonths[(st.wMonth + 11) % 12], st.wYear, st.wHour, st.wMinute, st.wSecond, sign, east / 60,
                        east % 60);
}
