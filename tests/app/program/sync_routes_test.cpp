// Two knowledge bases synchronised through one folder while the real QovTasks.exe runs on one of
// them, on the routes next to merging: a list whose one task was changed two ways on the two bases
// cannot be merged, and the program's own sync, which keeps the other version as a conflict copy, tells its
// user where that version is, whichever base made it. The copy is not a second default list.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MorvekTodoLists.h"
#include "kbclient/MorvekDocuments.h"
#include "tests/app/program/program_base.h"
#include "tests/app/program/two_bases.h"
#include "tests/support/log_tail.h"
#include "tests/support/real_program.h"

namespace {

using qtest::RealProgram;
using qtest::WaitFor;

using qtest::kFirstList;
using qtest::kOneSavePeriod;
using qtest::TwoBases;

class SyncRoutes : public TwoBases {
protected:
    // Another writer renames the first task of the list with the title on a base.
    static void RenameFirstTaskOn(const std::wstring& base, const std::wstring& title, const std::wstring& text) {
        ASSERT_TRUE(qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            for (const ComPtr<IQovDocument>& list : lists) {
                if (MorvekGetDocumentTitle(list.Get()) != title) continue;
                QovTodoItemArray items;
                ASSERT_TRUE(MorvekGetTodoItems(list.Get(), items));
                ASSERT_FALSE(items.empty());
                items[0].text = text;
                ASSERT_TRUE(MorvekSetTodoItems(list.Get(), items));
            }
        }));
    }
};

TEST_F(SyncRoutes, AConflictCopyMadeByTheProgramsSyncIsToldAndIsNotTheDefaultList) {
    const std::wstring copy = std::wstring(kFirstList) + L" (conflict)";
    qtest::LogTail log(qtest::ProgramDataFile(L".log"));
    RealProgram program(On(m_here));
    HWND tree = FirstTreeWithStoredTask(program, L"Buy milk");
    ASSERT_TRUE(tree) << "no todo window, or its task not stored";
    ASSERT_TRUE(SyncHere());
    ASSERT_TRUE(SyncThere());

    // The other base renames the task and sends it; here a task is added, and another writer
    // renames the same task otherwise, so the sync here cannot merge the two.
    ASSERT_NO_FATAL_FAILURE(RenameFirstTaskOn(m_there, kFirstList, L"Buy oat milk"));
    ASSERT_TRUE(SyncThere());
    ASSERT_TRUE(TypeAndStoreHere(tree, L"Bread"));
    ASSERT_NO_FATAL_FAILURE(RenameFirstTaskOn(m_here, kFirstList, L"Buy rice milk"));
    ASSERT_TRUE(SyncHere());

    const std::wstring told = L"Sync: told the user: \"" + std::wstring(kFirstList) +
                              L"\" was changed here and on another computer: one version is in \"" + kFirstList +
                              L"\", the other in the new list \"" + copy + L"\".";
    EXPECT_TRUE(WaitFor([&] { return log.Has(told); }, 5000)) << log.Text();
    EXPECT_TRUE(Stored(m_here, kFirstList, L"Bread"));
    EXPECT_TRUE(Stored(m_here, copy, L"Buy oat milk"));
    ASSERT_TRUE(WaitFor([&] { return DefaultLists(m_here) == 1; }, 5000));
    EXPECT_EQ(Defaults(m_here), (std::vector<std::wstring>{std::wstring(kFirstList) + L": Buy rice milk Bread"}));

    // The other way round: the copy is made over there, and the sync here brings it, with the other
    // version over the list the user typed into.
    ASSERT_TRUE(SyncThere());
    qtest::LogTail again(qtest::ProgramDataFile(L".log"));
    ASSERT_TRUE(TypeAndStoreHere(tree, L"Eggs"));
    ASSERT_NO_FATAL_FAILURE(RenameFirstTaskOn(m_here, kFirstList, L"Buy goat milk"));
    ASSERT_TRUE(SyncHere());
    ASSERT_NO_FATAL_FAILURE(RenameFirstTaskOn(m_there, kFirstList, L"Buy soy milk"));
    ASSERT_TRUE(SyncThere());
    ASSERT_TRUE(SyncHere());
    EXPECT_TRUE(WaitFor([&] { return again.Has(told); }, 5000)) << again.Text();
    EXPECT_TRUE(Stored(m_here, kFirstList, L"Buy soy milk"));
    EXPECT_TRUE(Stored(m_here, copy, L"Eggs"));
    program.Kill();
}

// The other base removes a task, as its user's Del or its day change does with a done one, while the
// user here types one: both changes go into the list on both bases, and no copy is made.
TEST_F(SyncRoutes, ATaskRemovedOnTheOtherBaseWhileOneIsTypedHereMergesWithoutACopy) {
    RealProgram program(On(m_here));
    HWND tree = FirstTreeWithStoredTask(program, L"Buy milk");
    ASSERT_TRUE(tree) << "no todo window, or its task not stored";
    ASSERT_TRUE(TypeAndStoreHere(tree, L"Bread"));
    ASSERT_TRUE(SyncHere());
    ASSERT_TRUE(SyncThere());
    ASSERT_TRUE(qtest::WithBaseLists(m_there, [](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
        ASSERT_EQ(lists.size(), 1u);
        QovTodoItemArray items;
        ASSERT_TRUE(MorvekGetTodoItems(lists[0].Get(), items));
        ASSERT_EQ(items.size(), 2u);
        items.erase(items.begin());
        ASSERT_TRUE(MorvekSetTodoItems(lists[0].Get(), items));
    }));
    ASSERT_TRUE(SyncThere());
    ASSERT_TRUE(TypeAndStoreHere(tree, L"Eggs"));
    ASSERT_TRUE(SyncHere());
    ASSERT_TRUE(SyncThere());

    const std::vector<std::wstring> expected{std::wstring(kFirstList) + L": Bread Eggs"};
    EXPECT_TRUE(WaitFor([&] { return Tasks(program, tree) == L"Bread Eggs"; }, 5000))
        << testing::PrintToString(program.Shape(tree));
    EXPECT_EQ(Lists(m_here), expected);
    EXPECT_EQ(Lists(m_there), expected);
    program.Kill();
}

}  // namespace
