// Page text: DOCTYPE, head, body, title, content markers and insertion points.
#include "exchange/QovHtmlPage.h"

#include <string>

#include "foundation/QovStringList.h"
#include "foundation/QovTextFile.h"
#include "winlayer/strings.h"

namespace {

// Cuts and edits HTML pages as plain strings, without parsing them. A search gives the position of
// a tag or marker, or npos, and the public functions copy, erase or insert there. When the tag is
// missing, some refuse and others fall back to the start or end of the page. The functions that
// take a path load the file first and then work on the string; setting a title saves it only after
// a change.
constexpr size_t npos = std::wstring::npos;

size_t Find(const std::wstring& html, const wchar_t* tag, size_t from = 0) {
    const int at = QovFindNoCase(html, tag, static_cast<int>(from));
    return at < 0 ? npos : static_cast<size_t>(at);
}

size_t FindLast(const std::wstring& html, const wchar_t* tag, size_t from = 0) {
    const int at = QovReverseFindNoCase(html, tag, static_cast<int>(from));
    return at < 0 ? npos : static_cast<size_t>(at);
}

// The position right after the ">" of the first tag that starts with `tag`; npos without one.
size_t AfterTag(const std::wstring& html, const wchar_t* tag) {
    const size_t start = Find(html, tag);
    if (start == npos) return npos;
    const size_t gt = html.find(L'>', start);
    return gt == npos ? npos : gt + 1;
}

}  // namespace

bool QovHtmlRemoveForeignDoctype(std::wstring& html) {
    static const wchar_t* const kAccepted[] = {
        L"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
        L"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">",
        L"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.0 Transitional//EN\">",
        L"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 2.0 Transitional//EN\">",
        L"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 1.0 Transitional//EN\">",
    };
    const size_t start = Find(html, L"<!DOCTYPE ");
    if (start == npos) return false;
    const size_t gt = html.find(L'>', start);
    if (gt == npos) return true;  // left in place
    if (gt - start > 1024) return false;
    // The whole declaration is compared, so one that adds a system identifier after the public
    // one, or the short <!DOCTYPE html>, matches none of the five and is erased.
    const std::wstring declaration = html.substr(start, gt - start + 1);
    for (const wchar_t* accepted : kAccepted)
        if (wstr::EqualNoCase(declaration, accepted)) return false;
    html.erase(start, gt - start + 1);
    return true;
}

bool QovHtmlGetBody(const std::wstring& html, std::wstring& out) {
    // Start and end have their own fallbacks. For "<body><p>x</p></body>" start is 6 and end is
    // 14, which leaves "<p>x</p>".
    size_t start = AfterTag(html, L"<body");
    if (start == npos) start = AfterTag(html, L"<html");
    if (start == npos) start = 0;
    // The last closing tag counts, so a "</body" inside the content, such as in a script's text,
    // does not cut the body short.
    size_t end = FindLast(html, L"</body");
    if (end == npos) end = FindLast(html, L"</html");
    if (end == npos) end = html.size();
    out = end > start ? html.substr(start, end - start) : std::wstring();
    return true;
}

// Unlike QovHtmlGetBody it has no fallbacks and changes nothing unless both tags are found in
// order; the tags stay, with the body's attributes.
bool QovHtmlClearBody(std::wstring& html) {
    const size_t start = AfterTag(html, L"<body");
    const size_t end = FindLast(html, L"</body");
    if (start == npos || end == npos || end < start) return false;
    html.erase(start, end - start);
    return true;
}

bool QovHtmlGetHead(const std::wstring& html, std::wstring& out) {
    const size_t start = Find(html, L"<head");
    if (start == npos) return false;
    const size_t end = FindLast(html, L"</head", start);
    if (end == npos) return false;
    // end lies in front of the "</head", so the closing tag is written anew.
    out = html.substr(start, end - start) + L"</head>";
    return true;
}

std::wstring QovHtmlGetTitle(const std::wstring& html) {
    const size_t open = Find(html, L"<title>");
    if (open == npos) return {};
    // 7 is the length of "<title>": for "<title>Notes</title>" start is 7, close is 12 and the
    // title has five characters.
    const size_t start = open + 7;
    const size_t close = Find(html, L"</title>", start);
    if (close == npos) return {};
    return html.substr(start, close - start);
}

std::wstring QovHtmlGetFileTitle(const std::wstring& path) {
    std::wstring html;
    if (!QovLoadTextFile(path, html)) return {};
    return QovHtmlGetTitle(html);
}

bool QovHtmlSetTitle(std::wstring& html, const wchar_t* title) {
    if (!title) return false;
    const size_t open = Find(html, L"<title>");
    const size_t close = open == npos ? npos : Find(html, L"</title>", open + 7);
    if (close != npos) {
        const size_t start = open + 7;
        // An equal title, compared with case, counts as no change, so QovHtmlSetFileTitle does not
        // rewrite the file for it.
        if (html.compare(start, close - start, title) == 0) return false;
        html.replace(start, close - start, title);
        return true;
    }
    QovHtmlInsertAfterHead(std::wstring(L"<title>") + title + L"</title>", html);
    return true;
}

bool QovHtmlSetFileTitle(const std::wstring& path, const wchar_t* title) {
    std::wstring html;
    if (!QovLoadTextFile(path, html) || !QovHtmlSetTitle(html, title)) return false;
    return QovSaveUnicodeTextFile(path, html);
}

// Repeated calls put the newer text in front of the older. Inserting before a closing tag that is
// present keeps the order of the calls instead.
void QovHtmlInsertAfterHead(const std::wstring& text, std::wstring& html) {
    const size_t at = AfterTag(html, L"<head");
    html.insert(at == npos ? 0 : at, text);
}

void QovHtmlInsertBeforeHeadEnd(const std::wstring& text, std::wstring& html) {
    const size_t at = Find(html, L"</head");
    html.insert(at == npos ? 0 : at, text);
}

void QovHtmlInsertAfterBody(const std::wstring& text, std::wstring& html) {
    const size_t at = AfterTag(html, L"<body");
    html.insert(at == npos ? 0 : at, text);
}

void QovHtmlInsertBeforeBodyEnd(const std::wstring& text, std::wstring& html) {
    const size_t at = FindLast(html, L"</body");
    html.insert(at == npos ? html.size() : at, text);
}

void QovHtmlInsertBeforeBodyEnd(const std::string& text, std::string& html) {
    const int at = QovReverseFindNoCaseA(html, "</body", 0);
    html.insert(at < 0 ? html.size() : static_cast<size_t>(at), text);
}

// Markers with nothing between them succeed with an empty out; a failure leaves out untouched. As
// the outermost markers are used, inner pairs stay part of the content.
bool QovHtmlGetMarkedContent(const std::wstring& html, std::wstring& out) {
    const size_t begin = html.find(QOV_CONTENT_BEGIN);
    const size_t end = FindLast(html, QOV_CONTENT_END);
    if (begin == npos || end == npos) return false;
    const size_t start = begin + std::char_traits<wchar_t>::length(QOV_CONTENT_BEGIN);
    if (end < start) return false;
    out = html.substr(start, end - start);
    return true;
}

// Does not look for markers already there, so a second call nests one pair in another.
void QovHtmlWrapInContentMarkers(std::wstring& text) { text = QOV_CONTENT_BEGIN + text + QOV_CONTENT_END; }

bool QovHtmlRewrapMarkedContent(const std::wstring& html, std::wstring& out) {
    if (!QovHtmlGetMarkedContent(html, out)) return false;
    QovHtmlWrapInContentMarkers(out);
    return true;
}

// Finds the marker without regard to case; without one the text goes in front of the page, and the
// result is true either way.
bool QovHtmlInsertAfterContentBegin(std::wstring& html, const std::wstring& text) {
    const size_t at = Find(html, QOV_CONTENT_BEGIN);
    html.insert(at == npos ? 0 : at + std::char_traits<wchar_t>::length(QOV_CONTENT_BEGIN), text);
    return true;
}
