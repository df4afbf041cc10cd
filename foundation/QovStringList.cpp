/*
 * Splits, joins, sorts, searches and edits lists of wide strings, and searches and edits plain
 * text. Text files take the same path: loading splits the text at '\n' into lines, and saving
 * joins the lines into one text before it is written. The name=value functions recognise an item
 * by a shared prefix test, and the sorts share one order, which the removal of duplicates relies
 * on. The index searches for wide and narrow text run on one template. Joining and CRLF conversion
 * build their result in a local string and swap it in last.
 */
#include "foundation/QovStringList.h"

#include "foundation/QovGlobal.h"
#include "foundation/QovTextFile.h"
#include "winlayer/strings.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <new>

namespace {

// StrCmpIW order; ties broken with case so that exact duplicates end up side by side.
bool LessNoCase(const std::wstring& a, const std::wstring& b) {
    int r = ::StrCmpIW(a.c_str(), b.c_str());
    // Without the tie-break below, "a", "A", "a" could stay in that order, and std::unique would
    // then keep both copies of "a".
    if (r != 0) return r < 0;
    return a.compare(b) < 0;
}

void SortAscending(QovStringArray& items) { std::sort(items.begin(), items.end(), LessNoCase); }

// True when name + "=" begins the item, without case.
bool HasName(const std::wstring& item, const std::wstring& name) {
    size_t n = name.size();
    // The length test comes first so that item[n] exists. With "Color=red" and "color", n is 5 and
    // item[5] is the '='; with "Col", item[3] is 'o', so a mere prefix of the name does not match.
    if (item.size() < n + 1 || item[n] != L'=') return false;
    return n == 0 || ::StrCmpNIW(item.c_str(), name.c_str(), static_cast<int>(n)) == 0;
}

}  // namespace

bool QovSplitText(const wchar_t* text, wchar_t separator, QovStringArray& out) {
    // Null has to be caught here, because a std::wstring cannot be built from it. No text counts
    // as success with nothing appended.
    if (!text || !*text) return true;
    return QovSplitText(std::wstring(text), separator, out);
}

bool QovSplitText(const std::wstring& text, wchar_t separator, QovStringArray& out) {
    if (text.empty()) return true;
    size_t pos = text[0] == separator ? 1 : 0;
    // The body runs once before the test, so a lone separator still gives one empty piece.
    // ",a,,b," starts at 1 and gives "a", "" and "b"; pos is then 6, the size, and the loop ends.
    do {
        size_t hit = text.find(separator, pos);
        size_t end = hit == std::wstring::npos ? text.size() : hit;
        std::wstring piece = text.substr(pos, end - pos);
        if (separator == L'\n' && !piece.empty() && piece.back() == L'\r') piece.pop_back();
        out.push_back(std::move(piece));
        // npos needs its own case: npos + 1 wraps to 0 and the split would start over without end.
        pos = hit == std::wstring::npos ? text.size() : hit + 1;
    } while (pos < text.size());
    return true;
}

bool QovSplitTextByText(const std::wstring& text, const std::wstring& separator, bool caseSensitive,
                        QovStringArray& out) {
    // An empty separator would be found at every position and never consume anything.
    if (separator.empty()) return false;
    if (text.empty()) return true;
    std::wstring rest = text;
    // The comparison is strict so that a text equal to the separator is not stripped to nothing
    // here; the loop then finds it at 0 and appends one empty piece, as the single-character split
    // does.
    if (rest.size() > separator.size()) {
        bool leading = caseSensitive ? rest.compare(0, separator.size(), separator) == 0
                                     : ::StrCmpNIW(rest.c_str(), separator.c_str(),
                                                   static_cast<int>(separator.size())) == 0;
        if (leading) rest.erase(0, separator.size());
    }
    while (!rest.empty()) {
        const wchar_t* base = rest.c_str();
        const wchar_t* hit = caseSensitive ? std::wcsstr(base, separator.c_str())
                                           : ::StrStrIW(base, separator.c_str());
        if (hit) {
            size_t at = static_cast<size_t>(hit - base);
            out.push_back(rest.substr(0, at));
            // The piece and its separator are cut off together, so rest shrinks on each pass.
            // "a::::b" split at "::" gives "a", then "" from "::b", then "b". The cut invalidates
            // base, which is fetched anew on the next pass.
            rest.erase(0, at + separator.size());
        } else {
            out.push_back(rest);
            rest.clear();
        }
    }
    return true;
}

bool QovJoinText(const QovStringArray& items, std::wstring& out, const wchar_t* separator) {
    try {
        std::wstring sep = wstr::FromPtr(separator);
        std::wstring joined;
        size_t total = 0;
        // Counts one separator more than the join uses, so the appends below fit into the reserved
        // space.
        for (const auto& item : items) total += item.size() + sep.size();
        joined.reserve(total);
        for (size_t i = 0; i < items.size(); ++i) {
            if (i) joined += sep;
            joined += items[i];
        }
        // Swapping comes after everything that can throw; that is what leaves out unchanged on
        // failure.
        out.swap(joined);
        return true;
    } catch (const std::exception&) {
        MorvekLogOutOfMemory(L"join texts");
        return false;
    }
}

int QovFindInArray(const QovStringArray& items, const std::wstring& text) {
    for (size_t i = 0; i < items.size(); ++i)
        if (wstr::EqualNoCase(items[i], text)) return static_cast<int>(i);
    return -1;
}

int QovFindInArrayExact(const QovStringArray& items, const std::wstring& text) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return static_cast<int>(i);
    return -1;
}

void QovRemoveBlankLines(QovStringArray& items) {
    // The trimmed copy serves the test alone: items that stay keep their own leading and trailing
    // blanks and their order.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const std::wstring& s) { return wstr::Trim(s).empty(); }),
                items.end());
}

void QovSortArray(QovStringArray& items, bool ascending) {
    SortAscending(items);
    // Reversing the finished order also turns the ties round: ascending gives "ABC", "abc" and
    // descending gives "abc", "ABC".
    if (!ascending) std::reverse(items.begin(), items.end());
}

void QovSortArrayUnique(QovStringArray& items) {
    SortAscending(items);
    // std::unique compares neighbours only, so the sort has to come first; the original order of
    // the list is lost.
    items.erase(std::unique(items.begin(), items.end()), items.end());
}

void QovSortArrayUniqueNoCase(QovStringArray& items) {
    SortAscending(items);
    // The first of each group stays. "abc", "ABC", "Abc" sort to "ABC", "Abc", "abc", which leaves
    // "ABC".
    items.erase(std::unique(items.begin(), items.end(),
                            [](const std::wstring& a, const std::wstring& b) {
                                return ::StrCmpIW(a.c_str(), b.c_str()) == 0;
                            }),
                items.end());
}

bool QovArrayItemsInText(const std::wstring& text, const QovStringArray& items, bool caseSensitive) {
    // Every item has to occur in the text, so one miss decides the result and an empty list gives
    // true.
    for (const auto& item : items) {
        const wchar_t* hit = caseSensitive ? std::wcsstr(text.c_str(), item.c_str())
                                           : ::StrStrIW(text.c_str(), item.c_str());
        if (!hit) return false;
    }
    return true;
}

std::wstring QovGetNamedValue(const QovStringArray& items, const std::wstring& name) {
    // The first matching item wins. An empty result can mean either a missing name or an empty
    // value.
    for (const auto& item : items)
        if (HasName(item, name)) return wstr::Trim(std::wstring_view(item).substr(name.size() + 1));
    return std::wstring();
}

bool QovSetNamedValue(QovStringArray& items, const std::wstring& name, const std::wstring& value) {
    std::wstring item = name + L"=" + value;
    for (auto& existing : items) {
        if (HasName(existing, name)) {
            // The whole item is replaced, so the name takes the caller's spelling. Later items
            // with the same name stay, but QovGetNamedValue stops at this one.
            existing = std::move(item);
            return true;
        }
    }
    items.push_back(std::move(item));
    return true;
}

void QovGetNames(const QovStringArray& items, QovStringArray& names) {
    for (const auto& item : items) {
        // An item without '=' counts as a name in full. Each item adds one entry, duplicates
        // included; names must be a different list from items, since it grows during the loop.
        size_t eq = item.find(L'=');
        names.push_back(eq == std::wstring::npos ? item : item.substr(0, eq));
    }
}

bool QovLoadTextFileLines(const std::wstring& path, QovStringArray& lines) {
    std::wstring text;
    // When the file cannot be loaded, lines stays as it was.
    if (!QovLoadTextFile(path, text)) return false;
    return QovSplitText(text, L'\n', lines);
}

bool QovSaveTextFileLines(const std::wstring& path, const QovStringArray& lines, const wchar_t* separator) {
    std::wstring text;
    // A join that ran out of memory is not saved as an empty file.
    return QovJoinText(lines, text, separator) && QovSaveUnicodeTextFile(path, text);
}

bool QovJoinTextFiles(const std::wstring& firstPath, const std::wstring& secondPath,
                      const std::wstring& targetPath) {
    // A source that cannot be read is not taken as empty: nothing is written.
    QovStringArray lines;
    // The second file's lines are appended to the first's. A line break at the end of the first
    // file adds no blank line: "a\r\n" and "b" become "a\r\nb".
    if (!QovLoadTextFileLines(firstPath, lines) || !QovLoadTextFileLines(secondPath, lines)) return false;
    return QovSaveTextFileLines(targetPath, lines, L"\r\n");
}

bool QovRemoveCR(std::wstring& text) {
    // Removing in place allocates nothing.
    text.erase(std::remove(text.begin(), text.end(), L'\r'), text.end());
    return true;
}

bool QovNormalizeCRLF(std::wstring& text) {
    try {
        if (text.find_first_of(L"\r\n") == std::wstring::npos) return true;
        std::wstring out;
        // The extra room is an estimate for the added CRs: 800 characters reserve 916. A text with
        // more line breaks than that makes out grow.
        out.reserve(text.size() + text.size() / 8 + 16);
        for (wchar_t ch : text) {
            // Existing CRs are dropped and each LF gets a new one, so "a\nb\r\nc" becomes
            // "a\r\nb\r\nc" and a second run changes nothing.
            if (ch == L'\r') continue;
            if (ch == L'\n') out += L'\r';
            out += ch;
        }
        text.swap(out);
        return true;
    } catch (const std::exception&) {
        MorvekLogOutOfMemory(L"normalize line breaks");
        return false;
    }
}

const wchar_t* QovStrStrI(const wchar_t* text, const wchar_t* sub) {
    if (!text || !sub) return nullptr;
    return ::StrStrIW(text, sub);
}

const char* QovStrStrIA(const char* text, const char* sub) {
    if (!text || !sub) return nullptr;
    return ::StrStrIA(text, sub);
}

const wchar_t* QovStrRStrI(const wchar_t* text, const wchar_t* sub) {
    if (!text || !sub) return nullptr;
    // A null end lets the search for the last match cover the text up to its terminating null.
    return ::StrRStrIW(text, nullptr, sub);
}

const char* QovStrRStrIA(const char* text, const char* sub) {
    if (!text || !sub) return nullptr;
    return ::StrRStrIA(text, nullptr, sub);
}

namespace {

// Shared by the wide and narrow searches: first or last match at or after start, compared by cmpN.
template <typename Str, typename CmpN>
int FindNoCaseImpl(const Str& text, const Str& sub, int start, bool last, CmpN cmpN) {
    if (start < 0 || static_cast<size_t>(start) > text.size()) return -1;
    // This test must precede the subtraction below: the sizes are unsigned, and 3 - 5 would wrap
    // to a huge number.
    if (sub.size() > text.size()) return -1;
    // Last index at which sub still fits: 7 for a text of 10 and a sub of 3.
    int lastPos = static_cast<int>(text.size() - sub.size());
    if (start > lastPos) return -1;
    int n = static_cast<int>(sub.size());
    // start is the lower bound in both directions. Searching "abABab" for "ab" from 1 gives 2
    // forwards and 4 backwards. An empty sub matches at start, or at the text's end when searching
    // backwards.
    if (last) {
        for (int i = lastPos; i >= start; --i)
            if (n == 0 || cmpN(text.c_str() + i, sub.c_str(), n) == 0) return i;
    } else {
        for (int i = start; i <= lastPos; ++i)
            if (n == 0 || cmpN(text.c_str() + i, sub.c_str(), n) == 0) return i;
    }
    return -1;
}

}  // namespace

int QovFindNoCase(const std::wstring& text, const std::wstring& sub, int start) {
    return FindNoCaseImpl(text, sub, start, false, ::StrCmpNIW);
}

int QovFindNoCaseA(const std::string& text, const std::string& sub, int start) {
    return FindNoCaseImpl(text, sub, start, false, ::StrCmpNIA);
}

int QovReverseFindNoCase(const std::wstring& text, const std::wstring& sub, int start) {
    return FindNoCaseImpl(text, sub, start, true, ::StrCmpNIW);
}

int QovReverseFindNoCaseA(const std::string& text, const std::string& sub, int start) {
    return FindNoCaseImpl(text, sub, start, true, ::StrCmpNIA);
}

const wchar_t* QovFindNoCaseN(const wchar_t* buffer, int length, const wchar_t* sub) {
    if (!buffer || !sub || length < 0) return nullptr;
    int n = static_cast<int>(std::wcslen(sub));
    // The bound keeps each comparison within length, so buffer needs no terminating null. A sub
    // longer than length makes the bound negative and the loop does not run.
    for (int p = 0; p <= length - n; ++p)
        if (_wcsnicmp(buffer + p, sub, n) == 0) return buffer + p;
    return nullptr;
}

bool QovIsSameCharNoCase(wchar_t a, wchar_t b) { return ::ChrCmpIW(a, b) == 0; }

bool QovIsSpace(wchar_t ch) { return std::iswspace(ch) != 0; }

const wchar_t* QovSkipSpaces(const wchar_t* p) {
    if (!p) return p;
    while (*p && QovIsSpace(*p)) ++p;
    return p;
}

wchar_t* QovSkipSpaces(wchar_t* p) {
    // The cast to const picks the other overload; without it this function would call itself.
    // Casting back is allowed because the pointer leads into the caller's writable buffer.
    return const_cast<wchar_t*>(QovSkipSpaces(static_cast<const wchar_t*>(p)));
}

int QovReplaceChar(wchar_t* buffer, wchar_t from, wchar_t to) {
    if (!buffer) return 0;
    int count = 0;
    // The end test reads the next character after a replacement, so to may be L'\0': in "a|b|"
    // both bars become nulls and the count is 2.
    for (wchar_t* p = buffer; *p; ++p) {
        if (*p == from) {
            *p = to;
            ++count;
        }
    }
    return count;
}

void QovRemoveSpaces(std::wstring& text) {
    text.erase(std::remove_if(text.begin(), text.end(), QovIsSpace), text.end());
}

std::wstring QovReplaceText(const std::wstring& text, const std::wstring& find, const std::wstring& replace) {
    std::wstring out = text;
    wstr::ReplaceAll(out, find, replace);
    return out;
}

int QovReplaceTextNoCase(std::wstring& text, const std::wstring& find, const std::wstring& replace, bool all) {
    // An empty find text would match everywhere without moving on.
    if (find.empty()) return 0;
    int count = 0;
    int pos = 0;
    for (;;) {
        int at = QovFindNoCase(text, find, pos);
        if (at < 0) break;
        text.replace(static_cast<size_t>(at), find.size(), replace);
        ++count;
        if (!all) break;
        // The search goes on behind the inserted text, so a replacement containing find is not
        // replaced again: "a" to "aa" in "ba" gives "baa" and a count of 1.
        pos = at + static_cast<int>(replace.size());
    }
    return count;
}

std::wstring QovReplaceCharCopy(const std::wstring& text, wchar_t from, wchar_t to) {
    std::wstring out = text;
    if (from != to) std::replace(out.begin(), out.end(), from, to);
    return out;
}

int QovTruncateText(std::wstring& text, int length) {
    if (length < 0) length = 0;
    // Text is shortened but not padded: "abcdef" cut to 3 returns 3, cut to 10 it stays whole and
    // returns 6.
    if (static_cast<size_t>(length) < text.size()) text.resize(static_cast<size_t>(length));
    return static_cast<int>(text.size());
}

namespace {

template <typename Ch>
std::basic_string<Ch> CopySubImpl(const Ch* buffer, int start, int count) {
    std::basic_string<Ch> out;
    if (!buffer || start < 0 || count <= 0) return out;
    const Ch* p = buffer + start;
    // The null is looked for from start onwards, so start must not lie beyond the end of the text.
    // "abcdef" from 2 gives "cde" for a count of 3 and "cdef" for 10.
    for (int i = 0; i < count && p[i]; ++i) out += p[i];
    return out;
}

}  // namespace

std::wstring QovCopySubString(const wchar_t* buffer, int start, int count) {
    return CopySubImpl(buffer, start, count);
}

std::string QovCopySubStringA(const char* buffer, int start, int count) {
    return CopySubImpl(buffer, start, count);
}
