/*
 * Sets, tests and removes programs started at logon, then reads the Run key directly to see what
 * was really stored. The tests write to the live registry, so they use their own value names, and
 * those using kName remove it before they begin. Testing and removing look at both the user's and
 * the machine's key, while setting touches only the root it is given.
 */
#include "foundation/QovSystem.h"

#include <gtest/gtest.h>

namespace {

const wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kName[] = L"QovTodo";

std::wstring ReadRunValue(HKEY root, const wchar_t* name) {
    wchar_t buf[1024] = {};
    DWORD bytes = sizeof(buf);
    // Marks a missing or non-string value with a text of its own, so it cannot be confused with an
    // empty value.
    if (::RegGetValueW(root, kRun, name, RRF_RT_REG_SZ, nullptr, buf, &bytes) != ERROR_SUCCESS) return L"<none>";
    return buf;
}

}  // namespace

TEST(AutoRun, SetTestAndRemoveUnderCurrentUser) {
    QovRemoveAutoRun(kName);
    EXPECT_FALSE(QovIsAutoRun(kName));
    ASSERT_TRUE(QovSetAutoRun(HKEY_CURRENT_USER, kName, L"C:\\Apps\\QovTasks.exe"));
    EXPECT_EQ(ReadRunValue(HKEY_CURRENT_USER, kName), L"C:\\Apps\\QovTasks.exe");
    EXPECT_TRUE(QovIsAutoRun(kName));
    EXPECT_TRUE(QovRemoveAutoRun(kName));
    EXPECT_FALSE(QovIsAutoRun(kName));
    EXPECT_TRUE(QovRemoveAutoRun(kName));  // nothing left to remove is no failure
}

TEST(AutoRun, MachineValueIsFoundAndRemoved) {
    QovRemoveAutoRun(kName);
    // Writing under HKEY_LOCAL_MACHINE normally needs elevated rights; without them the test stops
    // here.
    ASSERT_TRUE(QovSetAutoRun(HKEY_LOCAL_MACHINE, kName, L"x.exe"));
    EXPECT_EQ(ReadRunValue(HKEY_CURRENT_USER, kName), L"<none>");
    EXPECT_TRUE(QovIsAutoRun(kName));
    ASSERT_TRUE(QovSetAutoRun(HKEY_CURRENT_USER, kName, L"y.exe"));
    // A single call must clear the value under both roots.
    EXPECT_TRUE(QovRemoveAutoRun(kName));
    EXPECT_EQ(ReadRunValue(HKEY_LOCAL_MACHINE, kName), L"<none>");
    EXPECT_EQ(ReadRunValue(HKEY_CURRENT_USER, kName), L"<none>");
    EXPECT_FALSE(QovIsAutoRun(kName));
}

TEST(AutoRun, ProgramPathIsQuoted) {
    ASSERT_TRUE(QovSetAutoRunProgram(HKEY_CURRENT_USER, L"QovTodoTest", L"C:\\Program Files\\x.exe", L"/min"));
    // The path holds a space, so it is quoted, and the arguments stay outside the quotes.
    EXPECT_EQ(ReadRunValue(HKEY_CURRENT_USER, L"QovTodoTest"), L"\"C:\\Program Files\\x.exe\" /min");
    QovRemoveAutoRun(L"QovTodoTest");
}
