// The message loop: filters before dispatch (last added first), idle handlers after a burst, and
// pumping that never waits longer than asked.
#include "winlayer/app.h"
#include "winlayer/window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CSinkWnd : public CQovWindowImpl<CSinkWnd, CQovWindow, CQovWinTraits<WS_POPUP, 0>> {
public:
    std::string seen;
    QOV_BEGIN_MSG_MAP(CSinkWnd)
        QOV_MESSAGE_RANGE_HANDLER(WM_APP, WM_APP + 20, OnApp)
        QOV_MESSAGE_HANDLER(WM_TIMER, OnTimer)
    QOV_END_MSG_MAP()
    LRESULT OnApp(UINT uMsg, WPARAM, LPARAM, BOOL&) {
        // Logs the offset from `WM_APP`, so `WM_APP + 3` is written as "3;".
        seen += std::to_string(uMsg - WM_APP) + ";";
        return 0;
    }
    LRESULT OnTimer(UINT, WPARAM id, LPARAM, BOOL&) {
        // A window timer repeats until it is killed. A second tick would add to the log, and the
        // test that waits for exactly one entry could miss it.
        KillTimer(id);
        seen += "timer;";
        return 0;
    }
};

// Logs its name for each message it is asked about and takes only the one it was made for. With 0
// it takes none, as 0 is outside the range it looks at.
class CEat : public CQovMessageFilter {
public:
    CEat(UINT msg, std::string name, std::string* log) : m_msg(msg), m_name(std::move(name)), m_log(log) {}
    BOOL PreTranslateMessage(MSG* msg) override {
        // Other messages can reach the queue at any time; they are passed on unlogged, so the log
        // depends only on what the test posts.
        if (msg->message < WM_APP || msg->message > WM_APP + 20) return FALSE;
        *m_log += m_name;
        // Happens in the middle of the loop's pass over its filters, so the loop must cope with
        // its list changing there.
        if (removeSelfFrom) removeSelfFrom->RemoveMessageFilter(this);
        return msg->message == m_msg;
    }
    CQovMessageLoop* removeSelfFrom = nullptr;

private:
    UINT m_msg;
    std::string m_name;
    std::string* m_log;
};

class CCountIdle : public CQovIdleHandler {
public:
    int count = 0;
    BOOL OnIdle() override {
        ++count;
        return FALSE;
    }
};

class Loop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_wnd.Create(nullptr, RECT{0, 0, 20, 20}));
        // Clears what creating the window left in the queue, so each test starts from an empty
        // one.
        m_loop.PumpPending();
    }
    void TearDown() override { m_wnd.DestroyWindow(); }
    CSinkWnd m_wnd;
    CQovMessageLoop m_loop;
};

TEST_F(Loop, FiltersLastAddedFirstAndIdleAfterTheBurst) {
    std::string filterLog;
    CEat first(WM_APP + 1, "F", &filterLog), second(WM_APP + 2, "S", &filterLog);
    CCountIdle idle;
    EXPECT_TRUE(m_loop.AddMessageFilter(&first));
    EXPECT_TRUE(m_loop.AddMessageFilter(&second));
    EXPECT_FALSE(m_loop.AddMessageFilter(&second));  // once only
    m_loop.AddIdleHandler(&idle);

    // Message 1 is passed by S and taken by F, message 2 is taken by S, and message 3 is passed by
    // both and reaches the window. That makes SF, S and SF.
    m_wnd.PostMessage(WM_APP + 1);
    m_wnd.PostMessage(WM_APP + 2);
    m_wnd.PostMessage(WM_APP + 3);
    EXPECT_TRUE(m_loop.PumpPending());
    EXPECT_EQ(m_wnd.seen, "3;");           // 1 and 2 were taken by the filters
    EXPECT_EQ(filterLog, "SFSSF");         // second asked first; it took 2 and ended the chain
    EXPECT_EQ(idle.count, 1);              // once for the whole burst

    // An empty queue is no failure: the result is false only after a quit message.
    EXPECT_TRUE(m_loop.PumpPending());
    EXPECT_EQ(idle.count, 1);              // nothing came: no idle run

    // From here only F is left, and it does not take message 2, so the message now gets through.
    // With its handler removed, the idle count stays put although a message came.
    m_loop.RemoveMessageFilter(&second);
    m_loop.RemoveIdleHandler(&idle);
    filterLog.clear();
    m_wnd.seen.clear();
    m_wnd.PostMessage(WM_APP + 2);
    m_loop.PumpPending();
    EXPECT_EQ(m_wnd.seen, "2;");
    EXPECT_EQ(filterLog, "F");
    EXPECT_EQ(idle.count, 1);
}

TEST_F(Loop, FilterMayRemoveItselfWhileRunning) {
    std::string filterLog;
    CEat a(0, "A", &filterLog), b(0, "B", &filterLog);
    m_loop.AddMessageFilter(&a);
    m_loop.AddMessageFilter(&b);
    b.removeSelfFrom = &m_loop;
    m_wnd.PostMessage(WM_APP + 4);
    m_wnd.PostMessage(WM_APP + 4);
    m_loop.PumpPending();
    // For the first message B is asked, removes itself and passes it on to A, which must not be
    // skipped. The second message meets only A.
    EXPECT_EQ(filterLog, "BAA");
    EXPECT_EQ(m_wnd.seen, "4;4;");
}

TEST_F(Loop, RunUntilWaitsForTimersAndStopsAtTheLimit) {
    m_wnd.SetTimer(1, 30);
    DWORD start = ::GetTickCount();
    EXPECT_TRUE(m_loop.RunUntil([&] { return m_wnd.seen == "timer;"; }, 5000));
    // The difference of two unsigned tick counts stays right even if the counter wraps around in
    // between.
    EXPECT_LT(::GetTickCount() - start, 4000u);

    start = ::GetTickCount();
    EXPECT_FALSE(m_loop.RunUntil([] { return false; }, 120));
    DWORD took = ::GetTickCount() - start;
    // A little under the 120 asked for, because the tick count advances in steps of several
    // milliseconds.
    EXPECT_GE(took, 100u);
    EXPECT_LT(took, 2000u);
}

TEST_F(Loop, QuitEndsRunAndPumping) {
    // A quit request is delivered only once no posted message is left, so the window still gets
    // this one before `Run` returns 7.
    m_wnd.PostMessage(WM_APP + 5);
    ::PostQuitMessage(7);
    EXPECT_EQ(m_loop.Run(), 7);
    EXPECT_EQ(m_wnd.seen, "5;");

    ::PostQuitMessage(3);
    // The false result only says that a quit came; its code is kept for `ExitCode`.
    EXPECT_FALSE(m_loop.PumpPending());
    EXPECT_EQ(m_loop.ExitCode(), 3);
}

// Runs on a second thread and hands back the loop registered for that thread through the pointer
// it is given.
DWORD WINAPI LoopOfThisThread(LPVOID out) {
    *static_cast<CQovMessageLoop**>(out) = QovGetAppModule().GetMessageLoop();
    return 0;
}

TEST(AppModule, OneLoopPerThread) {
    CQovAppModule& module = QovGetAppModule();
    EXPECT_EQ(&module, &QovGetAppModule());
    EXPECT_EQ(module.GetModuleInstance(), ::GetModuleHandleW(nullptr));
    CQovMessageLoop loop, other;
    EXPECT_TRUE(module.AddMessageLoop(&loop));
    // The thread already has a loop, so a second one is refused and the first stays in place.
    EXPECT_FALSE(module.AddMessageLoop(&other));
    EXPECT_EQ(module.GetMessageLoop(), &loop);
    // Starts out non-null, so the null checked below can only have been written by the other
    // thread.
    CQovMessageLoop* onOtherThread = &loop;
    HANDLE t = ::CreateThread(nullptr, 0, LoopOfThisThread, &onOtherThread, 0, nullptr);
    ::WaitForSingleObject(t, 5000);
    ::CloseHandle(t);
    EXPECT_EQ(onOtherThread, nullptr);
    // Taken out before `loop` goes out of scope, so the module is not left with a pointer to a
    // destroyed object.
    EXPECT_TRUE(module.RemoveMessageLoop());
    EXPECT_EQ(module.GetMessageLoop(), nullptr);
}

}  // namespace
