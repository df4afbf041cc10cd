// The yardstick of the program's start-up and memory: a bare Win32 program that creates and shows
// windows of 300 x 200 pixels, as many as its command line says (one by default), and then waits
// until one is closed.
#include <windows.h>

#include <cstdlib>

static LRESULT CALLBACK BareWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) ::PostQuitMessage(0);
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    int count = commandLine ? std::atoi(commandLine) : 1;
    if (count < 1) count = 1;
    WNDCLASSW wc{};
    wc.lpfnWndProc = &BareWindowProc;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"QovBareWindow";
    ::RegisterClassW(&wc);
    for (int i = 0; i < count; ++i) {
        HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"Bare window", WS_OVERLAPPEDWINDOW, 40 + 30 * (i % 20),
                                      40 + 25 * (i % 20), 300, 200, nullptr, nullptr, instance, nullptr);
        ::ShowWindow(hwnd, SW_SHOW);
    }
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
