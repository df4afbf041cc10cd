// The knowledge base of a start that names none (a double-click on the program, the autostart
// entry, which holds only the program's path): the user's own, in the data store.
#pragma once

#include <string>

// <data-store root>Data\Tasks\. The engine makes it on the first open; every later start finds it.
std::wstring QovTasksGetDefaultBase();

// The command line with /DatabasePath= naming the default base when it names no folder (an empty
// value counts as none); otherwise unchanged.
std::wstring QovTasksWithDefaultBase(const std::wstring& commandLine);
