/*
 * Pauses the process at a counted step until a waiting test releases it. Arming resets the
 * counters and takes the limits from the environment; later calls count up and, on a match, signal
 * one event and wait on the other. The counters are plain globals without locking.
 */
#include "product/MorvekControls/sync/SyncTestHold.h"

#include <windows.h>

#include <cwchar>

namespace {

constexpr wchar_t kHeldEvent[] = L"QovSyncTestHeld";
constexpr wchar_t kGoEvent[] = L"QovSyncTestGo";

int g_armedAt = 0;
int g_passed = 0;
int g_armedAtWrite = 0;
int g_passedWrites = 0;
bool g_laterWrites = false;

// The point the environment names, or 0; "n+" sets andLater.
int PointFromEnvironment(const wchar_t* name, bool* andLater = nullptr) {
    wchar_t text[16] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, text, 16);
    // A value too long for the buffer makes the call return the needed size, so 16 or more reads
    // as unset.
    if (length == 0 || length >= 16) return 0;
    wchar_t* end = nullptr;
    const long point = std::wcstol(text, &end, 10);
    if (andLater) *andLater = end && *end == L'+';
    return point > 0 && point < 100000 ? static_cast<int>(point) : 0;
}

void Hold() {
    HANDLE held = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, kHeldEvent);
    HANDLE go = ::OpenEventW(SYNCHRONIZE, FALSE, kGoEvent);
    if (held && go) {
        ::SetEvent(held);
        ::WaitForSingleObject(go, 60000);
    }
    if (held) ::CloseHandle(held);
    if (go) ::CloseHandle(go);
}

}  // namespace

void SyncTestHoldArmFromTest() {
    g_armedAt = g_passed = g_armedAtWrite = g_passedWrites = 0;
    g_laterWrites = false;
    HANDLE go = ::OpenEventW(SYNCHRONIZE, FALSE, kGoEvent);
    if (!go) return;  // no test is waiting for this run
    ::CloseHandle(go);
    g_armedAt = PointFromEnvironment(L"QOV_SYNC_TEST_HOLD_AT");
    g_armedAtWrite = PointFromEnvironment(L"QOV_SYNC_TEST_HOLD_AT_WRITE", &g_laterWrites);
}

void SyncTestHoldPoint() {
    if (g_armedAt && ++g_passed == g_armedAt) Hold();
}

void SyncTestHoldBeforeFileWrite() {
    SyncTestHoldPoint();
    if (!g_armedAtWrite) return;
    ++g_passedWrites;
    // With "3+" the writes 1 and 2 pass and each from the third on holds; plain "3" holds once.
    if (g_passedWrites == g_armedAtWrite || (g_laterWrites && g_passedWrites > g_armedAtWrite)) Hold();
}
