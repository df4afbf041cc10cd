// The real QovTasks.exe on two drives whose folders share their file indexes (two tmpfs mounts made
// for the run, tests/kbclient/CMakeLists.txt, each with a folder sK made first): a folder on one drive
// is not the folder at the same place on the other, for the record of opened bases as for the one
// running program.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/QovTasksOpenBase.h"
#include "resources/QovTasksResource.h"
#include "tests/support/real_program.h"
#include "tests/support/scratch_app.h"
#include "tests/support/test_process.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

using qtest::RealProgram;
using qtest::WaitFor;

// Both end in a backslash, so a folder name can be appended directly; the same name after each
// gives the same place on either drive.
constexpr wchar_t kDrive1[] = L"Z:\\tmp\\qov-drive1\\";
constexpr wchar_t kDrive2[] = L"Z:\\tmp\\qov-drive2\\";

class TwoDrives : public ::testing::Test {
protected:
    // A skip or failure here keeps the test body from running. Exit and the waits find the main
    // window without asking whose it is, so another running QovTasks would be taken for the one
    // under test.
    void SetUp() override {
        if (!qtest::FolderExists(std::wstring(kDrive1) + L"sK") || !qtest::FolderExists(std::wstring(kDrive2) + L"sK"))
            GTEST_SKIP() << "no two tmpfs mounts at Z:\\tmp\\qov-drive1 and 2 (mounting them needs root)";
        ASSERT_FALSE(qtest::QovTasksMainWindow()) << "another QovTasks is running";
    }
    // The base is not quoted, so its path must hold no spaces.
    static std::wstring Line(const std::wstring& base) {
        return L"\"" + qtest::QovTasksPath() + L"\" /DatabasePath=" + base;
    }
    // True when the process ended within 30 seconds.
    static bool Exit(RealProgram& program) {
        ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
        return program.Wait(30000) != -1;
    }
};

TEST_F(TwoDrives, AFirstStartOnANewFolderOfOneDriveMakesItsBaseWhileTheSameFolderOfTheOtherIsKnown) {
    // The tick count gives a folder name that earlier runs are unlikely to have left on either
    // drive.
    const std::wstring leaf = L"newT" + std::to_wstring(::GetTickCount()) + L"\\";
    const std::wstring known = kDrive1 + leaf, fresh = kDrive2 + leaf;
    {
        // This start makes the first base known, and must have ended before the second start,
        // which would otherwise meet a running program.
        RealProgram first(L"/DatabasePath=" + known);
        ASSERT_TRUE(WaitFor([&] { return first.ListWindow(L"New todo list") != nullptr; }, 60000)) << "no first base";
        ASSERT_TRUE(Exit(first));
    }
    qtest::ChildProcess start;
    ASSERT_TRUE(start.Start(Line(fresh)));
    std::set<HWND> seen;
    std::vector<std::wstring> boxes;
    // Ends at whichever comes first: the process ending, a message box or the new base's lock
    // file. The result is ignored because the checks below tell these apart.
    WaitFor([&] {
        qtest::AnswerMessageBoxes(start.Id(), seen, boxes);
        return !start.Running() || !boxes.empty() || qtest::FileExists(fresh + L"store.lock");
    }, 60000);
    EXPECT_TRUE(boxes.empty()) << wstr::ToUtf8(boxes.empty() ? L"" : boxes[0]);
    EXPECT_TRUE(qtest::FileExists(fresh + L"store.lock")) << "no base made on the other drive";
    // The lock file can be there before the main window; a message posted to a null window would
    // go to this test's own thread and the program would run on.
    if (start.Running() && WaitFor([] { return qtest::QovTasksMainWindow() != nullptr; }, 60000))
        ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
    // Ended by its Exit, with no box.
    EXPECT_EQ(start.WaitAnsweringBoxes(30000, boxes), 1u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TwoDrives, AStartForTheSameFolderOfTheOtherDriveIsToldThatAnotherBaseIsOpen) {
    const std::wstring open = std::wstring(kDrive1) + L"sK\\", asked = std::wstring(kDrive2) + L"sK\\";
    RealProgram first(L"/DatabasePath=" + open);
    ASSERT_TRUE(WaitFor([] { return qtest::QovTasksMainWindow() != nullptr; }, 60000)) << "the first start shows no window";
    {
        qtest::ChildProcess second;
        ASSERT_TRUE(second.Start(Line(asked)));
        std::vector<std::wstring> boxes;
        EXPECT_EQ(second.WaitAnsweringBoxes(60000, boxes), static_cast<DWORD>(QOVTASKS_EXIT_OTHER_BASE_OPEN));
        ASSERT_EQ(boxes.size(), 1u);
        // The two paths differ only in the drive folder, so the whole path is matched to show
        // which base is named as open and which as refused.
        EXPECT_NE(boxes[0].find(L"has the knowledge base " + open + L" open"), std::wstring::npos)
            << wstr::ToUtf8(boxes[0]);
        EXPECT_NE(boxes[0].find(L"The knowledge base " + asked + L" cannot be opened beside it"), std::wstring::npos)
            << wstr::ToUtf8(boxes[0]);
    }
    // The folder sK exists beforehand, so only the lock file can show an opening.
    EXPECT_FALSE(qtest::FileExists(asked + L"store.lock")) << "the other drive's folder was opened";
    EXPECT_TRUE(Exit(first));
}

}  // namespace
