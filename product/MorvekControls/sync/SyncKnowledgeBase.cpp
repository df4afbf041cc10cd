#include "product/MorvekControls/sync/SyncKnowledgeBase.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "foundation/QovFolderIdentity.h"
#include "foundation/QovMd5.h"
#include "foundation/QovPath.h"
#include "kbclient/MorvekCollections.h"
#include "kbclient/MorvekTodoItems.h"
#include "product/MorvekControls/sync/SyncDelta.h"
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

// Versions exchanged before the last one that are kept: a file built many rounds behind (one a
// replicating tool brings late) still finds one this base had to merge against.
constexpr size_t kHistoryVersions = 16;
// Past those, the content hashes alone of as many again as a file names and more: an old copy of one
// (a backup put back in a format that names nothing) is known for what it is, not taken as an edit.
constexpr size_t kOlderHashes = 400;
// Runs named per list: more than the history, so that the version a merge was against is found.
constexpr size_t kRunsKept = 48;
// The keys of the runs' section that are no list's.
const wchar_t kRunKey[] = L"Run";
const wchar_t kKeptKey[] = L"Kept";
// A version's text has no empty line: one parts two texts in the history of earlier programs.
const wchar_t kHistorySeparator[] = L"\r\n\r\n";

// One version of the history as its index names it, and the key of its text.
struct PastEntry {
    unsigned long slot = 0;
    SyncPastVersion version;
};

std::wstring EntryKey(const std::wstring& guid, unsigned long slot) {
    return SyncNormalizeGuid(guid) + L"/" + std::to_wstring(slot);
}

// Lines of "<slot> TAB <name> TAB <hash>", newest first; a line that does not read ends it. Then
// (older, when given) lines of a hash alone, newest first, which an earlier reader stops at.
std::vector<PastEntry> ParseIndex(const std::wstring& text, std::vector<std::wstring>* older = nullptr) {
    std::vector<PastEntry> index;
    if (older) older->clear();
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = text.substr(start, end - start);
        const size_t tab = line.find(L'\t'), second = line.find(L'\t', tab + 1);
        if (tab == std::wstring::npos && older && !line.empty() && (!index.empty() || !older->empty())) {
            older->push_back(line);
            start = end + 1;
            continue;
        }
        if (tab == std::wstring::npos || second == std::wstring::npos || (older && !older->empty())) break;
        PastEntry entry;
        entry.slot = std::wcstoul(line.c_str(), nullptr, 10);
        entry.version.version = line.substr(tab + 1, second - tab - 1);
        entry.version.hash = line.substr(second + 1);
        index.push_back(std::move(entry));
        start = end + 1;
    }
    return index;
}

std::wstring FormatIndex(const std::vector<PastEntry>& index, const std::vector<std::wstring>& older) {
    std::wstring text;
    for (const auto& entry : index)
        text += (text.empty() ? L"" : L"\n") + std::to_wstring(entry.slot) + L"\t" + entry.version.version + L"\t" +
                entry.version.hash;
    for (const auto& hash : older) text += L"\n" + hash;
    return text;
}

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
    m_pastSection = m_section + L"_Past";
    m_lineageSection = m_section + L"_Lineage";
    m_runsSection = m_section + L"_Runs";
}

bool CSyncKnowledgeBase::FindRecord(const std::wstring& folder, const std::set<std::wstring>& guids) {
    std::wstring section;
    if (!SyncFindRecord(m_database.Get(), folder, m_keySection, m_olderSections.first, guids, section)) return false;
    UseSection(section);
    std::wstring last;
    if (!GetMeta(m_runsSection, kRunKey, last)) return false;
    m_run = std::wcstoul(last.c_str(), nullptr, 10) + 1;
    return true;
}

bool CSyncKnowledgeBase::PutRunsMeta(const std::wstring& key, const std::wstring& value) {
    // No hold point of its own: it commits with the writes it goes with, and a run stopped before it
    // is stopped before those.
    return SUCCEEDED(m_database->SetMeta(CQovBstr(m_runsSection), CQovBstr(key), CQovBstr(value)));
}

bool CSyncKnowledgeBase::NoteRun(const std::wstring& guid, const std::wstring& version) {
    std::wstring last, value;
    if (!GetMeta(m_runsSection, kRunKey, last) || !GetMeta(m_runsSection, SyncNormalizeGuid(guid), value)) return false;
    if (std::wcstoul(last.c_str(), nullptr, 10) < m_run && !PutRunsMeta(kRunKey, std::to_wstring(m_run))) return false;
    // Lines of "<name> TAB <run>", newest first.
    if (value.compare(0, version.size() + 1, version + L"\t") == 0) return true;
    std::wstring lines = version + L"\t" + std::to_wstring(m_run);
    size_t count = 1;
    for (size_t start = 0; start < value.size() && count < kRunsKept; ++count) {
        size_t end = value.find(L'\n', start);
        if (end == std::wstring::npos) end = value.size();
        lines += L"\n" + value.substr(start, end - start);
        start = end + 1;
    }
    return PutRunsMeta(SyncNormalizeGuid(guid), lines);
}

bool CSyncKnowledgeBase::GetRuns(const std::wstring& guid, std::map<std::wstring, unsigned long>& runs) {
    runs.clear();
    std::wstring value;
    if (!GetMeta(m_runsSection, SyncNormalizeGuid(guid), value)) return false;
    for (size_t start = 0; start < value.size();) {
        size_t end = value.find(L'\n', start);
        if (end == std::wstring::npos) end = value.size();
        const std::wstring line = value.substr(start, end - start);
        const size_t tab = line.find(L'\t');
        // Older lines last: a name recorded twice keeps the run it was first had in.
        if (tab != std::wstring::npos) runs[line.substr(0, tab)] = std::wcstoul(line.c_str() + tab + 1, nullptr, 10);
        start = end + 1;
    }
    return true;
}

bool CSyncKnowledgeBase::GetKeptTasks(std::wstring& text) { return GetMeta(m_runsSection, kKeptKey, text); }

bool CSyncKnowledgeBase::PutKeptTasks(const std::wstring& text) {
    return InOneUpdate(m_database.Get(), [&] { return PutRunsMeta(kKeptKey, text); });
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

bool CSyncKnowledgeBase::GetMeta(const std::wstring& section, const std::wstring& key, std::wstring& value) {
    return SyncReadMeta(m_database.Get(), section, key, value);
}

bool CSyncKnowledgeBase::PutMeta(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
    return Step([&] { return m_database->SetMeta(CQovBstr(section), CQovBstr(key), CQovBstr(value)); });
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
             !Step([&] { return m_database->SetMeta(CQovBstr(m_lineageSection), key, CQovBstr(L"")); }) ||
             !PutHistory(guid, L"", {}, true)))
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
        std::vector<SyncPastVersion> index;
        std::vector<std::wstring> lineage;
        if (!GetState(doc.guid, was) || !GetExchanged(doc.guid, was, exchanged, known) ||
            !GetHistory(doc.guid, index) || !GetLineage(doc.guid, lineage))
            return false;
        const std::wstring text = SyncFormatDocument(doc);
        SyncDocument stored = doc;
        stored.namesAncestors = true;
        stored.version = SyncVersionOf(doc);
        if (known && SyncVersionOf(exchanged) != stored.version) {
            // The version exchanged until now goes to the history as what changed from this one; only
            // a history kept whole by an earlier program is written again, once.
            std::vector<SyncDocument> whole;
            if (!GetWholeHistory(doc.guid, whole)) return false;
            const bool fresh = !whole.empty();
            whole.insert(whole.begin(), exchanged);
            if (!PutHistory(doc.guid, text, whole, fresh)) return false;
        } else if (!known && !index.empty() && !PutHistory(doc.guid, L"", {}, true)) {
            // Kept as changes from a version no longer known: nothing of it can be read back.
            return false;
        }
        // What it was built on is in its text now.
        if (!lineage.empty() &&
            !Step([&] { return m_database->SetMeta(CQovBstr(m_lineageSection), key, CQovBstr(L"")); }))
            return false;
        return Step([&] {
                   return m_database->SetMeta(CQovBstr(m_versionSection), key,
                                              CQovBstr(SyncFormatDocumentFile(stored)));
               }) &&
               Step([&] { return m_database->SetMeta(CQovBstr(m_section), key, CQovBstr(SyncDocumentHash(doc))); }) &&
               NoteRun(doc.guid, stored.version);
    });
}

bool CSyncKnowledgeBase::PutHistory(const std::wstring& guid, const std::wstring& exchanged,
                                    const std::vector<SyncDocument>& past, bool fresh) {
    const std::wstring guidKey = SyncNormalizeGuid(guid);
    std::wstring value;
    if (!GetMeta(m_pastSection, guidKey, value)) return false;
    std::vector<std::wstring> older;
    std::vector<PastEntry> index = ParseIndex(value, &older);
    if (fresh) {
        // Written afresh: what it held goes, the history of earlier programs too.
        for (const auto& entry : index)
            if (!PutMeta(m_pastSection, EntryKey(guid, entry.slot), L"")) return false;
        if (!index.empty() && !PutMeta(m_pastSection, guidKey, L"")) return false;
        if (!GetMeta(m_historySection, guidKey, value)) return false;
        if (!value.empty() && !PutMeta(m_historySection, guidKey, L"")) return false;
        index.clear();
        older.clear();
    }
    if (past.empty()) return true;
    unsigned long slot = 0;
    for (const auto& entry : index) slot = std::max(slot, entry.slot);
    // Each version as its changes from the one after it; the newest from the version exchanged now.
    std::vector<PastEntry> added;
    std::wstring after = exchanged;
    for (const auto& version : past) {
        if (added.size() == kHistoryVersions) break;
        const std::wstring text = SyncFormatDocument(version);
        PastEntry entry{++slot, {SyncVersionOf(version), SyncDocumentHash(version)}};
        if (!PutMeta(m_pastSection, EntryKey(guid, entry.slot), SyncDeltaOf(after, text))) return false;
        added.push_back(std::move(entry));
        after = text;
    }
    index.insert(index.begin(), added.begin(), added.end());
    while (index.size() > kHistoryVersions) {
        if (!PutMeta(m_pastSection, EntryKey(guid, index.back().slot), L"")) return false;
        older.insert(older.begin(), index.back().version.hash);
        index.pop_back();
    }
    if (older.size() > kOlderHashes) older.resize(kOlderHashes);
    return PutMeta(m_pastSection, guidKey, FormatIndex(index, older));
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

bool CSyncKnowledgeBase::GetWholeHistory(const std::wstring& guid, std::vector<SyncDocument>& history) {
    history.clear();
    std::wstring text;
    if (!GetMeta(m_historySection, SyncNormalizeGuid(guid), text)) return false;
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

bool CSyncKnowledgeBase::GetHistory(const std::wstring& guid, std::vector<SyncPastVersion>& history,
                                    std::vector<std::wstring>* olderHashes) {
    history.clear();
    if (olderHashes) olderHashes->clear();
    std::wstring text;
    if (!GetMeta(m_pastSection, SyncNormalizeGuid(guid), text)) return false;
    for (auto& entry : ParseIndex(text, olderHashes)) history.push_back(std::move(entry.version));
    if (!history.empty()) return true;
    // Kept by an earlier program: its versions are known by their content.
    std::vector<SyncDocument> whole;
    if (!GetWholeHistory(guid, whole)) return false;
    for (const auto& version : whole) history.push_back({SyncDocumentHash(version), SyncDocumentHash(version)});
    return true;
}

bool CSyncKnowledgeBase::GetPastVersion(const std::wstring& guid, const SyncDocument& exchanged, size_t at,
                                        SyncDocument& doc, bool& known) {
    doc = SyncDocument();
    known = false;
    std::wstring value;
    if (!GetMeta(m_pastSection, SyncNormalizeGuid(guid), value)) return false;
    const std::vector<PastEntry> index = ParseIndex(value);
    if (index.empty()) {
        std::vector<SyncDocument> whole;
        if (!GetWholeHistory(guid, whole)) return false;
        if (at < whole.size()) {
            doc = whole[at];
            known = true;
        }
        return true;
    }
    if (at >= index.size()) return true;
    std::wstring text = SyncFormatDocument(exchanged);
    for (size_t i = 0; i <= at; ++i) {
        std::wstring delta, older;
        if (!GetMeta(m_pastSection, EntryKey(guid, index[i].slot), delta)) return false;
        if (!SyncApplyDelta(text, delta, older)) return true;
        text = std::move(older);
    }
    known = SyncParseDocument(text, doc) && !doc.deleted && SyncDocumentHash(doc) == index[at].version.hash;
    if (!known) doc = SyncDocument();
    doc.version = known ? index[at].version.version : std::wstring();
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
