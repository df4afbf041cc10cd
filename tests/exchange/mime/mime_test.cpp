/*
 * Checks Base64, MIME words and quoted-printable in both directions, between memory, streams and
 * files. Small helpers wrap the calls that take an output buffer and a count, so that tables can
 * compare whole strings and decode what was encoded. The count goes in as the room and comes back
 * as the bytes written. Decoders that return text stop at a zero byte, and the two buffer decoders
 * treat a lack of room differently.
 */
#include "exchange/QovMime.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/QovFileStream.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

std::wstring Base64(const std::string& bytes) {
    std::wstring out;
    QovBase64Encode(out, bytes.data(), bytes.size());
    return out;
}

// Decoding turns 4 characters into at most 3 bytes, so the room is more than enough, and the extra
// 4 keep it above zero for an empty text. The resize afterwards drops what was not written.
std::string Decode(const std::string& text) {
    std::string out(text.size() + 4, '\0');
    size_t count = out.size();
    EXPECT_TRUE(QovBase64Decode(text.c_str(), out.data(), count)) << text;
    out.resize(count);
    return out;
}

// Decoded quoted-printable is never longer than its source, so this room suffices as well.
std::string QPDecoded(const std::string& text) {
    std::string out(text.size() + 4, '\0');
    size_t count = out.size();
    EXPECT_TRUE(QovQPDecode(text.c_str(), out.data(), count)) << text;
    out.resize(count);
    return out;
}

std::wstring QP(const std::string& bytes) {
    std::wstring out;
    QovQPEncode(out, bytes.data(), bytes.size());
    return out;
}

// The TRUE passed to CreateStreamOnHGlobal makes the stream free its memory on its last release.
ComPtr<IStream> MemoryStream() {
    ComPtr<IStream> stream;
    ::CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf());
    return stream;
}

// A write leaves the position at the end, so the stream is rewound before reading. The size covers
// all that the stream holds, which lets leftovers from earlier content show up.
std::string StreamBytes(IStream* stream) {
    std::string bytes(static_cast<size_t>(QovGetStreamSize(stream)), '\0');
    QovRewindStream(stream);
    QovReadStream(stream, bytes.data(), static_cast<ULONG>(bytes.size()));
    return bytes;
}

}  // namespace

TEST(Base64, EncodeAndDecode) {
    // One byte left over gives two characters and "==", two give three and "=": "foob" is "Zm9v"
    // for "foo" and then "Zg==" in the manner of "f", here "Yg==". The last row needs its explicit
    // length because it starts with a zero byte.
    struct Case {
        std::string bytes;
        const wchar_t* text;
    } cases[] = {
        {"", L""},
        {"f", L"Zg=="},
        {"fo", L"Zm8="},
        {"foo", L"Zm9v"},
        {"foob", L"Zm9vYg=="},
        {std::string("\0\xFF\x10", 3), L"AP8Q"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64(c.bytes), c.text);
        EXPECT_EQ(Decode(wstr::ToUtf8(c.text)), c.bytes);
    }

    // Lines of 76 characters separated by CR LF; decoding skips the breaks.
    const std::string long57x2(114, 'x');
    const std::wstring encoded = Base64(long57x2);
    ASSERT_EQ(encoded.size(), 76u + 2u + 76u);
    EXPECT_EQ(encoded.substr(76, 2), L"\r\n");
    EXPECT_EQ(Decode(wstr::ToUtf8(encoded)), long57x2);
    EXPECT_EQ(Decode("Zm9v\r\nYg=="), "foob");
    EXPECT_EQ(Decode("Z m*9v"), "foo");  // what is not of the alphabet is skipped

    // The wide form encodes the terminator too, so one letter gives 4 bytes. Empty and null texts
    // give nothing at all, and the narrow form below leaves its terminator out.
    EXPECT_EQ(QovBase64EncodeW(L"A"), L"QQAAAA==");  // 41 00 00 00
    EXPECT_EQ(QovBase64EncodeW(L""), L"");
    EXPECT_EQ(QovBase64EncodeW(nullptr), L"");
    EXPECT_EQ(QovBase64EncodeA("foo"), L"Zm9v");

    char room[2];
    size_t count = sizeof room;
    // Three bytes do not fit in two, and the decoder fails rather than cut.
    EXPECT_FALSE(QovBase64Decode("Zm9v", room, count));

    std::string bytes;
    // The bytes are 61 00 62 and the result ends before the zero, so this call does not suit
    // binary data.
    EXPECT_TRUE(QovBase64DecodeToBytes("YQBi", bytes));  // a 00 b
    EXPECT_EQ(bytes, "a");
    // The same letter comes from the single byte E9 in the ANSI code page and from C3 A9 in UTF-8.
    EXPECT_EQ(QovBase64DecodeToAnsiText("6Q=="), L"\u00E9");
    EXPECT_EQ(QovBase64DecodeToText("w6k=", L"utf-8"), L"\u00E9");
}

TEST(Base64, StreamsAndFiles) {
    ComPtr<IStream> stream = MemoryStream();
    ASSERT_TRUE(QovWriteStream(stream.Get(), "hello", 5));
    std::wstring out;
    EXPECT_TRUE(QovStreamToBase64(stream.Get(), out));  // from the start, whatever the position
    EXPECT_EQ(out, L"aGVsbG8=");

    ComPtr<IStream> target = MemoryStream();
    ASSERT_TRUE(QovWriteStream(target.Get(), "previous content", 16));
    // The old 16 bytes must be gone, not just overwritten: without truncation the stream would
    // read "hi" followed by the other 14.
    EXPECT_TRUE(QovBase64DecodeToStream("aGk=", target.Get()));
    EXPECT_EQ(StreamBytes(target.Get()), "hi");

    qtest::ScratchDir dir(L"mime");
    ASSERT_TRUE(qtest::WriteBytes(dir / L"f.bin", std::string("\x01\x02\x03", 3)));
    EXPECT_TRUE(QovFileToBase64(dir / L"f.bin", out));
    EXPECT_EQ(out, L"AQID");
    EXPECT_FALSE(QovFileToBase64(dir / L"missing.bin", out));
    EXPECT_FALSE(QovStreamToBase64(nullptr, out));
}

TEST(MimeWord, IsOneLine) {
    std::wstring word;
    CQovComInit com;
    // 80 letters of two bytes each give 160 bytes and 216 Base64 characters, far more than one
    // 76-character line. A break would split the word, so none may appear. The 12 added below are
    // "=?utf-8?B?" and "?=".
    QovMimeEncodeWord(word, std::wstring(80, L'\u00E9'), L"utf-8");
    EXPECT_EQ(word.find(L"=?utf-8?B?"), 0u);
    EXPECT_EQ(word.substr(word.size() - 2), L"?=");
    EXPECT_EQ(word.find(L'\r'), std::wstring::npos);
    EXPECT_EQ(word.find(L'\n'), std::wstring::npos);
    EXPECT_GT(word.size(), 76u + 12u);
    QovMimeEncodeWord(word, L"abc", L"iso-8859-1");
    EXPECT_EQ(word, L"=?iso-8859-1?B?YWJj?=");
}

TEST(QuotedPrintable, EncodeAndDecode) {
    // A CR LF pair passes through as a line break, while a single LF is written as a byte. A tab
    // at the very end of the text is escaped like a blank before a break.
    struct Case {
        std::string bytes;
        const wchar_t* text;
    } cases[] = {
        {"plain text", L"plain text"},
        {"a=b", L"a=3Db"},
        {"caf\xE9", L"caf=E9"},
        {"end \r\nnext", L"end=20\r\nnext"},  // a blank before a line break is written out
        {"tab\t", L"tab=09"},
        {"lone\nlf", L"lone=0Alf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QP(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(QPDecoded(wstr::ToUtf8(c.text)), c.bytes) << c.bytes;
    }
    // Long lines break softly before 76 characters and decode back whole.
    const std::string longLine(200, 'y');
    const std::wstring encoded = QP(longLine);
    size_t start = 0;
    // Looks at the lines that end in a break; their "=" counts towards the 76. The last line has
    // no break and is covered by decoding the whole.
    for (size_t end; (end = encoded.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
        EXPECT_LE(end - start, 76u);
        EXPECT_EQ(encoded[end - 1], L'=');
    }
    EXPECT_EQ(QPDecoded(wstr::ToUtf8(encoded)), longLine);

    EXPECT_EQ(QPDecoded("no escapes"), "no escapes");
    EXPECT_EQ(QPDecoded("bad=zz=4"), "bad=zz=4");  // not escapes: kept as they stand
    std::string text;
    // The zero byte ends the result, as with QovBase64DecodeToBytes.
    EXPECT_TRUE(QovQPDecodeToText("a=00b", text));
    EXPECT_EQ(text, "a");

    ComPtr<IStream> stream = MemoryStream();
    ASSERT_TRUE(QovWriteStream(stream.Get(), "x=y", 3));
    std::wstring out;
    EXPECT_TRUE(QovStreamToQP(stream.Get(), out));
    EXPECT_EQ(out, L"x=3Dy");
    EXPECT_TRUE(QovQPDecodeToStream("q=3Dr", stream.Get()));
    EXPECT_EQ(StreamBytes(stream.Get()), "q=r");

    char small[4];
    size_t count = sizeof small;
    // Unlike the Base64 decoder, this one succeeds with what fits. All 4 bytes are used and there
    // is no terminator, so the string below is built with its length.
    EXPECT_TRUE(QovQPDecode("abcdef", small, count));  // copied within the room
    EXPECT_EQ(std::string(small, 4), "abcd");
}
