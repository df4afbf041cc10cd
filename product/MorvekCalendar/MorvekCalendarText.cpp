/*
 * Turns the values of a calendar event into translated text for the list, and converts a start to
 * and from the two edit fields of a new event. The reminder text is picked by trying the units in
 * kUnits from the largest down. Reading a start goes in two steps: ReadGroups checks the shape of
 * the typed digits, then the range checks decide whether they make a real day and time. The field
 * texts are written in a shape that this reader accepts.
 */
#include "product/MorvekCalendar/MorvekCalendarText.h"

#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"
#include "winlayer/strings.h"

namespace {

// A unit's length in seconds, with separate texts for a count of one and for other counts.
struct Unit {
    LONG seconds;
    const wchar_t* one;
    const wchar_t* many;
};

// The order matters: the first unit that divides the seconds exactly wins, so larger units must
// come first. The last one, 1 second, divides any count and ends the search.
const Unit kUnits[] = {
    {86400, L"1 day before", L"%1 days before"},
    {3600, L"1 hour before", L"%1 hours before"},
    {60, L"1 minute before", L"%1 minutes before"},
    {1, L"1 second before", L"%1 seconds before"},
};

// Digits separated by one character, each group within its length; the groups' values, or FALSE.
BOOL ReadGroups(const std::wstring& text, wchar_t separator, const int (&widths)[3][2], int count, int* values) {
    size_t at = 0;
    for (int group = 0; group < count; ++group) {
        // Each group after the first needs its separator, which is stepped over here before the
        // digits are read.
        if (group > 0 && (at >= text.size() || text[at++] != separator)) return FALSE;
        const size_t begin = at;
        int value = 0;
        while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') value = value * 10 + (text[at++] - L'0');
        const int length = static_cast<int>(at - begin);
        // A missing group has length 0 and fails here wherever the minimum is 1 or more, as in
        // "2026--5".
        if (length < widths[group][0] || length > widths[group][1]) return FALSE;
        values[group] = value;
    }
    // Text left over after the last group refuses the whole entry, such as "18:30x" or "18:30:00".
    return at == text.size();
}

}  // namespace

std::wstring MorvekCalendarDateText(const CQovDateTime& start) { return QovFormatDate(start); }

std::wstring MorvekCalendarTimeText(const CQovDateTime& start, BOOL allDay) {
    return allDay ? QovTranslate(L"All day") : QovFormatTime(start, true);
}

std::wstring MorvekCalendarReminderText(LONG seconds) {
    // -1 is a mark for no reminder, so it must be tested before the other negative values.
    if (seconds == -1) return QovTranslate(L"None");
    if (seconds == 0) return QovTranslate(L"At the start");
    // Widened before the sign is turned, because the lowest LONG has no positive counterpart in a
    // LONG.
    if (seconds < 0) return QovFormatMessage1(QovTranslate(L"%1 seconds after"), QovInt64ToStr(-static_cast<long long>(seconds)));
    for (const Unit& unit : kUnits) {
        // 5400 is no whole number of days or hours, so it becomes "90 minutes before"; 7200
        // becomes "2 hours before".
        if (seconds % unit.seconds != 0) continue;
        const LONG count = seconds / unit.seconds;
        return count == 1 ? QovTranslate(unit.one) : QovFormatMessage1(QovTranslate(unit.many), QovIntToStr(count));
    }
    return std::wstring();  // not reached: every count is whole seconds
}

std::wstring MorvekCalendarStateText(BOOL completed) {
    return completed ? QovTranslate(L"Completed") : std::wstring();
}

std::wstring MorvekCalendarPeriodText(const CQovDateTime& from, const CQovDateTime& to) {
    return QovFormatMessage2(QovTranslate(L"Events from %1 to %2"), QovFormatDate(from), QovFormatDate(to));
}

std::wstring MorvekEventDateFieldText(const CQovDateTime& start) {
    return wstr::Format(L"%04d-%02d-%02d", start.GetYear(), start.GetMonth(), start.GetDay());
}

std::wstring MorvekEventTimeFieldText(const CQovDateTime& start) {
    return wstr::Format(L"%02d:%02d", start.GetHour(), start.GetMinute());
}

BOOL MorvekReadEventStart(const std::wstring& date, const std::wstring& time, CQovDateTime& start,
                          std::wstring& why) {
    const std::wstring day = wstr::Trim(date), clock = wstr::Trim(time);
    // The year needs four digits, while month and day may have one or two: "2026-2-5" is read and
    // then padded to "2026-02-05" for the range check.
    static const int kDateWidths[3][2] = {{4, 4}, {1, 2}, {1, 2}};
    // Minutes need two digits: "9:05" is read, "9:5" is refused. The third pair just fills the
    // array type, since the time is read with a count of 2.
    static const int kTimeWidths[3][2] = {{1, 2}, {2, 2}, {0, 0}};
    int ymd[3] = {}, hm[2] = {};
    std::wstring error;
    // The stored form's reader checks the ranges, the length of the month among them.
    if (!ReadGroups(day, L'-', kDateWidths, 3, ymd) ||
        !QovStringToDateTimeEx(wstr::Format(L"%04d-%02d-%02d 00:00:00", ymd[0], ymd[1], ymd[2]), start, error)) {
        why = QovFormatMessage1(QovTranslate(L"\"%1\" is not a day between 1990 and 2050. Type the day as year, "
                                             L"month and day, such as 2026-12-24."),
                                day);
        return FALSE;
    }
    if (!ReadGroups(clock, L':', kTimeWidths, 2, hm) || hm[0] > 23 || hm[1] > 59) {
        why = QovFormatMessage1(QovTranslate(L"\"%1\" is not a time of day. Type it as hours and minutes, such "
                                             L"as 18:30."),
                                clock);
        return FALSE;
    }
    // The day check was given start with the time 00:00:00; the full value replaces it now that
    // both fields are good. After FALSE, start is not to be used.
    start = CQovDateTime(ymd[0], ymd[1], ymd[2], hm[0], hm[1], 0);
    return TRUE;
}
