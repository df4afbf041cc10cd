// One folder is one identity whatever path reaches it, and two drives are two, though their folders
// have the same file indexes: the keys that name a base (its window registry key, its sync mutex) and
// the program's match of two folders follow it. The two drives are tmpfs mounts made for the run,
// with a folder sK made first on each (so of one index).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/QovFolderIdentity.h"
#include "foundation/QovMd5.h"
#include "foundation/QovRegistry.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "kbclient/MorvekPrograms.h"
#include "kbclient/MorvekWindowHandle.h"
#include "kbclient/MorvekWindowRegistry.h"
#include "tests/support/test_util.h"
#include "tests/support/unix_side.h"
#include "winlayer/strings.h"

namespace {

constexpr wchar_t kDrive1[] = L"Z:\\tmp\\qov-drive1\\";
constexpr wchar_t kDrive2[] = L"Z:\\tmp\\qov-drive2\\";

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

ULONGLONG IndexOf(const std::wstring& folder) {
    HANDLE h = ::CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = h != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(h, &info);
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    return ok ? (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
}

// Why the two drives cannot show the fault here; empty when they can.
std::wstring TwoDrivesMissing() {
    const std::wstring a = std::wstring(kDrive1) + L"sK\\", b = std::wstring(kDrive2) + L"sK\\";
    if (!Exists(a) || !Exists(b)) return L"no two tmpfs mounts at Z:\\tmp\\qov-drive1 and 2 (mounting needs root)";
    if (IndexOf(a) != IndexOf(b) || IndexOf(kDrive1) != IndexOf(kDrive2))
        return L"the folders of the two mounts do not share their file indexes";
    return L"";
}

// A Unix symbolic link (Wine sees a folder) at windowsPath to target; removed on destruction.
class UnixLink {
public:
    UnixLink(const std::wstring& target, const std::string& unixLink, const std::wstring& windowsPath)
        : m_unix(unixLink), m_windows(windowsPath) {
        m_ok = qtest::RunUnix(L"ln", {"-s", qtest::UnixPath(target), m_unix}, [&] { return Exists(m_windows); });
    }
    ~UnixLink() {
        qtest::RunUnix(L"rm", {"-f", m_unix}, [&] { return !Exists(m_windows); });
    }
    bool Ok() const { return m_ok; }

private:
    std::string m_unix;
    std::wstring m_windows;
    bool m_ok = false;
};

std::wstring ThroughDriveZ(const std::wstring& path) {
    std::wstring out = L"Z:" + wstr::FromUtf8(qtest::UnixPath(path));
    for (wchar_t& c : out)
        if (c == L'/') c = L'\\';
    return out + L"\\";
}

struct Case {
    std::wstring a, b;
    bool same;
};

// Every match and key of the pair says the same: one folder or two.
void ExpectOneOrTwo(const Case& c) {
    const std::string trace = wstr::ToUtf8(c.a + L" | " + c.b);
    EXPECT_EQ(QovIsSameFolder(c.a, c.b), c.same) << trace;
    EXPECT_EQ(QovIsSameFolder(c.b, c.a), c.same) << trace;
    EXPECT_EQ(MorvekIsSameFolder(c.a, c.b), c.same ? TRUE : FALSE) << trace;
    EXPECT_EQ(MorvekIsSameFolder(c.b, c.a), c.same ? TRUE : FALSE) << trace;
    EXPECT_EQ(MorvekGetDatabaseRegKey(c.a) == MorvekGetDatabaseRegKey(c.b), c.same) << trace;
    // A missing folder has no mutex.
    if (Exists(c.a) && Exists(c.b))
        EXPECT_EQ(MorvekGetDatabaseMutexName(c.a, L"Sync") == MorvekGetDatabaseMutexName(c.b, L"Sync"), c.same)
            << trace;
}

TEST(FolderIdentity, SpellingsOfOneFolderAreOneFolderAndMissingOnesAreMatchedByTheirLevels) {
    qtest::ScratchDir dir(L"identity");
    const std::wstring folder = dir / L"Some Folder\\";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((dir / L"Other").c_str(), nullptr));
    // The canonical spelling keeps the keys of the older text form, as other programs compute them.
    EXPECT_EQ(QovGetFolderKeyText(folder), MorvekNormalizeDatabasePath(folder));
    EXPECT_EQ(MorvekGetDatabaseRegKey(folder),
              QovGetRegKeyPath() + L"\\MorvekDatabase_" + QovGetStringMD5Text(MorvekNormalizeDatabasePath(folder)));
    EXPECT_EQ(MorvekGetDatabaseMutexName(folder, L"Sync"),
              L"Morvek_" + QovGetStringMD5Text(wstr::Lower(L"Sync_" + QovGetLongPath(folder))));

    UnixLink link(folder, qtest::UnixPath(dir.Path()) + "/link", dir / L"link\\");
    ASSERT_TRUE(link.Ok());
    const std::wstring drive = qtest::FreeDrive();
    UnixLink letter(folder, qtest::DosDevice(drive), drive + L"\\");
    ASSERT_TRUE(letter.Ok());
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_GT(::GetShortPathNameW(folder.c_str(), shortName, MAX_PATH), 0u);

    const Case cases[] = {
        {folder, wstr::Upper(folder), true},
        {folder, folder.substr(0, folder.size() - 1), true},
        {folder, L"\"" + folder + L"\"", true},
        {folder, dir / L"Other\\..\\Some Folder", true},
        {folder, shortName, true},
        {folder, ThroughDriveZ(folder), true},
        {folder, dir / L"link\\", true},
        {folder, drive + L"\\", true},
        {dir / L"link\\", drive + L"\\", true},
        {folder, dir / L"Other\\", false},
        {folder, dir / L"Some Folder2\\", false},
        // Not there: the same missing levels under one folder, by any of its spellings.
        {folder + L"missing\\kb\\", dir / L"link\\Missing\\KB", true},
        {folder + L"missing\\kb\\", drive + L"\\missing\\kb\\", true},
        {folder + L"missing\\", folder + L"missing2\\", false},
        {folder + L"missing\\kb\\", dir / L"Other\\missing\\kb\\", false},
    };
    for (const Case& c : cases) ExpectOneOrTwo(c);
}

TEST(FolderIdentity, WindowsAndStopRequestsUnderTheKeyOfAnEarlierVersionAreStillFound) {
    qtest::ScratchDir dir(L"olderkey");
    const std::wstring folder = dir / L"Base\\";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    UnixLink link(folder, qtest::UnixPath(dir.Path()) + "/link", dir / L"link\\");
    ASSERT_TRUE(link.Ok());
    const std::wstring spelling = dir / L"link\\";
    // An earlier version named the key after the spelling's own text.
    const std::wstring older =
        QovGetRegKeyPath() + L"\\MorvekDatabase_" + QovGetStringMD5Text(MorvekNormalizeDatabasePath(spelling));
    ASSERT_NE(older, MorvekGetDatabaseRegKey(spelling));
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    const std::wstring handle = QovInt64ToStr(static_cast<LONG>(MorvekNarrowWindowHandle(window)));
    ASSERT_TRUE(QovWriteRegString(HKEY_CURRENT_USER, older.c_str(), L"Todo", handle.c_str()));
    ASSERT_TRUE(QovWriteRegBool(HKEY_CURRENT_USER, older.c_str(), L"StopSync", TRUE));

    EXPECT_EQ(MorvekGetDatabaseWindow(spelling, L"Todo"), window);
    std::vector<HWND> windows;
    MorvekGetDatabaseWindows(spelling, windows);
    EXPECT_EQ(windows, std::vector<HWND>{window});
    EXPECT_TRUE(MorvekGetStopSync(spelling));
    ASSERT_TRUE(MorvekSetStopSync(spelling, FALSE));
    EXPECT_FALSE(MorvekGetStopSync(spelling)) << "a withdrawn request is still read";
    // Written now under the folder's own key, read by every spelling.
    CMorvekDatabaseWindow registration;
    ASSERT_TRUE(registration.Register(spelling, window, L"SyncDetails"));
    EXPECT_EQ(MorvekGetDatabaseWindow(folder, L"SyncDetails"), window);
    EXPECT_TRUE(registration.Unregister());
    EXPECT_EQ(MorvekGetDatabaseWindow(spelling, L"SyncDetails"), nullptr);
    QovDeleteRegKey(HKEY_CURRENT_USER, older.c_str());
    QovDeleteRegKey(HKEY_CURRENT_USER, MorvekGetDatabaseRegKey(folder).c_str());
    ::DestroyWindow(window);
}

TEST(FolderIdentity, FoldersOfOneIndexOnTwoDrivesAreTwo) {
    const std::wstring missing = TwoDrivesMissing();
    if (!missing.empty()) GTEST_SKIP() << wstr::ToUtf8(missing);
    const std::wstring one = kDrive1, two = kDrive2;
    // A folder on the first drive only: at the same path on the second it is missing.
    const std::wstring made = one + L"made" + std::to_wstring(::GetTickCount()) + L"\\";
    ASSERT_TRUE(::CreateDirectoryW(made.c_str(), nullptr));
    const std::wstring notMade = two + made.substr(one.size());
    const std::wstring drive = qtest::FreeDrive();
    UnixLink letter(one + L"sK\\", qtest::DosDevice(drive), drive + L"\\");
    ASSERT_TRUE(letter.Ok());

    const Case cases[] = {
        {one, two, false},
        {one + L"sK\\", two + L"sK\\", false},
        {drive + L"\\", two + L"sK\\", false},
        {drive + L"\\", one + L"sK\\", true},
        {made, notMade, false},
        {notMade + L"kb\\", made + L"kb\\", false},
        {one + L"sK\\" + made.substr(one.size()), two + L"sK\\" + made.substr(one.size()), false},
        {drive + L"\\" + made.substr(one.size()), one + L"sK\\" + made.substr(one.size()), true},
    };
    for (const Case& c : cases) ExpectOneOrTwo(c);
    ::RemoveDirectoryW(made.c_str());
}

}  // namespace
