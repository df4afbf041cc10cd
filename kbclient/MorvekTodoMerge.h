// The one three-way merge of a todo list, for every writer: the sync (a list changed on two
// knowledge bases since they last exchanged it) and the program's save (a list changed by another
// writer since its window read it). Like a merge of lines of text, it works task by task: a task only
// one side changed, added, removed or moved takes that side's change; tasks both sides added are all
// kept, in an order computed from the tasks alone, so every knowledge base merges to the same list;
// only a task (or one field of a structured parameter) changed two different ways is a conflict.
#pragma once

#include <string>

#include "kbclient/MorvekTodoItems.h"

// False when one task was changed on both sides in different ways (or removed on one side and changed
// on the other): the versions conflict and merged is left empty. why (when given) names the task.
bool MorvekMergeTodoItems(const QovTodoItemArray& base, const QovTodoItemArray& mine, const QovTodoItemArray& theirs,
                          QovTodoItemArray& merged, std::wstring* why = nullptr);

// A document parameter's value merged three ways; a null side has no such parameter. A value made of
// key=value entries (the list's look, "Todo") merges key by key; any other value is one part. False
// when both sides changed it (or one key of it) differently.
bool MorvekMergeParamValue(const std::wstring& name, const std::wstring* base, const std::wstring* mine,
                           const std::wstring* theirs, std::wstring& merged, bool& present);

// One value three ways: the side that changed it (mine when both changed it alike); false when both
// changed it to different values.
template <class T, class Same>
bool MorvekMergeValue(const T& base, const T& mine, const T& theirs, T& merged, Same same) {
    if (same(mine, theirs) || same(theirs, base)) {
        merged = mine;
        return true;
    }
    if (same(mine, base)) {
        merged = theirs;
        return true;
    }
    return false;
}
