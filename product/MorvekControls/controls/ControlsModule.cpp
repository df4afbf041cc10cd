// The library's entry points: a class factory for the controls object, found without registration.
#include "product/MorvekControls/controls/ControlsModule.h"

#include "foundation/QovGlobal.h"
#include "contracts/MorvekControlsInterfaces.h"
#include "product/MorvekControls/controls/ControlsComObject.h"
#include "product/MorvekControls/controls/ControlsObject.h"
#include "winlayer/com.h"

namespace {

HINSTANCE g_controlsModule = nullptr;
// Two separate reasons to stay loaded: objects that exist, and locks taken through LockServer.
// Both change through interlocked calls, as COM may use the library from several threads.
LONG g_live = 0;
LONG g_locks = 0;

// Built on CControlsUnknown with the live count, so a client that holds just the factory also
// keeps the library loaded.
class CControlsFactory : public CControlsUnknown<IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return MorvekCreateControlsInstance(riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock) InterlockedIncrement(&g_locks);
        else InterlockedDecrement(&g_locks);
        return S_OK;
    }
};

}  // namespace

HINSTANCE MorvekControlsModule() { return g_controlsModule; }

std::wstring MorvekControlsFolder() {
    wchar_t path[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameW(g_controlsModule, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut off; an empty folder is answered rather than a
    // wrong one.
    if (n == 0 || n >= MAX_PATH) return std::wstring();
    std::wstring folder(path, n);
    size_t slash = folder.find_last_of(L"\\/");
    // The slash itself is kept, so callers can append a file name directly.
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

void MorvekControlsAddLive() { InterlockedIncrement(&g_live); }
void MorvekControlsReleaseLive() { InterlockedDecrement(&g_live); }


BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // MorvekControlsFolder depends on this handle: with a null one, GetModuleFileNameW would
        // name the program instead of this library.
        g_controlsModule = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (clsid != CLSID_MorvekControls) return CLASS_E_CLASSNOTAVAILABLE;
    ComPtr<IClassFactory> factory(new CControlsFactory());
    return factory->QueryInterface(riid, ppv);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    // Exchanging 0 for 0 reads a counter atomically without changing it. Either count above zero
    // answers S_FALSE, which keeps the library loaded.
    return InterlockedCompareExchange(&g_live, 0, 0) == 0 && InterlockedCompareExchange(&g_locks, 0, 0) == 0
               ? S_OK
               : S_FALSE;
}
