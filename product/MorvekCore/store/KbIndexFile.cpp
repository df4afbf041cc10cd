#include "product/MorvekCore/store/KbIndexFile.h"

#include <cstring>
#include <new>

#include "product/MorvekCore/store/KbFile.h"

namespace kb::indexfile {
namespace {

constexpr char kMagic[8] = {'M', 'K', 'B', 'I', 'N', 'D', 'X', '2'};
constexpr size_t kHeadSize = 8 + 16 + 8 * 5 + 4 + format::kHeadMarks * 12;

void Put64(std::string& s, uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
uint64_t Get64(const char* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(static_cast<uint8_t>(p[i])) << (8 * i);
    return v;
}
void PutVarint(std::string& s, uint64_t v) {
    while (v >= 0x80) {
        s.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    s.push_back(static_cast<char>(v));
}

}  // namespace

bool Write(const std::wstring& path, const format::Header& journal, const Mark& mark, const Index& data,
           uint64_t& bytes) {
    std::string out;
    try {
        out.append(kMagic, sizeof(kMagic));
        out.append(reinterpret_cast<const char*>(journal.fileId), sizeof(journal.fileId));
        Put64(out, mark.end);
        Put64(out, mark.lastSeq);
        Put64(out, mark.live);
        Put64(out, data.size());
        Put64(out, mark.gen);
        out.push_back(static_cast<char>(mark.heads.size()));
        out.append(3, '\0');
        for (size_t i = 0; i < format::kHeadMarks; ++i) {
            const format::HeadMark h = i < mark.heads.size() ? mark.heads[i] : format::HeadMark();
            Put64(out, h.at);
            for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((h.crc >> (8 * b)) & 0xFF));
        }
        for (const auto& [key, slot] : data) {
            PutVarint(out, key.size());
            out.append(key);
            out.push_back(slot.held ? 0 : 1);
            if (slot.held) {
                PutVarint(out, slot.value.size());
                out.append(slot.value);
            } else {
                PutVarint(out, slot.at);
                PutVarint(out, slot.size);
            }
        }
        const uint32_t crc = format::Crc32(0, out.data(), out.size());
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const std::wstring tmp = path + L".new";
    HANDLE h = file::OpenShared(tmp, CREATE_ALWAYS);
    if (h == INVALID_HANDLE_VALUE) return false;
    // Not flushed: a copy cut short by a crash fails its checksum and the journal is read instead.
    const bool written = file::WriteAt(h, 0, out.data(), out.size());
    CloseHandle(h);
    if (!written || !MoveFileExW(file::Win32Path(tmp).c_str(), file::Win32Path(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(file::Win32Path(tmp).c_str());
        return false;
    }
    bytes = out.size();
    return true;
}

namespace {

// Whether the journal holds, where the index says, the very record heads the index was saved after.
bool HeadsMatch(HANDLE journalFile, const Mark& m) {
    if (m.end > format::kHeaderSize && m.heads.empty()) return false;
    for (const auto& head : m.heads) {
        char bytes[format::kRecordHeaderSize];
        if (head.at < format::kHeaderSize || head.at > m.end - format::kRecordHeaderSize ||
            !file::ReadAt(journalFile, head.at, bytes, sizeof(bytes)) ||
            format::Crc32(0, bytes, sizeof(bytes)) != head.crc)
            return false;
    }
    return true;
}

uint32_t Get32(const char* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<uint8_t>(p[i])) << (8 * i);
    return v;
}

}  // namespace

Verdict Read(const std::wstring& path, const format::Header& journal, uint64_t gen, HANDLE journalFile,
             uint64_t journalSize, Index& data, Mark& mark) {
    constexpr Verdict kUnusable = Verdict::kUnusable;
    HANDLE h = CreateFileW(file::Win32Path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return kUnusable;
    std::string in;
    uint64_t size = 0;
    bool ok = file::SizeOf(h, size) && size >= kHeadSize + 4 && size < (uint64_t(1) << 31);
    try {
        if (ok) in.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ok = ok && file::ReadAt(h, 0, in.data(), in.size());
    CloseHandle(h);
    if (!ok || std::memcmp(in.data(), kMagic, sizeof(kMagic)) != 0 ||
        std::memcmp(in.data() + 8, journal.fileId, sizeof(journal.fileId)) != 0)
        return kUnusable;
    const size_t body = in.size() - 4;
    uint32_t crc = 0;
    for (int i = 0; i < 4; ++i) crc |= uint32_t(static_cast<uint8_t>(in[body + i])) << (8 * i);
    if (format::Crc32(0, in.data(), body) != crc) return kUnusable;
    const char* p = in.data() + 24;
    Mark m{Get64(p), Get64(p + 8), Get64(p + 16), Get64(p + 32), {}};
    const uint64_t count = Get64(p + 24);
    const size_t heads = static_cast<uint8_t>(p[40]);
    if (heads > format::kHeadMarks || m.end < format::kHeaderSize) return kUnusable;
    for (size_t i = 0; i < heads; ++i) m.heads.push_back(format::HeadMark{Get64(p + 44 + 12 * i), Get32(p + 52 + 12 * i)});
    if (m.gen != gen || m.end > journalSize || !HeadsMatch(journalFile, m)) return Verdict::kStale;
    const std::string_view s(in.data(), body);
    size_t pos = kHeadSize;
    Index map;
    try {
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t klen = 0, a = 0, b = 0;
            if (!format::ReadVarint(s, pos, klen) || klen > s.size() - pos) return kUnusable;
            const std::string_view key = s.substr(pos, static_cast<size_t>(klen));
            pos += static_cast<size_t>(klen);
            if (pos >= s.size()) return kUnusable;
            const bool held = s[pos++] == 0;
            Slot slot;
            slot.held = held;
            if (!format::ReadVarint(s, pos, a)) return kUnusable;
            if (held) {
                if (a > s.size() - pos) return kUnusable;
                slot.value.assign(s.substr(pos, static_cast<size_t>(a)));
                slot.size = a;
                pos += static_cast<size_t>(a);
            } else {
                if (!format::ReadVarint(s, pos, b) || a + b > m.end || a + b < a) return kUnusable;
                slot.at = a;
                slot.size = b;
            }
            map.emplace_hint(map.end(), std::string(key), std::move(slot));
        }
    } catch (const std::bad_alloc&) {
        return kUnusable;
    }
    if (pos != s.size()) return kUnusable;
    data.swap(map);
    mark = std::move(m);
    return Verdict::kUsable;
}

}  // namespace kb::indexfile
