/*
 * Checks the registry entries through which one program publishes its window for a database path
 * and another program finds it. Each path leads to one key under HKEY_CURRENT_USER, and that key
 * holds window handles as text under window names, beside DatabasePath and StopSync. The fixture
 * deletes the key of kPath around each of its tests, so these tests share one key and must not run
 * at the same time. One test puts a child process on the writing side, while the others write and
 * read within this process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/QovMessage.h"
#include "foundation/QovRegistry.h"
#include "kbclient/MorvekWindowHandle.h"
#include "kbclient/MorvekWindowRegistry.h"
#include "tests/support/test_child.h"
#include "tests/support/test_util.h"

namespace {

const std::wstring kPath = L"C:\\QovTest\\Kb";

// A top-level window of a system class, so no class has to be registered. It lacks WS_VISIBLE,
// which lets a later test see that showing it had an effect.
HWND MakeWindow() {
    return ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

// The text a registration is expected to store for a window. The handle passes through a signed
// 32-bit LONG before it becomes text.
std::wstring HandleText(HWND hwnd) { return QovInt64ToStr(static_cast<LONG>(MorvekNarrowWindowHandle(hwnd))); }

class WindowRegistry : public ::testing::Test {
protected:
    // Clearing beforehand matters as much as afterwards: a run that was cut short, or a child that
    // left its entry behind, would otherwise feed old values into this test.
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() { QovDeleteRegKey(HKEY_CURRENT_USER, MorvekGetDatabaseRegKey(kPath).c_str()); }
    static std::wstring Key() { return MorvekGetDatabaseRegKey(kPath); }
};

}  // namespace

// Registers a window as "Todo" for the path in argv[0] and keeps it alive until it is closed (or
// 20 s pass). The registration is leaked on purpose, as by a program that dies without cleaning up.
QOV_TEST_CHILD(register_todo) {
    if (argc < 1) return 1;
    // Widens the argument char by char, which holds for ASCII paths such as the one the test
    // passes.
    const std::wstring path(argv[0], argv[0] + std::strlen(argv[0]));
    HWND hwnd = MakeWindow();
    auto* registration = new CMorvekDatabaseWindow;
    if (!registration->Register(path, hwnd, L"Todo")) return 3;
    const DWORD start = ::GetTickCount();
    MSG msg;
    // The unsigned subtraction stays right when the tick count wraps to 0 during the wait.
    while (::IsWindow(hwnd) && ::GetTickCount() - start < 20000) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Destroying the window makes IsWindow false, which ends the outer loop and lets the
            // process exit.
            if (msg.message == WM_CLOSE && msg.hwnd == hwnd) ::DestroyWindow(hwnd);
            else ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return 0;
}

TEST_F(WindowRegistry, AnotherProcessFindsTheWindowUntilItDies) {
    std::wstring command = qtest::ChildCommand("register_todo", L"\"C:\\QovTest\\KB\\\"");
    // The child's argument arrives without its quotes; the path is written in another letter case.
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));

    HWND found = nullptr;
    // The child gives no signal once it has registered, so the registry is polled: 1200 rounds of
    // 50 ms allow about 60 s for its start.
    for (int i = 0; i < 1200 && !found; ++i) {
        found = MorvekGetDatabaseWindow(kPath, L"Todo");
        if (!found) ::Sleep(50);
    }
    ASSERT_NE(found, nullptr);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(found, &pid);
    // Proves that the handle belongs to the child and is not a window of this process.
    EXPECT_EQ(pid, pi.dwProcessId);
    std::vector<HWND> windows;
    EXPECT_TRUE(MorvekGetDatabaseWindows(kPath, windows));
    // Exactly one entry: the path stored in the same key must not be taken for a window.
    EXPECT_EQ(windows, std::vector<HWND>{found});

    ::PostMessageW(found, WM_CLOSE, 0, 0);
    EXPECT_EQ(::WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);

    // The entry stays behind, but readers skip the dead window.
    EXPECT_TRUE(QovRegValueExists(HKEY_CURRENT_USER, Key().c_str(), L"Todo"));
    // The value still holds the old handle, so a null here can only come from a check that the
    // window is alive.
    EXPECT_EQ(MorvekGetDatabaseWindow(kPath, L"Todo"), nullptr);
    windows.clear();
    EXPECT_TRUE(MorvekGetDatabaseWindows(kPath, windows));
    EXPECT_TRUE(windows.empty());
}

TEST(DatabaseRegKey, EveryFormOfOnePathGivesOneKey) {
    // Other programs find the key by this exact name.
    const std::wstring expected = QovGetRegKeyPath() + L"\\MorvekDatabase_ef9dc69e3c5a8180d896309cc2ba5b58";
    // The forms differ in letter case, closing backslash and surrounding quotes, also combined.
    const wchar_t* forms[] = {L"C:\\QovTest\\Kb", L"c:\\qovtest\\kb", L"C:\\QOVTEST\\KB\\", L"\"C:\\QovTest\\Kb\"",
                              L"\"c:\\qovtest\\kb\\\""};
    for (const wchar_t* form : forms) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(form)));
        EXPECT_EQ(MorvekNormalizeDatabasePath(form), L"c:\\qovtest\\kb\\");
        EXPECT_EQ(MorvekGetDatabaseRegKey(form), expected);
    }
}

TEST_F(WindowRegistry, RegisterThenDestroyKeepsThePathAndRemovesTheWindow) {
    HWND hwnd = MakeWindow();
    {
        // The inner scope runs the destructor while the window is still alive, so the value that
        // is missing afterwards was removed by the object and not skipped as dead.
        CMorvekDatabaseWindow registration;
        ASSERT_TRUE(registration.Register(kPath, hwnd, L"Todo"));
        EXPECT_EQ(registration.GetDatabasePath(), kPath);
        EXPECT_EQ(QovGetRegString(HKEY_CURRENT_USER, Key().c_str(), L"DatabasePath", L""), kPath);
        EXPECT_EQ(QovGetRegString(HKEY_CURRENT_USER, Key().c_str(), L"Todo", L""), HandleText(hwnd));
        EXPECT_EQ(MorvekGetDatabaseWindow(L"c:\\qovtest\\kb\\", L"Todo"), hwnd);
    }
    EXPECT_EQ(QovGetRegString(HKEY_CURRENT_USER, Key().c_str(), L"DatabasePath", L""), kPath);
    EXPECT_FALSE(QovRegValueExists(HKEY_CURRENT_USER, Key().c_str(), L"Todo"));
    ::DestroyWindow(hwnd);
}

TEST_F(WindowRegistry, AnObjectThatNeverRegisteredRemovesNothing) {
    // Values under the key of an empty path, including the default value, must survive.
    const std::wstring emptyKey = MorvekGetDatabaseRegKey(L"");
    ASSERT_TRUE(QovWriteRegString(HKEY_CURRENT_USER, emptyKey.c_str(), L"", L"default"));
    ASSERT_TRUE(QovWriteRegString(HKEY_CURRENT_USER, emptyKey.c_str(), L"Todo", L"1"));
    {
        CMorvekDatabaseWindow never;
        // The destructor follows at the end of this scope, so both ways of unregistering have run
        // before the values are checked.
        EXPECT_FALSE(never.Unregister());
    }
    EXPECT_TRUE(QovRegValueExists(HKEY_CURRENT_USER, emptyKey.c_str(), L""));
    EXPECT_TRUE(QovRegValueExists(HKEY_CURRENT_USER, emptyKey.c_str(), L"Todo"));
    // The fixture clears only the key of kPath, so this one has to be removed here.
    QovDeleteRegKey(HKEY_CURRENT_USER, emptyKey.c_str());
}

TEST_F(WindowRegistry, ListingSkipsReservedNamesAndUnusableValues) {
    HWND todo = MakeWindow(), details = MakeWindow(), dead = MakeWindow();
    // Taken before the window is destroyed, to leave a well-formed handle text that no longer
    // names a window.
    const std::wstring deadText = HandleText(dead);
    ::DestroyWindow(dead);
    const struct {
        const wchar_t* name;
        std::wstring text;
    } values[] = {
        {L"DatabasePath", kPath},
        {L"Todo", HandleText(todo)},
        {L"stopsync", HandleText(details)},  // a live handle, but the reserved name in other case
        {L"STOPSYNC", HandleText(details)},
        {L"Gone", deadText},
        {L"Zero", L"0"},
        {L"Empty", L""},
        {L"Junk", L"abc"},
        {L"SyncDetails", HandleText(details)},
    };
    // Written straight into the key, since Register could not produce the unusable values.
    for (const auto& v : values) ASSERT_TRUE(QovWriteRegString(HKEY_CURRENT_USER, Key().c_str(), v.name, v.text.c_str()));

    std::vector<HWND> windows;
    EXPECT_TRUE(MorvekGetDatabaseWindows(kPath, windows));
    // In registry order, which is the store's own; only the set is ours to check.
    std::sort(windows.begin(), windows.end());
    // The handle of details is stored under SyncDetails and under the reserved name, yet it is
    // expected once. Registry value names ignore case, so the STOPSYNC row overwrites the stopsync
    // row.
    std::vector<HWND> expected{todo, details};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(windows, expected);
    EXPECT_EQ(MorvekGetDatabaseWindow(kPath, L"Missing"), nullptr);

    CMorvekDatabaseWindow registration;
    ASSERT_TRUE(registration.Register(kPath, todo, L"Todo"));
    registration.ShowSyncDetailsWindow();  // the foreground switch may be refused; the showing is not
    EXPECT_TRUE(::IsWindowVisible(details));
    ::DestroyWindow(details);
    // The SyncDetails value is still there, but its window is gone, so there is nothing to show.
    EXPECT_FALSE(registration.ShowSyncDetailsWindow());
    ::DestroyWindow(todo);
}

TEST_F(WindowRegistry, StopSyncRequest) {
    EXPECT_FALSE(MorvekGetStopSync(kPath));
    CMorvekDatabaseWindow registration;
    HWND hwnd = MakeWindow();
    ASSERT_TRUE(registration.Register(kPath, hwnd, L"Todo"));
    EXPECT_TRUE(registration.RequestStopSync());
    EXPECT_TRUE(MorvekGetStopSync(L"\"c:\\qovtest\\kb\\\""));
    // The default of 7 tells a stored 1 from a value that is missing.
    EXPECT_EQ(QovGetRegDWORD(HKEY_CURRENT_USER, Key().c_str(), L"StopSync", 7), 1u);
    EXPECT_TRUE(MorvekSetStopSync(kPath, FALSE));
    EXPECT_FALSE(MorvekGetStopSync(kPath));
    // Clearing the request writes 0 and keeps the value; had it been deleted, this would read 7.
    EXPECT_EQ(QovGetRegDWORD(HKEY_CURRENT_USER, Key().c_str(), L"StopSync", 7), 0u);
    ::DestroyWindow(hwnd);
}
