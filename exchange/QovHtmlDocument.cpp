// Highlighting, reading and probing live HTML documents.
#include "exchange/QovHtmlDocument.h"

#include <oleacc.h>
#include <shlwapi.h>
#include <wininet.h>

#include <vector>

#include "foundation/QovGlobal.h"
#include "foundation/QovLiteral.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovTextFile.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

// A document that keeps finding text it was just given cannot hold the caller forever.
constexpr int kMaxHighlights = 10000;
// Bounds the walk in QovHtmlRemoveHighlight in the same way.
constexpr int kMaxElements = 1000000;


// Called for each descendant window; returning FALSE ends the enumeration, so the first match is
// kept.
BOOL CALLBACK FindIEServerChild(HWND window, LPARAM found) {
    wchar_t name[260] = {};
    ::GetClassNameW(window, name, 260);
    if (::lstrcmpiW(name, L"Internet Explorer_Server") == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// For log lines only: the handle is cut to 32 bits and may show up as a negative number.
std::wstring HandleText(HWND window) { return QovIntToStr(static_cast<int>(reinterpret_cast<INT_PTR>(window))); }

}  // namespace

// Wraps each match in a span that carries spanId, which is how QovHtmlRemoveHighlight finds them
// again. A failing call in the middle returns false although earlier matches may already be
// highlighted. style and spanId are put between single quotes as they stand, so neither may
// contain one.
bool QovHtmlHighlightText(IHTMLDocument2* document, const std::wstring& text, bool wholeWord, bool matchCase,
                          const std::wstring& style, const std::wstring& spanId) {
    if (!document || text.empty()) return false;
    ComPtr<IHTMLElement> body;
    ComPtr<IHTMLBodyElement> bodyElement;
    ComPtr<IHTMLTxtRange> range;
    if (FAILED(document->get_body(body.GetAddressOf())) || !body || FAILED(body.As(&bodyElement)) ||
        FAILED(bodyElement->createTextRange(range.GetAddressOf())) || !range)
        return false;
    // The bits that findText defines: 2 for whole words, 4 for matching case. Both together give
    // 6.
    const long flags = (wholeWord ? 2 : 0) + (matchCase ? 4 : 0);
    CQovBstr find(text), character(L"Character"), textEdit(L"Textedit");
    bool highlighted = false;
    for (int n = 0; n < kMaxHighlights; ++n) {
        VARIANT_BOOL found = VARIANT_FALSE;
        // A hit shrinks the range to the matched text, so the calls below read and replace exactly
        // that match.
        if (FAILED(range->findText(find, 0, flags, &found))) return false;
        if (found != VARIANT_TRUE) return highlighted;
        CQovBstr html;
        if (FAILED(range->get_htmlText(html.Address()))) return false;
        const std::wstring content = html.Empty() ? std::wstring(L"&nbsp;") : html.Text();
        const CQovBstr span(wstr::Format(L"<span id='%ls' style='%ls'>%ls</span>", spanId.c_str(), style.c_str(),
                                         content.c_str()));
        range->pasteHTML(span);
        highlighted = true;
        long moved = 0;
        // Moves the start on by one character and the end back out to the end of the document, so
        // that the next findText searches the rest of the page and not just the last match.
        range->moveStart(character, 1, &moved);
        range->moveEnd(textEdit, 1, &moved);
    }
    return highlighted;
}

bool QovHtmlHighlightTextInColor(IHTMLDocument2* document, const std::wstring& text, bool wholeWord, bool matchCase,
                                 COLORREF color, const std::wstring& spanId) {
    const std::wstring style =
        QovFormatMessage1(L"color: black; background-color: %1; font-weight: bold", QovColorToHtmlText(color));
    return QovHtmlHighlightText(document, text, wholeWord, matchCase, style, spanId);
}

void QovHtmlRemoveHighlight(IHTMLDocument2* document, const std::wstring& spanId) {
    ComPtr<IHTMLElementCollection> all;
    ComPtr<IUnknown> unknown;
    ComPtr<IEnumVARIANT> items;
    // The collection offers its enumerator only as IUnknown, so the variant enumerator has to be
    // queried for.
    if (!document || FAILED(document->get_all(all.GetAddressOf())) || !all ||
        FAILED(all->get__newEnum(unknown.GetAddressOf())) || !unknown || FAILED(unknown.As(&items)))
        return;
    const CQovBstr id(spanId), span(L"SPAN");
    for (int n = 0; n < kMaxElements; ++n) {
        // A fresh variant for each element, so the previous reference is released before the next
        // one is fetched.
        CQovVariant item;
        if (items->Next(1, item.Address(), nullptr) != S_OK) break;
        if (item.Type() != VT_DISPATCH || !item.Get()->pdispVal) continue;
        ComPtr<IHTMLElement> element;
        if (FAILED(item.Get()->pdispVal->QueryInterface(__uuidof(IHTMLElement),
                                                        reinterpret_cast<void**>(element.GetAddressOf()))))
            continue;
        CQovBstr elementId, tag, inner;
        if (FAILED(element->get_id(elementId.Address())) || FAILED(element->get_tagName(tag.Address()))) continue;
        // Compared with flags 0, so case counts: the id must be spelled as it was when
        // highlighting, and the tag name is expected in capitals.
        if (::VarBstrCmp(elementId, id, LOCALE_USER_DEFAULT, 0) != VARCMP_EQ ||
            ::VarBstrCmp(tag, span, LOCALE_USER_DEFAULT, 0) != VARCMP_EQ)
            continue;
        // Replacing the outer HTML with the inner HTML drops the span and keeps the text and
        // markup inside it.
        if (SUCCEEDED(element->get_innerHTML(inner.Address()))) element->put_outerHTML(inner);
    }
}

bool QovIsIEServerWindow(HWND window) {
    wchar_t name[260] = {};
    return window && ::GetClassNameW(window, name, 260) && std::wstring(name) == L"Internet Explorer_Server";
}

// The window itself is tried first, then its descendants at any depth. Null means that none of
// them is a browser window.
HWND QovFindIEServerWindow(HWND window) {
    if (QovIsIEServerWindow(window)) return window;
    HWND found = nullptr;
    if (window) ::EnumChildWindows(window, FindIEServerChild, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Asks the window for its document by message and turns the answer into an interface pointer. On
// success the caller owns the reference in out.
bool QovGetHtmlDocumentFromWindow(HWND window, IHTMLDocument2** out) {
    if (!out) return false;
    *out = nullptr;
    static const UINT message = ::RegisterWindowMessageW(L"WM_HTML_GETOBJECT");
    DWORD_PTR result = 0;
    // The window may belong to another process, so the wait is limited to 1000 ms and given up
    // early if that process hangs.
    if (!window || !::SendMessageTimeoutW(window, message, 0, 0, SMTO_ABORTIFHUNG, 1000, &result)) return false;
    return ::ObjectFromLresult(static_cast<LRESULT>(result), __uuidof(IHTMLDocument2), 0,
                               reinterpret_cast<void**>(out)) == S_OK;
}

// Looks for a start window in three steps: the focus of this thread, the focus of topWindow's
// thread, then whatever lies at the centre of topWindow. From there it climbs until a window
// delivers a document, and returns that window.
HWND QovGetFocusedHtmlDocument(IHTMLDocument2** out, HWND topWindow) {
    if (!out) return nullptr;
    IQovGlobal* global = MorvekGetGlobal();
    HWND window = ::GetFocus();
    global->WriteDebugLog(QovFormatMessage1(L"GetFocus() == %1", HandleText(window)));
    if (!window) {
        // The focus belongs to another thread: its input state tells, once attached to it.
        const DWORD thread = ::GetWindowThreadProcessId(topWindow, nullptr);
        const DWORD self = ::GetCurrentThreadId();
        if (!::AttachThreadInput(thread, self, TRUE))
            global->WriteLog(QovFormatMessage1(L"Failed to call AttachThreadInput, GetLastError() = %1",
                                               QovIntToStr(static_cast<int>(::GetLastError()))));
        // GetFocus sees only the calling thread's input queue, so it must be repeated between
        // attaching and detaching. Detaching follows at once, as the two threads share their input
        // state until then.
        window = ::GetFocus();
        ::AttachThreadInput(thread, self, FALSE);
        global->WriteDebugLog(QovFormatMessage1(L"GetFocus() == %1  (Retry)", HandleText(window)));
    }
    if (!window) {
        RECT rect = {};
        ::GetWindowRect(topWindow, &rect);
        // Half the width is added to the left edge: from 100 to 500 gives 100 + 400 / 2 = 300.
        // This also holds for negative coordinates on a second monitor.
        const POINT centre = {rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2};
        window = ::WindowFromPoint(centre);
        global->WriteDebugLog(QovFormatMessage3(L"WindowFromPoint(%1, %2) == %3", QovIntToStr(centre.x),
                                                QovIntToStr(centre.y), HandleText(window)));
    }
    const HWND desktop = ::GetDesktopWindow();
    // The focus may sit in a child of the browser window, so the parents are asked as well; the
    // desktop ends the climb.
    for (; window && window != desktop; window = ::GetParent(window))
        if (QovGetHtmlDocumentFromWindow(window, out)) return window;
    return nullptr;
}

// Asks only the window directly under the cursor; its parents are not tried, unlike in
// QovGetFocusedHtmlDocument.
bool QovGetHtmlDocumentAtCursor(IHTMLDocument2** out) {
    POINT point = {};
    if (out) *out = nullptr;
    if (!::GetCursorPos(&point)) return false;
    HWND window = ::WindowFromPoint(point);
    return window && QovGetHtmlDocumentFromWindow(window, out);
}

// The climb depends on WS_CHILD because GetParent returns the owner of a popup; without the test
// an owned dialog would lead on to its owner.
HWND QovGetTopLevelParent(HWND window) {
    while (window && (::GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) window = ::GetParent(window);
    return window;
}

// Three kinds of input are told apart: a "file:" URL is converted, a drive or UNC path is taken as
// it is, and anything else is looked up in the WinINet cache. Nothing is downloaded, so a page
// that is not cached gives false.
bool QovGetLocalCopyOfUrl(const std::wstring& url, std::wstring& path) {
    if (url.empty()) return false;
    if (wstr::StartsWithNoCase(url, L"file:")) {
        std::vector<wchar_t> buffer(url.size() + MAX_PATH);
        DWORD size = static_cast<DWORD>(buffer.size());
        if (FAILED(::PathCreateFromUrlW(url.c_str(), buffer.data(), &size, 0))) return false;
        path = buffer.data();
    } else if ((url.size() > 2 && url[1] == L':' && (url[2] == L'\\' || url[2] == L'/')) ||
               wstr::StartsWith(url, L"\\\\")) {
        path = url;
    } else {
        // The first call has no buffer and only reports the size needed; a size still at 0 means
        // there is no entry.
        DWORD size = 0;
        ::GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size);
        if (!size) return false;
        std::vector<BYTE> buffer(size);
        auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
        // The file name points into the buffer, so it is copied to path before the buffer goes
        // away.
        if (!::GetUrlCacheEntryInfoW(url.c_str(), entry, &size) || !entry->lpszLocalFileName) return false;
        path = entry->lpszLocalFileName;
    }
    // A cache entry can outlive its file, so success also requires that the file exists.
    return QovIsFileExists(path);
}

// Judges the source file, not the live document. text is filled as soon as the file is loaded, so
// it also holds the source when the result is false because of a marker.
bool QovIsSupportedHtmlSource(IHTMLDocument2* document, std::wstring& text) {
    CQovBstr url;
    if (!document || FAILED(document->get_URL(url.Address()))) return false;
    std::wstring local;
    if (!QovGetLocalCopyOfUrl(url.Text(), local) || !QovLoadTextFileKeepCRLF(local, text)) return false;
    // Three kinds of page are turned down: those with Word's namespace, those with an XML
    // declaration anywhere in them, and those whose script unpacks text with unescape.
    const bool wordPage = wstr::FindNoCase(text, L"xmlns:w=\"urn:schemas-microsoft-com:office:") != std::wstring::npos;
    const bool xmlPage = wstr::FindNoCase(text, L"<?xml") != std::wstring::npos;
    const bool scriptPage = wstr::FindNoCase(text, L"unescape(\"") != std::wstring::npos;
    return !wordPage && !xmlPage && !scriptPage;
}

// Null document and failed call both give an empty string, which cannot be told from a page
// without a title.
std::wstring QovHtmlGetDocumentTitle(IHTMLDocument2* document) {
    CQovBstr title;
    if (!document || FAILED(document->get_title(title.Address()))) return {};
    return title.Text();
}

std::wstring QovHtmlGetDocumentUrl(IHTMLDocument2* document) {
    CQovBstr url;
    if (!document || FAILED(document->get_URL(url.Address()))) return {};
    return url.Text();
}

// Leaves text unchanged on failure, so the result has to be checked before text is used.
bool QovHtmlGetBodyText(IHTMLDocument2* document, std::wstring& text) {
    ComPtr<IHTMLElement> body;
    CQovBstr inner;
    if (!document || FAILED(document->get_body(body.GetAddressOf())) || !body ||
        FAILED(body->get_innerText(inner.Address())))
        return false;
    text = inner.Text();
    return true;
}

bool QovHtmlHasSelection(IHTMLDocument2* document) {
    ComPtr<IHTMLSelectionObject> selection;
    ComPtr<IDispatch> dispatch;
    ComPtr<IHTMLTxtRange> range;
    // A selected control yields a range of another type, which does not convert to a text range
    // and so counts as no selection.
    if (!document || FAILED(document->get_selection(selection.GetAddressOf())) || !selection ||
        FAILED(selection->createRange(dispatch.GetAddressOf())) || !dispatch || FAILED(dispatch.As(&range)))
        return false;
    CQovBstr html, text;
    // A selection made up only of images has no text, so the markup is searched for an img tag
    // before the text is tested.
    if (SUCCEEDED(range->get_htmlText(html.Address())) && wstr::FindNoCase(html.Text(), L"<img") != std::wstring::npos)
        return true;
    return SUCCEEDED(range->get_text(text.Address())) && !text.Empty();
}
