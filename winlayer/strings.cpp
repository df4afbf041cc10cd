/*
 * Wide-string helpers over the Win32 and C runtime calls: case changes, trimming, case-blind
 * comparison and search, replacement, slicing, printf-style formatting and code page conversion.
 * Inputs come mostly as views and results as new strings; just the in-place case changes and the
 * replace functions alter their argument. The case-blind tests go through CompareNoCase, while
 * case-blind search compares lowered copies. Nothing is shared between calls.
 */
#include "winlayer/strings.h"

#include <cstdio>
#include <vector>

namespace wstr {

namespace {
// The set used by the one-argument trims; other spaces, such as the non-breaking space, are kept.
constexpr std::wstring_view kBlanks = L" \t\r\n";
}

void MakeLower(std::wstring& s) {
    if (!s.empty()) ::CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
}
void MakeUpper(std::wstring& s) {
    if (!s.empty()) ::CharUpperBuffW(s.data(), static_cast<DWORD>(s.size()));
}
std::wstring Lower(std::wstring_view s) {
    std::wstring r(s);
    MakeLower(r);
    return r;
}
std::wstring Upper(std::wstring_view s) {
    std::wstring r(s);
    MakeUpper(r);
    return r;
}

// chars is a set, not a prefix: trimming "xyxa" with "xy" leaves "a".
std::wstring TrimLeft(std::wstring_view s, std::wstring_view chars) {
    size_t b = s.find_first_not_of(chars);
    return b == std::wstring_view::npos ? std::wstring() : std::wstring(s.substr(b));
}
std::wstring TrimRight(std::wstring_view s, std::wstring_view chars) {
    size_t e = s.find_last_not_of(chars);
    return e == std::wstring_view::npos ? std::wstring() : std::wstring(s.substr(0, e + 1));
}
// For "  ab " b is 2 and e is 3, so 3 - 2 + 1 = 2 characters are kept. Once b is found, e must
// exist too.
std::wstring Trim(std::wstring_view s, std::wstring_view chars) {
    size_t b = s.find_first_not_of(chars);
    if (b == std::wstring_view::npos) return std::wstring();
    size_t e = s.find_last_not_of(chars);
    return std::wstring(s.substr(b, e - b + 1));
}
std::wstring Trim(std::wstring_view s) { return Trim(s, kBlanks); }
std::wstring TrimLeft(std::wstring_view s) { return TrimLeft(s, kBlanks); }
std::wstring TrimRight(std::wstring_view s) { return TrimRight(s, kBlanks); }

// Subtracting CSTR_EQUAL gives the usual sign: 1 - 2 = -1 for less, 3 - 2 = 1 for greater.
int CompareNoCase(std::wstring_view a, std::wstring_view b) {
    int r = ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE);
    return r == 0 ? 0 : r - CSTR_EQUAL;  // CSTR_LESS_THAN 1, CSTR_EQUAL 2, CSTR_GREATER_THAN 3
}
bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}
bool StartsWith(std::wstring_view s, std::wstring_view p) { return s.size() >= p.size() && s.substr(0, p.size()) == p; }
bool StartsWithNoCase(std::wstring_view s, std::wstring_view p) {
    return s.size() >= p.size() && EqualNoCase(s.substr(0, p.size()), p);
}
// The length test comes first because s.size() - x.size() would wrap round for a longer x.
bool EndsWith(std::wstring_view s, std::wstring_view x) {
    return s.size() >= x.size() && s.substr(s.size() - x.size()) == x;
}
bool EndsWithNoCase(std::wstring_view s, std::wstring_view x) {
    return s.size() >= x.size() && EqualNoCase(s.substr(s.size() - x.size()), x);
}

// An empty needle is found at from itself, up to and including the end. Lowering keeps the length,
// so an index into the lowered copy also fits hay.
size_t FindNoCase(std::wstring_view hay, std::wstring_view needle, size_t from) {
    if (needle.empty()) return from <= hay.size() ? from : std::wstring_view::npos;
    if (hay.size() < needle.size()) return std::wstring_view::npos;
    std::wstring h = Lower(hay), n = Lower(needle);
    return h.find(n, from);
}

namespace {
// The search resumes after each hit, so inserted text is not searched again: "aaa" with "aa"
// replaced by "a" becomes "aa", count 1. An empty from is refused because pos would never move. s
// stays unchanged until the final swap, so from and to may be views into it.
int ReplaceImpl(std::wstring& s, std::wstring_view from, std::wstring_view to, bool noCase) {
    if (from.empty()) return 0;
    std::wstring out;
    int count = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = noCase ? FindNoCase(s, from, pos) : s.find(from, pos);
        if (hit == std::wstring::npos) break;
        out.append(s, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
        ++count;
    }
    if (count) {
        out.append(s, pos, std::wstring::npos);
        s.swap(out);
    }
    return count;
}
}  // namespace

int ReplaceAll(std::wstring& s, std::wstring_view from, std::wstring_view to) { return ReplaceImpl(s, from, to, false); }
int ReplaceAllNoCase(std::wstring& s, std::wstring_view from, std::wstring_view to) { return ReplaceImpl(s, from, to, true); }

std::wstring Left(std::wstring_view s, size_t n) { return std::wstring(s.substr(0, std::min(n, s.size()))); }
// The test is needed because substr throws when pos lies past the end; a large n is just clipped.
std::wstring Mid(std::wstring_view s, size_t pos, size_t n) {
    if (pos >= s.size()) return std::wstring();
    return std::wstring(s.substr(pos, n));
}
// Clipping n first keeps the subtraction from wrapping.
std::wstring Right(std::wstring_view s, size_t n) {
    n = std::min(n, s.size());
    return std::wstring(s.substr(s.size() - n));
}

std::wstring FormatV(const wchar_t* fmt, va_list args) {
    if (!fmt) return std::wstring();
    std::vector<wchar_t> buf(256);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        int n = vswprintf(buf.data(), buf.size(), fmt, copy);
        va_end(copy);
        // Each try reads a fresh copy of args, since a va_list cannot be read twice. A negative n
        // means the text did not fit or could not be formatted, so the buffer grows fourfold: 256,
        // 1024, 4096.
        if (n >= 0 && static_cast<size_t>(n) < buf.size()) return std::wstring(buf.data(), n);
        if (buf.size() > (1u << 26)) return std::wstring();  // a format that never fits
        buf.resize(buf.size() * 4);
    }
}
std::wstring Format(const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::wstring r = FormatV(fmt, args);
    va_end(args);
    return r;
}
std::string FormatA(const char* fmt, ...) {
    if (!fmt) return std::string();
    va_list args, copy;
    va_start(args, fmt);
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string r;
    if (n > 0) {
        // The first pass only measures. For n = 5 the buffer takes 6 characters, as vsnprintf also
        // writes a terminator, which the last resize drops.
        r.resize(n + 1);
        vsnprintf(r.data(), r.size(), fmt, args);
        r.resize(n);
    }
    va_end(args);
    return r;
}

std::wstring FromCodePage(std::string_view bytes, UINT codePage) {
    if (bytes.empty()) return std::wstring();
    int n = ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    // The length is passed explicitly, so n counts no terminator and embedded nulls survive.
    std::wstring r(n, L'\0');
    ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), r.data(), n);
    return r;
}
// Measures, then converts, like FromCodePage. Characters the code page lacks become the system's
// default character, without the caller being told.
std::string ToCodePage(std::wstring_view text, UINT codePage) {
    if (text.empty()) return std::string();
    int n = ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string r(n, '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), r.data(), n, nullptr, nullptr);
    return r;
}

}  // namespace wstr
