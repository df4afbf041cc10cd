// Todo lists as documents: the one default list, the one-time migration of the older daily todo
// documents, completing a reminded event's task and the set of visible lists.
#include <gtest/gtest.h>

#include "app/MorvekDayChange.h"
#include "app/MorvekTodoLists.h"
#include "kbclient/MorvekDocumentParams.h"
#include "kbclient/MorvekDocumentQueries.h"
#include "kbclient/MorvekDocuments.h"
#include "tests/support/kb_damage.h"
#include "tests/support/kb_fixture.h"
#include "winlayer/strings.h"

#include <algorithm>

namespace {

class TodoLists : public kbdbt::KbFixture {
protected:
    ComPtr<IQovDocument> List(const std::wstring& title, const wchar_t* flag = nullptr) {
        ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), title);
        // Without a flag the parameter is not written at all, so a test can have lists that were
        // never marked as well as lists marked "0".
        if (flag) MorvekSetDocumentParam(doc.Get(), L"DefaultTodoList", flag);
        return doc;
    }
    std::wstring Flag(IQovDocument* doc) { return MorvekGetDocumentParam(doc, L"DefaultTodoList"); }
    ComPtr<IQovDocument> Daily(int daysBack, const QovTodoItemArray& tasks) {
        // Whole days back from now: Daily(5, ...) makes the daily list of five days ago.
        const CQovDateTime date = QovGetCurrentTime() - CQovDateTimeSpan(daysBack, 0, 0, 0);
        ComPtr<IQovDocument> doc = MorvekCreateDailyTodoDocument(&m_db, date, FALSE);
        if (doc) MorvekSetTodoItems(doc.Get(), tasks);
        return doc;
    }
    std::vector<std::wstring> Texts(IQovDocument* doc) {
        QovTodoItemArray items;
        MorvekGetTodoItems(doc, items);
        std::vector<std::wstring> texts;
        // Top level only; children do not appear in the result.
        for (const QOVTODOITEMDATA& item : items) texts.push_back(item.text);
        return texts;
    }
};

TEST_F(TodoLists, LocationsAreBuiltFromTheirNames) {
    EXPECT_EQ(MorvekGetTodoListLocation(), L"/My Tasks/Inbox/");
    EXPECT_EQ(MorvekGetCompletedTodoListLocation(), L"/My Tasks/Completed/");
}

TEST_F(TodoLists, ExactlyOneListStaysTheDefaultTheSameOnEveryKnowledgeBase) {
    // A carries "0" and has to keep it even if its GUID is the lowest, since only flagged lists
    // compete here.
    ComPtr<IQovDocument> a = List(L"A", L"0"), b = List(L"B", L"1"), c = List(L"C", L"1"), d = List(L"D", L"1");
    // Whatever order the lists came in, the flagged one with the lowest GUID stays: a knowledge base
    // that got the others by a synchronisation keeps the same one.
    std::vector<ComPtr<IQovDocument>> flagged{b, c, d};
    // GUIDs are compared in lower case, so their letter case cannot change the order. After the
    // sort, flagged[0] is the list expected to stay.
    std::sort(flagged.begin(), flagged.end(), [](const ComPtr<IQovDocument>& x, const ComPtr<IQovDocument>& y) {
        return wstr::Lower(MorvekGetDocumentGUID(x.Get())) < wstr::Lower(MorvekGetDocumentGUID(y.Get()));
    });
    ComPtr<IQovDocument> found = MorvekEnsureOneDefaultTodoList(&m_db);
    ASSERT_TRUE(found);
    EXPECT_EQ(MorvekGetDocumentGUID(found.Get()), MorvekGetDocumentGUID(flagged[0].Get()));
    EXPECT_EQ(Flag(flagged[0].Get()), L"1");
    EXPECT_EQ(Flag(flagged[1].Get()), L"0");
    EXPECT_EQ(Flag(flagged[2].Get()), L"0");
    EXPECT_EQ(Flag(a.Get()), L"0");
}

TEST(DefaultListChoice, AListHoldingTasksWinsOverAnEmptyOneThenTheLowestGuidInAnyCase) {
    struct Case {
        const char* name;
        std::vector<MorvekDefaultCandidate> flagged;
        const wchar_t* kept;  // null: none
    };
    // In "tasks on both", {A} has the lowest GUID but no tasks, so the choice is between {E} and
    // {C}, and {C} wins. The result is index 2 in the order written and index 0 in the reversed
    // one.
    const Case cases[] = {
        {"none", {}, nullptr},
        {"one empty list", {{L"{C}", false}}, L"{C}"},
        {"two empty lists", {{L"{b2}", false}, {L"{A1}", false}}, L"{A1}"},
        {"letter case does not count", {{L"{a2}", false}, {L"{A1}", false}}, L"{A1}"},
        {"tasks before a lower GUID", {{L"{A}", false}, {L"{F}", true}}, L"{F}"},
        {"tasks on both", {{L"{E}", true}, {L"{A}", false}, {L"{C}", true}}, L"{C}"},
    };
    for (const Case& c : cases) {
        // Whatever order a base holds them in, the same one stays.
        const std::vector<MorvekDefaultCandidate> reversed(c.flagged.rbegin(), c.flagged.rend());
        for (const std::vector<MorvekDefaultCandidate>* order : {&c.flagged, &reversed}) {
            // The result is an index into the order passed in, so the GUID has to be looked up in
            // that same vector.
            const int chosen = MorvekChooseDefaultTodoList(*order);
            if (!c.kept) {
                EXPECT_EQ(chosen, -1) << c.name;
                continue;
            }
            // Must stop the test here: -1 turned into a size_t would index far outside the vector.
            ASSERT_GE(chosen, 0) << c.name;
            EXPECT_EQ((*order)[static_cast<size_t>(chosen)].guid, c.kept) << c.name;
        }
    }
}

TEST_F(TodoLists, TheFlaggedListHoldingTasksStaysTheDefaultWhateverItsGuid) {
    ComPtr<IQovDocument> a = List(L"A", L"1"), b = List(L"B", L"1");
    // The one with the higher GUID holds the user's task: by GUID alone it would lose.
    const bool aLower = wstr::Lower(MorvekGetDocumentGUID(a.Get())) < wstr::Lower(MorvekGetDocumentGUID(b.Get()));
    // GUIDs differ from run to run, so which list gets the task is settled here, after both exist.
    IQovDocument* own = aLower ? b.Get() : a.Get();
    IQovDocument* empty = aLower ? a.Get() : b.Get();
    ASSERT_TRUE(MorvekSetTodoItems(own, {QOVTODOITEMDATA(L"Buy milk", 0, 0)}));
    ComPtr<IQovDocument> found = MorvekEnsureOneDefaultTodoList(&m_db);
    ASSERT_TRUE(found);
    EXPECT_EQ(MorvekGetDocumentGUID(found.Get()), MorvekGetDocumentGUID(own));
    EXPECT_EQ(Flag(own), L"1");
    EXPECT_EQ(Flag(empty), L"0");
}

TEST_F(TodoLists, WithNoneFlaggedTheListHoldingTasksThenTheLowestGuidBecomesTheDefault) {
    // With no list in the base the result is null; no default is made up.
    EXPECT_FALSE(MorvekEnsureOneDefaultTodoList(&m_db));
    // Two bases that cleared each other's mark hold the same lists in another order: the first
    // one would differ from base to base.
    ComPtr<IQovDocument> a = List(L"A"), b = List(L"B");
    const bool aLower = wstr::Lower(MorvekGetDocumentGUID(a.Get())) < wstr::Lower(MorvekGetDocumentGUID(b.Get()));
    IQovDocument* lower = aLower ? a.Get() : b.Get();
    IQovDocument* higher = aLower ? b.Get() : a.Get();
    // The empty round has to come first, because the task given to the higher list in the second
    // round is not taken away again.
    for (const bool tasksInTheHigher : {false, true}) {
        SCOPED_TRACE(tasksInTheHigher ? "the higher GUID holds a task" : "both empty");
        // The round before left one list marked "1". Without clearing both, that mark would decide
        // and not the tasks or the GUIDs.
        for (IQovDocument* list : {a.Get(), b.Get()}) MorvekSetDocumentParam(list, L"DefaultTodoList", L"");
        if (tasksInTheHigher) ASSERT_TRUE(MorvekSetTodoItems(higher, {QOVTODOITEMDATA(L"Buy milk", 0, 0)}));
        IQovDocument* expected = tasksInTheHigher ? higher : lower;
        ComPtr<IQovDocument> found = MorvekEnsureOneDefaultTodoList(&m_db);
        ASSERT_TRUE(found);
        EXPECT_EQ(MorvekGetDocumentGUID(found.Get()), MorvekGetDocumentGUID(expected));
        EXPECT_EQ(Flag(expected), L"1");
        // Compared with "1" and not with "0", because a list that was not chosen may also keep its
        // empty mark.
        EXPECT_NE(Flag(expected == lower ? higher : lower), L"1");
    }
}

TEST_F(TodoLists, OnlyAnEmptiedConflictCopyIsRemoved) {
    // A list goes only if its title ends in " (conflict)", has a name before that ending and the
    // list holds no task. Each row after the first breaks at least one of these conditions.
    const struct {
        const wchar_t* title;
        bool task;
        bool removed;
    } cases[] = {
        {L"Groceries (conflict)", false, true},
        {L"Groceries (conflict)", true, false},
        {L"Groceries", false, false},
        {L" (conflict)", false, false},
        {L"Groceries (conflict) list", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(c.title) + (c.task ? " with a task" : ""));
        ComPtr<IQovDocument> list = List(c.title);
        // Read while the document still exists; the lookup after the removal needs it.
        const std::wstring guid = MorvekGetDocumentGUID(list.Get());
        if (c.task) ASSERT_TRUE(MorvekSetTodoItems(list.Get(), {QOVTODOITEMDATA(L"Buy milk", 0, 0)}));
        EXPECT_EQ(MorvekRemoveEmptiedConflictCopy(&m_db, list.Get()) != FALSE, c.removed);
        EXPECT_EQ(m_db.GetDocumentByGUID(guid) == nullptr, c.removed);
    }
}

TEST_F(TodoLists, TheMigrationTakesOpenTasksOfTheLastSevenDailyLists) {
    ComPtr<IQovDocument> target = List(L"Default", L"1");
    ASSERT_TRUE(MorvekSetTodoItems(target.Get(), {QOVTODOITEMDATA(L"Own task", 0, 0)}));
    ComPtr<IDispatch> eventDispatch;
    ASSERT_HRESULT_SUCCEEDED(m_engine->CreateCalendarEvent(CQovBstr(L"Dentist"), QovGetCurrentTime(),
                                                           QovGetCurrentTime(), &eventDispatch));
    ComPtr<IQovCalendarEvent> event;
    eventDispatch.As(&event);
    const std::wstring eventGuid = MorvekGetEventGUID(event.Get());
    // Ten daily lists within 61 days; the three oldest lie beyond the seven most recent.
    for (int i = 0; i < 10; ++i) {
        // Of these three only the first is to be taken: the second is done, and the third links to
        // an existing calendar event.
        QOVTODOITEMDATA open(L"Open " + std::to_wstring(i), 0, 0);
        QOVTODOITEMDATA done(L"Done " + std::to_wstring(i), 4, 0);
        QOVTODOITEMDATA reminder(L"Reminder " + std::to_wstring(i), 0, 0);
        reminder.links = {eventGuid};
        // The lists lie 0, 5, 10 and so on up to 45 days back, so the seven most recent end at day
        // 30.
        ASSERT_TRUE(Daily(i * 5, {open, done, reminder}));
    }
    EXPECT_TRUE(MorvekRunUpdate4(&m_db, target.Get()));
    std::vector<std::wstring> texts = Texts(target.Get());
    // The target's own task and one open task from each of the lists 0 to 6 make 8. The lists at
    // 35, 40 and 45 days add nothing.
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[0], L"Own task");
    // The order in which the tasks arrive is left open; only the target's own task has a fixed
    // place, the first.
    for (int i = 0; i < 7; ++i) EXPECT_NE(std::find(texts.begin(), texts.end(), L"Open " + std::to_wstring(i)), texts.end());
    EXPECT_EQ(m_db.GetMeta(L"QovTasks", L"Update4"), L"1");
    // Once done, never again.
    ASSERT_TRUE(MorvekSetTodoItems(target.Get(), {}));
    // The target was emptied just before, so a task migrated a second time would show up in it.
    EXPECT_FALSE(MorvekRunUpdate4(&m_db, target.Get()));
    EXPECT_TRUE(Texts(target.Get()).empty());
}

TEST_F(TodoLists, WithoutDailyListsNothingIsWrittenButTheMigrationIsDone) {
    ComPtr<IQovDocument> target = List(L"Default", L"1");
    // FALSE means here that no task was taken, not that the run failed. The mark is set all the
    // same, so the migration is not tried again.
    EXPECT_FALSE(MorvekRunUpdate4(&m_db, target.Get()));
    EXPECT_EQ(m_db.GetMeta(L"QovTasks", L"Update4"), L"1");
}

TEST_F(TodoLists, AFailedReadLeavesTheMigrationToRunAgain) {
    // The default list of another, closed knowledge base: its tasks cannot be read.
    qtest::ScratchDir other(L"kbother");
    ComPtr<IQovDocument> unreadable = kbdbt::DocumentOfClosedKb(other.Path() + L"kb\\", MorvekGetTodoListLocation(), L"Gone");
    ASSERT_TRUE(unreadable);
    // Gives the migration a task to move, so that it has a reason to read the target.
    Daily(0, {QOVTODOITEMDATA(L"Open", 0, 0)});
    EXPECT_FALSE(MorvekRunUpdate4(&m_db, unreadable.Get()));
    // The return value is FALSE as in the run without daily lists; what differs is the mark, which
    // stays empty so that a later run can still take the tasks.
    EXPECT_EQ(m_db.GetMeta(L"QovTasks", L"Update4"), L"");
}

TEST_F(TodoLists, TakingOpenTasksGoesFromTheLastAndSkipsDoneOnes) {
    // A task made with 4 is done; those made with 0 and 2 still count as open.
    QovTodoItemArray items = {QOVTODOITEMDATA(L"a", 0, 0), QOVTODOITEMDATA(L"b", 4, 0), QOVTODOITEMDATA(L"c", 2, 0)};
    items[0].children = {QOVTODOITEMDATA(L"a1", 4, 0)};
    QovTodoItemArray target;
    EXPECT_TRUE(MorvekTakeOpenTodoItems(&m_db, items, target));
    // Going from the last, c is taken, b is skipped as done and a is taken, so the target reads c,
    // a.
    ASSERT_EQ(target.size(), 2u);
    EXPECT_EQ(target[0].text, L"c");
    EXPECT_EQ(target[1].text, L"a");
    // A task moves with its children, even with one that is done.
    EXPECT_EQ(target[1].children.size(), 1u);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, L"b");
    // Only the done b is left, so there is nothing to take and the result is FALSE.
    EXPECT_FALSE(MorvekTakeOpenTodoItems(&m_db, items, target));
}

TEST_F(TodoLists, CompletingAnEventCompletesItsTasksWhereverTheyAre) {
    ComPtr<IDispatch> eventDispatch;
    ASSERT_HRESULT_SUCCEEDED(m_engine->CreateCalendarEvent(CQovBstr(L"Call"), QovGetCurrentTime(), QovGetCurrentTime(),
                                                           &eventDispatch));
    ComPtr<IQovCalendarEvent> event;
    eventDispatch.As(&event);
    const std::wstring guid = wstr::Lower(MorvekGetEventGUID(event.Get()));
    // Without links of its own a task gets the event's GUID in lower case.
    auto linked = [&](const wchar_t* text, QovStringArray links = {}) {
        QOVTODOITEMDATA task(text, 0, 0);
        task.links = links.empty() ? QovStringArray{guid} : links;
        return task;
    };
    // Moved to the default list and indented there, in another list beside a note's link, in the
    // day's old daily list; a task linking something else stays open.
    QOVTODOITEMDATA parent(L"Parent", 0, 0);
    parent.children = {linked(L"Moved"), QOVTODOITEMDATA(L"Plain", 0, 0)};
    ComPtr<IQovDocument> inbox = List(L"Default", L"1"), other = List(L"Other"), untouched = List(L"Untouched");
    ASSERT_TRUE(MorvekSetTodoItems(inbox.Get(), {parent}));
    // The first task holds the GUID in upper case behind another link, so neither letter case nor
    // position may matter. The second makes two matches in one document.
    ASSERT_TRUE(MorvekSetTodoItems(other.Get(), {linked(L"Both", {L"{note}", wstr::Upper(guid)}), linked(L"Again")}));
    ASSERT_TRUE(MorvekSetTodoItems(untouched.Get(), {linked(L"Elsewhere", {L"{note}"})}));
    ComPtr<IQovDocument> daily = Daily(0, {linked(L"Daily")});
    ASSERT_TRUE(daily);

    std::vector<std::wstring> changed;
    EXPECT_TRUE(MorvekCompleteEventTodoItemsIn(&m_db, event.Get(), &changed));
    // Each changed document is named once, although two tasks of Other were completed, and the
    // daily list comes after the ordinary lists. Untouched is absent.
    EXPECT_EQ(changed, (std::vector<std::wstring>{MorvekGetDocumentGUID(inbox.Get()), MorvekGetDocumentGUID(other.Get()),
                                                  MorvekGetDocumentGUID(daily.Get())}));
    QovTodoItemArray items;
    ASSERT_TRUE(MorvekGetTodoItems(inbox.Get(), items));
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].children.size(), 2u);
    // The linked child is completed below an open parent, while its plain neighbour stays as it
    // was.
    EXPECT_EQ(items[0].children[0].completion, QOV_TODO_DONE);
    EXPECT_EQ(items[0].children[1].completion, 0);
    // Emptied between reads, so that a task of the previous list cannot pass for one of the next.
    items.clear();
    ASSERT_TRUE(MorvekGetTodoItems(other.Get(), items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].completion, QOV_TODO_DONE);
    EXPECT_EQ(items[1].completion, QOV_TODO_DONE);
    items.clear();
    ASSERT_TRUE(MorvekGetTodoItems(daily.Get(), items));
    // If the list came back empty, at() would throw and fail the test, where an index would read
    // outside the vector.
    EXPECT_EQ(items.at(0).completion, QOV_TODO_DONE);
    items.clear();
    ASSERT_TRUE(MorvekGetTodoItems(untouched.Get(), items));
    EXPECT_EQ(items.at(0).completion, 0);

    // Nothing left to complete: nothing is written.
    changed.clear();
    // Finding no open task for the event still counts as success, so TRUE does not mean that
    // something was written.
    EXPECT_TRUE(MorvekCompleteEventTodoItems(event.Get()));
    EXPECT_TRUE(MorvekCompleteEventTodoItemsIn(&m_db, event.Get(), &changed));
    EXPECT_TRUE(changed.empty());
}

TEST_F(TodoLists, VisibleListsRoundTrip) {
    EXPECT_TRUE(MorvekSetVisibleTodoLists(&m_db, {L"{A}", L"{B}"}));
    // The GUIDs are kept as one text with a semicolon between them, in the order given.
    EXPECT_EQ(m_db.GetMeta(L"QovTodo", L"VisibleTodoLists"), L"{A};{B}");
    QovStringArray guids;
    EXPECT_TRUE(MorvekGetVisibleTodoLists(&m_db, guids));
    EXPECT_EQ(guids, (QovStringArray{L"{A}", L"{B}"}));
}

// A stored set that cannot be read is not taken as no lists, nor written over with the windows shown
// meanwhile.
TEST_F(TodoLists, AStoredSetThatCannotBeReadIsNeverWrittenOver) {
    const std::wstring journal = m_dir.Path() + L"kb\\store-1.kbj";
    ASSERT_TRUE(m_db.SetMeta(L"QovTodo", L"VisibleTodoLists", qtest::Big(L"VISIBLE:")));
    // Not the journal's last commit: a damaged last one reads as a commit cut short, so as absent.
    ASSERT_TRUE(m_db.SetMeta(L"QovTodo", L"After", L"1"));
    // A fatal failure in the helper ends only the helper. This wrapper ends the test too, so it
    // does not go on with an undamaged journal.
    ASSERT_NO_FATAL_FAILURE(qtest::DamageJournalValue(journal, L"VISIBLE:", qtest::Damage::kFlip));
    QovStringArray guids;
    // The return value is what tells an unreadable set from an empty one; the array is empty in
    // both cases.
    EXPECT_FALSE(MorvekGetVisibleTodoLists(&m_db, guids));
    EXPECT_TRUE(guids.empty());
    EXPECT_FALSE(MorvekSetVisibleTodoLists(&m_db, {L"{A}"}));
    std::wstring stored;
    // The read must still fail: if the set had been written over, the new value would be readable.
    EXPECT_FALSE(m_db.ReadMeta(L"QovTodo", L"VisibleTodoLists", stored)) << "written over";
}

// ---- the day change ----

CQovDateTime At(int year, int month, int day, int hour = 9) {
    // Minutes and seconds are zero, and the hour is 9 unless a test needs another.
    CQovDateTime value;
    value.SetDateTime(year, month, day, hour, 0, 0);
    return value;
}

TEST(DayChange, ANewDayIsAnotherDayMonthOrYearAndABadRecordIsLongPast) {
    // The rows are judged against 15 April 2026, 08:00. A record of 23:59:59 that day is later
    // than now but still the same day, while one second before midnight on the 14th is a new day.
    // "2026-04-15" names today but lacks the time, so it counts as malformed and gives TRUE.
    const CQovDateTime now = At(2026, 4, 15, 8);
    struct Case {
        const wchar_t* stored;
        BOOL newDay;
    } cases[] = {
        {L"2026-04-15 00:00:01", FALSE}, {L"2026-04-15 23:59:59", FALSE}, {L"2026-04-14 23:59:59", TRUE},
        {L"2026-03-15 08:00:00", TRUE},  {L"2025-04-15 08:00:00", TRUE},  {L"", TRUE},
        {L"2026-04-15", TRUE},           {L"garbage", TRUE},              {L"2026-13-15 08:00:00", TRUE},
    };
    for (const Case& c : cases) EXPECT_EQ(MorvekIsNewDay(c.stored, now), c.newDay) << c.stored;
    // Only a record of today itself, well formed, keeps the tasks where they are.
    EXPECT_FALSE(MorvekIsNewDay(L"2011-01-01 10:00:00", At(2011, 1, 1)));
}

TEST(DayChange, TheConditionHoldsTheTitleAsOneLiteral) {
    // The apostrophe is doubled to keep the title inside its quotes, and %2 must come through as
    // plain text and not be replaced as a format argument.
    EXPECT_EQ(MorvekGetCompletedTodoListCondition(L"[April 2026] Bob's %2 list", L"/My Tasks/Completed/"),
              L"DOCUMENT_TITLE='[April 2026] Bob''s %2 list' and DOCUMENT_LOCATION='/My Tasks/Completed/'");
}

TEST_F(TodoLists, DoneTasksMoveOncePerDayIntoTheListOfTheMonth) {
    // The second title carries an apostrophe and a %2 through the whole path, where the list of
    // the month is searched for by title.
    for (const wchar_t* title : {L"Work", L"Bob's %2 list"}) {
        SCOPED_TRACE(title);
        ComPtr<IQovDocument> list = List(title);
        // One done task at the top, and one done below an open task. The second has to stay with
        // its parent, so only "Done one" may move.
        auto fill = [&] {
            QovTodoItemArray tasks = {QOVTODOITEMDATA(L"Done one", 4, 0), QOVTODOITEMDATA(L"Open one", 0, 0)};
            tasks[1].children = {QOVTODOITEMDATA(L"Done below an open one", 4, 0)};
            ASSERT_TRUE(MorvekSetTodoItems(list.Get(), tasks));
        };
        fill();
        // No record yet (a list that came by a synchronisation): what is done in it was done today.
        EXPECT_FALSE(MorvekRunDayChange(&m_db, list.Get(), At(2026, 3, 9)));
        EXPECT_EQ(Texts(list.Get()), (std::vector<std::wstring>{L"Done one", L"Open one"}));
        EXPECT_TRUE(MorvekRunDayChange(&m_db, list.Get(), At(2026, 3, 10)));
        EXPECT_EQ(Texts(list.Get()), std::vector<std::wstring>{L"Open one"});
        EXPECT_FALSE(MorvekRunDayChange(&m_db, list.Get(), At(2026, 3, 10, 18))) << "the same day again";

        fill();
        // The second move in March; it has to go into the list that the move on the 10th made.
        EXPECT_TRUE(MorvekRunDayChange(&m_db, list.Get(), At(2026, 3, 11)));
        fill();
        // A malformed record does not stop the done tasks from moving.
        m_db.SetMeta(L"QovTasksMCT", MorvekGetDayChangeKey(list.Get()), L"2026-04-02 xx:yy");
        // The broken record even names 2 April, the day passed in. Since it cannot be read as a
        // time, the day counts as new and the tasks move.
        EXPECT_TRUE(MorvekRunDayChange(&m_db, list.Get(), At(2026, 4, 2)));

        std::vector<ComPtr<IQovDocument>> completed;
        MorvekGetTodoListDocuments(&m_db, MorvekGetCompletedTodoListLocation(), completed);
        std::vector<std::wstring> titles;
        for (const ComPtr<IQovDocument>& doc : completed) {
            // In the second round the completed lists made for "Work" are still in the base, so
            // lists of the other title are passed over.
            if (MorvekGetDocumentTitle(doc.Get()).find(title) == std::wstring::npos) continue;
            titles.push_back(MorvekGetDocumentTitle(doc.Get()));
            EXPECT_TRUE(MorvekIsCompletedTodoList(doc.Get()));
        }
        // Sorted because the order in which the base returns the lists is not part of the test;
        // "[April" comes before "[March".
        std::sort(titles.begin(), titles.end());
        // March's list found again by its title the second time, April's made.
        EXPECT_EQ(titles, (std::vector<std::wstring>{L"[April 2026] " + std::wstring(title),
                                                     L"[March 2026] " + std::wstring(title)}));
        for (const ComPtr<IQovDocument>& doc : completed) {
            if (MorvekGetDocumentTitle(doc.Get()) == L"[March 2026] " + std::wstring(title)) {
                // The tasks of 10 and 11 March are both here: equal texts are added again and not
                // merged.
                EXPECT_EQ(Texts(doc.Get()), (std::vector<std::wstring>{L"Done one", L"Done one"}));
            }
        }
    }
}

TEST_F(TodoLists, NothingMovesOutOfACompletedListOrWithoutADoneTopLevelTask) {
    ComPtr<IQovDocument> completed = NewDoc(MorvekGetCompletedTodoListLocation(), L"[March 2026] Work");
    MorvekSetCompletedTodoList(completed.Get(), TRUE);
    ASSERT_TRUE(MorvekSetTodoItems(completed.Get(), {QOVTODOITEMDATA(L"Done", 4, 0)}));
    // The list is already a completed one. Its done task stays although the date passed in lies in
    // the month after the one in its title.
    EXPECT_FALSE(MorvekMoveCompletedItems(&m_db, completed.Get(), At(2026, 4, 1)));
    EXPECT_EQ(Texts(completed.Get()), std::vector<std::wstring>{L"Done"});

    ComPtr<IQovDocument> list = List(L"Home");
    QovTodoItemArray tasks = {QOVTODOITEMDATA(L"Open", 0, 0)};
    tasks[0].children = {QOVTODOITEMDATA(L"Done below", 4, 0)};
    ASSERT_TRUE(MorvekSetTodoItems(list.Get(), tasks));
    // The only done task lies below an open one, so nothing at the top level can move.
    EXPECT_FALSE(MorvekMoveCompletedItems(&m_db, list.Get(), At(2026, 4, 1)));
    std::vector<ComPtr<IQovDocument>> made;
    MorvekGetTodoListDocuments(&m_db, MorvekGetCompletedTodoListLocation(), made);
    // The one list found is "[March 2026] Work", made at the start of this test.
    EXPECT_EQ(made.size(), 1u) << "no completed list for Home";
}

TEST_F(TodoLists, TodaysEventsJoinTheRecordsUnlessATaskLinksToThemAlready) {
    const CQovDateTime today = At(2026, 5, 4);
    ComPtr<IDispatch> d;
    ASSERT_HRESULT_SUCCEEDED(m_engine->CreateCalendarEvent(CQovBstr(L"Dentist"), At(2026, 5, 4, 10), At(2026, 5, 4, 11), &d));
    ASSERT_HRESULT_SUCCEEDED(m_engine->CreateCalendarEvent(CQovBstr(L"Standup"), At(2026, 5, 4, 9), At(2026, 5, 4, 10), &d));
    ASSERT_HRESULT_SUCCEEDED(m_engine->CreateCalendarEvent(CQovBstr(L"Tomorrow"), At(2026, 5, 5, 9), At(2026, 5, 5, 10), &d));
    std::vector<ComPtr<IQovCalendarEvent>> events;
    // The range runs from 0:00 to 23:00 on 4 May, so the event on the 5th is left out and two
    // remain.
    ASSERT_TRUE(m_db.GetCalendarEvents(At(2026, 5, 4, 0), At(2026, 5, 4, 23), events));
    ASSERT_EQ(events.size(), 2u);
    std::wstring standup;
    // The standup is found by its title, so the order in which the base returns the events does
    // not matter.
    for (const auto& event : events) {
        CQovBstr title;
        event->get_Title(title.Address());
        if (title.Text() == L"Standup") standup = MorvekGetObjectName(event.Get());
    }
    ASSERT_FALSE(standup.empty());
    QovTodoItemArray records = {QOVTODOITEMDATA(L"Meetings", 0, 0)};
    QOVTODOITEMDATA linked(L"Prepare the standup", 0, 0);
    // The link is in upper case and sits on a child task, so the search has to ignore letter case
    // and look below the top level.
    linked.links = {wstr::Upper(standup)};
    records[0].children = {linked};
    ASSERT_TRUE(MorvekAddTodayEventItems(&m_db, today, records));
    // "Meetings" and the new "Dentist" make two. The standup is already linked below "Meetings",
    // and the third event belongs to the next day.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].text, L"Dentist");
    EXPECT_EQ(records[1].completion, 0);
    EXPECT_EQ(records[1].priority, 1);
    ASSERT_EQ(records[1].links.size(), 1u);
    // Without a base the call reports FALSE.
    EXPECT_FALSE(MorvekAddTodayEventItems(nullptr, today, records));
}

}  // namespace
