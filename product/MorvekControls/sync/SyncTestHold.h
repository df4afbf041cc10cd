// Test-only stops at chosen points of a run, so that a test can kill the sync process, or change the
// knowledge base, exactly there rather than after a guessed sleep. Nothing happens unless the entry
// arms it from the setting [Sync] TestHoldAt (which only tests set).
//
// The points, counted from 1 through the run: before each write transaction on the knowledge base,
// before each knowledge-base write inside one, and before each folder file write. At the armed point
// the run sets the event "QovSyncTestHeld" and waits (at most 60 s) for the event "QovSyncTestGo",
// both auto-reset and created by whichever side comes first.
#pragma once

void SyncTestHoldArm(int point);  // 0 disarms
void SyncTestHoldPoint();
