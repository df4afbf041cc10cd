// MorvekTrackDocument: while another program edits a note in a file, every save of the file is
// taken back into the note; when the program ends the file goes (when asked, and only a file of the
// shape the editing code writes into the temp folder).
#include <windows.h>

#include "foundation/QovCommandLine.h"
#include "foundation/QovDateTime.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovMd5.h"
#include "foundation/QovPath.h"
#include "kbclient/QovToolsDll.h"
#include "product/MorvekControls/controls/ControlsEntries.h"
#include "product/MorvekControls/controls/ControlsKnowledgeBase.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

// How often the file is looked at while the editor runs.
constexpr DWORD kPollMs = 500;

struct TrackedFile {
    std::wstring path;
    bool text = false;
    bool utf8 = false;
};

BOOL ReadBody(const TrackedFile& file, std::wstring& body) {
    if (!file.text) return ControlsReadPageBody(file.path, body);
    std::wstring page;
    const int flags = QOVTOOLS_CONVERT_NO_OFFICE | (file.utf8 ? QOVTOOLS_CONVERT_UTF8 : 0);
    return MorvekGetToolsDll().ConvertToHtmlFile2(file.path.c_str(), flags, page) && ControlsReadPageBody(page, body);
}

// Takes the file into the note when its content differs from the last one taken; true when taken.
bool TakeChanges(IQovDocument* document, const std::wstring& guid, const TrackedFile& file, std::wstring& lastHash) {
    const std::wstring hash = QovGetFileMD5Text(file.path);
    if (hash.empty() || hash == lastHash) return false;
    std::wstring body;
    if (!ReadBody(file, body)) {
        MorvekLog(L"MorvekTrackDocument: cannot read the edited file " + file.path);
        return false;
    }
    if (FAILED(document->SetBody(CQovBstr(body), 0))) {
        MorvekLog(L"MorvekTrackDocument: cannot save the note " + guid);
        return false;
    }
    lastHash = hash;
    ControlsNotifyDocumentChanged(guid);
    return true;
}

bool IsNumber(const std::wstring& text) {
    return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos;
}

// The editing code writes <temp><number>\<number>.htm or .txt; nothing else is deleted on a command
// line's word.
void DeleteTempFile(const std::wstring& path) {
    std::wstring folder = QovExtractFilePath(path);
    const std::wstring ext = wstr::Lower(QovExtractFileExt(path));
    std::wstring parent = folder;
    QovGetParentPath(parent);
    if (!wstr::EqualNoCase(parent, QovGetTempPath()) || !IsNumber(QovExtractLastPathName(folder)) ||
        !IsNumber(QovExtractFileTitle(path)) || (ext != L".htm" && ext != L".txt")) {
        MorvekLog(L"MorvekTrackDocument: the edited file is not in the temp folder and is kept: " + path);
        return;
    }
    ::DeleteFileW(path.c_str());
    ::RemoveDirectoryW(folder.c_str());  // only when nothing else is in it
}

}  // namespace

CONTROLS_ENTRY MorvekTrackDocument(LPCWSTR arguments) {
    const QovStringArray items = ControlsEntryArguments(arguments);
    const std::wstring databasePath = QovGetCommandLineValue(items, L"DatabasePath");
    const std::wstring guid = QovGetCommandLineValue(items, L"DocumentGUID");
    TrackedFile file;
    file.path = QovGetCommandLineValue(items, L"DocumentHtmlFileName");
    file.text = QovGetCommandLineBool(items, L"TextFile", FALSE) != FALSE;
    file.utf8 = QovGetCommandLineBool(items, L"UTF8", FALSE) != FALSE;
    const int processId = QovGetCommandLineInt(items, L"ProcessID", 0);
    const std::wstring modified = QovGetCommandLineValue(items, L"FileModified");
    const BOOL deleteFiles = QovGetCommandLineBool(items, L"DeleteFiles", FALSE);
    if (guid.empty() || file.path.empty() || !QovIsFileExists(file.path)) {
        MorvekLog(L"MorvekTrackDocument: no document or no edited file: " + file.path);
        return E_INVALIDARG;
    }
    ComPtr<IQovDatabase> database;
    HRESULT hr = ControlsOpenDatabase(databasePath, L"tracking a document", database);
    if (FAILED(hr)) return hr;
    ComPtr<IDispatch> found;
    ComPtr<IQovDocument> document;
    if (FAILED(database->GetDocumentByGUID(CQovBstr(guid), &found)) || !found || FAILED(found.As(&document))) {
        MorvekLog(L"MorvekTrackDocument: no such document: " + guid);
        database->Close();
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    // The file as it was handed over is the note already; a file saved since then is taken at once.
    std::wstring lastHash;
    if (QovDateTimeToString(QovGetFileModifiedTime(file.path)) == modified) lastHash = QovGetFileMD5Text(file.path);
    HANDLE process = processId > 0 ? ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId)) : nullptr;
    if (process) {
        while (::WaitForSingleObject(process, kPollMs) == WAIT_TIMEOUT) TakeChanges(document.Get(), guid, file, lastHash);
        ::CloseHandle(process);
    }
    TakeChanges(document.Get(), guid, file, lastHash);
    if (deleteFiles) DeleteTempFile(file.path);
    database->Close();
    return S_OK;
}
