// The settings file on disk, shared by every process of the product: a named mutex serialises the
// read-merge-write of a save, and the file is only ever replaced whole.
#pragma once

#include <windows.h>

#include <string>

namespace kbs {

// Holds the cross-process lock of one settings file (named from its normalised path).
class SettingsFileLock {
public:
    explicit SettingsFileLock(const std::wstring& path, DWORD timeoutMs = 30000);
    ~SettingsFileLock();
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;
    bool Held() const { return m_held; }

private:
    HANDLE m_mutex = nullptr;
    bool m_held = false;
};

std::wstring SettingsLockName(const std::wstring& path);

// The whole file; a missing file (or folder) gives exists = false and S_OK. Any other failure is an
// error: the caller must not take the file as empty.
HRESULT ReadSettingsFile(const std::wstring& path, std::string& bytes, bool& exists);

// Writes a temporary file beside it, flushes it, gives it a last-write time strictly later than the
// file it replaces, and moves it over the file in one step.
HRESULT ReplaceSettingsFile(const std::wstring& path, const std::string& bytes);

}  // namespace kbs
