/*
 * Holds the longer bodies of the GDI wrappers. New fonts, bitmaps and menus go through Attach,
 * which frees what the holder had, so a failed load leaves it empty instead of with its old
 * handle. CQovMemoryDC works in two halves: the constructor sets up a bitmap and origin, and the
 * destructor copies the picture out.
 */
#include "winlayer/gdi.h"

#include <vector>

#include "winlayer/window.h"

HFONT CQovFont::CreateFont(int height, LPCWSTR face, int weight) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    // Cuts the name to 31 characters plus the terminator.
    if (face) ::lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirect(lf);
}

HBITMAP CQovBitmap::LoadBitmap(UINT id) {
    Attach(static_cast<HBITMAP>(::LoadImageW(QovGetResourceInstance(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0)));
    return m_h;
}

SIZE CQovBitmap::GetSize() const {
    BITMAP bm{};
    if (m_h) ::GetObjectW(m_h, sizeof(bm), &bm);
    return SIZE{bm.bmWidth, bm.bmHeight};
}

void CQovDCHandle::FillSolidRect(const RECT& rc, COLORREF color) {
    // ExtTextOut with an opaque rectangle fills without a brush object.
    COLORREF old = ::SetBkColor(m_hDC, color);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

SIZE CQovDCHandle::GetTextExtent(const std::wstring& text) const {
    SIZE size{};
    ::GetTextExtentPoint32W(m_hDC, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

CQovMemoryDC::CQovMemoryDC(HDC target, const RECT& rc) : m_target(target), m_rc(rc) {
    m_hDC = ::CreateCompatibleDC(target);
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    // Made from target because a fresh memory DC holds a monochrome bitmap and would yield another
    // one. An empty rc still gets a 1 by 1 bitmap.
    m_bitmap = ::CreateCompatibleBitmap(target, cx > 0 ? cx : 1, cy > 0 ? cy : 1);
    if (m_hDC && m_bitmap) {
        // The offset set next maps target coordinates into the bitmap: with rc.left 40, x 40 lands
        // in column 0.
        m_oldBitmap = ::SelectObject(m_hDC, m_bitmap);
        ::SetViewportOrgEx(m_hDC, -rc.left, -rc.top, nullptr);
    }
}

CQovMemoryDC::~CQovMemoryDC() {
    // The origin returns to 0 so that the copy starts at the bitmap's corner, and the old bitmap
    // goes back in because a selected one cannot be deleted.
    if (m_hDC && m_bitmap) {
        ::SetViewportOrgEx(m_hDC, 0, 0, nullptr);
        ::BitBlt(m_target, m_rc.left, m_rc.top, m_rc.right - m_rc.left, m_rc.bottom - m_rc.top, m_hDC, 0, 0, SRCCOPY);
        ::SelectObject(m_hDC, m_oldBitmap);
    }
    if (m_bitmap) ::DeleteObject(m_bitmap);
    if (m_hDC) ::DeleteDC(m_hDC);
}

BOOL CQovMenu::LoadMenu(UINT id, HINSTANCE module) {
    Attach(::LoadMenuW(module ? module : QovGetResourceInstance(), MAKEINTRESOURCEW(id)));
    return m_h != nullptr;
}

std::wstring CQovMenu::GetMenuString(UINT id, UINT flags) const {
    int len = ::GetMenuStringW(m_h, id, nullptr, 0, flags);
    if (len <= 0) return std::wstring();
    // len leaves out the terminator, hence the extra element.
    std::vector<wchar_t> buf(static_cast<size_t>(len) + 1);
    int got = ::GetMenuStringW(m_h, id, buf.data(), len + 1, flags);
    return std::wstring(buf.data(), got > 0 ? static_cast<size_t>(got) : 0);
}
