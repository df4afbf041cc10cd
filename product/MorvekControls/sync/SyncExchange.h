// Exchanges the documents of one knowledge base with a target folder, both ways, against the record
// of what was exchanged last: a change on one side wins; changes on both are merged part by part when
// the version last exchanged is known and no part was changed on both sides to different values;
// otherwise the local version stays and the other is added as a conflict copy. A deletion leaves a
// tombstone file and is carried over. A file that cannot be read is logged and its document left alone.
//
// Every file written names the versions it was built on. A file that does not name the version this
// base exchanged last was written without this base's last change: it is merged against the newest
// version both had (or kept as a conflict copy when there is none), never taken over that change. A
// file of an earlier program, which names nothing, is decided on the record, except that one holding a
// version this base had before is old, never taken over what came since, and one that comes after a
// named version was exchanged (no earlier program reads that) is kept as a conflict copy. A version is named by what
// it was built on, so the same content written again later is a new version, not an old one late.
//
// Every local write of a document is one transaction with the record of it, so a killed run leaves
// each document wholly old or wholly new. Inside it the document is checked to be still the version
// the decision was made on; a list saved meanwhile (by the program or anyone) is decided again, so it
// is never overwritten without a conflict copy. Likewise the folder's file is read again just before
// it is replaced: one that arrived meanwhile (another base's, brought by a replicating tool) gets the
// document decided again, a few times at most, then left for the next run.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "product/MorvekControls/sync/SyncKnowledgeBase.h"
#include "product/MorvekControls/sync/SyncMovedTask.h"

struct SyncCounts {
    int received = 0;   // local documents created or updated from the folder (merges too)
    int sent = 0;       // folder files written
    int conflicts = 0;  // conflict copies made
    int deleted = 0;    // deletions carried over, either way
    int skipped = 0;    // unreadable files or documents left alone
    int failed = 0;     // writes, or records of what was exchanged, that did not succeed
    std::vector<std::wstring> changedGuids;  // local documents this run changed, created or deleted
};

// Title suffix of the copy that keeps the other side's version of a conflict.
extern const wchar_t kSyncConflictSuffix[];
// The result of a run that had to leave something out (a file it cannot take, a document it cannot
// read): a failure, so that the caller does not take the run as complete.
extern const HRESULT kSyncSkippedResult;
// The result of a run that found files another machine wrote with an older version of the program
// after this base wrote its own there (that machine cannot take the lists sent): everything else was
// exchanged.
extern const HRESULT kSyncOlderProgramResult;
// The result of a run that found the folder held by another sync for too long: nothing was exchanged.
extern const HRESULT kSyncBusyResult;

class CSyncExchange {
public:
    // progress(done, total) is called after each document.
    CSyncExchange(CSyncKnowledgeBase& kb, const std::wstring& targetFolder,
                  std::function<void(int done, int total)> progress);

    // Holds the folder against other syncs for the whole run. S_OK; kSyncSkippedResult when something
    // was skipped; E_FAIL when the local list cannot be read or a write failed (everything else is
    // still exchanged); kSyncBusyResult when another sync kept the folder.
    HRESULT Run(SyncCounts& counts);

private:
    // What one document's exchange does, decided from the two versions and the record.
    enum class Plan { Nothing, Record, Upload, Download, Merge, Conflict, DeleteHere, Tombstone, Forget };
    // The local side of one document as read: null document when there is none.
    struct Local {
        ComPtr<IQovDocument> document;
        SyncDocument doc;
        std::wstring version;
        std::wstring base;  // the hash last exchanged
        SyncDocument exchanged;  // that version, when exchangedKnown
        bool exchangedKnown = false;
        std::wstring exchangedVersion;  // its name (the hash, for a record that names none)
        std::vector<SyncPastVersion> history;  // the versions exchanged or merged in before it, newest first
        std::vector<std::wstring> olderHashes;  // the content hashes of those before them
        std::vector<std::wstring> lineage;  // what the version exchanged was built on
        CSyncKnowledgeBase* kb = nullptr;  // where the history's texts are read, when a decision needs one
        std::wstring guid;
        std::wstring writer;  // a version this base writes (SyncWriterOfVersion tells whose)
        bool stateUnreadable = false;  // the record of it could not be read: a failure, not an absence
    };
    // The document's file as a plan was made on it.
    struct Seen {
        bool exists = false;
        SyncDocument doc;
        std::wstring text;  // as written again: what the file must still hold when it is replaced
    };
    // Whether a plan was carried out, or the file changed under it and the document is to be decided again.
    enum class Done { Yes, FileChanged };

    // What the local version was built on: the versions this base exchanged, newest first, then those
    // the one exchanged last was built on.
    static std::vector<std::wstring> Lineage(const Local& local);
    void ExchangeOne(const std::wstring& guid, ComPtr<IQovDocument> document, SyncCounts& counts);
    // False when the document was left alone (logged and counted).
    bool ReadFile(const std::wstring& guid, Seen& file, SyncCounts& counts);
    bool ReadLocal(const std::wstring& guid, ComPtr<IQovDocument> document, Local& local);
    // merged receives what a Merge plan writes on both sides; kept (when given) the tasks the merge
    // kept although one side removed them.
    static Plan Decide(const Local& local, const Seen& file, SyncDocument& merged,
                       std::vector<SyncKeptTask>* kept = nullptr);
    // A file that does not name the version this base exchanged last, both sides holding the list:
    // against what it was merged, or Conflict with no version both had; Download as well when this
    // base's list is the version it exchanged. Nothing when the file says nothing of it.
    // Whether the content of that hash is a version this base exchanged or kept.
    static bool Had(const Local& local, const std::wstring& hash);
    // A file of an earlier format over a version this base exchanged that named its versions, which
    // an earlier program leaves alone: an old copy put back, not that program's edit.
    static bool OldCopy(const Local& local, const SyncDocument& file);
    static Plan DecideUnnamed(const Local& local, const Seen& file, SyncDocument& common);
    // Runs a plan that writes here inside one transaction, deciding again if the document changed.
    Done WriteHere(const std::wstring& guid, Local& local, const Seen& file, Plan plan, SyncDocument& merged,
                   std::vector<SyncKeptTask>& kept, SyncCounts& counts);
    // After every list was exchanged: each task a merge kept although the other side removed it (in
    // this run or one before), found in the one other list it came to after the version the merge was
    // against, is folded into its copy there; both lists are written here and exchanged again. The
    // others wait in the record for that list to come.
    void FoldMovedTasks(SyncCounts& counts);
    // The record of those that wait: as read (text) and as it is to be now; noting a merge's, inside
    // the transaction that writes the merge, so that a run stopped after it still folds them.
    bool ReadKeptTasks(std::wstring& text, std::vector<SyncKeptTask>& tasks);
    bool PutKeptTasks(const std::wstring& was, std::vector<SyncKeptTask>& tasks);
    bool NoteKeptTasks(const std::vector<SyncKeptTask>& kept);
    // Refused: it cannot be folded as the lists stand (another fold of this run may change that).
    enum class Fold { Folded, Waits, Gone, Refused };
    // One such task; to receives the GUID of the list it went to.
    Fold FoldMovedTask(const SyncKeptTask& kept, std::wstring& to, SyncCounts& counts);
    // The run that first recorded a version of the list holding the task, after one without it;
    // kArrivedNow when the version exchanged last has none, 0 when not known (no version without it
    // is kept, or a value cannot be read).
    static constexpr unsigned long kArrivedNow = ~0ul;
    unsigned long ArrivalOf(const std::wstring& guid, const QOVTODOITEMDATA& task);
    // Runs a plan that writes only the folder and the record.
    Done Carry(const std::wstring& guid, const Local& local, const Seen& file, Plan plan, SyncCounts& counts);
    // Writes doc over the file as it was seen, naming what doc was built on: that file's version and
    // those it names, and exchanged (the versions this base exchanged before, newest first).
    Done Upload(const SyncDocument& doc, const Seen& file, const std::vector<std::wstring>& exchanged,
                SyncCounts& counts);
    bool StillHolds(const std::wstring& path, const Seen& file) const;
    std::wstring PathOf(const std::wstring& guid) const;
    bool SetState(const std::wstring& guid, const std::wstring& hash, SyncCounts& counts);
    bool SetState(const SyncDocument& doc, SyncCounts& counts);

    CSyncKnowledgeBase& m_kb;
    std::wstring m_folder;
    std::function<void(int, int)> m_progress;
    std::wstring m_writer;  // who this base's versions are written by (SyncNewVersion)
    std::wstring m_writerTag;  // a version name of that writer
    ULONGLONG m_firstWrite = 0;  // the time of this base's first file in the folder (SyncRecord.h)
    std::set<std::wstring> m_olderFiles;  // GUIDs whose file an older program wrote since
};
