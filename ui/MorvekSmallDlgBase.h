// The small-window base as the program uses it: window and scroll-button icons, the app bar set up
// from the settings store, and the window menu's colour, opacity, docking, auto-hide and close
// commands.
#pragma once

#include <windows.h>

#include "ui/QovSmallDlgBase.h"
#include "ui/QovSmallDlgIds.h"

// Note colours of the window menu.
constexpr COLORREF QOV_NOTE_BLUE = 0xF9F0D2;
constexpr COLORREF QOV_NOTE_GREEN = 0xC5FECB;
constexpr COLORREF QOV_NOTE_PINK = 0xF4CBF4;
constexpr COLORREF QOV_NOTE_PURPLE = 0xFED5D9;
constexpr COLORREF QOV_NOTE_WHITE = 0xFCFCFC;
constexpr COLORREF QOV_NOTE_YELLOW = 0xC3FDFD;

// [SmallDlg] WindowAutoHide of the settings store (default off).
BOOL MorvekGetSmallDlgAutoHide();
void MorvekSetSmallDlgAutoHide(BOOL autoHide);
// The colour of a colour command, or -1 for another command.
LONG QovSmallDlgCommandColor(UINT id);
// The transparency of an opacity command, or -1 for another command.
int QovSmallDlgCommandTransparency(UINT id);

template <class T>
class CMorvekSmallDlgBase : public CQovSmallDlgBase<T> {
public:
    using Base = CQovSmallDlgBase<T>;

    void CreateControls() override {
        Base::CreateControls();
        this->m_btnScrollUp.SetIcon(QOV_IDI_SMALLDLG_SCROLL_UP, 16, 16);
        this->m_btnScrollUp.SetDisabledIcon(QOV_IDI_SMALLDLG_SCROLL_UP_DISABLED);
        this->m_btnScrollDown.SetIcon(QOV_IDI_SMALLDLG_SCROLL_DOWN, 16, 16);
        this->m_btnScrollDown.SetDisabledIcon(QOV_IDI_SMALLDLG_SCROLL_DOWN_DISABLED);
        HINSTANCE module = QovGetResourceInstance();
        const UINT dpi = this->m_nDpi;
        auto big = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(QOV_IDI_SMALLDLG_WINDOW), IMAGE_ICON,
                                                   QovGetSystemMetricsForDpi(SM_CXICON, dpi),
                                                   QovGetSystemMetricsForDpi(SM_CYICON, dpi), LR_SHARED));
        auto small = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(QOV_IDI_SMALLDLG_WINDOW), IMAGE_ICON,
                                                     QovGetSystemMetricsForDpi(SM_CXSMICON, dpi),
                                                     QovGetSystemMetricsForDpi(SM_CYSMICON, dpi), LR_SHARED));
        // Answered through WM_GETICON and the class rather than set on each window: under Wine every
        // WM_SETICON converts both icons for the X server again, and every small window shows the same.
        m_hWindowIcon = big;
        m_hWindowIconSmall = small;
        static bool classIcons = false;
        if (!classIcons && big && small) {
            classIcons = true;
            ::SetClassLongPtrW(this->m_hWnd, GCLP_HICON, reinterpret_cast<LONG_PTR>(big));
            ::SetClassLongPtrW(this->m_hWnd, GCLP_HICONSM, reinterpret_cast<LONG_PTR>(small));
        }
        this->m_appBar.SetUp(MorvekGetSmallDlgAutoHide());
    }

    // Auto-hide on or off, remembered in the settings store. Only a docked window is lifted on top
    // for it; turning it off gives back the user's own z-order mode.
    void ToggleAutoHide() {
        BOOL was = this->m_appBar.IsAutoHide();
        if (this->IsWindow() && this->m_appBar.IsDocked()) {
            HWND after = (!was || this->m_nDockedZOrderMode == QOV_ZORDER_TOPMOST) ? HWND_TOPMOST : HWND_NOTOPMOST;
            this->SetWindowPos(after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        this->m_appBar.SetAutoHide(!was);
        MorvekSetSmallDlgAutoHide(!was);
    }

    QOV_BEGIN_MSG_MAP(CMorvekSmallDlgBase)
        QOV_COMMAND_RANGE_HANDLER(QOV_ID_SMALLDLG_BLUE, QOV_ID_SMALLDLG_YELLOW, OnColor)
        QOV_COMMAND_RANGE_HANDLER(QOV_ID_SMALLDLG_OPACITY_20, QOV_ID_SMALLDLG_OPACITY_100, OnOpacity)
        QOV_COMMAND_ID_HANDLER(QOV_ID_SMALLDLG_CLOSE, Base::OnHideCommand)
        QOV_COMMAND_ID_HANDLER(QOV_ID_SMALLDLG_DOCK_LEFT, OnDock)
        QOV_COMMAND_ID_HANDLER(QOV_ID_SMALLDLG_DOCK_RIGHT, OnDock)
        QOV_COMMAND_ID_HANDLER(QOV_ID_SMALLDLG_DOCK_NONE, OnDock)
        QOV_COMMAND_ID_HANDLER(QOV_ID_SMALLDLG_AUTO_HIDE, OnAutoHide)
        QOV_MESSAGE_HANDLER(WM_GETICON, OnGetIcon)
        QOV_CHAIN_MSG_MAP(Base)
    QOV_END_MSG_MAP()

    // An icon set on the window counts first; otherwise the window's own at its DPI.
    LRESULT OnGetIcon(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
        if (LRESULT set = this->DefWindowProc(uMsg, wParam, lParam)) return set;
        HICON icon = wParam == ICON_BIG ? m_hWindowIcon : m_hWindowIconSmall;
        return reinterpret_cast<LRESULT>(icon);
    }

    LRESULT OnColor(WORD, WORD wID, HWND, BOOL&) {
        this->SetBackgroundColor(static_cast<COLORREF>(QovSmallDlgCommandColor(wID)));
        return 0;
    }
    LRESULT OnOpacity(WORD, WORD wID, HWND, BOOL&) {
        this->SetTransparency(static_cast<UINT>(QovSmallDlgCommandTransparency(wID)));
        return 0;
    }
    LRESULT OnDock(WORD, WORD wID, HWND, BOOL&) {
        this->DockWindow(wID == QOV_ID_SMALLDLG_DOCK_LEFT ? QOV_DOCK_LEFT
                         : wID == QOV_ID_SMALLDLG_DOCK_RIGHT ? QOV_DOCK_RIGHT : QOV_DOCK_NONE);
        return 0;
    }
    LRESULT OnAutoHide(WORD, WORD, HWND, BOOL&) {
        ToggleAutoHide();
        return 0;
    }

private:
    // Shared (LR_SHARED): never destroyed.
    HICON m_hWindowIcon = nullptr;
    HICON m_hWindowIconSmall = nullptr;
};
