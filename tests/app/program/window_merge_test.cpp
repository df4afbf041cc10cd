// The real QovTasks.exe saving a list that another writer changed since its window read it: tasks
// typed while a sync changes the shown list merge into that list with the sync's, cycle after cycle,
// and no conflict copy is made; a base folder swapped for another copy of the base, whose list went
// its own way, is never written over: both versions are kept and the user is told that another copy
// was put in place.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/program/base_folder.h"
#include "tests/app/program/two_bases.h"
#include "tests/support/log_tail.h"

namespace {

using qtest::BaseFolder;
using qtest::kFirstList;
using qtest::kOneSavePeriod;
using qtest::RealProgram;
using qtest::TwoBases;
using qtest::WaitFor;

// Keys as a keyboard gives them: to whatever window of the program's thread has the focus now.
void TypeKeys(HWND window, const std::wstring& keys) {
    const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
    for (wchar_t key : keys) {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        if (::GetGUIThreadInfo(thread, &info) && info.hwndFocus)
            ::SendMessageW(info.hwndFocus, WM_CHAR, key, 1);
        ::Sleep(60);
    }
}

bool HasConflictCopy(const std::vector<std::wstring>& lists) {
    for (const std::wstring& list : lists)
        if (list.find(L"(conflict)") != std::wstring::npos) return true;
    return false;
}

TEST_F(TwoBases, TasksTypedWhileASyncChangesTheShownListAllStayInItWithoutAConflictCopy) {
    RealProgram program(On(m_here));
    HWND tree = FirstTreeWithStoredTask(program, L"Start");
    ASSERT_TRUE(tree) << "no list";
    ASSERT_TRUE(SyncHere());
    ASSERT_TRUE(SyncThere());
    std::vector<std::wstring> expected{L"Start"};
    for (int cycle = 1; cycle <= 4; ++cycle) {
        SCOPED_TRACE(cycle);
        const std::wstring there = L"There " + std::to_wstring(cycle);
        const std::wstring here = L"Here " + std::to_wstring(cycle);
        ASSERT_NO_FATAL_FAILURE(AddTaskElsewhere(m_there, there));
        ASSERT_TRUE(SyncThere());
        // Typed and not stored yet when the sync writes the other base's task into the shown list.
        ASSERT_TRUE(TypeAndLeaveTheNextRowOpen(tree, here));
        ASSERT_TRUE(SyncOf(m_here));
        ASSERT_TRUE(WaitFor([&] { return Stored(m_here, kFirstList, here) && Stored(m_here, kFirstList, there); },
                            kOneSavePeriod))
            << testing::PrintToString(Lists(m_here));
        EXPECT_FALSE(HasConflictCopy(Lists(m_here))) << testing::PrintToString(Lists(m_here));
        EXPECT_TRUE(qtest::TreeEdit(tree)) << "the next row was closed";
        ASSERT_TRUE(SyncOf(m_here));
        ASSERT_TRUE(SyncThere());
        expected.push_back(here);
        expected.push_back(there);
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_TRUE(Exit(program));
    // Each task once, in the one list, the same on both bases; the order is the merge's own.
    std::vector<std::wstring> tasks = TasksOf(m_here);
    std::sort(tasks.begin(), tasks.end());
    EXPECT_EQ(tasks, expected);
    EXPECT_EQ(Lists(m_there), Lists(m_here));
}

// Keys go wherever the focus is as each arrives: a refill that closed the row and opened a new one
// would lose those that came in between.
TEST_F(TwoBases, TheNewTaskRowOpenAcrossASyncsEndStaysOpenAndTakesTheNextKeys) {
    RealProgram program(On(m_here));
    HWND tree = FirstTreeWithStoredTask(program, L"Start");
    ASSERT_TRUE(tree) << "no list";
    HWND todo = ::GetAncestor(tree, GA_ROOT);
    ASSERT_TRUE(SyncHere());
    ASSERT_TRUE(SyncThere());
    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE(cycle);
        const std::wstring there = L"There " + std::to_wstring(cycle);
        const std::wstring typed = L"Typed " + std::to_wstring(cycle);
        ASSERT_NO_FATAL_FAILURE(AddTaskElsewhere(m_there, there));
        ASSERT_TRUE(SyncThere());
        ::SetForegroundWindow(todo);
        if (!qtest::TreeEdit(tree)) {
            qtest::SelectTreeItem(tree, qtest::TreeLast(tree));
            ::SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(qtest::TreeLast(tree)));
        }
        ASSERT_TRUE(WaitFor([&] { return qtest::TreeEdit(tree) != nullptr; }, 5000)) << "no row";
        TypeKeys(tree, typed.substr(0, 3));
        const HWND edit = qtest::TreeEdit(tree);
        // The sync's end reloads the window while its row holds what is being typed; typing goes on
        // through the reload and the moments after it.
        ASSERT_TRUE(SyncOf(m_here));
        TypeKeys(tree, typed.substr(3));
        ASSERT_TRUE(WaitFor([&] { return Tasks(program, tree).find(there) != std::wstring::npos; }, 5000))
            << "not reloaded: " << testing::PrintToString(program.Shape(tree)) << " edit "
            << testing::PrintToString(qtest::OpenEditText(tree)) << " " << testing::PrintToString(Lists(m_here));
        EXPECT_EQ(qtest::OpenEditText(tree), typed);
        EXPECT_EQ(qtest::TreeEdit(tree), edit) << "the row's edit was closed and another opened";
        ASSERT_TRUE(qtest::TypeTask(tree, nullptr, typed));
        ASSERT_TRUE(WaitFor([&] { return Stored(m_here, kFirstList, typed); }, kOneSavePeriod))
            << testing::PrintToString(Lists(m_here));
        ASSERT_TRUE(SyncOf(m_here));
        ASSERT_TRUE(SyncThere());
    }
    ASSERT_TRUE(Exit(program));
    EXPECT_FALSE(HasConflictCopy(Lists(m_here))) << testing::PrintToString(Lists(m_here));
}

// "One" stored, the folder copied, "Two" stored; another client changes the list in the copy once,
// so both copies stand at the same commit number with other contents; the copy is put in place while
// the program runs and "Three" is typed.
TEST_F(BaseFolder, AListInAnotherCopyOfTheBaseIsNeverWrittenOverAndTheUserIsToldOfTheCopy) {
    RealProgram program(Arguments());
    HWND todo = ListWithStoredTask(program, L"One");
    ASSERT_TRUE(todo);
    const std::string dir = qtest::UnixPath(m_dir.Path());
    const std::wstring copy = m_dir.Path() + L"kb.copy\\";
    ASSERT_TRUE(qtest::RunUnix(L"cp", {"-a", dir + "/kb", dir + "/kb.copy"},
                               [&] { return qtest::FileExists(copy + L"store.lock"); }));
    HWND tree = RealProgram::TreeOf(todo);
    ASSERT_TRUE(Type(tree, L"Two"));
    ::PostMessageW(todo, WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    ASSERT_TRUE(WaitFor([&] { return StoredHas(L"Two"); }));
    ASSERT_TRUE(qtest::WithBaseLists(copy, [](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
        ASSERT_EQ(lists.size(), 1u);
        QovTodoItemArray items;
        ASSERT_TRUE(MorvekGetTodoItems(lists[0].Get(), items));
        items.emplace_back(L"In the copy", 0, 0);
        ASSERT_TRUE(MorvekSetTodoItems(lists[0].Get(), items));
    }));
    qtest::LogTail log(qtest::ProgramDataFile(L".log"));
    ASSERT_TRUE(MoveFolder("kb", "kb.first"));
    ASSERT_TRUE(MoveFolder("kb.copy", "kb"));

    ASSERT_TRUE(Type(tree, L"Three"));
    ::PostMessageW(todo, WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    EXPECT_TRUE(WaitFor([&] { return StoredHas(L"Three"); }, 3 * QOV_TODO_SAVE_PERIOD_MS + 5000))
        << "not stored: " << wstr::ToUtf8(qtest::NoticeOf(todo));
    ExpectExitWithoutLoss(program);
    const std::wstring lists = AllLists();
    EXPECT_NE(lists.find(L"New todo list: One In the copy; "), std::wstring::npos) << wstr::ToUtf8(lists);
    EXPECT_NE(lists.find(L"New todo list (conflict): One Two Three; "), std::wstring::npos) << wstr::ToUtf8(lists);
    EXPECT_EQ(lists.find(L"(conflict)"), lists.rfind(L"(conflict)")) << "more than one copy: " << wstr::ToUtf8(lists);
    EXPECT_NE(log.Text().find(L"Told the user: Another copy of the knowledge base was put in place"), std::wstring::npos)
        << wstr::ToUtf8(log.Text());
}

}  // namespace
