// What a window paints, caught through WM_PRINTCLIENT in a memory bitmap, for tests that look at
// pixels.
#pragma once

#include <windows.h>

namespace qtest {

class ClientPicture {
public:
    // A bitmap of the window's client size.
    explicit ClientPicture(HWND wnd) : ClientPicture(wnd, ClientSize(wnd)) {}
    ClientPicture(HWND wnd, SIZE size) : m_size(size) {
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
    // The memory DC holding the picture, for saving it.
    HDC Dc() const { return m_dc; }
    SIZE Size() const { return m_size; }

private:
    static SIZE ClientSize(HWND wnd) {
        RECT rc{};
        ::GetClientRect(wnd, &rc);
        return SIZE{rc.right, rc.bottom};
    }

    SIZE m_size;
    HDC m_dc;
    HBITMAP m_bmp;
    HGDIOBJ m_old;
};

// A 16 x 16 icon of one colour, opaque everywhere; the caller destroys it.
inline HICON SolidIcon(COLORREF color) {
    HDC screen = ::GetDC(nullptr);
    HBITMAP colorBmp = ::CreateCompatibleBitmap(screen, 16, 16);
    HBITMAP maskBmp = ::CreateBitmap(16, 16, 1, 1, nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(dc, colorBmp);
    RECT rc{0, 0, 16, 16};
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(dc, &rc, brush);
    ::DeleteObject(brush);
    ::SelectObject(dc, maskBmp);
    ::PatBlt(dc, 0, 0, 16, 16, BLACKNESS);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    ICONINFO ii{TRUE, 0, 0, maskBmp, colorBmp};
    HICON icon = ::CreateIconIndirect(&ii);
    ::DeleteObject(colorBmp);
    ::DeleteObject(maskBmp);
    return icon;
}

}  // namespace qtest
