// Bases that each sync with a folder of their own, a replicating tool copying whole files between the
// folders: a file that arrives late, or while a run is about to replace it, is never taken over a
// change its writer did not have, nor written over.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/QovPath.h"
#include "sync_fixture.h"
#include "tests/support/log_tail.h"
#include "winlayer/strings.h"

namespace {

using namespace synct;

class SyncArrivalTest : public SyncProcessTest {
protected:
    void TearDown() override {
        ::SetEnvironmentVariableW(L"QOV_SYNC_TEST_HOLD_AT_WRITE", nullptr);
        SyncProcessTest::TearDown();
    }
    std::wstring NewFolder(const std::wstring& name) {
        std::wstring folder = QovGetLongPath(m_dir / name);
        ::CreateDirectoryW(folder.c_str(), nullptr);
        QovPathAddBackslash(folder);
        return folder;
    }
    static HRESULT SyncIn(TestKb& kb, const std::wstring& folder) {
        CSyncKnowledgeBase side(kb.db.Get(), folder);
        CSyncExchange exchange(side, folder, nullptr);
        SyncCounts counts;
        return exchange.Run(counts);
    }
    // The replicating tool: one document's file copied whole from one folder into another.
    static void Replicate(const std::wstring& guid, const std::wstring& from, const std::wstring& to) {
        const std::wstring name = SyncFileNameOf(guid);
        ASSERT_TRUE(::CopyFileW((from + name).c_str(), (to + name).c_str(), FALSE)) << ::GetLastError();
    }
    // The sync process of kb with folder, stopped before its write-th folder file write while
    // meanwhile runs.
    template <class F>
    void SyncHeldAtWrite(TestKb& kb, const std::wstring& folder, int write, F meanwhile) {
        ArmHold(0);
        SetSetting(L"TargetFolder", folder);
        ::SetEnvironmentVariableW(L"QOV_SYNC_TEST_HOLD_AT_WRITE", std::to_wstring(write).c_str());
        SyncProcess p(kb.path);
        ASSERT_TRUE(p.WaitHeld(m_held));
        meanwhile();
        ::SetEvent(m_go);
        EXPECT_EQ(S_OK, p.Wait());
        ::SetEnvironmentVariableW(L"QOV_SYNC_TEST_HOLD_AT_WRITE", nullptr);
    }
    static void SetTitle(TestKb& kb, const std::wstring& guid, const std::wstring& title) {
        ASSERT_HRESULT_SUCCEEDED(kb.Doc(guid)->put_Title(CQovBstr(title)));
    }
    static void SetBody(TestKb& kb, const std::wstring& guid, const std::wstring& body) {
        ASSERT_HRESULT_SUCCEEDED(kb.Doc(guid)->SetBody(CQovBstr(body), 0));
    }
};

// C retitles Groceries and syncs; A's run reads Groceries (A changed a task, and in the second case
// also has B's new body to merge) and, while it is about to write, C's file arrives in A's folder.
// C's title must reach every base with A's and B's changes, in the one list.
TEST_F(SyncArrivalTest, AFileThatArrivesWhileARunIsAboutToReplaceItIsMergedNotOverwritten) {
    const struct {
        const char* name;
        bool merging;
    } cases[] = {
        {"arrives before A sends its change", false},
        {"arrives before A sends its merge with B's change", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring tag = std::to_wstring(++n);
        TestKb& a = NewKb(L"arrA" + tag);
        TestKb& b = NewKb(L"arrB" + tag);
        TestKb& cc = NewKb(L"arrC" + tag);
        const std::wstring fa = NewFolder(L"arrFA" + tag), fb = NewFolder(L"arrFB" + tag),
                           fc = NewFolder(L"arrFC" + tag);
        const std::wstring list = MakeList(a, L"Groceries", L"milk");
        EXPECT_EQ(S_OK, SyncIn(a, fa));
        Replicate(list, fa, fb);
        Replicate(list, fa, fc);
        EXPECT_EQ(S_OK, SyncIn(b, fb));
        EXPECT_EQ(S_OK, SyncIn(cc, fc));

        RenameFirstTask(a, list, L"from A");
        if (c.merging) {
            SetBody(b, list, L"<p>from B</p>");
            EXPECT_EQ(S_OK, SyncIn(b, fb));
            Replicate(list, fb, fa);
        }
        SetTitle(cc, list, L"Shopping");
        EXPECT_EQ(S_OK, SyncIn(cc, fc));
        SyncHeldAtWrite(a, fa, 1, [&] { Replicate(list, fc, fa); });
        EXPECT_EQ(L"Shopping", a.Documents().at(list).title) << "A's run took the file that came";

        Replicate(list, fa, fb);
        Replicate(list, fa, fc);
        EXPECT_EQ(S_OK, SyncIn(b, fb));
        EXPECT_EQ(S_OK, SyncIn(cc, fc));
        for (TestKb* kb : {&a, &b, &cc}) {
            const auto docs = kb->Documents();
            ASSERT_EQ(1u, docs.size()) << wstr::ToUtf8(kb->path);
            const SyncDocument& doc = docs.at(list);
            EXPECT_EQ(L"Shopping", doc.title);
            EXPECT_EQ(L"from A", doc.todoItems.at(0).text);
            if (c.merging) EXPECT_EQ(L"<p>from B</p>", doc.body);
        }
        EXPECT_EQ(a.Snapshot(), b.Snapshot());
        EXPECT_EQ(a.Snapshot(), cc.Snapshot());
        for (TestKb* kb : {&a, &b, &cc}) kb->Close();
    }
}

// C's file of Groceries changes again each time A's run is about to replace it: the run gives up on
// it after a few tries, says so, and never writes over it; the next round takes both sides' changes.
TEST_F(SyncArrivalTest, AFileThatKeepsChangingIsLeftForTheNextRunNotWrittenOver) {
    TestKb& cc = NewKb(L"busyC");
    const std::wstring fa = NewFolder(L"busyFA"), fc = NewFolder(L"busyFC");
    const std::wstring list = MakeList(m_a, L"Groceries", L"milk");
    EXPECT_EQ(S_OK, SyncIn(m_a, fa));
    Replicate(list, fa, fc);
    EXPECT_EQ(S_OK, SyncIn(cc, fc));
    RenameFirstTask(m_a, list, L"from A");

    ArmHold(0);
    SetSetting(L"TargetFolder", fa);
    ::SetEnvironmentVariableW(L"QOV_SYNC_TEST_HOLD_AT_WRITE", L"1+");
    qtest::LogTail log;
    SyncProcess p(m_a.path);
    int holds = 0;
    while (p.WaitHeld(m_held, 20000)) {
        SetTitle(cc, list, L"Shopping " + std::to_wstring(++holds));
        EXPECT_EQ(S_OK, SyncIn(cc, fc));
        Replicate(list, fc, fa);
        ::SetEvent(m_go);
    }
    EXPECT_EQ(kSkipped, p.Wait());
    ::SetEnvironmentVariableW(L"QOV_SYNC_TEST_HOLD_AT_WRITE", nullptr);
    EXPECT_EQ(3, holds);
    EXPECT_TRUE(log.Has(L"Sync: " + fa + SyncFileNameOf(list) +
                        L" kept changing in the folder while it was exchanged; skipped until the next sync"));
    EXPECT_EQ(qtest::ReadBytes(fc + SyncFileNameOf(list)), qtest::ReadBytes(fa + SyncFileNameOf(list)));

    EXPECT_EQ(S_OK, SyncIn(m_a, fa));
    Replicate(list, fa, fc);
    EXPECT_EQ(S_OK, SyncIn(cc, fc));
    const auto docs = cc.Documents();
    ASSERT_EQ(1u, docs.size());
    EXPECT_EQ(L"Shopping 3", docs.at(list).title);
    EXPECT_EQ(L"from A", docs.at(list).todoItems.at(0).text);
    EXPECT_EQ(m_a.Snapshot(), cc.Snapshot());
}

// B is away while A changes Groceries at each of many rounds, and B has not changed it: B takes A's
// list as it is, its own version still named by the file, with no conflict copy.
TEST_F(SyncArrivalTest, ABaseAwayForManyRoundsTakesTheListWithoutACopy) {
    const std::wstring list = MakeList(m_a, L"Groceries", L"milk");
    EXPECT_EQ(S_OK, SyncHere(m_a));
    EXPECT_EQ(S_OK, SyncHere(m_b));
    for (int round = 1; round <= 150; ++round) {
        RenameFirstTask(m_a, list, L"round " + std::to_wstring(round));
        EXPECT_EQ(S_OK, SyncHere(m_a));
    }
    EXPECT_EQ(S_OK, SyncHere(m_b));
    EXPECT_EQ(m_a.Snapshot(), m_b.Snapshot());
    EXPECT_EQ(std::vector<std::wstring>{L"Groceries"}, m_b.Titles());
}

// A base that exchanged Groceries as v0, then retitled it and exchanged that (v1), finds a file of
// Groceries: what it takes depends on what the file says it was built on.
TEST_F(SyncArrivalTest, AFileIsTakenOnlyOverTheVersionsItsWriterHad) {
    const std::wstring g = MakeList(m_a, L"Groceries", L"milk");
    const SyncDocument v0 = m_a.Documents().at(g);
    ASSERT_HRESULT_SUCCEEDED(m_a.db->DeleteObject(CQovBstr(g)));
    SyncDocument v1 = v0, otherBody = v0, onV1 = v0;
    v1.title = L"Shopping";
    otherBody.body = L"<p>elsewhere</p>";
    onV1 = v1;
    onV1.body = otherBody.body;
    const std::wstring h0 = SyncDocumentHash(v0), h1 = SyncDocumentHash(v1);

    auto naming = [](SyncDocument doc, std::vector<std::wstring> ancestors) {
        doc.namesAncestors = true;
        doc.ancestors = std::move(ancestors);
        return doc;
    };
    const struct {
        const char* name;
        SyncDocument file;
        SyncDocument here;  // what the list holds afterwards, and the folder with it
        bool copy;          // the file's version kept as a conflict copy
    } cases[] = {
        {"built on the version exchanged here: taken", naming(onV1, {h1, h0}), onV1, false},
        {"built on an earlier one only: merged with it", naming(otherBody, {h0}), onV1, false},
        {"built on none this base had: kept as a copy", naming(otherBody, {std::wstring(32, L'f')}), v1, true},
        {"a version this base had before, come late: replaced", naming(v0, {}), v1, false},
        {"written before files named their versions: taken as always", otherBody, otherBody, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring tag = std::to_wstring(++n);
        TestKb& kb = NewKb(L"takeKb" + tag);
        const std::wstring folder = NewFolder(L"takeF" + tag);
        {
            CSyncKnowledgeBase side(kb.db.Get(), folder);
            ComPtr<IQovDocument> none;
            ASSERT_TRUE(side.BeginUpdate());
            EXPECT_TRUE(side.ApplyDocument(v1, none));
            EXPECT_TRUE(side.SetState(v0));
            EXPECT_TRUE(side.SetState(v1));
            ASSERT_TRUE(side.EndUpdate());
        }
        const std::wstring path = folder + SyncFileNameOf(g);
        ASSERT_TRUE(SyncWriteDocumentFile(path, c.file));
        EXPECT_EQ(S_OK, SyncIn(kb, folder));

        const auto docs = kb.Documents();
        ASSERT_EQ(c.copy ? 2u : 1u, docs.size());
        EXPECT_EQ(SyncFormatDocument(c.here), SyncFormatDocument(docs.at(g)));
        for (const auto& [guid, doc] : docs)
            if (guid != g) {
                EXPECT_EQ(L"Groceries (conflict)", doc.title);
                EXPECT_EQ(c.file.body, doc.body);
            }
        SyncDocument folderDoc;
        ASSERT_TRUE(SyncReadDocumentFile(path, g, folderDoc));
        EXPECT_EQ(SyncFormatDocument(c.here), SyncFormatDocument(folderDoc));
        kb.Close();
    }
}

// Three bases, each with its own folder, and a replicating tool that copies a file over another
// folder's at random moments, the last copy winning: tasks appended on every base at random, synced in
// any order. Once the tool and the syncs settle, every base holds every task, in one list, alike.
TEST_F(SyncArrivalTest, TasksAppendedOnThreeReplicatedBasesReachEveryBase) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        const std::wstring tag = L"rnd" + std::to_wstring(seed);
        TestKb* bases[] = {&NewKb(tag + L"A"), &NewKb(tag + L"B"), &NewKb(tag + L"C")};
        const std::wstring folders[] = {NewFolder(tag + L"FA"), NewFolder(tag + L"FB"), NewFolder(tag + L"FC")};
        const std::wstring list = MakeList(*bases[0], L"Groceries", L"milk");
        EXPECT_EQ(S_OK, SyncIn(*bases[0], folders[0]));
        for (int i : {1, 2}) {
            Replicate(list, folders[0], folders[i]);
            EXPECT_EQ(S_OK, SyncIn(*bases[i], folders[i]));
        }
        std::vector<std::wstring> appended;
        for (int step = 0; step < 120; ++step) {
            const int i = pick(3);
            switch (pick(3)) {
            case 0: {
                SyncDocument doc = bases[i]->Documents().at(list);
                QOVTODOITEMDATA task = doc.todoItems.back();
                // Typed a second apart, as a user's tasks are.
                task.text = L"task " + std::to_wstring(step);
                task.created = task.modified = CQovDateTime(46100.0 + step / 86400.0);
                task.orderKey = 100 + step;
                task.children.clear();
                doc.todoItems.push_back(task);
                CSyncKnowledgeBase side(bases[i]->db.Get(), folders[i]);
                ComPtr<IQovDocument> document = bases[i]->Doc(list);
                ASSERT_TRUE(side.ApplyDocument(doc, document));
                appended.push_back(task.text);
                break;
            }
            case 1:
                EXPECT_EQ(S_OK, SyncIn(*bases[i], folders[i])) << step;
                break;
            default:
                Replicate(list, folders[i], folders[(i + 1 + pick(2)) % 3]);
            }
        }
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(S_OK, SyncIn(*bases[i], folders[i]));
                for (int j = 0; j < 3; ++j)
                    if (j != i) Replicate(list, folders[i], folders[j]);
            }

        EXPECT_EQ(bases[0]->Snapshot(), bases[1]->Snapshot());
        EXPECT_EQ(bases[0]->Snapshot(), bases[2]->Snapshot());
        const auto docs = bases[0]->Documents();
        ASSERT_EQ(1u, docs.size()) << "no conflict copy";
        std::set<std::wstring> texts;
        for (const auto& task : docs.at(list).todoItems) texts.insert(task.text);
        for (const auto& text : appended) EXPECT_EQ(1u, texts.count(text)) << wstr::ToUtf8(text);
        for (TestKb* kb : bases) kb->Close();
    }
}

}  // namespace
