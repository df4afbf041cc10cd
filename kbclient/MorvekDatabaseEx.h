// The database wrapper that owns its engine object: created from MorvekCore.dll, opened by path and
// password (a refused open is shown to the user, the base named), closed by its owner before it goes.
#pragma once

#include <windows.h>

#include <string>

#include "kbclient/MorvekDatabase.h"

// The engine's database object from MorvekCore.dll beside the program; empty (logged) on failure.
ComPtr<IQovDatabase> MorvekCreateDatabaseObject();

// Whether the folder is missing though this user opened a knowledge base there before: most often a
// drive or share that is not connected, where an open would start a new, empty base in its place.
// TRUE: errorText names the folder and says what to do.
BOOL MorvekIsMissingKnownBase(const std::wstring& path, std::wstring& errorText);
// Remembers, for this user, that a knowledge base was opened in the folder: a value named by its
// canonical spelling (QovGetFolderKeyText) under
// HKEY_CURRENT_USER\Software\<inner product name>\OpenedDatabases. Values named by earlier versions
// after another spelling are still known: every name is compared as a folder.
void MorvekRememberOpenedBase(const std::wstring& path);

class CMorvekDatabaseEx : public CMorvekDatabase {
public:
    CMorvekDatabaseEx();
    // Releases the object without closing it: the owner calls Close first.
    ~CMorvekDatabaseEx() override;
    CMorvekDatabaseEx(const CMorvekDatabaseEx&) = delete;
    CMorvekDatabaseEx& operator=(const CMorvekDatabaseEx&) = delete;

    // Releases the held object first, then takes the new one.
    void Attach(IQovDatabase* database) override;

    // When the open fails, an information box names the base and says why (as OpenEx's errorText).
    // A folder this user opened before is not made again when it is missing: the open fails.
    BOOL Open(const std::wstring& path, const std::wstring& password);
    // No box: why the open failed comes back in errorText, never empty: the engine's text, or which
    // file of the engine is missing and where it was looked for.
    BOOL OpenEx(const std::wstring& path, const std::wstring& password, LONG flags, std::wstring& errorText);
    void Close();
};
