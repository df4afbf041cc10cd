// The calls that start the product's libraries from the program folder, run from a scratch program
// folder in which the test entries stand in for MorvekControls.dll and QovTools.dll.
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/QovPath.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekPrograms.h"
#include "tests/support/log_tail.h"
#include "tests/support/scratch_app.h"
#include "tests/kbclient/programs/entry_wait.h"
#include "tests/support/test_child.h"
#include "winlayer/strings.h"

namespace {

// An unset variable leaves the zeroed buffer untouched, so it reads as empty text.
std::wstring Env(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    ::GetEnvironmentVariableW(name, value, MAX_PATH);
    return value;
}

// The database path and the background switch come through the environment, which the child
// inherits, so no command line quoting can alter a path with blanks, percent signs or a closing
// backslash. The answer goes into the report; the exit code only says that the child got to its
// end.
QOV_TEST_CHILD(start_sync) {
    qtest::ChildReport r(argc, argv);
    r.Add(L"started", MorvekStartSync(Env(L"QOV_TEST_DB"), Env(L"QOV_TEST_BACKGROUND") == L"1") != FALSE);
    return 0;
}

QOV_TEST_CHILD(bubble) {
    qtest::ChildReport r(argc, argv);
    // The texts hold "%2" and "%3" on purpose: they look like the markers of a template and must
    // reach the entry unchanged.
    r.Add(L"result", std::to_wstring(QovShowBubbleWindow(L"Hot key %2 taken", L"Options", L"qov://options?a=%3",
                                                         RGB(0xF4, 0xCB, 0xF4), 10, 1)));
    return 0;
}

QOV_TEST_CHILD(web_api) {
    qtest::ChildReport r(argc, argv);
    r.Add(L"url", MorvekGetWebApiUrl(L"help", L"qovtasks"));
    // Reported along with the address so that the test can build the address it expects without
    // fixing the language of the machine.
    r.Add(L"lcid", std::to_wstring(QovGetUILanguage()));
    r.Add(L"version", MorvekGetControlsDllVersion());
    return 0;
}

QOV_TEST_CHILD(help) {
    qtest::ChildReport r(argc, argv);
    // Has to exist before the help call, whose log lines it is to catch.
    qtest::LogTail log;
    r.Add(L"told", QovShowHelp(L"qovtasks"));
    r.Add(L"lcid", std::to_wstring(QovGetUILanguage()));
    const std::wstring logged = log.Text();
    // The log is cut down to one of three words for the report. "nothing" stays when neither
    // reason was logged, which is the expected result when the page was opened.
    const wchar_t* line = L"nothing";
    if (logged.find(L"Web page of help not opened: the product identity ") != std::wstring::npos)
        line = L"no address";
    else if (logged.find(L"Web page of help not opened: the shell could not open qovnohandler:manual/?p=") !=
             std::wstring::npos)
        line = L"not opened";
    r.Add(L"logged", std::wstring(line));
    return 0;
}

// Stands in for the browser: the address it was started with goes to the entries' echo file.
QOV_TEST_CHILD(open_url) {
    wchar_t out[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"QOV_ENTRY_OUT", out, MAX_PATH);
    // Exactly one argument is accepted, so an address split at a blank or handed over without its
    // quotes fails here and never reaches the echo file.
    return argc == 1 && qtest::WriteBytes(out, argv[0]) ? 0 : 1;
}

// Asks twice within one process and creates the program file in between, so the report shows
// whether the second answer was tested anew.
QOV_TEST_CHILD(main_program) {
    qtest::ChildReport r(argc, argv);
    r.Add(L"path", MorvekGetMainProgramPath());
    r.Add(L"file", MorvekGetMainProgramFileName());
    r.Add(L"first", MorvekMainProgramExists() != FALSE);
    // Created after the first answer: the answer stays for the process.
    qtest::WriteBytes(MorvekGetMainProgramPath(), "MZ");
    r.Add(L"second", MorvekMainProgramExists() != FALSE);
    return 0;
}

QOV_TEST_CHILD(ini_bools) {
    qtest::ChildReport r(argc, argv);
    // Each key gives two digits. A value that decides for itself shows as 11 or 00, and one that
    // leaves the choice to the caller's default shows as 10.
    for (const wchar_t* key : {L"One", L"Zero", L"Two", L"Minus", L"Text", L"Empty", L"Missing"})
        r.Add(key, std::to_wstring(QovGetProductIniBool(L"Switches", key, TRUE)) +
                       std::to_wstring(QovGetProductIniBool(L"Switches", key, FALSE)));
    return 0;
}

// Builds a program folder holding the real Qov.exe and two copies of the test entry library under
// the names the product loads. A child started there runs the product's calls, the entry they
// start writes its name and arguments to the echo file, and the test compares that text. Child
// results come back through the report instead.
class ScratchPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring bin = qtest::ProgramFolder();
        ASSERT_TRUE(::CopyFileW((bin + L"Qov.exe").c_str(), (app.Folder() + L"Qov.exe").c_str(), FALSE));
        for (const wchar_t* name : {L"MorvekControls.dll", L"QovTools.dll"})
            ASSERT_TRUE(::CopyFileW((bin + L"QovEntryTest.dll").c_str(), (app.Folder() + name).c_str(), FALSE));
    }
    void TearDown() override {
        // The variables belong to the test process itself and would be inherited by the children
        // of later tests.
        for (const wchar_t* name : {L"QOV_TEST_DB", L"QOV_TEST_BACKGROUND"}) ::SetEnvironmentVariableW(name, nullptr);
    }

    qtest::ScratchApp app{L"QovTest", L"QovKbPrograms"};
    // Sets the output variable in this process before a test body starts a child, so the child,
    // and what the child starts, inherit it.
    qtest::EntryEcho echo;
};

TEST_F(ScratchPrograms, StartSyncRunsTheSyncEntryUnlessOneIsRunning) {
    qtest::ScratchDir db(L"db");
    const struct {
        std::wstring path;
        const wchar_t* background;
    } cases[] = {
        {db.Path(), L"1"},
        {db.Path(), L"0"},
        {db / L"not there\\", L"1"},  // no mutex name, so nothing can be running: started anyway
        {db / L"100%2 %1\\", L"0"},     // markers in a path stay as they are
    };
    // Each pass consumes its own echo: Wait deletes the file after reading it, so a later case
    // cannot be satisfied by the text of an earlier one.
    for (const auto& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(c.path));
        ::SetEnvironmentVariableW(L"QOV_TEST_DB", c.path.c_str());
        ::SetEnvironmentVariableW(L"QOV_TEST_BACKGROUND", c.background);
        // The end of the child does not mean the end of the entry, which runs in a process of its
        // own. The report can be read at once, but the echo has to be waited for.
        ASSERT_EQ(app.Run("start_sync"), 0);
        EXPECT_EQ(app.Report(L"started"), L"1");
        EXPECT_EQ(echo.Wait(), L"MorvekSync|/DatabasePath=" + c.path + L" /Background=" + c.background);
    }

    ::SetEnvironmentVariableW(L"QOV_TEST_DB", db.Path().c_str());
    // The test process plays the running sync by holding the mutex under the name that the child
    // will work out from the same path.
    HANDLE running = ::CreateMutexW(nullptr, TRUE, MorvekGetDatabaseMutexName(db.Path(), L"Sync").c_str());
    ASSERT_TRUE(running);
    ASSERT_EQ(app.Run("start_sync"), 0);
    EXPECT_EQ(app.Report(L"started"), L"0");
    // Nothing is expected, so this always waits the full time; three seconds keep that short
    // against the 30 of the default.
    EXPECT_EQ(echo.Wait(3000), L"");
    ::CloseHandle(running);
}

TEST_F(ScratchPrograms, BubbleRunsTheToolsEntryWithHtmlColour) {
    ASSERT_EQ(app.Run("bubble"), 0);
    EXPECT_EQ(app.Report(L"result"), L"0");
    // The colour arrives as HTML text, #F4CBF4, and the last two arguments of the call, 10 and 1,
    // as the delay and the flags.
    EXPECT_EQ(echo.Wait(), L"QovToolsShowBubbleWindow2Ex|/Title=Hot key %2 taken /LinkText=Options "
                           L"/LinkURL=qov://options?a=%3 /Color=#F4CBF4 /Delay=10 /Flags=1");
}

TEST_F(ScratchPrograms, HelpAddressCarriesProductLanguageVersionAndTopic) {
    app.Write(L"oem.ini", L"[Common]\r\nProductName=QovTest\r\nInnerProductName=QovKbPrograms\r\n"
                          L"API=http://api.example.test/q\r\n");
    ASSERT_EQ(app.Run("web_api"), 0);
    EXPECT_EQ(app.Report(L"version"), L"3.1.4.15");
    const std::wstring url = app.Report(L"url");
    // The product's inner name appears in lower case, QovKbPrograms as qovkbprograms, and the
    // parameters follow the API value after "/?". The version is the one also reported for the
    // controls library.
    const std::wstring head = L"http://api.example.test/q/?p=qovkbprograms&l=" + app.Report(L"lcid") +
                              L"&v=3.1.4.15&c=help&a=qovtasks&random=";
    // The random value differs between calls, so only the parts before and after it are compared.
    EXPECT_EQ(url.substr(0, head.size()), head) << wstr::ToUtf8(url);
    // Nine is the length of "&plat=x86", which must close the address.
    EXPECT_EQ(url.substr(url.size() - 9), L"&plat=x86");

    // Without an API value there is no address.
    app.Write(L"oem.ini", L"[Common]\r\nProductName=QovTest\r\nInnerProductName=QovKbPrograms\r\n");
    ASSERT_EQ(app.Run("web_api"), 0);
    EXPECT_EQ(app.Report(L"url"), L"");
}

// Help opens the help page's address through the shell, or says why the manual is not available:
// no API address in the identity, or an address no program opens.
TEST_F(ScratchPrograms, HelpOpensItsAddressOrSaysWhyNot) {
    // The part shared by the identity files written below; each of them adds its own API line, and
    // each child is a new process that starts with the file as it then is.
    const std::wstring identity = L"[Common]\r\nProductName=QovTest\r\nInnerProductName=QovKbPrograms\r\n";
    ASSERT_EQ(app.Run("help"), 0);
    EXPECT_EQ(app.Report(L"told"), L"The manual is not available: no web address is set up for it.");
    EXPECT_EQ(app.Report(L"logged"), L"no address");

    // No program is registered for this scheme, so the address can be built but the shell has
    // nothing to open it with.
    app.Write(L"oem.ini", identity + L"API=qovnohandler:manual\r\n");
    ASSERT_EQ(app.Run("help"), 0);
    EXPECT_EQ(app.Report(L"told"), L"The manual is not available: its web page could not be opened.");
    EXPECT_EQ(app.Report(L"logged"), L"not opened");

    // A scheme whose opener is this test program: it is handed the help page's address.
    const std::wstring scheme = L"Software\\Classes\\qovhelptest";
    // The shell puts the address in place of %1. The quotes keep it a single argument, which the
    // open_url child insists on.
    const std::wstring command = L"\"" + qtest::SelfPath() + L"\" --child=open_url \"%1\"";
    HKEY key = nullptr;
    // Registered for the whole machine, so the test process needs the right to write below
    // HKEY_LOCAL_MACHINE; without it the test stops here.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, (scheme + L"\\shell\\open\\command").c_str(), 0, nullptr, 0,
                                KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                     static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    app.Write(L"oem.ini", identity + L"API=qovhelptest:manual\r\n");
    ASSERT_EQ(app.Run("help"), 0);
    EXPECT_EQ(app.Report(L"told"), L"");
    EXPECT_EQ(app.Report(L"logged"), L"nothing");
    // The opener runs on its own after the help child has ended. The echo must be in before the
    // scheme is deleted, or the shell could lose the command while still starting it.
    const std::wstring url = echo.Wait();
    ::SHDeleteKeyW(HKEY_LOCAL_MACHINE, scheme.c_str());
    const std::wstring head = L"qovhelptest:manual/?p=qovkbprograms&l=" + app.Report(L"lcid") +
                              L"&v=3.1.4.15&c=help&a=qovtasks&random=";
    EXPECT_EQ(url.substr(0, head.size()), head) << wstr::ToUtf8(url);
}

TEST_F(ScratchPrograms, MainProgramIsTestedOncePerProcess) {
    ASSERT_EQ(app.Run("main_program"), 0);
    EXPECT_EQ(app.Report(L"file"), L"QovKbPrograms.exe");
    EXPECT_EQ(app.Report(L"path"), app.Folder() + L"QovKbPrograms.exe");
    EXPECT_EQ(app.Report(L"first"), L"0");
    EXPECT_EQ(app.Report(L"second"), L"0");
    // A new process tests again and finds the file that the first run created, so its first answer
    // is 1. Both runs must use the same scratch folder.
    ASSERT_EQ(app.Run("main_program"), 0);
    EXPECT_EQ(app.Report(L"first"), L"1");
}

TEST_F(ScratchPrograms, ProductIniSwitchesAreNonZeroNumbers) {
    // "Text=yes" is present but holds no number, so it counts as 0 and gives FALSE with either
    // default.
    app.Write(L"QovKbPrograms.ini", L"[Switches]\r\nOne=1\r\nZero=0\r\nTwo=2\r\nMinus=-1\r\nText=yes\r\nEmpty=\r\n");
    ASSERT_EQ(app.Run("ini_bools"), 0);
    // Each: with default TRUE, then with default FALSE.
    const struct {
        const wchar_t* key;
        const wchar_t* answers;
    } cases[] = {{L"One", L"11"},  {L"Zero", L"00"},  {L"Two", L"11"},    {L"Minus", L"11"},
                 {L"Text", L"00"}, {L"Empty", L"10"}, {L"Missing", L"10"}};  // empty reads as missing
    for (const auto& c : cases) EXPECT_EQ(app.Report(c.key), c.answers) << wstr::ToUtf8(c.key);
}

TEST(DatedTitle, LongDateThenTitle) {
    const CQovDateTime day(2026, 3, 9, 15, 0, 0);
    // Without this check an empty date would make both sides of the next comparison equal and hide
    // the failure.
    ASSERT_FALSE(QovFormatLongDate(day).empty());
    // The title is joined as it stands: its "%1" is not taken for a place to fill in.
    EXPECT_EQ(MorvekGetDatedTitle(day, L"Todo %1"), QovFormatLongDate(day) + L" Todo %1");
}

}  // namespace
