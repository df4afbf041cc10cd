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
#include "kbclient/MorvekTodoItems.h"
#include "tests/app/program/program_base.h"
#include "tests/support/real_program.h"
#include "tests/support/scratch_app.h"
#include "tests/support/test_process.h"
#include "tests/support/unix_side.h"
#include "winlayer/strings.h"

namespace {

using qtest::RealProgram;
using qtest::WaitFor;

constexpr wchar_t kListTitle[] = L"New todo list";

class BaseFolder : public ::testing::Test {
protected:
    std::wstring Base() const { return m_dir.Path() + L"kb\\"; }
    std::wstring Arguments() const { return L"/DatabasePath=" + Base(); }
    std::wstring CommandLine() const { return L"\"" + qtest::QovTasksPath() + L"\" " + Arguments(); }

    std::wstring Away() const { return m_dir.Path() + L"kb.away\\"; }
    // Renamed behind Wine's back, as a drive or share that goes away does it (from, to: in the scratch folder).
    bool MoveFolder(const std::string& from, const std::string& to) {
        const std::string dir = qtest::UnixPath(m_dir.Path());
        return qtest::RunUnix(L"mv", {dir + "/" + from, dir + "/" + to},
                               [&] { return qtest::FolderExists(m_dir.Path() + wstr::FromUtf8(to)); });
    }

    bool StoredHas(const std::wstring& text) {
        bool found = false;
        qtest::WithBaseLists(Base(), [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            for (const ComPtr<IQovDocument>& list : lists) {
                QovTodoItemArray records;
                MorvekGetTodoItems(list.Get(), records);
                for (const QOVTODOITEMDATA& r : records) found = found || r.text == text;
            }
        });
        return found;
    }

    // Types a task as the last row and leaves the next row that opens.
    static bool Type(HWND tree, const std::wstring& text) {
        if (!qtest::TypeTask(tree, qtest::TreeLast(tree), text)) return false;
        if (!WaitFor([&] { return qtest::TreeEdit(tree) != nullptr; }, 5000)) return false;
        ::SendMessageW(qtest::TreeEdit(tree), WM_KEYDOWN, VK_ESCAPE, 1);
        return WaitFor([&] { return qtest::TreeEdit(tree) == nullptr; }, 5000);
    }

    // The program's list once it is up, with a task typed and stored by the window's save.
    HWND ListWithStoredTask(RealProgram& program, const std::wstring& text) {
        HWND todo = nullptr;
        if (!WaitFor([&] { return (todo = program.ListWindow(kListTitle)) != nullptr; }, 60000)) return nullptr;
        HWND tree = RealProgram::TreeOf(todo);
        if (!tree || !Type(tree, text)) return nullptr;
        ::PostMessageW(todo, WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
        return WaitFor([&] { return StoredHas(text); }) ? todo : nullptr;
    }

    CQovComInit m_com;
    qtest::ScratchDir m_dir{L"qovfolder"};
};

TEST_F(BaseFolder, WhatIsTypedWhileTheFolderIsAwayIsStoredOnceItIsBackAndExitLosesNothing) {
    RealProgram program(Arguments());
    HWND todo = ListWithStoredTask(program, L"Before");
    ASSERT_TRUE(todo);
    HWND tree = RealProgram::TreeOf(todo);

    ASSERT_TRUE(MoveFolder("kb", "kb.away"));
    ASSERT_TRUE(Type(tree, L"While away"));
    ::PostMessageW(todo, WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    EXPECT_TRUE(WaitFor([&] { return !qtest::NoticeOf(todo).empty(); })) << "the user is not told";
    ASSERT_TRUE(MoveFolder("kb.away", "kb"));

    // The window's own save timer, a few periods at most.
    EXPECT_TRUE(WaitFor([&] { return StoredHas(L"While away"); }, 3 * QOV_TODO_SAVE_PERIOD_MS + 5000))
        << "not stored once the folder is back";
    EXPECT_TRUE(WaitFor([&] { return qtest::NoticeOf(todo).empty(); })) << qtest::NoticeOf(todo);
    ASSERT_TRUE(Type(tree, L"After"));
    ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
    std::vector<HWND> boxes;
    WaitFor([&] { return program.Wait(0) != -1 || !(boxes = qtest::ProcessDialogs(program.Id())).empty(); }, 30000);
    EXPECT_TRUE(boxes.empty()) << "Exit offers a loss: " << wstr::ToUtf8(qtest::ChildTexts(boxes[0]));
    EXPECT_NE(program.Wait(), -1);
    EXPECT_TRUE(StoredHas(L"After"));
    EXPECT_TRUE(StoredHas(L"While away"));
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
