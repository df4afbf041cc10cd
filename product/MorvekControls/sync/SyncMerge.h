// A list changed on both sides since the version last exchanged, merged part by part: the title, the
// location (without regard to case), the type, the body, each parameter (by name without regard to
// case; a missing one counts as removed; the look key by key) and the tasks, task by task
// (MorvekMergeTodoItems). A part changed on one side only takes that side's value; changed alike on
// both, that value.
#pragma once

#include "product/MorvekControls/sync/SyncDocumentFile.h"

// False when a part was changed on both sides to different values: the versions conflict. merged
// keeps mine's GUID.
bool SyncMergeDocuments(const SyncDocument& base, const SyncDocument& mine, const SyncDocument& theirs,
                        SyncDocument& merged);
