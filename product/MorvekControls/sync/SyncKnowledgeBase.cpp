#include "product/MorvekControls/sync/SyncKnowledgeBase.h"

#include <vector>

#include "foundation/QovMd5.h"
#include "foundation/QovPath.h"
#include "kbclient/MorvekCollections.h"
#include "kbclient/MorvekPrograms.h"
#include "product/MorvekControls/sync/SyncTestHold.h"
#include "winlayer/strings.h"

namespace {

std::wstring Text(IQovDocument* doc, HRESULT (STDMETHODCALLTYPE IQovDocument::*get)(BSTR*), bool& ok) {
    CQovBstr value;
    if (FAILED((doc->*get)(value.Address()))) ok = false;
    return value.Text();
}

// Bounded as the folder's reader is, so that nothing is sent that the other side must refuse.
bool ReadTodoItems(IDispatch* collection, std::vector<SyncTodoItem>& items, size_t level) {
    ComPtr<IQovTodoItemCollection> coll;
    if (level >= kSyncMaxTodoLevels || !collection || FAILED(collection->QueryInterface(IID_PPV_ARGS(&coll))))
        return false;
    LONG count = 0;
    if (FAILED(coll->Count(&count))) return false;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IDispatch> element;
        ComPtr<IQovTodoItem> todo;
        if (FAILED(coll->Item(i, &element)) || FAILED(element.As(&todo))) return false;
        SyncTodoItem item;
        CQovBstr text, links;
        VARIANT_BOOL blank = VARIANT_FALSE;
        ComPtr<IDispatch> children;
        if (FAILED(todo->get_Text(text.Address())) || FAILED(todo->get_Links(links.Address())) ||
            FAILED(todo->get_Priority(&item.priority)) || FAILED(todo->get_Completion(&item.completion)) ||
            FAILED(todo->get_Blank(&blank)) || FAILED(todo->get_Created(&item.created)) ||
            FAILED(todo->get_Modified(&item.modified)) || FAILED(todo->get_Completed(&item.completed)) ||
            FAILED(todo->get_OrderKey(&item.orderKey)) || FAILED(todo->get_Children(&children)) ||
            !ReadTodoItems(children.Get(), item.children, level + 1))
            return false;
        item.text = text.Text();
        item.links = links.Text();
        item.blank = blank != VARIANT_FALSE;
        items.push_back(std::move(item));
    }
    return true;
}

bool AddTodoItems(const std::vector<SyncTodoItem>& items, IQovTodoItemCollection* target) {
    for (const auto& item : items) {
        ComPtr<IQovTodoItem> todo = MorvekCreateTodoItemObject();
        if (!todo) return false;
        todo->put_Text(CQovBstr(item.text));
        todo->put_Links(CQovBstr(item.links));
        todo->put_Priority(item.priority);
        todo->put_Completion(item.completion);
        todo->put_Blank(item.blank ? VARIANT_TRUE : VARIANT_FALSE);
        todo->put_Created(item.created);
        todo->put_Modified(item.modified);
        todo->put_Completed(item.completed);
        todo->put_OrderKey(item.orderKey);
        ComPtr<IDispatch> children;
        ComPtr<IQovTodoItemCollection> childCollection;
        ComPtr<IDispatch> asDispatch;
        if (FAILED(todo->get_Children(&children)) || FAILED(children.As(&childCollection)) ||
            !AddTodoItems(item.children, childCollection.Get()) || FAILED(todo.As(&asDispatch)) ||
            FAILED(target->Add(asDispatch.Get())))
            return false;
    }
    return true;
}

// Every write to the knowledge base goes through here, so that a test can stop the run before any one.
template <class F>
bool Step(F write) {
    SyncTestHoldPoint();
    return SUCCEEDED(write());
}

}  // namespace

CSyncKnowledgeBase::CSyncKnowledgeBase(IQovDatabase* database, const std::wstring& targetFolder)
    : m_database(database), m_section(StateSection(targetFolder)) {}

std::wstring CSyncKnowledgeBase::StateSection(const std::wstring& targetFolder) {
    std::wstring folder = QovGetLongPath(targetFolder);
    QovPathAddBackslash(folder);
    return L"MorvekSync_" + QovGetStringMD5Text(wstr::Lower(folder));
}

bool CSyncKnowledgeBase::TakesPart(const std::wstring& type) { return !wstr::EqualNoCase(type, L"event"); }

bool CSyncKnowledgeBase::ListDocuments(std::map<std::wstring, ComPtr<IQovDocument>>& documents,
                                       std::set<std::wstring>& excluded) {
    ComPtr<IDispatch> all;
    std::vector<ComPtr<IQovDocument>> list;
    if (FAILED(m_database->get_AllDocuments(&all)) || !MorvekCollectionToVector(all.Get(), list)) return false;
    for (const auto& doc : list) {
        CQovBstr guid, type;
        if (FAILED(doc->get_GUID(guid.Address())) || FAILED(doc->get_Type(type.Address()))) return false;
        if (TakesPart(type.Text()))
            documents[SyncNormalizeGuid(guid.Text())] = doc;
        else
            excluded.insert(SyncNormalizeGuid(guid.Text()));
    }
    return true;
}

bool CSyncKnowledgeBase::FindDocument(const std::wstring& guid, ComPtr<IQovDocument>& document) {
    document.Reset();
    ComPtr<IDispatch> found;
    if (FAILED(m_database->GetDocumentByGUID(CQovBstr(guid), &found))) return false;
    return !found || SUCCEEDED(found.As(&document));
}

bool CSyncKnowledgeBase::ReadDocument(IQovDocument* document, SyncDocument& doc) {
    doc = SyncDocument();
    bool ok = true;
    doc.guid = SyncNormalizeGuid(Text(document, &IQovDocument::get_GUID, ok));
    doc.title = Text(document, &IQovDocument::get_Title, ok);
    doc.location = Text(document, &IQovDocument::get_Location, ok);
    doc.type = Text(document, &IQovDocument::get_Type, ok);
    doc.body = Text(document, &IQovDocument::GetBody, ok);
    ComPtr<IDispatch> params, todoItems;
    std::vector<ComPtr<IQovDocumentParam>> list;
    if (!ok || FAILED(document->get_Params(&params)) || !MorvekCollectionToVector(params.Get(), list)) return false;
    for (const auto& param : list) {
        CQovBstr name, value;
        if (FAILED(param->get_Name(name.Address())) || FAILED(param->get_Value(value.Address()))) return false;
        doc.params.emplace_back(name.Text(), value.Text());
    }
    SyncSortParams(doc);
    return SUCCEEDED(document->get_TodoItems(&todoItems)) && ReadTodoItems(todoItems.Get(), doc.todoItems, 0);
}

bool CSyncKnowledgeBase::ReadDocument(IQovDocument* document, SyncDocument& doc, std::wstring& version) {
    // Its fields are read one by one: a commit between two of them would give a version that never
    // was. The stamp is the same before and after only when nothing came between.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::wstring after;
        if (!ReadVersion(document, version) || !ReadDocument(document, doc) || !ReadVersion(document, after))
            return false;
        if (after == version) return true;
    }
    return false;
}

bool CSyncKnowledgeBase::ReadVersion(IQovDocument* document, std::wstring& version) {
    LONGLONG stamp = 0;
    if (FAILED(document->get_ChangeStamp(&stamp))) return false;
    version = std::to_wstring(stamp);
    return true;
}

bool CSyncKnowledgeBase::BeginUpdate() { return SUCCEEDED(m_database->BeginUpdate()); }

bool CSyncKnowledgeBase::EndUpdate() { return SUCCEEDED(m_database->EndUpdate()); }

void CSyncKnowledgeBase::CancelUpdate() { m_database->CancelUpdate(); }

bool CSyncKnowledgeBase::WriteContent(IQovDocument* document, const SyncDocument& doc) {
    CQovBstr location;
    if (FAILED(document->get_Location(location.Address()))) return false;
    // The knowledge base keeps the spelling of a folder it has: another case is the same folder.
    if (!wstr::EqualNoCase(location.Text(), doc.location)) {
        ComPtr<IDispatch> folder;
        if (!Step([&] { return m_database->GetFolderByLocation(CQovBstr(doc.location), VARIANT_TRUE, &folder); }) ||
            !folder || !Step([&] { return document->MoveTo(folder.Get()); }))
            return false;
    }
    if (!Step([&] { return document->put_Title(CQovBstr(doc.title)); }) ||
        !Step([&] { return document->put_Type(CQovBstr(doc.type)); }) ||
        !Step([&] { return document->SetBody(CQovBstr(doc.body), 0); }))
        return false;
    // Parameters the other side no longer has go; an empty value removes one.
    ComPtr<IDispatch> params;
    std::vector<ComPtr<IQovDocumentParam>> list;
    if (FAILED(document->get_Params(&params)) || !MorvekCollectionToVector(params.Get(), list)) return false;
    for (const auto& param : list) {
        CQovBstr name;
        if (FAILED(param->get_Name(name.Address()))) return false;
        bool kept = false;
        for (const auto& wanted : doc.params) kept = kept || wstr::EqualNoCase(wanted.first, name.Text());
        if (!kept && !Step([&] { return document->SetParam(name, CQovBstr(L"")); })) return false;
    }
    for (const auto& [name, value] : doc.params)
        if (!Step([&] { return document->SetParam(CQovBstr(name), CQovBstr(value)); })) return false;
    ComPtr<IQovTodoItemCollection> items = MorvekCreateTodoItemCollectionObject();
    ComPtr<IDispatch> itemsDispatch;
    return items && AddTodoItems(doc.todoItems, items.Get()) && SUCCEEDED(items.As(&itemsDispatch)) &&
           Step([&] { return document->put_TodoItems(itemsDispatch.Get()); });
}

bool CSyncKnowledgeBase::ApplyDocument(const SyncDocument& doc, ComPtr<IQovDocument>& document) {
    if (!document) {
        ComPtr<IDispatch> created;
        if (!Step([&] {
                return m_database->CreateDocumentWithGUID(CQovBstr(doc.guid), CQovBstr(doc.location),
                                                          CQovBstr(doc.title), &created);
            }) ||
            FAILED(created.As(&document)))
            return false;
    }
    return WriteContent(document.Get(), doc);
}

bool CSyncKnowledgeBase::CreateCopy(const SyncDocument& doc, const std::wstring& title, SyncDocument& copy) {
    ComPtr<IDispatch> created;
    ComPtr<IQovDocument> document;
    if (!Step([&] { return m_database->CreateDocument(CQovBstr(doc.location), CQovBstr(title), &created); }) ||
        FAILED(created.As(&document)))
        return false;
    CQovBstr guid;
    if (FAILED(document->get_GUID(guid.Address()))) return false;
    copy = doc;
    copy.title = title;
    copy.guid = SyncNormalizeGuid(guid.Text());
    return WriteContent(document.Get(), copy);
}

bool CSyncKnowledgeBase::DeleteDocument(const std::wstring& guid) {
    return Step([&] { return m_database->DeleteObject(CQovBstr(guid)); });
}

bool CSyncKnowledgeBase::GetState(const std::wstring& guid, std::wstring& hash) {
    CQovBstr value;
    if (FAILED(m_database->GetMeta(CQovBstr(m_section), CQovBstr(SyncNormalizeGuid(guid)), value.Address())))
        return false;
    hash = value.Text();
    return true;
}

bool CSyncKnowledgeBase::SetState(const std::wstring& guid, const std::wstring& hash) {
    return Step([&] {
        return m_database->SetMeta(CQovBstr(m_section), CQovBstr(SyncNormalizeGuid(guid)), CQovBstr(hash));
    });
}
