#include "app/MorvekDayChange.h"

#include <algorithm>

#include "app/MorvekOpenLists.h"
#include "app/MorvekTodoList.h"
#include "app/MorvekTodoLists.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovLiteral.h"
#include "foundation/QovMd5.h"
#include "foundation/QovMessage.h"
#include "kbclient/MorvekDocumentParams.h"
#include "kbclient/MorvekDocumentQueries.h"
#include "kbclient/MorvekDocuments.h"

namespace {

const wchar_t kCompletedParam[] = L"CompletedTodoList";
const wchar_t kDayChangeSection[] = L"QovTasksMCT";

CQovDateTime LongPast() {
    CQovDateTime value;
    value.SetDateTime(2011, 1, 1, 0, 0, 0);
    return value;
}

}  // namespace

BOOL MorvekIsCompletedTodoList(IQovDocument* document) {
    return document && MorvekGetDocumentParam(document, kCompletedParam) == L"1";
}

BOOL MorvekSetCompletedTodoList(IQovDocument* document, BOOL completed) {
    return document && MorvekSetDocumentParam(document, kCompletedParam, completed ? L"1" : L"0");
}

std::wstring MorvekGetDayChangeKey(IQovDocument* document) {
    // Built from the GUID and not the title, so a renamed list keeps its record.
    return L"_" + QovGetStringMD5Text(MorvekGetDocumentGUID(document));
}

BOOL MorvekIsNewDay(const std::wstring& stored, const CQovDateTime& now) {
    CQovDateTime last = LongPast();
    std::wstring error;
    if (!stored.empty() && !QovStringToDateTimeEx(stored, last, error)) {
        MorvekLog1(L"Malformed day-change record, taken as long past: %1", stored);
        // Set again because the failed parse may have left something in last.
        last = LongPast();
    }
    // Compares calendar dates, not elapsed time: a record of 23:50 and a now of 00:10 the next
    // morning are two days, while 00:10 and 23:50 of one date are the same day. A record later
    // than now, as after the clock was set back, also counts as another day.
    return last.GetDay() != now.GetDay() || last.GetMonth() != now.GetMonth() || last.GetYear() != now.GetYear();
}

std::wstring MorvekGetCompletedTodoListTitle(const CQovDateTime& now, const std::wstring& title) {
    return QovFormatMessage2(L"[%1] %2", QovFormatYearMonth(now), title);
}

std::wstring MorvekGetCompletedTodoListCondition(const std::wstring& title, const std::wstring& location) {
    return MorvekGetListTitleCondition(title, location);
}

namespace {

// Tells by the record's own state alone; nothing below it is looked at.
bool IsDone(const QOVTODOITEMDATA& record) { return record.completion == QOV_TODO_DONE; }

// The move when the list or its completed list is shown: each through its owner, the completed list
// first, so that a failure in between leaves the tasks twice, never nowhere. A completed list made
// for it is made with its flag and the tasks in one commit.
BOOL MoveThroughOwners(CMorvekDatabase* database, IQovDocument* document, IQovDocument* target,
                       const std::wstring& location, const std::wstring& name) {
    QovTodoItemArray done;
    // The tasks as the list's owner holds them, if it has one: a change that changes nothing.
    const MorvekListChange read = MorvekChangeListTasks(database, document, [&](QovTodoItemArray& records) {
        for (const QOVTODOITEMDATA& record : records)
            if (IsDone(record)) done.push_back(record);
        // FALSE makes this a plain read, so the expected result is Unchanged and only Failed stops
        // the move below.
        return FALSE;
    });
    if (read == MorvekListChange::Failed || done.empty()) return FALSE;
    // An existing completed list gets the tasks appended after what it already holds. Held is as
    // good as Stored here: the owner has the tasks and will save them.
    const BOOL taken =
        target ? MorvekListTookChange(MorvekChangeListTasks(database, target,
                                                            [&](QovTodoItemArray& records) {
                                                                records.insert(records.end(), done.begin(), done.end());
                                                                return TRUE;
                                                            }))
               : MorvekCommit(database, [&] {
                     ComPtr<IQovDocument> made = MorvekCreateTodoListDocument(database, location, name);
                     return made && MorvekSetCompletedTodoList(made.Get(), TRUE) && MorvekSetTodoItems(made.Get(), done);
                 });
    if (!taken) return FALSE;
    // The list is read afresh for the removal, since it may have changed after the copy was taken.
    // A done task leaves only if a copied one has the same fields: with A and B copied, a task C
    // marked done in the meantime stays, and so does A if it was edited.
    return MorvekListTookChange(MorvekChangeListTasks(database, document, [&](QovTodoItemArray& records) {
        const size_t before = records.size();
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [&](const QOVTODOITEMDATA& record) {
                                         if (!IsDone(record)) return false;
                                         for (const QOVTODOITEMDATA& moved : done)
                                             if (moved.SameFields(record)) return true;
                                         return false;
                                     }),
                      records.end());
        // A smaller count means something was removed; with an equal count the list is not
        // written.
        return records.size() != before;
    }));
}

}  // namespace

BOOL MorvekMoveCompletedItems(CMorvekDatabase* database, IQovDocument* document, const CQovDateTime& now) {
    ComPtr<IQovDatabase> db = database ? database->GetDatabase() : nullptr;
    // A completed list is refused, or its tasks, which are done, would move on into a completed
    // list of its own with a second month before the title.
    if (!db || !document || MorvekIsCompletedTodoList(document)) return FALSE;
    QovTodoItemArray records;
    if (!MorvekGetTodoItems(document, records)) return FALSE;
    // Checked before any completed list is looked up or created, so a list with nothing done does
    // not leave an empty one behind.
    if (std::none_of(records.begin(), records.end(), IsDone)) return FALSE;

    // The month is that of the move, not of the day a task was finished: a task done on 31 May and
    // moved on 1 June goes into June's list. The title is part of the name too, so after a rename
    // the next move looks for another completed list.
    const std::wstring name = MorvekGetCompletedTodoListTitle(now, MorvekGetDocumentTitle(document));
    const std::wstring location = MorvekGetCompletedTodoListLocation();
    ComPtr<IQovDocument> existing = MorvekFindListDocument(database, location, name);
    // One open list is enough to go through the owners: the database's own move changes the stored
    // documents directly, and a window holding its earlier read could later save over the result.
    if (MorvekFindOpenList(database, document) || (existing && MorvekFindOpenList(database, existing.Get())))
        return MoveThroughOwners(database, document, existing.Get(), location, name);
    // The completed list, its flag and the move are one commit: a list made for a move that did not
    // happen is not left behind.
    return MorvekCommit(database, [&] {
        ComPtr<IQovDocument> target = existing ? existing : MorvekCreateTodoListDocument(database, location, name);
        if (!target) return FALSE;
        // Set on a list that was found as well as on a new one, so that a document matched by
        // title and location alone is marked too.
        MorvekSetCompletedTodoList(target.Get(), TRUE);
        if (FAILED(db->MoveCompletedTodoItems(document, target.Get()))) {
            MorvekLog1(L"Failed to move the done tasks of %1", MorvekGetDocumentTitle(document));
            // FALSE makes the commit fail, which also takes back a list created just above.
            return FALSE;
        }
        return TRUE;
    });
}

BOOL MorvekRecordDayChange(CMorvekDatabase* database, IQovDocument* document, const CQovDateTime& now) {
    if (!database || !document) return FALSE;
    return database->SetMeta(kDayChangeSection, MorvekGetDayChangeKey(document), QovDateTimeToString(now));
}

BOOL MorvekRunDayChange(CMorvekDatabase* database, IQovDocument* document, const CQovDateTime& now) {
    if (!database || !document) return FALSE;
    const std::wstring key = MorvekGetDayChangeKey(document);
    std::wstring stored;
    // A day whose record cannot be read is not taken as never seen: nothing moves, nothing is written.
    if (!database->ReadMeta(kDayChangeSection, key, stored)) return FALSE;
    // Never seen here: what is done in it was done today as far as this knowledge base knows.
    if (stored.empty()) {
        // The record starts the count: from the next calendar day on, this list is handled like
        // the others.
        MorvekRecordDayChange(database, document, now);
        return FALSE;
    }
    if (!MorvekIsNewDay(stored, now)) return FALSE;
    MorvekMoveCompletedItems(database, document, now);
    // Written after the move, so a run broken off in between is tried again at the next opening.
    // With a record of 3 May, an opening on 4 May at 09:00 moves the tasks and stores 4 May; one
    // at 15:00 finds the same day, and tasks finished since then stay until 5 May or later.
    MorvekRecordDayChange(database, document, now);
    return TRUE;
}

BOOL MorvekAddTodayEventItems(CMorvekDatabase* database, const CQovDateTime& date, QovTodoItemArray& records) {
    if (!database) return FALSE;
    const CQovDateTime day = date.GetDate();
    std::vector<ComPtr<IQovCalendarEvent>> events;
    // From midnight to 23:59:59 of the date, whatever time of day the caller passed in.
    database->GetCalendarEvents(day, day + CQovDateTimeSpan(0, 23, 59, 59), events);
    for (const ComPtr<IQovCalendarEvent>& event : events) {
        const std::wstring link = MorvekGetObjectName(event.Get());
        // An event without a name cannot be linked and is skipped. The check also sees the tasks
        // appended by earlier rounds of this loop, so an event returned twice gives one task.
        if (link.empty() || MorvekTodoItemsHaveLink(records, link)) continue;
        CQovBstr title;
        event->get_Title(title.Address());
        QOVTODOITEMDATA record(title.Text(), QOV_TODO_START, QOV_PRIORITY_IMPORTANT);
        // The link is what the check above recognises the event by at the next call; without it
        // the same event would be added again each time.
        record.links.push_back(link);
        records.push_back(std::move(record));
    }
    return TRUE;
}
