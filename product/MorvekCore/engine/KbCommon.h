// Shared pieces of the engine's objects: the COM base, argument and result helpers, the record format
// that every stored object uses, and the key scheme.
#pragma once

#include "contracts/MorvekCoreInterfaces.h"
#include "product/MorvekCore/store/KbStore.h"
#include "winlayer/com.h"
#include "winlayer/comobject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kbe {

// Live objects of the DLL, for DllCanUnloadNow.
void ObjectCreated();
void ObjectDestroyed();
LONG LiveObjects();

struct KbLiveCount {
    static void Created() { ObjectCreated(); }
    static void Destroyed() { ObjectDestroyed(); }
};

// IUnknown and a do-nothing IDispatch for an object of one interface (callers use the vtable).
template <class Itf>
using KbObject = CQovComDispatch<Itf, KbLiveCount>;

#define KB_RESERVED(n) STDMETHODIMP Reserved##n() override { return E_NOTIMPL; }

// A new object with one reference held by the result.
template <class T, class... A>
ComPtr<T> Make(A&&... args) {
    // Not ComPtr::Attach: MinGW's adds a reference of its own.
    T* raw = new T(std::forward<A>(args)...);
    raw->AddRef();
    ComPtr<T> p;
    *p.GetAddressOf() = raw;
    return p;
}

// Arguments: a null BSTR is an empty text.
inline std::wstring In(BSTR s) { return s ? std::wstring(s, ::SysStringLen(s)) : std::wstring(); }
inline bool Flag(VARIANT_BOOL b) { return b != VARIANT_FALSE; }
inline VARIANT_BOOL VBool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

HRESULT OutText(BSTR* out, const std::wstring& text);
template <class T>
HRESULT OutObject(IDispatch** out, const ComPtr<T>& object) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!object) return S_FALSE;
    return object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}
// A string list: VARIANT holding a SAFEARRAY of VARIANT(BSTR).
HRESULT OutList(VARIANT* out, const std::vector<std::wstring>& items);

// Texts.
std::string U8(const std::wstring& s);
std::wstring W(const std::string& s);
std::wstring LowerW(const std::wstring& s);
std::string Lower8(const std::wstring& s);  // lower-cased, UTF-8
bool EqualNoCase(const std::wstring& a, const std::wstring& b);
std::wstring NewGuidText();  // "{XXXXXXXX-XXXX-...}", upper case
// A GUID text as it appears in keys: lower case, braces added when missing.
std::string GuidKey(const std::wstring& guid);
DATE NowDate();
// A position that grows with time, for keys that keep creation order.
std::string TimeOrderKey();

// A stored object: named fields, each a byte string; unknown fields survive a rewrite.
class Rec {
public:
    static bool Decode(const std::string& bytes, Rec& rec);
    std::string Encode() const;

    std::wstring Text(const char* name) const;
    void SetText(const char* name, const std::wstring& value);
    double Number(const char* name, double def = 0) const;
    void SetNumber(const char* name, double value);
    long long Int(const char* name, long long def = 0) const;
    void SetInt(const char* name, long long value);
    bool Has(const char* name) const { return m_fields.count(name) != 0; }
    void Remove(const char* name) { m_fields.erase(name); }

private:
    std::map<std::string, std::string> m_fields;
};

// Files beside the store (document HTML copies, attachments): replaced atomically and flushed.
bool WriteFileAtomic(const std::wstring& path, const std::string& bytes);
bool ReadWholeFile(const std::wstring& path, std::string& bytes);
bool EnsureFolder(const std::wstring& folder);  // every level; the folder ends with a backslash

// Keys. Texts in keys are UTF-8 with the bytes 0 and 1 escaped, so that 0 can separate parts.
std::string KeyPart(const std::wstring& text);
namespace key {
std::string Meta(const std::wstring& section, const std::wstring& name);
std::string MetaSection(const std::wstring& section);  // prefix of every key of a section
std::string Folder(const std::wstring& location);        // "fold/" + lower location
inline const char* kFolderPrefix = "fold/";
std::string FolderSetting(const std::wstring& location, const std::wstring& section, const std::wstring& name);
std::string Doc(const std::string& guidKey);
inline const char* kDocPrefix = "doc/";
std::string LocationIndex(const std::wstring& location);  // prefix; + TimeOrderKey + guid key
std::string Body(const std::string& guidKey);
inline const char* kBodyPrefix = "body/";
std::string Param(const std::string& guidKey, const std::wstring& name);
std::string Params(const std::string& guidKey);
std::string Todo(const std::string& guidKey);
std::string Tag(const std::string& guidKey);
inline const char* kTagPrefix = "tag/";
std::string Style(const std::string& guidKey);
inline const char* kStylePrefix = "sty/";
std::string Attachment(const std::string& guidKey);
inline const char* kAttachmentPrefix = "att/";
std::string DocAttachments(const std::string& docKey);  // prefix; + attachment guid key
std::string Event(const std::string& guidKey);
inline const char* kEventPrefix = "evt/";
std::string Day(const std::wstring& dateText);  // the one document last given the date
// Every document of a date: prefix + guid key, so that the lowest GUID comes first.
std::string DayDocs(const std::wstring& dateText);
// Documents by exact title: prefix + guid key, kept by every commit that writes document records.
std::string Titles(const std::wstring& title);
inline const char* kTitleIndexBuilt = "idx/title";  // present once every document is in the index
}  // namespace key

// The title index entries for the document records the batch writes, added to it. Under the lock:
// the view is the state the batch is applied to.
void IndexTitles(kb::View& view, kb::Store::Batch& batch);
// Once per knowledge base: enters the documents written before the index existed.
bool BuildTitleIndex(kb::Store* store, std::wstring& error);

// The pieces between separators, empty ones dropped.
std::vector<std::wstring> SplitNonEmpty(const std::wstring& text, const wchar_t* separators);

// Locations: "/A/B/". Normalised: backslashes to slashes, one slash between names, slashes around.
std::wstring NormalizeLocation(const std::wstring& location);
std::vector<std::wstring> LocationNames(const std::wstring& location);
std::wstring ParentLocation(const std::wstring& location);  // empty for a root
std::wstring LocationLeaf(const std::wstring& location);

// One open knowledge base, shared by the database object and every object it hands out; after Close
// the store is gone and every object answers E_UNEXPECTED.
struct KbContext {
    ~KbContext();
    std::unique_ptr<kb::Store> store;
    std::wstring path;  // ends with a backslash
};

// What each object of a knowledge base holds: its database (for get_Database) and the context.
struct KbLink {
    ComPtr<IQovDatabase> db;
    std::shared_ptr<KbContext> ctx;
    kb::Store* Store() const { return ctx && ctx->store && ctx->store->IsOpen() ? ctx->store.get() : nullptr; }
};

#define KB_STORE_OR_FAIL(link)          \
    kb::Store* store = (link).Store();  \
    if (!store) return E_UNEXPECTED;

// A failure with its text for the caller's GetErrorInfo.
HRESULT Failure(HRESULT hr, const std::wstring& text);
// Commit helpers: E_FAIL (with the store's reason) when the store refuses. A failure abandons the
// open transaction.
HRESULT CommitBatch(kb::Store* store, const kb::Store::Batch& batch);
// Both keep the title index.
// Read-modify-write under the store's lock: fn's failure commits nothing and is the result.
HRESULT UpdateStore(kb::Store* store, const std::function<HRESULT(kb::View&, kb::Store::Batch&)>& fn);
// After a refused write outside a transaction: when the folder holds another journal than the one
// opened, the knowledge base is opened again in place. True when it was.
bool ReopenIfReplaced(kb::Store* store);
// How often ReopenIfReplaced opened that store again.
LONG ReopenCount(kb::Store* store);
// A stored record; false when missing or unreadable.
bool ReadRec(kb::Store* store, const std::string& key, Rec& rec);
bool ReadRec(kb::View& view, const std::string& key, Rec& rec);

// What every read answers for a value the store holds but cannot read back: never "missing" or empty.
inline const HRESULT kUnreadableValue = HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
// One stored value: S_OK; S_FALSE when there is none; kUnreadableValue, with one log line and the
// caller's error text naming the document or value, when it cannot be read. Empty unless S_OK.
HRESULT FetchValue(kb::Store* store, const std::string& key, std::string& value);
HRESULT FetchValue(const kb::View& view, const std::string& key, std::string& value);
// The same for a record: one that does not decode is unreadable too.
HRESULT FetchRec(kb::Store* store, const std::string& key, Rec& rec);
// Whether the store has the key, readable or not: a value that cannot be read is never written over
// as if it were missing.
bool Holds(const kb::View& view, const std::string& key);
bool Holds(kb::Store* store, const std::string& key);
// What the user is told a key holds: the document it belongs to by title where there is one.
std::wstring DescribeKey(kb::Store* store, const std::string& key);
// A rewrite of the journal carries a value it cannot read over as it is: the store says which keys,
// under its lock, and the engine tells each once (a log line naming the document) after the write
// that ran the rewrite, once the store is free to read the document's title. Forget: at close.
void WatchDamage(kb::Store* store);
void TellDamage(kb::Store* store);
void ForgetDamage(kb::Store* store);
// The engine's log: the debug output.
void LogLine(const std::wstring& text);

}  // namespace kbe
