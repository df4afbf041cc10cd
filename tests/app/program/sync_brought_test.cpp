// Two knowledge bases synchronised through one folder while the real QovTasks.exe runs on one of
// them, on what a sync brings: whoever started the sync, its conflict copies and new lists are told
// and one click on the balloon shows them; a conflict copy the user emptied and closed goes, on
// both bases, while any other emptied list stays; and after two fresh bases first meet, both keep
// the same default list, the one holding the user's task.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/MorvekTodoLists.h"
#include "kbclient/MorvekDocuments.h"
#include "tests/app/program/program_base.h"
#include "tests/app/program/program_windows.h"
#include "tests/app/program/two_bases.h"
#include "tests/support/log_tail.h"
#include "tests/support/real_program.h"
#include "tests/support/test_process.h"

namespace {

using qtest::RealProgram;
using qtest::WaitFor;

using qtest::kFirstList;
using qtest::TwoBases;

class SyncBrought : public TwoBases {
protected:
    // Another program makes a list with one task on a base.
    static void MakeListOn(const std::wstring& base, const std::wstring& title, const std::wstring& task) {
        ASSERT_TRUE(qtest::WithBaseLists(base, [&](CMorvekDatabase& db, std::vector<ComPtr<IQovDocument>>&) {
            ComPtr<IQovDocument> list = MorvekCreateTodoListDocument(&db, MorvekGetTodoListLocation(), title);
            ASSERT_TRUE(list);
            ASSERT_TRUE(MorvekSetTodoItems(list.Get(), {QOVTODOITEMDATA(task, 0, 0)}));
        }));
    }
    bool HasList(const std::wstring& base, const std::wstring& title) {
        for (const std::wstring& line : Lists(base))
            if (line.rfind(title + L":", 0) == 0) return true;
        return false;
    }
    // The user deletes the first task of a window, answering Yes to the question, and closes it.
    static bool DeleteTheTaskAndClose(RealProgram& program, HWND todo) {
        HWND tree = RealProgram::TreeOf(todo);
        if (!tree) return false;
        qtest::SelectTreeItem(tree, qtest::TreeRoot(tree));
        ::PostMessageW(tree, WM_COMMAND, MAKEWPARAM(ID_TASK_DELETE, 0), 0);
        std::vector<HWND> boxes;
        if (!WaitFor([&] { return !(boxes = qtest::ProcessDialogs(program.Id())).empty(); }, 5000)) {
            ADD_FAILURE() << "no question before the delete; the tree shows " << wstr::ToUtf8(program.Shape(tree));
            return false;
        }
        ::PostMessageW(boxes[0], WM_COMMAND, IDYES, 0);
        if (!WaitFor([&] { return Tasks(program, tree).empty(); }, 5000)) {
            ADD_FAILURE() << "the task stays; the tree shows " << wstr::ToUtf8(program.Shape(tree));
            return false;
        }
        ::PostMessageW(todo, WM_CLOSE, 0, 0);
        return WaitFor([&] { return !::IsWindowVisible(todo); }, 5000);
    }
    // A sync of the base with its program running, as on a machine of its own: started, synced
    // from outside, ended.
    bool SyncWithItsProgram(const std::wstring& base) {
        RealProgram program(On(base));
        const char* failed = !TreeOf(program, kFirstList) ? "no todo window"
                             : !SyncOf(base)              ? "the sync did not end"
                             : !Exit(program)             ? "the program did not end at Exit"
                                                          : nullptr;
        if (failed) ADD_FAILURE() << failed << "; it shows " << testing::PrintToString(qtest::VisibleTitles(program.Id()));
        return !failed;
    }
};

TEST_F(SyncBrought, ASyncTheProgramDidNotStartTellsItsCopyAndNewListAndAClickShowsThem) {
    const std::wstring copy = std::wstring(kFirstList) + L" (conflict)";
    qtest::LogTail log(qtest::ProgramDataFile(L".log"));
    RealProgram program(On(m_here));
    ASSERT_TRUE(FirstTreeWithStoredTask(program, L"Buy milk")) << "no todo window, or its task not stored";
    ASSERT_TRUE(SyncHere());
    ASSERT_TRUE(SyncThere());
    // Both bases change the same task two ways; the other one also makes a list.
    ASSERT_NO_FATAL_FAILURE(RenameFirstTaskOn(m_there, kFirstList, L"Buy oat milk"));
    ASSERT_NO_FATAL_FAILURE(MakeListOn(m_there, L"Holiday", L"Book flights"));
    ASSERT_TRUE(SyncThere());
    ASSERT_NO_FATAL_FAILURE(RenameFirstTaskOn(m_here, kFirstList, L"Buy soy milk"));
    ASSERT_TRUE(SyncOf(m_here));
    ASSERT_TRUE(HasList(m_here, copy) && HasList(m_here, L"Holiday")) << testing::PrintToString(Lists(m_here));

    const std::wstring told = L"Sync: told the user: \"" + std::wstring(kFirstList) +
                              L"\" was changed here and on another computer: one version is in \"" + kFirstList +
                              L"\", the other in the new list \"" + copy +
                              L"\". The sync brought the list \"Holiday\" from another computer. Click here to show them.";
    EXPECT_TRUE(WaitFor([&] { return log.Has(told); }, 5000)) << log.Text();
    static const UINT trayMessage = ::RegisterWindowMessageW(L"WM_TRAYICON");
    ::PostMessageW(qtest::QovTasksMainWindow(), trayMessage, IDR_QOVTASKS_TRAY, NIN_BALLOONUSERCLICK);
    HWND copyWindow = nullptr, holiday = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (copyWindow = program.Window(copy)) && (holiday = program.Window(L"Holiday")); }))
        << "a click on the balloon does not show both: " << testing::PrintToString(qtest::VisibleTitles(program.Id()));

    // The other base gets the copy; then the user empties both lists and closes them: only the copy
    // goes, and the next syncs take it from the other base too.
    ASSERT_TRUE(SyncThere());
    ASSERT_TRUE(HasList(m_there, copy));
    ASSERT_TRUE(DeleteTheTaskAndClose(program, copyWindow));
    ASSERT_TRUE(DeleteTheTaskAndClose(program, holiday));
    EXPECT_TRUE(WaitFor([&] { return !HasList(m_here, copy); }, 5000)) << testing::PrintToString(Lists(m_here));
    EXPECT_TRUE(HasList(m_here, L"Holiday")) << "an emptied list that is no copy went";
    ASSERT_TRUE(SyncOf(m_here));
    ASSERT_TRUE(SyncThere());
    EXPECT_FALSE(HasList(m_there, copy)) << testing::PrintToString(Lists(m_there));
    EXPECT_TRUE(HasList(m_there, L"Holiday"));
    EXPECT_TRUE(Stored(m_there, kFirstList, L"Buy soy milk"));
}

// Each base copies a task to tomorrow before they meet, so each makes tomorrow's list: once synced,
// with the program running on one of them, both tasks are in the one list the day leads to, and the
// other list is gone from both bases.
TEST_F(SyncBrought, TasksCopiedToOneDayOnTwoBasesEndInOneDayListOnBoth) {
    const CQovDateTime tomorrow = QovGetCurrentTime() + CQovDateTimeSpan(1, 0, 0, 0);
    const std::wstring month = L"/My Notes/" + MorvekGetMonthFolderName() + L"/";
    RealProgram program(On(m_here));
    ASSERT_TRUE(FirstTreeWithStoredTask(program, L"Buy milk")) << "no todo window, or its task not stored";
    for (const auto& [base, task] : {std::pair{m_here, L"From here"}, std::pair{m_there, L"From there"}}) {
        ASSERT_TRUE(qtest::WithBaseLists(base, [&](CMorvekDatabase& db, std::vector<ComPtr<IQovDocument>>&) {
            ComPtr<IQovDocument> day = MorvekCreateDailyTodoDocument(&db, tomorrow, TRUE);
            ASSERT_TRUE(day);
            ASSERT_TRUE(MorvekSetTodoItems(day.Get(), {QOVTODOITEMDATA(task, 0, 0)}));
        }));
    }
    // The second round brings the other base's day list here, where the program folds the two; the
    // third carries that over.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(SyncHere());
        ASSERT_TRUE(SyncThere());
    }
    auto dayTasks = [&](const std::wstring& base) {
        std::vector<std::wstring> tasks;
        qtest::WithBaseLists(base, [&](CMorvekDatabase& db, std::vector<ComPtr<IQovDocument>>&) {
            ComPtr<IQovDocument> day;
            if (!MorvekGetDailyTodoDocument(&db, tomorrow, FALSE, FALSE, day) || !day) return;
            QovTodoItemArray items;
            MorvekGetTodoItems(day.Get(), items);
            for (const QOVTODOITEMDATA& item : items) tasks.push_back(item.text);
            std::sort(tasks.begin(), tasks.end());
        });
        return tasks;
    };
    const std::vector<std::wstring> both{L"From here", L"From there"};
    for (const std::wstring* base : {&m_here, &m_there}) {
        SCOPED_TRACE(wstr::ToUtf8(*base));
        EXPECT_EQ(dayTasks(*base), both);
        EXPECT_EQ(Lists(*base, month).size(), 1u) << testing::PrintToString(Lists(*base, month));
    }
    ASSERT_TRUE(Exit(program));
}

TEST_F(SyncBrought, AfterTwoFreshBasesFirstMeetBothKeepTheListHoldingTheTaskAsTheirDefault) {
    // The task goes into the list with the higher GUID, from which the other base's program, seeing
    // two empty default lists, takes the mark.
    std::wstring x, y;
    ASSERT_NO_FATAL_FAILURE(FirstStartOnBoth(x, y));

    ASSERT_TRUE(SyncWithItsProgram(y));
    {
        // Typed with Enter, and synced from outside before the window's save.
        RealProgram program(On(x));
        HWND tree = TreeOf(program, kFirstList);
        ASSERT_TRUE(tree);
        ASSERT_TRUE(TypeAndLeaveTheNextRowOpen(tree, L"Buy milk"));
        ASSERT_TRUE(SyncOf(x));
        ASSERT_TRUE(Exit(program));
    }
    for (const std::wstring* base : {&y, &x, &y, &x, &y}) ASSERT_TRUE(SyncWithItsProgram(*base));

    const std::vector<std::wstring> kept{std::wstring(kFirstList) + L": Buy milk"};
    EXPECT_EQ(Defaults(x), kept);
    EXPECT_EQ(Defaults(y), kept);
}

}  // namespace
