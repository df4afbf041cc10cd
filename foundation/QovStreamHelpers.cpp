// Free IStream helpers: positions, exact reads and writes, whole-stream copies and texts.
#include <cstring>
#include <memory>
#include <new>

#include "foundation/QovAtomicFile.h"
#include "foundation/QovFileStream.h"
#include "foundation/QovTextFile.h"

namespace {

// Moves bytes between streams, files and strings, with loops that turn partial transfers into all
// or nothing. Whole-stream operations share one path: rewind, measure, allocate, read exactly,
// then write, save or decode. The copy functions differ in where they start and what they do to
// the target: some append at its current position, one empties it first, and the block copies
// start at the source's current position. Since position is state shared with the caller, check
// where each function leaves it before combining them.
constexpr ULONG kBlock = 1024;

LARGE_INTEGER Signed(LONGLONG value) {
    LARGE_INTEGER l;
    l.QuadPart = value;
    return l;
}

// Zero-filled, with `extra` spare bytes after size; null when the memory cannot be had.
std::unique_ptr<char[]> Allocate(size_t size, size_t extra = 0) {
    // The parentheses zero the array. The extra byte keeps a zero behind the data and makes even
    // an empty request a real allocation, so null always means out of memory.
    return std::unique_ptr<char[]>(new (std::nothrow) char[size + extra + 1]());
}

// The whole stream from its start. The IStream calls take 32-bit counts, so larger streams fail.
bool ReadWholeStream(IStream* stream, std::unique_ptr<char[]>& buffer, ULONG& size, size_t extra = 0) {
    if (!stream || FAILED(QovRewindStream(stream))) return false;
    ULONGLONG total = QovGetStreamSize(stream);
    // The limit stays 15 below the 32-bit maximum, so adding the spare bytes and the terminator
    // cannot wrap where size_t has 32 bits.
    if (total > 0xFFFFFFF0ull) return false;
    size = static_cast<ULONG>(total);
    buffer = Allocate(size, extra);
    // QovGetStreamSize put the position back to the start, so the read covers the whole stream and
    // leaves the position at its end.
    return buffer && QovReadStream(stream, buffer.get(), size);
}

// Exactly size bytes of an open file.
bool ReadFileExactly(HANDLE file, char* buffer, ULONG size) {
    while (size) {
        DWORD got = 0;
        // Success with 0 bytes is end of file: the file became shorter after it was measured, and
        // without this check the loop would not end.
        if (!::ReadFile(file, buffer, size, &got, nullptr) || got == 0) return false;
        buffer += got;
        size -= got;
    }
    return true;
}

// The whole file in memory; false when it cannot be opened or read whole.
bool ReadWholeFile(const std::wstring& path, std::unique_ptr<char[]>& buffer, ULONG& size) {
    // Sharing write access lets the open succeed while another program has the file open for
    // writing.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER fileSize{};
    bool ok = ::GetFileSizeEx(file, &fileSize) && fileSize.QuadPart <= 0xFFFFFFF0ll;
    if (ok) {
        size = static_cast<ULONG>(fileSize.QuadPart);
        buffer = Allocate(size);
        ok = buffer && ReadFileExactly(file, buffer.get(), size);
    }
    ::CloseHandle(file);
    return ok;
}

}  // namespace

ULONGLONG QovGetStreamPosition(IStream* stream) {
    ULARGE_INTEGER position{};
    // A move by 0 from the current place changes nothing but reports the position.
    if (!stream || FAILED(stream->Seek(Signed(0), STREAM_SEEK_CUR, &position))) return 0;
    return position.QuadPart;
}

// Measures by seeking to the end and then back: a stream of 100 bytes standing at 10 gives 100 and
// still stands at 10. 0 is returned for an empty stream as well as for a null or failing one.
ULONGLONG QovGetStreamSize(IStream* stream) {
    ULARGE_INTEGER position{}, end{};
    if (!stream || FAILED(stream->Seek(Signed(0), STREAM_SEEK_CUR, &position))) return 0;
    if (FAILED(stream->Seek(Signed(0), STREAM_SEEK_END, &end))) return 0;
    stream->Seek(Signed(static_cast<LONGLONG>(position.QuadPart)), STREAM_SEEK_SET, nullptr);
    return end.QuadPart;
}

HRESULT QovRewindStream(IStream* stream) {
    return stream ? stream->Seek(Signed(0), STREAM_SEEK_SET, nullptr) : E_POINTER;
}

HRESULT QovSetStreamSize(IStream* stream, ULONGLONG size) {
    if (!stream) return E_POINTER;
    ULARGE_INTEGER u;
    u.QuadPart = size;
    return stream->SetSize(u);
}

// Streams may hand over less than asked before their end, so both loop until done or stuck.
bool QovReadStream(IStream* stream, void* buffer, ULONG count) {
    // Tested before the pointers, so an empty transfer succeeds even with null arguments.
    if (count == 0) return true;
    if (!stream || !buffer) return false;
    char* p = static_cast<char*>(buffer);
    while (count) {
        ULONG got = 0;
        // Zero bytes would loop forever, and more than asked would wrap the unsigned count below
        // zero. On false, part of the buffer may already be filled.
        if (FAILED(stream->Read(p, count, &got)) || got == 0 || got > count) return false;
        p += got;
        count -= got;
    }
    return true;
}

bool QovWriteStream(IStream* stream, const void* buffer, ULONG count) {
    if (count == 0) return true;
    if (!stream || !buffer) return false;
    const char* p = static_cast<const char*>(buffer);
    while (count) {
        ULONG put = 0;
        if (FAILED(stream->Write(p, count, &put)) || put == 0 || put > count) return false;
        p += put;
        count -= put;
    }
    return true;
}

// Replaces the stream's content. It is emptied before the file is opened, so a file that cannot be
// read leaves it empty. After success the position is behind the last byte.
bool QovLoadStreamFromFile(const std::wstring& path, IStream* stream) {
    if (!stream) return false;
    QovRewindStream(stream);
    QovSetStreamSize(stream, 0);
    std::unique_ptr<char[]> buffer;
    ULONG size = 0;
    if (!ReadWholeFile(path, buffer, size)) return false;
    return QovWriteStream(stream, buffer.get(), size);
}

// Unlike the function above, writes at the current position without emptying the stream. An empty
// file gives 0, which is success; -1 is failure.
LONGLONG QovLoadStreamFromFileSize(IStream* stream, const std::wstring& path) {
    std::unique_ptr<char[]> buffer;
    ULONG size = 0;
    if (!stream || !ReadWholeFile(path, buffer, size)) return -1;
    return QovWriteStream(stream, buffer.get(), size) ? static_cast<LONGLONG>(size) : -1;
}

bool QovSaveStreamToFile(IStream* stream, const std::wstring& path) {
    std::unique_ptr<char[]> buffer;
    ULONG size = 0;
    if (!ReadWholeStream(stream, buffer, size)) return false;
    CQovAtomicFile file;
    // The chain stops at the first failure, so Commit is reached only when every byte was written.
    return file.Open(path) && file.Write(buffer.get(), size) && file.Commit();
}

// The two functions take their arguments in opposite order. The test is >= 0 because copying an
// empty source returns 0.
bool QovCopyStream(IStream* source, IStream* target) { return QovCopyStreamGetSize(target, source) >= 0; }

// The source is read whole from its start, wherever it stood, before anything is written. The
// target receives the bytes at its current position and is not cut behind them.
LONGLONG QovCopyStreamGetSize(IStream* target, IStream* source) {
    std::unique_ptr<char[]> buffer;
    ULONG size = 0;
    if (!target || !ReadWholeStream(source, buffer, size)) return -1;
    return QovWriteStream(target, buffer.get(), size) ? static_cast<LONGLONG>(size) : -1;
}

bool QovCopyStreamByCopyTo(IStream* source, IStream* target) {
    if (!source || !target) return false;
    QovRewindStream(source);
    QovRewindStream(target);
    QovSetStreamSize(target, 0);
    ULARGE_INTEGER count, read{}, written{};
    // CopyTo works from the current positions, so both streams were rewound first. The count is
    // the source's full size, and comparing it with both results catches a copy that ended early.
    count.QuadPart = QovGetStreamSize(source);
    bool ok = SUCCEEDED(source->CopyTo(target, count, &read, &written)) && read.QuadPart == count.QuadPart &&
              written.QuadPart == count.QuadPart;
    QovRewindStream(target);
    return ok;
}

bool QovCopyStreamFromPosition(IStream* source, IStream* target) {
    if (!source || !target) return false;
    bool ok = true;
    char block[kBlock];
    for (;;) {
        ULONG got = 0;
        HRESULT hr = source->Read(block, kBlock, &got);
        if (FAILED(hr)) {
            ok = false;
            break;
        }
        ULONG put = 0;
        // An empty read skips the write. A source with 2048 bytes left gives two full blocks and
        // then an empty one that ends the loop; 2500 bytes end with a block of 452.
        if (got && (FAILED(target->Write(block, got, &put)) || put != got)) {
            ok = false;
            break;
        }
        if (hr == S_FALSE || got < kBlock) break;
    }
    // The target is rewound after a failure too, so the caller finds it at the start either way.
    QovRewindStream(target);
    return ok;
}

// Copies at most count bytes and returns how many: 2500 are asked for as 1024, 1024 and 452. A
// source that ends or fails early gives the smaller total. A failed write returns 0 even though
// earlier blocks are already in the target.
ULONGLONG QovCopyStreamBytes(IStream* source, IStream* target, ULONGLONG count) {
    if (!source || !target) return 0;
    ULONGLONG total = 0;
    char block[kBlock];
    while (total < count) {
        ULONG want = count - total < kBlock ? static_cast<ULONG>(count - total) : kBlock;
        ULONG got = 0;
        if (FAILED(source->Read(block, want, &got))) got = 0;
        ULONG put = 0;
        if (got && (FAILED(target->Write(block, got, &put)) || put != got)) return 0;
        total += got;
        if (got < want) break;
    }
    return total;
}

bool QovWriteUnicodeStream(IStream* stream, const std::wstring& text) {
    // Computed in 64 bits so that a very long text is refused, not cut by the cast. No terminator
    // is written.
    const ULONGLONG bytes = static_cast<ULONGLONG>(text.size()) * sizeof(wchar_t);
    return bytes <= 0xFFFFFFF0ull && QovWriteStream(stream, text.data(), static_cast<ULONG>(bytes));
}

bool QovWriteUnicodeStreamWithBom(IStream* stream, const std::wstring& text) {
    static const unsigned char bom[2] = {0xFF, 0xFE};
    // SetSize does not move the position, so the rewind is what puts the mark at the very start.
    if (!stream || FAILED(QovRewindStream(stream)) || FAILED(QovSetStreamSize(stream, 0))) return false;
    return QovWriteStream(stream, bom, sizeof(bom)) && QovWriteUnicodeStream(stream, text);
}

bool QovGetStreamBytes(IStream* stream, std::string& bytes) {
    bytes.clear();
    std::unique_ptr<char[]> buffer;
    ULONG size = 0;
    if (!ReadWholeStream(stream, buffer, size)) return false;
    // Ends at the first zero byte: a stream holding ab, a zero and cd gives just "ab". The size
    // limit covers data without any zero.
    bytes.assign(buffer.get(), strnlen(buffer.get(), size));
    return true;
}

bool QovGetStreamText(IStream* stream, std::wstring& text, bool utf16, const std::wstring& fileName) {
    text.clear();
    if (!stream) return false;
    const ULONGLONG size = QovGetStreamSize(stream);
    // An odd number of bytes cannot be whole UTF-16 units, so the flag is dropped then even if the
    // caller asked for it.
    const unsigned flags = (utf16 && size % 2 == 0) ? QOV_TEXT_UTF16 : 0;
    // A memory stream's block already holds the bytes: no second copy of them.
    HGLOBAL block = nullptr;
    // Succeeds only for streams built on global memory; others take the copying path below. The
    // block can be larger than the stream, so the stream's size is what counts. This path leaves
    // the stream's position alone, while the other leaves it at the end.
    if (SUCCEEDED(::GetHGlobalFromStream(stream, &block)) && block && size <= ::GlobalSize(block)) {
        const void* bytes = size ? ::GlobalLock(block) : nullptr;
        if (size && !bytes) return false;
        // An empty stream is never locked and passes "" with size 0. The block must stay locked
        // until decoding is done, as the decoder reads straight from it.
        bool ok = QovDecodeTextMemory(bytes ? bytes : "", static_cast<size_t>(size), text, flags, 0, fileName);
        if (bytes) ::GlobalUnlock(block);
        return ok;
    }
    std::unique_ptr<char[]> buffer;
    ULONG read = 0;
    // The in-place decoder wants four zero bytes after the data.
    if (!ReadWholeStream(stream, buffer, read, 4)) return false;
    return QovDecodeText(buffer.get(), read, text, flags, 0, fileName);
}
