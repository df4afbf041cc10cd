// The hand-over of a second start's command line to the running instance, and the first sync's
// schedule at start, worked out without window or process so both can be tested as values.
#pragma once

#include <windows.h>

#include <string>

// The name of the single-instance mutex and the private class and title of the main window, which
// a second start looks for (the title alone could be a todo list's).
constexpr wchar_t QOVTASKS_MUTEX_NAME[] = L"QovTasksApp";
constexpr wchar_t QOVTASKS_MAIN_WINDOW_CLASS[] = L"QovTasksMainWnd";
constexpr wchar_t QOVTASKS_MAIN_WINDOW_TITLE[] = L"QovTasks";
// The main window's title once Exit has begun: a later start waits for the end instead of handing
// over to a program that is going.
constexpr wchar_t QOVTASKS_MAIN_WINDOW_ENDING_TITLE[] = L"QovTasks (ending)";

// The command line without its /<name>= switches (each up to the next " /" or the end), the name
// matched without regard to case.
std::wstring QovTasksRemoveSwitch(const std::wstring& commandLine, const std::wstring& name);
// The command line without its /Password= switches.
std::wstring QovTasksRemovePasswordSwitch(const std::wstring& commandLine);
// HKCU\<product key>\Todo, value CommandLine.
BOOL QovTasksSaveCommandLine(const std::wstring& commandLine);
// The stored text (empty when missing); with remove the value is deleted. Always TRUE.
BOOL QovTasksTakeCommandLine(std::wstring& commandLine, BOOL remove);

// The first sync falls due about 30 seconds after start: the last sync is put (minutes - 0.5)
// before now. In signed 64-bit milliseconds of GetTickCount64, so that neither a short uptime nor
// the 49.7-day wrap of the 32-bit tick count can make it negative or wrap.
LONGLONG QovTasksFirstSyncTick(ULONGLONG now, int syncMinutes);
BOOL QovTasksIsSyncDue(LONGLONG lastSyncTick, ULONGLONG now, int syncMinutes);
// After a resumption the next sync falls due one minute later.
LONGLONG QovTasksResumeSyncTick(ULONGLONG now, int syncMinutes);
