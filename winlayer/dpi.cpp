/*
 * Answers DPI values and system metrics through the per-monitor functions of user32 where they
 * exist, and otherwise by scaling from the system DPI. Each public getter asks Calls for its
 * function pointer and takes the fallback when that is null. The window DPI falls back to the
 * system DPI, that to the screen's LOGPIXELSY, and that to QOV_DPI_BASE, so the DPI getters do not
 * answer 0 and their result can serve as a divisor.
 */
#include "winlayer/dpi.h"

#include <commctrl.h>

#include <atomic>

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForSystemFn = UINT(WINAPI*)();
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);

// Atomic because it may be switched while other threads are in the getters.
std::atomic<bool> g_lookupDisabled{false};

// The per-monitor calls of user32, looked up once; null where the system lacks them.
struct PerMonitorCalls {
    GetDpiForWindowFn dpiForWindow;
    GetDpiForSystemFn dpiForSystem;
    GetSystemMetricsForDpiFn metricsForDpi;
    SystemParametersInfoForDpiFn parametersForDpi;
};

template <class Fn>
Fn Find(HMODULE module, const char* name) {
    // A missing export gives null just as a missing module does. Fn has to match the export's
    // signature and calling convention exactly, since the casts switch off type checking.
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

const PerMonitorCalls& Calls() {
    static const PerMonitorCalls none{};
    // A local static: the lookup runs once, on the first call, and concurrent first calls wait for
    // it.
    static const PerMonitorCalls found = [] {
        HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        return PerMonitorCalls{Find<GetDpiForWindowFn>(user32, "GetDpiForWindow"),
                               Find<GetDpiForSystemFn>(user32, "GetDpiForSystem"),
                               Find<GetSystemMetricsForDpiFn>(user32, "GetSystemMetricsForDpi"),
                               Find<SystemParametersInfoForDpiFn>(user32, "SystemParametersInfoForDpi")};
    }();
    // Tested on each call, so switching the flag works at once in both directions while the found
    // pointers are kept.
    return g_lookupDisabled ? none : found;
}

UINT ScreenDpi() {
    UINT dpi = 0;
    if (HDC screen = ::GetDC(nullptr)) {
        const int y = ::GetDeviceCaps(screen, LOGPIXELSY);
        if (y > 0) dpi = static_cast<UINT>(y);
        ::ReleaseDC(nullptr, screen);
    }
    return dpi ? dpi : QOV_DPI_BASE;
}

// MulDiv rounds to the nearest integer: 17 from 96 to 144 DPI is 25.5 and gives 26. from must not
// be 0, for which MulDiv answers -1.
int Rescale(int value, UINT dpi, UINT from) { return ::MulDiv(value, static_cast<int>(dpi), static_cast<int>(from)); }

// The sign survives, and with it the meaning of lfHeight: -12 at 96 DPI becomes -18 at 144.
void RescaleFont(LOGFONTW& font, UINT dpi, UINT from) { font.lfHeight = Rescale(font.lfHeight, dpi, from); }

}  // namespace

UINT QovGetSystemDpi() {
    if (GetDpiForSystemFn fn = Calls().dpiForSystem) {
        if (UINT dpi = fn()) return dpi;
    }
    return ScreenDpi();
}

UINT QovGetWindowDpi(HWND window) {
    if (window && ::IsWindow(window)) {
        if (GetDpiForWindowFn fn = Calls().dpiForWindow) {
            if (UINT dpi = fn(window)) return dpi;
        }
    }
    return QovGetSystemDpi();
}

int QovGetSystemMetricsForDpi(int index, UINT dpi) {
    if (!dpi) dpi = QOV_DPI_BASE;
    if (GetSystemMetricsForDpiFn fn = Calls().metricsForDpi) return fn(index, dpi);
    // Suits sizes only: an index that answers a count or a flag would be scaled as well.
    return Rescale(::GetSystemMetrics(index), dpi, QovGetSystemDpi());
}

BOOL QovGetNonClientMetricsForDpi(NONCLIENTMETRICSW& metrics, UINT dpi) {
    if (!dpi) dpi = QOV_DPI_BASE;
    metrics = NONCLIENTMETRICSW{};
    if (SystemParametersInfoForDpiFn fn = Calls().parametersForDpi) {
        // The call exists from Windows 10 on, which takes the whole record.
        metrics.cbSize = sizeof(metrics);
        if (fn(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0, dpi)) return TRUE;
        // Drops whatever the failed call may have left before the smaller record is requested;
        // iPaddedBorderWidth therefore stays 0 on this path.
        metrics = NONCLIENTMETRICSW{};
    }
    // The record without iPaddedBorderWidth: every Windows version accepts this size.
    metrics.cbSize = CCSIZEOF_STRUCT(NONCLIENTMETRICSW, lfMessageFont);
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return FALSE;
    const UINT from = QovGetSystemDpi();
    if (from == dpi) return TRUE;
    for (int* size : {&metrics.iBorderWidth, &metrics.iScrollWidth, &metrics.iScrollHeight, &metrics.iCaptionWidth,
                      &metrics.iCaptionHeight, &metrics.iSmCaptionWidth, &metrics.iSmCaptionHeight,
                      &metrics.iMenuWidth, &metrics.iMenuHeight})
        *size = Rescale(*size, dpi, from);
    for (LOGFONTW* font : {&metrics.lfCaptionFont, &metrics.lfSmCaptionFont, &metrics.lfMenuFont,
                           &metrics.lfStatusFont, &metrics.lfMessageFont})
        RescaleFont(*font, dpi, from);
    return TRUE;
}

void QovSetDpiLookupDisabled(BOOL disabled) { g_lookupDisabled = disabled != FALSE; }
