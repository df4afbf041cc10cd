// Whole HTML pages held in strings: the DOCTYPE, head, body and title, the stretch between the
// library's content markers, insertion at the usual places, and the page as bytes of one charset
// with a matching Content-Type meta tag. Tags are found by their start ("<head", "<body", "</body")
// without regard to case, so attributes do not matter; a tag ends at the first ">" after its start.
#pragma once

#include <string>

constexpr wchar_t QOV_CONTENT_BEGIN[] = L"<!--QovHtmlContentBegin-->";
constexpr wchar_t QOV_CONTENT_END[] = L"<!--QovHtmlContentEnd-->";

// Removes a DOCTYPE that is not one of the five HTML transitional declarations; false when there is
// none, it is accepted, or it runs on for more than 1,024 characters.
bool QovHtmlRemoveForeignDoctype(std::wstring& html);
// After the first <body ...> (else <html ...>, else the start) up to the last </body (else </html,
// else the end). Always true.
bool QovHtmlGetBody(const std::wstring& html, std::wstring& out);
bool QovHtmlClearBody(std::wstring& html);
// From the first "<head" to the last "</head" after it, ended by "</head>".
bool QovHtmlGetHead(const std::wstring& html, std::wstring& out);
// The text between "<title>" and the next "</title>"; empty when either is missing.
std::wstring QovHtmlGetTitle(const std::wstring& html);
std::wstring QovHtmlGetFileTitle(const std::wstring& path);  // empty when unreadable
// False for a null title or one equal to the present title; a page without a title element gets one
// after its head tag (or in front of the page).
bool QovHtmlSetTitle(std::wstring& html, const wchar_t* title);
bool QovHtmlSetFileTitle(const std::wstring& path, const wchar_t* title);

// Without the tag they look for, the first three put the text in front of the page, the last
// appends it.
void QovHtmlInsertAfterHead(const std::wstring& text, std::wstring& html);
void QovHtmlInsertBeforeHeadEnd(const std::wstring& text, std::wstring& html);
void QovHtmlInsertAfterBody(const std::wstring& text, std::wstring& html);
void QovHtmlInsertBeforeBodyEnd(const std::wstring& text, std::wstring& html);
void QovHtmlInsertBeforeBodyEnd(const std::string& text, std::string& html);

// Between the first begin marker (with case) and the last end marker (without case).
bool QovHtmlGetMarkedContent(const std::wstring& html, std::wstring& out);
void QovHtmlWrapInContentMarkers(std::wstring& text);
bool QovHtmlRewrapMarkedContent(const std::wstring& html, std::wstring& out);
bool QovHtmlInsertAfterContentBegin(std::wstring& html, const std::wstring& text);

// True when the ANSI code page is UTF-8, or the text converts to it without the default character.
bool QovIsAnsiRepresentable(const std::wstring& text);
// True when the text survives a round trip through the charset (an unknown charset is false).
bool QovIsCharsetRepresentable(const std::wstring& charset, const std::wstring& text);
// Drops the first charset-bearing Content-Type meta tag and puts the charset's own after <head ...>
// (or at the start). Always true.
bool QovHtmlSetCharsetMeta(std::string& bytes, const std::wstring& charset);
// The page in its declared charset when that can represent it, else in the ANSI web charset
// (forceAnsi, or representable) or UTF-8; the meta tag is rewritten. charset may be null.
bool QovEncodeHtmlText(const std::wstring& html, std::string& bytes, std::wstring* charset, bool forceAnsi);
// The ANSI web charset or UTF-8, chosen as above; the meta tags stay as they are.
bool QovEncodeHtmlTextAnsi(const std::wstring& html, std::string& bytes, std::wstring* charset, bool forceAnsi);
bool QovEncodeHtmlTextUtf8(const std::wstring& html, std::string& bytes);
bool QovEncodeHtmlTextUtf8Plain(const std::wstring& html, std::string& bytes);
