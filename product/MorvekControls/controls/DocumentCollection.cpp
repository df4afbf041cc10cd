/*
 * Keeps an in-memory list of documents behind the engine's collection interface. The factory at
 * the end creates the collection and fills it through the same Add that outside callers use, so
 * both pass one type check. Entries are held as counted IDispatch pointers, which keeps the
 * documents alive as long as the collection.
 */
#include "product/MorvekControls/controls/DocumentCollection.h"

#include "product/MorvekControls/controls/ControlsComObject.h"

namespace {

class CDocumentCollection : public CControlsComObject<IQovDocumentCollection> {
public:
    STDMETHODIMP Clear() override {
        m_items.clear();
        return S_OK;
    }
    STDMETHODIMP Item(LONG index, IDispatch** item) override {
        if (!item) return E_POINTER;
        *item = nullptr;
        // Indexes start at 0: with three entries 0 to 2 are valid, and 3 or -1 fails with the
        // output already null.
        if (index < 0 || static_cast<size_t>(index) >= m_items.size()) return E_INVALIDARG;
        return m_items[static_cast<size_t>(index)].CopyTo(item);
    }
    STDMETHODIMP Count(LONG* count) override {
        if (!count) return E_POINTER;
        *count = static_cast<LONG>(m_items.size());
        return S_OK;
    }
    STDMETHODIMP Add(IDispatch* item) override {
        ComPtr<IQovDocument> document;
        // The query only tests the type; what gets stored is the pointer passed in.
        if (!item || FAILED(item->QueryInterface(__uuidof(IQovDocument), reinterpret_cast<void**>(document.GetAddressOf()))))
            return E_INVALIDARG;
        m_items.emplace_back(item);
        return S_OK;
    }

private:
    std::vector<ComPtr<IDispatch>> m_items;
};

}  // namespace

ComPtr<IQovDocumentCollection> ControlsNewDocumentCollection(const std::vector<ComPtr<IQovDocument>>& documents) {
    ComPtr<IQovDocumentCollection> collection(new CDocumentCollection());
    for (const ComPtr<IQovDocument>& document : documents) {
        ComPtr<IDispatch> item;
        // Null entries are skipped, so the count can be lower than the number passed in.
        if (document && SUCCEEDED(document.As(&item))) collection->Add(item.Get());
    }
    return collection;
}
