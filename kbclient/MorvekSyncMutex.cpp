// Starting a synchronisation, and the named mutex by which a running one shows itself.
#include <windows.h>
#include <shlwapi.h>

#include "foundation/QovFolderIdentity.h"
#include "foundation/QovMd5.h"
#include "foundation/QovPath.h"
#include "kbclient/MorvekArgumentLine.h"
#include "kbclient/MorvekPrograms.h"
#include "winlayer/strings.h"

std::wstring MorvekGetDatabaseMutexName(const std::wstring& databasePath, const std::wstring& purpose) {
    if (databasePath.empty() || !::PathFileExistsW(databasePath.c_str())) return std::wstring();
    // The folder's canonical spelling (long, lower case, one trailing backslash): every spelling of one
    // folder names one mutex, so two syncs of one base never run side by side.
    return L"Morvek_" + QovGetStringMD5Text(wstr::Lower(purpose) + L"_" + QovGetFolderKeyText(databasePath));
}

BOOL MorvekIsDatabaseMutexHeld(const std::wstring& databasePath, const std::wstring& purpose) {
    const std::wstring name = MorvekGetDatabaseMutexName(databasePath, purpose);
    if (name.empty()) return FALSE;
    HANDLE mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    if (!mutex) return FALSE;
    ::CloseHandle(mutex);
    return TRUE;
}

BOOL MorvekIsSyncRunning(const std::wstring& databasePath) { return MorvekIsDatabaseMutexHeld(databasePath, L"Sync"); }

BOOL MorvekStartSync(const std::wstring& databasePath, BOOL background) {
    if (MorvekIsSyncRunning(databasePath)) return FALSE;
    std::wstring arguments;
    if (!MorvekFormatArgumentLine(L"/DatabasePath=%1 /Background=%2", {databasePath, background ? L"1" : L"0"},
                                  arguments))
        return FALSE;
    return MorvekRunDllEntry(QovGetAppPath() + L"MorvekControls.dll", L"MorvekSync", arguments, SW_SHOW);
}
