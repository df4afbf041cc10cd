// The real QovTasks.exe as a new user meets it in the first hour: tasks typed with the next blank
// row left open, as Enter leaves it, reach the knowledge base by the window's own save timer; and
// two knowledge bases synchronised through a folder (the program's tray Sync on one, the sync
// process started from here on the other) keep what each window holds: a list deleted on the
// other base keeps its window's unsaved tasks, a received list keeps today's done tasks, each base
// keeps one default list, the user's own list before an untouched empty one, and a base whose only
// list a sync deletes gets a new default list. What is stored is read here, mostly after the
// process is killed.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MorvekTodoLists.h"
#include "app/TodoDlg.h"
#include "foundation/QovSettings.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekPrograms.h"
#include "tests/app/program/program_windows.h"
#include "tests/app/program/two_bases.h"
#include "tests/support/kb_fixture.h"
#include "tests/app/program/program_base.h"
#include "tests/support/real_program.h"
#include "winlayer/strings.h"

namespace {

using qtest::RealProgram;
using qtest::WaitFor;

using qtest::kFirstDefaultList;
using qtest::kFirstList;
using qtest::kOneSavePeriod;
using qtest::HeldWrite;
using qtest::TwoBases;

TEST_F(TwoBases, TasksTypedWithTheNextRowOpenAreStoredWithinOneSavePeriodBeforeAndAfterASync) {
    {
        RealProgram program(On(m_here));
        ASSERT_TRUE(program.Started());
        HWND tree = TreeOf(program, kFirstList);
        ASSERT_TRUE(tree) << "no todo window";
        ASSERT_TRUE(TypeAndLeaveTheNextRowOpen(tree, L"Buy milk"));
        EXPECT_TRUE(WaitFor([&] { return Stored(m_here, kFirstList, L"Buy milk"); }, kOneSavePeriod))
            << "not stored while the next row is open";
        EXPECT_TRUE(qtest::TreeEdit(tree)) << "the next row did not stay open";
        program.Kill();
    }
    RealProgram program(On(m_here));
    HWND tree = TreeOf(program, kFirstList);
    ASSERT_TRUE(tree) << "the list is not back";
    EXPECT_EQ(program.Shape(tree), L"Buy milk <New Task>");

    // The other base gets the list, adds a task and sends it; the sync here changes the shown list
    // while its next row is open.
    ASSERT_TRUE(TypeAndLeaveTheNextRowOpen(tree, L"Bread"));
    ASSERT_TRUE(WaitFor([&] { return Stored(m_here, kFirstList, L"Bread"); }, kOneSavePeriod));
    ASSERT_TRUE(SyncHere());
    ASSERT_TRUE(SyncThere());
    ASSERT_NO_FATAL_FAILURE(AddTaskElsewhere(m_there, L"From there"));
    ASSERT_TRUE(SyncThere());
    ASSERT_TRUE(SyncHere());
    EXPECT_TRUE(WaitFor([&] { return Tasks(program, tree) == L"Buy milk Bread From there"; }, 5000))
        << "not reloaded: " << testing::PrintToString(program.Shape(tree));
    ASSERT_TRUE(TypeAndLeaveTheNextRowOpen(tree, L"Eggs"));
    EXPECT_TRUE(WaitFor([&] { return Stored(m_here, kFirstList, L"Eggs"); }, kOneSavePeriod))
        << "not stored after the sync changed the list";
    program.Kill();
    EXPECT_EQ(Lists(m_here), (std::vector<std::wstring>{L"New todo list: Buy milk Bread From there Eggs"}));
}

TEST_F(TwoBases, AListThatTheSyncDeletesKeepsItsWindowsUnsavedTasksInAListOfItsOwn) {
    const std::wstring kept = std::wstring(kFirstList) + L" (kept after it was deleted elsewhere)";
    qtest::LogTail log(qtest::ProgramDataFile(L".log"));
    RealProgram program(On(m_here));
    HWND tree = TreeOf(program, kFirstList);
    ASSERT_TRUE(tree) << "no todo window";
    ASSERT_TRUE(TypeAndLeaveTheRow(tree, L"Buy milk"));
    ASSERT_TRUE(WaitFor([&] { return Stored(m_here, kFirstList, L"Buy milk"); }, kOneSavePeriod));
    ASSERT_NO_FATAL_FAILURE(DeleteTheListThere());

    // A task the window holds unsaved when the sync deletes the list (a list changed here since the
    // last exchange would be sent back): a write held here keeps the window's save from storing it,
    // and the program is held before that write ends, until the sync has deleted the list.
    auto write = std::make_unique<HeldWrite>(m_here);
    ASSERT_TRUE(write->Held());
    ASSERT_TRUE(TypeAndLeaveTheRow(tree, L"Call Anna"));
    qtest::HeldWindowThread held(tree);
    ASSERT_TRUE(held.Held());
    write.reset();
    ASSERT_FALSE(Stored(m_here, kFirstList, L"Call Anna")) << "stored before the sync";
    ASSERT_TRUE(m_syncs.After(
        [&] {
            MorvekStartSync(m_here, TRUE);
            WaitFor([&] { return Lists(m_here).empty(); }, 60000);
            held.Release();
        },
        {m_here, m_there}));

    // Kept by the save that was held or by the sync's end, which then makes it the default list.
    ASSERT_TRUE(WaitFor([&] { return program.Window(kept + L"(default)") != nullptr; }))
        << "the window does not show the kept list as the default list: "
        << testing::PrintToString(qtest::VisibleTitles(program.Id()));
    // The user is told where the tasks are.
    EXPECT_TRUE(log.Has(L"Told the user: The list \"New todo list\" was deleted elsewhere (by a synchronisation or "
                        L"another program) while this window held changes. They are kept in the new list \"" + kept + L"\"."))
        << log.Text();
    program.Kill();
    EXPECT_EQ(Lists(m_here), (std::vector<std::wstring>{kept + L": Buy milk Call Anna"}));
    EXPECT_EQ(DefaultLists(m_here), 1);

    RealProgram again(On(m_here));
    HWND back = TreeOf(again, kept);
    ASSERT_TRUE(back) << "the kept list is not shown at the next start";
    EXPECT_EQ(again.Shape(back), L"Buy milk Call Anna <New Task>");
}

TEST_F(TwoBases, AReceivedListKeepsTodaysDoneTasksAndEachBaseKeepsOneDefaultList) {
    // Each base's first start makes its first list, its default list.
    {
        RealProgram there(On(m_there));
        ASSERT_TRUE(TreeOf(there, kFirstList)) << "no list over there";
        ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
        ASSERT_NE(there.Wait(), -1);
    }
    {
        RealProgram here(On(m_here));
        HWND tree = TreeOf(here, kFirstList);
        ASSERT_TRUE(tree) << "no list here";
        ASSERT_TRUE(TypeAndLeaveTheRow(tree, L"Paid the rent"));
        qtest::SelectTreeItem(tree, qtest::TreeRoot(tree));
        qtest::TreeCommand(tree, ID_TASK_DONE);
        ASSERT_TRUE(TypeAndLeaveTheRow(tree, L"Call Anna"));
        ASSERT_TRUE(WaitFor([&] { return Stored(m_here, kFirstList, L"Call Anna"); }, kOneSavePeriod));
        ASSERT_TRUE(SyncHere());
        here.Kill();
    }

    // Over there the program receives the list and shows it: today's done task stays.
    RealProgram there(On(m_there));
    ASSERT_TRUE(TreeOf(there, kFirstList));
    ASSERT_TRUE(SyncHere());
    ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_SHOW_ALL_TODO_LISTS, 0);
    // One of the two first lists stays the default.
    const std::wstring marked = std::wstring(kFirstList) + L"(default)";
    HWND plain = nullptr, defaultList = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (plain = there.Window(kFirstList)) && (defaultList = there.Window(marked)); }))
        << "not one list and one default list";
    EXPECT_FALSE(there.Window(marked, defaultList)) << "two default lists";
    HWND received = nullptr;
    for (HWND todo : {plain, defaultList})
        if (todo && there.Shape(RealProgram::TreeOf(todo)).find(L"Paid the rent") != std::wstring::npos) received = todo;
    ASSERT_TRUE(received) << "today's done task is not shown";
    EXPECT_TRUE(Stored(m_there, kFirstList, L"Paid the rent"));
    EXPECT_EQ(Lists(m_there, MorvekGetCompletedTodoListLocation()), std::vector<std::wstring>{});
    EXPECT_EQ(DefaultLists(m_there), 1);
    there.Kill();

    // Back here, after both bases have exchanged again: the same.
    ASSERT_TRUE(SyncThere());
    RealProgram here(On(m_here));
    ASSERT_TRUE(WaitFor([&] { return qtest::QovTasksMainWindow() != nullptr; }));
    ASSERT_TRUE(SyncHere());
    // Both lists are here now, each of them received marked default.
    EXPECT_EQ(Lists(m_here).size(), 2u);
    EXPECT_TRUE(WaitFor([&] { return DefaultLists(m_here) == 1; }, 5000));
    EXPECT_TRUE(Stored(m_here, kFirstList, L"Paid the rent"));
    EXPECT_EQ(Lists(m_here, MorvekGetCompletedTodoListLocation()), std::vector<std::wstring>{});
    here.Kill();
}

TEST_F(TwoBases, AfterTheFirstSyncTheListHoldingTheUsersTaskIsTheOneDefaultListOnBothBases) {
    // The user types into the list with the higher GUID.
    std::wstring own, other;
    ASSERT_NO_FATAL_FAILURE(FirstStartOnBoth(own, other));
    const std::wstring kept = std::wstring(kFirstList) + L": Buy milk";
    {
        RealProgram program(On(own));
        HWND tree = TreeOf(program, kFirstList);
        ASSERT_TRUE(tree);
        ASSERT_TRUE(TypeAndLeaveTheRow(tree, L"Buy milk"));
        ASSERT_TRUE(WaitFor([&] { return Stored(own, kFirstList, L"Buy milk"); }, kOneSavePeriod));
        ASSERT_TRUE(SyncOf(own));
        ASSERT_TRUE(Exit(program));
    }
    // Each base's running program receives the other's list.
    for (const std::wstring& base : {other, own}) {
        RealProgram program(On(base));
        ASSERT_TRUE(TreeOf(program, kFirstList));
        ASSERT_TRUE(SyncOf(base));
        EXPECT_EQ(Lists(base).size(), 2u) << "the other base's list is not there";
        EXPECT_TRUE(WaitFor([&] { return Defaults(base) == std::vector<std::wstring>{kept}; }, 5000))
            << testing::PrintToString(base) << " keeps as its default: " << testing::PrintToString(Defaults(base));
        ASSERT_TRUE(Exit(program));
    }
}

TEST_F(TwoBases, ASyncThatDeletesTheOnlyListGivesTheRunningProgramANewDefaultList) {
    RealProgram program(On(m_here));
    HWND first = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (first = program.Window(kFirstDefaultList)) != nullptr; })) << "no default list";
    const std::vector<std::wstring> deleted = Guids(m_here);
    ASSERT_EQ(deleted.size(), 1u);
    // The next sync here deletes it here.
    ASSERT_NO_FATAL_FAILURE(DeleteTheListThere());
    ASSERT_TRUE(SyncHere());

    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(first) && program.Window(kFirstDefaultList); }, 5000))
        << "no new default list shown: " << testing::PrintToString(qtest::VisibleTitles(program.Id()));
    const std::vector<std::wstring> now = Guids(m_here);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], deleted[0]);
    EXPECT_EQ(DefaultLists(m_here), 1);
}

}  // namespace
