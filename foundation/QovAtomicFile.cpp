/*
 * Open creates a temporary file, Write fills it and Commit renames it over the target, so the
 * target's name keeps its old content until that last step. Each object handles one file at a
 * time: a new Open first drops whatever was not committed. The first failed Write sticks in
 * m_failed and turns Commit into Discard, so callers may check Commit alone.
 */
#include "foundation/QovAtomicFile.h"

#include "winlayer/strings.h"

CQovAtomicFile::~CQovAtomicFile() { Discard(); }

namespace {

// A read-only file is not to be replaced; MoveFileEx would do it on some systems.
bool MayReplace(const std::wstring& target) {
    if (target.empty()) return false;
    DWORD attributes = ::GetFileAttributesW(target.c_str());
    // No attributes usually means there is no such file yet, which is fine for a first save.
    return attributes == INVALID_FILE_ATTRIBUTES ||
           !(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
}

}  // namespace

bool CQovAtomicFile::Open(const std::wstring& target) {
    Discard();
    if (!MayReplace(target)) return false;
    static LONG counter = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The process id separates processes and the shared counter separates threads and objects:
        // "a.xml" in process 0x1a4c first gives "a.xml.1a4c-1.tmp".
        std::wstring temp = target + wstr::Format(L".%lx-%lx.tmp", ::GetCurrentProcessId(),
                                                     static_cast<unsigned long>(::InterlockedIncrement(&counter)));
        if (Create(target, temp, CREATE_NEW)) return true;
        // Only a name already in use is worth another number; a missing folder or denied access
        // would fail again.
        if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return false;
}

bool CQovAtomicFile::Open(const std::wstring& target, const std::wstring& temp) {
    Discard();
    // CREATE_ALWAYS empties an existing file, so a temporary name equal to the target would
    // destroy the old content at once.
    if (!MayReplace(target) || temp.empty() || wstr::EqualNoCase(temp, target)) return false;
    return Create(target, temp, CREATE_ALWAYS);
}

bool CQovAtomicFile::Create(const std::wstring& target, const std::wstring& temp, DWORD disposition) {
    HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Members are set only after success, so Discard never deletes a file this object did not
    // open.
    m_file = file;
    m_failed = false;
    m_target = target;
    m_temp = temp;
    return true;
}

bool CQovAtomicFile::Write(const void* data, size_t count) {
    if (m_file == INVALID_HANDLE_VALUE || m_failed) return false;
    const char* p = static_cast<const char*>(data);
    while (count) {
        // WriteFile takes a 32-bit count, so larger data goes in pieces of at most 1 GiB: 2.5 GiB
        // takes three calls.
        DWORD chunk = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!::WriteFile(m_file, p, chunk, &written, nullptr) || written != chunk) {
            m_failed = true;
            return false;
        }
        p += chunk;
        count -= chunk;
    }
    return true;
}

bool CQovAtomicFile::Commit() {
    if (m_file == INVALID_HANDLE_VALUE || m_failed) {
        Discard();
        return false;
    }
    bool ok = ::FlushFileBuffers(m_file) != FALSE;
    // CloseHandle stands before "&& ok" so that it runs even after a failed flush. The file was
    // opened without sharing and must be closed before it can be moved.
    ok = ::CloseHandle(m_file) != FALSE && ok;
    m_file = INVALID_HANDLE_VALUE;
    ok = ok && ::MoveFileExW(m_temp.c_str(), m_target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!ok) {
        Discard();
        return false;
    }
    // The temporary name is given up, so the destructor has nothing left to delete.
    m_temp.clear();
    m_target.clear();
    return true;
}

void CQovAtomicFile::Discard() {
    if (m_file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    // Deleting works only after the close above, because the handle shares nothing.
    if (!m_temp.empty()) ::DeleteFileW(m_temp.c_str());
    m_temp.clear();
    m_target.clear();
    m_failed = false;
}
