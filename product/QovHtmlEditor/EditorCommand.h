// What QovHtmlEditor.exe is asked to do: the switches of its command line, read as the product's
// programs write them.
#pragma once

#include <string>

struct QovEditorCommand {
    bool newDocument = false;     // /MorvekNewDocument=1: the one thing this editor does
    bool initEmptyTitle = false;  // /InitEmptyTitle=1: the title starts empty even when the file has one
    bool noEmptyTitle = false;    // /NoEmptyTitle=1: a document is not saved without a title
    bool saveAsNoChangeFile = false;  // /SaveAsNoChangeFile=1: the file is only read, never written
    std::wstring databasePath;    // /MorvekDatabasePath
    std::wstring location;        // /MorvekDocumentLocation ("/My Drafts/" when empty)
    std::wstring documentType;    // /MorvekDocumentType
    std::wstring tempPath;        // /TempPath
    std::wstring logFileName;     // /LogFileName
    std::wstring fileName;        // /FileName: the page the new document starts from, when it exists
};

QovEditorCommand QovReadEditorCommand(const std::wstring& commandLine);
// One line into the log file the command named (none without one).
void QovEditorLog(const QovEditorCommand& command, const std::wstring& line);
