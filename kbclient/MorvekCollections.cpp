/*
 * Converts between the engine's collection objects and vectors of counted pointers. One template
 * does the reading for all element kinds: it asks the object for its typed collection interface,
 * fetches items by index and asks each for its element interface. The public overloads only choose
 * the collection type. The opposite direction exists for tags alone and fills a newly created
 * collection.
 */
#include "kbclient/MorvekCollections.h"

#include "foundation/QovComCreate.h"
#include "foundation/QovGlobal.h"

namespace {

template <class TCollection, class TElement>
BOOL CollectionToVector(IDispatch* object, std::vector<ComPtr<TElement>>& items) {
    ComPtr<TCollection> collection;
    // The null test comes first because the query is made through the pointer. An object of
    // another collection kind fails here, before any item is appended.
    if (!object || FAILED(object->QueryInterface(__uuidof(TCollection),
                                                 reinterpret_cast<void**>(collection.GetAddressOf()))) ||
        !collection) {
        MorvekLog(L"Failed to query collection interface!");
        return FALSE;
    }
    LONG count = 0;
    if (FAILED(collection->Count(&count))) count = 0;
    for (LONG i = 0; i < count; ++i) {
        // A fresh pointer for every round, so no reference from the previous item is carried over.
        ComPtr<IDispatch> item;
        if (FAILED(collection->Item(i, item.GetAddressOf()))) {
            MorvekLog(L"Failed to get item from collection!");
            return FALSE;
        }
        ComPtr<TElement> element;
        // A successful Item call may still leave a null pointer, so the item is tested before it
        // is queried. One unusable item ends the conversion instead of leaving a gap in the list.
        if (!item || FAILED(item.As(&element)) || !element) {
            MorvekLog(L"Failed to query element interface!");
            return FALSE;
        }
        // The vector takes its own reference, so the element outlives both the local pointer and
        // the collection.
        items.push_back(element);
    }
    return TRUE;
}

}  // namespace

// The element type is deduced from the vector, so only the collection interface is named here and
// in the overloads below. The template is local to this source, so another element kind needs its
// own overload and declaration.
BOOL MorvekCollectionToVector(IDispatch* collection, std::vector<ComPtr<IQovDocument>>& items) {
    return CollectionToVector<IQovDocumentCollection>(collection, items);
}

BOOL MorvekCollectionToVector(IDispatch* collection, std::vector<ComPtr<IQovDocumentAttachment>>& items) {
    return CollectionToVector<IQovDocumentAttachmentCollection>(collection, items);
}

BOOL MorvekCollectionToVector(IDispatch* collection, std::vector<ComPtr<IQovTag>>& items) {
    return CollectionToVector<IQovTagCollection>(collection, items);
}

BOOL MorvekCollectionToVector(IDispatch* collection, std::vector<ComPtr<IQovStyle>>& items) {
    return CollectionToVector<IQovStyleCollection>(collection, items);
}

BOOL MorvekCollectionToVector(IDispatch* collection, std::vector<ComPtr<IQovFolder>>& items) {
    return CollectionToVector<IQovFolderCollection>(collection, items);
}

BOOL MorvekCollectionToVector(IDispatch* collection, std::vector<ComPtr<IQovDocumentParam>>& items) {
    return CollectionToVector<IQovDocumentParamCollection>(collection, items);
}

BOOL MorvekCollectionToVector(IDispatch* collection, std::vector<ComPtr<IQovCalendarEvent>>& items) {
    return CollectionToVector<IQovCalendarEventCollection>(collection, items);
}

BOOL MorvekVectorToCollection(const std::vector<ComPtr<IQovTag>>& tags, REFCLSID clsid,
                              ComPtr<IQovTagCollection>& collection, const std::wstring& dllFileName) {
    // Filled in a local pointer first: if an Add fails, the partly filled collection is released
    // and the caller's pointer is untouched.
    ComPtr<IQovTagCollection> created = QovCreateAppDllObject<IQovTagCollection>(dllFileName, clsid);
    if (!created) {
        MorvekLog(L"Failed to create collection object!");
        return FALSE;
    }
    // Order and duplicates are passed on as they are; an empty vector adds nothing and still
    // yields a collection.
    for (const ComPtr<IQovTag>& tag : tags) {
        if (FAILED(created->Add(tag.Get()))) {
            MorvekLog(L"Failed to add element to collection!");
            return FALSE;
        }
    }
    // The caller's pointer gets its own reference before the local one is released on return. The
    // call on the left must run first, as it fills the pointer tested on the right.
    return SUCCEEDED(created.As(&collection)) && collection;
}
