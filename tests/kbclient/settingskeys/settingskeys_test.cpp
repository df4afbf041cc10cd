// The typed settings keys over the real settings store. The store is process-wide and lives in the
// data store, so the cases run in children started from a scratch program folder whose data store is
// a scratch folder: each begins without a settings file, or with the one another program of the
// product left, and touches no one else's settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <set>
#include <vector>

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

// The suite a child runs, in a data store of its own; empty in the test program itself.
std::string g_suite;

// The program that starts the children leaves g_suite empty, so there each guarded case skips
// itself and never touches the real settings store. GTEST_SKIP returns from the function it stands
// in, so the macro belongs first in a test body, before any call that reads or writes settings.
#define QOV_IN_SUITE(name) \
    if (g_suite != name) GTEST_SKIP() << "runs in a child with a scratch data store"

// argv[0]: where the child's results go (GoogleTest's XML report).
int RunSuite(const char* suite, int argc, char** argv) {
    // A nonzero exit code is how a child reports trouble before GoogleTest has run;
    // ChildStore::Run expects 0.
    if (argc < 1) return 2;
    g_suite = suite;
    // The filter keeps the child to one suite, for example "InScratchStore.*". Without it the
    // child would also run the SettingsKeys cases, which start children themselves.
    std::string filter = std::string("--gtest_filter=") + suite + ".*";
    std::string output = std::string("--gtest_output=xml:") + argv[0];
    // GoogleTest takes an ordinary argument vector: the first entry stands for the program name
    // and is not read as a flag, and the null at the end is not counted in n. The strings are
    // named locals because InitGoogleTest needs writable pointers that stay valid, and it removes
    // the flags it recognizes from args.
    std::string self = "child";
    char* args[] = {self.data(), filter.data(), output.data(), nullptr};
    int n = 3;
    ::testing::InitGoogleTest(&n, args);
    // Declared outside the tests so that COM stays initialized for the whole run and is left only
    // after the last case has finished.
    CQovComInit com;
    return RUN_ALL_TESTS();
}

// Three names have to agree: the child name passed to ChildStore::Run, the suite given here, and
// the suite in the TEST and QOV_IN_SUITE lines. If the suite here is misspelled, the filter
// matches nothing and GoogleTest still exits with 0; only the test count checked in Run shows it.
QOV_TEST_CHILD(scratch_store) { return RunSuite("InScratchStore", argc, argv); }
QOV_TEST_CHILD(setters_store) { return RunSuite("InSetterStore", argc, argv); }
QOV_TEST_CHILD(shared_store) { return RunSuite("InSharedStore", argc, argv); }

// Reads the text as the store holds it, past the typed getters, so a test can tell what a setter
// wrote from what a getter makes of it.
std::wstring Raw(const wchar_t* section, const wchar_t* key) {
    std::wstring value;
    MorvekGetSettings()->GetValue(section, key, value);
    return value;
}
// Stores texts the typed setters could not produce, such as "abc" for a number. ASSERT_TRUE needs
// a void function and leaves only this helper, so after a failed write the calling test goes on
// and its next check runs against the old value.
void SetRaw(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    ASSERT_TRUE(MorvekGetSettings()->SetValue(section, key, value, 0));
}

// Each accessor pair with its default and, for the others, the value the shared settings fixture
// holds (booleans there hold the other value). Where each pair keeps its value is the fixture's.
#define QOV_PAIR(name) #name, &MorvekGet##name, &MorvekSet##name
// One row drives several tests: defaults in an empty store, a round trip, writing the shared file
// and reading it. The function pointer types are exact, so a pair with another signature does not
// fit this table.
struct BoolKey {
    const char* name;
    BOOL (*get)();
    BOOL (*set)(BOOL);
    BOOL def;
};
// A row added here also needs its entry in the shared fixture, holding the opposite of def;
// otherwise the entry count and the comparison of the written file fail.
const BoolKey kBoolKeys[] = {
    {QOV_PAIR(SyncEnabled), TRUE},        {QOV_PAIR(ShowResult), FALSE},
    {QOV_PAIR(Https), FALSE},             {QOV_PAIR(UseTemplate), FALSE},
    {QOV_PAIR(ImageViewEnable), TRUE},    {QOV_PAIR(UseDefaultBrowser), FALSE},
    {QOV_PAIR(ShowShareView), TRUE},      {QOV_PAIR(ShowWeekNumbers), TRUE},
    {QOV_PAIR(AutoShow), TRUE},           {QOV_PAIR(OnTop), TRUE},
    {QOV_PAIR(EditDocumentAsDefault), FALSE}, {QOV_PAIR(CloseToTray), TRUE},
    {QOV_PAIR(EnableGlobalPlugins), TRUE},    {QOV_PAIR(StatusBarVisible), TRUE},
    {QOV_PAIR(AutoLocateNote), TRUE},     {QOV_PAIR(IncludeSubFolders), FALSE},
    {QOV_PAIR(IncludeChildTags), FALSE},  {QOV_PAIR(TagsAnd), TRUE},
    {QOV_PAIR(HScrollBar), FALSE},        {QOV_PAIR(SingleExpand), FALSE},
    {QOV_PAIR(PromptSave), TRUE},         {QOV_PAIR(AutoSaveDocument), TRUE},
    {QOV_PAIR(UsingOle), FALSE},          {QOV_PAIR(EditNoteWithHtmlEditor), FALSE},
    {QOV_PAIR(SingleApp), TRUE},          {QOV_PAIR(DefaultReadMode), TRUE},
    {QOV_PAIR(DefaultInNewTab), FALSE},   {QOV_PAIR(GUIDAsDocumentFileName), FALSE},
    {QOV_PAIR(ConvertToHTML), TRUE},      {QOV_PAIR(UseOffice), TRUE},
};

// shared has to differ from def, or a getter that ignores the file and returns its default would
// pass. For SyncMinutes it also has to lie within the range the getter allows: 90 comes back as
// 90, while 20000 would come back as 10080.
struct IntKey {
    const char* name;
    int (*get)();
    BOOL (*set)(int);
    int def, shared;
};
const IntKey kIntKeys[] = {
    {QOV_PAIR(SyncMinutes), 15, 90},
    {QOV_PAIR(SaveDestination), 2, 1},
    {QOV_PAIR(AutoSaveMinutes), 3, 10},
};

// def is also what an empty stored text must read as, so a row whose getter returns a stored empty
// text unchanged can only have an empty def, as LastUserName does.
struct TextKey {
    const char* name;
    std::wstring (*get)();
    BOOL (*set)(const std::wstring&);
    std::wstring def, shared;
};
const TextKey kTextKeys[] = {
    {QOV_PAIR(ExplorerDoubleClickAction), L"NewNote", L"OpenNote"},
    {QOV_PAIR(LastUserName), L"", L"anna"},
};
#undef QOV_PAIR

std::wstring SharedFixture() { return qtest::FixturePath(L"settings\\shared-settings.xml"); }

// Every section, key and value of a settings file, as "section/key=value".
std::set<std::wstring> Entries(const std::string& bytes) {
    std::wstring text;
    // The bytes FF FE mark UTF-16 little-endian. They are skipped and the rest is taken two bytes
    // to a character: 8 bytes give (8 - 2) / 2 = 3 characters. Anything else is read as UTF-8, so
    // the fixture and the written file may differ in encoding and still compare equal.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / sizeof(wchar_t));
    else
        text = wstr::FromUtf8(bytes);
    // A set drops order and exact repeats, so two files that list the same entries in a different
    // order are equal here. One key with two values gives two entries.
    std::set<std::wstring> entries;
    // Either group 1 matches, for a section, or groups 2 and 3 do, for a key and its value. Values
    // stay as they are written in the XML, with escapes not decoded, and an empty value matches
    // too. A tag with further attributes or other spacing is not found.
    const std::wregex item(L"<section name=\"([^\"]*)\">|<key name=\"([^\"]*)\">([^<]*)</key>");
    std::wstring section;
    for (std::wsregex_iterator it(text.begin(), text.end(), item), end; it != end; ++it) {
        // Keys carry no section name of their own, so the last section tag seen is remembered. The
        // tag of section "Sync" followed by key "SyncMinutes" with the text 90 gives
        // "Sync/SyncMinutes=90".
        if ((*it)[1].matched) section = (*it)[1];
        else entries.insert(section + L"/" + (*it)[2].str() + L"=" + (*it)[3].str());
    }
    return entries;
}

// First: the settings file does not exist yet.
TEST(InScratchStore, WithoutASettingsFileEveryGetterGivesItsDefault) {
    QOV_IN_SUITE("InScratchStore");
    // GoogleTest runs the cases of a suite in the order they are defined, and all of them share
    // the child's one store. A case that writes a setting and is placed above this one would break
    // this check.
    ASSERT_FALSE(qtest::FileExists(MorvekGetSettingsFileName()));
    for (const BoolKey& k : kBoolKeys) EXPECT_EQ(k.get(), k.def) << k.name;
    for (const IntKey& k : kIntKeys) EXPECT_EQ(k.get(), k.def) << k.name;
    for (const TextKey& k : kTextKeys) EXPECT_EQ(k.get(), k.def) << k.name;
    // This default depends on the folder the child runs from, so it is computed here and has no
    // row in kTextKeys.
    EXPECT_EQ(MorvekGetDefaultTemplate(), QovGetAppPath() + L"templates\\display\\default.voq");
    // With nothing stored, the one-argument form falls back to "NoAction"; the second argument of
    // the other form replaces that fallback.
    EXPECT_EQ(MorvekGetUserAction(L"Paste"), L"NoAction");
    EXPECT_EQ(MorvekGetUserAction(L"Paste", L"Ask"), L"Ask");
    EXPECT_EQ(MorvekGetEditorOptionsCommandLine(), L"/TabAsSpace=1 /TabSize=4 /TabText= /EnterInsertDiv=1");
    const CQovDateTime firstWeek = MorvekGetFirstWeek();
    EXPECT_EQ(firstWeek, CQovDateTime(QovGetCurrentTime().GetYear(), 1, 1, 0, 0, 0));
}

TEST(InScratchStore, AnyNonZeroIsTrueAndAnEmptyTextIsTheDefault) {
    QOV_IN_SUITE("InScratchStore");
    for (const BoolKey& k : kBoolKeys) {
        SCOPED_TRACE(k.name);
        // Sets the opposite of the default: 0 where it is TRUE, 5 where it is FALSE. The getter is
        // compared with !k.def, which is 0 or 1, so a stored 5 has to come back as exactly 1 and
        // not merely as nonzero.
        ASSERT_TRUE(k.set(k.def ? 0 : 5));
        EXPECT_EQ(k.get(), !k.def);
        ASSERT_TRUE(k.set(k.def));
        EXPECT_EQ(k.get(), k.def);
    }
    for (const TextKey& k : kTextKeys) {
        SCOPED_TRACE(k.name);
        // Blanks at both ends, "=", ";" and a character outside the ANSI range must all survive
        // the store; a getter or setter that trims would fail here. The blank after \x4E2D also
        // ends the hex escape.
        ASSERT_TRUE(k.set(L"  odd = text; \x4E2D "));
        EXPECT_EQ(k.get(), L"  odd = text; \x4E2D ");
        // An empty text cannot be told from a missing one: after storing "" the double-click
        // action reads as "NewNote" again.
        ASSERT_TRUE(k.set(L""));
        EXPECT_EQ(k.get(), k.def);
    }
    // A stored action wins over the fallback the caller passes.
    ASSERT_TRUE(MorvekSetUserAction(L"Paste", L"AsText"));
    EXPECT_EQ(MorvekGetUserAction(L"Paste", L"Ask"), L"AsText");
}

// In a fresh store: every setter with the shared fixture's value; the file, copied before the
// child ends, must then hold exactly what the fixture holds.
TEST(InSetterStore, EverySetterWritesTheKeyTheOtherProgramsRead) {
    QOV_IN_SUITE("InSetterStore");
    // The parent compares texts, so the 5 has to be normalized before it reaches the file. A
    // stored "5" would be reported twice, as a missing "=1" entry and as an extra "=5" entry.
    for (const BoolKey& k : kBoolKeys) ASSERT_TRUE(k.set(k.def ? 0 : 5)) << k.name;  // stored as "1"
    for (const IntKey& k : kIntKeys) ASSERT_TRUE(k.set(k.shared)) << k.name;
    for (const TextKey& k : kTextKeys) ASSERT_TRUE(k.set(k.shared)) << k.name;
    // This action and the default editor have no row in the tables; they are the 2 that the parent
    // test adds to the table sizes when it counts the fixture's entries.
    ASSERT_TRUE(MorvekSetUserAction(L"Paste", L"AsText"));
    ASSERT_TRUE(MorvekSetDefaultEditor(L"notepad.exe"));
    // Saved at once: no Save, and the store is still alive.
    ASSERT_TRUE(::CopyFileW(MorvekGetSettingsFileName().c_str(), (QovGetAppPath() + L"written.xml").c_str(), FALSE));
}

// In a store that holds the shared fixture: every getter reads its value.
TEST(InSharedStore, EveryGetterReadsWhatAnotherProgramStored) {
    QOV_IN_SUITE("InSharedStore");
    // The fixture holds the opposite of every boolean default, so a getter looking under a wrong
    // section or key falls back to its default and fails.
    for (const BoolKey& k : kBoolKeys) EXPECT_EQ(k.get(), !k.def) << k.name;
    for (const IntKey& k : kIntKeys) EXPECT_EQ(k.get(), k.shared) << k.name;
    for (const TextKey& k : kTextKeys) EXPECT_EQ(k.get(), k.shared) << k.name;
    EXPECT_EQ(MorvekGetUserAction(L"Paste"), L"AsText");
}

TEST(InScratchStore, SyncMinutesStayWithinAMinuteAndAWeek) {
    QOV_IN_SUITE("InScratchStore");
    // The bounds are 1 and 7 * 24 * 60 = 10080 minutes. Only an empty text gives the default of
    // 15; "0", negative numbers and text that is no number end at 1. "99999999999" does not fit an
    // int and must still end at the upper bound, not wrap around to some other value.
    const struct {
        const wchar_t* stored;
        int minutes;
    } cases[] = {{L"", 15},      {L"0", 1},         {L"-5", 1},        {L"-2147483648", 1}, {L"1", 1},
                 {L"90", 90},    {L"10080", 10080}, {L"10081", 10080}, {L"99999999999", 10080},
                 {L"abc", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(c.stored));
        // Written as text because the typed setter takes an int and could not store most of these
        // cases.
        SetRaw(L"Sync", L"SyncMinutes", c.stored);
        EXPECT_EQ(MorvekGetSyncMinutes(), c.minutes);
    }
}

TEST(InScratchStore, FirstWeekIsThatDayOfTheCurrentYear) {
    QOV_IN_SUITE("InScratchStore");
    // The getter keeps month and day from the store but takes the year from the clock, so the
    // expected dates are built from the current time.
    const CQovDateTime now = QovGetCurrentTime();
    const int year = now.GetYear();
    // The time of day is dropped as well: "2023-07-15 08:30:00" is expected as 15 July of this
    // year at 00:00:00.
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
    // The setter cuts the time before storing but keeps the year 2025 in the file, although the
    // getter replaces the year when it reads.
    ASSERT_TRUE(MorvekSetFirstWeek(CQovDateTime(2025, 3, 4, 13, 14, 15)));
    EXPECT_EQ(Raw(L"Calendar", L"FirstWeek"), L"2025-03-04 00:00:00");
}

TEST(InScratchStore, DefaultTemplateOnlyForAnExistingFile) {
    QOV_IN_SUITE("InScratchStore");
    qtest::ScratchDir dir(L"tpl");
    const std::wstring file = dir / L"mine.voq";
    // The file has to exist before the setter is called. Its content is no real template, which
    // shows that the setter does not look inside.
    ASSERT_TRUE(qtest::WriteBytes(file, "x"));
    ASSERT_TRUE(MorvekSetDefaultTemplate(file));
    EXPECT_EQ(MorvekGetDefaultTemplate(), file);
    // A refused setter returns FALSE and leaves the stored value alone, which the last line of
    // this test confirms.
    EXPECT_FALSE(MorvekSetDefaultTemplate(dir / L"missing.voq"));
    EXPECT_FALSE(MorvekSetDefaultTemplate(dir.Path()));  // a folder is no template
    EXPECT_EQ(MorvekGetDefaultTemplate(), file);
}

TEST(InScratchStore, EditorOptionsFromTheirKeys) {
    QOV_IN_SUITE("InScratchStore");
    SetRaw(L"Editor", L"TabAsSpace", L"0");
    SetRaw(L"Editor", L"TabSize", L"8");
    SetRaw(L"Editor", L"TabText", L"--");
    // EnterInsertDiv is treated as a boolean, so 7 shows up as 1 in the line, while TabSize is
    // passed on as the number it is.
    SetRaw(L"Editor", L"EnterInsertDiv", L"7");
    EXPECT_EQ(MorvekGetEditorOptionsCommandLine(), L"/TabAsSpace=0 /TabSize=8 /TabText=-- /EnterInsertDiv=1");
}

// A scratch program folder whose data store is a scratch folder, for one suite of child tests.
class ChildStore {
public:
    // Both steps have to be done before Run: the program folder gets its copy of the core library,
    // and the registry value under the scratch product key points the data store to the scratch
    // folder. EXPECT is used because the ASSERT macros return a value-less return and cannot stand
    // in a constructor.
    ChildStore() {
        EXPECT_TRUE(::CopyFileW((qtest::ProgramFolder() + L"MorvekCore.dll").c_str(),
                                (app.Folder() + L"MorvekCore.dll").c_str(), FALSE));
        EXPECT_TRUE(QovWriteRegString(HKEY_CURRENT_USER, app.ProductKey().c_str(), L"DataStore", store.Path().c_str()));
    }
    std::wstring SettingsFile() const { return store.Path() + L"QovKbKeys.xml"; }
    // Runs the child; every test of its suite must have run and passed.
    void Run(const char* child, int tests) {
        // The report is read before any check so that each failure message can show it; what
        // failed inside the child is otherwise not visible here.
        const int code = app.Run(child);
        const std::string report = qtest::ReadBytes(app.Folder() + L"report.txt");
        EXPECT_EQ(code, 0) << report;
        // An exit code of 0 is not enough, because GoogleTest also returns it when the filter
        // selects no test. The count in the report proves that the whole suite was there.
        EXPECT_NE(report.find("tests=\"" + std::to_string(tests) + "\""), std::string::npos) << report;
        EXPECT_EQ(report.find("<failure"), std::string::npos) << report;
    }

    qtest::ScratchApp app{L"QovTest", L"QovKbKeys"};
    qtest::ScratchDir store{L"store"};
};

TEST(SettingsKeys, RunInAScratchStore) {
    ChildStore child;
    // 6 is the number of InScratchStore cases; it has to be raised when a case is added.
    child.Run("scratch_store", 6);
    EXPECT_TRUE(qtest::FileExists(child.SettingsFile()));
}

TEST(SettingsKeys, SettersWriteTheFileTheOtherProgramsRead) {
    ChildStore child;
    child.Run("setters_store", 1);
    const std::set<std::wstring> shared = Entries(qtest::ReadBytes(SharedFixture()));
    // 30 booleans, 3 numbers, 2 texts and the 2 single settings make 37 entries. The check also
    // guards the comparison below: if the pattern in Entries matched nothing, both sets would be
    // empty and look equal.
    ASSERT_EQ(shared.size(), std::size(kBoolKeys) + std::size(kIntKeys) + std::size(kTextKeys) + 2);
    const std::set<std::wstring> written = Entries(qtest::ReadBytes(child.app.Folder() + L"written.xml"));
    std::vector<std::wstring> missing, extra;
    // set_difference needs sorted input, which std::set gives. A key with a wrong value turns up
    // in both lists, once with the expected text and once with the written one.
    std::set_difference(shared.begin(), shared.end(), written.begin(), written.end(), std::back_inserter(missing));
    std::set_difference(written.begin(), written.end(), shared.begin(), shared.end(), std::back_inserter(extra));
    for (const std::wstring& e : missing) ADD_FAILURE() << "not written: " << wstr::ToUtf8(e);
    for (const std::wstring& e : extra) ADD_FAILURE() << "written but read by no one: " << wstr::ToUtf8(e);
}

TEST(SettingsKeys, GettersReadTheFileAnotherProgramWrote) {
    ChildStore child;
    // The fixture has to be in place before the child starts, since the child's getters are
    // checked against it from the first call on.
    ASSERT_TRUE(::CopyFileW(SharedFixture().c_str(), child.SettingsFile().c_str(), FALSE));
    child.Run("shared_store", 1);
}

TEST(SettingsKeys, FullTextSearchTypeTexts) {
    // Names match without regard to case but otherwise in full: "Windows Search" with a blank is
    // unknown. Unknown and empty texts both give 3.
    const struct {
        const wchar_t* text;
        int type;
    } fromText[] = {{L"None", 0},          {L"none", 0},   {L"windowssearch", 1}, {L"WINDOWSSEARCH", 1},
                    {L"GoogleDesktop", 2}, {L"Qov", 3},    {L"", 3},              {L"Windows Search", 3}};
    for (const auto& c : fromText) EXPECT_EQ(MorvekFullTextSearchTypeFromText(c.text), c.type) << wstr::ToUtf8(c.text);
    // Numbers outside 0 to 3 become "Qov", so 9 turned into text and back gives 3.
    const struct {
        int type;
        const wchar_t* text;
    } toText[] = {{0, L"None"}, {1, L"WindowsSearch"}, {2, L"GoogleDesktop"}, {3, L"Qov"}, {-1, L"Qov"}, {9, L"Qov"}};
    for (const auto& c : toText) EXPECT_EQ(MorvekFullTextSearchTypeToText(c.type), c.text) << c.type;
}

TEST(SettingsKeys, FullTextSearchTypeIsAMetaValueOfTheKnowledgeBase) {
    // Declared before db, so COM is left only after the database object has been destroyed.
    CQovComInit com;
    // No database gives 0, which is "None"; an open one without a stored value gives 3 below. The
    // two cases must not be merged.
    EXPECT_EQ(MorvekGetFullTextSearchType(nullptr), 0);
    EXPECT_FALSE(MorvekSetFullTextSearchType(nullptr, 1));
    qtest::ScratchDir dir(L"fts");
    CMorvekDatabaseEx db;
    ASSERT_TRUE(db.Open(dir / L"kb\\", L"pw"));
    EXPECT_EQ(MorvekGetFullTextSearchType(&db), 3);  // no value yet
    ASSERT_TRUE(MorvekSetFullTextSearchType(&db, 1));
    EXPECT_EQ(db.GetMeta(L"FullTextSearch", L"Type"), L"WindowsSearch");
    EXPECT_EQ(MorvekGetFullTextSearchType(&db), 1);
    // 7 is no known type. It is accepted and stored as "Qov", so what is kept is a name and never
    // the bare number.
    ASSERT_TRUE(MorvekSetFullTextSearchType(&db, 7));
    EXPECT_EQ(db.GetMeta(L"FullTextSearch", L"Type"), L"Qov");
    // Written past the typed setter and in lower case, to show that the getter also reads the
    // stored name without regard to case.
    ASSERT_TRUE(db.SetMeta(L"FullTextSearch", L"Type", L"googledesktop"));
    EXPECT_EQ(MorvekGetFullTextSearchType(&db), 2);
    db.Close();
}

}  // namespace
