#include "app/MorvekTodoList.h"

#include "app/MorvekTodoLists.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekDocuments.h"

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
                             BOOL first) {
    if (!document) return FALSE;
    return MorvekCommit(database, [&] {
        const std::wstring title = MorvekGetDocumentTitle(document);
        QovTodoItemArray records;
        if (!MorvekGetTodoItems(document, records)) {
            MorvekLog1(L"Failed to get todo list data from %1", title);
            return FALSE;
        }
        records.insert(first ? records.begin() : records.end(), record);
        if (!MorvekSetTodoItems(document, records)) {
            MorvekLog1(L"Failed to set todo list data from %1", title);
            return FALSE;
        }
        return TRUE;
    });
}

CMorvekTodoList::CMorvekTodoList(CMorvekDatabase* database, const std::wstring& title)
    : m_pDatabase(database), m_title(title) {}

std::wstring CMorvekTodoList::GetTitle() const {
    return m_document ? MorvekGetDocumentTitle(m_document.Get()) : m_title;
}

void CMorvekTodoList::SetRecords(QovTodoItemArray records) {
    m_records = std::move(records);
    m_bModified = TRUE;
}

void CMorvekTodoList::AddRecord(QOVTODOITEMDATA record) {
    m_records.push_back(std::move(record));
    m_bModified = TRUE;
}

void CMorvekTodoList::SetDocument(IQovDocument* document) {
    m_document = document;
    m_records.clear();
    m_base.clear();
    m_stamp = 0;
    m_bModified = FALSE;
    m_bLoadFailed = FALSE;
}

BOOL CMorvekTodoList::ReadStamp(IQovDocument* document, LONGLONG& stamp) const {
    stamp = 0;
    if (!document || FAILED(document->get_ChangeStamp(&stamp))) {
        MorvekLog1(L"Failed to read the change stamp of %1", document ? MorvekGetDocumentTitle(document) : L"");
        return FALSE;
    }
    return TRUE;
}

BOOL CMorvekTodoList::ChangedSinceRead() const {
    if (!m_document) return FALSE;
    LONGLONG now = 0;
    return !ReadStamp(m_document.Get(), now) || now != m_stamp;
}

BOOL CMorvekTodoList::Load() {
    if (!m_document) {
        m_bLoadFailed = FALSE;
        return TRUE;
    }
    for (int attempt = 0; attempt < kReadTries; ++attempt) {
        LONGLONG before = 0;
        LONGLONG after = 0;
        QovTodoItemArray records;
        if (!ReadStamp(m_document.Get(), before) || !MorvekGetTodoItems(m_document.Get(), records) ||
            !ReadStamp(m_document.Get(), after)) {
            MorvekLog1(L"Failed to get todo list data from %1", GetTitle());
            m_bLoadFailed = TRUE;
            return FALSE;
        }
        // Another commit came between the two stamps: what was read may mix two versions.
        if (before != after) continue;
        m_records = std::move(records);
        m_base = m_records;
        m_stamp = after;
        m_bModified = FALSE;
        m_bLoadFailed = FALSE;
        // What was typed while it could not be read stays in its own list.
        m_rescue.Reset();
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
    m_document = document;
    m_stamp = stamp;
    return TRUE;
}

MorvekTodoSave CMorvekTodoList::SaveRescue() {
    if (!m_bModified) return MorvekTodoSave::Nothing;
    if (!m_rescue) {
        m_rescue = MorvekCreateListDocument(m_pDatabase, MorvekGetTodoListLocation(), MorvekRescueListTitle(GetTitle()));
        if (!m_rescue) {
            MorvekLog1(L"Failed to create the list for what was typed into %1", GetTitle());
            return MorvekTodoSave::Failed;
        }
        MorvekLog(QovFormatMessage2(L"%1 could not be read: what is typed into it goes to %2", GetTitle(),
                                    MorvekGetDocumentTitle(m_rescue.Get())));
    }
    if (!MorvekCommit(m_pDatabase, [&] { return MorvekSetTodoItems(m_rescue.Get(), m_records); }, &m_saveError))
        return MorvekTodoSave::Failed;
    m_bModified = FALSE;
    return MorvekTodoSave::Rescued;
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
    BOOL changedElsewhere = FALSE;
    LONGLONG stamp = 0;
    ComPtr<IQovDocument> copy;
    const BOOL committed = MorvekCommit(m_pDatabase, [&] {
        // Read under the write lock: nobody can commit between this look and the write.
        LONGLONG now = 0;
        if (!ReadStamp(m_document.Get(), now)) return FALSE;
        changedElsewhere = now != m_stamp;
        if (changedElsewhere && tasks) {
            // Changed, but not its tasks: ours go on top as if nothing had happened.
            QovTodoItemArray stored;
            if (MorvekGetTodoItems(m_document.Get(), stored) && MorvekSameTodoItems(stored, m_base))
                changedElsewhere = FALSE;
        }
        if (changedElsewhere && tasks) {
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
    if (!committed) return MorvekTodoSave::Failed;
    m_bModified = FALSE;
    if (!changedElsewhere) {
        m_stamp = stamp;
        if (tasks) m_base = m_records;
        return MorvekTodoSave::Saved;
    }
    if (copy) {
        m_conflict = copy;
        MorvekLog(QovFormatMessage2(L"%1 was changed elsewhere since it was read: the changes made here are kept in %2",
                                    MorvekGetDocumentTitle(m_document.Get()), MorvekGetDocumentTitle(copy.Get())));
    }
    // The list shows the version that is stored now.
    Load();
    return copy ? MorvekTodoSave::Conflict : MorvekTodoSave::Reloaded;
}

BOOL CMorvekTodoList::WriteDocument(const std::function<BOOL(IQovDocument*)>& write) {
    if (!m_document) return FALSE;
    LONGLONG before = 0;
    LONGLONG after = 0;
    if (!MorvekCommit(m_pDatabase, [&] {
            return ReadStamp(m_document.Get(), before) && write(m_document.Get()) && ReadStamp(m_document.Get(), after);
        }))
        return FALSE;
    // Only a version this list had read becomes the one it holds; a change made elsewhere before this
    // write still counts at the next save.
    if (before == m_stamp) m_stamp = after;
    return TRUE;
}
