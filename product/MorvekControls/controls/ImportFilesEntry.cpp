// MorvekImportFiles: the files of a command file become documents of its knowledge base.
#include "foundation/QovCommandLine.h"
#include "foundation/QovGlobal.h"
#include "kbclient/MorvekImportCommand.h"
#include "product/MorvekControls/controls/ControlsEntries.h"
#include "product/MorvekControls/controls/ControlsKnowledgeBase.h"
#include "winlayer/com.h"

CONTROLS_ENTRY MorvekImportFiles(LPCWSTR arguments) {
    const QovStringArray items = ControlsEntryArguments(arguments);
    const std::wstring commandFile = QovGetCommandLineValue(items, L"CommandFileName");
    CMorvekImportCommand command;
    if (!MorvekReadImportCommandFile(commandFile, command)) {
        MorvekLog(L"MorvekImportFiles: cannot read the command file " + commandFile);
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    }
    ComPtr<IQovDatabase> database;
    HRESULT hr = ControlsOpenDatabase(command.databasePath, L"importing files", database);
    if (FAILED(hr)) return hr;
    // The update flags ask the engine for nothing it offers: a file always becomes a new document.
    size_t imported = 0;
    for (const std::wstring& file : command.files) {
        std::wstring guid;
        if (ControlsImportFile(database.Get(), command.location, file, guid)) ++imported;
    }
    database->Close();
    return imported == command.files.size() ? S_OK : E_FAIL;
}
