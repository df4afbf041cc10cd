// The real QovTasks.exe's knowledge base with its folder away (a drive, share or cloud folder
// offline), met by the product's other programs and by starts on other spellings of its path.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/QovTasksOpenBase.h"
#include "foundation/QovPath.h"
#include "tests/app/program/base_folder.h"
#include "tests/app/program/program_windows.h"
#include "tests/support/real_program.h"
#include "tests/support/test_process.h"
#include "tests/support/unix_side.h"
#include "winlayer/strings.h"

namespace {

using qtest::RealProgram;
using qtest::WaitFor;

class BaseRoutes : public qtest::BaseFolder {
protected:
    // The base by other paths to the folder above it: its short form, and the Z: drive's way to it.
    std::vector<std::wstring> OtherSpellings() const {
        std::wstring unix = wstr::FromUtf8(qtest::UnixPath(m_dir.Path()));
        for (wchar_t& c : unix) c = c == L'/' ? L'\\' : c;
        const std::wstring shortForm = QovGetShortPath(m_dir.Path());
        EXPECT_NE(shortForm, m_dir.Path());
        return {shortForm + L"kb\\", L"Z:" + unix + L"\\kb\\"};
    }
    // A base the program has had open, with its folder moved away since.
    void KnownBaseAway() {
        {
            RealProgram first(Arguments());
            ASSERT_TRUE(ListWithStoredTask(first, L"Kept"));
            first.Kill();
        }
        ASSERT_TRUE(::MoveFileW(Base().c_str(), Away().c_str()));
    }
};

// The calendar started on a known base whose folder is away says so, and makes no base there.
TEST_F(BaseRoutes, TheCalendarOnAMissingKnownBaseSaysSo) {
    ASSERT_NO_FATAL_FAILURE(KnownBaseAway());
    qtest::ChildProcess calendar;
    ASSERT_TRUE(calendar.Start(L"\"" + qtest::ProgramFolder() + L"..\\QovTasks\\MorvekCalendar.exe\" " + Arguments()));
    std::vector<std::wstring> boxes;
    EXPECT_NE(calendar.WaitAnsweringBoxes(60000, boxes), 0u);
    ASSERT_EQ(boxes.size(), 1u) << "the calendar ends without a word";
    EXPECT_NE(boxes[0].find(Base()), std::wstring::npos) << wstr::ToUtf8(boxes[0]);
    EXPECT_NE(boxes[0].find(L"drive connected"), std::wstring::npos) << wstr::ToUtf8(boxes[0]);
    EXPECT_FALSE(qtest::FolderExists(Base()));
}

// The folder above the base reached by other paths (its short form, the Z: drive's way to it): a
// start by one of them is told the base is away, as by the path it was opened with.
TEST_F(BaseRoutes, AStartByAnotherSpellingOfAMissingKnownBaseMakesNoEmptyBase) {
    ASSERT_NO_FATAL_FAILURE(KnownBaseAway());
    for (const std::wstring& base : OtherSpellings()) {
        qtest::ChildProcess start;
        ASSERT_TRUE(start.Start(L"\"" + qtest::QovTasksPath() + L"\" /DatabasePath=" + base));
        std::vector<std::wstring> boxes;
        EXPECT_EQ(start.WaitAnsweringBoxes(60000, boxes), static_cast<DWORD>(QOVTASKS_EXIT_BASE_NOT_OPENED))
            << wstr::ToUtf8(base);
        ASSERT_EQ(boxes.size(), 1u) << wstr::ToUtf8(base);
        EXPECT_NE(boxes[0].find(L"drive connected"), std::wstring::npos) << wstr::ToUtf8(boxes[0]);
        EXPECT_FALSE(qtest::FolderExists(Base())) << "an empty base was made by " << wstr::ToUtf8(base);
    }
}

// A second start by another spelling while the running program's folder is away is a start on the
// same base: it hands over, as it does while the folder is there.
TEST_F(BaseRoutes, ASecondStartByAnotherSpellingWhileTheFolderIsAwayHandsOver) {
    RealProgram program(Arguments());
    ASSERT_TRUE(TypedWhileAway(program));
    for (const std::wstring& base : OtherSpellings())
        EXPECT_EQ(qtest::HandOverFault(L"\"" + qtest::QovTasksPath() + L"\" /DatabasePath=" + base, program.Id()), "")
            << wstr::ToUtf8(base);
    ASSERT_TRUE(MoveFolder("kb.away", "kb"));
    ExpectExitWithoutLoss(program);
    EXPECT_TRUE(StoredHas(L"While away"));
}

// Back as another copy while Exit's box says the lists could not be saved: Try Again stores them
// there and ends, the first time.
TEST_F(BaseRoutes, TryAgainInExitsBoxStoresIntoAnotherCopyThatCameBack) {
    RealProgram program(Arguments());
    ASSERT_TRUE(TypedWhileAway(program));
    ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
    std::vector<HWND> boxes;
    ASSERT_TRUE(WaitFor([&] { return !(boxes = qtest::ProcessDialogs(program.Id())).empty(); }, 30000));
    const std::string dir = qtest::UnixPath(m_dir.Path());
    ASSERT_TRUE(qtest::RunUnix(L"cp", {"-a", dir + "/kb.away", dir + "/kb.copy"},
                               [&] { return qtest::FileExists(m_dir.Path() + L"kb.copy\\store.lock"); }));
    ASSERT_TRUE(MoveFolder("kb.copy", "kb"));
    ::PostMessageW(boxes[0], WM_COMMAND, IDTRYAGAIN, 0);
    std::vector<HWND> again;
    WaitFor([&] {
        if (program.Wait(0) != -1) return true;
        again = qtest::ProcessDialogs(program.Id());
        return !again.empty() && again[0] != boxes[0];
    }, 30000);
    EXPECT_NE(program.Wait(0), -1) << (again.empty() ? "still running" : wstr::ToUtf8(qtest::MessageBoxText(again[0])));
    EXPECT_TRUE(StoredHas(L"While away")) << wstr::ToUtf8(AllLists());
}

}  // namespace
