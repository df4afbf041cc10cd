// One running QovTasks.exe has one knowledge base: a second start for another base is told so and
// opens nothing, also when both start at the same moment; a second start for the same base, in
// whatever spelling, hands over as before. A second start that comes while the first is still
// opening its base waits for the first one's window, and becomes the first when that one ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/QovTasksCommandLine.h"
#include "app/QovTasksMessages.h"
#include "app/QovTasksOpenBase.h"
#include "foundation/QovRegistry.h"
#include "resources/QovTasksResource.h"
#include "tests/app/program/program_windows.h"
#include "tests/support/test_process.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

std::wstring ProgramLine(const std::wstring& kb) {
    return L"\"" + qtest::ProgramFolder() + L"..\\QovTasks\\QovTasks.exe\" /DatabasePath=" + kb;
}

HWND MainWindow() { return ::FindWindowW(QOVTASKS_MAIN_WINDOW_CLASS, QOVTASKS_MAIN_WINDOW_TITLE); }
using qtest::ProcessOf;
bool FolderExists(const std::wstring& path) {
    const DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The same folder through the Unix root, drive Z: of Wine.
std::wstring ThroughDriveZ(const std::wstring& path) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    auto toUnix =
        reinterpret_cast<ToUnix>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    char* unix = toUnix ? toUnix(path.c_str()) : nullptr;
    std::wstring out = unix ? L"Z:" + wstr::FromUtf8(unix) : std::wstring();
    if (unix) ::HeapFree(::GetProcessHeap(), 0, unix);
    for (wchar_t& c : out)
        if (c == L'/') c = L'\\';
    return out;
}

class OneBase : public ::testing::Test {
protected:
    void SetUp() override {
        m_a = m_dir / L"knowledge base A\\";
        m_b = m_dir / L"knowledge base B\\";
        ASSERT_FALSE(MainWindow()) << "another QovTasks is running";
    }
    void TearDown() override {
        for (auto& p : m_running) {
            if (p->Running()) {
                if (HWND main = MainWindow()) ::PostMessageW(main, WM_COMMAND, ID_TRAY_EXIT, 0);
                p->Wait(20000);
            }
        }
    }
    qtest::ChildProcess& Start(const std::wstring& kb) {
        m_running.push_back(std::make_unique<qtest::ChildProcess>());
        EXPECT_TRUE(m_running.back()->Start(ProgramLine(kb)));
        return *m_running.back();
    }
    // Two started at the same moment: whether, within a minute, one shows the main window and the
    // other has ended (what their boxes said goes to boxes).
    static bool OneRunsAndOneEnded(qtest::ChildProcess& a, qtest::ChildProcess& b, std::vector<std::wstring>& boxes) {
        std::set<HWND> seen;
        return qtest::WaitFor(
            [&] {
                qtest::AnswerMessageBoxes(a.Id(), seen, boxes);
                qtest::AnswerMessageBoxes(b.Id(), seen, boxes);
                return MainWindow() != nullptr && (!a.Running() || !b.Running());
            },
            60000);
    }
    // The box a refused start showed names the base that is open and the one it asked for.
    static void ExpectTold(const std::vector<std::wstring>& boxes, const std::wstring& open, const std::wstring& asked) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(L"has the knowledge base " + open + L" open"), std::wstring::npos)
            << wstr::ToUtf8(boxes[0]);
        EXPECT_NE(boxes[0].find(L"The knowledge base " + asked + L" cannot be opened beside it"), std::wstring::npos)
            << wstr::ToUtf8(boxes[0]);
    }

    qtest::ScratchDir m_dir{L"onebase"};
    std::wstring m_a, m_b;
    std::vector<std::unique_ptr<qtest::ChildProcess>> m_running;
};

TEST_F(OneBase, AnotherBaseIsRefusedAndTheSameBaseInAnySpellingHandsOver) {
    qtest::ChildProcess& first = Start(m_a);
    ASSERT_TRUE(qtest::WaitFor([] { return MainWindow() != nullptr; }, 60000)) << "the first start shows no window";
    const HWND main = MainWindow();
    ASSERT_EQ(ProcessOf(main), first.Id());

    {
        qtest::ChildProcess second;
        ASSERT_TRUE(second.Start(ProgramLine(m_b)));
        std::vector<std::wstring> boxes;
        EXPECT_EQ(second.WaitAnsweringBoxes(60000, boxes), static_cast<DWORD>(QOVTASKS_EXIT_OTHER_BASE_OPEN));
        ExpectTold(boxes, m_a, m_b);
    }
    EXPECT_FALSE(FolderExists(m_b)) << "the other base was opened";
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(MainWindow(), main);

    wchar_t shortName[MAX_PATH] = {};
    ASSERT_GT(::GetShortPathNameW(m_a.c_str(), shortName, MAX_PATH), 0u);
    std::wstring slashes = m_a;
    for (wchar_t& c : slashes)
        if (c == L'\\') c = L'/';
    const std::wstring spellings[] = {wstr::Upper(m_a), m_a.substr(0, m_a.size() - 1), slashes, shortName,
                                      ThroughDriveZ(m_a)};
    for (const std::wstring& spelling : spellings) {
        SCOPED_TRACE(wstr::ToUtf8(spelling));
        ASSERT_FALSE(spelling.empty());
        ASSERT_EQ(qtest::HandOverFault(ProgramLine(spelling), first.Id()), "");
    }
    EXPECT_EQ(MainWindow(), main) << "the running instance still has its window";
}

TEST_F(OneBase, TwoStartsOnTwoBasesAtTheSameMomentOpenOneAndTellTheOther) {
    qtest::ChildProcess& a = Start(m_a);
    qtest::ChildProcess& b = Start(m_b);
    // One of them takes the name and opens its base; the other is told and ends.
    std::vector<std::wstring> boxes;
    ASSERT_TRUE(OneRunsAndOneEnded(a, b, boxes));
    const bool aRuns = a.Running();
    qtest::ChildProcess& ended = aRuns ? b : a;
    EXPECT_EQ(ended.Wait(20000), static_cast<DWORD>(QOVTASKS_EXIT_OTHER_BASE_OPEN));
    EXPECT_EQ(ProcessOf(MainWindow()), (aRuns ? a : b).Id());
    ExpectTold(boxes, aRuns ? m_a : m_b, aRuns ? m_b : m_a);
    EXPECT_FALSE(FolderExists(aRuns ? m_b : m_a)) << "the refused base was opened";
}

TEST_F(OneBase, TwoStartsOnOneFreshBaseAtTheSameMomentRunOneProgramWithOneNewList) {
    qtest::ChildProcess& a = Start(m_a);
    qtest::ChildProcess& b = Start(m_a);
    std::vector<std::wstring> boxes;
    ASSERT_TRUE(OneRunsAndOneEnded(a, b, boxes)) << "both run, or neither shows a window";
    qtest::ChildProcess& runs = a.Running() ? a : b;
    EXPECT_EQ((a.Running() ? b : a).Wait(20000), 0u) << "the later start did not hand over";
    EXPECT_TRUE(boxes.empty()) << wstr::ToUtf8(boxes.empty() ? L"" : boxes[0]);
    EXPECT_EQ(ProcessOf(MainWindow()), runs.Id());
    // The fresh base got its first list once, its default list.
    const auto shown = [&] {
        const std::vector<std::wstring> titles = qtest::VisibleTitles(runs.Id());
        return std::count(titles.begin(), titles.end(), std::wstring(L"New todo list")) +
               std::count(titles.begin(), titles.end(), std::wstring(L"New todo list(default)"));
    };
    EXPECT_TRUE(qtest::WaitFor([&] { return shown() > 0; }, 30000));
    EXPECT_EQ(shown(), 1);
}

// A first start as a later one finds it while it still opens its base: the single-instance name
// held and its base published, but no main window yet. This test process plays it.
class FirstStillOpening : public OneBase {
protected:
    void SetUp() override {
        OneBase::SetUp();
        m_name = ::CreateMutexW(nullptr, TRUE, QOVTASKS_MUTEX_NAME);
        ASSERT_TRUE(m_name && ::GetLastError() != ERROR_ALREADY_EXISTS) << "the single-instance name is held";
        m_published.emplace();
        ASSERT_TRUE(m_published->Publish(m_a));
    }
    void TearDown() override {
        if (m_window) ::DestroyWindow(m_window);
        Ends();
        OneBase::TearDown();
        QovDeleteRegValue(HKEY_CURRENT_USER, qtest::kHandOverKey, L"CommandLine");
    }
    // Its name and its published base go with it.
    void Ends() {
        m_published.reset();
        if (m_name) ::CloseHandle(m_name);
        m_name = nullptr;
    }
    // Its main window, hidden as the real one is.
    HWND MakesItsWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = QOVTASKS_MAIN_WINDOW_CLASS;
        ::RegisterClassW(&wc);
        m_window = ::CreateWindowExW(0, QOVTASKS_MAIN_WINDOW_CLASS, QOVTASKS_MAIN_WINDOW_TITLE, WS_POPUP, 0, 0, 10, 10,
                                     nullptr, nullptr, wc.hInstance, nullptr);
        return m_window;
    }
    // Whether the later start still only waits after a while: no base opened, no window, no box.
    bool StillWaits(qtest::ChildProcess& later) {
        const bool acted = qtest::WaitFor(
            [&] {
                return !later.Running() || MainWindow() != m_window || FolderExists(m_a) ||
                       !qtest::ProcessDialogs(later.Id()).empty();
            },
            3000);
        return !acted;
    }

    HANDLE m_name = nullptr;
    std::optional<CQovTasksOpenBase> m_published;
    HWND m_window = nullptr;
};

TEST_F(FirstStillOpening, ALaterStartForItsBaseWaitsForItsWindowAndHandsOver) {
    // One for another base is refused at once, as ever.
    {
        qtest::ChildProcess other;
        ASSERT_TRUE(other.Start(ProgramLine(m_b)));
        std::vector<std::wstring> boxes;
        EXPECT_EQ(other.WaitAnsweringBoxes(20000, boxes), static_cast<DWORD>(QOVTASKS_EXIT_OTHER_BASE_OPEN));
        ExpectTold(boxes, m_a, m_b);
    }
    qtest::ChildProcess& later = Start(m_a + L" /Password=secret /Command=edit_todolist");
    ASSERT_TRUE(StillWaits(later)) << "it did not wait for the first start";
    const HWND window = MakesItsWindow();
    ASSERT_TRUE(window);
    std::vector<std::wstring> boxes;
    EXPECT_EQ(later.WaitAnsweringBoxes(20000, boxes), 0u);
    EXPECT_TRUE(boxes.empty()) << wstr::ToUtf8(boxes.empty() ? L"" : boxes[0]);
    MSG msg{};
    ASSERT_TRUE(::PeekMessageW(&msg, window, UM_TODO_COMMAND_LINE, UM_TODO_COMMAND_LINE, PM_REMOVE)) << "no hand-over";
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(QovGetRegString(HKEY_CURRENT_USER, qtest::kHandOverKey, L"CommandLine", L""),
              L"/DatabasePath=" + m_a + L" /Command=edit_todolist");
    EXPECT_FALSE(FolderExists(m_a)) << "the base was opened beside the first start";
}

TEST_F(FirstStillOpening, WhenItEndsMeanwhileTheLaterStartBecomesTheFirst) {
    qtest::ChildProcess& later = Start(m_a);
    ASSERT_TRUE(StillWaits(later)) << "it did not wait for the first start";
    Ends();
    ASSERT_TRUE(qtest::WaitFor([] { return MainWindow() != nullptr; }, 60000)) << "it did not take over";
    EXPECT_EQ(ProcessOf(MainWindow()), later.Id());
    EXPECT_TRUE(QovTasksIsSameFolder(QovTasksGetOpenBase(5000), m_a));
    ::PostMessageW(MainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_EQ(later.Wait(30000), 1u);
}

TEST_F(FirstStillOpening, WithoutItsWindowInTimeTheLaterStartSaysSoAndEnds) {
    qtest::ChildProcess& later = Start(m_a);
    const ULONGLONG started = ::GetTickCount64();
    std::vector<std::wstring> boxes;
    EXPECT_EQ(later.WaitAnsweringBoxes(90000, boxes), static_cast<DWORD>(QOVTASKS_EXIT_FIRST_NOT_READY));
    EXPECT_GE(::GetTickCount64() - started, 25000u) << "it gave up early";
    ASSERT_EQ(boxes.size(), 1u);
    // It names the base the first start is opening, the one to look at.
    EXPECT_NE(boxes[0].find(L"is already starting with the knowledge base " + m_a), std::wstring::npos)
        << wstr::ToUtf8(boxes[0]);
    EXPECT_FALSE(FolderExists(m_a)) << "the base was opened beside the first start";
}

TEST(OneFolder, SpellingsOfOneFolderAreOneAndOtherFoldersAreNot) {
    qtest::ScratchDir dir(L"samefolder");
    const std::wstring folder = dir / L"Some Folder\\";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((dir / L"Other").c_str(), nullptr));
    const struct {
        std::wstring a, b;
        bool same;
    } cases[] = {
        {folder, folder, true},
        {folder, wstr::Lower(folder), true},
        {folder, folder.substr(0, folder.size() - 1), true},
        {folder, folder + L"..\\Some Folder", true},
        {folder, ThroughDriveZ(folder), true},
        {folder, dir / L"Other\\", false},
        {folder, dir / L"Some Folder2\\", false},
        // Not there: only its own spelling matches.
        {dir / L"missing\\", dir / L"MISSING", true},
        {dir / L"missing\\", dir / L"missing2\\", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QovTasksIsSameFolder(c.a, c.b), c.same ? TRUE : FALSE) << wstr::ToUtf8(c.a + L" | " + c.b);
        EXPECT_EQ(QovTasksIsSameFolder(c.b, c.a), c.same ? TRUE : FALSE) << wstr::ToUtf8(c.b + L" | " + c.a);
    }
}

}  // namespace
