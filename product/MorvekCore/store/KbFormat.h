// The journal's bytes: a fixed header, then checksummed records of batches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "product/MorvekCore/store/KbStore.h"

namespace kb::format {

constexpr size_t kHeaderSize = 128;
constexpr size_t kRecordHeaderSize = 32;
constexpr uint32_t kRecordMagic = 0x4A424B4Du;  // "MKBJ"
constexpr uint32_t kFlagVerifier = 1;
constexpr uint32_t kVersion = 2;
// A journal that holds a value carried over damaged (see kOpKept) says so in its version, so that a
// version that does not know such records refuses it rather than cutting them off as a torn tail.
constexpr uint32_t kVersionKept = 3;
// Journals of version 1 are read (and rewritten at once in the current format): their records have a
// shorter head and one checksum over head and payload.
constexpr uint32_t kVersionOneRecords = 1;
constexpr size_t kRecordHeaderSizeV1 = 24;

struct Header {
    uint8_t fileId[16] = {};  // new per file: records of another file never validate here
    uint32_t flags = 0;
    uint32_t iterations = 0;
    uint8_t salt[16] = {};
    uint8_t verifier[32] = {};
    uint64_t baseSeq = 0;  // the file's records are numbered on from here (rewrites keep counting)
    uint32_t version = kVersion;  // as read; written as kVersion, or kVersionKept when set so
};

uint32_t Crc32(uint32_t crc, const void* data, size_t size);

std::string EncodeHeader(const Header& h);
// False with a reason when the bytes are not a header of this format.
bool DecodeHeader(std::string_view bytes, Header& h, std::wstring& why);

// A value that failed its check when the journal was rewritten: carried over with the checksum it was
// committed with (which its bytes fail), so that it still reads as damaged and its bytes stay for a
// repair.
struct Kept {
    size_t op = 0;     // the batch's operation (a put) it is
    uint32_t crc = 0;  // the checksum committed
};

// A whole record (header and payload) holding the batch's operations; kept in the order of op.
std::string EncodeRecord(const Header& file, uint64_t seq, const Store::Batch& batch,
                         const std::vector<Kept>& kept = {});

// A record's head has a checksum of its own: whether bytes are the head of a record of this file is
// known from those bytes alone, so a search for records after damage costs the bytes it reads.
struct RecordHead {
    uint32_t magic = 0;
    uint32_t headCrc = 0;
    uint64_t seq = 0;
    uint64_t payloadSize = 0;
    uint32_t payloadCrc = 0;
};
RecordHead DecodeRecordHead(const void* bytes);  // kRecordHeaderSize bytes
// The checksums start from the file's identifier: records of another file never validate here.
uint32_t FileSeed(const Header& file);
bool HeadValid(uint32_t seed, const RecordHead& head, const void* headBytes);
bool PayloadValid(uint32_t seed, const RecordHead& head, std::string_view payload);
// A version 1 record: its head (kRecordHeaderSizeV1 bytes: magic, checksum, number, payload size)
// and payload under one checksum.
RecordHead DecodeRecordHeadV1(const void* bytes);
bool RecordValidV1(uint32_t seed, const RecordHead& head, const void* headBytes, std::string_view payload);

// Calls apply(erase, key, value, keptCrc) for each operation (keptCrc: null, or the checksum a value
// carried over damaged was committed with); false when the payload is malformed (nothing is reported
// then: it is checked in full before the first call).
template <class Apply>
bool ForEachOp(std::string_view payload, Apply&& apply);

bool ReadVarint(std::string_view s, size_t& pos, uint64_t& v);

// Where a record starts and a checksum of its head (which holds its number, its size and its payload's
// checksum): what a saved index remembers of the journal it describes, to prove at open that the
// journal still holds those very records there. The last few heads are kept.
struct HeadMark {
    uint64_t at = 0;
    uint32_t crc = 0;
};
constexpr size_t kHeadMarks = 8;
void KeepHead(std::vector<HeadMark>& heads, uint64_t at, const void* headBytes);  // kRecordHeaderSize bytes

template <class Apply>
bool ForEachOp(std::string_view payload, Apply&& apply) {
    for (int pass = 0; pass < 2; ++pass) {
        size_t pos = 0;
        while (pos < payload.size()) {
            const uint8_t kind = static_cast<uint8_t>(payload[pos++]);
            if (kind < 1 || kind > 3) return false;
            uint64_t klen = 0, vlen = 0;
            if (!ReadVarint(payload, pos, klen) || klen > payload.size() - pos) return false;
            const std::string_view key = payload.substr(pos, static_cast<size_t>(klen));
            pos += static_cast<size_t>(klen);
            std::string_view value;
            uint32_t crc = 0;
            if (kind != 2) {
                if (!ReadVarint(payload, pos, vlen) || vlen > payload.size() - pos) return false;
                value = payload.substr(pos, static_cast<size_t>(vlen));
                pos += static_cast<size_t>(vlen);
            }
            if (kind == 3) {
                if (payload.size() - pos < 4) return false;
                for (int i = 0; i < 4; ++i) crc |= uint32_t(static_cast<uint8_t>(payload[pos + i])) << (8 * i);
                pos += 4;
            }
            if (pass == 1) apply(kind == 2, key, value, kind == 3 ? &crc : nullptr);
        }
    }
    return true;
}

}  // namespace kb::format
