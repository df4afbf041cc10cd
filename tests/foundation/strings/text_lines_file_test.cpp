/*
 * Runs line lists through real files in a scratch folder: loading bytes into an array, saving an
 * array, and joining two files into a third. Results are checked byte for byte on disk, so
 * encoding and line ends count as well as the text.
 */
#include "foundation/QovStringList.h"

#include "tests/support/test_util.h"

#include <gtest/gtest.h>

TEST(TextFileLines, LoadSplitsNormalisedLines) {
    qtest::ScratchDir dir(L"lines");
    ASSERT_TRUE(qtest::WriteBytes(dir / L"a.txt", "\xEF\xBB\xBFone\r\ntwo\r\n\r\nthree\r\n"));
    QovStringArray lines = {L"before"};
    ASSERT_TRUE(QovLoadTextFileLines(dir / L"a.txt", lines));
    // The byte order mark is gone from the first line, the blank line is kept, and the final CR LF
    // adds no empty line.
    EXPECT_EQ(lines, (QovStringArray{L"before", L"one", L"two", L"", L"three"}));

    QovStringArray untouched = {L"x"};
    EXPECT_FALSE(QovLoadTextFileLines(dir / L"missing.txt", untouched));
    EXPECT_EQ(untouched, QovStringArray{L"x"});
}

TEST(TextFileLines, SaveWritesUtf16WithCrLf) {
    qtest::ScratchDir dir(L"lines");
    // The LF separator reaches the file as CR LF, and none follows the last item.
    ASSERT_TRUE(QovSaveTextFileLines(dir / L"out.txt", {L"a", L"b"}, L"\n"));
    EXPECT_EQ(qtest::ReadBytes(dir / L"out.txt"), qtest::Utf16Bytes(L"a\r\nb", true));
}

TEST(TextFileLines, JoinTwoFiles) {
    qtest::ScratchDir dir(L"lines");
    ASSERT_TRUE(qtest::WriteBytes(dir / L"1.txt", "x\r\ny\r\n"));
    // The sources differ in encoding, narrow bytes and UTF-16, yet the joined file is UTF-16
    // throughout.
    ASSERT_TRUE(qtest::WriteBytes(dir / L"2.txt", qtest::Utf16Bytes(L"z", true)));
    ASSERT_TRUE(QovJoinTextFiles(dir / L"1.txt", dir / L"2.txt", dir / L"out.txt"));
    EXPECT_EQ(qtest::ReadBytes(dir / L"out.txt"), qtest::Utf16Bytes(L"x\r\ny\r\nz", true));

    // A source that cannot be read is not joined as if it were empty.
    EXPECT_FALSE(QovJoinTextFiles(dir / L"1.txt", dir / L"missing.txt", dir / L"out2.txt"));
    EXPECT_FALSE(qtest::FileExists(dir / L"out2.txt"));
}
