// The foundation's parsers under the fuzz driver: INI text, parameter text, date-times, colours,
// command lines, translations, the text decoder and the mailbox's message reader.
#include <windows.h>

#include <cstring>
#include <string>

#include "foundation/QovCommandLine.h"
#include "foundation/QovDateTime.h"
#include "foundation/QovIniFile.h"
#include "foundation/QovLiteral.h"
#include "foundation/QovParamList.h"
#include "foundation/QovTextFile.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekMailbox.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz {

namespace {

// Each seed is a complete text that a mutation can start from, and each token a fragment it can
// splice in. The second seed here repeats both the section [s] and its key k, so duplicates turn
// up often.
const std::vector<std::string> kIniSeeds = {"[Common]\r\nProductName=Qov\r\n; note\r\n[Items]\r\n0=a\r\n1=b\r\n",
                                            "[s]\nk=v\n[s]\nk=w", "\xFF\xFE[\0a\0]\0", "[]\n=\n[\n"};
const std::vector<std::string> kIniTokens = {"[", "]", "=", ";", "\r\n", "\n", "Count=", "0=", "Common", " "};

const std::vector<std::string> kParamSeeds = {"c=FF0000/ts=20/o=80", "/a=1//b=", "x=0x1F/y=true/z=-5"};
// 2147483648 is one more than a signed 32-bit integer can hold, which brings overflow into the
// number reading.
const std::vector<std::string> kParamTokens = {"/", "=", "0x", "FFFFFF", "true", "false", "-", "2147483648"};

// Colour texts stand among the dates because RunDateTarget hands the same input to both kinds of
// parser.
const std::vector<std::string> kDateSeeds = {"2021-03-04 05:06:07", "20210304T05:06:07",
                                             "Tue, 5 Mar 2024 07:08:09 +0100", "3/4/2021 5:06 PM", "#FF0000",
                                             "AliceBlue", "0x00FF00"};
const std::vector<std::string> kDateTokens = {"-", ":", " ", "T", "+", "GMT", "PM", "/", "#", "0x", "99", "2050",
                                              "1989", "Feb", "29", "Mon,"};

// The last seed holds switches with no name or no value; the first has a quoted program path
// before its switches.
const std::vector<std::string> kCommandSeeds = {"\"C:\\Qov.exe\" /DatabasePath=C:\\kb /Password=x /Debug",
                                                "/Command=edit_todolist /DocumentGUID={1}", " / /= /x"};
const std::vector<std::string> kCommandTokens = {" /", "/", "=", "\"", "Debug", "Count=007", "1", "true"};

const std::vector<std::string> kTranslationSeeds = {"Open=Offnen\r\n; c\r\nSave \\\"x\\\"=Speichern\r\n{p}=P\r\n",
                                                    "a=b=c\n=\n\\t\\n\\r\\\\=x"};
const std::vector<std::string> kTranslationTokens = {"=", "\\", "\\t", "\\n", "\\\"", ";", "{p}", "\r\n"};

const std::vector<std::string> kDecoderSeeds = {"\xFF\xFEh\0i\0", "\xEF\xBB\xBFtext", "<meta charset=utf-8>\xC3\xA9",
                                                "<?xml version=\"1.0\" encoding=\"shift_jis\"?>\x82\xa0",
                                                "a\r\nb\rc\n"};
const std::vector<std::string> kDecoderTokens = {"\xFF\xFE", "\xEF\xBB\xBF", "<meta ", "charset=", "<?xml",
                                                 "encoding=", "\r", "\n", "\0", "\x80"};

// These bytes become the message's data. The target is registered without tokens, so Mutate falls
// back on the generic ones.
const std::vector<std::string> kMailboxSeeds = {"{0123ABCD-0000-0000-0000-000000000000}", "old\\new"};

// Results are ignored: the target fails only by crashing, throwing, hanging or using too much
// memory. The getters run before SetString, so they see the text just as it was parsed.
void RunIniTarget(const Input& in) {
    CQovIniFileEx ini;
    ini.LoadFromText(in.text);
    // An empty second text would rarely name a section, so it is replaced by one that the first
    // seed contains.
    const std::wstring section = in.other.empty() ? L"Common" : in.other;
    ini.GetString(section, L"ProductName");
    ini.GetInt(section, L"Count", 0);
    ini.GetInt64(section, L"Count", 0);
    ini.GetBool(section, L"Portable", false);
    ini.GetDouble(section, L"x", 0);
    QovStringArray out;
    ini.GetSections(out);
    ini.GetSectionLines(section, out);
    ini.GetNumberedList(section, out);
    ini.SectionExists(section);
    // The key may be empty and the value may hold line breaks or brackets; GetText then has to
    // write out whatever this stored.
    ini.SetString(section, in.other, in.text.substr(0, 40));
    std::wstring text;
    ini.GetText(text);
}

void RunParamTarget(const Input& in) {
    CQovParamList list(in.text);
    // The fallback c is a name in the first seed, so the lookups also reach a value that is
    // present.
    const std::wstring name = in.other.empty() ? L"c" : in.other;
    list.GetInt(name, 0);
    list.GetBool(name, false);
    list.GetColor(name, 0);
    list.GetText();
}

void RunDateTarget(const Input& in) {
    CQovDateTime out;
    std::wstring error;
    // The copy ends with its terminator directly before the guard page, so a parser that steps
    // over the terminator faults at once. The two colour calls below take the string itself and
    // lack that check.
    const wchar_t* text = Arena(0).Text(in.text);
    QovStringToDateTimeEx(text, out, error);
    QovIsoStringToDateTime(text, out, error);
    int ok = 0;
    QovParseDateTimeText(text, &ok);
    QovParseRfc822Time(text, &ok);
    QovParseFreeDateTime(text, &ok);
    // Formats whatever the two calls above left in out, also when they rejected the text.
    QovDateTimeToString(out);
    QovHexTextToColor(in.text);
    QovHtmlTextToColor(in.text);
}

// Exercises two routes to a switch: through the items split by QovParseCommandLine, and straight
// from the raw command line.
void RunCommandTarget(const Input& in) {
    QovStringArray items;
    QovParseCommandLine(in.text, items);
    const std::wstring name = in.other.empty() ? L"DatabasePath" : in.other;
    QovGetCommandLineValue(in.text, name);
    QovGetCommandLineBool(items, name, FALSE);
    QovGetCommandLineInt(items, name, 0);
    QovHasCommandLineSwitch(in.text, name);
}

void RunTranslationTarget(const Input& in) {
    CQovTranslationsStringTable table;
    table.LoadFromText(in.text);
    std::wstring out;
    table.TryTranslate(in.other, out);
    // Looks up the start of the table's own source text, while the calls around it use the
    // independent second text.
    table.Translate(in.text.substr(0, 32));
    table.Lookup(in.other, out);
}

void RunDecoderTarget(const Input& in) {
    std::wstring text;
    static const unsigned kFlags[] = {0, QOV_TEXT_HTML, QOV_TEXT_UTF8, QOV_TEXT_UTF16, QOV_TEXT_KEEP_CRLF,
                                      QOV_TEXT_XML};
    // The index bound must equal the number of entries in kFlags. The second draw adds
    // QOV_TEXT_KEEP_CRLF to half of the picks, so it is also tried together with the other flags.
    const unsigned flags = kFlags[in.Below(6)] | (in.Below(2) ? QOV_TEXT_KEEP_CRLF : 0);
    // The bytes carry no terminator, so the decoder has to stop at the size it is given; a search
    // for a closing zero would run into the guard page.
    QovDecodeTextMemory(Arena(0).Bytes(in.bytes, false), in.bytes.size(), text, flags, 0,
                        in.Below(2) ? L"page.htm" : L"notes.txt");
    QovGetHtmlCharset(in.bytes);
    QovGetXmlEncoding(in.bytes);
}

void RunMailboxTarget(const Input& in) {
    // The sender decides dwData and cbData; the data end at the guard, so a read past them faults.
    COPYDATASTRUCT data = {};
    // Three values keep 1000 in the low 16 bits and vary the bits above, for example 1000 | (2 <<
    // 16) = 132072. The fourth is arbitrary.
    const ULONG_PTR types[] = {1000, 1000 | (2u << 16), 1000 | (4u << 16) | (1u << 24),
                               static_cast<ULONG_PTR>(in.Next())};
    data.dwData = types[in.Below(4)];
    const char* bytes = Arena(0).Bytes(in.bytes, false);
    data.cbData = static_cast<DWORD>(in.bytes.size());
    // A null pointer is passed only with a size of zero, in about half of the empty messages; the
    // others get a pointer to the guard page itself.
    data.lpData = in.bytes.empty() && in.Below(2) ? nullptr : const_cast<char*>(bytes);
    MorvekObjectMessageInfo info;
    // A wchar_t takes two bytes here, so 9 bytes hold at most 4 characters. A decoded text of 5
    // would have come from beyond the data.
    if (MorvekDecodeObjectMessage(&data, info) && info.text.size() > in.bytes.size() / 2)
        Fail("object message text longer than its data");
}

}  // namespace

// Each entry gives name, seeds, tokens and function in the order of Target's members. The names
// are literals because the crash report keeps only a pointer to them.
void AddFoundationTargets(std::vector<Target>& targets) {
    targets.push_back({"ini text", kIniSeeds, kIniTokens, RunIniTarget});
    targets.push_back({"parameter text", kParamSeeds, kParamTokens, RunParamTarget});
    targets.push_back({"date-time/colours", kDateSeeds, kDateTokens, RunDateTarget});
    targets.push_back({"command line", kCommandSeeds, kCommandTokens, RunCommandTarget});
    targets.push_back({"translations", kTranslationSeeds, kTranslationTokens, RunTranslationTarget});
    targets.push_back({"text decoder", kDecoderSeeds, kDecoderTokens, RunDecoderTarget});
    targets.push_back({"mailbox message", kMailboxSeeds, {}, RunMailboxTarget});
}

}  // namespace fuzz
