#include "product/MorvekCore/store/KbFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace kb::file {
namespace {

constexpr size_t kChunk = 16u << 20;        // largest single ReadFile/WriteFile
constexpr size_t kReadBuffer = 1u << 20;
constexpr DWORD kShareWaitMs = 3000;

OVERLAPPED At(uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

// Sequential reads of [pos, end) through one buffer; Need() makes n bytes contiguous.
class Reader {
public:
    Reader(HANDLE h, uint64_t from, uint64_t to) : m_h(h), m_bufOff(from), m_pos(from), m_end(to) {}
    uint64_t Pos() const { return m_pos; }
    uint64_t Left() const { return m_end - m_pos; }
    bool failed = false;

    // False when fewer than n bytes are left, or the read failed (then failed is set).
    bool Need(size_t n, std::string_view& out) {
        if (n > Left()) return false;
        const size_t at = static_cast<size_t>(m_pos - m_bufOff);
        if (at + n > m_len) {
            const size_t keep = m_len - at;
            std::memmove(m_buf.data(), m_buf.data() + at, keep);
            m_bufOff = m_pos;
            m_len = keep;
            if (m_buf.size() < n) m_buf.resize(std::max(n, kReadBuffer));
            if (m_buf.size() < kReadBuffer) m_buf.resize(kReadBuffer);
            const uint64_t avail = m_end - (m_bufOff + m_len);
            const size_t want = static_cast<size_t>(std::min<uint64_t>(m_buf.size() - m_len, avail));
            if (!ReadAt(m_h, m_bufOff + m_len, m_buf.data() + m_len, want)) {
                failed = true;
                return false;
            }
            m_len += want;
        }
        out = std::string_view(m_buf.data() + (m_pos - m_bufOff), n);
        return true;
    }
    void Skip(uint64_t n) { m_pos += n; }

private:
    HANDLE m_h;
    std::vector<char> m_buf;
    uint64_t m_bufOff;
    size_t m_len = 0;
    uint64_t m_pos;
    uint64_t m_end;
};

// Whether a record head of this file numbered after afterSeq starts anywhere in [from, to). Each
// place costs at most one check of a head's own checksum, whatever the heads claim to hold.
bool HeadAfter(HANDLE h, uint32_t seed, uint64_t from, uint64_t to, uint64_t afterSeq, bool& failed) {
    const char first = static_cast<char>(format::kRecordMagic & 0xFF);
    std::vector<char> buf(kReadBuffer + format::kRecordHeaderSize);
    for (uint64_t at = from; at + format::kRecordHeaderSize <= to;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), to - at));
        if (!ReadAt(h, at, buf.data(), n)) {
            failed = true;
            return false;
        }
        const size_t starts = n - format::kRecordHeaderSize + 1;  // places whose whole head was read
        for (const char* p = buf.data(); (p = static_cast<const char*>(std::memchr(p, first, buf.data() + starts - p)));
             ++p) {
            const format::RecordHead head = format::DecodeRecordHead(p);
            if (head.seq > afterSeq && format::HeadValid(seed, head, p)) return true;
        }
        at += starts;
    }
    return false;
}

// Applies a record's operations, each value with its place in the file; checks them all before
// applying any.
bool ApplyPayload(std::string_view payload, uint64_t payloadAt, const ApplyKeptFn& apply) {
    return format::ForEachOp(payload, [&](bool erase, std::string_view k, std::string_view v, const uint32_t* kept) {
        apply(erase, k, v, payloadAt + static_cast<uint64_t>(v.data() - payload.data()), kept);
    });
}

// A journal of version 1, read once before it is rewritten: whether a valid record numbered after
// afterSeq starts anywhere in [from, to). Its heads have no checksum of their own, so each candidate
// costs a checksum of its payload.
bool RecordAfterV1(HANDLE h, uint32_t seed, uint64_t from, uint64_t to, uint64_t afterSeq, bool& failed) {
    std::string rest;
    try {
        rest.resize(static_cast<size_t>(to - from));
    } catch (const std::bad_alloc&) {
        failed = true;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (!ReadAt(h, from, rest.data(), rest.size())) {
        failed = true;
        return false;
    }
    for (size_t at = 0; at + format::kRecordHeaderSizeV1 <= rest.size(); ++at) {
        const char* p = rest.data() + at;
        const format::RecordHead head = format::DecodeRecordHeadV1(p);
        if (head.magic != format::kRecordMagic || head.seq <= afterSeq ||
            head.payloadSize > rest.size() - at - format::kRecordHeaderSizeV1)
            continue;
        const std::string_view payload(p + format::kRecordHeaderSizeV1, static_cast<size_t>(head.payloadSize));
        if (format::RecordValidV1(seed, head, p, payload)) return true;
    }
    return false;
}

Replay ReplayRecordsV1(HANDLE h, const format::Header& header, uint64_t from, uint64_t to, uint64_t lastSeq,
                       const ApplyKeptFn& apply) {
    Replay r;
    r.end = from;
    r.lastSeq = lastSeq;
    const uint32_t seed = format::FileSeed(header);
    Reader in(h, from, to);
    while (in.Left() > 0) {
        std::string_view headBytes, whole;
        if (!in.Need(format::kRecordHeaderSizeV1, headBytes)) break;
        const format::RecordHead head = format::DecodeRecordHeadV1(headBytes.data());
        if (head.magic != format::kRecordMagic || head.seq != r.lastSeq + 1 ||
            head.payloadSize > in.Left() - format::kRecordHeaderSizeV1 ||
            head.payloadSize > std::numeric_limits<size_t>::max() - format::kRecordHeaderSizeV1)
            break;
        const size_t total = format::kRecordHeaderSizeV1 + static_cast<size_t>(head.payloadSize);
        if (!in.Need(total, whole)) break;
        const std::string_view payload = whole.substr(format::kRecordHeaderSizeV1);
        if (!format::RecordValidV1(seed, head, whole.data(), payload)) break;
        if (!ApplyPayload(payload, in.Pos() + format::kRecordHeaderSizeV1, apply)) break;
        in.Skip(total);
        r.end = in.Pos();
        r.lastSeq = head.seq;
    }
    bool failed = in.failed;
    if (!failed && r.end != to) r.kind = RecordAfterV1(h, seed, r.end + 1, to, r.lastSeq, failed) ? Replay::kDamaged : Replay::kTorn;
    if (failed) {
        r.kind = Replay::kReadFailed;
        r.error = GetLastError();
    }
    return r;
}

}  // namespace

std::wstring Win32Path(const std::wstring& path) {
    if (path.size() < 240 || path.rfind(L"\\\\?\\", 0) == 0) return path;
    if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

HANDLE OpenShared(const std::wstring& path, DWORD disposition) {
    return CreateFileW(Win32Path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenKept(const std::wstring& path, DWORD disposition) {
    // A process killed while it held the file for deletion (a rewrite removing a journal) keeps that
    // handle for a moment after it is reported ended: the sharing violation passes, so it is waited out.
    const DWORD start = GetTickCount();
    for (;;) {
        HANDLE h = CreateFileW(Win32Path(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || GetTickCount() - start > kShareWaitMs)
            return h;
        Sleep(10);
    }
}

bool IdentityOf(HANDLE h, Identity& id) {
    // The file's index alone: GetFileInformationByHandle also asks for the volume's serial number,
    // which under Wine costs a round trip to the mount manager on every call.
    struct IoStatus {
        union {
            LONG status;
            void* pointer;
        };
        ULONG_PTR information;
    };
    using QueryFile = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
    static const auto query = reinterpret_cast<QueryFile>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    constexpr int kFileInternalInformation = 6;
    LARGE_INTEGER index{};
    IoStatus io{};
    if (!query || query(h, &io, &index, sizeof(index), kFileInternalInformation) < 0) return false;
    id = Identity{static_cast<DWORD>(index.HighPart), index.LowPart};
    return true;
}

bool IdentityAt(const std::wstring& path, Identity& id) {
    // No access asked: this never conflicts with how others hold the file.
    HANDLE h = CreateFileW(Win32Path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = IdentityOf(h, id);
    CloseHandle(h);
    return ok;
}

bool SizeOf(HANDLE h, uint64_t& size) {
    LARGE_INTEGER li{};
    if (!GetFileSizeEx(h, &li)) return false;
    size = static_cast<uint64_t>(li.QuadPart);
    return true;
}

bool ReadAt(HANDLE h, uint64_t offset, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const DWORD want = static_cast<DWORD>(std::min(size, kChunk));
        OVERLAPPED o = At(offset);
        DWORD got = 0;
        if (!ReadFile(h, p, want, &got, &o) || got == 0) return false;
        p += got;
        offset += got;
        size -= got;
    }
    return true;
}

bool WriteAt(HANDLE h, uint64_t offset, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD want = static_cast<DWORD>(std::min(size, kChunk));
        OVERLAPPED o = At(offset);
        DWORD put = 0;
        if (!WriteFile(h, p, want, &put, &o) || put == 0) return false;
        p += put;
        offset += put;
        size -= put;
    }
    return true;
}

bool TruncateAt(HANDLE h, uint64_t size) {
    LARGE_INTEGER li{};
    li.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(h, li, nullptr, FILE_BEGIN) && SetEndOfFile(h) && FlushFileBuffers(h);
}

bool ReadHeader(HANDLE h, format::Header& header, std::wstring& why) {
    uint64_t size = 0;
    if (!SizeOf(h, size)) {
        why = L"its size cannot be read";
        return false;
    }
    if (size < format::kHeaderSize) {
        why = L"the file is shorter than its header";
        return false;
    }
    std::string bytes(format::kHeaderSize, '\0');
    if (!ReadAt(h, 0, bytes.data(), bytes.size())) {
        why = L"it cannot be read";
        return false;
    }
    return format::DecodeHeader(bytes, header, why);
}

Replay ReplayRecords(HANDLE h, const format::Header& header, uint64_t from, uint64_t to, uint64_t lastSeq,
                     const ApplyKeptFn& apply, std::vector<format::HeadMark>* heads) {
    if (header.version == format::kVersionOneRecords) return ReplayRecordsV1(h, header, from, to, lastSeq, apply);
    Replay r;
    r.end = from;
    r.lastSeq = lastSeq;
    const uint32_t seed = format::FileSeed(header);
    bool headValid = false;  // the head at r.end, where replay stopped, is a valid head
    format::RecordHead head;
    Reader in(h, from, to);
    while (in.Left() > 0) {
        std::string_view headBytes;
        headValid = false;
        if (!in.Need(format::kRecordHeaderSize, headBytes)) break;
        head = format::DecodeRecordHead(headBytes.data());
        headValid = format::HeadValid(seed, head, headBytes.data());
        if (!headValid || head.seq != r.lastSeq + 1 || head.payloadSize > in.Left() - format::kRecordHeaderSize ||
            head.payloadSize > std::numeric_limits<size_t>::max() - format::kRecordHeaderSize)
            break;
        const size_t total = format::kRecordHeaderSize + static_cast<size_t>(head.payloadSize);
        std::string_view whole;
        if (!in.Need(total, whole)) break;
        const std::string_view payload = whole.substr(format::kRecordHeaderSize);
        if (!format::PayloadValid(seed, head, payload)) break;
        if (!ApplyPayload(payload, in.Pos() + format::kRecordHeaderSize, apply)) break;
        if (heads) format::KeepHead(*heads, in.Pos(), whole.data());
        in.Skip(total);
        r.end = in.Pos();
        r.lastSeq = head.seq;
    }
    if (in.failed) {
        r.kind = Replay::kReadFailed;
        r.error = GetLastError();
        return r;
    }
    if (r.end == to) return r;

    // Something bad at r.end: a torn last append, unless a record numbered later shows that valid data
    // follows (the bad record's own head, valid, only says which append was cut).
    if (headValid && head.seq > r.lastSeq + 1) {
        r.kind = Replay::kDamaged;
        return r;
    }
    bool failed = false;
    const bool later = HeadAfter(h, seed, r.end + 1, to, r.lastSeq, failed);
    if (failed) {
        r.kind = Replay::kReadFailed;
        r.error = GetLastError();
    } else {
        r.kind = later ? Replay::kDamaged : Replay::kTorn;
    }
    return r;
}

Replay ReplayRecords(HANDLE h, const format::Header& header, uint64_t from, uint64_t to, uint64_t lastSeq,
                     const ApplyFn& apply, std::vector<format::HeadMark>* heads) {
    return ReplayRecords(h, header, from, to, lastSeq,
                         [&](bool erase, std::string_view k, std::string_view v, uint64_t at, const uint32_t*) {
                             apply(erase, k, v, at);
                         }, heads);
}

}  // namespace kb::file
