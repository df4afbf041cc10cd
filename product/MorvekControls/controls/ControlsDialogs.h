// The modal windows of the library. Each runs its own modal loop and leaves no window behind; TRUE
// (or S_OK) only when the user accepted with OK.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "contracts/MorvekCoreInterfaces.h"
#include "winlayer/com.h"

// Control ids shared by the dialogs, so that callers and tests can find them.
enum : WORD {
    kControlsPrompt = 1001,
    kControlsEdit = 1002,
    kControlsCheck = 1003,
    kControlsDate = 1004,
    kControlsEndDate = 1005,
    kControlsList = 1006,
    kControlsError = 1007,
    kControlsRadioFirst = 1010,
    kControlsRadioSecond = 1011,
    kControlsFolderPrompt = 1012,
    kControlsFolder = 1013,
    kControlsBrowse = 1014,
};

// The common styles of a modal dialog of the library.
constexpr DWORD kControlsDialogStyle = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// text gets what was typed only when accepted.
BOOL ControlsInputBox(HWND owner, const std::wstring& title, const std::wstring& prompt,
                      const std::wstring& defaultText, std::wstring& text);
void ControlsAboutBox(HWND owner, const std::wstring& text);
// [Sync] SyncEnabled, SyncMinutes (1..10080) and TargetFolder (empty, or a folder that exists and
// takes new files) of the settings store, written on OK.
BOOL ControlsSyncOptions(HWND owner);
// chosen gets the picked day with the time of day of start.
BOOL ControlsDatePicker(HWND owner, DATE start, DATE& chosen);
// The chosen documents of the knowledge base at the path as an IQovDocumentCollection (empty when
// cancelled: S_FALSE).
HRESULT ControlsDocumentPicker(HWND owner, const std::wstring& databasePath, const std::wstring& prompt,
                               ComPtr<IDispatch>& documents);
// Title, start and end of an event, saved on OK; changed tells whether anything differed.
HRESULT ControlsEventEditor(HWND owner, IQovCalendarEvent* event, bool& changed);
// A choice between two folders; chosen gets the one picked.
BOOL ControlsDataStoreChoice(HWND owner, const std::wstring& first, const std::wstring& second,
                             std::wstring& chosen);

// An owner for a modal window: the active window of this thread, or none.
HWND ControlsDialogOwner();
// Initialises the common-control classes the dialogs use, once.
void ControlsInitCommonControls();
