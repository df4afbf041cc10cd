// Small text helpers of the system layer: split at a character, first line, text patterns.
#include "foundation/QovStringList.h"
#include "foundation/QovSystem.h"

#include "winlayer/strings.h"

// Cuts and matches short strings, deletes listed files and joins a date with a time of day, with
// no state shared between the functions. Both matchers refuse an empty pattern, but without a
// wildcard the percent form needs the whole text to be equal, while the star form accepts a hit
// anywhere in it.
BOOL QovSplitAtChar(const std::wstring& text, wchar_t ch, std::wstring& left, std::wstring& right) {
    size_t at = text.find(ch);
    if (at == std::wstring::npos) return FALSE;
    // left must not be the same string as text, because right is cut from text after this
    // assignment.
    left = text.substr(0, at);
    right = text.substr(at + 1);
    return TRUE;
}

std::wstring QovGetFirstLine(const std::wstring& text) {
    QovStringArray lines;
    QovSplitText(text, L'\n', lines);
    for (const auto& line : lines) {
        std::wstring trimmed = wstr::Trim(line);
        if (!trimmed.empty()) return trimmed;
    }
    return std::wstring();
}

void QovDeleteFiles(const QovStringArray& files) {
    for (const auto& file : files) ::DeleteFileW(file.c_str());
}

CQovDateTime QovMakeDateTime(const CQovDateTime& date, const CQovDateTime& time) {
    return CQovDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(), time.GetMinute(),
                        time.GetSecond());
}

BOOL QovMatchPercentPattern(const std::wstring& pattern, const std::wstring& text) {
    if (pattern.empty()) return FALSE;
    bool openStart = pattern.front() == L'%';
    bool openEnd = pattern.back() == L'%';
    std::wstring core = pattern;
    // Inner percent signs go too: "a%b" becomes "ab" and, with neither end open, must equal the
    // text.
    wstr::ReplaceAll(core, L"%", L"");
    if (openStart && openEnd) return wstr::FindNoCase(text, core) != std::wstring::npos;
    if (openStart) return wstr::EndsWithNoCase(text, core);
    if (openEnd) return wstr::StartsWithNoCase(text, core);
    return wstr::EqualNoCase(text, core);
}

BOOL QovMatchStarPattern(const std::wstring& pattern, const std::wstring& text) {
    if (pattern.empty()) return FALSE;
    if (pattern.find(L'*') == std::wstring::npos) return wstr::FindNoCase(text, pattern) != std::wstring::npos;
    QovStringArray pieces;
    QovSplitText(pattern, L'*', pieces);
    if (pieces.empty()) return FALSE;
    size_t pos = 0;
    for (const auto& piece : pieces) {
        size_t at = wstr::FindNoCase(text, piece, pos);
        if (at == std::wstring::npos) return FALSE;
        // Searching on from behind the match keeps pieces from sharing characters: "ab*b" fails on
        // "ab", since "b" is sought from index 2.
        pos = at + piece.size();
    }
    return TRUE;
}
