// The program's fixed private messages, all handled by the main window.
#pragma once

#include <windows.h>

constexpr UINT UM_TODO_COMMAND_LINE = WM_USER + 3001;      // 4025: a second start's command line
constexpr UINT UM_TODO_RELOAD_REMINDERS = WM_USER + 3002;  // 4026
constexpr UINT UM_TODO_EVENT_COMPLETED = WM_USER + 3003;   // 4027
constexpr UINT UM_TODO_LISTS_CHANGED = WM_USER + 3004;     // 4028: rewrite the set of visible lists
static_assert(UM_TODO_COMMAND_LINE == 4025 && UM_TODO_LISTS_CHANGED == 4028);

// Posts to the main window when there is one (a todo window can live without it, as in tests).
BOOL QovTasksPostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam);
// Sends to the main window when there is one; FALSE without one.
BOOL QovTasksSendToMainWindow(UINT message, WPARAM wParam, LPARAM lParam);
