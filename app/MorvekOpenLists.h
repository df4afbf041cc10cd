// The lists the running program holds open, and the one way the program writes a list document.
// A list shown in a window has one owner, the list object of that window, found here by its
// knowledge base and document. Every write of the program to a list document goes through its
// owner when it has one: the owner takes the change into what it holds (unsaved edits included),
// stores it and shows it, and a write that changes no task keeps its read in step, so no window
// ever saves from a stale read. A list without an owner is read, changed and written in one commit.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "kbclient/MorvekDatabase.h"
#include "kbclient/MorvekTodoItems.h"

class CMorvekTodoList;

// Only a list that has a document and is shown is open; registering again replaces nothing of
// another owner's, and only the owner itself can leave.
void MorvekRegisterOpenList(CMorvekTodoList* list, CMorvekDatabase* database, const std::wstring& guid);
void MorvekUnregisterOpenList(CMorvekTodoList* list);
// The owner of a document of that knowledge base, or null.
CMorvekTodoList* MorvekFindOpenList(CMorvekDatabase* database, IQovDocument* document);

// What a change of a list's tasks came to.
enum class MorvekListChange {
    Unchanged,  // the change found nothing to change; nothing written
    Stored,     // stored in the list's document
    Held,       // its owner holds it and stores it with its next save (the window says why)
    Failed,     // nothing changed: the list could not be read, or the write failed
};
inline BOOL MorvekListTookChange(MorvekListChange result) {
    return result == MorvekListChange::Stored || result == MorvekListChange::Held;
}

// Changes the tasks of a list: change gets them as stored (or as its owner holds them) and answers
// TRUE when it changed them. A list that cannot be read is left as it is.
MorvekListChange MorvekChangeListTasks(CMorvekDatabase* database, IQovDocument* document,
                                       const std::function<BOOL(QovTodoItemArray&)>& change,
                                       std::wstring* why = nullptr);
// A write of a list's own document that changes no task (a flag, a parameter, its title).
BOOL MorvekWriteListDocument(CMorvekDatabase* database, IQovDocument* document,
                             const std::function<BOOL(IQovDocument*)>& write);
