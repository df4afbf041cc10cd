#include "app/QovTasksOpenBase.h"

#include <cwchar>

#include "foundation/QovFolderIdentity.h"
#include "kbclient/MorvekWindowRegistry.h"

namespace {

constexpr wchar_t kBlockName[] = L"QovTasksApp_DatabasePath";
constexpr DWORD kPathChars = 32768;

struct OpenBaseBlock {
    volatile LONG ready;  // set once path is whole
    wchar_t path[kPathChars];
};

}  // namespace

CQovTasksOpenBase::~CQovTasksOpenBase() {
    if (m_view) ::UnmapViewOfFile(m_view);
    if (m_map) ::CloseHandle(m_map);
}

BOOL CQovTasksOpenBase::Publish(const std::wstring& databasePath) {
    if (m_map) return FALSE;
    m_map = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(OpenBaseBlock), kBlockName);
    if (!m_map) return FALSE;
    m_view = ::MapViewOfFile(m_map, FILE_MAP_WRITE, 0, 0, sizeof(OpenBaseBlock));
    if (!m_view) return FALSE;
    auto* block = static_cast<OpenBaseBlock*>(m_view);
    const std::wstring full = QovGetFullFolderPath(databasePath);
    const size_t count = full.size() < kPathChars - 1 ? full.size() : kPathChars - 1;
    std::wmemcpy(block->path, full.c_str(), count);
    block->path[count] = L'\0';
    ::InterlockedExchange(&block->ready, 1);
    return TRUE;
}

std::wstring QovTasksGetOpenBase(DWORD waitMs) {
    const ULONGLONG end = ::GetTickCount64() + waitMs;
    for (;;) {
        // The instance publishes right after it took the single-instance name; a start that comes
        // at the same moment may look a little before that.
        if (HANDLE map = ::OpenFileMappingW(FILE_MAP_READ, FALSE, kBlockName)) {
            std::wstring path;
            bool ready = false;
            if (auto* block =
                    static_cast<const OpenBaseBlock*>(::MapViewOfFile(map, FILE_MAP_READ, 0, 0, sizeof(OpenBaseBlock)))) {
                ready = block->ready == 1;
                ::MemoryBarrier();  // the path is read only after the flag that says it is whole
                if (ready) path.assign(block->path, ::wcsnlen(block->path, kPathChars));
                ::UnmapViewOfFile(block);
            }
            ::CloseHandle(map);
            if (ready) return path;
        }
        if (::GetTickCount64() >= end) return std::wstring();
        ::Sleep(20);
    }
}

BOOL QovTasksIsSameFolder(const std::wstring& a, const std::wstring& b) {
    return MorvekIsSameFolder(a, b);
}
