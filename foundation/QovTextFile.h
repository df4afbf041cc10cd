// Text files and code pages: the one decoder every text read goes through, the UTF-16LE writers,
// code-page conversions with per-code-page replacement tables, and charset names through MLang.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstddef>
#include <string>

// Decoder flags (combinable).
constexpr unsigned QOV_TEXT_HTML = 0x1;       // decode by the HTML charset whatever the extension
constexpr unsigned QOV_TEXT_UTF8 = 0x2;       // unmarked bytes are UTF-8
constexpr unsigned QOV_TEXT_UTF16 = 0x4;      // unmarked bytes are UTF-16LE
constexpr unsigned QOV_TEXT_KEEP_CRLF = 0x8;  // keep CR LF pairs instead of making them LF
constexpr unsigned QOV_TEXT_XML = 0x10;       // decode by the XML declaration (when html does not apply)

// Results of QovGetTextFileBom.
constexpr int QOV_BOM_NONE = 1;
constexpr int QOV_BOM_UTF8 = 2;     // EF BB BF
constexpr int QOV_BOM_UTF16LE = 3;  // FF FE

// Code page converted through mlang.dll rather than the system tables.
constexpr UINT QOV_CP_EUC_JP = 51932;

// ---- Reading ----

// Decodes size bytes in place (line breaks are normalised inside the buffer), so the buffer must hold
// at least four zero bytes after size. codePage 0 detects. fileName only feeds the extension rules.
bool QovDecodeText(char* buffer, size_t size, std::wstring& text, unsigned flags, UINT codePage,
                   const std::wstring& fileName);
// Same on a copy of the bytes; the caller's memory is left alone.
bool QovDecodeTextMemory(const void* bytes, size_t size, std::wstring& text, unsigned flags,
                         UINT codePage, const std::wstring& fileName);

// False when the file cannot be opened or read whole; an unreadable file never reads as empty.
bool QovLoadTextFileEx(const std::wstring& path, std::wstring& text, unsigned flags, UINT codePage);
bool QovLoadTextFile(const std::wstring& path, std::wstring& text);
bool QovLoadHtmlTextFile(const std::wstring& path, std::wstring& text);
bool QovLoadTextFileKeepCRLF(const std::wstring& path, std::wstring& text);

// The file's bytes without decoding, line breaks normalised (QOV_TEXT_KEEP_CRLF honoured). Refused
// when the file begins with FF FE, and when it begins with EF BB BF while flag 0x1 is set (without
// it the mark stays in the text). The two-argument form keeps CR LF.
bool QovLoadAnsiTextFile(const std::wstring& path, std::string& text, unsigned flags);
bool QovLoadAnsiTextFile(const std::wstring& path, std::string& text);

// QOV_BOM_NONE, QOV_BOM_UTF8 or QOV_BOM_UTF16LE; a file of 3 bytes or less or unopenable is NONE.
int QovGetTextFileBom(const std::wstring& path);

bool QovHasZeroByte(const void* bytes, size_t count);

// ---- Writing ----
// Files are written to a temporary file in the same folder, flushed and then moved over the target,
// so a failed write never leaves a truncated file behind.

// Every LF not directly after a CR becomes CR LF; existing pairs and lone CRs stay.
bool QovConvertToCRLF(const std::wstring& text, std::wstring& out);
// FF FE, then the text with CR LF line breaks as UTF-16LE, no terminator.
bool QovSaveUnicodeTextFile(const std::wstring& path, const std::wstring& text);
bool QovWriteUnicodeTextToStream(IStream* stream, const std::wstring& text);
bool QovWriteUnicodeTextToHandle(HANDLE file, const std::wstring& text);
// binary false writes each LF not after a CR as CR LF; utf8Bom puts EF BB BF first.
bool QovSaveMultiByteTextFile(const std::wstring& path, const std::string& text, bool binary,
                              bool utf8Bom);
// Creates the file's folder (one level) when missing.
bool QovSaveBytesToFile(const void* bytes, size_t size, const std::wstring& path);

// ---- Code pages ----

// codePage 0 is the ANSI code page. The code page's replacement table (strconv\<cp>.txt in the
// program folder) is applied first.
// Out of memory: empty, with a line (never a part of the text).
std::string QovUnicodeToMultiByte(UINT codePage, const std::wstring& text);
// codePage 0 detects (QovDetectCodePage). A leading EF BB BF on more than three bytes means UTF-8.
// Out of memory: empty, with a line.
std::wstring QovMultiByteToUnicode(UINT codePage, const std::string& text);
std::string QovUnicodeToAnsi(const std::wstring& text);
std::string QovUnicodeToUtf8Text(const std::wstring& text);
std::wstring QovAnsiToUnicode(const std::string& text);
std::wstring QovUtf8TextToUnicode(const std::string& text);
// Zero-terminated UTF-8 bytes; false when they cannot be converted.
bool QovUtf8ToUnicode(const char* utf8, std::wstring& text);
bool QovUnicodeToUtf8(const std::wstring& text, std::string& utf8);
void QovApplyCharReplacements(UINT codePage, std::wstring& text);
// The ANSI code page, or 65001 when the bytes are invalid there and valid as UTF-8.
UINT QovDetectCodePage(const std::string& text);
bool QovIsValidInCodePage(const std::string& text, UINT codePage, DWORD flags);

// ---- Charsets (MLang) ----
// 0, false or an empty text when MLang cannot answer. QovGetCanonicalCharset,
// QovGetDefaultWebCharset and QovGetAnsiCodePageDescription initialise COM themselves; the others
// expect the caller's thread to have done so.

UINT QovCharsetToCodePage(const std::wstring& charset);
BYTE QovCharsetToGdiCharset(const std::wstring& charset);
std::string QovUnicodeToCharset(const std::wstring& charset, const std::wstring& text);
std::wstring QovCharsetToUnicode(const std::wstring& charset, const std::string& text);
// *out receives a new BSTR the caller frees.
bool QovGetCanonicalCharset(const std::wstring& charset, BSTR* out);
std::wstring QovGetDefaultWebCharset();  // "iso-8859-1" when unknown
bool QovGetAnsiCodePageDescription(BSTR* out);
std::wstring QovLcidToRfc1766(LCID lcid);
// The charset= value of the first meta tag that holds one; empty when none.
std::wstring QovGetHtmlCharset(const std::string& html);
// The encoding= value of the <?xml declaration; empty when missing.
std::wstring QovGetXmlEncoding(const std::string& xml);
bool QovDecodeHtmlText(const std::string& html, std::wstring& text);
bool QovDecodeXmlText(const std::string& xml, std::wstring& text);
