// The one three-way merge of a todo list, for every writer: the sync (a list changed on two
// knowledge bases since they last exchanged it) and the program's save (a list changed by another
// writer since its window read it). Like a merge of lines of text, it works task by task: a task only
// one side changed, added, removed or moved takes that side's change; tasks both sides added are all
// kept, in an order computed from the tasks alone, so every knowledge base merges to the same list;
// only a task (or one field of a structured parameter) changed two different ways is a conflict.
#pragma once

#include <string>

#include "kbclient/MorvekTodoItems.h"

// Tasks are paired across versions by their creation second, then their order key and text. Each
// field of a task (its parent too; completed goes with completion, and modified follows the rest as
// the later of two changes) takes the change of the side that made it, and every level comes out in
// the order the task tree shows it (blank rows last, higher priority first, smaller order key), ties
// broken by the fields. False when one task was changed on both sides in different ways, removed on
// one side and changed on the other, or put below a task the other side removed; when the moves of
// both sides make a loop; or when tasks of one second cannot be told apart: the versions conflict and
// merged is left empty. why (when given) says which task, in words for the user.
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
