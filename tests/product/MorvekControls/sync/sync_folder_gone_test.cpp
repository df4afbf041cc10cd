// The sync folder pulled away while a run writes to it (a removable drive unplugged, a share going
// offline): the run says that the folder is missing, not that the knowledge base failed, leaves
// nothing of itself in the folder, and the next round, with the folder back, sends what was missed.
#include <gtest/gtest.h>

#include <string>

#include "foundation/QovPath.h"
#include "sync_fixture.h"
#include "tests/support/log_tail.h"
#include "winlayer/strings.h"

namespace {

using namespace synct;

TEST_F(SyncProcessTest, AFolderPulledMidRoundIsToldAsMissingAndTheNextRoundSendsEverything) {
    const std::wstring first = MakeList(m_a, L"Groceries", L"milk");
    const std::wstring second = MakeList(m_a, L"Work", L"report");
    std::wstring away = m_target;
    away.back() = L'_';
    away += L"away";

    ArmHold(4);  // the first list sent and recorded, before the second is written
    {
        qtest::LogTail log;
        SyncProcess p(m_a.path);
        ASSERT_TRUE(p.WaitHeld(m_held));
        std::wstring folder = m_target;
        folder.pop_back();
        ASSERT_TRUE(::MoveFileW(folder.c_str(), away.c_str())) << ::GetLastError();
        ::SetEvent(m_go);
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), p.Wait());
        EXPECT_TRUE(log.Has(L"Sync: target folder not found: " + m_target));
        ArmHold(0);
        ASSERT_TRUE(::MoveFileW(away.c_str(), folder.c_str())) << ::GetLastError();
    }

    // Only whole document files, and none that a base must take for a deletion.
    QovStringArray files;
    QovEnumFiles(m_target, L"*", files, QOV_ENUM_INCLUDE_HIDDEN);
    for (const auto& file : files) {
        const std::wstring name = QovExtractFileName(file);
        EXPECT_TRUE(name == L"qovsync.lock" || !SyncGuidOfFileName(name).empty()) << wstr::ToUtf8(name);
    }
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(S_OK, Sync(m_b));
    EXPECT_EQ(m_a.Snapshot(), m_b.Snapshot());
    EXPECT_EQ(1u, m_b.Documents().count(first));
    EXPECT_EQ(1u, m_b.Documents().count(second));
}

}  // namespace
