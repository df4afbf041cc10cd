// The options sheet opened from the tray: its pages driven by messages, what they store read back
// by a fresh process and taken on by the main window at once, also after every hot key was refused;
// a picture of each page.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MainDlg.h"
#include "app/QovOptionsPages.h"
#include "foundation/QovPath.h"
#include "foundation/QovRegistry.h"
#include "foundation/QovSettings.h"
#include "foundation/QovStringList.h"
#include "foundation/QovSystem.h"
#include "tests/app/hotkeys/key_holder.h"
#include "tests/app/hotkeys/main_window_test.h"
#include "tests/support/label_typing.h"
#include "tests/support/modal_driver.h"
#include "tests/support/scratch_app.h"
#include "tests/support/test_child.h"
#include "tests/support/test_screenshot.h"
#include "winlayer/strings.h"

namespace {

// Drives the options sheet by window messages and checks the outcome in the running main window,
// in the system's hot keys and in a second process that reads the settings afresh. RunOptions
// hands its steps to a driver and then sends the tray command, so the last step has to close the
// sheet with OK or Cancel. ReadBack runs read_options and turns its report into a map. A test
// calls Start before either, because RunOptions works on m_main.
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// What a fresh process finds in the settings and the Run key.
QOV_TEST_CHILD(read_options) {
    qtest::ChildReport r(argc, argv);
    IQovSettingsBase* settings = MorvekGetSettings();
    if (!settings) return 2;
    // The default "(missing)" tells a value that is absent from one stored as an empty text.
    r.Add(L"new", settings->GetString(L"QovTodoHotKey", L"NewTodoList", L"(missing)"));
    r.Add(L"all", settings->GetString(L"QovTodoHotKey", L"ShowAllTodoLists", L"(missing)"));
    r.Add(L"click", settings->GetString(L"QovTodo", L"DoubleClickAction", L"(missing)"));
    r.Add(L"taskbar", settings->GetBool(L"QovTodo", L"ShowTaskbarButtons", FALSE) != FALSE);
    r.Add(L"run", QovGetRegString(HKEY_CURRENT_USER, kRunKey, L"QovTodo", L"(missing)"));
    return 0;
}

// The main window and the options sheet it opens, on a fresh knowledge base and fresh settings.
class Options : public MainWindowTest {
protected:
    // Runs the sheet from the tray command with the steps, each on the sheet window.
    void RunOptions(std::vector<ctest::ModalDriver::Step> steps) {
        // The driver must exist before the command is sent: the sheet is modal, so its steps run
        // while SendMessage is still waiting below.
        ctest::ModalDriver driver(std::move(steps));
        m_main->SendMessage(WM_COMMAND, ID_TRAY_OPTIONS, 0);
        EXPECT_FALSE(driver.TimedOut());
    }
    // The answer is the page shown at that moment, so a handle taken before PSM_SETCURSEL does not
    // serve for the page turned to.
    static HWND Page(HWND sheet) { return reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
    static void PressOk(HWND sheet) { ::SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0); }
    static void PressCancel(HWND sheet) { ::SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); }
    static bool Checked(HWND page, int id) { return ::SendMessageW(::GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    std::map<std::wstring, std::wstring> ReadBack() {
        const std::wstring report = m_dir.Path() + L"options.txt";
        // The quotes keep a report path with blanks in it together as one argument.
        EXPECT_EQ(qtest::RunProcess(qtest::ChildCommand("read_options", L"\"" + report + L"\"")), 0);
        std::map<std::wstring, std::wstring> values;
        QovStringArray lines;
        QovSplitText(wstr::FromUtf8(qtest::ReadBytes(report)), L'\n', lines);
        for (const std::wstring& line : lines) {
            // Cuts at the first equals sign, so a value may hold more of them: "new=Ctrl+Alt+P"
            // gives the key "new" and the value "Ctrl+Alt+P". Lines without one, such as an empty
            // last line, are skipped.
            const size_t eq = line.find(L'=');
            if (eq != std::wstring::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return values;
    }
};

TEST_F(Options, WhatTheSheetStoresIsWhatTheProgramDoesAfterOk) {
    CMainDlg& main = Start();
    EXPECT_EQ(main.HotKeys().GetHotKeyText(ID_TRAY_NEW_TODO_LIST), L"Ctrl+Alt+O");
    EXPECT_EQ(main.HotKeys().GetHotKeyText(ID_TRAY_SHOW_ALL_TODO_LISTS), L"Ctrl+Alt+Y");
    HMENU menu = ::LoadMenuW(QovGetResourceInstance(), MAKEINTRESOURCEW(IDR_QOVTASKS_TRAY));
    // GetMenuState returns -1 for a command the menu does not hold. That has the MF_GRAYED bit set
    // too, so a missing item fails here just like a grayed one.
    EXPECT_FALSE(::GetMenuState(::GetSubMenu(menu, 0), ID_TRAY_OPTIONS, MF_BYCOMMAND) & MF_GRAYED);
    ::DestroyMenu(menu);

    qtest::GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.Ok());
    // The steps only collect what the boxes show; the comparison waits until the sheet is closed.
    std::vector<std::wstring> seen;
    RunOptions({
        [&](HWND sheet) {
            seen.push_back(ctest::TextOf(sheet));
            HWND page = Page(sheet);
            seen.push_back(Checked(page, IDC_OPTIONS_AUTORUN) ? L"autorun" : L"no autorun");
            seen.push_back(ctest::ItemText(page, IDC_OPTIONS_DOUBLE_CLICK));
            EXPECT_FALSE(qtest::SaveWindowPicture(sheet, L"options_general.png").empty());
            ctest::Click(page, IDC_OPTIONS_AUTORUN);
            ctest::Click(page, IDC_OPTIONS_TASKBAR_BUTTONS);
            ::SendMessageW(::GetDlgItem(page, IDC_OPTIONS_DOUBLE_CLICK), CB_SETCURSEL, 1, 0);
            ::SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
        },
        [&](HWND sheet) {
            // The step before turned to the second page, so this is the hot key page.
            HWND page = Page(sheet);
            seen.push_back(ctest::ItemText(page, IDC_OPTIONS_HOTKEY_NEW_LIST));
            EXPECT_FALSE(qtest::SaveWindowPicture(sheet, L"options_hotkey.png").empty());
            ctest::SetItemText(page, IDC_OPTIONS_HOTKEY_NEW_LIST, L"Ctrl+Alt+P");
            // A box showing modifiers only holds no hot key.
            ctest::SetItemText(page, IDC_OPTIONS_HOTKEY_SHOW_ALL, L"Ctrl+Shift");
            // OK applies the first page as well, which is why its autostart, taskbar and double
            // click values are expected below.
            PressOk(sheet);
        },
    });
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"Options", L"no autorun", L"Show all todo lists", L"Ctrl+Alt+O"}));

    // The main window took the new keys at once and freed the old ones.
    EXPECT_EQ(main.HotKeys().GetHotKeyText(ID_TRAY_NEW_TODO_LIST), L"Ctrl+Alt+P");
    EXPECT_EQ(main.HotKeys().GetHotKeyText(ID_TRAY_SHOW_ALL_TODO_LISTS), L"");
    HWND probe = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // A combination can be held once in the whole system. Getting O therefore shows that the main
    // window let it go, and being refused P shows that it holds the new key.
    EXPECT_TRUE(::RegisterHotKey(probe, 1, MOD_CONTROL | MOD_ALT, 'O'));
    EXPECT_FALSE(::RegisterHotKey(probe, 2, MOD_CONTROL | MOD_ALT, 'P'));
    ::UnregisterHotKey(probe, 1);
    ::DestroyWindow(probe);
    // The tray's double click follows the stored action.
    main.OnTrayDefaultAction();
    MSG msg{};
    ASSERT_TRUE(::PeekMessageW(&msg, main, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(msg.wParam), static_cast<WORD>(ID_TRAY_NEW_TODO_LIST));

    auto stored = ReadBack();
    EXPECT_EQ(stored[L"new"], L"Ctrl+Alt+P");
    // The modifiers alone, "Ctrl+Shift", are stored as the word None and not as typed.
    EXPECT_EQ(stored[L"all"], L"None");
    // Entry 1 of the double click box is stored under this name; entry 0 is stored as
    // ShowAllTodoList, as the last run shows.
    EXPECT_EQ(stored[L"click"], L"NewTodoList");
    EXPECT_EQ(stored[L"taskbar"], L"1");
    // The Run value holds the program's path in quotes, as a command line needs when the path has
    // blanks.
    EXPECT_EQ(stored[L"run"], L"\"" + QovGetAppFileName() + L"\"");

    // Restore defaults then Cancel changes nothing; unchecking autostart removes it from both roots.
    QovWriteRegString(HKEY_LOCAL_MACHINE, kRunKey, L"QovTodo", L"C:\\Installed\\QovTasks.exe");
    RunOptions({[&](HWND sheet) { ::SendMessageW(sheet, PSM_SETCURSEL, 1, 0); },
                [&](HWND sheet) {
                    ctest::Click(Page(sheet), IDC_OPTIONS_RESTORE_DEFAULTS);
                    PressCancel(sheet);
                }});
    // Still Ctrl+Alt+P and not the default Ctrl+Alt+O: the restored defaults had reached the boxes
    // but not the settings.
    EXPECT_EQ(ReadBack()[L"new"], L"Ctrl+Alt+P");
    RunOptions({[&](HWND sheet) {
                    HWND page = Page(sheet);
                    // Autostart is still on from the first run, so the click below switches it
                    // off.
                    seen.push_back(Checked(page, IDC_OPTIONS_AUTORUN) ? L"autorun" : L"no autorun");
                    seen.push_back(ctest::ItemText(page, IDC_OPTIONS_DOUBLE_CLICK));
                    ctest::Click(page, IDC_OPTIONS_AUTORUN);
                    ::SendMessageW(::GetDlgItem(page, IDC_OPTIONS_DOUBLE_CLICK), CB_SETCURSEL, 0, 0);
                    ::SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
                },
                [&](HWND sheet) {
                    ctest::Click(Page(sheet), IDC_OPTIONS_RESTORE_DEFAULTS);
                    PressOk(sheet);
                }});
    // The first run left four entries in seen and this one added two: "autorun" at index 4 and the
    // double click text at index 5.
    EXPECT_EQ(seen.back(), L"New todo list");
    EXPECT_EQ(seen[seen.size() - 2], L"autorun");
    stored = ReadBack();
    EXPECT_EQ(stored[L"new"], L"Ctrl+Alt+O");
    EXPECT_EQ(stored[L"all"], L"Ctrl+Alt+Y");
    // The action's name ends without an s, unlike the hot key value ShowAllTodoLists.
    EXPECT_EQ(stored[L"click"], L"ShowAllTodoList");
    EXPECT_EQ(stored[L"run"], L"(missing)");
    EXPECT_FALSE(QovRegValueExists(HKEY_LOCAL_MACHINE, kRunKey, L"QovTodo"));
    EXPECT_EQ(main.HotKeys().GetHotKeyText(ID_TRAY_SHOW_ALL_TODO_LISTS), L"Ctrl+Alt+Y");
}

TEST_F(Options, KeysRefusedAtStartRegisterOnceTheSheetChangesThem) {
    // The keys must be taken before Start, which registers them. The holder lives to the end of
    // the test, so O and Y stay out of reach while K and J register.
    KeyHolder holder(L"Ctrl+Alt+O Ctrl+Alt+Y");
    ASSERT_TRUE(holder.Ok());
    CMainDlg& main = Start();
    EXPECT_FALSE(main.AreHotKeysRegistered());
    // The bubble about the refused keys comes from Qov.exe; closed here rather than waited for.
    HWND bubble = nullptr;
    // The condition stores the window it finds in bubble, so the handle is ready for the close
    // message once the wait succeeds.
    EXPECT_TRUE(qtest::WaitFor([&] { return (bubble = ::FindWindowW(L"QovToolsBubbleWindow", nullptr)) != nullptr; }, 15000));
    if (bubble) ::PostMessageW(bubble, WM_CLOSE, 0, 0);

    RunOptions({[&](HWND sheet) { ::SendMessageW(sheet, PSM_SETCURSEL, 1, 0); },
                [&](HWND sheet) {
                    HWND page = Page(sheet);
                    ctest::SetItemText(page, IDC_OPTIONS_HOTKEY_NEW_LIST, L"Ctrl+Alt+K");
                    ctest::SetItemText(page, IDC_OPTIONS_HOTKEY_SHOW_ALL, L"Ctrl+Alt+J");
                    PressOk(sheet);
                }});
    EXPECT_TRUE(main.AreHotKeysRegistered());
    EXPECT_EQ(main.HotKeys().GetHotKeyText(ID_TRAY_NEW_TODO_LIST), L"Ctrl+Alt+K");
    EXPECT_EQ(main.HotKeys().GetHotKeyText(ID_TRAY_SHOW_ALL_TODO_LISTS), L"Ctrl+Alt+J");
}

}  // namespace
