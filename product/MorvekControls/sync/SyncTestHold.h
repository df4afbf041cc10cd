// Test-only stops at chosen points of a run, so that a test can kill the sync process, or change the
// knowledge base, exactly there rather than after a guessed sleep.
//
// A test arms it through the environment the sync process inherits: QOV_SYNC_TEST_HOLD_AT holds the
// point. The variable is read only when the test's event "QovSyncTestGo" exists already (the test
// makes it before it starts the process), so neither the user's settings nor a variable left in a
// user's environment can stop a user's sync.
//
// The points, counted from 1 through the run: before each transaction that writes a
// document, before each knowledge-base write, and before each folder file write. At the armed point
// the run sets the event "QovSyncTestHeld" and waits (at most 60 s) for the event "QovSyncTestGo",
// both auto-reset. QOV_SYNC_TEST_HOLD_AT_WRITE instead counts only the folder file writes (each after
// the run read the folder's file, before it reads it again to replace it), so that a test can stop a
// run there whatever the knowledge base's writes before it; "n+" holds at the n-th and every one after.
#pragma once

// Arms the hold point a waiting test asked for; disarms otherwise.
void SyncTestHoldArmFromTest();
void SyncTestHoldPoint();
// A hold point that is also a folder file write.
void SyncTestHoldBeforeFileWrite();
