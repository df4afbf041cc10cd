// The knowledge-base side of a sync: documents read into and written from their folder form, and the
// record of what was last exchanged with a target folder (meta values: document GUID -> hash, and in
// a section beside it, GUID -> that version's file text, so that changes on both sides can be merged;
// in a third, GUID -> the texts of the few versions exchanged before it, newest first, so that a file
// built without the last one can still be merged against one both sides had; in a fourth, GUID -> the
// hashes of the versions the one exchanged was built on, as its file named them). The sections are
// named after the folder's key when the record was made; FindRecord goes on with that record when the
// folder is reached by another key (SyncRecord.h).
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "product/MorvekControls/sync/SyncDocumentFile.h"
#include "contracts/MorvekCoreInterfaces.h"
#include "winlayer/com.h"

class CSyncKnowledgeBase {
public:
    CSyncKnowledgeBase(IQovDatabase* database, const std::wstring& targetFolder);

    // Every document that takes part, by normalised GUID. Calendar events stay out (their GUIDs go to
    // excluded): their event record is more than a document and is not carried. False when the list
    // cannot be read.
    bool ListDocuments(std::map<std::wstring, ComPtr<IQovDocument>>& documents, std::set<std::wstring>& excluded);
    static bool TakesPart(const std::wstring& type);
    // The document of a GUID as it is now; false when the lookup failed, a null document when none.
    bool FindDocument(const std::wstring& guid, ComPtr<IQovDocument>& document);
    // The document's content as one version (false when it kept changing while it was read), and its
    // version: the engine's change stamp, which moves with every commit that changes the document.
    bool ReadDocument(IQovDocument* document, SyncDocument& doc, std::wstring& version);
    bool ReadDocument(IQovDocument* document, SyncDocument& doc);
    bool ReadVersion(IQovDocument* document, std::wstring& version);

    // One transaction: every write from Begin to End is one atomic, durable commit, made under the
    // knowledge base's write lock, and reads in between see the latest state. A write that fails
    // inside abandons it (End then fails); Cancel abandons it too. Neither is called after a failed
    // Begin.
    bool BeginUpdate();
    bool EndUpdate();
    void CancelUpdate();

    // Makes the document (created with the GUID when missing) what doc describes.
    bool ApplyDocument(const SyncDocument& doc, ComPtr<IQovDocument>& document);
    // A new document (new GUID) with doc's content, titled title, created with its content; copy
    // receives what it holds.
    bool CreateCopy(const SyncDocument& doc, const std::wstring& title, SyncDocument& copy);
    bool DeleteDocument(const std::wstring& guid);

    // The hash last exchanged for a GUID (empty when none); false when the value cannot be read.
    bool GetState(const std::wstring& guid, std::wstring& hash);
    // Each is one transaction (or part of the one open): a run stopped inside records nothing.
    bool SetState(const std::wstring& guid, const std::wstring& hash);  // empty hash removes it, versions too
    // Records doc as the version exchanged, the one exchanged until now going to the history.
    bool SetState(const SyncDocument& doc);
    // The version last exchanged, when it is recorded and matches the hash (state kept by an earlier
    // program has the hash alone); false when the value cannot be read.
    bool GetExchanged(const std::wstring& guid, const std::wstring& hash, SyncDocument& doc, bool& known);
    // The versions exchanged before the last one, newest first (those that no longer read left out);
    // false when the value cannot be read.
    bool GetHistory(const std::wstring& guid, std::vector<SyncDocument>& history);
    // What the version last exchanged was built on (doc.ancestors when it was recorded); false when
    // the value cannot be read.
    bool GetLineage(const std::wstring& guid, std::vector<std::wstring>& hashes);

    // Goes on with the record of what was exchanged with the folder however it is reached now
    // (SyncRecord.h), for the lists of those GUIDs; false when the record cannot be read.
    bool FindRecord(const std::wstring& folder, const std::set<std::wstring>& guids);
    IQovDatabase* Database() const { return m_database.Get(); }
    // The record's section.
    const std::wstring& Section() const { return m_section; }

    // Meta section of the state for one target folder (by its canonical spelling, so every spelling of
    // it), so that a new folder starts afresh.
    static std::wstring StateSection(const std::wstring& targetFolder);

private:
    bool WriteContent(IQovDocument* document, const SyncDocument& doc);
    // The GUID's value in the section, or where it has none in the older one (when given).
    bool GetMeta(const std::wstring& section, const std::wstring& olderSection, const std::wstring& guid,
                 std::wstring& value);

    void UseSection(const std::wstring& section);

    ComPtr<IQovDatabase> m_database;
    std::wstring m_keySection;  // named by the folder's key
    std::wstring m_section;
    std::wstring m_versionSection;
    std::wstring m_historySection;
    std::wstring m_lineageSection;
    // The state and version sections that earlier versions named by the folder's text as it was
    // spelled; empty when that is the canonical spelling. Read where the sections above hold nothing.
    std::pair<std::wstring, std::wstring> m_olderSections;
};
