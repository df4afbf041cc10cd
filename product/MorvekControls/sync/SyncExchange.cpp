#include "product/MorvekControls/sync/SyncExchange.h"

#include <map>
#include <set>

#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovStringList.h"

const wchar_t kSyncConflictSuffix[] = L" (conflict)";

namespace {


}  // namespace

CSyncExchange::CSyncExchange(CSyncKnowledgeBase& kb, const std::wstring& targetFolder,
                             std::function<void(int, int)> progress)
    : m_kb(kb), m_folder(targetFolder), m_progress(std::move(progress)) {
    QovPathAddBackslash(m_folder);
}

std::wstring CSyncExchange::PathOf(const std::wstring& guid) const { return m_folder + SyncFileNameOf(guid); }

HRESULT CSyncExchange::Run(SyncCounts& counts) {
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
    const int total = static_cast<int>(guids.size());
    int done = 0;
    for (const auto& guid : guids) {
        auto it = local.find(guid);
        ExchangeOne(guid, it == local.end() ? ComPtr<IQovDocument>() : it->second, counts);
        if (m_progress) m_progress(++done, total);
    }
    if (counts.failed) return E_FAIL;
    return counts.skipped ? S_FALSE : S_OK;
}

void CSyncExchange::ExchangeOne(const std::wstring& guid, ComPtr<IQovDocument> local, SyncCounts& counts) {
    const std::wstring path = PathOf(guid);
    SyncDocument theirs, mine;
    const bool haveFile = QovIsFileExists(path);
    // Never read a file we cannot parse as a deletion: the document stays as it is.
    if (haveFile && !SyncReadDocumentFile(path, guid, theirs)) {
        MorvekLog1(L"Sync: cannot read %1; skipped", path);
        ++counts.skipped;
        return;
    }
    // The file went away after the folder was listed: nothing to take from it.
    if (!local && !haveFile) return;
    // Written by a program that carries calendar events: not ours to take, nor to delete.
    if (haveFile && !theirs.deleted && !CSyncKnowledgeBase::TakesPart(theirs.type)) return;
    if (local && !m_kb.ReadDocument(local.Get(), mine)) {
        MorvekLog1(L"Sync: cannot read document %1; skipped", guid);
        ++counts.skipped;
        return;
    }
    std::wstring base;
    if (!m_kb.GetState(guid, base)) {
        MorvekLog1(L"Sync: cannot read the sync state of %1; skipped", guid);
        ++counts.skipped;
        return;
    }
    const std::wstring hashMine = local ? SyncDocumentHash(mine) : std::wstring();
    const std::wstring hashTheirs = haveFile && !theirs.deleted ? SyncDocumentHash(theirs) : std::wstring();

    if (local && haveFile && !theirs.deleted) {
        if (hashMine == hashTheirs) {
            if (base != hashMine) SetState(guid, hashMine, counts);
        } else if (base == hashMine) {
            Download(theirs, local, counts);
        } else if (base == hashTheirs) {
            Upload(mine, counts);
        } else {
            Conflict(mine, theirs, counts);
        }
    } else if (local && haveFile) {
        // Deleted on the other side. An edit made here since the last exchange is kept rather than lost.
        if (base.empty() || base == hashMine) {
            if (m_kb.DeleteDocument(guid)) {
                SetState(guid, L"", counts);
                ++counts.deleted;
                counts.changedGuids.push_back(guid);
            } else {
                MorvekLog1(L"Sync: cannot delete document %1", guid);
                ++counts.failed;
            }
        } else {
            Upload(mine, counts);
        }
    } else if (local) {
        // New here, or the folder lost its file: either way the folder gets it.
        Upload(mine, counts);
    } else if (!theirs.deleted) {
        if (!base.empty() && base == hashTheirs) {
            // Deleted here since the last exchange: the folder keeps a tombstone.
            SyncDocument tombstone;
            tombstone.guid = guid;
            tombstone.deleted = true;
            if (SyncWriteDocumentFile(path, tombstone)) {
                SetState(guid, L"", counts);
                ++counts.deleted;
            } else {
                MorvekLog1(L"Sync: cannot write %1", path);
                ++counts.failed;
            }
        } else {
            // New there, or changed there after it was deleted here.
            Download(theirs, local, counts);
        }
    } else if (!base.empty()) {
        SetState(guid, L"", counts);
    }
}

bool CSyncExchange::Upload(const SyncDocument& doc, SyncCounts& counts) {
    const std::wstring path = PathOf(doc.guid);
    if (!SyncWriteDocumentFile(path, doc)) {
        MorvekLog1(L"Sync: cannot write %1", path);
        ++counts.failed;
        return false;
    }
    ++counts.sent;
    SetState(doc.guid, SyncDocumentHash(doc), counts);
    return true;
}

bool CSyncExchange::Download(const SyncDocument& doc, ComPtr<IQovDocument>& local, SyncCounts& counts) {
    const bool ok = m_kb.ApplyDocument(doc, local);
    // Even a half-applied document has changed here and its windows must reload.
    if (local) counts.changedGuids.push_back(doc.guid);
    if (!ok) {
        MorvekLog1(L"Sync: cannot update document %1", doc.guid);
        ++counts.failed;
        return false;
    }
    ++counts.received;
    SetState(doc.guid, SyncDocumentHash(doc), counts);
    return true;
}

void CSyncExchange::Conflict(const SyncDocument& mine, const SyncDocument& theirs, SyncCounts& counts) {
    std::wstring copyGuid;
    if (!m_kb.CreateCopy(theirs, theirs.title + kSyncConflictSuffix, copyGuid)) {
        // Without the copy the other version would be lost: leave both as they are.
        MorvekLog1(L"Sync: cannot keep the conflicting version of %1", mine.guid);
        ++counts.failed;
        return;
    }
    ++counts.conflicts;
    counts.changedGuids.push_back(copyGuid);
    MorvekLog1(L"Sync: both sides changed %1; the other version is kept as a conflict copy", mine.guid);
    SyncDocument copy = theirs;
    copy.guid = copyGuid;
    copy.title = theirs.title + kSyncConflictSuffix;
    Upload(copy, counts);
    Upload(mine, counts);
}

void CSyncExchange::SetState(const std::wstring& guid, const std::wstring& hash, SyncCounts& counts) {
    if (m_kb.SetState(guid, hash)) return;
    MorvekLog1(L"Sync: cannot record the sync state of %1", guid);
    ++counts.failed;
}
