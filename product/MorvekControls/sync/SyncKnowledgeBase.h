// The knowledge-base side of a sync: documents read into and written from their folder form, and the
// record of what was last exchanged with a target folder (meta values: document GUID -> hash, and in
// a section beside it, GUID -> that version's file text with its name and what it was built on, so
// that changes on both sides can be merged; in a third, the few versions exchanged or merged in before
// it, so that a file built without the last one can still be merged against one both sides had: at
// GUID their names and hashes, newest first, at GUID/<n> each one's text as its differences from the
// one after it, so that the history costs what changed and is read only where a decision needs it;
// after them in that value, the hashes alone of the versions before).
// Records kept before have the history's texts whole in one value, and what the version exchanged
// was built on in a fourth section: both still read, and go at the next exchange. The sections are
// named after the folder's key when the record was made; FindRecord goes on with that record when the
// folder is reached by another key (SyncRecord.h). Beside them, in the section <record>_Runs: at
// GUID the number of the run that recorded each of a list's last versions ("<name> TAB <run>" lines,
// newest first; one number for all a run records, so that what this base held of two lists can be
// put in order), at "Run" the last number given, and at "Kept" the tasks still to be folded into the
// list they were moved to (SyncMovedTask.h).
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

// A version this base exchanged or merged in before the one exchanged last.
struct SyncPastVersion {
    std::wstring version;  // its name (SyncVersionOf)
    std::wstring hash;     // its content's
};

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
    // program has the hash alone), with its name and what it was built on (doc.version, doc.ancestors;
    // namesAncestors false for a record of an earlier program, whose lineage GetLineage reads); false
    // when the value cannot be read.
    bool GetExchanged(const std::wstring& guid, const std::wstring& hash, SyncDocument& doc, bool& known);
    // The versions exchanged or merged in before the last one, newest first, by name; false when the
    // value cannot be read. olderHashes (when given): the content hashes of those before them.
    bool GetHistory(const std::wstring& guid, std::vector<SyncPastVersion>& history,
                    std::vector<std::wstring>* olderHashes = nullptr);
    // The content of history[index], rebuilt from exchanged (the version last exchanged, as
    // GetExchanged gave it); known false when it no longer reads as that version. False when a value
    // cannot be read.
    bool GetPastVersion(const std::wstring& guid, const SyncDocument& exchanged, size_t index, SyncDocument& doc,
                        bool& known);
    // What the version last exchanged was built on, as a record of an earlier program kept it; false
    // when the value cannot be read.
    bool GetLineage(const std::wstring& guid, std::vector<std::wstring>& hashes);

    // Goes on with the record of what was exchanged with the folder however it is reached now
    // (SyncRecord.h), for the lists of those GUIDs; false when the record cannot be read.
    bool FindRecord(const std::wstring& folder, const std::set<std::wstring>& guids);
    IQovDatabase* Database() const { return m_database.Get(); }
    // The number the versions this run records get (from FindRecord on).
    unsigned long Run() const { return m_run; }
    // The run that recorded each of the list's last versions, by name; false when the value cannot be
    // read.
    bool GetRuns(const std::wstring& guid, std::map<std::wstring, unsigned long>& runs);
    // The text of the tasks still to be folded (SyncFormatKeptTasks), and storing it; false when the
    // value cannot be read or written.
    bool GetKeptTasks(std::wstring& text);
    bool PutKeptTasks(const std::wstring& text);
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
    bool GetMeta(const std::wstring& section, const std::wstring& key, std::wstring& value);
    bool PutMeta(const std::wstring& section, const std::wstring& key, const std::wstring& value);
    // The history as records of an earlier program kept it: every text whole, in one value.
    bool GetWholeHistory(const std::wstring& guid, std::vector<SyncDocument>& history);
    // Puts past (newest first) before the history, each as its changes from the one after it, the first
    // from exchanged (the text of the version exchanged now); fresh: in place of all it held.
    bool PutHistory(const std::wstring& guid, const std::wstring& exchanged, const std::vector<SyncDocument>& past,
                    bool fresh);

    void UseSection(const std::wstring& section);
    // Notes that this run recorded the list's version of that name.
    bool NoteRun(const std::wstring& guid, const std::wstring& version);
    bool PutRunsMeta(const std::wstring& key, const std::wstring& value);

    ComPtr<IQovDatabase> m_database;
    std::wstring m_keySection;  // named by the folder's key
    std::wstring m_section;
    std::wstring m_versionSection;
    std::wstring m_historySection;  // as earlier programs kept it
    std::wstring m_pastSection;
    std::wstring m_lineageSection;
    std::wstring m_runsSection;
    unsigned long m_run = 1;
    // The state and version sections that earlier versions named by the folder's text as it was
    // spelled; empty when that is the canonical spelling. Read where the sections above hold nothing.
    std::pair<std::wstring, std::wstring> m_olderSections;
};
