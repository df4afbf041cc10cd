// The object-to-window binding: bound at WM_NCCREATE, detached at WM_NCDESTROY, OnFinalMessage once,
// and nothing of ours runs for a window whose object is gone.
#include "winlayer/window.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

class CProbeWnd : public CQovWindowImpl<CProbeWnd, CQovWindow, CQovWinTraits<WS_POPUP, 0>> {
public:
    HWND boundAtNcCreate = nullptr;
    int userMessages = 0;
    int finals = 0;
    int finalsSeenInsideDestroy = -1;
    bool deleteInFinal = false;
    bool* deletedFlag = nullptr;
    WNDPROC procAtFinal = nullptr;

    ~CProbeWnd() override {
        if (deletedFlag) *deletedFlag = true;
    }

    QOV_BEGIN_MSG_MAP(CProbeWnd)
        QOV_MESSAGE_HANDLER(WM_NCCREATE, OnNcCreate)
        QOV_MESSAGE_HANDLER(WM_USER, OnUser)
        QOV_MESSAGE_HANDLER(WM_USER + 1, OnDestroyFromHandler)
    QOV_END_MSG_MAP()

    LRESULT OnNcCreate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
        boundAtNcCreate = m_hWnd;
        bHandled = FALSE;  // the default procedure must still see it
        return 0;
    }
    LRESULT OnUser(UINT, WPARAM, LPARAM, BOOL&) {
        ++userMessages;
        return 42;
    }
    LRESULT OnDestroyFromHandler(UINT, WPARAM, LPARAM, BOOL&) {
        ::DestroyWindow(m_hWnd);
        finalsSeenInsideDestroy = finals;
        return 7;
    }
    void OnFinalMessage(HWND hWnd) override {
        ++finals;
        // Too late for the map: the window is on its way out.
        ::SendMessageW(hWnd, WM_USER, 0, 0);
        if (deleteInFinal) delete this;
    }
};

TEST(WindowBinding, BoundAtNcCreateAndFinalMessageOnce) {
    CProbeWnd wnd;
    HWND h = wnd.Create(nullptr, RECT{0, 0, 50, 40});
    ASSERT_TRUE(h);
    EXPECT_EQ(wnd.boundAtNcCreate, h);
    EXPECT_EQ(CQovWindowObject::FromHandle(h), static_cast<CQovWindowObject*>(&wnd));
    EXPECT_EQ(::SendMessageW(h, WM_USER, 0, 0), 42);
    EXPECT_EQ(wnd.userMessages, 1);
    // A second window for the same object is refused.
    EXPECT_EQ(wnd.Create(nullptr, RECT{0, 0, 10, 10}), nullptr);

    ASSERT_TRUE(::DestroyWindow(h));
    EXPECT_EQ(wnd.finals, 1);
    EXPECT_EQ(wnd.userMessages, 1);  // the message sent from OnFinalMessage was dropped
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(h));

    // The object can take a new window afterwards.
    ASSERT_TRUE(wnd.Create(nullptr, RECT{0, 0, 10, 10}));
    wnd.DestroyWindow();
    EXPECT_EQ(wnd.finals, 2);
}

TEST(WindowBinding, DestroyInsideHandlerDefersFinalMessage) {
    CProbeWnd wnd;
    HWND h = wnd.Create(nullptr, RECT{0, 0, 50, 40});
    ASSERT_TRUE(h);
    EXPECT_EQ(::SendMessageW(h, WM_USER + 1, 0, 0), 7);
    EXPECT_EQ(wnd.finalsSeenInsideDestroy, 0);  // not while the handler still runs
    EXPECT_EQ(wnd.finals, 1);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
}

TEST(WindowBinding, ObjectDeletedInFinalMessage) {
    bool deleted = false;
    auto* wnd = new CProbeWnd;
    wnd->deleteInFinal = true;
    wnd->deletedFlag = &deleted;
    HWND h = wnd->Create(nullptr, RECT{0, 0, 50, 40});
    ASSERT_TRUE(h);
    ::DestroyWindow(h);
    EXPECT_TRUE(deleted);
}

TEST(WindowBinding, ObjectDeletedBeforeItsWindow) {
    auto* wnd = new CProbeWnd;
    HWND h = wnd->Create(nullptr, RECT{0, 0, 50, 40});
    ASSERT_TRUE(h);
    delete wnd;
    EXPECT_EQ(CQovWindowObject::FromHandle(h), nullptr);
    EXPECT_EQ(::SendMessageW(h, WM_USER, 0, 0), 0);  // default processing, no dangling object
    EXPECT_TRUE(::DestroyWindow(h));
}

TEST(WindowBinding, ForeignCreateDataIsNeverTakenForAnObject) {
    // A window of our class created by other code: its create data is not an object of ours.
    CProbeWnd registrar;
    ASSERT_TRUE(registrar.Create(nullptr, RECT{0, 0, 10, 10}));
    int fake = 0;
    HWND h = ::CreateWindowExW(0, CProbeWnd::GetWndClassInfo().ClassName(), L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr, QovGetModuleInstance(), &fake);
    ASSERT_TRUE(h);
    EXPECT_EQ(CQovWindowObject::FromHandle(h), nullptr);
    EXPECT_EQ(::SendMessageW(h, WM_USER, 0, 0), 0);
    ::DestroyWindow(h);
    registrar.DestroyWindow();
}

TEST(WindowBinding, ThinWrapperCalls) {
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, RECT{10, 20, 110, 80}, L"Title"));
    EXPECT_EQ(wnd.GetWindowText(), L"Title");
    wnd.SetWindowText(std::wstring(300, L'x'));
    EXPECT_EQ(wnd.GetWindowText().size(), 300u);
    RECT rc = wnd.WindowRect();
    EXPECT_EQ(rc.right - rc.left, 100);
    EXPECT_EQ(rc.bottom - rc.top, 60);
    EXPECT_TRUE(wnd.GetStyle() & WS_POPUP);
    EXPECT_TRUE(wnd.ModifyStyleEx(0, WS_EX_TOOLWINDOW));
    EXPECT_FALSE(wnd.ModifyStyleEx(0, WS_EX_TOOLWINDOW));  // nothing to change
    EXPECT_TRUE(wnd.GetExStyle() & WS_EX_TOOLWINDOW);
    wnd.DestroyWindow();
}

}  // namespace

namespace {

// A call as another module of the product makes it: through the object's table, by slot number.
#if defined(__i386__)
#define QOV_TEST_MEMBER_CALL __attribute__((thiscall))
#else
#define QOV_TEST_MEMBER_CALL
#endif
template <class R, class... A>
R CallSlot(void* object, int slot, A... args) {
    using Fn = R(QOV_TEST_MEMBER_CALL*)(void*, A...);
    void** table = *static_cast<void***>(object);
    return reinterpret_cast<Fn>(table[slot])(object, args...);
}

TEST(WindowBinding, CallersByPositionReachTheFirstFourOperations) {
    // ProcessWindowMessage, the destructor (two entries: complete and deleting), GetWindowProc,
    // OnFinalMessage; a class's own operations come after them. The object part sits first in a
    // window class, so its table is the one found at the object's address.
    CProbeWnd wnd;
    HWND h = wnd.Create(nullptr, RECT{0, 0, 50, 40});
    ASSERT_TRUE(h);
    LRESULT result = 0;
    EXPECT_TRUE((CallSlot<BOOL, HWND, UINT, WPARAM, LPARAM, LRESULT*, DWORD>(&wnd, 0, h, WM_USER, 0, 0, &result, 0)));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(wnd.userMessages, 1);
    EXPECT_EQ(CallSlot<WNDPROC>(&wnd, 3), wnd.GetWindowProc());
    CallSlot<void, HWND>(&wnd, 4, h);
    EXPECT_EQ(wnd.finals, 1);
    wnd.DestroyWindow();
}

}  // namespace
