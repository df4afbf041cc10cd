// The folder chooser and the common open and save dialogs.
#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <memory>
#include <new>

#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovShell.h"
#include "foundation/QovStringList.h"
#include "winlayer/strings.h"

namespace {

// Runs the system's folder, open and save dialogs and turns their buffers into paths. The file
// dialogs first convert the "|" filter to the system's form, then fill a common argument block,
// show the dialog and, once it succeeds, either add an extension or split a multiple selection.
// The overloads taking resource ids load the text and forward to the ones taking strings. The
// folder chooser remembers its last successful choice for the whole process and starts there when
// the caller names no folder.
constexpr size_t kStartFolderChars = 520;
constexpr DWORD kFileBufferChars = 1024;
constexpr size_t kFilterChars = 1024;
constexpr DWORD kOpenFlags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
constexpr DWORD kSaveFlags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;

std::wstring& LastBrowsedFolder() {
    static std::wstring folder;
    return folder;
}

// The data argument is the lParam set in BROWSEINFOW, here the start folder's text. The selection
// can be set only once the dialog exists, hence the wait for BFFM_INITIALIZED; TRUE says that a
// path is passed, not an item list.
int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM data) {
    const wchar_t* start = reinterpret_cast<const wchar_t*>(data);
    if (msg == BFFM_INITIALIZED && start && *start)
        ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start));
    return 0;
}

// Owner the active window, first filter chosen, no title and no initial folder.
OPENFILENAMEW DialogArguments(const std::wstring& systemFilter, wchar_t* file, DWORD fileChars, DWORD flags) {
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = ::GetActiveWindow();
    // Only pointers are stored: the filter string and the file buffer must outlive the dialog
    // call, so a temporary must not be passed as systemFilter.
    ofn.lpstrFilter = systemFilter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = fileChars;
    ofn.Flags = flags;
    return ofn;
}

}  // namespace

bool QovBrowseForFolder(HWND owner, const std::wstring& title, std::wstring& folder) {
    // The start folder's buffer holds 519 characters; a longer one is cut there.
    wchar_t start[kStartFolderChars] = {};
    const std::wstring& from = folder.empty() ? LastBrowsedFolder() : folder;
    from.copy(start, kStartFolderChars - 1);
    wchar_t display[MAX_PATH] = {};
    BROWSEINFOW info = {};
    info.hwndOwner = owner;
    info.pszDisplayName = display;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_NEWDIALOGSTYLE;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(start);
    PIDLIST_ABSOLUTE items = ::SHBrowseForFolderW(&info);
    if (!items) return false;
    wchar_t path[MAX_PATH] = {};
    // Virtual folders can be picked but have no file system path; they end here as false, with
    // folder and the remembered choice unchanged.
    bool ok = ::SHGetPathFromIDListW(items, path) && path[0];
    ::CoTaskMemFree(items);
    if (!ok) return false;
    folder = path;
    QovPathAddBackslash(folder);
    LastBrowsedFolder() = folder;
    return true;
}

bool QovBrowseForFolder(HWND owner, UINT titleId, std::wstring& folder) {
    return QovBrowseForFolder(owner, QovLoadString(titleId), folder);
}

// "Text|*.txt" becomes Text, NUL, *.txt and two NULs. The result holds NULs inside, so it must
// stay a counted string: a copy made through a plain pointer would end after the first name.
std::wstring QovMakeDialogFilter(const std::wstring& filter) {
    std::wstring out = filter.substr(0, kFilterChars);
    for (wchar_t& c : out)
        if (c == L'|') c = L'\0';
    // The list ends with an empty string: two terminators whatever the text ended with.
    out.append(2, L'\0');
    return out;
}

std::wstring QovAddFilterExtension(const std::wstring& path, const std::wstring& filter, DWORD filterIndex) {
    // A name ending in "." has no extension either.
    std::wstring ext = QovExtractFileExt(path);
    if ((!ext.empty() && ext != L".") || filterIndex == 0) return path;
    QovStringArray parts;
    QovSplitText(filter, L'|', parts);
    // Names and patterns alternate, so filter n has its pattern at 2n - 1. With "Text
    // files|*.txt|All files|*.*|", filter 1 gives part 1, "*.txt", and the path C:\a\note becomes
    // C:\a\note.txt.
    size_t part = 2 * static_cast<size_t>(filterIndex) - 1;
    if (part >= parts.size()) return path;
    // Leading stars only: "*.*" gives ".*", the pattern as written.
    return wstr::Trim(path, L".") + wstr::TrimLeft(parts[part], L"*");
}

bool QovSplitMultiSelection(const wchar_t* buffer, DWORD bufferLength, QovStringArray& paths) {
    QovStringArray parts;
    // An empty string ends the list, and the length bounds the scan when no terminator comes.
    // Folder C:\docs followed by a.txt and b.txt gives three parts and two paths. Results are
    // appended; paths is not cleared here.
    for (DWORD i = 0; i < bufferLength && buffer[i];) {
        DWORD end = i;
        while (end < bufferLength && buffer[end]) ++end;
        parts.emplace_back(buffer + i, end - i);
        i = end + 1;
    }
    if (parts.empty()) return false;
    // With a single file chosen, the dialog returns its full path, not a folder and a name.
    if (parts.size() == 1) {
        paths.push_back(parts[0]);
        return true;
    }
    // A root folder comes with its backslash already.
    std::wstring folder = parts[0];
    QovPathAddBackslash(folder);
    for (size_t i = 1; i < parts.size(); ++i) paths.push_back(folder + parts[i]);
    return true;
}

bool QovGetOpenFileName(std::wstring& path, bool open, const std::wstring& filter, const std::wstring& initialName,
                        const std::wstring& defaultExt) {
    wchar_t file[kFileBufferChars] = {};
    initialName.copy(file, kFileBufferChars - 1);
    std::wstring systemFilter = QovMakeDialogFilter(filter);
    OPENFILENAMEW ofn = DialogArguments(systemFilter, file, kFileBufferChars, open ? kOpenFlags : kSaveFlags);
    ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    BOOL ok = open ? ::GetOpenFileNameW(&ofn) : ::GetSaveFileNameW(&ofn);
    if (!ok) return false;
    // The dialog has written the user's chosen filter back into nFilterIndex. On cancel this line
    // is not reached and path keeps its text.
    path = QovAddFilterExtension(file, filter, ofn.nFilterIndex);
    return true;
}

bool QovGetOpenFileName(std::wstring& path, bool open, UINT filterId, const std::wstring& initialName) {
    // path carries the default extension in and the chosen file out, so the extension is kept in a
    // string of its own.
    std::wstring defaultExt = path;
    return QovGetOpenFileName(path, open, QovLoadString(filterId), initialName, defaultExt);
}

bool QovGetOpenFileNames(QovStringArray& paths, const std::wstring& filter, wchar_t* buffer, DWORD bufferLength) {
    paths.clear();
    if (!buffer || bufferLength < 2) return false;
    // The dialog reads the buffer as the initial file name, and the overload below passes
    // uninitialised memory; without this it would start from garbage.
    buffer[0] = L'\0';
    std::wstring systemFilter = QovMakeDialogFilter(filter);
    OPENFILENAMEW ofn = DialogArguments(systemFilter, buffer, bufferLength, kOpenFlags | OFN_ALLOWMULTISELECT);
    if (!::GetOpenFileNameW(&ofn)) return false;
    return QovSplitMultiSelection(buffer, bufferLength, paths);
}

bool QovGetOpenFileNames(QovStringArray& paths, const std::wstring& filter, int count) {
    if (count <= 0) {
        paths.clear();
        return false;
    }
    // The dialog takes a 32-bit length: a count beyond it is as good as no memory.
    DWORD chars = static_cast<DWORD>(count) <= MAXDWORD / 520 ? static_cast<DWORD>(count) * 520 : 0;
    std::unique_ptr<wchar_t[]> buffer(chars ? new (std::nothrow) wchar_t[chars] : nullptr);
    if (!buffer) {
        paths.clear();
        MorvekGetGlobal()->WriteLog(L"Out of memory!");
        return false;
    }
    return QovGetOpenFileNames(paths, filter, buffer.get(), chars);
}

bool QovGetOpenFileNames(QovStringArray& paths, UINT filterId, int count) {
    return QovGetOpenFileNames(paths, QovLoadString(filterId), count);
}
