// The program's icon (resource 128) at the system's big or small icon size; the caller destroys it.
#pragma once

#include <windows.h>

HICON QovLoadProgramIcon(BOOL big);
