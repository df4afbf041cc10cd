// The texts of one row of the calendar list and of its heading, translated.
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
