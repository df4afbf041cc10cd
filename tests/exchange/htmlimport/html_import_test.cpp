/*
 * Checks how plain text, images, Flash files and lists of attached files become HTML pages. Text
 * is escaped and its blanks and line ends turned into markup. The result, or a file name, then
 * fills the placeholders of a template from a folder or of a built-in page. The tests write
 * templates and inputs into a scratch folder and compare either the returned string or the saved
 * file. The file list test builds links relative to a base folder instead.
 */
#include "exchange/QovHtmlImport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "exchange/QovHtmlPage.h"
#include "foundation/QovPath.h"
#include "foundation/QovTextFile.h"
#include "tests/support/test_util.h"

// A tab counts as a fixed number of blanks wherever it stands: two spaces and a tab at width 4
// give six. Inside a line the last blank of a run stays an ordinary space, so "x\ty" becomes three
// &nbsp; and one space. A final line end adds no break.
TEST(HtmlImport, TextToHtml) {
    struct Case {
        const wchar_t* text;
        const wchar_t* html;
    } cases[] = {
        {L"a<b & c", L"a&lt;b &amp; c"},
        {L"  \tx", L"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;x"},
        {L"  word", L"&nbsp; word"},
        {L" word", L"&nbsp;word"},
        {L"\tx", L"&nbsp;&nbsp;&nbsp;&nbsp;x"},
        {L"x\ty", L"x&nbsp;&nbsp;&nbsp; y"},
        {L"x  ", L"x&nbsp; "},
        {L"a\n\nb", L"a<br />\r\n<br />\r\nb"},
        {L"a\r\nb\r\n", L"a<br />\r\nb"},
        {L"a\n  ", L"a<br />\r\n  "},  // the last line keeps its blanks
        {L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        EXPECT_TRUE(QovTextToHtml(text, 4));
        EXPECT_EQ(text, c.html) << c.text;
    }
    // With a width of 1 a leading tab becomes one &nbsp;, while the tab between words becomes one
    // ordinary space.
    std::wstring narrowTabs = L"\tx\ty";
    QovTextToHtml(narrowTabs, 1);
    EXPECT_EQ(narrowTabs, L"&nbsp;x y");
}

TEST(HtmlImport, TemplatesAndBuiltInPages) {
    qtest::ScratchDir dir(L"import");
    // The base folder may end in a backslash or not; the joined path has exactly one either way.
    EXPECT_EQ(QovGetImportTemplatePath(QovImportKind::Flash, L"C:\\base"), L"C:\\base\\files\\ImportFlash.htm");
    EXPECT_EQ(QovGetImportTemplatePath(QovImportKind::Image, L"C:\\base\\"), L"C:\\base\\files\\ImportImage.htm");
    EXPECT_EQ(QovGetImportTemplatePath(QovImportKind::Text, L"C:\\base"), L"C:\\base\\files\\ImportText.htm");

    ::CreateDirectoryW((dir / L"files").c_str(), nullptr);
    // Only the image template is written, so the Flash calls with the same folder have to fail.
    ASSERT_TRUE(QovSaveUnicodeTextFile(QovGetImportTemplatePath(QovImportKind::Image, dir.Path()),
                                       L"<title>%title%</title><img src=\"%filename%\">%filename%"));
    std::wstring page;
    // The title is put in first, so a %filename% inside it is filled too.
    EXPECT_TRUE(QovFillFolderImportTemplate(QovImportKind::Image, dir.Path(), L"a.png", L"T %filename%", page));
    EXPECT_EQ(page, L"<title>T a.png</title><img src=\"a.png\">a.png");
    EXPECT_FALSE(QovFillFolderImportTemplate(QovImportKind::Flash, dir.Path(), L"a.swf", L"T", page));

    const std::wstring out = dir / L"out.htm";
    EXPECT_TRUE(QovImportFileAsHtml(QovImportKind::Image, dir.Path(), L"b.png", L"B", out));
    // FF FE is the byte order mark of little-endian UTF-16, so the page is saved as Unicode.
    EXPECT_EQ(qtest::ReadBytes(out).substr(0, 2), "\xFF\xFE");
    EXPECT_FALSE(QovImportFileAsHtml(QovImportKind::Flash, dir.Path(), L"b.swf", L"B", dir / L"none.htm"));
    // A failed import must not leave an empty output file behind.
    EXPECT_FALSE(qtest::FileExists(dir / L"none.htm"));

    EXPECT_TRUE(QovImportFileAsHtmlDefault(QovImportKind::Flash, L"m.swf", L"Movie", out));
    std::wstring saved;
    // The text searched for below spans a line end, so the page has to be loaded with its CR LF
    // pairs intact.
    ASSERT_TRUE(QovLoadTextFileKeepCRLF(out, saved));
    EXPECT_NE(saved.find(L"<title>Movie</title>\r\n<meta "), std::wstring::npos);
    EXPECT_NE(saved.find(L"<EMBED src=\"m.swf\" width=\"100%\" height=\"100%\" quality=high  TYPE="), std::wstring::npos);
    std::wstring content;
    // The built-in page carries the content markers, so its content can be extracted again later.
    EXPECT_TRUE(QovHtmlGetMarkedContent(saved, content));

    EXPECT_TRUE(QovFillDefaultImportTemplate(QovImportKind::Image, L"i.png", L"Pic", page));
    EXPECT_NE(page.find(L"charset=unicode\">\r\n<title>Pic</title>"), std::wstring::npos);
    EXPECT_NE(page.find(L"src=\"i.png\" id=\"QovImageID\">"), std::wstring::npos);

    // The string is input and output at once: the plain text goes in and the whole page replaces
    // it.
    std::wstring text = L"one\ntwo < three";
    EXPECT_TRUE(QovImportTextAsHtml(L"Notes", text));
    EXPECT_TRUE(QovHtmlGetMarkedContent(text, content));
    // The content starts with CR LF followed by "one", since the markers stand on lines of their
    // own. The "<" is escaped, so imported text cannot turn into tags.
    EXPECT_EQ(content, L"\r\none<br />\r\ntwo &lt; three\r\n");
    EXPECT_EQ(QovHtmlGetTitle(text), L"Notes");

    const std::wstring textFile = dir / L"t.txt";
    ASSERT_TRUE(qtest::WriteBytes(textFile, "plain"));
    EXPECT_TRUE(QovImportTextFileAsHtml(textFile, L"P", out));
    EXPECT_EQ(QovHtmlGetFileTitle(out), L"P");
    EXPECT_FALSE(QovImportTextFileAsHtml(dir / L"missing.txt", L"P", out));
    // This overload takes a template file first, and %text% receives the converted text.
    ASSERT_TRUE(QovSaveUnicodeTextFile(dir / L"tt.htm", L"[%title%|%text%]"));
    EXPECT_TRUE(QovImportTextFileAsHtml(dir / L"tt.htm", textFile, L"P", out));
    ASSERT_TRUE(QovLoadTextFile(out, saved));
    EXPECT_EQ(saved, L"[P|plain]");
}

TEST(HtmlImport, FileListTable) {
    qtest::ScratchDir dir(L"files");
    const std::wstring base = dir.Path() + L"notes";
    ::CreateDirectoryW(base.c_str(), nullptr);
    ::CreateDirectoryW((base + L"\\att").c_str(), nullptr);
    ASSERT_TRUE(qtest::WriteBytes(base + L"\\att\\a b.png", "x"));
    ASSERT_TRUE(qtest::WriteBytes(base + L"\\here.txt", "x"));

    // With no files there is no table at all. That differs from a list whose files are all
    // missing, which still gives a table.
    EXPECT_EQ(QovHtmlMakeFileListTable(base, L"Files", {}), L"");
    // The middle file was never created and has to drop out without disturbing its neighbours.
    const std::wstring table = QovHtmlMakeFileListTable(
        base, L"Files", {base + L"\\att\\a b.png", base + L"\\gone.txt", base + L"\\here.txt"});
    EXPECT_EQ(table.find(L"<table border=\"1\" width=\"100%\" id=\"table1\""), 0u);
    EXPECT_NE(table.find(L"\t\t<td bgcolor=\"#FFCC99\">Files</td>\n"), std::wstring::npos);
    // A file in a subfolder is linked with "./" and forward slashes, a file directly in the base
    // folder by its bare name. The blank in "a b.png" is not escaped.
    EXPECT_NE(table.find(L"<div><a href=\"./att/a b.png\">a b.png</a></div>\n"
                         L"<div><a href=\"here.txt\">here.txt</a></div>\n"),
              std::wstring::npos);
    EXPECT_EQ(table.find(L"gone"), std::wstring::npos);

    const std::wstring empty = QovHtmlMakeFileListTable(base, L"T", {base + L"\\gone.txt"});
    // No listed file exists, so the cell meant for the links stays empty.
    EXPECT_NE(empty.find(L"\t\t<td></td>\n"), std::wstring::npos);

    // A file on another drive keeps its full path with backslashes (the program runs from the build
    // tree, on another drive than the temp folder under Wine).
    const std::wstring other = qtest::SelfPath();
    // The case below needs two different drives; letter case must not make one drive look like
    // two.
    ASSERT_NE(::towupper(other[0]), ::towupper(base[0]));
    const std::wstring otherTable = QovHtmlMakeFileListTable(base, L"T", {other});
    EXPECT_NE(otherTable.find(L"href=\"" + other + L"\""), std::wstring::npos);
}

