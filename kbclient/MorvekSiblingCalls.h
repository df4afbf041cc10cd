// The product's other programs and the library entries that Qov.exe runs for them: the HTML editor
// for a new document, downloading a URL into a document, copying a selection, clipping a screenshot,
// pasting, importing files, tracking a document or attachment another program edits, and viewing a
// single-document file. Each builds its argument line (MorvekArgumentLine.h: a value that would add
// a switch is refused, and nothing is started then) and starts the program.
#pragma once

#include <windows.h>

#include <string>

#include "kbclient/MorvekDatabase.h"

// <program folder>QovHtmlEditor.exe and <program folder>MorvekControls.dll.
std::wstring QovGetHtmlEditorPath();
std::wstring MorvekGetControlsDllPath();

// From [QovExplorer] SaveDestination: 1 "/Location=<location>" (My Drafts when empty), 2
// "/PromptLocation=1", otherwise "/Location=/My Drafts/". Empty when the location is refused.
std::wstring MorvekGetSaveLocationArgument(const std::wstring& location);

// The editor's argument line for a new document of the type at the location, edited in the file.
std::wstring MorvekGetHtmlEditorNewDocumentArguments(const std::wstring& databasePath, const std::wstring& location,
                                                      const std::wstring& fileName, BOOL initEmptyTitle,
                                                      const std::wstring& documentType);
// Starts QovHtmlEditor.exe with that line; FALSE when the line is refused or the editor does not start.
BOOL MorvekNewDocumentInHtmlEditor(const std::wstring& databasePath, const std::wstring& location,
                                   const std::wstring& fileName, BOOL initEmptyTitle,
                                   const std::wstring& documentType);

// MorvekURLDownloadToDocument: the overwrite form when the GUID is given and not empty, else the new
// document form. Empty when a value is refused.
std::wstring MorvekGetUrlDownloadOverwriteArguments(const std::wstring& overwriteGuid, HWND window, int id,
                                                    const std::wstring& databasePath, int updateFlags,
                                                    const std::wstring& url);
std::wstring MorvekGetUrlDownloadNewDocumentArguments(HWND window, int id, const std::wstring& databasePath,
                                                      const std::wstring& location, const std::wstring& title,
                                                      BOOL execScript, BOOL urlAsCustomID, int updateFlags,
                                                      const std::wstring& url);
std::wstring MorvekGetUrlDownloadArguments(const wchar_t* overwriteGuid, HWND window, int id,
                                           const std::wstring& databasePath, const std::wstring& location,
                                           const std::wstring& title, BOOL execScript, BOOL urlAsCustomID,
                                           int updateFlags, const std::wstring& url);
// "\"<controls library>\", MorvekURLDownloadToDocument <arguments>"; empty when refused.
std::wstring MorvekGetUrlDownloadCommandLine(const std::wstring& arguments);
// Runs Qov.exe hidden with that line; the new process's handle (the caller closes it), or NULL.
HANDLE MorvekDownloadUrlToDocument(const std::wstring& arguments);

// The argument lines of MorvekCopySelection, and of MorvekClipScreenshot and MorvekPasteToQov (one
// shape); empty when a value is refused.
std::wstring MorvekGetCopySelectionArguments(HWND owner, HWND foreground, HWND lastBrowser,
                                             const std::wstring& databasePath, const std::wstring& location);
std::wstring MorvekGetOwnerEntryArguments(HWND owner, const std::wstring& databasePath, const std::wstring& location);

// Entries started through the shell; each answers 0.
int MorvekRunCopySelection(HWND owner, HWND foreground, HWND lastBrowser, const std::wstring& databasePath,
                           const std::wstring& location);
int MorvekRunClipScreenshot(HWND owner, const std::wstring& databasePath, const std::wstring& location);
int MorvekRunPasteToQov(HWND owner, const std::wstring& databasePath, const std::wstring& location);

// MorvekTrackDocument: the editor's process (by its identifier), the file and its last-write time.
std::wstring MorvekGetTrackDocumentArguments(const std::wstring& databasePath, const std::wstring& documentGuid,
                                             const std::wstring& htmlFileName, HANDLE process, BOOL deleteFiles,
                                             BOOL textFile, BOOL utf8);
BOOL MorvekRunTrackDocument(const std::wstring& databasePath, const std::wstring& documentGuid,
                            const std::wstring& htmlFileName, HANDLE process, BOOL deleteFiles, BOOL textFile,
                            BOOL utf8);
std::wstring MorvekGetTrackAttachmentArguments(const std::wstring& databasePath, const std::wstring& attachmentGuid,
                                               const std::wstring& attachmentFileName, HANDLE process);
BOOL MorvekRunTrackAttachment(const std::wstring& databasePath, const std::wstring& attachmentGuid,
                              const std::wstring& attachmentFileName, HANDLE process);
// The attachment's owner, its database's path, the attachment's GUID and checked file path.
BOOL MorvekTrackAttachmentFile(IQovDocumentAttachment* attachment, HANDLE process);
// Qov.exe with "/ViewVoqFile=<the document's file> /ViewVoqFileOptions=<options>"; TRUE once started,
// FALSE without the file or when the line is refused.
std::wstring MorvekGetViewVoqFileArguments(const std::wstring& file, const std::wstring& options);
BOOL MorvekViewVoqFile(IQovDocument* document, const std::wstring& options);
