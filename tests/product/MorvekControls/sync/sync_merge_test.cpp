// A list changed on both sides since the last exchange: parts changed on one side each, or alike on
// both, are merged into one version on both bases; a part changed on both to different values keeps
// today's conflict copy, as does a record from before the exchanged version was kept beside it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "product/MorvekControls/sync/SyncMerge.h"
#include "sync_fixture.h"
#include "winlayer/strings.h"

namespace {

using namespace synct;

// Made once: every new task gets the next order key.
SyncDocument MakeBase() {
    SyncDocument doc;
    doc.guid = L"{0a1b2c3d-0000-4000-8000-00000000abcd}";
    doc.title = L"Groceries";
    doc.location = L"/My Tasks/Inbox/";
    doc.type = L"todolist";
    doc.body = L"<p>body</p>";
    doc.params = {{L"DefaultTodoList", L"1"}, {L"Gone", L"soon"}, {L"Todo", L"c=FFEE00/ts=0/lk=0/mh=112"}};
    // Each task made at its own moment, as the program makes them.
    DATE made = 46000.25;
    for (const wchar_t* text : {L"milk", L"bread"}) {
        QOVTODOITEMDATA item;
        item.text = text;
        item.created = CQovDateTime(made += 0.01);
        doc.todoItems.push_back(item);
    }
    doc.todoItems[0].children.push_back(doc.todoItems[1]);
    doc.todoItems[0].children[0].text = L"oat";
    return doc;
}
SyncDocument Base() {
    static const SyncDocument base = MakeBase();
    return base;
}

void SetParam(SyncDocument& doc, const std::wstring& name, const std::wstring& value) {
    for (auto it = doc.params.begin(); it != doc.params.end(); ++it)
        if (wstr::EqualNoCase(it->first, name)) {
            if (value.empty())
                doc.params.erase(it);
            else
                it->second = value;
            return;
        }
    doc.params.emplace_back(name, value);
    SyncSortParams(doc);
}

// One entry of the list's look, in its place.
void SetLookKey(SyncDocument& doc, const std::wstring& key, const std::wstring& value) {
    for (auto& [name, look] : doc.params) {
        if (name != L"Todo") continue;
        const size_t at = look.find(key + L"="), end = look.find(L'/', at);
        ASSERT_NE(std::wstring::npos, at);
        look.replace(at, end == std::wstring::npos ? std::wstring::npos : end - at, key + L"=" + value);
    }
}

// One part of a list, changed to one of two different values.
struct Part {
    const char* name;
    std::function<void(SyncDocument&, int)> change;
};
const std::vector<Part>& Parts() {
    static const std::vector<Part> parts = {
        {"title", [](SyncDocument& d, int v) { d.title = v == 1 ? L"Shopping" : L"Market"; }},
        {"location", [](SyncDocument& d, int v) { d.location = v == 1 ? L"/Projects/" : L"/Work/"; }},
        {"type", [](SyncDocument& d, int v) { d.type = v == 1 ? L"note" : L"memo"; }},
        {"body", [](SyncDocument& d, int v) { d.body = v == 1 ? L"<p>one</p>" : L"<p>two</p>"; }},
        {"default flag", [](SyncDocument& d, int v) { SetParam(d, L"DefaultTodoList", v == 1 ? L"0" : L"2"); }},
        {"parameter added", [](SyncDocument& d, int v) { SetParam(d, L"Added", v == 1 ? L"a" : L"b"); }},
        {"parameter removed or changed", [](SyncDocument& d, int v) { SetParam(d, L"Gone", v == 1 ? L"" : L"kept"); }},
        {"a task", [](SyncDocument& d, int v) { d.todoItems[0].text = v == 1 ? L"oat milk" : L"soy milk"; }},
        {"a sub-task", [](SyncDocument& d, int v) { d.todoItems[0].children[0].text = v == 1 ? L"rye" : L"spelt"; }},
        {"the look's colour", [](SyncDocument& d, int v) { SetLookKey(d, L"c", v == 1 ? L"CBFEC5" : L"FFFFFF"); }},
        {"the look's transparency", [](SyncDocument& d, int v) { SetLookKey(d, L"ts", v == 1 ? L"20" : L"40"); }},
    };
    return parts;
}

SyncDocument Changed(std::initializer_list<std::pair<const Part*, int>> changes) {
    SyncDocument doc = Base();
    for (const auto& [part, value] : changes) part->change(doc, value);
    return doc;
}

std::string Text(const SyncDocument& doc) { return wstr::ToUtf8(SyncFormatDocument(doc)); }

TEST(SyncMerge, APartChangedOnOneSideOrAlikeIsTakenAndChangedDifferentlyConflictsSettledForOneSide) {
    const SyncDocument base = Base();
    for (const Part& part : Parts()) {
        const struct {
            const char* name;
            int mine, theirs;  // 0: unchanged, else the value
            int expected;      // -1: conflict
        } cases[] = {
            {"changed on one side", 1, 0, 1},
            {"changed alike on both", 1, 1, 1},
            {"changed differently on both", 1, 2, -1},
        };
        for (const auto& c : cases)
            for (bool swapped : {false, true}) {
                SCOPED_TRACE(std::string(part.name) + ", " + c.name + (swapped ? ", other order" : ""));
                SyncDocument mine = c.mine ? Changed({{&part, c.mine}}) : base;
                SyncDocument theirs = c.theirs ? Changed({{&part, c.theirs}}) : base;
                if (swapped) std::swap(mine, theirs);
                SyncDocument merged;
                const bool ok = SyncMergeDocuments(base, mine, theirs, merged);
                ASSERT_EQ(c.expected != -1, ok) << Text(merged);
                if (ok) EXPECT_EQ(Text(Changed({{&part, c.expected}})), Text(merged));
                // Settled: the preferred side's value where they conflict, alike whichever side computes it.
                for (MorvekPrefer prefer : {MorvekPrefer::Mine, MorvekPrefer::Theirs}) {
                    const bool forMine = prefer == MorvekPrefer::Mine;
                    SyncDocument settled, other;
                    std::wstring why;
                    EXPECT_EQ(ok, SyncSettleDocuments(base, mine, theirs, prefer, settled, &why));
                    EXPECT_EQ(ok, why.empty());
                    EXPECT_EQ(Text(ok ? merged : forMine ? mine : theirs), Text(settled));
                    SyncSettleDocuments(base, theirs, mine, forMine ? MorvekPrefer::Theirs : MorvekPrefer::Mine, other);
                    EXPECT_EQ(Text(settled), Text(other));
                }
            }
    }
}

TEST(SyncMerge, DifferentPartsChangedOnEachSideAreBothKept) {
    const SyncDocument base = Base();
    for (const Part& one : Parts())
        for (const Part& other : Parts()) {
            if (&one == &other) continue;
            SCOPED_TRACE(std::string(one.name) + " here, " + other.name + " there");
            SyncDocument merged;
            ASSERT_TRUE(SyncMergeDocuments(base, Changed({{&one, 1}}), Changed({{&other, 2}}), merged));
            EXPECT_EQ(Text(Changed({{&one, 1}, {&other, 2}})), Text(merged));
            // The other part changed two ways too: settled alone, the first part still merges.
            const SyncDocument mine = Changed({{&one, 1}, {&other, 1}}), theirs = Changed({{&other, 2}});
            EXPECT_FALSE(SyncSettleDocuments(base, mine, theirs, MorvekPrefer::Mine, merged));
            EXPECT_EQ(Text(mine), Text(merged));
            EXPECT_FALSE(SyncSettleDocuments(base, mine, theirs, MorvekPrefer::Theirs, merged));
            EXPECT_EQ(Text(Changed({{&one, 1}, {&other, 2}})), Text(merged));
        }
}

TEST(SyncMerge, LocationsAreComparedWithoutCaseAndTheGuidIsThisSidesOwn) {
    const SyncDocument base = Base();
    SyncDocument respelt = base, moved = base, merged;
    respelt.location = L"/my tasks/INBOX/";
    respelt.guid = L"{0a1b2c3d-0000-4000-8000-0000000000aa}";
    moved.location = L"/Projects/";
    ASSERT_TRUE(SyncMergeDocuments(base, respelt, moved, merged));
    EXPECT_EQ(L"/Projects/", merged.location);
    EXPECT_EQ(respelt.guid, merged.guid);
    ASSERT_TRUE(SyncMergeDocuments(base, moved, respelt, merged));
    EXPECT_EQ(L"/Projects/", merged.location);
}

// Tasks merge one by one: what either side added, removed, changed or moved is kept, sorted as the
// list shows them, and a task changed on one side and removed on the other is kept, changed.
TEST(SyncMerge, TasksAddedRemovedOrChangedOnEitherSideAreMergedTaskByTask) {
    auto add = [](const wchar_t* text, DATE made) {
        return [text, made](SyncDocument& d) {
            QOVTODOITEMDATA item;
            item.text = text;
            item.created = CQovDateTime(made);
            d.todoItems.push_back(item);
        };
    };
    using Edit = std::function<void(SyncDocument&)>;
    const Edit addEggs = add(L"eggs", 46001.5), addTea = add(L"tea", 46001.75);
    const Edit rename = [](SyncDocument& d) { d.todoItems[0].text = L"oat milk"; };
    const Edit addSub = [](SyncDocument& d) { d.todoItems[0].children.push_back(d.todoItems[1]); };
    const Edit addFirst = [](SyncDocument& d) { d.todoItems.insert(d.todoItems.begin(), d.todoItems[1]); };
    const Edit remove = [](SyncDocument& d) { d.todoItems.pop_back(); };
    const Edit removeFirst = [](SyncDocument& d) { d.todoItems.erase(d.todoItems.begin()); };
    const Edit removeFirstAddEggs = [&](SyncDocument& d) {
        removeFirst(d);
        addEggs(d);
    };
    const Edit changeLast = [](SyncDocument& d) { d.todoItems.back().completion = 100; };
    const Edit moveFirstBehind = [](SyncDocument& d) { std::swap(d.todoItems[0], d.todoItems[1]); };
    const struct {
        const char* name;
        Edit mine, theirs;
        std::vector<std::wstring> expected;  // top-level texts, sub-tasks in brackets; empty: conflict
    } cases[] = {
        // Each added task has the next order key, so the one added first stands first.
        {"added on both", addEggs, addTea, {L"milk(oat)", L"bread", L"eggs", L"tea"}},
        {"added on both, other order", addTea, addEggs, {L"milk(oat)", L"bread", L"tea", L"eggs"}},
        {"added here, a task renamed there", addEggs, rename, {L"oat milk(oat)", L"bread", L"eggs"}},
        {"added here, a sub-task added there", addEggs, addSub, {L"milk(bread oat)", L"bread", L"eggs"}},
        {"added here, added in front there", addEggs, addFirst, {L"milk(oat)", L"bread", L"bread", L"eggs"}},
        {"added here, the last removed there", addEggs, remove, {L"milk(oat)", L"eggs"}},
        {"the first removed here, added there", removeFirst, addTea, {L"bread", L"tea"}},
        {"the first removed on both, added there", removeFirst, [&](SyncDocument& d) {
             removeFirst(d);
             addTea(d);
         }, {L"bread", L"tea"}},
        {"removed and added here, added there", removeFirstAddEggs, addTea, {L"bread", L"eggs", L"tea"}},
        {"the last changed here (made when it was), added there", changeLast, addTea, {L"milk(oat)", L"bread", L"tea"}},
        {"the last changed here, removed there", changeLast, remove, {L"milk(oat)", L"bread"}},
        // The list shows its tasks by their order keys: a place of its own is no change.
        {"the first moved behind here, added there", moveFirstBehind, addTea, {L"milk(oat)", L"bread", L"tea"}},
    };
    const SyncDocument base = Base();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncDocument mine = base, theirs = base, merged;
        c.mine(mine);
        c.theirs(theirs);
        const bool ok = SyncMergeDocuments(base, mine, theirs, merged);
        ASSERT_EQ(!c.expected.empty(), ok) << Text(merged);
        std::vector<std::wstring> texts;
        for (const auto& item : merged.todoItems) {
            std::wstring below;
            for (const auto& child : item.children) below += (below.empty() ? L"" : L" ") + child.text;
            texts.push_back(item.text + (below.empty() ? L"" : L"(" + below + L")"));
        }
        if (ok) EXPECT_EQ(c.expected, texts);
    }
}

// What the settling had to decide: a part changed two ways is named (false: worth a copy); a task kept
// although a side removed it is named too and given as merged, with no copy needed (true).
TEST(SyncMerge, TheNotesTellWhatWasChangedTwoWaysApartFromWhatWasKept) {
    const SyncDocument base = Base();
    SyncDocument removed = base, changed = base, merged;
    removed.todoItems.pop_back();
    changed.todoItems.back().text = L"rye bread";
    for (MorvekPrefer prefer : {MorvekPrefer::Mine, MorvekPrefer::Theirs}) {
        MorvekMergeNotes notes;
        EXPECT_TRUE(SyncSettleDocuments(base, removed, changed, prefer, merged, notes));
        EXPECT_TRUE(notes.changedTwoWays.empty());
        ASSERT_EQ(1u, notes.kept.size());
        EXPECT_NE(std::wstring::npos, notes.kept[0].find(L"rye bread")) << wstr::ToUtf8(notes.kept[0]);
        ASSERT_EQ(1u, notes.keptTasks.size());
        EXPECT_EQ(static_cast<DATE>(base.todoItems.back().created), static_cast<DATE>(notes.keptTasks[0].created));
        ASSERT_EQ(2u, merged.todoItems.size());
        EXPECT_EQ(L"rye bread", merged.todoItems.back().text);
    }
    removed.title = L"Shopping";
    changed.title = L"Food";
    MorvekMergeNotes notes;
    EXPECT_FALSE(SyncSettleDocuments(base, removed, changed, MorvekPrefer::Mine, merged, notes));
    EXPECT_EQ(1u, notes.changedTwoWays.size());
    EXPECT_EQ(1u, notes.kept.size());
}

class SyncMergeExchange : public SyncProcessTest {
protected:
    static void AddTask(TestKb& kb, const std::wstring& guid, const std::wstring& text) {
        SyncDocument doc = kb.Documents().at(guid);
        QOVTODOITEMDATA item;
        item.text = text;
        doc.todoItems.push_back(item);
        CSyncKnowledgeBase side(kb.db.Get(), L"");
        ComPtr<IQovDocument> document = kb.Doc(guid);
        ASSERT_TRUE(side.ApplyDocument(doc, document));
    }
};

// As after a first sync: both bases clear the same default flag, then one base's user retitles the
// list and the other's adds a task. The sync that meets both changes merges them, unless the state
// it has was kept by an earlier version, with the hash alone: then it makes a conflict copy, as that
// version did. A sync with nothing to do brings such a state up to date.
TEST_F(SyncMergeExchange, ChangesInDifferentPartsMergeOnBothBasesUnlessOnlyTheHashWasRecorded) {
    const struct {
        const char* name;
        bool oldRecord, quietSync;
    } cases[] = {
        {"exchanged version recorded", false, false},
        {"state recorded by an earlier version", true, false},
        {"state recorded by an earlier version, then a sync with nothing to do", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool oldRecord = c.oldRecord && !c.quietSync;
        const std::wstring tag = std::to_wstring(&c - cases);
        TestKb& a = NewKb(L"mergeA" + tag);
        TestKb& b = NewKb(L"mergeB" + tag);
        UseTarget(L"mergeT" + tag + L"\\");
        const std::wstring list = MakeList(a, L"Groceries", L"milk");
        ASSERT_HRESULT_SUCCEEDED(a.Doc(list)->SetParam(CQovBstr(L"DefaultTodoList"), CQovBstr(L"1")));
        ASSERT_EQ(S_OK, SyncHere(a));
        ASSERT_EQ(S_OK, SyncHere(b));
        if (c.oldRecord) {
            CSyncKnowledgeBase side(b.db.Get(), m_target);
            std::wstring hash;
            ASSERT_TRUE(side.GetState(list, hash));
            ASSERT_FALSE(hash.empty());
            ASSERT_TRUE(side.SetState(list, L""));
            ASSERT_TRUE(side.SetState(list, hash));
            if (c.quietSync) {
                SyncCounts quiet;
                ASSERT_EQ(S_OK, SyncHere(b, &quiet));
                EXPECT_EQ(0, quiet.received + quiet.sent + quiet.conflicts + quiet.deleted);
            }
        }
        for (TestKb* kb : {&a, &b})
            ASSERT_HRESULT_SUCCEEDED(kb->Doc(list)->SetParam(CQovBstr(L"DefaultTodoList"), CQovBstr(L"0")));
        ASSERT_HRESULT_SUCCEEDED(a.Doc(list)->put_Title(CQovBstr(L"Shopping")));
        ASSERT_NO_FATAL_FAILURE(AddTask(b, list, L"eggs"));
        SyncDocument fromA = a.Documents().at(list), fromB = b.Documents().at(list);

        SyncCounts counts;
        ASSERT_EQ(S_OK, SyncHere(a));
        ASSERT_EQ(S_OK, SyncHere(b, &counts));
        ASSERT_EQ(S_OK, SyncHere(a));
        const auto docs = b.Documents();
        EXPECT_EQ(a.Snapshot(), b.Snapshot());
        if (oldRecord) {
            EXPECT_EQ(1, counts.conflicts);
            ASSERT_EQ(2u, docs.size());
            EXPECT_EQ(Text(fromB), Text(docs.at(list)));
            for (const auto& [guid, doc] : docs)
                if (guid != list) EXPECT_EQ(L"Shopping (conflict)", doc.title);
        } else {
            EXPECT_EQ(0, counts.conflicts);
            EXPECT_EQ(std::vector<std::wstring>{list}, counts.changedGuids);
            ASSERT_EQ(1u, docs.size());
            SyncDocument expected = fromB;
            expected.title = L"Shopping";
            EXPECT_EQ(Text(expected), Text(docs.at(list)));
        }
        a.Close();
        b.Close();
    }
}

}  // namespace
