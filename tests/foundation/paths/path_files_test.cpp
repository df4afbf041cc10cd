// Files and folders on disk: unique names, folder creation, enumeration and deletion.
#include "foundation/QovPath.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

// Runs the QovPath helpers against real files and folders, then looks at the disk to see what they
// did. Touch makes the files, IsDir tells a folder from a file or from nothing, and Relative
// reduces listings to sorted short names. The trees are built in a qtest::ScratchDir, while the
// last test compares the system folders with environment variables. Tests that change the current
// directory or map a drive must undo that before they end, since both outlive the test body. An
// ASSERT failing inside Touch leaves only Touch, so the calling test goes on.
void Touch(const std::wstring& path, const std::string& bytes = "x") {
    ASSERT_TRUE(qtest::WriteBytes(path, bytes)) << wstr::ToUtf8(path);
}

bool IsDir(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first check a missing path would
    // pass for a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Names relative to base, sorted, for order-free comparison.
std::vector<std::wstring> Relative(const QovStringArray& items, const std::wstring& base) {
    std::vector<std::wstring> r;
    // The base has to end with a backslash, or the names would keep a leading one. A path outside
    // the base stays whole and so fails the comparison.
    for (const auto& i : items) r.push_back(wstr::StartsWithNoCase(i, base) ? i.substr(base.size()) : i);
    std::sort(r.begin(), r.end());
    return r;
}

}  // namespace

TEST(PathFiles, ExistenceSizeAndTimes) {
    qtest::ScratchDir dir;
    Touch(dir / L"f.bin", "12345");
    EXPECT_TRUE(QovIsFileExists(dir / L"f.bin"));
    EXPECT_FALSE(QovIsFileExists(dir.Path()));  // a folder is no file
    EXPECT_FALSE(QovIsFileExists(dir / L"none"));
    EXPECT_EQ(QovGetFileSize(dir / L"f.bin"), 5u);
    EXPECT_EQ(QovGetFileSize(dir / L"none"), 0u);
    EXPECT_EQ(QovGetFileSize(dir.Path()), 0u);

    WIN32_FIND_DATAW fd;
    EXPECT_TRUE(QovFindFile(dir / L"f.bin", fd));
    EXPECT_STREQ(fd.cFileName, L"f.bin");
    EXPECT_FALSE(QovFindFile(dir / L"none", fd));
    // fd still held f.bin from the search above, so the empty name shows that a failed search
    // clears it.
    EXPECT_EQ(fd.cFileName[0], 0);

    CQovDateTime missing = QovGetFileModifiedTime(dir / L"none");
    // A missing file has no time to give, so the helper answers with a fixed date, 1 January 2000,
    // for both the modified and the created time.
    EXPECT_EQ(missing.GetYear(), 2000);
    EXPECT_EQ(missing.GetMonth(), 1);
    EXPECT_EQ(missing.GetDay(), 1);
    EXPECT_EQ(QovGetFileCreatedTime(dir / L"none"), missing);
    CQovDateTime now = CQovDateTime::Now();
    // As a double the time counts days, so the limit of 1.0 / 24 is one hour.
    double age = static_cast<double>(now) - static_cast<double>(QovGetFileModifiedTime(dir / L"f.bin"));
    EXPECT_LT(std::abs(age), 1.0 / 24);  // local time, not UTC
}

TEST(PathFiles, UniqueFileNames) {
    qtest::ScratchDir dir;
    struct Case {
        std::vector<const wchar_t*> existing;
        const wchar_t* wanted;
        const wchar_t* result;
    };
    // A number with a leading zero is not taken for a counter: note_02 keeps it and gets _2 added,
    // where note_2 is counted on to note_3.
    const Case cases[] = {
        {{}, L"note.txt", L"note.txt"},
        {{L"note.txt"}, L"note.txt", L"note_2.txt"},
        {{L"note.txt", L"note_2.txt"}, L"note.txt", L"note_3.txt"},
        // note_2 loses its number first and counting restarts at 2, which is taken.
        {{L"note_2.txt"}, L"note_2.txt", L"note_3.txt"},
        {{L"note_02.txt"}, L"note_02.txt", L"note_02_2.txt"},
        {{L"plain"}, L"plain", L"plain_2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        // Each case needs a folder of its own, because files left by an earlier row would count as
        // taken names.
        qtest::ScratchDir sub;
        for (const wchar_t* e : c.existing) Touch(sub / e);
        std::wstring path = sub / c.wanted;
        QovMakeUniqueFileName(path);
        EXPECT_EQ(path, sub / c.result);
    }
    // A folder of the same name counts as taken too.
    ASSERT_TRUE(::CreateDirectoryW((dir / L"taken.txt").c_str(), nullptr));
    std::wstring path = dir / L"taken.txt";
    QovMakeUniqueFileName(path);
    EXPECT_EQ(path, dir / L"taken_2.txt");
}

TEST(PathFiles, UniqueNameOfOverlongPaths) {
    // The title is cut so that the whole path is 250 characters.
    std::wstring folder = L"C:\\qov-none\\";
    // The folder is 12 characters and the extension 4, so 234 of the 300 title characters remain
    // in a path of 250.
    std::wstring path = folder + std::wstring(300, L't') + L".txt";
    QovMakeUniqueFileName(path);
    EXPECT_EQ(path.size(), 250u);
    EXPECT_TRUE(wstr::EndsWith(path, L"t.txt"));
    // No room for any title: the title becomes the tick count.
    std::wstring deep = L"C:\\" + std::wstring(260, L'd') + L"\\";
    // The folder alone is 264 characters, already past 250, so cutting the title cannot help.
    path = deep + L"name.txt";
    QovMakeUniqueFileName(path);
    ASSERT_TRUE(wstr::StartsWith(path, deep));
    // The 4 taken off at the end is the length of ".txt", which leaves the title alone.
    std::wstring title = path.substr(deep.size(), path.size() - deep.size() - 4);
    EXPECT_FALSE(title.empty());
    EXPECT_EQ(title.find_first_not_of(L"0123456789"), std::wstring::npos) << wstr::ToUtf8(title);
}

TEST(PathFiles, UniqueFolderNames) {
    qtest::ScratchDir dir;
    std::wstring missing = dir / L"none\\";
    EXPECT_FALSE(QovMakeUniqueFolderName(missing));
    EXPECT_EQ(missing, dir / L"none\\");
    ASSERT_TRUE(::CreateDirectoryW((dir / L"box").c_str(), nullptr));
    std::wstring box = dir / L"box\\";
    EXPECT_TRUE(QovMakeUniqueFolderName(box));
    EXPECT_EQ(box, dir / L"box_2\\");
}

TEST(PathFolders, EnsurePathExistsCreatesEveryLevel) {
    qtest::ScratchDir dir;
    // There is no closing backslash here, and the last piece must still become a folder rather
    // than be read as a file name.
    std::wstring deep = dir / L"a\\b\\c";
    EXPECT_TRUE(QovEnsurePathExists(deep));
    EXPECT_TRUE(IsDir(dir / L"a\\b\\c"));
    EXPECT_TRUE(QovEnsurePathExists(deep + L"\\"));  // already there
    EXPECT_TRUE(QovEnsurePathExists((dir / L"x/y/").c_str()));
    EXPECT_TRUE(IsDir(dir / L"x\\y"));
    // A file in the way stops the walk.
    Touch(dir / L"file");
    EXPECT_FALSE(QovEnsurePathExists(dir / L"file\\sub\\"));
    // A true answer therefore does not prove that a folder is there, while QovEnsurePathExists
    // above does fail when a file blocks its way.
    EXPECT_TRUE(QovCreateDirectory(dir / L"file"));  // anything that exists answers true
}

TEST(PathFolders, EnsurePathExistsNeverCreatesServerOrShare) {
    // The share root cannot be made: an unreachable share fails, and nothing named after the
    // server appears on the current drive.
    wchar_t cwd[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, cwd);
    qtest::ScratchDir dir;
    // With the scratch folder current, a server name mistaken for a relative path would turn up
    // inside it. The old directory is put back before dir goes out of scope, since Windows does
    // not remove a folder that is some process's current directory.
    ASSERT_TRUE(::SetCurrentDirectoryW(dir.Path().c_str()));
    EXPECT_FALSE(QovEnsurePathExists(L"\\\\qov-no-server\\share\\a\\b\\"));
    std::wstring drive = dir.Path().substr(0, 3);
    // The first three characters are the drive root, such as C:\, where the name would land if it
    // were taken from the root instead.
    EXPECT_FALSE(IsDir(drive + L"qov-no-server"));
    EXPECT_FALSE(IsDir(dir / L"qov-no-server"));
    ::SetCurrentDirectoryW(cwd);
}

TEST(PathFolders, EnumFilesFiltersByExtension) {
    qtest::ScratchDir dir;
    // d.txt2 is there because a Windows search for *.txt can also match longer extensions through
    // short 8.3 names; the filter must not let it in.
    for (const wchar_t* f : {L"a.TXT", L"b.ini", L"c", L"d.txt2", L"h.txt"}) Touch(dir / f);
    ::SetFileAttributesW((dir / L"h.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(QovEnsurePathExists(dir / L"sub\\hid"));
    ::SetFileAttributesW((dir / L"sub\\hid").c_str(), FILE_ATTRIBUTE_HIDDEN);
    Touch(dir / L"sub\\e.txt");
    Touch(dir / L"sub\\hid\\f.ini");

    struct Case {
        const wchar_t* filter;
        UINT flags;
        std::vector<std::wstring> found;
    };
    // The expected names have to be written in sorted order, since Relative sorts what was found.
    // Extensions match without regard to case, and *.* also finds c, which has no dot.
    const Case cases[] = {
        {L"*.txt;*.ini", 0, {L"a.TXT", L"b.ini"}},
        {L"*.*", 0, {L"a.TXT", L"b.ini", L"c", L"d.txt2"}},
        {L"*.txt", QOV_ENUM_INCLUDE_HIDDEN, {L"a.TXT", L"h.txt"}},
        // Hidden folders are searched whatever the hidden flag says.
        {L"*.txt;*.ini", QOV_ENUM_RECURSIVE, {L"a.TXT", L"b.ini", L"sub\\e.txt", L"sub\\hid\\f.ini"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(c.filter) + " flags " + std::to_string(c.flags));
        QovStringArray out{L"kept"};
        QovEnumFiles(dir.Path(), c.filter, out, c.flags);
        ASSERT_EQ(out.front(), L"kept");  // appends
        out.erase(out.begin());
        EXPECT_EQ(Relative(out, dir.Path()), c.found);
    }
}

TEST(PathFolders, EnumFoldersListsParentsFirst) {
    qtest::ScratchDir dir;
    ASSERT_TRUE(QovEnsurePathExists(dir / L"p\\c\\g"));
    ASSERT_TRUE(QovEnsurePathExists(dir / L"h\\x"));
    ::SetFileAttributesW((dir / L"h").c_str(), FILE_ATTRIBUTE_HIDDEN);

    QovStringArray flat;
    QovEnumFolders(dir.Path(), flat);
    // The base goes through QovGetLongPath so that it is compared in its long form. The hidden
    // folder h is left out without the flag, and c is left out without recursion.
    EXPECT_EQ(Relative(flat, QovGetLongPath(dir.Path())), (std::vector<std::wstring>{L"p"}));

    QovStringArray all;
    QovEnumFolders(dir.Path(), all, QOV_ENUM_RECURSIVE | QOV_ENUM_INCLUDE_HIDDEN);
    // The five are p, p\c, p\c\g, h and h\x.
    ASSERT_EQ(all.size(), 5u);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_NE(all[i].back(), L'\\');
        // A later item that is a prefix of an earlier one would be a parent listed too late. The
        // added backslash keeps a folder p from matching a sibling whose name merely begins with
        // p.
        for (size_t j = i + 1; j < all.size(); ++j)  // no child before its parent
            EXPECT_FALSE(wstr::StartsWithNoCase(all[i], all[j] + L"\\")) << wstr::ToUtf8(all[i]);
    }
}

TEST(PathFolders, DeleteFolderContentsKeepsTheFolder) {
    qtest::ScratchDir dir;
    std::wstring box = dir / L"box\\";
    ASSERT_TRUE(QovEnsurePathExists(box + L"sub\\deeper"));
    Touch(box + L"a.txt");
    Touch(box + L"sub\\deeper\\b");
    Touch(box + L"noext");
    Touch(box + L"hidden.txt");
    ::SetFileAttributesW((box + L"hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    QovDeleteFolderContents(box);
    EXPECT_TRUE(IsDir(box));
    QovStringArray left;
    QovEnumFiles(box, L"*.*", left, QOV_ENUM_RECURSIVE | QOV_ENUM_INCLUDE_HIDDEN);
    // Both calls append to the same array, so one check covers files and folders. The folder
    // search need not recurse, because a deeper folder could not remain without its parent.
    QovEnumFolders(box, left, QOV_ENUM_INCLUDE_HIDDEN);
    EXPECT_TRUE(left.empty());

    Touch(box + L"again");
    // Unlike QovDeleteFolderContents, this removes the folder itself along with the file still in
    // it.
    QovDeleteFolder(box);
    EXPECT_FALSE(IsDir(box));
}

TEST(PathFolders, DeleteRefusesEmptyRelativeAndRootPaths) {
    wchar_t cwd[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, cwd);
    qtest::ScratchDir dir;
    ASSERT_TRUE(QovEnsurePathExists(dir / L"sub"));
    Touch(dir / L"keep.txt");
    Touch(dir / L"sub\\keep.txt");
    // The relative paths below now name real files: if "sub" were accepted, sub\keep.txt would be
    // gone.
    ASSERT_TRUE(::SetCurrentDirectoryW(dir.Path().c_str()));
    // The single backslash means the root of the current drive, and the share root comes with and
    // without its closing backslash and in the \\?\UNC form.
    for (const wchar_t* bad : {L"", L"  ", L".", L"sub", L"sub\\", L"\\", L"\\\\server\\share\\",
                               L"\\\\server\\share", L"\\\\?\\UNC\\server\\share\\"}) {
        SCOPED_TRACE(wstr::ToUtf8(bad));
        QovDeleteFolderContents(bad);
        QovDeleteFolderTree(bad);
        QovDeleteFolderTreeSorted(bad);
        QovDeleteFolder(bad);
        EXPECT_TRUE(QovIsFileExists(dir / L"keep.txt"));
        EXPECT_TRUE(QovIsFileExists(dir / L"sub\\keep.txt"));
    }
    ::SetCurrentDirectoryW(cwd);
}

TEST(PathFolders, DeleteRefusesADriveRoot) {
    // A drive letter of its own for a scratch folder, so a root can be tried without risk.
    qtest::ScratchDir dir;
    Touch(dir / L"keep.txt");
    std::wstring target = dir.Path();
    QovPathRemoveBackslash(target);
    std::wstring raw = L"\\??\\" + target;
    wchar_t letter = 0;
    for (wchar_t l = L'P'; l <= L'Y' && !letter; ++l) {
        wchar_t drive[3] = {l, L':', 0};
        wchar_t existing[MAX_PATH];
        // A result other than zero means that the letter is already in use, so it is passed over
        // and left as it is.
        if (::QueryDosDeviceW(drive, existing, MAX_PATH)) continue;
        if (::DefineDosDeviceW(DDD_RAW_TARGET_PATH, drive, raw.c_str())) letter = l;
    }
    if (!letter) GTEST_SKIP() << "no free drive letter could be mapped";
    std::wstring root = std::wstring(1, letter) + L":\\";
    wchar_t drive[3] = {letter, L':', 0};
    // Unless keep.txt is visible through the new drive, its survival would prove nothing. The
    // mapping is removed before the skip, because GTEST_SKIP returns at once.
    if (!QovIsFileExists(root + L"keep.txt")) {
        ::DefineDosDeviceW(DDD_RAW_TARGET_PATH | DDD_REMOVE_DEFINITION, drive, raw.c_str());
        GTEST_SKIP() << "the mapped drive does not reach the folder";
    }
    // The same root in three spellings: with the backslash, as the bare letter and colon, and as a
    // path that leads back to the root through "..".
    for (const std::wstring& bad : {root, root.substr(0, 2), root + L"sub\\..\\"}) {
        QovDeleteFolderContents(bad);
        QovDeleteFolderTree(bad);
    }
    // EXPECT rather than ASSERT, so that a failure still reaches the line that removes the drive
    // mapping.
    EXPECT_TRUE(QovIsFileExists(dir / L"keep.txt"));
    ::DefineDosDeviceW(DDD_RAW_TARGET_PATH | DDD_REMOVE_DEFINITION, drive, raw.c_str());
}

TEST(PathFolders, DeleteTreesAndEmptySubFolders) {
    qtest::ScratchDir dir;
    std::wstring tree = dir / L"tree\\";
    ASSERT_TRUE(QovEnsurePathExists(tree + L"a\\b"));
    Touch(tree + L"a\\b\\f.txt");
    Touch(tree + L"top");
    QovDeleteFolderTree(tree);
    // The tree's own folder stays, and only what is below it goes, files and nested folders alike.
    EXPECT_TRUE(IsDir(tree));
    EXPECT_FALSE(IsDir(tree + L"a"));
    EXPECT_FALSE(QovIsFileExists(tree + L"top"));

    ASSERT_TRUE(QovEnsurePathExists(tree + L"c\\d\\e"));
    Touch(tree + L"c\\d\\e\\g");
    EXPECT_TRUE(QovDeleteFolderTreeSorted(tree));
    EXPECT_FALSE(IsDir(tree + L"c"));

    std::wstring root = dir / L"root\\";
    ASSERT_TRUE(QovEnsurePathExists(root + L"empty\\inner"));
    ASSERT_TRUE(QovEnsurePathExists(root + L"full\\inner"));
    Touch(root + L"full\\inner\\f");
    // Once inner is gone, empty holds nothing and has to go as well, while the file f keeps both
    // full and its inner folder.
    EXPECT_TRUE(QovRemoveEmptySubFolders(root));
    EXPECT_FALSE(IsDir(root + L"empty"));
    EXPECT_TRUE(QovIsFileExists(root + L"full\\inner\\f"));
}

namespace {

// The folder the system names in the environment it starts every program of the session with.
std::wstring EnvFolder(const wchar_t* name) {
    wchar_t buf[MAX_PATH * 2] = {};
    const DWORD n = ::GetEnvironmentVariableW(name, buf, static_cast<DWORD>(std::size(buf)));
    // The call returns 0 for an unset name, the length without the terminator on success, and the
    // size needed when the buffer is too small. Only a length below the buffer size is thus a
    // complete value; the other two give an empty string.
    return n && n < std::size(buf) ? std::wstring(buf, n) : std::wstring();
}

std::wstring Parent(const std::wstring& folder) {
    std::wstring f = folder;
    while (!f.empty() && f.back() == L'\\') f.pop_back();
    return f.substr(0, f.find_last_of(L'\\') + 1);
}

}  // namespace

TEST(PathSpecial, EachFolderIsTheOneTheSystemNamesAndEndsWithBackslash) {
    const std::wstring systemRoot = EnvFolder(L"SystemRoot");
    ASSERT_FALSE(systemRoot.empty());
    // TMP is preferred to TEMP, the order in which Windows itself looks for the temporary folder.
    // QovGetSpecialFolderPath without an argument stands for the program files folder.
    const struct {
        const char* what;
        std::wstring folder, named;
    } cases[] = {
        {"user profile", QovGetUserProfilePath(), EnvFolder(L"USERPROFILE")},
        {"application data", QovGetAppDataPath(), EnvFolder(L"APPDATA")},
        {"temp", QovGetTempPath(), EnvFolder(L"TMP").empty() ? EnvFolder(L"TEMP") : EnvFolder(L"TMP")},
        {"windows", QovGetWindowsPath(), systemRoot},
        {"system", QovGetSystemPath(), systemRoot + L"\\system32"},
        {"program files", QovGetSpecialFolderPath(), EnvFolder(L"ProgramFiles")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.named.empty());
        // This must stop the test, because back() on an empty string is undefined.
        ASSERT_FALSE(c.folder.empty());
        EXPECT_EQ(c.folder.back(), L'\\') << wstr::ToUtf8(c.folder);
        EXPECT_EQ(QovComparePath(c.folder, c.named), 0) << wstr::ToUtf8(c.folder) << " / " << wstr::ToUtf8(c.named);
        EXPECT_TRUE(IsDir(c.folder));
    }
    // Documents has no name in the environment: a folder of its own, not the program folder the
    // helper falls back to, nor any folder above.
    const std::wstring documents = QovGetMyDocumentsPath();
    EXPECT_EQ(documents.back(), L'\\');
    EXPECT_TRUE(IsDir(documents));
    EXPECT_EQ(documents[0], wstr::Upper(documents.substr(0, 1))[0]);
    EXPECT_NE(QovComparePath(documents, QovGetAppPath()), 0);
    for (const auto& c : cases) EXPECT_NE(QovComparePath(documents, c.folder), 0) << c.what;
    // The low-integrity folder, where the shell has one, sits beside the local application data.
    const std::wstring low = QovGetLocalAppDataLowPath();
    if (!low.empty()) {
        // Parent drops the last folder of LOCALAPPDATA, so LocalLow is looked for next to it.
        EXPECT_EQ(QovComparePath(low, Parent(EnvFolder(L"LOCALAPPDATA")) + L"LocalLow"), 0) << wstr::ToUtf8(low);
        EXPECT_EQ(low.back(), L'\\');
        EXPECT_TRUE(IsDir(low));
    }
}
