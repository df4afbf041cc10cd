// Pages built for imported files: a Flash file, an image or a plain text shown in an HTML page made
// from a template file ("files\Import*.htm" of a folder) or a built-in one, each carrying the
// content markers; plain text as HTML; and the table that lists attached files. Placeholders
// (%title%, %filename%, %text%) are replaced everywhere, with case, title first. Pages are saved as
// UTF-16LE with a byte-order mark and CR LF line breaks.
#pragma once

#include <string>

#include "foundation/QovTypes.h"

enum class QovImportKind { Flash, Image, Text };

// folder + "\files\ImportFlash.htm" (ImportImage.htm, ImportText.htm).
std::wstring QovGetImportTemplatePath(QovImportKind kind, const std::wstring& folder);
// The built-in page of the kind, lines ended by CR LF.
std::wstring QovGetDefaultImportTemplate(QovImportKind kind);

// Flash and image pages.
bool QovFillImportTemplate(const std::wstring& templateFile, const std::wstring& fileName, const std::wstring& title,
                           std::wstring& out);
bool QovFillFolderImportTemplate(QovImportKind kind, const std::wstring& folder, const std::wstring& fileName,
                                 const std::wstring& title, std::wstring& out);
bool QovImportFileAsHtml(const std::wstring& templateFile, const std::wstring& fileName, const std::wstring& title,
                         const std::wstring& outputFile);
bool QovImportFileAsHtml(QovImportKind kind, const std::wstring& folder, const std::wstring& fileName,
                         const std::wstring& title, const std::wstring& outputFile);
bool QovImportFileAsHtmlDefault(QovImportKind kind, const std::wstring& fileName, const std::wstring& title,
                                const std::wstring& outputFile);
// The built-in page filled, not saved.
bool QovFillDefaultImportTemplate(QovImportKind kind, const std::wstring& fileName, const std::wstring& title,
                                  std::wstring& out);

// Plain text as HTML: entities for & < >, leading and trailing blanks and tabs as &nbsp;, inner tabs
// as tabWidth - 1 &nbsp; and a blank, "<br />" after every line but the last, lines joined by CR LF.
bool QovTextToHtml(std::wstring& text, int tabWidth);
// The converted text put into the template (%title% first, then %text%).
bool QovImportTextAsHtml(const std::wstring& templateText, const std::wstring& title, std::wstring& text);
bool QovImportTextAsHtmlWithTemplateFile(const std::wstring& templateFile, const std::wstring& title,
                                         std::wstring& text);
bool QovImportTextAsHtml(const std::wstring& title, std::wstring& text);  // the built-in page
bool QovImportTextFileAsHtml(const std::wstring& templateFile, const std::wstring& textFile,
                             const std::wstring& title, const std::wstring& outputFile);
bool QovImportTextFileAsHtml(const std::wstring& textFile, const std::wstring& title, const std::wstring& outputFile);

// One row per existing file, linked relative to the base folder with "/" (a file on another drive
// keeps its full path); empty for an empty list.
std::wstring QovHtmlMakeFileListTable(const std::wstring& baseFolder, const std::wstring& title,
                                      const QovStringArray& files);
