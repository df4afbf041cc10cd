#include "product/QovTools/QovToolsExports.h"

#include <cstdio>
#include <type_traits>

#include "contracts/QovDllEntry.h"

#include "product/QovTools/QovToolsBubble.h"
#include "product/QovTools/QovToolsSetup.h"
#include "product/QovTools/impl/QovToolsCrypt.h"

namespace {

std::wstring Text(LPCWSTR text) { return text ? std::wstring(text) : std::wstring(); }

std::wstring HexResult(HRESULT hr) {
    wchar_t buffer[16];
    std::swprintf(buffer, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return buffer;
}

}  // namespace

QOVTOOLS_API HRESULT WINAPI QovToolsSimpleDecryptStringFromFile(LPCWSTR password, LPCWSTR fileName, BSTR* plain) {
    if (!plain) return E_POINTER;
    *plain = nullptr;
    if (!password || !fileName || !*fileName) return E_INVALIDARG;
    std::wstring text;
    HRESULT hr = QovToolsDecryptTextFromFile(password, fileName, text);
    if (FAILED(hr)) {
        QovToolsLog(L"Failed to decrypt " + std::wstring(fileName) + L": " + HexResult(hr));
        return hr;
    }
    *plain = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    return *plain ? S_OK : E_OUTOFMEMORY;
}

QOVTOOLS_API HRESULT WINAPI QovToolsSimpleEncryptStringToFile(LPCWSTR password, LPCWSTR text, LPCWSTR fileName) {
    if (!password || !text || !fileName || !*fileName) return E_INVALIDARG;
    HRESULT hr = QovToolsEncryptTextToFile(password, text, fileName);
    if (FAILED(hr)) QovToolsLog(L"Failed to write encrypted file " + std::wstring(fileName) + L": " + HexResult(hr));
    return hr;
}

QOVTOOLS_API HRESULT WINAPI QovToolsShowBubbleWindow2Ex(LPCWSTR arguments) {
    CQovToolsBubble bubble(QovToolsParseBubbleArgs(Text(arguments)));
    if (!bubble.Open()) return E_FAIL;
    MSG msg;
    while (bubble.IsWindow()) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) break;
        if (got == 0) {
            // The host is quitting: close the bubble and leave the quit for the host's own loop.
            bubble.DestroyWindow();
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return S_OK;
}

// Qov.exe calls the bubble entry through this type.
static_assert(std::is_same_v<decltype(&QovToolsShowBubbleWindow2Ex), QovDllEntryProc>);

QOVTOOLS_API HRESULT WINAPI QovToolsSetLogFileName(LPCWSTR fileName) {
    QovToolsSetLogFile(Text(fileName));
    return S_OK;
}

QOVTOOLS_API HRESULT WINAPI QovToolsSetTempPath(LPCWSTR folder) {
    QovToolsSetTempFolder(Text(folder));
    return S_OK;
}

QOVTOOLS_API HRESULT WINAPI QovToolsSetSettingsFileName(LPCWSTR fileName) {
    QovToolsSetSettingsFile(Text(fileName));
    return S_OK;
}

QOVTOOLS_API HRESULT WINAPI QovToolsSetSkin(LPCWSTR skinIniFileName) {
    QovToolsSetSkinFile(Text(skinIniFileName));
    return S_OK;
}
