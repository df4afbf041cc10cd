// External editors: the list in the settings store, the default editor, the OLE attachment of a note,
// and a note edited in another program coming back through the tracking entry in Qov.exe.
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/QovDateTime.h"
#include "foundation/QovPath.h"
#include "foundation/QovSettings.h"
#include "foundation/QovTextFile.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekEditors.h"
#include "kbclient/MorvekSettingsKeys.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/test_child.h"
#include "winlayer/strings.h"

namespace {

// The test creates an event under this name and the child process opens it by the same name, which
// is how the test tells the other program when to write.
constexpr wchar_t kEditorGo[] = L"QovTestExternalEditorGo";

// Starts each test with an empty editor list and a program file that really exists, since the list
// drops entries whose file is missing.
class Editors : public kbdbt::KbFixture {
protected:
    // The base class runs first because the rest relies on what it prepares. The settings are
    // cleared and saved since they are kept outside the test's own knowledge base and could carry
    // entries over from an earlier test. The loop covers sections 0 to 3, the highest index that
    // Entry is given here, so a test that uses more must raise the limit.
    void SetUp() override {
        KbFixture::SetUp();
        IQovSettingsBase* settings = MorvekGetSettings();
        for (int i = 0; i < 4; ++i) settings->ClearSection(L"Editor_" + std::to_wstring(i));
        settings->ClearSection(L"Editor");
        settings->ClearSection(L"Explorer");
        settings->Save();
        m_program = m_dir / L"Other Editor.exe";
        ASSERT_TRUE(::CopyFileW(qtest::SelfPath().c_str(), m_program.c_str(), FALSE));
    }
    // Writes the keys directly and not through MorvekSetEditors, so that a test can store broken
    // entries. It does not touch the count, which the test has to set itself.
    void Entry(int index, const std::wstring& name, const std::wstring& file, BOOL text = FALSE) {
        const std::wstring section = L"Editor_" + std::to_wstring(index);
        MorvekGetSettings()->SetString(section, L"Name", name);
        MorvekGetSettings()->SetString(section, L"FileName", file);
        MorvekGetSettings()->SetBool(section, L"TextEditor", text);
    }
    // Path of a copy of the test program. The name contains a space, and its short form is used to
    // test the search by file name.
    std::wstring m_program;
};

TEST_F(Editors, TheListSkipsBrokenEntriesAndPutsTheBuiltInOneFirst) {
    ASSERT_TRUE(MorvekBuiltInEditorExists());
    // Of the four entries, the first names a file that does not exist, the second has no name and
    // the third points at the built-in editor in different case. That leaves the fourth, so the
    // list holds two: the built-in editor at index 0 and "Other" at index 1.
    Entry(0, L"Missing", m_dir / L"nothing.exe");
    Entry(1, L"", m_program);
    Entry(2, L"Again", QovGetAppPath() + L"QOVHTMLEDITOR.EXE");
    Entry(3, L"Other", m_program, TRUE);
    MorvekGetSettings()->SetInt(L"Editor", L"Count", 4);
    std::vector<CMorvekEditor> editors;
    ASSERT_TRUE(MorvekGetEditors(editors));
    ASSERT_EQ(editors.size(), 2u);
    EXPECT_EQ(editors[0].Name, L"QovTest Html Editor");
    EXPECT_TRUE(MorvekIsBuiltInEditor(editors[0]));
    EXPECT_EQ(editors[1].Name, L"Other");
    EXPECT_TRUE(editors[1].TextEditor);

    // Written back with one more, and read as three: the built-in one is never stored.
    CMorvekEditor second = editors[1];
    second.Name = L"Second";
    second.CommandLine = L"/x %FileName%";
    second.UTF8Encoding = TRUE;
    // Two editors are written and three are read, because reading puts the built-in one in front.
    // "Second" therefore lands at index 2.
    ASSERT_TRUE(MorvekSetEditors({editors[1], second}));
    std::vector<CMorvekEditor> again;
    MorvekGetEditors(again);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[2].CommandLine, L"/x %FileName%");
    EXPECT_TRUE(again[2].UTF8Encoding);
    EXPECT_EQ(MorvekFindEditorByName(again, L"second"), 2);
    EXPECT_EQ(MorvekFindEditorByName(again, L"none"), -1);
    // Entries 1 and 2 share the same file, so the answer 1 means that the first match wins. The
    // short path must be recognised as the same file as the stored long one.
    EXPECT_EQ(MorvekFindEditorByFileName(again, QovGetShortPath(m_program)), 1);

    EXPECT_EQ(MorvekGetDefaultEditor().Name, L"");  // no default set
    // An unknown name is accepted when it is set. The lookup then finds no such editor and returns
    // an empty one, so callers must be ready for an empty FileName.
    ASSERT_TRUE(MorvekSetDefaultEditor(L"Nobody"));
    EXPECT_EQ(MorvekGetDefaultEditor().FileName, L"");
    ASSERT_TRUE(MorvekSetDefaultEditor(L"SECOND"));
    EXPECT_EQ(MorvekGetDefaultEditorName(), L"Second");
}

TEST(EditorCommandLine, TheFileGoesInQuotedWhereverItIsNamed) {
    CMorvekEditor editor;
    struct Case {
        const wchar_t* commandLine;
        const wchar_t* expected;
    };
    // An empty command line becomes just the quoted file, and every %FileName% is replaced. A
    // command line without the placeholder is left as it is, so the file is not passed at all.
    const Case cases[] = {
        {L"", L"\"C:\\t\\1.htm\""},
        {L"/a %FileName% /b", L"/a \"C:\\t\\1.htm\" /b"},
        {L"%FileName% %FileName%", L"\"C:\\t\\1.htm\" \"C:\\t\\1.htm\""},
        {L"/nofile", L"/nofile"},
    };
    for (const Case& c : cases) {
        editor.CommandLine = c.commandLine;
        EXPECT_EQ(MorvekGetEditorCommandLine(editor, L"C:\\t\\1.htm"), c.expected) << c.commandLine;
    }
}

TEST_F(Editors, AnOfficeNoteOpensThroughItsOnlyAttachment) {
    // The extension is compared without regard to case but must carry its dot, so ".DOC" matches
    // and "docx" does not.
    for (const wchar_t* ext : {L".pdf", L".DOC", L".docx", L".xls", L".xlsx"}) EXPECT_TRUE(MorvekIsOleFileExt(ext)) << ext;
    for (const wchar_t* ext : {L".ppt", L".txt", L"", L"docx"}) EXPECT_FALSE(MorvekIsOleFileExt(ext)) << ext;
    EXPECT_FALSE(MorvekIsOleFileExt(nullptr));

    ComPtr<IQovDocument> doc = NewDoc(L"/Work/", L"report");
    doc->put_FileType(CQovBstr(L".docx"));
    qtest::WriteBytes(m_dir / L"Report.DOCX", "x");
    ComPtr<IDispatch> first, second;
    ASSERT_TRUE(SUCCEEDED(doc->AddAttachment(CQovBstr(m_dir / L"Report.DOCX"), &first)));
    EXPECT_EQ(MorvekGetAttachmentFileExt(MorvekGetSingleAttachment(doc.Get()).Get()), L".docx");
    EXPECT_TRUE(MorvekGetOleAttachment(doc.Get(), FALSE));
    EXPECT_FALSE(MorvekGetOleAttachment(doc.Get(), TRUE));  // [Explorer] UsingOle is off
    ASSERT_TRUE(MorvekSetUsingOle(TRUE));
    EXPECT_TRUE(MorvekGetOleAttachment(doc.Get(), TRUE));

    // The same file is attached a second time. With two attachments there is no single one to
    // open, so both lookups give null.
    ASSERT_TRUE(SUCCEEDED(doc->AddAttachment(CQovBstr(m_dir / L"Report.DOCX"), &second)));
    EXPECT_FALSE(MorvekGetSingleAttachment(doc.Get()));
    EXPECT_FALSE(MorvekGetOleAttachment(doc.Get(), FALSE));
    EXPECT_FALSE(MorvekGetOleAttachment(nullptr, FALSE));
    EXPECT_EQ(MorvekGetDocumentFileTypeLower(nullptr), L"");
}

// The other program: waits until the test lets it go, then saves the file with a line added, as UTF-8.
// argv[0]: the file it was started on.
QOV_TEST_CHILD(external_editor) {
    // The exit codes tell the causes apart: 2 for a missing argument, 3 for an event that cannot
    // be opened or is not set within 30 seconds, 4 for a failed write.
    if (argc < 1) return 2;
    HANDLE go = ::OpenEventW(SYNCHRONIZE, FALSE, kEditorGo);
    if (!go || ::WaitForSingleObject(go, 30000) != WAIT_OBJECT_0) return 3;
    const std::wstring file = wstr::FromUtf8(argv[0]);
    std::string text = qtest::ReadBytes(file);
    text += "\nedited \xC3\xA9";  // "é" in UTF-8
    return qtest::WriteBytes(file, text) ? 0 : 4;
}

TEST_F(Editors, ANoteEditedInAnotherProgramComesBack) {
    ComPtr<IQovDocument> doc = NewDoc(L"/Work/", L"note");
    ASSERT_TRUE(SUCCEEDED(doc->SetBody(CQovBstr(L"<p>first line</p>"), 0)));
    // The event must exist before the editor is started, since the child opens it and does not
    // create it. It is a manual-reset event that starts unset, so it stays set once signalled,
    // even if the child begins to wait later.
    HANDLE go = ::CreateEventW(nullptr, TRUE, FALSE, kEditorGo);
    CMorvekEditor editor;
    editor.Name = L"Fake";
    // The test program plays the editor itself: the --child argument makes it run external_editor
    // with the note's file.
    editor.FileName = qtest::SelfPath();
    editor.CommandLine = L"--child=external_editor %FileName%";
    editor.TextEditor = TRUE;
    editor.UTF8Encoding = TRUE;
    ASSERT_TRUE(MorvekEditDocumentInEditor(editor, doc.Get()));

    // The tracker knows the file by its last-write time to the second: let the edit fall in a later one.
    const std::wstring started = QovDateTimeToString(CQovDateTime::Now());
    while (QovDateTimeToString(CQovDateTime::Now()) == started) ::Sleep(20);
    ::SetEvent(go);

    std::wstring text;
    // Polls up to 600 times with 50 ms between, about 30 seconds in all, and stops as soon as the
    // added text shows up in the document.
    for (int i = 0; i < 600 && text.find(L"edited \x00E9") == std::wstring::npos; ++i) {
        ::Sleep(50);
        text = MorvekGetDocumentText(doc.Get(), 0);
    }
    // The old line must still be there beside the new one, so the whole file came back and not
    // just the addition.
    EXPECT_NE(text.find(L"first line"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"edited \x00E9"), std::wstring::npos) << text;
    ::CloseHandle(go);
}

}  // namespace
