/*
 * Pins down how ini text is cut into lines, searched, changed and saved, and how the wrappers that
 * work directly on a file path behave. Class tests load text, read or change it, and compare
 * single values or the whole text. Whole texts come back with CR LF between lines and no final
 * break, whatever breaks went in, so expected strings differ from the input there. File tests work
 * in scratch folders. The test for localized strings writes a registry value and depends on being
 * the first localized read in the process.
 */
#include "foundation/QovIniFile.h"
#include "foundation/QovTextFile.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

CQovIniFileEx FromText(const std::wstring& text) {
    CQovIniFileEx ini;
    ini.LoadFromText(text);
    return ini;
}

std::wstring TextOf(const CQovIniFileEx& ini) {
    std::wstring t;
    ini.GetText(t);
    return t;
}

// Holds the awkward cases: [A] appears twice, "[ B ]" keeps its blanks as part of the name, and
// the text after "[Common]" keeps that line from being a header. "hidden=1" therefore belongs to
// the second [A] and is not found under Common.
const wchar_t kSample[] =
    L"[common]\n"
    L"Portable=1\n"
    L"  Indented = no  \n"
    L"key = 1\n"
    L"spaced= 1\n"
    L"; comment=1\n"
    L"# x=1\n"
    L"empty=\n"
    L"[A]\n"
    L"first=1\n"
    L"[ B ]\n"
    L"inB=1\n"
    L"[A]\n"
    L"second=2\n"
    L"[Common] ; trailing\n"
    L"hidden=1\n";

}  // namespace

// A line is trimmed as a whole and then cut at "=" without further trimming. "  Indented = no  "
// becomes the key "Indented " and the value " no", so the lookup needs the blank. For the same
// reason "key = 1" is not found as "key".
TEST(IniFile, LookupRules) {
    CQovIniFileEx ini = FromText(kSample);
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;  // null: missing
    };
    const Case cases[] = {
        {L"Common", L"portable", L"1"},  // section and key without regard to case
        {L"common", L"Indented ", L" no"},  // trimmed line, value not trimmed further
        {L"common", L"key", nullptr},       // a blank before "=" keeps the line from matching
        {L"common", L"spaced", L" 1"},
        {L"common", L"; comment", nullptr},
        {L"common", L"# x", L"1"},  // "#" begins no comment
        {L"common", L"empty", L""},
        {L"A", L"first", L"1"},
        {L"A", L"second", nullptr},  // only the first [A] counts
        {L"B", L"inB", nullptr},     // "[ B ]" is not [B]
        {L"common", L"hidden", nullptr},
        {L"none", L"first", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(std::wstring(c.section) + L"/" + c.key));
        // A key with an empty value exists and gives "", not the default. KeyExists must agree
        // with that.
        EXPECT_EQ(ini.GetString(c.section, c.key, L"<def>"), c.value ? c.value : L"<def>");
        EXPECT_EQ(ini.KeyExists(c.section, c.key), c.value != nullptr);
    }
    EXPECT_EQ(ini.GetString(L"none", L"x"), L"");

    QovStringArray sections;
    ini.GetSections(sections);
    // Lists every header in file order, duplicates included, although lookups use only the first
    // section of a name.
    EXPECT_EQ(sections, (QovStringArray{L"common", L"A", L" B ", L"A"}));
    EXPECT_TRUE(ini.SectionExists(L"a"));
    EXPECT_FALSE(ini.SectionExists(L"B"));

    QovStringArray lines;
    ini.GetSectionLines(L"A", lines);
    EXPECT_EQ(lines, (QovStringArray{L"first=1"}));
}

// Each text is read as an int and as a bool. Integers must be canonical, so "007", "+5", " 1" and
// "12x" give the default 99, as does a number beyond the int range. Only "0" and "FALSE" turn the
// bool default of true into false.
TEST(IniFile, TypedReads) {
    struct Case {
        const wchar_t* value;
        int asInt;
        bool asBool;
    };
    // Default int 99, default bool true (so a "false" result shows a real read).
    const Case cases[] = {
        {L"42", 42, true},  {L"-7", -7, true},       {L"007", 99, true}, {L"+5", 99, true},
        {L" 1", 99, true},  {L"12x", 99, true},      {L"", 99, true},    {L"0", 0, false},
        {L"1", 1, true},    {L"FALSE", 99, false},   {L"TRUE", 99, true}, {L"yes", 99, true},
        {L"99999999999", 99, true}, {L"-2147483648", INT_MIN, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(c.value));
        CQovIniFileEx ini = FromText(std::wstring(L"[s]\nv=") + c.value);
        EXPECT_EQ(ini.GetInt(L"s", L"v", 99), c.asInt);
        EXPECT_EQ(ini.GetBool(L"s", L"v", true), c.asBool);
    }
    CQovIniFileEx no = FromText(L"[s]\nv=no\n");
    EXPECT_FALSE(no.GetBool(L"s", L"v", false));
    EXPECT_FALSE(no.GetBool(L"s", L"missing", false));

    CQovIniFileEx big = FromText(L"[s]\nv=99999999999\nw=09\nd=2.5\n");
    // The same text is out of range for GetInt but fits into 64 bits. The ban on leading zeros
    // still holds: "09" gives the default 1.
    EXPECT_EQ(big.GetInt64(L"s", L"v", 1), 99999999999LL);
    EXPECT_EQ(big.GetInt64(L"s", L"w", 1), 1);
    EXPECT_DOUBLE_EQ(big.GetDouble(L"s", L"d", 0.0), 2.5);
    EXPECT_DOUBLE_EQ(big.GetDouble(L"s", L"missing", 7.5), 7.5);
}

// New keys go directly below the header: "added" lands above "KEY", and "flag", written after "n",
// ends up before it. Replacing rewrites the whole line, so the indentation and old spelling of "
// Key" are gone. The second [A] stays untouched.
TEST(IniFile, SetStringReplacesInsertsOrAppends) {
    CQovIniFileEx ini = FromText(L"[A]\n  Key=old\n[B]\nb=1\n[A]\nlater=1");
    ini.SetString(L"a", L"KEY", L"new");     // replaced, spelled as given
    ini.SetString(L"A", L"added", L"x");     // after the first header
    ini.SetInt(L"C", L"n", -3);               // new section at the end
    ini.SetBool(L"C", L"flag", false);
    EXPECT_EQ(TextOf(ini), L"[A]\r\nadded=x\r\nKEY=new\r\n[B]\r\nb=1\r\n[A]\r\nlater=1\r\n"
                           L"[C]\r\nflag=0\r\nn=-3");
    EXPECT_EQ(ini.GetInt(L"C", L"n", 0), -3);
}

// Written as they are, the breaks in the value would turn "[Evil]" into a section of its own after
// a reload.
TEST(IniFile, SetStringKeepsLineBreaksOutOfTheFile) {
    qtest::ScratchDir dir;
    CQovIniFileEx ini;
    ini.SetString(L"S", L"k", L"a\r\n[Evil]\r\ninjected=1\nx");
    ini.SetString(L"S\n[T]", L"k2\r\nbad", L"v");
    // The round trip through a file is needed: in memory a value with breaks could still count as
    // one line, and only reading it back shows where lines are cut.
    ASSERT_TRUE(ini.SaveToFile(dir / L"s.ini"));
    CQovIniFileEx back;
    ASSERT_TRUE(back.LoadFromFile(dir / L"s.ini"));
    QovStringArray sections;
    back.GetSections(sections);
    EXPECT_EQ(sections, (QovStringArray{L"S", L"S [T"}));
    EXPECT_FALSE(back.KeyExists(L"Evil", L"injected"));
    EXPECT_FALSE(back.KeyExists(L"T", L"k2"));
    QovStringArray lines;
    back.GetSectionLines(L"S", lines);
    // One line means that everything after the breaks in the value still belongs to "k".
    EXPECT_EQ(lines.size(), 1u);
}

// Numbering starts at 0 and the list ends at the first number that is missing or has an empty
// value: with 0, 1 and 3 present only two items are read. "00" and "+1" are not taken as numbers,
// the later of two equal numbers wins, and "1=b=c" is cut at the first "=".
TEST(IniFile, NumberedLists) {
    struct Case {
        const wchar_t* body;
        QovStringArray items;
    };
    const Case cases[] = {
        {L"0=a\n1=b\n3=d", {L"a", L"b"}},
        {L"00=x\n0=y", {L"y"}},
        {L"0=a\n0=b\n1=c", {L"b", L"c"}},
        {L"1=a", {}},
        {L"0=a\n1=\n2=c", {L"a"}},
        {L"0=a\nnone\n+1=z\n1=b=c", {L"a", L"b=c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wstr::ToUtf8(c.body));
        CQovIniFileEx ini = FromText(std::wstring(L"[L]\n") + c.body);
        // The first entry shows that items are appended. If the call cleared the list, the erase
        // below would remove a real item and the comparison would fail.
        QovStringArray out{L"kept"};
        ini.GetNumberedList(L"L", out);
        out.erase(out.begin());
        EXPECT_EQ(out, c.items);
    }
    CQovIniFileEx ini = FromText(L"[L]\n0=old");
    // Appending does not continue the old list. It adds another [L] at the end, numbered from 0
    // again, and returns 2 for the two items.
    EXPECT_EQ(ini.AppendNumberedList(L"L", {L"p", L"q"}), 2);
    EXPECT_EQ(TextOf(ini), L"[L]\r\n0=old\r\n[L]\r\n0=p\r\n1=q");
}

TEST(IniFile, LoadAndSaveFiles) {
    qtest::ScratchDir dir;
    // ANSI text with CR LF breaks comes back as UTF-16LE with a mark and no final break.
    ASSERT_TRUE(qtest::WriteBytes(dir / L"a.ini", "[Common]\r\nName=Value\r\n\r\nX=1\r\n"));
    CQovIniFileEx ini;
    ASSERT_TRUE(ini.LoadFromFile(dir / L"a.ini"));
    EXPECT_EQ(ini.GetString(L"Common", L"Name"), L"Value");
    ASSERT_TRUE(ini.SaveToFile(dir / L"a.ini"));
    // The blank line inside the text is kept; only the final break is dropped.
    EXPECT_EQ(qtest::ReadBytes(dir / L"a.ini"), qtest::Utf16Bytes(L"[Common]\r\nName=Value\r\n\r\nX=1", true));

    // A file that cannot be read is a failure, never an empty file.
    CQovIniFileEx missing;
    // Gives the object content first, to show that a failed load leaves the old lines in place.
    missing.LoadFromText(L"[k]\nkept=1");
    EXPECT_FALSE(missing.LoadFromFile(dir / L"none.ini"));
    EXPECT_EQ(TextOf(missing), L"[k]\r\nkept=1");
    // Saving creates no missing folders; it reports failure.
    EXPECT_FALSE(missing.SaveToFile(dir / L"no\\such\\folder.ini"));

    // Without a mark the UTF-8 loader reads UTF-8.
    ASSERT_TRUE(qtest::WriteBytes(dir / L"u.ini", "[S]\nname=gr\xC3\xBC\xC3\x9F"));
    CQovIniFileEx utf8;
    ASSERT_TRUE(utf8.LoadFromFileUtf8(dir / L"u.ini"));
    // Four bytes make two characters here; a loader that took each byte as a character would
    // return four.
    EXPECT_EQ(utf8.GetString(L"S", L"name"), L"gr\u00FC\u00DF");
}

// A file is cut into lines the way a text is (the longest line keeps the file's memory), whatever
// its breaks, and what is appended follows the lines already there.
TEST(IniFile, AFileIsCutIntoTheLinesOfTheSameText) {
    qtest::ScratchDir dir;
    // Covers empty text, leading, doubled and final breaks, a lone CR, and a line of over 5000
    // characters as the longest in its file.
    const std::wstring texts[] = {
        L"",     L"\n",       L"\n\n", L"a",         L"a\n",    L"\na",
        L"\r\n", L"a\r\nb\r\n", L"a\n\nb", L"x\r",      L"\rx\r\n", L"[S]\nk=long value\nz",
        L"short\n[S]\nk=" + std::wstring(5000, L'v') + L"\nend",
    };
    for (const std::wstring& text : texts) {
        SCOPED_TRACE(wstr::ToUtf8(text.substr(0, 40)));
        ASSERT_TRUE(qtest::WriteBytes(dir / L"t.ini", qtest::Utf16Bytes(text, true)));
        CQovIniFileEx fromFile, fromText;
        // Both objects start with one line, so the comparison also covers how new lines join
        // existing ones.
        fromFile.LoadFromText(L"[before]");
        fromText.LoadFromText(L"[before]");
        ASSERT_TRUE(fromFile.LoadFromFile(dir / L"t.ini"));
        std::wstring decoded;
        // Decodes the same file first, so the two sides can differ only in how they cut and store
        // the lines.
        ASSERT_TRUE(QovLoadTextFile(dir / L"t.ini", decoded));
        fromText.LoadFromText(decoded);
        EXPECT_EQ(TextOf(fromFile), TextOf(fromText));
        // Checks that the value in the longest line is found and complete, not only that the
        // joined texts agree.
        EXPECT_EQ(fromFile.GetString(L"S", L"k"), fromText.GetString(L"S", L"k"));
    }
}

TEST(IniFile, LocalizedStrings) {
    // The UI language is read once per process: pin it before the first localized read.
    HKEY key = nullptr;
    // The key is named after the inner product name of the test process, QovTestInner.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\QovTestInner", 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // 1031 is the Windows language identifier for German, and the same number is the suffix of the
    // keys below.
    DWORD lcid = 1031;
    ::RegSetValueExW(key, L"LCID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&lcid), sizeof(lcid));
    // The key with the suffix is tried first, then the plain key, then the default: "Title" gives
    // "Titel", while "Only" has just its plain form. An empty localized value counts as missing,
    // so "Empty" gives "d". Without a default the key name itself comes back.
    CQovIniFileEx ini = FromText(L"[Strings]\nTitle=Title\nTitle_1031=Titel\nOnly=plain\nEmpty_1031=\n");
    EXPECT_EQ(ini.GetLocalizedStringInStrings(L"Title"), L"Titel");
    EXPECT_EQ(ini.GetLocalizedString(L"Strings", L"Only", L"d"), L"plain");
    EXPECT_EQ(ini.GetLocalizedString(L"Strings", L"Empty", L"d"), L"d");
    EXPECT_EQ(ini.GetLocalizedString(L"Strings", L"Missing"), L"Missing");
    ::RegDeleteValueW(key, L"LCID");
    ::RegCloseKey(key);
}

TEST(IniProfile, SystemProfileWrappers) {
    qtest::ScratchDir dir;
    std::wstring file = dir / L"p.ini";
    EXPECT_TRUE(QovWriteProfileString(file, L"S", L"name", L"value"));
    EXPECT_TRUE(QovWriteProfileInt(file, L"S", L"n", 12));
    // Count sets the length of the list, so the missing entry 1 comes back as an empty string.
    // GetNumberedList, in contrast, would stop there.
    EXPECT_TRUE(QovWriteProfileInt(file, L"L", L"Count", 3));
    EXPECT_TRUE(QovWriteProfileString(file, L"L", L"0", L"a"));
    EXPECT_TRUE(QovWriteProfileString(file, L"L", L"2", L"c"));
    EXPECT_EQ(QovGetProfileString(file, L"S", L"name", L"d"), L"value");
    EXPECT_EQ(QovGetProfileString(file, L"S", L"none", L"d"), L"d");
    EXPECT_EQ(QovGetProfileInt(file, L"S", L"n", 0), 12);
    // Any text but a false one will do here: 12 reads as true.
    EXPECT_TRUE(QovGetProfileBool(file, L"S", L"n", false));
    EXPECT_FALSE(QovGetProfileBool(file, L"S", L"none", false));

    QovStringArray list;
    EXPECT_TRUE(QovGetProfileList(file, L"L", list));
    EXPECT_EQ(list, (QovStringArray{L"a", L"", L"c"}));

    QovStringArray lines;
    // With 0 as the third argument the call still succeeds but delivers no lines; with 100 both
    // lines come back in file order.
    EXPECT_TRUE(QovGetProfileSection(file, L"S", 0, lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(QovGetProfileSection(file, L"S", 100, lines));
    EXPECT_EQ(lines, (QovStringArray{L"name=value", L"n=12"}));
}
