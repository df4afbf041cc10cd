// Import pages from templates, plain text as HTML and the attached-files table.
#include "exchange/QovHtmlImport.h"

#include <windows.h>
#include <shlwapi.h>

#include "foundation/QovPath.h"
#include "foundation/QovStringList.h"
#include "foundation/QovTextFile.h"
#include "winlayer/strings.h"

namespace {

// Turns an outside file or text into an HTML page by filling a template. The template comes from a
// file in a folder or from the pages built in here; its placeholders are replaced in memory, and
// the result goes back to the caller or is saved. Images and Flash files are only referred to by
// the given name, while plain text is first converted to HTML and then becomes part of the page.
// Saving comes last, so an unreadable input ends the work before the output file is touched.
const wchar_t kMetaLine[] = L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=unicode\">\r\n";
const wchar_t kTitleLine[] = L"<title>%title%</title>\r\n";

// A built-in page: the head (the Flash page names its title before the meta tag, the others after),
// then the content between the content markers.
std::wstring BuiltInPage(bool titleFirst, const wchar_t* content) {
    return std::wstring(L"<html>\r\n<head>\r\n") + (titleFirst ? kTitleLine : kMetaLine) +
           (titleFirst ? kMetaLine : kTitleLine) + L"</head>\r\n<body>\r\n<!--QovHtmlContentBegin-->\r\n" + content +
           L"<!--QovHtmlContentEnd-->\r\n</body>\r\n</html>\r\n";
}

// The second cell takes all rows at once: QovHtmlMakeFileListTable joins the filled copies of
// kFileRow and puts them in place of %FilesText%.
const wchar_t kFileTable[] =
    L"<table border=\"1\" width=\"100%\" id=\"table1\" cellspacing=\"0\" cellpadding=\"0\" "
    L"style=\"border-collapse: collapse\">\n"
    L"\t<tr>\n"
    L"\t\t<td bgcolor=\"#FFCC99\">%FilesTitle%</td>\n"
    L"\t</tr>\n"
    L"\t<tr>\n"
    L"\t\t<td>%FilesText%</td>\n"
    L"\t</tr>\n"
    L"</table>\n";

const wchar_t kFileRow[] = L"<div><a href=\"%FileURL%\">%FileName%</a></div>\n";

// Works on its own copy of the page. As the title goes in first, a %filename% inside the title is
// replaced too, while a %title% inside the file name stays.
std::wstring FillPage(std::wstring page, const std::wstring& fileName, const std::wstring& title) {
    wstr::ReplaceAll(page, L"%title%", title);
    wstr::ReplaceAll(page, L"%filename%", fileName);
    return page;
}

std::wstring Repeat(const wchar_t* piece, int count) {
    std::wstring out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

bool IsBlankOrTab(wchar_t c) { return c == L' ' || c == L'\t'; }

// Converts the run of blanks and tabs from index: a tab becomes the tab text and a blank "&nbsp;",
// except that a blank after the run's first character that is followed by neither a blank nor a tab
// stays and ends the run, so a word keeps one ordinary blank before it.
void ConvertBlanks(size_t index, std::wstring& line, const std::wstring& tabText) {
    // Two blanks before a word show the rule: the first becomes "&nbsp;", the second is followed
    // by the word and stays, so "  a" ends as "&nbsp; a". A single blank is the run's first
    // character and is converted.
    bool first = true;
    size_t i = index;
    while (i < line.size()) {
        const wchar_t c = line[i];
        if (c == L'\t') {
            line.replace(i, 1, tabText);
            i += tabText.size();
        } else if (c == L' ') {
            const wchar_t next = i + 1 < line.size() ? line[i + 1] : 0;
            if (!first && !IsBlankOrTab(next)) break;
            line.replace(i, 1, L"&nbsp;");
            i += 6;
        } else {
            break;
        }
        first = false;
    }
}

bool IsBlankLine(const std::wstring& line) {
    for (wchar_t c : line)
        if (!QovIsSpace(c)) return false;
    return true;
}

std::wstring FileLink(const std::wstring& baseFolder, const std::wstring& path) {
    const std::wstring name = QovExtractFileName(path);
    const std::wstring folder = QovExtractFilePath(path);
    // PathRelativePathToW takes paths of at most MAX_PATH characters with the terminator, so a
    // longer folder skips the call and keeps the full path.
    if (baseFolder.size() >= MAX_PATH || folder.size() >= MAX_PATH) return path;
    wchar_t relative[MAX_PATH] = {};
    if (!::PathRelativePathToW(relative, baseFolder.c_str(), FILE_ATTRIBUTE_DIRECTORY, folder.c_str(),
                               FILE_ATTRIBUTE_DIRECTORY))
        return path;  // another drive: the full path as it is
    std::wstring link = relative;
    QovPathAddBackslash(link);
    link = link == L".\\" ? name : link + name;
    for (wchar_t& c : link)
        if (c == L'\\') c = L'/';
    return link;
}

}  // namespace

// Only builds the path; whether the file exists shows when it is loaded. Text leaves the switch
// and uses the last return.
std::wstring QovGetImportTemplatePath(QovImportKind kind, const std::wstring& folder) {
    std::wstring path = folder;
    QovPathAddBackslash(path);
    switch (kind) {
        case QovImportKind::Flash: return path + L"files\\ImportFlash.htm";
        case QovImportKind::Image: return path + L"files\\ImportImage.htm";
        case QovImportKind::Text: break;
    }
    return path + L"files\\ImportText.htm";
}

std::wstring QovGetDefaultImportTemplate(QovImportKind kind) {
    switch (kind) {
        case QovImportKind::Flash:
            return BuiltInPage(true, L"<EMBED src=\"%filename%\" width=\"100%\" height=\"100%\" quality=high  "
                                     L"TYPE=\"application/x-shockwave-flash\"></EMBED>\r\n");
        case QovImportKind::Image:
            return BuiltInPage(false, L"<p align=\"center\">\r\n"
                                      L"<img align=\"middle\" border=\"0\" src=\"%filename%\" id=\"QovImageID\">\r\n"
                                      L"</p>\r\n");
        case QovImportKind::Text: break;
    }
    return BuiltInPage(false, L"%text%\r\n");
}

// out is assigned only after the template was read, so a failure leaves it as it was.
bool QovFillImportTemplate(const std::wstring& templateFile, const std::wstring& fileName, const std::wstring& title,
                           std::wstring& out) {
    std::wstring page;
    if (!QovLoadTextFile(templateFile, page)) return false;
    out = FillPage(page, fileName, title);
    return true;
}

bool QovFillFolderImportTemplate(QovImportKind kind, const std::wstring& folder, const std::wstring& fileName,
                                 const std::wstring& title, std::wstring& out) {
    return QovFillImportTemplate(QovGetImportTemplatePath(kind, folder), fileName, title, out);
}

bool QovImportFileAsHtml(const std::wstring& templateFile, const std::wstring& fileName, const std::wstring& title,
                         const std::wstring& outputFile) {
    std::wstring page;
    if (!QovFillImportTemplate(templateFile, fileName, title, page)) return false;
    return QovSaveUnicodeTextFile(outputFile, page);
}

bool QovImportFileAsHtml(QovImportKind kind, const std::wstring& folder, const std::wstring& fileName,
                         const std::wstring& title, const std::wstring& outputFile) {
    return QovImportFileAsHtml(QovGetImportTemplatePath(kind, folder), fileName, title, outputFile);
}

bool QovImportFileAsHtmlDefault(QovImportKind kind, const std::wstring& fileName, const std::wstring& title,
                                const std::wstring& outputFile) {
    return QovSaveUnicodeTextFile(outputFile, FillPage(QovGetDefaultImportTemplate(kind), fileName, title));
}

bool QovFillDefaultImportTemplate(QovImportKind kind, const std::wstring& fileName, const std::wstring& title,
                                  std::wstring& out) {
    out = FillPage(QovGetDefaultImportTemplate(kind), fileName, title);
    return true;
}

bool QovTextToHtml(std::wstring& text, int tabWidth) {
    QovStringArray lines;
    QovSplitText(text, L'\n', lines);
    const std::wstring tabText = Repeat(L"&nbsp;", tabWidth);
    // The ordinary blank at the end gives the browser a place to break the line; a width of 4
    // gives three "&nbsp;" and this blank.
    const std::wstring innerTab = Repeat(L"&nbsp;", tabWidth - 1) + L" ";
    for (size_t i = 0; i < lines.size(); ++i) {
        std::wstring& line = lines[i];
        const bool last = i + 1 == lines.size();
        if (IsBlankLine(line)) {
            // A blank line shrinks to its break alone; a blank last line stays as it is, since no
            // line follows it.
            if (!last) line = L"<br />";
            continue;
        }
        // The ampersand must come first, else the "&" of "&lt;" and "&gt;" would be escaped again.
        // All three come before ConvertBlanks, so that its "&nbsp;" stays whole.
        wstr::ReplaceAll(line, L"&", L"&amp;");
        wstr::ReplaceAll(line, L"<", L"&lt;");
        wstr::ReplaceAll(line, L">", L"&gt;");
        ConvertBlanks(0, line, tabText);
        // Measured after the leading run was converted, because that changed the line's length.
        // The line is not blank, so the scan stops behind its text and cannot reach the leading
        // run.
        size_t tail = line.size();
        while (tail > 0 && IsBlankOrTab(line[tail - 1])) --tail;
        if (tail < line.size()) ConvertBlanks(tail, line, tabText);
        // Tabs still left here lie inside the line's text, as both outer runs are done.
        wstr::ReplaceAll(line, L"\t", innerTab);
        if (!last) line += L"<br />";
    }
    QovJoinText(lines, text, L"\r\n");
    return true;
}

// text is both input and result: it is converted first, then swapped for the finished page. %text%
// is replaced last, so a "%title%" in the converted text stays as typed.
bool QovImportTextAsHtml(const std::wstring& templateText, const std::wstring& title, std::wstring& text) {
    QovTextToHtml(text, 4);
    std::wstring page = templateText;
    wstr::ReplaceAll(page, L"%title%", title);
    wstr::ReplaceAll(page, L"%text%", text);
    text.swap(page);
    return true;
}

bool QovImportTextAsHtmlWithTemplateFile(const std::wstring& templateFile, const std::wstring& title,
                                         std::wstring& text) {
    std::wstring page;
    // The template is loaded before the conversion, so text is still the plain input when this
    // fails.
    if (!QovLoadTextFile(templateFile, page)) return false;
    return QovImportTextAsHtml(page, title, text);
}

bool QovImportTextAsHtml(const std::wstring& title, std::wstring& text) {
    return QovImportTextAsHtml(QovGetDefaultImportTemplate(QovImportKind::Text), title, text);
}

bool QovImportTextFileAsHtml(const std::wstring& templateFile, const std::wstring& textFile,
                             const std::wstring& title, const std::wstring& outputFile) {
    std::wstring text;
    if (!QovLoadTextFile(textFile, text) || !QovImportTextAsHtmlWithTemplateFile(templateFile, title, text))
        return false;
    return QovSaveUnicodeTextFile(outputFile, text);
}

bool QovImportTextFileAsHtml(const std::wstring& textFile, const std::wstring& title, const std::wstring& outputFile) {
    std::wstring text;
    if (!QovLoadTextFile(textFile, text)) return false;
    QovImportTextAsHtml(title, text);
    return QovSaveUnicodeTextFile(outputFile, text);
}

// Files that do not exist are skipped, but a list whose files are all missing still gives the
// table, with its title and an empty second cell.
std::wstring QovHtmlMakeFileListTable(const std::wstring& baseFolder, const std::wstring& title,
                                      const QovStringArray& files) {
    if (files.empty()) return {};
    std::wstring rows;
    for (const auto& path : files) {
        if (!::PathFileExistsW(path.c_str())) continue;
        std::wstring row = kFileRow;
        wstr::ReplaceAll(row, L"%FileURL%", FileLink(baseFolder, path));
        wstr::ReplaceAll(row, L"%FileName%", QovExtractFileName(path));
        rows += row;
    }
    std::wstring table = kFileTable;
    // The title goes in before the rows, so a "%FilesTitle%" in a file name is not replaced.
    wstr::ReplaceAll(table, L"%FilesTitle%", title);
    wstr::ReplaceAll(table, L"%FilesText%", rows);
    return table;
}
