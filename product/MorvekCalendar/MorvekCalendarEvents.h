// The calendar events of a period as the calendar window lists them, and its two answers to one of
// them: complete it, or silence its reminder (no reminder from then on). An answer is stored through
// the engine and then told to every top-level window with "Morvek_CalendarEventModified", on which
// the to-do program reloads its reminders.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/QovDateTime.h"
#include "kbclient/MorvekDatabase.h"
#include "product/MorvekCalendar/MorvekCalendarNewEventDlg.h"

struct MorvekCalendarEntry {
    ComPtr<IQovCalendarEvent> event;
    std::wstring guid;
    std::wstring title;
    CQovDateTime start;
    BOOL allDay = FALSE;
    LONG reminder = -1;  // seconds before the start; -1: none
    BOOL completed = FALSE;
};

// Today at 00:00:00 to the last second of the day that lies days after today.
void MorvekGetCalendarPeriod(const CQovDateTime& now, int days, CQovDateTime& from, CQovDateTime& to);

class CMorvekCalendarEvents {
public:
    // The events overlapping the period, in the engine's order, in place of the held ones; FALSE
    // (nothing held) after the query's own log line.
    BOOL Load(CMorvekDatabase& database, const CQovDateTime& from, const CQovDateTime& to);
    void Clear() { m_entries.clear(); }

    int Count() const { return static_cast<int>(m_entries.size()); }
    const MorvekCalendarEntry* At(int index) const;
    int Find(const std::wstring& guid) const;  // -1 when not held (GUIDs compared without case)

    // Whether the answers apply to the entry; an index outside gives FALSE.
    BOOL CanComplete(int index) const;
    BOOL CanSilence(int index) const;
    // TRUE when the engine stored the change (and it was told); on failure one log line, the
    // engine's reason in LastFailure, and the event drops the unsaved change. The entry is read
    // again from its event either way.
    BOOL Complete(int index);
    BOOL Silence(int index);
    const std::wstring& LastFailure() const { return m_failure; }

private:
    BOOL Store(int index, HRESULT (*change)(IQovCalendarEvent*), const wchar_t* failure);

    std::vector<MorvekCalendarEntry> m_entries;
    std::wstring m_failure;
};

// Makes the event through the engine, an hour long, reminding kMorvekNewEventReminderSeconds before
// its start or not at all, and tells other programs of it (the to-do program then reminds of it, and
// its default list shows an event of today). Its GUID; empty, with why said in why when asked and
// nothing of it left in the knowledge base.
std::wstring MorvekAddCalendarEvent(CMorvekDatabase& database, const MorvekNewCalendarEvent& event,
                                    std::wstring* why = nullptr);

// Posts "Morvek_CalendarEventModified" to every top-level window.
void MorvekBroadcastCalendarEventModified();
