// The bubble entry, called in process on a thread of its own as Qov.exe would run it. No test
// clicks a web link: that would start a browser.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "product/QovTools/impl/QovToolsBubbleArgs.h"
#include "tests/product/QovTools/tools_dll.h"
#include "tests/support/test_util.h"

namespace {

// Shows the bubble through the library's exported entry and checks its place, its life span, its
// clicks and its arguments. BubbleRun calls the blocking entry on a second thread, while the
// test's thread finds the window by this class name, inspects it and posts messages to it.
// WaitSeconds() then joins the thread, after which the result and the run time can be read. The
// search covers the whole desktop, so one bubble must be gone before the next test starts. The
// last two tests call the argument parser and the link check directly, without a window.
const wchar_t kClass[] = L"QovToolsBubbleWindow";

// Looks every 20 ms, so the default of 5000 allows 250 tries, and gives null when no bubble
// appears. The time is counted in sleeps, not read from a clock, so the real wait can be somewhat
// longer.
HWND WaitForBubble(DWORD timeoutMs = 5000) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
        if (HWND h = ::FindWindowW(kClass, nullptr)) return h;
        ::Sleep(20);
    }
    return nullptr;
}

// Runs the entry on its own thread; Wait() tells how long it ran.
class BubbleRun {
public:
    // The thread uses this object's members, so it is started in the body, when m_result and the
    // time points are already initialized. Started from the initializer list, its result could be
    // overwritten by m_result's own initializer.
    explicit BubbleRun(std::wstring args) : m_args(std::move(args)) {
        m_start = std::chrono::steady_clock::now();
        m_thread = std::thread([this] {
            auto fn = reinterpret_cast<tools::TextFn>(tools::Export("QovToolsShowBubbleWindow2Ex"));
            m_result = fn ? fn(m_args.c_str()) : E_NOTIMPL;
            m_end = std::chrono::steady_clock::now();
        });
    }
    // A test that fails early still has to join, because destroying a joinable std::thread ends
    // the program. This can last as long as the bubble's own delay.
    ~BubbleRun() { if (m_thread.joinable()) m_thread.join(); }
    // Call this once per run: a second join() on the same thread throws. The join also makes m_end
    // and m_result readable without a lock.
    double WaitSeconds() {
        m_thread.join();
        return std::chrono::duration<double>(m_end - m_start).count();
    }
    // Valid after WaitSeconds(); before that the thread may still be writing it.
    HRESULT Result() const { return m_result; }

private:
    std::wstring m_args;
    std::thread m_thread;
    HRESULT m_result = E_PENDING;
    std::chrono::steady_clock::time_point m_start, m_end;
};

TEST(ToolsBubble, ShowsTopmostAtTheBottomRightAndClosesAfterItsDelay) {
    // A bubble left on the desktop would be found in place of the one under test.
    ASSERT_EQ(::FindWindowW(kClass, nullptr), nullptr);
    BubbleRun run(L"/Title=Hot key Ctrl+Alt+O is taken /LinkText=Options /LinkURL=https://example.invalid/ "
                  L"/Color=#F4CBF4 /Delay=2 /Flags=1");
    HWND bubble = WaitForBubble();
    ASSERT_NE(bubble, nullptr);
    wchar_t title[128] = {};
    ::GetWindowTextW(bubble, title, 128);
    EXPECT_STREQ(title, L"Hot key Ctrl+Alt+O is taken");
    EXPECT_TRUE(::IsWindowVisible(bubble));
    LONG_PTR ex = ::GetWindowLongPtrW(bubble, GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
    EXPECT_NE(::GetForegroundWindow(), bubble);
    RECT rc{}, work{};
    ::GetWindowRect(bubble, &rc);
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The work area leaves out the taskbar. With a work area of 1920 by 1040 from 0,0, the right
    // edge must lie between 961 and 1920, and the top edge must be below 520.
    EXPECT_LE(rc.right, work.right);
    EXPECT_LE(rc.bottom, work.bottom);
    EXPECT_GT(rc.right, (work.left + work.right) / 2);
    EXPECT_GT(rc.top, (work.top + work.bottom) / 2);

    double seconds = run.WaitSeconds();
    EXPECT_EQ(run.Result(), S_OK);
    // The delay is 2 seconds. The lower bound leaves room for timer steps and the upper one for a
    // slow machine.
    EXPECT_GE(seconds, 1.5);
    EXPECT_LT(seconds, 10.0);
    EXPECT_FALSE(::IsWindow(bubble));
    EXPECT_EQ(::FindWindowW(kClass, nullptr), nullptr);
}

TEST(ToolsBubble, ClosingOrClickingEndsTheEntryAtOnce) {
    // No delay given: the default would keep it 10 s; the close ends it well before.
    for (UINT message : {UINT{WM_CLOSE}, UINT{WM_LBUTTONUP}}) {
        // Each message gets a bubble of its own, since the first one ends with its message.
        BubbleRun run(L"/Title=No link here");
        HWND bubble = WaitForBubble();
        ASSERT_NE(bubble, nullptr);
        ::PostMessageW(bubble, message, 0, MAKELPARAM(5, 5));
        EXPECT_LT(run.WaitSeconds(), 5.0) << message;
        EXPECT_EQ(run.Result(), S_OK);
        EXPECT_EQ(::FindWindowW(kClass, nullptr), nullptr);
    }
}

TEST(ToolsBubble, ALinkThatIsNoWebAddressIsNotOpened) {
    qtest::ScratchDir dir(L"bubble");
    const std::wstring log = dir / L"tools.log";
    // The log file is a setting of the loaded library and outlives this call, so it is reset
    // further down, before the log is read and the scratch folder goes away.
    ASSERT_EQ(tools::CallText("QovToolsSetLogFileName", log.c_str()), S_OK);
    BubbleRun run(L"/Title=T /LinkText=Run me /LinkURL=file:///C:/windows/notepad.exe /Delay=30");
    HWND bubble = WaitForBubble();
    ASSERT_NE(bubble, nullptr);
    // A click near the bottom, where the link text is.
    RECT client{};
    ::GetClientRect(bubble, &client);
    ::PostMessageW(bubble, WM_LBUTTONUP, 0, MAKELPARAM(client.left + 20, client.bottom - 18));
    // Far below the 30 seconds asked for, so it was the click that ended the bubble. The log line
    // then shows that the link was refused rather than missed.
    EXPECT_LT(run.WaitSeconds(), 5.0);
    ASSERT_EQ(tools::CallText("QovToolsSetLogFileName", nullptr), S_OK);
    EXPECT_NE(qtest::ReadBytes(log).find(qtest::Utf16Bytes(L"not a web address", false)), std::string::npos);
}

// As the product shows it: Qov.exe runs the entry in a process of its own and ends with its result
// once the bubble has closed.
TEST(ToolsBubble, RunThroughQovExeItEndsWithTheBubble) {
    const std::wstring qov = qtest::ProgramFolder() + L"Qov.exe";
    ASSERT_TRUE(qtest::FileExists(qov)) << "declared by this test program";
    // The command holds the quoted program, the quoted DLL followed by a comma, the entry's name,
    // and then the text handed to the entry.
    std::wstring command = L"\"" + qov + L"\" \"" + qtest::ProgramFolder() +
                           L"QovTools.dll\", QovToolsShowBubbleWindow2Ex /Title=Through Qov /Delay=1";
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    HWND bubble = WaitForBubble(10000);
    ASSERT_NE(bubble, nullptr);
    wchar_t title[64] = {};
    ::GetWindowTextW(bubble, title, 64);
    EXPECT_STREQ(title, L"Through Qov");
    // The search by class could find a bubble of another process, so the owner is compared with
    // the process started here.
    DWORD process = 0;
    ::GetWindowThreadProcessId(bubble, &process);
    EXPECT_EQ(process, pi.dwProcessId);
    EXPECT_EQ(::WaitForSingleObject(pi.hProcess, 15000), WAIT_OBJECT_0);
    // S_OK is 0, so a start value of 99 keeps a failed query from passing as success.
    DWORD code = 99;
    ::GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, static_cast<DWORD>(S_OK));
    EXPECT_FALSE(::IsWindow(bubble));
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
}

TEST(ToolsBubble, ReadsItsArguments) {
    struct Case {
        const wchar_t* args;
        const wchar_t* title;
        // CLR_INVALID stands for no colour given. For the delay, 0, -3 and abc fall back to the
        // default, while 99999999 is cut to the maximum.
        COLORREF color;
        UINT delay;
    } cases[] = {
        {L"/Title=A b c /LinkText=L /LinkURL=http://x/ /Color=#F4CBF4 /Delay=5 /Flags=1", L"A b c", RGB(0xF4, 0xCB, 0xF4), 5},
        {L"/Title=Only", L"Only", CLR_INVALID, kQovToolsBubbleDefaultDelay},
        {L"/Title= /Color= /Delay=0", L"", CLR_INVALID, kQovToolsBubbleDefaultDelay},
        {L"/Title=x /Delay=-3", L"x", CLR_INVALID, kQovToolsBubbleDefaultDelay},
        {L"/Title=x /Delay=abc", L"x", CLR_INVALID, kQovToolsBubbleDefaultDelay},
        {L"/Title=x /Delay=99999999", L"x", CLR_INVALID, kQovToolsBubbleMaxDelay},
        {L"", L"", CLR_INVALID, kQovToolsBubbleDefaultDelay},
    };
    for (const Case& c : cases) {
        QovToolsBubbleArgs a = QovToolsParseBubbleArgs(c.args);
        EXPECT_EQ(a.title, c.title) << c.args;
        EXPECT_EQ(a.color, c.color) << c.args;
        EXPECT_EQ(a.delaySeconds, c.delay) << c.args;
    }
    QovToolsBubbleArgs a = QovToolsParseBubbleArgs(cases[0].args);
    EXPECT_EQ(a.linkText, L"L");
    EXPECT_EQ(a.linkUrl, L"http://x/");
    EXPECT_EQ(a.flags, 1);
}

TEST(ToolsBubble, OnlyWebAddressesCountAsLinks) {
    for (const wchar_t* url : {L"http://example.invalid/", L"HTTPS://example.invalid/a?b=c"})
        EXPECT_TRUE(QovToolsIsWebLinkUrl(url)) << url;
    // The refused ones include a bare scheme without a host and a good address behind a leading
    // blank, so the check must not trim its input.
    for (const wchar_t* url : {L"", L"http://", L"file:///C:/windows/notepad.exe", L"javascript:alert(1)",
                               L"mailto:a@b.invalid", L"C:\\windows\\notepad.exe", L"\\\\server\\share\\x.exe",
                               L" http://example.invalid/", L"ftp://example.invalid/"})
        EXPECT_FALSE(QovToolsIsWebLinkUrl(url)) << url;
}

}  // namespace
