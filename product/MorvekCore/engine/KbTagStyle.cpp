// Tags, styles, attachments and parameters.
#include "product/MorvekCore/engine/KbStored.h"

namespace kbe {

namespace {

bool HasTag(const Rec& doc, const std::string& tagKey) {
    // The list is split and whole keys are compared, so a key that merely forms part of a longer
    // one is no match.
    for (const auto& t : SplitKeys(doc.Text(field::kTags)))
        if (t == tagKey) return true;
    return false;
}

class CTag : public CStored<IQovTag> {
public:
    // The base gets the store key made by key::Tag, while m_key stays bare, because documents and
    // child tags refer to a tag by its bare key.
    CTag(const KbLink& link, const std::string& k) : CStored(link, key::Tag(k)), m_key(k) {}

    STDMETHODIMP get_GUID(BSTR* v) override { return TextField(v, field::kGuid); }
    STDMETHODIMP get_Name(BSTR* v) override { return TextField(v, field::kName); }
    STDMETHODIMP put_Name(BSTR v) override {
        // A tag must keep a name, the same rule as in CreateTagRecord. The text has no such rule
        // and may be emptied.
        if (In(v).empty()) return E_INVALIDARG;
        return SetTextField(field::kName, In(v));
    }
    STDMETHODIMP get_Documents(IDispatch** v) override {
        return DocumentsWhere(v, [&](const Rec& rec) { return HasTag(rec, m_key); });
    }
    STDMETHODIMP get_Children(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(m_link)
        return OutObject(v, TagsWithParent(m_link, m_key));
    }
    STDMETHODIMP CreateChildTag(BSTR name, BSTR text, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        // The record is read only to make sure that this tag still exists before a child is hung
        // below it; none of its fields are used.
        Rec rec;
        HRESULT hr = Read(rec);
        if (FAILED(hr)) return hr;
        std::string k;
        hr = CreateTagRecord(m_link.Store(), In(name), In(text), m_key, k);
        return FAILED(hr) ? hr : OutObject(v, NewTag(m_link, k));
    }
    STDMETHODIMP get_Text(BSTR* v) override { return TextField(v, field::kText); }
    STDMETHODIMP put_Text(BSTR v) override { return SetTextField(field::kText, In(v)); }
    STDMETHODIMP get_Parent(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        Rec rec;
        HRESULT hr = Read(rec);
        if (FAILED(hr)) return hr;
        // An empty parent marks a top-level tag, answered with S_FALSE and a null object. Callers
        // that test only for failure must therefore still check the pointer.
        std::string parent = U8(rec.Text(field::kParent));
        return parent.empty() ? S_FALSE : OutObject(v, NewTag(m_link, parent));
    }

    // A tag does not list its children; each child names its parent. Finding them means scanning
    // all tag records, and an empty parentKey finds the top-level tags. Without a store the
    // collection comes back empty, not null.
    static ComPtr<TagCollection> TagsWithParent(const KbLink& link, const std::string& parentKey) {
        auto coll = Make<TagCollection>();
        if (kb::Store* store = link.Store()) {
            // Scan hands out full store keys, but NewTag expects the bare key and adds the prefix
            // itself, so it is cut off below.
            const size_t prefix = std::string(key::kTagPrefix).size();
            store->Scan(key::kTagPrefix, [&](const std::string& k, const std::string& bytes) {
                Rec rec;
                // A record that does not decode is passed over, so one damaged tag does not hide
                // its siblings.
                if (Rec::Decode(bytes, rec) && U8(rec.Text(field::kParent)) == parentKey)
                    coll->PushObject(NewTag(link, k.substr(prefix)));
                return true;
            });
        }
        return coll;
    }

    static HRESULT CreateTagRecord(kb::Store* store, const std::wstring& name, const std::wstring& text,
                                   const std::string& parentKey, std::string& k) {
        if (name.empty()) return E_INVALIDARG;
        std::wstring guid = NewGuidText();
        // The key is handed out before the commit, so it names a stored tag only when the result
        // is a success. The parent is not looked up here; CreateChildTag does that for its own
        // case.
        k = GuidKey(guid);
        Rec rec;
        rec.SetText(field::kGuid, guid);
        rec.SetText(field::kName, name);
        rec.SetText(field::kText, text);
        rec.SetText(field::kParent, W(parentKey));
        rec.SetNumber(field::kModified, NowDate());
        kb::Store::Batch batch;
        batch.Put(key::Tag(k), rec.Encode());
        return CommitBatch(store, batch);
    }

private:
    std::string m_key;
};

class CStyle : public CStored<IQovStyle> {
public:
    CStyle(const KbLink& link, const std::string& k) : CStored(link, key::Style(k)), m_key(k) {}

    STDMETHODIMP get_Name(BSTR* v) override { return TextField(v, field::kName); }
    STDMETHODIMP get_Documents(IDispatch** v) override {
        // A document has one style, so its field is compared as a whole, unlike the tags, which
        // are a list of keys.
        return DocumentsWhere(v, [&](const Rec& rec) { return U8(rec.Text(field::kStyle)) == m_key; });
    }
    STDMETHODIMP get_GUID(BSTR* v) override { return TextField(v, field::kGuid); }
    STDMETHODIMP get_Description(BSTR* v) override { return TextField(v, field::kText); }
    STDMETHODIMP get_TextColor(LONG* v) override { return IntField(v, "textColor"); }
    STDMETHODIMP get_BackColor(LONG* v) override { return IntField(v, "backColor"); }
    STDMETHODIMP get_Bold(VARIANT_BOOL* v) override {
        if (!v) return E_POINTER;
        // The flag is stored as a number and goes through a LONG first. VARIANT_TRUE is -1, so
        // copying a stored 1 straight into the result would not equal it.
        LONG b = 0;
        HRESULT hr = IntField(&b, "bold");
        if (SUCCEEDED(hr)) *v = VBool(b != 0);
        return hr;
    }
    STDMETHODIMP get_FlagIndex(LONG* v) override { return IntField(v, "flagIndex"); }

private:
    std::string m_key;
};

class CAttachment : public CStored<IQovDocumentAttachment> {
public:
    CAttachment(const KbLink& link, const std::string& k) : CStored(link, key::Attachment(k)), m_key(k) {}

    STDMETHODIMP get_GUID(BSTR* v) override { return TextField(v, field::kGuid); }
    STDMETHODIMP get_Name(BSTR* v) override { return TextField(v, field::kName); }
    STDMETHODIMP get_Document(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        Rec rec;
        HRESULT hr = Read(rec);
        if (FAILED(hr)) return hr;
        std::string doc = U8(rec.Text("doc")), ignored;
        // The bytes are not needed, only whether the document is still there. An attachment whose
        // owner is gone answers S_FALSE with a null object.
        if (!m_link.Store()->Get(key::Doc(doc), ignored)) return S_FALSE;
        return OutObject(v, NewDocument(m_link, doc));
    }
    STDMETHODIMP get_FileName(BSTR* v) override { return TextField(v, "file"); }
    STDMETHODIMP Delete() override {
        KB_STORE_OR_FAIL(m_link)
        std::wstring file;
        HRESULT hr = UpdateStore(store, [&](kb::View& view, kb::Store::Batch& batch) {
            Rec rec;
            // A second Delete ends here with kNotFound, so neither the owner's stamp nor the file
            // is touched again.
            if (!ReadRec(view, m_recordKey, rec)) return kNotFound;
            const std::string doc = U8(rec.Text("doc"));
            // The attachment's record and its entry under the document go in one batch, so that
            // neither is left pointing at the other. The entry's key is the document's attachment
            // prefix followed by the bare key.
            batch.Erase(m_recordKey);
            batch.Erase(key::DocAttachments(doc) + m_key);
            StampDocument(view, batch, doc);  // an owner that is gone has nothing to stamp
            file = rec.Text("file");
            return S_OK;
        });
        // The file is removed only once the records are gone: a failed update keeps both. The path
        // is captured by copy, so the callback does not depend on this function's local variable.
        if (SUCCEEDED(hr)) store->AfterCommit([file] { ::DeleteFileW(file.c_str()); });
        return hr;
    }

private:
    std::string m_key;
};

// Unlike the classes above, this one has no record behind it: it keeps the name and value it was
// made with and never reads the store.
class CParam : public KbObject<IQovDocumentParam> {
public:
    CParam(std::wstring name, std::wstring value) : m_name(std::move(name)), m_value(std::move(value)) {}
    STDMETHODIMP get_Name(BSTR* v) override { return OutText(v, m_name); }
    STDMETHODIMP get_Value(BSTR* v) override { return OutText(v, m_value); }

private:
    std::wstring m_name, m_value;
};

}  // namespace

ComPtr<IQovTag> NewTag(const KbLink& link, const std::string& guidKey) { return Make<CTag>(link, guidKey); }
ComPtr<IQovStyle> NewStyle(const KbLink& link, const std::string& guidKey) { return Make<CStyle>(link, guidKey); }
ComPtr<IQovDocumentAttachment> NewAttachment(const KbLink& link, const std::string& guidKey) {
    return Make<CAttachment>(link, guidKey);
}
ComPtr<IQovDocumentParam> NewParam(const std::wstring& name, const std::wstring& value) {
    return Make<CParam>(name, value);
}

// Serves callers outside this file, which cannot see CTag. An empty parentKey gives the top-level
// tags.
ComPtr<IDispatch> TagsBelow(const KbLink& link, const std::string& parentKey) {
    ComPtr<IDispatch> d;
    CTag::TagsWithParent(link, parentKey).As(&d);
    return d;
}

HRESULT CreateTagRecord(kb::Store* store, const std::wstring& name, const std::wstring& text,
                        const std::string& parentKey, std::string& guidKey) {
    return CTag::CreateTagRecord(store, name, text, parentKey, guidKey);
}

}  // namespace kbe
