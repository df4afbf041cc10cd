// Exchanges the documents of one knowledge base with a target folder, both ways, against the record
// of what was exchanged last: a change on one side wins; a change on both keeps the local version and
// adds the other as a conflict copy; a deletion leaves a tombstone file and is carried over. A file
// that cannot be read is logged and its document left alone.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "product/MorvekControls/sync/SyncKnowledgeBase.h"

struct SyncCounts {
    int received = 0;   // local documents created or updated from the folder
    int sent = 0;       // folder files written
    int conflicts = 0;  // conflict copies made
    int deleted = 0;    // deletions carried over, either way
    int skipped = 0;    // unreadable files or documents left alone
    int failed = 0;     // writes that did not succeed
    std::vector<std::wstring> changedGuids;  // local documents this run changed, created or deleted
};

// Title suffix of the copy that keeps the other side's version of a conflict.
extern const wchar_t kSyncConflictSuffix[];

class CSyncExchange {
public:
    // progress(done, total) is called after each document.
    CSyncExchange(CSyncKnowledgeBase& kb, const std::wstring& targetFolder,
                  std::function<void(int done, int total)> progress);

    // S_OK; S_FALSE when something was skipped; E_FAIL when the local list cannot be read or a
    // write failed (everything else is still exchanged).
    HRESULT Run(SyncCounts& counts);

private:
    void ExchangeOne(const std::wstring& guid, ComPtr<IQovDocument> local, SyncCounts& counts);
    bool Upload(const SyncDocument& doc, SyncCounts& counts);
    bool Download(const SyncDocument& doc, ComPtr<IQovDocument>& local, SyncCounts& counts);
    void Conflict(const SyncDocument& mine, const SyncDocument& theirs, SyncCounts& counts);
    std::wstring PathOf(const std::wstring& guid) const;
    void SetState(const std::wstring& guid, const std::wstring& hash, SyncCounts& counts);

    CSyncKnowledgeBase& m_kb;
    std::wstring m_folder;
    std::function<void(int, int)> m_progress;
};
