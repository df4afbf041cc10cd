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
#include "tests/support/unix_side.h"

namespace kbtest {

using qtest::RunUnix;
using qtest::UnixPath;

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
