// A task one base moved to another list (Move to keeps its creation stamp and order key) while another
// base changed it in the list it left: the merge of that list keeps it, changed, so it would stand in
// both lists. Found by its stamp in the list it was moved to, it is folded into that copy there.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "product/MorvekControls/sync/SyncDocumentFile.h"

// A task a merge kept although one side removed it: as the common version had it and as merged.
struct SyncKeptTask {
    QOVTODOITEMDATA before;
    QOVTODOITEMDATA now;
};

// The kept tasks (fields only) that the common version holds, each with its version there.
void SyncNoteKeptTasks(const QovTodoItemArray& common, const QovTodoItemArray& kept, std::vector<SyncKeptTask>& out);

using SyncTaskStamp = std::pair<DATE, LONGLONG>;
SyncTaskStamp SyncStampOf(const QOVTODOITEMDATA& task);
// The stamps of every task of the tree.
std::set<SyncTaskStamp> SyncTaskStamps(const QovTodoItemArray& tasks);
// How many tasks of the tree have the task's stamp.
size_t SyncCountTask(const QovTodoItemArray& tasks, const QOVTODOITEMDATA& task);

// Folds the kept task from the list it was kept in into its one copy in the list it was moved to:
// each field takes the change either made since the common version, and the task leaves from. False,
// both left as they were, when either list holds it other than once, when it has sub-tasks in from
// (they are not the copy's), or when the two changed one field in different ways.
bool SyncFoldMovedTask(const SyncKeptTask& kept, QovTodoItemArray& from, QovTodoItemArray& to);
