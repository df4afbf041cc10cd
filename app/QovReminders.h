// The main window's reminders: the open events of the coming three weeks that have a reminder,
// checked against the clock, one reminder window per due event, each event reminded at most once
// per run and, through the record in the knowledge base, once across runs unless the user asked
// to be reminded next time.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "app/QovReminderEvents.h"
#include "app/RemindEventDlg.h"
#include "kbclient/MorvekDatabase.h"

class CQovReminders {
public:
    explicit CQovReminders(CMorvekDatabase* database) : m_database(database), m_given(database) {}
    ~CQovReminders() { DestroyWindows(); }
    CQovReminders(const CQovReminders&) = delete;
    CQovReminders& operator=(const CQovReminders&) = delete;

    // Fetches the events from a day before now to 21 days after it; closes the windows of events
    // completed meanwhile and drops those the user answered.
    void Load(const CQovDateTime& now);
    // Reloads at the first check of a new day, then opens a window for each event now due.
    void Check(const CQovDateTime& now);
    void Show(IQovCalendarEvent* event);
    void DestroyWindows();
    // Dialog keys (Tab, Enter, Esc) for the reminder window a message is for.
    BOOL PreTranslateMessage(MSG* msg);

    const std::vector<ComPtr<IQovCalendarEvent>>& Upcoming() const { return m_upcoming; }
    const std::vector<CRemindEventDlg*>& Windows() const { return m_windows; }

private:
    void OnAnswer(CRemindEventDlg& dialog, CRemindEventDlg::Answer answer);
    std::set<std::wstring> LiveKeys() const;

    CMorvekDatabase* m_database;
    std::vector<ComPtr<IQovCalendarEvent>> m_upcoming;
    // GUIDs reminded in this run (never cleared) and the reminders given in any run.
    std::set<std::wstring> m_reminded;
    CMorvekRemindedEvents m_given;
    std::vector<CRemindEventDlg*> m_windows;
    CQovDateTime m_lastCheck;
    bool m_checked = false;
    bool m_givenLoaded = false;
};
