// Texts of any length typed into the real QovTasks.exe are the user's as typed: a task of more than
// 65,535 units stored by another writer still counts as the text of its level, so the same text
// typed again is refused, not stored as a second task. What is stored is read here.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/program/two_bases.h"

namespace {

using qtest::kFirstList;
using qtest::OpenEditText;
using qtest::RealProgram;
using qtest::WaitFor;

using TypingRoutes = qtest::TwoBases;

TEST_F(TypingRoutes, AVeryLongTaskTypedAgainIsRefusedAsItsLevelHasIt) {
    {
        RealProgram program(On(m_here));
        ASSERT_TRUE(TreeOf(program, kFirstList)) << "no todo window";
        ASSERT_TRUE(Exit(program));
    }
    const std::wstring stored = L"Long" + std::wstring(70000, L'x') + L" end";
    ASSERT_TRUE(qtest::WithBaseLists(m_here, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
        ASSERT_EQ(lists.size(), 1u);
        ASSERT_TRUE(MorvekSetTodoItems(lists[0].Get(), {QOVTODOITEMDATA(stored, 0, 0)}));
    }));
    RealProgram program(On(m_here));
    HWND tree = TreeOf(program, kFirstList);
    ASSERT_TRUE(tree) << "no todo window";
    ASSERT_TRUE(WaitFor([&] { return qtest::TreeRoot(tree) != qtest::TreeLast(tree); })) << "the task is not shown";

    // The same text into the new-task row, and Enter.
    qtest::SelectTreeItem(tree, qtest::TreeLast(tree));
    if (!qtest::TreeEdit(tree)) ::SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(qtest::TreeLast(tree)));
    ASSERT_TRUE(WaitFor([&] { return qtest::TreeEdit(tree) != nullptr; }, 5000)) << "no row to type into";
    ::SendMessageW(qtest::TreeEdit(tree), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(stored.c_str()));
    ::SendMessageW(qtest::TreeEdit(tree), WM_KEYDOWN, VK_RETURN, 1);
    // Refused, the text comes back to be corrected; taken, a second task and the next row stand.
    const auto rows = [&] { return ::SendMessageW(tree, TVM_GETCOUNT, 0, 0); };
    ASSERT_TRUE(WaitFor([&] { return OpenEditText(tree) == stored || rows() >= 3; }, 5000)) << "Enter did nothing";
    EXPECT_EQ(rows(), 2) << "the same text is a second task";
    EXPECT_TRUE(OpenEditText(tree) == stored) << "not given back: the edit holds " << OpenEditText(tree).size() << " units";
    // The user leaves it.
    if (HWND edit = qtest::TreeEdit(tree)) ::SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 1);
    ASSERT_TRUE(WaitFor([&] { return !qtest::TreeEdit(tree); }, 5000)) << "Escape left the edit open";

    ::PostMessageW(program.ListWindow(kFirstList), WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    ASSERT_TRUE(Exit(program));
    const std::vector<std::wstring> tasks = TasksOf(m_here);
    EXPECT_EQ(tasks.size(), 1u) << "the same text was stored twice";
    EXPECT_TRUE(!tasks.empty() && tasks[0] == stored);
}

}  // namespace
