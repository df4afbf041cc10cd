// The show-desktop watcher on real windows. Wine has no shell desktop (GetShellWindow is NULL and
// there is no WorkerW/SHELLDLL_DefView), so the tests build that window tree themselves, in this
// process, name one of their windows the shell's, and move the icon host above or below the
// watcher's window as showing the desktop and restoring the windows would.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/support/test_child.h"
#include "tests/support/test_util.h"
#include "ui/QovRegisteredMessages.h"
#include "ui/QovShowDesktopWatcher.h"
#include "winlayer/app.h"

namespace {

// The window that gets "OnShowDesktop".
class COwnerWnd : public CQovWindowImpl<COwnerWnd, CQovWindow, CQovWinTraits<WS_POPUP, 0>> {
public:
    QOV_BEGIN_MSG_MAP(COwnerWnd)
        QOV_REGISTERED_MESSAGE_HANDLER(::OnShowDesktop, OnShowDesktop)
    QOV_END_MSG_MAP()
    ~COwnerWnd() override {
        if (IsWindow()) DestroyWindow();
    }
    LRESULT OnShowDesktop(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
        seen.push_back(static_cast<int>(wParam));
        lParams.push_back(lParam);
        return 0;
    }
    std::vector<int> seen;
    std::vector<LPARAM> lParams;
};

class CPlainWnd : public CQovWindowImpl<CPlainWnd, CQovWindow, CQovWinTraits<WS_POPUP, 0>> {
public:
    QOV_BEGIN_MSG_MAP(CPlainWnd)
    QOV_END_MSG_MAP()
    ~CPlainWnd() override {
        if (IsWindow()) DestroyWindow();
    }
};

HWND& FakeShell() {
    static HWND shell = nullptr;
    return shell;
}
HWND FakeShellSource() { return FakeShell(); }

// The shell's desktop: a "WorkerW" holding "SHELLDLL_DefView" holding a list view.
class FakeDesktop {
public:
    explicit FakeDesktop(bool withList = true) {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES};
        ::InitCommonControlsEx(&icc);
        Register(L"WorkerW");
        Register(L"SHELLDLL_DefView");
        m_shell.Create(nullptr, RECT{0, 0, 10, 10}, L"Program Manager");
        m_worker = ::CreateWindowExW(0, L"WorkerW", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        m_view = ::CreateWindowExW(0, L"SHELLDLL_DefView", L"", WS_CHILD, 0, 0, 100, 100, m_worker, nullptr, nullptr, nullptr);
        if (withList)
            ::CreateWindowExW(0, WC_LISTVIEWW, L"FolderView", WS_CHILD, 0, 0, 100, 100, m_view, nullptr, nullptr, nullptr);
        FakeShell() = m_shell;
        CQovShowDesktop::SetShellWindowSource(&FakeShellSource);
        Lower();
    }
    ~FakeDesktop() {
        CQovShowDesktop::SetShellWindowSource(nullptr);
        FakeShell() = nullptr;
        if (m_worker) ::DestroyWindow(m_worker);
    }
    bool Ok() const { return m_shell.IsWindow() && m_worker && m_view; }
    HWND Worker() const { return m_worker; }
    // The desktop is shown: its icon host comes to the top, above every window.
    void Raise() { ::SetWindowPos(m_worker, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }
    void Lower() { ::SetWindowPos(m_worker, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }

private:
    static void Register(const wchar_t* name) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = name;
        ::RegisterClassW(&wc);
    }
    CPlainWnd m_shell;
    HWND m_worker = nullptr;
    HWND m_view = nullptr;
};

// Lets the watcher's timer run for a while (its period is 200 ms).
void Pump(DWORD ms) {
    CQovMessageLoop loop;
    loop.RunUntil([] { return false; }, ms);
}
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 2000) {
    CQovMessageLoop loop;
    return loop.RunUntil(done, ms) != FALSE;
}

// A fake desktop, an owner window and a watcher above the icon host: the desktop is not shown.
class WatchedDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.Ok());
        ASSERT_NE(owner.Create(nullptr, RECT{0, 0, 10, 10}), nullptr);
        ASSERT_TRUE(watcher.CreateWatcher());
        desktop.Lower();
    }
    FakeDesktop desktop;
    COwnerWnd owner;
    CQovShowDesktop watcher;
};

TEST(ShowDesktop, TitleIsUniquePerWatcherAndTheWindowHidden) {
    CQovShowDesktop a, b;
    ASSERT_TRUE(a.CreateWatcher());
    ASSERT_TRUE(b.CreateWatcher());
    EXPECT_EQ(a.GetTitle().rfind(L"QovShowDesktop_{", 0), 0u);
    EXPECT_EQ(a.GetTitle().size(), std::wstring(L"QovShowDesktop_").size() + 38);
    EXPECT_NE(a.GetTitle(), b.GetTitle());
    EXPECT_EQ(a.GetWindowText(), a.GetTitle());
    EXPECT_EQ(::FindWindowW(nullptr, a.GetTitle().c_str()), a.m_hWnd);
    EXPECT_FALSE(a.IsWindowVisible());
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_FALSE(a.IsShown());
}

TEST(ShowDesktop, WithoutAnIconHostNothingIsEverSent) {
    // Wine's own state: no shell window, hence no host.
    COwnerWnd owner;
    ASSERT_NE(owner.Create(nullptr, RECT{0, 0, 10, 10}), nullptr);
    CQovShowDesktop watcher;
    ASSERT_TRUE(watcher.CreateWatcher());
    watcher.SetOwner(owner);
    EXPECT_EQ(CQovShowDesktop::FindDesktopHost(), nullptr);
    Pump(600);
    EXPECT_TRUE(owner.seen.empty());
    EXPECT_FALSE(watcher.IsShown());
}

TEST_F(WatchedDesktop, ShowingAndRestoringTellTheOwnerOnceEach) {
    EXPECT_EQ(CQovShowDesktop::FindDesktopHost(), desktop.Worker());
    watcher.SetOwner(owner);
    Pump(600);
    EXPECT_TRUE(owner.seen.empty());  // not shown from the start: no message at all

    desktop.Raise();
    DWORD start = ::GetTickCount();
    ASSERT_TRUE(PumpUntil([&] { return !owner.seen.empty(); }));
    EXPECT_LT(::GetTickCount() - start, 1000u);
    Pump(500);
    EXPECT_EQ(owner.seen, std::vector<int>{1});
    EXPECT_TRUE(watcher.IsShown());

    desktop.Lower();
    ASSERT_TRUE(PumpUntil([&] { return owner.seen.size() == 2; }));
    Pump(500);
    EXPECT_EQ(owner.seen, (std::vector<int>{1, 0}));
    EXPECT_EQ(owner.lParams, (std::vector<LPARAM>{0, 0}));
    EXPECT_FALSE(watcher.IsShown());
}

TEST(ShowDesktop, OnlyAFullIconHostOfTheShellsProcessCounts) {
    {
        FakeDesktop desktop(false);  // no list view in the view
        ASSERT_TRUE(desktop.Ok());
        EXPECT_EQ(CQovShowDesktop::FindDesktopHost(), nullptr);
    }
    FakeDesktop desktop;
    ASSERT_TRUE(desktop.Ok());
    // A shell window of another process (Wine's tray window, when there is one): ours is skipped.
    static HWND otherShell = nullptr;
    otherShell = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    DWORD process = 0;
    if (otherShell) ::GetWindowThreadProcessId(otherShell, &process);
    if (!otherShell || process == ::GetCurrentProcessId()) GTEST_SKIP() << "no window of another process";
    CQovShowDesktop::SetShellWindowSource([] { return otherShell; });
    EXPECT_EQ(CQovShowDesktop::FindDesktopHost(), nullptr);
}

TEST_F(WatchedDesktop, WithoutAnOwnerTheWatcherPollsButTellsNobody) {
    desktop.Raise();
    ASSERT_TRUE(PumpUntil([&] { return watcher.IsShown() == TRUE; }));
    EXPECT_TRUE(owner.seen.empty());
    // An owner set later hears of the next change only.
    watcher.SetOwner(owner);
    desktop.Lower();
    ASSERT_TRUE(PumpUntil([&] { return !owner.seen.empty(); }));
    EXPECT_EQ(owner.seen, std::vector<int>{0});
}

TEST(ShowDesktop, TwoWatchersSeeOnlyTheirOwnWindow) {
    FakeDesktop desktop;
    ASSERT_TRUE(desktop.Ok());
    COwnerWnd ownerA, ownerB;
    ASSERT_NE(ownerA.Create(nullptr, RECT{0, 0, 10, 10}), nullptr);
    ASSERT_NE(ownerB.Create(nullptr, RECT{0, 0, 10, 10}), nullptr);
    CQovShowDesktop a;
    ASSERT_TRUE(a.CreateWatcher());
    desktop.Lower();  // below a
    CQovShowDesktop b;
    ASSERT_TRUE(b.CreateWatcher());  // goes to the bottom: below the host
    a.SetOwner(ownerA);
    b.SetOwner(ownerB);
    Pump(600);
    EXPECT_TRUE(ownerA.seen.empty());
    EXPECT_EQ(ownerB.seen, std::vector<int>{1});
}

// A second process's watcher: its window sits at the bottom, below this process's icon host, for a
// while; it writes its title to the file named by its argument.
QOV_TEST_CHILD(other_watcher) {
    if (argc < 1) return 2;
    CQovShowDesktop& watcher = QovGetShowDesktopWatcher();
    if (!watcher.IsWindow()) return 3;
    if (!qtest::WriteBytes(std::wstring(argv[0], argv[0] + std::strlen(argv[0])),
                           qtest::Utf16Bytes(watcher.GetTitle(), false)))
        return 4;
    Pump(1500);
    return 0;
}

TEST_F(WatchedDesktop, AnotherProcesssWatcherIsNotMistakenForOurs) {
    watcher.SetOwner(owner);

    qtest::ScratchDir dir(L"sdchild");
    std::wstring titleFile = dir / L"title.txt";
    std::wstring command = qtest::ChildCommand("other_watcher", titleFile);
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    ASSERT_TRUE(PumpUntil([&] { return qtest::FileExists(titleFile) && !qtest::ReadBytes(titleFile).empty(); }, 20000));
    std::string bytes = qtest::ReadBytes(titleFile);
    std::wstring otherTitle(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    HWND other = ::FindWindowW(nullptr, otherTitle.c_str());
    ASSERT_NE(other, nullptr);
    // The other watcher went to the bottom after our host was lowered: it lies below the host.
    EXPECT_NE(::FindWindowExW(nullptr, desktop.Worker(), nullptr, otherTitle.c_str()), nullptr);
    EXPECT_NE(otherTitle, watcher.GetTitle());
    Pump(600);
    EXPECT_TRUE(owner.seen.empty());
    EXPECT_FALSE(watcher.IsShown());
    ::WaitForSingleObject(pi.hProcess, 20000);
    DWORD code = 99;
    ::GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
}

// The process-wide watcher: created once, told its owner, destroyed for good.
TEST(ShowDesktop, TheProcessWideWatcherIsCreatedOnceAndStopsForGood) {
    FakeDesktop desktop;
    ASSERT_TRUE(desktop.Ok());
    COwnerWnd owner;
    ASSERT_NE(owner.Create(nullptr, RECT{0, 0, 10, 10}), nullptr);
    CQovShowDesktop& watcher = QovGetShowDesktopWatcher();
    EXPECT_EQ(&QovGetShowDesktopWatcher(), &watcher);
    ASSERT_TRUE(watcher.IsWindow());
    HWND first = watcher.m_hWnd;
    EXPECT_EQ(watcher.GetOwner(), nullptr);
    QovSetShowDesktopOwner(owner);
    EXPECT_EQ(watcher.GetOwner(), owner.m_hWnd);
    desktop.Raise();
    ASSERT_TRUE(PumpUntil([&] { return !owner.seen.empty(); }));
    EXPECT_EQ(owner.seen, std::vector<int>{1});

    QovDestroyShowDesktopWatcher();
    EXPECT_FALSE(::IsWindow(first));
    EXPECT_FALSE(QovGetShowDesktopWatcher().IsWindow());  // never created again
    desktop.Lower();
    Pump(500);
    EXPECT_EQ(owner.seen, std::vector<int>{1});  // polling ended with the window
    // Without a window the owner is not taken.
    QovSetShowDesktopOwner(nullptr);
    EXPECT_EQ(watcher.GetOwner(), owner.m_hWnd);
}

}  // namespace
