/*
 * Runs the file-backed IStream and its two open helpers against real files, checking the COM
 * results, the positions and the bytes left on disk. Streams come from Open or from the helpers,
 * and are often released before the file is read back, because a stream opened without share flags
 * locks others out. CanOpen plays a second opener while a stream is alive. LogHasLine looks in the
 * log for the messages of failed opens.
 */
#include "foundation/QovFileStream.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/QovDataStore.h"
#include "tests/support/fault_stream.h"
#include "tests/support/test_util.h"

namespace {

// EXPECT is used because ASSERT cannot return from a function with a result. The caller must
// therefore check the pointer before using it.
ComPtr<IStream> Open(const std::wstring& path, DWORD stgm) {
    ComPtr<IStream> s;
    EXPECT_EQ(CQovFileSystemStream::Create(path, stgm, s.GetAddressOf()), S_OK) << stgm;
    return s;
}

// Returns the position that Seek reports. The 12345 set beforehand would show through if Seek left
// its output untouched, and hr is there for cases where the result code alone does not tell a
// refused move.
LONGLONG SeekTo(IStream* s, LONGLONG move, DWORD origin, HRESULT* hr = nullptr) {
    LARGE_INTEGER m;
    m.QuadPart = move;
    ULARGE_INTEGER pos;
    pos.QuadPart = 12345;
    HRESULT r = s->Seek(m, origin, &pos);
    if (hr) *hr = r;
    return static_cast<LONGLONG>(pos.QuadPart);
}

bool CanOpen(const std::wstring& path, DWORD access) {
    // Shares both reading and writing, since Windows also checks the newcomer's share mode against
    // the access already held. A refusal then comes from what the first opener shares.
    HANDLE h = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

bool LogHasLine(const std::wstring& text) {
    std::string bytes = qtest::ReadBytes(MorvekGetLogFileName());
    // The search text begins with the end of the line's prefix and finishes with the line break,
    // so the whole message must match and not just a part of it. It is encoded without a byte
    // order mark, which would not occur in the middle of the log.
    return bytes.find(qtest::Utf16Bytes(L"): " + text + L"\r\n", false)) != std::string::npos;
}

}  // namespace

TEST(FileSystemStream, CreateOpensOrMakesFiles) {
    qtest::ScratchDir dir(L"fss");
    const std::wstring path = dir / L"a.bin";
    ComPtr<IStream> s;
    // Without STGM_CREATE a missing file is an error: the output pointer is null and no file
    // appears.
    EXPECT_EQ(CQovFileSystemStream::Create(path, STGM_READ, s.GetAddressOf()), E_FAIL);
    EXPECT_EQ(s, nullptr);
    EXPECT_FALSE(qtest::FileExists(path));

    // STGM_CREATE makes a missing file and keeps an existing one's bytes.
    s = Open(path, STGM_CREATE | STGM_WRITE);
    ASSERT_TRUE(s);
    // Opened with no share flags, the stream keeps the file to itself, so it must be released
    // before the bytes can be read.
    s.Reset();
    EXPECT_EQ(qtest::ReadBytes(path), "");
    ASSERT_TRUE(qtest::WriteBytes(path, "keep me"));
    s = Open(path, STGM_CREATE | STGM_READWRITE);
    ASSERT_TRUE(s);
    s.Reset();
    EXPECT_EQ(qtest::ReadBytes(path), "keep me");
}

TEST(FileSystemStream, AccessAndShareBits) {
    qtest::ScratchDir dir(L"fss");
    const std::wstring path = dir / L"a.bin";
    ASSERT_TRUE(qtest::WriteBytes(path, "abc"));
    // Each row pairs the mode bits with what they allow. The rows with no share bits expect the
    // same lockout as STGM_SHARE_EXCLUSIVE.
    struct Case {
        DWORD stgm;
        bool canRead, canWrite;      // what the stream may do
        bool otherRead, otherWrite;  // what a second opener may do meanwhile
    } cases[] = {
        {STGM_READ | STGM_SHARE_DENY_NONE, true, false, true, true},
        {STGM_WRITE | STGM_SHARE_DENY_READ, false, true, false, true},
        {STGM_READWRITE | STGM_SHARE_DENY_WRITE, true, true, true, false},
        {STGM_READ | STGM_SHARE_EXCLUSIVE, true, false, false, false},
        {STGM_READ, true, false, false, false},
        {STGM_WRITE | STGM_READWRITE, false, true, false, false},  // 0x1 wins over 0x2
    };
    for (const auto& c : cases) {
        // The stream is released at the end of each round; otherwise an exclusive row would block
        // the next Open.
        auto s = Open(path, c.stgm);
        ASSERT_TRUE(s);
        char b[3];
        ULONG n = 0;
        EXPECT_EQ(SUCCEEDED(s->Read(b, 1, &n)), c.canRead) << c.stgm;
        EXPECT_EQ(SUCCEEDED(s->Write("x", 1, &n)), c.canWrite) << c.stgm;
        EXPECT_EQ(CanOpen(path, GENERIC_READ), c.otherRead) << c.stgm;
        EXPECT_EQ(CanOpen(path, GENERIC_WRITE), c.otherWrite) << c.stgm;
    }
}

TEST(FileSystemStream, ReadWriteSeekAndSize) {
    qtest::ScratchDir dir(L"fss");
    const std::wstring path = dir / L"a.bin";
    auto s = Open(path, STGM_CREATE | STGM_READWRITE);
    ASSERT_TRUE(s);
    ULONG n = 99;
    EXPECT_EQ(s->Write(nullptr, 4, &n), STG_E_INVALIDPOINTER);
    // Write refuses a null buffer before touching the count, while Read, further down, sets the
    // count to 0 in the same case.
    EXPECT_EQ(n, 99u);  // left alone
    EXPECT_EQ(s->Write("0123456789", 10, &n), S_OK);
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(s->Write("x", 0, &n), S_OK);
    EXPECT_EQ(n, 0u);

    char b[16] = {};
    // Set to 99 again so that the 0 below is known to come from Read.
    n = 99;
    EXPECT_EQ(s->Read(b, 4, &n), S_OK);  // at the end of the file
    EXPECT_EQ(n, 0u);
    n = 99;
    EXPECT_EQ(s->Read(nullptr, 4, &n), STG_E_INVALIDPOINTER);
    EXPECT_EQ(n, 0u);

    HRESULT hr = E_FAIL;
    // In the ten byte file the moves go to 2, then 2 + 3 = 5, then 5 - 1 = 4, then 10 - 3 = 7.
    EXPECT_EQ(SeekTo(s.Get(), 2, STREAM_SEEK_SET), 2);
    EXPECT_EQ(SeekTo(s.Get(), 3, STREAM_SEEK_CUR), 5);
    EXPECT_EQ(SeekTo(s.Get(), -1, STREAM_SEEK_CUR), 4);
    EXPECT_EQ(SeekTo(s.Get(), -3, STREAM_SEEK_END), 7);
    EXPECT_EQ(SeekTo(s.Get(), 5, 3, &hr), 0);  // unknown origin: nothing moves
    EXPECT_EQ(hr, S_OK);
    // Reading "789" shows that the pointer was still at 7 although the unknown origin reported
    // position 0.
    EXPECT_EQ(s->Read(b, 16, &n), S_OK);
    EXPECT_EQ(std::string(b, n), "789");  // a short read at the end is still S_OK
    // The HRESULT is S_OK even for a refused move, so a caller has to look at the position, here
    // -1.
    EXPECT_EQ(SeekTo(s.Get(), -100, STREAM_SEEK_SET, &hr), -1);  // refused
    EXPECT_EQ(hr, S_OK);

    ULARGE_INTEGER size;
    size.QuadPart = 4;
    EXPECT_EQ(s->SetSize(size), S_OK);
    EXPECT_EQ(SeekTo(s.Get(), 0, STREAM_SEEK_CUR), 4);  // the pointer stays at the new end
    // Growing from 4 to 6 bytes is expected to fill the gap with zeros, hence the explicit length
    // of 6 in the final comparison.
    size.QuadPart = 6;
    EXPECT_EQ(s->SetSize(size), S_OK);
    EXPECT_EQ(s->Commit(STGC_DEFAULT), S_OK);
    s.Reset();  // not shared while open
    EXPECT_EQ(qtest::ReadBytes(path), std::string("0123\0\0", 6));
}

TEST(FileSystemStream, CopyToInBlocks) {
    qtest::ScratchDir dir(L"fss");
    std::string data;
    for (int i = 0; i < 2500; ++i) data += static_cast<char>('a' + i % 26);
    ASSERT_TRUE(qtest::WriteBytes(dir / L"a.bin", data));
    auto s = Open(dir / L"a.bin", STGM_READ);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->CopyTo(nullptr, ULARGE_INTEGER{}, nullptr, nullptr), STG_E_INVALIDPOINTER);

    auto target = MemoryStream();
    ULARGE_INTEGER count, read, written;
    count.QuadPart = 2100;
    ASSERT_EQ(s->CopyTo(target.Get(), count, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 2100u);
    EXPECT_EQ(written.QuadPart, 2100u);
    // The copy goes on from byte 2100, so 2500 - 2100 = 400 bytes are left, and both calls
    // together give the target the complete data.
    count.QuadPart = 5000;  // beyond the end: the totals tell what was there
    ASSERT_EQ(s->CopyTo(target.Get(), count, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 400u);
    EXPECT_EQ(written.QuadPart, 400u);
    EXPECT_EQ(StreamContent(target.Get()), data);

    // A target that takes fewer bytes than it is given: the totals differ, the call still succeeds.
    auto shortTarget = FaultStream::Make("", ~0ull, 1500);
    // The earlier copies left the stream at its end, so without this there would be nothing to
    // copy.
    SeekTo(s.Get(), 0, STREAM_SEEK_SET);
    count.QuadPart = 2500;
    ASSERT_EQ(s->CopyTo(shortTarget.Get(), count, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 2500u);
    EXPECT_EQ(written.QuadPart, 1500u);
}

TEST(FileSystemStream, StatAndInterfaces) {
    qtest::ScratchDir dir(L"fss");
    ASSERT_TRUE(qtest::WriteBytes(dir / L"report.data.txt", "12345"));
    auto s = Open(dir / L"report.data.txt", STGM_READ);
    ASSERT_TRUE(s);
    STATSTG st;
    EXPECT_EQ(s->Stat(nullptr, STATFLAG_DEFAULT), STG_E_INVALIDPOINTER);
    ASSERT_EQ(s->Stat(&st, STATFLAG_DEFAULT), S_OK);
    ASSERT_NE(st.pwcsName, nullptr);
    // Only the last part of the path is given. The string is allocated for the caller, who frees
    // it with CoTaskMemFree.
    EXPECT_STREQ(st.pwcsName, L"report.data.txt");
    ::CoTaskMemFree(st.pwcsName);
    EXPECT_EQ(st.cbSize.QuadPart, 5u);
    EXPECT_EQ(st.type, static_cast<DWORD>(STGTY_STREAM));
    EXPECT_NE(st.mtime.dwLowDateTime | st.mtime.dwHighDateTime, 0u);
    ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.pwcsName, nullptr);

    ComPtr<IUnknown> unk;
    ComPtr<ISequentialStream> seq;
    ComPtr<IStorage> storage;
    EXPECT_EQ(s.As(&unk), S_OK);
    EXPECT_EQ(s.As(&seq), S_OK);
    // The interfaces share one address, so the pointers can be compared directly.
    EXPECT_EQ(static_cast<void*>(unk.Get()), static_cast<void*>(s.Get()));
    EXPECT_EQ(static_cast<void*>(seq.Get()), static_cast<void*>(s.Get()));
    // Starts as a non-null pointer so that the check below proves that a refused QueryInterface
    // clears it.
    void* p = &st;
    EXPECT_EQ(s->QueryInterface(IID_IStorage, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);

    ComPtr<IStream> clone;
    EXPECT_EQ(s->Clone(clone.GetAddressOf()), E_NOTIMPL);
    EXPECT_EQ(s->Revert(), E_NOTIMPL);
    EXPECT_EQ(s->LockRegion(ULARGE_INTEGER{}, ULARGE_INTEGER{}, 0), E_NOTIMPL);
}

TEST(FileSystemStream, OpenHelpers) {
    qtest::ScratchDir dir(L"fss");
    const std::wstring path = dir / L"a.txt";
    EXPECT_EQ(QovOpenFileReadStream(path), nullptr);
    ASSERT_TRUE(qtest::WriteBytes(path, "old content"));

    auto reader = QovOpenFileReadStream(path);
    ASSERT_TRUE(reader);
    EXPECT_EQ(StreamContent(reader.Get()), "old content");
    EXPECT_TRUE(CanOpen(path, GENERIC_WRITE));  // shared for writing
    // Released first, because the write helper deletes the old file and an open handle could stand
    // in its way.
    reader.Reset();

    auto writer = QovOpenFileWriteStream(path);  // the old file goes first
    ASSERT_TRUE(writer);
    // Size 0 shows that the 11 old bytes are gone before anything is written.
    EXPECT_EQ(QovGetStreamSize(writer.Get()), 0u);
    EXPECT_TRUE(QovWriteStream(writer.Get(), "new", 3));
    EXPECT_FALSE(CanOpen(path, GENERIC_READ));  // not shared
    writer.Reset();
    EXPECT_EQ(qtest::ReadBytes(path), "new");

    EXPECT_EQ(QovOpenFileWriteStream(dir / L"no such folder\\a.txt"), nullptr);
}

TEST(FileSystemStream, OpenHelpersLogTheirFailures) {
    qtest::ScratchDir dir(L"fss");
    const std::wstring missing = dir / L"missing.txt";
    EXPECT_EQ(QovOpenFileReadStream(missing), nullptr);
    // One failed open of a missing file logs two lines, the cause and then the general failure.
    // The wording is matched letter for letter, so a changed message in the helper must be changed
    // here too.
    EXPECT_TRUE(LogHasLine(L"File " + missing + L" does not exists"));
    EXPECT_TRUE(LogHasLine(L"Failed to create read-only stream on file: " + missing));

    const std::wstring locked = dir / L"locked.txt";
    ASSERT_TRUE(qtest::WriteBytes(locked, "x"));
    HANDLE lock = ::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_EQ(QovOpenFileReadStream(locked), nullptr);
    EXPECT_EQ(QovOpenFileWriteStream(locked), nullptr);
    ::CloseHandle(lock);
    EXPECT_TRUE(LogHasLine(L"Failed to create read-only stream on file: " + locked));
    // The failed delete and the failed create are both logged, and the locked file keeps its byte.
    EXPECT_TRUE(LogHasLine(L"Failed to delete file: " + locked));
    EXPECT_TRUE(LogHasLine(L"Failed to create write-only stream on file: " + locked));
    EXPECT_EQ(qtest::ReadBytes(locked), "x");
}
