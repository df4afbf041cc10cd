// Helpers over a live HTML document of the platform's engine (IHTMLDocument2): highlighting every
// occurrence of a text with a styled span and removing such spans, getting the document of an
// "Internet Explorer_Server" window (also of another program) through "WM_HTML_GETOBJECT", finding
// the window that holds the focus in another program's window, reading the title, URL, body text and
// selection, and a test that rejects pages that cannot be taken over as plain HTML.
#pragma once

#include <windows.h>
#include <mshtml.h>

#include <string>

// Wraps every occurrence in "<span id='id' style='style'>...</span>" (all spans of one call share the
// id); false when nothing was found or the document cannot be searched.
bool QovHtmlHighlightText(IHTMLDocument2* document, const std::wstring& text, bool wholeWord, bool matchCase,
                          const std::wstring& style, const std::wstring& spanId);
// The style "color: black; background-color: #RRGGBB; font-weight: bold".
bool QovHtmlHighlightTextInColor(IHTMLDocument2* document, const std::wstring& text, bool wholeWord, bool matchCase,
                                 COLORREF color, const std::wstring& spanId);
// Every SPAN whose id is spanId (with case) is replaced by its content.
void QovHtmlRemoveHighlight(IHTMLDocument2* document, const std::wstring& spanId);

bool QovIsIEServerWindow(HWND window);
// The window itself, else its first descendant of the class "Internet Explorer_Server"; null.
HWND QovFindIEServerWindow(HWND window);
// Asks the window for its document (1,000 ms at most).
bool QovGetHtmlDocumentFromWindow(HWND window, IHTMLDocument2** out);
// The focus window of the other program's top window (or the window at its centre) and its parents
// are asked in turn; the window that answered, or null.
HWND QovGetFocusedHtmlDocument(IHTMLDocument2** out, HWND topWindow);
bool QovGetHtmlDocumentAtCursor(IHTMLDocument2** out);
// The first window up the parent chain without WS_CHILD; null when the chain ends first.
HWND QovGetTopLevelParent(HWND window);

// The page's local file read into text; false for Word pages, XML pages, pages built by script and
// pages without a local copy.
bool QovIsSupportedHtmlSource(IHTMLDocument2* document, std::wstring& text);
std::wstring QovHtmlGetDocumentTitle(IHTMLDocument2* document);
std::wstring QovHtmlGetDocumentUrl(IHTMLDocument2* document);
bool QovHtmlGetBodyText(IHTMLDocument2* document, std::wstring& text);
// An image or some text is selected.
bool QovHtmlHasSelection(IHTMLDocument2* document);

// The local file of a page's URL without downloading: a file URL or path as it is, anything else
// from the browser cache. False when there is none.
bool QovGetLocalCopyOfUrl(const std::wstring& url, std::wstring& path);
