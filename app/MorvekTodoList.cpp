#include "app/MorvekTodoList.h"

#include <algorithm>

#include "app/MorvekTodoLists.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekTodoMerge.h"

namespace {

// The sync's copies carry the same mark, so a user meets one kind of copy whoever made it.
const wchar_t kConflictSuffix[] = L" (conflict)";
// A read that meets a commit between its stamps reads again, a few times at most.
constexpr int kReadTries = 3;

}  // namespace

BOOL MorvekSameTodoItems(const QovTodoItemArray& a, const QovTodoItemArray& b) {
    if (a.size() != b.size()) return FALSE;
    for (size_t i = 0; i < a.size(); ++i) {
        const QOVTODOITEMDATA& x = a[i];
        const QOVTODOITEMDATA& y = b[i];
        // Dates as the engine keeps them: their values, whatever their status said.
        if (x.text != y.text || x.completion != y.completion || x.priority != y.priority || x.links != y.links ||
            (x.blank != FALSE) != (y.blank != FALSE) || static_cast<DATE>(x.created) != static_cast<DATE>(y.created) ||
            static_cast<DATE>(x.modified) != static_cast<DATE>(y.modified) ||
            static_cast<DATE>(x.completed) != static_cast<DATE>(y.completed) || x.orderKey != y.orderKey ||
            !MorvekSameTodoItems(x.children, y.children))
            return FALSE;
    }
    return TRUE;
}

std::wstring MorvekConflictCopyTitle(const std::wstring& title) { return title + kConflictSuffix; }

std::wstring MorvekRescueListTitle(const std::wstring& title) {
    return QovFormatMessage1(QovTranslate(L"%1 (typed while it could not be read)"), title);
}

std::wstring MorvekDeletedListTitle(const std::wstring& title) {
    return QovFormatMessage1(QovTranslate(L"%1 (kept after it was deleted elsewhere)"), title);
}

BOOL MorvekCommit(CMorvekDatabase* database, const std::function<BOOL()>& writes, std::wstring* why) {
    auto fail = [why](const wchar_t* line, const std::wstring& reason) {
        MorvekLog(reason.empty() ? std::wstring(line) : std::wstring(line) + L" " + reason);
        if (why) why->assign(reason.empty() ? QovTranslate(L"the knowledge base did not take the change") : reason);
        return FALSE;
    };
    ComPtr<IQovDatabase> db = database ? database->GetDatabase() : nullptr;
    if (!db) return fail(L"Failed to update document!", QovTranslate(L"no knowledge base is open"));
    if (FAILED(db->BeginUpdate())) return fail(L"Failed to start updating the knowledge base.", QovGetComErrorText());
    if (!writes()) {
        const std::wstring reason = QovGetComErrorText();
        db->CancelUpdate();
        return fail(L"Failed to update document!", reason);
    }
    if (FAILED(db->EndUpdate())) return fail(L"Failed to update document!", QovGetComErrorText());
    if (why) why->clear();
    return TRUE;
}

ComPtr<IQovDocument> MorvekCreateListDocument(CMorvekDatabase* database, const std::wstring& location,
                                              const std::wstring& title, std::wstring* why) {
    ComPtr<IQovDocument> document;
    // A document of an abandoned commit was never stored: it is forgotten, not kept.
    if (!MorvekCommit(
            database,
            [&] {
                document = MorvekCreateTodoListDocument(database, location, title);
                return document != nullptr;
            },
            why))
        return nullptr;
    return document;
}

BOOL MorvekAddTaskToDocument(CMorvekDatabase* database, IQovDocument* document, const QOVTODOITEMDATA& record,
                             BOOL first, std::wstring* why) {
    return MorvekListTookChange(MorvekChangeListTasks(
        database, document,
        [&](QovTodoItemArray& records) {
            records.insert(first ? records.begin() : records.end(), record);
            return TRUE;
        },
        why));
}

CMorvekTodoList::CMorvekTodoList(CMorvekDatabase* database, const std::wstring& title)
    : m_pDatabase(database), m_title(title) {}

CMorvekTodoList::~CMorvekTodoList() { MorvekUnregisterOpenList(this); }

std::wstring CMorvekTodoList::GetTitle() const {
    if (!m_document) return m_title;
    const std::wstring title = MorvekGetDocumentTitle(m_document.Get());
    return title.empty() ? m_title : title;
}

void CMorvekTodoList::SetRecords(QovTodoItemArray records) {
    m_records = std::move(records);
    m_bModified = TRUE;
}

void CMorvekTodoList::AddRecord(QOVTODOITEMDATA record) {
    m_records.push_back(std::move(record));
    m_bModified = TRUE;
}

void CMorvekTodoList::TakeDocument(IQovDocument* document) {
    MorvekUnregisterOpenList(this);
    m_document = document;
    m_guid = document ? MorvekGetDocumentGUID(document) : std::wstring();
    m_location = document ? MorvekGetDocumentLocation(document) : std::wstring();
    if (document) {
        const std::wstring title = MorvekGetDocumentTitle(document);
        if (!title.empty()) m_title = title;
        MorvekRegisterOpenList(this, m_pDatabase, m_guid);
    }
}

void CMorvekTodoList::Close() { MorvekUnregisterOpenList(this); }

BOOL CMorvekTodoList::IsDeleted() const {
    ComPtr<IQovDatabase> db = m_pDatabase ? m_pDatabase->GetDatabase() : nullptr;
    if (!m_document || m_guid.empty() || !db) return FALSE;
    // Not found (S_FALSE) is a deletion; a failed look is not.
    ComPtr<IDispatch> found;
    return db->GetDocumentByGUID(CQovBstr(m_guid), &found) == S_FALSE && !found;
}

void CMorvekTodoList::SetDocument(IQovDocument* document) {
    TakeDocument(document);
    m_records.clear();
    m_base.clear();
    m_stamp = 0;
    m_reopens = ReopenCount();
    m_bModified = FALSE;
    m_bLoadFailed = FALSE;
}

BOOL CMorvekTodoList::ReadStamp(IQovDocument* document, LONGLONG& stamp) const {
    stamp = 0;
    if (!document || FAILED(document->get_ChangeStamp(&stamp))) {
        // A document deleted elsewhere has no title left to read: the one last read names it.
        const std::wstring title = document ? MorvekGetDocumentTitle(document) : std::wstring();
        MorvekLog1(L"Failed to read the change stamp of %1", title.empty() ? m_title : title);
        return FALSE;
    }
    return TRUE;
}

LONG CMorvekTodoList::ReopenCount() const { return m_pDatabase ? m_pDatabase->GetReopenCount() : -1; }

BOOL CMorvekTodoList::ChangedSinceRead() const {
    if (!m_document) return FALSE;
    LONGLONG now = 0;
    return !ReadStamp(m_document.Get(), now) || now != m_stamp || ReopenCount() != m_reopens;
}

BOOL CMorvekTodoList::Load() {
    if (!m_document) {
        m_bLoadFailed = FALSE;
        return TRUE;
    }
    for (int attempt = 0; attempt < kReadTries; ++attempt) {
        LONGLONG before = 0;
        LONGLONG after = 0;
        const LONG reopens = ReopenCount();
        QovTodoItemArray records;
        if (!ReadStamp(m_document.Get(), before) || !MorvekGetTodoItems(m_document.Get(), records) ||
            !ReadStamp(m_document.Get(), after)) {
            MorvekLog1(L"Failed to get todo list data from %1", GetTitle());
            m_bLoadFailed = TRUE;
            return FALSE;
        }
        // Another commit came between the two stamps, or another copy took the folder: what was
        // read may mix two versions.
        if (before != after || reopens != ReopenCount()) continue;
        m_records = std::move(records);
        KeepAsBase();
        m_stamp = after;
        m_reopens = reopens;
        m_bModified = FALSE;
        m_bLoadFailed = FALSE;
        const std::wstring title = MorvekGetDocumentTitle(m_document.Get());
        if (!title.empty()) m_title = title;
        // What was typed while it could not be read stays in its own list.
        m_rescue.Reset();
        m_rescued.clear();
        return TRUE;
    }
    MorvekLog1(L"Failed to get todo list data from %1: it kept changing while it was read", GetTitle());
    m_bLoadFailed = TRUE;
    return FALSE;
}

BOOL CMorvekTodoList::CreateDocument(const std::wstring& location) {
    if (m_document) return TRUE;
    ComPtr<IQovDocument> document = MorvekCreateListDocument(m_pDatabase, location, m_title, &m_saveError);
    if (!document) {
        MorvekLog(L"Failed to create todolist2 document!");
        return FALSE;
    }
    LONGLONG stamp = 0;
    ReadStamp(document.Get(), stamp);
    TakeDocument(document.Get());
    m_stamp = stamp;
    m_reopens = ReopenCount();
    return TRUE;
}

MorvekTodoSave CMorvekTodoList::SaveRescue() {
    if (!m_bModified) return MorvekTodoSave::Nothing;
    if (!m_rescue) {
        const std::wstring location = MorvekGetTodoListLocation();
        const std::wstring title = MorvekRescueListTitle(GetTitle());
        // One for each list that cannot be read, found again in the next session.
        m_rescue = MorvekFindListDocument(m_pDatabase, location, title);
        if (!m_rescue) m_rescue = MorvekCreateListDocument(m_pDatabase, location, title, &m_saveError);
        if (!m_rescue) {
            MorvekLog1(L"Failed to create the list for what was typed into %1", GetTitle());
            return MorvekTodoSave::Failed;
        }
        MorvekLog(QovFormatMessage2(L"%1 could not be read: what is typed into it goes to %2", GetTitle(),
                                    MorvekGetDocumentTitle(m_rescue.Get())));
    }
    std::vector<LONGLONG> rescued;
    for (const QOVTODOITEMDATA& record : m_records) rescued.push_back(record.orderKey);
    const MorvekListChange result = MorvekChangeListTasks(
        m_pDatabase, m_rescue.Get(),
        [&](QovTodoItemArray& tasks) {
            // What this list put there before is replaced; whatever else the list holds stays.
            tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                                       [&](const QOVTODOITEMDATA& task) {
                                           return std::find(m_rescued.begin(), m_rescued.end(), task.orderKey) !=
                                                  m_rescued.end();
                                       }),
                        tasks.end());
            tasks.insert(tasks.end(), m_records.begin(), m_records.end());
            return TRUE;
        },
        &m_saveError);
    if (!MorvekListTookChange(result)) return MorvekTodoSave::Failed;
    m_rescued = std::move(rescued);
    m_bModified = FALSE;
    return MorvekTodoSave::Rescued;
}

MorvekTodoSave CMorvekTodoList::SaveDeleted(const std::function<BOOL(IQovDocument*)>& alsoWrite) {
    const std::wstring title = GetTitle();
    const std::wstring location = m_location.empty() ? MorvekGetTodoListLocation() : m_location;
    ComPtr<IQovDocument> kept;
    LONGLONG stamp = 0;
    if (!MorvekCommit(
            m_pDatabase,
            [&] {
                kept = MorvekCreateTodoListDocument(m_pDatabase, location, MorvekDeletedListTitle(title));
                return kept && MorvekSetTodoItems(kept.Get(), m_records) && (!alsoWrite || alsoWrite(kept.Get())) &&
                       ReadStamp(kept.Get(), stamp);
            },
            &m_saveError))
        return MorvekTodoSave::Failed;
    MorvekLog(QovFormatMessage2(L"%1 was deleted elsewhere: what its window held is kept in %2", title,
                                MorvekGetDocumentTitle(kept.Get())));
    m_deletedTitle = title;
    TakeDocument(kept.Get());
    m_stamp = stamp;
    m_reopens = ReopenCount();
    KeepAsBase();
    m_bModified = FALSE;
    m_bLoadFailed = FALSE;
    return MorvekTodoSave::Deleted;
}

MorvekTodoSave CMorvekTodoList::Save(const std::function<BOOL(IQovDocument*)>& alsoWrite, BOOL force) {
    const BOOL tasks = m_bModified;
    if (!tasks && !(force && alsoWrite)) return MorvekTodoSave::Nothing;
    // Never written over: not even its look.
    if (m_bLoadFailed) return SaveRescue();
    if (!m_document && !CreateDocument(MorvekGetTodoListLocation())) {
        if (m_saveError.empty()) m_saveError = QovTranslate(L"its document could not be created");
        return MorvekTodoSave::Failed;
    }
    MorvekTodoSave outcome = MorvekTodoSave::Saved;
    BOOL changedElsewhere = FALSE;
    LONGLONG stamp = 0;
    LONG reopens = -1;
    QovTodoItemArray merged;
    MorvekMergeNotes notes;
    ComPtr<IQovDocument> copy;
    const BOOL committed = MorvekCommit(m_pDatabase, [&] {
        // Read under the write lock: nobody can commit between this look and the write. A base
        // opened again as another copy may reuse the stamp for other contents: then only the
        // contents tell.
        reopens = m_pDatabase->GetReopenCount();
        const BOOL anotherCopy = reopens != m_reopens;
        LONGLONG now = 0;
        if (!ReadStamp(m_document.Get(), now)) return FALSE;
        changedElsewhere = anotherCopy || now != m_stamp;
        QovTodoItemArray stored;
        if (changedElsewhere && tasks) {
            if (!MorvekGetTodoItems(m_document.Get(), stored)) {
                MorvekLog1(L"Failed to get todo list data from %1", GetTitle());
                return FALSE;
            }
            // Changed, but not its tasks: ours go on top as if nothing had happened.
            if (MorvekSameTodoItems(stored, m_base)) changedElsewhere = FALSE;
        }
        if (changedElsewhere && tasks) {
            // Only a version that grew from the one read merges: another copy's is no descendant, and
            // a merge would take what it lacks for removals.
            if (!anotherCopy) {
                // What the other writer stored stays wherever one task was changed two ways; the rest of
                // the changes made here join it. A task kept although a side removed it needs no copy.
                notes = MorvekMergeNotes();
                const bool clean = MorvekSettleTodoItems(m_base, m_records, stored, MorvekPrefer::Theirs, merged, notes);
                if (!MorvekSetTodoItems(m_document.Get(), merged)) return FALSE;
                if (!notes.kept.empty())
                    MorvekLog(QovFormatMessage2(L"%1 merges keeping: %2", GetTitle(),
                                                MorvekMergeNotesText(notes.kept)));
                if (clean) {
                    outcome = MorvekTodoSave::Merged;
                    if (alsoWrite && !alsoWrite(m_document.Get())) return FALSE;
                    return ReadStamp(m_document.Get(), stamp);
                }
                MorvekLog(QovFormatMessage2(L"%1 merges but for what was changed two ways: %2", GetTitle(),
                                            MorvekMergeNotesText(notes.changedTwoWays)));
            }
            outcome = anotherCopy ? MorvekTodoSave::OtherCopy : MorvekTodoSave::Conflict;
            const std::wstring title = MorvekGetDocumentTitle(m_document.Get());
            copy = MorvekCreateTodoListDocument(m_pDatabase, MorvekGetDocumentLocation(m_document.Get()),
                                                MorvekConflictCopyTitle(title));
            if (!copy) return FALSE;
            if (!MorvekSetTodoItems(copy.Get(), m_records)) return FALSE;
            return alsoWrite ? alsoWrite(copy.Get()) : TRUE;
        }
        if (tasks && !MorvekSetTodoItems(m_document.Get(), m_records)) return FALSE;
        if (alsoWrite && !alsoWrite(m_document.Get())) return FALSE;
        return ReadStamp(m_document.Get(), stamp);
    }, &m_saveError);
    if (!committed) {
        // A list deleted elsewhere takes no more saves: what it holds goes to a list of its own.
        if (IsDeleted()) return tasks ? SaveDeleted(alsoWrite) : MorvekTodoSave::Nothing;
        return MorvekTodoSave::Failed;
    }
    m_bModified = FALSE;
    m_mergeNotes = std::move(notes);
    if (outcome == MorvekTodoSave::Merged) {
        MorvekLog1(L"%1 was changed elsewhere since it was read: both changes are merged", GetTitle());
        m_records = std::move(merged);
        KeepAsBase();
        m_stamp = stamp;
        m_reopens = reopens;
        return outcome;
    }
    if (!changedElsewhere) {
        m_stamp = stamp;
        m_reopens = reopens;
        if (tasks) KeepAsBase();
        return MorvekTodoSave::Saved;
    }
    if (copy) {
        m_conflict = copy;
        MorvekLog(QovFormatMessage2(outcome == MorvekTodoSave::OtherCopy
                                        ? L"%1 was found in another copy of the knowledge base: the version held "
                                          L"here is kept in %2"
                                        : L"%1 was changed elsewhere since it was read: the changes that merge are "
                                          L"in it, and the version held here is kept whole in %2",
                                    MorvekGetDocumentTitle(m_document.Get()), MorvekGetDocumentTitle(copy.Get())));
    }
    // The list shows the version that is stored now.
    Load();
    return copy ? outcome : MorvekTodoSave::Reloaded;
}

BOOL CMorvekTodoList::WriteDocument(const std::function<BOOL(IQovDocument*)>& write) {
    if (!m_document) return FALSE;
    LONGLONG before = 0;
    LONGLONG after = 0;
    LONG reopens = -1;
    std::wstring why;
    if (!MorvekCommit(
            m_pDatabase,
            [&] {
                reopens = ReopenCount();
                return ReadStamp(m_document.Get(), before) && write(m_document.Get()) &&
                       ReadStamp(m_document.Get(), after);
            },
            &why)) {
        // The window tells why when it keeps the write as a change of its own.
        m_saveError = why;
        return FALSE;
    }
    // Only a version this list had read becomes the one it holds; a change made elsewhere before this
    // write still counts at the next save.
    if (before == m_stamp && reopens == m_reopens) m_stamp = after;
    if (m_pView) m_pView->ShowListChange(FALSE, MorvekTodoSave::Nothing);
    return TRUE;
}

MorvekListChange CMorvekTodoList::ChangeTasks(const std::function<BOOL(QovTodoItemArray&)>& change, std::wstring* why) {
    auto failed = [&](const std::wstring& reason) {
        if (why) *why = reason;
        return MorvekListChange::Failed;
    };
    if (!m_document) return failed(QovTranslate(L"the list is not stored yet"));
    // What the window holds that the list has not heard of yet (a task's text being typed among it)
    // comes first: the change goes on top of it.
    if (m_pView) m_pView->TakeOpenEdits();
    if (m_bLoadFailed) {
        MorvekLog1(L"Failed to get todo list data from %1", GetTitle());
        return failed(QovTranslate(L"the list could not be read"));
    }
    // Nothing of its own in the way: the change goes onto the version stored now.
    if (!m_bModified && ChangedSinceRead() && !Load()) return failed(QovTranslate(L"the list could not be read"));
    QovTodoItemArray changed = m_records;
    if (!change(changed)) return MorvekListChange::Unchanged;
    m_records = std::move(changed);
    m_bModified = TRUE;
    const MorvekTodoSave saved = Save();
    if (m_pView) m_pView->ShowListChange(TRUE, saved);
    if (saved != MorvekTodoSave::Failed) return MorvekListChange::Stored;
    if (why) *why = m_saveError;
    return MorvekListChange::Held;
}
