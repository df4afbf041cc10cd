// The tools library QovTools.dll as its callers meet it: exports looked up by name (undecorated in
// every build), each answering an HRESULT; texts are zero-terminated UTF-16, text results BSTRs the
// caller frees. Results the library cannot produce here (no search service, no HTML renderer, no PDF
// or office reader, no network) are QOVTOOLS_E_NOT_AVAILABLE with a line in the host's log.
//
// The event interfaces are plain abstract classes, not COM interfaces: no reference counting, and the
// library calls them only during the export that was handed them.
#pragma once

#include <windows.h>
#include <oaidl.h>

// HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED).
constexpr HRESULT QOVTOOLS_E_NOT_AVAILABLE = static_cast<HRESULT>(0x80070032L);

// ConvertToHtmlFile2 flags.
constexpr LONG QOVTOOLS_CONVERT_NO_OFFICE = 0x1;  // do not use the office programs
constexpr LONG QOVTOOLS_CONVERT_UTF8 = 0x2;       // a text file without a byte-order mark is UTF-8

class IQovToolsEnumLinksEvents {
public:
    // One link of a page: its address (made absolute against the base address when one is given)
    // and its text.
    virtual HRESULT STDMETHODCALLTYPE OnLink(LPCWSTR url, LPCWSTR text) = 0;

protected:
    ~IQovToolsEnumLinksEvents() = default;
};

class IQovToolsExtractTagsEvents {
public:
    // One tag as written in the page, from "<" to ">".
    virtual HRESULT STDMETHODCALLTYPE OnTag(LPCWSTR tag) = 0;

protected:
    ~IQovToolsExtractTagsEvents() = default;
};

class IQovToolsEnumTableCellsEvents {
public:
    // One cell of the page's first table: its row (from 0), its column (from 0) and its text.
    virtual HRESULT STDMETHODCALLTYPE OnCell(int row, int column, LPCWSTR text) = 0;

protected:
    ~IQovToolsEnumTableCellsEvents() = default;
};

// The shapes of the exports the knowledge-base layer calls through its wrapper.
using QovToolsSetTextProc = HRESULT(WINAPI*)(LPCWSTR text);
using QovToolsConvertToHtmlFile2Proc = HRESULT(WINAPI*)(LPCWSTR file, LONG flags, BSTR* htmlFile);
// html: the page's text; baseUrl may be empty.
using QovToolsEnumLinksProc = HRESULT(WINAPI*)(LPCWSTR html, LPCWSTR baseUrl, IQovToolsEnumLinksEvents* events);
// Every tag of that name whose attribute has that value (any value when the attribute name is empty).
using QovToolsExtractTagsProc = HRESULT(WINAPI*)(LPCWSTR html, LPCWSTR tagName, LPCWSTR attributeName,
                                                 LPCWSTR attributeValue, IQovToolsExtractTagsEvents* events);
using QovToolsHtmlGetContentProc = HRESULT(WINAPI*)(LPCWSTR html, BSTR* body);
using QovToolsEnumTableCellsProc = HRESULT(WINAPI*)(LPCWSTR html, IQovToolsEnumTableCellsEvents* events);
