// Pop-ups stacked next to the task bar; the slots live in the registry so that other processes
// showing the same kind of pop-up stack onto them.
#include "ui/QovWindowHelpers.h"

#include "foundation/QovRegistry.h"

// Guesses the edge from the bar's rectangle and returns how far the bar reaches into the screen.
// On 1920 x 1080, a bar with left 0 and top 1040 is at the bottom and gives 40; one with left 1860
// and top 0 is at the right and gives 60.
int QovTaskbarEdgeFromRect(const RECT& r, int screenWidth, int screenHeight, UINT& edge) {
    if (r.top > 9 || r.left > 9) {
        edge = r.left < 10 ? QOV_TASKBAR_BOTTOM : QOV_TASKBAR_RIGHT;
    } else {
        // Both bars start near the origin here, so the right edge decides: 62 means a narrow bar
        // at the left, 1920 one along the top.
        edge = r.right <= 400 ? QOV_TASKBAR_LEFT : QOV_TASKBAR_TOP;
    }
    switch (edge) {
    case QOV_TASKBAR_BOTTOM: return screenHeight - r.top;
    case QOV_TASKBAR_TOP: return r.bottom;
    case QOV_TASKBAR_LEFT: return r.right;
    default: return screenWidth - r.left;
    }
}

int QovGetTaskbarEdge(UINT& edge) {
    HWND taskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    RECT r{};
    // edge is left untouched on this path, so the caller has to set it beforehand.
    if (!taskbar || !::GetWindowRect(taskbar, &r)) return 30;
    return QovTaskbarEdgeFromRect(r, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), edge);
}

BOOL QovSetPopupSlot(const std::wstring& keyPath, int slot, HWND window) {
    const std::wstring name = std::to_wstring(slot);
    // A null window frees the slot, since a stored 0 reads as unused.
    return QovWriteRegQWORD(HKEY_CURRENT_USER, keyPath.c_str(), name.c_str(),
                            static_cast<ULONGLONG>(reinterpret_cast<UINT_PTR>(window)));
}

BOOL QovIsPopupSlotUsed(const std::wstring& keyPath, int slot) {
    const std::wstring name = std::to_wstring(slot);
    ULONGLONG value = 0;
    if (!QovReadRegQWORD(HKEY_CURRENT_USER, keyPath.c_str(), name.c_str(), value) || value == 0) return FALSE;
    // A slot whose window is gone counts as free, even if nobody cleared it.
    return ::IsWindow(reinterpret_cast<HWND>(static_cast<UINT_PTR>(value)));
}

void QovGetPopupRect(RECT& rc, HWND window, const std::wstring& keyPath, int& count) {
    // Finds the first free slot, so gaps are filled: with 0 and 2 in use count is 1. The slot is
    // not claimed here; that takes a call to QovSetPopupSlot.
    count = 0;
    while (QovIsPopupSlotUsed(keyPath, count)) ++count;
    UINT edge = QOV_TASKBAR_BOTTOM;
    const int d = QovGetTaskbarEdge(edge) + 4;
    RECT wr{};
    ::GetWindowRect(window, &wr);
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    const int W = ::GetSystemMetrics(SM_CXSCREEN), H = ::GetSystemMetrics(SM_CYSCREEN);
    const int m = ::GetSystemMetrics(SM_CXVSCROLL) + 4;
    int x = 0, y = 0;
    switch (edge) {
    // Slots are spaced by this window's own height: with H 1080, h 100, d 44 and count 2, y is
    // 736.
    case QOV_TASKBAR_BOTTOM: x = W - w - m; y = H - h - d - count * h; break;
    case QOV_TASKBAR_TOP: x = W - w - m; y = d + count * h; break;
    case QOV_TASKBAR_LEFT: x = d; y = H - h - count * h; break;
    default: x = W - w - d; y = H - h - count * h; break;
    }
    rc = RECT{x, y, x + w, y + h};
}
