// What a window paints, caught through WM_PRINTCLIENT in a memory bitmap, for tests that look at
// pixels.
#pragma once

#include <windows.h>

namespace qtest {

class ClientPicture {
public:
    // A bitmap of the window's client size.
    explicit ClientPicture(HWND wnd) : ClientPicture(wnd, ClientSize(wnd)) {}
    ClientPicture(HWND wnd, SIZE size) {
        HDC screen = ::GetDC(nullptr);
        m_dc = ::CreateCompatibleDC(screen);
        m_bmp = ::CreateCompatibleBitmap(screen, size.cx, size.cy);
        ::ReleaseDC(nullptr, screen);
        m_old = ::SelectObject(m_dc, m_bmp);
        ::SendMessageW(wnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc), PRF_CLIENT);
    }
    ~ClientPicture() {
        ::SelectObject(m_dc, m_old);
        ::DeleteObject(m_bmp);
        ::DeleteDC(m_dc);
    }
    ClientPicture(const ClientPicture&) = delete;
    ClientPicture& operator=(const ClientPicture&) = delete;

    COLORREF At(int x, int y) const { return ::GetPixel(m_dc, x, y); }

private:
    static SIZE ClientSize(HWND wnd) {
        RECT rc{};
        ::GetClientRect(wnd, &rc);
        return SIZE{rc.right, rc.bottom};
    }

    HDC m_dc;
    HBITMAP m_bmp;
    HGDIOBJ m_old;
};

}  // namespace qtest
