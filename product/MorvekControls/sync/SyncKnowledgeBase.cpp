#include "product/MorvekControls/sync/SyncKnowledgeBase.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "foundation/QovFolderIdentity.h"
#include "foundation/QovMd5.h"
#include "foundation/QovPath.h"
#include "kbclient/MorvekCollections.h"
#include "kbclient/MorvekTodoItems.h"
#include "product/MorvekControls/sync/SyncRecord.h"
#include "product/MorvekControls/sync/SyncTestHold.h"
#include "winlayer/strings.h"

namespace {

// The program's mark of its one default list.
const wchar_t kDefaultParam[] = L"DefaultTodoList";

std::wstring Text(IQovDocument* doc, HRESULT (STDMETHODCALLTYPE IQovDocument::*get)(BSTR*), bool& ok) {
    CQovBstr value;
    if (FAILED((doc->*get)(value.Address()))) ok = false;
    return value.Text();
}

// Versions exchanged before the last one that are kept, within a size: a file built many rounds
// behind (one a replicating tool brings late) still finds one this base had to merge against.
constexpr size_t kHistoryVersions = 16;
constexpr size_t kHistoryUnits = 512 * 1024;
// A version's text has no empty line: one parts two texts.
const wchar_t kHistorySeparator[] = L"\r\n\r\n";

// Every write to the knowledge base goes through here, so that a test can stop the run before any one.
template <class F>
bool Step(F write) {
    SyncTestHoldPoint();
    return SUCCEEDED(write());
}

// The writes as one transaction: the caller's, when one is open (calls nest), or one of their own.
template <class F>
bool InOneUpdate(IQovDatabase* database, F writes) {
    if (FAILED(database->BeginUpdate())) return false;
    if (!writes()) {
        database->CancelUpdate();
        return false;
    }
    return SUCCEEDED(database->EndUpdate());
}

}  // namespace

CSyncKnowledgeBase::CSyncKnowledgeBase(IQovDatabase* database, const std::wstring& targetFolder)
    : m_database(database), m_keySection(StateSection(targetFolder)) {
    UseSection(m_keySection);
    std::wstring folder = QovGetLongPath(targetFolder);
    QovPathAddBackslash(folder);
    const std::wstring older = L"MorvekSync_" + QovGetStringMD5Text(wstr::Lower(folder));
    if (older != m_section) m_olderSections = {older, older + L"_Exchanged"};
}

void CSyncKnowledgeBase::UseSection(const std::wstring& section) {
    m_section = section;
    m_versionSection = m_section + L"_Exchanged";
    m_historySection = m_section + L"_History";
    m_lineageSection = m_section + L"_Lineage";
}

bool CSyncKnowledgeBase::FindRecord(const std::wstring& folder, const std::set<std::wstring>& guids) {
    std::wstring section;
    if (!SyncFindRecord(m_database.Get(), folder, m_keySection, m_olderSections.first, guids, section)) return false;
    UseSection(section);
    return true;
}

std::wstring CSyncKnowledgeBase::StateSection(const std::wstring& targetFolder) {
    return L"MorvekSync_" + QovGetStringMD5Text(QovGetFolderKeyText(targetFolder));
}

bool CSyncKnowledgeBase::GetMeta(const std::wstring& section, const std::wstring& olderSection,
                                 const std::wstring& guid, std::wstring& value) {
    // A value the engine could not read is a failure, never an absent value.
    if (!SyncReadMeta(m_database.Get(), section, SyncNormalizeGuid(guid), value)) return false;
    if (!value.empty() || olderSection.empty()) return true;
    // A state kept before under the path's own text, by a run that spelled the folder so.
    return SyncReadMeta(m_database.Get(), olderSection, SyncNormalizeGuid(guid), value);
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
    ComPtr<IDispatch> params;
    std::vector<ComPtr<IQovDocumentParam>> list;
    if (!ok || FAILED(document->get_Params(&params)) || !MorvekCollectionToVector(params.Get(), list)) return false;
    for (const auto& param : list) {
        CQovBstr name, value;
        if (FAILED(param->get_Name(name.Address())) || FAILED(param->get_Value(value.Address()))) return false;
        doc.params.emplace_back(name.Text(), value.Text());
    }
    SyncSortParams(doc);
    // The program's own reader: bounded as the folder's reader is, so nothing is sent that the other
    // side must refuse, and a list it cannot read whole is not sent at all.
    return MorvekGetTodoItems(document, doc.todoItems) != FALSE;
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
    ComPtr<IQovTodoItemCollection> items = MorvekCreateTodoItemCollection(doc.todoItems);
    return items && Step([&] { return document->put_TodoItems(items.Get()); });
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
    // The other version's content, not the list's role: a second default list would be settled by
    // GUID, and the copy would often take the default from the list itself.
    copy.params.erase(std::remove_if(copy.params.begin(), copy.params.end(),
                                     [](const auto& param) { return wstr::EqualNoCase(param.first, kDefaultParam); }),
                      copy.params.end());
    return WriteContent(document.Get(), copy);
}

bool CSyncKnowledgeBase::DeleteDocument(const std::wstring& guid) {
    return Step([&] { return m_database->DeleteObject(CQovBstr(guid)); });
}

bool CSyncKnowledgeBase::GetState(const std::wstring& guid, std::wstring& hash) {
    return GetMeta(m_section, m_olderSections.first, guid, hash);
}

bool CSyncKnowledgeBase::SetState(const std::wstring& guid, const std::wstring& hash) {
    const CQovBstr key(SyncNormalizeGuid(guid));
    return InOneUpdate(m_database.Get(), [&] {
        if (hash.empty() &&
            (!Step([&] { return m_database->SetMeta(CQovBstr(m_versionSection), key, CQovBstr(L"")); }) ||
             !Step([&] { return m_database->SetMeta(CQovBstr(m_historySection), key, CQovBstr(L"")); }) ||
             !Step([&] { return m_database->SetMeta(CQovBstr(m_lineageSection), key, CQovBstr(L"")); })))
            return false;
        // Removed from the older sections too, or that state would be read again.
        if (hash.empty() && !m_olderSections.first.empty() &&
            !(Step([&] { return m_database->SetMeta(CQovBstr(m_olderSections.second), key, CQovBstr(L"")); }) &&
              Step([&] { return m_database->SetMeta(CQovBstr(m_olderSections.first), key, CQovBstr(L"")); })))
            return false;
        return Step([&] { return m_database->SetMeta(CQovBstr(m_section), key, CQovBstr(hash)); });
    });
}

bool CSyncKnowledgeBase::SetState(const SyncDocument& doc) {
    const CQovBstr key(SyncNormalizeGuid(doc.guid));
    return InOneUpdate(m_database.Get(), [&] {
        // Read inside the transaction: the record as it is now, not as a moment ago.
        std::wstring was;
        SyncDocument exchanged;
        bool known = false;
        std::vector<SyncDocument> history;
        std::vector<std::wstring> lineage;
        if (!GetState(doc.guid, was) || !GetExchanged(doc.guid, was, exchanged, known) ||
            !GetHistory(doc.guid, history) || !GetLineage(doc.guid, lineage))
            return false;
        const std::wstring hash = SyncDocumentHash(doc);
        if (known && was != hash) {
            history.insert(history.begin(), exchanged);
            std::wstring text;
            size_t kept = 0;
            for (const auto& version : history) {
                if (kept == kHistoryVersions || SyncDocumentHash(version) == hash) continue;
                const std::wstring more = (kept ? kHistorySeparator : L"") + SyncFormatDocument(version);
                if (kept && text.size() + more.size() > kHistoryUnits) break;
                text += more;
                ++kept;
            }
            if (!Step([&] { return m_database->SetMeta(CQovBstr(m_historySection), key, CQovBstr(text)); }))
                return false;
        }
        if (lineage != doc.ancestors) {
            std::wstring text;
            for (const auto& ancestor : doc.ancestors) text += (text.empty() ? L"" : L"\t") + ancestor;
            if (!Step([&] { return m_database->SetMeta(CQovBstr(m_lineageSection), key, CQovBstr(text)); }))
                return false;
        }
        return Step([&] {
                   return m_database->SetMeta(CQovBstr(m_versionSection), key, CQovBstr(SyncFormatDocument(doc)));
               }) &&
               Step([&] { return m_database->SetMeta(CQovBstr(m_section), key, CQovBstr(hash)); });
    });
}

bool CSyncKnowledgeBase::GetExchanged(const std::wstring& guid, const std::wstring& hash, SyncDocument& doc,
                                      bool& known) {
    doc = SyncDocument();
    known = false;
    std::wstring value;
    if (!GetMeta(m_versionSection, m_olderSections.second, guid, value)) return false;
    // Anything that does not read back as the recorded version is as good as none.
    known = !hash.empty() && !value.empty() && SyncParseDocument(value, doc) && !doc.deleted &&
            SyncDocumentHash(doc) == hash;
    if (!known) doc = SyncDocument();
    return true;
}

bool CSyncKnowledgeBase::GetHistory(const std::wstring& guid, std::vector<SyncDocument>& history) {
    history.clear();
    std::wstring text;
    if (!SyncReadMeta(m_database.Get(), m_historySection, SyncNormalizeGuid(guid), text)) return false;
    const size_t separator = std::size(kHistorySeparator) - 1;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(kHistorySeparator, start);
        if (end == std::wstring::npos) end = text.size();
        SyncDocument version;
        if (SyncParseDocument(text.substr(start, end - start), version) && !version.deleted)
            history.push_back(std::move(version));
        start = end + separator;
    }
    return true;
}

bool CSyncKnowledgeBase::GetLineage(const std::wstring& guid, std::vector<std::wstring>& hashes) {
    hashes.clear();
    std::wstring text;
    if (!SyncReadMeta(m_database.Get(), m_lineageSection, SyncNormalizeGuid(guid), text)) return false;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\t', start);
        if (end == std::wstring::npos) end = text.size();
        hashes.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}
