/*
 * Calls the library's exports without linking to it: each wrapper resolves its name through the
 * shared module handle, casts the address to the matching type and answers E_NOTIMPL when the DLL
 * or export is absent.
 */
#include "tests/product/QovTools/tools_dll.h"

#include "tests/support/test_util.h"

namespace tools {

HMODULE Dll() {
    // Loaded on first use and never freed, so settings made through one call last into later
    // tests.
    static HMODULE dll = ::LoadLibraryW((qtest::ProgramFolder() + L"QovTools.dll").c_str());
    return dll;
}

FARPROC Export(const char* name) { return Dll() ? ::GetProcAddress(Dll(), name) : nullptr; }

HRESULT Encrypt(const std::wstring& password, const std::wstring& text, const std::wstring& file) {
    auto fn = reinterpret_cast<EncryptFn>(Export("QovToolsSimpleEncryptStringToFile"));
    return fn ? fn(password.c_str(), text.c_str(), file.c_str()) : E_NOTIMPL;
}

HRESULT Decrypt(const std::wstring& password, const std::wstring& file, std::wstring& text, bool* gotText) {
    auto fn = reinterpret_cast<DecryptFn>(Export("QovToolsSimpleDecryptStringFromFile"));
    if (!fn) return E_NOTIMPL;
    BSTR out = nullptr;
    HRESULT hr = fn(password.c_str(), file.c_str(), &out);
    if (gotText) *gotText = out != nullptr;
    text = out ? std::wstring(out, ::SysStringLen(out)) : std::wstring();
    ::SysFreeString(out);
    return hr;
}

HRESULT CallText(const char* exportName, LPCWSTR text) {
    auto fn = reinterpret_cast<TextFn>(Export(exportName));
    return fn ? fn(text) : E_NOTIMPL;
}

}  // namespace tools
