// Where the library logs and keeps its files: set by the host through the set-up exports, shared by
// every export of the library (any thread).
#pragma once

#include <windows.h>

#include <string>

struct QovToolsSetup {
    std::wstring logFileName;       // empty: nothing is logged
    std::wstring tempPath;          // ends with a backslash, or empty
    std::wstring settingsFileName;
    std::wstring skinFileName;      // the host's skin.ini
};

QovToolsSetup QovToolsGetSetup();
void QovToolsSetLogFile(const std::wstring& fileName);
void QovToolsSetTempFolder(const std::wstring& folder);
void QovToolsSetSettingsFile(const std::wstring& fileName);
void QovToolsSetSkinFile(const std::wstring& fileName);

// One line into the host's log file, when it named one.
void QovToolsLog(const std::wstring& line);

// What the set-up values change:
// A new, empty folder for one conversion's files, in the host's temp path (else the system temp
// folder); empty (logged) when it cannot be made.
std::wstring QovToolsNewOutputFolder();
// [Editor] TabSize (1 to 16) of the host's settings file; 4 without one.
int QovToolsTabSize();
// A colour of the host's skin.ini, [Colors] Bubble_<key> else <key>; def when neither is set.
COLORREF QovToolsSkinColor(const std::wstring& key, COLORREF def);
