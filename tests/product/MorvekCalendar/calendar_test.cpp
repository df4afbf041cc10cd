// The calendar program on a knowledge base filled through the engine: what it lists, the events it
// makes (found by the to-do program's reminders), how its two answers are stored and told to other
// programs, and the starts it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/QovReminderEvents.h"
#include "app/QovReminders.h"
#include "foundation/QovDateTime.h"
#include "foundation/QovIdentity.h"
#include "kbclient/MorvekDocuments.h"
#include "tests/product/MorvekCalendar/calendar_process.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/log_tail.h"
#include "tests/support/test_process.h"
#include "tests/support/test_screenshot.h"
#include "tests/support/test_util.h"
#include "tests/support/scratch_app.h"
#include "tests/support/unix_side.h"
#include "winlayer/strings.h"

namespace {

using caltest::BroadcastCounter;
using caltest::CalendarProcess;
using caltest::RemoteList;

// Column numbers of the calendar's list. kTitle must stay 2, the column RemoteList::FindTitle
// searches.
enum Column { kDate, kTime, kTitle, kReminder, kState };

// Counts from midnight today, so Day(1, 10, 30) is tomorrow at 10:30. The clock is read on each
// call, so calls on either side of midnight differ by a day.
CQovDateTime Day(int days, int hour = 0, int minute = 0) {
    return CQovDateTime::Now().GetDate() + CQovDateTimeSpan(days, hour, minute, 0);
}

class CalendarTest : public kbdbt::KbFixture {
protected:
    std::wstring KbFolder() const { return m_dir.Path() + L"kb\\"; }

    // Creates and saves an event of one hour through the engine in this process. The reminder is
    // in seconds before the start, with -1 for none; null is returned when creating or saving
    // fails.
    ComPtr<IQovCalendarEvent> AddEvent(const std::wstring& title, const CQovDateTime& start, LONG reminder,
                                       bool allDay = false, bool completed = false) {
        ComPtr<IDispatch> created;
        ComPtr<IQovCalendarEvent> event;
        const CQovDateTime end = start + CQovDateTimeSpan(0, 1, 0, 0);
        // The engine hands out an IDispatch, which is then asked for the event interface. Either
        // step can fail.
        if (FAILED(m_engine->CreateCalendarEvent(CQovBstr(title), start, end, &created)) || !created ||
            FAILED(created.As(&event)))
            return nullptr;
        event->put_Reminder(reminder);
        event->put_AllDay(allDay ? VARIANT_TRUE : VARIANT_FALSE);
        if (completed) event->put_Completed(VARIANT_TRUE);
        // The properties set above reach the knowledge base only with this call, and the calendar
        // process reads them from there.
        return SUCCEEDED(event->Save()) ? event : nullptr;
    }

    // The stored state, read again in this process.
    static LONG StoredReminder(IQovCalendarEvent* event) {
        // The tests expect -1 for a silenced event, so -2 marks a read that delivered nothing. The
        // reload is needed because the calendar changes the event in its own process, while this
        // object still holds the earlier values.
        LONG value = -2;
        event->Reload();
        event->get_Reminder(&value);
        return value;
    }
    static LONG StoredCompleted(IQovCalendarEvent* event) {
        // Completed is set as a VARIANT_BOOL but read as a number, with 1 for completed and 0 for
        // open.
        LONG value = -2;
        event->Reload();
        event->get_Completed(&value);
        return value;
    }
};

// The text form serves both to delete the event and to recognise it in the log line about a
// failure.
std::wstring Guid(IQovCalendarEvent* event) {
    CQovBstr guid;
    event->get_GUID(guid.Address());
    return guid.Text();
}

// The ASSERTs in here leave only this function; the calling test goes on after a failed picture.
void SavePicture(HWND window, const std::wstring& name) {
    qtest::GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.Ok());
    const std::wstring folder = qtest::ProgramFolder() + L"..\\screenshots\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The window belongs to another process. Its answer to WM_NULL shows that its thread is
    // handling messages again after the repaint, and the limit of 5 s keeps a hung program from
    // blocking the test.
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
    ::GdiFlush();
    RECT rc{};
    ::GetWindowRect(window, &rc);
    HBITMAP bitmap = qtest::CaptureWindow(window);
    ASSERT_NE(bitmap, nullptr);
    const std::wstring path = folder + name;
    EXPECT_TRUE(qtest::SavePng(bitmap, path));
    ::DeleteObject(bitmap);
    // The file must have the size of the whole window, frame included, as measured before the
    // capture.
    EXPECT_TRUE(qtest::IsPngOfSize(path, rc.right - rc.left, rc.bottom - rc.top));
}

// The span runs from today through Day(7). Events on Day(-3) and Day(9) must stay out, while the
// one added later on Day(7) must appear.
TEST_F(CalendarTest, ListsTheEventsOfTodayAndTheNextSevenDaysAndListsAgainWhenTold) {
    struct Case {
        const wchar_t* title;
        CQovDateTime start;
        LONG reminder;
        bool allDay, completed;
        // The wording uses the largest unit that divides the seconds evenly: 3600 becomes 1 hour
        // and 86400 becomes 1 day, but 5400 stays 90 minutes. 0 and -1 have texts of their own.
        const wchar_t* reminderText;
    } listed[] = {
        {L"Dentist", Day(1, 10, 30), 900, false, false, L"15 minutes before"},
        {L"Standup", Day(2, 9, 0), -1, false, false, L"None"},
        {L"Flight", Day(3, 7, 15), 5400, false, false, L"90 minutes before"},
        {L"Holiday", Day(4), 86400, true, false, L"1 day before"},
        {L"Review", Day(5, 16, 0), 0, false, true, L"At the start"},
        {L"Call", Day(6, 11, 0), 3600, false, false, L"1 hour before"},
    };
    // Created out of order: the list follows the start.
    for (int i = static_cast<int>(std::size(listed)) - 1; i >= 0; --i)
        ASSERT_TRUE(AddEvent(listed[i].title, listed[i].start, listed[i].reminder, listed[i].allDay, listed[i].completed));
    ASSERT_TRUE(AddEvent(L"Last week", Day(-3, 12, 0), 600));
    ASSERT_TRUE(AddEvent(L"Too far ahead", Day(9, 12, 0), 600));

    CalendarProcess calendar(L"/DatabasePath=" + KbFolder());
    ASSERT_TRUE(calendar.Started());
    HWND window = calendar.WaitForWindow();
    ASSERT_NE(window, nullptr);
    wchar_t caption[128] = {};
    ::GetWindowTextW(window, caption, 128);
    EXPECT_EQ(std::wstring(caption), QovGetProductName() + L" Calendar");
    wchar_t heading[256] = {};
    ::GetWindowTextW(::GetDlgItem(window, 1001), heading, 256);
    EXPECT_EQ(std::wstring(heading), L"Events from " + QovFormatDate(Day(0)) + L" to " + QovFormatDate(Day(7)));

    RemoteList list(calendar.Process(), caltest::ChildOf(window, WC_LISTVIEWW));
    // An ASSERT, because the loop below uses the list's own count to index listed and would run
    // past its end if there were more rows.
    ASSERT_EQ(list.Count(), static_cast<int>(std::size(listed)));
    for (int i = 0; i < list.Count(); ++i) {
        const Case& c = listed[i];
        // One text for each column, in the order of Column. An all-day event shows no clock time,
        // although its start has one.
        const std::vector<std::wstring> expected = {
            QovFormatDate(c.start), c.allDay ? L"All day" : QovFormatTime(c.start, true), c.title, c.reminderText,
            c.completed ? L"Completed" : L"",
        };
        EXPECT_EQ(list.Row(i), expected) << c.title;
    }
    SavePicture(window, L"morvekcalendar.png");

    // Another program adds an event and says so.
    ASSERT_TRUE(AddEvent(L"Added elsewhere", Day(7, 8, 0), 300));
    ::PostMessageW(HWND_BROADCAST, ::RegisterWindowMessageW(L"Morvek_CalendarEventModified"), 0, 0);
    // The six rows from before and the new one. The broadcast is only posted and the calendar
    // reads the base again in its own time, so the count is polled.
    ASSERT_TRUE(qtest::WaitFor([&] { return list.Count() == 7; }, 5000)) << list.Count();
    // Day(7) is the latest start, so the new event must be the last row, with index 6.
    EXPECT_EQ(list.Text(6, kTitle), L"Added elsewhere");

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(calendar.WaitForExit(), 0);
}

TEST_F(CalendarTest, CompleteAndSilenceAreStoredAndToldToOtherPrograms) {
    ComPtr<IQovCalendarEvent> dentist = AddEvent(L"Dentist", Day(1, 10, 0), 900);
    ComPtr<IQovCalendarEvent> gym = AddEvent(L"Gym", Day(2, 18, 0), 600);
    ComPtr<IQovCalendarEvent> gone = AddEvent(L"Gone", Day(3, 9, 0), 300);
    ASSERT_TRUE(dentist && gym && gone);
    // Exists before the calendar starts, so no broadcast can be missed. Its count runs on through
    // the whole test.
    BroadcastCounter told;

    CalendarProcess calendar(L"/DatabasePath=" + KbFolder());
    HWND window = calendar.WaitForWindow();
    ASSERT_NE(window, nullptr);
    RemoteList list(calendar.Process(), caltest::ChildOf(window, WC_LISTVIEWW));
    // The ampersand marks the access key and is part of the window text, so the search must
    // include it.
    HWND complete = caltest::ChildOf(window, L"Button", L"&Complete");
    HWND silence = caltest::ChildOf(window, L"Button", L"&Silence");
    ASSERT_TRUE(complete && silence);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_FALSE(::IsWindowEnabled(complete)) << "nothing selected";
    EXPECT_FALSE(::IsWindowEnabled(silence)) << "nothing selected";

    list.Select(list.FindTitle(L"Dentist"));
    // The click that follows is sent, not posted, so it returns after the calendar has handled it,
    // and the stored state can be read without waiting.
    ASSERT_TRUE(::IsWindowEnabled(complete));
    ::SendMessageW(complete, BM_CLICK, 0, 0);
    EXPECT_EQ(StoredCompleted(dentist.Get()), 1);
    // Completing must not touch the reminder; silencing below must likewise leave Completed at 0.
    EXPECT_EQ(StoredReminder(dentist.Get()), 900);
    EXPECT_TRUE(told.WaitFor(1));
    // The row is looked up by title again, since its number may have changed if the list was read
    // anew.
    EXPECT_EQ(list.Text(list.FindTitle(L"Dentist"), kState), L"Completed");
    EXPECT_FALSE(::IsWindowEnabled(complete));
    // With nothing selected both buttons are disabled, so this also shows that the row is still
    // selected after the answer was stored.
    EXPECT_TRUE(::IsWindowEnabled(silence)) << "a completed event still has its reminder";

    list.Select(list.FindTitle(L"Gym"));
    ::SendMessageW(silence, BM_CLICK, 0, 0);
    EXPECT_EQ(StoredReminder(gym.Get()), -1);
    EXPECT_EQ(StoredCompleted(gym.Get()), 0);
    // One broadcast for each answer: the first came from Complete, so the total is now 2.
    EXPECT_TRUE(told.WaitFor(2));
    EXPECT_EQ(list.Text(list.FindTitle(L"Gym"), kReminder), L"None");
    EXPECT_FALSE(::IsWindowEnabled(silence));
    EXPECT_TRUE(::IsWindowEnabled(complete));

    // An event deleted since it was listed cannot be stored: the failure is logged and the list
    // read again.
    qtest::LogTail log;
    // Read while the event still exists, as the log line is checked against it after the deletion.
    const std::wstring goneGuid = Guid(gone.Get());
    // The test sends no broadcast about this, so the calendar is expected to go on showing the row
    // that the next step selects.
    ASSERT_EQ(m_engine->DeleteObject(CQovBstr(goneGuid)), S_OK);
    list.Select(list.FindTitle(L"Gone"));
    ::SendMessageW(complete, BM_CLICK, 0, 0);
    EXPECT_TRUE(log.Has(L"Failed to complete calendar event: " + goneGuid)) << log.Text();
    // Three events less the deleted one. No wait is needed, because the click was sent and has
    // been handled in full.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.FindTitle(L"Gone"), -1);

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(calendar.WaitForExit(), 0);
}

// The new-event dialog's fields as a user fills them; OK is posted, since a refused field opens a box
// inside the click.
void FillAndOk(HWND dialog, const std::wstring& title, const std::wstring& date, const std::wstring& time, bool remind) {
    // Title, date and time fields in that order. WM_SETTEXT is carried across processes by the
    // system, so no memory in the calendar's process is needed as it is for the list.
    const std::pair<int, const std::wstring*> fields[] = {{1101, &title}, {1102, &date}, {1103, &time}};
    for (const auto& [id, text] : fields)
        ::SendMessageW(::GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text->c_str()));
    HWND check = ::GetDlgItem(dialog, 1104);
    // A click toggles the box, so it is sent only when the state differs from the wanted one. That
    // allows repeated calls on the same dialog: the second with the same remind value leaves the
    // box alone.
    if ((::SendMessageW(check, BM_GETCHECK, 0, 0) == BST_CHECKED) != remind) ::SendMessageW(check, BM_CLICK, 0, 0);
    ::PostMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
}

// Year, month and day padded with zeros, as in 2026-12-24: ten characters, which fit the buffer
// with the terminator.
std::wstring DateField(const CQovDateTime& day) {
    wchar_t text[16] = {};
    swprintf(text, 16, L"%04d-%02d-%02d", day.GetYear(), day.GetMonth(), day.GetDay());
    return text;
}

// The pointer is borrowed from the vector and is valid only while the vector holds the event. Null
// when no title matches.
IQovCalendarEvent* Titled(const std::vector<ComPtr<IQovCalendarEvent>>& events, const std::wstring& title) {
    for (const auto& event : events)
        if (MorvekGetEventTitle(event.Get()) == title) return event.Get();
    return nullptr;
}

// The knowledge base's folder away (a drive not connected) when an event is completed: the calendar
// says it could not be stored, and the event stays as it was.
TEST_F(CalendarTest, AnAnswerThatCannotBeStoredIsToldAndLeavesTheEvent) {
    ComPtr<IQovCalendarEvent> dentist = AddEvent(L"Dentist", Day(1, 10, 0), 900);
    ASSERT_TRUE(dentist);
    CalendarProcess calendar(L"/DatabasePath=" + KbFolder());
    HWND window = calendar.WaitForWindow();
    ASSERT_NE(window, nullptr);
    RemoteList list(calendar.Process(), caltest::ChildOf(window, WC_LISTVIEWW));
    HWND complete = caltest::ChildOf(window, L"Button", L"&Complete");
    list.Select(list.FindTitle(L"Dentist"));
    ASSERT_TRUE(::IsWindowEnabled(complete));

    // Renamed behind Wine's back, as a drive that goes away leaves it.
    const std::string folder = qtest::UnixPath(KbFolder());
    const std::wstring away = m_dir.Path() + L"kb.away\\";
    // The check looks for the folder under its new name, so that the click comes only after the
    // move has taken effect.
    ASSERT_TRUE(qtest::RunUnix(L"mv", {folder, folder + ".away"}, [&] { return qtest::FolderExists(away); }));
    ::PostMessageW(complete, BM_CLICK, 0, 0);
    // The click was posted because a sent one would not return while the box it opens is up, and
    // this search could then not run.
    HWND box = calendar.WaitForOtherWindow({window});
    const std::wstring said = box ? qtest::MessageBoxText(box) : L"";
    if (box) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    // The folder is put back before the box is checked, so a missing box does not leave the base
    // moved away. The checks at the end need it in place too, as they read the stored event again.
    ASSERT_TRUE(qtest::RunUnix(L"mv", {folder + ".away", folder}, [&] { return qtest::FolderExists(KbFolder()); }));
    ASSERT_NE(box, nullptr) << "the answer seems taken, but nothing was stored";
    EXPECT_NE(said.find(L"Dentist"), std::wstring::npos) << wstr::ToUtf8(said);
    EXPECT_NE(said.find(L"could not be stored"), std::wstring::npos) << wstr::ToUtf8(said);
    // An empty state cell means not completed: the list must not show an answer that was not
    // stored.
    EXPECT_EQ(list.Text(list.FindTitle(L"Dentist"), kState), L"");
    EXPECT_EQ(StoredCompleted(dentist.Get()), 0);
}

TEST_F(CalendarTest, NewEventsAreStoredAsTheEngineStoresEventsAndTheProgramsRemindersFindThem) {
    BroadcastCounter told;
    CalendarProcess calendar(L"/DatabasePath=" + KbFolder());
    HWND window = calendar.WaitForWindow();
    ASSERT_NE(window, nullptr);
    RemoteList list(calendar.Process(), caltest::ChildOf(window, WC_LISTVIEWW));
    HWND add = caltest::ChildOf(window, L"Button", L"&New...");
    ASSERT_TRUE(add);
    // Posted, since the dialog stays open until it is answered. The title keeps other windows of
    // the program from being taken for it; null is returned when it does not come in time.
    auto openDialog = [&] {
        ::PostMessageW(add, BM_CLICK, 0, 0);
        return calendar.WaitForOtherWindow({window}, L"New Event");
    };

    const CQovDateTime dentist = Day(1, 10, 30), quiet = Day(2, 9, 5);
    struct Case {
        const wchar_t* title;
        CQovDateTime start;
        const wchar_t* time;
        bool remind;
        LONG reminder;
        const wchar_t* reminderText;
    } cases[] = {
        {L"Dentist", dentist, L"10:30", true, 900, L"15 minutes before"},
        {L"Quiet evening", quiet, L" 9:05 ", false, -1, L"None"},
    };
    for (const Case& c : cases) {
        HWND dialog = openDialog();
        ASSERT_NE(dialog, nullptr) << c.title;
        FillAndOk(dialog, c.title, DateField(c.start), c.time, c.remind);
        // OK was only posted, so the new row is the sign that the event was stored and listed.
        ASSERT_TRUE(qtest::WaitFor([&] { return list.FindTitle(c.title) >= 0; }, 5000)) << c.title;
        EXPECT_FALSE(::IsWindow(dialog)) << c.title;
        const int row = list.FindTitle(c.title);
        EXPECT_EQ(list.Text(row, kTime), QovFormatTime(c.start, true)) << c.title;
        EXPECT_EQ(list.Text(row, kReminder), c.reminderText) << c.title;
    }
    // Two events were added, and each must have been announced.
    EXPECT_TRUE(told.WaitFor(2)) << "the to-do program reloads its reminders on the broadcast";

    // Fields that cannot be read are told and leave the dialog open; Cancel then adds nothing.
    HWND dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    SavePicture(dialog, L"morvekcalendar-newevent.png");
    // Each row has one field that cannot be accepted and valid ones beside it, so the message can
    // be about that field alone. February has no 30th day, 24.12.2026 has the wrong order, 24:00
    // lies past 23:59, and 10 has no minutes.
    struct Refused {
        const wchar_t *title, *date, *time, *told;
    } refused[] = {
        {L"", L"2026-12-24", L"10:00", L"An event needs a title."},
        {L"Never", L"2026-02-30", L"10:00", L"\"2026-02-30\" is not a day"},
        {L"Never", L"24.12.2026", L"10:00", L"\"24.12.2026\" is not a day"},
        {L"Never", L"2026-12-24", L"24:00", L"\"24:00\" is not a time of day"},
        {L"Never", L"2026-12-24", L"10", L"\"10\" is not a time of day"},
    };
    // All rows go through the same dialog, which FillAndOk overwrites completely each time.
    for (const Refused& r : refused) {
        FillAndOk(dialog, r.title, r.date, r.time, true);
        // Both known windows are excluded, so what is found must be the message box.
        HWND box = calendar.WaitForOtherWindow({window, dialog});
        ASSERT_NE(box, nullptr) << r.date << " " << r.time;
        wchar_t text[512] = {};
        ::GetWindowTextW(::GetDlgItem(box, 0xFFFF), text, 512);
        EXPECT_NE(std::wstring(text).find(r.told), std::wstring::npos) << text;
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        // Without this wait, the next round's search could find the box that is just closing.
        ASSERT_TRUE(qtest::WaitFor([&] { return !::IsWindow(box); }, 5000));
        EXPECT_TRUE(::IsWindowVisible(dialog)) << r.date << " " << r.time;
    }
    ::PostMessageW(::GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    ASSERT_TRUE(qtest::WaitFor([&] { return !::IsWindow(dialog); }, 5000));
    // Only the two accepted events; neither the refused input nor Cancel added a row.
    EXPECT_EQ(list.Count(), 2);

    // In the base as the engine keeps calendar events: the document of each is an "event".
    std::vector<ComPtr<IQovCalendarEvent>> stored;
    // Read through this process's own connection, over a wider span than the calendar lists, so
    // that an event stored on a wrong day nearby would show up as well.
    ASSERT_TRUE(m_db.GetCalendarEvents(Day(-1), Day(30), stored));
    ASSERT_EQ(stored.size(), 2u);
    for (const Case& c : cases) {
        IQovCalendarEvent* event = Titled(stored, c.title);
        ASSERT_NE(event, nullptr) << c.title;
        EXPECT_EQ(QovDateTimeToString(MorvekGetEventStart(event)), QovDateTimeToString(c.start)) << c.title;
        EXPECT_EQ(MorvekGetEventReminder(event), c.reminder) << c.title;
        EXPECT_EQ(MorvekGetEventCompleted(event), 0) << c.title;
        // The same GUID must lead to the event and to its document.
        ComPtr<IQovDocument> document = m_db.GetDocumentByGUID(MorvekGetEventGUID(event));
        ASSERT_TRUE(document) << c.title;
        EXPECT_EQ(MorvekGetDocumentType(document.Get()), L"event") << c.title;
    }

    // The to-do program's reminders keep the one that reminds, due from 15 minutes before its start.
    CQovReminders reminders(&m_db);
    // Loaded as of noon today. Both events start on later days, so the reminder alone decides
    // which one is kept.
    reminders.Load(Day(0, 12, 0));
    // An ASSERT, because the next line takes the first element.
    ASSERT_EQ(reminders.Upcoming().size(), 1u);
    IQovCalendarEvent* upcoming = reminders.Upcoming()[0].Get();
    EXPECT_EQ(MorvekGetEventTitle(upcoming), L"Dentist");
    // The start is 10:30 and the reminder 15 minutes, so it falls due at 10:15. 16 minutes before
    // is 10:14, not yet due, and 14 minutes before is 10:16, due.
    EXPECT_FALSE(MorvekIsEventReminderDue(upcoming, dentist - CQovDateTimeSpan(0, 0, 16, 0)));
    EXPECT_TRUE(MorvekIsEventReminderDue(upcoming, dentist - CQovDateTimeSpan(0, 0, 14, 0)));

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(calendar.WaitForExit(), 0);
}

// A new event the base does not take: the reason is in the box, and the dialog stays open with what
// was typed, so that OK once the base is back stores it.
TEST_F(CalendarTest, ANewEventThatCannotBeStoredIsToldAndKeepsTheDialogWithWhatWasTyped) {
    CalendarProcess calendar(L"/DatabasePath=" + KbFolder());
    HWND window = calendar.WaitForWindow();
    ASSERT_NE(window, nullptr);
    RemoteList list(calendar.Process(), caltest::ChildOf(window, WC_LISTVIEWW));
    ::PostMessageW(caltest::ChildOf(window, L"Button", L"&New..."), BM_CLICK, 0, 0);
    HWND dialog = calendar.WaitForOtherWindow({window}, L"New Event");
    ASSERT_NE(dialog, nullptr);

    const std::string folder = qtest::UnixPath(KbFolder());
    const std::wstring away = m_dir.Path() + L"kb.away\\";
    // Moved only once the dialog is open, so the input itself is valid and storing it is the step
    // that fails.
    ASSERT_TRUE(qtest::RunUnix(L"mv", {folder, folder + ".away"}, [&] { return qtest::FolderExists(away); }));
    FillAndOk(dialog, L"Dentist", DateField(Day(1)), L"10:30", true);
    HWND box = calendar.WaitForOtherWindow({window, dialog});
    const std::wstring said = box ? qtest::MessageBoxText(box) : L"";
    if (box) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    // Put back before the first check on the box, so that a failure there does not leave the base
    // away.
    ASSERT_TRUE(qtest::RunUnix(L"mv", {folder + ".away", folder}, [&] { return qtest::FolderExists(KbFolder()); }));
    ASSERT_NE(box, nullptr) << "not told";
    // The text goes on after the colon with the reason; the next check makes sure that it does not
    // send the user to the log instead.
    EXPECT_NE(said.find(L"\"Dentist\" could not be stored in the knowledge base: "), std::wstring::npos)
        << wstr::ToUtf8(said);
    EXPECT_EQ(said.find(L"the log says why"), std::wstring::npos) << wstr::ToUtf8(said);
    // The box has to be gone before OK is clicked again below.
    ASSERT_TRUE(qtest::WaitFor([&] { return !::IsWindow(box); }, 5000));
    ASSERT_TRUE(::IsWindowVisible(dialog)) << "what was typed is gone";
    // Read from the control itself, to prove that the typed text survived the refusal. The system
    // copies WM_GETTEXT results between processes, so a local buffer is enough.
    wchar_t title[64] = {};
    ::SendMessageW(::GetDlgItem(dialog, 1101), WM_GETTEXT, 64, reinterpret_cast<LPARAM>(title));
    EXPECT_STREQ(title, L"Dentist");

    ::PostMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    // Nothing was typed again: the second OK must store what the dialog kept.
    EXPECT_TRUE(qtest::WaitFor([&] { return list.FindTitle(L"Dentist") >= 0; }, 10000)) << "not stored once back";
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(calendar.WaitForExit(), 0);
}

TEST(CalendarStart, WithoutAKnowledgeBaseItLogsWhyAndEndsWithAFailure) {
    // COM must be ready before the database object is made and must outlast it. This test does not
    // use the fixture, so it sets that up itself.
    CQovComInit com;
    qtest::ScratchDir dir(L"calstart");
    const std::wstring locked = dir / L"locked";
    {
        ComPtr<IQovDatabase> db = QovCreateAppDllObject<IQovDatabase>(L"MorvekCore.dll", CLSID_QovDatabase);
        ASSERT_TRUE(db);
        CQovBstr error;
        // The folder does not exist yet, so this creates a base protected by the password; the
        // last case then tries a wrong one.
        ASSERT_EQ(db->Open(CQovBstr(locked), CQovBstr(L"right"), 0, error.Address()), S_OK);
        db->Close();
    }
    const std::wstring missing = dir / L"missing";
    struct Case {
        std::wstring arguments;
        // The line expected in the log. The cases are no path at all, a password without a path, a
        // folder that does not exist, and a base opened with a wrong password.
        std::wstring line;
    } cases[] = {
        {L"", L"Failed to open database: no /DatabasePath= on the command line"},
        {L"/Password=right", L"Failed to open database: no /DatabasePath= on the command line"},
        {L"/DatabasePath=" + missing, L"Failed to open database: no such folder: " + missing},
        {L"/DatabasePath=" + locked + L" /Password=wrong", L"Failed to open database: " + locked},
    };
    for (const Case& c : cases) {
        // A new one for each case: the first two expect the same line, so a line left from the
        // first must not satisfy the second.
        qtest::LogTail log;
        qtest::ChildProcess calendar;
        ASSERT_TRUE(calendar.Start(L"\"" + qtest::ProgramFolder() + L"MorvekCalendar.exe\" " + c.arguments));
        std::vector<std::wstring> boxes;
        // The program shows a box and would wait for an answer for ever, so boxes are answered
        // during the wait and their texts collected.
        const DWORD code = calendar.WaitAnsweringBoxes(60000, boxes);
        EXPECT_NE(code, 0u) << c.arguments;
        // 1001 is the code that stands for a wait that ran out, so it must not pass as the
        // program's own failure.
        EXPECT_NE(code, 1001u) << c.arguments << ": ended in time";
        EXPECT_TRUE(log.Has(c.line)) << c.arguments << "\n" << log.Text();
        // Started from the tray, it says why no window comes.
        EXPECT_EQ(boxes.size(), 1u) << c.arguments;
    }
    // Checked after all cases: the start with the missing path must refuse it and not create the
    // folder, as opening a base through the engine would.
    EXPECT_EQ(::GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES)
        << "no knowledge base is made for a folder that was not there";
}

}  // namespace
