// Small helpers the window framework and the program share: windows and z-order, the UI font and
// text measurement, note frame colours, darkening and lightening, the redraw lock, an image list
// keyed by name, menu editing and pop-ups stacked next to the task bar.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <set>
#include <string>

#include "winlayer/dpi.h"
#include "winlayer/gdi.h"

// Windows.

// TRUE when window is ancestor or one of its GetParent chain is.
BOOL QovIsDescendantWindow(HWND ancestor, HWND window);
// The first window of the GetParent chain (window included) without WS_CHILD; null when none.
HWND QovGetNonChildAncestor(HWND window);
// Makes a visible window topmost when the window at its centre belongs to another process and is
// not topmost itself.
void QovResetWindowZOrderTopMost(HWND window);
// Blinks a red frame on the screen around the window (four XOR drawings, 100 ms apart).
void QovFlashWindowFrame(HWND window);
// The same for a rectangle in client coordinates, clipped to the window.
void QovFlashWindowRect(HWND window, const RECT& clientRect, int penWidth);
// Disables the window's enabled children (at most 101, in z-order) and remembers them in windows;
// then processes waiting messages.
void QovDisableChildWindows(HWND window, std::set<HWND>& windows);
// Enables every window of the set and empties it.
void QovEnableWindows(std::set<HWND>& windows);
// The rich edit's default character size becomes the menu font's height.
void QovSetRichEditDefaultFontSize(HWND richEdit);
// Sends "QovDpiChanged" (wParam dpi) to every descendant of window, parents before their children.
void QovNotifyDpiChanged(HWND window, UINT dpi);

// Fonts and text.

constexpr UINT QOV_FONT_BOLD = 0x01;
constexpr UINT QOV_FONT_ITALIC = 0x02;
constexpr UINT QOV_FONT_UNDERLINE = 0x04;
constexpr UINT QOV_FONT_STRIKEOUT = 0x08;
constexpr UINT QOV_FONT_SMALLER = 0x10;  // wins over LARGER
constexpr UINT QOV_FONT_LARGER = 0x20;

// A font made from the system menu font with the flags; a non-empty face (truncated to the LOGFONT
// buffer) and a non-zero height replace the menu font's. TRUE when created.
BOOL QovCreateUIFont(CQovFont& font, UINT flags = 0, const std::wstring& face = std::wstring(), int height = 0);
// The same for a window of the given DPI: the menu font as the system gives it at that DPI, the
// smaller and larger steps scaled with it.
BOOL QovCreateUIFontForDpi(CQovFont& font, UINT flags, UINT dpi);
BOOL QovGetMenuFontInfo(std::wstring& face, int& height);
int QovGetMenuFontHeight();
std::wstring QovGetMenuFontFace();
// -height * 1440 / the display's vertical pixels per inch (96 when unknown).
int QovFontHeightToTwips(int fontHeight);
// The height of a sample with the font (null: the DC's own) in the window's DC; 0 when unmeasurable.
int QovGetFontLineHeight(HWND window, HFONT font);
// The same with the context's current font; 0 for a null context.
int QovGetDCLineHeight(HDC dc);
// The width of the text with the font (null: the current one); 0 for a null context.
int QovGetTextWidth(HDC dc, const std::wstring& text, HFONT font);

// Saves a DC's state on construction; Restore puts it back once.
class CQovSavedDC {
public:
    explicit CQovSavedDC(HDC dc);
    CQovSavedDC(const CQovSavedDC&) = delete;
    CQovSavedDC& operator=(const CQovSavedDC&) = delete;
    void Restore();

private:
    int m_saved = 0;
    HDC m_dc = nullptr;
};

// Colours.

// The frame colour of a note background; an unlisted one is darkened by 0.95.
COLORREF QovGetNoteFrameColor(COLORREF background);
// Each channel times factor clamped to 0..1, truncated.
COLORREF QovDarkenColor(COLORREF color, float factor);
// Each channel times factor (at least 1), truncated, capped at 255.
COLORREF QovLightenColor(COLORREF color, float factor);

// Redraw lock: WM_SETREDRAW FALSE while locked; unlocking redraws the client area without erasing.
class CQovRedrawLock {
public:
    explicit CQovRedrawLock(HWND window = nullptr);
    CQovRedrawLock(const CQovRedrawLock&) = delete;
    CQovRedrawLock& operator=(const CQovRedrawLock&) = delete;
    ~CQovRedrawLock();

    // Unlocks the window held before when it changes.
    void SetWindow(HWND window);
    HWND GetWindow() const { return m_hWnd; }
    BOOL IsLocked() const { return m_locked; }
    // FALSE without a window or when already locked.
    BOOL Lock();
    void Unlock();

private:
    BOOL m_locked = FALSE;
    HWND m_hWnd = nullptr;
};

// Image list keyed by name.

struct QovNamedIconId {
    LPCWSTR name;
    UINT id;  // icon resource of the program module
};

class CQovNamedImageList {
public:
    // 32-bit colour with mask, no initial room, no growth step.
    BOOL Create(int cx, int cy);
    HIMAGELIST GetImageList() const { return m_images; }
    operator HIMAGELIST() const { return m_images; }

    // Appends a copy of the icon under name; -1 on failure.
    int AddIcon(HICON icon, const std::wstring& name);
    int FindIcon(const std::wstring& name) const;
    // Icon files are named by their long path, lower-cased.
    int FindIconFile(const std::wstring& path) const;
    int AddIconFile(const std::wstring& path);
    // Missing resources are skipped; always TRUE.
    BOOL AddIcons(const QovNamedIconId* table, int count);
    BOOL AddIcons(const QovNamedIconId* table);  // ended by a null name

private:
    SIZE IconSize() const;  // 16 x 16 when the list cannot tell

    CQovImageList m_images;
    std::map<std::wstring, int> m_indexes;
};

// Menus.

// A user's text (a list's title) as one line of a caption: tabs and line breaks become blanks.
std::wstring QovCaptionText(const std::wstring& text);
// The same as a menu item's text: each "&" doubled, so none becomes a mnemonic or is lost; a long
// one by its first 50 units and "...".
std::wstring QovMenuItemText(const std::wstring& text);

int QovFindMenuItemPos(HMENU menu, UINT id);       // -1 when absent
int QovGetSubMenuPos(HMENU menu, int n);           // the n-th (from 0) item with a sub-menu, or -1
HMENU QovGetNthSubMenu(HMENU menu, int n);
BOOL QovIsMenuSeparator(HMENU menu, int pos);
void QovRemoveDoubleSeparators(HMENU menu);
void QovTrimMenuSeparators(HMENU menu);            // at the start, then at the end
void QovSetMenuItemText(HMENU menu, UINT id, const std::wstring& text);  // up to 259 characters
void QovClearMenu(HMENU menu);
// Deletes items whose id lies in first..last, recursing into sub-menus (emptied ones are deleted).
void QovRemoveMenuItemRange(HMENU menu, UINT first, UINT last);

// Pop-ups next to the task bar.

constexpr UINT QOV_TASKBAR_BOTTOM = 0;
constexpr UINT QOV_TASKBAR_TOP = 1;
constexpr UINT QOV_TASKBAR_LEFT = 2;
constexpr UINT QOV_TASKBAR_RIGHT = 3;

// The task bar's edge and its size from the screen; 30 (edge untouched) without a task bar.
int QovGetTaskbarEdge(UINT& edge);
// The same worked out from a task-bar rectangle on a screen of the given size.
int QovTaskbarEdgeFromRect(const RECT& taskbar, int screenWidth, int screenHeight, UINT& edge);
// Slots are 64-bit values "0", "1", ... under keyPath in HKEY_CURRENT_USER holding window handles.
BOOL QovSetPopupSlot(const std::wstring& keyPath, int slot, HWND window);
BOOL QovIsPopupSlotUsed(const std::wstring& keyPath, int slot);
// Where the next stacked pop-up goes; count gets the number of used slots from 0.
void QovGetPopupRect(RECT& rc, HWND window, const std::wstring& keyPath, int& count);
