/*
 * Takes paths apart, compares and repairs them, and finds, creates and deletes files and folders
 * through the Windows API. The extract functions share one splitter; creating a path and emptying
 * a folder share one root finder, which tells how much of a path is drive or share. Emptying a
 * folder passes a single gate first, then collects the names and removes them afterwards. The
 * program's own path and the per-user folders are kept in statics, and the folder lookups give an
 * ending separator so that a name can be appended directly.
 */
#include "foundation/QovPath.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <climits>
#include <cwchar>

#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "winlayer/strings.h"

namespace {

constexpr size_t kPieceMax = 260;  // the split buffers: a longer piece empties every piece
constexpr DWORD kLongBuf = 1024;

struct PathPieces {
    std::wstring drive, dir, name, ext;
};

bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }

// The split of _wsplitpath_s: a piece that does not fit its buffer empties them all, unless
// unbounded (for callers that must keep a long path rather than lose it).
PathPieces SplitPath(const std::wstring& path, bool unbounded = false) {
    // "C:\a.b\pack.tar.gz" splits into "C:", "\a.b\", "pack.tar" and ".gz"; joined in this order
    // the pieces give the path again.
    PathPieces p;
    size_t pos = 0;
    if (path.size() >= 2 && path[1] == L':') {
        p.drive = path.substr(0, 2);
        pos = 2;
    }
    size_t lastSep = std::wstring::npos;
    for (size_t i = pos; i < path.size(); ++i)
        if (IsSep(path[i])) lastSep = i;
    size_t nameStart = pos;
    if (lastSep != std::wstring::npos) {
        p.dir = path.substr(pos, lastSep + 1 - pos);
        nameStart = lastSep + 1;
    }
    std::wstring file = path.substr(nameStart);
    // Searched in the file part alone, so a dot in a folder name does not start an extension. A
    // name such as ".cfg" is all extension, with an empty title.
    size_t dot = file.rfind(L'.');
    if (dot != std::wstring::npos) {
        p.name = file.substr(0, dot);
        p.ext = file.substr(dot);
    } else {
        p.name = file;
    }
    if (unbounded) return p;
    // One character is kept for the ending zero, so 259 is the longest piece that survives.
    if (p.drive.size() >= kPieceMax || p.dir.size() >= kPieceMax || p.name.size() >= kPieceMax ||
        p.ext.size() >= kPieceMax)
        return PathPieces();
    return p;
}

void UpperFirst(std::wstring& s) {
    if (!s.empty()) s[0] = wstr::Upper(s.substr(0, 1))[0];
}

bool PathExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The text equals the decimal text of its own integer value ("7", "-3"; not "07", "+7", "").
bool IsCanonicalInt(const std::wstring& text) {
    if (text.empty() || text.size() > 11) return false;
    wchar_t* end = nullptr;
    long long v = std::wcstoll(text.c_str(), &end, 10);
    if (v < INT_MIN || v > INT_MAX) return false;
    // Writing the number back catches what the parser forgives: "07" and "7a" both read as 7 and
    // differ from "7".
    return std::to_wstring(v) == text;
}

// The root a path starts with ("C:\", "\\server\share\", "\"), or empty for a relative path.
// unc is set for "\\server\share\" roots.
std::wstring PathRoot(const std::wstring& path, bool* unc = nullptr) {
    if (unc) *unc = false;
    if (path.size() >= 2 && path[1] == L':') {
        if (path.size() >= 3 && IsSep(path[2])) return path.substr(0, 3);
        return std::wstring();  // "C:x" is relative to the drive's current folder
    }
    if (path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) {
        // In "\\srv\data\x" the separators are found at index 5 and 10, so the root is
        // "\\srv\data\".
        size_t server = path.find_first_of(L"\\/", 2);
        if (server == std::wstring::npos || server == 2) return std::wstring();
        size_t share = path.find_first_of(L"\\/", server + 1);
        if (share == server + 1) return std::wstring();
        if (unc) *unc = true;
        return share == std::wstring::npos ? path + L"\\" : path.substr(0, share + 1);
    }
    if (!path.empty() && IsSep(path[0])) return path.substr(0, 1);
    return std::wstring();
}

// Only an absolute folder below a drive or share root may be emptied: an empty, relative or root
// path would delete whatever the current folder or the whole volume holds.
bool IsDeletableFolder(const std::wstring& folder) {
    std::wstring f = wstr::Trim(folder);
    if (f.empty()) return false;
    std::wstring root = PathRoot(f);
    // A one-character root is "\", which depends on the current drive.
    if (root.empty() || root.size() == 1) return false;
    wchar_t full[kLongBuf];
    // Resolves "..", so "C:\a\.." becomes "C:\" and is refused below.
    DWORD n = ::GetFullPathNameW(f.c_str(), kLongBuf, full, nullptr);
    if (n == 0 || n >= kLongBuf) return false;
    std::wstring canon(full);
    // Long-path prefixes hide the real root: "\\?\UNC\srv\share\" is a share root too.
    if (wstr::StartsWithNoCase(canon, L"\\\\?\\UNC\\"))
        canon = L"\\\\" + canon.substr(8);
    else if (wstr::StartsWith(canon, L"\\\\?\\") || wstr::StartsWith(canon, L"\\\\.\\"))
        canon = canon.substr(4);
    root = PathRoot(canon);
    if (root.empty()) return false;
    // Separators at the end are left out of both lengths: "C:\" compares 2 with 2 and is refused,
    // "C:\tmp\" compares 6 with 2 and passes.
    return wstr::TrimRight(canon, L"\\/").size() > wstr::TrimRight(root, L"\\/").size();
}

std::wstring WithBackslash(std::wstring folder) {
    QovPathAddBackslash(folder);
    return folder;
}

bool IsHidden(const WIN32_FIND_DATAW& fd) { return (fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0; }
bool IsDots(const WIN32_FIND_DATAW& fd) {
    return wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0;
}

// Calls visit for every entry of the folder but "." and "..".
template <typename Visit>
void ForEachEntry(const std::wstring& folder, Visit visit) {
    WIN32_FIND_DATAW fd{};
    // The folder must end with a separator, or be empty for the current folder. The search handle
    // stays open while visit runs, so a recursive visit holds one handle per level.
    HANDLE h = ::FindFirstFileW((folder + L"*.*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (!IsDots(fd)) visit(fd);
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
}

// Gives the folder with an ending separator, or an empty text when the shell has no answer, which
// lets each caller choose its own fallback. The call expects a buffer of MAX_PATH characters.
std::wstring ShellFolder(int csidl, bool upperDrive) {
    wchar_t buf[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf)) || !buf[0])
        return std::wstring();
    std::wstring r(buf);
    if (upperDrive) UpperFirst(r);
    QovPathAddBackslash(r);
    return r;
}

// A process-wide cache that is filled by the first call that finds it empty.
template <typename Fill>
std::wstring Cached(std::wstring& cache, Fill fill) {
    // An empty answer is not kept, so the lookup runs again on the next call.
    if (cache.empty()) cache = fill();
    return cache;
}

std::wstring LookUpAppFileName() {
    wchar_t module[kLongBuf] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, module, kLongBuf);
    if (n == 0 || n >= kLongBuf) return std::wstring();
    wchar_t longName[kLongBuf] = {};
    DWORD m = ::GetLongPathNameW(module, longName, kLongBuf);
    // Never empty when the module path is known: callers build DLL paths on it.
    std::wstring r = (m == 0 || m >= kLongBuf) ? std::wstring(module) : std::wstring(longName);
    UpperFirst(r);
    return r;
}

}  // namespace

// ---- Program file and folder ----

// Looked up once: the program file does not move while it runs, and under Wine the long-path lookup
// walks every folder of the path (once per created object, it was most of a save's time).
std::wstring QovGetAppFileName() {
    static const std::wstring name = LookUpAppFileName();
    return name;
}

std::wstring QovGetAppPath() {
    static const std::wstring path = QovExtractFilePath(QovGetAppFileName());
    return path;
}

std::wstring QovGetModulePath(HMODULE module) {
    wchar_t buf[kLongBuf] = {};
    DWORD n = ::GetModuleFileNameW(module, buf, kLongBuf);
    if (n == 0 || n >= kLongBuf) return std::wstring();
    return QovExtractFilePath(buf);
}

// ---- Path pieces ----

std::wstring QovExtractFilePath(const std::wstring& path) {
    PathPieces p = SplitPath(path);
    return p.drive + p.dir;
}

std::wstring QovExtractFileName(const std::wstring& path) {
    PathPieces p = SplitPath(path);
    return p.name + p.ext;
}

std::wstring QovExtractFileExt(const std::wstring& path) { return SplitPath(path).ext; }

std::wstring QovExtractFileTitle(const std::wstring& path) { return SplitPath(path).name; }

std::wstring QovChangeFileExt(const std::wstring& path, const std::wstring& extWithDot) {
    PathPieces p = SplitPath(path);
    return p.drive + p.dir + p.name + extWithDot;
}

std::wstring QovExtractLastPathName(const std::wstring& path) {
    std::wstring p = path;
    QovPathRemoveBackslash(p);
    return QovExtractFileName(p);
}

void QovGetParentPath(std::wstring& path) {
    // "C:\a\b\" becomes "C:\a\b" and then "C:\a\". Without the first step the same folder would
    // come back.
    QovPathRemoveBackslash(path);
    path = QovExtractFilePath(path);
}

void QovPathAddBackslash(std::wstring& path) {
    // Adding to an empty text would turn the current folder into the root of the drive.
    if (!path.empty() && !IsSep(path.back())) path += L'\\';
}

void QovPathRemoveBackslash(std::wstring& path) {
    if (!path.empty() && IsSep(path.back())) path.pop_back();
}

std::wstring QovGetLongPath(const std::wstring& path) {
    wchar_t buf[kLongBuf] = {};
    DWORD n = ::GetLongPathNameW(path.c_str(), buf, kLongBuf);
    return (n == 0 || n >= kLongBuf) ? path : std::wstring(buf);
}

std::wstring QovGetShortPath(const std::wstring& path) {
    wchar_t buf[kLongBuf] = {};
    DWORD n = ::GetShortPathNameW(path.c_str(), buf, kLongBuf);
    return (n == 0 || n >= kLongBuf) ? path : std::wstring(buf);
}

int QovComparePath(const std::wstring& a, const std::wstring& b) {
    // Brings short 8.3 names to their long form, so both spellings of one file compare equal. The
    // lookup needs a path that exists; others are compared as given.
    std::wstring la = QovGetLongPath(a), lb = QovGetLongPath(b);
    QovPathRemoveBackslash(la);
    QovPathRemoveBackslash(lb);
    int r = wstr::CompareNoCase(la, lb);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool QovTrimQuotes(wchar_t* buffer) {
    if (!buffer || !buffer[0]) return false;
    ::StrTrimW(buffer, L" \"");
    return buffer[0] != 0;
}

std::wstring QovTrimQuotesCopy(const std::wstring& text) {
    if (text.size() >= kLongBuf) return std::wstring();
    wchar_t buf[kLongBuf] = {};
    wcsncpy(buf, text.c_str(), kLongBuf - 1);
    return QovTrimQuotes(buf) ? std::wstring(buf) : std::wstring();
}

// ---- Files ----

bool QovIsFileExists(const std::wstring& path) {
    return ::PathFileExistsW(path.c_str()) && !IsDirectory(path);
}

bool QovFindFile(const std::wstring& path, WIN32_FIND_DATAW& data) {
    ZeroMemory(&data, sizeof(data));
    HANDLE h = ::FindFirstFileW(path.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::FindClose(h);
    return true;
}

// 0 stands for a missing file and a folder as well as for an empty file, so it does not tell
// whether the file exists.
DWORD QovGetFileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return 0;
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
    return d.nFileSizeLow;
}

namespace {
CQovDateTime FileTime(const std::wstring& path, bool created) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d))
        return CQovDateTime(2000, 1, 1, 0, 0, 0);
    return CQovDateTime(created ? d.ftCreationTime : d.ftLastWriteTime);
}
}  // namespace

CQovDateTime QovGetFileModifiedTime(const std::wstring& path) { return FileTime(path, false); }
CQovDateTime QovGetFileCreatedTime(const std::wstring& path) { return FileTime(path, true); }

namespace {
constexpr std::wstring_view kForbidden = L"/\"?:*|<>\r\n\t,%'";
}

bool QovIsValidFileName(const std::wstring& name) {
    return name.size() < 260 && name.find_first_of(kForbidden) == std::wstring::npos;
}

void QovMakeValidFileName(std::wstring& name) {
    // A valid name stays exactly as it is, doubled hyphens and outer blanks included.
    if (QovIsValidFileName(name)) return;
    if (name.size() >= 260) name.resize(259);
    for (wchar_t& c : name)
        if (kForbidden.find(c) != std::wstring_view::npos) c = L'-';
    while (name.find(L"--") != std::wstring::npos) wstr::ReplaceAll(name, L"--", L"-");
    // Blanks go first, because they could hide a hyphen at the end. A name of forbidden characters
    // alone ends up empty.
    name = wstr::Trim(wstr::Trim(name), L"-");
}

std::wstring QovGetValidFileName(const std::wstring& name) {
    std::wstring r = name;
    QovMakeValidFileName(r);
    return r;
}

void QovMakeValidFileTitle(std::wstring& name, int maxTitle) {
    QovMakeValidFileName(name);
    std::wstring title = QovExtractFileTitle(name);
    if (static_cast<int>(title.size()) > maxTitle)
        name = title.substr(0, maxTitle < 0 ? 0 : maxTitle) + QovExtractFileExt(name);
}

void QovLimitFileNameLength(std::wstring& name, int maxLength) {
    QovMakeValidFileName(name);
    // The title gets what the extension leaves: with maxLength 10, "abcdefgh.txt" keeps 10 - 4 = 6
    // characters and becomes "abcdef.txt". An extension longer than the limit makes the room
    // negative, which empties the title.
    if (static_cast<int>(name.size()) > maxLength)
        QovMakeValidFileTitle(name, maxLength - static_cast<int>(QovExtractFileExt(name).size()));
}

void QovMakeUniqueFileName(std::wstring& path) {
    // Overlong paths are what the length rule is for, so they must not split into nothing.
    PathPieces p = SplitPath(path, true);
    std::wstring folder = p.drive + p.dir, title = p.name, ext = p.ext;
    if (path.size() > 249) {
        // Aims at 250 characters in all: a folder of 200 and an extension of 4 leave 46 for the
        // title. A suffix such as "_2" comes on top of that.
        int room = 250 - static_cast<int>(folder.size()) - static_cast<int>(ext.size());
        if (room > 0) {
            if (static_cast<int>(title.size()) >= room) title.resize(room);
        } else {
            // Folder and extension use up the limit by themselves, so shortening the title cannot
            // help; a short title from the tick count is used.
            MorvekGetGlobal()->WriteLog(QovFormatMessage1(L"File name is too long: %1", path));
            title = std::to_wstring(::GetTickCount());
        }
        path = folder + title + ext;
    }
    if (!PathExists(path)) return;
    size_t us = title.rfind(L'_');
    // Drops an earlier number so that suffixes do not pile up: a taken "log_2.txt" goes back to
    // "log" and on to "log_3.txt" if that is free. "log_07" is not canonical and becomes
    // "log_07_2".
    if (us != std::wstring::npos && IsCanonicalInt(title.substr(us + 1))) title.resize(us);
    for (int n = 2;; ++n) {
        path = wstr::Format(L"%ls%ls_%d%ls", folder.c_str(), title.c_str(), n, ext.c_str());
        if (!PathExists(path)) return;
    }
}

bool QovMakeUniqueFolderName(std::wstring& folder) {
    if (!IsDirectory(folder)) return false;
    // The splitter would see an empty name behind the ending separator, so it comes off first and
    // goes back on afterwards: "C:\out\" becomes "C:\out_2\".
    QovPathRemoveBackslash(folder);
    QovMakeUniqueFileName(folder);
    folder += L'\\';
    return true;
}

// ---- Folders ----

bool QovCreateDirectory(const std::wstring& path) {
    // Makes one level only, so the parent must exist. Whatever already has that name counts as
    // success.
    return PathExists(path) || ::CreateDirectoryW(path.c_str(), nullptr);
}

bool QovEnsurePathExists(const std::wstring& folder) {
    std::wstring path = folder;
    wstr::ReplaceAll(path, L"/", L"\\");
    bool unc = false;
    std::wstring built = PathRoot(path, &unc);
    // For "\\srv\data" PathRoot adds a separator, which makes the root longer than the path;
    // substr would throw for a start beyond the end.
    std::wstring rest = path.substr(std::min(built.size(), path.size()));
    if (built.empty()) {
        // Relative or a bare drive ("C:"): the first piece is the level that is never created.
        size_t sep = rest.find(L'\\');
        built = (sep == std::wstring::npos ? rest : rest.substr(0, sep)) + L"\\";
        rest = sep == std::wstring::npos ? std::wstring() : rest.substr(sep + 1);
    }
    // A share's root cannot be created; it either answers or the path is unreachable.
    if (unc && !PathExists(built)) return false;
    size_t start = 0;
    while (start < rest.size()) {
        size_t sep = rest.find(L'\\', start);
        std::wstring piece = rest.substr(start, sep == std::wstring::npos ? std::wstring::npos : sep - start);
        start = sep == std::wstring::npos ? rest.size() : sep + 1;
        if (piece.empty()) continue;
        built += piece + L"\\";
        if (!QovCreateDirectory(built)) return false;
    }
    return true;
}

bool QovEnsurePathExists(const wchar_t* folder) { return QovEnsurePathExists(wstr::FromPtr(folder)); }

void QovEnumFiles(const std::wstring& folder, const std::wstring& filter, QovStringArray& out,
                  UINT flags) {
    std::wstring base = WithBackslash(folder);
    bool all = wstr::EqualNoCase(filter, L"*.*");
    // The closing semicolon makes the last pattern end like the others, so ".do" does not match
    // inside "*.doc;".
    std::wstring patterns = filter + L";";
    ForEachEntry(base, [&](const WIN32_FIND_DATAW& fd) {
        // Folders are handled before the hidden test, so a recursive search also enters hidden
        // folders.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (flags & QOV_ENUM_RECURSIVE) QovEnumFiles(base + fd.cFileName + L"\\", filter, out, flags);
            return;
        }
        if (IsHidden(fd) && !(flags & QOV_ENUM_INCLUDE_HIDDEN)) return;
        std::wstring ext = QovExtractFileExt(fd.cFileName);
        if (all || (!ext.empty() && wstr::FindNoCase(patterns, L"*" + ext + L";") != std::wstring::npos))
            out.push_back(base + fd.cFileName);
    });
}

void QovEnumFolders(const std::wstring& folder, QovStringArray& out, UINT flags) {
    std::wstring base = WithBackslash(folder);
    ForEachEntry(base, [&](const WIN32_FIND_DATAW& fd) {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return;
        if (IsHidden(fd) && !(flags & QOV_ENUM_INCLUDE_HIDDEN)) return;
        std::wstring sub = QovGetLongPath(base + fd.cFileName);
        // A parent goes in before its children; the unsorted deletion below relies on this order.
        out.push_back(sub);
        if (flags & QOV_ENUM_RECURSIVE) QovEnumFolders(sub, out, flags);
    });
}

void QovDeleteFolderContents(const std::wstring& folder) {
    if (!IsDeletableFolder(folder)) return;
    std::wstring from = WithBackslash(folder) + L"*.*";
    from.push_back(L'\0');  // the list ends with two zeros; c_str() adds the second
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // No error dialog either: this runs at exit and in unattended runs.
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    ::SHFileOperationW(&op);
}

void QovDeleteFolder(const std::wstring& folder) {
    // Tested here too, because RemoveDirectoryW would still run on a folder that
    // QovDeleteFolderContents refuses.
    if (!IsDeletableFolder(folder)) return;
    QovDeleteFolderContents(folder);
    ::RemoveDirectoryW(folder.c_str());
}

namespace {
// Deletes the files below the folder and removes its sub-folders in the given order, last first.
void DeleteFilesAndSubFolders(const std::wstring& folder, bool sorted) {
    QovStringArray files, folders;
    // Hidden files and folders are not listed, so they stay, and with them the folders that hold
    // them, since RemoveDirectoryW takes only empty ones.
    QovEnumFiles(folder, L"*.*", files, QOV_ENUM_RECURSIVE);
    for (const auto& f : files) ::DeleteFileW(f.c_str());
    QovEnumFolders(folder, folders, QOV_ENUM_RECURSIVE);
    // A parent's path is the beginning of its children's paths and sorts before them, so the
    // reverse walk meets the children first.
    if (sorted) std::sort(folders.begin(), folders.end());
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) ::RemoveDirectoryW(it->c_str());
}
}  // namespace

void QovDeleteFolderTree(const std::wstring& folder) {
    if (!IsDeletableFolder(folder)) return;
    DeleteFilesAndSubFolders(folder, false);
    // Hands the rest to the shell, including entries the first pass did not list; the folder
    // itself stays.
    QovDeleteFolderContents(folder);
}

bool QovDeleteFolderTreeSorted(const std::wstring& folder) {
    if (IsDeletableFolder(folder)) DeleteFilesAndSubFolders(folder, true);
    return true;
}

bool QovRemoveEmptySubFolders(const std::wstring& folder) {
    QovStringArray subs;
    QovEnumFolders(folder, subs, 0);
    for (const auto& sub : subs) {
        QovStringArray files;
        QovEnumFiles(sub, L"*.*", files, QOV_ENUM_RECURSIVE);
        // Only files count: a sub-folder holding nothing but empty folders is removed with them. A
        // hidden file is not listed, yet it keeps its folder, because RemoveDirectoryW fails while
        // something is left inside.
        if (!files.empty()) continue;
        QovDeleteFolderTreeSorted(sub);
        ::RemoveDirectoryW(sub.c_str());
    }
    return true;
}

// ---- Special folders ----

std::wstring QovGetMyDocumentsPath() {
    static std::wstring cache;
    return Cached(cache, [] {
        std::wstring r = ShellFolder(CSIDL_PERSONAL | CSIDL_FLAG_CREATE, true);
        // The program's folder stands in when the shell has no answer, and the cache then keeps it
        // for the rest of the run.
        return r.empty() ? QovGetAppPath() : r;
    });
}

std::wstring QovGetAppDataPath() {
    static std::wstring cache;
    return Cached(cache, [] {
        std::wstring r = ShellFolder(CSIDL_APPDATA | CSIDL_FLAG_CREATE, true);
        return r.empty() ? QovGetAppPath() : r;
    });
}

std::wstring QovGetLocalAppDataLowPath() {
    static std::wstring cache;
    return Cached(cache, [] {
        // Only on systems whose shell has the call; shell32 is not loaded for it.
        HMODULE shell = ::GetModuleHandleW(L"shell32.dll");
        // There is no fallback to the program's folder here, so callers must expect an empty text.
        if (!shell) return std::wstring();
        using Fn = HRESULT(WINAPI*)(REFGUID, DWORD, HANDLE, PWSTR*);
        auto fn = reinterpret_cast<Fn>(::GetProcAddress(shell, "SHGetKnownFolderPath"));
        if (!fn) return std::wstring();
        static const GUID kLocalAppDataLow = {
            0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};
        // The call allocates this text and leaves freeing it to the caller; CoTaskMemFree accepts
        // null, so a failed call needs no branch.
        PWSTR raw = nullptr;
        std::wstring r;
        if (SUCCEEDED(fn(kLocalAppDataLow, 0, nullptr, &raw)) && raw) r = raw;
        ::CoTaskMemFree(raw);
        if (r.empty()) return r;
        QovPathAddBackslash(r);
        QovEnsurePathExists(r);
        return r;
    });
}

std::wstring QovGetUserProfilePath() {
    static std::wstring cache;
    return Cached(cache, [] { return ShellFolder(CSIDL_PROFILE, true); });
}

// Gives the Program Files folder; unlike the per-user folders it is looked up on each call.
std::wstring QovGetSpecialFolderPath() {
    wchar_t buf[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(nullptr, buf, CSIDL_PROGRAM_FILES, TRUE) || !buf[0])
        return std::wstring();
    return WithBackslash(buf);
}

namespace {
template <typename Call>
std::wstring SystemFolder(Call call) {
    wchar_t buf[kLongBuf] = {};
    UINT n = call(buf, kLongBuf);
    // When the buffer is too small these calls answer with the length they need, so 1024 or more
    // means that buf holds no usable text.
    if (n == 0 || n >= kLongBuf) return std::wstring();
    return WithBackslash(buf);
}
}  // namespace

std::wstring QovGetTempPath() {
    // GetTempPathW takes the size before the buffer, the two calls below take it after; the
    // lambdas hide the difference from SystemFolder.
    return SystemFolder([](wchar_t* b, UINT n) { return ::GetTempPathW(n, b); });
}
std::wstring QovGetSystemPath() {
    return SystemFolder([](wchar_t* b, UINT n) { return ::GetSystemDirectoryW(b, n); });
}
std::wstring QovGetWindowsPath() {
    return SystemFolder([](wchar_t* b, UINT n) { return ::GetWindowsDirectoryW(b, n); });
}
