/*
 * Turns the editor's command line into a QovEditorCommand, and writes log lines to the file that
 * this command names. The line is split once, and each field is then looked up among the items by
 * its switch name.
 */
#include "product/QovHtmlEditor/EditorCommand.h"

#include "foundation/QovCommandLine.h"
#include "foundation/QovGlobal.h"

QovEditorCommand QovReadEditorCommand(const std::wstring& commandLine) {
    QovStringArray items;
    QovParseCommandLine(commandLine, items);
    QovEditorCommand command;
    command.newDocument = QovGetCommandLineBool(items, L"MorvekNewDocument", FALSE) != FALSE;
    command.initEmptyTitle = QovGetCommandLineBool(items, L"InitEmptyTitle", FALSE) != FALSE;
    command.noEmptyTitle = QovGetCommandLineBool(items, L"NoEmptyTitle", FALSE) != FALSE;
    command.saveAsNoChangeFile = QovGetCommandLineBool(items, L"SaveAsNoChangeFile", FALSE) != FALSE;
    command.databasePath = QovGetCommandLineValue(items, L"MorvekDatabasePath");
    command.location = QovGetCommandLineValue(items, L"MorvekDocumentLocation");
    // Filled in here so that saving can use the location without a check of its own.
    if (command.location.empty()) command.location = L"/My Drafts/";
    command.documentType = QovGetCommandLineValue(items, L"MorvekDocumentType");
    command.tempPath = QovGetCommandLineValue(items, L"TempPath");
    command.logFileName = QovGetCommandLineValue(items, L"LogFileName");
    command.fileName = QovGetCommandLineValue(items, L"FileName");
    return command;
}

// Uses nothing but the log file name, so it also works for a command that the program refuses to
// carry out.
void QovEditorLog(const QovEditorCommand& command, const std::wstring& line) {
    if (!command.logFileName.empty()) QovAppendLogLine(command.logFileName, L"QovHtmlEditor: " + line);
}
