// The real QovTasks.exe of the program folder, driven from a test process as a user would: its todo
// windows found by title, their trees read and typed into through window messages, its notices and
// message boxes read, the process killed or ended from its tray.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "app/QovTasksCommandLine.h"
#include "resources/QovTasksResource.h"
#include "tests/support/test_process.h"
#include "tests/support/test_util.h"

namespace qtest {

inline std::wstring QovTasksPath() { return ProgramFolder() + L"..\\QovTasks\\QovTasks.exe"; }

inline bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs = 15000) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    while (::GetTickCount64() < end) {
        if (done()) return true;
        ::Sleep(50);
    }
    return done();
}

class RealProgram {
public:
    explicit RealProgram(const std::wstring& arguments) {
        std::wstring line = L"\"" + QovTasksPath() + L"\" " + arguments;
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi))
            ::CloseHandle(m_pi.hThread);
    }
    ~RealProgram() {
        if (!m_pi.hProcess) return;
        if (::WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT) Kill();
        ::CloseHandle(m_pi.hProcess);
    }
    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;

    bool Started() const { return m_pi.hProcess != nullptr; }
    void Kill() {
        ::TerminateProcess(m_pi.hProcess, 9);
        ::WaitForSingleObject(m_pi.hProcess, 10000);
    }
    // The exit code, or -1 when it has not ended within the time.
    int Wait(DWORD timeoutMs = 15000) {
        if (::WaitForSingleObject(m_pi.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(m_pi.hProcess, &code);
        return static_cast<int>(code);
    }
    DWORD Id() const { return m_pi.dwProcessId; }
    HANDLE Handle() const { return m_pi.hProcess; }

    // A visible top-level window of the process with a task tree and the title (other than except).
    HWND Window(const std::wstring& title, HWND except = nullptr) const {
        Search s{m_pi.dwProcessId, &title, except, nullptr};
        ::EnumWindows(&RealProgram::MatchWindow, reinterpret_cast<LPARAM>(&s));
        return s.found;
    }
    // The same, titled with or without the default list's mark.
    HWND ListWindow(const std::wstring& title) const {
        HWND window = Window(title);
        return window ? window : Window(title + L"(default)");
    }
    static HWND TreeOf(HWND todo) {
        HWND found = nullptr;
        ::EnumChildWindows(todo, &RealProgram::MatchTree, reinterpret_cast<LPARAM>(&found));
        return found;
    }
    // An item's text, read from the program's memory (TVM_GETITEM's buffer lives in its process).
    std::wstring ItemText(HWND tree, HTREEITEM item) const {
        void* remote = ::VirtualAllocEx(m_pi.hProcess, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
        if (!remote) return L"<no memory>";
        TVITEMW tvi{};
        tvi.mask = TVIF_TEXT | TVIF_HANDLE;
        tvi.hItem = item;
        tvi.pszText = reinterpret_cast<LPWSTR>(static_cast<char*>(remote) + sizeof(TVITEMW));
        tvi.cchTextMax = 256;
        ::WriteProcessMemory(m_pi.hProcess, remote, &tvi, sizeof(tvi), nullptr);
        ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote));
        wchar_t text[256] = {};
        ::ReadProcessMemory(m_pi.hProcess, tvi.pszText, text, sizeof(text) - sizeof(wchar_t), nullptr);
        ::VirtualFreeEx(m_pi.hProcess, remote, 0, MEM_RELEASE);
        return text;
    }
    // "a(b) c" of the whole tree.
    std::wstring Shape(HWND tree, HTREEITEM parent = nullptr) const {
        std::wstring out;
        HTREEITEM child = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT,
                                                                     reinterpret_cast<LPARAM>(parent)));
        for (; child; child = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT,
                                                                         reinterpret_cast<LPARAM>(child)))) {
            if (!out.empty()) out += L" ";
            out += ItemText(tree, child);
            if (::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(child)))
                out += L"(" + Shape(tree, child) + L")";
        }
        return out;
    }

private:
    struct Search {
        DWORD pid;
        const std::wstring* title;
        HWND except;
        HWND found;
    };
    static BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM p) {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        ::GetWindowThreadProcessId(hwnd, &pid);
        if (pid != s->pid || hwnd == s->except || !::IsWindowVisible(hwnd) || !TreeOf(hwnd)) return TRUE;
        wchar_t text[256] = {};
        ::GetWindowTextW(hwnd, text, 256);
        if (*s->title != text) return TRUE;
        s->found = hwnd;
        return FALSE;
    }
    static BOOL CALLBACK MatchTree(HWND child, LPARAM p) {
        if (::GetDlgCtrlID(child) != IDC_TODO_TREE) return TRUE;
        *reinterpret_cast<HWND*>(p) = child;
        return FALSE;
    }

    PROCESS_INFORMATION m_pi{};
};

// ---- the task tree of another process, through its messages ----

inline HTREEITEM TreeRoot(HWND tree) {
    return reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
}
inline HTREEITEM TreeNext(HWND tree, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
}
inline HTREEITEM TreeChild(HWND tree, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
}
inline HTREEITEM TreeSelection(HWND tree) {
    return reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}
inline HTREEITEM TreeLast(HWND tree) {
    HTREEITEM last = TreeRoot(tree);
    for (HTREEITEM i = last; i; i = TreeNext(tree, i)) last = i;
    return last;
}
inline HWND TreeEdit(HWND tree) { return reinterpret_cast<HWND>(::SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0)); }

// Types into the label editor that is open, or opens the item's first, and presses Enter.
inline bool TypeTask(HWND tree, HTREEITEM item, const std::wstring& text) {
    if (item) ::SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item));
    if (!WaitFor([&] { return TreeEdit(tree) != nullptr; }, 5000)) return false;
    HWND edit = TreeEdit(tree);
    ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    return true;
}
inline void EndTreeEdit(HWND tree) { ::SendMessageW(tree, TVM_ENDEDITLABELNOW, TRUE, 0); }
inline void SelectTreeItem(HWND tree, HTREEITEM item) {
    ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}
inline void TreeCommand(HWND tree, UINT id) { ::SendMessageW(tree, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

// ---- the program's other windows ----

inline HWND QovTasksMainWindow() { return ::FindWindowW(QOVTASKS_MAIN_WINDOW_CLASS, QOVTASKS_MAIN_WINDOW_TITLE); }

inline BOOL CALLBACK AppendText(HWND child, LPARAM p) {
    wchar_t text[2048] = {};
    ::SendMessageW(child, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text));
    *reinterpret_cast<std::wstring*>(p) += std::wstring(text) + L"\n";
    return TRUE;
}
// Every text of a window's children, one after another.
inline std::wstring ChildTexts(HWND window) {
    std::wstring texts;
    ::EnumChildWindows(window, &AppendText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

inline BOOL CALLBACK MatchNotice(HWND child, LPARAM p) {
    if (::GetDlgCtrlID(child) != 10023) return TRUE;
    *reinterpret_cast<HWND*>(p) = child;
    return FALSE;
}
// The text above a list's tree that says what it holds unsaved, or empty while it is hidden.
inline std::wstring NoticeOf(HWND todo) {
    HWND notice = nullptr;
    ::EnumChildWindows(todo, &MatchNotice, reinterpret_cast<LPARAM>(&notice));
    if (!notice || !(::GetWindowLongW(notice, GWL_STYLE) & WS_VISIBLE)) return L"";
    wchar_t text[1024] = {};
    ::SendMessageW(notice, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return text;
}

}  // namespace qtest
