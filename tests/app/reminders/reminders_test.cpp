// Reminders of calendar events made through the engine, checked against a clock the test sets: when
// an event is due, what each answer of the reminder window stores, a window closed when its event
// was completed elsewhere, the reload at midnight, and reminders given once across a restart.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "app/MainDlg.h"
#include "app/MorvekTodoLists.h"
#include "app/QovReminders.h"
#include "foundation/QovDateTime.h"
#include "foundation/QovMessage.h"
#include "kbclient/MorvekDatabase.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/label_typing.h"
#include "tests/support/modal_driver.h"
#include "tests/support/test_screenshot.h"
#include "winlayer/strings.h"

namespace {

// The test's clock, shared by the fixture, the tests and the reminder code, which reads it through
// TestNow at the moment it asks. Assigning to g_now therefore moves time at once, without
// installing the clock again; SetUp puts it back to 9:00 on 10 March 2026 for each test.
CQovDateTime g_now;
CQovDateTime TestNow() { return g_now; }

// Builds the time by way of a SYSTEMTIME whose other fields stay zero, so the result falls on a
// whole second.
CQovDateTime At(int year, int month, int day, int hour, int minute, int second = 0) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    DATE date = 0;
    ::SystemTimeToVariantTime(&st, &date);
    return CQovDateTime(date);
}

// A span is counted in days, so minutes are divided by 1440: Minutes(6) is about 0.00417.
CQovDateTimeSpan Minutes(double minutes) { return CQovDateTimeSpan(minutes / (24.0 * 60.0)); }

class Reminders : public ::testing::Test {
protected:
    // g_now gets its value before the clock is installed and the base opened, so nothing that asks
    // the time sees what an earlier test left there.
    void SetUp() override {
        QovInitCommonControls();
        g_now = At(2026, 3, 10, 9, 0);
        QovSetReminderClock(&TestNow);
        Open();
    }
    // The clock is taken out last, once the reminders that may ask it are gone and the base is
    // closed.
    void TearDown() override {
        m_reminders.reset();
        Close();
        QovSetReminderClock(nullptr);
    }
    // m_reminders keeps the address of m_db, so the database is attached before it is made. A
    // failed assertion returns from Open alone, leaving m_reminders null after a Close. Nothing is
    // loaded here: each test calls Load itself, after creating its events.
    void Open() {
        m_engine = kbdbt::OpenKb(m_dir.Path() + L"kb\\");
        ASSERT_TRUE(m_engine);
        m_db.Attach(m_engine.Get());
        m_reminders = std::make_unique<CQovReminders>(&m_db);
    }
    // Takes down in the reverse order of Open: the reminders, which point to m_db, then the
    // database's hold on the engine, then the engine. Without an engine the closing step is
    // skipped, so a second call does no harm.
    void Close() {
        m_reminders.reset();
        m_db.Attach(nullptr);
        if (m_engine) m_engine->Close();
        m_engine.Reset();
    }
    // The program ends (its windows go unanswered) and starts again on the same knowledge base.
    void Restart() {
        Close();
        Open();
    }
    // Stores an event lasting 30 minutes and returns its GUID, or an empty string if it could not
    // be created. The reminder is in seconds before the start, -1 for none. The properties are set
    // before Save so that they are stored with it. m_reminders is not told: the event comes in
    // with the next load.
    std::wstring NewEvent(const std::wstring& title, const CQovDateTime& start, LONG reminder, bool completed = false) {
        ComPtr<IDispatch> d;
        ComPtr<IQovCalendarEvent> event;
        if (FAILED(m_engine->CreateCalendarEvent(CQovBstr(title), start, start + Minutes(30), &d)) || !d) return L"";
        d.As(&event);
        event->put_Reminder(reminder);
        if (completed) event->put_Completed(VARIANT_TRUE);
        event->Save();
        return MorvekGetEventGUID(event.Get());
    }
    // Asks the database anew on each call, so after Restart the answer comes from what was stored.
    // Events outside 30 days before to 60 days after g_now are not found and give nullptr.
    ComPtr<IQovCalendarEvent> EventOf(const std::wstring& guid) {
        std::vector<ComPtr<IQovCalendarEvent>> events;
        m_db.GetCalendarEvents(g_now - CQovDateTimeSpan(30.0), g_now + CQovDateTimeSpan(60.0), events);
        for (auto& event : events)
            if (MorvekGetEventGUID(event.Get()) == guid) return event;
        return nullptr;
    }
    // Titles of the live windows, in the order of Windows(). An answered dialog stays in that list
    // with its window destroyed until the next Load, hence the IsWindow test.
    std::vector<std::wstring> Shown() {
        std::vector<std::wstring> titles;
        for (CRemindEventDlg* dialog : m_reminders->Windows())
            if (dialog && dialog->IsWindow()) titles.push_back(dialog->GetWindowText());
        return titles;
    }
    // Checks at the test's time, then handles the messages waiting, so the windows have settled
    // before a test looks at them.
    void Check() {
        m_reminders->Check(g_now);
        qtest::PumpMessages();
    }
    // The live reminder window of the event with this title, or nullptr. The whole caption must
    // match, prefix included.
    CRemindEventDlg* Window(const std::wstring& title) {
        for (CRemindEventDlg* dialog : m_reminders->Windows())
            if (dialog && dialog->IsWindow() && dialog->GetWindowText() == L"Reminder - " + title) return dialog;
        return nullptr;
    }

    // Members are destroyed in reverse order, so COM, declared first, outlives the engine pointer
    // and the database, and the folder outlives the engine that works in it.
    CQovComInit m_com;
    qtest::ScratchDir m_dir{L"reminders"};
    ComPtr<IQovDatabase> m_engine;
    CMorvekDatabase m_db;
    std::unique_ptr<CQovReminders> m_reminders;
};

TEST_F(Reminders, AnEventIsShownWhenDueAndOncePerRun) {
    // At 9:00, Soon starts at 9:10 and is due 900 seconds earlier, at 8:55, so the first check
    // shows it. Later, with 300 seconds, is due at 9:05 and has to wait.
    NewEvent(L"Soon", g_now + Minutes(10), 900);
    NewEvent(L"Later", g_now + Minutes(10), 300);
    NewEvent(L"Silent", g_now + Minutes(10), -1);
    NewEvent(L"Done", g_now + Minutes(5), 900, true);
    NewEvent(L"Far", g_now + CQovDateTimeSpan(30.0), 900);
    m_reminders->Load(g_now);
    // Soon and Later. The event without a reminder, the completed one and the one 30 days away are
    // left out at loading.
    EXPECT_EQ(m_reminders->Upcoming().size(), 2u);

    Check();
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"Reminder - Soon"});
    // Nothing has changed since the last check: the reminder is still due, but no second window
    // may open for it.
    Check();
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"Reminder - Soon"});

    // 9:06, one minute past the time Later is due.
    g_now = g_now + Minutes(6);
    Check();
    EXPECT_EQ(Shown(), (std::vector<std::wstring>{L"Reminder - Soon", L"Reminder - Later"}));

    // Remind Me Next Time: gone for this run.
    ctest::Click(Window(L"Soon")->m_hWnd, IDCANCEL);
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"Reminder - Later"});
    Check();
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"Reminder - Later"});
    // The answered window is dropped at the next reload.
    m_reminders->Load(g_now);
    // Later's window, still unanswered, outlives the reload.
    EXPECT_EQ(m_reminders->Windows().size(), 1u);
}

TEST_F(Reminders, TheWindowTellsWhatAndWhenWithoutRendering) {
    NewEvent(L"Dentist", g_now + Minutes(10), 900);
    m_reminders->Load(g_now);
    Check();
    CRemindEventDlg* dialog = Window(L"Dentist");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_EQ(dialog->GetDlgItemText(IDC_REMINDER_TIME), QovFormatDateTime(g_now + Minutes(10), true));
    EXPECT_EQ(dialog->GetDlgItemText(IDC_REMINDER_COMPLETED), L"Mission Completed");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_REMINDER_DO_NOT_REMIND), L"&Do not Remind Me Again");
    EXPECT_EQ(dialog->GetDlgItemText(IDCANCEL), L"Remind Me &Next Time");
    // The event's page is written and handed to the browser, which shows it with active content off.
    EXPECT_FALSE(dialog->PagePath().empty());
    EXPECT_TRUE(qtest::FileExists(dialog->PagePath()));
    EXPECT_TRUE(dialog->Browser().IsWindow());
    EXPECT_TRUE(dialog->Browser().m_bNoActiveContent);
    RECT rc{};
    dialog->GetWindowRect(&rc);
    // The window must lie within the width of the primary screen, neither edge cut off.
    EXPECT_GE(rc.left, 0);
    EXPECT_LE(rc.right, ::GetSystemMetrics(SM_CXSCREEN));

    qtest::GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.Ok());
    // RDW_UPDATENOW paints the window and its children before the call returns, so the picture is
    // not taken of a half-drawn window.
    dialog->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_FALSE(qtest::SaveWindowPicture(dialog->m_hWnd, L"reminder_window.png").empty());
}

TEST_F(Reminders, TheAnswersAreStoredInTheKnowledgeBase) {
    const std::wstring dentist = NewEvent(L"Dentist", g_now + Minutes(5), 900);
    const std::wstring gym = NewEvent(L"Gym", g_now + Minutes(5), 900);
    // The day's task that links the event.
    ComPtr<IQovDocument> daily;
    ASSERT_TRUE(MorvekGetDailyTodoDocument(&m_db, g_now, TRUE, FALSE, daily));
    ASSERT_TRUE(daily);
    QOVTODOITEMDATA task(L"Go to the dentist", 0, 0);
    // The link holds the event's GUID; it is what ties this task to the event, not the wording of
    // the task.
    task.links = {dentist};
    ASSERT_TRUE(MorvekSetTodoItems(daily.Get(), {task, QOVTODOITEMDATA(L"Other", 0, 0)}));

    m_reminders->Load(g_now);
    Check();
    ASSERT_EQ(Shown().size(), 2u);
    ctest::Click(Window(L"Dentist")->m_hWnd, IDC_REMINDER_COMPLETED);
    ctest::Click(Window(L"Gym")->m_hWnd, IDC_REMINDER_DO_NOT_REMIND);
    EXPECT_TRUE(Shown().empty());

    // Reopening the base drops the objects in memory, so the checks below read what the two
    // answers really stored.
    Restart();
    EXPECT_TRUE(MorvekIsEventCompleted(EventOf(dentist).Get()));
    // Completing an event leaves its reminder time as it was; turning the reminder off stores -1
    // and does not complete the event. Each answer changes its own property alone.
    EXPECT_EQ(MorvekGetEventReminderSeconds(EventOf(dentist).Get()), 900);
    EXPECT_FALSE(MorvekIsEventCompleted(EventOf(gym).Get()));
    EXPECT_EQ(MorvekGetEventReminderSeconds(EventOf(gym).Get()), -1);
    ASSERT_TRUE(MorvekGetDailyTodoDocument(&m_db, g_now, FALSE, FALSE, daily));
    QovTodoItemArray items;
    ASSERT_TRUE(MorvekGetTodoItems(daily.Get(), items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].completion, QOV_TODO_DONE);
    // The task without a link is untouched by the completion.
    EXPECT_EQ(items[1].completion, 0);
}

TEST_F(Reminders, AWindowClosesWhenItsEventWasCompletedElsewhere) {
    const std::wstring guid = NewEvent(L"Call", g_now + Minutes(5), 900);
    m_reminders->Load(g_now);
    Check();
    ASSERT_EQ(Shown().size(), 1u);
    // Completed through an event object of its own, not through the window, so the reminders learn
    // of it at the next Load, which both closes the window and drops it from the list.
    ComPtr<IQovCalendarEvent> elsewhere = EventOf(guid);
    ASSERT_TRUE(MorvekCompleteEvent(elsewhere.Get()));
    m_reminders->Load(g_now);
    EXPECT_TRUE(m_reminders->Windows().empty());
}

TEST_F(Reminders, TheFirstCheckOfANewDayReloads) {
    g_now = At(2026, 3, 10, 23, 59, 50);
    m_reminders->Load(g_now);
    Check();
    // Created after the load and not loaded by the test. It is due at 23:55, already past at the
    // check above, so just its absence from the loaded list has kept it back; the check at
    // 00:00:05 shows it because the date has changed and the list is read again.
    NewEvent(L"Early", At(2026, 3, 11, 0, 10), 900);
    g_now = At(2026, 3, 11, 0, 0, 5);
    Check();
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"Reminder - Early"});
}

TEST_F(Reminders, AReminderIsGivenOnceAcrossRestartsUnlessAskedForNextTime) {
    // Due while the program was closed: recent ones come at the first check, older ones never.
    NewEvent(L"Missed", g_now - Minutes(120), 900);
    NewEvent(L"Old", g_now - CQovDateTimeSpan(3.0), 900);
    NewEvent(L"Snoozed", g_now + Minutes(5), 900);
    m_reminders->Load(g_now);
    Check();
    EXPECT_EQ(Shown(), (std::vector<std::wstring>{L"Reminder - Missed", L"Reminder - Snoozed"}));
    ctest::Click(Window(L"Snoozed")->m_hWnd, IDCANCEL);

    Restart();
    m_reminders->Load(g_now);
    Check();
    // Missed does not return although its window was never answered: having been shown counts as
    // given. Snoozed returns because it was answered with Remind Me Next Time.
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"Reminder - Snoozed"});

    // After the computer slept: the first check after waking gives what fell due meanwhile, once.
    NewEvent(L"Meeting", g_now + Minutes(90), 600);
    m_reminders->Load(g_now);
    g_now = g_now + Minutes(85);
    Check();
    Check();
    EXPECT_EQ(Shown(), (std::vector<std::wstring>{L"Reminder - Snoozed", L"Reminder - Meeting"}));
    Restart();
    m_reminders->Load(g_now);
    Check();
    // This time Snoozed was left unanswered, so it too counts as given and stays away after the
    // restart.
    EXPECT_TRUE(Shown().empty());
}

// Stands in for the shell's tray call and reports success, so the main window runs without putting
// an icon in the taskbar.
BOOL NoTray(DWORD, NOTIFYICONDATAW*) { return TRUE; }

// The main window's timer, its reload messages and the completion reaching the default list.
TEST_F(Reminders, TheMainWindowRemindsOnItsTimerAndReloadsOnTheMessages) {
    const std::wstring guid = NewEvent(L"Standup", g_now + Minutes(5), 900);
    // The main window opens the same folder itself, so the fixture's engine lets go of it first.
    Close();
    CQovTrayIconImpl<CMainDlg>::SetShellNotify(&NoTray);
    CQovMessageLoop loop;
    QovGetAppModule().AddMessageLoop(&loop);
    {
        // The block ends the main window's life before its message loop is removed from the module
        // below.
        CMainDlg main(L"/DatabasePath=" + m_dir.Path() + L"kb\\");
        ASSERT_TRUE(main.OpenDatabase());
        ASSERT_TRUE(CMainDlg::RegisterWindowClass());
        ASSERT_TRUE(main.Create(nullptr, 0));
        qtest::PumpMessages();
        EXPECT_EQ(main.Reminders().Upcoming().size(), 1u);
        EXPECT_TRUE(main.Reminders().Windows().empty());
        // Sent, not posted: the timer's work is done when the call returns, so the window can be
        // counted straight away.
        main.SendMessage(WM_TIMER, QOV_MAIN_TIMER_REMINDERS, 0);
        ASSERT_EQ(main.Reminders().Windows().size(), 1u);
        // The program's message filter gives the window its dialog keys: Esc is Remind Me Next Time.
        CRemindEventDlg* dialog = main.Reminders().Windows().front();
        // The key is addressed to a button inside the dialog, as it would be with the focus there.
        // The filter must take the message itself, hence the TRUE expected from it.
        MSG esc{dialog->GetDlgItem(IDC_REMINDER_COMPLETED), WM_KEYDOWN, VK_ESCAPE, 0};
        EXPECT_TRUE(main.PreTranslateMessage(&esc));
        qtest::PumpMessages();
        EXPECT_FALSE(dialog->IsWindow());

        // Completed by another program, which tells every window.
        std::vector<ComPtr<IQovCalendarEvent>> events;
        main.GetDatabase()->GetCalendarEvents(g_now - CQovDateTimeSpan(1.0), g_now + CQovDateTimeSpan(1.0), events);
        ASSERT_EQ(events.size(), 1u);
        ASSERT_TRUE(MorvekCompleteEvent(events[0].Get()));
        main.SendMessage(Morvek_CalendarEventModified, 0, 0);
        EXPECT_TRUE(main.Reminders().Windows().empty());
        EXPECT_TRUE(main.Reminders().Upcoming().empty());

        // Completed from a reminder window: the task linking the event in the default list, where
        // the day change put it, is done in the window, and what was typed there meanwhile stays.
        ASSERT_EQ(main.TodoWindows().size(), 1u);
        CTodoDlg* todo = main.TodoWindows().front();
        ComPtr<IQovDocument> list = todo->GetDocument();
        ASSERT_TRUE(list);
        QOVTODOITEMDATA linked(L"Standup notes", 0, 0);
        linked.links = {guid};
        // Written to the document behind the window's back; the Reload brings it into the tree
        // before anything is typed, so the typed task joins the linked one.
        ASSERT_TRUE(MorvekSetTodoItems(list.Get(), {linked}));
        ASSERT_TRUE(todo->Reload());
        ASSERT_TRUE(qtest::TypeIntoLabel(todo->Tree(), todo->Tree().EnsureBlankItem(nullptr, FALSE), L"Typed meanwhile"));
        todo->Tree().EndEditLabelNow(TRUE);
        qtest::PumpMessages();
        ASSERT_TRUE(todo->HasUnsavedChanges());
        main.SendMessage(UM_TODO_EVENT_COMPLETED, 0, 0);  // posted without an event: asks for nothing
        // Opened directly, since the event is already completed and a check would no longer bring
        // it up.
        main.ShowRemindWindow(events[0].Get());
        ASSERT_EQ(main.Reminders().Windows().size(), 1u);
        ctest::Click(main.Reminders().Windows().front()->m_hWnd, IDC_REMINDER_COMPLETED);
        qtest::PumpMessages();
        // The completion has saved the window's list, typed task included; a reload from the base
        // alone would have lost that task.
        EXPECT_FALSE(todo->HasUnsavedChanges());
        // The same checks run on the window's own records and on the stored document, which must
        // agree. The lambda uses EXPECT_TRUE because a failing ASSERT_TRUE returns without a
        // value, which a function returning an array cannot do.
        for (const QovTodoItemArray& items : {todo->List().Records(), [&] {
                                                  QovTodoItemArray stored;
                                                  EXPECT_TRUE(MorvekGetTodoItems(list.Get(), stored));
                                                  return stored;
                                              }()}) {
            ASSERT_EQ(items.size(), 2u);
            EXPECT_EQ(items[0].text, L"Standup notes");
            EXPECT_EQ(items[0].completion, QOV_TODO_DONE);
            EXPECT_EQ(items[1].text, L"Typed meanwhile");
        }
        EXPECT_EQ(todo->Tree().GetItemText(todo->Tree().GetRootItem()), L"Standup notes");
        main.DestroyWindow();
    }
    QovGetAppModule().RemoveMessageLoop();
    CQovTrayIconImpl<CMainDlg>::SetShellNotify(nullptr);
    // Gives the fixture its engine and reminders back, so TearDown finds the state it expects.
    Open();
}

}  // namespace

// Answered while the knowledge base cannot be written: the window stays with the reason, and
// nothing counts as answered.
TEST_F(Reminders, AnAnswerTheBaseDoesNotTakeIsToldAndTheWindowStays) {
    NewEvent(L"Dentist", g_now + Minutes(5), 900);
    NewEvent(L"Gym", g_now + Minutes(5), 900);
    m_reminders->Load(g_now);
    Check();
    ASSERT_EQ(Shown().size(), 2u);
    std::vector<std::wstring> boxes;
    // Answers message boxes with OK in place of a user, who would otherwise be waited for, and
    // keeps their text. It holds boxes by reference, so the previous hook is put back before the
    // test ends.
    QovMessageBoxHook previous = QovSetMessageBoxHook([&](const std::wstring&, const std::wstring& text, UINT, HWND) {
        boxes.push_back(text);
        return IDOK;
    });
    // Just the engine is closed: m_db stays attached and the windows stay open, so both answers
    // run their usual way and fail at storing.
    m_engine->Close();
    for (const auto& [title, button, words] :
         {std::tuple<const wchar_t*, int, const wchar_t*>{L"Dentist", IDC_REMINDER_COMPLETED, L"marked completed"},
          {L"Gym", IDC_REMINDER_DO_NOT_REMIND, L"turned off"}}) {
        SCOPED_TRACE(wstr::ToUtf8(title));
        // Emptied for each button, so the count of one below belongs to this answer and shows the
        // user is told once.
        boxes.clear();
        ASSERT_TRUE(Window(title));
        ctest::Click(Window(title)->m_hWnd, button);
        qtest::PumpMessages();
        ASSERT_EQ(boxes.size(), 1u) << "not told";
        EXPECT_NE(boxes[0].find(words), std::wstring::npos) << wstr::ToUtf8(boxes[0]);
        EXPECT_NE(boxes[0].find(L"stays open"), std::wstring::npos) << wstr::ToUtf8(boxes[0]);
        EXPECT_TRUE(Window(title)) << "the reminder went away";
    }
    QovSetMessageBoxHook(previous);
}
