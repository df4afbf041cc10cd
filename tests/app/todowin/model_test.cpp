// The todo list model on a real knowledge base, without any window: a save stores in one commit and
// never replaces a version it has not read (changes of different tasks merge; where one task was
// changed two ways the list keeps the stored task and merges the rest, and a conflict copy, named as
// the sync names its copies, keeps the window's version whole), the list's own writes are no change
// made elsewhere, a list that cannot be read is
// never written and what is typed into it goes to a list named after it, and a list deleted
// elsewhere keeps what it held in a list of its own.
#include <gtest/gtest.h>

#include <functional>

#include "app/MorvekTodoList.h"
#include "app/MorvekTodoLists.h"
#include "kbclient/MorvekDocumentParams.h"
#include "kbclient/MorvekDocuments.h"
#include "tests/app/todowin/kb_damage.h"
#include "tests/support/log_tail.h"
#include "winlayer/strings.h"

namespace {

std::vector<std::wstring> Texts(const QovTodoItemArray& records) {
    std::vector<std::wstring> texts;
    for (const QOVTODOITEMDATA& record : records) texts.push_back(record.text);
    return texts;
}

std::vector<std::wstring> Stored(IQovDocument* document) {
    QovTodoItemArray records;
    EXPECT_TRUE(MorvekGetTodoItems(document, records));
    return Texts(records);
}

// Another writer, as the sync or another program writes: it changes the stored tasks of a list.
using StoredChange = std::function<void(QovTodoItemArray&)>;

class TodoListModel : public kbdbt::DamageableKbFixture {
protected:
    // A list of these tasks read into list, changed there by mine while another writer stores theirs.
    ComPtr<IQovDocument> ChangedBothWays(CMorvekTodoList& list, const std::vector<std::wstring>& texts,
                                         const StoredChange& mine, const StoredChange& theirs) {
        ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Groceries");
        QovTodoItemArray read;
        for (const std::wstring& text : texts) read.emplace_back(text, 0, 0);
        EXPECT_TRUE(MorvekSetTodoItems(doc.Get(), read));
        list.SetDocument(doc.Get());
        EXPECT_TRUE(list.Load());
        mine(list.EditRecords());
        theirs(read);
        EXPECT_TRUE(MorvekSetTodoItems(doc.Get(), read));
        return doc;
    }
    std::vector<ComPtr<IQovDocument>> Inbox() {
        std::vector<ComPtr<IQovDocument>> docs;
        MorvekGetTodoListDocuments(&m_db, MorvekGetTodoListLocation(), docs);
        return docs;
    }
    ComPtr<IQovDocument> InboxList(const std::wstring& title) {
        for (const ComPtr<IQovDocument>& doc : Inbox())
            if (MorvekGetDocumentTitle(doc.Get()) == title) return doc;
        return nullptr;
    }
};

TEST_F(TodoListModel, ASaveStoresWhatChangedAndReadsBackTheSame) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Home");
    QOVTODOITEMDATA parent(L"Garden", 2, 1);
    parent.children = {QOVTODOITEMDATA(L"Seeds", 4, 0)};
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {parent}));
    CMorvekTodoList list(&m_db, L"");
    list.SetDocument(doc.Get());
    ASSERT_TRUE(list.Load());
    EXPECT_FALSE(list.IsModified());
    EXPECT_EQ(list.Save(), MorvekTodoSave::Nothing);
    QovTodoItemArray records = list.Records();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].children.size(), 1u);
    records.emplace_back(L"Windows", 0, 0);
    list.SetRecords(records);
    const LONGLONG before = list.LoadedStamp();
    EXPECT_EQ(list.Save(), MorvekTodoSave::Saved);
    EXPECT_FALSE(list.IsModified());
    EXPECT_NE(list.LoadedStamp(), before);
    EXPECT_EQ(Stored(doc.Get()), (std::vector<std::wstring>{L"Garden", L"Windows"}));
    // The stamp it holds is the stored one: the next save is no conflict.
    list.AddRecord(QOVTODOITEMDATA(L"Roof", 0, 0));
    EXPECT_EQ(list.Save(), MorvekTodoSave::Saved);
    EXPECT_EQ(Inbox().size(), 1u);
}

TEST_F(TodoListModel, AVersionWrittenElsewhereIsNeverReplacedAndOursGoesToAConflictCopy) {
    // Both sides changed the one task: no merge can keep both.
    const StoredChange theirs = [](QovTodoItemArray& tasks) { tasks[0].text = L"Theirs"; };
    const struct {
        const char* name;
        std::function<void(const std::wstring& guid)> writeElsewhere;
    } writers[] = {
        {"another program on the same folder",
         [&](const std::wstring& guid) {
             ComPtr<IQovDatabase> other = kbdbt::OpenKb(m_dir.Path() + L"kb\\");
             ASSERT_TRUE(other);
             CMorvekDatabase db;
             db.Attach(other.Get());
             ComPtr<IQovDocument> document = db.GetDocumentByGUID(guid);
             QovTodoItemArray tasks;
             ASSERT_TRUE(MorvekGetTodoItems(document.Get(), tasks));
             theirs(tasks);
             ASSERT_TRUE(MorvekSetTodoItems(document.Get(), tasks));
             document.Reset();
             db.Attach(nullptr);
             other->Close();
         }},
        {"this program past the list",
         [&](const std::wstring& guid) {
             ComPtr<IQovDocument> document = m_db.GetDocumentByGUID(guid);
             QovTodoItemArray tasks;
             ASSERT_TRUE(MorvekGetTodoItems(document.Get(), tasks));
             theirs(tasks);
             ASSERT_TRUE(MorvekSetTodoItems(document.Get(), tasks));
         }},
    };
    int copies = 0;
    for (const auto& w : writers) {
        const std::wstring title = L"Shared " + std::to_wstring(copies);
        ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), title);
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Before", 0, 0)}));
        CMorvekTodoList list(&m_db, L"");
        list.SetDocument(doc.Get());
        ASSERT_TRUE(list.Load());
        list.EditRecords()[0].text = L"Mine";
        w.writeElsewhere(MorvekGetDocumentGUID(doc.Get()));

        EXPECT_EQ(list.Save(), MorvekTodoSave::Conflict) << w.name;
        ++copies;
        EXPECT_EQ(Stored(doc.Get()), std::vector<std::wstring>{L"Theirs"}) << w.name;
        ComPtr<IQovDocument> copy = list.GetConflictCopy();
        ASSERT_TRUE(copy) << w.name;
        EXPECT_EQ(MorvekGetDocumentTitle(copy.Get()), title + L" (conflict)") << w.name;
        EXPECT_EQ(MorvekGetDocumentLocation(copy.Get()), MorvekGetTodoListLocation()) << w.name;
        EXPECT_EQ(Stored(copy.Get()), (std::vector<std::wstring>{L"Mine"})) << w.name;
        // The list now holds the stored version, and saves on top of it.
        EXPECT_EQ(Texts(list.Records()), std::vector<std::wstring>{L"Theirs"}) << w.name;
        EXPECT_FALSE(list.IsModified()) << w.name;
        list.AddRecord(QOVTODOITEMDATA(L"After", 0, 0));
        EXPECT_EQ(list.Save(), MorvekTodoSave::Saved) << w.name;
        EXPECT_EQ(Stored(doc.Get()), (std::vector<std::wstring>{L"Theirs", L"After"})) << w.name;
    }
    EXPECT_EQ(Inbox().size(), 2u * copies);
}

// Changes of different tasks since the list was read merge into the list itself, whichever writer
// made the other one: stored, held as what was read, no copy.
TEST_F(TodoListModel, ChangesOfDifferentTasksMadeElsewhereMergeIntoTheListWithoutACopy) {
    const struct {
        const char* name;
        std::vector<std::wstring> read;
        StoredChange mine, theirs;
        std::vector<std::wstring> merged;
        // A task one side removed and the other changed is kept, changed, and the save says so.
        bool kept = false;
    } cases[] = {
        {"both append", {L"Apples"},
         [](QovTodoItemArray& t) { t.emplace_back(L"Milk", 0, 0); },
         [](QovTodoItemArray& t) { t.emplace_back(L"Bread", 0, 0); },
         {L"Apples", L"Milk", L"Bread"}},
        {"one completes, the other edits another task", {L"Apples", L"Bread"},
         [](QovTodoItemArray& t) { t[0].completion = QOV_TODO_DONE; },
         [](QovTodoItemArray& t) { t[1].text = L"Rye bread"; },
         {L"Apples", L"Rye bread"}},
        {"one removes a task the other left", {L"Apples", L"Bread"},
         [](QovTodoItemArray& t) { t.emplace_back(L"Milk", 0, 0); },
         [](QovTodoItemArray& t) { t.erase(t.begin()); },
         {L"Bread", L"Milk"}},
        // Tasks typed within one second: a Move Up here, an append there.
        {"one moves a task past another of its second, the other appends", {L"Apples", L"Bread"},
         [](QovTodoItemArray& t) { std::swap(t[0].orderKey, t[1].orderKey); },
         [](QovTodoItemArray& t) { t.emplace_back(L"Tea", 0, 0); },
         {L"Bread", L"Apples", L"Tea"}},
        {"removed here, completed there, appended here", {L"Apples", L"Bread"},
         [](QovTodoItemArray& t) {
             t.erase(t.begin());
             t.emplace_back(L"Milk", 0, 0);
         },
         [](QovTodoItemArray& t) { t[0].completion = QOV_TODO_DONE; },
         {L"Apples", L"Bread", L"Milk"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMorvekTodoList list(&m_db, L"");
        ComPtr<IQovDocument> doc = ChangedBothWays(list, c.read, c.mine, c.theirs);

        EXPECT_EQ(list.Save(), MorvekTodoSave::Merged);
        EXPECT_FALSE(list.GetConflictCopy());
        EXPECT_TRUE(list.MergeNotes().changedTwoWays.empty());
        EXPECT_EQ(c.kept, !list.MergeNotes().kept.empty());
        EXPECT_EQ(Stored(doc.Get()), c.merged);
        EXPECT_EQ(Texts(list.Records()), c.merged);
        EXPECT_FALSE(list.IsModified());
        // What it stored is what it read now: the next save goes on top of it.
        EXPECT_FALSE(list.ChangedSinceRead());
        list.AddRecord(QOVTODOITEMDATA(L"Later", 0, 0));
        EXPECT_EQ(list.Save(), MorvekTodoSave::Saved);
        std::vector<std::wstring> later = c.merged;
        later.push_back(L"Later");
        EXPECT_EQ(Stored(doc.Get()), later);
        doc->Delete();
    }
    EXPECT_TRUE(Inbox().empty());
}

// Where one task was changed two ways, the list keeps the stored version of that task alone and takes
// the window's other changes; the window's whole version goes to the copy, and the window shows the
// list as stored.
TEST_F(TodoListModel, AConflictKeepsTheStoredTaskAloneAndMergesTheRestIntoTheList) {
    const struct {
        const char* name;
        std::vector<std::wstring> read;
        StoredChange mine, theirs;
        std::vector<std::wstring> stored, copy;
    } cases[] = {
        {"one task retexted on both, each appends", {L"Apples", L"Bread"},
         [](QovTodoItemArray& t) {
             t[0].text = L"Green apples";
             t.emplace_back(L"Milk", 0, 0);
         },
         [](QovTodoItemArray& t) {
             t[0].text = L"Red apples";
             t.emplace_back(L"Tea", 0, 0);
         },
         {L"Red apples", L"Bread", L"Milk", L"Tea"}, {L"Green apples", L"Bread", L"Milk"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMorvekTodoList list(&m_db, L"");
        ComPtr<IQovDocument> doc = ChangedBothWays(list, c.read, c.mine, c.theirs);

        EXPECT_EQ(list.Save(), MorvekTodoSave::Conflict);
        // What was changed two ways, by name.
        ASSERT_EQ(1u, list.MergeNotes().changedTwoWays.size());
        EXPECT_NE(std::wstring::npos, list.MergeNotes().changedTwoWays[0].find(L"Apples"));
        EXPECT_EQ(Stored(doc.Get()), c.stored);
        EXPECT_EQ(Texts(list.Records()), c.stored);
        ComPtr<IQovDocument> copy = list.GetConflictCopy();
        ASSERT_TRUE(copy);
        EXPECT_EQ(Stored(copy.Get()), c.copy);
        EXPECT_FALSE(list.IsModified());
        // What it shows is what is stored: the next save goes on top of it, with no second copy.
        list.AddRecord(QOVTODOITEMDATA(L"Later", 0, 0));
        EXPECT_EQ(list.Save(), MorvekTodoSave::Saved);
        std::vector<std::wstring> later = c.stored;
        later.push_back(L"Later");
        EXPECT_EQ(Stored(doc.Get()), later);
        doc->Delete();
        copy->Delete();
    }
    EXPECT_TRUE(Inbox().empty());
}

TEST_F(TodoListModel, TheListsOwnWritesAreNoChangeMadeElsewhere) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Work");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Report", 0, 0)}));
    CMorvekTodoList list(&m_db, L"");
    list.SetDocument(doc.Get());
    ASSERT_TRUE(list.Load());
    ASSERT_TRUE(list.WriteDocument([](IQovDocument* d) { return SUCCEEDED(d->put_Title(CQovBstr(L"Office"))); }));
    ASSERT_TRUE(list.WriteDocument([](IQovDocument* d) { return MorvekSetDocumentParam(d, L"DefaultTodoList", L"1"); }));
    list.AddRecord(QOVTODOITEMDATA(L"Mail", 0, 0));
    EXPECT_EQ(list.Save(), MorvekTodoSave::Saved);
    EXPECT_FALSE(list.GetConflictCopy());

    // A look written while the tasks changed elsewhere: no copy, and the other version is read.
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Synchronised", 0, 0)}));
    auto look = [](IQovDocument* d) { return MorvekSetDocumentParam(d, L"Todo", L"c=FFC0CB/ts=0/lk=0/mh=112"); };
    EXPECT_EQ(list.Save(look, TRUE), MorvekTodoSave::Reloaded);
    EXPECT_FALSE(list.GetConflictCopy());
    EXPECT_EQ(Texts(list.Records()), std::vector<std::wstring>{L"Synchronised"});
    EXPECT_EQ(MorvekGetDocumentParam(doc.Get(), L"Todo"), L"c=FFC0CB/ts=0/lk=0/mh=112");
    EXPECT_EQ(Inbox().size(), 1u);
}

TEST_F(TodoListModel, AListThatCannotBeReadIsNeverWrittenAndWhatIsTypedGoesToAListNamedAfterIt) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Projects");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Lost to the disk", 0, 0)}));
    const std::wstring guid = MorvekGetDocumentGUID(doc.Get());
    doc.Reset();
    DamageAndReopen();
    doc = m_db.GetDocumentByGUID(guid);
    ASSERT_TRUE(doc);

    CMorvekTodoList list(&m_db, L"");
    list.SetDocument(doc.Get());
    EXPECT_FALSE(list.Load());
    EXPECT_TRUE(list.LoadFailed());
    EXPECT_EQ(list.GetTitle(), L"Projects");
    // A look alone writes nothing to it.
    EXPECT_EQ(list.Save([](IQovDocument*) { return TRUE; }, TRUE), MorvekTodoSave::Nothing);

    list.AddRecord(QOVTODOITEMDATA(L"Typed meanwhile", 0, 0));
    EXPECT_EQ(list.Save(), MorvekTodoSave::Rescued);
    const std::wstring rescueTitle = MorvekRescueListTitle(L"Projects");
    EXPECT_NE(rescueTitle.find(L"Projects"), std::wstring::npos);
    ComPtr<IQovDocument> rescue = InboxList(rescueTitle);
    ASSERT_TRUE(rescue);
    EXPECT_EQ(Stored(rescue.Get()), std::vector<std::wstring>{L"Typed meanwhile"});
    list.AddRecord(QOVTODOITEMDATA(L"And more", 0, 0));
    EXPECT_EQ(list.Save(), MorvekTodoSave::Rescued);
    EXPECT_EQ(Stored(rescue.Get()), (std::vector<std::wstring>{L"Typed meanwhile", L"And more"}));
    EXPECT_EQ(Inbox().size(), 2u) << "one list for what was typed";

    // The next session on the same list finds that list again and adds to it, keeping the first's.
    {
        CMorvekTodoList next(&m_db, L"");
        next.SetDocument(doc.Get());
        EXPECT_FALSE(next.Load());
        next.AddRecord(QOVTODOITEMDATA(L"Next session", 0, 0));
        EXPECT_EQ(next.Save(), MorvekTodoSave::Rescued);
        EXPECT_EQ(Stored(rescue.Get()), (std::vector<std::wstring>{L"Typed meanwhile", L"And more", L"Next session"}));
        EXPECT_EQ(Inbox().size(), 2u) << "a list for what was typed in each session";
        next.Close();
    }

    // Read again when asked: still damaged, still untouched.
    EXPECT_FALSE(list.Load());
    QovTodoItemArray records;
    EXPECT_FALSE(MorvekGetTodoItems(doc.Get(), records));
    EXPECT_EQ(Texts(list.Records()), (std::vector<std::wstring>{L"Typed meanwhile", L"And more"}));
}

TEST_F(TodoListModel, TasksGoIntoOtherListsInOneCommitAndNeverIntoOneThatCannotBeRead) {
    ComPtr<IQovDocument> target = NewDoc(MorvekGetTodoListLocation(), L"Target");
    ASSERT_TRUE(MorvekSetTodoItems(target.Get(), {QOVTODOITEMDATA(L"Old", 0, 0)}));
    QOVTODOITEMDATA moved(L"Moved", 0, 0);
    moved.children = {QOVTODOITEMDATA(L"Below", 0, 0)};
    ASSERT_TRUE(MorvekAddTaskToDocument(&m_db, target.Get(), moved, FALSE));
    ASSERT_TRUE(MorvekAddTaskToDocument(&m_db, target.Get(), QOVTODOITEMDATA(L"First", 0, 0), TRUE));
    QovTodoItemArray records;
    ASSERT_TRUE(MorvekGetTodoItems(target.Get(), records));
    EXPECT_EQ(Texts(records), (std::vector<std::wstring>{L"First", L"Old", L"Moved"}));
    ASSERT_EQ(records[2].children.size(), 1u);

    const std::wstring guid = MorvekGetDocumentGUID(target.Get());
    target.Reset();
    DamageAndReopen();
    target = m_db.GetDocumentByGUID(guid);
    EXPECT_FALSE(MorvekAddTaskToDocument(&m_db, target.Get(), moved, FALSE));
    EXPECT_FALSE(MorvekGetTodoItems(target.Get(), records));
}

}  // namespace

TEST_F(TodoListModel, AListDeletedElsewhereKeepsWhatItHeldAndItsLogLinesStillNameIt) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Errands");
    CMorvekTodoList list(&m_db, L"");
    list.SetDocument(doc.Get());
    ASSERT_TRUE(list.Load());
    list.AddRecord(QOVTODOITEMDATA(L"Post the letter", 0, 0));
    ASSERT_TRUE(SUCCEEDED(m_db.GetDatabase()->DeleteObject(CQovBstr(MorvekGetDocumentGUID(doc.Get())))));
    qtest::LogTail log;
    EXPECT_TRUE(list.IsDeleted());
    EXPECT_TRUE(list.ChangedSinceRead());
    // By the title last read: the document has none left to give.
    EXPECT_TRUE(log.Has(L"Failed to read the change stamp of Errands")) << wstr::ToUtf8(log.Text());
    EXPECT_EQ(list.Save(), MorvekTodoSave::Deleted);
    EXPECT_EQ(list.GetTitle(), L"Errands (kept after it was deleted elsewhere)");
    EXPECT_EQ(Stored(list.GetDocument().Get()), std::vector<std::wstring>{L"Post the letter"});
}
