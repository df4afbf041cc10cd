// The tools library as the knowledge-base layer loads it: every export found by name, the set-up it
// is given, the readers' callbacks, and the conversion of an imported file to a page.
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/QovDataStore.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovPath.h"
#include "foundation/QovTextFile.h"
#include "kbclient/MorvekSettingsKeys.h"
#include "kbclient/QovToolsDll.h"
#include "tests/support/log_tail.h"
#include "tests/support/test_util.h"

namespace {

using qtest::LogTail;

// Checks the loader class and the functions built on it both with the real library, which three
// null constructor arguments find, and with a folder that lacks it, passed as the third argument
// to reach the failure paths. The reader tests hand in small HTML strings and look at the
// containers the wrappers fill. The import test picks its route through MorvekSetConvertToHTML, a
// setting the conversion functions are not passed, so it has to be set before the conversion it
// governs.
TEST(ToolsDll, EveryExportIsFoundByName) {
    CQovToolsDll tools(nullptr, nullptr, nullptr);
    ASSERT_TRUE(tools.IsLoaded());
    for (int i = 0; i < QOVTOOLS_EXPORT_COUNT; ++i)
        EXPECT_NE(tools.GetExport(static_cast<QovToolsExport>(i)), nullptr) << CQovToolsDll::GetExportName(static_cast<QovToolsExport>(i));
    // The loop would accept a name table with swapped entries, since each name would still find
    // some export; these two literals tie an enum value to its name.
    EXPECT_STREQ(CQovToolsDll::GetExportName(QOVTOOLS_SetLogFileName), "QovToolsSetLogFileName");
    EXPECT_STREQ(CQovToolsDll::GetExportName(QOVTOOLS_HtmlResource2HtmlResource), "QovToolsHtmlResource2HtmlResource");
}

TEST(ToolsDll, AFolderWithoutTheLibraryIsLoggedOnceAndEveryCallFails) {
    qtest::ScratchDir empty(L"notools");
    // Made before the loader, because the constructor itself tries to load the library and logs
    // the failure.
    LogTail log;
    CQovToolsDll tools(nullptr, nullptr, empty.Path().c_str());
    EXPECT_FALSE(tools.IsLoaded());
    EXPECT_TRUE(log.Has(L"ErrorCode=126"));
    EXPECT_TRUE(log.Has(L"Failed to load QovTools.dll: " + empty.Path() + L"QovTools.dll"));
    std::wstring page;
    std::vector<QOVHTMLLINKDATA> links;
    CQovToolsTableCells cells;
    EXPECT_EQ(tools.SetSkin(L"x"), E_FAIL);
    EXPECT_FALSE(tools.ConvertToHtmlFile2(L"C:\\a.txt", 0, page));
    EXPECT_EQ(tools.EnumLinks(L"<a href=x>y</a>", L"", links), E_FAIL);
    EXPECT_EQ(tools.EnumTableCells(L"<table>", cells), E_FAIL);
    EXPECT_TRUE(links.empty());
}

TEST(ToolsDll, TheLibraryIsSetUpWithTheLogAndTheTempFolder) {
    // The knowledge-base variant names the data store's log: the library's lines land beside ours.
    LogTail log;
    CMorvekToolsDll tools;
    // No wrapper is used for this export, so the cast must repeat its exact signature and calling
    // convention; the compiler can check neither.
    auto fts = reinterpret_cast<HRESULT(WINAPI*)(LPCWSTR)>(tools.GetExport(QOVTOOLS_FTSOptimizeIndex));
    ASSERT_TRUE(fts);
    EXPECT_EQ(fts(L"C:\\kb\\"), QOVTOOLS_E_NOT_AVAILABLE);
    EXPECT_TRUE(log.Has(L"QovToolsFTSOptimizeIndex: not available here: there is no full-text search service"));

    // Its pages go into the global object's temp folder.
    qtest::ScratchDir dir(L"tset");
    qtest::WriteBytes(dir / L"a.txt", "a");
    std::wstring page;
    ASSERT_TRUE(tools.ConvertToHtmlFile2((dir / L"a.txt").c_str(), 0, page));
    // rfind from position 0 can match only at the start, so a result of 0 means that the page path
    // begins with the temp folder.
    EXPECT_EQ(page.rfind(MorvekGetGlobal()->GetTempFolder(), 0), 0u) << page;
}

TEST(ToolsDll, ReadersFillTheCallersContainers) {
    CQovToolsDll tools(nullptr, nullptr, nullptr);
    std::vector<QOVHTMLLINKDATA> links;
    // The relative b.htm is joined to the base passed second; both quote styles are read, and the
    // nested i tag leaves only its text in "X i".
    ASSERT_EQ(tools.EnumLinks(L"<a href=\"b.htm\">B</a><a href='http://x/'>X <i>i</i></a>", L"http://h/a/", links), S_OK);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].url, L"http://h/a/b.htm");
    EXPECT_EQ(links[1].text, L"X i");
    // Matches are added after what the caller's array already holds. Tag and value are compared
    // without regard to letter case, yet a match keeps its source spelling.
    QovStringArray tags{L"kept"};
    ASSERT_EQ(tools.ExtractTags(L"<img src=a class=big><img src=b><IMG class=BIG>", L"img", L"class", L"big", tags), S_OK);
    EXPECT_EQ(tags, (QovStringArray{L"kept", L"<img src=a class=big>", L"<IMG class=BIG>"}));
    CQovToolsTableCells cells;
    // Cells need no closing td, and the second row has one cell, so the column count of 2 comes
    // from the widest row.
    ASSERT_EQ(tools.EnumTableCells(L"<table><tr><td>a<td>b</tr><tr><td>c</table>", cells), S_OK);
    EXPECT_EQ(cells.GetRowCount(), 2);
    EXPECT_EQ(cells.GetColumnCount(), 2);
    EXPECT_EQ(cells.GetCell(0, 1), L"b");
    EXPECT_EQ(cells.GetCell(1, 0), L"c");
    std::wstring body;
    ASSERT_EQ(tools.HtmlGetContent(L"<html><body class=x>inside</body></html>", body), S_OK);
    EXPECT_EQ(body, L"inside");
}

TEST(ToolsTableCells, CountsAndTheFirstTextOfACell) {
    CQovToolsTableCells cells;
    // Counts are the highest index plus one, not the number of stored cells: row 2 gives 3 rows,
    // column 5 gives 6 columns.
    cells.AddCell(2, 5, L"A");
    EXPECT_EQ(cells.GetColumnCount(), 6);
    EXPECT_EQ(cells.GetRowCount(), 3);
    EXPECT_EQ(cells.Cells().size(), 1u);
    EXPECT_EQ(cells.Cells().count(L"2*5"), 1u);
    cells.AddCell(2, 5, L"B");
    EXPECT_EQ(cells.GetCell(2, 5), L"A");
    cells.AddCell(0, 0, L"C");
    EXPECT_EQ(cells.GetColumnCount(), 6);
    EXPECT_EQ(CQovToolsTableCells::GetCellKey(10, 3), L"10*3");
}

TEST(ImportFiles, OfficeExtensionsAreWholeEntries) {
    for (const wchar_t* ext : {L".DOCX", L".tif", L".pdf", L".et", L".TIFF"}) EXPECT_TRUE(MorvekIsOfficeFileExt(ext)) << ext;
    // Several of these are pieces of an entry, or an entry with a separator, which a plain
    // substring search in a joined list could let through.
    for (const wchar_t* ext : {L".do", L".tif;", L"docx", L"", L".t", L";.doc"})
        EXPECT_FALSE(MorvekIsOfficeFileExt(ext)) << ext;
}

TEST(ImportFiles, WithoutConversionAnOfficeFileBecomesAPageNamingIt) {
    qtest::ScratchDir dir(L"imp");
    const std::wstring pdf = dir / L"paper.pdf", text = dir / L"plain.txt";
    qtest::WriteBytes(pdf, "%PDF");
    qtest::WriteBytes(text, "words");
    CQovToolsDll missing(nullptr, nullptr, dir.Path().c_str());  // no library: any call of it would fail
    CQovToolsDll tools(nullptr, nullptr, nullptr);

    ASSERT_TRUE(MorvekSetConvertToHTML(FALSE));
    std::wstring page;
    // Success with the loader that has no library shows that the page for an Office file is
    // written without calling it.
    ASSERT_TRUE(MorvekConvertFileToHtml(missing, pdf.c_str(), page));
    EXPECT_EQ(page.rfind(QovGetProductTempPath(), 0), 0u) << page;
    EXPECT_EQ(QovExtractFileExt(page), L".htm");
    EXPECT_EQ(qtest::ReadBytes(page), qtest::Utf16Bytes(pdf, true));  // its only text is the path
    // Any other file is still converted, through the library.
    LogTail log;
    EXPECT_FALSE(MorvekConvertFileToHtml(missing, text.c_str(), page));
    EXPECT_TRUE(log.Has(L"Failed to convert " + text + L" to html file"));
    ASSERT_TRUE(MorvekConvertFileToHtml(tools, text.c_str(), page));
    std::wstring html;
    ASSERT_TRUE(QovLoadHtmlTextFile(page, html));
    EXPECT_NE(html.find(L"words"), std::wstring::npos);

    // With conversion on, the PDF no longer gets a page naming it and its import fails, while
    // plain text is converted under both settings.
    ASSERT_TRUE(MorvekSetConvertToHTML(TRUE));
    EXPECT_FALSE(MorvekImportFileToHtml(pdf.c_str(), page));  // no PDF reader here
    EXPECT_TRUE(MorvekImportFileToHtml(text.c_str(), page));
}

}  // namespace
