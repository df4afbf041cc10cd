// The exports that read pages: tags, attributes, links, table cells, text and body.
#include "foundation/QovDispatch.h"
#include "foundation/QovTextFile.h"
#include "product/QovTools/QovToolsExports.h"
#include "product/QovTools/QovToolsResults.h"
#include "product/QovTools/impl/QovToolsHtml.h"

QOVTOOLS_API HRESULT WINAPI QovToolsExtractTags(LPCWSTR html, LPCWSTR tagName, LPCWSTR attributeName,
                                                LPCWSTR attributeValue, IQovToolsExtractTagsEvents* events) {
    // Null is refused for the event sink and a null or empty name for the tag, while null html,
    // attributeName and attributeValue are passed on as empty texts.
    if (!events) return E_POINTER;
    if (!tagName || !*tagName) return E_INVALIDARG;
    // The text handed to OnTag belongs to the result being walked, so a sink that wants to keep it
    // should copy it before returning. A page without matches makes no call and still gives S_OK.
    for (const std::wstring& tag : QovToolsGetTags(QovToolsText(html), tagName, QovToolsText(attributeName),
                                                   QovToolsText(attributeValue)))
        events->OnTag(tag.c_str());
    return S_OK;
}

QOVTOOLS_API HRESULT WINAPI QovToolsEnumTableCells(LPCWSTR html, IQovToolsEnumTableCellsEvents* events) {
    if (!events) return E_POINTER;
    for (const QovToolsTableCell& cell : QovToolsGetTableCells(QovToolsText(html)))
        events->OnCell(cell.row, cell.column, cell.text.c_str());
    return S_OK;
}

QOVTOOLS_API HRESULT WINAPI QovToolsEnumLinks(LPCWSTR html, LPCWSTR baseUrl, IQovToolsEnumLinksEvents* events) {
    if (!events) return E_POINTER;
    for (const QovToolsHtmlLink& link : QovToolsGetLinks(QovToolsText(html), QovToolsText(baseUrl)))
        events->OnLink(link.url.c_str(), link.text.c_str());
    return S_OK;
}

QOVTOOLS_API HRESULT WINAPI QovToolsLoadUnicodeTextFromFile(LPCWSTR fileName, BSTR* text) {
    if (!text) return E_POINTER;
    *text = nullptr;
    std::wstring content;
    // Every failed read gives the same ERROR_READ_FAULT result, whatever the cause; the file name
    // goes into the log line.
    if (!QovLoadTextFile(QovToolsText(fileName), content))
        return QovToolsFail(L"QovToolsLoadUnicodeTextFromFile", L"cannot read " + QovToolsText(fileName),
                            HRESULT_FROM_WIN32(ERROR_READ_FAULT));
    return QovToolsOutText(text, content);
}

// The result tells a missing attribute (S_FALSE) from one that is present (S_OK). The out text is
// allocated in both cases, so the caller has a BSTR to free after S_FALSE too.
QOVTOOLS_API HRESULT WINAPI QovToolsTagGetAttribute(LPCWSTR tag, LPCWSTR name, BSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    std::wstring found;
    const bool has = QovToolsGetTagAttribute(QovToolsText(tag), QovToolsText(name), found);
    const HRESULT hr = QovToolsOutText(value, found);
    // A failed allocation comes first, since S_OK or S_FALSE would promise a text that is not
    // there.
    return FAILED(hr) ? hr : has ? S_OK : S_FALSE;
}

QOVTOOLS_API HRESULT WINAPI QovToolsTagSetAttribute(LPCWSTR tag, LPCWSTR name, LPCWSTR value, BSTR* newTag) {
    if (!newTag) return E_POINTER;
    *newTag = nullptr;
    // The null checks must come before the call below, which builds strings straight from tag and
    // name. A null value is allowed and counts as an empty text.
    if (!tag || tag[0] != L'<' || !name || !*name) return E_INVALIDARG;
    return QovToolsOutText(newTag, QovToolsSetTagAttribute(tag, name, QovToolsText(value)));
}

QOVTOOLS_API HRESULT WINAPI QovToolsHtmlGetContent(LPCWSTR html, BSTR* body) {
    if (!body) return E_POINTER;
    // No clearing of *body is needed beforehand, because QovToolsOutText assigns it on success and
    // on failure.
    return QovToolsOutText(body, QovToolsGetHtmlBody(QovToolsText(html)));
}

QOVTOOLS_API HRESULT WINAPI QovToolsHtml2Text(LPCWSTR html, BSTR* text) {
    if (!text) return E_POINTER;
    return QovToolsOutText(text, QovToolsHtmlToText(QovToolsText(html)));
}

// VariantInit overwrites the variant without releasing what it held, so the caller must pass one
// that owns nothing.
QOVTOOLS_API HRESULT WINAPI QovToolsHtml2TextAndImage(LPCWSTR html, BSTR* text, VARIANT* images) {
    if (!text || !images) return E_POINTER;
    *text = nullptr;
    ::VariantInit(images);
    const std::wstring page = QovToolsText(html);
    const std::vector<std::wstring> sources = QovToolsGetImageSources(page);
    // The images are converted before the text is allocated, so a failure here leaves *text null.
    if (!QovStringArrayToVariant(QovStringArray(sources.begin(), sources.end()), images)) return E_OUTOFMEMORY;
    return QovToolsOutText(text, QovToolsHtmlToText(page));
}
