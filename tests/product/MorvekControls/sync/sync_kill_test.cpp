// A sync process killed at every point where it stops to write, then run again: nothing received may
// be half-written, no list emptied, no conflict copy empty or made twice.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sync_fixture.h"

namespace {

using namespace synct;

class SyncKillTest : public SyncProcessTest {
protected:
    // Every hold point counted is a kill; the sweep ends with the first run that passes them all.
    static constexpr int kMostPoints = 40;

    // A document as an earlier exchange left it: in the knowledge base, recorded as base (by its hash
    // alone, as an earlier version kept it, unless whole).
    void Seed(TestKb& kb, const SyncDocument& doc, const SyncDocument& base, bool whole = false) {
        CSyncKnowledgeBase side(kb.db.Get(), m_target);
        ComPtr<IQovDocument> none;
        ASSERT_TRUE(side.BeginUpdate());
        EXPECT_TRUE(side.ApplyDocument(doc, none));
        EXPECT_TRUE(whole ? side.SetState(base) : side.SetState(doc.guid, SyncDocumentHash(base)));
        ASSERT_TRUE(side.EndUpdate());
    }
    void Put(const SyncDocument& doc) { ASSERT_TRUE(SyncWriteDocumentFile(m_target + SyncFileNameOf(doc.guid), doc)); }
    std::map<std::wstring, SyncDocument> FolderDocuments() {
        std::map<std::wstring, SyncDocument> docs;
        for (const auto& name : FolderFiles()) {
            const std::wstring guid = SyncGuidOfFileName(name);
            EXPECT_TRUE(SyncReadDocumentFile(m_target + name, guid, docs[guid])) << name;
        }
        return docs;
    }
    // Runs the sync process on kb stopped at its point-th hold point and kills it there; false when
    // the run ended first (there is no such point).
    bool KillAt(TestKb& kb, int point) {
        ArmHold(point);
        SyncProcess p(kb.path);
        EXPECT_TRUE(p.Started());
        if (!p.WaitHeld(m_held)) {
            EXPECT_EQ(S_OK, p.Wait());
            ArmHold(0);
            return false;
        }
        p.Kill();
        ArmHold(0);
        return true;
    }
    // Two lists that differ in title, tasks and order keys, taken from the engine as it stores them.
    void Templates(SyncDocument& one, SyncDocument& two) {
        const std::wstring g1 = MakeList(m_a, L"Groceries", L"milk"), g2 = MakeList(m_a, L"Work", L"report");
        auto docs = m_a.Documents();
        one = docs[g1];
        two = docs[g2];
        ASSERT_HRESULT_SUCCEEDED(m_a.db->DeleteObject(CQovBstr(g1)));
        ASSERT_HRESULT_SUCCEEDED(m_a.db->DeleteObject(CQovBstr(g2)));
    }
    // Both sides changed a list since base (recorded whole or by its hash alone) and A's version is
    // in the folder: for each point B's sync is killed there and run again, A syncs, both sides must
    // be alike and check(b) holds. The number of kills.
    template <class Check>
    int KillsOfBothSidesChanged(const std::wstring& name, const SyncDocument& base, const SyncDocument& fromA,
                                const SyncDocument& fromB, bool whole, Check check) {
        int kills = 0;
        for (int point = 1; point <= kMostPoints; ++point) {
            SCOPED_TRACE("killed at point " + std::to_string(point));
            const std::wstring tag = std::to_wstring(point);
            TestKb& a = NewKb(name + L"A" + tag);
            TestKb& b = NewKb(name + L"B" + tag);
            UseTarget(name + L"T" + tag + L"\\");
            Seed(a, fromA, fromA, whole);
            Seed(b, fromB, base, whole);
            Put(fromA);
            const bool killed = KillAt(b, point);
            kills += killed;
            if (killed) {
                EXPECT_EQ(S_OK, SyncHere(b));
            }
            EXPECT_EQ(S_OK, SyncHere(a));
            EXPECT_EQ(a.Snapshot(), b.Snapshot());
            check(b);
            a.Close();
            b.Close();
            if (!killed || HasFailure()) break;
        }
        return kills;
    }
    static bool SameContent(SyncDocument a, SyncDocument b) {
        a.guid = b.guid;
        a.title = b.title;
        return SyncFormatDocument(a) == SyncFormatDocument(b);
    }
};

// B has had Groceries; A has since retitled it and changed its tasks, and made Work. B's sync is
// killed at each point of receiving both, then runs again.
TEST_F(SyncKillTest, KilledWhileReceivingEndsWithTheOtherSidesVersions) {
    SyncDocument before, work;
    Templates(before, work);
    SyncDocument after = before;
    after.title = L"Shopping";
    after.todoItems[0].text = L"oat milk";
    after.todoItems[0].children.pop_back();
    QOVTODOITEMDATA bread = after.todoItems[1];
    bread.text = L"bread";
    after.todoItems.push_back(bread);

    int kills = 0;
    for (int point = 1; point <= kMostPoints; ++point) {
        SCOPED_TRACE("killed at point " + std::to_string(point));
        const std::wstring tag = std::to_wstring(point);
        TestKb& b = NewKb(L"recvB" + tag);
        UseTarget(L"recvT" + tag + L"\\");
        Seed(b, before, before);
        Put(after);
        Put(work);
        const bool killed = KillAt(b, point);
        kills += killed;
        if (killed) {
            EXPECT_EQ(S_OK, SyncHere(b));
        }
        const auto here = b.Documents();
        ASSERT_EQ(2u, here.size());
        EXPECT_EQ(SyncFormatDocument(after), SyncFormatDocument(here.at(after.guid)));
        EXPECT_EQ(SyncFormatDocument(work), SyncFormatDocument(here.at(work.guid)));
        // Nothing was sent back: the folder still holds A's versions.
        const auto folder = FolderDocuments();
        ASSERT_EQ(2u, folder.size());
        EXPECT_EQ(SyncFormatDocument(after), SyncFormatDocument(folder.at(after.guid)));
        b.Close();
        if (!killed || HasFailure()) break;
    }
    EXPECT_GE(kills, 10);
}

// Both sides changed Groceries; A's version is in the folder. B's sync is killed at each point of
// keeping A's version as a copy and sending both, then runs again, and A syncs.
TEST_F(SyncKillTest, KilledWhileResolvingAConflictKeepsOneWholeCopy) {
    SyncDocument base, unused;
    Templates(base, unused);
    SyncDocument fromA = base, fromB = base;
    fromA.title = L"Shopping";
    fromA.todoItems[0].text = L"from A";
    fromB.todoItems[0].text = L"from B";

    const int kills = KillsOfBothSidesChanged(L"conf", base, fromA, fromB, false, [&](TestKb& b) {
        const auto here = b.Documents();
        ASSERT_EQ(2u, here.size());
        EXPECT_EQ(SyncFormatDocument(fromB), SyncFormatDocument(here.at(fromB.guid)));
        for (const auto& [guid, doc] : here) {
            if (guid == fromB.guid) continue;
            EXPECT_EQ(L"Shopping (conflict)", doc.title);
            EXPECT_TRUE(SameContent(fromA, doc)) << SyncFormatDocument(doc);
        }
        EXPECT_EQ(2u, FolderFiles().size());
    });
    EXPECT_GE(kills, 8);
}

// A retitled Groceries, B added a task and cleared a flag; A's version is in the folder. B's sync is
// killed at each point of merging the two and sending the merge, then runs again, and A syncs.
TEST_F(SyncKillTest, KilledWhileMergingEndsWithTheMergeOnBothSidesAndNoCopy) {
    SyncDocument base, unused;
    Templates(base, unused);
    base.params.emplace_back(L"DefaultTodoList", L"1");
    SyncSortParams(base);
    SyncDocument fromA = base, fromB = base;
    fromA.title = L"Shopping";
    fromB.todoItems.push_back(fromB.todoItems[1]);
    fromB.todoItems.back().text = L"eggs";
    for (auto& param : fromB.params)
        if (param.first == L"DefaultTodoList") param.second = L"0";
    SyncDocument merged = fromB;
    merged.title = fromA.title;

    const int kills = KillsOfBothSidesChanged(L"merge", base, fromA, fromB, true, [&](TestKb& b) {
        const auto here = b.Documents();
        ASSERT_EQ(1u, here.size());
        EXPECT_EQ(SyncFormatDocument(merged), SyncFormatDocument(here.at(merged.guid)));
        EXPECT_EQ(1u, FolderFiles().size());
    });
    EXPECT_GE(kills, 6);
}

// A sends a task's change and is killed at each point of recording it; B takes what the folder holds
// and retitles the list; A's next round merges the two. A record half-kept (its version without its
// hash) would leave A nothing to merge against, and a conflict copy.
TEST_F(SyncKillTest, KilledWhileRecordingWhatWasSentMakesNoCopyAtTheNextRound) {
    int kills = 0;
    for (int point = 1; point <= kMostPoints; ++point) {
        SCOPED_TRACE("killed at point " + std::to_string(point));
        const std::wstring tag = std::to_wstring(point);
        TestKb& a = NewKb(L"recA" + tag);
        TestKb& b = NewKb(L"recB" + tag);
        UseTarget(L"recT" + tag + L"\\");
        const std::wstring list = MakeList(a, L"Groceries", L"milk");
        EXPECT_EQ(S_OK, SyncHere(a));
        EXPECT_EQ(S_OK, SyncHere(b));
        RenameFirstTask(a, list, L"from A");
        const bool killed = KillAt(a, point);
        kills += killed;
        EXPECT_EQ(S_OK, SyncHere(b));
        ASSERT_HRESULT_SUCCEEDED(b.Doc(list)->put_Title(CQovBstr(L"Shopping")));
        EXPECT_EQ(S_OK, SyncHere(b));
        EXPECT_EQ(S_OK, SyncHere(a));
        EXPECT_EQ(S_OK, SyncHere(b));

        const auto docs = a.Documents();
        EXPECT_EQ(a.Snapshot(), b.Snapshot());
        ASSERT_EQ(1u, docs.size());
        EXPECT_EQ(L"Shopping", docs.at(list).title);
        EXPECT_EQ(L"from A", docs.at(list).todoItems.at(0).text);
        a.Close();
        b.Close();
        if (!killed || HasFailure()) break;
    }
    EXPECT_GE(kills, 3);
}

}  // namespace
