// Where the library logs and keeps its files: set by the host through the set-up exports, shared by
// every export of the library (any thread).
#pragma once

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
