#include "product/MorvekControls/sync/SyncExchange.h"

#include <algorithm>
#include <map>
#include <set>

#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovShell.h"
#include "foundation/QovStringList.h"
#include "product/MorvekControls/sync/SyncFolderLock.h"
#include "product/MorvekControls/sync/SyncMerge.h"
#include "product/MorvekControls/sync/SyncRecord.h"
#include "product/MorvekControls/sync/SyncTestHold.h"
#include "winlayer/strings.h"

const wchar_t kSyncConflictSuffix[] = L" (conflict)";
const HRESULT kSyncSkippedResult = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
const HRESULT kSyncBusyResult = HRESULT_FROM_WIN32(ERROR_BUSY);
const HRESULT kSyncOlderProgramResult = HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH);

namespace {

// Long enough for another client's whole run over a slow share.
constexpr DWORD kFolderWaitMs = 5 * 60 * 1000;
// A kept task waits this many runs for the list it was moved to; the record keeps this many at most.
constexpr unsigned long kKeptTaskRuns = 200;
constexpr size_t kMostKeptTasks = 500;

}  // namespace

CSyncExchange::CSyncExchange(CSyncKnowledgeBase& kb, const std::wstring& targetFolder,
                             std::function<void(int, int)> progress)
    : m_kb(kb), m_folder(targetFolder), m_progress(std::move(progress)) {
    QovPathAddBackslash(m_folder);
}

std::wstring CSyncExchange::PathOf(const std::wstring& guid) const { return m_folder + SyncFileNameOf(guid); }

HRESULT CSyncExchange::Run(SyncCounts& counts) {
    CSyncFolderLock folderLock;
    switch (folderLock.Acquire(m_folder, kFolderWaitMs)) {
    case CSyncFolderLock::Result::Locked:
        break;
    case CSyncFolderLock::Result::Busy:
        MorvekLog1(L"Sync: the target folder %1 stayed busy with another sync; nothing exchanged", m_folder);
        return kSyncBusyResult;
    case CSyncFolderLock::Result::Unsupported:
        // As good as before the lock: refusing would stop every sync to such a folder.
        MorvekLog1(L"Sync: cannot lock the target folder %1; syncing without the lock", m_folder);
        break;
    }
    std::map<std::wstring, ComPtr<IQovDocument>> local;
    std::set<std::wstring> excluded;
    if (!m_kb.ListDocuments(local, excluded)) {
        MorvekLog(L"Sync: cannot list the documents of the knowledge base");
        return E_FAIL;
    }
    std::set<std::wstring> guids;
    for (const auto& entry : local) guids.insert(entry.first);
    QovStringArray files;
    QovEnumFiles(m_folder, L"*.qovsync", files, QOV_ENUM_INCLUDE_HIDDEN);
    for (const auto& file : files) {
        std::wstring guid = SyncGuidOfFileName(QovExtractFileName(file));
        if (!guid.empty() && !excluded.count(guid)) guids.insert(guid);
    }
    // Nothing is decided on a record that could not be read.
    if (!m_kb.FindRecord(m_folder, guids) || !SyncGetFirstWrite(m_kb.Database(), m_kb.Section(), m_firstWrite)) {
        MorvekLog1(L"Sync: cannot read the record of what was exchanged with %1; nothing exchanged", m_folder);
        return E_FAIL;
    }
    // Versions carry the writer: this base on this machine (a copy of the base elsewhere is another).
    CQovBstr databaseGuid;
    if (SUCCEEDED(m_kb.Database()->get_DatabaseGUID(databaseGuid.Address())) && !databaseGuid.Empty())
        m_writer = QovGetComputerName() + L"|" + wstr::Lower(databaseGuid.Text());
    m_writerTag = SyncNewVersion(SyncDocument(), m_writer);
    const int total = static_cast<int>(guids.size());
    int done = 0;
    for (const auto& guid : guids) {
        auto it = local.find(guid);
        ExchangeOne(guid, it == local.end() ? ComPtr<IQovDocument>() : it->second, counts);
        if (m_progress) m_progress(++done, total);
    }
    FoldMovedTasks(counts);
    if (!m_olderFiles.empty())
        MorvekLog1(L"Sync: %1 lists in the folder were written by an older version of the program after this base "
                   L"wrote its own: another computer runs it, and cannot take the lists this one sends",
                   std::to_wstring(m_olderFiles.size()));
    if (counts.failed) return E_FAIL;
    if (counts.skipped) return kSyncSkippedResult;
    return m_olderFiles.empty() ? S_OK : kSyncOlderProgramResult;
}

bool CSyncExchange::ReadFile(const std::wstring& guid, Seen& file, SyncCounts& counts) {
    const std::wstring path = PathOf(guid);
    file = Seen();
    file.exists = QovIsFileExists(path);
    // Never read a file we cannot take as a deletion: the document and the file stay as they are.
    std::wstring why;
    if (file.exists && !SyncReadDocumentFile(path, guid, file.doc, &why)) {
        MorvekLog(QovFormatMessage2(L"Sync: cannot read %1 (%2); skipped", path, why));
        ++counts.skipped;
        return false;
    }
    if (file.exists) file.text = SyncFormatDocumentFile(file.doc);
    return true;
}

bool CSyncExchange::ReadLocal(const std::wstring& guid, ComPtr<IQovDocument> document, Local& local) {
    local = Local();
    local.document = std::move(document);
    if (local.document && !m_kb.ReadDocument(local.document.Get(), local.doc, local.version)) {
        MorvekLog1(L"Sync: cannot read document %1; skipped", guid);
        return false;
    }
    if (!m_kb.GetState(guid, local.base) ||
        !m_kb.GetExchanged(guid, local.base, local.exchanged, local.exchangedKnown) ||
        !m_kb.GetHistory(guid, local.history, &local.olderHashes) ||
        (!local.exchanged.namesAncestors && !m_kb.GetLineage(guid, local.lineage))) {
        MorvekLog1(L"Sync: cannot read the sync state of %1; nothing of it is exchanged", guid);
        local.stateUnreadable = true;
        return false;
    }
    if (local.exchanged.namesAncestors) local.lineage = local.exchanged.ancestors;
    local.exchangedVersion = local.exchangedKnown ? SyncVersionOf(local.exchanged) : local.base;
    local.kb = &m_kb;
    local.guid = guid;
    local.writer = m_writerTag;
    return true;
}

namespace {

bool Names(const SyncDocument& file, const std::wstring& hash) {
    return std::find(file.ancestors.begin(), file.ancestors.end(), hash) != file.ancestors.end();
}

}  // namespace

std::vector<std::wstring> CSyncExchange::Lineage(const Local& local) {
    std::vector<std::wstring> versions;
    if (!local.base.empty()) versions.push_back(local.exchangedVersion);
    for (const auto& earlier : local.history) versions.push_back(earlier.version);
    versions.insert(versions.end(), local.lineage.begin(), local.lineage.end());
    return versions;
}

bool CSyncExchange::Had(const Local& local, const std::wstring& hash) {
    bool had = hash == local.base || std::find(local.lineage.begin(), local.lineage.end(), hash) != local.lineage.end();
    for (const auto& earlier : local.history) had = had || earlier.hash == hash;
    return had || std::find(local.olderHashes.begin(), local.olderHashes.end(), hash) != local.olderHashes.end();
}

bool CSyncExchange::OldCopy(const Local& local, const SyncDocument& file) {
    return !file.namesAncestors && local.exchangedKnown &&
           SyncVersionOf(local.exchanged) != SyncDocumentHash(local.exchanged);
}

CSyncExchange::Plan CSyncExchange::DecideUnnamed(const Local& local, const Seen& file, SyncDocument& common) {
    const SyncDocument& theirs = file.doc;
    const bool unchanged = local.base == SyncDocumentHash(local.doc);
    if (!theirs.namesAncestors) {
        // Written by an earlier program: an old copy of a version this base had (a backup put back, a
        // replicating tool bringing it late) is not a change; anything else is decided on the record.
        if (Had(local, SyncDocumentHash(theirs))) return Plan::Upload;
        // One of another base's versions, built on none of what came since: taken as an edit it would
        // undo all that. Both are kept.
        return OldCopy(local, theirs) ? Plan::Conflict : Plan::Nothing;
    }
    // A version ours was built on came late.
    const std::vector<std::wstring> ours = Lineage(local);
    if (std::find(ours.begin(), ours.end(), SyncVersionOf(theirs)) != ours.end()) return Plan::Upload;
    // Otherwise its writer had not this base's last version: both are merged against the newest one
    // both had (the one this base had last of those the file names), which must be known whole; one
    // older would take back what came between.
    for (size_t i = 0; i < local.history.size(); ++i) {
        if (!Names(theirs, local.history[i].version)) continue;
        bool known = false;
        return local.kb && local.kb->GetPastVersion(local.guid, local.exchanged, i, common, known) && known
                   ? Plan::Merge
                   : Plan::Conflict;
    }
    for (const auto& earlier : local.lineage)
        if (Names(theirs, earlier)) return Plan::Conflict;
    // Nothing both had is named. A file that names fewer than a writer names at most names all it was
    // built on, none of it had here: both are kept. Otherwise it was built further on than it names,
    // as when this base was away longer than the folder's files reach: what this base changed since
    // it exchanged last is merged in; an unchanged list takes the file's.
    if (theirs.ancestors.size() < kSyncNamedAncestors) return Plan::Conflict;
    // Unless this base wrote the version it exchanged last, and the file, which names the newest of
    // each writer, names none of this base's: its writer never had that version, which another file
    // took the place of in the folder. It is merged against the version it was built on.
    const std::wstring own = SyncWriterOfVersion(local.writer);
    auto ownVersion = [&](const std::wstring& version) { return SyncWriterOfVersion(version) == own; };
    if (ownVersion(local.exchangedVersion) &&
        std::none_of(theirs.ancestors.begin(), theirs.ancestors.end(), ownVersion)) {
        for (size_t i = 0; i < local.history.size(); ++i) {
            if (ownVersion(local.history[i].version)) continue;
            bool known = false;
            return local.kb && local.kb->GetPastVersion(local.guid, local.exchanged, i, common, known) && known
                       ? Plan::Merge
                       : Plan::Conflict;
        }
        return Plan::Conflict;
    }
    if (unchanged) return Plan::Download;
    if (!local.exchangedKnown) return Plan::Conflict;
    common = local.exchanged;
    return Plan::Merge;
}

CSyncExchange::Plan CSyncExchange::Decide(const Local& local, const Seen& file, SyncDocument& merged,
                                          std::vector<SyncKeptTask>* kept) {
    if (kept) kept->clear();
    const SyncDocument& theirs = file.doc;
    const std::wstring& base = local.base;
    const std::wstring hashMine = local.document ? SyncDocumentHash(local.doc) : std::wstring();
    const std::wstring hashTheirs = file.exists && !theirs.deleted ? SyncDocumentHash(theirs) : std::wstring();
    auto mergedPlan = [&] {
        const std::wstring hashMerged = SyncDocumentHash(merged);
        if (hashMerged == hashTheirs) return Plan::Download;
        return hashMerged == hashMine ? Plan::Upload : Plan::Merge;
    };
    // Where one part was changed two ways, the list still takes everything that merges, and this
    // side's version of that part; without a common version, this side's version whole.
    auto settled = [&](const SyncDocument& common) {
        MorvekMergeNotes notes;
        // Settled one part for this side: the rest is merged all the same, and what it kept is noted.
        const bool clean = SyncSettleDocuments(common, local.doc, theirs, MorvekPrefer::Mine, merged, notes);
        // Kept rather than lost, with no copy: the log says what and why.
        if (!notes.kept.empty())
            MorvekLog(QovFormatMessage2(L"Sync: in \"%1\", %2", local.doc.title.empty() ? theirs.title : local.doc.title,
                                        MorvekMergeNotesText(notes.kept)));
        if (kept) {
            SyncNoteKeptTasks(local.guid, common.todoItems, notes.keptTasks, *kept);
            // Against which version, so that a copy another list held since before is told from a move.
            std::map<std::wstring, unsigned long> runs;
            if (!kept->empty() && local.kb && local.kb->GetRuns(local.guid, runs) && runs.count(SyncVersionOf(common)))
                for (SyncKeptTask& task : *kept) task.since = runs[SyncVersionOf(common)];
        }
        return clean ? mergedPlan() : Plan::Conflict;
    };
    auto whole = [&] {
        merged = local.doc;
        return Plan::Conflict;
    };
    // The version exchanged last, but maybe for the default's mark: settling that is no edit.
    auto asExchanged = [&](const SyncDocument& doc, const std::wstring& hash) {
        return !base.empty() && (base == hash || (local.exchangedKnown && SyncDiffersOnlyInMark(doc, local.exchanged)));
    };
    if (local.document && file.exists && !theirs.deleted) {
        // A record from before versions were kept beside it gets the version too, so that the next
        // changes on both sides can be merged.
        // Another version of the same content (written on another base) is not taken as this base's:
        // what this base had stays what it had.
        if (hashMine == hashTheirs) return base != hashMine || !local.exchangedKnown ? Plan::Record : Plan::Nothing;
        if (base == hashTheirs) return Plan::Upload;
        // Without a record: a file built on this very version is newer; otherwise both are kept.
        if (base.empty()) return Names(theirs, hashMine) ? Plan::Download : settled(SyncDocument());
        if (!base.empty() && !Names(theirs, local.exchangedVersion)) {
            // Its writer did not have the version exchanged here, so not its changes either.
            SyncDocument common;
            switch (DecideUnnamed(local, file, common)) {
            case Plan::Upload: return Plan::Upload;
            case Plan::Download: return Plan::Download;
            case Plan::Merge: return settled(common);
            case Plan::Conflict: return whole();
            default: break;
            }
        }
        if (base == hashMine) return Plan::Download;
        // A record from before versions were kept beside it cannot tell the parts apart.
        return local.exchangedKnown ? settled(local.exchanged) : whole();
    }
    // Deleted on the other side. An edit made here since the last exchange is kept rather than lost.
    // Without a record nothing says it was not: it is kept.
    if (local.document && file.exists) return asExchanged(local.doc, hashMine) ? Plan::DeleteHere : Plan::Upload;
    // New here, or the folder lost its file: either way the folder gets it.
    if (local.document) return Plan::Upload;
    if (file.exists && !theirs.deleted) {
        // Deleted here since the last exchange: the folder keeps a tombstone. Otherwise new there, or
        // changed there after it was deleted here.
        // Without a record it may be new there: taken, and the user is told of a list brought.
        return asExchanged(theirs, hashTheirs) ? Plan::Tombstone : Plan::Download;
    }
    return base.empty() ? Plan::Nothing : Plan::Forget;
}

void CSyncExchange::ExchangeOne(const std::wstring& guid, ComPtr<IQovDocument> document, SyncCounts& counts) {
    // A replicating tool may bring another base's file at any moment: a few tries, then the next run.
    constexpr int kMostTries = 3;
    for (int attempt = 0; attempt < kMostTries; ++attempt) {
        Seen file;
        if (!ReadFile(guid, file, counts)) return;
        // Decided again: a merge or a download may have written the document since.
        if (attempt && !m_kb.FindDocument(guid, document)) {
            MorvekLog1(L"Sync: cannot read document %1; skipped", guid);
            ++counts.skipped;
            return;
        }
        // The file went away after the folder was listed: nothing to take from it.
        if (!document && !file.exists) return;
        // Written by a program that carries calendar events: not ours to take, nor to delete.
        if (file.exists && !file.doc.deleted && !CSyncKnowledgeBase::TakesPart(file.doc.type)) return;
        Local local;
        if (!ReadLocal(guid, document, local)) {
            ++(local.stateUnreadable ? counts.failed : counts.skipped);
            return;
        }
        // An old copy of a version this base had (a backup put back) says nothing of who writes now.
        if (file.exists && SyncIsOlderWriterFile(PathOf(guid), file.doc, m_firstWrite) &&
            !Had(local, SyncDocumentHash(file.doc)) && !OldCopy(local, file.doc) &&
            m_olderFiles.insert(guid).second)
            MorvekLog1(L"Sync: %1 was written by an older version of the program", PathOf(guid));
        SyncDocument merged;
        std::vector<SyncKeptTask> kept;
        const Plan plan = Decide(local, file, merged, &kept);
        if (plan == Plan::Upload && file.exists && file.doc.deleted)
            MorvekLog1(local.base.empty()
                           ? L"Sync: %1 was deleted on another computer, and there is no record of what was exchanged "
                             L"of it here: kept, and sent again"
                           : L"Sync: %1 was deleted on another computer and changed here: kept, and sent again",
                       guid);
        const bool here =
            plan == Plan::Download || plan == Plan::Merge || plan == Plan::Conflict || plan == Plan::DeleteHere;
        // A merge that comes out as this side's version is only sent: what it kept is noted first.
        if (!here && !NoteKeptTasks(kept)) {
            MorvekLog1(L"Sync: cannot record which tasks of %1 wait to go to the list they were moved to", guid);
            ++counts.failed;
            return;
        }
        if ((here ? WriteHere(guid, local, file, plan, merged, kept, counts)
                  : Carry(guid, local, file, plan, counts)) == Done::Yes)
            return;
        MorvekLog1(L"Sync: %1 changed in the folder while it was exchanged; deciding again", PathOf(guid));
    }
    MorvekLog1(L"Sync: %1 kept changing in the folder while it was exchanged; skipped until the next sync",
               PathOf(guid));
    ++counts.skipped;
}

CSyncExchange::Done CSyncExchange::WriteHere(const std::wstring& guid, Local& local, const Seen& file, Plan plan,
                                             SyncDocument& merged, std::vector<SyncKeptTask>& kept,
                                             SyncCounts& counts) {
    const SyncDocument& theirs = file.doc;
    SyncTestHoldPoint();
    if (!m_kb.BeginUpdate()) {
        MorvekLog1(L"Sync: cannot start writing document %1", guid);
        ++counts.failed;
        return Done::Yes;
    }
    // Under the write lock now. The list may have been saved since it was read (by the program, or
    // anyone): then it is decided again on what it holds now.
    ComPtr<IQovDocument> now;
    std::wstring version;
    const bool found = m_kb.FindDocument(guid, now);
    bool same = found && !now == !local.document;
    if (same && now) same = m_kb.ReadVersion(now.Get(), version) && version == local.version;
    if (!same) {
        if (!found || !ReadLocal(guid, now, local)) {
            m_kb.CancelUpdate();
            ++(local.stateUnreadable ? counts.failed : counts.skipped);
            return Done::Yes;
        }
        plan = Decide(local, file, merged, &kept);
    }
    bool ok = true;
    SyncDocument copy;
    switch (plan) {
    case Plan::Download:
        ok = m_kb.ApplyDocument(theirs, local.document) && m_kb.SetState(theirs) && NoteKeptTasks(kept);
        break;
    case Plan::Merge:
        // Recorded as the other version, as for a conflict: a run that stops after this commit finds
        // the merge changed here only, and sends it.
        ok = m_kb.ApplyDocument(merged, local.document) && m_kb.SetState(theirs) && NoteKeptTasks(kept);
        break;
    case Plan::Conflict:
        // The list becomes the settled merge. The record says the other version is known from now on:
        // it is kept whole in the copy, so a run that stops after this commit sends the list instead
        // of copying it again.
        ok = (SyncDocumentHash(merged) == SyncDocumentHash(local.doc) || m_kb.ApplyDocument(merged, local.document)) &&
             m_kb.CreateCopy(theirs, theirs.title + kSyncConflictSuffix, copy) && m_kb.SetState(theirs) &&
             NoteKeptTasks(kept);
        break;
    case Plan::DeleteHere:
        ok = m_kb.DeleteDocument(guid) && m_kb.SetState(guid, L"");
        break;
    default:
        break;  // decided otherwise now; carried out below, after the lock
    }
    if (!ok) {
        m_kb.CancelUpdate();
        MorvekLog1(plan == Plan::Conflict ? L"Sync: cannot keep the conflicting version of %1"
                                          : L"Sync: cannot update document %1",
                   guid);
        ++counts.failed;
        return Done::Yes;
    }
    if (!m_kb.EndUpdate()) {
        MorvekLog1(L"Sync: cannot commit document %1", guid);
        ++counts.failed;
        return Done::Yes;
    }
    switch (plan) {
    case Plan::Download:
        ++counts.received;
        counts.changedGuids.push_back(guid);
        return Done::Yes;
    case Plan::Merge:
        ++counts.received;
        counts.changedGuids.push_back(guid);
        MorvekLog1(L"Sync: both sides changed %1 in different parts; merged", guid);
        return Upload(merged, file, Lineage(local), counts);
    case Plan::Conflict: {
        ++counts.conflicts;
        counts.changedGuids.push_back(copy.guid);
        MorvekLog1(L"Sync: both sides changed one part of %1 in different ways; the rest is merged, this side's "
                   L"version of that part kept, and the other version kept whole as a conflict copy",
                   guid);
        // A new GUID: no file of it can be there, and one that is is not written over.
        if (Upload(copy, Seen(), {}, counts) == Done::FileChanged) {
            MorvekLog1(L"Sync: %1 is there already; the conflict copy is sent at the next sync", PathOf(copy.guid));
            ++counts.skipped;
        }
        return Upload(merged, file, Lineage(local), counts);
    }
    case Plan::DeleteHere:
        ++counts.deleted;
        counts.changedGuids.push_back(guid);
        return Done::Yes;
    default:
        return Carry(guid, local, file, plan, counts);
    }
}

CSyncExchange::Done CSyncExchange::Carry(const std::wstring& guid, const Local& local, const Seen& file, Plan plan,
                                         SyncCounts& counts) {
    switch (plan) {
    case Plan::Record: {
        // The same version as the file's, built on what the file names.
        SyncDocument same = local.doc;
        same.namesAncestors = file.doc.namesAncestors;
        same.ancestors = file.doc.ancestors;
        same.version = file.doc.version;
        SetState(same, counts);
        break;
    }
    case Plan::Upload:
        return Upload(local.doc, file, Lineage(local), counts);
    case Plan::Tombstone: {
        SyncDocument tombstone;
        tombstone.guid = guid;
        tombstone.deleted = true;
        SyncTestHoldBeforeFileWrite();
        if (!StillHolds(PathOf(guid), file)) return Done::FileChanged;
        if (!SyncWriteDocumentFile(PathOf(guid), tombstone)) {
            MorvekLog1(L"Sync: cannot write %1", PathOf(guid));
            ++counts.failed;
        } else if (SetState(guid, L"", counts)) {
            ++counts.deleted;
        }
        break;
    }
    case Plan::Forget:
        SetState(guid, L"", counts);
        break;
    default:
        break;
    }
    return Done::Yes;
}

bool CSyncExchange::StillHolds(const std::wstring& path, const Seen& file) const {
    if (QovIsFileExists(path) != file.exists) return false;
    SyncDocument now;
    // One that cannot be read now is arriving, or was replaced by something that is not ours to overwrite.
    return !file.exists || (SyncReadDocumentFile(path, file.doc.guid, now) && SyncFormatDocumentFile(now) == file.text);
}

CSyncExchange::Done CSyncExchange::Upload(const SyncDocument& doc, const Seen& file,
                                          const std::vector<std::wstring>& exchanged, SyncCounts& counts) {
    const std::wstring path = PathOf(doc.guid);
    SyncDocument out = doc;
    out.namesAncestors = true;
    out.ancestors.clear();
    // Even a version of the same content as this one: it is another version.
    auto name = [&](const std::wstring& version) {
        if (!version.empty() && out.ancestors.size() < kSyncNamedAncestors && !Names(out, version))
            out.ancestors.push_back(version);
    };
    // The direct ones first: the file replaced and, after a merge or a conflict, the version this base
    // had; then the ones before each in turn, so that where the two have grown apart the newest of
    // both are named.
    if (file.exists && !file.doc.deleted) name(SyncVersionOf(file.doc));
    std::vector<std::wstring> before;
    const std::vector<std::wstring>& theirs = file.doc.ancestors;
    for (size_t i = 0; i < exchanged.size() || i < theirs.size(); ++i) {
        if (i < exchanged.size()) before.push_back(exchanged[i]);
        if (i < theirs.size()) before.push_back(theirs[i]);
    }
    for (const auto& version : before) name(version);
    // Then the newest of each writer not named yet, however far back: the base that wrote it finds
    // what the others had of its own.
    std::set<std::wstring> writers;
    for (const auto& version : out.ancestors) writers.insert(SyncWriterOfVersion(version));
    for (size_t i = 0, extra = 0; i < before.size() && extra < kSyncNamedWriters; ++i)
        if (writers.insert(SyncWriterOfVersion(before[i])).second) {
            out.ancestors.push_back(before[i]);
            ++extra;
        }
    out.version = SyncNewVersion(out, m_writer);
    SyncTestHoldBeforeFileWrite();
    if (!StillHolds(path, file)) return Done::FileChanged;
    if (!SyncWriteDocumentFile(path, out)) {
        MorvekLog1(L"Sync: cannot write %1", path);
        ++counts.failed;
        return Done::Yes;
    }
    // Sent only once the record says so: a file this base does not know it sent is sent again.
    if (SetState(out, counts)) ++counts.sent;
    // From now on a file of an older program is one written after this base's.
    if (!m_firstWrite && SyncNoteWrite(m_kb.Database(), m_kb.Section(), path))
        SyncGetFirstWrite(m_kb.Database(), m_kb.Section(), m_firstWrite);
    return Done::Yes;
}

bool CSyncExchange::SetState(const std::wstring& guid, const std::wstring& hash, SyncCounts& counts) {
    if (m_kb.SetState(guid, hash)) return true;
    MorvekLog1(L"Sync: cannot record the sync state of %1", guid);
    ++counts.failed;
    return false;
}

bool CSyncExchange::SetState(const SyncDocument& doc, SyncCounts& counts) {
    if (m_kb.SetState(doc)) return true;
    MorvekLog1(L"Sync: cannot record the sync state of %1", doc.guid);
    ++counts.failed;
    return false;
}

bool CSyncExchange::ReadKeptTasks(std::wstring& text, std::vector<SyncKeptTask>& tasks) {
    if (!m_kb.GetKeptTasks(text)) return false;
    if (!SyncParseKeptTasks(text, tasks))
        MorvekLog(L"Sync: the record of tasks that wait to go to the list they were moved to cannot be read; they "
                  L"stay where they are");
    return true;
}

bool CSyncExchange::PutKeptTasks(const std::wstring& was, std::vector<SyncKeptTask>& tasks) {
    // One that waits long has no move behind it: a removal met an edit, and the list keeps the task.
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                               [&](const SyncKeptTask& t) { return m_kb.Run() > t.noted + kKeptTaskRuns; }),
                tasks.end());
    if (tasks.size() > kMostKeptTasks) tasks.erase(tasks.begin(), tasks.end() - kMostKeptTasks);
    const std::wstring now = SyncFormatKeptTasks(tasks);
    return now == was || m_kb.PutKeptTasks(now);
}

bool CSyncExchange::NoteKeptTasks(const std::vector<SyncKeptTask>& kept) {
    if (kept.empty()) return true;
    std::wstring text;
    std::vector<SyncKeptTask> tasks;
    if (!ReadKeptTasks(text, tasks)) return false;
    // A task kept twice keeps the version it was first kept against.
    for (SyncKeptTask task : kept)
        if (std::none_of(tasks.begin(), tasks.end(), [&](const SyncKeptTask& t) {
                return t.list == task.list && SyncStampOf(t.before) == SyncStampOf(task.before);
            })) {
            task.noted = m_kb.Run();
            tasks.push_back(std::move(task));
        }
    return PutKeptTasks(text, tasks);
}

void CSyncExchange::FoldMovedTasks(SyncCounts& counts) {
    std::set<std::wstring> written;
    for (int round = 0; round < 2; ++round) {
        std::wstring text;
        std::vector<SyncKeptTask> tasks;
        if (!ReadKeptTasks(text, tasks)) {
            MorvekLog(L"Sync: cannot read which tasks wait to go to the list they were moved to; they wait");
            ++counts.failed;
            return;
        }
        // Sub-tasks first: one pass may let another fold.
        std::vector<Fold> last(tasks.size(), Fold::Waits);
        for (bool folded = !tasks.empty(); folded;) {
            folded = false;
            for (size_t i = 0; i < tasks.size(); ++i) {
                std::wstring to;
                if (last[i] != Fold::Waits && last[i] != Fold::Refused) continue;
                last[i] = FoldMovedTask(tasks[i], to, counts);
                if (last[i] == Fold::Folded) {
                    folded = true;
                    written.insert(tasks[i].list);
                    written.insert(to);
                }
            }
        }
        for (size_t i = tasks.size(); i-- > 0;) {
            if (last[i] == Fold::Waits) continue;
            if (last[i] == Fold::Refused)
                MorvekLog(QovFormatMessage1(L"Sync: \"%1\" stays in the list it was moved from as well as in the one it "
                                            L"was moved to: a sub-task of it stands in both",
                                            tasks[i].before.text));
            tasks.erase(tasks.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (!PutKeptTasks(text, tasks)) {
            MorvekLog(L"Sync: cannot record which tasks wait to go to the list they were moved to");
            ++counts.failed;
            return;
        }
        if (round || written.empty()) return;
        // Sent in this run, so that no other base takes the task back into the list it left (their
        // merges may keep tasks in turn).
        for (const std::wstring& guid : written) {
            counts.changedGuids.push_back(guid);
            ComPtr<IQovDocument> document;
            if (!m_kb.FindDocument(guid, document)) {
                MorvekLog1(L"Sync: cannot read document %1; sent at the next sync", guid);
                ++counts.skipped;
                continue;
            }
            ExchangeOne(guid, document, counts);
        }
    }
}

unsigned long CSyncExchange::ArrivalOf(const std::wstring& guid, const QOVTODOITEMDATA& task) {
    std::wstring hash;
    SyncDocument exchanged;
    bool known = false;
    std::vector<SyncPastVersion> history;
    std::map<std::wstring, unsigned long> runs;
    // A list never exchanged here has no versions to tell when it came.
    if (!m_kb.GetState(guid, hash) || !m_kb.GetExchanged(guid, hash, exchanged, known) || !known) return 0;
    if (!SyncCountTask(exchanged.todoItems, task)) return kArrivedNow;
    if (!m_kb.GetHistory(guid, history) || !m_kb.GetRuns(guid, runs)) return 0;
    std::wstring name = SyncVersionOf(exchanged);
    for (size_t i = 0; i < history.size(); ++i) {
        SyncDocument past;
        if (!m_kb.GetPastVersion(guid, exchanged, i, past, known) || !known) return 0;
        if (!SyncCountTask(past.todoItems, task)) return runs.count(name) ? runs[name] : 0;
        name = SyncVersionOf(past);
    }
    return 0;
}

CSyncExchange::Fold CSyncExchange::FoldMovedTask(const SyncKeptTask& kept, std::wstring& to, SyncCounts& counts) {
    std::map<std::wstring, ComPtr<IQovDocument>> documents;
    std::set<std::wstring> excluded;
    if (!m_kb.ListDocuments(documents, excluded)) return Fold::Waits;
    if (!documents.count(kept.list)) return Fold::Gone;
    SyncDocument source, target;
    std::wstring sourceVersion, targetVersion;
    if (!m_kb.ReadDocument(documents[kept.list].Get(), source, sourceVersion)) return Fold::Waits;
    // Folded by another base, or removed since.
    if (SyncCountTask(source.todoItems, kept.before) != 1) return Fold::Gone;
    size_t copies = 0;
    for (const auto& [guid, document] : documents) {
        if (guid == kept.list) continue;
        SyncDocument other;
        std::wstring version;
        if (!m_kb.ReadDocument(document.Get(), other, version)) return Fold::Waits;
        const size_t here = SyncCountTask(other.todoItems, kept.before);
        // A conflict copy keeps a side's version whole: no move put the task there.
        if (!here || wstr::EndsWith(other.title, kSyncConflictSuffix)) continue;
        copies += here;
        to = guid;
        target = std::move(other);
        targetVersion = version;
    }
    // The list it went to has not come yet.
    if (copies != 1) return Fold::Waits;
    // A copy that list held before the version the merge was against is another task (as Copy to
    // tomorrow keeps the stamp); so is one whose coming is not known.
    const unsigned long arrived = ArrivalOf(to, kept.before);
    if (arrived != kArrivedNow && (kept.since ? arrived <= kept.since : arrived != m_kb.Run())) return Fold::Gone;
    const SyncDocument unfolded = source;
    const SyncFold fold = SyncFoldMovedTask(kept, source.todoItems, target.todoItems);
    if (fold == SyncFold::Refused) return Fold::Refused;
    if (!m_kb.BeginUpdate()) {
        MorvekLog1(L"Sync: cannot start writing document %1", to);
        ++counts.failed;
        return Fold::Waits;
    }
    // Saved since they were read: the next run decides on what they hold then.
    std::wstring version;
    for (const auto& [guid, read] : {std::make_pair(kept.list, sourceVersion), std::make_pair(to, targetVersion)}) {
        ComPtr<IQovDocument> now;
        if (!m_kb.FindDocument(guid, now) || !now || !m_kb.ReadVersion(now.Get(), version) || version != read) {
            m_kb.CancelUpdate();
            return Fold::Waits;
        }
    }
    // Changed two ways: the list it left is kept as it stood, with the other version, in a copy.
    SyncDocument copy;
    if (!m_kb.ApplyDocument(target, documents[to]) || !m_kb.ApplyDocument(source, documents[kept.list]) ||
        (fold == SyncFold::Settled &&
         !m_kb.CreateCopy(unfolded, unfolded.title + kSyncConflictSuffix, copy))) {
        m_kb.CancelUpdate();
        MorvekLog1(L"Sync: cannot update document %1", to);
        ++counts.failed;
        return Fold::Waits;
    }
    if (!m_kb.EndUpdate()) {
        MorvekLog1(L"Sync: cannot commit document %1", to);
        ++counts.failed;
        return Fold::Waits;
    }
    MorvekLog(QovFormatMessage3(L"Sync: \"%1\" was moved to \"%2\" on one computer and changed in \"%3\" on "
                                L"another: it is in \"%2\" with the change",
                                kept.before.text, target.title, source.title));
    if (fold == SyncFold::Settled) {
        ++counts.conflicts;
        counts.changedGuids.push_back(copy.guid);
        MorvekLog1(L"Sync: both changed one part of that task in different ways; the version of the list it was "
                   L"moved to is kept, the other in a conflict copy of %1",
                   kept.list);
        // A new GUID: no file of it can be there, and one that is is not written over.
        if (Upload(copy, Seen(), {}, counts) == Done::FileChanged) ++counts.skipped;
    }
    return Fold::Folded;
}
