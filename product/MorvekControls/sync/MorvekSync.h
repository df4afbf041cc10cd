// The synchronisation entry of MorvekControls.dll, run by Qov.exe in its own process:
//   Qov.exe "<dll>", MorvekSync /DatabasePath=<knowledge-base folder> /Background=<1 or 0>
// It holds the database's sync mutex for the whole run and exchanges the documents with the folder
// named by [Sync] TargetFolder of the settings store.
//
// Broadcasts (posted to every top-level window, so a hung window cannot hold it up), one Begin and
// one End per run that got the mutex, End after a failure too:
//   "MorvekSyncBegin"     wParam 0, lParam 0
//   "MorvekSyncStep"      wParam 0, lParam the step: 1 reading the folder, 2 exchanging, 3 notifying
//   "MorvekSyncProgress"  wParam documents done, lParam documents in all (when the percentage moves)
//   "MorvekSyncEnd"       wParam local documents changed, lParam the run's HRESULT
//
// Results: S_OK; HRESULT_FROM_WIN32(ERROR_INVALID_DATA) when a file it cannot take (unreadable,
// malformed, not there whole, beyond the bounds of SyncDocumentFile.h) or an unreadable document was
// skipped; the file is left in place and everything else is exchanged;
// HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH) when the folder holds files another machine wrote with
// an older version after this base wrote its own there (that machine cannot take them); everything
// else is exchanged; HRESULT_FROM_WIN32(ERROR_BUSY) when another sync (of another knowledge base, maybe on another
// machine) kept the target folder for minutes, nothing exchanged;
// HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS) when a sync of the same knowledge base runs (nothing is
// broadcast then); HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED) without a target folder;
// HRESULT_FROM_WIN32(ERROR_DIRECTORY) for a missing knowledge base folder;
// HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) for a missing target folder; E_FAIL
// (or the engine's error) when the knowledge base cannot be opened or a write failed.
//
// Each run first removes the temporary files its knowledge base's earlier runs left in the folder.
//
// A test can stop the run at one chosen point (SyncTestHold.h); no setting can.
#pragma once

#include <windows.h>

extern "C" HRESULT WINAPI MorvekSync(LPCWSTR arguments);
