// Whole-file replacement: bytes go to a temporary file beside the target, which replaces the target
// only after everything is written and flushed. A failed or abandoned write leaves the old file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

class CQovAtomicFile {
public:
    CQovAtomicFile() = default;
    ~CQovAtomicFile();  // discards what was not committed
    CQovAtomicFile(const CQovAtomicFile&) = delete;
    CQovAtomicFile& operator=(const CQovAtomicFile&) = delete;

    // Creates the temporary file in the target's folder (which must exist); refuses a read-only or
    // folder target.
    bool Open(const std::wstring& target);
    // The same through a temporary file of the caller's choosing, which replaces a file of that name
    // left by an earlier writer: a writer that names its own can find and clear what it left.
    bool Open(const std::wstring& target, const std::wstring& temp);
    // False when not every byte was written; later writes and Commit then fail too.
    bool Write(const void* data, size_t count);
    // Flushes, closes and moves the temporary file over the target.
    bool Commit();
    void Discard();

private:
    bool Create(const std::wstring& target, const std::wstring& temp, DWORD disposition);

    HANDLE m_file = INVALID_HANDLE_VALUE;
    bool m_failed = false;
    std::wstring m_target;
    std::wstring m_temp;
};
