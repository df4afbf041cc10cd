// HTML as the tools library reads it without a renderer: a scan of the tags of a page, their
// attributes, the page's text, links, table cells and the local files it refers to, and plain text
// turned into a page. The scan is forgiving, as pages are: an unclosed tag ends the text, comments
// and the contents of script and style elements are no text.
#pragma once

#include <string>
#include <vector>

struct QovToolsHtmlTag {
    size_t start = 0;  // the "<"
    size_t end = 0;    // one past the ">"
    std::wstring name;  // lower case, without "/"
    bool closing = false;
};

// Every tag of the page in order (comments, doctype and processing instructions left out).
std::vector<QovToolsHtmlTag> QovToolsScanTags(const std::wstring& html);

// An attribute of one tag's text ("<a href='x'>"): FALSE when the tag has none of that name
// (compared without case). Values lose their quotes; entities are decoded.
bool QovToolsGetTagAttribute(const std::wstring& tag, const std::wstring& name, std::wstring& value);
// The tag with the attribute set (added before the ">" when missing), its value in double quotes.
std::wstring QovToolsSetTagAttribute(const std::wstring& tag, const std::wstring& name, const std::wstring& value);

std::wstring QovToolsDecodeEntities(const std::wstring& text);
std::wstring QovToolsEscapeHtml(const std::wstring& text);

// The page's text: tags dropped, entities decoded, blocks on lines of their own, table cells
// separated by tabs, blanks collapsed outside <pre>.
std::wstring QovToolsHtmlToText(const std::wstring& html);
// What lies between <body ...> and </body>; the whole text when there is no body.
std::wstring QovToolsGetHtmlBody(const std::wstring& html);
// The text of <title>, decoded; empty without one.
std::wstring QovToolsGetHtmlTitle(const std::wstring& html);
// A whole page (UTF-8 charset declared) showing the text: every line a line, blanks kept, each tab
// tabSize blanks.
std::wstring QovToolsTextToHtml(const std::wstring& text, const std::wstring& title, int tabSize);
// A page around a body.
std::wstring QovToolsMakeHtmlPage(const std::wstring& title, const std::wstring& body);

struct QovToolsHtmlLink {
    std::wstring url;
    std::wstring text;
};
// The <a href> links with their texts; relative addresses are joined to baseUrl when it is given.
std::vector<QovToolsHtmlLink> QovToolsGetLinks(const std::wstring& html, const std::wstring& baseUrl);
// The tags of a name whose attribute has the value (without case); any when attribute is empty.
std::vector<std::wstring> QovToolsGetTags(const std::wstring& html, const std::wstring& tagName,
                                          const std::wstring& attribute, const std::wstring& value);
struct QovToolsTableCell {
    int row = 0;
    int column = 0;
    std::wstring text;
};
// The cells of the first table, rows and columns from 0 (cells of tables inside it are its text).
std::vector<QovToolsTableCell> QovToolsGetTableCells(const std::wstring& html);
// The src of every <img>, in order.
std::vector<std::wstring> QovToolsGetImageSources(const std::wstring& html);
// The relative addresses of files the page loads (img, script and input src, link href, background),
// each once, in order; addresses with a scheme, rooted ones and "#..." are left out.
std::vector<std::wstring> QovToolsGetLocalReferences(const std::wstring& html);
