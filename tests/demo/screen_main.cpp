// Writes a PNG picture of the whole screen: qov_screenshot <path> [delay in milliseconds], or
// qov_screenshot <path> --wait-for=<program file name> [--timeout=<seconds>], which first waits until
// that program shows a window (at most the timeout, 60 s by default) and has drawn it. Exit code 0
// when the picture was written, 1 when it could not be, 3 when no window came (nothing written).
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>

#include "tests/support/test_screenshot.h"

namespace {

std::set<DWORD> ProcessesNamed(const std::wstring& name) {
    std::set<DWORD> ids;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, name.c_str()) == 0) ids.insert(entry.th32ProcessID);
    ::CloseHandle(snapshot);
    return ids;
}

struct WindowSearch {
    const std::set<DWORD>* processes;
    HWND found;
};

BOOL CALLBACK MatchShownWindow(HWND hwnd, LPARAM p) {
    auto* s = reinterpret_cast<WindowSearch*>(p);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (!s->processes->count(pid) || !::IsWindowVisible(hwnd)) return TRUE;
    wchar_t cls[64] = {};
    ::GetClassNameW(hwnd, cls, 64);
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    if (_wcsicmp(cls, L"tooltips_class32") == 0 || rc.right - rc.left < 40 || rc.bottom - rc.top < 20) return TRUE;
    s->found = hwnd;
    return FALSE;
}

// A window a person would see: visible, of some size, not a tool tip.
HWND ShownWindowOf(const std::set<DWORD>& processes) {
    WindowSearch search{&processes, nullptr};
    ::EnumWindows(&MatchShownWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// 0 when a window of the program is shown and drawn, 3 when none came in time or the program ended.
int WaitForWindow(const std::wstring& program, DWORD timeoutMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    bool seen = false;
    while (::GetTickCount64() < end) {
        const std::set<DWORD> processes = ProcessesNamed(program);
        if (seen && processes.empty()) {
            fwprintf(stderr, L"%ls ended before it showed a window\n", program.c_str());
            return 3;
        }
        seen = seen || !processes.empty();
        if (HWND window = ShownWindowOf(processes)) {
            // Once its thread answers, its first messages (the painting among them) are behind it.
            DWORD_PTR ignored = 0;
            ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &ignored);
            ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &ignored);
            return 0;
        }
        ::Sleep(200);
    }
    fwprintf(stderr, L"%ls showed no window within %lu s\n", program.c_str(), timeoutMs / 1000);
    return 3;
}

}  // namespace

int main() {
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argc < 2) {
        fwprintf(stderr, L"usage: qov_screenshot <png path> [delay in ms | --wait-for=<program> [--timeout=<s>]]\n");
        return 2;
    }
    const std::wstring path = argv[1];
    DWORD delay = 0;
    std::wstring waitFor;
    DWORD timeoutSeconds = 60;
    for (int i = 2; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg.rfind(L"--wait-for=", 0) == 0)
            waitFor = arg.substr(11);
        else if (arg.rfind(L"--timeout=", 0) == 0)
            timeoutSeconds = static_cast<DWORD>(_wtoi(arg.c_str() + 10));
        else
            delay = static_cast<DWORD>(_wtoi(arg.c_str()));
    }
    ::LocalFree(argv);
    if (!waitFor.empty()) {
        if (const int code = WaitForWindow(waitFor, timeoutSeconds * 1000)) return code;
    }
    ::Sleep(delay);
    qtest::GdiplusSession gdiplus;
    HBITMAP screen = gdiplus.Ok() ? qtest::CaptureWindow(::GetDesktopWindow()) : nullptr;
    const bool ok = screen && qtest::SavePng(screen, path);
    if (screen) ::DeleteObject(screen);
    fwprintf(ok ? stdout : stderr, L"%ls %ls\n", ok ? L"wrote" : L"FAILED to write", path.c_str());
    return ok ? 0 : 1;
}
