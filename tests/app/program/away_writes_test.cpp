// The real QovTasks.exe asked for writes while its knowledge-base folder is away: each is told, and
// what the user asked for is either stored once the folder is back or plainly not done.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MorvekTodoLists.h"
#include "app/TodoDlg.h"
#include "kbclient/MorvekDocuments.h"
#include "app/MainDlg.h"
#include "resources/QovTasksResource.h"
#include "tests/app/program/base_folder.h"
#include "tests/app/program/program_base.h"
#include "tests/support/real_program.h"
#include "tests/support/test_process.h"
#include "winlayer/strings.h"

namespace {

using qtest::BaseFolder;
using qtest::RealProgram;
using qtest::WaitFor;

// Adds to the folder fixture what these tests need: answering the program's input box from
// outside, and reading titles and default marks from the stored base instead of the windows. A
// caption can thus be checked while the folder is away and the base once it is back.
class AwayWrites : public BaseFolder {
protected:
    // Answers the program's one-line box with text.
    bool AnswerInputBox(RealProgram& program, const std::wstring& text) {
        // Filled anew by each poll below, so after the wait it holds the boxes of the last one.
        std::vector<HWND> boxes;
        if (!WaitFor([&] { return !(boxes = qtest::ProcessDialogs(program.Id())).empty(); })) return false;
        // The text is sent, so it is in the field before the posted IDOK is handled.
        HWND edit = ::FindWindowExW(boxes[0], nullptr, L"Edit", nullptr);
        if (!edit) return false;
        ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        ::PostMessageW(boxes[0], WM_COMMAND, IDOK, 0);
        // Returns once the box is gone, so that a later wait for a box cannot find this one.
        return WaitFor([&] { return qtest::ProcessDialogs(program.Id()).empty(); });
    }

    // "title(default)" for the default list, "title" for the others, as stored.
    std::wstring StoredTitles() {
        std::wstring out;
        qtest::WithBaseLists(Base(), [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            for (const ComPtr<IQovDocument>& list : lists)
                out += MorvekGetDocumentTitle(list.Get()) + (MorvekIsDefaultTodoList(list.Get()) ? L"(default)" : L"") +
                       L"; ";
        });
        return out;
    }
    // Reads the base again on each call, so it can be polled. An absent part also gives false when
    // nothing was read, so a test for absence needs one for presence beside it.
    bool StoredTitlesHave(const std::wstring& part) { return StoredTitles().find(part) != std::wstring::npos; }

    // After the folder is back, within a few save periods.
    static constexpr DWORD kBackMs = 3 * QOV_TODO_SAVE_PERIOD_MS + 5000;
};

TEST_F(AwayWrites, ATitleGivenWhileTheFolderIsAwayIsShownToldAndStoredOnceItIsBack) {
    RealProgram program(Arguments());
    HWND todo = ListWithStoredTask(program, L"Before");
    ASSERT_TRUE(todo);
    // Moved only after the task is stored, which leaves the title as the write that meets the
    // missing folder.
    ASSERT_TRUE(MoveFolder("kb", "kb.away"));

    ::PostMessageW(todo, WM_COMMAND, ID_TODO_CHANGE_TITLE, 0);
    ASSERT_TRUE(AnswerInputBox(program, L"Groceries"));
    EXPECT_TRUE(WaitFor([&] { return program.ListWindow(L"Groceries") == todo; })) << "the caption lost the title";
    EXPECT_TRUE(WaitFor([&] { return !qtest::NoticeOf(todo).empty(); })) << "not told";

    ASSERT_TRUE(MoveFolder("kb.away", "kb"));
    EXPECT_TRUE(WaitFor([&] { return StoredTitlesHave(L"Groceries"); }, kBackMs)) << wstr::ToUtf8(StoredTitles());
    EXPECT_TRUE(WaitFor([&] { return qtest::NoticeOf(todo).empty(); })) << wstr::ToUtf8(qtest::NoticeOf(todo));
    ExpectExitWithoutLoss(program);
    // Looked up after Exit, so a last save cannot have undone it. The closing "; " makes the title
    // end right after the mark, which the list kept through the renaming.
    EXPECT_TRUE(StoredTitlesHave(L"Groceries(default); ")) << wstr::ToUtf8(StoredTitles());
}

TEST_F(AwayWrites, ADefaultMarkGivenWhileTheFolderIsAwayIsShownToldAndStoredOnceItIsBack) {
    RealProgram program(Arguments());
    ASSERT_TRUE(ListWithStoredTask(program, L"Before"));
    ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_NEW_TODO_LIST, 0);
    ASSERT_TRUE(AnswerInputBox(program, L"Second"));
    HWND second = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (second = program.Window(L"Second")) != nullptr; }));
    ASSERT_TRUE(Type(RealProgram::TreeOf(second), L"Second's"));
    ::PostMessageW(second, WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    // The second list must be in the base before the folder goes, so that only the mark is left to
    // store.
    ASSERT_TRUE(WaitFor([&] { return StoredHas(L"Second's"); }));
    ASSERT_TRUE(MoveFolder("kb", "kb.away"));

    ::PostMessageW(second, WM_COMMAND, ID_TODO_SET_DEFAULT, 0);
    EXPECT_TRUE(WaitFor([&] { return program.Window(L"Second(default)") == second; })) << "no mark shown";
    EXPECT_TRUE(WaitFor([&] { return !qtest::NoticeOf(second).empty(); })) << "not told";

    ASSERT_TRUE(MoveFolder("kb.away", "kb"));
    EXPECT_TRUE(WaitFor([&] { return StoredTitlesHave(L"Second(default)") && !StoredTitlesHave(L"list(default)"); },
                        kBackMs))
        << wstr::ToUtf8(StoredTitles());
    ExpectExitWithoutLoss(program);
}

}  // namespace
