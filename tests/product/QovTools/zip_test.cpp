// ZIP archives as other programs write them (DEFLATE by zlib, at every level), and archives built to
// unpack to far more than they hold: refused before a byte is written, an older file kept.
#include <gtest/gtest.h>

#include <windows.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "product/QovTools/impl/QovToolsZip.h"
#include "tests/support/test_util.h"

namespace {

// Negative window bits make zlib write a bare deflate stream without its own header and checksum,
// which is the form a ZIP entry of method 8 holds.
std::string RawDeflate(const std::string& data, int level) {
    z_stream s{};
    EXPECT_EQ(::deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is the worst case for this stream's settings, so one call with Z_FINISH has
    // room to complete and must return Z_STREAM_END. The spare bytes are cut off afterwards by
    // total_out.
    std::string out(::deflateBound(&s, static_cast<uLong>(data.size())), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(::deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    ::deflateEnd(&s);
    return out;
}

uint32_t Crc(const std::string& data) {
    // The inner call with Z_NULL returns zlib's starting value for the checksum.
    return ::crc32(::crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
}

// Size and checksum are kept apart from the packed bytes, so a test can make an entry declare
// something its data does not bear out.
struct Item {
    std::string name;
    unsigned method;     // 0 stored, 8 deflated
    std::string packed;  // the bytes as they stand in the archive
    uint32_t size;       // what the entry declares it unpacks to
    uint32_t crc;
    // An index into the same list. It has to name an earlier item, because Archive looks the
    // offset up while it is still filling the table.
    int sharesDataOf = -1;  // an earlier item whose local header and data this entry points at
};

Item Deflated(const std::string& name, const std::string& data, int level = 6) {
    return {name, 8, RawDeflate(data, level), static_cast<uint32_t>(data.size()), Crc(data)};
}

// The archive: local headers and data, the central directory, the end record.
std::string Archive(const std::vector<Item>& items) {
    // ZIP numbers are little-endian: le32 writes the low half first, so 0x04034b50 comes out as
    // the bytes 50 4B 03 04, "PK" and two numbers.
    auto le16 = [](std::string& s, unsigned v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    auto le32 = [&](std::string& s, uint32_t v) {
        le16(s, v & 0xFFFF);
        le16(s, v >> 16);
    };
    std::string zip, central;
    std::vector<uint32_t> offsets;
    for (const Item& item : items) {
        // A sharing item adds no local header or data, only a copy of the offset; it still gets
        // its own central entry below, so the archive lists more than it stores.
        if (item.sharesDataOf >= 0) {
            offsets.push_back(offsets[static_cast<size_t>(item.sharesDataOf)]);
            continue;
        }
        offsets.push_back(static_cast<uint32_t>(zip.size()));
        le32(zip, 0x04034b50);
        // Version 2.0, the one that introduced deflate, is what a reader needs.
        le16(zip, 20);
        le16(zip, 0);
        le16(zip, item.method);
        le16(zip, 0);
        // The DOS date for 1 January 1980: day 1 plus month 1 shifted left by 5 is 0x21, with the
        // year counted from 1980. Zero would be no valid date.
        le16(zip, 0x21);
        le32(zip, item.crc);
        le32(zip, static_cast<uint32_t>(item.packed.size()));
        le32(zip, item.size);
        le16(zip, static_cast<unsigned>(item.name.size()));
        le16(zip, 0);
        zip += item.name + item.packed;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        le32(central, 0x02014b50);
        le16(central, 20);
        le16(central, 20);
        le16(central, 0);
        le16(central, item.method);
        le16(central, 0);
        le16(central, 0x21);
        le32(central, item.crc);
        le32(central, static_cast<uint32_t>(item.packed.size()));
        le32(central, item.size);
        le16(central, static_cast<unsigned>(item.name.size()));
        // Four empty 16-bit fields: extra length, comment length, disk number and internal
        // attributes. The 32-bit external attributes follow.
        for (int k = 0; k < 4; ++k) le16(central, 0);
        le32(central, 0);
        le32(central, offsets[i]);
        central += item.name;
    }
    // Taken before the directory is appended, since the end record has to say where it begins.
    const uint32_t centralOffset = static_cast<uint32_t>(zip.size());
    zip += central;
    le32(zip, 0x06054b50);
    le16(zip, 0);
    le16(zip, 0);
    le16(zip, static_cast<unsigned>(items.size()));
    le16(zip, static_cast<unsigned>(items.size()));
    le32(zip, static_cast<uint32_t>(central.size()));
    le32(zip, centralOffset);
    le16(zip, 0);
    return zip;
}

std::string Text(size_t size) {
    std::string text;
    // The stepping number varies the lines (0, 7919, 15838 and so on), so the text compresses well
    // without being one repeated string. The last line is cut to give exactly the size asked for.
    for (unsigned i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i * 7919u % 100003u) + " of the list\r\n";
    text.resize(size);
    return text;
}

std::string Noise(size_t size) {
    std::string bytes(size, '\0');
    // A xorshift generator with a fixed seed gives the same hardly compressible bytes on every
    // run. The seed must not be zero, as the state would then stay zero.
    uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

TEST(ZipInflate, EntriesDeflatedByZlibAtEveryLevelReadBackWhole) {
    const std::string payloads[] = {"", "x", Text(200 * 1024), Noise(300 * 1024), std::string(3 * 1024 * 1024, 'z')};
    // Level 0 wraps the data in stored blocks inside the deflate stream, each at most 65535 bytes,
    // so the larger payloads need several of them.
    for (int level : {0, 1, 6, 9}) {
        std::vector<Item> items;
        for (size_t i = 0; i < std::size(payloads); ++i)
            items.push_back(Deflated("f" + std::to_string(i) + ".bin", payloads[i], level));
        items.push_back({"plain.txt", 0, "stored as it is", 15, Crc("stored as it is")});
        std::vector<QovToolsZipEntry> entries;
        std::wstring error;
        ASSERT_TRUE(QovToolsReadZip(Archive(items), entries, error)) << "level " << level << ": " << error.c_str();
        ASSERT_EQ(entries.size(), items.size());
        for (size_t i = 0; i < std::size(payloads); ++i)
            EXPECT_TRUE(entries[i].data == payloads[i]) << "level " << level << ", payload " << i;
        EXPECT_EQ(entries.back().data, "stored as it is");
    }

    qtest::ScratchDir dir(L"zipin");
    ASSERT_TRUE(qtest::WriteBytes(dir / L"a.zip", Archive({Deflated("sub/big.txt", payloads[4], 9),
                                                         Deflated("noise.bin", payloads[3], 1)})));
    std::vector<std::wstring> files;
    std::wstring error;
    ASSERT_TRUE(QovToolsUnzipToFolder(dir / L"a.zip", dir / L"out", files, error)) << error.c_str();
    // The paths come back in archive order, with the entry's forward slash turned into a
    // subfolder.
    EXPECT_EQ(files, (std::vector<std::wstring>{dir / L"out\\sub\\big.txt", dir / L"out\\noise.bin"}));
    EXPECT_TRUE(qtest::ReadBytes(dir / L"out\\sub\\big.txt") == payloads[4]);
    EXPECT_TRUE(qtest::ReadBytes(dir / L"out\\noise.bin") == payloads[3]);
}

TEST(ZipInflate, ArchivesThatWouldUnpackPastTheBoundAreRefusedAndWriteNothing) {
    const std::string zeros(16 * 1024 * 1024, '\0');
    const Item block = Deflated("zeros.bin", zeros, 9);
    // Deflate shrinks such a run about a thousandfold, so 16 MiB ends up near 16 KiB.
    ASSERT_LT(block.packed.size(), 64u * 1024) << "the test needs a small archive";

    // Many entries on one small block of data: gigabytes declared in all.
    std::vector<Item> overlapping{block};
    // With the first item this makes 300 entries of 16 MiB, 4800 MiB declared over a single stored
    // block. Distinct names give each its own old file to check later.
    for (int i = 1; i < 300; ++i) {
        Item again = block;
        again.name = "zeros" + std::to_string(i) + ".bin";
        again.sharesDataOf = 0;
        overlapping.push_back(again);
    }
    // One entry that declares a kilobyte and would inflate to 16 MiB.
    Item understated = block;
    // The declared size passes any limit, so the excess shows only while the data is being
    // inflated.
    understated.size = 1024;
    // One entry that declares 3 GiB outright.
    Item huge = block;
    huge.size = 0xC0000000u;
    Item cut = Deflated("cut.txt", Text(100000));
    // Archive writes the packed length from the shortened string, so the headers still agree and
    // only the stream ends too early.
    cut.packed.resize(cut.packed.size() / 2);
    Item wrongSum = Deflated("sum.txt", Text(1000));
    // One flipped bit leaves the stream intact; it inflates to the right length and fails only on
    // the checksum.
    wrongSum.crc ^= 1;
    Item garbage = Deflated("garbage.txt", Text(1000));
    garbage.packed = Noise(garbage.packed.size());

    const struct {
        const char* what;
        std::vector<Item> items;
        const wchar_t* reason;
    } cases[] = {
        {"overlapping entries", overlapping, L"too large"},
        {"understated size", {Deflated("first.txt", "fine"), understated}, L"larger than it declares"},
        {"declared gigabytes", {huge}, L"too large"},
        {"cut data", {cut}, L"damaged compressed data"},
        {"wrong checksum", {wrongSum}, L"checksum"},
        {"no deflate stream", {garbage}, L"damaged compressed data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = Archive(c.items);
        ASSERT_LT(archive.size(), 2u * 1024 * 1024);
        std::vector<QovToolsZipEntry> entries;
        std::wstring error;
        EXPECT_FALSE(QovToolsReadZip(archive, entries, error));
        EXPECT_NE(error.find(c.reason), std::wstring::npos) << error.c_str();

        // Unpacked over files of an earlier run: the old ones stay, nothing half-written is left.
        qtest::ScratchDir dir(L"zipbomb");
        ::CreateDirectoryW((dir / L"out").c_str(), nullptr);
        for (const Item& item : c.items)
            ASSERT_TRUE(qtest::WriteBytes(dir / (L"out\\" + std::wstring(item.name.begin(), item.name.end())), "old"));
        ASSERT_TRUE(qtest::WriteBytes(dir / L"a.zip", archive));
        std::vector<std::wstring> files;
        // Cleared so that the reason checked next can only come from the unpacking call.
        error.clear();
        EXPECT_FALSE(QovToolsUnzipToFolder(dir / L"a.zip", dir / L"out", files, error));
        EXPECT_NE(error.find(c.reason), std::wstring::npos) << error.c_str();
        for (const Item& item : c.items) {
            if (item.name == "first.txt") continue;  // whole, so written before the bad entry
            EXPECT_EQ(qtest::ReadBytes(dir / (L"out\\" + std::wstring(item.name.begin(), item.name.end()))), "old");
        }
        // One file per item, as before the call; an extra entry would be a leftover of the refused
        // unpacking.
        EXPECT_EQ(qtest::FolderEntries(dir / L"out\\").size(), c.items.size()) << "a temporary file was left";
    }
}

}  // namespace
