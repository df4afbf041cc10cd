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
        if (big) this->SetIcon(big, TRUE);
        if (small) this->SetIcon(small, FALSE);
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
        QOV_CHAIN_MSG_MAP(Base)
    QOV_END_MSG_MAP()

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
};
