/*
 * Checks a once-a-day test that keeps the time of its last call in the registry. A call compares
 * the stored time with today's local date and then stores the current time, so the order of calls
 * matters. The test plants yesterday, today's midnight and unreadable text to steer the next
 * answer, and deletes its key before and after.
 */
#include "foundation/QovSystem.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

const wchar_t kKey[] = L"Software\\QovTest\\OnceADay";

// The size is in bytes and includes the terminator. A failed ASSERT here leaves only this helper,
// so the calling test would carry on.
void Store(const std::wstring& text) {
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"Last", REG_SZ, text.c_str(),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

}  // namespace

TEST(OnceADay, FirstCallOfTheDayOnly) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    EXPECT_TRUE(QovIsFirstTimeToday(kKey, L"Last"));
    EXPECT_FALSE(QovIsFirstTimeToday(kKey, L"Last"));

    // The previous call stored the current time as seconds since 1970.
    wchar_t buf[64] = {};
    DWORD bytes = sizeof(buf);
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, kKey, L"Last", RRF_RT_REG_SZ, nullptr, buf, &bytes), ERROR_SUCCESS);
    long long stored = std::wcstoll(buf, nullptr, 10);
    // Allows five seconds between the storing call and this check.
    EXPECT_LE(std::llabs(stored - static_cast<long long>(_time64(nullptr))), 5);

    // Yesterday (a day before now is always another local date).
    Store(std::to_wstring(static_cast<long long>(_time64(nullptr)) - 86400));
    EXPECT_TRUE(QovIsFirstTimeToday(kKey, L"Last"));
    // False again, because the call above replaced yesterday's time with the current one.
    EXPECT_FALSE(QovIsFirstTimeToday(kKey, L"Last"));

    // Local midnight of today counts as today.
    __time64_t now = _time64(nullptr);
    tm local = {};
    _localtime64_s(&local, &now);
    // Keeps the local date and clears the time of day, so _mktime64 gives the first second of
    // today.
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    Store(std::to_wstring(static_cast<long long>(_mktime64(&local))));
    EXPECT_FALSE(QovIsFirstTimeToday(kKey, L"Last"));

    // Text that is no number counts as no earlier call today.
    Store(L"not a number");
    EXPECT_TRUE(QovIsFirstTimeToday(kKey, L"Last"));
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
}
