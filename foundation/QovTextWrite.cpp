// Text and byte file writers. Files are replaced whole (CQovAtomicFile): a write that fails half
// way leaves the old file, never a truncated one.
#include <windows.h>

#include <cstring>

#include "foundation/QovAtomicFile.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovPath.h"
#include "foundation/QovTextFile.h"

namespace {

constexpr char kUtf16Mark[] = "\xFF\xFE";
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// Every LF not directly after a CR gets a CR in front.
template <class Str>
Str WithCrLf(const Str& text) {
    // The first pass counts the LFs that need a CR, so a text without any goes back as it came and
    // the reserve below is exact. "a\nb\r\nc" has 6 characters and one such LF, which makes 7.
    size_t lone = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++lone;
    if (!lone) return text;
    Str out;
    out.reserve(text.size() + lone);
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out.append(text, from, i - from);
            out.push_back('\r');
            // from marks the first character not yet copied. It stays on the LF itself, which goes
            // out with the next run: for "a\nb" the loop appends "a" and a CR, and the append
            // after the loop adds "\nb".
            from = i;
        }
    }
    out.append(text, from, text.size() - from);
    return out;
}

// Writes head and then body, and replaces the target only at Commit, so every early return comes
// before the old file is touched. A part of size 0 is skipped and its pointer may then be null;
// with both sizes 0 an empty file is committed.
bool WriteWholeFile(const std::wstring& path, const void* head, size_t headSize, const void* body,
                    size_t bodySize) {
    CQovAtomicFile file;
    if (!file.Open(path)) return false;
    if (headSize && !file.Write(head, headSize)) return false;
    if (bodySize && !file.Write(body, bodySize)) return false;
    return file.Commit();
}

bool WriteToHandle(HANDLE file, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size) {
        // WriteFile takes a 32-bit count while size may be wider, so large data goes in pieces:
        // 0x50000000 bytes are written as 0x40000000 and then 0x10000000.
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        // A short write counts as a failure and is not resumed. What was written up to then stays
        // in the file.
        if (!::WriteFile(file, p, chunk, &written, nullptr) || written != chunk) return false;
        p += chunk;
        size -= chunk;
    }
    return true;
}

bool WriteToStream(IStream* stream, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size) {
        const ULONG chunk = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
        ULONG written = 0;
        // Success with a smaller count is also a failure, so both the result and the count are
        // tested.
        if (FAILED(stream->Write(p, chunk, &written)) || written != chunk) return false;
        p += chunk;
        size -= chunk;
    }
    return true;
}

// FF FE and the text with CR LF breaks, through write(data, size).
template <class Write>
bool WriteMarkedText(const std::wstring& text, Write write) {
    try {
        // The whole body is built before the first write, so running out of memory here leaves the
        // destination untouched.
        const std::wstring body = WithCrLf(text);
        // Sizes are in bytes, hence the factor. The body is not tried when the mark fails. This
        // goes straight to the destination, so unlike the savers that take a path, a failure can
        // leave a part behind.
        return write(kUtf16Mark, 2) && write(body.data(), body.size() * sizeof(wchar_t));
    } catch (const std::exception&) {
        MorvekLogOutOfMemory(L"write text");
        return false;
    }
}

}  // namespace

bool QovConvertToCRLF(const std::wstring& text, std::wstring& out) {
    try {
        // The result is complete before it is assigned, so text and out may be the same string,
        // and out keeps its old value when memory runs out.
        out = WithCrLf(text);
        return true;
    } catch (const std::exception&) {
        MorvekLogOutOfMemory(L"convert line breaks");
        return false;
    }
}

bool QovSaveUnicodeTextFile(const std::wstring& path, const std::wstring& text) {
    try {
        const std::wstring body = WithCrLf(text);
        return WriteWholeFile(path, kUtf16Mark, 2, body.data(), body.size() * sizeof(wchar_t));
    } catch (const std::exception&) {
        MorvekLogOutOfMemory(L"save text file", path);
        return false;
    }
}

bool QovWriteUnicodeTextToStream(IStream* stream, const std::wstring& text) {
    if (!stream) return false;
    return WriteMarkedText(text, [stream](const void* data, size_t size) {
        return WriteToStream(stream, data, size);
    });
}

bool QovWriteUnicodeTextToHandle(HANDLE file, const std::wstring& text) {
    if (!file || file == INVALID_HANDLE_VALUE) return false;
    return WriteMarkedText(text, [file](const void* data, size_t size) {
        return WriteToHandle(file, data, size);
    });
}

bool QovSaveMultiByteTextFile(const std::wstring& path, const std::string& text, bool binary,
                              bool utf8Bom) {
    try {
        // Text mode writes CR LF line breaks; pairs already there are not doubled.
        const std::string body = binary ? text : WithCrLf(text);
        // Size 0 makes WriteWholeFile leave the mark out. The bytes are not converted or checked,
        // so a caller asking for the mark must pass UTF-8.
        return WriteWholeFile(path, kUtf8Mark, utf8Bom ? 3 : 0, body.data(), body.size());
    } catch (const std::exception&) {
        MorvekLogOutOfMemory(L"save text file", path);
        return false;
    }
}

bool QovSaveBytesToFile(const void* bytes, size_t size, const std::wstring& path) {
    try {
        // A null pointer is accepted with size 0 and gives an empty file.
        if (!bytes && size) return false;
        const std::wstring folder = QovExtractFilePath(path);
        if (!folder.empty() && ::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
            ::CreateDirectoryW(folder.c_str(), nullptr);
        return WriteWholeFile(path, nullptr, 0, bytes, size);
    } catch (const std::exception&) {
        MorvekLogOutOfMemory(L"save file", path);
        return false;
    }
}
