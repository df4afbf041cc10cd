// Superclassed and subclassed system controls, and notifications reflected back to them.
#include "winlayer/controls.h"
#include "winlayer/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reflection stands first, so a control's notification goes back to the control that sent it. A
// command without a control falls through to the entry for 500.
class CParentWnd : public CQovWindowImpl<CParentWnd, CQovWindow, CQovWinTraits<WS_POPUP | WS_CLIPCHILDREN, 0>> {
public:
    int menuCommands = 0;
    QOV_BEGIN_MSG_MAP(CParentWnd)
        QOV_REFLECT_NOTIFICATIONS()
        QOV_COMMAND_ID_HANDLER(500, OnMenuCommand)
    QOV_END_MSG_MAP()
    LRESULT OnMenuCommand(WORD, WORD, HWND, BOOL&) {
        ++menuCommands;
        return 0;
    }
};

// Its map sees messages before the system tree's own procedure does. Requests such as
// TVM_DELETEITEM come straight to it, while TVN_DELETEITEMW goes to the parent first and returns
// as a reflected message.
class CTreeWnd : public CQovWindowImpl<CTreeWnd, CQovTreeViewCtrl> {
public:
    QOV_DECLARE_WND_SUPERCLASS(L"QovTestTree", CQovTreeViewCtrl::GetWndClassName())

    int countAtCreate = -1;
    int deleteRequests = 0;
    std::vector<LPARAM> deletedData;

    QOV_BEGIN_MSG_MAP(CTreeWnd)
        QOV_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        QOV_MESSAGE_HANDLER(TVM_DELETEITEM, OnDeleteItem)
        QOV_REFLECTED_NOTIFY_CODE_HANDLER(TVN_DELETEITEMW, OnItemDeleted)
        QOV_DEFAULT_REFLECTION_HANDLER()
    QOV_END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
        // The tree's own creation first; after it the control answers its messages.
        LRESULT r = DefWindowProc();
        // A count of 0 replaces the initial -1, which shows both that this handler ran and that
        // the control could already answer.
        countAtCreate = static_cast<int>(GetCount());
        return r;
    }
    LRESULT OnDeleteItem(UINT, WPARAM, LPARAM, BOOL& bHandled) {
        ++deleteRequests;
        // Only counted here: the control must still get the message, or nothing would be deleted.
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnItemDeleted(int, LPNMHDR hdr, BOOL&) {
        // For a deletion the notification describes the item in itemOld. The value is copied out
        // because the structure belongs to the sender and lasts only for the call.
        deletedData.push_back(reinterpret_cast<NMTREEVIEWW*>(hdr)->itemOld.lParam);
        return 0;
    }
};

// All three handlers wait for messages that the parent sends back; the last map entry gives other
// reflected messages their default processing.
class CButtonWnd : public CQovWindowImpl<CButtonWnd, CQovButton> {
public:
    QOV_DECLARE_WND_SUPERCLASS(L"QovTestButton", CQovButton::GetWndClassName())
    int clicks = 0;
    int notifies = 0;
    int draws = 0;
    QOV_BEGIN_MSG_MAP(CButtonWnd)
        QOV_REFLECTED_COMMAND_CODE_HANDLER(BN_CLICKED, OnClicked)
        QOV_MESSAGE_HANDLER(QOV_OCM_DRAWITEM, OnDrawItem)
        QOV_MESSAGE_HANDLER(QOV_OCM_NOTIFY, OnNotify)
        QOV_DEFAULT_REFLECTION_HANDLER()
    QOV_END_MSG_MAP()
    LRESULT OnClicked(WORD, WORD, HWND, BOOL&) {
        ++clicks;
        return 0;
    }
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM, BOOL&) {
        ++draws;
        return TRUE;
    }
    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL&) {
        ++notifies;
        // An unusual answer for one code, so the test can tell that the child's own result
        // travelled through the parent to the sender.
        return reinterpret_cast<LPNMHDR>(lParam)->code == 77 ? 1234 : 0;
    }
};

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers the common control classes, which must exist before a test creates a tree or a
        // tooltip.
        QovInitCommonControls();
        ASSERT_TRUE(m_parent.Create(nullptr, RECT{0, 0, 200, 150}));
        m_parent.ShowWindow(SW_SHOWNOACTIVATE);
    }
    void TearDown() override {
        // SubclassAndRestore destroys the parent itself, which leaves nothing to do here. Where a
        // test leaves child windows open, their C++ objects, local to the test body, are already
        // gone when the parent takes those windows down.
        if (m_parent.m_hWnd) m_parent.DestroyWindow();
    }
    CParentWnd m_parent;
};

TEST_F(Controls, SuperclassedTreeKeepsDefaultProcessing) {
    CTreeWnd tree;
    HWND h = tree.Create(m_parent, RECT{0, 0, 150, 100}, nullptr, 0, 0, 10);
    ASSERT_TRUE(h);
    wchar_t cls[64] = {};
    ::GetClassNameW(h, cls, 64);
    EXPECT_STREQ(cls, L"QovTestTree");
    EXPECT_EQ(tree.countAtCreate, 0);

    // The last argument is the item data; 1 and 2 are found again in the deletion notifications.
    HTREEITEM root = tree.InsertItem(L"Root", TVI_ROOT, TVI_LAST, 1);
    HTREEITEM child = tree.InsertItem(L"Child", root, TVI_LAST, 2);
    ASSERT_TRUE(root && child);
    EXPECT_EQ(tree.GetCount(), 2u);
    EXPECT_EQ(tree.GetChildItem(root), child);
    EXPECT_EQ(tree.GetParentItem(child), root);
    EXPECT_EQ(tree.GetItemText(child), L"Child");
    EXPECT_EQ(tree.GetItemData(child), 2);
    EXPECT_TRUE(tree.SetItemText(child, std::wstring(1000, L'z').c_str()));
    EXPECT_EQ(tree.GetItemText(child).size(), 1000u);

    // The parent reflects the tree's TVN_DELETEITEM notifications back to the tree.
    EXPECT_TRUE(tree.DeleteAllItems());
    // One request clears the whole tree, yet the control reports each item on its own: one message
    // in, two notifications out.
    EXPECT_EQ(tree.deleteRequests, 1);
    EXPECT_EQ(tree.GetCount(), 0u);
    ASSERT_EQ(tree.deletedData.size(), 2u);
    // The sum 1 + 2 is checked, so the order of the two deletions does not matter.
    EXPECT_EQ(tree.deletedData[0] + tree.deletedData[1], 3);
}

TEST_F(Controls, SuperclassWindowWithoutObjectStillWorks) {
    // Creating this window registers the class; without it the name would be unknown when this
    // test runs alone.
    CTreeWnd registrar;
    ASSERT_TRUE(registrar.Create(m_parent, RECT{0, 0, 10, 10}));
    HWND h = ::CreateWindowExW(0, L"QovTestTree", L"", WS_CHILD, 0, 0, 50, 50, m_parent, nullptr,
                               QovGetModuleInstance(), nullptr);
    ASSERT_TRUE(h);
    CQovTreeViewCtrl plain(h);
    EXPECT_TRUE(plain.InsertItem(L"x"));
    EXPECT_EQ(plain.GetCount(), 1u);
}

TEST_F(Controls, ReflectedCommandAndNotify) {
    CButtonWnd button;
    ASSERT_TRUE(button.Create(m_parent, RECT{5, 5, 80, 30}, L"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 20));
    // The button reports BN_CLICKED to its parent in WM_COMMAND, and the parent reflects it. All
    // of this happens before Click returns, so the count can be read at once.
    button.Click();
    EXPECT_EQ(button.clicks, 1);

    // A hand-made notification: the window handle names the child to reflect to, 20 is its id and
    // 77 the code that OnNotify answers with 1234.
    NMHDR hdr{button.m_hWnd, 20, 77};
    EXPECT_EQ(m_parent.SendMessage(WM_NOTIFY, 20, reinterpret_cast<LPARAM>(&hdr)), 1234);  // the child's answer
    EXPECT_EQ(button.notifies, 1);

    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = 20;
    dis.hwndItem = button;
    EXPECT_EQ(m_parent.SendMessage(WM_DRAWITEM, 20, reinterpret_cast<LPARAM>(&dis)), TRUE);
    EXPECT_EQ(button.draws, 1);
    dis.CtlType = ODT_MENU;  // a menu's item: wParam 0, nothing to reflect to
    // For a menu this field carries the menu's handle, which is not a window.
    dis.hwndItem = reinterpret_cast<HWND>(::CreatePopupMenu());
    m_parent.SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    EXPECT_EQ(button.draws, 1);
    ::DestroyMenu(reinterpret_cast<HMENU>(dis.hwndItem));

    // A menu command names no control: not reflected, later entries see it.
    m_parent.SendMessage(WM_COMMAND, MAKEWPARAM(500, 0), 0);
    EXPECT_EQ(m_parent.menuCommands, 1);
    EXPECT_EQ(button.clicks, 1);
    // An unhandled reflected message gets the original's default processing.
    EXPECT_EQ(button.SendMessage(QOV_OCM_CTLCOLORBTN, 0, 0), ::DefWindowProcW(button, WM_CTLCOLORBTN, 0, 0));
}

// Attaches to an edit control that already exists, filters its characters, and notes which window
// procedure is installed when the final message comes.
class CNoXEdit : public CQovContainedWindowImpl<CNoXEdit, CQovEdit> {
public:
    WNDPROC procAtFinal = nullptr;
    int finals = 0;
    QOV_BEGIN_MSG_MAP(CNoXEdit)
        QOV_MESSAGE_HANDLER(WM_CHAR, OnChar)
    QOV_END_MSG_MAP()
    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
        // Typing "axb" therefore leaves "ab": x stops here, a and b go on to the edit control.
        bHandled = wParam == L'x';  // swallow x, pass the rest on
        return 0;
    }
    void OnFinalMessage(HWND hWnd) override {
        ++finals;
        procAtFinal = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
    }
};

// Its only task is to replace the installed procedure. No character is sent while it is in place,
// so it need not call the edit's procedure.
LRESULT CALLBACK ForeignProc(HWND h, UINT m, WPARAM w, LPARAM l) { return ::DefWindowProcW(h, m, w, l); }

TEST_F(Controls, SubclassAndRestore) {
    HWND edit = ::CreateWindowExW(0, WC_EDITW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, m_parent, nullptr,
                                  QovGetModuleInstance(), nullptr);
    ASSERT_TRUE(edit);
    // Read before subclassing, since afterwards the window reports our procedure.
    auto original = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(edit, GWLP_WNDPROC));
    CNoXEdit sub;
    ASSERT_TRUE(sub.SubclassWindow(edit));
    CNoXEdit other;
    EXPECT_FALSE(other.SubclassWindow(edit));  // one object per window
    for (wchar_t c : std::wstring(L"axb")) ::SendMessageW(edit, WM_CHAR, c, 0);
    EXPECT_EQ(CQovWindow(edit).GetWindowText(), L"ab");

    // Someone else subclassed on top: we must not cut them off.
    auto ours = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ForeignProc)));
    // Writing the original back now would drop the foreign procedure. The call returns null and
    // the object stays attached, so the next attempt succeeds once our procedure is on top again.
    EXPECT_EQ(sub.UnsubclassWindow(), nullptr);
    ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ours));

    EXPECT_EQ(sub.UnsubclassWindow(), edit);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(edit, GWLP_WNDPROC)), original);
    EXPECT_EQ(sub.m_hWnd, nullptr);
    ::SendMessageW(edit, WM_CHAR, L'x', 0);
    EXPECT_EQ(CQovWindow(edit).GetWindowText(), L"abx");
    // Detaching is not the end of the window, so OnFinalMessage has not run.
    EXPECT_EQ(sub.finals, 0);

    // Subclassed until the window dies: the old procedure is back before the end.
    ASSERT_TRUE(sub.SubclassWindow(edit));
    // Takes the child edit down with it, while the same object is attached for the second time.
    m_parent.DestroyWindow();
    EXPECT_EQ(sub.finals, 1);
    EXPECT_EQ(sub.procAtFinal, original);
    EXPECT_EQ(sub.m_hWnd, nullptr);
}

}  // namespace

namespace {

TEST_F(Controls, ToolTipAndScrollInfo) {
    CQovToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(m_parent));
    // This tool is an area of the parent known by its id; the next one is a whole child window
    // known by its handle. Removing id 1 leaves the second.
    EXPECT_TRUE(tip.AddTool(m_parent, 1, RECT{0, 0, 20, 20}, L"Close"));
    HWND child = ::CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE, 30, 0, 20, 20, m_parent, nullptr,
                                   QovGetModuleInstance(), nullptr);
    EXPECT_TRUE(tip.AddTool(m_parent, child, L"Icon"));
    EXPECT_EQ(tip.GetToolCount(), 2);
    tip.DelTool(m_parent, 1);
    EXPECT_EQ(tip.GetToolCount(), 1);
    tip.DestroyWindow();

    // A static control serves as a plain window that owns a vertical scroll bar.
    HWND list = ::CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 30, 50, 50, m_parent,
                                  nullptr, QovGetModuleInstance(), nullptr);
    CQovWindow wnd(list);
    CQovScrollInfo set(SIF_RANGE | SIF_PAGE | SIF_POS);
    set.nMin = 0;
    set.nMax = 100;
    set.nPage = 10;
    // Within reach: with a range up to 100 and a page of 10 the highest position is 100 - (10 - 1)
    // = 91, so 40 is not clamped.
    set.nPos = 40;
    wnd.SetScrollInfo(SB_VERT, &set);
    CQovScrollInfo got;
    ASSERT_TRUE(wnd.GetScrollInfo(SB_VERT, &got));
    EXPECT_EQ(got.nMax, 100);
    EXPECT_EQ(got.nPage, 10u);
    EXPECT_EQ(got.nPos, 40);
}

}  // namespace
