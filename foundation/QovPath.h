// Paths, file names and folders: the program's own file and folder, path pieces, long and short
// names, special folders, valid and unique file names, folder creation, enumeration and deletion.
// Folder paths end with a backslash; every function here that returns a folder adds one.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/QovDateTime.h"
#include "foundation/QovTypes.h"

// Program file and folder.
std::wstring QovGetAppFileName();  // never empty: falls back to the module path as given
std::wstring QovGetAppPath();      // the program folder, the base of every shipped file's path
std::wstring QovGetModulePath(HMODULE module);

// Path pieces.
std::wstring QovExtractFilePath(const std::wstring& path);   // drive + directory ("C:\a\")
std::wstring QovExtractFileName(const std::wstring& path);   // name + extension
std::wstring QovExtractFileExt(const std::wstring& path);    // ".txt", or empty
std::wstring QovExtractFileTitle(const std::wstring& path);  // name without extension
std::wstring QovChangeFileExt(const std::wstring& path, const std::wstring& extWithDot);
std::wstring QovExtractLastPathName(const std::wstring& path);  // a folder path's own name
void QovGetParentPath(std::wstring& path);                      // in place, ends with "\"
void QovPathAddBackslash(std::wstring& path);
void QovPathRemoveBackslash(std::wstring& path);
std::wstring QovGetLongPath(const std::wstring& path);   // unchanged when the call fails
std::wstring QovGetShortPath(const std::wstring& path);  // unchanged when the call fails
int QovComparePath(const std::wstring& a, const std::wstring& b);  // 0 for the same place
bool QovTrimQuotes(wchar_t* buffer);  // in place; false for null/empty or nothing left
std::wstring QovTrimQuotesCopy(const std::wstring& text);

// Files.
bool QovIsFileExists(const std::wstring& path);  // exists and is not a directory
bool QovFindFile(const std::wstring& path, WIN32_FIND_DATAW& data);
DWORD QovGetFileSize(const std::wstring& path);  // low 32 bits; 0 for a missing path or a folder
// Local time; 2000-01-01 00:00:00 when the file cannot be found.
CQovDateTime QovGetFileModifiedTime(const std::wstring& path);
CQovDateTime QovGetFileCreatedTime(const std::wstring& path);
bool QovIsValidFileName(const std::wstring& name);
void QovMakeValidFileName(std::wstring& name);
std::wstring QovGetValidFileName(const std::wstring& name);
void QovMakeValidFileTitle(std::wstring& name, int maxTitle);
void QovLimitFileNameLength(std::wstring& name, int maxLength);
void QovMakeUniqueFileName(std::wstring& path);
bool QovMakeUniqueFolderName(std::wstring& folder);

// Folders.
bool QovCreateDirectory(const std::wstring& path);
bool QovEnsurePathExists(const std::wstring& folder);
bool QovEnsurePathExists(const wchar_t* folder);

// Flags of QovEnumFiles and QovEnumFolders.
enum : UINT {
    QOV_ENUM_INCLUDE_HIDDEN = 0x1,
    QOV_ENUM_RECURSIVE = 0x2,
};
// filter: "*.*" or a ";"-separated list of "*.ext" patterns.
void QovEnumFiles(const std::wstring& folder, const std::wstring& filter, QovStringArray& out,
                  UINT flags = 0);
void QovEnumFolders(const std::wstring& folder, QovStringArray& out, UINT flags = 0);
// The deletions refuse empty, relative and root paths (C:\, \\server\share\): nothing goes then.
void QovDeleteFolderContents(const std::wstring& folder);
void QovDeleteFolder(const std::wstring& folder);
void QovDeleteFolderTree(const std::wstring& folder);
bool QovDeleteFolderTreeSorted(const std::wstring& folder);
bool QovRemoveEmptySubFolders(const std::wstring& folder);

// Special folders, each ending with "\".
std::wstring QovGetMyDocumentsPath();  // the program folder when the shell fails
std::wstring QovGetAppDataPath();      // the program folder when the shell fails
std::wstring QovGetLocalAppDataLowPath();
std::wstring QovGetUserProfilePath();
std::wstring QovGetSpecialFolderPath();  // Program Files, created when missing
std::wstring QovGetTempPath();
std::wstring QovGetSystemPath();
std::wstring QovGetWindowsPath();
