// The hidden main window in this process, on a real knowledge base: a first list for a fresh one,
// the visible lists coming back, the tray menu with its lists and commands, a second start's command
// line, and the ends of a run that store what was typed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/MainDlg.h"
#include "app/QovSyncNotice.h"
#include "app/QovTasksCommandLine.h"
#include "app/MorvekTodoLists.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovSettings.h"
#include "kbclient/MorvekDocumentParams.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekPrograms.h"
#include "ui/QovRegisteredMessages.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/label_typing.h"
#include "tests/support/log_tail.h"
#include "tests/support/modal_driver.h"
#include "foundation/QovMessage.h"
#include "winlayer/strings.h"

namespace {

// What the main window asks of the notification area (Wine's is not looked at).
std::vector<std::pair<DWORD, UINT>>& TrayCalls() {
    static std::vector<std::pair<DWORD, UINT>> calls;
    return calls;
}
// The texts of the balloons shown, in order.
std::vector<std::wstring>& Balloons() {
    static std::vector<std::wstring> texts;
    return texts;
}
BOOL RecordTray(DWORD message, NOTIFYICONDATAW* data) {
    TrayCalls().emplace_back(message, data->uFlags);
    if (message == NIM_MODIFY && (data->uFlags & NIF_INFO)) Balloons().push_back(data->szInfo);
    return TRUE;
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        QovInitCommonControls();
        CQovTrayIconImpl<CMainDlg>::SetShellNotify(&RecordTray);
        TrayCalls().clear();
        Balloons().clear();
        QovGetAppModule().AddMessageLoop(&m_loop);
        m_kb = m_dir.Path() + L"kb\\";
    }
    void TearDown() override {
        if (m_main && m_main->IsWindow()) m_main->DestroyWindow();
        m_main.reset();
        QovGetAppModule().RemoveMessageLoop();
        CQovTrayIconImpl<CMainDlg>::SetShellNotify(nullptr);
    }
    // Lists made before the program opens the knowledge base.
    std::vector<std::wstring> MakeLists(int count, const std::wstring& location = MorvekGetTodoListLocation()) {
        std::vector<std::wstring> titles;
        for (int i = 0; i < count; ++i) titles.push_back(L"List " + std::to_wstring(i));
        return MakeLists(titles, location);
    }
    std::vector<std::wstring> MakeLists(const std::vector<std::wstring>& titles,
                                        const std::wstring& location = MorvekGetTodoListLocation()) {
        std::vector<std::wstring> guids;
        ComPtr<IQovDatabase> db = kbdbt::OpenKb(m_kb);
        for (size_t i = 0; i < titles.size() && db; ++i) {
            ComPtr<IDispatch> d;
            db->CreateDocument(CQovBstr(location), CQovBstr(titles[i]), &d);
            ComPtr<IQovDocument> doc;
            if (d) d.As(&doc);
            // The first list of the todo folder is its default, as a base's first list is.
            if (doc && i == 0 && location == MorvekGetTodoListLocation())
                MorvekSetDocumentParam(doc.Get(), L"DefaultTodoList", L"1");
            guids.push_back(doc ? MorvekGetDocumentGUID(doc.Get()) : L"");
        }
        if (db) db->Close();
        return guids;
    }
    void SetMeta(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
        ComPtr<IQovDatabase> db = kbdbt::OpenKb(m_kb);
        ASSERT_TRUE(db);
        db->SetMeta(CQovBstr(section), CQovBstr(key), CQovBstr(value));
        db->Close();
    }
    CMainDlg& Start(const std::wstring& extra = L"") {
        m_main = std::make_unique<CMainDlg>(L"/DatabasePath=" + m_kb + extra);
        EXPECT_TRUE(m_main->OpenDatabase());
        EXPECT_TRUE(CMainDlg::RegisterWindowClass());
        EXPECT_TRUE(m_main->Create(nullptr, 0));
        qtest::PumpMessages();
        return *m_main;
    }
    std::vector<std::wstring> VisibleTitles() {
        std::vector<std::wstring> titles;
        for (CTodoDlg* todo : m_main->TodoWindows())
            if (todo->IsWindow() && (todo->GetStyle() & WS_VISIBLE)) titles.push_back(todo->GetWindowTitle());
        return titles;
    }
    CMorvekDatabase* Db() { return m_main->GetDatabase(); }

    CQovComInit m_com;
    qtest::ScratchDir m_dir{L"mainwin"};
    std::wstring m_kb;
    CQovMessageLoop m_loop;
    std::unique_ptr<CMainDlg> m_main;
};

TEST_F(MainWindow, AFreshKnowledgeBaseGetsOneDefaultListAtOnce) {
    CMainDlg& main = Start();
    EXPECT_FALSE(main.IsWindowVisible());
    EXPECT_EQ(main.GetWindowText(), L"QovTasks");
    ASSERT_EQ(main.TodoWindows().size(), 1u);
    std::vector<ComPtr<IQovDocument>> docs;
    MorvekGetTodoListDocuments(Db(), MorvekGetTodoListLocation(), docs);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(MorvekGetDocumentParam(docs[0].Get(), L"DefaultTodoList"), L"1");
    EXPECT_EQ(Db()->GetMeta(L"QovTasks", L"Update4"), L"1");
    EXPECT_EQ(Db()->GetMeta(L"QovTodo", L"VisibleTodoLists"), MorvekGetDocumentGUID(docs[0].Get()));
    ASSERT_FALSE(TrayCalls().empty());
    EXPECT_EQ(TrayCalls()[0].first, static_cast<DWORD>(NIM_ADD));
    // OK and Cancel reach the hidden dialog and change nothing.
    main.SendMessage(WM_COMMAND, IDOK, 0);
    main.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(main.IsWindow());
}

TEST_F(MainWindow, VisibleListsComeBackButNotOneMovedAway) {
    std::vector<std::wstring> inbox = MakeLists(3);
    std::vector<std::wstring> moved = MakeLists(1, L"/Archive/");
    SetMeta(L"QovTodo", L"VisibleTodoLists", inbox[0] + L";" + moved[0] + L";" + wstr::Lower(inbox[2]));
    SetMeta(L"QovTasks", L"Update4", L"1");
    CMainDlg& main = Start();
    EXPECT_EQ(VisibleTitles(), (std::vector<std::wstring>{L"List 0(default)", L"List 2"}));
    // Shown once each, in list order: the last stands above the first.
    ASSERT_EQ(main.TodoWindows().size(), 2u);
    HWND first = main.TodoWindows().front()->m_hWnd, last = main.TodoWindows().back()->m_hWnd;
    bool firstBelow = false;
    for (HWND h = ::GetWindow(last, GW_HWNDNEXT); h && !firstBelow; h = ::GetWindow(h, GW_HWNDNEXT)) firstBelow = h == first;
    EXPECT_TRUE(firstBelow);
}

TEST_F(MainWindow, TheTrayMenuShowsTwentyListsAndTheOthersInItsSubMenuAndShowAllOpensEveryOne) {
    MakeLists(30);
    SetMeta(L"QovTasks", L"Update4", L"1");
    CMainDlg& main = Start();
    EXPECT_TRUE(main.TodoWindows().empty());
    HMENU menu = ::LoadMenuW(QovGetResourceInstance(), MAKEINTRESOURCEW(IDR_QOVTASKS_TRAY));
    HMENU popup = ::GetSubMenu(menu, 0);
    main.CustomizeTrayMenu(popup);
    wchar_t text[128] = {};
    ::GetMenuStringW(popup, ID_TRAY_TODO_LIST_FIRST, text, 128, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"List 0(default)");
    EXPECT_NE(::GetMenuState(popup, ID_TRAY_TODO_LIST_FIRST + 19, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(::GetMenuState(popup, ID_TRAY_TODO_LIST_FIRST + 20, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_FALSE(::GetMenuState(popup, ID_TRAY_OPTIONS, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(main.GetDefaultMenuItem(), static_cast<UINT>(ID_TRAY_SHOW_ALL_TODO_LISTS));
    // The ten others, right after the twentieth, in a sub-menu of their own.
    HMENU more = ::GetSubMenu(popup, 20);
    ASSERT_TRUE(more) << "no sub-menu after the twentieth list";
    ASSERT_EQ(::GetMenuItemCount(more), 10);
    for (int i = 0; i < 10; ++i) {
        ::GetMenuStringW(more, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        EXPECT_EQ(std::wstring(text), L"List " + std::to_wstring(20 + i));
    }

    // A list chosen in the tray; then again, which shows the same window. One of the sub-menu too.
    main.SendMessage(WM_COMMAND, ID_TRAY_TODO_LIST_FIRST + 3, 0);
    main.SendMessage(WM_COMMAND, ID_TRAY_TODO_LIST_FIRST + 3, 0);
    EXPECT_EQ(VisibleTitles(), std::vector<std::wstring>{L"List 3"});
    main.SendMessage(WM_COMMAND, ::GetMenuItemID(more, 9), 0);
    EXPECT_EQ(VisibleTitles(), (std::vector<std::wstring>{L"List 3", L"List 29"}));
    ::DestroyMenu(menu);

    main.SendMessage(WM_COMMAND, ID_TRAY_SHOW_ALL_TODO_LISTS, 0);
    EXPECT_EQ(main.TodoWindows().size(), 30u);
    QovStringArray visible;
    MorvekGetVisibleTodoLists(Db(), visible);
    EXPECT_EQ(visible.size(), 30u);
}

// A title is shown as typed wherever it becomes a menu item: no "&" taken for a mnemonic, no tab
// splitting the item.
TEST_F(MainWindow, TheTrayMenuShowsTitlesAsTyped) {
    const struct {
        std::wstring title, item;
    } cases[] = {
        {L"Milk & bread", L"Milk && bread(default)"},
        {L"&&", L"&&&&"},
        {L"Tom&Jerry&", L"Tom&&Jerry&&"},
        {L"Home\tWork", L"Home Work"},
        {L"a\r\nb", L"a  b"},
        {L"Long" + std::wstring(296, L'&'), L"Long" + std::wstring(92, L'&') + L"..."},
    };
    std::vector<std::wstring> titles;
    for (const auto& c : cases) titles.push_back(c.title);
    MakeLists(titles);
    SetMeta(L"QovTasks", L"Update4", L"1");
    CMainDlg& main = Start();
    HMENU menu = ::LoadMenuW(QovGetResourceInstance(), MAKEINTRESOURCEW(IDR_QOVTASKS_TRAY));
    HMENU popup = ::GetSubMenu(menu, 0);
    main.CustomizeTrayMenu(popup);
    for (size_t i = 0; i < std::size(cases); ++i) {
        wchar_t text[128] = {};
        ::GetMenuStringW(popup, ID_TRAY_TODO_LIST_FIRST + static_cast<UINT>(i), text, 128, MF_BYCOMMAND);
        EXPECT_EQ(std::wstring(text), cases[i].item) << wstr::ToUtf8(cases[i].title);
    }
    ::DestroyMenu(menu);
}

TEST_F(MainWindow, TheDoubleClickActionPicksTheCommand) {
    Start();
    IQovSettingsBase* settings = MorvekGetSettings();
    ASSERT_TRUE(settings);
    for (const auto& [action, command] : {std::pair<const wchar_t*, UINT>{L"newtodolist", ID_TRAY_NEW_TODO_LIST},
                                          {L"ShowAllTodoList", ID_TRAY_SHOW_ALL_TODO_LISTS}}) {
        settings->SetString(L"QovTodo", L"DoubleClickAction", action);
        m_main->OnTrayDefaultAction();
        MSG msg{};
        ASSERT_TRUE(::PeekMessageW(&msg, *m_main, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << action;
        EXPECT_EQ(LOWORD(msg.wParam), command) << action;
    }
    settings->SetString(L"QovTodo", L"DoubleClickAction", L"");
}

TEST_F(MainWindow, NewTodoListAsksForItsTitle) {
    CMainDlg& main = Start();
    {
        ctest::ModalDriver driver({[](HWND dialog) {
            ::SendMessageW(::GetDlgItem(dialog, 1002), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Groceries"));
            ::SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        }});
        main.SendMessage(WM_COMMAND, ID_TRAY_NEW_TODO_LIST, 0);
    }
    ASSERT_EQ(main.TodoWindows().size(), 2u);
    EXPECT_EQ(main.TodoWindows().back()->GetWindowTitle(), L"Groceries");
    EXPECT_FALSE(main.TodoWindows().back()->GetDocument());
}

TEST_F(MainWindow, EditTodoListOnTheCommandLineOpensThatList) {
    std::vector<std::wstring> lists = MakeLists(2);
    SetMeta(L"QovTasks", L"Update4", L"1");
    Start(L" /Command=Edit_TodoList /DocumentGUID=" + lists[1]);
    EXPECT_EQ(VisibleTitles(), std::vector<std::wstring>{L"List 1"});
    for (const auto& call : TrayCalls()) EXPECT_FALSE(call.second & NIF_INFO) << "no balloon at start";
}

TEST_F(MainWindow, TheEndOfTheSessionAndExitStoreWhatWasTyped) {
    CMainDlg& main = Start();
    CTodoDlg* todo = main.TodoWindows().front();
    ASSERT_TRUE(qtest::TypeIntoLabel(todo->Tree(), todo->Tree().EnsureBlankItem(nullptr, FALSE), L"Before the end"));
    todo->Tree().EndEditLabelNow(TRUE);
    TrayCalls().clear();
    EXPECT_TRUE(main.SendMessage(WM_QUERYENDSESSION, 0, 0));
    ASSERT_EQ(TrayCalls().size(), 1u);
    EXPECT_EQ(TrayCalls()[0].first, static_cast<DWORD>(NIM_DELETE));
    QovTodoItemArray items;
    MorvekGetTodoItems(todo->GetDocument().Get(), items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, L"Before the end");

    ComPtr<IQovDocument> doc = todo->GetDocument();
    ASSERT_TRUE(qtest::TypeIntoLabel(todo->Tree(), todo->Tree().EnsureBlankItem(nullptr, FALSE), L"Right before Exit"));
    todo->Tree().EndEditLabelNow(TRUE);
    main.SendMessage(WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_FALSE(main.IsWindow());
    EXPECT_FALSE(m_loop.PumpPending());
    EXPECT_EQ(m_loop.ExitCode(), 1);
    items.clear();
    MorvekGetTodoItems(doc.Get(), items);
    EXPECT_EQ(items.size(), 2u);
}

// ---- synchronisation ----

class MainWindowSync : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        m_target = m_dir.Path() + L"target\\";
        ::CreateDirectoryW(m_target.c_str(), nullptr);
    }
    void TearDown() override {
        Setting(L"TargetFolder", L"");
        Setting(L"SyncEnabled", L"1");
        Setting(L"SyncMinutes", L"15");
        if (m_other) m_other->Close();
        MainWindow::TearDown();
    }
    static void Setting(const wchar_t* key, const std::wstring& value) {
        ASSERT_TRUE(MorvekGetSettings()->SetString(L"Sync", key, value));
    }
    // Runs start and waits, answering messages, until the main window has heard a sync end and the
    // sync process has let go of the knowledge base.
    bool SyncEnds(const std::function<void()>& start, const std::wstring& path) {
        start();
        m_main->SetLastSyncTick(1);
        const DWORD begin = ::GetTickCount();
        while (m_main->GetLastSyncTick() == 1 || MorvekIsSyncRunning(path)) {
            if (::GetTickCount() - begin > 60000) return false;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            qtest::PumpMessages();
        }
        return true;
    }
    static std::vector<std::wstring> Shown(CTodoDlg& todo) { return qtest::TopLevelTexts(todo.Tree()); }
    // A list holding one task, shown here and synchronised to the other knowledge base, which is
    // open in m_other at otherPath.
    CTodoDlg* ListSyncedToTheOther(const std::wstring& task, std::wstring& guid, std::wstring& otherPath) {
        Setting(L"TargetFolder", m_target);
        guid = MakeLists(1)[0];
        CMainDlg& main = Start();
        ComPtr<IQovDocument> doc = Db()->GetDocumentByGUID(guid);
        EXPECT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(task, 0, 0)}));
        main.ShowTodoList(doc.Get());
        CTodoDlg* todo = WindowOf(guid);
        if (!todo || !SyncEnds([&] { main.SendMessage(WM_COMMAND, ID_TRAY_SYNC, 0); }, m_kb)) return nullptr;
        otherPath = m_dir.Path() + L"other\\";
        m_other = kbdbt::OpenKb(otherPath);
        if (!m_other || !SyncEnds([&] { MorvekStartSync(otherPath, TRUE); }, otherPath)) return nullptr;
        return todo;
    }
    CTodoDlg* WindowOf(const std::wstring& guid) {
        for (CTodoDlg* todo : m_main->TodoWindows())
            if (todo->GetDocument() && wstr::EqualNoCase(MorvekGetDocumentGUID(todo->GetDocument().Get()), guid))
                return todo;
        return nullptr;
    }

    std::wstring m_target;
    ComPtr<IQovDatabase> m_other;
};

TEST_F(MainWindowSync, TheTraysSyncAndADueSyncBringBothKnowledgeBasesToTheSameTasks) {
    // The other computer gets the list, adds a task and sends it back.
    std::wstring guid, otherPath;
    CTodoDlg* todo = ListSyncedToTheOther(L"From here", guid, otherPath);
    ASSERT_TRUE(todo);
    CMainDlg& main = *m_main;
    CMorvekDatabase other;
    other.Attach(m_other.Get());
    ComPtr<IQovDocument> there = other.GetDocumentByGUID(guid);
    ASSERT_TRUE(there);
    QovTodoItemArray items;
    ASSERT_TRUE(MorvekGetTodoItems(there.Get(), items));
    items.emplace_back(L"From there", 0, 0);
    ASSERT_TRUE(MorvekSetTodoItems(there.Get(), items));
    ASSERT_TRUE(SyncEnds([&] { MorvekStartSync(otherPath, TRUE); }, otherPath));

    // The due sync brings it into the window here.
    ASSERT_TRUE(SyncEnds([&] {
        main.SetLastSyncTick(static_cast<LONGLONG>(::GetTickCount64()) - 16 * 60000);
        main.OnIdle();
    }, m_kb));
    EXPECT_EQ(Shown(*todo), (std::vector<std::wstring>{L"From here", L"From there", L"<New Task>"}));

    // A task typed here goes the other way with the tray's Sync.
    ASSERT_TRUE(qtest::TypeIntoLabel(todo->Tree(), todo->Tree().EnsureBlankItem(nullptr, FALSE), L"Typed here"));
    todo->Tree().EndEditLabelNow(TRUE);
    ASSERT_TRUE(todo->Save());
    ASSERT_TRUE(SyncEnds([&] { main.SendMessage(WM_COMMAND, ID_TRAY_SYNC, 0); }, m_kb));
    ASSERT_TRUE(SyncEnds([&] { MorvekStartSync(otherPath, TRUE); }, otherPath));
    CTodoDlg otherWindow(&other, L"");
    ASSERT_TRUE(otherWindow.Create(nullptr));
    otherWindow.OpenDocument(other.GetDocumentByGUID(guid).Get());
    EXPECT_EQ(Shown(otherWindow), Shown(*todo));
    otherWindow.DestroyWindow();
    other.Attach(nullptr);
}

TEST_F(MainWindowSync, AnEditHeldWhileASyncBringsAnotherVersionEndsInAConflictCopyAndABubble) {
    // The other computer renames the task, adds one and sends the list.
    std::wstring guid, otherPath;
    CTodoDlg* todo = ListSyncedToTheOther(L"Shared", guid, otherPath);
    ASSERT_TRUE(todo);
    ComPtr<IQovDocument> doc = Db()->GetDocumentByGUID(guid);
    {
        CMorvekDatabase other;
        other.Attach(m_other.Get());
        ComPtr<IQovDocument> there = other.GetDocumentByGUID(guid);
        ASSERT_TRUE(there);
        QovTodoItemArray changed;
        ASSERT_TRUE(MorvekGetTodoItems(there.Get(), changed));
        ASSERT_EQ(changed.size(), 1u);
        changed[0].text = L"Renamed there";
        changed.emplace_back(L"From there", 0, 0);
        ASSERT_TRUE(MorvekSetTodoItems(there.Get(), changed));
        other.Attach(nullptr);
    }
    ASSERT_TRUE(SyncEnds([&] { MorvekStartSync(otherPath, TRUE); }, otherPath));

    // Here the same task is renamed, not stored yet, when a sync started elsewhere
    // (the program's own stores first) receives that version: one task changed two ways.
    ASSERT_TRUE(qtest::TypeIntoLabel(todo->Tree(), todo->Tree().GetRootItem(), L"Typed here"));
    todo->Tree().EndEditLabelNow(TRUE);
    ASSERT_TRUE(SyncEnds([&] { MorvekStartSync(m_kb, TRUE); }, m_kb));
    EXPECT_EQ(Shown(*todo), (std::vector<std::wstring>{L"Typed here", L"<New Task>"})) << "not reloaded";
    Balloons().clear();

    // The save merges what it can: the other side's task comes in, the task renamed two ways keeps
    // the stored name, and the window's whole version goes to the copy.
    ASSERT_TRUE(todo->Save());
    EXPECT_EQ(Shown(*todo), (std::vector<std::wstring>{L"Renamed there", L"From there", L"<New Task>"}));
    QovTodoItemArray items;
    ASSERT_TRUE(MorvekGetTodoItems(doc.Get(), items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].text, L"From there");
    std::vector<ComPtr<IQovDocument>> docs;
    MorvekGetTodoListDocuments(Db(), MorvekGetTodoListLocation(), docs);
    ComPtr<IQovDocument> copy;
    for (const ComPtr<IQovDocument>& d : docs)
        if (MorvekGetDocumentTitle(d.Get()) == MorvekGetDocumentTitle(doc.Get()) + L" (conflict)") copy = d;
    ASSERT_TRUE(copy);
    items.clear();
    ASSERT_TRUE(MorvekGetTodoItems(copy.Get(), items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, L"Typed here");
    ASSERT_EQ(Balloons().size(), 1u);
    EXPECT_NE(Balloons()[0].find(L"(conflict)"), std::wstring::npos) << Balloons()[0];
}

// Answers messages until done (or the time is up).
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    while (!done() && ::GetTickCount64() < end) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        qtest::PumpMessages();
    }
    return done();
}

// The text being typed into a window's edit, or empty when none is open.
std::wstring EditText(CTodoDlg& todo) {
    HWND edit = todo.Tree().GetEditControl();
    wchar_t text[256] = {};
    if (edit) ::GetWindowTextW(edit, text, 256);
    return text;
}

TEST_F(MainWindowSync, TheEndOfASyncReloadsEveryWindowThatLosesNothingTheNewTaskRowStaysOpen) {
    const std::vector<std::wstring> guids = MakeLists(3);
    CMainDlg& main = Start();
    std::vector<CTodoDlg*> windows;
    for (const std::wstring& guid : guids) {
        main.ShowTodoList(Db()->GetDocumentByGUID(guid).Get());
        windows.push_back(WindowOf(guid));
        ASSERT_TRUE(windows.back());
    }
    CTodoDlg& editing = *windows[0];
    CTodoDlg& unsaved = *windows[1];
    CTodoDlg& clean = *windows[2];
    ASSERT_TRUE(qtest::TypeIntoLabel(unsaved.Tree(), unsaved.Tree().EnsureBlankItem(nullptr, FALSE), L"Not stored yet"));
    unsaved.Tree().EndEditLabelNow(TRUE);
    // The synchronised tasks, written without any message to the windows.
    auto synchronise = [&](CTodoDlg& todo, const std::wstring& task) {
        ASSERT_TRUE(MorvekSetTodoItems(todo.GetDocument().Get(), {QOVTODOITEMDATA(task, 0, 0)}));
    };
    for (CTodoDlg* todo : windows) synchronise(*todo, L"Synchronised");
    editing.ShowWindow(SW_SHOW);
    ::SetForegroundWindow(editing);
    editing.Tree().SetFocus();
    // The new-task row's edit, open after every Enter.
    ASSERT_TRUE(editing.Tree().EditLabel(editing.Tree().EnsureBlankItem(nullptr, FALSE)));
    ASSERT_TRUE(editing.IsEditingLabel());

    // The window holding a task not stored yet lost the focus: that save found the synchronised
    // version and merged the two (a window that does not save meanwhile is the next test's).
    unsaved.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);

    main.SendMessage(::MorvekSyncEnd, 0, 0);
    // The open new-task row is no typing: the window shows the synchronised tasks, its row still open.
    EXPECT_EQ(Shown(editing), (std::vector<std::wstring>{L"Synchronised", L""}));
    EXPECT_TRUE(editing.IsEditingLabel());
    EXPECT_EQ(Shown(unsaved), (std::vector<std::wstring>{L"Not stored yet", L"Synchronised", L"<New Task>"}));
    QovTodoItemArray merged;
    ASSERT_TRUE(MorvekGetTodoItems(unsaved.GetDocument().Get(), merged));
    ASSERT_EQ(merged.size(), 2u);
    std::vector<ComPtr<IQovDocument>> docs;
    MorvekGetTodoListDocuments(Db(), MorvekGetTodoListLocation(), docs);
    for (const ComPtr<IQovDocument>& d : docs)
        EXPECT_EQ(MorvekGetDocumentTitle(d.Get()).find(L"(conflict)"), std::wstring::npos) << "a copy of a merge";
    EXPECT_EQ(Shown(clean), (std::vector<std::wstring>{L"Synchronised", L"<New Task>"}));

    // Half a new task typed when the next sync ends: the window follows, and the half stays in its row.
    ::SetWindowTextW(editing.Tree().GetEditControl(), L"Being ty");
    synchronise(editing, L"Synchronised again");
    main.SendMessage(::MorvekSyncEnd, 0, 0);
    EXPECT_EQ(Shown(editing), (std::vector<std::wstring>{L"Synchronised again", L""}));
    EXPECT_EQ(EditText(editing), L"Being ty");
    ASSERT_TRUE(qtest::FinishLabel(editing.Tree(), L"Being typed"));
    editing.Tree().EndEditLabelNow(TRUE);
    editing.Save();
    QovTodoItemArray stored;
    ASSERT_TRUE(MorvekGetTodoItems(editing.GetDocument().Get(), stored));
    ASSERT_EQ(stored.size(), 2u) << "no conflict: the task went onto the version shown";
    EXPECT_EQ(stored[1].text, L"Being typed");

    // A task's own text being edited is never cut off: the window catches up when the edit ends.
    HTREEITEM first = editing.Tree().GetRootItem();
    editing.Tree().SelectItem(first);
    ASSERT_TRUE(editing.Tree().EditLabel(first));
    synchronise(editing, L"Third version");
    main.SendMessage(::MorvekSyncEnd, 0, 0);
    EXPECT_TRUE(editing.IsEditingLabel());
    EXPECT_EQ(Shown(editing), (std::vector<std::wstring>{L"Synchronised again", L"Being typed", L"<New Task>"}));
    // The edit ends with a changed text: the window catches up. The sync removed that task, so it is
    // kept, changed, beside the other version, with no copy that would add nothing.
    ASSERT_TRUE(qtest::FinishLabel(editing.Tree(), L"Edited during the sync"));
    EXPECT_TRUE(PumpUntil([&] {
        return Shown(editing) == std::vector<std::wstring>{L"Edited during the sync", L"Third version", L"<New Task>"};
    })) << "not caught up after the edit";
    docs.clear();
    MorvekGetTodoListDocuments(Db(), MorvekGetTodoListLocation(), docs);
    for (const ComPtr<IQovDocument>& d : docs)
        EXPECT_EQ(MorvekGetDocumentTitle(d.Get()).find(L"(conflict)"), std::wstring::npos) << "a copy that adds nothing";
}

TEST_F(MainWindowSync, SuspensionResumptionAndTheSwitchDecideWhenASyncIsDue) {
    Setting(L"SyncEnabled", L"0");
    Setting(L"SyncMinutes", L"15");
    CMainDlg& main = Start();
    const LONGLONG longAgo = static_cast<LONGLONG>(::GetTickCount64()) - 20 * 60000;
    main.SetLastSyncTick(longAgo);
    main.OnIdle();
    EXPECT_EQ(main.GetLastSyncTick(), longAgo) << "switched off: no sync on its own";

    main.SendMessage(WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    main.SendMessage(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    // The next one falls due a minute after the resumption, not at once.
    const LONGLONG expected = static_cast<LONGLONG>(::GetTickCount64()) - 15 * 60000 + 60000;
    EXPECT_NEAR(static_cast<double>(main.GetLastSyncTick()), static_cast<double>(expected), 1000.0);
    EXPECT_FALSE(QovTasksIsSyncDue(main.GetLastSyncTick(), ::GetTickCount64(), 15));
    EXPECT_TRUE(QovTasksIsSyncDue(main.GetLastSyncTick(), ::GetTickCount64() + 61000, 15));

    // Without a target folder the sync process only reports that it is not available.
    ASSERT_TRUE(SyncEnds([&] { main.SendMessage(WM_COMMAND, ID_TRAY_SYNC, 0); }, m_kb)) << "the tray's Sync still runs";

    Setting(L"SyncEnabled", L"1");
    main.LoadSyncSettings();
    main.SendMessage(WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    main.SetLastSyncTick(longAgo);
    main.OnIdle();
    EXPECT_EQ(main.GetLastSyncTick(), longAgo) << "never while suspended";
    main.SendMessage(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    EXPECT_GT(main.GetLastSyncTick(), longAgo);
}

// The tray's Sync without a folder says where to set one up; a failing timed sync is told once per
// reason, a failing Sync the user asked for every time, and a success makes the next failure news.
TEST_F(MainWindowSync, TheUserIsToldWhereToSetUpSyncAndWhyItFailsOnce) {
    Setting(L"TargetFolder", L"");
    CMainDlg& main = Start();
    auto timed = [&] {
        main.SetLastSyncTick(static_cast<LONGLONG>(::GetTickCount64()) - 16 * 60000);
        main.OnIdle();
    };
    auto tray = [&] { main.SendMessage(WM_COMMAND, ID_TRAY_SYNC, 0); };
    auto told = [&](const std::function<void()>& start) {
        const size_t before = Balloons().size();
        EXPECT_TRUE(SyncEnds(start, m_kb));
        return std::vector<std::wstring>(Balloons().begin() + static_cast<std::ptrdiff_t>(before), Balloons().end());
    };
    using Texts = std::vector<std::wstring>;
    const std::wstring notSetUp = QovSyncNotSetUpText();
    EXPECT_NE(notSetUp.find(L"Options..., General, Synchronization Options..."), std::wstring::npos);

    // No folder: not set up, which only the user who asked hears of.
    EXPECT_EQ(told(tray), Texts{notSetUp});
    EXPECT_EQ(told(timed), Texts{});
    qtest::LogTail log;

    // The folder is gone (a drive unplugged): told once, with the folder, whatever the timer does.
    const std::wstring gone = m_dir.Path() + L"unplugged\\";
    Setting(L"TargetFolder", gone);
    const Texts missing{QovSyncFailureText(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), gone)};
    EXPECT_NE(missing[0].find(gone + L" cannot be found"), std::wstring::npos) << wstr::ToUtf8(missing[0]);
    EXPECT_EQ(told(timed), missing);
    EXPECT_EQ(told(timed), Texts{});
    EXPECT_EQ(told(tray), missing) << "asked for: told again";
    EXPECT_EQ(told(timed), Texts{});
    EXPECT_TRUE(log.Has(L"Sync: target folder not found: " + gone)) << "the log keeps its lines";

    // Back again: a sync that works, after which the same failure is news once more.
    Setting(L"TargetFolder", m_target);
    EXPECT_EQ(told(timed), Texts{});
    Setting(L"TargetFolder", gone);
    EXPECT_EQ(told(timed), missing);

    // The end of another program's sync is not this window's to tell.
    const size_t before = Balloons().size();
    main.SendMessage(::MorvekSyncEnd, 0, static_cast<LPARAM>(E_FAIL));
    EXPECT_EQ(Balloons().size(), before);
}

TEST(SyncNotice, EachReasonInTheUsersWords) {
    const std::wstring folder = L"D:\\Sync\\";
    const struct {
        HRESULT result;
        const wchar_t* says;
    } cases[] = {
        {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), L"the folder D:\\Sync\\ cannot be found"},
        {HRESULT_FROM_WIN32(ERROR_BUSY), L"another sync kept the folder D:\\Sync\\ busy"},
        {HRESULT_FROM_WIN32(ERROR_INVALID_DATA), L"left files in D:\\Sync\\ it cannot read"},
        {HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH), L"Another computer syncs with D:\\Sync\\ using an older version"},
        {E_FAIL, L"could not be synchronised (0x80004005)"},
    };
    for (const auto& c : cases) {
        CQovSyncNotice notice;
        notice.Started(false);
        const std::wstring text = notice.Ended(c.result, folder);
        EXPECT_NE(text.find(c.says), std::wstring::npos) << wstr::ToUtf8(text);
        EXPECT_EQ(text, QovSyncFailureText(c.result, folder));
    }
    CQovSyncNotice notice;
    EXPECT_EQ(notice.NotStarted(false, L"C:\\P\\Qov.exe"),
              L"Sync could not be started: C:\\P\\Qov.exe is missing or cannot run.");
    EXPECT_EQ(notice.NotStarted(false, L"C:\\P\\Qov.exe"), L"") << "a timed run tells it once";
    EXPECT_FALSE(notice.NotStarted(true, L"C:\\P\\Qov.exe").empty()) << "asked for: told again";
    notice.Started(false);
    EXPECT_EQ(notice.Ended(S_FALSE, folder), L"");
}

TEST(SyncSchedule, TheResumptionTickNeverWrapsOrGoesWrong) {
    const ULONGLONG nows[] = {1000, 60000, 0xFFFFFFFFull - 5, 0x100000000ull + 7, 50ull * 86400 * 1000};
    for (ULONGLONG now : nows) {
        const LONGLONG resumed = QovTasksResumeSyncTick(now, 15);
        EXPECT_FALSE(QovTasksIsSyncDue(resumed, now + 59999, 15)) << now;
        EXPECT_TRUE(QovTasksIsSyncDue(resumed, now + 60000, 15)) << now;
    }
}

// ---- moving a task to another list ----

TEST_F(MainWindow, MovingATaskTakesItWholeIntoTheOtherListAndItsWindow) {
    const std::vector<std::wstring> guids = MakeLists(2);
    CMainDlg& main = Start();
    ComPtr<IQovDocument> home = Db()->GetDocumentByGUID(guids[0]);
    ComPtr<IQovDocument> work = Db()->GetDocumentByGUID(guids[1]);
    QOVTODOITEMDATA task(L"Paint the fence", 2, 3);
    task.links = {guids[1]};
    task.children = {QOVTODOITEMDATA(L"Buy paint", 4, 0), QOVTODOITEMDATA(L"Brushes", 0, -1)};
    ASSERT_TRUE(MorvekSetTodoItems(home.Get(), {task, QOVTODOITEMDATA(L"Stays", 0, 0)}));
    ASSERT_TRUE(MorvekSetTodoItems(work.Get(), {QOVTODOITEMDATA(L"Report", 0, 0)}));
    QovTodoItemArray stored;
    ASSERT_TRUE(MorvekGetTodoItems(home.Get(), stored));
    main.ShowTodoList(home.Get());
    main.ShowTodoList(work.Get());
    CTodoDlg* source = nullptr;
    CTodoDlg* target = nullptr;
    for (CTodoDlg* todo : main.TodoWindows()) {
        if (!todo->GetDocument()) continue;
        const std::wstring guid = MorvekGetDocumentGUID(todo->GetDocument().Get());
        (wstr::EqualNoCase(guid, guids[0]) ? source : target) = todo;
    }
    ASSERT_TRUE(source && target);
    // The target holds a typed task that is not stored yet: it must survive the move.
    ASSERT_TRUE(qtest::TypeIntoLabel(target->Tree(), target->Tree().EnsureBlankItem(nullptr, FALSE), L"Typed in Work"));
    target->Tree().EndEditLabelNow(TRUE);

    CQovTodoTreeCtrl& tree = source->Tree();
    HTREEITEM item = tree.GetRootItem();
    ASSERT_EQ(tree.GetItemText(item), L"Paint the fence");
    tree.SelectItem(item);
    HMENU menu = tree.LoadContextMenu(item);
    tree.UpdateContextMenu(item, menu);
    HMENU moveTo = ::GetSubMenu(menu, 2);
    ASSERT_TRUE(moveTo);
    ASSERT_EQ(::GetMenuItemCount(moveTo), 1) << "the other list only";
    EXPECT_EQ(::GetMenuItemID(moveTo, 0), static_cast<UINT>(ID_TASK_MOVE_TO_FIRST));
    ::DestroyMenu(menu);
    tree.SendMessage(WM_COMMAND, ID_TASK_MOVE_TO_FIRST, 0);

    QovTodoItemArray moved;
    ASSERT_TRUE(MorvekGetTodoItems(work.Get(), moved));
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0].text, L"Report");
    EXPECT_EQ(moved[1].text, L"Typed in Work");
    const QOVTODOITEMDATA& got = moved[2];
    const QOVTODOITEMDATA& was = stored[0];
    EXPECT_EQ(got.text, was.text);
    EXPECT_EQ(got.completion, was.completion);
    EXPECT_EQ(got.priority, was.priority);
    EXPECT_EQ(got.links, was.links);
    EXPECT_EQ(got.orderKey, was.orderKey);
    EXPECT_EQ(got.created, was.created);
    EXPECT_EQ(got.modified, was.modified);
    ASSERT_EQ(got.children.size(), 2u);
    EXPECT_EQ(got.children[0].text, L"Buy paint");
    EXPECT_EQ(got.children[0].completion, 4);
    EXPECT_EQ(got.children[1].priority, -1);
    QovTodoItemArray left;
    ASSERT_TRUE(MorvekGetTodoItems(home.Get(), left));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].text, L"Stays");
    EXPECT_FALSE(source->HasUnsavedChanges());
    EXPECT_NE(target->Tree().GetRootItem(), nullptr);
    QovTodoItemArray shown;
    target->Tree().GetRecords(shown);
    EXPECT_EQ(shown.size(), 3u) << "the target's window shows the moved task";

    // A target that cannot be read: the task stays where it is.
    qtest::ScratchDir gone(L"movegone");
    ComPtr<IQovDocument> unreadable = kbdbt::DocumentOfClosedKb(gone.Path() + L"kb\\", MorvekGetTodoListLocation(), L"Gone");
    ASSERT_TRUE(unreadable);
    qtest::LogTail log;
    HTREEITEM stays = tree.GetRootItem();
    std::vector<std::wstring> boxes;
    QovMessageBoxHook previousHook = QovSetMessageBoxHook([&](const std::wstring&, const std::wstring& text, UINT, HWND) {
        boxes.push_back(text);
        return IDOK;
    });
    EXPECT_FALSE(tree.MoveItemToList(stays, unreadable.Get()));
    QovSetMessageBoxHook(previousHook);
    ASSERT_EQ(boxes.size(), 1u) << "not told";
    EXPECT_NE(boxes[0].find(L"could not be read"), std::wstring::npos) << wstr::ToUtf8(boxes[0]);
    EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), L"Stays");
    EXPECT_NE(log.Text().find(L"Failed to get todo list data from"), std::wstring::npos) << log.Text();
}

// ---- the manual ----

// The test program's identity names no API address: Help -> Manual opens nothing, and says so in the
// tray's balloon with the reason in the log, every time it is asked.
TEST_F(MainWindow, ManualWithoutAnAddressSaysItIsNotAvailable) {
    CMainDlg& main = Start();
    for (int asked = 1; asked <= 2; ++asked) {
        qtest::LogTail log;
        Balloons().clear();
        main.SendMessage(WM_COMMAND, ID_TRAY_MANUAL, 0);
        ASSERT_EQ(Balloons().size(), 1u) << asked;
        EXPECT_EQ(Balloons()[0], L"The manual is not available: no web address is set up for it.");
        const std::wstring logged = log.Text();
        const size_t line = logged.find(L"): Web page of help not opened: the product identity ");
        ASSERT_NE(line, std::wstring::npos) << wstr::ToUtf8(logged);
        EXPECT_NE(logged.find(L"oem.ini has no API address\r\n", line), std::wstring::npos) << wstr::ToUtf8(logged);
    }
}

}  // namespace
