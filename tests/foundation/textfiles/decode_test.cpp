// The decoder is the file format of users' data: marks, unmarked UTF-16, charsets from HTML and
// XML, the ANSI fallback and line breaks.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "foundation/QovTextFile.h"
#include "tests/support/log_tail.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

// The length is passed because the literals hold zero bytes, at which a string built from the
// pointer alone would end. The literals are also split after a hex escape, as in "\xFE" "A", since
// "\xFEA" would be read as one longer escape.
std::string B(const char* bytes, size_t n) { return std::string(bytes, n); }
// Adds no mark, so a case can put FF FE in front itself or leave the bytes unmarked for the flag
// and the sniffing to deal with.
std::string U16(const std::wstring& text) { return qtest::Utf16Bytes(text, false); }

// The name counts as input, because its extension can choose the charset; the default L"a.txt"
// keeps that out of the way. A code page of 0 leaves the choice to detection.
std::wstring Decode(const std::string& bytes, unsigned flags = 0, const std::wstring& name = L"a.txt",
                    UINT codePage = 0) {
    // Starts non-empty so that the cases expecting L"" prove the decoder cleared the text and did
    // not merely return success.
    std::wstring text = L"untouched";
    EXPECT_TRUE(QovDecodeTextMemory(bytes.data(), bytes.size(), text, flags, codePage, name));
    return text;
}

// The bytes are a std::string rather than a pointer so that embedded zeros count towards the size.
// `what` is printed when a row fails.
struct DecodeCase {
    const char* what;
    std::string bytes;
    unsigned flags;
    const wchar_t* name;
    std::wstring expected;
};

}  // namespace

TEST(Decoder, TableOfByteCases) {
    // Two rows need working out. EF BB BF 61 62 read as UTF-16LE gives the pairs EF BB = U+BBEF
    // and BF 61 = U+61BF, and the fifth byte is dropped as an odd one. The ten unmarked bytes of
    // "ABCDE" are read as narrow text, where zero bytes are dropped, so the letters still come out
    // although the path differs from the twelve-byte row.
    const DecodeCase cases[] = {
        {"UTF-16LE mark, CR LF made LF", B("\xFF\xFE" "A\0\r\0\n\0B\0", 10), 0, L"a.txt", L"A\nB"},
        {"UTF-16LE mark, keepCrLf", B("\xFF\xFE" "A\0\r\0\n\0B\0", 10), QOV_TEXT_KEEP_CRLF, L"a.txt", L"A\r\nB"},
        {"UTF-16 lone CR and zero unit", "\xFF\xFE" + U16(std::wstring(L"a\rb\0c\r", 6)), 0, L"a.txt", L"a\nbc\n"},
        {"UTF-16 CR CR LF", "\xFF\xFE" + U16(L"a\r\r\nb"), 0, L"a.txt", L"a\n\nb"},
        {"mark only", "\xFF\xFE", 0, L"a.txt", L""},
        {"UTF-16 odd trailing byte ignored", B("\xFF\xFE" "A\0B", 5), 0, L"a.txt", L"A"},
        {"UTF-16 flag, no mark", U16(L"xy\r\nz"), QOV_TEXT_UTF16, L"a.txt", L"xy\nz"},
        {"UTF-8 mark dropped", "\xEF\xBB\xBF" "caf\xC3\xA9\r\n", 0, L"a.txt", L"caf\u00E9\n"},
        {"UTF-8 mark with utf16 flag reads as UTF-16", "\xEF\xBB\xBF" "ab", QOV_TEXT_UTF16, L"a.txt",
         L"\uBBEF\u61BF"},
        {"UTF-8 flag, no mark", "na\xC3\xAFve", QOV_TEXT_UTF8, L"a.txt", L"na\u00EFve"},
        {"UTF-8 mark and zero bytes stay UTF-8", B("\xEF\xBB\xBF" "ab\0cdefgh", 12), 0, L"a.txt",
         L"abcdefgh"},
        {"12 unmarked bytes of UTF-16 letters", U16(L"ABCDEF"), 0, L"a.txt", L"ABCDEF"},
        {"10 unmarked bytes are too few to sniff", U16(L"ABCDE"), 0, L"a.txt", L"ABCDE"},
        {"ANSI lone CR, CR LF, zero byte", B("a\rb\r\nc\0d", 8), 0, L"a.txt", L"a\nb\nc" L"d"},
        {"ANSI keepCrLf keeps pairs, not lone CRs", "a\rb\r\nc", QOV_TEXT_KEEP_CRLF, L"a.txt", L"a\nb\r\nc"},
        {"CR as last byte", "end\r", 0, L"a.txt", L"end\n"},
        {".php is UTF-8", "caf\xC3\xA9", 0, L"DATA.PHP", L"caf\u00E9"},
        {"html flag takes the meta charset", "<meta charset=utf-8>caf\xC3\xA9", QOV_TEXT_HTML, L"a.txt",
         L"<meta charset=utf-8>caf\u00E9"},
        {".htm extension takes the meta charset", "<META CHARSET=utf-8>\xC3\xA9", 0, L"page.Htm",
         L"<META CHARSET=utf-8>\u00E9"},
        {".xml extension takes the declared encoding", "<?xml encoding='utf-8'?>\xC3\xA9", 0, L"a.xml",
         L"<?xml encoding='utf-8'?>\u00E9"},
        {"empty", "", 0, L"a.txt", L""},
    };
    // EXPECT rather than ASSERT, so one bad row does not hide the results of those after it.
    for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.bytes, c.flags, c.name), c.expected) << c.what;
}

// One text holds a CR LF pair, a lone CR, a zero and a lone LF with equal runs between them, so
// raising the run length shifts each break to a new offset. The text has 4 * len + 5 units, from 5
// up to 161.
TEST(Decoder, LongRunsAroundEveryKindOfBreak) {
    // Lengths that put the breaks on and across the decoder's block boundaries.
    for (size_t len = 0; len < 40; ++len) {
        const std::wstring run(len, L'x');
        // The zero is added as a counted string because appending L"\0" would add nothing. At
        // length 0 the tail is CR, zero, LF: the zero keeps the two from being a pair, so the text
        // becomes three line feeds and not two.
        const std::wstring text = run + L"\r\n" + run + L"\r" + run + std::wstring(1, L'\0') + run + L"\n";
        const std::wstring want = run + L"\n" + run + L"\n" + run + run + L"\n";
        // Differs from `want` in the first break only: the flag spares CR LF pairs, while the lone
        // CR still becomes LF and the zero still goes.
        const std::wstring keep = run + L"\r\n" + run + L"\n" + run + run + L"\n";
        EXPECT_EQ(Decode("\xFF\xFE" + U16(text)), want) << len;
        EXPECT_EQ(Decode("\xFF\xFE" + U16(text), QOV_TEXT_KEEP_CRLF), keep) << len;
        // Marked, so that no length is sniffed as UTF-16.
        const std::string narrow = "\xEF\xBB\xBF" + wstr::ToAnsi(text);
        // The text is plain ASCII, so its ANSI bytes are also valid UTF-8 and the expectations of
        // the wide path hold for the narrow one.
        EXPECT_EQ(Decode(narrow), want) << len;
        EXPECT_EQ(Decode(narrow, QOV_TEXT_KEEP_CRLF), keep) << len;
    }
}

TEST(Decoder, UnmarkedAnsiUsesTheAnsiCodePageWhenValidThere) {
    // The results below depend on a machine setting. The skip returns from the test, so none of
    // them is checked under another code page.
    if (::GetACP() != 1252) GTEST_SKIP() << "pinned to ANSI code page 1252";
    // Every byte is valid in 1252, so unmarked UTF-8 reads as 1252.
    EXPECT_EQ(Decode("caf\xC3\xA9"), L"caf\u00C3\u00A9");
    // E9 on its own is not valid UTF-8, yet it is é in 1252, so this row and the one before pass
    // through the same code page.
    EXPECT_EQ(Decode("caf\xE9"), L"caf\u00E9");
    // An explicit code page wins over detection.
    EXPECT_EQ(Decode("caf\xC3\xA9", 0, L"a.txt", CP_UTF8), L"caf\u00E9");
}

// The caller's bytes serve as the work area, so the buffer must be writable and have room behind
// the given size for a terminator.
TEST(Decoder, ChangesTheBufferInPlaceAndTerminatesIt) {
    char buffer[] = "a\r\nb\0\0\0\0";
    std::wstring text;
    // Only 4 of the array's bytes are named as text; the zeros behind them are spare room.
    ASSERT_TRUE(QovDecodeText(buffer, 4, text, 0, 0, L"x.txt"));
    EXPECT_EQ(text, L"a\nb");
    // Dropping the CR moves "b" from index 3 to index 2. Without a new terminator at index 3 the
    // old "b" would still stand there and the buffer would read "a\nbb".
    EXPECT_STREQ(buffer, "a\nb");
}

// Repeats the main cases through the file loader, where the extension comes from the real path
// instead of an argument. One fixture is loaded twice to show that the flags reach the decoder.
TEST(Decoder, FilesFromFixtures) {
    struct FileCase {
        const wchar_t* name;
        unsigned flags;
        std::wstring expected;
    };
    const FileCase cases[] = {
        {L"utf16le_crlf.txt", 0, L"A\nB"},
        {L"utf16le_crlf.txt", QOV_TEXT_KEEP_CRLF, L"A\r\nB"},
        {L"utf8_mark.txt", 0, L"caf\u00E9\nna\u00EFve"},
        {L"unmarked_utf16_12.txt", 0, L"ABCDEF"},
        {L"unmarked_utf16_10.txt", 0, L"ABCDE"},
        {L"page.html", 0,
         L"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
         L"</head><body>caf\u00E9</body></html>"},
        {L"data.php", 0, L"<?php echo \"caf\u00E9\"; ?>"},
        {L"feed.xml", 0, L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>caf\u00E9</a>"},
        {L"empty.txt", 0, L""},
    };
    for (const FileCase& c : cases) {
        // Set anew for each file, so a load that leaves the text alone cannot pass on the result
        // of the row before.
        std::wstring text = L"untouched";
        EXPECT_TRUE(QovLoadTextFileEx(qtest::FixturePath(std::wstring(L"textfiles\\") + c.name), text,
                                      c.flags, 0))
            << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
    }
    // A plain condition instead of a skip, so the results of the table above still count on
    // machines with another code page.
    if (::GetACP() == 1252) {
        std::wstring text;
        EXPECT_TRUE(QovLoadTextFile(qtest::FixturePath(L"textfiles\\ansi_cr.txt"), text));
        EXPECT_EQ(text, L"one\ntwo\nthreefour\u00E9!");
    }
}

// A caller that took a failed read for empty text could later save that emptiness over the user's
// data. Failure must therefore show in the result and leave the caller's string alone.
TEST(Decoder, UnreadableFileIsNeverEmptyText) {
    qtest::ScratchDir dir;
    std::wstring text = L"kept";
    EXPECT_FALSE(QovLoadTextFile(dir / L"missing.txt", text));
    EXPECT_FALSE(QovLoadTextFile(dir.Path(), text));  // a folder
    // Locked against reading by another handle.
    const std::wstring locked = dir / L"locked.txt";
    ASSERT_TRUE(qtest::WriteBytes(locked, "abc"));
    // The share mode of 0 is the lock: while this handle is open, any further open of the file for
    // reading fails with a sharing violation.
    HANDLE h = ::CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(QovLoadTextFile(locked, text));
    ::CloseHandle(h);
    // Checked once for all three failures, since none of them may touch the text.
    EXPECT_EQ(text, L"kept");
    // The same call now succeeds, which shows that the open handle and not the file caused the
    // failure.
    EXPECT_TRUE(QovLoadTextFile(locked, text));
    EXPECT_EQ(text, L"abc");
}

// Bytes whose copy finds no memory: a failure with its line, never a text cut short or emptied.
TEST(Decoder, TextThatFindsNoMemoryIsAFailureWithALine) {
    const char bytes[] = "abc";
    std::wstring text = L"kept";
    qtest::LogTail log;
    // The copy of this size is refused before a byte of it is read.
    EXPECT_FALSE(QovDecodeTextMemory(bytes, SIZE_MAX / 4, text, 0, 0, L"huge.txt"));
    EXPECT_EQ(text, L"kept");
    // The name passed for detection also names the text in the log; no such file has to exist.
    EXPECT_TRUE(log.Has(L"Failed to decode text: huge.txt: out of memory")) << log.Text();
}

// Narrow loading changes line breaks only: the UTF-8 mark stays in the string as three ordinary
// bytes and no charset conversion takes place.
TEST(Decoder, AnsiTextFileKeepsBytes) {
    qtest::ScratchDir dir;
    const std::wstring path = dir / L"a.txt";
    std::string text;

    ASSERT_TRUE(qtest::WriteBytes(path, "\xEF\xBB\xBF" "x\r\ny\rz"));
    ASSERT_TRUE(QovLoadAnsiTextFile(path, text));  // keeps CR LF
    // With the default flags the pair after "x" stays, while the lone CR after "y" becomes LF.
    // Passing 0 below folds the pair as well.
    EXPECT_EQ(text, "\xEF\xBB\xBF" "x\r\ny\nz");
    ASSERT_TRUE(QovLoadAnsiTextFile(path, text, 0));
    EXPECT_EQ(text, "\xEF\xBB\xBF" "x\ny\nz");
    // The loads above filled the string, so it needs a known value before the refusal can be shown
    // to leave it alone.
    text = "kept";
    EXPECT_FALSE(QovLoadAnsiTextFile(path, text, 0x1));  // refused with a UTF-8 mark
    EXPECT_EQ(text, "kept");

    ASSERT_TRUE(qtest::WriteBytes(path, std::string("\xFF\xFE" "a\0", 4)));
    // A file marked as UTF-16 is refused whatever the flags, as its bytes are not narrow text.
    EXPECT_FALSE(QovLoadAnsiTextFile(path, text, 0));
    EXPECT_FALSE(QovLoadAnsiTextFile(dir / L"missing.txt", text, 0));
}

TEST(Decoder, MarkOfAFile) {
    qtest::ScratchDir dir;
    // The size decides along with the mark: FF FE 61 has three bytes and counts as unmarked, while
    // FF FE 61 00 has four and is UTF-16LE.
    const struct {
        std::string bytes;
        int expected;
    } cases[] = {
        {"\xEF\xBB\xBF" "a", QOV_BOM_UTF8},
        {"\xEF\xBB\xBF", QOV_BOM_NONE},  // three bytes or less never count
        {std::string("\xFF\xFE" "a\0", 4), QOV_BOM_UTF16LE},
        {std::string("\xFF\xFE" "a", 3), QOV_BOM_NONE},
        {"abcd", QOV_BOM_NONE},
        {"\xFE\xFF\0a", QOV_BOM_NONE},  // UTF-16BE is not recognised
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(qtest::WriteBytes(dir / L"f.txt", c.bytes));
        EXPECT_EQ(QovGetTextFileBom(dir / L"f.txt"), c.expected) << c.bytes;
    }
    // A missing file gives the same answer as an unmarked one, so callers cannot use this result
    // to test whether a file exists.
    EXPECT_EQ(QovGetTextFileBom(dir / L"missing.txt"), QOV_BOM_NONE);
}
