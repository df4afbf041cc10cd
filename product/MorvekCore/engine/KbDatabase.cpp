// The database object: opens a knowledge base folder and answers the queries over it.
#include "product/MorvekCore/engine/KbObjects.h"
#include "product/MorvekCore/engine/KbQuery.h"

#include "winlayer/strings.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace kbe {

namespace {

// The answer for a record that an action needs and does not find, as in DeleteObject and
// MoveCompletedTodoItems. Lookups such as ByGuid answer S_FALSE with a null result instead, which
// counts as success for a caller that tests with SUCCEEDED.
const HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
// The meta section for the values that describe the knowledge base itself. InfoValue,
// SetInfoValue, SetUserInfo and Open share it, so SetInfo with the name "KbName" changes what
// get_KbName returns.
const wchar_t kInfo[] = L"KB_INFO";

// Makes the folder text absolute, with backslashes and one closing backslash, as KbContext::path
// requires: "C:/Kb" becomes "C:\Kb\". A relative path is resolved against the current directory of
// the process.
std::wstring FullFolder(const std::wstring& path) {
    std::wstring p = path;
    for (auto& c : p)
        if (c == L'/') c = L'\\';
    wchar_t buf[MAX_PATH * 4] = {};
    DWORD n = ::GetFullPathNameW(p.c_str(), static_cast<DWORD>(std::size(buf)), buf, nullptr);
    // GetFullPathNameW returns 0 on failure and the needed size when the buffer is too small. In
    // both cases the text with its slashes turned is kept as it is.
    if (n > 0 && n < std::size(buf)) p = buf;
    if (!p.empty() && p.back() != L'\\') p.push_back(L'\\');
    return p;
}

std::wstring DateText(DATE d) {
    SYSTEMTIME st{};
    if (!::VariantTimeToSystemTime(d, &st)) return std::wstring();
    return wstr::Format(L"%04d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
}

// Documents in record order of creation.
struct DocEntry {
    // The GUID key without the "doc/" prefix, which is the form that key::Doc, key::Body and
    // DocumentsOf take.
    std::string key;
    // A decoded copy of the record, kept so that sorting and title output need no second read.
    Rec rec;
};

// Answers the calls on one knowledge base at a time. Open builds a KbContext and puts it in m_ctx;
// from then on methods get the store through Link(), and without one they mostly answer
// E_UNEXPECTED. Queries scan records by key prefix, test the decoded record, collect GUID keys and
// wrap them in a collection whose objects carry the same link. Writes go through a batch or
// UpdateStore, and BeginUpdate and EndUpdate group several of them. Close empties the shared
// context, which cuts off the objects handed out earlier as well.
class CDatabase : public KbObject<IQovDatabase> {
public:
    KB_RESERVED(7)
    STDMETHODIMP Close() override {
        // A second Close, or one before any Open, is harmless and says so with S_FALSE. Open
        // relies on this when it calls Close first.
        if (!m_ctx || !m_ctx->store) return S_FALSE;
        // This has to come before the store is destroyed, because the damage watch is identified
        // by the store's pointer.
        ForgetDamage(m_ctx->store.get());
        m_ctx->store->Close();
        // Other objects share this context, so resetting the store inside it is what makes their
        // KbLink::Store() return null. Dropping m_ctx alone would leave the store alive for as
        // long as one of them exists.
        m_ctx->store.reset();
        m_ctx.reset();
        return S_OK;
    }
    STDMETHODIMP get_DatabasePath(BSTR* v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        return OutText(v, m_ctx->path);
    }
    // The top folders are those directly below "/", the root location that is itself no folder.
    STDMETHODIMP get_RootFolders(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        return FoldersBelow(Link(), L"/").CopyTo(v);
    }
    STDMETHODIMP get_TagGroups(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        return TagsBelow(Link(), std::string()).CopyTo(v);
    }
    // The prefix chooses both the records to scan and the collection type to build, while the
    // factory makes the single objects, so the two arguments must belong to the same kind.
    STDMETHODIMP get_AllTags(IDispatch** v) override { return AllOf(v, key::kTagPrefix, &NewTagD); }
    STDMETHODIMP get_AllStyles(IDispatch** v) override { return AllOf(v, key::kStylePrefix, &NewStyleD); }
    STDMETHODIMP get_AllAttachments(IDispatch** v) override { return AllOf(v, key::kAttachmentPrefix, &NewAttachmentD); }
    STDMETHODIMP GetMeta(BSTR section, BSTR name, BSTR* value) override {
        if (!value) return E_POINTER;
        *value = nullptr;
        KB_STORE_OR_FAIL(Link())
        std::string bytes;
        HRESULT found = FetchValue(store, key::Meta(In(section), In(name)), bytes);
        // A value that is held but cannot be read is passed on as a failure, so that the caller
        // does not take it for an unset one.
        if (FAILED(found)) return found;
        HRESULT hr = OutText(value, W(bytes));
        // A missing value comes back as an empty text with S_FALSE, since the result of the fetch
        // is returned once the text has been handed out.
        return FAILED(hr) ? hr : found;
    }
    STDMETHODIMP SetMeta(BSTR section, BSTR name, BSTR value) override {
        KB_STORE_OR_FAIL(Link())
        kb::Store::Batch batch;
        std::string k = key::Meta(In(section), In(name));
        std::wstring v = In(value);
        // An empty value removes the entry instead of storing an empty one, so a later GetMeta
        // answers S_FALSE for it. A null BSTR counts as empty too.
        if (v.empty()) batch.Erase(k);
        else batch.Put(k, U8(v));
        return CommitBatch(store, batch);
    }
    // The folder is created if need be by the same path as any other root folder, so this getter
    // can write to the store.
    STDMETHODIMP get_DeletedItemsFolder(IDispatch** v) override { return RootFolder(L"Deleted Items", v); }
    STDMETHODIMP CreateRootFolder(BSTR name, VARIANT_BOOL, IDispatch** v) override { return RootFolder(In(name), v); }
    // The unnamed arguments have no effect; both create methods give the same result for the same
    // name.
    STDMETHODIMP CreateRootFolderEx(BSTR name, VARIANT_BOOL, BSTR, IDispatch** v) override { return RootFolder(In(name), v); }
    STDMETHODIMP CreateTag(BSTR name, BSTR text, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        std::string k;
        // The empty fourth argument is the parent, so the new tag stands at the top level, where
        // GetTagByNameEx looks for it. The call leaves the new GUID key in k.
        HRESULT hr = CreateTagRecord(store, In(name), In(text), std::string(), k);
        return FAILED(hr) ? hr : OutObject(v, NewTag(Link(), k));
    }
    STDMETHODIMP CreateStyle(BSTR name, BSTR description, LONG textColor, LONG backColor, VARIANT_BOOL bold,
                             LONG flagIndex, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        if (In(name).empty()) return E_INVALIDARG;
        std::wstring guid = NewGuidText();
        Rec rec;
        rec.SetText(field::kGuid, guid);
        rec.SetText(field::kName, In(name));
        rec.SetText(field::kText, In(description));
        rec.SetInt("textColor", textColor);
        rec.SetInt("backColor", backColor);
        // Stored as 1 or 0, not as the -1 that VARIANT_TRUE has.
        rec.SetInt("bold", Flag(bold) ? 1 : 0);
        rec.SetInt("flagIndex", flagIndex);
        rec.SetNumber(field::kModified, NowDate());
        kb::Store::Batch batch;
        // The field keeps the upper-case GUID text, while the record key uses the lower-case form
        // from GuidKey. NewStyle below must get that same key form to find the record.
        batch.Put(key::Style(GuidKey(guid)), rec.Encode());
        HRESULT hr = CommitBatch(store, batch);
        return FAILED(hr) ? hr : OutObject(v, NewStyle(Link(), GuidKey(guid)));
    }
    STDMETHODIMP GetTagByGUID(BSTR guid, IDispatch** v) override { return ByGuid(guid, v, &key::Tag, &NewTagD); }
    STDMETHODIMP GetStyleByGUID(BSTR guid, IDispatch** v) override { return ByGuid(guid, v, &key::Style, &NewStyleD); }
    STDMETHODIMP GetDocumentByGUID(BSTR guid, IDispatch** v) override { return ByGuid(guid, v, &key::Doc, &NewDocumentD); }
    STDMETHODIMP GetDocumentsByWhere(BSTR condition, IDispatch** v) override {
        std::vector<QueryTerm> terms;
        if (!v) return E_POINTER;
        *v = nullptr;
        // The condition is parsed before the store is looked at, so a malformed one gives
        // E_INVALIDARG even when no knowledge base is open.
        if (!ParseCondition(In(condition), terms)) return E_INVALIDARG;
        return DocumentsMatching(terms, v);
    }
    STDMETHODIMP GetDocumentsByTags(IDispatch* tags, IDispatch** v) override {
        // A null folder means no limit on the location; GetDocumentsByTagsInFolder passes one to
        // the same helper.
        return DocumentsByTags(nullptr, tags, v);
    }
    STDMETHODIMP GetAttachmentByGUID(BSTR guid, IDispatch** v) override {
        return ByGuid(guid, v, &key::Attachment, &NewAttachmentD);
    }
    STDMETHODIMP GetObjectsSince(DATE since, BSTR kind, IDispatch** v) override { return Objects(In(kind), since, v); }
    // The bound lies far below any date, so every record of the kind that decodes passes,
    // including one without a modified or created time, which reads as 0.
    STDMETHODIMP GetObjects(BSTR kind, IDispatch** v) override { return Objects(In(kind), -1e300, v); }
    // Looks for the text in titles and bodies without regard to case. Hits keep the order of the
    // scan; they are not sorted by creation as in DocumentsWhere.
    STDMETHODIMP Search(BSTR text, LONG, LONG maxCount, LONG, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        std::wstring needle = In(text);
        // An empty text would be found in every document, so it is refused.
        if (needle.empty()) return E_INVALIDARG;
        std::vector<std::string> keys;
        ScanDocuments(store, [&](const std::string& k, const Rec& rec) {
            std::string body;
            // The body is read only when the title does not match, which saves a read of what may
            // be a large value.
            bool hit = wstr::FindNoCase(rec.Text(field::kTitle), needle) != std::wstring::npos ||
                       (store->Get(key::Body(k), body) && wstr::FindNoCase(W(body), needle) != std::wstring::npos);
            if (hit) keys.push_back(k);
            // Returning false ends the scan. With maxCount 2 the second hit makes the size 2, 2 <
            // 2 is false, and no further body is read; zero or a negative maxCount sets no limit.
            return maxCount <= 0 || keys.size() < static_cast<size_t>(maxCount);
        });
        return DocumentsOf(Link(), keys).CopyTo(v);
    }
    // An event record is stored under the GUID key of its document, as CreateCalendarEvent writes
    // it, so the event keys can be used directly as document keys.
    STDMETHODIMP GetCalendarEventDocuments(DATE from, DATE to, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        return DocumentsOf(Link(), EventKeys(store, from, to)).CopyTo(v);
    }
    STDMETHODIMP GetFolderByLocation(BSTR location, VARIANT_BOOL create, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        std::wstring loc = NormalizeLocation(In(location));
        // "/" is the parent of the root folders and has no folder record of its own.
        if (loc == L"/") return E_INVALIDARG;
        // Holds also counts a record that cannot be read, so such a folder is not created again
        // over the old record.
        if (!Holds(store, key::Folder(loc))) {
            // Not found and not to be created is a success without an object: the caller must
            // check the result for null.
            if (!Flag(create)) return S_FALSE;
            HRESULT hr = UpdateStore(store, [&](kb::View& view, kb::Store::Batch& batch) {
                EnsureFolders(view, batch, loc);
                return S_OK;
            });
            if (FAILED(hr)) return hr;
        }
        return OutObject(v, NewFolder(Link(), loc));
    }
    // Finds a tag by name among the top-level tags only. One with a parent is passed over even if
    // its name matches, and with create set a new top-level tag is then made.
    STDMETHODIMP GetTagByNameEx(BSTR name, VARIANT_BOOL create, BSTR text, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        std::wstring n = In(name);
        if (n.empty()) return E_INVALIDARG;
        std::string found;
        store->Scan(key::kTagPrefix, [&](const std::string& k, const std::string& bytes) {
            Rec rec;
            if (Rec::Decode(bytes, rec) && rec.Text(field::kParent).empty() && EqualNoCase(rec.Text(field::kName), n)) {
                // The part after "tag/" is the GUID key that NewTag takes. The first match in key
                // order wins, and returning false stops the scan there.
                found = k.substr(std::string(key::kTagPrefix).size());
                return false;
            }
            return true;
        });
        if (found.empty()) {
            if (!Flag(create)) return S_FALSE;
            // On success the new tag's key is put into found, so both ways meet at the same
            // return.
            HRESULT hr = CreateTagRecord(store, n, In(text), std::string(), found);
            if (FAILED(hr)) return hr;
        }
        return OutObject(v, NewTag(Link(), found));
    }
    STDMETHODIMP GetTagByName(BSTR name, VARIANT_BOOL create, IDispatch** v) override {
        return GetTagByNameEx(name, create, nullptr, v);
    }
    STDMETHODIMP get_AllDocuments(IDispatch** v) override {
        return DocumentsWhere(v, [](const std::string&, const Rec&) { return true; });
    }
    STDMETHODIMP GetVirtualFolders(VARIANT* v) override {
        if (!v) return E_POINTER;
        ::VariantInit(v);
        KB_STORE_OR_FAIL(Link())
        return OutList(v, {L"Recent", L"Events", L"TodoLists"});
    }
    STDMETHODIMP GetVirtualFolderDocuments(BSTR name, IDispatch** v) override {
        // The names are those from GetVirtualFolders, compared without case. The two typed folders
        // are plain filters on the document type, and nothing is stored for a virtual folder.
        std::wstring n = In(name);
        // A count of 0 selects the default limit of RecentDocuments, and the empty type lets
        // documents of every type through.
        if (EqualNoCase(n, L"Recent")) return RecentDocuments(0, std::wstring(), v);
        if (EqualNoCase(n, L"Events") || EqualNoCase(n, L"TodoLists")) {
            std::wstring type = EqualNoCase(n, L"Events") ? L"event" : L"todolist";
            return DocumentsWhere(v, [&](const std::string&, const Rec& r) { return EqualNoCase(r.Text(field::kType), type); });
        }
        // The branches above leave the check of v to their helpers; an unknown name reaches no
        // helper, so it is done here.
        if (v) *v = nullptr;
        return v ? E_INVALIDARG : E_POINTER;
    }
    STDMETHODIMP GetVirtualFolderText(BSTR name, BSTR* v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        std::wstring n = In(name);
        if (EqualNoCase(n, L"Recent")) return OutText(v, L"Recent Documents");
        if (EqualNoCase(n, L"Events")) return OutText(v, L"Calendar Events");
        if (EqualNoCase(n, L"TodoLists")) return OutText(v, L"Daily Todo Lists");
        return E_INVALIDARG;
    }
    // Gives lines of the form "direct/total=location", ordered by lower-case location. One
    // document in "/A/B/" and none elsewhere gives "0/1=/A/" and "1/1=/A/B/" when both folders
    // have records.
    STDMETHODIMP GetFolderDocumentCounts(LONG, VARIANT* v) override {
        if (!v) return E_POINTER;
        ::VariantInit(v);
        KB_STORE_OR_FAIL(Link())
        std::map<std::wstring, std::pair<long, long>> counts;  // lower location -> direct, with sub folders
        // The spelling of the folder record for each lower-case location, since counting is done
        // without regard to case.
        std::map<std::wstring, std::wstring> shown;
        store->Scan(key::kFolderPrefix, [&](const std::string&, const std::string& bytes) {
            Rec rec;
            if (Rec::Decode(bytes, rec)) {
                std::wstring loc = rec.Text(field::kLocation);
                // Naming the entry creates it with zeros, so a folder without documents is listed
                // as "0/0=".
                counts[LowerW(loc)];
                shown[LowerW(loc)] = loc;
            }
            return true;
        });
        ScanDocuments(store, [&](const std::string&, const Rec& rec) {
            std::wstring loc = LowerW(NormalizeLocation(rec.Text(field::kLocation)));
            counts[loc].first++;
            // The walk starts at the document's own folder and ends when ParentLocation gives an
            // empty text for a root. The total therefore includes the direct count.
            for (std::wstring p = loc; !p.empty(); p = ParentLocation(p)) counts[p].second++;
            return true;
        });
        std::vector<std::wstring> lines;
        for (const auto& [loc, c] : counts)
            lines.push_back(wstr::Format(L"%ld/%ld=", c.first, c.second) + (shown.count(loc) ? shown[loc] : loc));
        return OutList(v, lines);
    }
    STDMETHODIMP GetDocumentsByURL(BSTR url, IDispatch** v) override {
        std::wstring u = In(url);
        // An empty address matches nothing; without that test it would match every document that
        // has no address stored.
        return DocumentsWhere(v, [&](const std::string&, const Rec& r) { return !u.empty() && EqualNoCase(r.Text(field::kUrl), u); });
    }
    STDMETHODIMP GetCalendarEvents(DATE from, DATE to, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        auto coll = Make<EventCollection>();
        for (const auto& k : EventKeys(store, from, to)) coll->PushObject(NewEvent(Link(), k));
        return OutObject(v, coll);
    }
    // Gives lines of the form "count=GUID". Tags without documents are listed with 0.
    STDMETHODIMP GetTagDocumentCounts(LONG, VARIANT* v) override {
        if (!v) return E_POINTER;
        ::VariantInit(v);
        KB_STORE_OR_FAIL(Link())
        std::map<std::string, long> counts;
        std::map<std::string, std::wstring> guids;
        const size_t prefix = std::string(key::kTagPrefix).size();
        store->Scan(key::kTagPrefix, [&](const std::string& k, const std::string& bytes) {
            Rec rec;
            if (Rec::Decode(bytes, rec)) {
                // Creates the entry with 0. Only keys entered here are counted below, so a tag key
                // in a document without a readable tag record is left out.
                counts[k.substr(prefix)];
                guids[k.substr(prefix)] = rec.Text(field::kGuid);
            }
            return true;
        });
        ScanDocuments(store, [&](const std::string&, const Rec& rec) {
            for (const auto& t : SplitKeys(rec.Text(field::kTags)))
                if (counts.count(t)) counts[t]++;
            return true;
        });
        std::vector<std::wstring> lines;
        for (const auto& [k, n] : counts) lines.push_back(wstr::Format(L"%ld=", n) + guids[k]);
        return OutList(v, lines);
    }
    STDMETHODIMP BeginUpdate() override {
        KB_STORE_OR_FAIL(Link())
        std::wstring error;
        if (store->Begin(error)) return S_OK;
        // Nothing is read or written in it yet: the transaction begins in the copy opened in place,
        // and the caller's checks inside it (a list changed meanwhile) see that copy. An Exit's
        // last save thus stores at once, not only at a try after it.
        if (ReopenIfReplaced(store) && store->Begin(error)) return S_OK;
        return Failure(E_FAIL, error);
    }
    STDMETHODIMP EndUpdate() override {
        // Needs an open transaction, which is asked for first, so that a missing BeginUpdate gets
        // its own text and E_UNEXPECTED.
        KB_STORE_OR_FAIL(Link())
        if (!store->InTransaction()) return Failure(E_UNEXPECTED, L"EndUpdate without BeginUpdate.");
        std::wstring error;
        bool abandoned = false;
        const bool ended = store->End(error, &abandoned);
        // Done after End, whether it succeeded or not, because the store must be free again before
        // titles can be read for the messages.
        TellDamage(store);
        if (ended) return S_OK;
        // A successful reopening does not turn this into a success: the writes of the ended
        // transaction are not repeated. It only prepares the store for the caller's next try.
        ReopenIfReplaced(store);
        // E_ABORT tells the caller that the transaction had been given up before its end, E_FAIL
        // that ending it failed.
        return Failure(abandoned ? E_ABORT : E_FAIL, error);
    }
    STDMETHODIMP get_IsOpened(VARIANT_BOOL* v) override {
        // Asks the store itself and needs none to be open, so this is also the way to test for a
        // closed base without getting an error.
        if (!v) return E_POINTER;
        *v = VBool(Link().Store() != nullptr);
        return S_OK;
    }
    // There is nothing to write here; the call only reports whether a store is open.
    STDMETHODIMP Flush() override { return Link().Store() ? S_OK : E_UNEXPECTED; }
    // The GUID does not say what kind of object it names, so the kinds are tried in turn.
    // Documents and attachments go through their own delete routines, while a tag or style loses
    // just its record.
    STDMETHODIMP DeleteObject(BSTR guid) override {
        KB_STORE_OR_FAIL(Link())
        std::string k = GuidKey(In(guid)), ignored;
        if (store->Get(key::Doc(k), ignored)) return DeleteDocumentRecord(store, k);
        if (store->Get(key::Attachment(k), ignored)) return NewAttachment(Link(), k)->Delete();
        for (auto keyOf : {&key::Tag, &key::Style}) {
            if (store->Get(keyOf(k), ignored)) {
                kb::Store::Batch batch;
                batch.Erase(keyOf(k));
                return CommitBatch(store, batch);
            }
        }
        return kNotFound;
    }
    STDMETHODIMP GetObjectType(BSTR guid, BSTR* v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        std::string k = GuidKey(In(guid));
        const std::pair<std::string (*)(const std::string&), const wchar_t*> kinds[] = {
            {&key::Doc, L"document"}, {&key::Tag, L"tag"}, {&key::Style, L"style"}, {&key::Attachment, L"attachment"}};
        // Holds is used, so the kind is also told for an object whose record cannot be read.
        for (const auto& [keyOf, name] : kinds)
            if (Holds(store, keyOf(k))) return OutText(v, name);
        // An unknown GUID gives an empty text with S_FALSE, not an error.
        OutText(v, std::wstring());
        return S_FALSE;
    }
    STDMETHODIMP SetInfo(BSTR name, BSTR value) override { return SetInfoValue(In(name), In(value)); }
    STDMETHODIMP get_DocumentCount(LONG* v) override {
        if (!v) return E_POINTER;
        *v = 0;
        KB_STORE_OR_FAIL(Link())
        LONG n = 0;
        // Counts keys without decoding the values, so unreadable records are included and the
        // number can be higher than the size of get_AllDocuments.
        store->Scan(key::kDocPrefix, [&](const std::string&, const std::string&) { ++n; return true; });
        *v = n;
        return S_OK;
    }
    STDMETHODIMP SetFormatVersion(LONG version) override { return SetInfoValue(L"Version", std::to_wstring(version)); }
    STDMETHODIMP get_DatabaseGUID(BSTR* v) override { return InfoValue(L"GUID", v); }
    STDMETHODIMP ClearMetaSection(BSTR section) override {
        KB_STORE_OR_FAIL(Link())
        return UpdateStore(store, [&](kb::View& view, kb::Store::Batch& batch) {
            // The keys are gathered in the batch during the scan and erased together afterwards,
            // so the view does not change while it is being walked.
            view.Scan(key::MetaSection(In(section)), [&](const std::string& k, const std::string&) {
                batch.Erase(k);
                return true;
            });
            return S_OK;
        });
    }
    STDMETHODIMP get_UserId(BSTR* v) override { return InfoValue(L"UserId", v); }
    STDMETHODIMP get_UserName(BSTR* v) override { return InfoValue(L"UserName", v); }
    STDMETHODIMP SetUserInfo(BSTR userId, BSTR userName, BSTR displayName, BSTR server, LONG userType,
                             LONG userLevel, LONG userPoints) override {
        KB_STORE_OR_FAIL(Link())
        kb::Store::Batch batch;
        const std::pair<const wchar_t*, std::wstring> values[] = {
            {L"UserId", In(userId)},       {L"UserName", In(userName)},
            {L"DisplayName", In(displayName)}, {L"ServerURL", In(server)},
            {L"UserType", std::to_wstring(userType)}, {L"UserLevel", std::to_wstring(userLevel)},
            {L"UserPoints", std::to_wstring(userPoints)}};
        // All values go into one batch, so they change together. Unlike SetMeta, this stores empty
        // texts as well, and an old value never stays beside new ones.
        for (const auto& [name, value] : values) batch.Put(key::Meta(kInfo, name), U8(value));
        return CommitBatch(store, batch);
    }
    STDMETHODIMP get_ServerURL(BSTR* v) override { return InfoValue(L"ServerURL", v); }
    STDMETHODIMP get_KbGUID(BSTR* v) override { return InfoValue(L"KbGUID", v); }
    STDMETHODIMP get_KbName(BSTR* v) override { return InfoValue(L"KbName", v); }
    STDMETHODIMP get_KbType(BSTR* v) override { return InfoValue(L"KbType", v); }
    STDMETHODIMP GetDocumentTypes(VARIANT* v) override {
        if (!v) return E_POINTER;
        ::VariantInit(v);
        KB_STORE_OR_FAIL(Link())
        std::set<std::wstring> seen;
        std::vector<std::wstring> types;
        ScanDocuments(store, [&](const std::string&, const Rec& rec) {
            std::wstring t = rec.Text(field::kType);
            // The set holds lower-case forms and the list the first spelling met, so "Event"
            // followed by "event" gives one entry, "Event".
            if (!t.empty() && seen.insert(LowerW(t)).second) types.push_back(t);
            return true;
        });
        return OutList(v, types);
    }
    STDMETHODIMP get_IsReadOnly(VARIANT_BOOL* v) override {
        if (!v) return E_POINTER;
        *v = VARIANT_FALSE;
        return Link().Store() ? S_OK : E_UNEXPECTED;
    }
    // Makes a document of type "event" in "/My Events/" and an event record under the same GUID
    // key.
    STDMETHODIMP CreateCalendarEvent(BSTR title, DATE start, DATE end, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        // The document and its event record in one commit: never an event document without its event.
        std::wstring error;
        if (!store->Begin(error)) return Failure(E_FAIL, error);
        std::string k;
        HRESULT hr = CreateDocumentRecord(store, L"/My Events/", In(title), L"event", k);
        if (SUCCEEDED(hr)) {
            Rec rec;
            rec.SetNumber("start", start);
            // An end before the start is raised to the start, so a stored event never has a
            // negative length.
            rec.SetNumber("end", end < start ? start : end);
            rec.SetInt("reminder", -1);
            rec.SetInt("completed", 0);
            rec.SetNumber(field::kModified, NowDate());
            kb::Store::Batch batch;
            batch.Put(key::Event(k), rec.Encode());
            hr = CommitBatch(store, batch);
        }
        // The failed transaction is cancelled first, and End still runs, because the Begin above
        // needs its closing call on every path.
        if (FAILED(hr)) store->Cancel();
        // An earlier failure is kept as the result, as it names the cause; the error of End counts
        // only when all went well until then.
        if (!store->End(error) && SUCCEEDED(hr)) hr = Failure(E_FAIL, error);
        TellDamage(store);
        return FAILED(hr) ? hr : OutObject(v, NewEvent(Link(), k));
    }
    // Only cancels the transaction. EndUpdate is still the call that ends it and reports the
    // result.
    STDMETHODIMP CancelUpdate() override {
        KB_STORE_OR_FAIL(Link())
        return store->Cancel() ? S_OK : Failure(E_UNEXPECTED, L"CancelUpdate without BeginUpdate.");
    }
    STDMETHODIMP get_ReopenCount(LONG* v) override {
        if (!v) return E_POINTER;
        KB_STORE_OR_FAIL(Link())
        *v = ReopenCount(store);
        return S_OK;
    }
    KB_RESERVED(66) KB_RESERVED(67) KB_RESERVED(68)
    STDMETHODIMP GetDailyTodoDocument(DATE date, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        std::wstring day = DateText(date);
        // DateText gives an empty text for an invalid date, and an empty day would make a prefix
        // that belongs to no day.
        if (day.empty()) return E_INVALIDARG;
        // Two bases that each made the day's list both hold both after a sync: each takes the one
        // with the lowest GUID, never the one it happened to get last. A list written before the
        // index of all of them is known by the older index alone.
        const std::string prefix = key::DayDocs(day);
        std::string chosen, ignored;
        store->Scan(prefix, [&](const std::string& k, const std::string&) {
            const std::string guidKey = k.substr(prefix.size());
            // An index entry may outlast its document, so an entry whose document cannot be read
            // is passed over and the next higher GUID is tried.
            if (!store->Get(key::Doc(guidKey), ignored)) return true;
            chosen = guidKey;
            return false;
        });
        std::string last;
        // The entry of the older index takes part under the same rule: it wins only if nothing was
        // chosen or its key sorts lower, and only if its document is there. With chosen "{b...}" a
        // last of "{a...}" wins and "{c...}" does not.
        if (store->Get(key::Day(day), last) && (chosen.empty() || last < chosen) && store->Get(key::Doc(last), ignored))
            chosen = last;
        if (chosen.empty()) return S_FALSE;
        return OutObject(v, NewDocument(Link(), chosen));
    }
    KB_RESERVED(70) KB_RESERVED(71) KB_RESERVED(72) KB_RESERVED(73) KB_RESERVED(74) KB_RESERVED(75)
    STDMETHODIMP Open(BSTR path, BSTR password, LONG, BSTR* errorText) override {
        if (!errorText) return E_POINTER;
        *errorText = nullptr;
        // The current base is closed before the new path is even checked, so after a failed Open
        // the object has no open base.
        Close();
        std::wstring folder = wstr::Trim(In(path));
        if (folder.empty()) {
            OutText(errorText, L"No knowledge base folder was given.");
            return E_INVALIDARG;
        }
        folder = FullFolder(folder);
        std::wstring error;
        auto store = kb::Store::Open(folder, In(password), error);
        if (!store) {
            // Makes sure the caller gets some text even when the store gives no reason.
            if (error.empty()) error = L"Cannot open the knowledge base.";
            OutText(errorText, error);
            return E_FAIL;
        }
        auto ctx = std::make_shared<KbContext>();
        ctx->path = folder;
        ctx->store = std::move(store);
        // The watch is set before the first reads and writes below, so that damage met by them is
        // already noted.
        WatchDamage(ctx->store.get());
        // The knowledge base gets its own identity once, at its first open.
        if (!Holds(ctx->store.get(), key::Meta(kInfo, L"GUID"))) {
            ctx->store->Update(
                [&](kb::View& view, kb::Store::Batch& batch) {
                    // The test is repeated inside the update, because the one above ran outside it
                    // and the GUID may have been written in between. An existing identity must not
                    // be replaced.
                    if (Holds(view, key::Meta(kInfo, L"GUID"))) return false;
                    batch.Put(key::Meta(kInfo, L"GUID"), U8(NewGuidText()));
                    return true;
                },
                error);
        }
        // Has to succeed before the base is used: DocumentsMatching answers exact title queries
        // from this index.
        if (!BuildTitleIndex(ctx->store.get(), error)) {
            OutText(errorText, error);
            return E_FAIL;
        }
        // The last step, so a failure above leaves m_ctx empty and the other methods keep
        // answering that nothing is open.
        m_ctx = ctx;
        return S_OK;
    }
    STDMETHODIMP GetAllDocumentTitles(BSTR* v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        std::wstring all;
        // Titles come in creation order and each ends with a line feed, the last one too; a base
        // without documents gives an empty text.
        for (const auto& d : SortedDocuments(store, [](const std::string&, const Rec&) { return true; }))
            all += d.rec.Text(field::kTitle) + L"\n";
        return OutText(v, all);
    }
    // Finds documents that have at least one tag of the group. DocumentsByTags differs in that it
    // asks for all the given tags.
    STDMETHODIMP GetDocumentsByTagGroup(IDispatch* group, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        std::string root;
        if (!TagKeyOf(group, root)) return E_INVALIDARG;
        KB_STORE_OR_FAIL(Link())
        // The group and every tag below it.
        std::map<std::string, std::string> parents;
        const size_t prefix = std::string(key::kTagPrefix).size();
        store->Scan(key::kTagPrefix, [&](const std::string& k, const std::string& bytes) {
            Rec rec;
            // Maps each tag to its parent, both as GUID keys; a top-level tag gets an empty
            // parent.
            if (Rec::Decode(bytes, rec)) parents[k.substr(prefix)] = U8(rec.Text(field::kParent));
            return true;
        });
        std::set<std::string> wanted;
        for (const auto& [k, parent] : parents) {
            std::string cur = k;
            // Climbs from each tag towards the top until it meets the group. With C below B below
            // A and root A, cur runs C, B, A and C is taken. The limit of 64 steps ends the climb
            // if parents form a circle.
            for (int depth = 0; depth < 64 && !cur.empty(); ++depth, cur = parents.count(cur) ? parents[cur] : std::string())
                if (cur == root) {
                    wanted.insert(k);
                    break;
                }
        }
        return DocumentsWhere(v, [&](const std::string&, const Rec& rec) {
            for (const auto& t : SplitKeys(rec.Text(field::kTags)))
                if (wanted.count(t)) return true;
            return false;
        });
    }
    STDMETHODIMP GetRecentDocuments(LONG count, BSTR type, LONG, IDispatch** v) override {
        return RecentDocuments(count, In(type), v);
    }
    STDMETHODIMP CreateDocument(BSTR location, BSTR title, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        std::string k;
        HRESULT hr = CreateDocumentRecord(store, In(location), In(title), std::wstring(), k);
        return FAILED(hr) ? hr : OutObject(v, NewDocument(Link(), k));
    }
    STDMETHODIMP MoveCompletedTodoItems(IDispatch* source, IDispatch* target) override {
        std::string from, to;
        // The two must differ: both lists are changed as separate copies, and for one document the
        // second write would replace the first.
        if (!DocumentKeyOf(source, from) || !DocumentKeyOf(target, to) || from == to) return E_INVALIDARG;
        KB_STORE_OR_FAIL(Link())
        return UpdateStore(store, [&](kb::View& view, kb::Store::Batch& batch) {
            Rec a, b;
            if (!ReadRec(view, key::Doc(from), a) || !ReadRec(view, key::Doc(to), b)) return kNotFound;
            std::string src, dst;
            // A list that cannot be read is never taken for an empty one and written over.
            HRESULT hr = FetchValue(view, key::Todo(from), src);
            // A list that does not exist gives S_FALSE, which passes here and leaves the text
            // empty, so a target without a list gets its first one.
            if (SUCCEEDED(hr)) hr = FetchValue(view, key::Todo(to), dst);
            if (FAILED(hr)) return hr;
            std::string before = src;
            if (!MoveDoneTodoItems(src, dst)) return E_FAIL;
            // Nothing was done yet, so nothing goes into the batch and neither document gets a new
            // modified time.
            if (src == before) return S_FALSE;
            DATE now = NowDate();
            a.SetNumber(field::kModified, now);
            b.SetNumber(field::kModified, now);
            // Stamping comes after the modified time is set and before encoding, so that what it
            // puts in the records is stored with them.
            Stamp(view, a);
            Stamp(view, b);
            batch.Put(key::Doc(from), a.Encode());
            batch.Put(key::Doc(to), b.Encode());
            batch.Put(key::Todo(from), src);
            batch.Put(key::Todo(to), dst);
            return S_OK;
        });
    }
    STDMETHODIMP CreateDocumentWithGUID(BSTR guid, BSTR location, BSTR title, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        // Only a real GUID: the text becomes part of record keys and of file names elsewhere.
        GUID parsed{};
        std::wstring g = wstr::Trim(In(guid));
        // The length of 38 is that of the form with braces and hyphens, 36 characters and two
        // braces. It is tested as well because CLSIDFromString also accepts program names.
        if (g.size() != 38 || FAILED(::CLSIDFromString(g.c_str(), &parsed))) return E_INVALIDARG;
        // The text is written out again from the parsed value, so upper and lower case in the
        // argument lead to the same GUID text and the same key.
        wchar_t canonical[64] = {};
        ::StringFromGUID2(parsed, canonical, 64);
        KB_STORE_OR_FAIL(Link())
        HRESULT hr = CreateDocumentRecordWithGuid(store, canonical, In(location), In(title), std::wstring());
        return FAILED(hr) ? hr : OutObject(v, NewDocument(Link(), GuidKey(canonical)));
    }
    KB_RESERVED(83) KB_RESERVED(84) KB_RESERVED(85) KB_RESERVED(86) KB_RESERVED(87)
    KB_RESERVED(88) KB_RESERVED(89) KB_RESERVED(90) KB_RESERVED(91) KB_RESERVED(92) KB_RESERVED(93)
    KB_RESERVED(94) KB_RESERVED(95) KB_RESERVED(96) KB_RESERVED(97)
    STDMETHODIMP GetDocumentsByLocation(BSTR location, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        std::vector<std::string> keys;
        DocumentsInLocation(store, NormalizeLocation(In(location)), keys);
        return DocumentsOf(Link(), keys).CopyTo(v);
    }
    // Takes documents that have all the given tags and lie in the folder or below it.
    STDMETHODIMP GetDocumentsByTagsInFolder(IDispatch* folder, IDispatch* tags, IDispatch** v) override {
        std::wstring loc;
        // The helper that checks v is not reached when the folder is not one of this engine's, so
        // v is checked and cleared here.
        if (!FolderLocationOf(folder, loc)) {
            if (v) *v = nullptr;
            return v ? E_INVALIDARG : E_POINTER;
        }
        return DocumentsByTags(&loc, tags, v);
    }
    STDMETHODIMP GetDocumentsByStyleInFolder(IDispatch* folder, IDispatch* style, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        std::wstring loc;
        std::string styleKey;
        if (!FolderLocationOf(folder, loc) || !StyleKeyOf(style, styleKey)) return E_INVALIDARG;
        // InFolder expects the location in lower case; it is converted once here and not for each
        // document.
        std::wstring lowerLoc = LowerW(loc);
        return DocumentsWhere(v, [&](const std::string&, const Rec& rec) {
            return U8(rec.Text(field::kStyle)) == styleKey && InFolder(rec, lowerLoc);
        });
    }
    STDMETHODIMP GetDocumentsBySQL(BSTR sql, BSTR, IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        std::vector<QueryTerm> terms;
        // Only the parser differs from GetDocumentsByWhere; both hand the same kind of terms to
        // DocumentsMatching.
        if (!ParseSql(In(sql), terms)) return E_INVALIDARG;
        return DocumentsMatching(terms, v);
    }

private:
    // Builds what every object handed out holds. The reference to this object keeps the database
    // alive as long as one of them is, and the shared context lets them notice Close. After
    // another Open they still hold the old, closed context, not the new one.
    KbLink Link() {
        KbLink link;
        link.db = this;
        link.ctx = m_ctx;
        return link;
    }

    // These wrappers give the functions for the single kinds one common signature, so that they
    // can be passed as a Factory pointer.
    static ComPtr<IUnknown> NewTagD(const KbLink& l, const std::string& k) { return NewTag(l, k); }
    static ComPtr<IUnknown> NewStyleD(const KbLink& l, const std::string& k) { return NewStyle(l, k); }
    static ComPtr<IUnknown> NewAttachmentD(const KbLink& l, const std::string& k) { return NewAttachment(l, k); }
    static ComPtr<IUnknown> NewDocumentD(const KbLink& l, const std::string& k) { return NewDocument(l, k); }
    using Factory = ComPtr<IUnknown> (*)(const KbLink&, const std::string&);

    // Lists every object under a prefix without decoding its value, so one with an unreadable
    // record is listed too, in key order.
    HRESULT AllOf(IDispatch** v, const char* prefix, Factory make) {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        std::vector<ComPtr<IDispatch>> items;
        const size_t n = std::string(prefix).size();
        store->Scan(prefix, [&](const std::string& k, const std::string&) {
            ComPtr<IDispatch> d;
            // Cuts the prefix off: the factory takes the bare GUID key, "tag/{...}" giving
            // "{...}".
            make(Link(), k.substr(n)).As(&d);
            items.push_back(d);
            return true;
        });
        return CollectionOf(prefix, items, v);
    }

    // Puts the objects into the collection type that belongs to the prefix. A prefix not named
    // here gives a document collection.
    static HRESULT CollectionOf(const char* prefix, const std::vector<ComPtr<IDispatch>>& items, IDispatch** v) {
        // The collection classes are different types, so a generic lambda does the filling for all
        // of them.
        auto fill = [&](auto coll) {
            for (const auto& i : items) coll->Push(i);
            return OutObject(v, coll);
        };
        std::string p = prefix;
        if (p == key::kTagPrefix) return fill(Make<TagCollection>());
        if (p == key::kStylePrefix) return fill(Make<StyleCollection>());
        if (p == key::kAttachmentPrefix) return fill(Make<AttachmentCollection>());
        if (p == key::kEventPrefix) return fill(Make<EventCollection>());
        if (p == key::kFolderPrefix) return fill(Make<FolderCollection>());
        return fill(Make<DocumentCollection>());
    }

    // Shared by the lookups by GUID. The key function and the factory must be of the same kind, as
    // only the presence of the key is tested before the object is made.
    HRESULT ByGuid(BSTR guid, IDispatch** v, std::string (*keyOf)(const std::string&), Factory make) {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        std::wstring g = In(guid);
        if (g.empty()) return S_FALSE;
        // One whose record cannot be read is there all the same: its reads say so, and nothing is made
        // again under its GUID as if it were missing.
        std::string k = GuidKey(g);
        if (!Holds(store, keyOf(k))) return S_FALSE;
        return make(Link(), k)->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(v));
    }

    HRESULT RootFolder(const std::wstring& name, IDispatch** v) {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        auto names = LocationNames(name);
        // Exactly one name is allowed: "A" and "/A/" both give "/A/", while "A/B" and an empty
        // name are refused.
        if (names.size() != 1) return E_INVALIDARG;
        std::wstring loc = L"/" + names[0] + L"/";
        HRESULT hr = UpdateStore(store, [&](kb::View& view, kb::Store::Batch& batch) {
            EnsureFolders(view, batch, loc);
            return S_OK;
        });
        return FAILED(hr) ? hr : OutObject(v, NewFolder(Link(), loc));
    }

    static std::vector<DocEntry> SortedDocuments(kb::Store* store, const std::function<bool(const std::string&, const Rec&)>& test) {
        std::vector<DocEntry> docs;
        ScanDocuments(store, [&](const std::string& k, const Rec& rec) {
            if (test(k, rec)) docs.push_back({k, rec});
            return true;
        });
        // The scan does not come in creation order, so the result is sorted by the order field,
        // which is compared as text.
        SortByOrder(docs);
        return docs;
    }

    static void SortByOrder(std::vector<DocEntry>& docs) {
        std::stable_sort(docs.begin(), docs.end(), [](const DocEntry& a, const DocEntry& b) {
            return a.rec.Text(field::kOrder) < b.rec.Text(field::kOrder);
        });
    }

    // The common way from a test on records to a document collection: scan, sort by creation, keep
    // the keys. It checks and clears v itself, so callers may pass theirs on unchecked.
    HRESULT DocumentsWhere(IDispatch** v, const std::function<bool(const std::string&, const Rec&)>& test) {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        std::vector<std::string> keys;
        for (const auto& d : SortedDocuments(store, test)) keys.push_back(d.key);
        return DocumentsOf(Link(), keys).CopyTo(v);
    }

    // A condition on the title reads only the documents of that title, through the title index.
    HRESULT DocumentsMatching(const std::vector<QueryTerm>& terms, IDispatch** v) {
        // The index holds exact titles, so only a term that is neither negated nor
        // case-insensitive can use it. Both callers have checked and cleared v before.
        auto title = std::find_if(terms.begin(), terms.end(),
                                  [](const QueryTerm& t) { return t.field == field::kTitle && !t.negate && !t.noCase; });
        auto matches = [&](const std::string&, const Rec& rec) { return Matches(rec, terms); };
        KB_STORE_OR_FAIL(Link())
        std::string built;
        // Without the mark the index may lack older documents and would miss hits, so the full
        // scan is used.
        if (title == terms.end() || !store->Get(key::kTitleIndexBuilt, built)) return DocumentsWhere(v, matches);
        std::vector<DocEntry> docs;
        const std::string prefix = key::Titles(title->value);
        store->Scan(prefix, [&](const std::string& k, const std::string&) {
            DocEntry d{k.substr(prefix.size()), Rec()};
            // The index only narrows the choice. The record is read again and tested against all
            // terms, which also drops entries whose document is gone or unreadable.
            if (ReadRec(store, key::Doc(d.key), d.rec) && matches(d.key, d.rec)) docs.push_back(std::move(d));
            return true;
        });
        // Index entries come in GUID order; sorting gives the same order as the full scan in
        // DocumentsWhere.
        SortByOrder(docs);
        std::vector<std::string> keys;
        for (const auto& d : docs) keys.push_back(d.key);
        return DocumentsOf(Link(), keys).CopyTo(v);
    }

    HRESULT RecentDocuments(LONG count, const std::wstring& type, IDispatch** v) {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        auto docs = SortedDocuments(store, [&](const std::string&, const Rec& rec) {
            return type.empty() || EqualNoCase(rec.Text(field::kType), type);
        });
        // Newest change first. The sort is stable, so documents with the same modified time stay
        // in creation order.
        std::stable_sort(docs.begin(), docs.end(), [](const DocEntry& a, const DocEntry& b) {
            return a.rec.Number(field::kModified) > b.rec.Number(field::kModified);
        });
        // Zero or a negative count means 50.
        size_t limit = count > 0 ? static_cast<size_t>(count) : 50;
        std::vector<std::string> keys;
        for (size_t i = 0; i < docs.size() && i < limit; ++i) keys.push_back(docs[i].key);
        return DocumentsOf(Link(), keys).CopyTo(v);
    }

    // True for the folder itself and everything below it. The closing slash of the location makes
    // the prefix test exact: "/work/" matches "/work/plans/" but not "/workshop/". The second
    // argument must already be in lower case.
    static bool InFolder(const Rec& rec, const std::wstring& lowerLocation) {
        std::wstring loc = LowerW(NormalizeLocation(rec.Text(field::kLocation)));
        return loc.compare(0, lowerLocation.size(), lowerLocation) == 0;
    }

    HRESULT DocumentsByTags(const std::wstring* folder, IDispatch* tags, IDispatch** v) {
        if (!v) return E_POINTER;
        *v = nullptr;
        ComPtr<IQovTagCollection> coll;
        if (!tags || FAILED(tags->QueryInterface(IID_PPV_ARGS(&coll)))) return E_INVALIDARG;
        std::vector<std::string> wanted;
        LONG count = 0;
        coll->Count(&count);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IDispatch> item;
            std::string k;
            // One item that is not a tag of this engine fails the whole call, since leaving it out
            // would widen the result.
            if (FAILED(coll->Item(i, &item)) || !TagKeyOf(item.Get(), k)) return E_INVALIDARG;
            wanted.push_back(k);
        }
        std::wstring lowerLoc = folder ? LowerW(*folder) : std::wstring();
        return DocumentsWhere(v, [&](const std::string&, const Rec& rec) {
            // An empty tag list finds nothing; the loop below would otherwise accept every
            // document.
            if (wanted.empty() || (folder && !InFolder(rec, lowerLoc))) return false;
            auto has = SplitKeys(rec.Text(field::kTags));
            for (const auto& w : wanted)
                if (std::find(has.begin(), has.end(), w) == has.end()) return false;
            return true;
        });
    }

    // Lists the objects of one kind changed at or after the given time. Documents take the sorted
    // way of DocumentsWhere, the other kinds come in key order.
    HRESULT Objects(const std::wstring& kind, DATE since, IDispatch** v) {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(Link())
        if (EqualNoCase(kind, L"document"))
            return DocumentsWhere(v, [&](const std::string&, const Rec& r) { return r.Number(field::kModified) >= since; });
        const char* prefix = nullptr;
        Factory make = nullptr;
        // Events and folders leave make null because they are built differently in the scan below.
        if (EqualNoCase(kind, L"tag")) prefix = key::kTagPrefix, make = &NewTagD;
        else if (EqualNoCase(kind, L"style")) prefix = key::kStylePrefix, make = &NewStyleD;
        else if (EqualNoCase(kind, L"attachment")) prefix = key::kAttachmentPrefix, make = &NewAttachmentD;
        else if (EqualNoCase(kind, L"event")) prefix = key::kEventPrefix;
        else if (EqualNoCase(kind, L"folder")) prefix = key::kFolderPrefix;
        else return E_INVALIDARG;
        std::vector<ComPtr<IDispatch>> items;
        const size_t n = std::string(prefix).size();
        store->Scan(prefix, [&](const std::string& k, const std::string& bytes) {
            Rec rec;
            if (!Rec::Decode(bytes, rec)) return true;
            // A record without a modified time is judged by its created time.
            double changed = rec.Has(field::kModified) ? rec.Number(field::kModified) : rec.Number(field::kCreated);
            if (changed < since) return true;
            ComPtr<IDispatch> d;
            if (make) make(Link(), k.substr(n)).As(&d);
            else if (prefix == key::kEventPrefix) NewEvent(Link(), k.substr(n)).As(&d);
            else NewFolder(Link(), rec.Text(field::kLocation)).As(&d);
            items.push_back(d);
            return true;
        });
        return CollectionOf(prefix, items, v);
    }

    // Events overlapping [from, to], by start.
    static std::vector<std::string> EventKeys(kb::Store* store, DATE from, DATE to) {
        std::vector<std::pair<double, std::string>> found;
        const size_t n = std::string(key::kEventPrefix).size();
        store->Scan(key::kEventPrefix, [&](const std::string& k, const std::string& bytes) {
            Rec rec;
            if (!Rec::Decode(bytes, rec)) return true;
            // A missing end reads as 0 and is raised to the start, so such an event counts as a
            // moment.
            double start = rec.Number("start"), end = std::max(rec.Number("end"), start);
            // Both borders count. For the range 11 to 12 an event from 10.5 to 11.25 is taken, as
            // 10.5 <= 12 and 11.25 >= 11; one from 10 to 10.75 is not.
            if (start <= to && end >= from) found.emplace_back(start, k.substr(n));
            return true;
        });
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> keys;
        for (const auto& f : found) keys.push_back(f.second);
        return keys;
    }

    // Reads through GetMeta, so the getters built on it share its answers: E_POINTER, E_UNEXPECTED
    // when closed, and S_FALSE with an empty text for a value not set.
    HRESULT InfoValue(const wchar_t* name, BSTR* v) {
        CQovBstr section(kInfo), n(name);
        return GetMeta(section, n, v);
    }
    // Refuses an empty name, and writes through SetMeta, so an empty value removes the entry.
    HRESULT SetInfoValue(const std::wstring& name, const std::wstring& value) {
        if (name.empty()) return E_INVALIDARG;
        CQovBstr section(kInfo), n(name), v(value);
        return SetMeta(section, n, v);
    }

    // Null while no base is open. It is shared with the objects handed out, and Close empties it
    // for all of them.
    std::shared_ptr<KbContext> m_ctx;
};

}  // namespace

HRESULT CreateDatabaseObject(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The local pointer holds the first reference and QueryInterface adds the caller's. If the
    // interface is not supported, the local one is the last and the object goes away on return.
    auto db = Make<CDatabase>();
    return db->QueryInterface(riid, ppv);
}

}  // namespace kbe
