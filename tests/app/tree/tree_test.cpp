// The task tree on a real (hidden) window, driven by its messages: typing into the blank row, the
// keys and commands that edit and move tasks, the mouse, the context menu's state and the rules
// that keep every task where the next save will find it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/QovTodoTreeCtrl.h"
#include "foundation/QovMessage.h"
#include "tests/support/label_typing.h"

namespace {

class CHost : public CQovWindowImpl<CHost, CQovWindow, CQovWinTraits<WS_POPUP | WS_CLIPCHILDREN, 0>> {
public:
    QOV_BEGIN_MSG_MAP(CHost)
        QOV_REFLECT_NOTIFICATIONS()
    QOV_END_MSG_MAP()
};

void Pump() { qtest::PumpMessages(); }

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

TEST_F(TaskTree, RefusedEditsLeaveTheTreeAsItWas) {
    struct Case {
        const wchar_t* item;
        const wchar_t* text;
        UINT endKey;
        const wchar_t* selected;
    } cases[] = {
        {L"<New Task>", L"Anything", VK_ESCAPE, nullptr},
        {L"<New Task>", L"", VK_RETURN, nullptr},
        {L"<New Task>", L"b", VK_RETURN, L"B"},
        {L"C", L"b", VK_RETURN, L"B"},
        {L"C", L"c", VK_RETURN, L"C"},
        {L"a2", L"A1", VK_RETURN, L"a1"},
    };
    for (const Case& c : cases) {
        Fill();
        Type(Find(c.item), c.text, c.endKey);
        if (m_tree.IsEditingLabel()) m_tree.EndEditLabelNow(TRUE);
        EXPECT_EQ(Shape(), L"A(a1 a2 a3) B C <New Task>") << c.item << L" -> " << c.text;
        EXPECT_FALSE(m_tree.IsModified()) << c.text;
        if (c.selected) {
            EXPECT_EQ(m_tree.GetItemText(m_tree.GetSelectedItem()), c.selected) << c.text;
        }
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
    EXPECT_EQ(Shape(), L"A(a1 a2 a3) B(<New Task>) C <New Task>");
    HTREEITEM sub = m_tree.GetSelectedItem();
    EXPECT_FALSE(m_tree.IsBlankItem(sub));
    EXPECT_TRUE(m_tree.IsEditingLabel());
    ASSERT_TRUE(qtest::FinishLabel(m_tree, L"Ring first"));
    EXPECT_EQ(Shape(), L"A(a1 a2 a3) B(Ring first) C <New Task>");
}

TEST_F(TaskTree, DeletingAsksFirstAndNoKeepsTheTask) {
    m_answer = IDNO;
    Select(L"A");
    Key(m_tree, VK_DELETE);
    EXPECT_EQ(Shape(), L"A(a1 a2 a3) B C <New Task>");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], L"Do you want to delete todo item [A]?");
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
    EXPECT_TRUE(grayed(ID_TASK_CREATE_LINK));
    EXPECT_TRUE(::GetMenuState(menu, ID_TASK_PRIORITY_IMPORTANT, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(::GetMenuState(menu, ID_TASK_PRIORITY_NORMAL, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(::GetMenuState(menu, ID_TASK_HALF_DONE, MF_BYCOMMAND) & MF_CHECKED);
    ::DestroyMenu(menu);
}

}  // namespace
