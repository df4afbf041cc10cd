// Two knowledge bases used at random between syncs: edits, deletions, moves (into one folder spelt
// two ways) and conflicts, then A, B, A. Both must end equal, every version made must survive (as the
// list, merged into it, or as its conflict copy), deletions must stay deleted, and a sync with nothing to do must
// change nothing. QOV_SYNC_SEED replays a run; the seed is printed with every failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>

#include "sync_fixture.h"
#include "winlayer/strings.h"

namespace {

using namespace synct;

constexpr int kRounds = 30;
const wchar_t* const kLocations[] = {L"/My Tasks/Inbox/", L"/Projects/", L"/projects/", L"/Work/Later/"};

class SyncRandomTest : public SyncProcessTest {
protected:
    std::mt19937 m_rng;
    int m_made = 0;

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    std::wstring Word() {
        static const wchar_t* const words[] = {L"milk", L"bread", L"report", L"call", L"plan", L"fix", L"read"};
        return std::wstring(words[Pick(7)]) + L" " + std::to_wstring(Pick(100));
    }
    QOVTODOITEMDATA Task() {
        QOVTODOITEMDATA item;
        item.text = Word();
        item.priority = Pick(5);
        item.completion = Pick(3);
        item.orderKey = Pick(1000);
        return item;
    }
    // Every task of a tree, parents before their children, so one can be picked at random.
    static void Collect(std::vector<QOVTODOITEMDATA>& items, std::vector<std::pair<std::vector<QOVTODOITEMDATA>*, size_t>>& all) {
        for (size_t i = 0; i < items.size(); ++i) {
            all.emplace_back(&items, i);
            Collect(items[i].children, all);
        }
    }
    static void Write(TestKb& kb, const SyncDocument& doc) {
        CSyncKnowledgeBase side(kb.db.Get(), L"");
        ComPtr<IQovDocument> document = kb.Doc(doc.guid);
        ASSERT_TRUE(side.ApplyDocument(doc, document));
    }

    // One thing a user does on one side; the GUID it touched, "" when it did nothing.
    std::wstring Act(TestKb& kb, std::set<std::wstring>& deleted) {
        auto docs = kb.Documents();
        // In an order that does not hang on the GUIDs the engine gives conflict copies, so that a
        // seed replays the same run.
        std::vector<std::pair<std::wstring, std::wstring>> order;
        for (const auto& [guid, doc] : docs) {
            SyncDocument anonymous = doc;
            anonymous.guid.clear();
            order.emplace_back(SyncFormatDocument(anonymous), guid);
        }
        std::sort(order.begin(), order.end());
        std::vector<std::wstring> guids;
        for (const auto& entry : order) guids.push_back(entry.second);
        const int what = guids.empty() ? 0 : Pick(7);

        if (what == 0) {
            SyncDocument doc;
            ++m_made;
            doc.guid = SyncNormalizeGuid(wstr::Format(L"%08x-0000-4000-8000-%012x", static_cast<unsigned>(m_rng()),
                                                      static_cast<unsigned>(m_made)));
            doc.title = L"List " + Word();
            doc.location = kLocations[Pick(4)];
            doc.type = L"todolist";
            doc.params = {{L"Todo", L"Color=" + std::to_wstring(Pick(9))}};
            for (int i = Pick(3) + 1; i > 0; --i) doc.todoItems.push_back(Task());
            Write(kb, doc);
            return doc.guid;
        }
        const std::wstring guid = guids[Pick(static_cast<int>(guids.size()))];
        SyncDocument doc = docs[guid];

        ComPtr<IQovDocument> document = kb.Doc(guid);
        switch (what) {
        case 1:
            EXPECT_HRESULT_SUCCEEDED(kb.db->DeleteObject(CQovBstr(guid)));
            deleted.insert(guid);
            return L"";
        case 2:
            EXPECT_HRESULT_SUCCEEDED(document->put_Title(CQovBstr(L"List " + Word())));
            break;
        case 3: {
            ComPtr<IDispatch> folder;
            EXPECT_HRESULT_SUCCEEDED(kb.db->GetFolderByLocation(CQovBstr(kLocations[Pick(4)]), VARIANT_TRUE, &folder));
            EXPECT_HRESULT_SUCCEEDED(document->MoveTo(folder.Get()));
            break;
        }
        case 4:
            EXPECT_HRESULT_SUCCEEDED(document->SetParam(CQovBstr(L"Todo"), CQovBstr(L"Color=" + std::to_wstring(Pick(9)))));
            break;
        default: {
            std::vector<std::pair<std::vector<QOVTODOITEMDATA>*, size_t>> all;
            Collect(doc.todoItems, all);
            if (all.empty() || what == 5) {
                auto& siblings = all.empty() || Pick(2) ? doc.todoItems : (*all[Pick(static_cast<int>(all.size()))].first);
                siblings.push_back(Task());
            } else {
                auto [siblings, index] = all[Pick(static_cast<int>(all.size()))];
                switch (Pick(3)) {
                case 0: (*siblings)[index].text = Word(); break;
                case 1: (*siblings)[index].children.push_back(Task()); break;
                default: siblings->erase(siblings->begin() + static_cast<long>(index));
                }
            }
            Write(kb, doc);
        }
        }
        return guid;
    }
};

std::string Narrow(const std::wstring& text) { return wstr::ToUtf8(text); }
std::wstring Joined(const std::map<std::wstring, std::wstring>& snapshot) {
    std::wstring all;
    for (const auto& [guid, text] : snapshot) all += text + L"\n\n";
    return all;
}

// Every task of a tree as its own fields and its parent's order key.
std::multiset<std::wstring> TaskEntries(const QovTodoItemArray& items) {
    std::multiset<std::wstring> entries;
    std::vector<std::pair<const QOVTODOITEMDATA*, std::wstring>> stack;
    for (const auto& item : items) stack.emplace_back(&item, L"top");
    while (!stack.empty()) {
        const auto [task, parent] = stack.back();
        stack.pop_back();
        entries.insert(parent + L"\t" + task->text + L"\t" + std::to_wstring(task->priority) + L"\t" +
                       std::to_wstring(task->completion) + L"\t" + std::to_wstring(task->orderKey));
        for (const auto& child : task->children) stack.emplace_back(&child, std::to_wstring(task->orderKey));
    }
    return entries;
}

// Every part that v changed since before holds in now as v has it, as a merge leaves it: the tasks
// v added and removed, among the other side's changes.
bool ChangesKept(const SyncDocument& before, const SyncDocument& v, const SyncDocument& now) {
    auto kept = [](const std::wstring& was, const std::wstring& made, const std::wstring& is) {
        return was == made || made == is;
    };
    if (!kept(before.title, v.title, now.title) || !kept(before.type, v.type, now.type) ||
        !kept(before.body, v.body, now.body) ||
        !kept(wstr::Lower(before.location), wstr::Lower(v.location), wstr::Lower(now.location)))
        return false;
    auto param = [](const SyncDocument& doc, const std::wstring& name) {
        for (const auto& [n, value] : doc.params)
            if (wstr::EqualNoCase(n, name)) return value;
        return std::wstring();
    };
    for (const SyncDocument* doc : {&before, &v})
        for (const auto& entry : doc->params)
            if (!kept(param(before, entry.first), param(v, entry.first), param(now, entry.first))) return false;
    if (QovSameTodoItems(before.todoItems, v.todoItems) || QovSameTodoItems(v.todoItems, now.todoItems)) return true;
    // Tasks are merged one by one: each task counts, with its own fields below its parent's order key,
    // by how often it stands in a list. What the version added stays, and what it removed is gone,
    // whatever else the other side did meanwhile.
    // A task put below one the other side removed stands in that task's place: its own fields count.
    const auto was = TaskEntries(before.todoItems), made = TaskEntries(v.todoItems), is = TaskEntries(now.todoItems);
    std::multiset<std::wstring> fieldsNow;
    std::set<std::wstring> parentsNow;
    for (const std::wstring& task : is) {
        fieldsNow.insert(task.substr(task.find(L'\t') + 1));
        parentsNow.insert(task.substr(task.rfind(L'\t') + 1));
    }
    auto placeRemoved = [&](const std::wstring& task) {
        const std::wstring parent = task.substr(0, task.find(L'\t'));
        return parent != L"top" && !parentsNow.count(parent);
    };
    for (const auto* entries : {&was, &made})
        for (const std::wstring& task : *entries) {
            const size_t w = was.count(task), m = made.count(task), n = is.count(task);
            if (m > w && n < m - w &&
                !(placeRemoved(task) && fieldsNow.count(task.substr(task.find(L'\t') + 1)) >= m - w))
                return false;
            if (m < w && n >= w) return false;
        }
    return true;
}

bool SameContent(SyncDocument a, SyncDocument b) {
    a.guid = b.guid;
    a.title = b.title;
    a.location = wstr::Lower(a.location);
    b.location = wstr::Lower(b.location);
    return SyncFormatDocument(a) == SyncFormatDocument(b);
}

TEST_F(SyncRandomTest, TwoSidesConvergeAndLoseNothing) {
    const char* fixed = std::getenv("QOV_SYNC_SEED");
    const unsigned seed = fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10))
                                : static_cast<unsigned>(::GetTickCount() ^ (::GetCurrentProcessId() << 16));
    SCOPED_TRACE("seed " + std::to_string(seed) + " (replay with QOV_SYNC_SEED=" + std::to_string(seed) + ")");
    m_rng.seed(seed);

    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto before = m_a.Documents();
        std::set<std::wstring> deleted[2], touched[2];
        std::vector<SyncDocument> versions;  // every new version a user left this round
        TestKb* sides[2] = {&m_a, &m_b};
        for (int s = 0; s < 2; ++s) {
            const auto was = sides[s]->Documents();
            for (int n = Pick(4); n > 0; --n) {
                std::wstring guid = Act(*sides[s], deleted[s]);
                if (!guid.empty()) touched[s].insert(guid);
            }
            for (const auto& guid : deleted[s]) touched[s].erase(guid);
            auto now = sides[s]->Documents();
            // An edit undone by the next one changed nothing: the other side's change may win over it.
            for (const auto& guid : touched[s])
                if (now.count(guid) && !(was.count(guid) && SameContent(was.at(guid), now[guid]) &&
                                         was.at(guid).title == now[guid].title))
                    versions.push_back(now[guid]);
        }
        ASSERT_EQ(S_OK, SyncHere(m_a));
        ASSERT_EQ(S_OK, SyncHere(m_b));
        ASSERT_EQ(S_OK, SyncHere(m_a));

        const auto snapshot = m_a.Snapshot();
        ASSERT_EQ(FoldedCase(snapshot), FoldedCase(m_b.Snapshot()));
        const auto after = m_a.Documents();
        // Every version made survives: as the list itself, merged into it, or as its conflict copy.
        for (const auto& v : versions) {
            bool found = before.count(v.guid) && after.count(v.guid) && ChangesKept(before.at(v.guid), v, after.at(v.guid));
            for (const auto& [guid, doc] : after)
                found = found || (SameContent(v, doc) && ((guid == v.guid && doc.title == v.title) ||
                                                          doc.title == v.title + kSyncConflictSuffix));
            EXPECT_TRUE(found) << "lost:\n" << Narrow(SyncFormatDocument(v)) << "\nnow:\n" << Narrow(Joined(snapshot));
        }
        for (const auto& [guid, doc] : after) {
            const bool copy = wstr::EndsWith(doc.title, kSyncConflictSuffix);
            const bool known = before.count(guid) || touched[0].count(guid) || touched[1].count(guid) || copy;
            EXPECT_TRUE(known) << "came from nowhere: " << std::string(guid.begin(), guid.end());
        }
        std::set<std::wstring> changed;
        for (const auto& v : versions) changed.insert(v.guid);
        for (const auto& [guid, doc] : before) {
            const bool edited = changed.count(guid) > 0;
            const bool gone = deleted[0].count(guid) || deleted[1].count(guid);
            if (gone && !edited) {
                EXPECT_FALSE(after.count(guid)) << "came back: " << std::string(guid.begin(), guid.end());
            }
            if (!gone && !edited && !touched[0].count(guid) && !touched[1].count(guid)) {
                ASSERT_TRUE(after.count(guid)) << "lost: " << std::string(guid.begin(), guid.end());
                EXPECT_TRUE(SameContent(doc, after.at(guid)) && doc.title == after.at(guid).title);
            }
        }
        // Nothing left to do: the next syncs change nothing.
        ExpectARoundThatWritesNothing();
        EXPECT_EQ(snapshot, m_a.Snapshot());
    }
}

}  // namespace
