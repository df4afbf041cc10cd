/*
 * Turns journal headers and batches of operations into bytes and back, and checks them.
 * EncodeRecord builds a whole record; reading goes in steps, DecodeRecordHead taking the fields,
 * HeadValid proving the head, and PayloadValid the payload whose size that head gives. Record
 * checksums start from FileSeed, so writing and checking need the same file identifier. Numbers
 * are stored little-endian whatever the machine, lengths inside payloads as varints.
 */
#include "product/MorvekCore/store/KbFormat.h"

#include <cstring>

namespace kb::format {
namespace {

constexpr char kHeaderMagic[8] = {'M', 'K', 'B', 'J', 'R', 'N', 'L', '1'};

// Slicing-by-8 tables: opening reads every byte of the journal through this.
struct CrcTables {
    uint32_t t[8][256];
    CrcTables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            t[0][i] = c;
        }
        // t[s][i] is the checksum step for byte i followed by s zero bytes, each table taking the
        // one before it on by one zero byte; t[0] must be complete first.
        for (uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

const CrcTables& Tables() {
    static const CrcTables tables;
    return tables;
}

void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put64(std::string& s, uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t Get64(const uint8_t* p) { return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32; }

// Seven bits to a byte, lowest first, the top bit set on all but the last: 300 becomes AC 02.
// VarintSize must agree exactly, as EncodeRecord sizes the payload with it.
void PutVarint(std::string& s, uint64_t v) {
    while (v >= 0x80) {
        s.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    s.push_back(static_cast<char>(v));
}

size_t VarintSize(uint64_t v) {
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

}  // namespace

// The inversion on entry undoes the one at the end of an earlier call, so calls chain:
// Crc32(Crc32(0, a), b) is the checksum of a and b joined.
uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
    const CrcTables& T = Tables();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    crc = ~crc;
    while (size >= 8) {
        const uint32_t a = Get32(p) ^ crc;
        const uint32_t b = Get32(p + 4);
        // The first of the eight bytes has seven after it and goes through t[7], the last through
        // t[0]; the running checksum is mixed into the first four only.
        crc = T.t[7][a & 0xFF] ^ T.t[6][(a >> 8) & 0xFF] ^ T.t[5][(a >> 16) & 0xFF] ^ T.t[4][a >> 24] ^
              T.t[3][b & 0xFF] ^ T.t[2][(b >> 8) & 0xFF] ^ T.t[1][(b >> 16) & 0xFF] ^ T.t[0][b >> 24];
        p += 8;
        size -= 8;
    }
    while (size--) crc = T.t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string EncodeHeader(const Header& h) {
    std::string s(kHeaderMagic, sizeof(kHeaderMagic));
    Put32(s, h.version == kVersionKept ? kVersionKept : kVersion);
    Put32(s, static_cast<uint32_t>(kHeaderSize));
    s.append(reinterpret_cast<const char*>(h.fileId), sizeof(h.fileId));
    Put32(s, h.flags);
    Put32(s, h.iterations);
    s.append(reinterpret_cast<const char*>(h.salt), sizeof(h.salt));
    s.append(reinterpret_cast<const char*>(h.verifier), sizeof(h.verifier));
    Put64(s, h.baseSeq);
    // The fields end at byte 96; zeros fill up to 124, and the checksum takes the last four of the
    // 128.
    s.resize(kHeaderSize - 4, '\0');
    Put32(s, Crc32(0, s.data(), s.size()));
    return s;
}

bool DecodeHeader(std::string_view bytes, Header& h, std::wstring& why) {
    if (bytes.size() < kHeaderSize) {
        why = L"the file is shorter than its header";
        return false;
    }
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
    if (std::memcmp(p, kHeaderMagic, sizeof(kHeaderMagic)) != 0) {
        why = L"it is not a knowledge base journal";
        return false;
    }
    // Checked before the version, so that a damaged version number is reported as damage. h is
    // left untouched unless every check passes.
    if (Crc32(0, p, kHeaderSize - 4) != Get32(p + kHeaderSize - 4)) {
        why = L"its header is damaged";
        return false;
    }
    const uint32_t version = Get32(p + 8);
    if ((version != kVersion && version != kVersionKept && version != kVersionOneRecords) ||
        Get32(p + 12) != kHeaderSize) {
        why = Get32(p + 8) < kVersion ? L"it was written by an earlier version, whose format this one does not read"
                                      : L"it was written by a newer version";
        return false;
    }
    std::memcpy(h.fileId, p + 16, sizeof(h.fileId));
    h.flags = Get32(p + 32);
    h.iterations = Get32(p + 36);
    std::memcpy(h.salt, p + 40, sizeof(h.salt));
    std::memcpy(h.verifier, p + 56, sizeof(h.verifier));
    h.baseSeq = Get64(p + 88);
    h.version = version;
    return true;
}

std::string EncodeRecord(const Header& file, uint64_t seq, const Store::Batch& batch,
                         const std::vector<Kept>& kept) {
    // This size goes into the head before the payload exists. Each kept entry adds four bytes
    // here, so each must name a put of this batch, in ascending order, or the size would not match
    // what is appended.
    size_t size = kRecordHeaderSize + 4 * kept.size();
    for (const auto& op : batch.Ops()) {
        size += 1 + VarintSize(op.key.size()) + op.key.size();
        if (!op.erase) size += VarintSize(op.value.size()) + op.value.size();
    }
    std::string r;
    r.reserve(size);
    Put32(r, kRecordMagic);
    Put32(r, 0);  // the head's checksum, once the rest is known
    Put64(r, seq);
    Put64(r, size - kRecordHeaderSize);
    Put32(r, 0);  // the payload's checksum
    Put32(r, 0);
    auto next = kept.begin();
    for (size_t i = 0; i < batch.Ops().size(); ++i) {
        const auto& op = batch.Ops()[i];
        const bool isKept = next != kept.end() && next->op == i && !op.erase;
        r.push_back(op.erase ? 2 : isKept ? 3 : 1);
        PutVarint(r, op.key.size());
        r.append(op.key);
        if (!op.erase) {
            PutVarint(r, op.value.size());
            r.append(op.value);
        }
        if (isKept) Put32(r, (next++)->crc);
    }
    const uint32_t seed = FileSeed(file);
    const uint32_t payloadCrc = Crc32(seed, r.data() + kRecordHeaderSize, r.size() - kRecordHeaderSize);
    // The payload's checksum goes in first: it lies at byte 24, inside the bytes 8 to 32 that the
    // head's checksum covers.
    for (int i = 0; i < 4; ++i) r[24 + i] = static_cast<char>((payloadCrc >> (8 * i)) & 0xFF);
    const uint32_t headCrc = Crc32(seed, r.data() + 8, kRecordHeaderSize - 8);
    for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<char>((headCrc >> (8 * i)) & 0xFF);
    return r;
}

RecordHead DecodeRecordHead(const void* bytes) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    return RecordHead{Get32(p), Get32(p + 4), Get64(p + 8), Get64(p + 16), Get32(p + 24)};
}

uint32_t FileSeed(const Header& file) { return Crc32(0, file.fileId, sizeof(file.fileId)); }

bool HeadValid(uint32_t seed, const RecordHead& head, const void* headBytes) {
    return head.magic == kRecordMagic &&
           Crc32(seed, static_cast<const uint8_t*>(headBytes) + 8, kRecordHeaderSize - 8) == head.headCrc;
}

bool PayloadValid(uint32_t seed, const RecordHead& head, std::string_view payload) {
    return Crc32(seed, payload.data(), payload.size()) == head.payloadCrc;
}

RecordHead DecodeRecordHeadV1(const void* bytes) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    RecordHead head{Get32(p), Get32(p + 4), Get64(p + 8), Get64(p + 16), 0};
    return head;
}

bool RecordValidV1(uint32_t seed, const RecordHead& head, const void* headBytes, std::string_view payload) {
    if (head.magic != kRecordMagic) return false;
    // One checksum runs over bytes 8 to 24 of the head and on through the payload.
    const uint32_t crc = Crc32(seed, static_cast<const uint8_t*>(headBytes) + 8, kRecordHeaderSizeV1 - 8);
    return Crc32(crc, payload.data(), payload.size()) == head.headCrc;
}

void KeepHead(std::vector<HeadMark>& heads, uint64_t at, const void* headBytes) {
    // A ninth head pushes out the oldest, so the list stays in the order added. The checksum
    // starts from 0, not the file's seed, as HeadsMatch expects.
    if (heads.size() == kHeadMarks) heads.erase(heads.begin());
    heads.push_back(HeadMark{at, Crc32(0, headBytes, kRecordHeaderSize)});
}

// Takes ten bytes at most. False when s ends first or the tenth byte still has its top bit set;
// pos has then already moved and v holds only a part.
bool ReadVarint(std::string_view s, size_t& pos, uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= s.size()) return false;
        const uint8_t b = static_cast<uint8_t>(s[pos++]);
        v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

}  // namespace kb::format
