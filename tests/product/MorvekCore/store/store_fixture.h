// Helpers shared by the store's tests.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "product/MorvekCore/store/KbStore.h"
#include "tests/support/test_util.h"

namespace kbtest {

// The folder's current journal: the highest generation of "store-<n>.kbj".
inline std::wstring JournalOf(const std::wstring& folder) {
    std::wstring best;
    unsigned long long bestGen = 0;
    WIN32_FIND_DATAW fd{};
    HANDLE find = FindFirstFileW((folder + L"store-*.kbj").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return folder + L"store-none.kbj";
    do {
        const unsigned long long gen = wcstoull(fd.cFileName + 6, nullptr, 10);
        if (gen >= bestGen) {
            bestGen = gen;
            best = folder + fd.cFileName;
        }
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    return best;
}

inline std::unique_ptr<kb::Store> OpenStore(const std::wstring& folder, const std::wstring& password = L"") {
    std::wstring error;
    auto store = kb::Store::Open(folder, password, error);
    EXPECT_TRUE(store) << "open failed: " << std::string(error.begin(), error.end());
    return store;
}

inline bool Put(kb::Store& store, const std::string& key, const std::string& value) {
    kb::Store::Batch b;
    b.Put(key, value);
    std::wstring error;
    return store.Commit(b, error);
}

inline std::string GetOr(kb::Store& store, const std::string& key, const std::string& missing = "<none>") {
    std::string v;
    return store.Get(key, v) ? v : missing;
}

inline std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// The Unix side of the scratch folders, reached through Wine: a test makes other spellings of a
// folder with links (a link to it, a drive letter of its own) and removes files behind Wine's back.
// Unix programs started through the Z: drive run, but their process handle does not tell when they
// end: the caller waits for what they do.
inline std::string UnixPath(const std::wstring& windowsPath) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    auto toUnix = reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    char* unix = toUnix ? toUnix(windowsPath.c_str()) : nullptr;
    std::string out = unix ? unix : "";
    if (unix) HeapFree(GetProcessHeap(), 0, unix);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// A Unix program with its arguments (each quoted); true once done() holds, within ms.
template <class Done>
bool RunUnix(const std::wstring& program, const std::vector<std::string>& args, Done done, DWORD ms = 10000) {
    std::wstring line = L"Z:\\bin\\" + program;
    for (const auto& a : args) line += L" \"" + std::wstring(a.begin(), a.end()) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        Sleep(10);
    }
    return true;
}

inline bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A Unix path as Wine's Z: drive (the Unix root) shows it.
inline std::wstring WindowsPathOf(const std::string& unixPath) {
    std::wstring out = L"Z:";
    for (char c : unixPath) out += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return out;
}

// A Unix symbolic link to a folder, reached by Windows as windowsPath; removed on destruction.
class FolderLink {
public:
    FolderLink(const std::wstring& target, const std::string& linkUnixPath, const std::wstring& windowsPath)
        : m_unix(linkUnixPath), m_windows(windowsPath) {
        const std::string to = UnixPath(target);
        m_ok = !to.empty() && RunUnix(L"ln", {"-s", to, m_unix}, [&] { return Exists(m_windows + L"\\"); });
    }
    ~FolderLink() {
        RunUnix(L"rm", {"-f", m_unix}, [&] { return !Exists(m_windows + L"\\"); });
    }
    FolderLink(const FolderLink&) = delete;
    FolderLink& operator=(const FolderLink&) = delete;
    bool Ok() const { return m_ok; }
    // The folder through the link, ending with a backslash.
    std::wstring Path() const { return m_windows + L"\\"; }

    // A link inside parent (a Windows folder ending with a backslash) named leaf.
    static std::unique_ptr<FolderLink> Beside(const std::wstring& target, const std::wstring& parent,
                                              const std::wstring& leaf) {
        const std::string unixParent = UnixPath(parent);
        return std::make_unique<FolderLink>(target, unixParent + "/" + std::string(leaf.begin(), leaf.end()),
                                            parent + leaf);
    }
    // A drive letter of its own for the folder: a link in Wine's dosdevices folder.
    static std::unique_ptr<FolderLink> Drive(const std::wstring& target) {
        const DWORD used = GetLogicalDrives();
        wchar_t letter = L'Q';
        while (letter < L'Y' && (used & (1u << (letter - L'A')))) ++letter;
        std::string devices = UnixPath(L"C:\\");  // ".../dosdevices/c:"
        devices = devices.substr(0, devices.find_last_of('/'));
        const char lower = static_cast<char>(letter - L'A' + 'a');
        return std::make_unique<FolderLink>(target, devices + "/" + lower + ":", std::wstring(1, letter) + L":");
    }

private:
    std::string m_unix;
    std::wstring m_windows;
    bool m_ok = false;
};

}  // namespace kbtest
