/*
 * Opens a reminder dialog for each cached event that has fallen due, and owns those dialogs until
 * they are closed. Load fills the cache and Check works through it, reloading only when the day
 * changes, so Load must run once before the first Check. Two records hold a reminder back:
 * m_reminded by GUID for this run, m_given by GUID and start across runs. A closed dialog is freed
 * at the next Load or by DestroyWindows.
 */
#include "app/QovReminders.h"

#include "kbclient/MorvekDatabase.h"

void CQovReminders::Load(const CQovDateTime& now) {
    if (!m_givenLoaded) {
        m_given.Load();
        m_givenLoaded = true;
    }
    m_upcoming.clear();
    if (m_database) m_database->GetCalendarEvents(now - CQovDateTimeSpan(1.0), now + CQovDateTimeSpan(21.0), m_upcoming);
    // From the end, so that an erase does not shift entries still to be visited.
    for (size_t i = m_upcoming.size(); i-- > 0;) {
        IQovCalendarEvent* event = m_upcoming[i].Get();
        if (MorvekGetEventReminderSeconds(event) == -1 || MorvekIsEventCompleted(event))
            m_upcoming.erase(m_upcoming.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (size_t i = m_windows.size(); i-- > 0;) {
        CRemindEventDlg* dialog = m_windows[i];
        if (!dialog) continue;
        if (dialog->IsWindow()) {
            ComPtr<IQovCalendarEvent> event = dialog->GetEvent();
            if (!event) continue;
            // The event may have been completed elsewhere since the dialog got it; a fresh read
            // shows that.
            event->Reload();
            if (!MorvekIsEventCompleted(event.Get())) continue;
            dialog->ShowWindow(SW_HIDE);
            dialog->DestroyWindow();
        }
        m_windows.erase(m_windows.begin() + static_cast<std::ptrdiff_t>(i));
        delete dialog;
    }
}

void CQovReminders::Check(const CQovDateTime& now) {
    if (!m_checked) {
        // The first check takes its own day as the last one, so the reload below does not run for
        // it.
        m_lastCheck = now;
        m_checked = true;
    }
    if (now.GetDay() != m_lastCheck.GetDay()) {
        Load(now);
        m_lastCheck = now;
    }
    // A copy: a window shown below may run a reload through the messages it sends.
    const std::vector<ComPtr<IQovCalendarEvent>> events = m_upcoming;
    for (const ComPtr<IQovCalendarEvent>& event : events) {
        if (!MorvekIsEventReminderDue(event.Get(), now)) continue;
        if (m_reminded.count(MorvekGetEventGUID(event.Get()))) continue;
        if (m_given.Contains(MorvekGetEventReminderKey(event.Get()))) continue;
        Show(event.Get());
    }
}

void CQovReminders::Show(IQovCalendarEvent* event) {
    if (!event) return;
    const std::wstring guid = MorvekGetEventGUID(event);
    // Marked before the lookup: an event without a document is not looked up again at each check,
    // and a check run from the new window's messages does not open a second one.
    m_reminded.insert(guid);
    if (!m_database || !m_database->GetDocumentByGUID(guid)) return;
    // Recorded before the window shows: a run that ends while it is open has given this reminder.
    m_given.Add(MorvekGetEventReminderKey(event), LiveKeys());
    auto* dialog = new CRemindEventDlg(event, [this](CRemindEventDlg& d, CRemindEventDlg::Answer a) { OnAnswer(d, a); });
    dialog->Create(nullptr);
    m_windows.push_back(dialog);
    dialog->ShowWindow(SW_SHOW);
}

void CQovReminders::OnAnswer(CRemindEventDlg& dialog, CRemindEventDlg::Answer answer) {
    // Asked for again at the next start, as the button says.
    if (answer == CRemindEventDlg::Answer::NextTime) m_given.Remove(MorvekGetEventReminderKey(dialog.GetEvent().Get()));
}

std::set<std::wstring> CQovReminders::LiveKeys() const {
    std::set<std::wstring> keys;
    for (const ComPtr<IQovCalendarEvent>& event : m_upcoming) keys.insert(MorvekGetEventReminderKey(event.Get()));
    return keys;
}

void CQovReminders::DestroyWindows() {
    for (CRemindEventDlg* dialog : m_windows) {
        if (!dialog) continue;
        if (dialog->IsWindow()) dialog->DestroyWindow();
        delete dialog;
    }
    m_windows.clear();
}

BOOL CQovReminders::PreTranslateMessage(MSG* msg) {
    for (CRemindEventDlg* dialog : m_windows) {
        if (!dialog || !dialog->IsWindow() || !msg->hwnd) continue;
        // Key messages go to the control with the focus, so children count too. TRUE means the
        // message is used up and must not be dispatched again.
        if (msg->hwnd == dialog->m_hWnd || ::IsChild(dialog->m_hWnd, msg->hwnd))
            return ::IsDialogMessageW(dialog->m_hWnd, msg);
    }
    return FALSE;
}
