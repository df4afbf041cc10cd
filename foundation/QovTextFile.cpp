// The text decoder, the file readers and the code-page conversions they rest on.
#include "foundation/QovTextFile.h"

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/QovGlobal.h"
#include "foundation/QovPath.h"
#include "winlayer/strings.h"

namespace {

constexpr size_t kZeroPad = 4;  // the decoder writes its terminator into these

bool StartsWithBytes(const char* p, size_t n, const char* mark, size_t markLen) {
    return n >= markLen && std::memcmp(p, mark, markLen) == 0;
}

bool HasUtf16Mark(const char* p, size_t n) { return StartsWithBytes(p, n, "\xFF\xFE", 2); }
bool HasUtf8Mark(const char* p, size_t n) { return StartsWithBytes(p, n, "\xEF\xBB\xBF", 3); }

// First index at or after i holding 0 or CR (or, with onlyZero, 0), or n. T is char for bytes
// and wchar_t for UTF-16 units. Whole blocks are tested at once: this scan runs over every byte
// of every file read.
template <class T, bool onlyZero = false>
size_t FindZeroOrCr(const T* p, size_t i, size_t n) {
#if defined(__SSE2__)
    constexpr size_t perBlock = 16 / sizeof(T);
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = sizeof(T) == 1 ? _mm_set1_epi8('\r') : _mm_set1_epi16('\r');
    while (i + perBlock <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hit = sizeof(T) == 1 ? _mm_cmpeq_epi8(v, zero) : _mm_cmpeq_epi16(v, zero);
        if (!onlyZero)
            hit = _mm_or_si128(hit, sizeof(T) == 1 ? _mm_cmpeq_epi8(v, cr) : _mm_cmpeq_epi16(v, cr));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask) return i + static_cast<size_t>(__builtin_ctz(mask)) / sizeof(T);
        i += perBlock;
    }
#else
    // Eight bytes at a time: a lane is 0 when (x - 1) borrows into its top bit while x's is clear.
    constexpr size_t perWord = 8 / sizeof(T);
    constexpr uint64_t ones = sizeof(T) == 1 ? 0x0101010101010101ull : 0x0001000100010001ull;
    constexpr uint64_t highs = ones << (sizeof(T) * 8 - 1);
    while (i + perWord <= n) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        uint64_t hit = (x - ones) & ~x;
        if (!onlyZero) {
            const uint64_t c = x ^ (ones * 0x0D);
            hit |= (c - ones) & ~c;
        }
        if (hit & highs) break;
        i += perWord;
    }
#endif
    while (i < n && p[i] != 0 && (onlyZero || p[i] != '\r')) ++i;
    return i;
}

int ClampInt(size_t n) { return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n); }

bool IsValidIn(const char* p, size_t n, UINT codePage, DWORD flags) {
    if (::MultiByteToWideChar(codePage, flags, p, ClampInt(n), nullptr, 0) > 0) return true;
    return ::GetLastError() != ERROR_NO_UNICODE_TRANSLATION;
}

// The line-break rule: zero units dropped, CR LF made LF (kept with keepCrLf), any other CR made
// LF. Copies src to dst, which may be src itself (dst never runs ahead of src), and returns the
// length written. Blocks without a special unit are stored whole: this runs over every byte of
// every file read, so a call per line would cost more than the conversion after it.
template <class T>
size_t NormalizeLineBreaks(const T* src, T* dst, size_t n, bool keepCrLf) {
    size_t r = 0, w = 0;
    auto special = [&](T c) {
        if (c == 0) return;
        if (r < n && src[r] == '\n') {
            if (keepCrLf) dst[w++] = '\r';  // the LF follows as plain text
        } else {
            dst[w++] = '\n';
        }
    };
#if defined(__SSE2__)
    constexpr size_t perBlock = 16 / sizeof(T);
    const bool inPlace = src == dst;
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = sizeof(T) == 1 ? _mm_set1_epi8('\r') : _mm_set1_epi16('\r');
    auto hits = [&](__m128i v) {
        return sizeof(T) == 1 ? _mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, cr))
                              : _mm_or_si128(_mm_cmpeq_epi16(v, zero), _mm_cmpeq_epi16(v, cr));
    };
    // Two blocks per step: one mask covers 32 bytes, so a typical line costs one branch miss.
    while (r + 2 * perBlock <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + r));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + r + perBlock));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits(v))) |
                              static_cast<unsigned>(_mm_movemask_epi8(hits(v2))) << 16;
        if (!mask) {
            // In place this only overwrites units below r + 2 * perBlock, all read already.
            if (w != r || !inPlace) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + w), v);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + w + perBlock), v2);
            }
            r += 2 * perBlock;
            w += 2 * perBlock;
            continue;
        }
        const size_t k = static_cast<size_t>(__builtin_ctz(mask)) / sizeof(T);
        if (!inPlace || r - w >= 2 * perBlock) {
            // Only the first k units count; the rest is overwritten later, and in place the
            // stores stay below r, so no unread unit is touched.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + w), v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + w + perBlock), v2);
        } else if (w != r) {
            for (size_t i = 0; i < k; ++i) dst[w + i] = src[r + i];
        }
        r += k;
        w += k;
        const T c = src[r++];
        special(c);
    }
#endif
    while (r < n) {
        const size_t s = FindZeroOrCr(src, r, n);
        if (w != r || src != dst) std::memmove(dst + w, src + r, (s - r) * sizeof(T));
        w += s - r;
        r = s;
        if (r >= n) break;
        const T c = src[r++];
        special(c);
    }
    return w;
}

// In place, with the terminator the caller's zero padding has room for.
template <class T>
size_t NormalizeInPlace(T* p, size_t n, bool keepCrLf) {
    const size_t len = NormalizeLineBreaks<T>(p, p, n, keepCrLf);
    p[len] = 0;
    return len;
}

bool IsAscii(const char* p, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16)
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)))) return false;
#endif
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}

// Which bytes a single-byte ANSI code page refuses, worked out once: MB_ERR_INVALID_CHARS makes
// the system conversion several times slower, and the answer depends on each byte alone.
struct CAnsiBytes {
    UINT codePage = 0;
    bool singleByte = false;
    bool anyInvalid = false;
    bool invalid[256] = {};
};

const CAnsiBytes& AnsiBytes() {
    static const CAnsiBytes table = [] {
        CAnsiBytes t;
        t.codePage = ::GetACP();
        CPINFO info{};
        t.singleByte = ::GetCPInfo(t.codePage, &info) && info.MaxCharSize == 1;
        if (t.singleByte) {
            for (int b = 0x80; b < 0x100; ++b) {
                const char c = static_cast<char>(b);
                wchar_t w;
                t.invalid[b] = ::MultiByteToWideChar(t.codePage, MB_ERR_INVALID_CHARS, &c, 1, &w, 1) <= 0;
                t.anyInvalid = t.anyInvalid || t.invalid[b];
            }
        }
        return t;
    }();
    return table;
}

// QovIsValidInCodePage(bytes, ANSI code page, MB_ERR_INVALID_CHARS), the fast way where it can.
bool IsValidAnsi(const char* p, size_t n) {
    if (IsAscii(p, n)) return true;  // every ANSI code page extends ASCII
    const CAnsiBytes& ansi = AnsiBytes();
    if (!ansi.singleByte) return IsValidIn(p, n, ansi.codePage, MB_ERR_INVALID_CHARS);
    if (!ansi.anyInvalid) return true;
    for (size_t i = 0; i < n; ++i)
        if (ansi.invalid[static_cast<unsigned char>(p[i])]) return false;
    return true;
}

// ASCII-only case folding: the searches below look for ASCII keywords in bytes of any code page.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

size_t FindNoCaseA(std::string_view hay, std::string_view needle, size_t from = 0) {
    if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
    const char first = AsciiLower(needle[0]);
    for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
        if (AsciiLower(hay[i]) != first) continue;
        size_t k = 1;
        while (k < needle.size() && AsciiLower(hay[i + k]) == AsciiLower(needle[k])) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

std::wstring WidenAscii(std::string_view s) { return std::wstring(s.begin(), s.end()); }

// Signatures of the mlang.dll exports used for EUC-JP.
using ConvertINetMultiByteToUnicodeFn = HRESULT(WINAPI*)(LPDWORD, DWORD, LPCSTR, LPINT, LPWSTR,
                                                         LPINT);
using ConvertINetUnicodeToMultiByteFn = HRESULT(WINAPI*)(LPDWORD, DWORD, LPCWSTR, LPINT, LPSTR,
                                                         LPINT);

// Loaded and freed around every call: mlang.dll is needed for EUC-JP only.
template <class Fn>
class CMlangExport {
public:
    explicit CMlangExport(const char* name) : m_module(::LoadLibraryW(L"mlang.dll")) {
        if (m_module) m_fn = reinterpret_cast<Fn>(::GetProcAddress(m_module, name));
    }
    ~CMlangExport() {
        if (m_module) ::FreeLibrary(m_module);
    }
    CMlangExport(const CMlangExport&) = delete;
    CMlangExport& operator=(const CMlangExport&) = delete;
    Fn Get() const { return m_fn; }

private:
    HMODULE m_module = nullptr;
    Fn m_fn = nullptr;
};

bool EucJpToUnicode(const char* p, size_t n, std::wstring& out) {
    CMlangExport<ConvertINetMultiByteToUnicodeFn> fn("ConvertINetMultiByteToUnicode");
    if (!fn.Get()) return false;
    DWORD mode = 0;
    INT srcLen = ClampInt(n);
    INT dstLen = srcLen + 1;
    out.resize(static_cast<size_t>(dstLen));
    if (fn.Get()(&mode, QOV_CP_EUC_JP, p, &srcLen, out.data(), &dstLen) != S_OK || dstLen <= 0 ||
        dstLen > srcLen + 1)
        return false;
    out.resize(static_cast<size_t>(dstLen));
    return true;
}

bool UnicodeToEucJp(const std::wstring& text, std::string& out) {
    INT size = 0;
    {
        CMlangExport<ConvertINetUnicodeToMultiByteFn> fn("ConvertINetUnicodeToMultiByte");
        if (!fn.Get()) return false;
        DWORD mode = 0;
        INT srcLen = ClampInt(text.size());
        if (fn.Get()(&mode, QOV_CP_EUC_JP, text.c_str(), &srcLen, nullptr, &size) != S_OK ||
            size <= 0)
            return false;
    }
    CMlangExport<ConvertINetUnicodeToMultiByteFn> fn("ConvertINetUnicodeToMultiByte");
    if (!fn.Get()) return false;
    DWORD mode = 0;
    INT srcLen = ClampInt(text.size());
    INT dstLen = size + 1;
    out.resize(static_cast<size_t>(dstLen));
    if (fn.Get()(&mode, QOV_CP_EUC_JP, text.c_str(), &srcLen, out.data(), &dstLen) != S_OK ||
        dstLen <= 0 || dstLen > size + 1)
        return false;
    out.resize(static_cast<size_t>(dstLen));
    return true;
}

// MultiByteToWideChar straight into out. No output is longer in units than the input in bytes
// for the code pages in use, so the size query is only made when that guess is too small.
bool SystemToUnicode(UINT codePage, DWORD flags, const char* p, size_t n, std::wstring& out) {
    const int len = ClampInt(n);
    out.resize(static_cast<size_t>(len));
    int got = ::MultiByteToWideChar(codePage, flags, p, len, out.data(), len);
    if (got <= 0 && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        const int size = ::MultiByteToWideChar(codePage, flags, p, len, nullptr, 0);
        if (size <= 0) return false;
        out.resize(static_cast<size_t>(size) + 1);
        got = ::MultiByteToWideChar(codePage, flags, p, len, out.data(), size + 1);
    }
    if (got <= 0) return false;
    out.resize(static_cast<size_t>(got));
    return true;
}

// QovMultiByteToUnicode on a byte range, so the decoder needs no copy of its buffer.
void MultiByteToUnicode(UINT codePage, const char* p, size_t n, std::wstring& out) {
    if (n > 3 && HasUtf8Mark(p, n)) {
        p += 3;
        n -= 3;
        codePage = CP_UTF8;
    }
    if (n == 0) {
        out.clear();
        return;
    }
    if (codePage == 0)
        codePage = !IsValidAnsi(p, n) && IsValidIn(p, n, CP_UTF8, 0) ? CP_UTF8 : ::GetACP();
    const bool ok = codePage == QOV_CP_EUC_JP ? EucJpToUnicode(p, n, out)
                                              : SystemToUnicode(codePage, 0, p, n, out);
    if (!ok) out = wstr::FromAnsi(std::string_view(p, n));
}

// Read-only, without keeping others from writing or deleting the file meanwhile.
HANDLE OpenForReading(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads a whole file into a buffer with kZeroPad zero bytes after its size. False when it cannot
// be opened or not every byte could be read.
bool ReadWholeFile(const std::wstring& path, std::vector<char>& buffer, size_t& size) {
    HANDLE file = OpenForReading(path);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = false;
    LARGE_INTEGER length{};
    if (::GetFileSizeEx(file, &length) && length.QuadPart >= 0 &&
        static_cast<unsigned long long>(length.QuadPart) < SIZE_MAX / 2) {
        size = static_cast<size_t>(length.QuadPart);
        buffer.assign(size + kZeroPad, 0);
        ok = true;
        size_t done = 0;
        while (done < size) {
            const DWORD chunk = size - done > 0x40000000 ? 0x40000000 : DWORD(size - done);
            DWORD got = 0;
            if (!::ReadFile(file, buffer.data() + done, chunk, &got, nullptr) || got == 0) {
                ok = false;
                break;
            }
            done += got;
        }
    }
    ::CloseHandle(file);
    return ok;
}

std::wstring GetHtmlCharset(std::string_view html) {
    size_t from = 0;
    for (;;) {
        const size_t start = FindNoCaseA(html, "<meta", from);
        if (start == std::string_view::npos) return {};
        const size_t end = html.find('>', start);
        if (end == std::string_view::npos) return {};
        const std::string_view tag = html.substr(start, end - start + 1);
        const size_t key = FindNoCaseA(tag, "charset=");
        if (key != std::string_view::npos) {
            const size_t valueStart = key + 8;
            const size_t stop = tag.find_first_of("\">", valueStart);
            if (stop == std::string_view::npos) return {};
            std::string_view value = tag.substr(valueStart, stop - valueStart);
            return WidenAscii(value.substr(0, value.find(' ')));
        }
        from = end + 1;
    }
}

std::wstring GetXmlEncoding(std::string_view xml) {
    const size_t start = FindNoCaseA(xml, "<?xml");
    if (start == std::string_view::npos) return {};
    const size_t end = xml.find('>', start);
    if (end == std::string_view::npos) return {};
    const std::string_view decl = xml.substr(start, end - start);
    const size_t key = FindNoCaseA(decl, "encoding=");
    if (key == std::string_view::npos) return {};
    std::wstring value = WidenAscii(decl.substr(key + 9));
    for (wchar_t& c : value)
        if (c == L'"' || c == L'\'' || c == L'?') c = L' ';
    value = wstr::Trim(value);
    return value.substr(0, value.find(L' '));
}

}  // namespace

// ---- Reading ----

bool QovHasZeroByte(const void* bytes, size_t count) {
    return bytes && count && FindZeroOrCr<char, true>(static_cast<const char*>(bytes), 0, count) < count;
}

bool QovDecodeText(char* buffer, size_t size, std::wstring& text, unsigned flags, UINT codePage,
                   const std::wstring& fileName) {
    try {
        if (!buffer) size = 0;
        const bool utf16Mark = HasUtf16Mark(buffer, size);
        const bool utf8Mark = HasUtf8Mark(buffer, size);
        bool utf16 = size >= 2 && ((flags & QOV_TEXT_UTF16) || utf16Mark);
        const bool utf8 = size >= 3 && ((flags & QOV_TEXT_UTF8) || utf8Mark);
        // A UTF-8 mark is taken at its word: only unmarked bytes are sniffed.
        if (!utf16 && !utf8Mark && size > 10 && size % 2 == 0 && QovHasZeroByte(buffer, size) &&
            ::IsTextUnicode(buffer, static_cast<int>(ClampInt(size)), nullptr))
            utf16 = true;

        const bool keep = (flags & QOV_TEXT_KEEP_CRLF) != 0;
        if (utf16) {
            const auto* units = reinterpret_cast<const wchar_t*>(buffer);
            const size_t skip = utf16Mark ? 1 : 0;
            text.resize(size / 2 - skip);
            text.resize(NormalizeLineBreaks(units + skip, text.data(), size / 2 - skip, keep));
            return true;
        }
        if (!buffer) {
            text.clear();
            return true;
        }
        const size_t len = NormalizeInPlace(buffer, size, keep);
        if (utf8) {
            const size_t skip = utf8Mark ? 3 : 0;
            MultiByteToUnicode(CP_UTF8, buffer + skip, len - skip, text);
            return true;
        }
        const std::wstring ext = QovExtractFileExt(fileName);
        // The declared charset chooses the code page (an unknown one detects); the bytes are
        // converted where they lie, without a copy.
        const std::string_view bytes(buffer, len);
        if ((flags & QOV_TEXT_HTML) || wstr::FindNoCase(ext, L".htm") != std::wstring::npos) {
            const std::wstring charset = GetHtmlCharset(bytes);
            MultiByteToUnicode(charset.empty() ? 0 : QovCharsetToCodePage(charset), buffer, len, text);
            return true;
        }
        if ((flags & QOV_TEXT_XML) || wstr::FindNoCase(ext, L".xml") != std::wstring::npos) {
            const std::wstring encoding = GetXmlEncoding(bytes);
            MultiByteToUnicode(encoding.empty() ? 0 : QovCharsetToCodePage(encoding), buffer, len, text);
            return true;
        }
        if (wstr::FindNoCase(ext, L".php") != std::wstring::npos) codePage = CP_UTF8;
        MultiByteToUnicode(codePage, buffer, len, text);
        return true;
    } catch (const std::exception&) {
        MorvekLogOutOfMemory(L"decode text", fileName);
        return false;
    }
}

bool QovDecodeTextMemory(const void* bytes, size_t size, std::wstring& text, unsigned flags,
                         UINT codePage, const std::wstring& fileName) {
    try {
        if (!bytes) size = 0;
        std::vector<char> buffer(size + kZeroPad, 0);
        if (size) std::memcpy(buffer.data(), bytes, size);
        return QovDecodeText(buffer.data(), size, text, flags, codePage, fileName);
    } catch (const std::exception&) {
        MorvekLogOutOfMemory(L"decode text", fileName);
        return false;
    }
}

bool QovLoadTextFileEx(const std::wstring& path, std::wstring& text, unsigned flags, UINT codePage) {
    try {
        std::vector<char> buffer;
        size_t size = 0;
        if (!ReadWholeFile(path, buffer, size)) return false;
        return QovDecodeText(buffer.data(), size, text, flags, codePage, path);
    } catch (const std::exception&) {
        MorvekLogOutOfMemory(L"load text file", path);
        return false;
    }
}

bool QovLoadTextFile(const std::wstring& path, std::wstring& text) {
    return QovLoadTextFileEx(path, text, 0, 0);
}

bool QovLoadHtmlTextFile(const std::wstring& path, std::wstring& text) {
    return QovLoadTextFileEx(path, text, QOV_TEXT_HTML, 0);
}

bool QovLoadTextFileKeepCRLF(const std::wstring& path, std::wstring& text) {
    return QovLoadTextFileEx(path, text, QOV_TEXT_KEEP_CRLF, 0);
}

bool QovLoadAnsiTextFile(const std::wstring& path, std::string& text, unsigned flags) {
    try {
        std::vector<char> buffer;
        size_t size = 0;
        if (!ReadWholeFile(path, buffer, size)) return false;
        if (HasUtf16Mark(buffer.data(), size)) return false;
        if ((flags & 0x1) && HasUtf8Mark(buffer.data(), size)) return false;
        const size_t len =
            NormalizeInPlace(buffer.data(), size, (flags & QOV_TEXT_KEEP_CRLF) != 0);
        text.assign(buffer.data(), len);
        return true;
    } catch (const std::exception&) {
        MorvekLogOutOfMemory(L"load text file", path);
        return false;
    }
}

bool QovLoadAnsiTextFile(const std::wstring& path, std::string& text) {
    return QovLoadAnsiTextFile(path, text, QOV_TEXT_KEEP_CRLF);
}

int QovGetTextFileBom(const std::wstring& path) {
    HANDLE file = OpenForReading(path);
    if (file == INVALID_HANDLE_VALUE) return QOV_BOM_NONE;
    int result = QOV_BOM_NONE;
    LARGE_INTEGER length{};
    char head[3] = {};
    DWORD got = 0;
    if (::GetFileSizeEx(file, &length) && length.QuadPart > 3 &&
        ::ReadFile(file, head, 3, &got, nullptr) && got == 3) {
        if (HasUtf8Mark(head, 3))
            result = QOV_BOM_UTF8;
        else if (HasUtf16Mark(head, 3))
            result = QOV_BOM_UTF16LE;
    }
    ::CloseHandle(file);
    return result;
}

// ---- Code pages ----

std::wstring QovMultiByteToUnicode(UINT codePage, const std::string& text) {
    std::wstring out;
    try {
        MultiByteToUnicode(codePage, text.data(), text.size(), out);
    } catch (const std::exception&) {
        out.clear();  // no part of a text passes for the whole
        MorvekLogOutOfMemory(L"convert text from code page", std::to_wstring(codePage));
    }
    return out;
}

std::string QovUnicodeToMultiByte(UINT codePage, const std::wstring& source) {
    std::string out;
    try {
        if (codePage == 0) codePage = ::GetACP();
        std::wstring text = source;
        QovApplyCharReplacements(codePage, text);
        if (text.empty()) return out;
        bool ok = false;
        if (codePage == QOV_CP_EUC_JP) {
            ok = UnicodeToEucJp(text, out);
        } else {
            const int len = ClampInt(text.size());
            const int size = ::WideCharToMultiByte(codePage, 0, text.data(), len, nullptr, 0,
                                                   nullptr, nullptr);
            if (size > 0) {
                out.resize(static_cast<size_t>(size) + 1);
                const int got = ::WideCharToMultiByte(codePage, 0, text.data(), len, out.data(),
                                                      size + 1, nullptr, nullptr);
                ok = got > 0;
                if (ok) out.resize(static_cast<size_t>(got));
            }
        }
        if (!ok) out = wstr::ToAnsi(text);
    } catch (const std::exception&) {
        out.clear();  // no part of a text passes for the whole
        MorvekLogOutOfMemory(L"convert text to code page", std::to_wstring(codePage));
    }
    return out;
}

std::string QovUnicodeToAnsi(const std::wstring& text) { return QovUnicodeToMultiByte(::GetACP(), text); }
std::string QovUnicodeToUtf8Text(const std::wstring& text) { return QovUnicodeToMultiByte(CP_UTF8, text); }
std::wstring QovAnsiToUnicode(const std::string& text) { return QovMultiByteToUnicode(::GetACP(), text); }
std::wstring QovUtf8TextToUnicode(const std::string& text) { return QovMultiByteToUnicode(CP_UTF8, text); }

bool QovUtf8ToUnicode(const char* utf8, std::wstring& text) {
    if (!utf8) return false;
    try {
        const size_t len = std::strlen(utf8);
        if (len == 0) {
            text.clear();
            return true;
        }
        // The bytes without their terminator, and the length the call reports: after a cut
        // sequence the platform does not always end with the terminator the count would include.
        // No UTF-8 byte gives more than one UTF-16 unit.
        std::vector<wchar_t> buffer(len, 0);
        const int got = ::MultiByteToWideChar(CP_UTF8, 0, utf8, ClampInt(len), buffer.data(), ClampInt(len));
        text.assign(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
        return got > 0;
    } catch (const std::exception&) {
        MorvekLogOutOfMemory(L"convert text from UTF-8");
        return false;
    }
}

bool QovUnicodeToUtf8(const std::wstring& text, std::string& utf8) {
    try {
        if (text.empty()) {
            utf8.clear();
            return true;
        }
        std::vector<char> buffer(text.size() * 4 + 4, 0);
        const int got = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), ClampInt(text.size()),
                                              buffer.data(), ClampInt(buffer.size()), nullptr,
                                              nullptr);
        if (got <= 0) return false;
        utf8.assign(buffer.data(), static_cast<size_t>(got));
        return true;
    } catch (const std::exception&) {
        MorvekLogOutOfMemory(L"convert text to UTF-8");
        return false;
    }
}

void QovApplyCharReplacements(UINT codePage, std::wstring& text) {
    try {
        const std::wstring path = QovGetAppPath() + wstr::Format(L"strconv\\%u.txt", codePage);
        if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
        std::vector<char> buffer;
        size_t size = 0;
        if (!ReadWholeFile(path, buffer, size) || size < 2) return;
        // The first unit is the byte-order mark, skipped unread.
        std::wstring table(reinterpret_cast<const wchar_t*>(buffer.data()) + 1, size / 2 - 1);
        size_t pos = 0;
        while (pos < table.size()) {
            size_t end = table.find(L"\r\n", pos);
            if (end == std::wstring::npos) end = table.size();
            const std::wstring_view row(table.data() + pos, end - pos);
            pos = end + 2;
            // key, one separator of any kind, replacement
            if (row.size() < 3) continue;
            const wchar_t key = row[0];
            const std::wstring_view replacement = row.substr(2);
            if (replacement.find(key) != std::wstring_view::npos) continue;
            wstr::ReplaceAll(text, std::wstring_view(&key, 1), replacement);
        }
    } catch (const std::exception&) {
        MorvekLogOutOfMemory(L"apply character replacements", std::to_wstring(codePage));
    }
}

UINT QovDetectCodePage(const std::string& text) {
    if (!IsValidAnsi(text.data(), text.size()) && QovIsValidInCodePage(text, CP_UTF8, 0))
        return CP_UTF8;
    return ::GetACP();
}

bool QovIsValidInCodePage(const std::string& text, UINT codePage, DWORD flags) {
    return IsValidIn(text.data(), text.size(), codePage, flags);
}

std::wstring QovGetHtmlCharset(const std::string& html) { return GetHtmlCharset(html); }
std::wstring QovGetXmlEncoding(const std::string& xml) { return GetXmlEncoding(xml); }

bool QovDecodeHtmlText(const std::string& html, std::wstring& text) {
    const std::wstring charset = GetHtmlCharset(html);
    text = charset.empty() ? QovMultiByteToUnicode(QovDetectCodePage(html), html)
                           : QovCharsetToUnicode(charset, html);
    return true;
}

bool QovDecodeXmlText(const std::string& xml, std::wstring& text) {
    const std::wstring encoding = GetXmlEncoding(xml);
    text = encoding.empty() ? QovMultiByteToUnicode(QovDetectCodePage(xml), xml)
                            : QovCharsetToUnicode(encoding, xml);
    return true;
}
