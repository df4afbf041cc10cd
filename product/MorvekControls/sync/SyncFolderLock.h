// Keeps two syncs of one target folder apart, whichever knowledge base or machine each comes from:
// both read a file, decide and write it back, and the later of two interleaved writes would replace
// the other's version unseen. The lock is a byte-range lock on a file in the folder, so every path
// to the folder meets it, and the system drops it when the process ends, however it ends.
#pragma once

#include <windows.h>

#include <string>

class CSyncFolderLock {
public:
    enum class Result { Locked, Busy, Unsupported };

    CSyncFolderLock() = default;
    ~CSyncFolderLock();
    CSyncFolderLock(const CSyncFolderLock&) = delete;
    CSyncFolderLock& operator=(const CSyncFolderLock&) = delete;

    // Waits up to timeoutMs while another sync holds the folder (logging once that it waits).
    // Unsupported: the folder's file system offers no lock (or the lock file cannot be made there).
    Result Acquire(const std::wstring& folder, DWORD timeoutMs);

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
};
