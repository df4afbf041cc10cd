/*
 * Holds ini text as a plain list of lines and searches it afresh on each read, so comments, blank
 * lines and order survive a load, an edit and a save. Single values are found by one search, which
 * also tells SetString where to write. The first section of a name wins, and in it the first line
 * with the key; a second section of the same name is not searched for values. The free functions
 * at the end bypass this list and work on a named file through the Windows profile API.
 */
#include "foundation/QovIniFile.h"

#include <cstdlib>
#include <limits>
#include <map>
#include <string_view>
#include <vector>

#include "foundation/QovStringList.h"
#include "foundation/QovTextFile.h"
#include "foundation/QovTranslate.h"
#include "winlayer/strings.h"

namespace {

// An opening bracket is enough: a line such as "[x" ends the section before it, although
// GetSections does not list it.
bool IsHeader(std::wstring_view trimmed) { return !trimmed.empty() && trimmed[0] == L'['; }
// Only a semicolon starts a comment; a line starting with "#" counts as content.
bool IsSkipped(std::wstring_view trimmed) { return trimmed.empty() || trimmed[0] == L';'; }

// wstr::Trim without the copy: lines may be very long and are looked at on every read.
std::wstring_view TrimView(std::wstring_view s) {
    constexpr std::wstring_view blanks = L" \t\r\n";
    const size_t first = s.find_first_not_of(blanks);
    // A blank line has to leave here, because substr would throw on a start of npos. The view
    // returned points into the caller's line and is good only while that line is unchanged.
    if (first == std::wstring_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// A line break inside a text would become a line of its own, and so a key or section, once saved.
std::wstring OneLine(const std::wstring& text) {
    std::wstring r = text;
    for (wchar_t& c : r)
        if (c == L'\r' || c == L'\n') c = L' ';
    return r;
}

// The value only when its decimal text is exactly the stored text ("7", "-3"; not "07", "+7", " 7").
template <typename Int>
bool ReadCanonical(const std::wstring& text, Int& value) {
    // 20 characters is the length of the longest 64-bit number, "-9223372036854775808".
    if (text.empty() || text.size() > 20) return false;
    wchar_t* end = nullptr;
    long long v = std::wcstoll(text.c_str(), &end, 10);
    // Keeps the cast below exact: "3000000000" is refused for an int but accepted for an __int64.
    if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max()) return false;
    // Also catches overflow: wcstoll clamps "9223372036854775808" to ...807, which no longer
    // matches the text.
    if (std::to_wstring(v) != text) return false;
    value = static_cast<Int>(v);
    return true;
}

// Passed as the default by KeyExists, so that a missing key can be told from one with an empty
// value.
const wchar_t kMissingKey[] = L"{4B3AFC45-7472-4545-BDA7-F83F788C2DFE}";

}  // namespace

bool CQovIniFileEx::AppendText(const std::wstring& text) {
    QovSplitText(text, L'\n', m_lines);
    return true;
}

// Uses up the text: the longest line stays in the text's own buffer and the others are copied out,
// so a file that is mostly one huge line does not need that much memory twice.
bool CQovIniFileEx::AppendOwnText(std::wstring&& text) {
    // The pieces as QovSplitText cuts them at LF: one leading separator skipped, none after a
    // trailing one, a CR before each LF dropped.
    struct Piece {
        // A half-open range of the text: end is the index after the last character kept.
        size_t start, end;
    };
    if (text.empty()) return true;
    std::vector<Piece> pieces;
    // For "\na\r\nb\n" the scan starts at 1 and yields the ranges 1-2 and 4-5, the lines "a" and
    // "b".
    size_t pos = text[0] == L'\n' ? 1 : 0;
    // The body runs at least once, so a text of a single LF gives one empty line and pieces[0]
    // exists for the search below.
    do {
        const size_t hit = text.find(L'\n', pos);
        size_t end = hit == std::wstring::npos ? text.size() : hit;
        if (end > pos && text[end - 1] == L'\r') --end;
        pieces.push_back({pos, end});
        pos = hit == std::wstring::npos ? text.size() : hit + 1;
    } while (pos < text.size());
    size_t longest = 0;
    for (size_t i = 1; i < pieces.size(); ++i)
        if (pieces[i].end - pieces[i].start > pieces[longest].end - pieces[longest].start) longest = i;
    const size_t first = m_lines.size();
    m_lines.resize(first + pieces.size());
    // The copies come first, while the stored positions still fit the untouched text.
    for (size_t i = 0; i < pieces.size(); ++i)
        if (i != longest) m_lines[first + i] = text.substr(pieces[i].start, pieces[i].end - pieces[i].start);
    // The tail goes before the head: erasing the head first would shift the text and make end
    // wrong.
    text.erase(pieces[longest].end);
    text.erase(0, pieces[longest].start);
    m_lines[first + longest] = std::move(text);
    return true;
}

bool CQovIniFileEx::LoadFromFile(const std::wstring& path) {
    std::wstring text;
    // A failed read returns before the lines are touched, so what was loaded earlier stays.
    if (!QovLoadTextFile(path, text)) return false;
    return AppendOwnText(std::move(text));
}

bool CQovIniFileEx::LoadFromFileUtf8(const std::wstring& path) {
    std::wstring text;
    if (!QovLoadTextFileEx(path, text, QOV_TEXT_UTF8, 0)) return false;
    return AppendOwnText(std::move(text));
}

bool CQovIniFileEx::LoadFromText(const std::wstring& text) { return AppendText(text); }

// Lines are held without their line ends, so a file that came with bare LFs is written with CR LF.
bool CQovIniFileEx::SaveToFile(const std::wstring& path) const {
    std::wstring text;
    // A join that ran out of memory is no empty file; the writer replaces the file atomically, so a
    // failed save keeps the old file.
    return QovJoinText(m_lines, text, L"\r\n") && QovSaveUnicodeTextFile(path, text);
}

void CQovIniFileEx::GetText(std::wstring& out) const {
    out.clear();
    QovJoinText(m_lines, out, L"\r\n");
}

void CQovIniFileEx::Find(const std::wstring& section, const std::wstring& key, int& header,
                         int& line) const {
    // The result has three states: both -1 when the section is missing, header alone set when only
    // the key is missing, and both set when the key is found.
    header = line = -1;
    const std::wstring wanted = L"[" + section + L"]";
    // With the equals sign in the prefix, "Name" does not match "NameX=1"; nor does it match "Name
    // =1", as no blank is allowed before the sign.
    const std::wstring prefix = key + L"=";
    const int count = static_cast<int>(m_lines.size());
    for (int i = 0; i < count; ++i) {
        // The whole trimmed line has to be the header, so "[A] ; note" does not open section A.
        if (wstr::EqualNoCase(TrimView(m_lines[i]), wanted)) {
            header = i;
            break;
        }
    }
    if (header < 0) return;
    for (int i = header + 1; i < count; ++i) {
        const std::wstring_view t = TrimView(m_lines[i]);
        if (IsHeader(t)) return;
        if (IsSkipped(t)) continue;
        if (wstr::StartsWithNoCase(t, prefix)) {
            line = i;
            return;
        }
    }
}

std::wstring CQovIniFileEx::GetString(const std::wstring& section, const std::wstring& key,
                                      const std::wstring& def) const {
    int header, line;
    Find(section, key, header, line);
    if (line < 0) return def;
    // Skips the key and its equals sign. The line " Name= x " is trimmed to "Name= x" and gives "
    // x": blanks after the sign are part of the value, those at the line's end are not.
    return std::wstring(TrimView(m_lines[line]).substr(key.size() + 1));
}

void CQovIniFileEx::SetString(const std::wstring& section, const std::wstring& key,
                              const std::wstring& value) {
    // Cleaned before the search, so that a name with a line break finds the line an earlier call
    // stored for it.
    const std::wstring s = OneLine(section), k = OneLine(key);
    int header, line;
    Find(s, k, header, line);
    std::wstring text = k + L"=" + OneLine(value);
    // A found line is replaced whole, so the key takes the caller's letter case. A new key goes
    // right under its header, which keeps it in the section without looking for the section's end,
    // and puts it above keys added earlier.
    if (line >= 0)
        m_lines[line] = text;
    else if (header >= 0)
        m_lines.insert(m_lines.begin() + header + 1, text);
    else {
        m_lines.push_back(L"[" + s + L"]");
        m_lines.push_back(text);
    }
}

bool CQovIniFileEx::GetBool(const std::wstring& section, const std::wstring& key, bool def) const {
    // Compared without trimming, so "Key= 1" gives the default, as does a word such as "yes".
    std::wstring v = GetString(section, key);
    if (v == L"0" || wstr::EqualNoCase(v, L"false")) return false;
    if (v == L"1" || wstr::EqualNoCase(v, L"true")) return true;
    return def;
}

int CQovIniFileEx::GetInt(const std::wstring& section, const std::wstring& key, int def) const {
    int v = 0;
    return ReadCanonical(GetString(section, key), v) ? v : def;
}

__int64 CQovIniFileEx::GetInt64(const std::wstring& section, const std::wstring& key,
                                __int64 def) const {
    __int64 v = 0;
    return ReadCanonical(GetString(section, key), v) ? v : def;
}

double CQovIniFileEx::GetDouble(const std::wstring& section, const std::wstring& key,
                                double def) const {
    std::wstring v = GetString(section, key);
    // The default serves only a missing or empty value. Otherwise atof takes the leading number:
    // "1.5x" gives 1.5, and a text without one gives 0.
    if (v.empty()) return def;
    return std::atof(wstr::ToAnsi(v).c_str());
}

void CQovIniFileEx::SetInt(const std::wstring& section, const std::wstring& key, int value) {
    // to_wstring writes just the form ReadCanonical accepts, so GetInt reads the number back.
    SetString(section, key, std::to_wstring(value));
}

void CQovIniFileEx::SetBool(const std::wstring& section, const std::wstring& key, bool value) {
    SetString(section, key, value ? L"1" : L"0");
}

bool CQovIniFileEx::SectionExists(const std::wstring& section) const {
    QovStringArray sections;
    GetSections(sections);
    return QovFindInArray(sections, section) >= 0;
}

bool CQovIniFileEx::KeyExists(const std::wstring& section, const std::wstring& key) const {
    // "Name=" counts as existing: its empty value differs from the marker.
    return GetString(section, key, kMissingKey) != kMissingKey;
}

void CQovIniFileEx::GetSections(QovStringArray& out) const {
    for (const auto& line : m_lines) {
        const std::wstring_view t = TrimView(line);
        // The test for a closing bracket leaves out "[x" and a lone "[". Names are added to out in
        // file order, and a repeated section is listed again.
        if (IsHeader(t) && t.back() == L']') out.push_back(wstr::Trim(t, L"[]"));
    }
}

void CQovIniFileEx::GetSectionLines(const std::wstring& section, QovStringArray& out) const {
    int header, line;
    // Only the header is wanted here; the line found for the empty key is ignored.
    Find(section, std::wstring(), header, line);
    if (header < 0) return;
    for (size_t i = header + 1; i < m_lines.size(); ++i) {
        const std::wstring_view t = TrimView(m_lines[i]);
        if (IsHeader(t)) return;
        if (!IsSkipped(t)) out.emplace_back(t);
    }
}

void CQovIniFileEx::GetNumberedList(const std::wstring& section, QovStringArray& out) const {
    QovStringArray lines;
    GetSectionLines(section, lines);
    // Ordered by number, so the lines may stand in any order in the file. Of two lines with the
    // same number the later one wins, the opposite of GetString.
    std::map<int, std::wstring> values;
    for (const auto& line : lines) {
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) continue;
        int n = 0;
        // The number has to be in plain form: "01=a" and "0 =a" are passed over.
        if (ReadCanonical(line.substr(0, eq), n)) values[n] = line.substr(eq + 1);
    }
    for (int n = 0;; ++n) {
        auto it = values.find(n);
        // The list ends at the first gap or empty value: 0=a, 1=b, 3=d gives a and b.
        if (it == values.end() || it->second.empty()) break;
        out.push_back(it->second);
    }
}

int CQovIniFileEx::AppendNumberedList(const std::wstring& section, const QovStringArray& items) {
    // Adds a new section without looking for an old one. Since lookups stop at the first section
    // of a name, the list can be read back only if the name was not in use, and only up to its
    // first empty item.
    m_lines.push_back(L"[" + OneLine(section) + L"]");
    int n = 0;
    for (const auto& item : items) m_lines.push_back(std::to_wstring(n++) + L"=" + OneLine(item));
    return n;
}

std::wstring CQovIniFileEx::GetLocalizedString(const std::wstring& section, const std::wstring& key,
                                               const std::wstring& def) const {
    // Asked once per process; a later change of the language does not reach these lookups.
    static const LCID uiLanguage = QovGetUILanguage();
    // With language 1031 the key "Title" is tried as "Title_1031", then as "Title", and then the
    // default is used. An empty translation counts as none.
    std::wstring v = GetString(section, key + L"_" + std::to_wstring(uiLanguage));
    return v.empty() ? GetString(section, key, def) : v;
}

std::wstring CQovIniFileEx::GetLocalizedString(const std::wstring& section,
                                               const std::wstring& key) const {
    // The key doubles as the default, so a missing text shows up as its key.
    return GetLocalizedString(section, key, key);
}

std::wstring CQovIniFileEx::GetLocalizedStringInStrings(const std::wstring& key) const {
    return GetLocalizedString(L"Strings", key, key);
}

// ---- Private-profile wrappers ----

std::wstring QovGetProfileString(const std::wstring& file, const std::wstring& section,
                                 const std::wstring& key, const std::wstring& def) {
    // The API cuts a longer value to 4095 characters and the terminator. It also strips a pair of
    // quotes around the value, which CQovIniFileEx::GetString keeps.
    wchar_t buf[4096] = {};
    ::GetPrivateProfileStringW(section.c_str(), key.c_str(), def.c_str(), buf, 4096, file.c_str());
    return buf;
}

bool QovWriteProfileString(const std::wstring& file, const std::wstring& section,
                           const std::wstring& key, const std::wstring& value) {
    // The pointers here are never null, so an empty value is stored as "key=" and does not delete
    // the key, as a null would.
    return ::WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != 0;
}

bool QovWriteProfileInt(const std::wstring& file, const std::wstring& section,
                        const std::wstring& key, int value) {
    return QovWriteProfileString(file, section, key, std::to_wstring(value));
}

int QovGetProfileInt(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                     int def) {
    // The API returns an unsigned number; the cast turns a negative default such as -1 back into
    // itself.
    return static_cast<int>(::GetPrivateProfileIntW(section.c_str(), key.c_str(), def, file.c_str()));
}

bool QovGetProfileBool(const std::wstring& file, const std::wstring& section,
                       const std::wstring& key, bool def) {
    // Goes by the number, with any non-zero value true, where CQovIniFileEx::GetBool knows only 0,
    // 1, false and true.
    return QovGetProfileInt(file, section, key, def ? 1 : 0) != 0;
}

bool QovGetProfileList(const std::wstring& file, const std::wstring& section, QovStringArray& out) {
    int count = QovGetProfileInt(file, section, L"Count", 0);
    // A missing number below Count gives an empty entry, so positions hold: Count=3 with keys 0
    // and 2 gives three entries, the middle one empty.
    for (int i = 0; i < count; ++i) out.push_back(QovGetProfileString(file, section, std::to_wstring(i), L""));
    return true;
}

bool QovGetProfileSection(const std::wstring& file, const std::wstring& section, int size,
                          QovStringArray& out) {
    if (size <= 0) return true;
    // The size is counted in characters, and a section that does not fit is cut short by the API.
    std::wstring buf(static_cast<size_t>(size) + 260, L'\0');
    DWORD n = ::GetPrivateProfileSectionW(section.c_str(), buf.data(), static_cast<DWORD>(buf.size()),
                                          file.c_str());
    // The API returns the lines each ended by a zero, with one more zero at the end. "a=1", "b=2"
    // gives n = 8: the pieces start at 0 and 4, and pos 8 ends the loop.
    for (size_t pos = 0; pos < n && buf[pos];) {
        size_t end = buf.find(L'\0', pos);
        out.push_back(buf.substr(pos, end - pos));
        pos = end + 1;
    }
    return true;
}
