/*
 * Checks the reported user name, system account and administrator status against answers taken
 * directly from Windows security calls. The expected user comes from the process token, and the
 * expected administrator status from a membership check. The tests adapt to the account they run
 * under instead of assuming one.
 */
#include "foundation/QovSystem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The user the process runs as, from its token.
std::vector<BYTE> ProcessUser() {
    HANDLE token = nullptr;
    std::vector<BYTE> buf;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return buf;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    // The call above is meant to fail with no buffer; it only reports the size needed, because a
    // SID varies in length.
    buf.resize(size);
    // An empty vector is how the caller learns of a failure.
    if (!size || !::GetTokenInformation(token, TokenUser, buf.data(), size, &size)) buf.clear();
    ::CloseHandle(token);
    return buf;
}

}  // namespace

TEST(UserRights, NameAndSystemAccountAreThoseOfTheProcessToken) {
    const std::vector<BYTE> user = ProcessUser();
    ASSERT_FALSE(user.empty());
    // The SID lies inside the bytes of user, so that vector must stay alive as long as sid is
    // used.
    PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    wchar_t name[256] = {}, domain[256] = {};
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use{};
    ASSERT_TRUE(::LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use));
    EXPECT_EQ(QovGetUserName(), name);

    BYTE system[SECURITY_MAX_SID_SIZE] = {};
    DWORD systemSize = sizeof(system);
    ASSERT_TRUE(::CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &systemSize));
    // Both sides are reduced to bool first, since a true BOOL may be a nonzero value other than 1.
    EXPECT_EQ(QovIsSystemUser() != FALSE, ::EqualSid(sid, system) != FALSE);
}

TEST(UserRights, AdminAgreesWithMembershipAndRevertsImpersonation) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    ASSERT_TRUE(::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                           0, 0, &admins));
    BOOL member = FALSE;
    // Membership counts only if the group is enabled in the token, so an administrator running
    // without elevation gives FALSE here.
    ASSERT_TRUE(::CheckTokenMembership(nullptr, admins, &member));
    ::FreeSid(admins);

    EXPECT_EQ(QovIsAdmin() != FALSE, member != FALSE);
    // The thread must be back on the process token.
    HANDLE token = nullptr;
    // Opening the thread token must fail, as a thread has one only while it is impersonating.
    EXPECT_FALSE(::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
    if (token) ::CloseHandle(token);
}
