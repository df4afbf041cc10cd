// Window handles as the product's programs share them: 32 bits, whatever the build. Windows keeps
// HWNDs within 32 bits and sign-extends them in 64-bit processes, so that is how they widen here.
#pragma once

#include <windows.h>

inline DWORD MorvekNarrowWindowHandle(HWND hwnd) {
    return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(hwnd));
}

inline HWND MorvekWidenWindowHandle(DWORD value) {
    return reinterpret_cast<HWND>(static_cast<LONG_PTR>(static_cast<LONG>(value)));
}
