// The windows another process shows, as a user sees them: top-level, visible, by title.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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
