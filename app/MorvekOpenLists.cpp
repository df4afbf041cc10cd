/*
 * Keeps a program-wide table of the open lists and uses it to route each change of a list
 * document. A change first looks for the document's owner: if there is one, the owner carries it
 * out, otherwise the document is read and written here inside a commit. The table is matched by
 * knowledge base and document GUID together, so both are brought to one spelling on registering
 * and on finding.
 */
#include "app/MorvekOpenLists.h"

#include <vector>

#include "app/MorvekTodoList.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekWindowRegistry.h"
#include "winlayer/strings.h"

namespace {

struct OpenList {
    std::wstring base;  // the knowledge base's folder, normalised: one text for every spelling
    std::wstring guid;  // lower case
    // Not owned by the table. The list must be unregistered before it is destroyed, or a later
    // find would hand out a dangling pointer.
    CMorvekTodoList* list;
};

std::vector<OpenList>& OpenLists() {
    static std::vector<OpenList> lists;
    return lists;
}

std::wstring BaseKey(CMorvekDatabase* database) {
    // A null database gives an empty key. Registration refuses empty keys, so a find without a
    // database matches nothing.
    return database ? MorvekNormalizeDatabasePath(database->GetDatabasePath()) : std::wstring();
}

}  // namespace

void MorvekRegisterOpenList(CMorvekTodoList* list, CMorvekDatabase* database, const std::wstring& guid) {
    // Done before the checks, so a list has at most one entry when it turns to another document,
    // and registering it with an empty GUID simply takes it out.
    MorvekUnregisterOpenList(list);
    const std::wstring base = BaseKey(database);
    if (!list || base.empty() || guid.empty()) return;
    OpenLists().push_back(OpenList{base, wstr::Lower(guid), list});
}

void MorvekUnregisterOpenList(CMorvekTodoList* list) {
    std::vector<OpenList>& lists = OpenLists();
    for (auto it = lists.begin(); it != lists.end();)
        it = it->list == list ? lists.erase(it) : it + 1;
}

CMorvekTodoList* MorvekFindOpenList(CMorvekDatabase* database, IQovDocument* document) {
    if (!document || OpenLists().empty()) return nullptr;
    const std::wstring guid = wstr::Lower(MorvekGetDocumentGUID(document));
    if (guid.empty()) return nullptr;
    const std::wstring base = BaseKey(database);
    // The first that opened it: a second holder (there should be none) never takes its place.
    for (const OpenList& open : OpenLists())
        if (open.guid == guid && open.base == base) return open.list;
    return nullptr;
}

MorvekListChange MorvekChangeListTasks(CMorvekDatabase* database, IQovDocument* document,
                                       const std::function<BOOL(QovTodoItemArray&)>& change, std::wstring* why) {
    if (!document) return MorvekListChange::Failed;
    // The owner runs the change on the tasks it holds, which may be newer than the stored ones.
    if (CMorvekTodoList* owner = MorvekFindOpenList(database, document)) return owner->ChangeTasks(change, why);
    BOOL changed = FALSE;
    BOOL unreadable = FALSE;
    const BOOL committed = MorvekCommit(
        database,
        [&] {
            const std::wstring title = MorvekGetDocumentTitle(document);
            QovTodoItemArray records;
            // A list that cannot be read is never written over with the change alone.
            if (!MorvekGetTodoItems(document, records)) {
                MorvekLog1(L"Failed to get todo list data from %1", title);
                unreadable = TRUE;
                return FALSE;
            }
            // TRUE ends the commit as a success with nothing written; changed stays FALSE and the
            // caller gets Unchanged.
            if (!change(records)) return TRUE;
            // Set before the write is known to have worked; this does no harm, as a failed commit
            // is answered with Failed before changed is looked at.
            changed = TRUE;
            if (!MorvekSetTodoItems(document, records)) {
                MorvekLog1(L"Failed to set todo list data from %1", title);
                return FALSE;
            }
            return TRUE;
        },
        why);
    // Replaces whatever reason the commit gave: the callback's FALSE came from the read, not from
    // a failed write.
    if (!committed && unreadable && why) *why = QovTranslate(L"the list could not be read");
    if (!committed) return MorvekListChange::Failed;
    return changed ? MorvekListChange::Stored : MorvekListChange::Unchanged;
}

BOOL MorvekWriteListDocument(CMorvekDatabase* database, IQovDocument* document,
                             const std::function<BOOL(IQovDocument*)>& write) {
    if (!document) return FALSE;
    // The owner makes the write itself so that what it has read stays in step with the document.
    if (CMorvekTodoList* owner = MorvekFindOpenList(database, document)) return owner->WriteDocument(write);
    return MorvekCommit(database, [&] { return write(document); });
}
