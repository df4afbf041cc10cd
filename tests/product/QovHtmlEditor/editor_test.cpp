// The editor started with the product's command line: it reads the line back exactly, shows the
// title and text, refuses an empty title, and saves a new document of the type at the location.
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/QovPath.h"
#include "kbclient/MorvekCollections.h"
#include "kbclient/MorvekDatabaseEx.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekSiblingCalls.h"
#include "product/QovHtmlEditor/EditorCommand.h"
#include "product/QovHtmlEditor/EditorWindow.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/scratch_app.h"
#include "tests/support/test_process.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

// The editor's process and its window, found by the process.
class EditorRun {
public:
    // Starts the editor and waits for its window. The program path is quoted because it may hold
    // blanks, and CreateProcessW gets line.data() because it may write into that buffer. If the
    // process cannot start, ends early or shows no window in time, m_window stays null, so a test
    // has to check Window() before it uses the controls.
    explicit EditorRun(const std::wstring& arguments) {
        std::wstring line = L"\"" + QovGetHtmlEditorPath() + L"\" " + arguments;
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi)) return;
        // Up to 3000 rounds of 20 ms give the window about a minute. The wait on the process
        // doubles as the pause between rounds: a result other than WAIT_TIMEOUT means the editor
        // has ended, and the loop stops at once.
        for (int i = 0; i < 3000 && !m_window; ++i) {
            ::EnumWindows(&Find, reinterpret_cast<LPARAM>(this));
            if (!m_window && ::WaitForSingleObject(m_pi.hProcess, 20) != WAIT_TIMEOUT) break;
        }
    }
    ~EditorRun() {
        // A failed ASSERT leaves the test early, so an editor that still runs is ended here. A
        // wait of 0 ms merely asks for the state.
        if (m_pi.hProcess && ::WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(m_pi.hProcess, 99);
        if (m_pi.hProcess) ::CloseHandle(m_pi.hProcess);
        if (m_pi.hThread) ::CloseHandle(m_pi.hThread);
    }
    HWND Window() const { return m_window; }
    HWND Item(int id) const { return ::GetDlgItem(m_window, id); }
    std::wstring Text(int id) const {
        // Room for 511 characters and the closing zero; longer text comes back cut. Windows
        // carries WM_GETTEXT and WM_SETTEXT buffers across processes, so a local buffer works
        // here.
        wchar_t text[512] = {};
        ::SendMessageW(Item(id), WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
        return text;
    }
    void SetText(int id, const std::wstring& text) const {
        ::SendMessageW(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Sends the click to the dialog itself and returns once the editor has handled it, so a test
    // can read the result on the next line. If the handler opens a message box, this call blocks
    // until the box is closed.
    void Press(int id) const { ::SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // The exit code, or -1 when it did not end in time.
    int Wait() const {
        if (!m_pi.hProcess || ::WaitForSingleObject(m_pi.hProcess, 20000) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(m_pi.hProcess, &code);
        return static_cast<int>(code);
    }
    DWORD Id() const { return m_pi.dwProcessId; }
    bool Running() const { return m_pi.hProcess && ::WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT; }

private:
    // Returning TRUE goes on to the next window and FALSE ends the search. #32770 is the system's
    // class for dialogs, message boxes included, so a visible error box of the editor would be
    // taken for its window too.
    static BOOL CALLBACK Find(HWND window, LPARAM self) {
        auto* run = reinterpret_cast<EditorRun*>(self);
        DWORD pid = 0;
        ::GetWindowThreadProcessId(window, &pid);
        wchar_t cls[16] = {};
        ::GetClassNameW(window, cls, 16);
        if (pid != run->m_pi.dwProcessId || std::wstring(cls) != L"#32770" || !::IsWindowVisible(window)) return TRUE;
        run->m_window = window;
        return FALSE;
    }

    // Zeroed, so that null handles tell the destructor, Wait() and Running() that no process was
    // started.
    PROCESS_INFORMATION m_pi{};
    HWND m_window = nullptr;
};

using HtmlEditor = kbdbt::KbFixture;

// The documents of a location; empty when they cannot be read.
std::vector<ComPtr<IQovDocument>> DocumentsAt(IQovDatabase* engine, const std::wstring& location) {
    ComPtr<IDispatch> found;
    std::vector<ComPtr<IQovDocument>> docs;
    // A conversion that fails half way may leave some documents behind; clearing them keeps the
    // result either complete or empty.
    if (FAILED(engine->GetDocumentsByLocation(CQovBstr(location), &found)) || !MorvekCollectionToVector(found.Get(), docs))
        docs.clear();
    return docs;
}

template <class Done>
bool Within(Done done, DWORD ms = 15000) {
    // The condition is tested before the clock, so done() runs at least once even with ms at 0,
    // and then about every 50 ms.
    for (const ULONGLONG end = ::GetTickCount64() + ms; !done(); ::Sleep(50))
        if (::GetTickCount64() >= end) return false;
    return true;
}

TEST(EditorCommandLine, ReadsBackTheLineTheProductBuilds) {
    // The base path has a blank and ends in a backslash, which under the usual Windows quoting
    // rules would escape a closing quote. It must come back unchanged.
    const std::wstring line = MorvekGetHtmlEditorNewDocumentArguments(L"C:\\my kb\\", L"/My Notes/", L"C:\\t 1\\f.htm",
                                                                      TRUE, L"note");
    const QovEditorCommand command = QovReadEditorCommand(L"\"C:\\bin\\QovHtmlEditor.exe\" " + line);
    EXPECT_TRUE(command.newDocument);
    EXPECT_TRUE(command.initEmptyTitle);
    EXPECT_TRUE(command.noEmptyTitle);
    EXPECT_TRUE(command.saveAsNoChangeFile);
    EXPECT_EQ(command.databasePath, L"C:\\my kb\\");
    EXPECT_EQ(command.location, L"/My Notes/");
    EXPECT_EQ(command.documentType, L"note");
    // The folder is derived from the page's path and keeps its closing backslash: C:\t 1\f.htm
    // gives C:\t 1\.
    EXPECT_EQ(command.tempPath, L"C:\\t 1\\");
    EXPECT_EQ(command.fileName, L"C:\\t 1\\f.htm");
    // What the line leaves out takes a default: the title flag is off and the location is /My
    // Drafts/.
    EXPECT_FALSE(QovReadEditorCommand(L"x.exe /MorvekNewDocument=1").initEmptyTitle);
    EXPECT_EQ(QovReadEditorCommand(L"x.exe").location, L"/My Drafts/");
}

TEST_F(HtmlEditor, StartedWithItsCommandLineItSavesANewDocument) {
    const std::wstring start = m_dir / L"start.htm";
    qtest::WriteBytes(start, "<html><head><title>Start</title></head><body><p>hello</p></body></html>");
    EditorRun editor(MorvekGetHtmlEditorNewDocumentArguments(m_db.GetDatabasePath(), L"/Drafts/", start, FALSE, L"note"));
    ASSERT_NE(editor.Window(), nullptr);
    EXPECT_EQ(editor.Text(CQovEditorWindow::kTitleEdit), L"Start");
    EXPECT_EQ(editor.Text(CQovEditorWindow::kTextEdit), L"hello");

    // A title of blanks counts as empty. The refusal appears in the note control and the editor
    // goes on running, so the same window can be used for the real save below.
    editor.SetText(CQovEditorWindow::kTitleEdit, L"  ");
    editor.Press(IDOK);
    EXPECT_EQ(editor.Text(CQovEditorWindow::kNote), L"The document needs a title.");
    EXPECT_TRUE(editor.Running());

    editor.SetText(CQovEditorWindow::kTitleEdit, L"My note");
    editor.SetText(CQovEditorWindow::kTextEdit, L"line one\r\nline <two> & more");
    editor.Press(IDOK);
    // The documents are read after the process has ended, so the save is complete by then.
    ASSERT_EQ(editor.Wait(), CQovEditorWindow::kSaved);

    const std::vector<ComPtr<IQovDocument>> docs = DocumentsAt(m_engine.Get(), L"/Drafts/");
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(MorvekGetDocumentTitle(docs[0].Get()), L"My note");
    EXPECT_EQ(MorvekGetDocumentType(docs[0].Get()), L"note");
    const std::wstring text = MorvekGetDocumentText(docs[0].Get(), 0);
    EXPECT_NE(text.find(L"line one"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"line <two> & more"), std::wstring::npos) << text;  // typed text, not markup
    // The start page is input and must keep its bytes; the edited text goes to the base instead.
    EXPECT_EQ(qtest::ReadBytes(start), "<html><head><title>Start</title></head><body><p>hello</p></body></html>");
}

TEST_F(HtmlEditor, AnEmptyStartTitleAndCancellingSaveNothing) {
    const std::wstring start = m_dir / L"start.htm";
    qtest::WriteBytes(start, "<title>Start</title>text");
    // TRUE asks for an empty title, so the page's own title "Start" must not show.
    EditorRun editor(MorvekGetHtmlEditorNewDocumentArguments(m_db.GetDatabasePath(), L"/Drafts/", start, TRUE, L"note"));
    ASSERT_NE(editor.Window(), nullptr);
    EXPECT_EQ(editor.Text(CQovEditorWindow::kTitleEdit), L"");
    editor.Press(IDCANCEL);
    EXPECT_EQ(editor.Wait(), CQovEditorWindow::kCancelled);
    EXPECT_EQ(m_db.GetDocumentCount(), 0);

    // This line names a base but asks for no new document. The process ends by itself, which stops
    // the constructor's loop long before its minute is over.
    EditorRun refused(L"/QovCommandLine=1 /MorvekDatabasePath=" + m_db.GetDatabasePath());
    EXPECT_EQ(refused.Window(), nullptr);
    EXPECT_EQ(refused.Wait(), CQovEditorWindow::kFailed);
}

// A knowledge base whose drive is not connected: Save says so in words, and the text stays for a
// Save once it is back.
TEST(HtmlEditorOnAMissingBase, SaveSaysWhyAndKeepsTheTextForTheNextSave) {
    // This test does not use the fixture and sets up COM itself. Declared first, the object is
    // destroyed last, after the engine pointer below.
    CQovComInit com;
    qtest::ScratchDir dir(L"editoraway");
    const std::wstring base = dir / L"kb\\", away = dir / L"kb.away\\";
    {
        CMorvekDatabaseEx db;
        std::wstring error;
        ASSERT_TRUE(db.OpenEx(base, L"", 0, error)) << wstr::ToUtf8(error);
        // The base has to be closed before the rename, since files held open inside the folder
        // would make MoveFileW fail.
        db.Close();
    }
    ASSERT_TRUE(::MoveFileW(base.c_str(), away.c_str()));
    EditorRun editor(MorvekGetHtmlEditorNewDocumentArguments(base, L"/Drafts/", L"", FALSE, L"note"));
    ASSERT_NE(editor.Window(), nullptr);
    editor.SetText(CQovEditorWindow::kTitleEdit, L"Away note");
    editor.SetText(CQovEditorWindow::kTextEdit, L"typed while away");
    ::PostMessageW(editor.Window(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // The click before this was posted, not sent with Press(), because Save opens a message box
    // and a sent message would not return until that box was closed.
    std::vector<HWND> boxes;
    ASSERT_TRUE(Within([&] {
        boxes.clear();
        for (HWND d : qtest::ProcessDialogs(editor.Id()))
            if (d != editor.Window()) boxes.push_back(d);
        return !boxes.empty();
    })) << "Save told nothing but its note";
    const std::wstring said = qtest::MessageBoxText(boxes[0]);
    EXPECT_NE(said.find(L"drive connected"), std::wstring::npos) << wstr::ToUtf8(said);
    ::PostMessageW(boxes[0], WM_COMMAND, IDOK, 0);
    // One dialog left means the message box is gone and the editor's own window remains.
    ASSERT_TRUE(Within([&] { return qtest::ProcessDialogs(editor.Id()).size() == 1; }));
    // The failed save must not create a new base at the missing path; that would also make the
    // rename back fail.
    EXPECT_FALSE(qtest::FolderExists(base));
    EXPECT_EQ(editor.Text(CQovEditorWindow::kTextEdit), L"typed while away");

    ASSERT_TRUE(::MoveFileW(away.c_str(), base.c_str()));
    editor.Press(IDOK);
    ASSERT_EQ(editor.Wait(), CQovEditorWindow::kSaved);
    ComPtr<IQovDatabase> engine = kbdbt::OpenKb(base);
    ASSERT_TRUE(engine);
    {
        // The inner block releases the documents before the engine is closed.
        const std::vector<ComPtr<IQovDocument>> docs = DocumentsAt(engine.Get(), L"/Drafts/");
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_EQ(MorvekGetDocumentTitle(docs[0].Get()), L"Away note");
    }
    engine->Close();
}

}  // namespace
