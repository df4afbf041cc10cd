/*
 * Builds a ZIP archive in memory and saves it with one call, and turns archive bytes back into
 * entries or files. Both readers take the same path: ListEntries checks the whole directory and
 * yields ZipItem records, then ExtractEntry passes the bytes of one item through a Sink, which
 * appends to a string or writes to a file. ExtractEntry leans on the ranges ListEntries has
 * checked and does no bounds checks of its own, so the two must run in that order on the same
 * archive string. The writer and the readers share the name rule in QovToolsIsSafeZipName.
 */
#include "product/QovTools/impl/QovToolsZip.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "foundation/QovAtomicFile.h"
#include "foundation/QovPath.h"
#include "foundation/QovStringList.h"
#include "foundation/QovTextFile.h"
#include "product/QovTools/impl/QovToolsFiles.h"
#include "winlayer/strings.h"

namespace {

// ---- Archive layout ----

uint16_t Get16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
uint32_t Get32(const std::string& b, size_t at) { return Get16(b, at) | (static_cast<uint32_t>(Get16(b, at + 2)) << 16); }

// Appends the low 16 bits, low byte first, and drops whatever lies above them. Put32 builds on
// this, so kLocalSignature goes out as 50 4B 03 04.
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
constexpr unsigned kStored = 0;
constexpr unsigned kDeflated = 8;

void DosTime(const std::wstring& file, unsigned& time, unsigned& date) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    FILETIME local{};
    // A DOS date holds the day in bits 0-4, the month from bit 5 and the years since 1980 from bit
    // 9, so 0x21 is day 1, month 1, year 0. Zero would be no valid date, hence this start value
    // for a file whose time cannot be read.
    WORD d = 0x21, t = 0;  // 1980-01-01
    if (::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) &&
        ::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local))
        ::FileTimeToDosDateTime(&local, &d, &t);
    time = t;
    date = d;
}

// Where an entry's bytes go, a piece at a time; false stops the unpacking.
using Sink = std::function<bool(const char* bytes, size_t count)>;

// ExtractEntry turns each of these into its own message, so a sink that failed to write is not
// reported as damaged data.
enum class InflateResult { kDone, kDamaged, kTooLong, kRefused };

// Raw DEFLATE (no zlib header) through zlib, handed out in pieces so that no entry has to be held
// whole; kTooLong as soon as the output would pass limit.
InflateResult InflateRaw(const unsigned char* data, size_t size, size_t limit, const Sink& sink) {
    z_stream stream{};
    // Negative window bits tell zlib to expect neither a header nor a trailing checksum, which is
    // how ZIP holds its data.
    if (::inflateInit2(&stream, -MAX_WBITS) != Z_OK) return InflateResult::kDamaged;
    unsigned char piece[64 * 1024];
    size_t total = 0;
    InflateResult result = InflateResult::kDamaged;
    for (;;) {
        // avail_in is only a uInt, so larger input is fed in pieces of at most 1 GiB; the next
        // piece is set up once zlib has used up the last one.
        if (stream.avail_in == 0 && size > 0) {
            stream.next_in = const_cast<Bytef*>(data);
            stream.avail_in = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
            data += stream.avail_in;
            size -= stream.avail_in;
        }
        stream.next_out = piece;
        stream.avail_out = sizeof piece;
        const int status = ::inflate(&stream, Z_NO_FLUSH);
        const size_t produced = sizeof piece - stream.avail_out;
        // Z_BUF_ERROR only says that this call could make no progress, so it is left to the check
        // at the end of the loop; other codes mean the stream cannot go on.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
        // total never exceeds limit, so the subtraction cannot wrap. The check comes before the
        // sink call, so the sink gets at most limit bytes: with a limit of 100000 and a first
        // piece of 65536, a second piece above 34464 ends the run undelivered.
        if (produced > limit - total) {
            result = InflateResult::kTooLong;
            break;
        }
        total += produced;
        if (produced && !sink(reinterpret_cast<const char*>(piece), produced)) {
            result = InflateResult::kRefused;
            break;
        }
        if (status == Z_STREAM_END) {
            result = InflateResult::kDone;
            break;
        }
        // No progress with input and room left: the data ends before the stream does.
        if (status == Z_BUF_ERROR || (produced == 0 && stream.avail_in == 0 && size == 0)) break;
    }
    ::inflateEnd(&stream);
    return result;
}

// One entry as the central directory describes it, checked against the archive's bytes.
struct ZipItem {
    std::wstring name;
    unsigned method = 0;
    uint32_t crc = 0;
    // The count of bytes the entry takes up in the archive from dataStart on; size is the count
    // after unpacking.
    uint32_t packed = 0;
    uint32_t size = 0;
    // An offset from the start of the archive, past the local header. ListEntries accepts an item
    // only if dataStart + packed stays within the archive.
    size_t dataStart = 0;
};

// Every entry of the archive, or FALSE with a reason before a single byte is unpacked: a damaged or
// ZIP64 layout, an encrypted entry, a name outside the target folder, an unknown method, or more
// than QOVTOOLS_ZIP_MAX_SIZE bytes in all.
bool ListEntries(const std::string& archive, std::vector<ZipItem>& items, std::wstring& error) {
    // The end record lies within the last 64 KiB (its comment) of the archive.
    size_t end = std::string::npos;
    // 22 bytes is the end record without its comment, so a shorter archive cannot hold one.
    if (archive.size() >= 22) {
        const size_t lowest = archive.size() > 22 + 0xFFFF ? archive.size() - 22 - 0xFFFF : 0;
        // Searches backwards, so the record nearest the end wins. The start is one too high
        // because at-- lowers it before the body runs: for an archive of 22 bytes, at starts at 1
        // and the body sees 0, the only possible place.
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
    // The values with all bits set are the marks by which ZIP64 says that the real number is
    // stored elsewhere. The sum is taken in 64 bits, as two large 32-bit values could wrap and
    // seem to fit before the end record.
    if (count == 0xFFFF || centralOffset == 0xFFFFFFFFu || static_cast<uint64_t>(centralOffset) + centralSize > end) {
        error = L"a ZIP64 or damaged archive";
        return false;
    }
    unsigned long long total = 0;
    size_t at = centralOffset;
    for (unsigned i = 0; i < count; ++i) {
        // The fixed part of a directory record is 46 bytes; this check covers all the fixed fields
        // read below, the last of which ends at at + 46.
        if (at + 46 > end || Get32(archive, at) != kCentralSignature) {
            error = L"a damaged central directory";
            return false;
        }
        ZipItem item;
        const unsigned flags = Get16(archive, at + 8);
        item.method = Get16(archive, at + 10);
        item.crc = Get32(archive, at + 16);
        item.packed = Get32(archive, at + 20);
        item.size = Get32(archive, at + 24);
        const unsigned nameLength = Get16(archive, at + 28), extraLength = Get16(archive, at + 30),
                       commentLength = Get16(archive, at + 32);
        const uint32_t local = Get32(archive, at + 42);
        if (at + 46 + nameLength > end) {
            error = L"a damaged central directory";
            return false;
        }
        const std::string rawName = archive.substr(at + 46, nameLength);
        // Steps to the next record before the entry is judged. If the extra field or comment
        // length leads past the directory, the check at the top of the loop stops the next read.
        at += 46 + nameLength + extraLength + commentLength;
        // Without the UTF-8 flag, names are taken as code page 437, the traditional ZIP encoding.
        // The decoding comes before the name check, so that the check sees the very text later
        // used for the path.
        item.name = (flags & kUtf8Names) ? wstr::FromUtf8(rawName) : wstr::FromCodePage(rawName, 437);
        if (flags & 1) {
            error = L"an encrypted entry";
            return false;
        }
        if (!QovToolsIsSafeZipName(item.name)) {
            error = L"an entry name outside the archive's folder: " + item.name;
            return false;
        }
        // The sizes the archive declares are what the unpacking holds it to, so a small archive
        // that claims (or would inflate to) gigabytes is refused here.
        total += item.size;
        if (item.packed == 0xFFFFFFFFu || item.size == 0xFFFFFFFFu || total > QOVTOOLS_ZIP_MAX_SIZE) {
            error = L"an archive too large to unpack";
            return false;
        }
        if (item.method != kStored && item.method != kDeflated) {
            error = L"an unknown compression method: " + item.name;
            return false;
        }
        // ExtractEntry copies packed bytes of a stored entry without a limit, so this equality is
        // what holds it to the declared size.
        if (item.method == kStored && item.packed != item.size) {
            error = L"a damaged stored entry: " + item.name;
            return false;
        }
        if (static_cast<uint64_t>(local) + 30 > archive.size() || Get32(archive, local) != kLocalSignature) {
            error = L"a damaged local header";
            return false;
        }
        // The name and extra lengths are read again from the local header, since its extra field
        // may differ from the one in the directory. With local at 100, a name of 5 bytes and an
        // extra field of 4, the data start at 139.
        item.dataStart = local + 30 + Get16(archive, local + 26) + Get16(archive, local + 28);
        if (static_cast<uint64_t>(item.dataStart) + item.packed > archive.size()) {
            error = L"a cut archive";
            return false;
        }
        items.push_back(std::move(item));
    }
    return true;
}

// The entry's bytes into the sink, checked against its declared size and checksum.
bool ExtractEntry(const std::string& archive, const ZipItem& item, const Sink& sink, std::wstring& error) {
    const unsigned char* data = reinterpret_cast<const unsigned char*>(archive.data()) + item.dataStart;
    uLong crc = ::crc32(0L, Z_NULL, 0);
    size_t got = 0;
    // Wraps the caller's sink, so that stored and inflated bytes are counted and summed in one
    // place. The pieces are at most 1 MiB, so the cast to uInt loses nothing.
    const Sink counted = [&](const char* bytes, size_t count) {
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(count));
        got += count;
        return sink(bytes, count);
    };
    if (item.method == kStored) {
        for (size_t done = 0; done < item.packed;) {
            const size_t piece = item.packed - done > 0x100000 ? 0x100000 : item.packed - done;
            if (!counted(reinterpret_cast<const char*>(data) + done, piece)) {
                error = L"cannot write " + item.name;
                return false;
            }
            done += piece;
        }
    } else {
        switch (InflateRaw(data, item.packed, item.size, counted)) {
        case InflateResult::kDone: break;
        case InflateResult::kRefused: error = L"cannot write " + item.name; return false;
        case InflateResult::kTooLong: error = L"an entry larger than it declares: " + item.name; return false;
        case InflateResult::kDamaged: error = L"damaged compressed data: " + item.name; return false;
        }
    }
    // Catches a stream that ends properly but short of its declared size, as well as changed
    // bytes. An empty stored entry passes with a count of 0 and a checksum of 0.
    if (got != item.size || crc != item.crc) {
        error = L"a checksum mismatch: " + item.name;
        return false;
    }
    return true;
}

}  // namespace

// Carries the checksum from piece to piece, which gives the same value as one pass over the whole;
// the split is needed because zlib takes the length as a uInt. Empty data give 0.
unsigned long QovToolsCrc32(const void* data, size_t size) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    const Bytef* p = static_cast<const Bytef*>(data);
    while (size > 0) {
        const uInt piece = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
        crc = ::crc32(crc, p, piece);
        p += piece;
        size -= piece;
    }
    return crc;
}

// Appends to out without clearing it; on FALSE, the pieces inflated before the failure remain
// there.
bool QovToolsInflate(const unsigned char* data, size_t size, std::string& out, size_t limit) {
    return InflateRaw(data, size, limit, [&](const char* bytes, size_t count) {
        out.append(bytes, count);
        return true;
    }) == InflateResult::kDone;
}

bool QovToolsIsSafeZipName(const std::wstring& name) {
    // Refusing every colon rules out drive names such as "C:x" as well as file streams such as
    // "a.txt:s".
    if (name.empty() || name[0] == L'/' || name[0] == L'\\' || name.find(L':') != std::wstring::npos) return false;
    std::wstring path = name;
    // Only one slash is taken off, so "a/" passes while "a//" leaves an empty last piece and is
    // refused. The first character is no slash, so path cannot become empty here.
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

// Fills two buffers side by side: archive gets the local headers with the data, central the
// matching directory records, which must follow the last entry. Nothing reaches the disk before
// the final save, so an early return leaves zipFile as it was.
bool QovToolsWriteZip(const std::wstring& zipFile, const std::vector<QovToolsZipSource>& sources) {
    std::string archive, central;
    for (const QovToolsZipSource& source : sources) {
        if (!QovToolsIsSafeZipName(source.name)) return false;
        std::string data;
        if (!QovToolsReadFile(source.file, data)) return false;
        // ZIP separates folders with "/", while the name check lets a backslash through as a
        // separator too.
        const std::string name = wstr::ToUtf8(QovReplaceCharCopy(source.name, L'\\', L'/'));
        unsigned time = 0, date = 0;
        DosTime(source.file, time, date);
        const uint32_t crc = QovToolsCrc32(data.data(), data.size());
        // Taken before the local header is appended, so that the directory record points at the
        // header's signature.
        const uint32_t offset = static_cast<uint32_t>(archive.size());
        if (archive.size() + data.size() > 0xFFFFFFF0u) return false;  // no ZIP64
        Put32(archive, kLocalSignature);
        Put16(archive, 20);
        Put16(archive, kUtf8Names);
        Put16(archive, 0);  // stored
        Put16(archive, time);
        Put16(archive, date);
        Put32(archive, crc);
        // The packed and the unpacked size, equal because the data are stored as they are.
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
    // The length of the archive comment. With none, the end record is exactly the last 22 bytes,
    // the first place ListEntries looks.
    Put16(archive, 0);
    return QovSaveBytesToFile(archive.data(), archive.size(), zipFile);
}

// Appends to entries; if an entry fails, those unpacked before it remain in the vector. Folder
// entries are returned as well, with their names still ending in "/".
bool QovToolsReadZip(const std::string& archive, std::vector<QovToolsZipEntry>& entries, std::wstring& error) {
    std::vector<ZipItem> items;
    if (!ListEntries(archive, items, error)) return false;
    for (const ZipItem& item : items) {
        QovToolsZipEntry entry;
        entry.name = item.name;
        const Sink append = [&](const char* bytes, size_t count) {
            entry.data.append(bytes, count);
            return true;
        };
        if (!ExtractEntry(archive, item, append, error)) return false;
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
    std::vector<ZipItem> items;
    // Comes before the target folder is created, so a refused archive leaves nothing behind on
    // disk.
    if (!ListEntries(archive, items, error)) return false;
    std::wstring root = folder;
    QovPathAddBackslash(root);
    if (!QovEnsurePathExists(root)) {
        error = L"cannot create " + root;
        return false;
    }
    for (const ZipItem& item : items) {
        const std::wstring path = root + QovReplaceCharCopy(item.name, L'/', L'\\');
        // Safe to call back(), since ListEntries refuses empty names. A folder entry is only
        // created as a folder: it is not added to files, and data it might carry are not unpacked.
        if (item.name.back() == L'/') {
            QovEnsurePathExists(path);
            continue;
        }
        // Each file straight from the archive to disk, replacing what was there only when whole.
        CQovAtomicFile file;
        // The parent folder is created for the file itself, since an archive need not list its
        // folders or may list them later.
        if (!QovEnsurePathExists(QovExtractFilePath(path)) || !file.Open(path)) {
            error = L"cannot write " + path;
            return false;
        }
        const Sink write = [&](const char* bytes, size_t count) { return file.Write(bytes, count); };
        // Returning here skips Commit, so an entry that proves damaged halfway does not replace
        // the old file.
        if (!ExtractEntry(archive, item, write, error)) return false;
        if (!file.Commit()) {
            error = L"cannot write " + path;
            return false;
        }
        // Added only after the commit, so on failure files still names those already in place. Two
        // entries of the same name list the path twice.
        files.push_back(path);
    }
    return true;
}
