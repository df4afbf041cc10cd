// Scanning one tag's text: its length, attributes, name and kind, and the quote and escape finders.
#include "exchange/QovHtmlTag.h"

#include <windows.h>
#include <shlwapi.h>

#include <cwchar>
#include <string>

#include "foundation/QovStringList.h"

namespace {

// Reads and edits the attributes of one tag held as null-terminated text. Finding an attribute
// walks the tag while remembering the open quote, so a ">" or a name inside a quoted value is not
// taken for markup. Reading, setting and removing start from the index found, then look for the
// "=" and the ends of the value. The setter builds the changed tag in a static buffer and copies
// it back only when it fits, so it must not run on two threads at once.
bool IsQuote(wchar_t c) { return c == L'"' || c == L'\''; }

// The first n characters of text equal prefix without regard to case. Stops at text's terminator:
// the system's counted compare reads all n characters whatever they are.
bool HasPrefixNoCase(const wchar_t* text, const wchar_t* prefix, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!text[i] || !QovIsSameCharNoCase(text[i], prefix[i])) return false;
    return true;
}

const wchar_t* SkipSpaces(const wchar_t* p) {
    while (*p && QovIsSpace(*p)) ++p;
    return p;
}

// The finders below answer null when nothing is found; the public forms turn that into the text's
// start, which a caller cannot tell from a match at the start.
const wchar_t* FindCharSkipEscapes(const wchar_t* text, wchar_t ch) {
    for (const wchar_t* p = text; *p; ++p) {
        // The test of p[1] is needed because wcschr also finds the terminator of its string: for a
        // backslash at the very end the search would succeed, and the steps forward would pass the
        // end of the text.
        if (*p == L'\\' && p[1] && std::wcschr(L"\"'/\\bfnrt", p[1])) {
            ++p;
            continue;
        }
        if (*p == ch) return p;
    }
    return nullptr;
}

// text begins after the opening quote. The other kind of quote opens an inner string that is
// skipped whole: in say('a"b')" with a double quote wanted, the one at index 6 is passed over and
// the one at index 10 is returned. An inner string that does not close gives null.
const wchar_t* FindClosingQuote(const wchar_t* text, wchar_t quote) {
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == quote && (p == text || p[-1] != L'\\')) return p;
        if (IsQuote(*p) && *p != quote) {
            const wchar_t* end = FindCharSkipEscapes(p + 1, *p);
            if (!end) return nullptr;
            p = end;
        }
    }
    return nullptr;
}

// Where an attribute's "=" lies: after its name and optional white space; null when it has none.
const wchar_t* FindAttributeEquals(const wchar_t* tag, int index, size_t nameLength) {
    const wchar_t* p = SkipSpaces(tag + index + nameLength);
    return *p == L'=' ? p : nullptr;
}

// The unquoted value that begins at p: up to the first white space or ">"; null when the text ends
// first.
const wchar_t* UnquotedValueEnd(const wchar_t* p) {
    while (*p && !QovIsSpace(*p) && *p != L'>') ++p;
    return *p ? p : nullptr;
}

// The work buffers of the attribute setter, grown as calls need and never shrunk.
std::wstring& SetterValueBuffer() {
    static std::wstring buffer(4096, L'\0');
    return buffer;
}
std::wstring& SetterTagBuffer() {
    static std::wstring buffer;
    if (buffer.capacity() < 4096) buffer.reserve(4096);
    return buffer;
}

// Replaces only the quote that encloses the value; the other kind can stand inside it as it is.
void EncodeOneQuote(std::wstring& text, wchar_t quote) {
    const wchar_t* entity = quote == L'"' ? L"&quot;" : L"&apos;";
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == quote) out += entity;
        else out += c;
    }
    text.swap(out);
}

bool CopyInto(wchar_t* buffer, size_t capacity, const std::wstring& text) {
    if (text.size() + 1 > capacity) return false;
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

// In <a title="x>y"> the ">" at index 11 lies inside quotes, so the length is 15. Without a ">"
// outside quotes the whole text counts.
int QovHtmlGetTagLength(const wchar_t* tag) {
    if (!tag) return 0;
    wchar_t quote = 0;
    int i = 0;
    for (; tag[i]; ++i) {
        const wchar_t c = tag[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (IsQuote(c)) {
            quote = c;
        } else if (c == L'>') {
            return i + 1;
        }
    }
    return i;
}

int QovHtmlFindTagAttribute(const wchar_t* tag, const wchar_t* name) {
    if (!tag || !name || !*name) return -1;
    const int length = QovHtmlGetTagLength(tag);
    const int n = static_cast<int>(std::wcslen(name));
    if (length < n) return -1;
    wchar_t quote = 0;
    // The last position leaves one character after the name, inside the tag.
    for (int i = 0; i <= length - n - 1; ++i) {
        const wchar_t c = tag[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == L'>') return -1;
        if (IsQuote(c)) {
            quote = c;
            continue;
        }
        // The name must follow white space and end at "=" or white space, so "src" is not found in
        // "data-src" or "srcset". The test of i keeps tag[i - 1] inside the text.
        if (i > 0 && QovIsSpace(tag[i - 1]) && HasPrefixNoCase(tag + i, name, n) &&
            (tag[i + n] == L'=' || QovIsSpace(tag[i + n])))
            return i;
    }
    return -1;
}

bool QovHtmlGetTagAttribute(const wchar_t* tag, const wchar_t* name, wchar_t* buffer, size_t size) {
    // Emptied first, so that a failure below leaves an empty string and not an old value.
    if (buffer && size) buffer[0] = 0;
    const int index = QovHtmlFindTagAttribute(tag, name);
    if (index < 0 || !buffer || !size) return false;
    const wchar_t* p = FindAttributeEquals(tag, index, std::wcslen(name));
    if (!p || !p[1]) return false;
    ++p;
    if (QovIsSpace(*p)) {
        p = SkipSpaces(p);
        if (!IsQuote(*p)) return true;  // "x= y": x has an empty value
    }
    const wchar_t* start;
    const wchar_t* end;
    if (IsQuote(*p)) {
        start = p + 1;
        end = std::wcschr(start, *p);
    } else {
        start = p;
        end = UnquotedValueEnd(p);
    }
    if (!end) return false;
    while (start < end && QovIsSpace(*start)) ++start;
    while (end > start && QovIsSpace(end[-1])) --end;
    const size_t length = static_cast<size_t>(end - start);
    // The undecoded length has to fit together with its terminator; a longer value fails instead
    // of being cut.
    if (length >= size) return false;
    std::wmemcpy(buffer, start, length);
    buffer[length] = 0;
    QovHtmlDecodeEntities(buffer);
    return true;
}

bool QovHtmlGetTagAttribute(const wchar_t* tag, const wchar_t* name, std::wstring& value) {
    // A value of 4,096 or more characters before decoding gives false and an empty string.
    wchar_t buffer[4096];
    value.clear();
    if (!QovHtmlGetTagAttribute(tag, name, buffer, 4096)) return false;
    value = buffer;
    return true;
}

// capacity counts characters, the terminator included. A changed tag that does not fit gives false
// and leaves the tag as it was.
bool QovHtmlSetTagAttribute(wchar_t* tag, size_t capacity, const wchar_t* name, const wchar_t* value) {
    if (!tag || !name || !*name || !value) return false;
    const size_t tagLength = std::wcslen(tag);
    if (tagLength >= capacity) return false;
    const size_t nameLength = std::wcslen(name);

    std::wstring& found = SetterValueBuffer();
    // A value cannot be longer than the tag it stands in, so with this size the read below does
    // not fail for lack of room.
    if (found.size() < tagLength + 1) found.resize(2 * (tagLength + nameLength + std::wcslen(value)) + 1);
    std::wstring& changed = SetterTagBuffer();
    changed.clear();

    if (QovHtmlGetTagAttribute(tag, name, found.data(), found.size())) {
        const int index = QovHtmlFindTagAttribute(tag, name);
        const wchar_t* eq = FindAttributeEquals(tag, index, nameLength);
        if (!eq) return false;
        const wchar_t* afterEq = eq + 1;
        const wchar_t* p = SkipSpaces(afterEq);
        const wchar_t quote = IsQuote(*p) ? *p : 0;
        const wchar_t* start;
        const wchar_t* end;
        if (quote) {
            start = p + 1;
            end = std::wcschr(start, quote);
        } else if (p != afterEq) {
            start = end = afterEq;  // read as empty: the new value goes right after the "="
        } else {
            start = p;
            end = UnquotedValueEnd(p);
        }
        if (!end) return false;
        std::wstring newValue = value;
        // The present quotes stay in the tag and only the text between them is replaced; an
        // unquoted value gets double quotes.
        if (quote) {
            EncodeOneQuote(newValue, quote);
        } else {
            EncodeOneQuote(newValue, L'"');
            newValue = L"\"" + newValue + L"\"";
        }
        // start and end point into tag, so the new text is built apart. end brings along the old
        // closing quote, if there is one, and all that follows.
        changed.append(tag, start - tag).append(newValue).append(end);
        return CopyInto(tag, capacity, changed);
    }

    // Absent: added before the tag's own ">" (or its "/>"), never inside a quoted value.
    const int length = QovHtmlGetTagLength(tag);
    if (length == 0 || tag[length - 1] != L'>') return false;
    size_t at = static_cast<size_t>(length - 1);
    // For <br/> at goes from 4 to 3, and adding id with the value x gives <br id="x" />.
    if (at > 0 && tag[at - 1] == L'/') --at;
    std::wstring encoded = value;
    EncodeOneQuote(encoded, L'"');
    changed.append(tag, at).append(L" ").append(name).append(L"=\"").append(encoded).append(L"\" ").append(tag + at);
    return CopyInto(tag, capacity, changed);
}

// Takes out the text from the name through the end of the value. The white space on both sides
// stays, so <a id="x" href=y> without its id has two blanks after the "a". An attribute without
// "=" is not removed.
bool QovHtmlRemoveTagAttribute(wchar_t* tag, const wchar_t* name) {
    const int index = QovHtmlFindTagAttribute(tag, name);
    if (index < 0) return false;
    const wchar_t* eq = FindAttributeEquals(tag, index, std::wcslen(name));
    if (!eq) return false;
    const wchar_t* value = SkipSpaces(eq + 1);
    if (!*value) return false;
    const wchar_t* end;
    if (IsQuote(*value)) {
        const wchar_t* close = FindClosingQuote(value + 1, *value);
        if (!close) return false;
        end = close + 1;
    } else {
        end = value[1] ? QovFindBlankOrTagEnd(value + 1) : nullptr;
        if (!end) return false;
    }
    const size_t from = static_cast<size_t>(index);
    const size_t to = static_cast<size_t>(end - tag);
    QovDeleteTextAt(tag, from, to - from);
    return true;
}

// Stops at the first match. The buffer gets "on" and the table's lower-case name, whatever the
// case in the text; white space must stand before the name and "=" directly after it.
bool QovHtmlFindEventAttribute(const wchar_t* text, wchar_t* buffer, size_t size) {
    static const wchar_t* const kEvents[] = {
        L"afterupdate", L"beforeupdate", L"blur",       L"click",       L"change",       L"dataavailable",
        L"datasetchanged", L"datasetcomplete", L"dblclick", L"dragstart", L"errorupdate", L"filterchange",
        L"focus",       L"help",         L"keydown",    L"keypress",    L"keyup",        L"load",
        L"mousedown",   L"mousemove",    L"mouseout",   L"mouseover",   L"mouseup",      L"mousewheel",
        L"paste",       L"rowenter",     L"rowexit",    L"resize",      L"scroll",       L"selectstart",
        L"submit",      L"unload"};
    if (buffer && size) buffer[0] = 0;
    if (!text || !buffer) return false;
    for (const wchar_t* p = text; *p; ++p) {
        if (!QovIsSpace(*p) || (p[1] != L'o' && p[1] != L'O') || (p[2] != L'n' && p[2] != L'N')) continue;
        const wchar_t* rest = p + 3;
        for (const wchar_t* event : kEvents) {
            const int n = static_cast<int>(std::wcslen(event));
            if (HasPrefixNoCase(rest, event, n) && rest[n] == L'=') {
                // n + 3 covers the "on" and the terminator: for onclick n is 5 and the buffer
                // needs 8 characters.
                if (static_cast<size_t>(n) + 3 > size) return false;
                buffer[0] = L'o';
                buffer[1] = L'n';
                std::wmemcpy(buffer + 2, event, n + 1);
                return true;
            }
        }
        p += 2;
    }
    return false;
}

// A closing tag gives the same name as its opening one, because the slash is passed over. The name
// keeps its case; one too long for the buffer is cut and still counts as found.
bool QovHtmlGetTagName(const wchar_t* tag, wchar_t* buffer, size_t size) {
    if (buffer && size) buffer[0] = 0;
    if (!tag || tag[0] != L'<' || !buffer || size < 2) return false;
    const wchar_t* p = SkipSpaces(tag + 1);
    if (*p == L'/') ++p;
    if (!*p) return false;
    const wchar_t* end = p;
    while (*end && !QovIsSpace(*end) && *end != L'>' && !(end[0] == L'/' && end[1] == L'>')) ++end;
    size_t length = static_cast<size_t>(end - p);
    if (length == 0) return false;
    if (length >= size) length = size - 1;
    std::wmemcpy(buffer, p, length);
    buffer[length] = 0;
    return true;
}

bool QovHtmlIsClosingTag(const wchar_t* tag) {
    if (!tag || tag[0] != L'<') return false;
    return *SkipSpaces(tag + 1) == L'/';
}

int QovHtmlGetTagKind(const wchar_t* tag) {
    if (!tag) return QOV_TAG_NONE;
    const wchar_t* start = SkipSpaces(tag);
    const wchar_t* end = start + std::wcslen(start);
    while (end > start && QovIsSpace(end[-1])) --end;
    // The kind is read from the second character at each end, so the text must hold one whole tag
    // and nothing else but outer white space. With four characters or more those two are different
    // characters.
    if (end - start < 4) return QOV_TAG_NONE;
    if (start[1] == L'/') return QOV_TAG_CLOSING;
    if (end[-2] == L'/') return QOV_TAG_SELF_CLOSING;
    return QOV_TAG_OPENING;
}

const wchar_t* QovFindClosingQuote(const wchar_t* text, wchar_t quote) {
    if (!text) return text;
    const wchar_t* p = FindClosingQuote(text, quote);
    return p ? p : text;
}

const wchar_t* QovFindCharSkipEscapes(const wchar_t* text, wchar_t ch) {
    if (!text) return text;
    const wchar_t* p = FindCharSkipEscapes(text, ch);
    return p ? p : text;
}

// Only a blank and ">" count, not tabs or line breaks. A text without them gives null, not its own
// start as in the two finders above.
const wchar_t* QovFindBlankOrTagEnd(const wchar_t* text) {
    if (!text) return nullptr;
    for (const wchar_t* p = text; *p; ++p)
        if (*p == L' ' || *p == L'>') return p;
    return nullptr;
}
