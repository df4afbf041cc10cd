#include "product/MorvekCalendar/MorvekCalendarText.h"

#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"

namespace {

struct Unit {
    LONG seconds;
    const wchar_t* one;
    const wchar_t* many;
};

const Unit kUnits[] = {
    {86400, L"1 day before", L"%1 days before"},
    {3600, L"1 hour before", L"%1 hours before"},
    {60, L"1 minute before", L"%1 minutes before"},
    {1, L"1 second before", L"%1 seconds before"},
};

}  // namespace

std::wstring MorvekCalendarDateText(const CQovDateTime& start) { return QovFormatDate(start); }

std::wstring MorvekCalendarTimeText(const CQovDateTime& start, BOOL allDay) {
    return allDay ? QovTranslate(L"All day") : QovFormatTime(start, true);
}

std::wstring MorvekCalendarReminderText(LONG seconds) {
    if (seconds == -1) return QovTranslate(L"None");
    if (seconds == 0) return QovTranslate(L"At the start");
    if (seconds < 0) return QovFormatMessage1(QovTranslate(L"%1 seconds after"), QovInt64ToStr(-static_cast<long long>(seconds)));
    for (const Unit& unit : kUnits) {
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
