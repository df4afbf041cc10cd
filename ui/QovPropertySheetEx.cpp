/*
 * Hooks the property sheet's window once it exists and posts it a registered message, on whose
 * arrival the sheet is centred and translated. The hook's message map handles that message, so the
 * hook is attached before the post.
 */
#include "ui/QovPropertySheetEx.h"

#include "foundation/QovTranslate.h"
#include "ui/QovRegisteredMessages.h"

CQovPropertySheetEx::CQovPropertySheetEx(const std::wstring& title, UINT startPage, HWND parent)
    : CQovPropertySheet(title, startPage), m_parent(parent) {}

void CQovPropertySheetEx::OnSheetInitialized() {
    if (!m_hook.m_hWnd) m_hook.SubclassWindow(m_hWnd);
    PostMessage(UM_WM_INITQOVPROPERTYSHEET, 0, 0);
}

LRESULT CQovPropertySheetEx::CHook::OnInitSheet(UINT, WPARAM, LPARAM, BOOL&) {
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    // A hidden owner (the program's main window is never shown) has no place to centre on.
    if (owner && ::IsWindowVisible(owner)) {
        CenterWindow(owner);
    } else {
        RECT area{}, rc = WindowRect();
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        // Adding both edges keeps the result right for an area that does not start at 0: 100..1900
        // with a sheet 400 wide gives 800.
        const int x = (area.left + area.right - (rc.right - rc.left)) / 2;
        const int y = (area.top + area.bottom - (rc.bottom - rc.top)) / 2;
        ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    QovTranslateDialog(m_hWnd);
    return 0;
}
