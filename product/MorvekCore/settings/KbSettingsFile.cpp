/*
 * Reads a settings file whole and replaces it whole, with a named mutex to keep savers in
 * different processes apart. The read and replace functions take no lock themselves: a caller that
 * reads, merges and writes back must hold a SettingsFileLock, and see Held() return true, across
 * all three steps. A replacement is built in a temporary file and reaches the real path only by a
 * final move, so a failure before that leaves the old file as it was. Opens for reading and the
 * final move wait out brief conflicts with other users of the file.
 */
#include "product/MorvekCore/settings/KbSettingsFile.h"

namespace kbs {

namespace {

// Ticks are FILETIME's 100 ns units joined into one 64-bit number, so times can be compared and
// added to.
ULONGLONG ToTicks(const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME ToFileTime(ULONGLONG ticks) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

// On false, ticks is left alone and the last error tells why.
bool LastWriteTicks(const std::wstring& path, ULONGLONG& ticks) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return false;
    ticks = ToTicks(d.ftLastWriteTime);
    return true;
}

bool SetLastWriteTicks(const std::wstring& path, ULONGLONG ticks) {
    HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const FILETIME ft = ToFileTime(ticks);
    const bool ok = ::SetFileTime(h, nullptr, nullptr, &ft) != FALSE;
    ::CloseHandle(h);
    return ok;
}

// Another process may hold the file for a moment (a reader, a virus scanner): try again briefly.
bool Transient(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION; }

// The last error as an HRESULT, never a success.
HRESULT LastError() {
    const DWORD error = ::GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// 40 waits of 50 ms allow 41 attempts, about 2 s of sleeping before the error is reported.
constexpr int kRetries = 40;
constexpr DWORD kRetryMs = 50;

}  // namespace

std::wstring SettingsLockName(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // On success n is the length without the terminator; when the buffer is too small it is the
    // size needed with it. So n >= size means too small, and the second call should return less
    // than n.
    if (n >= full.size()) {
        full.resize(n);
        n = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    }
    full.resize(n && n < full.size() ? n : 0);
    if (full.empty()) full = path;
    // Separators and case are folded so that different spellings of one path hash to the same
    // mutex name.
    for (wchar_t& c : full)
        if (c == L'/') c = L'\\';
    ::CharLowerBuffW(full.data(), static_cast<DWORD>(full.size()));
    // FNV-1a: a fixed-length name whatever the path's length.
    unsigned long long h = 0xcbf29ce484222325ULL;
    for (wchar_t c : full) {
        h ^= static_cast<unsigned short>(c);
        h *= 0x100000001b3ULL;
    }
    wchar_t text[40];
    // The name takes 19 characters plus 16 hex digits and a terminator, 36 of the 40; wsprintfW
    // does not check the buffer's size.
    wsprintfW(text, L"MorvekSettingsFile_%08lx%08lx", static_cast<unsigned long>(h >> 32),
              static_cast<unsigned long>(h & 0xFFFFFFFFu));
    return text;
}

SettingsFileLock::SettingsFileLock(const std::wstring& path, DWORD timeoutMs) {
    m_mutex = ::CreateMutexW(nullptr, FALSE, SettingsLockName(path).c_str());
    if (!m_mutex) return;
    const DWORD r = ::WaitForSingleObject(m_mutex, timeoutMs);
    // An abandoned lock is ours now; the file itself is never half-written, so it is still sound.
    m_held = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

SettingsFileLock::~SettingsFileLock() {
    // A mutex belongs to the thread that waited for it, so the lock must be destroyed on the
    // thread that created it.
    if (m_held) ::ReleaseMutex(m_mutex);
    if (m_mutex) ::CloseHandle(m_mutex);
}

HRESULT ReadSettingsFile(const std::wstring& path, std::string& bytes, bool& exists) {
    bytes.clear();
    exists = false;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0;; ++attempt) {
        h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) break;
        const DWORD error = ::GetLastError();
        // Tested before the retry, so a missing file returns at once with exists still false.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return S_OK;
        if (!Transient(error) || attempt == kRetries) return HRESULT_FROM_WIN32(error);
        ::Sleep(kRetryMs);
    }
    exists = true;
    HRESULT hr = S_OK;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(h, &size)) {
        hr = LastError();
    } else if (size.QuadPart > 256LL * 1024 * 1024) {
        // Exactly 256 MB is still accepted. The limit also keeps the size within the DWORD that
        // ReadFile takes.
        hr = E_OUTOFMEMORY;
    } else {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        size_t done = 0;
        while (done < bytes.size()) {
            DWORD got = 0;
            if (!::ReadFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr)) {
                hr = LastError();
                break;
            }
            if (got == 0) {
                hr = E_FAIL;  // shorter than it said: not the whole file
                break;
            }
            done += got;
        }
    }
    ::CloseHandle(h);
    // No partial content gets out, though exists stays true when a file was opened but not read.
    if (FAILED(hr)) bytes.clear();
    return hr;
}

HRESULT ReplaceSettingsFile(const std::wstring& path, const std::string& bytes) {
    ULONGLONG previous = 0;
    const bool hadFile = LastWriteTicks(path, previous);
    static LONG counter = 0;
    // Process id and counter keep concurrent writers off each other's temporary files. Staying in
    // the target's folder lets the move be a rename.
    const std::wstring temp = path + L".~" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(::InterlockedIncrement(&counter));
    HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    HRESULT hr = S_OK;
    size_t done = 0;
    while (SUCCEEDED(hr) && done < bytes.size()) {
        DWORD written = 0;
        if (!::WriteFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr) ||
            written == 0)
            hr = LastError();
        done += written;
    }
    // Flushed before the move, so the real path never names content still waiting in the cache.
    if (SUCCEEDED(hr) && !::FlushFileBuffers(h)) hr = LastError();
    ::CloseHandle(h);

    // Other processes notice a save only by a later last-write time; the clock may not have moved
    // (or the file system keeps coarse times), so step past the old time explicitly.
    if (SUCCEEDED(hr) && hadFile) {
        // Each pass rereads the stored time, since the file system may round it. If times are cut
        // to 2 s and the old one is 10:00:00, adding 1 ms or 1 s still stores 10:00:00, and adding
        // 2 s gives 10:00:02.
        const ULONGLONG steps[] = {10000ULL, 10000000ULL, 20000000ULL};  // 1 ms, 1 s, 2 s
        for (ULONGLONG step : steps) {
            ULONGLONG now = 0;
            if (!LastWriteTicks(temp, now)) {
                hr = LastError();
                break;
            }
            if (now > previous) break;
            if (!SetLastWriteTicks(temp, previous + step)) {
                hr = LastError();
                break;
            }
        }
    }
    if (SUCCEEDED(hr)) {
        for (int attempt = 0;; ++attempt) {
            if (::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) break;
            const DWORD error = ::GetLastError();
            if (!Transient(error) || attempt == kRetries) {
                hr = HRESULT_FROM_WIN32(error);
                break;
            }
            ::Sleep(kRetryMs);
        }
    }
    // The old file is still in place here; only the temporary one goes.
    if (FAILED(hr)) ::DeleteFileW(temp.c_str());
    return hr;
}

}  // namespace kbs
