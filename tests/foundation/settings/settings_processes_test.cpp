// Two processes writing, reloading and saving one settings file at the same time.
#include <gtest/gtest.h>

#include "foundation/QovSettings.h"
#include "tests/support/test_child.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

constexpr int kRounds = 40;
// Both writers report ready and then start on one signal, so that their saves interleave.
constexpr wchar_t kReady[] = L"QovSettingsTestReady";
constexpr wchar_t kStartEvent[] = L"QovSettingsTestStart";

// argv: settings file, tag. Saved writes, unsaved writes followed by reads (which reload whenever the
// other process has saved), and a store that goes away with writes still pending.
QOV_TEST_CHILD(settings_writer) {
    if (argc < 2) return 2;
    CQovComInit com;
    const std::wstring file = wstr::FromUtf8(argv[0]);
    const std::wstring tag = wstr::FromUtf8(argv[1]);
    HANDLE ready = ::OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, kReady);
    HANDLE start = ::OpenEventW(SYNCHRONIZE, FALSE, kStartEvent);
    if (!ready || !::ReleaseSemaphore(ready, 1, nullptr)) return 10;
    ::CloseHandle(ready);
    if (!start || ::WaitForSingleObject(start, 60000) != WAIT_OBJECT_0) return 9;
    ::CloseHandle(start);
    {
        CMorvekSettings s(file);
        if (!s.HasObject()) return 3;
        for (int i = 0; i < kRounds; ++i) {
            if (!s.SetInt(L"Shared", tag + L"_saved_" + std::to_wstring(i), i)) return 4;
            if (!s.SetInt(L"Shared", tag + L"_later_" + std::to_wstring(i), i, QOV_SETTINGS_NO_SAVE)) return 5;
            ::Sleep(3);  // room for the other writer's save before this store reads again
            if (s.GetInt(L"Shared", tag + L"_later_" + std::to_wstring(i), -1) != i) return 6;
        }
        if (!s.Save()) return 7;
        if (!s.SetValue(L"Shared", tag + L"_at_exit", L"1", QOV_SETTINGS_NO_SAVE)) return 8;
    }
    return 0;
}

TEST(SettingsProcesses, TwoWritersLoseNothing) {
    qtest::ScratchDir dir(L"setp");
    const std::wstring file = dir / L"shared.xml";
    const wchar_t* tags[] = {L"one", L"two"};
    HANDLE ready = ::CreateSemaphoreW(nullptr, 0, 2, kReady);
    HANDLE start = ::CreateEventW(nullptr, TRUE, FALSE, kStartEvent);
    ASSERT_TRUE(ready && start);
    PROCESS_INFORMATION pi[2]{};
    for (int n = 0; n < 2; ++n) {
        std::wstring cmd = qtest::ChildCommand("settings_writer", L"\"" + file + L"\" " + tags[n]);
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        ASSERT_TRUE(::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi[n]));
    }
    for (int n = 0; n < 2; ++n) EXPECT_EQ(::WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
    ::SetEvent(start);
    for (auto& p : pi) {
        EXPECT_EQ(::WaitForSingleObject(p.hProcess, 120000), WAIT_OBJECT_0);
        DWORD code = 99;
        ::GetExitCodeProcess(p.hProcess, &code);
        EXPECT_EQ(code, 0u);
        ::CloseHandle(p.hProcess);
        ::CloseHandle(p.hThread);
    }
    ::CloseHandle(start);
    ::CloseHandle(ready);
    CQovComInit com;
    CMorvekSettings s(file);
    for (const wchar_t* tag : tags) {
        const std::wstring t = tag;
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(s.GetInt(L"Shared", t + L"_saved_" + std::to_wstring(i), -1), i) << t << i;
            EXPECT_EQ(s.GetInt(L"Shared", t + L"_later_" + std::to_wstring(i), -1), i) << t << i;
        }
        EXPECT_EQ(s.GetString(L"Shared", t + L"_at_exit"), L"1") << t;
    }
    // Nothing but the file itself is left behind.
    WIN32_FIND_DATAW fd;
    HANDLE find = ::FindFirstFileW((dir / L"*.~*").c_str(), &fd);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE) ::FindClose(find);
}

}  // namespace
