/*
 * Turns the raw pointers at the library's boundary into C++ strings and back, and pairs failure
 * codes with a log line. Both failure helpers write through QovToolsLog, so they leave no trace
 * when no log file is set.
 */
#include "product/QovTools/QovToolsResults.h"

#include <cstdio>

#include "contracts/QovToolsInterfaces.h"
#include "product/QovTools/QovToolsSetup.h"

std::wstring QovToolsText(LPCWSTR text) { return text ? std::wstring(text) : std::wstring(); }

// The explicit length keeps embedded null characters, and an empty text becomes a real empty BSTR,
// not null. The caller frees it with SysFreeString.
HRESULT QovToolsOutText(BSTR* out, const std::wstring& text) {
    if (!out) return E_POINTER;
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

std::wstring QovToolsHexResult(HRESULT hr) {
    wchar_t buffer[16];
    std::swprintf(buffer, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return buffer;
}

HRESULT QovToolsNotAvailable(const wchar_t* exportName, const wchar_t* why, std::initializer_list<BSTR*> outs) {
    for (BSTR* out : outs)
        if (out) *out = nullptr;
    QovToolsLog(std::wstring(exportName) + L": not available here: " + why);
    return QOVTOOLS_E_NOT_AVAILABLE;
}

HRESULT QovToolsFail(const wchar_t* exportName, const std::wstring& what, HRESULT hr) {
    QovToolsLog(std::wstring(exportName) + L": " + what);
    return hr;
}
