// Damage done to a knowledge base journal under an open engine, as another writer or the disk would:
// one byte in the middle of a marked value flipped, or the journal cut back into it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "winlayer/strings.h"

namespace qtest {

// A value longer than the store keeps in memory, so that every read of it goes to the journal.
inline std::wstring Big(const std::wstring& mark) { return mark + std::wstring(1500, L'z') + L"#"; }

enum class Damage { kFlip, kCut };

// Call through ASSERT_NO_FATAL_FAILURE: a mark the journal does not hold fails the test.
inline void DamageJournalValue(const std::wstring& journal, const std::wstring& mark, Damage how) {
    HANDLE h = ::CreateFileW(journal.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    ::GetFileSizeEx(h, &size);
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    ::ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    const size_t at = bytes.rfind(wstr::ToUtf8(mark));
    LARGE_INTEGER pos{};
    pos.QuadPart = static_cast<LONGLONG>(at + 700);
    const bool found = at != std::string::npos && at + 700 < bytes.size();
    bool done = found && ::SetFilePointerEx(h, pos, nullptr, FILE_BEGIN);
    if (done && how == Damage::kCut) {
        done = ::SetEndOfFile(h) != FALSE;
    } else if (done) {
        const char flipped = static_cast<char>(bytes[at + 700] ^ 0x20);
        DWORD put = 0;
        done = ::WriteFile(h, &flipped, 1, &put, nullptr) && put == 1;
    }
    ::CloseHandle(h);
    ASSERT_TRUE(found) << "the journal holds no " << wstr::ToUtf8(mark);
    ASSERT_TRUE(done);
}

}  // namespace qtest
