// The base of objects that are one stored record read afresh on every call.
#pragma once

#include "product/MorvekCore/engine/KbObjects.h"

namespace kbe {

// Reads one record per call; the base of the small stored objects.
template <class Itf>
class CStored : public KbObject<Itf> {
protected:
    static inline const HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

    CStored(const KbLink& link, std::string recordKey) : m_link(link), m_recordKey(std::move(recordKey)) {}

    // FetchRec reports an absent record as S_FALSE, which FAILED would let through. It becomes
    // kNotFound here, so the getters never go on with an empty record.
    HRESULT Read(Rec& rec) {
        KB_STORE_OR_FAIL(m_link)
        HRESULT hr = FetchRec(store, m_recordKey, rec);
        return hr == S_FALSE ? kNotFound : hr;
    }
    HRESULT TextField(BSTR* out, const char* name) {
        if (!out) return E_POINTER;
        *out = nullptr;
        Rec rec;
        HRESULT hr = Read(rec);
        return FAILED(hr) ? hr : OutText(out, rec.Text(name));
    }
    HRESULT DateField(DATE* out, const char* name) {
        if (!out) return E_POINTER;
        Rec rec;
        HRESULT hr = Read(rec);
        // On failure the caller's value is left as it was; only the text and object getters clear
        // their result first.
        if (FAILED(hr)) return hr;
        *out = rec.Number(name);
        return S_OK;
    }
    template <class Int>
    HRESULT IntField(Int* out, const char* name) {
        if (!out) return E_POINTER;
        Rec rec;
        HRESULT hr = Read(rec);
        if (FAILED(hr)) return hr;
        *out = static_cast<Int>(rec.Int(name));
        return S_OK;
    }
    HRESULT SetTextField(const char* name, const std::wstring& value) {
        KB_STORE_OR_FAIL(m_link)
        return UpdateStore(store, [&](kb::View& view, kb::Store::Batch& batch) {
            Rec rec;
            // The record is read again inside the update, so its other fields are written back as
            // they now stand. A deleted record is not created anew by a setter.
            if (!ReadRec(view, m_recordKey, rec)) return kNotFound;
            rec.SetText(name, value);
            // The date and the stamp go into rec before Encode; set any later they would not reach
            // the stored bytes.
            rec.SetNumber(field::kModified, NowDate());
            Stamp(view, rec);
            batch.Put(m_recordKey, rec.Encode());
            return S_OK;
        });
    }
    // Documents whose record passes a test.
    HRESULT DocumentsWhere(IDispatch** out, const std::function<bool(const Rec&)>& test) {
        if (!out) return E_POINTER;
        *out = nullptr;
        KB_STORE_OR_FAIL(m_link)
        std::vector<std::string> keys;
        ScanDocuments(store, [&](const std::string& k, const Rec& rec) {
            if (test(rec)) keys.push_back(k);
            return true;
        });
        return DocumentsOf(m_link, keys).CopyTo(out);
    }

    KbLink m_link;
    // The full store key, with the prefix of its kind. Derived classes keep the bare key beside it
    // for references held by other records.
    std::string m_recordKey;
};

}  // namespace kbe
