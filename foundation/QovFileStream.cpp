/*
 * Presents a Win32 file handle as a COM IStream and opens such streams for reading or writing.
 * Objects come only from Create, which hands its caller the first reference; the last Release
 * deletes the object and closes the handle. Read, Write, Seek, SetSize and CopyTo share the
 * handle's one file pointer, so each starts where the previous one left it. The two open functions
 * prepare the path, go through Create and turn a failure into a log entry and an empty pointer.
 */
#include "foundation/QovFileStream.h"

#include <cstring>

#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"

namespace {

// STGM_READ is 0 and can't be tested as a bit, so reading is what remains when neither of the
// other modes is set.
DWORD AccessFromStgm(DWORD stgm) {
    if (stgm & STGM_WRITE) return GENERIC_WRITE;
    if (stgm & STGM_READWRITE) return GENERIC_READ | GENERIC_WRITE;
    return GENERIC_READ;
}

// STGM names what others are denied, Win32 what they are allowed, hence the swap: denying read
// leaves only write sharing. Exclusive mode and no share bits at all both end in 0, which shares
// nothing.
DWORD ShareFromStgm(DWORD stgm) {
    switch (stgm & 0x70) {
    case STGM_SHARE_DENY_NONE: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    case STGM_SHARE_DENY_READ: return FILE_SHARE_WRITE;
    case STGM_SHARE_DENY_WRITE: return FILE_SHARE_READ;
    default: return 0;
    }
}

ULARGE_INTEGER Unsigned(ULONGLONG value) {
    ULARGE_INTEGER u;
    u.QuadPart = value;
    return u;
}

}  // namespace

// No AddRef is needed on success, since the count starts at 1 and that reference is the caller's.
HRESULT CQovFileSystemStream::Create(const std::wstring& path, DWORD stgm, IStream** stream) {
    if (!stream) return E_POINTER;
    *stream = nullptr;
    // OPEN_ALWAYS: STGM_CREATE makes a missing file but must not truncate an existing one.
    DWORD disposition = (stgm & STGM_CREATE) ? OPEN_ALWAYS : OPEN_EXISTING;
    HANDLE file = ::CreateFileW(path.c_str(), AccessFromStgm(stgm), ShareFromStgm(stgm), nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return E_FAIL;
    *stream = new CQovFileSystemStream(file, path);
    return S_OK;
}

CQovFileSystemStream::CQovFileSystemStream(HANDLE file, const std::wstring& path) : m_file(file) {
    // The extra character is the terminator, so 1023 characters are the longest path kept. Only
    // Stat reads it; the open file does not depend on it.
    if (path.size() < _countof(m_path)) std::memcpy(m_path, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
}

CQovFileSystemStream::~CQovFileSystemStream() {
    if (m_file != INVALID_HANDLE_VALUE) ::CloseHandle(m_file);
}

HRESULT CQovFileSystemStream::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
        *object = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CQovFileSystemStream::AddRef() { return static_cast<ULONG>(++m_refs); }

ULONG CQovFileSystemStream::Release() {
    // The count is copied to a local because the member no longer exists after the delete.
    LONG refs = --m_refs;
    if (refs == 0) delete this;
    return static_cast<ULONG>(refs);
}

// The end of the file is S_OK with 0 bytes read, so callers must check the count to notice it.
HRESULT CQovFileSystemStream::Read(void* buffer, ULONG count, ULONG* read) {
    if (read) *read = 0;
    if (!buffer) return STG_E_INVALIDPOINTER;
    if (count == 0) return S_OK;
    DWORD got = 0;
    if (!::ReadFile(m_file, buffer, count, &got, nullptr)) return E_FAIL;
    if (read) *read = got;
    return S_OK;
}

HRESULT CQovFileSystemStream::Write(const void* buffer, ULONG count, ULONG* written) {
    if (!buffer) return STG_E_INVALIDPOINTER;
    if (written) *written = 0;
    if (count == 0) return S_OK;
    DWORD put = 0;
    if (!::WriteFile(m_file, buffer, count, &put, nullptr)) return E_FAIL;
    if (written) *written = put;
    return S_OK;
}

HRESULT CQovFileSystemStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
    LONGLONG result = 0;
    if (origin <= STREAM_SEEK_END) {
        // STREAM_SEEK_SET, STREAM_SEEK_CUR and STREAM_SEEK_END are 0, 1 and 2, so the origin
        // serves as the index; the check above keeps it inside the table.
        static const DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
        DWORD low = ::SetFilePointer(m_file, static_cast<LONG>(move.LowPart), nullptr, methods[origin]);
        result = static_cast<LONG>(low);  // a refused move reads -1
    }
    if (position) position->QuadPart = static_cast<ULONGLONG>(result);
    return S_OK;
}

HRESULT CQovFileSystemStream::SetSize(ULARGE_INTEGER size) {
    if (m_file == INVALID_HANDLE_VALUE) return E_FAIL;
    // The returned low half can equal INVALID_SET_FILE_POINTER for a valid position, so only the
    // last error tells a failure. The move is needed because SetEndOfFile cuts or extends the file
    // at the pointer, which then stays at the new end.
    if (::SetFilePointer(m_file, static_cast<LONG>(size.LowPart), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        ::GetLastError() != NO_ERROR)
        return E_FAIL;
    return ::SetEndOfFile(m_file) ? S_OK : E_FAIL;
}

// Copies from the current position: a count of 2500 goes as 1024, 1024 and 452 bytes. Results of
// the target's writes show only in the written total, so callers compare the totals instead of
// relying on the HRESULT.
HRESULT CQovFileSystemStream::CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) {
    if (m_file == INVALID_HANDLE_VALUE) return E_FAIL;
    if (!target) return STG_E_INVALIDPOINTER;
    const DWORD total = count.LowPart;
    ULONGLONG readSum = 0, writtenSum = 0;
    char block[1024];
    for (DWORD done = 0; done < total;) {
        ULONG want = total - done < sizeof(block) ? total - done : sizeof(block);
        ULONG got = 0, put = 0;
        HRESULT hr = Read(block, want, &got);
        // The end of the file: the remaining blocks would all read nothing.
        if (SUCCEEDED(hr) && got == 0) break;
        if (got) target->Write(block, got, &put);
        readSum += got;
        writtenSum += put;
        done += want;
    }
    if (read) *read = Unsigned(readSum);
    if (written) *written = Unsigned(writtenSum);
    return S_OK;
}

// The flags are ignored; writes have already gone to the file, and this only forces them to disk.
HRESULT CQovFileSystemStream::Commit(DWORD) { return ::FlushFileBuffers(m_file) ? S_OK : E_FAIL; }
HRESULT CQovFileSystemStream::Revert() { return E_NOTIMPL; }
HRESULT CQovFileSystemStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
HRESULT CQovFileSystemStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
HRESULT CQovFileSystemStream::Clone(IStream** stream) {
    if (stream) *stream = nullptr;
    return E_NOTIMPL;
}

HRESULT CQovFileSystemStream::Stat(STATSTG* record, DWORD flags) {
    if (!record) return STG_E_INVALIDPOINTER;
    // Clearing first leaves pwcsName null when STATFLAG_NONAME is given.
    std::memset(record, 0, sizeof(*record));
    ::GetFileTime(m_file, &record->ctime, &record->atime, &record->mtime);
    record->cbSize.QuadPart = ::GetFileSize(m_file, nullptr);  // 32-bit sizes only
    record->type = STGTY_STREAM;
    if (!(flags & STATFLAG_NONAME)) {
        constexpr size_t kNameChars = 260;
        // The name comes from the COM task allocator because the caller of Stat frees it with
        // CoTaskMemFree.
        auto* name = static_cast<wchar_t*>(::CoTaskMemAlloc(kNameChars * sizeof(wchar_t)));
        if (!name) return STG_E_INSUFFICIENTMEMORY;
        std::wstring fileName = QovExtractFileName(m_path);
        // One place is kept for the terminator: a name of 300 characters is cut to 259.
        size_t n = fileName.size() < kNameChars ? fileName.size() : kNameChars - 1;
        std::memcpy(name, fileName.c_str(), n * sizeof(wchar_t));
        name[n] = L'\0';
        record->pwcsName = name;
    }
    return S_OK;
}

ComPtr<IStream> QovOpenFileReadStream(const std::wstring& path) {
    ComPtr<IStream> stream;
    // Starting as a failure makes a missing file skip Create and still reach the common exit, so
    // it logs both messages.
    HRESULT hr = E_INVALIDARG;
    if (!QovIsFileExists(path))
        MorvekGetGlobal()->WriteLog(QovFormatMessage1(L"File %1 does not exists", path));
    else
        hr = CQovFileSystemStream::Create(path, STGM_SHARE_DENY_NONE | STGM_READ, stream.GetAddressOf());
    if (FAILED(hr)) {
        MorvekGetGlobal()->WriteLog(QovFormatMessage1(L"Failed to create read-only stream on file: %1", path));
        stream.Reset();
    }
    return stream;
}

ComPtr<IStream> QovOpenFileWriteStream(const std::wstring& path) {
    ComPtr<IStream> stream;
    HRESULT hr = S_OK;
    // The file must go first because Create doesn't truncate: writing 40 bytes over an old
    // 100-byte file would leave its last 60 in place. If the delete fails, Create is skipped.
    if (QovIsFileExists(path) && !::DeleteFileW(path.c_str())) {
        MorvekGetGlobal()->WriteLog(QovFormatMessage1(L"Failed to delete file: %1", path));
        hr = E_FAIL;
    }
    // No share bits are passed, so nobody else can open the file while this stream lives.
    if (SUCCEEDED(hr)) hr = CQovFileSystemStream::Create(path, STGM_CREATE | STGM_WRITE, stream.GetAddressOf());
    if (FAILED(hr)) {
        MorvekGetGlobal()->WriteLog(QovFormatMessage1(L"Failed to create write-only stream on file: %1", path));
        stream.Reset();
    }
    return stream;
}
