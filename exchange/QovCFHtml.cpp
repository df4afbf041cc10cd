// The "HTML Format" clipboard text: writing it with exact offsets, and reading the HTML back.
#include "exchange/QovClipboard.h"

#include <algorithm>
#include <cstdio>

#include "foundation/QovStringList.h"
#include "foundation/QovTextFile.h"
#include "winlayer/strings.h"

namespace {

constexpr size_t npos = std::string::npos;
const char kStartFragment[] = "<!--StartFragment -->\r\n";
const char kEndFragment[] = "\r\n<!--EndFragment-->\r\n";
const char kHeader[] =
    "Version:1.0\r\nStartHTML:00000000\r\nEndHTML:00000000\r\nStartFragment:00000000\r\nEndFragment:00000000\r\n"
    "SourceURL:";

size_t FindNoCase(const std::string& text, const char* sub, size_t from = 0) {
    if (from > text.size()) return npos;
    const int at = QovFindNoCaseA(text, sub, static_cast<int>(from));
    return at < 0 ? npos : static_cast<size_t>(at);
}

size_t FindLastNoCase(const std::string& text, const char* sub, size_t from) {
    if (from > text.size()) return npos;
    const int at = QovReverseFindNoCaseA(text, sub, static_cast<int>(from));
    return at < 0 ? npos : static_cast<size_t>(at);
}

// A tag by its name, not a longer one: "<html" followed by white space, ">" or "/".
size_t FindTag(const std::string& text, const char* tag, size_t from = 0) {
    const size_t length = std::char_traits<char>::length(tag);
    for (size_t at = FindNoCase(text, tag, from); at != npos; at = FindNoCase(text, tag, at + 1)) {
        const char next = at + length < text.size() ? text[at + length] : '\0';
        if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n') return at;
    }
    return npos;
}

size_t TagEnd(const std::string& text, size_t tag) {
    if (tag == npos) return npos;
    const size_t gt = text.find('>', tag);
    return gt == npos ? npos : gt + 1;
}

// Where the fragment comments go in a page that has an html or a body element: right inside the
// body, else after the head (or the html tag), and before the element's closing tag.
void InsertFragmentComments(std::string& page, size_t htmlTag) {
    size_t start = TagEnd(page, FindTag(page, "<body", htmlTag == npos ? 0 : htmlTag));
    const char* closing = "</body";
    if (start == npos) {
        const size_t headEnd = FindNoCase(page, "</head>", htmlTag);
        start = headEnd != npos ? headEnd + 7 : TagEnd(page, htmlTag);
        closing = "</html";
    }
    if (start == npos) start = 0;
    size_t end = FindLastNoCase(page, closing, start);
    if (end == npos) end = page.size();
    page.insert(end, kEndFragment);
    page.insert(start, kStartFragment);
}

void WriteOffset(std::string& out, const char* field, size_t value) {
    const size_t at = out.find(field) + std::char_traits<char>::length(field);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(value));
    out.replace(at, 8, digits, 8);
}

}  // namespace

bool QovMakeCFHtml(const std::wstring& html, const std::wstring& sourceUrl, std::string& out) {
    std::string page, url;
    if (!QovUnicodeToUtf8(html, page)) return false;
    std::wstring oneLineUrl = sourceUrl;
    for (wchar_t& c : oneLineUrl)
        if (c == L'\r' || c == L'\n') c = L' ';
    if (!QovUnicodeToUtf8(oneLineUrl, url)) return false;

    size_t htmlTag = FindTag(page, "<html");
    const bool hasBody = FindTag(page, "<body") != npos;
    if (FindNoCase(page, "<!--StartFrag") == npos) {
        if (htmlTag != npos || hasBody) InsertFragmentComments(page, htmlTag);
        else page = kStartFragment + page + kEndFragment;
    }
    if (htmlTag == npos) {
        page = hasBody ? "<html>\r\n" + page + "\r\n</html>" : "<html><body>\r\n" + page + "\r\n</body></html>";
        htmlTag = 0;
    } else {
        htmlTag = FindTag(page, "<html");
    }

    // Every offset is taken from the page alone, never from the header: a URL may hold any text.
    const size_t startFragment = FindNoCase(page, "<!--StartFrag");
    size_t endFragment = FindNoCase(page, "<!--EndFrag", startFragment);
    if (endFragment == npos) {
        endFragment = FindLastNoCase(page, "</body", startFragment);
        if (endFragment == npos) endFragment = FindLastNoCase(page, "</html", startFragment);
        if (endFragment == npos) endFragment = page.size();
    }
    const size_t startHtml = std::min(htmlTag, startFragment);

    const std::string header = kHeader + url + "\r\n\r\n";
    const size_t total = header.size() + page.size() + 2;
    if (total > 99999999) return false;  // the offsets have eight digits
    out = header + page + "\r\n";
    WriteOffset(out, "StartHTML:", header.size() + startHtml);
    WriteOffset(out, "EndHTML:", total);
    WriteOffset(out, "StartFragment:", header.size() + startFragment);
    WriteOffset(out, "EndFragment:", header.size() + endFragment);
    return true;
}

bool QovParseCFHtml(const std::wstring& cfHtml, std::wstring& html, std::wstring& sourceUrl) {
    size_t from = 0;
    const size_t key = cfHtml.find(L"SourceURL:");
    if (key != std::wstring::npos) {
        const size_t lineEnd = cfHtml.find(L'\n', key);
        if (lineEnd != std::wstring::npos) {
            sourceUrl = wstr::Trim(cfHtml.substr(key + 10, lineEnd - key - 10));
            // A "<" inside the URL is not where the HTML starts.
            const size_t firstLt = cfHtml.find(L'<');
            if (firstLt > key && firstLt < lineEnd) from = lineEnd;
        }
    }
    const size_t start = cfHtml.find(L'<', from);
    if (start == std::wstring::npos) return false;
    html = cfHtml.substr(start);
    return true;
}
