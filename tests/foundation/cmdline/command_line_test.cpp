/*
 * Pins down how a command line is cut into items and how text, flags and numbers are read from it.
 * Parse turns the splitter into a function that returns a fresh list, which the flag and number
 * readers then search by switch name, while QovGetCommandLineValue works on the raw line. Most
 * rules are rows in a table, and a failing row prints its line.
 */
#include "foundation/QovCommandLine.h"

#include <gtest/gtest.h>

namespace {

// Has a blank inside a path and a switch without a value: a blank alone must not cut My Data in
// two, and Password= must still yield an item.
const wchar_t kAppLine[] = L"C:\\Program\\app.exe /DatabasePath=C:\\My Data\\kb /Password=";

QovStringArray Parse(const std::wstring& commandLine) {
    QovStringArray items;
    QovParseCommandLine(commandLine, items);
    return items;
}

}  // namespace

TEST(CommandLine, SplitsAtBlankAndSlash) {
    // The program path comes back with a blank in front. That blank matters, since it keeps the
    // path from matching when a switch is looked up by prefix.
    EXPECT_EQ(Parse(kAppLine),
              (QovStringArray{L" C:\\Program\\app.exe", L"DatabasePath=C:\\My Data\\kb", L"Password="}));
    // A line that starts with the slash gets no item in front of the first switch.
    EXPECT_EQ(Parse(L"/Command=edit_todolist /DocumentGUID={8F0A6C1E-2B3D-4E5F-9A7B-1C2D3E4F5A6B}"),
              (QovStringArray{L"Command=edit_todolist", L"DocumentGUID={8F0A6C1E-2B3D-4E5F-9A7B-1C2D3E4F5A6B}"}));

    QovStringArray items{L"kept"};
    QovParseCommandLine(L"/A=1", items);
    EXPECT_EQ(items, (QovStringArray{L"kept", L"A=1"}));  // appends
}

TEST(CommandLine, Values) {
    // Names are compared without regard to case but as a whole, so DatabasePathX does not answer
    // for DatabasePath. An empty value and a missing switch both give empty text.
    struct Case {
        const wchar_t* line;
        const wchar_t* name;
        const wchar_t* value;
    } cases[] = {
        {kAppLine, L"DatabasePath", L"C:\\My Data\\kb"},
        {kAppLine, L"Password", L""},
        {kAppLine, L"Missing", L""},
        {kAppLine, L"C:\\Program\\app.exe", L""},  // the program path is no switch
        {L"/databasepath=x", L"DatabasePath", L"x"},
        {L"/DatabasePathX=y", L"DatabasePath", L""},
        {L"/A=one /two /B=3", L"A", L"one"},  // a blank and slash inside a value cuts it
        {L"/A=one /two /B=3", L"B", L"3"},
        {L"/A=\"x y\"", L"A", L"\"x y\""},  // quotes are part of the value
        {L"/A=  v  ", L"A", L"v"},
        {L"/A=1 /A=2", L"A", L"1"},  // the first one wins
        {L"/A=x=y", L"A", L"x=y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QovGetCommandLineValue(c.line, c.name), c.value) << c.line << L" / " << c.name;
}

TEST(CommandLine, BoolAndInt) {
    // Blanks around the value are dropped. An unknown word or an empty value gives the fallback;
    // yes is listed with both fallbacks to show that it has no meaning of its own.
    struct BoolCase {
        const wchar_t* line;
        BOOL fallback;
        BOOL expected;
    } bools[] = {
        {L"/X=1", FALSE, TRUE},     {L"/X=TRUE", FALSE, TRUE},  {L"/X=0", TRUE, FALSE},
        {L"/X=False", TRUE, FALSE}, {L"/X=yes", TRUE, TRUE},    {L"/X=yes", FALSE, FALSE},
        {L"/X=", TRUE, TRUE},       {L"/Y=1", FALSE, FALSE},    {L"/X= 1 ", FALSE, TRUE},
    };
    for (const auto& c : bools) EXPECT_EQ(QovGetCommandLineBool(Parse(c.line), L"X", c.fallback), c.expected) << c.line;

    // The fallback is -1 in each row, so -1 means refused. Accepted is only the spelling a number
    // would be printed with: 007, +7 and -0 are turned down. 2147483647 is the largest int and
    // passes, while 2147483648 is refused rather than wrapped to a negative number.
    struct IntCase {
        const wchar_t* line;
        int expected;
    } ints[] = {
        {L"/N=7", 7},           {L"/N=-12", -12},      {L"/N=0", 0},
        {L"/N=007", -1},        {L"/N=+7", -1},        {L"/N=", -1},
        {L"/N=7x", -1},         {L"/N=-0", -1},        {L"/N=2147483647", 2147483647},
        {L"/N=2147483648", -1}, {L"/N=99999999999999999999", -1}, {L"/N= 42 ", 42},
    };
    for (const auto& c : ints) EXPECT_EQ(QovGetCommandLineInt(Parse(c.line), L"N", -1), c.expected) << c.line;
}

TEST(CommandLine, HasSwitch) {
    const QovStringArray items = Parse(L"app.exe /Debugging /Password=");
    EXPECT_TRUE(QovHasCommandLineSwitch(items, L"Debug"));  // a prefix of a longer name counts
    EXPECT_TRUE(QovHasCommandLineSwitch(items, L"debugging"));
    EXPECT_TRUE(QovHasCommandLineSwitch(items, L"Password"));
    // Shares the first six letters with Debugging and then differs, so it is no prefix of it.
    EXPECT_FALSE(QovHasCommandLineSwitch(items, L"Debugger"));
    // An empty name would be a prefix of any item, yet it must count as absent.
    EXPECT_FALSE(QovHasCommandLineSwitch(items, L""));
    EXPECT_TRUE(QovHasCommandLineSwitch(std::wstring(L"/Min"), L"min"));
    EXPECT_FALSE(QovHasCommandLineSwitch(std::wstring(L"app.exe"), L"app"));  // the blank in front stays
}
