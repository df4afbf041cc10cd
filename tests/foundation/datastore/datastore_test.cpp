/*
 * Tests where the program keeps its data: the store folder with its settings and log files, the
 * backup folder, skins and temporary folders. The answers depend on the program's own folder, its
 * ini file and the registry, so most tests prepare a ScratchApp, run a child case in it and
 * compare the named values the child reported. The child cases come first, then the helpers and
 * the tests. For the choice between two stores, a patched copy of this very program is loaded by
 * the child as the library that decides.
 */
#include "foundation/QovDataStore.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/QovPath.h"
#include "foundation/QovRegistry.h"
#include "tests/support/scratch_app.h"
#include "tests/support/test_child.h"

// Stands in for the controls library's data-store choice: the copy of this program named
// MorvekControls.dll is loaded as that library. Its runtime is never started there, so this uses the
// system only. It appends "registry|portable" to the file named by QOV_TEST_SELECT_LOG and answers
// QOV_TEST_SELECT_ANSWER, or fails when QOV_TEST_SELECT_FAIL is set.
extern "C" __declspec(dllexport) HRESULT WINAPI MorvekSelectDataStore(const wchar_t* registryStore,
                                                                      const wchar_t* portableStore, BSTR* chosen) {
    wchar_t log[MAX_PATH];
    // Logging is optional: with the variable unset the call returns 0 and nothing is recorded.
    if (::GetEnvironmentVariableW(L"QOV_TEST_SELECT_LOG", log, MAX_PATH)) {
        // Opened for appending only, so a second call would add a second line instead of
        // overwriting the first, and the test could tell.
        HANDLE h = ::CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
        DWORD written = 0;
        // Written as raw wide characters without a byte order mark; the test reads the bytes back
        // the same way.
        const wchar_t* pieces[] = {registryStore, L"|", portableStore, L"\n"};
        for (const wchar_t* piece : pieces)
            ::WriteFile(h, piece, ::lstrlenW(piece) * sizeof(wchar_t), &written, nullptr);
        ::CloseHandle(h);
    }
    // Zeroed, so that an unset variable leaves an empty answer instead of random text.
    wchar_t answer[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"QOV_TEST_SELECT_ANSWER", answer, MAX_PATH);
    *chosen = ::SysAllocString(answer);
    // The answer has been handed out by now even if the call fails, so a caller has to look at the
    // result and not just at the string. Asking with a null buffer and size 0 returns the size
    // needed, which is not 0 for a variable that has text.
    return ::GetEnvironmentVariableW(L"QOV_TEST_SELECT_FAIL", nullptr, 0) ? E_FAIL : S_OK;
}

// Reports what a fresh process makes of its surroundings. The store is resolved first and the rest
// follows from it, so the order of the lines matters in places.
QOV_TEST_CHILD(dsreport) {
    qtest::ChildReport r(argc, argv);
    const std::wstring root = MorvekGetDataStorePath();
    r.Add(L"root", root);
    r.Add(L"again", MorvekGetDataStorePath() == root && MorvekGetSettingsFolder() == root);
    r.Add(L"data", qtest::FolderExists(root + L"Data\\"));
    r.Add(L"settings", MorvekGetSettingsFileName());
    r.Add(L"log", MorvekGetLogFileName());
    r.Add(L"portable", MorvekIsPortable() != FALSE);
    r.Add(L"dev", QovIsDevMode() != FALSE);
    r.Add(L"documents", QovGetMyDocumentsPath());
    // Read after the store was resolved, so it shows a value copied over from the older key, and
    // also that an unusable value was left alone.
    r.Add(L"storevalue", QovGetRegString(HKEY_CURRENT_USER, QovGetRegKeyPath().c_str(), L"DataStore", L""));
    // Asked for before the folder is looked at, because this call is what creates a configured
    // backup folder.
    const std::wstring backup = MorvekGetBackupPath();
    r.Add(L"backup", backup);
    r.Add(L"backupmade", qtest::FolderExists(backup));
    return 0;
}

// One path is passed without a closing backslash and one with it. Both are then read straight from
// the registry, to show the stored form and not what a getter makes of it.
QOV_TEST_CHILD(dssetters) {
    qtest::ChildReport r(argc, argv);
    r.Add(L"setstore", MorvekSetRegistryDataStore(L"C:\\store") != FALSE);
    r.Add(L"setbackup", MorvekSetBackupPath(L"C:\\backup\\") != FALSE);
    const std::wstring key = QovGetRegKeyPath();
    r.Add(L"store", QovGetRegString(HKEY_CURRENT_USER, key.c_str(), L"DataStore", L""));
    r.Add(L"backup", QovGetRegString(HKEY_CURRENT_USER, key.c_str(), L"Backup", L""));
    return 0;
}

QOV_TEST_CHILD(dsskins) {
    qtest::ChildReport r(argc, argv);
    QovStringArray skins;
    QovGetSkins(skins);
    // The order in which folders are listed is not fixed, so the list is sorted to give one
    // expected text.
    std::sort(skins.begin(), skins.end());
    std::wstring joined;
    for (const auto& s : skins) joined += s + L";";
    r.Add(L"skins", joined);
    r.Add(L"current", QovGetCurrentSkinName());
    r.Add(L"ini", QovGetSkinIniFileName());
    r.Add(L"fallback", QovGetSkinFileName(L"only-default.png"));
    r.Add(L"icon", QovLoadSkinIcon(L"missing.ico", 16, 16) == nullptr);
    // Comes after the other skin values, which must show the state the child started with.
    QovSetCurrentSkinName(L"blue");
    r.Add(L"afterset", QovGetCurrentSkinPath());
    r.Add(L"app", QovGetAppPath());
    return 0;
}

// Only stores the name. Reading it back is left to a separate dsskins run, so a name remembered in
// memory cannot pass for a stored one.
QOV_TEST_CHILD(dsskinset) {
    qtest::ChildReport r(argc, argv);
    wchar_t name[64] = {};
    ::GetEnvironmentVariableW(L"QOV_TEST_SKIN", name, 64);
    r.Add(L"set", QovSetCurrentSkinName(name) != FALSE);
    return 0;
}

namespace {

// The path is taken by value and changed in place, so the caller's string keeps its form.
std::wstring Slash(std::wstring path) {
    QovPathAddBackslash(path);
    return path;
}

std::wstring NoSlash(std::wstring path) {
    QovPathRemoveBackslash(path);
    return path;
}

// A failing ASSERT leaves only this helper: the test is marked as failed but goes on after the
// call.
void SetStoreValue(const std::wstring& key, const std::wstring& value) {
    ASSERT_TRUE(QovWriteRegString(HKEY_CURRENT_USER, key.c_str(), L"DataStore", value.c_str()));
}

// The older key is shared by every product: keep what it held and put it back.
class OlderKeyGuard {
public:
    // The old content is read by the initialisers, before the body deletes it, so a test starts
    // without any older store value.
    OlderKeyGuard()
        : m_had(QovRegValueExists(HKEY_CURRENT_USER, kKey, L"DataStore")),
          m_value(QovGetRegString(HKEY_CURRENT_USER, kKey, L"DataStore", L"")) {
        QovDeleteRegValue(HKEY_CURRENT_USER, kKey, L"DataStore");
    }
    ~OlderKeyGuard() {
        if (m_had)
            QovWriteRegString(HKEY_CURRENT_USER, kKey, L"DataStore", m_value.c_str());
        else
            QovDeleteRegValue(HKEY_CURRENT_USER, kKey, L"DataStore");
    }
    static constexpr const wchar_t* kKey = L"Software\\Pelmora\\Qov";

private:
    // Tells a value that was present but empty from one that was absent: the first is written
    // back, the second deleted again.
    bool m_had;
    std::wstring m_value;
};

TEST(DataStore, RegistryStoreGetsBackslashAndDataFolder) {
    OlderKeyGuard older;
    qtest::ScratchApp app(L"QovTest", L"QovDsRegistry");
    qtest::ScratchDir store(L"store");
    // The closing backslash is cut off here, because the test wants to see it added again in the
    // reported root.
    SetStoreValue(app.ProductKey(), NoSlash(store.Path()));
    ASSERT_EQ(app.Run("dsreport"), 0);
    EXPECT_EQ(app.Report(L"root"), store.Path());
    EXPECT_EQ(app.Report(L"data"), L"1");
    EXPECT_EQ(app.Report(L"again"), L"1");
    EXPECT_EQ(app.Report(L"settings"), store.Path() + L"QovDsRegistry.xml");
    EXPECT_EQ(app.Report(L"log"), store.Path() + L"QovDsRegistry.log");
    // No Backup value: beside the store, not created.
    EXPECT_EQ(app.Report(L"backup"), store.Path() + L"Backup\\");
    EXPECT_EQ(app.Report(L"backupmade"), L"0");
}

TEST(DataStore, OlderKeyIsCopiedIntoTheProductKey) {
    OlderKeyGuard older;
    qtest::ScratchApp app(L"QovTest", L"QovDsOlder");
    qtest::ScratchDir store(L"store");
    ASSERT_TRUE(QovWriteRegString(HKEY_CURRENT_USER, OlderKeyGuard::kKey, L"DataStore", store.Path().c_str()));
    ASSERT_EQ(app.Run("dsreport"), 0);
    EXPECT_EQ(app.Report(L"root"), store.Path());
    // The test wrote to the older key only, so finding the path under the product key proves the
    // copy.
    EXPECT_EQ(app.Report(L"storevalue"), store.Path());
}

TEST(DataStore, PortableOnlyForExactlyOne) {
    OlderKeyGuard older;
    struct Case {
        const wchar_t* value;
        bool portable;
    };
    for (const Case& c : {Case{L"1", true}, Case{L"true", false}, Case{L"yes", false}}) {
        qtest::ScratchApp app(L"QovTest", L"QovDsPortable");
        // DEV=1 stands in the same file in each row, so its report shows that the file was read
        // even where the Portable value is not accepted.
        app.Write(L"QovDsPortable.ini", std::wstring(L"[Common]\r\nPortable=") + c.value + L"\r\nDEV=1\r\n");
        // The folder beside the program exists in all three rows, so the Portable value alone
        // makes the difference.
        app.MakeFolder(L"Va Rorarozir");
        ASSERT_EQ(app.Run("dsreport"), 0);
        EXPECT_EQ(app.Report(L"portable"), c.portable ? L"1" : L"0") << c.value;
        EXPECT_EQ(app.Report(L"dev"), L"1");
        const std::wstring expected =
            (c.portable ? app.Folder() : app.Report(L"documents")) + L"Va Rorarozir\\";
        EXPECT_EQ(app.Report(L"root"), expected) << c.value;
        EXPECT_EQ(app.Report(L"data"), L"1");
    }
}

TEST(DataStore, WithoutCandidatesTheDocumentsFolder) {
    OlderKeyGuard older;
    struct Case {
        const wchar_t* product;
        const wchar_t* storeValue;  // a value naming a missing folder is passed over, and kept
        const wchar_t* folder;
    };
    // The default folder depends on the product: quilldar has a name of its own. In the last row a
    // folder with the relative name does exist, so the value is passed over for being relative and
    // not for naming nothing.
    const Case cases[] = {
        {L"QovTest", nullptr, L"Va Rorarozir\\"},
        {L"quilldar", nullptr, L"Quilldar Data\\"},
        {L"QovTest", L"C:\\no\\such\\folder\\", L"Va Rorarozir\\"},
        {L"QovTest", L"relative", L"Va Rorarozir\\"},
    };
    for (const Case& c : cases) {
        qtest::ScratchApp app(c.product, L"QovDsDocuments");
        if (c.storeValue) {
            SetStoreValue(app.ProductKey(), c.storeValue);
            app.MakeFolder(c.storeValue);  // a relative store exists beside the child's working folder
        }
        ASSERT_EQ(app.Run("dsreport"), 0);
        const std::wstring documents = app.Report(L"documents");
        ASSERT_FALSE(documents.empty());
        EXPECT_EQ(app.Report(L"root"), documents + c.folder) << c.product;
        EXPECT_EQ(app.Report(L"data"), L"1");
        if (c.storeValue) {
            EXPECT_EQ(app.Report(L"storevalue"), c.storeValue);
        }
    }
}

TEST(DataStore, BackupValueIsCreatedWithBackslash) {
    OlderKeyGuard older;
    qtest::ScratchApp app(L"QovTest", L"QovDsBackup");
    qtest::ScratchDir base(L"backup");
    // Two levels that do not exist yet, so the parent b1 has to be created along with b2.
    const std::wstring backup = base.Path() + L"b1\\b2";
    ASSERT_TRUE(QovWriteRegString(HKEY_CURRENT_USER, app.ProductKey().c_str(), L"Backup", backup.c_str()));
    ASSERT_EQ(app.Run("dsreport"), 0);
    EXPECT_EQ(app.Report(L"backup"), backup + L"\\");
    EXPECT_EQ(app.Report(L"backupmade"), L"1");

    ASSERT_EQ(app.Run("dssetters"), 0);
    EXPECT_EQ(app.Report(L"setstore"), L"1");
    EXPECT_EQ(app.Report(L"store"), L"C:\\store\\");
    EXPECT_EQ(app.Report(L"backup"), L"C:\\backup\\");
}

// Both candidates exist: the controls library chooses, once per run.
class DataStoreChoice : public ::testing::Test {
protected:
    // Makes both candidates valid: the ini file and the folder beside the program give the
    // portable store, the registry names an existing scratch folder. The log variable reaches the
    // library through the environment the child inherits.
    void SetUp() override {
        m_app.Write(L"QovDsChoice.ini", L"[Common]\r\nPortable=1\r\n");
        m_app.MakeFolder(L"Va Rorarozir");
        SetStoreValue(m_app.ProductKey(), m_store.Path());
        ::SetEnvironmentVariableW(L"QOV_TEST_SELECT_LOG", m_log.c_str());
    }
    // The variables belong to the test process, so left in place they would be inherited by the
    // children of later tests.
    void TearDown() override {
        for (const wchar_t* name : {L"QOV_TEST_SELECT_LOG", L"QOV_TEST_SELECT_ANSWER", L"QOV_TEST_SELECT_FAIL"})
            ::SetEnvironmentVariableW(name, nullptr);
    }
    // A copy of this program marked as a library without entry point: the loader then binds its imports
    // and relocates it, and nothing of the test program's start-up runs in it.
    void InstallLibrary() {
        std::string image = qtest::ReadBytes(qtest::SelfPath());
        ASSERT_GT(image.size(), 0x200u);
        // In a PE file the four bytes at 0x3C give the offset of the PE header. Its signature
        // takes four bytes, then come the file header and, directly behind it, the optional
        // header; the two pointers below are worked out from that.
        const auto nt = static_cast<size_t>(*reinterpret_cast<const DWORD*>(&image[0x3C]));
        auto* file = reinterpret_cast<IMAGE_FILE_HEADER*>(&image[nt + 4]);
        file->Characteristics |= IMAGE_FILE_DLL;
        auto* optional = reinterpret_cast<IMAGE_OPTIONAL_HEADER*>(&image[nt + 4 + sizeof(IMAGE_FILE_HEADER)]);
        optional->AddressOfEntryPoint = 0;
        ASSERT_TRUE(qtest::WriteBytes(m_app.Folder() + L"MorvekControls.dll", image));
    }
    std::wstring Portable() const { return m_app.Folder() + L"Va Rorarozir\\"; }

    // The first member, so the older value is put aside before anything else is set up and
    // restored after the rest is gone.
    OlderKeyGuard m_older;
    qtest::ScratchApp m_app{L"QovTest", L"QovDsChoice"};
    qtest::ScratchDir m_store{L"store"};
    qtest::ScratchDir m_other{L"other"};
    // Built from m_other and therefore declared below it, since members are initialised in the
    // order of their declaration.
    std::wstring m_log = m_other.Path() + L"calls.txt";
};

TEST_F(DataStoreChoice, WithoutTheLibraryThePortableStore) {
    // SetUp puts no MorvekControls.dll into the folder, so there is nothing to ask although both
    // stores exist.
    ASSERT_EQ(m_app.Run("dsreport"), 0);
    EXPECT_EQ(m_app.Report(L"root"), Portable());
}

TEST_F(DataStoreChoice, TheLibraryIsAskedOnceWithRegistryStoreFirst) {
    // A 32-bit build exports a WINAPI function under a decorated name, here with a leading
    // underscore and @12 for three pointers of four bytes. The plain name is then not found, and
    // the copy could not play the library.
    if (!::GetProcAddress(::GetModuleHandleW(nullptr), "MorvekSelectDataStore"))
        GTEST_SKIP() << "no undecorated export in this build";
    InstallLibrary();
    // Handed over without its closing backslash, which the child has to add to the chosen path.
    const std::wstring chosen = NoSlash(m_other.Path());
    ::SetEnvironmentVariableW(L"QOV_TEST_SELECT_ANSWER", chosen.c_str());
    ASSERT_EQ(m_app.Run("dsreport"), 0);
    EXPECT_EQ(m_app.Report(L"root"), m_other.Path());
    EXPECT_EQ(m_app.Report(L"log"), m_other.Path() + L"QovDsChoice.log");
    // The child needs the store for several of its values, yet the log must hold exactly one line:
    // the registry store, the bar, then the portable store.
    const std::string calls = qtest::ReadBytes(m_log);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(calls.data()), calls.size() / sizeof(wchar_t)),
              m_store.Path() + L"|" + Portable() + L"\n");
}

TEST_F(DataStoreChoice, AnEmptyOrFailedChoiceGivesThePortableStore) {
    if (!::GetProcAddress(::GetModuleHandleW(nullptr), "MorvekSelectDataStore"))
        GTEST_SKIP() << "no undecorated export in this build";
    InstallLibrary();
    ASSERT_EQ(m_app.Run("dsreport"), 0);  // empty answer
    EXPECT_EQ(m_app.Report(L"root"), Portable());

    ::SetEnvironmentVariableW(L"QOV_TEST_SELECT_ANSWER", m_other.Path().c_str());
    ::SetEnvironmentVariableW(L"QOV_TEST_SELECT_FAIL", L"1");
    // The answer now names an existing folder, so nothing but the failure code can make the child
    // turn it down.
    ASSERT_EQ(m_app.Run("dsreport"), 0);
    EXPECT_EQ(m_app.Report(L"root"), Portable());
}

TEST(DataStoreSkins, ListAndFallBackToTheDefaultSkin) {
    qtest::ScratchApp app(L"QovTest", L"QovDsSkins");
    app.MakeFolder(L"skins\\default");
    app.MakeFolder(L"skins\\blue");
    app.MakeFolder(L"skins\\bare");
    app.MakeFolder(L"skins\\hidden");
    ::SetFileAttributesW((app.Folder() + L"skins\\hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
    app.Write(L"skins\\default\\skin.ini", L"[Skin]\r\nName=Plain\r\n");
    app.Write(L"skins\\blue\\skin.ini", L"[Skin]\r\nName=Blue\r\nName_1031=Blau\r\n");
    app.Write(L"skins\\default\\only-default.png", L"x");
    ASSERT_TRUE(QovWriteRegDWORD(HKEY_CURRENT_USER, app.ProductKey().c_str(), L"LCID", 1031));
    ASSERT_EQ(app.Run("dsskins"), 0);

    const std::wstring skins = app.Folder() + L"skins\\";
    // bare has no skin.ini and goes by its folder name, blue takes Name_1031 because the LCID
    // value is 1031, and default has only the plain Name. The folder with the hidden attribute is
    // left out.
    EXPECT_EQ(app.Report(L"skins"), L"bare=bare;blue=Blau;default=Plain;");
    EXPECT_EQ(app.Report(L"current"), L"default");
    EXPECT_EQ(app.Report(L"ini"), skins + L"default\\skin.ini");
    EXPECT_EQ(app.Report(L"fallback"), skins + L"default\\only-default.png");
    EXPECT_EQ(app.Report(L"icon"), L"1");
    EXPECT_EQ(app.Report(L"afterset"), skins + L"blue\\");
}

// The choice goes through the settings store, so it needs the engine beside the program.
TEST(DataStoreSkins, TheSettingNamesTheCurrentSkinWhileItsFolderExists) {
    const std::wstring engine = qtest::ProgramFolder() + L"MorvekCore.dll";
    ASSERT_TRUE(qtest::FileExists(engine)) << "declared by this test program";
    qtest::ScratchApp app(L"QovTest", L"QovDsSkinSetting");
    qtest::ScratchDir store(L"store");
    // Gives the child a store of its own, so that the skin setting lands in a scratch folder.
    SetStoreValue(app.ProductKey(), store.Path());
    ASSERT_TRUE(::CopyFileW(engine.c_str(), (app.Folder() + L"MorvekCore.dll").c_str(), FALSE));
    app.MakeFolder(L"skins\\blue");
    // The name blue has a folder and is found by the next process. The name gone has none: storing
    // it still succeeds, but the reading process then uses default.
    for (const auto& [name, expected] : {std::pair{L"blue", L"blue"}, std::pair{L"gone", L"default"}}) {
        ::SetEnvironmentVariableW(L"QOV_TEST_SKIN", name);
        ASSERT_EQ(app.Run("dsskinset"), 0);
        ::SetEnvironmentVariableW(L"QOV_TEST_SKIN", nullptr);
        EXPECT_EQ(app.Report(L"set"), L"1");
        ASSERT_EQ(app.Run("dsskins"), 0);
        EXPECT_EQ(app.Report(L"current"), expected) << name;
    }
}

TEST(DataStoreTemp, ProductAndEditorFoldersAreCreated) {
    const std::wstring product = QovGetProductTempPath();
    EXPECT_EQ(product, Slash(QovGetTempPath()) + L"QovTest\\");
    EXPECT_TRUE(qtest::FolderExists(product));

    const std::wstring editor = QovGetHtmlEditorTempPath();
    const std::wstring base = Slash(QovGetTempPath()) + L"QovHtmlEditor\\";
    ASSERT_TRUE(wstr::StartsWith(editor, base));
    const std::wstring tick = editor.substr(base.size());
    // At least one digit and the closing backslash. Without this check a lone backslash would pass
    // the digit test below, since all_of is true for an empty range.
    ASSERT_GE(tick.size(), 2u);
    EXPECT_EQ(tick.back(), L'\\');
    EXPECT_TRUE(std::all_of(tick.begin(), tick.end() - 1, iswdigit)) << tick;
    EXPECT_TRUE(qtest::FolderExists(editor));
    // The numbered folder would otherwise stay behind after the run; the product folder is left in
    // place.
    qtest::RemoveTree(editor);
}

}  // namespace
