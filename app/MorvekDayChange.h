// What passing days do to a todo list: on the first opening of a new day its done tasks move into
// the month's completed list in /My Tasks/Completed/, and the default list shows today's calendar
// events as tasks. Worked out on documents, without a window.
#pragma once

#include <windows.h>

#include <string>

#include "kbclient/MorvekDatabase.h"
#include "kbclient/MorvekTodoItems.h"

// Its parameter "CompletedTodoList" is "1" (null-safe).
BOOL MorvekIsCompletedTodoList(IQovDocument* document);
BOOL MorvekSetCompletedTodoList(IQovDocument* document, BOOL completed);

// The meta key of a list's day-change record in section "QovTasksMCT".
std::wstring MorvekGetDayChangeKey(IQovDocument* document);
// Whether now is another calendar day than the stored record; an empty or malformed record counts
// as 2011-01-01, long past.
BOOL MorvekIsNewDay(const std::wstring& stored, const CQovDateTime& now);
// "[<year and month>] <title>", the completed list of a list's month.
std::wstring MorvekGetCompletedTodoListTitle(const CQovDateTime& now, const std::wstring& title);
// The query for a document of that title in that location, both as SQL literals.
std::wstring MorvekGetCompletedTodoListCondition(const std::wstring& title, const std::wstring& location);

// Moves the done tasks of the list into its completed list of the month of now (found by title and
// location, created when missing), in one commit. A list that is shown takes its part through its
// owner: the completed list takes the tasks first, and they leave the list only once it holds them.
// TRUE when there was something to move and it moved.
BOOL MorvekMoveCompletedItems(CMorvekDatabase* database, IQovDocument* document, const CQovDateTime& now);
// Stores now as the list's last day change: a list made today has had today's.
BOOL MorvekRecordDayChange(CMorvekDatabase* database, IQovDocument* document, const CQovDateTime& now);
// On a new day: the move, then the record is set to now whatever the move gave. A list without any
// record (one that came by a synchronisation, whose day changes were another knowledge base's) gets
// today's: its done tasks stay until a day really changes. TRUE on a new day.
BOOL MorvekRunDayChange(CMorvekDatabase* database, IQovDocument* document, const CQovDateTime& now);

// Appends a task for every calendar event of the date that no record (at any depth) links to.
BOOL MorvekAddTodayEventItems(CMorvekDatabase* database, const CQovDateTime& date, QovTodoItemArray& records);
