// Whether the parser may be handed a text or file, by its XML declaration. Wine's msxml3 writes the
// declared version and encoding back into a 30-byte stack buffer after a successful parse: a value
// longer than that buffer leaves room for overruns it and takes the whole process down. Such values
// are in no real document, so they are refused before the parser sees them.
#include "exchange/QovXml.h"

#include <cwctype>

namespace {

// What " encoding=\"%s\"" leaves of the 30 bytes; the version's "version=\"%s\"" leaves two more.
constexpr size_t kLongestValue = 17;
// A declaration that does not end within this much of a file is refused rather than read on.
constexpr DWORD kFileHead = 64 * 1024;

// The text as the parser meets it: byte-order marks and the white space that loadXML skips first.
size_t DeclarationStart(const std::wstring& text) {
    size_t p = 0;
    while (p < text.size() && (text[p] == 0xFEFF || std::iswspace(text[p]))) ++p;
    return p;
}

// The first bytes of a file as characters in the width and byte order the parser detects by itself
// before it reads the declared encoding: UTF-16 and UCS-4 by a byte-order mark or the pattern of
// "<", else one byte each (UTF-8 and the single-byte sets agree on a declaration's characters).
std::wstring HeadText(const std::string& bytes) {
    auto starts = [&](const char* pattern, size_t n) { return bytes.compare(0, n, pattern, n) == 0; };
    size_t width = 1, skip = 0;
    bool big = false;
    if (starts("\xFF\xFE\0\0", 4) || starts("<\0\0\0", 4)) width = 4, skip = starts("\xFF", 1) ? 4 : 0;
    else if (starts("\0\0\xFE\xFF", 4) || starts("\0\0\0<", 4)) width = 4, big = true, skip = starts("\0\0\xFE", 3) ? 4 : 0;
    else if (starts("\xFF\xFE", 2) || starts("<\0", 2)) width = 2, skip = starts("\xFF", 1) ? 2 : 0;
    else if (starts("\xFE\xFF", 2) || starts("\0<", 2)) width = 2, big = true, skip = starts("\xFE", 1) ? 2 : 0;
    else if (starts("\xEF\xBB\xBF", 3)) skip = 3;
    std::wstring text;
    for (size_t at = skip; at + width <= bytes.size(); at += width) {
        unsigned long c = 0;
        for (size_t i = 0; i < width; ++i) {
            const unsigned long byte = static_cast<unsigned char>(bytes[at + (big ? i : width - 1 - i)]);
            c = c << 8 | byte;
        }
        text.push_back(c > 0xFFFF ? L'\xFFFD' : static_cast<wchar_t>(c));
    }
    return text;
}

// Whether every value of the declaration fits; ended tells whether its end was seen.
bool ValuesFit(const std::wstring& text, bool& ended) {
    ended = true;
    size_t p = DeclarationStart(text);
    // Only "<?xml" and a blank opens the declaration; "<?xml-stylesheet" is an instruction like others.
    if (text.compare(p, 5, L"<?xml") != 0 || p + 5 >= text.size() || !std::iswspace(text[p + 5])) return true;
    for (p += 5; p < text.size() && text[p] != L'>'; ++p) {
        if (text[p] != L'"' && text[p] != L'\'') continue;
        // A value runs to its closing quote; one left open is measured to where the text stops.
        size_t end = p + 1;
        while (end < text.size() && text[end] != text[p] && text[end] != L'>') ++end;
        if (end - p - 1 > kLongestValue) return false;
        p = end < text.size() && text[end] == L'>' ? end - 1 : end;  // the loop stops at a '>'
    }
    ended = p < text.size();
    return true;
}

}  // namespace

bool QovXmlDeclarationFits(const std::wstring& text) {
    bool ended = true;
    return ValuesFit(text, ended);
}

bool QovXmlFileDeclarationFits(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // What cannot be read here cannot be parsed either; the load itself says why.
    if (file == INVALID_HANDLE_VALUE) return true;
    std::string head(kFileHead, '\0');
    DWORD read = 0;
    const BOOL ok = ::ReadFile(file, head.data(), kFileHead, &read, nullptr);
    ::CloseHandle(file);
    if (!ok) return true;
    head.resize(read);
    bool ended = true;
    return ValuesFit(HeadText(head), ended) && (ended || read < kFileHead);
}
