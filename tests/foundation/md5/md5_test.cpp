/*
 * Checks the MD5 functions for memory, strings, streams and files against digests computed
 * elsewhere. The same 16 bytes can be written in three ways: byte by byte, as four 32-bit words
 * with leading zeros, or as such words padded with blanks. Texts in different forms must not be
 * compared with each other. Empty input and failed reads are tested apart from the digests,
 * because the functions answer them differently.
 */
#include "foundation/QovMd5.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/QovDataStore.h"
#include "foundation/QovFileStream.h"
#include "tests/support/fault_stream.h"
#include "tests/support/test_util.h"

namespace {

// Writes the bytes in memory order, with two digits and a terminating NUL per step, so the buffer
// needs three characters. It uses none of the tested text functions and so can check raw digests
// on its own.
std::string Hex(const unsigned char* d) {
    std::string s;
    char b[3];
    for (int i = 0; i < 16; ++i) {
        snprintf(b, sizeof(b), "%02x", d[i]);
        s += b;
    }
    return s;
}

// Bytes whose digest python3 computed: bytes((i*7+3)&0xff for i in range(3*1024+17)); three whole
// 1,024-byte chunks and a short one, so the chunked stream reading is covered.
std::string ChunkedData() {
    std::string s;
    for (int i = 0; i < 3 * 1024 + 17; ++i) s += static_cast<char>((i * 7 + 3) & 0xff);
    return s;
}
// This is the same digest as kChunkedHex, read as four little-endian words: the bytes d8 bd bd e2
// become the word e2bdbdd8.
const wchar_t kChunkedWords[] = L"e2bdbdd8c75118ade76f2a3d1e06dc3a";
const wchar_t kChunkedHex[] = L"d8bdbde2ad1851c73d2a6fe73adc061e";
// The word form of the digest of no bytes: d41d8cd9 in byte order turns into d98c1dd4.
const wchar_t kNothingWords[] = L"d98c1dd404b2008f980980e97e42f8ec";

// Counts full lines with this text in the process log. That log may hold such lines from before,
// so a caller compares the counts before and after its action instead of expecting a fixed number.
size_t LogLineCount(const std::wstring& text) {
    std::string bytes = qtest::ReadBytes(MorvekGetLogFileName());
    std::string line = qtest::Utf16Bytes(L"): " + text + L"\r\n", false);
    size_t count = 0;
    for (size_t at = bytes.find(line); at != std::string::npos; at = bytes.find(line, at + 1)) ++count;
    return count;
}

}  // namespace

// The lengths also exercise the padding. MD5 works on 64-byte blocks and adds one byte and an
// 8-byte length: the 62-character input needs 62 + 9 = 71 bytes and so spills into a second block.
TEST(Md5, Rfc1321Vectors) {
    struct Case {
        std::string input;
        const wchar_t* hex;
    } cases[] = {
        {"a", L"0cc175b9c0f1b6a831c399e269772661"},
        {"abc", L"900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", L"f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", L"c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", L"d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         L"57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(QovGetMD5HexText(c.input.data(), c.input.size()), c.hex) << c.input;

    unsigned char digest[16];
    // The digest of no bytes has to be asked for here, since the text functions return an empty
    // text for a size of 0.
    QovCalcMD5("", 0, digest);
    EXPECT_EQ(Hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
    // A million bytes are exactly 15,625 blocks of 64, so the padding fills a block of its own.
    std::string million(1000000, 'a');
    QovCalcMD5(million.data(), million.size(), digest);
    EXPECT_EQ(Hex(digest), "7707d6ae4e027c70eea2a935c2296f21");
}

// Expected texts made with python3: hashlib.md5(text.encode('utf-16-le')).digest(), unpacked as
// struct.unpack('<4I', ...) and printed '%08x' (or '%8x' for the padded form).
TEST(Md5, StringWordFormOfUtf16) {
    struct Case {
        const wchar_t* text;
        const wchar_t* words;
    } cases[] = {
        {L"abc", L"cf7314cefdb3c680c0dfe3a815c3ad06"},  // byte form ce1473cf80c6b3fda8e3dfc006adc315
        {L"a", L"95e144418ae76df473da2336114fd064"},
        // Letter case matters: a path's two spellings name two different things.
        {L"C:\\Users\\Ann\\Va Rorarozir\\Data\\", L"aaa050398674e8f73e1638dc680582b8"},
        {L"c:\\users\\ann\\va rorarozir\\data\\", L"007c4eebd5b2cb2e20700c2ae4984e67"},
        {L"sync_c:\\users\\ann\\va rorarozir\\data\\index.db\\", L"c0c6e44afece1036c29c05bbc09106c1"},
        {L"{6B29FC40-CA47-1067-B31D-00DD010662DA}", L"cfff51a2d47520fa59b60671e2a12d2c"},
        {L"Zo\u00eb \u65e5\u672c \U0001F600", L"a69cbf6bf1f98c8fe261ef49fae8a4e6"},  // surrogate pair
    };
    for (const auto& c : cases) {
        // Both overloads, for std::wstring and for a plain pointer, must hash the same characters.
        EXPECT_EQ(QovGetStringMD5Text(std::wstring(c.text)), c.words) << c.text;
        EXPECT_EQ(QovGetStringMD5Text(c.text), c.words) << c.text;
    }
    // The size counts bytes: three UTF-16 characters are 6, without the terminating NUL. It is the
    // byte form of the first digest in the table.
    EXPECT_EQ(QovGetMD5HexText(L"abc", 6), L"ce1473cf80c6b3fda8e3dfc006adc315");
}

// A blank takes the place of each leading zero of a word, so 06a31d37 becomes " 6a31d37" and the
// text stays 32 characters long. The two word forms differ just when some word starts with 0, so a
// key stored in one form may not be found by the other.
TEST(Md5, PaddedFormUsesBlanks) {
    // "task2": second word 06a31d37; "task307": first word 003a56e3.
    EXPECT_EQ(QovGetStringMD5TextPadded(L"task2"), L"1d8db819 6a31d37540f5fd6aa6a8f8d");
    EXPECT_EQ(QovGetStringMD5TextPadded(L"task307"), L"  3a56e3df1c2afcfd4117a775f30bf6");
    EXPECT_EQ(QovGetStringMD5Text(L"task307"), L"003a56e3df1c2afcfd4117a775f30bf6");
}

TEST(Md5, NothingGivesEmptyTexts) {
    EXPECT_EQ(QovGetStringMD5Text(std::wstring()), L"");
    EXPECT_EQ(QovGetStringMD5Text(L""), L"");
    EXPECT_EQ(QovGetStringMD5Text(static_cast<const wchar_t*>(nullptr)), L"");
    EXPECT_EQ(QovGetStringMD5TextPadded(L""), L"");
    // The size alone decides here: the pointer is valid, but with 0 bytes there is nothing to
    // hash.
    EXPECT_EQ(QovGetMD5Text("x", 0), L"");
    EXPECT_EQ(QovGetMD5TextPadded("x", 0), L"");
    EXPECT_EQ(QovGetMD5HexText("x", 0), L"");
    EXPECT_EQ(QovGetStreamMD5Text(MemoryStream().Get()), L"");
}

TEST(Md5, StreamDigestLeavesStreamAtStart) {
    auto s = MemoryStream(ChunkedData());
    LARGE_INTEGER mid;
    mid.QuadPart = 100;
    s->Seek(mid, STREAM_SEEK_SET, nullptr);  // hashed from the start wherever it stands
    EXPECT_EQ(QovGetStreamMD5Text(s.Get()), kChunkedWords);
    // The stream is put back to its start after hashing, not to position 100 where it stood. A
    // caller that needs its old position must save it first.
    EXPECT_EQ(QovGetStreamPosition(s.Get()), 0u);
    EXPECT_EQ(QovGetStreamMD5HexText(s.Get()), kChunkedHex);
    EXPECT_EQ(QovGetStreamMD5TextPadded(s.Get()), kChunkedWords);  // no word starts with 0 here
}

TEST(Md5, FailedStreamReadGivesNoDigest) {
    // Reads fail after the first two chunks: no digest of the bytes read so far.
    auto s = FaultStream::Make(ChunkedData(), 2048);
    unsigned char digest[16];
    // Taken before the call, so that the check below sees exactly one new line.
    const size_t logged = LogLineCount(L"Failed to read data from stream!");
    EXPECT_FALSE(QovCalcStreamMD5(s.Get(), digest));
    EXPECT_EQ(LogLineCount(L"Failed to read data from stream!"), logged + 1);
    // The array was not initialised, so the zeros were written by the failing call. The digest is
    // cleared and does not keep a partial result.
    EXPECT_EQ(Hex(digest), std::string(32, '0'));
    EXPECT_EQ(QovGetStreamPosition(s.Get()), 0u);
    EXPECT_EQ(QovGetStreamMD5Text(s.Get()), L"");
    EXPECT_EQ(QovGetStreamMD5HexText(s.Get()), L"");
}

TEST(Md5, FileDigests) {
    qtest::ScratchDir dir(L"md5");
    ASSERT_TRUE(qtest::WriteBytes(dir / L"empty.bin", ""));
    ASSERT_TRUE(qtest::WriteBytes(dir / L"data.bin", ChunkedData()));
    // An empty file has a digest, unlike an empty string or stream, so an empty text from this
    // function tells a missing file from one without content.
    EXPECT_EQ(QovGetFileMD5Text(dir / L"empty.bin"), kNothingWords);
    EXPECT_EQ(QovGetFileMD5Text(dir / L"data.bin"), kChunkedWords);
    EXPECT_EQ(QovGetFileMD5Text(dir / L"missing.bin"), L"");
    unsigned char digest[16];
    EXPECT_FALSE(QovCalcFileMD5(dir / L"missing.bin", digest));
    EXPECT_TRUE(QovCalcFileMD5(dir / L"data.bin", digest));
    EXPECT_EQ(Hex(digest), "d8bdbde2ad1851c73d2a6fe73adc061e");
}
