// A folder is named by its location; it exists once its record does.
#include "product/MorvekCore/engine/KbObjects.h"

namespace kbe {

namespace {

// Presents a folder that is known only by its normalized location, m_loc; no record is cached, so
// each call goes back to the store. Properties of the folder itself go through Read, which fails
// when the folder record is missing, while listings and settings work from keys built out of the
// location. Documents are found through the location index and subfolders by scanning folder keys.
// New folders and documents are made by the shared model operations, and the result is wrapped in
// a new object. The two static scans also serve the free functions at the end.
const HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

class CFolder : public KbObject<IQovFolder> {
public:
    CFolder(const KbLink& link, const std::wstring& location) : m_link(link), m_loc(NormalizeLocation(location)) {}

    STDMETHODIMP get_Name(BSTR* v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        Rec rec;
        HRESULT hr = Read(rec);
        // The name comes from the stored location, not from m_loc, so it shows the letter case the
        // folder was created with even if this object was opened with another.
        return FAILED(hr) ? hr : OutText(v, LocationLeaf(rec.Text(field::kLocation)));
    }
    STDMETHODIMP get_Location(BSTR* v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        Rec rec;
        HRESULT hr = Read(rec);
        return FAILED(hr) ? hr : OutText(v, rec.Text(field::kLocation));
    }
    STDMETHODIMP get_Documents(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(m_link)
        std::vector<std::string> keys;
        // The folder record is not consulted: a location without index entries gives an empty
        // collection, not an error.
        DocumentsIn(store, m_loc, keys);
        ComPtr<IDispatch> coll = DocumentsOf(m_link, keys);
        return coll.CopyTo(v);
    }
    STDMETHODIMP get_SubFolders(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(m_link)
        return OutObject(v, Children(m_link, m_loc));
    }
    STDMETHODIMP get_IsRoot(VARIANT_BOOL* v) override {
        if (!v) return E_POINTER;
        Rec rec;
        HRESULT hr = Read(rec);
        if (FAILED(hr)) return hr;
        *v = VBool(LocationNames(m_loc).size() == 1);
        return S_OK;
    }
    STDMETHODIMP get_Parent(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        Rec rec;
        HRESULT hr = Read(rec);
        if (FAILED(hr)) return hr;
        std::wstring parent = ParentLocation(m_loc);
        // A top-level folder has no parent, and S_FALSE still passes SUCCEEDED, so callers must
        // test the returned pointer as well.
        if (parent.empty()) return S_FALSE;
        return OutObject(v, NewFolder(m_link, parent));
    }
    STDMETHODIMP get_Database(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(m_link)
        return OutObject(v, m_link.db);
    }
    STDMETHODIMP CreateSubFolder(BSTR name, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        auto names = LocationNames(In(name));
        // "Plans" gives one name and passes; "Plans/2024" gives two and an empty string none, and
        // both are refused.
        if (names.size() != 1) return E_INVALIDARG;  // a name, not a path
        KB_STORE_OR_FAIL(m_link)
        std::wstring loc = m_loc + names[0] + L"/";
        HRESULT hr = UpdateStore(store, [&](kb::View& view, kb::Store::Batch& batch) {
            std::string ignored;
            // EnsureFolders makes every missing level, so without this test the call would also
            // create this folder when it does not exist.
            if (!view.Get(key::Folder(m_loc), ignored)) return kNotFound;
            // An existing subfolder is left untouched, and the call then succeeds with an object
            // for it.
            EnsureFolders(view, batch, loc);
            return S_OK;
        });
        return FAILED(hr) ? hr : OutObject(v, NewFolder(m_link, loc));
    }
    STDMETHODIMP get_GUID(BSTR* v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        Rec rec;
        HRESULT hr = Read(rec);
        return FAILED(hr) ? hr : OutText(v, rec.Text(field::kGuid));
    }
    KB_RESERVED(16) KB_RESERVED(17) KB_RESERVED(18) KB_RESERVED(19) KB_RESERVED(20)
    STDMETHODIMP CreateDocument(BSTR title, BSTR, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        Rec rec;
        HRESULT hr = Read(rec);
        // The folder has to exist already. CreateDocumentRecord would otherwise create it on the
        // way, through EnsureFolders.
        if (FAILED(hr)) return hr;
        std::string k;
        hr = CreateDocumentRecord(m_link.Store(), m_loc, In(title), std::wstring(), k);
        return FAILED(hr) ? hr : OutObject(v, NewDocument(m_link, k));
    }
    STDMETHODIMP IsIn(IDispatch* folder, VARIANT_BOOL* v) override {
        if (!v) return E_POINTER;
        *v = VARIANT_FALSE;
        std::wstring other;
        // A folder object whose location cannot be read, such as one without a record, counts as a
        // bad argument rather than as "not in".
        if (!FolderLocationOf(folder, other)) return E_INVALIDARG;
        KB_STORE_OR_FAIL(m_link)
        std::wstring mine = LowerW(m_loc), theirs = LowerW(other);
        *v = VBool(mine.compare(0, theirs.size(), theirs) == 0);
        return S_OK;
    }
    STDMETHODIMP GetSetting(BSTR section, BSTR name, BSTR* v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(m_link)
        std::string value;
        HRESULT found = FetchValue(store, key::FolderSetting(m_loc, In(section), In(name)), value);
        if (FAILED(found)) return found;
        HRESULT hr = OutText(v, W(value));
        // Returns the code FetchValue gave, so a success code other than S_OK still reaches the
        // caller.
        return FAILED(hr) ? hr : found;
    }
    STDMETHODIMP SetSetting(BSTR section, BSTR name, BSTR value) override {
        KB_STORE_OR_FAIL(m_link)
        kb::Store::Batch batch;
        std::string k = key::FolderSetting(m_loc, In(section), In(name));
        std::wstring v = In(value);
        // An empty value removes the setting, so a setting cannot be stored as empty.
        if (v.empty()) batch.Erase(k);
        else batch.Put(k, U8(v));
        return CommitBatch(store, batch);
    }

    // The documents directly in a location, in creation order.
    static void DocumentsIn(kb::Store* store, const std::wstring& location, std::vector<std::string>& keys) {
        std::string prefix = key::LocationIndex(location);
        // An index key is the location prefix, then an order key, then the GUID key. The cut works
        // only while every order key has the length of a fresh one: with a prefix of 10 characters
        // and an order key of 16, the GUID key starts at position 26.
        const size_t orderLen = TimeOrderKey().size();
        store->Scan(prefix, [&](const std::string& k, const std::string&) {
            if (k.size() > prefix.size() + orderLen) keys.push_back(k.substr(prefix.size() + orderLen));
            return true;
        });
    }

    // The folders one level below a location ("/" for the roots), in name order.
    static ComPtr<FolderCollection> Children(const KbLink& link, const std::wstring& location) {
        auto coll = Make<FolderCollection>();
        kb::Store* store = link.Store();
        if (!store) return coll;
        // The scan also meets the folder itself and deeper levels, so the number of names decides.
        // For "/Work/" the depth is 2: "/Work/" has one name and "/Work/Plans/Old/" three, and
        // only folders such as "/Work/Plans/" are kept.
        size_t depth = LocationNames(location).size() + 1;
        std::string prefix = location == L"/" ? std::string(key::kFolderPrefix) : key::Folder(location);
        store->Scan(prefix, [&](const std::string&, const std::string& bytes) {
            Rec rec;
            if (Rec::Decode(bytes, rec) && LocationNames(rec.Text(field::kLocation)).size() == depth)
                coll->PushObject(NewFolder(link, rec.Text(field::kLocation)));
            return true;
        });
        return coll;
    }

private:
    HRESULT Read(Rec& rec) {
        KB_STORE_OR_FAIL(m_link)
        return ReadRec(store, key::Folder(m_loc), rec) ? S_OK : kNotFound;
    }

    KbLink m_link;
    std::wstring m_loc;
};

}  // namespace

ComPtr<IQovFolder> NewFolder(const KbLink& link, const std::wstring& location) { return Make<CFolder>(link, location); }

void DocumentsInLocation(kb::Store* store, const std::wstring& location, std::vector<std::string>& keys) {
    CFolder::DocumentsIn(store, location, keys);
}

ComPtr<IDispatch> FoldersBelow(const KbLink& link, const std::wstring& location) {
    ComPtr<IDispatch> d;
    CFolder::Children(link, location).As(&d);
    return d;
}

}  // namespace kbe
