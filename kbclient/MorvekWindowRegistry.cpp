/*
 * Publishes window handles as named values under a registry key of the knowledge base's folder,
 * and finds them again from any program of the same user. Writers use the folder's own key;
 * readers go through ReadKeys, which may add a second, older one. Each stored handle passes
 * through LiveWindow, so values left by windows that are gone are passed over, not deleted. The
 * request to stop a sync is a flag in the same keys. CMorvekDatabaseWindow holds one registration,
 * and its Register has to come before its other calls, which use the path, name and key stored
 * there.
 */
#include "kbclient/MorvekWindowRegistry.h"

#include <algorithm>
#include <cwchar>

#include "foundation/QovFolderIdentity.h"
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

std::wstring KeyNamedBy(const std::wstring& folderText) {
    return QovGetRegKeyPath() + L"\\MorvekDatabase_" + QovGetStringMD5Text(folderText);
}

// The keys a reader looks in: the folder's own first, then the one named by the path's text as it is
// spelled, where programs of an earlier version register and ask.
std::vector<std::wstring> ReadKeys(const std::wstring& databasePath) {
    // The folder's own key is always first: writers and the loops below rely on keys[0] being it.
    std::vector<std::wstring> keys{MorvekGetDatabaseRegKey(databasePath)};
    const std::wstring older = KeyNamedBy(MorvekNormalizeDatabasePath(databasePath));
    // When both texts name one key it is listed once, so nothing is read twice.
    if (!wstr::EqualNoCase(older, keys[0])) keys.push_back(older);
    return keys;
}

HWND LiveWindow(const std::wstring& key, const std::wstring& windowName) {
    const std::wstring text = QovGetRegString(HKEY_CURRENT_USER, key.c_str(), windowName.c_str(), L"");
    if (text.empty()) return nullptr;
    // Text that does not start with a number gives 0, which counts as no window. "-65536" and
    // "4294901760" both come out as the handle FFFF0000.
    const long long value = std::wcstoll(text.c_str(), nullptr, 10);
    if (value == 0) return nullptr;
    // Stored as the 32-bit handle; writers of either sign convention give the same low 32 bits.
    HWND hwnd = MorvekWidenWindowHandle(static_cast<DWORD>(static_cast<unsigned long long>(value)));
    return ::IsWindow(hwnd) ? hwnd : nullptr;
}

}  // namespace

std::wstring MorvekNormalizeDatabasePath(const std::wstring& databasePath) {
    return QovNormalizeFolderText(databasePath);
}

BOOL MorvekIsSameFolder(const std::wstring& a, const std::wstring& b) { return QovIsSameFolder(a, b) ? TRUE : FALSE; }

std::wstring MorvekGetDatabaseRegKey(const std::wstring& databasePath) {
    return KeyNamedBy(QovGetFolderKeyText(databasePath));
}

// A dead handle in the first key does not end the search; the older key is still tried.
HWND MorvekGetDatabaseWindow(const std::wstring& databasePath, const std::wstring& windowName) {
    for (const std::wstring& key : ReadKeys(databasePath))
        if (HWND hwnd = LiveWindow(key, windowName)) return hwnd;
    return nullptr;
}

// Within the folder's own key a window registered under two names is listed twice, once for each.
// From the older key a window is added only if it is not in windows yet, whatever put it there.
BOOL MorvekGetDatabaseWindows(const std::wstring& databasePath, std::vector<HWND>& windows) {
    const std::vector<std::wstring> keys = ReadKeys(databasePath);
    for (const std::wstring& key : keys) {
        QovStringArray names;
        QovEnumRegValues(HKEY_CURRENT_USER, key.c_str(), names);
        for (const std::wstring& name : names) {
            // These two values share the key with the windows; their contents are not handles and
            // must not be read as such.
            if (wstr::EqualNoCase(name, kDatabasePathValue) || wstr::EqualNoCase(name, kStopSyncValue)) continue;
            HWND hwnd = LiveWindow(key, name);
            // A window registered in both keys is listed once.
            if (hwnd && (key == keys.front() || std::find(windows.begin(), windows.end(), hwnd) == windows.end()))
                windows.push_back(hwnd);
        }
    }
    return TRUE;
}

// A request in either key counts, so one made by an older program is seen too.
BOOL MorvekGetStopSync(const std::wstring& databasePath) {
    for (const std::wstring& key : ReadKeys(databasePath))
        if (QovGetRegBool(HKEY_CURRENT_USER, key.c_str(), kStopSyncValue, FALSE)) return TRUE;
    return FALSE;
}

// A request is written to the folder's own key alone, while withdrawing it also resets the older
// key if that exists. The result tells only of the write to the folder's own key.
BOOL MorvekSetStopSync(const std::wstring& databasePath, BOOL stop) {
    const std::vector<std::wstring> keys = ReadKeys(databasePath);
    // A request left in the older key would be read again after it was withdrawn.
    if (!stop)
        for (size_t i = 1; i < keys.size(); ++i)
            if (QovRegKeyExists(HKEY_CURRENT_USER, keys[i].c_str()))
                QovWriteRegBool(HKEY_CURRENT_USER, keys[i].c_str(), kStopSyncValue, FALSE);
    return QovWriteRegBool(HKEY_CURRENT_USER, keys[0].c_str(), kStopSyncValue, stop);
}

// CMorvekDatabaseWindow

CMorvekDatabaseWindow::~CMorvekDatabaseWindow() { Unregister(); }

// The fields are set before anything is written, so Unregister knows the key and name even if a
// write fails. A second Register replaces them, so the first registration must be removed before
// it.
BOOL CMorvekDatabaseWindow::Register(const std::wstring& databasePath, HWND hwnd, const std::wstring& windowName) {
    m_databasePath = databasePath;
    m_hwnd = MorvekNarrowWindowHandle(hwnd);
    m_windowName = windowName;
    m_key = MorvekGetDatabaseRegKey(databasePath);
    if (!QovWriteRegString(HKEY_CURRENT_USER, m_key.c_str(), kDatabasePathValue, databasePath.c_str())) return FALSE;
    // Written as a signed decimal: the handle FFFF0000 is stored as "-65536", which LiveWindow
    // widens back to the same window.
    const std::wstring handle = QovInt64ToStr(static_cast<long long>(static_cast<LONG>(m_hwnd)));
    return QovWriteRegString(HKEY_CURRENT_USER, m_key.c_str(), windowName.c_str(), handle.c_str());
}

BOOL CMorvekDatabaseWindow::Unregister() {
    // Without a name the delete would hit the key's default value.
    if (m_windowName.empty()) return FALSE;
    if (!QovRegKeyExists(HKEY_CURRENT_USER, m_key.c_str())) return FALSE;
    return QovDeleteRegValue(HKEY_CURRENT_USER, m_key.c_str(), m_windowName.c_str());
}

// The window is looked up by name in the registry, so it may belong to another program. FALSE when
// no live one is registered.
BOOL CMorvekDatabaseWindow::ShowSyncDetailsWindow() {
    HWND hwnd = MorvekGetDatabaseWindow(m_databasePath, kSyncDetailsName);
    if (!hwnd) return FALSE;
    ::ShowWindow(hwnd, SW_SHOW);
    return ::SetForegroundWindow(hwnd);
}

BOOL CMorvekDatabaseWindow::RequestStopSync() { return MorvekSetStopSync(m_databasePath, TRUE); }
