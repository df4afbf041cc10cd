// The one three-way merge of a todo list, for every writer: the sync (a list changed on two
// knowledge bases since they last exchanged it) and the program's save (a list changed by another
// writer since its window read it). Like a merge of lines of text, it works task by task: a task only
// one side changed, added, removed or moved takes that side's change; tasks both sides added are all
// kept, in an order computed from the tasks alone, so every knowledge base merges to the same list;
// only a task (or one field of a structured parameter) changed two different ways is a conflict.
#pragma once

#include <string>
#include <vector>

#include "kbclient/MorvekTodoItems.h"

// Tasks are paired across versions by their creation stamp, then their text and order key. Each
// field of a task (its parent too; completed goes with completion, and modified follows the rest as
// the later of two changes) takes the change of the side that made it, and every level comes out in
// the order the task tree shows it (blank rows last, higher priority first, smaller order key), ties
// broken by the fields. A task removed on one side and changed on the other (also by a task of the
// common version moved below it) is kept, changed; one that stood below a task one side removed (and
// the other left as it was) takes that task's place; tasks of one second that cannot be paired stand
// as each side has them. None of these is a conflict: the merged list holds everything either side
// has (the notes below tell them). False when one task was changed on both sides in different ways,
// or when the moves of both sides make a loop: the versions conflict and merged is left empty. why
// (when given) says which task, in words.
bool MorvekMergeTodoItems(const QovTodoItemArray& base, const QovTodoItemArray& mine, const QovTodoItemArray& theirs,
                          QovTodoItemArray& merged, std::wstring* why = nullptr);

// The side whose version a conflict is settled for.
enum class MorvekPrefer { Mine, Theirs };

// What a merge had to settle, each in words for the user.
struct MorvekMergeNotes {
    // Changed two ways: the preferred side's value stands, the other's is only in its own version (a
    // conflict copy keeps it).
    std::vector<std::wstring> changedTwoWays;
    // Kept with nothing lost, no copy needed: a task removed on one side and changed on the other, or
    // that stood below a task the other removed, or tasks that could not be paired (both versions).
    std::vector<std::wstring> kept;
    // The tasks of the first two kinds as merged (fields only): a task moved to another list on the
    // side that removed it can be found there by its creation stamp.
    QovTodoItemArray keptTasks;
};

// The first few notes in one line.
std::wstring MorvekMergeNotesText(const std::vector<std::wstring>& notes);

// The same merge, which always gives a list: everything that merges is merged, and each conflict is
// settled for the preferred side alone. A task changed two ways takes the preferred side's value of
// each field changed two ways (and its parent, when both moved it); moves that make a loop take the
// preferred side's places. Where the tasks make a tree too deep, merged is the preferred side's list.
// The other side's version is meant to be kept whole elsewhere (a conflict copy) when something was
// changed two ways: nothing is then lost. The same list whichever side computes it, for the same
// preferred side. True when nothing conflicted (merged is then what MorvekMergeTodoItems gives);
// false otherwise. The notes are appended to.
bool MorvekSettleTodoItems(const QovTodoItemArray& base, const QovTodoItemArray& mine, const QovTodoItemArray& theirs,
                           MorvekPrefer prefer, QovTodoItemArray& merged, MorvekMergeNotes& notes);
// The same; why (when given) says what was changed two ways.
bool MorvekSettleTodoItems(const QovTodoItemArray& base, const QovTodoItemArray& mine, const QovTodoItemArray& theirs,
                           MorvekPrefer prefer, QovTodoItemArray& merged, std::wstring* why = nullptr);

// A document parameter's value merged three ways; a null side has no such parameter. A value made of
// key=value entries (the list's look, "Todo") merges key by key, an entry the window writes with its
// default value where the common version has none counting as no change; any other value is one
// part. False when both sides changed it (or one key of it) differently.
bool MorvekMergeParamValue(const std::wstring& name, const std::wstring* base, const std::wstring* mine,
                           const std::wstring* theirs, std::wstring& merged, bool& present);

// The same, settled: a value (or entry of a look) changed two ways is the preferred side's; the rest
// merges. False when something was settled so.
bool MorvekSettleParamValue(const std::wstring& name, const std::wstring* base, const std::wstring* mine,
                            const std::wstring* theirs, MorvekPrefer prefer, std::wstring& merged, bool& present);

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

// The same, settled: the preferred side's value where both changed it differently. False then.
template <class T, class Same>
bool MorvekSettleValue(const T& base, const T& mine, const T& theirs, MorvekPrefer prefer, T& merged, Same same) {
    if (MorvekMergeValue(base, mine, theirs, merged, same)) return true;
    merged = prefer == MorvekPrefer::Mine ? mine : theirs;
    return false;
}
