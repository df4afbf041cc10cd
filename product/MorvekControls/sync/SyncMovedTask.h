// A task one base moved to another list (Move to keeps its creation stamp and order key) while another
// base changed it in the list it left: the merge of that list keeps it, changed, so it would stand in
// both lists. Found by its stamp in the list it was moved to, it is folded into that copy there, by
// whichever run first holds both, however late the other list comes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "product/MorvekControls/sync/SyncDocumentFile.h"

// A task a merge kept although one side removed it, until it is folded or no move can explain it.
struct SyncKeptTask {
    std::wstring list;        // the GUID of the list that kept it
    QOVTODOITEMDATA before;   // as the common version had it (fields only)
    unsigned long since = 0;  // the run that first recorded that version here (0: not known)
    unsigned long noted = 0;  // the run of the merge
};

// The kept tasks (fields only) that the common version holds, each with its version there.
void SyncNoteKeptTasks(const std::wstring& list, const QovTodoItemArray& common, const QovTodoItemArray& kept,
                       std::vector<SyncKeptTask>& out);
// Kept in the sync record as a document text (a Param for each task: list, since and noted).
std::wstring SyncFormatKeptTasks(const std::vector<SyncKeptTask>& tasks);
// False, nothing taken, for a text that does not read whole.
bool SyncParseKeptTasks(const std::wstring& text, std::vector<SyncKeptTask>& tasks);

using SyncTaskStamp = std::pair<DATE, LONGLONG>;
SyncTaskStamp SyncStampOf(const QOVTODOITEMDATA& task);
// How many tasks of the tree have the task's stamp.
size_t SyncCountTask(const QovTodoItemArray& tasks, const QOVTODOITEMDATA& task);

// Folds the kept task from the list it was kept in into its one copy in the list it was moved to:
// each field takes the change either made since the common version, and the task leaves from, what
// stands below it there (typed or put there, never moved) taking its place. Settled where the two changed one field in different
// ways: that field takes the copy's value (the caller keeps the other in a conflict copy). Refused,
// both left as they were, when either list holds it other than once or a sub-task of it in from
// stands in to too (its own fold comes first).
enum class SyncFold { Folded, Settled, Refused };
SyncFold SyncFoldMovedTask(const SyncKeptTask& kept, QovTodoItemArray& from, QovTodoItemArray& to);
