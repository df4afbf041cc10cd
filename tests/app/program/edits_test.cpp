// What the user types into the real QovTasks.exe is the user's, whatever happens around the edit:
// text standing in the new-task row keeps the only list a sync deletes, with a window shown then
// and after a restart; a correction typed into a refused text goes on where the caret stood after
// a save refilled the tree; a long text stored by another writer survives F2 and Enter, and pastes
// of any length or of several lines are stored whole; a list made from the tray takes the keys
// typed next. What is stored is read here.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/program/two_bases.h"
#include "tests/support/clipboard_text.h"

namespace {

using qtest::kFirstDefaultList;
using qtest::kFirstList;
using qtest::OpenEditText;
using qtest::RealProgram;
using qtest::WaitFor;

// Keys as the open edit gets them from the keyboard: a key going down, then characters.
void KeyInto(HWND tree, UINT vk) { ::SendMessageW(qtest::TreeEdit(tree), WM_KEYDOWN, vk, 1); }
void CharsInto(HWND tree, const std::wstring& chars) {
    for (wchar_t c : chars) ::SendMessageW(qtest::TreeEdit(tree), WM_CHAR, c, 1);
}

class Edits : public qtest::TwoBases {
protected:
    std::vector<std::wstring> TasksHere() { return TasksOf(m_here); }
    // The window's own save, now.
    static void SaveNow(RealProgram& program) {
        ::PostMessageW(program.ListWindow(kFirstList), WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    }
    // The blank row's edit, opened as a click on it opens it.
    static bool OpenTheNewTaskRow(HWND tree) {
        if (qtest::TreeEdit(tree)) return true;
        qtest::SelectTreeItem(tree, qtest::TreeLast(tree));
        ::SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(qtest::TreeLast(tree)));
        return WaitFor([&] { return qtest::TreeEdit(tree) != nullptr; }, 5000);
    }
};

// The only list is deleted on the other base while "Typed, no Enter" stands in the new-task row
// here: the sync keeps the window, on a list of its own that is the one default list, with the text
// still in the edit; Exit stores it, and the next start shows that list.
TEST_F(Edits, TextInTheNewTaskRowKeepsTheOnlyListASyncDeletesAndAWindowIsShownAfterARestart) {
    const std::wstring kept = std::wstring(kFirstList) + L" (kept after it was deleted elsewhere)";
    const std::wstring typed = L"Typed, no Enter";
    {
        RealProgram program(On(m_here));
        HWND first = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (first = program.Window(kFirstDefaultList)) != nullptr; })) << "no default list";
        HWND tree = RealProgram::TreeOf(first);
        ASSERT_NO_FATAL_FAILURE(DeleteTheListThere());
        ASSERT_TRUE(OpenTheNewTaskRow(tree));
        ::SendMessageW(qtest::TreeEdit(tree), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
        ASSERT_TRUE(SyncHere());

        HWND window = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (window = program.Window(kept + L"(default)")) != nullptr; }))
            << "no window shows the kept list as the default list: "
            << testing::PrintToString(qtest::VisibleTitles(program.Id()));
        EXPECT_EQ(OpenEditText(RealProgram::TreeOf(window)), typed) << "the typed text is gone";
        EXPECT_EQ(Lists(m_here), std::vector<std::wstring>{kept + L":"});
        EXPECT_EQ(DefaultLists(m_here), 1);
        ASSERT_TRUE(Exit(program));
    }
    EXPECT_EQ(Lists(m_here), std::vector<std::wstring>{kept + L": " + typed});
    RealProgram again(On(m_here));
    HWND tree = TreeOf(again, kept);
    ASSERT_TRUE(tree) << "no window after a restart: " << testing::PrintToString(qtest::VisibleTitles(again.Id()));
    EXPECT_TRUE(WaitFor([&] { return again.Shape(tree) == typed + L" <New Task>"; }, 5000)) << again.Shape(tree);
}

// F2 on a task, its sibling's text and Enter: refused, the edit gives it back. The user goes on
// correcting it (the caret to the end, "pple"); the list has changed elsewhere, so the save merges
// the window's tasks with it and refills the tree: the edit comes back as the user left it, and the
// next key goes on from there.
TEST_F(Edits, ACorrectionTypedIntoARefusedTextGoesOnWhereTheCaretStoodAfterASaveRefillsTheTree) {
    RealProgram program(On(m_here));
    HWND tree = TreeOf(program, kFirstList);
    ASSERT_TRUE(tree) << "no todo window";
    ASSERT_TRUE(TypeAndLeaveTheRow(tree, L"Milk"));
    SaveNow(program);
    ASSERT_TRUE(WaitFor([&] { return TasksHere() == std::vector<std::wstring>{L"Milk"}; })) << "not saved";
    ASSERT_NO_FATAL_FAILURE(AddTaskElsewhere(m_here, L"From elsewhere"));
    ASSERT_TRUE(TypeAndLeaveTheRow(tree, L"a"));
    ASSERT_TRUE(qtest::TypeTask(tree, qtest::TreeRoot(tree), L"a"));
    ASSERT_TRUE(WaitFor([&] { return OpenEditText(tree) == L"a"; }, 5000)) << "the refused text is gone";
    KeyInto(tree, VK_END);
    CharsInto(tree, L"pple");
    ASSERT_EQ(OpenEditText(tree), L"apple");

    SaveNow(program);
    ASSERT_TRUE(WaitFor([&] { return Tasks(program, tree).find(L"From elsewhere") != std::wstring::npos; }))
        << "the tree shows no other version: " << wstr::ToUtf8(program.Shape(tree));
    EXPECT_EQ(OpenEditText(tree), L"apple");
    CharsInto(tree, L"s");
    EXPECT_EQ(OpenEditText(tree), L"apples");
    KeyInto(tree, VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return !qtest::TreeEdit(tree); }, 5000)) << "the edit did not end";
    SaveNow(program);
    EXPECT_TRUE(WaitFor([&] { return Stored(m_here, kFirstList, L"apples"); })) << testing::PrintToString(Lists(m_here));
    program.Kill();
    EXPECT_EQ(Lists(m_here), std::vector<std::wstring>{L"New todo list: apples a From elsewhere"});
}

// A task of 300 units stored by another writer survives F2 and Enter whole; a paste of 10,000
// characters into the new-task row is stored whole, and a paste of several lines is stored as one
// task with its line breaks as blanks.
TEST_F(Edits, LongTextsAndPastesOfSeveralLinesAreStoredWhole) {
    {
        RealProgram program(On(m_here));
        ASSERT_TRUE(TreeOf(program, kFirstList)) << "no todo window";
        ASSERT_TRUE(Exit(program));
    }
    const std::wstring stored = std::wstring(296, L's') + L" end";
    ASSERT_TRUE(qtest::WithBaseLists(m_here, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
        ASSERT_EQ(lists.size(), 1u);
        ASSERT_TRUE(MorvekSetTodoItems(lists[0].Get(), {QOVTODOITEMDATA(stored, 0, 0)}));
    }));
    const std::wstring pasted = std::wstring(9999, L'p') + L"!";
    RealProgram program(On(m_here));
    HWND tree = TreeOf(program, kFirstList);
    ASSERT_TRUE(tree) << "no todo window";
    ASSERT_TRUE(WaitFor([&] { return qtest::TreeRoot(tree) != qtest::TreeLast(tree); })) << "the task is not shown";

    // F2 and Enter, nothing changed.
    qtest::EndTreeEdit(tree);
    qtest::SelectTreeItem(tree, qtest::TreeRoot(tree));
    ::SendMessageW(tree, WM_KEYDOWN, VK_F2, 1);
    ASSERT_TRUE(WaitFor([&] { return qtest::TreeEdit(tree) != nullptr; }, 5000)) << "F2 opened no edit";
    EXPECT_TRUE(OpenEditText(tree) == stored) << "the edit shows " << OpenEditText(tree).size() << " units";
    KeyInto(tree, VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return !qtest::TreeEdit(tree); }, 5000)) << "the edit did not end";

    // Ctrl+V into the new-task row, then Enter: each paste is one task.
    for (const std::wstring& clip : {pasted, std::wstring(L"Milk\r\nBread\nEggs")}) {
        ASSERT_TRUE(OpenTheNewTaskRow(tree));
        ASSERT_TRUE(qtest::PutTextOnClipboard(clip));
        CharsInto(tree, L"\x16");
        KeyInto(tree, VK_RETURN);
        ASSERT_TRUE(WaitFor([&] { return qtest::TreeEdit(tree) && OpenEditText(tree).empty(); }, 5000))
            << "Enter opened no next row";
    }
    SaveNow(program);
    const std::vector<std::wstring> expected{stored, pasted, L"Milk Bread Eggs"};
    EXPECT_TRUE(WaitFor([&] { return TasksHere() == expected; }));
    program.Kill();
    const std::vector<std::wstring> tasks = TasksHere();
    ASSERT_EQ(tasks.size(), 3u);
    // Compared whole, told in short.
    EXPECT_TRUE(tasks[0] == stored) << "F2 and Enter changed the stored text: " << tasks[0].size() << " units";
    EXPECT_EQ(tasks[1].size(), pasted.size()) << "the paste was cut";
    EXPECT_TRUE(tasks[1] == pasted);
    EXPECT_EQ(tasks[2], L"Milk Bread Eggs");
}

// A list made from the tray's "New todo list" (its title box answered with Enter) is ready to type
// into: the keys typed next go into the row for its first task.
TEST_F(Edits, AListMadeFromTheTrayTakesTheKeysTypedNext) {
    RealProgram program(On(m_here));
    ASSERT_TRUE(TreeOf(program, kFirstList)) << "no todo window";
    ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_NEW_TODO_LIST, 0);
    std::vector<HWND> boxes;
    ASSERT_TRUE(WaitFor([&] { return !(boxes = qtest::ProcessDialogs(program.Id())).empty(); })) << "no title box";
    ::PostMessageW(boxes[0], WM_COMMAND, IDOK, 0);
    HWND made = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (made = program.Window(kFirstList)) != nullptr; })) << "no new list";
    HWND tree = RealProgram::TreeOf(made);
    // Where the keyboard's keys go: the focus of the program's window thread.
    auto focus = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        ::GetGUIThreadInfo(::GetWindowThreadProcessId(made, nullptr), &info);
        return info.hwndFocus;
    };
    ASSERT_TRUE(WaitFor([&] { return qtest::TreeEdit(tree) && focus() == qtest::TreeEdit(tree); }, 5000))
        << "the keys typed next go elsewhere";
    for (wchar_t c : std::wstring(L"Apples")) ::SendMessageW(focus(), WM_CHAR, c, 1);
    ::SendMessageW(focus(), WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageW(made, WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    EXPECT_TRUE(WaitFor([&] { return Stored(m_here, kFirstList, L"Apples"); }))
        << testing::PrintToString(Lists(m_here));
}

}  // namespace
