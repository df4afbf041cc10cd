// The main window's reminders of calendar events and the messages that reload them.
#include "app/MainDlg.h"

#include "app/MorvekTodoLists.h"
#include "app/RemindEventDlg.h"

void CMainDlg::LoadRemindEvents() { m_reminders.Load(QovGetReminderTime()); }

void CMainDlg::CheckReminders() { m_reminders.Check(QovGetReminderTime()); }

void CMainDlg::ShowRemindWindow(IQovCalendarEvent* event) { m_reminders.Show(event); }

void CMainDlg::DestroyRemindWindows() { m_reminders.DestroyWindows(); }

void CMainDlg::CompleteEventTodoItems(IQovCalendarEvent* event) {
    // A list shown in a window is completed in what the window holds, unsaved tasks included, and
    // shown so.
    if (!MorvekCompleteEventTodoItemsIn(&m_database, event))
        TellUser(QovEventTasksNotCompletedText());
}

LRESULT CMainDlg::OnReloadReminders(UINT, WPARAM, LPARAM, BOOL&) {
    ReloadReminders();
    return 0;
}

LRESULT CMainDlg::OnCalendarEventModified(UINT, WPARAM, LPARAM, BOOL&) {
    LoadRemindEvents();
    return 0;
}

// lParam: the completed event, sent by a reminder window of this process; posted without one by
// anyone else, which asks for nothing.
LRESULT CMainDlg::OnReminderDone(UINT, WPARAM, LPARAM lParam, BOOL&) {
    if (lParam) CompleteEventTodoItems(reinterpret_cast<IQovCalendarEvent*>(lParam));
    return 0;
}
