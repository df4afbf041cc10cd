// The real QovTasks.exe and its knowledge-base folder going away (a removable drive, a share or a
// cloud folder offline): what is typed meanwhile reaches the base once the folder is back, and a
// start while it is away makes no new, empty base in its place; a first start on a new path does.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MorvekTodoLists.h"
#include "app/QovTasksOpenBase.h"
#include "app/TodoDlg.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekTodoItems.h"
#include "tests/app/program/base_folder.h"
#include "tests/app/program/program_base.h"
#include "tests/support/real_program.h"
#include "tests/support/scratch_app.h"
#include "tests/support/test_process.h"
#include "tests/support/unix_side.h"
#include "winlayer/strings.h"

namespace {

using qtest::BaseFolder;
using qtest::RealProgram;
using qtest::WaitFor;

constexpr const wchar_t* kListTitle = qtest::kFirstListTitle;

TEST_F(BaseFolder, WhatIsTypedWhileTheFolderIsAwayIsStoredOnceItIsBackAndExitLosesNothing) {
    RealProgram program(Arguments());
    HWND todo = TypedWhileAway(program);
    ASSERT_TRUE(todo);
    ASSERT_TRUE(MoveFolder("kb.away", "kb"));

    // The window's own save timer, a few periods at most.
    EXPECT_TRUE(WaitFor([&] { return StoredHas(L"While away"); }, 3 * QOV_TODO_SAVE_PERIOD_MS + 5000))
        << "not stored once the folder is back";
    EXPECT_TRUE(WaitFor([&] { return qtest::NoticeOf(todo).empty(); })) << qtest::NoticeOf(todo);
    ASSERT_TRUE(Type(RealProgram::TreeOf(todo), L"After"));
    ExpectExitWithoutLoss(program);
    EXPECT_TRUE(StoredHas(L"After"));
    EXPECT_TRUE(StoredHas(L"While away"));
}

// Back as another copy of the base (restored from elsewhere, its list changed there): the program
// opens the base again, and its window's tasks are stored beside the changed list, as after any
// change made elsewhere.
TEST_F(BaseFolder, AFolderBackAsAnotherCopyIsOpenedAgainAndTheWindowKeepsItsTasks) {
    RealProgram program(Arguments());
    HWND todo = TypedWhileAway(program);
    ASSERT_TRUE(todo);

    const std::string dir = qtest::UnixPath(m_dir.Path());
    const std::wstring copy = m_dir.Path() + L"kb.copy\\";
    ASSERT_TRUE(qtest::RunUnix(L"cp", {"-a", dir + "/kb.away", dir + "/kb.copy"},
                               [&] { return qtest::FileExists(copy + L"store.lock"); }));
    ASSERT_TRUE(qtest::WithBaseLists(copy, [](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
        ASSERT_EQ(lists.size(), 1u);
        QovTodoItemArray items;
        ASSERT_TRUE(MorvekGetTodoItems(lists[0].Get(), items));
        items.emplace_back(L"Elsewhere", 0, 0);
        ASSERT_TRUE(MorvekSetTodoItems(lists[0].Get(), items));
    }));
    ASSERT_TRUE(MoveFolder("kb.copy", "kb"));

    EXPECT_TRUE(WaitFor([&] { return StoredHas(L"While away"); }, 3 * QOV_TODO_SAVE_PERIOD_MS + 5000))
        << "not stored once the folder is back: " << wstr::ToUtf8(qtest::NoticeOf(todo));
    ExpectExitWithoutLoss(program);
    const std::wstring lists = AllLists();
    EXPECT_NE(lists.find(L"Before Elsewhere; "), std::wstring::npos) << wstr::ToUtf8(lists);
    EXPECT_NE(lists.find(L": Before While away; "), std::wstring::npos) << wstr::ToUtf8(lists);
}

TEST_F(BaseFolder, AStartWhileTheFolderOfAKnownBaseIsAwayMakesNoEmptyBaseAndSaysSo) {
    {
        RealProgram first(Arguments());
        ASSERT_TRUE(ListWithStoredTask(first, L"Kept"));
        first.Kill();
    }
    ASSERT_TRUE(::MoveFileW(Base().c_str(), Away().c_str()));

    qtest::ChildProcess start;
    ASSERT_TRUE(start.Start(CommandLine()));
    std::vector<std::wstring> boxes;
    EXPECT_EQ(start.WaitAnsweringBoxes(60000, boxes), static_cast<DWORD>(QOVTASKS_EXIT_BASE_NOT_OPENED));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(Base()), std::wstring::npos) << wstr::ToUtf8(boxes[0]);
    EXPECT_NE(boxes[0].find(L"drive connected"), std::wstring::npos) << wstr::ToUtf8(boxes[0]);
    EXPECT_FALSE(qtest::FolderExists(Base())) << "an empty base was made in its place";

    // Back, it opens as it was.
    ASSERT_TRUE(::MoveFileW(Away().c_str(), Base().c_str()));
    RealProgram again(Arguments());
    HWND todo = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (todo = again.ListWindow(kListTitle)) != nullptr; }, 60000));
    EXPECT_TRUE(WaitFor([&] { return again.Shape(RealProgram::TreeOf(todo)).find(L"Kept") != std::wstring::npos; }));
}

TEST_F(BaseFolder, AFirstStartOnANewPathMakesTheBaseWithEveryMissingLevel) {
    const std::wstring base = m_dir.Path() + L"new\\deeper\\kb\\";
    RealProgram program(L"/DatabasePath=" + base);
    ASSERT_TRUE(WaitFor([&] { return program.ListWindow(kListTitle) != nullptr; }, 60000))
        << "no list on a first start";
    program.Kill();
    EXPECT_TRUE(qtest::FileExists(base + L"store.lock"));
}

}  // namespace
