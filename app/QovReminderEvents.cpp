/*
 * Reads an event's COM properties to tell whether its reminder is due, and keeps the keys of
 * reminders already given as one joined meta value. An unreadable reminder or start makes an event
 * not due, while an unreadable completion leaves it open. Load has to run before Add or Remove:
 * both change the set in memory and then write it out whole, so a set that was not loaded would
 * replace the stored keys.
 */
#include "app/QovReminderEvents.h"

#include <cmath>

#include "foundation/QovGlobal.h"
#include "foundation/QovStringList.h"
#include "winlayer/com.h"

namespace {

QovReminderClock& Clock() {
    static QovReminderClock clock = nullptr;
    return clock;
}

}  // namespace

void QovSetReminderClock(QovReminderClock clock) { Clock() = clock; }

CQovDateTime QovGetReminderTime() { return Clock() ? Clock()() : QovGetCurrentTime(); }

LONG MorvekGetEventReminderSeconds(IQovCalendarEvent* event) {
    LONG seconds = -1;
    if (!event || FAILED(event->get_Reminder(&seconds))) return -1;
    return seconds;
}

BOOL MorvekIsEventCompleted(IQovCalendarEvent* event) {
    LONG completed = 0;
    if (!event || FAILED(event->get_Completed(&completed))) return FALSE;
    return completed != 0;
}

BOOL MorvekIsEventReminderDue(IQovCalendarEvent* event, const CQovDateTime& now) {
    const LONG reminder = MorvekGetEventReminderSeconds(event);
    if (reminder == -1 || MorvekIsEventCompleted(event)) return FALSE;
    DATE start = 0;
    if (FAILED(event->get_Start(&start))) return FALSE;
    // Strictly later: a start at 10:00 with 900 seconds (900 / 86400 = 0.0104 of a day) is due
    // after 09:45, not at it. No limit is set on how long ago that was, so a past event stays due.
    return now > CQovDateTime(start) - CQovDateTimeSpan(reminder / 86400.0);
}

BOOL MorvekCompleteEvent(IQovCalendarEvent* event) {
    if (!event) return FALSE;
    const HRESULT set = event->put_Completed(VARIANT_TRUE);
    const HRESULT saved = event->Save();
    return SUCCEEDED(set) && SUCCEEDED(saved);
}

BOOL MorvekDisableEventReminder(IQovCalendarEvent* event) {
    if (!event) return FALSE;
    const HRESULT set = event->put_Reminder(-1);
    const HRESULT saved = event->Save();
    return SUCCEEDED(set) && SUCCEEDED(saved);
}

// A start of 45000.5 gives the GUID, "@" and 3888043200. An empty result means the event cannot be
// identified: Add refuses it and Contains does not find it.
std::wstring MorvekGetEventReminderKey(IQovCalendarEvent* event) {
    if (!event) return std::wstring();
    CQovBstr guid;
    DATE start = 0;
    if (FAILED(event->get_GUID(guid.Address())) || guid.Empty() || FAILED(event->get_Start(&start)))
        return std::wstring();
    // Whole seconds: a DATE's last bits differ between writers of the same time.
    return guid.Text() + L"@" + std::to_wstring(std::llround(start * 86400.0));
}

void CMorvekRemindedEvents::Load() {
    m_keys.clear();
    if (!m_database) return;
    QovStringArray keys;
    QovSplitText(m_database->GetMeta(L"QovTodo", L"RemindedEvents"), L';', keys);
    for (const std::wstring& key : keys)
        if (!key.empty()) m_keys.insert(key);
}

BOOL CMorvekRemindedEvents::Add(const std::wstring& key, const std::set<std::wstring>& live) {
    if (key.empty()) return FALSE;
    // The new key goes in after this clean-up, so it stays even when live lacks it.
    for (auto it = m_keys.begin(); it != m_keys.end();) it = live.count(*it) ? std::next(it) : m_keys.erase(it);
    m_keys.insert(key);
    return Store();
}

BOOL CMorvekRemindedEvents::Remove(const std::wstring& key) {
    if (!m_keys.erase(key)) return TRUE;
    return Store();
}

BOOL CMorvekRemindedEvents::Store() {
    std::wstring text;
    // Reminders given before, in a stored set that cannot be read, would be given again.
    if (!m_database || !m_database->ReadMeta(L"QovTodo", L"RemindedEvents", text)) return FALSE;
    QovStringArray keys(m_keys.begin(), m_keys.end());
    // A join that ran out of memory (its line is written) never forgets the reminded events.
    if (!QovJoinText(keys, text, L";")) return FALSE;
    if (m_database->SetMeta(L"QovTodo", L"RemindedEvents", text)) return TRUE;
    MorvekLog(L"Failed to store the reminded events");
    return FALSE;
}
