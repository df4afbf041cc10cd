// GDI holders: device contexts, GDI objects, selection that is undone at scope end, image lists and
// menus. Holders own what they create and free it once; Detach hands ownership back.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <utility>

// <windowsx.h> defines these as macros; the holders below have members of the same names.
#undef SelectFont
#undef SelectPen
#undef SelectBrush
#undef SelectBitmap

// Owns one GDI object (font, pen, brush, bitmap, region).
template <class THandle>
class CQovGdiObject {
public:
    CQovGdiObject() = default;
    // Takes ownership, so h must not be a handle that someone else deletes.
    explicit CQovGdiObject(THandle h) : m_h(h) {}
    CQovGdiObject(const CQovGdiObject&) = delete;
    CQovGdiObject& operator=(const CQovGdiObject&) = delete;
    // Leaves other at null, so only one of the two holders deletes the object.
    CQovGdiObject(CQovGdiObject&& other) noexcept : m_h(std::exchange(other.m_h, nullptr)) {}
    CQovGdiObject& operator=(CQovGdiObject&& other) noexcept {
        if (this != &other) Attach(std::exchange(other.m_h, nullptr));
        return *this;
    }
    ~CQovGdiObject() { DeleteObject(); }

    // Lends the handle to GDI calls; it stays owned here and must not be used after the holder has
    // gone.
    operator THandle() const { return m_h; }
    THandle Handle() const { return m_h; }
    bool IsNull() const { return m_h == nullptr; }
    // The old object is deleted first, so h must not be the handle already held, and the old
    // object should no longer be selected in a DC.
    void Attach(THandle h) {
        DeleteObject();
        m_h = h;
    }
    THandle Detach() { return std::exchange(m_h, nullptr); }
    BOOL DeleteObject() {
        if (!m_h) return FALSE;
        BOOL ok = ::DeleteObject(m_h);
        // Cleared even when the deletion fails, so the destructor does not try again.
        m_h = nullptr;
        return ok;
    }

protected:
    THandle m_h = nullptr;
};

class CQovFont : public CQovGdiObject<HFONT> {
public:
    using CQovGdiObject::CQovGdiObject;
    // The new font exists before Attach frees the old one. On failure the holder ends up empty and
    // null is returned; the create methods of the pen, brush, bitmap and region classes work the
    // same way.
    HFONT CreateFontIndirect(const LOGFONTW& lf) { Attach(::CreateFontIndirectW(&lf)); return m_h; }
    // A font of the given height in pixels (negative: character height) and weight.
    HFONT CreateFont(int height, LPCWSTR face, int weight = FW_NORMAL);
    // GetObjectW answers the number of bytes written, so a null handle gives 0 and thus FALSE.
    BOOL GetLogFont(LOGFONTW* lf) const { return ::GetObjectW(m_h, sizeof(LOGFONTW), lf) == sizeof(LOGFONTW); }
};

class CQovPen : public CQovGdiObject<HPEN> {
public:
    using CQovGdiObject::CQovGdiObject;
    HPEN CreatePen(int style, int width, COLORREF color) { Attach(::CreatePen(style, width, color)); return m_h; }
};

class CQovBrush : public CQovGdiObject<HBRUSH> {
public:
    using CQovGdiObject::CQovGdiObject;
    HBRUSH CreateSolidBrush(COLORREF color) { Attach(::CreateSolidBrush(color)); return m_h; }
};

class CQovBitmap : public CQovGdiObject<HBITMAP> {
public:
    using CQovGdiObject::CQovGdiObject;
    // dc decides the colour format. A memory DC with no bitmap selected yet gives a monochrome
    // bitmap, so pass a window or screen DC for colour.
    HBITMAP CreateCompatibleBitmap(HDC dc, int cx, int cy) { Attach(::CreateCompatibleBitmap(dc, cx, cy)); return m_h; }
    HBITMAP LoadBitmap(UINT id);
    SIZE GetSize() const;
};

class CQovRgn : public CQovGdiObject<HRGN> {
public:
    using CQovGdiObject::CQovGdiObject;
    HRGN CreateRectRgn(int l, int t, int r, int b) { Attach(::CreateRectRgn(l, t, r, b)); return m_h; }
    HRGN CreateRectRgnIndirect(const RECT& rc) { Attach(::CreateRectRgnIndirect(&rc)); return m_h; }
    HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) { Attach(::CreateRoundRectRgn(l, t, r, b, w, h)); return m_h; }
    // The held region is the destination and must exist already, for example from CreateRectRgn(0,
    // 0, 0, 0); the call replaces its shape and creates nothing.
    int CombineRgn(HRGN a, HRGN b, int mode) { return ::CombineRgn(m_h, a, b, mode); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(m_h, x, y); }
};

// Operations on an HDC it does not own.
class CQovDCHandle {
public:
    HDC m_hDC = nullptr;

    // Implicit, so a plain HDC fits wherever this class is expected. There is no destructor:
    // copies share the DC, and dropping one releases nothing.
    CQovDCHandle(HDC dc = nullptr) : m_hDC(dc) {}
    operator HDC() const { return m_hDC; }

    // Answers the object selected before, which the caller selects back before deleting obj.
    // CQovSelectObject does that by scope.
    HGDIOBJ SelectObject(HGDIOBJ obj) { return ::SelectObject(m_hDC, obj); }
    HFONT SelectFont(HFONT f) { return static_cast<HFONT>(::SelectObject(m_hDC, f)); }
    HPEN SelectPen(HPEN p) { return static_cast<HPEN>(::SelectObject(m_hDC, p)); }
    HBRUSH SelectBrush(HBRUSH b) { return static_cast<HBRUSH>(::SelectObject(m_hDC, b)); }
    // GDI accepts a bitmap only in a memory DC, and in one DC at a time; otherwise null comes
    // back.
    HBITMAP SelectBitmap(HBITMAP b) { return static_cast<HBITMAP>(::SelectObject(m_hDC, b)); }
    HGDIOBJ SelectStockObject(int index) { return ::SelectObject(m_hDC, ::GetStockObject(index)); }
    // GDI works with a copy, so rgn stays the caller's and may be deleted at once. Null removes
    // the clip region.
    int SelectClipRgn(HRGN rgn) { return ::SelectClipRgn(m_hDC, rgn); }

    int SaveDC() { return ::SaveDC(m_hDC); }
    // saved is the number SaveDC returned, or a negative count back from the present state: -1
    // undoes the latest save.
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetClipBox(RECT* rc) const { return ::GetClipBox(m_hDC, rc); }
    // Sets the origin outright. In a CQovMemoryDC this replaces the offset that maps target
    // coordinates into the bitmap, so code there has to take the old origin into account.
    BOOL SetViewportOrg(int x, int y, POINT* old = nullptr) { return ::SetViewportOrgEx(m_hDC, x, y, old); }

    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }

    int FillRect(const RECT& rc, HBRUSH brush) { return ::FillRect(m_hDC, &rc, brush); }
    void FillSolidRect(const RECT& rc, COLORREF color);
    // Outlines with the selected pen and fills with the selected brush, whereas FillRect takes its
    // brush as an argument.
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(const RECT& rc) { return ::Rectangle(m_hDC, rc.left, rc.top, rc.right, rc.bottom); }
    BOOL MoveTo(int x, int y, POINT* old = nullptr) { return ::MoveToEx(m_hDC, x, y, old); }
    // The end point itself is not drawn, but it becomes the current position for the next LineTo.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL Polygon(const POINT* pts, int count) { return ::Polygon(m_hDC, pts, count); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    int DrawText(const std::wstring& text, RECT* rc, UINT format) {
        // With DT_CALCRECT in format nothing is drawn; rc is changed to fit the text instead.
        return ::DrawTextW(m_hDC, text.c_str(), static_cast<int>(text.size()), rc, format);
    }
    BOOL TextOut(int x, int y, const std::wstring& text) {
        return ::TextOutW(m_hDC, x, y, text.c_str(), static_cast<int>(text.size()));
    }
    SIZE GetTextExtent(const std::wstring& text) const;
    BOOL BitBlt(int x, int y, int cx, int cy, HDC src, int xSrc, int ySrc, DWORD rop = SRCCOPY) {
        return ::BitBlt(m_hDC, x, y, cx, cy, src, xSrc, ySrc, rop);
    }
    BOOL DrawIconEx(int x, int y, HICON icon, int cx, int cy) {
        return ::DrawIconEx(m_hDC, x, y, icon, cx, cy, 0, nullptr, DI_NORMAL);
    }
};

// A DC this holder created (CreateCompatibleDC) and deletes.
class CQovDC : public CQovDCHandle {
public:
    CQovDC() = default;
    // Takes over dc, which will end in ::DeleteDC. A DC from GetDC does not belong here, as it
    // needs ReleaseDC.
    explicit CQovDC(HDC dc) : CQovDCHandle(dc) {}
    CQovDC(const CQovDC&) = delete;
    CQovDC& operator=(const CQovDC&) = delete;
    ~CQovDC() { DeleteDC(); }
    // Null gives a DC compatible with the screen. It starts with a 1 by 1 monochrome bitmap, so
    // select a real one before drawing.
    HDC CreateCompatibleDC(HDC dc = nullptr) { DeleteDC(); m_hDC = ::CreateCompatibleDC(dc); return m_hDC; }
    void DeleteDC() {
        if (m_hDC) ::DeleteDC(m_hDC);
        m_hDC = nullptr;
    }
    HDC Detach() { return std::exchange(m_hDC, nullptr); }
};

// For use while handling WM_PAINT: BeginPaint validates the update region, without which the
// window would keep receiving the message, and the destructor supplies the matching EndPaint.
class CQovPaintDC : public CQovDCHandle {
public:
    explicit CQovPaintDC(HWND hWnd) : m_hWnd(hWnd) { m_hDC = ::BeginPaint(hWnd, &m_ps); }
    CQovPaintDC(const CQovPaintDC&) = delete;
    CQovPaintDC& operator=(const CQovPaintDC&) = delete;
    ~CQovPaintDC() { ::EndPaint(m_hWnd, &m_ps); }
    // rcPaint is the area to repaint; CQovDoubleBufferImpl sizes its memory bitmap by it.
    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd;
};

// For drawing outside WM_PAINT. A null hWnd gives the DC of the whole screen. ReleaseDC must run
// on the thread that called GetDC, so the holder has to end on the thread that made it.
class CQovClientDC : public CQovDCHandle {
public:
    explicit CQovClientDC(HWND hWnd) : m_hWnd(hWnd) { m_hDC = ::GetDC(hWnd); }
    CQovClientDC(const CQovClientDC&) = delete;
    CQovClientDC& operator=(const CQovClientDC&) = delete;
    ~CQovClientDC() { ::ReleaseDC(m_hWnd, m_hDC); }

private:
    HWND m_hWnd;
};

// Covers the title bar and borders too: 0,0 is the corner of the window, not of its client area.
class CQovWindowDC : public CQovDCHandle {
public:
    explicit CQovWindowDC(HWND hWnd) : m_hWnd(hWnd) { m_hDC = ::GetWindowDC(hWnd); }
    CQovWindowDC(const CQovWindowDC&) = delete;
    CQovWindowDC& operator=(const CQovWindowDC&) = delete;
    ~CQovWindowDC() { ::ReleaseDC(m_hWnd, m_hDC); }

private:
    HWND m_hWnd;
};

// Paints into a bitmap the size of rc and copies it to the target DC when it goes out of scope;
// drawing uses the target's coordinates.
class CQovMemoryDC : public CQovDCHandle {
public:
    // target must outlive this object, whose destructor draws to it. In CQovDoubleBufferImpl the
    // paint DC is declared first and so is destroyed last.
    CQovMemoryDC(HDC target, const RECT& rc);
    CQovMemoryDC(const CQovMemoryDC&) = delete;
    CQovMemoryDC& operator=(const CQovMemoryDC&) = delete;
    ~CQovMemoryDC();

private:
    HDC m_target;
    RECT m_rc;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
};

// Selects an object into a DC and selects the previous one back at scope end.
class CQovSelectObject {
public:
    // A null obj or a failed selection leaves m_old null and the destructor idle. Declare this
    // after the holder of obj, so that the selection is undone before obj is deleted. It does not
    // suit regions, for which SelectObject returns a region type instead of the previous object.
    CQovSelectObject(HDC dc, HGDIOBJ obj) : m_dc(dc), m_old(obj ? ::SelectObject(dc, obj) : nullptr) {}
    CQovSelectObject(const CQovSelectObject&) = delete;
    CQovSelectObject& operator=(const CQovSelectObject&) = delete;
    ~CQovSelectObject() {
        if (m_old) ::SelectObject(m_dc, m_old);
    }

private:
    HDC m_dc;
    HGDIOBJ m_old;
};

// Saves a DC's state and restores it at scope end.
class CQovSaveDC {
public:
    explicit CQovSaveDC(HDC dc) : m_dc(dc), m_saved(::SaveDC(dc)) {}
    CQovSaveDC(const CQovSaveDC&) = delete;
    CQovSaveDC& operator=(const CQovSaveDC&) = delete;
    ~CQovSaveDC() {
        // Restoring by number also drops later saves: if m_saved is 1 and the scope saved levels 2
        // and 3 without restoring them, all three are undone here.
        if (m_saved) ::RestoreDC(m_dc, m_saved);
    }

private:
    HDC m_dc;
    int m_saved;
};

// An image list; owned unless attached with own = false.
class CQovImageList {
public:
    CQovImageList() = default;
    explicit CQovImageList(HIMAGELIST h, bool own = true) : m_h(h), m_own(own) {}
    CQovImageList(const CQovImageList&) = delete;
    CQovImageList& operator=(const CQovImageList&) = delete;
    ~CQovImageList() { Destroy(); }

    operator HIMAGELIST() const { return m_h; }
    bool IsNull() const { return m_h == nullptr; }
    // The old list is destroyed under the old m_own before the new flag is stored; pass own =
    // false for a list that another owner destroys.
    void Attach(HIMAGELIST h, bool own = true) {
        Destroy();
        m_h = h;
        m_own = own;
    }
    HIMAGELIST Detach() { m_own = false; return std::exchange(m_h, nullptr); }
    BOOL Create(int cx, int cy, UINT flags, int initial = 4, int grow = 4) {
        Attach(::ImageList_Create(cx, cy, flags, initial, grow));
        return m_h != nullptr;
    }
    void Destroy() {
        if (m_h && m_own) ::ImageList_Destroy(m_h);
        m_h = nullptr;
    }
    // The images are copied, so bitmap and mask remain the caller's to delete. The result is the
    // index of the first new image, or -1 on failure.
    int Add(HBITMAP bitmap, HBITMAP mask = nullptr) { return ::ImageList_Add(m_h, bitmap, mask); }
    int AddMasked(HBITMAP bitmap, COLORREF mask) { return ::ImageList_AddMasked(m_h, bitmap, mask); }
    int AddIcon(HICON icon) { return ::ImageList_AddIcon(m_h, icon); }
    BOOL Draw(int index, HDC dc, int x, int y, UINT style = ILD_TRANSPARENT) { return ::ImageList_Draw(m_h, index, dc, x, y, style); }
    int GetImageCount() const { return ::ImageList_GetImageCount(m_h); }
    BOOL GetIconSize(int* cx, int* cy) const { return ::ImageList_GetIconSize(m_h, cx, cy); }
    BOOL RemoveAll() { return ::ImageList_RemoveAll(m_h); }

private:
    HIMAGELIST m_h = nullptr;
    bool m_own = true;
};

// A menu; owned unless attached with own = false (sub-menus belong to their menu).
class CQovMenu {
public:
    CQovMenu() = default;
    explicit CQovMenu(HMENU h, bool own = true) : m_h(h), m_own(own) {}
    CQovMenu(const CQovMenu&) = delete;
    CQovMenu& operator=(const CQovMenu&) = delete;
    // The flag travels with the handle, so a sub-menu attached with own = false stays unowned
    // after the move.
    CQovMenu(CQovMenu&& other) noexcept : m_h(std::exchange(other.m_h, nullptr)), m_own(other.m_own) {}
    ~CQovMenu() { DestroyMenu(); }

    operator HMENU() const { return m_h; }
    bool IsNull() const { return m_h == nullptr; }
    void Attach(HMENU h, bool own = true) {
        DestroyMenu();
        m_h = h;
        m_own = own;
    }
    // Needed once a menu has been given to a window with SetMenu or appended to another menu as a
    // popup, because it is then destroyed along with that window or menu.
    HMENU Detach() { return std::exchange(m_h, nullptr); }
    BOOL CreateMenu() { Attach(::CreateMenu()); return m_h != nullptr; }
    BOOL CreatePopupMenu() { Attach(::CreatePopupMenu()); return m_h != nullptr; }
    BOOL LoadMenu(UINT id, HINSTANCE module = nullptr);
    void DestroyMenu() {
        if (m_h && m_own) ::DestroyMenu(m_h);
        m_h = nullptr;
    }

    // With MF_POPUP in flags, id carries the handle of the sub-menu instead of a command id.
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr) { return ::AppendMenuW(m_h, flags, id, text); }
    // The result still belongs to this menu, so wrap it only with own = false.
    HMENU GetSubMenu(int pos) const { return ::GetSubMenu(m_h, pos); }
    int GetMenuItemCount() const { return ::GetMenuItemCount(m_h); }
    // An item that opens a sub-menu has no command id and gives 0xFFFFFFFF.
    UINT GetMenuItemID(int pos) const { return ::GetMenuItemID(m_h, pos); }
    DWORD CheckMenuItem(UINT id, UINT check) { return ::CheckMenuItem(m_h, id, check); }
    BOOL EnableMenuItem(UINT id, UINT enable) { return ::EnableMenuItem(m_h, id, enable); }
    UINT GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_h, id, flags); }
    std::wstring GetMenuString(UINT id, UINT flags) const;
    BOOL DeleteMenu(UINT pos, UINT flags) { return ::DeleteMenu(m_h, pos, flags); }
    // x and y are screen coordinates. With TPM_RETURNCMD in flags the result is the chosen command
    // id, or 0 when nothing was chosen, instead of a success flag.
    BOOL TrackPopupMenu(UINT flags, int x, int y, HWND owner) { return ::TrackPopupMenu(m_h, flags, x, y, 0, owner, nullptr); }

private:
    HMENU m_h = nullptr;
    bool m_own = true;
};
