/*
 * Starts real child processes and checks their exit codes, show state and failed starts. The
 * children are this same test program, run with a --child argument that picks one of the functions
 * below, so an exit code carries the child's answer back. The exceptions are one cmd.exe run and
 * the missing programs used for failures.
 */
#include "foundation/QovSystem.h"

#include "tests/support/test_child.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Exits with the code given as its argument.
QOV_TEST_CHILD(exit_with) { return argc > 0 ? std::atoi(argv[0]) : 99; }

// Exits with the show command it was started with.
QOV_TEST_CHILD(show_state) {
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    ::GetStartupInfoW(&si);
    // The value 100 stands for a start without a show command, which would otherwise look like
    // SW_HIDE, whose value is 0.
    return (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : 100;
}

TEST(Processes, RunAndWaitGivesExitCode) {
    for (int code : {0, 7, 255}) {
        // Begins as the opposite of what is expected, so the call itself must set it; the failure
        // test below begins with true for the same reason.
        bool started = false;
        DWORD result = QovRunProcessAndWait(qtest::SelfPath(), L"--child=exit_with " + std::to_wstring(code), FALSE,
                                            started);
        EXPECT_TRUE(started);
        EXPECT_EQ(result, static_cast<DWORD>(code));
    }
    EXPECT_EQ(QovRunProcessAndWait(qtest::SelfPath(), L"--child=exit_with 3", FALSE), 3u);
}

TEST(Processes, FailedStartIsNotExitZero) {
    qtest::ScratchDir dir(L"proc");
    bool started = true;
    EXPECT_EQ(QovRunProcessAndWait(dir / L"missing.exe", L"", FALSE, started), QOV_PROCESS_NOT_RUN);
    EXPECT_FALSE(started);
    // The form without the flag has only its result to report failure, so it must not look like a
    // successful exit of 0.
    EXPECT_NE(QovRunProcessAndWait(dir / L"missing.exe", L"", FALSE), 0u);
    EXPECT_EQ(QovCreateProcess(dir / L"missing.exe", L"", TRUE), nullptr);
}

TEST(Processes, ShowFlagAndCommandLineLimit) {
    EXPECT_EQ(QovRunProcessAndWait(qtest::SelfPath(), L"--child=show_state", TRUE), static_cast<DWORD>(SW_SHOW));
    EXPECT_EQ(QovRunProcessAndWait(qtest::SelfPath(), L"--child=show_state", FALSE), static_cast<DWORD>(SW_HIDE));

    // A line the buffer cannot hold is refused rather than cut short.
    std::wstring longArgs = L"--child=exit_with 4 " + std::wstring(4100, L'x');
    EXPECT_EQ(QovCreateProcess(qtest::SelfPath(), longArgs, FALSE), nullptr);

    // The returned handle belongs to the caller, who must close it.
    HANDLE process = QovCreateProcess(L"cmd.exe", L"/c exit 6", FALSE);
    ASSERT_NE(process, nullptr);
    // The exit code is final only once the process has ended; before that GetExitCodeProcess
    // reports STILL_ACTIVE.
    EXPECT_EQ(::WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(::GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 6u);
    ::CloseHandle(process);
}

TEST(Processes, ShellExecuteAndWait) {
    EXPECT_EQ(QovShellExecuteAndWait(nullptr, L"open", qtest::SelfPath(), L"--child=exit_with 5", L"", SW_HIDE), 5u);
    qtest::ScratchDir dir(L"proc");
    // A failed start is reported as 255 here, and as null by QovShellExecuteEx.
    EXPECT_EQ(QovShellExecuteAndWait(nullptr, L"open", dir / L"missing.exe", L"", L"", SW_HIDE), 255u);
    EXPECT_EQ(QovShellExecuteEx(nullptr, L"open", dir / L"missing.exe", L"", L"", SW_HIDE), nullptr);
}
