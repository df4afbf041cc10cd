#include "app/MorvekTodoLists.h"

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "app/MorvekOpenLists.h"
#include "app/MorvekTodoList.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovLiteral.h"
#include "kbclient/MorvekKbCall.h"
#include "foundation/QovMessage.h"
#include "foundation/QovStringList.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekCollections.h"
#include "kbclient/MorvekDocumentParams.h"
#include "kbclient/MorvekDocumentQueries.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekFolders.h"
#include "kbclient/MorvekPrograms.h"
#include "winlayer/strings.h"

namespace {

// Stored in the documents themselves: under another name the marks already in a base would no
// longer be found.
const wchar_t kDefaultParam[] = L"DefaultTodoList";

// Pads month and day to two digits, so month 3, day 7 ends in "-03-07". MorvekFoldDayLists groups
// lists by this exact text and reads it back with %d, which takes "08" as 8.
std::wstring DayText(const CQovDateTime& date) {
    wchar_t text[32] = {};
    swprintf(text, 32, L"%04d-%02d-%02d", date.GetYear(), date.GetMonth(), date.GetDay());
    return text;
}

}  // namespace

// Gives "/My Tasks/Inbox/". MorvekGetListTitleCondition compares locations with "=", so both outer
// slashes are part of the value.
std::wstring MorvekGetTodoListLocation() { return QovFormatMessage2(L"/%1/%2/", L"My Tasks", L"Inbox"); }
std::wstring MorvekGetCompletedTodoListLocation() { return QovFormatMessage2(L"/%1/%2/", L"My Tasks", L"Completed"); }

// FALSE covers a base that is not open and a lookup that gave no collection. The HRESULT is not
// looked at: a failed lookup shows as the collection still being null.
BOOL MorvekGetTodoListDocuments(CMorvekDatabase* database, const std::wstring& location,
                                std::vector<ComPtr<IQovDocument>>& documents) {
    ComPtr<IQovDatabase> db = database ? database->GetDatabase() : nullptr;
    if (!db) return FALSE;
    ComPtr<IDispatch> collection;
    db->GetDocumentsByLocation(CQovBstr(location), &collection);
    if (!collection) return FALSE;
    return MorvekCollectionToVector(collection.Get(), documents);
}

// Only the exact text "1" marks a list, so writing "0" is enough to unmark it.
BOOL MorvekIsDefaultTodoList(IQovDocument* document) {
    return document && MorvekGetDocumentParam(document, kDefaultParam) == L"1";
}

std::wstring MorvekGetListTitleCondition(const std::wstring& title, const std::wstring& location) {
    // Joined, not formatted: a title holding "%2" or a quote must stay one literal.
    return L"DOCUMENT_TITLE=" + QovStringToSqlLiteral(title) + L" and DOCUMENT_LOCATION=" +
           QovStringToSqlLiteral(location);
}

// Null stands for a failed query as well as for no match. When several lists share title and
// location, the first one the query returned is taken.
ComPtr<IQovDocument> MorvekFindListDocument(CMorvekDatabase* database, const std::wstring& location,
                                            const std::wstring& title) {
    std::vector<ComPtr<IQovDocument>> found;
    if (!database || !database->GetDocumentsByWhere(MorvekGetListTitleCondition(title, location), found) ||
        found.empty())
        return nullptr;
    return found.front();
}

namespace {

// A list that cannot be read is not taken as empty; a list shown in a window holds what its owner
// holds, stored or not.
bool HoldsTasks(CMorvekDatabase* database, IQovDocument* document) {
    // An owner with only blank rows does not settle the question: the stored tasks are read as
    // well.
    if (CMorvekTodoList* owner = MorvekFindOpenList(database, document))
        if (!MorvekHoldsNoTask(owner->Records())) return true;
    QovTodoItemArray tasks;
    // A failed read answers true, so an unreadable list weighs as much as a full one when the
    // default is chosen.
    return !MorvekGetTodoItems(document, tasks) || !tasks.empty();
}

// Goes through the list's owner when it is open: CMorvekTodoList::WriteDocument moves the stamp
// on, so the next save does not take the mark for a change made elsewhere.
BOOL SetDefaultFlag(CMorvekDatabase* database, IQovDocument* document, const wchar_t* value) {
    return MorvekWriteListDocument(database, document,
                                   [value](IQovDocument* d) { return MorvekSetDocumentParam(d, kDefaultParam, value); });
}

}  // namespace

// Returns the index of the smallest key, or -1 for no candidates. false sorts before true, so
// lists holding tasks come first, and the lowest lower-cased GUID decides among equals. With (no
// tasks, "A"), (tasks, "C") and (tasks, "b") the keys are (true, "a"), (false, "c") and (false,
// "b"), and index 2 wins. The order of the candidates does not matter as long as their GUIDs
// differ, so two bases with the same lists choose alike.
int MorvekChooseDefaultTodoList(const std::vector<MorvekDefaultCandidate>& flagged) {
    int chosen = -1;
    std::pair<bool, std::wstring> best;
    for (size_t i = 0; i < flagged.size(); ++i) {
        std::pair<bool, std::wstring> key{!flagged[i].holdsTasks, wstr::Lower(flagged[i].guid)};
        if (chosen >= 0 && key >= best) continue;
        chosen = static_cast<int>(i);
        best = std::move(key);
    }
    return chosen;
}

ComPtr<IQovDocument> MorvekEnsureOneDefaultTodoList(CMorvekDatabase* database) {
    std::vector<ComPtr<IQovDocument>> documents;
    MorvekGetTodoListDocuments(database, MorvekGetTodoListLocation(), documents);
    std::vector<ComPtr<IQovDocument>> flagged;
    for (const ComPtr<IQovDocument>& document : documents)
        if (MorvekIsDefaultTodoList(document.Get())) flagged.push_back(document);
    // With none marked (two bases cleared each other's mark) every list is weighed as the marked
    // ones are: the engine's order differs from base to base.
    const bool marked = !flagged.empty();
    const std::vector<ComPtr<IQovDocument>>& weighed = marked ? flagged : documents;
    std::vector<MorvekDefaultCandidate> candidates;
    // candidates must keep the order of weighed, because the chosen index is used on weighed
    // below.
    for (const ComPtr<IQovDocument>& document : weighed) {
        // Tasks decide only between several.
        const bool holdsTasks = weighed.size() > 1 && HoldsTasks(database, document.Get());
        candidates.push_back({MorvekGetDocumentGUID(document.Get()), holdsTasks});
    }
    const int chosen = MorvekChooseDefaultTodoList(candidates);
    ComPtr<IQovDocument> found = chosen >= 0 ? weighed[static_cast<size_t>(chosen)] : nullptr;
    // Comparing pointers is enough here: when any list is marked, found was taken from flagged
    // itself. When none is, flagged is empty and the loop does nothing.
    for (const ComPtr<IQovDocument>& document : flagged)
        if (document.Get() != found.Get()) SetDefaultFlag(database, document.Get(), L"0");
    if (found && !marked) SetDefaultFlag(database, found.Get(), L"1");
    return found;
}

// Blank rows do not count as tasks, so an empty array and one of blank rows only both give true.
bool MorvekHoldsNoTask(const QovTodoItemArray& records) {
    for (const QOVTODOITEMDATA& record : records)
        if (!record.blank) return false;
    return true;
}

// Judges by the tasks stored in the document, not by what an open window holds. A list that cannot
// be read, or that still has a row that is not blank, stays and the answer is FALSE.
BOOL MorvekDeleteEmptiedList(CMorvekDatabase* database, IQovDocument* document) {
    if (!database || !document) return FALSE;
    QovTodoItemArray stored;
    if (!MorvekGetTodoItems(document, stored) || !MorvekHoldsNoTask(stored)) return FALSE;
    return database->DeleteObject(MorvekGetDocumentGUID(document));
}

BOOL MorvekRemoveEmptiedConflictCopy(CMorvekDatabase* database, IQovDocument* document) {
    if (!database || !document) return FALSE;
    // Taken from the function that names the copies, so the check follows if the suffix changes.
    const std::wstring suffix = MorvekConflictCopyTitle(L"");
    const std::wstring title = MorvekGetDocumentTitle(document);
    // The title must be longer than the suffix. The length test comes first because the
    // subtraction after it is unsigned and would wrap on a shorter title.
    if (title.size() <= suffix.size() || title.compare(title.size() - suffix.size(), suffix.size(), suffix) != 0)
        return FALSE;
    return MorvekDeleteEmptiedList(database, document);
}

namespace {

// The same task copied into both day lists (one base's list brought to the other and copied to
// again) is folded once.
bool HoldsTask(const QovTodoItemArray& tasks, const QOVTODOITEMDATA& task) {
    for (const QOVTODOITEMDATA& held : tasks)
        if (held.orderKey == task.orderKey && held.text == task.text) return true;
    return false;
}

// Moves the tasks of a day list the lookup does not reach into the one it does, and deletes the
// emptied list, all in one commit: a failure anywhere leaves both lists as they were.
BOOL FoldDayList(CMorvekDatabase* database, IQovDocument* chosen, IQovDocument* other) {
    QovTodoItemArray moving;
    if (!MorvekGetTodoItems(other, moving)) {
        MorvekLog1(L"Failed to get todo list data from %1", MorvekGetDocumentTitle(other));
        return FALSE;
    }
    return MorvekCommit(database, [&] {
        const MorvekListChange into = MorvekChangeListTasks(database, chosen, [&](QovTodoItemArray& tasks) {
            BOOL changed = FALSE;
            for (const QOVTODOITEMDATA& task : moving) {
                // tasks grows inside the loop, so a task that stands twice in moving is added
                // once.
                if (task.blank || HoldsTask(tasks, task)) continue;
                tasks.push_back(task);
                changed = TRUE;
            }
            // FALSE when the chosen list already had every task. That is reported as Unchanged,
            // and the fold still goes on to delete the other list.
            return changed;
        });
        if (into != MorvekListChange::Unchanged && !MorvekListTookChange(into)) return FALSE;
        // The list is emptied before it is deleted because MorvekDeleteEmptiedList refuses one
        // that still stores tasks.
        const MorvekListChange emptied = MorvekChangeListTasks(database, other, [](QovTodoItemArray& tasks) {
            const BOOL changed = !tasks.empty();
            tasks.clear();
            return changed;
        });
        // Held is not enough here, unlike for the chosen list: the delete below reads the stored
        // tasks, so the emptying must have reached the document.
        if (emptied != MorvekListChange::Unchanged && emptied != MorvekListChange::Stored) return FALSE;
        return MorvekDeleteEmptiedList(database, other);
    });
}

}  // namespace

// Returns how many lists were folded away: three lists of one day give 2 when both folds succeed.
// A fold that fails is not counted and does not stop the others.
int MorvekFoldDayLists(CMorvekDatabase* database) {
    std::vector<ComPtr<IQovDocument>> lists;
    if (!database || !database->GetDocumentsByWhere(L"DOCUMENT_TYPE='todolist'", lists)) return 0;
    std::map<std::wstring, std::vector<ComPtr<IQovDocument>>> byDay;
    for (const ComPtr<IQovDocument>& list : lists) {
        const std::wstring day = MorvekGetDocumentParam(list.Get(), L"todolist_date");
        if (!day.empty()) byDay[day].push_back(list);
    }
    int folded = 0;
    for (const auto& [day, same] : byDay) {
        if (same.size() < 2) continue;
        int year = 0, month = 0, date = 0;
        // A date parameter that does not read as three numbers names no day to look up, so its
        // lists are left alone.
        if (swscanf(day.c_str(), L"%d-%d-%d", &year, &month, &date) != 3) continue;
        // The one the lookup of the date gives, on every base the same.
        ComPtr<IQovDocument> chosen;
        if (!MorvekGetDailyTodoDocument(database, CQovDateTime(year, month, date, 0, 0, 0), FALSE, FALSE, chosen) ||
            !chosen)
            continue;
        const std::wstring chosenGuid = wstr::Lower(MorvekGetDocumentGUID(chosen.Get()));
        for (const ComPtr<IQovDocument>& other : same) {
            // Compared by GUID without regard to case, since chosen comes from a lookup of its own
            // and need not be the same object as the one in the group. Without this test the list
            // would be folded into itself and deleted.
            if (wstr::Lower(MorvekGetDocumentGUID(other.Get())) == chosenGuid) continue;
            if (FoldDayList(database, chosen.Get(), other.Get())) {
                ++folded;
                MorvekLog1(L"Folded a second day list of %1 into the day's list", day);
            }
        }
    }
    return folded;
}

// Opens no commit, so that callers can put the creation and the first tasks into one:
// CMorvekTodoList::SaveDeleted and the conflict copy in Save do this. MorvekCreateListDocument
// wraps it when the document is wanted alone.
ComPtr<IQovDocument> MorvekCreateTodoListDocument(CMorvekDatabase* database, const std::wstring& location,
                                                  const std::wstring& title) {
    ComPtr<IQovDatabase> db = database ? database->GetDatabase() : nullptr;
    if (!db) return nullptr;
    ComPtr<IDispatch> dispatch;
    db->CreateDocument(CQovBstr(location), CQovBstr(title), &dispatch);
    ComPtr<IQovDocument> document = morvekkb::QueryAs<IQovDocument>(dispatch.Get());
    if (!document) {
        MorvekLog(L"System error: Failed convert dispatch to IQovDocument");
        return nullptr;
    }
    document->SetBody(CQovBstr(L"<p>&nbsp;</p>"), 0);
    return document;
}

// TRUE means the lookup worked, not that there is a list: with create FALSE and no list for the
// day, the answer is TRUE and document is null, so callers test both. withBody matters only when a
// list is created.
BOOL MorvekGetDailyTodoDocument(CMorvekDatabase* database, const CQovDateTime& date, BOOL create, BOOL withBody,
                                ComPtr<IQovDocument>& document) {
    ComPtr<IQovDatabase> db = database ? database->GetDatabase() : nullptr;
    if (!db) return FALSE;
    ComPtr<IDispatch> dispatch;
    if (FAILED(db->GetDailyTodoDocument(date, &dispatch))) {
        MorvekLog(L"Failed to get today todo items!");
        return FALSE;
    }
    document = morvekkb::QueryAs<IQovDocument>(dispatch.Get());
    if (document) return TRUE;
    if (!create) return TRUE;
    document = MorvekCreateDailyTodoDocument(database, date, withBody);
    return document ? TRUE : FALSE;
}

ComPtr<IQovDocument> MorvekCreateDailyTodoDocument(CMorvekDatabase* database, const CQovDateTime& date,
                                                   BOOL withBody) {
    const std::wstring title = MorvekGetDatedTitle(date, QovTranslate(L"Todo List"));
    ComPtr<IQovFolder> folder = MorvekGetMonthFolder(database, L"My Notes");
    if (!folder) {
        MorvekLog(L"Failed to create month folder!");
        return nullptr;
    }
    ComPtr<IDispatch> dispatch;
    if (FAILED(folder->CreateDocument(CQovBstr(title), CQovBstr(L""), &dispatch))) {
        MorvekLog(L"Failed to create document object");
        return nullptr;
    }
    ComPtr<IQovDocument> document = morvekkb::QueryAs<IQovDocument>(dispatch.Get());
    if (!document) {
        MorvekLog(L"System error: Failed convert dispatch to IQovDocument");
        return nullptr;
    }
    // Type and date parameter are what MorvekFoldDayLists finds a daily list by; without either it
    // would pass the document over.
    document->put_Type(CQovBstr(L"todolist"));
    MorvekSetDailyTodoDate(document.Get(), date);
    if (withBody) document->SetBody(CQovBstr(L"<p>&nbsp;</p>"), 0);
    return document;
}

BOOL MorvekSetDailyTodoDate(IQovDocument* document, const CQovDateTime& date) {
    if (!document) return FALSE;
    return SUCCEEDED(document->SetParam(CQovBstr(L"todolist_date"), CQovBstr(DayText(date)))) ? TRUE : FALSE;
}

// The month is padded to two digits, so month 3 becomes "03" and the folder names of successive
// months also sort in that order as text.
std::wstring MorvekGetMonthFolderName() {
    const CQovDateTime now = QovGetCurrentTime();
    wchar_t month[8] = {};
    swprintf(month, 8, L"%02d", now.GetMonth());
    return QovFormatMessage2(L"%1-%2", std::to_wstring(now.GetYear()), month);
}

// Both the root folder and the month folder are asked for with TRUE as the last argument, and a
// null from either is logged and returned as null.
ComPtr<IQovFolder> MorvekGetMonthFolder(CMorvekDatabase* database, const std::wstring& rootName) {
    if (!database) return nullptr;
    ComPtr<IQovFolder> root = database->GetRootFolder(rootName, TRUE);
    if (!root) {
        MorvekLog1(L"Failed to create root folder: %1", rootName);
        return nullptr;
    }
    ComPtr<IQovFolder> month = MorvekGetSubFolderByPath(root.Get(), MorvekGetMonthFolderName(), TRUE);
    if (!month) MorvekLog(L"Failed to create month folder!");
    return month;
}

// Moves the open top-level tasks from items to target, each with its sub-tasks; sub-tasks of a
// completed task stay with it. A task whose only link is an event's document stays too, a test
// that is skipped without a database. Only the arrays change: storing them is up to the caller.
BOOL MorvekTakeOpenTodoItems(CMorvekDatabase* database, QovTodoItemArray& items, QovTodoItemArray& target) {
    BOOL taken = FALSE;
    // Runs from the end so that an erase does not shift the rows still to be visited. Target
    // therefore receives them backwards: open tasks A, B, C arrive as C, B, A.
    for (size_t i = items.size(); i-- > 0;) {
        const QOVTODOITEMDATA& item = items[i];
        if (item.completion == QOV_TODO_DONE) continue;
        if (item.links.size() == 1 && database) {
            ComPtr<IQovDocument> linked = database->GetDocumentByGUID(item.links[0]);
            if (linked && MorvekGetDocumentType(linked.Get()) == L"event") continue;
        }
        // item refers into items, so it has to be copied before the erase.
        target.push_back(item);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        taken = TRUE;
    }
    return taken;
}

// Walks back from now over 61 days, today included, and collects open tasks, the newest day first.
// The daily documents are only read; tasks are taken out of the local copy. After Failed, records
// may already hold tasks of the newer days, so the caller must drop them, as MorvekRunUpdate4
// does.
MorvekMigration MorvekMigrateDailyTodoDocuments(CMorvekDatabase* database, const CQovDateTime& now,
                                                QovTodoItemArray& records) {
    int found = 0;
    BOOL moved = FALSE;
    for (int j = 0; j <= 60; ++j) {
        const CQovDateTime date = now - CQovDateTimeSpan(j, 0, 0, 0);
        ComPtr<IQovDocument> document;
        if (!MorvekGetDailyTodoDocument(database, date, FALSE, FALSE, document)) {
            MorvekLog(L"Failed to get todo items!");
            return MorvekMigration::Failed;
        }
        if (document) {
            ++found;
            QovTodoItemArray items;
            // A daily list that cannot be read would lose its tasks for good once marked done.
            if (!MorvekGetTodoItems(document.Get(), items)) {
                MorvekLog1(L"Failed to get todo list data from %1", MorvekGetDocumentTitle(document.Get()));
                return MorvekMigration::Failed;
            }
            if (MorvekTakeOpenTodoItems(database, items, records)) moved = TRUE;
        }
        // Stops once the seventh daily list has been read, however few days that took. Days
        // without a list do not count.
        if (found > 6) break;
    }
    return moved ? MorvekMigration::Moved : MorvekMigration::NothingMoved;
}

// TRUE only when this call moved tasks. FALSE also stands for an update already done, for nothing
// to move and for a failure.
BOOL MorvekRunUpdate4(CMorvekDatabase* database, IQovDocument* defaultList) {
    if (!database || !defaultList) return FALSE;
    if (database->GetMeta(L"QovTasks", L"Update4") == L"1") return FALSE;
    QovTodoItemArray moved;
    const MorvekMigration result = MorvekMigrateDailyTodoDocuments(database, QovGetCurrentTime(), moved);
    if (result == MorvekMigration::Failed) return FALSE;
    if (result == MorvekMigration::Moved) {
        // Through the default list's owner when it is shown: its window then shows them.
        const MorvekListChange stored = MorvekChangeListTasks(database, defaultList, [&](QovTodoItemArray& tasks) {
            tasks.insert(tasks.end(), moved.begin(), moved.end());
            return TRUE;
        });
        // Held by the window counts: it stores them with its next save.
        if (!MorvekListTookChange(stored)) {
            MorvekLog(L"Failed to update document!");
            return FALSE;
        }
    }
    // Set only after the tasks were taken, and also when there was nothing to move. Each failure
    // above returns before it, so the next call tries again; marking first would leave the tasks
    // behind after a failure.
    database->SetMeta(L"QovTasks", L"Update4", L"1");
    return result == MorvekMigration::Moved;
}

// For callers that have only the event: reaches the base through the event's document and wraps it
// for MorvekCompleteEventTodoItemsIn. The results of the two getters are not looked at, as a
// failed step shows as a null pointer after the conversion.
BOOL MorvekCompleteEventTodoItems(IQovCalendarEvent* event) {
    if (!event) return FALSE;
    ComPtr<IDispatch> docDispatch;
    event->get_Document(&docDispatch);
    ComPtr<IQovDocument> document = morvekkb::QueryAs<IQovDocument>(docDispatch.Get());
    if (!document) return FALSE;
    ComPtr<IDispatch> dbDispatch;
    document->get_Database(&dbDispatch);
    ComPtr<IQovDatabase> db = morvekkb::QueryAs<IQovDatabase>(dbDispatch.Get());
    if (!db) return FALSE;
    CMorvekDatabase database;
    database.Attach(db.Get());
    return MorvekCompleteEventTodoItemsIn(&database, event);
}

namespace {

// Completes every open task, at any level, whose links hold the GUID. TRUE when one changed.
BOOL CompleteTasksLinking(QovTodoItemArray& items, const std::wstring& guid) {
    BOOL changed = FALSE;
    // Levels wait on a list of pointers instead of a recursion. The pointers stay valid because
    // only fields of tasks change: no row is added or removed during the walk.
    std::vector<QovTodoItemArray*> pending{&items};
    while (!pending.empty()) {
        QovTodoItemArray* level = pending.back();
        pending.pop_back();
        for (QOVTODOITEMDATA& item : *level) {
            if (item.completion != QOV_TODO_DONE && QovFindInArray(item.links, guid) >= 0) {
                item.completion = QOV_TODO_DONE;
                changed = TRUE;
            }
            // Outside the test above, so open sub-tasks are reached under a task that is already
            // done or does not link the event.
            if (!item.children.empty()) pending.push_back(&item.children);
        }
    }
    return changed;
}

}  // namespace

// TRUE when no list failed, even if no task linked the event. Each list is changed on its own, so
// after FALSE some may already be done; changed, when given, receives the GUIDs of those that took
// the change.
BOOL MorvekCompleteEventTodoItemsIn(CMorvekDatabase* database, IQovCalendarEvent* event,
                                    std::vector<std::wstring>* changed) {
    if (!event) return FALSE;
    CQovBstr guid;
    if (FAILED(event->get_GUID(guid.Address())) || guid.Text().empty()) {
        MorvekLog(L"Failed to get the event's GUID");
        return FALSE;
    }
    DATE start = 0;
    event->get_Start(&start);
    // Its tasks may have moved from the day's old daily list into any list of the todo folder.
    std::vector<ComPtr<IQovDocument>> lists;
    if (!MorvekGetTodoListDocuments(database, MorvekGetTodoListLocation(), lists)) return FALSE;
    ComPtr<IQovDocument> daily;
    if (!MorvekGetDailyTodoDocument(database, CQovDateTime(start), FALSE, FALSE, daily)) {
        MorvekLog(L"Failed to get todo items!");
        return FALSE;
    }
    if (daily) lists.push_back(daily);
    BOOL ok = TRUE;
    for (const ComPtr<IQovDocument>& list : lists) {
        // A list that cannot be read is left as it is: writing it would lose its tasks.
        const MorvekListChange result = MorvekChangeListTasks(
            database, list.Get(), [&](QovTodoItemArray& items) { return CompleteTasksLinking(items, guid.Text()); });
        // Unchanged means that no open task here links the event: neither a failure nor a list to
        // report in changed.
        if (result == MorvekListChange::Unchanged) continue;
        if (!MorvekListTookChange(result)) {
            MorvekLog1(L"Failed to complete the tasks linking the event in %1", MorvekGetDocumentTitle(list.Get()));
            ok = FALSE;
            continue;
        }
        if (changed) changed->push_back(MorvekGetDocumentGUID(list.Get()));
    }
    return ok;
}

// The set is one text of GUIDs joined by ";". On FALSE guids is left as it was, so a caller can
// tell a set that could not be read from one that was.
BOOL MorvekGetVisibleTodoLists(CMorvekDatabase* database, QovStringArray& guids) {
    std::wstring text;
    if (!database || !database->ReadMeta(L"QovTodo", L"VisibleTodoLists", text)) return FALSE;
    QovSplitText(text, L';', guids);
    return TRUE;
}

// The read before the write is a test: only its success lets the new set replace the stored one.
// The separator must stay the one MorvekGetVisibleTodoLists splits at.
BOOL MorvekSetVisibleTodoLists(CMorvekDatabase* database, const QovStringArray& guids) {
    std::wstring text;
    // A stored set that cannot be read was never taken up, so what is shown now is not the whole set.
    if (!database || !database->ReadMeta(L"QovTodo", L"VisibleTodoLists", text)) return FALSE;
    // A join that ran out of memory never empties the stored set.
    return QovJoinText(guids, text, L";") && database->SetMeta(L"QovTodo", L"VisibleTodoLists", text);
}
