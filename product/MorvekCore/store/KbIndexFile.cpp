/*
 * Saves a sorted index of a journal to a file, and maps such a file to look keys up in it. Write
 * streams the entries into blocks, then the block table, and puts the head in last; Open checks
 * the head against the journal and hands out a Mapped only when both agree. Lookups halve over the
 * first keys of the blocks, then decode one block from its start. Each block is checked on first
 * use and the result kept in m_checked, which is written without a lock. Damage found in a lookup
 * is reported apart from a missing key.
 */
#include "product/MorvekCore/store/KbIndexFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "product/MorvekCore/store/KbFile.h"

namespace kb::indexfile {
namespace {

// The file: a fixed head (with its own checksum), blocks of entries in key order, then a table with
// each block's place, length and checksum. Nothing of it is read at open but the head.
// Version 4 keeps a checksum with each value's place: an index of version 3 is passed over (the
// journal is read instead, and the open that does so saves one of this version). An entry of kind 2 is
// a value carried over damaged (its checksum one that its bytes fail).
constexpr char kMagic[8] = {'M', 'K', 'B', 'I', 'N', 'D', 'X', '4'};
// The magic, the file identifier and eight 64-bit numbers: 88 bytes. With the count of marks,
// eight marks of 12 bytes and the checksum, the head comes to 192.
constexpr size_t kHeadsAt = 8 + 16 + 8 * 8;
constexpr size_t kHeadSize = kHeadsAt + 4 + format::kHeadMarks * 12 + 4;
constexpr size_t kTableEntry = 16;
// A block is searched from its start: small enough that this costs little, large enough that the
// table stays a small part of the file.
constexpr size_t kBlockBytes = 2048;
constexpr size_t kBlockEntries = 16;
constexpr size_t kWriteBuffer = 1u << 20;

void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put64(std::string& s, uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
uint32_t Get32(const char* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<uint8_t>(p[i])) << (8 * i);
    return v;
}
uint64_t Get64(const char* p) { return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32; }
void PutVarint(std::string& s, uint64_t v) {
    while (v >= 0x80) {
        s.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    s.push_back(static_cast<char>(v));
}

// A block's checksum covers its number, place and length too: a table entry pointing elsewhere fails.
uint32_t BlockCrc(uint64_t i, uint64_t at, uint32_t length, const char* bytes) {
    std::string seed;
    Put64(seed, i);
    Put64(seed, at);
    Put32(seed, length);
    return format::Crc32(format::Crc32(0, seed.data(), seed.size()), bytes, length);
}

// Reads one entry and moves pos past it. key is a view into the block, while a held value is
// copied into slot. slot.crc is set only for values left in the journal, so in a reused slot it
// means nothing when held is true.
bool DecodeEntry(std::string_view block, size_t& pos, std::string_view& key, Slot& slot, uint64_t maxEnd) {
    uint64_t klen = 0, a = 0, b = 0;
    if (!format::ReadVarint(block, pos, klen) || klen > block.size() - pos) return false;
    key = block.substr(pos, static_cast<size_t>(klen));
    pos += static_cast<size_t>(klen);
    if (pos >= block.size()) return false;
    const uint8_t kind = static_cast<uint8_t>(block[pos++]);
    if (kind > 2 || !format::ReadVarint(block, pos, a)) return false;
    slot.held = kind == 0;
    slot.kept = kind == 2;
    if (slot.held) {
        if (a > block.size() - pos) return false;
        slot.value.assign(block.substr(pos, static_cast<size_t>(a)));
        slot.size = a;
        slot.at = 0;
        pos += static_cast<size_t>(a);
    } else {
        // The value must lie within the part of the journal the index covers. Comparing b with
        // maxEnd - a, after a is known not to exceed maxEnd, keeps the sum from overflowing.
        if (!format::ReadVarint(block, pos, b) || a > maxEnd || b > maxEnd - a || block.size() - pos < 4)
            return false;
        slot.value.clear();
        slot.at = a;
        slot.size = b;
        slot.crc = Get32(block.data() + pos);
        pos += 4;
    }
    return true;
}

// Sequential writes through one buffer.
class Out {
public:
    Out(HANDLE h, uint64_t at) : m_h(h), m_at(at) {}
    bool Add(const std::string& bytes) {
        m_buf += bytes;
        return m_buf.size() < kWriteBuffer || Flush();
    }
    // Nothing flushes on destruction, so the last bytes need an explicit call. After a failed
    // write the buffer and position stay as they were.
    bool Flush() {
        if (!m_buf.empty() && !file::WriteAt(m_h, m_at, m_buf.data(), m_buf.size())) return false;
        m_at += m_buf.size();
        m_buf.clear();
        return true;
    }
    uint64_t Pos() const { return m_at + m_buf.size(); }

private:
    HANDLE m_h;
    uint64_t m_at;
    std::string m_buf;
};

}  // namespace

// Whether the journal holds, where the index says, the very record heads the index was saved after.
bool HeadsMatch(HANDLE journalFile, const Mark& m) {
    // An index that covers records must bring at least one mark to prove it; one that ends right
    // after the journal's header has none to bring.
    if (m.end > format::kHeaderSize && m.heads.empty()) return false;
    for (const auto& head : m.heads) {
        char bytes[format::kRecordHeaderSize];
        // Open has already refused an end below 128, so the subtraction cannot wrap. A mark must
        // leave room for a whole 32-byte head before the end.
        if (head.at < format::kHeaderSize || head.at > m.end - format::kRecordHeaderSize ||
            !file::ReadAt(journalFile, head.at, bytes, sizeof(bytes)) ||
            format::Crc32(0, bytes, sizeof(bytes)) != head.crc)
            return false;
    }
    return true;
}

Mapped::~Mapped() {
    // Open can give up with only some of these set, so each is tested by itself; a failed
    // CreateFileW gives INVALID_HANDLE_VALUE, the other two calls null.
    if (m_view) UnmapViewOfFile(m_view);
    if (m_mapping) CloseHandle(m_mapping);
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
}

bool Mapped::Block(uint64_t i, std::string_view& bytes) {
    if (i >= m_blocks) return false;
    const char* e = m_view + m_tableAt + i * kTableEntry;
    const uint64_t at = Get64(e);
    const uint32_t length = Get32(e + 8);
    // The block must lie between the head and the table. This comes before the checksum, which
    // would otherwise read outside the mapping.
    if (at < m_dataAt || at > m_tableAt || length == 0 || length > m_tableAt - at) return false;
    uint8_t& state = m_checked[static_cast<size_t>(i)];
    // 0 is not yet checked, 1 good, 2 bad: the checksum is computed once for each block, and a bad
    // one stays bad while the file is mapped.
    if (state == 0) state = BlockCrc(i, at, length, m_view + at) == Get32(e + 12) ? 1 : 2;
    if (state != 1) return false;
    bytes = std::string_view(m_view + at, length);
    return true;
}

bool Mapped::FirstKey(uint64_t i, std::string_view& key) {
    std::string_view block;
    Slot slot;
    size_t pos = 0;
    return Block(i, block) && DecodeEntry(block, pos, key, slot, m_maxEnd);
}

bool Mapped::BlockOf(std::string_view key, uint64_t& block, bool& none) {
    // The last block whose first key is <= key, by halving.
    uint64_t lo = 0, hi = m_blocks;  // answer in [lo, hi)
    std::string_view first;
    if (m_blocks == 0) {
        none = true;
        return true;
    }
    if (!FirstKey(0, first)) return false;
    if (key < first) {
        none = true;
        return true;
    }
    none = false;
    // With four blocks and a key in the third: mid 2 starts at or below the key, so lo is 2; mid 3
    // starts above it, so hi is 3, and block 2 is the answer.
    while (hi - lo > 1) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (!FirstKey(mid, first)) return false;
        if (first <= key) lo = mid;
        else hi = mid;
    }
    block = lo;
    return true;
}

// slot is overwritten by each entry passed on the way, so it means something only after kFound.
Mapped::Look Mapped::Find(std::string_view key, Slot& slot) {
    uint64_t b = 0;
    bool none = false;
    if (!BlockOf(key, b, none)) return Look::kDamaged;
    if (none) return Look::kAbsent;
    std::string_view block, k;
    if (!Block(b, block)) return Look::kDamaged;
    for (size_t pos = 0; pos < block.size();) {
        if (!DecodeEntry(block, pos, k, slot, m_maxEnd)) return Look::kDamaged;
        if (k == key) return Look::kFound;
        if (k > key) break;
    }
    return Look::kAbsent;
}

Mapped::Look Mapped::Next(std::string_view from, bool inclusive, std::string& key, Slot& slot) {
    uint64_t b = 0;
    bool none = false;
    if (!BlockOf(from, b, none)) return Look::kDamaged;
    // from sorts before every key, or there are no blocks: the walk starts at the first block, and
    // its first entry, if there is one, is the answer.
    if (none) b = 0;
    std::string_view block, k;
    for (; b < m_blocks; ++b) {
        if (!Block(b, block)) return Look::kDamaged;
        for (size_t pos = 0; pos < block.size();) {
            if (!DecodeEntry(block, pos, k, slot, m_maxEnd)) return Look::kDamaged;
            if (k > from || (inclusive && k == from)) {
                // from is not used after this, so a caller may pass a view of key itself to step
                // onwards.
                key.assign(k);
                return Look::kFound;
            }
        }
    }
    return Look::kAbsent;
}

// False means damage only; a visitor that stops early still gives true. Entries of the blocks
// before a damaged one have been visited by then.
bool Mapped::ForEach(const EntryVisitor& visit) {
    std::string_view block, k;
    Slot slot;
    for (uint64_t b = 0; b < m_blocks; ++b) {
        if (!Block(b, block)) return false;
        for (size_t pos = 0; pos < block.size();) {
            if (!DecodeEntry(block, pos, k, slot, m_maxEnd)) return false;
            if (!visit(k, slot)) return true;
        }
    }
    return true;
}

Verdict Open(const std::wstring& path, const format::Header& journal, uint64_t gen, HANDLE journalFile,
             uint64_t journalSize, std::unique_ptr<Mapped>& out, Mark& mark) {
    constexpr Verdict kUnusable = Verdict::kUnusable;
    std::unique_ptr<Mapped> m(new (std::nothrow) Mapped());
    if (!m) return kUnusable;
    // Shared for deletion: a newer index replaces this one while it is mapped.
    m->m_file = CreateFileW(file::Win32Path(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m->m_file == INVALID_HANDLE_VALUE || !file::SizeOf(m->m_file, m->m_size) || m->m_size < kHeadSize ||
        m->m_size > SIZE_MAX / 2)
        return kUnusable;
    m->m_mapping = CreateFileMappingW(m->m_file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!m->m_mapping) return kUnusable;
    m->m_view = static_cast<const char*>(MapViewOfFile(m->m_mapping, FILE_MAP_READ, 0, 0, 0));
    if (!m->m_view) return kUnusable;
    const char* p = m->m_view;
    // Tested before the checksum, since an older version need not keep its checksum in the same
    // place. Only the last character of the magic differs.
    if (std::memcmp(p, kMagic, sizeof(kMagic) - 1) == 0 && p[sizeof(kMagic) - 1] >= '1' &&
        p[sizeof(kMagic) - 1] < kMagic[sizeof(kMagic) - 1])
        return Verdict::kOutdated;
    if (std::memcmp(p, kMagic, sizeof(kMagic)) != 0 || std::memcmp(p + 8, journal.fileId, sizeof(journal.fileId)) != 0 ||
        format::Crc32(0, p, kHeadSize - 4) != Get32(p + kHeadSize - 4))
        return kUnusable;
    const char* f = p + 24;
    Mark got{Get64(f), Get64(f + 8), Get64(f + 16), Get64(f + 24), {}};
    m->m_count = Get64(f + 32);
    m->m_blocks = Get64(f + 40);
    m->m_tableAt = Get64(f + 48);
    m->m_dataAt = kHeadSize;
    const size_t heads = static_cast<uint8_t>(p[kHeadsAt]);
    // The table must fill the file exactly from m_tableAt to its end: at 5000 in a file of 5048
    // bytes, m_blocks has to be 3. Block relies on this to read table entries unchecked. Write
    // makes no empty blocks, so there are at least as many entries as blocks.
    if (heads > format::kHeadMarks || got.end < format::kHeaderSize || m->m_tableAt < kHeadSize ||
        m->m_tableAt > m->m_size || m->m_blocks != (m->m_size - m->m_tableAt) / kTableEntry ||
        (m->m_size - m->m_tableAt) % kTableEntry != 0 || m->m_count < m->m_blocks)
        return kUnusable;
    for (size_t i = 0; i < heads; ++i) {
        const char* h = p + kHeadsAt + 4 + 12 * i;
        got.heads.push_back(format::HeadMark{Get64(h), Get32(h + 8)});
    }
    // A journal longer than got.end is accepted: the index then covers only its beginning, and
    // mark tells the caller how far.
    if (got.gen != gen || got.end > journalSize || !HeadsMatch(journalFile, got)) return Verdict::kStale;
    m->m_maxEnd = got.end;
    try {
        m->m_checked.assign(static_cast<size_t>(m->m_blocks), 0);
    } catch (const std::bad_alloc&) {
        return kUnusable;
    }
    out = std::move(m);
    mark = std::move(got);
    return Verdict::kUsable;
}

bool Write(const std::wstring& path, const format::Header& journal, const Mark& mark, const EntrySource& entries,
           uint64_t& bytes) {
    HANDLE h = file::OpenShared(path, CREATE_ALWAYS);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    uint64_t count = 0, blocks = 0, tableAt = 0;
    try {
        // Room is left for the head, whose counts and table position are known only once all
        // entries are written.
        Out out(h, kHeadSize);
        std::string table, block;
        size_t inBlock = 0;
        auto endBlock = [&]() {
            if (block.empty()) return true;
            const uint64_t at = out.Pos();
            const uint32_t length = static_cast<uint32_t>(block.size());
            Put64(table, at);
            Put32(table, length);
            Put32(table, BlockCrc(blocks++, at, length, block.data()));
            const bool added = out.Add(block);
            block.clear();
            inBlock = 0;
            return added;
        };
        // Entries must arrive in ascending key order, which is not checked here; BlockOf and Find
        // depend on it. The trailing "&& ok" keeps a write failure from inside the callback even
        // if the source returns true.
        ok = entries([&](std::string_view key, const Slot& slot) {
            PutVarint(block, key.size());
            block.append(key);
            block.push_back(slot.held ? 0 : slot.kept ? 2 : 1);
            if (slot.held) {
                PutVarint(block, slot.value.size());
                block.append(slot.value);
            } else {
                PutVarint(block, slot.at);
                PutVarint(block, slot.size);
                Put32(block, slot.crc);
            }
            ++count;
            // A block closes at 16 entries or on reaching 2048 bytes, whichever comes first. An
            // entry is never split, so a large held value can take its block well past that size.
            if (++inBlock < kBlockEntries && block.size() < kBlockBytes) return true;
            ok = endBlock();
            return ok;
        }) && ok;
        ok = ok && endBlock();
        tableAt = out.Pos();
        ok = ok && out.Add(table) && out.Flush();
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (ok) {
        std::string head(kMagic, sizeof(kMagic));
        head.append(reinterpret_cast<const char*>(journal.fileId), sizeof(journal.fileId));
        Put64(head, mark.end);
        Put64(head, mark.lastSeq);
        Put64(head, mark.live);
        Put64(head, mark.gen);
        Put64(head, count);
        Put64(head, blocks);
        Put64(head, tableAt);
        Put64(head, 0);
        head.push_back(static_cast<char>(std::min(mark.heads.size(), format::kHeadMarks)));
        head.append(3, '\0');
        // All eight places are written, unused ones as zeros, so that the head keeps its fixed
        // size.
        for (size_t i = 0; i < format::kHeadMarks; ++i) {
            const format::HeadMark m = i < mark.heads.size() ? mark.heads[i] : format::HeadMark();
            Put64(head, m.at);
            Put32(head, m.crc);
        }
        Put32(head, format::Crc32(0, head.data(), head.size()));
        // Not flushed: a copy cut short by a crash fails its checksums and the journal is read instead.
        ok = head.size() == kHeadSize && file::WriteAt(h, 0, head.data(), head.size());
    }
    CloseHandle(h);
    if (!ok) {
        DeleteFileW(file::Win32Path(path).c_str());
        return false;
    }
    // The size of the whole file. With no entries the table is empty and starts at 192, so this
    // gives 192, the head alone.
    bytes = tableAt + blocks * kTableEntry;
    return true;
}

}  // namespace kb::indexfile
