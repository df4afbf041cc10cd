// Todo lists as documents of the knowledge base: where they live, the one default list, the older
// daily todo documents and the one-time migration of their open tasks, the set of visible lists.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kbclient/MorvekDatabase.h"
#include "kbclient/MorvekTodoItems.h"

// "/My Tasks/Inbox/" and "/My Tasks/Completed/".
std::wstring MorvekGetTodoListLocation();
std::wstring MorvekGetCompletedTodoListLocation();

// The documents directly in a location, in the engine's order; appended.
BOOL MorvekGetTodoListDocuments(CMorvekDatabase* database, const std::wstring& location,
                                std::vector<ComPtr<IQovDocument>>& documents);
// The query for a document of that title in that location, both as SQL literals.
std::wstring MorvekGetListTitleCondition(const std::wstring& title, const std::wstring& location);
// The first document of that title in that location, or empty.
ComPtr<IQovDocument> MorvekFindListDocument(CMorvekDatabase* database, const std::wstring& location,
                                            const std::wstring& title);

// Its parameter "DefaultTodoList" is "1" (null-safe).
BOOL MorvekIsDefaultTodoList(IQovDocument* document);
// A list marked default, as the choice of the one that stays sees it.
struct MorvekDefaultCandidate {
    std::wstring guid;
    bool holdsTasks = false;
};
// Which of the lists marked default stays the default when lists made on several knowledge bases
// meet: one holding tasks before an empty one (a base's untouched first list gives way to the user's
// own), then the lowest GUID in any letter case. Only what every synchronised base holds alike
// decides, never the order the lists came in, so each base keeps the same one. The index, or -1.
int MorvekChooseDefaultTodoList(const std::vector<MorvekDefaultCandidate>& flagged);
// Makes exactly one list of the todo folder the default: of the flagged ones the one that
// MorvekChooseDefaultTodoList picks by their tasks (stored, or held by the list's owner) stays, the
// others lose the flag; with none flagged the one it picks among all lists gets it. Each write goes
// through the list's owner. The default, or empty without any list.
ComPtr<IQovDocument> MorvekEnsureOneDefaultTodoList(CMorvekDatabase* database);

// No record but blank rows.
bool MorvekHoldsNoTask(const QovTodoItemArray& records);
// Deletes the list when it is a conflict copy (its title ends in the copy's suffix) whose stored
// tasks read as none; any other list, or one that cannot be read, stays. TRUE once deleted.
BOOL MorvekRemoveEmptiedConflictCopy(CMorvekDatabase* database, IQovDocument* document);
// Deletes a list whose stored tasks read as none (the sync then deletes it on every base); one that
// cannot be read, or holds a task, stays. TRUE once deleted.
BOOL MorvekDeleteEmptiedList(CMorvekDatabase* database, IQovDocument* document);
// Day lists of one date (two bases that each made it, met by a sync) are folded into the one the
// date's lookup gives, the lowest GUID on every base: the others' tasks are appended to it (a task it
// holds already once) and each emptied list is deleted. The number of lists folded.
int MorvekFoldDayLists(CMorvekDatabase* database);

// A new document in a location with a title and an empty body; empty (logged) on failure.
ComPtr<IQovDocument> MorvekCreateTodoListDocument(CMorvekDatabase* database, const std::wstring& location,
                                                  const std::wstring& title);

// The daily todo document of a date; with create, a missing one is made in the month folder of
// "My Notes". FALSE only when the lookup (or the asked-for creation) failed.
BOOL MorvekGetDailyTodoDocument(CMorvekDatabase* database, const CQovDateTime& date, BOOL create, BOOL withBody,
                                ComPtr<IQovDocument>& document);
ComPtr<IQovDocument> MorvekCreateDailyTodoDocument(CMorvekDatabase* database, const CQovDateTime& date,
                                                   BOOL withBody);
BOOL MorvekSetDailyTodoDate(IQovDocument* document, const CQovDateTime& date);
// "<year>-<month, two digits>" of today.
std::wstring MorvekGetMonthFolderName();
ComPtr<IQovFolder> MorvekGetMonthFolder(CMorvekDatabase* database, const std::wstring& rootName);

// The result of the daily-list migration: moved (the default list was written), nothing to move, or
// a read or write failed (the migration must run again later).
enum class MorvekMigration { Moved, NothingMoved, Failed };
// Collects the open tasks of the last (at most seven) daily documents of the 61 days up to now into
// records, which the caller stores in the default list.
MorvekMigration MorvekMigrateDailyTodoDocuments(CMorvekDatabase* database, const CQovDateTime& now,
                                                QovTodoItemArray& records);
// From the last top-level item to the first: open items that are not a lone link to an event move
// from items to target. TRUE when one moved.
BOOL MorvekTakeOpenTodoItems(CMorvekDatabase* database, QovTodoItemArray& items, QovTodoItemArray& target);
// The one-time migration of a knowledge base: runs it unless [QovTasks] Update4 is "1" and marks it
// done unless a read or write failed. TRUE when the default list's tasks were changed.
BOOL MorvekRunUpdate4(CMorvekDatabase* database, IQovDocument* defaultList);

// Completes every open task linking the event, at any level, in the lists of the todo folder and in
// the event day's daily list; each list that changed is stored in a commit of its own (through its
// owner when it is shown, which shows it then) and its GUID appended to changed. FALSE when a list
// could not be read or stored (the others still are).
BOOL MorvekCompleteEventTodoItems(IQovCalendarEvent* event);
BOOL MorvekCompleteEventTodoItemsIn(CMorvekDatabase* database, IQovCalendarEvent* event,
                                    std::vector<std::wstring>* changed = nullptr);

// [QovTodo] VisibleTodoLists: GUID texts joined by ";".
BOOL MorvekGetVisibleTodoLists(CMorvekDatabase* database, QovStringArray& guids);
BOOL MorvekSetVisibleTodoLists(CMorvekDatabase* database, const QovStringArray& guids);
