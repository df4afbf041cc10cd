#include "app/QovTasksDefaultBase.h"

#include "app/QovTasksCommandLine.h"
#include "foundation/QovCommandLine.h"
#include "foundation/QovDataStore.h"

std::wstring QovTasksGetDefaultBase() { return MorvekGetDataPath() + L"Tasks\\"; }

std::wstring QovTasksWithDefaultBase(const std::wstring& commandLine) {
    if (!QovGetCommandLineValue(commandLine, L"DatabasePath").empty()) return commandLine;
    // An empty switch goes first: the reader takes the first one it finds.
    std::wstring line = QovTasksRemoveSwitch(commandLine, L"DatabasePath");
    if (!line.empty()) line += L" ";
    return line + L"/DatabasePath=" + QovTasksGetDefaultBase();
}
