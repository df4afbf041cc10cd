/*
 * Copies and compares real files in a scratch folder, then reads the bytes back, so a test rests
 * on what is on disk as well as on the return value. Pattern makes the source data, in sizes on
 * both sides of kTenMiB. Failures are provoked with missing paths or with a handle that shares
 * nothing, and that handle must be closed before the locked file can be used again.
 */
#include "foundation/QovFileStream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_util.h"

namespace {

// The shift by 3 stretches the repeat from 256 bytes to 2048. With seed 5, byte 0 is 5 >> 3 = 0
// and byte 1 is 136 >> 3 = 17.
std::string Pattern(size_t n, int seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) >> 3);
    return s;
}

constexpr size_t kTenMiB = 10485760;

}  // namespace

// Both sides of the 10 MiB line between the memory copy and the block copy.
TEST(FileCopy, CopiesAndReplacesAtEitherSize) {
    qtest::ScratchDir dir(L"fc");
    for (size_t size : {size_t(0), size_t(5), kTenMiB, kTenMiB + 1, 2 * kTenMiB + 3}) {
        const std::string data = Pattern(size, static_cast<int>(size % 97));
        ASSERT_TRUE(qtest::WriteBytes(dir / L"src.bin", data));
        ASSERT_TRUE(qtest::WriteBytes(dir / L"dst.bin", "previous"));
        // With true as the last argument an existing target makes the copy fail, even when the
        // source is empty; false replaces it.
        EXPECT_FALSE(QovCopyFile(dir / L"src.bin", dir / L"dst.bin", true)) << size;
        EXPECT_EQ(qtest::ReadBytes(dir / L"dst.bin"), "previous") << size;
        EXPECT_TRUE(QovCopyFile(dir / L"src.bin", dir / L"dst.bin", false)) << size;
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data.
        EXPECT_TRUE(qtest::ReadBytes(dir / L"dst.bin") == data) << size;
        // True succeeds here only because new.bin is absent, which is why it is deleted before the
        // next size.
        EXPECT_TRUE(QovCopyFile(dir / L"src.bin", dir / L"new.bin", true)) << size;
        EXPECT_TRUE(qtest::ReadBytes(dir / L"new.bin") == data) << size;
        ::DeleteFileW((dir / L"new.bin").c_str());
    }
}

TEST(FileCopy, FailureLeavesTargetAlone) {
    qtest::ScratchDir dir(L"fc");
    ASSERT_TRUE(qtest::WriteBytes(dir / L"dst.bin", "previous"));
    EXPECT_FALSE(QovCopyFile(dir / L"missing.bin", dir / L"dst.bin", false));
    EXPECT_FALSE(QovCopyFile(dir / L"missing.bin", dir / L"none.bin", false));
    EXPECT_FALSE(qtest::FileExists(dir / L"none.bin"));

    // An unreadable source, small and large: no partial or empty target.
    for (size_t size : {size_t(100), kTenMiB + 1}) {
        ASSERT_TRUE(qtest::WriteBytes(dir / L"src.bin", Pattern(size, 1)));
        // Share mode 0 makes other opens of src.bin fail until the handle is closed.
        HANDLE lock = ::CreateFileW((dir / L"src.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(QovCopyFile(dir / L"src.bin", dir / L"dst.bin", false)) << size;
        // Called directly as well, so that the 100 byte source also goes through it.
        EXPECT_FALSE(QovCopyLargeFile(dir / L"src.bin", dir / L"dst.bin", false)) << size;
        EXPECT_FALSE(QovCopyFile(dir / L"src.bin", dir / L"none.bin", false)) << size;
        ::CloseHandle(lock);
        EXPECT_EQ(qtest::ReadBytes(dir / L"dst.bin"), "previous") << size;
        EXPECT_FALSE(qtest::FileExists(dir / L"none.bin")) << size;
    }
    // The lock is gone by now, so the missing folder is what makes this copy fail.
    EXPECT_FALSE(QovCopyFile(dir / L"src.bin", dir / L"no folder\\dst.bin", false));
}

TEST(FileCopy, CompareFiles) {
    qtest::ScratchDir dir(L"fc");
    ASSERT_TRUE(qtest::WriteBytes(dir / L"a.bin", "same"));
    ASSERT_TRUE(qtest::WriteBytes(dir / L"b.bin", "same"));
    ASSERT_TRUE(qtest::WriteBytes(dir / L"c.bin", "other"));
    // One path in two cases is the same file, even one that does not exist.
    EXPECT_EQ(QovCompareFiles(dir / L"nothing.bin", dir / L"NOTHING.BIN"), 0);
    EXPECT_EQ(QovCompareFiles(dir / L"a.bin", dir / L"b.bin"), 0);
    // A file that cannot be read sorts before one that can, and swapping the arguments flips the
    // sign.
    EXPECT_EQ(QovCompareFiles(dir / L"missing.bin", dir / L"a.bin"), -1);
    EXPECT_EQ(QovCompareFiles(dir / L"a.bin", dir / L"missing.bin"), 1);
    int ac = QovCompareFiles(dir / L"a.bin", dir / L"c.bin");
    EXPECT_NE(ac, 0);
    EXPECT_EQ(QovCompareFiles(dir / L"c.bin", dir / L"a.bin"), -ac);

    HANDLE lock = ::CreateFileW((dir / L"c.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    // A locked file ranks like a missing one, whatever its content.
    EXPECT_EQ(QovCompareFiles(dir / L"c.bin", dir / L"a.bin"), -1);
    EXPECT_EQ(QovCompareFiles(dir / L"a.bin", dir / L"c.bin"), 1);
    ::CloseHandle(lock);
}

TEST(FileCopy, CopyToUniqueNameNeverOverwritesOtherContent) {
    qtest::ScratchDir dir(L"fc");
    ASSERT_TRUE(qtest::WriteBytes(dir / L"src.bin", "source"));
    ASSERT_TRUE(qtest::WriteBytes(dir / L"same.bin", "source"));
    ASSERT_TRUE(qtest::WriteBytes(dir / L"taken.bin", "someone else's"));

    // A target that already holds the same bytes is returned as it is, with no second copy made.
    EXPECT_EQ(QovCopyFileToUniqueName(dir / L"src.bin", dir / L"same.bin"), dir / L"same.bin");
    EXPECT_EQ(QovCopyFileToUniqueName(dir / L"src.bin", dir / L"free.bin"), dir / L"free.bin");
    EXPECT_EQ(qtest::ReadBytes(dir / L"free.bin"), "source");

    std::wstring copy = QovCopyFileToUniqueName(dir / L"src.bin", dir / L"taken.bin");
    EXPECT_NE(copy, dir / L"taken.bin");
    // An empty path means failure and would also differ from taken.bin, so it is ruled out
    // separately.
    EXPECT_FALSE(copy.empty());
    EXPECT_EQ(qtest::ReadBytes(copy), "source");
    EXPECT_EQ(qtest::ReadBytes(dir / L"taken.bin"), "someone else's");

    // A failed copy gives no path to a file that is not there.
    EXPECT_EQ(QovCopyFileToUniqueName(dir / L"missing.bin", dir / L"taken.bin"), L"");
    EXPECT_EQ(QovCopyFileToUniqueName(dir / L"missing.bin", dir / L"gone.bin"), L"");
    EXPECT_FALSE(qtest::FileExists(dir / L"gone.bin"));
}
