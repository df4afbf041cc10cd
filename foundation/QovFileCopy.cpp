// File copies: small files through one memory stream, large ones in blocks; targets are replaced
// only by a complete copy.
#include <cstring>
#include <memory>
#include <new>

#include "foundation/QovAtomicFile.h"
#include "foundation/QovFileStream.h"
#include "foundation/QovMd5.h"
#include "foundation/QovPath.h"
#include "winlayer/strings.h"

namespace {

constexpr ULONGLONG kMemoryCopyLimit = 10485760;  // 10 MiB, also the block size of the large copy

// 64-bit size, so files of 4 GiB or more take the block copy rather than wrapping to a small size.
ULONGLONG FileSize64(const std::wstring& path) {
    // A file whose attributes can't be read counts as 0 bytes, which sends it down the memory
    // path, where the load reports the failure. The high half matters: a file of exactly 4 GiB has
    // high 1 and low 0, giving 4294967296 instead of 0.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

bool QovCopyFile(const std::wstring& source, const std::wstring& target, bool failIfExists) {
    // The limit itself still goes through memory: 10485760 bytes are loaded whole, 10485761 go in
    // blocks.
    if (FileSize64(source) > kMemoryCopyLimit) return QovCopyLargeFile(source, target, failIfExists);
    if (failIfExists && QovIsFileExists(target)) return false;
    ComPtr<IStream> memory;
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, memory.GetAddressOf()))) return false;
    // The load comes first and short-circuits, so an unreadable source never reaches the target.
    return QovLoadStreamFromFile(source, memory.Get()) && QovSaveStreamToFile(memory.Get(), target);
}

// The size is taken once at open and bounds the loop: 25 MiB moves as 10, 10 and 5 MiB. A source
// that shrinks meanwhile gives a short read and fails the copy.
bool QovCopyLargeFile(const std::wstring& source, const std::wstring& target, bool failIfExists) {
    if (failIfExists && QovIsFileExists(target)) return false;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kMemoryCopyLimit]);
    if (!buffer) return false;
    HANDLE file = ::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    CQovAtomicFile out;
    bool ok = ::GetFileSizeEx(file, &size) && out.Open(target);
    ULONGLONG read = 0, written = 0;
    const ULONGLONG total = ok ? static_cast<ULONGLONG>(size.QuadPart) : 0;
    while (ok && read < total) {
        DWORD want = static_cast<DWORD>(total - read < kMemoryCopyLimit ? total - read : kMemoryCopyLimit);
        DWORD got = 0;
        ok = ::ReadFile(file, buffer.get(), want, &got, nullptr) && got == want;
        read += got;
        if (ok) {
            ok = out.Write(buffer.get(), got);
            if (ok) written += got;
        }
    }
    ::CloseHandle(file);
    // Commit runs last and only when both totals match. An empty source skips the loop, and 0 == 0
    // commits an empty target.
    return ok && read == total && written == total && out.Commit();
}

// The same path answers 0 before any existence check, and two different missing paths answer -1.
// The sign for differing files follows digest bytes, so it gives a stable order but says nothing
// about which content is greater.
int QovCompareFiles(const std::wstring& a, const std::wstring& b) {
    if (wstr::EqualNoCase(a, b)) return 0;
    if (!QovIsFileExists(a)) return -1;
    if (!QovIsFileExists(b)) return 1;
    unsigned char da[QOV_MD5_DIGEST_SIZE], db[QOV_MD5_DIGEST_SIZE];
    if (!QovCalcFileMD5(a, da)) return -1;
    if (!QovCalcFileMD5(b, db)) return 1;
    int order = std::memcmp(da, db, sizeof(da));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::wstring QovCopyFileToUniqueName(const std::wstring& source, const std::wstring& target) {
    if (QovCompareFiles(source, target) == 0) return target;
    std::wstring path = target;
    // The path is changed in place, so the copy and the returned name both use the new one.
    if (QovIsFileExists(path)) QovMakeUniqueFileName(path);
    return QovCopyFile(source, path, false) ? path : std::wstring();
}
