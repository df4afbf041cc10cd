// Qov.exe in processes of its own, with the test entries of QovEntryTest.dll beside it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "contracts/QovDllEntry.h"
#include "foundation/QovPath.h"
#include "product/Qov/QovEntryLine.h"
#include "tests/support/log_tail.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

std::wstring QovExePath() { return qtest::ProgramFolder() + L"Qov.exe"; }

// The program path is quoted because it may hold blanks. The result is a signed int, so codes such
// as 0x80004005 come back negative and callers cast before comparing.
int RunQov(const std::wstring& line) { return qtest::RunProcess(L"\"" + QovExePath() + L"\" " + line); }

// Each test gets its own output file through the environment that Qov.exe inherits.
class QovExe : public ::testing::Test {
protected:
    // The variable is set in the test process itself, since a child inherits the environment as it
    // is at its start. TearDown removes it so that later tests do not inherit this path.
    void SetUp() override {
        ASSERT_TRUE(qtest::FileExists(QovExePath()));
        ASSERT_TRUE(qtest::FileExists(qtest::ProgramFolder() + L"QovEntryTest.dll"));
        ::SetEnvironmentVariableW(L"QOV_ENTRY_OUT", out.c_str());
    }
    void TearDown() override { ::SetEnvironmentVariableW(L"QOV_ENTRY_OUT", nullptr); }

    // Deletes the file after reading, so a following run that writes nothing yields an empty text
    // and not the echo of the run before.
    std::wstring Echoed() {
        const std::wstring text = wstr::FromUtf8(qtest::ReadBytes(out));
        ::DeleteFileW(out.c_str());
        return text;
    }

    qtest::ScratchDir dir{L"qov"};
    // Built from dir, so it must stay declared after it: members are initialized in the order of
    // their declaration.
    std::wstring out = dir / L"echo.txt";
};

TEST_F(QovExe, ExitCodeIsTheEntrysResult) {
    // Covers decimal and hexadecimal text. 0x80004005 does not fit a positive int, and 0x00000001
    // must come back as 1, a success code other than 0 that must not be flattened to 0.
    const struct {
        const wchar_t* arguments;
        DWORD code;
    } cases[] = {{L"0", 0}, {L"7", 7}, {L"0x80004005", 0x80004005}, {L"0x00000001", S_FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(static_cast<DWORD>(RunQov(std::wstring(L"\"QovEntryTest.dll\", ReturnCode ") + c.arguments)), c.code);
    }
}

// An entry that crashes must not read as one that succeeded.
TEST_F(QovExe, AnEntryThatOverflowsItsStackEndsWithTheOverflowsCode) {
    // The process has to end with the exception's own code; a handler that swallowed the overflow
    // and returned 0 would look like success to whoever started it.
    EXPECT_EQ(static_cast<DWORD>(RunQov(L"\"QovEntryTest.dll\", OverflowStack")),
              static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW));
}

TEST_F(QovExe, ArgumentsArriveVerbatim) {
    // Each text would change if something on the way trimmed blanks, removed quotes, expanded
    // percent signs or converted to a code page. The last one holds a tab, Latin and Chinese
    // letters and a surrogate pair.
    const std::wstring cases[] = {
        L"",
        L"/DatabasePath=C:\\My Notes\\ /Background=1",
        L"  leading and trailing blanks  ",
        L"\"quoted\" %1 %% ^& | < > \\\\server",
        L"tab\there, \x00FC\x00E9 \x4E2D\x6587 \xD83D\xDE00",
    };
    for (const std::wstring& arguments : cases) {
        SCOPED_TRACE(wstr::ToUtf8(arguments));
        // Exactly one blank after the entry name is the separator and the rest belongs to the
        // arguments. With two leading blanks in the text the line has three, and the echo must
        // show two.
        EXPECT_EQ(RunQov(L"\"QovEntryTest.dll\", EchoArguments " + arguments), 0);
        EXPECT_EQ(Echoed(), L"EchoArguments|" + arguments);
    }
    // Without a blank after the entry there are no arguments.
    EXPECT_EQ(RunQov(L"\"QovEntryTest.dll\", EchoArguments"), 0);
    EXPECT_EQ(Echoed(), L"EchoArguments|");
}

TEST_F(QovExe, AcceptsTheLibraryByPathIntoItsOwnFolder) {
    std::wstring folder = qtest::ProgramFolder();
    std::wstring slashes = folder;
    for (wchar_t& c : slashes)
        if (c == L'\\') c = L'/';
    // All three name the same file: as it stands, with the case of folder and file name changed,
    // and with forward slashes. The folder check therefore has to ignore case and treat both
    // slashes alike.
    const std::wstring forms[] = {folder + L"QovEntryTest.dll", wstr::Lower(folder) + L"QOVENTRYTEST.DLL",
                                  slashes + L"QovEntryTest.dll"};
    for (const std::wstring& dll : forms) {
        SCOPED_TRACE(wstr::ToUtf8(dll));
        EXPECT_EQ(RunQov(L"\"" + dll + L"\", EchoArguments x"), 0);
        EXPECT_EQ(Echoed(), L"EchoArguments|x");
    }
}

TEST_F(QovExe, RefusesWhatItMustNotRun) {
    // A working copy of the test library outside the program folder: refused although it would run.
    const std::wstring elsewhere = dir / L"QovEntryTest.dll";
    ASSERT_TRUE(::CopyFileW((qtest::ProgramFolder() + L"QovEntryTest.dll").c_str(), elsewhere.c_str(), FALSE));
    // The folder ends in a backslash, which has to go first, or rfind would find that one and
    // leave up empty.
    std::wstring parent = qtest::ProgramFolder();
    parent.pop_back();
    const std::wstring up = parent.substr(parent.rfind(L'\\') + 1);  // "bin"
    const struct {
        std::wstring line;
        HRESULT code;
        std::wstring log;
    } cases[] = {
        {L"\"" + elsewhere + L"\", EchoArguments x", QOV_E_DLL_REFUSED,
         L"Refused dll outside the program folder: " + elsewhere},
        {L"\"..\\" + up + L"\\QovEntryTest.dll\", EchoArguments x", QOV_E_DLL_REFUSED,
         L"Refused dll outside the program folder: ..\\" + up + L"\\QovEntryTest.dll"},
        {L"\"" + qtest::ProgramFolder() + L"..\\" + up + L"\\QovEntryTest.dll\", EchoArguments x", QOV_E_DLL_REFUSED,
         L""},
        {L"\"\\\\localhost\\c$\\QovEntryTest.dll\", EchoArguments x", QOV_E_DLL_REFUSED, L""},
        {L"\"\\\\?\\" + qtest::ProgramFolder() + L"QovEntryTest.dll\", EchoArguments x", QOV_E_DLL_REFUSED, L""},
        {L"\"C:QovEntryTest.dll\", EchoArguments x", QOV_E_DLL_REFUSED, L""},
        {L"\"QovEntryTest.dll:s\", EchoArguments x", QOV_E_DLL_REFUSED, L""},
        {L"\"NoSuchLibrary.dll\", EchoArguments x", QOV_E_DLL_NOT_LOADED,
         L"Failed to load dll: " + qtest::ProgramFolder() + L"NoSuchLibrary.dll"},
        {L"\"QovEntryTest.dll\", NoSuchEntry x", QOV_E_NO_ENTRY,
         L"Failed to find entry: NoSuchEntry in " + qtest::ProgramFolder() + L"QovEntryTest.dll"},
        {L"QovEntryTest.dll, EchoArguments x", QOV_E_BAD_LINE,
         L"Invalid command line: QovEntryTest.dll, EchoArguments x"},
        {L"\"QovEntryTest.dll\" EchoArguments x", QOV_E_BAD_LINE, L""},
        {L"\"QovEntryTest.dll\", Echo-Arguments x", QOV_E_BAD_LINE, L""},
        {L"\"QovEntryTest.dll\", 9Echo", QOV_E_BAD_LINE, L""},
        {L"\"QovEntryTest.dll\",", QOV_E_BAD_LINE, L""},
        {L"\"\", EchoArguments", QOV_E_BAD_LINE, L""},
        {L"", QOV_E_BAD_LINE, L"Invalid command line: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(c.line));
        qtest::LogTail log;
        EXPECT_EQ(RunQov(c.line), static_cast<int>(c.code));
        // An entry that ran would have created this file. The check holds for each case because
        // the folder is new for this test and no earlier line may write there either.
        EXPECT_FALSE(qtest::FileExists(out));
        if (!c.log.empty()) {
            EXPECT_TRUE(log.Has(c.log)) << wstr::ToUtf8(log.Text());
        }
    }
}

// Only what a library declares as an entry runs: another export of the same shape would take the
// argument text for something it never expected (a skin file, a class id).
TEST_F(QovExe, RunsOnlyTheEntriesALibraryDeclares) {
    const std::wstring bin = qtest::ProgramFolder();
    const struct {
        // Undeclared sits in a library that does declare entries, and the last case uses one that
        // declares none; both must end in the same refusal and the same log wording.
        const wchar_t* line;
        HRESULT code;
        std::wstring log;
    } cases[] = {
        {L"\"QovEntryTest.dll\", Undeclared x", QOV_E_NOT_AN_ENTRY,
         L"Refused: Undeclared of " + bin + L"QovEntryTest.dll is not declared as an entry that Qov.exe runs"},
        {L"\"QovTools.dll\", QovToolsSetSkin C:\\skin.ini", QOV_E_NOT_AN_ENTRY,
         L"Refused: QovToolsSetSkin of " + bin + L"QovTools.dll is not declared as an entry that Qov.exe runs"},
        // A library that declares no entries at all.
        {L"\"MorvekCore.dll\", DllCanUnloadNow", QOV_E_NOT_AN_ENTRY,
         L"Refused: DllCanUnloadNow of " + bin + L"MorvekCore.dll is not declared as an entry that Qov.exe runs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(c.line));
        qtest::LogTail log;
        EXPECT_EQ(static_cast<HRESULT>(RunQov(c.line)), c.code);
        EXPECT_FALSE(qtest::FileExists(out));
        EXPECT_TRUE(log.Has(c.log)) << wstr::ToUtf8(log.Text());
    }
    // The counter-check: a declared entry of the same library still runs, so the refusals above
    // are about the entry and not the library.
    EXPECT_EQ(RunQov(L"\"QovEntryTest.dll\", EchoArguments declared"), 0);
    EXPECT_EQ(Echoed(), L"EchoArguments|declared");
}

// Every entry the product's libraries declare is there to run, with the shape Qov.exe calls.
TEST(QovDllEntries, TheLibrariesDeclareTheEntriesTheProductRuns) {
    const struct {
        const wchar_t* dll;
        // Compared as a whole with the library's own list, so names and order must both match; an
        // entry added to a library has to be added here too.
        std::vector<std::string> wanted;  // those the product's own code starts
    } libraries[] = {
        {L"MorvekControls.dll", {"MorvekSync", "MorvekImportFiles", "MorvekPasteToQov", "MorvekTrackDocument",
                                 "MorvekTrackAttachment", "MorvekCopySelection", "MorvekClipScreenshot",
                                 "MorvekURLDownloadToDocument"}},
        {L"QovTools.dll", {"QovToolsShowBubbleWindow2Ex"}},
    };
    for (const auto& library : libraries) {
        SCOPED_TRACE(wstr::ToUtf8(library.dll));
        HMODULE dll = ::LoadLibraryW((qtest::ProgramFolder() + library.dll).c_str());
        ASSERT_TRUE(dll);
        // The export is a function that returns an array of names closed by a null pointer, which
        // is what ends the loop below.
        auto list = reinterpret_cast<QovDllEntryListProc>(
            reinterpret_cast<void*>(::GetProcAddress(dll, QOV_DLL_ENTRY_LIST_EXPORT)));
        ASSERT_TRUE(list);
        std::vector<std::string> declared;
        for (const char* const* name = list(); *name; ++name) {
            declared.push_back(*name);
            // A declared name must also be exported under exactly that spelling, or the entry
            // would be accepted and then not found.
            EXPECT_TRUE(::GetProcAddress(dll, *name)) << *name;
            EXPECT_TRUE(QovIsDeclaredEntry(dll, *name)) << *name;
        }
        EXPECT_EQ(declared, library.wanted);
        // Names off the list are turned down: another export name, a declared name in the wrong
        // case, and the empty string. The comparison is therefore exact, unlike the one for
        // library paths.
        EXPECT_FALSE(QovIsDeclaredEntry(dll, "DllGetClassObject"));
        EXPECT_FALSE(QovIsDeclaredEntry(dll, "morveksync"));
        EXPECT_FALSE(QovIsDeclaredEntry(dll, ""));
    }
}

TEST(QovEntryLine, ProgramNameIsSkippedAsWindowsWritesIt) {
    // The closing quote ends the program name, so the blank in "a b" does not split it, and both
    // blanks that follow are skipped.
    EXPECT_EQ(QovSkipProgramName(L"\"C:\\a b\\Qov.exe\"  \"x.dll\", E a"), L"\"x.dll\", E a");
    // Without quotes the name ends at the first blank.
    EXPECT_EQ(QovSkipProgramName(L"Qov.exe \"x.dll\", E"), L"\"x.dll\", E");
    // With nothing after the name the rest is empty, which is the empty line refused above as
    // QOV_E_BAD_LINE.
    EXPECT_EQ(QovSkipProgramName(L"Qov.exe"), L"");
}

}  // namespace
