// The library's entry point.
#include <windows.h>

#include "product/QovTools/QovToolsBubble.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) ::DisableThreadLibraryCalls(instance);
    // Classes outlive a freed DLL; a later load at another address would find the old procedure.
    if (reason == DLL_PROCESS_DETACH && !reserved)
        ::UnregisterClassW(CQovToolsBubble::kClassName, instance);
    return TRUE;
}
