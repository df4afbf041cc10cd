// The controls library's entries that work on local files, run in the real Qov.exe with the lines
// the product builds: importing files, pasting the clipboard and taking back an edited note.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/QovDataStore.h"
#include "foundation/QovDateTime.h"
#include "foundation/QovPath.h"
#include "kbclient/MorvekArgumentLine.h"
#include "kbclient/MorvekAttachments.h"
#include "kbclient/MorvekCollections.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekImportCommand.h"
#include "kbclient/MorvekPrograms.h"
#include "kbclient/MorvekSettingsKeys.h"
#include "kbclient/MorvekSiblingCalls.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/scratch_app.h"

namespace {

// Every entry runs in a process of its own and works on the base by its path, while the test reads
// the outcome through the fixture's engine. Results thus have to reach the base itself to be seen
// here.
class Entries : public kbdbt::KbFixture {
protected:
    // A failed lookup looks the same as a location without documents: both give an empty vector,
    // which the callers' size checks catch.
    std::vector<ComPtr<IQovDocument>> At(const std::wstring& location) {
        ComPtr<IDispatch> found;
        std::vector<ComPtr<IQovDocument>> docs;
        if (SUCCEEDED(m_engine->GetDocumentsByLocation(CQovBstr(location), &found))) MorvekCollectionToVector(found.Get(), docs);
        return docs;
    }
    // Runs an entry in Qov.exe with the line as the product builds it; the exit code is its HRESULT.
    HRESULT Run(const std::wstring& entry, const std::wstring& arguments) {
        std::wstring line;
        // If no line can be built, no process is started and the caller sees E_INVALIDARG.
        if (!MorvekBuildDllEntryCommandLine(MorvekGetControlsDllPath(), entry, arguments, line)) return E_INVALIDARG;
        // The path is quoted because it may contain spaces. An exit code has 32 bits, so a failure
        // such as 0x8007000D survives the cast back to HRESULT.
        return static_cast<HRESULT>(qtest::RunProcess(L"\"" + QovGetQovExePath() + L"\" " + line));
    }
};

TEST_F(Entries, ImportedFilesBecomeDocumentsAndOfficeFilesTheirAttachments) {
    ASSERT_TRUE(MorvekSetConvertToHTML(TRUE));
    const std::wstring txt = m_dir / L"plain.txt", rtf = m_dir / L"rich.rtf", docx = m_dir / L"report.docx";
    qtest::WriteBytes(txt, "plain words");
    qtest::WriteBytes(rtf, "{\\rtf1 rich {\\b words}}");
    // Not a real Office file: the import has to keep these bytes as they are, which the last check
    // compares.
    qtest::WriteBytes(docx, "PK office");
    // gone.txt is never written. The import must pass over it and still bring in the other three.
    ASSERT_TRUE(MorvekStartImportFiles(m_db.GetDatabasePath(), L"/Imported/", 0, {txt, rtf, docx, m_dir / L"gone.txt"}));

    // Started through the shell: there is no process to wait for. The files come in in order, and the
    // last one is done when it has its file type.
    std::map<std::wstring, ComPtr<IQovDocument>> byTitle;
    // Waits up to 600 times 50 ms, about 30 seconds. Looking up a title that is not there yet adds
    // a null entry, and the && keeps that null from reaching the file type call.
    for (int i = 0; i < 600 && !(byTitle[L"report"] && MorvekGetDocumentFileType(byTitle[L"report"].Get()) == L".docx");
         ++i) {
        ::Sleep(50);
        for (const auto& doc : At(L"/Imported/")) byTitle[MorvekGetDocumentTitle(doc.Get())] = doc;
    }
    EXPECT_EQ(At(L"/Imported/").size(), 3u);
    EXPECT_NE(MorvekGetDocumentText(byTitle[L"plain"].Get(), 0).find(L"plain words"), std::wstring::npos);
    // The words are split by a bold group in the RTF, so finding them together shows that the
    // markup was read and not copied.
    EXPECT_NE(MorvekGetDocumentText(byTitle[L"rich"].Get(), 0).find(L"rich words"), std::wstring::npos);
    ComPtr<IQovDocument> report = byTitle[L"report"];
    ASSERT_TRUE(report);
    EXPECT_EQ(MorvekGetDocumentFileType(report.Get()), L".docx");
    QovStringArray files;
    ASSERT_TRUE(MorvekGetDocumentAttachmentFileNames(report.Get(), files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(qtest::ReadBytes(files[0]), "PK office");
}

TEST_F(Entries, AnImportWithoutItsCommandFileFails) {
    // The / binds tighter than the +, so the folder and file name are joined first and the switch
    // is put in front.
    EXPECT_EQ(Run(L"MorvekImportFiles", L"/CommandFileName=" + m_dir / L"none.ini"), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
}

// Replaces whatever the clipboard held. An empty argument leaves its format out, so two empty ones
// leave the clipboard empty.
bool SetClipboard(const std::wstring& text, const std::string& html) {
    if (!::OpenClipboard(nullptr)) return false;
    ::EmptyClipboard();
    // Clipboard data must be in movable global memory. Once SetClipboardData accepts the block it
    // belongs to the system, so it is not freed here.
    auto put = [](UINT format, const void* bytes, size_t size) {
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(::GlobalLock(memory), bytes, size);
        ::GlobalUnlock(memory);
        ::SetClipboardData(format, memory);
    };
    // The size is in bytes and includes the terminating null: "ab" takes 6.
    if (!text.empty()) put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    if (!html.empty()) put(::RegisterClipboardFormatW(L"HTML Format"), html.c_str(), html.size() + 1);
    ::CloseClipboard();
    return true;
}

// CF_HTML with its byte offsets worked out.
std::string HtmlFormat(const std::string& fragment) {
    // The eight zeros of each field are overwritten in place, so the head keeps its length of 97
    // bytes and the offsets worked out from it stay right.
    const std::string head =
        "Version:0.9\r\nStartHTML:00000000\r\nEndHTML:00000000\r\nStartFragment:00000000\r\nEndFragment:00000000\r\n";
    const std::string before = "<html><body><!--StartFragment-->", after = "<!--EndFragment--></body></html>";
    std::string data = head + before + fragment + after;
    auto put = [&](const char* name, size_t value) {
        // The names are first met in the head, so the same words inside the fragment are not
        // touched.
        const size_t at = data.find(name) + std::strlen(name);
        const std::string digits = std::to_string(value);
        // Right-aligns the number in its field: 97 has two digits, so they go in at position 6 and
        // give 00000097.
        data.replace(at + 8 - digits.size(), digits.size(), digits);
    };
    put("StartHTML:", head.size());
    put("EndHTML:", data.size());
    // 97 for the head and 32 for the opening tags put the start at 129; the 23 bytes of the test's
    // fragment then end at 152.
    put("StartFragment:", head.size() + before.size());
    put("EndFragment:", head.size() + before.size() + fragment.size());
    return data;
}

TEST_F(Entries, PastedTextAndPagesBecomeNotesTitledByTheirFirstLine) {
    ASSERT_TRUE(MorvekSetSaveDestination(1));
    const std::wstring arguments = MorvekGetOwnerEntryArguments(nullptr, m_db.GetDatabasePath(), L"/Pasted/");
    // The angle brackets are plain text here and must come back as such, not vanish as a tag.
    ASSERT_TRUE(SetClipboard(L"First line\r\nsecond <line>", ""));
    EXPECT_EQ(Run(L"MorvekPasteToQov", arguments), S_OK);
    // Offers both formats at once; the title and body checked below can only come from the page.
    ASSERT_TRUE(SetClipboard(L"ignored when there is a page", HtmlFormat("<p>Page <b>part</b></p>")));
    EXPECT_EQ(Run(L"MorvekPasteToQov", arguments), S_OK);

    std::vector<ComPtr<IQovDocument>> docs = At(L"/Pasted/");
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(MorvekGetDocumentTitle(docs[0].Get()), L"First line");
    EXPECT_NE(MorvekGetDocumentText(docs[0].Get(), 0).find(L"second <line>"), std::wstring::npos);
    // The title is the page's text without its tags, while the body keeps them.
    EXPECT_EQ(MorvekGetDocumentTitle(docs[1].Get()), L"Page part");
    EXPECT_NE(MorvekGetDocumentBody(docs[1].Get()).find(L"<b>part</b>"), std::wstring::npos);

    ASSERT_TRUE(SetClipboard(L"", ""));
    qtest::LogTail log;
    // Nothing to paste is not an error: S_FALSE is a success code, and the log line gives the
    // reason.
    EXPECT_EQ(Run(L"MorvekPasteToQov", arguments), S_FALSE);
    EXPECT_TRUE(log.Has(L"MorvekPasteToQov: the clipboard holds nothing to paste"));
    MorvekSetSaveDestination(0);
}

TEST_F(Entries, AnEditedNoteIsTakenBackAndItsTempFileGoes) {
    ComPtr<IQovDocument> doc = NewDoc(L"/Work/", L"note");
    const std::wstring folder = QovGetTempPath() + std::to_wstring(::GetTickCount()) + L"\\";  // as the editing code
    ASSERT_TRUE(QovEnsurePathExists(folder));
    const std::wstring file = folder + L"1.htm";
    qtest::WriteBytes(file, "<html><body><p>changed elsewhere</p></body></html>");
    // The editor has ended already (no process): the file, saved after the line's time, is taken once.
    const std::wstring arguments = MorvekFormatArgumentLine(
        L"/DatabasePath=%1 /DocumentGUID=%2 /DocumentHtmlFileName=%3 /ProcessID=0 /FileModified=2001-01-01 00:00:00 "
        L"/DeleteFiles=1 /TextFile=0 /UTF8=0",
        {m_db.GetDatabasePath(), MorvekGetDocumentGUID(doc.Get()), file});
    EXPECT_EQ(Run(L"MorvekTrackDocument", arguments), S_OK);
    EXPECT_NE(MorvekGetDocumentBody(doc.Get()).find(L"<p>changed elsewhere</p>"), std::wstring::npos);
    // With /DeleteFiles=1 both the file and the folder made for it must be gone.
    EXPECT_FALSE(qtest::FileExists(file));
    EXPECT_FALSE(qtest::FolderExists(folder));

    // A file outside the temp folder is taken but never deleted on the line's word.
    const std::wstring kept = m_dir / L"kept.htm";
    qtest::WriteBytes(kept, "<p>kept</p>");
    qtest::LogTail log;
    // This line leaves out the process, the time and the format switches, and the file must still
    // be taken.
    EXPECT_EQ(Run(L"MorvekTrackDocument",
                  MorvekFormatArgumentLine(L"/DatabasePath=%1 /DocumentGUID=%2 /DocumentHtmlFileName=%3 /DeleteFiles=1",
                                           {m_db.GetDatabasePath(), MorvekGetDocumentGUID(doc.Get()), kept})),
              S_OK);
    EXPECT_TRUE(qtest::FileExists(kept));
    EXPECT_TRUE(log.Has(L"MorvekTrackDocument: the edited file is not in the temp folder and is kept: " + kept));
    // {x} is not a GUID, and the line names no file either.
    EXPECT_EQ(Run(L"MorvekTrackDocument", L"/DatabasePath=" + m_db.GetDatabasePath() + L" /DocumentGUID={x}"),
              E_INVALIDARG);
}

}  // namespace
