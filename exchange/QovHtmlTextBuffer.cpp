// The replace-all, the entity coders and the in-place edits of caller-owned wide-character buffers.
#include "exchange/QovHtmlTag.h"

#include <climits>
#include <cwchar>
#include <string>

#include "foundation/QovStringList.h"
#include "winlayer/strings.h"

namespace {

// The replace-all's work buffer: the result is built here and copied back only when it fits.
std::wstring& ReplaceWorkBuffer() {
    // The string outlives the call, so the room gained by one long result stays available to later
    // ones, and the reserve runs only while the capacity is under 4096.
    static std::wstring buffer;
    if (buffer.capacity() < 4096) buffer.reserve(4096);
    return buffer;
}

// The terminator counts against capacity: five characters need a capacity of 6. The test comes
// before the copy, which is why callers can promise an unchanged buffer on failure.
bool CopyBack(wchar_t* buffer, size_t capacity, const std::wstring& text) {
    if (text.size() + 1 > capacity) return false;
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// Each character of `chars` becomes the entity beside it; one pass, so nothing is encoded twice.
bool EncodeChars(wchar_t* buffer, size_t capacity, const wchar_t* chars, const wchar_t* const* entities) {
    if (!buffer) return false;
    std::wstring out;
    for (const wchar_t* p = buffer; *p; ++p) {
        // The position of the hit in chars selects the entity, so both lists must have the same
        // order and length. "a<b" becomes "a&lt;b", six characters, and needs a capacity of 7.
        const wchar_t* hit = std::wcschr(chars, *p);
        if (hit) out += entities[hit - chars];
        else out += *p;
    }
    return CopyBack(buffer, capacity, out);
}

}  // namespace

bool QovReplaceAllNoCase(wchar_t* buffer, size_t capacity, const wchar_t* find, const wchar_t* replace) {
    // An empty find has to be refused here, because the loop below would match it without ever
    // moving forward.
    if (!buffer || !find || !*find || !QovStrStrI(buffer, find)) return false;
    if (!replace) replace = L"";
    const size_t findLength = std::wcslen(find);
    std::wstring& work = ReplaceWorkBuffer();
    work.clear();
    const wchar_t* p = buffer;
    // The search resumes behind the match in the untouched source, not in the result. With find
    // "aa" and replace "b", "aaa" gives "ba": one match at 0, then the remaining "a" is appended
    // after the loop.
    while (const wchar_t* match = QovStrStrI(p, find)) {
        work.append(p, match - p).append(replace);
        p = match + findLength;
    }
    work.append(p);
    return CopyBack(buffer, capacity, work);
}

void QovHtmlDecodeEntities(wchar_t* buffer) {
    // &amp; has to stay last. "&amp;lt;" then ends as "&lt;"; decoded first, it would produce a
    // new "&lt;" that a later pair would turn into "<".
    static const wchar_t* const kPairs[][2] = {
        {L"&lt;", L"<"},          {L"&gt;", L">"},         {L"&nbsp;", L" "},  {L"&apos;", L"'"},
        {L"&quot;", L"\""},       {L"&mdash;", L"\u2014"}, {L"&middot;", L"\u00B7"}, {L"&amp;", L"&"},
    };
    if (!buffer) return;
    // Every replacement is shorter than its entity, so the text's own length is room enough.
    for (const auto& pair : kPairs) QovReplaceAllNoCase(buffer, std::wcslen(buffer) + 1, pair[0], pair[1]);
}

void QovHtmlDecodeEntitiesText(std::wstring& text) {
    // The order shows in nested entities: "&amp;lt;" ends as "&lt;", while "&amp;mdash;" goes on
    // to become the dash itself, because &mdash; is handled after &amp;.
    static const wchar_t* const kPairs[][2] = {
        {L"&lt;", L"<"},   {L"&gt;", L">"},           {L"&nbsp;", L" "},           {L"&apos;", L"'"},
        {L"&quot;", L"\""}, {L"&amp;", L"&"}, {L"&mdash;", L"\u2014"}, {L"&middot;", L"\u00B7"},
    };
    for (const auto& pair : kPairs) wstr::ReplaceAll(text, pair[0], pair[1]);
}

bool QovHtmlEncodeEntities(wchar_t* buffer, size_t capacity) {
    // Must stay in step with the character string passed below: & first, the apostrophe last.
    static const wchar_t* const kEntities[] = {L"&amp;", L"&lt;", L"&gt;", L"&quot;", L"&nbsp;", L"&apos;"};
    return EncodeChars(buffer, capacity, L"&<>\" '", kEntities);
}

bool QovHtmlEncodeQuote(wchar_t* buffer, size_t capacity, wchar_t quote) {
    static const wchar_t* const kQuot[] = {L"&quot;"};
    static const wchar_t* const kApos[] = {L"&apos;"};
    if (!buffer) return false;
    if (quote == L'"') return EncodeChars(buffer, capacity, L"\"", kQuot);
    if (quote == L'\'') return EncodeChars(buffer, capacity, L"'", kApos);
    return true;
}

bool QovShiftText(wchar_t* buffer, size_t capacity, size_t index, int n) {
    if (!buffer) return false;
    const size_t length = std::wcslen(buffer);
    if (index > length) return false;
    if (n == 0) return true;
    const size_t tail = length - index;
    if (n < 0) {
        // Widened before negation, since the smallest int has no positive counterpart. Example:
        // "abcdef" with index 4 and n = -2 moves "ef" to position 2 and ends the text at 4, giving
        // "abef".
        const size_t by = static_cast<size_t>(-static_cast<long long>(n));
        if (by > index) return false;
        std::wmemmove(buffer + index - by, buffer + index, tail);
        buffer[index - by + tail] = 0;
    } else {
        const size_t by = static_cast<size_t>(n);
        if (length + by + 1 > capacity) return false;
        // The ranges may overlap, hence wmemmove. The gap keeps its old contents, possibly the old
        // terminator, so the caller must fill it before reading the text as a whole.
        std::wmemmove(buffer + index + by, buffer + index, tail);
        buffer[length + by] = 0;
    }
    return true;
}

void QovDeleteTextAt(wchar_t* buffer, size_t index, size_t count) {
    if (!buffer || count == 0) return;
    const size_t length = std::wcslen(buffer);
    if (index >= length) return;
    // Clamping first keeps the length in the move from wrapping below zero; its + 1 carries the
    // terminator along. "abcdef" with index 2 and count 10 moves only the terminator and leaves
    // "ab".
    if (count > length - index) count = length - index;
    std::wmemmove(buffer + index, buffer + index + count, length - index - count + 1);
}

bool QovInsertTextAt(wchar_t* buffer, size_t capacity, size_t index, const wchar_t* text) {
    if (!buffer) return false;
    if (!text || !*text) return std::wcslen(buffer) >= index;
    const size_t n = std::wcslen(text);
    // The shift takes an int, hence the range test. It also moves the tail before text is read, so
    // text must not point into buffer.
    if (n > static_cast<size_t>(INT_MAX) || !QovShiftText(buffer, capacity, index, static_cast<int>(n))) return false;
    std::wmemcpy(buffer + index, text, n);
    return true;
}

wchar_t* QovReplaceCharInPlace(wchar_t* buffer, wchar_t from, wchar_t to) {
    if (!buffer) return buffer;
    wchar_t* p = buffer;
    // Each character is tested before it is overwritten, so with to = 0 the loop still runs on to
    // the original terminator and returns that position.
    for (; *p; ++p)
        if (*p == from) *p = to;
    return p;
}

bool QovStringListContainsNoCase(const std::wstring& text, const QovStringArray& list) {
    for (const auto& item : list)
        if (wstr::EqualNoCase(item, text)) return true;
    return false;
}
