// The real QovTasks.exe in its own program folder, started, killed and started again on a
// knowledge base in a temp folder: what is typed into a window reaches the knowledge base (read
// back here, in a second process), survives a kill, and a second start hands its command line to
// the running instance, whose main window it finds by class as well as by title.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/MorvekTodoLists.h"
#include "app/QovTasksCommandLine.h"
#include "app/TodoDlg.h"
#include "foundation/QovRegistry.h"
#include "kbclient/MorvekDocuments.h"
#include "resources/QovTasksResource.h"
#include "tests/support/kb_fixture.h"
#include "tests/app/program/program_base.h"
#include "tests/support/real_program.h"
#include "tests/support/test_util.h"

namespace {

using Program = qtest::RealProgram;
using qtest::WaitFor;
HTREEITEM Root(HWND tree) { return qtest::TreeRoot(tree); }
HTREEITEM Child(HWND tree, HTREEITEM item) { return qtest::TreeChild(tree, item); }
HTREEITEM Last(HWND tree) { return qtest::TreeLast(tree); }
HWND EditOf(HWND tree) { return qtest::TreeEdit(tree); }
void Type(HWND tree, HTREEITEM item, const std::wstring& text) { ASSERT_TRUE(qtest::TypeTask(tree, item, text)); }
void EndEdit(HWND tree) { qtest::EndTreeEdit(tree); }
void Select(HWND tree, HTREEITEM item) { qtest::SelectTreeItem(tree, item); }
void Command(HWND tree, UINT id) { qtest::TreeCommand(tree, id); }
HWND MainWindow() { return qtest::QovTasksMainWindow(); }
using qtest::ChildTexts;
using qtest::NoticeOf;
using qtest::ProcessDialogs;

class RealProgram : public ::testing::Test {
protected:
    void SetUp() override { m_kb = m_dir.Path() + L"kb\\"; }
    std::wstring Arguments() const { return L"/DatabasePath=" + m_kb; }
    // The lists of the knowledge base as this process reads them, each with its title and tasks.
    std::vector<std::pair<std::wstring, QovTodoItemArray>> Lists() {
        std::vector<std::pair<std::wstring, QovTodoItemArray>> lists;
        qtest::WithBaseLists(m_kb, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& docs) {
            for (const ComPtr<IQovDocument>& doc : docs) {
                QovTodoItemArray items;
                MorvekGetTodoItems(doc.Get(), items);
                lists.emplace_back(MorvekGetDocumentTitle(doc.Get()), std::move(items));
            }
        });
        return lists;
    }
    // The tasks of the lists with that title.
    QovTodoItemArray Tasks(const std::wstring& title) {
        QovTodoItemArray items;
        for (auto& [listTitle, tasks] : Lists())
            if (listTitle == title) items.insert(items.end(), tasks.begin(), tasks.end());
        return items;
    }
    // Lists with these titles, made before the program runs, of which only the first is stored as
    // visible; their GUIDs in the same order (none when the knowledge base cannot be made).
    std::vector<std::wstring> MakeListsShowingTheFirst(const std::vector<std::wstring>& titles) {
        std::vector<std::wstring> guids;
        ComPtr<IQovDatabase> db = kbdbt::OpenKb(m_kb);
        if (!db) return guids;
        for (const std::wstring& title : titles) {
            ComPtr<IDispatch> created;
            db->CreateDocument(CQovBstr(MorvekGetTodoListLocation()), CQovBstr(title), &created);
            ComPtr<IQovDocument> document;
            if (created) created.As(&document);
            guids.push_back(MorvekGetDocumentGUID(document.Get()));
        }
        if (!guids.empty()) db->SetMeta(CQovBstr(L"QovTodo"), CQovBstr(L"VisibleTodoLists"), CQovBstr(guids[0]));
        db->Close();
        return guids;
    }
    // The set of visible lists as stored in the knowledge base.
    std::wstring VisibleLists() {
        ComPtr<IQovDatabase> db = kbdbt::OpenKb(m_kb);
        if (!db) return L"<no knowledge base>";
        CQovBstr text;
        db->GetMeta(CQovBstr(L"QovTodo"), CQovBstr(L"VisibleTodoLists"), text.Address());
        db->Close();
        return text.Text();
    }
    static HWND ListWindow(Program& program, const std::wstring& title) { return program.ListWindow(title); }
    bool Stored(const std::wstring& title, const std::wstring& task) {
        for (const QOVTODOITEMDATA& item : Tasks(title))
            if (item.text == task) return true;
        return false;
    }

    CQovComInit m_com;
    qtest::ScratchDir m_dir{L"qovtasks"};
    std::wstring m_kb;
};

TEST_F(RealProgram, TypedTasksSurviveAKillAndComeBackInTheSameTree) {
    std::wstring listTitle = L"New todo list";
    {
        Program first(Arguments());
        ASSERT_TRUE(first.Started());
        HWND todo = nullptr;
        // The first list of a knowledge base is its default list at once.
        ASSERT_TRUE(WaitFor([&] { return (todo = first.Window(listTitle + L"(default)")) != nullptr; })) << "no todo window";
        HWND tree = Program::TreeOf(todo);
        Type(tree, Root(tree), L"Buy milk");
        ASSERT_TRUE(WaitFor([&] { return EditOf(tree) != nullptr; }, 5000)) << "the next blank row is not edited";
        EndEdit(tree);
        HTREEITEM milk = Root(tree);
        Select(tree, milk);
        Command(tree, ID_TASK_NEW_SUB);
        // Typed into a blank row under it, which Enter follows with the next one, left here.
        Type(tree, nullptr, L"Semi-skimmed");
        ASSERT_TRUE(WaitFor([&] { return EditOf(tree) != nullptr; }, 5000)) << "no next row under the task";
        EndEdit(tree);
        Select(tree, milk);
        Command(tree, ID_TASK_PRIORITY_IMPORTANT);
        Select(tree, Child(tree, milk));
        // Half done: a done top-level task would leave for the completed lists at the next start.
        Command(tree, ID_TASK_HALF_DONE);
        EXPECT_EQ(first.Shape(tree), L"Buy milk(Semi-skimmed) <New Task>");
        ::PostMessageW(todo, WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
        ASSERT_TRUE(WaitFor([&] { return Stored(listTitle, L"Buy milk"); })) << "not saved by the timer";
        first.Kill();
    }
    QovTodoItemArray tasks = Tasks(listTitle);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].priority, 1);
    ASSERT_EQ(tasks[0].children.size(), 1u);
    EXPECT_EQ(tasks[0].children[0].text, L"Semi-skimmed");
    EXPECT_EQ(tasks[0].children[0].completion, 2);
    EXPECT_EQ(tasks[0].completion, QOV_TODO_MIXED);

    // The first list of a knowledge base became its default list.
    Program second(Arguments());
    HWND todo = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (todo = second.Window(listTitle + L"(default)")) != nullptr; })) << "the list is not back";
    HWND tree = Program::TreeOf(todo);
    EXPECT_EQ(second.Shape(tree), L"Buy milk(Semi-skimmed) <New Task>");

    // The end of the session and Exit store what was typed since the last save.
    Type(tree, Last(tree), L"Call Anna");
    ASSERT_TRUE(WaitFor([&] { return EditOf(tree) != nullptr; }, 5000));
    EndEdit(tree);
    EXPECT_TRUE(::SendMessageW(MainWindow(), WM_QUERYENDSESSION, 0, 0));
    EXPECT_TRUE(Stored(listTitle, L"Call Anna"));
    Type(tree, Last(tree), L"Pay the rent");
    EndEdit(tree);
    ::PostMessageW(MainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_TRUE(Stored(listTitle, L"Pay the rent"));
}

// Writes until the file system is full; the file stays until deleted.
bool FillUp(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::vector<char> block(64 * 1024, 'x');
    for (DWORD size = 64 * 1024; size >= 1; size /= 2) {
        DWORD written = 0;
        while (::WriteFile(file, block.data(), size, &written, nullptr) && written == size) {
        }
    }
    ::FlushFileBuffers(file);
    ::CloseHandle(file);
    return true;
}

TEST_F(RealProgram, SavesThatFailOnAFullDiskAreShownToldAtExitAndDoneWhenTriedAgain) {
    const std::wstring fs = L"Z:\\tmp\\qov-smallfs\\";
    ULARGE_INTEGER total{};
    if (!::GetDiskFreeSpaceExW(fs.c_str(), nullptr, &total, nullptr) || total.QuadPart > 16u * 1024 * 1024)
        GTEST_SKIP() << "no small file system of its own at " << fs << " (mounting it needs root)";
    m_kb = fs + L"kb" + std::to_wstring(::GetTickCount()) + L"\\";
    const std::wstring filler = fs + L"filler.bin";
    ::DeleteFileW(filler.c_str());
    // A list whose every save writes more than the last page of a file has free.
    std::wstring guid;
    {
        ComPtr<IQovDatabase> db = kbdbt::OpenKb(m_kb);
        ASSERT_TRUE(db);
        ComPtr<IDispatch> d;
        ComPtr<IQovDocument> doc;
        ASSERT_TRUE(SUCCEEDED(db->CreateDocument(CQovBstr(MorvekGetTodoListLocation()), CQovBstr(L"Errands"), &d)));
        ASSERT_TRUE(SUCCEEDED(d.As(&doc)));
        QovTodoItemArray tasks;
        for (int i = 0; i < 80; ++i) tasks.emplace_back(L"Stored before " + std::to_wstring(i) + std::wstring(60, L'.'), 0, 0);
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), tasks));
        guid = MorvekGetDocumentGUID(doc.Get());
        doc.Reset();
        d.Reset();
        db->Close();
    }
    const std::wstring listTitle = L"Errands";
    Program program(Arguments() + L" /Command=edit_todolist /DocumentGUID=" + guid);
    ASSERT_TRUE(program.Started());
    HWND todo = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (todo = program.ListWindow(listTitle)) != nullptr; })) << "no todo window";
    HWND tree = Program::TreeOf(todo);

    ASSERT_TRUE(FillUp(filler));
    // The journal's last page may still have room for a small commit: use it up, so that the new
    // list's document below cannot be made either.
    {
        ComPtr<IQovDatabase> db = kbdbt::OpenKb(m_kb);
        ASSERT_TRUE(db);
        int taken = 0;
        while (taken < 1000 && SUCCEEDED(db->SetMeta(CQovBstr(L"TestFiller"), CQovBstr(std::to_wstring(taken)),
                                                     CQovBstr(std::wstring(16, L'x')))))
            ++taken;
        ASSERT_LT(taken, 1000) << "the file system never filled up";
        db->Close();
    }
    // A task typed into the list, and the first task of a new list, whose document cannot be made.
    Type(tree, Last(tree), L"Typed on a full disk");
    EndEdit(tree);
    ::PostMessageW(MainWindow(), WM_COMMAND, ID_TRAY_NEW_BLANK_TODO_LIST, 0);
    HWND fresh = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (fresh = program.Window(L"New todo list")) != nullptr; })) << "no new list";
    HWND freshTree = Program::TreeOf(fresh);
    Type(freshTree, Root(freshTree), L"First of a new list");
    EndEdit(freshTree);
    for (HWND window : {todo, fresh}) ::PostMessageW(window, WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    // Each window says that it holds what is not saved.
    EXPECT_TRUE(WaitFor([&] { return NoticeOf(todo).find(L"Not saved") == 0; })) << NoticeOf(todo);
    EXPECT_TRUE(WaitFor([&] { return NoticeOf(fresh).find(L"Not saved") == 0; })) << NoticeOf(fresh);
    // The reason ends the notice's sentence once.
    EXPECT_EQ(NoticeOf(todo).find(L".."), std::wstring::npos) << NoticeOf(todo);

    // The end of the session is held while they cannot be saved.
    EXPECT_EQ(::SendMessageW(MainWindow(), WM_QUERYENDSESSION, 0, 0), 0);

    // Exit names both lists and offers to try again; with room again, trying again stores both.
    ::PostMessageW(MainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
    std::vector<HWND> boxes;
    ASSERT_TRUE(WaitFor([&] { return !(boxes = ProcessDialogs(program.Id())).empty(); }, 30000))
        << "Exit ended without a word";
    const std::wstring said = ChildTexts(boxes[0]);
    // Each list by its title (the default mark may not have been stored before the disk was full),
    // with the reason.
    EXPECT_NE(said.find(L"- Errands"), std::wstring::npos) << said;
    EXPECT_NE(said.find(L"- New todo list: "), std::wstring::npos) << said;
    EXPECT_NE(said.find(L"Try Again"), std::wstring::npos) << said;
    EXPECT_EQ(program.Wait(2000), -1) << "it must wait for the answer";
    ASSERT_TRUE(::DeleteFileW(filler.c_str()));
    ::PostMessageW(boxes[0], WM_COMMAND, MAKEWPARAM(IDTRYAGAIN, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(boxes[0], IDTRYAGAIN)));
    EXPECT_EQ(program.Wait(30000), 1);
    EXPECT_TRUE(Stored(listTitle, L"Typed on a full disk"));
    EXPECT_EQ(Tasks(listTitle).size(), 81u);
    // The new list exists once, with its task: its document was made when there was room.
    const auto lists = Lists();
    ASSERT_EQ(lists.size(), 2u);
    int withTask = 0;
    for (const auto& [title, tasks] : lists)
        for (const QOVTODOITEMDATA& task : tasks) withTask += task.text == L"First of a new list";
    EXPECT_EQ(withTask, 1);
}

TEST_F(RealProgram, ASecondStartHandsItsCommandLineToTheRunningOne) {
    // A list titled like the program is shown; another list is not.
    const std::vector<std::wstring> guids = MakeListsShowingTheFirst({L"QovTasks", L"Hidden list"});
    ASSERT_EQ(guids.size(), 2u);
    const std::wstring hiddenGuid = guids[1];
    Program first(Arguments());
    ASSERT_TRUE(WaitFor([&] { return first.ListWindow(L"QovTasks") != nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return MainWindow() != nullptr; }));
    EXPECT_EQ(first.ListWindow(L"Hidden list"), nullptr);

    Program second(Arguments() + L" /Password=secret /Command=EDIT_TODOLIST /DocumentGUID=" + hiddenGuid);
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_TRUE(WaitFor([&] { return first.ListWindow(L"Hidden list") != nullptr; })) << "the hand-over went astray";
    EXPECT_TRUE(WaitFor([] { return !QovRegValueExists(HKEY_CURRENT_USER, L"Software\\Qov\\Todo", L"CommandLine"); }));
    ::PostMessageW(MainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_EQ(first.Wait(), 1);
}

// However a list came on the screen again, the lists open when the program ends are the lists
// shown at the next start; a list closed before the end stays closed.
TEST_F(RealProgram, TheListsOpenAtTheEndAreTheListsShownAtTheNextStart) {
    enum class End { Exit, Kill };
    struct Case {
        const char* what;
        // Brings "Second" on the screen again (or not) in the running program.
        std::function<void(Program&, const std::wstring& secondGuid)> show;
        End end;
        bool secondBack;
    };
    auto handOver = [this](Program& program, const std::wstring& guid) {
        Program second(Arguments() + L" /Command=EDIT_TODOLIST /DocumentGUID=" + guid);
        EXPECT_EQ(second.Wait(), 0);
        EXPECT_TRUE(WaitFor([&] { return ListWindow(program, L"Second") != nullptr; })) << "not handed over";
    };
    auto close = [](Program& program) {
        HWND window = ListWindow(program, L"Second");
        ASSERT_TRUE(window);
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitFor([&] { return ListWindow(program, L"Second") == nullptr; })) << "not closed";
    };
    const Case cases[] = {
        {"handed over by a second start, then Exit", handOver, End::Exit, true},
        {"closed, then shown by a plain second start, then Exit",
         [&](Program& program, const std::wstring& guid) {
             handOver(program, guid);
             close(program);
             Program second(Arguments());
             EXPECT_EQ(second.Wait(), 0);
             EXPECT_TRUE(WaitFor([&] { return ListWindow(program, L"Second") != nullptr; })) << "not shown again";
         },
         End::Exit, true},
        {"closed, then handed over again, then killed",
         [&](Program& program, const std::wstring& guid) {
             handOver(program, guid);
             close(program);
             handOver(program, guid);
         },
         End::Kill, true},
        {"handed over, then closed, then Exit",
         [&](Program& program, const std::wstring& guid) {
             handOver(program, guid);
             close(program);
         },
         End::Exit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qtest::ScratchDir dir{L"qovtasks-visible"};
        m_kb = dir.Path() + L"kb\\";
        const std::vector<std::wstring> guids = MakeListsShowingTheFirst({L"First", L"Second"});
        ASSERT_EQ(guids.size(), 2u);
        const std::wstring& firstGuid = guids[0];
        const std::wstring& secondGuid = guids[1];
        {
            Program program(Arguments());
            ASSERT_TRUE(WaitFor([&] { return ListWindow(program, L"First") != nullptr; })) << "no first list";
            ASSERT_TRUE(WaitFor([] { return MainWindow() != nullptr; }));
            EXPECT_EQ(ListWindow(program, L"Second"), nullptr);
            c.show(program, secondGuid);
            if (c.end == End::Kill) {
                // Stored when it changed, not only at the end.
                EXPECT_TRUE(WaitFor([&] { return VisibleLists() == firstGuid + L";" + secondGuid; })) << VisibleLists();
                program.Kill();
            } else {
                ::PostMessageW(MainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
                EXPECT_EQ(program.Wait(), 1);
            }
        }
        Program again(Arguments());
        ASSERT_TRUE(WaitFor([&] { return ListWindow(again, L"First") != nullptr; })) << "the first list is not back";
        const bool secondShown = WaitFor([&] { return ListWindow(again, L"Second") != nullptr; }, 5000);
        EXPECT_EQ(secondShown, c.secondBack);
        ::PostMessageW(MainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
        EXPECT_EQ(again.Wait(), 1);
    }
}

TEST_F(RealProgram, LookAndPlacementSurviveARestartAndAStrayPlaceComesBack) {
    auto anyWindow = [](Program& p) {
        HWND found = nullptr;
        WaitFor([&] { return (found = p.Window(L"New todo list(default)")) || (found = p.Window(L"New todo list")); });
        return found;
    };
    BYTE alpha = 0;
    {
        Program first(Arguments());
        HWND todo = anyWindow(first);
        ASSERT_TRUE(todo) << "no todo window";
        ::SendMessageW(todo, WM_COMMAND, QOV_ID_SMALLDLG_PINK, 0);
        ::SendMessageW(todo, WM_COMMAND, QOV_ID_SMALLDLG_OPACITY_60, 0);
        ::SendMessageW(todo, WM_COMMAND, MAKEWPARAM(QOV_IDC_SMALLDLG_ZORDER, BN_CLICKED), 0);  // always on top
        ::SetWindowPos(todo, nullptr, 120, 90, 240, 200, SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(todo, WM_COMMAND, QOV_ID_SMALLDLG_DOCK_RIGHT, 0);
        ASSERT_TRUE(::GetLayeredWindowAttributes(todo, nullptr, &alpha, nullptr));
        EXPECT_LT(alpha, 255);
        ::PostMessageW(MainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
        ASSERT_EQ(first.Wait(), 1);
    }
    std::wstring guid, look, place;
    auto readBack = [&] {
        ComPtr<IQovDatabase> db = kbdbt::OpenKb(m_kb);
        ASSERT_TRUE(db);
        CMorvekDatabase wrapper;
        wrapper.Attach(db.Get());
        std::vector<ComPtr<IQovDocument>> docs;
        MorvekGetTodoListDocuments(&wrapper, MorvekGetTodoListLocation(), docs);
        ASSERT_EQ(docs.size(), 1u);
        guid = MorvekGetDocumentGUID(docs[0].Get());
        CQovBstr text;
        docs[0]->GetParam(CQovBstr(L"Todo"), text.Address());
        look = text.Text();
        place = wrapper.GetMeta(L"TodoPos", guid);
        wrapper.Attach(nullptr);
        db->Close();
    };
    readBack();
    EXPECT_EQ(look.substr(0, 19), L"c=F4CBF4/ts=40/lk=1") << look;
    // The floating rectangle stays stored while docked (auto-hide follows a setting of its own).
    EXPECT_EQ(place.substr(0, 30), L"l=120/t=90/r=360/b=290/dock=2/") << place;

    {
        Program second(Arguments());
        HWND todo = anyWindow(second);
        ASSERT_TRUE(todo);
        BYTE again = 0;
        ASSERT_TRUE(::GetLayeredWindowAttributes(todo, nullptr, &again, nullptr));
        EXPECT_EQ(again, alpha);
        RECT rc{};
        ::GetWindowRect(todo, &rc);
        // At the right edge again (auto-hide may have slid it out to a strip).
        EXPECT_GT(rc.left, ::GetSystemMetrics(SM_CXSCREEN) / 2);
        EXPECT_GE(rc.right, ::GetSystemMetrics(SM_CXSCREEN));
        ::PostMessageW(MainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
        ASSERT_EQ(second.Wait(), 1);
    }
    std::wstring before = look;
    readBack();
    EXPECT_EQ(look, before);

    // A place on no monitor (a screen that has gone): the window comes back onto the screen.
    {
        ComPtr<IQovDatabase> db = kbdbt::OpenKb(m_kb);
        ASSERT_TRUE(db);
        db->SetMeta(CQovBstr(L"TodoPos"), CQovBstr(guid), CQovBstr(L"l=-3000/t=200/r=-2760/b=400/dock=0/autohide=0"));
        db->Close();
    }
    Program third(Arguments());
    HWND todo = anyWindow(third);
    ASSERT_TRUE(todo);
    RECT rc{};
    ::GetWindowRect(todo, &rc);
    // Onto the nearest edge of the screen, at its height and with its size, not anywhere at random.
    const RECT expected{0, 200, 240, 400};
    EXPECT_TRUE(::EqualRect(&rc, &expected)) << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
    ::PostMessageW(MainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_EQ(third.Wait(), 1);
}

TEST(HandOver, ThePasswordNeverReachesTheRegistry) {
    const struct {
        const wchar_t* line;
        const wchar_t* stored;
    } cases[] = {
        {L"/Password=secret", L""},
        {L"/DatabasePath=C:\\kb\\ /Password=a b c /Command=edit_todolist", L"/DatabasePath=C:\\kb\\ /Command=edit_todolist"},
        {L"/DatabasePath=C:\\kb\\ /PASSWORD=x", L"/DatabasePath=C:\\kb\\"},
        {L"/password=1 /Password=2 /Debug", L"/Debug"},
        {L"/DatabasePath=C:\\my/password=x\\", L"/DatabasePath=C:\\my/password=x\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(QovTasksRemovePasswordSwitch(c.line), c.stored) << c.line;
}

TEST(FirstSync, FallsDueThirtySecondsAfterStartWithoutWrapping) {
    const ULONGLONG starts[] = {5000, 0xFFFFF000ull, 0x100000000ull + 10};
    for (ULONGLONG start : starts) {
        const LONGLONG last = QovTasksFirstSyncTick(start, 15);
        EXPECT_FALSE(QovTasksIsSyncDue(last, start + 29999, 15)) << start;
        EXPECT_TRUE(QovTasksIsSyncDue(last, start + 30000, 15)) << start;
    }
    EXPECT_TRUE(QovTasksIsSyncDue(QovTasksFirstSyncTick(1000, 1), 31000, 1));
}

TEST_F(RealProgram, AHotKeyHeldByAnotherProgramIsToldInABubbleAndTheProgramRuns) {
    // This process plays the other program.
    HWND holder = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(::RegisterHotKey(holder, 1, MOD_CONTROL | MOD_ALT, 'O'));
    Program program(Arguments());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([] { return MainWindow() != nullptr; }));
    HWND bubble = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (bubble = ::FindWindowW(L"QovToolsBubbleWindow", nullptr)) != nullptr; }));
    DWORD bubbleProcess = 0;
    ::GetWindowThreadProcessId(bubble, &bubbleProcess);
    EXPECT_NE(bubbleProcess, program.Id());
    EXPECT_EQ(program.Wait(300), -1);
    ::PostMessageW(MainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_EQ(program.Wait(), 1);
    if (bubble) ::PostMessageW(bubble, WM_CLOSE, 0, 0);
    ::UnregisterHotKey(holder, 1);
    ::DestroyWindow(holder);
}

}  // namespace
