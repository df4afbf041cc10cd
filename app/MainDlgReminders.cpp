// The main window's reminders of calendar events and the messages that reload them.
#include "app/MainDlg.h"

#include "app/MorvekTodoLists.h"
#include "kbclient/MorvekDocuments.h"
#include "foundation/QovStringList.h"

void CMainDlg::LoadRemindEvents() { m_reminders.Load(QovGetReminderTime()); }

void CMainDlg::CheckReminders() { m_reminders.Check(QovGetReminderTime()); }

void CMainDlg::ShowRemindWindow(IQovCalendarEvent* event) { m_reminders.Show(event); }

void CMainDlg::DestroyRemindWindows() { m_reminders.DestroyWindows(); }

void CMainDlg::CompleteEventTodoItems(IQovCalendarEvent* event) {
    // What was typed is stored first, so the completion is written over the version shown.
    for (CTodoDlg* todo : m_todoWindows)
        if (todo && todo->IsWindow() && !todo->IsEditingLabel() && todo->HasUnsavedChanges()) todo->Save();
    std::vector<std::wstring> changed;
    if (!MorvekCompleteEventTodoItemsIn(&m_database, event, &changed))
        MorvekLog(L"Failed to complete the tasks linking the event");
    for (CTodoDlg* todo : m_todoWindows) {
        if (!todo || !todo->IsWindow() || todo->IsEditingLabel() || todo->HasUnsavedChanges()) continue;
        ComPtr<IQovDocument> document = todo->GetDocument();
        if (document && QovFindInArray(changed, MorvekGetDocumentGUID(document.Get())) >= 0) todo->Reload();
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

// lParam: the completed event, sent by a reminder window of this process; posted without one by
// anyone else, which asks for nothing.
LRESULT CMainDlg::OnReminderDone(UINT, WPARAM, LPARAM lParam, BOOL&) {
    if (lParam) CompleteEventTodoItems(reinterpret_cast<IQovCalendarEvent*>(lParam));
    return 0;
}
