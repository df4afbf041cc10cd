// The controls object (IMorvekControls).
#pragma once

#include <windows.h>

HRESULT MorvekCreateControlsInstance(REFIID riid, void** ppv);
