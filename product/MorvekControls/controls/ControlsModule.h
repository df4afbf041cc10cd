// What the library's windows and objects share: the module handle, the count of live objects and
// windows (for DllCanUnloadNow) and the log.
#pragma once

#include "foundation/QovGlobal.h"

#include <windows.h>

#include <string>

HINSTANCE MorvekControlsModule();
// The folder of this library, with a trailing backslash.
std::wstring MorvekControlsFolder();

// Objects and windows that keep code of this library running.
void MorvekControlsAddLive();
void MorvekControlsReleaseLive();

