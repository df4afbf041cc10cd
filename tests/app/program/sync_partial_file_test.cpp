// The real QovTasks.exe syncing a list whose file in the folder is there only in part, as a copy that
// stopped half-way leaves it: neither the program's base, which wrote the whole file, nor the other
// base takes it for a shorter list; once the whole file is there, the other base gets it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MorvekTodoLists.h"
#include "app/TodoDlg.h"
#include "foundation/QovPath.h"
#include "foundation/QovSettings.h"
#include "kbclient/MorvekDocuments.h"
#include "tests/app/program/program_base.h"
#include "tests/app/program/program_windows.h"
#include "tests/app/program/program_sync.h"
#include "tests/support/log_tail.h"
#include "tests/support/real_program.h"
#include "winlayer/strings.h"

namespace {

using qtest::RealProgram;
using qtest::WaitFor;

constexpr DWORD kOneSavePeriod = QOV_TODO_SAVE_PERIOD_MS + 5000;

// "title: task task" of every list of a base.
std::vector<std::wstring> Lists(const std::wstring& base) {
    std::vector<std::wstring> out;
    qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
        for (const ComPtr<IQovDocument>& list : lists) out.push_back(qtest::ListLine(list.Get()));
    });
    return out;
}

class SyncPartialFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_here = m_dir.Path() + L"here\\";
        m_there = m_dir.Path() + L"there\\";
        m_target = m_dir.Path() + L"target\\";
        ::CreateDirectoryW(m_target.c_str(), nullptr);
        ComPtr<IQovDatabase> there = kbdbt::OpenKb(m_there);
        ASSERT_TRUE(there);
        there->Close();
        ASSERT_TRUE(m_settings.Use(m_target));
    }
    bool SyncHere() {
        return m_syncs.After([] { ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_SYNC, 0); },
                             {m_here, m_there});
    }
    bool SyncThere() { return m_syncs.After([&] { MorvekStartSync(m_there, TRUE); }, {m_here, m_there}); }
    // The one list file of the folder.
    std::wstring ListFile() {
        QovStringArray files;
        QovEnumFiles(m_target, L"*.qovsync", files);
        return files.size() == 1 ? files[0] : std::wstring();
    }

    CQovComInit m_com;
    qtest::SyncTargetSettings m_settings;
    qtest::ScratchDir m_dir{L"qovpartial"};
    std::wstring m_here, m_there, m_target;
    qtest::SyncEnds m_syncs;
};

TEST_F(SyncPartialFile, NeitherBaseTakesAListFileCutShortAndTheOtherGetsItWhole) {
    const std::wstring title = L"New todo list";
    RealProgram program(L"/DatabasePath=" + m_here);
    HWND todo = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (todo = program.ListWindow(title)) != nullptr; })) << "no todo window";
    HWND tree = RealProgram::TreeOf(todo);
    // Enter after each task leaves the next row open, and the window's save stores the tasks.
    auto type = [&](const wchar_t* task) {
        return qtest::TypeTask(tree, qtest::TreeEdit(tree) ? nullptr : qtest::TreeLast(tree), task) &&
               WaitFor([&] { return qtest::TreeEdit(tree) != nullptr; }, 5000);
    };
    for (const wchar_t* task : {L"one", L"two", L"three"}) ASSERT_TRUE(type(task));
    const std::vector<std::wstring> before{title + L": one two three"};
    ASSERT_TRUE(WaitFor([&] { return Lists(m_here) == before; }, kOneSavePeriod));
    ASSERT_TRUE(SyncHere());
    ASSERT_TRUE(SyncThere());
    ASSERT_EQ(Lists(m_there), before);

    ASSERT_TRUE(type(L"four"));
    const std::vector<std::wstring> after{title + L": one two three four"};
    ASSERT_TRUE(WaitFor([&] { return Lists(m_here) == after; }, kOneSavePeriod));
    ASSERT_TRUE(SyncHere());
    const std::wstring file = ListFile();
    ASSERT_FALSE(file.empty());
    const std::string whole = qtest::ReadBytes(file);
    const std::wstring text(reinterpret_cast<const wchar_t*>(whole.data()) + 1, whole.size() / 2 - 1);

    // Where a copy that stops leaves a list that reads as a shorter one, unless the file says where
    // it ends: after the body, after a task, inside a task.
    const size_t body = text.find(L"\r\n", text.find(L"\r\nBody=") + 2);
    const size_t lastTask = text.rfind(L"\r\nTodo=");
    for (size_t cut : {body, lastTask, lastTask + 9}) {
        SCOPED_TRACE(wstr::ToUtf8(text.substr(0, cut).substr(cut > 40 ? cut - 40 : 0)));
        ASSERT_TRUE(qtest::WriteBytes(file, whole.substr(0, 2 + 2 * cut)));
        qtest::LogTail hereLog(qtest::ProgramDataFile(L".log")), thereLog;
        EXPECT_TRUE(SyncThere());
        EXPECT_TRUE(SyncHere());
        EXPECT_EQ(Lists(m_there), before);
        EXPECT_EQ(Lists(m_here), after);
        // The sync's end reloads the window: it comes back with all four.
        EXPECT_TRUE(WaitFor([&] { return program.Shape(tree).rfind(L"one two three four", 0) == 0; }, 5000))
            << wstr::ToUtf8(program.Shape(tree));
        EXPECT_NE(hereLog.Text().find(L"Sync: cannot read " + file + L" (incomplete"), std::wstring::npos)
            << wstr::ToUtf8(hereLog.Text());
        EXPECT_NE(thereLog.Text().find(L"Sync: cannot read " + file + L" (incomplete"), std::wstring::npos)
            << wstr::ToUtf8(thereLog.Text());
    }
    ASSERT_TRUE(qtest::WriteBytes(file, whole));
    EXPECT_TRUE(SyncThere());
    EXPECT_EQ(Lists(m_there), after);
    program.Kill();
}

}  // namespace
