// Model operations shared by several object kinds.
#include "product/MorvekCore/engine/KbObjects.h"

#include <map>
#include <optional>

namespace kbe {

// Holds the record-level work behind the engine's objects: identifying objects passed in, creating
// folders and documents, deleting documents, and keeping the title index. Writers read through a
// view and collect their changes in a batch, so that a document and its index entries are
// committed together. Some functions run their own update, while those that take a view and a
// batch join an update their caller has already begun. The location index, the title index and the
// document records must agree, so a change to one key layout touches creation, deletion and
// scanning alike.
std::vector<std::string> SplitKeys(const std::wstring& joined) {
    std::vector<std::string> keys;
    for (const auto& k : SplitNonEmpty(joined, L";")) keys.push_back(U8(k));
    return keys;
}

ComPtr<IDispatch> DocumentsOf(const KbLink& link, const std::vector<std::string>& guidKeys) {
    auto coll = Make<DocumentCollection>();
    // The collection holds an object for each key without checking here that its record exists,
    // and it keeps the order and any duplicates of the list.
    for (const auto& k : guidKeys) coll->PushObject(NewDocument(link, k));
    ComPtr<IDispatch> d;
    coll.As(&d);
    return d;
}

namespace {
// The GUID key of an object of an interface with get_GUID.
template <class Itf>
bool GuidKeyOf(IDispatch* object, std::string& guidKey) {
    ComPtr<Itf> typed;
    CQovBstr guid;
    // Works through the interface alone, so an object of another implementation is accepted too. A
    // null object, a wrong interface or a failing get_GUID leaves guidKey unchanged.
    if (!object || FAILED(object->QueryInterface(IID_PPV_ARGS(&typed))) || FAILED(typed->get_GUID(guid.Address())))
        return false;
    guidKey = GuidKey(guid.Text());
    // An empty GUID is no identity. By then guidKey has been overwritten, so callers must go by
    // the result and not by the string.
    return !guid.Empty();
}
}  // namespace

bool DocumentKeyOf(IDispatch* object, std::string& guidKey) { return GuidKeyOf<IQovDocument>(object, guidKey); }
bool TagKeyOf(IDispatch* object, std::string& guidKey) { return GuidKeyOf<IQovTag>(object, guidKey); }
bool StyleKeyOf(IDispatch* object, std::string& guidKey) { return GuidKeyOf<IQovStyle>(object, guidKey); }

bool FolderLocationOf(IDispatch* object, std::wstring& location) {
    ComPtr<IQovFolder> folder;
    CQovBstr loc;
    if (!object || FAILED(object->QueryInterface(IID_PPV_ARGS(&folder))) || FAILED(folder->get_Location(loc.Address())))
        return false;
    location = NormalizeLocation(loc.Text());
    return true;
}

// Changes only the record in memory; the caller still has to put it in the batch of the same
// update, or the number is lost.
void Stamp(const kb::View& view, Rec& rec) { rec.SetInt(field::kStamp, static_cast<long long>(view.CommitNumber())); }

HRESULT StampDocument(kb::View& view, kb::Store::Batch& batch, const std::string& guidKey) {
    Rec rec;
    if (!ReadRec(view, key::Doc(guidKey), rec)) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    Stamp(view, rec);
    batch.Put(key::Doc(guidKey), rec.Encode());
    return S_OK;
}

void EnsureFolders(kb::View& view, kb::Store::Batch& batch, const std::wstring& location) {
    std::wstring loc = L"/";
    for (const auto& name : LocationNames(location)) {
        // The location grows by one level per turn: for "/Work/Plans/" the loop handles "/Work/"
        // and then "/Work/Plans/", so parents are made before their children.
        loc += name + L"/";
        std::string k = key::Folder(loc);
        // An existing folder keeps its GUID, creation date and letter case.
        if (Holds(view, k)) continue;
        Rec rec;
        rec.SetText(field::kLocation, loc);
        rec.SetText(field::kGuid, NewGuidText());
        rec.SetNumber(field::kCreated, NowDate());
        batch.Put(k, rec.Encode());
    }
}

HRESULT CreateDocumentRecord(kb::Store* store, const std::wstring& location, const std::wstring& title,
                             const std::wstring& type, std::string& guidKey) {
    std::wstring guid = NewGuidText();
    // The key is handed out before the update runs, so it is meaningful only when the call
    // succeeds.
    guidKey = GuidKey(guid);
    return CreateDocumentRecordWithGuid(store, guid, location, title, type);
}

HRESULT CreateDocumentRecordWithGuid(kb::Store* store, const std::wstring& guid, const std::wstring& location,
                                     const std::wstring& title, const std::wstring& type) {
    std::wstring loc = NormalizeLocation(location);
    if (loc == L"/") return E_INVALIDARG;  // documents live in folders, never in the root
    const std::string guidKey = GuidKey(guid);
    return UpdateStore(store, [&](kb::View& view, kb::Store::Batch& batch) {
        // Checked inside the update, so two writers with the same GUID cannot both find it free
        // and overwrite each other.
        if (Holds(view, key::Doc(guidKey))) return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
        EnsureFolders(view, batch, loc);
        // The folder record keeps the letter case it was created with.
        Rec folder;
        std::wstring stored = loc;
        if (ReadRec(view, key::Folder(loc), folder)) stored = folder.Text(field::kLocation);
        DATE now = NowDate();
        // The same order text goes into the record and into the index key. Deletion needs the
        // record's copy to find the index entry again.
        std::string order = TimeOrderKey();
        Rec rec;
        rec.SetText(field::kGuid, guid);
        rec.SetText(field::kTitle, title);
        rec.SetText(field::kLocation, stored);
        rec.SetText(field::kType, type);
        rec.SetText(field::kFileType, L".htm");
        rec.SetNumber(field::kCreated, now);
        rec.SetNumber(field::kModified, now);
        rec.SetText(field::kOrder, W(order));
        Stamp(view, rec);
        batch.Put(key::Doc(guidKey), rec.Encode());
        // The key carries all the information, so the value stays empty.
        batch.Put(key::LocationIndex(loc) + order + guidKey, std::string());
        return S_OK;
    });
}

HRESULT DeleteDocumentRecord(kb::Store* store, const std::string& guidKey) {
    std::vector<std::wstring> attachmentFiles;
    HRESULT hr = UpdateStore(store, [&](kb::View& view, kb::Store::Batch& batch) {
        Rec rec;
        if (!ReadRec(view, key::Doc(guidKey), rec)) return E_FAIL;
        batch.Erase(key::Doc(guidKey));
        // The index key is rebuilt from the record's location and order, so code that changes
        // either field must move the index entry in the same batch.
        batch.Erase(key::LocationIndex(rec.Text(field::kLocation)) + U8(rec.Text(field::kOrder)) + guidKey);
        batch.Erase(key::Body(guidKey));
        batch.Erase(key::Todo(guidKey));
        batch.Erase(key::Event(guidKey));
        view.Scan(key::Params(guidKey), [&](const std::string& k, const std::string&) {
            batch.Erase(k);
            return true;
        });
        // The daily-list index points at this document only while its date parameter says so.
        std::string date;
        // The parameter scan above has already put this key in the batch for erasing; the read
        // relies on the view still showing it.
        if (view.Get(key::Param(guidKey, L"todolist_date"), date)) {
            Rec p;
            std::string owner;
            if (Rec::Decode(date, p)) {
                // The day entry is erased only if it names this document. If another document has
                // taken over the day, its entry stays, and just this document's own key under
                // DayDocs goes.
                if (view.Get(key::Day(p.Text(field::kValue)), owner) && owner == guidKey)
                    batch.Erase(key::Day(p.Text(field::kValue)));
                batch.Erase(key::DayDocs(p.Text(field::kValue)) + guidKey);
            }
        }
        view.Scan(key::DocAttachments(guidKey), [&](const std::string& k, const std::string&) {
            std::string attKey = k.substr(key::DocAttachments(guidKey).size());
            Rec att;
            // The file name must be collected now, as the record holding it goes with this batch.
            // An unreadable attachment record is still erased, but gives no file to delete.
            if (ReadRec(view, key::Attachment(attKey), att)) attachmentFiles.push_back(att.Text("file"));
            batch.Erase(key::Attachment(attKey));
            batch.Erase(k);
            return true;
        });
        return S_OK;
    });
    // The copies of attached files go once the records are gone; a leftover file is harmless.
    if (SUCCEEDED(hr))
        store->AfterCommit([attachmentFiles] {
            for (const auto& f : attachmentFiles) ::DeleteFileW(f.c_str());
        });
    return hr;
}

void ScanDocuments(kb::Store* store, const std::function<bool(const std::string&, const Rec&)>& visit) {
    if (!store) return;
    const size_t prefix = std::string(key::kDocPrefix).size();
    store->Scan(key::kDocPrefix, [&](const std::string& k, const std::string& v) {
        Rec rec;
        // A record that cannot be decoded is passed over and the scan goes on; only visit can end
        // it early.
        if (!Rec::Decode(v, rec)) return true;
        return visit(k.substr(prefix), rec);
    });
}

void IndexTitles(kb::View& view, kb::Store::Batch& batch) {
    const std::string prefix = key::kDocPrefix;
    struct Change {
        std::optional<std::wstring> before, after;  // nullopt: no document
    };
    // One entry per document, however often the batch touches it, so the index moves straight from
    // the stored title to the final one.
    std::map<std::string, Change> changes;
    for (const auto& op : batch.Ops()) {
        if (op.key.compare(0, prefix.size(), prefix) != 0) continue;
        auto it = changes.find(op.key);
        if (it == changes.end()) {
            Change c;
            Rec old;
            if (ReadRec(view, op.key, old)) c.before = old.Text(field::kTitle);
            it = changes.emplace(op.key, c).first;
        }
        Rec now;
        // Operations are taken in batch order and the last one wins. With "A" stored, putting "B"
        // and then "C" leaves before "A" and after "C"; a final erase leaves after empty.
        it->second.after.reset();
        if (!op.erase && Rec::Decode(op.value, now)) it->second.after = now.Text(field::kTitle);
    }
    for (const auto& [docKey, c] : changes) {
        // Equal also covers two empty sides, a document both created and erased within the batch,
        // which needs no index entry.
        if (c.before == c.after) continue;
        const std::string guidKey = docKey.substr(prefix.size());
        if (c.before) batch.Erase(key::Titles(*c.before) + guidKey);
        // The GUID key at the end keeps documents with the same title apart.
        if (c.after) batch.Put(key::Titles(*c.after) + guidKey, std::string());
    }
}

bool BuildTitleIndex(kb::Store* store, std::wstring& error) {
    std::string built;
    if (store->Get(key::kTitleIndexBuilt, built)) return true;
    const bool ok = store->Update(
        [&](kb::View& view, kb::Store::Batch& batch) {
            // Asked again inside the update, because another process may have built the index
            // since the first look. Returning false gives up this update without setting an error.
            if (view.Get(key::kTitleIndexBuilt, built)) return false;
            const size_t prefix = std::string(key::kDocPrefix).size();
            view.Scan(key::kDocPrefix, [&](const std::string& k, const std::string& v) {
                Rec rec;
                if (Rec::Decode(v, rec)) batch.Put(key::Titles(rec.Text(field::kTitle)) + k.substr(prefix), std::string());
                return true;
            });
            // The marker goes into the same batch as the entries, so it cannot be committed
            // without them.
            batch.Put(key::kTitleIndexBuilt, "1");
            return true;
        },
        error);
    return ok || error.empty();  // empty: another process built it meanwhile
}

}  // namespace kbe
