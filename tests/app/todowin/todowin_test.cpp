// The todo window on a real knowledge base: what is typed reaches the list's document at each of
// the moments that save it, a new list's document appears with its first task, changes made
// elsewhere come in only when nothing would be lost, and a list that could not be read is never
// written over. The run also leaves a picture of a window holding a small tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "app/MorvekDayChange.h"
#include "app/MorvekTodoLists.h"
#include "app/TodoDlg.h"
#include "foundation/QovMessage.h"
#include "foundation/QovParamList.h"
#include "kbclient/MorvekDocumentParams.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekMailbox.h"
#include "tests/app/todowin/kb_damage.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/label_typing.h"
#include "tests/support/modal_driver.h"
#include "tests/support/real_program.h"
#include "tests/support/test_paint.h"
#include "tests/support/test_screenshot.h"
#include "tests/support/two_monitors.h"
#include "ui/QovMonitors.h"
#include "ui/QovTreeState.h"
#include "winlayer/strings.h"

namespace {

// The program around the windows, as far as they ask of it: the bubbles they show are kept.
class TestHost : public IQovTodoListHost {
public:
    explicit TestHost(CMorvekDatabase* db) : m_db(db) {}
    BOOL GetTodoLists(const std::wstring& location, std::vector<ComPtr<IQovDocument>>& documents) override {
        return MorvekGetTodoListDocuments(m_db, location, documents);
    }
    CTodoDlg* FindTodoWindow(IQovDocument* document) override {
        for (CTodoDlg* todo : windows) {
            ComPtr<IQovDocument> held = todo->GetDocument();
            if (held && document &&
                wstr::EqualNoCase(MorvekGetDocumentGUID(held.Get()), MorvekGetDocumentGUID(document)))
                return todo;
        }
        return nullptr;
    }
    void ShowTodoList(IQovDocument*) override {}
    void TodoListsChanged() override {}
    void NewTodoList() override {}
    void OpenDocumentWindow(IQovDocument*) override {}
    void TellUser(const std::wstring& text) override { bubbles.push_back(text); }

    std::vector<CTodoDlg*> windows;
    std::vector<std::wstring> bubbles;

private:
    CMorvekDatabase* m_db;
};

// The moves and size changes each window of this thread gets while it lives.
class MoveCounter {
public:
    MoveCounter() {
        Moves().clear();
        m_hook = ::SetWindowsHookExW(WH_CALLWNDPROC, &Hook, nullptr, ::GetCurrentThreadId());
    }
    ~MoveCounter() {
        if (m_hook) ::UnhookWindowsHookEx(m_hook);
    }
    MoveCounter(const MoveCounter&) = delete;
    MoveCounter& operator=(const MoveCounter&) = delete;
    bool Ok() const { return m_hook != nullptr; }
    void Reset() { Moves().clear(); }
    int Of(HWND window) const {
        auto it = Moves().find(window);
        return it == Moves().end() ? 0 : it->second;
    }
    // The children of parent that were moved, as "class id: moves".
    std::string MovedChildren(HWND parent) const {
        std::pair<const MoveCounter*, std::string> found{this, ""};
        ::EnumChildWindows(
            parent,
            [](HWND child, LPARAM p) -> BOOL {
                auto* f = reinterpret_cast<std::pair<const MoveCounter*, std::string>*>(p);
                const int n = f->first->Of(child);
                if (!n) return TRUE;
                char name[64] = {};
                ::GetClassNameA(child, name, sizeof(name));
                f->second += std::string(name) + " " + std::to_string(::GetDlgCtrlID(child)) + ": " +
                             std::to_string(n) + "; ";
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found.second;
    }

private:
    static std::map<HWND, int>& Moves() {
        static std::map<HWND, int> moves;
        return moves;
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && m && m->message == WM_WINDOWPOSCHANGED && m->lParam) {
            const auto* wp = reinterpret_cast<const WINDOWPOS*>(m->lParam);
            if (!(wp->flags & SWP_NOMOVE) || !(wp->flags & SWP_NOSIZE)) ++Moves()[m->hwnd];
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    HHOOK m_hook = nullptr;
};

class TodoWindow : public kbdbt::DamageableKbFixture {
protected:
    void SetUp() override {
        KbFixture::SetUp();
        QovInitCommonControls();
    }
    void TearDown() override {
        m_windows.clear();
        KbFixture::TearDown();
    }
    // Made as the program makes its windows, at the place it keeps; not loaded yet.
    CTodoDlg& MadeInPlace(IQovDocument* document) {
        m_windows.push_back(std::make_unique<CTodoDlg>(&m_db, L""));
        CTodoDlg& todo = *m_windows.back();
        todo.SetHost(&m_host);
        m_host.windows.push_back(&todo);
        EXPECT_TRUE(todo.CreateInPlace(document));
        return todo;
    }
    // Made and then moved into its place while it loads; then moves (when given) count what the
    // loading moved.
    CTodoDlg& Window(IQovDocument* document, const std::wstring& title = L"") {
        m_windows.push_back(std::make_unique<CTodoDlg>(&m_db, title));
        CTodoDlg& todo = *m_windows.back();
        todo.SetHost(&m_host);
        m_host.windows.push_back(&todo);
        EXPECT_TRUE(todo.Create(nullptr));
        Open(todo, document);
        return todo;
    }
    static void Open(CTodoDlg& todo, IQovDocument* document) {
        if (document)
            todo.OpenDocument(document);
        else
            todo.NewTodoList();
    }
    static HTREEITEM Blank(CTodoDlg& todo) { return todo.Tree().EnsureBlankItem(nullptr, FALSE); }
    static void Type(CTodoDlg& todo, const std::wstring& text) {
        ASSERT_TRUE(qtest::TypeIntoLabel(todo.Tree(), Blank(todo), text));
        // The next blank row is being edited; leave it as the user would.
        todo.Tree().EndEditLabelNow(TRUE);
        qtest::PumpMessages();
    }
    // The edit a key opens on the item, as the user opens it; none when it did not open.
    static HWND OpenEditByKey(CTodoDlg& todo, HTREEITEM item, UINT key) {
        ::SetFocus(todo.Tree());
        todo.Tree().SelectItem(item);
        todo.Tree().SendMessage(WM_KEYDOWN, key, 1);
        qtest::PumpMessages();
        return todo.Tree().GetEditControl();
    }
    // Ends it with a key; an edit the key opened next is left too.
    static void EndEditByKey(CTodoDlg& todo, HWND edit, UINT key) {
        ::SendMessageW(edit, WM_KEYDOWN, key, 1);
        qtest::PumpMessages();
        if (todo.Tree().IsEditingLabel()) todo.Tree().EndEditLabelNow(TRUE);
    }
    static std::vector<std::wstring> Stored(IQovDocument* doc) {
        QovTodoItemArray items;
        MorvekGetTodoItems(doc, items);
        std::vector<std::wstring> texts;
        for (const QOVTODOITEMDATA& item : items) texts.push_back(item.text);
        return texts;
    }
    std::vector<ComPtr<IQovDocument>> Inbox() {
        std::vector<ComPtr<IQovDocument>> docs;
        MorvekGetTodoListDocuments(&m_db, MorvekGetTodoListLocation(), docs);
        return docs;
    }
    static std::vector<std::wstring> Shown(CTodoDlg& todo) { return qtest::TopLevelTexts(todo.Tree()); }
    // Another writer changes the first stored task, the same task the window holds.
    static void RenameFirstTask(IQovDocument* doc, const std::wstring& text) {
        QovTodoItemArray items;
        ASSERT_TRUE(MorvekGetTodoItems(doc, items));
        ASSERT_FALSE(items.empty());
        items[0].text = text;
        ASSERT_TRUE(MorvekSetTodoItems(doc, items));
    }
    ComPtr<IQovDocument> InboxList(const std::wstring& title) {
        for (const ComPtr<IQovDocument>& doc : Inbox())
            if (MorvekGetDocumentTitle(doc.Get()) == title) return doc;
        return nullptr;
    }

    // A shown window whose save failed as its knowledge base went away: its notice says so.
    CTodoDlg& WindowWithNotice() {
        ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Errands");
        CTodoDlg& todo = Window(doc.Get());
        todo.ShowWindow(SW_SHOWNOACTIVATE);
        Type(todo, L"Typed while the base is away");
        doc.Reset();
        m_engine->Close();
        EXPECT_FALSE(todo.Save());
        EXPECT_TRUE(::GetWindowLongW(todo.NoticeWindow(), GWL_STYLE) & WS_VISIBLE);
        return todo;
    }
    // The height words take in the notice's font, wrapped at width.
    static int WordsHeight(HWND notice, const std::wstring& words, int width) {
        HDC dc = ::GetDC(notice);
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(notice, WM_GETFONT, 0, 0)));
        RECT need{0, 0, width, 0};
        ::DrawTextW(dc, words.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        ::SelectObject(dc, old);
        ::ReleaseDC(notice, dc);
        return need.bottom;
    }

    TestHost m_host{&m_db};
    std::vector<std::unique_ptr<CTodoDlg>> m_windows;
};

TEST_F(TodoWindow, ANewListStoresNothingUntilATaskIsTyped) {
    CTodoDlg& todo = Window(nullptr, L"Errands");
    todo.SendMessage(WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    todo.SendMessage(WM_CLOSE, 0, 0);
    EXPECT_TRUE(Inbox().empty());

    Type(todo, L"Post the letter");
    todo.SendMessage(WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    std::vector<ComPtr<IQovDocument>> docs = Inbox();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(MorvekGetDocumentTitle(docs[0].Get()), L"Errands");
    EXPECT_EQ(Stored(docs[0].Get()), std::vector<std::wstring>{L"Post the letter"});
    EXPECT_FALSE(todo.HasUnsavedChanges());
    EXPECT_NE(m_db.GetMeta(L"TodoPos", MorvekGetDocumentGUID(docs[0].Get())), L"");
}

TEST_F(TodoWindow, EveryMomentThatSavesStoresWhatWasTyped) {
    const struct {
        const wchar_t* name;
        std::function<void(CTodoDlg&)> trigger;
    } moments[] = {
        {L"timer", [](CTodoDlg& t) { t.SendMessage(WM_TIMER, QOV_TODO_SAVE_TIMER, 0); }},
        {L"deactivation", [](CTodoDlg& t) { t.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0); }},
        {L"hiding", [](CTodoDlg& t) { t.SendMessage(WM_CLOSE, 0, 0); }},
        {L"showing", [](CTodoDlg& t) { t.ShowWindowEx(); t.ShowWindow(SW_HIDE); }},
        {L"destruction", [](CTodoDlg& t) { t.DestroyWindow(); }},
    };
    for (const auto& m : moments) {
        ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), m.name);
        CTodoDlg& todo = Window(doc.Get());
        Type(todo, std::wstring(L"Task on ") + m.name);
        EXPECT_TRUE(Stored(doc.Get()).empty()) << m.name;
        m.trigger(todo);
        EXPECT_EQ(Stored(doc.Get()), std::vector<std::wstring>{std::wstring(L"Task on ") + m.name}) << m.name;
    }
}

TEST_F(TodoWindow, ChangesMadeElsewhereComeInOnlyWhenNothingWouldBeLost) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Shared");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"First", 0, 0)}));
    CTodoDlg& todo = Window(doc.Get());
    const std::wstring guid = MorvekGetDocumentGUID(doc.Get());
    CMorvekObjectMessage message(MorvekGetObjectMessageName(MORVEK_OBJECT_DOCUMENT));
    auto changeElsewhere = [&](const wchar_t* text) {
        QovTodoItemArray items;
        MorvekGetTodoItems(doc.Get(), items);
        items.emplace_back(text, 0, 0);
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), items));
        message.SendObjectEvent(MORVEK_OBJECT_DOCUMENT, MORVEK_OBJECT_EVENT_MODIFIED, wstr::Lower(guid));
    };

    changeElsewhere(L"From the other computer");
    EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"First", L"From the other computer", L"<New Task>"}));

    // While a new task is typed the change comes in around its row, which stays open; while the task
    // is not stored yet, the window keeps what it shows.
    todo.Tree().SetFocus();
    ASSERT_TRUE(todo.Tree().EditLabel(Blank(todo)));
    changeElsewhere(L"Second change");
    EXPECT_TRUE(todo.IsEditingLabel());
    EXPECT_EQ(Shown(todo).size(), 4u);
    ASSERT_TRUE(qtest::FinishLabel(todo.Tree(), L"Typed here"));
    todo.Tree().EndEditLabelNow(TRUE);
    changeElsewhere(L"Third change");
    EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"First", L"From the other computer", L"Second change", L"Typed here",
                                                      L"<New Task>"}));
    EXPECT_TRUE(todo.HasUnsavedChanges());
}

TEST_F(TodoWindow, AListThatCouldNotBeReadSaysSoKeepsWhatIsTypedAndIsNeverWrittenOver) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Projects");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"On the disk", 0, 0)}));
    const std::wstring guid = MorvekGetDocumentGUID(doc.Get());
    doc.Reset();
    DamageAndReopen();
    doc = m_db.GetDocumentByGUID(guid);
    ASSERT_TRUE(doc);

    qtest::LogTail log;
    CTodoDlg& todo = Window(doc.Get());
    EXPECT_TRUE(todo.LoadFailed());
    EXPECT_TRUE(log.Has(L"Failed to get todo list data from Projects")) << log.Text();
    // Its title, and in the window itself that it could not be read.
    EXPECT_EQ(todo.GetWindowTitle(), L"Projects");
    HWND notice = todo.NoticeWindow();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(::GetWindowLongW(notice, GWL_STYLE) & WS_VISIBLE);
    wchar_t text[512] = {};
    ::GetWindowTextW(notice, text, 512);
    EXPECT_NE(std::wstring(text).find(L"could not be read"), std::wstring::npos) << text;
    const std::wstring rescueTitle = MorvekRescueListTitle(L"Projects");
    EXPECT_NE(std::wstring(text).find(rescueTitle), std::wstring::npos) << text;

    // What is typed is kept in a list named after it; the damaged one is not written.
    Type(todo, L"Typed after the failure");
    EXPECT_TRUE(todo.Save());
    EXPECT_FALSE(todo.HasUnsavedChanges());
    ComPtr<IQovDocument> rescue = InboxList(rescueTitle);
    ASSERT_TRUE(rescue);
    EXPECT_EQ(Stored(rescue.Get()), std::vector<std::wstring>{L"Typed after the failure"});
    QovTodoItemArray items;
    EXPECT_FALSE(MorvekGetTodoItems(doc.Get(), items));

    // Read again when asked: still unreadable, the window keeps what was typed and says so.
    EXPECT_FALSE(todo.Reload());
    EXPECT_TRUE(todo.LoadFailed());
    EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"Typed after the failure", L"<New Task>"}));
    EXPECT_TRUE(::GetWindowLongW(notice, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(Inbox().size(), 2u);
}

TEST_F(TodoWindow, AListChangedByAnotherProgramWhileItHoldsAnEditKeepsBothVersions) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Shared");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"First", 0, 0)}));
    const std::wstring guid = MorvekGetDocumentGUID(doc.Get());
    CTodoDlg& todo = Window(doc.Get());
    ASSERT_TRUE(qtest::TypeIntoLabel(todo.Tree(), todo.Tree().GetRootItem(), L"First, here"));
    qtest::PumpMessages();
    {
        // Another program on the same knowledge base changes the same task.
        ComPtr<IQovDatabase> other = kbdbt::OpenKb(m_dir.Path() + L"kb\\");
        ASSERT_TRUE(other);
        CMorvekDatabase db;
        db.Attach(other.Get());
        ASSERT_NO_FATAL_FAILURE(RenameFirstTask(db.GetDocumentByGUID(guid).Get(), L"First, elsewhere"));
        db.Attach(nullptr);
        other->Close();
    }
    CMorvekObjectMessage message(MorvekGetObjectMessageName(MORVEK_OBJECT_DOCUMENT));
    message.SendObjectEvent(MORVEK_OBJECT_DOCUMENT, MORVEK_OBJECT_EVENT_MODIFIED, guid);
    EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"First, here", L"<New Task>"})) << "not reloaded";

    todo.SendMessage(WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"First, elsewhere", L"<New Task>"}));
    EXPECT_EQ(Stored(doc.Get()), (std::vector<std::wstring>{L"First, elsewhere"}));
    ComPtr<IQovDocument> copy = InboxList(L"Shared (conflict)");
    ASSERT_TRUE(copy);
    EXPECT_EQ(Stored(copy.Get()), (std::vector<std::wstring>{L"First, here"}));
    EXPECT_FALSE(todo.HasUnsavedChanges());
    ASSERT_EQ(m_host.bubbles.size(), 1u);
    EXPECT_NE(m_host.bubbles[0].find(L"Shared (conflict)"), std::wstring::npos) << m_host.bubbles[0];
}

// Another writer (a sync) stores a task while the window holds one typed here: the save merges both
// into the list, the tree shows them in the stored order, no copy is made, and the row being typed
// into stays open with its text and caret, taking the next keys.
TEST_F(TodoWindow, ATaskStoredElsewhereMergesWithOneTypedHereAndTheOpenRowStaysOpen) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Groceries");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Apples", 0, 0)}));
    CTodoDlg& todo = Window(doc.Get());
    todo.ShowWindow(SW_SHOW);
    qtest::PumpMessages();
    ASSERT_TRUE(qtest::TypeIntoLabel(todo.Tree(), Blank(todo), L"Milk"));
    qtest::PumpMessages();
    ASSERT_TRUE(todo.IsEditingLabel()) << "no next row";
    ::SetWindowTextW(todo.Tree().GetEditControl(), L"Egg");
    ::SendMessageW(todo.Tree().GetEditControl(), EM_SETSEL, 3, 3);
    QovTodoItemArray items;
    ASSERT_TRUE(MorvekGetTodoItems(doc.Get(), items));
    items.emplace_back(L"Bread", 0, 0);
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), items));

    todo.SendMessage(WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    EXPECT_EQ(Stored(doc.Get()), (std::vector<std::wstring>{L"Apples", L"Milk", L"Bread"}));
    EXPECT_EQ(Inbox().size(), 1u) << "a conflict copy";
    EXPECT_TRUE(m_host.bubbles.empty());
    EXPECT_FALSE(todo.HasUnsavedChanges());
    ASSERT_TRUE(todo.IsEditingLabel()) << "the row typed into was closed";
    HWND edit = todo.Tree().GetEditControl();
    EXPECT_EQ(CQovWindow(edit).GetWindowText(), L"Egg");
    DWORD start = 0, end = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 3u);
    ::SendMessageW(::GetFocus(), WM_CHAR, L's', 1);
    ::SendMessageW(::GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
    qtest::PumpMessages();
    todo.Tree().EndEditLabelNow(TRUE);
    EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"Apples", L"Milk", L"Bread", L"Eggs", L"<New Task>"}));
}

// The new-task row holds a text being typed when the list is read again: the tree is built around
// it, so its edit stays open with the text and the caret; only a row whose task is gone elsewhere is
// opened again, with the top-level tasks.
TEST_F(TodoWindow, AReloadLeavesTheNewTaskRowBeingTypedInOpenWhereItStood) {
    struct Case {
        const char* name;
        bool underParent;
        bool parentGoes;
        const wchar_t* parentShown;  // the task the row stands under after the reload; null: the top level
        bool sameEdit;
    };
    const Case cases[] = {
        {"top level", false, false, nullptr, true},
        {"under a task changed elsewhere", true, false, L"Parent renamed", true},
        {"under a task deleted elsewhere", true, true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Shared");
        QOVTODOITEMDATA parent(L"Parent", 0, 0);
        parent.children.emplace_back(L"Child A", 0, 0);
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Apples", 0, 0), parent}));
        CTodoDlg& todo = Window(doc.Get());
        todo.ShowWindow(SW_SHOW);
        qtest::PumpMessages();
        CQovTodoTreeCtrl& tree = todo.Tree();
        tree.SetFocus();
        HTREEITEM parentItem = tree.GetRootItem();
        while (parentItem && tree.GetItemText(parentItem) != L"Parent") parentItem = tree.GetNextSiblingItem(parentItem);
        ASSERT_TRUE(parentItem);
        if (c.underParent)
            tree.NewSubTask(parentItem);
        else
            ASSERT_TRUE(tree.EditLabel(Blank(todo)));
        HWND edit = tree.GetEditControl();
        ASSERT_TRUE(edit);
        ::SetWindowTextW(edit, L"Eg");
        ::SendMessageW(edit, EM_SETSEL, 2, 2);

        QovTodoItemArray items;
        ASSERT_TRUE(MorvekGetTodoItems(doc.Get(), items));
        auto parentAt = [&] {
            return std::find_if(items.begin(), items.end(), [](const QOVTODOITEMDATA& r) { return !r.children.empty(); });
        };
        ASSERT_NE(parentAt(), items.end());
        if (c.parentGoes) {
            items.erase(parentAt());
        } else {
            parentAt()->text = L"Parent renamed";
            parentAt()->children.emplace_back(L"Child B", 0, 0);
        }
        items.emplace_back(L"Bread", 0, 0);
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), items));
        ASSERT_TRUE(todo.Reload());

        ASSERT_TRUE(todo.IsEditingLabel()) << "the row typed into was closed";
        EXPECT_EQ(tree.GetEditControl() == edit, c.sameEdit);
        edit = tree.GetEditControl();
        EXPECT_EQ(CQovWindow(edit).GetWindowText(), L"Eg");
        HTREEITEM row = tree.EditedItem();
        ASSERT_TRUE(tree.IsBlankItem(row));
        EXPECT_EQ(tree.GetNextItem(nullptr, TVGN_CARET), row);
        EXPECT_EQ(tree.GetNextSiblingItem(row), nullptr) << "the row is not last of its level";
        HTREEITEM under = tree.GetParentItem(row);
        EXPECT_EQ(under ? tree.GetItemText(under) : std::wstring(), c.parentShown ? c.parentShown : L"");
        // Its task's sub-tasks as read, the row after them; the top level's row last there.
        if (under) {
            int children = 0;
            for (HTREEITEM child = tree.GetChildItem(under); child; child = tree.GetNextSiblingItem(child)) ++children;
            EXPECT_EQ(children, 3);
        }
        EXPECT_EQ(qtest::TopLevelTexts(tree).back(), c.parentShown ? L"<New Task>" : L"");
        // The edit moved with its row, and the next key goes on from the caret.
        RECT rowRect{}, editRect{};
        ASSERT_TRUE(tree.GetItemRect(row, &rowRect, TRUE));
        ::GetWindowRect(edit, &editRect);
        ::MapWindowPoints(nullptr, tree.m_hWnd, reinterpret_cast<POINT*>(&editRect), 2);
        EXPECT_LT(std::abs(editRect.top - rowRect.top), rowRect.bottom - rowRect.top);
        EXPECT_EQ(::GetFocus(), edit);
        ::SendMessageW(::GetFocus(), WM_CHAR, L'g', 1);
        ::SendMessageW(::GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
        qtest::PumpMessages();
        tree.EndEditLabelNow(TRUE);
        EXPECT_TRUE(todo.Save());
        // Stored where it was typed: under its task, or last of the top level.
        items.clear();
        ASSERT_TRUE(MorvekGetTodoItems(doc.Get(), items));
        const QovTodoItemArray& level = c.parentShown ? parentAt()->children : items;
        // Each task once: Apples, Bread, the parent unless it went, "Egg" when at the top level.
        ASSERT_EQ(items.size(), (c.parentGoes ? 2u : 3u) + (c.parentShown ? 0u : 1u));
        ASSERT_FALSE(level.empty());
        EXPECT_EQ(level.back().text, L"Egg");
    }
}

// What the program does to its windows around a sync while the user types into one of them: the
// window shown again (the tray, Show all), another window shown, reloaded or hidden. The row typed
// into stays open with the focus, so the next key goes on where the last one went.
TEST_F(TodoWindow, ShowingActivatingAndReloadingWindowsLeaveTheRowBeingTypedInItsEditAndFocus) {
    const struct {
        const char* name;
        std::function<void(CTodoDlg& typed, CTodoDlg& other)> around;
    } cases[] = {
        {"the window shown again", [](CTodoDlg& typed, CTodoDlg&) { typed.ShowWindowEx(); }},
        {"the other window reloaded", [](CTodoDlg&, CTodoDlg& other) { other.Reload(); }},
        {"the other window shown without activation", [](CTodoDlg&, CTodoDlg& other) { other.ShowWindowEx(FALSE); }},
        {"the other window hidden", [](CTodoDlg&, CTodoDlg& other) { other.HideWindow(); }},
    };
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Typed");
    ComPtr<IQovDocument> otherDoc = NewDoc(MorvekGetTodoListLocation(), L"Other");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Apples", 0, 0)}));
    ASSERT_TRUE(MorvekSetTodoItems(otherDoc.Get(), {QOVTODOITEMDATA(L"Pears", 0, 0)}));
    CTodoDlg& typed = Window(doc.Get());
    CTodoDlg& other = Window(otherDoc.Get());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        other.ShowWindowEx();
        typed.ShowWindowEx();
        qtest::PumpMessages();
        CQovTodoTreeCtrl& tree = typed.Tree();
        for (const bool f2 : {false, true}) {
            SCOPED_TRACE(f2 ? "F2 on a task" : "new-task row");
            ASSERT_TRUE(tree.EditLabel(f2 ? tree.GetRootItem() : Blank(typed)));
            HWND edit = tree.GetEditControl();
            ASSERT_TRUE(edit);
            ::SetWindowTextW(edit, L"Eg");
            ::SendMessageW(edit, EM_SETSEL, 2, 2);
            ASSERT_EQ(::GetFocus(), edit);
            c.around(typed, other);
            qtest::PumpMessages();
            ASSERT_TRUE(typed.IsEditingLabel()) << "the edit was closed";
            EXPECT_EQ(tree.GetEditControl(), edit);
            EXPECT_EQ(::GetFocus(), edit) << "the next key goes elsewhere";
            ::SendMessageW(::GetFocus(), WM_CHAR, L'g', 1);
            EXPECT_EQ(CQovWindow(tree.GetEditControl()).GetWindowText(), L"Egg");
            tree.EndEditLabelNow(TRUE);
            qtest::PumpMessages();
        }
        // Back as it was for the next case: the typed task left as it was before.
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Apples", 0, 0)}));
        typed.Reload();
    }
}

// Tasks stored elsewhere above the rows in view: the rows under the user's eyes and the selection stay
// where they are, with no edit open and with the new-task row being typed in.
TEST_F(TodoWindow, TasksMergedInAboveTheViewLeaveTheRowsInViewAndTheSelectionWhereTheyAre) {
    for (const bool rowOpen : {false, true}) {
        SCOPED_TRACE(rowOpen ? "new-task row open" : "no edit");
        ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Long");
        QovTodoItemArray items;
        for (int i = 1; i <= 40; ++i) items.emplace_back(wstr::Format(L"Task %02d", i), 0, 0);
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), items));
        CTodoDlg& todo = Window(doc.Get());
        todo.ShowWindow(SW_SHOW);
        qtest::PumpMessages();
        CQovTodoTreeCtrl& tree = todo.Tree();
        auto find = [&](const std::wstring& text) {
            HTREEITEM item = tree.GetRootItem();
            while (item && tree.GetItemText(item) != text) item = tree.GetNextSiblingItem(item);
            return item;
        };
        // The row opened under a task in view, as Insert opens it.
        if (rowOpen)
            tree.NewSubTask(find(L"Task 22"));
        else
            tree.SelectItem(find(L"Task 22"));
        tree.Select(find(L"Task 20"), TVGN_FIRSTVISIBLE);
        qtest::PumpMessages();
        ASSERT_EQ(tree.GetItemText(tree.GetNextItem(nullptr, TVGN_FIRSTVISIBLE)), L"Task 20") << "too few rows in view";

        items.clear();
        ASSERT_TRUE(MorvekGetTodoItems(doc.Get(), items));
        for (int i = 1; i <= 3; ++i) {
            QOVTODOITEMDATA above(L"Above " + std::to_wstring(i), 0, 0);
            above.orderKey = items.front().orderKey - 1;
            items.insert(items.begin(), above);
        }
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), items));
        ASSERT_TRUE(todo.Reload());
        qtest::PumpMessages();

        ASSERT_TRUE(find(L"Above 1"));
        EXPECT_EQ(tree.GetItemText(tree.GetNextItem(nullptr, TVGN_FIRSTVISIBLE)), L"Task 20");
        if (rowOpen)
            EXPECT_TRUE(todo.IsEditingLabel() && tree.GetParentItem(tree.EditedItem()) == find(L"Task 22"));
        else
            EXPECT_EQ(tree.GetItemText(tree.GetNextItem(nullptr, TVGN_CARET)), L"Task 22");
        todo.DestroyWindow();
    }
}

// A list of a long title changed elsewhere: the balloon names both lists by their beginnings, so it
// holds the whole sentence and its end, where the user's changes are.
TEST_F(TodoWindow, AConflictOfAListWithALongTitleIsToldInASentenceTheBalloonHoldsWhole) {
    const std::wstring title = L"Shared" + std::wstring(120, L'x');
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), title);
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"First", 0, 0)}));
    CTodoDlg& todo = Window(doc.Get());
    ASSERT_TRUE(qtest::TypeIntoLabel(todo.Tree(), todo.Tree().GetRootItem(), L"First, here"));
    qtest::PumpMessages();
    ASSERT_NO_FATAL_FAILURE(RenameFirstTask(doc.Get(), L"First, elsewhere"));
    todo.SendMessage(WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    ASSERT_TRUE(InboxList(title + L" (conflict)")) << "no conflict copy";
    ASSERT_EQ(m_host.bubbles.size(), 1u);
    const std::wstring& told = m_host.bubbles[0];
    EXPECT_LT(told.size(), 256u) << told.size();
    EXPECT_EQ(told.substr(0, 7), L"\"Shared");
    EXPECT_EQ(told.substr(told.size() - 5), L"...\".") << wstr::ToUtf8(told);
    // It names the task changed both ways.
    EXPECT_NE(told.find(L"\"First\" was changed on both sides"), std::wstring::npos) << wstr::ToUtf8(told);
}

// A task edited here that the other writer removed: the edit stays in the list, with no copy, and the
// window says what it kept and why.
TEST_F(TodoWindow, ATaskEditedHereAndRemovedElsewhereIsKeptAndToldWithoutACopy) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Kept");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"First", 0, 0), QOVTODOITEMDATA(L"Second", 0, 0)}));
    CTodoDlg& todo = Window(doc.Get());
    ASSERT_TRUE(qtest::TypeIntoLabel(todo.Tree(), todo.Tree().GetRootItem(), L"First, here"));
    qtest::PumpMessages();
    QovTodoItemArray elsewhere;
    ASSERT_TRUE(MorvekGetTodoItems(doc.Get(), elsewhere));
    elsewhere.erase(elsewhere.begin());
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), elsewhere));
    todo.SendMessage(WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
    EXPECT_FALSE(InboxList(L"Kept (conflict)"));
    EXPECT_EQ(Stored(doc.Get()), (std::vector<std::wstring>{L"First, here", L"Second"}));
    ASSERT_EQ(m_host.bubbles.size(), 1u);
    EXPECT_NE(m_host.bubbles[0].find(L"\"First, here\" was removed on one side and changed on the other"),
              std::wstring::npos)
        << wstr::ToUtf8(m_host.bubbles[0]);
}

// The list changes elsewhere while a task's own text is edited: the window waits for the edit, and
// says so once the edit holds a change (typed before or while it waits); the edit's end merges it
// with the other version and the notice goes.
TEST_F(TodoWindow, AChangeInAnOpenEditThatWaitsForItsEndIsToldInTheNotice) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Waiting");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Alpha", 0, 0)}));
    const std::wstring guid = MorvekGetDocumentGUID(doc.Get());
    CTodoDlg& todo = Window(doc.Get());
    CQovTodoTreeCtrl& tree = todo.Tree();
    HTREEITEM alpha = tree.GetRootItem();
    tree.SelectItem(alpha);
    ASSERT_TRUE(tree.EditLabel(alpha));
    HWND edit = tree.GetEditControl();
    // Another writer appends to the tasks it read (a new "Alpha" would be another task).
    QovTodoItemArray elsewhere;
    ASSERT_TRUE(MorvekGetTodoItems(doc.Get(), elsewhere));
    elsewhere.emplace_back(L"Beta", 0, 0);
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), elsewhere));
    CMorvekObjectMessage message(MorvekGetObjectMessageName(MORVEK_OBJECT_DOCUMENT));
    message.SendObjectEvent(MORVEK_OBJECT_DOCUMENT, MORVEK_OBJECT_EVENT_MODIFIED, guid);
    ASSERT_TRUE(todo.WaitsForEdit());
    EXPECT_EQ(qtest::NoticeOf(todo), L"") << "nothing is changed yet";

    ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Alpha, changed"));
    todo.SendMessage(WM_TIMER, QOV_TODO_EDIT_TIMER, 0);
    EXPECT_EQ(qtest::NoticeOf(todo).find(L"Not saved yet"), 0u) << wstr::ToUtf8(qtest::NoticeOf(todo));

    ::SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    qtest::PumpMessages();
    todo.SendMessage(WM_TIMER, QOV_TODO_EDIT_TIMER, 0);
    EXPECT_FALSE(todo.WaitsForEdit());
    EXPECT_EQ(qtest::NoticeOf(todo), L"");
    EXPECT_FALSE(InboxList(L"Waiting (conflict)"));
    EXPECT_EQ(Stored(doc.Get()), (std::vector<std::wstring>{L"Alpha, changed", L"Beta"}));
    EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"Alpha, changed", L"Beta", L"<New Task>"}));
}

TEST_F(TodoWindow, TheListHearsOfEveryEditOfTheTree) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Edits");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Alpha", 0, 0), QOVTODOITEMDATA(L"Beta", 0, 0)}));
    m_db.SetMeta(L"QovTasksMCT", MorvekGetDayChangeKey(doc.Get()), QovDateTimeToString(QovGetCurrentTime()));
    CTodoDlg& todo = Window(doc.Get());
    CQovTodoTreeCtrl& tree = todo.Tree();
    auto find = [&](const wchar_t* text) {
        for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h))
            if (tree.GetItemText(h) == text) return h;
        return static_cast<HTREEITEM>(nullptr);
    };
    auto command = [&](const wchar_t* text, UINT id) {
        tree.SelectItem(find(text));
        tree.SendMessage(WM_COMMAND, id, 0);
    };
    const struct {
        const char* name;
        std::function<void()> edit;
        std::function<bool(const QovTodoItemArray&)> holds;
    } edits[] = {
        {"typing", [&] { Type(todo, L"Gamma"); },
         [](const QovTodoItemArray& r) { return r.size() == 3 && r[2].text == L"Gamma"; }},
        {"completion", [&] { command(L"Alpha", ID_TASK_DONE); },
         [](const QovTodoItemArray& r) { return r[0].completion == QOV_TODO_DONE; }},
        {"priority", [&] { command(L"Gamma", ID_TASK_PRIORITY_URGENT); },
         [](const QovTodoItemArray& r) { return r[0].text == L"Gamma" && r[0].priority == QOV_PRIORITY_URGENT; }},
        {"indent", [&] { command(L"Beta", ID_TASK_INDENT); },
         [](const QovTodoItemArray& r) { return r.size() == 2 && r[1].children.size() == 1; }},
    };
    for (const auto& e : edits) {
        e.edit();
        EXPECT_TRUE(todo.HasUnsavedChanges()) << e.name;
        const QovTodoItemArray& records = todo.ListWithTreeEdits().Records();
        EXPECT_TRUE(e.holds(records)) << e.name;
        ASSERT_TRUE(todo.Save()) << e.name;
        EXPECT_FALSE(todo.HasUnsavedChanges()) << e.name;
    }
    QovTodoItemArray stored;
    ASSERT_TRUE(MorvekGetTodoItems(doc.Get(), stored));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].text, L"Alpha");
    ASSERT_EQ(stored[1].children.size(), 1u);
    EXPECT_EQ(stored[1].children[0].text, L"Beta");
}

TEST_F(TodoWindow, TheListFollowsEachEditWhereItHappenedAndSavesWithoutReadingTheTree) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Follow");
    QOVTODOITEMDATA alpha(L"Alpha", 0, 0);
    alpha.children = {QOVTODOITEMDATA(L"A1", 0, 0), QOVTODOITEMDATA(L"A2", 0, 0)};
    // Stored out of the shown order: the list takes the tree's order when it is shown.
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Gamma", 0, 1), alpha, QOVTODOITEMDATA(L"Beta", 0, 0),
                                               QOVTODOITEMDATA(L"Delta", 0, 0)}));
    m_db.SetMeta(L"QovTasksMCT", MorvekGetDayChangeKey(doc.Get()), QovDateTimeToString(QovGetCurrentTime()));
    CTodoDlg& todo = Window(doc.Get());
    CQovTodoTreeCtrl& tree = todo.Tree();
    auto find = [&](const wchar_t* text) {
        for (HTREEITEM h = QovTreeNextItemInOrder(tree, nullptr); h; h = QovTreeNextItemInOrder(tree, h))
            if (tree.GetItemText(h) == text) return h;
        return static_cast<HTREEITEM>(nullptr);
    };
    auto command = [&](const wchar_t* text, UINT id) {
        ASSERT_TRUE(find(text)) << text;
        tree.SelectItem(find(text));
        tree.SendMessage(WM_COMMAND, id, 0);
        qtest::PumpMessages();
    };
    const struct {
        const char* name;
        std::function<void()> edit;
    } edits[] = {
        {"a task typed", [&] { Type(todo, L"Epsilon"); }},
        {"a task's text", [&] { ASSERT_TRUE(qtest::TypeIntoLabel(tree, find(L"Beta"), L"Beta two")); }},
        {"a sub-task typed", [&] {
             command(L"Delta", ID_TASK_NEW_SUB);
             ASSERT_TRUE(qtest::FinishLabel(tree, L"D1"));
         }},
        {"a parent done with its sub-tasks", [&] { command(L"Alpha", ID_TASK_DONE); }},
        {"a blank row's completion, which its parent follows", [&] {
             command(L"A2", ID_TASK_NEW);
             tree.EndEditLabelNow(TRUE);
             HTREEITEM blank = tree.EnsureBlankItem(find(L"Alpha"), FALSE);
             ASSERT_TRUE(blank);
             tree.SetItemCompletion(blank, QOV_TODO_DONE, TRUE);
             tree.SetItemCompletion(blank, QOV_TODO_START, TRUE);
             ASSERT_EQ(tree.GetItemCompletion(find(L"Alpha")), QOV_TODO_MIXED);
         }},
        {"a sub-task started again, its parent mixed", [&] { command(L"A1", ID_TASK_START); }},
        {"a priority that sorts the level", [&] { command(L"Delta", ID_TASK_PRIORITY_URGENT); }},
        {"moved down", [&] { command(L"Beta two", ID_TASK_MOVE_DOWN); }},
        {"indented", [&] { command(L"Beta two", ID_TASK_INDENT); }},
        {"outdented", [&] { command(L"A2", ID_TASK_OUTDENT); }},
    };
    for (const auto& e : edits) {
        e.edit();
        EXPECT_TRUE(todo.ListFollowsTree()) << e.name;
        EXPECT_TRUE(todo.HasUnsavedChanges()) << e.name;
        QovTodoItemArray shown;
        ASSERT_TRUE(tree.GetRecords(shown)) << e.name;
        EXPECT_TRUE(QovSameTodoItems(todo.List().Records(), shown)) << e.name;
        ASSERT_TRUE(todo.Save()) << e.name;
        QovTodoItemArray stored;
        ASSERT_TRUE(MorvekGetTodoItems(doc.Get(), stored));
        EXPECT_TRUE(MorvekSameTodoItems(stored, shown)) << e.name;
    }
    // A change the tree does not place is still stored: the save then reads the whole tree.
    tree.GetRecord(find(L"Gamma"))->text = L"Gamma quietly";
    tree.SetModified(TRUE);
    EXPECT_FALSE(todo.ListFollowsTree());
    ASSERT_TRUE(todo.Save());
    EXPECT_TRUE(todo.ListFollowsTree());
    QovTodoItemArray stored;
    ASSERT_TRUE(MorvekGetTodoItems(doc.Get(), stored));
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored[1].text, L"Gamma quietly");
}

TEST_F(TodoWindow, IndentStopsAtTheDepthAListMayHoldAndSaysSoInABubble) {
    CTodoDlg& todo = Window(nullptr, L"Deep");
    CQovTodoTreeCtrl& tree = todo.Tree();
    // A chain as deep as a list may be, and beside its deepest tasks one more each.
    HTREEITEM parent = nullptr;
    std::vector<HTREEITEM> chain;
    {
        CQovRedrawLock lock(tree);
        for (int level = 1; level <= MORVEK_TODO_MAX_LEVELS; ++level) {
            parent = tree.InsertItem(parent, QOVTODOITEMDATA(L"Level " + std::to_wstring(level), 0, 0));
            ASSERT_TRUE(parent);
            chain.push_back(parent);
        }
    }
    HTREEITEM atLimit = tree.InsertItem(chain[MORVEK_TODO_MAX_LEVELS - 2], QOVTODOITEMDATA(L"At the limit", 0, 0));
    HTREEITEM belowLimit = tree.InsertItem(chain[MORVEK_TODO_MAX_LEVELS - 3], QOVTODOITEMDATA(L"One above", 0, 0));
    HTREEITEM withChild = tree.InsertItem(chain[MORVEK_TODO_MAX_LEVELS - 4], QOVTODOITEMDATA(L"With a child", 0, 0));
    ASSERT_TRUE(atLimit && belowLimit && withChild);
    HTREEITEM child = tree.InsertItem(withChild, QOVTODOITEMDATA(L"Its child", 0, 0));
    ASSERT_TRUE(child);
    ASSERT_TRUE(tree.InsertItem(child, QOVTODOITEMDATA(L"Its grandchild", 0, 0)));
    ASSERT_TRUE(tree.InsertItem(withChild, QOVTODOITEMDATA(L"Its second child", 0, 0)));
    EXPECT_EQ(tree.GetItemLevel(atLimit), MORVEK_TODO_MAX_LEVELS);
    EXPECT_EQ(tree.GetSubtreeLevels(withChild), 3);

    const struct {
        const char* name;
        HTREEITEM item;
        bool moves;
    } cases[] = {
        {"a task at the limit", atLimit, false},
        {"a task whose sub-tasks would pass it", withChild, false},
        {"a task one level above it", belowLimit, true},
    };
    size_t bubbles = 0;
    for (const auto& c : cases) {
        const int level = tree.GetItemLevel(c.item);
        const std::wstring text = tree.GetItemText(c.item);
        tree.SelectItem(c.item);
        tree.SendMessage(WM_COMMAND, ID_TASK_INDENT, 0);
        HTREEITEM now = tree.GetSelectedItem();
        EXPECT_EQ(tree.GetItemText(now), text) << c.name;
        EXPECT_EQ(tree.GetItemLevel(now), c.moves ? level + 1 : level) << c.name;
        if (!c.moves) ++bubbles;
        ASSERT_EQ(m_host.bubbles.size(), bubbles) << c.name;
    }
    EXPECT_NE(m_host.bubbles[0].find(std::to_wstring(MORVEK_TODO_MAX_LEVELS)), std::wstring::npos);
}

TEST_F(TodoWindow, ANewListKeepsItsDoneTasksAcrossARestartOnTheDayItWasMade) {
    CTodoDlg& first = Window(nullptr, L"Fresh");
    Type(first, L"Done today");
    first.Tree().SelectItem(first.Tree().GetRootItem());
    first.Tree().SendMessage(WM_COMMAND, ID_TASK_DONE, 0);
    ASSERT_TRUE(first.Save());
    ComPtr<IQovDocument> doc = first.GetDocument();
    ASSERT_TRUE(doc);
    const CQovDateTime today = QovGetCurrentTime();
    const CQovDateTime tomorrow = today + CQovDateTimeSpan(1, 0, 0, 0);
    const std::wstring record = m_db.GetMeta(L"QovTasksMCT", MorvekGetDayChangeKey(doc.Get()));
    EXPECT_FALSE(MorvekIsNewDay(record, today)) << record;
    EXPECT_TRUE(MorvekIsNewDay(record, tomorrow)) << record;
    first.DestroyWindow();

    // Started again the same day: the done task is still there.
    CTodoDlg& again = Window(doc.Get());
    EXPECT_EQ(Shown(again), (std::vector<std::wstring>{L"Done today", L"<New Task>"}));
    // A day later it leaves for the month's completed list.
    EXPECT_TRUE(MorvekRunDayChange(&m_db, doc.Get(), tomorrow));
    EXPECT_TRUE(Stored(doc.Get()).empty());
}

TEST_F(TodoWindow, AListWithoutAStoredPlaceIsPlacedOnceAndThatPlaceIsStored) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Placed");
    m_windows.push_back(std::make_unique<CTodoDlg>(&m_db, L""));
    CTodoDlg& todo = *m_windows.back();
    ASSERT_TRUE(todo.Create(nullptr));
    const RECT made = todo.WindowRect();
    // Long enough for another random place to differ.
    ::Sleep(60);
    todo.OpenDocument(doc.Get());
    const RECT now = todo.WindowRect();
    EXPECT_TRUE(::EqualRect(&made, &now)) << now.left << "," << now.top << " was " << made.left << "," << made.top;
    const RECT work = QovGetNearestMonitor(made).work;
    RECT inside{};
    ::IntersectRect(&inside, &made, &work);
    EXPECT_TRUE(::EqualRect(&inside, &made));
    CQovParamList stored(m_db.GetMeta(L"TodoPos", MorvekGetDocumentGUID(doc.Get())));
    EXPECT_EQ(stored.GetInt(L"l", -1), made.left);
    EXPECT_EQ(stored.GetInt(L"t", -1), made.top);
    EXPECT_EQ(stored.GetInt(L"r", -1), made.right);
    EXPECT_EQ(stored.GetInt(L"b", -1), made.bottom);
}

TEST_F(TodoWindow, ChangeTitleAndSetDefaultGoToTheDocuments) {
    ComPtr<IQovDocument> first = NewDoc(MorvekGetTodoListLocation(), L"Home");
    ComPtr<IQovDocument> second = NewDoc(MorvekGetTodoListLocation(), L"Work");
    MorvekSetDocumentParam(first.Get(), L"DefaultTodoList", L"1");
    CTodoDlg& todo = Window(second.Get());
    {
        ctest::ModalDriver driver({[](HWND dialog) {
            ::SendMessageW(::GetDlgItem(dialog, 1002), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Office"));
            ::SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        }});
        todo.SendMessage(WM_COMMAND, ID_TODO_CHANGE_TITLE, 0);
    }
    EXPECT_EQ(MorvekGetDocumentTitle(second.Get()), L"Office");
    todo.SendMessage(WM_COMMAND, ID_TODO_SET_DEFAULT, 0);
    EXPECT_EQ(MorvekGetDocumentParam(first.Get(), L"DefaultTodoList"), L"0");
    EXPECT_EQ(MorvekGetDocumentParam(second.Get(), L"DefaultTodoList"), L"1");
    EXPECT_EQ(todo.GetWindowTitle(), L"Office(default)");
}

// Text that stands in the new-task row's edit, not ended with Enter, is the user's as much as an
// unsaved task: a list deleted elsewhere keeps its window for it, in a list of its own, with the
// edit still open and holding the text; blanks alone keep nothing.
TEST_F(TodoWindow, AListDeletedElsewhereKeepsItsWindowForTextTypedIntoItsNewTaskRow) {
    const struct {
        const wchar_t* title;
        const wchar_t* typed;
        bool kept;
    } cases[] = {{L"Errands", L"Typed, no Enter", true}, {L"Chores", L"   ", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(c.typed));
        ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), c.title);
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Stored", 0, 0)}));
        CTodoDlg& todo = Window(doc.Get());
        CQovTodoTreeCtrl& tree = todo.Tree();
        ::SetFocus(tree);
        tree.SelectItem(Blank(todo));
        ASSERT_TRUE(tree.EditLabel(Blank(todo)));
        ::SendMessageW(tree.GetEditControl(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed));
        ASSERT_TRUE(m_db.DeleteObject(MorvekGetDocumentGUID(doc.Get())));
        todo.OnListDeleted();
        qtest::PumpMessages();
        const std::wstring keptTitle = MorvekDeletedListTitle(c.title);
        ComPtr<IQovDocument> kept = InboxList(keptTitle);
        if (!c.kept) {
            EXPECT_FALSE(todo.IsWindow());
            EXPECT_FALSE(kept);
            continue;
        }
        ASSERT_TRUE(todo.IsWindow()) << "the window went with the text in its edit";
        EXPECT_EQ(todo.GetWindowTitle(), keptTitle);
        ASSERT_TRUE(kept);
        EXPECT_EQ(Stored(kept.Get()), std::vector<std::wstring>{L"Stored"});
        ASSERT_TRUE(tree.IsEditingLabel()) << "the edit was closed under the user's typing";
        EXPECT_EQ(CQovWindow(tree.GetEditControl()).GetWindowText(), c.typed);
        // Its text is the kept list's once the edit ends.
        EXPECT_TRUE(todo.SaveBeforeEnd());
        EXPECT_EQ(Stored(kept.Get()), (std::vector<std::wstring>{L"Stored", c.typed}));
    }
}

// A refused text is named by its beginning: the balloon that tells of it holds 255 characters, and
// its sentence stays whole.
TEST_F(TodoWindow, ARefusedLongTextIsToldInASentenceTheBalloonHoldsWhole) {
    const std::wstring longText = std::wstring(300, L'x');
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Long");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(longText, 0, 0)}));
    CTodoDlg& todo = Window(doc.Get());
    ASSERT_TRUE(qtest::TypeIntoLabel(todo.Tree(), Blank(todo), longText));
    ASSERT_EQ(m_host.bubbles.size(), 1u);
    const std::wstring& told = m_host.bubbles[0];
    EXPECT_LT(told.size(), 256u) << told.size();
    EXPECT_EQ(told, L"There is a task \"" + std::wstring(60, L'x') +
                        L"...\" at this level already: a task needs a text of its own among its neighbours.");
    todo.Tree().EndEditLabelNow(TRUE);
}

// The red notice says why what the window holds is not stored, all of its words: its band grows
// with them at each width and DPI, and the tree starts below it.
TEST_F(TodoWindow, TheNoticeIsAsHighAsItsWordsAtEveryWidthAndDpi) {
    // The knowledge base goes away under the window: its save stores nothing, and it says so.
    CTodoDlg& todo = WindowWithNotice();
    HWND notice = todo.NoticeWindow();
    ASSERT_TRUE(notice);
    const std::wstring words = CQovWindow(notice).GetWindowText();
    EXPECT_EQ(words.find(L"Not saved: "), 0u) << wstr::ToUtf8(words);
    EXPECT_NE(words.find(L"Your changes stay in this window"), std::wstring::npos) << wstr::ToUtf8(words);
    for (UINT dpi : {96u, 144u, 192u}) {
        for (int width : {300, 200, 160}) {
            SCOPED_TRACE(std::to_string(dpi) + " DPI, " + std::to_string(width) + " wide");
            RECT place = todo.WindowRect();
            place.right = place.left + QovScaleForDpi(width, dpi);
            place.bottom = place.top + QovScaleForDpi(300, dpi);
            todo.SendMessage(WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&place));
            qtest::PumpMessages();
            RECT band{};
            ::GetClientRect(notice, &band);
            EXPECT_GE(band.bottom, WordsHeight(notice, words, band.right)) << "the words are cut";
            RECT noticeOnScreen{}, treeOnScreen{};
            ::GetWindowRect(notice, &noticeOnScreen);
            ::GetWindowRect(::GetParent(todo.Tree()), &treeOnScreen);
            EXPECT_GE(treeOnScreen.top, noticeOnScreen.bottom) << "the tree covers the notice";
        }
    }
}

// However long the notice, the tree below it keeps a row: words the band cannot hold end in "..."
// there, and its tool tip holds them whole; where they fit, the band shows them all and no tip.
TEST_F(TodoWindow, ALongNoticeLeavesTheTreeARowAndIsWholeInItsToolTip) {
    CTodoDlg& todo = WindowWithNotice();
    HWND notice = todo.NoticeWindow();
    ASSERT_TRUE(notice);
    // As long as a save's reason can make it.
    std::wstring words = CQovWindow(notice).GetWindowText();
    while (words.size() < 416) words += L" " + words;
    words.resize(416);
    ::SetWindowTextW(notice, words.c_str());
    const struct {
        int width, height;
        bool cut;
    } sizes[] = {{250, 200, true}, {300, 150, true}, {300, 600, false}};
    qtest::GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.Ok());
    const std::wstring folder = qtest::ProgramFolder() + L"..\\screenshots\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    for (const auto& size : sizes) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        todo.SetWindowPos(nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        qtest::PumpMessages();
        todo.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        if (HBITMAP picture = qtest::CaptureWindow(todo)) {
            EXPECT_TRUE(qtest::SavePng(picture, folder + L"todo_long_notice_" + wstr::FromUtf8(name) + L".png"));
            ::DeleteObject(picture);
        }
        RECT noticeOnScreen{}, treeOnScreen{}, treeClient{};
        ::GetWindowRect(notice, &noticeOnScreen);
        ::GetWindowRect(todo.Tree(), &treeOnScreen);
        ::GetClientRect(todo.Tree(), &treeClient);
        EXPECT_GE(treeOnScreen.top, noticeOnScreen.bottom) << "the tree covers the notice";
        EXPECT_GE(treeClient.bottom, todo.Tree().GetItemHeight()) << "no row of the tree is left";

        const std::wstring shown = todo.NoticeShownText();
        wchar_t tip[1024] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = todo;
        tool.uId = reinterpret_cast<UINT_PTR>(notice);
        tool.lpszText = tip;
        ::SendMessageW(todo.NoticeTip(), TTM_GETTEXTW, ARRAYSIZE(tip), reinterpret_cast<LPARAM>(&tool));
        if (!size.cut) {
            EXPECT_EQ(shown, words);
            EXPECT_EQ(std::wstring(tip), L"");
            continue;
        }
        ASSERT_GT(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), L"...");
        EXPECT_EQ(words.find(shown.substr(0, shown.size() - 3)), 0u) << wstr::ToUtf8(shown);
        EXPECT_EQ(std::wstring(tip), words);
        // What the band shows stands in it whole.
        RECT band{};
        ::GetClientRect(notice, &band);
        const int need = WordsHeight(notice, shown, band.right);
        EXPECT_GE(band.bottom, need) << "the shown words are cut";
        EXPECT_GT(need, 0);
    }
}

BOOL CALLBACK CollectOwned(HWND hwnd, LPARAM p) {
    auto* owned = reinterpret_cast<std::pair<HWND, int>*>(p);
    if (::GetWindow(hwnd, GW_OWNER) == owned->first) ++owned->second;
    return TRUE;
}

// The pop-up windows of this thread that a window owns (its tool tips among them).
int OwnedPopups(HWND owner) {
    std::pair<HWND, int> owned{owner, 0};
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectOwned, reinterpret_cast<LPARAM>(&owned));
    return owned.second;
}

// A window starts without its notice's band and tool tip: each window costs a round trip to Wine's
// server at every start. The band comes with the first notice, the tool tip with the first words
// the band cuts, and a window made again after it was destroyed makes them anew.
TEST_F(TodoWindow, TheNoticeAndItsToolTipAreMadeWhenFirstNeeded) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Plain");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Task A", 0, 0)}));
    CTodoDlg& plain = Window(doc.Get());
    plain.ShowWindow(SW_SHOWNOACTIVATE);
    qtest::PumpMessages();
    EXPECT_FALSE(plain.NoticeWindow());
    EXPECT_FALSE(plain.NoticeTip());
    // Its tree's own tool tip only.
    const int treeTips = OwnedPopups(plain);

    CTodoDlg& todo = WindowWithNotice();
    ASSERT_TRUE(todo.NoticeWindow());
    todo.SetWindowPos(nullptr, 0, 0, 300, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    qtest::PumpMessages();
    EXPECT_EQ(todo.NoticeShownText(), CQovWindow(todo.NoticeWindow()).GetWindowText());
    todo.SetWindowPos(nullptr, 0, 0, 160, 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    qtest::PumpMessages();
    ASSERT_TRUE(todo.NoticeTip()) << "words cut without a tool tip";
    EXPECT_EQ(::GetWindow(todo.NoticeTip(), GW_OWNER), todo.m_hWnd);
    EXPECT_EQ(OwnedPopups(todo), treeTips + 1);

    // Made again: the band and tip of its first life went with it.
    const HWND oldNotice = todo.NoticeWindow();
    todo.DestroyWindow();
    EXPECT_FALSE(::IsWindow(oldNotice));
    ASSERT_TRUE(todo.Create(nullptr));
    EXPECT_FALSE(todo.NoticeWindow());
    EXPECT_FALSE(todo.NoticeTip());
    todo.DestroyWindow();
}

// The bytes in use on the process's heaps.
size_t HeapBytesInUse() {
    HANDLE heaps[256];
    const DWORD count = std::min<DWORD>(::GetProcessHeaps(ARRAYSIZE(heaps), heaps), ARRAYSIZE(heaps));
    size_t busy = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (!::HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (::HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += entry.cbData;
        ::HeapUnlock(heaps[i]);
    }
    return busy;
}

// Editing a task with F2 and Enter, or opening the new-task row and leaving it with Escape, leaves
// nothing behind: after a first batch, a batch of edits keeps the heaps as they were (a block of
// 64 bytes left by each edit would be 9 kB here).
TEST_F(TodoWindow, EditsLeaveNoMemoryBehind) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Edited");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Task A", 0, 0)}));
    CTodoDlg& todo = Window(doc.Get());
    todo.ShowWindow(SW_SHOWNOACTIVATE);
    // Saves come when asked, between the batches only.
    todo.KillTimer(QOV_TODO_SAVE_TIMER);
    CQovTodoTreeCtrl& tree = todo.Tree();
    auto edits = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const bool task = i % 2 == 0;
            HWND edit = OpenEditByKey(todo, task ? tree.GetRootItem() : Blank(todo), task ? VK_F2 : VK_RETURN);
            ASSERT_TRUE(edit) << i;
            if (task) ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(i % 4 ? L"Task A" : L"Task B"));
            EndEditByKey(todo, edit, task ? VK_RETURN : VK_ESCAPE);
        }
        qtest::PumpMessages();
        todo.Save();
    };
    edits(60);
    const size_t before = HeapBytesInUse();
    edits(150);
    const size_t after = HeapBytesInUse();
    EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"Task B", L"<New Task>"}));
    EXPECT_LT(after, before + 2048) << (after - before) / 150 << " bytes per edit";
}

// Tasks typed key by key into the new-task row and stored, then taken out of the list elsewhere (a
// sync, another program) and read again: the window gives back the memory of the longer list. Kept
// as the list's base, the room for 150 records of about 120 bytes would stay, 18 kB here.
TEST_F(TodoWindow, TypedTasksTheListLosesLeaveNoMemoryBehind) {
    const QovTodoItemArray stored = {QOVTODOITEMDATA(L"Task A", 0, 0), QOVTODOITEMDATA(L"Task C", 0, 0)};
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Typed");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), stored));
    CTodoDlg& todo = Window(doc.Get());
    todo.ShowWindow(SW_SHOWNOACTIVATE);
    todo.KillTimer(QOV_TODO_SAVE_TIMER);
    auto typeAndLose = [&](int count) {
        for (int i = 0; i < count; ++i) {
            HWND edit = OpenEditByKey(todo, Blank(todo), VK_RETURN);
            ASSERT_TRUE(edit) << i;
            for (wchar_t c : L"Typed " + std::to_wstring(i)) {
                ::SendMessageW(edit, WM_KEYDOWN, c, 1);
                ::SendMessageW(edit, WM_CHAR, c, 1);
            }
            EndEditByKey(todo, edit, VK_RETURN);
            // Stored now and then, as the window's timer does.
            if (i % 10 == 9) ASSERT_TRUE(todo.Save());
        }
        ASSERT_TRUE(todo.Save());
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), stored));
        ASSERT_TRUE(todo.Reload());
        qtest::PumpMessages();
    };
    typeAndLose(30);
    const size_t before = HeapBytesInUse();
    typeAndLose(150);
    const size_t after = HeapBytesInUse();
    EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"Task A", L"Task C", L"<New Task>"}));
    EXPECT_LT(after, before + 2048) << (after - before) / 150 << " bytes per typed task";
}

// A list just made is ready to type into: once it is shown and active, the keys typed next go into
// its row for the first task.
TEST_F(TodoWindow, ANewListTakesTheKeysTypedRightAfterItIsShown) {
    CTodoDlg& todo = Window(nullptr, L"Groceries");
    todo.ShowWindow(SW_SHOW);
    qtest::PumpMessages();
    ASSERT_TRUE(todo.IsEditingLabel()) << "no row open for typing";
    EXPECT_EQ(::GetFocus(), todo.Tree().GetEditControl());
    for (wchar_t c : std::wstring(L"Apples")) ::SendMessageW(::GetFocus(), WM_CHAR, c, 1);
    ::SendMessageW(::GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
    qtest::PumpMessages();
    todo.Tree().EndEditLabelNow(TRUE);
    EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"Apples", L"<New Task>"}));
}

// The texts of a menu's items, a submenu's after its own as "title > item".
void MenuTexts(HMENU menu, const std::wstring& prefix, std::vector<std::wstring>& texts) {
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        if (HMENU sub = ::GetSubMenu(menu, i))
            MenuTexts(sub, prefix + text + L" > ", texts);
        else
            texts.push_back(prefix + text);
    }
}

// With more lists than the first twenty of "Move to", every other list is reached in its menu and
// takes a task sent to it.
TEST_F(TodoWindow, MoveToReachesEveryOtherList) {
    ComPtr<IQovDocument> own = NewDoc(MorvekGetTodoListLocation(), L"Own");
    ASSERT_TRUE(MorvekSetTodoItems(own.Get(), {QOVTODOITEMDATA(L"Call", 0, 0)}));
    std::vector<ComPtr<IQovDocument>> others;
    for (int i = 0; i < 24; ++i) others.push_back(NewDoc(MorvekGetTodoListLocation(), L"List " + std::to_wstring(i)));
    CTodoDlg& todo = Window(own.Get());
    CQovTodoTreeCtrl& tree = todo.Tree();
    HTREEITEM task = tree.GetRootItem();
    ASSERT_TRUE(task);
    tree.SelectItem(task);

    HMENU menu = tree.LoadContextMenu(task);
    ASSERT_TRUE(menu);
    tree.UpdateContextMenu(task, menu);
    std::vector<std::wstring> texts;
    MenuTexts(menu, L"", texts);
    ::DestroyMenu(menu);
    for (const ComPtr<IQovDocument>& other : others) {
        const std::wstring title = MorvekGetDocumentTitle(other.Get());
        const bool reached = std::any_of(texts.begin(), texts.end(), [&](const std::wstring& t) {
            return t.size() >= title.size() && t.compare(t.size() - title.size(), title.size(), title) == 0;
        });
        EXPECT_TRUE(reached) << wstr::ToUtf8(title) << " cannot be reached";
    }
    EXPECT_EQ(tree.MoveToTargets().size(), others.size());

    // The last list, through its command.
    UINT lastId = 0;
    for (const auto& target : tree.MoveToTargets())
        if (MorvekGetDocumentGUID(target.second.Get()) == MorvekGetDocumentGUID(others.back().Get())) lastId = target.first;
    ASSERT_NE(lastId, 0u) << "no command for the last list";
    tree.SendMessage(WM_COMMAND, MAKEWPARAM(lastId, 0), 0);
    qtest::PumpMessages();
    EXPECT_EQ(Stored(others.back().Get()), (std::vector<std::wstring>{L"Call"}));
}

TEST_F(TodoWindow, APictureOfAListWithASmallTree) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Weekend");
    QovTodoItemArray tasks = {QOVTODOITEMDATA(L"Clean the bikes", 0, 1), QOVTODOITEMDATA(L"Market", 2, 0),
                              QOVTODOITEMDATA(L"Call grandma", 4, 0)};
    tasks[1].children = {QOVTODOITEMDATA(L"Apples", 4, 0), QOVTODOITEMDATA(L"Bread", 0, 0)};
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), tasks));
    // Opened once today already: the done task stays in the picture.
    m_db.SetMeta(L"QovTasksMCT", MorvekGetDayChangeKey(doc.Get()), QovDateTimeToString(QovGetCurrentTime()));
    CTodoDlg& todo = Window(doc.Get());
    todo.SetWindowPos(nullptr, 60, 60, 260, 240, SWP_NOZORDER | SWP_NOACTIVATE);
    todo.ShowWindow(SW_SHOWNOACTIVATE);
    for (int i = 0; i < 10; ++i) {
        qtest::PumpMessages();
        todo.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        ::Sleep(20);
    }
    qtest::GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.Ok());
    const std::wstring folder = qtest::ProgramFolder() + L"..\\screenshots\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"todo_window.png";
    ::DeleteFileW(path.c_str());
    HBITMAP picture = qtest::CaptureWindow(todo);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(qtest::SavePng(picture, path));
    ::DeleteObject(picture);
    EXPECT_TRUE(qtest::IsPngOfSize(path, 260, 240));
    EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"Clean the bikes", L"Market", L"Call grandma", L"<New Task>"}));
}

// ---- links, copies and the day change ----

class TodoLinks : public TodoWindow {
protected:
    std::wstring Guid(const std::wstring& location, const std::wstring& title) {
        return MorvekGetDocumentGUID(NewDoc(location, title).Get());
    }
    // The list box's entries, read inside the dialog.
    static std::vector<std::wstring> Entries(HWND dialog) {
        std::vector<std::wstring> texts;
        HWND list = ::GetDlgItem(dialog, IDC_TODO_LINKS_LIST);
        const int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[256] = {};
            ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            texts.push_back(text);
        }
        return texts;
    }
};

TEST_F(TodoLinks, TheDialogKeepsOnlyLinksToDocumentsThatExistAndRemovesByPlace) {
    const std::wstring first = Guid(L"/My Notes/", L"Notes");
    const std::wstring second = Guid(L"/My Notes/Old/", L"Notes");
    const std::wstring plan = Guid(L"/My Notes/", L"Plan");
    const std::wstring missing = L"{0badc0de-0000-4000-8000-000000000000}";
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Linked");
    QOVTODOITEMDATA task(L"Read up", 0, 0);
    task.links = {first, missing, second, plan};
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {task}));
    CTodoDlg& todo = Window(doc.Get());
    CQovTodoTreeCtrl& tree = todo.Tree();
    HTREEITEM item = tree.GetRootItem();
    tree.SelectItem(item);

    // Cancel changes nothing, not even the missing link.
    {
        ctest::ModalDriver driver({[](HWND dialog) { ctest::Click(dialog, IDCANCEL); }});
        tree.SendMessage(WM_COMMAND, ID_TASK_CREATE_LINK, 0);
    }
    EXPECT_EQ(tree.GetRecord(item)->links.size(), 4u);
    EXPECT_FALSE(tree.IsModified());

    // The second of two entries titled alike goes; the missing document was never shown.
    std::vector<std::wstring> shown;
    {
        ctest::ModalDriver driver({[&](HWND dialog) {
                                       shown = Entries(dialog);
                                       ::SendDlgItemMessageW(dialog, IDC_TODO_LINKS_LIST, LB_SETSEL, TRUE, 1);
                                       ctest::Click(dialog, IDC_TODO_LINKS_REMOVE);
                                   },
                                   [](HWND dialog) { ctest::Click(dialog, IDOK); }});
        tree.SendMessage(WM_COMMAND, ID_TASK_CREATE_LINK, 0);
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Notes", L"Notes", L"Plan"}));
    EXPECT_EQ(tree.GetRecord(item)->links, (QovStringArray{first, plan}));
    EXPECT_TRUE(tree.IsModified());

    // Everything removed: no links and no link icon.
    {
        ctest::ModalDriver driver({[](HWND dialog) {
                                       ::SendDlgItemMessageW(dialog, IDC_TODO_LINKS_LIST, LB_SETSEL, TRUE, -1);
                                       ctest::Click(dialog, IDC_TODO_LINKS_REMOVE);
                                   },
                                   [](HWND dialog) { ctest::Click(dialog, IDOK); }});
        tree.SendMessage(WM_COMMAND, ID_TASK_CREATE_LINK, 0);
    }
    EXPECT_TRUE(tree.GetRecord(item)->links.empty());
    qtest::ClientPicture picture(tree);
    RECT icon{};
    EXPECT_FALSE(tree.GetLinkIconRect(item, icon));
}

std::vector<std::wstring>& TrackedMenu() {
    static std::vector<std::wstring> texts;
    return texts;
}
UINT RecordMenu(HMENU menu, UINT, int, int, HWND) {
    TrackedMenu().clear();
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = {};
        ::GetMenuStringW(menu, i, text, 128, MF_BYPOSITION);
        TrackedMenu().push_back(text);
    }
    return 0;
}

TEST_F(TodoLinks, SeveralLinksOpenAMenuOfTheirTitles) {
    const std::wstring longTitle(60, L'L');
    QOVTODOITEMDATA task(L"Prepare", 0, 0);
    task.links = {Guid(L"/My Notes/", L"Agenda"), L"{0badc0de-0000-4000-8000-000000000001}",
                  Guid(L"/My Notes/", longTitle)};
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Meetings");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {task}));
    CTodoDlg& todo = Window(doc.Get());
    QovTreeMenuTracker previous = QovSetTreeMenuTracker(&RecordMenu);
    todo.Tree().OpenItemLink(todo.Tree().GetRootItem());
    QovSetTreeMenuTracker(previous);
    EXPECT_EQ(TrackedMenu(),
              (std::vector<std::wstring>{L"Agenda", std::wstring(50, L'L') + L"...", L"", L"&Edit Links..."}));
}

TEST_F(TodoLinks, CopyToTomorrowPutsTheTaskWithItsSubTasksFirstInTomorrowsList) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Garden");
    QOVTODOITEMDATA task(L"Mow", 2, 3);
    task.children = {QOVTODOITEMDATA(L"Fuel", 4, 0)};
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {task}));
    const CQovDateTime tomorrow = QovGetCurrentTime() + CQovDateTimeSpan(1, 0, 0, 0);
    ComPtr<IQovDocument> day = MorvekCreateDailyTodoDocument(&m_db, tomorrow, TRUE);
    ASSERT_TRUE(day);
    ASSERT_TRUE(MorvekSetTodoItems(day.Get(), {QOVTODOITEMDATA(L"Already there", 0, 0)}));
    CTodoDlg& todo = Window(doc.Get());
    todo.Tree().SelectItem(todo.Tree().GetRootItem());
    todo.Tree().SendMessage(WM_COMMAND, ID_TASK_COPY_TOMORROW, 0);
    QovTodoItemArray items;
    ASSERT_TRUE(MorvekGetTodoItems(day.Get(), items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, L"Mow");
    EXPECT_EQ(items[0].priority, 3);
    EXPECT_EQ(items[0].completion, 2);
    ASSERT_EQ(items[0].children.size(), 1u);
    EXPECT_EQ(items[0].children[0].text, L"Fuel");
    EXPECT_EQ(items[1].text, L"Already there");
    EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"Mow", L"<New Task>"})) << "the task stays here too";
}

TEST_F(TodoLinks, OpeningAListOnANewDaySendsItsDoneTasksAway) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Chores");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Dishes", 4, 0), QOVTODOITEMDATA(L"Laundry", 0, 0)}));
    m_db.SetMeta(L"QovTasksMCT", MorvekGetDayChangeKey(doc.Get()), L"2020-02-02 10:00:00");
    CTodoDlg& todo = Window(doc.Get());
    EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"Laundry", L"<New Task>"}));
    EXPECT_FALSE(MorvekIsNewDay(m_db.GetMeta(L"QovTasksMCT", MorvekGetDayChangeKey(doc.Get())), QovGetCurrentTime()));
}

TEST_F(TodoLinks, TheLookComesBackAsStored) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Look");
    // Two colours: the first counts; a transparency above 80 is opaque.
    MorvekSetDocumentParam(doc.Get(), L"Todo", L"c=FFC0CB/c=000000/ts=90/lk=2/mh=20");
    CTodoDlg& todo = Window(doc.Get());
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(todo, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(todo.GetZOrderMode(), QOV_ZORDER_DESKTOP);
    // The stored normal height is below the caption: leaving compact mode gives the default height.
    todo.SetWindowPos(nullptr, 0, 0, 250, QOV_SMALLDLG_CAPTION_HEIGHT, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    todo.ToggleCompactMode();
    EXPECT_EQ(todo.WindowRect().bottom - todo.WindowRect().top, QOV_SMALLDLG_DEFAULT_HEIGHT);

    todo.SetTransparency(40);
    ASSERT_TRUE(todo.Save());
    EXPECT_EQ(MorvekGetDocumentParam(doc.Get(), L"Todo"), L"c=FFC0CB/ts=40/lk=2/mh=20");
    ASSERT_TRUE(::GetLayeredWindowAttributes(todo, nullptr, &alpha, &flags));
    EXPECT_LT(alpha, 255);
}

// A list closed or ended while compact opens compact at the next start, and leaving compact mode
// gives back the height it had before, at whichever moment the window was stored.
TEST_F(TodoLinks, ACompactListComesBackToItsNormalHeightAfterARestart) {
    const struct {
        const wchar_t* name;
        std::function<void(CTodoDlg&)> end;
    } ends[] = {
        {L"closed", [](CTodoDlg& t) { t.SendMessage(WM_CLOSE, 0, 0); }},
        {L"program's end", [](CTodoDlg& t) { EXPECT_TRUE(t.SaveBeforeEnd()); }},
        {L"timer", [](CTodoDlg& t) { t.SendMessage(WM_TIMER, QOV_TODO_SAVE_TIMER, 0); }},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(wstr::ToUtf8(e.name));
        ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), e.name);
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Stored", 0, 0)}));
        CTodoDlg& first = Window(doc.Get());
        first.SetWindowPos(nullptr, 0, 0, 250, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        first.ToggleCompactMode();
        ASSERT_TRUE(first.IsCompact());
        e.end(first);
        first.DestroyWindow();

        CTodoDlg& again = Window(doc.Get());
        EXPECT_TRUE(again.IsCompact());
        again.ToggleCompactMode();
        EXPECT_EQ(again.WindowRect().bottom - again.WindowRect().top, 200);
    }
}

TEST_F(TodoLinks, PicturesOfAListInEachColourCompactAndDocked) {
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Week");
    QovTodoItemArray tasks = {QOVTODOITEMDATA(L"Urgent and important", 0, 3), QOVTODOITEMDATA(L"Important", 2, 1),
                              QOVTODOITEMDATA(L"Urgent", 0, 2), QOVTODOITEMDATA(L"Normal", 0, 0),
                              QOVTODOITEMDATA(L"Done", 4, 0), QOVTODOITEMDATA(L"Done and urgent", 4, 2),
                              QOVTODOITEMDATA(L"Some day", 0, -1)};
    tasks[3].links = {MorvekGetDocumentGUID(doc.Get())};
    tasks[1].children = {QOVTODOITEMDATA(L"Half of it", 4, 0), QOVTODOITEMDATA(L"The rest", 0, 0)};
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), tasks));
    m_db.SetMeta(L"QovTasksMCT", MorvekGetDayChangeKey(doc.Get()), QovDateTimeToString(QovGetCurrentTime()));
    CTodoDlg& todo = Window(doc.Get());
    todo.SetWindowPos(nullptr, 40, 40, 260, 260, SWP_NOZORDER | SWP_NOACTIVATE);
    todo.ShowWindow(SW_SHOWNOACTIVATE);
    qtest::GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.Ok());
    const std::wstring folder = qtest::ProgramFolder() + L"..\\screenshots\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    auto picture = [&](const std::wstring& name) {
        for (int i = 0; i < 5; ++i) {
            qtest::PumpMessages();
            todo.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
        HBITMAP bitmap = qtest::CaptureWindow(todo);
        ASSERT_TRUE(bitmap) << name;
        const std::wstring path = folder + L"todo_" + name + L".png";
        EXPECT_TRUE(qtest::SavePng(bitmap, path)) << name;
        ::DeleteObject(bitmap);
    };
    const struct {
        UINT command;
        const wchar_t* name;
    } colours[] = {{QOV_ID_SMALLDLG_BLUE, L"blue"},     {QOV_ID_SMALLDLG_GREEN, L"green"},
                   {QOV_ID_SMALLDLG_PINK, L"pink"},     {QOV_ID_SMALLDLG_PURPLE, L"purple"},
                   {QOV_ID_SMALLDLG_WHITE, L"white"},   {QOV_ID_SMALLDLG_YELLOW, L"yellow"}};
    for (const auto& c : colours) {
        todo.SendMessage(WM_COMMAND, c.command, 0);
        picture(c.name);
    }
    todo.ToggleCompactMode();
    EXPECT_TRUE(todo.IsCompact());
    picture(L"compact");
    todo.ToggleCompactMode();
    todo.DockWindow(QOV_DOCK_RIGHT);
    picture(L"docked");
    // Turning auto-hide on or off is stored at once, with the dock edge and the floating place.
    const std::wstring guid = MorvekGetDocumentGUID(doc.Get());
    auto stored = [&] { return m_db.GetMeta(L"TodoPos", guid); };
    ASSERT_NE(stored().find(L"dock=2/"), std::wstring::npos) << stored();
    const bool wasOn = stored().find(L"autohide=1") != std::wstring::npos;
    todo.SendMessage(WM_COMMAND, QOV_ID_SMALLDLG_AUTO_HIDE, 0);
    EXPECT_NE(stored().find(wasOn ? L"autohide=0" : L"autohide=1"), std::wstring::npos) << stored();
    EXPECT_EQ(stored().substr(0, 24), L"l=40/t=40/r=300/b=300/do");
    todo.SendMessage(WM_COMMAND, QOV_ID_SMALLDLG_AUTO_HIDE, 0);
    todo.DockWindow(QOV_DOCK_NONE);
}

TEST_F(TodoLinks, AStoredPlaceStaysOnItsMonitorOrComesOntoTheNearestOne) {
    qtest::TwoMonitors monitors;
    struct Case {
        const wchar_t* stored;
        RECT shown;
    } cases[] = {
        {L"l=2400/t=-100/r=2650/b=100/dock=0/autohide=0", {2400, -100, 2650, 100}},  // the second monitor
        {L"l=-600/t=300/r=-350/b=500/dock=0/autohide=0", {0, 300, 250, 500}},       // a monitor that has gone
        {L"l=3500/t=100/r=3750/b=300/dock=0/autohide=0", {2950, 100, 3200, 300}},   // beyond the second
        {L"l=500/t=1200/r=750/b=1400/autohide=1", {500, 840, 750, 1040}},           // below: above the task bar
    };
    // Made anywhere and moved there, or made there as the program does: then the window is never
    // moved, and loading the list moves none of its children either.
    for (const bool inPlace : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (inPlace ? "in place " : "moved ") << c.stored);
            ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), c.stored);
            m_db.SetMeta(L"TodoPos", MorvekGetDocumentGUID(doc.Get()), c.stored);
            if (!inPlace) {
                RECT rc = Window(doc.Get()).WindowRect();
                EXPECT_TRUE(::EqualRect(&rc, &c.shown)) << qtest::RectText(rc);
                continue;
            }
            MoveCounter moves;
            ASSERT_TRUE(moves.Ok());
            CTodoDlg& todo = MadeInPlace(doc.Get());
            RECT rc = todo.WindowRect();
            EXPECT_TRUE(::EqualRect(&rc, &c.shown)) << qtest::RectText(rc);
            EXPECT_EQ(moves.Of(todo), 0);
            moves.Reset();
            Open(todo, doc.Get());
            rc = todo.WindowRect();
            EXPECT_TRUE(::EqualRect(&rc, &c.shown)) << qtest::RectText(rc);
            EXPECT_EQ(moves.Of(todo), 0);
            EXPECT_EQ(moves.MovedChildren(todo), "");
        }
    }
}

TEST_F(TodoLinks, AWindowMadeInPlaceWithoutAStoredPlaceGetsOneOnThePrimaryMonitorAndKeepsIt) {
    qtest::TwoMonitors monitors;
    ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Unplaced");
    // A size too small to count is no place either.
    ComPtr<IQovDocument> flat = NewDoc(MorvekGetTodoListLocation(), L"Flat");
    m_db.SetMeta(L"TodoPos", MorvekGetDocumentGUID(flat.Get()), L"l=2400/t=100/r=2402/b=300/dock=0/autohide=0");
    for (IQovDocument* document : {doc.Get(), flat.Get(), static_cast<IQovDocument*>(nullptr)}) {
        SCOPED_TRACE(document ? MorvekGetDocumentTitle(document) : std::wstring(L"a new list"));
        MoveCounter moves;
        ASSERT_TRUE(moves.Ok());
        CTodoDlg& todo = MadeInPlace(document);
        const RECT rc = todo.WindowRect();
        moves.Reset();
        Open(todo, document);
        const RECT loaded = todo.WindowRect();
        EXPECT_TRUE(::EqualRect(&rc, &loaded)) << qtest::RectText(loaded);
        EXPECT_EQ(moves.Of(todo), 0);
        EXPECT_EQ(moves.MovedChildren(todo), "");
        RECT inside{};
        ::IntersectRect(&inside, &rc, &qtest::kPrimaryMonitor.work);
        EXPECT_TRUE(::EqualRect(&inside, &rc)) << qtest::RectText(rc);
        EXPECT_GT(rc.right - rc.left, 100);
        if (document != doc.Get()) continue;
        CQovParamList stored(m_db.GetMeta(L"TodoPos", MorvekGetDocumentGUID(doc.Get())));
        EXPECT_EQ(stored.GetInt(L"l", -1), rc.left);
        EXPECT_EQ(stored.GetInt(L"t", -1), rc.top);
        EXPECT_EQ(stored.GetInt(L"r", -1), rc.right);
        EXPECT_EQ(stored.GetInt(L"b", -1), rc.bottom);
    }
}

}  // namespace

// Moved or copied while the knowledge base cannot be written: the user is told why, in a box at the
// window, and the task stays where it was.
TEST_F(TodoLinks, AMoveOrCopyTheBaseDoesNotTakeIsToldWithItsReasonAndTheTaskStays) {
    for (const auto& [command, words] : {std::pair<UINT, const wchar_t*>{ID_TASK_MOVE_TO_FIRST, L"could not be moved"},
                                         {ID_TASK_COPY_TOMORROW, L"could not be copied"}}) {
        SCOPED_TRACE(wstr::ToUtf8(words));
        TearDown();
        SetUp();
        ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), L"Garden");
        NewDoc(MorvekGetTodoListLocation(), L"Elsewhere");
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {QOVTODOITEMDATA(L"Mow", 0, 0)}));
        CTodoDlg& todo = Window(doc.Get());
        CQovTodoTreeCtrl& tree = todo.Tree();
        HTREEITEM item = tree.GetRootItem();
        tree.SelectItem(item);
        HMENU menu = tree.LoadContextMenu(item);
        tree.UpdateContextMenu(item, menu);
        ::DestroyMenu(menu);
        std::vector<std::wstring> boxes;
        QovMessageBoxHook previous = QovSetMessageBoxHook([&](const std::wstring&, const std::wstring& text, UINT, HWND) {
            boxes.push_back(text);
            return IDOK;
        });
        doc.Reset();
        m_engine->Close();
        tree.SendMessage(WM_COMMAND, command, 0);
        QovSetMessageBoxHook(previous);
        ASSERT_EQ(boxes.size(), 1u) << "not told";
        EXPECT_NE(boxes[0].find(words), std::wstring::npos) << wstr::ToUtf8(boxes[0]);
        EXPECT_NE(boxes[0].find(L"\"Mow\""), std::wstring::npos) << wstr::ToUtf8(boxes[0]);
        EXPECT_EQ(boxes[0].find(L"%"), std::wstring::npos) << wstr::ToUtf8(boxes[0]);
        EXPECT_EQ(Shown(todo), (std::vector<std::wstring>{L"Mow", L"<New Task>"})) << "the task left its list";
    }
}


