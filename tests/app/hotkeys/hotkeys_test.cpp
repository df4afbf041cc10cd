// The global hot keys: their texts as a table, keys held by another process refused and reported
// while the rest register, and the main window registering again after every key was refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MainDlg.h"
#include "app/QovHotKeys.h"
#include "foundation/QovSettings.h"
#include "tests/app/hotkeys/key_holder.h"
#include "tests/app/hotkeys/main_window_test.h"
#include "tests/support/label_typing.h"
#include "tests/support/log_tail.h"
#include "tests/support/test_child.h"
#include "winlayer/strings.h"

namespace {

// Holds the hot keys named on its command line (text, text ...) until the parent lets it go:
// args are the ready and release event names, then the texts.
QOV_TEST_CHILD(hold_keys) {
    if (argc < 2) return 2;
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    int held = 0;
    for (int i = 2; i < argc; ++i) {
        UINT modifiers = 0, key = 0;
        if (QovParseHotKey(wstr::FromUtf8(argv[i]), modifiers, key) && ::RegisterHotKey(window, 100 + i, modifiers, key))
            ++held;
    }
    qtest::Milestone(wstr::FromUtf8(argv[0])).Reach();
    HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, wstr::FromUtf8(argv[1]).c_str());
    if (release) ::WaitForSingleObject(release, 30000);
    return held == argc - 2 ? 0 : 3;
}

TEST(HotKeyText, ModifiersAndKeys) {
    struct Case {
        const wchar_t* text;
        BOOL ok;
        UINT modifiers;
        UINT key;
    } cases[] = {
        {L"Ctrl+Alt+O", TRUE, MOD_CONTROL | MOD_ALT, 'O'},
        {L"Win+PrintScreen", TRUE, MOD_WIN, 44},
        {L"Ctrl+F12", TRUE, MOD_CONTROL, 123},
        {L"shift+ctrl+del", TRUE, MOD_SHIFT | MOD_CONTROL, VK_DELETE},
        {L"Alt+PageDown", TRUE, MOD_ALT, VK_NEXT},
        {L"Ctrl+Alt+y", TRUE, MOD_CONTROL | MOD_ALT, 'Y'},
        {L"F1", TRUE, 0, VK_F1},
        {L"Ctrl+Alt+Foo", FALSE, MOD_CONTROL | MOD_ALT, 0},
        {L"Ctrl+Alt", FALSE, MOD_CONTROL | MOD_ALT, 0},
        {L"Ctrl+F0", FALSE, MOD_CONTROL, 0},
        {L"Ctrl+F99", FALSE, MOD_CONTROL, 0},
        {L"", FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        UINT modifiers = 99, key = 99;
        EXPECT_EQ(QovParseHotKey(c.text, modifiers, key), c.ok) << wstr::ToUtf8(c.text);
        EXPECT_EQ(modifiers, c.modifiers) << wstr::ToUtf8(c.text);
        EXPECT_EQ(key, c.key) << wstr::ToUtf8(c.text);
    }
}

class HotKeys : public ::testing::Test {
protected:
    void SetUp() override {
        m_window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_window);
    }
    void TearDown() override {
        m_manager.UnregisterAll();
        ::DestroyWindow(m_window);
    }
    std::wstring MenuText(HMENU menu, UINT id) {
        wchar_t text[128] = {};
        ::GetMenuStringW(menu, id, text, 128, MF_BYCOMMAND);
        return text;
    }

    HWND m_window = nullptr;
    CQovHotKeyManager m_manager;
};

TEST_F(HotKeys, AKeyHeldByAnotherProcessIsReportedAndTheOtherRegisters) {
    KeyHolder holder(L"Ctrl+Alt+O");
    ASSERT_TRUE(holder.Ok());
    std::wstring failure;
    EXPECT_FALSE(m_manager.RegisterAll(
        m_window, {{L"Ctrl+Alt+O", ID_TRAY_NEW_TODO_LIST}, {L"Ctrl+Alt+Y", ID_TRAY_SHOW_ALL_TODO_LISTS}}, failure));
    EXPECT_EQ(failure, L"\nNew todo list Ctrl+Alt+O\n");
    EXPECT_TRUE(m_manager.IsRegistered());
    EXPECT_EQ(m_manager.GetHotKeyText(ID_TRAY_NEW_TODO_LIST), L"");
    EXPECT_EQ(m_manager.GetHotKeyText(ID_TRAY_SHOW_ALL_TODO_LISTS), L"Ctrl+Alt+Y");

    // The tray menu shows only the key that works, and only once however often it is built.
    HMENU menu = ::LoadMenuW(QovGetResourceInstance(), MAKEINTRESOURCEW(IDR_QOVTASKS_TRAY));
    ASSERT_TRUE(menu);
    QovAppendHotKeysToMenu(m_manager, menu);
    QovAppendHotKeysToMenu(m_manager, menu);
    EXPECT_EQ(MenuText(menu, ID_TRAY_NEW_TODO_LIST), L"New todo list");
    EXPECT_EQ(MenuText(menu, ID_TRAY_SHOW_ALL_TODO_LISTS), L"Show all todo lists\tCtrl+Alt+Y");
    ::DestroyMenu(menu);

    // Once the other program lets go, a fresh registration takes both.
    holder.Release();
    EXPECT_TRUE(m_manager.UnregisterAll());
    EXPECT_TRUE(m_manager.RegisterAll(
        m_window, {{L"Ctrl+Alt+O", ID_TRAY_NEW_TODO_LIST}, {L"Ctrl+Alt+Y", ID_TRAY_SHOW_ALL_TODO_LISTS}}, failure));
    EXPECT_EQ(m_manager.GetHotKeyText(ID_TRAY_NEW_TODO_LIST), L"Ctrl+Alt+O");
}

TEST_F(HotKeys, NoneRegistersNothingAndAnUnreadableTextIsNamed) {
    std::wstring failure;
    EXPECT_FALSE(m_manager.RegisterAll(
        m_window, {{L"NONE", ID_TRAY_NEW_TODO_LIST}, {L"Ctrl+Alt+Foo", ID_TRAY_SHOW_ALL_TODO_LISTS}}, failure));
    EXPECT_EQ(failure, L"Unknown Hot Key: Ctrl+Alt+Foo\n");
    // A manager that holds keys refuses a second registration until they are freed.
    EXPECT_FALSE(m_manager.RegisterAll(m_window, {{L"Ctrl+Alt+O", ID_TRAY_NEW_TODO_LIST}}, failure));
    EXPECT_TRUE(m_manager.UnregisterAll());
    EXPECT_TRUE(m_manager.RegisterAll(m_window, {{L"none", ID_TRAY_NEW_TODO_LIST}}, failure));
    EXPECT_EQ(failure, L"");
    EXPECT_EQ(m_manager.GetHotKeyText(ID_TRAY_NEW_TODO_LIST), L"");
}

class MainWindowHotKeys : public MainWindowTest {};

TEST_F(MainWindowHotKeys, KeysRefusedAtStartAreToldAndNewKeysRegisterLater) {
    KeyHolder holder(L"Ctrl+Alt+O Ctrl+Alt+Y");
    ASSERT_TRUE(holder.Ok());
    qtest::LogTail log;
    CMainDlg& main = Start();
    EXPECT_TRUE(log.Has(L"Failed to register hot key: New todo list Ctrl+Alt+O, Show all todo lists Ctrl+Alt+Y"));
    EXPECT_FALSE(main.AreHotKeysRegistered());
    EXPECT_TRUE(main.IsWindow());
    // The bubble comes from Qov.exe; closed here rather than waited for.
    HWND bubble = nullptr;
    EXPECT_TRUE(qtest::WaitFor([&] { return (bubble = ::FindWindowW(L"QovToolsBubbleWindow", nullptr)) != nullptr; }, 15000));
    if (bubble) ::PostMessageW(bubble, WM_CLOSE, 0, 0);

    // Other keys stored (as the options page does) register, though every key was refused before.
    IQovSettingsBase* settings = MorvekGetSettings();
    settings->SetString(L"QovTodoHotKey", L"NewTodoList", L"Ctrl+Alt+K");
    settings->SetString(L"QovTodoHotKey", L"ShowAllTodoLists", L"Ctrl+Alt+J");
    main.RegisterHotKeys();
    EXPECT_TRUE(main.AreHotKeysRegistered());
    EXPECT_EQ(main.HotKeys().GetHotKeyText(ID_TRAY_NEW_TODO_LIST), L"Ctrl+Alt+K");
    EXPECT_EQ(main.HotKeys().GetHotKeyText(ID_TRAY_SHOW_ALL_TODO_LISTS), L"Ctrl+Alt+J");

    // A hot key reaches the main window as its tray command.
    main.SendMessage(WM_HOTKEY, ID_TRAY_SHOW_ALL_TODO_LISTS, 0);
    MSG msg{};
    ASSERT_TRUE(::PeekMessageW(&msg, main, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(msg.wParam), static_cast<WORD>(ID_TRAY_SHOW_ALL_TODO_LISTS));
}

}  // namespace
