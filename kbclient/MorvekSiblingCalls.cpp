/*
 * Builds command lines for helper programs and library entries, then launches them. The work has
 * two stages: a builder turns typed values into one line through MorvekFormatArgumentLine, and a
 * runner hands that line to the shell, to MorvekRunDllEntry or to QovCreateProcess. An empty line
 * is the shared sign that a value was refused, and the runners check for it before they launch.
 * Window handles, flags and numbers become text on the way, since a command line carries only
 * text. No state is kept here; the save destination setting is asked for again each time a line
 * needs it.
 */
#include "kbclient/MorvekSiblingCalls.h"

#include <shellapi.h>

#include "foundation/QovDataStore.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovSystem.h"
#include "kbclient/MorvekArgumentLine.h"
#include "kbclient/MorvekAttachments.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekPrograms.h"
#include "kbclient/MorvekSettingsKeys.h"

namespace {

const wchar_t kMyDraftsLocation[] = L"/My Drafts/";

// The shell's "open" of a program with a line; TRUE when the shell's result is above 32.
BOOL ShellOpen(const std::wstring& program, const std::wstring& parameters) {
    // An empty line means a builder refused a value. Without this check the program would still
    // open, but with no instructions.
    if (parameters.empty()) return FALSE;
    HINSTANCE result = ::ShellExecuteW(nullptr, L"open", program.c_str(), parameters.c_str(), nullptr, SW_SHOW);
    // ShellExecuteW returns a status number dressed as an HINSTANCE, so it is only compared, not
    // used as a module. For example 2 (file not found) gives FALSE and 42 gives TRUE.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// Any nonzero BOOL becomes "1", so a value of 5 is still written as "1" and not as its own digits.
const wchar_t* Flag(BOOL value) { return value ? L"1" : L"0"; }

// The launch result is dropped here, which is why the callers have only a fixed 0 to return.
// Refused arguments end without a launch.
void RunControlsEntry(const wchar_t* entry, const std::wstring& arguments) {
    if (!arguments.empty()) MorvekRunDllEntry(MorvekGetControlsDllPath(), entry, arguments, SW_SHOW);
}

}  // namespace

// The name is appended directly, so this relies on QovGetAppPath ending in a path separator. The
// same holds for the library path below.
std::wstring QovGetHtmlEditorPath() { return QovGetAppPath() + L"QovHtmlEditor.exe"; }

std::wstring MorvekGetControlsDllPath() { return QovGetAppPath() + L"MorvekControls.dll"; }

// Only setting 1 uses the caller's location, so only that branch passes through the formatter and
// can come back empty. The other two return fixed text, whatever location was given.
std::wstring MorvekGetSaveLocationArgument(const std::wstring& location) {
    switch (MorvekGetSaveDestination()) {
    case 1: return MorvekFormatArgumentLine(L"/Location=%1", {location.empty() ? kMyDraftsLocation : location});
    case 2: return L"/PromptLocation=1";
    default: return std::wstring(L"/Location=") + kMyDraftsLocation;
    }
}

std::wstring MorvekGetHtmlEditorNewDocumentArguments(const std::wstring& databasePath, const std::wstring& location,
                                                      const std::wstring& fileName, BOOL initEmptyTitle,
                                                      const std::wstring& documentType) {
    // The six values fill %1 to %6 in list order, so a new switch needs its value at the matching
    // position. /TempPath is cut from fileName and therefore follows the file being edited.
    const std::wstring line = MorvekFormatArgumentLine(
        L"/QovCommandLine=1 /MorvekNewDocument=1 /SaveAsNoChangeFile=1 /NoFileNameInTitle=1 /NoEmptyTitle=1 "
        L"/NoFileNew=1 /NoFileOpen=1 /DonotAddToRecentList=1 /MorvekDatabasePath=%1 /MorvekDocumentLocation=%2 "
        L"/MorvekDocumentType=%3 /TempPath=%4 /LogFileName=%5 /FileName=%6",
        {databasePath, location, documentType, QovExtractFilePath(fileName), MorvekGetLogFileName(), fileName});
    // The refused line must leave here still empty. With the prefix added it would read
    // "/InitEmptyTitle=1 ", which is not empty and would pass the check in ShellOpen.
    if (line.empty()) return line;
    return initEmptyTitle ? L"/InitEmptyTitle=1 " + line : line;
}

BOOL MorvekNewDocumentInHtmlEditor(const std::wstring& databasePath, const std::wstring& location,
                                   const std::wstring& fileName, BOOL initEmptyTitle,
                                   const std::wstring& documentType) {
    return ShellOpen(QovGetHtmlEditorPath(), MorvekGetHtmlEditorNewDocumentArguments(
                                                 databasePath, location, fileName, initEmptyTitle, documentType));
}

// This form has no location or title switch, and it fixes /ExecScript at 1 where the new document
// form lets the caller choose. The GUID is the first parameter but fills %4.
std::wstring MorvekGetUrlDownloadOverwriteArguments(const std::wstring& overwriteGuid, HWND window, int id,
                                                    const std::wstring& databasePath, int updateFlags,
                                                    const std::wstring& url) {
    return MorvekFormatArgumentLine(
        L"/Window=%1 /ID=%2 /DatabasePath=%3 /OverwriteDocumentGUID=%4 /UpdateDocumentFlags=%5 /URL=%6 /ExecScript=1",
        {MorvekHandleToText(window), std::to_wstring(id), databasePath, overwriteGuid, std::to_wstring(updateFlags),
         url});
}

std::wstring MorvekGetUrlDownloadNewDocumentArguments(HWND window, int id, const std::wstring& databasePath,
                                                      const std::wstring& location, const std::wstring& title,
                                                      BOOL execScript, BOOL urlAsCustomID, int updateFlags,
                                                      const std::wstring& url) {
    // Nine values fill %1 to %9 in list order, which differs from the order of the parameters only
    // where a handle, number or flag is turned into text in place.
    return MorvekFormatArgumentLine(L"/Window=%1 /ID=%2 /DatabasePath=%3 /Location=%4 /Title=%5 /ExecScript=%6 "
                                    L"/URLAsCustomID=%7 /UpdateDocumentFlags=%8 /URL=%9",
                                    {MorvekHandleToText(window), std::to_wstring(id), databasePath, location, title,
                                     Flag(execScript), Flag(urlAsCustomID), std::to_wstring(updateFlags), url});
}

std::wstring MorvekGetUrlDownloadArguments(const wchar_t* overwriteGuid, HWND window, int id,
                                           const std::wstring& databasePath, const std::wstring& location,
                                           const std::wstring& title, BOOL execScript, BOOL urlAsCustomID,
                                           int updateFlags, const std::wstring& url) {
    // The pointer is tested before its first character is read, so null and an empty string both
    // select the new document form. In the overwrite form the location, title, execScript and
    // urlAsCustomID arguments are dropped.
    if (overwriteGuid && *overwriteGuid)
        return MorvekGetUrlDownloadOverwriteArguments(overwriteGuid, window, id, databasePath, updateFlags, url);
    return MorvekGetUrlDownloadNewDocumentArguments(window, id, databasePath, location, title, execScript,
                                                     urlAsCustomID, updateFlags, url);
}

std::wstring MorvekGetUrlDownloadCommandLine(const std::wstring& arguments) {
    // The line starts empty and stays so for refused arguments. That keeps the refusal visible to
    // MorvekDownloadUrlToDocument, which would otherwise get a line naming the entry without its
    // arguments.
    std::wstring line;
    if (!arguments.empty())
        MorvekBuildDllEntryCommandLine(MorvekGetControlsDllPath(), L"MorvekURLDownloadToDocument", arguments, line);
    return line;
}

// NULL stands for two outcomes: a refused line, which returns before any process is created and
// without a log entry here, and a failed start, which is logged. The function does not wait for
// the download; the caller can do so on the returned handle.
HANDLE MorvekDownloadUrlToDocument(const std::wstring& arguments) {
    const std::wstring line = MorvekGetUrlDownloadCommandLine(arguments);
    if (line.empty()) return nullptr;
    HANDLE process = QovCreateProcess(QovGetQovExePath(), line, FALSE);
    if (!process) MorvekLog(QovGetLastErrorText());
    return process;
}

std::wstring MorvekGetCopySelectionArguments(HWND owner, HWND foreground, HWND lastBrowser,
                                             const std::wstring& databasePath, const std::wstring& location) {
    const std::wstring saveLocation = MorvekGetSaveLocationArgument(location);
    // Stopping here keeps a refused location from turning into a line that names no save location
    // at all.
    if (saveLocation.empty()) return saveLocation;
    // The save location is already a complete switch, such as "/PromptLocation=1". It is wrapped
    // in MorvekLineValue::Switch because a plain value that adds a switch would be refused.
    return MorvekFormatArgumentLine(L"/OwnerWindow=%1 /ForegroundWindow=%2 /LastIEWindow=%3 /DatabasePath=%4 %5",
                                    {MorvekHandleToText(owner), MorvekHandleToText(foreground),
                                     MorvekHandleToText(lastBrowser), databasePath,
                                     MorvekLineValue::Switch(saveLocation)});
}

// Works like the copy selection line, without the foreground and browser windows: an empty save
// location ends it early, and the finished switch goes in as %3.
std::wstring MorvekGetOwnerEntryArguments(HWND owner, const std::wstring& databasePath, const std::wstring& location) {
    const std::wstring saveLocation = MorvekGetSaveLocationArgument(location);
    if (saveLocation.empty()) return saveLocation;
    return MorvekFormatArgumentLine(L"/OwnerWindow=%1 /DatabasePath=%2 %3",
                                    {MorvekHandleToText(owner), databasePath, MorvekLineValue::Switch(saveLocation)});
}

// Without a foreground window nothing is built or launched. The result is 0 in that case too, so
// it does not tell the caller whether the entry ran.
int MorvekRunCopySelection(HWND owner, HWND foreground, HWND lastBrowser, const std::wstring& databasePath,
                           const std::wstring& location) {
    if (foreground)
        RunControlsEntry(L"MorvekCopySelection",
                         MorvekGetCopySelectionArguments(owner, foreground, lastBrowser, databasePath, location));
    return 0;
}

int MorvekRunClipScreenshot(HWND owner, const std::wstring& databasePath, const std::wstring& location) {
    // The caller's own window gets out of the way of the picture first.
    ::Sleep(500);
    RunControlsEntry(L"MorvekClipScreenshot", MorvekGetOwnerEntryArguments(owner, databasePath, location));
    return 0;
}

int MorvekRunPasteToQov(HWND owner, const std::wstring& databasePath, const std::wstring& location) {
    RunControlsEntry(L"MorvekPasteToQov", MorvekGetOwnerEntryArguments(owner, databasePath, location));
    return 0;
}

// The process is passed as its system-wide identifier, so the handle has to be open only while
// this line is built. The modified time is also taken at this moment: a save made before the call
// is already part of it, and a later one gives the file a different time.
std::wstring MorvekGetTrackDocumentArguments(const std::wstring& databasePath, const std::wstring& documentGuid,
                                             const std::wstring& htmlFileName, HANDLE process, BOOL deleteFiles,
                                             BOOL textFile, BOOL utf8) {
    return MorvekFormatArgumentLine(
        L"/DatabasePath=%1 /DocumentGUID=%2 /DocumentHtmlFileName=%3 /ProcessID=%4 /FileModified=%5 "
        L"/DeleteFiles=%6 /TextFile=%7 /UTF8=%8",
        {databasePath, documentGuid, htmlFileName, std::to_wstring(::GetProcessId(process)),
         QovDateTimeToString(QovGetFileModifiedTime(htmlFileName)), Flag(deleteFiles), Flag(textFile), Flag(utf8)});
}

BOOL MorvekRunTrackDocument(const std::wstring& databasePath, const std::wstring& documentGuid,
                            const std::wstring& htmlFileName, HANDLE process, BOOL deleteFiles, BOOL textFile,
                            BOOL utf8) {
    const std::wstring arguments =
        MorvekGetTrackDocumentArguments(databasePath, documentGuid, htmlFileName, process, deleteFiles, textFile, utf8);
    // The && keeps a refused line from reaching the launch, so FALSE covers both a refusal and a
    // failed start.
    return !arguments.empty() &&
           MorvekRunDllEntry(MorvekGetControlsDllPath(), L"MorvekTrackDocument", arguments, SW_SHOW);
}

std::wstring MorvekGetTrackAttachmentArguments(const std::wstring& databasePath, const std::wstring& attachmentGuid,
                                               const std::wstring& attachmentFileName, HANDLE process) {
    return MorvekFormatArgumentLine(L"/DatabasePath=%1 /AttachmentGUID=%2 /AttachmentFileName=%3 /ProcessHandle=%4",
                                    {databasePath, attachmentGuid, attachmentFileName, MorvekHandleToText(process)});
}

BOOL MorvekRunTrackAttachment(const std::wstring& databasePath, const std::wstring& attachmentGuid,
                              const std::wstring& attachmentFileName, HANDLE process) {
    const std::wstring arguments =
        MorvekGetTrackAttachmentArguments(databasePath, attachmentGuid, attachmentFileName, process);
    return !arguments.empty() &&
           MorvekRunDllEntry(MorvekGetControlsDllPath(), L"MorvekTrackAttachment", arguments, SW_SHOW);
}

// Gathers what the tracking line needs from the attachment itself. A missing owner document,
// database path or file name gives FALSE before anything is launched.
BOOL MorvekTrackAttachmentFile(IQovDocumentAttachment* attachment, HANDLE process) {
    ComPtr<IQovDocument> owner = MorvekGetAttachmentDocument(attachment);
    const std::wstring databasePath = MorvekGetDocumentDatabasePath(owner.Get());
    if (!owner || databasePath.empty()) return FALSE;
    const std::wstring fileName = MorvekGetAttachmentFileName(attachment);
    if (fileName.empty()) return FALSE;
    return MorvekRunTrackAttachment(databasePath, MorvekGetAttachmentGUID(attachment), fileName, process);
}

std::wstring MorvekGetViewVoqFileArguments(const std::wstring& file, const std::wstring& options) {
    return MorvekFormatArgumentLine(L"/ViewVoqFile=%1 /ViewVoqFileOptions=%2", {file, options});
}

// The file is looked up on disk first, because the viewer receives only its path. A null document,
// a missing file and a refused line each return FALSE before the shell is called.
BOOL MorvekViewVoqFile(IQovDocument* document, const std::wstring& options) {
    if (!document) return FALSE;
    const std::wstring file = MorvekGetDocumentFileName(document);
    if (!QovIsFileExists(file)) return FALSE;
    const std::wstring arguments = MorvekGetViewVoqFileArguments(file, options);
    if (arguments.empty()) return FALSE;
    ShellOpen(QovGetQovExePath(), arguments);
    return TRUE;
}
