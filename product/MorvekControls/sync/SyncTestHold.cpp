#include "product/MorvekControls/sync/SyncTestHold.h"

#include <windows.h>

namespace {

int g_armedAt = 0;
int g_passed = 0;

}  // namespace

void SyncTestHoldArm(int point) {
    g_armedAt = point > 0 ? point : 0;
    g_passed = 0;
}

void SyncTestHoldPoint() {
    if (!g_armedAt || ++g_passed != g_armedAt) return;
    HANDLE held = ::CreateEventW(nullptr, FALSE, FALSE, L"QovSyncTestHeld");
    HANDLE go = ::CreateEventW(nullptr, FALSE, FALSE, L"QovSyncTestGo");
    if (held && go) {
        ::SetEvent(held);
        ::WaitForSingleObject(go, 60000);
    }
    if (held) ::CloseHandle(held);
    if (go) ::CloseHandle(go);
}
