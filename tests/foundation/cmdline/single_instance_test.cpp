/*
 * Checks that a name can be held by one process at a time and becomes free on release or when the
 * holder ends. Real child processes are needed, because asking again on the same object succeeds.
 * The two child cases answer through their exit codes: single_probe asks once and leaves,
 * single_hold keeps the name until told to stop. Holder runs the latter and steers it through two
 * named events.
 */
#include "foundation/QovCommandLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/test_child.h"
#include "tests/support/test_util.h"

namespace {

std::wstring Widen(const char* text) { return std::wstring(text, text + std::strlen(text)); }

// The process id keeps test runs going on side by side from refusing each other's names.
std::wstring UniqueName(const wchar_t* tag) {
    return std::wstring(L"QovCmdLineTest_") + tag + L"_" + std::to_wstring(::GetCurrentProcessId());
}

// The exit code of a second process asking for the name: 1 it may run, 0 refused, 2 refused but
// holding a handle anyway.
int ProbeInChild(const std::wstring& name) {
    return qtest::RunProcess(qtest::ChildCommand("single_probe", name), 30000);
}

// A child process that holds the name until it is told to end.
class Holder {
public:
    // Both events must exist before the child starts, because the child only opens them and gives
    // up with 101 if one is missing. They are manual-reset events, so a signal stays set however
    // late the other side begins to wait.
    explicit Holder(const std::wstring& name)
        : m_ready(::CreateEventW(nullptr, TRUE, FALSE, (name + L"_ready").c_str())),
          m_quit(::CreateEventW(nullptr, TRUE, FALSE, (name + L"_quit").c_str())) {
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        // CreateProcessW may write into the command line it gets, so it needs a modifiable string
        // of its own.
        std::wstring cmd = qtest::ChildCommand("single_hold", name);
        if (::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi))
            ::CloseHandle(m_pi.hThread);
    }
    ~Holder() {
        // Has to come before the handles are closed, since it signals m_quit. It does nothing if
        // the test has already ended the child.
        End();
        ::CloseHandle(m_ready);
        ::CloseHandle(m_quit);
    }
    bool WaitReady() { return m_pi.hProcess && ::WaitForSingleObject(m_ready, 30000) == WAIT_OBJECT_0; }
    // The child's exit code: 1 when it held the name.
    DWORD End() {
        // Returned when there is no child to end; none of the child cases here exits with this
        // number.
        DWORD code = 1000;
        if (!m_pi.hProcess) return code;
        ::SetEvent(m_quit);
        ::WaitForSingleObject(m_pi.hProcess, 30000);
        ::GetExitCodeProcess(m_pi.hProcess, &code);
        ::CloseHandle(m_pi.hProcess);
        // Marks the child as ended, so that the destructor's call after a test's own one returns
        // early instead of using a closed handle.
        m_pi.hProcess = nullptr;
        return code;
    }

private:
    HANDLE m_ready;
    HANDLE m_quit;
    PROCESS_INFORMATION m_pi{};
};

}  // namespace

QOV_TEST_CHILD(single_probe) {
    if (argc < 1) return 100;
    // Starts as a non-null value, so a refused call gives 0 only if it sets the handle to null
    // itself.
    HANDLE handle = INVALID_HANDLE_VALUE;
    BOOL first = QovCreateSingleInstanceMutex(handle, Widen(argv[0]));
    if (!first) return handle ? 2 : 0;
    return 1;
}

QOV_TEST_CHILD(single_hold) {
    if (argc < 1) return 100;
    const std::wstring name = Widen(argv[0]);
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, (name + L"_ready").c_str());
    HANDLE quit = ::OpenEventW(SYNCHRONIZE, FALSE, (name + L"_quit").c_str());
    if (!ready || !quit) return 101;
    // Ready is signalled even if the name was refused; whether it was held is told by the exit
    // code alone.
    BOOL first = QovCreateSingleInstance(name);
    ::SetEvent(ready);
    ::WaitForSingleObject(quit, 60000);
    return first ? 1 : 0;  // the handle goes with the process
}

TEST(SingleInstance, SecondProcessIsRefusedUntilReleased) {
    const std::wstring name = UniqueName(L"release");
    ASSERT_TRUE(QovCreateSingleInstance(name));
    EXPECT_NE(QovGetSingletonApp()->Handle(), nullptr);
    EXPECT_EQ(ProbeInChild(name), 0);  // refused, and no handle kept
    EXPECT_TRUE(QovReleaseSingleInstance());
    EXPECT_EQ(QovGetSingletonApp()->Handle(), nullptr);
    // Nothing is held any more, so a second release reports FALSE.
    EXPECT_FALSE(QovReleaseSingleInstance());
    EXPECT_EQ(ProbeInChild(name), 1);
}

TEST(SingleInstance, NameFreedWhenHolderProcessEnds) {
    const std::wstring name = UniqueName(L"holder");
    {
        Holder holder(name);
        ASSERT_TRUE(holder.WaitReady());
        CQovSingletonApp app;
        EXPECT_FALSE(app.Create(name));
        EXPECT_EQ(app.Handle(), nullptr);
        EXPECT_FALSE(app.Release());
        // Waits for the child to exit, so the name is free before the next Create asks for it.
        EXPECT_EQ(holder.End(), 1u);
    }
    CQovSingletonApp app;
    EXPECT_TRUE(app.Create(name));
    EXPECT_EQ(ProbeInChild(name), 0);
}

TEST(SingleInstance, RepeatedCreateKeepsOneReleasableHandle) {
    const std::wstring name = UniqueName(L"again");
    {
        CQovSingletonAppEx app;
        ASSERT_TRUE(app.Create(name));
        // Asking again must not leave an earlier handle behind that nothing can close.
        EXPECT_TRUE(app.Create(name));
        EXPECT_EQ(ProbeInChild(name), 0);
        EXPECT_TRUE(app.Release());
        // Had the second Create left another handle open, a single Release would not free the name
        // and the probe would return 0.
        EXPECT_EQ(ProbeInChild(name), 1);
        EXPECT_TRUE(app.Create(name));
    }  // the destructor releases
    EXPECT_EQ(ProbeInChild(name), 1);
}
