#include "product/MorvekControls/sync/SyncFolderLock.h"

#include "foundation/QovGlobal.h"
#include "foundation/QovPath.h"

namespace {

// Not a document file name, so no reader of the folder takes it for one.
const wchar_t kLockName[] = L"qovsync.lock";

}  // namespace

CSyncFolderLock::~CSyncFolderLock() {
    // Closing the handle drops the lock.
    if (m_file != INVALID_HANDLE_VALUE) ::CloseHandle(m_file);
}

CSyncFolderLock::Result CSyncFolderLock::Acquire(const std::wstring& folder, DWORD timeoutMs) {
    std::wstring path = folder;
    QovPathAddBackslash(path);
    path += kLockName;
    m_file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) return Result::Unsupported;
    // LockFileEx has no wait with a time limit here: poll.
    const DWORD start = ::GetTickCount();
    bool announced = false;
    for (;;) {
        OVERLAPPED at{};
        if (::LockFileEx(m_file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
            return Result::Locked;
        const DWORD error = ::GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) break;
        if (::GetTickCount() - start >= timeoutMs) {
            ::CloseHandle(m_file);
            m_file = INVALID_HANDLE_VALUE;
            return Result::Busy;
        }
        if (!announced) MorvekLog1(L"Sync: waiting for another sync of %1", folder);
        announced = true;
        ::Sleep(50);
    }
    ::CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    return Result::Unsupported;
}
