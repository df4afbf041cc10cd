// The tray-icon mix-in on a real window. Wine's shell here has no real notification area, so the
// shell calls go to a recorder, and the tests send the messages the shell would send
// ("WM_TRAYICON" with the mouse message, "TaskbarCreated") themselves.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/support/test_util.h"
#include "ui/QovTrayIcon.h"
#include "winlayer/app.h"
#include "winlayer/window.h"

namespace {

constexpr UINT kIconId = 201;
constexpr UINT kCmdNew = 32801, kCmdShowAll = 32802, kCmdExit = 32803;

struct ShellCall {
    DWORD message;
    NOTIFYICONDATAW data;
};

// Every shell call of every test window; kept outside the window so that its destructor's call
// is seen too.
std::vector<ShellCall>& Calls() {
    static std::vector<ShellCall> calls;
    return calls;
}
BOOL& ShellResult() {
    static BOOL result = TRUE;
    return result;
}
BOOL RecordShellCall(DWORD message, NOTIFYICONDATAW* data) {
    Calls().push_back({message, *data});
    return ShellResult();
}

struct Seen {
    int customize = 0, timeout = 0, click = 0, defaultAction = 0, lbuttonDown = 0, mouseMove = 0, tracked = 0;
    HWND foregroundAtDefault = nullptr;
    UINT defaultCommand = 0, defaultPosition = 0;
    int itemCount = 0;
};

class CTrayWnd : public CQovWindowImpl<CTrayWnd, CQovWindow, CQovWinTraits<WS_OVERLAPPEDWINDOW, 0>>,
                 public CQovTrayIconImpl<CTrayWnd> {
public:
    QOV_BEGIN_MSG_MAP(CTrayWnd)
        QOV_CHAIN_MSG_MAP(CQovTrayIconImpl<CTrayWnd>)
    QOV_END_MSG_MAP()

    ~CTrayWnd() override {
        if (IsWindow()) DestroyWindow();
    }

    void TrackTrayMenu(HMENU popup, int x, int y, HWND owner) {
        ++seen.tracked;
        seen.defaultCommand = ::GetMenuDefaultItem(popup, FALSE, 0);
        seen.defaultPosition = ::GetMenuDefaultItem(popup, TRUE, 0);
        seen.itemCount = ::GetMenuItemCount(popup);
        if (realMenu) CQovTrayIconImpl<CTrayWnd>::TrackTrayMenu(popup, x, y, owner);
    }

    void CustomizeTrayMenu(HMENU popup) override {
        ++seen.customize;
        if (customDefault) SetDefaultMenuItem(customDefault);
        if (removeExit) ::DeleteMenu(popup, kCmdExit, MF_BYCOMMAND);
    }
    void OnBalloonTimeout() override { ++seen.timeout; }
    void OnBalloonClick() override { ++seen.click; }
    void OnTrayDefaultAction() override {
        ++seen.defaultAction;
        seen.foregroundAtDefault = ::GetForegroundWindow();
    }
    void OnLButtonDown() override { ++seen.lbuttonDown; }
    void OnMouseMove() override { ++seen.mouseMove; }

    bool realMenu = false;
    UINT customDefault = 0;
    bool removeExit = false;
    Seen seen;
};

// A menu resource for the icon's id, in a copy of this program loaded as a data file: the tests
// have no resource script, and the mix-in loads the menu by id from the resource module.
class TrayMenuResource {
public:
    TrayMenuResource() {
        const std::wstring copy = m_dir / L"menures.exe";
        if (!::CopyFileW(qtest::SelfPath().c_str(), copy.c_str(), FALSE)) return;
        std::vector<WORD> t = {0, 0};  // MENUITEMTEMPLATEHEADER
        auto text = [&t](const wchar_t* s) {
            for (; *s; ++s) t.push_back(*s);
            t.push_back(0);
        };
        t.push_back(MF_POPUP | MF_END);
        text(L"Tray");
        for (auto [flags, id, label] : {std::tuple<WORD, WORD, const wchar_t*>{0, kCmdNew, L"&New todo list"},
                                        {0, kCmdShowAll, L"Show &all todo lists"},
                                        {MF_END, kCmdExit, L"E&xit"}}) {
            t.push_back(flags);
            t.push_back(id);
            text(label);
        }
        HANDLE update = ::BeginUpdateResourceW(copy.c_str(), FALSE);
        if (!update) return;
        BOOL ok = ::UpdateResourceW(update, RT_MENU, MAKEINTRESOURCEW(kIconId), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                    t.data(), static_cast<DWORD>(t.size() * sizeof(WORD)));
        if (!::EndUpdateResourceW(update, !ok) || !ok) return;
        m_module = ::LoadLibraryExW(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (m_module) QovGetAppModule().SetResourceInstance(m_module);
    }
    ~TrayMenuResource() {
        QovGetAppModule().SetResourceInstance(nullptr);
        if (m_module) ::FreeLibrary(m_module);
    }
    bool Ok() const { return m_module != nullptr; }

private:
    qtest::ScratchDir m_dir{L"traymenu"};
    HMODULE m_module = nullptr;
};

class TrayIcon : public ::testing::Test {
protected:
    void SetUp() override {
        Calls().clear();
        ShellResult() = TRUE;
        CQovTrayIconImpl<CTrayWnd>::SetShellNotify(&RecordShellCall);
        ASSERT_NE(m_wnd.Create(nullptr, RECT{10, 10, 210, 110}, L"Tray owner"), nullptr);
        m_icon = ::LoadIconW(nullptr, IDI_APPLICATION);
    }
    void TearDown() override {
        m_wnd.RemoveIcon();  // while the recorder still stands in for the shell
        CQovTrayIconImpl<CTrayWnd>::SetShellNotify(nullptr);
    }
    LRESULT Notify(WPARAM id, LPARAM what) { return m_wnd.SendMessage(m_wnd.GetTrayIconMessage(), id, what); }
    std::vector<DWORD> CallMessages() const {
        std::vector<DWORD> out;
        for (const ShellCall& c : Calls()) out.push_back(c.message);
        return out;
    }

    CTrayWnd m_wnd;
    HICON m_icon = nullptr;
};

TEST_F(TrayIcon, StartsEmptyWithItsMessagesRegistered) {
    EXPECT_EQ(m_wnd.GetTrayIconMessage(), ::RegisterWindowMessageW(L"WM_TRAYICON"));
    EXPECT_EQ(m_wnd.GetTaskbarCreatedMessage(), ::RegisterWindowMessageW(L"TaskbarCreated"));
    EXPECT_NE(m_wnd.GetTrayIconMessage(), 0u);
    EXPECT_EQ(m_wnd.IconData().cbSize, static_cast<DWORD>(NOTIFYICONDATAW_V3_SIZE));
    EXPECT_FALSE(m_wnd.IsIconAdded());
    EXPECT_EQ(m_wnd.GetDefaultMenuItem(), 0u);
    // Nothing to change or remove yet: no shell call at all.
    EXPECT_FALSE(m_wnd.ShowBalloon(L"Title", L"Text", 5000));
    EXPECT_FALSE(m_wnd.RemoveIcon());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(TrayIcon, AddBalloonRemoveSendTheRecordTheShellExpects) {
    ASSERT_TRUE(m_wnd.AddIcon(L"QovTasks", m_icon, kIconId));
    ASSERT_EQ(Calls().size(), 1u);
    const NOTIFYICONDATAW& add = Calls()[0].data;
    EXPECT_EQ(Calls()[0].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(add.hWnd, m_wnd.m_hWnd);
    EXPECT_EQ(add.uID, kIconId);
    EXPECT_EQ(add.hIcon, m_icon);
    EXPECT_EQ(add.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(add.uCallbackMessage, m_wnd.GetTrayIconMessage());
    EXPECT_STREQ(add.szTip, L"QovTasks");
    EXPECT_TRUE(m_wnd.IsIconAdded());

    EXPECT_TRUE(m_wnd.ShowBalloon(L"Reminder", L"Buy milk", 7000));
    const NOTIFYICONDATAW& balloon = Calls()[1].data;
    EXPECT_EQ(Calls()[1].message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(balloon.uFlags, static_cast<UINT>(NIF_ICON | NIF_TIP | NIF_INFO));
    EXPECT_STREQ(balloon.szInfoTitle, L"Reminder");
    EXPECT_STREQ(balloon.szInfo, L"Buy milk");
    EXPECT_EQ(balloon.dwInfoFlags, static_cast<DWORD>(NIIF_INFO));
    EXPECT_EQ(balloon.uTimeout, 7000u);
    // The balloon flag goes again; the callback flag stays off until the icon is added anew.
    EXPECT_EQ(m_wnd.IconData().uFlags, static_cast<UINT>(NIF_ICON | NIF_TIP));

    EXPECT_TRUE(m_wnd.RemoveIcon());
    EXPECT_EQ(Calls()[2].message, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(Calls()[2].data.uFlags, 0u);
    EXPECT_FALSE(m_wnd.IsIconAdded());
    EXPECT_FALSE(m_wnd.RemoveIcon());  // the second time: no shell call
    EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(TrayIcon, AFailedAddLeavesTheIconAway) {
    ShellResult() = FALSE;
    EXPECT_FALSE(m_wnd.AddIcon(L"QovTasks", m_icon, kIconId));
    EXPECT_FALSE(m_wnd.IsIconAdded());
    EXPECT_FALSE(m_wnd.ShowBalloon(L"a", L"b", 1));
    EXPECT_EQ(CallMessages(), std::vector<DWORD>{NIM_ADD});
}

TEST_F(TrayIcon, OverLongTextsAreCutToTheirFields) {
    const std::wstring tip(300, L't'), title(100, L'h'), text(400, L'x');
    ASSERT_TRUE(m_wnd.AddIcon(tip, m_icon, kIconId));
    ASSERT_TRUE(m_wnd.ShowBalloon(title, text, 1000));
    const NOTIFYICONDATAW& d = Calls().back().data;
    EXPECT_EQ(std::wstring(d.szTip), std::wstring(ARRAYSIZE(d.szTip) - 1, L't'));
    EXPECT_EQ(std::wstring(d.szInfoTitle), std::wstring(ARRAYSIZE(d.szInfoTitle) - 1, L'h'));
    EXPECT_EQ(std::wstring(d.szInfo), std::wstring(ARRAYSIZE(d.szInfo) - 1, L'x'));

    // A cut never leaves half a surrogate pair.
    std::wstring emoji = std::wstring(ARRAYSIZE(d.szTip) - 2, L'a') + L"\U0001F600";
    ASSERT_TRUE(m_wnd.AddIcon(emoji, m_icon, kIconId));
    EXPECT_EQ(std::wstring(Calls().back().data.szTip), std::wstring(ARRAYSIZE(d.szTip) - 2, L'a'));
    // A shorter text after a longer one leaves nothing of the old one behind.
    ASSERT_TRUE(m_wnd.ShowBalloon(L"T", L"short", 1000));
    EXPECT_STREQ(Calls().back().data.szInfo, L"short");
}

TEST_F(TrayIcon, TaskbarCreatedBringsBackOnlyAnAddedIcon) {
    const UINT created = m_wnd.GetTaskbarCreatedMessage();
    EXPECT_EQ(m_wnd.SendMessage(created), 0);
    EXPECT_TRUE(Calls().empty());  // never added: stays away

    ASSERT_TRUE(m_wnd.AddIcon(L"QovTasks", m_icon, kIconId));
    ASSERT_TRUE(m_wnd.ShowBalloon(L"t", L"x", 1));
    m_wnd.SendMessage(created);
    ASSERT_EQ(CallMessages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY, NIM_ADD}));
    EXPECT_EQ(Calls().back().data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_TRUE(m_wnd.IsIconAdded());

    // A re-add the shell refuses leaves the icon away.
    ShellResult() = FALSE;
    m_wnd.SendMessage(created);
    EXPECT_FALSE(m_wnd.IsIconAdded());
    ShellResult() = TRUE;
    m_wnd.SendMessage(created);
    EXPECT_EQ(Calls().size(), 4u);

    ASSERT_TRUE(m_wnd.AddIcon(L"QovTasks", m_icon, kIconId));
    ASSERT_TRUE(m_wnd.RemoveIcon());
    m_wnd.SendMessage(created);
    EXPECT_EQ(CallMessages().back(), static_cast<DWORD>(NIM_DELETE));
}

TEST_F(TrayIcon, TheDestructorRemovesTheIcon) {
    {
        CTrayWnd other;
        ASSERT_NE(other.Create(nullptr, RECT{0, 0, 50, 50}, L"Other"), nullptr);
        ASSERT_TRUE(other.AddIcon(L"x", m_icon, 7));
    }
    EXPECT_EQ(CallMessages(), (std::vector<DWORD>{NIM_ADD, NIM_DELETE}));
    EXPECT_EQ(Calls().back().data.uID, 7u);
}

TEST_F(TrayIcon, MouseAndBalloonNotificationsReachTheVirtualOperations) {
    ASSERT_TRUE(m_wnd.AddIcon(L"QovTasks", m_icon, kIconId));
    EXPECT_EQ(Notify(kIconId, WM_LBUTTONDOWN), 0);
    Notify(kIconId, WM_MOUSEMOVE);
    Notify(kIconId, WM_MOUSEMOVE);
    Notify(kIconId, NIN_BALLOONTIMEOUT);
    Notify(kIconId, NIN_BALLOONUSERCLICK);
    Notify(kIconId, WM_LBUTTONDBLCLK);
    Notify(kIconId, WM_LBUTTONUP);  // not one the mix-in reacts to
    EXPECT_EQ(m_wnd.seen.lbuttonDown, 1);
    EXPECT_EQ(m_wnd.seen.mouseMove, 2);
    EXPECT_EQ(m_wnd.seen.timeout, 1);
    EXPECT_EQ(m_wnd.seen.click, 1);
    EXPECT_EQ(m_wnd.seen.defaultAction, 1);
    EXPECT_EQ(m_wnd.seen.foregroundAtDefault, m_wnd.m_hWnd);  // brought forward before the action

    // Another icon's notifications are not this icon's.
    for (LPARAM what : {LPARAM{WM_LBUTTONDOWN}, LPARAM{WM_LBUTTONDBLCLK}, LPARAM{WM_RBUTTONUP}, LPARAM{NIN_BALLOONUSERCLICK}})
        Notify(kIconId + 1, what);
    EXPECT_EQ(m_wnd.seen.lbuttonDown, 1);
    EXPECT_EQ(m_wnd.seen.defaultAction, 1);
    EXPECT_EQ(m_wnd.seen.click, 1);
    EXPECT_EQ(m_wnd.seen.customize, 0);
}

// An added icon whose menu resource exists.
class TrayIconMenu : public TrayIcon {
protected:
    void SetUp() override {
        TrayIcon::SetUp();
        ASSERT_TRUE(m_resource.Ok());
        ASSERT_TRUE(m_wnd.AddIcon(L"QovTasks", m_icon, kIconId));
    }
    TrayMenuResource m_resource;
};

TEST_F(TrayIconMenu, RightClickShowsTheMenuWithItsDefaultItem) {
    // No default command: the first item is the default.
    Notify(kIconId, WM_RBUTTONUP);
    EXPECT_EQ(m_wnd.seen.customize, 1);
    EXPECT_EQ(m_wnd.seen.tracked, 1);
    EXPECT_EQ(m_wnd.seen.itemCount, 3);
    EXPECT_EQ(m_wnd.seen.defaultCommand, kCmdNew);

    // The override picks the default and changes the items before the menu shows.
    m_wnd.customDefault = kCmdShowAll;
    m_wnd.removeExit = true;
    Notify(kIconId, WM_RBUTTONUP);
    EXPECT_EQ(m_wnd.seen.tracked, 2);
    EXPECT_EQ(m_wnd.seen.defaultCommand, kCmdShowAll);
    EXPECT_EQ(m_wnd.seen.defaultPosition, 1u);
    EXPECT_EQ(m_wnd.seen.itemCount, 2);
    EXPECT_EQ(m_wnd.GetDefaultMenuItem(), kCmdShowAll);
}

TEST_F(TrayIconMenu, WithoutItsMenuResourceNothingIsShown) {
    ASSERT_TRUE(m_wnd.AddIcon(L"QovTasks", m_icon, kIconId + 50));  // no menu of that id
    Notify(kIconId + 50, WM_RBUTTONUP);
    m_wnd.ShowContextMenu(10, 10);
    EXPECT_EQ(m_wnd.seen.customize, 0);
    EXPECT_EQ(m_wnd.seen.tracked, 0);
}

int g_menuTimerFired = 0;
void CALLBACK EndMenuFromTimer(HWND, UINT, UINT_PTR, DWORD) {
    ++g_menuTimerFired;
    ::EndMenu();
}

// The real modal menu, closed from a timer as a user pressing Escape would: the call must return.
TEST_F(TrayIconMenu, TheRealMenuReturnsWhenItIsClosed) {
    m_wnd.ShowWindow(SW_SHOW);
    m_wnd.realMenu = true;
    g_menuTimerFired = 0;
    UINT_PTR timer = ::SetTimer(nullptr, 0, 300, &EndMenuFromTimer);
    DWORD start = ::GetTickCount();
    m_wnd.ShowContextMenu(100, 100);
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(m_wnd.seen.tracked, 1);
    EXPECT_EQ(g_menuTimerFired, 1);
    EXPECT_LT(::GetTickCount() - start, 5000u) << ::GetTickCount() - start;
    // The WM_NULL posted after the menu is harmless: the window handles it.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    EXPECT_TRUE(m_wnd.IsWindow());
}

// The real shell: whatever Wine answers, the mix-in's state follows the answer.
class CRealTrayWnd : public CQovWindowImpl<CRealTrayWnd, CQovWindow, CQovWinTraits<WS_OVERLAPPEDWINDOW, 0>>,
                     public CQovTrayIconImpl<CRealTrayWnd> {
public:
    QOV_BEGIN_MSG_MAP(CRealTrayWnd)
        QOV_CHAIN_MSG_MAP(CQovTrayIconImpl<CRealTrayWnd>)
    QOV_END_MSG_MAP()
    ~CRealTrayWnd() override {
        if (IsWindow()) DestroyWindow();
    }
};

TEST(TrayIconShell, TheRealShellCallsKeepTheStateConsistent) {
    CRealTrayWnd wnd;
    ASSERT_NE(wnd.Create(nullptr, RECT{0, 0, 100, 100}, L"Real tray"), nullptr);
    BOOL added = wnd.AddIcon(std::wstring(200, L'z'), ::LoadIconW(nullptr, IDI_APPLICATION), 301);
    EXPECT_EQ(wnd.IsIconAdded(), added);
    if (added) {
        wnd.ShowBalloon(std::wstring(80, L'b'), std::wstring(300, L'c'), 1000);
        EXPECT_TRUE(wnd.RemoveIcon());
    }
    EXPECT_FALSE(wnd.IsIconAdded());
}

}  // namespace
