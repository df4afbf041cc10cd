// The line a run ends its log with, and its result, when its knowledge base's folder goes away
// part-way (a drive pulled, a share gone): what could not be exchanged is counted as failed, never
// told as sent.
#include <gtest/gtest.h>

#include <string>

#include "sync_fixture.h"
#include "tests/support/log_tail.h"
#include "tests/support/unix_side.h"
#include "winlayer/strings.h"

namespace {

using namespace synct;

// The run's summary line after "Sync: "; empty when there is none.
std::wstring SummaryOf(const std::wstring& log) {
    const std::wstring marker = L"): Sync: ";
    for (size_t at = log.find(marker); at != std::wstring::npos; at = log.find(marker, at + 1)) {
        const size_t start = at + marker.size(), end = log.find(L"\r\n", start);
        const std::wstring line = log.substr(start, end - start);
        if (line.find(L" received, ") != std::wstring::npos) return line;
    }
    return L"";
}

TEST_F(SyncProcessTest, ARunWhoseKnowledgeBaseGoesAwayPartWayCountsWhatItCouldNotRecord) {
    for (const wchar_t* title : {L"Groceries", L"Work", L"Garden"}) MakeList(m_a, title, title);
    std::wstring folder = m_a.path, away = m_a.path;
    folder.pop_back();
    away.back() = L'_';
    away += L"away";

    ::SetEnvironmentVariableW(L"QOV_SYNC_TEST_HOLD_AT_WRITE", L"2");  // the first list sent and recorded
    qtest::LogTail log;
    {
        SyncProcess p(m_a.path);
        ASSERT_TRUE(p.WaitHeld(m_held));
        ::SetEnvironmentVariableW(L"QOV_SYNC_TEST_HOLD_AT_WRITE", nullptr);
        // Behind Wine's back, as a drive that goes: the engine's open files stay open.
        ASSERT_TRUE(qtest::RunUnix(L"mv", {qtest::UnixPath(folder), qtest::UnixPath(away)},
                                   [&] { return ::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES; }));
        ::SetEvent(m_go);
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DIRECTORY), p.Wait());
    }
    EXPECT_EQ(L"0 received, 1 sent, 0 conflicts, 0 deleted, 0 skipped, 2 failed", SummaryOf(log.Text()))
        << wstr::ToUtf8(log.Text());

    // Back again, the next round sends the rest.
    m_a.Close();
    ASSERT_TRUE(::MoveFileW(away.c_str(), folder.c_str())) << ::GetLastError();
    ASSERT_TRUE(m_a.Open());
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(S_OK, Sync(m_b));
    EXPECT_EQ(3u, m_b.Documents().size());
    EXPECT_EQ(m_a.Snapshot(), m_b.Snapshot());
}

}  // namespace
