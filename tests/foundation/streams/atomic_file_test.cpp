#include "foundation/QovAtomicFile.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/QovPath.h"
#include "tests/support/test_util.h"

namespace {

// A writer that names its temporary file takes the place of what an earlier, stopped write of the
// same name left, and leaves nothing of it behind, committed or not.
TEST(AtomicFile, ANamedTemporaryFileReplacesItsLeftoverAndGoes) {
    qtest::ScratchDir dir(L"atomic");
    const std::wstring target = dir / L"list.dat", temp = dir / L"list.dat.mine.tmp";
    ASSERT_TRUE(qtest::WriteBytes(target, "old"));
    ASSERT_TRUE(qtest::WriteBytes(temp, "left by a write that was stopped"));
    {
        CQovAtomicFile file;
        ASSERT_TRUE(file.Open(target, temp));
        EXPECT_TRUE(file.Write("new", 3));
        EXPECT_TRUE(file.Commit());
    }
    EXPECT_EQ("new", qtest::ReadBytes(target));
    EXPECT_FALSE(QovIsFileExists(temp));

    ASSERT_TRUE(qtest::WriteBytes(temp, "left again"));
    {
        CQovAtomicFile file;
        ASSERT_TRUE(file.Open(target, temp));
        EXPECT_TRUE(file.Write("abandoned", 9));
    }
    EXPECT_EQ("new", qtest::ReadBytes(target));
    EXPECT_FALSE(QovIsFileExists(temp));

    CQovAtomicFile file;
    EXPECT_FALSE(file.Open(target, target)) << "the target is no temporary file of its own";
    EXPECT_FALSE(file.Open(target, L""));
    EXPECT_EQ("new", qtest::ReadBytes(target));
}

}  // namespace
