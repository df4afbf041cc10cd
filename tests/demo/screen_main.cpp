// Writes a PNG picture of the whole screen: qov_screenshot <path> [delay in milliseconds]. Exit
// code 0 when the picture was written.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "tests/support/test_screenshot.h"

int main() {
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argc < 2) {
        fwprintf(stderr, L"usage: qov_screenshot <png path> [delay in ms]\n");
        return 2;
    }
    const std::wstring path = argv[1];
    const DWORD delay = argc > 2 ? static_cast<DWORD>(_wtoi(argv[2])) : 0;
    ::LocalFree(argv);
    ::Sleep(delay);
    qtest::GdiplusSession gdiplus;
    HBITMAP screen = gdiplus.Ok() ? qtest::CaptureWindow(::GetDesktopWindow()) : nullptr;
    const bool ok = screen && qtest::SavePng(screen, path);
    if (screen) ::DeleteObject(screen);
    fwprintf(ok ? stdout : stderr, L"%ls %ls\n", ok ? L"wrote" : L"FAILED to write", path.c_str());
    return ok ? 0 : 1;
}
