// Two fresh bases, each with its own running QovTasks.exe, synchronised through one folder in turns by
// the program's own tray Sync: after the first sync each program clears the default flag of its own
// list, and a task typed into a list on one base then meets that flag cleared on the other. Both
// changes go into the list; no conflict copy takes the user's task away from the list it was typed
// into.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MorvekTodoLists.h"
#include "app/TodoDlg.h"
#include "kbclient/MorvekDocuments.h"
#include "resources/QovTasksResource.h"
#include "tests/app/program/program_base.h"
#include "tests/app/program/program_sync.h"
#include "tests/support/real_program.h"
#include "winlayer/strings.h"

namespace {

using qtest::RealProgram;
using qtest::WaitFor;

constexpr wchar_t kFirstList[] = L"New todo list";

class SyncMergeProgram : public ::testing::Test {
protected:
    void SetUp() override {
        m_x = m_dir.Path() + L"x\\";
        m_y = m_dir.Path() + L"y\\";
        const std::wstring target = m_dir.Path() + L"target\\";
        ::CreateDirectoryW(target.c_str(), nullptr);
        ASSERT_TRUE(m_settings.Use(target));
    }

    // Every list of a base as "title: task task", and how many are marked default.
    std::vector<std::wstring> Lists(const std::wstring& base, int* defaults = nullptr) {
        std::vector<std::wstring> out;
        if (defaults) *defaults = 0;
        qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            for (const ComPtr<IQovDocument>& list : lists) {
                out.push_back(qtest::ListLine(list.Get()));
                if (defaults) *defaults += MorvekIsDefaultTodoList(list.Get()) ? 1 : 0;
            }
        });
        return out;
    }
    static std::wstring TasksOf(IQovDocument* list) {
        QovTodoItemArray items;
        MorvekGetTodoItems(list, items);
        std::wstring tasks;
        for (const QOVTODOITEMDATA& item : items) tasks += L" " + item.text;
        return tasks;
    }
    // " task task" of the list with the GUID on a base; "missing" when it has none.
    std::wstring Tasks(const std::wstring& base, const std::wstring& guid) {
        std::wstring tasks = L"missing";
        qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            for (const ComPtr<IQovDocument>& list : lists)
                if (wstr::EqualNoCase(MorvekGetDocumentGUID(list.Get()), guid)) tasks = TasksOf(list.Get());
        });
        return tasks;
    }
    std::wstring OnlyGuid(const std::wstring& base) {
        std::wstring guid;
        qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            if (lists.size() == 1) guid = MorvekGetDocumentGUID(lists[0].Get());
        });
        return guid;
    }
    // The running program's tray Sync; true once it has ended and the program keeps one default list.
    bool Sync(const std::wstring& base) {
        if (!m_syncs.After([] { ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_SYNC, 0); }, {m_x, m_y}))
            return false;
        return WaitFor([&] {
            int defaults = 0;
            Lists(base, &defaults);
            return defaults == 1;
        }, 5000);
    }
    // The program started on base with its first list's window up.
    static HWND StartedTree(RealProgram& program) {
        HWND todo = nullptr;
        if (!WaitFor([&] { return (todo = program.ListWindow(kFirstList)) != nullptr; })) return nullptr;
        return RealProgram::TreeOf(todo);
    }
    // Types a task with Enter and leaves the next row; true once the list with the GUID holds it.
    bool TypeAndStore(HWND tree, const std::wstring& base, const std::wstring& guid, const std::wstring& task) {
        if (!qtest::TypeTask(tree, qtest::TreeEdit(tree) ? nullptr : qtest::TreeLast(tree), task)) return false;
        WaitFor([&] { return qtest::TreeEdit(tree) != nullptr; }, 5000);
        qtest::EndTreeEdit(tree);
        return WaitFor([&] { return Tasks(base, guid).find(L" " + task) != std::wstring::npos; },
                       QOV_TODO_SAVE_PERIOD_MS + 5000);
    }
    static bool Exit(RealProgram& program) {
        ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
        return program.Wait() != -1;
    }

    CQovComInit m_com;
    qtest::SyncTargetSettings m_settings;
    qtest::ScratchDir m_dir{L"qovmerge"};
    std::wstring m_x, m_y;
    qtest::SyncEnds m_syncs;
};

TEST_F(SyncMergeProgram, TypingMeetsTheDefaultFlagClearedOnTheOtherBaseWithoutAConflictCopy) {
    std::wstring listX, listY;
    {
        RealProgram x(L"/DatabasePath=" + m_x);
        HWND tree = StartedTree(x);
        ASSERT_TRUE(tree) << "no list on X";
        ASSERT_TRUE(WaitFor([&] { return !(listX = OnlyGuid(m_x)).empty(); })) << testing::PrintToString(Lists(m_x));
        ASSERT_TRUE(TypeAndStore(tree, m_x, listX, L"Buy milk")) << "not stored on X";
        ASSERT_TRUE(Sync(m_x));
        ASSERT_TRUE(Exit(x));
    }
    {
        // Y's program receives X's list, keeps it as the default and clears the flag of its own; its
        // user then types into the window of its own list.
        RealProgram y(L"/DatabasePath=" + m_y);
        HWND tree = StartedTree(y);
        ASSERT_TRUE(tree) << "no list on Y";
        ASSERT_TRUE(WaitFor([&] { return !(listY = OnlyGuid(m_y)).empty(); })) << testing::PrintToString(Lists(m_y));
        ASSERT_TRUE(Sync(m_y));
        ASSERT_TRUE(TypeAndStore(tree, m_y, listY, L"Call Anna")) << "not stored on Y";
        ASSERT_TRUE(Exit(y));
    }
    for (const std::wstring* base : {&m_x, &m_y, &m_x, &m_y, &m_x}) {
        SCOPED_TRACE(*base == m_x ? "sync on X" : "sync on Y");
        RealProgram program(L"/DatabasePath=" + *base);
        ASSERT_TRUE(StartedTree(program));
        ASSERT_TRUE(Sync(*base));
        ASSERT_TRUE(Exit(program));
    }

    for (const std::wstring& base : {m_x, m_y}) {
        SCOPED_TRACE(base == m_x ? "on X" : "on Y");
        int defaults = 0;
        const std::vector<std::wstring> lists = Lists(base, &defaults);
        EXPECT_EQ(lists.size(), 2u) << testing::PrintToString(lists);
        for (const std::wstring& list : lists)
            EXPECT_EQ(list.find(L"(conflict)"), std::wstring::npos) << testing::PrintToString(lists);
        EXPECT_EQ(Tasks(base, listY), L" Call Anna") << testing::PrintToString(lists);
        EXPECT_EQ(Tasks(base, listX), L" Buy milk") << testing::PrintToString(lists);
        EXPECT_EQ(defaults, 1);
    }
}

}  // namespace
