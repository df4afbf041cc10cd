// The windows another process shows, as a user sees them: top-level, visible, by title; a second
// start's hand-over to the running program, seen from the running one; and the running program's
// window thread held still.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/QovRegistry.h"
#include "tests/support/real_program.h"
#include "tests/support/test_process.h"
#include "winlayer/strings.h"

namespace qtest {

inline DWORD ProcessOf(HWND hwnd) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    return pid;
}

struct TitleSearch {
    DWORD pid;
    std::vector<std::wstring> titles;
};
inline BOOL CALLBACK CollectTitle(HWND hwnd, LPARAM p) {
    auto* s = reinterpret_cast<TitleSearch*>(p);
    wchar_t title[256] = {};
    if (ProcessOf(hwnd) == s->pid && ::IsWindowVisible(hwnd) && ::GetWindowTextW(hwnd, title, 256) > 0)
        s->titles.push_back(title);
    return TRUE;
}
// The titles of the visible top-level windows of a process (its todo windows and boxes among them).
inline std::vector<std::wstring> VisibleTitles(DWORD pid) {
    TitleSearch s{pid, {}};
    ::EnumWindows(&CollectTitle, reinterpret_cast<LPARAM>(&s));
    return s.titles;
}

struct TodoSearch {
    DWORD pid;
    std::vector<HWND> found;
};
inline BOOL CALLBACK CollectTodo(HWND hwnd, LPARAM p) {
    auto* s = reinterpret_cast<TodoSearch*>(p);
    if (ProcessOf(hwnd) == s->pid && ::IsWindowVisible(hwnd) && RealProgram::TreeOf(hwnd)) s->found.push_back(hwnd);
    return TRUE;
}
// The visible todo windows of a process: its top-level windows with a task tree.
inline std::vector<HWND> VisibleTodoWindows(DWORD pid) {
    TodoSearch s{pid, {}};
    ::EnumWindows(&CollectTodo, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Where a second start leaves its command line for the running program (its product key is Qov's).
inline constexpr wchar_t kHandOverKey[] = L"Software\\Qov\\Todo";
// Where it remembers the knowledge bases this user opened, a value named by each normalised path.
inline constexpr wchar_t kOpenedBasesKey[] = L"Software\\Qov\\OpenedDatabases";

// Starts the program with the command line while another one runs and tells whether it handed the
// line over: it ends with 0 and no box, and the running program takes the line from where the hand-
// over leaves it and shows its todo windows, which are hidden here first. Empty when it did; else
// what went wrong.
inline std::string HandOverFault(const std::wstring& commandLine, DWORD runningPid) {
    if (!WaitFor([&] { return !VisibleTodoWindows(runningPid).empty(); }, 30000))
        return "the running program shows no todo window";
    const std::vector<HWND> windows = VisibleTodoWindows(runningPid);
    for (HWND todo : windows) ::ShowWindow(todo, SW_HIDE);
    if (!WaitFor([&] { return VisibleTodoWindows(runningPid).empty(); }, 10000)) return "its todo windows stay";
    // Left by a start that posts nothing: only the running program's take removes it.
    if (!QovWriteRegString(HKEY_CURRENT_USER, kHandOverKey, L"CommandLine", L"/Command=left here by the test"))
        return "the hand-over's value cannot be written";
    ChildProcess second;
    if (!second.Start(commandLine)) return "the second start did not start";
    std::vector<std::wstring> boxes;
    const DWORD code = second.WaitAnsweringBoxes(60000, boxes);
    std::string fault;
    if (code != 0) fault += " it ended with " + std::to_string(code) + ";";
    for (const std::wstring& box : boxes) fault += " it showed [" + wstr::ToUtf8(box) + "];";
    const bool taken = WaitFor([] { return !QovRegValueExists(HKEY_CURRENT_USER, kHandOverKey, L"CommandLine"); }, 10000);
    if (!taken) fault += " the running program did not take the line;";
    const bool shown = WaitFor(
        [&] {
            for (HWND todo : windows)
                if (!::IsWindowVisible(todo)) return false;
            return true;
        },
        10000);
    if (!shown) fault += " the running program did not show its todo windows;";
    QovDeleteRegValue(HKEY_CURRENT_USER, kHandOverKey, L"CommandLine");
    return fault;
}

// Holds the thread that runs a window of another process, from construction until Release: none of
// its timers or messages run meanwhile (a window's save among them), whatever their period.
class HeldWindowThread {
public:
    explicit HeldWindowThread(HWND window) {
        const DWORD thread = window ? ::GetWindowThreadProcessId(window, nullptr) : 0;
        m_thread = thread ? ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, thread) : nullptr;
        if (m_thread && ::SuspendThread(m_thread) == static_cast<DWORD>(-1)) {
            ::CloseHandle(m_thread);
            m_thread = nullptr;
        }
    }
    ~HeldWindowThread() { Release(); }
    HeldWindowThread(const HeldWindowThread&) = delete;
    HeldWindowThread& operator=(const HeldWindowThread&) = delete;

    bool Held() const { return m_thread != nullptr; }
    void Release() {
        if (!m_thread) return;
        ::ResumeThread(m_thread);
        ::CloseHandle(m_thread);
        m_thread = nullptr;
    }

private:
    HANDLE m_thread = nullptr;
};

}  // namespace qtest
