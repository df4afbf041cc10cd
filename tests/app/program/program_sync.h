// Waiting on the sync processes of the program's tests, whichever base they run on.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/QovSettings.h"
#include "kbclient/MorvekPrograms.h"
#include "tests/app/program/program_base.h"

namespace qtest {

// A hidden top-level window that counts the sync process's end broadcasts, whichever base ran.
class SyncEnds {
public:
    SyncEnds() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &SyncEnds::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QovTestSyncEnds";
        ::RegisterClassW(&wc);
        m_window = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
        ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~SyncEnds() { ::DestroyWindow(m_window); }
    // Runs start, then answers messages until a sync has ended and no sync holds either base.
    bool After(const std::function<void()>& start, const std::vector<std::wstring>& bases) {
        const int before = m_ends;
        start();
        const ULONGLONG end = ::GetTickCount64() + 60000;
        auto running = [&] {
            for (const std::wstring& base : bases)
                if (MorvekIsSyncRunning(base)) return true;
            return false;
        };
        while (m_ends == before || running()) {
            if (::GetTickCount64() > end) return false;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        }
        return true;
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        static const UINT end = ::RegisterWindowMessageW(L"MorvekSyncEnd");
        if (message == end)
            if (auto* self = reinterpret_cast<SyncEnds*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA))) ++self->m_ends;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    HWND m_window = nullptr;
    int m_ends = 0;
};

// The sync folder of the program and of the syncs a test starts itself, each run only when the test
// asks, never by the program's schedule; cleared again when the test ends.
class SyncTargetSettings {
public:
    bool Use(const std::wstring& target) { return Set(target, L"0"); }
    ~SyncTargetSettings() { Set(L"", L"1"); }

private:
    bool Set(const std::wstring& target, const wchar_t* enabled) {
        bool ok = true;
        for (IQovSettingsBase* settings : {static_cast<IQovSettingsBase*>(&m_program), MorvekGetSettings()})
            ok = settings->SetString(L"Sync", L"TargetFolder", target) &&
                 settings->SetString(L"Sync", L"SyncEnabled", enabled) && ok;
        return ok;
    }
    CMorvekSettings m_program{ProgramDataFile(L".xml")};
};

}  // namespace qtest
