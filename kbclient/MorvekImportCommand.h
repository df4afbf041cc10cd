// A file import handed to MorvekControls.dll's MorvekImportFiles entry through an INI command file in
// the product temp folder: [Common] Database, Location, UpdateDocumentFlags, FileCount, Delete and
// [Files] 0, 1, ... with the files' paths.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/QovTypes.h"

class CMorvekImportCommand {
public:
    std::wstring databasePath;
    std::wstring location;
    QovStringArray files;
    int updateFlags = 0;
    BOOL deleteFile = FALSE;  // the reader deletes the command file
};

// The result of saving the file (UTF-16LE, replaced atomically).
BOOL MorvekWriteImportCommandFile(const std::wstring& fileName, const CMorvekImportCommand& command);
// FALSE for an unreadable file or one without a database path. An empty location reads as
// "/My Drafts/"; files that no longer exist are left out; with Delete set the command file is deleted
// once it has been read (one without a database path stays).
BOOL MorvekReadImportCommandFile(const std::wstring& fileName, CMorvekImportCommand& command);
// "/CommandFileName=<file>"; empty when refused.
std::wstring MorvekGetImportFilesArguments(const std::wstring& commandFileName);
// Starts Qov.exe with MorvekImportFiles on the command file; TRUE, or FALSE when the line is refused.
BOOL MorvekRunImportFiles(const std::wstring& commandFileName);
// Writes a command file of the files (delete set) and runs it; FALSE for no files or a failed write.
BOOL MorvekStartImportFiles(const std::wstring& databasePath, const std::wstring& location, int updateFlags,
                            const QovStringArray& files);
