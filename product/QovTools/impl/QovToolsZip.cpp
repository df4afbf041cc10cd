#include "product/QovTools/impl/QovToolsZip.h"

#include <cstdint>
#include <cstring>

#include "foundation/QovPath.h"
#include "foundation/QovStringList.h"
#include "product/QovTools/impl/QovToolsFiles.h"
#include "foundation/QovTextFile.h"
#include "winlayer/strings.h"

namespace {

// ---- Inflate (RFC 1951) ----

struct Bits {
    const unsigned char* in;
    size_t size;
    size_t pos = 0;
    uint32_t buffer = 0;
    int count = 0;
    bool failed = false;

    int Take(int need) {
        uint32_t value = buffer;
        while (count < need) {
            if (pos >= size) {
                failed = true;
                return 0;
            }
            value |= static_cast<uint32_t>(in[pos++]) << count;
            count += 8;
        }
        buffer = need < 32 ? value >> need : 0;
        count -= need;
        return static_cast<int>(value & ((1u << need) - 1));
    }
};

struct Huffman {
    short count[16];
    short symbol[288];
};

// Negative: an over-full code; positive: an incomplete one; 0: complete (or empty).
int Build(Huffman& h, const short* lengths, int n) {
    std::memset(h.count, 0, sizeof(h.count));
    for (int s = 0; s < n; ++s) h.count[lengths[s]]++;
    if (h.count[0] == n) return 0;
    int left = 1;
    for (int len = 1; len < 16; ++len) {
        left <<= 1;
        left -= h.count[len];
        if (left < 0) return left;
    }
    short offsets[16];
    offsets[1] = 0;
    for (int len = 1; len < 15; ++len) offsets[len + 1] = static_cast<short>(offsets[len] + h.count[len]);
    for (int s = 0; s < n; ++s)
        if (lengths[s] != 0) h.symbol[offsets[lengths[s]]++] = static_cast<short>(s);
    return left;
}

int Decode(Bits& bits, const Huffman& h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; ++len) {
        code |= bits.Take(1);
        if (bits.failed) return -1;
        const int count = h.count[len];
        if (code - count < first) return h.symbol[index + (code - first)];
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    return -1;
}

const short kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const short kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const short kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                             193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const short kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

bool Codes(Bits& bits, const Huffman& lengths, const Huffman& distances, std::string& out, size_t limit) {
    for (;;) {
        int symbol = Decode(bits, lengths);
        if (symbol < 0) return false;
        if (symbol < 256) {
            if (out.size() >= limit) return false;
            out.push_back(static_cast<char>(symbol));
            continue;
        }
        if (symbol == 256) return true;
        symbol -= 257;
        if (symbol >= 29) return false;
        const size_t length = static_cast<size_t>(kLengthBase[symbol] + bits.Take(kLengthExtra[symbol]));
        symbol = Decode(bits, distances);
        if (symbol < 0 || symbol >= 30) return false;
        const size_t distance = static_cast<size_t>(kDistBase[symbol] + bits.Take(kDistExtra[symbol]));
        if (bits.failed || distance > out.size() || out.size() + length > limit) return false;
        for (size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
    }
}

bool Stored(Bits& bits, std::string& out, size_t limit) {
    bits.buffer = 0;
    bits.count = 0;
    if (bits.pos + 4 > bits.size) return false;
    const unsigned len = bits.in[bits.pos] | (bits.in[bits.pos + 1] << 8);
    const unsigned nlen = bits.in[bits.pos + 2] | (bits.in[bits.pos + 3] << 8);
    bits.pos += 4;
    if (len != (~nlen & 0xFFFF) || bits.pos + len > bits.size || out.size() + len > limit) return false;
    out.append(reinterpret_cast<const char*>(bits.in + bits.pos), len);
    bits.pos += len;
    return true;
}

bool Fixed(Bits& bits, std::string& out, size_t limit) {
    static Huffman lengths, distances;
    static const bool built = [] {
        short l[288];
        int s = 0;
        for (; s < 144; ++s) l[s] = 8;
        for (; s < 256; ++s) l[s] = 9;
        for (; s < 280; ++s) l[s] = 7;
        for (; s < 288; ++s) l[s] = 8;
        Build(lengths, l, 288);
        for (s = 0; s < 30; ++s) l[s] = 5;
        Build(distances, l, 30);
        return true;
    }();
    (void)built;
    return Codes(bits, lengths, distances, out, limit);
}

bool Dynamic(Bits& bits, std::string& out, size_t limit) {
    static const short order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const int nlen = bits.Take(5) + 257, ndist = bits.Take(5) + 1, ncode = bits.Take(4) + 4;
    if (bits.failed || nlen > 286 || ndist > 30) return false;
    short l[320] = {};
    for (int i = 0; i < ncode; ++i) l[order[i]] = static_cast<short>(bits.Take(3));
    Huffman lengths, distances;
    if (Build(lengths, l, 19) != 0) return false;
    int index = 0;
    while (index < nlen + ndist) {
        int symbol = Decode(bits, lengths);
        if (symbol < 0) return false;
        if (symbol < 16) {
            l[index++] = static_cast<short>(symbol);
            continue;
        }
        short len = 0;
        if (symbol == 16) {
            if (index == 0) return false;
            len = l[index - 1];
            symbol = 3 + bits.Take(2);
        } else if (symbol == 17) {
            symbol = 3 + bits.Take(3);
        } else {
            symbol = 11 + bits.Take(7);
        }
        if (bits.failed || index + symbol > nlen + ndist) return false;
        while (symbol--) l[index++] = len;
    }
    if (l[256] == 0) return false;
    int err = Build(lengths, l, nlen);
    if (err < 0 || (err > 0 && nlen - lengths.count[0] != 1)) return false;
    err = Build(distances, l + nlen, ndist);
    if (err < 0 || (err > 0 && ndist - distances.count[0] != 1)) return false;
    return Codes(bits, lengths, distances, out, limit);
}

// ---- Archive layout ----

uint16_t Get16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
uint32_t Get32(const std::string& b, size_t at) { return Get16(b, at) | (static_cast<uint32_t>(Get16(b, at + 2)) << 16); }

void Put16(std::string& b, unsigned value) {
    b.push_back(static_cast<char>(value & 0xFF));
    b.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(std::string& b, uint32_t value) {
    Put16(b, value & 0xFFFF);
    Put16(b, value >> 16);
}

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr unsigned kUtf8Names = 0x0800;

void DosTime(const std::wstring& file, unsigned& time, unsigned& date) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    FILETIME local{};
    WORD d = 0x21, t = 0;  // 1980-01-01
    if (::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) &&
        ::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local))
        ::FileTimeToDosDateTime(&local, &d, &t);
    time = t;
    date = d;
}

}  // namespace

unsigned long QovToolsCrc32(const void* data, size_t size) {
    static uint32_t table[256];
    static const bool built = [] {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return true;
    }();
    (void)built;
    uint32_t crc = 0xFFFFFFFFu;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

bool QovToolsInflate(const unsigned char* data, size_t size, std::string& out, size_t limit) {
    Bits bits{data, size};
    int last = 0;
    do {
        last = bits.Take(1);
        const int type = bits.Take(2);
        if (bits.failed) return false;
        bool ok = false;
        if (type == 0) ok = Stored(bits, out, limit);
        else if (type == 1) ok = Fixed(bits, out, limit);
        else if (type == 2) ok = Dynamic(bits, out, limit);
        if (!ok) return false;
    } while (!last);
    return true;
}

bool QovToolsIsSafeZipName(const std::wstring& name) {
    if (name.empty() || name[0] == L'/' || name[0] == L'\\' || name.find(L':') != std::wstring::npos) return false;
    std::wstring path = name;
    if (path.back() == L'/') path.pop_back();  // a folder entry
    size_t start = 0;
    while (true) {
        const size_t end = path.find_first_of(L"/\\", start);
        const std::wstring piece = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        // Windows drops trailing dots and blanks, so ". ." and "..." are ".." to it.
        if (piece.find_first_not_of(L". ") == std::wstring::npos) return false;
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

bool QovToolsWriteZip(const std::wstring& zipFile, const std::vector<QovToolsZipSource>& sources) {
    std::string archive, central;
    for (const QovToolsZipSource& source : sources) {
        if (!QovToolsIsSafeZipName(source.name)) return false;
        std::string data;
        if (!QovToolsReadFile(source.file, data)) return false;
        const std::string name = wstr::ToUtf8(QovReplaceCharCopy(source.name, L'\\', L'/'));
        unsigned time = 0, date = 0;
        DosTime(source.file, time, date);
        const uint32_t crc = QovToolsCrc32(data.data(), data.size());
        const uint32_t offset = static_cast<uint32_t>(archive.size());
        if (archive.size() + data.size() > 0xFFFFFFF0u) return false;  // no ZIP64
        Put32(archive, kLocalSignature);
        Put16(archive, 20);
        Put16(archive, kUtf8Names);
        Put16(archive, 0);  // stored
        Put16(archive, time);
        Put16(archive, date);
        Put32(archive, crc);
        Put32(archive, static_cast<uint32_t>(data.size()));
        Put32(archive, static_cast<uint32_t>(data.size()));
        Put16(archive, static_cast<unsigned>(name.size()));
        Put16(archive, 0);
        archive += name;
        archive += data;

        Put32(central, kCentralSignature);
        Put16(central, 20);
        Put16(central, 20);
        Put16(central, kUtf8Names);
        Put16(central, 0);
        Put16(central, time);
        Put16(central, date);
        Put32(central, crc);
        Put32(central, static_cast<uint32_t>(data.size()));
        Put32(central, static_cast<uint32_t>(data.size()));
        Put16(central, static_cast<unsigned>(name.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 0);
        Put32(central, offset);
        central += name;
    }
    const uint32_t centralOffset = static_cast<uint32_t>(archive.size());
    archive += central;
    Put32(archive, kEndSignature);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<unsigned>(sources.size()));
    Put16(archive, static_cast<unsigned>(sources.size()));
    Put32(archive, static_cast<uint32_t>(central.size()));
    Put32(archive, centralOffset);
    Put16(archive, 0);
    return QovSaveBytesToFile(archive.data(), archive.size(), zipFile);
}

bool QovToolsReadZip(const std::string& archive, std::vector<QovToolsZipEntry>& entries, std::wstring& error) {
    // The end record lies within the last 64 KiB (its comment) of the archive.
    size_t end = std::string::npos;
    if (archive.size() >= 22) {
        const size_t lowest = archive.size() > 22 + 0xFFFF ? archive.size() - 22 - 0xFFFF : 0;
        for (size_t at = archive.size() - 22 + 1; at-- > lowest;) {
            if (Get32(archive, at) == kEndSignature) {
                end = at;
                break;
            }
        }
    }
    if (end == std::string::npos) {
        error = L"no ZIP archive";
        return false;
    }
    const unsigned count = Get16(archive, end + 10);
    const uint32_t centralSize = Get32(archive, end + 12), centralOffset = Get32(archive, end + 16);
    if (count == 0xFFFF || centralOffset == 0xFFFFFFFFu || static_cast<uint64_t>(centralOffset) + centralSize > end) {
        error = L"a ZIP64 or damaged archive";
        return false;
    }
    unsigned long long total = 0;
    size_t at = centralOffset;
    for (unsigned i = 0; i < count; ++i) {
        if (at + 46 > end || Get32(archive, at) != kCentralSignature) {
            error = L"a damaged central directory";
            return false;
        }
        const unsigned flags = Get16(archive, at + 8), method = Get16(archive, at + 10);
        const uint32_t crc = Get32(archive, at + 16), packed = Get32(archive, at + 20), size = Get32(archive, at + 24);
        const unsigned nameLength = Get16(archive, at + 28), extraLength = Get16(archive, at + 30),
                       commentLength = Get16(archive, at + 32);
        const uint32_t local = Get32(archive, at + 42);
        if (at + 46 + nameLength > end) {
            error = L"a damaged central directory";
            return false;
        }
        const std::string rawName = archive.substr(at + 46, nameLength);
        at += 46 + nameLength + extraLength + commentLength;
        QovToolsZipEntry entry;
        entry.name = (flags & kUtf8Names) ? wstr::FromUtf8(rawName) : wstr::FromCodePage(rawName, 437);
        if (flags & 1) {
            error = L"an encrypted entry";
            return false;
        }
        if (!QovToolsIsSafeZipName(entry.name)) {
            error = L"an entry name outside the archive's folder: " + entry.name;
            return false;
        }
        total += size;
        if (packed == 0xFFFFFFFFu || size == 0xFFFFFFFFu || total > QOVTOOLS_ZIP_MAX_SIZE) {
            error = L"an archive too large to unpack";
            return false;
        }
        if (static_cast<uint64_t>(local) + 30 > archive.size() || Get32(archive, local) != kLocalSignature) {
            error = L"a damaged local header";
            return false;
        }
        const size_t dataStart = local + 30 + Get16(archive, local + 26) + Get16(archive, local + 28);
        if (dataStart + packed > archive.size()) {
            error = L"a cut archive";
            return false;
        }
        const unsigned char* data = reinterpret_cast<const unsigned char*>(archive.data()) + dataStart;
        if (method == 0) {
            entry.data.assign(reinterpret_cast<const char*>(data), packed);
        } else if (method == 8) {
            entry.data.reserve(size);
            if (!QovToolsInflate(data, packed, entry.data, size)) {
                error = L"damaged compressed data: " + entry.name;
                return false;
            }
        } else {
            error = L"an unknown compression method: " + entry.name;
            return false;
        }
        if (entry.data.size() != size || QovToolsCrc32(entry.data.data(), entry.data.size()) != crc) {
            error = L"a checksum mismatch: " + entry.name;
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

bool QovToolsUnzipToFolder(const std::wstring& zipFile, const std::wstring& folder, std::vector<std::wstring>& files,
                           std::wstring& error) {
    std::string archive;
    if (!QovToolsReadFile(zipFile, archive)) {
        error = L"cannot read " + zipFile;
        return false;
    }
    std::vector<QovToolsZipEntry> entries;
    if (!QovToolsReadZip(archive, entries, error)) return false;
    std::wstring root = folder;
    QovPathAddBackslash(root);
    if (!QovEnsurePathExists(root)) {
        error = L"cannot create " + root;
        return false;
    }
    for (const QovToolsZipEntry& entry : entries) {
        const std::wstring path = root + QovReplaceCharCopy(entry.name, L'/', L'\\');
        if (!entry.name.empty() && entry.name.back() == L'/') {
            QovEnsurePathExists(path);
            continue;
        }
        if (!QovEnsurePathExists(QovExtractFilePath(path)) ||
            !QovSaveBytesToFile(entry.data.data(), entry.data.size(), path)) {
            error = L"cannot write " + path;
            return false;
        }
        files.push_back(path);
    }
    return true;
}
