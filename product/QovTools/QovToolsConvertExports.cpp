// The exports that turn files and documents into pages: plain texts, RTF, pages of any charset, ZIP
// archives of a page with its files, and knowledge-base documents.
#include <vector>

#include "contracts/MorvekCoreInterfaces.h"
#include "foundation/QovPath.h"
#include "foundation/QovStringList.h"
#include "foundation/QovTextFile.h"
#include "product/QovTools/QovToolsExports.h"
#include "product/QovTools/QovToolsResults.h"
#include "product/QovTools/QovToolsSetup.h"
#include "product/QovTools/impl/QovToolsFiles.h"
#include "product/QovTools/impl/QovToolsHtml.h"
#include "product/QovTools/impl/QovToolsRtf.h"
#include "product/QovTools/impl/QovToolsZip.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

const HRESULT kReadFault = HRESULT_FROM_WIN32(ERROR_READ_FAULT);
const HRESULT kWriteFault = HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);

// The comparison is exact, so the caller lowers the extension first, and the list entries carry
// the leading dot.
bool IsOneOf(const std::wstring& ext, std::initializer_list<const wchar_t*> list) {
    for (const wchar_t* item : list)
        if (ext == item) return true;
    return false;
}

// Pages are written as UTF-8 with the mark, which every reader honours before any declared charset.
bool WritePage(const std::wstring& file, const std::wstring& html) {
    return QovSaveMultiByteTextFile(file, wstr::ToUtf8(html), true, true);
}

// RTF is 7-bit text; a stray byte above 127 is kept as the character of that number.
bool ReadRtfFile(const std::wstring& file, std::wstring& rtf) {
    std::string bytes;
    if (!QovToolsReadFile(file, bytes)) return false;
    rtf.assign(bytes.size(), L'\0');
    // The cast to unsigned char prevents sign extension where char is signed: byte 0xE9 becomes
    // U+00E9, not U+FFE9.
    for (size_t i = 0; i < bytes.size(); ++i) rtf[i] = static_cast<unsigned char>(bytes[i]);
    return true;
}

// The page and the local files it loads that lie in or below its folder.
std::vector<QovToolsZipSource> PageWithFiles(const std::wstring& htmlFile, const std::wstring& html) {
    // The page itself is the first source, under its bare file name. ConvertFile depends on its
    // path being the same string that was passed in.
    std::vector<QovToolsZipSource> sources{{QovExtractFileName(htmlFile), htmlFile}};
    const std::wstring folder = QovExtractFilePath(htmlFile);
    for (const std::wstring& ref : QovToolsGetLocalReferences(html)) {
        // One reference takes two forms: "img\a.png" becomes the archive name "img/a.png", while
        // the path on disk keeps backslashes after the page's folder.
        const std::wstring name = QovReplaceCharCopy(ref, L'\\', L'/');
        const std::wstring file = folder + QovReplaceCharCopy(ref, L'/', L'\\');
        // A reference whose name is refused or whose file is missing is left out without an error,
        // so a broken image link does not stop the conversion.
        if (QovToolsIsSafeZipName(name) && QovIsFileExists(file)) sources.push_back({name, file});
    }
    return sources;
}

// The first page at the top of the unpacked files: "index.htm" or "index.html" first.
std::wstring MainPage(const std::wstring& folder, const std::vector<std::wstring>& files) {
    std::wstring first;
    for (const std::wstring& file : files) {
        // Comparing lengths is enough because the files lie in or below the folder and both paths
        // end in a backslash: a file in "C:\t\a\" has a longer path than the folder "C:\t\", so it
        // is passed over.
        if (QovExtractFilePath(file).size() != folder.size()) continue;
        const std::wstring name = wstr::Lower(QovExtractFileName(file));
        // An index page wins wherever it stands in the list; any other page is only remembered,
        // and the first of those is used if the loop ends without an index.
        if (name == L"index.htm" || name == L"index.html") return file;
        const std::wstring ext = wstr::Lower(QovExtractFileExt(file));
        if (first.empty() && (ext == L".htm" || ext == L".html")) first = file;
    }
    return first;
}

// Unpacks the archive and finds its main page. The folder is taken by value because an empty one
// is replaced by a new output folder. If there is no page at the top, the unpacked files stay
// where they are.
HRESULT Unzip(const wchar_t* exportName, const std::wstring& zipFile, std::wstring folder, std::wstring& page) {
    if (folder.empty()) folder = QovToolsNewOutputFolder();
    if (folder.empty()) return kWriteFault;
    // The backslash must be in place before unpacking, since MainPage compares path lengths
    // against this folder.
    QovPathAddBackslash(folder);
    std::vector<std::wstring> files;
    std::wstring error;
    if (!QovToolsUnzipToFolder(zipFile, folder, files, error))
        return QovToolsFail(exportName, L"cannot unpack " + zipFile + L": " + error, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    page = MainPage(folder, files);
    if (page.empty())
        return QovToolsFail(exportName, L"no page at the top of " + zipFile, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    return S_OK;
}

HRESULT CompressPage(const wchar_t* exportName, const std::wstring& htmlFile, const std::wstring& zipFile) {
    std::wstring html;
    // The text is loaded only to find the files the page refers to; the page goes into the archive
    // by its path, like the others.
    if (!QovLoadHtmlTextFile(htmlFile, html)) return QovToolsFail(exportName, L"cannot read " + htmlFile, kReadFault);
    if (!QovToolsWriteZip(zipFile, PageWithFiles(htmlFile, html)))
        return QovToolsFail(exportName, L"cannot write " + zipFile, kWriteFault);
    return S_OK;
}

// One file as a page in the folder.
HRESULT ConvertFile(const std::wstring& file, LONG flags, const std::wstring& folder, std::wstring& page) {
    // Failures carry this name for both conversion exports, as QovToolsConvertToHtmlFile calls the
    // other one.
    const wchar_t* name = L"QovToolsConvertToHtmlFile2";
    if (!QovIsFileExists(file)) return QovToolsFail(name, L"no such file: " + file, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    const std::wstring ext = wstr::Lower(QovExtractFileExt(file));
    const std::wstring title = QovExtractFileTitle(file);
    // The default result: "note.txt" becomes "note.htm" in the folder. The branches for web pages
    // and archives replace it.
    page = folder + title + L".htm";
    if (IsOneOf(ext, {L".htm", L".html", L".xhtml", L".shtml"})) {
        std::wstring html;
        if (!QovLoadHtmlTextFile(file, html)) return QovToolsFail(name, L"cannot read " + file, kReadFault);
        for (const QovToolsZipSource& source : PageWithFiles(file, html)) {
            const std::wstring target = folder + QovReplaceCharCopy(source.name, L'/', L'\\');
            // CopyFileW does not create folders, so a file such as "img/a.png" needs its subfolder
            // first.
            QovEnsurePathExists(QovExtractFilePath(target));
            // The page is in the list too but is not copied, because it is written anew as UTF-8
            // below.
            if (source.file != file && !::CopyFileW(source.file.c_str(), target.c_str(), FALSE))
                return QovToolsFail(name, L"cannot copy " + source.file, kWriteFault);
        }
        // A web page keeps its own name, so "a.html" does not turn into "a.htm".
        page = folder + QovExtractFileName(file);
        return WritePage(page, html) ? S_OK : kWriteFault;
    }
    if (ext == L".rtf") {
        std::wstring rtf, body;
        if (!ReadRtfFile(file, rtf)) return QovToolsFail(name, L"cannot read " + file, kReadFault);
        if (!QovToolsRtfToHtmlBody(rtf, body))
            return QovToolsFail(name, L"not a rich text file: " + file, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
        return WritePage(page, QovToolsMakeHtmlPage(title, body)) ? S_OK : kWriteFault;
    }
    // Passing the folder on keeps Unzip from making a second one; Unzip also sets the page.
    if (ext == L".zip") return Unzip(name, file, folder, page);
    if (IsOneOf(ext, {L".jpg", L".jpeg", L".png", L".gif", L".bmp", L".ico"})) {
        const std::wstring image = folder + QovExtractFileName(file);
        if (!::CopyFileW(file.c_str(), image.c_str(), FALSE)) return QovToolsFail(name, L"cannot copy " + file, kWriteFault);
        // The image lies beside the page, so its bare name is a sufficient source. It is escaped
        // because a file name may contain "&".
        const std::wstring body = L"<img src=\"" + QovToolsEscapeHtml(QovExtractFileName(file)) + L"\">";
        return WritePage(page, QovToolsMakeHtmlPage(title, body)) ? S_OK : kWriteFault;
    }
    // These formats are refused by extension here, before the plain-text fallback could take their
    // content for text.
    if (IsOneOf(ext, {L".doc", L".docx", L".xls", L".xlsx", L".ppt", L".pptx", L".pdf", L".wps", L".et", L".pds",
                      L".tif", L".tiff"}))
        return QovToolsNotAvailable(name, L"there is no office program or PDF reader");
    // Anything else is read as plain text, unless it is no text at all.
    std::string bytes;
    if (!QovToolsReadFile(file, bytes)) return QovToolsFail(name, L"cannot read " + file, kReadFault);
    // Zero bytes normally mean binary data, but UTF-16 text is full of them: "A" is stored as 41
    // 00. Only a little-endian byte order mark lifts the refusal, so UTF-16 without a mark is
    // rejected.
    if (QovHasZeroByte(bytes.data(), bytes.size()) && QovGetTextFileBom(file) != QOV_BOM_UTF16LE)
        return QovToolsFail(name, L"not a text file: " + file, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    std::wstring text;
    if (!QovLoadTextFileEx(file, text, (flags & QOVTOOLS_CONVERT_UTF8) ? QOV_TEXT_UTF8 : 0, 0))
        return QovToolsFail(name, L"cannot read " + file, kReadFault);
    return WritePage(page, QovToolsTextToHtml(text, title, QovToolsTabSize())) ? S_OK : kWriteFault;
}

// Gives an empty pointer both for a null argument and for an object without the interface, so
// callers need to test only the result.
ComPtr<IQovDocument> AsDocument(IDispatch* document) {
    ComPtr<IQovDocument> doc;
    if (document) document->QueryInterface(IID_PPV_ARGS(&doc));
    return doc;
}

}  // namespace

QOVTOOLS_API HRESULT WINAPI QovToolsDocument2Html(IDispatch* document, LPCWSTR htmlFile) {
    ComPtr<IQovDocument> doc = AsDocument(document);
    if (!doc || !htmlFile || !*htmlFile) return E_INVALIDARG;
    HRESULT hr = doc->SaveToHtml(CQovBstr(htmlFile), 0);
    if (FAILED(hr)) return QovToolsFail(L"QovToolsDocument2Html", L"cannot save the document as " + QovToolsText(htmlFile), hr);
    return S_OK;
}

QOVTOOLS_API HRESULT WINAPI QovToolsDocument2Zip(IDispatch* document, LPCWSTR zipFile) {
    ComPtr<IQovDocument> doc = AsDocument(document);
    if (!doc || !zipFile || !*zipFile) return E_INVALIDARG;
    // The document is saved into an output folder first, because CompressPage looks for the page's
    // files relative to the page on disk. The folder is not removed afterwards.
    const std::wstring folder = QovToolsNewOutputFolder();
    if (folder.empty()) return kWriteFault;
    const std::wstring page = folder + L"index.htm";
    HRESULT hr = doc->SaveToHtml(CQovBstr(page), 0);
    if (FAILED(hr)) return QovToolsFail(L"QovToolsDocument2Zip", L"cannot save the document as " + page, hr);
    return CompressPage(L"QovToolsDocument2Zip", page, zipFile);
}

QOVTOOLS_API HRESULT WINAPI QovToolsCompressHtml2Zip(LPCWSTR htmlFile, LPCWSTR zipFile) {
    if (!htmlFile || !*htmlFile || !zipFile || !*zipFile) return E_INVALIDARG;
    return CompressPage(L"QovToolsCompressHtml2Zip", htmlFile, zipFile);
}

QOVTOOLS_API HRESULT WINAPI QovToolsZip2Html(LPCWSTR zipFile, LPCWSTR folder, BSTR* htmlFile) {
    if (!htmlFile) return E_POINTER;
    *htmlFile = nullptr;
    if (!zipFile || !*zipFile) return E_INVALIDARG;
    std::wstring page;
    // An empty folder argument makes Unzip choose a new output folder; the returned path is then
    // the caller's only way to learn where the files went.
    HRESULT hr = Unzip(L"QovToolsZip2Html", zipFile, QovToolsText(folder), page);
    return FAILED(hr) ? hr : QovToolsOutText(htmlFile, page);
}

// Converts the page alone. The files it refers to are not copied, so its relative links resolve
// against the folder of outFile.
QOVTOOLS_API HRESULT WINAPI QovToolsHtml2Html(LPCWSTR htmlFile, LPCWSTR outFile) {
    if (!htmlFile || !*htmlFile || !outFile || !*outFile) return E_INVALIDARG;
    std::wstring html;
    if (!QovLoadHtmlTextFile(htmlFile, html))
        return QovToolsFail(L"QovToolsHtml2Html", L"cannot read " + QovToolsText(htmlFile), kReadFault);
    return WritePage(outFile, html) ? S_OK : kWriteFault;
}

QOVTOOLS_API HRESULT WINAPI QovToolsRtfText2Html(LPCWSTR rtf, BSTR* html) {
    if (!html) return E_POINTER;
    *html = nullptr;
    std::wstring body;
    if (!QovToolsRtfToHtmlBody(QovToolsText(rtf), body)) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    // RTF passed as text has no file name to take a title from, so the title stays empty;
    // QovToolsRtfFile2Html uses the file's.
    return QovToolsOutText(html, QovToolsMakeHtmlPage(L"", body));
}

QOVTOOLS_API HRESULT WINAPI QovToolsRtfFile2Html(LPCWSTR rtfFile, LPCWSTR htmlFile) {
    if (!rtfFile || !htmlFile || !*htmlFile) return E_INVALIDARG;
    std::wstring rtf, body;
    if (!ReadRtfFile(rtfFile, rtf)) return QovToolsFail(L"QovToolsRtfFile2Html", L"cannot read " + QovToolsText(rtfFile), kReadFault);
    if (!QovToolsRtfToHtmlBody(rtf, body)) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    return WritePage(htmlFile, QovToolsMakeHtmlPage(QovExtractFileTitle(rtfFile), body)) ? S_OK : kWriteFault;
}

QOVTOOLS_API HRESULT WINAPI QovToolsRtfText2Text(LPCWSTR rtf, BSTR* text) {
    if (!text) return E_POINTER;
    *text = nullptr;
    std::wstring plain;
    if (!QovToolsRtfToText(QovToolsText(rtf), plain)) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    return QovToolsOutText(text, plain);
}

QOVTOOLS_API HRESULT WINAPI QovToolsRtfFile2Text(LPCWSTR rtfFile, BSTR* text) {
    if (!text) return E_POINTER;
    *text = nullptr;
    std::wstring rtf, plain;
    // A null file name takes the same path as an unreadable file and answers with a read fault,
    // not E_INVALIDARG.
    if (!rtfFile || !ReadRtfFile(rtfFile, rtf))
        return QovToolsFail(L"QovToolsRtfFile2Text", L"cannot read " + QovToolsText(rtfFile), kReadFault);
    if (!QovToolsRtfToText(rtf, plain)) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    return QovToolsOutText(text, plain);
}

QOVTOOLS_API HRESULT WINAPI QovToolsConvertToHtmlFile2(LPCWSTR file, LONG flags, BSTR* htmlFile) {
    if (!htmlFile) return E_POINTER;
    *htmlFile = nullptr;
    if (!file || !*file) return E_INVALIDARG;
    const std::wstring folder = QovToolsNewOutputFolder();
    if (folder.empty()) return kWriteFault;
    std::wstring page;
    // The path is handed out only on success; after a failure the output stays null, though files
    // already copied remain in the folder.
    HRESULT hr = ConvertFile(file, flags, folder, page);
    return FAILED(hr) ? hr : QovToolsOutText(htmlFile, page);
}

QOVTOOLS_API HRESULT WINAPI QovToolsConvertToHtmlFile(LPCWSTR file, BSTR* htmlFile) {
    // Without flags, plain text is loaded without the UTF-8 option.
    return QovToolsConvertToHtmlFile2(file, 0, htmlFile);
}
