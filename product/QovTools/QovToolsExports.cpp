/*
 * Checks the arguments of the encrypted-text and set-up exports and passes the work on to the
 * library's inner functions. The encryption pair logs each failure of those functions with the
 * file name and result code, and returns the code unchanged. The set-up calls store a value each
 * and always answer S_OK.
 */
#include "product/QovTools/QovToolsExports.h"

#include "product/QovTools/QovToolsResults.h"
#include "product/QovTools/QovToolsSetup.h"
#include "product/QovTools/impl/QovToolsCrypt.h"

QOVTOOLS_API HRESULT WINAPI QovToolsSimpleDecryptStringFromFile(LPCWSTR password, LPCWSTR fileName, BSTR* plain) {
    if (!plain) return E_POINTER;
    *plain = nullptr;
    if (!password || !fileName || !*fileName) return E_INVALIDARG;
    std::wstring text;
    HRESULT hr = QovToolsDecryptTextFromFile(password, fileName, text);
    if (FAILED(hr)) {
        QovToolsLog(L"Failed to decrypt " + std::wstring(fileName) + L": " + QovToolsHexResult(hr));
        return hr;
    }
    *plain = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // The BSTR now holds its own copy, so the decrypted text is wiped from this buffer before it
    // is freed. SecureZeroMemory is used because the compiler may drop an ordinary memset here.
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    return *plain ? S_OK : E_OUTOFMEMORY;
}

QOVTOOLS_API HRESULT WINAPI QovToolsSimpleEncryptStringToFile(LPCWSTR password, LPCWSTR text, LPCWSTR fileName) {
    if (!password || !text || !fileName || !*fileName) return E_INVALIDARG;
    HRESULT hr = QovToolsEncryptTextToFile(password, text, fileName);
    // The log line never includes the password or the text.
    if (FAILED(hr)) QovToolsLog(L"Failed to write encrypted file " + std::wstring(fileName) + L": " + QovToolsHexResult(hr));
    return hr;
}

QOVTOOLS_API HRESULT WINAPI QovToolsSetLogFileName(LPCWSTR fileName) {
    QovToolsSetLogFile(QovToolsText(fileName));
    return S_OK;
}

QOVTOOLS_API HRESULT WINAPI QovToolsSetTempPath(LPCWSTR folder) {
    QovToolsSetTempFolder(QovToolsText(folder));
    return S_OK;
}

QOVTOOLS_API HRESULT WINAPI QovToolsSetSettingsFileName(LPCWSTR fileName) {
    QovToolsSetSettingsFile(QovToolsText(fileName));
    return S_OK;
}

QOVTOOLS_API HRESULT WINAPI QovToolsSetSkin(LPCWSTR skinIniFileName) {
    QovToolsSetSkinFile(QovToolsText(skinIniFileName));
    return S_OK;
}
