// What a version is known by, run through the sync process: a change undone is a new version, not an
// old one arriving late; a base away for longer than the folder's files name takes what came since
// (merging its own change in) instead of turning every base back, also where the others never had
// its last version; a file written over one that grew apart names the newest of both; an old copy in
// the format written before, put back in the folder, is not taken as new.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/QovPath.h"
#include "foundation/QovTextFile.h"
#include "kbclient/MorvekTodoItems.h"
#include "sync_fixture.h"
#include "winlayer/strings.h"

namespace {

using namespace synct;

// The look NewGroceries gives, and another colour.
const wchar_t kLook[] = L"c=FFFFFF/ts=0/lk=0/mh=112";
const wchar_t kColoured[] = L"c=FF8000/ts=0/lk=0/mh=112";

class SyncVersionsTest : public SyncProcessTest {
protected:
    std::wstring NewFolder(const std::wstring& name) {
        std::wstring folder = QovGetLongPath(m_dir / name);
        ::CreateDirectoryW(folder.c_str(), nullptr);
        QovPathAddBackslash(folder);
        return folder;
    }
    // The sync process of kb with folder.
    void SyncIn(TestKb& kb, const std::wstring& folder) {
        SetSetting(L"TargetFolder", folder);
        EXPECT_EQ(S_OK, Sync(kb)) << wstr::ToUtf8(kb.path);
    }
    // The same exchange in this process, with a folder of its own.
    static HRESULT SyncAt(TestKb& kb, const std::wstring& folder) {
        CSyncKnowledgeBase side(kb.db.Get(), folder);
        CSyncExchange exchange(side, folder, nullptr);
        SyncCounts counts;
        return exchange.Run(counts);
    }
    // The replicating tool: the list's file copied whole from one folder into another.
    static void Replicate(const std::wstring& guid, const std::wstring& from, const std::wstring& to) {
        const std::wstring name = SyncFileNameOf(guid);
        ASSERT_TRUE(::CopyFileW((from + name).c_str(), (to + name).c_str(), FALSE)) << ::GetLastError();
    }
    // Tasks of different seconds, as typed one after another.
    static QovTodoItemArray Tasks(const std::vector<std::wstring>& texts) {
        QovTodoItemArray tasks;
        int second = 0;
        for (const auto& text : texts) {
            QOVTODOITEMDATA task(text, QOV_TODO_START, QOV_PRIORITY_NORMAL);
            task.created = task.modified = task.completed =
                CQovDateTime(static_cast<DATE>(QovGetCurrentTime()) + (++second - 100000) / 86400.0);
            task.orderKey = QovMakeTodoOrderKey(task.created, 1);
            tasks.push_back(std::move(task));
        }
        return tasks;
    }
    static QovTodoItemArray TasksOf(TestKb& kb, const std::wstring& guid) {
        QovTodoItemArray tasks;
        ComPtr<IQovDocument> doc = kb.Doc(guid);
        EXPECT_TRUE(doc && MorvekGetTodoItems(doc.Get(), tasks));
        return tasks;
    }
    static void SetTasks(TestKb& kb, const std::wstring& guid, const QovTodoItemArray& tasks) {
        ComPtr<IQovDocument> doc = kb.Doc(guid);
        ASSERT_TRUE(doc);
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), tasks));
    }
    static void Edit(TestKb& kb, const std::wstring& guid, const std::function<void(QovTodoItemArray&)>& edit) {
        QovTodoItemArray tasks = TasksOf(kb, guid);
        edit(tasks);
        SetTasks(kb, guid, tasks);
    }
    static void Append(TestKb& kb, const std::wstring& guid, const std::wstring& text) {
        Edit(kb, guid, [&](QovTodoItemArray& tasks) { tasks.emplace_back(text, QOV_TODO_START, QOV_PRIORITY_NORMAL); });
    }
    static void Colour(TestKb& kb, const std::wstring& guid) {
        ASSERT_HRESULT_SUCCEEDED(kb.Doc(guid)->SetParam(CQovBstr(L"Todo"), CQovBstr(kColoured)));
    }
    // Every base holds just the list, alike, with these tasks and this look.
    void ExpectOnEvery(const std::vector<TestKb*>& kbs, const std::wstring& guid, const std::wstring& tasks,
                       const std::wstring& look) {
        for (TestKb* kb : kbs) {
            SCOPED_TRACE(wstr::ToUtf8(kb->path));
            EXPECT_EQ(std::vector<std::wstring>{L"Groceries"}, kb->Titles());
            const auto docs = kb->Documents();
            ASSERT_EQ(1u, docs.count(guid));
            EXPECT_EQ(wstr::ToUtf8(tasks), wstr::ToUtf8(ShownTasks(docs.at(guid).todoItems)));
            std::wstring seen;
            for (const auto& [name, value] : docs.at(guid).params)
                if (name == L"Todo") seen = value;
            EXPECT_EQ(wstr::ToUtf8(look), wstr::ToUtf8(seen));
            EXPECT_EQ(kbs.front()->Snapshot(), kb->Snapshot());
        }
    }
};

// A folder each. Both have V0; A changes the list (V1), which the tool carries to B; B colours it
// and merges (M1); before M1 reaches A, A undoes its change (V2, the content of V0, built on V1),
// and the tool carries V2 over M1. The change must stay undone on both, with B's colour, no copy.
TEST_F(SyncVersionsTest, AChangeUndoneStaysUndoneAndMergesWithTheOtherBasesChange) {
    const struct {
        const char* name;
        std::function<void(QovTodoItemArray&)> change;
    } cases[] = {
        {"a task appended, then deleted",
         [](QovTodoItemArray& tasks) {
             tasks.emplace_back(L"tea", QOV_TODO_START, QOV_PRIORITY_NORMAL);
         }},
        {"a task indented, then outdented",
         [](QovTodoItemArray& tasks) {
             tasks[0].children.push_back(tasks[1]);
             tasks.erase(tasks.begin() + 1);
         }},
        {"a task renamed, then named back", [](QovTodoItemArray& tasks) { tasks[1].text = L"brown bread"; }},
        {"a task moved down, then up",
         [](QovTodoItemArray& tasks) {
             std::swap(tasks[0], tasks[1]);
             std::swap(tasks[0].orderKey, tasks[1].orderKey);
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring tag = std::to_wstring(++n);
        TestKb& a = NewKb(L"undoA" + tag);
        TestKb& b = NewKb(L"undoB" + tag);
        const std::wstring fa = NewFolder(L"undoFA" + tag), fb = NewFolder(L"undoFB" + tag);
        const QovTodoItemArray v0 = Tasks({L"milk", L"bread", L"eggs"});
        const std::wstring list = NewGroceries(a, v0);
        SyncIn(a, fa);
        Replicate(list, fa, fb);
        SyncIn(b, fb);
        const QovTodoItemArray exchanged = TasksOf(a, list);

        Edit(a, list, c.change);
        SyncIn(a, fa);
        Replicate(list, fa, fb);
        Colour(b, list);
        SyncIn(b, fb);
        SetTasks(a, list, exchanged);
        SyncIn(a, fa);
        Replicate(list, fa, fb);
        // Both go on syncing, the tool carrying each one's file to the other.
        for (int round = 0; round < 2; ++round) {
            SyncIn(b, fb);
            Replicate(list, fb, fa);
            SyncIn(a, fa);
            Replicate(list, fa, fb);
        }
        SyncIn(b, fb);
        ExpectOnEvery({&a, &b}, list, L"milk bread eggs", kColoured);
        a.Close();
        b.Close();
    }
}

// Three bases, one folder. C has the list and is away while A and B change it in more rounds than a
// file names versions; then each syncs in turn. C's old version must replace nothing: unchanged, C
// takes the list; changed, its change is merged in. No copy either way.
TEST_F(SyncVersionsTest, ABaseAwayLongerThanTheFilesReachTakesWhatCameSinceAndKeepsItsOwnChange) {
    const struct {
        const char* name;
        bool changedOnC;
    } cases[] = {{"unchanged on C", false}, {"a task appended on C", true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring tag = std::to_wstring(++n);
        UseTarget(L"awayF" + tag);
        TestKb& a = NewKb(L"awayA" + tag);
        TestKb& b = NewKb(L"awayB" + tag);
        TestKb& cc = NewKb(L"awayC" + tag);
        QovTodoItemArray v0 = Tasks({L"milk", L"bread"});
        const QovTodoItemArray deleted = Tasks({L"s1", L"s2", L"s3", L"s4", L"s5", L"s6", L"s7", L"s8", L"s9", L"s10"});
        v0.insert(v0.end(), deleted.begin(), deleted.end());
        const std::wstring list = NewGroceries(a, v0);
        SyncIn(a, m_target);
        SyncIn(b, m_target);
        SyncIn(cc, m_target);
        std::wstring expected = L"milk bread";
        // 220 versions, each round's in this process to keep the test short.
        for (int round = 0; round < 110; ++round) {
            const std::wstring ta = L"a" + std::to_wstring(round), tb = L"b" + std::to_wstring(round);
            Append(a, list, ta);
            ASSERT_EQ(S_OK, SyncHere(a));
            ASSERT_EQ(S_OK, SyncHere(b));
            if (round < 10) Edit(b, list, [](QovTodoItemArray& tasks) { tasks.erase(tasks.begin() + 2); });
            Append(b, list, tb);
            ASSERT_EQ(S_OK, SyncHere(b));
            ASSERT_EQ(S_OK, SyncHere(a));
            expected += L" " + ta + L" " + tb;
        }
        if (c.changedOnC) {
            Append(cc, list, L"fromC");
            expected += L" fromC";
        }
        for (TestKb* kb : {&cc, &a, &b, &cc, &a, &b}) SyncIn(*kb, m_target);
        ExpectOnEvery({&a, &b, &cc}, list, expected, kLook);
        for (TestKb* kb : {&a, &b, &cc}) kb->Close();
    }
}

// A folder each. B is away while A changes the list in more rounds than a file names versions. B adds
// a task meanwhile and sends it to its folder, but the tool then carries A's file over B's (the later
// one by its clock), and A's never had B's task. B must merge its task in rather than take A's list
// over it, whether or not A's versions were built on one B wrote before it went away. Unchanged, B
// takes A's list, even where A removed a task of the version B wrote. No copy.
TEST_F(SyncVersionsTest, ABaseBackFromFarAwayKeepsItsTaskWhenTheToolPutsAFileThatNeverHadItOverItsOwn) {
    const struct {
        const char* name;
        bool wroteBefore;
        bool changedOnB;
    } cases[] = {{"B wrote no version before", false, true},
                 {"A built on a version B wrote", true, true},
                 {"A built on a version B wrote and removed its task, B unchanged", true, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring tag = std::to_wstring(++n);
        TestKb& a = NewKb(L"farA" + tag);
        TestKb& b = NewKb(L"farB" + tag);
        const std::wstring fa = NewFolder(L"farFA" + tag), fb = NewFolder(L"farFB" + tag);
        const std::wstring list = NewGroceries(a, Tasks({L"milk", L"bread"}));
        std::set<std::wstring> expected{L"milk", L"bread"};
        ASSERT_EQ(S_OK, SyncAt(a, fa));
        Replicate(list, fa, fb);
        ASSERT_EQ(S_OK, SyncAt(b, fb));
        if (c.wroteBefore) {
            Append(b, list, L"early");
            expected.insert(L"early");
            ASSERT_EQ(S_OK, SyncAt(b, fb));
            Replicate(list, fb, fa);
            ASSERT_EQ(S_OK, SyncAt(a, fa));
        }
        for (int round = 0; round < 205; ++round) {
            Append(a, list, L"a" + std::to_wstring(round));
            expected.insert(L"a" + std::to_wstring(round));
            if (round == 10 && !c.changedOnB) {
                Edit(a, list, [](QovTodoItemArray& tasks) {
                    tasks.erase(std::find_if(tasks.begin(), tasks.end(), [](const auto& t) { return t.text == L"early"; }));
                });
                expected.erase(L"early");
            }
            ASSERT_EQ(S_OK, SyncAt(a, fa));
        }
        if (c.changedOnB) {
            Append(b, list, L"fromB");
            expected.insert(L"fromB");
        }
        ASSERT_EQ(S_OK, SyncAt(b, fb));
        Replicate(list, fa, fb);
        ASSERT_EQ(S_OK, SyncAt(b, fb));
        Replicate(list, fb, fa);
        ASSERT_EQ(S_OK, SyncAt(a, fa));
        Replicate(list, fa, fb);
        ASSERT_EQ(S_OK, SyncAt(b, fb));
        for (TestKb* kb : {&a, &b}) {
            SCOPED_TRACE(wstr::ToUtf8(kb->path));
            EXPECT_EQ(std::vector<std::wstring>{L"Groceries"}, kb->Titles());
            std::set<std::wstring> texts;
            for (const auto& task : TasksOf(*kb, list)) texts.insert(task.text);
            EXPECT_EQ(expected, texts);
        }
        EXPECT_EQ(a.Snapshot(), b.Snapshot());
        a.Close();
        b.Close();
    }
}

// A folder each. A and B change the list apart from each other, each in more rounds than a file names
// versions; then the tool carries A's file to B. The file B writes over it names, besides B's own,
// the versions A's was built on: a third base that had one of those still finds it named.
TEST_F(SyncVersionsTest, AFileWrittenOverOneThatGrewApartNamesTheNewestVersionsOfBoth) {
    TestKb& a = NewKb(L"apartA");
    TestKb& b = NewKb(L"apartB");
    const std::wstring fa = NewFolder(L"apartFA"), fb = NewFolder(L"apartFB");
    const std::wstring list = NewGroceries(a, Tasks({L"milk"}));
    ASSERT_EQ(S_OK, SyncAt(a, fa));
    Replicate(list, fa, fb);
    ASSERT_EQ(S_OK, SyncAt(b, fb));
    for (int round = 0; round < 205; ++round) {
        Append(a, list, L"a" + std::to_wstring(round));
        ASSERT_EQ(S_OK, SyncAt(a, fa));
        Append(b, list, L"b" + std::to_wstring(round));
        ASSERT_EQ(S_OK, SyncAt(b, fb));
    }
    SyncDocument fromA, fromB;
    ASSERT_TRUE(SyncReadDocumentFile(fa + SyncFileNameOf(list), list, fromA));
    ASSERT_TRUE(SyncReadDocumentFile(fb + SyncFileNameOf(list), list, fromB));
    Replicate(list, fa, fb);
    ASSERT_EQ(S_OK, SyncAt(b, fb));
    SyncDocument written;
    ASSERT_TRUE(SyncReadDocumentFile(fb + SyncFileNameOf(list), list, written));
    const std::set<std::wstring> named(written.ancestors.begin(), written.ancestors.end());
    for (const auto& version : {fromA.version, fromA.ancestors.at(0), fromA.ancestors.at(1), fromB.version,
                                fromB.ancestors.at(0), fromB.ancestors.at(1)})
        EXPECT_TRUE(named.count(version)) << wstr::ToUtf8(version);
    a.Close();
    b.Close();
}

// One folder. The list was exchanged as v1; B adds a task and A takes it (v2). v1's file comes back in
// a format written before versions were named. Neither base may take it: B's task stays, no copy. Or
// B sends v2 and then v3 (another task) before A syncs again, and v2 comes back, which A never had:
// taken as an edit it would remove the task that came since; it costs a copy instead.
TEST_F(SyncVersionsTest, AnOldCopyInTheFormatWrittenBeforeIsNotTakenAsNew) {
    const struct {
        const char* name;
        bool firstFormat;
        bool hadHere;     // A had the version that comes back
        int laterRounds;  // B's changes taken by A after v2
    } cases[] = {{"the first format", true, true, 0},
                 {"the second format, naming no ancestors", false, true, 0},
                 {"the first format, a version A never had", true, false, 0},
                 {"the second format, a version A never had", false, false, 0},
                 {"the first format, older than the versions a base keeps whole", true, true, 20}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring tag = std::to_wstring(++n);
        UseTarget(L"oldF" + tag);
        TestKb& a = NewKb(L"oldA" + tag);
        TestKb& b = NewKb(L"oldB" + tag);
        const std::wstring list = NewGroceries(a, Tasks({L"milk", L"bread"}));
        SyncIn(a, m_target);
        SyncIn(b, m_target);
        SyncDocument old = a.Documents().at(list);
        Append(b, list, L"fromB");
        SyncIn(b, m_target);
        if (!c.hadHere) {
            old = b.Documents().at(list);
            Append(b, list, L"second");
            SyncIn(b, m_target);
        }
        SyncIn(a, m_target);
        std::wstring expected = c.hadHere ? L"milk bread fromB" : L"milk bread fromB second";
        for (int round = 0; round < c.laterRounds; ++round) {
            Append(b, list, L"b" + std::to_wstring(round));
            expected += L" b" + std::to_wstring(round);
            ASSERT_EQ(S_OK, SyncHere(b));
            ASSERT_EQ(S_OK, SyncHere(a));
        }

        const std::wstring path = m_target + SyncFileNameOf(list);
        if (c.firstFormat) {
            ASSERT_TRUE(QovSaveUnicodeTextFile(path, SyncFormatDocument(old)));
        } else {
            ASSERT_TRUE(SyncWriteDocumentFile(path, old));
        }
        SyncDocument back;
        ASSERT_TRUE(SyncReadDocumentFile(path, list, back));
        ASSERT_FALSE(back.namesAncestors);
        std::vector<std::wstring> titles{L"Groceries"};
        if (!c.hadHere) titles.push_back(std::wstring(L"Groceries") + kSyncConflictSuffix);
        // A alone first: B, which had the version, would hand a lost task back to it.
        SyncIn(a, m_target);
        for (TestKb* kb : {&a, &b}) {
            if (kb == &b) {
                SyncIn(b, m_target);
                SyncIn(a, m_target);
            }
            SCOPED_TRACE(wstr::ToUtf8(kb->path));
            EXPECT_EQ(titles, kb->Titles());
            EXPECT_EQ(wstr::ToUtf8(expected), wstr::ToUtf8(ShownTasks(kb->Documents().at(list).todoItems)));
        }
        EXPECT_EQ(a.Snapshot(), b.Snapshot());
        if (c.hadHere) ExpectOnEvery({&a, &b}, list, expected, kLook);
        a.Close();
        b.Close();
    }
}

// One folder. A file naming no ancestors holds a version this base never had (another machine's old
// copy of the list, with a task this base never saw). Once the list was exchanged in a version with a
// name, which no earlier program reads, such a file cannot have been built on it: the list keeps
// what came since and the file's version goes to a copy. While the version exchanged was itself an
// earlier program's, the file is that program's edit of it and is taken.
TEST_F(SyncVersionsTest, AnOlderFormatFileOfAVersionNeverHadIsCopiedOnceTheListWasExchangedWithAName) {
    const struct {
        const char* name;
        bool named;       // the version exchanged was written by this program
        bool editedHere;  // the list changed here since it was exchanged
        const wchar_t* expected;
        std::vector<std::wstring> titles;
    } cases[] = {
        {"unchanged here", true, false, L"milk bread fromA", {L"Groceries", L"Groceries (conflict)"}},
        {"changed here", true, true, L"milk bread fromA here", {L"Groceries", L"Groceries (conflict)"}},
        {"exchanged in an older format", false, false, L"milk elsewhere", {L"Groceries"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring tag = std::to_wstring(++n);
        UseTarget(L"neverF" + tag);
        TestKb& a = NewKb(L"neverA" + tag);
        const std::wstring path = m_target + SyncFileNameOf(L"{5e1f0c2a-0000-4000-8000-0000000000ee}");
        SyncDocument older;
        older.guid = SyncNormalizeGuid(L"{5e1f0c2a-0000-4000-8000-0000000000ee}");
        older.title = L"Groceries";
        older.location = L"/My Tasks/Inbox/";
        older.type = L"todolist";
        older.params = {{L"Todo", kLook}};
        older.todoItems = Tasks({L"milk", L"bread"});
        ASSERT_TRUE(SyncWriteDocumentFile(path, older));
        SyncIn(a, m_target);
        if (c.named) {
            Append(a, older.guid, L"fromA");
            SyncIn(a, m_target);
        }
        if (c.editedHere) Append(a, older.guid, L"here");
        SyncDocument never = older;
        never.todoItems.erase(never.todoItems.begin() + 1);
        never.todoItems.push_back(Tasks({L"elsewhere"}).front());
        ASSERT_TRUE(SyncWriteDocumentFile(path, never));
        Sync(a);
        EXPECT_EQ(c.titles, a.Titles());
        EXPECT_EQ(wstr::ToUtf8(c.expected), wstr::ToUtf8(ShownTasks(TasksOf(a, older.guid))));
        a.Close();
    }
}

// A base that had v0 then v1 (retitled) finds a file built on both that titles the list back, naming
// v0 before v1 as a writer that had v1 from another file does. Merged against v1, the newest both
// had: the title goes back and this base's own change stays.
TEST_F(SyncVersionsTest, AFileIsMergedAgainstTheNewestVersionBothHad) {
    UseTarget(L"newestF");
    TestKb& kb = NewKb(L"newestA");
    const std::wstring list = NewGroceries(kb, Tasks({L"milk", L"bread"}));
    SyncDocument v0 = kb.Documents().at(list);
    v0.namesAncestors = true;
    v0.version = SyncNewVersion(v0);
    SyncDocument v1 = v0;
    v1.title = L"Shopping";
    v1.ancestors = {v0.version};
    v1.version = SyncNewVersion(v1);
    SyncDocument mine = v1;
    mine.body = L"<p>from here</p>";
    mine.ancestors = {v1.version, v0.version};
    mine.version = SyncNewVersion(mine);
    SyncDocument theirs = v1;
    theirs.title = v0.title;
    theirs.ancestors = {v0.version, v1.version};
    theirs.version = SyncNewVersion(theirs);
    {
        CSyncKnowledgeBase side(kb.db.Get(), m_target);
        ComPtr<IQovDocument> document = kb.Doc(list);
        ASSERT_TRUE(side.ApplyDocument(mine, document));
        for (const SyncDocument* version : {&v0, &v1, &mine}) ASSERT_TRUE(side.SetState(*version));
    }
    ASSERT_TRUE(SyncWriteDocumentFile(m_target + SyncFileNameOf(list), theirs));
    SyncIn(kb, m_target);
    const auto docs = kb.Documents();
    ASSERT_EQ(1u, docs.size());
    EXPECT_EQ(L"Groceries", docs.at(list).title);
    EXPECT_EQ(mine.body, docs.at(list).body);
    SyncDocument folder;
    ASSERT_TRUE(SyncReadDocumentFile(m_target + SyncFileNameOf(list), list, folder));
    EXPECT_EQ(SyncFormatDocument(docs.at(list)), SyncFormatDocument(folder));
}

}  // namespace
