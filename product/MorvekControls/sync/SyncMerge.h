// A list changed on both sides since the version last exchanged, merged part by part: the title, the
// location (without regard to case), the type, the body, each parameter (by name without regard to
// case; a missing one counts as removed; the look key by key) and the tasks, task by task
// (MorvekMergeTodoItems). A part changed on one side only takes that side's value; changed alike on
// both, that value.
#pragma once

#include <string>

#include "kbclient/MorvekTodoMerge.h"
#include "product/MorvekControls/sync/SyncDocumentFile.h"

// False when a part was changed on both sides to different values: the versions conflict. merged
// keeps mine's GUID.
bool SyncMergeDocuments(const SyncDocument& base, const SyncDocument& mine, const SyncDocument& theirs,
                        SyncDocument& merged);

// The same merge, which always gives a version: each part changed two ways (a task, a field of one,
// an entry of the look) is settled for the preferred side (MorvekSettleTodoItems), the rest merges.
// The same version whichever side computes it, for the same preferred side. False when something was
// settled so; why (when given) says what, in words.
bool SyncSettleDocuments(const SyncDocument& base, const SyncDocument& mine, const SyncDocument& theirs,
                         MorvekPrefer prefer, SyncDocument& merged, std::wstring* why = nullptr);

// The same, with what was settled: notes.changedTwoWays names each part changed two ways (false then:
// the other side's version is worth a copy); notes.kept the tasks kept although a side removed them
// (or what they stood below), with nothing lost and true all the same: no copy, but the user is told.
// notes.keptTasks are those tasks as merged, to be looked for in the lists the removing side may have
// moved them to. The notes are appended to.
bool SyncSettleDocuments(const SyncDocument& base, const SyncDocument& mine, const SyncDocument& theirs,
                         MorvekPrefer prefer, SyncDocument& merged, MorvekMergeNotes& notes);
