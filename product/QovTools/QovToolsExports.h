// Every export of QovTools.dll. Callers look them up by name (GetProcAddress): the names are
// undecorated in every build. Texts are zero-terminated UTF-16; text results are BSTRs the caller
// frees, left null on failure; results are HRESULTs. Files the conversions write go into a new
// folder of the temp path the host set (QovToolsSetTempPath). What cannot be done here answers
// QOVTOOLS_E_NOT_AVAILABLE with a line in the host's log; nothing answers success without its work.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "contracts/QovToolsInterfaces.h"

// Exported through the library's .def, which the build writes from contracts/QovToolsExportList.h.
#define QOVTOOLS_API extern "C"

// ---- Set-up by the host. NULL or "" clears the value. ----
// The log file every failure line goes to.
QOVTOOLS_API HRESULT WINAPI QovToolsSetLogFileName(LPCWSTR fileName);
// The folder the conversions write into (the system temp folder when none is set).
QOVTOOLS_API HRESULT WINAPI QovToolsSetTempPath(LPCWSTR folder);
// The host's settings file: text pages take [Editor] TabSize from it.
QOVTOOLS_API HRESULT WINAPI QovToolsSetSettingsFileName(LPCWSTR fileName);
// The host's skin.ini: bubbles take their colours from it.
QOVTOOLS_API HRESULT WINAPI QovToolsSetSkin(LPCWSTR skinIniFileName);

// ---- Encrypted text files ----
// A damaged, cut or foreign file gives a negative HRESULT and no text.
QOVTOOLS_API HRESULT WINAPI QovToolsSimpleDecryptStringFromFile(LPCWSTR password, LPCWSTR fileName, BSTR* plain);
QOVTOOLS_API HRESULT WINAPI QovToolsSimpleEncryptStringToFile(LPCWSTR password, LPCWSTR text, LPCWSTR fileName);

// ---- Conversions ----
// A knowledge-base document (IQovDocument) as a page, or as a page with its files in a ZIP.
QOVTOOLS_API HRESULT WINAPI QovToolsDocument2Html(IDispatch* document, LPCWSTR htmlFile);
QOVTOOLS_API HRESULT WINAPI QovToolsDocument2Zip(IDispatch* document, LPCWSTR zipFile);
// The page as "index.htm" with the local files it loads, under their relative names.
QOVTOOLS_API HRESULT WINAPI QovToolsCompressHtml2Zip(LPCWSTR htmlFile, LPCWSTR zipFile);
// Unpacks into the folder (a new one in the temp path when empty); the page: "index.htm" or the
// first page at the top of the archive.
QOVTOOLS_API HRESULT WINAPI QovToolsZip2Html(LPCWSTR zipFile, LPCWSTR folder, BSTR* htmlFile);
// The page read in whatever charset it declares, written as UTF-8 with the charset declared.
QOVTOOLS_API HRESULT WINAPI QovToolsHtml2Html(LPCWSTR htmlFile, LPCWSTR outFile);
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlGetContent(LPCWSTR html, BSTR* body);
QOVTOOLS_API HRESULT WINAPI QovToolsHtml2Text(LPCWSTR html, BSTR* text);
// The text, and the sources of the page's images as a VARIANT array of BSTRs.
QOVTOOLS_API HRESULT WINAPI QovToolsHtml2TextAndImage(LPCWSTR html, BSTR* text, VARIANT* images);
QOVTOOLS_API HRESULT WINAPI QovToolsRtfText2Html(LPCWSTR rtf, BSTR* html);
QOVTOOLS_API HRESULT WINAPI QovToolsRtfFile2Html(LPCWSTR rtfFile, LPCWSTR htmlFile);
QOVTOOLS_API HRESULT WINAPI QovToolsRtfText2Text(LPCWSTR rtf, BSTR* text);
QOVTOOLS_API HRESULT WINAPI QovToolsRtfFile2Text(LPCWSTR rtfFile, BSTR* text);
// Any file as a page in a new folder of the temp path: pages, plain texts, RTF, ZIP and images
// here; office and PDF files are not available (there is no office program or PDF reader).
QOVTOOLS_API HRESULT WINAPI QovToolsConvertToHtmlFile(LPCWSTR file, BSTR* htmlFile);
QOVTOOLS_API HRESULT WINAPI QovToolsConvertToHtmlFile2(LPCWSTR file, LONG flags, BSTR* htmlFile);

// ---- Reading pages ----
QOVTOOLS_API HRESULT WINAPI QovToolsExtractTags(LPCWSTR html, LPCWSTR tagName, LPCWSTR attributeName,
                                                LPCWSTR attributeValue, IQovToolsExtractTagsEvents* events);
QOVTOOLS_API HRESULT WINAPI QovToolsEnumTableCells(LPCWSTR html, IQovToolsEnumTableCellsEvents* events);
QOVTOOLS_API HRESULT WINAPI QovToolsEnumLinks(LPCWSTR html, LPCWSTR baseUrl, IQovToolsEnumLinksEvents* events);
QOVTOOLS_API HRESULT WINAPI QovToolsLoadUnicodeTextFromFile(LPCWSTR fileName, BSTR* text);
QOVTOOLS_API HRESULT WINAPI QovToolsTagGetAttribute(LPCWSTR tag, LPCWSTR name, BSTR* value);
QOVTOOLS_API HRESULT WINAPI QovToolsTagSetAttribute(LPCWSTR tag, LPCWSTR name, LPCWSTR value, BSTR* newTag);

// ---- Bubbles: each shows a bubble and returns when it has closed ----
QOVTOOLS_API HRESULT WINAPI QovToolsShowBubbleWindow(LPCWSTR title);
QOVTOOLS_API HRESULT WINAPI QovToolsShowBubbleWindowEx(LPCWSTR title, LONG delaySeconds);
QOVTOOLS_API HRESULT WINAPI QovToolsShowBubbleWindow2(LPCWSTR title, LPCWSTR linkText, LPCWSTR linkUrl,
                                                      COLORREF color, LONG delaySeconds);
// A DLL entry (run by Qov.exe) with the argument line "/Title= /LinkText= /LinkURL= /Color= /Delay= /Flags=".
QOVTOOLS_API HRESULT WINAPI QovToolsShowBubbleWindow2Ex(LPCWSTR arguments);

// ---- Ciphers ----
// AES-256 in CBC mode with PKCS #5 padding: key and IV as 64 and 32 hexadecimal digits, the text as
// UTF-8, the cipher text in base64.
QOVTOOLS_API HRESULT WINAPI QovToolsEncrypt_AES256_CBC_PKCS5(LPCWSTR keyHex, LPCWSTR ivHex, LPCWSTR plain,
                                                             BSTR* cipherBase64);
QOVTOOLS_API HRESULT WINAPI QovToolsDecrypt_AES256_CBC_PKCS5(LPCWSTR keyHex, LPCWSTR ivHex, LPCWSTR cipherBase64,
                                                             BSTR* plain);
// RSA with PKCS #1 padding; keys are the platform's public and full private key blobs in base64.
QOVTOOLS_API HRESULT WINAPI QovToolsGenerateKeyPair_RSA(LONG bits, BSTR* publicKey, BSTR* privateKey);
QOVTOOLS_API HRESULT WINAPI QovToolsEncrypt_RSA(LPCWSTR publicKey, LPCWSTR plain, BSTR* cipherBase64);
QOVTOOLS_API HRESULT WINAPI QovToolsDecrypt_RSA(LPCWSTR privateKey, LPCWSTR cipherBase64, BSTR* plain);

// ---- Screen ----
// The whole screen as a BMP file: into the file given, or (ScreenCapture) a new file of the temp path.
QOVTOOLS_API HRESULT WINAPI QovToolsScreenCaptureToFile(LPCWSTR bmpFile);
QOVTOOLS_API HRESULT WINAPI QovToolsScreenCapture(BSTR* bmpFile);

// ---- Not available here: each logs why and answers QOVTOOLS_E_NOT_AVAILABLE ----
// A server (content rules, downloads, publishing), the full-text search service, an HTML renderer
// (documents, editors, scripts, selections, resource files), a PDF reader or a MIME library is needed.
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlContentRulesManagerDlg(HWND parent);
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlContentRulesDownloadAll(HWND parent);
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlContentRulesUploadAll(HWND parent);
QOVTOOLS_API HRESULT WINAPI QovToolsURLDownloadToTempFile(LPCWSTR url, BSTR* fileName);
QOVTOOLS_API HRESULT WINAPI QovToolsURLDownloadGetHtmlText(LPCWSTR url, BSTR* html);
QOVTOOLS_API HRESULT WINAPI QovToolsFTSDeleteDocument(LPCWSTR databasePath, LPCWSTR documentGuid);
QOVTOOLS_API HRESULT WINAPI QovToolsFTSUpdateDocument(LPCWSTR databasePath, LPCWSTR documentGuid, LPCWSTR text);
QOVTOOLS_API HRESULT WINAPI QovToolsFTSSearchDocument(LPCWSTR databasePath, LPCWSTR text, BSTR* guids);
QOVTOOLS_API HRESULT WINAPI QovToolsFTSOptimizeIndex(LPCWSTR databasePath);
QOVTOOLS_API HRESULT WINAPI QovToolsDocumentGetSelection(IDispatch* htmlDocument, BSTR* html);
QOVTOOLS_API HRESULT WINAPI QovToolsRunScript(LPCWSTR scriptFile, LPCWSTR arguments);
QOVTOOLS_API HRESULT WINAPI QovToolsRunScript2(LPCWSTR scriptFile, LPCWSTR arguments, BSTR* result);
QOVTOOLS_API HRESULT WINAPI QovToolsParseHtml(LPCWSTR html, IDispatch** htmlDocument);
QOVTOOLS_API HRESULT WINAPI QovToolsDocument2Mht(IDispatch* document, LPCWSTR mhtFile);
QOVTOOLS_API HRESULT WINAPI QovToolsHtml2Mht(LPCWSTR htmlFile, LPCWSTR mhtFile);
QOVTOOLS_API HRESULT WINAPI QovToolsMht2Html(LPCWSTR mhtFile, LPCWSTR folder, BSTR* htmlFile);
QOVTOOLS_API HRESULT WINAPI QovToolsPDF2Html(LPCWSTR pdfFile, BSTR* htmlFile);
QOVTOOLS_API HRESULT WINAPI QovToolsPDF2Text(LPCWSTR pdfFile, BSTR* text);
QOVTOOLS_API HRESULT WINAPI QovToolsLoadMime(LPCWSTR fileName, IDispatch** message);
QOVTOOLS_API HRESULT WINAPI QovToolsCreateMimeMessageCreator(IDispatch** creator);
QOVTOOLS_API HRESULT WINAPI QovToolsCreateHtmlEditor(HWND parent, IDispatch** editor);
QOVTOOLS_API HRESULT WINAPI QovToolsCreateHtmlDocumentByHtmlText(LPCWSTR html, IDispatch** htmlDocument);
QOVTOOLS_API HRESULT WINAPI QovToolsCreateHtmlDocumentByHtmlFileName(LPCWSTR htmlFile, IDispatch** htmlDocument);
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlDocumentToHtmlResourceFile(IDispatch* htmlDocument, LPCWSTR fileName);
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlResourceFileGetExtInfo(LPCWSTR fileName, BSTR* info);
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlResourceFileToHtmlDocument(LPCWSTR fileName, IDispatch** htmlDocument);
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlResourceFileClearFiles(LPCWSTR fileName);
QOVTOOLS_API HRESULT WINAPI QovToolsPublishHtml(LPCWSTR htmlFile, LPCWSTR target);
QOVTOOLS_API HRESULT WINAPI QovToolsSetSecuteText(LPCWSTR text);
QOVTOOLS_API HRESULT WINAPI QovToolsHtmlResource2HtmlResource(LPCWSTR source, LPCWSTR target);
