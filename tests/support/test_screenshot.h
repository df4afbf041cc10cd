// Pictures of a window: what it shows on the screen (of this process or another), saved as PNG
// through GDI+, and the check that a PNG file holds a picture of a given size.
#pragma once

#include <windows.h>

#include <string>

namespace qtest {

// Starts and ends GDI+ for the program's lifetime.
class GdiplusSession {
public:
    GdiplusSession();
    ~GdiplusSession();
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    bool Ok() const { return m_token != 0; }

private:
    ULONG_PTR m_token = 0;
};

// A bitmap of the window as it is on the screen (null on failure).
HBITMAP CaptureWindow(HWND window);
bool SavePng(HBITMAP bitmap, const std::wstring& path);
// What a DC holds from its origin, size.cx by size.cy (a picture caught through WM_PRINTCLIENT).
bool SavePng(HDC dc, SIZE size, const std::wstring& path);
// Saves the window's picture as <name> in the test build's screenshots folder; its path, or empty
// when nothing could be saved (GDI+ must be started).
std::wstring SaveWindowPicture(HWND window, const std::wstring& name);
// The file starts with the PNG signature and its header gives width x height.
bool IsPngOfSize(const std::wstring& path, int width, int height);

}  // namespace qtest
