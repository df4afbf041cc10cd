// The exports that need what this machine does not have. Each says why in the host's log and
// answers QOVTOOLS_E_NOT_AVAILABLE, with its out values emptied.
#include "product/QovTools/QovToolsExports.h"
#include "product/QovTools/QovToolsResults.h"

namespace {

// These reasons end the log line, as in "QovToolsPDF2Text: not available here: there is no PDF
// reader".
const wchar_t kNoServer[] = L"there is no product server";
const wchar_t kNoNetwork[] = L"there is no network";
const wchar_t kNoSearch[] = L"there is no full-text search service";
const wchar_t kNoRenderer[] = L"there is no HTML renderer";
const wchar_t kNoMime[] = L"there is no MIME library";
const wchar_t kNoPdf[] = L"there is no PDF reader";

// QovToolsNotAvailable can empty only BSTR outs, so the exports that return an object come through
// here to have their interface pointer set to null first. A null out is skipped and does not
// change the result.
HRESULT NoObject(const wchar_t* name, const wchar_t* why, IDispatch** out) {
    if (out) *out = nullptr;
    return QovToolsNotAvailable(name, why);
}

}  // namespace

// The window parameter is unnamed because no dialog is shown. The name in the text is typed by
// hand, so it must be changed together with the export's.
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlContentRulesManagerDlg(HWND) {
    return QovToolsNotAvailable(L"QovToolsHtmlContentRulesManagerDlg", kNoServer);
}
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlContentRulesDownloadAll(HWND) {
    return QovToolsNotAvailable(L"QovToolsHtmlContentRulesDownloadAll", kNoServer);
}
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlContentRulesUploadAll(HWND) {
    return QovToolsNotAvailable(L"QovToolsHtmlContentRulesUploadAll", kNoServer);
}
// The braces pass the address of the caller's BSTR, which is set to null without freeing what it
// held. If the caller passes null, that entry is skipped and the answer stays the same.
QOVTOOLS_API HRESULT WINAPI QovToolsURLDownloadToTempFile(LPCWSTR, BSTR* fileName) {
    return QovToolsNotAvailable(L"QovToolsURLDownloadToTempFile", kNoNetwork, {fileName});
}
QOVTOOLS_API HRESULT WINAPI QovToolsURLDownloadGetHtmlText(LPCWSTR, BSTR* html) {
    return QovToolsNotAvailable(L"QovToolsURLDownloadGetHtmlText", kNoNetwork, {html});
}
// With no out value to empty, the log line and the result are the whole effect; no index is
// touched.
QOVTOOLS_API HRESULT WINAPI QovToolsFTSDeleteDocument(LPCWSTR, LPCWSTR) {
    return QovToolsNotAvailable(L"QovToolsFTSDeleteDocument", kNoSearch);
}
QOVTOOLS_API HRESULT WINAPI QovToolsFTSUpdateDocument(LPCWSTR, LPCWSTR, LPCWSTR) {
    return QovToolsNotAvailable(L"QovToolsFTSUpdateDocument", kNoSearch);
}
// The caller gets a null BSTR here, not an empty list, so the result code must be checked before
// the text is read as "nothing found".
QOVTOOLS_API HRESULT WINAPI QovToolsFTSSearchDocument(LPCWSTR, LPCWSTR, BSTR* guids) {
    return QovToolsNotAvailable(L"QovToolsFTSSearchDocument", kNoSearch, {guids});
}
QOVTOOLS_API HRESULT WINAPI QovToolsFTSOptimizeIndex(LPCWSTR) {
    return QovToolsNotAvailable(L"QovToolsFTSOptimizeIndex", kNoSearch);
}
// The document pointer is neither used nor released, so its reference stays with the caller.
QOVTOOLS_API HRESULT WINAPI QovToolsDocumentGetSelection(IDispatch*, BSTR* html) {
    return QovToolsNotAvailable(L"QovToolsDocumentGetSelection", kNoRenderer, {html});
}
QOVTOOLS_API HRESULT WINAPI QovToolsRunScript(LPCWSTR, LPCWSTR) {
    return QovToolsNotAvailable(L"QovToolsRunScript", kNoRenderer);
}
// Unlike QovToolsRunScript, this one has a result text, which has to be emptied so that the caller
// does not read an old value.
QOVTOOLS_API HRESULT WINAPI QovToolsRunScript2(LPCWSTR, LPCWSTR, BSTR* result) {
    return QovToolsNotAvailable(L"QovToolsRunScript2", kNoRenderer, {result});
}
// The out value is an IDispatch pointer, hence NoObject; after the call there is no reference for
// the caller to release.
QOVTOOLS_API HRESULT WINAPI QovToolsParseHtml(LPCWSTR, IDispatch** htmlDocument) {
    return NoObject(L"QovToolsParseHtml", kNoRenderer, htmlDocument);
}
// Nothing is written to the target path, so a file already there stays as it was.
QOVTOOLS_API HRESULT WINAPI QovToolsDocument2Mht(IDispatch*, LPCWSTR) {
    return QovToolsNotAvailable(L"QovToolsDocument2Mht", kNoMime);
}
QOVTOOLS_API HRESULT WINAPI QovToolsHtml2Mht(LPCWSTR, LPCWSTR) { return QovToolsNotAvailable(L"QovToolsHtml2Mht", kNoMime); }
QOVTOOLS_API HRESULT WINAPI QovToolsMht2Html(LPCWSTR, LPCWSTR, BSTR* htmlFile) {
    return QovToolsNotAvailable(L"QovToolsMht2Html", kNoMime, {htmlFile});
}
QOVTOOLS_API HRESULT WINAPI QovToolsLoadMime(LPCWSTR, IDispatch** message) {
    return NoObject(L"QovToolsLoadMime", kNoMime, message);
}
// The out pointer is the only parameter, and even a null one gives QOVTOOLS_E_NOT_AVAILABLE rather
// than E_POINTER.
QOVTOOLS_API HRESULT WINAPI QovToolsCreateMimeMessageCreator(IDispatch** creator) {
    return NoObject(L"QovToolsCreateMimeMessageCreator", kNoMime, creator);
}
QOVTOOLS_API HRESULT WINAPI QovToolsPDF2Html(LPCWSTR, BSTR* htmlFile) {
    return QovToolsNotAvailable(L"QovToolsPDF2Html", kNoPdf, {htmlFile});
}
QOVTOOLS_API HRESULT WINAPI QovToolsPDF2Text(LPCWSTR, BSTR* text) {
    return QovToolsNotAvailable(L"QovToolsPDF2Text", kNoPdf, {text});
}
// No child window is created in the parent, so there is nothing to destroy after this call.
QOVTOOLS_API HRESULT WINAPI QovToolsCreateHtmlEditor(HWND, IDispatch** editor) {
    return NoObject(L"QovToolsCreateHtmlEditor", kNoRenderer, editor);
}
QOVTOOLS_API HRESULT WINAPI QovToolsCreateHtmlDocumentByHtmlText(LPCWSTR, IDispatch** htmlDocument) {
    return NoObject(L"QovToolsCreateHtmlDocumentByHtmlText", kNoRenderer, htmlDocument);
}
QOVTOOLS_API HRESULT WINAPI QovToolsCreateHtmlDocumentByHtmlFileName(LPCWSTR, IDispatch** htmlDocument) {
    return NoObject(L"QovToolsCreateHtmlDocumentByHtmlFileName", kNoRenderer, htmlDocument);
}
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlDocumentToHtmlResourceFile(IDispatch*, LPCWSTR) {
    return QovToolsNotAvailable(L"QovToolsHtmlDocumentToHtmlResourceFile", kNoRenderer);
}
// The resource file is not opened, so the answer is the same whether or not it exists.
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlResourceFileGetExtInfo(LPCWSTR, BSTR* info) {
    return QovToolsNotAvailable(L"QovToolsHtmlResourceFileGetExtInfo", kNoRenderer, {info});
}
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlResourceFileToHtmlDocument(LPCWSTR, IDispatch** htmlDocument) {
    return NoObject(L"QovToolsHtmlResourceFileToHtmlDocument", kNoRenderer, htmlDocument);
}
// No file is deleted; a caller that counts on the clean-up has to look at the result.
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlResourceFileClearFiles(LPCWSTR) {
    return QovToolsNotAvailable(L"QovToolsHtmlResourceFileClearFiles", kNoRenderer);
}
QOVTOOLS_API HRESULT WINAPI QovToolsPublishHtml(LPCWSTR, LPCWSTR) {
    return QovToolsNotAvailable(L"QovToolsPublishHtml", kNoServer);
}
// The text is neither stored nor logged; the log line carries only the export's name and the
// reason.
QOVTOOLS_API HRESULT WINAPI QovToolsSetSecuteText(LPCWSTR) {
    return QovToolsNotAvailable(L"QovToolsSetSecuteText", kNoServer);
}
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlResource2HtmlResource(LPCWSTR, LPCWSTR) {
    return QovToolsNotAvailable(L"QovToolsHtmlResource2HtmlResource", kNoRenderer);
}
