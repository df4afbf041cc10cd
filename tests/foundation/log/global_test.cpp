/*
 * Checks the default and the process-wide global objects: where their log lines go, when debug
 * lines are written, and how the product's temp folder is handled. Debug output depends on the
 * command line of the running process, so those tests start a child process with chosen arguments
 * and then read the log it leaves behind. The process log is shared by parent, children and
 * earlier runs, so the texts searched for there carry a tick count. The temp folder test works
 * through several objects on one folder, and its blocks depend on their order.
 */
#include <gtest/gtest.h>

#include "foundation/QovDataStore.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovPath.h"
#include "tests/support/log_tail.h"
#include "tests/support/test_child.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

// A default object whose log lines go to a file of the test's choosing.
class FileGlobal : public CQovGlobalDefault {
public:
    explicit FileGlobal(const std::wstring& file) : CQovGlobalDefault(FALSE, L"QovTest"), m_file(file) {}
    // WriteDebugLog reaches the file through this override, so the child's test covers both the
    // /Debug check and the virtual call.
    void WriteLog(const std::wstring& message) override { QovAppendLogLine(m_file, message); }

private:
    std::wstring m_file;
};

// argv[0]: the log file; the rest of the command line is only there to be searched for /Debug.
QOV_TEST_CHILD(debug_line) {
    // A missing argument ends the child with 2, which the parent's check for exit code 0 reports
    // as a failure.
    if (argc < 1) return 2;
    FileGlobal global(wstr::FromAnsi(argv[0]));
    global.WriteDebugLog(L"debug text");
    return 0;
}

// The search is a plain one for "/debug" without regard to case, anywhere in the command line. It
// therefore also matches inside a longer switch or a path, as in C:\x/Debugger\y, while "Debug"
// without the slash does not count.
TEST(GlobalObject, DebugLinesOnlyWithDebugAnywhereInCommandLine) {
    struct Case {
        const wchar_t* extra;
        bool written;
    } cases[] = {
        {L"", false},
        {L"/Debu", false},
        {L"Debug", false},
        {L"/Debug", true},
        {L"/debug", true},
        {L"/DEBUG", true},
        {L"/DebugLevel=2", true},
        {L"C:\\x/Debugger\\y", true},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the log of one case from being taken for that of the
        // next.
        qtest::ScratchDir dir(L"dbg");
        std::wstring log = dir / L"d.log";
        std::wstring args = L"\"" + log + L"\" " + c.extra;
        ASSERT_EQ(qtest::RunProcess(qtest::ChildCommand("debug_line", args)), 0) << c.extra;
        std::string bytes = qtest::ReadBytes(log);
        // Without /Debug the child never creates the log, so this relies on ReadBytes giving an
        // empty string for a missing file.
        EXPECT_EQ(!bytes.empty(), c.written) << c.extra;
        if (c.written) {
            EXPECT_NE(bytes.find(qtest::Utf16Bytes(L"): debug text\r\n", false)), std::string::npos);
        }
    }
}

// argv[0]: the scope's name.
QOV_TEST_CHILD(log_scope) {
    if (argc < 1) return 2;
    // The object must have a name: it writes its begin line when made and its end line when
    // destroyed at the return. An unnamed temporary would write both at once.
    CQovLogScope scope(wstr::FromAnsi(argv[0]));
    return 0;
}

TEST(GlobalObject, LogScopeWritesBeginAndEndOnlyWithDebug) {
    std::wstring log = MorvekGetLogFileName();
    for (bool debug : {false, true}) {
        // The debug flag is part of the name because both rounds can fall within one tick: with
        // tick count 5000 the names are scope50000 and scope50001, so neither round finds the
        // other's lines.
        std::wstring name = wstr::Format(L"scope%lu%d", ::GetTickCount(), debug);
        ASSERT_EQ(qtest::RunProcess(qtest::ChildCommand("log_scope", name + (debug ? L" /Debug" : L""))), 0);
        std::string bytes = qtest::ReadBytes(log);
        size_t begin = bytes.find(qtest::Utf16Bytes(L"): " + name + L" begin\r\n", false));
        size_t end = bytes.find(qtest::Utf16Bytes(L"): " + name + L" end\r\n", false));
        EXPECT_EQ(begin != std::string::npos, debug);
        EXPECT_EQ(end != std::string::npos, debug);
        if (debug) {
            EXPECT_LT(begin, end);
        }
    }
}

// The prefix must stand at the very start, in this exact letter case, and be followed by a forward
// slash. Nothing needs to follow the slash.
TEST(GlobalObject, ResourceFilePathPrefixIsExact) {
    CQovGlobalDefault global(FALSE, L"QovTest");
    struct Case {
        const wchar_t* path;
        BOOL want;
    } cases[] = {
        {L"%ResourceFilePath%/img/a.png", TRUE},
        {L"%ResourceFilePath%/", TRUE},
        {L"%resourcefilepath%/a", FALSE},
        {L"%ResourceFilePath%\\a", FALSE},
        {L"%ResourceFilePath%", FALSE},
        {L" %ResourceFilePath%/a", FALSE},
        {L"", FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(global.IsResourceFilePath(c.path), c.want) << c.path;
}

TEST(GlobalObject, TheDefaultObjectKeepsNoLogWhereTheProcessObjectDoes) {
    CQovGlobalDefault global(FALSE, L"Name");
    IQovGlobal& base = global;
    EXPECT_EQ(base.GetProductName(), L"Name");
    EXPECT_EQ(base.GetExtraText(), L"");
    const std::wstring line = wstr::Format(L"default object line %lu", ::GetTickCount());
    // The tail is set up before the first write so that it can see whatever is added from here on.
    // The later MorvekLog of the same line is the control: it shows that the tail would have
    // noticed the line, so the earlier "not found" means something.
    qtest::LogTail tail;
    base.WriteLog(line);
    base.OnDownloadProgress(1, 2, line);
    EXPECT_FALSE(tail.Has(line));
    MorvekLog(line);
    EXPECT_TRUE(tail.Has(line));
}

TEST(GlobalObject, TempFolderWithoutProductNameIsSystemTemp) {
    CQovGlobalDefault global(TRUE, L"");
    std::wstring temp = QovGetTempPath();
    QovPathAddBackslash(temp);
    EXPECT_EQ(global.GetTempFolder(), temp);
}

TEST(GlobalObject, TempFolderIsCreatedOnceAndEmptiedOnlyWhenAskedFor) {
    // The process id keeps two test runs at the same time from emptying each other's folder.
    std::wstring name = wstr::Format(L"QovGlobalTest%lu", ::GetCurrentProcessId());
    std::wstring folder = QovGetTempPath();
    QovPathAddBackslash(folder);
    folder += name + L"\\";
    std::wstring marker = folder + L"sub\\keep.txt";

    {
        CQovGlobalDefault global(TRUE, name);
        EXPECT_EQ(global.GetTempFolder(), folder);
        DWORD attributes = ::GetFileAttributesW(folder.c_str());
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
        ASSERT_TRUE(::CreateDirectoryW((folder + L"sub").c_str(), nullptr));
        ASSERT_TRUE(qtest::WriteBytes(marker, "x"));
        qtest::RemoveTree(folder);
        // The kept text is returned without checking the folder again.
        EXPECT_EQ(global.GetTempFolder(), folder);
    }
    // The block above removed the tree, so the folder and its marker file are built again for the
    // three objects that follow.
    ASSERT_TRUE(QovEnsurePathExists(folder + L"sub\\"));
    ASSERT_TRUE(qtest::WriteBytes(marker, "x"));
    { CQovGlobalDefault never(TRUE, name); }  // never asked: nothing deleted
    EXPECT_TRUE(qtest::FileExists(marker));
    {
        // With FALSE the call still yields the folder but leaves its content alone.
        CQovGlobalDefault keep(FALSE, name);
        keep.GetTempFolder();
    }
    EXPECT_TRUE(qtest::FileExists(marker));
    {
        // Emptying takes both TRUE and a call of GetTempFolder. This block must come last, since
        // the ones before it need the marker to survive.
        CQovGlobalDefault empties(TRUE, name);
        empties.GetTempFolder();
    }
    EXPECT_FALSE(qtest::FileExists(marker));
    EXPECT_EQ(::GetFileAttributesW((folder + L"sub").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);  // the folder itself stays
    qtest::RemoveTree(folder);
}

TEST(GlobalObject, ProcessObjectHasProductNameAndWritesDataStoreLog) {
    CMorvekGlobal* global = MorvekGetGlobal();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global, MorvekGetGlobal());
    EXPECT_EQ(global->GetProductName(), L"QovTest");

    std::wstring log = MorvekGetLogFileName();
    ASSERT_TRUE(wstr::EndsWithNoCase(log, L"QovTestInner.log")) << log;
    std::wstring text = wstr::Format(L"global object test line %lu", ::GetTickCount());
    // The call goes through the interface, as it does for code that holds nothing but an
    // IQovGlobal pointer.
    static_cast<IQovGlobal*>(global)->WriteLog(text);
    std::string bytes = qtest::ReadBytes(log);
    EXPECT_NE(bytes.find(qtest::Utf16Bytes(L"): " + text + L"\r\n", false)), std::string::npos);
}

}  // namespace
