// The command lines built for the product's programs and library entries, as a table; values that
// would add a switch are refused; placeholders are filled once. A few lines run in the real Qov.exe.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "foundation/QovDataStore.h"
#include "foundation/QovIniFile.h"
#include "foundation/QovPath.h"
#include "foundation/QovSettings.h"
#include "kbclient/MorvekArgumentLine.h"
#include "kbclient/MorvekImportCommand.h"
#include "kbclient/MorvekPrograms.h"
#include "kbclient/MorvekSettingsKeys.h"
#include "kbclient/MorvekSiblingCalls.h"
#include "tests/support/log_tail.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

// Ends in a backslash, and the builders pass it on unchanged, so the expected lines contain it
// too.
const std::wstring kDb = L"C:\\kb\\";
HWND const kWindow = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-2));  // top bit set: a negative number

TEST(CommandLines, EveryProgramAndEntry) {
    // The setting outlives each test, so it is set before the table is used. With 0 the location
    // passed in is ignored: the copy and owner entries below are given "/B/" and still produce
    // "/My Drafts/".
    MorvekSetSaveDestination(0);
    struct Case {
        const char* what;
        std::function<std::wstring()> build;
        std::wstring expected;
    };
    // The log path differs from machine to machine, so the expected editor line is put together at
    // run time.
    const std::wstring log = MorvekGetLogFileName();
    // The temporary path is derived from the file: C:\t\f.htm gives /TempPath=C:\t\. A download
    // with a document GUID overwrites that document, so its line has no location or title and ends
    // with /ExecScript; without a GUID it has both and ends with the URL. A null GUID counts as an
    // empty one. Handles are written as signed numbers, so the window appears as -2.
    const Case cases[] = {
        {"html editor", [] { return MorvekGetHtmlEditorNewDocumentArguments(kDb, L"/A/", L"C:\\t\\f.htm", FALSE, L"note"); },
         L"/QovCommandLine=1 /MorvekNewDocument=1 /SaveAsNoChangeFile=1 /NoFileNameInTitle=1 /NoEmptyTitle=1 "
         L"/NoFileNew=1 /NoFileOpen=1 /DonotAddToRecentList=1 /MorvekDatabasePath=C:\\kb\\ /MorvekDocumentLocation=/A/ "
         L"/MorvekDocumentType=note /TempPath=C:\\t\\ /LogFileName=" + log + L" /FileName=C:\\t\\f.htm"},
        {"html editor, empty title",
         [] { return MorvekGetHtmlEditorNewDocumentArguments(kDb, L"/A/", L"C:\\t\\f.htm", TRUE, L"note").substr(0, 35); },
         L"/InitEmptyTitle=1 /QovCommandLine=1"},
        {"download, overwrite",
         [] { return MorvekGetUrlDownloadArguments(L"{G}", kWindow, 7, kDb, L"/A/", L"T", TRUE, TRUE, 3, L"http://x/?a=1&b=2"); },
         L"/Window=-2 /ID=7 /DatabasePath=C:\\kb\\ /OverwriteDocumentGUID={G} /UpdateDocumentFlags=3 "
         L"/URL=http://x/?a=1&b=2 /ExecScript=1"},
        {"download, new document",
         [] { return MorvekGetUrlDownloadArguments(L"", kWindow, 7, kDb, L"/A/", L"T", FALSE, TRUE, 3, L"http://x/"); },
         L"/Window=-2 /ID=7 /DatabasePath=C:\\kb\\ /Location=/A/ /Title=T /ExecScript=0 /URLAsCustomID=1 "
         L"/UpdateDocumentFlags=3 /URL=http://x/"},
        {"download, no GUID", [] { return MorvekGetUrlDownloadArguments(nullptr, nullptr, 0, kDb, L"", L"", 0, 0, 0, L"u"); },
         L"/Window=0 /ID=0 /DatabasePath=C:\\kb\\ /Location= /Title= /ExecScript=0 /URLAsCustomID=0 "
         L"/UpdateDocumentFlags=0 /URL=u"},
        {"download line", [] { return MorvekGetUrlDownloadCommandLine(L"/URL=u"); },
         L"\"" + QovGetAppPath() + L"MorvekControls.dll\", MorvekURLDownloadToDocument /URL=u"},
        {"track document",
         [] {
             // Only the first 72 characters are fixed: 20 for the database path, 17 for the GUID,
             // 33 for the file name and 2 blanks between them. The process identifier that follows
             // differs from run to run and is checked after the loop.
             return MorvekGetTrackDocumentArguments(kDb, L"{D}", L"C:\\none.htm", ::GetCurrentProcess(), TRUE, FALSE, TRUE)
                 .substr(0, 72);
         },
         L"/DatabasePath=C:\\kb\\ /DocumentGUID={D} /DocumentHtmlFileName=C:\\none.htm"},
        {"save location, default", [] { return MorvekGetSaveLocationArgument(L"/B/"); }, L"/Location=/My Drafts/"},
        {"copy selection", [] { return MorvekGetCopySelectionArguments(kWindow, kWindow, nullptr, kDb, L"/B/"); },
         L"/OwnerWindow=-2 /ForegroundWindow=-2 /LastIEWindow=0 /DatabasePath=C:\\kb\\ /Location=/My Drafts/"},
        {"clip screenshot and paste", [] { return MorvekGetOwnerEntryArguments(kWindow, kDb, L"/B/"); },
         L"/OwnerWindow=-2 /DatabasePath=C:\\kb\\ /Location=/My Drafts/"},
        {"import files", [] { return MorvekGetImportFilesArguments(L"C:\\t\\1.ini"); }, L"/CommandFileName=C:\\t\\1.ini"},
        {"track attachment", [] { return MorvekGetTrackAttachmentArguments(kDb, L"{A}", L"C:\\kb\\a.txt", kWindow); },
         L"/DatabasePath=C:\\kb\\ /AttachmentGUID={A} /AttachmentFileName=C:\\kb\\a.txt /ProcessHandle=-2"},
        {"view file", [] { return MorvekGetViewVoqFileArguments(L"C:\\a.voq", L"x"); },
         L"/ViewVoqFile=C:\\a.voq /ViewVoqFileOptions=x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.build(), c.expected);
    }
    // The tracked process by its identifier, the file's time as stored text, then the three flags.
    const std::wstring track =
        MorvekGetTrackDocumentArguments(kDb, L"{D}", L"C:\\none.htm", ::GetCurrentProcess(), TRUE, FALSE, TRUE);
    // The caller passes a process handle, but the line carries the identifier, since a handle
    // value means nothing in another process. The test creates no C:\none.htm, and the date
    // expected for it is 2000-01-01.
    EXPECT_NE(track.find(L" /ProcessID=" + std::to_wstring(::GetCurrentProcessId()) + L" /FileModified=2000-01-01 "),
              std::wstring::npos)
        << track;
    // TRUE, FALSE, TRUE come out as 1, 0, 1 in the order of the parameters, and nothing may follow
    // them.
    EXPECT_TRUE(wstr::EndsWith(track, L" /DeleteFiles=1 /TextFile=0 /UTF8=1")) << track;
}

TEST(CommandLines, SaveLocationFollowsTheSetting) {
    struct Case {
        int destination;
        const wchar_t* location;
        const wchar_t* expected;
    };
    // With 1 the given folder is used, or My Drafts if it is empty. With 2 the user is to be
    // asked, so the folder is left out altogether. 0 gives My Drafts whatever the folder, and so
    // does the unknown value 3.
    const Case cases[] = {
        {1, L"/Work/", L"/Location=/Work/"},
        {1, L"", L"/Location=/My Drafts/"},
        {2, L"/Work/", L"/PromptLocation=1"},
        {0, L"/Work/", L"/Location=/My Drafts/"},
        {3, L"", L"/Location=/My Drafts/"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(MorvekSetSaveDestination(c.destination));
        EXPECT_EQ(MorvekGetSaveLocationArgument(c.location), c.expected) << c.destination << " " << c.location;
    }
    ASSERT_TRUE(MorvekSetSaveDestination(1));
    // The blank before the second "/" would make "/B/" look like a new switch to whoever reads the
    // line. The whole argument is dropped; the folder is not shortened or quoted.
    EXPECT_EQ(MorvekGetSaveLocationArgument(L"/A /B/"), L"");  // a folder name ending in a blank
    // Put back because the setting is shared with the other tests of this process.
    MorvekSetSaveDestination(0);
}

TEST(CommandLines, AValueThatWouldAddASwitchIsRefusedAndPlaceholdersAreFilledOnce) {
    // Created ahead of the calls whose messages it has to show.
    qtest::LogTail log;
    // Filled in one pass: the first value's "%2" stays, the second value lands once.
    EXPECT_EQ(MorvekFormatArgumentLine(L"/A=%1 /B=%2", {L"50%2", L"x"}), L"/A=50%2 /B=x");
    // Only two values are given, so "%3" has nothing to stand for and stays in the line as text.
    EXPECT_EQ(MorvekFormatArgumentLine(L"/A=%1 /B=%3", {L"a", L"b"}), L"/A=a /B=%3");
    EXPECT_EQ(MorvekFormatArgumentLine(L"/A=%1", {L"a/b c", L"/x"}), L"/A=a/b c");  // "/" without a blank is fine

    struct Case {
        const char* what;
        std::function<std::wstring()> build;
    };
    // What is refused is a blank followed by "/", or a line break. One such value empties the
    // entire line: leaving out just that switch would start the program with arguments the caller
    // never asked for.
    const Case refused[] = {
        {"title", [] { return MorvekGetUrlDownloadArguments(nullptr, nullptr, 0, kDb, L"/A/", L"1 /URL=evil", 0, 0, 0, L"u"); }},
        {"line break", [] { return MorvekGetUrlDownloadArguments(nullptr, nullptr, 0, kDb, L"/A/", L"a\r\nb", 0, 0, 0, L"u"); }},
        {"editor path", [] { return MorvekGetHtmlEditorNewDocumentArguments(L"C:\\a /b\\", L"/A/", L"f.htm", FALSE, L""); }},
        {"track file", [] { return MorvekGetTrackDocumentArguments(kDb, L"{D}", L"C:\\x /DeleteFiles=1", nullptr, 0, 0, 0); }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.build(), L"");
    }
    // The message names the switch, which is enough to find the caller.
    EXPECT_TRUE(log.Has(L"Refused a command-line value that would add a switch or end the line: /Title"));
    EXPECT_EQ(log.Text().find(L"evil"), std::wstring::npos);  // the value is not logged
    // Nothing is started for a refused line.
    EXPECT_FALSE(MorvekDownloadUrlToDocument(L""));
    // The starters apply the same rule to the paths they are given and answer FALSE. An empty
    // line, which is what a builder returns after a refusal, is turned down as well, so callers
    // may pass a builder's result straight on.
    EXPECT_FALSE(MorvekNewDocumentInHtmlEditor(kDb, L"/A /B", L"f.htm", FALSE, L""));
    EXPECT_FALSE(MorvekStartSync(L"C:\\a /Background=0", TRUE));
    EXPECT_FALSE(MorvekRunImportFiles(L"C:\\t /x\\1.ini"));
}

// Windows handles are sign-extended between 32 and 64 bits, so a signed number has the same text
// in both kinds of process: all bits set is "-1", not a number that depends on the pointer size.
// 0x1234 is 4096 + 512 + 48 + 4 = 4660.
TEST(CommandLines, HandlesAreSignedDecimal) {
    EXPECT_EQ(MorvekHandleToText(nullptr), L"0");
    EXPECT_EQ(MorvekHandleToText(reinterpret_cast<void*>(static_cast<LONG_PTR>(-1))), L"-1");
    EXPECT_EQ(MorvekHandleToText(reinterpret_cast<void*>(static_cast<LONG_PTR>(0x1234))), L"4660");
}

TEST(ImportCommandFile, WrittenAndReadBack) {
    qtest::ScratchDir dir(L"imp");
    qtest::WriteBytes(dir / L"a.txt", "a");
    qtest::WriteBytes(dir / L"c.txt", "c");
    CMorvekImportCommand command;
    command.databasePath = kDb;
    // The writer stores all three names without looking at the disk; the reader leaves out what
    // does not exist. So FileCount is 3 below, while the list read back has two entries.
    command.files = {dir / L"a.txt", dir / L"b.txt", dir / L"c.txt"};  // b.txt does not exist
    command.updateFlags = 5;
    command.deleteFile = TRUE;
    const std::wstring file = dir / L"cmd.ini";
    ASSERT_TRUE(MorvekWriteImportCommandFile(file, command));
    CQovIniFileEx ini;
    ASSERT_TRUE(ini.LoadFromFile(file));
    EXPECT_EQ(ini.GetString(L"Common", L"FileCount"), L"3");
    // The keys of the Files section count from 0, so "1" is the second file, the one that does not
    // exist.
    EXPECT_EQ(ini.GetString(L"Files", L"1"), dir / L"b.txt");
    // FF FE is the mark of UTF-16 little-endian, which keeps file names outside the ANSI code page
    // intact.
    EXPECT_EQ(qtest::ReadBytes(file).substr(0, 2), "\xFF\xFE");

    CMorvekImportCommand read;
    ASSERT_TRUE(MorvekReadImportCommandFile(file, read));
    EXPECT_EQ(read.databasePath, kDb);
    EXPECT_EQ(read.location, L"/My Drafts/");  // empty reads as My Drafts
    EXPECT_EQ(read.files, (QovStringArray{dir / L"a.txt", dir / L"c.txt"}));
    EXPECT_EQ(read.updateFlags, 5);
    EXPECT_FALSE(qtest::FileExists(file));  // Delete=1: read once

    // Without a database path the read fails and the file stays; an empty list still deletes.
    command.databasePath.clear();
    // The same path can be used again because the successful read above removed the file.
    ASSERT_TRUE(MorvekWriteImportCommandFile(file, command));
    EXPECT_FALSE(MorvekReadImportCommandFile(file, read));
    EXPECT_TRUE(qtest::FileExists(file));
    command.databasePath = kDb;
    // An empty list is valid for the reader, unlike an empty database path: the read succeeds and
    // the file is used up.
    command.files.clear();
    ASSERT_TRUE(MorvekWriteImportCommandFile(file, command));
    EXPECT_TRUE(MorvekReadImportCommandFile(file, read));
    EXPECT_FALSE(qtest::FileExists(file));
    EXPECT_FALSE(MorvekReadImportCommandFile(dir / L"missing.ini", read));

    // No files: nothing is written and nothing started.
    QovStringArray before;
    // The command files are looked for in the product's temporary folder. An equal number before
    // and after the call shows that no new one was left there.
    QovEnumFiles(QovGetProductTempPath(), L"*.ini", before);
    EXPECT_FALSE(MorvekStartImportFiles(kDb, L"", 0, {}));
    QovStringArray after;
    QovEnumFiles(QovGetProductTempPath(), L"*.ini", after);
    EXPECT_EQ(after.size(), before.size());
}

// The real Qov.exe runs the entries with the lines as built and reads them back exactly.
TEST(CommandLines, TheRealQovExeReadsTheLinesAsBuilt) {
    // The entries cannot do their work here, so the exit code that proves a line has arrived is
    // this one and not 0. It is 0x80070032, negative as an int, hence the cast in the comparisons.
    const HRESULT notAvailable = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    struct Case {
        const char* what;
        std::wstring entry;
        std::wstring arguments;
        std::wstring logged;
    };
    // The arguments are built while the table is initialized, from top to bottom. The comma
    // operator switches the save destination to 1 just before the copy line is built; otherwise
    // "/Work Items/" would be replaced by "/My Drafts/". The setting stays at 1 until after the
    // loop. Blanks and "%2" inside the values must come back unchanged in the log, which shows
    // that no later step splits or fills the line again.
    const Case cases[] = {
        {"download", L"MorvekURLDownloadToDocument",
         MorvekGetUrlDownloadArguments(nullptr, kWindow, 1, L"C:\\my kb\\", L"/A/", L"My title", 1, 0, 0,
                                       L"http://example.com/a b?c=%2"),
         L"MorvekURLDownloadToDocument: not available here: there is no network (http://example.com/a b?c=%2, "
         L"C:\\my kb\\)"},
        {"copy selection", L"MorvekCopySelection",
         (MorvekSetSaveDestination(1), MorvekGetCopySelectionArguments(nullptr, kWindow, nullptr, L"C:\\kb\\", L"/Work Items/")),
         L"MorvekCopySelection: not available here: there is no browser whose selection could be copied (C:\\kb\\, "
         L"/Work Items/)"},
        {"track attachment", L"MorvekTrackAttachment",
         MorvekGetTrackAttachmentArguments(L"C:\\kb\\", L"{A}", L"C:\\kb\\Attachments\\{A}\\a b.txt", kWindow),
         L"MorvekTrackAttachment: not available here: the editing program's handle belongs to another process "
         L"(C:\\kb\\Attachments\\{A}\\a b.txt)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring line;
        ASSERT_TRUE(MorvekBuildDllEntryCommandLine(MorvekGetControlsDllPath(), c.entry, c.arguments, line));
        // A new one for each case, made before the process starts, so a message from the case
        // before cannot satisfy the check.
        qtest::LogTail log;
        // The program path is quoted because it may contain blanks; the values in the line are
        // not.
        EXPECT_EQ(qtest::RunProcess(L"\"" + QovGetQovExePath() + L"\" " + line), static_cast<int>(notAvailable));
        EXPECT_TRUE(log.Has(c.logged)) << log.Text();
    }
    MorvekSetSaveDestination(0);
    qtest::LogTail log;
    // This switch goes to the program directly, without a library entry in front of it. The file
    // name has a blank and no quotes and is still read whole.
    EXPECT_EQ(qtest::RunProcess(L"\"" + QovGetQovExePath() + L"\" " + MorvekGetViewVoqFileArguments(L"C:\\a b.voq", L"x")),
              static_cast<int>(notAvailable));
    EXPECT_TRUE(log.Has(L"Not available here: viewing a single-document file: C:\\a b.voq"));
}

}  // namespace
