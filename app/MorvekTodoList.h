// One todo list as the program holds it: its task records, the document they came from with the
// change stamp it had when they were read, whether they hold changes not stored yet and whether the
// document could not be read. Every write is one commit of the knowledge base. A save never replaces
// a version it has not seen: when the document changed since it was read, what is held here goes to
// a conflict copy beside it and the list is read again. A list that could not be read is never
// written; what is typed meanwhile goes to a new list named after it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "kbclient/MorvekDatabase.h"
#include "kbclient/MorvekTodoItems.h"

// What a save did.
enum class MorvekTodoSave {
    Nothing,   // nothing to store
    Saved,     // stored in the list's document
    Conflict,  // the document changed since it was read: ours went to a conflict copy, the list was read again
    Reloaded,  // stored, and read again: the document had changed elsewhere without a change here
    Rescued,   // the list could not be read: ours went to its rescue list
    Failed,    // nothing stored; the changes are kept for the next try
};

// Whether two task trees hold the same tasks, field by field, as the engine stores them.
BOOL MorvekSameTodoItems(const QovTodoItemArray& a, const QovTodoItemArray& b);

// The title of the copy that keeps one side of a conflict, as the sync names its copies.
std::wstring MorvekConflictCopyTitle(const std::wstring& title);
// The title of the list that keeps what is typed into a list that could not be read.
std::wstring MorvekRescueListTitle(const std::wstring& title);

// Writes inside one commit: FALSE (nothing committed) when a step fails or the commit does, with
// the engine's reason in why when it gave one.
BOOL MorvekCommit(CMorvekDatabase* database, const std::function<BOOL()>& writes, std::wstring* why = nullptr);
// A new document in a commit of its own; empty when the commit did not keep it.
ComPtr<IQovDocument> MorvekCreateListDocument(CMorvekDatabase* database, const std::wstring& location,
                                              const std::wstring& title, std::wstring* why = nullptr);
// Appends (or with first, puts first) a task with its sub-tasks to a list's tasks in one commit; a list
// that cannot be read is left as it is.
BOOL MorvekAddTaskToDocument(CMorvekDatabase* database, IQovDocument* document, const QOVTODOITEMDATA& record,
                             BOOL first);

class CMorvekTodoList {
public:
    CMorvekTodoList(CMorvekDatabase* database, const std::wstring& title);

    CMorvekDatabase* Database() const { return m_pDatabase; }
    ComPtr<IQovDocument> GetDocument() const { return m_document; }
    BOOL HasDocument() const { return m_document != nullptr; }
    // The document's title, or the title given to a list without one.
    std::wstring GetTitle() const;
    void SetTitle(const std::wstring& title) { m_title = title; }

    const QovTodoItemArray& Records() const { return m_records; }
    // What the user made of the tasks: held as a change until stored.
    void SetRecords(QovTodoItemArray records);
    void AddRecord(QOVTODOITEMDATA record);
    // The tasks to change in place: held as a change until stored.
    QovTodoItemArray& EditRecords() {
        m_bModified = TRUE;
        return m_records;
    }
    // The same tasks as shown (sorted, with what is only shown): no change of its own.
    void SetShownRecords(QovTodoItemArray records) { m_records = std::move(records); }
    BOOL IsModified() const { return m_bModified; }
    void SetModified(BOOL modified) { m_bModified = modified; }
    BOOL LoadFailed() const { return m_bLoadFailed; }
    // Why the last save stored nothing; empty once a save succeeded.
    const std::wstring& SaveError() const { return m_saveError; }
    LONGLONG LoadedStamp() const { return m_stamp; }
    // Where what was typed into an unreadable list went, and the copy of the last conflict.
    ComPtr<IQovDocument> GetRescueDocument() const { return m_rescue; }
    ComPtr<IQovDocument> GetConflictCopy() const { return m_conflict; }

    // Whether the document holds another version than the one read (a failed look counts as one).
    BOOL ChangedSinceRead() const;
    // Keeps the document (may be empty: a list not stored yet) and forgets the tasks held.
    void SetDocument(IQovDocument* document);
    // Reads the tasks and the stamp. On failure the tasks held stay and the list counts as unreadable
    // until a read succeeds.
    BOOL Load();
    // Creates the list's document in its own commit (nothing when it has one).
    BOOL CreateDocument(const std::wstring& location);
    // Stores the tasks when they changed, and whatever alsoWrite writes into the document, in one
    // commit. alsoWrite also runs alone (tasks unchanged) when force is set.
    MorvekTodoSave Save(const std::function<BOOL(IQovDocument*)>& alsoWrite = nullptr, BOOL force = FALSE);
    // A write of the list's own document (its title, a parameter) in one commit, which does not count
    // as a change made elsewhere.
    BOOL WriteDocument(const std::function<BOOL(IQovDocument*)>& write);

private:
    BOOL ReadStamp(IQovDocument* document, LONGLONG& stamp) const;
    MorvekTodoSave SaveRescue();

    CMorvekDatabase* m_pDatabase;
    std::wstring m_title;
    ComPtr<IQovDocument> m_document;
    LONGLONG m_stamp = 0;
    QovTodoItemArray m_records;
    // The tasks as this list last read or stored them: a commit elsewhere that left them as they
    // were (a title, a parameter) is no conflict.
    QovTodoItemArray m_base;
    BOOL m_bModified = FALSE;
    BOOL m_bLoadFailed = FALSE;
    ComPtr<IQovDocument> m_rescue;
    ComPtr<IQovDocument> m_conflict;
    std::wstring m_saveError;
};
