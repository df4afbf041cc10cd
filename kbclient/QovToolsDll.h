// The tools library QovTools.dll, loaded once per object and never freed: its exports looked up by
// name into a table, and the library told where the log file, the settings file, the temp folder
// and the skin are. A missing library is logged once; a missing export makes its wrapper answer
// E_FAIL. Beside it, the conversion of an imported file to HTML built on the library.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "contracts/QovToolsExportList.h"
#include "contracts/QovToolsInterfaces.h"
#include "foundation/QovTypes.h"

struct QOVHTMLLINKDATA {
    std::wstring url;
    std::wstring text;
};

// Cells of a table: key "<row>*<column>" to the first text reported for the cell.
class CQovToolsTableCells {
public:
    static std::wstring GetCellKey(int row, int column);
    void AddCell(int row, int column, const std::wstring& text);
    // The text of a cell; empty when none was reported.
    std::wstring GetCell(int row, int column) const;
    int GetColumnCount() const { return m_columns; }  // the highest column seen plus one
    int GetRowCount() const { return m_rows; }        // the highest row seen plus one
    const std::map<std::wstring, std::wstring>& Cells() const { return m_cells; }

private:
    std::map<std::wstring, std::wstring> m_cells;
    int m_columns = 0;
    int m_rows = 0;
};

// The exports, QOVTOOLS_<name> for the library's export "QovTools<name>".
enum QovToolsExport : int {
#define QOVTOOLS_EXPORT_INDEX(name) QOVTOOLS_##name,
    QOVTOOLS_EXPORT_LIST(QOVTOOLS_EXPORT_INDEX)
#undef QOVTOOLS_EXPORT_INDEX
    QOVTOOLS_EXPORT_COUNT
};

class CQovToolsDll {
public:
    // folder: where QovTools.dll is (the program folder when empty). A null file name is not passed on.
    CQovToolsDll(const wchar_t* logFileName, const wchar_t* settingsFileName, const wchar_t* folder);
    virtual ~CQovToolsDll() = default;  // the library stays loaded
    CQovToolsDll(const CQovToolsDll&) = delete;
    CQovToolsDll& operator=(const CQovToolsDll&) = delete;

    static const char* GetExportName(QovToolsExport index);
    BOOL IsLoaded() const { return m_module != nullptr; }
    // NULL when the library or the export is missing.
    FARPROC GetExport(QovToolsExport index) const { return m_exports[index]; }

    HRESULT SetLogFileName(const std::wstring& fileName);
    HRESULT SetTempPath(const std::wstring& folder);
    HRESULT SetSettingsFileName(const std::wstring& fileName);
    HRESULT SetSkin(const std::wstring& skinIniFileName);
    // Flags: QOVTOOLS_CONVERT_NO_OFFICE, QOVTOOLS_CONVERT_UTF8.
    BOOL ConvertToHtmlFile2(const wchar_t* file, int flags, std::wstring& htmlFile);
    HRESULT EnumLinks(const std::wstring& html, const std::wstring& baseUrl, std::vector<QOVHTMLLINKDATA>& links);
    HRESULT ExtractTags(const std::wstring& html, const std::wstring& tagName, const std::wstring& attributeName,
                        const std::wstring& attributeValue, QovStringArray& tags);
    HRESULT EnumTableCells(const std::wstring& html, CQovToolsTableCells& cells);
    // What lies between <body> and </body> of a page (the page itself without a body).
    HRESULT HtmlGetContent(const std::wstring& html, std::wstring& body);

private:
    HRESULT CallText(QovToolsExport index, const std::wstring& text);

    HMODULE m_module = nullptr;
    FARPROC m_exports[QOVTOOLS_EXPORT_COUNT] = {};
};

// Set up with the data store's log and settings files and the current skin.
class CMorvekToolsDll : public CQovToolsDll {
public:
    CMorvekToolsDll();
};

// The process-wide instance, built on first use.
CMorvekToolsDll& MorvekGetToolsDll();

// ".doc;.docx;.xls;.xlsx;.ppt;.pptx;.pdf;.wps;.et;.pds;.tif;.tiff", whole entries, without case.
BOOL MorvekIsOfficeFileExt(const std::wstring& extension);
// An HTML file for an imported file ([Import] ConvertToHTML and UseOffice): converted through the
// library, or, with conversion off, for an office file a page in the product temp folder whose text
// is the file's path. TRUE when the HTML file exists.
BOOL MorvekConvertFileToHtml(CQovToolsDll& tools, const wchar_t* file, std::wstring& htmlFile);
BOOL MorvekImportFileToHtml(const wchar_t* file, std::wstring& htmlFile);
