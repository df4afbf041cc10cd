/*
 * Binds the exports of QovTools.dll by name and wraps them in C++ calls. The constructor loads the
 * library and fills a table of addresses; each wrapper then takes its address from the table,
 * casts it to the export's signature and passes strings and results across. The enumerating
 * wrappers hand the library a small callback object that writes straight into the caller's
 * container. The import functions at the end choose between a conversion by the library and a
 * small page that only holds the file's path.
 */
#include "kbclient/QovToolsDll.h"

#include "foundation/QovDataStore.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovPath.h"
#include "foundation/QovTextFile.h"
#include "kbclient/MorvekSettingsKeys.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

// The same list macro builds this array and the QovToolsExport enum, so an index and its name stay
// in step: a listed Foo gives "QovToolsFoo" here and QOVTOOLS_Foo there.
const char* const kExportNames[QOVTOOLS_EXPORT_COUNT] = {
#define QOVTOOLS_EXPORT_NAME(name) "QovTools" #name,
    QOVTOOLS_EXPORT_LIST(QOVTOOLS_EXPORT_NAME)
#undef QOVTOOLS_EXPORT_NAME
};

// The library's callbacks, each filling the caller's container.
class CEnumLinksEvents : public IQovToolsEnumLinksEvents {
public:
    explicit CEnumLinksEvents(std::vector<QOVHTMLLINKDATA>& links) : m_links(links) {}
    HRESULT STDMETHODCALLTYPE OnLink(LPCWSTR url, LPCWSTR text) override {
        m_links.push_back({wstr::FromPtr(url), wstr::FromPtr(text)});
        return 0;
    }

private:
    std::vector<QOVHTMLLINKDATA>& m_links;
};

class CExtractTagsEvents : public IQovToolsExtractTagsEvents {
public:
    explicit CExtractTagsEvents(QovStringArray& tags) : m_tags(tags) {}
    HRESULT STDMETHODCALLTYPE OnTag(LPCWSTR tag) override {
        m_tags.push_back(wstr::FromPtr(tag));
        return 0;
    }

private:
    QovStringArray& m_tags;
};

class CEnumTableCellsEvents : public IQovToolsEnumTableCellsEvents {
public:
    explicit CEnumTableCellsEvents(CQovToolsTableCells& cells) : m_cells(cells) {}
    HRESULT STDMETHODCALLTYPE OnCell(int row, int column, LPCWSTR text) override {
        m_cells.AddCell(row, column, wstr::FromPtr(text));
        return 0;
    }

private:
    CQovToolsTableCells& m_cells;
};

}  // namespace

// ---- CQovToolsTableCells ----

std::wstring CQovToolsTableCells::GetCellKey(int row, int column) {
    // The separator keeps pairs apart: row 1, column 12 gives "1*12" and row 11, column 2 gives
    // "11*2", which would both be "112" without it. The map sorts these keys as text, so "10*0"
    // comes before "2*0" and walking Cells() does not follow row order.
    return std::to_wstring(row) + L"*" + std::to_wstring(column);
}

void CQovToolsTableCells::AddCell(int row, int column, const std::wstring& text) {
    // The counts only grow: a single cell at row 2, column 3 gives 3 rows and 4 columns, and the
    // cells not reported read as empty.
    if (column + 1 > m_columns) m_columns = column + 1;
    if (row + 1 > m_rows) m_rows = row + 1;
    m_cells.emplace(GetCellKey(row, column), text);  // the first text of a cell stays
}

std::wstring CQovToolsTableCells::GetCell(int row, int column) const {
    auto it = m_cells.find(GetCellKey(row, column));
    return it == m_cells.end() ? std::wstring() : it->second;
}

// ---- CQovToolsDll ----

CQovToolsDll::CQovToolsDll(const wchar_t* logFileName, const wchar_t* settingsFileName, const wchar_t* folder) {
    std::wstring path = folder && *folder ? std::wstring(folder) : QovGetAppPath();
    QovPathAddBackslash(path);
    path += L"QovTools.dll";
    m_module = ::LoadLibraryW(path.c_str());
    if (!m_module) {
        // Taken before the logging, whose own system calls could overwrite the thread's last
        // error.
        const DWORD error = ::GetLastError();
        MorvekLog1(L"ErrorCode=%1", std::to_wstring(error));
        MorvekLog1(L"Failed to load QovTools.dll: %1", path);
        // The table keeps its null entries, so the wrappers fail instead of calling through a bad
        // address.
        return;
    }
    // GetProcAddress gives null for an export the library lacks. That disables one wrapper and
    // leaves the others working, as each checks its own entry.
    for (int i = 0; i < QOVTOOLS_EXPORT_COUNT; ++i) m_exports[i] = ::GetProcAddress(m_module, kExportNames[i]);
    // The setup calls go through the table and so must follow the loop. Their results are dropped:
    // a library without one of these exports can still be used.
    if (logFileName) SetLogFileName(logFileName);
    if (settingsFileName) SetSettingsFileName(settingsFileName);
    SetTempPath(MorvekGetGlobal()->GetTempFolder());
}

const char* CQovToolsDll::GetExportName(QovToolsExport index) { return kExportNames[index]; }

HRESULT CQovToolsDll::CallText(QovToolsExport index, const std::wstring& text) {
    // A FARPROC carries no signature, so the compiler cannot check this cast: the type has to
    // match the export that the index stands for.
    auto fn = reinterpret_cast<QovToolsSetTextProc>(m_exports[index]);
    return fn ? fn(text.c_str()) : E_FAIL;
}

HRESULT CQovToolsDll::SetLogFileName(const std::wstring& fileName) { return CallText(QOVTOOLS_SetLogFileName, fileName); }
HRESULT CQovToolsDll::SetTempPath(const std::wstring& folder) { return CallText(QOVTOOLS_SetTempPath, folder); }
HRESULT CQovToolsDll::SetSettingsFileName(const std::wstring& fileName) {
    return CallText(QOVTOOLS_SetSettingsFileName, fileName);
}
HRESULT CQovToolsDll::SetSkin(const std::wstring& skinIniFileName) { return CallText(QOVTOOLS_SetSkin, skinIniFileName); }

BOOL CQovToolsDll::ConvertToHtmlFile2(const wchar_t* file, int flags, std::wstring& htmlFile) {
    auto fn = reinterpret_cast<QovToolsConvertToHtmlFile2Proc>(m_exports[QOVTOOLS_ConvertToHtmlFile2]);
    if (!fn) return FALSE;
    CQovBstr result;
    if (FAILED(fn(file, flags, result.Address()))) return FALSE;
    // Written only after success, so the caller's value survives a failed conversion.
    htmlFile = result.Text();
    return TRUE;
}

HRESULT CQovToolsDll::EnumLinks(const std::wstring& html, const std::wstring& baseUrl,
                                std::vector<QOVHTMLLINKDATA>& links) {
    auto fn = reinterpret_cast<QovToolsEnumLinksProc>(m_exports[QOVTOOLS_EnumLinks]);
    // Links are added behind those already in the vector. The callback object lives on this stack
    // frame, so its pointer is good only until the call returns.
    CEnumLinksEvents events(links);
    return fn ? fn(html.c_str(), baseUrl.c_str(), &events) : E_FAIL;
}

HRESULT CQovToolsDll::ExtractTags(const std::wstring& html, const std::wstring& tagName,
                                  const std::wstring& attributeName, const std::wstring& attributeValue,
                                  QovStringArray& tags) {
    auto fn = reinterpret_cast<QovToolsExtractTagsProc>(m_exports[QOVTOOLS_ExtractTags]);
    CExtractTagsEvents events(tags);
    return fn ? fn(html.c_str(), tagName.c_str(), attributeName.c_str(), attributeValue.c_str(), &events) : E_FAIL;
}

HRESULT CQovToolsDll::EnumTableCells(const std::wstring& html, CQovToolsTableCells& cells) {
    auto fn = reinterpret_cast<QovToolsEnumTableCellsProc>(m_exports[QOVTOOLS_EnumTableCells]);
    CEnumTableCellsEvents events(cells);
    return fn ? fn(html.c_str(), &events) : E_FAIL;
}

HRESULT CQovToolsDll::HtmlGetContent(const std::wstring& html, std::wstring& body) {
    auto fn = reinterpret_cast<QovToolsHtmlGetContentProc>(m_exports[QOVTOOLS_HtmlGetContent]);
    if (!fn) return E_FAIL;
    CQovBstr result;
    HRESULT hr = fn(html.c_str(), result.Address());
    if (SUCCEEDED(hr)) body = result.Text();
    return hr;
}

// ---- CMorvekToolsDll ----

CMorvekToolsDll::CMorvekToolsDll()
    : CQovToolsDll(MorvekGetLogFileName().c_str(), MorvekGetSettingsFileName().c_str(), nullptr) {
    // Runs after the base constructor has filled the table; without the library it merely returns
    // E_FAIL, which is ignored.
    SetSkin(QovGetSkinIniFileName());
}

CMorvekToolsDll& MorvekGetToolsDll() {
    // C++ builds a local static once, even when several threads arrive together.
    static CMorvekToolsDll tools;
    return tools;
}

// ---- Importing files ----

BOOL MorvekIsOfficeFileExt(const std::wstring& extension) {
    // Semicolons at both ends make whole entries match: ".DOC" becomes ";.doc;" and is found,
    // ".do" becomes ";.do;" and is not. The dot is part of the extension, so "doc" is not found
    // either.
    const std::wstring list = L";.doc;.docx;.xls;.xlsx;.ppt;.pptx;.pdf;.wps;.et;.pds;.tif;.tiff;";
    return !extension.empty() && list.find(L";" + wstr::Lower(extension) + L";") != std::wstring::npos;
}

BOOL MorvekConvertFileToHtml(CQovToolsDll& tools, const wchar_t* file, std::wstring& htmlFile) {
    const std::wstring path = wstr::FromPtr(file);
    BOOL convert = MorvekGetConvertToHTML();
    const BOOL useOffice = MorvekGetUseOffice();
    if (!convert) {
        if (MorvekIsOfficeFileExt(QovExtractFileExt(path))) {
            htmlFile = QovGetProductTempPath() + std::to_wstring(::GetTickCount()) + L".htm";
            // If the page with the path cannot be written, the library gets its try after all.
            if (!QovSaveUnicodeTextFile(htmlFile, path)) convert = TRUE;
        } else {
            convert = TRUE;
        }
    }
    // Reached with conversion on, for a file that is not an office file, or after the page above
    // failed.
    if (convert && !tools.ConvertToHtmlFile2(file, useOffice ? 0 : QOVTOOLS_CONVERT_NO_OFFICE, htmlFile)) {
        MorvekLog1(L"Failed to convert %1 to html file", path);
        return FALSE;
    }
    // Covers both ways: a reported success without a file on disk still answers FALSE.
    return QovIsFileExists(htmlFile) ? TRUE : FALSE;
}

BOOL MorvekImportFileToHtml(const wchar_t* file, std::wstring& htmlFile) {
    // A fresh object, not the shared one: loading a module already in the process only raises its
    // reference count, and the library is told its paths and the current skin again.
    CMorvekToolsDll tools;
    return MorvekConvertFileToHtml(tools, file, htmlFile);
}
