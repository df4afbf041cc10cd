/*
 * Computes MD5 digests of memory, streams and files and prints them in one of three forms. CMd5
 * does the hashing: any number of Update calls, then one Final. QovCalcMD5 and QovCalcStreamMD5
 * drive it, and QovCalcFileMD5 opens a file and passes its stream to the latter. The memory and
 * stream text functions turn away empty input before hashing, then print through DigestText.
 */
#include "foundation/QovMd5.h"

#include <cstdint>
#include <cstring>

#include "foundation/QovFileStream.h"
#include "foundation/QovGlobal.h"
#include "winlayer/strings.h"

namespace {

// RFC 1321, written out so that the stored names never depend on a system provider.
class CMd5 {
public:
    // Tops up a partly filled block, hashes whole blocks straight from data and keeps the rest in
    // m_block, so the caller may split the data anywhere. With 60 bytes held and 100 arriving, 4
    // complete the block, 64 are hashed in place and 32 are kept.
    void Update(const unsigned char* data, size_t count) {
        size_t used = static_cast<size_t>(m_bytes % 64);
        m_bytes += count;
        if (used) {
            size_t take = 64 - used < count ? 64 - used : count;
            std::memcpy(m_block + used, data, take);
            data += take;
            count -= take;
            if (used + take < 64) return;
            Transform(m_block);
        }
        for (; count >= 64; data += 64, count -= 64) Transform(data);
        if (count) std::memcpy(m_block, data, count);
    }

    // Ends the object's use: the padding goes through Update and changes the state, so a second
    // call would give another digest.
    void Final(unsigned char digest[QOV_MD5_DIGEST_SIZE]) {
        // Taken before padding, because Update counts the pad bytes into m_bytes too.
        const uint64_t bits = m_bytes * 8;
        static const unsigned char pad[64] = {0x80};
        size_t used = static_cast<size_t>(m_bytes % 64);
        // Pads to 56 bytes modulo 64, leaving eight for the length. With 3 bytes held it adds 53;
        // with 60 held it adds 60, filling this block and 56 bytes of the next. The most is 64, at
        // 56 held, which is the size of pad.
        Update(pad, used < 56 ? 56 - used : 120 - used);
        unsigned char length[8];
        for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits >> (8 * i));
        // These eight bytes complete the block, so Update transforms it and nothing stays pending.
        Update(length, 8);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<unsigned char>(m_state[i] >> (8 * j));
    }

private:
    // n must lie between 1 and 31, since a shift by 32 is undefined; the shift table holds 4 to
    // 23.
    static uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

    void Transform(const unsigned char* block) {
        static const uint32_t k[64] = {
            0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
            0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
            0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
            0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
            0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
            0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
            0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
            0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
        static const int shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
        uint32_t x[16];
        // Words are built byte by byte, low byte first, so block needs no alignment; Update passes
        // pointers into the caller's data.
        for (int i = 0; i < 16; ++i)
            x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
                   uint32_t(block[4 * i + 3]) << 24;
        uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            // Each round of 16 steps has its own mixing function and its own order of reading the
            // words: step 17 takes x[(5 * 17 + 1) % 16], which is x[6].
            switch (i / 16) {
            case 0: f = (b & c) | (~b & d); g = i; break;
            case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
            case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
            default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
            }
            uint32_t next = b + Rotl(a + f + k[i] + x[g], shifts[i / 16][i % 4]);
            a = d;
            d = c;
            c = b;
            b = next;
        }
        // Adding to the old state, modulo 2^32, chains each block to those before it.
        m_state[0] += a;
        m_state[1] += b;
        m_state[2] += c;
        m_state[3] += d;
    }

    uint32_t m_state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    // Total bytes taken in; its remainder modulo 64 is also the fill level of m_block, so the two
    // must stay in step.
    uint64_t m_bytes = 0;
    unsigned char m_block[64] = {};
};

uint32_t Word(const unsigned char* digest, int i) {
    const unsigned char* p = digest + 4 * i;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// For digest bytes 12 ab 00 00, Words prints "0000ab12", PaddedWords four blanks and "ab12", and
// Bytes "12ab0000".
enum class Form { Words, PaddedWords, Bytes };

std::wstring DigestText(const unsigned char* digest, Form form) {
    if (form == Form::Bytes) {
        std::wstring text;
        for (size_t i = 0; i < QOV_MD5_DIGEST_SIZE; ++i) text += wstr::Format(L"%02x", digest[i]);
        return text;
    }
    const wchar_t* format = form == Form::Words ? L"%08x%08x%08x%08x" : L"%8x%8x%8x%8x";
    return wstr::Format(format, Word(digest, 0), Word(digest, 1), Word(digest, 2), Word(digest, 3));
}

std::wstring BytesText(const void* bytes, size_t count, Form form) {
    if (count == 0) return std::wstring();
    unsigned char digest[QOV_MD5_DIGEST_SIZE];
    QovCalcMD5(bytes, count, digest);
    return DigestText(digest, form);
}

std::wstring StreamText(IStream* stream, Form form) {
    // QovCalcStreamMD5 succeeds on a stream of size 0, so this test is what makes its text empty.
    if (!stream || QovGetStreamSize(stream) == 0) return std::wstring();
    unsigned char digest[QOV_MD5_DIGEST_SIZE];
    if (!QovCalcStreamMD5(stream, digest)) return std::wstring();
    return DigestText(digest, form);
}

}  // namespace

// A null pointer counts as no data whatever count says; the digest is still written.
void QovCalcMD5(const void* bytes, size_t count, unsigned char digest[QOV_MD5_DIGEST_SIZE]) {
    CMd5 md5;
    if (bytes && count) md5.Update(static_cast<const unsigned char*>(bytes), count);
    md5.Final(digest);
}

std::wstring QovGetMD5Text(const void* bytes, size_t count) { return BytesText(bytes, count, Form::Words); }
std::wstring QovGetMD5TextPadded(const void* bytes, size_t count) {
    return BytesText(bytes, count, Form::PaddedWords);
}
std::wstring QovGetMD5HexText(const void* bytes, size_t count) { return BytesText(bytes, count, Form::Bytes); }

// wchar_t is 16 bits and the targets little-endian, so the string's memory is its UTF-16LE form.
std::wstring QovGetStringMD5Text(const std::wstring& text) {
    return QovGetMD5Text(text.data(), text.size() * sizeof(wchar_t));
}
std::wstring QovGetStringMD5Text(const wchar_t* text) {
    // Hashes up to the first null character, whereas the std::wstring overload includes embedded
    // ones.
    return text ? QovGetMD5Text(text, wcslen(text) * sizeof(wchar_t)) : std::wstring();
}
std::wstring QovGetStringMD5TextPadded(const std::wstring& text) {
    return QovGetMD5TextPadded(text.data(), text.size() * sizeof(wchar_t));
}

std::wstring QovGetStreamMD5Text(IStream* stream) { return StreamText(stream, Form::Words); }
std::wstring QovGetStreamMD5TextPadded(IStream* stream) { return StreamText(stream, Form::PaddedWords); }
std::wstring QovGetStreamMD5HexText(IStream* stream) { return StreamText(stream, Form::Bytes); }

bool QovCalcStreamMD5(IStream* stream, unsigned char digest[QOV_MD5_DIGEST_SIZE]) {
    std::memset(digest, 0, QOV_MD5_DIGEST_SIZE);
    if (!stream) return false;
    QovRewindStream(stream);
    // The size is read once, so the loop hashes exactly that many bytes.
    ULONGLONG left = QovGetStreamSize(stream);
    CMd5 md5;
    bool ok = true;
    unsigned char chunk[1024];
    while (left) {
        ULONG want = left < sizeof(chunk) ? static_cast<ULONG>(left) : static_cast<ULONG>(sizeof(chunk));
        if (!QovReadStream(stream, chunk, want)) {
            MorvekGetGlobal()->WriteLog(L"Failed to read data from stream!");
            ok = false;
            break;
        }
        md5.Update(chunk, want);
        left -= want;
    }
    // After a failed read the digest keeps the zeros set at the start.
    if (ok) md5.Final(digest);
    QovRewindStream(stream);
    return ok;
}

bool QovCalcFileMD5(const std::wstring& path, unsigned char digest[QOV_MD5_DIGEST_SIZE]) {
    ComPtr<IStream> stream = QovOpenFileReadStream(path);
    if (!stream) {
        // QovCalcStreamMD5 is not reached on this path, so the digest is zeroed here.
        std::memset(digest, 0, QOV_MD5_DIGEST_SIZE);
        return false;
    }
    return QovCalcStreamMD5(stream.Get(), digest);
}

std::wstring QovGetFileMD5Text(const std::wstring& path) {
    unsigned char digest[QOV_MD5_DIGEST_SIZE];
    return QovCalcFileMD5(path, digest) ? DigestText(digest, Form::Words) : std::wstring();
}
