// The database wrapper that owns its engine object: created from MorvekCore.dll, opened by path and
// password (a refused open is shown to the user), closed by its owner before it goes.
#pragma once

#include <windows.h>

#include <string>

#include "kbclient/MorvekDatabase.h"

// The engine's database object from MorvekCore.dll beside the program; empty (logged) on failure.
ComPtr<IQovDatabase> MorvekCreateDatabaseObject();

class CMorvekDatabaseEx : public CMorvekDatabase {
public:
    CMorvekDatabaseEx();
    // Releases the object without closing it: the owner calls Close first.
    ~CMorvekDatabaseEx() override;
    CMorvekDatabaseEx(const CMorvekDatabaseEx&) = delete;
    CMorvekDatabaseEx& operator=(const CMorvekDatabaseEx&) = delete;

    // Releases the held object first, then takes the new one.
    void Attach(IQovDatabase* database) override;

    // Shows the engine's error text in an information box when the open fails.
    BOOL Open(const std::wstring& path, const std::wstring& password);
    // No box: the engine's error text comes back in errorText.
    BOOL OpenEx(const std::wstring& path, const std::wstring& password, LONG flags, std::wstring& errorText);
    void Close();
};
