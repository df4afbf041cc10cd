// The task tree on a real (hidden) window, driven by its messages: typing into the blank row, the
// keys and commands that edit and move tasks, the mouse, the context menu's state and the rules
// that keep every task where the next save will find it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/QovTodoTreeCtrl.h"
#include "foundation/QovMessage.h"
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

}  // namespace
