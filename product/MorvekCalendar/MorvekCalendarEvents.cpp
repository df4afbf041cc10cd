/*
 * Keeps the events of a period as COM pointers beside copies of the fields the window shows, and
 * writes changes back through those pointers. Load fills the entries; Complete and Silence both go
 * through Store, which changes the event, saves it and copies the fields again.
 * MorvekAddCalendarEvent makes a new event and takes it back if its reminder cannot be stored. A
 * change that succeeds ends in a broadcast, on which listening windows can read their events
 * again.
 */
#include "product/MorvekCalendar/MorvekCalendarEvents.h"

#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekMailbox.h"
#include "ui/QovRegisteredMessages.h"
#include "winlayer/strings.h"

namespace {

// What the entry shows, read from its event; failed getters give no reminder and not completed.
void ReadEntry(MorvekCalendarEntry& entry) {
    IQovCalendarEvent* event = entry.event.Get();
    entry.guid = MorvekGetEventGUID(event);
    entry.title = MorvekGetEventTitle(event);
    entry.start = MorvekGetEventStart(event);
    entry.allDay = MorvekIsEventAllDay(event);
    LONG reminder = -1;
    entry.reminder = event && SUCCEEDED(event->get_Reminder(&reminder)) ? reminder : -1;
    LONG completed = 0;
    entry.completed = event && SUCCEEDED(event->get_Completed(&completed)) && completed != 0;
}

// These two have the signature Store expects for its change step. VARIANT_TRUE is -1, which is why
// ReadEntry tests for nonzero and not for 1.
HRESULT SetCompleted(IQovCalendarEvent* event) { return event->put_Completed(VARIANT_TRUE); }
HRESULT SetNoReminder(IQovCalendarEvent* event) { return MorvekSetEventReminder(event, -1); }

}  // namespace

void MorvekGetCalendarPeriod(const CQovDateTime& now, int days, CQovDateTime& from, CQovDateTime& to) {
    from = now.GetDate();
    // With days 7, a Monday at 15:30 gives that Monday 00:00:00 to the next Monday 23:59:59, eight
    // calendar days.
    to = from + CQovDateTimeSpan(days, 23, 59, 59);
}

BOOL CMorvekCalendarEvents::Load(CMorvekDatabase& database, const CQovDateTime& from, const CQovDateTime& to) {
    // Emptied before the query, so a failure leaves nothing held. Pointers from At are no longer
    // valid after this.
    m_entries.clear();
    std::vector<ComPtr<IQovCalendarEvent>> events;
    if (!database.GetCalendarEvents(from, to, events)) return FALSE;
    for (auto& event : events) {
        // Keeps null events out of the list: Store calls through the pointer without a test.
        if (!event) continue;
        MorvekCalendarEntry entry;
        entry.event = event;
        ReadEntry(entry);
        m_entries.push_back(std::move(entry));
    }
    return TRUE;
}

const MorvekCalendarEntry* CMorvekCalendarEvents::At(int index) const {
    return index >= 0 && index < Count() ? &m_entries[static_cast<size_t>(index)] : nullptr;
}

int CMorvekCalendarEvents::Find(const std::wstring& guid) const {
    // An empty GUID means "none" to callers and must not match an entry whose own GUID is empty.
    if (guid.empty()) return -1;
    for (int i = 0; i < Count(); ++i)
        if (wstr::EqualNoCase(m_entries[static_cast<size_t>(i)].guid, guid)) return i;
    return -1;
}

BOOL CMorvekCalendarEvents::CanComplete(int index) const {
    const MorvekCalendarEntry* entry = At(index);
    return entry && !entry->completed;
}

BOOL CMorvekCalendarEvents::CanSilence(int index) const {
    const MorvekCalendarEntry* entry = At(index);
    // Only -1 means no reminder: one of 0 seconds, due at the start, can still be silenced.
    return entry && entry->reminder != -1;
}

BOOL CMorvekCalendarEvents::Complete(int index) {
    return Store(index, SetCompleted, L"Failed to complete calendar event: %1");
}

BOOL CMorvekCalendarEvents::Silence(int index) {
    return Store(index, SetNoReminder, L"Failed to disable reminder of calendar event: %1");
}

BOOL CMorvekCalendarEvents::Store(int index, HRESULT (*change)(IQovCalendarEvent*), const wchar_t* failure) {
    if (!At(index)) return FALSE;
    MorvekCalendarEntry& entry = m_entries[static_cast<size_t>(index)];
    IQovCalendarEvent* event = entry.event.Get();
    HRESULT hr = change(event);
    // The change touches only the event object until Save; if the change itself fails, nothing is
    // saved.
    if (SUCCEEDED(hr)) hr = event->Save();
    if (FAILED(hr)) {
        // Taken before the reload, which leaves an error of its own.
        m_failure = QovGetComErrorText();
        MorvekLog1(failure, entry.guid);
        event->Reload();
    }
    // Runs after success and failure alike, so the entry shows what the event holds and not what
    // was asked for.
    ReadEntry(entry);
    if (FAILED(hr)) return FALSE;
    MorvekBroadcastCalendarEventModified();
    return TRUE;
}

std::wstring MorvekAddCalendarEvent(CMorvekDatabase& database, const MorvekNewCalendarEvent& event,
                                    std::wstring* why) {
    ComPtr<IQovDatabase> engine = database.GetDatabase();
    ComPtr<IDispatch> created;
    ComPtr<IQovCalendarEvent> made;
    HRESULT hr = engine ? engine->CreateCalendarEvent(CQovBstr(event.title), event.start,
                                                      event.start + CQovDateTimeSpan(0, 1, 0, 0), &created)
                        : E_UNEXPECTED;
    // A success code without an object counts as a failure, so made can be used wherever hr is a
    // success.
    if (SUCCEEDED(hr)) hr = created ? created.As(&made) : E_NOINTERFACE;
    // Read before the reminder is set, because the failure path needs it to delete the event.
    const std::wstring guid = SUCCEEDED(hr) ? MorvekGetEventGUID(made.Get()) : std::wstring();
    // The engine makes an event without a reminder.
    if (SUCCEEDED(hr) && event.remind) {
        hr = MorvekSetEventReminder(made.Get(), kMorvekNewEventReminderSeconds);
        if (SUCCEEDED(hr)) hr = made->Save();
    }
    if (FAILED(hr)) {
        MorvekLog1(L"Failed to add calendar event: %1", event.title);
        if (why) {
            *why = QovGetComErrorText();
            while (!why->empty() && (why->back() == L'.' || why->back() == L' ')) why->pop_back();
            // The loop above trims the end, turning "Access denied. " into "Access denied"; a text
            // of only dots and spaces ends up empty and gets this wording.
            if (why->empty()) why->assign(QovTranslate(L"the knowledge base did not take it"));
        }
        // Not half made: an event without the reminder the user asked for would never remind.
        if (!guid.empty()) database.DeleteObject(guid);
        return std::wstring();
    }
    // Sent only once everything is stored. This message names the event by its GUID, while the
    // broadcast carries no data.
    CMorvekObjectMessage message(MorvekGetObjectMessageName(MORVEK_OBJECT_DOCUMENT));
    message.SendObjectEvent(MORVEK_OBJECT_DOCUMENT, MORVEK_OBJECT_EVENT_MODIFIED, guid);
    MorvekBroadcastCalendarEventModified();
    return guid;
}

void MorvekBroadcastCalendarEventModified() {
    ::PostMessageW(HWND_BROADCAST, Morvek_CalendarEventModified, 0, 0);
}
