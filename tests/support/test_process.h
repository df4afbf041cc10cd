// Child processes a test starts, kills or waits for, and a small named block the test and its
// children share to report progress.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace qtest {

// What a message box of another process says: "caption|text".
inline std::wstring MessageBoxText(HWND box) {
    wchar_t caption[256] = {};
    ::GetWindowTextW(box, caption, 256);
    std::wstring text;
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        ::GetClassNameW(child, cls, 16);
        wchar_t line[2048] = {};
        if (lstrcmpiW(cls, L"Static") == 0 && ::GetWindowTextW(child, line, 2048) > 0) text += line;
    }
    return std::wstring(caption) + L"|" + text;
}

struct ProcessDialogSearch {
    DWORD pid;
    std::vector<HWND> found;
};
inline BOOL CALLBACK CollectProcessDialog(HWND hwnd, LPARAM p) {
    auto* s = reinterpret_cast<ProcessDialogSearch*>(p);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    wchar_t cls[16] = {};
    ::GetClassNameW(hwnd, cls, 16);
    if (owner == s->pid && ::IsWindowVisible(hwnd) && lstrcmpW(cls, L"#32770") == 0) s->found.push_back(hwnd);
    return TRUE;
}

// The visible dialogs (message boxes among them) of a process.
inline std::vector<HWND> ProcessDialogs(DWORD pid) {
    ProcessDialogSearch search{pid, {}};
    ::EnumWindows(&CollectProcessDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Answers with OK every message box the process shows now; boxes gets what each new one said.
inline void AnswerMessageBoxes(DWORD pid, std::set<HWND>& seen, std::vector<std::wstring>& boxes) {
    for (HWND box : ProcessDialogs(pid)) {
        if (seen.insert(box).second) boxes.push_back(MessageBoxText(box));
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
}

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running when its test ends (a failed assertion on the way) is killed: it would
    // hold its locks into the next test and keep the test runner's pipe open.
    ~ChildProcess() {
        if (Running()) Kill();
        if (m_pi.hProcess) ::CloseHandle(m_pi.hProcess);
        if (m_pi.hThread) ::CloseHandle(m_pi.hThread);
    }

    bool Start(const std::wstring& commandLine, const std::wstring& workDir = L"") {
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        std::wstring line = commandLine;
        return ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                workDir.empty() ? nullptr : workDir.c_str(), &si, &m_pi) != 0;
    }
    bool Running() const { return m_pi.hProcess && ::WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT; }
    void Kill() {
        if (!m_pi.hProcess) return;
        ::TerminateProcess(m_pi.hProcess, 9);
        ::WaitForSingleObject(m_pi.hProcess, 10000);
    }
    DWORD Id() const { return m_pi.dwProcessId; }
    // The exit code, answering its message boxes meanwhile (what they said goes to boxes); 1001
    // (after killing it) when it did not end in time.
    DWORD WaitAnsweringBoxes(DWORD ms, std::vector<std::wstring>& boxes) {
        std::set<HWND> seen;
        const DWORD start = ::GetTickCount();
        while (::WaitForSingleObject(m_pi.hProcess, 50) == WAIT_TIMEOUT) {
            if (::GetTickCount() - start > ms) {
                Kill();
                return 1001;
            }
            AnswerMessageBoxes(m_pi.dwProcessId, seen, boxes);
        }
        DWORD code = 0;
        ::GetExitCodeProcess(m_pi.hProcess, &code);
        return code;
    }
    // The exit code; 1001 (after killing it) when it did not end in time.
    DWORD Wait(DWORD ms) {
        if (::WaitForSingleObject(m_pi.hProcess, ms) != WAIT_OBJECT_0) {
            Kill();
            return 1001;
        }
        DWORD code = 0;
        ::GetExitCodeProcess(m_pi.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION m_pi{};
};

// A named block of T (zero-filled when new) seen by every process that opens the name.
template <class T>
class SharedBlock {
public:
    explicit SharedBlock(const std::wstring& name) {
        m_map = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(T), name.c_str());
        if (m_map) m_block = static_cast<T*>(::MapViewOfFile(m_map, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(T)));
    }
    ~SharedBlock() {
        if (m_block) ::UnmapViewOfFile(m_block);
        if (m_map) ::CloseHandle(m_map);
    }
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;
    T* operator->() { return m_block; }
    bool Ok() const { return m_block != nullptr; }

private:
    HANDLE m_map = nullptr;
    T* m_block = nullptr;
};

// A name for kernel objects unique to this run of this test.
inline std::wstring UniqueName(const char* tag) {
    static LONG serial = 0;
    wchar_t buf[96];
    ::swprintf(buf, 96, L"qtest.%hs.%lu.%lu.%ld", tag, ::GetCurrentProcessId(), ::GetTickCount(),
               ::InterlockedIncrement(&serial));
    return buf;
}

// A point a child reports reaching: the parent makes it (a named event) and passes Name() to the child,
// which opens it by that name and calls Reach().
class Milestone {
public:
    Milestone() : m_name(UniqueName("milestone")), m_event(::CreateEventW(nullptr, TRUE, FALSE, m_name.c_str())) {}
    explicit Milestone(const std::wstring& name) : m_name(name), m_event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str())) {}
    ~Milestone() {
        if (m_event) ::CloseHandle(m_event);
    }
    Milestone(const Milestone&) = delete;
    Milestone& operator=(const Milestone&) = delete;
    const std::wstring& Name() const { return m_name; }
    bool Reach() { return m_event && ::SetEvent(m_event); }
    // False when the child ended, or ms passed, before it was reached.
    bool WaitReached(ChildProcess& child, DWORD ms) {
        const DWORD start = ::GetTickCount();
        while (::WaitForSingleObject(m_event, 5) != WAIT_OBJECT_0) {
            if (!child.Running() || ::GetTickCount() - start > ms) return ::WaitForSingleObject(m_event, 0) == WAIT_OBJECT_0;
        }
        return true;
    }

private:
    std::wstring m_name;
    HANDLE m_event;
};

// A folder as one command-line argument: quoted, without its trailing backslash, which would escape
// the closing quote.
inline std::wstring QuotedFolder(std::wstring folder) {
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return L"\"" + folder + L"\"";
}

// Polls a condition every few milliseconds for at most ms; its last answer.
template <class Cond>
bool WaitFor(Cond cond, DWORD ms) {
    const DWORD start = ::GetTickCount();
    while (!cond()) {
        if (::GetTickCount() - start > ms) return cond();
        ::Sleep(5);
    }
    return true;
}


// Runs a program and answers every message box it shows with OK. The exit code (-1000 when it did
// not start, -1001 when it did not end in time: it is then killed); boxes gets what each box said.
inline int RunAnsweringMessageBoxes(const std::wstring& commandLine, std::vector<std::wstring>& boxes,
                                    DWORD timeoutMs = 60000, const std::wstring& workDir = L"") {
    ChildProcess child;
    if (!child.Start(commandLine, workDir)) return -1000;
    const DWORD code = child.WaitAnsweringBoxes(timeoutMs, boxes);
    return code == 1001 ? -1001 : static_cast<int>(code);
}

}  // namespace qtest
