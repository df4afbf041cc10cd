// A calendar event: a record beside its "event" document, under the same GUID. The object keeps its
// values until Save, as a form being edited would; Reload drops what was not saved.
#include "product/MorvekCore/engine/KbObjects.h"

namespace kbe {

namespace {

// Serves one calendar event from two records held in memory: m_rec for the event's own values and
// m_doc for the document's title and GUID. Reload fills both, and the value getters read them
// through helpers that first check that the store is open and a load has succeeded. Setters change
// only these copies. Nothing reaches the store until Save, which sets the title in a fresh copy of
// the document record and writes both records in one batch.
const HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

class CEvent : public KbObject<IQovCalendarEvent> {
public:
    // A constructor cannot return Reload's result, so it is dropped. If a record is missing,
    // m_loaded stays false, and the value getters, the setters and Save fail until a later Reload
    // succeeds.
    CEvent(const KbLink& link, const std::string& k) : m_link(link), m_key(k) { Reload(); }

    STDMETHODIMP get_Document(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(m_link)
        std::string ignored;
        // Asks the store rather than m_doc, so a document deleted since the load gives kNotFound
        // instead of an object with no record behind it.
        if (!store->Get(key::Doc(m_key), ignored)) return kNotFound;
        return OutObject(v, NewDocument(m_link, m_key));
    }
    STDMETHODIMP get_GUID(BSTR* v) override { return Text(v, m_doc.Text(field::kGuid)); }
    STDMETHODIMP get_Title(BSTR* v) override { return Text(v, m_doc.Text(field::kTitle)); }
    STDMETHODIMP put_Title(BSTR v) override { return Set([&] { m_doc.SetText(field::kTitle, In(v)); }); }
    STDMETHODIMP get_Start(DATE* v) override { return Number(v, "start"); }
    STDMETHODIMP put_Start(DATE v) override { return Set([&] { m_rec.SetNumber("start", v); }); }
    STDMETHODIMP get_End(DATE* v) override { return Number(v, "end"); }
    STDMETHODIMP put_End(DATE v) override { return Set([&] { m_rec.SetNumber("end", v); }); }
    STDMETHODIMP get_Recurrence(BSTR* v) override { return Text(v, m_rec.Text("recurrence")); }
    STDMETHODIMP put_Recurrence(BSTR v) override { return Set([&] { m_rec.SetText("recurrence", In(v)); }); }
    // -1 means the record has no reminder value, which keeps 0 free as a value that was really
    // set.
    STDMETHODIMP get_Reminder(LONG* v) override { return Int(v, "reminder", -1); }
    STDMETHODIMP put_Reminder(LONG v) override { return Set([&] { m_rec.SetInt("reminder", v); }); }
    STDMETHODIMP get_Completed(LONG* v) override { return Int(v, "completed", 0); }
    // VARIANT_TRUE is -1, so the flag is stored as 1 or 0 and get_Completed hands out 1, not -1,
    // for a completed event.
    STDMETHODIMP put_Completed(VARIANT_BOOL v) override { return Set([&] { m_rec.SetInt("completed", Flag(v) ? 1 : 0); }); }
    STDMETHODIMP get_OccurrenceDate(BSTR* v) override { return Text(v, m_rec.Text("occurrence")); }
    STDMETHODIMP get_AllDay(VARIANT_BOOL* v) override {
        LONG b = 0;
        HRESULT hr = Int(&b, "allDay", 0);
        if (SUCCEEDED(hr)) *v = VBool(b != 0);
        return v ? hr : E_POINTER;
    }
    STDMETHODIMP put_AllDay(VARIANT_BOOL v) override { return Set([&] { m_rec.SetInt("allDay", Flag(v) ? 1 : 0); }); }
    STDMETHODIMP get_Info(BSTR* v) override { return Text(v, m_rec.Text("info")); }
    STDMETHODIMP put_Info(BSTR v) override { return Set([&] { m_rec.SetText("info", In(v)); }); }
    STDMETHODIMP put_OccurrenceDate(BSTR v) override { return Set([&] { m_rec.SetText("occurrence", In(v)); }); }
    STDMETHODIMP Save() override {
        KB_STORE_OR_FAIL(m_link)
        if (!m_loaded) return kNotFound;
        return UpdateStore(store, [&](kb::View& view, kb::Store::Batch& batch) {
            Rec doc;
            // The read happens inside the update, so a document deleted since the load makes Save
            // fail here instead of being written back.
            if (!ReadRec(view, key::Doc(m_key), doc)) return kNotFound;
            // Only the title belongs to the document; its other fields may have changed meanwhile.
            doc.SetText(field::kTitle, m_doc.Text(field::kTitle));
            doc.SetNumber(field::kModified, NowDate());
            Stamp(view, doc);
            m_rec.SetNumber(field::kModified, NowDate());
            batch.Put(key::Doc(m_key), doc.Encode());
            // Unlike the document, the event record is written whole from memory, so event values
            // saved elsewhere since the last Reload are replaced.
            batch.Put(key::Event(m_key), m_rec.Encode());
            return S_OK;
        });
    }
    STDMETHODIMP Reload() override {
        KB_STORE_OR_FAIL(m_link)
        Rec rec, doc;
        // Both records go into locals first. If either read fails, the members keep their earlier
        // values, unsaved changes included.
        if (!ReadRec(store, key::Event(m_key), rec) || !ReadRec(store, key::Doc(m_key), doc)) return kNotFound;
        m_rec = rec;
        m_doc = doc;
        m_loaded = true;
        return S_OK;
    }

private:
    HRESULT Check() {
        if (!m_link.Store()) return E_UNEXPECTED;
        return m_loaded ? S_OK : kNotFound;
    }
    HRESULT Text(BSTR* out, const std::wstring& value) {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = Check();
        return FAILED(hr) ? hr : OutText(out, value);
    }
    HRESULT Number(DATE* out, const char* name) {
        if (!out) return E_POINTER;
        HRESULT hr = Check();
        if (SUCCEEDED(hr)) *out = m_rec.Number(name);
        return hr;
    }
    HRESULT Int(LONG* out, const char* name, LONG def) {
        if (!out) return E_POINTER;
        HRESULT hr = Check();
        if (SUCCEEDED(hr)) *out = static_cast<LONG>(m_rec.Int(name, def));
        return hr;
    }
    template <class F>
    HRESULT Set(F change) {
        // The change runs only after the check passes, so a failed setter leaves the records as
        // they were.
        HRESULT hr = Check();
        if (SUCCEEDED(hr)) change();
        return hr;
    }

    KbLink m_link;
    std::string m_key;
    Rec m_rec, m_doc;
    bool m_loaded = false;
};

}  // namespace

ComPtr<IQovCalendarEvent> NewEvent(const KbLink& link, const std::string& guidKey) { return Make<CEvent>(link, guidKey); }

}  // namespace kbe
