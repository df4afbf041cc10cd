// MD5 digests (RFC 1321) and their text forms. Stored and shared names use the word form: the digest
// as four little-endian 32-bit words printed "%08x%08x%08x%08x", so each group of four bytes appears
// reversed compared with the usual hexadecimal. Strings are hashed as UTF-16LE code units.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstddef>
#include <string>

constexpr size_t QOV_MD5_DIGEST_SIZE = 16;

void QovCalcMD5(const void* bytes, size_t count, unsigned char digest[QOV_MD5_DIGEST_SIZE]);
// Hashes the whole stream from its start and leaves it rewound. False (digest zeroed, one log line)
// when a read fails: a digest of part of the data is never handed out.
bool QovCalcStreamMD5(IStream* stream, unsigned char digest[QOV_MD5_DIGEST_SIZE]);
// False when the file cannot be opened (logged by the stream opener) or read.
bool QovCalcFileMD5(const std::wstring& path, unsigned char digest[QOV_MD5_DIGEST_SIZE]);

// Digest of count bytes; count 0 gives an empty text.
std::wstring QovGetMD5Text(const void* bytes, size_t count);        // word form, "%08x" x 4
std::wstring QovGetMD5TextPadded(const void* bytes, size_t count);  // words "%8x": blanks, not zeros
std::wstring QovGetMD5HexText(const void* bytes, size_t count);     // the sixteen bytes "%02x"

// Word forms of a text's UTF-16LE bytes; an empty text (or null) gives an empty text.
std::wstring QovGetStringMD5Text(const std::wstring& text);
std::wstring QovGetStringMD5Text(const wchar_t* text);
std::wstring QovGetStringMD5TextPadded(const std::wstring& text);

// Empty for a stream of size 0 and for one that cannot be read whole.
std::wstring QovGetStreamMD5Text(IStream* stream);
std::wstring QovGetStreamMD5TextPadded(IStream* stream);
std::wstring QovGetStreamMD5HexText(IStream* stream);

// Empty when the file cannot be opened or read; an empty file gives the digest of nothing.
std::wstring QovGetFileMD5Text(const std::wstring& path);
