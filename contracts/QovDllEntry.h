// The shape of a library entry that Qov.exe runs in its own process: it gets the argument text of
// Qov.exe's command line verbatim and its HRESULT becomes the process's exit code.
#pragma once
#include <windows.h>

typedef HRESULT(WINAPI* QovDllEntryProc)(LPCWSTR arguments);
