// IStream over a Win32 file, free stream helpers, file read/write streams and file copies.
// The file stream works with 32-bit positions and sizes: files of 2 GiB or more are not supported.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <string>

#include "winlayer/com.h"

class CQovFileSystemStream : public IStream {
public:
    // STGM access, create and share bits map to CreateFileW; STGM_CREATE opens an existing file
    // unchanged. E_FAIL and no object when the file cannot be opened.
    static HRESULT Create(const std::wstring& path, DWORD stgm, IStream** stream);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // ISequentialStream
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override;
    // IStream
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* record, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** stream) override;

    virtual ~CQovFileSystemStream();

    CQovFileSystemStream(const CQovFileSystemStream&) = delete;
    CQovFileSystemStream& operator=(const CQovFileSystemStream&) = delete;

private:
    CQovFileSystemStream(HANDLE file, const std::wstring& path);

    LONG m_refs = 1;  // one thread per stream: a plain counter
    HANDLE m_file = INVALID_HANDLE_VALUE;
    wchar_t m_path[1024] = {};  // empty when the path does not fit
};

// ---- Stream helpers ----

ULONGLONG QovGetStreamPosition(IStream* stream);  // 0 on failure
ULONGLONG QovGetStreamSize(IStream* stream);      // 0 on failure; the position is kept
HRESULT QovRewindStream(IStream* stream);
HRESULT QovSetStreamSize(IStream* stream, ULONGLONG size);
// Exact reads and writes: true when count is 0 or exactly count bytes moved.
bool QovReadStream(IStream* stream, void* buffer, ULONG count);
bool QovWriteStream(IStream* stream, const void* buffer, ULONG count);

// Replaces the stream's content with the file's bytes. False when the file cannot be opened or read
// whole (a missing file is not an empty one) or the write fails.
bool QovLoadStreamFromFile(const std::wstring& path, IStream* stream);
// Writes the file's bytes at the stream's position: the size written; 0 for an empty file; -1 when the
// file is missing or cannot be read, no buffer can be had or the write is short.
LONGLONG QovLoadStreamFromFileSize(IStream* stream, const std::wstring& path);
// Writes the whole stream to the file through a temporary file that replaces it only once every byte
// is written and flushed: on failure the old file (or none) stays.
bool QovSaveStreamToFile(IStream* stream, const std::wstring& path);

// The whole source (rewound) written at the target's position.
bool QovCopyStream(IStream* source, IStream* target);
// The same with the target first: the size copied, or -1.
LONGLONG QovCopyStreamGetSize(IStream* target, IStream* source);
// Through source->CopyTo: both rewound, the target emptied; true when read, written and the source
// size agree; the target is rewound afterwards.
bool QovCopyStreamByCopyTo(IStream* source, IStream* target);
// From the source's position to its end in 1,024-byte blocks; the target is rewound afterwards.
bool QovCopyStreamFromPosition(IStream* source, IStream* target);
// Up to count bytes from the current positions; 0 when a write is short, else the bytes read.
ULONGLONG QovCopyStreamBytes(IStream* source, IStream* target, ULONGLONG count);

// UTF-16LE bytes of the text, no terminator, at the current position.
bool QovWriteUnicodeStream(IStream* stream, const std::wstring& text);
// Rewinds, empties the stream and writes FF FE before the text.
bool QovWriteUnicodeStreamWithBom(IStream* stream, const std::wstring& text);
// The whole stream as bytes, cut at the first zero byte.
bool QovGetStreamBytes(IStream* stream, std::string& bytes);
// The whole stream through the text decoder; utf16 takes unmarked even-sized data as UTF-16LE.
// fileName only feeds the decoder's extension rules.
bool QovGetStreamText(IStream* stream, std::wstring& text, bool utf16, const std::wstring& fileName);

// ---- File streams (failures logged, empty pointer) ----

ComPtr<IStream> QovOpenFileReadStream(const std::wstring& path);   // shared for reading and writing
ComPtr<IStream> QovOpenFileWriteStream(const std::wstring& path);  // deletes an existing file first

// ---- File copies ----

// Up to 10 MiB through memory, above that in 10 MiB blocks. The target is replaced only after a
// complete, flushed copy; false leaves no partial target.
bool QovCopyFile(const std::wstring& source, const std::wstring& target, bool failIfExists);
bool QovCopyLargeFile(const std::wstring& source, const std::wstring& target, bool failIfExists);
// 0 for the same path (no case) or the same content; -1/1 when a / b is missing or unreadable;
// else the order of the two digests.
int QovCompareFiles(const std::wstring& a, const std::wstring& b);
// Copies to target, or to a unique name beside it when target exists with other content; a target
// with the same content is returned as it is. Empty when the copy failed.
std::wstring QovCopyFileToUniqueName(const std::wstring& source, const std::wstring& target);
