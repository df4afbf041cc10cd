// The real QovTasks.exe at the edges of a run: a start that comes while the program is ending waits
// for the end and runs as the first, a start's box takes no other program's window as its owner,
// and a task typed just before the first sync keeps its list the default on both bases, whichever
// started the sync.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "app/MorvekTodoLists.h"
#include "app/QovTasksOpenBase.h"
#include "app/TodoDlg.h"
#include "foundation/QovPath.h"
#include "foundation/QovSettings.h"
#include "kbclient/MorvekArgumentLine.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekPrograms.h"
#include "tests/app/program/program_base.h"
#include "tests/app/program/program_windows.h"
#include "tests/support/log_tail.h"
#include "tests/support/real_program.h"
#include "tests/support/test_process.h"
#include "winlayer/strings.h"

namespace {

using qtest::RealProgram;
using qtest::WaitFor;

constexpr wchar_t kFirstList[] = L"New todo list";

std::wstring On(const std::wstring& base) { return L"/DatabasePath=" + base; }

bool Running(RealProgram& program) { return program.Wait(0) == -1; }

// Types a task into the open edit (or the last row's) and waits for the next row's edit, as Enter
// leaves it.
bool TypeTaskWithEnter(HWND tree, const std::wstring& task) {
    HWND open = qtest::TreeEdit(tree);
    if (!qtest::TypeTask(tree, open ? nullptr : qtest::TreeLast(tree), task)) return false;
    return WaitFor([&] { return qtest::TreeEdit(tree) != nullptr; }, 5000);
}

// Waits while answering this thread's messages: a box of another process may ask this thread's
// windows before it shows.
bool PumpingWaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        if (done()) return true;
        if (::GetTickCount64() >= end) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

class StartEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(qtest::QovTasksMainWindow()) << "another QovTasks is running"; }
    std::wstring Base(const wchar_t* name) const { return m_dir.Path() + name + L"\\"; }

    qtest::ScratchDir m_dir{L"qovstartend"};
};

TEST_F(StartEnd, AStartWhileTheProgramEndsWaitsForTheEndAndRunsAsTheFirst) {
    const std::wstring base = Base(L"kb");
    qtest::LogTail log(qtest::ProgramDataFile(L".log"));
    RealProgram first(On(base));
    HWND todo = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (todo = first.ListWindow(kFirstList)) != nullptr; })) << "no todo window";
    HWND tree = RealProgram::TreeOf(todo);
    // A text another task of the level has stands in an open edit: Exit asks what to do with it and
    // the program is ending while the box stands.
    ASSERT_TRUE(TypeTaskWithEnter(tree, L"Milk"));
    ASSERT_TRUE(TypeTaskWithEnter(tree, L"Bread"));
    ASSERT_TRUE(WaitFor([&] { return first.Shape(tree).find(L"Bread") != std::wstring::npos; }, 5000));
    ::SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(qtest::TreeRoot(tree)));
    ASSERT_TRUE(WaitFor([&] { return qtest::TreeEdit(tree) != nullptr; }, 5000)) << "no edit";
    ::SendMessageW(qtest::TreeEdit(tree), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"bread"));
    ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<HWND> boxes = qtest::ProcessDialogs(first.Id());
        return !boxes.empty() && (box = boxes.front()) != nullptr;
    })) << "Exit asked nothing";
    ASSERT_NE(qtest::MessageBoxText(box).find(L"could not be saved"), std::wstring::npos)
        << wstr::ToUtf8(qtest::MessageBoxText(box));

    // The user starts the program again meanwhile, then lets the first one end.
    RealProgram second(On(base));
    WaitFor([&] { return !Running(second) || log.Has(L"The running instance is ending; this start waits for its end"); },
            30000);
    ASSERT_TRUE(Running(second)) << "the start handed over to the ending program and ended with " << second.Wait(0);
    ::PostMessageW(box, WM_COMMAND, IDCONTINUE, 0);
    EXPECT_EQ(first.Wait(30000), 1);

    // The second start runs as the first: its main window and its list are there.
    EXPECT_TRUE(WaitFor([&] {
        HWND main = qtest::QovTasksMainWindow();
        return main && qtest::ProcessOf(main) == second.Id() && !qtest::VisibleTodoWindows(second.Id()).empty();
    }, 60000)) << "the later start shows nothing";
    if (HWND main = qtest::QovTasksMainWindow()) ::PostMessageW(main, WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_EQ(second.Wait(30000), 1);
}

TEST_F(StartEnd, AStartsBoxTakesNoWindowOfAnotherProgramAndStaysWhenThatOneCloses) {
    RealProgram first(On(Base(L"kb A")));
    ASSERT_TRUE(WaitFor([] { return qtest::QovTasksMainWindow() != nullptr; }, 60000)) << "no first program";
    ASSERT_TRUE(WaitFor([&] { return !qtest::VisibleTodoWindows(first.Id()).empty(); }, 30000));

    // Another program's window is in front when a start for another base has to say why it ends.
    HWND other = ::CreateWindowExW(0, L"STATIC", L"Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300,
                                   200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(other);
    // Asked again while it waits: the first program's windows may still be taking the foreground.
    ASSERT_TRUE(PumpingWaitFor([&] {
        if (::GetForegroundWindow() == other) return true;
        ::SetForegroundWindow(other);
        return false;
    }, 5000)) << "not in front";
    qtest::ChildProcess second;
    ASSERT_TRUE(second.Start(L"\"" + qtest::QovTasksPath() + L"\" " + On(Base(L"kb B"))));
    HWND box = nullptr;
    ASSERT_TRUE(PumpingWaitFor(
        [&] {
            const std::vector<HWND> boxes = qtest::ProcessDialogs(second.Id());
            return !boxes.empty() && (box = boxes.front()) != nullptr;
        },
        60000))
        << "no box";
    HWND owner = ::GetWindow(box, GW_OWNER);
    EXPECT_TRUE(!owner || qtest::ProcessOf(owner) == second.Id()) << "owned by another process's window";
    EXPECT_TRUE(::IsWindowEnabled(other)) << "the other program's window was disabled";

    // That program closes its window while the box stands: the box stays until it is answered.
    ::DestroyWindow(other);
    PumpingWaitFor([] { return false; }, 500);
    EXPECT_TRUE(::IsWindow(box) && ::IsWindowVisible(box)) << "the box went with the other window";
    std::vector<std::wstring> boxes;
    EXPECT_EQ(second.WaitAnsweringBoxes(20000, boxes), static_cast<DWORD>(QOVTASKS_EXIT_OTHER_BASE_OPEN));
    ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_EQ(first.Wait(30000), 1);
}

// Two bases synchronised through one folder, each base's program run in turn.
class FirstTaskSync : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qtest::QovTasksMainWindow()) << "another QovTasks is running";
        m_here = m_dir.Path() + L"here\\";
        m_there = m_dir.Path() + L"there\\";
        m_target = m_dir.Path() + L"target\\";
        ::CreateDirectoryW(m_target.c_str(), nullptr);
        // Syncs run when the test says, never by the program's schedule.
        for (IQovSettingsBase* settings : Settings()) {
            ASSERT_TRUE(settings->SetString(L"Sync", L"TargetFolder", m_target));
            ASSERT_TRUE(settings->SetString(L"Sync", L"SyncEnabled", L"0"));
        }
    }
    void TearDown() override {
        for (IQovSettingsBase* settings : Settings()) {
            settings->SetString(L"Sync", L"TargetFolder", L"");
            settings->SetString(L"Sync", L"SyncEnabled", L"1");
        }
    }
    std::vector<IQovSettingsBase*> Settings() { return {&m_programSettings, MorvekGetSettings()}; }

    // "title: task task" of the lists of a base marked default, and the number of its lists.
    static std::vector<std::wstring> Defaults(const std::wstring& base, size_t* count = nullptr) {
        std::vector<std::wstring> out;
        qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            if (count) *count = lists.size();
            for (const ComPtr<IQovDocument>& list : lists) {
                if (MorvekIsDefaultTodoList(list.Get())) out.push_back(qtest::ListLine(list.Get()));
            }
        });
        return out;
    }
    static std::wstring Guid(const std::wstring& base) {
        std::wstring guid;
        qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            if (lists.size() == 1) guid = wstr::Lower(MorvekGetDocumentGUID(lists[0].Get()));
        });
        return guid;
    }
    // The sync process on a base, started from here and waited for; a program on the base hears of
    // its end as of any other.
    static bool SyncFromHere(const std::wstring& base) {
        std::wstring arguments, line;
        if (!MorvekFormatArgumentLine(L"/DatabasePath=%1 /Background=%2", {base, L"1"}, arguments) ||
            !MorvekBuildDllEntryCommandLine(QovGetAppPath() + L"MorvekControls.dll", L"MorvekSync", arguments, line))
            return false;
        qtest::ChildProcess sync;
        return sync.Start(L"\"" + QovGetQovExePath() + L"\" " + line) && sync.Wait(60000) != 1001;
    }
    // The program's own tray Sync, once it has received the other base's list and ended.
    static bool TraySync(const std::wstring& base) {
        ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_SYNC, 0);
        return WaitFor([&] {
            size_t count = 0;
            Defaults(base, &count);
            return count == 2 && !MorvekIsSyncRunning(base);
        }, 60000);
    }
    static bool Exit(RealProgram& program) {
        ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
        return program.Wait() != -1;
    }

    CQovComInit m_com;
    CMorvekSettings m_programSettings{qtest::ProgramDataFile(L".xml")};
    qtest::ScratchDir m_dir{L"qovfirstsync"};
    std::wstring m_here, m_there, m_target;
};

TEST_F(FirstTaskSync, ATaskTypedJustBeforeTheFirstSyncKeepsItsListTheDefaultOnBothBases) {
    const std::wstring kept = std::wstring(kFirstList) + L": Buy milk";
    const struct {
        const char* route;
        bool fromTray;
    } routes[] = {{"the tray's Sync", true}, {"a sync started elsewhere", false}};
    for (const auto& route : routes) {
        SCOPED_TRACE(route.route);
        const std::wstring here = m_here + (route.fromTray ? L"tray\\" : L"elsewhere\\");
        const std::wstring there = m_there + (route.fromTray ? L"tray\\" : L"elsewhere\\");
        const std::wstring target = m_target + (route.fromTray ? L"tray\\" : L"elsewhere\\");
        ::CreateDirectoryW(target.c_str(), nullptr);
        for (IQovSettingsBase* settings : Settings()) ASSERT_TRUE(settings->SetString(L"Sync", L"TargetFolder", target));
        // Each base's first start makes its own empty default list.
        for (const std::wstring& base : {here, there}) {
            RealProgram program(On(base));
            ASSERT_TRUE(WaitFor([&] { return program.ListWindow(kFirstList) != nullptr; })) << "no first list";
            ASSERT_TRUE(Exit(program));
        }
        // The user types into the list with the higher GUID, which the lowest GUID alone passes over;
        // the other base has sent its list first.
        const bool typedHere = Guid(here) > Guid(there);
        const std::wstring& own = typedHere ? here : there;
        const std::wstring& other = typedHere ? there : here;
        ASSERT_TRUE(SyncFromHere(other));
        {
            RealProgram program(On(own));
            HWND todo = nullptr;
            ASSERT_TRUE(WaitFor([&] { return (todo = program.ListWindow(kFirstList)) != nullptr; }));
            HWND tree = RealProgram::TreeOf(todo);
            // The first task, ended with Enter, and the sync at once: before the window's own save.
            ASSERT_TRUE(TypeTaskWithEnter(tree, L"Buy milk"));
            if (route.fromTray) {
                ASSERT_TRUE(TraySync(own));
            } else {
                ASSERT_TRUE(SyncFromHere(own));
            }
            EXPECT_TRUE(WaitFor([&] { return Defaults(own) == std::vector<std::wstring>{kept}; },
                                QOV_TODO_SAVE_PERIOD_MS + 5000))
                << "keeps as its default: " << testing::PrintToString(Defaults(own));
            ASSERT_TRUE(Exit(program));
        }
        ASSERT_TRUE(SyncFromHere(own));
        RealProgram program(On(other));
        ASSERT_TRUE(WaitFor([] { return qtest::QovTasksMainWindow() != nullptr; }, 60000));
        ASSERT_TRUE(TraySync(other));
        EXPECT_TRUE(WaitFor([&] { return Defaults(other) == std::vector<std::wstring>{kept}; }, 5000))
            << "the other base keeps as its default: " << testing::PrintToString(Defaults(other));
        ASSERT_TRUE(Exit(program));
    }
}

}  // namespace
