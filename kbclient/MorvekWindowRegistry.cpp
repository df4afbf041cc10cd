#include "kbclient/MorvekWindowRegistry.h"

#include <cwchar>

#include "foundation/QovMd5.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovRegistry.h"
#include "foundation/QovTypes.h"
#include "kbclient/MorvekWindowHandle.h"
#include "winlayer/strings.h"

namespace {

constexpr wchar_t kDatabasePathValue[] = L"DatabasePath";
constexpr wchar_t kStopSyncValue[] = L"StopSync";
constexpr wchar_t kSyncDetailsName[] = L"SyncDetails";

// The file index of an existing folder: one for every path that reaches it.
bool FolderIndex(const std::wstring& folder, ULONGLONG& index) {
    HANDLE h = ::CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = ::GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    ::CloseHandle(h);
    // The volume serial number is left out: under Wine it differs between opens of one folder.
    if (ok) index = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return ok;
}

// Cuts the last level off a normalised folder ("c:\a\b\" to "c:\a\", level "b\"); false at its root.
bool CutLevel(std::wstring& folder, std::wstring& level) {
    if (folder.size() < 2) return false;
    const size_t cut = folder.find_last_of(L'\\', folder.size() - 2);
    if (cut == std::wstring::npos) return false;
    level = folder.substr(cut + 1);
    folder.resize(cut + 1);
    return true;
}

}  // namespace

std::wstring MorvekNormalizeDatabasePath(const std::wstring& databasePath) {
    std::wstring path = QovGetLongPath(databasePath);
    const size_t first = path.find_first_not_of(L'"');
    if (first == std::wstring::npos) {
        path.clear();
    } else {
        path = path.substr(first, path.find_last_not_of(L'"') - first + 1);
    }
    path = wstr::Lower(path);
    QovPathAddBackslash(path);
    return path;
}

BOOL MorvekIsSameFolder(const std::wstring& a, const std::wstring& b) {
    std::wstring folderA = MorvekNormalizeDatabasePath(a), folderB = MorvekNormalizeDatabasePath(b);
    if (folderA == folderB) return TRUE;
    // A missing folder has no long form nor index: up to the first level that is there, the levels
    // below it must be the same.
    std::wstring levelA, levelB;
    while (::GetFileAttributesW(folderA.c_str()) == INVALID_FILE_ATTRIBUTES)
        if (!CutLevel(folderA, levelA) || !CutLevel(folderB, levelB) || levelA != levelB) return FALSE;
    ULONGLONG indexA = 0, indexB = 0;
    return FolderIndex(folderA, indexA) && FolderIndex(folderB, indexB) && indexA == indexB;
}

std::wstring MorvekGetDatabaseRegKey(const std::wstring& databasePath) {
    return QovGetRegKeyPath() + L"\\MorvekDatabase_" + QovGetStringMD5Text(MorvekNormalizeDatabasePath(databasePath));
}

HWND MorvekGetDatabaseWindow(const std::wstring& databasePath, const std::wstring& windowName) {
    const std::wstring text =
        QovGetRegString(HKEY_CURRENT_USER, MorvekGetDatabaseRegKey(databasePath).c_str(), windowName.c_str(), L"");
    if (text.empty()) return nullptr;
    const long long value = std::wcstoll(text.c_str(), nullptr, 10);
    if (value == 0) return nullptr;
    // Stored as the 32-bit handle; writers of either sign convention give the same low 32 bits.
    HWND hwnd = MorvekWidenWindowHandle(static_cast<DWORD>(static_cast<unsigned long long>(value)));
    return ::IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL MorvekGetDatabaseWindows(const std::wstring& databasePath, std::vector<HWND>& windows) {
    QovStringArray names;
    QovEnumRegValues(HKEY_CURRENT_USER, MorvekGetDatabaseRegKey(databasePath).c_str(), names);
    for (const std::wstring& name : names) {
        if (wstr::EqualNoCase(name, kDatabasePathValue) || wstr::EqualNoCase(name, kStopSyncValue)) continue;
        if (HWND hwnd = MorvekGetDatabaseWindow(databasePath, name)) windows.push_back(hwnd);
    }
    return TRUE;
}

BOOL MorvekGetStopSync(const std::wstring& databasePath) {
    return QovGetRegBool(HKEY_CURRENT_USER, MorvekGetDatabaseRegKey(databasePath).c_str(), kStopSyncValue, FALSE);
}

BOOL MorvekSetStopSync(const std::wstring& databasePath, BOOL stop) {
    return QovWriteRegBool(HKEY_CURRENT_USER, MorvekGetDatabaseRegKey(databasePath).c_str(), kStopSyncValue, stop);
}

// CMorvekDatabaseWindow

CMorvekDatabaseWindow::~CMorvekDatabaseWindow() { Unregister(); }

BOOL CMorvekDatabaseWindow::Register(const std::wstring& databasePath, HWND hwnd, const std::wstring& windowName) {
    m_databasePath = databasePath;
    m_hwnd = MorvekNarrowWindowHandle(hwnd);
    m_windowName = windowName;
    const std::wstring key = MorvekGetDatabaseRegKey(databasePath);
    if (!QovWriteRegString(HKEY_CURRENT_USER, key.c_str(), kDatabasePathValue, databasePath.c_str())) return FALSE;
    const std::wstring handle = QovInt64ToStr(static_cast<long long>(static_cast<LONG>(m_hwnd)));
    return QovWriteRegString(HKEY_CURRENT_USER, key.c_str(), windowName.c_str(), handle.c_str());
}

BOOL CMorvekDatabaseWindow::Unregister() {
    // Without a name the delete would hit the key's default value.
    if (m_windowName.empty()) return FALSE;
    const std::wstring key = MorvekGetDatabaseRegKey(m_databasePath);
    if (!QovRegKeyExists(HKEY_CURRENT_USER, key.c_str())) return FALSE;
    return QovDeleteRegValue(HKEY_CURRENT_USER, key.c_str(), m_windowName.c_str());
}

BOOL CMorvekDatabaseWindow::ShowSyncDetailsWindow() {
    HWND hwnd = MorvekGetDatabaseWindow(m_databasePath, kSyncDetailsName);
    if (!hwnd) return FALSE;
    ::ShowWindow(hwnd, SW_SHOW);
    return ::SetForegroundWindow(hwnd);
}

BOOL CMorvekDatabaseWindow::RequestStopSync() { return MorvekSetStopSync(m_databasePath, TRUE); }
