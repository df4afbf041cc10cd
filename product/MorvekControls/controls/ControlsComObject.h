// The COM plumbing of the library's objects; each live object keeps the library loaded.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "product/MorvekControls/controls/ControlsModule.h"
#include "winlayer/comobject.h"

struct CControlsLiveCount {
    static void Created() { MorvekControlsAddLive(); }
    static void Destroyed() { MorvekControlsReleaseLive(); }
};

template <class Itf>
using CControlsUnknown = CQovComUnknown<Itf, CControlsLiveCount>;

template <class Itf>
using CControlsComObject = CQovComDispatch<Itf, CControlsLiveCount>;
