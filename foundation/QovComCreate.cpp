#include "foundation/QovComCreate.h"

#include <shlwapi.h>

#include <iterator>

#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"

namespace {

using DllGetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

std::wstring ResolveDllPath(const std::wstring& dllPath) {
    if (dllPath.empty() || !::PathIsRelativeW(dllPath.c_str())) return dllPath;
    return QovGetAppPath() + dllPath;
}

}  // namespace

std::wstring QovGuidToText(REFGUID guid) {
    wchar_t text[40] = {};
    ::StringFromGUID2(guid, text, static_cast<int>(std::size(text)));
    return text;
}

std::wstring QovGetAppDllPath(const std::wstring& dllFileName) { return QovGetAppPath() + dllFileName; }

HRESULT QovDllCreateInstance(const std::wstring& dllPath, REFCLSID clsid, REFIID iid, void** object,
                             HMODULE /*module*/) {
    if (object) *object = nullptr;
    const std::wstring path = ResolveDllPath(dllPath);
    // Never freed: objects it hands out live on after this call. Its own dependencies are looked
    // for beside it, not in the current folder.
    HMODULE dll = path.empty() ? nullptr : ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!dll) {
        MorvekLog(QovFormatMessage1(L"Failed to load dll: %1", dllPath));
        return E_FAIL;
    }
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(::GetProcAddress(dll, "DllGetClassObject"));
    if (!getClassObject) {
        MorvekLog(QovFormatMessage1(L"Couldnot find DllGetClassObject address: %1", dllPath));
        return E_FAIL;
    }
    ComPtr<IClassFactory> factory;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf()));
    if (FAILED(hr) || !factory) {
        MorvekLog(QovFormatMessage1(L"Failed to create IClassFactory: %1", dllPath));
        return FAILED(hr) ? hr : E_FAIL;
    }
    if (!object) return E_POINTER;
    hr = factory->CreateInstance(nullptr, iid, object);
    if (FAILED(hr)) {
        *object = nullptr;
        MorvekLog(QovFormatMessage2(L"Failed to create object: IID=%1, DllFileName=%2", QovGuidToText(iid), dllPath));
    }
    return hr;
}

HRESULT QovDllCreateObjectLogged(const std::wstring& dllPath, REFCLSID clsid, REFIID iid, void** object) {
    const HRESULT hr = QovDllCreateInstance(dllPath, clsid, iid, object);
    if (FAILED(hr)) MorvekLog(QovFormatMessage2(L"Failed to create object: %1, %2", QovGuidToText(clsid), dllPath));
    return hr;
}
