/*
 * Checks the helpers that work on any IStream: exact reads and writes, loading, saving, copying
 * and text conversion. MemoryStream supplies well-behaved streams, while FaultStream stops reading
 * or writing after a given number of bytes, to show how a helper reports a half-done job.
 * Positions are set on purpose before many calls, since the helpers differ in whether they start
 * at the beginning or at the current position, and in where they leave the target.
 */
#include "foundation/QovFileStream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fault_stream.h"
#include "tests/support/test_util.h"

namespace {

void SeekTo(IStream* s, LONGLONG pos) {
    LARGE_INTEGER m;
    m.QuadPart = pos;
    s->Seek(m, STREAM_SEEK_SET, nullptr);
}

// Steps by 31 modulo 256, giving 7, 38, 69 and so on, so a run copied from the wrong offset shows
// up unless it is off by a multiple of 256.
std::string Pattern(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(i * 31 + 7);
    return s;
}

// Files in the folder other than the given one: a failed save must leave no temporary file.
int OtherFiles(const std::wstring& folder, const std::wstring& keep) {
    WIN32_FIND_DATAW fd;
    // The folder must end with a separator, as the wildcard is simply appended.
    HANDLE h = ::FindFirstFileW((folder + L"*").c_str(), &fd);
    int n = 0;
    if (h == INVALID_HANDLE_VALUE) return 0;
    do {
        std::wstring name = fd.cFileName;
        if (name != L"." && name != L".." && name != keep) ++n;
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return n;
}

}  // namespace

TEST(StreamHelpers, SizePositionAndExactReads) {
    auto s = MemoryStream("0123456789");
    SeekTo(s.Get(), 3);
    EXPECT_EQ(QovGetStreamSize(s.Get()), 10u);
    EXPECT_EQ(QovGetStreamPosition(s.Get()), 3u);  // kept
    char b[8];
    // From position 3, seven bytes reach exactly to the end at 10, so even one more byte must
    // fail.
    EXPECT_TRUE(QovReadStream(s.Get(), b, 7));
    EXPECT_FALSE(QovReadStream(s.Get(), b, 1));  // at the end
    EXPECT_TRUE(QovReadStream(s.Get(), b, 0));
    EXPECT_EQ(QovRewindStream(s.Get()), S_OK);
    // The first read takes 8 of the 10 bytes and leaves 2, too few for the second, which must not
    // count as a success.
    EXPECT_FALSE(QovReadStream(s.Get(), b, 8) && QovReadStream(s.Get(), b, 8));  // only 10 bytes
    EXPECT_EQ(QovSetStreamSize(s.Get(), 4), S_OK);
    EXPECT_EQ(QovGetStreamSize(s.Get()), 4u);

    auto full = FaultStream::Make("", ~0ull, 5);
    EXPECT_FALSE(QovWriteStream(full.Get(), "0123456789", 10));  // short write
    EXPECT_TRUE(QovWriteStream(full.Get(), "x", 0));
}

TEST(StreamHelpers, LoadFromFile) {
    qtest::ScratchDir dir(L"sh");
    ASSERT_TRUE(qtest::WriteBytes(dir / L"a.bin", "file bytes"));
    ASSERT_TRUE(qtest::WriteBytes(dir / L"empty.bin", ""));
    auto s = MemoryStream("older and longer content");
    EXPECT_TRUE(QovLoadStreamFromFile(dir / L"a.bin", s.Get()));
    // The old content was longer than the 10 new bytes, so a load that did not cut the stream
    // would leave a tail.
    EXPECT_EQ(StreamContent(s.Get()), "file bytes");
    EXPECT_TRUE(QovLoadStreamFromFile(dir / L"empty.bin", s.Get()));
    EXPECT_EQ(QovGetStreamSize(s.Get()), 0u);
    // A file that cannot be read is not an empty file.
    EXPECT_FALSE(QovLoadStreamFromFile(dir / L"missing.bin", s.Get()));

    auto t = MemoryStream("head:");
    SeekTo(t.Get(), 5);
    // This form writes at the current position and keeps what comes before it. It returns the byte
    // count, so 0 stands for an empty file and -1 for a failure.
    EXPECT_EQ(QovLoadStreamFromFileSize(t.Get(), dir / L"a.bin"), 10);
    EXPECT_EQ(StreamContent(t.Get()), "head:file bytes");
    EXPECT_EQ(QovLoadStreamFromFileSize(t.Get(), dir / L"empty.bin"), 0);
    EXPECT_EQ(QovLoadStreamFromFileSize(t.Get(), dir / L"missing.bin"), -1);
    auto full = FaultStream::Make("", ~0ull, 4);
    // The target takes only 4 of the 10 bytes, which gives -1 and not a partial count.
    EXPECT_EQ(QovLoadStreamFromFileSize(full.Get(), dir / L"a.bin"), -1);

    // Locked by another opener that shares nothing: not readable, so not loaded.
    HANDLE lock = ::CreateFileW((dir / L"a.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(QovLoadStreamFromFile(dir / L"a.bin", s.Get()));
    ::CloseHandle(lock);
}

TEST(StreamHelpers, SaveToFileReplacesOnlyWhenComplete) {
    qtest::ScratchDir dir(L"sh");
    const std::wstring path = dir / L"out.bin";
    const std::string data = Pattern(5000);
    auto s = MemoryStream(data);
    SeekTo(s.Get(), 1000);  // saved from the start
    EXPECT_TRUE(QovSaveStreamToFile(s.Get(), path));
    EXPECT_TRUE(qtest::ReadBytes(path) == data);
    EXPECT_TRUE(QovSaveStreamToFile(MemoryStream("short").Get(), path));
    // Five bytes replace 5000, with no remainder of the longer file.
    EXPECT_EQ(qtest::ReadBytes(path), "short");

    // A stream that fails half way leaves the old file as it was and nothing else behind.
    EXPECT_FALSE(QovSaveStreamToFile(FaultStream::Make(data, 2000).Get(), path));
    EXPECT_EQ(qtest::ReadBytes(path), "short");
    EXPECT_EQ(OtherFiles(dir.Path(), L"out.bin"), 0);

    EXPECT_FALSE(QovSaveStreamToFile(s.Get(), dir / L"no folder\\out.bin"));
    // A read-only target cannot be replaced: failure, and it keeps its bytes.
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    // The attribute is taken off again right after this, because Windows refuses to delete a
    // read-only file.
    EXPECT_FALSE(QovSaveStreamToFile(s.Get(), path));
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(qtest::ReadBytes(path), "short");
    EXPECT_EQ(OtherFiles(dir.Path(), L"out.bin"), 0);
}

TEST(StreamHelpers, CopyStreamForms) {
    const std::string data = Pattern(3000);
    {
        auto src = MemoryStream(data);
        auto dst = MemoryStream("pre");
        SeekTo(src.Get(), 100);
        SeekTo(dst.Get(), 3);
        EXPECT_TRUE(QovCopyStream(src.Get(), dst.Get()));  // whole source, at the target's position
        EXPECT_EQ(StreamContent(dst.Get()), "pre" + data);
        // The target comes first here, the other way round from QovCopyStream. The result is 3000
        // again, the whole source.
        EXPECT_EQ(QovCopyStreamGetSize(dst.Get(), src.Get()), 3000);
        EXPECT_EQ(QovCopyStreamGetSize(FaultStream::Make("", ~0ull, 10).Get(), src.Get()), -1);
        EXPECT_FALSE(QovCopyStream(FaultStream::Make(data, 100).Get(), dst.Get()));
    }
    {
        qtest::ScratchDir dir(L"sh");
        ASSERT_TRUE(qtest::WriteBytes(dir / L"a.bin", data));
        auto src = QovOpenFileReadStream(dir / L"a.bin");  // has its own CopyTo
        auto dst = MemoryStream("something longer than nothing");
        ASSERT_TRUE(QovCopyStreamByCopyTo(src.Get(), dst.Get()));
        EXPECT_EQ(QovGetStreamPosition(dst.Get()), 0u);
        EXPECT_EQ(StreamContent(dst.Get()), data);
        // CopyTo returns S_OK even when the target takes too little, so the helper cannot go by
        // that code alone: 2048 of 3000 bytes must count as failure.
        EXPECT_FALSE(QovCopyStreamByCopyTo(src.Get(), FaultStream::Make("", ~0ull, 2048).Get()));
    }
    {
        auto src = MemoryStream(data);
        SeekTo(src.Get(), 1000);
        auto dst = MemoryStream();
        EXPECT_TRUE(QovCopyStreamFromPosition(src.Get(), dst.Get()));
        // Unlike QovCopyStream, this form starts at the source's position, giving 3000 - 1000 =
        // 2000 bytes, and leaves the target rewound.
        EXPECT_EQ(QovGetStreamPosition(dst.Get()), 0u);
        EXPECT_EQ(StreamContent(dst.Get()), data.substr(1000));
        SeekTo(src.Get(), 0);
        EXPECT_FALSE(QovCopyStreamFromPosition(src.Get(), FaultStream::Make("", ~0ull, 1500).Get()));
        EXPECT_FALSE(QovCopyStreamFromPosition(FaultStream::Make(data, 1024).Get(), dst.Get()));
    }
    {
        auto src = MemoryStream(data);
        auto dst = MemoryStream();
        EXPECT_EQ(QovCopyStreamBytes(src.Get(), dst.Get(), 2049), 2049u);
        // After 2049 bytes, 3000 - 2049 = 951 remain. A source that ends early is no error and the
        // true count is returned.
        EXPECT_EQ(QovCopyStreamBytes(src.Get(), dst.Get(), 5000), 951u);  // stops at the end
        EXPECT_EQ(StreamContent(dst.Get()), data);
        SeekTo(src.Get(), 0);
        // A target that fills up gives 0, not the 1000 bytes it took.
        EXPECT_EQ(QovCopyStreamBytes(src.Get(), FaultStream::Make("", ~0ull, 1000).Get(), 3000), 0u);
    }
}

TEST(StreamHelpers, TextsAndBytes) {
    auto s = MemoryStream("stale content that is long");
    ASSERT_TRUE(QovWriteUnicodeStreamWithBom(s.Get(), L"h\u00e9"));
    // The stale text is gone: two bytes of mark and two characters of two bytes each make 6. The
    // length is explicit because the bytes contain zeros.
    EXPECT_EQ(StreamContent(s.Get()), std::string("\xFF\xFEh\0\xE9\0", 6));
    ASSERT_TRUE(QovWriteUnicodeStream(s.Get(), L"!"));  // appended, no terminator
    EXPECT_EQ(QovGetStreamSize(s.Get()), 8u);

    std::string bytes;
    EXPECT_TRUE(QovGetStreamBytes(MemoryStream(std::string("ab\0cd", 5)).Get(), bytes));
    // The result ends at the first zero byte, so "cd" is dropped although the stream holds five
    // bytes.
    EXPECT_EQ(bytes, "ab");
    EXPECT_FALSE(QovGetStreamBytes(FaultStream::Make("abcdef", 2).Get(), bytes));

    std::wstring text;
    // Unmarked UTF-16LE needs the flag; an odd size is never taken as UTF-16.
    EXPECT_TRUE(QovGetStreamText(MemoryStream(qtest::Utf16Bytes(L"line1\r\nline2", false)).Get(), text, true, L""));
    // The line break is shortened from CR LF to LF on the way.
    EXPECT_EQ(text, L"line1\nline2");
    // Three bytes cannot be whole UTF-16 units, so the flag is passed over and the text is read as
    // single bytes.
    EXPECT_TRUE(QovGetStreamText(MemoryStream("abc").Get(), text, true, L""));
    EXPECT_EQ(text, L"abc");

    qtest::ScratchDir dir(L"sh");
    ASSERT_TRUE(qtest::WriteBytes(dir / L"u.txt", "\xEF\xBB\xBFz\xC3\xBC"));
    auto file = QovOpenFileReadStream(dir / L"u.txt");
    ASSERT_TRUE(file);
    EXPECT_TRUE(QovGetStreamText(file.Get(), text, false, L"u.txt"));
    // The UTF-8 mark is recognised without the flag and removed, and the pair C3 BC becomes the
    // one character U+00FC.
    EXPECT_EQ(text, L"z\u00fc");
}
