// The task tree on a real (hidden) window, driven by its messages: typing into the blank row, the
// keys and commands that edit and move tasks, the mouse, the context menu's state and the rules
// that keep every task where the next save will find it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/QovTodoTreeCtrl.h"
#include "foundation/QovMessage.h"
#include "tests/support/clipboard_text.h"
#include "tests/support/label_typing.h"
#include "tests/support/test_paint.h"

namespace {

class CHost : public CQovWindowImpl<CHost, CQovWindow, CQovWinTraits<WS_POPUP | WS_CLIPCHILDREN, 0>> {
public:
    QOV_BEGIN_MSG_MAP(CHost)
        QOV_REFLECT_NOTIFICATIONS()
    QOV_END_MSG_MAP()
};

void Pump() { qtest::PumpMessages(); }

// What the window of a tree does with its changes: each one recorded, and a list of records kept in
// step with the tree through ApplyChange alone.
class CFollowingOwner : public CQovTodoTreeOwner {
public:
    struct Told {
        QovTodoTreeEvent event;
        HTREEITEM item;
        std::wstring text;  // the record's
    };
    CQovTodoTreeCtrl* tree = nullptr;
    QovTodoItemArray records;
    bool followed = true;
    std::vector<Told> told;

    void OnTreeChanged(const CQovTodoTreeChange& change) override {
        told.push_back(Told{change.event, change.item, change.record ? change.record->text : L""});
        switch (change.event) {
        case QovTodoTreeEvent::Edited:
        case QovTodoTreeEvent::ChildrenChanged:
        case QovTodoTreeEvent::Added:
        case QovTodoTreeEvent::CompletionChanged:
            if (followed && !tree->ApplyChange(change, records)) followed = false;
            break;
        default: break;
        }
    }
    ComPtr<IQovDocument> GetOwnerDocument() override { return nullptr; }
    BOOL GetTodoLists(const std::wstring&, std::vector<ComPtr<IQovDocument>>&) override { return FALSE; }
    BOOL MoveTaskToList(const QOVTODOITEMDATA&, IQovDocument*) override { return FALSE; }
    BOOL CopyTaskToDay(const QOVTODOITEMDATA&, const CQovDateTime&) override { return FALSE; }
    void OpenDocumentWindow(IQovDocument*) override {}

    // The list follows the tree: the same tasks in the same order, read again from the items.
    ::testing::AssertionResult InStep() const {
        if (!followed) return ::testing::AssertionFailure() << "a change was not followed";
        QovTodoItemArray shown;
        if (!tree->GetRecords(shown)) return ::testing::AssertionFailure() << "the tree cannot be read";
        if (!QovSameTodoItems(records, shown)) return ::testing::AssertionFailure() << "the list differs from the tree";
        return ::testing::AssertionSuccess();
    }
    bool Heard(QovTodoTreeEvent event) const {
        return std::any_of(told.begin(), told.end(), [event](const Told& t) { return t.event == event; });
    }
};

// Modifier keys as the tree reads them (GetKeyState of this thread) while one key goes down.
void Key(HWND target, UINT vk, bool ctrl = false, bool shift = false) {
    BYTE state[256] = {};
    ::GetKeyboardState(state);
    BYTE saved[256];
    memcpy(saved, state, sizeof(state));
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    state[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(state);
    ::SendMessageW(target, WM_KEYDOWN, vk, 1);
    ::SetKeyboardState(saved);
    Pump();
}

class TaskTree : public ::testing::Test {
protected:
    void SetUp() override {
        QovInitCommonControls();
        m_host.Create(nullptr, RECT{0, 0, 320, 400});
        ASSERT_TRUE(m_tree.Create(m_host, RECT{0, 0, 300, 380}, nullptr, 0, 0, IDC_TODO_TREE));
        m_previousHook = QovSetMessageBoxHook([this](const std::wstring&, const std::wstring& text, UINT, HWND) {
            m_boxes.push_back(text);
            return m_answer;
        });
        m_owner.tree = &m_tree;
        m_tree.SetOwner(&m_owner);
        Fill();
    }
    void TearDown() override {
        QovSetMessageBoxHook(m_previousHook);
        m_tree.DestroyWindow();
        m_host.DestroyWindow();
    }
    // A(a1 a2 a3) B C, all of one priority, and the root's blank row.
    void Fill() {
        QovTodoItemArray records = {QOVTODOITEMDATA(L"A", 0, 0), QOVTODOITEMDATA(L"B", 0, 0), QOVTODOITEMDATA(L"C", 0, 0)};
        records[0].children = {QOVTODOITEMDATA(L"a1", 0, 0), QOVTODOITEMDATA(L"a2", 0, 0), QOVTODOITEMDATA(L"a3", 0, 0)};
        m_tree.DeleteItem(TVI_ROOT);
        ASSERT_TRUE(m_tree.InsertItems(records));
        m_tree.EnsureBlankItem(nullptr, TRUE);
        m_tree.ExpandAll(nullptr, TVE_EXPAND);
        m_tree.SetModified(FALSE);
        Pump();
        m_owner.records.clear();
        m_owner.followed = m_tree.GetRecords(m_owner.records);
        m_owner.told.clear();
    }
    std::wstring Shape(HTREEITEM parent = nullptr) {
        std::wstring out;
        for (HTREEITEM c = parent ? m_tree.GetChildItem(parent) : m_tree.GetRootItem(); c; c = m_tree.GetNextSiblingItem(c)) {
            if (!out.empty()) out += L" ";
            out += m_tree.GetItemText(c);
            if (m_tree.GetChildItem(c)) out += L"(" + Shape(c) + L")";
        }
        return out;
    }
    HTREEITEM Find(const std::wstring& text, HTREEITEM parent = nullptr) {
        for (HTREEITEM c = parent ? m_tree.GetChildItem(parent) : m_tree.GetRootItem(); c; c = m_tree.GetNextSiblingItem(c)) {
            if (m_tree.GetItemText(c) == text) return c;
            if (HTREEITEM below = Find(text, c)) return below;
        }
        return nullptr;
    }
    HTREEITEM Select(const std::wstring& text) {
        HTREEITEM item = Find(text);
        m_tree.SelectItem(item);
        return item;
    }
    // Types into the label editor of the item and ends the edit with Enter (or Escape).
    void Type(HTREEITEM item, const std::wstring& text, UINT endKey = VK_RETURN) {
        ASSERT_TRUE(qtest::TypeIntoLabel(m_tree, item, text, endKey));
    }
    void Command(UINT id) {
        m_tree.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
        Pump();
    }
    int BlankCount(HTREEITEM parent) {
        int count = 0;
        for (HTREEITEM c = parent ? m_tree.GetChildItem(parent) : m_tree.GetRootItem(); c; c = m_tree.GetNextSiblingItem(c))
            count += m_tree.IsBlankItem(c) ? 1 : 0;
        return count;
    }

    CHost m_host;
    CQovTodoTreeCtrl m_tree;
    CFollowingOwner m_owner;
    QovMessageBoxHook m_previousHook;
    std::vector<std::wstring> m_boxes;
    int m_answer = IDYES;
};

TEST_F(TaskTree, TypingIntoTheBlankRowAddsATaskAndOpensTheNextBlankRow) {
    HTREEITEM blank = Find(L"<New Task>");
    Type(blank, L"Buy milk");
    EXPECT_TRUE(m_tree.IsModified());
    // The next blank row is already being edited, at the same level.
    HTREEITEM next = m_tree.GetSelectedItem();
    EXPECT_TRUE(m_tree.IsBlankItem(next));
    EXPECT_TRUE(m_tree.IsEditingLabel());
    EXPECT_EQ(m_tree.GetParentItem(next), nullptr);
    QOVTODOITEMDATA* record = m_tree.GetRecord(Find(L"Buy milk"));
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->blank);
    // One task after another.
    ASSERT_TRUE(qtest::FinishLabel(m_tree, L"Call Anna"));
    // Leaving the empty blank row gives it its text back.
    m_tree.EndEditLabelNow(TRUE);
    EXPECT_EQ(Shape(), L"A(a1 a2 a3) B C Buy milk Call Anna <New Task>");
}

TEST_F(TaskTree, EditsThatGiveNoNewTextLeaveTheTreeAsItWas) {
    struct Case {
        const wchar_t* item;
        const wchar_t* text;
        UINT endKey;
    } cases[] = {
        {L"<New Task>", L"Anything", VK_ESCAPE},
        {L"<New Task>", L"", VK_RETURN},
        {L"<New Task>", L" \t ", VK_RETURN},
        {L"C", L"", VK_RETURN},
        {L"C", L"  ", VK_RETURN},
        {L"C", L"C", VK_RETURN},
        {L"a2", L"Other", VK_ESCAPE},
    };
    for (const Case& c : cases) {
        Fill();
        Type(Find(c.item), c.text, c.endKey);
        EXPECT_FALSE(m_tree.IsEditingLabel()) << c.item << L" -> " << c.text;
        EXPECT_EQ(Shape(), L"A(a1 a2 a3) B C <New Task>") << c.item << L" -> " << c.text;
        EXPECT_FALSE(m_tree.IsModified()) << c.text;
        EXPECT_TRUE(m_owner.told.empty()) << c.item << L" -> " << c.text;
    }
}

// A text that another task of the level has (ignoring case) is told, with that task, and comes back
// in the same row's edit, the other task marked: the next keys correct it, Escape gives it up.
TEST_F(TaskTree, ADuplicateTextIsToldAndComesBackToBeCorrected) {
    struct Case {
        const wchar_t* item;
        const wchar_t* text;
        const wchar_t* other;
        const wchar_t* correction;  // null: Escape
        const wchar_t* shape;
    } cases[] = {
        {L"<New Task>", L"b", L"B", L"b2", L"A(a1 a2 a3) B C b2 <New Task>"},
        {L"<New Task>", L"B", L"B", nullptr, L"A(a1 a2 a3) B C <New Task>"},
        {L"C", L"b", L"B", L"Cee", L"A(a1 a2 a3) B Cee <New Task>"},
        {L"C", L"B", L"B", nullptr, L"A(a1 a2 a3) B C <New Task>"},
        {L"a2", L"A1", L"a1", L"a1 again", L"A(a1 a1 again a3) B C <New Task>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(std::wstring(c.item) + L" -> " + c.text));
        Fill();
        HTREEITEM row = Find(c.item);
        HTREEITEM other = Find(c.other);
        Type(row, c.text);
        ASSERT_EQ(m_owner.told.size(), 1u);
        EXPECT_EQ(m_owner.told[0].event, QovTodoTreeEvent::TextRefused);
        EXPECT_EQ(m_owner.told[0].item, other);
        EXPECT_EQ(m_owner.told[0].text, c.other);
        EXPECT_TRUE(m_owner.InStep()) << "no task changed";
        EXPECT_FALSE(m_tree.IsModified());
        // The refused text is in the row's edit again, all of it selected, and the other task shown.
        ASSERT_TRUE(m_tree.IsEditingLabel());
        EXPECT_EQ(m_tree.GetSelectedItem(), row);
        HWND edit = m_tree.GetEditControl();
        wchar_t inEdit[64] = {};
        ::GetWindowTextW(edit, inEdit, 64);
        EXPECT_STREQ(inEdit, c.text);
        DWORD from = 0, to = 0;
        ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        EXPECT_EQ(from, 0u);
        EXPECT_EQ(to, wcslen(c.text));
        EXPECT_TRUE(m_tree.GetItemState(other, TVIS_DROPHILITED) & TVIS_DROPHILITED);
        if (c.correction) {
            ASSERT_TRUE(qtest::FinishLabel(m_tree, c.correction));
        } else {
            ::SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 1);
            Pump();
        }
        if (m_tree.IsEditingLabel() && m_tree.IsBlankItem(m_tree.GetSelectedItem())) m_tree.EndEditLabelNow(TRUE);
        Pump();
        EXPECT_EQ(Shape(), c.shape);
        EXPECT_FALSE(m_tree.GetItemState(other, TVIS_DROPHILITED) & TVIS_DROPHILITED);
        EXPECT_TRUE(m_owner.InStep());
    }
}

// A typed task stands after the tasks before it and stays there when the list is read again, also
// after a task whose order key runs ahead (written by another process or clock); one of a higher
// priority than the last task goes up to its place at once.
TEST_F(TaskTree, ATypedTaskStaysWhereItIsShownAcrossAReload) {
    const struct {
        LONGLONG lastKey;
        int lastPriority;
        const wchar_t* shape;
    } cases[] = {
        {200, 0, L"First Last Typed <New Task>"},
        {QovMakeTodoOrderKey(QovGetCurrentTime(), 0) + 86400000, 0, L"First Last Typed <New Task>"},
        {200, QOV_PRIORITY_LOW, L"First Typed Last <New Task>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastKey);
        QovTodoItemArray records = {QOVTODOITEMDATA(L"First", 0, 0), QOVTODOITEMDATA(L"Last", 0, c.lastPriority)};
        records[0].orderKey = 100;
        records[1].orderKey = c.lastKey;
        ASSERT_TRUE(m_tree.LoadItems(records));
        m_owner.records = records;
        CQovTodoTreeCtrl::SortAsShown(m_owner.records);
        Type(m_tree.EnsureBlankItem(nullptr, FALSE), L"Typed");
        m_tree.EndEditLabelNow(TRUE);
        EXPECT_EQ(Shape(), c.shape);
        EXPECT_TRUE(m_owner.InStep());
        QovTodoItemArray stored;
        ASSERT_TRUE(m_tree.GetRecords(stored));
        ASSERT_TRUE(m_tree.LoadItems(stored));
        EXPECT_EQ(Shape(), c.shape) << "read again";
    }
}

TEST_F(TaskTree, ATaskMayChangeTheCaseOfItsOwnText) {
    Type(Find(L"C"), L"c");
    EXPECT_EQ(Shape(), L"A(a1 a2 a3) B c <New Task>");
    EXPECT_FALSE(m_owner.Heard(QovTodoTreeEvent::TextRefused));
    EXPECT_TRUE(m_owner.InStep());
}

// A task's text as long as the tree view's own label copy cannot hold, or with line breaks from
// another writer, stays whole through an edit that changes nothing; a paste is taken whole, its
// line breaks as blanks; a change to a long text keeps all of it.
TEST_F(TaskTree, LongAndMultiLineTextsAreKeptWholeByEditsAndPastes) {
    const std::wstring longText = std::wstring(300, L'x') + L"end";
    const std::wstring hugeText = std::wstring(10000, L'y');
    const struct {
        const char* name;
        std::wstring stored;  // the task's text; empty: the blank row is typed into
        std::wstring pasted;  // put into the edit by a paste; empty: none
        std::wstring typed;   // then typed at the end
        std::wstring expected;
        bool changed;
    } cases[] = {
        {"long, unchanged", longText, L"", L"", longText, false},
        {"lines, unchanged", L"first\r\nsecond\nthird", L"", L"", L"first\r\nsecond\nthird", false},
        {"long, one more letter", longText, L"", L"!", longText + L"!", true},
        {"lines, one more letter", L"first\r\nsecond", L"", L"!", L"first second!", true},
        {"huge paste", L"", hugeText, L"", hugeText, true},
        {"lines pasted", L"", L"Milk\r\nBread\rEggs\nTea\x2028" L"Cake", L"", L"Milk Bread Eggs Tea Cake", true},
        {"tabs and blanks pasted", L"", L"a\tb  c\r\n", L"", L"a\tb  c ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QovTodoItemArray records;
        if (!c.stored.empty()) records.emplace_back(c.stored, 0, 0);
        ASSERT_TRUE(m_tree.LoadItems(records));
        m_owner.records = records;
        m_owner.followed = true;
        m_owner.told.clear();
        HTREEITEM row = m_tree.GetRootItem();
        ::SetFocus(m_tree);
        ASSERT_TRUE(m_tree.EditLabel(row));
        HWND edit = m_tree.GetEditControl();
        ASSERT_TRUE(edit);
        if (!c.pasted.empty()) {
            ASSERT_TRUE(qtest::PutTextOnClipboard(c.pasted));
            // Ctrl+V, as the edit takes it.
            ::SendMessageW(edit, WM_CHAR, 0x16, 1);
        }
        ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        ::SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(c.typed.c_str()));
        ::SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
        Pump();
        if (m_tree.IsEditingLabel()) m_tree.EndEditLabelNow(TRUE);
        Pump();
        const QOVTODOITEMDATA* task = m_tree.GetRecord(m_tree.GetRootItem());
        ASSERT_TRUE(task);
        EXPECT_FALSE(task->blank);
        // Compared whole, told in short: the texts run to thousands of characters.
        EXPECT_EQ(task->text.size(), c.expected.size());
        EXPECT_TRUE(task->text == c.expected) << wstr::ToUtf8(task->text.substr(0, 60));
        EXPECT_TRUE(m_tree.GetItemText(m_tree.GetRootItem()) == c.expected) << "the label shows another text";
        EXPECT_EQ(m_tree.IsModified() != FALSE, c.changed);
        EXPECT_EQ(m_owner.told.empty(), !c.changed);
        EXPECT_TRUE(m_owner.InStep());
    }
}

// One structure change per row, reached by its key and by its command.
struct StructureCase {
    const wchar_t* select;
    UINT key;
    bool ctrl, shift;
    UINT command;  // 0: a key without a command
    const wchar_t* shape;
};

const StructureCase kStructureCases[] = {
    {L"a2", VK_TAB, false, false, ID_TASK_INDENT, L"A(a1(a2) a3) B C <New Task>"},
    {L"a2", VK_RIGHT, true, false, ID_TASK_INDENT, L"A(a1(a2) a3) B C <New Task>"},
    {L"a1", VK_TAB, false, false, ID_TASK_INDENT, L"A(a1 a2 a3) B C <New Task>"},
    {L"a2", VK_TAB, false, true, ID_TASK_OUTDENT, L"A(a1) a2 a3 B C <New Task>"},
    {L"a2", VK_LEFT, true, false, ID_TASK_OUTDENT, L"A(a1) a2 a3 B C <New Task>"},
    {L"B", VK_TAB, false, true, ID_TASK_OUTDENT, L"A(a1 a2 a3) B C <New Task>"},
    {L"a2", VK_LEFT, false, false, 0, L"A(a1 a2 a3) B C <New Task>"},
    {L"a2", VK_RIGHT, false, false, 0, L"A(a1 a2 a3) B C <New Task>"},
    {L"B", VK_UP, true, false, ID_TASK_MOVE_UP, L"B A(a1 a2 a3) C <New Task>"},
    {L"B", VK_DOWN, true, false, ID_TASK_MOVE_DOWN, L"A(a1 a2 a3) C B <New Task>"},
    {L"C", VK_DOWN, true, false, ID_TASK_MOVE_DOWN, L"A(a1 a2 a3) B C <New Task>"},
    {L"a1", VK_UP, true, false, ID_TASK_MOVE_UP, L"A(a1 a2 a3) B C <New Task>"},
    {L"C", '3', true, false, ID_TASK_PRIORITY_IMPORTANT, L"C A(a1 a2 a3) B <New Task>"},
    {L"B", VK_DELETE, false, false, ID_TASK_DELETE, L"A(a1 a2 a3) C <New Task>"},
    {L"<New Task>", VK_TAB, false, false, ID_TASK_INDENT, L"A(a1 a2 a3) B C <New Task>"},
    {L"<New Task>", VK_INSERT, false, false, ID_TASK_NEW_SUB, L"A(a1 a2 a3) B C <New Task>"},
    {L"<New Task>", VK_DELETE, false, false, ID_TASK_DELETE, L"A(a1 a2 a3) B C <New Task>"},
};

TEST_F(TaskTree, KeysAndCommandsChangeTheStructure) {
    for (const StructureCase& c : kStructureCases) {
        for (int byCommand = 0; byCommand < 2; ++byCommand) {
            if (byCommand && !c.command) continue;
            Fill();
            Select(c.select);
            if (byCommand)
                Command(c.command);
            else
                Key(m_tree, c.key, c.ctrl, c.shift);
            EXPECT_EQ(Shape(), c.shape) << c.select << L" key " << c.key << (byCommand ? L" by command" : L" by key");
            EXPECT_EQ(m_tree.IsModified(), wcscmp(c.shape, L"A(a1 a2 a3) B C <New Task>") != 0) << c.select << L" " << c.key;
        }
    }
}

TEST_F(TaskTree, CtrlDigitsSetThePriority) {
    const struct {
        UINT key;
        int priority;
    } cases[] = {{'1', 3}, {'2', 2}, {'3', 1}, {'4', -1}, {'0', 0}};
    for (const auto& c : cases) {
        HTREEITEM b = Select(L"B");
        Key(m_tree, c.key, true);
        EXPECT_EQ(m_tree.GetItemPriority(b), c.priority) << c.key;
        Key(m_tree, '2');
        EXPECT_EQ(m_tree.GetItemPriority(b), c.priority) << L"without Ctrl";
    }
}

TEST_F(TaskTree, EnterF2AndInsertStartEditing) {
    Select(L"B");
    Key(m_tree, VK_RETURN);
    EXPECT_TRUE(m_tree.IsEditingLabel());
    EXPECT_TRUE(m_tree.IsBlankItem(m_tree.GetSelectedItem()));
    m_tree.EndEditLabelNow(TRUE);

    Select(L"B");
    Key(m_tree, VK_F2);
    EXPECT_TRUE(m_tree.IsEditingLabel());
    EXPECT_EQ(m_tree.GetItemText(m_tree.GetSelectedItem()), L"B");
    m_tree.EndEditLabelNow(TRUE);

    Select(L"B");
    Key(m_tree, VK_INSERT);
    HTREEITEM sub = m_tree.GetSelectedItem();
    EXPECT_TRUE(m_tree.IsBlankItem(sub));
    EXPECT_EQ(m_tree.GetParentItem(sub), Find(L"B"));
    EXPECT_TRUE(m_tree.IsEditingLabel());
}

// Insert opens a blank row under the task, as the top level has one: it is no task until it has a
// text, and Enter after each sub-task opens the next row at that level, so the next keys go there.
TEST_F(TaskTree, InsertTakesSubTasksOneAfterAnotherAndLeavesNothingWhenLeft) {
    const struct {
        const wchar_t* parent;
        std::vector<std::wstring> typed;  // each ended with Enter
        UINT endKey;                      // then the last row is left with it, empty
        const wchar_t* shape;
        const wchar_t* selected;
    } cases[] = {
        {L"B", {}, VK_ESCAPE, L"A(a1 a2 a3) B C <New Task>", L"B"},
        {L"B", {}, VK_RETURN, L"A(a1 a2 a3) B C <New Task>", L"B"},
        {L"B", {L"b1", L"b2", L"b3"}, VK_ESCAPE, L"A(a1 a2 a3) B(b1 b2 b3) C <New Task>", L"b3"},
        {L"A", {L"a4"}, VK_ESCAPE, L"A(a1 a2 a3 a4) B C <New Task>", L"a4"},
        {L"a2", {L"deep"}, VK_RETURN, L"A(a1 a2(deep) a3) B C <New Task>", L"deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(std::wstring(c.parent) + L" " + std::to_wstring(c.typed.size()) + L" typed"));
        Fill();
        HTREEITEM parent = Select(c.parent);
        Key(m_tree, VK_INSERT);
        for (const std::wstring& text : c.typed) {
            ASSERT_TRUE(m_tree.IsEditingLabel()) << "no row for " << wstr::ToUtf8(text);
            HTREEITEM row = m_tree.GetSelectedItem();
            EXPECT_TRUE(m_tree.IsBlankItem(row));
            EXPECT_EQ(m_tree.GetParentItem(row), parent);
            ASSERT_TRUE(qtest::FinishLabel(m_tree, text));
        }
        ASSERT_TRUE(m_tree.IsEditingLabel());
        ASSERT_TRUE(qtest::FinishLabel(m_tree, L"", c.endKey));
        EXPECT_FALSE(m_tree.IsEditingLabel());
        EXPECT_EQ(Shape(), c.shape);
        EXPECT_EQ(m_tree.GetItemText(m_tree.GetSelectedItem()), c.selected);
        EXPECT_EQ(BlankCount(parent), 0);
        EXPECT_EQ(m_tree.IsModified(), !c.typed.empty());
        EXPECT_EQ(m_owner.told.size(), c.typed.size()) << "one change for each sub-task, none for the rows";
        EXPECT_TRUE(m_owner.InStep());
    }
}

// Tasks read from a list as another program or a sync may write them: one without a text (with a
// sub-task and a link), one stored as a blank row with a text, one without either. Each is shown and
// kept as a task with a text, the list the window keeps is what the tree shows, and the root's own
// blank row takes the next typed task, last.
TEST_F(TaskTree, TasksReadWithoutATextOrFlaggedBlankAreShownAndKeptAsTasks) {
    QovTodoItemArray records(6);
    const wchar_t* texts[] = {L"First", L"", L"Stored blank", L"", L" ", L"Last"};
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].text = texts[i];
        records[i].orderKey = 100 + static_cast<LONGLONG>(i);
    }
    records[1].children = {QOVTODOITEMDATA(L"Child", 0, 0)};
    records[1].links = {L"{00000000-0000-0000-0000-000000000007}"};
    records[1].completion = QOV_TODO_HALF;
    records[2].blank = TRUE;
    records[3].blank = TRUE;
    ASSERT_TRUE(m_tree.LoadItems(records));
    QovTodoItemArray shown = records;
    CQovTodoTreeCtrl::SortAsShown(shown);
    m_owner.records = shown;
    EXPECT_EQ(Shape(), L"First (no text)(Child) Stored blank (no text) (no text) Last <New Task>");
    EXPECT_EQ(BlankCount(nullptr), 1);
    EXPECT_TRUE(m_owner.InStep()) << "the window's list is what the tree shows";
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[1].links, records[1].links);
    EXPECT_EQ(shown[1].completion, QOV_TODO_HALF);
    ASSERT_EQ(shown[1].children.size(), 1u);
    for (const QOVTODOITEMDATA& record : shown) EXPECT_FALSE(record.blank);

    Type(m_tree.EnsureBlankItem(nullptr, FALSE), L"Typed");
    if (m_tree.IsEditingLabel()) m_tree.EndEditLabelNow(TRUE);
    EXPECT_EQ(Shape(), L"First (no text)(Child) Stored blank (no text) (no text) Last Typed <New Task>");
    EXPECT_TRUE(m_owner.InStep());
}

TEST_F(TaskTree, DeletingAsksFirstAndNoKeepsTheTask) {
    m_answer = IDNO;
    Select(L"A");
    Key(m_tree, VK_DELETE);
    EXPECT_EQ(Shape(), L"A(a1 a2 a3) B C <New Task>");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], L"Do you want to delete todo item [A]?");

    // A long task is named by its beginning: the question stays short enough to see its buttons.
    const std::wstring longText = L"Long " + std::wstring(10000, L'z');
    ASSERT_TRUE(m_tree.LoadItems({QOVTODOITEMDATA(longText, 0, 0)}));
    m_tree.SelectItem(m_tree.GetRootItem());
    Key(m_tree, VK_DELETE);
    ASSERT_EQ(m_boxes.size(), 2u);
    // Told in short when it fails.
    EXPECT_EQ(m_boxes[1].substr(0, 120), L"Do you want to delete todo item [Long " + std::wstring(55, L'z') + L"...]?");
}

TEST_F(TaskTree, BlankRowsNeverTakeTasksBelowThem) {
    // A blank row of A's level; outdenting a2 keeps one blank row per level.
    HTREEITEM a = Find(L"A");
    m_tree.EnsureBlankItem(a, TRUE);
    Select(L"a2");
    Command(ID_TASK_OUTDENT);
    EXPECT_EQ(Shape(), L"A(a1 <New Task>) a2 a3 B C <New Task>");
    EXPECT_EQ(BlankCount(nullptr), 1);

    // Without a blank row above, the level's row comes along, and none stays behind.
    Fill();
    m_tree.EnsureBlankItem(Find(L"a1"), TRUE);
    Select(L"a1");
    Command(ID_TASK_INDENT);
    EXPECT_EQ(Shape(), L"A(a1(<New Task>) a2 a3) B C <New Task>") << L"first child";
    Select(L"a2");
    Command(ID_TASK_INDENT);
    EXPECT_EQ(Shape(), L"A(a1(a2 <New Task>) a3) B C <New Task>") << L"indented before the blank row";

    // A task that follows a blank row cannot go under it.
    Fill();
    auto* stray = new QOVTODOITEMDATA(L"X", 0, 0);
    m_tree.InsertItemWithData(nullptr, L"X", reinterpret_cast<LPARAM>(stray));
    Select(L"X");
    Command(ID_TASK_INDENT);
    EXPECT_EQ(Shape(), L"A(a1 a2 a3) B C <New Task> X");
}

// A loaded list stands in its final state at once: each level in priority and order-key order,
// every task with sub-tasks expanded and in view, the blank row last under the root only, nothing
// counted as a change; loading again replaces the whole content.
TEST_F(TaskTree, ALoadedListIsSortedExpandedAndEndsInItsBlankRow) {
    struct Case {
        std::vector<std::pair<const wchar_t*, int>> top;  // text, priority, in stored order
        std::vector<std::pair<const wchar_t*, int>> below;  // sub-tasks of the first
        const wchar_t* shape;
    } cases[] = {
        {{{L"n1", 0}, {L"low", -1}, {L"urgent", 3}, {L"n2", 0}, {L"imp", 1}},
         {{L"c", 0}, {L"d", 2}, {L"e", 0}},
         L"urgent imp n1(d c e) n2 low <New Task>"},
        {{{L"only", 0}}, {{L"x", -1}, {L"y", 1}}, L"only(y x) <New Task>"},
        {{}, {}, L"<New Task>"},
    };
    for (const Case& c : cases) {
        QovTodoItemArray records;
        for (const auto& [text, priority] : c.top) records.push_back(QOVTODOITEMDATA(text, 0, priority));
        for (const auto& [text, priority] : c.below) records[0].children.push_back(QOVTODOITEMDATA(text, 0, priority));
        m_tree.SetModified(TRUE);
        ASSERT_TRUE(m_tree.LoadItems(records));
        EXPECT_EQ(Shape(), c.shape);
        EXPECT_FALSE(m_tree.IsModified());
        int items = 0, visible = 0;
        for (HTREEITEM h = QovTreeNextItemInOrder(m_tree, nullptr); h; h = QovTreeNextItemInOrder(m_tree, h)) {
            ++items;
            if (m_tree.GetChildItem(h)) EXPECT_TRUE(m_tree.GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED);
            if (h != m_tree.EnsureBlankItem(nullptr, FALSE)) EXPECT_FALSE(m_tree.IsBlankItem(h));
        }
        for (HTREEITEM h = m_tree.GetRootItem(); h; h = m_tree.GetNextVisibleItem(h)) ++visible;
        EXPECT_EQ(visible, items) << c.shape;
        EXPECT_TRUE(m_tree.IsBlankItem(m_tree.GetNextItem(nullptr, TVGN_LASTVISIBLE)));
    }
}

TEST_F(TaskTree, RecordsComeBackWithoutBlankRows) {
    HTREEITEM a = Find(L"A");
    m_tree.EnsureBlankItem(a, TRUE);
    QovTodoItemArray records;
    ASSERT_TRUE(m_tree.GetRecords(records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].text, L"A");
    ASSERT_EQ(records[0].children.size(), 3u);
    EXPECT_EQ(records[0].children[2].text, L"a3");
    EXPECT_EQ(m_tree.GetItemKey(a), L"A" + std::to_wstring(m_tree.GetRecord(a)->orderKey));
}

TEST_F(TaskTree, TheIconTogglesDoneAndItemsNeverCollapse) {
    m_host.ShowWindow(SW_SHOWNOACTIVATE);
    HTREEITEM b = Find(L"B");
    RECT text{};
    ASSERT_TRUE(m_tree.GetItemRect(b, &text, TRUE));
    const POINT icon{text.left - 8, (text.top + text.bottom) / 2};
    UINT flags = 0;
    ASSERT_EQ(m_tree.HitTest(icon, &flags), b);
    ASSERT_TRUE(flags & TVHT_ONITEMICON);
    // The tree view waits for the button to come up before it acts on a click: it is queued first.
    auto click = [this](POINT pt) {
        m_tree.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        m_tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        Pump();
    };
    click(icon);
    EXPECT_EQ(m_tree.GetItemCompletion(b), QOV_TODO_DONE);
    click(icon);
    EXPECT_EQ(m_tree.GetItemCompletion(b), QOV_TODO_START);

    // A click on the blank row's text starts editing it.
    HTREEITEM blank = Find(L"<New Task>");
    ASSERT_TRUE(m_tree.GetItemRect(blank, &text, TRUE));
    m_tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(text.left + 4, (text.top + text.bottom) / 2));
    EXPECT_TRUE(m_tree.IsEditingLabel());
    m_tree.EndEditLabelNow(TRUE);

    // The keys that collapse a tree view's item.
    HTREEITEM a = Select(L"A");
    Key(m_tree, VK_SUBTRACT);
    Key(m_tree, VK_LEFT);
    EXPECT_TRUE(m_tree.GetItemState(a, TVIS_EXPANDED) & TVIS_EXPANDED);
    m_host.ShowWindow(SW_HIDE);
}

// What a context menu shows while it is open: which task is highlighted and marked, and for which
// task its items are checked.
struct MenuSeen {
    CQovTodoTreeCtrl* tree = nullptr;
    UINT answer = 0;
    int calls = 0;
    std::vector<HTREEITEM> rows;  // looked at while the menu is open
    std::vector<bool> highlighted, marked;
    UINT checkedPriority = 0;
};
MenuSeen g_menu;

UINT LookAtTheMenu(HMENU menu, UINT, int, int, HWND) {
    ++g_menu.calls;
    CQovTodoTreeCtrl& tree = *g_menu.tree;
    const int state = ::GetFocus() == tree.m_hWnd ? QOV_ITEM_SELECTED : QOV_ITEM_SELECTED_NO_FOCUS;
    const COLORREF selection = tree.GetItemBackground(state);
    qtest::ClientPicture picture(tree);
    g_menu.highlighted.clear();
    g_menu.marked.clear();
    for (HTREEITEM row : g_menu.rows) {
        RECT rc{};
        tree.GetItemRect(row, &rc, TRUE);
        bool sawSelection = false;
        for (int x = rc.left; x < rc.left + 12; ++x)
            for (int y = rc.top; y < rc.bottom; ++y) sawSelection |= picture.At(x, y) == ::GetNearestColor(picture.Dc(), selection);
        g_menu.highlighted.push_back(sawSelection);
        g_menu.marked.push_back((tree.GetItemState(row, TVIS_DROPHILITED) & TVIS_DROPHILITED) != 0);
    }
    g_menu.checkedPriority = 0;
    if (HMENU priority = ::GetSubMenu(menu, 0))
        for (UINT id = ID_TASK_PRIORITY_LOW; id <= ID_TASK_PRIORITY_URGENT_IMPORTANT; ++id)
            if (::GetMenuState(priority, id, MF_BYCOMMAND) & MF_CHECKED) g_menu.checkedPriority = id;
    return g_menu.answer;
}

// A right click on a task that is not selected: while its menu is open that task is highlighted and
// marked in place of the selection, the menu is that task's, and its command acts on that task
// alone; then the selection is back. Below the tasks the menu is the selected task's.
TEST_F(TaskTree, ARightClickShowsTheTaskItsMenuActsOn) {
    HTREEITEM a = Select(L"A");
    HTREEITEM b = Find(L"B");
    HTREEITEM c = Find(L"C");
    m_tree.SetItemPriority(c, QOV_PRIORITY_URGENT, FALSE);
    m_tree.SetItemPriority(a, QOV_PRIORITY_URGENT_IMPORTANT, FALSE);
    ASSERT_EQ(Shape(), L"A(a1 a2 a3) C B <New Task>");
    g_menu = MenuSeen{};
    g_menu.tree = &m_tree;
    g_menu.rows = {a, b};
    QovTreeMenuTracker previous = QovSetTreeMenuTracker(&LookAtTheMenu);
    auto rightClick = [&](POINT client) {
        m_tree.ClientToScreen(&client);
        m_tree.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_tree.m_hWnd), MAKELPARAM(client.x, client.y));
        Pump();
    };
    RECT rc{};
    ASSERT_TRUE(m_tree.GetItemRect(b, &rc, TRUE));
    const POINT onB{rc.left + 4, (rc.top + rc.bottom) / 2};

    g_menu.answer = ID_TASK_PRIORITY_IMPORTANT;
    rightClick(onB);
    ASSERT_EQ(g_menu.calls, 1);
    EXPECT_EQ(g_menu.highlighted, (std::vector<bool>{false, true}));
    EXPECT_EQ(g_menu.marked, (std::vector<bool>{false, true}));
    EXPECT_EQ(g_menu.checkedPriority, UINT(ID_TASK_PRIORITY_NORMAL)) << "the menu of B";
    EXPECT_EQ(m_tree.GetItemPriority(b), QOV_PRIORITY_IMPORTANT);
    EXPECT_EQ(m_tree.GetItemPriority(a), QOV_PRIORITY_URGENT_IMPORTANT);
    EXPECT_EQ(m_tree.GetSelectedItem(), a);
    EXPECT_FALSE(m_tree.GetItemState(b, TVIS_DROPHILITED) & TVIS_DROPHILITED);
    EXPECT_TRUE(m_owner.InStep());

    // New Sub-Task from B's menu opens the row under B.
    g_menu.answer = ID_TASK_NEW_SUB;
    ASSERT_TRUE(m_tree.GetItemRect(b, &rc, TRUE));
    rightClick(POINT{rc.left + 4, (rc.top + rc.bottom) / 2});
    ASSERT_TRUE(m_tree.IsEditingLabel());
    EXPECT_EQ(m_tree.GetParentItem(m_tree.GetSelectedItem()), b);
    m_tree.EndEditLabelNow(TRUE);
    Pump();

    // Below the last row: the selected task's menu, and it stays highlighted.
    m_tree.SelectItem(a);
    g_menu.answer = ID_TASK_DONE;
    RECT client = m_tree.ClientRect();
    rightClick(POINT{client.left + 40, client.bottom - 4});
    EXPECT_EQ(g_menu.highlighted, (std::vector<bool>{true, false}));
    EXPECT_EQ(g_menu.checkedPriority, UINT(ID_TASK_PRIORITY_URGENT_IMPORTANT)) << "the menu of A";
    EXPECT_EQ(m_tree.GetItemCompletion(a), QOV_TODO_DONE);
    EXPECT_EQ(m_tree.GetItemCompletion(b), QOV_TODO_START);
    QovSetTreeMenuTracker(previous);
}

TEST_F(TaskTree, CompletionCommandsSpreadThroughTheTree) {
    Select(L"A");
    Command(ID_TASK_DONE);
    for (const wchar_t* t : {L"A", L"a1", L"a2", L"a3"}) EXPECT_EQ(m_tree.GetItemCompletion(Find(t)), 4) << t;
    Select(L"a2");
    Command(ID_TASK_HALF_DONE);
    EXPECT_EQ(m_tree.GetItemCompletion(Find(L"a2")), 2);
    EXPECT_EQ(m_tree.GetItemCompletion(Find(L"A")), QOV_TODO_MIXED);
}

TEST_F(TaskTree, TheContextMenuShowsWhatTheTaskAllows) {
    HTREEITEM a2 = Find(L"a2");
    m_tree.SetItemPriority(a2, 1, FALSE);
    m_tree.SetItemCompletion(a2, 2, FALSE);
    HMENU menu = m_tree.LoadContextMenu(a2);
    ASSERT_TRUE(menu);
    m_tree.UpdateContextMenu(a2, menu);
    auto grayed = [menu](UINT id) { return (::GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    // a2 now sorts first among A's children, alone in its priority.
    EXPECT_TRUE(grayed(ID_TASK_MOVE_UP));
    EXPECT_TRUE(grayed(ID_TASK_MOVE_DOWN));
    EXPECT_FALSE(grayed(ID_TASK_OUTDENT));
    EXPECT_TRUE(grayed(ID_TASK_INDENT));
    EXPECT_FALSE(grayed(ID_TASK_CREATE_LINK));
    // Without a list of its own the tree offers nowhere to move to.
    ASSERT_GT(::GetMenuItemCount(menu), 2);
    EXPECT_TRUE(::GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(::GetSubMenu(menu, 2));
    EXPECT_TRUE(::GetMenuState(menu, ID_TASK_PRIORITY_IMPORTANT, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(::GetMenuState(menu, ID_TASK_PRIORITY_NORMAL, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(::GetMenuState(menu, ID_TASK_HALF_DONE, MF_BYCOMMAND) & MF_CHECKED);
    ::DestroyMenu(menu);
}

// Every opening of the menu is a fresh copy: each has "Move to" at its third place with the
// separator right below it, and building it again into the same menu keeps one "Move to".
TEST_F(TaskTree, EachOpeningOfTheMenuHasMoveToAndTheSeparatorBelowIt) {
    HTREEITEM b = Find(L"B");
    auto separator = [](HMENU menu, int i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE;
        return ::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info) && (info.fType & MFT_SEPARATOR);
    };
    auto layout = [&](HMENU menu) {
        std::wstring out;
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            out += separator(menu, i) ? L"-|" : std::wstring(text) + L"|";
        }
        return out;
    };
    std::wstring first;
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        HMENU menu = m_tree.LoadContextMenu(b);
        ASSERT_TRUE(menu);
        m_tree.UpdateContextMenu(b, menu);
        if (opening == 2) m_tree.UpdateContextMenu(b, menu);
        const std::wstring seen = layout(menu);
        EXPECT_TRUE(::GetSubMenu(menu, 2)) << seen;
        EXPECT_TRUE(separator(menu, 3)) << seen;
        if (opening == 0) first = seen;
        EXPECT_EQ(seen, first);
        ::DestroyMenu(menu);
    }
}

TEST_F(TaskTree, CompletionSpreadsDownAndUpTheTree) {
    // R(p(x y) q) S: each case starts from open tasks, sets some completions without notice, then
    // one with notice, as a click or a command does.
    struct Case {
        std::vector<std::pair<const wchar_t*, int>> before;
        const wchar_t* changed;
        int value;
        std::vector<std::pair<const wchar_t*, int>> after;
    } cases[] = {
        // Done pushes down to every descendant; the parent is done only when all below it are.
        {{}, L"p", 4, {{L"p", 4}, {L"x", 4}, {L"y", 4}, {L"R", 5}, {L"q", 0}, {L"S", 0}}},
        {{{L"q", 4}}, L"p", 4, {{L"R", 4}, {L"x", 4}}},
        {{{L"q", 4}, {L"x", 4}}, L"y", 4, {{L"p", 4}, {L"R", 4}}},
        // Partly done makes every ancestor mixed and pushes nothing down.
        {{{L"y", 4}}, L"x", 2, {{L"x", 2}, {L"y", 4}, {L"p", 5}, {L"R", 5}}},
        {{{L"x", 4}, {L"y", 4}, {L"p", 4}, {L"q", 4}, {L"R", 4}}, L"q", 3, {{L"R", 5}, {L"p", 4}}},
        // Back to the start: the whole subtree restarts, ancestors follow.
        {{{L"x", 4}, {L"y", 4}, {L"p", 4}, {L"q", 4}, {L"R", 4}}, L"p", 0, {{L"x", 0}, {L"y", 0}, {L"R", 5}}},
        {{{L"x", 4}, {L"y", 4}, {L"p", 4}, {L"R", 5}}, L"R", 0, {{L"R", 0}, {L"p", 0}, {L"x", 0}, {L"q", 0}}},
    };
    for (const Case& c : cases) {
        QovTodoItemArray records = {QOVTODOITEMDATA(L"R", 0, 0), QOVTODOITEMDATA(L"S", 0, 0)};
        records[0].children = {QOVTODOITEMDATA(L"p", 0, 0), QOVTODOITEMDATA(L"q", 0, 0)};
        records[0].children[0].children = {QOVTODOITEMDATA(L"x", 0, 0), QOVTODOITEMDATA(L"y", 0, 0)};
        m_tree.DeleteItem(TVI_ROOT);
        ASSERT_TRUE(m_tree.InsertItems(records));
        for (const auto& [text, value] : c.before) m_tree.SetItemCompletion(Find(text), value, FALSE);
        m_tree.SetItemCompletion(Find(c.changed), c.value, TRUE);
        for (const auto& [text, value] : c.after)
            EXPECT_EQ(m_tree.GetItemCompletion(Find(text)), value) << c.changed << "=" << c.value << ": " << text;
    }
    // A done task carries the time it was done.
    const CQovDateTime before = QovGetCurrentTime() - CQovDateTimeSpan(0, 0, 0, 2);
    EXPECT_GE(m_tree.GetRecord(Find(L"x"))->completed, before);
}

TEST_F(TaskTree, BlankRowsNeitherCountForTheirParentNorTakeItsCompletion) {
    // R(p(x blank) blank): the rows where sub-tasks would be typed are no tasks.
    const struct {
        const wchar_t* changed;
        int value;
        std::vector<std::pair<const wchar_t*, int>> after;
    } cases[] = {
        {L"x", 4, {{L"p", 4}, {L"R", 4}}},
        {L"R", 4, {{L"p", 4}, {L"x", 4}}},
        {L"x", 2, {{L"p", 5}, {L"R", 5}}},
    };
    for (const auto& c : cases) {
        QovTodoItemArray records = {QOVTODOITEMDATA(L"R", 0, 0)};
        records[0].children = {QOVTODOITEMDATA(L"p", 0, 0)};
        records[0].children[0].children = {QOVTODOITEMDATA(L"x", 0, 0)};
        m_tree.DeleteItem(TVI_ROOT);
        ASSERT_TRUE(m_tree.InsertItems(records));
        HTREEITEM underP = m_tree.EnsureBlankItem(Find(L"p"), TRUE);
        HTREEITEM underR = m_tree.EnsureBlankItem(Find(L"R"), TRUE);
        ASSERT_TRUE(underP && underR);
        m_tree.SetItemCompletion(Find(c.changed), c.value, TRUE);
        for (const auto& [text, value] : c.after)
            EXPECT_EQ(m_tree.GetItemCompletion(Find(text)), value) << c.changed << "=" << c.value << ": " << text;
        EXPECT_EQ(m_tree.GetItemCompletion(underP), 0) << c.changed << "=" << c.value;
        EXPECT_EQ(m_tree.GetItemCompletion(underR), 0) << c.changed << "=" << c.value;
    }
}

// Pixels of the item's text row close to a colour (the text may be smoothed at its edges).
struct Ink {
    int count = 0;
    int longestRun = 0;
};
Ink InkOf(const qtest::ClientPicture& picture, const RECT& rc, COLORREF color) {
    auto close = [color](COLORREF c) {
        return std::abs(GetRValue(c) - GetRValue(color)) < 24 && std::abs(GetGValue(c) - GetGValue(color)) < 24 &&
               std::abs(GetBValue(c) - GetBValue(color)) < 24;
    };
    Ink ink;
    for (int y = rc.top; y < rc.bottom; ++y) {
        int run = 0;
        for (int x = rc.left; x < rc.right; ++x) {
            if (close(picture.At(x, y))) {
                ++ink.count;
                ink.longestRun = std::max(ink.longestRun, ++run);
            } else {
                run = 0;
            }
        }
    }
    return ink;
}

TEST_F(TaskTree, EachTaskIsDrawnInTheColourAndFontOfItsCompletionAndPriority) {
    struct Case {
        int completion;
        int priority;
        COLORREF color;
        bool struck;
        bool bold;
    } cases[] = {
        {0, 0, 0x000000, false, false}, {0, 1, 0x000000, false, true},  {0, 2, 0x0000FF, false, false},
        {2, 3, 0x0000FF, false, true},  {0, -1, 0x808080, false, false}, {4, 0, 0x666666, true, false},
        {4, 1, 0x666666, true, true},   {4, 2, 0x6464FF, true, false},  {4, 3, 0x6464FF, true, true},
        {4, -1, 0x666666, true, false}, {5, 2, 0x0000FF, false, false},
    };
    m_tree.DeleteItem(TVI_ROOT);
    std::vector<HTREEITEM> items;
    for (const Case& c : cases) {
        QOVTODOITEMDATA record(L"Wm" + std::to_wstring(items.size()), c.completion, c.priority);
        record.orderKey = static_cast<LONGLONG>(items.size());
        items.push_back(m_tree.InsertItem(nullptr, record));
    }
    m_tree.SelectItem(nullptr);
    m_tree.SetBackColor(RGB(255, 255, 255));
    qtest::ClientPicture picture(m_tree);
    Ink plain{};
    for (size_t i = 0; i < items.size(); ++i) {
        const Case& c = cases[i];
        RECT rc{};
        ASSERT_TRUE(m_tree.GetItemRect(items[i], &rc, TRUE));
        rc.right = rc.left + 40;
        SCOPED_TRACE("completion " + std::to_string(c.completion) + ", priority " + std::to_string(c.priority));
        EXPECT_EQ(QovGetTodoItemTextColor(*m_tree.GetRecord(items[i])), c.color);
        const Ink ink = InkOf(picture, rc, c.color);
        EXPECT_GT(ink.count, 10);
        // A strike-out line runs through the whole text; no letter of "Wm" is that wide alone.
        if (c.struck) {
            EXPECT_GE(ink.longestRun, 14);
        } else {
            EXPECT_LT(ink.longestRun, 14);
        }
        if (i == 0) plain = ink;
        if (i == 1) {
            EXPECT_GT(ink.count, plain.count) << "bold takes more ink";
        }
    }
    // The blank row is blue.
    HTREEITEM blank = m_tree.EnsureBlankItem(nullptr, TRUE);
    qtest::ClientPicture again(m_tree);
    RECT rc{};
    ASSERT_TRUE(m_tree.GetItemRect(blank, &rc, TRUE));
    EXPECT_GT(InkOf(again, rc, 0xFF0000).count, 10);
}

TEST_F(TaskTree, ATaskWithLinksShowsTheLinkIconRightAfterItsText) {
    m_tree.DeleteItem(TVI_ROOT);
    QOVTODOITEMDATA shortTask(L"Call", 0, 0);
    shortTask.links = {L"{00000000-0000-0000-0000-000000000001}"};
    QOVTODOITEMDATA longTask(std::wstring(80, L'x'), 0, 0);
    longTask.links = shortTask.links;
    longTask.orderKey = shortTask.orderKey + 1;
    QOVTODOITEMDATA plainTask(L"Plain", 0, 0);
    plainTask.orderKey = shortTask.orderKey + 2;
    HTREEITEM s = m_tree.InsertItem(nullptr, shortTask);
    HTREEITEM l = m_tree.InsertItem(nullptr, longTask);
    HTREEITEM p = m_tree.InsertItem(nullptr, plainTask);
    m_tree.SelectItem(nullptr);
    qtest::ClientPicture picture(m_tree);
    RECT icon{}, text{};
    ASSERT_TRUE(m_tree.GetLinkIconRect(s, icon));
    ASSERT_TRUE(m_tree.GetItemRect(s, &text, TRUE));
    EXPECT_EQ(icon.right - icon.left, 16);
    EXPECT_LT(icon.left, text.left + 60) << "right after a short text";
    RECT draw{};
    m_tree.GetDrawRect(&draw);
    ASSERT_TRUE(m_tree.GetLinkIconRect(l, icon));
    EXPECT_LE(icon.right, draw.right);
    EXPECT_GE(icon.right, draw.right - 2) << "a long text ends in an ellipsis before the icon";
    EXPECT_FALSE(m_tree.GetLinkIconRect(p, icon));

    // Without links the icon goes with the next paint.
    m_tree.GetRecord(s)->links.clear();
    qtest::ClientPicture again(m_tree);
    EXPECT_FALSE(m_tree.GetLinkIconRect(s, icon));
}

// A text of any length is shown by its beginning, read back whole, kept by F2 and Enter, and
// found as a duplicate: the tree view's own copy of it has no length to read.
TEST_F(TaskTree, ATextOfAnyLengthIsShownAndReadWhole) {
    for (size_t length : {size_t{300}, size_t{65535}, size_t{300000}}) {
        SCOPED_TRACE(length);
        const std::wstring text = L"Wm" + std::wstring(length - 4, L'x') + L"\xD83D\xDE00";
        ASSERT_TRUE(m_tree.LoadItems({QOVTODOITEMDATA(text, 0, 0)}));
        m_tree.SetModified(FALSE);
        HTREEITEM task = m_tree.GetRootItem();
        EXPECT_TRUE(m_tree.GetItemText(task) == text) << m_tree.GetItemText(task).size() << " units read";
        EXPECT_EQ(QovShownTreeItemText(m_tree, task).substr(0, 2), L"Wm");

        m_tree.SelectItem(nullptr);
        m_tree.SetBackColor(RGB(255, 255, 255));
        qtest::ClientPicture picture(m_tree);
        RECT rc{};
        ASSERT_TRUE(m_tree.GetItemRect(task, &rc, TRUE));
        rc.right = rc.left + 40;
        EXPECT_GT(InkOf(picture, rc, 0x000000).count, 10) << "the label is empty";

        ::SetFocus(m_tree);
        ASSERT_TRUE(m_tree.EditLabel(task));
        ::SendMessageW(m_tree.GetEditControl(), WM_KEYDOWN, VK_RETURN, 1);
        Pump();
        EXPECT_TRUE(m_tree.GetRecord(task)->text == text);
        EXPECT_FALSE(m_tree.IsModified());

    }
    // The last text once more is refused.
    const std::wstring last = m_tree.GetRecord(m_tree.GetRootItem())->text;
    m_owner.told.clear();
    Type(m_tree.EnsureBlankItem(nullptr, TRUE), last);
    EXPECT_TRUE(m_owner.Heard(QovTodoTreeEvent::TextRefused)) << "the same text again is no duplicate";
}

}  // namespace
