// What every export of the library does with its arguments and results: null texts read as empty,
// text results as new BSTRs, failures as one line in the host's log.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <initializer_list>
#include <string>

std::wstring QovToolsText(LPCWSTR text);
// A new BSTR into *out; E_POINTER for a null out, E_OUTOFMEMORY when it cannot be made.
HRESULT QovToolsOutText(BSTR* out, const std::wstring& text);
// "0x8007000D".
std::wstring QovToolsHexResult(HRESULT hr);
// Logs "<export>: not available here: <why>", empties the out texts and answers QOVTOOLS_E_NOT_AVAILABLE.
HRESULT QovToolsNotAvailable(const wchar_t* exportName, const wchar_t* why, std::initializer_list<BSTR*> outs = {});
// Logs "<export>: <what>" and answers hr.
HRESULT QovToolsFail(const wchar_t* exportName, const std::wstring& what, HRESULT hr);
