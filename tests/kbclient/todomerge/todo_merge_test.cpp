// The three-way merge of a task list and of a parameter value: each case is merged both ways round,
// which must give the same list, and a conflict only where one task or one entry was changed two ways.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kbclient/MorvekTodoMerge.h"
#include "winlayer/strings.h"

namespace {

// A task known by a number: made that many seconds after a fixed moment, with the order key the
// program would give it then.
const DATE kDay = 46000.0;
CQovDateTime MadeAt(int id) { return CQovDateTime(kDay + id / 86400.0); }

QOVTODOITEMDATA Task(int id, const wchar_t* text) {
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
QOVTODOITEMDATA* Find(QovTodoItemArray& tasks, const std::wstring& text, QovTodoItemArray** among = nullptr) {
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
    ADD_FAILURE() << "no task " << wstr::ToUtf8(text);
    return nullptr;
}

using Edit = std::function<void(QovTodoItemArray&)>;

// What a user does, as the task tree does it. Each edit stamps modified later than the one before.
DATE g_clock = kDay + 1;
void Touch(QOVTODOITEMDATA& task) { task.modified = CQovDateTime(g_clock += 0.001); }

Edit Add(const wchar_t* parent, int id, const wchar_t* text) {
    return [=](QovTodoItemArray& t) { (parent ? Find(t, parent)->children : t).push_back(Task(id, text)); };
}
Edit Retext(const wchar_t* text, const wchar_t* to) {
    return [=](QovTodoItemArray& t) {
        QOVTODOITEMDATA* task = Find(t, text);
        task->text = to;
        Touch(*task);
    };
}
Edit Complete(const wchar_t* text) {
    return [=](QovTodoItemArray& t) {
        QOVTODOITEMDATA* task = Find(t, text);
        task->completion = QOV_TODO_DONE;
        task->completed = CQovDateTime(g_clock += 0.001);
        Touch(*task);
    };
}
Edit Prioritise(const wchar_t* text) {
    return [=](QovTodoItemArray& t) { Find(t, text)->priority = QOV_PRIORITY_URGENT_IMPORTANT; };
}
// Move Up or Down: two siblings swap their order keys.
Edit Swap(const wchar_t* one, const wchar_t* other) {
    return [=](QovTodoItemArray& t) { std::swap(Find(t, one)->orderKey, Find(t, other)->orderKey); };
}
Edit Remove(const wchar_t* text) {
    return [=](QovTodoItemArray& t) {
        QovTodoItemArray* among = nullptr;
        QOVTODOITEMDATA* task = Find(t, text, &among);
        among->erase(among->begin() + (task - among->data()));
    };
}
// Indent below a task (null: outdent to the top).
Edit MoveBelow(const wchar_t* text, const wchar_t* parent) {
    return [=](QovTodoItemArray& t) {
        QOVTODOITEMDATA moved = *Find(t, text);
        Remove(text)(t);
        (parent ? Find(t, parent)->children : t).push_back(moved);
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

TEST(TodoMerge, TasksMergeOneByOneAndConflictOnlyWhereOneTaskWasChangedTwoWays) {
    const struct {
        const char* name;
        Edit mine, theirs;
        const char* expected;
    } cases[] = {
        {"added on both", Add(nullptr, 10, L"eggs"), Add(nullptr, 11, L"apples"),
         "milk >oat bread tea jam eggs apples"},
        {"added alike on both: kept once", Add(nullptr, 10, L"eggs"), Add(nullptr, 10, L"eggs"),
         "milk >oat bread tea jam eggs"},
        {"sub-tasks added below one task on both", Add(L"milk", 10, L"soy"), Add(L"milk", 11, L"rice"),
         "milk >oat >soy >rice bread tea jam"},
        {"different tasks edited", Retext(L"milk", L"oat milk"), Retext(L"bread", L"rye"), "oat milk >oat rye tea jam"},
        {"a task completed, another edited", Complete(L"milk"), Retext(L"bread", L"rye"), "milk* >oat rye tea jam"},
        {"one task: text here, completion there", Retext(L"bread", L"rye"), Complete(L"bread"),
         "milk >oat rye* tea jam"},
        {"one task changed alike", Retext(L"bread", L"rye"), Retext(L"bread", L"rye"), "milk >oat rye tea jam"},
        {"one task changed differently", Retext(L"bread", L"rye"), Retext(L"bread", L"spelt"), "conflict"},
        {"a sub-task changed differently", Retext(L"oat", L"rye"), Retext(L"oat", L"spelt"), "conflict"},
        {"moved down, the task edited", Swap(L"bread", L"tea"), Retext(L"bread", L"rye"), "milk >oat tea rye jam"},
        {"moved down, another added", Swap(L"milk", L"bread"), Add(nullptr, 10, L"eggs"),
         "bread milk >oat tea jam eggs"},
        {"one task moved two ways", Swap(L"bread", L"tea"), Swap(L"milk", L"bread"), "conflict"},
        {"a higher priority sorts first", Prioritise(L"tea"), Add(nullptr, 10, L"eggs"),
         "tea milk >oat bread jam eggs"},
        {"indented, another edited", MoveBelow(L"bread", L"milk"), Retext(L"tea", L"green tea"),
         "milk >oat >bread green tea jam"},
        {"outdented, the task edited", MoveBelow(L"oat", nullptr), Retext(L"oat", L"oats"), "milk oats bread tea jam"},
        {"indented below different tasks", MoveBelow(L"tea", L"milk"), MoveBelow(L"tea", L"bread"), "conflict"},
        {"indented below each other", MoveBelow(L"tea", L"bread"), MoveBelow(L"bread", L"tea"), "conflict"},
        {"removed, another edited", Remove(L"bread"), Retext(L"tea", L"green tea"), "milk >oat green tea jam"},
        {"removed on both", Remove(L"bread"), Remove(L"bread"), "milk >oat tea jam"},
        {"removed, the task edited", Remove(L"bread"), Retext(L"bread", L"rye"), "conflict"},
        {"removed, the task moved", Remove(L"bread"), Swap(L"bread", L"tea"), "conflict"},
        {"a parent removed, a sub-task added below it", Remove(L"milk"), Add(L"milk", 10, L"soy"), "conflict"},
        {"a parent removed, its sub-task edited", Remove(L"milk"), Retext(L"oat", L"oats"), "conflict"},
        {"a parent removed, a sub-task added elsewhere", Remove(L"milk"), Add(L"bread", 10, L"rye"),
         "bread >rye tea jam"},
        {"removed and added here, added there", Both(Remove(L"milk"), Add(nullptr, 10, L"eggs")),
         Add(nullptr, 11, L"apples"), "bread tea jam eggs apples"},
        // Tea and jam were made in one second: their keys alone tell them apart.
        {"tasks of one second edited", Retext(L"tea", L"green tea"), Complete(L"jam"),
         "milk >oat bread green tea jam*"},
        {"tasks of one second moved past each other, one edited", Swap(L"tea", L"jam"), Complete(L"jam"), "conflict"},
    };
    const QovTodoItemArray base = Base();
    ASSERT_EQ("milk >oat bread tea jam", Shown(base));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QovTodoItemArray mine = base, theirs = base;
        c.mine(mine);
        c.theirs(theirs);
        EXPECT_EQ(c.expected, Merged(base, mine, theirs));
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
    Add(nullptr, 10, L"eggs")(b);
    Add(nullptr, 11, L"apples")(a);
    QovTodoItemArray atA;
    ASSERT_EQ("milk bread eggs apples", Merged(first, a, b, &atA));
    QovTodoItemArray laterB = b;  // B appends again before it takes A's merge
    Add(nullptr, 12, L"butter")(laterB);
    QovTodoItemArray atB;
    ASSERT_EQ("milk bread eggs apples butter", Merged(b, laterB, atA, &atB));
    // A, which changed nothing since its merge, takes B's version whole.
    EXPECT_EQ("milk bread eggs apples butter", Merged(atA, atA, atB));
}

TEST(TodoMerge, ParameterValuesMergeWholeOrTheLookEntryByEntry) {
    const std::wstring look = L"c=CBFEC5/ts=0/lk=0/mh=112";
    const struct {
        const char* name;
        const wchar_t* param;
        const wchar_t *base, *mine, *theirs;  // null: no such parameter
        const wchar_t* expected;              // null: not present; "!": conflict
    } cases[] = {
        {"the colour here, the transparency there", L"Todo", look.c_str(), L"c=FFFFFF/ts=0/lk=0/mh=112",
         L"c=CBFEC5/ts=40/lk=0/mh=112", L"c=FFFFFF/ts=40/lk=0/mh=112"},
        {"the name without regard to case", L"todo", look.c_str(), L"c=FFFFFF/ts=0/lk=0/mh=112",
         L"c=CBFEC5/ts=0/lk=1/mh=112", L"c=FFFFFF/ts=0/lk=1/mh=112"},
        {"one entry changed alike", L"Todo", look.c_str(), L"c=FFFFFF/ts=0/lk=0/mh=112", L"c=FFFFFF/ts=0/lk=1/mh=112",
         L"c=FFFFFF/ts=0/lk=1/mh=112"},
        {"one entry changed differently", L"Todo", look.c_str(), L"c=FFFFFF/ts=0/lk=0/mh=112",
         L"c=000000/ts=40/lk=0/mh=112", L"!"},
        {"an entry added, in the look's order", L"Todo", L"ts=0/c=CBFEC5", L"ts=0/c=CBFEC5/zz=1", L"ts=5/c=CBFEC5",
         L"c=CBFEC5/ts=5/zz=1"},
        {"an entry removed here, changed there", L"Todo", look.c_str(), L"c=CBFEC5/ts=0/lk=0",
         L"c=CBFEC5/ts=0/lk=0/mh=200", L"!"},
        {"an entry removed here, another changed there", L"Todo", look.c_str(), L"c=CBFEC5/ts=0/lk=0",
         L"c=CBFEC5/ts=30/lk=0/mh=112", L"c=CBFEC5/ts=30/lk=0"},
        {"a look set on both where there was none", L"Todo", nullptr, L"c=FFFFFF/ts=0", L"c=FFFFFF/ts=5", L"!"},
        {"a look that is no list of entries", L"Todo", L"c=1/plain", L"c=2/plain", L"c=1/other", L"!"},
        {"the look removed here, changed there", L"Todo", look.c_str(), nullptr, L"c=FFFFFF/ts=0/lk=0/mh=112", L"!"},
        {"the look removed here, unchanged there", L"Todo", look.c_str(), nullptr, look.c_str(), nullptr},
        {"another parameter changed on one side", L"DefaultTodoList", L"1", L"0", L"1", L"0"},
        {"another parameter changed on both", L"DefaultTodoList", L"1", L"0", L"2", L"!"},
        {"another parameter of entries is one part", L"Other", L"a=1/b=1", L"a=2/b=1", L"a=1/b=2", L"!"},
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
            if (conflict) continue;
            EXPECT_EQ(c.expected != nullptr, present);
            if (c.expected) EXPECT_EQ(c.expected, merged);
        }
}

}  // namespace
