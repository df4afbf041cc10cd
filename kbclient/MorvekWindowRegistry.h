// Per-database window registry: programs working on one knowledge base record their windows under
// a registry key derived from the database path, so they can find each other and ask a running
// sync to stop.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The long form, double quotes trimmed from both ends, lower case, trailing backslash: every form of
// one database's path gives one text.
std::wstring MorvekNormalizeDatabasePath(const std::wstring& databasePath);
// Whether two full paths name one folder (QovIsSameFolder): by its canonical spelling or its volume
// and file index (a short form, another drive letter, a link, a mapped drive and its share), or, for
// a folder that is not there (a drive not connected), the same missing levels under one folder that
// is. Folders of one index on two volumes are two.
BOOL MorvekIsSameFolder(const std::wstring& a, const std::wstring& b);
// "Software\<InnerProductName>\MorvekDatabase_<MD5 word form of the normalised canonical spelling>"
// (QovGetFolderKeyText), below HKEY_CURRENT_USER: one key for every spelling of the folder, and for
// the canonical spelling the key its normalised path names.
std::wstring MorvekGetDatabaseRegKey(const std::wstring& databasePath);

// The readers below look in that key and then in the key named by the path's own normalised text, as
// programs of an earlier version named it.
// The live window registered under the name; NULL when missing, 0 or no longer a window.
HWND MorvekGetDatabaseWindow(const std::wstring& databasePath, const std::wstring& windowName);
// Appends the live windows of every registered name, in registry order; TRUE.
BOOL MorvekGetDatabaseWindows(const std::wstring& databasePath, std::vector<HWND>& windows);

BOOL MorvekGetStopSync(const std::wstring& databasePath);
BOOL MorvekSetStopSync(const std::wstring& databasePath, BOOL stop);

// One registration, removed again when the object goes.
class CMorvekDatabaseWindow {
public:
    CMorvekDatabaseWindow() = default;
    ~CMorvekDatabaseWindow();
    CMorvekDatabaseWindow(const CMorvekDatabaseWindow&) = delete;
    CMorvekDatabaseWindow& operator=(const CMorvekDatabaseWindow&) = delete;

    // Writes "DatabasePath" and then the window's value; TRUE when both were written.
    BOOL Register(const std::wstring& databasePath, HWND hwnd, const std::wstring& windowName);
    // Deletes the window's value; FALSE when there is no key for the stored path.
    BOOL Unregister();
    BOOL ShowSyncDetailsWindow();
    BOOL RequestStopSync();
    std::wstring GetDatabasePath() const { return m_databasePath; }

private:
    DWORD m_hwnd = 0;
    std::wstring m_databasePath;
    std::wstring m_windowName;
    // The key written at Register: the canonical spelling changes while the folder is away.
    std::wstring m_key;
};
