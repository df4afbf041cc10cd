// MorvekPasteToQov: what the clipboard holds becomes a new document: files are imported, a page
// fragment ("HTML Format") or a text becomes the body of a note titled by its first line.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/QovCommandLine.h"
#include "foundation/QovDataStore.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovSystem.h"
#include "foundation/QovTextFile.h"
#include "kbclient/QovToolsDll.h"
#include "product/MorvekControls/controls/ControlsEntries.h"
#include "product/MorvekControls/controls/ControlsKnowledgeBase.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

// What was on the clipboard, read while it was open.
struct ClipboardContent {
    // When this list is not empty, MorvekPasteToQov ignores the two other formats, so files win
    // over a page and a text.
    std::vector<std::wstring> files;
    std::string htmlFormat;  // CF_HTML: a UTF-8 text with byte offsets in its header
    std::wstring text;
};

// Twenty tries with a pause of 50 ms after each failure make about one second before it gives up.
bool OpenClipboardSoon() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::OpenClipboard(nullptr)) return true;
        ::Sleep(50);  // another program holds it for a moment
    }
    return false;
}

// The handles stay the clipboard's property: they are not freed here, and what they hold is copied
// before the clipboard is closed. A clipboard that cannot be opened gives the same empty content
// as an empty one.
ClipboardContent ReadClipboard() {
    ClipboardContent content;
    if (!OpenClipboardSoon()) return content;
    if (HANDLE drop = ::GetClipboardData(CF_HDROP)) {
        HDROP files = static_cast<HDROP>(drop);
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT count = ::DragQueryFileW(files, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            const UINT length = ::DragQueryFileW(files, i, nullptr, 0);
            // The length reported for a name leaves out its terminator, so the buffer takes one
            // more and is cut back afterwards: C:\a.txt reports 8, is read into 9 and ends as 8.
            std::wstring path(length + 1, L'\0');
            ::DragQueryFileW(files, i, path.data(), length + 1);
            path.resize(length);
            content.files.push_back(path);
        }
    }
    const UINT htmlFormat = ::RegisterClipboardFormatW(L"HTML Format");
    if (HANDLE html = ::GetClipboardData(htmlFormat)) {
        if (const char* bytes = static_cast<const char*>(::GlobalLock(html))) {
            // The block may be larger than the text or lack a terminator, so the search for the
            // zero stops at the block's size.
            content.htmlFormat.assign(bytes, strnlen(bytes, ::GlobalSize(html)));
            ::GlobalUnlock(html);
        }
    }
    if (HANDLE text = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* chars = static_cast<const wchar_t*>(::GlobalLock(text))) {
            // GlobalSize counts bytes while wcsnlen counts characters: a block of 20 bytes is
            // searched for at most 10.
            content.text.assign(chars, wcsnlen(chars, ::GlobalSize(text) / sizeof(wchar_t)));
            ::GlobalUnlock(text);
        }
    }
    ::CloseClipboard();
    return content;
}

// The offset after "<name>:" in the CF_HTML header; -1 when missing.
long HeaderOffset(const std::string& data, const char* name) {
    const size_t at = data.find(name);
    if (at == std::string::npos) return -1;
    // The number ends at the first character that is no digit, here the header's line break:
    // "StartFragment:0000000141" gives 141.
    return std::strtol(data.c_str() + at + std::strlen(name), nullptr, 10);
}

// The fragment of a CF_HTML text (the whole page when the fragment markers are missing).
std::wstring HtmlFragment(const std::string& data) {
    long start = HeaderOffset(data, "StartFragment:"), end = HeaderOffset(data, "EndFragment:");
    // Offsets that run backwards or past the data also lead to the whole page; if its offsets fail
    // the same test, the result is empty and the caller turns to the plain text.
    if (start < 0 || end < start || static_cast<size_t>(end) > data.size()) {
        start = HeaderOffset(data, "StartHTML:");
        end = HeaderOffset(data, "EndHTML:");
    }
    if (start < 0 || end < start || static_cast<size_t>(end) > data.size()) return std::wstring();
    // The offsets count UTF-8 bytes, so the cut has to come before the conversion: 141 to 170
    // takes 29 bytes, however many characters they make.
    return wstr::FromUtf8(std::string_view(data).substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

// A plain text as a page body, through the tools library's text page.
bool TextBody(const std::wstring& text, std::wstring& body) {
    const std::wstring file = QovGetProductTempPath() + std::to_wstring(::GetTickCount()) + L"_paste.txt";
    if (!QovSaveUnicodeTextFile(file, text)) return false;
    std::wstring page;
    // The conversion writes its page's path into page, from which the body is read; the text file
    // is deleted whether or not this works.
    const bool converted = MorvekGetToolsDll().ConvertToHtmlFile2(file.c_str(), QOVTOOLS_CONVERT_NO_OFFICE, page) &&
                           ControlsReadPageBody(page, body);
    ::DeleteFileW(file.c_str());
    return converted;
}

HRESULT PasteNote(IQovDatabase* database, const std::wstring& location, const std::wstring& body) {
    ComPtr<IDispatch> created;
    ComPtr<IQovDocument> document;
    if (FAILED(database->CreateDocument(CQovBstr(location), CQovBstr(L"Pasted"), &created)) ||
        FAILED(created.As(&document)) || FAILED(document->SetBody(CQovBstr(body), 0))) {
        MorvekLog(L"MorvekPasteToQov: failed to create the document in " + location);
        return E_FAIL;
    }
    CQovBstr text;
    document->GetText(0, text.Address());
    // The title is taken from the document's own text, so the body must be set before this.
    // Without a first line the title given at creation, "Pasted", stays.
    std::wstring title = QovGetFirstLine(text.Text());
    if (title.size() > 100) title.resize(100);
    if (!title.empty()) document->put_Title(CQovBstr(title));
    CQovBstr guid;
    document->get_GUID(guid.Address());
    ControlsNotifyDocumentChanged(guid.Text());
    return S_OK;
}

}  // namespace

CONTROLS_ENTRY MorvekPasteToQov(LPCWSTR arguments) {
    const QovStringArray items = ControlsEntryArguments(arguments);
    const std::wstring databasePath = QovGetCommandLineValue(items, L"DatabasePath");
    const std::wstring location = ControlsEntryLocation(L"MorvekPasteToQov", items);
    const ClipboardContent content = ReadClipboard();
    std::wstring body;
    if (content.files.empty() && !content.htmlFormat.empty()) body = HtmlFragment(content.htmlFormat);
    // The text is the second choice, used when there was no page or its fragment came out empty.
    if (content.files.empty() && body.empty() && !content.text.empty() && !TextBody(content.text, body)) {
        MorvekLog(L"MorvekPasteToQov: failed to turn the text into a page");
        return E_FAIL;
    }
    if (content.files.empty() && body.empty()) {
        MorvekLog(L"MorvekPasteToQov: the clipboard holds nothing to paste");
        return S_FALSE;
    }
    // The database is opened after the content is known, so the returns above have nothing to
    // close.
    ComPtr<IQovDatabase> database;
    HRESULT hr = ControlsOpenDatabase(databasePath, L"pasting", database);
    if (FAILED(hr)) return hr;
    if (content.files.empty()) {
        hr = PasteNote(database.Get(), location, body);
    } else {
        for (const std::wstring& file : content.files) {
            std::wstring guid;
            // One failed file does not stop the rest, and a later success does not clear the
            // error: if the second of three fails, the first and third are imported and the result
            // is E_FAIL.
            if (!ControlsImportFile(database.Get(), location, file, guid)) hr = E_FAIL;
        }
    }
    database->Close();
    return hr;
}
