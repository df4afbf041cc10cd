// One todo list as the program holds it: its task records, the document they came from with the
// change stamp it had when they were read, whether they hold changes not stored yet and whether the
// document could not be read. Every write is one commit of the knowledge base. A save never replaces
// a version it has not seen: when the document's tasks changed since they were read, both changes
// are merged task by task; only where one task was changed two ways, or where the version stored is
// another copy's (the base was opened again as another copy since the read), what is held here goes
// to a conflict copy beside it and the list is read again. A list that could not be read is never
// written; what is typed meanwhile goes to one list named after it. A list deleted elsewhere keeps
// what it holds unsaved: that goes to a new list of its own, which it then is.
// While it has a document the list is the owner of that document in the running program: the
// program's other writes to it come through ChangeTasks and WriteDocument (app/MorvekOpenLists.h).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/MorvekOpenLists.h"
#include "kbclient/MorvekDatabase.h"
#include "kbclient/MorvekTodoItems.h"
#include "kbclient/MorvekTodoMerge.h"

// What a save did.
enum class MorvekTodoSave {
    Nothing,   // nothing to store
    Saved,     // stored in the list's document
    Merged,    // the document changed since it was read: both changes merged, stored and held
    Conflict,  // one task was changed two ways since it was read: the list stores the merge, the stored
               // version where they conflict, and was read again; ours went whole to a conflict copy
    OtherCopy, // the base was opened again as another copy since the read: ours went to a conflict copy, the
               // list was read again from that copy
    Reloaded,  // stored, and read again: the document had changed elsewhere without a change here
    Rescued,   // the list could not be read: ours went to its rescue list
    Deleted,   // the document was deleted elsewhere: ours went to a new list, which the list now holds
    Failed,    // nothing stored; the changes are kept for the next try
};

// Whether two task trees hold the same tasks, field by field, as the engine stores them.
BOOL MorvekSameTodoItems(const QovTodoItemArray& a, const QovTodoItemArray& b);

// The title of the copy that keeps one side of a conflict, as the sync names its copies.
std::wstring MorvekConflictCopyTitle(const std::wstring& title);
// The title of the list that keeps what is typed into a list that could not be read.
std::wstring MorvekRescueListTitle(const std::wstring& title);
// The title of the list that keeps what a window held of a list deleted elsewhere.
std::wstring MorvekDeletedListTitle(const std::wstring& title);

// Writes inside one commit: FALSE (nothing committed) when a step fails or the commit does, with
// the engine's reason in why when it gave one.
BOOL MorvekCommit(CMorvekDatabase* database, const std::function<BOOL()>& writes, std::wstring* why = nullptr);
// A new document in a commit of its own; empty when the commit did not keep it.
ComPtr<IQovDocument> MorvekCreateListDocument(CMorvekDatabase* database, const std::wstring& location,
                                              const std::wstring& title, std::wstring* why = nullptr);
// Appends (or with first, puts first) a task with its sub-tasks to a list's tasks, through the list's
// owner when it is open; a list that cannot be read is left as it is. TRUE once the list holds it,
// else why says why.
BOOL MorvekAddTaskToDocument(CMorvekDatabase* database, IQovDocument* document, const QOVTODOITEMDATA& record,
                             BOOL first, std::wstring* why = nullptr);

// What shows a list: it gives the list what it holds that the list has not heard of yet before the
// program changes the list, and shows the list after.
class IMorvekTodoListView {
public:
    virtual ~IMorvekTodoListView() = default;
    // Takes what the window's open edits and tree hold into the list.
    virtual void TakeOpenEdits() = 0;
    // tasks: the tasks changed (else only the document, such as a flag or the title), and what the
    // save of the change did.
    virtual void ShowListChange(BOOL tasks, MorvekTodoSave saved) = 0;
};

class CMorvekTodoList {
public:
    CMorvekTodoList(CMorvekDatabase* database, const std::wstring& title);
    ~CMorvekTodoList();
    CMorvekTodoList(const CMorvekTodoList&) = delete;
    CMorvekTodoList& operator=(const CMorvekTodoList&) = delete;

    CMorvekDatabase* Database() const { return m_pDatabase; }
    ComPtr<IQovDocument> GetDocument() const { return m_document; }
    BOOL HasDocument() const { return m_document != nullptr; }
    // The document's title, or the title given to a list without one (or the last one read of a
    // document that has gone).
    std::wstring GetTitle() const;
    void SetView(IMorvekTodoListView* view) { m_pView = view; }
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
    // What the last save's merge settled: what was changed two ways (a Conflict) and what it kept
    // although one side removed it (a Merged save may keep such tasks); empty after any other save.
    const MorvekMergeNotes& MergeNotes() const { return m_mergeNotes; }

    // Whether the document holds another version than the one read (a failed look counts as one).
    BOOL ChangedSinceRead() const;
    // Keeps the document (may be empty: a list not stored yet), forgets the tasks held and becomes
    // the document's owner.
    void SetDocument(IQovDocument* document);
    // No longer shown: the document keeps no owner until the list is opened again.
    void Close();
    // Whether the document was deleted elsewhere (a failed look is no deletion).
    BOOL IsDeleted() const;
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
    // A change of the program's to the tasks (a task moved here, tasks completed, the migration),
    // made to what the list holds, unsaved edits included, and stored with them.
    MorvekListChange ChangeTasks(const std::function<BOOL(QovTodoItemArray&)>& change, std::wstring* why = nullptr);
    // The title of the list that was deleted, after a save answered Deleted.
    const std::wstring& DeletedTitle() const { return m_deletedTitle; }

private:
    BOOL ReadStamp(IQovDocument* document, LONGLONG& stamp) const;
    LONG ReopenCount() const;
    MorvekTodoSave SaveRescue();
    MorvekTodoSave SaveDeleted(const std::function<BOOL(IQovDocument*)>& alsoWrite);
    // What the list now holds becomes its base, in storage of its own size: an assignment would keep
    // the room of the longest list it ever held.
    void KeepAsBase() { m_base = QovTodoItemArray(m_records); }
    // Keeps the document's identity, which a deleted document no longer gives.
    void TakeDocument(IQovDocument* document);

    CMorvekDatabase* m_pDatabase;
    IMorvekTodoListView* m_pView = nullptr;
    std::wstring m_title;
    ComPtr<IQovDocument> m_document;
    std::wstring m_guid;
    std::wstring m_location;
    LONGLONG m_stamp = 0;
    // How often the base had been opened again as another copy when the tasks were read: a stamp
    // names a version only within one copy.
    LONG m_reopens = -1;
    QovTodoItemArray m_records;
    // The tasks as this list last read or stored them: a commit elsewhere that left them as they
    // were (a title, a parameter) is no conflict.
    QovTodoItemArray m_base;
    BOOL m_bModified = FALSE;
    BOOL m_bLoadFailed = FALSE;
    ComPtr<IQovDocument> m_rescue;
    // The tasks this list put into its rescue list: replaced there by each rescue, nothing else.
    std::vector<LONGLONG> m_rescued;
    ComPtr<IQovDocument> m_conflict;
    MorvekMergeNotes m_mergeNotes;
    std::wstring m_saveError;
    std::wstring m_deletedTitle;
};
