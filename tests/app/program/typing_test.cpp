// Typing into the real QovTasks.exe as a user does, through the messages of its task tree: Insert,
// Enter and Escape open and leave rows, a refused text comes back to be corrected, and what reaches
// the knowledge base (read here after the process is killed) and comes back at the next start is
// what was typed, nothing more. A task that another writer stored without a text comes back with
// one, and the next typed task goes after the others.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/MorvekTodoLists.h"
#include "app/TodoDlg.h"
#include "kbclient/MorvekDocuments.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/real_program.h"

namespace {

using qtest::RealProgram;
using qtest::WaitFor;

constexpr wchar_t kListTitle[] = L"New todo list";

HTREEITEM ParentOf(HWND tree, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
}

std::wstring EditText(HWND tree) {
    wchar_t text[256] = {};
    if (HWND edit = qtest::TreeEdit(tree)) ::SendMessageW(edit, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    return text;
}

// A key as the tree or its open edit gets it.
void Press(HWND window, UINT vk) { ::SendMessageW(window, WM_KEYDOWN, vk, 1); }

// Stored tasks as a tree's shape, "a(b c) d"; a task nobody typed (no text, the blank row's text, a
// blank flag) shows as "?".
std::wstring StoredShape(const QovTodoItemArray& records) {
    std::wstring out;
    for (const QOVTODOITEMDATA& r : records) {
        if (!out.empty()) out += L" ";
        out += r.text.empty() || r.text == L"<New Task>" || r.blank ? L"?" : r.text;
        if (!r.children.empty()) out += L"(" + StoredShape(r.children) + L")";
    }
    return out;
}

// Types the text into the open edit (or the item's first), presses Enter and leaves the next row that
// opens with Escape.
::testing::AssertionResult TypeAndLeaveTheNextRow(HWND tree, HTREEITEM item, const std::wstring& text) {
    if (!qtest::TypeTask(tree, item, text)) return ::testing::AssertionFailure() << "no edit to type into";
    if (!WaitFor([&] { return qtest::TreeEdit(tree) && EditText(tree).empty(); }, 5000))
        return ::testing::AssertionFailure() << "Enter opened no next row";
    Press(qtest::TreeEdit(tree), VK_ESCAPE);
    return ::testing::AssertionSuccess();
}

class Typing : public ::testing::Test {
protected:
    std::wstring Arguments() const { return L"/DatabasePath=" + m_dir.Path() + L"kb\\"; }

    // Calls use with the one list of the knowledge base, in this process; FALSE without exactly one.
    bool WithTheList(const std::function<bool(IQovDocument*)>& use) {
        ComPtr<IQovDatabase> engine = kbdbt::OpenKb(m_dir.Path() + L"kb\\");
        if (!engine) return false;
        bool done = false;
        {
            CMorvekDatabase db;
            db.Attach(engine.Get());
            std::vector<ComPtr<IQovDocument>> lists;
            if (MorvekGetTodoListDocuments(&db, MorvekGetTodoListLocation(), lists) && lists.size() == 1)
                done = use(lists[0].Get());
            db.Attach(nullptr);
        }
        engine->Close();
        return done;
    }
    QovTodoItemArray Stored() {
        QovTodoItemArray records;
        WithTheList([&](IQovDocument* list) { return MorvekGetTodoItems(list, records) != FALSE; });
        return records;
    }
    bool StoredHas(const std::wstring& text) {
        for (const QOVTODOITEMDATA& r : Stored())
            if (r.text == text) return true;
        return false;
    }

    // The tree of the program's list once its window is up.
    HWND TreeOfList(RealProgram& program) {
        HWND todo = nullptr;
        if (!WaitFor([&] { return (todo = program.ListWindow(kListTitle)) != nullptr; })) return nullptr;
        return RealProgram::TreeOf(todo);
    }
    // The shape of the tree, once it is the one expected (a row goes after the edit that left it).
    std::wstring ShapeOnceIs(RealProgram& program, HWND tree, const std::wstring& expected) {
        WaitFor([&] { return program.Shape(tree) == expected; }, 5000);
        return program.Shape(tree);
    }
    // Stored by the window's save timer, then the process killed.
    void SaveAndKill(RealProgram& program, const std::wstring& lastTyped) {
        ::PostMessageW(program.ListWindow(kListTitle), WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
        EXPECT_TRUE(WaitFor([&] { return StoredHas(lastTyped); })) << "not saved by the timer";
        program.Kill();
    }
    // A new start shows the list as it was.
    void ExpectBackAtTheNextStart(const std::wstring& shape) {
        RealProgram again(Arguments());
        HWND tree = TreeOfList(again);
        ASSERT_TRUE(tree) << "the list is not back";
        EXPECT_EQ(ShapeOnceIs(again, tree, shape), shape);
    }

    CQovComInit m_com;
    qtest::ScratchDir m_dir{L"qovtyping"};
};

TEST_F(Typing, SubTasksTypedAfterInsertAndEnterAreStoredAndLeftRowsAreNot) {
    const std::wstring shape = L"Buy milk(Semi-skimmed Organic) Bread <New Task>";
    {
        RealProgram program(Arguments());
        ASSERT_TRUE(program.Started());
        HWND tree = TreeOfList(program);
        ASSERT_TRUE(tree) << "no todo window";
        ASSERT_TRUE(TypeAndLeaveTheNextRow(tree, qtest::TreeRoot(tree), L"Buy milk"));
        HTREEITEM milk = qtest::TreeRoot(tree);

        // Insert, then Escape: nothing is left behind.
        qtest::SelectTreeItem(tree, milk);
        Press(tree, VK_INSERT);
        ASSERT_TRUE(WaitFor([&] { return qtest::TreeEdit(tree) != nullptr; }, 5000)) << "Insert opened no row";
        EXPECT_EQ(ParentOf(tree, qtest::TreeSelection(tree)), milk);
        Press(qtest::TreeEdit(tree), VK_ESCAPE);
        EXPECT_EQ(ShapeOnceIs(program, tree, L"Buy milk <New Task>"), L"Buy milk <New Task>");
        EXPECT_EQ(qtest::TreeSelection(tree), milk);

        // Insert, two sub-tasks one after another with Enter, then Escape.
        Press(tree, VK_INSERT);
        for (const wchar_t* text : {L"Semi-skimmed", L"Organic"}) {
            ASSERT_TRUE(qtest::TypeTask(tree, nullptr, text)) << "no row for " << wstr::ToUtf8(text);
            ASSERT_TRUE(WaitFor([&] {
                return qtest::TreeEdit(tree) && ParentOf(tree, qtest::TreeSelection(tree)) == milk &&
                       program.ItemText(tree, qtest::TreeSelection(tree)).empty();
            }, 5000)) << "Enter after " << wstr::ToUtf8(text) << " opened no row under the task";
        }
        Press(qtest::TreeEdit(tree), VK_ESCAPE);

        // A text the level has already comes back in the edit, and the correction is taken.
        ASSERT_TRUE(qtest::TypeTask(tree, qtest::TreeLast(tree), L"buy MILK"));
        ASSERT_TRUE(WaitFor([&] { return EditText(tree) == L"buy MILK"; }, 5000)) << "the refused text is gone";
        ASSERT_TRUE(TypeAndLeaveTheNextRow(tree, nullptr, L"Bread"));
        EXPECT_EQ(ShapeOnceIs(program, tree, shape), shape);
        SaveAndKill(program, L"Bread");
    }
    EXPECT_EQ(StoredShape(Stored()), L"Buy milk(Semi-skimmed Organic) Bread");
    ExpectBackAtTheNextStart(shape);
}

TEST_F(Typing, ATaskStoredWithoutATextComesBackWithOneAndTheNextTypedTaskGoesLast) {
    {
        RealProgram program(Arguments());
        HWND tree = TreeOfList(program);
        ASSERT_TRUE(tree) << "no todo window";
        ASSERT_TRUE(TypeAndLeaveTheNextRow(tree, qtest::TreeRoot(tree), L"First"));
        SaveAndKill(program, L"First");
    }
    // As another program or a sync may write them: no text, with a sub-task and a link; no text and
    // flagged as a blank row.
    ASSERT_TRUE(WithTheList([](IQovDocument* list) {
        QovTodoItemArray records;
        if (!MorvekGetTodoItems(list, records)) return false;
        QOVTODOITEMDATA untitled(L"", 0, 0);
        untitled.children = {QOVTODOITEMDATA(L"Inside", 0, 0)};
        untitled.links = {L"{00000000-0000-0000-0000-00000000000A}"};
        QOVTODOITEMDATA blank(L"", 0, 0);
        blank.blank = TRUE;
        records.push_back(untitled);
        records.push_back(blank);
        return MorvekSetTodoItems(list, records) != FALSE;
    }));
    const std::wstring shape = L"First (no text)(Inside) (no text) Typed <New Task>";
    {
        RealProgram program(Arguments());
        HWND tree = TreeOfList(program);
        ASSERT_TRUE(tree) << "the list is not back";
        EXPECT_EQ(ShapeOnceIs(program, tree, L"First (no text)(Inside) (no text) <New Task>"),
                  L"First (no text)(Inside) (no text) <New Task>");
        // Enter on the last task opens the root's own blank row, not a task without a text.
        qtest::SelectTreeItem(tree, qtest::TreeLast(tree));
        Press(tree, VK_UP);
        Press(tree, VK_RETURN);
        ASSERT_TRUE(TypeAndLeaveTheNextRow(tree, nullptr, L"Typed"));
        EXPECT_EQ(ShapeOnceIs(program, tree, shape), shape);
        SaveAndKill(program, L"Typed");
    }
    const QovTodoItemArray stored = Stored();
    EXPECT_EQ(StoredShape(stored), L"First (no text)(Inside) (no text) Typed");
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[1].links, QovStringArray{L"{00000000-0000-0000-0000-00000000000A}"});
    ExpectBackAtTheNextStart(shape);
}

}  // namespace
