// The store over MorvekCore.dll's settings object, on settings files of the test's own.
#include <gtest/gtest.h>

#include "foundation/QovDataStore.h"
#include "foundation/QovSettings.h"
#include "tests/support/log_tail.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"

namespace {

// Gives the last-write time as one number of 100-nanosecond ticks, so that times can be compared
// and added to; 0 if the file cannot be queried.
ULONGLONG Stamp(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return 0;
    return (static_cast<ULONGLONG>(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
}

// Changes only the last-write time: the null arguments leave the creation and access times alone.
// The two casts split the ticks into the low and high halves of a FILETIME.
void SetStamp(const std::wstring& path, ULONGLONG ticks) {
    HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ::SetFileTime(h, nullptr, nullptr, &ft);
    ::CloseHandle(h);
}

// Members are built in the order they are declared, so COM is initialised first and released last,
// and file can be built from dir. The stores are locals of the test bodies and are gone before any
// of these members.
class SettingsStore : public ::testing::Test {
protected:
    CQovComInit com;
    qtest::ScratchDir dir{L"set"};
    std::wstring file = dir / L"s.xml";
};

TEST_F(SettingsStore, EveryUtf16UnitSurvivesTheFile) {
    // XML cannot hold some of these as they stand, such as unpaired surrogates, most control
    // characters and a zero, and a parser would change others, such as line ends. The last text is
    // given its length of 10, since it would otherwise stop after nul.
    const std::wstring odd[] = {
        L"plain",
        std::wstring(L"lone\xD800high"),
        std::wstring(L"lone\xDC00low"),
        std::wstring(L"\xDBFF"),
        std::wstring(L"pair \xD83D\xDE00 ok"),
        std::wstring(L"c0 \x01\x08\x0B\x0C\x1F and \xFFFE\xFFFF"),
        L"cr\rlf\ncrlf\r\ntab\t",
        L"  leading and trailing  ",
        L"<&>\"' ]]> &amp;",
        std::wstring(L"nul\0inside", 10),
    };
    {
        CMorvekSettings s(file);
        ASSERT_TRUE(s.HasObject());
        for (size_t i = 0; i < std::size(odd); ++i) {
            ASSERT_TRUE(s.SetValue(L"Odd", L"v" + std::to_wstring(i), odd[i], QOV_SETTINGS_NO_SAVE));
            // The same texts as section and key names.
            ASSERT_TRUE(s.SetValue(odd[i], odd[i], L"n" + std::to_wstring(i), QOV_SETTINGS_NO_SAVE));
        }
        ASSERT_TRUE(s.Save());
    }
    // FF FE is the byte order mark of little-endian UTF-16.
    const std::string bytes = qtest::ReadBytes(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");

    // A second store starts with nothing but what it loads, so these reads check the file and not
    // the first store's memory.
    CMorvekSettings t(file);
    for (size_t i = 0; i < std::size(odd); ++i) {
        std::wstring value;
        EXPECT_TRUE(t.GetValue(L"Odd", L"v" + std::to_wstring(i), value));
        EXPECT_EQ(value, odd[i]) << i;
        EXPECT_TRUE(t.GetValue(odd[i], odd[i], value));
        EXPECT_EQ(value, L"n" + std::to_wstring(i)) << i;
    }
}

TEST_F(SettingsStore, NamesMatchWithoutCaseAndMissingKeysReadEmpty) {
    CMorvekSettings s(file);
    ASSERT_TRUE(s.SetValue(L"Sync", L"SyncMinutes", L"30", 0));
    EXPECT_EQ(s.GetString(L"SYNC", L"syncminutes", L"15"), L"30");
    std::wstring value = L"unchanged";
    // A missing key is a successful read that empties the caller's string; the old text must not
    // remain.
    EXPECT_TRUE(s.GetValue(L"Sync", L"Nothing", value));
    EXPECT_EQ(value, L"");
    EXPECT_EQ(s.GetInt(L"Sync", L"Nothing", 15), 15);
}

TEST_F(SettingsStore, ClearSectionRemovesOnlyThatSection) {
    CMorvekSettings s(file);
    ASSERT_TRUE(s.SetStringArray(L"List", {L"a", L"b"}));
    ASSERT_TRUE(s.SetValue(L"Keep", L"k", L"1", 0));
    ASSERT_TRUE(s.ClearSection(L"List"));
    // No Save is called after ClearSection, so a second store sees the section gone only if the
    // clear itself reached the file.
    CMorvekSettings t(file);
    QovStringArray items;
    t.GetStringArray(L"List", items);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(t.GetString(L"Keep", L"k"), L"1");
    CMorvekSettingsSection section;
    // The section itself must be gone, not merely emptied of its keys.
    EXPECT_FALSE(t.GetSection(L"List", section));
}

TEST_F(SettingsStore, SectionReaders) {
    CMorvekSettings s(file);
    // The first two writes stay pending until the third, whose flags of 0 save all of them.
    ASSERT_TRUE(s.SetValue(L"Sec", L"text", L"", QOV_SETTINGS_NO_SAVE));
    ASSERT_TRUE(s.SetValue(L"Sec", L"num", L"12abc", QOV_SETTINGS_NO_SAVE));
    ASSERT_TRUE(s.SetValue(L"Sec", L"flag", L"-1", 0));
    CMorvekSettingsSection section;
    // The section was written as Sec; its name is matched without case here too.
    ASSERT_TRUE(s.GetSection(L"sec", section));
    EXPECT_EQ(section.GetString(L"text", L"d"), L"");  // present but empty is not the default
    EXPECT_EQ(section.GetString(L"missing", L"d"), L"d");
    EXPECT_EQ(section.GetInt(L"num", 5), 12);
    EXPECT_EQ(section.GetInt(L"missing", 5), 5);
    EXPECT_EQ(section.GetBool(L"flag", FALSE), TRUE);
    EXPECT_EQ(section.GetBool(L"missing", TRUE), TRUE);

    // Opened only now, so that it holds nothing but what the lookups below write. Asking for a
    // section that does not exist is an ordinary question and must leave no log line.
    qtest::LogTail log;
    CMorvekSettingsSection none;
    EXPECT_FALSE(s.GetSection(L"NoSuchSection", none));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.GetString(L"k", L"d"), L"d");
    EXPECT_EQ(none.GetInt(L"k", 3), 3);
    EXPECT_EQ(none.GetBool(L"k", TRUE), TRUE);
    EXPECT_EQ(log.Text(), L"");
}

TEST_F(SettingsStore, AnotherStoresSaveIsSeenAndUnsavedWritesSurviveTheReload) {
    CMorvekSettings a(file);
    CMorvekSettings b(file);
    // Both writes stay in a's memory while b saves twice, so a is now behind the file and has
    // pending changes of its own, one of them to a key that b has written as well.
    ASSERT_TRUE(a.SetValue(L"S", L"mine", L"a-unsaved", QOV_SETTINGS_NO_SAVE));
    ASSERT_TRUE(a.SetValue(L"S", L"both", L"from-a", QOV_SETTINGS_NO_SAVE));
    ASSERT_TRUE(b.SetValue(L"S", L"theirs", L"from-b", 0));
    ASSERT_TRUE(b.SetValue(L"S", L"both", L"from-b", 0));

    qtest::LogTail log;
    // This read finds the newer file and reloads it. The pending writes of a are then applied on
    // top, so theirs comes from b while mine and both keep the values from a.
    EXPECT_EQ(a.GetString(L"S", L"theirs"), L"from-b");
    EXPECT_TRUE(log.Has(L"Settings is modified before reload!"));
    EXPECT_EQ(a.GetString(L"S", L"mine"), L"a-unsaved");
    EXPECT_EQ(a.GetString(L"S", L"both"), L"from-a");  // this store's own later write still stands
    // The reload must not count the reapplied writes as saved; they reach the file only with the
    // Save below.
    EXPECT_TRUE(a.IsModified());
    ASSERT_TRUE(a.Save());
    EXPECT_FALSE(a.IsModified());

    CMorvekSettings c(file);
    EXPECT_EQ(c.GetString(L"S", L"mine"), L"a-unsaved");
    EXPECT_EQ(c.GetString(L"S", L"theirs"), L"from-b");
    EXPECT_EQ(c.GetString(L"S", L"both"), L"from-a");
}

TEST_F(SettingsStore, SaveMergesIntoTheFileAsItIsNow) {
    CMorvekSettings a(file);
    CMorvekSettings b(file);
    ASSERT_TRUE(a.SetValue(L"S", L"x", L"1", QOV_SETTINGS_NO_SAVE));
    ASSERT_TRUE(b.SetValue(L"S", L"y", L"2", QOV_SETTINGS_NO_SAVE));
    ASSERT_TRUE(a.Save());
    // The picture b has of the file dates from before x was saved. Writing it out whole would drop
    // x, so the save must add only b's own pending y to the present content.
    ASSERT_TRUE(b.Save());  // b never reloaded in between
    CMorvekSettings c(file);
    EXPECT_EQ(c.GetString(L"S", L"x"), L"1");
    EXPECT_EQ(c.GetString(L"S", L"y"), L"2");
}

TEST_F(SettingsStore, EverySaveMakesTheFileStrictlyNewer) {
    CMorvekSettings a(file);
    CMorvekSettings b(file);
    ASSERT_TRUE(a.SetValue(L"S", L"k", L"1", 0));
    // A last-write time ahead of the clock: the next save must still move past it.
    const ULONGLONG ahead = Stamp(file) + 3600ULL * 10000000ULL;
    // 3600 seconds of 10,000,000 ticks each put the file one hour ahead of its real time.
    SetStamp(file, ahead);
    EXPECT_EQ(b.GetString(L"S", L"k"), L"1");  // b takes the file with the time ahead
    ASSERT_TRUE(a.SetValue(L"S", L"k", L"2", 0));
    // A stamp taken from the clock would lie an hour below the one b has already seen, and b would
    // go on returning 1.
    EXPECT_GT(Stamp(file), ahead);
    EXPECT_EQ(b.GetString(L"S", L"k"), L"2");
    for (int i = 3; i < 6; ++i) {  // saves in quick succession, each seen by the other store
        // Two saves can fall so close together that the clock gives both the same time. The stamp
        // must still grow with each one, because it is what tells b to reload.
        const ULONGLONG before = Stamp(file);
        ASSERT_TRUE(a.SetInt(L"S", L"k", i));
        EXPECT_GT(Stamp(file), before);
        EXPECT_EQ(b.GetInt(L"S", L"k", 0), i);
    }
}

TEST_F(SettingsStore, OwnSavesCauseNoReloadAndAnOlderFileIsNotReopened) {
    CMorvekSettings a(file);
    ASSERT_TRUE(a.SetValue(L"S", L"k", L"old", 0));
    const std::string oldBytes = qtest::ReadBytes(file);
    const ULONGLONG oldStamp = Stamp(file);
    {
        // Covers the stretch in which a saves and then reads with u still pending. If a took its
        // own save for someone else's, that read would reload and write the line checked for
        // below.
        qtest::LogTail log;
        ASSERT_TRUE(a.SetValue(L"S", L"k", L"new", QOV_SETTINGS_NO_SAVE));
        ASSERT_TRUE(a.Save());
        EXPECT_EQ(a.GetString(L"S", L"k"), L"new");
        ASSERT_TRUE(a.SetValue(L"S", L"u", L"unsaved", QOV_SETTINGS_NO_SAVE));
        EXPECT_EQ(a.GetString(L"S", L"u"), L"unsaved");
        EXPECT_FALSE(log.Has(L"Settings is modified before reload!"));
    }
    // Puts back the earlier content together with its earlier time. A store reopens the file only
    // when it has become newer, so a keeps the value new from its memory.
    ASSERT_TRUE(qtest::WriteBytes(file, oldBytes));
    SetStamp(file, oldStamp);
    EXPECT_EQ(a.GetString(L"S", L"k"), L"new");
}

TEST_F(SettingsStore, AFileThatCannotBeReadIsNeverOverwritten) {
    // The key element is never closed, so this is not well-formed XML and loading fails.
    const std::string garbage = "<settings><section name=\"S\"><key name=\"k\">v</section>";
    ASSERT_TRUE(qtest::WriteBytes(file, garbage));
    qtest::LogTail log;
    CMorvekSettings s(file);
    EXPECT_TRUE(log.Has(L"Failed to open settings file; " + file));
    // The write asks for a save at once, which must be refused so that the file keeps its bytes.
    // The value itself stays pending in s and turns up again further down.
    EXPECT_FALSE(s.SetValue(L"S", L"k", L"new", 0));
    EXPECT_TRUE(log.Has(L"Failed to save settings file: " + file));
    EXPECT_EQ(qtest::ReadBytes(file), garbage);

    // Once the file is sound again it is opened and the pending write goes into it.
    CMorvekSettings fresh(dir / L"other.xml");
    // The sound file holds another value under the same key, so the read below shows whether the
    // pending write was applied over it.
    ASSERT_TRUE(fresh.SetValue(L"S", L"k", L"other", 0));
    ASSERT_TRUE(::CopyFileW((dir / L"other.xml").c_str(), file.c_str(), FALSE));
    // The copy keeps the time of its source. Another second, 10,000,000 ticks, makes the file
    // newer so that s opens it again.
    SetStamp(file, Stamp(file) + 10000000ULL);
    EXPECT_EQ(s.GetString(L"S", L"k"), L"new");
    EXPECT_TRUE(s.Save());
    CMorvekSettings check(file);
    EXPECT_EQ(check.GetString(L"S", L"k"), L"new");
}

TEST_F(SettingsStore, AFailedSaveIsReportedAsFailure) {
    // The folder does not exist, so the store can hold values in memory but no save can succeed.
    const std::wstring nowhere = dir / L"no such folder\\s.xml";
    qtest::LogTail log;
    CMorvekSettings s(nowhere);
    EXPECT_TRUE(s.SetValue(L"S", L"k", L"v", QOV_SETTINGS_NO_SAVE));
    // Unlike the write before it, this one includes a save, and the result reports that save.
    EXPECT_FALSE(s.SetValue(L"S", L"k2", L"v", 0));
    EXPECT_FALSE(s.Save());
    EXPECT_FALSE(s.ClearSection(L"S"));
    EXPECT_FALSE(s.SetStringArray(L"L", {L"a"}));
    EXPECT_TRUE(log.Has(L"Failed to save settings file: " + nowhere));
    // After the failed saves the writes still count as pending.
    EXPECT_TRUE(s.IsModified());
}

TEST_F(SettingsStore, UnsavedWritesAreSavedWhenTheStoreGoes) {
    {
        // The inner block ends the store's life without a call to Save; its destructor has to
        // write the pending value.
        CMorvekSettings s(file);
        ASSERT_TRUE(s.SetValue(L"S", L"k", L"kept", QOV_SETTINGS_NO_SAVE));
    }
    CMorvekSettings t(file);
    EXPECT_EQ(t.GetString(L"S", L"k"), L"kept");
}

TEST_F(SettingsStore, EngineRefusesWritesWithoutNames) {
    CMorvekSettings s(file);
    qtest::LogTail log;
    EXPECT_FALSE(s.SetValue(L"", L"k", L"v", 0));
    // The line is built from section, dot, key, equals sign and value; it starts with the dot
    // because the section is empty.
    EXPECT_TRUE(log.Has(L"Failed to write string: .k=v!"));
}

// Uses no fixture, since it works on the one store shared by the whole process and not on a
// scratch file. That is why its section is cleared at the end.
TEST(SettingsProcessWide, TheStoreUsesTheDataStoreFileAndTheExFormForwards) {
    CQovComInit com;
    CMorvekSettings& store = MorvekGetSettingsInstance();
    ASSERT_TRUE(store.HasObject());
    EXPECT_EQ(store.GetFileName(), MorvekGetSettingsFileName());
    EXPECT_EQ(MorvekGetSettings(), static_cast<IQovSettingsBase*>(&store));

    CMorvekSettingsEx ex;
    ASSERT_TRUE(ex.SetValue(L"SettingsTest", L"Key", L"via-ex", 0));
    // The write went in through ex and is read through the shared instance, so both must work on
    // the same store.
    EXPECT_EQ(MorvekGetSettings()->GetString(L"SettingsTest", L"Key"), L"via-ex");
    CMorvekSettingsSection section = MorvekGetSettingsSection(L"SettingsTest");
    EXPECT_EQ(section.GetString(L"Key"), L"via-ex");
    EXPECT_TRUE(ex.ClearSection(L"SettingsTest"));
    EXPECT_FALSE(MorvekGetSettingsSection(L"SettingsTest", section));
}

}  // namespace
