// The record's history: each version kept as what changed from the one after it, read back whole
// where a decision needs it; a record kept whole by an earlier program still reads, and its history
// is carried into the new form at the next exchange.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/QovPath.h"
#include "product/MorvekControls/sync/SyncDelta.h"
#include "sync_fixture.h"
#include "winlayer/strings.h"

namespace {

using namespace synct;

class SyncHistoryTest : public SyncProcessTest {
protected:
    void SetUp() override {
        SyncProcessTest::SetUp();
        UseTarget(L"historyF");
        m_side = std::make_unique<CSyncKnowledgeBase>(NewKb(L"historyA").db.Get(), m_target);
    }
    static SyncDocument List(int tasks) {
        SyncDocument doc;
        doc.guid = L"{0a1b2c3d-0000-4000-8000-00000000abcd}";
        doc.title = L"Groceries";
        doc.location = L"/My Tasks/Inbox/";
        doc.type = L"todolist";
        for (int i = 0; i < tasks; ++i) {
            QOVTODOITEMDATA task(L"task " + std::to_wstring(i) + L" with the length of a real one",
                                 QOV_TODO_START, QOV_PRIORITY_NORMAL);
            doc.todoItems.push_back(std::move(task));
        }
        return doc;
    }
    // doc as written on top of the version before: its name says so.
    static SyncDocument Next(SyncDocument doc, const std::wstring& before) {
        doc.namesAncestors = true;
        doc.ancestors = {before};
        doc.version = SyncNewVersion(doc);
        return doc;
    }
    std::wstring Meta(const std::wstring& section, const std::wstring& key) {
        CQovBstr value;
        EXPECT_HRESULT_SUCCEEDED(m_more.back().db->GetMeta(CQovBstr(section), CQovBstr(key), value.Address()));
        return value.Text();
    }
    void SetMeta(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
        ASSERT_HRESULT_SUCCEEDED(m_more.back().db->SetMeta(CQovBstr(section), CQovBstr(key), CQovBstr(value)));
    }
    std::wstring Section() const { return CSyncKnowledgeBase::StateSection(m_target); }

    std::unique_ptr<CSyncKnowledgeBase> m_side;
};

TEST(SyncDelta, EveryChangeOfLinesReadsBack) {
    const std::wstring from = L"head\r\na\r\nb\r\nc\r\nd\r\ne\r\nb";
    const std::wstring cases[] = {
        from, L"head", L"head\r\na\r\nb\r\nc\r\nd\r\ne\r\nb\r\nnew", L"head\r\nnew\r\na\r\nb\r\nc\r\nd\r\ne\r\nb",
        L"head\r\nd\r\ne\r\na\r\nb\r\nc", L"head\r\n\r\n+a\r\n=0,1", L"", L"b\r\nb\r\nb",
    };
    for (const auto& to : cases) {
        std::wstring back;
        ASSERT_TRUE(SyncApplyDelta(from, SyncDeltaOf(from, to), back)) << wstr::ToUtf8(to);
        EXPECT_EQ(to, back);
    }
    std::wstring back;
    for (const wchar_t* wrong : {L"", L"=7,1", L"=0,9", L"=0,0", L"x", L"=1"})
        EXPECT_FALSE(SyncApplyDelta(from, wrong, back)) << wstr::ToUtf8(wrong);
}

// Twenty exchanges of a long list, one task renamed in each: the sixteen versions kept read back
// whole, newest first, and together cost less than the list once.
TEST_F(SyncHistoryTest, TheHistoryCostsWhatChangedAndReadsBackWhole) {
    std::vector<SyncDocument> versions{Next(List(220), L"")};
    ASSERT_TRUE(m_side->SetState(versions.back()));
    for (int round = 1; round < 20; ++round) {
        SyncDocument doc = versions.back();
        doc.todoItems[(round * 37) % 220].text = L"renamed in round " + std::to_wstring(round);
        versions.push_back(Next(doc, versions.back().version));
        ASSERT_TRUE(m_side->SetState(versions.back()));
    }
    // The same content again later is one more version.
    versions.push_back(Next(versions[versions.size() - 2], versions.back().version));
    ASSERT_TRUE(m_side->SetState(versions.back()));

    const std::wstring guid = versions[0].guid;
    std::wstring hash;
    SyncDocument exchanged;
    bool known = false;
    ASSERT_TRUE(m_side->GetState(guid, hash));
    ASSERT_TRUE(m_side->GetExchanged(guid, hash, exchanged, known));
    ASSERT_TRUE(known);
    EXPECT_EQ(versions.back().version, SyncVersionOf(exchanged));
    EXPECT_EQ(versions.back().ancestors, exchanged.ancestors);
    std::vector<SyncPastVersion> history;
    ASSERT_TRUE(m_side->GetHistory(guid, history));
    ASSERT_EQ(16u, history.size());
    size_t kept = 0;
    for (size_t i = 0; i < history.size(); ++i) {
        const SyncDocument& was = versions[versions.size() - 2 - i];
        EXPECT_EQ(was.version, history[i].version) << i;
        SyncDocument doc;
        ASSERT_TRUE(m_side->GetPastVersion(guid, exchanged, i, doc, known));
        ASSERT_TRUE(known) << i;
        EXPECT_EQ(SyncFormatDocument(was), SyncFormatDocument(doc)) << i;
        EXPECT_EQ(was.version, doc.version);
        kept += Meta(Section() + L"_Past", guid + L"/" + std::to_wstring(versions.size() - 1 - i)).size();
    }
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, SyncFormatDocument(versions[0]).size() / 2);
    SyncDocument none;
    ASSERT_TRUE(m_side->GetPastVersion(guid, exchanged, 16, none, known));
    EXPECT_FALSE(known);

    // Forgetting the list forgets its history.
    ASSERT_TRUE(m_side->SetState(guid, L""));
    ASSERT_TRUE(m_side->GetHistory(guid, history));
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(L"", Meta(Section() + L"_Past", guid + L"/20"));
}

// A record as an earlier program kept it: the version exchanged as its text of the first format, the
// history whole in one value, the lineage apart. It reads; the next exchange carries it over.
TEST_F(SyncHistoryTest, ARecordKeptByAnEarlierProgramReadsAndIsCarriedOver) {
    SyncDocument v0 = List(5), v1 = v0, v2 = v0;
    v1.todoItems[1].text = L"one";
    v2.todoItems[2].text = L"two";
    const std::wstring guid = v0.guid;
    const std::wstring h0 = SyncDocumentHash(v0), h1 = SyncDocumentHash(v1), h2 = SyncDocumentHash(v2);
    SetMeta(Section(), guid, h2);
    SetMeta(Section() + L"_Exchanged", guid, SyncFormatDocument(v2));
    SetMeta(Section() + L"_History", guid, SyncFormatDocument(v1) + L"\r\n\r\n" + SyncFormatDocument(v0));
    SetMeta(Section() + L"_Lineage", guid, h1 + L"\t" + h0);

    std::wstring hash;
    SyncDocument exchanged;
    bool known = false;
    ASSERT_TRUE(m_side->GetState(guid, hash));
    ASSERT_TRUE(m_side->GetExchanged(guid, hash, exchanged, known));
    ASSERT_TRUE(known);
    EXPECT_EQ(h2, SyncVersionOf(exchanged)) << "known by its content";
    std::vector<std::wstring> lineage;
    ASSERT_TRUE(m_side->GetLineage(guid, lineage));
    EXPECT_EQ((std::vector<std::wstring>{h1, h0}), lineage);
    std::vector<SyncPastVersion> history;
    ASSERT_TRUE(m_side->GetHistory(guid, history));
    ASSERT_EQ(2u, history.size());
    EXPECT_EQ(h1, history[0].version);
    SyncDocument doc;
    ASSERT_TRUE(m_side->GetPastVersion(guid, exchanged, 1, doc, known));
    ASSERT_TRUE(known);
    EXPECT_EQ(h0, SyncDocumentHash(doc));

    SyncDocument v3 = v2;
    v3.todoItems[3].text = L"three";
    v3 = Next(v3, h2);
    ASSERT_TRUE(m_side->SetState(v3));
    EXPECT_EQ(L"", Meta(Section() + L"_History", guid));
    EXPECT_EQ(L"", Meta(Section() + L"_Lineage", guid));
    ASSERT_TRUE(m_side->GetExchanged(guid, SyncDocumentHash(v3), exchanged, known));
    ASSERT_TRUE(known);
    ASSERT_TRUE(m_side->GetHistory(guid, history));
    ASSERT_EQ(3u, history.size());
    const SyncDocument* was[] = {&v2, &v1, &v0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(SyncDocumentHash(*was[i]), history[i].version) << i;
        ASSERT_TRUE(m_side->GetPastVersion(guid, exchanged, i, doc, known));
        ASSERT_TRUE(known) << i;
        EXPECT_EQ(SyncFormatDocument(*was[i]), SyncFormatDocument(doc)) << i;
    }
}

}  // namespace
