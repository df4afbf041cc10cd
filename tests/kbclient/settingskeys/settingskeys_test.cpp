// The typed settings keys over the real settings store. The store is process-wide and lives in the
// data store, so the cases run in a child started from a scratch program folder whose data store is a
// scratch folder: they begin without a settings file and touch no one else's settings.
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/QovDataStore.h"
#include "foundation/QovPath.h"
#include "foundation/QovRegistry.h"
#include "foundation/QovSettings.h"
#include "kbclient/MorvekDatabaseEx.h"
#include "kbclient/MorvekSettingsKeys.h"
#include "tests/support/scratch_app.h"
#include "tests/support/test_child.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

bool g_inScratchStore = false;

#define QOV_SCRATCH_STORE_ONLY() \
    if (!g_inScratchStore) GTEST_SKIP() << "runs in the scratch-store child"

// argv[0]: where the child's results go (GoogleTest's XML report).
QOV_TEST_CHILD(scratch_store) {
    if (argc < 1) return 2;
    g_inScratchStore = true;
    std::string filter = "--gtest_filter=InScratchStore.*";
    std::string output = std::string("--gtest_output=xml:") + argv[0];
    std::string self = "child";
    char* args[] = {self.data(), filter.data(), output.data(), nullptr};
    int n = 3;
    ::testing::InitGoogleTest(&n, args);
    CQovComInit com;
    return RUN_ALL_TESTS();
}

std::wstring Raw(const wchar_t* section, const wchar_t* key) {
    std::wstring value;
    MorvekGetSettings()->GetValue(section, key, value);
    return value;
}
void SetRaw(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    ASSERT_TRUE(MorvekGetSettings()->SetValue(section, key, value, 0));
}

struct BoolKey {
    const wchar_t* section;
    const wchar_t* key;
    BOOL def;
    BOOL (*get)();
    BOOL (*set)(BOOL);
};

#define QOV_BOOL_KEY(section, key, def, name) {L"" section, L"" key, def, &MorvekGet##name, &MorvekSet##name}
const BoolKey kBoolKeys[] = {
    QOV_BOOL_KEY("Sync", "SyncEnabled", TRUE, SyncEnabled),
    QOV_BOOL_KEY("Sync", "ShowResult", FALSE, ShowResult),
    QOV_BOOL_KEY("Sync", "Https", FALSE, Https),
    QOV_BOOL_KEY("DisplayTemplate", "UseTemplate", FALSE, UseTemplate),
    QOV_BOOL_KEY("ImageView", "Enable", TRUE, ImageViewEnable),
    QOV_BOOL_KEY("DocumentView", "UseDefaultBrowser", FALSE, UseDefaultBrowser),
    QOV_BOOL_KEY("WebCapture", "ShowShareView", TRUE, ShowShareView),
    QOV_BOOL_KEY("Calendar", "ShowWeekNumbers", TRUE, ShowWeekNumbers),
    QOV_BOOL_KEY("AttachmentsView", "AutoShow", TRUE, AutoShow),
    QOV_BOOL_KEY("AttachmentsView", "OnTop", TRUE, OnTop),
    QOV_BOOL_KEY("QovExplorer", "EditDocumentAsDefault", FALSE, EditDocumentAsDefault),
    QOV_BOOL_KEY("QovExplorer", "CloseToTray", TRUE, CloseToTray),
    QOV_BOOL_KEY("QovExplorer", "EnableGlobalPlugins", TRUE, EnableGlobalPlugins),
    QOV_BOOL_KEY("QovExplorer", "StatusBarVisible", TRUE, StatusBarVisible),
    QOV_BOOL_KEY("QovExplorer", "AutoLocateNote", TRUE, AutoLocateNote),
    QOV_BOOL_KEY("CategoryTreeCtrl", "IncludeSubFolders", FALSE, IncludeSubFolders),
    QOV_BOOL_KEY("CategoryTreeCtrl", "IncludeChildTags", FALSE, IncludeChildTags),
    QOV_BOOL_KEY("CategoryTreeCtrl", "TagsAnd", TRUE, TagsAnd),
    QOV_BOOL_KEY("CategoryTreeCtrl", "HScrollBar", FALSE, HScrollBar),
    QOV_BOOL_KEY("CategoryTreeCtrl", "SingleExpand", FALSE, SingleExpand),
    QOV_BOOL_KEY("Editor", "PromptSave", TRUE, PromptSave),
    QOV_BOOL_KEY("Editor", "AutoSaveDocument", TRUE, AutoSaveDocument),
    QOV_BOOL_KEY("Explorer", "UsingOle", FALSE, UsingOle),
    QOV_BOOL_KEY("EditDocument", "EditNoteWithHtmlEditor", FALSE, EditNoteWithHtmlEditor),
    QOV_BOOL_KEY("Common", "SingleApp", TRUE, SingleApp),
    QOV_BOOL_KEY("Common", "DefaultReadMode", TRUE, DefaultReadMode),
    QOV_BOOL_KEY("Common", "DefaultInNewTab", FALSE, DefaultInNewTab),
    QOV_BOOL_KEY("Globals", "GUIDAsDocumentFileName", FALSE, GUIDAsDocumentFileName),
    QOV_BOOL_KEY("Import", "ConvertToHTML", TRUE, ConvertToHTML),
    QOV_BOOL_KEY("Import", "UseOffice", TRUE, UseOffice),
};
#undef QOV_BOOL_KEY

struct IntKey {
    const wchar_t* section;
    const wchar_t* key;
    int def;
    int (*get)();
    BOOL (*set)(int);
};
const IntKey kIntKeys[] = {
    {L"Sync", L"SyncMinutes", 15, &MorvekGetSyncMinutes, &MorvekSetSyncMinutes},
    {L"QovExplorer", L"SaveDestination", 2, &MorvekGetSaveDestination, &MorvekSetSaveDestination},
    {L"Editor", L"AutoSaveMinutes", 3, &MorvekGetAutoSaveMinutes, &MorvekSetAutoSaveMinutes},
};

struct TextKey {
    const wchar_t* section;
    const wchar_t* key;
    std::wstring def;
    std::wstring (*get)();
    BOOL (*set)(const std::wstring&);
};
const TextKey kTextKeys[] = {
    {L"QovExplorer", L"DoubleClickAction", L"NewNote", &MorvekGetExplorerDoubleClickAction,
     &MorvekSetExplorerDoubleClickAction},
    {L"Common", L"LastUserName", L"", &MorvekGetLastUserName, &MorvekSetLastUserName},
};

// First: the settings file does not exist yet.
TEST(InScratchStore, WithoutASettingsFileEveryGetterGivesItsDefault) {
    QOV_SCRATCH_STORE_ONLY();
    ASSERT_FALSE(qtest::FileExists(MorvekGetSettingsFileName()));
    for (const BoolKey& k : kBoolKeys) EXPECT_EQ(k.get(), k.def) << wstr::ToUtf8(k.key);
    for (const IntKey& k : kIntKeys) EXPECT_EQ(k.get(), k.def) << wstr::ToUtf8(k.key);
    for (const TextKey& k : kTextKeys) EXPECT_EQ(k.get(), k.def) << wstr::ToUtf8(k.key);
    EXPECT_EQ(MorvekGetDefaultTemplate(), QovGetAppPath() + L"templates\\display\\default.voq");
    EXPECT_EQ(MorvekGetUserAction(L"Paste"), L"NoAction");
    EXPECT_EQ(MorvekGetUserAction(L"Paste", L"Ask"), L"Ask");
    EXPECT_EQ(MorvekGetEditorOptionsCommandLine(), L"/TabAsSpace=1 /TabSize=4 /TabText= /EnterInsertDiv=1");
    const CQovDateTime firstWeek = MorvekGetFirstWeek();
    EXPECT_EQ(firstWeek, CQovDateTime(QovGetCurrentTime().GetYear(), 1, 1, 0, 0, 0));
}

TEST(InScratchStore, EachPairWritesItsOwnKeyAndSavesAtOnce) {
    QOV_SCRATCH_STORE_ONLY();
    for (const BoolKey& k : kBoolKeys) {
        SCOPED_TRACE(wstr::ToUtf8(std::wstring(k.section) + L"." + k.key));
        ASSERT_TRUE(k.set(!k.def));
        EXPECT_EQ(Raw(k.section, k.key), k.def ? L"0" : L"1");
        EXPECT_EQ(k.get(), !k.def);
        ASSERT_TRUE(k.set(k.def ? 5 : 0));  // any non-zero value is stored as "1"
        EXPECT_EQ(Raw(k.section, k.key), k.def ? L"1" : L"0");
        SetRaw(k.section, k.key, L"");
        EXPECT_EQ(k.get(), k.def);
    }
    for (const IntKey& k : kIntKeys) {
        SCOPED_TRACE(wstr::ToUtf8(k.key));
        ASSERT_TRUE(k.set(42));
        EXPECT_EQ(Raw(k.section, k.key), L"42");
        EXPECT_EQ(k.get(), 42);
    }
    for (const TextKey& k : kTextKeys) {
        SCOPED_TRACE(wstr::ToUtf8(k.key));
        ASSERT_TRUE(k.set(L"  odd = text; \x4E2D "));
        EXPECT_EQ(k.get(), L"  odd = text; \x4E2D ");
    }
    ASSERT_TRUE(MorvekSetUserAction(L"Paste", L"AsText"));
    EXPECT_EQ(Raw(L"UserActions", L"Paste"), L"AsText");
    EXPECT_EQ(MorvekGetUserAction(L"Paste", L"Ask"), L"AsText");
    ASSERT_TRUE(MorvekSetDefaultEditor(L"notepad.exe"));
    EXPECT_EQ(Raw(L"Editor", L"DefaultEditor2"), L"notepad.exe");

    // Saved without an explicit Save: a second reader of the file sees the values.
    CMorvekSettings reader(MorvekGetSettingsFileName());
    EXPECT_EQ(reader.GetString(L"Sync", L"SyncMinutes"), L"42");
    EXPECT_EQ(reader.GetString(L"UserActions", L"Paste"), L"AsText");
}

TEST(InScratchStore, SyncMinutesStayWithinAMinuteAndAWeek) {
    QOV_SCRATCH_STORE_ONLY();
    const struct {
        const wchar_t* stored;
        int minutes;
    } cases[] = {{L"", 15},      {L"0", 1},         {L"-5", 1},        {L"-2147483648", 1}, {L"1", 1},
                 {L"90", 90},    {L"10080", 10080}, {L"10081", 10080}, {L"99999999999", 10080},
                 {L"abc", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(c.stored));
        SetRaw(L"Sync", L"SyncMinutes", c.stored);
        EXPECT_EQ(MorvekGetSyncMinutes(), c.minutes);
    }
}

TEST(InScratchStore, FirstWeekIsThatDayOfTheCurrentYear) {
    QOV_SCRATCH_STORE_ONLY();
    const CQovDateTime now = QovGetCurrentTime();
    const int year = now.GetYear();
    const struct {
        const wchar_t* stored;
        int month, day;
    } cases[] = {
        {L"2024-02-29 10:11:12", 2, 28},  // leap day: 28 February, leap year or not
        {L"2023-07-15 08:30:00", 7, 15},
        {L"1990-12-31 23:59:59", 12, 31},
        {L"", 1, 1},
        {L"not a date", now.GetMonth(), now.GetDay()},  // read as now
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(c.stored));
        SetRaw(L"Calendar", L"FirstWeek", c.stored);
        EXPECT_EQ(MorvekGetFirstWeek(), CQovDateTime(year, c.month, c.day, 0, 0, 0));
    }
    ASSERT_TRUE(MorvekSetFirstWeek(CQovDateTime(2025, 3, 4, 13, 14, 15)));
    EXPECT_EQ(Raw(L"Calendar", L"FirstWeek"), L"2025-03-04 00:00:00");
}

TEST(InScratchStore, DefaultTemplateOnlyForAnExistingFile) {
    QOV_SCRATCH_STORE_ONLY();
    qtest::ScratchDir dir(L"tpl");
    const std::wstring file = dir / L"mine.voq";
    ASSERT_TRUE(qtest::WriteBytes(file, "x"));
    ASSERT_TRUE(MorvekSetDefaultTemplate(file));
    EXPECT_EQ(MorvekGetDefaultTemplate(), file);
    EXPECT_FALSE(MorvekSetDefaultTemplate(dir / L"missing.voq"));
    EXPECT_FALSE(MorvekSetDefaultTemplate(dir.Path()));  // a folder is no template
    EXPECT_EQ(MorvekGetDefaultTemplate(), file);
}

TEST(InScratchStore, EditorOptionsFromTheirKeys) {
    QOV_SCRATCH_STORE_ONLY();
    SetRaw(L"Editor", L"TabAsSpace", L"0");
    SetRaw(L"Editor", L"TabSize", L"8");
    SetRaw(L"Editor", L"TabText", L"--");
    SetRaw(L"Editor", L"EnterInsertDiv", L"7");
    EXPECT_EQ(MorvekGetEditorOptionsCommandLine(), L"/TabAsSpace=0 /TabSize=8 /TabText=-- /EnterInsertDiv=1");
}

TEST(SettingsKeys, RunInAScratchStore) {
    qtest::ScratchApp app(L"QovTest", L"QovKbKeys");
    qtest::ScratchDir store(L"store");
    ASSERT_TRUE(::CopyFileW((qtest::ProgramFolder() + L"MorvekCore.dll").c_str(),
                            (app.Folder() + L"MorvekCore.dll").c_str(), FALSE));
    ASSERT_TRUE(QovWriteRegString(HKEY_CURRENT_USER, app.ProductKey().c_str(), L"DataStore", store.Path().c_str()));
    const int code = app.Run("scratch_store");
    const std::string report = qtest::ReadBytes(app.Folder() + L"report.txt");
    EXPECT_EQ(code, 0) << report;
    EXPECT_NE(report.find("tests=\"6\""), std::string::npos) << report;
    EXPECT_EQ(report.find("<failure"), std::string::npos) << report;
    EXPECT_TRUE(qtest::FileExists(store.Path() + L"QovKbKeys.xml"));
}

TEST(SettingsKeys, FullTextSearchTypeTexts) {
    const struct {
        const wchar_t* text;
        int type;
    } fromText[] = {{L"None", 0},          {L"none", 0},   {L"windowssearch", 1}, {L"WINDOWSSEARCH", 1},
                    {L"GoogleDesktop", 2}, {L"Qov", 3},    {L"", 3},              {L"Windows Search", 3}};
    for (const auto& c : fromText) EXPECT_EQ(MorvekFullTextSearchTypeFromText(c.text), c.type) << wstr::ToUtf8(c.text);
    const struct {
        int type;
        const wchar_t* text;
    } toText[] = {{0, L"None"}, {1, L"WindowsSearch"}, {2, L"GoogleDesktop"}, {3, L"Qov"}, {-1, L"Qov"}, {9, L"Qov"}};
    for (const auto& c : toText) EXPECT_EQ(MorvekFullTextSearchTypeToText(c.type), c.text) << c.type;
}

TEST(SettingsKeys, FullTextSearchTypeIsAMetaValueOfTheKnowledgeBase) {
    CQovComInit com;
    EXPECT_EQ(MorvekGetFullTextSearchType(nullptr), 0);
    EXPECT_FALSE(MorvekSetFullTextSearchType(nullptr, 1));
    qtest::ScratchDir dir(L"fts");
    CMorvekDatabaseEx db;
    ASSERT_TRUE(db.Open(dir / L"kb\\", L"pw"));
    EXPECT_EQ(MorvekGetFullTextSearchType(&db), 3);  // no value yet
    ASSERT_TRUE(MorvekSetFullTextSearchType(&db, 1));
    EXPECT_EQ(db.GetMeta(L"FullTextSearch", L"Type"), L"WindowsSearch");
    EXPECT_EQ(MorvekGetFullTextSearchType(&db), 1);
    ASSERT_TRUE(MorvekSetFullTextSearchType(&db, 7));
    EXPECT_EQ(db.GetMeta(L"FullTextSearch", L"Type"), L"Qov");
    ASSERT_TRUE(db.SetMeta(L"FullTextSearch", L"Type", L"googledesktop"));
    EXPECT_EQ(MorvekGetFullTextSearchType(&db), 2);
    db.Close();
}

}  // namespace
