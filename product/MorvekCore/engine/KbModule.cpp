// The DLL's entry points: a class factory for the creatable classes, found without registration.
#include "product/MorvekCore/engine/KbObjects.h"

#include "product/MorvekCore/settings/KbSettingsObject.h"

namespace kbe {
namespace {

// Lets COM create the engine's objects: DllGetClassObject matches a class ID to a creator function
// and wraps it in a CFactory, whose CreateInstance calls that function. This counter holds the
// LockServer calls not yet undone. DllCanUnloadNow reads it together with the live object count.
LONG g_locks = 0;

using Creator = HRESULT (*)(REFIID, void**);

HRESULT CreateTagCollection(REFIID riid, void** ppv) { return Make<TagCollection>()->QueryInterface(riid, ppv); }
HRESULT CreateTodoItem(REFIID riid, void** ppv) { return NewTodoItem()->QueryInterface(riid, ppv); }
HRESULT CreateTodoItemCollection(REFIID riid, void** ppv) { return NewTodoItemCollection()->QueryInterface(riid, ppv); }

HRESULT CreateSettings(REFIID riid, void** ppv) { return MorvekCreateSettingsObjectInstance(riid, ppv); }

class CFactory : public CQovComUnknown<IClassFactory, KbLiveCount> {
public:
    explicit CFactory(Creator create) : m_create(create) {}
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // Aggregation is not supported, so an outer object is refused before anything is created.
        if (outer) return CLASS_E_NOAGGREGATION;
        return m_create(riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock) InterlockedIncrement(&g_locks);
        else InterlockedDecrement(&g_locks);
        return S_OK;
    }

private:
    Creator m_create;
};

}  // namespace
}  // namespace kbe

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    using namespace kbe;
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    Creator create = nullptr;
    if (clsid == CLSID_QovDatabase) create = &CreateDatabaseObject;
    else if (clsid == CLSID_QovTagCollection) create = &CreateTagCollection;
    else if (clsid == CLSID_QovTodoItem) create = &CreateTodoItem;
    else if (clsid == CLSID_QovTodoItemCollection) create = &CreateTodoItemCollection;
    else if (clsid == CLSID_QovSettings) create = &CreateSettings;
    else return CLASS_E_CLASSNOTAVAILABLE;
    // QueryInterface takes the caller's own reference; the temporary pointer then drops its one,
    // so a refused interface leaves no factory behind.
    return Make<CFactory>(create)->QueryInterface(riid, ppv);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    // Exchanging 0 for 0 changes nothing and serves as an atomic read. After two locks and one
    // unlock the count is 1, so the answer is S_FALSE even with no objects alive.
    return kbe::LiveObjects() == 0 && InterlockedCompareExchange(&kbe::g_locks, 0, 0) == 0 ? S_OK : S_FALSE;
}
