// One list used on two and on three knowledge bases between runs of the sync process: tasks appended
// anywhere, a task completed on one and another edited on the other, the look's colour here and its
// transparency there, all end in the one list on every base, with no conflict copy; where one task
// was changed two ways, only that task is settled and one copy keeps the other side's version.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kbclient/MorvekTodoItems.h"
#include "sync_fixture.h"
#include "winlayer/strings.h"

namespace {

using namespace synct;

class SyncTaskMerge : public SyncProcessTest {
protected:
    // A list as the program makes it: each task stamped when it is made.
    static std::wstring NewList(TestKb& kb, const std::vector<std::wstring>& texts) {
        QovTodoItemArray tasks;
        for (const auto& text : texts) tasks.emplace_back(text, QOV_TODO_START, QOV_PRIORITY_NORMAL);
        return NewGroceries(kb, tasks);
    }
    // A task made the given seconds after now: tasks of different seconds are told apart by that alone.
    static QOVTODOITEMDATA TaskAt(const std::wstring& text, int seconds) {
        QOVTODOITEMDATA task(text, QOV_TODO_START, QOV_PRIORITY_NORMAL);
        task.created = task.modified = task.completed =
            CQovDateTime(static_cast<DATE>(QovGetCurrentTime()) + seconds / 86400.0);
        task.orderKey = QovMakeTodoOrderKey(task.created, 1);
        return task;
    }
    static void EditTasks(TestKb& kb, const std::wstring& guid, const std::function<void(QovTodoItemArray&)>& edit) {
        ComPtr<IQovDocument> doc = kb.Doc(guid);
        ASSERT_TRUE(doc);
        QovTodoItemArray tasks;
        ASSERT_TRUE(MorvekGetTodoItems(doc.Get(), tasks));
        edit(tasks);
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), tasks));
    }
    static void Append(TestKb& kb, const std::wstring& guid, const std::wstring& text) {
        EditTasks(kb, guid, [&](QovTodoItemArray& tasks) { tasks.emplace_back(text, QOV_TODO_START, QOV_PRIORITY_NORMAL); });
    }
    // A list exchanged with that look (null: the one a new list has), given a look on each base and
    // synchronised: one list on each, with the merged look.
    void ExpectLooksMerge(const wchar_t* exchanged, const wchar_t* onA, const wchar_t* onB, const wchar_t* merged) {
        const std::wstring list = NewList(m_a, {L"milk"});
        if (exchanged) ASSERT_HRESULT_SUCCEEDED(m_a.Doc(list)->SetParam(CQovBstr(L"Todo"), CQovBstr(exchanged)));
        ASSERT_EQ(S_OK, Sync(m_a));
        ASSERT_EQ(S_OK, Sync(m_b));
        ASSERT_HRESULT_SUCCEEDED(m_a.Doc(list)->SetParam(CQovBstr(L"Todo"), CQovBstr(onA)));
        ASSERT_HRESULT_SUCCEEDED(m_b.Doc(list)->SetParam(CQovBstr(L"Todo"), CQovBstr(onB)));
        for (TestKb* kb : {&m_a, &m_b, &m_a}) ASSERT_EQ(S_OK, Sync(*kb));
        ExpectOneListOnEvery({&m_a, &m_b}, list, {L"milk"});
        for (TestKb* kb : {&m_a, &m_b}) {
            CQovBstr look;
            ASSERT_HRESULT_SUCCEEDED(kb->Doc(list)->GetParam(CQovBstr(L"Todo"), look.Address()));
            EXPECT_EQ(merged, look.Text());
        }
    }
    // Every base holds just this list, alike, with these tasks (a "*" after a completed one).
    void ExpectOneListOnEvery(const std::vector<TestKb*>& kbs, const std::wstring& guid,
                              const std::vector<std::wstring>& tasks) {
        for (TestKb* kb : kbs) {
            SCOPED_TRACE(wstr::ToUtf8(kb->path));
            EXPECT_EQ(std::vector<std::wstring>{L"Groceries"}, kb->Titles());
            const auto docs = kb->Documents();
            ASSERT_EQ(1u, docs.count(guid));
            std::vector<std::wstring> shown;
            for (const auto& task : docs.at(guid).todoItems)
                shown.push_back(task.text + (task.completion == QOV_TODO_DONE ? L"*" : L""));
            EXPECT_EQ(tasks, shown);
            EXPECT_EQ(kbs.front()->Snapshot(), kb->Snapshot());
        }
    }
    // "Groceries" [t, bread] and "Errands" [tea] exchanged; A moves t to "Errands" (and completes it
    // there, when asked) while B edits it in "Groceries"; the bases sync in turn, the mover first or second.
    // Where each also retitles Groceries its own way, the merge that keeps t makes a conflict copy too.
    void ExpectMovedAndEditedTaskEndsInOneList(bool moverFirst, bool completeThere = false, bool typeBelow = false,
                                               bool titleBothWays = false) {
        const std::wstring groceries = NewGroceries(m_a, {TaskAt(L"t", 0), TaskAt(L"bread", 1)});
        const std::wstring errands = NewGroceries(m_a, {TaskAt(L"tea", 2)});
        ASSERT_HRESULT_SUCCEEDED(m_a.Doc(errands)->put_Title(CQovBstr(L"Errands")));
        ASSERT_EQ(S_OK, Sync(m_a));
        ASSERT_EQ(S_OK, Sync(m_b));
        QOVTODOITEMDATA moved;
        ASSERT_NO_FATAL_FAILURE(EditTasks(m_a, groceries, [&](QovTodoItemArray& tasks) {
            moved = tasks[0];
            tasks.erase(tasks.begin());
        }));
        ASSERT_NO_FATAL_FAILURE(EditTasks(m_a, errands, [&](QovTodoItemArray& tasks) {
            tasks.push_back(moved);
            if (completeThere) tasks.back().completion = QOV_TODO_DONE;
        }));
        ASSERT_NO_FATAL_FAILURE(EditTasks(m_b, groceries, [typeBelow](QovTodoItemArray& tasks) {
            tasks[0].text = L"t edited";
            tasks[0].priority = QOV_PRIORITY_URGENT;
            tasks[0].modified = QovGetCurrentTime();
            if (typeBelow) tasks[0].children.push_back(TaskAt(L"sub", 3));
        }));
        if (titleBothWays) {
            ASSERT_HRESULT_SUCCEEDED(m_a.Doc(groceries)->put_Title(CQovBstr(L"Groceries A")));
            ASSERT_HRESULT_SUCCEEDED(m_b.Doc(groceries)->put_Title(CQovBstr(L"Groceries B")));
        }
        TestKb* const first = moverFirst ? &m_a : &m_b;
        TestKb* const second = moverFirst ? &m_b : &m_a;
        for (TestKb* kb : {first, second, first, second}) ASSERT_EQ(S_OK, Sync(*kb));
        for (TestKb* kb : {&m_a, &m_b}) {
            SCOPED_TRACE(wstr::ToUtf8(kb->path));
            // The second to sync merges, and keeps its own title.
            using Titles = std::vector<std::wstring>;
            const Titles titles = !titleBothWays ? Titles{L"Errands", L"Groceries"}
                                  : moverFirst   ? Titles{L"Errands", L"Groceries A (conflict)", L"Groceries B"}
                                                 : Titles{L"Errands", L"Groceries A", L"Groceries B (conflict)"};
            EXPECT_EQ(titles, kb->Titles());
            const auto docs = kb->Documents();
            EXPECT_EQ(typeBelow ? L"sub bread" : L"bread", ShownTasks(docs.at(groceries).todoItems));
            ASSERT_EQ(L"tea t edited", ShownTasks(docs.at(errands).todoItems));
            EXPECT_EQ(QOV_PRIORITY_URGENT, docs.at(errands).todoItems[1].priority);
            EXPECT_EQ(completeThere ? QOV_TODO_DONE : QOV_TODO_START, docs.at(errands).todoItems[1].completion);
            EXPECT_EQ(m_a.Snapshot(), kb->Snapshot());
        }
        ExpectARoundThatWritesNothing();
    }
};

// A step: a base appends a task, or (no text) runs the sync process.
struct Step {
    int kb;
    const wchar_t* append = nullptr;
};

TEST_F(SyncTaskMerge, TasksAppendedBetweenSyncsOnAnyBaseEndInTheOneList) {
    const struct {
        const char* name;
        int bases;
        std::vector<Step> steps;
        std::vector<std::wstring> expected;
    } cases[] = {
        // B appends again before it has taken A's merge of both sides' first appends.
        {"two bases",
         2,
         {{0}, {1}, {1, L"eggs"}, {0, L"apples"}, {1}, {0}, {1, L"butter"}, {1}, {0}, {1}, {0}},
         {L"milk", L"bread", L"eggs", L"apples", L"butter"}},
        {"three bases",
         3,
         {{0}, {1}, {2}, {1, L"eggs"}, {0, L"apples"}, {2, L"jam"}, {1}, {0}, {1, L"butter"}, {2}, {1},
          {2, L"tea"}, {0, L"rice"}, {0}, {2}, {1}, {0}, {2}, {1}},
         {L"milk", L"bread", L"eggs", L"apples", L"jam", L"butter", L"tea", L"rice"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring tag = std::to_wstring(&c - cases);
        std::vector<TestKb*> kbs;
        for (int i = 0; i < c.bases; ++i) kbs.push_back(&NewKb(L"append" + tag + L"_" + std::to_wstring(i)));
        UseTarget(L"appendT" + tag + L"\\");
        const std::wstring list = NewList(*kbs[0], {L"milk", L"bread"});
        for (const Step& step : c.steps) {
            if (step.append)
                ASSERT_NO_FATAL_FAILURE(Append(*kbs[step.kb], list, step.append));
            else
                ASSERT_EQ(S_OK, Sync(*kbs[step.kb]));
        }
        ExpectOneListOnEvery(kbs, list, c.expected);
        for (TestKb* kb : kbs) kb->Close();
    }
}

TEST_F(SyncTaskMerge, ATaskCompletedHereAndAnotherEditedThereAreBothKept) {
    const std::wstring list = NewList(m_a, {L"milk", L"bread"});
    ASSERT_EQ(S_OK, Sync(m_a));
    ASSERT_EQ(S_OK, Sync(m_b));
    EditTasks(m_a, list, [](QovTodoItemArray& tasks) {
        tasks[0].completion = QOV_TODO_DONE;
        tasks[0].completed = tasks[0].modified = QovGetCurrentTime();
    });
    EditTasks(m_b, list, [](QovTodoItemArray& tasks) {
        tasks[1].text = L"rye bread";
        tasks[1].modified = QovGetCurrentTime();
    });
    ASSERT_EQ(S_OK, Sync(m_a));
    ASSERT_EQ(S_OK, Sync(m_b));
    ASSERT_EQ(S_OK, Sync(m_a));
    ExpectOneListOnEvery({&m_a, &m_b}, list, {L"milk*", L"rye bread"});
}

TEST_F(SyncTaskMerge, TheLooksColourHereAndItsTransparencyThereAreBothKept) {
    ExpectLooksMerge(nullptr, L"c=CBFEC5/ts=0/lk=0/mh=112", L"c=FFFFFF/ts=40/lk=0/mh=112", L"c=CBFEC5/ts=40/lk=0/mh=112");
}

// The window writes every entry of the look, defaults too: where the exchanged look had none of
// them, the colour written on one base and the transparency on the other merge.
TEST_F(SyncTaskMerge, TheLooksColourHereAndItsTransparencyThereMergeWhereTheLookHadNoSuchEntries) {
    ExpectLooksMerge(L"c=CBFEC5", L"c=FFFFFF/ts=0/lk=0/mh=112", L"c=CBFEC5/ts=40/lk=0/mh=112",
                     L"c=FFFFFF/ts=40/lk=0/mh=112");
}

// A removes t1 and adds t4, B adds t3 below t1: t1 goes, t3 takes its place and A's t4 stands beside
// them, with no conflict copy (A's version adds nothing); A's later edit of t4 merges into the list.
TEST_F(SyncTaskMerge, ATaskAddedBelowOneRemovedElsewhereTakesItsPlaceAndMakesNoCopy) {
    const std::wstring list = NewGroceries(m_a, {TaskAt(L"t1", 0), TaskAt(L"t2", 1)});
    ASSERT_EQ(S_OK, Sync(m_a));
    ASSERT_EQ(S_OK, Sync(m_b));
    ASSERT_NO_FATAL_FAILURE(EditTasks(m_a, list, [](QovTodoItemArray& tasks) {
        tasks.erase(tasks.begin());
        tasks.push_back(TaskAt(L"t4", 4));
    }));
    ASSERT_NO_FATAL_FAILURE(
        EditTasks(m_b, list, [](QovTodoItemArray& tasks) { tasks[0].children.push_back(TaskAt(L"t3", 3)); }));
    ASSERT_EQ(S_OK, Sync(m_a));
    ASSERT_EQ(S_OK, Sync(m_b));
    EXPECT_EQ(L"t2 t3 t4", ShownTasks(m_b.Documents().at(list).todoItems));
    // A edits t4 before it has taken B's list.
    ASSERT_NO_FATAL_FAILURE(EditTasks(m_a, list, [](QovTodoItemArray& tasks) {
        tasks.back().text = L"t4 edited";
        tasks.back().modified = QovGetCurrentTime();
    }));
    for (TestKb* kb : {&m_a, &m_b, &m_a, &m_b}) ASSERT_EQ(S_OK, Sync(*kb));

    for (TestKb* kb : {&m_a, &m_b}) {
        SCOPED_TRACE(wstr::ToUtf8(kb->path));
        EXPECT_EQ((std::vector<std::wstring>{L"Groceries"}), kb->Titles());
        EXPECT_EQ(L"t2 t3 t4 edited", ShownTasks(kb->Documents().at(list).todoItems));
        EXPECT_EQ(m_a.Snapshot(), kb->Snapshot());
    }
    ExpectARoundThatWritesNothing();
}

// A task moved to another list on one base and edited in its old list on the other ends in the list
// it was moved to, with the edit, whichever base syncs first.
TEST_F(SyncTaskMerge, ATaskMovedToAnotherListHereAndEditedThereEndsMovedWithTheEdit_MoverFirst) {
    ExpectMovedAndEditedTaskEndsInOneList(true);
}

TEST_F(SyncTaskMerge, ATaskMovedToAnotherListHereAndEditedThereEndsMovedWithTheEdit_EditorFirst) {
    ExpectMovedAndEditedTaskEndsInOneList(false);
}

// The moved copy changed too, in another field: it has both changes.
TEST_F(SyncTaskMerge, ATaskMovedAndCompletedHereAndEditedThereEndsMovedWithBothChanges) {
    ExpectMovedAndEditedTaskEndsInOneList(false, true);
}

// A task typed below it in the list it left was never moved: it stays there, in its place.
TEST_F(SyncTaskMerge, ATaskTypedBelowAMovedTaskInTheListItLeftStaysThere) {
    ExpectMovedAndEditedTaskEndsInOneList(true, false, true);
}

// A merge that settles the list's title for one side and keeps a conflict copy still folds the task
// it kept: the copy holds the other side's version, the moved task stands in Errands alone.
TEST_F(SyncTaskMerge, ATaskMovedHereAndEditedThereEndsMovedWhenTheListWasRetitledBothWays_MoverFirst) {
    ExpectMovedAndEditedTaskEndsInOneList(true, false, false, true);
}

TEST_F(SyncTaskMerge, ATaskMovedHereAndEditedThereEndsMovedWhenTheListWasRetitledBothWays_EditorFirst) {
    ExpectMovedAndEditedTaskEndsInOneList(false, false, false, true);
}

// A folder each, the files carried by hand (as a replicating tool would, one list at a time): "p"
// with its sub-task "c" moved from Groceries to Errands on A while B edits p or c, or moves p down, in
// Groceries (and A, in one case, p's text in Errands). The
// merge of Groceries keeps the edited task, in whichever run and on whichever base it happens; the
// base that first holds both lists folds it into its copy in Errands, even when that list comes to it
// runs later or went out before the merge. Every base then has it there alone, with the edit.
TEST_F(SyncTaskMerge, ATaskMovedHereAndEditedThereFoldsWhereBothListsFirstMeetHoweverLate) {
    enum Act { SyncA, SyncB, GroceriesToA, GroceriesToB, ErrandsToB };
    // What B does: p's text and priority, c's, or p moved down below bread (another order key); or p's
    // text while A changes it too in Errands.
    enum Edit { Task, SubTask, MoveDown, BothWays };
    const struct {
        const char* name;
        Edit edit;
        std::vector<Act> acts;
        const wchar_t* errands;
    } cases[] = {
        // The mover sent the move before the edit came: its merge takes B's list as it is.
        {"the mover merges after it sent the move", Task, {SyncA, SyncB, GroceriesToA, SyncA}, L"tea p edited >c"},
        {"the mover merges a sub-task's edit after it sent the move", SubTask, {SyncA, SyncB, GroceriesToA, SyncA},
         L"tea p >c edited"},
        // Where it stands in Groceries says nothing of where it stands in Errands.
        {"the mover merges a Move Down after it sent the move", MoveDown, {SyncA, SyncB, GroceriesToA, SyncA},
         L"tea p >c"},
        // Errands keeps its own text; Groceries as it stood, with B's, is kept in a conflict copy.
        {"the mover merges a text changed both ways", BothWays, {SyncA, SyncB, GroceriesToA, SyncA},
         L"tea p moved >c"},
        // B's merge keeps its edit and sends it; Errands comes to it a run later.
        {"the editor merges before the list it went to comes", Task,
         {SyncA, SyncB, GroceriesToB, SyncB, ErrandsToB, SyncB}, L"tea p edited >c"},
        {"the editor merges a sub-task's edit before the list it went to comes", SubTask,
         {SyncA, SyncB, GroceriesToB, SyncB, ErrandsToB, SyncB}, L"tea p >c edited"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring tag = std::to_wstring(&c - cases);
        TestKb& a = NewKb(L"moveA" + tag);
        TestKb& b = NewKb(L"moveB" + tag);
        UseTarget(L"moveFB" + tag + L"\\");
        const std::wstring folderB = m_target;
        UseTarget(L"moveFA" + tag + L"\\");
        const std::wstring folderA = m_target;
        auto sync = [&](TestKb& kb, const std::wstring& folder) {
            SetSetting(L"TargetFolder", folder);
            ASSERT_EQ(S_OK, Sync(kb));
        };
        auto carry = [&](const std::wstring& from, const std::wstring& to, const std::wstring& guid) {
            const std::wstring name = SyncFileNameOf(guid);
            ASSERT_TRUE(::CopyFileW((from + name).c_str(), (to + name).c_str(), FALSE)) << wstr::ToUtf8(name);
        };
        QOVTODOITEMDATA p = TaskAt(L"p", 0);
        p.children.push_back(TaskAt(L"c", 1));
        const std::wstring groceries = NewGroceries(a, {p, TaskAt(L"bread", 2)});
        const std::wstring errands = NewGroceries(a, {TaskAt(L"tea", 3)});
        ASSERT_HRESULT_SUCCEEDED(a.Doc(errands)->put_Title(CQovBstr(L"Errands")));
        ASSERT_NO_FATAL_FAILURE(sync(a, folderA));
        for (const auto& guid : {groceries, errands}) ASSERT_NO_FATAL_FAILURE(carry(folderA, folderB, guid));
        ASSERT_NO_FATAL_FAILURE(sync(b, folderB));
        QOVTODOITEMDATA moved;
        ASSERT_NO_FATAL_FAILURE(EditTasks(a, groceries, [&](QovTodoItemArray& tasks) {
            moved = tasks[0];
            tasks.erase(tasks.begin());
        }));
        ASSERT_NO_FATAL_FAILURE(EditTasks(a, errands, [&](QovTodoItemArray& tasks) {
            tasks.push_back(moved);
            if (c.edit == BothWays) tasks.back().text = L"p moved";
        }));
        ASSERT_NO_FATAL_FAILURE(EditTasks(b, groceries, [&](QovTodoItemArray& tasks) {
            if (c.edit == MoveDown) {
                std::swap(tasks[0], tasks[1]);
                std::swap(tasks[0].orderKey, tasks[1].orderKey);
                return;
            }
            QOVTODOITEMDATA& edited = c.edit == SubTask ? tasks[0].children[0] : tasks[0];
            edited.text += L" edited";
            edited.priority = QOV_PRIORITY_URGENT;
            edited.modified = QovGetCurrentTime();
        }));
        for (Act act : c.acts) switch (act) {
            case SyncA: ASSERT_NO_FATAL_FAILURE(sync(a, folderA)); break;
            case SyncB: ASSERT_NO_FATAL_FAILURE(sync(b, folderB)); break;
            case GroceriesToA: ASSERT_NO_FATAL_FAILURE(carry(folderB, folderA, groceries)); break;
            case GroceriesToB: ASSERT_NO_FATAL_FAILURE(carry(folderA, folderB, groceries)); break;
            case ErrandsToB: ASSERT_NO_FATAL_FAILURE(carry(folderA, folderB, errands)); break;
            }
        // Quiet rounds, each folder carried whole to the other after its base's run.
        auto carryAll = [&](const std::wstring& from, const std::wstring& to) {
            WIN32_FIND_DATAW fd;
            HANDLE h = ::FindFirstFileW((from + L"*.qovsync").c_str(), &fd);
            ASSERT_NE(INVALID_HANDLE_VALUE, h);
            do {
                const std::wstring guid = SyncGuidOfFileName(fd.cFileName);
                if (!guid.empty()) ASSERT_NO_FATAL_FAILURE(carry(from, to, guid));
            } while (::FindNextFileW(h, &fd));
            ::FindClose(h);
        };
        for (int round = 0; round < 2; ++round) {
            ASSERT_NO_FATAL_FAILURE(sync(a, folderA));
            ASSERT_NO_FATAL_FAILURE(carryAll(folderA, folderB));
            ASSERT_NO_FATAL_FAILURE(sync(b, folderB));
            ASSERT_NO_FATAL_FAILURE(carryAll(folderB, folderA));
        }
        for (TestKb* kb : {&a, &b}) {
            SCOPED_TRACE(wstr::ToUtf8(kb->path));
            const auto docs = kb->Documents();
            if (c.edit == BothWays) {
                EXPECT_EQ((std::vector<std::wstring>{L"Errands", L"Groceries", L"Groceries (conflict)"}), kb->Titles());
                for (const auto& [guid, doc] : docs)
                    if (doc.title == L"Groceries (conflict)")
                        EXPECT_NE(std::wstring::npos, ShownTasks(doc.todoItems).find(L"p edited"));
            } else {
                EXPECT_EQ((std::vector<std::wstring>{L"Errands", L"Groceries"}), kb->Titles());
            }
            EXPECT_EQ(L"bread", ShownTasks(docs.at(groceries).todoItems));
            ASSERT_EQ(c.errands, ShownTasks(docs.at(errands).todoItems));
            const QOVTODOITEMDATA& task = docs.at(errands).todoItems[1];
            if (c.edit != MoveDown) EXPECT_EQ(QOV_PRIORITY_URGENT, (c.edit == SubTask ? task.children[0] : task).priority);
            EXPECT_EQ(p.orderKey, task.orderKey);
            EXPECT_EQ(a.Snapshot(), kb->Snapshot());
        }
        a.Close();
        b.Close();
    }
}

// A copy of the task that another list held before (as Copy to tomorrow keeps the stamp) is another
// task: a task deleted here and edited there stays in its list, and the copy stays as it was.
TEST_F(SyncTaskMerge, ATaskDeletedHereAndEditedThereLeavesAnOlderCopyOfItAlone) {
    const QOVTODOITEMDATA t = TaskAt(L"t", 0);
    const std::wstring groceries = NewGroceries(m_a, {t, TaskAt(L"bread", 1)});
    const std::wstring tomorrow = NewGroceries(m_a, {t});
    ASSERT_HRESULT_SUCCEEDED(m_a.Doc(tomorrow)->put_Title(CQovBstr(L"Tomorrow")));
    ASSERT_EQ(S_OK, Sync(m_a));
    ASSERT_EQ(S_OK, Sync(m_b));
    ASSERT_NO_FATAL_FAILURE(EditTasks(m_a, groceries, [](QovTodoItemArray& tasks) { tasks.erase(tasks.begin()); }));
    ASSERT_NO_FATAL_FAILURE(EditTasks(m_b, groceries, [](QovTodoItemArray& tasks) {
        tasks[0].text = L"t edited";
        tasks[0].modified = QovGetCurrentTime();
    }));
    for (TestKb* kb : {&m_a, &m_b, &m_a}) ASSERT_EQ(S_OK, Sync(*kb));
    for (TestKb* kb : {&m_a, &m_b}) {
        SCOPED_TRACE(wstr::ToUtf8(kb->path));
        const auto docs = kb->Documents();
        EXPECT_EQ(L"t edited bread", ShownTasks(docs.at(groceries).todoItems));
        EXPECT_EQ(L"t", ShownTasks(docs.at(tomorrow).todoItems));
        EXPECT_EQ(m_a.Snapshot(), kb->Snapshot());
    }
    ExpectARoundThatWritesNothing();
}

}  // namespace
