// The ZIP a Windows user unpacks, as unpacked by the fixture: one folder QovTasks/ holding every
// program and library the product starts or loads and its identity file, nothing else; its
// libraries load from there, and QovTasks.exe started from there opens a fresh knowledge base with
// the libraries of that folder.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/QovTasksCommandLine.h"
#include "resources/QovTasksResource.h"
#include "tests/support/test_process.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

std::wstring FullPath(const std::wstring& path) {
    wchar_t full[MAX_PATH * 2] = {};
    ::GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
    return full;
}

// Where the fixture unpacked the ZIP, with a trailing backslash.
std::wstring Unpacked() { return FullPath(qtest::ProgramFolder() + L"..\\package-unpacked\\"); }
std::wstring Folder() { return Unpacked() + L"QovTasks\\"; }

std::vector<std::wstring> SortedLower(std::vector<std::wstring> names) {
    for (std::wstring& name : names) name = wstr::Lower(name);
    std::sort(names.begin(), names.end());
    return names;
}

std::string Joined(const std::vector<std::wstring>& names) {
    std::wstring all;
    for (const std::wstring& name : names) all += (all.empty() ? L"" : L" ") + name;
    return wstr::ToUtf8(all);
}

// What the product starts or loads from its program folder: QovTasks.exe, the engine, the controls
// library (its sync), the tools library, Qov.exe (the bubbles and library entries), the calendar,
// the editor of new documents, and the identity file.
const std::vector<std::wstring> kShipped = {
    L"QovTasks.exe", L"MorvekCore.dll",      L"MorvekControls.dll", L"QovTools.dll",
    L"Qov.exe",      L"MorvekCalendar.exe", L"QovHtmlEditor.exe",  L"oem.ini",
};

struct WindowSearch {
    DWORD pid;
    std::wstring titlePrefix;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM p) {
    auto* s = reinterpret_cast<WindowSearch*>(p);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid != s->pid || !::IsWindowVisible(hwnd)) return TRUE;
    wchar_t text[256] = {};
    ::GetWindowTextW(hwnd, text, 256);
    if (std::wstring(text).rfind(s->titlePrefix, 0) != 0) return TRUE;
    s->found = hwnd;
    return FALSE;
}

// The paths of the modules loaded in a process.
std::vector<std::wstring> Modules(DWORD pid) {
    std::vector<std::wstring> paths;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (snapshot == INVALID_HANDLE_VALUE) return paths;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Module32FirstW(snapshot, &entry); more; more = ::Module32NextW(snapshot, &entry))
        paths.push_back(entry.szExePath);
    ::CloseHandle(snapshot);
    return paths;
}

TEST(Package, UnpacksIntoOneProgramFolderWithEverythingTheProductStarts) {
    EXPECT_EQ(qtest::FolderEntries(Unpacked()), std::vector<std::wstring>{L"QovTasks"});
    const std::vector<std::wstring> found = SortedLower(qtest::FolderEntries(Folder()));
    const std::vector<std::wstring> wanted = SortedLower(kShipped);
    EXPECT_EQ(found, wanted);

    // Each library loads from the folder: what it imports is in it or in the system.
    for (const std::wstring& name : kShipped) {
        if (wstr::Lower(name).find(L".dll") == std::wstring::npos) continue;
        SCOPED_TRACE(wstr::ToUtf8(name));
        const std::wstring path = Folder() + name;
        HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        EXPECT_TRUE(module) << "error " << ::GetLastError();
        if (module) ::FreeLibrary(module);
    }
}

TEST(Package, QovTasksStartsFromTheUnpackedFolderOnAFreshKnowledgeBase) {
    qtest::ScratchDir dir(L"package");
    const std::wstring kb = dir.Path() + L"kb\\";
    qtest::ChildProcess program;
    ASSERT_TRUE(program.Start(L"\"" + Folder() + L"QovTasks.exe\" /DatabasePath=" + kb, Folder()))
        << "error " << ::GetLastError();

    // A fresh knowledge base gets its first list, shown at once.
    WindowSearch todo{program.Id(), L"New todo list", nullptr};
    const bool shown = qtest::WaitFor([&] {
        ::EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&todo));
        return todo.found != nullptr;
    }, 60000);
    std::string boxes;
    for (HWND box : qtest::ProcessDialogs(program.Id())) boxes += " " + wstr::ToUtf8(qtest::MessageBoxText(box));
    EXPECT_TRUE(shown) << "no todo window;" << boxes;
    EXPECT_FALSE(qtest::FolderEntries(kb).empty()) << "no knowledge base in " << wstr::ToUtf8(kb);

    // The product's libraries in the process are the unpacked folder's.
    std::vector<std::wstring> product;
    const std::vector<std::wstring> shipped = SortedLower(kShipped);
    for (const std::wstring& path : Modules(program.Id())) {
        const std::wstring lower = wstr::Lower(path);
        if (std::binary_search(shipped.begin(), shipped.end(), lower.substr(lower.find_last_of(L'\\') + 1)))
            product.push_back(lower);
    }
    EXPECT_NE(std::find(product.begin(), product.end(), wstr::Lower(Folder() + L"MorvekCore.dll")), product.end())
        << "loaded: " << Joined(product);
    for (const std::wstring& path : product)
        EXPECT_EQ(path.rfind(wstr::Lower(Folder()), 0), 0u) << wstr::ToUtf8(path);

    // And it ends when told to.
    HWND main = ::FindWindowW(QOVTASKS_MAIN_WINDOW_CLASS, QOVTASKS_MAIN_WINDOW_TITLE);
    EXPECT_TRUE(main);
    if (main) ::PostMessageW(main, WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_NE(program.Wait(30000), 1001u) << "it did not end after Exit";
}

}  // namespace
