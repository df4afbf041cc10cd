#include "foundation/QovFolderIdentity.h"

#include <cstring>

#include "foundation/QovPath.h"
#include "winlayer/strings.h"

namespace {

constexpr DWORD kPathChars = 32768;

// FILE_ID_INFO and FileIdInfo, newer than the Windows version the build declares.
struct FileIdInfoData {
    ULONGLONG volumeSerialNumber;
    BYTE fileId[16];
};
constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);

std::wstring TrimQuotes(const std::wstring& path) {
    const size_t first = path.find_first_not_of(L'"');
    if (first == std::wstring::npos) return std::wstring();
    return path.substr(first, path.find_last_not_of(L'"') - first + 1);
}

// Cuts the last level off a folder that ends with a backslash ("c:\a\b\" to "c:\a\", level "b\");
// false at its root.
bool CutLevel(std::wstring& folder, std::wstring& level) {
    if (folder.size() < 2) return false;
    const size_t cut = folder.find_last_of(L'\\', folder.size() - 2);
    if (cut == std::wstring::npos) return false;
    level = folder.substr(cut + 1);
    folder.resize(cut + 1);
    return true;
}

// "\\?\C:\a" as "C:\a", "\\?\UNC\server\share\a" as "\\server\share\a".
std::wstring WithoutPrefix(const std::wstring& path) {
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
    if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
    return path;
}

// The volume, index and final path of an existing folder (or file) through one handle.
void ReadExisting(const std::wstring& folder, QovFolderIdentity& id) {
    id.text = QovNormalizeFolderText(folder);
    HANDLE h = ::CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    // The volume and index of one open: the 64-bit serial and 128-bit index where the system gives
    // them, the older 32-bit serial otherwise. Under Wine the serial is that of the drive letter the
    // file is best reached by, and 0 where no drive's root is on its file system.
    FileIdInfoData ids{};
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandleEx(h, kFileIdInfo, &ids, sizeof(ids))) {
        id.indexed = true;
        id.volume = ids.volumeSerialNumber;
        memcpy(&id.indexLow, ids.fileId, sizeof(ULONGLONG));
        memcpy(&id.indexHigh, ids.fileId + sizeof(ULONGLONG), sizeof(ULONGLONG));
    } else if (::GetFileInformationByHandle(h, &info)) {
        id.indexed = true;
        id.volume = info.dwVolumeSerialNumber;
        id.indexLow = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    std::wstring final(kPathChars, L'\0');
    const DWORD n = ::GetFinalPathNameByHandleW(h, final.data(), kPathChars, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(h);
    if (n == 0 || n >= kPathChars) return;
    final.resize(n);
    id.text = wstr::Lower(WithoutPrefix(final));
    QovPathAddBackslash(id.text);
}

}  // namespace

std::wstring QovGetFullFolderPath(const std::wstring& path) {
    if (path.empty()) return path;
    std::wstring full(kPathChars, L'\0');
    const DWORD n = ::GetFullPathNameW(path.c_str(), kPathChars, full.data(), nullptr);
    if (n == 0 || n >= kPathChars) return path;
    full.resize(n);
    return full;
}

std::wstring QovNormalizeFolderText(const std::wstring& path) {
    std::wstring text = wstr::Lower(TrimQuotes(QovGetLongPath(path)));
    QovPathAddBackslash(text);
    return text;
}

QovFolderIdentity QovGetFolderIdentity(const std::wstring& path) {
    QovFolderIdentity id;
    std::wstring folder = QovGetFullFolderPath(TrimQuotes(path));
    if (folder.empty()) return id;
    QovPathAddBackslash(folder);
    // A missing folder (a drive not connected, a folder a first start makes) is known by its deepest
    // existing level and the levels below that.
    std::wstring level;
    while (::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (!CutLevel(folder, level)) {
            id.missing = wstr::Lower(id.missing);
            id.text = QovNormalizeFolderText(folder) + id.missing;
            return id;
        }
        id.missing = level + id.missing;
    }
    id.missing = wstr::Lower(id.missing);
    ReadExisting(folder, id);
    id.text += id.missing;
    return id;
}

bool QovIsSameFolderIdentity(const QovFolderIdentity& a, const QovFolderIdentity& b) {
    if (!a.text.empty() && a.text == b.text) return true;
    // One folder by two final paths (a volume mounted twice): its index on one volume. A volume the
    // system does not tell is no volume: two mounts give the same indexes to folders made alike.
    return a.indexed && b.indexed && a.volume != 0 && a.volume == b.volume && a.indexLow == b.indexLow &&
           a.indexHigh == b.indexHigh && a.missing == b.missing;
}

bool QovIsSameFolder(const std::wstring& a, const std::wstring& b) {
    return QovIsSameFolderIdentity(QovGetFolderIdentity(a), QovGetFolderIdentity(b));
}

std::wstring QovGetFolderKeyText(const std::wstring& path) { return QovGetFolderIdentity(path).text; }
