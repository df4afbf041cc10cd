// Pictures of a window: what it shows on the screen, saved as PNG through GDI+, and the check
// that a PNG file holds a picture of a given size.
#pragma once

#include <windows.h>

#include <string>

// Starts and ends GDI+ for the program's lifetime.
class CDemoGdiplus {
public:
    CDemoGdiplus();
    ~CDemoGdiplus();
    CDemoGdiplus(const CDemoGdiplus&) = delete;
    CDemoGdiplus& operator=(const CDemoGdiplus&) = delete;
    bool Ok() const { return m_token != 0; }

private:
    ULONG_PTR m_token = 0;
};

// A bitmap of the window as it is on the screen (null on failure).
HBITMAP DemoCaptureWindow(HWND window);
bool DemoSavePng(HBITMAP bitmap, const std::wstring& path);
// The file starts with the PNG signature and its header gives width x height.
bool DemoIsPngOfSize(const std::wstring& path, int width, int height);
