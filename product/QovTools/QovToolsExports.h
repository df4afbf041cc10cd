// The exports of QovTools.dll that are built so far. Callers look them up by name (GetProcAddress):
// the names are undecorated in every build. Texts are zero-terminated UTF-16; results are HRESULTs.
#pragma once

#include <windows.h>
#include <oleauto.h>

#define QOVTOOLS_API extern "C" __declspec(dllexport)

// Encrypted text files; a damaged, cut or foreign file gives a negative HRESULT and no text.
QOVTOOLS_API HRESULT WINAPI QovToolsSimpleDecryptStringFromFile(LPCWSTR password, LPCWSTR fileName, BSTR* plain);
QOVTOOLS_API HRESULT WINAPI QovToolsSimpleEncryptStringToFile(LPCWSTR password, LPCWSTR text, LPCWSTR fileName);

// A DLL entry (run by Qov.exe): shows the bubble and returns when it has closed.
QOVTOOLS_API HRESULT WINAPI QovToolsShowBubbleWindow2Ex(LPCWSTR arguments);

// Set-up by the host: log file, temp folder, settings file and skin.ini. NULL or "" clears the value.
QOVTOOLS_API HRESULT WINAPI QovToolsSetLogFileName(LPCWSTR fileName);
QOVTOOLS_API HRESULT WINAPI QovToolsSetTempPath(LPCWSTR folder);
QOVTOOLS_API HRESULT WINAPI QovToolsSetSettingsFileName(LPCWSTR fileName);
QOVTOOLS_API HRESULT WINAPI QovToolsSetSkin(LPCWSTR skinIniFileName);
