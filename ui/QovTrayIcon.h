// A notification-area icon for a window class T (a mix-in: T derives from it and chains its message
// map to it). Clicks reach T through the virtual operations; the icon comes back by itself when the
// task bar is recreated.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "foundation/QovTranslate.h"
#include "winlayer/msgmap.h"
#include "winlayer/window.h"

// Copies text into a fixed-size field of a shell record: cut to fit (never into half a surrogate
// pair) and always terminated. Translated texts come from files and may be of any length.
inline void QovCopyToFixedField(wchar_t* field, size_t capacity, const std::wstring& text) {
    if (capacity == 0) return;
    size_t count = text.size() < capacity - 1 ? text.size() : capacity - 1;
    if (count > 0 && count < text.size() && IS_HIGH_SURROGATE(text[count - 1])) --count;
    text.copy(field, count);
    field[count] = L'\0';
}

template <class T>
class CQovTrayIconImpl {
public:
    // Icon flags of an added icon: callback message, icon and tip.
    static constexpr UINT kIconFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

    CQovTrayIconImpl()
        : m_WM_TRAYICON(::RegisterWindowMessageW(L"WM_TRAYICON")),
          m_WM_TASKBARCREATED(::RegisterWindowMessageW(L"TaskbarCreated")) {
        ZeroMemory(&m_nid, sizeof(m_nid));
        // The record without the balloon icon handle: the form every shell version takes.
        m_nid.cbSize = NOTIFYICONDATAW_V3_SIZE;
    }
    ~CQovTrayIconImpl() { RemoveIcon(); }
    CQovTrayIconImpl(const CQovTrayIconImpl&) = delete;
    CQovTrayIconImpl& operator=(const CQovTrayIconImpl&) = delete;

    // Overridden by T as needed; all empty here.
    virtual void CustomizeTrayMenu(HMENU popup) {}
    virtual void OnBalloonTimeout() {}
    virtual void OnBalloonClick() {}
    virtual void OnTrayDefaultAction() {}
    virtual void OnLButtonDown() {}
    virtual void OnMouseMove() {}

    // The id is also the identifier of the context menu's resource.
    BOOL AddIcon(const std::wstring& tip, HICON icon, UINT id) {
        m_nid.hWnd = Owner();
        m_nid.uID = id;
        m_nid.hIcon = icon;
        m_nid.uFlags = kIconFlags;
        m_nid.uCallbackMessage = m_WM_TRAYICON;
        QovCopyToFixedField(m_nid.szTip, ARRAYSIZE(m_nid.szTip), tip);
        m_bAdded = ShellNotify(NIM_ADD) ? TRUE : FALSE;
        return m_bAdded;
    }

    BOOL ShowBalloon(const std::wstring& title, const std::wstring& text, UINT timeoutMs) {
        if (!m_bAdded) return FALSE;
        // The callback message is not sent again with a modification; it stays off until the next add.
        m_nid.uFlags &= ~NIF_MESSAGE;
        m_nid.uFlags |= NIF_INFO;
        QovCopyToFixedField(m_nid.szInfoTitle, ARRAYSIZE(m_nid.szInfoTitle), title);
        QovCopyToFixedField(m_nid.szInfo, ARRAYSIZE(m_nid.szInfo), text);
        m_nid.dwInfoFlags = NIIF_INFO;
        m_nid.uTimeout = timeoutMs;
        BOOL result = ShellNotify(NIM_MODIFY);
        m_nid.uFlags &= ~NIF_INFO;
        return result;
    }

    BOOL RemoveIcon() {
        if (!m_bAdded) return FALSE;
        m_nid.uFlags = 0;
        m_bAdded = FALSE;
        return ShellNotify(NIM_DELETE);
    }

    BOOL IsIconAdded() const { return m_bAdded; }
    const NOTIFYICONDATAW& IconData() const { return m_nid; }
    UINT GetTrayIconMessage() const { return m_WM_TRAYICON; }
    UINT GetTaskbarCreatedMessage() const { return m_WM_TASKBARCREATED; }
    UINT GetDefaultMenuItem() const { return m_nDefaultMenuItem; }
    // 0: the menu's first item is the default.
    void SetDefaultMenuItem(UINT command) { m_nDefaultMenuItem = command; }

    void ShowContextMenu(int x, int y) {
        HMENU menu = ::LoadMenuW(QovGetResourceInstance(), MAKEINTRESOURCEW(m_nid.uID));
        if (!menu) return;
        QovTranslateMenu(menu);
        HMENU popup = ::GetSubMenu(menu, 0);
        if (popup) {
            CustomizeTrayMenu(popup);
            HWND owner = Owner();
            ::SetForegroundWindow(owner);
            if (m_nDefaultMenuItem != 0)
                ::SetMenuDefaultItem(popup, m_nDefaultMenuItem, FALSE);
            else
                ::SetMenuDefaultItem(popup, 0, TRUE);
            static_cast<T*>(this)->TrackTrayMenu(popup, x, y, owner);
            // Without this the menu may not close when the user clicks elsewhere.
            ::PostMessageW(owner, WM_NULL, 0, 0);
        }
        ::DestroyMenu(menu);
    }

    // The modal menu itself; T may hide this with its own (tests do, to look at the menu).
    void TrackTrayMenu(HMENU popup, int x, int y, HWND owner) {
        ::TrackPopupMenu(popup, TPM_LEFTBUTTON, x, y, 0, owner, nullptr);
    }

    QOV_BEGIN_MSG_MAP(CQovTrayIconImpl)
        QOV_REGISTERED_MESSAGE_HANDLER(m_WM_TRAYICON, OnTrayNotify)
        QOV_REGISTERED_MESSAGE_HANDLER(m_WM_TASKBARCREATED, OnTaskbarCreated)
    QOV_END_MSG_MAP()

    LRESULT OnTrayNotify(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
        if (wParam != m_nid.uID) return 0;
        switch (LOWORD(lParam)) {
        case WM_RBUTTONUP: {
            POINT pt{};
            ::GetCursorPos(&pt);
            ShowContextMenu(pt.x, pt.y);
            break;
        }
        case WM_LBUTTONDOWN: OnLButtonDown(); break;
        case WM_MOUSEMOVE: OnMouseMove(); break;
        case WM_LBUTTONDBLCLK:
            ::SetForegroundWindow(Owner());
            OnTrayDefaultAction();
            break;
        default:
            if (lParam == NIN_BALLOONTIMEOUT) OnBalloonTimeout();
            else if (lParam == NIN_BALLOONUSERCLICK) OnBalloonClick();
            break;
        }
        return 0;
    }

    LRESULT OnTaskbarCreated(UINT, WPARAM, LPARAM, BOOL&) {
        if (m_bAdded) {
            m_nid.uFlags = kIconFlags;
            m_bAdded = ShellNotify(NIM_ADD) ? TRUE : FALSE;
        }
        return 0;
    }

    // The shell call of every icon of class T; tests put a recorder in (NULL restores the shell).
    using ShellNotifyFn = BOOL (*)(DWORD message, NOTIFYICONDATAW* data);
    static void SetShellNotify(ShellNotifyFn fn) { ShellNotifyHook() = fn ? fn : &CallShell; }

protected:
    HWND Owner() const { return static_cast<const T*>(this)->m_hWnd; }
    BOOL ShellNotify(DWORD message) { return ShellNotifyHook()(message, &m_nid); }

private:
    static BOOL CallShell(DWORD message, NOTIFYICONDATAW* data) { return ::Shell_NotifyIconW(message, data); }
    static ShellNotifyFn& ShellNotifyHook() {
        static ShellNotifyFn fn = &CallShell;
        return fn;
    }

private:
    UINT m_WM_TRAYICON;
    UINT m_WM_TASKBARCREATED;
    NOTIFYICONDATAW m_nid;
    BOOL m_bAdded = FALSE;
    UINT m_nDefaultMenuItem = 0;
};
