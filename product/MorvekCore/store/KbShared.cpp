/*
 * Lets the processes that opened one folder take turns writing and notice each other's commits,
 * through a small file each keeps open. The writer holds one byte range exclusively, while those
 * polling for it share a second one, so a process that has just released can tell that others
 * wait. Read needs no lock; the setters rely on the caller holding it. PrepareFolder supplies the
 * path, ending in a backslash, that Open appends the file name to. The members have no lock of
 * their own: threads sharing an object must be kept apart by the caller, as the store does with
 * its mutex.
 */
#include "product/MorvekCore/store/KbShared.h"

#include <algorithm>
#include <cstring>

#include "product/MorvekCore/store/KbFile.h"
#include "winlayer/strings.h"

namespace kb {
namespace {

constexpr wchar_t kLockName[] = L"store.lock";
constexpr char kMagic[8] = {'M', 'K', 'B', 'L', 'O', 'C', 'K', '1'};
// Bytes 0 to 7 are the magic, 8 to 15 are written as zero, 16 to 23 hold the counter and 24 to 31
// the generation, both little-endian.
constexpr uint64_t kCounterAt = 16;
constexpr uint64_t kGenerationAt = 24;
constexpr size_t kStateSize = 32;
// Beyond the end of the file, where no read or write of the state ever meets them.
constexpr uint64_t kLockByte = 1ull << 30;
constexpr uint64_t kGateByte = kLockByte + 1;  // held shared by every process waiting for the lock
constexpr DWORD kYieldWindowMs = 2;            // a release this recent: the holder may be in a loop
constexpr DWORD kYieldMs = 5;

enum class Try { kGot, kBusy, kFailed };

// Never waits. On kFailed the last error is still the one LockFileEx set, which Lock puts in its
// message.
Try TryLock(HANDLE h, uint64_t at, bool exclusive) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    o.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(h, flags, 0, 1, 0, &o)) return Try::kGot;
    const DWORD e = GetLastError();
    return e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING ? Try::kBusy : Try::kFailed;
}

void UnlockAt(HANDLE h, uint64_t at) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    o.OffsetHigh = static_cast<DWORD>(at >> 32);
    UnlockFileEx(h, 0, 1, 0, &o);
}

// Undoes the byte order of WriteAt: 2C 01 and six zeros give 0x012C, which is 300. The cast to
// uint8_t keeps a byte of 0x80 or more from being sign-extended over the bits above it.
uint64_t Get64(const char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
    return v;
}

}  // namespace

bool PrepareFolder(const std::wstring& folder, std::wstring& full, std::wstring& error, bool create) {
    if (folder.empty() || folder.find(L'\0') != std::wstring::npos) {
        error = L"No knowledge base folder was given.";
        return false;
    }
    // The first call counts the terminator and the second does not: C:\kb gives 6, then 5.
    DWORD n = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
    if (n == 0) {
        error = wstr::Format(L"The knowledge base folder \"%ls\" is not a valid path (error %lu).",
                             folder.c_str(), GetLastError());
        return false;
    }
    full.assign(n, L'\0');
    n = GetFullPathNameW(folder.c_str(), n, full.data(), nullptr);
    full.resize(n);
    if (full.empty() || full.back() != L'\\') full += L'\\';

    // Create each missing level; the drive or share root is there or nothing is.
    size_t start = 3;
    if (full.rfind(L"\\\\", 0) == 0) {
        const size_t server = full.find(L'\\', 2);
        const size_t share = server == std::wstring::npos ? server : full.find(L'\\', server + 1);
        start = share == std::wstring::npos ? full.size() : share + 1;
    }
    for (size_t pos = full.find(L'\\', start); create && pos != std::wstring::npos; pos = full.find(L'\\', pos + 1)) {
        const std::wstring level = file::Win32Path(full.substr(0, pos));
        if (!CreateDirectoryW(level.c_str(), nullptr)) {
            const DWORD e = GetLastError();
            // Access may be denied on an upper level that exists, so that case is left to the
            // attribute check below, which also catches a file bearing the folder's name.
            if (e != ERROR_ALREADY_EXISTS && e != ERROR_ACCESS_DENIED) {
                error = wstr::Format(L"Cannot create the knowledge base folder \"%ls\" (error %lu).",
                                     full.c_str(), e);
                return false;
            }
        }
    }
    const DWORD attrs = GetFileAttributesW(file::Win32Path(full).c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        error = wstr::Format(L"The knowledge base folder \"%ls\" cannot be created or is not a folder.",
                             full.c_str());
        return false;
    }
    return true;
}

bool SharedState::Open(const std::wstring& fullFolder, std::wstring& error, bool create) {
    Close();
    m_path = fullFolder + kLockName;
    // Not shared for deletion: nobody renames or deletes it from under an open knowledge base.
    m_file = CreateFileW(file::Win32Path(m_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        error = wstr::Format(L"Cannot open the knowledge base's lock file \"%ls\" (error %lu).", m_path.c_str(),
                             GetLastError());
        return false;
    }
    return true;
}

// An Unlock still owed after this finds m_held at 0 and does nothing, as when the store is closed
// inside an update.
void SharedState::Close() {
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);  // releases our locks
    m_file = INVALID_HANDLE_VALUE;
    m_headerChecked = false;
    m_held = 0;
}

// A waiter's shared hold makes the exclusive try fail. While this probe holds the gate a waiter
// may fail to announce itself; it tries again on its next round.
bool SharedState::OthersWaiting() {
    switch (TryLock(m_file, kGateByte, true)) {
    case Try::kGot: UnlockAt(m_file, kGateByte); return false;
    case Try::kBusy: return true;
    default: return false;
    }
}

// The first try comes before the time check, so a timeout of 0 still takes a free lock.
bool SharedState::Lock(DWORD timeoutMs, std::wstring& error) {
    if (m_file == INVALID_HANDLE_VALUE) {
        error = L"The knowledge base is closed.";
        return false;
    }
    if (m_held > 0) {
        ++m_held;
        return true;
    }
    // Polling is all LockFileEx offers with a time limit. A process that only just released the lock
    // lets those already waiting go first, so that a busy writer cannot starve the others.
    if (GetTickCount() - m_releasedAt < kYieldWindowMs && OthersWaiting()) Sleep(kYieldMs);
    const DWORD start = GetTickCount();
    bool announced = false;
    for (DWORD pause = 0;; pause = std::min<DWORD>(pause + 1, 2)) {
        const Try got = TryLock(m_file, kLockByte, true);
        if (got == Try::kGot) {
            if (announced) UnlockAt(m_file, kGateByte);
            m_held = 1;
            return true;
        }
        if (got == Try::kFailed) {
            // Read before the unlock, which may overwrite it.
            const DWORD e = GetLastError();
            if (announced) UnlockAt(m_file, kGateByte);
            error = wstr::Format(L"The file system of \"%ls\" does not lock files (error %lu), so the knowledge "
                                 L"base cannot be shared safely and is not opened.",
                                 m_path.c_str(), e);
            return false;
        }
        if (!announced) announced = TryLock(m_file, kGateByte, false) == Try::kGot;
        // Unsigned subtraction holds when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
        if (GetTickCount() - start >= timeoutMs) {
            if (announced) UnlockAt(m_file, kGateByte);
            error = L"Timed out waiting for the knowledge base's write lock.";
            return false;
        }
        Sleep(pause);
    }
}

void SharedState::Unlock() {
    if (m_held == 0 || --m_held > 0) return;
    UnlockAt(m_file, kLockByte);
    m_releasedAt = GetTickCount();
}

bool SharedState::Read(State& state) const {
    state = State();
    char bytes[kStateSize] = {};
    OVERLAPPED at{};
    DWORD got = 0;
    if (m_file == INVALID_HANDLE_VALUE) return false;
    // Reading an empty file may end in ERROR_HANDLE_EOF, which means a new file and not a failure:
    // the state stays zero and the answer is true.
    if (!ReadFile(m_file, bytes, sizeof(bytes), &got, &at) && GetLastError() != ERROR_HANDLE_EOF) return false;
    if (got < kStateSize) return true;  // new: nothing recorded yet
    if (std::memcmp(bytes, kMagic, sizeof(kMagic)) != 0) return true;  // not ours: as if lost
    state.counter = Get64(bytes + kCounterAt);
    state.generation = Get64(bytes + kGenerationAt);
    return true;
}

// Needs the write lock: starting the header over zeroes both numbers, and could wipe what another
// process had just recorded.
bool SharedState::WriteAt(uint64_t offset, uint64_t value) {
    // A file that is new, short or not ours starts over from nothing recorded.
    if (!m_headerChecked) {
        uint64_t size = 0;
        char magic[sizeof(kMagic)] = {};
        if (!file::SizeOf(m_file, size)) return false;
        if (size < kStateSize || !file::ReadAt(m_file, 0, magic, sizeof(magic)) ||
            std::memcmp(magic, kMagic, sizeof(kMagic)) != 0) {
            char head[kStateSize] = {};
            std::memcpy(head, kMagic, sizeof(kMagic));
            if (!file::WriteAt(m_file, 0, head, sizeof(head))) return false;
        }
        m_headerChecked = true;
    }
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return file::WriteAt(m_file, offset, bytes, sizeof(bytes));
}

bool SharedState::SetCounter(uint64_t counter) { return WriteAt(kCounterAt, counter); }

// The generation is flushed before the counter moves, so whoever sees the new counter finds the
// new generation; a failed write or flush leaves the counter unmoved.
bool SharedState::SetGeneration(uint64_t generation, uint64_t counter) {
    return WriteAt(kGenerationAt, generation) && FlushFileBuffers(m_file) && SetCounter(counter);
}

}  // namespace kb
