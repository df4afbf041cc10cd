// QovTasks.exe started as a Windows user starts it: without arguments (a double-click in its folder,
// the autostart entry the options sheet writes) it opens the user's own knowledge base in the data
// store, made on the first start and found again on every later one; a start whose base cannot be
// opened says why and ends with a failure code of its own.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/MorvekTodoLists.h"
#include "app/QovTasksDefaultBase.h"
#include "app/QovTasksOpenBase.h"
#include "foundation/QovCommandLine.h"
#include "foundation/QovRegistry.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekWindowRegistry.h"
#include "tests/app/program/program_windows.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/log_tail.h"
#include "tests/app/program/program_base.h"
#include "tests/support/real_program.h"
#include "tests/support/test_process.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"QovTodo";

using qtest::QovTasksMainWindow;

std::wstring FullPath(const std::wstring& path) {
    wchar_t full[MAX_PATH] = {}, longForm[MAX_PATH] = {};
    ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return ::GetLongPathNameW(full, longForm, MAX_PATH) ? longForm : full;
}

bool FolderExists(const std::wstring& path) {
    const DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The GUIDs of a base's todo lists, read while no program has it open.
std::vector<std::wstring> ListGuids(const std::wstring& base) {
    std::vector<std::wstring> guids;
    CQovComInit com;
    qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
        for (const ComPtr<IQovDocument>& list : lists) guids.push_back(MorvekGetDocumentGUID(list.Get()));
    });
    return guids;
}

bool Shows(DWORD pid, const std::wstring& title) {
    const std::vector<std::wstring> titles = qtest::VisibleTitles(pid);
    return std::find(titles.begin(), titles.end(), title) != titles.end();
}

std::string Said(const std::vector<std::wstring>& boxes) {
    std::string text;
    for (const std::wstring& box : boxes) text += " [" + wstr::ToUtf8(box) + "]";
    return text;
}

// The user's own knowledge base where the README says it is: in the shell's Documents folder (a
// folder of the test prefix), Va Rorarozir\Data\Tasks\. Neither it nor the autostart entry is left
// behind for other tests; the programs started here are ended first.
class DefaultBase : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t documents[MAX_PATH] = {};
        ASSERT_EQ(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents), S_OK);
        m_base = std::wstring(documents) + L"\\Va Rorarozir\\Data\\Tasks\\";
        ASSERT_FALSE(QovTasksMainWindow()) << "another QovTasks is running";
        qtest::RemoveTree(m_base);
        ASSERT_FALSE(FolderExists(m_base));
        // A first start: this user never had a base there.
        QovDeleteRegValue(HKEY_CURRENT_USER, qtest::kOpenedBasesKey, MorvekNormalizeDatabasePath(m_base).c_str());
        m_hadRun = QovRegValueExists(HKEY_CURRENT_USER, kRunKey, kRunValue);
        m_run = QovGetRegString(HKEY_CURRENT_USER, kRunKey, kRunValue, L"");
    }
    void TearDown() override {
        for (auto& p : m_started) {
            if (!p->Running()) continue;
            if (HWND main = QovTasksMainWindow()) ::PostMessageW(main, WM_COMMAND, ID_TRAY_EXIT, 0);
            if (p->Wait(20000) == 1001) ADD_FAILURE() << "a program did not end and was killed";
        }
        RestoreRunValue();
        EXPECT_TRUE(qtest::RemoveTree(m_base));
    }
    void RestoreRunValue() {
        if (m_hadRun)
            QovWriteRegString(HKEY_CURRENT_USER, kRunKey, kRunValue, m_run.c_str());
        else
            QovDeleteRegValue(HKEY_CURRENT_USER, kRunKey, kRunValue);
    }
    // Started with exactly this command line.
    qtest::ChildProcess& Start(const std::wstring& commandLine) {
        m_started.push_back(std::make_unique<qtest::ChildProcess>());
        EXPECT_TRUE(m_started.back()->Start(commandLine));
        return *m_started.back();
    }
    // Waits for the program's window with the title; what its boxes said when none comes.
    void ExpectShown(qtest::ChildProcess& program, const std::wstring& title) {
        std::vector<std::wstring> boxes;
        std::set<HWND> seen;
        EXPECT_TRUE(qtest::WaitFor(
            [&] {
                qtest::AnswerMessageBoxes(program.Id(), seen, boxes);
                return Shows(program.Id(), title) || !program.Running();
            },
            60000) && program.Running())
            << wstr::ToUtf8(title) << " is not shown;" << Said(boxes);
    }
    void Exit(qtest::ChildProcess& program) {
        ASSERT_EQ(qtest::ProcessOf(QovTasksMainWindow()), program.Id());
        ::PostMessageW(QovTasksMainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
        EXPECT_EQ(program.Wait(30000), 1u);
    }
    // Ticks the options sheet's autostart box and presses OK.
    void TickAutostart(qtest::ChildProcess& program) {
        ::PostMessageW(QovTasksMainWindow(), WM_COMMAND, ID_TRAY_OPTIONS, 0);
        HWND sheet = nullptr;
        ASSERT_TRUE(qtest::WaitFor(
            [&] {
                for (HWND dialog : qtest::ProcessDialogs(program.Id()))
                    if (qtest::MessageBoxText(dialog).rfind(L"Options|", 0) == 0) sheet = dialog;
                return sheet != nullptr;
            },
            15000))
            << "no options sheet";
        HWND page = reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        HWND box = ::GetDlgItem(page, IDC_OPTIONS_AUTORUN);
        ASSERT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        ::SendMessageW(box, BM_CLICK, 0, 0);
        ::SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        EXPECT_TRUE(qtest::WaitFor([&] { return !::IsWindow(sheet); }, 15000)) << "the sheet stayed";
    }

    std::wstring m_base;
    bool m_hadRun = false;
    std::wstring m_run;
    std::vector<std::unique_ptr<qtest::ChildProcess>> m_started;
};

TEST_F(DefaultBase, WithoutArgumentsTheUsersOwnBaseOpensAndTheAutostartEntryStartsItSo) {
    // A double-click: the program's path alone.
    qtest::ChildProcess& first = Start(L"\"" + qtest::QovTasksPath() + L"\"");
    // A fresh base's first list, its default list at once.
    ExpectShown(first, L"New todo list(default)");
    EXPECT_TRUE(QovTasksIsSameFolder(QovTasksGetOpenBase(5000), m_base)) << wstr::ToUtf8(QovTasksGetOpenBase(0));
    EXPECT_FALSE(qtest::FolderEntries(m_base).empty()) << "no knowledge base in " << wstr::ToUtf8(m_base);

    // Another double-click while it runs shows the running one.
    EXPECT_EQ(qtest::HandOverFault(L"\"" + qtest::QovTasksPath() + L"\"", first.Id()), "");

    TickAutostart(first);
    const std::wstring run = QovGetRegString(HKEY_CURRENT_USER, kRunKey, kRunValue, L"");
    // Put back at once: the entry would start the program at the prefix's next logon.
    RestoreRunValue();
    EXPECT_TRUE(wstr::EqualNoCase(run, L"\"" + FullPath(qtest::QovTasksPath()) + L"\"")) << wstr::ToUtf8(run);
    Exit(first);
    const std::vector<std::wstring> made = ListGuids(m_base);
    ASSERT_EQ(made.size(), 1u);

    // What Windows does at logon: the Run value as the command line. The base is the one made
    // above, its first list the one made then.
    qtest::ChildProcess& autostarted = Start(run);
    ExpectShown(autostarted, L"New todo list(default)");
    EXPECT_TRUE(QovTasksIsSameFolder(QovTasksGetOpenBase(5000), m_base)) << wstr::ToUtf8(QovTasksGetOpenBase(0));
    Exit(autostarted);
    EXPECT_EQ(ListGuids(m_base), made) << "a fresh base was made again";
}

TEST(DefaultBaseLine, ALineWithoutAFolderGetsTheDefaultBaseAndKeepsItsOtherSwitches) {
    const std::wstring base = QovTasksGetDefaultBase();
    const struct {
        std::wstring line, base, command;
    } cases[] = {
        {L"", base, L""},
        {L"/Command=edit_todolist", base, L"edit_todolist"},
        // An empty or blank folder is none; the reader would take it before one added at the end.
        {L"/DatabasePath=", base, L""},
        {L"/DatabasePath=   /Command=edit_todolist", base, L"edit_todolist"},
        {L"/databasepath= /Command=edit_todolist /DatabasePath=", base, L"edit_todolist"},
        {L"/DatabasePath=C:\\kb /Command=edit_todolist", L"C:\\kb", L"edit_todolist"},
    };
    for (const auto& c : cases) {
        const std::wstring line = QovTasksWithDefaultBase(c.line);
        SCOPED_TRACE(wstr::ToUtf8(c.line + L" -> " + line));
        EXPECT_EQ(QovGetCommandLineValue(line, L"DatabasePath"), c.base);
        EXPECT_EQ(QovGetCommandLineValue(line, L"Command"), c.command);
    }
}

TEST(StartFailure, ABaseThatCannotBeOpenedIsToldAndTheStartEndsWithItsOwnCode) {
    qtest::ScratchDir dir(L"notopened");
    const std::wstring locked = dir / L"locked\\";
    {
        CQovComInit com;
        ComPtr<IQovDatabase> db = kbdbt::OpenKb(locked, L"right");
        ASSERT_TRUE(db);
        db->Close();
    }
    const std::wstring file = dir / L"a file";
    ASSERT_TRUE(qtest::WriteBytes(file, "not a folder"));
    const struct {
        const char* what;
        std::wstring arguments;
    } cases[] = {
        {"a wrong password", L"/DatabasePath=" + locked + L" /Password=wrong"},
        {"a folder that cannot be made", L"/DatabasePath=Z:\\sys\\qovtasks-kb\\"},
        {"a file in place of the folder", L"/DatabasePath=" + file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> boxes;
        EXPECT_EQ(qtest::RunAnsweringMessageBoxes(L"\"" + qtest::QovTasksPath() + L"\" " + c.arguments, boxes),
                  QOVTASKS_EXIT_BASE_NOT_OPENED);
        ASSERT_EQ(boxes.size(), 1u) << Said(boxes);
        EXPECT_GT(boxes[0].size(), boxes[0].find(L'|') + 1) << "the box says nothing";
        EXPECT_FALSE(QovTasksMainWindow());
    }
    EXPECT_EQ(qtest::ReadBytes(file), "not a folder");
}

// Copies the files of a folder and of its sub-folders, but not the file named left.
bool CopyFolderWithout(const std::wstring& from, const std::wstring& to, const std::wstring& left) {
    if (!::CreateDirectoryW(to.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
    for (const std::wstring& name : qtest::FolderEntries(from)) {
        if (wstr::EqualNoCase(name, left)) continue;
        const DWORD a = ::GetFileAttributesW((from + name).c_str());
        const bool ok = (a & FILE_ATTRIBUTE_DIRECTORY) ? CopyFolderWithout(from + name + L"\\", to + name + L"\\", left)
                                                       : ::CopyFileW((from + name).c_str(), (to + name).c_str(), FALSE) != 0;
        if (!ok) return false;
    }
    return true;
}

// A folder unpacked without the engine (a broken unpack, a file a virus scanner put aside): the user
// is told which file is missing and where it was looked for, not only the log.
TEST(StartFailure, AProgramFolderWithoutItsEngineSaysWhichFileIsMissingAndWhere) {
    qtest::ScratchDir dir(L"noengine");
    const std::wstring folder = dir / L"QovTasks\\";
    ASSERT_TRUE(CopyFolderWithout(qtest::ProgramFolder() + L"..\\QovTasks\\", folder, L"MorvekCore.dll"));
    ASSERT_TRUE(qtest::FileExists(folder + L"QovTasks.exe"));
    ASSERT_FALSE(qtest::FileExists(folder + L"MorvekCore.dll"));
    qtest::LogTail log(qtest::ProgramDataFile(L".log"));
    std::vector<std::wstring> boxes;
    EXPECT_EQ(qtest::RunAnsweringMessageBoxes(L"\"" + folder + L"QovTasks.exe\" /DatabasePath=" + (dir / L"kb\\"), boxes),
              QOVTASKS_EXIT_BASE_NOT_OPENED);
    EXPECT_FALSE(QovTasksMainWindow());
    ASSERT_EQ(boxes.size(), 1u) << Said(boxes);
    // The paragraph that names the file: the folder in it, and logged as it is shown.
    const std::wstring text = boxes[0].substr(boxes[0].find(L'|') + 1);
    const size_t named = text.find(L"MorvekCore.dll");
    ASSERT_NE(named, std::wstring::npos) << Said(boxes);
    size_t from = text.rfind(L"\n\n", named);
    from = from == std::wstring::npos ? 0 : from + 2;
    const size_t to = text.find(L"\n\n", named);
    const std::wstring reason = text.substr(from, to == std::wstring::npos ? to : to - from);
    EXPECT_NE(wstr::Lower(reason).find(wstr::Lower(folder)), std::wstring::npos) << wstr::ToUtf8(reason);
    EXPECT_TRUE(log.Has(reason)) << wstr::ToUtf8(log.Text());
}

}  // namespace
