// Typing into the real QovTasks.exe as a user does, through the messages of its task tree: Insert,
// Enter and Escape open and leave rows, a refused text comes back to be corrected, and what reaches
// the knowledge base (read here after the process is killed) and comes back at the next start is
// what was typed, nothing more. A task that another writer stored without a text comes back with
// one, and the next typed task goes after the others. Text left in an open edit is stored however
// the program ends, and a refused text the user walked away from holds no save back.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/MorvekTodoLists.h"
#include "app/TodoDlg.h"
#include "kbclient/MorvekDocuments.h"
#include "tests/app/program/program_base.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/log_tail.h"
#include "tests/support/real_program.h"
#include "ui/QovRegisteredMessages.h"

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

std::wstring RefusedNotice(const std::wstring& text) {
    return L"Told the user: There is a task \"" + text +
           L"\" at this level already: a task needs a text of its own among its neighbours.";
}

class Typing : public ::testing::Test {
protected:
    std::wstring Base() const { return m_dir.Path() + m_base + L"\\"; }
    std::wstring Arguments() const { return L"/DatabasePath=" + Base(); }

    // Calls use with the one list of the knowledge base, in this process; FALSE without exactly one.
    bool WithTheList(const std::function<bool(IQovDocument*)>& use) {
        bool done = false;
        qtest::WithBaseLists(Base(), [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            if (lists.size() == 1) done = use(lists[0].Get());
        });
        return done;
    }
    QovTodoItemArray Stored() {
        QovTodoItemArray records;
        WithTheList([&](IQovDocument* list) { return MorvekGetTodoItems(list, records) != FALSE; });
        return records;
    }
    // The tasks of every list of the knowledge base (conflict copies among them), "title: a b; ...".
    std::wstring AllStored() {
        std::wstring out;
        if (!qtest::WithBaseLists(Base(), [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
                for (const ComPtr<IQovDocument>& list : lists) {
                    QovTodoItemArray records;
                    MorvekGetTodoItems(list.Get(), records);
                    out += MorvekGetDocumentTitle(list.Get()) + L": " + StoredShape(records) + L"; ";
                }
            }))
            return L"<not opened>";
        return out;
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
    // The knowledge base's folder in it.
    std::wstring m_base = L"kb";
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

// However the program ends, the text of an open edit is taken as its task's text and stored first:
// a new task typed into the row without Enter, a task's text changed after F2 without Enter.
TEST_F(Typing, TextInAnOpenEditIsStoredHoweverTheProgramEnds) {
    struct Edit {
        const char* name;
        bool newRow;  // else the stored task's own text, after F2
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Edit edits[] = {
        {"new row", true, L"Typed at the end", L"Stored Typed at the end"},
        {"F2", false, L"Changed at the end", L"Changed at the end"},
    };
    struct End {
        const char* name;
        std::function<bool(RealProgram&)> end;  // false when it did not end as asked
    };
    const End ends[] = {
        {"end of the session",
         [](RealProgram& program) {
             DWORD_PTR answer = 0;
             HWND main = qtest::QovTasksMainWindow();
             if (!::SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000, &answer))
                 return false;
             // Answered "all stored": Windows may end the process right after WM_ENDSESSION.
             if (!answer) return false;
             ::SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000, nullptr);
             program.Kill();
             return true;
         }},
        {"tray Exit",
         [](RealProgram& program) {
             ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
             return program.Wait() == 1;
         }},
        {"closed for an update",
         [](RealProgram& program) {
             ::PostMessageW(qtest::QovTasksMainWindow(), ::RegisterWindowMessageW(L"QOV_UM_CLOSE_WINDOW_FOR_AUTO_UPDATE"),
                            0, 0);
             return program.Wait() == 1;
         }},
    };
    for (const Edit& edit : edits) {
        for (const End& end : ends) {
            SCOPED_TRACE(std::string(edit.name) + ", " + end.name);
            m_base = L"kb-" + std::to_wstring(&end - ends) + L"-" + std::to_wstring(&edit - edits);
            RealProgram program(Arguments());
            HWND tree = TreeOfList(program);
            ASSERT_TRUE(tree) << "no todo window";
            ASSERT_TRUE(TypeAndLeaveTheNextRow(tree, qtest::TreeRoot(tree), L"Stored"));
            ::PostMessageW(program.ListWindow(kListTitle), WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
            ASSERT_TRUE(WaitFor([&] { return StoredHas(L"Stored"); })) << "not saved by the timer";

            ::SendMessageW(tree, TVM_EDITLABELW, 0,
                           reinterpret_cast<LPARAM>(edit.newRow ? qtest::TreeLast(tree) : qtest::TreeRoot(tree)));
            ASSERT_TRUE(WaitFor([&] { return qtest::TreeEdit(tree) != nullptr; }, 5000)) << "no edit";
            ::SendMessageW(qtest::TreeEdit(tree), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(edit.text));
            ASSERT_TRUE(end.end(program)) << "it did not end as asked";
            EXPECT_EQ(StoredShape(Stored()), edit.expected);
        }
    }
}

// A text that another task of the level has is refused at the end too: the end of the session is
// held with the list named and why, and nothing is dropped without a word.
TEST_F(Typing, ARefusedTextInAnOpenEditAtTheEndOfTheSessionIsNamed) {
    qtest::LogTail log(qtest::ProgramDataFile(L".log"));
    RealProgram program(Arguments());
    HWND tree = TreeOfList(program);
    ASSERT_TRUE(tree) << "no todo window";
    ASSERT_TRUE(TypeAndLeaveTheNextRow(tree, qtest::TreeRoot(tree), L"Milk"));
    ASSERT_TRUE(TypeAndLeaveTheNextRow(tree, qtest::TreeLast(tree), L"Bread"));
    ::SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(qtest::TreeRoot(tree)));
    ASSERT_TRUE(WaitFor([&] { return qtest::TreeEdit(tree) != nullptr; }, 5000)) << "no edit";
    ::SendMessageW(qtest::TreeEdit(tree), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"bread"));
    DWORD_PTR answer = 1;
    ASSERT_TRUE(::SendMessageTimeoutW(qtest::QovTasksMainWindow(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                      SMTO_NORMAL, 20000, &answer));
    EXPECT_EQ(answer, 0u) << "the end of the session went on with a text that is not kept";
    const std::wstring why = L"the text \"bread\" is not kept: another task of its level has it";
    EXPECT_TRUE(log.Has(L"New todo list(default): " + why)) << log.Text();
    EXPECT_NE(log.Text().find(L"lists could not be saved: - New todo list(default): " + why), std::wstring::npos)
        << log.Text();
    // What could be stored is.
    EXPECT_EQ(StoredShape(Stored()), L"Milk Bread");
    // The text comes back to be corrected.
    EXPECT_TRUE(WaitFor([&] { return EditText(tree) == L"bread"; }, 5000)) << "the refused text is gone";
}

// A refused text given back in its task's edit, which the user then leaves (the edit ends as the
// focus goes and comes back by itself), holds no save of its window, though the list changed
// elsewhere meanwhile: the task typed just before is stored within one save period.
TEST_F(Typing, ARefusedTextTheUserLeftHoldsNoSaveOfItsWindow) {
    qtest::LogTail log(qtest::ProgramDataFile(L".log"));
    RealProgram program(Arguments());
    HWND tree = TreeOfList(program);
    ASSERT_TRUE(tree) << "no todo window";
    HWND todo = program.ListWindow(kListTitle);
    ASSERT_TRUE(TypeAndLeaveTheNextRow(tree, qtest::TreeRoot(tree), L"Milk"));
    ::PostMessageW(todo, WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    ASSERT_TRUE(WaitFor([&] { return StoredHas(L"Milk"); })) << "not saved by the timer";
    // Changed elsewhere (another program, a sync), with no word to the window.
    ASSERT_TRUE(WithTheList([](IQovDocument* list) {
        QovTodoItemArray records;
        if (!MorvekGetTodoItems(list, records)) return false;
        records.push_back(QOVTODOITEMDATA(L"From elsewhere", 0, 0));
        return MorvekSetTodoItems(list, records) != FALSE;
    }));

    // A task typed, then another task's text changed to it after F2: refused, with the reason told.
    ASSERT_TRUE(TypeAndLeaveTheNextRow(tree, qtest::TreeLast(tree), L"Bread"));
    ASSERT_TRUE(qtest::TypeTask(tree, qtest::TreeRoot(tree), L"bread"));
    ASSERT_TRUE(WaitFor([&] { return EditText(tree) == L"bread"; }, 5000)) << "the refused text is gone";
    EXPECT_TRUE(WaitFor([&] { return log.Has(RefusedNotice(L"Bread")); }, 5000)) << log.Text();
    ASSERT_EQ(AllStored().find(L"Bread"), std::wstring::npos) << "stored before the refusal: " << AllStored();

    // The user clicks into another program: the edit ends as the focus goes, and is given back.
    ::SendMessageW(tree, TVM_ENDEDITLABELNOW, FALSE, 0);
    EXPECT_TRUE(WaitFor([&] { return EditText(tree) == L"bread"; }, 5000)) << "the refused text is gone";

    // Within one save period of the window's own timer, what it held is stored: merged with the
    // version made elsewhere, as any save over a list changed in other tasks.
    EXPECT_TRUE(WaitFor([&] { return AllStored().find(L"Bread") != std::wstring::npos; },
                        QOV_TODO_SAVE_PERIOD_MS + 5000))
        << AllStored() << " notice: " << wstr::ToUtf8(qtest::NoticeOf(todo));
    EXPECT_EQ(qtest::NoticeOf(todo), L"");
    // The refused text still waits in its task's edit, for the user to come back to.
    EXPECT_EQ(EditText(tree), L"bread");
    program.Kill();
    const std::wstring stored = AllStored();
    EXPECT_EQ(stored.find(L"(conflict)"), std::wstring::npos) << stored;
    const size_t list = stored.find(L"New todo list: ");
    ASSERT_NE(list, std::wstring::npos) << stored;
    const std::wstring tasks = stored.substr(list, stored.find(L"; ", list) - list);
    for (const wchar_t* task : {L"Milk", L"Bread", L"From elsewhere"})
        EXPECT_NE(tasks.find(task), std::wstring::npos) << wstr::ToUtf8(task) << " not in " << stored;
}

}  // namespace
