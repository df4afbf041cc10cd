// A list changed on both sides since the version last exchanged, merged part by part: the title, the
// location (without regard to case), the type, the body, each parameter (by name without regard to
// case; a missing one counts as removed) and the tasks. A part changed on one side only takes that
// side's value; changed alike on both, that value. The tasks are one part, except that exchanged
// top-level tasks removed whole on either side go, and tasks added below the rest on both sides are
// all kept, this side's first, as long as neither side changed, moved or put a task between them.
#pragma once

#include "product/MorvekControls/sync/SyncDocumentFile.h"

// False when a part was changed on both sides to different values: the versions conflict. merged
// keeps mine's GUID.
bool SyncMergeDocuments(const SyncDocument& base, const SyncDocument& mine, const SyncDocument& theirs,
                        SyncDocument& merged);
