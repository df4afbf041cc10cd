// Base64, quoted-printable and MIME encoded words.
#include "exchange/QovMime.h"

#include <cstring>
#include <new>
#include <vector>

#include "foundation/QovFileStream.h"
#include "foundation/QovTextFile.h"
#include "winlayer/com.h"

namespace {

// A character's position is its six-bit value; Base64Value is the inverse and must change together
// with it.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A multiple of four, so Base64 line breaks fall between groups. QPText keeps one position of it
// free for the "=" of a soft break.
constexpr size_t kLineLength = 76;

// The -1 covers padding and line breaks as well as stray characters; Base64Bytes skips all of them
// by this one test.
int Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The terminator gives -1 too, which QPBytes relies on to stop before reading past the end of its
// text.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::wstring Base64Text(const unsigned char* data, size_t count) {
    std::wstring out;
    // Four characters for each started group of three bytes, plus CR LF room for each line: 57
    // bytes fill exactly 76 characters.
    out.reserve((count + 2) / 3 * 4 + (count / 57 + 1) * 2);
    size_t line = 0;
    auto put = [&](wchar_t c) {
        // The break is written only when another character follows, so the text never ends in CR
        // LF. 57 bytes give one line; 58 bytes give a break and a second line of four characters.
        if (line == kLineLength) {
            out += L"\r\n";
            line = 0;
        }
        out += c;
        ++line;
    };
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        // Three bytes form one 24-bit number that is cut into four six-bit positions. "Man" is
        // 0x4D616E, which splits into 19, 22, 5 and 46 and gives "TWFu".
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    // One or two bytes are left. The missing ones count as zero bits and "=" fills the group up to
    // four: "M" gives "TQ==", "Ma" gives "TWE=".
    if (i < count) {
        const bool two = i + 1 < count;
        const unsigned v = (data[i] << 16) | (two ? data[i + 1] << 8 : 0);
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(two ? kAlphabet[(v >> 6) & 63] : L'=');
        put(L'=');
    }
    return out;
}

// The decoded bytes; characters outside the alphabet are skipped, a last group of fewer than eight
// bits is dropped.
std::string Base64Bytes(const char* text) {
    std::string out;
    if (!text) return out;
    unsigned bits = 0;
    int bitCount = 0;
    for (const char* p = text; *p; ++p) {
        const int v = Base64Value(static_cast<unsigned char>(*p));
        if (v < 0) continue;
        // At most six bits are pending before a character adds six more, so 24 bits are ample; the
        // mask drops those already written. For "TWFu" the count goes 6, 12, 10, 8, and each of
        // the last three steps writes one byte.
        bits = ((bits << 6) | static_cast<unsigned>(v)) & 0xFFFFFF;
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    return out;
}

// 61 is "=", which starts an escape and so must be escaped itself. Blank and tab are left out
// because QPText decides about them by their position.
bool IsPlainQP(unsigned char c) { return (c >= 33 && c <= 60) || (c >= 62 && c <= 126); }

std::string QPBytes(const char* text) {
    std::string out;
    if (!text) return out;
    for (const char* p = text; *p; ++p) {
        if (*p != '=') {
            out += *p;
            continue;
        }
        // The conditions run left to right, and p[2] is read only once p[1] is known not to be the
        // terminator, so a text ending in "=" is handled within its bounds.
        if (p[1] == '\r' && p[2] == '\n') {
            p += 2;  // soft line break
        } else if (p[1] == '\n') {
            p += 1;
        } else if (HexValue(p[1]) >= 0 && HexValue(p[2]) >= 0) {
            // "=3D" gives 3 * 16 + 13 = 61, the "=" character. Hex digits are accepted in either
            // case.
            out += static_cast<char>(HexValue(p[1]) * 16 + HexValue(p[2]));
            p += 2;
        } else {
            out += '=';  // not an escape: kept as it stands
        }
    }
    return out;
}

std::wstring QPText(const unsigned char* data, size_t count) {
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring out;
    size_t line = 0;
    auto put = [&](const std::wstring& token) {
        // A token is placed whole, so an escape is never split across lines. At position 74 a
        // three-character escape would reach 77, over the limit of 75, and so moves to the next
        // line; the closing "=" brings a full line to 76 at most.
        if (line + token.size() > kLineLength - 1) {
            out += L"=\r\n";
            line = 0;
        }
        out += token;
        line += token.size();
    };
    for (size_t i = 0; i < count; ++i) {
        const unsigned char c = data[i];
        // Only the pair is a line break. A lone CR or LF falls through and is written as =0D or
        // =0A.
        if (c == '\r' && i + 1 < count && data[i + 1] == '\n') {
            out += L"\r\n";
            line = 0;
            ++i;
            continue;
        }
        // White space at the end of a line may be lost in transport, so it is escaped there: "a "
        // before CR LF becomes "a=20". Elsewhere blank and tab stay readable.
        const bool atLineEnd = i + 1 == count || (data[i + 1] == '\r' && i + 2 < count && data[i + 2] == '\n');
        if (IsPlainQP(c) || ((c == ' ' || c == '\t') && !atLineEnd)) {
            put(std::wstring(1, static_cast<wchar_t>(c)));
        } else {
            put(std::wstring{L'=', kHex[c >> 4], kHex[c & 15]});
        }
    }
    return out;
}

bool ReadWholeStream(IStream* stream, std::vector<unsigned char>& data) {
    if (!stream || FAILED(QovRewindStream(stream))) return false;
    const ULONGLONG size = QovGetStreamSize(stream);
    // Keeps the size within what the ULONG cast below can carry; a failed allocation is likewise
    // reported as false.
    if (size > 0x7FFFFFFF) return false;
    try {
        data.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return QovReadStream(stream, data.data(), static_cast<ULONG>(size));
}

bool ReplaceStream(IStream* stream, const std::string& bytes) {
    // Without setting the size to 0, a shorter result would leave the tail of the old contents
    // behind it. Once this has succeeded the old contents are gone, even if the write then fails.
    if (!stream || FAILED(QovRewindStream(stream)) || FAILED(QovSetStreamSize(stream, 0))) return false;
    return QovWriteStream(stream, bytes.data(), static_cast<ULONG>(bytes.size()));
}

bool CopyOut(const std::string& bytes, void* out, size_t& count) {
    // On failure count keeps the room passed in, not the size needed. On success no terminator is
    // added, so the caller must go by count.
    if (!out || bytes.size() > count) return false;
    std::memcpy(out, bytes.data(), bytes.size());
    count = bytes.size();
    return true;
}

// Without a zero byte find returns npos, and substr then takes the whole string.
std::string UpToZero(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace

void QovBase64Encode(std::wstring& out, const void* bytes, size_t count) {
    out = bytes ? Base64Text(static_cast<const unsigned char*>(bytes), count) : std::wstring();
}

bool QovBase64EncodeA(const char* text, std::wstring& out) {
    QovBase64Encode(out, text, text ? std::strlen(text) : 0);
    return true;
}

std::wstring QovBase64EncodeA(const char* text) {
    std::wstring out;
    QovBase64EncodeA(text, out);
    return out;
}

std::wstring QovBase64EncodeW(const wchar_t* text) {
    if (!text || !*text) return {};
    // The terminator is encoded as well, low byte first: "A" becomes the bytes 41 00 00 00 and the
    // text "QQAAAA==".
    const size_t units = std::wcslen(text) + 1;
    std::vector<unsigned char> bytes(units * 2);
    for (size_t i = 0; i < units; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
    }
    return Base64Text(bytes.data(), bytes.size());
}

bool QovStreamToBase64(IStream* stream, std::wstring& out) {
    std::vector<unsigned char> data;
    // out is assigned only after the whole stream has been read, so a failure leaves it as it was.
    if (!ReadWholeStream(stream, data)) return false;
    out = Base64Text(data.data(), data.size());
    return true;
}

bool QovFileToBase64(const std::wstring& file, std::wstring& out) {
    ComPtr<IStream> stream;
    // TRUE ties the memory block to the stream, so releasing the ComPtr frees both. Where loading
    // leaves the position does not matter, since the reader rewinds first.
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf())) || !stream) return false;
    return QovLoadStreamFromFile(file, stream.Get()) && QovStreamToBase64(stream.Get(), out);
}

bool QovBase64Decode(const char* text, void* bytes, size_t& count) { return CopyOut(Base64Bytes(text), bytes, count); }

bool QovBase64DecodeToStream(const char* text, IStream* stream) {
    return ReplaceStream(stream, Base64Bytes(text));
}

bool QovBase64DecodeToBytes(const char* text, std::string& out) {
    // Always succeeds: null text, or text without a Base64 character, gives an empty string.
    out = UpToZero(Base64Bytes(text));
    return true;
}

bool QovBase64DecodeToText(const char* text, const std::wstring& charset, std::wstring& out) {
    std::string bytes;
    if (!QovBase64DecodeToBytes(text, bytes)) return false;
    CQovComInit com;
    out = QovCharsetToUnicode(charset, bytes);
    return true;
}

std::wstring QovBase64DecodeToText(const char* text, const std::wstring& charset) {
    std::wstring out;
    QovBase64DecodeToText(text, charset, out);
    return out;
}

std::wstring QovBase64DecodeToAnsiText(const char* text) {
    return QovAnsiToUnicode(UpToZero(Base64Bytes(text)));
}

void QovMimeEncodeWord(std::wstring& out, const std::wstring& text, const std::wstring& charset) {
    std::string bytes;
    {
        CQovComInit com;
        bytes = QovUnicodeToCharset(charset, text);
    }
    std::wstring encoded = Base64Text(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::wstring oneLine;
    // Base64Text breaks after 76 characters, but an encoded word must not contain line breaks, so
    // they are taken out again. The bytes of "Hi" in utf-8 give "=?utf-8?B?SGk=?=".
    for (wchar_t c : encoded)
        if (c != L'\r' && c != L'\n') oneLine += c;
    out = L"=?" + charset + L"?B?" + oneLine + L"?=";
}

void QovQPEncode(std::wstring& out, const void* bytes, size_t count) {
    out = bytes ? QPText(static_cast<const unsigned char*>(bytes), count) : std::wstring();
}

bool QovStreamToQP(IStream* stream, std::wstring& out) {
    std::vector<unsigned char> data;
    if (!ReadWholeStream(stream, data)) return false;
    out = QPText(data.data(), data.size());
    return true;
}

bool QovQPDecode(const char* text, void* bytes, size_t& count) {
    if (!text || !bytes) return false;
    // Without "=" there is nothing to decode, so the bytes are copied directly. The terminator
    // goes along when there is room but is not counted: "abc" with room for 4 sets count to 3. The
    // path through CopyOut below writes no terminator.
    if (!std::strchr(text, '=')) {
        const size_t length = std::strlen(text);
        const size_t copied = length + 1 <= count ? length + 1 : count;
        std::memcpy(bytes, text, copied);
        count = copied < length ? copied : length;
        return true;
    }
    return CopyOut(QPBytes(text), bytes, count);
}

bool QovQPDecodeToStream(const char* text, IStream* stream) { return ReplaceStream(stream, QPBytes(text)); }

bool QovQPDecodeToText(const char* text, std::string& out) {
    out = UpToZero(QPBytes(text));
    return true;
}
