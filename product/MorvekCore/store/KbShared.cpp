#include "product/MorvekCore/store/KbShared.h"

#include "product/MorvekCore/store/KbFile.h"
#include "winlayer/strings.h"

namespace kb {
namespace {

std::wstring HashText(const std::wstring& text) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a: a clash only makes two bases share a lock
    for (wchar_t c : text) {
        h ^= static_cast<uint16_t>(c);
        h *= 1099511628211ull;
    }
    return wstr::Format(L"%016llx", static_cast<unsigned long long>(h));
}

}  // namespace

bool PrepareFolder(const std::wstring& folder, std::wstring& full, std::wstring& error) {
    if (folder.empty() || folder.find(L'\0') != std::wstring::npos) {
        error = L"No knowledge base folder was given.";
        return false;
    }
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
    for (size_t pos = full.find(L'\\', start); pos != std::wstring::npos; pos = full.find(L'\\', pos + 1)) {
        const std::wstring level = file::Win32Path(full.substr(0, pos));
        if (!CreateDirectoryW(level.c_str(), nullptr)) {
            const DWORD e = GetLastError();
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

bool SharedState::Open(const std::wstring& fullFolder, std::wstring& error) {
    std::wstring key = fullFolder;
    const std::wstring extended = file::Win32Path(fullFolder);
    const DWORD n = GetLongPathNameW(extended.c_str(), nullptr, 0);
    if (n > 0) {
        std::wstring longPath(n, L'\0');
        const DWORD got = GetLongPathNameW(extended.c_str(), longPath.data(), n);
        if (got > 0 && got < n) {
            longPath.resize(got);
            if (longPath.rfind(L"\\\\?\\", 0) == 0) longPath.erase(0, 4);
            key = longPath;
        }
    }
    while (key.size() > 1 && key.back() == L'\\') key.pop_back();
    const std::wstring id = HashText(wstr::Lower(key));

    m_mutex = CreateMutexW(nullptr, FALSE, (L"MorvekKbLock." + id).c_str());
    if (!m_mutex) {
        error = wstr::Format(L"Cannot create the knowledge base's lock (error %lu).", GetLastError());
        return false;
    }
    m_mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Block),
                                   (L"MorvekKbState." + id).c_str());
    if (m_mapping)
        m_block = static_cast<Block*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Block)));
    if (!m_block) {
        error = wstr::Format(L"Cannot create the knowledge base's shared state (error %lu).", GetLastError());
        Close();
        return false;
    }
    return true;
}

void SharedState::Close() {
    for (; m_held > 0; --m_held) ReleaseMutex(m_mutex);
    if (m_block) UnmapViewOfFile(m_block);
    if (m_mapping) CloseHandle(m_mapping);
    if (m_mutex) CloseHandle(m_mutex);
    m_block = nullptr;
    m_mapping = nullptr;
    m_mutex = nullptr;
}

SharedState::LockResult SharedState::Lock(DWORD timeoutMs) {
    if (!m_mutex) return kLockFailed;
    switch (WaitForSingleObject(m_mutex, timeoutMs)) {
    case WAIT_OBJECT_0: ++m_held; return kLocked;
    case WAIT_ABANDONED: ++m_held; return kAbandoned;
    default: return kLockFailed;
    }
}

void SharedState::Unlock() {
    if (m_mutex && m_held > 0) {
        --m_held;
        ReleaseMutex(m_mutex);
    }
}

// The compare-exchange reads 64 bits in one piece on i686 too.
uint64_t SharedState::Counter() const {
    return m_block ? static_cast<uint64_t>(InterlockedCompareExchange64(&m_block->counter, 0, 0)) : 0;
}
void SharedState::BumpCounter() {
    if (m_block) InterlockedIncrement64(&m_block->counter);
}
uint64_t SharedState::Generation() const {
    return m_block ? static_cast<uint64_t>(InterlockedCompareExchange64(&m_block->generation, 0, 0)) : 0;
}
void SharedState::BumpGeneration() {
    if (m_block) InterlockedIncrement64(&m_block->generation);
}

}  // namespace kb
