// Base64 and quoted-printable (RFC 2045) for bytes, texts, streams and files, and the MIME encoded
// word of a header (RFC 2047, B encoding). Encoded texts are wide strings of ASCII characters.
//
// Base64 is written in lines of 76 characters separated by CR LF; quoted-printable keeps CR LF
// pairs as line breaks and breaks longer lines softly ("=" CR LF) at 76 characters. The decoders
// skip what does not belong to the encoding (line breaks, padding, stray characters).
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstddef>
#include <string>

void QovBase64Encode(std::wstring& out, const void* bytes, size_t count);
// The text's bytes up to its terminator.
bool QovBase64EncodeA(const char* text, std::wstring& out);
std::wstring QovBase64EncodeA(const char* text);
// The UTF-16LE bytes of the text and its two-byte terminator; null or empty gives "".
std::wstring QovBase64EncodeW(const wchar_t* text);
// The whole stream from its start; false when it cannot be read exactly.
bool QovStreamToBase64(IStream* stream, std::wstring& out);
bool QovFileToBase64(const std::wstring& file, std::wstring& out);

// count: the room of bytes on entry, the bytes written on return; false when they do not fit.
bool QovBase64Decode(const char* text, void* bytes, size_t& count);
// The stream is rewound and emptied first.
bool QovBase64DecodeToStream(const char* text, IStream* stream);
// The decoded bytes up to the first zero byte.
bool QovBase64DecodeToBytes(const char* text, std::string& out);
bool QovBase64DecodeToText(const char* text, const std::wstring& charset, std::wstring& out);
std::wstring QovBase64DecodeToText(const char* text, const std::wstring& charset);
std::wstring QovBase64DecodeToAnsiText(const char* text);

// "=?charset?B?...?=" on one line.
void QovMimeEncodeWord(std::wstring& out, const std::wstring& text, const std::wstring& charset);

void QovQPEncode(std::wstring& out, const void* bytes, size_t count);
bool QovStreamToQP(IStream* stream, std::wstring& out);
// A text without "=" is copied as it is (with its terminator, within the room); count as above.
bool QovQPDecode(const char* text, void* bytes, size_t& count);
bool QovQPDecodeToStream(const char* text, IStream* stream);
bool QovQPDecodeToText(const char* text, std::string& out);
