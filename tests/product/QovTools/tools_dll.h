// QovTools.dll loaded from the program folder, its exports looked up by name as its callers do.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

namespace tools {

using DecryptFn = HRESULT(WINAPI*)(LPCWSTR, LPCWSTR, BSTR*);
using EncryptFn = HRESULT(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR);
using TextFn = HRESULT(WINAPI*)(LPCWSTR);

HMODULE Dll();
FARPROC Export(const char* name);  // NULL when the DLL or the export is missing

HRESULT Encrypt(const std::wstring& password, const std::wstring& text, const std::wstring& file);
// The result of the export; text gets the BSTR (and whether one came back at all).
HRESULT Decrypt(const std::wstring& password, const std::wstring& file, std::wstring& text, bool* gotText = nullptr);
HRESULT CallText(const char* exportName, LPCWSTR text);

}  // namespace tools
