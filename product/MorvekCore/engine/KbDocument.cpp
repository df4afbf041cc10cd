// A document: its record, body, parameters, todo items and attachments live under separate keys, so
// that each change commits only itself.
#include "product/MorvekCore/engine/KbStored.h"

#include "winlayer/strings.h"

namespace kbe {

namespace {

// Tags are dropped before entities are decoded, so text such as "&lt;b&gt;" survives as a literal
// "<b>" and is not stripped as markup.
std::wstring HtmlToText(const std::wstring& html) {
    std::wstring out;
    bool inTag = false;
    // A small two-state scan: '<' turns copying off, '>' turns it back on, and neither character
    // is copied itself. Line breaks in the source outside tags are kept, and no tag adds one.
    for (wchar_t c : html) {
        if (c == L'<') inTag = true;
        else if (c == L'>') inTag = false;
        else if (!inTag) out.push_back(c);
    }
    // The order matters: "&amp;" has to be last. For "&amp;lt;" the earlier passes find nothing
    // and the last one gives "&lt;", which is what the author typed. With "&amp;" first, the same
    // input would be decoded twice and end as "<".
    static const std::pair<const wchar_t*, const wchar_t*> entities[] = {
        {L"&nbsp;", L" "}, {L"&lt;", L"<"}, {L"&gt;", L">"}, {L"&quot;", L"\""}, {L"&#39;", L"'"}, {L"&amp;", L"&"}};
    for (const auto& [from, to] : entities) wstr::ReplaceAll(out, from, to);
    return out;
}

// Builds the exact bytes of an .htm file. A body with no "<html" in any letter case is treated as
// a fragment and wrapped in a minimal page that declares UTF-8; a full page is left as it stands.
std::string HtmlFileBytes(const std::wstring& html) {
    std::string body = U8(html);
    if (wstr::FindNoCase(html, L"<html") == std::wstring::npos)
        body = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head><body>" +
               body + "</body></html>";
    // The UTF-8 byte order mark goes in front in both cases, so a full page that declares no
    // charset can still be read as UTF-8.
    return "\xEF\xBB\xBF" + body;
}

// One document seen through its key. The methods go back to the store for their data, and those
// that change several keys queue them in a single UpdateStore call, so that the record and what
// hangs on it change together.
class CDocument : public CStored<IQovDocument> {
public:
    CDocument(const KbLink& link, const std::string& guidKey) : CStored(link, key::Doc(guidKey)), m_key(guidKey) {}

    STDMETHODIMP get_GUID(BSTR* v) override { return TextField(v, field::kGuid); }
    STDMETHODIMP get_Title(BSTR* v) override { return TextField(v, field::kTitle); }
    STDMETHODIMP put_Title(BSTR v) override { return SetTextField(field::kTitle, In(v)); }
    STDMETHODIMP get_Tags(IDispatch** v) override {
        if (!v) return E_POINTER;
        Rec rec;
        HRESULT hr = Read(rec);
        if (FAILED(hr)) return hr;
        auto coll = Make<TagCollection>();
        std::string ignored;
        // The record holds tag keys only. A key whose tag record is no longer in the store is
        // passed over, so the collection can be shorter than the stored list.
        for (const auto& k : SplitKeys(rec.Text(field::kTags)))
            if (m_link.Store()->Get(key::Tag(k), ignored)) coll->PushObject(NewTag(m_link, k));
        return OutObject(v, coll);
    }
    STDMETHODIMP AddTag(IDispatch* tag) override { return ChangeTag(tag, true); }
    STDMETHODIMP RemoveTag(IDispatch* tag) override { return ChangeTag(tag, false); }
    STDMETHODIMP get_Location(BSTR* v) override { return TextField(v, field::kLocation); }
    STDMETHODIMP get_DateCreated(DATE* v) override { return DateField(v, field::kCreated); }
    STDMETHODIMP get_DateModified(DATE* v) override { return DateField(v, field::kModified); }
    // Hands out the path of a file named after the document's GUID in the Documents folder,
    // bringing that file in line with the stored body first.
    STDMETHODIMP get_FileName(BSTR* v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        Rec rec;
        std::wstring body;
        // The file is a copy made on demand: the store holds the body, and one it cannot read is no file.
        HRESULT hr = Body(body, &rec);
        if (FAILED(hr)) return hr;
        std::wstring folder = m_link.ctx->path + L"Documents\\";
        std::wstring file = folder + rec.Text(field::kGuid) + L".htm";
        std::string want = HtmlFileBytes(body), have;
        // The file is compared by content and rewritten only when it is absent, unreadable or
        // different, so repeated calls on an unchanged document leave it alone.
        if (!ReadWholeFile(file, have) || have != want) {
            EnsureFolder(folder);
            WriteFileAtomic(file, want);
        }
        return OutText(v, file);
    }
    STDMETHODIMP get_Style(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        Rec rec;
        HRESULT hr = Read(rec);
        if (FAILED(hr)) return hr;
        std::string k = U8(rec.Text(field::kStyle)), ignored;
        // No style set and a style whose record is gone look the same to the caller: S_FALSE with
        // a null object.
        if (k.empty() || !m_link.Store()->Get(key::Style(k), ignored)) return S_FALSE;
        return OutObject(v, NewStyle(m_link, k));
    }
    STDMETHODIMP put_Style(IDispatch* style) override {
        std::string k;
        // A null style is valid and clears the field, since k then stays empty; an object that
        // yields no style key is refused.
        if (style && !StyleKeyOf(style, k)) return E_INVALIDARG;
        return SetTextField(field::kStyle, W(k));
    }
    STDMETHODIMP get_URL(BSTR* v) override { return TextField(v, field::kUrl); }
    STDMETHODIMP put_URL(BSTR v) override { return SetTextField(field::kUrl, In(v)); }
    STDMETHODIMP get_Author(BSTR* v) override { return TextField(v, field::kAuthor); }
    STDMETHODIMP put_Author(BSTR v) override { return SetTextField(field::kAuthor, In(v)); }
    KB_RESERVED(23)
    STDMETHODIMP get_Type(BSTR* v) override { return TextField(v, field::kType); }
    STDMETHODIMP put_Type(BSTR v) override { return SetTextField(field::kType, In(v)); }
    STDMETHODIMP get_FileType(BSTR* v) override { return TextField(v, field::kFileType); }
    STDMETHODIMP put_FileType(BSTR v) override { return SetTextField(field::kFileType, In(v)); }
    STDMETHODIMP get_Attachments(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        Rec rec;
        HRESULT hr = Read(rec);
        if (FAILED(hr)) return hr;
        auto coll = Make<AttachmentCollection>();
        std::string prefix = key::DocAttachments(m_key);
        // The index keys are the prefix followed by the attachment key, with an empty value, so
        // cutting off the prefix gives the key to open. AddAttachment must keep writing them in
        // that form.
        m_link.Store()->Scan(prefix, [&](const std::string& k, const std::string&) {
            coll->PushObject(NewAttachment(m_link, k.substr(prefix.size())));
            return true;
        });
        return OutObject(v, coll);
    }
    // Copies the source file into a folder of its own first and records it second. The early read
    // makes a missing document fail before anything is put on disk.
    STDMETHODIMP AddAttachment(BSTR sourceFile, IDispatch** attachment) override {
        if (!attachment) return E_POINTER;
        *attachment = nullptr;
        Rec rec;
        HRESULT hr = Read(rec);
        if (FAILED(hr)) return hr;
        std::wstring source = In(sourceFile);
        std::string bytes;
        if (source.empty() || !ReadWholeFile(source, bytes)) return E_INVALIDARG;
        // For "C:\in\a.pdf" the last separator is at index 5, so the name is "a.pdf" from index 6.
        // With no separator, npos + 1 wraps to 0 and the whole text is the name.
        std::wstring name = source.substr(source.find_last_of(L"\\/") + 1);
        std::wstring guid = NewGuidText();
        std::string attKey = GuidKey(guid);
        // A fresh GUID names the folder, so two attachments with the same file name do not
        // overwrite each other.
        std::wstring folder = m_link.ctx->path + L"Attachments\\" + guid + L"\\";
        std::wstring file = folder + name;
        if (!EnsureFolder(folder) || !WriteFileAtomic(file, bytes)) return E_FAIL;
        Rec att;
        att.SetText(field::kGuid, guid);
        att.SetText(field::kName, name);
        // The link is kept both ways: this field leads from the attachment to its document, and
        // the DocAttachments key leads from the document to the attachment.
        att.SetText("doc", W(m_key));
        att.SetText("file", file);
        att.SetNumber(field::kModified, NowDate());
        // The document may have gone since it was read: its records and the new one are checked and
        // written under one lock.
        hr = UpdateStore(m_link.Store(), [&](kb::View& view, kb::Store::Batch& batch) {
            HRESULT stamped = StampDocument(view, batch, m_key);
            if (FAILED(stamped)) return stamped;
            batch.Put(key::Attachment(attKey), att.Encode());
            batch.Put(key::DocAttachments(m_key) + attKey, std::string());
            return S_OK;
        });
        // The store kept no record, so the copy is taken back. The file must go first, because
        // RemoveDirectoryW removes only an empty folder.
        if (FAILED(hr)) {
            ::DeleteFileW(file.c_str());
            ::RemoveDirectoryW(folder.c_str());
            return hr;
        }
        return OutObject(attachment, NewAttachment(m_link, attKey));
    }
    STDMETHODIMP Delete() override {
        KB_STORE_OR_FAIL(m_link)
        return DeleteDocumentRecord(store, m_key);
    }
    // Moves the document by swapping its entry in the location index and rewriting its record in
    // one update. The root "/" is refused as a target.
    STDMETHODIMP MoveTo(IDispatch* folder) override {
        std::wstring loc;
        if (!FolderLocationOf(folder, loc) || loc == L"/") return E_INVALIDARG;
        KB_STORE_OR_FAIL(m_link)
        return UpdateStore(store, [&](kb::View& view, kb::Store::Batch& batch) {
            Rec rec, folderRec;
            if (!ReadRec(view, key::Doc(m_key), rec)) return kNotFound;
            std::string order = U8(rec.Text(field::kOrder));
            // The index key is location, order and document key joined. It must be built from the
            // old location, before the record is changed, or the old entry would stay behind.
            // Erase also comes before the Put below, since a move to the same folder names the
            // same key twice.
            batch.Erase(key::LocationIndex(rec.Text(field::kLocation)) + order + m_key);
            EnsureFolders(view, batch, loc);
            // The record takes the location text held by the folder's own record, and loc only if
            // the view has none. The index entry is built from loc, so LocationIndex has to give
            // the same key for both texts: the next move erases by the record's text.
            std::wstring stored = ReadRec(view, key::Folder(loc), folderRec) ? folderRec.Text(field::kLocation) : loc;
            rec.SetText(field::kLocation, stored);
            rec.SetNumber(field::kModified, NowDate());
            // The stamp goes into rec, so it has to be set before the record is encoded.
            Stamp(view, rec);
            batch.Put(key::LocationIndex(loc) + order + m_key, std::string());
            batch.Put(key::Doc(m_key), rec.Encode());
            return S_OK;
        });
    }
    STDMETHODIMP get_ChangeStamp(LONGLONG* v) override { return IntField(v, field::kStamp); }
    KB_RESERVED(33) KB_RESERVED(34) KB_RESERVED(35) KB_RESERVED(36) KB_RESERVED(37)
    KB_RESERVED(38) KB_RESERVED(39) KB_RESERVED(40) KB_RESERVED(41) KB_RESERVED(42) KB_RESERVED(43)
    KB_RESERVED(44) KB_RESERVED(45) KB_RESERVED(46) KB_RESERVED(47) KB_RESERVED(48) KB_RESERVED(49)
    KB_RESERVED(50) KB_RESERVED(51) KB_RESERVED(52) KB_RESERVED(53) KB_RESERVED(54) KB_RESERVED(55)
    STDMETHODIMP GetParam(BSTR name, BSTR* value) override {
        if (!value) return E_POINTER;
        *value = nullptr;
        KB_STORE_OR_FAIL(m_link)
        Rec p;
        HRESULT found = FetchRec(store, key::Param(m_key, In(name)), p);
        if (FAILED(found)) return found;
        HRESULT hr = OutText(value, found == S_OK ? p.Text(field::kValue) : std::wstring());
        return FAILED(hr) ? hr : found;
    }
    // An empty value removes the parameter, and an empty name is refused. Either way the document
    // is stamped as changed.
    STDMETHODIMP SetParam(BSTR name, BSTR value) override {
        KB_STORE_OR_FAIL(m_link)
        std::wstring n = In(name), v = In(value);
        if (n.empty()) return E_INVALIDARG;
        const std::string k = key::Param(m_key, n);
        // Checked and written under one lock: a document deleted meanwhile gets no orphan parameter,
        // and the day index follows the date another process may have just changed.
        return UpdateStore(store, [&](kb::View& view, kb::Store::Batch& batch) {
            HRESULT hr = StampDocument(view, batch, m_key);
            if (FAILED(hr)) return hr;
            if (v.empty()) {
                batch.Erase(k);
            } else {
                Rec p;
                p.SetText(field::kName, n);
                p.SetText(field::kValue, v);
                batch.Put(k, p.Encode());
            }
            // The daily todo document of a date is found through this parameter.
            if (EqualNoCase(n, L"todolist_date")) {
                Rec old;
                std::string owner;
                // This read must give the value from before this call, although the new one is
                // already queued in the batch. It is the old date whose index entries have to go.
                if (ReadRec(view, k, old)) {
                    // The day entry is erased only if this document still owns it. Say A and then
                    // B take the same day: Day names B and DayDocs lists both. Clearing the date
                    // on A then removes A from DayDocs and leaves B as the owner.
                    if (view.Get(key::Day(old.Text(field::kValue)), owner) && owner == m_key)
                        batch.Erase(key::Day(old.Text(field::kValue)));
                    batch.Erase(key::DayDocs(old.Text(field::kValue)) + m_key);
                }
                // The new entries are queued after the erasures, so setting the same date again
                // ends with them present. The latest document to take a date becomes its owner.
                if (!v.empty()) {
                    batch.Put(key::Day(v), m_key);
                    batch.Put(key::DayDocs(v) + m_key, std::string());
                }
            }
            return S_OK;
        });
    }
    STDMETHODIMP get_Params(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(m_link)
        auto coll = Make<ParamCollection>();
        store->Scan(key::Params(m_key), [&](const std::string&, const std::string& bytes) {
            Rec p;
            // A parameter record that does not decode is left out, and the rest are still listed.
            if (Rec::Decode(bytes, p)) coll->PushObject(NewParam(p.Text(field::kName), p.Text(field::kValue)));
            return true;
        });
        return OutObject(v, coll);
    }
    STDMETHODIMP get_Folder(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        Rec rec;
        HRESULT hr = Read(rec);
        if (FAILED(hr)) return hr;
        return OutObject(v, NewFolder(m_link, rec.Text(field::kLocation)));
    }
    KB_RESERVED(60) KB_RESERVED(61) KB_RESERVED(62) KB_RESERVED(63) KB_RESERVED(64) KB_RESERVED(65)
    STDMETHODIMP get_Database(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(m_link)
        return OutObject(v, m_link.db);
    }
    // Writes the same bytes as the file behind get_FileName, but to a path the caller picks. The
    // second argument is not used.
    STDMETHODIMP SaveToHtml(BSTR fileName, LONG) override {
        std::wstring file = In(fileName);
        if (file.empty()) return E_INVALIDARG;
        std::wstring html;
        HRESULT hr = Body(html);
        if (FAILED(hr)) return hr;
        return WriteFileAtomic(file, HtmlFileBytes(html)) ? S_OK : E_FAIL;
    }
    STDMETHODIMP GetText(LONG, BSTR* text) override {
        if (!text) return E_POINTER;
        *text = nullptr;
        std::wstring html;
        HRESULT hr = Body(html);
        if (FAILED(hr)) return hr;
        return OutText(text, HtmlToText(html));
    }
    KB_RESERVED(69) KB_RESERVED(70) KB_RESERVED(71) KB_RESERVED(72) KB_RESERVED(73) KB_RESERVED(74)
    KB_RESERVED(75) KB_RESERVED(76) KB_RESERVED(77) KB_RESERVED(78) KB_RESERVED(79)
    STDMETHODIMP GetBody(BSTR* html) override {
        if (!html) return E_POINTER;
        *html = nullptr;
        std::wstring body;
        HRESULT hr = Body(body);
        return FAILED(hr) ? hr : OutText(html, body);
    }
    // The body and the record with its new date and stamp go into one batch, so a reader does not
    // meet a new body under an old stamp. A document that is gone gets no body.
    STDMETHODIMP SetBody(BSTR html, LONG) override {
        KB_STORE_OR_FAIL(m_link)
        std::string body = U8(In(html));
        return UpdateStore(store, [&](kb::View& view, kb::Store::Batch& batch) {
            Rec rec;
            if (!ReadRec(view, key::Doc(m_key), rec)) return kNotFound;
            rec.SetNumber(field::kModified, NowDate());
            Stamp(view, rec);
            batch.Put(key::Doc(m_key), rec.Encode());
            batch.Put(key::Body(m_key), body);
            return S_OK;
        });
    }
    KB_RESERVED(82) KB_RESERVED(83) KB_RESERVED(84) KB_RESERVED(85) KB_RESERVED(86) KB_RESERVED(87)
    KB_RESERVED(88) KB_RESERVED(89) KB_RESERVED(90) KB_RESERVED(91)
    STDMETHODIMP get_Event(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        KB_STORE_OR_FAIL(m_link)
        std::string ignored;
        if (!store->Get(key::Event(m_key), ignored)) return S_FALSE;
        return OutObject(v, NewEvent(m_link, m_key));
    }
    KB_RESERVED(93)
    STDMETHODIMP get_TodoItems(IDispatch** v) override {
        if (!v) return E_POINTER;
        *v = nullptr;
        Rec rec;
        HRESULT hr = Read(rec);
        if (FAILED(hr)) return hr;
        std::string bytes;
        std::wstring error;
        // Only a list never stored is empty: one that cannot be read, or is damaged, is a failure.
        hr = FetchValue(m_link.Store(), key::Todo(m_key), bytes);
        if (FAILED(hr)) return hr;
        auto coll = DecodeTodoItems(bytes, error);
        if (!coll) return Failure(E_FAIL, error);
        return OutObject(v, coll);
    }
    STDMETHODIMP put_TodoItems(IDispatch* items) override {
        KB_STORE_OR_FAIL(m_link)
        std::string bytes;
        std::wstring error;
        // The list is encoded before the update starts, so items that cannot be encoded fail with
        // their error text and leave the store untouched.
        HRESULT hr = EncodeTodoItems(items, bytes, error);
        if (FAILED(hr)) return Failure(hr, error);
        return UpdateStore(store, [&](kb::View& view, kb::Store::Batch& batch) {
            Rec rec;
            if (!ReadRec(view, key::Doc(m_key), rec)) return kNotFound;
            rec.SetNumber(field::kModified, NowDate());
            Stamp(view, rec);
            batch.Put(key::Doc(m_key), rec.Encode());
            batch.Put(key::Todo(m_key), bytes);
            return S_OK;
        });
    }

private:
    // A body never stored is empty; one the store cannot read is a failure, never an empty text.
    HRESULT Body(std::wstring& html, Rec* record = nullptr) {
        Rec rec;
        HRESULT hr = Read(record ? *record : rec);
        if (FAILED(hr)) return hr;
        std::string bytes;
        hr = FetchValue(m_link.Store(), key::Body(m_key), bytes);
        if (FAILED(hr)) return hr;
        html = W(bytes);
        return S_OK;
    }
    // Shared by AddTag and RemoveTag. The list is read, changed and written inside one update, so
    // changes made by two callers at once do not overwrite each other.
    HRESULT ChangeTag(IDispatch* tag, bool add) {
        std::string k;
        if (!TagKeyOf(tag, k)) return E_INVALIDARG;
        KB_STORE_OR_FAIL(m_link)
        return UpdateStore(store, [&](kb::View& view, kb::Store::Batch& batch) {
            Rec rec;
            std::string ignored;
            if (!ReadRec(view, key::Doc(m_key), rec)) return kNotFound;
            // Only adding requires the tag record to exist; a key left behind by a deleted tag can
            // still be removed.
            if (add && !view.Get(key::Tag(k), ignored)) return E_INVALIDARG;
            std::vector<std::string> tags = SplitKeys(rec.Text(field::kTags)), kept;
            bool had = false;
            // Splits off every copy of the tag, so removing "a" from "a;b;a" leaves "b".
            for (const auto& t : tags) {
                if (t == k) had = true;
                else kept.push_back(t);
            }
            // Equal flags mean there is nothing to do: adding a tag already held, or removing one
            // that is not. It returns before anything is queued, so the date and stamp stay as
            // they were.
            if (add == had) return S_FALSE;
            if (add) kept.push_back(k);
            std::string joined;
            // The separator is added only between keys: "a" and "b" plus a new "c" give "a;b;c",
            // and removing the last tag gives empty text.
            for (const auto& t : kept) joined += (joined.empty() ? "" : ";") + t;
            rec.SetText(field::kTags, W(joined));
            rec.SetNumber(field::kModified, NowDate());
            Stamp(view, rec);
            batch.Put(key::Doc(m_key), rec.Encode());
            return S_OK;
        });
    }

    // The bare key, without the prefix of any record kind. It also serves as the value of a Day
    // entry, where SetParam compares it to find the owner.
    std::string m_key;
};

}  // namespace

// Does not itself look the document up: a key with no record still gives an object, and its
// methods report the missing document when they read the record.
ComPtr<IQovDocument> NewDocument(const KbLink& link, const std::string& guidKey) {
    return Make<CDocument>(link, guidKey);
}

}  // namespace kbe
