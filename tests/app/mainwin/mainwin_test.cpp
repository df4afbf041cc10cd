// The hidden main window in this process, on a real knowledge base: a first list for a fresh one,
// the visible lists coming back, the tray menu with its lists and commands, a second start's command
// line, and the ends of a run that store what was typed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/MainDlg.h"
#include "app/MorvekTodoLists.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovSettings.h"
#include "kbclient/MorvekDocumentParams.h"
#include "kbclient/MorvekDocuments.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/label_typing.h"
#include "tests/support/log_tail.h"
#include "tests/support/modal_driver.h"
#include "winlayer/strings.h"

namespace {

// What the main window asks of the notification area (Wine's is not looked at).
std::vector<std::pair<DWORD, UINT>>& TrayCalls() {
    static std::vector<std::pair<DWORD, UINT>> calls;
    return calls;
}
BOOL RecordTray(DWORD message, NOTIFYICONDATAW* data) {
    TrayCalls().emplace_back(message, data->uFlags);
    return TRUE;
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        QovInitCommonControls();
        CQovTrayIconImpl<CMainDlg>::SetShellNotify(&RecordTray);
        TrayCalls().clear();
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
        std::vector<std::wstring> guids;
        ComPtr<IQovDatabase> db = kbdbt::OpenKb(m_kb);
        for (int i = 0; i < count && db; ++i) {
            ComPtr<IDispatch> d;
            db->CreateDocument(CQovBstr(location), CQovBstr(L"List " + std::to_wstring(i)), &d);
            ComPtr<IQovDocument> doc;
            if (d) d.As(&doc);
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
    Start();
    EXPECT_EQ(VisibleTitles(), (std::vector<std::wstring>{L"List 0(default)", L"List 2"}));
}

TEST_F(MainWindow, TheTrayMenuShowsTheFirstTwentyListsAndShowAllOpensThem) {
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
    EXPECT_TRUE(::GetMenuState(popup, ID_TRAY_OPTIONS, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(main.GetDefaultMenuItem(), static_cast<UINT>(ID_TRAY_SHOW_ALL_TODO_LISTS));

    // A list chosen in the tray; then again, which shows the same window.
    main.SendMessage(WM_COMMAND, ID_TRAY_TODO_LIST_FIRST + 3, 0);
    main.SendMessage(WM_COMMAND, ID_TRAY_TODO_LIST_FIRST + 3, 0);
    EXPECT_EQ(VisibleTitles(), std::vector<std::wstring>{L"List 3"});
    ::DestroyMenu(menu);

    main.SendMessage(WM_COMMAND, ID_TRAY_SHOW_ALL_TODO_LISTS, 0);
    EXPECT_EQ(main.TodoWindows().size(), 20u);
    QovStringArray visible;
    MorvekGetVisibleTodoLists(Db(), visible);
    EXPECT_EQ(visible.size(), 20u);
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

TEST_F(MainWindow, SyncSaysItIsNotBuiltYet) {
    CMainDlg& main = Start();
    qtest::LogTail log;
    main.SendMessage(WM_COMMAND, ID_TRAY_SYNC, 0);
    EXPECT_TRUE(log.Has(L"Not built yet: synchronisation from the tray"));
}

}  // namespace
