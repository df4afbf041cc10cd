#include "foundation/QovComCreate.h"

#include <shlwapi.h>

#include <iterator>
#include <map>

#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"

namespace {

using DllGetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

std::wstring ResolveDllPath(const std::wstring& dllPath) {
    if (dllPath.empty() || !::PathIsRelativeW(dllPath.c_str())) return dllPath;
    return QovGetAppPath() + dllPath;
}

// What one creation found, kept for the process: a library is never freed once loaded, so its
// entry and the class factories it gave stay good. Only successes are kept, so a failing step is
// tried (and logged) again on every creation. The factories of the product's libraries do not
// depend on the thread that asked for them.
class CCreationCache {
public:
    DllGetClassObjectFn Entry(const std::wstring& path) {
        SrwShared hold(m_lock);
        auto found = m_entries.find(path);
        return found == m_entries.end() ? nullptr : found->second;
    }
    void KeepEntry(const std::wstring& path, DllGetClassObjectFn entry) {
        SrwExclusive hold(m_lock);
        m_entries.emplace(path, entry);
    }
    // A new reference to the factory, or null.
    IClassFactory* Factory(const std::wstring& path, REFCLSID clsid) {
        SrwShared hold(m_lock);
        auto found = m_factories.find(Key(path, clsid));
        if (found == m_factories.end()) return nullptr;
        found->second->AddRef();
        return found->second;
    }
    void KeepFactory(const std::wstring& path, REFCLSID clsid, IClassFactory* factory) {
        SrwExclusive hold(m_lock);
        // Never released: the library outlives every use, and no release runs while it shuts down.
        if (m_factories.emplace(Key(path, clsid), factory).second) factory->AddRef();
    }

private:
    struct SrwShared {
        explicit SrwShared(SRWLOCK& l) : lock(l) { ::AcquireSRWLockShared(&lock); }
        ~SrwShared() { ::ReleaseSRWLockShared(&lock); }
        SRWLOCK& lock;
    };
    struct SrwExclusive {
        explicit SrwExclusive(SRWLOCK& l) : lock(l) { ::AcquireSRWLockExclusive(&lock); }
        ~SrwExclusive() { ::ReleaseSRWLockExclusive(&lock); }
        SRWLOCK& lock;
    };
    static std::wstring Key(const std::wstring& path, REFCLSID clsid) { return QovGuidToText(clsid) + path; }

    SRWLOCK m_lock = SRWLOCK_INIT;
    std::map<std::wstring, DllGetClassObjectFn> m_entries;
    std::map<std::wstring, IClassFactory*> m_factories;
};

CCreationCache& Cache() {
    // Left alive at exit, like the libraries it points into.
    static CCreationCache* cache = new CCreationCache;
    return *cache;
}

// The class factory of a library's class: steps 1 to 3 of a creation, each failure one log line.
HRESULT GetFactory(const std::wstring& dllPath, const std::wstring& path, REFCLSID clsid, ComPtr<IClassFactory>& factory) {
    factory.Attach(Cache().Factory(path, clsid));
    if (factory) return S_OK;
    DllGetClassObjectFn getClassObject = Cache().Entry(path);
    if (!getClassObject) {
        // Never freed: objects it hands out live on after this call. Its own dependencies are
        // looked for beside it, not in the current folder.
        HMODULE dll = path.empty() ? nullptr : ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!dll) {
            MorvekLog(QovFormatMessage1(L"Failed to load dll: %1", dllPath));
            return E_FAIL;
        }
        getClassObject = reinterpret_cast<DllGetClassObjectFn>(::GetProcAddress(dll, "DllGetClassObject"));
        if (!getClassObject) {
            MorvekLog(QovFormatMessage1(L"Couldnot find DllGetClassObject address: %1", dllPath));
            return E_FAIL;
        }
        Cache().KeepEntry(path, getClassObject);
    }
    const HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf()));
    if (FAILED(hr) || !factory) {
        factory.Reset();
        MorvekLog(QovFormatMessage1(L"Failed to create IClassFactory: %1", dllPath));
        return FAILED(hr) ? hr : E_FAIL;
    }
    Cache().KeepFactory(path, clsid, factory.Get());
    return S_OK;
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
    ComPtr<IClassFactory> factory;
    HRESULT hr = GetFactory(dllPath, ResolveDllPath(dllPath), clsid, factory);
    if (FAILED(hr)) return hr;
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
