// Drives the library's modal windows from inside their own modal loop: a thread timer finds the
// dialog shown on this thread and runs the next step on it, one step per tick.
#pragma once

#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ctest {

inline BOOL CALLBACK CollectDialog(HWND hWnd, LPARAM param) {
    wchar_t cls[16] = {};
    ::GetClassNameW(hWnd, cls, 16);
    if (std::wstring(cls) == L"#32770" && ::IsWindowVisible(hWnd)) {
        *reinterpret_cast<HWND*>(param) = hWnd;
        return FALSE;
    }
    return TRUE;
}

inline BOOL CALLBACK CollectWindow(HWND hWnd, LPARAM param) {
    reinterpret_cast<std::set<HWND>*>(param)->insert(hWnd);
    return TRUE;
}

// The visible dialog (class #32770) of this thread, or NULL.
inline HWND FindThreadDialog() {
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Every top-level window of this thread.
inline std::set<HWND> ThreadWindows() {
    std::set<HWND> windows;
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

inline std::wstring TextOf(HWND hWnd) {
    wchar_t text[1024] = {};
    ::GetWindowTextW(hWnd, text, 1024);
    return text;
}

inline std::wstring ItemText(HWND dialog, int id) { return TextOf(::GetDlgItem(dialog, id)); }
inline void SetItemText(HWND dialog, int id, const std::wstring& text) {
    ::SendMessageW(::GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
inline void Click(HWND dialog, int id) { ::SendMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

class ModalDriver {
public:
    using Step = std::function<void(HWND dialog)>;

    explicit ModalDriver(std::vector<Step> steps) : m_steps(std::move(steps)) {
        s_current = this;
        m_timer = ::SetTimer(nullptr, 0, 40, &ModalDriver::OnTimer);
    }
    ~ModalDriver() {
        if (m_timer) ::KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // Steps run so far; whether a dialog had to be cancelled because the steps did not end it.
    size_t Ran() const { return m_next; }
    bool TimedOut() const { return m_timedOut; }
    // What a step saw, for the test to check after the modal call returned.
    std::vector<std::wstring> seen;

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        ModalDriver* self = s_current;
        if (!self) return;
        HWND dialog = FindThreadDialog();
        if (!dialog) return;
        if (self->m_next < self->m_steps.size()) {
            self->m_steps[self->m_next++](dialog);
            self->m_ticks = 0;
        } else if (++self->m_ticks > 100) {
            // The steps left the dialog open: end it so that the test fails instead of hanging.
            self->m_timedOut = true;
            ::SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    }

    static inline ModalDriver* s_current = nullptr;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    int m_ticks = 0;
    bool m_timedOut = false;
    UINT_PTR m_timer = 0;
};

}  // namespace ctest
