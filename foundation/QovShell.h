// Small wrappers of one shell or system facility each: GUID texts, global memory and the clipboard,
// folder and file dialogs, Explorer, the program icon, file versions, the computer name, message pump.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/QovTypes.h"
#include "winlayer/com.h"  // CQovComInit

// GUID texts: braced upper case (38 characters), or lower case without braces (36).
std::wstring QovGenGuidText();
std::wstring QovGenGuidTextLower();

// Global memory and the clipboard. Text without a terminator ends at the block's size.
HGLOBAL QovTextToGlobalMemory(const std::wstring& text);
bool QovGetGlobalMemoryText(HGLOBAL mem, std::wstring& text, bool unicode);
bool QovGetGlobalMemoryTextW(HGLOBAL mem, std::wstring& text);
bool QovGetClipboardUnicodeText(std::wstring& text);
bool QovGetClipboardAnsiText(std::wstring& text);
bool QovGetClipboardText(std::wstring& text);

// Folder chooser: start folder is the given one, else the one chosen last in this process.
bool QovBrowseForFolder(HWND owner, const std::wstring& title, std::wstring& folder);
bool QovBrowseForFolder(HWND owner, UINT titleId, std::wstring& folder);

// Open (open == true) or save dialog. Filters are written "Text files|*.txt|All files|*.*|".
bool QovGetOpenFileName(std::wstring& path, bool open, const std::wstring& filter,
                        const std::wstring& initialName, const std::wstring& defaultExt);
// path's text on entry is the default extension.
bool QovGetOpenFileName(std::wstring& path, bool open, UINT filterId, const std::wstring& initialName);
bool QovGetOpenFileNames(QovStringArray& paths, const std::wstring& filter, wchar_t* buffer, DWORD bufferLength);
bool QovGetOpenFileNames(QovStringArray& paths, const std::wstring& filter, int count);
bool QovGetOpenFileNames(QovStringArray& paths, UINT filterId, int count);

// The pieces of the file dialogs that run before and after the dialog itself.
// "|"-separated filter -> the system's NUL-separated form (at most 1024 characters, double-terminated).
std::wstring QovMakeDialogFilter(const std::wstring& filter);
// A chosen path without extension gets the pattern of filter number filterIndex (1-based).
std::wstring QovAddFilterExtension(const std::wstring& path, const std::wstring& filter, DWORD filterIndex);
// NUL-separated multi-selection result -> full paths; false when it is empty.
bool QovSplitMultiSelection(const wchar_t* buffer, DWORD bufferLength, QovStringArray& paths);

// Explorer and icons.
bool QovShowFileInExplorer(const std::wstring& path);
HICON QovGetAppIcon();
std::wstring QovGetModuleFileName();
int QovSaveIconToFile(HICON icon, const std::wstring& path);  // HRESULT; the icon is consumed

// File versions from the version resource's root block.
struct QovFileVersionShort {
    std::wstring text;         // "%d.%d%d": major, minor, third part
    bool lowRevision = false;  // the fourth part is below 8
    UINT revision = 0;         // the fourth part
};
std::wstring QovGetFileVersion(const std::wstring& file);
bool QovGetFileMajorMinorVersion(const std::wstring& file, UINT* major, UINT* minor);
bool QovGetFileVersionShort(const std::wstring& file, QovFileVersionShort& version);
bool QovIsMshtml7OrLater();

std::wstring QovGetComputerName();

// Dispatches every waiting message of this thread; a WM_QUIT on the way is dropped.
void QovPumpMessages();
