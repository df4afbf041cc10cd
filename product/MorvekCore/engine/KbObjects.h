// The engine's object kinds and the model operations they share.
#pragma once

#include "product/MorvekCore/engine/KbCommon.h"

namespace kbe {

// A snapshot list of objects of one element interface.
template <class CollItf, class ElemItf>
class KbCollection : public KbObject<CollItf> {
public:
    void Push(const ComPtr<IDispatch>& item) { m_items.push_back(item); }
    template <class T>
    void PushObject(const ComPtr<T>& item) {
        ComPtr<IDispatch> d;
        if (item && SUCCEEDED(item.As(&d))) m_items.push_back(d);
    }
    const std::vector<ComPtr<IDispatch>>& Items() const { return m_items; }

    STDMETHODIMP Clear() override {
        m_items.clear();
        return S_OK;
    }
    STDMETHODIMP Item(LONG index, IDispatch** item) override {
        if (!item) return E_POINTER;
        *item = nullptr;
        if (index < 0 || static_cast<size_t>(index) >= m_items.size()) return E_INVALIDARG;
        return m_items[index].CopyTo(item);
    }
    STDMETHODIMP Count(LONG* count) override {
        if (!count) return E_POINTER;
        *count = static_cast<LONG>(m_items.size());
        return S_OK;
    }
    STDMETHODIMP Add(IDispatch* item) override {
        if (!item) return E_INVALIDARG;
        ComPtr<ElemItf> typed;
        if (FAILED(item->QueryInterface(__uuidof(ElemItf), reinterpret_cast<void**>(typed.GetAddressOf()))))
            return E_INVALIDARG;
        m_items.emplace_back(item);
        return S_OK;
    }

private:
    std::vector<ComPtr<IDispatch>> m_items;
};

using FolderCollection = KbCollection<IQovFolderCollection, IQovFolder>;
using DocumentCollection = KbCollection<IQovDocumentCollection, IQovDocument>;
using TagCollection = KbCollection<IQovTagCollection, IQovTag>;
using StyleCollection = KbCollection<IQovStyleCollection, IQovStyle>;
using AttachmentCollection = KbCollection<IQovDocumentAttachmentCollection, IQovDocumentAttachment>;
using ParamCollection = KbCollection<IQovDocumentParamCollection, IQovDocumentParam>;
using EventCollection = KbCollection<IQovCalendarEventCollection, IQovCalendarEvent>;
using TodoItemCollection = KbCollection<IQovTodoItemCollection, IQovTodoItem>;

// Objects of an open knowledge base; each reads the store on every call, so it sees other processes'
// commits.
ComPtr<IQovFolder> NewFolder(const KbLink& link, const std::wstring& location);
ComPtr<IQovDocument> NewDocument(const KbLink& link, const std::string& guidKey);
ComPtr<IQovTag> NewTag(const KbLink& link, const std::string& guidKey);
ComPtr<IQovStyle> NewStyle(const KbLink& link, const std::string& guidKey);
ComPtr<IQovDocumentAttachment> NewAttachment(const KbLink& link, const std::string& guidKey);
ComPtr<IQovDocumentParam> NewParam(const std::wstring& name, const std::wstring& value);
ComPtr<IQovCalendarEvent> NewEvent(const KbLink& link, const std::string& guidKey);

// Creatable objects.
HRESULT CreateDatabaseObject(REFIID riid, void** ppv);
ComPtr<IQovTodoItem> NewTodoItem();
ComPtr<TodoItemCollection> NewTodoItemCollection();

// Documents as a collection, in the given order.
ComPtr<IDispatch> DocumentsOf(const KbLink& link, const std::vector<std::string>& guidKeys);

// Identity of objects passed in (any implementation of the interface will do).
bool DocumentKeyOf(IDispatch* object, std::string& guidKey);
bool FolderLocationOf(IDispatch* object, std::wstring& location);
bool TagKeyOf(IDispatch* object, std::string& guidKey);
bool StyleKeyOf(IDispatch* object, std::string& guidKey);

// Folder records for every level of a location that has none yet.
void EnsureFolders(kb::View& view, kb::Store::Batch& batch, const std::wstring& location);
// A new document in a location (its folders made), in one commit.
HRESULT CreateDocumentRecord(kb::Store* store, const std::wstring& location, const std::wstring& title,
                             const std::wstring& type, std::string& guidKey);
// The same with a given GUID text; fails when a document has it already.
HRESULT CreateDocumentRecordWithGuid(kb::Store* store, const std::wstring& guid, const std::wstring& location,
                                     const std::wstring& title, const std::wstring& type);
// Erases a document and everything hanging off it.
HRESULT DeleteDocumentRecord(kb::Store* store, const std::string& guidKey);
// The documents directly in a location, in creation order.
void DocumentsInLocation(kb::Store* store, const std::wstring& location, std::vector<std::string>& guidKeys);
// The folders one level below a location ("/" for the roots), in name order.
ComPtr<IDispatch> FoldersBelow(const KbLink& link, const std::wstring& location);
// Tags whose parent is the given key (empty: the top-level tags).
ComPtr<IDispatch> TagsBelow(const KbLink& link, const std::string& parentKey);
HRESULT CreateTagRecord(kb::Store* store, const std::wstring& name, const std::wstring& text,
                        const std::string& parentKey, std::string& guidKey);
// Every document record, in key order; visit returns false to stop.
void ScanDocuments(kb::Store* store, const std::function<bool(const std::string& guidKey, const Rec& rec)>& visit);

// Todo items in stored form (sub-items included), read from and written to any collection, to the
// depth of MORVEK_TODO_MAX_LEVELS; a deeper tree, or a failing call on an item, fails whole with the
// reason in error (and a log line).
HRESULT EncodeTodoItems(IDispatch* collection, std::string& bytes, std::wstring& error);
ComPtr<TodoItemCollection> DecodeTodoItems(const std::string& bytes, std::wstring& error);
// Moves the done top-level items of one stored list to the end of another.
bool MoveDoneTodoItems(std::string& source, std::string& target);

// Document field names in records.
namespace field {
inline const char* kGuid = "guid";
inline const char* kTitle = "title";
inline const char* kLocation = "loc";
inline const char* kType = "type";
inline const char* kFileType = "ftype";
inline const char* kUrl = "url";
inline const char* kAuthor = "author";
inline const char* kStyle = "style";
inline const char* kTags = "tags";  // lower-case GUID keys joined by ";"
inline const char* kCreated = "created";
inline const char* kModified = "modified";
inline const char* kOrder = "order";  // its location-index position
inline const char* kName = "name";
inline const char* kText = "text";
inline const char* kParent = "parent";
inline const char* kValue = "value";
inline const char* kStamp = "stamp";  // the number of the last commit that changed it
}  // namespace field

// Gives a record the number of the commit being built: a document's change stamp.
void Stamp(const kb::View& view, Rec& rec);
// Under an update: the document's record stamped and written again (its parameters, attachments or
// items changed); kNotFound when there is no such document.
HRESULT StampDocument(kb::View& view, kb::Store::Batch& batch, const std::string& guidKey);

std::vector<std::string> SplitKeys(const std::wstring& joined);

}  // namespace kbe
