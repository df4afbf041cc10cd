/*
 * Checks the log writer on real files in scratch folders: the layout of a line, appending,
 * starting afresh and failing to open. A log is UTF-16 text behind an FF FE mark, with one CR LF
 * ended line per call. The tests write through the append functions, read the raw bytes back and
 * mostly split them with LogLines, which returns nothing when the mark is absent. A wrong mark
 * therefore shows up as a wrong number of lines.
 */
#include <gtest/gtest.h>

#include "foundation/QovDateTime.h"
#include "foundation/QovGlobal.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

// The file's text after the FF FE mark, split into lines ending in CR LF.
std::vector<std::wstring> LogLines(const std::wstring& file) {
    std::string bytes = qtest::ReadBytes(file);
    std::vector<std::wstring> lines;
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) return lines;
    // Two bytes make one character, so a file of 22 bytes gives (22 - 2) / 2 = 10 characters. An
    // odd last byte is dropped by the division.
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    size_t start = 0, end;
    while ((end = text.find(L"\r\n", start)) != std::wstring::npos) {
        lines.push_back(text.substr(start, end - start));
        // Steps over CR and LF. For "ab\r\ncd" the first end is 2, "ab" is stored and start
        // becomes 4, which leaves "cd" as the tail.
        start = end + 2;
    }
    if (start < text.size()) lines.push_back(text.substr(start));  // an unterminated tail
    return lines;
}

std::wstring ExeName() {
    std::wstring self = qtest::SelfPath();
    // If the path has no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole
    // text is returned.
    return self.substr(self.find_last_of(L"\\/") + 1);
}

TEST(LogFile, NewFileGetsMarkAndOneFormattedLine) {
    qtest::ScratchDir dir(L"log");
    std::wstring file = dir / L"app.log";
    // The clock may move to the next second during the call. Taking the time before and after lets
    // the stamp match either one, provided the call itself is short.
    std::wstring before = QovFormatLongDateTime(CQovDateTime::Now());
    QovAppendLogLine(file, L"Failed to open database: C:\\kb");
    std::wstring after = QovFormatLongDateTime(CQovDateTime::Now());

    std::vector<std::wstring> lines = LogLines(file);
    ASSERT_EQ(lines.size(), 1u);
    const std::wstring& line = lines[0];
    // <exe> <long date> <time> (<ticks>): <message>
    std::wstring head = ExeName() + L" ";
    ASSERT_TRUE(wstr::StartsWithNoCase(line, head)) << line;
    // The search runs from the end, so a " (" in the program's name or in the date does no harm.
    // The message logged here must not contain " (" itself, or the wrong bracket would be found.
    size_t open = line.rfind(L" (");
    size_t close = line.find(L"): ", open);
    ASSERT_NE(open, std::wstring::npos);
    ASSERT_NE(close, std::wstring::npos);
    std::wstring stamp = line.substr(head.size(), open - head.size());
    EXPECT_TRUE(stamp == before || stamp == after) << stamp;
    std::wstring ticks = line.substr(open + 2, close - open - 2);
    EXPECT_FALSE(ticks.empty());
    // A minus sign is accepted, so a tick count printed as a signed number passes too.
    EXPECT_EQ(ticks.find_first_not_of(L"-0123456789"), std::wstring::npos) << ticks;
    EXPECT_EQ(line.substr(close + 3), L"Failed to open database: C:\\kb");
}

// Each CR and each LF is replaced by one blank of its own, so CR LF leaves two: "one  two". This
// keeps a message on a single line, and an empty message still produces a line with its head.
TEST(LogFile, LinesAppendAndLineBreaksBecomeBlanks) {
    qtest::ScratchDir dir(L"log");
    std::wstring file = dir / L"app.log";
    QovAppendLogLine(file, L"one\r\ntwo\nthree\rfour");
    QovAppendLogLine(file, L"");
    QovAppendLogLine(file, L"last");
    std::vector<std::wstring> lines = LogLines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(wstr::EndsWith(lines[0], L"): one  two three four")) << lines[0];
    EXPECT_TRUE(wstr::EndsWith(lines[1], L"): ")) << lines[1];
    EXPECT_TRUE(wstr::EndsWith(lines[2], L"): last")) << lines[2];
    // One mark at the start only.
    std::string bytes = qtest::ReadBytes(file);
    // The search starts at 2 to pass over the mark that belongs at the start of the file.
    EXPECT_EQ(bytes.find("\xFF\xFE", 2), std::string::npos);
}

// The limit is inclusive: 0x100000 is 1,048,576 bytes, and a file of that size is still appended
// to, while one more byte makes it start again. A file that does not begin with FF FE is also
// replaced, since UTF-16 added to it could not be read. Were the three-byte file kept, its odd
// byte would shift every character after it.
TEST(LogFile, RestartsWhenOverLimitOrWithoutMark) {
    const std::string mark = "\xFF\xFE";
    const std::string body = qtest::Utf16Bytes(L"old line\r\n", false);
    struct Case {
        const char* name;
        std::string bytes;
        bool kept;
    } cases[] = {
        {"exactly 1 MiB", mark + std::string(0x100000 - 2, 'a'), true},
        {"one byte over", mark + std::string(0x100000 - 1, 'a'), false},
        {"utf-8 mark", "\xEF\xBB\xBF" + std::string("old line\r\n"), false},
        {"no mark", body, false},
        {"mark only", mark, false},
        {"three bytes", mark + "a", false},
        {"mark and text", mark + body, true},
    };
    for (const Case& c : cases) {
        qtest::ScratchDir dir(L"log");
        std::wstring file = dir / L"app.log";
        ASSERT_TRUE(qtest::WriteBytes(file, c.bytes));
        QovAppendLogLine(file, L"new");
        std::string now = qtest::ReadBytes(file);
        ASSERT_GE(now.size(), 2u) << c.name;
        EXPECT_EQ(now.compare(0, 2, mark), 0) << c.name;
        if (c.kept) {
            // A kept file must still begin with its old bytes unchanged, and the new line comes
            // after them.
            EXPECT_EQ(now.compare(0, c.bytes.size(), c.bytes), 0) << c.name;
            EXPECT_GT(now.size(), c.bytes.size()) << c.name;
        } else {
            std::vector<std::wstring> lines = LogLines(file);
            // Exactly one line proves that the old content is gone, not just that the new line was
            // added.
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_TRUE(wstr::EndsWith(lines[0], L"): new")) << c.name;
        }
    }
}

// The log cannot log its own failure, so it tells its caller: false, and no file made.
TEST(LogFile, UnopenableFileLosesTheLineAndAnswersFalse) {
    qtest::ScratchDir dir(L"log");
    EXPECT_FALSE(QovAppendLogLine(dir / L"missing\\app.log", L"x"));
    EXPECT_FALSE(qtest::FileExists(dir / L"missing\\app.log"));
    // A folder in place of the file.
    std::wstring folder = dir / L"dir.log";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    EXPECT_FALSE(QovAppendLogLine(folder, L"x"));
    EXPECT_FALSE(qtest::FileExists(folder));
    // The same scratch folder accepts a good name, so the failures above come from the paths and
    // not from the folder.
    EXPECT_TRUE(QovAppendLogLine(dir / L"app.log", L"x"));
}

TEST(LogFile, FormatVariants) {
    qtest::ScratchDir dir(L"log");
    std::wstring file = dir / L"app.log";
    QovAppendLogLine1(file, L"Failed to %1", L"save");
    // The arguments are given in the opposite order to the placeholders, so filling them in by
    // position in the text would give "b a".
    QovAppendLogLine2(file, L"%2 %1", L"b", L"a");
    std::vector<std::wstring> lines = LogLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(wstr::EndsWith(lines[0], L"): Failed to save"));
    EXPECT_TRUE(wstr::EndsWith(lines[1], L"): a b"));
}

}  // namespace
