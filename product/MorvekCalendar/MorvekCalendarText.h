// The texts of one row of the calendar list and of its heading, translated, and the start of a new
// event as its fields show it and read it back.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/QovDateTime.h"

std::wstring MorvekCalendarDateText(const CQovDateTime& start);
// "All day" for an all-day event, else the start's time without seconds.
std::wstring MorvekCalendarTimeText(const CQovDateTime& start, BOOL allDay);
// How long before the start the reminder comes, in the largest whole unit: "None" for -1, "At the
// start" for 0, "15 minutes before", "1 hour before", "2 days before"; other negative values (which
// remind after the start) as seconds after.
std::wstring MorvekCalendarReminderText(LONG seconds);
std::wstring MorvekCalendarStateText(BOOL completed);
std::wstring MorvekCalendarPeriodText(const CQovDateTime& from, const CQovDateTime& to);

// A start's day and time as the new-event fields show them: "2026-12-24" and "18:30".
std::wstring MorvekEventDateFieldText(const CQovDateTime& start);
std::wstring MorvekEventTimeFieldText(const CQovDateTime& start);
// The start the two fields give (blanks around them allowed; seconds are 0). FALSE when one of them
// is not a day (1990 to 2050) or a time of day; why then says which, translated, for the user.
BOOL MorvekReadEventStart(const std::wstring& date, const std::wstring& time, CQovDateTime& start,
                          std::wstring& why);
