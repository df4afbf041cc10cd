// The main window's reminders of calendar events and the messages that reload them.
#include "app/MainDlg.h"

#include "app/MorvekTodoLists.h"

void CMainDlg::LoadRemindEvents() { m_reminders.Load(QovGetReminderTime()); }

void CMainDlg::CheckReminders() { m_reminders.Check(QovGetReminderTime()); }

void CMainDlg::ShowRemindWindow(IQovCalendarEvent* event) { m_reminders.Show(event); }

void CMainDlg::DestroyRemindWindows() { m_reminders.DestroyWindows(); }

void CMainDlg::ReloadDefaultTodoList() {
    for (CTodoDlg* todo : m_todoWindows) {
        if (!todo || !todo->IsWindow() || todo->IsEditingLabel()) continue;
        ComPtr<IQovDocument> document = todo->GetDocument();
        if (!document || !MorvekIsDefaultTodoList(document.Get())) continue;
        // What was typed is kept: stored first, then read back with the completed task.
        if (todo->HasUnsavedChanges() && !todo->Save()) continue;
        todo->Reload();
    }
}

LRESULT CMainDlg::OnReloadReminders(UINT, WPARAM, LPARAM, BOOL&) {
    ReloadReminders();
    return 0;
}

LRESULT CMainDlg::OnCalendarEventModified(UINT, WPARAM, LPARAM, BOOL&) {
    LoadRemindEvents();
    return 0;
}

LRESULT CMainDlg::OnReminderDone(UINT, WPARAM, LPARAM, BOOL&) {
    ReloadDefaultTodoList();
    return 0;
}
