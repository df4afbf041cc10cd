// Text put on the clipboard by a test, as another program's copy leaves it there.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

namespace qtest {

inline bool PutTextOnClipboard(const std::wstring& text) {
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return false;
    void* target = ::GlobalLock(memory);
    std::memcpy(target, text.c_str(), bytes);
    ::GlobalUnlock(memory);
    // An owner of its own: a clipboard emptied without one takes no data.
    HWND owner = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    bool put = false;
    if (owner && ::OpenClipboard(owner)) {
        ::EmptyClipboard();
        put = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        ::CloseClipboard();
    }
    if (!put) ::GlobalFree(memory);
    if (owner) ::DestroyWindow(owner);
    return put;
}

}  // namespace qtest
