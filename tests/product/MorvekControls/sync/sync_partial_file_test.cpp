// Files of the folder that are not there whole: cut short by a copy that stopped, or a temporary file
// of a run that was killed before it renamed it. Neither is ever taken for a document.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/QovPath.h"
#include "sync_fixture.h"
#include "tests/support/log_tail.h"
#include "winlayer/strings.h"

namespace {

using namespace synct;

struct Cut {
    std::string what;
    size_t bytes;
};

// Where a copy can stop in a file: around every line break, at the start and in the middle of every
// value, inside the header, inside a unit, and before anything at all.
std::vector<Cut> CutPoints(const std::string& whole) {
    std::wstring text;
    for (size_t i = 2; i + 1 < whole.size(); i += 2)
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(whole[i]) |
                                            (static_cast<unsigned char>(whole[i + 1]) << 8)));
    auto at = [](size_t unit) { return 2 + 2 * unit; };
    std::vector<Cut> cuts{{"nothing", 0}, {"the mark only", 2}, {"inside the header", at(7)},
                          {"inside a unit", at(text.size() / 2) + 1}, {"the last unit", at(text.size() - 1)}};
    size_t start = 0;
    for (int line = 1; start < text.size(); ++line) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        const std::string name = "line " + std::to_string(line) + " (" + wstr::ToUtf8(text.substr(start, 5)) + ")";
        const size_t eq = text.find(L'=', start);
        if (eq < end) {
            cuts.push_back({name + ", before its value", at(eq + 1)});
            cuts.push_back({name + ", inside its value", at((eq + 1 + end) / 2)});
        }
        cuts.push_back({name + ", before its break", at(end)});
        if (end < text.size()) {
            cuts.push_back({name + ", between CR and LF", at(end + 1)});
            cuts.push_back({name + ", after its break", at(end + 2)});
        }
        start = end + 2;
    }
    std::vector<Cut> inside;
    std::set<size_t> seen;
    for (const auto& cut : cuts)
        if (cut.bytes < whole.size() && seen.insert(cut.bytes).second) inside.push_back(cut);
    return inside;
}

class SyncPartialFileTest : public SyncProcessTest {
protected:
    // Each cut of the file's whole bytes, put in place of it, is refused by every base with its log
    // line, and changes neither base nor the folder; the whole file, put back, is then taken.
    void ExpectEveryCutRefused(const std::wstring& guid, const std::string& whole) {
        const std::wstring path = m_target + SyncFileNameOf(guid);
        const auto a = m_a.Snapshot(), b = m_b.Snapshot();
        for (const Cut& cut : CutPoints(whole)) {
            SCOPED_TRACE(cut.what + ": " + std::to_string(cut.bytes) + " of " + std::to_string(whole.size()));
            const std::string bytes = whole.substr(0, cut.bytes);
            ASSERT_TRUE(qtest::WriteBytes(path, bytes));
            SyncDocument doc;
            std::wstring why;
            EXPECT_FALSE(SyncReadDocumentFile(path, guid, doc, &why));
            EXPECT_TRUE(why.rfind(L"incomplete", 0) == 0 || why == L"cannot be read") << wstr::ToUtf8(why);
            for (TestKb* kb : {&m_b, &m_a}) {
                qtest::LogTail log;
                SyncCounts counts;
                EXPECT_EQ(kSkipped, SyncHere(*kb, &counts));
                EXPECT_EQ(1, counts.skipped);
                EXPECT_EQ(0, counts.received + counts.sent + counts.conflicts + counts.deleted + counts.failed);
                EXPECT_TRUE(log.Has(L"Sync: cannot read " + path + L" (" + why + L"); skipped"));
            }
            EXPECT_EQ(a, m_a.Snapshot());
            EXPECT_EQ(b, m_b.Snapshot());
            EXPECT_EQ(bytes, qtest::ReadBytes(path)) << "a base wrote over a file it could not read";
        }
        ASSERT_TRUE(qtest::WriteBytes(path, whole));
    }
};

TEST_F(SyncPartialFileTest, AFileCutAnywhereIsRefusedUntilItArrivesWhole) {
    const std::wstring list = MakeList(m_a, L"Groceries", L"milk");
    ASSERT_EQ(S_OK, SyncHere(m_a));
    ASSERT_EQ(S_OK, SyncHere(m_b));
    const std::wstring path = m_target + SyncFileNameOf(list);

    // A changed list, written whole by A: B has the version before.
    RenameFirstTask(m_a, list, L"oat milk parent");
    ASSERT_EQ(S_OK, SyncHere(m_a));
    const std::string changed = qtest::ReadBytes(path);
    ExpectEveryCutRefused(list, changed);
    SyncCounts counts;
    EXPECT_EQ(S_OK, SyncHere(m_b, &counts));
    EXPECT_EQ(1, counts.received);
    EXPECT_EQ(m_a.Snapshot(), m_b.Snapshot());
    ExpectARoundThatWritesNothing();

    // The tombstone of the list, deleted on B: no cut of it deletes the list on A.
    ASSERT_HRESULT_SUCCEEDED(m_b.db->DeleteObject(CQovBstr(list)));
    ASSERT_EQ(S_OK, SyncHere(m_b));
    ExpectEveryCutRefused(list, qtest::ReadBytes(path));
    counts = SyncCounts();
    EXPECT_EQ(S_OK, SyncHere(m_a, &counts));
    EXPECT_EQ(1, counts.deleted);
    EXPECT_TRUE(m_a.Documents().empty());
}

// A run killed between writing a temporary file and renaming it leaves a whole file under the
// temporary name. The next run of that base removes its own; another base's is not its to touch, and
// no base takes either for a document.
TEST_F(SyncPartialFileTest, LeftTemporaryFilesAreClearedByTheirOwnBaseAndReadByNone) {
    const std::wstring list = MakeList(m_a, L"Groceries", L"milk");
    ASSERT_EQ(S_OK, Sync(m_a));
    SyncDocument stray = m_a.Documents().at(list);
    stray.title = L"Never sent";
    const std::wstring strayGuid = L"{0a1b2c3d-0000-4000-8000-00000000abcd}";
    auto leftBy = [&](TestKb& kb, SyncDocument doc) {
        SyncSetWriter(SyncWriterOf(kb.path));
        const std::wstring temp = SyncTempPathOf(m_target + SyncFileNameOf(doc.guid));
        SyncSetWriter(L"");
        EXPECT_TRUE(qtest::WriteBytes(temp, qtest::Utf16Bytes(SyncFormatDocumentFile(doc), true)));
        return temp;
    };
    const std::wstring ofA = leftBy(m_a, stray);
    stray.guid = strayGuid;
    const std::wstring ofB = leftBy(m_b, stray);
    // An earlier version's name, which says nothing of whose it is.
    const std::wstring unknown = m_target + SyncFileNameOf(strayGuid) + L".1f-2.tmp";
    ASSERT_TRUE(qtest::WriteBytes(unknown, qtest::ReadBytes(ofB)));
    ASSERT_NE(ofA, ofB);
    const auto folder = FolderBytes();

    qtest::LogTail log;
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_FALSE(QovIsFileExists(ofA));
    EXPECT_TRUE(log.Has(L"Sync: removed " + ofA + L", left by an earlier run that was stopped"));
    EXPECT_TRUE(QovIsFileExists(ofB));
    EXPECT_TRUE(QovIsFileExists(unknown));
    EXPECT_EQ(folder, FolderBytes());
    EXPECT_EQ((std::vector<std::wstring>{L"Groceries"}), m_a.Titles());

    EXPECT_EQ(S_OK, Sync(m_b));
    EXPECT_FALSE(QovIsFileExists(ofB));
    EXPECT_TRUE(QovIsFileExists(unknown));
    EXPECT_EQ((std::vector<std::wstring>{L"Groceries"}), m_b.Titles());
    EXPECT_EQ(folder, FolderBytes());
}

// The base's own folder gone (its drive unplugged) is not the target folder missing: its own result,
// and the log names the base.
TEST_F(SyncPartialFileTest, AMissingKnowledgeBaseHasItsOwnResult) {
    const std::wstring gone = m_dir / L"unplugged\\";
    qtest::LogTail log;
    SyncProcess p(gone);
    ASSERT_TRUE(p.Started());
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DIRECTORY), p.Wait());
    EXPECT_TRUE(log.Has(L"Sync: knowledge base not found: " + gone));
    EXPECT_TRUE(FolderFiles().empty());
}

}  // namespace
