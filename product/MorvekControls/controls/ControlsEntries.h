// What the library entries that Qov.exe runs share: reading their argument lines, answering 'not
// available', and bringing a file into the knowledge base as a new document.
#pragma once

#include <windows.h>

#include <string>

#include "contracts/MorvekCoreInterfaces.h"
#include "foundation/QovTypes.h"

// Exported through MorvekControls.def.
#define CONTROLS_ENTRY extern "C" HRESULT WINAPI

// The "/Name=value" switches of an entry's argument line.
QovStringArray ControlsEntryArguments(LPCWSTR arguments);
// Logs "<entry>: not available here: <why>" and answers HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED).
HRESULT ControlsEntryNotAvailable(const wchar_t* entry, const std::wstring& why);
// The folder of the save-location switches: /Location, else "/My Drafts/" (also for
// /PromptLocation=1: an entry has no window to ask in; logged).
std::wstring ControlsEntryLocation(const wchar_t* entry, const QovStringArray& items);

// The file as a new document at the location: its page (through the tools library) as the body and
// its name as the title; an office or PDF file is attached too and gives the document its file type.
// FALSE (logged) when the file cannot be brought in.
BOOL ControlsImportFile(IQovDatabase* database, const std::wstring& location, const std::wstring& file,
                        std::wstring& guid);
// The body of a page file; FALSE when it cannot be read.
BOOL ControlsReadPageBody(const std::wstring& htmlFile, std::wstring& body);
