// Calendar events as the reminders see them: the clock they are checked against (a seam for the
// tests), when one is due, the answers that change the event, and the record of events already
// reminded, kept in the knowledge base so that a restart does not remind them again.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/QovDateTime.h"
#include "kbclient/MorvekDatabase.h"

// The local time the reminders go by; the tests set their own clock (nullptr: the real one).
using QovReminderClock = CQovDateTime (*)();
void QovSetReminderClock(QovReminderClock clock);
CQovDateTime QovGetReminderTime();

// Reminder seconds (-1 when none or unreadable) and completion (FALSE when unreadable).
LONG MorvekGetEventReminderSeconds(IQovCalendarEvent* event);
BOOL MorvekIsEventCompleted(IQovCalendarEvent* event);
// Whether an event has a reminder, is open, and its reminder time (start minus the reminder) lies
// before now.
BOOL MorvekIsEventReminderDue(IQovCalendarEvent* event, const CQovDateTime& now);

// Completed (set and saved); the reminder set to none and saved. TRUE when neither call failed.
BOOL MorvekCompleteEvent(IQovCalendarEvent* event);
BOOL MorvekDisableEventReminder(IQovCalendarEvent* event);

// What identifies one reminder of an event: its GUID and its start, so that a moved event is
// reminded again.
std::wstring MorvekGetEventReminderKey(IQovCalendarEvent* event);

// The reminders given, kept as the meta value [QovTodo] RemindedEvents (keys joined by ";").
class CMorvekRemindedEvents {
public:
    explicit CMorvekRemindedEvents(CMorvekDatabase* database) : m_database(database) {}

    void Load();
    BOOL Contains(const std::wstring& key) const { return m_keys.count(key) != 0; }
    // Adds or removes one key and stores the set, keeping only the keys of the events given: the
    // rest lie outside the reminders' window and can never come again.
    BOOL Add(const std::wstring& key, const std::set<std::wstring>& live);
    BOOL Remove(const std::wstring& key);

private:
    BOOL Store();

    CMorvekDatabase* m_database;
    std::set<std::wstring> m_keys;
};
