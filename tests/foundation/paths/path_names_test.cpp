// Path pieces, the program's own file and valid file names: pure text rules.
#include "foundation/QovPath.h"

#include <gtest/gtest.h>

#include "tests/support/test_util.h"
#include "winlayer/strings.h"

// Checks the path helpers that split, join and clean text, using tables of inputs and expected
// results. Those tests need no file on disk, so their paths are made up. The AppFile tests differ
// in that they ask for the running program's own file and folder and compare them with what the
// test support reports. Helpers that change their argument in place are given a fresh copy for
// each row.
TEST(PathPieces, SplitTable) {
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* ext;
        const wchar_t* title;
    };
    // The folder keeps its closing separator and the extension its dot, so folder, title and
    // extension put together give the path again. Only the last dot of the name starts the
    // extension.
    const Case cases[] = {
        {L"C:\\a\\b.txt", L"C:\\a\\", L"b.txt", L".txt", L"b"},
        {L"C:\\a\\b.tar.gz", L"C:\\a\\", L"b.tar.gz", L".gz", L"b.tar"},
        {L"C:\\a.b\\c", L"C:\\a.b\\", L"c", L"", L"c"},  // a dot in a folder is no extension
        {L"C:/x/y.ini", L"C:/x/", L"y.ini", L".ini", L"y"},
        {L"name.txt", L"", L"name.txt", L".txt", L"name"},
        {L"\\\\srv\\share\\f.doc", L"\\\\srv\\share\\", L"f.doc", L".doc", L"f"},
        {L"C:\\folder\\", L"C:\\folder\\", L"", L"", L""},
        {L"", L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(QovExtractFilePath(c.path), c.folder);
        EXPECT_EQ(QovExtractFileName(c.path), c.name);
        EXPECT_EQ(QovExtractFileExt(c.path), c.ext);
        EXPECT_EQ(QovExtractFileTitle(c.path), c.title);
    }
    // A piece too long for its buffer empties every piece.
    std::wstring longName = L"C:\\a\\" + std::wstring(300, L'n') + L".txt";
    // Even the folder, which is short, comes back empty, so an empty piece does not prove that the
    // path lacks one.
    EXPECT_EQ(QovExtractFilePath(longName), L"");
    EXPECT_EQ(QovExtractFileExt(longName), L"");
}

TEST(PathPieces, SeparatorsAndParents) {
    struct Case {
        const wchar_t* in;
        const wchar_t* added;
        const wchar_t* removed;
    };
    // A forward slash counts as a separator for both helpers. Empty text stays empty; a backslash
    // added to it would name the root of the current drive.
    const Case cases[] = {
        {L"", L"", L""},
        {L"C:\\x", L"C:\\x\\", L"C:\\x"},
        {L"C:\\x\\", L"C:\\x\\", L"C:\\x"},
        {L"C:/x/", L"C:/x/", L"C:/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::wstring a = c.in, r = c.in;
        QovPathAddBackslash(a);
        QovPathRemoveBackslash(r);
        EXPECT_EQ(a, c.added);
        EXPECT_EQ(r, c.removed);
    }
    std::wstring p = L"C:\\a\\b\\";
    QovGetParentPath(p);
    EXPECT_EQ(p, L"C:\\a\\");
    p = L"C:\\a\\b.txt";
    QovGetParentPath(p);
    EXPECT_EQ(p, L"C:\\a\\");
    // The dot belongs to the folder's name here and is not cut off as an extension.
    EXPECT_EQ(QovExtractLastPathName(L"C:\\a\\my.folder\\"), L"my.folder");
    EXPECT_EQ(QovExtractLastPathName(L"C:\\a\\b"), L"b");
    EXPECT_EQ(QovChangeFileExt(L"C:\\a\\b.txt", L".ini"), L"C:\\a\\b.ini");
    EXPECT_EQ(QovChangeFileExt(L"C:\\a\\b", L".ini"), L"C:\\a\\b.ini");
}

TEST(PathPieces, TrimQuotes) {
    EXPECT_EQ(QovTrimQuotesCopy(L"  \"C:\\a b\\c.txt\" "), L"C:\\a b\\c.txt");
    EXPECT_EQ(QovTrimQuotesCopy(L"\"\" "), L"");
    // Text of 1024 characters is given back empty rather than cut short, although it has no quotes
    // to trim.
    EXPECT_EQ(QovTrimQuotesCopy(std::wstring(1024, L'a')), L"");
    EXPECT_FALSE(QovTrimQuotes(nullptr));
    wchar_t empty[1] = {0};
    EXPECT_FALSE(QovTrimQuotes(empty));
    // Trimming happens inside the caller's buffer, so it has to be a writable array and not a
    // literal.
    wchar_t buf[] = L"\"x\"";
    EXPECT_TRUE(QovTrimQuotes(buf));
    EXPECT_STREQ(buf, L"x");
}

TEST(AppFile, NamesTheRunningProgram) {
    std::wstring exe = QovGetAppFileName();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(wstr::EndsWithNoCase(exe, L".exe"));
    EXPECT_EQ(exe[0], wstr::Upper(exe.substr(0, 1))[0]);
    std::wstring folder = QovGetAppPath();
    EXPECT_EQ(folder.back(), L'\\');
    EXPECT_EQ(QovComparePath(folder, qtest::ProgramFolder()), 0);
    // A null module stands for the program itself.
    EXPECT_EQ(QovComparePath(QovGetModulePath(nullptr), folder), 0);
    EXPECT_TRUE(QovIsFileExists(exe));
}

TEST(AppFile, ComparePathIgnoresCaseAndTrailingSeparator) {
    EXPECT_EQ(QovComparePath(L"C:\\Windows\\", L"c:\\WINDOWS"), 0);
    EXPECT_LT(QovComparePath(L"C:\\a", L"C:\\b"), 0);
    EXPECT_GT(QovComparePath(L"C:\\b", L"C:\\a\\"), 0);
}

TEST(ValidFileName, MakeValidTable) {
    const std::wstring long300(300, L'x');
    struct Case {
        std::wstring in;
        std::wstring out;
    };
    // Cleaning starts only when the name is not valid, which is why blanks and dashes survive in
    // valid ones. For " a<b> " the blanks go first, the forbidden characters give "a-b-", and the
    // last dash is dropped. A name made only of forbidden characters ends up empty, so callers
    // have to expect that.
    const Case cases[] = {
        {L"a:b?c", L"a-b-c"},
        {L"a::b", L"a-b"},                 // runs of dashes become one
        {L"?a--b?", L"a-b"},               // and dashes at the ends go
        {L" a<b> ", L"a-b"},               // blanks trimmed before dashes
        {L"x,y%z'w\t", L"x-y-z-w"},
        {L"???", L""},
        {L" plain name ", L" plain name "},  // a valid name is never touched
        {L"--a--b--", L"--a--b--"},          // valid: no forbidden character
        {L"back\\slash", L"back\\slash"},
        {long300, long300.substr(0, 259)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::wstring s = c.in;
        QovMakeValidFileName(s);
        EXPECT_EQ(s, c.out);
        EXPECT_EQ(QovGetValidFileName(c.in), c.out);
    }
    EXPECT_TRUE(QovIsValidFileName(std::wstring(259, L'a')));
    EXPECT_FALSE(QovIsValidFileName(std::wstring(260, L'a')));
    // A forward slash makes a name invalid, whereas the table above lets a backslash through.
    EXPECT_FALSE(QovIsValidFileName(L"a/b"));
}

TEST(ValidFileName, TitleAndLengthLimits) {
    std::wstring s = L"abcdefgh.txt";
    // The limit of 3 counts the title alone, so the whole name may be longer: abc.txt has 7
    // characters.
    QovMakeValidFileTitle(s, 3);
    EXPECT_EQ(s, L"abc.txt");
    s = L"abc.txt";
    QovMakeValidFileTitle(s, 3);
    EXPECT_EQ(s, L"abc.txt");
    s = L"a:bcdefgh.txt";
    // This limit covers the whole name with its extension, and the colon is replaced on the way.
    QovLimitFileNameLength(s, 8);  // "a-bcdefgh.txt" is 13 long: the title keeps 8 - 4
    EXPECT_EQ(s, L"a-bc.txt");
    s = L"short.txt";
    QovLimitFileNameLength(s, 20);
    EXPECT_EQ(s, L"short.txt");
}
