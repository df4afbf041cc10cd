/*
 * Passes a list of files to import to another process by way of an INI file. The starting side
 * fills a command, saves it and launches the DLL entry with only the INI file's name as argument,
 * so the number of paths does not lengthen that line. The reading side rebuilds the command from
 * the same sections and keys, so writer and reader must change together.
 */
#include "kbclient/MorvekImportCommand.h"

#include "foundation/QovDataStore.h"
#include "foundation/QovIniFile.h"
#include "foundation/QovPath.h"
#include "kbclient/MorvekArgumentLine.h"
#include "kbclient/MorvekPrograms.h"
#include "kbclient/MorvekSiblingCalls.h"

namespace {

const wchar_t kCommon[] = L"Common";
const wchar_t kFiles[] = L"Files";
const wchar_t kMyDraftsLocation[] = L"/My Drafts/";

}  // namespace

BOOL MorvekWriteImportCommandFile(const std::wstring& fileName, const CMorvekImportCommand& command) {
    CQovIniFileEx ini;
    ini.SetString(kCommon, L"Database", command.databasePath);
    ini.SetString(kCommon, L"Location", command.location);
    ini.SetInt(kCommon, L"UpdateDocumentFlags", command.updateFlags);
    ini.SetInt(kCommon, L"FileCount", static_cast<int>(command.files.size()));
    ini.SetString(kCommon, L"Delete", command.deleteFile ? L"1" : L"0");
    // The reader walks these keys from 0 up to FileCount: two files need FileCount 2 and the keys
    // 0 and 1.
    for (size_t i = 0; i < command.files.size(); ++i) ini.SetString(kFiles, std::to_wstring(i), command.files[i]);
    return ini.SaveToFile(fileName) ? TRUE : FALSE;
}

BOOL MorvekReadImportCommandFile(const std::wstring& fileName, CMorvekImportCommand& command) {
    CQovIniFileEx ini;
    if (!ini.LoadFromFile(fileName)) return FALSE;
    command.databasePath = ini.GetString(kCommon, L"Database");
    // The other fields are still untouched here, but the caller's databasePath has already been
    // overwritten.
    if (command.databasePath.empty()) return FALSE;
    const bool deleteFile = ini.GetBool(kCommon, L"Delete", false);
    command.location = ini.GetString(kCommon, L"Location");
    if (command.location.empty()) command.location = kMyDraftsLocation;
    command.updateFlags = ini.GetInt(kCommon, L"UpdateDocumentFlags", 0);
    command.deleteFile = deleteFile ? TRUE : FALSE;
    const int count = ini.GetInt(kCommon, L"FileCount", 0);
    for (int i = 0; i < count; ++i) {
        const std::wstring path = ini.GetString(kFiles, std::to_wstring(i));
        // Appends without clearing, so files already in the command stay in front. With FileCount
        // 3 and file 1 gone, files 0 and 2 are added next to each other.
        if (QovIsFileExists(path)) command.files.push_back(path);
    }
    // The result is not checked: a command file that cannot be deleted still counts as read.
    if (deleteFile) ::DeleteFileW(fileName.c_str());
    return TRUE;
}

std::wstring MorvekGetImportFilesArguments(const std::wstring& commandFileName) {
    return MorvekFormatArgumentLine(L"/CommandFileName=%1", {commandFileName});
}

BOOL MorvekRunImportFiles(const std::wstring& commandFileName) {
    const std::wstring arguments = MorvekGetImportFilesArguments(commandFileName);
    if (arguments.empty()) return FALSE;
    MorvekRunDllEntry(MorvekGetControlsDllPath(), L"MorvekImportFiles", arguments, SW_SHOW);
    return TRUE;
}

BOOL MorvekStartImportFiles(const std::wstring& databasePath, const std::wstring& location, int updateFlags,
                            const QovStringArray& files) {
    if (files.empty()) return FALSE;
    CMorvekImportCommand command;
    command.databasePath = databasePath;
    command.location = location.empty() ? std::wstring(kMyDraftsLocation) : location;
    command.files = files;
    command.updateFlags = updateFlags;
    // The caller never learns the command file's name, so removing it is left to the reader.
    command.deleteFile = TRUE;
    const std::wstring fileName = QovGetProductTempPath() + std::to_wstring(::GetTickCount()) + L".ini";
    if (!MorvekWriteImportCommandFile(fileName, command)) return FALSE;
    return MorvekRunImportFiles(fileName);
}
