// The set-up exports, by what they change for a caller: the log file the library writes, the folder
// its conversions write into, the settings its text pages follow and the skin its bubbles wear.
#include <gtest/gtest.h>

#include <thread>

#include "contracts/QovToolsInterfaces.h"
#include "foundation/QovSettings.h"
#include "tests/product/QovTools/tools_dll.h"
#include "tests/support/test_paint.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

using ConvertFn = HRESULT(WINAPI*)(LPCWSTR, LONG, BSTR*);
using BubbleFn = HRESULT(WINAPI*)(LPCWSTR, LONG);
using NotAvailableFn = HRESULT(WINAPI*)(LPCWSTR);

// The page the library makes of a text file, and where it put it.
std::wstring ConvertText(const std::wstring& file, std::wstring& page) {
    // Returns the page decoded from UTF-8, or an empty string when the export is missing or fails;
    // page is then left as it was, so callers check the text before they rely on the path.
    auto convert = reinterpret_cast<ConvertFn>(tools::Export("QovToolsConvertToHtmlFile2"));
    CQovBstr out;
    if (!convert || FAILED(convert(file.c_str(), 0, out.Address()))) return std::wstring();
    page = out.Text();
    return wstr::FromUtf8(qtest::ReadBytes(page));
}

class ToolsSetup : public ::testing::Test {
protected:
    // All four settings live in the DLL, which stays loaded between tests. Passing null puts each
    // back before m_dir goes, so no later test inherits a path into this one's folder.
    void TearDown() override {
        for (const char* name : {"QovToolsSetLogFileName", "QovToolsSetTempPath", "QovToolsSetSettingsFileName",
                                 "QovToolsSetSkin"})
            tools::CallText(name, nullptr);
    }
    qtest::ScratchDir m_dir{L"setup"};
};

TEST_F(ToolsSetup, TheLogFileGetsTheLibrarysLinesAndNoneWithoutOne) {
    auto fts = reinterpret_cast<NotAvailableFn>(tools::Export("QovToolsFTSOptimizeIndex"));
    ASSERT_TRUE(fts);
    const std::wstring log = m_dir / L"tools.log";
    ASSERT_EQ(tools::CallText("QovToolsSetLogFileName", log.c_str()), S_OK);
    EXPECT_EQ(fts(L"C:\\kb\\"), QOVTOOLS_E_NOT_AVAILABLE);
    const std::string bytes = qtest::ReadBytes(log);
    // The log opens with the UTF-16 little-endian byte order mark; the search below leaves the
    // mark out because the line may stand anywhere after it.
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_NE(bytes.find(qtest::Utf16Bytes(L"QovToolsFTSOptimizeIndex: not available here: there is no full-text "
                                          L"search service",
                                          false)),
              std::string::npos);

    // An empty name turns logging off just as a null one does in TearDown. The call still gives
    // the same answer, and the unchanged bytes show that nothing more was written.
    ASSERT_EQ(tools::CallText("QovToolsSetLogFileName", L""), S_OK);
    EXPECT_EQ(fts(L"C:\\kb\\"), QOVTOOLS_E_NOT_AVAILABLE);
    EXPECT_EQ(qtest::ReadBytes(log), bytes);
}

TEST_F(ToolsSetup, ConversionsWriteIntoTheTempPath) {
    const std::wstring text = m_dir / L"plain.txt";
    qtest::WriteBytes(text, "a\tb");
    // The test does not create this folder, so the conversion can only succeed if the library
    // makes it.
    const std::wstring temp = m_dir / L"temp";
    ASSERT_EQ(tools::CallText("QovToolsSetTempPath", temp.c_str()), S_OK);  // no backslash: one is added
    std::wstring page;
    EXPECT_NE(ConvertText(text, page), L"");
    // rfind with position 0 can match only at the start, so this is a prefix test; the added
    // backslash rules out a sibling such as temp2.
    EXPECT_EQ(page.rfind(temp + L"\\", 0), 0u) << page;

    ASSERT_EQ(tools::CallText("QovToolsSetTempPath", nullptr), S_OK);
    wchar_t system[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, system);
    EXPECT_NE(ConvertText(text, page), L"");
    // GetTempPathW ends its result with a backslash, so the library's own subfolder is appended
    // directly.
    EXPECT_EQ(page.rfind(std::wstring(system) + L"QovTools\\", 0), 0u) << page;
}

TEST_F(ToolsSetup, TextPagesFollowTheTabSizeOfTheSettingsFile) {
    const std::wstring text = m_dir / L"tab.txt";
    qtest::WriteBytes(text, "a\tb");
    std::wstring page;
    // A tab becomes a fixed number of blanks rather than a jump to the next stop: after the one
    // letter a, a stop at column 4 would need just three.
    EXPECT_NE(ConvertText(text, page).find(L"a&nbsp;&nbsp;&nbsp;&nbsp;b"), std::wstring::npos);  // 4 without one

    const std::wstring settingsFile = m_dir / L"settings.xml";
    {
        // The inner scope ends the settings object before the library is given the file.
        CMorvekSettings settings(settingsFile);
        ASSERT_TRUE(settings.SetInt(L"Editor", L"TabSize", 2));
    }
    ASSERT_EQ(tools::CallText("QovToolsSetSettingsFileName", settingsFile.c_str()), S_OK);
    const std::wstring html = ConvertText(text, page);
    EXPECT_NE(html.find(L"a&nbsp;&nbsp;b"), std::wstring::npos) << html;
    EXPECT_EQ(html.find(L"a&nbsp;&nbsp;&nbsp;b"), std::wstring::npos);
}

TEST_F(ToolsSetup, BubblesWearTheSkin) {
    auto show = reinterpret_cast<BubbleFn>(tools::Export("QovToolsShowBubbleWindowEx"));
    ASSERT_TRUE(show);
    const std::wstring skin = m_dir / L"skin.ini";
    // Window is white and Bubble_Window is not, so the pixel checked below tells which of the two
    // colours the bubble took. The digits run red, green, blue: 336699 is RGB(0x33, 0x66, 0x99).
    qtest::WriteBytes(skin, "[Colors]\r\nWindow=FFFFFF\r\nBubble_Window=336699\r\n");
    ASSERT_EQ(tools::CallText("QovToolsSetSkin", skin.c_str()), S_OK);

    HRESULT result = E_PENDING;
    // The export returns only once the bubble has closed, so it runs on its own thread while this
    // one finds, reads and clicks the window. result is read only after join, when the other
    // thread no longer writes it.
    std::thread run([&] { result = show(L"", 30); });
    HWND bubble = nullptr;
    // Polls for up to 1500 times 20 ms, about 30 seconds.
    for (int i = 0; i < 1500 && !bubble; ++i) {
        bubble = ::FindWindowW(L"QovToolsBubbleWindow", nullptr);
        if (!bubble) ::Sleep(20);
    }
    ASSERT_NE(bubble, nullptr);
    {
        qtest::ClientPicture picture(bubble);
        EXPECT_EQ(picture.At(2, 2), RGB(0x33, 0x66, 0x99));
    }
    ::SendMessageW(bubble, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));  // a click closes it
    run.join();
    EXPECT_EQ(result, S_OK);
}

}  // namespace
