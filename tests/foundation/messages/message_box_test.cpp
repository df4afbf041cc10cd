#include <gtest/gtest.h>

#include <vector>

#include "foundation/QovMessage.h"

namespace {

struct ShownBox {
    std::wstring caption, text;
    UINT flags;
    HWND owner;
    // The flags as the caller gave them, without those a box without an owner of its own adds.
    UINT Asked() const { return flags & ~static_cast<UINT>(MB_SETFOREGROUND | MB_TOPMOST); }
};

// Routes every box to a list for the length of a test; nothing modal is ever shown.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = QovSetMessageBoxHook([this](const std::wstring& caption, const std::wstring& text, UINT flags,
                                                 HWND owner) {
            m_shown.push_back({caption, text, flags, owner});
            return m_answer;
        });
    }
    void TearDown() override { QovSetMessageBoxHook(m_previous); }

    std::vector<ShownBox> m_shown;
    int m_answer = IDOK;
    QovMessageBoxHook m_previous;
};

TEST_F(MessageBoxTest, EmptyTextShowsNothingAndAnswersByYesBit) {
    struct Case {
        UINT flags;
        int want;
    } cases[] = {
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_OK, IDCANCEL},
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNOCANCEL, IDCANCEL},  // 0x3 lacks the 0x4 bit
        {MB_OK | MB_ICONERROR, IDCANCEL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QovMessageBox(L"", c.flags, nullptr), c.want) << c.flags;
        EXPECT_EQ(QovMessageBox(nullptr, c.flags, nullptr), c.want) << c.flags;
        EXPECT_EQ(QovMessageBox1(L"", L"x", c.flags), c.want) << c.flags;
        EXPECT_EQ(QovMessageBoxId(61234, c.flags, nullptr), c.want) << c.flags;  // missing resource
    }
    EXPECT_EQ(QovErrorBox(L"", 0, nullptr), IDCANCEL);
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(MessageBoxTest, CaptionIsProductNameAndAnswerComesBack) {
    m_answer = IDNO;
    EXPECT_EQ(QovMessageBox(L"Delete the list?", MB_YESNO | MB_ICONQUESTION, nullptr), IDNO);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].caption, L"QovTest");
    EXPECT_EQ(m_shown[0].text, L"Delete the list?");
    EXPECT_EQ(m_shown[0].Asked(), static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
}

// A box owned by another process's window would disable it and go with it; a box without an owner
// of its own comes to the front instead.
TEST_F(MessageBoxTest, TheOwnerIsAWindowOfThisProcessOrNone) {
    HWND own = ::CreateWindowExW(0, L"STATIC", L"own", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_TRUE(own);
    HWND foreign = ::GetDesktopWindow();
    DWORD foreignProcess = 0;
    ::GetWindowThreadProcessId(foreign, &foreignProcess);
    ASSERT_NE(foreignProcess, ::GetCurrentProcessId()) << "the desktop is this process's here";
    constexpr UINT kInFront = MB_SETFOREGROUND | MB_TOPMOST;
    const struct {
        const char* name;
        HWND given;
        HWND owner;
        UINT added;
    } cases[] = {
        {"own window", own, own, 0},
        {"another process's window", foreign, nullptr, kInFront},
        {"no window at all", reinterpret_cast<HWND>(static_cast<INT_PTR>(0x4242)), nullptr, kInFront},
    };
    for (const auto& c : cases) {
        m_shown.clear();
        QovMessageBox(L"x", MB_OK | MB_ICONWARNING, c.given);
        ASSERT_EQ(m_shown.size(), 1u) << c.name;
        EXPECT_EQ(m_shown[0].owner, c.owner) << c.name;
        EXPECT_EQ(m_shown[0].flags, static_cast<UINT>(MB_OK | MB_ICONWARNING) | c.added) << c.name;
    }
    // Without an owner given, the foreground window only when it is this process's.
    m_shown.clear();
    QovMessageBox(L"x", MB_OK, nullptr);
    ASSERT_EQ(m_shown.size(), 1u);
    HWND front = ::GetForegroundWindow();
    DWORD frontProcess = 0;
    ::GetWindowThreadProcessId(front, &frontProcess);
    EXPECT_EQ(m_shown[0].owner, frontProcess == ::GetCurrentProcessId() ? front : nullptr);
    ::DestroyWindow(own);
}

TEST_F(MessageBoxTest, TemplateAndErrorMembers) {
    QovMessageBox1(L"Failed to open database: %1", L"C:\\kb\\index.db", MB_ICONINFORMATION);
    QovErrorBox(L"Cannot save.", static_cast<int>(E_ACCESSDENIED), nullptr);
    QovErrorBox1(L"Cannot read %1", L"a.txt", 0, nullptr);
    ASSERT_EQ(m_shown.size(), 3u);
    EXPECT_EQ(m_shown[0].text, L"Failed to open database: C:\\kb\\index.db");
    EXPECT_EQ(m_shown[0].Asked(), static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(m_shown[1].text, L"Cannot save.\n\nError Code: 0x80070005");
    EXPECT_EQ(m_shown[1].Asked(), static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(m_shown[2].text, L"Cannot read a.txt");
    EXPECT_EQ(m_shown[2].Asked(), static_cast<UINT>(MB_ICONERROR));
}

TEST_F(MessageBoxTest, ErrorBoxWithEmptyTextButCodeStillShows) {
    // The code makes the text non-empty, so the box appears.
    QovErrorBox(L"", 5, nullptr);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text, L"\n\nError Code: 0x5");
}

}  // namespace
