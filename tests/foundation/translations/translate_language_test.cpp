// The user-interface language, the language folder and loading at start. Tests that need another
// program folder copy this program there under the name Tasks.exe and run it as a child.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/QovPath.h"
#include "foundation/QovRegistry.h"
#include "foundation/QovStringList.h"
#include "foundation/QovTranslate.h"
#include "tests/support/test_child.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

// The registry value that holds the chosen language. The child programs read it too, which is how
// a test passes a language to them.
const wchar_t kLcid[] = L"LCID";

std::wstring Key() { return QovGetRegKeyPath(); }

// Restores the registry's language whatever a test wrote.
class UILanguage : public ::testing::Test {
protected:
    // Runs after a failed assertion as well, so a language set by one test cannot leak into the
    // next test or stay in the user's registry.
    void TearDown() override { QovDeleteRegValue(HKEY_CURRENT_USER, Key().c_str(), kLcid); }
};

// Gives decimal numbers with commas between them and none at the end; an empty list gives an empty
// string.
std::wstring Join(const std::vector<LCID>& list) {
    std::wstring out;
    for (LCID lcid : list) out += (out.empty() ? L"" : L",") + std::to_wstring(lcid);
    return out;
}

}  // namespace

// Runs in a copied program folder: loads the translations and writes what it sees to argv[0].
QOV_TEST_CHILD(load) {
    // The exit codes tell the failures apart: 2 for a missing argument, 3 for a report that could
    // not be written. RunChild accepts only 0.
    if (argc < 1) return 2;
    // Loading comes first because the texts reported below are looked up in the table it fills.
    BOOL loaded = QovLoadTranslations();
    std::wstring folder = QovGetLanguageFolder();
    std::wstring app = QovGetAppPath();
    // The scratch folder has a different path on each run. Cutting off the program's own path
    // leaves a fixed value such as "translations\2052\"; a language folder elsewhere keeps its
    // full path.
    if (wstr::StartsWithNoCase(folder, app)) folder = folder.substr(app.size());
    std::vector<LCID> languages;
    QovGetAvailableLanguages(languages);
    // One name=value pair to a line, as RunChild expects. The text with a line break is reported
    // as 1 or 0, since its own line feed would split the report.
    std::wstring report = L"load=" + std::to_wstring(loaded) + L"\nlang=" + std::to_wstring(QovGetUILanguage()) +
                          L"\nfolder=" + folder + L"\nSave=" + QovTranslate(L"Save") + L"\nOpen=" +
                          QovTranslate(L"Open") + L"\nShared=" + QovTranslate(L"Shared") + L"\nbreak=" +
                          (QovTranslate(L"Line\nBreak") == L"Zeile\nUmbruch" ? L"1" : L"0") + L"\nhelp=" +
                          QovTranslate(L"{p} Help") + L"\nempty=" + QovTranslate(L"Empty") + L"\nlangs=" +
                          Join(languages) + L"\nuntranslated=" + std::to_wstring(QovIsUntranslated()) + L"\n";
    return qtest::WriteBytes(wstr::FromAnsi(argv[0]), wstr::ToUtf8(report)) ? 0 : 3;
}

namespace {

// The defaults describe a complete, working folder, so each test states only what it changes.
struct ProgramFolder {
    std::wstring oemExtra;             // lines added to [Common] of oem.ini
    std::wstring translationsIni;      // empty: no translations.ini
    std::wstring translationsSub = L"translations\\";  // where the language folders go
    bool ownFile = true;               // Tasks.ini in the 2052 folder
};

// FALSE lets the copy replace an existing file.
bool Copy(const std::wstring& from, const std::wstring& to) { return ::CopyFileW(from.c_str(), to.c_str(), FALSE); }

// Builds the folder, runs the child in it and returns its report as name -> value.
std::map<std::wstring, std::wstring> RunChild(const qtest::ScratchDir& dir, const ProgramFolder& setup) {
    std::map<std::wstring, std::wstring> values;
    std::wstring exe = dir / L"Tasks.exe";
    std::wstring langs = setup.translationsSub;
    // A colon in second place marks a path with a drive, which is used as it stands; anything else
    // is put below the scratch folder. The size is tested first so that the index stays within the
    // string.
    if (langs.size() < 2 || langs[1] != L':') langs = dir.Path() + langs;
    // Each step runs only if those before it succeeded, so one flag checked at the end covers the
    // whole set-up.
    bool ok = Copy(qtest::SelfPath(), exe) &&
              qtest::WriteBytes(dir / L"oem.ini", "[Common]\r\nProductName=QovTest\r\nInnerProductName=QovTestInner\r\n" +
                                                      wstr::ToUtf8(setup.oemExtra) + "\r\n") &&
              QovEnsurePathExists(langs + L"2052\\") && QovEnsurePathExists(langs + L"1031\\");
    for (const wchar_t* name : {L"2052\\globals.ini", L"2052\\share.ini", L"1031\\globals.ini"})
        ok = ok && Copy(qtest::FixturePath(std::wstring(L"translations\\") + name), langs + name);
    // The program's own file is optional because its absence is a case of its own: the language
    // folder exists, but loading must fail.
    if (setup.ownFile) ok = ok && Copy(qtest::FixturePath(L"translations\\2052\\Tasks.ini"), langs + L"2052\\Tasks.ini");
    if (!setup.translationsIni.empty())
        ok = ok && qtest::WriteBytes(dir / L"translations.ini", wstr::ToUtf8(setup.translationsIni));
    // ASSERT cannot be used in a function that returns a value, so a failed set-up is recorded and
    // the run goes on.
    EXPECT_TRUE(ok);
    std::wstring report = dir / L"report.txt";
    // Both paths are quoted because the scratch folder may contain blanks. The call must have
    // finished before the report is read.
    EXPECT_EQ(qtest::RunProcess(L"\"" + exe + L"\" --child=load \"" + report + L"\""), 0);
    QovStringArray lines;
    QovSplitText(wstr::FromUtf8(qtest::ReadBytes(report)), L'\n', lines);
    for (const std::wstring& line : lines) {
        // Splits at the first "=" only, so a value may contain more of them. Lines without one are
        // passed over.
        size_t eq = line.find(L'=');
        if (eq != std::wstring::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // Tests read the map with [], so a name missing from the report shows up as an empty value.
    return values;
}

}  // namespace

TEST(UILanguageMap, FiveRowsOnly) {
    struct Case {
        LCID in, out;
    } cases[] = {{3076, 1028}, {1028, 1028}, {5124, 1028}, {2052, 2052}, {4100, 2052},
                 {0, 0},       {1033, 1033}, {1031, 1031}, {1041, 1041}};
    // Numbers outside the five mapped rows come back unchanged, and so does 0.
    for (const Case& c : cases) EXPECT_EQ(QovMapUILanguage(c.in), c.out) << c.in;
}

TEST_F(UILanguage, RegistryValueThenUserDefault) {
    EXPECT_TRUE(QovSetUILanguage(4100));
    // The registry keeps the number as it was set. Mapping happens on reading, so 4100 is stored
    // and 2052 is returned.
    EXPECT_EQ(QovGetRegDWORD(HKEY_CURRENT_USER, Key().c_str(), kLcid, 0), 4100u);
    EXPECT_EQ(QovGetUILanguage(), 2052u);
    EXPECT_TRUE(QovSetUILanguage(1031));
    EXPECT_EQ(QovGetUILanguage(), 1031u);
    EXPECT_TRUE(QovSetUILanguage(0));
    // A stored 0 means no choice: the user's Windows locale is taken instead, and it goes through
    // the same mapping.
    EXPECT_EQ(QovGetUILanguage(), QovMapUILanguage(::GetUserDefaultLCID()));
}

TEST_F(UILanguage, NoTranslationsBesideTheTestProgram) {
    EXPECT_TRUE(QovSetUILanguage(2052));
    // The folder is named even though it does not exist; only the language folder below it comes
    // back empty.
    EXPECT_EQ(QovGetTranslationsFolder(), QovGetAppPath() + L"translations\\");
    EXPECT_EQ(QovGetLanguageFolder(), L"");
    EXPECT_TRUE(QovIsUntranslated());
    EXPECT_FALSE(QovLoadTranslations());
    std::vector<LCID> list;
    EXPECT_TRUE(QovGetAvailableLanguages(list));
    // The program's built-in English is offered even without any translation.
    EXPECT_EQ(list, std::vector<LCID>{1033});
    std::map<LCID, std::wstring> names;
    EXPECT_TRUE(QovGetAvailableLanguages(names));
    // Checked before the lookup because [] would add a missing 1033. If the one entry had another
    // key, the name below would be empty and fail.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_FALSE(names[1033].empty());
}

TEST(LocaleFacts, CodePageAndDisplayName) {
    EXPECT_EQ(QovGetLocaleCodePage(1049), 1251u);
    EXPECT_EQ(QovGetLocaleCodePage(1041), 932u);
    EXPECT_EQ(QovGetLocaleCodePage(0x7FFFFFFF), ::GetACP());  // no such locale
    // The names a user picks from, in the language of the user interface (English here).
    EXPECT_EQ(QovGetLanguageDisplayName(1031).rfind(L"German", 0), 0u) << wstr::ToUtf8(QovGetLanguageDisplayName(1031));
    EXPECT_EQ(QovGetLanguageDisplayName(1041).rfind(L"Japanese", 0), 0u);
    // An unknown locale has no name at all, whereas its code page above falls back to the
    // system's.
    EXPECT_EQ(QovGetLanguageDisplayName(0x7FFFFFFF), L"");
}

TEST_F(UILanguage, LoadOrderAndOwnFile) {
    // Must come before RunChild, since the child takes its language from the registry when it
    // starts.
    QovSetUILanguage(2052);
    qtest::ScratchDir dir(L"tr");
    auto v = RunChild(dir, {});
    EXPECT_EQ(v[L"load"], L"1");
    EXPECT_EQ(v[L"folder"], L"translations\\2052\\");
    // The value in globals.ini is "A", so "C" shows that the later files replaced it. "Shared" and
    // "Open" show that entries of the earlier files survive where nothing replaces them.
    EXPECT_EQ(v[L"Save"], L"C");  // globals, then share, then the program's own file
    EXPECT_EQ(v[L"Open"], L"Offen");
    EXPECT_EQ(v[L"Shared"], L"Geteilt");
    EXPECT_EQ(v[L"break"], L"1");
    // {p} is filled from ProductName in oem.ini, as this folder has no translations.ini.
    EXPECT_EQ(v[L"help"], L"Hilfe zu QovTest");
    EXPECT_EQ(v[L"empty"], L"Empty");
    EXPECT_EQ(v[L"untranslated"], L"0");

    // A second folder, because Tasks.ini from the first run would still lie in the old one.
    qtest::ScratchDir bare(L"tr");
    ProgramFolder noOwnFile;
    noOwnFile.ownFile = false;
    v = RunChild(bare, noOwnFile);
    EXPECT_EQ(v[L"load"], L"0");
    // The folder is still found. Loading fails for want of the program's own file, and the table
    // stays without entries from the other two.
    EXPECT_EQ(v[L"folder"], L"translations\\2052\\");
    EXPECT_EQ(v[L"Save"], L"Save");  // the shared files are not used alone
    EXPECT_EQ(v[L"Open"], L"Open");
}

TEST_F(UILanguage, MappedLanguageFolder) {
    QovSetUILanguage(4100);
    qtest::ScratchDir dir(L"tr");
    auto v = RunChild(dir, {});
    // The mapped number names the folder, so a user with 4100 gets the files under 2052.
    EXPECT_EQ(v[L"lang"], L"2052");
    EXPECT_EQ(v[L"Save"], L"C");
}

TEST_F(UILanguage, ExcludedLanguages) {
    QovSetUILanguage(2052);
    qtest::ScratchDir dir(L"tr");
    ProgramFolder excluded;
    excluded.oemExtra = L"UIExcludes=1031,2052";
    auto v = RunChild(dir, excluded);
    // Exclusion beats the registry, and the language becomes 0 although a complete 2052 folder is
    // there.
    EXPECT_EQ(v[L"lang"], L"0");
    EXPECT_EQ(v[L"load"], L"0");
    EXPECT_EQ(v[L"folder"], L"");
    EXPECT_EQ(v[L"untranslated"], L"1");
    EXPECT_EQ(v[L"Save"], L"Save");
    // The product name is filled in even when the text has no translation and the source is used.
    EXPECT_EQ(v[L"help"], L"QovTest Help");

    qtest::ScratchDir blank(L"tr");
    ProgramFolder withBlank;
    // List entries are compared as they stand, without trimming, so the blank keeps 2052 from
    // being excluded.
    withBlank.oemExtra = L"UIExcludes=1031, 2052";  // " 2052" is not "2052"
    v = RunChild(blank, withBlank);
    EXPECT_EQ(v[L"lang"], L"2052");
    EXPECT_EQ(v[L"Save"], L"C");
}

TEST_F(UILanguage, TranslationsIniFolderAndProductName) {
    QovSetUILanguage(2052);
    qtest::ScratchDir dir(L"tr");
    ProgramFolder relative;
    // Path has no closing backslash here, so the program has to add one. The sub-folder set below
    // must match it, or the files would land where the child does not look.
    relative.translationsIni = L"[Common]\r\nPath=lang\r\nProductName=Taskify\r\n";
    relative.translationsSub = L"lang\\";
    // Two folders that must not appear in the list: one name is not a number, the other is zero.
    ASSERT_TRUE(QovEnsurePathExists(dir / L"lang\\abc\\"));
    ASSERT_TRUE(QovEnsurePathExists(dir / L"lang\\0\\"));
    auto v = RunChild(dir, relative);
    EXPECT_EQ(v[L"folder"], L"lang\\2052\\");
    EXPECT_EQ(v[L"Save"], L"C");
    // ProductName in translations.ini wins over the one in oem.ini.
    EXPECT_EQ(v[L"help"], L"Hilfe zu Taskify");
    // Only non-zero numbers name languages, and English comes last.
    QovStringArray langs;
    QovSplitText(v[L"langs"], L',', langs);
    // Sorted because the order in which folders are found is not promised. 1031 is listed though
    // its folder holds only globals.ini, so the list goes by folder names, not by their content.
    QovSortArray(langs, true);
    EXPECT_EQ(langs, (QovStringArray{L"1031", L"1033", L"2052"}));
    // Tests the unsorted text, as sorting would have hidden that 1033 comes last.
    EXPECT_TRUE(wstr::EndsWith(v[L"langs"], L",1033"));

    qtest::ScratchDir elsewhere(L"tr");
    qtest::ScratchDir program(L"tr");
    ProgramFolder absolute;
    // Begins with a drive, so RunChild puts the files there and not below the program. The scratch
    // folder must outlive the run, hence the two separate objects.
    absolute.translationsSub = elsewhere.Path();
    absolute.translationsIni = L"[Common]\r\nPath=" + elsewhere.Path() + L"\r\n";
    v = RunChild(program, absolute);
    EXPECT_EQ(v[L"Save"], L"C");
    // With no ProductName in translations.ini, the name from oem.ini stays in force.
    EXPECT_EQ(v[L"help"], L"Hilfe zu QovTest");
}
