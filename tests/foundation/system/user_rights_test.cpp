#include "foundation/QovSystem.h"

#include <gtest/gtest.h>

TEST(UserRights, NameAndSystemAccount) {
    EXPECT_FALSE(QovGetUserName().empty());
    EXPECT_FALSE(QovIsSystemUser());
}

TEST(UserRights, AdminAgreesWithMembershipAndRevertsImpersonation) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    ASSERT_TRUE(::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                           0, 0, &admins));
    BOOL member = FALSE;
    ASSERT_TRUE(::CheckTokenMembership(nullptr, admins, &member));
    ::FreeSid(admins);

    EXPECT_EQ(QovIsAdmin() != FALSE, member != FALSE);
    // The thread must be back on the process token.
    HANDLE token = nullptr;
    EXPECT_FALSE(::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
    if (token) ::CloseHandle(token);
}
