// The shape of a library entry that Qov.exe runs in its own process: it gets the argument text of
// Qov.exe's command line verbatim and its HRESULT becomes the process's exit code.
//
// A library declares its entries through the export QovGetDllEntries: the export names of the
// functions of that shape, ended by a null pointer. Qov.exe runs only a declared entry, so no other
// export of a library can be called with an argument text it never expected.
#pragma once
#include <windows.h>

typedef HRESULT(WINAPI* QovDllEntryProc)(LPCWSTR arguments);
typedef const char* const*(WINAPI* QovDllEntryListProc)();

constexpr char QOV_DLL_ENTRY_LIST_EXPORT[] = "QovGetDllEntries";
