// Pixels per inch: the DPI a window is drawn at and sizes scaled for it. Sizes are designed at 96
// DPI and scaled with MulDiv. The per-monitor calls of Windows 10 are looked up at run time:
// Windows 7 and 8 lack them, and there every window has the system DPI.
#pragma once

#include <windows.h>

constexpr UINT QOV_DPI_BASE = 96;

// value, designed at 96 DPI, for dpi (MulDiv: rounded half away from zero).
inline int QovScaleForDpi(int value, UINT dpi) {
    return ::MulDiv(value, static_cast<int>(dpi ? dpi : QOV_DPI_BASE), static_cast<int>(QOV_DPI_BASE));
}

// The DPI of the primary screen that the process was started with (96 when unknown).
UINT QovGetSystemDpi();
// The DPI of the monitor a window is on; the system DPI without the per-monitor calls or for a
// handle that is no window.
UINT QovGetWindowDpi(HWND window);
// A size metric (SM_CXVSCROLL, SM_CYMENU, SM_CXFRAME ...) for dpi; without the per-monitor call the
// system's value scaled from the system DPI.
int QovGetSystemMetricsForDpi(int index, UINT dpi);
// The non-client metrics, their fonts among them, for dpi; the same fallback. cbSize is set here.
BOOL QovGetNonClientMetricsForDpi(NONCLIENTMETRICSW& metrics, UINT dpi);

// Makes the functions above behave as on a system without the per-monitor calls (TRUE) or look
// them up again (FALSE); for tests of the older systems' path.
void QovSetDpiLookupDisabled(BOOL disabled);
