// The product's other programs and libraries as this program meets them: the help page, the main
// program, library entries run in their own process through Qov.exe (synchronisation, bubbles) and the
// COM objects created from the product's libraries.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/QovDateTime.h"
#include "contracts/MorvekControlsInterfaces.h"
#include "contracts/MorvekCoreInterfaces.h"
#include "winlayer/com.h"

// Web API and help.

// Opens the web API request URL for a command in the browser: S_OK when the shell took it, S_FALSE
// when there is no address (the product identity names no API), the shell's error when it could not
// open it. Each failure is logged with its reason.
HRESULT MorvekOpenWebApiUrl(const std::wstring& command, const std::wstring& argument);
// The request URL for this product, its user-interface language and the controls library's version.
std::wstring MorvekGetWebApiUrl(const std::wstring& command, const std::wstring& argument);
// Opens the help page of a topic. Empty when it opened; otherwise what the user is to be told: that
// the manual is not available, and why (the log has the details).
std::wstring QovShowHelp(const std::wstring& topic);
// File version of the program folder's MorvekControls.dll, "%d.%d.%d.%d"; empty without one.
std::wstring MorvekGetControlsDllVersion();

// "<long date> <title>".
std::wstring MorvekGetDatedTitle(const CQovDateTime& date, const std::wstring& title);

// The product's main program: <program folder><InnerProductName>.exe.
std::wstring MorvekGetMainProgramFileName();
std::wstring MorvekGetMainProgramPath();
// Tested once and remembered for the process.
BOOL MorvekMainProgramExists();

// A product INI integer read as a switch: non-zero is TRUE.
BOOL QovGetProductIniBool(const std::wstring& section, const std::wstring& key, BOOL def);

// Library entries run by Qov.exe.

// <program folder>Qov.exe.
std::wstring QovGetQovExePath();
// [A-Za-z_][A-Za-z0-9_]*: the only entry names that can stand in the line unchanged.
BOOL MorvekIsDllEntryName(const std::wstring& name);
// The Qov.exe command line "\"<dll>\", <entry> <arguments>". FALSE (logged, line empty) when the
// entry is not a plain identifier, or the DLL path or arguments hold a double quote or a line break:
// they would change what Qov.exe reads.
BOOL MorvekBuildDllEntryCommandLine(const std::wstring& dllPath, const std::wstring& entryName,
                                    const std::wstring& arguments, std::wstring& commandLine);
// Starts Qov.exe with that line through the shell; TRUE when it started.
BOOL MorvekRunDllEntry(const std::wstring& dllPath, const std::wstring& entryName, const std::wstring& arguments,
                       int showCommand);
// A notification bubble through QovTools.dll's bubble entry; always 0.
int QovShowBubbleWindow(const std::wstring& title, const std::wstring& linkText, const std::wstring& linkUrl,
                        COLORREF color, int delay, int flags);

// Synchronisation.

// "Morvek_" + word MD5 of lower-cased "<purpose>_<long path>\"; "" for an empty or missing path.
std::wstring MorvekGetDatabaseMutexName(const std::wstring& databasePath, const std::wstring& purpose);
BOOL MorvekIsDatabaseMutexHeld(const std::wstring& databasePath, const std::wstring& purpose);
BOOL MorvekIsSyncRunning(const std::wstring& databasePath);
// Runs MorvekControls.dll's MorvekSync entry unless a sync of the database is running; FALSE then.
BOOL MorvekStartSync(const std::wstring& databasePath, BOOL background);

// Objects of the product's libraries, a new one per call; empty (logged) on failure.
ComPtr<IQovTodoItem> MorvekCreateTodoItemObject();
ComPtr<IQovTodoItemCollection> MorvekCreateTodoItemCollectionObject();
ComPtr<IMorvekControls> MorvekCreateControlsObject();
