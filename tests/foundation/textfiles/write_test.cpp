// What the system writes: UTF-16LE with FF FE and CR LF, files replaced whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "foundation/QovTextFile.h"
#include "tests/support/test_util.h"

namespace {

// The exact bytes expected on disk: FF FE, then the units in little-endian order. Line breaks are
// not converted here, so callers must pass CR LF where the writer should have produced it.
std::string Marked(const std::wstring& text) { return qtest::Utf16Bytes(text, true); }

}  // namespace

// Only a LF without a CR before it gains one, and a lone CR is left as it is. In "a\r\r\nb\n" the
// first CR stays alone, the second already belongs to a pair, and just the last LF changes.
TEST(Writer, ConvertToCrLf) {
    const struct {
        std::wstring in, out;
    } cases[] = {
        {L"a\nb", L"a\r\nb"},     {L"\n", L"\r\n"},         {L"a\r\nb", L"a\r\nb"},
        {L"a\rb", L"a\rb"},       {L"\n\n", L"\r\n\r\n"},   {L"a\r\r\nb\n", L"a\r\r\nb\r\n"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        // Holds junk so that the result is seen to replace the old content, also when the input is
        // empty.
        std::wstring out = L"junk";
        ASSERT_TRUE(QovConvertToCRLF(c.in, out));
        EXPECT_EQ(out, c.out);
    }
}

TEST(Writer, UnicodeFileBytesAndRoundTrip) {
    qtest::ScratchDir dir;
    const std::wstring path = dir / L"t.txt";
    // The columns are the text given, the text on disk and the text read back. They can all
    // differ: "a\rb" is written with its CR untouched, but loading turns that CR into LF, so the
    // round trip does not restore it. An empty text gives a file of just the two mark bytes.
    const struct {
        std::wstring text, bytes, read;
    } cases[] = {
        {L"a\nb", L"a\r\nb", L"a\nb"},
        {L"a\r\nb", L"a\r\nb", L"a\nb"},
        {L"a\rb", L"a\rb", L"a\nb"},
        {L"", L"", L""},
        {L"caf\u00E9 \U0001F600\n", L"caf\u00E9 \U0001F600\r\n", L"caf\u00E9 \U0001F600\n"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(QovSaveUnicodeTextFile(path, c.text));
        EXPECT_EQ(qtest::ReadBytes(path), Marked(c.bytes));
        std::wstring back;
        ASSERT_TRUE(QovLoadTextFile(path, back));
        EXPECT_EQ(back, c.read);
    }
}

TEST(Writer, ReplacesWholeAndLeavesNoTemporaryFile) {
    qtest::ScratchDir dir;
    const std::wstring path = dir / L"data.txt";
    // Much longer than the new content, which takes 12 bytes with its mark, so a file written over
    // but not shortened would show its old tail.
    ASSERT_TRUE(qtest::WriteBytes(path, std::string(5000, 'x')));
    ASSERT_TRUE(QovSaveUnicodeTextFile(path, L"short"));
    EXPECT_EQ(qtest::ReadBytes(path), Marked(L"short"));
    EXPECT_EQ(qtest::FolderEntries(dir.Path()), std::vector<std::wstring>{L"data.txt"});

    // A target that cannot be replaced keeps what it was, and no temporary file stays behind.
    const std::wstring folder = dir / L"sub";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    // The target is an existing folder, so the final replacement must fail after any temporary
    // file has been made.
    EXPECT_FALSE(QovSaveUnicodeTextFile(folder, L"x"));
    EXPECT_EQ(::GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_FALSE(QovSaveUnicodeTextFile(dir / L"missing\\t.txt", L"x"));
    // Just data.txt and sub: neither failed save left a file, and the missing parent folder was
    // not created.
    EXPECT_EQ(qtest::FolderEntries(dir.Path()).size(), 2u);
}

TEST(Writer, MultiByteAndBytes) {
    qtest::ScratchDir dir;
    const std::wstring path = dir / L"m.txt";
    // With both flags false, line feeds become CR LF and no mark is written; with both true, as
    // below, the UTF-8 mark is written and the line feeds stay.
    ASSERT_TRUE(QovSaveMultiByteTextFile(path, "a\nb\r\nc", false, false));
    EXPECT_EQ(qtest::ReadBytes(path), "a\r\nb\r\nc");  // existing pairs are not doubled
    ASSERT_TRUE(QovSaveMultiByteTextFile(path, "a\nb", true, true));
    EXPECT_EQ(qtest::ReadBytes(path), "\xEF\xBB\xBF" "a\nb");

    const std::wstring nested = dir / L"new\\b.bin";
    // The size is passed separately because the data begins with a zero byte.
    ASSERT_TRUE(QovSaveBytesToFile("\0\1\2", 3, nested));  // one missing level is created
    EXPECT_EQ(qtest::ReadBytes(nested), std::string("\0\1\2", 3));
    // Only the last folder of the path may be created. Here "two" is missing as well, so the save
    // fails.
    EXPECT_FALSE(QovSaveBytesToFile("x", 1, dir / L"two\\levels\\b.bin"));
}

TEST(Writer, StreamAndHandle) {
    IStream* stream = nullptr;
    // TRUE ties the memory to the stream, so the Release below frees both.
    ASSERT_EQ(::CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_TRUE(QovWriteUnicodeTextToStream(stream, L"x\ny"));
    STATSTG stat{};
    // STATFLAG_NONAME leaves out the name, which the caller would otherwise have to free.
    stream->Stat(&stat, STATFLAG_NONAME);
    std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    LARGE_INTEGER zero{};
    // Writing left the position at the end, so a read without this seek would return nothing.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG got = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
    stream->Release();
    // Ten bytes: two for the mark and two for each of x, CR, LF and y.
    EXPECT_EQ(bytes, Marked(L"x\r\ny"));
    EXPECT_FALSE(QovWriteUnicodeTextToStream(nullptr, L"x"));

    qtest::ScratchDir dir;
    const std::wstring path = dir / L"h.txt";
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The function leaves the handle open and the caller closes it. That has to happen before the
    // bytes are read back, because the file was opened without sharing.
    EXPECT_TRUE(QovWriteUnicodeTextToHandle(file, L"a\nb"));
    ::CloseHandle(file);
    EXPECT_EQ(qtest::ReadBytes(path), Marked(L"a\r\nb"));

    // A failed write is reported, not taken as success.
    file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The handle is valid but was opened for reading only, so the failure comes from the write
    // itself.
    EXPECT_FALSE(QovWriteUnicodeTextToHandle(file, L"a"));
    ::CloseHandle(file);
    EXPECT_FALSE(QovWriteUnicodeTextToHandle(INVALID_HANDLE_VALUE, L"a"));
}
