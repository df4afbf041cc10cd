// Documents of the knowledge base: their properties, creation in a folder, their folder, and their
// content handed on as an HTML file in the temp folder or as a stream. The document argument must
// not be null.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <string>

#include "kbclient/MorvekDatabase.h"

// Each reads one property; the result code is ignored, so a failure gives an empty text.
std::wstring MorvekGetDocumentGUID(IQovDocument* document);
std::wstring MorvekGetDocumentTitle(IQovDocument* document);
std::wstring MorvekGetDocumentLocation(IQovDocument* document);
std::wstring MorvekGetDocumentType(IQovDocument* document);
std::wstring MorvekGetDocumentFileName(IQovDocument* document);
std::wstring MorvekGetDocumentFileType(IQovDocument* document);
std::wstring MorvekGetDocumentText(IQovDocument* document, LONG flags);
BOOL MorvekGetDocumentText(IQovDocument* document, LONG flags, std::wstring& text);

ComPtr<IQovFolder> MorvekGetDocumentFolder(IQovDocument* document);
// The database the document belongs to and its folder; null-safe, no log line.
ComPtr<IQovDatabase> MorvekGetDocumentDatabase(IQovDocument* document);
std::wstring MorvekGetDocumentDatabasePath(IQovDocument* document);
ComPtr<IQovDocument> MorvekCreateDocument(IQovFolder* folder, const std::wstring& title, const std::wstring& second);

// "<product temp folder><GUID>_<number>.htm", or an empty text when the document could not be saved.
std::wstring MorvekSaveDocumentToTempHtml(IQovDocument* document, LONG number);
// A memory stream holding the document's file.
ComPtr<IStream> MorvekLoadDocumentToStream(IQovDocument* document);
