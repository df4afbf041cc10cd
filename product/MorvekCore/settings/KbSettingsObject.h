// The settings object of MorvekCore.dll (CLSID_QovSettings): one settings file in memory, saved by
// merging this object's changes into whatever the file holds by then.
#pragma once

#include <windows.h>

// Called by the DLL's class factory.
HRESULT MorvekCreateSettingsObjectInstance(REFIID riid, void** ppv);
