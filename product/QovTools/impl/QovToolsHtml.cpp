/*
 * Reads HTML by one forward scan for tags, without building a tree. QovToolsScanTags returns the
 * positions of the tags in the source string, and the text, body, title, link, table and reference
 * readers walk that list and cut their pieces out of the same string. Attributes are parsed on
 * demand from the text of a single tag. Character references are decoded only after a piece has
 * been cut out, so a decoded "<" is never taken for markup. The other direction escapes plain text
 * and wraps it in a page.
 */
#include "product/QovTools/impl/QovToolsHtml.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwctype>
#include <set>

#include "winlayer/strings.h"

namespace {

bool IsNameChar(wchar_t c) { return std::iswalnum(c) || c == L'-' || c == L':' || c == L'_'; }

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f'; }

// One past the ">" that ends the tag starting at "<" (quotes respected); npos when it never ends.
size_t TagEnd(const std::wstring& html, size_t start) {
    // Holds the quote character while inside a quoted value, so that in <a title="x>y"> only the
    // last ">" ends the tag.
    wchar_t quote = 0;
    for (size_t i = start + 1; i < html.size(); ++i) {
        const wchar_t c = html[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == L'"' || c == L'\'') {
            // Only a quote that opens a value counts: "<a title=it's>" has none.
            if (i > 0 && (html[i - 1] == L'=' || IsSpace(html[i - 1]))) quote = c;
        } else if (c == L'>') {
            return i + 1;
        }
    }
    return std::wstring::npos;
}

struct NamedEntity {
    const wchar_t* name;
    wchar_t ch;
};
// Matched with case, since "Auml" and "auml" are different letters; a name not listed stays in the
// text as written.
const NamedEntity kEntities[] = {
    {L"amp", L'&'},      {L"lt", L'<'},        {L"gt", L'>'},       {L"quot", L'"'},     {L"apos", L'\''},
    {L"nbsp", 0x00A0},   {L"copy", 0x00A9},    {L"reg", 0x00AE},    {L"trade", 0x2122},  {L"hellip", 0x2026},
    {L"mdash", 0x2014},  {L"ndash", 0x2013},   {L"lsquo", 0x2018},  {L"rsquo", 0x2019},  {L"ldquo", 0x201C},
    {L"rdquo", 0x201D},  {L"bull", 0x2022},    {L"middot", 0x00B7}, {L"euro", 0x20AC},   {L"pound", 0x00A3},
    {L"yen", 0x00A5},    {L"cent", 0x00A2},    {L"sect", 0x00A7},   {L"deg", 0x00B0},    {L"times", 0x00D7},
    {L"divide", 0x00F7}, {L"laquo", 0x00AB},   {L"raquo", 0x00BB},  {L"auml", 0x00E4},   {L"ouml", 0x00F6},
    {L"uuml", 0x00FC},   {L"Auml", 0x00C4},    {L"Ouml", 0x00D6},   {L"Uuml", 0x00DC},   {L"szlig", 0x00DF},
    {L"eacute", 0x00E9}, {L"egrave", 0x00E8},  {L"agrave", 0x00E0}, {L"ccedil", 0x00E7},
};

// Appends a code point as UTF-16. Zero, surrogates and values past 0x10FFFF become U+FFFD, which
// also covers numbers too large for wcstoul, as it then returns ULONG_MAX.
void AppendCodePoint(std::wstring& out, unsigned long cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        out.push_back(0xFFFD);
    } else if (cp >= 0x10000) {
        // 0x1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
        // 0x200, give 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(cp));
    }
}

// Lower case because QovToolsScanTags lowers the names it finds; td and th are absent, as
// QovToolsHtmlToText separates cells by tabs instead.
const std::set<std::wstring>& BlockTags() {
    static const std::set<std::wstring> tags = {
        L"p",  L"div", L"h1", L"h2", L"h3", L"h4",  L"h5",    L"h6",         L"ul",      L"ol",    L"li",
        L"dl", L"dt",  L"dd", L"tr", L"table", L"blockquote", L"pre", L"hr", L"address", L"center", L"form",
        L"title", L"section", L"article", L"header", L"footer", L"caption",
    };
    return tags;
}

// The text of a stretch of page between two tags, decoded; blanks collapsed unless pre.
void AppendText(std::wstring& out, const std::wstring& raw, bool pre) {
    // Decoded before the loop so that "&nbsp;" arrives as 0x00A0 and can be told from an ordinary
    // blank.
    const std::wstring text = QovToolsDecodeEntities(raw);
    for (wchar_t c : text) {
        if (c == 0x00A0) {
            out.push_back(L' ');  // a written blank, never collapsed
            continue;
        }
        if (pre) {
            if (c != L'\r') out.push_back(c);
            continue;
        }
        if (IsSpace(c)) {
            // Looks at the end of out and not of this piece, so blanks on both sides of an inline
            // tag still give one. Blanks at the start of the text, of a line or of a cell go
            // altogether.
            if (!out.empty() && out.back() != L' ' && out.back() != L'\n' && out.back() != L'\t') out.push_back(L' ');
        } else {
            out.push_back(c);
        }
    }
}

// A line break of a <br>: always one more line.
void NewLine(std::wstring& out) {
    while (!out.empty() && out.back() == L' ') out.pop_back();
    out.push_back(L'\n');
}

// The edge of a block: a line of its own, without a blank line for each nested block.
void BlockEdge(std::wstring& out) {
    while (!out.empty() && out.back() == L' ') out.pop_back();
    // Does nothing on empty text or right after a break, so "</li></ul><p>" adds one line break
    // and not three.
    if (!out.empty() && out.back() != L'\n') out.push_back(L'\n');
}

// The text lines without trailing blanks, runs of blank lines made one, none at either end.
std::wstring TidyLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        lines.push_back(wstr::TrimRight(text.substr(start, end - start), L" \t"));
        start = end + 1;
    }
    std::wstring out;
    bool blank = false;
    for (const std::wstring& line : lines) {
        const bool empty = wstr::Trim(line).empty();
        if (empty) {
            // Only remembered here and written before the next line with text, so "a\n\n\nb"
            // becomes "a", one empty line, "b", while blank lines at either end vanish.
            blank = !out.empty();
            continue;
        }
        if (!out.empty()) out += blank ? L"\r\n\r\n" : L"\r\n";
        out += line;
        blank = false;
    }
    return out;
}

// The tag texts between two positions with their tags dropped.
std::wstring InnerText(const std::wstring& html, size_t from, size_t to) {
    std::wstring inner = html.substr(from, to - from);
    // Runs the full text conversion on the slice, so nested blocks and tables come out as lines
    // and tabs, which are then flattened to single blanks.
    std::wstring text = QovToolsHtmlToText(inner);
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n' || c == L'\t') c = L' ';
    std::wstring collapsed;
    for (wchar_t c : text)
        if (!(c == L' ' && !collapsed.empty() && collapsed.back() == L' ')) collapsed.push_back(c);
    return wstr::Trim(collapsed);
}

// True when only letters, digits, "+", "-" or "." stand before the first colon: "mailto:x" passes,
// "a/b:c" does not because of the slash.
bool HasScheme(const std::wstring& url) {
    const size_t colon = url.find(L':');
    if (colon == std::wstring::npos || colon < 2) return false;  // "C:" is a drive, not a scheme
    for (size_t i = 0; i < colon; ++i)
        if (!(std::iswalnum(url[i]) || url[i] == L'+' || url[i] == L'-' || url[i] == L'.')) return false;
    return true;
}

constexpr DWORD kMaxUrl = 2084;  // wininet's INTERNET_MAX_URL_LENGTH

std::wstring JoinUrl(const std::wstring& base, const std::wstring& url) {
    // An address that already has a scheme stands as it is, and one that UrlCombineW cannot join,
    // for instance because the result exceeds the buffer, is returned unjoined.
    if (base.empty() || url.empty() || HasScheme(url)) return url;
    wchar_t out[kMaxUrl] = {};
    DWORD size = kMaxUrl;
    if (SUCCEEDED(::UrlCombineW(base.c_str(), url.c_str(), out, &size, 0))) return out;
    return url;
}

}  // namespace

// The tags come in page order and do not overlap, so the page's text is what lies between one
// tag's end and the next one's start; QovToolsHtmlToText relies on that. The offsets hold only for
// the string passed in.
std::vector<QovToolsHtmlTag> QovToolsScanTags(const std::wstring& html) {
    std::vector<QovToolsHtmlTag> tags;
    size_t i = 0;
    while ((i = html.find(L'<', i)) != std::wstring::npos) {
        // Comments, the doctype and processing instructions: no text, no element (named "!").
        const wchar_t next = i + 1 < html.size() ? html[i + 1] : 0;
        if (next == L'!' || next == L'?') {
            const bool comment = html.compare(i, 4, L"<!--") == 0;
            // A comment may contain ">" and so ends only at "-->", three characters long; other
            // declarations end at the first ">". Without an end, the rest of the page belongs to
            // it.
            const size_t close = comment ? html.find(L"-->", i + 4) : html.find(L'>', i);
            QovToolsHtmlTag tag;
            tag.start = i;
            tag.end = close == std::wstring::npos ? html.size() : close + (comment ? 3 : 1);
            tag.name = L"!";
            tags.push_back(tag);
            i = tag.end;
            continue;
        }
        const bool closing = next == L'/';
        const size_t nameStart = i + (closing ? 2 : 1);
        // In "a < b" a blank follows, so the sign remains text and the search goes on one
        // character later.
        if (nameStart >= html.size() || !std::iswalpha(html[nameStart])) {
            ++i;  // a "<" of the text
            continue;
        }
        size_t nameEnd = nameStart;
        while (nameEnd < html.size() && IsNameChar(html[nameEnd])) ++nameEnd;
        // An unclosed tag runs to the end of the page.
        const size_t end = std::min(TagEnd(html, i), html.size());
        QovToolsHtmlTag tag;
        tag.start = i;
        tag.end = end;
        tag.name = wstr::Lower(html.substr(nameStart, nameEnd - nameStart));
        tag.closing = closing;
        tags.push_back(tag);
        i = end;
        // The contents of script and style are no markup.
        if (!closing && (tag.name == L"script" || tag.name == L"style")) {
            // The search stops at the "</" itself, so the next turn records the closing tag, which
            // QovToolsHtmlToText needs to end its skipping. Without a closing tag the scan ends
            // here.
            const size_t close = wstr::FindNoCase(html, L"</" + tag.name, i);
            i = close == std::wstring::npos ? html.size() : close;
        }
    }
    return tags;
}

// Walks the attributes from left to right and returns the first with the name, so a repeated one
// is ignored. The tag text must begin with "<". An attribute without "=" gives TRUE and an empty
// value; on FALSE, value is left alone.
bool QovToolsGetTagAttribute(const std::wstring& tag, const std::wstring& name, std::wstring& value) {
    size_t i = 1;
    while (i < tag.size() && (tag[i] == L'/' || IsNameChar(tag[i]))) ++i;  // the tag's own name
    while (i < tag.size()) {
        while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == L'/')) ++i;
        if (i >= tag.size() || tag[i] == L'>') return false;
        const size_t nameStart = i;
        while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != L'=' && tag[i] != L'>' && tag[i] != L'/') ++i;
        const std::wstring attribute = tag.substr(nameStart, i - nameStart);
        while (i < tag.size() && IsSpace(tag[i])) ++i;
        std::wstring raw;
        if (i < tag.size() && tag[i] == L'=') {
            ++i;
            while (i < tag.size() && IsSpace(tag[i])) ++i;
            if (i < tag.size() && (tag[i] == L'"' || tag[i] == L'\'')) {
                const wchar_t quote = tag[i++];
                const size_t close = tag.find(quote, i);
                const size_t stop = close == std::wstring::npos ? tag.size() : close;
                raw = tag.substr(i, stop - i);
                i = stop == tag.size() ? stop : stop + 1;
            } else {
                // An unquoted value runs to a blank or ">", so slashes stay in it: "src=img/a.png"
                // is read whole.
                const size_t valueStart = i;
                while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != L'>') ++i;
                raw = tag.substr(valueStart, i - valueStart);
            }
        }
        if (!attribute.empty() && wstr::EqualNoCase(attribute, name)) {
            value = QovToolsDecodeEntities(raw);
            return true;
        }
        if (attribute.empty()) ++i;
    }
    return false;
}

// Replaces the attribute in place, keeping the rest of the tag as written, or appends it. For <img
// src=a.png> and the value b.png, nameStart is 5 and spanEnd 14, so the result is <img
// src="b.png">.
std::wstring QovToolsSetTagAttribute(const std::wstring& tag, const std::wstring& name, const std::wstring& value) {
    const std::wstring written = name + L"=\"" + QovToolsEscapeHtml(value) + L"\"";
    // Find the attribute's own span by scanning the same way as the reader.
    size_t i = 1;
    while (i < tag.size() && (tag[i] == L'/' || IsNameChar(tag[i]))) ++i;
    while (i < tag.size()) {
        while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == L'/')) ++i;
        if (i >= tag.size() || tag[i] == L'>') break;
        const size_t nameStart = i;
        while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != L'=' && tag[i] != L'>' && tag[i] != L'/') ++i;
        const std::wstring attribute = tag.substr(nameStart, i - nameStart);
        size_t j = i;
        while (j < tag.size() && IsSpace(tag[j])) ++j;
        size_t spanEnd = i;
        if (j < tag.size() && tag[j] == L'=') {
            ++j;
            while (j < tag.size() && IsSpace(tag[j])) ++j;
            if (j < tag.size() && (tag[j] == L'"' || tag[j] == L'\'')) {
                const size_t close = tag.find(tag[j], j + 1);
                spanEnd = close == std::wstring::npos ? tag.size() : close + 1;
            } else {
                spanEnd = j;
                while (spanEnd < tag.size() && !IsSpace(tag[spanEnd]) && tag[spanEnd] != L'>') ++spanEnd;
            }
        }
        if (!attribute.empty() && wstr::EqualNoCase(attribute, name))
            return tag.substr(0, nameStart) + written + tag.substr(spanEnd);
        // Goes on after the whole value, so that text inside a value is not taken for an attribute
        // name.
        i = std::max(spanEnd, i + (attribute.empty() ? 1 : 0));
    }
    size_t close = tag.rfind(L'>');
    if (close == std::wstring::npos) return tag + L" " + written;
    // The attribute goes before the slash of a self-closing tag: <br/> with class x becomes <br
    // class="x" />.
    if (close > 0 && tag[close - 1] == L'/') --close;
    std::wstring head = wstr::TrimRight(tag.substr(0, close));
    return head + L" " + written + (tag[close] == L'/' ? L" " : L"") + tag.substr(close);
}

// Makes a single pass and does not look at its own output again, so "&amp;lt;" gives "&lt;" and
// not "<".
std::wstring QovToolsDecodeEntities(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'&') {
            out.push_back(text[i]);
            continue;
        }
        const size_t semi = text.find(L';', i + 1);
        // Limits a reference to eleven characters between "&" and ";", so an ampersand in running
        // text does not pair with a distant semicolon. What is not recognised keeps its "&", and
        // the scan resumes right after it.
        if (semi == std::wstring::npos || semi - i > 12) {
            out.push_back(L'&');
            continue;
        }
        const std::wstring name = text.substr(i + 1, semi - i - 1);
        bool decoded = false;
        if (name.size() > 1 && name[0] == L'#') {
            const bool hex = name[1] == L'x' || name[1] == L'X';
            const std::wstring digits = name.substr(hex ? 2 : 1);
            // "#x2019" and "#8217" both give U+2019. The digits are checked first because wcstoul
            // alone would also accept signs and leading blanks.
            if (!digits.empty() && digits.find_first_not_of(hex ? L"0123456789abcdefABCDEF" : L"0123456789") ==
                                       std::wstring::npos) {
                AppendCodePoint(out, std::wcstoul(digits.c_str(), nullptr, hex ? 16 : 10));
                decoded = true;
            }
        } else {
            for (const NamedEntity& entity : kEntities) {
                if (name == entity.name) {
                    out.push_back(entity.ch);
                    decoded = true;
                    break;
                }
            }
        }
        if (decoded) i = semi;
        else out.push_back(L'&');
    }
    return out;
}

// Apostrophes pass unchanged, so the result suits text and double-quoted values, the form
// QovToolsSetTagAttribute writes, but not single-quoted ones.
std::wstring QovToolsEscapeHtml(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size() + text.size() / 8);
    for (wchar_t c : text) {
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += L"&quot;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::wstring QovToolsHtmlToText(const std::wstring& html) {
    std::wstring out;
    size_t pos = 0;
    int pre = 0;
    bool skip = false;  // inside head, script, style
    int headDepth = 0;
    for (const QovToolsHtmlTag& tag : QovToolsScanTags(html)) {
        // The flags still describe the stretch before this tag: text ahead of <script> is kept,
        // and the script itself is dropped when its closing tag comes up.
        if (!skip && headDepth == 0) AppendText(out, html.substr(pos, tag.start - pos), pre > 0);
        pos = tag.end;
        const std::wstring& name = tag.name;
        if (name == L"script" || name == L"style") {
            skip = !tag.closing;
            continue;
        }
        if (name == L"head") {
            headDepth = tag.closing ? 0 : 1;
            continue;
        }
        if (skip || headDepth) continue;
        if (name == L"pre") pre += tag.closing ? -1 : 1;
        // A closing </pre> without an opening one must not cancel a later, real one.
        if (pre < 0) pre = 0;
        if (name == L"br") {
            NewLine(out);
        } else if (name == L"td" || name == L"th") {
            // The tab goes before a cell that follows something on its line, so
            // <td>a</td><td>b</td> gives "a", a tab, "b" with none at the end.
            if (!tag.closing && !out.empty() && out.back() != L'\n') {
                while (!out.empty() && out.back() == L' ') out.pop_back();
                out.push_back(L'\t');
            }
        } else if (BlockTags().count(name)) {
            BlockEdge(out);
        }
    }
    if (!skip && headDepth == 0 && pos < html.size()) AppendText(out, html.substr(pos), pre > 0);
    return TidyLines(out);
}

std::wstring QovToolsGetHtmlBody(const std::wstring& html) {
    size_t from = std::wstring::npos, to = std::wstring::npos;
    for (const QovToolsHtmlTag& tag : QovToolsScanTags(html)) {
        if (tag.name != L"body") continue;
        // The first opening tag and the last closing one count, so a stray </body> in the middle
        // does not cut the page short.
        if (!tag.closing && from == std::wstring::npos) from = tag.end;
        if (tag.closing) to = tag.start;
    }
    if (from == std::wstring::npos) return html;
    if (to == std::wstring::npos || to < from) to = html.size();
    return html.substr(from, to - from);
}

std::wstring QovToolsGetHtmlTitle(const std::wstring& html) {
    size_t from = std::wstring::npos;
    for (const QovToolsHtmlTag& tag : QovToolsScanTags(html)) {
        if (tag.name != L"title") continue;
        if (!tag.closing) from = tag.end;
        else if (from != std::wstring::npos) return wstr::Trim(QovToolsDecodeEntities(html.substr(from, tag.start - from)));
    }
    return std::wstring();
}

// The title is escaped here, but body goes in as it stands and must already be markup. The page
// declares UTF-8, so the caller has to write it in that encoding.
std::wstring QovToolsMakeHtmlPage(const std::wstring& title, const std::wstring& body) {
    return L"<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
           L"charset=utf-8\">\r\n<title>" +
           QovToolsEscapeHtml(title) + L"</title>\r\n</head>\r\n<body>\r\n" + body + L"\r\n</body>\r\n</html>\r\n";
}

std::wstring QovToolsTextToHtml(const std::wstring& text, const std::wstring& title, int tabSize) {
    // Sizes outside 1 to 16 fall back to 4; a tab takes the full width whatever column it stands
    // in.
    if (tabSize < 1 || tabSize > 16) tabSize = 4;
    std::wstring body;
    bool lineStart = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r') continue;
        if (c == L'\n') {
            body += L"<br>\r\n";
            lineStart = true;
            continue;
        }
        if (c == L'\t') {
            for (int n = 0; n < tabSize; ++n) body += L"&nbsp;";
        } else if (c == L' ') {
            // A blank at the start of a line, or after another, would vanish from the page.
            const bool keep = lineStart || (i + 1 < text.size() && text[i + 1] == L' ') || text[i - 1] == L' ';
            // In "a", two blanks, "b", the first has a blank after it and the second one before
            // it, so both are kept. A single blank stays a place where the line may wrap. At i ==
            // 0 lineStart is true, so text[i - 1] is not read.
            body += keep ? L"&nbsp;" : L" ";
        } else {
            body += QovToolsEscapeHtml(std::wstring(1, c));
        }
        lineStart = false;
    }
    return QovToolsMakeHtmlPage(title, body);
}

std::vector<QovToolsHtmlLink> QovToolsGetLinks(const std::wstring& html, const std::wstring& baseUrl) {
    std::vector<QovToolsHtmlLink> links;
    const std::vector<QovToolsHtmlTag> tags = QovToolsScanTags(html);
    for (size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].name != L"a" || tags[i].closing) continue;
        std::wstring href;
        if (!QovToolsGetTagAttribute(html.substr(tags[i].start, tags[i].end - tags[i].start), L"href", href)) continue;
        size_t textEnd = html.size();
        for (size_t j = i + 1; j < tags.size(); ++j) {
            // Opening or closing: links do not nest, so an unclosed link ends where the next
            // begins.
            if (tags[j].name == L"a") {
                textEnd = tags[j].start;
                break;
            }
        }
        links.push_back({JoinUrl(baseUrl, wstr::Trim(href)), InnerText(html, tags[i].end, textEnd)});
    }
    return links;
}

std::vector<std::wstring> QovToolsGetTags(const std::wstring& html, const std::wstring& tagName,
                                          const std::wstring& attribute, const std::wstring& value) {
    std::vector<std::wstring> found;
    const std::wstring wanted = wstr::Lower(tagName);
    for (const QovToolsHtmlTag& tag : QovToolsScanTags(html)) {
        if (tag.closing || tag.name != wanted) continue;
        const std::wstring text = html.substr(tag.start, tag.end - tag.start);
        std::wstring actual;
        // A tag lacking the attribute does not match, even when value is empty.
        if (!attribute.empty() && !(QovToolsGetTagAttribute(text, attribute, actual) && wstr::EqualNoCase(actual, value)))
            continue;
        found.push_back(text);
    }
    return found;
}

// Follows the nesting depth and records only at depth 1, the first table's own level. An open cell
// is written out when the next cell, its own closing tag, </tr> or the table's end arrives. The
// column is the cell's place in its row; spans are not counted in.
std::vector<QovToolsTableCell> QovToolsGetTableCells(const std::wstring& html) {
    std::vector<QovToolsTableCell> cells;
    int depth = 0, row = -1, column = -1;
    size_t cellStart = std::wstring::npos;
    for (const QovToolsHtmlTag& tag : QovToolsScanTags(html)) {
        if (tag.name == L"table") {
            if (!tag.closing) {
                ++depth;
            } else if (depth > 0 && --depth == 0) {
                if (cellStart != std::wstring::npos) cells.push_back({row, column, InnerText(html, cellStart, tag.start)});
                break;
            }
            continue;
        }
        if (depth != 1) continue;
        if (tag.name == L"tr" && !tag.closing) {
            ++row;
            column = -1;
        } else if ((tag.name == L"td" || tag.name == L"th")) {
            if (cellStart != std::wstring::npos) {
                cells.push_back({row, column, InnerText(html, cellStart, tag.start)});
                cellStart = std::wstring::npos;
            }
            if (!tag.closing) {
                // Cells before any <tr> belong to row 0.
                if (row < 0) row = 0;
                ++column;
                cellStart = tag.end;
            }
        } else if (tag.name == L"tr" && tag.closing && cellStart != std::wstring::npos) {
            cells.push_back({row, column, InnerText(html, cellStart, tag.start)});
            cellStart = std::wstring::npos;
        }
    }
    return cells;
}

std::vector<std::wstring> QovToolsGetImageSources(const std::wstring& html) {
    std::vector<std::wstring> sources;
    for (const std::wstring& tag : QovToolsGetTags(html, L"img", L"", L"")) {
        std::wstring src;
        if (QovToolsGetTagAttribute(tag, L"src", src) && !wstr::Trim(src).empty()) sources.push_back(wstr::Trim(src));
    }
    return sources;
}

std::vector<std::wstring> QovToolsGetLocalReferences(const std::wstring& html) {
    std::vector<std::wstring> refs;
    std::set<std::wstring> seen;
    for (const QovToolsHtmlTag& tag : QovToolsScanTags(html)) {
        if (tag.closing) continue;
        const std::wstring text = html.substr(tag.start, tag.end - tag.start);
        for (const wchar_t* attribute : {L"src", L"href", L"background"}) {
            // The href of other tags, such as "a", leads to a page instead of loading a file.
            if (std::wstring(attribute) == L"href" && tag.name != L"link") continue;
            std::wstring url;
            if (!QovToolsGetTagAttribute(text, attribute, url)) continue;
            url = wstr::Trim(url);
            // "css/a.css?v=2" names the file "css/a.css"; a bare "#top" becomes empty and drops
            // out below.
            const size_t cut = url.find_first_of(L"?#");
            if (cut != std::wstring::npos) url.resize(cut);
            // The search for a colon also stops drive paths such as "C:\x", which HasScheme does
            // not take for a scheme.
            if (url.empty() || HasScheme(url) || url[0] == L'/' || url[0] == L'\\' || url.find(L':') != std::wstring::npos)
                continue;
            // Compared in lower case, as Windows file names usually are; the first spelling is the
            // one returned.
            if (seen.insert(wstr::Lower(url)).second) refs.push_back(url);
        }
    }
    return refs;
}
