// The three-way merge of a task list and of a parameter value: each case is merged both ways round,
// which must give the same list, and a conflict only where one task or one entry was changed two ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kbclient/MorvekTodoMerge.h"
#include "winlayer/strings.h"

namespace {

// A task known by a number: made that many seconds after a fixed moment, with the order key the
// program would give it then.
const DATE kDay = 46000.0;
CQovDateTime MadeAt(int id) { return CQovDateTime(kDay + id / 86400.0); }
long long SecondOfTask(const QOVTODOITEMDATA& task) { return std::llround(static_cast<DATE>(task.created) * 86400.0); }

QOVTODOITEMDATA Task(int id, const std::wstring& text) {
    QOVTODOITEMDATA task = QOVTODOITEMDATA::FieldsOf(QOVTODOITEMDATA());
    task.text = text;
    task.created = task.modified = task.completed = MadeAt(id);
    task.orderKey = QovMakeTodoOrderKey(task.created, 1);
    return task;
}

// milk (oat below it), bread, tea, and jam made in the same second as tea.
QovTodoItemArray Base() {
    QovTodoItemArray tasks{Task(1, L"milk"), Task(3, L"bread"), Task(4, L"tea"), Task(4, L"jam")};
    tasks[3].orderKey += 1;
    tasks[0].children.push_back(Task(2, L"oat"));
    return tasks;
}

// The task of the given text, wherever it stands; the siblings it stands among.
QOVTODOITEMDATA* Find(QovTodoItemArray& tasks, const std::wstring& text, QovTodoItemArray** among = nullptr,
                      bool needed = true) {
    std::vector<QovTodoItemArray*> stack{&tasks};
    while (!stack.empty()) {
        QovTodoItemArray* level = stack.back();
        stack.pop_back();
        for (QOVTODOITEMDATA& task : *level) {
            if (task.text == text) {
                if (among) *among = level;
                return &task;
            }
            stack.push_back(&task.children);
        }
    }
    if (needed) ADD_FAILURE() << "no task " << wstr::ToUtf8(text);
    return nullptr;
}

using Edit = std::function<void(QovTodoItemArray&)>;

// What a user does, as the task tree does it. Each edit stamps modified later than the one before.
DATE g_clock = kDay + 1;
void Touch(QOVTODOITEMDATA& task) { task.modified = CQovDateTime(g_clock += 0.001); }

// An empty parent: at the top.
Edit Add(const std::wstring& parent, int id, const std::wstring& text) {
    return [=](QovTodoItemArray& t) { (parent.empty() ? t : Find(t, parent)->children).push_back(Task(id, text)); };
}
Edit Retext(const std::wstring& text, const std::wstring& to) {
    return [=](QovTodoItemArray& t) {
        QOVTODOITEMDATA* task = Find(t, text);
        task->text = to;
        Touch(*task);
    };
}
Edit Complete(const std::wstring& text) {
    return [=](QovTodoItemArray& t) {
        QOVTODOITEMDATA* task = Find(t, text);
        task->completion = QOV_TODO_DONE;
        task->completed = CQovDateTime(g_clock += 0.001);
        Touch(*task);
    };
}
Edit Prioritise(const std::wstring& text) {
    return [=](QovTodoItemArray& t) { Find(t, text)->priority = QOV_PRIORITY_URGENT_IMPORTANT; };
}
// Move Up or Down: two siblings swap their order keys.
Edit Swap(const std::wstring& one, const std::wstring& other) {
    return [=](QovTodoItemArray& t) { std::swap(Find(t, one)->orderKey, Find(t, other)->orderKey); };
}
Edit Remove(const std::wstring& text) {
    return [=](QovTodoItemArray& t) {
        QovTodoItemArray* among = nullptr;
        QOVTODOITEMDATA* task = Find(t, text, &among);
        among->erase(among->begin() + (task - among->data()));
    };
}
// Indent below a task (an empty parent: outdent to the top).
Edit MoveBelow(const std::wstring& text, const std::wstring& parent) {
    return [=](QovTodoItemArray& t) {
        QOVTODOITEMDATA moved = *Find(t, text);
        Remove(text)(t);
        (parent.empty() ? t : Find(t, parent)->children).push_back(moved);
    };
}
Edit Both(Edit one, Edit other) {
    return [=](QovTodoItemArray& t) {
        one(t);
        other(t);
    };
}

// Preorder: ">" for each level down, "*" for a completed task.
std::string Shown(const QovTodoItemArray& tasks) {
    std::string out;
    std::vector<std::pair<const QOVTODOITEMDATA*, int>> stack;
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it) stack.emplace_back(&*it, 0);
    while (!stack.empty()) {
        const auto [task, level] = stack.back();
        stack.pop_back();
        out += (out.empty() ? "" : " ") + std::string(static_cast<size_t>(level), '>') + wstr::ToUtf8(task->text) +
               (task->completion == QOV_TODO_DONE ? "*" : "");
        for (auto it = task->children.rbegin(); it != task->children.rend(); ++it) stack.emplace_back(&*it, level + 1);
    }
    return out;
}

// Merged both ways round: the same list, or a conflict both ways (reported as "conflict").
std::string Merged(const QovTodoItemArray& base, const QovTodoItemArray& mine, const QovTodoItemArray& theirs,
                   QovTodoItemArray* result = nullptr) {
    QovTodoItemArray one, other;
    std::wstring why;
    const bool ok = MorvekMergeTodoItems(base, mine, theirs, one, &why);
    EXPECT_EQ(ok, MorvekMergeTodoItems(base, theirs, mine, other)) << "merged only one way round";
    if (!ok) {
        EXPECT_TRUE(one.empty());
        EXPECT_FALSE(why.empty());
        return "conflict";
    }
    EXPECT_TRUE(QovSameTodoItems(one, other)) << Shown(one) << " | " << Shown(other);
    if (result) *result = one;
    return Shown(one);
}

// The merge that always gives a list, settled for one side: the same list when the sides are swapped
// and the other side is preferred, a reason exactly where something was settled.
std::string Settled(const QovTodoItemArray& base, const QovTodoItemArray& mine, const QovTodoItemArray& theirs,
                    MorvekPrefer prefer, bool conflict) {
    const MorvekPrefer other = prefer == MorvekPrefer::Mine ? MorvekPrefer::Theirs : MorvekPrefer::Mine;
    QovTodoItemArray one, swapped;
    std::wstring why, whySwapped;
    EXPECT_EQ(!conflict, MorvekSettleTodoItems(base, mine, theirs, prefer, one, &why));
    EXPECT_EQ(!conflict, MorvekSettleTodoItems(base, theirs, mine, other, swapped, &whySwapped));
    EXPECT_EQ(conflict, !why.empty()) << wstr::ToUtf8(why);
    EXPECT_EQ(why.empty(), whySwapped.empty());
    EXPECT_TRUE(QovSameTodoItems(one, swapped)) << Shown(one) << " | " << Shown(swapped);
    return Shown(one);
}

TEST(TodoMerge, TasksMergeOneByOneAndConflictOnlyWhereOneTaskWasChangedTwoWays) {
    const struct {
        const char* name;
        Edit mine, theirs;
        const char* expected;
        // Where they conflict: the list settled for each side.
        const char* preferMine = nullptr;
        const char* preferTheirs = nullptr;
        // Merged without a conflict although one side removed a task the merge keeps: the notes say so.
        bool kept = false;
    } cases[] = {
        {"added on both", Add(L"", 10, L"eggs"), Add(L"", 11, L"apples"),
         "milk >oat bread tea jam eggs apples"},
        {"added alike on both: kept once", Add(L"", 10, L"eggs"), Add(L"", 10, L"eggs"),
         "milk >oat bread tea jam eggs"},
        // One task the common version lacks, changed since on one side: once, the later version.
        {"one task added on both, changed on one", Add(L"", 10, L"eggs"),
         Both(Add(L"", 10, L"eggs"), Retext(L"eggs", L"brown eggs")), "conflict",
         "milk >oat bread tea jam brown eggs", "milk >oat bread tea jam brown eggs"},
        {"one task added on both, below different tasks", Add(L"milk", 10, L"eggs"), Add(L"", 10, L"eggs"),
         "conflict", "milk >oat >eggs bread tea jam", "milk >oat bread tea jam eggs"},
        // Neither changed since it was made: two tasks an older program stamped alike on two machines.
        // Both stay, and only they are in doubt.
        {"two tasks of one stamp and key added", Add(L"", 10, L"eggs"), Add(L"", 10, L"apples"),
         "milk >oat bread tea jam apples eggs", nullptr, nullptr, true},
        {"two tasks of one stamp and key, one added below a task", Add(L"milk", 10, L"soy"), Add(L"", 10, L"apples"),
         "milk >oat >soy bread tea jam apples", nullptr, nullptr, true},
        {"two tasks of one stamp and key added beside other edits",
         Both(Add(L"", 10, L"eggs"), Retext(L"milk", L"oat milk")), Both(Add(L"", 10, L"apples"), Complete(L"bread")),
         "oat milk >oat bread* tea jam apples eggs", nullptr, nullptr, true},
        {"sub-tasks added below one task on both", Add(L"milk", 10, L"soy"), Add(L"milk", 11, L"rice"),
         "milk >oat >soy >rice bread tea jam"},
        {"different tasks edited", Retext(L"milk", L"oat milk"), Retext(L"bread", L"rye"), "oat milk >oat rye tea jam"},
        {"a task completed, another edited", Complete(L"milk"), Retext(L"bread", L"rye"), "milk* >oat rye tea jam"},
        {"one task: text here, completion there", Retext(L"bread", L"rye"), Complete(L"bread"),
         "milk >oat rye* tea jam"},
        {"one task changed alike", Retext(L"bread", L"rye"), Retext(L"bread", L"rye"), "milk >oat rye tea jam"},
        {"one task completed on both at different moments", Complete(L"bread"), Complete(L"bread"),
         "milk >oat bread* tea jam"},
        {"one task changed differently", Retext(L"bread", L"rye"), Retext(L"bread", L"spelt"), "conflict",
         "milk >oat rye tea jam", "milk >oat spelt tea jam"},
        {"one task changed differently, others on each side", Both(Retext(L"bread", L"rye"), Complete(L"milk")),
         Both(Retext(L"bread", L"spelt"), Retext(L"tea", L"green tea")), "conflict", "milk* >oat rye green tea jam",
         "milk* >oat spelt green tea jam"},
        {"one field changed differently, another on one side", Both(Retext(L"bread", L"rye"), Complete(L"rye")),
         Retext(L"bread", L"spelt"), "conflict", "milk >oat rye* tea jam", "milk >oat spelt* tea jam"},
        {"a sub-task changed differently", Retext(L"oat", L"rye"), Retext(L"oat", L"spelt"), "conflict",
         "milk >rye bread tea jam", "milk >spelt bread tea jam"},
        {"moved down, the task edited", Swap(L"bread", L"tea"), Retext(L"bread", L"rye"), "milk >oat tea rye jam"},
        {"moved down, another added", Swap(L"milk", L"bread"), Add(L"", 10, L"eggs"),
         "bread milk >oat tea jam eggs"},
        {"one task moved two ways", Swap(L"bread", L"tea"), Swap(L"milk", L"bread"), "conflict",
         "milk >oat tea bread jam", "bread milk >oat tea jam"},
        {"a higher priority sorts first", Prioritise(L"tea"), Add(L"", 10, L"eggs"),
         "tea milk >oat bread jam eggs"},
        {"indented, another edited", MoveBelow(L"bread", L"milk"), Retext(L"tea", L"green tea"),
         "milk >oat >bread green tea jam"},
        {"outdented, the task edited", MoveBelow(L"oat", L""), Retext(L"oat", L"oats"), "milk oats bread tea jam"},
        {"indented below different tasks", MoveBelow(L"tea", L"milk"), MoveBelow(L"tea", L"bread"), "conflict",
         "milk >oat >tea bread jam", "milk >oat bread >tea jam"},
        {"indented below each other", MoveBelow(L"tea", L"bread"), MoveBelow(L"bread", L"tea"), "conflict",
         "milk >oat bread >tea jam", "milk >oat tea >bread jam"},
        {"removed, another edited", Remove(L"bread"), Retext(L"tea", L"green tea"), "milk >oat green tea jam"},
        {"removed on both", Remove(L"bread"), Remove(L"bread"), "milk >oat tea jam"},
        // Removed on one side, changed on the other: the change stays, whichever side is preferred, and
        // the other side's version adds nothing to the list.
        {"removed, the task edited", Remove(L"bread"), Retext(L"bread", L"rye"), "milk >oat rye tea jam", nullptr,
         nullptr, true},
        {"removed, the task completed", Remove(L"bread"), Complete(L"bread"), "milk >oat bread* tea jam", nullptr,
         nullptr, true},
        {"removed, the task moved", Remove(L"bread"), Swap(L"bread", L"tea"), "milk >oat tea bread jam", nullptr,
         nullptr, true},
        {"removed, the task outdented", Remove(L"oat"), MoveBelow(L"oat", L""), "milk oat bread tea jam", nullptr,
         nullptr, true},
        {"a parent removed, a sub-task added below it", Remove(L"milk"), Add(L"milk", 10, L"soy"), "bread tea jam soy",
         nullptr, nullptr, true},
        {"a parent removed beside an addition, a sub-task added below it there",
         Both(Remove(L"milk"), Add(L"", 10, L"eggs")), Add(L"oat", 11, L"soy"), "bread tea jam eggs soy", nullptr,
         nullptr, true},
        {"a parent removed, its sub-task edited", Remove(L"milk"), Retext(L"oat", L"oats"), "oats bread tea jam",
         nullptr, nullptr, true},
        {"a parent removed there, its sub-task indented here", MoveBelow(L"oat", L"bread"), Remove(L"milk"),
         "bread >oat tea jam", nullptr, nullptr, true},
        // Where the removal of its parent put it, as a merge of that removal leaves it: no change of it,
        // unless it went with its parent here.
        {"a sub-task removed, its parent removed there with it standing in its place", Remove(L"oat"),
         Both(MoveBelow(L"oat", L""), Remove(L"milk")), "bread tea jam"},
        {"a parent removed, there the sub-task outdented and the parent removed", Remove(L"milk"),
         Both(MoveBelow(L"oat", L""), Remove(L"milk")), "oat bread tea jam", nullptr, nullptr, true},
        // A task moved below it changes it: kept with the move, as a later merge with an edit of it
        // would bring it back anyway.
        {"a parent removed, another task indented below it", Remove(L"milk"), MoveBelow(L"bread", L"milk"),
         "milk >bread tea jam", nullptr, nullptr, true},
        {"a parent removed, a sub-task added elsewhere", Remove(L"milk"), Add(L"bread", 10, L"rye"),
         "bread >rye tea jam"},
        {"removed and added here, added there", Both(Remove(L"milk"), Add(L"", 10, L"eggs")),
         Add(L"", 11, L"apples"), "bread tea jam eggs apples"},
        // Tea and jam were made in one second: their keys alone tell them apart.
        {"tasks of one second edited", Retext(L"tea", L"green tea"), Complete(L"jam"),
         "milk >oat bread green tea jam*"},
        // A Move Up or Down changes keys alone, an edit the text alone: neither leaves the pairing in doubt.
        {"tasks of one second moved past each other, one edited", Swap(L"tea", L"jam"), Complete(L"jam"),
         "milk >oat bread jam* tea"},
        {"tasks of one second moved past each other, one retexted", Swap(L"tea", L"jam"), Retext(L"tea", L"chai"),
         "milk >oat bread jam chai"},
        {"tasks of one second moved past each other, both retexted",
         Both(Swap(L"tea", L"jam"), Retext(L"milk", L"oat milk")), Both(Retext(L"tea", L"chai"), Retext(L"jam", L"honey")),
         "oat milk >oat bread honey chai"},
        // Of two tasks of one second, one removed and the other retexted and moved on one side: only those
        // tasks are in doubt, kept as that side has them, and everything else merges.
        {"tasks of one second in doubt", Both(Remove(L"jam"), Both(Retext(L"tea", L"chai"), Swap(L"bread", L"chai"))),
         Retext(L"milk", L"oat milk"), "oat milk >oat chai bread", nullptr, nullptr, true},
    };
    const QovTodoItemArray base = Base();
    ASSERT_EQ("milk >oat bread tea jam", Shown(base));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QovTodoItemArray mine = base, theirs = base;
        c.mine(mine);
        c.theirs(theirs);
        EXPECT_EQ(c.expected, Merged(base, mine, theirs));
        const bool conflict = std::string(c.expected) == "conflict";
        for (bool swapped : {false, true}) {
            MorvekMergeNotes notes;
            QovTodoItemArray merged;
            MorvekSettleTodoItems(base, swapped ? theirs : mine, swapped ? mine : theirs, MorvekPrefer::Mine, merged,
                                  notes);
            EXPECT_EQ(conflict, !notes.changedTwoWays.empty()) << wstr::ToUtf8(MorvekMergeNotesText(notes.changedTwoWays));
            EXPECT_EQ(c.kept, !notes.kept.empty()) << wstr::ToUtf8(MorvekMergeNotesText(notes.kept));
        }
        for (MorvekPrefer prefer : {MorvekPrefer::Mine, MorvekPrefer::Theirs}) {
            SCOPED_TRACE(prefer == MorvekPrefer::Mine ? "settled for mine" : "settled for theirs");
            const char* settled = !conflict ? c.expected : prefer == MorvekPrefer::Mine ? c.preferMine : c.preferTheirs;
            ASSERT_TRUE(settled);
            EXPECT_EQ(settled, Settled(base, mine, theirs, prefer, conflict));
        }
    }
}

// Tasks as the program makes them, all in one second (as typing quickly makes them).
QovTodoItemArray TypedInOneSecond(const std::vector<std::wstring>& texts) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        QovTodoItemArray tasks;
        for (const std::wstring& text : texts) tasks.emplace_back(text, QOV_TODO_START, QOV_PRIORITY_NORMAL);
        if (SecondOfTask(tasks.front()) == SecondOfTask(tasks.back())) return tasks;
    }
    ADD_FAILURE() << "no second held all the tasks";
    return {};
}

TEST(TodoMerge, TasksTypedWithinOneSecondAreToldApartOnOneMachineAndOnTwo) {
    // Moved on one machine, edited on the other.
    const QovTodoItemArray base = TypedInOneSecond({L"milk", L"bread", L"eggs"});
    ASSERT_EQ("milk bread eggs", Shown(base));
    QovTodoItemArray moved = base, edited = base;
    Swap(L"milk", L"bread")(moved);
    Retext(L"milk", L"oat milk")(edited);
    Complete(L"eggs")(edited);
    EXPECT_EQ("bread oat milk eggs*", Merged(base, moved, edited));
    Swap(L"bread", L"eggs")(edited);
    EXPECT_EQ("conflict", Merged(base, moved, edited)) << "bread moved two ways";

    // Typed on two machines in one second, where their counters gave the same order key.
    QovTodoItemArray typed = TypedInOneSecond({L"from A", L"from B"});
    typed[1].orderKey = typed[0].orderKey;
    const QovTodoItemArray onA{typed[0]}, onB{typed[1]};
    EXPECT_EQ("from A from B", Merged({}, onA, onB));
    // The same task, brought to both and changed on one, is still one task (whose change cannot be told).
    QovTodoItemArray changed = onA;
    Retext(L"from A", L"from A, changed")(changed);
    QovTodoItemArray settled;
    EXPECT_FALSE(MorvekSettleTodoItems({}, onA, changed, MorvekPrefer::Mine, settled));
    EXPECT_EQ(1u, settled.size()) << Shown(settled);
}

// A Move to another list removes the task here: the notes give the task kept with the edit, by the
// stamp it is found by in the list it went to.
TEST(TodoMerge, ATaskKeptAlthoughOneSideRemovedItIsGivenAsMerged) {
    const QovTodoItemArray base = Base();
    QovTodoItemArray moved = base, edited = base;
    Remove(L"bread")(moved);
    Add(L"milk", 10, L"soy")(moved);
    Retext(L"bread", L"rye")(edited);
    Remove(L"milk")(edited);
    for (MorvekPrefer prefer : {MorvekPrefer::Mine, MorvekPrefer::Theirs}) {
        MorvekMergeNotes notes;
        QovTodoItemArray merged;
        ASSERT_TRUE(MorvekSettleTodoItems(base, moved, edited, prefer, merged, notes));
        EXPECT_EQ("rye tea jam soy", Shown(merged));
        EXPECT_EQ(2u, notes.kept.size()) << wstr::ToUtf8(MorvekMergeNotesText(notes.kept));
        ASSERT_EQ(2u, notes.keptTasks.size());
        EXPECT_EQ("rye soy", Shown(notes.keptTasks));
        EXPECT_EQ(static_cast<DATE>(Find(const_cast<QovTodoItemArray&>(base), L"bread")->created),
                  static_cast<DATE>(notes.keptTasks[0].created));
    }
}

TEST(TodoMerge, ATaskChangedOnBothSidesIsStampedWithTheLaterChange) {
    const QovTodoItemArray base = Base();
    QovTodoItemArray mine = base, theirs = base, merged;
    Retext(L"bread", L"rye")(mine);
    Complete(L"bread")(theirs);
    ASSERT_EQ("milk >oat rye* tea jam", Merged(base, mine, theirs, &merged));
    const QOVTODOITEMDATA* task = Find(merged, L"rye");
    EXPECT_EQ(static_cast<DATE>(Find(theirs, L"bread")->modified), static_cast<DATE>(task->modified));
    EXPECT_EQ(static_cast<DATE>(Find(theirs, L"bread")->completed), static_cast<DATE>(task->completed));
}

// Both sides append between syncs: the merge one side made, met by the other's next append, is no
// conflict, and every side ends with every task.
TEST(TodoMerge, TheNextRoundAfterAMergeOfAppendsMergesAgain) {
    const QovTodoItemArray first{Task(1, L"milk"), Task(2, L"bread")};
    QovTodoItemArray b = first, a = first;
    Add(L"", 10, L"eggs")(b);
    Add(L"", 11, L"apples")(a);
    QovTodoItemArray atA;
    ASSERT_EQ("milk bread eggs apples", Merged(first, a, b, &atA));
    QovTodoItemArray laterB = b;  // B appends again before it takes A's merge
    Add(L"", 12, L"butter")(laterB);
    QovTodoItemArray atB;
    ASSERT_EQ("milk bread eggs apples butter", Merged(b, laterB, atA, &atB));
    // A, which changed nothing since its merge, takes B's version whole.
    EXPECT_EQ("milk bread eggs apples butter", Merged(atA, atA, atB));
}

// The siblings of every level in the order the list shows them (order keys here are all different).
void SortShown(QovTodoItemArray& tasks) {
    std::vector<QovTodoItemArray*> stack{&tasks};
    while (!stack.empty()) {
        QovTodoItemArray* level = stack.back();
        stack.pop_back();
        std::sort(level->begin(), level->end(), [](const QOVTODOITEMDATA& a, const QOVTODOITEMDATA& b) {
            return a.priority != b.priority ? a.priority > b.priority : a.orderKey < b.orderKey;
        });
        for (QOVTODOITEMDATA& task : *level) stack.push_back(&task.children);
    }
}

// Random edits, each side only to tasks of its own (those of the common version dealt out, and those
// it adds), merge into what both sides' edits give one after the other. Tasks share a second two by
// two, as tasks typed quickly do, and are moved past each other; with odd seeds their stamps are finer
// than a second, as the program makes them. Only one side indents or outdents, so no loop can arise.
TEST(TodoMerge, RandomEditsOfDifferentTasksMergeIntoBothSidesEdits) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](size_t n) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
        std::map<std::wstring, int> owner;  // by text, which stays unique
        int made = 0;
        auto newTask = [&](int side) {
            const int id = ++made;
            QOVTODOITEMDATA task = Task(id / 2, L"t" + std::to_wstring(id));  // two tasks a second
            task.orderKey += id;
            if (seed % 2)
                task.created = task.modified = task.completed = CQovDateTime(kDay + (id / 2 + (id % 2 + 1) * 0.1) / 86400);
            owner[task.text] = side;
            return task;
        };
        QovTodoItemArray base;
        for (int i = 0; i < 12; ++i) {
            QOVTODOITEMDATA task = newTask(static_cast<int>(pick(2)));
            std::vector<std::wstring> texts;
            for (const auto& [text, side] : owner)
                if (text != task.text) texts.push_back(text);
            if (texts.empty() || pick(3) == 0)
                base.push_back(task);
            else
                Find(base, texts[pick(texts.size())])->children.push_back(task);
        }
        const int mover = static_cast<int>(pick(2));
        std::vector<Edit> edits[2];
        QovTodoItemArray sides[2] = {base, base};
        for (int side = 0; side < 2; ++side)
            for (int n = static_cast<int>(pick(6)); n > 0; --n) {
                QovTodoItemArray& tree = sides[side];
                std::vector<std::wstring> own;
                for (const auto& [text, who] : owner)
                    if (who == side && Find(tree, text, nullptr, false)) own.push_back(text);
                if (own.empty()) break;
                const std::wstring text = own[pick(own.size())];
                QovTodoItemArray* among = nullptr;
                QOVTODOITEMDATA* task = Find(tree, text, &among);
                Edit edit;
                switch (pick(7)) {
                case 0: {
                    const std::wstring to = text + L"+";
                    owner[to] = side;
                    edit = [text, to, when = g_clock += 0.001](QovTodoItemArray& t) {
                        Find(t, text)->text = to;
                        Find(t, to)->modified = CQovDateTime(when);
                    };
                    break;
                }
                case 1:
                    edit = [text, when = g_clock += 0.001](QovTodoItemArray& t) {
                        QOVTODOITEMDATA* done = Find(t, text);
                        done->completion = QOV_TODO_DONE;
                        done->completed = done->modified = CQovDateTime(when);
                    };
                    break;
                case 2: edit = [text, p = static_cast<int>(pick(5)) - 1](QovTodoItemArray& t) { Find(t, text)->priority = p; }; break;
                case 3: {
                    // Move Up or Down past an own sibling, of its second or another.
                    std::vector<std::wstring> past;
                    for (const QOVTODOITEMDATA& sibling : *among)
                        if (owner[sibling.text] == side && sibling.text != task->text) past.push_back(sibling.text);
                    if (!past.empty()) edit = Swap(text, past[pick(past.size())]);
                    break;
                }
                case 4: {
                    const QOVTODOITEMDATA added = newTask(side);
                    edit = [text, added, top = pick(3) == 0](QovTodoItemArray& t) {
                        (top ? t : Find(t, text)->children).push_back(added);
                    };
                    break;
                }
                case 5:
                    if (task->children.empty()) edit = Remove(text);
                    break;
                default:
                    if (side != mover) break;
                    // Below an own task outside its own subtree, or to the top.
                    std::vector<std::wstring> below{L""};
                    for (const std::wstring& other : own) {
                        QovTodoItemArray inside{*task};
                        if (!Find(inside, other, nullptr, false)) below.push_back(other);
                    }
                    const std::wstring to = below[pick(below.size())];
                    edit = MoveBelow(text, to);
                }
                if (!edit) continue;
                edit(tree);
                edits[side].push_back(edit);
            }
        // As the program's tree keeps them.
        for (QovTodoItemArray& tree : sides) SortShown(tree);
        QovTodoItemArray expected = base;
        for (const auto& side : edits)
            for (const Edit& edit : side) edit(expected);
        SortShown(expected);
        QovTodoItemArray merged;
        ASSERT_EQ(Shown(expected), Merged(base, sides[0], sides[1], &merged))
            << Shown(base) << " | " << Shown(sides[0]) << " | " << Shown(sides[1]);
        EXPECT_TRUE(QovSameTodoItems(expected, merged));
    }
}

// The texts of every task, parents before their children.
std::vector<std::wstring> AllTexts(const QovTodoItemArray& tasks) {
    std::vector<std::wstring> texts;
    std::vector<const QovTodoItemArray*> stack{&tasks};
    while (!stack.empty()) {
        const QovTodoItemArray* level = stack.back();
        stack.pop_back();
        for (const QOVTODOITEMDATA& task : *level) {
            texts.push_back(task.text);
            stack.push_back(&task.children);
        }
    }
    return texts;
}

// Random edits on both sides, to any task (so the same one is often changed, moved or removed two
// ways): settled for either side, the list is the same whichever side computes it, it is the merge
// itself where nothing conflicts, and every task either side added and still has is in it.
TEST(TodoMerge, RandomEditsOfTheSameTasksSettleAlikeOnBothSidesAndKeepEveryAddition) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](size_t n) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
        const QovTodoItemArray base = Base();
        QovTodoItemArray sides[2] = {base, base};
        int made = 100;
        for (QovTodoItemArray& tree : sides)
            for (int n = 1 + static_cast<int>(pick(5)); n > 0; --n) {
                const std::vector<std::wstring> texts = AllTexts(tree);
                if (texts.empty()) break;
                const std::wstring text = texts[pick(texts.size())];
                switch (pick(5)) {
                case 0: Retext(text, L"r" + std::to_wstring(++made))(tree); break;
                case 1: Complete(text)(tree); break;
                case 2: Add(pick(2) ? text : L"", ++made, L"n" + std::to_wstring(made))(tree); break;
                case 3: Remove(text)(tree); break;
                default: {
                    // Below a task outside its own subtree, or to the top.
                    std::vector<std::wstring> below{L""};
                    QovTodoItemArray inside{*Find(tree, text)};
                    for (const std::wstring& other : texts)
                        if (!Find(inside, other, nullptr, false)) below.push_back(other);
                    MoveBelow(text, below[pick(below.size())])(tree);
                }
                }
            }
        QovTodoItemArray merged;
        const bool clean = MorvekMergeTodoItems(base, sides[0], sides[1], merged);
        for (MorvekPrefer prefer : {MorvekPrefer::Mine, MorvekPrefer::Theirs}) {
            SCOPED_TRACE(prefer == MorvekPrefer::Mine ? "settled for mine" : "settled for theirs");
            QovTodoItemArray settled;
            const std::string shown = Settled(base, sides[0], sides[1], prefer, !clean);
            MorvekSettleTodoItems(base, sides[0], sides[1], prefer, settled);
            if (clean) EXPECT_EQ(Shown(merged), shown);
            const std::vector<std::wstring> kept = AllTexts(settled), had = AllTexts(base);
            for (const QovTodoItemArray& side : sides)
                for (const std::wstring& text : AllTexts(side))
                    if (std::find(had.begin(), had.end(), text) == had.end() && text[0] == L'n')
                        EXPECT_NE(std::find(kept.begin(), kept.end(), text), kept.end())
                            << wstr::ToUtf8(text) << " is gone: " << Shown(base) << " | " << Shown(sides[0]) << " | "
                            << Shown(sides[1]) << " -> " << shown;
        }
    }
}

TEST(TodoMerge, ParameterValuesMergeWholeOrTheLookEntryByEntry) {
    const std::wstring look = L"c=CBFEC5/ts=0/lk=0/mh=112";
    const struct {
        const char* name;
        const wchar_t* param;
        const wchar_t *base, *mine, *theirs;  // null: no such parameter
        const wchar_t* expected;              // null: not present; "!": conflict
        // On a conflict, settled for mine and for theirs (null: not present).
        const wchar_t* preferMine = nullptr;
        const wchar_t* preferTheirs = nullptr;
    } cases[] = {
        {"the colour here, the transparency there", L"Todo", look.c_str(), L"c=FFFFFF/ts=0/lk=0/mh=112",
         L"c=CBFEC5/ts=40/lk=0/mh=112", L"c=FFFFFF/ts=40/lk=0/mh=112"},
        {"the name without regard to case", L"todo", look.c_str(), L"c=FFFFFF/ts=0/lk=0/mh=112",
         L"c=CBFEC5/ts=0/lk=1/mh=112", L"c=FFFFFF/ts=0/lk=1/mh=112"},
        {"one entry changed alike", L"Todo", look.c_str(), L"c=FFFFFF/ts=0/lk=0/mh=112", L"c=FFFFFF/ts=0/lk=1/mh=112",
         L"c=FFFFFF/ts=0/lk=1/mh=112"},
        {"one entry changed differently", L"Todo", look.c_str(), L"c=FFFFFF/ts=0/lk=0/mh=112",
         L"c=000000/ts=40/lk=0/mh=112", L"!", L"c=FFFFFF/ts=40/lk=0/mh=112", L"c=000000/ts=40/lk=0/mh=112"},
        {"an entry added, in the look's order", L"Todo", L"ts=0/c=CBFEC5", L"ts=0/c=CBFEC5/zz=1", L"ts=5/c=CBFEC5",
         L"c=CBFEC5/ts=5/zz=1"},
        {"an entry removed here, changed there", L"Todo", look.c_str(), L"c=CBFEC5/ts=0/lk=0",
         L"c=CBFEC5/ts=0/lk=0/mh=200", L"!", L"c=CBFEC5/ts=0/lk=0", L"c=CBFEC5/ts=0/lk=0/mh=200"},
        {"an entry removed here, another changed there", L"Todo", look.c_str(), L"c=CBFEC5/ts=0/lk=0",
         L"c=CBFEC5/ts=30/lk=0/mh=112", L"c=CBFEC5/ts=30/lk=0"},
        {"a look set on both where there was none", L"Todo", nullptr, L"c=FFFFFF/ts=10", L"c=FFFFFF/ts=5", L"!",
         L"c=FFFFFF/ts=10", L"c=FFFFFF/ts=5"},
        // The window writes every entry: one at its default where the common version had none is no change.
        {"the colour here, the transparency there, the look never stored", L"Todo", nullptr,
         L"c=FF0000/ts=0/lk=0/mh=112", L"c=CBFEC5/ts=40/lk=0/mh=112", L"c=FF0000/ts=40/lk=0/mh=112"},
        {"the colour here, the height there, the look never stored", L"Todo", nullptr, L"c=ff0000/ts=0/lk=0/mh=112",
         L"c=cbfec5/ts=0/lk=0/mh=300", L"c=ff0000/ts=0/lk=0/mh=300"},
        {"entries the common version lacks, a default here", L"Todo", L"c=FFFFFF/ts=0", L"c=FFFFFF/ts=0/lk=0/mh=112",
         L"c=FFFFFF/ts=0/lk=1/mh=300", L"c=FFFFFF/ts=0/lk=1/mh=300"},
        {"a default written over a stored value is a change", L"Todo", L"c=FF0000/ts=0/lk=0/mh=112",
         L"c=CBFEC5/ts=0/lk=0/mh=112", L"c=FF0000/ts=40/lk=0/mh=112", L"c=CBFEC5/ts=40/lk=0/mh=112"},
        {"a look that is no list of entries", L"Todo", L"c=1/plain", L"c=2/plain", L"c=1/other", L"!", L"c=2/plain",
         L"c=1/other"},
        {"the look removed here, changed there", L"Todo", look.c_str(), nullptr, L"c=FFFFFF/ts=0/lk=0/mh=112", L"!",
         nullptr, L"c=FFFFFF/ts=0/lk=0/mh=112"},
        {"the look removed here, unchanged there", L"Todo", look.c_str(), nullptr, look.c_str(), nullptr},
        {"another parameter changed on one side", L"DefaultTodoList", L"1", L"0", L"1", L"0"},
        {"another parameter changed on both", L"DefaultTodoList", L"1", L"0", L"2", L"!", L"0", L"2"},
        {"another parameter of entries is one part", L"Other", L"a=1/b=1", L"a=2/b=1", L"a=1/b=2", L"!", L"a=2/b=1",
         L"a=1/b=2"},
        {"added on one side", L"Added", nullptr, nullptr, L"x", L"x"},
    };
    auto ptr = [](const wchar_t* text, std::wstring& keep) -> const std::wstring* {
        if (!text) return nullptr;
        keep = text;
        return &keep;
    };
    for (const auto& c : cases)
        for (bool swapped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (swapped ? ", other way round" : ""));
            std::wstring b, m, t, merged = L"stale";
            const std::wstring *pb = ptr(c.base, b), *pm = ptr(c.mine, m), *pt = ptr(c.theirs, t);
            if (swapped) std::swap(pm, pt);
            bool present = true;
            const bool ok = MorvekMergeParamValue(c.param, pb, pm, pt, merged, present);
            const bool conflict = c.expected && std::wstring(c.expected) == L"!";
            ASSERT_EQ(!conflict, ok);
            if (!conflict) {
                EXPECT_EQ(c.expected != nullptr, present);
                if (c.expected) EXPECT_EQ(c.expected, merged);
            }
            for (MorvekPrefer prefer : {MorvekPrefer::Mine, MorvekPrefer::Theirs}) {
                const bool forMine = (prefer == MorvekPrefer::Mine) != swapped;
                SCOPED_TRACE(forMine ? "settled for mine" : "settled for theirs");
                const wchar_t* expected = !conflict ? c.expected : forMine ? c.preferMine : c.preferTheirs;
                merged = L"stale";
                EXPECT_EQ(!conflict, MorvekSettleParamValue(c.param, pb, pm, pt, prefer, merged, present));
                EXPECT_EQ(expected != nullptr, present);
                if (expected) EXPECT_EQ(expected, merged);
            }
        }
}

}  // namespace
