// Qov.exe's command line "\"<dll>\", <entry> <arguments>" and the checks that keep it to the
// libraries of its own folder: the line is outside input.
#pragma once

#include <windows.h>

#include <string>

struct QovEntryLine {
    std::wstring dll;        // as written between the quotes
    std::wstring entry;      // a plain identifier
    std::wstring arguments;  // everything after the blank that follows the entry, verbatim
};

// Exit codes of Qov.exe when it cannot run the entry (otherwise the entry's HRESULT is the code).
constexpr HRESULT QOV_E_BAD_LINE = E_INVALIDARG;
constexpr HRESULT QOV_E_DLL_REFUSED = E_ACCESSDENIED;
constexpr HRESULT QOV_E_DLL_NOT_LOADED = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
constexpr HRESULT QOV_E_NO_ENTRY = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
constexpr HRESULT QOV_E_NOT_AN_ENTRY = HRESULT_FROM_WIN32(ERROR_INVALID_FUNCTION);

// The process's command line without the program's own name.
std::wstring QovSkipProgramName(const wchar_t* commandLine);

// FALSE for a line of another shape.
BOOL QovParseEntryLine(const std::wstring& line, QovEntryLine& out);

// The full path of the DLL when it is a plain file name or a path into folder (which ends with a
// backslash); FALSE for anything else: other folders, "..", UNC and device paths, streams.
BOOL QovResolveEntryDll(const std::wstring& dll, const std::wstring& folder, std::wstring& fullPath);

// Whether the loaded library lists the export among its entries (QovGetDllEntries, compared exactly
// as export names are); FALSE for a library that declares none.
BOOL QovIsDeclaredEntry(HMODULE dll, const std::string& entry);
