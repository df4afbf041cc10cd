// Message maps: own entries first, then chained maps in their order; a handler that clears bHandled
// lets the later ones see the message; command, notify and registered-message entries.
#include "winlayer/window.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each handler in the maps below appends its own mark, so the text shows which ones ran and in
// what order.
std::string g_log;
// Index 0 is COrderWnd, 1 CMixA, 2 CMixB and 3 CMember. All false means that the first handler
// reached keeps the message.
bool g_pass[4];  // handler i clears bHandled

// Not a window, only a class with a map; its handler runs when a window chains to it.
class CMixA {
public:
    QOV_BEGIN_MSG_MAP(CMixA)
        QOV_MESSAGE_HANDLER(WM_APP, OnApp)
    QOV_END_MSG_MAP()
    LRESULT OnApp(UINT, WPARAM, LPARAM, BOOL& bHandled) {
        g_log += "A";
        bHandled = !g_pass[1];
        return 1;
    }
};

// The range overlaps CMixA at WM_APP and is alone at WM_APP + 1, so one map serves both the order
// test and the range test.
class CMixB {
public:
    QOV_BEGIN_MSG_MAP(CMixB)
        QOV_MESSAGE_RANGE_HANDLER(WM_APP, WM_APP + 1, OnApp)
    QOV_END_MSG_MAP()
    LRESULT OnApp(UINT, WPARAM, LPARAM, BOOL& bHandled) {
        g_log += "B";
        bHandled = !g_pass[2];
        return 2;
    }
};

// Holds two maps: the default one with WM_APP, and alternate 1 with WM_APP + 2, which a window
// reaches by chaining with that number.
class CMember {
public:
    QOV_BEGIN_MSG_MAP(CMember)
        QOV_MESSAGE_HANDLER(WM_APP, OnApp)
    QOV_ALT_MSG_MAP(1)
        QOV_MESSAGE_HANDLER(WM_APP + 2, OnAlt)
    QOV_END_MSG_MAP()
    LRESULT OnApp(UINT, WPARAM, LPARAM, BOOL& bHandled) {
        g_log += "M";
        bHandled = !g_pass[3];
        return 3;
    }
    LRESULT OnAlt(UINT, WPARAM, LPARAM, BOOL&) {
        g_log += "m1";
        return 4;
    }
};

// The system picks this number at run time, so the map has to compare with a variable, not a
// constant.
UINT g_registered = ::RegisterWindowMessageW(L"QovTestRegisteredMessage");
// Zero is also the value of WM_NULL, so an entry that compared blindly would catch that message.
UINT g_unregistered = 0;  // as a failed registration leaves it

// The chain entries in the map set the order in which the other maps are asked, after the window's
// own entries.
class COrderWnd : public CQovWindowImpl<COrderWnd, CQovWindow, CQovWinTraits<WS_POPUP, 0>>, public CMixA, public CMixB {
public:
    CMember m_member;
    UINT m_runtime = WM_APP + 10;

    QOV_BEGIN_MSG_MAP(COrderWnd)
        QOV_MESSAGE_HANDLER(WM_APP, OnOwn)
        QOV_REGISTERED_MESSAGE_HANDLER(g_registered, OnRegistered)
        QOV_REGISTERED_MESSAGE_HANDLER(g_unregistered, OnRegistered)
        QOV_MESSAGE_HANDLER(m_runtime, OnRuntime)
        QOV_COMMAND_HANDLER(100, BN_CLICKED, OnCommand)
        QOV_COMMAND_ID_HANDLER(101, OnCommand)
        QOV_COMMAND_RANGE_HANDLER(200, 210, OnCommand)
        QOV_COMMAND_CODE_HANDLER(EN_CHANGE, OnCommand)
        QOV_NOTIFY_HANDLER(300, NM_DBLCLK, OnNotify)
        QOV_NOTIFY_ID_HANDLER(301, OnNotify)
        QOV_NOTIFY_CODE_HANDLER(NM_CLICK, OnNotify)
        QOV_NOTIFY_RANGE_HANDLER(400, 405, OnNotify)
        QOV_CHAIN_MSG_MAP(CMixA)
        QOV_CHAIN_MSG_MAP(CMixB)
        QOV_CHAIN_MSG_MAP_MEMBER(m_member)
        QOV_CHAIN_MSG_MAP_ALT_MEMBER(m_member, 1)
    QOV_END_MSG_MAP()

    LRESULT OnOwn(UINT, WPARAM, LPARAM, BOOL& bHandled) {
        g_log += "O";
        bHandled = !g_pass[0];
        return 9;
    }
    LRESULT OnRegistered(UINT uMsg, WPARAM, LPARAM, BOOL&) {
        g_log += "R";
        // Returns the message number, so the test sees that the handler was given the registered
        // value.
        return uMsg;
    }
    LRESULT OnRuntime(UINT, WPARAM, LPARAM, BOOL&) {
        g_log += "T";
        return 5;
    }
    LRESULT OnCommand(WORD code, WORD id, HWND, BOOL&) {
        // Id first, then code: EN_CHANGE from control 999 gives "C999/768".
        g_log += "C" + std::to_string(id) + "/" + std::to_string(code);
        return 0;
    }
    LRESULT OnNotify(int idCtrl, LPNMHDR hdr, BOOL&) {
        // The common control codes are negative numbers kept in an unsigned field. The cast makes
        // NM_DBLCLK print as -3.
        g_log += "N" + std::to_string(hdr->idFrom) + "/" + std::to_string(static_cast<int>(hdr->code));
        return 11;
    }
};

class MessageMap : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_wnd.Create(nullptr, RECT{0, 0, 60, 40}));
    }
    void TearDown() override { m_wnd.DestroyWindow(); }
    // Clears the log first, so marks from creating the window or from an earlier message do not
    // count. The send returns after the handlers have run, and the log is complete by then.
    std::string Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0, LRESULT* result = nullptr) {
        g_log.clear();
        LRESULT r = m_wnd.SendMessage(msg, wParam, lParam);
        if (result) *result = r;
        return g_log;
    }
    COrderWnd m_wnd;
};

TEST_F(MessageMap, OwnEntriesFirstThenBasesInOrderThenMembers) {
    // Each row gives the pass flags, the expected marks and the answer. In the third row O and A
    // pass the message on and B keeps it: "OAB" with B's result 2.
    struct Case {
        bool pass[4];
        const char* log;
        LRESULT result;
    } cases[] = {
        {{false, false, false, false}, "O", 9},
        {{true, false, false, false}, "OA", 1},
        {{true, true, false, false}, "OAB", 2},
        {{true, true, true, false}, "OABM", 3},
        {{true, true, true, true}, "OABM", 0},  // nobody took it: default processing
    };
    for (const Case& c : cases) {
        std::copy(std::begin(c.pass), std::end(c.pass), g_pass);
        LRESULT result = -1;
        EXPECT_EQ(Send(WM_APP, 0, 0, &result), c.log);
        EXPECT_EQ(result, c.result) << c.log;
    }
    // The last row left every flag set. The flags are global, so they are cleared for the sends
    // below and for later tests.
    std::fill(std::begin(g_pass), std::end(g_pass), false);
    EXPECT_EQ(Send(WM_APP + 1), "B");   // only B's range covers it
    EXPECT_EQ(Send(WM_APP + 2), "m1");  // only the member's alternate map
    EXPECT_EQ(Send(WM_APP + 3), "");
}

TEST_F(MessageMap, RegisteredAndRunTimeMessages) {
    ASSERT_NE(g_registered, 0u);
    LRESULT result = 0;
    EXPECT_EQ(Send(g_registered, 0, 0, &result), "R");
    EXPECT_EQ(result, static_cast<LRESULT>(g_registered));
    EXPECT_EQ(Send(WM_NULL), "");  // an entry for a failed registration (0) catches nothing
    EXPECT_EQ(Send(WM_APP + 10), "T");
    m_wnd.m_runtime = WM_APP + 11;  // the entry follows the variable
    EXPECT_EQ(Send(WM_APP + 10), "");
    EXPECT_EQ(Send(WM_APP + 11), "T");
}

TEST_F(MessageMap, CommandAndNotifyEntries) {
    // The ids 205 and 211 lie inside and just past the range 200 to 210. Id 999 has no entry of
    // its own and is caught by its code alone.
    struct Case {
        WORD id, code;
        const char* log;
    } commands[] = {
        {100, BN_CLICKED, "C100/0"},
        {100, BN_DBLCLK, ""},  // the id matches, the code does not
        {101, 7, "C101/7"},
        {205, 0, "C205/0"},
        {211, 0, ""},
        {999, EN_CHANGE, "C999/768"},
    };
    for (const Case& c : commands) EXPECT_EQ(Send(WM_COMMAND, MAKEWPARAM(c.id, c.code)), c.log) << c.id;

    // An empty log means that no entry fits: id 300 is listed with NM_DBLCLK only, so NM_RCLICK
    // passes it by.
    struct NCase {
        UINT_PTR id;
        UINT code;
        const char* log;
    } notifies[] = {
        {300, static_cast<UINT>(NM_DBLCLK), "N300/-3"},
        {300, static_cast<UINT>(NM_RCLICK), ""},
        {301, 12345, "N301/12345"},
        {999, static_cast<UINT>(NM_CLICK), "N999/-2"},
        {403, 1, "N403/1"},
    };
    for (const NCase& c : notifies) {
        NMHDR hdr{nullptr, c.id, c.code};
        LRESULT result = 0;
        EXPECT_EQ(Send(WM_NOTIFY, c.id, reinterpret_cast<LPARAM>(&hdr), &result), c.log) << c.id;
        // Rows that nobody handles get default processing, whose answer is not checked.
        if (*c.log) {
            EXPECT_EQ(result, 11);
        }
    }
}

}  // namespace
