// Helpers shared by the store's tests.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <cwchar>
#include <string>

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

}  // namespace kbtest
