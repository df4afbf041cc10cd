// A page as bytes of one charset, with the Content-Type meta tag that names it.
#include "exchange/QovHtmlPage.h"

#include <windows.h>

#include <string>

#include "exchange/QovHtmlTag.h"
#include "foundation/QovStringList.h"
#include "foundation/QovTextFile.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

// Tags and charset names are ASCII; each byte stands for itself.
std::wstring WidenBytes(const std::string& bytes) {
    std::wstring out(bytes.size(), L'\0');
    // The cast to unsigned keeps bytes from 0x80 up from being sign-extended: 0xE9 becomes U+00E9,
    // not U+FFE9.
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
    return out;
}

// Both attributes must fit: a meta tag with another http-equiv, or a Content-Type without
// "charset=", is left alone by QovHtmlSetCharsetMeta.
bool IsContentTypeCharsetMeta(const std::wstring& tag) {
    std::wstring equiv, content;
    return QovHtmlGetTagAttribute(tag.c_str(), L"http-equiv", equiv) && wstr::EqualNoCase(equiv, L"Content-Type") &&
           QovHtmlGetTagAttribute(tag.c_str(), L"content", content) &&
           wstr::FindNoCase(content, L"charset=") != std::wstring::npos;
}

std::wstring ChooseAnsiOrUtf8(const std::wstring& html, bool forceAnsi) {
    // forceAnsi selects the default web charset even for text that it cannot fully represent;
    // without it such text goes out as UTF-8.
    return forceAnsi || QovIsAnsiRepresentable(html) ? QovGetDefaultWebCharset() : std::wstring(L"utf-8");
}

// A page that declares one of these names is not bound to it: QovEncodeHtmlText chooses afresh.
// Plain ASCII text declared as utf-8 thus goes out in the default web charset.
bool IsUnicodeCharset(const std::wstring& charset) {
    return wstr::EqualNoCase(charset, L"UNICODE") || wstr::EqualNoCase(charset, L"utf-8") ||
           wstr::EqualNoCase(charset, L"utf-7");
}

std::string ToCharset(const std::wstring& charset, const std::wstring& text) {
    return wstr::EqualNoCase(charset, L"utf-8") ? QovUnicodeToUtf8Text(text) : QovUnicodeToCharset(charset, text);
}

}  // namespace

bool QovIsAnsiRepresentable(const std::wstring& text) {
    // For CP_UTF8, WideCharToMultiByte rejects the used-default argument, so that code page must
    // be answered before the call; UTF-8 can hold the text anyway.
    if (::GetACP() == CP_UTF8 || text.empty()) return true;
    BOOL usedDefault = FALSE;
    // No best fit: a character that would come out as a look-alike cannot be represented either.
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0,
                          nullptr, &usedDefault);
    return !usedDefault;
}

bool QovIsCharsetRepresentable(const std::wstring& charset, const std::wstring& text) {
    CQovComInit com;
    const UINT codePage = QovCharsetToCodePage(charset);
    if (!codePage) return false;
    // The Unicode encodings, with 1200 and 1201 being UTF-16 in its two byte orders, need no trial
    // conversion.
    if (codePage == CP_UTF8 || codePage == CP_UTF7 || codePage == 1200 || codePage == 1201) return true;
    std::wstring expected = text;
    QovApplyCharReplacements(codePage, expected);
    // Converts there and back and compares. The expected text has had the same code page's
    // replacements applied, so characters that QovApplyCharReplacements substitutes on purpose do
    // not count as lost.
    return QovMultiByteToUnicode(codePage, QovUnicodeToMultiByte(codePage, text)) == expected;
}

// Removes the first meta tag that names a charset and puts a new one right after the opening head
// tag, or at the very start if there is none. "<head><title>" becomes "<head>", a line break, the
// meta tag, "<title>". The bytes themselves are not converted, so they must already be in the
// charset named.
bool QovHtmlSetCharsetMeta(std::string& bytes, const std::wstring& charset) {
    const std::string meta =
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + wstr::ToUtf8(charset) + "\">";
    int from = 0;
    for (;;) {
        const int start = QovFindNoCaseA(bytes, "<meta", from);
        if (start < 0) break;
        const size_t gt = bytes.find('>', static_cast<size_t>(start));
        if (gt == std::string::npos) break;
        if (IsContentTypeCharsetMeta(WidenBytes(bytes.substr(start, gt - start + 1)))) {
            bytes.erase(start, gt - start + 1);
            break;
        }
        from = static_cast<int>(gt + 1);
    }
    // Searched only after the removal, which shifts the positions behind it.
    const int head = QovFindNoCaseA(bytes, "<head", 0);
    const size_t gt = head < 0 ? std::string::npos : bytes.find('>', static_cast<size_t>(head));
    if (gt != std::string::npos) bytes.insert(gt + 1, "\r\n" + meta);
    else bytes.insert(0, meta);
    return true;
}

// A declared charset outside Unicode takes precedence, and forceAnsi then has no effect; it counts
// only when no charset or a Unicode one is declared.
bool QovEncodeHtmlText(const std::wstring& html, std::string& bytes, std::wstring* charset, bool forceAnsi) {
    CQovComInit com;
    const std::wstring declared = QovGetHtmlCharset(QovUnicodeToAnsi(html));
    std::wstring chosen;
    if (!declared.empty() && !IsUnicodeCharset(declared)) {
        // A declared charset that would lose characters is not kept: the page goes out as UTF-8.
        chosen = QovIsCharsetRepresentable(declared, html) ? declared : std::wstring(L"utf-8");
    } else {
        chosen = ChooseAnsiOrUtf8(html, forceAnsi);
    }
    bytes = ToCharset(chosen, html);
    // Has to follow the conversion, because the tag is edited in the encoded bytes.
    QovHtmlSetCharsetMeta(bytes, chosen);
    if (charset) *charset = chosen;
    return true;
}

// Ignores a declared charset and leaves the meta tag as it is, so the caller learns the charset
// used only through the out parameter.
bool QovEncodeHtmlTextAnsi(const std::wstring& html, std::string& bytes, std::wstring* charset, bool forceAnsi) {
    CQovComInit com;
    const std::wstring chosen = ChooseAnsiOrUtf8(html, forceAnsi);
    bytes = ToCharset(chosen, html);
    if (charset) *charset = chosen;
    return true;
}

bool QovEncodeHtmlTextUtf8(const std::wstring& html, std::string& bytes) {
    bytes = QovUnicodeToUtf8Text(html);
    const std::wstring declared = QovGetHtmlCharset(bytes);
    // A page that already declares UTF-8 keeps its own spelling of the name, for example "UTF-8".
    QovHtmlSetCharsetMeta(bytes, wstr::EqualNoCase(declared, L"utf-8") ? declared : std::wstring(L"utf-8"));
    return true;
}

bool QovEncodeHtmlTextUtf8Plain(const std::wstring& html, std::string& bytes) {
    bytes = QovUnicodeToUtf8Text(html);
    return true;
}
